// A plain in-memory dataset built on the implementer protocol, for the tests
// of datasets, fields and links (and the dataset benchmark).
//
// Records live in a vector in insertion order, identified by an ID that is
// also the bookmark. A record buffer is: a header (the ID and the bookmark
// flag), one slot per field definition (a flag byte, then the native value),
// the calculated-field area, and a pointer to the buffer's blob and variant
// values. Failures can be switched on to exercise the error paths.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Classes.h"
#include "db/DB.h"

namespace vcl::testing {

// Serves records from memory through the TDataSet virtuals, so tests can drive real dataset logic
// without a database. InternalOpen turns the field definitions into a byte layout. From then on
// GetRecord copies stored records into buffers, GetFieldData and SetFieldData work on the buffer
// that GetActiveRecBuf picks for the current state, and InternalPost copies the buffer back into
// FRecords. FIndex is the cursor they share: -1 stands before the first record and the record
// count stands after the last. The layout fields are valid only after InternalOpen has computed
// them, and buffers must be allocated after that.
class TTestDataSet : public TDataSet {
 public:
  // The record is built once, on the first call, by the initializer of a function-local static.
  // Later calls return the same pointer, so class identity can be compared by address.
  static TClass StaticClass() {
    static TClass Rec = [] {
      TClassRec* R = NewClassRec("TTestDataSet", TDataSet::StaticClass(), typeid(TTestDataSet),
                                 &DefaultFactory<TTestDataSet>);
      Published<TTestDataSet> P(R);
      PublishDataSetMembers(P);
      return R;
    }();
    return Rec;
  }
  TClass ClassType() const override { return StaticClass(); }

  explicit TTestDataSet(TComponent* AOwner = nullptr) : TDataSet(AOwner) {}
  // Closing has to happen here and not in the base destructor: by then the overrides and FRecords
  // would be gone, and the virtual calls would no longer reach InternalClose or FreeRecordBuffer
  // of this class.
  ~TTestDataSet() override {
    Destroying();
    Close();
  }

  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;

  // Failure switches: the next Post / Delete / Edit raises EDatabaseError.
  bool FailPost = false;
  // InternalDelete tests this before it touches FRecords, so a refused delete leaves the store and
  // the cursor as they were. The switch stays on until the test clears it.
  bool FailDelete = false;
  bool FailEdit = false;
  // Read by GetCanModify, which reports the opposite value.
  bool ReadOnly = false;
  // Counts calls of InternalHandleException, and also exceptions swallowed by the destructor of a
  // blob stream.
  Integer HandledExceptions = 0;

  // Counts stored records whether or not a filter is on. Unlike GetRecordCount it does not require
  // the dataset to be open.
  Integer StoredCount() const { return Integer(FRecords.size()); }
  // The stored value of a field of the record at Index (insertion order).
  Variant StoredValue(Integer Index, const String& FieldName) {
    // Looked up before any state changes, so a failed lookup has nothing to undo.
    TField* F = FieldByName(FieldName);
    // With FValueRecord set, the dsCurValue branch of GetActiveRecBuf loads this record into
    // FOldBuffer, so the field reads it without moving the cursor. An index out of range throws
    // from at().
    FValueRecord = FRecords.at(size_t(Index)).get();
    TDataSetState Save = SetTempState(dsCurValue);
    Variant V;
    try {
      V = F->GetAsVariant();
    } catch (...) {
      // State and FValueRecord are put back on both paths. A leftover FValueRecord would make
      // later current-value reads return this record instead of the active one.
      RestoreState(Save);
      FValueRecord = nullptr;
      throw;
    }
    RestoreState(Save);
    FValueRecord = nullptr;
    return V;
  }
  // Exposed for the tests of the buffer ring.
  Integer Buffers() const { return BufferCount(); }
  Integer BufferedRecords() const { return RecordCountInBuffers(); }
  TRecordBuffer Temp() const { return TempBuffer(); }

  // The size is checked first because IDOf reads four bytes. The bookmark of a deleted record
  // fails the lookup and counts as invalid.
  bool BookmarkValid(const TBookmark& B) override { return B.size() == 4 && IndexOfID(IDOf(B.data())) >= 0; }

