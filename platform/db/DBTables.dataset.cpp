// Engine datasets: the row set and record buffers, database datasets and
// tables.
#include <sqlite3.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

#include "SysUtils.h"
#include "db/BDE.h"
#include "db/DBTables.h"
#include "db/DBTables.internal.h"
#include "vcl/ComponentWatch.h"

namespace vcl {

VCL_ENUM(TUpdateAction, uaFail, uaAbort, uaSkip, uaRetry, uaApplied)
VCL_ENUM(TUpdateRecordTypes_, rtModified, rtInserted, rtDeleted, rtUnmodified)
VCL_ENUM(TRecNoStatus, rnDbase, rnParadox, rnNotSupported)
VCL_ENUM(TKeyIndex, kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave)
VCL_ENUM(TTableType, ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII)
VCL_ENUM(TLockType, ltReadLock, ltWriteLock)
VCL_ENUM(TBatchMode, batAppend, batUpdate, batAppendUpdate, batDelete, batCopy)

void TBDEDataSet::SetUpdateRecordTypes(TUpdateRecordTypes Value) {
  if (Value != TUpdateRecordTypes{rtModified, rtInserted, rtUnmodified})
    EngineNotBuilt("Showing another choice of cached records than the modified, inserted and unmodified ones");
  FUpdateRecordTypes = Value;
}

VCL_CLASS_EX(TDataSetUpdateObject, TComponent, nullptr, (void)0)
VCL_CLASS_EX(TBDEDataSet, TDataSet, nullptr, (void)0)
VCL_CLASS_EX(TDBDataSet, TBDEDataSet, nullptr, (void)0)
VCL_CLASS_EX(TTable, TDBDataSet, &DefaultFactory<TTable>, {
  Published<TTable> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("DatabaseName", &TTable::GetDatabaseName, &TTable::SetDatabaseName)
      .Prop("SessionName", &TTable::GetSessionName, &TTable::SetSessionName)
      .Prop("CachedUpdates", &TTable::GetCachedUpdates, &TTable::SetCachedUpdates).Default(0)
      .Prop("Exclusive", &TTable::GetExclusive, &TTable::SetExclusive).Default(0)
      .Prop("IndexFieldNames", &TTable::GetIndexFieldNames, &TTable::SetIndexFieldNames)
      .Prop("IndexName", &TTable::GetIndexName, &TTable::SetIndexName)
      .Prop("MasterFields", &TTable::GetMasterFields, &TTable::SetMasterFields)
      .Prop("MasterSource", &TTable::GetMasterSource, &TTable::SetMasterSource)
      .Prop("ReadOnly", &TTable::GetReadOnly, &TTable::SetReadOnly).Default(0)
      .Prop("TableName", &TTable::GetTableName, &TTable::SetTableName)
      .Prop("TableType", &TTable::GetTableType, &TTable::SetTableType).Default(0)
      .Prop("TableLevel", &TTable::GetTableLevel, &TTable::SetTableLevel).Default(0);
})

// ===========================================================================
// Values between SQLite and the native field formats
// ===========================================================================
namespace engine {

String QuoteName(const String& Name) {
  String R = "\"";
  for (char C : Name) {
    if (C == '"') R += '"';
    R += C;
  }
  return R + "\"";
}

namespace {
bool ReadNumber(const char*& P, int Digits, int& Out) {
  Out = 0;
  for (int I = 0; I < Digits; ++I, ++P) {
    if (*P < '0' || *P > '9') return false;
    Out = Out * 10 + (*P - '0');
  }
  return true;
}
}  // namespace

bool ParseDate(const char* P, Integer& Days) {
  int Y, M, D;
  if (!ReadNumber(P, 4, Y) || *P++ != '-' || !ReadNumber(P, 2, M) || *P++ != '-' || !ReadNumber(P, 2, D)) return false;
  TDateTime T;
  if (!TryEncodeDate(Word(Y), Word(M), Word(D), T)) return false;
  Days = DateTimeToTimeStamp(T).Date;
  return true;
}

bool ParseTime(const char* P, Integer& MSecs) {
  int H, M, S = 0, Ms = 0;
  if (!ReadNumber(P, 2, H) || *P++ != ':' || !ReadNumber(P, 2, M)) return false;
  if (*P == ':') {
    ++P;
    if (!ReadNumber(P, 2, S)) return false;
    if (*P == '.') {
      ++P;
      int Digits = 0, V = 0;
      while (*P >= '0' && *P <= '9') {
        if (Digits < 3) V = V * 10 + (*P - '0');
        ++Digits;
        ++P;
      }
      while (Digits > 0 && Digits < 3) {
        V *= 10;
        ++Digits;
      }
      Ms = V;
    }
  }
  if (H > 23 || M > 59 || S > 59) return false;
  MSecs = ((H * 60 + M) * 60 + S) * 1000 + Ms;
  return true;
}

bool ParseDateTime(const char* P, double& MSecs) {
  Integer Days, Time = 0;
  if (!ParseDate(P, Days)) return false;
  P += 10;
  if (*P == ' ' || *P == 'T') {
    if (!ParseTime(P + 1, Time)) return false;
  } else if (*P) {
    return false;
  }
  MSecs = double(Days) * MSecsPerDay + Time;
  return true;
}

String FormatDate(Integer Days) {
  TTimeStamp TS;
  TS.Date = Days;
  TS.Time = 0;
  Word Y, M, D;
  DecodeDate(TimeStampToDateTime(TS), Y, M, D);
  // Room for any Word values, though a date's parts are always short.
  char Buf[24];
  std::snprintf(Buf, sizeof Buf, "%04u-%02u-%02u", unsigned(Y), unsigned(M), unsigned(D));
  return Buf;
}

String FormatTime(Integer MSecs) {
  // Room for any Integer, though a time of day's parts are always short.
  char Buf[48];
  std::snprintf(Buf, sizeof Buf, "%02d:%02d:%02d.%03d", MSecs / 3600000, MSecs / 60000 % 60, MSecs / 1000 % 60,
                MSecs % 1000);
  return Buf;
}

String FormatDateTime(double MSecs) {
  Int64 All = Int64(MSecs + (MSecs >= 0 ? 0.5 : -0.5));
  Integer Days = Integer(All / MSecsPerDay);
  Integer Time = Integer(All % MSecsPerDay);
  return FormatDate(Days) + " " + FormatTime(Time);
}

String BcdText(const TBcd& B) {
  String S = BcdToStr(B);
  char Sep = FormatSettings.DecimalSeparator;
  if (Sep != '.')
    for (char& C : S)
      if (C == Sep) C = '.';
  return S;
}

bool TextBcd(const String& S, TBcd& B) {
  TFormatSettings F = FormatSettings;
  F.DecimalSeparator = '.';
  return TryStrToBcd(S, B, F);
}

TFieldType TypeOfDecl(const String& Decl, Integer& Size, Integer& Precision) {
  String D = UpperCase(Trim(Decl));
  Size = 0;
  Precision = 0;
  size_t Paren = D.find('(');
  String Name = Trim(D.substr(0, Paren));
  if (Paren != String::npos) {
    size_t Comma = D.find(',', Paren);
    Size = StrToIntDef(Trim(D.substr(Paren + 1, (Comma == String::npos ? D.find(')', Paren) : Comma) - Paren - 1)), 0);
    if (Comma != String::npos) Precision = StrToIntDef(Trim(D.substr(Comma + 1, D.find(')', Comma) - Comma - 1)), 0);
  }
  struct TMap {
    const char* Name;
    TFieldType Type;
  };
  static const TMap Map[] = {
      {"VARCHAR", ftString},   {"NVARCHAR", ftString}, {"CHAR", ftFixedChar},  {"NCHAR", ftFixedChar},
      {"SMALLINT", ftSmallint}, {"INT", ftInteger},     {"WORD", ftWord},       {"BOOLEAN", ftBoolean},
      {"FLOAT", ftFloat},       {"DOUBLE", ftFloat},    {"REAL", ftFloat},      {"MONEY", ftCurrency},
      {"DECIMALTEXT", ftBCD},   {"DATE", ftDate},       {"TIME", ftTime},       {"DATETIME", ftDateTime},
      {"TIMESTAMP", ftDateTime}, {"BYTES", ftBytes},    {"VARBYTES", ftVarBytes}, {"BLOB", ftBlob},
      {"MEMO", ftMemo},         {"TEXT", ftMemo},       {"GRAPHIC", ftGraphic}, {"FMTMEMO", ftFmtMemo},
      {"BIGINT", ftLargeint},   {"INTEGER", ftLargeint}, {"GUID", ftGuid},      {"NUMERIC", ftFloat},
      {"DECIMAL", ftFloat},
  };
  for (const TMap& M : Map)
    if (Name == M.Name) {
      if ((M.Type == ftString || M.Type == ftFixedChar) && Size <= 0) Size = 255;
      if (M.Type == ftGuid) Size = 38;
      if ((M.Type == ftBytes || M.Type == ftVarBytes) && Size <= 0) Size = 16;
      return M.Type;
    }
  // SQLite's affinity rules for every other declared type.
  if (D.find("INT") != String::npos) return ftLargeint;
  if (D.find("CHAR") != String::npos || D.find("CLOB") != String::npos || D.find("TEXT") != String::npos) {
    if (Size <= 0) return ftMemo;
    return ftString;
  }
  if (D.empty() || D.find("BLOB") != String::npos) return ftUnknown;
  if (D.find("REAL") != String::npos || D.find("FLOA") != String::npos || D.find("DOUB") != String::npos)
    return ftFloat;
  return ftFloat;
}

String DeclOfType(const TFieldDef* Def) {
  Integer Size = Def->Size();
  switch (Def->DataType()) {
    case ftString: case ftWideString: return "VARCHAR(" + IntToStr(Size > 0 ? Size : 20) + ")";
    case ftFixedChar: case ftFixedWideChar: return "CHAR(" + IntToStr(Size > 0 ? Size : 20) + ")";
    case ftSmallint: return "SMALLINT";
    case ftInteger: return "INT";
    case ftWord: return "WORD";
    case ftBoolean: return "BOOLEAN";
    case ftFloat: return "FLOAT";
    case ftCurrency: return "MONEY";
    case ftBCD: case ftFMTBcd: return "DECIMALTEXT(" + IntToStr(Def->Precision() > 0 ? Def->Precision() : 32) + "," +
                                      IntToStr(Size) + ")";
    case ftDate: return "DATE";
    case ftTime: return "TIME";
    case ftDateTime: return "DATETIME";
    case ftBytes: return "BYTES(" + IntToStr(Size > 0 ? Size : 16) + ")";
    case ftVarBytes: return "VARBYTES(" + IntToStr(Size > 0 ? Size : 16) + ")";
    case ftAutoInc: return "INTEGER";
    case ftBlob: case ftTypedBinary: return "BLOB";
    case ftMemo: case ftWideMemo: return "MEMO";
    case ftGraphic: return "GRAPHIC";
    case ftFmtMemo: return "FMTMEMO";
    case ftLargeint: return "BIGINT";
    case ftGuid: return "GUID";
    default:
      EngineError(EngInvalidFieldType, Def->Name() + " (" + FieldTypeNames[Def->DataType()] + ")");
  }
}

}  // namespace engine

using namespace engine;

// ===========================================================================
// The row pool
// ===========================================================================
namespace {
// The start of a block of a row pool: the pool it belongs to, found from
// any row in the block by the block's alignment.
struct TRowBlockHead {
  void* Pool;
};
constexpr size_t RowBlockHeadSize = 64;
static_assert(sizeof(TRowBlockHead) <= RowBlockHeadSize, "the block head fits its room");

// Under the address sanitizer, room not holding a row is marked unusable,
// so a row read after it went back to the pool is reported as a heap row
// read after its free would be.
#if defined(__SANITIZE_ADDRESS__)
#define KX_ROWPOOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_ROWPOOL_ASAN 1
#endif
#endif
#ifdef KX_ROWPOOL_ASAN
extern "C" void __asan_poison_memory_region(void const volatile* Addr, size_t Size);
extern "C" void __asan_unpoison_memory_region(void const volatile* Addr, size_t Size);
void RowRoomClosed(void* P, size_t N) { __asan_poison_memory_region(P, N); }
void RowRoomOpened(void* P, size_t N) { __asan_unpoison_memory_region(P, N); }
#else
void RowRoomClosed(void*, size_t) {}
void RowRoomOpened(void*, size_t) {}
#endif

// A block of the pool, aligned to its size. It is mapped on its own, not
// taken from the C library's heap: blocks aligned to their size there leave
// gaps around them that the next blocks do not fit: a program reading a
// million rows in one fresh dataset after another grew from 110 MB to
// 200 MB within a dozen datasets, and kept 160 MB once all were freed. A
// mapping goes back to the system whole when the block goes. Under the
// address sanitizer the blocks come from its heap, so its accounting and
// leak checks see them.
constexpr size_t RowBlockBytes = size_t(1) << 19;
Byte* NewRowBlock() {
#ifdef KX_ROWPOOL_ASAN
  void* B = std::aligned_alloc(RowBlockBytes, RowBlockBytes);
  if (!B) throw std::bad_alloc();
  return static_cast<Byte*>(B);
#else
  // Twice the size mapped, and all but an aligned block of it unmapped.
  const size_t Span = 2 * RowBlockBytes;
  void* M = ::mmap(nullptr, Span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (M == MAP_FAILED) throw std::bad_alloc();
  const std::uintptr_t Start = reinterpret_cast<std::uintptr_t>(M);
  const std::uintptr_t At = (Start + RowBlockBytes - 1) & ~std::uintptr_t(RowBlockBytes - 1);
  const std::uintptr_t End = At + RowBlockBytes;
  if (At > Start) ::munmap(M, At - Start);
  if (Start + Span > End) ::munmap(reinterpret_cast<void*>(End), Start + Span - End);
#ifdef MADV_POPULATE_WRITE
  // Its pages brought in at once: rows are about to fill it, and faulting
  // them in one by one cost the append of a million rows a tenth more.
  // (Without the call, they come as they are first written.)
  ::madvise(reinterpret_cast<void*>(At), RowBlockBytes, MADV_POPULATE_WRITE);
#endif
  return reinterpret_cast<Byte*>(At);
#endif
}
void FreeRowBlock(Byte* B) {
  RowRoomOpened(B, RowBlockBytes);
#ifdef KX_ROWPOOL_ASAN
  std::free(B);
#else
  ::munmap(B, RowBlockBytes);
#endif
}

// The blocks no row is in, for the next read of any dataset (of any
// thread): a pool whose rows have all gone (a Close, a Refresh) puts its
// blocks here and claims as many for its next read; a pool that needs a
// block takes one from here before asking for new memory. So a table opened
// after another one closed reads into the memory the closed one held (one
// open's memory, not one per table ever closed), and a table opened again
// finds its blocks as long as no other read took them. The reserve holds no
// more than the pools claim: a read gives up what its pool claimed and did
// not take, and so does a pool that goes.
struct TRowBlockReserve {
  std::mutex Lock;
  std::vector<Byte*> Blocks;
  size_t Claimed = 0;
  // Frees the blocks beyond the claims (Lock held).
  void Fit() {
    while (Blocks.size() > Claimed) {
      FreeRowBlock(Blocks.back());
      Blocks.pop_back();
    }
  }
};
// Never destroyed: rows of datasets held by statics may go after it would.
TRowBlockReserve& RowBlockReserve() {
  static TRowBlockReserve* R = new TRowBlockReserve;
  return *R;
}
}  // namespace

TBDEDataSet::TRowPool::~TRowPool() {
  for (Byte* B : FBlocks) FreeRowBlock(B);
  Claim(0);
}

void TBDEDataSet::TRowPool::Claim(size_t Blocks) {
  if (Blocks == FClaim) return;
  TRowBlockReserve& R = RowBlockReserve();
  std::lock_guard<std::mutex> Guard(R.Lock);
  R.Claimed = R.Claimed - FClaim + Blocks;
  FClaim = Blocks;
  R.Fit();
}

Byte* TBDEDataSet::TRowPool::NewBlock() {
  static_assert(BlockSize == RowBlockBytes, "the pool's blocks are the reserve's");
  TRowBlockReserve& R = RowBlockReserve();
  {
    std::lock_guard<std::mutex> Guard(R.Lock);
    if (FClaim) {
      --FClaim;
      --R.Claimed;
    }
    if (!R.Blocks.empty()) {
      Byte* B = R.Blocks.back();
      R.Blocks.pop_back();
      return B;
    }
  }
  return NewRowBlock();
}

void* TBDEDataSet::TRowPool::Take(size_t Bytes) {
  Bytes = (Bytes + 7) & ~size_t(7);  // a row's alignment
  if (Bytes > BlockSize - RowBlockHeadSize) return nullptr;
  if (Bytes != FSlot) {
    if (FLive) return nullptr;
    FSlot = Bytes;
  }
  void* P;
  if (FFree) {
    P = FFree;
    RowRoomOpened(P, FSlot);
    FFree = *static_cast<void**>(P);
  } else {
    if (FBlocks.empty() || FNext + FSlot > BlockSize) {
      FBlocks.reserve(FBlocks.size() + 1);
      Byte* B = NewBlock();
      FBlocks.push_back(B);
      reinterpret_cast<TRowBlockHead*>(B)->Pool = this;
      RowRoomClosed(B + RowBlockHeadSize, BlockSize - RowBlockHeadSize);
      FNext = RowBlockHeadSize;
    }
    P = FBlocks.back() + FNext;
    FNext += FSlot;
    RowRoomOpened(P, FSlot);
  }
  ++FLive;
  return P;
}

void TBDEDataSet::TRowPool::Give(void* P) {
  auto* Head = reinterpret_cast<TRowBlockHead*>(reinterpret_cast<std::uintptr_t>(P) & ~std::uintptr_t(BlockSize - 1));
  auto* Pool = static_cast<TRowPool*>(Head->Pool);
  *static_cast<void**>(P) = Pool->FFree;
  Pool->FFree = P;
  RowRoomClosed(P, Pool->FSlot);
  if (--Pool->FLive == 0) {
    if (Pool->FOwnerGone) delete Pool;
    else Pool->Reset();
  }
}

void TBDEDataSet::TRowPool::Reset() noexcept {
  // Every row has gone: the blocks go to the reserve, for the next rows
  // (of this dataset or another) to be carved from their start.
  FFree = nullptr;
  FNext = 0;
  FSlot = 0;
  const size_t Held = FBlocks.size();
  {
    TRowBlockReserve& R = RowBlockReserve();
    std::lock_guard<std::mutex> Guard(R.Lock);
    try {
      R.Blocks.reserve(R.Blocks.size() + Held);
    } catch (...) {
      // No room to list them: they go back to the C library.
      for (Byte* B : FBlocks) FreeRowBlock(B);
      FBlocks.clear();
      return;
    }
    for (Byte* B : FBlocks) R.Blocks.push_back(B);
    R.Claimed = R.Claimed - FClaim + Held;
    FClaim = Held;
  }
  FBlocks.clear();
}

void TBDEDataSet::TRowPool::Trim() {
  // What this read did not take of its claim is not kept for it.
  Claim(0);
}

void TBDEDataSet::TRowPool::OwnerGone() {
  if (FLive == 0) delete this;
  else FOwnerGone = true;
}

std::unique_ptr<TBDEDataSet::TRow> TBDEDataSet::NewRow() {
  const size_t Room = size_t(FDataSize);
  void* P = FRowPool.Pool->Take(sizeof(TRow) + Room);
  return P ? TRow::InPool(P, Room) : TRow::Make(Room);
}

// ===========================================================================
// TBDEDataSet
// ===========================================================================
TBDEDataSet::TBDEDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TBDEDataSet::~TBDEDataSet() {
  Destroying();
  Close();
  SetUpdateObject(nullptr);
}

void TBDEDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FUpdateObject) FUpdateObject = nullptr;
}

