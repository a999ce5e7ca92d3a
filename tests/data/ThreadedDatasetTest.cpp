// The threaded dataset handler over a dataset that fetches its rows in
// batches: questions every so many rows, cancelling, the worker with its
// dialog, failures in the worker and label capitalisation.
#include <atomic>
#include <functional>
#include <memory>

#include "ThreadedDatasetTestSupport.h"
#include "KxDataConst.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using namespace kxtest;

namespace kxtest {
// The support header declares both classes and several test sources include it, so their
// definitions stand in this one source only.
VCL_CLASS(EServerGone, Exception)
VCL_CLASS_EX(TFetchingTable, TKxMemoryData, nullptr,
             { Published<TFetchingTable>(Rec).Implements<IKxThreadedDatasetInterface>(); })
}  // namespace kxtest

namespace {

class ThreadedDatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    T = std::make_unique<TFetchingTable>(nullptr);
  }
  void TearDown() override {
    // The table goes first because its destructor still closes through the handler; the hook and
    // the queued answers are cleared after that.
    T.reset();
    Application->SetModalHook(nullptr);
    ClearDialogAnswers();
    ClearShownDialogs();
    FreezeTickCount(false);
  }
  // Read from T at each call, so it names the right handler even after a test has replaced the
  // table.
  TKxBaseDatasetThreadHandler* H() { return T->Handler; }
  std::unique_ptr<TFetchingTable> T;
};

TEST_F(ThreadedDatasetTest, QuestionsComeEverySoManyRowsUntilAllIsAnswered) {
  // Offers the third button, whose caption is checked below along with those for yes and no.
  H()->EnhancedOptions()->AllowedContinueRecordFetchOptions()->All = true;
  QueueMessageAnswer(mrYes);  // at 2000
  QueueMessageAnswer(mrAll);  // at 4000: no more questions
  T->Open();
  EXPECT_EQ(T->RecordCount(), 5000);
  ASSERT_EQ(ShownDialogs().size(), 2u);
  EXPECT_EQ(ShownDialogs()[0].Text, Format(RsODSRowsFetchedContinue, {2000}));
  EXPECT_EQ(ShownDialogs()[1].Text, Format(RsODSRowsFetchedContinue, {4000}));
  EXPECT_EQ(ShownDialogs()[0].ButtonCaptions,
            (std::vector<String>{RsODSContinueYes, RsODSContinueNo, RsODSContinueAll}));
  EXPECT_EQ(H()->CurrentOperation(), tdoNothing);
  EXPECT_EQ(H()->CurrentAction(), tdaNothing);
  EXPECT_EQ(T->RecNo(), 1) << "the open ends on the first record";
  EXPECT_FALSE(T->ControlsDisabled());

  // FetchRowsCheck 0 never asks; "no" stops fetching.
  T->Close();
  T->Total = 3000;
  H()->EnhancedOptions()->FetchRowsCheck = 0;
  ClearShownDialogs();
  T->Open();
  EXPECT_TRUE(ShownDialogs().empty());
  T->Close();
  H()->EnhancedOptions()->FetchRowsCheck = 1000;
  // The first question now comes at 1000 rows, after the second batch of 500. The "no" makes the
  // table's fetch loop break there, which leaves 1000 of the 3000 rows.
  QueueMessageAnswer(mrNo);
  T->Open();
  EXPECT_EQ(T->RecordCount(), 1000);
  EXPECT_EQ(T->Answers.back(), tdccrStop);
}

TEST_F(ThreadedDatasetTest, CancellingDuringTheFetchPausesStopsOrCancelsByTheOptions) {
  // Pause and Cancel are the options allowed to the user, Expected holds the handler's answer
  // after each batch, and CancelCalls counts how often the dataset was told to stop its own fetch.
  struct Case {
    bool Pause, Cancel;
    std::vector<TKxThreadedDatasetContinueCheckResult> Expected;
    int CancelCalls;
  };
  // The 1000 rows make two batches, and the break comes at 500. With Pause the first answer is a
  // pause and the loop goes on to a second one. With Cancel the answer is stop and the loop breaks
  // after one. With neither, the answer is still continue, but CancelCurrentFetch has set
  // Cancelled, so the loop ends with one answer as well.
  const Case Cases[] = {
      {true, false, {tdccrPause, tdccrContinue}, 0},
      {false, true, {tdccrStop}, 0},
      {false, false, {tdccrContinue}, 1},  // the dataset stops its fetch itself
  };
  for (const Case& C : Cases) {
    // A new table for each case, so that answers, cancel calls and options start afresh.
    T = std::make_unique<TFetchingTable>(nullptr);
    // Stays below 2000, where the first question about the row count would come, so the answers
    // show the break alone.
    T->Total = 1000;
    // Makes the table call the handler's AfterOpen before its rows come in, so the break falls
    // into the handler's own fetch step.
    T->FetchLate = true;
    auto* Allowed = H()->EnhancedOptions()->AllowedContinueRecordFetchOptions();
    Allowed->Pause = C.Pause;
    Allowed->Cancel = C.Cancel;
    T->OnBatch = [&](Integer Done) {
      // The table calls OnBatch before it asks the handler whether to go on, so the break already
      // shows in the answer for this same batch.
      if (Done == 500) H()->BreakExecution();  // the cancel button
    };
    T->Open();
    EXPECT_EQ(T->Answers, C.Expected) << C.Pause << C.Cancel;
    EXPECT_EQ(T->CancelCalls.load(), C.CancelCalls);
    ClearShownDialogs();
  }
}

