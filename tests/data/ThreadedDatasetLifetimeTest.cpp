// The threaded dataset handler's owner freed while its worker fetches, a
// cancel asked for twice, and a descendant handler's own enhanced options.
#include <thread>

#include "ThreadedDatasetTestSupport.h"
#include "vcl/Forms.h"

using namespace kx;
using namespace kxtest;

namespace {

class TWideEnhancedOptions : public TKxBaseThreadedDatasetEnhancedOptions {
 public:
  // The 50 tells this object from a plain options object: the last test checks the class first and
  // then this value.
  TWideEnhancedOptions() { FetchRowsFirst = 50; }
};

class TWideHandler : public TKxBaseDatasetThreadHandler {
 public:
  using TKxBaseDatasetThreadHandler::TKxBaseDatasetThreadHandler;

 protected:
  TKxBaseThreadedDatasetEnhancedOptions* CreateEnhancedOptions() override { return new TWideEnhancedOptions; }
};

class ThreadedDatasetLifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    T = std::make_unique<TFetchingTable>(nullptr);
    // The table's constructor made this handler with the table as its owner. Own remembers it, so
    // that a test may put another one into T->Handler.
    Own = T->Handler;
    Own->EnhancedOptions()->FetchRowsCheck = 0;
    Application->SetModalHook([](TCustomForm*) {});
  }
  void TearDown() override {
    // The table's destructor closes through Handler, so the pointer must name a living handler
    // before the table goes.
    T->Handler = Own;
    T.reset();
    Application->SetModalHook(nullptr);
    ClearShownDialogs();
    FreezeTickCount(false);
  }
  // CheckSynchronize runs the calls the worker hands to this thread; a worker waiting for one
  // would otherwise never get as far as Done. There is no time limit, so a condition that never
  // comes true hangs the test.
  static void PumpUntil(const std::function<bool()>& Done) {
    while (!Done()) {
      CheckSynchronize(1);
      Application->ProcessMessages();
      std::this_thread::yield();
    }
  }
  // Opens in the worker, which holds on after 1000 rows until a cancel.
  void OpenAndHold(TKxBaseDatasetThreadHandler* H) {
    H->EnhancedOptions()->FetchRowsCheck = 0;
    H->ThreadOptions()->OpenInThread = true;
    // Not modal, so Open returns while the worker is still fetching and the test can act in the
    // middle of it.
    H->DialogOptions()->SetShowModal(false);
    // D is a plain copy of the pointer because T.reset() empties T before it destroys the table,
    // while the worker may still be reading Cancelled.
    T->OnBatch = [this, D = T.get()](Integer Done) {
      if (Done != 1000) return;
      Held = true;
      while (!D->Cancelled) std::this_thread::yield();
    };
    T->Open();
    PumpUntil([&] { return Held.load(); });
  }
  std::unique_ptr<TFetchingTable> T;
  TKxBaseDatasetThreadHandler* Own = nullptr;
  std::atomic<bool> Held{false};
};

TEST_F(ThreadedDatasetLifetimeTest, FreeingTheFormThatOwnsTheHandlerStopsTheWorker) {
  auto* Form = CreateNewForm<TForm>(nullptr);
  T->Handler = new TKxBaseDatasetThreadHandler(Form, T.get());
  OpenAndHold(T->Handler);
  delete Form;  // the handler goes with it, mid-fetch
  // T->Handler still names the handler that was freed with the form. Close and Open go through it,
  // so the table's own handler has to be back first.
  T->Handler = Own;
  EXPECT_TRUE(T->Cancelled.load());
  EXPECT_TRUE(ShownDialogs().empty());
  // Opening sets Cancelled back to false, so the old callback would hold at 1000 rows again with
  // nobody to cancel.
  T->OnBatch = nullptr;
  T->Close();
  Own->DialogOptions()->SetShowModal(true);
  T->Open();
  EXPECT_EQ(T->RecordCount(), 5000);
}

TEST_F(ThreadedDatasetLifetimeTest, FreeingTheDatasetMidFetch) {
  OpenAndHold(Own);
  T.reset();  // must stop the worker before the rows go
  // TearDown works through T and Own, and both went with the first table.
  T = std::make_unique<TFetchingTable>(nullptr);
  Own = T->Handler;
  Own->EnhancedOptions()->FetchRowsCheck = 0;
  EXPECT_TRUE(ShownDialogs().empty());
}

TEST_F(ThreadedDatasetLifetimeTest, CancellingTwiceIsOneCancel) {
  OpenAndHold(Own);
  Own->BreakExecution();
  Own->BreakExecution();
  // BreakExecution only asks for the stop; the worker ends by itself while this thread keeps
  // serving it.
  PumpUntil([&] { return !Own->ThreadIsActive(); });
  EXPECT_EQ(Own->CurrentAction(), tdaNothing);
  EXPECT_EQ(Own->CurrentOperation(), tdoNothing);
  // Two batches of 500 were in when the worker was held, and no further one follows the cancel.
  EXPECT_EQ(T->RecordCount(), 1000);
  EXPECT_FALSE(T->ControlsDisabled());
  EXPECT_TRUE(ShownDialogs().empty());
  Own->BreakExecution();  // with no worker: nothing to stop, nothing raised
  T->Close();
  T->OnBatch = nullptr;
  Own->DialogOptions()->SetShowModal(true);
  T->Open();
  EXPECT_EQ(T->RecordCount(), 5000) << "a cancel without a worker does not stop the next open";
}

TEST_F(ThreadedDatasetLifetimeTest, ADescendantsEnhancedOptionsAreTheOnesUsed) {
  auto* H = new TWideHandler(T.get(), T.get());
  auto* O = dynamic_cast<TWideEnhancedOptions*>(H->EnhancedOptions());
  ASSERT_NE(O, nullptr) << "the descendant's CreateEnhancedOptions made them";
  EXPECT_EQ(O->FetchRowsFirst, 50);
  EXPECT_NE(O->AllowedContinueRecordFetchOptions(), nullptr);
  EXPECT_EQ(H->EnhancedOptions(), O) << "made once";
  TKxBaseThreadedDatasetEnhancedOptions Stored;
  Stored.FetchRowsFirst = 70;
  // Stored is a local object, so its values are expected to be copied into O: the pointer stays
  // the same and only the 70 arrives.
  H->SetEnhancedOptions(&Stored);
  EXPECT_EQ(H->EnhancedOptions(), O);
  EXPECT_EQ(O->FetchRowsFirst, 70);
}

}  // namespace
