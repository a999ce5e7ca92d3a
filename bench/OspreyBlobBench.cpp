// Reading 100,000 rows with a text blob each from the embedded engine: the
// dataset with its default settings (blobs read from the server as fields
// ask for them) walking every row and reading both fields AsString, against
// a minimal loop over the client library that fetches each row and reads its
// blob by the length the blob's info gives, on the same library and
// database, each on an attachment made the same way, in one run. Only the
// embedded engine runs: the database is a file in a temporary folder, which
// also keeps the engine's lock files.
// Prints the time of each, the ratio of the dataset to the raw loop (goal
// 1.2 or less), the median and range of the ratios turn by turn, and
// whether the checksums agree.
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
    // The raw loop reads through an attachment of its own, made with the
    // parameters the database component sends by default, as a client
    // program attaching to an existing database would: the attachment that
    // created and filled the database answers the same calls some tenth
    // faster, which is no part of what the dataset costs.
    Lib.DetachDatabase(Db);
    Lib.AttachDatabase(Path, Db, "sql_dialect=3;lc_ctype=NONE;user_name=SYSDBA", ';');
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
// length, read that many bytes in segments, close it. Made, it has
// prepared and executed the query; each Step reads up to N rows.
class TRawCursor {
  using Status = ISC_STATUS;