std::vector<String>& TBDEDataSet::BlobsOf(TRecordBuffer Buffer) const {
  return **reinterpret_cast<std::vector<String>**>(Buffer + FBlobOffset);
}

Int64 TBDEDataSet::RowIdOf(TRecordBuffer Buffer) const {
  Int64 Id;
  std::memcpy(&Id, Buffer, 8);
  return Id;
}

static Integer NativeSize(TFieldType T, Integer Size) {
  switch (T) {
    case ftString: case ftFixedChar: case ftGuid: return Size + 1;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftFloat: case ftCurrency: case ftDateTime: case ftLargeint: return 8;
    case ftBCD: case ftFMTBcd: return Integer(sizeof(TBcd));
    case ftBytes: return Size;
    case ftVarBytes: return Size + 2;
    default: return 0;
  }
}

void TBDEDataSet::BuildLayout() {
  FSlots.clear();
  FDataSize = 0;
  FBlobCount = 0;
  for (Integer I = 0; I < FieldDefList()->Count(); ++I) {
    TFieldDef* Def = FieldDefList()->FieldDefs(I);
    TSlot S;
    S.Type = Def->DataType();
    S.Offset = HeaderSize + FDataSize;
    S.Size = NativeSize(S.Type, Def->Size());
    if (ftBlobTypes.Contains(S.Type)) S.Blob = FBlobCount++;
    else if (S.Size == 0) EngineError(EngInvalidFieldType, Def->Name() + " (" + FieldTypeNames[S.Type] + ")");
    FDataSize += S.Size + 1;
    FSlots.push_back(S);
  }
  FCalcOffset = HeaderSize + FDataSize;
  FBlobOffset = (FCalcOffset + CalcFieldsSize() + 7) / 8 * 8;
  FBufferSize = FBlobOffset + Integer(sizeof(void*));
}

TRecordBuffer TBDEDataSet::AllocRecordBuffer() {
  auto* B = new Byte[size_t(FBufferSize)]();
  *reinterpret_cast<std::vector<String>**>(B + FBlobOffset) = new std::vector<String>(size_t(FBlobCount));
  return B;
}

// A record buffer freed without its dataset (gone meanwhile): BlobAt is the
// dataset's blob offset when the buffer was made.
static void FreeScratchRecord(TRecordBuffer Buffer, Integer BlobAt) {
  delete *reinterpret_cast<std::vector<String>**>(Buffer + BlobAt);
  delete[] Buffer;
}

void TBDEDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (!Buffer) return;
  delete &BlobsOf(Buffer);
  delete[] Buffer;
  Buffer = nullptr;
}

void TBDEDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) { std::memcpy(Data, Buffer, 8); }
void TBDEDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) { std::memcpy(Buffer, Data, 8); }
TBookmarkFlag TBDEDataSet::GetBookmarkFlag(TRecordBuffer Buffer) { return TBookmarkFlag(Buffer[8]); }
void TBDEDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) { Buffer[8] = Byte(Value); }

bool TBDEDataSet::BookmarkValid(const TBookmark& Bookmark) {
  if (Bookmark.size() != 8 || !FCursorOpen) return false;
  Int64 Id;
  std::memcpy(&Id, Bookmark.data(), 8);
  return RowIndexOf(Id) >= 0;
}

Integer TBDEDataSet::CompareBookmarks(const TBookmark& B1, const TBookmark& B2) {
  if (B1.empty() || B2.empty()) return B1.empty() == B2.empty() ? 0 : B1.empty() ? -1 : 1;
  Int64 A, B;
  std::memcpy(&A, B1.data(), 8);
  std::memcpy(&B, B2.data(), 8);
  if (A == B) return 0;
  Integer IA = RowIndexOf(A), IB = RowIndexOf(B);
  return IA < IB ? -1 : 1;
}

Integer TBDEDataSet::RowIndexOf(Int64 RowId) const {
  Integer N = Integer(FRows.size());
  if (FIndex >= 0 && FIndex < N && FRows[size_t(FIndex)]->RowId == RowId) return FIndex;
  if (FOrder.empty()) {
    auto It = std::lower_bound(FRows.begin(), FRows.end(), RowId,
                               [](const std::unique_ptr<TRow>& R, Int64 Id) { return R->RowId < Id; });
    if (It != FRows.end() && (*It)->RowId == RowId) return Integer(It - FRows.begin());
    return -1;
  }
  for (Integer I = 0; I < N; ++I)
    if (FRows[size_t(I)]->RowId == RowId) return I;
  return -1;
}

Integer TBDEDataSet::CompareKeys(const Byte* A, const std::vector<String>* ABlobs, const Byte* B,
                                 const std::vector<String>* BBlobs, Integer Count) const {
  for (Integer K = 0; K < Count && K < Integer(FOrder.size()); ++K) {
    const TKeyPart& P = FOrder[size_t(K)];
    const TSlot& S = FSlots[size_t(P.Slot)];
    const Byte* PA = A + S.Offset - HeaderSize;
    const Byte* PB = B + S.Offset - HeaderSize;
    Integer R = 0;
    bool NA = !PA[0], NB = !PB[0];
    if (S.Blob >= 0) {
      // A buffer without its blob values (no key set yet) holds an empty key.
      static const String None;
      const String& SA = ABlobs ? (*ABlobs)[size_t(S.Blob)] : None;
      const String& SB = BBlobs ? (*BBlobs)[size_t(S.Blob)] : None;
      NA = SA.empty();
      NB = SB.empty();
      if (!NA && !NB) R = P.CaseInsensitive ? AnsiCompareText(SA, SB) : SA.compare(SB);
    }
    if (NA || NB) {
      R = NA == NB ? 0 : NA ? -1 : 1;
    } else if (S.Blob < 0) {
      ++PA;
      ++PB;
      auto Cmp = [](auto X, auto Y) { return X < Y ? -1 : X > Y ? 1 : 0; };
      switch (S.Type) {
        case ftString: case ftFixedChar: case ftGuid: {
          const char* CA = reinterpret_cast<const char*>(PA);
          const char* CB = reinterpret_cast<const char*>(PB);
          R = P.CaseInsensitive ? AnsiStrIComp(CA, CB) : std::strcmp(CA, CB);
          break;
        }
        case ftSmallint: case ftBoolean: {
          int16_t X, Y;
          std::memcpy(&X, PA, 2);
          std::memcpy(&Y, PB, 2);
          R = Cmp(X, Y);
          break;
        }
        case ftWord: {
          uint16_t X, Y;
          std::memcpy(&X, PA, 2);
          std::memcpy(&Y, PB, 2);
          R = Cmp(X, Y);
          break;
        }
        case ftInteger: case ftAutoInc: case ftDate: case ftTime: {
          int32_t X, Y;
          std::memcpy(&X, PA, 4);
          std::memcpy(&Y, PB, 4);
          R = Cmp(X, Y);
          break;
        }
        case ftLargeint: {
          Int64 X, Y;
          std::memcpy(&X, PA, 8);
          std::memcpy(&Y, PB, 8);
          R = Cmp(X, Y);
          break;
        }
        case ftFloat: case ftCurrency: case ftDateTime: {
          double X, Y;
          std::memcpy(&X, PA, 8);
          std::memcpy(&Y, PB, 8);
          R = Cmp(X, Y);
          break;
        }
        case ftBCD: case ftFMTBcd: {
          TBcd X, Y;
          std::memcpy(&X, PA, sizeof X);
          std::memcpy(&Y, PB, sizeof Y);
          R = Cmp(StrToFloat(BcdToStr(X)), StrToFloat(BcdToStr(Y)));
          break;
        }
        default:
          R = std::memcmp(PA, PB, size_t(S.Size));
          R = R < 0 ? -1 : R > 0 ? 1 : 0;
      }
    }
    if (R != 0) return P.Descending ? -R : R;
  }
  return 0;
}

Integer TBDEDataSet::SearchKey(const Byte* Key, Integer Count, bool Upper) const {
  const std::vector<String>* KeyBlobs = FKeyBuffer ? &BlobsOf(FKeyBuffer) : nullptr;
  Integer Lo = 0, Hi = Integer(FRows.size());
  while (Lo < Hi) {
    Integer Mid = (Lo + Hi) / 2;
    const TRow& R = *FRows[size_t(Mid)];
    Integer C = CompareKeys(R.Data.data(), R.Blobs.get(), Key, KeyBlobs, Count);
    if (C < 0 || (Upper && C == 0)) Lo = Mid + 1;
    else Hi = Mid;
  }
  return Lo;
}

void TBDEDataSet::SortRows() {
  if (FOrder.empty()) {
    auto ById = [](const std::unique_ptr<TRow>& A, const std::unique_ptr<TRow>& B) { return A->RowId < B->RowId; };
    if (!std::is_sorted(FRows.begin(), FRows.end(), ById)) std::sort(FRows.begin(), FRows.end(), ById);
    return;
  }
  if (FOrder.size() == 1) {
    // One key of a fixed-width number (the usual primary key): compared
    // straight, as CompareKeys would (nulls first, then by value, a
    // descending key the other way round, equal keys by rowid).
    const TKeyPart& K = FOrder[0];
    const TSlot& S = FSlots[size_t(K.Slot)];
    const size_t At = size_t(S.Offset - HeaderSize);
    auto ByValue = [&]<class TValue>() {
      auto Less = [At, Desc = K.Descending](const std::unique_ptr<TRow>& A, const std::unique_ptr<TRow>& B) {
        const Byte* PA = A->Data.data() + At;
        const Byte* PB = B->Data.data() + At;
        int R;
        if (!PA[0] || !PB[0]) {
          R = int(PA[0] != 0) - int(PB[0] != 0);
        } else {
          TValue X, Y;
          std::memcpy(&X, PA + 1, sizeof X);
          std::memcpy(&Y, PB + 1, sizeof Y);
          R = X < Y ? -1 : X > Y ? 1 : 0;
        }
        if (Desc) R = -R;
        return R < 0 || (R == 0 && A->RowId < B->RowId);
      };
      if (!std::is_sorted(FRows.begin(), FRows.end(), Less)) std::sort(FRows.begin(), FRows.end(), Less);
    };
    switch (S.Type) {
      case ftInteger: case ftAutoInc: case ftDate: case ftTime: ByValue.operator()<int32_t>(); return;
      case ftLargeint: ByValue.operator()<Int64>(); return;
      case ftSmallint: case ftBoolean: ByValue.operator()<int16_t>(); return;
      case ftWord: ByValue.operator()<uint16_t>(); return;
      case ftFloat: case ftCurrency: case ftDateTime: ByValue.operator()<double>(); return;
      default: break;
    }
  }
  Integer N = Integer(FOrder.size());
  auto Less = [&](const std::unique_ptr<TRow>& A, const std::unique_ptr<TRow>& B) {
    Integer C = CompareKeys(A->Data.data(), A->Blobs.get(), B->Data.data(), B->Blobs.get(), N);
    return C < 0 || (C == 0 && A->RowId < B->RowId);
  };
  // Rows often come in key order already (keys that grow with the rowid).
  if (!std::is_sorted(FRows.begin(), FRows.end(), Less)) std::sort(FRows.begin(), FRows.end(), Less);
}

void TBDEDataSet::GetBounds(Integer& Lo, Integer& Hi) {
  Lo = 0;
  Hi = Integer(FRows.size());
}

void TBDEDataSet::ApplyBounds() {
  GetBounds(FLo, FHi);
  if (FHi < FLo) FHi = FLo;
}

