// The wizard walked the way a user meets it: clicks on the navigation
// buttons, Enter and Escape, vetoes, skipped and removed pages, the button
// bar following each page, and form files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "FormSupport.h"
#include "KxWizard.h"
#include "WizardTestSupport.h"
#include "gfx/ImgList.h"
#include "vcl/Forms.h"

using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

class WizardFixture : public wizardtest::WizardFormTest {
 protected:
  void AddPages() override {
    for (const char* Name : {"One", "Two", "Three", "Four"}) {
      TKxWizardInteriorPage* P = AddPage(Name, Name);
      P->OnEnterPage = [this, Name](TObject*, TKxWizardCustomPage*) { Log.push_back(std::string("enter ") + Name); };
      P->OnExitPage = [this, Name](TObject*, TKxWizardCustomPage*) { Log.push_back(std::string("exit ") + Name); };
    }
  }
  void Click(TKxWizardButtonKind Kind) {
    TControl* B = Wizard->ButtonControl(Kind);
    ASSERT_TRUE(B->GetVisible());
    ResetInputState();
    SimulateClick(At(B, B->Width() / 2, B->Height() / 2));
    Pump();
  }
  Integer Active() const { return Wizard->GetActivePageIndex(); }
  std::vector<std::string> Log;
};

TEST_F(WizardFixture, ButtonsWalkForwardAndBackSkippingDisabledAndUnjumpablePages) {
  Pages[1]->SetEnabled(false);
  Pages[2]->SetEnableJumpToPage(false);
  Pages[3]->SetVisibleButtons(TKxWizardButtonSet{bkBack, bkFinish, kx::bkCancel});
  Log.clear();
  Click(bkNext);
  // Two is disabled, Three cannot be jumped to: the walk lands on Four.
  EXPECT_EQ(Active(), 3);
  EXPECT_EQ(Log, (std::vector<std::string>{"exit One", "enter Four"}));
  EXPECT_FALSE(Wizard->ButtonControl(bkNext)->GetVisible());
  EXPECT_TRUE(Wizard->ButtonControl(bkFinish)->GetVisible());
  Click(bkBack);
  EXPECT_EQ(Active(), 0);
  // On the first page Back is off, and the page itself no longer enables it.
  EXPECT_FALSE(Wizard->ButtonControl(bkBack)->GetEnabled());
  EXPECT_FALSE(Pages[0]->GetEnabledButtons().Contains(bkBack));
  // Back on the first page at run time goes nowhere.
  Wizard->SelectPriorPage();
  EXPECT_EQ(Active(), 0);
}

TEST_F(WizardFixture, EnterPressesNextAndEscapeCancelsTheForm) {
  Integer WizardNext = 0, WizardCancel = 0, PageCancel = 0;
  Wizard->SetButtonClick(bkNext, [&](TObject*) { ++WizardNext; });
  Wizard->SetButtonClick(kx::bkCancel, [&](TObject*) { ++WizardCancel; });
  Pages[1]->OnCancelButtonClick = [&](TObject*, bool&) { ++PageCancel; };
  EXPECT_TRUE(Wizard->ButtonControl(bkNext)->GetDefault());
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Active(), 1);
  EXPECT_EQ(WizardNext, 1);
  Click(kx::bkCancel);
  EXPECT_EQ(PageCancel, 1);
  EXPECT_EQ(WizardCancel, 1);
  EXPECT_EQ(Form->GetModalResult(), mrCancel);
  Form->SetModalResult(mrNone);
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(WizardCancel, 2);
  EXPECT_EQ(Form->GetModalResult(), mrCancel);
}

TEST_F(WizardFixture, VetoesAndStopsLeaveEverythingWhereItWas) {
  // A page's own Next handler that stops: no page change, no wizard event.
  Integer WizardNext = 0;
  Wizard->SetButtonClick(bkNext, [&](TObject*) { ++WizardNext; });
  Pages[0]->OnNextButtonClick = [](TObject*, bool& Stop) { Stop = true; };
  Click(bkNext);
  EXPECT_EQ(Active(), 0);
  EXPECT_EQ(WizardNext, 0);
  Pages[0]->OnNextButtonClick = nullptr;
  // OnActivePageChanging pointing back at the active page vetoes the change.
  Integer Changed = 0;
  Wizard->OnActivePageChanged = [&](TObject*) { ++Changed; };
  Wizard->OnActivePageChanging = [&](TObject*, TKxWizardCustomPage*& To) { To = Wizard->GetActivePage(); };
  Log.clear();
  Click(bkNext);
  EXPECT_EQ(Active(), 0);
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(Changed, 0);
  // The select event can redirect the target.
  Wizard->OnActivePageChanging = nullptr;
  Wizard->OnSelectNextPage = [&](TObject*, TKxWizardCustomPage*, TKxWizardCustomPage*& To) { To = Pages[3]; };
  Click(bkNext);
  EXPECT_EQ(Active(), 3);
  EXPECT_EQ(Changed, 1);
}

