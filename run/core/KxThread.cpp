/*
 * Runs a handler in a worker thread while the GUI thread keeps the run's state, its dialog and its
 * failure. Execute creates a suspended TWorker, marks the run as running and starts it; Finished,
 * called in the GUI thread, clears that mark, closes the form and deals with an exception.
 * FWaiters links the two: while it is above zero Finished leaves the exception in FError, and
 * WaitFor raises it. The form polls the thread with a timer.
 */
#include "KxThread.h"

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace kx {

VCL_CLASS(EKxThreadError, EQuillException)

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomThreadDialogOptions, TPersistent, nullptr, {
  Published<TKxCustomThreadDialogOptions>(Rec)
      .Prop("ShowDialog", &TKxCustomThreadDialogOptions::GetShowDialog,
            &TKxCustomThreadDialogOptions::SetShowDialog)
      .Default(true)
      .Prop("ShowModal", &TKxCustomThreadDialogOptions::GetShowModal, &TKxCustomThreadDialogOptions::SetShowModal)
      .Default(true);
})

void TKxCustomThreadDialogOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxCustomThreadDialogOptions*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  if (S == this) return;
  FShowDialog = S->FShowDialog;
  FShowModal = S->FShowModal;
}

VCL_CLASS_EX(TKxThreadSimpleDialogOptions, TKxCustomThreadDialogOptions, nullptr, {
  using O = TKxThreadSimpleDialogOptions;
  Published<O>(Rec)
      .Prop("Caption", &O::GetCaption, &O::SetCaption)
      .Prop("InfoText", &O::GetInfoText, &O::SetInfoText)
      .Prop("CancelButtonCaption", &O::GetCancelButtonCaption, &O::SetCancelButtonCaption)
      .Prop("ShowCancelButton", &O::GetShowCancelButton, &O::SetShowCancelButton)
      .Default(true)
      .Prop("ShowElapsedTime", &O::GetShowElapsedTime, &O::SetShowElapsedTime)
      .Default(true);
})

void TKxThreadSimpleDialogOptions::Assign(TPersistent* Source) {
  // The inherited call copies the two show flags. A source of only the base class still passes
  // those on, and the members below keep their values.
  TKxCustomThreadDialogOptions::Assign(Source);
  auto* S = dynamic_cast<TKxThreadSimpleDialogOptions*>(Source);
  if (!S || S == this) return;
  FCaption = S->FCaption;
  FInfoText = S->FInfoText;
  FCancelButtonCaption = S->FCancelButtonCaption;
  FShowCancelButton = S->FShowCancelButton;
  FShowElapsedTime = S->FShowElapsedTime;
}

// ---------------------------------------------------------------------------
// TKxCustomThreadDialogForm
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomThreadDialogForm, TKxForm, nullptr, (void)0)

TKxCustomThreadDialogForm::TKxCustomThreadDialogForm(TComponent* AOwner, Integer Dummy) : TKxForm(AOwner, Dummy) {
  // The form owns the timer, which stays off until DoShow, so no tick comes before
  // InitializeFormContents has run.
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(100);
  FTimer->SetOnTimer(TNotifyEvent([this](TObject* Sender) { TimerTick(Sender); }));
}

TKxCustomThreadDialogForm::~TKxCustomThreadDialogForm() {
  if (FTimer) FTimer->SetEnabled(false);
}

void TKxCustomThreadDialogForm::SetConnectedThread(TKxThread* Value) {
  if (FConnectedThread == Value) return;
  if (FConnectedThread) FConnectedThread->RemoveFreeNotification(this);
  FConnectedThread = Value;
  if (Value) Value->FreeNotification(this);
}

void TKxCustomThreadDialogForm::SetConnectedDataComponent(TComponent* Value) {
  if (FConnectedDataComponent == Value) return;
  if (FConnectedDataComponent) FConnectedDataComponent->RemoveFreeNotification(this);
  FConnectedDataComponent = Value;
  if (Value) Value->FreeNotification(this);
}

void TKxCustomThreadDialogForm::Notification(TComponent* AComponent, TOperation Operation) {
  TKxForm::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FConnectedThread) FConnectedThread = nullptr;
  if (AComponent == FConnectedDataComponent) FConnectedDataComponent = nullptr;
  if (AComponent == FTimer) FTimer = nullptr;
}

// The order matters: in the simple form InitializeFormContents takes the start time that
// UpdateFormContents subtracts.
void TKxCustomThreadDialogForm::DoShow() {
  InitializeFormContents();
  TransferDialogOptions();
  UpdateFormContents();
  if (FTimer) FTimer->SetEnabled(true);
  TKxForm::DoShow();
}