void TBDEDataSet::ReadColumns(sqlite3_stmt* St, int First, TRow& Row) {
  Row.Data.assign(size_t(FDataSize), 0);
  if (FBlobCount) Row.Blobs.assign(size_t(FBlobCount), String());
  Byte* const Base = Row.Data.data() - HeaderSize;
  const size_t Count = FSlots.size();
  for (size_t I = 0; I < Count; ++I) {
    const TSlot& S = FSlots[I];
    // The column's value, asked for once: each column call of SQLite checks
    // the statement again, the value calls read the value alone.
    sqlite3_value* Val = sqlite3_column_value(St, First + int(I));
    {
      // The usual values of the usual types, read straight into the row;
      // anything else (a value out of range or of another type) takes the
      // general way below, which reads or refuses it.
      switch (S.Type) {
        case ftInteger: case ftAutoInc: {
          int T = sqlite3_value_type(Val);
          if (T == SQLITE_NULL) continue;
          if (T != SQLITE_INTEGER) break;
          Int64 X = sqlite3_value_int64(Val);
          if (X < INT32_MIN || X > INT32_MAX) break;
          Byte* P = Base + S.Offset;
          int32_t Y = int32_t(X);
          P[0] = 1;
          std::memcpy(P + 1, &Y, 4);
          continue;
        }
        case ftLargeint: {
          int T = sqlite3_value_type(Val);
          if (T == SQLITE_NULL) continue;
          if (T != SQLITE_INTEGER) break;
          Int64 X = sqlite3_value_int64(Val);
          Byte* P = Base + S.Offset;
          P[0] = 1;
          std::memcpy(P + 1, &X, 8);
          continue;
        }
        case ftFloat: case ftCurrency: {
          int T = sqlite3_value_type(Val);
          if (T == SQLITE_NULL) continue;
          if (T != SQLITE_FLOAT && T != SQLITE_INTEGER) break;
          double X = sqlite3_value_double(Val);
          Byte* P = Base + S.Offset;
          P[0] = 1;
          std::memcpy(P + 1, &X, 8);
          continue;
        }
        default: break;
      }
    }
    // At a query's declared types only a text goes this way (a number in a
    // text field is checked below).
    if ((S.Type == ftString || S.Type == ftFixedChar) &&
        (!FValueTypeCheck || sqlite3_value_type(Val) == SQLITE_TEXT)) {
      // A text column: the text itself tells a null (no text) from a value,
      // one call to SQLite fewer per value than asking its type first.
      const char* Txt = reinterpret_cast<const char*>(sqlite3_value_text(Val));
      size_t Bytes = 0;
      if (!Txt) {
        // No text: a null, or an empty blob (an empty value).
        if (sqlite3_value_type(Val) == SQLITE_NULL) continue;
        if (sqlite3_errcode(sqlite3_db_handle(St)) == SQLITE_NOMEM) throw std::bad_alloc();
      } else {
        Bytes = size_t(sqlite3_value_bytes(Val));
      }
      if (Bytes > size_t(S.Size - 1) && FTextWidthCheck) throw TTextTooLong();
      Byte* P = Row.Data.data() + (S.Offset - HeaderSize);
      P[0] = 1;
      size_t N = std::min<size_t>(Bytes, size_t(S.Size - 1));
      if (N) std::memcpy(P + 1, Txt, N);
      P[1 + N] = 0;
      continue;
    }
    int T = sqlite3_value_type(Val);
    if (T == SQLITE_NULL) continue;
    Byte* P = Row.Data.data() + (S.Offset - HeaderSize);
    if (S.Blob >= 0) {
      const void* B = T == SQLITE_BLOB ? sqlite3_value_blob(Val) : sqlite3_value_text(Val);
      int N = sqlite3_value_bytes(Val);
      Row.Blobs[size_t(S.Blob)].assign(static_cast<const char*>(B ? B : ""), size_t(N));
      continue;
    }
    P[0] = 1;
    Byte* V = P + 1;
    auto Bad = [&](const char* What) {
      // At a query's declared types: read again with the values measured.
      if (FValueTypeCheck) throw TTextTooLong();
      EngineError(EngInvalidFieldValue, FieldDefList()->FieldDefs(Integer(I))->Name() + ": " + What + " \"" +
                                            String(reinterpret_cast<const char*>(sqlite3_value_text(Val))) +
                                            "\" in row " + IntToStr(Row.RowId));
    };
    // A date, time or time stamp stored as ISO text, parsed into its native value.
    auto Stamp = [&]<class TValue>(bool (*Parse)(const char*, TValue&), const char* Why) {
      TValue D;
      if (T != SQLITE_TEXT || !Parse(reinterpret_cast<const char*>(sqlite3_value_text(Val)), D)) Bad(Why);
      std::memcpy(V, &D, sizeof D);
    };
    switch (S.Type) {
      case ftString: case ftFixedChar: case ftGuid: {
        const char* Txt = reinterpret_cast<const char*>(sqlite3_value_text(Val));
        size_t Bytes = size_t(sqlite3_value_bytes(Val));
        if (Bytes > size_t(S.Size - 1) && FTextWidthCheck) throw TTextTooLong();
        // A number's text may need up to 24 characters.
        if (FValueTypeCheck && S.Type != ftGuid && T != SQLITE_TEXT && T != SQLITE_BLOB && S.Size - 1 < 24)
          throw TTextTooLong();
        size_t N = std::min<size_t>(Bytes, size_t(S.Size - 1));
        std::memcpy(V, Txt, N);
        V[N] = 0;
        break;
      }
      case ftSmallint: case ftBoolean: {
        Int64 X = sqlite3_value_int64(Val);
        if (S.Type == ftBoolean && T == SQLITE_TEXT && FValueTypeCheck) throw TTextTooLong();
        if (S.Type == ftBoolean) X = X != 0;
        else if (X < -32768 || X > 32767 || T != SQLITE_INTEGER) Bad("not a small integer:");
        int16_t Y = int16_t(X);
        std::memcpy(V, &Y, 2);
        break;
      }
      case ftWord: {
        Int64 X = sqlite3_value_int64(Val);
        if (X < 0 || X > 65535 || T != SQLITE_INTEGER) Bad("not a word:");
        uint16_t Y = uint16_t(X);
        std::memcpy(V, &Y, 2);
        break;
      }
      case ftInteger: case ftAutoInc: {
        Int64 X = sqlite3_value_int64(Val);
        if (X < INT32_MIN || X > INT32_MAX || T != SQLITE_INTEGER) Bad("not a 32-bit integer:");
        int32_t Y = int32_t(X);
        std::memcpy(V, &Y, 4);
        break;
      }
      case ftLargeint: {
        if (T != SQLITE_INTEGER) Bad("not an integer:");
        Int64 X = sqlite3_value_int64(Val);
        std::memcpy(V, &X, 8);
        break;
      }
      case ftFloat: case ftCurrency: {
        if (T == SQLITE_TEXT || T == SQLITE_BLOB) Bad("not a number:");
        double X = sqlite3_value_double(Val);
        std::memcpy(V, &X, 8);
        break;
      }
      case ftBCD: case ftFMTBcd: {
        TBcd B;
        if (!TextBcd(reinterpret_cast<const char*>(sqlite3_value_text(Val)), B)) Bad("not a decimal:");
        std::memcpy(V, &B, sizeof B);
        break;
      }
      case ftDate: Stamp(ParseDate, "not a date:"); break;
      case ftTime: Stamp(ParseTime, "not a time:"); break;
      case ftDateTime: Stamp(ParseDateTime, "not a date and time:"); break;
      case ftBytes: {
        int N = sqlite3_value_bytes(Val);
        const void* B = sqlite3_value_blob(Val);
        if (N > S.Size) Bad("too long:");
        std::memset(V, 0, size_t(S.Size));
        if (B) std::memcpy(V, B, size_t(N));
        break;
      }
      case ftVarBytes: {
        int N = sqlite3_value_bytes(Val);
        const void* B = sqlite3_value_blob(Val);
        if (N > S.Size - 2) Bad("too long:");
        uint16_t L = uint16_t(N);
        std::memcpy(V, &L, 2);
        if (B) std::memcpy(V + 2, B, size_t(N));
        break;
      }
      default: break;
    }
  }
}

void TBDEDataSet::BindSlot(sqlite3_stmt* St, int Param, TRecordBuffer Data, Integer I, const std::vector<String>& Blobs) {
  const TSlot& S = FSlots[size_t(I)];
  const Byte* P = Data + S.Offset;
  if (S.Blob >= 0) {
    const String& B = Blobs[size_t(S.Blob)];
    // The record's own bytes stay put until the statement has run: SQLite
    // reads them in place instead of copying them.
    if (B.empty()) sqlite3_bind_null(St, Param);
    else if (S.Type == ftMemo || S.Type == ftFmtMemo || S.Type == ftWideMemo)
      sqlite3_bind_text(St, Param, B.data(), int(B.size()), SQLITE_STATIC);
    else sqlite3_bind_blob(St, Param, B.data(), int(B.size()), SQLITE_STATIC);
    return;
  }
  if (!P[0]) {
    sqlite3_bind_null(St, Param);
    return;
  }
  const Byte* V = P + 1;
  switch (S.Type) {
    case ftString: case ftFixedChar: case ftGuid:
      sqlite3_bind_text(St, Param, reinterpret_cast<const char*>(V), int(strnlen(reinterpret_cast<const char*>(V), size_t(S.Size))),
                        SQLITE_STATIC);
      break;
    case ftSmallint: case ftBoolean: {
      int16_t X;
      std::memcpy(&X, V, 2);
      sqlite3_bind_int(St, Param, S.Type == ftBoolean ? (X != 0) : X);
      break;
    }
    case ftWord: {
      uint16_t X;
      std::memcpy(&X, V, 2);
      sqlite3_bind_int(St, Param, X);
      break;
    }
    case ftInteger: case ftAutoInc: {
      int32_t X;
      std::memcpy(&X, V, 4);
      sqlite3_bind_int(St, Param, X);
      break;
    }
    case ftLargeint: {
      Int64 X;
      std::memcpy(&X, V, 8);
      sqlite3_bind_int64(St, Param, X);
      break;
    }
    case ftFloat: case ftCurrency: {
      double X;
      std::memcpy(&X, V, 8);
      sqlite3_bind_double(St, Param, X);
      break;
    }
    case ftBCD: case ftFMTBcd: {
      TBcd B;
      std::memcpy(&B, V, sizeof B);
      String T = BcdText(B);
      sqlite3_bind_text(St, Param, T.data(), int(T.size()), SQLITE_TRANSIENT);
      break;
    }
    case ftDate: case ftTime: {
      int32_t X;
      std::memcpy(&X, V, 4);
      String T = S.Type == ftDate ? FormatDate(X) : FormatTime(X);
      sqlite3_bind_text(St, Param, T.data(), int(T.size()), SQLITE_TRANSIENT);
      break;
    }
    case ftDateTime: {
      double X;
      std::memcpy(&X, V, 8);
      String T = FormatDateTime(X);
      sqlite3_bind_text(St, Param, T.data(), int(T.size()), SQLITE_TRANSIENT);
      break;
    }
    case ftBytes:
      sqlite3_bind_blob(St, Param, V, S.Size, SQLITE_STATIC);
      break;
    case ftVarBytes: {
      uint16_t L;
      std::memcpy(&L, V, 2);
      sqlite3_bind_blob(St, Param, V + 2, L, SQLITE_STATIC);
      break;
    }
    default: sqlite3_bind_null(St, Param);
  }
}

void TBDEDataSet::RowToBuffer(const TRow& Row, TRecordBuffer Buffer) {
  std::memcpy(Buffer, &Row.RowId, 8);
  Buffer[8] = Byte(bfCurrent);
  if (FDataSize) std::memcpy(Buffer + HeaderSize, Row.Data.data(), size_t(FDataSize));
  // Most tables have no blob fields: their empty lists need no copy.
  if (FBlobCount) BlobsOf(Buffer) = Row.Blobs.Values();
  if (CalcFieldsSize() > 0 || InternalCalcFields()) GetCalcFields(Buffer);
}

bool TBDEDataSet::HasRecordFilter() const {
  auto* Self = const_cast<TBDEDataSet*>(this);
  if (Filtered() && (FFilterExpr || Self->GetOnFilterRecord())) return true;
  for (auto& F : FEngineFilters)
    if (F->Active) return true;
  return false;
}

bool TBDEDataSet::Accepts(TRecordBuffer Buffer) {
  if (!HasRecordFilter()) return true;
  TRecordBuffer SaveBuffer = FFilterBuffer;
  FFilterBuffer = Buffer;
  TDataSetState Save = SetTempState(dsFilter);
  bool Accept = true, Gone = false;
  try {
    // The engine's filters by priority, then the dataset's own.
    for (auto& F : FEngineFilters) {
      if (!F->Active) continue;
      if (F->Expr) Accept = F->Expr->Matches();
      else if (F->Callback) {
        Integer Answer = F->Callback(F->ClientData, Buffer, Integer(RowIdOf(Buffer)));
        // -2 from a filter added as abortable stops the operation; the
        // callback has told the user why.
        if (Answer == -2 && F->CanAbort) Abort();
        Accept = Answer == 1;
      }
      if (!FCursorOpen) DatabaseError("The dataset was closed by its filter", this);
      if (!Accept) break;
    }
    if (Accept && Filtered() && FFilterExpr) Accept = FFilterExpr->Matches();
    if (Accept && Filtered() && GetOnFilterRecord()) {
      // A handler that frees the dataset ends the fetch, silently.
      TDataSetWatch Watch(this);
      GetOnFilterRecord()(this, Accept);
      if (Watch.Gone()) {
        Gone = true;
        Abort();
      }
    }
    // A filter that closed the dataset leaves no rows to go on with.
    if (!FCursorOpen) DatabaseError("The dataset was closed by its filter", this);
  } catch (...) {
    if (Gone) throw;
    // A dataset its filter closed stays closed.
    RestoreState(FCursorOpen ? Save : dsInactive);
    FFilterBuffer = SaveBuffer;
    throw;
  }
  RestoreState(Save);
  FFilterBuffer = SaveBuffer;
  return Accept;
}

void TBDEDataSet::CompileFilter(const String& Text, TFilterOptions Options) {
  if (Text.empty()) FFilterExpr.reset();
  else FFilterExpr = std::make_shared<TFilterExpr>(this, Text, Options);
}

TGetResult TBDEDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  if (FHi <= FLo) return GetMode == gmPrior ? grBOF : grEOF;
  switch (GetMode) {
    case gmCurrent:
      if (FIndex >= FLo && FIndex < FHi) {
        RowToBuffer(*FRows[size_t(FIndex)], Buffer);
        if (Accepts(Buffer)) return grOK;
      }
      if (DoCheck) DatabaseError(SRecordNotFound, this);
      return grError;
    case gmNext:
      if (FIndex < FLo - 1) FIndex = FLo - 1;
      while (FIndex < FHi - 1) {
        ++FIndex;
        RowToBuffer(*FRows[size_t(FIndex)], Buffer);
        if (Accepts(Buffer)) return grOK;
      }
      FIndex = FHi;
      return grEOF;
    case gmPrior:
      if (IsUniDirectional()) DatabaseError(SUniDirectionalBack, this);
      if (FIndex > FHi) FIndex = FHi;
      while (FIndex > FLo) {
        --FIndex;
        RowToBuffer(*FRows[size_t(FIndex)], Buffer);
        if (Accepts(Buffer)) return grOK;
      }
      FIndex = FLo - 1;
      return grBOF;
  }
  return grError;
}

TRecordBuffer TBDEDataSet::GetActiveRecBuf() {
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit: case dsInsert: case dsNewValue: return ActiveBuffer();
    case dsSetKey: return FKeyBuffer;
    case dsCalcFields: case dsInternalCalc: return CalcBuffer();
    case dsFilter: return FFilterBuffer;
    case dsOldValue: case dsCurValue: {
      if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return nullptr;
      Integer I = RowIndexOf(RowIdOf(ActiveBuffer()));
      if (I < 0) return nullptr;
      RowToBuffer(*FRows[size_t(I)], FOldBuffer);
      return FOldBuffer;
    }
    default: return nullptr;
  }
}

bool TBDEDataSet::GetFieldData(TField* Field, void* Buffer, bool NativeFormat) {
  // Native values (what fields read) are the record's own: no conversion.
  if (NativeFormat || !Buffer) return GetFieldData(Field, Buffer);
  return TDataSet::GetFieldData(Field, Buffer, NativeFormat);
}

bool TBDEDataSet::GetFieldData(TField* Field, void* Buffer) {
  TRecordBuffer R = State() == dsBrowse ? (IsEmpty() ? nullptr : ActiveBuffer()) : GetActiveRecBuf();
  if (!R) return false;
  if (Field->FieldNo() <= 0) {
    Byte* Slot = R + FCalcOffset + Field->Offset();
    if (!Slot[0]) return false;
    if (Buffer) std::memcpy(Buffer, Slot + 1, size_t(Field->DataSize()));
    return true;
  }
  const TSlot& S = SlotOf(Field);
  if (S.Blob >= 0) return !BlobsOf(R)[size_t(S.Blob)].empty();
  const Byte* Slot = R + S.Offset;
  if (!Slot[0]) return false;
  if (!Buffer) return true;
  // The numbers' sizes copied in place, without a call.
  switch (S.Size) {
    case 2: std::memcpy(Buffer, Slot + 1, 2); break;
    case 4: std::memcpy(Buffer, Slot + 1, 4); break;
    case 8: std::memcpy(Buffer, Slot + 1, 8); break;
    default: std::memcpy(Buffer, Slot + 1, size_t(S.Size));
  }
  return true;
}

void TBDEDataSet::SetFieldData(TField* Field, const void* Buffer) {
  if (!dsWriteModes.Contains(State())) DatabaseError(SNotEditing, this);
  TRecordBuffer R = GetActiveRecBuf();
  if (!R) DatabaseError(SNotEditing, this);
  if (Field->FieldNo() <= 0) {
    Byte* Slot = R + FCalcOffset + Field->Offset();
    Slot[0] = Buffer != nullptr;
    if (Buffer) std::memcpy(Slot + 1, Buffer, size_t(Field->DataSize()));
    else std::memset(Slot + 1, 0, size_t(Field->DataSize()));
  } else {
    if (State() == dsCalcFields || State() == dsFilter) DatabaseError(SNotEditing, this);
    if (Field->ReadOnly() && State() != dsSetKey) DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
    if (State() != dsSetKey) Field->Validate(Buffer);
    const TSlot& S = SlotOf(Field);
    if (S.Blob >= 0) {
      if (!Buffer) BlobsOf(R)[size_t(S.Blob)].clear();
    } else {
      Byte* Slot = R + S.Offset;
      Slot[0] = Buffer != nullptr;
      if (Buffer) std::memcpy(Slot + 1, Buffer, size_t(S.Size));
      else std::memset(Slot + 1, 0, size_t(S.Size));
    }
  }
  if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<NativeInt>(Field));
}

void TBDEDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  std::memset(Buffer + FCalcOffset, 0, size_t(CalcFieldsSize()));
}

void TBDEDataSet::InternalInitRecord(TRecordBuffer Buffer) {
  Int64 Zero = 0;
  std::memcpy(Buffer, &Zero, 8);
  std::memset(Buffer + HeaderSize, 0, size_t(FDataSize + CalcFieldsSize()));
  BlobsOf(Buffer).assign(size_t(FBlobCount), String());
}

namespace {
// Closes a cursor of the engine API however the step using it ends.
struct TCursorCloser {
  void*& Held;
  void* H;
  ~TCursorCloser() {
    Held = nullptr;
    DbiCloseCursor(H);
  }
};
}  // namespace