TEST_F(WizardFixture, ButtonBarFollowsEachPage) {
  Pages[1]->SetVisibleButtons(TKxWizardButtonSet{});
  Wizard->SelectNextPage();
  EXPECT_EQ(Wizard->GetButtonBarHeight(), 0);
  for (Integer K = bkStart; K <= kx::bkHelp; ++K)
    EXPECT_EQ(Wizard->ButtonControl(TKxWizardButtonKind(K))->Height(), 0) << K;
  // The page now fills the wizard.
  EXPECT_EQ(Pages[1]->Height(), Wizard->ClientHeight());
  Wizard->SelectNextPage();
  EXPECT_EQ(Wizard->GetButtonBarHeight(), 42);
  TControl* Cancel = Wizard->ButtonControl(kx::bkCancel);
  TControl* Next = Wizard->ButtonControl(bkNext);
  TControl* Back = Wizard->ButtonControl(bkBack);
  EXPECT_EQ(Cancel->Height(), 25);
  EXPECT_EQ(Cancel->Top(), Wizard->ClientHeight() - 42 + 10);
  // From the right: cancel, next, back.
  EXPECT_EQ(Cancel->Left() + Cancel->Width(), Wizard->ClientWidth() - 8);
  EXPECT_EQ(Next->Left() + Next->Width(), Cancel->Left() - 10);
  EXPECT_EQ(Back->Left() + Back->Width(), Next->Left() - 2);
  // Without auto-hide the buttons still follow the page's sets.
  Wizard->SetAutoHideButtonBar(false);
  Pages[2]->SetEnabledButtons(TKxWizardButtonSet{kx::bkCancel});
  EXPECT_FALSE(Wizard->ButtonControl(bkNext)->GetEnabled());
  Pages[2]->SetVisibleButtons(TKxWizardButtonSet{kx::bkCancel});
  EXPECT_FALSE(Wizard->ButtonControl(bkBack)->GetVisible());
  EXPECT_EQ(Wizard->GetButtonBarHeight(), 42);
}

TEST_F(WizardFixture, RemovingAndDisablingTheActivePage) {
  Wizard->SetActivePage(Pages[3]);
  delete Pages[3];
  Pages.pop_back();
  // The last page gone at run time: nothing to go forward to.
  EXPECT_EQ(Wizard->GetActivePage(), nullptr);
  EXPECT_EQ(Wizard->GetPageCount(), 3);
  EXPECT_FALSE(Wizard->ButtonControl(bkNext)->GetEnabled());
  EXPECT_TRUE(Wizard->ButtonControl(kx::bkCancel)->GetEnabled());
  // Disabling the active page moves on, else back.
  Wizard->SetActivePage(Pages[1]);
  Pages[1]->SetEnabled(false);
  EXPECT_EQ(Wizard->GetActivePage(), Pages[2]);
  Pages[2]->SetEnabled(false);
  EXPECT_EQ(Wizard->GetActivePage(), Pages[0]);
  // The wizard freed before the form that owns its pages: the pages go
  // with their parent and the form forgets them.
  delete Wizard;
  Wizard = nullptr;
  EXPECT_EQ(Form->FindComponent("One"), nullptr);
}

TEST_F(WizardFixture, FinishHandlerMayFreeTheWizardsForm) {
  Pages[0]->SetVisibleButtons(TKxWizardButtonSet{bkFinish, kx::bkCancel});
  bool PageSaw = false;
  Pages[0]->OnFinishButtonClick = [&](TObject*, bool&) { PageSaw = true; };
  Wizard->SetButtonClick(bkFinish, [this](TObject*) { Form.reset(); });
  Click(bkFinish);
  EXPECT_TRUE(PageSaw);
  EXPECT_EQ(Form, nullptr);
}

TEST_F(WizardFixture, HeaderImagesFreedUnderTheWizard) {
  auto* Images = new TCustomImageList(16, 16);
  TBitmap Glyph(16, 16);
  Images->Add(&Glyph, nullptr);
  Wizard->SetHeaderImages(Images);
  Pages[0]->GetHeader()->SetImageIndex(0);
  Pump();
  delete Images;
  EXPECT_EQ(Wizard->GetHeaderImages(), nullptr);
  Pages[0]->Repaint();
  Pump();
}

