// TDataSet: the state machine, the record-buffer ring, navigation, editing,
// bookmarks, searching and the notifications of data sources.
#include <algorithm>
#include <cstring>

#include "DB.internal.h"

namespace vcl {

namespace {

// Shows a moving window of records over a cursor that the Internal methods and GetRecord work.
// While the dataset is open, FBuffers holds the window and one spare buffer at index FRecordCount;
// a fetch reads into the spare, which is then rotated into place. FActiveRecord is the row the
// user stands on, FCurrentRecord the row the cursor stands on, or -1 when that is not known.
// Navigation and editing settle a pending edit first, then move the cursor, refill the window, and
// tell data sources and event handlers. As handlers may free the dataset, the methods test a
// TDataSetWatch before they touch members again.
const TFieldTypes CalcFieldTypes{ftString,   ftSmallint,   ftInteger,  ftWord,     ftBoolean, ftFloat,
                                 ftCurrency, ftBCD,        ftDate,     ftTime,     ftDateTime, ftBytes,
                                 ftVarBytes, ftAutoInc,    ftFixedChar, ftWideString, ftLargeint, ftVariant,
                                 ftGuid,     ftTimeStamp,  ftFMTBcd,   ftFixedWideChar};

// Tells whether a field may be bound to a column of another type. The groups do not overlap, and
// the order of the arguments does not matter: ftInteger goes with ftAutoInc, but ftSmallint does
// not go with ftInteger.
bool TypesCompatible(TFieldType FieldType, TFieldType DefType) {
  if (FieldType == DefType) return true;
  static const TFieldTypes Groups[] = {
      {ftString, ftFixedChar},
      {ftWideString, ftFixedWideChar},
      {ftInteger, ftAutoInc},
      {ftTimeStamp, ftOraTimeStamp},
      {ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftOraBlob, ftOraClob}};
  for (const TFieldTypes& G : Groups)
    if (G.Contains(FieldType) && G.Contains(DefType)) return true;
  return false;
}

// For these types BindFields wants the size of the field to equal that of its definition.
const TFieldTypes SizedTypes{ftString, ftFixedChar, ftWideString, ftFixedWideChar, ftBytes, ftVarBytes};

// A scratch buffer for one field value: on the stack for the usual sizes.
class TValueBuffer {
 public:
  // Up to 64 bytes are held in the object and 65 or more on the heap. Both are zeroed, so bytes
  // that a conversion leaves unwritten are not random.
  explicit TValueBuffer(Integer Size) {
    if (Size > Integer(sizeof FSmall)) {
      FHeap.assign(size_t(Size), 0);
      FData = FHeap.data();
    } else {
      std::memset(FSmall, 0, sizeof FSmall);
      FData = FSmall;
    }
  }
  void* Data() { return FData; }

