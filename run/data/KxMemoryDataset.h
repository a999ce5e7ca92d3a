// A dataset whose records live in memory. It works on its own (field
// definitions or persistent fields set up by the application) or against a
// source dataset: it can take the source's structure, load its records,
// track the records inserted, changed and deleted since, and write those
// changes back (ApplyChanges). It sorts on any list of fields, locates and
// looks up records, filters through OnFilterRecord and copies records to or
// from any other dataset.
//
// A record buffer holds the inline values in one data block: per field a
// flag byte (0 = null) and the value in the field's native buffer form.
// Stored records keep the same values packed (a text takes the room of its
// characters, not of its field size); blob and variant values are kept
// beside them. Each record has an ID, its bookmark, which rises by one per
// record added.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "db/DB.h"
#include "KxDataConst.h"

namespace vcl {
class TFilterExpr;
}

namespace kx {
using namespace vcl;

enum TApplyMode { amNone, amAppend, amMerge };
VCL_DECLARE_ENUM(TApplyMode)
enum TRecordStatus { rsOriginal, rsUpdated, rsInserted, rsDeleted };
VCL_DECLARE_ENUM(TRecordStatus)
enum TLoadMode { lmCopy, lmAppend };
VCL_DECLARE_ENUM(TLoadMode)
enum TSaveLoadState { slsNone, slsLoading, slsSaving };
VCL_DECLARE_ENUM(TSaveLoadState)

class TKxMemoryData;
class TKxMemoryRecord;

// Before the record is applied: whether its key was found in the source;
// after: whether the change was applied.
using TApplyRecordEvent = TEvent<void(TDataSet* DataSet, TRecordStatus RecStatus, bool FoundApply)>;
using TCompareRecords = std::function<Integer(TKxMemoryRecord* Item1, TKxMemoryRecord* Item2)>;
using TWordArray = std::vector<Word>;
using TMemBlobArray = std::vector<String>;

// The name of the hidden status field of change tracking.
inline const String KxMemStatusName = "C67F70Z90";

// ===========================================================================
// One stored record
// ===========================================================================
// The dataset keeps its records packed in a store of its own; a
// TKxMemoryRecord is a handle on one of them, made when asked for
// (GetMemoryRecord) and freed with the record. Freeing a handle removes its
// record from the dataset.
class TKxMemoryRecord : public TPersistent {
  VCL_DECLARE_CLASS(TKxMemoryRecord, TPersistent)
 public:
  // Appends a new record to MemoryData with the next ID.
  explicit TKxMemoryRecord(TKxMemoryData* MemoryData);
  // Without UpdateParent the record belongs to MemoryData but stands in no
  // list and has no ID: it keeps its data block itself.
  TKxMemoryRecord(TKxMemoryData* MemoryData, bool UpdateParent);
  ~TKxMemoryRecord() override;

  // Moves the record to another position of its dataset's list.
  virtual void SetIndex(Integer Value);
  // Position in the dataset's list; -1 outside any.
  Integer GetIndex() const;
  Integer Index() const { return GetIndex(); }
  TKxMemoryData* GetMemoryData() const { return FMemoryData; }
  Integer ID() const { return FID; }
  // The data block in record-buffer layout, as stored at the call (a copy
  // for a listed record: valid until the next call; changes go through the
  // dataset's buffers). Null while the record belongs to no dataset.
  const Byte* Data() const;
  TMemBlobArray& Blobs();
  std::vector<Variant>& Variants();

 protected:
  // Leaves the current dataset (if any) and joins Value; with UpdateParent
  // the record is appended and takes the next ID.
  virtual void SetMemoryData(TKxMemoryData* Value, bool UpdateParent);

 private:
  friend class TKxMemoryData;
  struct TOwnData;
  // A handle on the listed record in Slot, made by the dataset.
  TKxMemoryRecord(TKxMemoryData* MemoryData, std::uint32_t Slot, Integer ID);

  TKxMemoryData* FMemoryData = nullptr;
  Integer FID = 0;
  // The record's place in the dataset's store; NoSlot while unlisted.
  static constexpr std::uint32_t NoSlot = 0xFFFFFFFFu;
  std::uint32_t FSlot = NoSlot;
  mutable std::vector<Byte> FView;
  std::unique_ptr<TOwnData> FOwn;
};

// ===========================================================================
// The dataset
// ===========================================================================
class TKxMemoryData : public TDataSet {
  VCL_DECLARE_CLASS(TKxMemoryData, TDataSet)
 public:
  explicit TKxMemoryData(TComponent* AOwner);
  ~TKxMemoryData() override;

  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;