  Integer CompareBookmarks(const TBookmark& B1, const TBookmark& B2) override {
    // Two empty bookmarks are equal, and an empty one sorts before a filled one. This also keeps
    // IDOf from reading an empty buffer.
    if (B1.empty() || B2.empty()) return B1.empty() == B2.empty() ? 0 : B1.empty() ? -1 : 1;
    Integer A = IDOf(B1.data()), B = IDOf(B2.data());
    return A < B ? -1 : A > B ? 1 : 0;
  }

  TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;

  // Returns false for a null value. A null Buffer asks only whether there is a value, and nothing
  // is copied.
  bool GetFieldData(TField* Field, void* Buffer) override {
    TRecordBuffer R = GetActiveRecBuf();
    if (!R) return false;
    // Fields without a positive FieldNo have no slot in FSlots. Their flag byte and value lie in
    // the calculated area, at the field's own offset.
    if (Field->FieldNo() <= 0) {
      Byte* Slot = R + FCalcOffset + Field->Offset();
      if (!Slot[0]) return false;
      if (Buffer) std::memcpy(Buffer, Slot + 1, size_t(Field->DataSize()));
      return true;
    }
    // FieldNo counts from 1 and FSlots from 0, so field 1 uses slot 0.
    const TSlot& S = FSlots.at(size_t(Field->FieldNo() - 1));
    Byte* Slot = R + S.Offset;
    // Blobs and variants live in the TSide object and not in the slot bytes. The slot's flag byte
    // is not consulted for them: a variant is null by its own content, a blob when its string is
    // empty.
    if (S.Side >= 0) {
      TSide& Side = *SideOf(R);
      if (S.Type == ftVariant) {
        const Variant& V = Side.Variants[size_t(S.Side)];
        if (VarIsNull(V) || VarIsEmpty(V)) return false;
        if (Buffer) *static_cast<Variant*>(Buffer) = V;
        return true;
      }
      return !Side.Blobs[size_t(S.Side)].empty();
    }
    if (!Slot[0]) return false;
    if (Buffer) std::memcpy(Buffer, Slot + 1, size_t(S.Size));
    return true;
  }

 protected:
  // Holds the values that own memory. They cannot be moved by memcpy like the rest of a buffer, so
  // each buffer has its own TSide and copies it by assignment.
  struct TSide {
    std::vector<String> Blobs;
    std::vector<Variant> Variants;
  };
  // Data has the same bytes as the slot area of a buffer, without the header and the calculated
  // fields, so one memcpy moves it either way.
  struct TRecord {
    Integer ID = 0;
    std::vector<Byte> Data;
    TSide Side;
  };
  struct TSlot {
    TFieldType Type = ftUnknown;
    Integer Offset = 0;  // of the flag byte in a buffer
    Integer Size = 0;    // value bytes
    Integer Side = -1;   // index among blobs or variants
  };
  // The ID takes bytes 0 to 3 and the bookmark flag byte 4. Slots start at byte 8.
  static constexpr Integer HeaderSize = 8;

  // Copies the bytes out, because the pointer may come from a bookmark with no alignment for an
  // Integer.
  static Integer IDOf(const void* P) {
    Integer ID;
    std::memcpy(&ID, P, 4);
    return ID;
  }
  // Returns a reference to the pointer stored in the buffer, so AllocRecordBuffer can set it
  // through the same function that others use to read it.
  TSide*& SideOf(TRecordBuffer B) const { return *reinterpret_cast<TSide**>(B + FSideOffset); }

  // A linear search, with -1 when no record has the ID. Positions shift on insert and delete while
  // IDs stay, so buffers and bookmarks are resolved through here.
  Integer IndexOfID(Integer ID) const {
    for (size_t I = 0; I < FRecords.size(); ++I)
      if (FRecords[I]->ID == ID) return Integer(I);
    return -1;
  }

  // Bytes of a value without its flag byte. A string of size 10 takes 11 and a wide string of size
  // 10 takes 22, which leaves room for the terminator. Blobs and variants fall to the default 0,
  // since their values are in TSide.
  static Integer ValueSize(TFieldType T, Integer Size) {
    switch (T) {
      case ftString: case ftFixedChar: case ftGuid: return Size + 1;
      case ftWideString: case ftFixedWideChar: return 2 * Size + 2;
      case ftSmallint: case ftWord: case ftBoolean: return 2;
      case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
      case ftFloat: case ftCurrency: case ftDateTime: case ftLargeint: return 8;
      case ftBCD: case ftFMTBcd: return 34;
      case ftTimeStamp: return 16;
      case ftBytes: return Size;
      case ftVarBytes: return Size + 2;
      default: return 0;
    }
  }

