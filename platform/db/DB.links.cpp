// Data sources and data links.
#include <algorithm>
#include <atomic>

#include "DB.internal.h"
#include "vcl/ComponentWatch.h"

namespace vcl {

// Relays a dataset's events to whatever is bound to it: controls, grids and detail datasets. An
// event enters through the data source's DataEvent, which passes it to the attached links and then
// raises the source's own handlers. Each link keeps an active flag, an editing flag and a window
// onto the dataset's record buffers, and turns events into overridable calls such as
// RecordChanged. Edit requests travel the other way, from link to source to dataset, and their
// outcome is read from the editing flag. Callbacks may free the object that made them, so code
// that goes on to use its members holds a watch and tests Gone first.
bool (*DataLinkFocusControlHook)(TComponent* Control) = nullptr;

// ---------------------------------------------------------------------------
// TDataSource
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDataSource, TComponent, &DefaultFactory<TDataSource>, {
  RegisterEventType("TDataChangeEvent", TDataChangeEvent::Signature());
  Published<TDataSource>(Rec)
      .Prop("AutoEdit", &TDataSource::GetAutoEdit, &TDataSource::SetAutoEdit)
      .Default(1)
      .Prop("DataSet", &TDataSource::GetDataSet, &TDataSource::SetDataSet)
      .Prop("Enabled", &TDataSource::GetEnabled, &TDataSource::SetEnabled)
      .Default(1)
      .Prop("OnStateChange", &TDataSource::OnStateChange)
      .Prop("OnDataChange", &TDataSource::OnDataChange)
      .Prop("OnUpdateData", &TDataSource::OnUpdateData);
})

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

// Destroying comes first because csDestroying makes SetState stop before the handlers and
// RemoveDataLink skip the buffer recount. The closing loop ends because each RemoveDataLink erases
// the link it is given.
TDataSource::~TDataSource() {
  Destroying();
  // The callers watching the source learn that it is gone.
  TSourceWatch::Release(FWatch);
  FWatch = nullptr;
  OnStateChange = nullptr;
  if (FDataSet) FDataSet->RemoveDataSource(this);
  while (!FDataLinks.empty()) RemoveDataLink(FDataLinks.back());
}

// FDataSet is used without a null test: UpdateState yields dsInactive when there is no dataset, so
// a state of dsBrowse implies one.
void TDataSource::Edit() {
  if (FAutoEdit && FState == dsBrowse) FDataSet->Edit();
}

// Climbs from the dataset to the source it depends on, then to that source's dataset, and so on.
// If detail D takes its master from this source, IsLinkedTo(D) is true and SetDataSet refuses D.
// The guard ends the walk if the chain loops without passing through this source; a null dataset
// gives false.
bool TDataSource::IsLinkedTo(TDataSet* DataSet) const {
  for (int Guard = 0; DataSet && Guard < 10000; ++Guard) {
    TDataSource* Source = DataSet->GetDataSource();
    if (!Source) break;
    if (Source == this) return true;
    DataSet = Source->DataSet();
  }
  return false;
}

// The circularity test precedes the detach, so a refused dataset leaves the old one attached.
// FDataSet is not assigned here; that is left to the dataset's AddDataSource and RemoveDataSource.
void TDataSource::SetDataSet(TDataSet* ADataSet) {
  if (ADataSet == FDataSet) return;
  if (IsLinkedTo(ADataSet)) DatabaseError(SCircularDataLink, this);
  // The links hear that the old dataset went: a handler may free the
  // source, or the new dataset (with the form that owns them).
  if (FDataSet) {
    TComponentWatch Watch(this), NewWatch(ADataSet);
    FDataSet->RemoveDataSource(this);
    if (Watch.Gone() || (ADataSet && NewWatch.Gone())) return;
  }
  if (ADataSet) ADataSet->AddDataSource(this);
}

void TDataSource::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateState();
}

// A disabled source reports dsInactive even over an open dataset, so its links behave as if the
// dataset were closed.
void TDataSource::UpdateState() { SetState(FEnabled && FDataSet ? FDataSet->State() : dsInactive); }