  // --- Table operations ---
  void EmptyTable();
  // Sorts on the ';'-separated fields (KeyFieldNames when empty).
  void SortOnFields(const String& FieldNames = String(), bool CaseInsensitive = true, bool Descending = false);
  // Copies up to RecordCount records (all from the first when 0 or less;
  // otherwise from the current one); lmCopy takes the source's structure first.
  Integer LoadFromDataSet(TDataSet* Source, Integer RecordCount, TLoadMode Mode, bool DisableAllControls = true);
  Integer SaveToDataSet(TDataSet* Dest, Integer RecordCount, bool DisableAllControls = true);
  void CopyStructure(TDataSet* Source, bool UseAutoIncAsInteger = false);

  // --- Change tracking against the source ---
  // Writes the pending changes into the source; true only when every change
  // was applied. Changes that could not be applied stay pending.
  bool ApplyChanges();
  void CancelChanges();
  void ClearChanges();
  Variant GetValues(const String& FieldNames = String());
  bool IsDeleted(Integer& Index);
  Integer FindDeleted(const Variant& KeyValues);
  bool IsInserted();
  bool IsUpdated();
  bool IsOriginal();
  bool IsLoading() const { return FSaveLoadState == slsLoading; }
  bool IsSaving() const { return FSaveLoadState == slsSaving; }
  Integer RowsOriginal() const { return FRowsOriginal; }
  Integer RowsChanged() const { return FRowsChanged; }
  Integer RowsAffected() const { return FRowsAffected; }
  Integer DeletedCount() const { return Integer(FDeletedValues.size()); }

  // --- Searching ---
  bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  Variant Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) override;

  // --- Dataset protocol (public parts) ---
  bool GetFieldData(TField* Field, void* Buffer) override;
  bool BookmarkValid(const TBookmark& Bookmark) override;
  Integer CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;
  TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  bool GetCurrentRecord(TRecordBuffer Buffer) override;
  bool IsSequenced() override { return !Filtered(); }
  void SetFiltered(bool Value) override;
  void SetOnFilterRecord(const TFilterRecordEvent& Value) override;
  // The Filter text (the expressions of the engine's filters) applies while
  // Filtered, together with OnFilterRecord; text that does not parse is
  // refused before anything changes.
  void SetFilterText(const String& Value) override;
  void SetFilterOptions(TFilterOptions Value) override;

  // --- Properties ---
  Integer GetCapacity() const;
  void SetCapacity(Integer Value);
  TDataSet* GetDataSet() const { return FSrcDataSet; }
  void SetDataSet(TDataSet* Value);
  bool GetDataSetClosed() const { return FDataSetClosed; }
  void SetDataSetClosed(bool Value);
  const String& GetKeyFieldNames() const { return FKeyFieldNames; }
  void SetKeyFieldNames(const String& Value) { FKeyFieldNames = Value; }
  bool GetLoadStructure() const { return FLoadStructure; }
  void SetLoadStructure(bool Value);
  bool GetLoadRecords() const { return FLoadRecords; }
  void SetLoadRecords(bool Value);
  TApplyMode GetApplyMode() const { return FApplyMode; }
  void SetApplyMode(TApplyMode Value);
  bool GetExactApply() const { return FExactApply; }
  void SetExactApply(bool Value);
  bool GetAutoIncAsInteger() const { return FAutoIncAsInteger; }
  void SetAutoIncAsInteger(bool Value) { FAutoIncAsInteger = Value; }
  const TDataSetNotifyEvent& GetBeforeApply() const { return FBeforeApply; }
  void SetBeforeApply(const TDataSetNotifyEvent& Value) { FBeforeApply = Value; }
  const TDataSetNotifyEvent& GetAfterApply() const { return FAfterApply; }
  void SetAfterApply(const TDataSetNotifyEvent& Value) { FAfterApply = Value; }
  const TApplyRecordEvent& GetBeforeApplyRecord() const { return FBeforeApplyRecord; }
  void SetBeforeApplyRecord(const TApplyRecordEvent& Value) { FBeforeApplyRecord = Value; }
  const TApplyRecordEvent& GetAfterApplyRecord() const { return FAfterApplyRecord; }
  void SetAfterApplyRecord(const TApplyRecordEvent& Value) { FAfterApplyRecord = Value; }

