// A schema of 1,000 tables (five columns, a primary key, an index and a
// foreign key to the previous table each) on the embedded engine: loading
// its metadata tree and writing the DDL, against Firebird's isql -x
// extracting the same database, in one run. Reports both times and their
// ratio (goal: the tree's load and DDL not slower than isql -x).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "KxOsprey.h"
#include "KxOspreyMeta.h"

using namespace kx;

namespace {

constexpr int Tables = 1000;

struct Schema {
  std::filesystem::path Folder;
  String Path;
  TKxOspreyDataBase Db{nullptr};

  Schema() {
    char Templ[] = "/tmp/kx-osprey-meta-bench-XXXXXX";
    Folder = mkdtemp(Templ);
    setenv("FIREBIRD_LOCK", (Folder / "lock").c_str(), 1);
    setenv("FIREBIRD_TMP", Folder.c_str(), 1);
    Path = (Folder / "schema.fdb").string();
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
    std::filesystem::remove_all(Folder);
  }
};

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void BM_OspreyMetaVsIsql(benchmark::State& State) {
  Schema S;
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
    std::printf("metadata of %d tables: tree load + DDL %.3f s, isql -x %.3f s, ratio (isql / tree) %.2f\n", Tables,
                Ours, Isql, Isql / Ours);
  }
}
BENCHMARK(BM_OspreyMetaVsIsql)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