 private:
  alignas(16) Byte FSmall[64];
  std::vector<Byte> FHeap;
  // Points into this same object or its vector, so the buffer must not be copied.
  Byte* FData;
};

}  // namespace

VCL_CLASS_EX(TDataSet, TComponent, &DefaultFactory<TDataSet>, {
  RegisterEventType("TDataSetNotifyEvent", TDataSetNotifyEvent::Signature());
  RegisterEventType("TDataSetErrorEvent", TDataSetErrorEvent::Signature());
  RegisterEventType("TFilterRecordEvent", TFilterRecordEvent::Signature());
})

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {
  FFields = std::make_unique<TFields>(this);
  FFieldDefs = std::make_unique<TFieldDefs>(this);
  FFieldDefList = std::make_unique<TFieldDefList>(this);
  FFieldList = std::make_unique<TFieldList>(this);
}

TDataSet::~TDataSet() {
  // Comes first because RemoveDataSource looks for csDestroying and then leaves the buffers alone.
  Destroying();
  // The callers watching the dataset learn that it is gone.
  TDataSetWatch::Release(FWatch);
  FWatch = nullptr;
  // A descendant closes itself in its own destructor (its InternalClose and
  // FreeRecordBuffer are gone by now). What is left is only told to links.
  if (FState != dsInactive) {
    // Set directly and not through SetState, which would send an event. The links hear of it
    // below, when each source is removed and sends its own deUpdateState.
    FState = dsInactive;
    FRecordCount = 0;
  }
  while (!FDataSources.empty()) RemoveDataSource(FDataSources.back());
  FFields->Clear();
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------
void TDataSet::CheckActive() const {
  if (!GetActive()) DatabaseError(SDataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
  if (!GetActive()) return;
  // While designing or updating, a change that needs a closed dataset closes it; at other times it
  // is an error.
  if (ComponentState().Contains(csUpdating) || ComponentState().Contains(csDesigning)) {
    const_cast<TDataSet*>(this)->Close();
    return;
  }
  DatabaseError(SDataSetOpen, const_cast<TDataSet*>(this));
}

void TDataSet::SetActive(bool Value) {
  if (ComponentState().Contains(csReading)) {
    // The fields and links may not have been read yet, so the wish to open is only noted here.
    // Loaded carries it out.
    FStreamedActive = Value;
    return;
  }
  if (GetActive() == Value) return;
  bool Destroyed = ComponentState().Contains(csDestroying);
  // The events and the links' handlers may free the dataset: it stops there.
  TDataSetWatch Watch(this);
  if (Value) {
    DoBeforeOpen();
    if (Watch.Gone()) return;
    try {
      OpenCursor(false);
    } catch (...) {
      // A failed open leaves the dataset closed, whatever step failed.
      FInternalOpenComplete = false;
      FState = dsInactive;
      // An error from the clean-up is swallowed, so that the caller gets the one that made the
      // open fail.
      try {
        CloseCursor();
      } catch (...) {
      }
      throw;
    }
    // If OpenCursor left the state at dsOpening, the open is still under way and a later
    // OpenCursorComplete has to finish it.
    if (FState != dsOpening) OpenCursorComplete();
  } else {
    if (!Destroyed) DoBeforeClose();
    if (Watch.Gone()) return;
    // The state changes before the cursor closes, so the links hear of it while fields and buffers
    // still exist.
    SetState(dsInactive);
    if (Watch.Gone()) return;
    CloseCursor();
    if (!Destroyed) DoAfterClose();
  }
}

void TDataSet::OpenCursor(bool InfoQuery) {
  // With InfoQuery only the field definitions are read: no buffers are made and no record is
  // fetched.
  if (InfoQuery) InternalInitFieldDefs();
  else if (FState != dsOpening) DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  // Must be noted before InternalOpen, which may add fields. Persistent fields make the count
  // nonzero and the flag false.
  FDefaultFields = FFields->Count() == 0;
  InternalOpen();
  FInternalOpenComplete = true;
  UpdateBufferCount();
  // UpdateBufferCount has already fetched the first records, and ActivateBuffers cleared the flag
  // on the way, so it is set only now.
  FBOF = true;
}

void TDataSet::OpenCursorComplete() {
  try {
    // Does the work here only for an open that was left in dsOpening; otherwise OpenCursor has
    // done it already.
    if (FState == dsOpening) DoInternalOpen();
  } catch (...) {
    FInternalOpenComplete = false;
    SetState(dsInactive);
    try {
      CloseCursor();
    } catch (...) {
    }
    throw;
  }
  // If the internal open was not completed, the dataset goes back to closed without raising an
  // error.
  if (FInternalOpenComplete) {
    TDataSetWatch Watch(this);
    SetState(dsBrowse);
    if (Watch.Gone()) return;
    DoAfterOpen();
    if (Watch.Gone()) return;
    if (!IsEmpty()) DoAfterScroll();
  } else {
    SetState(dsInactive);
    CloseCursor();
  }
}

void TDataSet::CloseCursor() {
  FInternalOpenComplete = false;
  // Also runs after an open that failed halfway, so the steps must cope with fields and buffers
  // that were never set up. InternalClose comes after the buffers are released.
  FreeFieldBuffers();
  ClearBuffers();
  SetBufListSize(0);
  InternalClose();
  // Must go back to 0: SetBufferCount returns at once when the count is unchanged, and the next
  // open would then get no buffers.
  FBufferCount = 0;
  FDefaultFields = false;
}

void TDataSet::InitFieldDefs() {
  // An open cursor can be asked directly. Otherwise the cursor is opened for information only and
  // closed again, on failure too.
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  try {
    OpenCursor(true);
  } catch (...) {
    try {
      CloseCursor();
    } catch (...) {
    }
    throw;
  }
  CloseCursor();
}

void TDataSet::InitFieldDefsFromFields() {
  // Existing definitions are left as they are, so the fields serve only when there are none.
  if (FFieldDefs->Count() > 0) return;
  // Calls itself for object fields, so that their child fields become child definitions.
  // Calculated and lookup fields are passed over, as they are no columns of the data.
  std::function<void(TFields*, TFieldDefs*)> Create = [&](TFields* Fields, TFieldDefs* Defs) {
    for (TField* F : *Fields) {
      if (F->FieldKind() != fkData) continue;
      TFieldDef* Def = Defs->AddFieldDef();
      Def->SetName(F->FieldName());
      Def->SetDataType(F->DataType());
      Def->SetSize(F->Size());
      TFieldAttributes A;
      if (F->Required()) A.Include(faRequired);
      if (F->ReadOnly()) A.Include(faReadonly);
      Def->SetAttributes(A);
      if (auto* B = dynamic_cast<TBCDField*>(F)) Def->SetPrecision(B->GetPrecision());
      else if (auto* B2 = dynamic_cast<TFMTBCDField*>(F)) Def->SetPrecision(B2->GetPrecision());
      if (auto* Obj = dynamic_cast<TObjectField*>(F)) Create(Obj->ChildFields(), Def->ChildDefs());
    }
  };
  TCollectionUpdate U(FFieldDefs.get());
  Create(FFields.get(), FFieldDefs.get());
}

void TDataSet::CreateFields() {
  bool Hidden = FFieldDefs->HiddenFields();
  if (FObjectView) {
    // The object view follows the tree of definitions, so an object column becomes one field. The
    // other branch takes the flat list, passes over the object columns themselves and gives each
    // field its name from that list.
    for (TCollectionItem* Item : *FFieldDefs) {
      auto* Def = static_cast<TFieldDef*>(Item);
      if (Def->DataType() != ftUnknown && !(Def->Attributes().Contains(faHiddenCol) && !Hidden))
        Def->CreateField(this);
    }
    return;
  }
  for (Integer I = 0; I < FFieldDefList->Count(); ++I) {
    TFieldDef* Def = FFieldDefList->FieldDefs(I);
    if (Def->DataType() != ftUnknown && !ObjectFieldTypes.Contains(Def->DataType()) &&
        !(Def->Attributes().Contains(faHiddenCol) && !Hidden))
      Def->CreateField(this, nullptr, FFieldDefList->Strings(I));
  }
}

void TDataSet::BindFields(bool Binding) {
  FCalcFieldsSize = 0;
  FBlobFieldCount = 0;
  FInternalCalcFields = false;
  for (Integer I = 0; I < FFieldList->Count(); ++I) {
    TField* F = FFieldList->Fields(I);
    // Unbinding also clears the field number, so that a number from an earlier open cannot be used
    // again.
    if (!Binding) {
      F->Bind(false);
      F->FFieldNo = 0;
      continue;
    }
    switch (F->FFieldKind) {
      case fkCalculated:
      case fkLookup:
        if (!CalcFieldTypes.Contains(F->DataType())) DatabaseErrorFmt(SInvalidCalcType, {F->DisplayName()}, this);
        // Marks a field that has no column in the record.
        F->FFieldNo = -1;
        // Calculated values lie one after another, each with one byte more than its data. A field
        // with a DataSize of 4 at offset 0 puts the next one at offset 5.
        F->FOffset = FCalcFieldsSize;
        FCalcFieldsSize += F->DataSize() + 1;
        break;
      case fkAggregate:
        F->FFieldNo = -1;
        break;
      default: {
        // Looked up by full name, so the child of an object field finds its own definition and not
        // one of the same short name elsewhere.
        TFieldDef* Def = FFieldDefList->Find(F->FullName());
        if (!Def) DatabaseErrorFmt(SFieldNotFound, {F->DisplayName()}, this);
        if (!TypesCompatible(F->DataType(), Def->DataType()))
          DatabaseErrorFmt(SFieldTypeMismatch,
                           {F->DisplayName(), FieldTypeNames[F->DataType()], FieldTypeNames[Def->DataType()]}, this);
        if (SizedTypes.Contains(F->DataType()) && F->Size() != Def->Size())
          DatabaseErrorFmt(SFieldSizeMismatch, {F->DisplayName(), F->Size(), Def->Size()}, this);
        F->FFieldNo = Def->FieldNo();
        if (F->FFieldKind == fkInternalCalc) FInternalCalcFields = true;
        if (F->IsBlob()) {
          F->FSize = Def->Size();
          // For a blob this is a running index, 0, 1, 2 and so on, and not a byte offset.
          F->FOffset = FBlobFieldCount++;
        }
        break;
      }
    }
    F->Bind(true);
  }
}

void TDataSet::DestroyFields() { FFields->Clear(); }

TClass TDataSet::GetFieldClass(TFieldType FieldType) const {
  switch (FieldType) {
    case ftString: case ftFixedChar: case ftOraInterval: return TStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftFloat: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBCD: return TBCDField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: return TDateTimeField::StaticClass();
    case ftBytes: return TBytesField::StaticClass();
    case ftVarBytes: return TVarBytesField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftBlob: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftOraBlob:
      return TBlobField::StaticClass();
    case ftMemo: case ftOraClob: return TMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    case ftWideString: case ftFixedWideChar: return TWideStringField::StaticClass();
    case ftLargeint: return TLargeintField::StaticClass();
    case ftADT: return TADTField::StaticClass();
    case ftVariant: return TVariantField::StaticClass();
    case ftGuid: return TGuidField::StaticClass();
    case ftTimeStamp: case ftOraTimeStamp: return TSQLTimeStampField::StaticClass();
    case ftFMTBcd: return TFMTBCDField::StaticClass();
    case ftWideMemo: return TWideMemoField::StaticClass();
    // Types not listed, such as ftUnknown, have no field class, so a caller must be ready for
    // nullptr.
    default: return nullptr;
  }
}

void TDataSet::SetFieldDefs(TFieldDefs* Value) { FFieldDefs->Assign(Value); }

void TDataSet::SetObjectView(bool Value) {
  // The view decides which fields CreateFields makes, so it cannot change under an open dataset.
  CheckInactive();
  FObjectView = Value;
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  // The open that SetActive put off while the properties were being read.
  if (FStreamedActive) SetActive(true);
}

void TDataSet::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // Fields the dataset made itself when it opened are not its to stream:
  // read back, they would become persistent and stop following the data.
  if (FDefaultFields) return;
  // A field that belongs to another owner is left for that owner to stream.
  for (TField* F : *FFields)
    if (F->Owner() == Root) Proc(F);
}

void TDataSet::SetChildOrder(TComponent* Child, Integer Order) {
  // Only fields directly in this dataset's list are ordered; a child of an object field belongs to
  // another list.
  if (auto* F = dynamic_cast<TField*>(Child); F && F->FFields == FFields.get()) F->SetIndex(Order);
}

// ---------------------------------------------------------------------------
// State and notifications
// ---------------------------------------------------------------------------
void TDataSet::SetState(TDataSetState Value) {
  // Setting the same state again tells nobody and, what matters more, leaves FModified as it is.
  if (FState == Value) return;
  FState = Value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState Value) {
  // Changes the state without an event and raises the disable count, so that data events sent
  // meanwhile do not reach the controls as usual. Each call needs a RestoreState with the value
  // returned here, on the error path too.
  TDataSetState Result = FState;
  FState = Value;
  ++FDisableCount;
  return Result;
}

void TDataSet::RestoreState(TDataSetState Value) {
  FState = Value;
  // Lowers the count directly: EnableControls would send events, and a passing change of state
  // should not be seen.
  --FDisableCount;
}

void TDataSet::DataEvent(TDataEvent Event, NativeInt Info) {
  // Nobody listening (a dataset worked by code alone) to an event the
  // dataset keeps nothing of: done before any other work, as a scan sends
  // two of them per record and an append nine. A change of state is kept
  // only while the controls are disabled (told when they are enabled).
  constexpr unsigned KeptByDataSet = 1u << deFieldChange | 1u << deFieldListChange | 1u << dePropertyChange |
                                     1u << deLayoutChange | 1u << deUpdateState;
  // Each event is a bit of the mask, so its number must stay below the width of unsigned. An event
  // that the dataset itself acts on needs its bit in KeptByDataSet, or it is lost when no source
  // is attached.
  if (FDataSources.empty() && (!(KeptByDataSet & (1u << unsigned(Event))) ||
                               (Event == deUpdateState && !ControlsDisabled())))
    return;
  // The rest apart, so that the early return above costs no more than it
  // shows.
  [this](TDataEvent Event, NativeInt Info) __attribute__((noinline)) {
    // Fixed before the event is handled. The only case below that overrides it is a change of
    // state while controls are disabled.
    bool NotifySources = !(ControlsDisabled() || FState == dsBlockRead);
    switch (Event) {
      case deFieldChange: {
        auto* F = reinterpret_cast<TField*>(Info);
        // A change to a calculated or lookup field does not mark the record as modified, so it
        // alone does not cause a post.
        if (F->FFieldKind == fkData || F->FFieldKind == fkInternalCalc) SetModified(true);
        // The field's OnChange or the calculation may free the dataset.
        TDataSetWatch Watch(this);
        UpdateCalcFields(F);
        if (Watch.Gone()) return;
        break;
      }
      case deFieldListChange:
        // The constructor makes FFieldList last, so it can still be null when the other lists are
        // being made.
        if (FFieldList) FFieldList->Invalidate();
        break;
      case dePropertyChange:
        FFieldDefs->SetUpdated(false);
        break;
      case deLayoutChange:
        FFieldList->Invalidate();
        // Leaves word for EnableControls, which then sends a layout change instead of the plain
        // data change.
        if (ControlsDisabled()) FEnableEvent = deLayoutChange;
        break;
      case deUpdateState:
        if (ControlsDisabled()) {
          // Goes out in spite of the disabled controls, with Info 1 for an open dataset and 0 for
          // a closed one.
          Event = deDisabledStateChange;
          Info = FState != dsInactive;
          NotifySources = true;
          FEnableEvent = deLayoutChange;
        }
        break;
      default:
        break;
    }
    // Nobody listening (a dataset worked by code alone): nothing to tell.
    if (!NotifySources || FDataSources.empty()) return;
    // With one source neither the copy of the list nor the search is needed, and nothing of the
    // dataset is touched after the call.
    if (FDataSources.size() == 1) {
      FDataSources[0]->DataEvent(Event, Info);
      return;
    }
    // A control's handler may free a source (with the form that owns it):
    // the sources still attached are each told once.
    // A handler may free the dataset as well: the notice stops there.
    std::vector<TDataSource*> Sources = FDataSources;
    TDataSetWatch Watch(this);
    for (TDataSource* S : Sources) {
      if (std::find(FDataSources.begin(), FDataSources.end(), S) != FDataSources.end()) S->DataEvent(Event, Info);
      if (Watch.Gone()) return;
    }
  }(Event, Info);
}

void TDataSet::UpdateCalcFields(TField* Field) {
  if (FState == dsSetKey) return;
  if (Field->FFieldKind == fkData) {
    // Fields of kind fkInternalCalc take precedence; ordinary calculated fields are worked out
    // only when FAutoCalcFields asks for it. Field->Change comes last, so its handler sees the new
    // values.
    if (FInternalCalcFields) RefreshInternalCalcFields(ActiveBuffer());
    else if (FCalcFieldsSize != 0 && FAutoCalcFields) GetCalcFields(ActiveBuffer());
  }
  Field->Change();
}

void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    // Only the outermost of nested calls records the state and resets the event to send later;
    // inner calls just count.
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount != 0) return;
  TDataSetWatch Watch(this);
  // Every source takes the state again: one attached while the controls
  // were disabled holds the state it saw then, which may have changed
  // since even when it is back to the one they were disabled in (a source
  // already in step hears nothing).
  DataEvent(deUpdateState, 0);
  if (Watch.Gone()) return;
  // If the dataset was closed at either end of the disabled time, the change of state sent above
  // is all there is to tell.
  if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
}

