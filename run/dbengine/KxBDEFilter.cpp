// The engine filter.
#include "KxBDEFilter.h"

#include "KxBdeUtils.h"
#include "KxDBUtils.h"
#include "KxDbEngineConst.h"
#include "SysUtils.h"
#include "db/DBConsts.h"
#include "vcl/Forms.h"

namespace kx {

// Filters an engine dataset, reached through a data source, by expression lines, by the
// OnFiltering handler or by both. Each kind becomes an engine filter whose handle is kept in
// FExprHandle or FFuncHandle and belongs to the cursor in FCursor; SetActive switches them on and
// off and builds missing ones. When the data link reports a change, ActiveChanged drops the
// handles and builds them again, while FActive survives a closed dataset as the wish for its next
// opening. Capture mode lends the dataset's record buffer to the user as an entry form; posting it
// turns the fields into filter lines, ends the capture and activates the filter.
VCL_ENUM(TFilterLogicCond, flAnd, flOr)
VCL_CLASS(EQuillFilterError, EQuillException)
VCL_CLASS_EX(TKxDBFilter, TKxComponent, &DefaultFactory<TKxDBFilter>, {
  RegisterEventType("TFilterEvent", TFilterEvent::Signature());
  Published<TKxDBFilter>(Rec)
      .Prop("Active", &TKxDBFilter::GetActive, &TKxDBFilter::SetActive)
      .Default(0)
      .Prop("DataSource", &TKxDBFilter::GetDataSource, &TKxDBFilter::SetDataSource)
      .Prop("Filter", &TKxDBFilter::GetFilter, &TKxDBFilter::SetFilter)
      .Prop("LogicCond", &TKxDBFilter::GetLogicCond, &TKxDBFilter::SetLogicCond)
      .Default(Integer(flAnd))
      .Prop("Options", &TKxDBFilter::GetOptions, &TKxDBFilter::SetOptions)
      .Default(0)
      .Prop("Priority", &TKxDBFilter::GetPriority, &TKxDBFilter::SetPriority)
      .Default(0)
      .Prop("OnActivate", &TKxDBFilter::OnActivate)
      .Prop("OnDeactivate", &TKxDBFilter::OnDeactivate)
      .Prop("OnFiltering", &TKxDBFilter::FOnFiltering, &TKxDBFilter::SetOnFiltering)
      .Prop("OnSetCapture", &TKxDBFilter::OnSetCapture)
      .Prop("OnReleaseCapture", &TKxDBFilter::OnReleaseCapture);
})

namespace {
// The dataset internals capture mode sets aside and puts back.
struct TCaptureAccess : TDataSet {
  // Deriving from TDataSet gives access to its protected members, and a member pointer formed
  // through the derived class still has the type of the base. It can therefore be applied to any
  // TDataSet without a cast, and no TCaptureAccess object is made.
  static bool& Bof(TDataSet* D) { return D->*(&TCaptureAccess::FBOF); }
  static bool& Eof(TDataSet* D) { return D->*(&TCaptureAccess::FEOF); }
  static void SetStateOf(TDataSet* D, TDataSetState S) { (D->*(&TCaptureAccess::SetState))(S); }
};

constexpr size_t MaxFilterLine = 255;
constexpr size_t MaxFilterText = 65535;
}  // namespace

void TKxFilterDataLink::ActiveChanged() { FFilter->ActiveChanged(); }

// A null filter handle makes the engine drop all filters of the cursor at once. The dataset's
// buffers still hold the filtered rows afterwards, so the position is marked as changed and the
// rows are read again.
void DropAllFilters(TDataSet* DataSet) {
  auto* D = dynamic_cast<TBDEDataSet*>(DataSet);
  if (!D || !D->Active()) return;
  D->SetFiltered(false);
  Check(DbiDropFilter(D->Handle(), nullptr));
  D->CursorPosChanged();
  D->Resync(TResyncMode());
}

TKxDBFilter::TKxDBFilter(TComponent* AOwner)
    : TKxComponent(AOwner), FDataLink(std::make_unique<TKxFilterDataLink>(this)), FFilter(std::make_unique<TStringList>()) {
  FFilter->SetOnChange(TNotifyEvent::Bind<&TKxDBFilter::FilterChanged>(this));
}

TKxDBFilter::~TKxDBFilter() {
  // Sets csDestroying first. ReleaseCapture and the change of data source below can both lead to
  // ActiveChanged, which then stops after dropping the filters instead of building new ones.
  Destroying();
  FFilter->SetOnChange(nullptr);
  try {
    if (FCaptured) ReleaseCapture();
    // Going away does not post or cancel what the user is editing: the
    // filters are only dropped then.
    if (DataSetOpen() && DataSet()->State() == dsBrowse) SetActive(false);
  } catch (...) {
  }
  DropFilters();
  FDataLink->SetDataSource(nullptr);
}

TBDEDataSet* TKxDBFilter::EngineSet() const { return dynamic_cast<TBDEDataSet*>(DataSet()); }

// Joins the lines with a blank after each, so an operator at a line's end stays apart from the
// next line: "A=1 AND" and "B=2" give "A=1 AND B=2 ". The line number in the error counts from 1.
String TKxDBFilter::GetFilterText() const {
  String R;
  for (Integer I = 0; I < FFilter->Count(); ++I) {
    const String& L = FFilter->Strings(I);
    if (L.empty()) continue;
    if (L.size() > MaxFilterLine) throw EQuillFilterError("A filter line holds at most 255 characters: line " + IntToStr(I + 1));
    R += L + " ";
  }
  if (R.size() > MaxFilterText) throw EQuillFilterError("A filter expression holds at most 65535 characters");
  return R;
}

// Returns null when there is nothing to filter by, and callers store that as "no expression
// filter". The new filter is added but not yet active.
hDBIFilter TKxDBFilter::CreateExprFilter() {
  if (!DataSetOpen()) _DBError(SDataSetClosed);
  TBDEDataSet* D = EngineSet();
  if (!D) DatabaseError("The filter's dataset is no engine dataset", this);
  // Empty lines go, from the last up, without a change notification.
  TNotifyEvent Saved = FFilter->GetOnChange();
  // With the handler in place, each Delete would run FilterChanged and start building the filter
  // again inside this call.
  FFilter->SetOnChange(nullptr);
  for (Integer I = FFilter->Count(); I-- > 0;)
    if (FFilter->Strings(I).empty()) FFilter->Delete(I);
  FFilter->SetOnChange(Saved);
  String Text = FFilter->Count() ? GetFilterText() : String();
  // Lines made of blanks alone are not empty and survive the loop above, so the joined text is
  // tested once more.
  if (Trim(Text).empty()) return nullptr;
  hDBIFilter H = nullptr;
  Check(DbiAddFilter(D->Handle(), std::uintptr_t(this), FPriority, false, Text, FOptions, nullptr, H));
  // DropFilters compares this with the open cursor to tell whether the handles still mean
  // anything.
  FCursor = D->Handle();
  return H;
}

hDBIFilter TKxDBFilter::CreateFuncFilter() {
  TBDEDataSet* D = EngineSet();
  if (!D || !D->Active()) _DBError(SDataSetClosed);
  // With an expression filter present the function filter takes the next number: priority 5 gives
  // 5 and 6. At 65535 both share the value, as adding one would wrap a Word to 0.
  Word P = FExprHandle && FPriority != 65535 ? Word(FPriority + 1) : FPriority;
  hDBIFilter H = nullptr;
  // Abortable, so that the abort code of a failing handler stops the
  // engine rather than holding back one record after another.
  Check(DbiAddFilter(D->Handle(), std::uintptr_t(this), P, true, String(), FOptions, &TKxDBFilter::RecordFilter, H));
  FCursor = D->Handle();
  return H;
}

Integer TKxDBFilter::RecordFilter(std::uintptr_t ClientData, TRecordBuffer, Integer) {
  auto* Self = reinterpret_cast<TKxDBFilter*>(ClientData);
  // Records pass while there is no handler or its filter handle has not been stored yet.
  if (!Self->FOnFiltering || !Self->FFuncHandle) return 1;
  try {
    // The engine makes the dataset's fields read the record asked about.
    // A copy of the handler: it may free the component.
    TFilterEvent Handler = Self->FOnFiltering;
    return Handler(Self, Self->DataSet()) ? 1 : 0;
  } catch (...) {
    Application->HandleException(Self);
    return ABORT_FILTER;
  }
}

// On an active filter with an open engine dataset this swaps the engine filters: the old one is
// dropped, the new one stored and activated. Otherwise it stores the value, and dropping the old
// filter is left to the caller. If the dataset is already gone, the remembered cursor is asked
// whether it still knows the filter before that is switched off.
void TKxDBFilter::SetFilterHandle(hDBIFilter& Slot, hDBIFilter Value) {
  TBDEDataSet* D = EngineSet();
  if (FActive && D && D->Active()) {
    D->CursorPosChanged();
    Check(DbiSetToBegin(D->Handle()));
    if (Slot && Slot != Value) DbiDropFilter(D->Handle(), Slot);
    Slot = Value;
    if (Slot) Check(DbiActivateFilter(D->Handle(), Slot));
    return;
  }
  if (FActive && Slot && FCursor && !D && !Value) {
    FILTERInfo Info;
    if (DbiGetFilterInfo(FCursor, Slot, 0, 0, Info) == DBIERR_NONE) DbiDeactivateFilter(FCursor, Slot);
  }
  Slot = Value;
}

void TKxDBFilter::RecreateExprFilter() {
  if (DataSetOpen() && !ComponentState().Contains(csLoading)) {
    // In capture mode the dataset is in a made-up edit state, and the browse check would try to
    // end that. ReadCaptureControls changes the lines, and so comes through here, while the
    // capture is still on.
    if (!FCaptured) DataSet()->CheckBrowseMode();
    hDBIFilter H = nullptr;
    if (FFilter->Count() > 0) {
      try {
        H = CreateExprFilter();
      } catch (...) {
        if (FActive || FActivating) throw;
        H = nullptr;  // an inactive filter keeps no expression that does not parse
      }
    }
    // A replaced filter is dropped here when it is not the slot's any more.
    hDBIFilter Old = FExprHandle;
    SetFilterHandle(FExprHandle, H);
    // While active, SetFilterHandle has already dropped the old filter, hence the test of FActive.
    if (Old && Old != H && !FActive && EngineSet()) DbiDropFilter(EngineSet()->Handle(), Old);
  }
  if (DataSetOpen() && FActive && !FCaptured) DataSet()->First();
}

// Works like RecreateExprFilter, but there is no text to parse, so a failure goes to the caller
// whether or not the filter is active.
void TKxDBFilter::RecreateFuncFilter() {
  if (DataSetOpen() && !ComponentState().Contains(csLoading)) {
    if (!FCaptured) DataSet()->CheckBrowseMode();
    hDBIFilter H = FOnFiltering ? CreateFuncFilter() : nullptr;
    hDBIFilter Old = FFuncHandle;
    SetFilterHandle(FFuncHandle, H);
    if (Old && Old != H && !FActive && EngineSet()) DbiDropFilter(EngineSet()->Handle(), Old);
  }
  if (DataSetOpen() && FActive && !FCaptured) DataSet()->First();
}

void TKxDBFilter::FilterChanged(TObject*) {
  // Called by the string list, which cannot pass an exception on: an
  // expression that fails while active switches the filter off, and the
  // error is shown.
  try {
    RecreateExprFilter();
  } catch (Exception&) {
    // A failure to switch off is caught separately, so that the first error is again the one being
    // handled when HandleException is called.
    try {
      if (FActive) SetActive(false);
    } catch (Exception&) {
    }
    Application->HandleException(this);
  }
}

void TKxDBFilter::SetOptions(TFilterOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  RecreateExprFilter();
}

void TKxDBFilter::SetPriority(Word Value) {
  if (Value == FPriority) return;
  FPriority = Value;
  // The engine is given the priority when a filter is added, so the filters have to be built anew.
  Update();
}

void TKxDBFilter::SetOnFiltering(const TFilterEvent& Value) {
  bool Was = bool(FOnFiltering);
  FOnFiltering = Value;
  // Replacing one handler with another needs no new engine filter, because RecordFilter reads
  // FOnFiltering for each record. Only gaining or losing a handler does.
  if (Was != bool(FOnFiltering)) RecreateFuncFilter();
}

void TKxDBFilter::DeactivateFilters() {
  TBDEDataSet* D = EngineSet();
  if (!D || !D->Active()) return;
  // The results are not checked, so this may also be called for filters that are not switched on,
  // as after a failed activation.
  if (FFuncHandle) DbiDeactivateFilter(D->Handle(), FFuncHandle);
  if (FExprHandle) DbiDeactivateFilter(D->Handle(), FExprHandle);
}

// While loading, the value waits in FStreamedActive for Loaded; with a closed dataset it is kept
// in FActive for ActiveChanged. With an open dataset the engine filters are switched at once, and
// OnActivate or OnDeactivate runs last.
void TKxDBFilter::SetActive(bool Value) {
  if (ComponentState().Contains(csLoading)) {
    FStreamedActive = Value;
    return;
  }
  if (!DataSetOpen()) {
    FActive = Value;  // applied when the dataset opens
    return;
  }
  if (Value == FActive) return;
  TBDEDataSet* D = EngineSet();
  if (!D) DatabaseError("The filter's dataset is no engine dataset", this);
  // Checked before the browse-mode check, which would end the capture.
  if (Value && FCaptured) throw EQuillFilterError(RsECaptureFilter);
  DataSet()->CheckBrowseMode();
  if (Value) {
    FActivating = true;
    try {
      Check(DbiSetToBegin(D->Handle()));
      // An expression that failed to parse while inactive left a null handle. It is tried again
      // here, and this time the error reaches the caller.
      if (!FExprHandle && FFilter->Count() > 0) FExprHandle = CreateExprFilter();
      if (!FFuncHandle && FOnFiltering) FFuncHandle = CreateFuncFilter();
      if (FExprHandle) Check(DbiActivateFilter(D->Handle(), FExprHandle));
      if (FFuncHandle) Check(DbiActivateFilter(D->Handle(), FFuncHandle));
      D->CursorPosChanged();
      D->First();
      // Set once the first record has been read through the filters, and before the event. An
      // exception from OnActivate thus leaves the filter active, and the cleanup below is skipped.
      FActive = true;
      DoActivate();
    } catch (...) {
      FActivating = false;
      // A failed activation (a handler that stopped the engine, say) leaves
      // no filter applied behind an inactive component.
      if (!FActive) {
        DeactivateFilters();
        D->CursorPosChanged();
        try {
          D->First();
        } catch (...) {
        }
      }
      throw;
    }
    FActivating = false;
    return;
  }
  // Switching off tries to keep the current record. An empty view has no record to mark, and the
  // dataset then goes to its first one. The engine filters stay on the cursor, ready for the next
  // activation.
  TBookmark Mark;
  if (!IsDataSetEmpty(D)) Mark = D->GetBookmark();
  Check(DbiSetToBegin(D->Handle()));
  DeactivateFilters();
  D->CursorPosChanged();
  if (Mark.empty() || !SetToBookmark(D, Mark)) D->First();
  D->FreeBookmark(Mark);
  FActive = false;
  DoDeactivate();
}

void TKxDBFilter::DoActivate() {
  if (OnActivate) OnActivate(this);
}

void TKxDBFilter::DoDeactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TKxDBFilter::Loaded() {
  // The inherited call ends the csLoading state. Before that, ActiveChanged would return early and
  // SetActive would just store the value again.
  TKxComponent::Loaded();
  try {
    ActiveChanged();
    if (FStreamedActive) SetActive(true);
  } catch (Exception&) {
    if (ComponentState().Contains(csDesigning)) Application->HandleException(this);
    else throw;
  }
}

void TKxDBFilter::DropFilters() {
  TBDEDataSet* D = EngineSet();
  // Handles made on another cursor, or on one closed since, are forgotten without an engine call.
  // FActive is cleared as well, so callers that want to keep the wish save it first and put it
  // back.
  if (D && D->Active() && D->Handle() == FCursor) {
    if (FFuncHandle) DbiDropFilter(FCursor, FFuncHandle);
    if (FExprHandle) DbiDropFilter(FCursor, FExprHandle);
  }
  FFuncHandle = FExprHandle = nullptr;
  FActive = false;
  FCursor = nullptr;
}

void TKxDBFilter::ActiveChanged() {
  // Capture mode ends when its dataset closes or leaves the data source
  // (ReleaseCapture runs this step again afterwards).
  if (FCaptured && (!DataSetOpen() || DataSet() != FCaptureSet)) {
    ReleaseCapture();
    return;
  }
  if (FIgnoreLinkEvents || ComponentState().Contains(csLoading)) return;
  bool Was = FActive;
  DropFilters();
  if (ComponentState().Contains(csDestroying)) return;
  if (!DataSetOpen()) {
    FActive = Was;  // kept for when the dataset opens again
    return;
  }
  // FActive is false at this point, so both filters are built without being applied; SetActive
  // then switches them on together.
  RecreateExprFilter();
  RecreateFuncFilter();
  if (Was) SetActive(true);
}

void TKxDBFilter::SetDataSource(TDataSource* Value) {
  if (Value == DataSource()) return;
  bool Loading = ComponentState().Contains(csLoading);
  if (!Loading) ReleaseCapture();
  TDataSet* Old = DataSet();
  // Two data sources may share one dataset. The cursor and its filters then stay valid, so the
  // swap skips dropping them and ignores the link's events.
  bool Same = Value && Old && Value->DataSet() == Old;
  if (DataSource()) DataSource()->RemoveFreeNotification(this);
  if (!Loading && !Same) {
    // The filters leave the old dataset.
    bool Was = FActive;
    if (FActive && DataSetOpen()) SetActive(false);
    DropFilters();
    FActive = Was;
  }
  FIgnoreLinkEvents = Same || Loading;
  FDataLink->SetDataSource(Value);
  FIgnoreLinkEvents = false;
  if (Value) Value->FreeNotification(this);
  if (!Loading && !Same) ActiveChanged();
}

void TKxDBFilter::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
  if (Operation == opRemove && AComponent == FCaptureSet) {
    // Cleared first, so that ReleaseCapture does not touch the dataset that is being freed.
    FCaptureSet = nullptr;
    ReleaseCapture();
  }
}