  // Chooses the buffer that field access means in the current state. Null tells the callers there
  // is no record, which GetFieldData turns into a null value and SetFieldData into an error.
  TRecordBuffer GetActiveRecBuf() {
    switch (State()) {
      case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
      case dsEdit: case dsInsert: case dsNewValue: return ActiveBuffer();
      case dsCalcFields: case dsInternalCalc: return CalcBuffer();
      case dsFilter: return FFilterBuffer;
      case dsCurValue:
        // Set only while StoredValue runs. Otherwise the current value is found like the old
        // value, from the stored copy of the active record.
        if (FValueRecord) {
          RecordToBuffer(*FValueRecord, FOldBuffer, false);
          return FOldBuffer;
        }
        [[fallthrough]];
      case dsOldValue: {
        // A buffer not flagged bfCurrent, such as a new record, has no stored version to show. For
        // an edited record the store still holds the values from before the edit, because only
        // InternalPost writes them back.
        if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return nullptr;
        Integer I = IndexOfID(IDOf(ActiveBuffer()));
        if (I < 0) return nullptr;
        RecordToBuffer(*FRecords[size_t(I)], FOldBuffer, false);
        return FOldBuffer;
      }
      default: return nullptr;
    }
  }

  // Fills the header, the slots and the side values. Calc is false for FOldBuffer, whose
  // calculated area is then left alone.
  void RecordToBuffer(const TRecord& Rec, TRecordBuffer Buffer, bool Calc) {
    std::memcpy(Buffer, &Rec.ID, 4);
    Buffer[4] = Byte(bfCurrent);
    if (!Rec.Data.empty()) std::memcpy(Buffer + HeaderSize, Rec.Data.data(), Rec.Data.size());
    *SideOf(Buffer) = Rec.Side;
    if (Calc) GetCalcFields(Buffer);
  }

  // Copies FDataSize bytes from behind the header, so neither the header nor the calculated area
  // reaches the store. The caller sets the ID.
  void BufferToRecord(TRecordBuffer Buffer, TRecord& Rec) {
    Rec.Data.assign(Buffer + HeaderSize, Buffer + HeaderSize + FDataSize);
    Rec.Side = *SideOf(Buffer);
  }

  // Runs the filter handler on a buffer that is already filled. In state dsFilter the handler's
  // field reads go to FFilterBuffer, so it sees the candidate and not the active record.
  bool Accepts(TRecordBuffer Buffer) {
    if (!Filtered() || !GetOnFilterRecord()) return true;
    FFilterBuffer = Buffer;
    TDataSetState Save = SetTempState(dsFilter);
    bool Accept = true;
    // A handler that frees the dataset ends the fetch with a silent abort.
    TDataSetWatch Watch(this);
    try {
      GetOnFilterRecord()(this, Accept);
    } catch (...) {
      // After the handler has freed the dataset, its state must not be touched. Only a surviving
      // dataset gets its old state back.
      if (!Watch.Gone()) RestoreState(Save);
      throw;
    }
    if (Watch.Gone()) Abort();
    RestoreState(Save);
    return Accept;
  }

  // --- the protocol ---
  TRecordBuffer AllocRecordBuffer() override {
    // The parentheses zero the bytes, so the flag bytes start as null. Sizes come from
    // InternalOpen, which must have run first.
    auto* B = new Byte[size_t(FBufferSize)]();
    SideOf(B) = new TSide{std::vector<String>(size_t(FBlobCount)), std::vector<Variant>(size_t(FVariantCount))};
    return B;
  }

  void FreeRecordBuffer(TRecordBuffer& Buffer) override {
    if (!Buffer) return;
    // The TSide goes first, since its pointer is stored inside the buffer that is freed next.
    delete SideOf(Buffer);
    delete[] Buffer;
    Buffer = nullptr;
  }

  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override { std::memcpy(Data, Buffer, 4); }
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override { std::memcpy(Buffer, Data, 4); }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override { return TBookmarkFlag(Buffer[4]); }
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override { Buffer[4] = Byte(Value); }

