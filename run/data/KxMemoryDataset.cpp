// The memory dataset: records, buffers, opening, navigation, bookmarks,
// field access, posting with change tracking, filtering and blob streams.
// Sorting, locating, loading and applying changes are in
// KxMemoryDataset.apply.cpp.
#include "KxMemoryDataset.h"
#include "KxMemoryDataset.internal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>

#include "db/BDE.h"
#include "db/DBConsts.h"
#include "KxDBUtils.h"
#include "KxData.internal.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

namespace kx {

// Records are kept packed in a store and widened into fixed-size buffers whenever fields are read
// or written. Each record has an ID that maps to a slot; the store's Order lists the slots in
// table sequence, and FRecordPos is an index into it shared by navigation, filtering, posting and
// deleting. CalcRecordSize derives offsets and codecs from the field definitions and
// InitBufferPointers places the other buffer parts behind them, so both must run before a buffer
// is allocated. GetRecord moves FRecordPos and loads a buffer, field access edits it, and
// InternalPost packs it back.
VCL_ENUM(TApplyMode, amNone, amAppend, amMerge)
VCL_ENUM(TRecordStatus, rsOriginal, rsUpdated, rsInserted, rsDeleted)
VCL_ENUM(TLoadMode, lmCopy, lmAppend)
VCL_ENUM(TSaveLoadState, slsNone, slsLoading, slsSaving)

VCL_CLASS_EX(TKxMemoryRecord, TPersistent, nullptr, (void)0)
VCL_CLASS_EX(TKxMemBlobStream, TStream, nullptr, (void)0)
VCL_CLASS_EX(TKxMemoryData, TDataSet, &DefaultFactory<TKxMemoryData>, {
  RegisterEventType("TApplyRecordEvent", TApplyRecordEvent::Signature());
  Published<TKxMemoryData>(Rec)
      .Prop("Active", &TKxMemoryData::GetActive, &TKxMemoryData::SetActive).Default(0)
      .Prop("AutoCalcFields", &TKxMemoryData::GetAutoCalcFields, &TKxMemoryData::SetAutoCalcFields).Default(1)
      .Prop("Capacity", &TKxMemoryData::GetCapacity, &TKxMemoryData::SetCapacity).Default(0)
      .Prop("Filtered", &TKxMemoryData::GetFiltered, &TKxMemoryData::SetFiltered).Default(0)
      .Prop("FieldDefs", &TKxMemoryData::FieldDefs, &TKxMemoryData::SetFieldDefs)
      .Prop("ObjectView", &TKxMemoryData::GetObjectView, &TKxMemoryData::SetObjectView).Default(0)
      .Prop("DataSet", &TKxMemoryData::GetDataSet, &TKxMemoryData::SetDataSet)
      .Prop("DataSetClosed", &TKxMemoryData::GetDataSetClosed, &TKxMemoryData::SetDataSetClosed).Default(1)
      .Prop("KeyFieldNames", &TKxMemoryData::GetKeyFieldNames, &TKxMemoryData::SetKeyFieldNames)
      .Prop("LoadStructure", &TKxMemoryData::GetLoadStructure, &TKxMemoryData::SetLoadStructure).Default(0)
      .Prop("LoadRecords", &TKxMemoryData::GetLoadRecords, &TKxMemoryData::SetLoadRecords).Default(0)
      .Prop("ApplyMode", &TKxMemoryData::GetApplyMode, &TKxMemoryData::SetApplyMode).Default(amNone)
      .Prop("ExactApply", &TKxMemoryData::GetExactApply, &TKxMemoryData::SetExactApply).Default(0)
      .Prop("AutoIncAsInteger", &TKxMemoryData::GetAutoIncAsInteger, &TKxMemoryData::SetAutoIncAsInteger)
      .Default(0)
      .Prop("BeforeApply", &TKxMemoryData::GetBeforeApply, &TKxMemoryData::SetBeforeApply)
      .Prop("AfterApply", &TKxMemoryData::GetAfterApply, &TKxMemoryData::SetAfterApply)
      .Prop("BeforeApplyRecord", &TKxMemoryData::GetBeforeApplyRecord, &TKxMemoryData::SetBeforeApplyRecord)
      .Prop("AfterApplyRecord", &TKxMemoryData::GetAfterApplyRecord, &TKxMemoryData::SetAfterApplyRecord)
      .Prop("BeforeOpen", &TDataSet::BeforeOpen)
      .Prop("AfterOpen", &TDataSet::AfterOpen)
      .Prop("BeforeClose", &TDataSet::BeforeClose)
      .Prop("AfterClose", &TDataSet::AfterClose)
      .Prop("BeforeInsert", &TDataSet::BeforeInsert)
      .Prop("AfterInsert", &TDataSet::AfterInsert)
      .Prop("BeforeEdit", &TDataSet::BeforeEdit)
      .Prop("AfterEdit", &TDataSet::AfterEdit)
      .Prop("BeforePost", &TDataSet::BeforePost)
      .Prop("AfterPost", &TDataSet::AfterPost)
      .Prop("BeforeCancel", &TDataSet::BeforeCancel)
      .Prop("AfterCancel", &TDataSet::AfterCancel)
      .Prop("BeforeDelete", &TDataSet::BeforeDelete)
      .Prop("AfterDelete", &TDataSet::AfterDelete)
      .Prop("BeforeScroll", &TDataSet::BeforeScroll)
      .Prop("AfterScroll", &TDataSet::AfterScroll)
      .Prop("OnCalcFields", &TDataSet::OnCalcFields)
      .Prop("OnDeleteError", &TDataSet::OnDeleteError)
      .Prop("OnEditError", &TDataSet::OnEditError)
      .Prop("OnFilterRecord", &TKxMemoryData::GetOnFilterRecord, &TKxMemoryData::SetOnFilterRecord)
      .Prop("OnNewRecord", &TDataSet::OnNewRecord)
      .Prop("OnPostError", &TDataSet::OnPostError);
})

namespace {

// The lowest 32-bit value, written as a subtraction because 2147483648 does not fit an int
// literal. It stands for "no record": IDs count up from it, so the first record after a clear gets
// -2147483647.
constexpr Integer NoID = -2147483647 - 1;

// The range test relies on the order of the TFieldType enumerators. Blob fields take no room in
// the inline record block; their contents are String objects kept beside it.
bool IsBlobType(TFieldType T) {
  return (T >= ftBlob && T <= ftTypedBinary) || T == ftOraBlob || T == ftOraClob;
}

// CheckStructure deletes definitions of types outside these ranges, while InitFieldDefsFromFields
// raises for them, so a type added here also needs a fitting case in ValueSize.
bool IsSupportedType(TFieldType T) {
  return (T >= ftString && T <= ftTypedBinary) || (T >= ftFixedChar && T <= ftADT) ||
         (T >= ftOraBlob && T <= ftVariant) || T == ftGuid || T == ftFMTBcd;
}

// Bytes of an inline value after its flag byte.
Integer ValueSize(TFieldType T, Integer Size) {
  // CalcRecordSize adds the flag byte to these sizes. With Size 10, a string takes 11 bytes
  // (characters and a NUL), and a wide string takes 22 (a two-byte count and 20 bytes of
  // characters).
  switch (T) {
    case ftString: case ftFixedChar: return Size + 1;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftDate: case ftTime: case ftAutoInc: return 4;
    case ftFloat: case ftCurrency: case ftDateTime: case ftLargeint: return 8;
    case ftBCD: case ftFMTBcd: return Integer(sizeof(TBcd));
    case ftBytes: return Size;
    case ftVarBytes: return Size + 2;
    case ftWideString: return 2 * Size + 2;
    case ftGuid: return 39;
    default: return 0;  // ftADT: the flag only; variants are kept beside the block
  }
}

// Rounds up to a multiple of 16: 30 becomes 32, and 32 stays 32.
constexpr size_t Align16(size_t N) { return (N + 15) & ~size_t(15); }

}  // namespace

// ===========================================================================
// The record store
// ===========================================================================
bool TKxMemoryData::TRecordStore::SetLayout(std::vector<TSlotCodec> NewCodecs, std::uint32_t NewRecordSize) {
  // Takes over new codecs and derives from them where each field lies in a packed record and which
  // copy steps Encode runs. The result tells whether the layout differs; StoredOfs is left out of
  // the comparison because it is derived here.
  auto Same = [](const TSlotCodec& A, const TSlotCodec& B) {
    return A.Kind == B.Kind && A.BufOfs == B.BufOfs && A.ValueSize == B.ValueSize;
  };
  // This has to be worked out before the codecs are moved, since both the old and the new ones are
  // needed.
  const bool Changed = NewRecordSize != RecordSize ||
                       !std::equal(NewCodecs.begin(), NewCodecs.end(), Codecs.begin(), Codecs.end(), Same);
  Codecs = std::move(NewCodecs);
  RecordSize = NewRecordSize;
  Sorted = false;
  Inline.clear();
  FirstWalk = 0;
  // A field has a fixed place in the packed record only up to and including the first one of
  // variable length. For Integer, String, Integer the stored offsets are 0, 5 and -1, and -1 means
  // the place must be found by walking the record.
  std::int32_t Ofs = 0;
  bool Known = true;
  for (std::uint32_t Pos = 0; Pos < Codecs.size(); ++Pos) {
    TSlotCodec& C = Codecs[Pos];
    C.StoredOfs = -1;
    if (C.Kind == TSlotKind::None) continue;
    if (Known) {
      C.StoredOfs = Ofs;
    } else if (FirstWalk == 0) {
      // FirstWalk becomes the index in Inline of the first field without a fixed place. Zero can
      // serve as "not set" because the first inline field starts at offset 0 and so has a known
      // place.
      FirstWalk = Inline.size();
    }
    Inline.push_back(Pos);
    if (C.Kind == TSlotKind::Fixed) Ofs += std::int32_t(1 + C.ValueSize);
    else Known = false;
  }
  Steps.clear();
  for (const std::uint32_t Pos : Inline) {
    const TSlotCodec& C = Codecs[Pos];
    // Fixed fields that touch in the buffer are merged into one copy: two integers at 0 and 5
    // become a single step of 10 bytes. The size of a fixed step includes the flag byte, while
    // that of the other kinds does not.
    if (C.Kind == TSlotKind::Fixed && !Steps.empty() && Steps.back().Kind == TSlotKind::Fixed &&
        Steps.back().BufOfs + Steps.back().Size == C.BufOfs) {
      Steps.back().Size += 1 + C.ValueSize;
      continue;
    }
    Steps.push_back({C.Kind, C.BufOfs, C.Kind == TSlotKind::Fixed ? 1 + C.ValueSize : C.ValueSize, C.MaxCount});
  }
  // The image of an empty record, which NewSlot stores when it gets no buffer. The extra byte
  // keeps the array non-empty even when the table has blob fields alone and RecordSize is 0.
  Zero.assign(size_t(RecordSize) + 1, 0);
  return Changed;
}

// Packs the inline block of a buffer into Scratch and returns the packed length. Scratch is
// reused, so the result must be copied out before the next call.
size_t TKxMemoryData::TRecordStore::Encode(const Byte* Buffer) {
  // Sized for the worst case: a general text needs six bytes before its characters where the
  // buffer has one flag byte, so a step grows by at most five.
  Scratch.resize(size_t(RecordSize) + 6 * Steps.size() + 8);
  Byte* Out = Scratch.data();
  for (const TStep& St : Steps) {
    const Byte* S = Buffer + St.BufOfs;
    switch (St.Kind) {
      case TSlotKind::Fixed:
        SmallCopy(Out, S, St.Size);
        Out += St.Size;
        break;
      case TSlotKind::Text: {
        // The search is bounded by the value size, so a text without a NUL cannot run into the
        // next field. Characters behind the first NUL are not stored.
        const size_t N = strnlen(reinterpret_cast<const char*>(S + 1), St.Size);
        // One lead byte covers the common cases: 0 is a null text, and otherwise it is the length
        // plus one, so "abc" is stored as 4 and three characters, and a set but empty text as 1.
        // The limit keeps length plus one below TextGeneral, so the two forms cannot be confused.
        if (S[0] == 0 && N == 0) {
          *Out++ = 0;
        } else if (S[0] == 1 && N < size_t(TextGeneral) - 1) {
          *Out++ = Byte(N + 1);
          SmallCopy(Out, S + 1, N);
          Out += N;
        } else {
          // Another flag value, or a text too long for the short form.
          *Out++ = TextGeneral;
          *Out++ = S[0];
          // The length is written with memcpy because Out can stand at any address, with no
          // alignment for a 32-bit value.
          const std::uint32_t Len = std::uint32_t(N);
          std::memcpy(Out, &Len, sizeof Len);
          std::memcpy(Out + 4, S + 1, N);
          Out += 4 + N;
        }
        break;
      }
      case TSlotKind::Counted: {
        // The count sits one byte into the field and may be unaligned, hence the memcpy.
        std::uint16_t N;
        std::memcpy(&N, S + 1, sizeof N);
        // A count larger than the field is cut to its capacity, so the copy stays inside the
        // field. For a wide string of Size 10 the limit is 20 bytes.
        if (N > St.MaxCount) N = std::uint16_t(St.MaxCount);
        *Out++ = S[0];
        std::memcpy(Out, &N, sizeof N);
        std::memcpy(Out + 2, S + 3, N);
        Out += 2 + N;
        break;
      }
      case TSlotKind::None: break;
    }
  }
  return size_t(Out - Scratch.data());
}

// Returns a handle to a block of Units four-byte units: first a released block of exactly that
// size, otherwise the next part of the last chunk. Blocks are neither split nor joined.
std::uint32_t TKxMemoryData::TRecordStore::Alloc(std::uint32_t Units) {
  if (auto It = Free.find(Units); It != Free.end() && !It->second.empty()) {
    const std::uint32_t H = It->second.back();
    It->second.pop_back();
    ++LiveBlocks;
    return H;
  }
  // When the request does not fit, the rest of the last chunk stays unused and a new chunk is
  // started, because UsedUnits describes the last chunk alone.
  if (Chunks.empty() || UsedUnits + Units > ChunkUnits) {
    if (Chunks.size() >= MaxChunks) throw EOutOfMemory("The memory dataset's record store is full");
    // Not zero-filled: pages are taken as records fill them.
    Chunks.emplace_back(new Byte[ChunkUnits << 2]);
    UsedUnits = Chunks.size() == 1 ? 1 : 0;  // handle 0 names no record
  }
  // The chunk number goes in the bits above UnitBits and the unit offset below them. The very
  // first block is chunk 0, unit 1, so its handle is 1.
  const std::uint32_t H = std::uint32_t(((Chunks.size() - 1) << UnitBits) | UsedUnits);
  UsedUnits += Units;
  ++LiveBlocks;
  return H;
}

// Units must be the count the block was allocated with, since Alloc hands it out again under that
// size. When the last live block goes, the chunks are freed together, and the free lists must go
// with them because their handles point into those chunks.
void TKxMemoryData::TRecordStore::Release(std::uint32_t H, std::uint32_t Units) {
  if (--LiveBlocks == 0) {
    Chunks.clear();
    Free.clear();
    UsedUnits = 0;
    return;
  }
  Free[Units].push_back(H);
}

// Enters, replaces or, with H equal to 0, removes the handle of a slot. The table has two levels:
// the upper bits of the slot choose a block, made when first needed, and the lower bits choose the
// entry.
void TKxMemoryData::TRecordStore::SetHandle(std::uint32_t Slot, std::uint32_t H) {
  const size_t B = Slot >> IdBits;
  if (B >= Ids.size()) {
    // Removing a handle from a block that does not exist needs no work, and must not create the
    // block.
    if (!H) return;
    Ids.resize(B + 1);
  }
  TIdBlock& Block = Ids[B];
  if (!Block.Handles) {
    if (!H) return;
    // The parentheses zero the array, so entries not yet used read as "no record".
    Block.Handles.reset(new std::uint32_t[IdBlockSize]());
  }
  // The extras of a block are made when the first handle is set while HasExtras is on, which can
  // be later than the handles. If that allocation fails, a handle block without live entries is
  // released again before the exception goes on.
  if (HasExtras && !Block.Extras) {
    try {
      Block.Extras.reset(new TMemRecordExtras[IdBlockSize]);
    } catch (...) {
      if (Block.Live == 0) Block.Handles.reset();
      throw;
    }
  }
  std::uint32_t& Entry = Block.Handles[Slot & (IdBlockSize - 1)];
  // Live counts the non-zero entries, so it changes just when an entry goes from zero to set or
  // back. Replacing one handle by another leaves it alone.
  if (!Entry && H) ++Block.Live;
  else if (Entry && !H) --Block.Live;
  Entry = H;
  // A block whose records have all gone is given back.
  if (Block.Live == 0) {
    Block.Handles.reset();
    Block.Extras.reset();
  }
}

// Packs the buffer into the store under this slot, whether or not the slot already holds a record.
// Only the inline block is written; blobs and variants go through StoreExtras, and Order is left
// to Insert.
void TKxMemoryData::TRecordStore::Put(std::uint32_t Slot, const Byte* Buffer) {
  // A write can change a value the records were sorted by, so the sorted mark cannot be kept.
  Sorted = false;
  const size_t N = Encode(Buffer);
  const std::uint32_t Units = UnitsOf(N);
  const std::uint32_t Old = HandleOf(Slot);
  if (Old) {
    // The old size is worked out from the packed bytes themselves, so it has to be read before
    // they are overwritten. Equal unit counts allow a write in place, with the handle unchanged.
    const std::uint32_t OldUnits = UnitsOf(PackedSize(Ptr(Old)));
    if (OldUnits == Units) {
      std::memcpy(Ptr(Old), Scratch.data(), N);
      return;
    }
    // The old block stays until the new one is in place.
    const std::uint32_t H = Alloc(Units);
    std::memcpy(Ptr(H), Scratch.data(), N);
    SetHandle(Slot, H);
    Release(Old, OldUnits);
    return;
  }
  const std::uint32_t H = Alloc(Units);
  std::memcpy(Ptr(H), Scratch.data(), N);
  try {
    SetHandle(Slot, H);
  } catch (...) {
    // The block is not yet known to the table at this point, so it has to be returned here or it
    // would stay allocated with no slot naming it.
    Release(H, Units);
    throw;
  }
}

// Frees the packed record and the extras of a slot but leaves Order alone, so a listed record must
// be taken out with Erase as well. A slot without a record is ignored.
void TKxMemoryData::TRecordStore::Drop(std::uint32_t Slot) {
  const std::uint32_t H = HandleOf(Slot);
  if (!H) return;
  // The extras are reset first because SetHandle may free the whole block they lie in. If the
  // block stays for other records, this is what frees this record's strings and variants.
  if (TMemRecordExtras* E = ExtrasOf(Slot)) *E = TMemRecordExtras();
  const std::uint32_t Units = UnitsOf(PackedSize(Ptr(H)));
  SetHandle(Slot, 0);
  Release(H, Units);
}

// Drops the records but keeps the codecs and the Order array with its capacity, so refilling the
// table need not grow the array again.
void TKxMemoryData::TRecordStore::Clear() {
  Chunks.clear();
  Free.clear();
  UsedUnits = 0;
  LiveBlocks = 0;
  Ids.clear();
  Count = 0;
  Sorted = false;
  DropPositions();
}

// Order is plain realloc memory and must be freed with std::free. N must not be below Count, which
// SetCapacity checks. A failed realloc leaves the old block valid, so Order is assigned only after
// the test.
void TKxMemoryData::TRecordStore::Reserve(size_t N) {
  if (N == 0) {
    std::free(Order);
    Order = nullptr;
    Capacity = 0;
    return;
  }
  void* P = std::realloc(Order, N * sizeof(std::uint32_t));
  if (!P) throw std::bad_alloc();
  Order = static_cast<std::uint32_t*>(P);
  Capacity = N;
}

// Index may be from 0 to Count. Grow runs before anything is shifted, since it may move the array
// and the memmove needs room for one more entry.
void TKxMemoryData::TRecordStore::Insert(size_t Index, std::uint32_t Slot) {
  Sorted = false;
  Grow();
  std::memmove(Order + Index + 1, Order + Index, (Count - Index) * sizeof(std::uint32_t));
  Order[Index] = Slot;
  ++Count;
  // Count is already raised here, so equality means an append: with three records, index 3 gives 4
  // and 4. An append leaves the other positions as they were and just adds its own, while an
  // insert before the end shifts the later ones and drops the cache.
  if (Index + 1 != Count) {
    DropPositions();
  } else if (PositionsValid) {
    if (Slot >= Positions.size()) Positions.resize(size_t(Slot) + 1, ~std::uint32_t(0));
    Positions[Slot] = std::uint32_t(Index);
  }
}

// Takes the entry out of the sequence only; the packed record remains until Drop. Sorted is left
// as it is, because removing one record does not disturb the order of the rest.
void TKxMemoryData::TRecordStore::Erase(size_t Index) {
  std::memmove(Order + Index, Order + Index + 1, (Count - Index - 1) * sizeof(std::uint32_t));
  --Count;
  // The last record going leaves the other positions as they were.
  if (Index != Count || Count == 0) DropPositions();
}

// Rotates the range between the two places. Moving 1 to 3 turns A B C D into A C D B, and moving 3
// to 1 turns it into A D B C.
void TKxMemoryData::TRecordStore::Move(size_t From, size_t To) {
  Sorted = false;
  if (From < To) std::rotate(Order + From, Order + From + 1, Order + To + 1);
  else std::rotate(Order + To, Order + From, Order + From + 1);
  DropPositions();
}

// ===========================================================================
// TKxMemoryRecord
// ===========================================================================
struct TKxMemoryRecord::TOwnData {
  // The block and extras of a record object that is attached to a dataset but not in its list. A
  // listed record has its data in the store instead.
  std::vector<Byte> Data;
  TMemRecordExtras Extras;
};

// This form adds a new empty record to the end of the dataset's list, not just an object.
TKxMemoryRecord::TKxMemoryRecord(TKxMemoryData* MemoryData) : TKxMemoryRecord(MemoryData, true) {}

TKxMemoryRecord::TKxMemoryRecord(TKxMemoryData* MemoryData, bool UpdateParent) {
  SetMemoryData(MemoryData, UpdateParent);
}

// Wraps a record that is already stored, and adds nothing to the list. HandleOf registers the
// object in the Handles map.
TKxMemoryRecord::TKxMemoryRecord(TKxMemoryData* MemoryData, std::uint32_t Slot, Integer ID)
    : FMemoryData(MemoryData), FID(ID), FSlot(Slot) {}

// Freeing a listed record object also removes its record from the dataset, through ReleaseHandle.
// Code that deletes the object for its own reasons must clear FMemoryData first, as DeleteRecordAt
// does.
TKxMemoryRecord::~TKxMemoryRecord() { SetMemoryData(nullptr, false); }

Integer TKxMemoryRecord::GetIndex() const {
  // -1 covers both a detached record and one that is attached but not listed.
  return FMemoryData && FSlot != NoSlot ? FMemoryData->PositionOfSlot(FSlot) : -1;
}

void TKxMemoryRecord::SetIndex(Integer Value) {
  const Integer Current = GetIndex();
  // An unlisted record has no place to change, so the call is ignored rather than refused.
  if (Current < 0 || Current == Value) return;
  if (Value < 0 || Value >= FMemoryData->RecordsStored()) TList::Error(SListIndexError, Value);
  FMemoryData->FStore->Move(size_t(Current), size_t(Value));
}

// For a listed record this is an unpacked copy in FView, refreshed by each call, so earlier
// contents are overwritten and changes to it do not reach the store. An unlisted record returns
// its own block.
const Byte* TKxMemoryRecord::Data() const {
  if (!FMemoryData) return nullptr;
  std::vector<Byte>& Block = FSlot != NoSlot ? FView : FOwn->Data;
  // At least one byte is kept so that the returned pointer refers to real storage even when the
  // record size is 0.
  Block.resize(std::max<size_t>(size_t(FMemoryData->FRecordSize), 1), 0);
  if (FSlot != NoSlot) FMemoryData->ExpandRecord(FSlot, Block.data());
  return Block.data();
}

// For a listed record the reference goes straight into the store's extras and is good only while
// the record exists. If the store has no extras for the slot, the object's own set is returned,
// which RecordToBuffer reads only for an unlisted record.
TMemBlobArray& TKxMemoryRecord::Blobs() {
  if (FMemoryData && FSlot != NoSlot)
    if (TMemRecordExtras* E = FMemoryData->FStore->ExtrasOf(FSlot)) return E->Blobs;
  if (!FOwn) FOwn = std::make_unique<TOwnData>();
  return FOwn->Extras.Blobs;
}

std::vector<Variant>& TKxMemoryRecord::Variants() {
  if (FMemoryData && FSlot != NoSlot)
    if (TMemRecordExtras* E = FMemoryData->FStore->ExtrasOf(FSlot)) return E->Variants;
  if (!FOwn) FOwn = std::make_unique<TOwnData>();
  return FOwn->Extras.Variants;
}

// Leaves the old dataset first, which deletes the record there if it was listed, then joins the
// new one. With UpdateParent the record is appended to the list with a new ID; without it the
// object holds a zeroed block of its own.
void TKxMemoryRecord::SetMemoryData(TKxMemoryData* Value, bool UpdateParent) {
  if (FMemoryData == Value) return;
  if (FMemoryData) {
    if (FSlot != NoSlot) FMemoryData->ReleaseHandle(this);
    FSlot = NoSlot;
    FOwn.reset();
    FView.clear();
    FMemoryData = nullptr;
  }
  if (!Value) return;
  if (UpdateParent) {
    const std::uint32_t Slot = Value->NewSlot(-1, nullptr);
    // The object must be registered, or HandleOf would create a second one for the same slot.
    Value->FStore->Handles[Slot] = this;
    FMemoryData = Value;
    FSlot = Slot;
    // NewSlot has just raised FLastID for this record, so it is this record's ID.
    FID = Value->FLastID;
    return;
  }
  // The data is built in a local first, so a failed allocation leaves the object detached rather
  // than half attached.
  auto Own = std::make_unique<TOwnData>();
  Own->Data.assign(std::max<size_t>(size_t(Value->FRecordSize), 1), 0);
  Own->Extras.Blobs.assign(size_t(Value->FBlobCount), String());
  Own->Extras.Variants.assign(size_t(Value->FVariantCount), Variant());
  FOwn = std::move(Own);
  FMemoryData = Value;
}

// ===========================================================================
// Construction and properties
// ===========================================================================
TKxMemoryData::TKxMemoryData(TComponent* AOwner)
    : TDataSet(AOwner), FStore(std::make_unique<TRecordStore>()) {}

TKxMemoryData::~TKxMemoryData() {
  Destroying();
  // An exception must not leave a destructor, so errors raised while closing end here.
  try {
    Close();
  } catch (...) {
  }
  if (FSrcDataSet) FSrcDataSet->RemoveFreeNotification(this);
  FDeletedValues.clear();
  FreeIndexList();
  // Records can also be added to a table that is not open, so clearing does not rely on Close. It
  // also deletes the record objects, which the store's map holds as plain pointers.
  ClearRecords();
}

// When the source dataset is freed, the pointer to it is cleared so it is not used again.
void TKxMemoryData::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSrcDataSet) FSrcDataSet = nullptr;
}