void TKxDBFilter::Update() {
  TDataSet* D = DataSet();
  if (DataSetOpen() && FActive) {
    D->DisableControls();
    try {
      Check(DbiSetToBegin(EngineSet()->Handle()));
      if (FFuncHandle) DbiDropFilter(FCursor, FFuncHandle);
      if (FExprHandle) DbiDropFilter(FCursor, FExprHandle);
      FFuncHandle = FExprHandle = nullptr;
      // With FActive still true, SetActive would return without doing anything. The null handles
      // make it build both filters again with the current priority.
      FActive = false;
      SetActive(true);
    } catch (...) {
      D->EnableControls();
      throw;
    }
    D->EnableControls();
  } else {
    // Inactive filters are dropped, not just switched off: activating
    // builds them again with what changed (a kept one would run with its
    // old priority).
    DeactivateFilters();
    bool Was = FActive;
    DropFilters();
    FActive = Was;
  }
}

// Switching the filter off and on makes the engine ask the handler again. This is for when the
// values the handler tests have changed, such as a limit typed by the user, while the handler
// itself has not.
void TKxDBFilter::UpdateFuncFilter() {
  TBDEDataSet* D = EngineSet();
  if (!D || !D->Active() || !FActive || !FFuncHandle) return;
  D->DisableControls();
  try {
    Check(DbiDeactivateFilter(D->Handle(), FFuncHandle));
    Check(DbiActivateFilter(D->Handle(), FFuncHandle));
    D->CursorPosChanged();
    D->First();
  } catch (...) {
    D->EnableControls();
    throw;
  }
  D->EnableControls();
}