  // Moves FIndex in the asked direction until a record passes the filter, and leaves that record
  // in Buffer. Calculated fields are computed before the filter runs.
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override {
    Integer Count = Integer(FRecords.size());
    // An empty store answers grEOF in each mode, including gmPrior and gmCurrent.
    if (Count == 0) return grEOF;
    switch (GetMode) {
      case gmCurrent:
        if (FIndex >= 0 && FIndex < Count) {
          RecordToBuffer(*FRecords[size_t(FIndex)], Buffer, true);
          if (Accepts(Buffer)) return grOK;
        }
        if (DoCheck) DatabaseError(SRecordNotFound, this);
        return grError;
      case gmNext:
        // After InternalFirst FIndex is -1, so the first step reads record 0. With three records
        // the loop ends at FIndex 2 and the cursor is then parked at 3, from where gmPrior starts
        // again with record 2.
        while (FIndex < Count - 1) {
          ++FIndex;
          RecordToBuffer(*FRecords[size_t(FIndex)], Buffer, true);
          if (Accepts(Buffer)) return grOK;
        }
        FIndex = Count;
        return grEOF;
      case gmPrior:
        while (FIndex > 0) {
          --FIndex;
          // Pulls the cursor back to the last record if it stood further out than one past the
          // end.
          if (FIndex >= Count) FIndex = Count - 1;
          RecordToBuffer(*FRecords[size_t(FIndex)], Buffer, true);
          if (Accepts(Buffer)) return grOK;
        }
        FIndex = -1;
        return grBOF;
    }
    return grError;
  }

  Word GetRecordSize() override { return Word(FDataSize); }

  void InternalInitFieldDefs() override {
    // Definitions are derived from the fields only when there are none yet, so existing
    // definitions are kept.
    if (FieldDefs()->Count() == 0 && FieldCount() > 0) InitFieldDefsFromFields();
  }

  // Binds the fields, then lays out the buffer in the order of FieldDefList. An integer followed
  // by a string of size 10 gives slots at 8 and 13 and an FDataSize of 17. The calculated area
  // then starts at 25, and without calculated fields the side pointer sits at 32.
  void InternalOpen() override {
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    FSlots.clear();
    FDataSize = 0;
    FBlobCount = FVariantCount = 0;
    for (Integer I = 0; I < FieldDefList()->Count(); ++I) {
      TFieldDef* Def = FieldDefList()->FieldDefs(I);
      TSlot S;
      S.Type = Def->DataType();
      S.Offset = HeaderSize + FDataSize;
      S.Size = ValueSize(S.Type, Def->Size());
      if (ftBlobTypes.Contains(S.Type)) S.Side = FBlobCount++;
      else if (S.Type == ftVariant) S.Side = FVariantCount++;
      // One byte more than the value, for the null flag in front of it.
      FDataSize += S.Size + 1;
      FSlots.push_back(S);
    }
    FCalcOffset = HeaderSize + FDataSize;
    // Rounds up to a multiple of 8 so that the TSide pointer is aligned.
    FSideOffset = (FCalcOffset + CalcFieldsSize() + 7) / 8 * 8;
    FBufferSize = FSideOffset + Integer(sizeof(TSide*));
    // records kept from an earlier open with another layout are dropped
    if (!FRecords.empty() && (Integer(FRecords[0]->Data.size()) != FDataSize ||
                              FRecords[0]->Side.Blobs.size() != size_t(FBlobCount) ||
                              FRecords[0]->Side.Variants.size() != size_t(FVariantCount)))
      FRecords.clear();
    SetBookmarkSize(4);
    // Comes after the sizes are final, since AllocRecordBuffer uses FBufferSize and both side
    // counts.
    FOldBuffer = AllocRecordBuffer();
    FIndex = -1;
    FCursorOpen = true;
  }

  // Keeps FRecords, so a dataset opened again with the same layout still has its data.
  void InternalClose() override {
    if (FOldBuffer) FreeRecordBuffer(FOldBuffer);
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    FCursorOpen = false;
  }

  bool IsCursorOpen() override { return FCursorOpen; }
  void InternalFirst() override { FIndex = -1; }
  void InternalLast() override { FIndex = Integer(FRecords.size()); }
  void InternalHandleException() override { ++HandledExceptions; }

  void InternalInitRecord(TRecordBuffer Buffer) override {
    // Clears slots and calculated fields but not the header, which has its own setters.
    std::memset(Buffer + HeaderSize, 0, size_t(FDataSize + CalcFieldsSize()));
    *SideOf(Buffer) = TSide{std::vector<String>(size_t(FBlobCount)), std::vector<Variant>(size_t(FVariantCount))};
  }

  void ClearCalcFields(TRecordBuffer Buffer) override {
    std::memset(Buffer + FCalcOffset, 0, size_t(CalcFieldsSize()));
  }

