// A database in a fresh temporary folder, with helpers to make and read
// tables in it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "../support/TempDatabase.h"
#include "SysUtils.h"
#include "db/DBTables.h"

namespace dbetest {
using namespace vcl;

class DbEngineTest : public testsupport::TempDatabaseTest {
 protected:
  DbEngineTest() : TempDatabaseTest("dbengine", "DbeTest") {}

  // A table "people" (Id primary, Name, Town) filled with Rows.
  std::unique_ptr<TTable> People(PeopleRows Rows) { return PeopleIndexedBy("ByTown", "Town", TIndexOptions(), Rows); }

  // The first column of the first row of Sql, as text ("" for null).
  String Value(const String& Sql, TDatabase* In = nullptr) {
    TQuery Q(nullptr);
    Q.SetDatabaseName((In ? In : Db.get())->DatabaseName());
    Q.SQL()->SetText(Sql);
    Q.Open();
    return Q.IsEmpty() ? String("<none>") : Q.Fields()->Fields(0)->GetAsString();
  }

  static String FileText(const String& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }

  template <class F>
  static Word EngineCodeOf(F&& Fn) {
    return EngineCode(std::forward<F>(Fn));
  }
};

}  // namespace dbetest