void TKxMemoryData::SetDataSet(TDataSet* Value) {
  if (Value == FSrcDataSet) return;
  if (FSrcDataSet) FSrcDataSet->RemoveFreeNotification(this);
  // A dataset cannot be its own source; setting it to itself clears the link.
  FSrcDataSet = Value == this ? nullptr : Value;
  if (FSrcDataSet) FSrcDataSet->FreeNotification(this);
}

void TKxMemoryData::SetDefaultedProp(bool& Field, bool Value, bool DesignDefault) {
  const TComponentState S = ComponentState();
  // In the designer, without a source dataset, the property falls back to its default whatever
  // value is given. Loading is exempt, so a streamed value is kept even while the source is still
  // unset.
  Field = S.Contains(csDesigning) && !FSrcDataSet && !S.Contains(csLoading) ? DesignDefault : Value;
}

void TKxMemoryData::SetDataSetClosed(bool Value) { SetDefaultedProp(FDataSetClosed, Value, true); }
void TKxMemoryData::SetLoadStructure(bool Value) { SetDefaultedProp(FLoadStructure, Value, false); }
void TKxMemoryData::SetLoadRecords(bool Value) { SetDefaultedProp(FLoadRecords, Value, false); }
void TKxMemoryData::SetExactApply(bool Value) { SetDefaultedProp(FExactApply, Value, false); }

