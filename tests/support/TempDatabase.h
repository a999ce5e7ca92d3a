// A fixture with a database in a fresh temporary folder, and helpers to
// make and read tables in it. A family's fixture derives from it, naming
// its folders and databases.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <tuple>

#include "db/DBTables.h"

namespace testsupport {

class TempDatabaseTest : public ::testing::Test {
 protected:
  // Folders are made as /tmp/kx-<FolderTag>-XXXXXX, databases are named
  // DbPrefix and a number.
  TempDatabaseTest(const char* FolderTag, const char* DbPrefix) : FFolderTag(FolderTag), FDbPrefix(DbPrefix) {}

  void SetUp() override {
    std::string Tmpl = "/tmp/kx-" + std::string(FFolderTag) + "-XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
    Dir = Tmpl;
    Db = OpenDb(FDbPrefix + std::to_string(++Counter()), Dir);
  }
  void TearDown() override {
    Db.reset();
    std::filesystem::remove_all(Dir);
  }
  static int& Counter() {
    static int N = 0;
    return N;
  }
  static std::unique_ptr<vcl::TDatabase> OpenDb(const vcl::String& Name, const vcl::String& Folder) {
    auto D = std::make_unique<vcl::TDatabase>(nullptr);
    D->SetDatabaseName(Name);
    D->SetDirectory(Folder);
    D->Open();
    return D;
  }

  std::unique_ptr<vcl::TTable> NewTable(const vcl::String& Name, vcl::TDatabase* In = nullptr) {
    auto T = std::make_unique<vcl::TTable>(nullptr);
    T->SetDatabaseName((In ? In : Db.get())->DatabaseName());
    T->SetTableName(Name);
    return T;
  }

  using PeopleRows = std::initializer_list<std::tuple<int, const char*, const char*>>;

  // A table "people" (Id primary, Name, Town) filled with Rows, indexed on
  // Id, on Name (ByName) and by the index ThirdName on ThirdFields.
  std::unique_ptr<vcl::TTable> PeopleIndexedBy(const char* ThirdName, const char* ThirdFields,
                                               vcl::TIndexOptions ThirdOptions, PeopleRows Rows) {
    using namespace vcl;
    auto T = NewTable("people");
    T->FieldDefs()->Add("Id", ftInteger, 0, true);
    T->FieldDefs()->Add("Name", ftString, 20);
    T->FieldDefs()->Add("Town", ftString, 20);
    T->IndexDefs()->Add("", "Id", {ixPrimary, ixUnique});
    T->IndexDefs()->Add("ByName", "Name", {ixCaseInsensitive});
    T->IndexDefs()->Add(ThirdName, ThirdFields, ThirdOptions);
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
  static vcl::String Column(vcl::TDataSet* D, const char* Field = "Name") {
    vcl::String R;
    D->First();
    while (!D->Eof()) {
      R += (R.empty() ? "" : ",") + D->FieldByName(Field)->GetAsString();
      D->Next();
    }
    return R;
  }

  // Runs Fn and gives the code of the engine error it raised (0: none), its
  // message and the native code of its second error, when asked for.
  template <class F>
  static vcl::Word EngineCode(F&& Fn, vcl::String* Message = nullptr, vcl::Integer* Native = nullptr) {
    try {
      Fn();
    } catch (vcl::EDBEngineError& E) {
      if (Message) *Message = E.Message();
      if (Native) *Native = E.ErrorCount() > 1 ? E.Errors(1)->NativeError() : 0;
      return E.ErrorCount() ? E.Errors(0)->ErrorCode() : vcl::Word(1);
    }
    return 0;
  }

  vcl::String Dir;
  std::unique_ptr<vcl::TDatabase> Db;

 private:
  const char* FFolderTag;
  const char* FDbPrefix;
};

}  // namespace testsupport
