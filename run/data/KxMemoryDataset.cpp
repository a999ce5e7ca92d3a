// The memory dataset: records, buffers, opening, navigation, bookmarks,
// field access, posting with change tracking, filtering and blob streams.
// Sorting, locating, loading and applying changes are in
// KxMemoryDataset.apply.cpp.
#include "KxMemoryDataset.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "KxDBUtils.h"
#include "KxData.internal.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

namespace kx {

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

constexpr Integer NoID = -2147483647 - 1;

bool IsBlobType(TFieldType T) {
  return (T >= ftBlob && T <= ftTypedBinary) || T == ftOraBlob || T == ftOraClob;
}

bool IsSupportedType(TFieldType T) {
  return (T >= ftString && T <= ftTypedBinary) || (T >= ftFixedChar && T <= ftADT) ||
         (T >= ftOraBlob && T <= ftVariant) || T == ftGuid || T == ftFMTBcd;
}

// Bytes of an inline value after its flag byte.
Integer ValueSize(TFieldType T, Integer Size) {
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

constexpr size_t Align16(size_t N) { return (N + 15) & ~size_t(15); }

}  // namespace

// ===========================================================================
// TKxMemoryRecord
// ===========================================================================
TKxMemoryRecord::TKxMemoryRecord(TKxMemoryData* MemoryData) : TKxMemoryRecord(MemoryData, true) {}

TKxMemoryRecord::TKxMemoryRecord(TKxMemoryData* MemoryData, bool UpdateParent) {
  SetMemoryData(MemoryData, UpdateParent);
}

TKxMemoryRecord::~TKxMemoryRecord() { SetMemoryData(nullptr, false); }

Integer TKxMemoryRecord::GetIndex() const { return FMemoryData ? FMemoryData->IndexOfRecord(this) : -1; }

void TKxMemoryRecord::SetIndex(Integer Value) {
  if (!FMemoryData) return;
  const Integer Current = GetIndex();
  if (Current < 0 || Current == Value) return;
  FMemoryData->FRecords.Move(Current, Value);
}

// The data blocks of a table's records: carved one after another out of
// large chunks, so that a table's records lie side by side in memory, and
// reused after deletes. The chunks go when the last record has gone.
// All blocks normally have one size (the table's record size), so a record
// need not carry its own: the rare block of another size (a record that
// joined while the table's structure differed) is remembered here.
struct TKxMemoryData::TRecordStore {
  static constexpr size_t ChunkBytes = 1 << 20;
  std::vector<std::unique_ptr<Byte[]>> Chunks;
  size_t Used = 0, Capacity = 0;
  size_t BlockSize = 0;  // as asked for; 0 until the first block
  std::vector<Byte*> Free;
  std::unordered_map<const Byte*, size_t> OddSizes;
  size_t Live = 0;

  static size_t Rounded(size_t Size) { return std::max<size_t>((Size + 7) & ~size_t(7), 8); }

  size_t SizeOf(const Byte* P) const {
    if (!OddSizes.empty())
      if (auto It = OddSizes.find(P); It != OddSizes.end()) return It->second;
    return BlockSize;
  }

  Byte* Alloc(size_t Size) {
    if (Live == 0 && OddSizes.empty()) {
      if (Size != BlockSize) Free.clear();
      BlockSize = Size;
    }
    ++Live;
    if (Size == BlockSize && !Free.empty()) {
      Byte* P = Free.back();
      Free.pop_back();
      std::memset(P, 0, Rounded(Size));
      return P;
    }
    const size_t Room = Rounded(Size);
    if (Chunks.empty() || Used + Room > Capacity) {
      Capacity = std::max(ChunkBytes, Room);
      Chunks.push_back(std::make_unique<Byte[]>(Capacity));  // zero-filled
      Used = 0;
    }
    Byte* P = Chunks.back().get() + Used;
    Used += Room;
    if (Size != BlockSize) OddSizes.emplace(P, Size);
    return P;
  }