void TKxMemoryData::SetApplyMode(TApplyMode Value) {
  const TComponentState S = ComponentState();
  FApplyMode = S.Contains(csDesigning) && !FSrcDataSet && !S.Contains(csLoading) ? amNone : Value;
}

// ===========================================================================
// Record list
// ===========================================================================
Integer TKxMemoryData::RecordsStored() const { return Integer(FStore->Count); }

Integer TKxMemoryData::GetCapacity() const { return Integer(FStore->Capacity); }

// Refuses a capacity below the number of records, since Reserve would otherwise cut entries off.
void TKxMemoryData::SetCapacity(Integer Value) {
  if (Value < RecordsStored() || Value > MaxListSize) TList::Error(SListCapacityError, Value);
  FStore->Reserve(size_t(Value));
}

std::uint32_t TKxMemoryData::SlotAt(Integer Index) const { return FStore->Order[Index]; }

// Stores a new record under the next ID and lists it at Index; a negative or too large Index
// appends. Without a buffer the record starts zeroed. Blobs and variants are not taken over here.
std::uint32_t TKxMemoryData::NewSlot(Integer Index, const Byte* Buffer) {
  // Checked first because the next ID is computed by adding one, which would overflow at MaxInt.
  if (FLastID == MaxInt) DatabaseError("No record IDs are left: empty the table to start them again", this);
  const std::uint32_t Slot = SlotOfID(FLastID + 1);
  FStore->Put(Slot, Buffer ? Buffer : FStore->Zero.data());
  const size_t Count = FStore->Count;
  try {
    FStore->Insert(Index < 0 || size_t(Index) > Count ? Count : size_t(Index), Slot);
  } catch (...) {
    // If the list cannot take the entry, the packed record is removed again, so no record exists
    // outside Order.
    FStore->Drop(Slot);
    throw;
  }
  // The ID counts as used only after both steps worked, so a failed insert can use the same one
  // again.
  ++FLastID;
  return Slot;
}