// FState is stored before the notice because links read State() while handling it. Going from
// dsInactive to dsBrowse raises both handlers, since a record comes into view; going from dsBrowse
// to dsEdit raises only OnStateChange.
void TDataSource::SetState(TDataSetState Value) {
  if (FState == Value) return;
  TDataSetState Prior = FState;
  FState = Value;
  // A control's handler may free the source (closing the form that owns it).
  TSourceWatch Watch(this);
  NotifyDataLinks(deUpdateState, 0);
  if (Watch.Gone() || ComponentState().Contains(csDestroying)) return;
  if (OnStateChange) OnStateChange(this);
  if (Prior == dsInactive && OnDataChange) OnDataChange(this, nullptr);
}

void TDataSource::NotifyDataLinks(TDataEvent Event, NativeInt Info) {
  // With a single link nothing is touched after the call, so neither the copy nor the watch is
  // needed.
  if (FDataLinks.size() == 1) {
    FDataLinks[0]->DataEvent(Event, Info);
    return;
  }
  // A link's handler may free links (its control, the form) or attach new
  // ones: the links attached when the notice began and still attached are
  // each told once, the ones attached meanwhile not at all, even one the
  // allocator placed where a freed one was (the attachment's serial tells).
  // (The usual few are copied on the stack: a notice goes with every step.)
  struct TTold {
    TDataLink* Link;
    uint64_t Serial;
  };
  TTold Small[8];
  std::vector<TTold> Large;
  TTold* Links = Small;
  const size_t Count = FDataLinks.size();
  if (Count > std::size(Small)) {
    Large.resize(Count);
    Links = Large.data();
  }
  for (size_t I = 0; I < Count; ++I) Links[I] = {FDataLinks[I], FDataLinks[I]->FAttachSerial};
  TSourceWatch Watch(this);
  // Links not marked visual hear first, then the visual ones, which include field and grid links;
  // each pass runs from the newest attachment to the oldest. With A visual, B not and C visual,
  // attached in that order, the notice goes to B, C, A.
  for (bool Visual : {false, true}) {
    for (size_t I = Count; I-- > 0;) {
      TDataLink* L = Links[I].Link;
      if (std::find(FDataLinks.begin(), FDataLinks.end(), L) == FDataLinks.end()) continue;
      // Attached now, so alive: its serial may be read.
      if (L->FAttachSerial != Links[I].Serial) continue;
      if (L->FVisualControl == Visual) L->DataEvent(Event, Info);
      if (Watch.Gone()) return;
    }
  }
}

// A state update is handled even when the source is disabled, because disabling is itself a state
// change; other events are dropped then. The links are told before the source's own handlers.
// OnDataChange receives the field for a single field change and null when more may have changed.
void TDataSource::DataEvent(TDataEvent Event, NativeInt Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FEnabled) return;
  TSourceWatch Watch(this);
  NotifyDataLinks(Event, Info);
  if (Watch.Gone()) return;
  switch (Event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(Info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

// The back pointer and serial are set before UpdateState, which reads the source's state through
// the link. The counter is shared by all sources, so reattaching gives a link a new serial;
// relaxed order is enough because only uniqueness matters.
void TDataSource::AddDataLink(TDataLink* DataLink) {
  static std::atomic<uint64_t> Attachments{0};
  FDataLinks.push_back(DataLink);
  DataLink->FDataSource = this;
  DataLink->FAttachSerial = Attachments.fetch_add(1, std::memory_order_relaxed) + 1;
  if (FDataSet) FDataSet->UpdateBufferCount();
  DataLink->UpdateState();
}

// The back pointer is cleared first so that UpdateState finds no source and turns the link
// inactive.
void TDataSource::RemoveDataLink(TDataLink* DataLink) {
  DataLink->FDataSource = nullptr;
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), DataLink), FDataLinks.end());
  DataLink->UpdateState();
  if (FDataSet && !ComponentState().Contains(csDestroying)) FDataSet->UpdateBufferCount();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------
// TDataLink
// ---------------------------------------------------------------------------
VCL_CLASS(TDataLink, TPersistent)

TDataLink::TDataLink() = default;

// Clearing both flags first means the UpdateState run by the detach sees no change and calls
// neither ActiveChanged nor EditingChanged on a half-destroyed link. FDataSourceFixed must be
// cleared too, or SetDataSource would raise inside the destructor.
TDataLink::~TDataLink() {
  // The callers watching the link learn that it is gone.
  TLinkWatch::Release(FWatch);
  FWatch = nullptr;
  FActive = false;
  FEditing = false;
  FDataSourceFixed = false;
  SetDataSource(nullptr);
}

TDataSet* TDataLink::GetDataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

