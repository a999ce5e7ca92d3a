// The wizard driven with shortcut keys on hidden or disabled buttons, and
// page-change handlers that free the pages they are handed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FormSupport.h"
#include "KxWizard.h"
#include "WizardTestSupport.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using testsupport::Pump;

namespace {

class ReviewHandlersFixture : public wizardtest::WizardFormTest {
 protected:
  void AddPages() override {
    for (const char* Name : {"One", "Two", "Three"}) AddPage(Name, Name);
  }
  Integer Active() const { return Wizard->GetActivePageIndex(); }
};

// Alt shortcuts of the button captions: hidden and disabled buttons do
// nothing, a shown and enabled one acts.
TEST_F(ReviewHandlersFixture, AltShortcutsActOnlyOnShownEnabledButtons) {
  Integer Clicks = 0;
  for (Integer K = bkStart; K <= kx::bkHelp; ++K)
    Wizard->SetButtonClick(TKxWizardButtonKind(K), [&](TObject*) { ++Clicks; });
  struct Case {
    Integer Key;
    const char* What;
  };
  // Start, Last, Finish and Help are hidden, Back is disabled on the first page.
  for (Case C : {Case{'S', "start"}, Case{'L', "last"}, Case{'F', "finish"}, Case{'H', "help"}, Case{'B', "back"}}) {
    SimulateKeyPress(C.Key, false, false, true);
    Pump();
    EXPECT_EQ(Active(), 0) << C.What;
    EXPECT_EQ(Clicks, 0) << C.What;
  }
  SimulateKeyPress('N', false, false, true);
  Pump();
  EXPECT_EQ(Active(), 1);
  EXPECT_EQ(Clicks, 1);
  SimulateKeyPress('B', false, false, true);
  Pump();
  EXPECT_EQ(Active(), 0);
}

// Escape where the page stops the cancel, hides or disables the cancel
// button: the form keeps running and no cancel event fires.
TEST_F(ReviewHandlersFixture, EscapeStoppedHiddenOrDisabledLeavesTheFormOpen) {
  Integer Cancels = 0;
  Wizard->SetButtonClick(kx::bkCancel, [&](TObject*) { ++Cancels; });
  struct Case {
    const char* What;
    void (*Set)(TKxWizardCustomPage*);
  } Cases[] = {
      {"stopped", [](TKxWizardCustomPage* P) { P->OnCancelButtonClick = [](TObject*, bool& Stop) { Stop = true; }; }},
      {"hidden", [](TKxWizardCustomPage* P) { P->SetVisibleButtons(TKxWizardButtonSet{bkBack, bkNext}); }},
      {"disabled", [](TKxWizardCustomPage* P) { P->SetEnabledButtons(TKxWizardButtonSet{bkNext}); }},
  };
  Integer I = 0;
  for (const Case& C : Cases) {
    Wizard->SetActivePage(Pages[size_t(I++)]);
    C.Set(Wizard->GetActivePage());
    Form->SetModalResult(mrNone);
    SimulateKeyPress(VK_ESCAPE);
    Pump();
    EXPECT_EQ(Form->GetModalResult(), mrNone) << C.What;
    EXPECT_EQ(Cancels, 0) << C.What;
  }
}

// Handlers that free the page they are handed or the wizard's form while a
// page change runs: the change stops there, nothing freed is touched.
TEST_F(ReviewHandlersFixture, HandlersFreeingPagesOrTheFormDuringAChange) {
  // The page being entered frees itself.
  Pages[1]->OnEnterPage = [this](TObject* Sender, TKxWizardCustomPage*) {
    Pages[1] = nullptr;
    delete static_cast<TKxWizardCustomPage*>(Sender);  // last: the handler goes with the page
  };
  Integer Changed = 0;
  Wizard->OnActivePageChanged = [&](TObject*) { ++Changed; };
  Wizard->SelectNextPage();
  // The change ends without a page: none is shown, the buttons say so.
  EXPECT_EQ(Wizard->GetPageCount(), 2);
  EXPECT_EQ(Wizard->GetActivePage(), nullptr);
  EXPECT_FALSE(Pages[0]->GetVisible());
  EXPECT_FALSE(Wizard->ButtonControl(bkNext)->GetEnabled());
  EXPECT_EQ(Changed, 1);
  Wizard->OnActivePageChanged = nullptr;
  // The page being left frees the page it is asked to go to.
  Wizard->SetActivePage(Pages[0]);
  Pages[0]->OnExitPage = [this](TObject*, TKxWizardCustomPage* To) {
    if (To == Pages[2]) {
      Pages[2] = nullptr;
      delete To;
    }
  };
  Wizard->SetActivePage(Pages[2]);
  EXPECT_EQ(Wizard->GetPageCount(), 1);
  EXPECT_EQ(Wizard->GetActivePage(), nullptr);
  Pages[0]->OnExitPage = nullptr;
  // A select event that frees the form.
  auto* Extra = new TKxWizardInteriorPage(Form.get());
  Extra->SetWizard(Wizard);
  Wizard->SetActivePage(Pages[0]);
  Wizard->OnSelectNextPage = [this](TObject*, TKxWizardCustomPage*, TKxWizardCustomPage*&) { Form.reset(); };
  Wizard->SelectNextPage();
  EXPECT_EQ(Form, nullptr);
}

// Enter presses Finish where Next is off; a page moved to another wizard
// while shown leaves its old place and hides behind the new wizard's page.
TEST_F(ReviewHandlersFixture, EnterFinishesAndAMovedActivePageHides) {
  Integer Finished = 0;
  Wizard->SetButtonClick(bkFinish, [&](TObject*) { ++Finished; });
  Pages[0]->SetVisibleButtons(TKxWizardButtonSet{bkFinish, kx::bkCancel});
  EXPECT_TRUE(Wizard->ButtonControl(bkFinish)->GetDefault());
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Finished, 1);
  auto* Other = new TKxWizard(Form.get());
  Other->SetParent(Form.get());
  auto* Own = new TKxWizardInteriorPage(Form.get());
  Own->SetWizard(Other);
  Other->SetActivePage(Own);
  Pages[0]->SetWizard(Other);
  EXPECT_EQ(Wizard->GetActivePage(), Pages[1]);
  EXPECT_EQ(Other->GetActivePage(), Own);
  EXPECT_FALSE(Pages[0]->GetVisible());
  EXPECT_TRUE(Own->GetVisible());
}

// Focus follows the pages: after Next the new page's first control takes
// the keys, and Enter typed there presses Next again.
TEST_F(ReviewHandlersFixture, TypingLandsOnTheNewPagesFirstControl) {
  auto* First = new TEdit(Form.get());
  First->SetParent(Pages[0]);
  First->SetBounds(10, 80, 100, 22);
  auto* Second = new TEdit(Form.get());
  Second->SetParent(Pages[1]);
  Second->SetBounds(10, 80, 100, 22);
  First->SetFocus();
  Pump();
  SimulateText("ab");
  Pump();
  SimulateKeyPress('N', false, false, true);
  Pump();
  ASSERT_EQ(Active(), 1);
  SimulateText("cd");
  Pump();
  EXPECT_EQ(First->GetText(), "ab");
  EXPECT_EQ(Second->GetText(), "cd");
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Active(), 2);
}

}  // namespace