// Removes the list entry, the record object if there is one, and the packed data. Pointers to that
// object are invalid afterwards.
void TKxMemoryData::DeleteRecordAt(Integer Index) {
  const std::uint32_t Slot = SlotAt(Index);
  FStore->Erase(size_t(Index));
  if (auto It = FStore->Handles.find(Slot); It != FStore->Handles.end()) {
    TKxMemoryRecord* Rec = It->second;
    FStore->Handles.erase(It);
    // With the links cleared, the destructor does not call ReleaseHandle and remove the same
    // record a second time.
    Rec->FMemoryData = nullptr;
    Rec->FSlot = TKxMemoryRecord::NoSlot;
    delete Rec;
  }
  FStore->Drop(Slot);
}

// A handle freed by its owner takes its record along.
void TKxMemoryData::ReleaseHandle(TKxMemoryRecord* Rec) {
  const std::uint32_t Slot = Rec->FSlot;
  FStore->Handles.erase(Slot);
  // The position must be looked up while the record is still in the store, because PositionOfSlot
  // answers -1 for a slot without a handle.
  const Integer Index = PositionOfSlot(Slot);
  if (Index >= 0) FStore->Erase(size_t(Index));
  FStore->Drop(Slot);
}

// Record objects are made on demand and kept in the map, so asking twice for a slot gives the same
// pointer. The dataset deletes them with their records.
TKxMemoryRecord* TKxMemoryData::HandleOf(std::uint32_t Slot) const {
  auto& Handles = FStore->Handles;
  if (auto It = Handles.find(Slot); It != Handles.end()) return It->second;
  auto* Rec = new TKxMemoryRecord(const_cast<TKxMemoryData*>(this), Slot, IDOfSlot(Slot));
  try {
    Handles.emplace(Slot, Rec);
  } catch (...) {
    // The object is detached first; otherwise deleting it would take the stored record along.
    Rec->FMemoryData = nullptr;
    delete Rec;
    throw;
  }
  return Rec;
}

TKxMemoryRecord* TKxMemoryData::AddRecord() { return HandleOf(NewSlot(-1, nullptr)); }

TKxMemoryRecord* TKxMemoryData::InsertRecord(Integer Index) { return HandleOf(NewSlot(Index, nullptr)); }

TKxMemoryRecord* TKxMemoryData::GetMemoryRecord(Integer Index) const {
  if (Index < 0 || Index >= RecordsStored()) TList::Error(SListIndexError, Index);
  return HandleOf(SlotAt(Index));
}

TKxMemoryRecord* TKxMemoryData::FindRecordID(Integer ID) const {
  // IDs not handed out since the last clear are refused before being turned into a slot. An ID of
  // a deleted record passes this test but finds no handle below.
  if (ID == NoID || ID > FLastID) return nullptr;
  const std::uint32_t Slot = SlotOfID(ID);
  return FStore->HandleOf(Slot) ? HandleOf(Slot) : nullptr;
}

// Finds the list index of a slot, or -1. After a few likely places it uses a slot-to-index table
// that is rebuilt in one pass when a change has invalidated it, so a series of lookups without
// inserts or moves pays for that pass once.
Integer TKxMemoryData::PositionOfSlot(std::uint32_t Slot) const {
  const TRecordStore& S = *FStore;
  const Integer Count = Integer(S.Count);
  // The current record, its neighbours and the last one are asked for most.
  for (const Integer P : {FRecordPos, FRecordPos + 1, FRecordPos - 1, Count - 1})
    if (P >= 0 && P < Count && S.Order[P] == Slot) return P;
  if (!S.HandleOf(Slot)) return -1;
  if (!S.PositionsValid) {
    // Sized for the highest ID handed out, so any slot in Order has an entry. All bits set marks a
    // slot that is not in the list.
    S.Positions.assign(size_t(SlotOfID(FLastID)) + 1, ~std::uint32_t(0));
    for (Integer I = 0; I < Count; ++I) S.Positions[S.Order[I]] = std::uint32_t(I);
    S.PositionsValid = true;
  }
  if (Slot >= S.Positions.size()) return -1;
  const std::uint32_t P = S.Positions[Slot];
  // An entry can be stale after the last record was erased, since that keeps the table valid. It
  // therefore counts only if Order still names the slot at that index.
  return P < S.Count && S.Order[P] == Slot ? Integer(P) : -1;
}

void TKxMemoryData::ClearRecords() {
  // Handles freed here must not come back to remove their records.
  for (auto& Entry : FStore->Handles) {
    TKxMemoryRecord* Rec = Entry.second;
    Rec->FMemoryData = nullptr;
    Rec->FSlot = TKxMemoryRecord::NoSlot;
    delete Rec;
  }
  FStore->Handles.clear();
  FStore->Clear();
  // IDs start again from the lowest value, so bookmarks must not be kept across a clear.
  FLastID = NoID;
  FRecordPos = -1;
}

// ===========================================================================
// Structure
// ===========================================================================
void TKxMemoryData::CalcRecordSize() {
  // Places the inline fields one after another, each with its flag byte. Integer, String of Size
  // 10 and Integer get offsets 0, 5 and 17, and a record size of 22.
  TFieldDefList* Defs = FieldDefList();
  const Integer Count = Defs->Count();
  FOffsets.assign(size_t(Count), 0);
  FVariantIndex.assign(size_t(Count), -1);
  FFieldNoToPos.clear();
  FVariantCount = 0;
  std::vector<TSlotCodec> Codecs(static_cast<size_t>(Count));
  Integer Offset = 0;
  for (Integer I = 0; I < Count; ++I) {
    TFieldDef* Def = Defs->FieldDefs(I);
    FFieldNoToPos[Def->FieldNo()] = I;
    const TFieldType T = Def->DataType();
    if (IsBlobType(T)) continue;
    // A variant keeps just its flag byte inline. Its value is found through this running index in
    // the extras and behind the blobs in a buffer.
    if (T == ftVariant) FVariantIndex[size_t(I)] = FVariantCount++;
    FOffsets[size_t(I)] = Word(Offset);
    TSlotCodec& C = Codecs[size_t(I)];
    C.BufOfs = std::uint32_t(Offset);
    C.ValueSize = std::uint32_t(ValueSize(T, Def->Size()));
    switch (T) {
      case ftString: case ftFixedChar: C.Kind = TSlotKind::Text; break;
      case ftWideString: case ftVarBytes:
        C.Kind = TSlotKind::Counted;
        // The capacity is the value size less the two-byte count, and no more than a 16-bit count
        // can express.
        C.MaxCount = std::min<std::uint32_t>(C.ValueSize - 2, 0xFFFF);
        break;
      default: C.Kind = TSlotKind::Fixed; break;
    }
    Offset += ValueSize(T, Def->Size()) + 1;
  }
  FRecordSize = Offset;
  FLayoutChanged = FStore->SetLayout(std::move(Codecs), std::uint32_t(FRecordSize));
}

// Sets the buffer layout: record block, calculated fields, bookmark ID with its flag, blobs,
// variants. GetProps also rebuilds the record layout from the field definitions; without it only
// the parts behind the record block are placed anew.
void TKxMemoryData::InitBufferPointers(bool GetProps) {
  if (GetProps) CalcRecordSize();
  FBlobCount = BlobFieldCount();
  FBookmarkOfs = FRecordSize + CalcFieldsSize();
  // Four bytes hold the ID and the next one the bookmark flag, out of eight reserved. The rounding
  // aligns the String objects: with a record size of 22 and no calculated fields the bookmark is
  // at 22 and the blobs at 32.
  FBlobOfs = Integer(Align16(size_t(FBookmarkOfs) + 8));
  FVariantOfs = FBlobOfs + FBlobCount * Integer(sizeof(String));
  FRecBufSize = FVariantOfs + FVariantCount * Integer(sizeof(Variant));
  if (!GetProps) return;
  // SetHandle creates extras only while this is on, so it has to be set before records with blobs
  // or variants are stored.
  FStore->HasExtras = FBlobCount > 0 || FVariantCount > 0;
  // Records made while the structure was another one (before the table
  // opened) cannot be read in the new one: they start over empty.
  if (FLayoutChanged && FStore->Count > 0) {
    for (size_t I = 0; I < FStore->Count; ++I) {
      const std::uint32_t Slot = FStore->Order[I];
      FStore->Drop(Slot);
      FStore->Put(Slot, FStore->Zero.data());
    }
  }
}

void TKxMemoryData::InitFieldDefsFromFields() {
  // Field types are checked only when the definitions are still empty and will be derived from the
  // fields.
  if (FieldDefs()->Count() == 0) {
    for (TField* F : *Fields())
      if (F->FieldKind() == fkData && !IsSupportedType(F->DataType()))
        DatabaseErrorFmt(SUnknownFieldType, {F->DisplayName()}, this);
    FreeIndexList();
  }
  TDataSet::InitFieldDefsFromFields();
  InitBufferPointers(true);
}

void TKxMemoryData::AddStatusField() {
  TFieldDefs* Defs = FieldDefs();
  // The status field is expected to be the last definition. Finding it there makes a repeated call
  // harmless.
  if (Defs->Count() > 0 && Defs->GetItem(Defs->Count() - 1)->Name() == FStatusName) return;
  Defs->Add(FStatusName, ftSmallint, 0, false);
}

void TKxMemoryData::HideStatusField() {
  TFieldDefs* Defs = FieldDefs();
  if (Defs->Count() == 0) return;
  TFieldDef* Def = Defs->GetItem(Defs->Count() - 1);
  if (Def->Name() != FStatusName) return;
  Def->SetAttributes(Def->Attributes() + TFieldAttributes{faHiddenCol});
  // The field object may exist already from an earlier opening, so it is created only if the last
  // field is not the status field.
  if (FieldCount() == 0 || Fields()->GetField(FieldCount() - 1)->FieldName() != FStatusName) Def->CreateField(this);
  Fields()->GetField(FieldCount() - 1)->SetVisible(false);
}

void TKxMemoryData::CheckStructure(bool UseAutoIncAsInteger) {
  TFieldDefs* Defs = FieldDefs();
  // Goes from the last to the first so that a deletion does not shift definitions still to be
  // visited.
  for (Integer I = Defs->Count() - 1; I >= 0; --I) {
    TFieldDef* Def = Defs->GetItem(I);
    if (UseAutoIncAsInteger && Def->DataType() == ftAutoInc) Def->SetDataType(ftInteger);
    if (!IsSupportedType(Def->DataType())) Defs->Delete(I);
  }
  // At design time the fields belong to the dataset's owner, as the form designer expects of
  // persistent fields; at run time they belong to the dataset.
  TComponent* FieldOwner = ComponentState().Contains(csDesigning) && GetOwner() ? GetOwner() : this;
  for (Integer I = 0; I < Defs->Count(); ++I) Defs->GetItem(I)->CreateField(FieldOwner);
}