  void Release(Byte* P) {
    if (!P) return;
    if (--Live == 0) {
      Chunks.clear();
      Free.clear();
      OddSizes.clear();
      Used = Capacity = 0;
      return;
    }
    // A block of another size waits for the chunks to go.
    if (!OddSizes.empty() && OddSizes.erase(P) > 0) return;
    Free.push_back(P);
  }
};

void TKxMemoryRecord::SetMemoryData(TKxMemoryData* Value, bool UpdateParent) {
  if (FMemoryData == Value) return;
  if (FMemoryData) {
    FMemoryData->RemoveFromList(this);
    FExtras.reset();
    if (FMemoryData->FStore) FMemoryData->FStore->Release(FData);
    FData = nullptr;
    FMemoryData = nullptr;
  }
  if (!Value) return;
  FMemoryData = Value;
  if (UpdateParent) {
    FIndexHint = Value->FRecords.Add(this);
    ++Value->FLastID;
    FID = Value->FLastID;
    Value->SetRecordByID(FID, this);
  }
  if (Value->FBlobCount > 0 || Value->FVariantCount > 0) {
    Extras().Blobs.assign(size_t(Value->FBlobCount), String());
    Extras().Variants.assign(size_t(Value->FVariantCount), Variant());
  }
  if (!Value->FStore) Value->FStore = std::make_unique<TKxMemoryData::TRecordStore>();
  FData = Value->FStore->Alloc(size_t(Value->FRecordSize));
}

// ===========================================================================
// Construction and properties
// ===========================================================================
TKxMemoryData::TKxMemoryData(TComponent* AOwner) : TDataSet(AOwner) {}

TKxMemoryData::~TKxMemoryData() {
  Destroying();
  try {
    Close();
  } catch (...) {
  }
  if (FSrcDataSet) FSrcDataSet->RemoveFreeNotification(this);
  FDeletedValues.clear();
  FreeIndexList();
  ClearRecords();
}

void TKxMemoryData::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSrcDataSet) FSrcDataSet = nullptr;
}

void TKxMemoryData::SetDataSet(TDataSet* Value) {
  if (Value == FSrcDataSet) return;
  if (FSrcDataSet) FSrcDataSet->RemoveFreeNotification(this);
  FSrcDataSet = Value == this ? nullptr : Value;
  if (FSrcDataSet) FSrcDataSet->FreeNotification(this);
}

