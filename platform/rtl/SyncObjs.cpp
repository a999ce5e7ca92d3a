/*
 * Implements blocking primitives on top of the C++ standard library: a re-entrant lock,
 * process-local events, mutexes and semaphores, and a reader/writer lock. Each event, mutex or
 * semaphore holds a shared TKernelObject, and one global lock guards the state of them all. Waits
 * funnel into WaitForKernelObjects, which tests objects with Ready, consumes them with Take, and
 * otherwise sleeps on a per-call TWaiter that the setters and releasers notify. Threads also keep
 * a thread-local list of the mutexes they own, so that a thread's end can mark them abandoned. The
 * critical section and the reader/writer lock use their own locks and cannot join multi-object
 * waits.
 */
#include "SyncObjs.h"

#include <algorithm>
#include <chrono>

#include "Classes.Threads.h"

namespace vcl {

namespace {
// The default factory would read a bool first parameter as an owner pointer.
template <class T>
TObject* NewDefault(TObject*) {
  return new T();
}
}  // namespace

// The classes whose constructors begin with a bool register NewDefault as their factory, which
// ignores the pointer it receives and uses the default arguments.
VCL_CLASS(ESyncObjectException, Exception)
VCL_CLASS(TSynchroObject, TObject)
VCL_CLASS(TCriticalSection, TSynchroObject)
VCL_CLASS(THandleObject, TSynchroObject)
VCL_CLASS_EX(TSyncEvent, THandleObject, &NewDefault<TSyncEvent>, (void)0)
VCL_CLASS(TSimpleEvent, TSyncEvent)
VCL_CLASS_EX(TMutex, THandleObject, &NewDefault<TMutex>, (void)0)
VCL_CLASS(TSemaphore, THandleObject)
VCL_CLASS(TMultiReadExclusiveWriteSynchronizer, TObject)

TWaitResult TSynchroObject::WaitFor(Cardinal) { return wrError; }

// ---------------------------------------------------------------------------
// TCriticalSection
// ---------------------------------------------------------------------------
void TCriticalSection::Acquire() {
  // The lock comes first because FDepth is a plain integer: only the thread holding FLock may
  // change it.
  FLock.lock();
  FOwner.store(GetCurrentThreadId());
  ++FDepth;
}

void TCriticalSection::Release() {
  // Unlocking a mutex the caller does not hold is undefined behaviour, so
  // catch the unbalanced Leave here rather than corrupt the lock.
  if (FOwner.load() != GetCurrentThreadId())
    throw ESyncObjectException("Critical section released by a thread that does not own it");
  // The owner is cleared before the unlock; done afterwards, it could wipe the id the next owner
  // has just stored. After two Acquires the first Release takes FDepth from 2 to 1 and keeps the
  // owner, the second reaches 0 and clears it.
  if (--FDepth == 0) FOwner.store(0);
  FLock.unlock();
}

bool TCriticalSection::TryEnter() {
  // Also succeeds when the caller already owns the lock, since FLock is recursive, so a successful
  // TryEnter needs its own Release.
  if (!FLock.try_lock()) return false;
  FOwner.store(GetCurrentThreadId());
  ++FDepth;
  return true;
}

TWaitResult TCriticalSection::WaitFor(Cardinal Timeout) {
  // INFINITE needs its own branch: passed on as milliseconds it would be a finite limit of about
  // 49.7 days.
  if (Timeout == INFINITE) {
    Acquire();
    return wrSignaled;
  }
  if (!FLock.try_lock_for(std::chrono::milliseconds(Timeout))) return wrTimeout;
  FOwner.store(GetCurrentThreadId());
  ++FDepth;
  return wrSignaled;
}

// ---------------------------------------------------------------------------
// Kernel objects
// ---------------------------------------------------------------------------
enum TKernelKind { kkEvent, kkMutex, kkSemaphore };

namespace {
// One per waiting call, on that call's stack. The same TWaiter is listed in every object waited
// on, so a change to one of them is enough to wake the call.
struct TWaiter {
  std::condition_variable Wake;
};

// One lock for every kernel object keeps waits on several objects (and the
// all-or-nothing acquisition of WaitAll) simple and free of lock ordering.
std::mutex& KernelLock() {
  // Allocated once and never freed, so thread-local destructors such as ~TOwnedMutexes can still
  // lock it during shutdown.
  static auto* M = new std::mutex;
  return *M;
}

// Maps a name to its shared state. The weak pointers mean the table alone does not keep an object
// alive. Access it under KernelLock.
std::unordered_map<String, std::weak_ptr<TKernelObject>>& NamedObjects() {
  static auto* M = new std::unordered_map<String, std::weak_ptr<TKernelObject>>;
  return *M;
}

std::atomic<THandle> NextHandle{1};
}  // namespace

// Shared state of one event, mutex or semaphore; Kind decides which fields matter. Signaled and
// ManualReset serve events, Count and MaxCount semaphores, and Owner, Recursion and Abandoned
// mutexes.
struct TKernelObject {
  TKernelKind Kind = kkEvent;
  String Name;
  bool ManualReset = false;
  bool Signaled = false;
  Integer Count = 0, MaxCount = 0;
  // Zero means the mutex is free.
  TThreadID Owner = 0;
  Integer Recursion = 0;
  bool Abandoned = false;
  // Raw pointers to stack objects; they stay valid because a wait removes its entry under
  // KernelLock before it returns.
  std::vector<TWaiter*> Waiters;

