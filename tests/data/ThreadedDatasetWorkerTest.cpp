// The threaded dataset handler with its worker running: closing the dataset
// and pressing the progress dialog's cancel button while rows are fetched,
// refreshing (also as close and reopen) and going to the last record in the
// worker. Run repeated under the sanitizers and under ThreadSanitizer.
#include <thread>

#include "RecordEditDialogTestSupport.h"
#include "ThreadedDatasetTestSupport.h"

using namespace kx;
using namespace kxtest;

namespace {

class ThreadedDatasetWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    T = std::make_unique<TFetchingTable>(nullptr);
    H()->EnhancedOptions()->FetchRowsCheck = 0;
    Application->SetModalHook([](TCustomForm*) {});
  }
  void TearDown() override {
    T.reset();
    Application->SetModalHook(nullptr);
    ClearDialogAnswers();
    ClearShownDialogs();
    ResetInputState();
    FreezeTickCount(false);
  }
  TKxBaseDatasetThreadHandler* H() { return T->Handler; }
  // The GUI thread keeps serving the worker's synchronized calls meanwhile.
  static void PumpUntil(const std::function<bool()>& Done) {
    while (!Done()) {
      CheckSynchronize(1);
      Application->ProcessMessages();
      std::this_thread::yield();
    }
  }
  // The worker holds on after Rows rows until a cancel has been asked for,
  // so that the cancel surely comes in the middle of the fetch.
  void HoldFetchAt(Integer Rows) {
    T->OnBatch = [this, Rows](Integer Done) {
      if (Done != Rows) return;
      Held = true;
      // Both halves of the cancel: the action and the dataset's own stop.
      while (T->Handler->CurrentAction() != tdaCancel || !T->Cancelled) std::this_thread::yield();
    };
  }
  std::unique_ptr<TFetchingTable> T;
  std::atomic<bool> Held{false};
};

TEST_F(ThreadedDatasetWorkerTest, ClosingDuringTheFetchStopsTheWorkerQuietly) {
  H()->ThreadOptions()->OpenInThread = true;
  H()->DialogOptions()->SetShowModal(false);
  HoldFetchAt(1000);
  T->Open();  // returns at once, the worker fetches
  PumpUntil([&] { return Held.load(); });
  T->Close();
  EXPECT_FALSE(H()->ThreadIsActive()) << "the close waited for the worker";
  EXPECT_FALSE(T->Active());
  EXPECT_EQ(T->Answers.back(), tdccrStop);
  EXPECT_EQ(H()->CurrentOperation(), tdoNothing);
  EXPECT_TRUE(ShownDialogs().empty()) << "no error box";
  EXPECT_TRUE(H()->ErrorMessage().empty());
  EXPECT_FALSE(T->ControlsDisabled());

  // The next open fetches everything again.
  T->OnBatch = nullptr;
  H()->DialogOptions()->SetShowModal(true);
  T->Open();
  EXPECT_EQ(T->RecordCount(), 5000);
  EXPECT_EQ(T->RecNo(), 1);
}

// The rows of an open in the worker come in before the fetch step, so the
// cancel button stops the dataset's own fetch at once.
TEST_F(ThreadedDatasetWorkerTest, TheDialogsCancelButtonStopsTheFetch) {
  H()->ThreadOptions()->OpenInThread = true;
  HoldFetchAt(1000);
  Application->SetModalHook([&](TCustomForm* F) {
    PumpUntil([&] { return Held.load(); });
    auto* Cancel = dynamic_cast<TButton*>(F->FindComponent("CancelBtn"));
    ASSERT_NE(Cancel, nullptr);
    ClickOn(Cancel);
  });
  T->Open();
  EXPECT_EQ(T->CancelCalls.load(), 1);
  EXPECT_EQ(T->RecordCount(), 1000);
  EXPECT_EQ(H()->CurrentOperation(), tdoNothing);
  EXPECT_EQ(H()->CurrentAction(), tdaNothing);
  EXPECT_FALSE(T->ControlsDisabled());
  EXPECT_TRUE(ShownDialogs().empty());
}

TEST_F(ThreadedDatasetWorkerTest, RefreshAndLastRunInTheWorkerAndReturnToTheRecord) {
  T->Open();
  std::vector<String> Events;
  H()->BeforeThreadExecution = TKxThreadedDatasetThreadEvent(
      [&](TDataSet*, TKxThreadedDatasetOperation Op) { Events.push_back("before " + IntToStr(Integer(Op))); });
  H()->ThreadOptions()->RefreshInThread = true;
  H()->ThreadOptions()->LastInThread = true;
  H()->EnhancedOptions()->RefreshLastPosition = true;
  auto GoTo = [&](Integer RecNo) {
    T->First();
    T->MoveBy(RecNo - 1);
  };

  // With FetchRowsFirst 1000 the record to return to, 1500, lies past the
  // first rows: the fetch step goes on until it is there.
  GoTo(1500);
  T->RefreshRows();
  EXPECT_EQ(Events, std::vector<String>{"before 3"});
  EXPECT_EQ(T->RecNo(), 1500);
  EXPECT_FALSE(T->ControlsDisabled());

  // As close and reopen: the reopen fetches the rows again, and the record
  // to return to is the one current at this refresh.
  H()->EnhancedOptions()->RefreshAsOpenClose = true;
  T->Total = 3000;
  GoTo(1200);
  T->RefreshRows();
  EXPECT_TRUE(T->Active());
  EXPECT_EQ(T->RecordCount(), 3000);
  EXPECT_EQ(T->RecNo(), 1200);
  EXPECT_FALSE(T->ControlsDisabled());
  EXPECT_EQ(H()->CurrentOperation(), tdoNothing);

  // The last record in the worker always shows the dialog modally.
  H()->DialogOptions()->SetShowModal(false);
  bool Modal = false;
  Application->SetModalHook([&](TCustomForm*) { Modal = true; });
  T->First();
  T->GoLast();
  EXPECT_TRUE(Modal);
  EXPECT_FALSE(H()->DialogOptions()->GetShowModal()) << "left as it was";
  EXPECT_EQ(T->RecNo(), 3000);
  EXPECT_EQ(Events.back(), "before 2");
  EXPECT_EQ(H()->CurrentOperation(), tdoNothing);
}

}  // namespace