void TKxCustomThreadDialogForm::DefaultCancelBtnClick(TObject*) {
  if (FConnectedThread) FConnectedThread->CancelExecute();
}

bool TKxCustomThreadDialogForm::CloseQuery() {
  // The form goes only with its worker: a close by hand cancels the work,
  // and the form closes itself once the worker has ended.
  if (FConnectedThread && !FConnectedThread->Terminated()) {
    // CancelExecute is virtual, so a descendant's own way to cancel applies here too.
    FConnectedThread->CancelExecute();
    return false;
  }
  return TKxForm::CloseQuery();
}

void TKxCustomThreadDialogForm::TimerTick(TObject*) {
  UpdateFormContents();
  if (!FConnectedThread || FConnectedThread->Terminated()) ThreadFinished();
}

// Can run twice for one run, from Finished and from a tick. Neither branch deletes the form;
// DropDialogForm does that later.
void TKxCustomThreadDialogForm::ThreadFinished() {
  if (FTimer) FTimer->SetEnabled(false);
  if (FFormState.Contains(fsModal))
    SetModalResult(mrOk);
  else if (GetVisible())
    Hide();
}

// ---------------------------------------------------------------------------
// TKxCustomThreadDialog
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomThreadDialog, TKxComponent, nullptr, {
  Published<TKxCustomThreadDialog>(Rec).Prop("DialogOptions", &TKxCustomThreadDialog::GetDialogOptions,
                                              &TKxCustomThreadDialog::SetDialogOptions);
})

TKxCustomThreadDialog::TKxCustomThreadDialog(TComponent* AOwner) : TKxComponent(AOwner) {}

// The options are created at first use, not in the constructor, where the virtual
// CreateDialogOptions would not yet reach a descendant's override.
TKxCustomThreadDialogOptions* TKxCustomThreadDialog::GetDialogOptions() const {
  if (!FDialogOptions) FDialogOptions = const_cast<TKxCustomThreadDialog*>(this)->CreateDialogOptions();
  return FDialogOptions;
}

TKxCustomThreadDialog::~TKxCustomThreadDialog() { delete FDialogOptions; }

TKxCustomThreadDialogOptions* TKxCustomThreadDialog::CreateDialogOptions() {
  return new TKxCustomThreadDialogOptions(this);
}

// Copies the values into the component's own options; Value remains the caller's, and null changes
// nothing.
void TKxCustomThreadDialog::SetDialogOptions(TKxCustomThreadDialogOptions* Value) {
  if (Value) GetDialogOptions()->Assign(Value);
}

TKxCustomThreadDialogForm* TKxCustomThreadDialog::CreateThreadDialogForm(TKxThread*) { return nullptr; }

// ---------------------------------------------------------------------------
// The simple dialog
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxThreadSimpleDialogForm, TKxCustomThreadDialogForm, nullptr, (void)0)

TKxThreadSimpleDialogForm::TKxThreadSimpleDialogForm(TComponent* AOwner, Integer Dummy)
    : TKxCustomThreadDialogForm(AOwner, Dummy) {
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons());
  SetPosition(poScreenCenter);
  // The labels take 10 + 240 + 10 of the 260 pixels. The 75 pixel button is centred: (260 - 75) /
  // 2 = 92.5, hence its left edge at 92.
  SetClientWidth(260);
  FInfoLabel = new TLabel(this);
  FInfoLabel->SetParent(this);
  FInfoLabel->SetBounds(10, 10, 240, 16);
  FTimeLabel = new TLabel(this);
  FTimeLabel->SetParent(this);
  FTimeLabel->SetBounds(10, 30, 240, 16);
  FCancelButton = new TButton(this);
  FCancelButton->SetParent(this);
  FCancelButton->SetCancel(true);
  FCancelButton->SetBounds(92, 54, 75, 25);
  FCancelButton->OnClick = TNotifyEvent([this](TObject* Sender) { DefaultCancelBtnClick(Sender); });
}

TKxThreadSimpleDialogOptions* TKxThreadSimpleDialogForm::SimpleOptions() const {
  return dynamic_cast<TKxThreadSimpleDialogOptions*>(DialogOptions());
}

void TKxThreadSimpleDialogForm::InitializeFormContents() { FStart = Now(); }

