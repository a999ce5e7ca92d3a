/*
 * Gives threads a managed life: a TMTThread drives a system thread that frees itself, and a
 * TMTManager lists the thread objects, finds them by ticket and counts references. Run creates the
 * system thread, whose body calls OnExecute and OnTerminating; its terminate event then marks the
 * object finished and detaches it. Termination is cooperative, through a flag and a signal that
 * managed waits watch. A listed object is deleted once it is finished, detached and unreferenced,
 * or when its manager goes. Where both locks are needed, the list lock is taken before the state
 * lock.
 */
#include "KxMTThreading.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "KxMTWait.h"

namespace kx {

VCL_ENUM(TMTThreadStatus, tsInitializing, tsWaiting, tsRunning, tsTerminating, tsFinished)
VCL_CLASS(EMTThreadError, EThread)
VCL_CLASS(EMTTerminateError, EAbort)

String MTFormat(const char* Text, const String& Arg) {
  String S(Text);
  auto P = S.find("%s");
  // Only the first "%s" is replaced; a text without one comes back unchanged.
  if (P != String::npos) S.replace(P, 2, Arg);
  return S;
}

namespace {
// Set at the start of a managed thread's body; it stays null in the main thread and in other
// unmanaged threads.
thread_local TMTThread* CurrentThreadSlot = nullptr;

void PollPause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// A wait step: the main thread serves the workers' synchronised calls
// (waiting up to a millisecond for one), any other thread sleeps.
void ServeOrSleep() {
  if (IsMainThread())
    CheckSynchronize(1);
  else
    PollPause();
}
}  // namespace

TMTThread* CurrentMTThread() { return CurrentThreadSlot; }
bool IsMainThread() { return GetCurrentThreadId() == MainThreadID; }

// ---------------------------------------------------------------------------
// The system thread under a managed thread.
// ---------------------------------------------------------------------------
class TMTInternalThread : public TThread {
  VCL_DECLARE_CLASS(TMTInternalThread, TThread)
 public:
  // Created suspended, so that CreateAndRun can set the name, the callback and the events before
  // Execute reads them.
  TMTInternalThread() : TThread(true) {}
  String Name;
  std::function<void(TMTInternalThread*)> ExecuteCallback;

 protected:
  void Execute() override {
    NameThreadForDebugging(Name);
    if (ExecuteCallback) ExecuteCallback(this);
  }
};

}  // namespace kx

