// Shared fixtures of the database client tests: the scripted stand-in client
// library, and the real client library with its embedded engine working on
// database files in a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "DynLibs.h"
#include "KxOspreyLib.h"

namespace kx::test {

using FakePush = void (*)(const char* Name, ISC_STATUS Result, const ISC_STATUS* Vector, int Count);
using FakeLog = const char* (*)();
using FakeReset = void (*)();
using FakeTexts = void (*)(const char* Lines, int SqlCode, const char* SqlText);
using FakeBlob = void (*)(const char* Data, int Len, const unsigned short* Sizes, int Count, int Reported);
using FakeStatement = void (*)(int Type, int Selected, int Inserted, int Updated, int Deleted);

// A binding over the stand-in library, with the stand-in's script controls.
class FakeClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Lib = std::make_unique<TOspreyLibrary>();
    ASSERT_TRUE(Lib->Load(KX_FAKE_CLIENT));
    Module = LoadLibrary(KX_FAKE_CLIENT);  // the same module: its state is shared
    Push = reinterpret_cast<FakePush>(GetProcAddress(Module, "fake_push"));
    Log = reinterpret_cast<FakeLog>(GetProcAddress(Module, "fake_log"));
    Texts = reinterpret_cast<FakeTexts>(GetProcAddress(Module, "fake_set_texts"));
    SetBlob = reinterpret_cast<FakeBlob>(GetProcAddress(Module, "fake_set_blob"));
    Statement = reinterpret_cast<FakeStatement>(GetProcAddress(Module, "fake_set_statement"));
    reinterpret_cast<FakeReset>(GetProcAddress(Module, "fake_reset"))();
  }
  void TearDown() override {
    Lib.reset();
    FreeLibrary(Module);
  }
  // Scripts the next call of Name to fail with Status (entry 1 of the vector).
  void Fail(const char* Name, ISC_STATUS Status, std::initializer_list<ISC_STATUS> Rest = {}) {
    std::vector<ISC_STATUS> V{1, Status};
    V.insert(V.end(), Rest.begin(), Rest.end());
    V.push_back(0);
    Push(Name, Status, V.data(), int(V.size()));
  }
  String Calls() const { return Log(); }
  // A DSQL error status (facility 7).
  static ISC_STATUS StatusOf7() { return ISC_STATUS(0x14000000u | (7u << 16) | 41u); }

  std::unique_ptr<TOspreyLibrary> Lib;
  HMODULE Module = 0;
  FakePush Push = nullptr;
  FakeLog Log = nullptr;
  FakeTexts Texts = nullptr;
  FakeBlob SetBlob = nullptr;
  FakeStatement Statement = nullptr;
};

// The real client library; its embedded engine keeps its lock files in a
// private temporary folder, which must be set before the library first loads.
inline const std::filesystem::path& EngineFolder() {
  static const std::filesystem::path Folder = [] {
    char Templ[] = "/tmp/kx-osprey-XXXXXX";
    std::filesystem::path P = mkdtemp(Templ);
    setenv("FIREBIRD_LOCK", (P / "lock").c_str(), 1);
    setenv("FIREBIRD_TMP", P.c_str(), 1);
    return P;
  }();
  return Folder;
}

inline TOspreyLibrary& RealLibrary() {
  EngineFolder();
  static TOspreyLibrary* Lib = [] {
    auto* L = new TOspreyLibrary();
    L->Load(GetClientLibrary());
    return L;
  }();
  return *Lib;
}

// A fresh database file, attached, with one transaction started.
class EmbeddedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int Serial = 0;
    Path = (EngineFolder() / ("t" + std::to_string(getpid()) + "_" + std::to_string(++Serial) + ".fdb")).string();
    isc_tr_handle None = 0;
    Lib().DSQLExecuteImmediate(Db, None,
                               "CREATE DATABASE '" + Path + "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8", 3);
    Lib().TransactionStart(Tr, Db);
  }
  void TearDown() override {
    Lib().RaiseOnError = true;
    if (Tr) Lib().TransactionRollback(Tr);
    if (Db) Lib().DetachDatabase(Db);
    std::filesystem::remove(Path);
  }
  static TOspreyLibrary& Lib() { return RealLibrary(); }

  // Runs Sql (DDL) and commits; the test's transaction starts again after it,
  // so that it sees what Sql made.
  void Exec(const String& Sql) {
    Lib().DSQLExecuteImmediate(Db, Tr, Sql, 3);
    Lib().TransactionCommit(Tr);
    Lib().TransactionStart(Tr, Db);
  }
  // Prepares Sql with its parameters parsed into Params.
  TOspreyStatementType Prepare(isc_stmt_handle& Stmt, const String& Sql, TSQLParams& Params,
                               TSQLResult* Result = nullptr) {
    Lib().DSQLAllocateStatement(Db, Stmt);
    return Lib().DSQLPrepare(Tr, Stmt, Params.Parse(Sql), 3, Result);
  }

  String Path;
  isc_db_handle Db = 0;
  isc_tr_handle Tr = 0;
};

}  // namespace kx::test
