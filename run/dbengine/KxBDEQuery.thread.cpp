// The worker thread that opens or runs an engine dataset.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "ComponentHooks.h"
#include "KxBDEQuery.h"
#include "KxDbEngineConst.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TRunQueryMode, rqOpen, rqExecute, rqExecDirect, rqOpenOrExec)
VCL_CLASS_EX(TKxQueryThread, TThread, nullptr, (void)0)

// What the GUI thread and a worker share about one run: a component being
// freed that the run uses waits here until the run is over.
struct TKxQueryThread::TRun {
  TBDEDataSet* DataSet = nullptr;
  TDatabase* Database = nullptr;
  TKxQueryThread* Thread = nullptr;  // until Done
  std::atomic<bool> Stop{false};
  sqlite3* Connection = nullptr;  // under GRunLock: held open by the worker while set
  bool Started = false;      // under GRunLock
  bool WorkDone = false;     // under GRunLock: the dataset is no longer used in the worker
  bool DataSetGone = false;  // under GRunLock: freed after the work, by the GUI thread
  bool Done = false;         // under GRunLock
};

namespace {
std::mutex GRunLock;
std::condition_variable GRunDone;
std::vector<std::shared_ptr<TKxQueryThread::TRun>> GRuns;  // under GRunLock
std::atomic<Integer> GRunCount{0};
TComponentDestroyingHook GPreviousHook = nullptr;

void WaitForRun(const std::shared_ptr<TKxQueryThread::TRun>& Run) {
  {
    std::unique_lock<std::mutex> L(GRunLock);
    Run->Stop = true;
    // The statement running on the worker's connection stops at once.
    if (Run->Connection) sqlite3_interrupt(Run->Connection);
    if (!Run->Done && !Run->Started && Run->Thread) {
      // Created suspended and never started: it starts only to end.
      Run->Started = true;
      TKxQueryThread* T = Run->Thread;
      L.unlock();
      T->Start();
    }
  }
  // Asked again while waiting: a statement that had not begun when first
  // asked is stopped as soon as it runs.
  auto Over = [&] {
    if (Run->Done) return true;
    if (Run->Connection) sqlite3_interrupt(Run->Connection);
    return false;
  };
  if (GetCurrentThreadId() == MainThreadID) {
    // The worker hands its last calls to this thread: serve them meanwhile.
    for (;;) {
      {
        std::lock_guard<std::mutex> L(GRunLock);
        if (Over()) return;
      }
      CheckSynchronize(5);
    }
  }
  std::unique_lock<std::mutex> L(GRunLock);
  while (!Over()) GRunDone.wait_for(L, std::chrono::milliseconds(5));
}

void ComponentDestroying(TComponent* C) {
  if (GRunCount.load() > 0) {
    std::vector<std::shared_ptr<TKxQueryThread::TRun>> Hit;
    {
      std::lock_guard<std::mutex> L(GRunLock);
      for (auto& R : GRuns) {
        if (R->Done) continue;
        bool IsData = static_cast<TComponent*>(R->DataSet) == C;
        if (!IsData && static_cast<TComponent*>(R->Database) != C) continue;
        // Once its work is over the worker only reports, through calls that
        // run in the GUI thread (perhaps the very call freeing it now): they
        // pass a freed dataset over, and nothing needs to wait.
        if (R->WorkDone) {
          if (IsData) R->DataSetGone = true;
          continue;
        }
        Hit.push_back(R);
      }
    }
    for (auto& R : Hit) WaitForRun(R);
  }
  if (GPreviousHook) GPreviousHook(C);
}

struct THookInstall {
  THookInstall() { GPreviousHook = SetComponentDestroyingHook(&ComponentDestroying); }
  ~THookInstall() {
    if (GetComponentDestroyingHook() == &ComponentDestroying) SetComponentDestroyingHook(GPreviousHook);
  }
} GHookInstall;

TDatabase* DatabaseOfDataSet(TBDEDataSet* D) {
  auto* DB = dynamic_cast<TDBDataSet*>(D);
  if (!DB) return nullptr;
  if (DB->Database()) return DB->Database();
  TSession* S = DB->SessionName().empty() ? Session() : Sessions()->FindSession(DB->SessionName());
  return S ? S->FindDatabase(DB->DatabaseName()) : nullptr;
}
}  // namespace

TKxQueryThread::TKxQueryThread(TBDEDataSet* Data, TRunQueryMode RunMode, bool Prepare, bool CreateSuspended)
    : TThread(true), FData(Data), FMode(RunMode), FPrepare(Prepare), FRun(std::make_shared<TRun>()) {
  SetFreeOnTerminate(true);
  FRun->DataSet = Data;
  FRun->Database = DatabaseOfDataSet(Data);
  FRun->Thread = this;
  {
    std::lock_guard<std::mutex> L(GRunLock);
    GRuns.push_back(FRun);
    ++GRunCount;
  }
  FData->DisableControls();
  if (!CreateSuspended) {
    {
      std::lock_guard<std::mutex> L(GRunLock);
      FRun->Started = true;
    }
    try {
      Start();
    } catch (...) {
      FData->EnableControls();
      std::lock_guard<std::mutex> L(GRunLock);
      FRun->Done = true;
      GRuns.erase(std::remove(GRuns.begin(), GRuns.end(), FRun), GRuns.end());
      --GRunCount;
      throw;
    }
  }
}