void TBDEDataSet::LoadRows() {
  if (FAdopted && FLiveCursor) {
    // A writable cursor stays open: its rows are read again through it.
    auto* From = static_cast<TBDEDataSet*>(FAdopted);
    if (!FCursorOpen) {
      for (auto& R : From->FRows) FRows.push_back(TRow::Copy(*R));
      return;
    }
    From->FRows.clear();
    From->LoadRows();
    for (auto& R : From->FRows) FRows.push_back(TRow::Copy(*R));
    return;
  }
  if (!FAdopted) {
    // Read again (Refresh, another dataset's change): a new cursor.
    void* H = FFromCursor ? CreateHandle() : nullptr;
    if (!H) DatabaseError("The dataset has no rows to read", this);
    auto* From = static_cast<TBDEDataSet*>(H);
    if (From->Handle() != H) EngineError(EngInvalidHandle);
    TCursorCloser Closer{FAdopted, H};
    FAdopted = H;
    if (From->FDataSize != FDataSize || From->FieldDefs()->Count() != FieldDefs()->Count())
      DatabaseError("The cursor read again has another shape", this);
    LoadRows();
    return;
  }
  // The same field definitions give the same record layout.
  for (auto& R : static_cast<TBDEDataSet*>(FAdopted)->FRows) FRows.push_back(TRow::Copy(*R));
}

void TBDEDataSet::InternalOpen() {
  FFromCursor = FLiveCursor = false;
  if (void* H = CreateHandle()) {
    auto* From = static_cast<TBDEDataSet*>(H);
    if (From->Handle() != H) EngineError(EngInvalidHandle);
    // A cursor that can change its rows stays open for this dataset's
    // posts and deletes, until it closes; any other is closed at once.
    if (From->GetCanModify()) {
      FAdopted = H;
      FFromCursor = FLiveCursor = true;
      try {
        FieldDefs()->Clear();
        for (Integer I = 0; I < From->FieldDefs()->Count(); ++I) FieldDefs()->AddFieldDef()->Assign(From->FieldDefs()->Items(I));
        FieldDefs()->SetUpdated(true);
        OpenRows();
      } catch (...) {
        FAdopted = nullptr;
        FLiveCursor = false;
        DbiCloseCursor(H);
        throw;
      }
      return;
    }
    TCursorCloser Closer{FAdopted, H};
    FAdopted = H;
    FFromCursor = true;
    FieldDefs()->Clear();
    for (Integer I = 0; I < From->FieldDefs()->Count(); ++I) {
      TFieldDef* S = From->FieldDefs()->Items(I);
      TFieldDef* D = FieldDefs()->AddFieldDef();
      D->Assign(S);
    }
    FieldDefs()->SetUpdated(true);
    OpenRows();
    return;
  }
  OpenRows();
}

void TBDEDataSet::OpenRows() {
  if (DefaultFields()) CreateFields();
  BindFields(true);
  FFilterExpr.reset();
  if (Filtered()) CompileFilter(GetFilter(), FilterOptions());
  BuildLayout();
  SetBookmarkSize(8);
  FOldBuffer = AllocRecordBuffer();
  FRows.clear();
  LoadRows();
  FRowPool.Pool->Trim();
  if (!FOrdersAfterOpen) SortRows();
  ApplyBounds();
  FIndex = FLo - 1;
  FCursorOpen = true;
}

void TBDEDataSet::InternalClose() {
  engine::BlobStreamsRelease(this);
  if (FApplying) {
    // The rows go: the apply stops when the handler returns.
    FApplyClosed = true;
    FApplyNew = FApplyOld = nullptr;
  }
  if (FOldBuffer) FreeRecordBuffer(FOldBuffer);
  FRows.clear();
  FLo = FHi = 0;
  FIndex = -1;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FCursorOpen = false;
  FStale = false;
  FCache.clear();
  FCacheIndex.Forget();
  FFilterExpr.reset();
  FEngineFilters.clear();
  if (FLiveCursor && FAdopted) {
    void* H = FAdopted;
    FAdopted = nullptr;
    FLiveCursor = false;
    DbiCloseCursor(H);
  }
}

void TBDEDataSet::InternalHandleException() {
  // The dataset's own handling: the exception goes on to the caller.
}

void TBDEDataSet::InternalGotoBookmark(const void* Bookmark) {
  Int64 Id;
  std::memcpy(&Id, Bookmark, 8);
  Integer I = RowIndexOf(Id);
  if (I < 0 || I < FLo || I >= FHi) DatabaseError(SRecordNotFound, this);
  FIndex = I;
}

void TBDEDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
  Int64 Id = RowIdOf(Buffer);
  Integer N = Integer(FRows.size());
  if (FIndex >= 0 && FIndex < N && FRows[size_t(FIndex)]->RowId == Id) return;
  if (!FOrder.empty()) {
    // The buffer holds the row's key: search it, then step over equal keys.
    Integer Count = Integer(FOrder.size());
    const std::vector<String>* Bl = &BlobsOf(Buffer);
    Integer Lo = 0, Hi = N;
    while (Lo < Hi) {
      Integer Mid = (Lo + Hi) / 2;
      const TRow& R = *FRows[size_t(Mid)];
      Integer C = CompareKeys(R.Data.data(), R.Blobs.get(), Buffer + HeaderSize, Bl, Count);
      if (C < 0 || (C == 0 && R.RowId < Id)) Lo = Mid + 1;
      else Hi = Mid;
    }
    if (Lo < N && FRows[size_t(Lo)]->RowId == Id) {
      FIndex = Lo;
      return;
    }
  }
  Integer I = RowIndexOf(Id);
  if (I >= 0) FIndex = I;
}

void TBDEDataSet::WriteRow(TRecordBuffer Buffer, bool Inserting) {
  // The record layouts of a cursor and of the dataset made from it agree.
  if (FLiveCursor && FAdopted) return static_cast<TBDEDataSet*>(FAdopted)->WriteRow(Buffer, Inserting);
  DatabaseError(SDataSetReadOnly, this);
}
void TBDEDataSet::RemoveRow(Int64 RowId) {
  if (FLiveCursor && FAdopted) return static_cast<TBDEDataSet*>(FAdopted)->RemoveRow(RowId);
  DatabaseError(SDataSetReadOnly, this);
}

void TBDEDataSet::InternalPost() {
  TDataSet::InternalPost();
  // Writing the row tells the other datasets of the table; a master among
  // them that moves must not make this dataset post again meanwhile.
  struct TPostingFlag {
    bool& Flag;
    bool Was;
    ~TPostingFlag() { Flag = Was; }
  } Posting{FPosting, FPosting};
  FPosting = true;
  TRecordBuffer B = ActiveBuffer();
  bool Inserting = State() == dsInsert;
  Int64 OldId = RowIdOf(B);
  if (FCachedUpdates) {
    if (Inserting) {
      Int64 Id = FNextTempId--;
      std::memcpy(B, &Id, 8);
      CacheChange(ukInsert, Id);
    } else {
      CacheChange(ukModify, OldId);
    }
  } else {
    WriteRow(B, Inserting);
  }
  auto Row = NewRow();
  Row->RowId = RowIdOf(B);
  Row->Data.assign(B + HeaderSize, B + HeaderSize + FDataSize);
  if (FBlobCount) Row->Blobs = BlobsOf(B);
  Integer Count = Integer(FOrder.size());
  auto Before = [&](const TRow& A, const TRow& C) {
    Integer R = Count ? CompareKeys(A.Data.data(), A.Blobs.get(), C.Data.data(), C.Blobs.get(), Count) : 0;
    return R < 0 || (R == 0 && A.RowId < C.RowId);
  };
  const Integer Old = Inserting ? -1 : RowIndexOf(OldId);
  const Integer Last = Integer(FRows.size()) - 1;
  Integer Pos;
  if (Old >= 0 && (Old == 0 || Before(*FRows[size_t(Old - 1)], *Row)) &&
      (Old == Last || Before(*Row, *FRows[size_t(Old + 1)]))) {
    // The edited row keeps its place in the order (the usual edit, its key
    // unchanged): it replaces the old one there, moving no other row.
    FRows[size_t(Old)] = std::move(Row);
    Pos = Old;
  } else {
    if (Old >= 0) FRows.erase(FRows.begin() + Old);
    // Into its place in the order (appends go to the end at once).
    if (FRows.empty() || Before(*FRows.back(), *Row)) {
      Pos = Integer(FRows.size());
    } else {
      auto It = std::lower_bound(FRows.begin(), FRows.end(), Row,
                                 [&](const std::unique_ptr<TRow>& A, const std::unique_ptr<TRow>& C) { return Before(*A, *C); });
      Pos = Integer(It - FRows.begin());
    }
    FRows.insert(FRows.begin() + Pos, std::move(Row));
  }
  ApplyBounds();
  FIndex = Pos;
  // Changes another dataset made meanwhile are read now.
  if (FStale && FCache.empty()) ReloadRows();
  // The edit is over: its blob streams still open write nothing any more.
  engine::BlobStreamsRelease(this);
}

void TBDEDataSet::InternalCancel() {
  // Blob streams of the edit end with it: freed later, they write nothing.
  engine::BlobStreamsRelease(this);
  if (FStale && FCache.empty()) ReloadRows();
}

void TBDEDataSet::InternalAddRecord(void* Buffer, bool Append) {
  // AppendRecord and InsertRecord go through Post in this framework.
  DatabaseError(SNotEditing, this);
}

void TBDEDataSet::InternalDelete() {
  Int64 Id = RowIdOf(ActiveBuffer());
  if (FCachedUpdates) CacheChange(ukDelete, Id);
  else RemoveRow(Id);
  Integer I = RowIndexOf(Id);
  if (I >= 0) FRows.erase(FRows.begin() + I);
  ApplyBounds();
  if (I >= 0) FIndex = I;
  if (FIndex >= FHi) FIndex = FHi - 1;
}

Integer TBDEDataSet::GetRecNo() {
  if (State() != dsBrowse && State() != dsEdit) return -1;
  if (Filtered() || HasRecordFilter() || IsEmpty()) return -1;
  UpdateCursorPos();
  return FIndex - FLo + 1;
}

void TBDEDataSet::SetRecNo(Integer Value) {
  CheckBrowseMode();
  if (Filtered() || HasRecordFilter()) DatabaseError("Record numbers are not available while filtered", this);
  if (Value < 1 || Value > FHi - FLo) DatabaseError(SRecordNotFound, this);
  DoBeforeScroll();
  FIndex = FLo + Value - 1;
  Resync({rmCenter});
  DoAfterScroll();
}

Integer TBDEDataSet::GetRecordCount() {
  CheckActive();
  if (!HasRecordFilter()) return FHi - FLo;
  TRecordBuffer B = AllocRecordBuffer();
  Integer N = 0;
  const Integer BlobAt = FBlobOffset;
  TDataSetWatch Watch(this);
  try {
    for (Integer I = FLo; I < FHi; ++I) {
      RowToBuffer(*FRows[size_t(I)], B);
      if (Accepts(B)) ++N;
    }
  } catch (...) {
    // A filter handler may have freed the table: the buffer goes without it.
    if (Watch.Gone()) FreeScratchRecord(B, BlobAt);
    else FreeRecordBuffer(B);
    throw;
  }
  FreeRecordBuffer(B);
  return N;
}

bool TBDEDataSet::GetCurrentRecord(TRecordBuffer Buffer) {
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  if (FIndex < FLo || FIndex >= FHi) return false;
  RowToBuffer(*FRows[size_t(FIndex)], Buffer);
  return true;
}

void TBDEDataSet::SetFiltered(bool Value) {
  if (Active()) {
    CheckBrowseMode();
    if (Filtered() != Value) {
      // Bad filter text refuses the change and leaves the dataset as it was.
      if (Value) CompileFilter(GetFilter(), FilterOptions());
      else FFilterExpr.reset();
      TDataSet::SetFiltered(Value);
      First();
    }
  } else {
    TDataSet::SetFiltered(Value);
  }
}

void TBDEDataSet::SetFilterText(const String& Value) {
  if (Active() && Filtered()) {
    CheckBrowseMode();
    CompileFilter(Value, FilterOptions());
    TDataSet::SetFilterText(Value);
    First();
    return;
  }
  TDataSet::SetFilterText(Value);
}

void TBDEDataSet::SetFilterOptions(TFilterOptions Value) {
  if (Active() && Filtered()) {
    CheckBrowseMode();
    CompileFilter(GetFilter(), Value);
    TDataSet::SetFilterOptions(Value);
    First();
    return;
  }
  TDataSet::SetFilterOptions(Value);
}

void TBDEDataSet::SetOnFilterRecord(const TFilterRecordEvent& Value) {
  if (Active()) CheckBrowseMode();
  TDataSet::SetOnFilterRecord(Value);
  if (Active() && Filtered()) First();
}

TUpdateStatus TBDEDataSet::UpdateStatus() const {
  auto* Self = const_cast<TBDEDataSet*>(this);
  if (!FCachedUpdates || !FCursorOpen || Self->IsEmpty()) return usUnmodified;
  TRecordBuffer B = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (!B) return usUnmodified;
  TCachedChange* C = Self->FindChange(RowIdOf(B));
  if (!C) return usUnmodified;
  return C->Kind == ukInsert ? usInserted : C->Kind == ukDelete ? usDeleted : usModified;
}

namespace {
// The highest and lowest id of Rows and of the changes in List.
template <class TRows, class TList>
std::pair<Int64, Int64> IdsInUse(const TRows& Rows, const TList& List) {
  Int64 Hi = 0, Lo = 0;
  for (const auto& R : Rows) {
    Hi = std::max(Hi, R->RowId);
    Lo = std::min(Lo, R->RowId);
  }
  for (const auto& C : List) {
    Hi = std::max(Hi, C.RowId);
    Lo = std::min(Lo, C.RowId);
  }
  return {Hi, Lo};
}
}  // namespace

// The id for a record appended with cached updates: one no row and no
// change of the dataset has (the file's own rowids may be negative), and
// above them all, so that the record sorts behind the rows read and the
// records appended before it, as the user appended them. Found from the
// rows once per batch of changes, then counted on.
Int64 TBDEDataSet::PendingInsertId() {
  TCacheIndex& X = FCacheIndex;
  bool Ends = X.Step > 0 ? X.NextId == INT64_MAX : X.NextId == INT64_MIN;
  if (X.NextId == 0 || Ends) {
    auto [Hi, Lo] = IdsInUse(FRows, FCache);
    if (Hi < INT64_MAX) {
      X.NextId = Hi + 1;
      X.Step = 1;
    } else if (Lo > INT64_MIN) {
      X.NextId = Lo - 1;
      X.Step = -1;
    } else {
      X.NextId = 0;
      DatabaseError("No record id is left for a record appended with cached updates");
    }
  }
  Int64 Id = X.NextId;
  X.NextId += X.Step;
  return Id;
}

TBDEDataSet::TCachedChange* TBDEDataSet::FindChange(Int64 RowId) {
  auto& M = FCacheIndex.At;
  if (FCache.empty()) {
    FCacheIndex.Forget();
    return nullptr;
  }
  auto Build = [&] {
    M.clear();
    M.reserve(FCache.size());
    for (size_t I = 0; I < FCache.size(); ++I) M[FCache[I].RowId] = I;
  };
  if (M.size() != FCache.size()) Build();
  auto It = M.find(RowId);
  if (It != M.end() && (It->second >= FCache.size() || FCache[It->second].RowId != RowId)) {
    Build();
    It = M.find(RowId);
  }
  return It == M.end() ? nullptr : &FCache[It->second];
}

void TBDEDataSet::CacheChange(TUpdateKind Kind, Int64 RowId) {
  // A new change goes to the end of the list and into its index.
  auto Add = [&](TCachedChange&& C) {
    FCache.push_back(std::move(C));
    auto& M = FCacheIndex.At;
    if (M.size() + 1 == FCache.size()) M[FCache.back().RowId] = FCache.size() - 1;
    else M.clear();  // made again at the next look-up
  };
  // An inserted row gets a new id of its own here, in the record being
  // posted (the one the row is made from): no change to look up.
  if (Kind == ukInsert) {
    TRecordBuffer B = ActiveBuffer();
    if (!B || RowIdOf(B) != RowId) DatabaseError("The appended record is not the active one", this);
    Int64 Id = PendingInsertId();
    std::memcpy(B, &Id, 8);
    Add({ukInsert, Id, nullptr});
    return;
  }
  TCachedChange* C = FindChange(RowId);
  if (C) {
    if (Kind == ukDelete) {
      if (C->Kind == ukInsert) {
        // Never written: nothing to apply for it.
        FCache.erase(FCache.begin() + (C - FCache.data()));
        FCacheIndex.Forget();
      } else {
        C->Kind = ukDelete;
      }
    }
    return;  // a second edit keeps the first old values
  }
  Integer I = RowIndexOf(RowId);
  if (I < 0) DatabaseError(SRecordNotFound, this);
  Add({Kind, RowId, TRow::Copy(*FRows[size_t(I)])});
}

void TBDEDataSet::SetCachedUpdates(bool Value) {
  if (Value == FCachedUpdates) return;
  CheckNotApplying();
  if (Active()) CheckBrowseMode();
  if (!Value && !FCache.empty()) {
    FCache.clear();
    FCacheIndex.Forget();
    FCachedUpdates = false;
    if (Active()) {
      ReloadRows();
      Resync({});
    }
    return;
  }
  FCachedUpdates = Value;
}

void TBDEDataSet::CheckNotApplying() {
  if (FApplying) DatabaseError("The cached updates are being applied", this);
}

