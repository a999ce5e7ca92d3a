// The desktop database engine beside SQLite's C API, the same work in the
// same run: append 1,000,000 records in one transaction, scan them, look up
// 100,000 keys on an index and run a join, in several turns. Prints each
// step's median times and the median, worst and best of its per-turn ratios
// engine / SQLite (the goal: within 1.5 for append, scan and key lookups).
// An argument gives another record count; see main for the others.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "CpuClock.h"
#include "db/DBTables.h"

using namespace vcl;

namespace {

int Records = 1000000;
const char* const kGroups =
    "WITH RECURSIVE s(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM s WHERE v < 9) "
    "INSERT INTO groups SELECT v, 'Group ' || v FROM s";
constexpr int Lookups = 100000;

double Now() { return CpuSeconds(); }

struct TTimes {
  double Append = 0, Scan = 0, Find = 0, Join = 0;
};

void Check(int Rc, sqlite3* Db) {
  if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(Db));
    std::exit(1);
  }
}

// The work through SQLite's C API, one step at a time on one file.
class TSQLiteSide {
 public:
  explicit TSQLiteSide(const String& File) {
    Check(sqlite3_open(File.c_str(), &Db), Db);
    Check(sqlite3_exec(Db, "CREATE TABLE items (Id INT, Name VARCHAR(30), Amount FLOAT, PRIMARY KEY (Id));"
                           "CREATE TABLE groups (Id INT PRIMARY KEY, Label VARCHAR(20))",
                       nullptr, nullptr, nullptr),
          Db);
  }
  ~TSQLiteSide() { sqlite3_close(Db); }

  double Append() {
    double T0 = Now();
    Check(sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr), Db);
    sqlite3_stmt* Ins = nullptr;
    Check(sqlite3_prepare_v2(Db, "INSERT INTO items (Id, Name, Amount) VALUES (?, ?, ?)", -1, &Ins, nullptr), Db);
    char Name[32];
    for (int I = 0; I < Records; ++I) {
      int N = std::snprintf(Name, sizeof Name, "Name %d", I);
      sqlite3_bind_int(Ins, 1, I);
      sqlite3_bind_text(Ins, 2, Name, N, SQLITE_TRANSIENT);
      sqlite3_bind_double(Ins, 3, I * 0.5);
      Check(sqlite3_step(Ins), Db);
      sqlite3_reset(Ins);
    }
    sqlite3_finalize(Ins);
    Check(sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr), Db);
    double T = Now() - T0;
    Check(sqlite3_exec(Db, kGroups, nullptr, nullptr, nullptr), Db);
    return T;
  }

  double Scan() {
    double T0 = Now();
    sqlite3_stmt* Scan = nullptr;
    Check(sqlite3_prepare_v2(Db, "SELECT Id, Name, Amount FROM items ORDER BY Id", -1, &Scan, nullptr), Db);
    double Sum = 0;
    size_t Len = 0;
    while (sqlite3_step(Scan) == SQLITE_ROW) {
      Sum += sqlite3_column_double(Scan, 2);
      Len += size_t(sqlite3_column_bytes(Scan, 1));
    }
    sqlite3_finalize(Scan);
    double T = Now() - T0;
    if (Sum < 0 || Len == 0) std::puts("?");
    return T;
  }

  double Find() {
    double T0 = Now();
    sqlite3_stmt* Find = nullptr;
    Check(sqlite3_prepare_v2(Db, "SELECT Id, Name, Amount FROM items WHERE Id = ?", -1, &Find, nullptr), Db);
    int Found = 0;
    for (int K = 0; K < Lookups; ++K) {
      sqlite3_bind_int(Find, 1, int((Int64(K) * 7919) % Records));
      if (sqlite3_step(Find) == SQLITE_ROW) ++Found;
      sqlite3_reset(Find);
    }
    sqlite3_finalize(Find);
    double T = Now() - T0;
    if (Found != Lookups) std::puts("lookups missed");
    return T;
  }

  double Join() {
    double T0 = Now();
    sqlite3_stmt* Join = nullptr;
    Check(sqlite3_prepare_v2(Db,
                             "SELECT g.Label, i.Name, i.Amount FROM items i JOIN groups g ON g.Id = i.Id % 10 "
                             "WHERE i.Id < 100000",
                             -1, &Join, nullptr),
          Db);
    int Rows = 0;
    while (sqlite3_step(Join) == SQLITE_ROW) ++Rows;
    sqlite3_finalize(Join);
    double T = Now() - T0;
    if (Rows != 100000) std::puts("join missed");
    return T;
  }

 private:
  sqlite3* Db = nullptr;
};