bool TDataSet::IsLinkedTo(TDataSource* DataSource) const {
  // a chain longer than the number of components would be a cycle
  for (int Guard = 0; DataSource && Guard < 10000; ++Guard) {
    // Climbs from a source to its dataset and on to that dataset's own source. If A takes its
    // source from B, and B from this dataset, asking about A's source gives true.
    TDataSet* DS = DataSource->DataSet();
    if (!DS) break;
    if (DS == this) return true;
    DataSource = DS->GetDataSource();
  }
  return false;
}

void TDataSet::AddDataSource(TDataSource* DataSource) {
  FDataSources.push_back(DataSource);
  DataSource->FDataSet = this;
  // The window grows to what the new links need before they are told of the state, so they find
  // enough buffers when they react.
  UpdateBufferCount();
  DataSource->DataEvent(deUpdateState, 0);
}

void TDataSet::RemoveDataSource(TDataSource* DataSource) {
  // Cleared first, so that links hearing the event below already see a source without a dataset.
  DataSource->FDataSet = nullptr;
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), DataSource), FDataSources.end());
  // The source's links may free the dataset as they hear it went.
  TDataSetWatch Watch(this);
  DataSource->DataEvent(deUpdateState, 0);
  if (!Watch.Gone() && !ComponentState().Contains(csDestroying)) UpdateBufferCount();
}

std::vector<TDataLink*> TDataSet::ActiveLinks() const {
  std::vector<TDataLink*> Links;
  for (TDataSource* S : FDataSources)
    for (TDataLink* L : S->FDataLinks)
      if (L->FActive) Links.push_back(L);
  return Links;
}

// ---------------------------------------------------------------------------
// The buffer ring
// ---------------------------------------------------------------------------
void TDataSet::SetBufListSize(Integer Value) {
  Integer Old = Integer(FBuffers.size());
  if (Old == Value) return;
  // Shrinking frees the buffers at the tail, so a caller must first have moved the records it
  // wants to keep to the front.
  if (Value < Old) {
    for (Integer I = Value; I < Old; ++I) FreeRecordBuffer(FBuffers[size_t(I)]);
    FBuffers.resize(size_t(Value));
    return;
  }
  // With the room reserved, push_back cannot fail after a buffer was allocated and so lose it.
  FBuffers.reserve(size_t(Value));
  try {
    while (Integer(FBuffers.size()) < Value) FBuffers.push_back(AllocRecordBuffer());
  } catch (...) {
    // Only the buffers added by this call are freed, and the list goes back to its old length with
    // its records intact.
    for (Integer I = Old; I < Integer(FBuffers.size()); ++I) FreeRecordBuffer(FBuffers[size_t(I)]);
    FBuffers.resize(size_t(Old));
    throw;
  }
}

