// Opening, refreshing and going to the last record of a dataset in a worker
// thread, with a small progress dialog (elapsed time, rows fetched, cancel)
// and a question every so many rows whether to go on fetching.
//
// A dataset class implements IKxThreadedDatasetInterface, creates one
// TKxBaseDatasetThreadHandler for itself and routes its activation, its move
// to the last record, its refresh, its before/after open and refresh steps
// and its row fetching (CheckContinueRecordFetch) through it; the handler
// calls the dataset's own steps back through the interface.
//
// State read by the dialog's timer and written by the worker, and state the
// cancel button writes for the worker, is kept in atomics.
#pragma once

#include <atomic>
#include <mutex>

#include "KxDynControlEngine.h"
#include "KxThread.h"
#include "db/DB.h"

namespace kx {

enum TKxThreadedDatasetOperation { tdoOpen, tdoFetch, tdoLast, tdoRefresh, tdoNothing };
enum TKxThreadedDatasetAction { tdaOpen, tdaFetch, tdaNothing, tdaCancel };
enum TKxThreadedDatasetFetchMode { tdfmFetch, tdfmBreak, tdfmStop, tdfmNothing };
enum TKxThreadedDatasetContinueCheckResult { tdccrContinue, tdccrPause, tdccrStop, tdccrAll, tdccrCancel };
enum TKxThreadedDatasetContinueAllowButton { tdcaPause, tdcaStop, tdcaAll };
using TKxThreadedDatasetContinueAllowButtons = Set<TKxThreadedDatasetContinueAllowButton>;

using TKxThreadedDatasetThreadEvent = TEvent<void(TDataSet* DataSet, TKxThreadedDatasetOperation Operation)>;

class TKxBaseDatasetThreadHandler;

// What the handler asks of its dataset. The slot order is fixed; the
// handler never calls slots 2, 3, 9 and 14.
class IKxThreadedDatasetInterface : public IInterface {
 public:
  static const TGUID IID;
  virtual void CancelCurrentFetch() = 0;
  virtual TKxBaseDatasetThreadHandler* GetDatasetThreadHandler() = 0;
  virtual bool IsThreadAllowed() = 0;
  virtual void RunBaseLast() = 0;
  virtual void RunBaseRefresh() = 0;
  virtual void RunBaseSetActive(bool Value) = 0;
  virtual void ReopenDataset() = 0;
  virtual bool RefreshInThreadAllowed() = 0;
  virtual bool ThreadIsActive() = 0;
  virtual void RunBaseBeforeOpen() = 0;
  virtual void RunBaseAfterOpen() = 0;
  virtual void RunBaseBeforeRefresh() = 0;
  virtual void RunBaseAfterRefresh() = 0;
  virtual bool IsFetchAllRecordsActive() = 0;
  virtual bool GetFetchAllRecords() = 0;
  virtual void SetFetchAllRecords(bool Value) = 0;

 protected:
  ~IKxThreadedDatasetInterface() = default;
};

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------
class TKxThreadedDatasetThreadOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxThreadedDatasetThreadOptions, TPersistent)
 public:
  void Assign(TPersistent* Source) override;
  bool LastInThread = false;
  bool OpenInThread = false;
  // Kept, not applied by the handler.
  TThreadPriority Priority = tpIdle;
  bool RefreshInThread = false;
  bool ShowExceptionMessage = true;
};

class TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions, TPersistent)
 public:
  void Assign(TPersistent* Source) override;
  bool All = false;
  bool Pause = false;
  bool Cancel = false;
};

class TKxThreadedDatasetCapitalizeLabelOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxThreadedDatasetCapitalizeLabelOptions, TPersistent)
 public:
  void Assign(TPersistent* Source) override;
  bool AutoExecuteAfterOpen = false;
  bool TrimToFirstBlank = false;
};

class TKxBaseThreadedDatasetEnhancedOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxBaseThreadedDatasetEnhancedOptions, TPersistent)
 public:
  TKxBaseThreadedDatasetEnhancedOptions();
  ~TKxBaseThreadedDatasetEnhancedOptions() override;
  void Assign(TPersistent* Source) override;
  // Made on first use (a descendant's override is in place by then); the
  // handler makes it before any worker runs, and a first use from two
  // threads still yields one object.
  TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions* AllowedContinueRecordFetchOptions();
  TKxThreadedDatasetCapitalizeLabelOptions* CapitalizeLabelOptions() const { return FCapitalizeLabelOptions; }
  // The published forms of the two owned objects: setting copies the values.
  TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions* GetAllowedContinueRecordFetchOptions() const {
    return const_cast<TKxBaseThreadedDatasetEnhancedOptions*>(this)->AllowedContinueRecordFetchOptions();
  }
  void SetAllowedContinueRecordFetchOptions(TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions* Value) {
    AllowedContinueRecordFetchOptions()->Assign(Value);
  }
  void SetCapitalizeLabelOptions(TKxThreadedDatasetCapitalizeLabelOptions* Value) {
    FCapitalizeLabelOptions->Assign(Value);
  }
  Integer FetchRowsCheck = 2000;
  Integer FetchRowsFirst = 1000;
  bool RefreshAsOpenClose = false;
  bool RefreshLastPosition = false;

 protected:
  virtual TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions* CreateAllowedContinueRecordFetchOptions();

 private:
  std::atomic<TKxBaseThreadedDatasetAllowedContinueRecordFetchOptions*> FAllowed{nullptr};
  TKxThreadedDatasetCapitalizeLabelOptions* FCapitalizeLabelOptions;
};

