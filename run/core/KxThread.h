// The thread component: runs its OnExecute handler in a worker thread, alone
// or together with a progress dialog.
//
//   Thread->SetOnExecute(...);               // runs in the worker
//   Thread->SetThreadDialog(SimpleDialog);
//   Thread->ExecuteWithDialog(nullptr);       // modal: returns when done
//
// Terminated() is False exactly while a worker runs (from Execute until its
// end has been handled in the GUI thread). Terminate() and CancelExecute()
// only ask the worker to stop; the handler sees that in Terminating(). An
// exception that leaves the handler is handed back: raised again by WaitFor
// and by a modal ExecuteWithDialog, given to OnException, or else to the
// application's exception handler once the worker has ended.
#pragma once

#include <atomic>
#include <memory>

#include "KxExForms.h"
#include "Classes.h"

namespace vcl {
class TTimer;
class TLabel;
class TButton;
}  // namespace vcl

namespace kx {

class TKxThread;
class TKxCustomThreadDialog;

using TKxNotifyParamsEvent = TEvent<void(TObject* Sender, void* Params)>;
using TKxThreadExceptionEvent = TEvent<void(TObject* Sender, Exception& E)>;

// ---------------------------------------------------------------------------
// Dialog options, form and dialog component
// ---------------------------------------------------------------------------
class TKxCustomThreadDialogOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxCustomThreadDialogOptions, TPersistent)
 public:
  explicit TKxCustomThreadDialogOptions(TKxCustomThreadDialog* AOwner = nullptr) : FOwner(AOwner) {}
  void Assign(TPersistent* Source) override;

  // Whether ExecuteWithDialog shows a dialog at all.
  bool GetShowDialog() const { return FShowDialog; }
  void SetShowDialog(bool Value) { FShowDialog = Value; }
  // Modal: ExecuteWithDialog returns after the worker has finished.
  bool GetShowModal() const { return FShowModal; }
  void SetShowModal(bool Value) { FShowModal = Value; }
  TKxCustomThreadDialog* Owner() const { return FOwner; }

 private:
  TKxCustomThreadDialog* FOwner;
  bool FShowDialog = true;
  bool FShowModal = true;
};

// The dialog's form. While it is up, a 100 ms timer refreshes its contents
// and closes it once the worker has ended; closing it by hand cancels the
// work and waits for the worker.
class TKxCustomThreadDialogForm : public TKxForm {
  VCL_DECLARE_CLASS(TKxCustomThreadDialogForm, TKxForm)
 public:
  TKxCustomThreadDialogForm(TComponent* AOwner, Integer Dummy = 0);
  ~TKxCustomThreadDialogForm() override;

  TKxThread* ConnectedThread() const { return FConnectedThread; }
  void SetConnectedThread(TKxThread* Value);
  // What the form reports on: set by the thread's intAfterCreateDialogForm.
  TComponent* ConnectedDataComponent() const { return FConnectedDataComponent; }
  void SetConnectedDataComponent(TComponent* Value);
  TKxCustomThreadDialogOptions* DialogOptions() const { return FDialogOptions; }
  void SetDialogOptions(TKxCustomThreadDialogOptions* Value) { FDialogOptions = Value; }
  // The timer that drives UpdateFormContents.
  TTimer* InternalTimer() const { return FTimer; }

  virtual void InitializeFormContents() {}
  virtual void TransferDialogOptions() {}
  virtual void UpdateFormContents() {}
  // The cancel button's handler: asks the thread to cancel.
  void DefaultCancelBtnClick(TObject* Sender);
  // Called by the thread when its worker has ended.
  void ThreadFinished();

 protected:
  void DoShow() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool CloseQuery() override;

 private:
  void TimerTick(TObject* Sender);
  TKxThread* FConnectedThread = nullptr;
  TComponent* FConnectedDataComponent = nullptr;
  TKxCustomThreadDialogOptions* FDialogOptions = nullptr;
  TTimer* FTimer = nullptr;
};

class TKxCustomThreadDialog : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCustomThreadDialog, TKxComponent)
 public:
  explicit TKxCustomThreadDialog(TComponent* AOwner);
  ~TKxCustomThreadDialog() override;

  // Made on first use: descendants choose the options' class.
  TKxCustomThreadDialogOptions* GetDialogOptions() const;
  void SetDialogOptions(TKxCustomThreadDialogOptions* Value);
  // Builds the form for a run of the thread; null shows no dialog.
  virtual TKxCustomThreadDialogForm* CreateThreadDialogForm(TKxThread* ConnectedThread);

 protected:
  virtual TKxCustomThreadDialogOptions* CreateDialogOptions();

 private:
  mutable TKxCustomThreadDialogOptions* FDialogOptions = nullptr;
};

