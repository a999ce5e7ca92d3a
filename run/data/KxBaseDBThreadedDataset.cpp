/*
 * Runs a dataset's open, refresh and move to the last record either directly or in a worker thread
 * with a progress dialog. The dataset hands such a request to the handler, which marks the
 * operation as running and calls the dataset's own step back through the interface, at once or
 * from ThreadExecute. Opening and refreshing are framed by a preparing step, which disables
 * controls and puts filter and fetch-all aside, and a finishing step, which fetches the first rows
 * and restores both. Worker, dialog timer and cancel button meet in the handler's atomic fields,
 * where a cancel must not be overwritten by ordinary progress. The option classes carry the
 * settings, and the dialog form polls the handler for what it displays.
 */
#include "KxBaseDBThreadedDataset.h"

#include <memory>

#include "KxDataConst.h"
#include "KxDialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace vcl {
// The thread priority's type information (defined with the thread class).
PTypeInfo GetTypeInfo(const TThreadPriority*);
}  // namespace vcl

namespace kx {

const TGUID IKxThreadedDatasetInterface::IID = TGUID::FromString("{220CC94D-AA41-4195-B90C-ECA24BAD3CDB}");

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxThreadedDatasetThreadOptions, TPersistent, nullptr, {
  using O = TKxThreadedDatasetThreadOptions;
  Published<O>(Rec)
      .Prop("LastInThread", &O::LastInThread).Default(false)
      .Prop("OpenInThread", &O::OpenInThread).Default(false)
      .Prop("Priority", &O::Priority).Default(tpIdle)
      .Prop("RefreshInThread", &O::RefreshInThread).Default(false)
      .Prop("ShowExceptionMessage", &O::ShowExceptionMessage).Default(true);
})

void TKxThreadedDatasetThreadOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxThreadedDatasetThreadOptions*>(Source);
  // A source of another class is left to the base class, and no field here is touched.
  if (!S) return TPersistent::Assign(Source);
  LastInThread = S->LastInThread;
  OpenInThread = S->OpenInThread;
  Priority = S->Priority;
  RefreshInThread = S->RefreshInThread;
  ShowExceptionMessage = S->ShowExceptionMessage;
}

// Only All is registered as a property; Pause and Cancel are set from code, though Assign copies
// all three.
VCL_CLASS_EX(TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions, TPersistent, nullptr, {
  Published<TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions>(Rec)
      .Prop("All", &TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions::All)
      .Default(false);
})

void TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions*>(Source);
  if (!S) return TPersistent::Assign(Source);
  All = S->All;
  Pause = S->Pause;
  Cancel = S->Cancel;
}

VCL_CLASS_EX(TKxThreadedDatasetCapitalizeLabelOptions, TPersistent, nullptr, {
  using O = TKxThreadedDatasetCapitalizeLabelOptions;
  Published<O>(Rec)
      .Prop("AutoExecuteAfterOpen", &O::AutoExecuteAfterOpen).Default(false)
      .Prop("TrimToFirstBlank", &O::TrimToFirstBlank).Default(false);
})

void TKxThreadedDatasetCapitalizeLabelOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxThreadedDatasetCapitalizeLabelOptions*>(Source);
  if (!S) return TPersistent::Assign(Source);
  AutoExecuteAfterOpen = S->AutoExecuteAfterOpen;
  TrimToFirstBlank = S->TrimToFirstBlank;
}

// The defaults given here have to agree with the member initialisers in the class, 2000 and 1000
// for the row counts, because streaming leaves out a property that equals its declared default.
VCL_CLASS_EX(TKxBaseThreadedDatasetEnhancedOptions, TPersistent, nullptr, {
  using O = TKxBaseThreadedDatasetEnhancedOptions;
  Published<O>(Rec)
      .Prop("AllowedContinueRecordFetchOptions", &O::GetAllowedContinueRecordFetchOptions,
            &O::SetAllowedContinueRecordFetchOptions)
      .Prop("CapitalizeLabelOptions", &O::CapitalizeLabelOptions, &O::SetCapitalizeLabelOptions)
      .Prop("FetchRowsCheck", &O::FetchRowsCheck).Default(2000)
      .Prop("FetchRowsFirst", &O::FetchRowsFirst).Default(1000)
      .Prop("RefreshAsOpenClose", &O::RefreshAsOpenClose).Default(false)
      .Prop("RefreshLastPosition", &O::RefreshLastPosition).Default(false);
})

TKxBaseThreadedDatasetEnhancedOptions::TKxBaseThreadedDatasetEnhancedOptions()
    : FCapitalizeLabelOptions(new TKxThreadedDatasetCapitalizeLabelOptions) {}

TKxBaseThreadedDatasetEnhancedOptions::~TKxBaseThreadedDatasetEnhancedOptions() {
  // This is null when the continue options were never asked for, which delete accepts.
  delete FAllowed.load();
  delete FCapitalizeLabelOptions;
}

// A descendant overrides this to supply its own class; the result belongs to the enhanced options,
// which delete it.
TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions*
TKxBaseThreadedDatasetEnhancedOptions::CreateAllowedContinueRecordFetchOptions() {
  return new TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions;
}

TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions*
TKxBaseThreadedDatasetEnhancedOptions::AllowedContinueRecordFetchOptions() {
  TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions* Current = FAllowed.load();
  if (Current) return Current;
  auto* Made = CreateAllowedContinueRecordFetchOptions();
  // Only one thread can replace the null pointer. When the exchange fails it loads the winner's
  // object into Current, so the loser deletes its own and both callers end up with the same one.
  if (FAllowed.compare_exchange_strong(Current, Made)) return Made;
  delete Made;
  return Current;
}

void TKxBaseThreadedDatasetEnhancedOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxBaseThreadedDatasetEnhancedOptions*>(Source);
  if (!S) return TPersistent::Assign(Source);
  if (S == this) return;
  // Copies values into the object owned here and leaves the pointers alone, so the two option sets
  // never share a nested object. Either side may be created by this call.
  AllowedContinueRecordFetchOptions()->Assign(S->AllowedContinueRecordFetchOptions());
  FCapitalizeLabelOptions->Assign(S->FCapitalizeLabelOptions);
  FetchRowsCheck = S->FetchRowsCheck;
  FetchRowsFirst = S->FetchRowsFirst;
  RefreshAsOpenClose = S->RefreshAsOpenClose;
  RefreshLastPosition = S->RefreshLastPosition;
}

VCL_CLASS_EX(TKxThreadedDatasetDialogOptions, TKxCustomThreadDialogOptions, nullptr, {
  using O = TKxThreadedDatasetDialogOptions;
  Published<O>(Rec)
      .Prop("Caption", &O::Caption)
      .Prop("DynControlEngine", &O::DynControlEngine)
      .Prop("EnableCancelButton", &O::EnableCancelButton).Default(true)
      .Prop("FormStyle", &O::FormStyle).Default(fsNormal)
      .Prop("ShowCancelButton", &O::ShowCancelButton).Default(true)
      .Prop("ShowRowsLabel", &O::ShowRowsLabel).Default(true)
      .Prop("ShowTimeLabel", &O::ShowTimeLabel).Default(true);
})

void TKxThreadedDatasetDialogOptions::Assign(TPersistent* Source) {
  // The base class copies its part first, so a source that is only a general thread dialog options
  // object can still pass on the settings they have in common.
  TKxCustomThreadDialogOptions::Assign(Source);
  auto* S = dynamic_cast<TKxThreadedDatasetDialogOptions*>(Source);
  if (!S || S == this) return;
  Caption = S->Caption;
  // Only the pointer is copied: both option objects then use the same engine, and neither deletes
  // it.
  DynControlEngine = S->DynControlEngine;
  EnableCancelButton = S->EnableCancelButton;
  FormStyle = S->FormStyle;
  ShowCancelButton = S->ShowCancelButton;
  ShowRowsLabel = S->ShowRowsLabel;
  ShowTimeLabel = S->ShowTimeLabel;
}

// ---------------------------------------------------------------------------
// The dialog form
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDatasetThreadDialogForm, TKxCustomThreadDialogForm, &DefaultFactory<TKxDatasetThreadDialogForm>, {
  using F = TKxDatasetThreadDialogForm;
  Published<F>(Rec).Prop("DialogOptions", &F::Options, &F::SetDialogOptions);
})

TKxDatasetThreadDialogForm::TKxDatasetThreadDialogForm(TComponent* AOwner, Integer Dummy)
    : TKxCustomThreadDialogForm(AOwner, Dummy), FOwnOptions(new TKxThreadedDatasetDialogOptions) {
  // The base class works with the same object as Options(), so there is one set of options for the
  // form to keep up to date.
  TKxCustomThreadDialogForm::SetDialogOptions(FOwnOptions);
}

TKxDatasetThreadDialogForm::~TKxDatasetThreadDialogForm() {
  // Detached before the delete, so that the base destructor, which runs afterwards, does not hold
  // a pointer to freed options.
  TKxCustomThreadDialogForm::SetDialogOptions(nullptr);
  delete FOwnOptions;
}

void TKxDatasetThreadDialogForm::GetChildren(TGetChildProc Proc, TComponent* Root) {
  TKxCustomThreadDialogForm::GetChildren(
      [&](TComponent* Child) {
        if (Child != InternalTimer()) Proc(Child);
      },
      Root);
}

void TKxDatasetThreadDialogForm::SetDialogOptions(TKxThreadedDatasetDialogOptions* Value) {
  // Null is ignored and leaves the form's present options as they are.
  if (Value) FOwnOptions->Assign(Value);
}

// Builds one row of the dialog: a panel with a label on the left and a text field on the right.
// Kind is the prefix of the control names, so "Time" gives TimePanel, TimeLabel and
// TimeStaticText.
TWinControl* TKxDatasetThreadDialogForm::CreateTextPanel(TWinControl* Parent, const String& Kind,
                                                         const String& Caption, TControl*& Label, TWinControl*& Text) {
  TKxDynControlEngine* E = Options()->Engine();
  TWinControl* Panel = E->CreatePanelControl(this, Parent, Kind + "Panel", "", alTop);
  auto* Border = IntfCast<IKxDynControlPanelBorder>(Panel);
  Border->ControlSetBorderWidth(3);
  Border->ControlSetBevelInner(bvNone);
  Border->ControlSetBevelOuter(bvNone);
  Label = E->CreateLabelControl(this, Panel, Kind + "Label", Caption, nullptr);
  Label->SetBounds(1, 1, 90, Label->GetHeight());
  Text = E->CreateStaticTextControl(this, Panel, Kind + "StaticText", "");
  // Auto size and bevel are optional abilities of the engine's control: where the interface is
  // missing the step is skipped. The panel border above is fetched with a cast instead, as every
  // engine used here has to offer it.
  if (IKxDynControlAutoSize* A = nullptr; Supports(Text, IKxDynControlAutoSize::IID, reinterpret_cast<void**>(&A)))
    A->ControlSetAutoSize(false);
  if (IKxDynControlBevelBorder* B = nullptr;
      Supports(Text, IKxDynControlBevelBorder::IID, reinterpret_cast<void**>(&B)))
    B->ControlSetBevelBorder(true);
  // The label covers 1 to 91, so the text starts at 95. FillDialogData subtracts the same 95 when
  // it sets the width; change both together.
  Text->SetBounds(95, 1, Text->GetWidth(), 18);
  // The 6 is the border of 3 above and below: a text 18 high gives a panel 24 high.
  Panel->SetHeight(Text->GetHeight() + 6);
  return Panel;
}