void TKxThreadSimpleDialogForm::TransferDialogOptions() {
  TKxThreadSimpleDialogOptions* O = SimpleOptions();
  if (!O) return;
  SetCaption(O->GetCaption().empty() ? String(" ") : O->GetCaption());
  FInfoLabel->SetCaption(O->GetInfoText());
  FTimeLabel->SetVisible(O->GetShowElapsedTime());
  FCancelButton->SetCaption(O->GetCancelButtonCaption());
  FCancelButton->SetVisible(O->GetShowCancelButton());
  // The button ends at 54 + 25 = 79, and a margin of 10 makes 89. Without it the form ends at 54,
  // 8 pixels below the time label.
  SetClientHeight(O->GetShowCancelButton() ? 89 : 54);
}

void TKxThreadSimpleDialogForm::UpdateFormContents() {
  // TDateTime counts days, so the difference formats directly as a time: 90 seconds give 00:01:30.
  FTimeLabel->SetCaption(FormatDateTime("hh:nn:ss", Now() - FStart));
  FCancelButton->SetEnabled(ConnectedThread() && !ConnectedThread()->Terminating());
}

VCL_CLASS_EX(TKxThreadSimpleDialog, TKxCustomThreadDialog, &DefaultFactory<TKxThreadSimpleDialog>, (void)0)

TKxCustomThreadDialogOptions* TKxThreadSimpleDialog::CreateDialogOptions() {
  return new TKxThreadSimpleDialogOptions(this);
}

TKxCustomThreadDialogForm* TKxThreadSimpleDialog::CreateThreadDialogForm(TKxThread* ConnectedThread) {
  if (!GetDialogOptions()->GetShowDialog()) return nullptr;
  auto* Form = new TKxThreadSimpleDialogForm(this, 0);
  Form->SetDialogOptions(GetDialogOptions());
  Form->SetConnectedThread(ConnectedThread);
  return Form;
}

// ---------------------------------------------------------------------------
// TKxThread
// ---------------------------------------------------------------------------
class TKxThread::TWorker : public TThread {
 public:
  // True creates the thread suspended, so that Execute can set its priority and OnTerminate first.
  // It must not free itself, because FWorker owns it.
  TWorker(TKxThread* Owner, void* Params) : TThread(true), FOwner(Owner), FParams(Params) {
    SetFreeOnTerminate(false);
  }

 protected:
  // Runs in the worker thread. TThread keeps an exception that leaves the handler as
  // FatalException, where Finished picks it up.
  void Execute() override {
    if (FOwner->OnExecute) FOwner->OnExecute(FOwner, FParams);
  }

 private:
  TKxThread* FOwner;
  void* FParams;
};

VCL_CLASS_EX(TKxThread, TKxComponent, &DefaultFactory<TKxThread>, {
  Published<TKxThread>(Rec)
      .Prop("ThreadDialog", &TKxThread::GetThreadDialog, &TKxThread::SetThreadDialog)
      .Prop("OnExecute", &TKxThread::OnExecute)
      .Prop("OnBegin", &TKxThread::OnBegin)
      .Prop("OnFinish", &TKxThread::OnFinish)
      .Prop("OnException", &TKxThread::OnException);
})

TKxThread::TKxThread(TComponent* AOwner) : TKxComponent(AOwner) {}

// The worker uses FOwner until its handler returns, so the destructor waits for it, however long
// the handler takes to notice Terminating(). No exception may leave a destructor, hence the empty
// catch.
TKxThread::~TKxThread() {
  if (FWorker) {
    // The worker may be waiting for the GUI thread: WaitFor runs those calls.
    FStopRequested.store(true);
    FWorker->Terminate();
    try {
      FWorker->WaitFor();
    } catch (...) {
    }
    FWorker.reset();
  }
  FRunning.store(false);
  DropDialogForm();
}

void TKxThread::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FThreadDialog) FThreadDialog = nullptr;
  // The simple dialog's form belongs to its dialog component and can be deleted with it; clearing
  // the pointer keeps DropDialogForm from deleting it again.
  if (AComponent == FDialogForm) FDialogForm = nullptr;
}

void TKxThread::SetThreadDialog(TKxCustomThreadDialog* Value) {
  if (FThreadDialog == Value) return;
  if (FThreadDialog) FThreadDialog->RemoveFreeNotification(this);
  FThreadDialog = Value;
  if (Value) Value->FreeNotification(this);
}

void TKxThread::Execute(void* Params) {
  if (!Terminated()) throw EKxThreadError("The thread component '" + GetName() + "' is already running");
  if (FWorker) {
    // The previous worker has ended (its end was handled); join it.
    FWorker->WaitFor();
    FWorker.reset();
  }
  // A leftover stop request would make Terminating() true from the new handler's first line.
  FError.reset();
  FStopRequested.store(false);
  FWorker = std::make_unique<TWorker>(this, Params);
  FWorker->SetPriority(FPriority);
  FWorker->SetOnTerminate(TNotifyEvent([this](TObject* Sender) { Finished(Sender); }));
  // Set before OnBegin and Start, so that Terminated() is already False in both. OnBegin runs in
  // the calling thread and returns before the worker starts.
  FRunning.store(true);
  if (OnBegin) OnBegin(this);
  FWorker->Start();
}

