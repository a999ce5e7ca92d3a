// Loading a database's metadata tree and writing its DDL, against
// Firebird's isql -x extracting the same database, in one run, on the
// embedded engine: a schema of 1,000 tables (five columns, a primary key, an
// index and a foreign key to the previous table each), and the employee
// example database (package firebird3.0-examples). Reports both times and
// their ratio (goal: the tree's load and DDL not slower than isql -x).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "KxOsprey.h"
#include "KxOspreyMetaData.h"

using namespace kx;

namespace {

constexpr int Tables = 1000;

// One folder for the run: the engine keeps the lock folder it started with.
struct Folder {
  std::filesystem::path Path;
  Folder() {
    char Templ[] = "/tmp/kx-osprey-meta-bench-XXXXXX";
    Path = mkdtemp(Templ);
    setenv("FIREBIRD_LOCK", (Path / "lock").c_str(), 1);
    setenv("FIREBIRD_TMP", Path.c_str(), 1);
  }
  ~Folder() { std::filesystem::remove_all(Path); }
};
const Folder& Dir() {
  static const Folder F;
  return F;
}

struct Schema {
  String Path;
  TKxOspreyDataBase Db{nullptr};

  Schema() {
    Path = (Dir().Path / "schema.fdb").string();
    Db.SetDatabaseName(Path);
    Db.SetUserName("SYSDBA");
    Db.CreateDatabase(16384);
    TKxOspreyTransaction T(nullptr);
    T.SetDataBase(&Db);
    T.StartTransaction();
    for (int i = 0; i < Tables; ++i) {
      const String N = "T" + std::to_string(i);
      String Sql = "CREATE TABLE " + N + " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), " +
                   "CREATED TIMESTAMP DEFAULT 'NOW', REF INTEGER" +
                   (i > 0 ? ", FOREIGN KEY (REF) REFERENCES T" + std::to_string(i - 1) + " (ID)" : String()) + ")";
      Db.Lib()->DSQLExecuteImmediate(Db.DbHandle(), T.TrHandle(), Sql, 3);
      Db.Lib()->DSQLExecuteImmediate(Db.DbHandle(), T.TrHandle(), "CREATE INDEX IX_" + N + " ON " + N + " (NAME)", 3);
      if (i % 100 == 99) T.CommitRetaining();
    }
    T.Commit();
  }
  ~Schema() {
    Db.SetConnected(false);
    std::filesystem::remove(Path);
  }
};

// The employee example database, built by isql from its script.
struct Employee {
  String Path;
  TKxOspreyDataBase Db{nullptr};
  bool Made = false;

  Employee() {
    Path = (Dir().Path / "employee.fdb").string();
    const String Script = (Dir().Path / "employee.sql").string();
    const String Cmd = "zcat /usr/share/doc/firebird3.0-examples/examples/employee.sql.gz | sed \"s|create database "
                       "'employee.fdb'|create database '" + Path + "'|\" > " + Script +
                       " && ISC_USER=SYSDBA /usr/bin/isql-fb -q -b -i " + Script + " > /dev/null 2>&1";
    Made = system(Cmd.c_str()) == 0;
    Db.SetDatabaseName(Path);
    Db.SetUserName("SYSDBA");
  }
  ~Employee() {
    Db.SetConnected(false);
    std::filesystem::remove(Path);
  }
};

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

template <class TDatabase>
void MetaVsIsql(benchmark::State& State, TDatabase& S, const char* What) {
  for (auto _ : State) {
    S.Db.SetConnected(true);
    auto Start = std::chrono::steady_clock::now();
    TMetaDataBase Tree;
    {
      TKxOspreyTransaction T(nullptr);
      T.SetDataBase(&S.Db);
      T.StartTransaction();
      Tree.LoadFromDatabase(&T);
      T.Commit();
    }
    const String Ddl = Tree.GetAsDDL();
    const double Ours = Seconds(Start);
    S.Db.SetConnected(false);  // isql opens the file with an engine of its own

    Start = std::chrono::steady_clock::now();
    const String Cmd = "ISC_USER=SYSDBA /usr/bin/isql-fb -x " + S.Path + " > /dev/null 2>&1";
    const int Rc = system(Cmd.c_str());
    const double Isql = Seconds(Start);
    if (Rc != 0) State.SkipWithError("isql-fb -x failed (package firebird3.0-utils)");
    benchmark::DoNotOptimize(Ddl.size());
    State.counters["tree_ddl_s"] = Ours;
    State.counters["isql_x_s"] = Isql;
    State.counters["isql_over_tree"] = Isql / Ours;
    std::printf("metadata of %s: tree load + DDL %.3f s, isql -x %.3f s, ratio (isql / tree) %.2f\n", What, Ours,
                Isql, Isql / Ours);
  }
}

void BM_OspreyMetaVsIsql(benchmark::State& State) {
  Schema S;
  MetaVsIsql(State, S, "1000 tables");
}
BENCHMARK(BM_OspreyMetaVsIsql)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OspreyMetaEmployeeVsIsql(benchmark::State& State) {
  Employee E;
  if (!E.Made) {
    State.SkipWithError("the employee database was not built (packages firebird3.0-utils, firebird3.0-examples)");
    for (auto _ : State) {}
    return;
  }
  MetaVsIsql(State, E, "the employee database");
}
BENCHMARK(BM_OspreyMetaEmployeeVsIsql)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