  void InternalGotoBookmark(const void* Bookmark) override {
    Integer I = IndexOfID(IDOf(Bookmark));
    // A bookmark to a missing record raises here, while InternalSetToRecord leaves the cursor
    // where it was.
    if (I < 0) DatabaseError(SRecordNotFound, this);
    FIndex = I;
  }

  void InternalSetToRecord(TRecordBuffer Buffer) override {
    Integer I = IndexOfID(IDOf(Buffer));
    if (I >= 0) FIndex = I;
  }

  void InternalEdit() override {
    if (FailEdit) DatabaseError("Edit refused", this);
  }

  // Numbers the buffer and not the record, so BufferToRecord stores the new value and the active
  // buffer shows it too. A value that is already set is kept.
  void SetAutoIncFields(TRecordBuffer Buffer) {
    for (TField* F : *Fields()) {
      if (F->DataType() != ftAutoInc || F->FieldNo() <= 0) continue;
      Byte* Slot = Buffer + FSlots[size_t(F->FieldNo() - 1)].Offset;
      if (Slot[0]) continue;
      Slot[0] = 1;
      Integer V = ++FAutoInc;
      std::memcpy(Slot + 1, &V, 4);
    }
  }

  // Shared by posting an insert and by InternalAddRecord. The position is clamped to 0 up to the
  // record count, and FIndex ends on the new record.
  void AddRecord(TRecordBuffer Buffer, Integer At) {
    SetAutoIncFields(Buffer);
    auto Rec = std::make_unique<TRecord>();
    Rec->ID = ++FLastID;
    BufferToRecord(Buffer, *Rec);
    if (At < 0) At = 0;
    if (At > Integer(FRecords.size())) At = Integer(FRecords.size());
    FRecords.insert(FRecords.begin() + At, std::move(Rec));
    FIndex = At;
  }

  void InternalPost() override {
    TDataSet::InternalPost();
    // Raised before anything is stored, so after a refused post the record is unchanged.
    if (FailPost) DatabaseError("Post refused", this);
    if (State() == dsEdit) {
      BufferToRecord(ActiveBuffer(), *FRecords.at(size_t(FIndex)));
      return;
    }
    // A new record goes in front of the one at the cursor. With the cursor before the start it
    // becomes the first, and with the cursor at the count it is appended.
    AddRecord(ActiveBuffer(), FIndex < 0 ? 0 : FIndex);
  }

  void InternalAddRecord(void* Buffer, bool Append) override {
    AddRecord(static_cast<TRecordBuffer>(Buffer), Append ? Integer(FRecords.size()) : FIndex);
  }

  void InternalDelete() override {
    if (FailDelete) DatabaseError("Delete refused", this);
    FRecords.erase(FRecords.begin() + FIndex);
    // Deleting the last of three records leaves FIndex at 1. Deleting the only one leaves it at
    // -1.
    if (FIndex >= Integer(FRecords.size())) FIndex = Integer(FRecords.size()) - 1;
  }

  // Writes one value into the active buffer; a null Buffer clears it. The store changes only when
  // the record is posted.
  void SetFieldData(TField* Field, const void* Buffer) override {
    if (!dsWriteModes.Contains(State())) DatabaseError(SNotEditing, this);
    TRecordBuffer R = GetActiveRecBuf();
    if (!R) DatabaseError(SNotEditing, this);
    if (Field->FieldNo() <= 0) {
      Byte* Slot = R + FCalcOffset + Field->Offset();
      Slot[0] = Buffer != nullptr;
      if (Buffer) std::memcpy(Slot + 1, Buffer, size_t(Field->DataSize()));
      else std::memset(Slot + 1, 0, size_t(Field->DataSize()));
    } else {
      // Data fields cannot be written while calculating or filtering, when the buffer belongs to a
      // fetch and not to an edit.
      if (State() == dsCalcFields || State() == dsFilter) DatabaseError(SNotEditing, this);
      if (Field->ReadOnly() && State() != dsSetKey) DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
      // Validation comes before the write, so a rejected value leaves the buffer unchanged.
      Field->Validate(Buffer);
      const TSlot& S = FSlots.at(size_t(Field->FieldNo() - 1));
      Byte* Slot = R + S.Offset;
      if (S.Type == ftVariant) {
        SideOf(R)->Variants[size_t(S.Side)] = Buffer ? *static_cast<const Variant*>(Buffer) : Variant();
      } else {
        Slot[0] = Buffer != nullptr;
        if (Buffer) std::memcpy(Slot + 1, Buffer, size_t(S.Size));
        else std::memset(Slot + 1, 0, size_t(S.Size));
      }
    }
    if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
      DataEvent(deFieldChange, reinterpret_cast<NativeInt>(Field));
  }