// ---------------------------------------------------------------------------
// Capture mode
// ---------------------------------------------------------------------------
void TKxDBFilter::SetCapture() {
  if (FCaptured || !DataSource()) return;
  TBDEDataSet* D = EngineSet();
  if (!D || !D->Active()) _DBError(SDataSetClosed);
  D->CheckBrowseMode();
  SetActive(false);
  FIgnoreLinkEvents = true;
  FSavedBOF = D->Bof();
  FSavedEOF = D->Eof();
  FSavedState = D->State();
  FSavedBeforePost = D->BeforePost;
  FSavedBeforeCancel = D->BeforeCancel;
  FSavedBeforeInsert = D->BeforeInsert;
  FSavedBeforeEdit = D->BeforeEdit;
  try {
    // Overwrites the current record's buffer with an initial record, giving the user a fresh form
    // to fill in. The table is not changed, and ReleaseCapture reads the real record back.
    Check(DbiInitRecord(D->Handle(), D->ActiveBuffer()));
  } catch (...) {
    FIgnoreLinkEvents = false;
    throw;
  }
  // Both flags set is how an empty dataset looks, so controls that follow them offer no moves. The
  // edit state lets the data controls accept input without a real edit having begun.
  TCaptureAccess::Bof(D) = true;
  TCaptureAccess::Eof(D) = true;
  TCaptureAccess::SetStateOf(D, dsEdit);
  D->BeforeCancel = TDataSetNotifyEvent::Bind<&TKxDBFilter::CaptureCancel>(this);
  D->BeforePost = TDataSetNotifyEvent::Bind<&TKxDBFilter::CapturePost>(this);
  D->BeforeInsert = TDataSetNotifyEvent::Bind<&TKxDBFilter::CaptureRefused>(this);
  D->BeforeEdit = TDataSetNotifyEvent::Bind<&TKxDBFilter::CaptureRefused>(this);
  FCaptured = true;
  // Remembered apart from the data link, so the event handlers go back to the right dataset even
  // if the link points elsewhere by then.
  FCaptureSet = D;
  D->FreeNotification(this);
  D->DataEvent(deUpdateState, 0);
  D->DataEvent(deDataSetChange, 0);
  if (OnSetCapture) OnSetCapture(this);
}

