// A database in a fresh temporary folder, and helpers to make tables in it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "../support/TempDatabase.h"
#include "db/DBTables.h"

namespace engtest {
using namespace vcl;

// An update object whose Apply calls OnApply: it stands for one whose own
// statements do what OnApply does.
class TCallingUpdateObject : public TDataSetUpdateObject {
 public:
  using TDataSetUpdateObject::TDataSetUpdateObject;
  std::function<void(TUpdateKind)> OnApply;
  void Apply(TUpdateKind UpdateKind) override { OnApply(UpdateKind); }
  TDataSet* GetDataSet() const override { return FDataSet; }
  void SetDataSet(TDataSet* Value) override { FDataSet = Value; }

 private:
  TDataSet* FDataSet = nullptr;
};

class EngineTest : public testsupport::TempDatabaseTest {
 protected:
  EngineTest() : TempDatabaseTest("engine", "EngTest") {}

  // A table "people" (Id primary, Name, Town) filled with Rows.
  std::unique_ptr<TTable> People(PeopleRows Rows) {
    return PeopleIndexedBy("ByTownDesc", "Town;Name", {ixDescending}, Rows);
  }

  // The Name values of T from the first record on, joined with ",".
  static String Names(TDataSet* T, const char* Field = "Name") { return Column(T, Field); }

  // A value read straight from the file through a second connection.
  String Raw(const String& Sql) {
    sqlite3* H = nullptr;
    String File = Db->FileName();
    EXPECT_EQ(sqlite3_open_v2(File.c_str(), &H, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* S = nullptr;
    String R = "<error>";
    if (sqlite3_prepare_v2(H, Sql.c_str(), -1, &S, nullptr) == SQLITE_OK) {
      int Rc = sqlite3_step(S);
      if (Rc == SQLITE_ROW) R = sqlite3_column_text(S, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(S, 0)) : "<null>";
      else if (Rc == SQLITE_DONE) R = "<none>";
    }
    sqlite3_finalize(S);
    sqlite3_close(H);
    return R;
  }

  // Cached updates on for T, then one change of each kind: Ann (Id 1)
  // edited to Anna, Bob (Id 2) deleted, NewName appended with NewId.
  static void CacheOneChangeOfEachKind(TTable* T, int NewId, const char* NewName) {
    T->SetCachedUpdates(true);
    T->FindKey({1});
    T->Edit();
    T->FieldByName("Name")->SetAsString("Anna");
    T->Post();
    T->FindKey({2});
    T->Delete();
    T->Append();
    T->FieldByName("Id")->SetAsInteger(NewId);
    T->FieldByName("Name")->SetAsString(NewName);
    T->Post();
  }

  // A trigger named Trigger that refuses every change of Kind to people.
  void RefuseChangesOfKind(TUpdateKind Kind, const char* Trigger) {
    const char* Ev = Kind == ukModify ? "UPDATE" : Kind == ukInsert ? "INSERT" : "DELETE";
    Db->Execute(String("CREATE TRIGGER ") + Trigger + " BEFORE " + Ev +
                " ON people BEGIN SELECT RAISE(ABORT, 'refused by the file'); END");
  }
};

}  // namespace engtest
