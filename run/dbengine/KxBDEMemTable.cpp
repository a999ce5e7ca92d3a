// The in-memory table.
#include "KxBDEMemTable.h"

#include "FlagGuard.h"
#include "KxBdeUtils.h"
#include "KxDBUtils.h"
#include "SysUtils.h"
#include "Variants.h"
#include "db/BDE.h"
#include "db/DBConsts.h"

namespace kx {

// Keeps a dataset in an in-memory table of the engine that is built on opening and lost on
// closing. Opening reaches CreateHandle, which turns the fields, or the field definitions when
// there are none, into engine column descriptions and creates the table. Emptying is therefore a
// close and reopen, with FEventsOff muting the events meanwhile. Record numbers are the engine's
// sequence numbers, so the engine cursor is first aligned with the current record. Batch moves and
// mass updates go through the ordinary Append, Edit and Post.
VCL_CLASS_EX(TKxBDEMemoryTable, TDBDataSet, &DefaultFactory<TKxBDEMemoryTable>, {
  Published<TKxBDEMemoryTable> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("DatabaseName", &TKxBDEMemoryTable::GetDatabaseName, &TKxBDEMemoryTable::SetDatabaseName)
      .Prop("SessionName", &TKxBDEMemoryTable::GetSessionName, &TKxBDEMemoryTable::SetSessionName)
      .Prop("EnableDelete", &TKxBDEMemoryTable::GetEnableDelete, &TKxBDEMemoryTable::SetEnableDelete)
      .Default(1)
      .Prop("TableName", &TKxBDEMemoryTable::GetTableName, &TKxBDEMemoryTable::SetTableName);
})

namespace {
// Closes and opens the table again without its events.
struct TMemQuietReopen {
  TDataSet* Table;
  bool& Off;
  // Flag is the table's own FEventsOff, held by reference. The destructor clears it even when
  // reopening raises, so the events are not left muted.
  explicit TMemQuietReopen(TDataSet* T, bool& Flag) : Table(T), Off(Flag) {
    Off = true;
    Table->DisableControls();
  }
  ~TMemQuietReopen() {
    Off = false;
    Table->EnableControls();
  }
};
}  // namespace

TKxBDEMemoryTable::TKxBDEMemoryTable(TComponent* AOwner) : TDBDataSet(AOwner) {}

// Closing has to happen here: once the base destructor runs, virtual calls no longer reach the
// overrides of this class.
TKxBDEMemoryTable::~TKxBDEMemoryTable() {
  Destroying();
  Close();
}

// Types not listed are accepted. CopyStructure skips a refused type, while CreateHandle raises on
// one.
bool TKxBDEMemoryTable::SupportedFieldType(TFieldType Type) {
  switch (Type) {
    case ftUnknown: case ftBytes: case ftVarBytes: case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo:
    case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftCursor: case ftWideString: case ftADT:
    case ftArray: case ftReference: case ftDataSet: case ftOraBlob: case ftOraClob: case ftVariant:
    case ftInterface: case ftIDispatch: case ftGuid:
      return false;
    default: return true;
  }
}

// The name is used only when the table is created, so it cannot change while open. Setting the
// same name again is allowed at any time.
void TKxBDEMemoryTable::SetTableName(const String& Value) {
  if (Value == FTableName) return;
  CheckInactive();
  FTableName = Value;
}

void TKxBDEMemoryTable::CreateTable() {
  CheckInactive();
  Open();
}

void TKxBDEMemoryTable::DeleteTable() {
  // Settles a pending edit, and raises if the table is not open.
  CheckBrowseMode();
  Close();
}

void TKxBDEMemoryTable::EmptyTable() {
  if (!Active()) return;
  // Comes before the guard, so a pending edit is settled with its events still firing.
  CheckBrowseMode();
  TMemQuietReopen Quiet(this, FEventsOff);
  Close();
  Open();
}

void TKxBDEMemoryTable::CopyStructure(TDataSet* Source) {
  CheckInactive();
  while (Fields()->Count() > 0) delete Fields()->Fields(Fields()->Count() - 1);
  FieldDefs()->Clear();
  if (!Source) return;
  // Reads the definitions from the source, so it need not be open.
  Source->FieldDefs()->Update();
  FieldDefs()->Assign(Source->FieldDefs());
  // At design time the fields belong to the table's owner, so that they are saved with it;
  // otherwise the table owns and frees them.
  TComponent* FieldOwner = ComponentState().Contains(csDesigning) && Owner() ? Owner() : this;
  for (Integer I = 0; I < FieldDefs()->Count(); ++I) {
    TFieldDef* Def = FieldDefs()->Items(I);
    // A refused type keeps its definition but gets no field. CreateHandle rebuilds the definitions
    // from the fields, so with an integer and a memo in the source only the integer becomes a
    // column.
    if (SupportedFieldType(Def->DataType())) Def->CreateField(FieldOwner);
  }
}

void* TKxBDEMemoryTable::CreateHandle() {
  // Existing fields take precedence: the definitions are rebuilt from them at each opening.
  if (Fields()->Count() > 0) {
    FieldDefs()->Clear();
    for (Integer I = 0; I < Fields()->Count(); ++I) {
      TField* F = Fields()->Fields(I);
      if (!SupportedFieldType(F->DataType())) DatabaseError(Format(SUnknownFieldType, {F->FieldName()}), this);
      // Calculated and lookup fields have no column of their own, but the type check above applies
      // to them too.
      if (F->FieldKind() == fkData) FieldDefs()->Add(F->FieldName(), F->DataType(), F->Size(), F->Required());
    }
  }
  std::vector<FLDDesc> Logical;
  for (Integer I = 0; I < FieldDefs()->Count(); ++I) {
    TFieldDef* Def = FieldDefs()->Items(I);
    if (!SupportedFieldType(Def->DataType())) DatabaseError(Format(SUnknownFieldType, {Def->Name()}), this);
    FLDDesc D;
    // The engine counts fields from 1, the definitions from 0.
    D.iFldNum = uint16_t(I + 1);
    D.szName = Def->Name().substr(0, 31);
    D.iFldType = FieldLogicMap(Def->DataType());
    D.iSubType = FieldSubtypeMap(Def->DataType());
    // The column is made a plain one, so values copied from an autoincrement field can be stored
    // as they are.
    if (D.iSubType == fldstAUTOINC) D.iSubType = 0;
    TFieldType T = Def->DataType();
    if (T == ftString || T == ftFixedChar) D.iUnits1 = int16_t(Def->Size());
    if (T == ftBCD || T == ftFMTBcd) {  // both keep their precision and scale
      // A precision from 1 to 32 is kept, anything else becomes 32: 18 stays 18, 0 turns into 32.
      D.iUnits1 = int16_t(Def->Precision() >= 1 && Def->Precision() <= 32 ? Def->Precision() : 32);
      D.iUnits2 = int16_t(Def->Size());
    }
    D.bRequired = Def->Required();
    Logical.push_back(D);
  }
  std::vector<FLDDesc> Physical;
  // The descriptions so far use logical types; the create call takes the physical ones they
  // translate to.
  Check(DbiTranslateRecordStructure(String(), Logical, Physical));
  hDBICur C = nullptr;
  Check(DbiCreateInMemTable(DBHandle(), FTableName.empty() ? String("$InMem$") : FTableName, Physical, C));
  return C;
}

Integer TKxBDEMemoryTable::BatchMove(TDataSet* Source, TBatchMode Mode, Integer Count) {
  if (!Source || Source == this || (Mode != batAppend && Mode != batCopy)) DatabaseError(SInvalidBatchMove, this);
  // Remembered so that a source opened here is closed again on both ways out.
  bool WasActive = Source->Active();
  Source->DisableControls();
  DisableControls();
  Integer Copied = 0;
  try {
    Source->Open();
    Source->CheckBrowseMode();
    Source->UpdateCursorPos();
    if (Mode == batCopy) {
      // The structure can only be replaced while closed, which also drops the records held so far.
      Close();
      CopyStructure(Source);
    }
    if (!Active()) Open();
    CheckBrowseMode();
    if (Count <= 0) Source->First();
    while (!Source->Eof()) {
      Append();
      AssignRecord(Source, this, true);
      Post();
      ++Copied;
      // Tested before Next, so the source stays on the last record copied: a Count of 2 from
      // record 3 copies 3 and 4 and stops on 4.
      if (Count > 0 && Copied >= Count) break;
      Source->Next();
    }
    First();
  } catch (...) {
    // Only the unfinished record is dropped; those already posted remain.
    if (State() == dsInsert) Cancel();
    if (!WasActive) Source->Close();
    Source->EnableControls();
    EnableControls();
    throw;
  }
  if (!WasActive) Source->Close();
  Source->EnableControls();
  EnableControls();
  return Copied;
}

void TKxBDEMemoryTable::SetFieldValues(const std::vector<String>& FieldNames, const std::vector<Variant>& Values) {
  CheckActive();
  CheckBrowseMode();
  // This is -1 for an empty table, hence the test before the position is restored.
  Integer Taken = RecNo();
  size_t Pairs = std::min(FieldNames.size(), Values.size());
  DisableControls();
  try {
    First();
    while (!Eof()) {
      Edit();
      for (size_t I = 0; I < Pairs; ++I) FieldByName(FieldNames[I])->SetAsVariant(Values[I]);
      Post();
      Next();
    }
    if (Taken > 0) SetRecNo(Taken);
  } catch (...) {
    // Records posted before the failure keep their new values, and the position is not restored.
    if (State() == dsEdit) Cancel();
    EnableControls();
    throw;
  }
  EnableControls();
}

Integer TKxBDEMemoryTable::GetRecordCount() {
  if (!Active()) DatabaseError(SDataSetClosed, this);
  uint32_t N = 0;
  Check(DbiGetRecordCount(Handle(), N));
  return Integer(N);
}

Integer TKxBDEMemoryTable::GetRecNo() {
  if (State() != dsBrowse && State() != dsEdit) return -1;
  if (IsEmpty()) return -1;
  // The engine cursor may stand on another buffered record, whose number would be returned
  // otherwise.
  UpdateCursorPos();
  uint32_t Seq = 0;
  DBIResult R = DbiGetSeqNo(Handle(), Seq);
  if (R == DBIERR_BOF || R == DBIERR_EOF) return -1;
  Check(R);
  return Integer(Seq);
}

void TKxBDEMemoryTable::SetRecNo(Integer Value) {
  CheckBrowseMode();
  UpdateCursorPos();
  // Negative numbers are raised to 0. A position the engine reports as past either end is no
  // error: the table goes to its last or first record.
  DBIResult R = DbiSetToSeqNo(Handle(), uint32_t(std::max<Integer>(Value, 0)));
  if (R == DBIERR_EOF) {
    Last();
    return;
  }
  if (R == DBIERR_BOF) {
    First();
    return;
  }
  Check(R);
  // The cursor was moved behind the dataset's back, so its buffers must be reloaded around the new
  // position.
  Resync({rmExact, rmCenter});
}

void TKxBDEMemoryTable::InternalDelete() {
  // This engine deletes from in-memory tables itself: no rebuild is needed.
  if (!FEnableDelete) DatabaseError("Deleting records is switched off (EnableDelete)", this);
  // Must be read before the deletion, while the record still has a number.
  Integer Taken = RecNo();
  TDBDataSet::InternalDelete();
  // The record before the deleted one becomes current.
  if (Taken > 1) {
    // Deleting record 5 moves the cursor to 4. For the first record, or when the number is
    // unknown, it stays where the engine left it.
    uint32_t Seq = uint32_t(Taken - 1);
    if (DbiSetToSeqNo(Handle(), Seq) == DBIERR_NONE) return;
  }
}

bool TKxBDEMemoryTable::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  return LocateWith([&] { return DataSetLocateThrough(this, KeyFields, KeyValues, Options); });
}