void TBDEDataSet::DoBeforeEdit() {
  CheckNotApplying();
  TDataSet::DoBeforeEdit();
}

void TBDEDataSet::DoBeforeInsert() {
  CheckNotApplying();
  TDataSet::DoBeforeInsert();
}

void TBDEDataSet::DoBeforeDelete() {
  CheckNotApplying();
  TDataSet::DoBeforeDelete();
}

void TBDEDataSet::DoBeforeRefresh() {
  CheckNotApplying();
  TDataSet::DoBeforeRefresh();
}

void TBDEDataSet::ApplyUpdates() {
  CheckActive();
  CheckNotApplying();
  if (!FCachedUpdates) DatabaseError("Cached updates are not enabled", this);
  CheckBrowseMode();
  if (FCache.empty()) return;
  auto* Self = dynamic_cast<TDBDataSet*>(this);
  TDatabase* D = Self ? Self->Database() : nullptr;
  if (!D) DatabaseError(SDatabaseClosed, this);
  bool Own = !D->InTransaction();
  if (Own) D->StartTransaction();
  // Inside the user's own transaction a savepoint takes back what a failed
  // apply wrote, and only that: the changes stay pending, not half written.
  else D->Execute("SAVEPOINT kx_apply_updates");
  // The handlers may close or free the dataset (or its database): the walk
  // over the pending changes stops at once, undoes what it wrote and says so.
  struct TStopped {};
  TDataSetWatch Watch(this);
  TComponentWatch DbWatch(D);
  auto CheckGoing = [&] {
    if (Watch.Gone() || FApplyClosed) throw TStopped{};
  };
  auto Undo = [&] {
    if (DbWatch.Gone() || !D->InTransaction()) return;
    if (Own) D->Rollback();
    else sqlite3_exec(D->Handle(), "ROLLBACK TO kx_apply_updates; RELEASE kx_apply_updates", nullptr, nullptr, nullptr);
  };
  FApplying = true;
  FApplyClosed = false;
  std::vector<char> Kept(FCache.size(), 0);  // skipped: neither applied nor dropped
  std::vector<std::unique_ptr<TRow>> KeptRows(FCache.size());
  try {
    // The rows of the changes, found once (the handlers cannot move them).
    std::unordered_map<Int64, const TRow*> RowOf;
    RowOf.reserve(FCache.size());
    for (const TCachedChange& C : FCache)
      if (C.Kind != ukDelete) RowOf.emplace(C.RowId, nullptr);
    for (const auto& R : FRows) {
      auto It = RowOf.find(R->RowId);
      if (It != RowOf.end()) It->second = R.get();
    }
    // An error the error handler answers: it may skip the change (it stays
    // pending), say it applied it itself, retry it, abort or let it fail.
    // Errors that are not database errors (a conversion error, an EAbort
    // raised by a handler, an update object's own exception) go to it too,
    // as an EDBEngineError of the general code with their message; failing
    // raises the original exception.
    auto AskErrorHandler = [&](EDatabaseError* E, TUpdateKind Kind) {
      TUpdateAction Action = uaFail;
      OnUpdateError(this, E, Kind, Action);
      return Action;
    };
    for (size_t N = 0; N < FCache.size(); ++N) {
      TCachedChange& C = FCache[N];
      const TRow* New = nullptr;
      if (C.Kind != ukDelete) {
        New = RowOf[C.RowId];
        if (!New) DatabaseError(SRecordNotFound, this);
      }
      FApplyNew = New;
      FApplyOld = C.Old.get();
      for (;;) {
        TUpdateAction Action = uaFail;
        bool OwnAbort = false;  // the record handler answered uaAbort
        std::exception_ptr Error;
        try {
          if (OnUpdateRecord) {
            OnUpdateRecord(this, C.Kind, Action);
            CheckGoing();
            if (Action == uaAbort) {
              OwnAbort = true;
              Abort();
            }
            if (Action == uaFail) DatabaseError("The update of the record failed", this);
            if (Action == uaSkip) Kept[N] = 1;
            if (Action == uaApplied || Action == uaSkip) break;
            // A retry asks the handler again; the record is never written
            // the default way behind its back.
            if (Action == uaRetry) continue;
            DatabaseError("The update handler answered no known update action", this);
          }
          if (FUpdateObject) {
            FUpdateObject->Apply(C.Kind);
            CheckGoing();
          } else if (C.Kind == ukDelete) {
            RemoveRow(C.RowId);
          } else {
            RowToBuffer(*New, FOldBuffer);
            WriteRow(FOldBuffer, C.Kind == ukInsert);
          }
          break;
        } catch (EDatabaseError& E) {
          // A handler that closed or freed the dataset and then raised
          // ends the apply with its own error.
          if (Watch.Gone() || FApplyClosed || !OnUpdateError) throw;
          Error = std::current_exception();
          Action = AskErrorHandler(&E, C.Kind);
        } catch (Exception& E) {
          if (OwnAbort || Watch.Gone() || FApplyClosed || !OnUpdateError) throw;
          Error = std::current_exception();
          EDBEngineError Wrapped(EngGeneralSQL, E.Message());
          Action = AskErrorHandler(&Wrapped, C.Kind);
        }
        CheckGoing();
        if (Action == uaSkip) Kept[N] = 1;
        if (Action == uaSkip || Action == uaApplied) break;
        if (Action == uaRetry) continue;
        if (Action == uaAbort) Abort();
        std::rethrow_exception(Error);
      }
    }
    // The rows of the skipped changes as the user left them, kept pending.
    for (size_t N = 0; N < FCache.size(); ++N)
      if (Kept[N] && FCache[N].Kind != ukDelete) KeptRows[N] = TRow::Copy(*RowOf[FCache[N].RowId]);
    // The apply's own commit: no handler runs any more.
    FApplying = false;
    if (Own) D->Commit();
    else D->Execute("RELEASE kx_apply_updates");
  } catch (TStopped&) {
    bool Gone = Watch.Gone();
    if (!Gone) {
      FApplying = FApplyClosed = false;
      FApplyNew = FApplyOld = nullptr;
    }
    Undo();
    DatabaseError(Gone ? "The dataset was freed while its cached updates were applied"
                       : "The dataset was closed while its cached updates were applied",
                  Gone ? nullptr : this);
  } catch (...) {
    // A handler may have freed the dataset and raised.
    if (!Watch.Gone()) {
      FApplying = FApplyClosed = false;
      FApplyNew = FApplyOld = nullptr;
    }
    // The rows stay as the user left them, still pending.
    Undo();
    throw;
  }
  FApplying = false;
  FApplyNew = FApplyOld = nullptr;
  // The applied changes are done; the skipped ones stay pending, in their
  // order. The rows show the file again, with the skipped changes over it.
  Int64 Cur = 0;
  bool HasCur = !IsEmpty() && ActiveBuffer() && GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
  if (HasCur) Cur = RowIdOf(ActiveBuffer());
  std::vector<TCachedChange> Left;
  std::vector<std::unique_ptr<TRow>> LeftRows;
  for (size_t N = 0; N < FCache.size(); ++N) {
    if (!Kept[N]) continue;
    Left.push_back(std::move(FCache[N]));
    LeftRows.push_back(std::move(KeptRows[N]));
  }
  FCache = std::move(Left);
  FCacheIndex.Forget();
  ReloadRows();
  if (!FCache.empty()) {
    std::unordered_map<Int64, size_t> At;
    At.reserve(FRows.size());
    for (size_t I = 0; I < FRows.size(); ++I) At.emplace(FRows[I]->RowId, I);
    // A skipped append gets a new id: the apply's own appends (or another
    // program's) may have been given its old one in the file.
    for (size_t N = 0; N < FCache.size(); ++N) {
      if (FCache[N].Kind != ukInsert) continue;
      Int64 Id = PendingInsertId();
      if (HasCur && Cur == FCache[N].RowId) Cur = Id;
      FCache[N].RowId = Id;
      LeftRows[N]->RowId = Id;
    }
    bool Dropped = false;
    for (size_t N = 0; N < FCache.size(); ++N) {
      auto It = At.find(FCache[N].RowId);
      bool InFile = It != At.end() && FRows[It->second];
      if (FCache[N].Kind == ukDelete) {
        if (InFile) {
          FRows[It->second].reset();
          Dropped = true;
        }
      } else if (InFile) {
        FRows[It->second] = std::move(LeftRows[N]);
      } else {
        FRows.push_back(std::move(LeftRows[N]));
      }
    }
    if (Dropped) FRows.erase(std::remove(FRows.begin(), FRows.end(), nullptr), FRows.end());
    SortRows();
    ApplyBounds();
    Integer I = HasCur ? RowIndexOf(Cur) : -1;
    FIndex = I >= FLo && I < FHi ? I : FLo - 1;
  }
  Resync({});
  for (Integer I = 0; I < D->DataSetCount(); ++I)
    if (D->DataSets(I) != this) D->DataSets(I)->OtherChanged();
}

void TBDEDataSet::CommitUpdates() {
  CheckNotApplying();
  if (FCache.empty()) return;
  // What is still pending (skipped by an apply, or never applied) is
  // dropped: the rows show the file again, as no one will write them.
  FCache.clear();
  FCacheIndex.Forget();
  if (!Active()) return;
  if (State() != dsBrowse) {
    FStale = true;  // read when the edit ends
    return;
  }
  ReloadRows();
  Resync({});
}

void TBDEDataSet::CancelUpdates() {
  CheckNotApplying();
  if (FCache.empty()) return;
  if (Active()) Cancel();
  FCache.clear();
  FCacheIndex.Forget();
  if (Active()) {
    ReloadRows();
    Resync({});
  }
}

void TBDEDataSet::RevertRecord() {
  CheckActive();
  CheckNotApplying();
  if (State() == dsEdit || State() == dsInsert) {
    Cancel();
    return;
  }
  if (IsEmpty()) return;
  Int64 Id = RowIdOf(ActiveBuffer());
  TCachedChange* C = FindChange(Id);
  if (!C) return;
  Integer I = RowIndexOf(Id);
  if (C->Kind == ukInsert) {
    if (I >= 0) FRows.erase(FRows.begin() + I);
  } else if (C->Old && I >= 0) {
    *FRows[size_t(I)] = *C->Old;
    SortRows();
  }
  FCache.erase(FCache.begin() + (C - FCache.data()));
  FCacheIndex.Forget();
  ApplyBounds();
  if (FIndex >= FHi) FIndex = FHi - 1;
  Resync({});
}

Variant TBDEDataSet::ApplyingValue(const String& FieldName, bool Old) {
  const TRow* Row = Old ? FApplyOld : FApplyNew;
  TField* F = FieldByName(FieldName);
  if (!FApplying || FApplyClosed) DatabaseError("No cached update is being applied", this);
  if (!Row) return Null();
  RowToBuffer(*Row, FOldBuffer);
  TRecordBuffer Save = FFilterBuffer;
  FFilterBuffer = FOldBuffer;
  TDataSetState SaveState = SetTempState(dsFilter);
  Variant V;
  try {
    V = F->GetAsVariant();
  } catch (...) {
    RestoreState(SaveState);
    FFilterBuffer = Save;
    throw;
  }
  RestoreState(SaveState);
  FFilterBuffer = Save;
  return V;
}

void TBDEDataSet::SetUpdateObject(TDataSetUpdateObject* Value) {
  if (Value == FUpdateObject) return;
  if (FUpdateObject && FUpdateObject->GetDataSet() == this) FUpdateObject->SetDataSet(nullptr);
  FUpdateObject = Value;
  if (Value) {
    Value->FreeNotification(this);
    Value->SetDataSet(this);
  }
}

Word TBDEDataSet::KeySize() const {
  Integer N = 0;
  for (const TKeyPart& P : FOrder) N += FSlots[size_t(P.Slot)].Size;
  return Word(N);
}

TStream* TBDEDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  if (!Field->IsBlob()) DatabaseErrorFmt("Field '%s' is not a blob field", {Field->DisplayName()}, this);
  return new TBlobStream(static_cast<TBlobField*>(Field), Mode);
}

bool TBDEDataSet::LocateWith(const std::function<bool()>& Search) {
  DoBeforeScroll();
  bool Found = Search();
  if (Found) {
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
  }
  return Found;
}

void TBDEDataSet::ReloadRows() {
  Int64 Cur = 0;
  bool HasCur = !IsEmpty() && ActiveBuffer() && GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
  if (HasCur) Cur = RowIdOf(ActiveBuffer());
  FRows.clear();
  LoadRows();
  FRowPool.Pool->Trim();
  SortRows();
  ApplyBounds();
  Integer I = HasCur ? RowIndexOf(Cur) : -1;
  FIndex = I >= FLo && I < FHi ? I : FLo - 1;
  FStale = false;
}

void TBDEDataSet::Reload() {
  if (!Active() || FApplying) return;
  if (!FCache.empty()) return;  // pending cached changes live in the rows
  if (State() != dsBrowse) {
    FStale = true;
    return;
  }
  ReloadRows();
  Resync({});
}

// ===========================================================================
// TDBDataSet
// ===========================================================================
TDBDataSet::TDBDataSet(TComponent* AOwner) : TBDEDataSet(AOwner) {}

TDBDataSet::~TDBDataSet() {
  Destroying();
  Close();
  if (FDatabase) FDatabase->RemoveDataSet(this);
}

void TDBDataSet::LeaveDatabase(TDatabase* Database) {
  if (!Database) return;
  Database->RemoveDataSet(this);
  CloseDatabase(Database);
}

void TDBDataSet::SetDatabaseName(const String& Value) {
  if (Value == FDatabaseName) return;
  CheckInactive();
  FDatabaseName = Value;
  DataEvent(dePropertyChange, 0);
}

void TDBDataSet::SetSessionName(const String& Value) {
  CheckInactive();
  FSessionName = Value;
}

TSession* TDBDataSet::DBSession() const {
  if (FDatabase) return FDatabase->Session();
  return Sessions()->FindSession(FSessionName);
}

sqlite3* TDBDataSet::DBHandle() const { return FDatabase ? FDatabase->Handle() : nullptr; }

TDatabase* TDBDataSet::OpenDatabase() {
  TSession* S = DBSession();
  if (!S) DatabaseError("Unknown session: " + FSessionName, this);
  if (FDatabaseName.empty()) DatabaseError("Missing DatabaseName property", this);
  return S->OpenDatabase(FDatabaseName);
}

void TDBDataSet::CloseDatabase(TDatabase* Database) {
  if (Database && Database->Session()) Database->Session()->CloseDatabase(Database);
}

bool TDBDataSet::CheckOpen(Integer Status) {
  if (Status == 0) return true;
  // With the engine's own message of the failed call (a table's name, say).
  DbiError(DBIResult(Status));
}

TDatabase* TDBDataSet::Db() {
  if (!FDatabase || !FDatabase->Connected()) DatabaseError(SDatabaseClosed, this);
  return FDatabase;
}

void TDBDataSet::OpenCursor(bool InfoQuery) {
  FDatabase = OpenDatabase();
  FDatabase->AddDataSet(this);
  try {
    TBDEDataSet::OpenCursor(InfoQuery);
  } catch (...) {
    TDatabase* D = FDatabase;
    FDatabase = nullptr;
    // A prepared query stays registered with its database until unprepared,
    // as after a close: the database then tells it when it goes.
    if (KeepsDatabase()) throw;
    D->RemoveDataSet(this);
    CloseDatabase(D);
    throw;
  }
}

void TDBDataSet::CloseCursor() {
  TBDEDataSet::CloseCursor();
  if (FDatabase && KeepsDatabase()) {
    // A prepared query stays registered with its database until unprepared.
    FDatabase = nullptr;
    return;
  }
  if (FDatabase) {
    TDatabase* D = FDatabase;
    D->RemoveDataSet(this);
    FDatabase = nullptr;
    CloseDatabase(D);
  }
}

void TDBDataSet::OtherChanged() {
  try {
    Reload();
  } catch (EDatabaseError&) {
    // The table cannot be read any more (dropped or changed in shape).
    Close();
  }
}

void TDBDataSet::DatabaseGone() {
  if (Active()) Close();
  FDatabase = nullptr;
}

// ===========================================================================
// TTable
// ===========================================================================
TTable::TTable(TComponent* AOwner)
    : TDBDataSet(AOwner),
      FIndexDefs(std::make_unique<TIndexDefs>(this)),
      FMasterLink(std::make_unique<TMasterDataLink>(this)),
      FIndexFiles(std::make_unique<TStringList>()) {
  FMasterLink->OnMasterChange = TNotifyEvent([this](TObject* S) { MasterChanged(S); });
  FMasterLink->OnMasterDisable = TNotifyEvent([this](TObject* S) { MasterChanged(S); });
  FOrdersAfterOpen = true;  // InternalOpen sorts by the index resolved
}

TTable::~TTable() {
  Destroying();
  Close();
}

String TTable::StoredName() const {
  String N = ExtractFileName(FTableName);
  // A text table's rows live in a temporary table named after its file.
  if (FTableType == ttASCII) return ExtractFileExt(N).empty() ? N + ".txt" : N;
  String Ext = LowerCase(ExtractFileExt(N));
  if (Ext == ".db" || Ext == ".dbf" || Ext == ".txt") N = N.substr(0, N.size() - Ext.size());
  return N;
}