// Needs the form's options in place, since engine, caption and form style are read from them here.
void TKxDatasetThreadDialogForm::CreateFormControls() {
  TKxDynControlEngine* E = Options()->Engine();
  TWinControl* Main = E->CreatePanelControl(this, this, "MainPanel", "", alClient);
  auto* Border = IntfCast<IKxDynControlPanelBorder>(Main);
  Border->ControlSetBorderWidth(5);
  Border->ControlSetBevelInner(bvNone);
  Border->ControlSetBevelOuter(bvNone);
  TimePanel = CreateTextPanel(Main, "Time", RsODSOpenFetch, TimeLabel, TimeStaticText);
  RowsPanel = CreateTextPanel(Main, "Rows", RsODSCurrentRecord, RowsLabel, RowsStaticText);
  // Controls aligned to the top are stacked by their Top value, so each panel is placed below the
  // one before to fix the order time, rows, button.
  RowsPanel->SetTop(TimePanel->GetTop() + TimePanel->GetHeight());
  ButtonPanel = E->CreatePanelControl(this, Main, "ButtonPanel", "", alTop);
  ButtonPanel->SetTop(RowsPanel->GetTop() + RowsPanel->GetHeight());
  CancelBtn = E->CreateButtonControl(this, ButtonPanel, "CancelBtn", RsButtonCancelCaption, "",
                                     TNotifyEvent([this](TObject* S) { DefaultCancelBtnClick(S); }), true, true);
  CancelBtn->SetAnchors(TAnchors{akTop});
  CancelBtn->SetTop(2);
  ButtonPanel->SetHeight(CancelBtn->GetHeight() + 3);
  // Without border icons the title bar offers no close button.
  SetBorderIcons(TBorderIcons());
  SetBorderStyle(bsDialog);
  SetCaption(Options()->Caption.empty() ? String(" ") : Options()->Caption);
  SetFormStyle(Options()->FormStyle);
  SetPosition(poOwnerFormCenter);
}

// Null when no component is connected or it is not a dataset handler; callers have to check.
TKxBaseDatasetThreadHandler* TKxDatasetThreadDialogForm::Handler() const {
  return dynamic_cast<TKxBaseDatasetThreadHandler*>(ConnectedDataComponent());
}

void TKxDatasetThreadDialogForm::InitializeFormContents() {
  if (TKxBaseDatasetThreadHandler* H = Handler()) H->InitOperation();
}

void TKxDatasetThreadDialogForm::TransferDialogOptions() {
  TKxThreadedDatasetDialogOptions* O = Options();
  SetClientWidth(220);
  ButtonPanel->SetVisible(O->ShowCancelButton);
  CancelBtn->SetEnabled(O->EnableCancelButton);
  // Centres the button: with a panel 210 wide and a button 75 wide, Left becomes 67.
  CancelBtn->SetLeft((ButtonPanel->GetWidth() - CancelBtn->GetWidth()) / 2);
  RowsPanel->SetVisible(O->ShowRowsLabel);
  TimePanel->SetVisible(O->ShowTimeLabel);
  // Starts with the main panel's border, 5 above and 5 below. With visible panels of 24, 24 and 28
  // the client height becomes 86; a hidden panel adds nothing.
  Integer H = 10;
  for (TWinControl* P : {RowsPanel, TimePanel, ButtonPanel})
    if (P->GetVisible()) H += P->GetHeight();
  SetClientHeight(H);
}

void TKxDatasetThreadDialogForm::UpdateFormContents() {
  TKxCustomThreadDialogForm::UpdateFormContents();
  FillDialogData();
}

void TKxDatasetThreadDialogForm::FillDialogData() {
  const String Caption = Options()->Caption;
  TKxBaseDatasetThreadHandler* H = Handler();
  auto SetText = [](TWinControl* C, const String& S) { IntfCast<IKxDynControlCommon>(C)->ControlSetCaption(S); };
  // The open duration is zero or negative until an open or refresh has really begun, see
  // InitOperation, and the zero texts are shown for that time.
  if (H && H->CurrentOpenDuration() > 0) {
    const String Action = H->CurrentOperationAction();
    SetCaption(Caption.empty() ? Action : Caption + " - " + Action);
    SetText(RowsStaticText, IntToStr(H->CurrentRowCount()));
    // Durations are fractions of a day, which is why a date format can print them. The hours start
    // again at zero after a full day.
    SetText(TimeStaticText, FormatDateTime("hh:nn:ss", H->CurrentOpenDuration()) + " / " +
                                FormatDateTime("hh:nn:ss", H->CurrentFetchDuration()));
  } else {
    SetCaption(Caption.empty() ? String() : Caption + " - ");
    SetText(RowsStaticText, "0");
    SetText(TimeStaticText, "00:00:00 / 00:00:00");
  }
  RowsStaticText->SetWidth(RowsPanel->ClientWidth() - 95);
  TimeStaticText->SetWidth(TimePanel->ClientWidth() - 95);
}