void TKxMemoryData::SetDefaultedProp(bool& Field, bool Value, bool DesignDefault) {
  const TComponentState S = ComponentState();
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
TKxMemoryRecord* TKxMemoryData::AddRecord() { return new TKxMemoryRecord(this, true); }

TKxMemoryRecord* TKxMemoryData::InsertRecord(Integer Index) {
  TKxMemoryRecord* Rec = AddRecord();
  Rec->SetIndex(Index);
  return Rec;
}

TKxMemoryRecord* TKxMemoryData::GetMemoryRecord(Integer Index) const {
  return static_cast<TKxMemoryRecord*>(FRecords.Get(Index));
}

namespace {
constexpr size_t IDBlockBits = 12;
constexpr size_t IDBlockSize = size_t(1) << IDBlockBits;
// The place of an ID in the ID blocks: IDs count from just above NoID.
size_t IDSlot(Integer ID) { return size_t(Int64(ID) - (Int64(NoID) + 1)); }
}  // namespace

void TKxMemoryData::SetRecordByID(Integer ID, TKxMemoryRecord* Rec) {
  if (ID == NoID) return;
  const size_t Slot = IDSlot(ID);
  const size_t Block = Slot >> IDBlockBits;
  if (Block >= FRecordsByID.size()) {
    if (!Rec) return;
    FRecordsByID.resize(Block + 1);
  }
  if (!FRecordsByID[Block]) {
    if (!Rec) return;
    FRecordsByID[Block] = std::make_unique<TKxMemoryRecord*[]>(IDBlockSize);  // nulls
  }
  FRecordsByID[Block][Slot & (IDBlockSize - 1)] = Rec;
}

TKxMemoryRecord* TKxMemoryData::FindRecordID(Integer ID) const {
  if (ID == NoID) return nullptr;
  const size_t Slot = IDSlot(ID);
  const size_t Block = Slot >> IDBlockBits;
  if (Block >= FRecordsByID.size() || !FRecordsByID[Block]) return nullptr;
  return FRecordsByID[Block][Slot & (IDBlockSize - 1)];
}

void TKxMemoryData::ReindexRecords() const {
  for (Integer I = 0; I < FRecords.Count(); ++I) GetMemoryRecord(I)->FIndexHint = I;
}

Integer TKxMemoryData::IndexOfRecord(const TKxMemoryRecord* Rec) const {
  const Integer Hint = Rec->FIndexHint;
  if (Hint >= 0 && Hint < FRecords.Count() && FRecords.Get(Hint) == Rec) return Hint;
  ReindexRecords();
  const Integer Index = Rec->FIndexHint;
  return Index >= 0 && Index < FRecords.Count() && FRecords.Get(Index) == Rec ? Index : -1;
}

void TKxMemoryData::RemoveFromList(TKxMemoryRecord* Rec) {
  const Integer Index = IndexOfRecord(Rec);
  if (Index >= 0) FRecords.Delete(Index);
  if (FindRecordID(Rec->FID) == Rec) SetRecordByID(Rec->FID, nullptr);
  Rec->FIndexHint = -1;
}

void TKxMemoryData::ClearRecords() {
  while (FRecords.Count() > 0) {
    TKxMemoryRecord* Rec = GetMemoryRecord(FRecords.Count() - 1);
    Rec->FIndexHint = FRecords.Count() - 1;
    delete Rec;
  }
  FRecordsByID.clear();
  FLastID = NoID;
  FStore.reset();
  FRecordPos = -1;
}

// ===========================================================================
// Structure
// ===========================================================================
void TKxMemoryData::CalcRecordSize() {
  TFieldDefList* Defs = FieldDefList();
  const Integer Count = Defs->Count();
  FOffsets.assign(size_t(Count), 0);
  FVariantIndex.assign(size_t(Count), -1);
  FFieldNoToPos.clear();
  FVariantCount = 0;
  Integer Offset = 0;
  for (Integer I = 0; I < Count; ++I) {
    TFieldDef* Def = Defs->FieldDefs(I);
    FFieldNoToPos[Def->FieldNo()] = I;
    const TFieldType T = Def->DataType();
    if (IsBlobType(T)) continue;
    if (T == ftVariant) FVariantIndex[size_t(I)] = FVariantCount++;
    FOffsets[size_t(I)] = Word(Offset);
    Offset += ValueSize(T, Def->Size()) + 1;
  }
  FRecordSize = Offset;
}

void TKxMemoryData::InitBufferPointers(bool GetProps) {
  if (GetProps) CalcRecordSize();
  FBlobCount = BlobFieldCount();
  FBookmarkOfs = FRecordSize + CalcFieldsSize();
  FBlobOfs = Integer(Align16(size_t(FBookmarkOfs) + 8));
  FVariantOfs = FBlobOfs + FBlobCount * Integer(sizeof(String));
  FRecBufSize = FVariantOfs + FVariantCount * Integer(sizeof(Variant));
}

void TKxMemoryData::InitFieldDefsFromFields() {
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
  if (Defs->Count() > 0 && Defs->GetItem(Defs->Count() - 1)->Name() == FStatusName) return;
  Defs->Add(FStatusName, ftSmallint, 0, false);
}

void TKxMemoryData::HideStatusField() {
  TFieldDefs* Defs = FieldDefs();
  if (Defs->Count() == 0) return;
  TFieldDef* Def = Defs->GetItem(Defs->Count() - 1);
  if (Def->Name() != FStatusName) return;
  Def->SetAttributes(Def->Attributes() + TFieldAttributes{faHiddenCol});
  if (FieldCount() == 0 || Fields()->GetField(FieldCount() - 1)->FieldName() != FStatusName) Def->CreateField(this);
  Fields()->GetField(FieldCount() - 1)->SetVisible(false);
}

void TKxMemoryData::CheckStructure(bool UseAutoIncAsInteger) {
  TFieldDefs* Defs = FieldDefs();
  for (Integer I = Defs->Count() - 1; I >= 0; --I) {
    TFieldDef* Def = Defs->GetItem(I);
    if (UseAutoIncAsInteger && Def->DataType() == ftAutoInc) Def->SetDataType(ftInteger);
    if (!IsSupportedType(Def->DataType())) Defs->Delete(I);
  }
  TComponent* FieldOwner = ComponentState().Contains(csDesigning) && GetOwner() ? GetOwner() : this;
  for (Integer I = 0; I < Defs->Count(); ++I) Defs->GetItem(I)->CreateField(FieldOwner);
}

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
    if (FieldCount() > 0) FieldDefs()->Clear();
    InitFieldDefsFromFields();
  }
  FActive = true;
  try {
    TDataSet::OpenCursor(InfoQuery);
  } catch (...) {
    FActive = false;
    throw;
  }
}

