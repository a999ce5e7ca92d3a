// Result rows: the record buffer, the record cache and saved results.
#include <cstdlib>
#include <cstring>

#include "KxOspreyLib.h"
#include "KxOspreyLib.internal.h"
#include "SysUtils.h"

namespace kx {

using namespace osprey_detail;

// Keeps result rows in one record buffer, caches copies of them in a paged pool, and saves or
// loads the whole set. AllocateDataBuffer derives the record layout from the column descriptors
// and has to run before rows are added, fetched back or streamed, since those steps copy records
// by its length and slot offset. AddCurrentRecord copies the buffer into the pool and GetRecord
// copies a row back. Blob bytes live in separate heap blocks that slots at the end of each record
// point to; once a row is cached, its pool copy owns them and the buffer merely shares the
// pointers.
VCL_CLASS(TMemoryPool, TObject)
VCL_CLASS(TSQLResult, TSQLDA)

// ---------------------------------------------------------------------------
// TMemoryPool
//
// A page: link to the next (older) page, the count of its items in use, then
// per item a 2-byte offset of that header from the page start and the item's
// bytes. A free item's first bytes link it to the next free item.
// ---------------------------------------------------------------------------
namespace {
// Leaves room for the page link and the item count that NextPage and PageCountOf reach at the page
// start.
constexpr Integer PageHeader = 16;
constexpr Integer MaxPageBytes = 65536;  // item headers are 16-bit offsets
// A free item stores the link to the next one in its own bytes, so it can't be smaller than a
// pointer.
constexpr Integer MinItemSize = Integer(sizeof(void*));

char*& NextPage(char* Page) { return *reinterpret_cast<char**>(Page); }
int32_t& PageCountOf(char* Page) { return *reinterpret_cast<int32_t*>(Page + sizeof(char*)); }
char* NextFree(char* Item) { return Read<char*>(Item); }
void SetNextFree(char* Item, char* Next) { Write(Item, Next); }
// Steps back over the 2-byte header and then by the offset stored in it. The first item of a page
// starts at byte 18; its header at byte 16 holds 16, which leads back to byte 0.
char* PageOf(char* Item) { return Item - 2 - Read<uint16_t>(Item - 2); }
}  // namespace

TMemoryPool::TMemoryPool(Integer ItemSize, Integer ItemsInPage) {
  FItemSize = std::max(ItemSize, MinItemSize);
  FItemsInPage = std::max(ItemsInPage, 1);
  // Cuts the items per page so that each offset fits its 16-bit header. With items of 1000 bytes
  // and 100 per page, 100 * 1002 + 16 is too much, so 65520 / 1002 gives 65. An item too large for
  // such a page gets a page of its own, where the single offset is 16.
  if (Int64(FItemsInPage) * (FItemSize + 2) + PageHeader > MaxPageBytes)
    FItemsInPage = std::max<Integer>((MaxPageBytes - PageHeader) / (FItemSize + 2), 1);
  FPageSize = Cardinal(FItemsInPage * (FItemSize + 2) + PageHeader);
}

// Frees the pages only. Whatever the items point to, such as blob blocks, has to be released
// before; ClearRecords does so.
TMemoryPool::~TMemoryPool() {
  while (FPageList) {
    char* Next = NextPage(FPageList);
    std::free(FPageList);
    FPageList = Next;
  }
}

void TMemoryPool::AddPage() {
  char* Page = static_cast<char*>(std::malloc(FPageSize));
  if (!Page) throw EOutOfMemory("Out of memory");
  NextPage(Page) = FPageList;
  PageCountOf(Page) = 0;
  FPageList = Page;
  // The first item of the new page links to the old free list, so no free item is lost.
  char* Prev = FFreeList;
  for (Integer i = 0; i < FItemsInPage; ++i) {
    Integer Offset = PageHeader + i * (FItemSize + 2);
    Write<uint16_t>(Page + Offset, uint16_t(Offset));
    char* Item = Page + Offset + 2;
    // The previous item starts at Offset - (FItemSize + 2) + 2 from the page start, which is
    // Offset - FItemSize.
    SetNextFree(Item, i == 0 ? Prev : Page + Offset - FItemSize);
  }
  // The list head is the last item of the page, so New hands the items out from the page's end
  // towards its start.
  FFreeList = Page + PageHeader + (FItemsInPage - 1) * (FItemSize + 2) + 2;
}

void* TMemoryPool::New() {
  if (!FFreeList) AddPage();
  char* Item = FFreeList;
  // The link has to be read now, because the caller's data will overwrite it.
  FFreeList = NextFree(Item);
  PageCountOf(PageOf(Item)) += 1;
  // FItems keeps the order of the calls, which makes an item's position its record index.
  FItems.push_back(Item);
  return Item;
}

// Gives an item back to the free list and sets the caller's pointer to null; a null pointer is
// ignored. The search runs from the newest item, so giving back recent ones is quick. The items
// after the removed one move down by one index.
void TMemoryPool::Dispose(void*& Item) {
  if (!Item) return;
  char* P = static_cast<char*>(Item);
  auto It = std::find(FItems.rbegin(), FItems.rend(), Item);
  // An item handed back twice (or never handed out) would enter the free list twice.
  if (It == FItems.rend()) throw EInvalidPointer("Invalid pointer operation");
  // base() of a reverse iterator points one element past it, hence the step by one before the
  // conversion.
  FItems.erase(std::next(It).base());
  PageCountOf(PageOf(P)) -= 1;
  // The link overwrites the item's first bytes, so anything the record owns must be released
  // beforehand.
  SetNextFree(P, FFreeList);
  FFreeList = P;
  Item = nullptr;
}

// Takes the items of a page out of the free list before the page is freed. The page must have no
// item in use: then all its items are in the list, and the walk can stop once FItemsInPage of them
// are removed.
void TMemoryPool::CleanFreeList(void* Page) {
  char* Start = static_cast<char*>(Page);
  char* End = Start + FPageSize;
  Integer Removed = 0;
  char* Prev = nullptr;  // the last kept item; its link is copied, items are unaligned
  char* Item = FFreeList;
  while (Item && Removed < FItemsInPage) {
    char* Next = NextFree(Item);
    if (Item >= Start && Item < End) {
      if (Prev) {
        SetNextFree(Prev, Next);
      } else {
        FFreeList = Next;
      }
      ++Removed;
    } else {
      Prev = Item;
    }
    Item = Next;
  }
}

Integer TMemoryPool::RemoveUnusedPages() {
  Integer Freed = 0;
  // Link points at the pointer that leads to the current page, so the list head and later pages
  // are unlinked in the same way.
  char** Link = &FPageList;
  while (*Link) {
    char* Page = *Link;
    if (PageCountOf(Page) == 0) {
      *Link = NextPage(Page);
      // Must come before the free, because the links it follows lie inside this page.
      CleanFreeList(Page);
      std::free(Page);
      ++Freed;
    } else {
      Link = &NextPage(Page);
    }
  }
  return Freed;
}

Integer TMemoryPool::PageCount() const {
  Integer N = 0;
  for (char* P = FPageList; P; P = NextPage(P)) ++N;
  return N;
}

// Index 0 is the newest page, since AddPage puts pages in front. An index outside the list gives
// -1, which differs from 0 for a page without used items.
Integer TMemoryPool::PageUsageCount(Integer Index) const {
  char* P = FPageList;
  for (Integer i = 0; P && i < Index; ++i) P = NextPage(P);
  return P && Index >= 0 ? PageCountOf(P) : -1;
}

void* TMemoryPool::GetItems(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FItems[size_t(Index)];
}

// ---------------------------------------------------------------------------
// TSQLResult
// ---------------------------------------------------------------------------
TSQLResult::TSQLResult(SmallInt Fields, bool CachedFetch, bool FetchBlobs, Cardinal BufferChunks)
    : FCachedFetch(CachedFetch), FFetchBlobs(FetchBlobs), FBufferChunks(BufferChunks) {
  // A negative field count is taken as 0. ResizeArea accepts 0, whereas SetAllocatedFields would
  // make one entry of it.
  ResizeArea(Word(std::max<SmallInt>(Fields, 0)));
}

// ClearRecords frees the blobs of cached rows first. The buffer frees blobs of its own only
// without caching, when no pool row owns them.
TSQLResult::~TSQLResult() {
  ClearRecords();
  if (FFetchBlobs && !FCachedFetch && FDataBuffer) FreeBlobs(FDataBuffer);
  std::free(FDataBuffer);
}

void TSQLResult::AllocateDataBuffer() {
  // Cached rows keep the old layout: the new one cannot read them.
  if (FMemoryPool) ClearRecords();
  // Blob data the record buffer owns goes with its old layout.
  if (FDataBuffer && FFetchBlobs && !FCachedFetch && !FMemoryPool) FreeBlobs(FDataBuffer);
  Cardinal Length = 0;
  FBlobArray.clear();
  // Offsets are collected first and turned into addresses at the end, because realloc may move the
  // buffer.
  std::vector<Cardinal> DataAt(size_t(FXSQLDA->sqln)), IndAt(size_t(FXSQLDA->sqln));
  for (Word i = 0; i < Word(FXSQLDA->sqln); ++i) {
    XSQLVAR& V = Var(i);
    // Varying text has a 2-byte length in front of its characters, which sqllen leaves out. A
    // nullable integer of 4 bytes followed by a nullable varying text of 10 gives data at 0,
    // indicator at 4, data at 6, indicator at 18 and a length of 20.
    Cardinal Size = Cardinal(Word(V.sqllen)) + ((V.sqltype & ~1) == SQL_VARYING ? 2 : 0);
    DataAt[i] = Length;
    Length += Size;
    // The low bit of sqltype marks a nullable column. Only such a column gets an indicator, right
    // after its data.
    IndAt[i] = (V.sqltype & 1) ? Length : Cardinal(-1);
    if (V.sqltype & 1) Length += 2;
    if (FFetchBlobs && (V.sqltype & ~1) == SQL_BLOB) FBlobArray.push_back(i);
  }
  // The slots are pointer-aligned so that they can be reached in place.
  if (!FBlobArray.empty()) Length = (Length + 7) & ~Cardinal(7);
  Cardinal SlotsAt = Length;
  Length += Cardinal(FBlobArray.size() * sizeof(TBlobSlot));
  // At least one byte is requested, because realloc with size 0 may return null without being out
  // of memory. After a failure FDataBuffer still holds the old block.
  char* Buffer = static_cast<char*>(std::realloc(FDataBuffer, std::max<Cardinal>(Length, 1)));
  if (!Buffer) throw EOutOfMemory("Out of memory");
  // Zeroed slots hold null pointers, so FreeBlobs can run before any blob has been fetched.
  std::memset(Buffer, 0, std::max<Cardinal>(Length, 1));
  FDataBuffer = Buffer;
  FDataBufferLength = Length;
  FBlobsIndex = Buffer + SlotsAt;
  for (Word i = 0; i < Word(FXSQLDA->sqln); ++i) {
    Var(i).sqldata = Buffer + DataAt[i];
    Var(i).sqlind = IndAt[i] == Cardinal(-1) ? nullptr : reinterpret_cast<int16_t*>(Buffer + IndAt[i]);
  }
}

// Pos counts blob columns, as FBlobArray does, and is not a column index; GetBlobIndex converts
// one to the other.
TBlobSlot& TSQLResult::BlobSlot(Word Pos) const {
  return reinterpret_cast<TBlobSlot*>(FBlobsIndex)[Pos];
}

Integer TSQLResult::AddCurrentRecord() {
  // The pool is created with the first row, when the layout and so the item size are settled.
  if (!FMemoryPool) FMemoryPool = new TMemoryPool(Integer(FDataBufferLength), Integer(FBufferChunks));
  void* Item = FMemoryPool->New();
  // Blob pointers are copied but not the blocks, so from here on the pool row owns them.
  std::memcpy(Item, FDataBuffer, FDataBufferLength);
  FCurrentRecord = FMemoryPool->GetCount() - 1;
  return FCurrentRecord;
}

// Works on the buffer or on a pool row, as both have the slots at the same offset. Slots are
// copied out and back because pool items are unaligned. Each slot is written back empty, so a
// second call frees nothing twice.
void TSQLResult::FreeBlobs(void* Record) const {
  char* Slots = static_cast<char*>(Record) + (FBlobsIndex - FDataBuffer);
  for (size_t i = 0; i < FBlobArray.size(); ++i) {
    TBlobSlot S = Read<TBlobSlot>(Slots + i * sizeof(TBlobSlot));
    std::free(S.Data);  // an empty blob may still hold a block
    Write(Slots + i * sizeof(TBlobSlot), TBlobSlot{0, nullptr});
  }
}

void TSQLResult::ClearRecords() {
  FEndOfData = false;
  if (!FMemoryPool) return;
  // Blobs go before the pool, since the slots that lead to them lie in its pages.
  if (FFetchBlobs) {
    for (Integer i = 0; i < FMemoryPool->GetCount(); ++i) FreeBlobs(FMemoryPool->GetItems(i));
    // The record buffer only shared the pointers of a cached row.
    if (FDataBuffer && !FBlobArray.empty())
      for (Word p = 0; p < FBlobArray.size(); ++p) BlobSlot(p) = {0, nullptr};
  }
  delete FMemoryPool;
  FMemoryPool = nullptr;
}

// Copies a cached row into the record buffer, so the addresses in the descriptors stay valid.
// Without a cache, or when the row is already current, nothing happens. A bad index raises in
// GetItems before the buffer changes.
void TSQLResult::GetRecord(Integer Index) {
  if (Index == FCurrentRecord || !FMemoryPool) return;
  std::memcpy(FDataBuffer, FMemoryPool->GetItems(Index), FDataBufferLength);
  FCurrentRecord = Index;
}

Integer TSQLResult::GetRecordCount() const { return FMemoryPool ? FMemoryPool->GetCount() : 0; }
Integer TSQLResult::GetCurrentRecord() const { return FMemoryPool ? FCurrentRecord : -1; }

// With cached rows the end is a matter of position: after a complete fetch of 3 rows, row 0 gives
// false and row 2 gives true. Without them the end of the data alone decides.
bool TSQLResult::GetEof() const {
  if (!FEndOfData) return false;
  if (FCachedFetch && GetRecordCount() > 0) return FCurrentRecord == GetRecordCount() - 1;
  return true;
}

bool TSQLResult::GetBof() const { return FCurrentRecord == 0 || GetRecordCount() == 0; }

// Comparing each column with its neighbour is enough to show that all share one relation. A single
// difference, apart from letter case, gives an empty name.
String TSQLResult::GetUniqueRelationName() const {
  if (FXSQLDA->sqln < 1) return String();
  for (Word i = 0; i + 1 < Word(FXSQLDA->sqln); ++i) {
    if (Var(i).relname_length != Var(i + 1).relname_length || !SameText(GetRelName(i), GetRelName(i + 1)))
      return String();
  }
  return GetRelName(0);
}

// Translates a column index into a slot position: if columns 1 and 4 are blobs, column 4 gives 1.
// A column that is no blob raises, as does a result set up without blob fetching.
Word TSQLResult::GetBlobIndex(Word Index) const {
  if (!FFetchBlobs) throw Exception(EOsprey_FETCHBLOBNOTSET);
  for (Word i = 0; i < FBlobArray.size(); ++i)
    if (FBlobArray[i] == Index) return i;
  throw Exception(Format(EOsprey_BLOBFIELDNOTFOUND, {Integer(Index)}));
}

const TBlobSlot& TSQLResult::SlotOf(Word Index) const {
  // Checked first, so that a column out of range reports that and not a missing blob.
  CheckRange(Index);
  return BlobSlot(GetBlobIndex(Index));
}

Cardinal TSQLResult::GetBlobSize(Word Index) const { return SlotOf(Index).Size; }

void TSQLResult::ReadBlob(Word Index, String& Str) const {
  const TBlobSlot& S = SlotOf(Index);
  Str.assign(static_cast<const char*>(S.Data), S.Size);
}

void TSQLResult::ReadBlob(Word Index, TStream* Stream) const {
  const TBlobSlot& S = SlotOf(Index);
  // As a read from the server: from the stream's start, not cut.
  Stream->Seek(0, soBeginning);
  if (S.Size > 0) Stream->WriteBuffer(S.Data, S.Size);
  // Leaves the stream at its start, ready for the caller to read.
  Stream->Seek(0, soBeginning);
}

void TSQLResult::ReadBlob(Word Index, Variant& Value) const {
  const TBlobSlot& S = SlotOf(Index);
  // An empty blob gives the bounds 0 to -1, an array without elements, and the lock below is
  // skipped.
  Value = VarArrayCreate({0, Integer(S.Size) - 1}, varByte);
  if (S.Size > 0) {
    std::memcpy(VarArrayLock(Value), S.Data, S.Size);
    VarArrayUnlock(Value);
  }
}

void TSQLResult::ReadBlob(Word Index, WideString& Str) const {
  const TBlobSlot& S = SlotOf(Index);
  // The bytes are taken as 16-bit units as they stand, and an odd last byte is dropped: 5 bytes
  // give 2 characters.
  Str.assign(S.Size / 2, u'\0');
  if (!Str.empty()) std::memcpy(Str.data(), S.Data, Str.size() * 2);
}

// Data must have room for GetBlobSize(Index) bytes.
void TSQLResult::ReadBlob(Word Index, void* Data) const {
  const TBlobSlot& S = SlotOf(Index);
  if (S.Size > 0) std::memcpy(Data, S.Data, S.Size);
}

String TSQLResult::GetAsString(Word Index) const {
  CheckRange(Index);
  // The inherited getter raises a cast error for a blob column, so blobs are handled here and
  // other types are passed on.
  if (GetSQLType(Index) != SQL_BLOB) return TSQLDA::GetAsString(Index);
  // Null is answered before ReadBlob, which would raise if blobs were not fetched.
  if (GetIsNull(Index)) return String();
  String S;
  ReadBlob(Index, S);
  return S;
}

WideString TSQLResult::GetAsWideString(Word Index) const {
  CheckRange(Index);
  if (GetSQLType(Index) != SQL_BLOB) return TSQLDA::GetAsWideString(Index);
  if (GetIsNull(Index)) return WideString();
  WideString S;
  ReadBlob(Index, S);
  return S;
}

Variant TSQLResult::GetAsVariant(Word Index) const {
  CheckRange(Index);
  if (GetSQLType(Index) != SQL_BLOB) return TSQLDA::GetAsVariant(Index);
  if (GetIsNull(Index)) return Null();
  Variant V;
  ReadBlob(Index, V);
  return V;
}

// ---------------------------------------------------------------------------
// Saved results
//
// All integers little-endian: CachedFetch (1), FetchBlobs (1), sqln (2); the
// descriptor area in its 32-bit form (20-byte header, 152 bytes per entry,
// the data and indicator addresses written as 0); the row count (4); each
// row's data bytes (the record without its blob slots), then per blob column
// its size (4) and its bytes.
// ---------------------------------------------------------------------------
namespace {
constexpr int PortableHeader = 20;
// Four 2-byte numbers, two 4-byte addresses and four names of 2 + 32 bytes: 8 + 8 + 136 = 152.
constexpr int PortableEntry = 152;

template <class T>
void Put(String& B, T V) {
  for (size_t i = 0; i < sizeof(T); ++i) B += char((uint64_t(V) >> (8 * i)) & 0xFF);
}
template <class T>
T Get(const char*& P) {
  // Assembles the value from its low byte up, whatever the machine's byte order, and moves P past
  // it. The caller makes sure that enough bytes are there.
  uint64_t V = 0;
  for (size_t i = 0; i < sizeof(T); ++i) V |= uint64_t(Byte(*P++)) << (8 * i);
  return T(V);
}
void PutName(String& B, int16_t Len, const char* Chars) {
  Put<int16_t>(B, Len);
  // The full 32 characters are written whatever the length, which keeps each entry the same size.
  B.append(Chars, 32);
}
void GetName(const char*& P, int16_t& Len, char* Chars) {
  // The stored length is forced into the field's 32 characters.
  Len = std::clamp<int16_t>(Get<int16_t>(P), 0, 32);
  std::memcpy(Chars, P, 32);
  P += 32;
}
// The bytes the getters read from an entry's data of type T; 0 for text, whose
// getters keep to sqllen, and for types no getter reads.
Word DataWidth(Word T) {
  switch (T) {
    case SQL_BOOLEAN: return 1;
    case SQL_SHORT: return 2;
    case SQL_LONG:
    case SQL_FLOAT:
    case SQL_D_FLOAT:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: return 4;
    case SQL_INT64:
    case SQL_QUAD:
    case SQL_DOUBLE:
    case SQL_TIMESTAMP:
    case SQL_BLOB:
    case SQL_ARRAY: return 8;
    default: return 0;
  }
}
}  // namespace

void TSQLResult::SaveToStream(TStream* Stream) const {
  String B;
  Put<uint8_t>(B, FCachedFetch ? 1 : 0);
  Put<uint8_t>(B, FFetchBlobs ? 1 : 0);
  Put<uint16_t>(B, uint16_t(FXSQLDA->sqln));
  Put<int16_t>(B, FXSQLDA->version);
  B.append(FXSQLDA->sqldaid, 8);
  // Filler between the 8-byte identifier and the 4-byte area size; LoadFromStream skips both.
  Put<uint16_t>(B, 0);
  // The size of the saved form, not of the area in memory: 3 columns give 20 + 3 * 152 = 476.
  Put<int32_t>(B, PortableHeader + PortableEntry * FXSQLDA->sqln);
  Put<int16_t>(B, FXSQLDA->sqln);
  Put<int16_t>(B, FXSQLDA->sqld);
  for (Word i = 0; i < Word(FXSQLDA->sqln); ++i) {
    const XSQLVAR& V = Var(i);
    Put<int16_t>(B, V.sqltype);
    Put<int16_t>(B, V.sqlscale);
    Put<int16_t>(B, V.sqlsubtype);
    Put<int16_t>(B, V.sqllen);
    Put<uint32_t>(B, 0);
    Put<uint32_t>(B, 0);
    PutName(B, V.sqlname_length, V.sqlname);
    PutName(B, V.relname_length, V.relname);
    PutName(B, V.ownname_length, V.ownname);
    PutName(B, V.aliasname_length, V.aliasname);
  }
  // Only cached rows are saved, so a result without a cache writes a count of 0.
  Integer Rows = GetRecordCount();
  Put<int32_t>(B, Rows);
  Stream->WriteBuffer(B.data(), Int64(B.size()));
  // The slots are left out, as their pointers mean nothing outside this process; sizes and bytes
  // follow each row instead.
  Cardinal DataBytes = Cardinal(FBlobsIndex - FDataBuffer);
  for (Integer r = 0; r < Rows; ++r) {
    const char* Row = static_cast<const char*>(FMemoryPool->GetItems(r));
    Stream->WriteBuffer(Row, DataBytes);
    for (size_t p = 0; p < FBlobArray.size(); ++p) {
      TBlobSlot S = Read<TBlobSlot>(Row + DataBytes + p * sizeof(TBlobSlot));
      String Size;
      Put<uint32_t>(Size, S.Size);
      Stream->WriteBuffer(Size.data(), 4);
      if (S.Size > 0) Stream->WriteBuffer(S.Data, S.Size);
    }
  }
}

void TSQLResult::LoadFromStream(TStream* Stream) {
  ClearRecords();
  // Old blobs are freed while FFetchBlobs, FBlobArray and the slot offset still describe them; the
  // lines below replace these.
  if (!FCachedFetch && FFetchBlobs && FDataBuffer) FreeBlobs(FDataBuffer);
  char Head[4];
  Stream->ReadBuffer(Head, 4);
  const char* P = Head;
  bool Cached = Get<uint8_t>(P) != 0;
  bool Blobs = Get<uint8_t>(P) != 0;
  uint16_t Count = Get<uint16_t>(P);
  // sqln is a signed 16-bit number, so a larger count would turn negative.
  if (Count > 0x7FFF) throw EReadError("Saved result has an invalid column count.");
  String Area(size_t(PortableHeader + PortableEntry * Count), '\0');
  Stream->ReadBuffer(Area.data(), Int64(Area.size()));
  FCachedFetch = Cached;
  FFetchBlobs = Blobs;
  // A count of 0 still allocates one entry, so the loops over saved columns run to Count and not
  // to sqln.
  SetAllocatedFields(Count);
  // Nothing of the previous description survives, also in the entry kept for an empty area.
  std::memset(FXSQLDA->sqlvar, 0, sizeof(XSQLVAR) * size_t(FXSQLDA->sqln));
  P = Area.data();
  FXSQLDA->version = Get<int16_t>(P);
  std::memcpy(FXSQLDA->sqldaid, P, 8);
  P += 8 + 2 + 4;
  P += 2;  // sqln: the entry count above holds
  FXSQLDA->sqld = std::clamp<int16_t>(Get<int16_t>(P), 0, int16_t(FXSQLDA->sqln));
  for (Word i = 0; i < Count; ++i) {
    XSQLVAR& V = Var(i);
    V.sqltype = Get<int16_t>(P);
    V.sqlscale = Get<int16_t>(P);
    V.sqlsubtype = Get<int16_t>(P);
    V.sqllen = Get<int16_t>(P);
    P += 8;
    GetName(P, V.sqlname_length, V.sqlname);
    GetName(P, V.relname_length, V.relname);
    GetName(P, V.ownname_length, V.ownname);
    GetName(P, V.aliasname_length, V.aliasname);
    // The getters read a whole value of the entry's type from its data.
    if (Word(V.sqllen) < DataWidth(Word(V.sqltype) & ~Word(1))) {
      // Clears the entries read so far, so that no half-loaded description stays behind the
      // exception.
      std::memset(FXSQLDA->sqlvar, 0, sizeof(XSQLVAR) * size_t(FXSQLDA->sqln));
      throw EReadError("Saved result has an invalid column description.");
    }
  }
  // Needs the complete descriptors, and sets up the buffer that the rows are read into.
  AllocateDataBuffer();
  char RowsBytes[4];
  Stream->ReadBuffer(RowsBytes, 4);
  P = RowsBytes;
  Integer Rows = Get<int32_t>(P);
  // Rows without columns cannot come from a fetch, and their count alone bounds nothing.
  if (Rows < 0 || (Rows > 0 && Count == 0)) throw EReadError("Saved result has an invalid row count.");
  // An empty saved result keeps the page size it had.
  if (Rows > 0) FBufferChunks = Cardinal(Rows);
  Cardinal DataBytes = Cardinal(FBlobsIndex - FDataBuffer);
  for (Integer r = 0; r < Rows; ++r) {
    Stream->ReadBuffer(FDataBuffer, DataBytes);
    // The slots still hold the previous row's pointers, which the pool owns now. If they stayed,
    // the handler below would free that row's blobs.
    for (Word p = 0; p < FBlobArray.size(); ++p) BlobSlot(p) = {0, nullptr};
    try {
      for (Word p = 0; p < FBlobArray.size(); ++p) {
        char SizeBytes[4];
        Stream->ReadBuffer(SizeBytes, 4);
        const char* Q = SizeBytes;
        Cardinal Size = Get<uint32_t>(Q);
        if (Size == 0) continue;
        // Compared with what the stream has left before allocating, so that a damaged size does
        // not ask for up to 4 GB.
        if (Int64(Size) > Stream->Size() - Stream->Position())
          throw EReadError("Saved result ends inside a blob.");
        void* Data = std::malloc(Size);
        if (!Data) throw EOutOfMemory("Out of memory");
        // Stored before the read, so that the handler frees the block if the read fails.
        BlobSlot(p) = {Size, Data};
        Stream->ReadBuffer(Data, Size);
      }
    } catch (...) {
      // Frees only the row in progress; the rows already added belong to the pool.
      FreeBlobs(FDataBuffer);
      throw;
    }
    AddCurrentRecord();
  }
  // The last loaded row is the current one, so a cached result reports its end until GetRecord
  // moves back.
  FEndOfData = true;
}

}  // namespace kx