// A plain dialog: an information text, the elapsed time and a cancel button.
class TKxThreadSimpleDialogOptions : public TKxCustomThreadDialogOptions {
  VCL_DECLARE_CLASS(TKxThreadSimpleDialogOptions, TKxCustomThreadDialogOptions)
 public:
  using TKxCustomThreadDialogOptions::TKxCustomThreadDialogOptions;
  void Assign(TPersistent* Source) override;
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  String GetInfoText() const { return FInfoText; }
  void SetInfoText(const String& Value) { FInfoText = Value; }
  String GetCancelButtonCaption() const { return FCancelButtonCaption; }
  void SetCancelButtonCaption(const String& Value) { FCancelButtonCaption = Value; }
  bool GetShowCancelButton() const { return FShowCancelButton; }
  void SetShowCancelButton(bool Value) { FShowCancelButton = Value; }
  bool GetShowElapsedTime() const { return FShowElapsedTime; }
  void SetShowElapsedTime(bool Value) { FShowElapsedTime = Value; }

 private:
  String FCaption;
  String FInfoText;
  String FCancelButtonCaption = "Cancel";
  bool FShowCancelButton = true;
  bool FShowElapsedTime = true;
};

class TKxThreadSimpleDialogForm : public TKxCustomThreadDialogForm {
  VCL_DECLARE_CLASS(TKxThreadSimpleDialogForm, TKxCustomThreadDialogForm)
 public:
  TKxThreadSimpleDialogForm(TComponent* AOwner, Integer Dummy = 0);
  void InitializeFormContents() override;
  void TransferDialogOptions() override;
  void UpdateFormContents() override;
  TLabel* InfoLabel() const { return FInfoLabel; }
  TLabel* TimeLabel() const { return FTimeLabel; }
  TButton* CancelButton() const { return FCancelButton; }

 private:
  TKxThreadSimpleDialogOptions* SimpleOptions() const;
  TLabel* FInfoLabel = nullptr;
  TLabel* FTimeLabel = nullptr;
  TButton* FCancelButton = nullptr;
  TDateTime FStart = 0;
};

class TKxThreadSimpleDialog : public TKxCustomThreadDialog {
  VCL_DECLARE_CLASS(TKxThreadSimpleDialog, TKxCustomThreadDialog)
 public:
  using TKxCustomThreadDialog::TKxCustomThreadDialog;
  TKxThreadSimpleDialogOptions* Options() const {
    return static_cast<TKxThreadSimpleDialogOptions*>(GetDialogOptions());
  }
  TKxCustomThreadDialogForm* CreateThreadDialogForm(TKxThread* ConnectedThread) override;

 protected:
  TKxCustomThreadDialogOptions* CreateDialogOptions() override;
};

// ---------------------------------------------------------------------------
// The thread component
// ---------------------------------------------------------------------------
class TKxThread : public TKxComponent {
  VCL_DECLARE_CLASS(TKxThread, TKxComponent)
 public:
  explicit TKxThread(TComponent* AOwner);
  ~TKxThread() override;

  // Starts the worker; raises EKxThreadError while one runs.
  void Execute(void* Params);
  // Starts the worker and shows the dialog's form. Modal: returns after the
  // worker has finished (and raises its exception again).
  void ExecuteWithDialog(void* Params);
  // Starts the worker and waits for it (the GUI keeps running).
  void ExecuteAndWait(void* Params);

  bool Terminated() const { return !FRunning.load(); }
  bool Terminating() const { return FStopRequested.load(); }
  void Terminate();
  // The dialog's cancel button calls this; descendants cancel their own way.
  virtual void CancelExecute();
  // Waits for a running worker while the GUI keeps running; raises the
  // worker's exception again.
  void WaitFor();
  // Runs Method in the GUI thread and returns after it, also when called
  // from the GUI thread itself.
  void Synchronize(const TThreadMethod& Method);

  TKxCustomThreadDialog* GetThreadDialog() const { return FThreadDialog; }
  void SetThreadDialog(TKxCustomThreadDialog* Value);
  TKxCustomThreadDialogForm* DialogForm() const { return FDialogForm; }
  TThreadPriority GetPriority() const { return FPriority; }
  void SetPriority(TThreadPriority Value) { FPriority = Value; }

  TKxNotifyParamsEvent OnExecute;
  TNotifyEvent OnBegin;
  TNotifyEvent OnFinish;
  TKxThreadExceptionEvent OnException;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Called once the dialog's form exists, before it shows.
  virtual void intAfterCreateDialogForm(TKxCustomThreadDialogForm* DialogForm) {}

 private:
  class TWorker;
  void Finished(TObject* Sender);
  void DropDialogForm();
  void RaiseKeptError();
  std::unique_ptr<TWorker> FWorker;
  std::atomic<bool> FRunning{false};
  std::atomic<bool> FStopRequested{false};
  std::unique_ptr<Exception> FError;
  Integer FWaiters = 0;
  TKxCustomThreadDialog* FThreadDialog = nullptr;
  TKxCustomThreadDialogForm* FDialogForm = nullptr;
  TThreadPriority FPriority = tpNormal;
};

VCL_DECLARE_EXCEPTION(EKxThreadError, EQuillException)

}  // namespace kx