// Replaces fields and definitions with those of Source, and needs the dataset closed. The status
// definition is added before CheckStructure creates the fields, so it gets a field too, which
// HideStatusField then makes invisible.
void TKxMemoryData::CopyStructure(TDataSet* Source, bool UseAutoIncAsInteger) {
  if (!Source) return;
  CheckInactive();
  while (FieldCount() > 0) delete Fields()->GetField(FieldCount() - 1);
  Source->FieldDefs()->Update();
  FieldDefs()->Assign(Source->FieldDefs());
  if (FApplyMode != amNone) AddStatusField();
  CheckStructure(UseAutoIncAsInteger);
  HideStatusField();
}

// Used as a pair: false saves each field's read-only state in its Tag and unlocks it, true
// restores it. Calling it twice with false would save the unlocked state, and Tag values set by
// others are overwritten.
void TKxMemoryData::FixReadOnlyFields(bool MakeReadOnly) {
  if (MakeReadOnly) {
    for (TField* F : *Fields()) F->SetReadOnly(F->Tag() == 1);
    return;
  }
  for (TField* F : *Fields()) {
    F->SetTag(F->ReadOnly() ? 1 : 0);
    F->SetReadOnly(false);
    if (F->DataType() == ftAutoInc) FDstAutoIncField = F;
  }
}

// ===========================================================================
// Opening and closing
// ===========================================================================
void TKxMemoryData::OpenCursor(bool InfoQuery) {
  if (FSrcDataSet) {
    if (FLoadStructure) {
      CopyStructure(FSrcDataSet, FAutoIncAsInteger);
    } else if (FApplyMode != amNone) {
      AddStatusField();
      HideStatusField();
    }
  }
  if (!InfoQuery) {
    // Existing field objects decide the structure, so the definitions are cleared and derived from
    // them again.
    if (FieldCount() > 0) FieldDefs()->Clear();
    InitFieldDefsFromFields();
  }
  // Set before the inherited call, and taken back if opening fails so the table does not stay
  // marked as open.
  FActive = true;
  try {
    TDataSet::OpenCursor(InfoQuery);
  } catch (...) {
    FActive = false;
    throw;
  }
}

void TKxMemoryData::InternalOpen() {
  // A bookmark is a record's ID, which stays the same when records are sorted or moved.
  SetBookmarkSize(sizeof(Integer));
  if (DefaultFields()) CreateFields();
  // Binding comes before InitBufferPointers, which needs the blob count and the size of the
  // calculated fields. The filter is compiled last, when the fields it names are bound.
  BindFields(true);
  InitBufferPointers(true);
  FRecordPos = -1;
  CompileFilter(GetFilter(), GetFilterOptions(), Filtered());
}

void TKxMemoryData::DoAfterOpen() {
  // Loads the source's rows, opening it if needed, sorts them by the key fields if there are any,
  // and places the cursor. The inherited call comes last, so an AfterOpen handler sees the loaded
  // table.
  if (FSrcDataSet && FLoadRecords) {
    if (!FSrcDataSet->Active()) FSrcDataSet->Open();
    FRowsOriginal = CopyFromDataSet();
    if (FRowsOriginal > 0) {
      if (!FKeyFieldNames.empty()) SortOnFields(FKeyFieldNames, true, false);
      if (FApplyMode == amAppend) Last();
      else First();
    }
    // The source is closed again when DataSetClosed is set, even if it was open before.
    if (FSrcDataSet->Active() && FDataSetClosed) FSrcDataSet->Close();
  } else if (!IsEmpty() && !FKeyFieldNames.empty()) {
    SortOnFields(FKeyFieldNames, true, false);
  }
  TDataSet::DoAfterOpen();
}

void TKxMemoryData::InternalClose() {
  FFilterExpr.reset();
  ClearRecords();
  // Numbering of auto-increment fields starts again at 1 for the next opening.
  FAutoInc = 1;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FreeIndexList();
  FActive = false;
}

void TKxMemoryData::InternalHandleException() {
  if (Application) Application->HandleException(this);
}

// ===========================================================================
// Buffers
// ===========================================================================
TRecordBuffer TKxMemoryData::AllocRecordBuffer() {
  // The zeroed block reads as a record of null fields. Strings and variants are objects, so they
  // are constructed in place at their offsets, and FreeRecordBuffer must destroy exactly as many.
  const size_t Size = size_t(std::max(FRecBufSize, 16));
  Byte* Buffer = static_cast<Byte*>(::operator new(Size, std::align_val_t(16)));
  std::memset(Buffer, 0, Size);
  for (Integer I = 0; I < FBlobCount; ++I) new (Buffer + FBlobOfs + I * sizeof(String)) String();
  for (Integer I = 0; I < FVariantCount; ++I) new (Buffer + FVariantOfs + I * sizeof(Variant)) Variant();
  return Buffer;
}

void TKxMemoryData::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (!Buffer) return;
  // Calculated variants are cleared first, while the buffer still exists. FBlobCount,
  // FVariantCount and the offsets must be those the buffer was allocated with, or the wrong places
  // would be destroyed.
  ClearCalcFields(Buffer);
  for (Integer I = 0; I < FBlobCount; ++I) reinterpret_cast<String*>(Buffer + FBlobOfs + I * sizeof(String))->~String();
  for (Integer I = 0; I < FVariantCount; ++I)
    reinterpret_cast<Variant*>(Buffer + FVariantOfs + I * sizeof(Variant))->~Variant();
  ::operator delete(Buffer, std::align_val_t(16));
  Buffer = nullptr;
}

// Returns the address of a field's flag byte, with the value one byte behind it. Null means no
// buffer, an unknown field or a blob, which has no inline place.
Byte* TKxMemoryData::FindFieldData(Byte* Buffer, TField* Field) const {
  if (!Buffer) return nullptr;
  auto It = FFieldNoToPos.find(Field->FieldNo());
  if (It == FFieldNoToPos.end()) return nullptr;
  const TFieldType T = Field->DataType();
  if (IsBlobType(T)) return nullptr;
  return Buffer + FOffsets[size_t(It->second)];
}

String* TKxMemoryData::BlobOf(TRecordBuffer Buffer, TField* Field) const {
  // For a blob field Offset is its index among the blobs, not a byte position.
  if (!Buffer || !Field->IsBlob() || Field->Offset() < 0 || Field->Offset() >= FBlobCount) return nullptr;
  return reinterpret_cast<String*>(Buffer + FBlobOfs + Field->Offset() * sizeof(String));
}

Variant* TKxMemoryData::VariantOf(TRecordBuffer Buffer, TField* Field) const {
  auto It = FFieldNoToPos.find(Field->FieldNo());
  if (!Buffer || It == FFieldNoToPos.end()) return nullptr;
  const Integer V = FVariantIndex[size_t(It->second)];
  if (V < 0) return nullptr;
  return reinterpret_cast<Variant*>(Buffer + FVariantOfs + V * sizeof(Variant));
}

// Unpacks only the inline block; Block must have room for FRecordSize bytes, and the slot must
// hold a record.
void TKxMemoryData::ExpandRecord(std::uint32_t Slot, Byte* Block) const {
  FStore->Decode(FStore->Record(Slot), Block);
}

// Fills a whole buffer from a stored record: inline data, bookmark, blobs, variants and, at the
// end, the calculated fields.
void TKxMemoryData::LoadRecord(std::uint32_t Slot, TRecordBuffer Buffer) {
  FStore->Decode(FStore->Record(Slot), Buffer);
  const Integer Id = IDOfSlot(Slot);
  std::memcpy(Buffer + FBookmarkOfs, &Id, sizeof(Integer));
  Buffer[FBookmarkOfs + 4] = Byte(bfCurrent);
  if (FBlobCount > 0 || FVariantCount > 0) {
    // A record without extras yields empty values. They are assigned all the same, because the
    // buffer may still hold those of the record loaded before.
    const TMemRecordExtras* E = FStore->ExtrasOf(Slot);
    for (Integer I = 0; I < FBlobCount; ++I)
      *reinterpret_cast<String*>(Buffer + FBlobOfs + I * sizeof(String)) =
          E && size_t(I) < E->Blobs.size() ? E->Blobs[size_t(I)] : String();
    for (Integer I = 0; I < FVariantCount; ++I)
      *reinterpret_cast<Variant*>(Buffer + FVariantOfs + I * sizeof(Variant)) =
          E && size_t(I) < E->Variants.size() ? E->Variants[size_t(I)] : Variant();
  }
  // Calculated fields come last, since their calculation may read any of the values loaded above.
  GetCalcFields(Buffer);
}

void TKxMemoryData::StoreRecord(std::uint32_t Slot, TRecordBuffer Buffer) {
  // Put goes first because it may create the block of extras that StoreExtras then fills.
  FStore->Put(Slot, Buffer);
  StoreExtras(Slot, Buffer);
}

void TKxMemoryData::StoreExtras(std::uint32_t Slot, TRecordBuffer Buffer) {
  if (FBlobCount == 0 && FVariantCount == 0) return;
  TMemRecordExtras* E = FStore->ExtrasOf(Slot);
  if (!E) return;
  E->Blobs.resize(size_t(FBlobCount));
  for (Integer I = 0; I < FBlobCount; ++I)
    E->Blobs[size_t(I)] = *reinterpret_cast<String*>(Buffer + FBlobOfs + I * sizeof(String));
  E->Variants.resize(size_t(FVariantCount));
  for (Integer I = 0; I < FVariantCount; ++I)
    E->Variants[size_t(I)] = *reinterpret_cast<Variant*>(Buffer + FVariantOfs + I * sizeof(Variant));
}