// The same work through the engine's TTable and TQuery.
class TEngineSide {
 public:
  explicit TEngineSide(const String& Dir) : Db(nullptr), Items(nullptr) {
    Db.SetDatabaseName("EngineBench");
    Db.SetDirectory(Dir);
    Db.Open();
    Items.SetDatabaseName("EngineBench");
    Items.SetTableName("items");
    Items.FieldDefs()->Add("Id", ftInteger);
    Items.FieldDefs()->Add("Name", ftString, 30);
    Items.FieldDefs()->Add("Amount", ftFloat);
    Items.IndexDefs()->Add("", "Id", {ixPrimary});
    Items.CreateTable();
    Db.Execute("CREATE TABLE groups (Id INT PRIMARY KEY, Label VARCHAR(20))");
  }
  ~TEngineSide() { Items.Close(); }

  double Append() {
    Items.Open();
    TField* Id = Items.FieldByName("Id");
    TField* Name = Items.FieldByName("Name");
    TField* Amount = Items.FieldByName("Amount");
    double T0 = Now();
    Db.StartTransaction();
    char Buf[32];
    for (int I = 0; I < Records; ++I) {
      std::snprintf(Buf, sizeof Buf, "Name %d", I);
      Items.Append();
      Id->SetAsInteger(I);
      Name->SetAsString(Buf);
      Amount->SetAsFloat(I * 0.5);
      Items.Post();
    }
    Db.Commit();
    double T = Now() - T0;
    Items.Close();
    Db.Execute(kGroups);
    return T;
  }

  // Opens the table and reads every record (the table stays open for the
  // key lookups).
  double Scan() {
    Items.Close();
    double T0 = Now();
    Items.Open();
    TField* Name = Items.FieldByName("Name");
    TField* Amount = Items.FieldByName("Amount");
    double Sum = 0;
    size_t Len = 0;
    for (Items.First(); !Items.Eof(); Items.Next()) {
      Sum += Amount->GetAsFloat();
      Len += Name->GetAsString().size();
    }
    double T = Now() - T0;
    if (Sum < 0 || Len == 0) std::puts("?");
    return T;
  }

  double Find() {
    double T0 = Now();
    int Found = 0;
    for (int K = 0; K < Lookups; ++K)
      if (Items.FindKey({Integer((Int64(K) * 7919) % Records)})) ++Found;
    double T = Now() - T0;
    if (Found != Lookups) std::puts("lookups missed");
    return T;
  }

  double Join() {
    double T0 = Now();
    TQuery Q(nullptr);
    Q.SetDatabaseName("EngineBench");
    Q.SQL()->SetText(
        "SELECT g.Label, i.Name, i.Amount FROM items i JOIN groups g ON g.Id = i.Id % 10 WHERE i.Id < :top");
    Q.ParamByName("top")->SetAsInteger(100000);
    Q.Open();
    int Rows = 0;
    for (Q.First(); !Q.Eof(); Q.Next()) ++Rows;
    double T = Now() - T0;
    Q.Close();
    if (Rows != 100000) std::puts("join missed");
    return T;
  }

