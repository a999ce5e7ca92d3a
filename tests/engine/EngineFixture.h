// A database in a fresh temporary folder, and helpers to make tables in it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "db/DBTables.h"

namespace engtest {
using namespace vcl;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/kx-engine-XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
    Db = std::make_unique<TDatabase>(nullptr);
    Db->SetDatabaseName("EngTest" + std::to_string(++Counter()));
    Db->SetDirectory(Dir);
    Db->Open();
  }
  void TearDown() override {
    Db.reset();
    std::filesystem::remove_all(Dir);
  }
  static int& Counter() {
    static int N = 0;
    return N;
  }

  std::unique_ptr<TTable> NewTable(const String& Name) {
    auto T = std::make_unique<TTable>(nullptr);
    T->SetDatabaseName(Db->DatabaseName());
    T->SetTableName(Name);
    return T;
  }

  // A table "people" (Id primary, Name, Town) filled with Rows.
  std::unique_ptr<TTable> People(std::initializer_list<std::tuple<int, const char*, const char*>> Rows) {
    auto T = NewTable("people");
    T->FieldDefs()->Add("Id", ftInteger, 0, true);
    T->FieldDefs()->Add("Name", ftString, 20);
    T->FieldDefs()->Add("Town", ftString, 20);
    T->IndexDefs()->Add("", "Id", {ixPrimary, ixUnique});
    T->IndexDefs()->Add("ByName", "Name", {ixCaseInsensitive});
    T->IndexDefs()->Add("ByTownDesc", "Town;Name", {ixDescending});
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

  // The Name values of T from the first record on, joined with ",".
  static String Names(TDataSet* T, const char* Field = "Name") {
    String R;
    T->First();
    while (!T->Eof()) {
      R += (R.empty() ? "" : ",") + T->FieldByName(Field)->GetAsString();
      T->Next();
    }
    return R;
  }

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

  // Runs F and gives the engine error it raised (code 0 when none).
  template <class F>
  static Word EngineCode(F&& Fn, String* Message = nullptr, Integer* Native = nullptr) {
    try {
      Fn();
    } catch (EDBEngineError& E) {
      if (Message) *Message = E.Message();
      if (Native) *Native = E.ErrorCount() > 1 ? E.Errors(1)->NativeError() : 0;
      return E.ErrorCount() ? E.Errors(0)->ErrorCode() : Word(1);
    }
    return 0;
  }

  String Dir;
  std::unique_ptr<TDatabase> Db;
};

}  // namespace engtest