void TKxMemoryData::InternalOpen() {
  SetBookmarkSize(sizeof(Integer));
  if (DefaultFields()) CreateFields();
  BindFields(true);
  InitBufferPointers(true);
  FRecordPos = -1;
}

void TKxMemoryData::DoAfterOpen() {
  if (FSrcDataSet && FLoadRecords) {
    if (!FSrcDataSet->Active()) FSrcDataSet->Open();
    FRowsOriginal = CopyFromDataSet();
    if (FRowsOriginal > 0) {
      if (!FKeyFieldNames.empty()) SortOnFields(FKeyFieldNames, true, false);
      if (FApplyMode == amAppend) Last();
      else First();
    }
    if (FSrcDataSet->Active() && FDataSetClosed) FSrcDataSet->Close();
  } else if (!IsEmpty() && !FKeyFieldNames.empty()) {
    SortOnFields(FKeyFieldNames, true, false);
  }
  TDataSet::DoAfterOpen();
}

void TKxMemoryData::InternalClose() {
  ClearRecords();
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
  const size_t Size = size_t(std::max(FRecBufSize, 16));
  Byte* Buffer = static_cast<Byte*>(::operator new(Size, std::align_val_t(16)));
  std::memset(Buffer, 0, Size);
  for (Integer I = 0; I < FBlobCount; ++I) new (Buffer + FBlobOfs + I * sizeof(String)) String();
  for (Integer I = 0; I < FVariantCount; ++I) new (Buffer + FVariantOfs + I * sizeof(Variant)) Variant();
  return Buffer;
}

void TKxMemoryData::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (!Buffer) return;
  ClearCalcFields(Buffer);
  for (Integer I = 0; I < FBlobCount; ++I) reinterpret_cast<String*>(Buffer + FBlobOfs + I * sizeof(String))->~String();
  for (Integer I = 0; I < FVariantCount; ++I)
    reinterpret_cast<Variant*>(Buffer + FVariantOfs + I * sizeof(Variant))->~Variant();
  ::operator delete(Buffer, std::align_val_t(16));
  Buffer = nullptr;
}

Byte* TKxMemoryData::FindFieldData(Byte* Buffer, TField* Field) const {
  if (!Buffer) return nullptr;
  auto It = FFieldNoToPos.find(Field->FieldNo());
  if (It == FFieldNoToPos.end()) return nullptr;
  const TFieldType T = Field->DataType();
  if (IsBlobType(T)) return nullptr;
  return Buffer + FOffsets[size_t(It->second)];
}