// Loads a buffer from a record object, listed or not. AssignMemoryRecord is the way back.
void TKxMemoryData::RecordToBuffer(TKxMemoryRecord* Rec, TRecordBuffer Buffer) {
  if (Rec->FSlot != TKxMemoryRecord::NoSlot) {
    LoadRecord(Rec->FSlot, Buffer);
    return;
  }
  // An unlisted record keeps its block itself.
  if (!Rec->FOwn || !Rec->FMemoryData) return;
  const Byte* Data = Rec->Data();
  // The block is sized by the dataset the record is attached to, so the copy is limited to the
  // smaller of the two sizes.
  std::memcpy(Buffer, Data, std::min(size_t(FRecordSize), Rec->FOwn->Data.size()));
  std::memcpy(Buffer + FBookmarkOfs, &Rec->FID, sizeof(Integer));
  Buffer[FBookmarkOfs + 4] = Byte(bfCurrent);
  const TMemRecordExtras& E = Rec->FOwn->Extras;
  for (Integer I = 0; I < FBlobCount; ++I)
    *reinterpret_cast<String*>(Buffer + FBlobOfs + I * sizeof(String)) =
        size_t(I) < E.Blobs.size() ? E.Blobs[size_t(I)] : String();
  for (Integer I = 0; I < FVariantCount; ++I)
    *reinterpret_cast<Variant*>(Buffer + FVariantOfs + I * sizeof(Variant)) =
        size_t(I) < E.Variants.size() ? E.Variants[size_t(I)] : Variant();
  GetCalcFields(Buffer);
}

void TKxMemoryData::AssignMemoryRecord(TKxMemoryRecord* Rec, TRecordBuffer Buffer) {
  if (Rec->FSlot != TKxMemoryRecord::NoSlot) {
    StoreRecord(Rec->FSlot, Buffer);
    return;
  }
  if (!Rec->FOwn) return;
  Rec->FOwn->Data.assign(Buffer, Buffer + FRecordSize);
  TMemRecordExtras& E = Rec->FOwn->Extras;
  E.Blobs.resize(size_t(FBlobCount));
  for (Integer I = 0; I < FBlobCount; ++I)
    E.Blobs[size_t(I)] = *reinterpret_cast<String*>(Buffer + FBlobOfs + I * sizeof(String));
  E.Variants.resize(size_t(FVariantCount));
  for (Integer I = 0; I < FVariantCount; ++I)
    E.Variants[size_t(I)] = *reinterpret_cast<Variant*>(Buffer + FVariantOfs + I * sizeof(Variant));
}

void TKxMemoryData::SetMemoryRecordData(TRecordBuffer Buffer, Integer Index) {
  // While a filter runs, the current buffer is the filter's temporary one, so storing is refused.
  if (GetState() == dsFilter) DatabaseError(SNotEditing, this);
  if (Index < 0 || Index >= RecordsStored()) TList::Error(SListIndexError, Index);
  StoreRecord(SlotAt(Index), Buffer);
}

String TKxMemoryData::GetBlobData(TField* Field, TRecordBuffer Buffer) const {
  String* S = BlobOf(Buffer, Field);
  return S ? *S : String();
}

void TKxMemoryData::SetBlobData(TField* Field, TRecordBuffer Buffer, const String& Value) {
  // Only the active buffer can be changed; a write to another buffer is silently ignored.
  if (Buffer != ActiveBuffer()) return;
  if (GetState() == dsFilter) DatabaseError(SNotEditing, this);
  if (String* S = BlobOf(Buffer, Field)) *S = Value;
}

void TKxMemoryData::ClearCalcFields(TRecordBuffer Buffer) {
  if (CalcFieldsSize() <= 0) return;
  // Variants are cleared before the memset, which would otherwise wipe their contents without
  // releasing them.
  detail::ClearCalcVariants(this, Buffer + FRecordSize);
  std::memset(Buffer + FRecordSize, 0, size_t(CalcFieldsSize()));
}

void TKxMemoryData::InternalInitRecord(TRecordBuffer Buffer) {
  std::memset(Buffer, 0, size_t(FRecordSize));
  // Strings and variants are live objects, so they are emptied by their own operations rather than
  // by zeroing their bytes.
  for (Integer I = 0; I < FBlobCount; ++I) reinterpret_cast<String*>(Buffer + FBlobOfs + I * sizeof(String))->clear();
  for (Integer I = 0; I < FVariantCount; ++I)
    *reinterpret_cast<Variant*>(Buffer + FVariantOfs + I * sizeof(Variant)) = Variant();
}

void TKxMemoryData::InitRecord(TRecordBuffer Buffer) {
  TDataSet::InitRecord(Buffer);
  // The new buffer names no record until it is posted. SeekBookmark refuses this ID, so the cursor
  // stays where it is.
  const Integer Id = NoID;
  std::memcpy(Buffer + FBookmarkOfs, &Id, sizeof Id);
  Buffer[FBookmarkOfs + 4] = Byte(bfInserted);
}

// Chooses the buffer field access works on by the dataset's state, which is how the same field
// code serves browsing, calculation and filtering. False means there is no record to read, as in
// an empty table or another state.
bool TKxMemoryData::GetActiveRecBuf(TRecordBuffer& RecBuf) {
  switch (GetState()) {
    case dsBrowse: RecBuf = IsEmpty() ? nullptr : ActiveBuffer(); break;
    case dsEdit:
    case dsInsert: RecBuf = ActiveBuffer(); break;
    case dsCalcFields: RecBuf = CalcBuffer(); break;
    case dsFilter: RecBuf = TempBuffer(); break;
    default: RecBuf = nullptr; break;
  }
  return RecBuf != nullptr;
}

// ===========================================================================
// Navigation and bookmarks
// ===========================================================================
bool TKxMemoryData::Filtering() const { return Filtered() && (FFilterExpr || GetOnFilterRecord()); }

void TKxMemoryData::CompileFilter(const String& Text, TFilterOptions Options, bool On) {
  // If the text does not parse, the exception leaves before the assignment, so the previous
  // expression remains in force.
  if (On && !Text.empty()) FFilterExpr = std::make_shared<TFilterExpr>(this, Text, Options);
  else FFilterExpr.reset();
}

// Tests the record at FRecordPos and does not move the cursor. In dsFilter state field access goes
// to the temporary buffer, so the active one stays untouched.
bool TKxMemoryData::RecordFilter() {
  if (!FFilterExpr && !GetOnFilterRecord()) return true;
  if (FRecordPos < 0 || FRecordPos >= RecordsStored()) return false;
  bool Accept = true;
  const TDataSetState Saved = SetTempState(dsFilter);
  try {
    // An error in the expression or the event is reported and the state is still restored. Accept
    // keeps the value it had, so a record whose expression raises counts as accepted.
    LoadRecord(FStore->Order[FRecordPos], TempBuffer());
    if (FFilterExpr) Accept = FFilterExpr->Matches();
    // The event is asked only about records the expression has let through.
    if (Accept && GetOnFilterRecord()) GetOnFilterRecord()(this, Accept);
  } catch (const Exception&) {
    InternalHandleException();
  }
  RestoreState(Saved);
  return Accept;
}

// Moves FRecordPos as asked and loads the record found, skipping those the filter rejects. From
// -1, gmNext reaches the first record. DoCheck turns grError into an exception; reaching either
// end does not raise.
TGetResult TKxMemoryData::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  const Integer Count = RecordsStored();
  const bool Filtering = this->Filtering();
  TGetResult Result = grOK;
  switch (GetMode) {
    case gmCurrent:
      if (FRecordPos < 0 || FRecordPos >= Count || (Filtering && !RecordFilter())) Result = grError;
      break;
    case gmNext: {
      if (FRecordPos >= Count - 1) {
        Result = grEOF;
        break;
      }
      bool Accepted = false;
      // If no later record passes the filter, the position ends on the last record and the result
      // is grEOF.
      while (FRecordPos < Count - 1) {
        ++FRecordPos;
        if (!Filtering || RecordFilter()) {
          Accepted = true;
          break;
        }
      }
      if (!Accepted) Result = grEOF;
      break;
    }
    case gmPrior: {
      bool Accepted = false;
      while (FRecordPos > 0) {
        // A position beyond the end, possible after deletions, is pulled back so the step lands on
        // the last record.
        if (FRecordPos > Count) FRecordPos = Count;
        --FRecordPos;
        if (!Filtering || RecordFilter()) {
          Accepted = true;
          break;
        }
      }
      if (!Accepted) {
        // Before the first record is -1, from where the next gmNext finds record 0 again.
        FRecordPos = -1;
        Result = grBOF;
      }
      break;
    }
  }
  if (Result == grOK) LoadRecord(FStore->Order[FRecordPos], Buffer);
  else if (Result == grError && DoCheck) DatabaseError(RsEMemNoRecords, this);
  return Result;
}

// Record numbers start at 1 and count all stored records, including those the filter hides. Before
// the first record of a filled table the answer is 1, not 0.
Integer TKxMemoryData::GetRecNo() {
  CheckActive();
  if (GetState() == dsBrowse && !IsEmpty()) UpdateCursorPos();
  if (FRecordPos == -1 && RecordsStored() > 0) return 1;
  return FRecordPos + 1;
}

void TKxMemoryData::SetRecNo(Integer Value) {
  // Numbers outside the table are ignored without an error.
  if (Value < 1 || Value > RecordsStored()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  FRecordPos = Value - 1;
  Resync({});
  DoAfterScroll();
}

void TKxMemoryData::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
  std::memcpy(Data, Buffer + FBookmarkOfs, sizeof(Integer));
}

void TKxMemoryData::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  std::memcpy(Buffer + FBookmarkOfs, Data, sizeof(Integer));
}

TBookmarkFlag TKxMemoryData::GetBookmarkFlag(TRecordBuffer Buffer) {
  return static_cast<TBookmarkFlag>(Buffer[FBookmarkOfs + 4]);
}

void TKxMemoryData::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  Buffer[FBookmarkOfs + 4] = Byte(Value);
}

// Checks that the record still exists in an open table. The filter is not consulted, so a hidden
// record's bookmark is valid too.
bool TKxMemoryData::BookmarkValid(const TBookmark& Bookmark) {
  if (Bookmark.size() < sizeof(Integer) || !FActive) return false;
  Integer Id;
  std::memcpy(&Id, Bookmark.data(), sizeof Id);
  // A bookmark of a deleted record is no longer valid.
  return Id != NoID && Id <= FLastID && FStore->HandleOf(SlotOfID(Id)) != 0;
}

// Compares IDs, so the result follows the order in which records were made, not their places in
// the list. A missing bookmark comes before a present one, and two missing ones are equal.
Integer TKxMemoryData::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  const bool Missing1 = Bookmark1.size() < sizeof(Integer), Missing2 = Bookmark2.size() < sizeof(Integer);
  if (Missing1 || Missing2) return Missing1 == Missing2 ? 0 : (Missing1 ? -1 : 1);
  Integer A, B;
  std::memcpy(&A, Bookmark1.data(), sizeof A);
  std::memcpy(&B, Bookmark2.data(), sizeof B);
  return A < B ? -1 : (A > B ? 1 : 0);
}

