// Threads and the main-thread call queue.
//
// A TThread runs Execute on its own OS thread. Synchronize hands a call to the
// main thread (the one that loaded the platform) and waits for it; Queue hands
// it over without waiting. The main thread runs those calls in
// CheckSynchronize, which the application's message loop calls whenever
// WakeMainThread tells it there is work, and which TThread::WaitFor calls
// while it waits, so a worker that synchronizes can always finish.
//
// Starting: a thread created with CreateSuspended = false starts once its
// construction is complete. C++ gives no hook for "the most derived
// constructor returned", so the start happens at the first of:
// AfterConstruction() (TClassRec::Create calls it), Start(), the creating
// thread's first blocking wait (WaitFor on any thread or kernel object,
// CheckSynchronize, Synchronize, StartPendingThreads) or its first look at
// Finished(). A constructor of a derived class must therefore neither wait
// for its own thread nor ask whether it finished.
//
// Destroying: the destructor terminates the thread and waits for it. It runs
// after the derived class's members are gone, so a derived class whose
// Execute uses its own members calls Terminate() and WaitFor() in its own
// destructor first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "System.h"

namespace vcl {

class TSyncEvent;
class THandleObject;

using TThreadID = Cardinal;
// The calling thread's OS thread id.
TThreadID GetCurrentThreadId();
// The thread that loaded the platform, recorded when the library starts.
extern TThreadID MainThreadID;

using TThreadMethod = TEvent<void()>;
using TThreadProcedure = TThreadMethod;

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread : public TObject {
  VCL_DECLARE_CLASS(TThread, TObject)
 public:
  // Raises EThread when the OS cannot create the thread.
  explicit TThread(bool CreateSuspended);
  ~TThread() override;
  void AfterConstruction() override;

  // Starts a thread created suspended; raises EThread when it already runs.
  void Start();
  // Like Start, but does nothing for a thread that already runs.
  void Resume();
  void Terminate();
  // Waits for the thread to end and returns ReturnValue. In the main thread
  // it runs synchronized calls while it waits. Raises EThread for the thread
  // itself, a thread that frees itself, and one that was never started.
  Cardinal WaitFor();

  bool Terminated() const { return FTerminated.load(); }
  // Asking whether a thread finished also starts it when its start is
  // still pending (a polling creator does not wait otherwise).
  bool Finished() const;
  bool Suspended() const;
  bool ExternalThread() const { return FExternal; }
  TThreadID ThreadID() const { return FThreadID.load(); }
  THandle Handle() const { return THandle(FThreadID.load()); }
  Integer ReturnValue() const { return FReturnValue.load(); }
  // The exception that escaped Execute (or OnTerminate), kept until the
  // thread object is destroyed; null when there was none.
  Exception* FatalException() const;
  bool FreeOnTerminate() const { return FFreeOnTerminate.load(); }
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate.store(Value); }
  // Runs in the main thread after Execute has returned.
  TNotifyEvent OnTerminate() const;
  void SetOnTerminate(const TNotifyEvent& Handler);
  // Advisory: applied as the thread's nice value where the OS allows it.
  TThreadPriority Priority() const { return FPriority.load(); }
  void SetPriority(TThreadPriority Value);
  // Signalled once the thread has ended, for waits on several objects.
  THandleObject& WaitObject();

  // Runs Method in the main thread and waits for it; an exception it raises
  // is raised again in the caller. Called in the main thread, runs Method
  // directly.
  void Synchronize(const TThreadMethod& Method) { Synchronize(this, Method); }
  static void Synchronize(TThread* AThread, const TThreadMethod& Method);
  // Hands Method to the main thread without waiting (runs it directly when
  // called in the main thread).
  void Queue(const TThreadMethod& Method) { Queue(this, Method); }
  static void Queue(TThread* AThread, const TThreadMethod& Method);
  // Drops queued (not yet run) calls of AThread / of Method.
  static void RemoveQueuedEvents(TThread* AThread, const TThreadMethod& Method);
  static void RemoveQueuedEvents(TThread* AThread);
  static void RemoveQueuedEvents(const TThreadMethod& Method);

  // The TThread running the caller; threads not made by TThread get an
  // object of their own (ExternalThread true) that lives as long as they do.
  static TThread* CurrentThread();
  static bool CheckTerminated() { return CurrentThread()->Terminated(); }
  // Names a thread for debuggers and ps (the OS keeps 15 bytes).
  static void NameThreadForDebugging(const String& ThreadName, TThreadID ThreadID = TThreadID(-1));

 protected:
  virtual void Execute() = 0;
  // Called in the thread after Execute; runs OnTerminate in the main thread.
  virtual void DoTerminate();
  // Called by Terminate after the flag is set.
  virtual void TerminatedSet() {}
  void SetReturnValue(Integer Value) { FReturnValue.store(Value); }

 private:
  struct TExternalTag {};
  friend class TExternalThread;
  friend void StartPendingThreads();
  explicit TThread(TExternalTag);

  void Run();
  void OpenGate(bool RunExecute);
  void WaitUntilDone();
  void KeepFatalException(std::exception_ptr Error);

  std::thread FThread;
  mutable std::mutex FLock;
  std::condition_variable FGateChanged;
  bool FGateOpen = false;      // under FLock
  bool FRunExecute = false;    // under FLock
  bool FCreateSuspended = false;
  bool FExternal = false;
  TThreadID FCreatorID = 0;
  std::atomic<TThreadID> FThreadID{0};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FFreeOnTerminate{false};
  std::atomic<Integer> FReturnValue{0};
  std::atomic<TThreadPriority> FPriority{tpNormal};
  std::unique_ptr<Exception> FFatalException;  // written by the thread only
  std::atomic<Exception*> FFatalPublished{nullptr};
  TNotifyEvent FOnTerminate;  // under FLock
  std::unique_ptr<TSyncEvent> FDone;
  std::mutex FJoinLock;
};

// Runs the calls waiting for the main thread; with Timeout > 0 first waits
// up to that many milliseconds for one to arrive. Returns true if any ran.
// Raises EThread outside the main thread. A queued call that raises stops
// the run: the exception propagates and the remaining calls stay queued.
bool CheckSynchronize(Integer Timeout = 0);
// Signalled while calls wait for the main thread: main-thread waits include
// it and call CheckSynchronize when it fires.
TSyncEvent& SyncEvent();
// Called (with the handing-over thread as Sender, or null) whenever a call is
// handed to the main thread: the application wakes its message loop here.
void SetWakeMainThread(const TNotifyEvent& Handler);
TNotifyEvent GetWakeMainThread();
// Starts the threads the caller created not suspended whose start is still
// pending (see the top of this file). Blocking waits call it; so should any
// other routine that blocks the calling thread.
void StartPendingThreads();

}  // namespace vcl
