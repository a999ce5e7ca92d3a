/*
 * Runs TThread and the synchronisation objects with real threads and checks what each side
 * observes. Worker bodies are lambdas carried by TFnThread, and RunConcurrently starts several of
 * them for the contention tests. The test itself plays the main thread: a worker's synchronized
 * call runs only when the test serves it, by CheckSynchronize or while waiting for the thread. A
 * thread not created suspended starts once its creator waits or looks at Finished, so a test can
 * finish its setup first. Workers report through captured locals, which therefore have to outlive
 * them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Classes.Threads.h"
#include "SyncObjs.h"

using namespace vcl;

namespace {

// A thread running a function; the destructor waits for it before the
// function object goes away.
class TFnThread : public TThread {
 public:
  // FBody is set only after the base constructor has returned, so Execute must not begin before
  // construction is complete.
  explicit TFnThread(std::function<void(TFnThread&)> Body, bool Suspended = false)
      : TThread(Suspended), FBody(std::move(Body)) {}
  // The wait has to happen here: once this destructor ends, FBody and the Execute override are
  // gone while the thread might still use them. A thread still suspended is skipped because
  // WaitFor throws on it.
  ~TFnThread() override {
    if (!FreeOnTerminate() && !Suspended()) {
      Terminate();
      WaitFor();
    }
  }
  using TThread::SetReturnValue;

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(TFnThread&)> FBody;
};

// Runs Body on Count threads at once and waits for all of them.
void RunConcurrently(int Count, const std::function<void(int)>& Body) {
  std::vector<std::unique_ptr<TFnThread>> Threads;
  for (int I = 0; I < Count; ++I)
    Threads.push_back(std::make_unique<TFnThread>([&Body, I](TFnThread&) { Body(I); }));
  for (auto& T : Threads) T->WaitFor();
}

}  // namespace

// ---------------------------------------------------------------------------
// TThread
// ---------------------------------------------------------------------------
TEST(Thread, SynchronizeRunsInMainThreadServedByCheckSynchronize) {
  ASSERT_EQ(GetCurrentThreadId(), MainThreadID);
  std::vector<TThreadID> RanIn;
  TFnThread T([&](TFnThread& Self) {
    for (int I = 0; I < 3; ++I)
      Self.Synchronize(TThreadMethod([&] { RanIn.push_back(GetCurrentThreadId()); }));
  });
  // Each of the three Synchronize calls blocks the worker until this thread serves it, so the loop
  // has to keep calling CheckSynchronize; merely polling Finished would never end.
  T.AfterConstruction();
  while (!T.Finished()) CheckSynchronize(10);
  T.WaitFor();
  ASSERT_EQ(RanIn.size(), 3u);
  for (TThreadID Id : RanIn) EXPECT_EQ(Id, MainThreadID);
  // In the main thread Synchronize runs the call directly.
  bool Direct = false;
  TThread::Synchronize(nullptr, TThreadMethod([&] { Direct = true; }));
  EXPECT_TRUE(Direct);
}

TEST(Thread, SynchronizeRaisesTheCallsExceptionInTheWorker) {
  String Caught;
  TFnThread T([&](TFnThread& Self) {
    try {
      Self.Synchronize(TThreadMethod([] { throw EConvertError("bad value"); }));
    } catch (const EConvertError& E) {
      Caught = E.Message();
    }
  });
  T.WaitFor();  // serves the call while waiting
  EXPECT_EQ(Caught, "bad value");
  // The worker caught the exception inside its body, so nothing escaped Execute to be kept.
  EXPECT_EQ(T.FatalException(), nullptr);
}

// Whatever escapes Execute ends up as an exception object on the thread. A std::exception keeps
// its text but is no EConvertError, and a thrown int, having no text, gets a fixed message.
TEST(Thread, FatalExceptionIsKept) {
  struct TCase {
    std::function<void()> Raise;
    const char* Message;
    bool IsConvertError;
  } Cases[] = {
      {[] { throw EConvertError("not a number"); }, "not a number", true},
      {[] { throw std::runtime_error("plain"); }, "plain", false},
      {[] { throw 42; }, "Unknown exception in thread", false},
  };
  for (auto& C : Cases) {
    TFnThread T([&](TFnThread&) { C.Raise(); });
    T.WaitFor();
    ASSERT_NE(T.FatalException(), nullptr) << C.Message;
    EXPECT_EQ(T.FatalException()->Message(), C.Message);
    EXPECT_EQ(Is<EConvertError>(T.FatalException()), C.IsConvertError);
    EXPECT_TRUE(T.Finished());
  }
}

TEST(Thread, OnTerminateRunsInMainThreadAndSeesTheResult) {
  TThreadID RanIn = 0;
  TObject* Sender = nullptr;
  bool SawFatal = false;
  // The return value is set before the exception, and WaitFor still delivers that 7 although
  // Execute did not end normally.
  TFnThread T([](TFnThread& Self) {
    Self.SetReturnValue(7);
    throw EAbort("stopped");
  });
  // The handler runs in this thread while WaitFor serves it, so the plain locals it writes need no
  // locking.
  T.SetOnTerminate(TNotifyEvent([&](TObject* S) {
    RanIn = GetCurrentThreadId();
    Sender = S;
    SawFatal = static_cast<TThread*>(S)->FatalException() != nullptr;
  }));
  EXPECT_EQ(T.WaitFor(), 7u);
  EXPECT_EQ(RanIn, MainThreadID);
  EXPECT_EQ(Sender, &T);
  EXPECT_TRUE(SawFatal);
}

TEST(Thread, FreeOnTerminateDeletesItself) {
  // Signalled from the destructor, this event is the only way to learn of the deletion, as the
  // object cannot be asked. It is declared outside the thread object so that it outlives it.
  TSimpleEvent Destroyed;
  struct TSelfFreeing : TThread {
    TSimpleEvent& Gone;
    explicit TSelfFreeing(TSimpleEvent& G) : TThread(true), Gone(G) { SetFreeOnTerminate(true); }
    ~TSelfFreeing() override { Gone.SetEvent(); }
    void Execute() override {}
  };
  auto* T = new TSelfFreeing(Destroyed);
  EXPECT_THROW(T->WaitFor(), EThread);
  // From here on the thread may delete itself at any moment, so T must not be used again.
  T->Start();
  EXPECT_EQ(Destroyed.WaitFor(5000), wrSignaled);
}

TEST(Thread, StartRules) {
  std::atomic<int> Runs{0};
  {
    // Created suspended: nothing runs until Start; waiting first is an error.
    TFnThread T([&](TFnThread&) { ++Runs; }, true);
    EXPECT_TRUE(T.Suspended());
    EXPECT_NE(T.ThreadID(), 0u);
    EXPECT_THROW(T.WaitFor(), EThread);
    T.Start();
    EXPECT_THROW(T.Start(), EThread);
    T.WaitFor();
    EXPECT_EQ(Runs, 1);
  }
  {
    // Not suspended: starts once the creating thread waits.
    TFnThread T([&](TFnThread&) { ++Runs; });
    T.WaitFor();
    EXPECT_EQ(Runs, 2);
  }
  {
    // ... or looks at Finished.
    TFnThread T([&](TFnThread&) { ++Runs; });
    while (!T.Finished()) std::this_thread::yield();
    EXPECT_EQ(Runs, 3);
  }
  {
    // Never started: destroying it does not run Execute.
    TFnThread T([&](TFnThread&) { ++Runs; }, true);
  }
  // The count is still 3 from the blocks above, since the destructor neither started nor waited
  // for the suspended thread.
  EXPECT_EQ(Runs, 3);
}

TEST(Thread, DestructorTerminatesAndWaits) {
  TSimpleEvent Running;
  std::atomic<bool> SawTerminate{false};
  {
    // The body synchronizes until it sees Terminated, so the destructor must both set that flag
    // and serve calls while it waits. A wait that only blocked would deadlock with the worker.
    TFnThread T([&](TFnThread& Self) {
      Running.SetEvent();
      while (!Self.Terminated()) TThread::Synchronize(&Self, TThreadMethod([] {}));
      SawTerminate = true;
    });
    // Makes sure the body is running before the scope closes and the destructor terminates it.
    ASSERT_EQ(Running.WaitFor(5000), wrSignaled);
  }
  EXPECT_TRUE(SawTerminate);
}

TEST(Thread, QueueDoesNotBlockAndQueuedCallsCanBeRemoved) {
  TSimpleEvent Queued;
  std::vector<int> Ran;
  TFnThread T([&](TFnThread& Self) {
    Self.Queue(TThreadMethod([&] { Ran.push_back(1); }));
    Self.Queue(TThreadMethod([&] { Ran.push_back(2); }));
    Queued.SetEvent();
  });
  ASSERT_EQ(Queued.WaitFor(5000), wrSignaled);
  // Both Queue calls have returned, yet nothing ran: waiting for an event does not serve the
  // queue. CheckSynchronize then runs the calls in the order they were queued.
  EXPECT_TRUE(Ran.empty());
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(Ran, (std::vector<int>{1, 2}));

  TSimpleEvent Again;
  TFnThread U([&](TFnThread& Self) {
    Self.Queue(TThreadMethod([&] { Ran.push_back(3); }));
    Again.SetEvent();
  });
  ASSERT_EQ(Again.WaitFor(5000), wrSignaled);
  // Drops the call that U queued, so CheckSynchronize finds no work and returns false, and Ran
  // keeps its two entries.
  TThread::RemoveQueuedEvents(&U);
  EXPECT_FALSE(CheckSynchronize());
  EXPECT_EQ(Ran.size(), 2u);
}

TEST(Thread, WakeMainThreadAndCheckSynchronizeOutsideMainThread) {
  std::atomic<TObject*> WokenBy{nullptr};
  SetWakeMainThread(TNotifyEvent([&](TObject* S) { WokenBy = S; }));
  bool Raised = false;
  TFnThread T([&](TFnThread& Self) {
    try {
      CheckSynchronize();
    } catch (const EThread&) {
      Raised = true;
    }
    Self.Synchronize(TThreadMethod([] {}));
  });
  T.WaitFor();
  // The handler refers to a local of this test, so it must be removed before that local goes away.
  SetWakeMainThread(nullptr);
  EXPECT_TRUE(Raised);
  EXPECT_EQ(WokenBy.load(), &T);
}

TEST(Thread, CurrentThread) {
  // The main thread was not started through TThread but still has an object, marked external, and
  // asking again gives the same one.
  TThread* Main = TThread::CurrentThread();
  EXPECT_TRUE(Main->ExternalThread());
  EXPECT_EQ(Main->ThreadID(), MainThreadID);
  EXPECT_EQ(TThread::CurrentThread(), Main);
  TThread* Seen = nullptr;
  TFnThread T([&](TFnThread&) { Seen = TThread::CurrentThread(); });
  T.WaitFor();
  EXPECT_EQ(Seen, &T);
}

// ---------------------------------------------------------------------------
// Synchronisation objects
// ---------------------------------------------------------------------------
TEST(SyncObjs, CriticalSectionIsRecursiveAndExclusive) {
  TCriticalSection CS;
  CS.Enter();
  CS.Enter();
  // Starts as true so that the check below fails if the worker never ran.
  bool OtherGotIt = true;
  TFnThread T([&](TFnThread&) {
    OtherGotIt = CS.TryEnter();
    EXPECT_THROW(CS.Leave(), ESyncObjectException);
  });
  T.WaitFor();
  EXPECT_FALSE(OtherGotIt);
  // Two Enter calls need two Leave calls; the third has no owner left and throws.
  CS.Leave();
  CS.Leave();
  EXPECT_THROW(CS.Leave(), ESyncObjectException);

  // A plain integer, so any overlap in the section could lose an increment and leave less than 4 *
  // 2000 = 8000.
  Int64 Counter = 0;
  RunConcurrently(4, [&](int) {
    for (int I = 0; I < 2000; ++I) {
      CS.Acquire();
      ++Counter;
      CS.Release();
    }
  });
  EXPECT_EQ(Counter, 8000);
}

TEST(SyncObjs, EventResetModes) {
  TSyncEvent Manual(true, false);
  EXPECT_EQ(Manual.WaitFor(0), wrTimeout);
  Manual.SetEvent();
  EXPECT_EQ(Manual.WaitFor(0), wrSignaled);
  EXPECT_EQ(Manual.WaitFor(0), wrSignaled);
  Manual.ResetEvent();
  EXPECT_EQ(Manual.WaitFor(10), wrTimeout);

  // An auto-reset event lets exactly one waiter through per SetEvent.
  TSyncEvent Auto(false, false);
  TSemaphore Passed(0, 4);
  std::atomic<int> Through{0};
  std::vector<std::unique_ptr<TFnThread>> Waiters;
  for (int I = 0; I < 4; ++I)
    Waiters.push_back(std::make_unique<TFnThread>([&](TFnThread&) {
      if (Auto.WaitFor(10000) == wrSignaled) ++Through;
      Passed.Release();
    }));
  StartPendingThreads();
  for (int I = 1; I <= 4; ++I) {
    Auto.SetEvent();
    ASSERT_EQ(Passed.WaitFor(5000), wrSignaled);
    EXPECT_EQ(Through, I);
  }
  EXPECT_EQ(Auto.WaitFor(0), wrTimeout);
}

TEST(SyncObjs, NamedObjectsShareState) {
  TSyncEvent A(true, false, "kx-test-event");
  TSyncEvent B(false, true, "kx-test-event");  // opens A: its arguments are ignored
  EXPECT_EQ(B.LastError(), 183);
  A.SetEvent();
  EXPECT_EQ(B.WaitFor(0), wrSignaled);
  EXPECT_EQ(B.WaitFor(0), wrSignaled);  // still manual-reset
  // The name already belongs to an event, so a mutex cannot be created under it.
  EXPECT_THROW(TMutex(false, "kx-test-event"), ESyncObjectException);
}

TEST(SyncObjs, SemaphoreCountsAndLimits) {
  EXPECT_THROW(TSemaphore(2, 1), ESyncObjectException);
  EXPECT_THROW(TSemaphore(0, 0), ESyncObjectException);
  TSemaphore S(0, 3);
  // Release returns the count before the call. The refused one (2 + 2 > 3) adds nothing, so the
  // next still reports 2 and exactly three waits succeed.
  EXPECT_EQ(S.Release(2), 0);
  EXPECT_THROW(S.Release(2), ESyncObjectException);  // would pass the maximum
  EXPECT_EQ(S.Release(1), 2);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(S.WaitFor(0), wrSignaled);
  EXPECT_EQ(S.WaitFor(0), wrTimeout);

  // Never more than the initial count inside at once.
  TSemaphore Slots(3, 3);
  std::atomic<int> Inside{0}, Most{0};
  RunConcurrently(8, [&](int) {
    for (int I = 0; I < 200; ++I) {
      Slots.Acquire();
      int Now = ++Inside;
      int Seen = Most.load();
      // Raises Most to Now unless another thread has recorded more. A failed exchange reloads
      // Seen, so the comparison is made afresh.
      while (Now > Seen && !Most.compare_exchange_weak(Seen, Now)) {
      }
      // Must come before the release; otherwise the next thread could enter while this one is
      // still counted, and Most could reach 4.
      --Inside;
      Slots.Release();
    }
  });
  EXPECT_LE(Most, 3);
  EXPECT_GE(Most, 1);
}

TEST(SyncObjs, MutexOwnershipAndAbandonment) {
  TMutex M;
  M.Acquire();
  M.Acquire();
  TWaitResult OtherWait = wrSignaled;
  TFnThread T([&](TFnThread&) {
    OtherWait = M.WaitFor(0);
    EXPECT_THROW(M.Release(), ESyncObjectException);
  });
  T.WaitFor();
  EXPECT_EQ(OtherWait, wrTimeout);
  M.Release();
  M.Release();
  EXPECT_THROW(M.Release(), ESyncObjectException);

  // A thread that ends holding the mutex abandons it to the next waiter.
  TFnThread Owner([&](TFnThread&) { M.Acquire(); });
  Owner.WaitFor();
  // An abandoned mutex is still acquired by the waiter, hence the Release. The state is reported
  // once: the next wait is an ordinary wrSignaled.
  EXPECT_EQ(M.WaitFor(5000), wrAbandoned);
  M.Release();
  EXPECT_EQ(M.WaitFor(0), wrSignaled);
  M.Release();
}

TEST(SyncObjs, WaitForMultiple) {
  TSyncEvent Event(true, false);
  TSemaphore Sem(1, 1);
  THandleObjectArray Both{&Event, &Sem};
  Integer Index = -1;
  // All: the semaphore is not taken while the event is still reset.
  EXPECT_EQ(THandleObject::WaitForMultiple(Both, 10, true, Index), wrTimeout);
  EXPECT_EQ(Index, -1);
  // Succeeds only if the timed-out wait left the semaphore's single count alone. That count is
  // then given back for the next step.
  EXPECT_EQ(Sem.WaitFor(0), wrSignaled);
  Sem.Release();
  // Any: the first ready one answers.
  THandleObject* Which = nullptr;
  EXPECT_EQ(THandleObject::WaitForMultiple(Both, 0, false, Which), wrSignaled);
  EXPECT_EQ(Which, &Sem);
  Sem.Release();
  // All, released by another thread while waiting.
  TFnThread Setter([&](TFnThread&) { Event.SetEvent(); });
  EXPECT_EQ(THandleObject::WaitForMultiple(Both, 5000, true, Index), wrSignaled);
  // Waiting for all took the semaphore's count along with the event, so none is left.
  EXPECT_EQ(Sem.WaitFor(0), wrTimeout);
  EXPECT_EQ(THandleObject::WaitForMultiple({}, 0, false, Index), wrError);
}

TEST(SyncObjs, MultiReadExclusiveWriteUnderContention) {
  TMultiReadExclusiveWriteSynchronizer Lock;
  Int64 A = 0, B = 0;
  std::atomic<int> Torn{0};
  RunConcurrently(6, [&](int N) {
    for (int I = 0; I < 300; ++I) {
      // Of N = 0 to 5, 0 and 3 write and the other four read: 2 * 300 = 600 writes, each raising
      // the revision level by one.
      if (N % 3 == 0) {
        Lock.BeginWrite();
        ++A;
        ++B;
        Lock.EndWrite();
      } else {
        Lock.BeginRead();
        // Writers change A and B together under the lock, so a difference means a reader got in
        // halfway through a write.
        if (A != B) ++Torn;
        Lock.EndRead();
      }
    }
  });
  EXPECT_EQ(Torn, 0);
  EXPECT_EQ(A, 600);
  EXPECT_EQ(Lock.RevisionLevel(), 600u);
}

TEST(SyncObjs, MultiReadExclusiveWriteNestingAndPromotion) {
  TMultiReadExclusiveWriteSynchronizer Lock;
  EXPECT_TRUE(Lock.BeginWrite());
  EXPECT_TRUE(Lock.BeginWrite());
  Lock.BeginRead();
  Lock.EndRead();
  Lock.EndWrite();
  Lock.EndWrite();
  EXPECT_THROW(Lock.EndWrite(), ESyncObjectException);
  EXPECT_THROW(Lock.EndRead(), ESyncObjectException);

  // A reader promotes; it learns whether a writer that was already waiting
  // got in first.
  Lock.BeginRead();
  TSimpleEvent WriterWaiting;
  std::atomic<Cardinal> OtherWroteAt{0};
  TFnThread Writer([&](TFnThread&) {
    WriterWaiting.SetEvent();
    Lock.BeginWrite();
    OtherWroteAt = Lock.RevisionLevel();
    Lock.EndWrite();
  });
  // Shows only that the writer is about to ask for the lock, so either thread may write first and
  // the checks below accept both orders.
  ASSERT_EQ(WriterWaiting.WaitFor(5000), wrSignaled);
  const Cardinal Before = Lock.RevisionLevel();
  bool Untouched = Lock.BeginWrite();
  const Cardinal Mine = Lock.RevisionLevel();
  Lock.EndWrite();
  Lock.EndRead();
  Writer.WaitFor();
  // With Before = 0, a promotion that goes first reads level 1 and returns true; if the other
  // writer got in between, it reads 2 and returns false.
  EXPECT_EQ(Untouched, Mine == Before + 1);
  EXPECT_NE(OtherWroteAt.load(), Mine);
}

TEST(SyncObjs, Interlocked) {
  Integer I = MaxInt;
  EXPECT_EQ(InterlockedIncrement(I), -MaxInt - 1);  // wraps like the OS's
  EXPECT_EQ(InterlockedDecrement(I), MaxInt);
  EXPECT_EQ(InterlockedExchange(I, 5), MaxInt);
  // The exchange functions return the old value: 5 comes back and 5 + 3 = 8 is stored.
  EXPECT_EQ(InterlockedExchangeAdd(I, 3), 5);
  EXPECT_EQ(I, 8);
  EXPECT_EQ(InterlockedCompareExchange(I, 100, 7), 8);  // no match: unchanged
  EXPECT_EQ(I, 8);
  EXPECT_EQ(InterlockedCompareExchange(I, 100, 8), 8);
  EXPECT_EQ(I, 100);
  // Too large for 32 bits, so a 64-bit operation that cut its operand short would show.
  Int64 L = Int64(1) << 40;
  EXPECT_EQ(InterlockedIncrement(L), (Int64(1) << 40) + 1);
  EXPECT_EQ(InterlockedCompareExchange(L, 0, L), (Int64(1) << 40) + 1);
  EXPECT_EQ(L, 0);

  Integer Shared = 0;
  RunConcurrently(4, [&](int) {
    for (int K = 0; K < 5000; ++K) InterlockedIncrement(Shared);
  });
  EXPECT_EQ(Shared, 20000);
}
