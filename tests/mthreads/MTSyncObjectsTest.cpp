// The managed synchronisation objects and the monitor: every wait of a
// managed thread ends on its termination, long waits rename the thread,
// sections nest for their holder, and the monitor keeps Hoare's order.
#include "MTTestSupport.h"

#include <mutex>
#include <vector>

using namespace mttest;

namespace {

// One way for a managed thread to block for good on a sync object; Block
// must not return unless something raises.
struct TSyncBlockCase {
  const char* Name;
  // Make is called once in the main thread and must fill Block; Cleanup may stay empty and is then
  // skipped. Whatever Make enters is therefore held by the main thread, which is what makes the
  // worker's own Enter block.
  std::function<void(std::function<void()>& Block, std::function<void()>& Cleanup)> Make;
};

class MTSyncTerminateTest : public ::testing::TestWithParam<TSyncBlockCase> {};

// Outcome tells how the wait ended. It stays 0 while Block waits and must become 1 through
// EMTTerminateError; 2 would mean that the wait returned as if it had succeeded. The error is
// thrown on after it is noted, so the thread's work ends by the usual route of a termination.
TEST_P(MTSyncTerminateTest, BlockedManagedThreadLeavesOnTerminate) {
  std::function<void()> Block, Cleanup;
  GetParam().Make(Block, Cleanup);
  TMTManager M;
  std::atomic<bool> Started{false};
  std::atomic<int> Outcome{0};  // 1 EMTTerminateError, 2 returned, 3 other
  TMTThread* T = StartManaged(M, [&](TMTThread*) {
    Started = true;
    try {
      Block();
      Outcome = 2;
    } catch (const EMTTerminateError&) {
      Outcome = 1;
      throw;
    } catch (...) {
      Outcome = 3;
    }
  });
  ASSERT_TRUE(ServeUntil([&] { return Started.load(); }));
  // Started is set just before Block, so the worker may not have reached its wait yet. These 20 ms
  // give it time to get there, so that Terminate meets a blocked thread and not one still on its
  // way.
  ServeFor(20);
  EXPECT_EQ(Outcome, 0) << "the wait should block";
  auto Asked = std::chrono::steady_clock::now();
  T->Terminate();
  // The poll runs longer than the ten seconds allowed below. A wait that ends after 12 seconds is
  // thus reported as too slow with its real outcome, not as one without an outcome.
  EXPECT_TRUE(ServeUntil([&] { return Outcome != 0; }, 20000));
  EXPECT_LT(std::chrono::steady_clock::now() - Asked, std::chrono::seconds(10));
  EXPECT_EQ(Outcome, 1);
  T->Wait();
  T->Release();
  // Runs only after the worker has finished. Leaving a held section earlier would let the worker
  // in, and Block would return instead of being terminated.
  if (Cleanup) Cleanup();
}

// Each case builds its own object and captures the shared_ptr by value, so the object outlives the
// call of Make. The last argument turns Name into the test's suffix; googletest accepts only
// unique names of letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    EverySyncObject, MTSyncTerminateTest,
    ::testing::Values(
        TSyncBlockCase{"Semaphore",
                       [](auto& Block, auto& Cleanup) {
                         // A count of 0 out of 1 leaves nothing to acquire, and nobody releases
                         // it.
                         auto S = std::make_shared<TMTSemaphore>(0, 1);
                         Block = [S] { S->Acquire(); };
                         Cleanup = [S] {};
                       }},
        TSyncBlockCase{"MutexHeldByMain",
                       [](auto& Block, auto&) {
                         auto S = std::make_shared<TMTMutex>();
                         S->Enter();
                         Block = [S] { S->Enter(); };
                       }},
        TSyncBlockCase{"CriticalSectionHeldByMain",
                       [](auto& Block, auto& Cleanup) {
                         auto S = std::make_shared<TMTCriticalSection>();
                         S->Enter();
                         Block = [S] { S->Enter(); };
                         Cleanup = [S] { S->Leave(); };
                       }},
        TSyncBlockCase{"UnsetEvent",
                       [](auto& Block, auto&) {
                         auto E = std::make_shared<TMTSimpleEvent>();
                         Block = [E] { E->Acquire(); };
                       }},
        TSyncBlockCase{"TimedWaitOnSemaphore",
                       [](auto& Block, auto&) {
                         auto S = std::make_shared<TMTSemaphore>(0, 1);
                         Block = [S] {
                           // Each WaitFor gives up after 50 ms and the loop starts the next, so
                           // the only way out is an exception. This checks that a timed wait
                           // reports termination by raising, not by returning a result.
                           for (;;) S->WaitFor(50);
                         };
                       }},
        TSyncBlockCase{"MonitorEntryHeldByMain",
                       [](auto& Block, auto& Cleanup) {
                         auto Mon = std::make_shared<TMTMonitor>();
                         Mon->Enter();
                         Block = [Mon] { Mon->Enter(); };
                         Cleanup = [Mon] { Mon->Leave(); };
                       }},
        TSyncBlockCase{"ConditionWait",
                       [](auto& Block, auto&) {
                         auto Mon = std::make_shared<TMTMonitor>();
                         Block = [Mon] {
                           Mon->Enter();
                           try {
                             Mon->GetCondition(1)->Wait();
                           } catch (...) {
                             // Outside the monitor again: entering works.
                             Mon->Enter();
                             Mon->Leave();
                             // Without this the block would return normally and the test would
                             // record outcome 2.
                             throw;
                           }
                         };
                       }},
        TSyncBlockCase{"BoundedQueuePop",
                       [](auto& Block, auto&) {
                         // Nothing is pushed, so Pop has no object to hand out and waits.
                         auto Q = std::make_shared<TMTBoundedQueue>(2);
                         Block = [Q] { Q->Pop(); };
                       }},
        TSyncBlockCase{"BoundedQueuePushWhileFull",
                       [](auto& Block, auto&) {
                         auto Q = std::make_shared<TMTBoundedQueue>(1);
                         // Takes the only place, so the worker's Push finds the queue full. This
                         // object belongs to the queue, which frees it when the last shared_ptr
                         // goes.
                         Q->Push(new TMTCounted);
                         Block = [Q] {
                           TMTCounted* C = new TMTCounted;
                           try {
                             Q->Push(C);
                           } catch (...) {
                             // A Push that raises has not taken the object, so it is still the
                             // caller's to free.
                             delete C;
                             throw;
                           }
                         };
                       }}),
    [](const auto& Info) { return String(Info.param.Name); });