 public:
  explicit TRawCursor(TBlobDatabase& D) : L(D.Lib), Db(D.Db), Area(size_t(XSQLDA_LENGTH(2)), 0) {
    Fetch = L.Call<Status(Status*, isc_stmt_handle*, uint16_t, XSQLDA*)>(ep_isc_dsql_fetch);
    Open = L.Call<Status(Status*, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, GDS_QUAD*, uint16_t,
                         const char*)>(ep_isc_open_blob2);
    Info = L.Call<Status(Status*, isc_blob_handle*, int16_t, const char*, int16_t, char*)>(ep_isc_blob_info);
    Get = L.Call<Status(Status*, isc_blob_handle*, uint16_t*, uint16_t, char*)>(ep_isc_get_segment);
    Close = L.Call<Status(Status*, isc_blob_handle*)>(ep_isc_close_blob);
    L.TransactionStart(Tr, Db);
    Da = reinterpret_cast<XSQLDA*>(Area.data());
    Da->version = SQLDA_VERSION1;
    Da->sqln = 2;
  }
  // The statement made, prepared and executed (timed with the rows).
  void Start() {
    L.Call<Status(Status*, isc_db_handle*, isc_stmt_handle*)>(ep_isc_dsql_allocate_statement)(St, &Db, &Stmt);
    L.Call<Status(Status*, isc_tr_handle*, isc_stmt_handle*, uint16_t, const char*, uint16_t, XSQLDA*)>(
        ep_isc_dsql_prepare)(St, &Tr, &Stmt, 0, Query, 3, Da);
    Da->sqlvar[0].sqldata = reinterpret_cast<char*>(&Id);
    Da->sqlvar[0].sqlind = &Ind[0];
    Da->sqlvar[1].sqldata = reinterpret_cast<char*>(&BlobId);
    Da->sqlvar[1].sqlind = &Ind[1];
    L.Call<Status(Status*, isc_tr_handle*, isc_stmt_handle*, uint16_t, XSQLDA*)>(ep_isc_dsql_execute)(St, &Tr, &Stmt,
                                                                                                   3, nullptr);
  }
  ~TRawCursor() {
    if (Stmt) L.Call<Status(Status*, isc_stmt_handle*, uint16_t)>(ep_isc_dsql_free_statement)(St, &Stmt, 2);
    L.TransactionCommit(Tr);
  }
  // False once the rows ended.
  [[gnu::noinline]] bool Step(int N, double& Checksum) {
    const char Items[] = {6};  // the total length
    for (; N > 0; --N) {
      if (Fetch(St, &Stmt, 3, Da) != 0) return false;
      size_t Length = 0;
      if (Ind[1] >= 0) {
        isc_blob_handle B = 0;
        Open(St, &Db, &Tr, &B, &BlobId, 0, nullptr);
        char Reply[32] = {};
        Info(St, &B, 1, Items, int16_t(sizeof Reply), Reply);
        uint16_t Len = 0;
        std::memcpy(&Len, Reply + 1, 2);
        uint32_t Total = 0;
        std::memcpy(&Total, Reply + 3, std::min<size_t>(Len, 4));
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
    return true;
  }

 private:
  TOspreyLibrary& L;
  isc_db_handle& Db;
  std::vector<char> Area;
  XSQLDA* Da = nullptr;
  Status (*Fetch)(Status*, isc_stmt_handle*, uint16_t, XSQLDA*);
  Status (*Open)(Status*, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, GDS_QUAD*, uint16_t, const char*);
  Status (*Info)(Status*, isc_blob_handle*, int16_t, const char*, int16_t, char*);
  Status (*Get)(Status*, isc_blob_handle*, uint16_t*, uint16_t, char*);
  Status (*Close)(Status*, isc_blob_handle*);
  Status St[20] = {};
  isc_tr_handle Tr = 0;
  isc_stmt_handle Stmt = 0;
  int32_t Id = 0;
  GDS_QUAD BlobId{};
  int16_t Ind[2] = {0, 0};
  std::vector<char> Bytes;
};

// The dataset with its default settings over the same query, on a
// database component that stays connected from turn to turn as the raw
// loop's attachment does (each attachment warms its own page cache).
class TDataSetCursor {
 public:
  explicit TDataSetCursor(TKxOspreyDataBase& Db) : Tr(nullptr), Ds(nullptr) {
    Tr.SetDataBase(&Db);
    Ds.SetTransaction(&Tr);
    TStringList Sql;
    Sql.SetText(Query);
    Ds.SetSQL(&Sql);
  }
  // Opened (timed with the rows).
  void Start() {
    Ds.Open();
    Id = Ds.FieldByName("ID");
    Note = Ds.FieldByName("NOTE");
  }
  ~TDataSetCursor() { Ds.Close(); }
  [[gnu::noinline]] bool Step(int N, double& Checksum) {
    for (; N > 0 && !Ds.Eof(); --N, Ds.Next()) Checksum += Id->AsInteger() + double(Note->AsString().size());
    return !Ds.Eof();
  }

 private:
  TKxOspreyTransaction Tr;
  TKxOspreyDataSet Ds;
  TField* Id = nullptr;
  TField* Note = nullptr;
};

// One whole read of either, timed by the clock and in processor time.
template <class TCursor, class TSource>
[[gnu::noinline]] double WholeRead(TSource& Source, double& Checksum) {
  TCursor C(Source);
  const auto Start = std::chrono::steady_clock::now();
  const double Cpu0 = CpuSeconds();
  C.Start();
  while (C.Step(1 << 30, Checksum)) {
  }
  const double T = Seconds(Start);
  LastCpu = CpuSeconds() - Cpu0;
  return T;
}
double RawRead(TBlobDatabase& D, double& Checksum) { return WholeRead<TRawCursor>(D, Checksum); }
double DataSetRead(TKxOspreyDataBase& Db, double& Checksum) { return WholeRead<TDataSetCursor>(Db, Checksum); }

// Processor time of this thread (the embedded engine works in the
// calling thread).
double ThreadCpu() {
  timespec T;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// Both reads at once, in slices of Slice rows taken in turn, so that a
// spell of load on the machine meets both alike: the ratio of the
// dataset's processor time to the raw loop's.
double InterleavedRatio(TBlobDatabase& D, TKxOspreyDataBase& Db, int Slice) {
  TRawCursor Raw(D);
  TDataSetCursor Set(Db);
  double RawSum = 0, SetSum = 0, RawT = 0, SetT = 0;
  double T0 = ThreadCpu();
  Raw.Start();
  double T1 = ThreadCpu();
  Set.Start();
  double T2 = ThreadCpu();
  RawT += T1 - T0;
  SetT += T2 - T1;
  for (bool RawOn = true, SetOn = true; RawOn || SetOn;) {
    T0 = ThreadCpu();
    if (RawOn) RawOn = Raw.Step(Slice, RawSum);
    T1 = ThreadCpu();
    if (SetOn) SetOn = Set.Step(Slice, SetSum);
    T2 = ThreadCpu();
    RawT += T1 - T0;
    SetT += T2 - T1;
  }
  if (RawSum != SetSum) std::printf("interleaved checksums DIFFER\n");
  return SetT / RawT;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) Rows = std::max(1, std::atoi(argv[1]));
  TBlobDatabase D;
  TKxOspreyDataBase Db(nullptr);
  Db.SetDatabaseName(D.Path);
  Db.SetUserName("SYSDBA");
  Db.SetConnected(true);
  // Nine turns, the two taken in turn, by the clock and in processor time
  // (which a busy machine blurs less): the best of each side, and the
  // median (with the range) of the ratios of the turns, each pair run
  // close together so that a spell of load meets both.
  const int Turns = 9;
  std::vector<double> Raw, Set, RawCpu, SetCpu;
  double RawSum = 0, SetSum = 0;
  for (int Turn = 0; Turn < Turns; ++Turn) {
    RawSum = SetSum = 0;
    Raw.push_back(RawRead(D, RawSum));
    RawCpu.push_back(LastCpu);
    Set.push_back(DataSetRead(Db, SetSum));
    SetCpu.push_back(LastCpu);
  }
  // Then read side by side in slices of 500 rows, five times.
  std::vector<double> Side;
  for (int Turn = 0; Turn < 5; ++Turn) Side.push_back(InterleavedRatio(D, Db, 500));
  std::sort(Side.begin(), Side.end());
  Db.SetConnected(false);
  auto Best = [](const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); };
  struct TSpread {
    double Median, Low, High;
  };
  auto Ratios = [](const std::vector<double>& A, const std::vector<double>& B) {
    std::vector<double> R;
    for (size_t i = 0; i < A.size(); ++i) R.push_back(A[i] / B[i]);
    std::sort(R.begin(), R.end());
    return TSpread{R[R.size() / 2], R.front(), R.back()};
  };
  const double Ratio = Best(Set) / Best(Raw), CpuRatio = Best(SetCpu) / Best(RawCpu);
  const TSpread Wall = Ratios(Set, Raw), Cpu = Ratios(SetCpu, RawCpu);
  std::printf("%d rows with a text blob: raw client loop %.3f s, dataset (default settings) %.3f s; "
              "ratio %.2f (goal <= 1.20) %s; checksums %s\n",
              Rows, Best(Raw), Best(Set), Ratio, Ratio <= 1.2 ? "ok" : "MISSED", RawSum == SetSum ? "agree" : "DIFFER");
  std::printf("%*s processor time: raw %.3f s, dataset %.3f s; ratio %.2f (goal <= 1.20) %s\n", 8, "", Best(RawCpu),
              Best(SetCpu), CpuRatio, CpuRatio <= 1.2 ? "ok" : "MISSED");
  std::printf("%*s ratios of the %d turns: clock median %.2f (%.2f-%.2f), processor time median %.2f (%.2f-%.2f) %s\n",
              8, "", Turns, Wall.Median, Wall.Low, Wall.High, Cpu.Median, Cpu.Low, Cpu.High,
              Cpu.Median <= 1.2 ? "ok" : "MISSED");
  std::printf("%*s read side by side in slices of 500 rows, five times: processor time ratio median %.2f "
              "(%.2f-%.2f) %s\n",
              8, "", Side[2], Side.front(), Side.back(), Side[2] <= 1.2 ? "ok" : "MISSED");
  return 0;
}