VCL_CLASS_EX(TKxDatasetThreadDialog, TKxCustomThreadDialog, &DefaultFactory<TKxDatasetThreadDialog>, (void)0)

TKxCustomThreadDialogOptions* TKxDatasetThreadDialog::CreateDialogOptions() {
  return new TKxThreadedDatasetDialogOptions(this);
}

TKxCustomThreadDialogForm* TKxDatasetThreadDialog::CreateThreadDialogForm(TKxThread* ConnectedThread) {
  // With the dialog switched off no form is made, and the caller gets null.
  if (!Options()->GetShowDialog()) return nullptr;
  auto* Form = new TKxDatasetThreadDialogForm(this, 0);
  try {
    TComponent* Owner = ConnectedThread ? ConnectedThread->Owner() : nullptr;
    // The thread's owner becomes the parent if it is a window control, otherwise the owner's owner
    // is tried. If neither fits, the form keeps no parent.
    if (auto* W = dynamic_cast<TWinControl*>(Owner))
      Form->SetParent(W);
    else if (auto* W2 = Owner ? dynamic_cast<TWinControl*>(Owner->Owner()) : nullptr)
      Form->SetParent(W2);
    // The options go in before the controls are built, because CreateFormControls takes its engine
    // from the form's copy.
    Form->SetDialogOptions(Options());
    Form->SetConnectedThread(ConnectedThread);
    Form->CreateFormControls();
  } catch (...) {
    // The caller never receives a half-built form, so it is freed here before the error goes on.
    delete Form;
    throw;
  }
  return Form;
}

// ---------------------------------------------------------------------------
// The thread component
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxBaseDatasetThread, TKxThread, nullptr, (void)0)

void TKxBaseDatasetThread::SetConnectedDataset(TDataSet* Value) {
  IKxThreadedDatasetInterface* I = nullptr;
  // Checked before either field is written: a dataset that is refused leaves the earlier
  // connection intact. Null passes and clears both fields.
  if (Value && !Supports(Value, IKxThreadedDatasetInterface::IID, reinterpret_cast<void**>(&I)))
    throw EIntfCastError(RsEIntfCastError);
  FDataSet = Value;
  FIntf = I;
}

void TKxBaseDatasetThread::intAfterCreateDialogForm(TKxCustomThreadDialogForm* DialogForm) {
  // This link is what the form's Handler() looks up; without it the dialog would keep showing zero
  // times and rows.
  DialogForm->SetConnectedDataComponent(FHandler);
}

void TKxBaseDatasetThread::CancelExecute() {
  // A handler that can break off lets the dataset end its fetch in an orderly way; the thread's
  // own cancel is the fallback.
  if (FHandler && FHandler->SupportsBreakExecution())
    FHandler->BreakExecution();
  else
    TKxThread::CancelExecute();
}

// ---------------------------------------------------------------------------
// The handler
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxBaseDatasetThreadHandler, TComponent, nullptr, {
  using H = TKxBaseDatasetThreadHandler;
  Published<H>(Rec)
      .Prop("DialogOptions", &H::DialogOptions, &H::SetDialogOptions)
      .Prop("EnhancedOptions", &H::EnhancedOptions, &H::SetEnhancedOptions)
      .Prop("ThreadOptions", &H::ThreadOptions, &H::SetThreadOptions)
      .Prop("AfterThreadExecution", &H::AfterThreadExecution)
      .Prop("BeforeThreadExecution", &H::BeforeThreadExecution);
})

TKxBaseDatasetThreadHandler::TKxBaseDatasetThreadHandler(TComponent* AOwner, TDataSet* ADataSet)
    : TComponent(AOwner), FDataSet(ADataSet) {
  // Comes before the first allocation, because the destructor does not run when a constructor
  // throws.
  if (!ADataSet || !Supports(ADataSet, IKxThreadedDatasetInterface::IID, reinterpret_cast<void**>(&FIntf)))
    throw EIntfCastError(RsEIntfCastError);
  FThreadOptions = new TKxThreadedDatasetThreadOptions;
  FThread = new TKxBaseDatasetThread(this);
  FThread->SetConnectedDataset(ADataSet);
  FThread->SetConnectedDatasetThreadHandler(this);
  FThread->OnExecute = TKxNotifyParamsEvent([this](TObject* S, void* P) { ThreadExecute(S, P); });
  FDialog = new TKxDatasetThreadDialog(this);
  FThread->SetThreadDialog(FDialog);
}

TKxBaseDatasetThreadHandler::~TKxBaseDatasetThreadHandler() {
  // The worker must not outlive what it uses: stop it first.
  if (FThread) StopWorker();
  // The thread goes before the options and the dialog it refers to.
  delete FThread;
  FThread = nullptr;
  // Reads the field and not EnhancedOptions(), which would create an object just to delete it.
  delete FEnhancedOptions.load();
  delete FDialog;
  delete FThreadOptions;
}

TKxBaseThreadedDatasetEnhancedOptions* TKxBaseDatasetThreadHandler::CreateEnhancedOptions() {
  return new TKxBaseThreadedDatasetEnhancedOptions;
}