bool TKxMemoryData::SeekBookmark(const void* Bookmark) {
  Integer Id;
  std::memcpy(&Id, Bookmark, sizeof Id);
  if (Id == NoID || Id > FLastID) return false;
  const Integer Index = PositionOfSlot(SlotOfID(Id));
  if (Index < 0) return false;
  const Integer Saved = FRecordPos;
  FRecordPos = Index;
  // If the filter hides the record, the cursor goes back but the result is still true, because
  // false is kept for bookmarks that name no record.
  if (Filtering() && !RecordFilter()) FRecordPos = Saved;
  return true;
}

// A bookmark that names no record (never handed out, or of a deleted record)
// raises before the cursor moves, so the resync cannot land elsewhere.
void TKxMemoryData::InternalGotoBookmark(const void* Bookmark) {
  if (!SeekBookmark(Bookmark)) DatabaseError(SRecordNotFound, this);
}

// An inserted record's buffer has no ID yet: the cursor stays.
void TKxMemoryData::InternalSetToRecord(TRecordBuffer Buffer) { SeekBookmark(Buffer + FBookmarkOfs); }

// Copies just the inline block of the current record, without bookmark, blobs or variants. Buffer
// needs FRecordSize bytes.
bool TKxMemoryData::GetCurrentRecord(TRecordBuffer Buffer) {
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  if (FRecordPos < 0 || FRecordPos >= RecordsStored()) return false;
  ExpandRecord(SlotAt(FRecordPos), Buffer);
  return true;
}

// ===========================================================================
// Field access
// ===========================================================================
bool TKxMemoryData::GetFieldData(TField* Field, void* Buffer) {
  TRecordBuffer RecBuf;
  if (!GetActiveRecBuf(RecBuf)) return false;
  // Fields without a positive number are not stored but calculated. They lie behind the record
  // block at their own offset, each with a flag byte too.
  if (Field->FieldNo() <= 0) {
    const TDataSetState S = GetState();
    if (S != dsBrowse && S != dsEdit && S != dsInsert && S != dsCalcFields) return false;
    const Byte* Slot = RecBuf + FRecordSize + Field->Offset();
    if (Field->DataType() == ftVariant) return detail::CalcVariantLoad(Slot, static_cast<Variant*>(Buffer));
    if (!Slot[0]) return false;
    if (Buffer) std::memcpy(Buffer, Slot + 1, size_t(Field->DataSize()));
    return true;
  }
  if (Field->IsBlob()) {
    // For a blob this only tells whether there is content; the content itself is read through a
    // blob stream.
    const String* S = BlobOf(RecBuf, Field);
    return S && !S->empty();
  }
  Byte* Slot = FindFieldData(RecBuf, Field);
  if (!Slot) return false;
  bool Result = Slot[0] != 0;
  const TFieldType T = Field->DataType();
  // An empty text reads as null even when its flag is set.
  if (Result && (T == ftString || T == ftFixedChar || T == ftGuid)) Result = Slot[1] != 0;
  if (Result && T == ftWideString) {
    Word Bytes;
    // A wide string starts with its length in bytes; a length of zero reads as null as well.
    std::memcpy(&Bytes, Slot + 1, sizeof Bytes);
    Result = Bytes != 0;
  }
  // A null Buffer just asks whether the field has a value.
  if (!Result || !Buffer) return Result;
  if (T == ftVariant) {
    Variant* V = VariantOf(RecBuf, Field);
    if (!V) return false;
    *static_cast<Variant*>(Buffer) = *V;
  } else {
    // Copies the whole value area whatever the length of the text, so the caller's buffer must
    // have ValueSize bytes.
    std::memcpy(Buffer, Slot + 1, size_t(ValueSize(T, Field->Size())));
  }
  return true;
}

void TKxMemoryData::SetFieldData(TField* Field, const void* Buffer) {
  const TDataSetState S = GetState();
  if (!dsWriteModes.Contains(S)) DatabaseError(SNotEditing, this);
  TRecordBuffer RecBuf;
  if (!GetActiveRecBuf(RecBuf)) return;
  if (Field->FieldNo() <= 0) {
    Byte* Slot = RecBuf + FRecordSize + Field->Offset();
    if (Field->DataType() == ftVariant) {
      detail::CalcVariantStore(Slot, static_cast<const Variant*>(Buffer));
    } else {
      Slot[0] = Buffer ? 1 : 0;
      if (Buffer) std::memcpy(Slot + 1, Buffer, size_t(Field->DataSize()));
    }
  } else {
    // While calculating or filtering, only calculated fields may be written.
    if (S == dsCalcFields || S == dsFilter) DatabaseError(SNotEditing, this);
    if (Field->ReadOnly() && S != dsSetKey && S != dsFilter)
      DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
    // Validation comes before any change, so an exception leaves the field as it was.
    Field->Validate(Buffer);
    if (Field->FieldKind() != fkInternalCalc) {
      const TFieldType T = Field->DataType();
      // A text field keeps its characters up to the first NUL: a text
      // holding one is refused rather than cut there.
      if (Buffer && (T == ftString || T == ftFixedChar)) {
        const char* Chars = static_cast<const char*>(Buffer);
        const size_t Size = size_t(std::max(Field->Size(), 0));
        // With Size 5, "ab" followed by NULs passes, while "ab", a NUL and "c" is refused because
        // a character follows the first NUL. Up to Size bytes of the caller's buffer are read.
        const size_t End = strnlen(Chars, Size);
        if (std::any_of(Chars + End, Chars + Size, [](char C) { return C != 0; }))
          DatabaseErrorFmt("Field '%s' cannot hold a text with a NUL character", {Field->DisplayName()}, this);
      }
      if (Field->IsBlob()) {
        // A null Buffer empties the blob. A non-null one changes nothing here, since contents are
        // written through a blob stream.
        if (String* B = BlobOf(RecBuf, Field); B && !Buffer) B->clear();
      } else if (Byte* Slot = FindFieldData(RecBuf, Field)) {
        const size_t N = size_t(ValueSize(T, Field->Size()));
        if (T == ftVariant) {
          const Variant* Value = static_cast<const Variant*>(Buffer);
          Variant* V = VariantOf(RecBuf, Field);
          // Null and empty variants are both stored as a cleared flag with an empty value beside
          // it.
          const bool Has = Value && !VarIsNull(*Value) && !VarIsEmpty(*Value);
          Slot[0] = Has ? 1 : 0;
          if (V) *V = Has ? *Value : Variant();
        } else {
          Slot[0] = Buffer ? 1 : 0;
          if (Buffer) std::memcpy(Slot + 1, Buffer, N);
          else std::memset(Slot + 1, 0, N);
        }
      }
    }
  }
  // Calculating and filtering do not announce field changes.
  if (S != dsCalcFields && S != dsFilter && S != dsNewValue) DataEvent(deFieldChange, NativeInt(Field));
}

// Takes back changes to a blob: when editing, the stored value returns from the record at
// FRecordPos, and otherwise the blob is emptied.
void TKxMemoryData::CloseBlob(TField* Field) {
  String* S = BlobOf(ActiveBuffer(), Field);
  if (!S) return;
  if (GetState() == dsEdit && FRecordPos >= 0 && FRecordPos < RecordsStored()) {
    const TMemRecordExtras* E = FStore->ExtrasOf(SlotAt(FRecordPos));
    *S = E && size_t(Field->Offset()) < E->Blobs.size() ? E->Blobs[size_t(Field->Offset())] : String();
  } else {
    S->clear();
  }
}

TStream* TKxMemoryData::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  // The caller owns the stream and must free it; freeing it is also what announces the change.
  return new TKxMemBlobStream(static_cast<TBlobField*>(Field), Mode);
}

// ===========================================================================
// Filtering
// ===========================================================================
void TKxMemoryData::SetFiltered(bool Value) {
  // In a closed table the value is only remembered, and InternalOpen compiles the filter later.
  if (!GetActive()) {
    TDataSet::SetFiltered(Value);
    return;
  }
  CheckBrowseMode();
  // Compiled before the property changes, so a faulty expression raises while Filtered still has
  // its old value.
  CompileFilter(GetFilter(), GetFilterOptions(), Value);
  if (Filtered() != Value) TDataSet::SetFiltered(Value);
  First();
}

void TKxMemoryData::SetFilterText(const String& Value) {
  if (!GetActive() || !Filtered()) {
    TDataSet::SetFilterText(Value);
    return;
  }
  CheckBrowseMode();
  // The new text is passed in directly because GetFilter still returns the old one at this point.
  CompileFilter(Value, GetFilterOptions(), true);
  TDataSet::SetFilterText(Value);
  First();
}

void TKxMemoryData::SetFilterOptions(TFilterOptions Value) {
  if (!GetActive() || !Filtered()) {
    TDataSet::SetFilterOptions(Value);
    return;
  }
  CheckBrowseMode();
  CompileFilter(GetFilter(), Value, true);
  TDataSet::SetFilterOptions(Value);
  First();
}

void TKxMemoryData::SetOnFilterRecord(const TFilterRecordEvent& Value) {
  if (!GetActive()) {
    TDataSet::SetOnFilterRecord(Value);
    return;
  }
  CheckBrowseMode();
  TDataSet::SetOnFilterRecord(Value);
  // The cursor may stand on a record the new handler rejects, so it returns to the first accepted
  // one.
  if (Filtered()) First();
}

// ===========================================================================
// Adding, posting and deleting
// ===========================================================================
void TKxMemoryData::SetAutoIncFields(TRecordBuffer Buffer) {
  // Auto-increment fields in one record share the same number, and FAutoInc goes up once per
  // record. A value already in such a field is overwritten.
  bool Any = false;
  for (TField* F : *Fields()) {
    if (F->FieldKind() != fkData || F->DataType() != ftAutoInc) continue;
    if (Byte* Slot = FindFieldData(Buffer, F)) {
      Slot[0] = 1;
      std::memcpy(Slot + 1, &FAutoInc, sizeof(Integer));
      Any = true;
    }
  }
  if (Any) ++FAutoInc;
}