TEST(MTSyncObjectsTest, SignallerBlockedOnItsWaiterLeavesOnTerminate) {
  // The signaller waits on the urgent semaphore until the woken waiter is
  // done; terminating it there ends that wait too.
  TMTManager M;
  TMTMonitor Mon;
  std::atomic<bool> WaiterIn{false}, WaiterWoken{false}, Release{false};
  std::atomic<int> SignallerOutcome{0};
  TMTThread* W = StartManaged(M, [&](TMTThread*) {
    Mon.Enter();
    WaiterIn = true;
    // Waiting gives up the monitor, which is what lets the signaller enter below. When Wait
    // returns, this thread is inside again and stays there until Release is set.
    Mon.GetCondition(1)->Wait();
    WaiterWoken = true;
    while (!Release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Mon.Leave();
  });
  // WaiterIn is set while the waiter is still on its way to Wait, so the flag alone is not enough;
  // the count shows that it has really queued at the condition.
  ASSERT_TRUE(ServeUntil([&] { return WaiterIn.load() && Mon.GetCondition(1)->WaitingCount() == 1; }));
  TMTThread* S = StartManaged(M, [&](TMTThread*) {
    Mon.Enter();
    try {
      Mon.GetCondition(1)->Signal();
      SignallerOutcome = 2;
    } catch (const EMTTerminateError&) {
      SignallerOutcome = 1;
    }
  });
  ASSERT_TRUE(ServeUntil([&] { return WaiterWoken.load(); }));
  ServeFor(20);
  EXPECT_EQ(SignallerOutcome, 0);
  S->Terminate();
  // Release is still false, so the waiter has not left the monitor and cannot let the signaller
  // continue. An outcome here can only come from the termination.
  EXPECT_TRUE(ServeUntil([&] { return SignallerOutcome != 0; }, 2000));
  EXPECT_EQ(SignallerOutcome, 1);
  // Must come after the checks: if the waiter left earlier, Signal could return normally and give
  // outcome 2.
  Release = true;
  StopManaged(S);
  StopManaged(W);
}

TEST(MTSyncObjectsTest, TimedWaitsAndNames) {
  TMTSemaphore Free(1, 1);
  // The first wait takes the only count, 1 to 0, and the second finds nothing and times out at
  // once. The count is not given back, so the managed thread's wait further down times out as
  // well.
  EXPECT_EQ(Free.WaitFor(0), wrSignaled);
  EXPECT_EQ(Free.WaitFor(0), wrTimeout);
  // An object created without a name answers with its class name.
  EXPECT_EQ(Free.Name(), "TMTSemaphore");
  EXPECT_EQ(TMTMutex().Name(), "TMTMutex");
  EXPECT_EQ(TMTMutex("Guard").Name(), "Guard");
  EXPECT_EQ(TMTCriticalSection().Name(), "TMTCriticalSection");
  EXPECT_EQ(TMTSimpleEvent().Name(), "TMTSimpleEvent");
  // A release beyond the maximum changes nothing.
  TMTSemaphore Two(2, 2);
  Two.Release();
  EXPECT_EQ(Two.Count(), 2);
  // A starting count of 2 does not fit a maximum of 1, so the constructor raises.
  EXPECT_THROW(TMTSemaphore(2, 1), EMTThreadError);

  // A managed thread whose timed wait fails keeps its name.
  TMTManager M;
  std::atomic<int> Result{-1};
  String NameAfter;
  TMTThread* T = StartManaged(M, [&](TMTThread* S) {
    Result = Free.WaitFor(0);
    NameAfter = S->Name();
  });
  // NameAfter is a plain String written by the worker, so it is read only after the thread has
  // finished.
  T->Wait();
  EXPECT_EQ(Result, wrTimeout);
  // The first thread of a manager has ticket 0, hence MT0; the wait has added nothing to it.
  EXPECT_EQ(NameAfter, "MT0");
  T->Release();
}

TEST(MTSyncObjectsTest, LongWaitCarriesTheWaitNameAndRestoresItAlsoOnTermination) {
  TMTManager M;
  TMTSemaphore Gate(0, 1, "Gate");
  TMTMutex Guard("Guard");
  Guard.Enter();  // held by the main thread for good
  std::atomic<bool> Done{false};
  String NameAfterGate, NameAfterTerminate;
  TMTThread* T = StartManaged(M, [&](TMTThread* S) {
    S->SetName("Worker");
    Gate.Acquire();
    NameAfterGate = S->Name();
    try {
      Guard.Enter();
    } catch (const EMTTerminateError&) {
      // Read inside the handler, to show that the wait's name is already gone when the error
      // reaches the caller.
      NameAfterTerminate = S->Name();
      Done = true;
      throw;
    }
  });
  // The name is built from the thread's name, the object's name and Wait. It is polled because the
  // worker first has to get there and only a long wait renames the thread.
  ASSERT_TRUE(ServeUntil([&] { return T->Name() == "Worker.Gate.Wait"; }, 3000));
  Gate.Release();
  ASSERT_TRUE(ServeUntil([&] { return T->Name() == "Worker.Guard.Wait"; }, 3000));
  // Safe to read here without a lock, because the worker stored it before it began the wait on
  // Guard that was just seen.
  EXPECT_EQ(NameAfterGate, "Worker");
  T->Terminate();
  ASSERT_TRUE(ServeUntil([&] { return Done.load(); }));
  EXPECT_EQ(NameAfterTerminate, "Worker");
  T->Wait();
  T->Release();
}

TEST(MTSyncObjectsTest, CriticalSectionNestsForItsHolderOnly) {
  TMTManager M;
  TMTCriticalSection CS;
  CS.Enter();
  CS.Enter();
  CS.Enter();
  EXPECT_EQ(CS.RecursionCount(), 3);
  std::atomic<bool> ManagedIn{false}, PlainIn{false};
  TMTThread* T = StartManaged(M, [&](TMTThread*) {
    CS.Enter();
    ManagedIn = true;
    CS.Leave();
  });
  std::atomic<bool> LeaveRefused{false};
  // A plain thread competes along with the managed one, so the section has to keep out both kinds.
  std::thread Plain([&] {
    try {
      CS.Leave();  // not its section: refused, the holder's count stays
    } catch (const EMTThreadError&) {
      LeaveRefused = true;
    }
    CS.Enter();
    PlainIn = true;
    CS.Leave();
  });
  // Three enters need three leaves. The count goes from 3 to 2 and then to 1, and after each step
  // both other threads must still be outside.
  for (int I = 0; I < 2; ++I) {
    CS.Leave();
    ServeFor(20);
    EXPECT_FALSE(ManagedIn || PlainIn) << "after leave " << I + 1;
  }
  // The count reaches 0, and the two waiting threads pass one after the other.
  CS.Leave();
  EXPECT_TRUE(ServeUntil([&] { return ManagedIn && PlainIn; }));
  Plain.join();
  EXPECT_TRUE(LeaveRefused);
  T->Wait();
  T->Release();
}

TEST(MTSyncObjectsTest, EventLetsEveryWaiterPassWhileSet) {
  TMTManager M;
  TMTSimpleEvent E;
  std::atomic<int> Passed{0};
  std::vector<TMTThread*> Ts;
  for (int I = 0; I < 4; ++I) Ts.push_back(StartManaged(M, [&](TMTThread*) {
    E.Acquire();
    ++Passed;
  }));
  ServeFor(20);
  EXPECT_EQ(Passed, 0);
  E.SetEvent();
  // One SetEvent lets all four through: passing the event does not reset it. For the same reason
  // the main thread's wait below still succeeds, until ResetEvent closes the event again.
  EXPECT_TRUE(ServeUntil([&] { return Passed == 4; }));
  EXPECT_EQ(E.WaitFor(0), wrSignaled);
  E.ResetEvent();
  EXPECT_EQ(E.WaitFor(0), wrTimeout);
  for (auto* T : Ts) StopManaged(T);
}

// Signal hands the monitor straight to the waiter W and parks the signaller S. When W leaves, S
// goes on before E, although E has been queueing at the entry since before the signal. The log
// must show exactly this order.
TEST(MTSyncObjectsTest, MonitorKeepsHoareOrder) {
  TMTManager M;
  TMTMonitor Mon;
  std::mutex LogLock;
  std::vector<String> Log;
  // The log has a lock of its own, so a monitor that let two threads in at once would show up as a
  // wrong order and not as a damaged vector.
  auto Note = [&](const char* S) {
    std::lock_guard<std::mutex> G(LogLock);
    Log.push_back(S);
  };
  std::atomic<bool> WIn{false}, SIn{false}, EStarted{false};
  TMTThread* W = StartManaged(M, [&](TMTThread*) {
    Mon.Enter();
    WIn = true;
    Mon.GetCondition(1)->Wait();
    Note("W resumed");
    // Gives S and E time to slip in between the two notes if the monitor were not exclusive.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Note("W leaves");
    Mon.Leave();
  });
  ASSERT_TRUE(ServeUntil([&] { return WIn && Mon.GetCondition(1)->WaitingCount() == 1; }));
  TMTThread* E = nullptr;
  TMTThread* S = StartManaged(M, [&](TMTThread*) {
    Mon.Enter();
    SIn = true;
    // Someone queues up at the entry while we are inside.
    while (!EStarted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // EStarted is set just before E calls Enter, so this pause lets E really reach the entry
    // queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Note("S signals");
    Mon.GetCondition(1)->Signal();
    Note("S continues");
    Mon.Leave();
  });
  // E is started only once S is inside; otherwise E could enter first and the expected order would
  // not hold.
  ASSERT_TRUE(ServeUntil([&] { return SIn.load(); }));
  E = StartManaged(M, [&](TMTThread*) {
    EStarted = true;
    Mon.Enter();
    Note("E entered");
    Mon.Leave();
  });
  W->Wait();
  S->Wait();
  E->Wait();
  EXPECT_EQ(Log, (std::vector<String>{"S signals", "W resumed", "W leaves", "S continues", "E entered"}));
  for (auto* T : {W, S, E}) T->Release();
}

TEST(MTSyncObjectsTest, SignalWithoutWaitersAndConditionsById) {
  TMTMonitor Mon;
  Mon.Enter();
  TMTCondition* C = Mon.GetCondition(5);
  // The same id gives back the same condition, another id a different one.
  EXPECT_EQ(Mon.GetCondition(5), C);
  EXPECT_NE(Mon.GetCondition(6), C);
  C->Signal();  // nobody waits: the signaller stays inside
  // Still inside: another thread cannot get in until we leave.
  std::atomic<bool> In{false};
  std::thread Other([&] {
    Mon.Enter();
    In = true;
    Mon.Leave();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // If Signal had given up the monitor with nobody waiting, the other thread would have entered
  // during the pause.
  EXPECT_FALSE(In);
  Mon.Leave();
  Other.join();
  EXPECT_TRUE(In);
}

TEST(MTSyncObjectsTest, ManyManagedThreadsCountThroughASemaphoreGuard) {
  TMTManager M;
  TMTSemaphore Slots(3, 3);
  std::atomic<int> Inside{0}, MaxInside{0}, Total{0};
  std::vector<TMTThread*> Ts;
  for (int I = 0; I < 8; ++I) Ts.push_back(StartManaged(M, [&](TMTThread*) {
    for (int K = 0; K < 200; ++K) {
      Slots.Acquire();
      int N = ++Inside;
      int Seen = MaxInside.load();
      // Raises the maximum without a lock. A failed exchange reloads Seen: with N 3 and Seen 1, if
      // another thread has just stored 2, Seen becomes 2 and the loop tries again. It stops when N
      // is stored or Seen is no longer smaller.
      while (N > Seen && !MaxInside.compare_exchange_weak(Seen, N)) {}
      // Counted down before the slot is released, so Inside does not exceed the number of slots
      // held.
      --Inside;
      ++Total;
      Slots.Release();
    }
  }));
  // 8 threads with 200 rounds each make 1600.
  ASSERT_TRUE(ServeUntil([&] { return Total == 1600; }, 20000));
  EXPECT_LE(MaxInside, 3);
  EXPECT_EQ(Slots.Count(), 3);
  for (auto* T : Ts) StopManaged(T);
}

}  // namespace