TKxBaseThreadedDatasetEnhancedOptions* TKxBaseDatasetThreadHandler::EnhancedOptions() const {
  // The usual call ends here without a lock. The second look under the lock catches the case where
  // another thread created the object while this one was waiting.
  if (TKxBaseThreadedDatasetEnhancedOptions* O = FEnhancedOptions.load()) return O;
  std::lock_guard<std::mutex> Lock(FEnhancedOptionsLock);
  if (TKxBaseThreadedDatasetEnhancedOptions* O = FEnhancedOptions.load()) return O;
  std::unique_ptr<TKxBaseThreadedDatasetEnhancedOptions> Made(
      const_cast<TKxBaseDatasetThreadHandler*>(this)->CreateEnhancedOptions());
  // Both threads read the continue options: they exist before a worker can.
  Made->AllowedContinueRecordFetchOptions();
  // Stored last, so a thread that takes the path without the lock finds a finished object. Until
  // then the unique_ptr frees it if a step throws.
  FEnhancedOptions = Made.get();
  return Made.release();
}

bool TKxBaseDatasetThreadHandler::Designing() const { return ComponentState().Contains(csDesigning); }

void TKxBaseDatasetThreadHandler::ExecuteThreadSynchronize(const TThreadMethod& Method) {
  // The choice depends on whether a worker is running, not on which thread is calling.
  if (ThreadIsActive())
    FThread->Synchronize(Method);
  else
    Method();
}

void TKxBaseDatasetThreadHandler::StartWorker() { FThread->ExecuteWithDialog(nullptr); }

// The stored ID is 0 between runs, which matches no running thread.
bool TKxBaseDatasetThreadHandler::InWorker() const { return GetCurrentThreadId() == FWorkerThreadID.load(); }

bool TKxBaseDatasetThreadHandler::SetActionUnlessCancelled(TKxThreadedDatasetAction Value) {
  TKxThreadedDatasetAction A = FAction.load();
  do {
    // A failed exchange reloads A, so the test is repeated with the fresh value. If A was tdaOpen
    // and a cancel arrives before the exchange, the next round sees tdaCancel and gives up.
    if (A == tdaCancel) return false;
  } while (!FAction.compare_exchange_weak(A, Value));
  return true;
}

void TKxBaseDatasetThreadHandler::StopWorker() {
  // A worker that closes the dataset itself must not wait here, as it would wait for its own end.
  if (ThreadIsActive() && !InWorker()) {
    // Set before the cancel, so that an error caused by the cancel is already covered when
    // ThreadExecute decides whether to show a message.
    FStopping = true;
    FAction = tdaCancel;
    // The three settings work at different points: the action keeps the finishing step from
    // moving, the mode ends the fetch at its next row check, and the flag keeps new questions from
    // opening.
    FFetchMode = tdfmStop;
    FQuestionsOn = false;
    FIntf->CancelCurrentFetch();
    try {
      FThread->WaitFor();
    } catch (...) {
      // The run was called off: how it ended does not matter any more.
    }
    FStopping = false;
  }
}

void TKxBaseDatasetThreadHandler::SetActive(bool Value) {
  if (!Value) {
    // Closing under a fetching worker would free the rows it writes.
    StopWorker();
    FOpenDuration = 0;
    FFetchDuration = 0;
    FIntf->RunBaseSetActive(false);
    return;
  }
  const TKxThreadedDatasetOperation Op = FOperation.load();
  // A second activation during an open or a move to the last record is ignored. One during a
  // refresh is let through, because a refresh may close and reopen the dataset.
  if (Op != tdoNothing && Op != tdoRefresh) return;
  const bool Refreshing = Op == tdoRefresh;
  // During a refresh the operation stays tdoRefresh: BeforeOpen and AfterOpen test it to leave
  // preparing and finishing to the refresh steps.
  if (!Refreshing) FOperation = tdoOpen;
  if (FThreadOptions->OpenInThread && !ThreadIsActive() && !Designing()) {
    try {
      StartWorker();
    } catch (...) {
      // If the worker is running in spite of the error, ThreadExecute resets the operation at its
      // end, so it is left alone here.
      if (!Refreshing && !ThreadIsActive()) FOperation = tdoNothing;
      throw;
    }
    // The operation is not reset on this path; that is the worker's task when it ends.
    return;
  }
  try {
    FIntf->RunBaseSetActive(true);
  } catch (...) {
    // A failed open must not block every later one.
    if (!Refreshing) FOperation = tdoNothing;
    throw;
  }
  if (!Refreshing) FOperation = tdoNothing;
}

void TKxBaseDatasetThreadHandler::InternalLast() {
  // Does nothing while another operation runs, which also stops a nested call from within the move
  // itself.
  if (FOperation.load() != tdoNothing) return;
  FOperation = tdoLast;
  if (!FThreadOptions->LastInThread || ThreadIsActive() || Designing()) {
    // A destructor does the reset, so the operation is released even when the move throws.
    struct TReset {
      std::atomic<TKxThreadedDatasetOperation>& O;
      ~TReset() { O = tdoNothing; }
    } Reset{FOperation};
    FIntf->RunBaseLast();
    return;
  }
  TKxThreadedDatasetDialogOptions* O = DialogOptions();
  const bool OldModal = O->GetShowModal();
  // The dialog is made modal for this run only, and the previous setting is put back on success
  // and on failure alike.
  O->SetShowModal(true);
  try {
    StartWorker();
  } catch (...) {
    O->SetShowModal(OldModal);
    if (!ThreadIsActive()) FOperation = tdoNothing;
    throw;
  }
  O->SetShowModal(OldModal);
}

void TKxBaseDatasetThreadHandler::InternalRefresh() {
  if (FOperation.load() != tdoNothing) return;
  FOperation = tdoRefresh;
  // Besides the option, the dataset itself has a say in whether its refresh may run in a worker.
  if (FThreadOptions->RefreshInThread && FIntf->RefreshInThreadAllowed() && !ThreadIsActive() && !Designing()) {
    try {
      StartWorker();
    } catch (...) {
      if (!ThreadIsActive()) FOperation = tdoNothing;
      throw;
    }
    return;
  }
  struct TReset {
    std::atomic<TKxThreadedDatasetOperation>& O;
    ~TReset() { O = tdoNothing; }
  } Reset{FOperation};
  FIntf->RunBaseRefresh();
}