 private:
  TDatabase Db;
  TTable Items;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) Records = std::max(Lookups, std::atoi(argv[1]));
  // A second argument "engine" runs the engine's side alone (for profiling);
  // a third gives the number of turns. Each turn makes fresh files and runs
  // every step on both sides back to back, the side going first taking
  // turns, so the two times of a step are taken within a second of each
  // other: the load of a shared machine moves within seconds. Each turn
  // gives a ratio per step; the median ratio of the turns is the result,
  // printed with the worst and the best turn.
  const bool EngineOnly = argc > 2 && String(argv[2]) == "engine";
  const int Turns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  constexpr int Steps = 4;
  std::vector<TTimes> EngineTimes, PeerTimes;
  for (int Turn = 0; Turn < Turns; ++Turn) {
    char Tmpl[] = "/tmp/kx-engine-bench-XXXXXX";
    if (!mkdtemp(Tmpl)) return 1;
    String Dir = Tmpl;
    std::filesystem::create_directory(Dir + "/sqlite");
    std::filesystem::create_directory(Dir + "/engine");
    TTimes E, S{1, 1, 1, 1};
    {
      std::unique_ptr<TSQLiteSide> Peer;
      if (!EngineOnly) Peer = std::make_unique<TSQLiteSide>(Dir + "/sqlite/bench.sqlite");
      TEngineSide Engine(Dir + "/engine");
      const bool EngineFirst = Turn % 2 == 1;
      auto Step = [&](double& OnE, double& OnS, double (TEngineSide::*OnEngine)(), double (TSQLiteSide::*OnPeer)()) {
        if (EngineFirst) OnE = (Engine.*OnEngine)();
        if (Peer) OnS = (Peer.get()->*OnPeer)();
        if (!EngineFirst) OnE = (Engine.*OnEngine)();
      };
      Step(E.Append, S.Append, &TEngineSide::Append, &TSQLiteSide::Append);
      Step(E.Scan, S.Scan, &TEngineSide::Scan, &TSQLiteSide::Scan);
      Step(E.Find, S.Find, &TEngineSide::Find, &TSQLiteSide::Find);
      Step(E.Join, S.Join, &TEngineSide::Join, &TSQLiteSide::Join);
    }
    std::filesystem::remove_all(Dir);
    EngineTimes.push_back(E);
    PeerTimes.push_back(S);
  }
  auto Field = [](const TTimes& T, int Which) {
    switch (Which) {
      case 0: return T.Append;
      case 1: return T.Scan;
      case 2: return T.Find;
      default: return T.Join;
    }
  };
  auto Median = [](std::vector<double> V) {
    std::sort(V.begin(), V.end());
    size_t N = V.size();
    return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
  };
  std::printf("%d records, %d key lookups (CPU seconds; medians of %d turns, ratio engine / sqlite per turn)\n",
              Records, Lookups, Turns);
  std::printf("%-28s %10s %10s %8s %8s %8s\n", "", "engine", "sqlite", "ratio", "worst", "best");
  const char* const Names[Steps] = {"append in one transaction", "open and scan with Next",
                                    "FindKey on the primary index", "query join (100,000 rows)"};
  for (int Which = 0; Which < Steps; ++Which) {
    std::vector<double> OnE, OnS, Ratios;
    for (int Turn = 0; Turn < Turns; ++Turn) {
      OnE.push_back(Field(EngineTimes[size_t(Turn)], Which));
      OnS.push_back(Field(PeerTimes[size_t(Turn)], Which));
      Ratios.push_back(OnE.back() / OnS.back());
    }
    std::printf("%-28s %10.3f %10.3f %8.2f %8.2f %8.2f\n", Names[Which], Median(OnE), Median(OnS), Median(Ratios),
                *std::max_element(Ratios.begin(), Ratios.end()), *std::min_element(Ratios.begin(), Ratios.end()));
  }
  // Every turn's ratio, in the order run (the first turn runs on a fresh
  // process, with nothing of the program's memory in use yet).
  std::printf("ratios per turn:\n");
  for (int Which = 0; Which < Steps; ++Which) {
    std::printf("  %-26s", Names[Which]);
    for (int Turn = 0; Turn < Turns; ++Turn)
      std::printf(" %5.2f", Field(EngineTimes[size_t(Turn)], Which) / Field(PeerTimes[size_t(Turn)], Which));
    std::printf("\n  %-26s", "  (engine, sqlite seconds)");
    for (int Turn = 0; Turn < Turns; ++Turn)
      std::printf(" %.2f,%.2f", Field(EngineTimes[size_t(Turn)], Which), Field(PeerTimes[size_t(Turn)], Which));
    std::printf("\n");
  }
  return 0;
}