TKxQueryThread::~TKxQueryThread() = default;

namespace {
void MarkWorkDone(TKxQueryThread::TRun& Run) {
  std::lock_guard<std::mutex> L(GRunLock);
  Run.WorkDone = true;
}

bool DataSetGone(TKxQueryThread::TRun& Run) {
  std::lock_guard<std::mutex> L(GRunLock);
  return Run.DataSetGone;
}
}  // namespace

void TKxQueryThread::Execute() {
  {
    std::lock_guard<std::mutex> L(GRunLock);
    FRun->Started = true;
  }
  if (FRun->Stop) {
    MarkWorkDone(*FRun);
    return;
  }
  try {
    // The database is held open for the work, so that a free of the
    // dataset can stop the statement on its connection.
    struct THold {
      TKxQueryThread::TRun& Run;
      TDBDataSet* DataSet = nullptr;
      TDatabase* Db = nullptr;
      ~THold() {
        {
          std::lock_guard<std::mutex> L(GRunLock);
          Run.Connection = nullptr;
        }
        if (Db) DataSet->CloseDatabase(Db);
      }
    } Hold{*FRun};
    if (auto* DB = dynamic_cast<TDBDataSet*>(FData)) {
      Hold.Db = DB->OpenDatabase();
      Hold.DataSet = DB;
      std::lock_guard<std::mutex> L(GRunLock);
      if (FRun->Stop) Abort();  // freed meanwhile: no work
      FRun->Connection = Hold.Db->Handle();
    }
    if (FPrepare && FMode != rqExecDirect) {
      if (auto* K = dynamic_cast<TKxQuery*>(FData)) K->Prepare();
      else if (auto* Q = dynamic_cast<TQuery*>(FData)) Q->Prepare();
      else if (auto* R = dynamic_cast<TServerRoutine*>(FData)) R->Prepare();
    }
    auto* K = dynamic_cast<TKxQuery*>(FData);
    auto* Q = dynamic_cast<TQuery*>(FData);
    auto* R = dynamic_cast<TServerRoutine*>(FData);
    switch (FMode) {
      case rqOpen:
        FData->Open();
        break;
      case rqExecute:
        if (K) K->ExecSQL();
        else if (Q) Q->ExecSQL();
        else if (R) R->ExecProc();
        else ModeError();
        break;
      case rqExecDirect:
        if (K) K->ExecDirect();
        else ModeError();
        break;
      case rqOpenOrExec:
        if (K) K->OpenOrExec(true);
        else FData->Open();
        break;
    }
  } catch (...) {
    MarkWorkDone(*FRun);
    HandleException();
  }
  MarkWorkDone(*FRun);
}

void TKxQueryThread::ModeError() {
  throw EDatabaseError(Format(RsEQueryThreadMode, {FData->Name().empty() ? FData->ClassName() : FData->Name()}));
}

void TKxQueryThread::HandleException() {
  try {
    throw;
  } catch (const Exception& E) {
    FException.reset(E.Clone());
  } catch (...) {
    return;
  }
  if (FRun->Stop) {
    FException.reset();
    return;
  }
  Synchronize(TThreadMethod([this] { DoHandleException(); }));
  FException.reset();
}

void TKxQueryThread::DoHandleException() {
  Exception* E = FException.get();
  if (!E || dynamic_cast<EAbort*>(E) || FRun->Stop || DataSetGone(*FRun)) return;
  if (Application->OnException) Application->OnException(FData, E);
  else Application->ShowException(E);
}

void TKxQueryThread::DoTerminate() {
  try {
    Synchronize(TThreadMethod([this] {
      if (!DataSetGone(*FRun)) FData->EnableControls();
    }));
    TThread::DoTerminate();
  } catch (...) {
    std::lock_guard<std::mutex> L(GRunLock);
    FRun->Done = true;
    FRun->Thread = nullptr;
    GRuns.erase(std::remove(GRuns.begin(), GRuns.end(), FRun), GRuns.end());
    --GRunCount;
    GRunDone.notify_all();
    throw;
  }
  // Whoever waits may free the dataset as soon as this is set.
  std::lock_guard<std::mutex> L(GRunLock);
  FRun->Done = true;
  FRun->Thread = nullptr;
  GRuns.erase(std::remove(GRuns.begin(), GRuns.end(), FRun), GRuns.end());
  --GRunCount;
  GRunDone.notify_all();
}

}  // namespace kx