String* TKxMemoryData::BlobOf(TRecordBuffer Buffer, TField* Field) const {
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

void TKxMemoryData::RecordToBuffer(TKxMemoryRecord* Rec, TRecordBuffer Buffer) {
  const size_t Have = std::min(size_t(FRecordSize), FStore->SizeOf(Rec->Data()));
  std::memcpy(Buffer, Rec->Data(), Have);
  if (Have < size_t(FRecordSize)) std::memset(Buffer + Have, 0, size_t(FRecordSize) - Have);
  std::memcpy(Buffer + FBookmarkOfs, &Rec->FID, sizeof(Integer));
  Buffer[FBookmarkOfs + 4] = Byte(bfCurrent);
  if (FBlobCount > 0 || FVariantCount > 0) {
    const TMemBlobArray& Blobs = Rec->Blobs();
    const std::vector<Variant>& Variants = Rec->Variants();
    for (Integer I = 0; I < FBlobCount && size_t(I) < Blobs.size(); ++I)
      *reinterpret_cast<String*>(Buffer + FBlobOfs + I * sizeof(String)) = Blobs[size_t(I)];
    for (Integer I = 0; I < FVariantCount && size_t(I) < Variants.size(); ++I)
      *reinterpret_cast<Variant*>(Buffer + FVariantOfs + I * sizeof(Variant)) = Variants[size_t(I)];
  }
  GetCalcFields(Buffer);
}

void TKxMemoryData::AssignMemoryRecord(TKxMemoryRecord* Rec, TRecordBuffer Buffer) {
  std::memcpy(Rec->Data(), Buffer, std::min(size_t(FRecordSize), FStore->SizeOf(Rec->Data())));
  if (FBlobCount == 0 && FVariantCount == 0) {
    Rec->FExtras.reset();
    return;
  }
  TMemBlobArray& Blobs = Rec->Blobs();
  Blobs.resize(size_t(FBlobCount));
  for (Integer I = 0; I < FBlobCount; ++I)
    Blobs[size_t(I)] = *reinterpret_cast<String*>(Buffer + FBlobOfs + I * sizeof(String));
  std::vector<Variant>& Variants = Rec->Variants();
  Variants.resize(size_t(FVariantCount));
  for (Integer I = 0; I < FVariantCount; ++I)
    Variants[size_t(I)] = *reinterpret_cast<Variant*>(Buffer + FVariantOfs + I * sizeof(Variant));
}

void TKxMemoryData::SetMemoryRecordData(TRecordBuffer Buffer, Integer Index) {
  if (GetState() == dsFilter) DatabaseError(SNotEditing, this);
  AssignMemoryRecord(GetMemoryRecord(Index), Buffer);
}

String TKxMemoryData::GetBlobData(TField* Field, TRecordBuffer Buffer) const {
  String* S = BlobOf(Buffer, Field);
  return S ? *S : String();
}

void TKxMemoryData::SetBlobData(TField* Field, TRecordBuffer Buffer, const String& Value) {
  if (Buffer != ActiveBuffer()) return;
  if (GetState() == dsFilter) DatabaseError(SNotEditing, this);
  if (String* S = BlobOf(Buffer, Field)) *S = Value;
}

void TKxMemoryData::ClearCalcFields(TRecordBuffer Buffer) {
  if (CalcFieldsSize() <= 0) return;
  detail::ClearCalcVariants(this, Buffer + FRecordSize);
  std::memset(Buffer + FRecordSize, 0, size_t(CalcFieldsSize()));
}

void TKxMemoryData::InternalInitRecord(TRecordBuffer Buffer) {
  std::memset(Buffer, 0, size_t(FRecordSize));
  for (Integer I = 0; I < FBlobCount; ++I) reinterpret_cast<String*>(Buffer + FBlobOfs + I * sizeof(String))->clear();
  for (Integer I = 0; I < FVariantCount; ++I)
    *reinterpret_cast<Variant*>(Buffer + FVariantOfs + I * sizeof(Variant)) = Variant();
}

void TKxMemoryData::InitRecord(TRecordBuffer Buffer) {
  TDataSet::InitRecord(Buffer);
  const Integer Id = NoID;
  std::memcpy(Buffer + FBookmarkOfs, &Id, sizeof Id);
  Buffer[FBookmarkOfs + 4] = Byte(bfInserted);
}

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
bool TKxMemoryData::RecordFilter() {
  if (!GetOnFilterRecord()) return true;
  if (FRecordPos < 0 || FRecordPos >= FRecords.Count()) return false;
  bool Accept = true;
  const TDataSetState Saved = SetTempState(dsFilter);
  try {
    RecordToBuffer(GetMemoryRecord(FRecordPos), TempBuffer());
    GetOnFilterRecord()(this, Accept);
  } catch (const Exception&) {
    InternalHandleException();
  }
  RestoreState(Saved);
  return Accept;
}

TGetResult TKxMemoryData::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  const Integer Count = FRecords.Count();
  const bool Filtering = Filtered() && GetOnFilterRecord();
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
        if (FRecordPos > Count) FRecordPos = Count;
        --FRecordPos;
        if (!Filtering || RecordFilter()) {
          Accepted = true;
          break;
        }
      }
      if (!Accepted) {
        FRecordPos = -1;
        Result = grBOF;
      }
      break;
    }
  }
  if (Result == grOK) RecordToBuffer(GetMemoryRecord(FRecordPos), Buffer);
  else if (Result == grError && DoCheck) DatabaseError(RsEMemNoRecords, this);
  return Result;
}