void TDataSet::SetBufferCount(Integer Value) {
  if (FBufferCount == Value) return;
  std::vector<TDataLink*> Links = ActiveLinks();
  if (FBufferCount > Value && FRecordCount > 0) {
    // keep the window of records the links show, moved to the front
    Integer Delta = FActiveRecord;
    for (TDataLink* L : Links)
      if (L->FFirstRecord < Delta) Delta = L->FFirstRecord;
    // The active record must stay in the smaller window. With active 9, a link starting at 0 and
    // room for 4, Delta becomes 6 and the active record lands at 3, the last place.
    if (FActiveRecord - Delta >= Value) Delta = FActiveRecord - Value + 1;
    // Going from 10 buffers to 4 with active 7 and a link starting at 5, Delta is 5: buffers 5 to
    // 8 move to 0 to 3 and the active record becomes 2.
    for (Integer I = 0; I < Value && I + Delta < Integer(FBuffers.size()); ++I) MoveBuffer(I + Delta, I);
    FActiveRecord -= Delta;
    if (FCurrentRecord != -1) FCurrentRecord -= Delta;
    // The cursor's record fell out of the window, so its place counts as unknown and the next
    // SetCurrentRecord has to position the cursor anew.
    if (FCurrentRecord < 0 || FCurrentRecord >= Value) FCurrentRecord = -1;
    FRecordCount -= Delta;
    if (FRecordCount > Value) FRecordCount = Value;
    for (TDataLink* L : Links) L->FFirstRecord = L->FFirstRecord - Delta < 0 ? 0 : L->FFirstRecord - Delta;
  }
  // One more than the window, as GetNextRecord, GetPriorRecord, Resync and ScanRecords all read
  // into the buffer behind the last record.
  SetBufListSize(Value + 1);
  FBufferCount = Value;
  if (ComponentState().Contains(csDestroying)) return;
  GetNextRecords();
  // A one-way cursor cannot fill the window backwards: with fewer rows
  // than buffers (an empty result) the window stays as it is.
  Integer Prior = FIsUniDirectional ? 0 : GetPriorRecords();
  // Records added in front push the others back, so each link's first row moves by the same number
  // to go on showing the same record.
  for (TDataLink* L : Links) L->FFirstRecord += Prior;
}

void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen()) return;
  // At least one buffer is kept even without links, as code that works the dataset alone needs an
  // active record.
  Integer Max = 1;
  for (TDataSource* S : FDataSources)
    for (TDataLink* L : S->FDataLinks)
      if (L->FBufferCount > Max) Max = L->FBufferCount;
  SetBufferCount(Max);
}

void TDataSet::ClearBuffers() {
  // The buffers stay allocated and only the counters are reset. Both end flags being true is how
  // an empty dataset looks.
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FEOF = false;
  FBOF = false;
}

void TDataSet::MoveBuffer(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  auto B = FBuffers.begin();
  // Neighbours (every step of a scan): a swap is the rotation.
  if (CurIndex + 1 == NewIndex || NewIndex + 1 == CurIndex) {
    std::swap(B[CurIndex], B[NewIndex]);
    return;
  }
  // Only pointers move, and the records between shift by one place: in A B C D, moving 3 to 0
  // gives D A B C, and moving 0 to 3 gives B C D A.
  if (CurIndex < NewIndex) std::rotate(B + CurIndex, B + CurIndex + 1, B + NewIndex + 1);
  else std::rotate(B + NewIndex, B + CurIndex, B + CurIndex + 1);
}

void TDataSet::SetCurrentRecord(Integer Index) {
  if (FCurrentRecord == Index) return;
  TRecordBuffer Buffer = FBuffers[size_t(Index)];
  // Puts the cursor where the buffer's record stands. A new record flagged bfBOF or bfEOF has no
  // place of its own in the data, so the cursor goes to the matching end.
  switch (GetBookmarkFlag(Buffer)) {
    case bfCurrent:
    case bfInserted: InternalSetToRecord(Buffer); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
  }
  FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
  TGetMode Mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    // Here the last row of the window is the record being inserted, and it carries the position of
    // an existing record. That record must be read itself; gmNext would skip it.
    if (FState == dsInsert && FCurrentRecord == FActiveRecord && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      Mode = gmCurrent;
  }
  bool Result = GetRecord(FBuffers[size_t(FRecordCount)], Mode, true) == grOK;
  if (!Result) {
    CursorPosChanged();
    return false;
  }
  // The first record starts the window, a later one extends it, and in a full window the oldest
  // record makes room: A B C with D in the spare becomes B C D with A as the spare.
  if (FRecordCount == 0) ActivateBuffers();
  else if (FRecordCount < FBufferCount) ++FRecordCount;
  else MoveBuffer(0, FRecordCount);
  FCurrentRecord = FRecordCount - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  CheckBiDirectional();
  if (FRecordCount > 0) SetCurrentRecord(0);
  bool Result = GetRecord(FBuffers[size_t(FRecordCount)], gmPrior, true) == grOK;
  if (!Result) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else {
    // The fetched record goes to the front. With room left, count and active index both grow, so
    // the same record stays active; in a full window the last record becomes the spare.
    MoveBuffer(FRecordCount, 0);
    if (FRecordCount < FBufferCount) {
      ++FRecordCount;
      ++FActiveRecord;
    }
  }
  FCurrentRecord = 0;
  return true;
}

Integer TDataSet::GetNextRecords() {
  // The count matters to SetBufferCount, which shifts the links by the number of records put in
  // front.
  Integer Result = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++Result;
  return Result;
}

Integer TDataSet::GetPriorRecords() {
  Integer Result = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++Result;
  return Result;
}

void TDataSet::FreeFieldBuffers() {
  for (TField* F : *FFields) F->FreeBuffers();
}

// ---------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------
void TDataSet::CheckBiDirectional() const {
  if (FIsUniDirectional) DatabaseError(SDataSetUnidirectional, const_cast<TDataSet*>(this));
}

void TDataSet::First() {
  TDataSetWatch Watch(this);
  CheckBrowseMode();
  if (Watch.Gone()) return;
  DoBeforeScroll();
  if (Watch.Gone()) return;
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  } catch (...) {
    if (Watch.Gone()) throw;
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  // Set again after the fetch, because ActivateBuffers cleared it with the first record.
  FBOF = true;
  DataEvent(deDataSetChange, 0);
  if (Watch.Gone()) return;
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBiDirectional();
  TDataSetWatch Watch(this);
  CheckBrowseMode();
  if (Watch.Gone()) return;
  DoBeforeScroll();
  if (Watch.Gone()) return;
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecord();
    // Each record put in front raises FActiveRecord by one, so the last record stays active while
    // the window fills up behind it.
    GetPriorRecords();
  } catch (...) {
    if (Watch.Gone()) throw;
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FEOF = true;
  DataEvent(deDataSetChange, 0);
  if (Watch.Gone()) return;
  DoAfterScroll();
}