// Prepares an open or a refresh. HandleAfterOpenRefresh is its counterpart and has to follow each
// call, as it enables the controls again and restores filter and fetch-all.
void TKxBaseDatasetThreadHandler::HandleBeforeOpenRefresh() {
  FInThread = false;
  ExecuteThreadSynchronize(TThreadMethod([this] { FDataSet->DisableControls(); }));
  FOpenDuration = 0;
  FFetchDuration = 0;
  FQuestionsOn = true;
  FRowCount = 0;
  // Written before the action: once the dialog's timer sees tdaOpen it subtracts this time, and an
  // old value would show a wrong duration.
  FStartTime = Now();
  FAction = tdaOpen;
  FFetchMode = tdfmNothing;
  FSavedFetchAll = FIntf->GetFetchAllRecords();
  FRowsAtLastQuestion = 0;
  FSavedFiltered = FDataSet->Filtered();
  if (FSavedFiltered) FDataSet->SetFiltered(false);
  // With fetch-all off, the open itself does not have to read every row. The finishing step
  // restores the setting and then does the fetching, where it is timed as fetching.
  FIntf->SetFetchAllRecords(false);
}

void TKxBaseDatasetThreadHandler::BeforeOpen() {
  // BeforeRefresh prepares a refresh. Preparing again here would disable the controls twice and
  // save the filter and fetch-all values that were already switched off.
  if (FOperation.load() != tdoRefresh) {
    FRecNoToReturn = -1;
    HandleBeforeOpenRefresh();
  }
  ExecuteThreadSynchronize(TThreadMethod([this] { FIntf->RunBaseBeforeOpen(); }));
}

void TKxBaseDatasetThreadHandler::AfterOpen() {
  ExecuteThreadSynchronize(TThreadMethod([this] {
    // The labels are changed first, so the dataset's own after-open step already sees the new
    // ones.
    if (EnhancedOptions()->CapitalizeLabelOptions()->AutoExecuteAfterOpen) CapitalizeDatasetLabels();
    FIntf->RunBaseAfterOpen();
    // The after-open step may switch a filter on. It is remembered and held back until the first
    // rows have been fetched.
    FSavedFiltered = FSavedFiltered || FDataSet->Filtered();
    if (FDataSet->Filtered()) FDataSet->SetFiltered(false);
  }));
  // In a worker ThreadExecute calls the finishing step, and in a refresh AfterRefresh or
  // ThreadExecute does, so it runs here just for a direct open.
  if (!ThreadIsActive() && !FInThread && FOperation.load() != tdoRefresh) HandleAfterOpenRefresh();
}

void TKxBaseDatasetThreadHandler::BeforeRefresh() {
  // Read before the preparation, which may switch off the filter. The value -1 means going to the
  // first record afterwards.
  FRecNoToReturn = EnhancedOptions()->RefreshLastPosition ? FDataSet->RecNo() : -1;
  HandleBeforeOpenRefresh();
  ExecuteThreadSynchronize(TThreadMethod([this] { FIntf->RunBaseBeforeRefresh(); }));
}

void TKxBaseDatasetThreadHandler::AfterRefresh() {
  if (!ThreadIsActive() && !FInThread) HandleAfterOpenRefresh();
  ExecuteThreadSynchronize(TThreadMethod([this] { FIntf->RunBaseAfterRefresh(); }));
}

// Finishes an open or refresh, also after a failed one. If the dataset is not active the moves are
// skipped, but filter, fetch-all and controls are still put back.
void TKxBaseDatasetThreadHandler::HandleAfterOpenRefresh() {
  // The open time is fixed here, and the clock starts again for the fetch.
  FOpenDuration = Now() - FStartTime.load();
  FStartTime = Now();
  FIntf->SetFetchAllRecords(FSavedFetchAll);
  FFetchDuration = 0;
  struct TCleanUp {
    TKxBaseDatasetThreadHandler* H;
    // Runs on every way out, so an error while moving cannot leave the controls disabled. Errors
    // from enabling are swallowed, since an exception leaving a destructor would end the program.
    ~TCleanUp() {
      H->FAction = tdaNothing;
      try {
        H->ExecuteThreadSynchronize(TThreadMethod([D = H->FDataSet] { D->EnableControls(); }));
      } catch (...) {
      }
    }
  } CleanUp{this};
  const Integer ReturnTo = FRecNoToReturn.load();
  // The mode first: a cancel that comes in between sees the fetch running
  // and asks for a pause or a stop; one that came before keeps its mode and
  // keeps the fetch step from moving.
  TKxThreadedDatasetFetchMode Idle = tdfmNothing;
  FFetchMode.compare_exchange_strong(Idle, tdfmFetch);
  if (SetActionUnlessCancelled(tdaFetch)) {
    if (FDataSet->Active()) {
      FDataSet->First();
      if (FIntf->GetFetchAllRecords())
        FIntf->RunBaseLast();
      else if (FDataSet->RecordCount() < EnhancedOptions()->FetchRowsFirst || FDataSet->RecordCount() < ReturnTo)
        FDataSet->MoveBy(std::max(EnhancedOptions()->FetchRowsFirst, ReturnTo) - 1);
    }
  }
  if (FDataSet->Filtered() != FSavedFiltered) FDataSet->SetFiltered(FSavedFiltered);
  // After a cancel the cursor stays where it is, as moving could start fetching again.
  if (FDataSet->Active() && FAction.load() != tdaCancel) {
    if (ReturnTo > 0)
      FDataSet->MoveBy(ReturnTo - FDataSet->RecNo());
    else
      FDataSet->First();
  }
}