  // Discards the blob value in the buffer. While editing, the stored blob comes back; in another
  // state, or for a record not in the store, it becomes empty.
  void CloseBlob(TField* Field) override {
    TRecordBuffer R = ActiveBuffer();
    if (!R || Field->FieldNo() <= 0) return;
    const TSlot& S = FSlots.at(size_t(Field->FieldNo() - 1));
    Integer I = State() == dsEdit ? IndexOfID(IDOf(R)) : -1;
    SideOf(R)->Blobs[size_t(S.Side)] = I >= 0 ? FRecords[size_t(I)]->Side.Blobs[size_t(S.Side)] : String();
  }

  bool GetCanModify() override { return !ReadOnly; }
  // Record numbers are positions in the unfiltered store, so they are not offered as a sequence
  // while a filter is on.
  bool IsSequenced() override { return !Filtered(); }

  Integer GetRecordCount() override {
    CheckActive();
    return Integer(FRecords.size());
  }

  // Counts from 1. A record not yet posted has no position and gives -1.
  Integer GetRecNo() override {
    TRecordBuffer R = GetActiveRecBuf();
    if (!R || GetBookmarkFlag(R) != bfCurrent) return -1;
    Integer I = IndexOfID(IDOf(R));
    return I < 0 ? -1 : I + 1;
  }

  void SetRecNo(Integer Value) override {
    CheckBrowseMode();
    // Numbers outside 1 to the record count are ignored, with no scroll events.
    if (Value < 1 || Value > Integer(FRecords.size())) return;
    DoBeforeScroll();
    FIndex = Value - 1;
    Resync({rmCenter});
    DoAfterScroll();
  }

 public:
  void SetFiltered(bool Value) override {
    if (Active()) {
      CheckBrowseMode();
      if (Filtered() == Value) return;
      TDataSet::SetFiltered(Value);
      // The current record may not pass under the new setting, so the buffers are fetched again
      // from the start.
      First();
    } else {
      TDataSet::SetFiltered(Value);
    }
  }

  void SetOnFilterRecord(const TFilterRecordEvent& Value) override {
    if (Active()) CheckBrowseMode();
    TDataSet::SetOnFilterRecord(Value);
    if (Active() && Filtered()) First();
  }

 private:
  friend class TTestBlobStream;
  std::vector<std::unique_ptr<TRecord>> FRecords;
  std::vector<TSlot> FSlots;
  Integer FIndex = -1;
  Integer FLastID = 0;
  Integer FAutoInc = 0;
  Integer FDataSize = 0, FCalcOffset = 0, FSideOffset = 0, FBufferSize = 0;
  Integer FBlobCount = 0, FVariantCount = 0;
  TRecordBuffer FFilterBuffer = nullptr;
  TRecordBuffer FOldBuffer = nullptr;
  TRecord* FValueRecord = nullptr;
  bool FCursorOpen = false;
};

// A blob value of the active buffer, read into memory; a write stream
// stores its bytes back into the buffer when it is freed.
class TTestBlobStream : public TMemoryStream {
 public:
  TTestBlobStream(TTestDataSet* DataSet, TField* Field, TBlobStreamMode Mode)
      : FDataSet(DataSet), FField(static_cast<TBlobField*>(Field)), FMode(Mode) {
    // The buffer is fixed when the stream is created, and the destructor writes to that same one.
    FBuffer = DataSet->GetActiveRecBuf();
    if (Mode != bmRead) {
      if (Field->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, DataSet);
      if (DataSet->State() != dsEdit && DataSet->State() != dsInsert) DatabaseError(SNotEditing, DataSet);
    }
    if (!FBuffer) return;
    const String& Value = Blob();
    if (Mode == bmWrite) {
      // Writing starts from an empty stream. Marking it modified at once means that freeing it
      // without a write still stores an empty blob.
      FModified = true;
      return;
    }
    // Calls the base Write so that loading the old value does not count as a modification.
    if (!Value.empty()) TMemoryStream::Write(Value.data(), Integer(Value.size()));
    Seek(0, soBeginning);
  }
  ~TTestBlobStream() override {
    if (!FModified || !FBuffer) return;
    Blob().assign(static_cast<const char*>(Memory()), size_t(Size()));
    FField->SetModified(true);
    // An exception leaving a destructor would end the program, so a failing event handler is only
    // counted.
    try {
      FDataSet->DataEvent(deFieldChange, reinterpret_cast<NativeInt>(FField));
    } catch (...) {
      ++FDataSet->HandledExceptions;
    }
  }
  Integer Write(const void* Buffer, Integer Count) override {
    // A read stream, or one without a record, accepts nothing and reports 0 bytes written.
    if (FMode == bmRead || !FBuffer) return 0;
    FModified = true;
    return TMemoryStream::Write(Buffer, Count);
  }