namespace kx {
VCL_CLASS_EX(TMTInternalThread, TThread, nullptr, (void)0)
VCL_CLASS_EX(TMTThread, TObject, nullptr, (void)0)

// ---------------------------------------------------------------------------
// TMTThread
// ---------------------------------------------------------------------------
TMTThread::TMTThread(TMTManager* AManager, Integer ATicket)
    : FManager(AManager),
      FName("MT" + std::to_string(ATicket)),
      FTerminateSignal(new mtdetail::TWaitHandle(0, 1, false)),
      FTicket(ATicket) {}

TMTThread::~TMTThread() { delete FTerminateSignal; }

TMTThreadStatus TMTThread::GetStatus() const {
  std::lock_guard<std::recursive_mutex> G(FStateLock);
  // The order of the tests decides the status. FFinished comes first because the system thread
  // stays attached for a while after finishing, and a thread terminated before its first run has
  // none at all. A suspended thread that was told to end still reports tsWaiting.
  if (FFinished) return tsFinished;
  TMTInternalThread* T = FSystemThread.load();
  if (!T) return tsInitializing;
  if (T->Suspended()) return tsWaiting;
  if (T->Terminated()) return tsTerminating;
  return tsRunning;
}

String TMTThread::Name() const {
  std::lock_guard<std::recursive_mutex> G(FStateLock);
  return FName;
}

void TMTThread::SetName(const String& Value) {
  std::lock_guard<std::recursive_mutex> G(FStateLock);
  TMTThreadStatus S = GetStatus();
  // Before the start and after the finish any thread may set the name; in between only the thread
  // itself may. GetStatus takes FStateLock again, which works because the lock is recursive.
  if (S == tsWaiting || S == tsRunning || S == tsTerminating) {
    if (CurrentMTThread() != this) throw EMTThreadError(RsECannotChangeNameOfOtherActiveThread);
    FName = Value;
    FSystemThread.load()->Name = Value;
    TThread::NameThreadForDebugging(Value);
    return;
  }
  FName = Value;
}

void TMTThread::Run() {
  std::lock_guard<std::recursive_mutex> G(FStateLock);
  switch (GetStatus()) {
    case tsInitializing: CreateAndRun(); break;
    case tsWaiting: FSystemThread.load()->Resume(); break;
    default: throw EMTThreadError(RsEThreadNotInitializedOrWaiting);
  }
}

void TMTThread::CreateAndRun() {
  std::lock_guard<std::recursive_mutex> G(FStateLock);
  auto* T = new TMTInternalThread;
  T->ExecuteCallback = [this](TMTInternalThread* S) { OnIntThreadExecute(S); };
  T->SetOnTerminate(TNotifyEvent([this](TObject*) { OnIntThreadTerminate(); }));
  // The system thread deletes itself, so OnIntThreadTerminate must clear FSystemThread before the
  // pointer goes stale.
  T->SetFreeOnTerminate(true);
  T->Name = FName;
  // Stored before Resume, because the new thread's body relies on it as soon as it checks for
  // termination or asks for its status.
  FSystemThread.store(T);
  T->Resume();
}

void TMTThread::OnIntThreadExecute(TMTInternalThread* Sender) {
  CurrentThreadSlot = this;
  try {
    if (OnExecute) OnExecute(this);
  } catch (const EMTTerminateError&) {
  } catch (const std::exception& E) {
    FManager->Log(String("OnExecute Exception: \"") + E.what() + "\"");
  } catch (...) {
    FManager->Log("OnExecute Exception: \"\"");
  }
  // Moves the status to tsTerminating even after a normal end. A managed wait begun in
  // OnTerminating therefore raises EMTTerminateError.
  Sender->Terminate();
  try {
    if (OnTerminating) OnTerminating(this);
  } catch (const std::exception& E) {
    FManager->Log(String("OnTerminate Exception: \"") + E.what() + "\"");
  } catch (...) {
    FManager->Log("OnTerminate Exception: \"\"");
  }
}

void TMTThread::OnIntThreadTerminate() {
  {
    std::lock_guard<std::recursive_mutex> G(FStateLock);
    if (FFinished) return;
    FFinished = true;
  }
  // Called with no lock held, so the handler can use the manager without breaking the lock order.
  // FSystemThread is still set here, which keeps TryRemoveThread from deleting the object if the
  // handler releases the last reference.
  if (OnFinished) OnFinished(this);
  // Forgetting the system thread makes the object removable: decide that
  // under the list lock, or a release in another thread could free it first.
  std::lock_guard<std::recursive_mutex> L(FManager->FListLock);
  {
    std::lock_guard<std::recursive_mutex> G(FStateLock);
    FSystemThread.store(nullptr);
  }
  FManager->OnThreadFinished(this);
}

void TMTThread::Terminate() {
  TMTThreadStatus S = GetStatus();
  if (S == tsTerminating || S == tsFinished) return;
  {
    std::lock_guard<std::recursive_mutex> G(FStateLock);
    // A thread that never ran is finished on the spot: Run then raises, and WaitThreads does not
    // wait for it.
    if (TMTInternalThread* T = FSystemThread.load())
      T->Terminate();
    else
      FFinished = true;
  }
  // Signalled after the flag is set: a woken wait calls CheckTerminate, and without the flag it
  // would put the signal back and report a timeout.
  FTerminateSignal->Release();
}

void TMTThread::CheckTerminate() {
  if (CurrentMTThread() != this) throw EMTThreadError(RsECheckTerminateCalledByWrongThread);
  // The caller is this thread, so its system thread is alive.
  TMTInternalThread* T = FSystemThread.load();
  if (T && T->Terminated()) throw EMTTerminateError(String());
}

void TMTThread::Wait() {
  // Waiting for oneself never ends: refuse it.
  if (CurrentMTThread() == this) throw EMTThreadError(RsEWaitForSelf);
  TMTThread* Self = nullptr;
  // The extra reference keeps the object alive while this loop polls it, even if its owner
  // releases it meanwhile. TGiveBack drops it on an exception too; that may delete this object, so
  // no member may be touched afterwards.
  if (!FManager->AcquireThread(FTicket, Self)) return;
  struct TGiveBack {
    TMTThread* T;
    ~TGiveBack() { T->Release(); }
  } GiveBack{Self};
  while (GetStatus() != tsFinished) ServeOrSleep();
}

// The call always goes through the calling thread's own system thread. If thread A calls B's
// Synchronize, the second branch passes it to A's, where Caller equals this. A caller that is not
// a managed thread runs the method directly.
void TMTThread::Synchronize(const TThreadMethod& Method) {
  TMTThread* Caller = CurrentMTThread();
  if (Caller == this)
    TThread::Synchronize(FSystemThread.load(), Method);
  else if (Caller)
    Caller->Synchronize(Method);
  else if (Method)
    Method();
}

void TMTThread::Release() { FManager->ReleaseThread(FTicket); }

bool TMTThread::HasSystemThreadID(TThreadID ID, TMTThreadStatus& Status) const {
  std::lock_guard<std::recursive_mutex> G(FStateLock);
  // Status and ID are read under one lock, so the caller gets a matching pair.
  Status = GetStatus();
  TMTInternalThread* T = FSystemThread.load();
  return T && T->ThreadID() == ID;
}

// ---------------------------------------------------------------------------
// TMTManager
// ---------------------------------------------------------------------------
VCL_CLASS(TMTManager, TObject)

TMTManager::TMTManager() = default;

TMTManager::~TMTManager() {
  TerminateThreads();
  WaitThreads();
  // A thread counts as finished once its finish handling has begun; when
  // that handling runs in the main thread while another thread destroys the
  // manager, wait for it to complete before the thread objects go.
  for (;;) {
    bool Busy = false;
    {
      std::lock_guard<std::recursive_mutex> G(FListLock);
      for (TMTThread* T : FThreadList)
        if (T->FSystemThread.load()) Busy = true;
    }
    if (!Busy) break;
    ServeOrSleep();
  }
  std::lock_guard<std::recursive_mutex> G(FListLock);
  for (TMTThread* T : FThreadList) Log("Unreleased thread: \"" + T->Name() + "\"");
  // Deleted whatever their reference count, so a pointer a caller still keeps is invalid from here
  // on.
  for (TMTThread* T : FThreadList) delete T;
  FThreadList.clear();
}

TMTThread* TMTManager::NewThreadObject(Integer Ticket) { return new TMTThread(this, Ticket); }

Integer TMTManager::GenerateTicket() {
  std::lock_guard<std::mutex> G(FTicketLock);
  return FTicketCounter++;
}

TMTThread* TMTManager::AcquireNewThread() {
  TMTThread* T = NewThreadObject(GenerateTicket());
  try {
    // The caller's reference is counted before the object is listed, so no other thread can find
    // it at zero and remove it.
    T->IncRef();
    std::lock_guard<std::recursive_mutex> G(FListLock);
    FThreadList.push_back(T);
  } catch (...) {
    delete T;
    throw;
  }
  return T;
}

bool TMTManager::FindThread(Integer Ticket, TMTThread*& Thread) {
  std::lock_guard<std::recursive_mutex> G(FListLock);
  for (auto It = FThreadList.rbegin(); It != FThreadList.rend(); ++It)
    if ((*It)->Ticket() == Ticket) {
      Thread = *It;
      return true;
    }
  Thread = nullptr;
  return false;
}

bool TMTManager::AcquireThread(Integer Ticket, TMTThread*& Thread) {
  // Held across both the lookup and IncRef; otherwise a release in another thread could delete the
  // object in between.
  std::lock_guard<std::recursive_mutex> G(FListLock);
  if (!FindThread(Ticket, Thread)) return false;
  Thread->IncRef();
  return true;
}

void TMTManager::ReleaseThread(Integer Ticket) {
  std::lock_guard<std::recursive_mutex> G(FListLock);
  TMTThread* T;
  if (!FindThread(Ticket, T)) throw EMTThreadError(RsEReleaseOfUnusedTicket + std::to_string(Ticket));
  T->DecRef();
  // May delete the object, so T must not be used after this call.
  TryRemoveThread(T);
}

void TMTManager::TryRemoveThread(TMTThread* Thread) {
  std::lock_guard<std::recursive_mutex> G(FListLock);
  // A running thread whose count has dropped to 0 stays listed until all three conditions hold.
  if (Thread->GetStatus() != tsFinished || Thread->RefCount() > 0 || Thread->FSystemThread.load())
    return;
  auto It = std::find(FThreadList.begin(), FThreadList.end(), Thread);
  if (It == FThreadList.end()) return;
  FThreadList.erase(It);
  delete Thread;
}

// Returns 1 if a thread other than the caller is unfinished, -1 if only the caller is, and 0 if
// none is. With unfinished threads 7 and 9 and ThreadID 7, the loop notes -1 for 7 and then
// returns 1 for 9. A ThreadID of 0 turns the caller test off. A thread not yet started counts as
// unfinished.
Integer TMTManager::InternalActiveThreads(TThreadID ThreadID) {
  std::lock_guard<std::recursive_mutex> G(FListLock);
  Integer Result = 0;
  for (TMTThread* T : FThreadList) {
    TMTThreadStatus S;
    bool IsCaller = T->HasSystemThreadID(ThreadID, S);
    if (S == tsFinished) continue;
    if (ThreadID != 0 && IsCaller) {
      Result = -1;
      continue;
    }
    return 1;
  }
  return Result;
}

bool TMTManager::ActiveThreads() { return InternalActiveThreads(0) != 0; }

Integer TMTManager::ThreadCount() {
  std::lock_guard<std::recursive_mutex> G(FListLock);
  return Integer(FThreadList.size());
}

void TMTManager::TerminateThreads() {
  std::lock_guard<std::recursive_mutex> G(FListLock);
  for (TMTThread* T : FThreadList) T->Terminate();
}

void TMTManager::WaitThreads() {
  // The main thread must keep serving synchronised calls here, or workers waiting for one would
  // never finish.
  if (IsMainThread()) {
    while (ActiveThreads()) CheckSynchronize(1);
    return;
  }
  const TThreadID Me = GetCurrentThreadId();
  for (;;) {
    switch (InternalActiveThreads(Me)) {
      case 0: return;
      case 1: PollPause(); break;
      // Reached when the caller belongs to this manager and is the last one unfinished: until then
      // it polls for the others, and waiting on would mean waiting for itself.
      default: throw EMTThreadError(RsECurThreadIsPartOfManager);
    }
  }
}

}  // namespace kx
