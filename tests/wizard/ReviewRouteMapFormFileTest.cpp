// Route maps and a sized wizard through a form file: a real wizard's form
// keeps every value its maps and the wizard were given.
#include <gtest/gtest.h>

#include <memory>

#include "Classes.h"
#include "FormSupport.h"
#include "KxWizardRouteMaps.h"
#include "WizardTestSupport.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// Puts wizards and their route maps through a form file and checks that the settings survive. Each
// test registers the needed classes, builds a named source form, changes settings, and then reads
// a copy back twice, first from binary and then from text. The first test drives three route map
// classes from a table that pairs a change function with a matching check. The other two cover the
// navigate buttons and texts that were emptied. Copies are found by component name, so the names
// set on the source are part of the check.
TEST(ReviewRouteMapFormFile, MapsAndTheWizardKeepTheirValues) {
  RegisterClasses({TKxWizard::StaticClass(), TKxWizardInteriorPage::StaticClass(),
                   TKxWizardRouteMapNodes::StaticClass(), TKxWizardRouteMapSteps::StaticClass(),
                   TKxWizardRouteMapList::StaticClass()});
  // Class is the name looked up with FindClass, and both functions cast the base pointer to that
  // same class, so the three entries of a row have to match. The lambdas capture nothing, which is
  // what lets them convert to plain function pointers.
  struct Case {
    const char* Class;
    void (*Change)(TKxWizardRouteMapControl*);
    bool (*Check)(TKxWizardRouteMapControl*);
  };
  const Case Cases[] = {
      {"TKxWizardRouteMapNodes",
       [](TKxWizardRouteMapControl* M) {
         auto* N = static_cast<TKxWizardRouteMapNodes*>(M);
         N->SetItemHeight(31);
         N->SetIndent(3);
         N->SetUsePageTitle(false);
         N->SetAllowClickableNodes(false);
         // The colour belongs to an object held by the map, so this covers nested properties as
         // well as direct ones.
         N->GetNodeColors()->SetSelected(clRed);
         N->SetWidth(177);
       },
       [](TKxWizardRouteMapControl* M) {
         auto* N = static_cast<TKxWizardRouteMapNodes*>(M);
         // All comparisons fold into one bool, so a failure reports the class and format but not
         // which property differed.
         return N->GetItemHeight() == 31 && N->GetIndent() == 3 && !N->GetUsePageTitle() &&
                !N->GetAllowClickableNodes() && N->GetNodeColors()->GetSelected() == clRed && N->Width() == 177;
       }},
      {"TKxWizardRouteMapSteps",
       [](TKxWizardRouteMapControl* M) {
         auto* S = static_cast<TKxWizardRouteMapSteps*>(M);
         S->SetIndent(9);
         S->SetActiveStepFormat("%d/%d");
         S->SetShowNavigators(false);
         S->SetShowDivider(false);
       },
       [](TKxWizardRouteMapControl* M) {
         auto* S = static_cast<TKxWizardRouteMapSteps*>(M);
         // The change function leaves NextStepText alone, so it must still have its starting text
         // RsNextStep.
         return S->GetIndent() == 9 && S->GetActiveStepFormat() == "%d/%d" && !S->GetShowNavigators() &&
                !S->GetShowDivider() && S->GetNextStepText() == RsNextStep;
       }},
      {"TKxWizardRouteMapList",
       [](TKxWizardRouteMapControl* M) {
         auto* L = static_cast<TKxWizardRouteMapList*>(M);
         L->SetItemHeight(40);
         L->SetRounded(true);
         L->SetItemText(itSubtitle);
         L->SetHotTrackCursor(crCross);
         // Like the node colours, this sets a property of a nested object, here the font.
         L->GetActiveFont()->SetColor(clRed);
         L->SetIncludeDisabled(true);
       },
       [](TKxWizardRouteMapControl* M) {
         auto* L = static_cast<TKxWizardRouteMapList*>(M);
         return L->GetItemHeight() == 40 && L->GetRounded() && L->GetItemText() == itSubtitle &&
                L->GetHotTrackCursor() == crCross && L->GetActiveFont()->GetColor() == clRed &&
                L->GetIncludeDisabled();
       }},
  };
  // Each class gets a new form and wizard, so no map meets settings or names left by the row
  // before.
  for (const Case& C : Cases) {
    std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
    Form->SetName("MapForm");
    auto* W = new TKxWizard(Form.get());
    W->SetName("Wizard1");
    W->SetParent(Form.get());
    // Alignment goes off before the bounds are set; an aligned control would take its size from
    // the parent instead.
    W->SetAlign(alNone);
    W->SetBounds(4, 6, 333, 222);
    auto* P = new TKxWizardInteriorPage(Form.get());
    P->SetName("Page1");
    P->SetWizard(W);
    // Finds the class by its registered name, so this depends on RegisterClasses above just as
    // reading the form does.
    auto* M = static_cast<TKxWizardRouteMapControl*>(FindClass(C.Class)->Create(Form.get()));
    M->SetName("Map1");
    // Giving the map the wizard as parent is the only link made between the two; after reading,
    // RouteMap() has to return this map again.
    M->SetParent(W);
    C.Change(M);
    for (bool AsText : {false, true}) {
      auto Copy = wizardtest::ReadBackForm(Form.get(), AsText);
      auto* W2 = static_cast<TKxWizard*>(Copy->FindComponent("Wizard1"));
      // The dynamic_cast gives null for a missing component or one of an unrelated class, and the
      // assertion stops the test before Check uses the pointer.
      auto* M2 = dynamic_cast<TKxWizardRouteMapControl*>(Copy->FindComponent("Map1"));
      ASSERT_NE(W2, nullptr);
      ASSERT_NE(M2, nullptr) << C.Class;
      EXPECT_TRUE(C.Check(M2)) << C.Class << (AsText ? " text" : " binary");
      EXPECT_EQ(W2->RouteMap(), M2) << C.Class;
      // The source has one page, Page1, and the copied map must count it too.
      EXPECT_EQ(M2->GetPageCount(), 1) << C.Class;
      // The rectangle holds edges, not sizes: left 4 plus width 333 gives 337, and top 6 plus
      // height 222 gives 228.
      EXPECT_EQ(W2->BoundsRect(), TRect(4, 6, 337, 228));
      EXPECT_TRUE(W2->GetShowRouteMap());
    }
  }
}

}  // namespace

