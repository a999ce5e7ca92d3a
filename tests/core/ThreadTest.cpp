// The thread component: its worker, its dialog (modal and modeless),
// cancelling, Synchronize from both threads and exceptions handed back.
#include <atomic>
#include <chrono>
#include <thread>

#include "ExTestSupport.h"
#include "KxThread.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using namespace extest;

namespace {

// A type of its own lets the tests catch the worker's exception as exactly this class, which shows
// that more than a plain Exception crosses from one thread to the other.
VCL_DECLARE_EXCEPTION(EThreadWorkFailed, Exception)

}  // namespace

VCL_CLASS(EThreadWorkFailed, Exception)

namespace {

// Gives each test a new component and a new dialog, both without an owner, so the fixture deletes
// them itself. Handlers run in the worker and capture the test's locals by reference, so a run has
// to end before the test body returns.
class ThreadTest : public ExFixture {
 protected:
  void SetUp() override {
    ExFixture::SetUp();
    T = new TKxThread(nullptr);
    T->SetName("Worker");
    D = new TKxThreadSimpleDialog(nullptr);
  }
  void TearDown() override {
    // The component goes before the dialog, which it may have been given through SetThreadDialog.
    delete T;
    delete D;
    ExFixture::TearDown();
  }
  // Pumps the GUI until Done or a generous bound (a hung worker fails the test).
  void PumpUntil(const std::function<bool()>& Done) {
    // The end of a run is handled in the GUI thread, so waiting without Pump would never see it.
    // The bound of 20000 rounds at 200 microseconds allows at least 4 seconds.
    for (int I = 0; I < 20000 && !Done(); ++I) {
      Pump();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Asks Done once more, so a condition met in the last round still counts. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_TRUE(Done());
  }
  TKxThread* T = nullptr;
  TKxThreadSimpleDialog* D = nullptr;
};

TEST_F(ThreadTest, RunsTheHandlerInAWorkerAndSynchronizesFromBothThreads) {
  const TThreadID Gui = GetCurrentThreadId();
  std::atomic<TThreadID> WorkerId{0}, SyncRanIn{0};
  std::atomic<bool> SawRunning{false};
  int Param = 7;
  std::atomic<int> GotParam{0};
  T->OnExecute = TKxNotifyParamsEvent([&](TObject* Sender, void* P) {
    WorkerId = GetCurrentThreadId();
    // P is the address handed to ExecuteAndWait. Param outlives the worker because that call
    // returns only after the run.
    GotParam = *static_cast<int*>(P);
    SawRunning = !T->Terminated();
    T->Synchronize(TThreadMethod([&] { SyncRanIn = GetCurrentThreadId(); }));
  });
  std::vector<String> Events;
  T->OnBegin = TNotifyEvent([&](TObject*) { Events.push_back("begin"); });
  T->OnFinish = TNotifyEvent([&](TObject*) {
    Events.push_back("finish");
    EXPECT_TRUE(T->Terminated()) << "the worker counts as ended once its end is handled";
  });
  // Terminated means that no worker is running, so it also holds before the first run.
  EXPECT_TRUE(T->Terminated());
  T->ExecuteAndWait(&Param);
  EXPECT_TRUE(T->Terminated());
  EXPECT_NE(WorkerId.load(), Gui);
  // The GUI thread was blocked in ExecuteAndWait at that moment, so the wait itself has to run
  // synchronized calls. If it did not, worker and caller would wait for each other forever.
  EXPECT_EQ(SyncRanIn.load(), Gui);
  EXPECT_EQ(GotParam.load(), 7);
  EXPECT_TRUE(SawRunning.load());
  EXPECT_EQ(Events, (std::vector<String>{"begin", "finish"}));

  bool Direct = false;
  T->Synchronize(TThreadMethod([&] { Direct = GetCurrentThreadId() == Gui; }));
  EXPECT_TRUE(Direct) << "Synchronize from the GUI thread runs the method at once";
}

TEST_F(ThreadTest, ASecondExecuteWhileRunningIsRefused) {
  std::atomic<bool> Release{false};
  // Watching Terminating as well lets the component's destructor end a worker that was never
  // released.
  T->OnExecute = TKxNotifyParamsEvent([&](TObject*, void*) {
    while (!Release && !T->Terminating()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  T->Execute(nullptr);
  EXPECT_FALSE(T->Terminated());
  EXPECT_THROW(T->Execute(nullptr), EKxThreadError);
  // Must come before WaitFor, which would otherwise wait for a handler that never leaves its loop.
  // Release stays true, so the second run below ends at once.
  Release = true;
  T->WaitFor();
  EXPECT_TRUE(T->Terminated());
  EXPECT_NO_THROW(T->ExecuteAndWait(nullptr)) << "a finished component runs again";
}

TEST_F(ThreadTest, AnExceptionInTheWorkIsRaisedAgainForTheCaller) {
  T->OnExecute = TKxNotifyParamsEvent([](TObject*, void*) { throw EThreadWorkFailed("disk full"); });
  try {
    T->ExecuteAndWait(nullptr);
    FAIL() << "the work's exception must reach the caller";
  } catch (EThreadWorkFailed& E) {
    EXPECT_EQ(E.Message(), "disk full");
  }
  // Modal dialog run: raised after the dialog has gone.
  T->SetThreadDialog(D);
  try {
    T->ExecuteWithDialog(nullptr);
    FAIL() << "the work's exception must reach the caller";
  } catch (EThreadWorkFailed& E) {
    EXPECT_EQ(E.Message(), "disk full");
  }
  EXPECT_TRUE(T->Terminated());
  // Nobody waits: OnException gets it once the worker has ended.
  String Seen;
  T->OnException = TKxThreadExceptionEvent([&](TObject*, Exception& E) { Seen = E.Message(); });
  T->SetThreadDialog(nullptr);
  T->Execute(nullptr);
  // Seen is compared straight after this loop, so OnException must have run by the time Terminated
  // reads true here.
  PumpUntil([&] { return T->Terminated(); });
  EXPECT_EQ(Seen, "disk full");
}

TEST_F(ThreadTest, ModalDialogShowsWhileTheWorkerRunsAndItsCancelButtonStopsIt) {
  D->Options()->SetCaption("Loading");
  D->Options()->SetInfoText("Reading rows");
  T->SetThreadDialog(D);
  std::atomic<int> Loops{0};
  T->OnExecute = TKxNotifyParamsEvent([&](TObject*, void*) {
    while (!T->Terminating()) {
      ++Loops;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // Without this flag the test could pass with no dialog shown, as the checks inside the hook
  // would never run. A failed ASSERT in the hook leaves only the lambda, and the flag then stays
  // false.
  bool Checked = false;
  Application->SetModalHook([&](TCustomForm* Form) {
    auto* F = dynamic_cast<TKxThreadSimpleDialogForm*>(Form);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F, T->DialogForm());
    EXPECT_EQ(F->GetText(), "Loading");
    EXPECT_EQ(F->InfoLabel()->GetText(), "Reading rows");
    EXPECT_FALSE(T->Terminated());
    // The user presses Escape: the cancel button asks the worker to stop;
    // the dialog closes by itself once the worker has ended.
    F->CancelButton()->SetFocus();
    SimulateKeyPress(VK_ESCAPE);
    Checked = true;
  });
  T->ExecuteWithDialog(nullptr);
  EXPECT_TRUE(Checked);
  EXPECT_TRUE(T->Terminated()) << "a modal run returns after the worker has finished";
  // Terminating stays true after the run: it records that a stop was asked for, while Terminated
  // tells that the worker has ended.
  EXPECT_TRUE(T->Terminating());
  EXPECT_FALSE(T->DialogForm()->GetVisible());
}

TEST_F(ThreadTest, ModelessDialogReturnsAtOnceAndHidesWhenTheWorkEnds) {
  D->GetDialogOptions()->SetShowModal(false);
  T->SetThreadDialog(D);
  std::atomic<bool> Release{false};
  // Ignores Terminating on purpose, so the worker is still running after Close and the dialog's
  // state in between can be checked.
  T->OnExecute = TKxNotifyParamsEvent([&](TObject*, void*) {
    while (!Release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  T->ExecuteWithDialog(nullptr);
  ASSERT_NE(T->DialogForm(), nullptr);
  EXPECT_TRUE(T->DialogForm()->GetVisible());
  EXPECT_FALSE(T->Terminated());
  // Closing the dialog by hand while the work runs cancels instead.
  T->DialogForm()->Close();
  EXPECT_TRUE(T->Terminating());
  EXPECT_TRUE(T->DialogForm()->GetVisible());
  Release = true;
  PumpUntil([&] { return T->Terminated(); });
  EXPECT_FALSE(T->DialogForm()->GetVisible());
}

TEST_F(ThreadTest, WithoutShowDialogAModalRunStillWaits) {
  D->GetDialogOptions()->SetShowDialog(false);
  T->SetThreadDialog(D);
  std::atomic<bool> Ran{false};
  T->OnExecute = TKxNotifyParamsEvent([&](TObject*, void*) {
    // The pause makes a call that returns without waiting visible, since Ran would still be false.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Ran = true;
  });
  T->ExecuteWithDialog(nullptr);
  EXPECT_TRUE(Ran.load());
  EXPECT_EQ(T->DialogForm(), nullptr);
}

TEST_F(ThreadTest, ManyShortRunsWithSynchronizeLeaveNoRace) {
  // Run under the sanitizers in the normal suite: the worker, its
  // synchronized calls and its end handled in the GUI thread interleave
  // differently on every run.
  int Counter = 0;  // GUI thread only
  T->OnExecute = TKxNotifyParamsEvent([&](TObject*, void*) {
    for (int I = 0; I < 3; ++I) T->Synchronize(TThreadMethod([&] { ++Counter; }));
  });
  for (int Run = 0; Run < 200; ++Run) T->ExecuteAndWait(nullptr);
  // 200 runs with 3 calls each. The last call of a run must also be done before ExecuteAndWait
  // returns, or the sum would fall short.
  EXPECT_EQ(Counter, 600);
}

TEST_F(ThreadTest, DestroyingTheComponentStopsAndJoinsARunningWorker) {
  std::atomic<bool> Stopped{false};
  T->OnExecute = TKxNotifyParamsEvent([&](TObject*, void*) {
    while (!T->Terminating()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set only after the loop, so finding it true after the delete proves that the destructor
    // waited for the handler and did not just ask it to stop.
    Stopped = true;
  });
  T->Execute(nullptr);
  delete T;
  // Cleared only after the delete, because the handler reads T until the worker is joined.
  // TearDown then deletes a null pointer, which does nothing.
  T = nullptr;
  EXPECT_TRUE(Stopped.load());
}

}  // namespace