void TTable::SetTableName(const String& Value) {
  if (Value == FTableName) return;
  CheckInactive();
  FTableName = Value;
  FieldDefs()->SetUpdated(false);
  FIndexDefs->SetUpdated(false);
  DataEvent(dePropertyChange, 0);
}

void TTable::SetTableType(TTableType Value) {
  CheckInactive();
  FTableType = Value;
}

void TTable::SetExclusive(bool Value) {
  CheckInactive();
  FExclusive = Value;
}

void TTable::SetReadOnly(bool Value) {
  CheckInactive();
  FReadOnly = Value;
}

// --- exclusive use and locks ------------------------------------------------
namespace {
// Who uses a table of a file: the tables open on it, the one open
// exclusively, and the locks held.
struct TTableUse {
  std::vector<TTable*> Open;
  TTable* Exclusive = nullptr;
  std::vector<std::pair<TTable*, TLockType>> Locks;
  bool Empty() const { return Open.empty() && !Exclusive && Locks.empty(); }
};
std::map<String, TTableUse>& TableUses() {
  static std::map<String, TTableUse> Uses;
  return Uses;
}
// Exclusive opens and locks held in the program: while there are none, a
// change needs no look-up.
std::atomic<Integer>& Restrictions() {
  static std::atomic<Integer> Count = 0;
  return Count;
}
// The uses are shared by the databases of every thread (a query thread
// opens datasets of its own database).
std::recursive_mutex& UsesMutex() {
  static std::recursive_mutex M;
  return M;
}
[[noreturn]] void RaiseLocked(const String& Table, const String& Why) {
  EngineError(EngTableLocked, Table + ": " + Why);
}
}  // namespace

String TTable::UseKey() {
  String File = FTableType == ttASCII ? TextPath() : Db()->FileName();
  std::error_code Ec;
  std::filesystem::path P = std::filesystem::weakly_canonical(std::filesystem::path(File), Ec);
  if (!Ec) File = P.string();
  return File + '\n' + LowerCase(StoredName());
}

void TTable::CheckNotLocked(const char* What) {
  if (Restrictions() == 0) return;
  String Key = FUseKey.empty() ? UseKey() : FUseKey;
  std::lock_guard<std::recursive_mutex> Guard(UsesMutex());
  auto It = TableUses().find(Key);
  if (It == TableUses().end()) return;
  const TTableUse& U = It->second;
  if (U.Exclusive && U.Exclusive != this) RaiseLocked(FTableName, String("cannot ") + What + ": another dataset has it in exclusive use");
  for (auto& [Holder, Type] : U.Locks)
    if (Holder != this) RaiseLocked(FTableName, String("cannot ") + What + ": another dataset holds a lock on it");
}

void TTable::CheckNoOtherUse(const char* What, bool AnyOpen) {
  CheckNotLocked(What);
  String Key = FUseKey.empty() ? UseKey() : FUseKey;
  std::lock_guard<std::recursive_mutex> Guard(UsesMutex());
  auto It = TableUses().find(Key);
  if (It == TableUses().end()) return;
  for (TTable* T : It->second.Open)
    if (T != this && (AnyOpen || T->Database() != Database()))
      RaiseLocked(FTableName, String("cannot ") + What +
                                  (AnyOpen ? ": another dataset has it open" : ": it is open through another database"));
}

void TTable::RegisterUse() {
  String Key = UseKey();
  std::lock_guard<std::recursive_mutex> Guard(UsesMutex());
  TTableUse& U = TableUses()[Key];
  try {
    if (U.Exclusive && U.Exclusive != this) RaiseLocked(FTableName, "another dataset has it in exclusive use");
    // Each database writes its own copy of a text file's rows: one at a time.
    if (FTableType == ttASCII)
      for (TTable* T : U.Open)
        if (T != this && T->Database() != Database())
          RaiseLocked(FTableName, "the text file is open through another database");
    if (FExclusive) {
      for (TTable* T : U.Open)
        if (T != this) RaiseLocked(FTableName, "cannot open it exclusively: another dataset has it open");
      for (auto& L : U.Locks)
        if (L.first != this) RaiseLocked(FTableName, "cannot open it exclusively: another dataset holds a lock on it");
    }
  } catch (...) {
    if (U.Empty()) TableUses().erase(Key);
    throw;
  }
  U.Open.push_back(this);
  if (FExclusive) {
    U.Exclusive = this;
    ++Restrictions();
  }
  FUseKey = Key;
}

void TTable::UnregisterUse() {
  if (FUseKey.empty()) return;
  std::lock_guard<std::recursive_mutex> Guard(UsesMutex());
  auto It = TableUses().find(FUseKey);
  FUseKey.clear();
  if (It == TableUses().end()) return;
  TTableUse& U = It->second;
  std::erase(U.Open, this);
  if (U.Exclusive == this) {
    U.Exclusive = nullptr;
    --Restrictions();
  }
  Restrictions() -= Integer(
      std::erase_if(U.Locks, [this](const std::pair<TTable*, TLockType>& L) { return L.first == this; }));
  if (U.Empty()) TableUses().erase(It);
}

void TTable::LockTable(TLockType LockType) {
  CheckActive();
  std::lock_guard<std::recursive_mutex> Guard(UsesMutex());
  TTableUse& U = TableUses()[FUseKey];
  for (auto& [Holder, Type] : U.Locks)
    if (Holder != this && (LockType == ltWriteLock || Type == ltWriteLock))
      RaiseLocked(FTableName, "cannot lock it: another dataset holds a lock on it");
  U.Locks.emplace_back(this, LockType);
  ++Restrictions();
}

void TTable::UnlockTable(TLockType LockType) {
  if (FUseKey.empty()) return;
  std::lock_guard<std::recursive_mutex> Guard(UsesMutex());
  auto It = TableUses().find(FUseKey);
  if (It == TableUses().end()) return;
  auto& Locks = It->second.Locks;
  for (auto L = Locks.begin(); L != Locks.end(); ++L)
    if (L->first == this && L->second == LockType) {
      Locks.erase(L);
      --Restrictions();
      return;
    }
}

void TTable::OpenIndexFile(const String& IndexFileName) { EngineNotBuilt("Index files"); }
void TTable::CloseIndexFile(const String& IndexFileName) { EngineNotBuilt("Index files"); }

void TTable::ReadFieldDefs(bool MeasureTexts) {
  TDatabase* D = Db();
  String Name = StoredName();
  sqlite3_stmt* S = D->Prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)");
  sqlite3_bind_text(S, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
  FieldDefs()->Clear();
  std::vector<String> Strings;
  try {
    while (sqlite3_step(S) == SQLITE_ROW) {
      String Col = reinterpret_cast<const char*>(sqlite3_column_text(S, 0));
      const unsigned char* DeclP = sqlite3_column_text(S, 1);
      String Decl = DeclP ? reinterpret_cast<const char*>(DeclP) : "";
      Integer Size, Prec;
      TFieldType T = TypeOfDecl(Decl, Size, Prec);
      if (T == ftUnknown) T = ftBlob;
      int AutoInc = 0;
      sqlite3_table_column_metadata(D->Handle(), nullptr, Name.c_str(), Col.c_str(), nullptr, nullptr, nullptr,
                                    nullptr, &AutoInc);
      if (AutoInc) T = ftAutoInc;
      if (T == ftString || T == ftFixedChar) Strings.push_back(Col);
      TFieldDef* Def = FieldDefs()->AddFieldDef();
      Def->SetName(Col);
      Def->SetDataType(T);
      if (T == ftBCD) {
        Def->SetPrecision(Size);
        Def->SetSize(Prec);
      } else if (Size > 0 && T != ftGuid) {
        Def->SetSize(Size);
      }
      if (sqlite3_column_int(S, 2)) Def->SetRequired(true);
    }
  } catch (...) {
    sqlite3_finalize(S);
    throw;
  }
  sqlite3_finalize(S);
  if (FieldDefs()->Count() == 0) EngineError(EngNoSuchTable, FTableName);
  if (MeasureTexts && !Strings.empty()) {
    // Text longer than the declared size (written by other programs) widens
    // the field rather than being cut.
    String Sql = "SELECT ";
    for (size_t I = 0; I < Strings.size(); ++I)
      Sql += (I ? ", " : "") + String("max(length(CAST(") + QuoteName(Strings[I]) + " AS BLOB)))";
    Sql += " FROM " + QuoteName(Name);
    sqlite3_stmt* M = D->Prepare(Sql);
    if (sqlite3_step(M) == SQLITE_ROW) {
      for (size_t I = 0; I < Strings.size(); ++I) {
        Integer Len = sqlite3_column_int(M, int(I));
        TFieldDef* Def = FieldDefs()->Find(Strings[I]);
        if (Len > Def->Size()) {
          if (Len > dsMaxStringSize) {
            Def->SetDataType(ftMemo);
            Def->SetSize(0);
          } else {
            Def->SetSize(Len);
          }
        }
      }
    }
    sqlite3_finalize(M);
  }
  FieldDefs()->SetUpdated(true);
}