  // All under KernelLock.
  void WakeWaiters() {
    // Wakes every waiting call, not just one. Each rechecks under KernelLock, so for an auto-reset
    // event the first to run takes the signal and the rest sleep again.
    for (TWaiter* W : Waiters) W->Wake.notify_one();
  }
  // Tests without changing anything, which lets a wait for all objects check the whole set before
  // it takes the first.
  bool Ready(TThreadID Me) const {
    switch (Kind) {
      case kkEvent: return Signaled;
      case kkSemaphore: return Count > 0;
      case kkMutex: return Owner == 0 || Owner == Me;
    }
    return false;
  }
  // Takes the object for the caller; true when it was abandoned.
  bool Take(TThreadID Me, const std::shared_ptr<TKernelObject>& Self);
};

namespace {
// Mutexes the current thread owns, so that its end can abandon them.
struct TOwnedMutexes {
  std::vector<std::weak_ptr<TKernelObject>> List;
  // Runs when the thread ends. Mutexes it still owns become free and flagged, so the next taker
  // gets wrAbandoned. Expired entries, whose state is already gone, are skipped.
  ~TOwnedMutexes() {
    std::lock_guard<std::mutex> G(KernelLock());
    TThreadID Me = GetCurrentThreadId();
    for (auto& W : List)
      if (auto K = W.lock(); K && K->Owner == Me) {
        K->Owner = 0;
        K->Recursion = 0;
        K->Abandoned = true;
        K->WakeWaiters();
      }
  }
};

TOwnedMutexes& OwnedMutexes() {
  thread_local TOwnedMutexes Owned;
  return Owned;
}

// Drops K from the calling thread's list, along with entries whose objects no longer exist. Call
// it under KernelLock.
void ForgetOwned(const TKernelObject* K) {
  auto& L = OwnedMutexes().List;
  L.erase(std::remove_if(L.begin(), L.end(),
                         [K](const std::weak_ptr<TKernelObject>& W) {
                           auto P = W.lock();
                           return !P || P.get() == K;
                         }),
          L.end());
}
}  // namespace

// Call only under KernelLock and after Ready returned true, because Take does not check again.
bool TKernelObject::Take(TThreadID Me, const std::shared_ptr<TKernelObject>& Self) {
  switch (Kind) {
    case kkEvent:
      if (!ManualReset) Signaled = false;
      return false;
    case kkSemaphore:
      --Count;
      return false;
    case kkMutex: {
      // Only the first acquisition enters the mutex in the thread's list; nested ones just raise
      // Recursion, so the list holds it once per ownership.
      if (Owner == 0) {
        Owner = Me;
        Recursion = 0;
        OwnedMutexes().List.push_back(Self);
      }
      ++Recursion;
      // Reading and clearing the flag together means just one taker is told of the abandonment.
      bool WasAbandoned = Abandoned;
      Abandoned = false;
      return WasAbandoned;
    }
  }
  return false;
}

// Loops over test, take and sleep with KernelLock held except while sleeping. Because the test and
// the registration happen under the same lock, a signal cannot slip in between them unnoticed.
TWaitResult THandleObject::WaitForKernelObjects(const std::vector<std::shared_ptr<TKernelObject>>& Objs,
                                                Cardinal Timeout, bool AAll, Integer& SignaledIndex) {
  SignaledIndex = -1;
  if (Objs.empty() || std::find(Objs.begin(), Objs.end(), nullptr) != Objs.end()) return wrError;
  StartPendingThreads();
  const TThreadID Me = GetCurrentThreadId();
  // Fixed once, so wake-ups that find nothing ready do not lengthen the wait. It is not used when
  // Timeout is INFINITE.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout);
  TWaiter W;
  std::unique_lock<std::mutex> L(KernelLock());
  bool Registered = false, Expired = false;
  // Removes W from each object on any exit, exceptions included. It is declared after L and so
  // destroyed before L unlocks, which keeps the Waiters lists under KernelLock.
  struct TUnregister {
    const std::vector<std::shared_ptr<TKernelObject>>& Objs;
    TWaiter* W;
    bool& Registered;
    ~TUnregister() {
      if (!Registered) return;
      for (auto& K : Objs) K->Waiters.erase(std::remove(K->Waiters.begin(), K->Waiters.end(), W), K->Waiters.end());
    }
  } Unregister{Objs, &W, Registered};

  for (;;) {
    if (AAll) {
      bool AllReady = std::all_of(Objs.begin(), Objs.end(), [Me](auto& K) { return K->Ready(Me); });
      if (AllReady) {
        Integer FirstAbandoned = -1;
        // Take stands left of && so that it runs for every object, even after an abandoned one was
        // found. If the mutexes at 1 and 2 were both abandoned, both are taken and index 1 is
        // reported.
        for (size_t I = 0; I < Objs.size(); ++I)
          if (Objs[I]->Take(Me, Objs[I]) && FirstAbandoned < 0) FirstAbandoned = Integer(I);
        SignaledIndex = FirstAbandoned >= 0 ? FirstAbandoned : 0;
        return FirstAbandoned >= 0 ? wrAbandoned : wrSignaled;
      }
    } else {
      // The lowest index wins and only that object is consumed: with 1 and 2 both signalled, 1 is
      // taken and 2 stays signalled.
      for (size_t I = 0; I < Objs.size(); ++I)
        if (Objs[I]->Ready(Me)) {
          SignaledIndex = Integer(I);
          return Objs[I]->Take(Me, Objs[I]) ? wrAbandoned : wrSignaled;
        }
    }
    // A zero Timeout polls once without sleeping. After an expired sleep the loop tests once more
    // before it gets here, so a signal arriving right at the deadline still counts.
    if (Timeout == 0 || Expired) return wrTimeout;
    if (!Registered) {
      for (auto& K : Objs) K->Waiters.push_back(&W);
      Registered = true;
    }
    if (Timeout == INFINITE)
      W.Wake.wait(L);
    else
      Expired = W.Wake.wait_until(L, Deadline) == std::cv_status::timeout;
  }
}

TWaitResult THandleObject::WaitForMultiple(const THandleObjectArray& HandleObjs, Cardinal Timeout,
                                           bool AAll, Integer& SignaledIndex) {
  std::vector<std::shared_ptr<TKernelObject>> Objs;
  Objs.reserve(HandleObjs.size());
  // A null entry becomes a null state, which makes the whole wait return wrError.
  for (THandleObject* H : HandleObjs) Objs.push_back(H ? H->FKernel : nullptr);
  return WaitForKernelObjects(Objs, Timeout, AAll, SignaledIndex);
}

TWaitResult THandleObject::WaitForMultiple(const THandleObjectArray& HandleObjs, Cardinal Timeout,
                                           bool AAll, THandleObject*& SignaledObj) {
  Integer Index = -1;
  TWaitResult R = WaitForMultiple(HandleObjs, Timeout, AAll, Index);
  SignaledObj = Index >= 0 ? HandleObjs[size_t(Index)] : nullptr;
  return R;
}

THandleObject::~THandleObject() = default;

TWaitResult THandleObject::WaitFor(Cardinal Timeout) {
  Integer Index;
  TWaitResult R = WaitForKernelObjects({FKernel}, Timeout, false, Index);
  if (R == wrError) FLastError = 6;  // the OS's "invalid handle"
  return R;
}

// Init runs only for newly made state. When the name already exists, the existing state stands and
// the constructor's initial values are ignored.
void THandleObject::Attach(const String& Name, int Kind,
                           const std::function<void(TKernelObject&)>& Init) {
  FHandle = NextHandle.fetch_add(1);
  std::lock_guard<std::mutex> G(KernelLock());
  if (!Name.empty()) {
    auto It = NamedObjects().find(Name);
    if (It != NamedObjects().end()) {
      if (auto K = It->second.lock()) {
        if (K->Kind != Kind)
          throw ESyncObjectException("The name '" + Name + "' is used by a synchronisation object of another kind");
        FKernel = K;
        FLastError = 183;  // the OS's "already exists"
        return;
      }
    }
  }
  FKernel = std::make_shared<TKernelObject>();
  FKernel->Kind = TKernelKind(Kind);
  FKernel->Name = Name;
  Init(*FKernel);
  // Also overwrites an expired entry left under the same name.
  if (!Name.empty()) NamedObjects()[Name] = FKernel;
  // drop names whose objects are gone, so the table does not grow forever
  for (auto It = NamedObjects().begin(); It != NamedObjects().end();)
    It = It->second.expired() ? NamedObjects().erase(It) : std::next(It);
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
TSyncEvent::TSyncEvent(bool ManualReset, bool InitialState, const String& Name) {
  Attach(Name, kkEvent, [&](TKernelObject& K) {
    K.ManualReset = ManualReset;
    K.Signaled = InitialState;
  });
}

// The signal is a flag, not a count: setting an auto-reset event twice before anyone waits
// releases one wait only. With no waiter the flag stays set for the next one.
void TSyncEvent::SetEvent() {
  std::lock_guard<std::mutex> G(KernelLock());
  FKernel->Signaled = true;
  FKernel->WakeWaiters();
}

// Nobody is woken, since a reset cannot make a wait succeed.
void TSyncEvent::ResetEvent() {
  std::lock_guard<std::mutex> G(KernelLock());
  FKernel->Signaled = false;
}

// ---------------------------------------------------------------------------
// Mutexes and semaphores
// ---------------------------------------------------------------------------
TMutex::TMutex(bool InitialOwner, const String& Name) {
  bool Created = false;
  // Created stays false when the name already existed, and InitialOwner then has no effect.
  Attach(Name, kkMutex, [&](TKernelObject&) { Created = true; });
  if (InitialOwner && Created) {
    std::lock_guard<std::mutex> G(KernelLock());
    FKernel->Take(GetCurrentThreadId(), FKernel);
  }
}

void TMutex::Acquire() {
  // wrAbandoned counts as success here: the caller owns the mutex but is not told that its former
  // owner ended without releasing it.
  if (WaitFor(INFINITE) == wrError) throw ESyncObjectException("Cannot acquire the mutex");
}

void TMutex::Release() {
  std::lock_guard<std::mutex> G(KernelLock());
  TKernelObject& K = *FKernel;
  if (K.Owner != GetCurrentThreadId())
    throw ESyncObjectException("Mutex released by a thread that does not own it");
  // Inner releases only lower the count; the mutex becomes free, and waiters are woken, with the
  // outermost one.
  if (--K.Recursion > 0) return;
  K.Owner = 0;
  ForgetOwned(&K);
  K.WakeWaiters();
}

TSemaphore::TSemaphore(Integer InitialCount, Integer MaximumCount, const String& Name) {
  if (MaximumCount <= 0 || InitialCount < 0 || InitialCount > MaximumCount)
    throw ESyncObjectException("Invalid semaphore counts: initial " + std::to_string(InitialCount) +
                               ", maximum " + std::to_string(MaximumCount));
  Attach(Name, kkSemaphore, [&](TKernelObject& K) {
    K.Count = InitialCount;
    K.MaxCount = MaximumCount;
  });
}

void TSemaphore::Acquire() {
  if (WaitFor(INFINITE) == wrError) throw ESyncObjectException("Cannot acquire the semaphore");
}

Integer TSemaphore::Release(Integer AReleaseCount) {
  std::lock_guard<std::mutex> G(KernelLock());
  TKernelObject& K = *FKernel;
  // Comparing with the remaining room avoids overflow in the sum. With a maximum of 5 and a count
  // of 3, releasing 2 returns 3 and leaves 5, while releasing 3 raises.
  if (AReleaseCount <= 0 || AReleaseCount > K.MaxCount - K.Count)
    throw ESyncObjectException("Semaphore release of " + std::to_string(AReleaseCount) +
                               " would pass its maximum count of " + std::to_string(K.MaxCount));
  Integer Previous = K.Count;
  K.Count += AReleaseCount;
  K.WakeWaiters();
  return Previous;
}

// ---------------------------------------------------------------------------
// TMultiReadExclusiveWriteSynchronizer
// ---------------------------------------------------------------------------
void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
  const TThreadID Me = GetCurrentThreadId();
  std::unique_lock<std::mutex> L(FLock);
  auto It = FReads.find(Me);
  // A thread that already reads or writes nests without waiting: making it
  // queue behind a waiting writer would deadlock against itself.
  if (FWriter == Me || It != FReads.end()) {
    // A writer that reads is recorded in FReads but not in FActiveReaders, which excludes the
    // writer.
    ++FReads[Me];
    return;
  }
  // Waiting writers also hold back new readers, so a steady stream of readers cannot starve a
  // writer.
  FChanged.wait(L, [&] { return FWriter == 0 && FWaitingWriters == 0; });
  FReads[Me] = 1;
  ++FActiveReaders;
}

void TMultiReadExclusiveWriteSynchronizer::EndRead() {
  const TThreadID Me = GetCurrentThreadId();
  std::lock_guard<std::mutex> G(FLock);
  auto It = FReads.find(Me);
  if (It == FReads.end()) throw ESyncObjectException("EndRead without a matching BeginRead");
  if (--It->second > 0) return;
  FReads.erase(It);
  // The writer's own reads were never counted as active, so there is no share to give back.
  if (FWriter != Me) {
    --FActiveReaders;
    FChanged.notify_all();
  }
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite() {
  const TThreadID Me = GetCurrentThreadId();
  std::unique_lock<std::mutex> L(FLock);
  if (FWriter == Me) {
    ++FWriteDepth;
    return true;
  }
  const Cardinal Seen = FRevision;
  // A reader asking to write gives up its read share while it waits, so two
  // readers promoting at once cannot block each other; its nesting count
  // stays recorded and the share comes back with EndWrite.
  const bool Reading = FReads.count(Me) > 0;
  if (Reading) {
    --FActiveReaders;
    FChanged.notify_all();
  }
  ++FWaitingWriters;
  FChanged.wait(L, [&] { return FWriter == 0 && FActiveReaders == 0; });
  --FWaitingWriters;
  FWriter = Me;
  FWriteDepth = 1;
  ++FRevision;
  // True when no other writer got in since entry. With Seen at 4, going straight in gives 5 and
  // true; another writer in between makes it 6 and false.
  return FRevision == Seen + 1;
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite() {
  const TThreadID Me = GetCurrentThreadId();
  std::lock_guard<std::mutex> G(FLock);
  if (FWriter != Me) throw ESyncObjectException("EndWrite without a matching BeginWrite");
  if (--FWriteDepth > 0) return;
  FWriter = 0;
  // A thread that still has reads open goes on as an active reader, whether it read before or
  // during the write. This happens under the same lock that clears FWriter, so no writer can slip
  // in between.
  if (FReads.count(Me)) ++FActiveReaders;
  FChanged.notify_all();
}

Cardinal TMultiReadExclusiveWriteSynchronizer::RevisionLevel() const {
  std::lock_guard<std::mutex> G(FLock);
  return FRevision;
}

}  // namespace vcl
