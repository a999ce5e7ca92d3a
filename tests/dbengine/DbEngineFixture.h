// A database in a fresh temporary folder, with helpers to make and read
// tables in it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "SysUtils.h"
#include "db/DBTables.h"

namespace dbetest {
using namespace vcl;

class DbEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/kx-dbengine-XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
    Db = OpenDb("DbeTest" + std::to_string(++Counter()), Dir);
  }
  void TearDown() override {
    Db.reset();
    std::filesystem::remove_all(Dir);
  }
  static int& Counter() {
    static int N = 0;
    return N;
  }
  static std::unique_ptr<TDatabase> OpenDb(const String& Name, const String& Folder) {
    auto D = std::make_unique<TDatabase>(nullptr);
    D->SetDatabaseName(Name);
    D->SetDirectory(Folder);
    D->Open();
    return D;
  }

  std::unique_ptr<TTable> NewTable(const String& Name, TDatabase* In = nullptr) {
    auto T = std::make_unique<TTable>(nullptr);
    T->SetDatabaseName((In ? In : Db.get())->DatabaseName());
    T->SetTableName(Name);
    return T;
  }

  // A table "people" (Id primary, Name, Town, Score) filled with Rows.
  std::unique_ptr<TTable> People(std::initializer_list<std::tuple<int, const char*, const char*>> Rows) {
    auto T = NewTable("people");
    T->FieldDefs()->Add("Id", ftInteger, 0, true);
    T->FieldDefs()->Add("Name", ftString, 20);
    T->FieldDefs()->Add("Town", ftString, 20);
    T->IndexDefs()->Add("", "Id", {ixPrimary, ixUnique});
    T->IndexDefs()->Add("ByName", "Name", {ixCaseInsensitive});
    T->IndexDefs()->Add("ByTown", "Town", TIndexOptions());
    T->CreateTable();
    T->Open();
    for (auto& [Id, Name, Town] : Rows) {
      T->Append();
      T->FieldByName("Id")->SetAsInteger(Id);
      T->FieldByName("Name")->SetAsString(Name);
      if (Town) T->FieldByName("Town")->SetAsString(Town);
      T->Post();
    }
    return T;
  }

  // The Field values of D from the first record on, joined with ",".
  static String Column(TDataSet* D, const char* Field = "Name") {
    String R;
    D->First();
    while (!D->Eof()) {
      R += (R.empty() ? "" : ",") + D->FieldByName(Field)->GetAsString();
      D->Next();
    }
    return R;
  }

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

  // Runs Fn and gives the code of the engine error it raised (0: none).
  template <class F>
  static Word EngineCodeOf(F&& Fn) {
    try {
      Fn();
    } catch (EDBEngineError& E) {
      return E.ErrorCount() ? E.Errors(0)->ErrorCode() : Word(1);
    }
    return 0;
  }

  String Dir;
  std::unique_ptr<TDatabase> Db;
};

}  // namespace dbetest