// The last run's form was closed but not deleted, so it goes first. When no form is shown,
// ShowModal still decides whether the call waits for the worker.
void TKxThread::ExecuteWithDialog(void* Params) {
  DropDialogForm();
  Execute(Params);
  if (!FThreadDialog) return;
  TKxCustomThreadDialogOptions* Options = FThreadDialog->GetDialogOptions();
  if (!Options->GetShowDialog()) {
    if (Options->GetShowModal()) WaitFor();
    return;
  }
  FDialogForm = FThreadDialog->CreateThreadDialogForm(this);
  if (!FDialogForm) {
    if (Options->GetShowModal()) WaitFor();
    return;
  }
  FDialogForm->FreeNotification(this);
  intAfterCreateDialogForm(FDialogForm);
  if (!Options->GetShowModal()) {
    FDialogForm->Show();
    return;
  }
  // ShowModal runs a message loop in which Finished can arrive. Counting as a waiter makes
  // Finished keep the exception, so the WaitFor below raises it here and it does not go to
  // OnException.
  ++FWaiters;
  try {
    if (!Terminated()) FDialogForm->ShowModal();
  } catch (...) {
    --FWaiters;
    // A failing dialog must not leave the worker behind.
    Terminate();
    WaitFor();
    throw;
  }
  --FWaiters;
  WaitFor();
}

void TKxThread::ExecuteAndWait(void* Params) {
  Execute(Params);
  WaitFor();
}

// Sets the flag behind Terminating() and the worker's own TThread flag, then returns at once.
// Neither interrupts a handler that does not look.
void TKxThread::Terminate() {
  FStopRequested.store(true);
  if (FWorker) FWorker->Terminate();
}

void TKxThread::CancelExecute() { Terminate(); }

void TKxThread::WaitFor() {
  // A thread waiting for its own end would never return.
  if (FWorker && GetCurrentThreadId() == FWorker->ThreadID())
    throw EKxThreadError("The worker of '" + GetName() + "' cannot wait for itself");
  ++FWaiters;
  if (FWorker) {
    try {
      FWorker->WaitFor();
    } catch (...) {
      --FWaiters;
      throw;
    }
  }
  // The worker's end runs through the GUI thread's synchronized calls; once
  // WaitFor returns it has been handled.
  CheckSynchronize();
  // The count drops before RaiseKeptError, which may throw; left raised, it would make later runs
  // keep their exceptions for a waiter that is gone.
  --FWaiters;
  RaiseKeptError();
}

// From the worker, TThread blocks the caller until the GUI thread has run Method, so a waiting GUI
// thread must keep serving such calls.
void TKxThread::Synchronize(const TThreadMethod& Method) {
  if (GetCurrentThreadId() == MainThreadID || !FWorker) {
    Method();
    return;
  }
  TThread::Synchronize(FWorker.get(), Method);
}

// The exception is cloned because the original belongs to the worker object, which the next
// Execute deletes.
void TKxThread::Finished(TObject*) {
  // GUI thread, right after the handler has returned in the worker.
  if (Exception* E = FWorker ? FWorker->FatalException() : nullptr) FError.reset(E->Clone());
  // Cleared before the form and OnFinish are told, because CloseQuery refuses to close while
  // Terminated() is False.
  FRunning.store(false);
  if (FDialogForm) FDialogForm->ThreadFinished();
  if (OnFinish) OnFinish(this);
  if (!FError || FWaiters > 0) return;
  // Nobody waits for this run: hand the failure on rather than lose it.
  std::unique_ptr<Exception> E = std::move(FError);
  // FError is empty by now, so a later WaitFor does not raise this failure again.
  if (OnException)
    OnException(this, *E);
  else if (Application) {
    try {
      E->Raise();
    } catch (...) {
      Application->HandleException(this);
    }
  }
}

// Taking the exception out of FError first means it is raised once; a second WaitFor returns
// normally.
void TKxThread::RaiseKeptError() {
  if (!FError) return;
  std::unique_ptr<Exception> E = std::move(FError);
  E->Raise();
}

// The member is cleared before the delete, so nothing called during the form's destruction can
// reach it through FDialogForm.
void TKxThread::DropDialogForm() {
  if (!FDialogForm) return;
  TKxCustomThreadDialogForm* F = FDialogForm;
  FDialogForm = nullptr;
  delete F;
}

}  // namespace kx