 private:
  String& Blob() {
    const auto& S = FDataSet->FSlots.at(size_t(FField->FieldNo() - 1));
    return FDataSet->SideOf(FBuffer)->Blobs[size_t(S.Side)];
  }
  TTestDataSet* FDataSet;
  TBlobField* FField;
  TBlobStreamMode FMode;
  TRecordBuffer FBuffer = nullptr;
  bool FModified = false;
};

inline TStream* TTestDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  return new TTestBlobStream(this, Field, Mode);
}

}  // namespace vcl::testing

namespace vcl::testing {

// Collects what happened, as words, for order checks.
struct TEventLog {
  std::vector<String> Items;
  void Add(const String& S) { Items.push_back(S); }
  void Clear() { Items.clear(); }
  // Joins the items with single spaces, so a test can compare a whole sequence with one string.
  String Text() const {
    String R;
    for (const String& S : Items) R += (R.empty() ? "" : " ") + S;
    return R;
  }
};

// Logs every Before/After event of a dataset under its name.
inline void LogDataSetEvents(TDataSet* DS, TEventLog& Log) {
  // The handlers hold a reference to Log, so it must outlive the dataset or at least its events.
  auto On = [&Log](const char* Name) { return TDataSetNotifyEvent([&Log, Name](TDataSet*) { Log.Add(Name); }); };
  DS->BeforeOpen = On("BeforeOpen");
  DS->AfterOpen = On("AfterOpen");
  DS->BeforeClose = On("BeforeClose");
  DS->AfterClose = On("AfterClose");
  DS->BeforeInsert = On("BeforeInsert");
  DS->AfterInsert = On("AfterInsert");
  DS->BeforeEdit = On("BeforeEdit");
  DS->AfterEdit = On("AfterEdit");
  DS->BeforePost = On("BeforePost");
  DS->AfterPost = On("AfterPost");
  DS->BeforeCancel = On("BeforeCancel");
  DS->AfterCancel = On("AfterCancel");
  DS->BeforeDelete = On("BeforeDelete");
  DS->AfterDelete = On("AfterDelete");
  DS->BeforeScroll = On("BeforeScroll");
  DS->AfterScroll = On("AfterScroll");
  DS->OnNewRecord = On("OnNewRecord");
}

// A data link that writes each notification into a log.
class TLogLink : public TDataLink {
 public:
  // The link keeps a reference to Log, while the prefix tells several links apart in one log.
  TLogLink(TEventLog& Log, const String& Prefix, bool Visual = true) : FLog(Log), FPrefix(Prefix) {
    SetVisualControl(Visual);
  }
  using TDataLink::FirstRecord;

 protected:
  void Add(const String& S) { FLog.Add(FPrefix + S); }
  void ActiveChanged() override { Add(Active() ? "Active" : "Inactive"); }
  void CheckBrowseMode() override { Add("CheckBrowseMode"); }
  void DataSetChanged() override { Add("DataSetChanged"); }
  void DataSetScrolled(Integer Distance) override { Add("Scrolled(" + IntToStr(Distance) + ")"); }
  void EditingChanged() override { Add(Editing() ? "Editing" : "NotEditing"); }
  void LayoutChanged() override { Add("LayoutChanged"); }
  void RecordChanged(TField* Field) override { Add("RecordChanged(" + (Field ? Field->FieldName() : String("nil")) + ")"); }
  void UpdateData() override { Add("UpdateData"); }
  void FocusControl(TFieldRef Field) override { Add("FocusControl(" + (*Field)->FieldName() + ")"); }

 private:
  TEventLog& FLog;
  String FPrefix;
};

}  // namespace vcl::testing