namespace {

// Navigate-button settings that differ from what each button starts with
// come back, including values equal to the declared defaults.
TEST(ReviewRouteMapFormFile, NavigateButtonSettingsComeBack) {
  // The wizard class is enough here, as the buttons are reached through the wizard and not created
  // by this test.
  RegisterClasses({TKxWizard::StaticClass()});
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetName("ButtonForm");
  auto* W = new TKxWizard(Form.get());
  W->SetName("Wizard1");
  W->SetParent(Form.get());
  // If a value were left out because it equals the declared default, the new wizard's button would
  // keep its own starting value instead. The kx:: prefix marks names that VCL's bitmap button
  // kinds use as well.
  W->GetNavigateButton(kx::bkCancel)->SetModalResult(mrNone);
  W->GetNavigateButton(bkFinish)->SetModalResult(mrOk);
  // Comes to 95, the width expected from the copy.
  W->GetNavigateButton(bkNext)->SetWidth(75 + 20);
  W->GetNavigateButton(bkStart)->SetCaption("");
  W->GetNavigateButton(bkBack)->SetLayout(blGlyphRight);
  for (bool AsText : {false, true}) {
    auto Copy = wizardtest::ReadBackForm(Form.get(), AsText);
    auto* W2 = static_cast<TKxWizard*>(Copy->FindComponent("Wizard1"));
    ASSERT_NE(W2, nullptr);
    SCOPED_TRACE(AsText ? "text" : "binary");
    EXPECT_EQ(W2->GetNavigateButton(kx::bkCancel)->GetModalResult(), mrNone);
    EXPECT_EQ(W2->GetNavigateButton(bkFinish)->GetModalResult(), mrOk);
    EXPECT_EQ(W2->GetNavigateButton(bkNext)->GetWidth(), 95);
    EXPECT_EQ(W2->GetNavigateButton(bkStart)->GetCaption(), "");
    EXPECT_EQ(W2->GetNavigateButton(bkBack)->GetLayout(), blGlyphRight);
    // The Help button was not changed, so its caption is compared with the source button's, which
    // avoids fixing the text here.
    EXPECT_EQ(W2->GetNavigateButton(kx::bkHelp)->GetCaption(), W->GetNavigateButton(kx::bkHelp)->GetCaption());
  }
}

}  // namespace

namespace {

// Texts that start filled in and are emptied on purpose (a page without
// subtitle, a step map without its "next" line) stay empty.
TEST(ReviewRouteMapFormFile, EmptiedTextsStayEmpty) {
  RegisterClasses({TKxWizard::StaticClass(), TKxWizardWelcomePage::StaticClass(),
                   TKxWizardInteriorPage::StaticClass(), TKxWizardRouteMapSteps::StaticClass()});
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetName("TextForm");
  auto* W = new TKxWizard(Form.get());
  W->SetName("Wizard1");
  W->SetParent(Form.get());
  auto* Welcome = new TKxWizardWelcomePage(Form.get());
  Welcome->SetName("Welcome");
  Welcome->SetWizard(W);
  // The welcome page loses its title and the inner page its subtitle. Each page so keeps one
  // untouched text, which shows that emptying one does not affect the other.
  Welcome->SetTitle("");
  auto* Inner = new TKxWizardInteriorPage(Form.get());
  Inner->SetName("Inner");
  Inner->SetWizard(W);
  Inner->SetSubtitle("");
  auto* Steps = new TKxWizardRouteMapSteps(Form.get());
  Steps->SetName("Steps");
  Steps->SetParent(W);
  Steps->SetNextStepText("");
  Steps->SetPreviousStepText("");
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText ? "text" : "binary");
    auto Copy = wizardtest::ReadBackForm(Form.get(), AsText);
    // Both pages are read through their common base class, which has the title and subtitle
    // getters.
    auto* Welcome2 = static_cast<TKxWizardCustomPage*>(Copy->FindComponent("Welcome"));
    auto* Inner2 = static_cast<TKxWizardCustomPage*>(Copy->FindComponent("Inner"));
    auto* Steps2 = static_cast<TKxWizardRouteMapSteps*>(Copy->FindComponent("Steps"));
    // Checks the three lookups together, since each pointer is used right below.
    ASSERT_TRUE(Welcome2 && Inner2 && Steps2);
    // An empty text has to be told apart from one that is absent in the file: if it were left out,
    // the new page would show its starting title again.
    EXPECT_EQ(Welcome2->GetTitle(), "");
    EXPECT_EQ(Welcome2->GetSubtitle(), RsSubtitle);
    EXPECT_EQ(Inner2->GetTitle(), RsTitle);
    EXPECT_EQ(Inner2->GetSubtitle(), "");
    EXPECT_EQ(Steps2->GetNextStepText(), "");
    EXPECT_EQ(Steps2->GetPreviousStepText(), "");
    // The format was not touched, so it must still be the starting text beside the two emptied
    // ones.
    EXPECT_EQ(Steps2->GetActiveStepFormat(), RsActiveStepFormat);
  }
}

}  // namespace