Integer TDataSet::MoveBy(Integer Distance) {
  TDataSetWatch Watch(this);
  CheckBrowseMode();
  Integer Result = 0;
  if (Watch.Gone()) return 0;
  DoBeforeScroll();
  if (Watch.Gone()) return 0;
  // Moving on past an end already reached does nothing and sends no AfterScroll, though
  // BeforeScroll has been called.
  if (!((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF))) return 0;
  FBOF = false;
  FEOF = false;
  Integer ScrollCount = 0;
  try {
    while (Distance > 0) {
      if (FActiveRecord < FRecordCount - 1) {
        ++FActiveRecord;
      } else {
        // Taken before the fetch, which may raise FRecordCount. Only a full window scrolls: with 5
        // buffers, active 4 and Distance 2, ScrollCount ends at -2, the active index stays 4 and
        // the result is 2.
        Integer Shift = FRecordCount < FBufferCount ? 0 : 1;
        if (!GetNextRecord()) {
          // Standing on the last record does not set the flag; only a fetch that finds nothing
          // more does. That is why a loop until FEOF also visits the last record.
          FEOF = true;
          break;
        }
        ScrollCount -= Shift;
        FActiveRecord = FRecordCount - 1;
      }
      --Distance;
      ++Result;
    }
    while (Distance < 0) {
      if (FActiveRecord > 0) {
        --FActiveRecord;
      } else {
        Integer Shift = FRecordCount < FBufferCount ? 0 : 1;
        if (!GetPriorRecord()) {
          FBOF = true;
          break;
        }
        ScrollCount += Shift;
        FActiveRecord = 0;
      }
      ++Distance;
      --Result;
    }
  } catch (...) {
    if (Watch.Gone()) throw;
    DataEvent(deDataSetScroll, ScrollCount);
    throw;
  }
  DataEvent(deDataSetScroll, ScrollCount);
  if (Watch.Gone()) return Result;
  DoAfterScroll();
  return Result;
}