// FDataSource itself is written by RemoveDataLink and AddDataLink. Moving between two active
// sources therefore takes the link through inactive, and ActiveChanged runs for each step.
void TDataLink::SetDataSource(TDataSource* ADataSource) {
  if (FDataSource == ADataSource) return;
  if (FDataSourceFixed) DatabaseError(SDataSourceChange);
  if (FDataSource) FDataSource->RemoveDataLink(this);
  if (ADataSource) ADataSource->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  UpdateState();
}

// The window is fitted to the new size before the dataset recounts its buffers, and again
// afterwards because the recount may change the values UpdateRange reads. An inactive link only
// stores the size; SetActive fits the window later.
void TDataLink::SetBufferCount(Integer Value) {
  if (Value < 1) Value = 1;
  if (FBufferCount == Value) return;
  FBufferCount = Value;
  if (!FActive) return;
  UpdateRange();
  GetDataSet()->UpdateBufferCount();
  UpdateRange();
}

void TDataLink::UpdateState() {
  TLinkWatch Watch(this);
  SetActive(FDataSource && FDataSource->State() != dsInactive);
  if (Watch.Gone()) return;
  SetEditing(FDataSource && dsEditModes.Contains(FDataSource->State()) && !FReadOnly);
}

void TDataLink::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  if (Value) UpdateRange();
  else FFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
  if (FEditing == Value) return;
  FEditing = Value;
  EditingChanged();
}

// Moves the window as little as possible so that it holds the active record and stays within the
// dataset's buffers. With active record 7, a window of 5 and 10 buffers, Min is 3 and Max is 5: a
// first record of 0 becomes 3, and 9 becomes 5.
void TDataLink::UpdateRange() {
  TDataSet* DS = GetDataSet();
  if (!DS) return;
  Integer Min = DS->FActiveRecord - FBufferCount + 1;
  if (Min < 0) Min = 0;
  Integer Max = DS->FBufferCount - FBufferCount;
  if (Max < 0) Max = 0;
  if (Max > DS->FActiveRecord) Max = DS->FActiveRecord;
  if (FFirstRecord < Min) FFirstRecord = Min;
  if (FFirstRecord > Max) FFirstRecord = Max;
}

// The result is relative to the window: active record 7 with first record 3 gives row 4. In
// dsSetKey the link shows a single row, so the answer is 0 and GetRecordCount gives 1.
Integer TDataLink::GetActiveRecord() const {
  TDataSet* DS = GetDataSet();
  if (!DS || FDataSource->State() == dsSetKey) return 0;
  return DS->FActiveRecord - FFirstRecord;
}

// Changes only the dataset's buffer index and sends no event. That index is shared by the
// dataset's other links, so a caller borrowing another row must put the old one back. With first
// record 3, row 2 selects buffer 5, and row -5 is clamped to buffer 0.
void TDataLink::SetActiveRecord(Integer Value) {
  TDataSet* DS = GetDataSet();
  if (!DS || FDataSource->State() == dsSetKey || DS->FBuffers.empty()) return;
  Integer Index = Value + FFirstRecord;
  // a buffer outside the list would be no record at all
  Integer Last = Integer(DS->FBuffers.size()) - 1;
  DS->FActiveRecord = Index < 0 ? 0 : Index > Last ? Last : Index;
}

// Counts the rows of the window that hold records: 10 records from first record 3 leave 7, cut to
// 5 by a window of 5.
Integer TDataLink::GetRecordCount() const {
  TDataSet* DS = GetDataSet();
  if (!DS) return 0;
  if (FDataSource->State() == dsSetKey) return 1;
  Integer Result = DS->FRecordCount - FFirstRecord;
  if (Result > FBufferCount) Result = FBufferCount;
  return Result < 0 ? 0 : Result;
}

// This and the next two calls need an attached dataset; there is no null test.
bool TDataLink::GetBOF() const { return GetDataSet()->Bof(); }
bool TDataLink::GetEOF() const { return GetDataSet()->Eof(); }
Integer TDataLink::MoveBy(Integer Distance) { return GetDataSet()->MoveBy(Distance); }

// Success is read from FEditing, which UpdateState sets when the dataset's state change comes back
// through the source. With AutoEdit off the source ignores the request, and the result is false
// unless editing had already begun.
bool TDataLink::Edit() {
  TLinkWatch Watch(this);
  if (!FReadOnly && FDataSource) FDataSource->Edit();
  return !Watch.Gone() && FEditing;
}

