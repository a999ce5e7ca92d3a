// Managed threads: a manager hands out ticketed, reference-counted threads
// that run one execute event, can be told to terminate (which wakes them from
// every managed wait) and can be waited for; a wait in the main thread keeps
// serving the workers' synchronised calls.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "Classes.Threads.h"
#include "KxMTConsts.h"

namespace kx {

class TMTManager;
class TMTThread;
class TMTInternalThread;
namespace mtdetail {
struct TWaitHandle;
}

using TMTEvent = TEvent<void(TMTThread* Thread)>;

class TMTThread : public TObject {
  VCL_DECLARE_CLASS(TMTThread, TObject)
 public:
  ~TMTThread() override;

  // Starts the thread (or resumes a suspended one); a thread runs once.
  void Run();
  // Requests termination: wakes the thread from any managed wait.
  void Terminate();
  // Returns once the thread has finished. The main thread keeps serving
  // synchronised calls meanwhile. Raises EMTThreadError when the thread
  // waits for itself.
  void Wait();
  // Called by the thread itself: raises EMTTerminateError once its
  // termination was requested.
  void CheckTerminate();
  // Runs Method in the main thread (directly when called there).
  void Synchronize(const TThreadMethod& Method);
  TMTThreadStatus GetStatus() const;
  String Name() const;
  void SetName(const String& Value);
  Integer Ticket() const { return FTicket; }
  TMTManager* Manager() const { return FManager; }
  // Gives back one reference at the manager.
  void Release();
  Integer IncRef() { return ++FRefCount; }
  Integer DecRef() { return --FRefCount; }
  Integer RefCount() const { return FRefCount.load(); }

  // Set before Run.
  TMTEvent OnExecute;      // in the worker
  TMTEvent OnFinished;     // in the main thread, when the thread has finished
  TMTEvent OnTerminating;  // in the worker, after OnExecute returned

  // The terminate signal the managed waits watch.
  mtdetail::TWaitHandle* TerminateHandle() const { return FTerminateSignal; }

 protected:
  friend class TMTManager;
  TMTThread(TMTManager* AManager, Integer ATicket);

 private:
  void CreateAndRun();
  void OnIntThreadExecute(TMTInternalThread* Sender);
  void OnIntThreadTerminate();
  bool HasSystemThreadID(TThreadID ID, TMTThreadStatus& Status) const;

  bool FFinished = false;                          // under FStateLock
  std::atomic<TMTInternalThread*> FSystemThread{nullptr};  // written under FStateLock
  TMTManager* FManager;
  String FName;                                    // under FStateLock
  std::atomic<Integer> FRefCount{0};
  mutable std::recursive_mutex FStateLock;
  mtdetail::TWaitHandle* FTerminateSignal;
  const Integer FTicket;
};

class TMTManager : public TObject {
  VCL_DECLARE_CLASS(TMTManager, TObject)
 public:
  TMTManager();
  // Terminates and waits for every thread, then frees them.
  ~TMTManager() override;

  TMTThread* AcquireNewThread();
  bool AcquireThread(Integer Ticket, TMTThread*& Thread);
  // Raises EMTThreadError when the ticket is not listed.
  void ReleaseThread(Integer Ticket);
  bool ActiveThreads();
  void TerminateThreads();
  // Returns when every listed thread but the caller's own has finished;
  // raises EMTThreadError when the caller's own thread is then the only
  // unfinished one.
  void WaitThreads();
  // The number of listed thread objects.
  Integer ThreadCount();

 protected:
  friend class TMTThread;
  // Makes the thread object for a ticket; descendants hand out subclasses.
  virtual TMTThread* NewThreadObject(Integer Ticket);
  Integer GenerateTicket();
  bool FindThread(Integer Ticket, TMTThread*& Thread);
  void TryRemoveThread(TMTThread* Thread);
  void OnThreadFinished(TMTThread* Thread) { TryRemoveThread(Thread); }
  Integer InternalActiveThreads(TThreadID ThreadID);
  // Diagnostic hook; empty.
  virtual void Log(const String& Text) { (void)Text; }

 private:
  std::mutex FTicketLock;
  Integer FTicketCounter = 0;
  std::vector<TMTThread*> FThreadList;  // owned, under FListLock
  std::recursive_mutex FListLock;
};

// The calling thread's managed thread; null in the main thread and in
// threads the layer did not create.
TMTThread* CurrentMTThread();
// True when the caller is the process's main thread.
bool IsMainThread();

}  // namespace kx