Integer TKxMemoryData::GetRecNo() {
  CheckActive();
  if (GetState() == dsBrowse && !IsEmpty()) UpdateCursorPos();
  if (FRecordPos == -1 && FRecords.Count() > 0) return 1;
  return FRecordPos + 1;
}

void TKxMemoryData::SetRecNo(Integer Value) {
  if (Value < 1 || Value > FRecords.Count()) return;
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

bool TKxMemoryData::BookmarkValid(const TBookmark& Bookmark) {
  if (Bookmark.size() < sizeof(Integer) || !FActive) return false;
  Integer Id;
  std::memcpy(&Id, Bookmark.data(), sizeof Id);
  // A bookmark of a deleted record is no longer valid.
  return Id != NoID && Id <= FLastID && FindRecordID(Id) != nullptr;
}

Integer TKxMemoryData::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  const bool Missing1 = Bookmark1.size() < sizeof(Integer), Missing2 = Bookmark2.size() < sizeof(Integer);
  if (Missing1 || Missing2) return Missing1 == Missing2 ? 0 : (Missing1 ? -1 : 1);
  Integer A, B;
  std::memcpy(&A, Bookmark1.data(), sizeof A);
  std::memcpy(&B, Bookmark2.data(), sizeof B);
  return A < B ? -1 : (A > B ? 1 : 0);
}

void TKxMemoryData::InternalGotoBookmark(const void* Bookmark) {
  Integer Id;
  std::memcpy(&Id, Bookmark, sizeof Id);
  TKxMemoryRecord* Rec = FindRecordID(Id);
  if (!Rec) return;
  const Integer Saved = FRecordPos;
  FRecordPos = IndexOfRecord(Rec);
  if (Filtered() && GetOnFilterRecord() && !RecordFilter()) FRecordPos = Saved;
}

void TKxMemoryData::InternalSetToRecord(TRecordBuffer Buffer) { InternalGotoBookmark(Buffer + FBookmarkOfs); }

bool TKxMemoryData::GetCurrentRecord(TRecordBuffer Buffer) {
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  if (FRecordPos < 0 || FRecordPos >= FRecords.Count()) return false;
  std::memcpy(Buffer, GetMemoryRecord(FRecordPos)->Data(), size_t(FRecordSize));
  return true;
}