void TDataSet::Resync(TResyncMode Mode) {
  if (FIsUniDirectional) return;
  // The spare buffer takes the record, so the old window stays whole if the exact fetch throws.
  TRecordBuffer Temp = FBuffers[size_t(FRecordCount)];
  if (Mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(Temp, gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
  } else if (GetRecord(Temp, gmCurrent, false) != grOK && GetRecord(Temp, gmNext, false) != grOK &&
             GetRecord(Temp, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // The number of records wanted above the active one. With rmCenter and 5 buffers that is 2;
  // otherwise the active record keeps its old row as far as the data allow.
  Integer Count = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  // the implementer's cursor sits on the record just fetched into buffer 0
  FCurrentRecord = 0;
  TDataSetWatch Watch(this);
  try {
    while (Count > 0 && GetPriorRecord()) --Count;
    // Fills the rows below first. If the data end too early, GetPriorRecords fills what is left
    // from above.
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    if (!Watch.Gone()) DataEvent(deDataSetChange, 0);
    throw;
  }
  DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh() {
  TDataSetWatch Watch(this);
  CheckBrowseMode();
  if (Watch.Gone()) return;
  DoBeforeRefresh();
  if (Watch.Gone()) return;
  // Resync starts from the cursor, so the cursor must stand on the active record before the
  // refresh.
  UpdateCursorPos();
  InternalRefresh();
  Resync({});
  if (Watch.Gone()) return;
  DoAfterRefresh();
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------
void TDataSet::CheckCanModify() {
  if (!CanModify()) DatabaseError(SDataSetReadOnly, this);
}

void TDataSet::CheckRequiredFields() {
  for (TField* F : *FFields) {
    if (F->Required() && !F->ReadOnly() && F->FieldKind() == fkData && F->IsNull()) {
      // The focus moves before the error is raised, so the user lands on the control of the
      // missing field.
      F->FocusControl();
      DatabaseErrorFmt(SFieldRequired, {F->DisplayName()});
    }
  }
}

void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::CheckOperation(const std::function<void()>& Operation, const TDataSetErrorEvent& ErrorEvent) {
  for (;;) {
    try {
      // Done again for each retry, as the failed operation or its handler may have moved the
      // cursor.
      UpdateCursorPos();
      Operation();
      return;
    } catch (EDatabaseError& E) {
      // Without a handler the error goes on to the caller. A handler may choose daAbort for a
      // silent end, and any action besides these two runs the operation again. Exceptions other
      // than EDatabaseError are not offered to it.
      TDataAction Action = daFail;
      TDataSetWatch Watch(this);
      if (ErrorEvent) ErrorEvent(this, &E, Action);
      // A handler that freed the dataset ends the operation, silently.
      if (Watch.Gone()) Abort();
      if (Action == daFail) throw;
      if (Action == daAbort) Abort();
    }
  }
}

void TDataSet::InitRecord(TRecordBuffer Buffer) {
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  // Insert and Append may replace this flag with bfBOF or bfEOF, so it must be set before they do
  // so.
  SetBookmarkFlag(Buffer, bfInserted);
}

void TDataSet::BeginInsertAppend() {
  TDataSetWatch Watch(this);
  // Settles a pending edit before anything moves. If a handler frees the dataset, this returns
  // without an error, so the callers keep a watch of their own.
  CheckBrowseMode();
  if (Watch.Gone()) return;
  CheckCanModify();
  DoBeforeInsert();
  if (Watch.Gone()) return;
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  TDataSetWatch Watch(this);
  SetState(dsInsert);
  if (Watch.Gone()) return;
  try {
    DoOnNewRecord();
  } catch (...) {
    if (Watch.Gone()) throw;
    // If OnNewRecord throws, the new record is given up: the state returns to browse and the
    // window is read again around the cursor.
    UpdateCursorPos();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  if (Watch.Gone()) return;
  // Defaults set by OnNewRecord do not count as changes, so a new record left untouched is
  // cancelled by CheckBrowseMode and not posted.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  if (Watch.Gone()) return;
  DoAfterInsert();
  if (Watch.Gone()) return;
  DoAfterScroll();
}

void TDataSet::Insert() {
  TDataSetWatch Watch(this);
  BeginInsertAppend();
  if (Watch.Gone()) return;
  TBookmark OldCurrent = GetBookmark();
  // Puts the spare buffer in the place of the active record and pushes that one down: A B C with B
  // active becomes A, new, B, C. In a full window the last record turns into the spare.
  MoveBuffer(FRecordCount, FActiveRecord);
  TRecordBuffer Buffer = ActiveBuffer();
  try {
    InitRecord(Buffer);
    // In an empty dataset the new record is marked as standing at the start. Otherwise it takes
    // the bookmark of the record it pushed down, which gives the cursor a place to return to.
    if (FRecordCount == 0) SetBookmarkFlag(Buffer, bfBOF);
    else if (!OldCurrent.empty()) SetBookmarkData(Buffer, OldCurrent.data());
  } catch (...) {
    if (Watch.Gone()) throw;
    // The exact reverse of the move above, possible because FRecordCount has not been raised yet.
    MoveBuffer(FActiveRecord, FRecordCount);
    throw;
  }
  if (FRecordCount < FBufferCount) ++FRecordCount;
  // the buffers moved under the cursor: find it again through the new record
  CursorPosChanged();
  try {
    InternalInsert();
  } catch (...) {
    if (Watch.Gone()) throw;
    UpdateCursorPos();
    Resync({});
    throw;
  }
  EndInsertAppend();
}

void TDataSet::Append() {
  TDataSetWatch Watch(this);
  BeginInsertAppend();
  if (Watch.Gone()) return;
  // The record to go back to should the append fail; short bookmarks (the
  // usual) are kept on the stack, as appending in a loop is common.
  Byte SmallMark[16];
  TBookmark LargeMark;
  const Byte* OldMark = nullptr;
  if (BookmarkAvailable()) {
    if (size_t(FBookmarkSize) <= sizeof SmallMark) {
      GetBookmarkData(ActiveBuffer(), SmallMark);
      OldMark = SmallMark;
    } else {
      LargeMark = GetBookmark();
      OldMark = LargeMark.data();
    }
  }
  ClearBuffers();
  TRecordBuffer Buffer = FBuffers[0];
  try {
    InitRecord(Buffer);
    // Makes SetCurrentRecord send the cursor to the end, so the fetches below bring in the last
    // records of the data.
    SetBookmarkFlag(Buffer, bfEOF);
    FRecordCount = 1;
    FBOF = false;
    // Fills the window upwards; the new record moves down with each fetch and ends as the last
    // row.
    GetPriorRecords();
    InternalInsert();
  } catch (...) {
    if (Watch.Gone()) throw;
    // back to the record that was current
    ClearBuffers();
    try {
      if (OldMark) {
        InternalGotoBookmark(OldMark);
        Resync({rmExact, rmCenter});
      } else {
        InternalFirst();
        GetNextRecord();
        GetNextRecords();
        DataEvent(deDataSetChange, 0);
      }
    } catch (...) {
    }
    throw;
  }
  EndInsertAppend();
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  // An empty dataset has no record to edit, so a new one is begun.
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  TDataSetWatch Watch(this);
  CheckBrowseMode();
  if (Watch.Gone()) return;
  CheckCanModify();
  DoBeforeEdit();
  if (Watch.Gone()) return;
  CheckOperation([this] { InternalEdit(); }, OnEditError);
  // Calculated values are worked out on the buffer that will be edited, before the links hear of
  // the new state.
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  if (Watch.Gone()) return;
  DataEvent(deRecordChange, 0);
  if (Watch.Gone()) return;
  DoAfterEdit();
}

void TDataSet::Post() {
  TDataSetWatch Watch(this);
  UpdateRecord();
  // The links have just written what was typed into them, and their handlers may have ended the
  // edit; then nothing is left to post.
  if (Watch.Gone() || (FState != dsEdit && FState != dsInsert)) return;
  DataEvent(deCheckBrowseMode, 0);
  if (Watch.Gone()) return;
  DoBeforePost();
  if (Watch.Gone()) return;
  CheckOperation([this] { InternalPost(); }, OnPostError);
  // Reached only when the post succeeded. If it throws, the state is still dsEdit or dsInsert and
  // the values entered are there to be corrected.
  FreeFieldBuffers();
  SetState(dsBrowse);
  if (Watch.Gone()) return;
  Resync({});
  if (Watch.Gone()) return;
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  TDataSetWatch Watch(this);
  DataEvent(deCheckBrowseMode, 0);
  if (Watch.Gone()) return;
  DoBeforeCancel();
  if (Watch.Gone()) return;
  // Read before SetState changes it. Giving up a new record makes another one active, which counts
  // as a scroll; giving up an edit does not.
  bool DoScrollEvents = FState == dsInsert;
  if (DoScrollEvents) DoBeforeScroll();
  if (Watch.Gone()) return;
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  if (Watch.Gone()) return;
  Resync({});
  if (Watch.Gone()) return;
  DoAfterCancel();
  if (Watch.Gone()) return;
  if (DoScrollEvents) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  // A record not yet stored has nothing to delete, so giving it up is enough. In dsEdit the method
  // goes on and deletes the stored record.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError(SDataSetEmpty, this);
  CheckCanModify();
  TDataSetWatch Watch(this);
  DataEvent(deCheckBrowseMode, 0);
  if (Watch.Gone()) return;
  DoBeforeDelete();
  if (Watch.Gone()) return;
  DoBeforeScroll();
  if (Watch.Gone()) return;
  CheckOperation([this] { InternalDelete(); }, OnDeleteError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  if (Watch.Gone()) return;
  // The deleted record can no longer be fetched, so Resync settles on the record at or after its
  // place, then on the one before, and clears the window if there is none.
  Resync({});
  if (Watch.Gone()) return;
  DoAfterDelete();
  if (Watch.Gone()) return;
  DoAfterScroll();
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  TDataSetWatch Watch(this);
  DataEvent(deCheckBrowseMode, 0);
  if (Watch.Gone()) return;
  switch (FState) {
    case dsEdit:
    case dsInsert:
      // Must come before the test of FModified, as text still held by a control reaches the field
      // only now and may set the flag.
      UpdateRecord();
      if (Watch.Gone()) return;
      if (FModified) Post();
      else Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (!dsWriteModes.Contains(FState)) DatabaseError(SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::ClearFields() {
  if (!dsEditModes.Contains(FState)) DatabaseError(SNotEditing, this);
  DataEvent(deCheckBrowseMode, 0);
  FreeFieldBuffers();
  // Starts the active buffer afresh in place: the state and the position in the window stay as
  // they are.
  InternalInitRecord(ActiveBuffer());
  if (FState != dsSetKey) GetCalcFields(ActiveBuffer());
  DataEvent(deRecordChange, 0);
}

void TDataSet::SetFields(TConstArray Values) {
  Integer I = 0;
  for (const TVarRec& V : Values) {
    // Values go to the fields in order. Values beyond the last field are ignored, and fields
    // beyond the last value keep what they have.
    if (I >= FFields->Count()) break;
    FFields->GetField(I++)->AssignValue(V);
  }
}

void TDataSet::DoInsertAppendRecord(TConstArray Values, bool DoAppend) {
  TDataSetWatch Watch(this);
  if (DoAppend) Append();
  else Insert();
  if (Watch.Gone()) return;
  try {
    SetFields(Values);
    Post();
  } catch (...) {
    // If a value is refused or the post fails, the half-made record does not stay behind. The
    // caller still gets the original error.
    if (!Watch.Gone() && FState == dsInsert) Cancel();
    throw;
  }
}

void TDataSet::AppendRecord(TConstArray Values) { DoInsertAppendRecord(Values, true); }

void TDataSet::InsertRecord(TConstArray Values) { DoInsertAppendRecord(Values, false); }

// ---------------------------------------------------------------------------
// Calculated fields
// ---------------------------------------------------------------------------
void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
  if (FCalcFieldsSize <= 0 && !FInternalCalcFields) return;
  TDataSetState Save = FState;
  // Set directly, so no link hears of it. The state tells field access that calculated values are
  // being written, and it must be put back on each way out.
  FState = dsCalcFields;
  TDataSetWatch Watch(this);
  try {
    CalculateFields(Buffer);
  } catch (...) {
    if (!Watch.Gone()) FState = Save;
    throw;
  }
  // OnCalcFields freed the dataset: whatever was fetching or editing
  // stops, silently, without touching it.
  if (Watch.Gone()) Abort();
  FState = Save;
}

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
  FCalcBuffer = Buffer;
  // In dsInternalCalc the calculated area and the lookups are left alone. Otherwise lookups come
  // before OnCalcFields, so that its handler can use their values.
  if (FState != dsInternalCalc) {
    ClearCalcFields(FCalcBuffer);
    for (TField* F : *FFields)
      if (F->FFieldKind == fkLookup) F->CalcLookupValue();
  }
  DoOnCalcFields();
}

Variant TDataSet::GetStateFieldValue(TDataSetState State, TField* Field) {
  // Calculated and lookup fields have no separate value for another state, so the answer for them
  // is Null.
  if (Field->FFieldKind != fkData && Field->FFieldKind != fkInternalCalc) return Null();
  TDataSetState Save = FState;
  FState = State;
  try {
    Variant Result = Field->GetAsVariant();
    FState = Save;
    return Result;
  } catch (...) {
    FState = Save;
    throw;
  }
}

void TDataSet::SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value) {
  if (Field->FFieldKind != fkData) return;
  // Setting a field sends events, so this uses the temporary state that also disables controls;
  // reading above does without.
  TDataSetState Save = SetTempState(State);
  try {
    Field->SetAsVariant(Value);
  } catch (...) {
    RestoreState(Save);
    throw;
  }
  RestoreState(Save);
}

// ---------------------------------------------------------------------------
// Field data
// ---------------------------------------------------------------------------
bool TDataSet::GetFieldData(TField* Field, void* Buffer) { return false; }

// The base class holds no data: false stands for a field without a value, and descendants supply
// the real access.
bool TDataSet::GetFieldData(Integer FieldNo, void* Buffer) { return false; }

bool TDataSet::GetFieldData(TField* Field, void* Buffer, bool NativeFormat) {
  // Without a buffer the caller only asks whether there is a value, so there is nothing to
  // convert. Otherwise the native value goes through a scratch buffer, and Buffer stays untouched
  // when there is none.
  if (NativeFormat || !Buffer) return GetFieldData(Field, Buffer);
  TValueBuffer Temp(Field->DataSize());
  if (!GetFieldData(Field, Temp.Data())) return false;
  DataConvert(Field, Temp.Data(), Buffer, false);
  return true;
}

void TDataSet::SetFieldData(TField* Field, const void* Buffer, bool NativeFormat) {
  // A null Buffer has nothing to convert and is passed straight on to the descendant.
  if (NativeFormat || !Buffer) {
    SetFieldData(Field, Buffer);
    return;
  }
  TValueBuffer Temp(Field->DataSize());
  DataConvert(Field, Buffer, Temp.Data(), true);
  SetFieldData(Field, Temp.Data());
}

void TDataSet::DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative) {
  switch (Field->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime:
      if (ToNative) {
        TDateTime D;
        std::memcpy(&D, Source, sizeof D);
        dbi::DateTimeToNative(Field->DataType(), D, Dest);
      } else {
        TDateTime D = dbi::NativeToDateTime(Field->DataType(), Source);
        std::memcpy(Dest, &D, sizeof D);
      }
      break;
    case ftBCD:
      if (ToNative) {
        Currency C;
        std::memcpy(&C, Source, sizeof C);
        TBcd B;
        // A value that does not fit the field's number of decimals or the target type is an error;
        // it is not stored in a changed form.
        if (!CurrToBCD(C, B, 32, Field->Size())) DatabaseErrorFmt(SFieldOutOfRange, {Field->DisplayName()}, this);
        std::memcpy(Dest, &B, sizeof B);
      } else {
        TBcd B;
        std::memcpy(&B, Source, sizeof B);
        Currency C;
        if (!BCDToCurr(B, C)) DatabaseErrorFmt(SFieldOutOfRange, {Field->DisplayName()}, this);
        std::memcpy(Dest, &C, sizeof C);
      }
      break;
    case ftWideString:
    case ftFixedWideChar:
      if (ToNative) {
        const WideString& W = *static_cast<const WideString*>(Source);
        // The native form is a two-byte length in bytes, followed by the UTF-16 units. "abc" gives
        // length 6 and fills 8 bytes, and text longer than the field's size is cut.
        size_t N = W.size() > size_t(Field->Size()) ? size_t(Field->Size()) : W.size();
        Word Bytes = Word(N * 2);
        std::memcpy(Dest, &Bytes, 2);
        std::memcpy(static_cast<Byte*>(Dest) + 2, W.data(), Bytes);
      } else {
        Word Bytes;
        std::memcpy(&Bytes, Source, 2);
        size_t N = Bytes / 2;
        // The stored length is held to the field's size, so a damaged record cannot make the copy
        // run past the value.
        if (N > size_t(Field->Size())) N = size_t(Field->Size());
        WideString W(N, u'\0');
        std::memcpy(W.data(), static_cast<const Byte*>(Source) + 2, N * 2);
        *static_cast<WideString*>(Dest) = std::move(W);
      }
      break;
    case ftVariant:
      *static_cast<Variant*>(Dest) = *static_cast<const Variant*>(Source);
      break;
    default:
      // memmove allows the source and the target to overlap.
      std::memmove(Dest, Source, size_t(Field->DataSize()));
      break;
  }
}

Integer TDataSet::Translate(const char* Src, char* Dest, bool ToOem) {
  size_t N = std::strlen(Src);
  // Copies the text unchanged, whichever way ToOem points, with its closing zero; the length
  // returned leaves the zero out.
  if (Dest != Src) std::memmove(Dest, Src, N + 1);
  return Integer(N);
}

// ---------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------
TField* TDataSet::FindField(const String& FieldName) {
  TField* F = FFields->FindField(FieldName);
  // In the object view a child field is not in FFields itself, so the flat list is searched as
  // well.
  if (!F && FObjectView) F = FFieldList->Find(FieldName);
  return F;
}

TField* TDataSet::FieldByName(const String& FieldName) {
  TField* F = FindField(FieldName);
  if (!F) DatabaseErrorFmt(SFieldNotFound, {FieldName}, this);
  return F;
}

void TDataSet::GetFieldList(std::vector<TField*>& List, const String& FieldNames) {
  // ExtractFieldName moves Pos past each name, counting from 1: "Name;City" adds two fields. An
  // unknown name throws, and the fields found before it stay in the list.
  Integer Pos = 1;
  while (Pos <= Length(FieldNames)) List.push_back(FieldByName(ExtractFieldName(FieldNames, Pos)));
}

void TDataSet::GetFieldList(TList* List, const String& FieldNames) {
  Integer Pos = 1;
  while (Pos <= Length(FieldNames)) List->Add(FieldByName(ExtractFieldName(FieldNames, Pos)));
}

void TDataSet::GetFieldNames(TStrings* List) {
  TStringsUpdate U(List);
  List->Clear();
  // Existing fields give the names; without any, the definitions are brought up to date and used,
  // so this works on a closed dataset too.
  if (FFields->Count() > 0) {
    for (TField* F : *FFields) List->Add(F->FieldName());
    return;
  }
  FFieldDefs->Update();
  for (Integer I = 0; I < FFieldDefList->Count(); ++I) List->Add(FFieldDefList->Strings(I));
}

Variant TDataSet::GetFieldValue(const String& FieldName) {
  // One name gives a plain value; several, as in "City;Zip", give a zero-based array with one
  // element for each name.
  if (FieldName.find(';') == String::npos) return FieldByName(FieldName)->GetAsVariant();
  std::vector<TField*> Fields;
  GetFieldList(Fields, FieldName);
  Variant Result = VarArrayCreate({0, Integer(Fields.size()) - 1}, varVariant);
  for (size_t I = 0; I < Fields.size(); ++I) Result.PutElement({Integer(I)}, Fields[I]->GetAsVariant());
  return Result;
}

void TDataSet::SetFieldValue(const String& FieldName, const Variant& Value) {
  if (!VarIsArray(Value)) {
    FieldByName(FieldName)->SetAsVariant(Value);
    return;
  }
  std::vector<TField*> Fields;
  GetFieldList(Fields, FieldName);
  // The caller's array may start at any index, so elements are counted from its own lower bound.
  // It needs one element for each name.
  Integer Lo = VarArrayLowBound(Value, 1);
  for (size_t I = 0; I < Fields.size(); ++I) Fields[I]->SetAsVariant(Value.GetElement({Lo + Integer(I)}));
}

// ---------------------------------------------------------------------------
// Bookmarks
// ---------------------------------------------------------------------------
bool TDataSet::BookmarkAvailable() {
  // A record still being inserted is not flagged bfCurrent and so has no bookmark; GetBookmark
  // then returns an empty one, which GotoBookmark ignores.
  return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() && FBookmarkSize > 0 &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  if (!BookmarkAvailable()) return TBookmark();
  TBookmark B(static_cast<size_t>(FBookmarkSize));
  GetBookmarkData(ActiveBuffer(), B.data());
  return B;
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
  if (Bookmark.empty()) return;
  // A shorter one would be read past its end by the dataset.
  if (FBookmarkSize > 0 && Bookmark.size() < size_t(FBookmarkSize)) DatabaseError(SRecordNotFound, this);
  TDataSetWatch Watch(this);
  CheckBrowseMode();
  if (Watch.Gone()) return;
  DoBeforeScroll();
  if (Watch.Gone()) return;
  try {
    InternalGotoBookmark(Bookmark.data());
    Resync({rmExact, rmCenter});
  } catch (...) {
    if (!Watch.Gone()) CursorPosChanged();
    throw;
  }
  if (Watch.Gone()) return;
  DoAfterScroll();
}

// ---------------------------------------------------------------------------
// Searching
// ---------------------------------------------------------------------------
bool TDataSet::ScanRecords(const std::function<bool()>& Match, const std::function<void()>& Visit) {
  // The scan reads into the spare buffer, swapped in for the active one:
  // both stay in the ring, so a handler that frees the dataset meanwhile
  // leaves no buffer behind.
  const size_t Active = size_t(FActiveRecord), Spare = size_t(FRecordCount);
  // Field access reads the active buffer, so after the swap Match and Visit see the scanned record
  // through the ordinary fields while the user's record waits in the spare place.
  std::swap(FBuffers[Active], FBuffers[Spare]);
  TRecordBuffer Scan = FBuffers[Active];
  ++FDisableCount;
  auto Restore = [&] {
    std::swap(FBuffers[Active], FBuffers[Spare]);
    --FDisableCount;
    CursorPosChanged();
  };
  bool Found = false;
  TDataSetWatch Watch(this);
  try {
    InternalFirst();
    // Starts at the first record, so the first match in the dataset's order wins, wherever the
    // user stands.
    while (GetRecord(Scan, gmNext, false) == grOK) {
      if (!Match()) continue;
      Found = true;
      // Must run before Restore, after which the fields show the user's record again.
      if (Visit) Visit();
      break;
    }
  } catch (...) {
    if (!Watch.Gone()) Restore();
    throw;
  }
  // On a match the cursor is left on the record found, although the window still shows the old
  // one. Locate builds on this with its Resync.
  Restore();
  return Found;
}

bool TDataSet::RecordMatches(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options) {
  bool Single = Fields.size() == 1;
  for (size_t I = 0; I < Fields.size(); ++I) {
    TField* F = Fields[I];
    Variant Key;
    // A single field takes its key as it is. Several fields need an array, read from its own lower
    // bound and in the order of the fields.
    if (Single && !VarIsArray(KeyValues)) Key = KeyValues;
    else Key = KeyValues.GetElement({VarArrayLowBound(KeyValues, 1) + Integer(I)});
    // A null key finds only a null field, and no other key does. Without this test a null field
    // read as text would equal an empty key.
    if (VarIsNull(Key) || VarIsEmpty(Key)) {
      if (!F->IsNull()) return false;
      continue;
    }
    if (F->IsNull()) return false;
    if (ftStringTypes.Contains(F->DataType()) || F->DataType() == ftMemo || F->DataType() == ftWideMemo) {
      String S = F->AsString(), K = VarToStr(Key);
      // A partial match cuts the field's text to the length of the key: "Smith" against "Sm"
      // compares "Sm" with "Sm". The options have no effect on fields that are not text.
      if (Options.Contains(loPartialKey)) S = Copy(S, 1, Length(K));
      bool Equal = Options.Contains(loCaseInsensitive) ? AnsiSameText(S, K) : S == K;
      if (!Equal) return false;
    } else if (VarCompareValue(F->AsVariant(), Key) != vrEqual) {
      return false;
    }
  }
  return true;
}

bool TDataSet::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  TDataSetWatch Watch(this);
  CheckBrowseMode();
  if (Watch.Gone()) return false;
  std::vector<TField*> Fields;
  GetFieldList(Fields, KeyFields);
  // Tested after the names are resolved, so an unknown field name is an error even in an empty
  // dataset.
  if (IsEmpty()) return false;
  DoBeforeScroll();
  if (Watch.Gone()) return false;
  bool Found = ScanRecords([&] { return RecordMatches(Fields, KeyValues, Options); }, nullptr);
  if (!Found) return false;
  // Builds the window anew around the record found, with that record in the middle where the data
  // allow it.
  Resync({rmExact, rmCenter});
  // The record was found, so the answer is still true though the dataset is gone.
  if (Watch.Gone()) return true;
  DoAfterScroll();
  return true;
}

Variant TDataSet::Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) {
  CheckBrowseMode();
  std::vector<TField*> Fields;
  GetFieldList(Fields, KeyFields);
  if (IsEmpty()) return Null();
  Variant Result = Null();
  // The user's record and the window stay as they were, as no Resync follows. The result is read
  // in Visit, while the record found is still in the active buffer, and stays Null without a
  // match.
  ScanRecords([&] { return RecordMatches(Fields, KeyValues, {}); },
              [&] { Result = GetFieldValue(ResultFields); });
  return Result;
}

// ---------------------------------------------------------------------------
// Filtering
// ---------------------------------------------------------------------------
void TDataSet::SetFiltered(bool Value) { FFiltered = Value; }
// The filter setters in this class only store their values; they neither filter nor read records
// again.
void TDataSet::SetFilterOptions(TFilterOptions Value) { FFilterOptions = Value; }
void TDataSet::SetFilterText(const String& Value) { FFilterText = Value; }
void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& Value) { FOnFilterRecord = Value; }

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
#define VCL_DATASET_EVENT(Name_)          \
  void TDataSet::Do##Name_() {            \
    if (Name_) Name_(this);               \
  }
// Each line defines a method that calls the event of that name if one is assigned. The handler may
// free the dataset, so code that goes on afterwards has to test its watch.
VCL_DATASET_EVENT(AfterCancel)
VCL_DATASET_EVENT(AfterClose)
VCL_DATASET_EVENT(AfterDelete)
VCL_DATASET_EVENT(AfterEdit)
VCL_DATASET_EVENT(AfterInsert)
VCL_DATASET_EVENT(AfterOpen)
VCL_DATASET_EVENT(AfterPost)
VCL_DATASET_EVENT(AfterRefresh)
VCL_DATASET_EVENT(AfterScroll)
VCL_DATASET_EVENT(BeforeCancel)
VCL_DATASET_EVENT(BeforeClose)
VCL_DATASET_EVENT(BeforeDelete)
VCL_DATASET_EVENT(BeforeEdit)
VCL_DATASET_EVENT(BeforeInsert)
VCL_DATASET_EVENT(BeforeOpen)
VCL_DATASET_EVENT(BeforePost)
VCL_DATASET_EVENT(BeforeRefresh)
VCL_DATASET_EVENT(BeforeScroll)
#undef VCL_DATASET_EVENT

void TDataSet::DoOnCalcFields() {
  if (OnCalcFields) OnCalcFields(this);
}

void TDataSet::DoOnNewRecord() {
  // EndInsertAppend calls this in dsInsert, so the handler can give the fields of the new record
  // their first values.
  if (OnNewRecord) OnNewRecord(this);
}

}  // namespace vcl