Variant TKxBDEMemoryTable::Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) {
  // The values of ResultFields in the first record that matches; the
  // current record stays (Null when none matches).
  CheckBrowseMode();
  if (IsEmpty()) return Variant(Null());
  TBookmark Mark = GetBookmark();
  Variant Result = Null();
  DisableControls();
  try {
    // The values must be read before the bookmark moves the table back to the record it was on.
    if (DataSetLocateThrough(this, KeyFields, KeyValues, TLocateOptions())) Result = FieldValues(ResultFields);
    GotoBookmark(Mark);
  } catch (...) {
    FreeBookmark(Mark);
    EnableControls();
    throw;
  }
  FreeBookmark(Mark);
  EnableControls();
  return Result;
}

// This and the similar overrides below pass the event on unless EmptyTable is rebuilding the
// table.
void TKxBDEMemoryTable::DoBeforeOpen() {
  if (!FEventsOff) TDBDataSet::DoBeforeOpen();
}
void TKxBDEMemoryTable::DoAfterOpen() {
  if (!FEventsOff) TDBDataSet::DoAfterOpen();
}
void TKxBDEMemoryTable::DoBeforeClose() {
  if (!FEventsOff) TDBDataSet::DoBeforeClose();
}
void TKxBDEMemoryTable::DoAfterClose() {
  if (!FEventsOff) TDBDataSet::DoAfterClose();
}
void TKxBDEMemoryTable::DoBeforeScroll() {
  if (!FEventsOff) TDBDataSet::DoBeforeScroll();
}
void TKxBDEMemoryTable::DoAfterScroll() {
  if (!FEventsOff) TDBDataSet::DoAfterScroll();
}

}  // namespace kx