void TKxMemoryData::InternalAddRecord(void* Buffer, bool Append) {
  TRecordBuffer Buf = static_cast<TRecordBuffer>(Buffer);
  // Inserting into a table without a current position puts the record first.
  if (!Append && FRecordPos < 0) FRecordPos = 0;
  const Integer Index = Append ? RecordsStored() : std::min(FRecordPos, RecordsStored());
  NewSlot(Index, Buf);
  FRecordPos = Index;
  SetAutoIncFields(Buf);
  // The record was stored before it was numbered, so it is stored again, this time with the
  // auto-increment values, blobs and variants.
  SetMemoryRecordData(Buf, Index);
}

// Without a status field, or with a null in it, a record counts as original.
Integer TKxMemoryData::StatusOf(TRecordBuffer Buffer) {
  TField* F = FindField(FStatusName);
  if (!F) return rsOriginal;
  const Byte* Slot = FindFieldData(Buffer, F);
  if (!Slot || !Slot[0]) return rsOriginal;
  SmallInt V;
  std::memcpy(&V, Slot + 1, sizeof V);
  return V;
}

void TKxMemoryData::SetStatusInData(Byte* Data, Integer Status) {
  TField* F = FindField(FStatusName);
  if (!F) return;
  if (Byte* Slot = FindFieldData(Data, F)) {
    const SmallInt V = SmallInt(Status);
    Slot[0] = 1;
    std::memcpy(Slot + 1, &V, sizeof V);
  }
}

// The status of a stored record, changed where it lies (its size stays).
void TKxMemoryData::SetStoredStatus(std::uint32_t Slot, Integer Status) {
  // Writes the status straight into the packed bytes, which spares unpacking and packing the
  // record.
  TField* F = FindField(FStatusName);
  if (!F) return;
  auto It = FFieldNoToPos.find(F->FieldNo());
  if (It == FFieldNoToPos.end()) return;
  const TSlotCodec& C = FStore->Codecs[size_t(It->second)];
  // Only a fixed-size slot wide enough for the value can be overwritten in place.
  if (C.Kind != TSlotKind::Fixed || C.ValueSize < sizeof(SmallInt)) return;
  Byte* P = const_cast<Byte*>(FStore->FieldAt(FStore->Record(Slot), std::uint32_t(It->second)));
  // The records may have been sorted by the status field, so the sorted mark is withdrawn.
  FStore->Sorted = false;
  const SmallInt V = SmallInt(Status);
  P[0] = 1;
  std::memcpy(P + 1, &V, sizeof V);
}

void TKxMemoryData::InternalPost() {
  TDataSet::InternalPost();
  TRecordBuffer Buffer = ActiveBuffer();
  if (FApplyMode != amNone && !IsLoading()) {
    if (GetState() == dsEdit) {
      // Only the first edit of an original record is counted. One already updated or inserted
      // keeps its status, so FRowsChanged counts records, not edits.
      if (StatusOf(Buffer) == rsOriginal) {
        // Appending never changes what came from the source: the edit is dropped.
        if (FApplyMode == amAppend) return;
        SetStatusInData(Buffer, rsUpdated);
        ++FRowsChanged;
      }
    } else if (GetState() == dsInsert) {
      // An insert whose key is among the deleted ones replaces that deletion. Deleting an original
      // record added 1 to FRowsChanged, so inserting it again adds nothing and the pair counts as
      // one change.
      const Integer Deleted = FindDeleted(GetValues(FKeyFieldNames));
      if (Deleted >= 0) {
        FDeletedValues.erase(FDeletedValues.begin() + Deleted);
        SetStatusInData(Buffer, FApplyMode == amAppend ? rsInserted : rsUpdated);
      } else {
        SetStatusInData(Buffer, rsInserted);
        ++FRowsChanged;
      }
    }
  }
  if (GetState() == dsEdit) {
    SetMemoryRecordData(Buffer, FRecordPos);
    return;
  }
  // Numbers are assigned before NewSlot, so the stored record holds them from the start.
  SetAutoIncFields(Buffer);
  // The record goes in front of the current one: position 2 gives index 2, -1 gives 0, and a
  // position at or past the end appends.
  const Integer Index = FRecordPos < RecordsStored() ? std::max(FRecordPos, 0) : RecordsStored();
  const std::uint32_t Slot = NewSlot(Index, Buffer);
  FRecordPos = Index;
  // The new record holds the buffer's data block already; a descendant
  // still gets its say through SetMemoryRecordData.
  if (typeid(*this) == typeid(TKxMemoryData)) StoreExtras(Slot, Buffer);
  else SetMemoryRecordData(Buffer, FRecordPos);
}

void TKxMemoryData::InternalDelete() {
  if (FRecordPos < 0 || FRecordPos >= RecordsStored()) return;
  if (FApplyMode != amNone && !IsLoading()) {
    const Integer Status = StatusOf(ActiveBuffer());
    // A record inserted here was not in the source, so deleting it just takes back its count and
    // leaves no key behind.
    if (Status == rsInserted) {
      --FRowsChanged;
    } else {
      // Appending never removes what came from the source: the delete is dropped.
      if (FApplyMode == amAppend) return;
      // The key values are kept because the record itself is about to go. An updated record was
      // counted when it was edited, so only an original one raises the count.
      FDeletedValues.push_back(GetValues(FKeyFieldNames));
      if (Status == rsOriginal) ++FRowsChanged;
    }
  }
  DeleteRecordAt(FRecordPos);
  // The next record moves into the freed place, so the cursor needs correcting only when the last
  // one went. It then steps back to an accepted record, or to -1 if there is none.
  if (FRecordPos >= RecordsStored()) {
    --FRecordPos;
    if (Filtering())
      while (FRecordPos >= 0 && !RecordFilter()) --FRecordPos;
  }
  if (RecordsStored() == 0) {
    // With no records left, IDs can start again from the lowest value, and the slot table is
    // emptied to match.
    FLastID = NoID;
    FStore->Ids.clear();
  }
}

void TKxMemoryData::EmptyTable() {
  if (!GetActive()) return;
  CheckBrowseMode();
  // The row buffers are cleared after the records, because they still show data that no longer
  // exists; controls are then told to redraw.
  ClearRecords();
  ClearBuffers();
  DataEvent(deDataSetChange, 0);
}

// ===========================================================================
// Blob stream
// ===========================================================================
TKxMemBlobStream::TKxMemBlobStream(TBlobField* Field, TBlobStreamMode Mode)
    : FField(Field), FDataSet(static_cast<TKxMemoryData*>(Field->DataSet())), FMode(Mode) {
  if (!FDataSet || !FDataSet->InheritsFrom(TKxMemoryData::StaticClass()))
    throw EDatabaseError(Format(SFieldTypeMismatch, {Field->DisplayName(), "TKxMemoryData", String()}));
  // Without an active record the stream stays unopened: reads return 0 and writes are ignored.
  if (!FDataSet->GetActiveRecBuf(FBuffer)) return;
  // The first write to an unmodified field checks that it may be changed. FCached means the stream
  // works on the record buffer; without it the stream can only read, and reads from the store.
  if (Mode != bmRead && !FField->Modified()) {
    if (FField->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {FField->DisplayName()}, FDataSet);
    if (FDataSet->GetState() != dsEdit && FDataSet->GetState() != dsInsert) DatabaseError(SNotEditing, FDataSet);
    FCached = true;
  } else {
    FCached = FBuffer == FDataSet->ActiveBuffer();
  }
  FOpened = true;
  if (Mode == bmWrite) Truncate();
}

// The change is announced once, when the stream is freed, not at each write. An exception from a
// handler is reported here because it must not leave the destructor.
TKxMemBlobStream::~TKxMemBlobStream() {
  if (FOpened && FModified) FField->SetModified(true);
  if (!FModified) return;
  try {
    FDataSet->DataEvent(deFieldChange, NativeInt(FField));
  } catch (const Exception&) {
    FDataSet->InternalHandleException();
  }
}

String TKxMemBlobStream::CurrentValue() {
  if (FCached) return FDataSet->GetBlobData(FField, FBuffer);
  const Integer Count = FDataSet->RecordsStored();
  if (Count == 0) return String();
  // The stored value is taken from the record at the cursor, with the position pulled into the
  // list's range when it stands before the first or past the last record.
  Integer Index = FDataSet->FRecordPos;
  if (Index < 0) Index = 0;
  if (Index >= Count) Index = Count - 1;
  const TMemRecordExtras* E = FDataSet->FStore->ExtrasOf(FDataSet->SlotAt(Index));
  const Integer B = FField->Offset();
  return E && B >= 0 && size_t(B) < E->Blobs.size() ? E->Blobs[size_t(B)] : String();
}

Integer TKxMemBlobStream::Read(void* Buffer, Integer Count) {
  if (!FOpened || Count <= 0) return 0;
  const String Value = CurrentValue();
  if (FPosition >= Int64(Value.size())) return 0;
  // Near the end fewer bytes are returned than asked for: 10 wanted at position 4 of a 6-byte
  // value gives 2.
  const Integer N = Integer(std::min<Int64>(Count, Int64(Value.size()) - FPosition));
  std::memcpy(Buffer, Value.data() + FPosition, size_t(N));
  FPosition += N;
  return N;
}

Integer TKxMemBlobStream::Write(const void* Buffer, Integer Count) {
  if (!FOpened || !FCached || FMode == bmRead || Count < 0) return 0;
  String Value = FDataSet->GetBlobData(FField, FBuffer);
  // Writing beyond the end fills the gap with NULs: two bytes at position 5 of a 3-byte value give
  // 7 bytes, with bytes 3 and 4 zero. The whole value is copied, changed and put back on each
  // call, so a few large writes cost less than many small ones.
  if (FPosition + Count > Int64(Value.size())) Value.resize(size_t(FPosition + Count), '\0');
  std::memcpy(Value.data() + FPosition, Buffer, size_t(Count));
  FDataSet->SetBlobData(FField, FBuffer, Value);
  FPosition += Count;
  FModified = true;
  return Count;
}

// The position is not limited here. Past the end Read returns 0 and Write extends the value.
Int64 TKxMemBlobStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    case soEnd: FPosition = GetBlobSize() + Offset; break;
  }
  return FPosition;
}

// Empties the whole value, not just the part after the position, and leaves the position as it is.
void TKxMemBlobStream::Truncate() {
  if (!FOpened || !FCached || FMode == bmRead) return;
  FDataSet->SetBlobData(FField, FBuffer, String());
  FModified = true;
}

Integer TKxMemBlobStream::GetBlobSize() { return FOpened ? Integer(CurrentValue().size()) : 0; }

}  // namespace kx