class TKxThreadedDatasetDialogOptions : public TKxCustomThreadDialogOptions {
  VCL_DECLARE_CLASS(TKxThreadedDatasetDialogOptions, TKxCustomThreadDialogOptions)
 public:
  using TKxCustomThreadDialogOptions::TKxCustomThreadDialogOptions;
  void Assign(TPersistent* Source) override;
  String Caption;
  // Null: the default engine.
  TKxDynControlEngine* DynControlEngine = nullptr;
  bool EnableCancelButton = true;
  TFormStyle FormStyle = fsNormal;
  bool ShowCancelButton = true;
  bool ShowRowsLabel = true;
  bool ShowTimeLabel = true;
  TKxDynControlEngine* Engine() const { return DynControlEngine ? DynControlEngine : DefaultDynControlEngine(); }
};

// ---------------------------------------------------------------------------
// Dialog, form and thread
// ---------------------------------------------------------------------------
class TKxDatasetThreadDialogForm : public TKxCustomThreadDialogForm {
  VCL_DECLARE_CLASS(TKxDatasetThreadDialogForm, TKxCustomThreadDialogForm)
 public:
  explicit TKxDatasetThreadDialogForm(TComponent* AOwner, Integer Dummy = 0);
  ~TKxDatasetThreadDialogForm() override;
  // The form keeps its own copy of the options: the dialog's are copied in,
  // and a form file sets them like any other nested object.
  TKxThreadedDatasetDialogOptions* Options() const { return FOwnOptions; }
  void SetDialogOptions(TKxThreadedDatasetDialogOptions* Value);
  // The refresh timer belongs to the form itself: a form file leaves it out.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  // Builds the controls through the options' engine.
  void CreateFormControls();
  void InitializeFormContents() override;
  void TransferDialogOptions() override;
  void UpdateFormContents() override;

  TWinControl* RowsPanel = nullptr;
  TWinControl* TimePanel = nullptr;
  TWinControl* ButtonPanel = nullptr;
  TWinControl* RowsStaticText = nullptr;
  TWinControl* TimeStaticText = nullptr;
  TControl* RowsLabel = nullptr;
  TControl* TimeLabel = nullptr;
  TButton* CancelBtn = nullptr;

 private:
  TWinControl* CreateTextPanel(TWinControl* Parent, const String& Kind, const String& Caption, TControl*& Label,
                               TWinControl*& Text);
  void FillDialogData();
  TKxBaseDatasetThreadHandler* Handler() const;
  TKxThreadedDatasetDialogOptions* FOwnOptions;
};

class TKxDatasetThreadDialog : public TKxCustomThreadDialog {
  VCL_DECLARE_CLASS(TKxDatasetThreadDialog, TKxCustomThreadDialog)
 public:
  using TKxCustomThreadDialog::TKxCustomThreadDialog;
  TKxThreadedDatasetDialogOptions* Options() const {
    return static_cast<TKxThreadedDatasetDialogOptions*>(GetDialogOptions());
  }
  TKxCustomThreadDialogForm* CreateThreadDialogForm(TKxThread* ConnectedThread) override;

 protected:
  TKxCustomThreadDialogOptions* CreateDialogOptions() override;
};

class TKxBaseDatasetThread : public TKxThread {
  VCL_DECLARE_CLASS(TKxBaseDatasetThread, TKxThread)
 public:
  using TKxThread::TKxThread;
  // Raises EIntfCastError for a dataset without IKxThreadedDatasetInterface.
  void SetConnectedDataset(TDataSet* Value);
  TDataSet* ConnectedDataset() const { return FDataSet; }
  IKxThreadedDatasetInterface* ConnectedDatasetInterface() const { return FIntf; }
  TKxBaseDatasetThreadHandler* ConnectedDatasetThreadHandler() const { return FHandler; }
  void SetConnectedDatasetThreadHandler(TKxBaseDatasetThreadHandler* Value) { FHandler = Value; }
  void CancelExecute() override;

 protected:
  void intAfterCreateDialogForm(TKxCustomThreadDialogForm* DialogForm) override;

 private:
  TDataSet* FDataSet = nullptr;
  IKxThreadedDatasetInterface* FIntf = nullptr;
  TKxBaseDatasetThreadHandler* FHandler = nullptr;
};

