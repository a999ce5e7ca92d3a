// Fetching 1,000,000 rows of a 6-column table from the embedded engine: the
// typed interface with its record cache against a minimal loop over the
// client library's isc_dsql_fetch on the same library and database, in one
// run. Reports rows per second of each, their ratio and the memory the cache
// takes per row.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "KxOspreyLib.h"

using namespace kx;

namespace {

constexpr int Rows = 1000000;
const char* const Query = "SELECT ID, QTY, PRICE, NAME, CREATED, RATE FROM ITEMS";

struct Database {
  TOspreyLibrary Lib;
  std::filesystem::path Folder;
  String Path;
  isc_db_handle Db = 0;

  Database() {
    char Templ[] = "/tmp/kx-osprey-bench-XXXXXX";
    Folder = mkdtemp(Templ);
    setenv("FIREBIRD_LOCK", (Folder / "lock").c_str(), 1);
    setenv("FIREBIRD_TMP", Folder.c_str(), 1);
    Path = (Folder / "bench.fdb").string();
    Lib.Load(GetClientLibrary());
    isc_tr_handle Tr = 0;
    Lib.DSQLExecuteImmediate(Db, Tr, "CREATE DATABASE '" + Path + "' USER 'SYSDBA' PAGE_SIZE 16384", 3);
    Run("CREATE TABLE ITEMS (ID INTEGER NOT NULL, QTY BIGINT, PRICE NUMERIC(18,2), NAME VARCHAR(30), "
        "CREATED TIMESTAMP, RATE DOUBLE PRECISION)");
    Run("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(Rows) +
        ") DO BEGIN INSERT INTO ITEMS VALUES (:I, :I * 3, :I / 100.0, 'item number ' || :I, "
        "DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00'), :I * 0.5); I = I + 1; END END");
  }
  ~Database() {
    Lib.DetachDatabase(Db);
    std::filesystem::remove_all(Folder);
  }
  void Run(const String& Sql) {
    isc_tr_handle Tr = 0;
    Lib.TransactionStart(Tr, Db);
    Lib.DSQLExecuteImmediate(Db, Tr, Sql, 3);
    Lib.TransactionCommit(Tr);
  }
};

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// The typed interface: prepare, execute, fetch every row into the record
// cache and read each column of each row as it arrives.
double FetchTyped(Database& D, TSQLResult& R, double& Checksum) {
  isc_tr_handle Tr = 0;
  isc_stmt_handle Stmt = 0;
  D.Lib.TransactionStart(Tr, D.Db);
  auto Start = std::chrono::steady_clock::now();
  D.Lib.DSQLAllocateStatement(D.Db, Stmt);
  D.Lib.DSQLPrepare(Tr, Stmt, Query, 3, &R);
  D.Lib.DSQLExecute(Tr, Stmt, 3);
  while (D.Lib.DSQLFetch(Stmt, 3, &R)) {
    Checksum += R.GetAsInteger(0) + double(R.GetAsInt64(1)) + R.GetAsCurrency(2).Value / 10000.0 +
                R.GetSQLLen(3) + R.GetAsDate(4) + R.GetAsDouble(5);
  }
  double T = Seconds(Start);
  D.Lib.DSQLFreeStatement(Stmt, 2);
  D.Lib.TransactionCommit(Tr);
  return T;
}

// The same rows through the client library alone, into a hand-made area.
double FetchRaw(Database& D, double& Checksum) {
  using Status = ISC_STATUS;
  auto* Alloc = D.Lib.Call<Status(Status*, isc_db_handle*, isc_stmt_handle*)>(ep_isc_dsql_allocate_statement);
  auto* Prep = D.Lib.Call<Status(Status*, isc_tr_handle*, isc_stmt_handle*, uint16_t, const char*, uint16_t,
                                 XSQLDA*)>(ep_isc_dsql_prepare);
  auto* Exec = D.Lib.Call<Status(Status*, isc_tr_handle*, isc_stmt_handle*, uint16_t, XSQLDA*)>(ep_isc_dsql_execute);
  auto* Fetch = D.Lib.Call<Status(Status*, isc_stmt_handle*, uint16_t, XSQLDA*)>(ep_isc_dsql_fetch);
  auto* Free = D.Lib.Call<Status(Status*, isc_stmt_handle*, uint16_t)>(ep_isc_dsql_free_statement);
  Status St[20];
  isc_tr_handle Tr = 0;
  isc_stmt_handle Stmt = 0;
  D.Lib.TransactionStart(Tr, D.Db);
  std::vector<char> Area(size_t(XSQLDA_LENGTH(6)), 0);
  auto* Da = reinterpret_cast<XSQLDA*>(Area.data());
  Da->version = SQLDA_VERSION1;
  Da->sqln = 6;
  auto Start = std::chrono::steady_clock::now();
  Alloc(St, &D.Db, &Stmt);
  Prep(St, &Tr, &Stmt, 0, Query, 3, Da);
  std::vector<int64_t> Data(6 * 8);
  int16_t Ind[6];
  for (int i = 0; i < 6; ++i) {
    Da->sqlvar[i].sqldata = reinterpret_cast<char*>(&Data[size_t(i) * 8]);
    Da->sqlvar[i].sqlind = &Ind[i];
  }
  Exec(St, &Tr, &Stmt, 3, nullptr);
  while (Fetch(St, &Stmt, 3, Da) == 0) {
    int32_t Id;
    int64_t Qty, Price;
    int32_t Day;
    double Rate;
    std::memcpy(&Id, Da->sqlvar[0].sqldata, 4);
    std::memcpy(&Qty, Da->sqlvar[1].sqldata, 8);
    std::memcpy(&Price, Da->sqlvar[2].sqldata, 8);
    std::memcpy(&Day, Da->sqlvar[4].sqldata, 4);
    std::memcpy(&Rate, Da->sqlvar[5].sqldata, 8);
    Checksum += Id + double(Qty) + Price / 100.0 + Da->sqlvar[3].sqllen + (Day - 15018) + Rate;
  }
  double T = Seconds(Start);
  Free(St, &Stmt, 2);
  D.Lib.TransactionCommit(Tr);
  return T;
}

// Five turns, the two taken in turn: a single turn on a loaded machine
// spreads 0.7-1.1, and the first one also pays for the memory the record
// cache first takes from the system. Prints the ratio of the best of each
// side, the range of the turns' ratios and the first turn's.
void BM_OspreyFetch(benchmark::State& State) {
  Database D;
  for (auto _ : State) {
    const int Turns = 5;
    double BestRaw = 1e9, BestTyped = 1e9, Low = 1e9, High = 0, First = 0;
    double CacheBytes = 0, RecordBytes = 0, CachedRows = 1;
    for (int Turn = 0; Turn < Turns; ++Turn) {
      double RawSum = 0, TypedSum = 0;
      const double Raw = FetchRaw(D, RawSum);
      TSQLResult R(0, true, false, 1000);
      const double Typed = FetchTyped(D, R, TypedSum);
      benchmark::DoNotOptimize(RawSum + TypedSum);
      const TMemoryPool* Cache = R.Records();
      CacheBytes = double(Cache->PageCount()) * Cache->PageSize() + double(Cache->GetCount()) * sizeof(void*);
      RecordBytes = R.RecordLength();
      CachedRows = R.GetRecordCount();
      BestRaw = std::min(BestRaw, Raw);
      BestTyped = std::min(BestTyped, Typed);
      Low = std::min(Low, Raw / Typed);
      High = std::max(High, Raw / Typed);
      if (Turn == 0) First = Raw / Typed;
    }
    State.counters["raw_rows_per_s"] = Rows / BestRaw;
    State.counters["typed_rows_per_s"] = Rows / BestTyped;
    State.counters["typed_vs_raw"] = BestRaw / BestTyped;
    State.counters["record_bytes"] = RecordBytes;
    State.counters["cache_bytes_per_row"] = CacheBytes / CachedRows;
    std::printf("raw loop: %.0f rows/s; typed interface + record cache: %.0f rows/s (best of %d turns each); "
                "ratio %.2f (turns %.2f-%.2f, first %.2f); cache %.1f bytes per row (record %.0f bytes)\n",
                Rows / BestRaw, Rows / BestTyped, Turns, BestRaw / BestTyped, Low, High, First,
                CacheBytes / CachedRows, RecordBytes);
  }
}
BENCHMARK(BM_OspreyFetch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
