// The progress dialog component: the work runs inside the modal dialog, the
// dialog goes when the work ends, and the work's exception comes out of
// Execute.
#include "ExTestSupport.h"
#include "KxProgressComponent.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using namespace extest;

namespace {

// An exception type private to this file, so a catch of it can match only the error thrown by the
// test's own work.
VCL_DECLARE_EXCEPTION(EWorkFailed, Exception)

class ProgressDialogTest : public ExFixture {
 protected:
  // The component is created after the base fixture is ready and freed before that is torn down.
  // It has no owner, so the delete in TearDown is what frees it.
  void SetUp() override {
    ExFixture::SetUp();
    P = new TKxProgressComponent(nullptr);
  }
  void TearDown() override {
    delete P;
    ExFixture::TearDown();
  }
  TKxProgressComponent* P = nullptr;
};

}  // namespace

VCL_CLASS(EWorkFailed, Exception)

namespace {

TEST_F(ProgressDialogTest, TheWorkRunsInsideTheShownModalDialogWhichGoesAfterwards) {
  P->SetCaption("Copying");
  P->SetInfoLabel("Preparing");
  EXPECT_EQ(P->Form(), nullptr) << "setting properties before Execute only stores them";
  Integer Runs = 0, Closed = 0;
  // OnClose reports the component as its sender, while OnShow below reports the form.
  P->OnClose = TNotifyEvent([&](TObject* S) {
    EXPECT_EQ(S, P);
    ++Closed;
  });
  P->OnShow = TNotifyEvent([&](TObject* Sender) {
    ++Runs;
    TKxProgressForm* F = P->Form();
    // ASSERT_NE returns from this lambda only, so after a failure Execute still finishes and the
    // counts below are still checked.
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(Sender, F);
    EXPECT_TRUE(F->FormState().Contains(fsModal));
    EXPECT_TRUE(IsWindowVisible(F->Handle())) << "the work starts once the dialog is up";
    EXPECT_EQ(F->GetText(), "Copying");
    EXPECT_EQ(F->ClientWidth(), 307);
    EXPECT_EQ(F->ClientHeight(), 98);
    EXPECT_EQ(F->GetBorderStyle(), bsDialog);
    EXPECT_EQ(F->GetFormStyle(), fsStayOnTop);
    EXPECT_EQ(P->Label()->GetText(), "Preparing");
    // The label's height depends on the font, so it is measured instead of written as a number.
    // The one-pixel bitmap only supplies a canvas to measure on.
    TBitmap Measure(1, 1);
    Measure.Canvas()->Font()->Assign(F->Font());
    EXPECT_EQ(P->Label()->BoundsRect(), TRect(8, 8, 301, 8 + Measure.Canvas()->TextHeight("Wq")));
    EXPECT_EQ(P->ProgressBar()->BoundsRect(), TRect(8, 38, 300, 56));
    EXPECT_EQ(P->CancelButton()->GetText(), "Cancel");
    // The button is centred in the client width: 116 pixels are free on its left and 307 - 191 =
    // 116 on its right.
    EXPECT_EQ(P->CancelButton()->BoundsRect(), TRect(116, 67, 191, 90));
    // The work reports progress through the component.
    for (Integer I = 0; I <= 100; I += 25) {
      P->SetProgressPosition(I);
      P->SetInfoLabel(Format("Step %d", {I}));
      // The work holds the thread, so pending messages are handled only when it asks for that.
      Application->ProcessMessages();
      EXPECT_EQ(P->ProgressBar()->GetPosition(), I);
    }
    EXPECT_EQ(P->Label()->GetText(), "Step 100");
  });
  P->Execute();
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(Closed, 1);
  // The form exists only during a modal run, which is why the handler above has to make the checks
  // on its controls.
  EXPECT_EQ(P->Form(), nullptr);
  EXPECT_EQ(P->ComponentCount(), 0);
}

TEST_F(ProgressDialogTest, TheBarRangeIsSetInAnOrderThatKeepsItValidAndAZeroStepBecomesOne) {
  struct TCase {
    Integer Min, Max;
  };
  // The first range lies wholly above the default 0 to 100, so a minimum of 200 would pass the old
  // maximum if it were applied alone. The component is kept between rounds, so each later case
  // starts from the range before it.
  for (TCase C : {TCase{200, 300}, TCase{-50, 50}, TCase{0, 0}}) {
    SCOPED_TRACE(C.Min);
    P->SetProgressMin(C.Min);
    P->SetProgressMax(C.Max);
    P->SetProgressPosition(C.Min);
    P->SetProgressStep(0);
    // No case expects -1, so a handler that never ran makes the checks fail.
    Integer Min = -1, Max = -1, Step = -1;
    P->OnShow = TNotifyEvent([&](TObject*) {
      Min = P->ProgressBar()->GetMin();
      Max = P->ProgressBar()->GetMax();
      Step = P->ProgressBar()->GetStep();
    });
    P->Execute();
    EXPECT_EQ(Min, C.Min);
    EXPECT_EQ(Max, C.Max);
    EXPECT_EQ(Step, 1);
    EXPECT_EQ(P->GetProgressStep(), 1) << "the property itself changes";
  }
}

TEST_F(ProgressDialogTest, AnExceptionOfTheWorkClosesTheDialogAndComesOutUnchanged) {
  TKxProgressForm* Seen = nullptr;
  P->OnShow = TNotifyEvent([&](TObject*) {
    // The pointer is only compared with null later and must not be dereferenced, because the form
    // is gone once Execute has thrown.
    Seen = P->Form();
    throw EWorkFailed("disk full");
  });
  try {
    P->Execute();
    FAIL() << "the work's exception must come out of Execute";
  } catch (EWorkFailed& E) {
    EXPECT_EQ(E.Message(), "disk full");
  }
  EXPECT_NE(Seen, nullptr);
  EXPECT_EQ(P->Form(), nullptr);

  // The silent abort a cancelled work raises passes the same way.
  P->OnShow = TNotifyEvent([&](TObject*) { Abort(); });
  EXPECT_THROW(P->Execute(), EAbort);
  EXPECT_EQ(P->Form(), nullptr);

  // The component is usable again afterwards.
  Integer Runs = 0;
  // A plain run after two failed ones shows that no state left by the exceptions blocks the next
  // Execute.
  P->OnShow = TNotifyEvent([&](TObject*) { ++Runs; });
  P->Execute();
  EXPECT_EQ(Runs, 1);
}

TEST_F(ProgressDialogTest, CancelOnlySetsTheFlagAndAWorkThatIgnoresItRunsToItsEnd) {
  Integer Steps = 0;
  bool OpenAfterCancel = false;
  P->OnShow = TNotifyEvent([&](TObject*) {
    EXPECT_FALSE(P->CancelPressed());
    TButton* B = P->CancelButton();
    SimulateClick(At(B, 10, 10));
    // The click takes effect when messages are handled, so the flag is read only after this call.
    Application->ProcessMessages();
    EXPECT_TRUE(P->CancelPressed());
    for (; Steps < 10; ++Steps) Application->ProcessMessages();
    // This has to be looked at inside the work, since Form() is null again once Execute returns.
    OpenAfterCancel = P->Form() && IsWindowVisible(P->Form()->Handle());
  });
  P->Execute();
  EXPECT_EQ(Steps, 10);
  EXPECT_TRUE(OpenAfterCancel);
  // The flag outlives the dialog, so a caller can still ask after Execute whether the user
  // cancelled. The next Execute clears it.
  EXPECT_TRUE(P->CancelPressed());
  P->OnShow = TNotifyEvent([&](TObject*) { EXPECT_FALSE(P->CancelPressed()) << "Execute resets the flag"; });
  P->Execute();
}

TEST_F(ProgressDialogTest, WithoutWorkTheDialogStaysModelessAndIsReusedOnTheNextRun) {
  P->SetInfoLabel("Waiting");
  // With no OnShow handler there is no work to wait for, so Execute returns and leaves the dialog
  // open.
  P->Execute();
  TKxProgressForm* F = P->Form();
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(IsWindowVisible(F->Handle()));
  EXPECT_FALSE(F->FormState().Contains(fsModal));
  const Integer Controls = F->ControlCount();
  EXPECT_EQ(Controls, 3);

  // While the dialog is up the setters reach its controls at once. The maximum goes first because
  // 400 lies outside the default range of 0 to 100.
  P->SetProgressMax(500);
  P->SetProgressPosition(400);
  EXPECT_EQ(P->ProgressBar()->GetMax(), 500);
  EXPECT_EQ(P->ProgressBar()->GetPosition(), 400);
  P->SetCaption("Now");
  EXPECT_EQ(F->GetText(), "Now");

  // Another component's broadcast with the same message number does not
  // start anything.
  Integer Runs = 0;
  P->OnShow = TNotifyEvent([&](TObject*) { ++Runs; });
  TButton Other(nullptr);
  // The message carries a component pointer, and the dialog must compare it with its own component
  // before starting work. The cast to TComponent* comes first because LPARAM keeps no type.
  F->Perform(CM_KXBUTTONPRESSED, 1, LPARAM(static_cast<TComponent*>(&Other)));
  EXPECT_EQ(Runs, 0);
  // Without this the next Execute would count as a run with work and become modal.
  P->OnShow = nullptr;

  P->Execute();
  EXPECT_EQ(P->Form(), F);
  // An unchanged count shows that the second run did not add another label, bar and button to the
  // kept form.
  EXPECT_EQ(F->ControlCount(), Controls);

  // A modal run after a modeless one takes over the kept dialog.
  P->OnShow = TNotifyEvent([&](TObject*) { ++Runs; });
  P->Execute();
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(P->Form(), nullptr);
}

TEST_F(ProgressDialogTest, PublishedPropertiesHaveTheirDefaults) {
  EXPECT_EQ(P->GetProgressMin(), 0);
  EXPECT_EQ(P->GetProgressMax(), 100);
  EXPECT_EQ(P->GetProgressStep(), 1);
  EXPECT_EQ(P->GetProgressPosition(), 0);
  // The lookup goes by published name, so a property that has accessors but was not registered
  // fails here.
  for (const char* Name : {"Caption", "InfoLabel", "ProgressMin", "ProgressMax", "ProgressStep",
                           "ProgressPosition", "OnShow", "OnClose", "AboutQuill"})
    EXPECT_NE(GetPropInfo(P, Name), nullptr) << Name;
}

}  // namespace