// FUpdating makes DataEvent ignore the field and record changes that UpdateData causes by writing
// fields, which would otherwise reload the control halfway through.
void TDataLink::UpdateRecord() {
  TLinkWatch Watch(this);
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    if (!Watch.Gone()) FUpdating = false;
    throw;
  }
  if (!Watch.Gone()) FUpdating = false;
}

void TDataLink::DataEvent(TDataEvent Event, NativeInt Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  // A zero Info forces the link inactive whatever the source's state; any other value brings it
  // back in step with the source.
  if (Event == deDisabledStateChange) {
    if (Info) UpdateState();
    else SetActive(false);
    return;
  }
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      Integer Count = 0;
      // A scroll first shifts the window by Info, following records that moved to other buffers;
      // Count is then how far the active record lies outside it. With first record 0, a window of
      // 5, Info 0 and active record 5, Last is 4, so Count is 1 and the window starts at 1. In
      // dsSetKey the window stays put.
      if (FDataSource->State() != dsSetKey) {
        Integer Active = GetDataSet()->FActiveRecord;
        Integer First = FFirstRecord + (Event == deDataSetScroll ? Integer(Info) : 0);
        Integer Last = First + FBufferCount - 1;
        if (Active > Last) Count = Active - Last;
        else if (Active < First) Count = Active - First;
        FFirstRecord = First + Count;
        if (FFirstRecord < 0) FFirstRecord = 0;
      }
      if (Event == deDataSetChange) DataSetChanged();
      else if (Event == deDataSetScroll) DataSetScrolled(Count);
      else LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TFieldRef>(Info));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// TFieldDataLink
// ---------------------------------------------------------------------------
VCL_CLASS(TFieldDataLink, TDataLink)

TFieldDataLink::TFieldDataLink() { SetVisualControl(true); }

bool TFieldDataLink::GetCanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

bool TFieldDataLink::Edit() {
  TLinkWatch Watch(this);
  if (GetCanModify()) TDataLink::Edit();
  return !Watch.Gone() && FEditing;
}

void TFieldDataLink::SetEditingState(bool Value) {
  if (FEditing == Value) return;
  FEditing = Value;
  FModified = false;
  if (OnEditingChange) OnEditingChange(this);
}

// An open dataset that lacks the field refuses the name and the link keeps
// its own; a closed one cannot tell, so the name is kept for later.
void TFieldDataLink::SetFieldName(const String& Value) {
  if (FFieldName == Value) return;
  if (Active() && !Value.empty()) GetFieldProperty(GetDataSet(), FControl, Value);
  FFieldName = Value;
  UpdateField();
}

// Editing is worked out again first, because it depends on whether the new field can be modified.
// The null passed to RecordChanged gets past its field filter, so the control reloads.
void TFieldDataLink::SetField(TField* Value) {
  if (FField == Value) return;
  FField = Value;
  TLinkWatch Watch(this);
  EditingChanged();
  if (!Watch.Gone()) RecordChanged(nullptr);
}

void TFieldDataLink::UpdateField() {
  if (Active() && !FFieldName.empty()) {
    // Dropping the old pointer gets a found field past SetField's equality test, so the control is
    // refreshed even when the same field is found again.
    FField = nullptr;
    // A name kept while the dataset was closed that it lacks when it opens
    // binds no field: the dataset opens all the same.
    SetField(GetDataSet()->FindField(FFieldName));
  } else {
    SetField(nullptr);
  }
}

void TFieldDataLink::ActiveChanged() {
  TLinkWatch Watch(this);
  UpdateField();
  if (!Watch.Gone() && OnActiveChange) OnActiveChange(this);
}

// A read-only link, a missing field or a field that cannot be modified keeps the control out of
// editing even while the dataset is being edited.
void TFieldDataLink::EditingChanged() { SetEditingState(TDataLink::GetEditing() && GetCanModify()); }