void TTable::ReadIndexDefs(TIndexDefs* Defs) {
  TDatabase* D = Db();
  String Name = StoredName();
  Defs->Clear();
  struct TIdx {
    String Name, Stored;
    bool Unique, Primary;
  };
  std::vector<TIdx> List;
  sqlite3_stmt* S = D->Prepare("SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY seq DESC");
  sqlite3_bind_text(S, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(S) == SQLITE_ROW) {
    TIdx I;
    I.Stored = reinterpret_cast<const char*>(sqlite3_column_text(S, 0));
    I.Unique = sqlite3_column_int(S, 1) != 0;
    String Origin = reinterpret_cast<const char*>(sqlite3_column_text(S, 2));
    I.Primary = Origin == "pk";
    String Prefix = Name + ".";
    I.Name = I.Primary ? String() : I.Stored.rfind(Prefix, 0) == 0 ? I.Stored.substr(Prefix.size()) : I.Stored;
    List.push_back(I);
  }
  sqlite3_finalize(S);
  bool HavePrimary = std::any_of(List.begin(), List.end(), [](const TIdx& I) { return I.Primary; });
  if (!HavePrimary) {
    // An INTEGER PRIMARY KEY is the rowid itself and has no index entry.
    sqlite3_stmt* P = D->Prepare("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk");
    sqlite3_bind_text(P, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
    String Fields;
    while (sqlite3_step(P) == SQLITE_ROW)
      Fields += (Fields.empty() ? "" : ";") + String(reinterpret_cast<const char*>(sqlite3_column_text(P, 0)));
    sqlite3_finalize(P);
    if (!Fields.empty()) {
      TIndexDef* Def = Defs->AddIndexDef();
      Def->SetFields(Fields);
      Def->SetOptions({ixPrimary, ixUnique});
    }
  }
  for (const TIdx& I : List) {
    sqlite3_stmt* X = D->Prepare("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno");
    sqlite3_bind_text(X, 1, I.Stored.c_str(), -1, SQLITE_TRANSIENT);
    String Fields, Desc, CaseIns;
    Integer N = 0, NDesc = 0, NCase = 0;
    bool Expression = false;
    while (sqlite3_step(X) == SQLITE_ROW) {
      const unsigned char* Col = sqlite3_column_text(X, 0);
      if (!Col) {
        Expression = true;
        continue;
      }
      String F = reinterpret_cast<const char*>(Col);
      Fields += (N ? ";" : "") + F;
      ++N;
      if (sqlite3_column_int(X, 1)) {
        Desc += (NDesc ? ";" : "") + F;
        ++NDesc;
      }
      const unsigned char* Coll = sqlite3_column_text(X, 2);
      if (Coll && SameText(reinterpret_cast<const char*>(Coll), "NOCASE")) {
        CaseIns += (NCase ? ";" : "") + F;
        ++NCase;
      }
    }
    sqlite3_finalize(X);
    if (Expression) continue;  // indexes on expressions are SQLite's own business
    TIndexDef* Def = Defs->AddIndexDef();
    Def->SetName(I.Name);
    Def->SetFields(Fields);
    TIndexOptions O;
    if (I.Primary) O.Include(ixPrimary);
    if (I.Unique) O.Include(ixUnique);
    if (NDesc == N && N > 0) O.Include(ixDescending);
    else if (NDesc) Def->SetDescFields(Desc);
    if (NCase == N && N > 0) O.Include(ixCaseInsensitive);
    else if (NCase) Def->SetCaseInsFields(CaseIns);
    Def->SetOptions(O);
  }
  Defs->SetUpdated(true);
}

TIndexDefs* TTable::IndexDefs() { return FIndexDefs.get(); }

void TTable::SetIndexDefs(TIndexDefs* Value) { FIndexDefs->Assign(Value); }

void TTable::GetIndexNames(TStrings* List) {
  List->Clear();
  if (!Active() && !FTableName.empty()) {
    TDatabase* D = OpenDatabase();
    FDatabaseHold Hold(this, D);
    ReadIndexDefs(FIndexDefs.get());
  }
  for (Integer I = 0; I < FIndexDefs->Count(); ++I)
    if (!FIndexDefs->Items(I)->Name().empty()) List->Add(FIndexDefs->Items(I)->Name());
}

void TTable::InternalOpen() {
  if (FTableName.empty()) DatabaseError(SNoTableName, this);
  // Refused while another dataset has the table in exclusive use (or, to
  // open it exclusively, has it open or locked).
  RegisterUse();
  try {
    OpenTable();
  } catch (...) {
    UnregisterUse();
    throw;
  }
}

void TTable::OpenTable() {
  if (FTableType == ttASCII) OpenText();
  // Texts longer than their column's declared size (written by other
  // programs) widen the field rather than being cut. They are rare, so the
  // rows are read at the declared sizes first; meeting one, the open starts
  // again with the longest texts measured.
  ReadFieldDefs(false);
  ReadIndexDefs(FIndexDefs.get());
  FTextWidthCheck = true;
  try {
    TBDEDataSet::InternalOpen();
    FTextWidthCheck = false;
  } catch (TTextTooLong&) {
    FTextWidthCheck = false;
    TBDEDataSet::InternalClose();
    ReadFieldDefs(true);
    TBDEDataSet::InternalOpen();
  } catch (...) {
    FTextWidthCheck = false;
    throw;
  }
  for (TRecordBuffer& B : FKeyBuffers) B = AllocRecordBuffer();
  for (Integer& C : FKeyCounts) C = 0;
  FRangeActive = false;
  try {
    ResolveOrder();
  } catch (...) {
    for (TRecordBuffer& B : FKeyBuffers) FreeRecordBuffer(B);
    throw;
  }
  SortRows();
  FMasterActive = FMasterLink->Active() && !FMasterLink->Fields().empty();
  if (FMasterActive) {
    MasterChanged(nullptr);
  } else {
    ApplyBounds();
  }
  FIndex = FLo - 1;
}

void TTable::InternalClose() {
  UnregisterUse();
  if (FTableType == ttASCII) CloseText();
  for (TRecordBuffer& B : FKeyBuffers) FreeRecordBuffer(B);
  FKeyBuffer = nullptr;
  FIndexFieldList.clear();
  FOrder.clear();
  FRangeActive = false;
  FMasterActive = false;
  Finalize();
  TBDEDataSet::InternalClose();
}

void TTable::ResolveOrder() {
  FOrder.clear();
  FIndexFieldList.clear();
  String Fields;
  String Desc, CaseIns;
  bool AllDesc = false, AllCase = false;
  if (!FIndexFieldNames.empty()) {
    Fields = FIndexFieldNames;
  } else {
    TIndexDef* Def = nullptr;
    for (Integer I = 0; I < FIndexDefs->Count(); ++I) {
      TIndexDef* D = FIndexDefs->Items(I);
      if (FIndexName.empty() ? D->Options().Contains(ixPrimary) : SameText(D->Name(), FIndexName)) {
        Def = D;
        break;
      }
    }
    if (!Def && !FIndexName.empty()) DatabaseErrorFmt(SIndexNotFound, {FIndexName}, this);
    if (Def) {
      Fields = Def->Fields();
      Desc = Def->DescFields();
      CaseIns = Def->CaseInsFields();
      AllDesc = Def->Options().Contains(ixDescending);
      AllCase = Def->Options().Contains(ixCaseInsensitive);
    }
  }
  if (Fields.empty()) return;
  auto Split = [](const String& S) {
    std::vector<String> R;
    size_t P = 0;
    while (P <= S.size()) {
      size_t E = S.find(';', P);
      if (E == String::npos) E = S.size();
      String F = Trim(S.substr(P, E - P));
      if (!F.empty()) R.push_back(F);
      P = E + 1;
    }
    return R;
  };
  std::vector<String> DescList = Split(Desc), CaseList = Split(CaseIns);
  auto In = [](const std::vector<String>& L, const String& F) {
    return std::any_of(L.begin(), L.end(), [&](const String& X) { return SameText(X, F); });
  };
  for (const String& F : Split(Fields)) {
    TField* Fld = FieldByName(F);
    if (Fld->FieldNo() <= 0) DatabaseErrorFmt(SNotIndexField, {F}, this);
    TKeyPart P;
    P.Slot = Fld->FieldNo() - 1;
    P.Descending = AllDesc || In(DescList, F);
    P.CaseInsensitive = AllCase || In(CaseList, F);
    FOrder.push_back(P);
    FIndexFieldList.push_back(Fld);
  }
}

void TTable::SetIndexName(const String& Value) {
  if (Value == FIndexName && FIndexFieldNames.empty()) return;
  ChangeOrder(Value, String());
}

void TTable::SetIndexFieldNames(const String& Value) {
  if (Value == FIndexFieldNames) return;
  ChangeOrder(String(), Value);
}

// Orders an open table by the index or the fields given; an order that
// cannot be made leaves the old one.
void TTable::ChangeOrder(const String& Name, const String& Fields) {
  String OldName = FIndexName, OldFields = FIndexFieldNames;
  FIndexName = Name;
  FIndexFieldNames = Fields;
  if (!Active()) return;
  CheckBrowseMode();
  try {
    ResolveOrder();
  } catch (...) {
    FIndexName = OldName;
    FIndexFieldNames = OldFields;
    ResolveOrder();
    throw;
  }
  SortRows();
  FRangeActive = false;
  ApplyBounds();
  First();
}

Integer TTable::IndexFieldCount() { return Integer(FIndexFieldList.size()); }

TField* TTable::IndexFields(Integer Index) {
  if (Index < 0 || Index >= IndexFieldCount()) throw EListError(Format(SListIndexError, {Index}));
  return FIndexFieldList[size_t(Index)];
}

void TTable::SetIndexFields(Integer Index, TField* Value) {
  if (Index < 0 || Index >= IndexFieldCount()) throw EListError(Format(SListIndexError, {Index}));
  FIndexFieldList[size_t(Index)] = Value;
}

bool TTable::GetIsIndexField(TField* Field) {
  return std::find(FIndexFieldList.begin(), FIndexFieldList.end(), Field) != FIndexFieldList.end();
}

void TTable::Finalize() {
  for (sqlite3_stmt*& S : FStatements) {
    if (S) sqlite3_finalize(S);
    S = nullptr;
  }
}

void TTable::LoadRows() {
  TDatabase* D = Db();
  String Sql = "SELECT rowid";
  for (Integer I = 0; I < FieldDefList()->Count(); ++I) Sql += ", " + QuoteName(FieldDefList()->FieldDefs(I)->Name());
  Sql += " FROM " + QuoteName(StoredName());
  sqlite3_stmt* S = D->Prepare(Sql);
  try {
    int Rc;
    while ((Rc = sqlite3_step(S)) == SQLITE_ROW) {
      auto Row = NewRow();
      Row->RowId = sqlite3_column_int64(S, 0);
      ReadColumns(S, 1, *Row);
      FRows.push_back(std::move(Row));
    }
    if (Rc != SQLITE_DONE) D->RaiseSQLite(Rc);
  } catch (...) {
    sqlite3_finalize(S);
    throw;
  }
  sqlite3_finalize(S);
}

void TTable::WriteRow(TRecordBuffer Buffer, bool Inserting) {
  if (FReadOnly) DatabaseError(SDataSetReadOnly, this);
  CheckNotLocked("change the table");
  TDatabase* D = Db();
  engine::TTextSavepoint Save(D, FTableType == ttASCII);
  // One slot per field definition (see BuildLayout).
  const Integer N = Integer(FSlots.size());
  sqlite3_stmt*& S = FStatements[Inserting ? 0 : 1];
  if (!S) {
    String Sql;
    if (Inserting) {
      String Cols, Vals;
      for (Integer I = 0; I < N; ++I) {
        Cols += (I ? ", " : "") + QuoteName(FieldDefList()->FieldDefs(I)->Name());
        Vals += I ? ", ?" : "?";
      }
      Sql = "INSERT INTO " + QuoteName(StoredName()) + " (" + Cols + ") VALUES (" + Vals + ")";
    } else {
      String Sets;
      for (Integer I = 0; I < N; ++I) Sets += (I ? ", " : "") + QuoteName(FieldDefList()->FieldDefs(I)->Name()) + " = ?";
      Sql = "UPDATE " + QuoteName(StoredName()) + " SET " + Sets + " WHERE rowid = ?";
    }
    S = D->Prepare(Sql);
  }
  const std::vector<String>& Blobs = BlobsOf(Buffer);
  // Every parameter is bound again before each step, so the bindings that
  // point into Buffer are never read once the step is over: they are left
  // in place rather than cleared.
  for (Integer I = 0; I < N; ++I) BindSlot(S, int(I + 1), Buffer, I, Blobs);
  if (!Inserting) sqlite3_bind_int64(S, int(N + 1), RowIdOf(Buffer));
  int Rc = sqlite3_step(S);
  sqlite3_reset(S);
  if (Rc != SQLITE_DONE) D->RaiseSQLite(Rc, FTableName);
  if (Inserting) {
    Int64 Id = sqlite3_last_insert_rowid(D->Handle());
    std::memcpy(Buffer, &Id, 8);
    // An auto-increment field is the rowid: the buffer takes its value.
    for (Integer I = 0; I < N; ++I)
      if (FSlots[size_t(I)].Type == ftAutoInc) {
        Byte* P = Buffer + FSlots[size_t(I)].Offset;
        int32_t V = int32_t(Id);
        P[0] = 1;
        std::memcpy(P + 1, &V, 4);
      }
  } else if (sqlite3_changes(D->Handle()) == 0) {
    EngineError(EngRecordNotFound, "the record was deleted by another user");
  }
  if (FTableType == ttASCII) TextChanged(RowIdOf(Buffer), Inserting);
  Save.Release();
  if (D->DataSetCount() > 1) D->TableChanged(StoredName(), this);
}

void TTable::RemoveRow(Int64 RowId) {
  if (FReadOnly) DatabaseError(SDataSetReadOnly, this);
  CheckNotLocked("change the table");
  TDatabase* D = Db();
  engine::TTextSavepoint Save(D, FTableType == ttASCII);
  sqlite3_stmt*& S = FStatements[2];
  if (!S) S = D->Prepare("DELETE FROM " + QuoteName(StoredName()) + " WHERE rowid = ?");
  sqlite3_bind_int64(S, 1, RowId);
  int Rc = sqlite3_step(S);
  sqlite3_reset(S);
  if (Rc != SQLITE_DONE) D->RaiseSQLite(Rc, FTableName);
  if (sqlite3_changes(D->Handle()) == 0) EngineError(EngRecordNotFound, "the record was deleted by another user");
  if (FTableType == ttASCII) TextChanged();
  Save.Release();
  if (D->DataSetCount() > 1) D->TableChanged(StoredName(), this);
}

void TTable::GetOrder(std::vector<TKeyPart>& Parts) { Parts = FOrder; }

// --- DDL ---------------------------------------------------------------------
TTable::FDatabaseHold::FDatabaseHold(TTable* T, TDatabase* D) : Table(T), Db(D) {
  Prev = T->FDatabase;
  T->FDatabase = D;
}

TTable::FDatabaseHold::~FDatabaseHold() {
  Table->FDatabase = Prev;
  Table->CloseDatabase(Db);
}

bool TTable::Exists() {
  if (Active()) return true;
  TDatabase* D = OpenDatabase();
  FDatabaseHold Hold(this, D);
  if (FTableType == ttASCII) return TextExists();
  sqlite3_stmt* S = D->Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE");
  String N = StoredName();
  sqlite3_bind_text(S, 1, N.c_str(), -1, SQLITE_TRANSIENT);
  bool R = sqlite3_step(S) == SQLITE_ROW;
  sqlite3_finalize(S);
  return R;
}

static String IndexColumns(TTable* T, TIndexDef* Def) {
  auto Split = [](const String& S) {
    std::vector<String> R;
    size_t P = 0;
    while (P <= S.size()) {
      size_t E = S.find(';', P);
      if (E == String::npos) E = S.size();
      String F = Trim(S.substr(P, E - P));
      if (!F.empty()) R.push_back(F);
      P = E + 1;
    }
    return R;
  };
  if (Def->Options().Contains(ixExpression)) EngineNotBuilt("Expression indexes");
  std::vector<String> Fields = Split(Def->Fields()), Desc = Split(Def->DescFields()), Case = Split(Def->CaseInsFields());
  if (Fields.empty()) DatabaseError("Index " + Def->Name() + " has no fields", T);
  auto In = [](const std::vector<String>& L, const String& F) {
    return std::any_of(L.begin(), L.end(), [&](const String& X) { return SameText(X, F); });
  };
  String R;
  for (const String& F : Fields) {
    // SQLite would take an unknown quoted name for a text constant.
    if (T->FieldDefs()->Count() > 0 && T->FieldDefs()->IndexOf(F) < 0) DatabaseErrorFmt(SFieldNotFound, {F}, T);
    R += (R.empty() ? "" : ", ") + QuoteName(F);
    if (Def->Options().Contains(ixCaseInsensitive) || In(Case, F)) R += " COLLATE NOCASE";
    if (Def->Options().Contains(ixDescending) || In(Desc, F)) R += " DESC";
  }
  return R;
}

void TTable::CreateTable() {
  CheckInactive();
  if (FTableName.empty()) DatabaseError(SNoTableName, this);
  if (FieldDefs()->Count() == 0) InitFieldDefsFromFields();
  if (FieldDefs()->Count() == 0) DatabaseError("No fields defined for the table", this);
  if (FTableType == ttASCII) return CreateText();
  TDatabase* D = OpenDatabase();
  FDatabaseHold Hold(this, D);
  String Name = QuoteName(StoredName());
  TIndexDef* Primary = nullptr;
  for (Integer I = 0; I < FIndexDefs->Count(); ++I)
    if (FIndexDefs->Items(I)->Options().Contains(ixPrimary)) Primary = FIndexDefs->Items(I);
  String Sql = "CREATE TABLE " + Name + " (";
  bool AutoPrimary = false;
  for (Integer I = 0; I < FieldDefs()->Count(); ++I) {
    TFieldDef* Def = FieldDefs()->Items(I);
    Sql += (I ? ", " : "") + QuoteName(Def->Name()) + " " + DeclOfType(Def);
    if (Def->DataType() == ftAutoInc) {
      if (AutoPrimary || (Primary && !SameText(Trim(Primary->Fields()), Def->Name())))
        DatabaseError("An auto-increment field must be the table's primary key alone", this);
      Sql += " PRIMARY KEY AUTOINCREMENT";
      AutoPrimary = true;
    }
    if (Def->Required()) Sql += " NOT NULL";
  }
  if (Primary && !AutoPrimary) Sql += ", PRIMARY KEY (" + IndexColumns(this, Primary) + ")";
  Sql += ")";
  bool Own = !D->InTransaction();
  if (Own) D->StartTransaction();
  try {
    sqlite3_stmt* S = D->Prepare("SELECT 1 FROM sqlite_schema WHERE name = ? COLLATE NOCASE");
    String N = StoredName();
    sqlite3_bind_text(S, 1, N.c_str(), -1, SQLITE_TRANSIENT);
    bool Exists = sqlite3_step(S) == SQLITE_ROW;
    sqlite3_finalize(S);
    if (Exists) EngineError(EngTableExists, FTableName);
    D->Execute(Sql);
    for (Integer I = 0; I < FIndexDefs->Count(); ++I) {
      TIndexDef* Def = FIndexDefs->Items(I);
      if (Def == Primary) continue;
      if (Def->Name().empty()) DatabaseError("A secondary index needs a name", this);
      D->Execute(String(Def->Options().Contains(ixUnique) ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                 QuoteName(StoredName() + "." + Def->Name()) + " ON " + Name + " (" + IndexColumns(this, Def) + ")");
    }
    if (Own) D->Commit();
  } catch (...) {
    if (Own && D->InTransaction()) D->Rollback();
    throw;
  }
}

void TTable::DeleteTable() {
  CheckInactive();
  if (FTableName.empty()) DatabaseError(SNoTableName, this);
  if (FTableType == ttASCII) return DeleteText();
  TDatabase* D = OpenDatabase();
  FDatabaseHold Hold(this, D);
  if (!Exists()) EngineError(EngNoSuchTable, FTableName);
  CheckNotLocked("delete the table");
  D->Execute("DROP TABLE " + QuoteName(StoredName()));
  D->TableChanged(StoredName(), this);
}

void TTable::EmptyTable() {
  if (FTableName.empty()) DatabaseError(SNoTableName, this);
  if (Active()) {
    CheckNotApplying();
    CheckBrowseMode();
    CheckNotLocked("empty the table");
    engine::TTextSavepoint Save(Db(), FTableType == ttASCII);
    Db()->Execute("DELETE FROM " + QuoteName(StoredName()));
    if (FTableType == ttASCII) TextChanged();
    Save.Release();
    Db()->TableChanged(StoredName(), this);
    FRows.clear();
    ApplyBounds();
    FIndex = -1;
    Resync({});
    return;
  }
  TDatabase* D = OpenDatabase();
  FDatabaseHold Hold(this, D);
  // Another database's copy of a text file's rows would write them back.
  if (FTableType == ttASCII) CheckNoOtherUse("empty the table", false);
  else CheckNotLocked("empty the table");
  if (FTableType == ttASCII) {
    engine::TTextSavepoint Save(D, true);
    EmptyText();
    Save.Release();
  } else {
    D->Execute("DELETE FROM " + QuoteName(StoredName()));
  }
  D->TableChanged(StoredName(), this);
}

void TTable::RenameTable(const String& NewTableName) {
  CheckInactive();
  if (FTableType == ttASCII) EngineNotBuilt("Renaming text tables");
  TDatabase* D = OpenDatabase();
  FDatabaseHold Hold(this, D);
  // The datasets open on it would be left on a name that is gone.
  CheckNoOtherUse("rename the table", true);
  String Old = StoredName();
  String Save = FTableName;
  FTableName = NewTableName;
  String New = StoredName();
  FTableName = Save;
  D->Execute("ALTER TABLE " + QuoteName(Old) + " RENAME TO " + QuoteName(New));
  FTableName = NewTableName;
}

void TTable::AddIndex(const String& Name, const String& Fields, TIndexOptions Options, const String& DescFields) {
  // A text file keeps no index (one on its rows while open would vanish).
  if (FTableType == ttASCII) EngineNotBuilt("Indexes on text tables");
  if (Name.empty() && !Options.Contains(ixPrimary)) DatabaseError("A secondary index needs a name", this);
  TIndexDefs Tmp(this);
  TIndexDef* Def = Tmp.AddIndexDef();
  Def->SetName(Name);
  Def->SetFields(Fields);
  Def->SetOptions(Options);
  Def->SetDescFields(DescFields);
  bool WasActive = Active();
  TDatabase* D = WasActive ? Db() : OpenDatabase();
  std::unique_ptr<FDatabaseHold> Hold;
  if (!WasActive) Hold = std::make_unique<FDatabaseHold>(this, D);
  if (WasActive) CheckBrowseMode();
  CheckNotLocked("add an index");
  if (Options.Contains(ixPrimary)) {
    AddPrimaryIndex(D, Def);
    return;
  }
  D->Execute(String(Options.Contains(ixUnique) ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
             QuoteName(StoredName() + "." + Name) + " ON " + QuoteName(StoredName()) + " (" + IndexColumns(this, Def) + ")");
  ReadIndexDefs(FIndexDefs.get());
}

// SQLite cannot add a primary key to a table: the table is made again with
// it, in one transaction, keeping its rows (and rowids, the bookmarks), its
// secondary indexes and its triggers. Tables whose columns carry more than
// types, NOT NULL and defaults, and tables other tables refer to, are
// refused rather than rebuilt with less.
void TTable::AddPrimaryIndex(TDatabase* D, TIndexDef* Def) {
  String Stored = StoredName();
  struct TCol {
    String Name, Type, Default;
    bool NotNull;
  };
  std::vector<TCol> Cols;
  bool HasKey = false;
  {
    sqlite3_stmt* S = D->Prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
    sqlite3_bind_text(S, 1, Stored.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(S) == SQLITE_ROW) {
      auto Text = [&](int C) {
        const unsigned char* T = sqlite3_column_text(S, C);
        return T ? String(reinterpret_cast<const char*>(T)) : String();
      };
      Cols.push_back({Text(0), Text(1), Text(3), sqlite3_column_int(S, 2) != 0});
      if (sqlite3_column_type(S, 3) == SQLITE_NULL) Cols.back().Default.clear();
      if (sqlite3_column_int(S, 4) > 0) HasKey = true;
    }
    sqlite3_finalize(S);
  }
  if (Cols.empty()) EngineError(EngNoSuchTable, FTableName);
  if (HasKey) DatabaseError("Table " + FTableName + " already has a primary index", this);
  for (const String& F : [&] {
         std::vector<String> R;
         String Rest = Def->Fields();
         size_t P = 0;
         while (P <= Rest.size()) {
           size_t E = Rest.find(';', P);
           if (E == String::npos) E = Rest.size();
           String X = Trim(Rest.substr(P, E - P));
           if (!X.empty()) R.push_back(X);
           P = E + 1;
         }
         return R;
       }())
    if (std::none_of(Cols.begin(), Cols.end(), [&](const TCol& C) { return SameText(C.Name, F); }))
      DatabaseErrorFmt(SFieldNotFound, {F}, this);
  String CreateSql;
  {
    sqlite3_stmt* S = D->Prepare("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?");
    sqlite3_bind_text(S, 1, Stored.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(S) == SQLITE_ROW && sqlite3_column_text(S, 0))
      CreateSql = UpperCase(reinterpret_cast<const char*>(sqlite3_column_text(S, 0)));
    sqlite3_finalize(S);
  }
  for (const char* Word : {"CHECK", "UNIQUE", "REFERENCES", "COLLATE", "GENERATED", "CONSTRAINT", "WITHOUT ROWID"})
    if (CreateSql.find(Word) != String::npos)
      EngineNotBuilt("Adding a primary index to a table whose columns carry " + String(Word));
  {
    sqlite3_stmt* S = D->Prepare(
        "SELECT 1 FROM sqlite_schema m, pragma_foreign_key_list(m.name) f "
        "WHERE m.type = 'table' AND f.\"table\" = ? COLLATE NOCASE");
    sqlite3_bind_text(S, 1, Stored.c_str(), -1, SQLITE_TRANSIENT);
    bool Referred = sqlite3_step(S) == SQLITE_ROW;
    sqlite3_finalize(S);
    if (Referred) EngineNotBuilt("Adding a primary index to a table other tables refer to");
  }
  std::vector<String> Keep;  // secondary indexes and triggers, made again
  {
    sqlite3_stmt* S = D->Prepare(
        "SELECT sql FROM sqlite_schema WHERE type IN ('index', 'trigger') AND tbl_name = ? AND sql IS NOT NULL");
    sqlite3_bind_text(S, 1, Stored.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(S) == SQLITE_ROW) Keep.push_back(reinterpret_cast<const char*>(sqlite3_column_text(S, 0)));
    sqlite3_finalize(S);
  }
  String Temp = Stored + ".rebuilt";
  String ColList, Decl;
  for (const TCol& C : Cols) {
    ColList += (ColList.empty() ? "" : ", ") + QuoteName(C.Name);
    Decl += (Decl.empty() ? "" : ", ") + QuoteName(C.Name) + (C.Type.empty() ? "" : " " + C.Type);
    if (C.NotNull) Decl += " NOT NULL";
    if (!C.Default.empty()) Decl += " DEFAULT " + C.Default;  // SQLite's own text of the default
  }
  Finalize();
  bool Own = !D->InTransaction();
  if (Own) D->StartTransaction();
  try {
    D->Execute("CREATE TABLE " + QuoteName(Temp) + " (" + Decl + ", PRIMARY KEY (" + IndexColumns(this, Def) + "))");
    D->Execute("INSERT INTO " + QuoteName(Temp) + " (rowid, " + ColList + ") SELECT rowid, " + ColList + " FROM " +
               QuoteName(Stored));
    D->Execute("DROP TABLE " + QuoteName(Stored));
    // Views naming the table hold until the new one takes its name: the
    // rename must not check them meanwhile.
    D->Execute("PRAGMA legacy_alter_table = ON");
    try {
      D->Execute("ALTER TABLE " + QuoteName(Temp) + " RENAME TO " + QuoteName(Stored));
    } catch (...) {
      D->Execute("PRAGMA legacy_alter_table = OFF");
      throw;
    }
    D->Execute("PRAGMA legacy_alter_table = OFF");
    for (const String& Sql : Keep) D->Execute(Sql);
    if (Own) D->Commit();
  } catch (...) {
    if (Own && D->InTransaction()) D->Rollback();
    throw;
  }
  D->TableChanged(Stored, this);
  ReadIndexDefs(FIndexDefs.get());
  if (Active()) {
    ResolveOrder();
    Reload();
  }
}

void TTable::DeleteIndex(const String& Name) {
  bool WasActive = Active();
  TDatabase* D = WasActive ? Db() : OpenDatabase();
  std::unique_ptr<FDatabaseHold> Hold;
  if (!WasActive) Hold = std::make_unique<FDatabaseHold>(this, D);
  if (WasActive && SameText(Name, FIndexName)) DatabaseError("Cannot delete the index in use", this);
  CheckNotLocked("delete an index");
  sqlite3_stmt* S = D->Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?");
  String Stored = StoredName() + "." + Name;
  sqlite3_bind_text(S, 1, Stored.c_str(), -1, SQLITE_TRANSIENT);
  bool Found = sqlite3_step(S) == SQLITE_ROW;
  sqlite3_finalize(S);
  if (!Found) DatabaseErrorFmt(SIndexNotFound, {Name}, this);
  D->Execute("DROP INDEX " + QuoteName(Stored));
  ReadIndexDefs(FIndexDefs.get());
}

// --- keys and ranges ---------------------------------------------------------
TRecordBuffer TTable::KeyBuffer(TKeyIndex Which) { return FKeyBuffers[Which <= kiRangeEnd ? Which : kiLookup]; }

void TTable::CheckKeyMode() {
  if (State() != dsSetKey) DatabaseError(SNotInKeyMode, this);
}

void TTable::StartKey(TKeyIndex Which, bool Clear) {
  CheckBrowseMode();
  if (FOrder.empty()) DatabaseError(SNoFieldIndexes, this);
  FKeyIndex = Which;
  FKeyBuffer = KeyBuffer(Which);
  FKeySaved.assign(FKeyBuffer + HeaderSize, FKeyBuffer + HeaderSize + DataSize());
  FKeySavedBlobs = BlobsOf(FKeyBuffer);
  FKeySavedExclusive = FKeyExclusive[Which];
  if (Clear) {
    InternalInitRecord(FKeyBuffer);
    FKeyExclusive[Which] = false;
  }
  FKeyPending = Clear ? Integer(FOrder.size()) : (FKeyCounts[Which] ? FKeyCounts[Which] : Integer(FOrder.size()));
  SetState(dsSetKey);
  DataEvent(deDataSetChange, 0);
}

void TTable::PostKey() {
  if (State() != dsSetKey) return;
  FKeyCounts[FKeyIndex] = FKeyPending;
  SetState(dsBrowse);
  DataEvent(deDataSetChange, 0);
}

void TTable::Cancel() {
  if (State() != dsSetKey) {
    TDBDataSet::Cancel();
    return;
  }
  // The key goes back to what it was before SetKey or EditKey.
  std::memcpy(FKeyBuffer + HeaderSize, FKeySaved.data(), FKeySaved.size());
  BlobsOf(FKeyBuffer) = FKeySavedBlobs;
  FKeyExclusive[FKeyIndex] = FKeySavedExclusive;
  SetState(dsBrowse);
  DataEvent(deDataSetChange, 0);
}

void TTable::SetKey() { StartKey(kiLookup, true); }
void TTable::EditKey() { StartKey(kiLookup, false); }
void TTable::SetRangeStart() { StartKey(kiRangeStart, true); }
void TTable::SetRangeEnd() { StartKey(kiRangeEnd, true); }
void TTable::EditRangeStart() { StartKey(kiRangeStart, false); }
void TTable::EditRangeEnd() { StartKey(kiRangeEnd, false); }

bool TTable::KeyExclusive() const { return FKeyExclusive[FKeyIndex]; }

void TTable::SetKeyExclusive(bool Value) {
  CheckKeyMode();
  FKeyExclusive[FKeyIndex] = Value;
}

Integer TTable::KeyFieldCount() const { return State() == dsSetKey ? FKeyPending : FKeyCounts[FKeyIndex]; }

void TTable::SetKeyFieldCount(Integer Value) {
  CheckKeyMode();
  if (Value < 0 || Value > Integer(FOrder.size())) DatabaseError("Invalid key field count", this);
  FKeyPending = Value;
}

bool TTable::KeySearch(bool Nearest) {
  if (State() == dsSetKey) PostKey();
  CheckBrowseMode();
  TRecordBuffer Key = FKeyBuffers[kiLookup];
  FKeyBuffer = Key;
  Integer Count = FKeyCounts[kiLookup];
  Integer Pos = SearchKey(Key + HeaderSize, Count, Nearest && FKeyExclusive[kiLookup]);
  if (Pos < FLo) Pos = FLo;
  if (!Nearest) {
    if (Pos >= FHi) return false;
    const TRow& R = *FRows[size_t(Pos)];
    if (CompareKeys(R.Data.data(), R.Blobs.get(), Key + HeaderSize, &BlobsOf(Key), Count) != 0) return false;
  }
  if (!Nearest && HasRecordFilter()) {
    // The first match that the filter lets through.
    TRecordBuffer Temp = AllocRecordBuffer();
    bool Ok = false;
    const Integer BlobAt = FBlobOffset;
    TDataSetWatch Watch(this);
    try {
      for (; Pos < FHi; ++Pos) {
        const TRow& X = *FRows[size_t(Pos)];
        if (CompareKeys(X.Data.data(), X.Blobs.get(), Key + HeaderSize, &BlobsOf(Key), Count) != 0) break;
        RowToBuffer(X, Temp);
        if (Accepts(Temp)) {
          Ok = true;
          break;
        }
      }
    } catch (...) {
      // A filter handler may have freed the table: the buffer goes without it.
      if (Watch.Gone()) FreeScratchRecord(Temp, BlobAt);
      else FreeRecordBuffer(Temp);
      throw;
    }
    FreeRecordBuffer(Temp);
    if (!Ok) return false;
  }
  if (Pos >= FHi) {
    Last();
    return true;
  }
  DoBeforeScroll();
  FIndex = Pos;
  Resync({rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

bool TTable::GotoKey() { return KeySearch(false); }
void TTable::GotoNearest() { KeySearch(true); }

void TTable::SetKeyValues(TKeyIndex Which, size_t Count, const std::function<void(size_t, TField*)>& Assign) {
  if (FOrder.empty()) DatabaseError(SNoFieldIndexes, this);
  if (Count > FOrder.size()) DatabaseError("Too many key values", this);
  StartKey(Which, true);
  try {
    for (size_t I = 0; I < Count; ++I) Assign(I, FIndexFieldList[I]);
  } catch (...) {
    SetState(dsBrowse);
    throw;
  }
  FKeyPending = Integer(Count);
  PostKey();
}

static std::function<void(size_t, TField*)> FromVariants(const std::vector<Variant>& Values) {
  return [&Values](size_t I, TField* F) { F->SetAsVariant(Values[I]); };
}

static std::function<void(size_t, TField*)> FromConsts(TConstArray Values) {
  return [Values](size_t I, TField* F) { F->AssignValue(Values.begin()[I]); };
}

bool TTable::FindKey(const std::vector<Variant>& KeyValues) {
  CheckBrowseMode();
  SetKeyValues(kiLookup, KeyValues.size(), FromVariants(KeyValues));
  return GotoKey();
}

bool TTable::FindKey(TConstArray KeyValues) {
  CheckBrowseMode();
  SetKeyValues(kiLookup, KeyValues.size(), FromConsts(KeyValues));
  return GotoKey();
}

void TTable::FindNearest(const std::vector<Variant>& KeyValues) {
  CheckBrowseMode();
  SetKeyValues(kiLookup, KeyValues.size(), FromVariants(KeyValues));
  GotoNearest();
}

void TTable::FindNearest(TConstArray KeyValues) {
  CheckBrowseMode();
  SetKeyValues(kiLookup, KeyValues.size(), FromConsts(KeyValues));
  GotoNearest();
}

void TTable::ApplyRange() {
  if (State() == dsSetKey) PostKey();
  // Posting the record runs its events, which may free the table.
  TDataSetWatch Watch(this);
  CheckBrowseMode();
  if (Watch.Gone()) return;
  FRangeActive = true;
  ApplyBounds();
  First();
}

void TTable::CancelRange() {
  TDataSetWatch Watch(this);
  CheckBrowseMode();
  if (Watch.Gone() || !FRangeActive) return;
  FRangeActive = false;
  ApplyBounds();
  First();
}

void TTable::SetRange(const std::vector<Variant>& StartValues, const std::vector<Variant>& EndValues) {
  TDataSetWatch Watch(this);
  CheckBrowseMode();
  if (Watch.Gone()) return;
  SetKeyValues(kiRangeStart, StartValues.size(), FromVariants(StartValues));
  SetKeyValues(kiRangeEnd, EndValues.size(), FromVariants(EndValues));
  ApplyRange();
}

void TTable::GetBounds(Integer& Lo, Integer& Hi) {
  Lo = 0;
  Hi = Integer(FRows.size());
  TRecordBuffer Save = FKeyBuffer;
  auto Narrow = [&](TRecordBuffer Start, Integer StartCount, bool StartExcl, TRecordBuffer End, Integer EndCount,
                    bool EndExcl) {
    if (Start && StartCount > 0) {
      FKeyBuffer = Start;
      Lo = std::max(Lo, SearchKey(Start + HeaderSize, StartCount, StartExcl));
    }
    if (End && EndCount > 0) {
      FKeyBuffer = End;
      Hi = std::min(Hi, SearchKey(End + HeaderSize, EndCount, !EndExcl));
    }
  };
  if (FRangeActive)
    Narrow(FKeyBuffers[kiRangeStart], FKeyCounts[kiRangeStart], FKeyExclusive[kiRangeStart], FKeyBuffers[kiRangeEnd],
           FKeyCounts[kiRangeEnd], FKeyExclusive[kiRangeEnd]);
  if (FMasterActive) {
    if (FMasterEmpty) Hi = Lo;
    else Narrow(FKeyBuffers[3], FMasterCount, false, FKeyBuffers[3], FMasterCount, false);
  }
  FKeyBuffer = Save;
  if (Hi < Lo) Hi = Lo;
}

// --- master-detail -----------------------------------------------------------
void TTable::SetMasterSource(TDataSource* Value) {
  if (Value && Value->DataSet() == this) DatabaseError("Circular data link", this);
  FMasterLink->SetDataSource(Value);
}

void TTable::SetMasterFields(const String& Value) { FMasterLink->SetFieldNames(Value); }

void TTable::DoAfterPost() {
  if (FMasterLater) {
    // The master moved with this table's own post: the range follows it,
    // the posted record staying current while the range holds it.
    FMasterLater = false;
    bool Had = !IsEmpty() && ActiveBuffer();
    Int64 Posted = Had ? RowIdOf(ActiveBuffer()) : 0;
    MasterChanged(this);
    Integer I = Had ? RowIndexOf(Posted) : -1;
    if (I >= FLo && I < FHi && I != FIndex && State() == dsBrowse) {
      FIndex = I;
      Resync({});
    }
  }
  TDBDataSet::DoAfterPost();
}

void TTable::Notification(TComponent* AComponent, TOperation Operation) {
  TDBDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && FMasterLink && AComponent == FMasterLink->DataSource())
    FMasterLink->SetDataSource(nullptr);
}

void TTable::MasterChanged(TObject* Sender) {
  if (!Active()) return;
  if (FPosting) {
    // The master moved because of this table's own post (both show the
    // same table): its range follows once the post is done.
    FMasterLater = true;
    return;
  }
  CheckBrowseMode();
  const std::vector<TField*>& MF = FMasterLink->Fields();
  FMasterActive = FMasterLink->Active() && !MF.empty();
  if (FMasterActive) {
    if (MF.size() > FOrder.size()) DatabaseError("The index has fewer fields than MasterFields", this);
    TDataSet* Master = FMasterLink->DataSet();
    FMasterEmpty = !Master || Master->IsEmpty();
    FMasterCount = Integer(MF.size());
    if (!FMasterEmpty) {
      TRecordBuffer SaveKey = FKeyBuffer;
      FKeyBuffer = FKeyBuffers[3];
      InternalInitRecord(FKeyBuffer);
      TDataSetState Save = SetTempState(dsSetKey);
      try {
        for (size_t I = 0; I < MF.size(); ++I) FIndexFieldList[I]->SetAsVariant(MF[I]->GetAsVariant());
      } catch (...) {
        RestoreState(Save);
        FKeyBuffer = SaveKey;
        throw;
      }
      RestoreState(Save);
      FKeyBuffer = SaveKey;
    }
  }
  ApplyBounds();
  FIndex = FLo - 1;
  if (State() == dsBrowse) First();
}

void TTable::DoOnNewRecord() {
  if (FMasterActive && !FMasterEmpty) {
    const std::vector<TField*>& MF = FMasterLink->Fields();
    for (size_t I = 0; I < MF.size() && I < FIndexFieldList.size(); ++I)
      if (FIndexFieldList[I]->IsNull()) FIndexFieldList[I]->SetAsVariant(MF[I]->GetAsVariant());
  }
  TDBDataSet::DoOnNewRecord();
}

void TTable::GotoCurrent(TTable* Table) {
  CheckBrowseMode();
  Table->CheckBrowseMode();
  if (!SameText(Table->StoredName(), StoredName()) || Table->Database() != Database())
    DatabaseError("The tables are not the same table", this);
  SetBookmark(Table->GetBookmark());
}

Integer TTable::BatchMove(TBDEDataSet* ASource, TBatchMode AMode) {
  TBatchMove Move(nullptr);
  Move.SetSource(ASource);
  Move.SetDestination(this);
  Move.SetMode(AMode);
  Move.Execute();
  return Move.MovedCount();
}

}  // namespace vcl