void TKxBaseDatasetThreadHandler::ThreadExecute(TObject*, void*) {
  FWorkerThreadID = GetCurrentThreadId();
  struct TForgetWorker {
    std::atomic<TThreadID>& ID;
    // Thread IDs can be used again by the system, so a stale one could make InWorker take a
    // foreign thread for the worker.
    ~TForgetWorker() { ID = 0; }
  } ForgetWorker{FWorkerThreadID};
  FInThread = true;
  {
    std::lock_guard<std::mutex> G(FErrorLock);
    FErrorMessage.clear();
  }
  // Kept in a local, so both events and the switch use the operation this run began with.
  const TKxThreadedDatasetOperation Op = FOperation.load();
  // Released at the very end of the run. During AfterThreadExecution the operation is still set,
  // so a refresh or move to the last record asked for there returns without effect.
  struct TReset {
    std::atomic<TKxThreadedDatasetOperation>& O;
    ~TReset() { O = tdoNothing; }
  } Reset{FOperation};
  try {
    if (BeforeThreadExecution)
      ExecuteThreadSynchronize(TThreadMethod([this, Op] { BeforeThreadExecution(FDataSet, Op); }));
    switch (Op) {
      case tdoOpen:
        try {
          FIntf->RunBaseSetActive(true);
        } catch (...) {
          // A failed open needs the finishing step too, or the controls disabled in BeforeOpen
          // would stay so. The error then goes on to the handler below.
          HandleAfterOpenRefresh();
          throw;
        }
        HandleAfterOpenRefresh();
        break;
      case tdoLast:
        // No finishing step here: this operation did not prepare anything that would have to be
        // restored.
        FIntf->RunBaseLast();
        break;
      case tdoRefresh:
        try {
          if (EnhancedOptions()->RefreshAsOpenClose) {
            // The dataset's own refresh does not run here, so neither do its
            // before and after steps: without them the controls would be
            // enabled once too often and the record to return to be stale.
            BeforeRefresh();
            FDataSet->Close();
            FIntf->ReopenDataset();
            AfterRefresh();
          } else {
            FIntf->RunBaseRefresh();
          }
        } catch (...) {
          HandleAfterOpenRefresh();
          throw;
        }
        // AfterRefresh leaves the finishing step out while the worker is active, so it is done
        // here for both kinds of refresh.
        HandleAfterOpenRefresh();
        break;
      default:
        break;
    }
  } catch (Exception& E) {
    {
      std::lock_guard<std::mutex> G(FErrorLock);
      // Kept in any case, so ErrorMessage() has the text even when no message is shown.
      FErrorMessage = E.Message();
    }
    if (FThreadOptions->ShowExceptionMessage && !FStopping.load()) {
      const String Msg = E.Message();
      ExecuteThreadSynchronize(TThreadMethod([this, Msg] {
        KxMessageDlg(Msg, mtError, TMsgDlgButtons{mbOK}, 0, mbOK, DialogOptions()->Engine());
      }));
    }
  }
  // Outside the try block, so it is reached after success and after a caught error alike.
  if (AfterThreadExecution)
    ExecuteThreadSynchronize(TThreadMethod([this, Op] { AfterThreadExecution(FDataSet, Op); }));
}

String TKxBaseDatasetThreadHandler::ErrorMessage() const {
  std::lock_guard<std::mutex> G(FErrorLock);
  return FErrorMessage;
}

// Called by the dataset while it fetches rows; the answer tells it whether to go on. It updates
// the row count, obeys a pending pause or stop, and asks the user when enough rows have come in.
TKxThreadedDatasetContinueCheckResult TKxBaseDatasetThreadHandler::CheckContinueRecordFetch() {
  FRowCount = FDataSet->RecordCount();
  // A pause is used up by this exchange, so the next check carries on. A stop is left standing and
  // is returned until the next open or refresh clears the mode.
  if (TKxThreadedDatasetFetchMode Break = tdfmBreak; FFetchMode.compare_exchange_strong(Break, tdfmFetch))
    return tdccrPause;
  if (FFetchMode.load() == tdfmStop) return tdccrStop;
  const Integer Check = EnhancedOptions()->FetchRowsCheck;
  // With FetchRowsCheck 2000 the first question comes at 2000 rows. If it was asked at 2100, the
  // next one comes at 4100. Zero or less switches the questions off.
  if (Check <= 0 || !FQuestionsOn.load() || FRowCount.load() < Check + FRowsAtLastQuestion.load()) return tdccrContinue;
  // The time so far is added up before asking, and the clock restarts after the answer. Fetching 5
  // seconds, waiting 20 and fetching 3 more shows 8 seconds.
  FFetchDuration = FFetchDuration.load() + Now() - FStartTime.load();
  SetActionUnlessCancelled(tdaNothing);
  FRowsAtLastQuestion = FRowCount.load();
  const String Question = Format(RsODSRowsFetchedContinue, {FRowCount.load()});
  TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions* Allowed =
      EnhancedOptions()->AllowedContinueRecordFetchOptions();
  // The two lists run in parallel: each caption needs its result at the same index.
  std::vector<String> Buttons{RsODSContinueYes};
  std::vector<Integer> Results{mrYes};
  if (Allowed->Pause) Buttons.push_back(RsODSContinuePause), Results.push_back(mrCancel);
  Buttons.push_back(RsODSContinueNo), Results.push_back(mrNo);
  if (Allowed->All) Buttons.push_back(RsODSContinueAll), Results.push_back(mrAll);
  if (Allowed->Cancel) Buttons.push_back(RsODSContinueClose), Results.push_back(mrAbort);
  Integer Answer = mrNone;
  ExecuteThreadSynchronize(TThreadMethod([&] {
    Answer = KxMessageDlg(String(), Question, mtConfirmation, Buttons, Results, 0, 0, 1, DialogOptions()->Engine());
  }));
  TKxThreadedDatasetContinueCheckResult Result;
  switch (Answer) {
    case mrYes: Result = tdccrContinue; break;
    case mrAll:
      Result = tdccrContinue;
      // Lasts until the next open or refresh, whose preparation turns the questions on again.
      FQuestionsOn = false;
      break;
    case mrCancel: Result = tdccrPause; break;
    case mrAbort: Result = tdccrCancel; break;
    // No, and a dialog ended without one of the listed answers, both stop the fetch.
    default: Result = tdccrStop; break;
  }
  // A cancel given while the question was open stands.
  TKxThreadedDatasetFetchMode Idle = tdfmNothing;
  FFetchMode.compare_exchange_strong(Idle, tdfmFetch);
  SetActionUnlessCancelled(tdaFetch);
  FStartTime = Now();
  return Result;
}