// Field points to the caller's variable. Setting it to null marks the focus request as met, and
// links asked later then do nothing.
void TFieldDataLink::FocusControl(TFieldRef Field) {
  if (!Field || !*Field || *Field != FField || !FControl || !DataLinkFocusControlHook) return;
  if (DataLinkFocusControlHook(FControl)) *Field = nullptr;
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

// Null stands for the whole record, while changes to other fields are ignored. FModified is
// cleared after the handler because the control then shows the field's value again.
void TFieldDataLink::RecordChanged(TField* Field) {
  if (Field && Field != FField) return;
  TLinkWatch Watch(this);
  if (OnDataChange) OnDataChange(this);
  if (!Watch.Gone()) FModified = false;
}

// If the handler raises, FModified stays set and the pending text is still written on the next
// attempt.
void TFieldDataLink::UpdateData() {
  if (!FModified) return;
  TLinkWatch Watch(this);
  if (FField && OnUpdateData) OnUpdateData(this);
  if (!Watch.Gone()) FModified = false;
}

// ---------------------------------------------------------------------------
// Detail and master links
// ---------------------------------------------------------------------------
VCL_CLASS(TDetailDataLink, TDataLink)

VCL_CLASS_EX(TMasterDataLink, TDetailDataLink, nullptr, (void)0)

TMasterDataLink::TMasterDataLink(TDataSet* ADataSet) : FDataSet(ADataSet) {}

void TMasterDataLink::SetFieldNames(const String& Value) {
  if (FFieldNames == Value) return;
  FFieldNames = Value;
  ActiveChanged();
}

// Two datasets are involved: GetDataSet() is the master and FDataSet is the one given to the
// constructor, which follows it. The field list is rebuilt from scratch and emptied on failure, so
// no partial list is left. An inactive master or an empty list raises OnMasterDisable instead of
// OnMasterChange.
void TMasterDataLink::ActiveChanged() {
  FFields.clear();
  if (Active()) {
    try {
      GetDataSet()->GetFieldList(FFields, FFieldNames);
    } catch (...) {
      FFields.clear();
      throw;
    }
  }
  if (!FDataSet->Active() || FDataSet->ComponentState().Contains(csDestroying)) return;
  if (Active() && !FFields.empty()) {
    if (OnMasterChange) OnMasterChange(this);
  } else if (OnMasterDisable) {
    OnMasterDisable(this);
  }
}

void TMasterDataLink::CheckBrowseMode() {
  if (FDataSet->Active()) FDataSet->CheckBrowseMode();
}

// Only a change to a linking field, or a null for the whole record, reaches the detail; edits to
// the master's other fields leave it alone.
void TMasterDataLink::RecordChanged(TField* Field) {
  if (DataSource()->State() == dsSetKey || !FDataSet->Active() || FFields.empty()) return;
  if (Field && std::find(FFields.begin(), FFields.end(), Field) == FFields.end()) return;
  if (OnMasterChange) OnMasterChange(this);
}

// ---------------------------------------------------------------------------
// TGridDataLink
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TGridDataLink, TDataLink, nullptr, (void)0)

TGridDataLink::TGridDataLink(TGridDataLinkClient* AGrid) : FGrid(AGrid) { SetVisualControl(true); }

TGridDataLink::~TGridDataLink() { ClearMapping(); }

// Each call appends one entry, so a field's position in the map is its column number. In a sparse
// map an unknown name is stored as -1, which keeps later columns in place. A child field at flat
// place 3 is stored as -5, and Fields gets it back as -2 - (-5) = 3.
bool TGridDataLink::AddMapping(const String& FieldName) {
  if (FFieldMap.size() >= 256) DatabaseError(STooManyColumns);
  TDataSet* DS = GetDataSet();
  TField* F = FSparseMap ? DS->FindField(FieldName) : DS->FieldByName(FieldName);
  Integer Index = F ? DS->Fields()->IndexOf(F) : -1;
  if (F && Index < 0 && F->ParentField()) {
    // A child of an object field: kept as -2 - its place in the flat field
    // list, so that it never matches an index of the dataset's Fields.
    TFieldList* Flat = DS->FieldList();
    for (Integer K = 0; K < Flat->Count(); ++K)
      if (Flat->Fields(K) == F) Index = -2 - K;
  }
  FFieldMap.push_back(Index);
  return true;
}

// If a field is mapped twice the first column wins. Asking for -1 finds the first unbound column,
// if there is one.
Integer TGridDataLink::GetMappedIndex(Integer FieldIndex) const {
  for (size_t I = 0; I < FFieldMap.size(); ++I)
    if (FFieldMap[I] == FieldIndex) return Integer(I);
  return -1;
}

