// Cached edits of many existing records through the desktop database
// engine beside the same edits through SQLite's C API in one transaction,
// in the same run: every record of a table is edited (a text and a number)
// with cached updates on, then the changes are applied. Prints each side's
// time, the ratio engine / SQLite, and how the engine's time grows from
// one tenth of the records to all of them (linear: about 10).
// An argument gives another record count (default 100,000).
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

void Check(int Rc, sqlite3* Db) {
  if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(Db));
    std::exit(1);
  }
}

// A fresh file "tables.sqlite" in Dir holding Records rows of items.
void MakeTable(const String& Dir, int Records) {
  std::filesystem::remove(Dir + "/tables.sqlite");
  sqlite3* Db = nullptr;
  Check(sqlite3_open((Dir + "/tables.sqlite").c_str(), &Db), Db);
  Check(sqlite3_exec(Db,
                     "CREATE TABLE items (Id INT, Name VARCHAR(30), Amount FLOAT, PRIMARY KEY (Id));"
                     "BEGIN",
                     nullptr, nullptr, nullptr),
        Db);
  sqlite3_stmt* Ins = nullptr;
  Check(sqlite3_prepare_v2(Db, "INSERT INTO items VALUES (?, ?, ?)", -1, &Ins, nullptr), Db);
  char Name[32];
  for (int I = 0; I < Records; ++I) {
    std::snprintf(Name, sizeof Name, "Item %d", I);
    sqlite3_bind_int(Ins, 1, I);
    sqlite3_bind_text(Ins, 2, Name, -1, SQLITE_STATIC);
    sqlite3_bind_double(Ins, 3, I * 0.5);
    Check(sqlite3_step(Ins), Db);
    sqlite3_reset(Ins);
  }
  sqlite3_finalize(Ins);
  Check(sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr), Db);
  sqlite3_close(Db);
}

// Every record edited through the C API in one transaction.
double SQLiteEdits(const String& Dir, int Records) {
  sqlite3* Db = nullptr;
  Check(sqlite3_open((Dir + "/tables.sqlite").c_str(), &Db), Db);
  double T0 = CpuSeconds();
  Check(sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr), Db);
  sqlite3_stmt* Up = nullptr;
  Check(sqlite3_prepare_v2(Db, "UPDATE items SET Name = ?, Amount = ? WHERE Id = ?", -1, &Up, nullptr), Db);
  char Name[32];
  for (int I = 0; I < Records; ++I) {
    std::snprintf(Name, sizeof Name, "Edited %d", I);
    sqlite3_bind_text(Up, 1, Name, -1, SQLITE_STATIC);
    sqlite3_bind_double(Up, 2, I * 2.0);
    sqlite3_bind_int(Up, 3, I);
    Check(sqlite3_step(Up), Db);
    sqlite3_reset(Up);
  }
  sqlite3_finalize(Up);
  Check(sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr), Db);
  double Took = CpuSeconds() - T0;
  sqlite3_close(Db);
  return Took;
}

// Every record edited through a table with cached updates, then applied
// (the open of the table is not timed).
double EngineEdits(const String& Dir, int Records) {
  auto Db = std::make_unique<TDatabase>(nullptr);
  Db->SetDatabaseName("CachedBench");
  Db->SetDirectory(Dir);
  Db->Open();
  auto T = std::make_unique<TTable>(nullptr);
  T->SetDatabaseName("CachedBench");
  T->SetTableName("items");
  T->Open();
  T->SetCachedUpdates(true);
  TField* Name = T->FieldByName("Name");
  TField* Amount = T->FieldByName("Amount");
  double T0 = CpuSeconds();
  int I = 0;
  for (T->First(); !T->Eof(); T->Next(), ++I) {
    T->Edit();
    Name->SetAsString("Edited " + std::to_string(I));
    Amount->SetAsFloat(I * 2.0);
    T->Post();
  }
  T->ApplyUpdates();
  double Took = CpuSeconds() - T0;
  if (I != Records || T->UpdatesPending()) {
    std::fprintf(stderr, "engine: %d records edited of %d\n", I, Records);
    std::exit(1);
  }
  return Took;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

}  // namespace

int main(int Argc, char** Argv) {
  const int Records = Argc > 1 ? std::max(10, std::atoi(Argv[1])) : 100000;
  const int Small = Records / 10;
  char Tmpl[] = "/tmp/kx-cachedbench-XXXXXX";
  if (!mkdtemp(Tmpl)) return 1;
  const String Dir = Tmpl;
  constexpr int Turns = 3;
  std::vector<double> Ratios, EngineTimes, PeerTimes, SmallTimes;
  for (int Turn = 0; Turn < Turns; ++Turn) {
    // The side going first takes turns.
    double E = 0, P = 0;
    for (int Side = 0; Side < 2; ++Side) {
      MakeTable(Dir, Records);
      if ((Side == 0) == (Turn % 2 == 0)) E = EngineEdits(Dir, Records);
      else P = SQLiteEdits(Dir, Records);
    }
    MakeTable(Dir, Small);
    SmallTimes.push_back(EngineEdits(Dir, Small));
    EngineTimes.push_back(E);
    PeerTimes.push_back(P);
    Ratios.push_back(E / std::max(P, 1e-9));
    std::printf("turn %d: engine %.3f s, SQLite %.3f s, ratio %.2f\n", Turn + 1, E, P, Ratios.back());
  }
  std::filesystem::remove_all(Dir);
  const double Growth = Median(EngineTimes) / std::max(Median(SmallTimes), 1e-9);
  std::printf("cached edits of %d records, then applied: engine %.3f s, SQLite %.3f s (medians)\n", Records,
              Median(EngineTimes), Median(PeerTimes));
  std::printf("ratio engine / SQLite: median %.2f, worst %.2f\n", Median(Ratios),
              *std::max_element(Ratios.begin(), Ratios.end()));
  std::printf("engine time for %d records / for %d: %.1f (linear: about 10)\n", Records, Small, Growth);
  return 0;
}