 protected:
  // --- New virtual operations ---
  virtual Integer CompareFields(const void* Data1, const void* Data2, TFieldType FieldType, bool CaseInsensitive);
  virtual bool GetActiveRecBuf(TRecordBuffer& RecBuf);
  virtual void SetMemoryRecordData(TRecordBuffer Buffer, Integer Index);
  virtual void SetAutoIncFields(TRecordBuffer Buffer);
  virtual Integer CompareRecords(TKxMemoryRecord* Item1, TKxMemoryRecord* Item2);

  // --- Framework overrides ---
  void ClearCalcFields(TRecordBuffer Buffer) override;
  void CloseBlob(TField* Field) override;
  void DoAfterOpen() override;
  bool GetIsIndexField(TField* Field) override;
  Integer GetRecordCount() override { return RecordsStored(); }
  Integer GetRecNo() override;
  void SetRecNo(Integer Value) override;
  void InitRecord(TRecordBuffer Buffer) override;
  void OpenCursor(bool InfoQuery = false) override;
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  Word GetRecordSize() override { return Word(std::min(FRecordSize, 0xFFFF)); }
  void InternalAddRecord(void* Buffer, bool Append) override;
  void InternalDelete() override;
  void InternalFirst() override { FRecordPos = -1; }
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void InternalLast() override { FRecordPos = RecordsStored(); }
  void InternalPost() override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalClose() override;
  void InternalHandleException() override;
  void InternalInitFieldDefs() override {}
  void InternalOpen() override;
  bool IsCursorOpen() override { return FActive; }
  void InitFieldDefsFromFields() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // --- Record list ---
  TKxMemoryRecord* AddRecord();
  TKxMemoryRecord* InsertRecord(Integer Index);
  TKxMemoryRecord* GetMemoryRecord(Integer Index) const;
  TKxMemoryRecord* FindRecordID(Integer ID) const;
  void ClearRecords();

  // --- Buffers and fields ---
  // The flag byte of an inline field's slot in Buffer (a record buffer or a
  // record's data block); null for blob and variant fields and for fields
  // without a definition.
  Byte* FindFieldData(Byte* Buffer, TField* Field) const;
  String* BlobOf(TRecordBuffer Buffer, TField* Field) const;
  Variant* VariantOf(TRecordBuffer Buffer, TField* Field) const;
  void RecordToBuffer(TKxMemoryRecord* Rec, TRecordBuffer Buffer);
  void AssignMemoryRecord(TKxMemoryRecord* Rec, TRecordBuffer Buffer);
  String GetBlobData(TField* Field, TRecordBuffer Buffer) const;
  void SetBlobData(TField* Field, TRecordBuffer Buffer, const String& Value);
  Integer CopyFromDataSet();
  void CreateIndexList(const String& FieldNames);
  void FreeIndexList();
  void AddStatusField();
  void HideStatusField();
  void CheckStructure(bool UseAutoIncAsInteger);
  void FixReadOnlyFields(bool MakeReadOnly);
  void InitBufferPointers(bool GetProps);
  void CalcRecordSize();
  void Sort();
  virtual void DoBeforeApply();
  virtual void DoAfterApply();
  virtual void DoBeforeApplyRecord(TDataSet* ADataSet, TRecordStatus RS, bool Found);
  virtual void DoAfterApplyRecord(TDataSet* ADataSet, TRecordStatus RS, bool Apply);

 private:
  friend class TKxMemoryRecord;
  friend class TKxMemBlobStream;

  bool RecordFilter();
  // Filtered, by a Filter text or OnFilterRecord.
  bool Filtering() const;
  // The parsed Filter text for the open dataset when On (none otherwise).
  void CompileFilter(const String& Text, TFilterOptions Options, bool On);
  std::shared_ptr<vcl::TFilterExpr> FFilterExpr;
  bool RecordMatchesLookup(const std::vector<TField*>& Fields, const Variant& KeyValues);
  Integer ApplyTheChanges();
  bool WriteToSource(TDataSet* Source, bool Insert);
  Integer StatusOf(TRecordBuffer Buffer);
  void SetStatusInData(Byte* Data, Integer Status);
  void SetStoredStatus(std::uint32_t Slot, Integer Status);
  void SetDefaultedProp(bool& Field, bool Value, bool DesignDefault);