TEST_F(ThreadedDatasetTest, OpenInTheWorkerWithItsModalDialogAndQuestionsInTheGuiThread) {
  H()->ThreadOptions()->OpenInThread = true;
  H()->DialogOptions()->Caption = "Orders";
  const TThreadID Gui = GetCurrentThreadId();
  // Atomic because the worker writes it and this thread reads it.
  std::atomic<TThreadID> OpenedIn{0};
  T->OnBatch = [&](Integer) { OpenedIn = GetCurrentThreadId(); };
  std::vector<String> Events;
  H()->BeforeThreadExecution = TKxThreadedDatasetThreadEvent([&](TDataSet*, TKxThreadedDatasetOperation Op) {
    EXPECT_EQ(GetCurrentThreadId(), Gui);
    Events.push_back("before " + IntToStr(Integer(Op)));
  });
  H()->AfterThreadExecution = TKxThreadedDatasetThreadEvent([&](TDataSet*, TKxThreadedDatasetOperation Op) {
    Events.push_back("after " + IntToStr(Integer(Op)));
  });
  bool DialogSeen = false;
  // The hook is called with the dialog that would be shown modally, which lets the test look at it
  // while the open is under way.
  Application->SetModalHook([&](TCustomForm* F) {
    auto* D = dynamic_cast<TKxDatasetThreadDialogForm*>(F);
    ASSERT_NE(D, nullptr);
    DialogSeen = true;
    EXPECT_NE(F->FindComponent("MainPanel"), nullptr);
    EXPECT_NE(F->FindComponent("RowsStaticText"), nullptr);
    EXPECT_EQ(F->ClientWidth(), 220);
    EXPECT_EQ(D->ConnectedDataComponent(), H());
  });
  // One answer for the question at 2000 rows and one for that at 4000.
  QueueMessageAnswer(mrYes);
  QueueMessageAnswer(mrYes);
  T->Open();
  EXPECT_TRUE(DialogSeen);
  EXPECT_NE(OpenedIn.load(), Gui) << "the rows were fetched in the worker";
  EXPECT_EQ(T->RecordCount(), 5000);
  EXPECT_EQ(ShownDialogs().size(), 2u) << "the questions ran in the GUI thread";
  // The 0 is the number of the open operation; each event comes once, in this order.
  EXPECT_EQ(Events, (std::vector<String>{"before 0", "after 0"}));
  EXPECT_EQ(H()->CurrentOperation(), tdoNothing);
  EXPECT_TRUE(H()->ErrorMessage().empty());
  EXPECT_FALSE(T->ControlsDisabled());
}

TEST_F(ThreadedDatasetTest, AFailureInTheWorkerIsShownAndEverythingIsCleanedUp) {
  H()->ThreadOptions()->OpenInThread = true;
  // The table throws before it becomes active, so no row is ever fetched.
  T->FailOpen = true;
  int After = 0;
  H()->AfterThreadExecution = TKxThreadedDatasetThreadEvent([&](TDataSet*, TKxThreadedDatasetOperation) { ++After; });
  Application->SetModalHook([](TCustomForm*) {});
  // Answers the error box that the handler shows for the worker's exception.
  QueueMessageAnswer(mrOk);
  T->Open();
  // The exception does not come out of Open when the worker raised it: it ends up in ErrorMessage
  // and in one box.
  EXPECT_EQ(H()->ErrorMessage(), "connection lost");
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_EQ(ShownDialogs()[0].Text, "connection lost");
  // The after event comes once even though the open failed.
  EXPECT_EQ(After, 1);
  EXPECT_EQ(H()->CurrentOperation(), tdoNothing);
  EXPECT_FALSE(T->Active());
  // Without the worker the failure reaches the caller, and a later open works.
  H()->ThreadOptions()->OpenInThread = false;
  EXPECT_THROW(T->Open(), EServerGone);
  T->FailOpen = false;
  // This open fetches all 5000 rows and no answer is queued, so the questions are turned off.
  H()->EnhancedOptions()->FetchRowsCheck = 0;
  T->Open();
  EXPECT_TRUE(T->Active());
}

TEST_F(ThreadedDatasetTest, RepeatedRunsInTheWorkerLeaveNoRace) {
  H()->ThreadOptions()->OpenInThread = true;
  H()->EnhancedOptions()->FetchRowsCheck = 0;
  Application->SetModalHook([](TCustomForm*) {});
  T->Total = 200;
  // Small batches make the worker ask the handler often: 20 times a run, 500 times over the 25
  // runs.
  T->Batch = 10;
  for (int Run = 0; Run < 25; ++Run) {
    T->Open();
    // The count is also a check that rows of an earlier run do not pile up.
    ASSERT_EQ(T->RecordCount(), 200);
    T->Close();
    T->Answers.clear();
  }
}

TEST_F(ThreadedDatasetTest, LabelsAreCapitalisedAndDatasetsWithoutTheInterfaceRefused) {
  H()->EnhancedOptions()->FetchRowsCheck = 0;
  T->Total = 1;
  T->Open();
  H()->CapitalizeDatasetLabels();
  // Both the underscore and the dollar sign become blanks, and each word keeps only its first
  // letter as a capital.
  EXPECT_EQ(T->FieldByName("CUSTOMER_FIRST$NAME")->GetDisplayLabel(), "Customer First Name");
  // Drops the label's start up to and including the first blank, here "Customer ".
  H()->EnhancedOptions()->CapitalizeLabelOptions()->TrimToFirstBlank = true;
  H()->CapitalizeDatasetLabels();
  EXPECT_EQ(T->FieldByName("CUSTOMER_FIRST$NAME")->GetDisplayLabel(), "First Name");
  TKxMemoryData Plain(nullptr);
  // A plain memory table lacks IKxThreadedDatasetInterface, which TFetchingTable adds, so the
  // constructor itself raises.
  EXPECT_THROW(TKxBaseDatasetThreadHandler(nullptr, &Plain), EIntfCastError);
}

}  // namespace
