#include "Classes.Threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>

#include "SyncObjs.h"
#include "TypInfo.h"

namespace vcl {

VCL_ENUM(TThreadPriority, tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical)

TThreadID GetCurrentThreadId() {
  thread_local const TThreadID Id = TThreadID(::syscall(SYS_gettid));
  return Id;
}

// The library is loaded, and its statics built, by the main thread.
TThreadID MainThreadID = GetCurrentThreadId();

namespace {

bool InMainThread() { return GetCurrentThreadId() == MainThreadID; }

// ---------------------------------------------------------------------------
// The main-thread call queue
// ---------------------------------------------------------------------------
struct TSyncRec {
  TThreadMethod Method;
  TThread* Thread = nullptr;
  bool Synchronous = false;
  bool Done = false;  // under SyncLock
  std::exception_ptr Error;
};

// Process-lifetime objects: workers may still use them while statics are
// being destroyed at exit.
std::mutex& SyncLock() {
  static auto* M = new std::mutex;
  return *M;
}
std::condition_variable& SyncDone() {
  static auto* C = new std::condition_variable;
  return *C;
}
std::deque<std::shared_ptr<TSyncRec>>& SyncQueue() {
  static auto* Q = new std::deque<std::shared_ptr<TSyncRec>>;
  return *Q;
}
TNotifyEvent& WakeHandler() {
  static auto* H = new TNotifyEvent;
  return *H;
}

void HandOver(const std::shared_ptr<TSyncRec>& Rec) {
  TNotifyEvent Wake;
  {
    std::lock_guard<std::mutex> G(SyncLock());
    SyncQueue().push_back(Rec);
    Wake = WakeHandler();
  }
  SyncEvent().SetEvent();
  if (Wake) Wake(Rec->Thread);
}

template <class Pred>
void RemoveQueued(Pred Match) {
  std::lock_guard<std::mutex> G(SyncLock());
  auto& Q = SyncQueue();
  Q.erase(std::remove_if(Q.begin(), Q.end(),
                         [&](const std::shared_ptr<TSyncRec>& R) { return !R->Synchronous && Match(*R); }),
          Q.end());
}

// ---------------------------------------------------------------------------
// Threads whose start waits for their construction to end
// ---------------------------------------------------------------------------
std::mutex& PendingLock() {
  static auto* M = new std::mutex;
  return *M;
}
std::vector<TThread*>& PendingStarts() {
  static auto* V = new std::vector<TThread*>;
  return *V;
}

void ForgetPending(TThread* T) {
  std::lock_guard<std::mutex> G(PendingLock());
  auto& V = PendingStarts();
  V.erase(std::remove(V.begin(), V.end(), T), V.end());
}

// A thread that ends while threads it created still wait to start lets them go.
struct TPendingAtExit {
  ~TPendingAtExit() { StartPendingThreads(); }
};

thread_local TThread* CurrentTThread = nullptr;

int NiceValue(TThreadPriority P) {
  static const int Map[] = {19, 10, 5, 0, -5, -10, -20};
  return Map[P];
}

}  // namespace

// ---------------------------------------------------------------------------
// TThread
// ---------------------------------------------------------------------------
VCL_CLASS(TThread, TObject)

// The object CurrentThread hands out for threads TThread did not make.
class TExternalThread : public TThread {
 public:
  TExternalThread() : TThread(TExternalTag{}) {}

 protected:
  void Execute() override {}
};

TThread::TThread(TExternalTag) : FExternal(true) {
  FThreadID.store(GetCurrentThreadId());
  FCreatorID = FThreadID.load();
}

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) {
  FCreatorID = GetCurrentThreadId();
  FDone = std::make_unique<TSyncEvent>(true, false);
  try {
    FThread = std::thread([this] { Run(); });
  } catch (const std::system_error& E) {
    throw EThread(String("Thread creation error: ") + E.what());
  }
  {
    std::unique_lock<std::mutex> L(FLock);
    FGateChanged.wait(L, [this] { return FThreadID.load() != 0; });
  }
  if (!CreateSuspended) {
    thread_local TPendingAtExit ReleaseAtExit;
    (void)ReleaseAtExit;
    std::lock_guard<std::mutex> G(PendingLock());
    PendingStarts().push_back(this);
  }
}

TThread::~TThread() {
  if (FExternal) return;
  ForgetPending(this);
  if (GetCurrentThreadId() == FThreadID.load()) {
    // FreeOnTerminate: the thread is deleting itself on its way out.
    FThread.detach();
  } else {
    bool Started;
    {
      std::lock_guard<std::mutex> G(FLock);
      Started = FGateOpen;
    }
    if (Started)
      Terminate();
    else
      OpenGate(false);  // never started: let the OS thread leave without Execute
    WaitUntilDone();
    std::lock_guard<std::mutex> G(FJoinLock);
    if (FThread.joinable()) FThread.join();
  }
  RemoveQueuedEvents(this);
}

void TThread::AfterConstruction() {
  if (FExternal || FCreateSuspended) return;
  ForgetPending(this);
  OpenGate(true);
}