  // The records: packed data, the list order, records by ID (see the store).
  struct TRecordStore;
  std::unique_ptr<TRecordStore> FStore;
  Integer RecordsStored() const;
  std::uint32_t SlotAt(Integer Index) const;
  // A new record with the next ID at Index (appended when Index is -1 or
  // the count), holding Buffer's data block (empty without); returns its slot.
  std::uint32_t NewSlot(Integer Index, const Byte* Buffer);
  void DeleteRecordAt(Integer Index);
  void ReleaseHandle(TKxMemoryRecord* Rec);
  TKxMemoryRecord* HandleOf(std::uint32_t Slot) const;
  Integer PositionOfSlot(std::uint32_t Slot) const;
  // Moves the cursor to the record a bookmark names; false when it names none.
  bool SeekBookmark(const void* Bookmark);
  void LoadRecord(std::uint32_t Slot, TRecordBuffer Buffer);
  void StoreRecord(std::uint32_t Slot, TRecordBuffer Buffer);
  void StoreExtras(std::uint32_t Slot, TRecordBuffer Buffer);
  void ExpandRecord(std::uint32_t Slot, Byte* Block) const;
  // Sorting and searching on the data blocks themselves, for the table
  // types that need no conversion; false when the general way must be
  // taken. FindNative gives the list position of the record a Locate finds
  // (-1: none).
  bool SortNative();
  bool FindNative(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options, Integer& Hit);
  Integer FRecordPos = -1;
  Integer FRecordSize = 0;      // data block
  bool FLayoutChanged = false;
  Integer FBookmarkOfs = 0;     // ID and flag in a record buffer
  Integer FBlobOfs = 0;         // blob strings in a record buffer
  Integer FVariantOfs = 0;      // variant values in a record buffer
  Integer FRecBufSize = 0;
  Integer FBlobCount = 0;
  Integer FVariantCount = 0;
  TWordArray FOffsets;                        // by flattened definition position
  std::vector<Integer> FVariantIndex;         // by flattened definition position
  std::unordered_map<Integer, Integer> FFieldNoToPos;
  Integer FLastID = -2147483647 - 1;
  Integer FAutoInc = 1;
  bool FActive = false;
  std::vector<TField*> FIndexList;
  // Data-block offset and type of each sort field (-1: no slot).
  std::vector<std::pair<Integer, TFieldType>> FIndexSlots;
  bool FCaseInsensitiveSort = false;
  bool FDescendingSort = false;
  TSaveLoadState FSaveLoadState = slsNone;
  TField* FDstAutoIncField = nullptr;
  TField* FSrcAutoIncField = nullptr;
  Integer FRowsOriginal = 0;
  Integer FRowsChanged = 0;
  Integer FRowsAffected = 0;
  std::vector<Variant> FDeletedValues;
  String FStatusName = KxMemStatusName;

  TDataSet* FSrcDataSet = nullptr;
  bool FDataSetClosed = true;
  String FKeyFieldNames;
  bool FLoadStructure = false;
  bool FLoadRecords = false;
  TApplyMode FApplyMode = amNone;
  bool FExactApply = false;
  bool FAutoIncAsInteger = false;
  TDataSetNotifyEvent FBeforeApply, FAfterApply;
  TApplyRecordEvent FBeforeApplyRecord, FAfterApplyRecord;
};

// ===========================================================================
// Blob stream
// ===========================================================================
class TKxMemBlobStream : public TStream {
  VCL_DECLARE_CLASS(TKxMemBlobStream, TStream)
 public:
  TKxMemBlobStream(TBlobField* Field, TBlobStreamMode Mode);
  ~TKxMemBlobStream() override;
  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void Truncate();
  Integer GetBlobSize();

 private:
  String CurrentValue();

  TBlobField* FField;
  TKxMemoryData* FDataSet;
  TRecordBuffer FBuffer = nullptr;
  TBlobStreamMode FMode;
  bool FOpened = false;
  bool FModified = false;
  bool FCached = false;
  Int64 FPosition = 0;
};

}  // namespace kx