void TKxDBFilter::CaptureCancel(TDataSet*) { ReleaseCapture(); }

void TKxDBFilter::CaptureRefused(TDataSet*) { throw EQuillFilterError(RsECaptureFilter); }

// The order matters: the fields must be read while the capture lasts, and SetActive refuses to
// switch on until it has ended. Abort then stops the dataset's post, so the entered values do not
// reach the table.
void TKxDBFilter::CapturePost(TDataSet*) {
  ReadCaptureControls();
  ReleaseCapture();
  Activate();
  Abort();
}

void TKxDBFilter::ReadCaptureControls() {
  if (!FCaptured) throw EQuillFilterError(RsENotCaptureFilter);
  TDataSet* D = DataSet();
  // Holds the change events back, so the filter is built once, at EndUpdate, and not from
  // half-written lines.
  FFilter->BeginUpdate();
  try {
    FFilter->Clear();
    // Makes the data controls write text still being typed into the fields.
    D->UpdateRecord();
    for (Integer I = 0; I < D->Fields()->Count(); ++I) {
      TField* F = D->Fields()->Fields(I);
      if (F->IsNull() || F->Calculated() || F->Lookup()) continue;
      // Quotes are doubled for the expression's string literal: O'Neil becomes 'O''Neil'.
      String V = StringReplace(F->GetAsString(), "'", "''", {rfReplaceAll});
      String Line = "([" + F->FieldName() + "]='" + V + "')";
      // Lines are inserted at the top, so the first field's line ends up last and is the one
      // without an operator. Fields A=1 and B=x give "([B]='x') AND" followed by "([A]='1')".
      if (FFilter->Count() > 0) Line += FLogicCond == flAnd ? " AND" : " OR";
      FFilter->Insert(0, Line);
    }
  } catch (...) {
    FFilter->EndUpdate();
    throw;
  }
  FFilter->EndUpdate();
}

