// Reading 100,000 rows with a text blob each from the embedded engine: the
// dataset with its default settings (blobs read from the server as fields
// ask for them) walking every row and reading both fields AsString, against
// a minimal loop over the client library that fetches each row and reads its
// blob by the length the blob's info gives, on the same library and
// database, in one run. Only the embedded engine runs: the database is a
// file in a temporary folder, which also keeps the engine's lock files.
// Prints the time of each, the ratio of the dataset to the raw loop (goal
// 1.2 or less) and whether the checksums agree.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "CpuClock.h"
#include "KxOsprey.h"
#include "KxOspreyDataSet.h"
#include "KxOspreyLib.h"

using namespace kx;

namespace {

int Rows = 100000;  // another count may be given (for profiling)
const char* const Query = "SELECT ID, NOTE FROM DOCS ORDER BY ID";

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Processor seconds of the last timed read (the engine runs in this
// process, so they cover its work too).
double LastCpu = 0;

struct TBlobDatabase {
  TOspreyLibrary Lib;
  std::filesystem::path Folder;
  String Path;
  isc_db_handle Db = 0;

  TBlobDatabase() {
    char Templ[] = "/tmp/kx-osprey-blob-bench-XXXXXX";
    Folder = mkdtemp(Templ);
    setenv("FIREBIRD_LOCK", (Folder / "lock").c_str(), 1);
    setenv("FIREBIRD_TMP", Folder.c_str(), 1);
    Path = (Folder / "blobs.fdb").string();
    Lib.Load(GetClientLibrary());
    isc_tr_handle Tr = 0;
    Lib.DSQLExecuteImmediate(Db, Tr, "CREATE DATABASE '" + Path + "' USER 'SYSDBA' PAGE_SIZE 16384", 3);
    Run("CREATE TABLE DOCS (ID INTEGER NOT NULL, NOTE BLOB SUB_TYPE TEXT)");
    // Notes of 60 to 260 bytes; every fiftieth row has none.
    Run("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(Rows) +
        ") DO BEGIN INSERT INTO DOCS VALUES (:I, IIF(MOD(:I, 50) = 7, NULL, 'note ' || :I || ' ' || "
        "LPAD('', 50 + MOD(:I * 37, 200), 'abcdefghij'))); I = I + 1; END END");
  }
  ~TBlobDatabase() {
    if (Db) Lib.DetachDatabase(Db);
    std::filesystem::remove_all(Folder);
  }
  void Run(const String& Sql) {
    isc_tr_handle Tr = 0;
    Lib.TransactionStart(Tr, Db);
    Lib.DSQLExecuteImmediate(Db, Tr, Sql, 3);
    Lib.TransactionCommit(Tr);
  }
};

// The client library alone: fetch a row, open its blob, ask for its total
// length, read that many bytes in segments, close it.
[[gnu::noinline]] double RawRead(TBlobDatabase& D, double& Checksum) {
  using Status = ISC_STATUS;
  TOspreyLibrary& L = D.Lib;
  auto* Alloc = L.Call<Status(Status*, isc_db_handle*, isc_stmt_handle*)>(ep_isc_dsql_allocate_statement);
  auto* Prep = L.Call<Status(Status*, isc_tr_handle*, isc_stmt_handle*, uint16_t, const char*, uint16_t,
                             XSQLDA*)>(ep_isc_dsql_prepare);
  auto* Exec = L.Call<Status(Status*, isc_tr_handle*, isc_stmt_handle*, uint16_t, XSQLDA*)>(ep_isc_dsql_execute);
  auto* Fetch = L.Call<Status(Status*, isc_stmt_handle*, uint16_t, XSQLDA*)>(ep_isc_dsql_fetch);
  auto* Free = L.Call<Status(Status*, isc_stmt_handle*, uint16_t)>(ep_isc_dsql_free_statement);
  auto* Open = L.Call<Status(Status*, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, GDS_QUAD*, uint16_t,
                             const char*)>(ep_isc_open_blob2);
  auto* Info = L.Call<Status(Status*, isc_blob_handle*, int16_t, const char*, int16_t, char*)>(ep_isc_blob_info);
  auto* Get = L.Call<Status(Status*, isc_blob_handle*, uint16_t*, uint16_t, char*)>(ep_isc_get_segment);
  auto* Close = L.Call<Status(Status*, isc_blob_handle*)>(ep_isc_close_blob);
  Status St[20];
  isc_tr_handle Tr = 0;
  isc_stmt_handle Stmt = 0;
  L.TransactionStart(Tr, D.Db);
  std::vector<char> Area(size_t(XSQLDA_LENGTH(2)), 0);
  auto* Da = reinterpret_cast<XSQLDA*>(Area.data());
  Da->version = SQLDA_VERSION1;
  Da->sqln = 2;
  const auto Start = std::chrono::steady_clock::now();
  const double Cpu0 = CpuSeconds();
  Alloc(St, &D.Db, &Stmt);
  Prep(St, &Tr, &Stmt, 0, Query, 3, Da);
  int32_t Id = 0;
  GDS_QUAD BlobId{};
  int16_t Ind[2] = {0, 0};
  Da->sqlvar[0].sqldata = reinterpret_cast<char*>(&Id);
  Da->sqlvar[0].sqlind = &Ind[0];
  Da->sqlvar[1].sqldata = reinterpret_cast<char*>(&BlobId);
  Da->sqlvar[1].sqlind = &Ind[1];
  Exec(St, &Tr, &Stmt, 3, nullptr);
  std::vector<char> Bytes;
  const char Items[] = {6};  // the total length
  while (Fetch(St, &Stmt, 3, Da) == 0) {
    size_t Length = 0;
    if (Ind[1] >= 0) {
      isc_blob_handle B = 0;
      Open(St, &D.Db, &Tr, &B, &BlobId, 0, nullptr);
      char Reply[32] = {};
      Info(St, &B, 1, Items, int16_t(sizeof Reply), Reply);
      uint16_t N = 0;
      std::memcpy(&N, Reply + 1, 2);
      uint32_t Total = 0;
      std::memcpy(&Total, Reply + 3, std::min<size_t>(N, 4));
      Bytes.resize(Total);
      while (Length < Total) {
        uint16_t Got = 0;
        const Status S = Get(St, &B, &Got, uint16_t(std::min<size_t>(Total - Length, 65535)), Bytes.data() + Length);
        if (S != 0 && St[1] != isc_segment) break;
        Length += Got;
      }
      Close(St, &B);
    }
    Checksum += Id + double(Length);
  }
  const double T = Seconds(Start);
  LastCpu = CpuSeconds() - Cpu0;
  Free(St, &Stmt, 2);
  L.TransactionCommit(Tr);
  return T;
}

// The dataset with its default settings over the same query, on a
// database component that stays connected from turn to turn as the raw
// loop's attachment does (each attachment warms its own page cache).
[[gnu::noinline]] double DataSetRead(TKxOspreyDataBase& Db, double& Checksum) {
  TKxOspreyTransaction Tr(nullptr);
  Tr.SetDataBase(&Db);
  TKxOspreyDataSet Ds(nullptr);
  Ds.SetTransaction(&Tr);
  TStringList Sql;
  Sql.SetText(Query);
  Ds.SetSQL(&Sql);
  const auto Start = std::chrono::steady_clock::now();
  const double Cpu0 = CpuSeconds();
  Ds.Open();
  TField* Id = Ds.FieldByName("ID");
  TField* Note = Ds.FieldByName("NOTE");
  for (; !Ds.Eof(); Ds.Next()) Checksum += Id->AsInteger() + double(Note->AsString().size());
  const double T = Seconds(Start);
  LastCpu = CpuSeconds() - Cpu0;
  Ds.Close();
  return T;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) Rows = std::max(1, std::atoi(argv[1]));
  TBlobDatabase D;
  TKxOspreyDataBase Db(nullptr);
  Db.SetDatabaseName(D.Path);
  Db.SetUserName("SYSDBA");
  Db.SetConnected(true);
  // Best of seven turns each, taken in turn, by the clock and in processor
  // time (which a busy machine blurs less).
  double Raw = 1e9, Set = 1e9, RawCpu = 1e9, SetCpu = 1e9, RawSum = 0, SetSum = 0;
  for (int Turn = 0; Turn < 7; ++Turn) {
    RawSum = SetSum = 0;
    Raw = std::min(Raw, RawRead(D, RawSum));
    RawCpu = std::min(RawCpu, LastCpu);
    Set = std::min(Set, DataSetRead(Db, SetSum));
    SetCpu = std::min(SetCpu, LastCpu);
  }
  Db.SetConnected(false);
  const double Ratio = Set / Raw, CpuRatio = SetCpu / RawCpu;
  std::printf("%d rows with a text blob: raw client loop %.3f s, dataset (default settings) %.3f s; "
              "ratio %.2f (goal <= 1.20) %s; checksums %s\n",
              Rows, Raw, Set, Ratio, Ratio <= 1.2 ? "ok" : "MISSED", RawSum == SetSum ? "agree" : "DIFFER");
  std::printf("%*s processor time: raw %.3f s, dataset %.3f s; ratio %.2f (goal <= 1.20) %s\n", 8, "", RawCpu,
              SetCpu, CpuRatio, CpuRatio <= 1.2 ? "ok" : "MISSED");
  return 0;
}