void TKxBaseDatasetThreadHandler::BreakExecution() {
  FAction = tdaCancel;
  TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions* Allowed =
      EnhancedOptions()->AllowedContinueRecordFetchOptions();
  TKxThreadedDatasetFetchMode Fetching = tdfmFetch;
  // During a fetch with a pause or cancel answer allowed, the mode alone is changed and the next
  // row check reacts, with pause taking precedence. In any other case, such as a query still
  // opening, the dataset is told to cancel directly.
  if (!(Allowed->Pause || Allowed->Cancel) ||
      !FFetchMode.compare_exchange_strong(Fetching, Allowed->Pause ? tdfmBreak : tdfmStop))
    FIntf->CancelCurrentFetch();
  FQuestionsOn = false;
}

String TKxBaseDatasetThreadHandler::CurrentOperationAction() const {
  // Read once, so that all comparisons below judge the same action even if the worker moves on
  // meanwhile.
  const TKxThreadedDatasetAction A = FAction.load();
  switch (FOperation.load()) {
    case tdoOpen:
      return A == tdaOpen ? RsODSOpenQuery : A == tdaFetch ? RsODSOpenQueryFetchRecords
                                         : A == tdaCancel ? RsODSOpenQueryCancel
                                                          : String();
    case tdoFetch:
      return A == tdaFetch ? RsODSFetchRecords : A == tdaCancel ? RsODSFetchRecordsCancel : String();
    case tdoLast:
      return RsODSGotoLastFetchRecords;
    case tdoRefresh:
      return A == tdaOpen ? RsODSRefreshQuery : A == tdaFetch ? RsODSRefreshQueryFetchRecords
                                            : A == tdaCancel ? RsODSRefreshQueryCancel
                                                             : String();
    default:
      return String();
  }
}

TDateTime TKxBaseDatasetThreadHandler::CurrentOpenDuration() const {
  // Runs live while opening and afterwards stays at the value the finishing step stored.
  return FAction.load() == tdaOpen ? Now() - FStartTime.load() : FOpenDuration.load();
}

TDateTime TKxBaseDatasetThreadHandler::CurrentFetchDuration() const {
  switch (FAction.load()) {
    // The running stretch is added to the time collected before earlier questions. When idle or
    // cancelled, just the collected time counts.
    case tdaFetch: return Now() - FStartTime.load() + FFetchDuration.load();
    case tdaNothing:
    case tdaCancel: return FFetchDuration.load();
    default: return 0;
  }
}

// Puts the start in the future, so an open duration taken from it is negative and the dialog shows
// zeros: 45000 becomes 90000, giving -45000. The preparing step sets the real start.
void TKxBaseDatasetThreadHandler::InitOperation() { FStartTime = Now() * 2; }

// Turns column names into readable labels: "CUSTOMER_NAME" becomes "Customer Name", and with
// TrimToFirstBlank just "Name". Only the display labels change, and a closed dataset is left
// alone.
void TKxBaseDatasetThreadHandler::CapitalizeDatasetLabels() {
  if (!FDataSet->Active()) return;
  const bool Trim = EnhancedOptions()->CapitalizeLabelOptions()->TrimToFirstBlank;
  for (Integer I = 0; I < FDataSet->FieldCount(); ++I) {
    TField* F = FDataSet->Fields()->Fields(I);
    String S = F->GetDisplayLabel();
    // Only A to Z are changed, so other characters, accented letters included, keep their case.
    for (char& C : S)
      if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    bool Upper = true;
    for (char& C : S) {
      if (C == ' ' || C == '$' || C == '_') {
        C = ' ';
        Upper = true;
      } else if (Upper) {
        if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
        // Cleared by any first character of a word, so "1ST_ROW" becomes "1st Row".
        Upper = false;
      }
    }
    if (Trim) {
      size_t P = S.find(' ');
      // Cuts the first word with its blank, for instance a table prefix: "T Cust Name" becomes
      // "Cust Name". A label of one word stays whole.
      if (P != String::npos) S.erase(0, P + 1);
    }
    F->SetDisplayLabel(S);
  }
}

}  // namespace kx