// An entry of -1 gives null. Places are checked against the current counts because the dataset's
// fields may have changed since the map was built.
TField* TGridDataLink::Fields(Integer I) const {
  TDataSet* DS = GetDataSet();
  if (!DS || I < 0 || I >= Integer(FFieldMap.size())) return nullptr;
  Integer Index = FFieldMap[size_t(I)];
  if (Index <= -2) {
    TFieldList* Flat = DS->FieldList();
    return -2 - Index < Flat->Count() ? Flat->Fields(-2 - Index) : nullptr;
  }
  if (Index < 0 || Index >= DS->FieldCount()) return nullptr;
  return DS->Fields()->GetField(Index);
}

// A pending edit in the grid is dropped by showing the record again; only when there is none is
// the dataset's own edit cancelled.
void TGridDataLink::Reset() {
  if (FModified) RecordChanged(nullptr);
  else if (TDataSet* DS = GetDataSet()) DS->Cancel();
}

void TGridDataLink::ActiveChanged() {
  TLinkWatch Watch(this);
  FGrid->LinkActive(Active());
  if (!Watch.Gone()) FModified = false;
}

void TGridDataLink::DataSetChanged() {
  TLinkWatch Watch(this);
  FGrid->DataChanged();
  if (!Watch.Gone()) FModified = false;
}

void TGridDataLink::DataSetScrolled(Integer Distance) { FGrid->Scroll(Distance); }

void TGridDataLink::FocusControl(TFieldRef Field) {
  if (Field && *Field && FGrid->FocusField(*Field)) *Field = nullptr;
}

void TGridDataLink::EditingChanged() { FGrid->EditingChanged(); }

// The grid's work may run methods here that clear FModified, so the flag is put back and a
// relayout does not lose a pending edit.
void TGridDataLink::LayoutChanged() {
  bool Saved = FModified;
  TLinkWatch Watch(this);
  FGrid->LayoutChanged();
  if (Watch.Gone()) return;
  FModified = Saved;
  TDataLink::LayoutChanged();
}

void TGridDataLink::RecordChanged(TField* Field) {
  TLinkWatch Watch(this);
  FGrid->RecordChanged(Field);
  if (!Watch.Gone()) FModified = false;
}

// FInUpdateData stops a nested call made while the grid is storing its edit. If the grid raises,
// the guard is lifted but FModified stays set, so the edit can be tried again.
void TGridDataLink::UpdateData() {
  if (FInUpdateData) return;
  TLinkWatch Watch(this);
  FInUpdateData = true;
  try {
    if (FModified) FGrid->UpdateData();
    if (Watch.Gone()) return;
    FModified = false;
  } catch (...) {
    if (!Watch.Gone()) FInUpdateData = false;
    throw;
  }
  FInUpdateData = false;
}

// Unlike FindField this does not return null: a missing name raises an error that carries the
// control.
TField* GetFieldProperty(TDataSet* DataSet, TComponent* Control, const String& FieldName) {
  TField* F = DataSet->FindField(FieldName);
  if (!F) DatabaseErrorFmt(SFieldNotFound, {FieldName}, Control);
  return F;
}

// Field classes and the data source are created by name when forms load.
namespace {
// The constructor runs during static initialisation, so the classes are registered before main
// when this is linked into the program. Static initialisers in other source files cannot count on
// it having run.
struct TRegisterDataClasses {
  TRegisterDataClasses() {
    RegisterClasses({TDataSource::StaticClass(), TStringField::StaticClass(), TWideStringField::StaticClass(),
                     TGuidField::StaticClass(), TSmallintField::StaticClass(), TIntegerField::StaticClass(),
                     TWordField::StaticClass(), TAutoIncField::StaticClass(), TLargeintField::StaticClass(),
                     TFloatField::StaticClass(), TCurrencyField::StaticClass(), TBCDField::StaticClass(),
                     TFMTBCDField::StaticClass(), TBooleanField::StaticClass(), TDateTimeField::StaticClass(),
                     TDateField::StaticClass(), TTimeField::StaticClass(), TSQLTimeStampField::StaticClass(),
                     TBytesField::StaticClass(), TVarBytesField::StaticClass(), TBlobField::StaticClass(),
                     TMemoField::StaticClass(), TWideMemoField::StaticClass(), TGraphicField::StaticClass(),
                     TVariantField::StaticClass(), TADTField::StaticClass()});
  }
} RegisterDataClasses;
}  // namespace

}  // namespace vcl