// ===========================================================================
// Field access
// ===========================================================================
bool TKxMemoryData::GetFieldData(TField* Field, void* Buffer) {
  TRecordBuffer RecBuf;
  if (!GetActiveRecBuf(RecBuf)) return false;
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
    const String* S = BlobOf(RecBuf, Field);
    return S && !S->empty();
  }
  Byte* Slot = FindFieldData(RecBuf, Field);
  if (!Slot) return false;
  bool Result = Slot[0] != 0;
  const TFieldType T = Field->DataType();
  if (Result && (T == ftString || T == ftFixedChar || T == ftGuid)) Result = Slot[1] != 0;
  if (Result && T == ftWideString) {
    Word Bytes;
    std::memcpy(&Bytes, Slot + 1, sizeof Bytes);
    Result = Bytes != 0;
  }
  if (!Result || !Buffer) return Result;
  if (T == ftVariant) {
    Variant* V = VariantOf(RecBuf, Field);
    if (!V) return false;
    *static_cast<Variant*>(Buffer) = *V;
  } else {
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
    if (S == dsCalcFields || S == dsFilter) DatabaseError(SNotEditing, this);
    if (Field->ReadOnly() && S != dsSetKey && S != dsFilter)
      DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
    Field->Validate(Buffer);
    if (Field->FieldKind() != fkInternalCalc) {
      const TFieldType T = Field->DataType();
      if (Field->IsBlob()) {
        if (String* B = BlobOf(RecBuf, Field); B && !Buffer) B->clear();
      } else if (Byte* Slot = FindFieldData(RecBuf, Field)) {
        const size_t N = size_t(ValueSize(T, Field->Size()));
        if (T == ftVariant) {
          const Variant* Value = static_cast<const Variant*>(Buffer);
          Variant* V = VariantOf(RecBuf, Field);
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
  if (S != dsCalcFields && S != dsFilter && S != dsNewValue) DataEvent(deFieldChange, NativeInt(Field));
}

void TKxMemoryData::CloseBlob(TField* Field) {
  String* S = BlobOf(ActiveBuffer(), Field);
  if (!S) return;
  if (GetState() == dsEdit && FRecordPos >= 0 && FRecordPos < FRecords.Count()) {
    TKxMemoryRecord* Rec = GetMemoryRecord(FRecordPos);
    const TMemBlobArray& Blobs = Rec->Blobs();
    *S = size_t(Field->Offset()) < Blobs.size() ? Blobs[size_t(Field->Offset())] : String();
  } else {
    S->clear();
  }
}

TStream* TKxMemoryData::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  return new TKxMemBlobStream(static_cast<TBlobField*>(Field), Mode);
}

// ===========================================================================
// Filtering
// ===========================================================================
void TKxMemoryData::SetFiltered(bool Value) {
  if (!GetActive()) {
    TDataSet::SetFiltered(Value);
    return;
  }
  CheckBrowseMode();
  if (Filtered() != Value) TDataSet::SetFiltered(Value);
  First();
}

void TKxMemoryData::SetOnFilterRecord(const TFilterRecordEvent& Value) {
  if (!GetActive()) {
    TDataSet::SetOnFilterRecord(Value);
    return;
  }
  CheckBrowseMode();
  TDataSet::SetOnFilterRecord(Value);
  if (Filtered()) First();
}

// ===========================================================================
// Adding, posting and deleting
// ===========================================================================
void TKxMemoryData::SetAutoIncFields(TRecordBuffer Buffer) {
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
  TKxMemoryRecord* Rec;
  if (Append) {
    Rec = AddRecord();
    FRecordPos = FRecords.Count() - 1;
  } else {
    if (FRecordPos < 0) FRecordPos = 0;
    Rec = InsertRecord(FRecordPos);
  }
  SetAutoIncFields(static_cast<TRecordBuffer>(Buffer));
  SetMemoryRecordData(static_cast<TRecordBuffer>(Buffer), IndexOfRecord(Rec));
}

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

void TKxMemoryData::InternalPost() {
  TDataSet::InternalPost();
  TRecordBuffer Buffer = ActiveBuffer();
  if (FApplyMode != amNone && !IsLoading()) {
    if (GetState() == dsEdit) {
      if (StatusOf(Buffer) == rsOriginal) {
        // Appending never changes what came from the source: the edit is dropped.
        if (FApplyMode == amAppend) return;
        SetStatusInData(Buffer, rsUpdated);
        ++FRowsChanged;
      }
    } else if (GetState() == dsInsert) {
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
  SetAutoIncFields(Buffer);
  TKxMemoryRecord* Rec;
  if (FRecordPos < FRecords.Count()) {
    Rec = InsertRecord(std::max(FRecordPos, 0));
  } else {
    Rec = AddRecord();
  }
  FRecordPos = IndexOfRecord(Rec);
  SetMemoryRecordData(Buffer, FRecordPos);
}

void TKxMemoryData::InternalDelete() {
  if (FRecordPos < 0 || FRecordPos >= FRecords.Count()) return;
  if (FApplyMode != amNone && !IsLoading()) {
    const Integer Status = StatusOf(ActiveBuffer());
    if (Status == rsInserted) {
      --FRowsChanged;
    } else {
      // Appending never removes what came from the source: the delete is dropped.
      if (FApplyMode == amAppend) return;
      FDeletedValues.push_back(GetValues(FKeyFieldNames));
      if (Status == rsOriginal) ++FRowsChanged;
    }
  }
  delete GetMemoryRecord(FRecordPos);
  if (FRecordPos >= FRecords.Count()) {
    --FRecordPos;
    if (Filtered() && GetOnFilterRecord())
      while (FRecordPos >= 0 && !RecordFilter()) --FRecordPos;
  }
  if (FRecords.Count() == 0) {
    FLastID = NoID;
    FRecordsByID.clear();
  }
}

void TKxMemoryData::EmptyTable() {
  if (!GetActive()) return;
  CheckBrowseMode();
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
  if (!FDataSet->GetActiveRecBuf(FBuffer)) return;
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
  const Integer Count = FDataSet->FRecords.Count();
  if (Count == 0) return String();
  Integer Index = FDataSet->FRecordPos;
  if (Index < 0) Index = 0;
  if (Index >= Count) Index = Count - 1;
  TKxMemoryRecord* Rec = FDataSet->GetMemoryRecord(Index);
  const Integer B = FField->Offset();
  return B >= 0 && size_t(B) < Rec->Blobs().size() ? Rec->Blobs()[size_t(B)] : String();
}

Integer TKxMemBlobStream::Read(void* Buffer, Integer Count) {
  if (!FOpened || Count <= 0) return 0;
  const String Value = CurrentValue();
  if (FPosition >= Int64(Value.size())) return 0;
  const Integer N = Integer(std::min<Int64>(Count, Int64(Value.size()) - FPosition));
  std::memcpy(Buffer, Value.data() + FPosition, size_t(N));
  FPosition += N;
  return N;
}

Integer TKxMemBlobStream::Write(const void* Buffer, Integer Count) {
  if (!FOpened || !FCached || FMode == bmRead || Count < 0) return 0;
  String Value = FDataSet->GetBlobData(FField, FBuffer);
  if (FPosition + Count > Int64(Value.size())) Value.resize(size_t(FPosition + Count), '\0');
  std::memcpy(Value.data() + FPosition, Buffer, size_t(Count));
  FDataSet->SetBlobData(FField, FBuffer, Value);
  FPosition += Count;
  FModified = true;
  return Count;
}

Int64 TKxMemBlobStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    case soEnd: FPosition = GetBlobSize() + Offset; break;
  }
  return FPosition;
}

void TKxMemBlobStream::Truncate() {
  if (!FOpened || !FCached || FMode == bmRead) return;
  FDataSet->SetBlobData(FField, FBuffer, String());
  FModified = true;
}

Integer TKxMemBlobStream::GetBlobSize() { return FOpened ? Integer(CurrentValue().size()) : 0; }

}  // namespace kx