// ---------------------------------------------------------------------------
// The handler
// ---------------------------------------------------------------------------
class TKxBaseDatasetThreadHandler : public TComponent {
  VCL_DECLARE_CLASS(TKxBaseDatasetThreadHandler, TComponent)
 public:
  // Raises EIntfCastError for a dataset without IKxThreadedDatasetInterface.
  TKxBaseDatasetThreadHandler(TComponent* AOwner, TDataSet* ADataSet);
  ~TKxBaseDatasetThreadHandler() override;

  // The dataset routes these here. Closing while a worker runs (from any
  // thread but the worker) stops the worker and waits for it first.
  virtual void SetActive(bool Value);
  virtual void InternalLast();
  virtual void InternalRefresh();
  void BeforeOpen();
  void AfterOpen();
  void BeforeRefresh();
  void AfterRefresh();
  TKxThreadedDatasetContinueCheckResult CheckContinueRecordFetch();
  // The dialog's cancel button.
  void BreakExecution();
  virtual bool SupportsBreakExecution() { return true; }
  void CapitalizeDatasetLabels();
  // Runs Method in the GUI thread while a worker runs, else directly.
  void ExecuteThreadSynchronize(const TThreadMethod& Method);
  bool ThreadIsActive() const { return !FThread->Terminated(); }
  bool ExecuteThreadIsActive() const { return ThreadIsActive(); }

  TKxThreadedDatasetOperation CurrentOperation() const { return FOperation.load(); }
  TKxThreadedDatasetAction CurrentAction() const { return FAction.load(); }
  TKxThreadedDatasetFetchMode FetchMode() const { return FFetchMode.load(); }
  TDateTime CurrentOpenDuration() const;
  TDateTime CurrentFetchDuration() const;
  String CurrentOperationAction() const;
  Integer CurrentRowCount() const { return FRowCount.load(); }
  String ErrorMessage() const;
  void InitOperation();

  TDataSet* DataSet() const { return FDataSet; }
  TKxBaseDatasetThread* Thread() const { return FThread; }
  TKxDatasetThreadDialog* Dialog() const { return FDialog; }
  TKxThreadedDatasetDialogOptions* DialogOptions() const { return FDialog->Options(); }
  void SetDialogOptions(TKxThreadedDatasetDialogOptions* Value) { FDialog->SetDialogOptions(Value); }
  TKxThreadedDatasetThreadOptions* ThreadOptions() const { return FThreadOptions; }
  void SetThreadOptions(TKxThreadedDatasetThreadOptions* Value) { FThreadOptions->Assign(Value); }
  // Made on first use through CreateEnhancedOptions, so that a descendant's
  // override is the one called; a first use from two threads makes one.
  TKxBaseThreadedDatasetEnhancedOptions* EnhancedOptions() const;
  void SetEnhancedOptions(TKxBaseThreadedDatasetEnhancedOptions* Value) { EnhancedOptions()->Assign(Value); }

  TKxThreadedDatasetThreadEvent AfterThreadExecution;
  TKxThreadedDatasetThreadEvent BeforeThreadExecution;

 protected:
  virtual TKxBaseThreadedDatasetEnhancedOptions* CreateEnhancedOptions();

 private:
  void HandleBeforeOpenRefresh();
  void HandleAfterOpenRefresh();
  void ThreadExecute(TObject* Sender, void* Params);
  void StartWorker();
  // Cancels a running worker for good and waits until it has ended.
  void StopWorker();
  bool InWorker() const;
  // Stores Value unless a cancel has been asked for; False when cancelled.
  bool SetActionUnlessCancelled(TKxThreadedDatasetAction Value);
  bool Designing() const;

  TDataSet* FDataSet;
  IKxThreadedDatasetInterface* FIntf = nullptr;
  TKxBaseDatasetThread* FThread = nullptr;
  TKxDatasetThreadDialog* FDialog = nullptr;
  TKxThreadedDatasetThreadOptions* FThreadOptions = nullptr;
  mutable std::atomic<TKxBaseThreadedDatasetEnhancedOptions*> FEnhancedOptions{nullptr};
  mutable std::mutex FEnhancedOptionsLock;
  std::atomic<TKxThreadedDatasetOperation> FOperation{tdoNothing};
  std::atomic<TKxThreadedDatasetAction> FAction{tdaNothing};
  std::atomic<TKxThreadedDatasetFetchMode> FFetchMode{tdfmNothing};
  std::atomic<TDateTime> FStartTime{0};
  std::atomic<TDateTime> FOpenDuration{0};
  std::atomic<TDateTime> FFetchDuration{0};
  std::atomic<Integer> FRowCount{0};
  std::atomic<Integer> FRowsAtLastQuestion{0};
  std::atomic<Integer> FRecNoToReturn{-1};
  std::atomic<bool> FQuestionsOn{true};
  std::atomic<bool> FInThread{false};
  // Set while a close stops the worker: its end is not reported.
  std::atomic<bool> FStopping{false};
  std::atomic<TThreadID> FWorkerThreadID{0};
  bool FSavedFiltered = false;
  bool FSavedFetchAll = false;
  mutable std::mutex FErrorLock;
  String FErrorMessage;
};

}  // namespace kx