void TThread::OpenGate(bool RunExecute) {
  std::lock_guard<std::mutex> G(FLock);
  if (FGateOpen) return;
  FGateOpen = true;
  FRunExecute = RunExecute;
  FGateChanged.notify_all();
}

void TThread::Run() {
  CurrentTThread = this;
  bool RunExecute;
  {
    std::unique_lock<std::mutex> L(FLock);
    FThreadID.store(GetCurrentThreadId());
    FGateChanged.notify_all();
    FGateChanged.wait(L, [this] { return FGateOpen; });
    RunExecute = FRunExecute;
  }
  if (!RunExecute) {
    FDone->SetEvent();
    return;
  }
  try {
    Execute();
  } catch (...) {
    KeepFatalException(std::current_exception());
  }
  const bool FreeThread = FFreeOnTerminate.load();
  FFinished.store(true);
  try {
    DoTerminate();
  } catch (...) {
    KeepFatalException(std::current_exception());
  }
  if (FreeThread) {
    delete this;
    return;
  }
  // Whoever waits may delete the object as soon as this is set: touch
  // nothing of it afterwards.
  FDone->SetEvent();
}

void TThread::DoTerminate() {
  TNotifyEvent Handler = OnTerminate();
  if (Handler) Synchronize(this, TThreadMethod([this, Handler] { Handler(this); }));
}

void TThread::Start() {
  if (FExternal) throw EThread("Cannot start an external thread");
  {
    std::lock_guard<std::mutex> G(FLock);
    if (FGateOpen) throw EThread("Cannot call Start on a running or finished thread");
  }
  ForgetPending(this);
  OpenGate(true);
}

void TThread::Resume() {
  if (FExternal) return;
  ForgetPending(this);
  OpenGate(true);
}

bool TThread::Finished() const {
  if (!FFinished.load() && !FExternal && GetCurrentThreadId() == FCreatorID) StartPendingThreads();
  return FFinished.load();
}

bool TThread::Suspended() const {
  if (FExternal) return false;
  std::lock_guard<std::mutex> G(FLock);
  return FCreateSuspended && !FGateOpen;
}

void TThread::Terminate() {
  FTerminated.store(true);
  TerminatedSet();
}

void TThread::WaitUntilDone() {
  if (!InMainThread()) {
    FDone->WaitFor(INFINITE);
    return;
  }
  // The thread may be waiting for us to run its Synchronize or OnTerminate.
  THandleObjectArray Objs{FDone.get(), &SyncEvent()};
  for (;;) {
    Integer Index;
    THandleObject::WaitForMultiple(Objs, INFINITE, false, Index);
    if (Index == 0) return;
    CheckSynchronize(0);
  }
}

Cardinal TThread::WaitFor() {
  if (FExternal) throw EThread("Cannot call WaitFor on an external thread");
  if (GetCurrentThreadId() == FThreadID.load()) throw EThread("A thread cannot wait for itself");
  if (FFreeOnTerminate.load())
    throw EThread("Cannot call WaitFor on a thread that frees itself when it terminates");
  {
    std::lock_guard<std::mutex> G(FLock);
    if (FCreateSuspended && !FGateOpen) throw EThread("Cannot wait for a thread that was never started");
  }
  AfterConstruction();
  WaitUntilDone();
  {
    std::lock_guard<std::mutex> G(FJoinLock);
    if (FThread.joinable()) FThread.join();
  }
  return Cardinal(FReturnValue.load());
}

void TThread::KeepFatalException(std::exception_ptr Error) {
  if (FFatalException) return;
  try {
    std::rethrow_exception(Error);
  } catch (const Exception& E) {
    FFatalException.reset(E.Clone());
  } catch (const std::exception& E) {
    FFatalException = std::make_unique<Exception>(E.what());
  } catch (...) {
    FFatalException = std::make_unique<Exception>("Unknown exception in thread");
  }
  FFatalPublished.store(FFatalException.get());
}

Exception* TThread::FatalException() const { return FFatalPublished.load(); }

TNotifyEvent TThread::OnTerminate() const {
  std::lock_guard<std::mutex> G(FLock);
  return FOnTerminate;
}

void TThread::SetOnTerminate(const TNotifyEvent& Handler) {
  std::lock_guard<std::mutex> G(FLock);
  FOnTerminate = Handler;
}

void TThread::SetPriority(TThreadPriority Value) {
  if (FPriority.exchange(Value) == Value || FExternal || FFinished.load()) return;
  // Raising priority needs a privilege the process may lack; the setting is a
  // hint, so a refusal leaves the thread as it was.
  ::setpriority(PRIO_PROCESS, id_t(FThreadID.load()), NiceValue(Value));
}

THandleObject& TThread::WaitObject() {
  if (FExternal) throw EThread("An external thread has no wait object");
  return *FDone;
}

TThread* TThread::CurrentThread() {
  if (CurrentTThread) return CurrentTThread;
  thread_local std::unique_ptr<TExternalThread> External;
  if (!External) External = std::make_unique<TExternalThread>();
  return External.get();
}

