// The thread manager and its managed threads: tickets and references, the
// states a thread passes, termination, waits that keep serving the main
// thread, and the manager's destruction.
#include "MTTestSupport.h"

#include <mutex>
#include <vector>

using namespace mttest;

namespace {

// A manager that keeps what its diagnostic hook is given.
class TMTLoggingManager : public TMTManager {
 public:
  std::vector<String> Lines;
  // Guards Lines, since events that fail in a worker may be logged there while the test's thread
  // uses the list.
  std::mutex Lock;
  // Looks for a part of a line, so the tests do not depend on what the manager writes around the
  // message.
  bool Has(const String& Part) {
    std::lock_guard<std::mutex> G(Lock);
    for (auto& L : Lines)
      if (L.find(Part) != String::npos) return true;
    return false;
  }

 protected:
  void Log(const String& Text) override {
    std::lock_guard<std::mutex> G(Lock);
    Lines.push_back(Text);
  }
};

TEST(MTThreadManagerTest, TicketsStartAtZeroAndNameTheThread) {
  TMTManager M;
  TMTThread* A = M.AcquireNewThread();
  TMTThread* B = M.AcquireNewThread();
  EXPECT_EQ(A->Ticket(), 0);
  EXPECT_EQ(A->Name(), "MT0");
  EXPECT_EQ(B->Ticket(), 1);
  EXPECT_EQ(A->GetStatus(), tsInitializing);
  TMTThread* Again = nullptr;
  ASSERT_TRUE(M.AcquireThread(1, Again));
  EXPECT_EQ(Again, B);
  // One reference comes from AcquireNewThread and one from AcquireThread; each needs its own
  // Release.
  EXPECT_EQ(B->RefCount(), 2);
  // Starts as a pointer that is not null and must not be followed, so that the null below proves
  // that a failed AcquireThread clears its output.
  TMTThread* None = reinterpret_cast<TMTThread*>(1);
  EXPECT_FALSE(M.AcquireThread(7, None));
  EXPECT_EQ(None, nullptr);
  // Neither thread was ever run. Terminate takes them straight to finished, so that the last
  // Release can remove them from the manager.
  A->Terminate();
  B->Terminate();
  A->Release();
  B->Release();
  // A had one reference and is gone; B had two and keeps one.
  EXPECT_EQ(M.ThreadCount(), 1);  // B still held once
  B->Release();
  EXPECT_EQ(M.ThreadCount(), 0);
  // Its ticket is gone now: releasing it again is an error.
  EXPECT_THROW(M.ReleaseThread(1), EMTThreadError);
}

TEST(MTThreadManagerTest, TerminateBeforeRunFinishesAtOnce) {
  TMTManager M;
  TMTThread* T = M.AcquireNewThread();
  T->Terminate();
  EXPECT_EQ(T->GetStatus(), tsFinished);
  EXPECT_FALSE(M.ActiveThreads());
  // A finished thread cannot be started any more, even if it never did any work.
  EXPECT_THROW(T->Run(), EMTThreadError);
  T->Release();
  EXPECT_EQ(M.ThreadCount(), 0);
}

TEST(MTThreadManagerTest, RunPassesEveryStateAndFiresTheEventsInTheirThreads) {
  TMTManager M;
  std::atomic<bool> Go{false};
  std::atomic<int> ExecStatus{-1}, TermStatus{-1};
  std::atomic<bool> ExecInWorker{false}, TermInWorker{false};
  // A plain bool is enough, because OnFinished is fired in the main thread, which also reads it.
  bool FinishedInMain = false;
  TMTThread* T = M.AcquireNewThread();
  // The events are set before Run, since the worker may fire them as soon as it starts. The loop
  // on Go holds the thread in tsRunning until the main thread has looked at its state.
  T->OnExecute = TMTEvent([&](TMTThread* S) {
    ExecStatus = S->GetStatus();
    ExecInWorker = CurrentMTThread() == S;
    while (!Go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  T->OnTerminating = TMTEvent([&](TMTThread* S) {
    TermStatus = S->GetStatus();
    TermInWorker = CurrentMTThread() == S;
  });
  T->OnFinished = TMTEvent([&](TMTThread* S) { FinishedInMain = IsMainThread() && S->GetStatus() == tsFinished; });
  T->Run();
  // A thread can be run only once; the second call raises and leaves the running work alone.
  EXPECT_THROW(T->Run(), EMTThreadError);
  ASSERT_TRUE(ServeUntil([&] { return ExecStatus >= 0; }));
  EXPECT_EQ(T->GetStatus(), tsRunning);
  Go = true;
  T->Wait();
  EXPECT_EQ(ExecStatus, tsRunning);
  EXPECT_EQ(TermStatus, tsTerminating);
  EXPECT_TRUE(ExecInWorker);
  EXPECT_TRUE(TermInWorker);
  // The wait in the main thread ran the finish handling itself.
  EXPECT_TRUE(FinishedInMain);
  EXPECT_EQ(T->GetStatus(), tsFinished);
  // The main thread is not a managed thread, so there is no current one to return.
  EXPECT_EQ(CurrentMTThread(), nullptr);
  T->Release();
  EXPECT_EQ(M.ThreadCount(), 0);
}

// An error in one event must not stop the next: OnExecute raises, OnTerminating still runs and
// raises too, and OnFinished still fires. Both errors end in the manager's log and do not reach
// the caller of Wait.
TEST(MTThreadManagerTest, FailingEventsAreLoggedAndTheThreadStillFinishes) {
  TMTLoggingManager M;
  std::atomic<bool> Terminating{false};
  bool Finished = false;
  TMTThread* T = M.AcquireNewThread();
  T->OnExecute = TMTEvent([](TMTThread*) { throw EConvertError("bad number"); });
  T->OnTerminating = TMTEvent([&](TMTThread*) {
    Terminating = true;
    throw Exception("late");
  });
  T->OnFinished = TMTEvent([&](TMTThread*) { Finished = true; });
  T->Run();
  T->Wait();
  EXPECT_TRUE(Terminating);
  EXPECT_TRUE(Finished);
  EXPECT_TRUE(M.Has("OnExecute Exception: \"bad number\""));
  // The log calls this event OnTerminate, although the member is named OnTerminating.
  EXPECT_TRUE(M.Has("OnTerminate Exception: \"late\""));
  T->Release();
  EXPECT_EQ(M.ThreadCount(), 0);
}

TEST(MTThreadManagerTest, TerminateEndsTheWorkAtItsNextCheck) {
  TMTManager M;
  std::atomic<int> Loops{0};
  std::atomic<bool> Unwound{false};
  TMTThread* T = StartManaged(M, [&](TMTThread* S) {
    // Its destructor sets the flag when the work's stack is unwound, which shows that termination
    // destroys the locals of the work as an ordinary exception does.
    struct TMark {
      std::atomic<bool>& F;
      ~TMark() { F = true; }
    } Mark{Unwound};
    for (;;) {
      // The loop has no other exit: once Terminate has been asked for, this call raises
      // EMTTerminateError.
      S->CheckTerminate();
      ++Loops;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ASSERT_TRUE(ServeUntil([&] { return Loops > 3; }));
  // Another thread may not ask on the worker's behalf.
  EXPECT_THROW(T->CheckTerminate(), EMTThreadError);
  T->Terminate();
  T->Wait();
  EXPECT_TRUE(Unwound);
  T->Release();
}

TEST(MTThreadManagerTest, WaitOnItselfIsRefusedInsteadOfHanging) {
  TMTManager M;
  std::atomic<int> Outcome{0};  // 1 raised EMTThreadError, 2 returned
  TMTThread* T = StartManaged(M, [&](TMTThread* S) {
    try {
      S->Wait();
      Outcome = 2;
    } catch (const EMTThreadError&) {
      Outcome = 1;
    }
  });
  // A thread that waited for its own end could not reach it, so a hang shows up as this poll
  // running out after three seconds.
  ASSERT_TRUE(ServeUntil([&] { return Outcome != 0; }, 3000)) << "Wait on itself hangs";
  EXPECT_EQ(Outcome, 1);
  StopManaged(T);
}

TEST(MTThreadManagerTest, WaitFromAnotherManagedThreadAndForAReleasedTicket) {
  TMTManager M;
  std::atomic<bool> Go{false}, WaiterDone{false};
  TMTThread* Worker = StartManaged(M, [&](TMTThread*) {
    while (!Go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  TMTThread* Waiter = StartManaged(M, [&](TMTThread*) {
    Worker->Wait();
    WaiterDone = true;
  });
  // Time for the waiter to enter Wait; it must still be there, because the worker runs until Go.
  ServeFor(30);
  EXPECT_FALSE(WaiterDone);
  Go = true;
  ASSERT_TRUE(ServeUntil([&] { return WaiterDone.load(); }));
  Waiter->Wait();
  Waiter->Release();
  // A finished thread stays while referenced and goes with its last release.
  const Integer Ticket = Worker->Ticket();
  TMTThread* Held = nullptr;
  ASSERT_TRUE(M.AcquireThread(Ticket, Held));
  // The worker had two references, its own and Held's. This gives back the first, so the finished
  // thread must still be usable through Held.
  Worker->Release();
  Held->Wait();  // finished already: returns at once
  Held->Release();
  // The last reference is gone, so the ticket no longer finds a thread. The ticket was copied
  // beforehand because the thread object may not be touched any more.
  EXPECT_FALSE(M.AcquireThread(Ticket, Held));
  EXPECT_EQ(M.ThreadCount(), 0);
}

TEST(MTThreadManagerTest, SynchronizeRunsInTheMainThread) {
  TMTManager M;
  std::vector<int> Seen;  // touched in the main thread only
  std::atomic<bool> Done{false};
  TMTThread* T = StartManaged(M, [&](TMTThread* S) {
    // Synchronize returns only after the main thread has run the method, so the five calls arrive
    // in order and Done is set after the last. The main thread has to keep serving meanwhile, or
    // the worker would stay in its first call.
    for (int I = 0; I < 5; ++I)
      S->Synchronize(TThreadMethod([&Seen, I] {
        if (IsMainThread()) Seen.push_back(I);
      }));
    Done = true;
  });
  ASSERT_TRUE(ServeUntil([&] { return Done.load(); }));
  StopManaged(T);
  EXPECT_EQ(Seen, (std::vector<int>{0, 1, 2, 3, 4}));
  // Without a managed caller the method runs at once.
  int Direct = 0;
  TMTThread* Idle = M.AcquireNewThread();
  // Called from the main thread on a thread that was never run: there is nobody to hand the method
  // to, and Direct is already 1 on return.
  Idle->Synchronize(TThreadMethod([&] { ++Direct; }));
  EXPECT_EQ(Direct, 1);
  Idle->Terminate();
  Idle->Release();
}

TEST(MTThreadManagerTest, OnlyTheThreadItselfRenamesItWhileActive) {
  TMTManager M;
  std::atomic<bool> Renamed{false}, Go{false};
  TMTThread* T = StartManaged(M, [&](TMTThread* S) {
    S->SetName("Cruncher");
    Renamed = true;
    while (!Go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(ServeUntil([&] { return Renamed.load(); }));
  // While the thread is active only its own code may set the name. After it has finished, other
  // threads may do so too, as the end of the test shows.
  EXPECT_THROW(T->SetName("Other"), EMTThreadError);
  EXPECT_EQ(T->Name(), "Cruncher");
  Go = true;
  T->Wait();
  T->SetName("After");
  EXPECT_EQ(T->Name(), "After");
  T->Release();
}

TEST(MTThreadManagerTest, WaitThreadsFromAPlainThreadWaitsForAThreadNeverRun) {
  TMTManager M;
  TMTThread* Idle = M.AcquireNewThread();
  std::atomic<int> Result{0};  // 1 returned, 2 raised
  std::thread Plain([&] {
    try {
      // A thread that was acquired but not run counts as unfinished, so this waits until Idle is
      // terminated below.
      M.WaitThreads();
      Result = 1;
    } catch (...) {
      Result = 2;
    }
  });
  ServeFor(50);
  EXPECT_EQ(Result, 0);
  Idle->Terminate();
  ASSERT_TRUE(ServeUntil([&] { return Result != 0; }));
  Plain.join();
  EXPECT_EQ(Result, 1);
  Idle->Release();
}

TEST(MTThreadManagerTest, WaitThreadsFromAManagedThreadRaisesOnceTheOthersFinished) {
  TMTManager M;
  std::atomic<bool> Go{false};
  std::atomic<int> Result{0};  // 1 returned, 2 raised EMTThreadError
  TMTThread* Other = StartManaged(M, [&](TMTThread*) {
    while (!Go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  TMTThread* Self = StartManaged(M, [&](TMTThread*) {
    try {
      // The caller is itself one of the manager's threads and cannot finish while it waits. So the
      // call first waits for the others and then raises instead of hanging.
      M.WaitThreads();
      Result = 1;
    } catch (const EMTThreadError&) {
      Result = 2;
    }
  });
  ServeFor(30);
  // The error must not come early: Other is still running, so there is no result yet.
  EXPECT_EQ(Result, 0);
  Go = true;
  ASSERT_TRUE(ServeUntil([&] { return Result != 0; }));
  EXPECT_EQ(Result, 2);
  StopManaged(Other);
  StopManaged(Self);
}

TEST(MTThreadManagerTest, DestroyingTheManagerTerminatesWaitsAndFreesHeldThreads) {
  auto* M = new TMTLoggingManager;
  std::atomic<int> Stopped{0};
  std::atomic<int> Running{0};
  for (int I = 0; I < 4; ++I)
    StartManaged(*M, [&](TMTThread* S) {
      ++Running;
      try {
        for (;;) {
          S->CheckTerminate();
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      } catch (const EMTTerminateError&) {
        ++Stopped;
        throw;
      }
    });
  // All four must be running first; a thread terminated before its work began would not count
  // itself in Stopped.
  ASSERT_TRUE(ServeUntil([&] { return Running == 4; }));
  // The destructor terminates the threads and waits for them, so the counters on this stack are no
  // longer used by a worker afterwards. It also frees the threads whose references were not given
  // back.
  delete M;  // never released: freed with the manager
  EXPECT_EQ(Stopped, 4);
}

TEST(MTThreadManagerTest, ManyThreadsAcquiredRunAndReleasedFromManyThreads) {
  TMTManager M;
  std::atomic<int> Ran{0};
  std::vector<std::thread> Starters;
  std::atomic<int> StartersDone{0};
  for (int S = 0; S < 4; ++S)
    Starters.emplace_back([&] {
      for (int I = 0; I < 25; ++I) {
        TMTThread* T = M.AcquireNewThread();
        T->OnExecute = TMTEvent([&](TMTThread*) { ++Ran; });
        T->Run();
        TMTThread* Again = nullptr;
        // T still holds its reference, so the ticket stays valid here even if the thread has
        // finished already.
        if (M.AcquireThread(T->Ticket(), Again)) Again->Release();
        // May come while the thread is still running; the manager keeps it until it has finished
        // and removes it then.
        T->Release();
      }
      ++StartersDone;
    });
  ASSERT_TRUE(ServeUntil([&] { return StartersDone == 4; }, 20000));
  for (auto& T : Starters) T.join();
  // The starters are joined before this, so no new threads can appear during the wait. It is
  // needed because a starter does not wait for its threads: some of the 4 times 25 may still be
  // running.
  M.WaitThreads();
  EXPECT_EQ(Ran, 100);
  EXPECT_FALSE(M.ActiveThreads());
  EXPECT_EQ(M.ThreadCount(), 0);
}

}  // namespace