TEST_F(WizardFixture, DesignTimeWrapsAndShowsDisabledPages) {
  Pages[1]->SetEnabled(false);
  Wizard->SetDesigning(true);
  Wizard->SelectNextPage();
  EXPECT_EQ(Active(), 1);
  Wizard->SetActivePage(Pages[3]);
  Wizard->SelectNextPage();
  EXPECT_EQ(Active(), 0);
  Wizard->SelectPriorPage();
  EXPECT_EQ(Active(), 3);
  // Removing the active last page at design time goes to the first page.
  delete Pages[3];
  EXPECT_EQ(Active(), 0);
}

TEST_F(WizardFixture, NavigateButtonsCopySettingsAndStayTheWizards) {
  TKxWizardNavigateButton* Own = Wizard->GetNavigateButton(bkNext);
  // A button object of another wizard, assigned through the published
  // property: its settings come over, the object stays with its wizard.
  auto Other = std::make_unique<TKxWizard>(nullptr);
  Other->GetNavigateButton(bkFinish)->SetCaption("Done");
  Other->GetNavigateButton(bkFinish)->SetWidth(90);
  SetObjectProp(Wizard, "ButtonNext", Other->GetNavigateButton(bkFinish));
  EXPECT_EQ(Wizard->GetNavigateButton(bkNext), Own);
  EXPECT_EQ(Wizard->ButtonControl(bkNext)->GetCaptionProp(), "Done");
  EXPECT_EQ(Wizard->ButtonControl(bkNext)->Width(), 90);
  // A free-standing object (no button behind it) changes nothing.
  auto Loose = std::make_unique<TKxWizardNavigateButton>();
  Wizard->SetNavigateButton(bkNext, Loose.get());
  EXPECT_EQ(Wizard->ButtonControl(bkNext)->GetCaptionProp(), "Done");
  Other.reset();
  Form.reset();  // frees the wizard with its own objects only
}

TEST(WizardFormFile, PagesComeBackInOrderWithTheirSettings) {
  RegisterClasses({TKxWizard::StaticClass(), TKxWizardWelcomePage::StaticClass(),
                   TKxWizardInteriorPage::StaticClass()});
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetName("WizardForm");
  auto* W = new TKxWizard(Form.get());
  W->SetName("Wizard1");
  W->SetParent(Form.get());
  W->SetAutoHideButtonBar(false);
  W->GetNavigateButton(bkNext)->SetCaption("Onward");
  auto* Welcome = new TKxWizardWelcomePage(Form.get());
  Welcome->SetName("Welcome");
  Welcome->SetWizard(W);
  Welcome->GetWaterMark()->SetWidth(120);
  auto* Inner = new TKxWizardInteriorPage(Form.get());
  Inner->SetName("Inner");
  Inner->SetWizard(W);
  Inner->SetTitle("Choose a folder");
  Inner->SetVisibleButtons(TKxWizardButtonSet{bkBack, bkFinish});
  Inner->SetPageIndex(0);
  W->SetActivePage(Welcome);
  for (bool AsText : {false, true}) {
    std::unique_ptr<TForm> Copy = wizardtest::ReadBackForm(Form.get(), AsText);
    auto* W2 = static_cast<TKxWizard*>(Copy->FindComponent("Wizard1"));
    ASSERT_NE(W2, nullptr);
    ASSERT_EQ(W2->GetPageCount(), 2);
    EXPECT_EQ(W2->GetWizardPages(0)->GetName(), "Inner");
    EXPECT_EQ(W2->GetWizardPages(0)->GetTitle(), "Choose a folder");
    EXPECT_EQ(W2->GetWizardPages(0)->GetVisibleButtons(), (TKxWizardButtonSet{bkBack, bkFinish}));
    auto* Welcome2 = dynamic_cast<TKxWizardWelcomePage*>(W2->GetWizardPages(1));
    ASSERT_NE(Welcome2, nullptr);
    EXPECT_EQ(Welcome2->GetWaterMark()->GetWidth(), 120);
    EXPECT_EQ(Welcome2->GetTitle(), "Welcome");
    EXPECT_EQ(W2->GetActivePage(), Welcome2);
    EXPECT_FALSE(W2->GetAutoHideButtonBar());
    EXPECT_EQ(W2->ButtonControl(bkNext)->GetCaptionProp(), "Onward");
    // The button controls are the wizard's own, not streamed children.
    EXPECT_EQ(Copy->ComponentCount(), 3);
  }
}

}  // namespace