void TThread::NameThreadForDebugging(const String& ThreadName, TThreadID ThreadID) {
  String Name = ThreadName.substr(0, 15);
  if (ThreadID == TThreadID(-1) || ThreadID == GetCurrentThreadId()) {
    pthread_setname_np(pthread_self(), Name.c_str());
    return;
  }
  std::ofstream Comm("/proc/self/task/" + std::to_string(ThreadID) + "/comm");
  Comm << Name;
}

void TThread::Synchronize(TThread* AThread, const TThreadMethod& Method) {
  if (!Method) return;
  if (InMainThread()) {
    Method();
    return;
  }
  StartPendingThreads();
  auto Rec = std::make_shared<TSyncRec>();
  Rec->Method = Method;
  Rec->Thread = AThread;
  Rec->Synchronous = true;
  HandOver(Rec);
  {
    std::unique_lock<std::mutex> L(SyncLock());
    SyncDone().wait(L, [&] { return Rec->Done; });
  }
  if (Rec->Error) std::rethrow_exception(Rec->Error);
}

void TThread::Queue(TThread* AThread, const TThreadMethod& Method) {
  if (!Method) return;
  if (InMainThread()) {
    Method();
    return;
  }
  auto Rec = std::make_shared<TSyncRec>();
  Rec->Method = Method;
  Rec->Thread = AThread;
  HandOver(Rec);
}

void TThread::RemoveQueuedEvents(TThread* AThread, const TThreadMethod& Method) {
  RemoveQueued([&](const TSyncRec& R) { return R.Thread == AThread && R.Method == Method; });
}

void TThread::RemoveQueuedEvents(TThread* AThread) {
  RemoveQueued([&](const TSyncRec& R) { return R.Thread == AThread; });
}

void TThread::RemoveQueuedEvents(const TThreadMethod& Method) {
  RemoveQueued([&](const TSyncRec& R) { return R.Method == Method; });
}

// ---------------------------------------------------------------------------
// Free routines
// ---------------------------------------------------------------------------
void StartPendingThreads() {
  const TThreadID Me = GetCurrentThreadId();
  std::vector<TThread*> Ready;
  {
    std::lock_guard<std::mutex> G(PendingLock());
    auto& V = PendingStarts();
    for (auto It = V.begin(); It != V.end();) {
      if ((*It)->FCreatorID == Me) {
        Ready.push_back(*It);
        It = V.erase(It);
      } else {
        ++It;
      }
    }
  }
  for (TThread* T : Ready) T->OpenGate(true);
}

TSyncEvent& SyncEvent() {
  static auto* E = new TSyncEvent(true, false);
  return *E;
}

void SetWakeMainThread(const TNotifyEvent& Handler) {
  std::lock_guard<std::mutex> G(SyncLock());
  WakeHandler() = Handler;
}

TNotifyEvent GetWakeMainThread() {
  std::lock_guard<std::mutex> G(SyncLock());
  return WakeHandler();
}

bool CheckSynchronize(Integer Timeout) {
  if (!InMainThread())
    throw EThread("CheckSynchronize called from thread " + std::to_string(GetCurrentThreadId()) +
                  ", which is not the main thread");
  StartPendingThreads();
  if (Timeout > 0) SyncEvent().WaitFor(Cardinal(Timeout));
  // Reset before taking the queue: a call handed over after the take sets
  // the event again.
  SyncEvent().ResetEvent();
  // The calls waiting now are taken one at a time, each off the queue only
  // when it runs: a call that waits in its turn (a handler stopping another
  // thread) runs CheckSynchronize again, which must still find the calls
  // behind it, or the threads that handed them over wait for ever.
  size_t Waiting;
  {
    std::lock_guard<std::mutex> G(SyncLock());
    Waiting = SyncQueue().size();
  }
  if (Waiting == 0) return false;
  for (; Waiting > 0; --Waiting) {
    std::shared_ptr<TSyncRec> Rec;
    {
      std::lock_guard<std::mutex> G(SyncLock());
      if (SyncQueue().empty()) break;
      Rec = SyncQueue().front();
      SyncQueue().pop_front();
      // A wait inside this call must wake for the calls still queued.
      if (!SyncQueue().empty()) SyncEvent().SetEvent();
    }
    if (Rec->Synchronous) {
      try {
        Rec->Method();
      } catch (...) {
        Rec->Error = std::current_exception();
      }
      // The waiting thread keeps the record (and the exception in it) alive;
      // let go of it first so that it is released where it is used.
      std::lock_guard<std::mutex> G(SyncLock());
      TSyncRec* W = Rec.get();
      Rec.reset();
      W->Done = true;
      SyncDone().notify_all();
      continue;
    }
    try {
      Rec->Method();
    } catch (...) {
      bool More;
      {
        std::lock_guard<std::mutex> G(SyncLock());
        More = !SyncQueue().empty();
      }
      if (More) SyncEvent().SetEvent();
      throw;
    }
  }
  // Calls handed over meanwhile, or left by the count: the next wait wakes.
  {
    std::lock_guard<std::mutex> G(SyncLock());
    if (!SyncQueue().empty()) SyncEvent().SetEvent();
  }
  return true;
}

}  // namespace vcl