void TKxDBFilter::ReleaseCapture() {
  if (!FCaptured) return;
  // The captured dataset gets its handlers back also when it closed, or
  // left the data source, meanwhile; one that was freed needs nothing.
  TDataSet* D = FCaptureSet;
  FCaptureSet = nullptr;
  // Cleared before anything else runs: ActiveChanged calls this method when a captured dataset has
  // closed, and would otherwise call it again without end.
  FCaptured = false;
  FIgnoreLinkEvents = false;
  if (D) {
    D->RemoveFreeNotification(this);
    D->BeforePost = FSavedBeforePost;
    D->BeforeCancel = FSavedBeforeCancel;
    D->BeforeInsert = FSavedBeforeInsert;
    D->BeforeEdit = FSavedBeforeEdit;
    if (D->Active() && D->State() == dsEdit) {
      TCaptureAccess::Bof(D) = FSavedBOF;
      TCaptureAccess::Eof(D) = FSavedEOF;
      TCaptureAccess::SetStateOf(D, FSavedState);
      // The buffer still holds the captured entries, so the record is read from the engine again
      // before the controls are told to refresh.
      D->CursorPosChanged();
      D->Resync(TResyncMode());
      D->DataEvent(deUpdateState, 0);
      D->DataEvent(deDataSetChange, 0);
    }
  }
  if (OnReleaseCapture) OnReleaseCapture(this);
  // Link events were ignored during the capture, so the filters are brought up to date with the
  // dataset here.
  ActiveChanged();
}

}  // namespace kx
