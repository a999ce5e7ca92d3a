// Route maps under the pointer (hot tracking, the hand cursor) and painted
// with values they cannot use as given.
#include <gtest/gtest.h>

#include <memory>

#include "FormSupport.h"
#include "KxWizardRouteMaps.h"
#include "WizardTestSupport.h"
#include "vcl/Forms.h"

using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

// Leaving the map ends the hot tracking: the map's cursor is its own again
// (and the item is redrawn plain).
TEST(ReviewRouteMapPointer, LeavingTheListMapEndsHotTracking) {
  ResetInputState();
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  TKxWizard* W = wizardtest::NewWizardOn(Form.get());
  for (Integer I = 0; I < 3; ++I) {
    auto* P = new TKxWizardInteriorPage(Form.get());
    P->SetCaption("Page " + IntToStr(I + 1));
    P->SetWizard(W);
  }
  auto* Map = new TKxWizardRouteMapList(Form.get());
  Map->SetParent(W);
  Form->Show();
  W->SetActivePageIndex(0);
  Pump();
  // Over the second item, then off the map onto the page.
  SimulateMouseMove(At(Map, 40, 8 + 25 + 12));
  Pump();
  EXPECT_EQ(Map->GetCursor(), crHandPoint);
  SimulateMouseMove(At(W, W->Width() - 20, 40));
  Pump();
  EXPECT_EQ(Map->GetCursor(), crDefault);
  Form.reset();
  ResetInputState();
}

}  // namespace

namespace {

// The step map sets the application's cursor to a hand over an arrow; the
// map going away under the pointer (its form closed by a key) gives the
// application its cursor back.
TEST(ReviewRouteMapPointer, StepMapFreedUnderThePointerResetsTheHand) {
  ResetInputState();
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  TKxWizard* W = wizardtest::NewWizardOn(Form.get());
  for (Integer I = 0; I < 3; ++I) (new TKxWizardInteriorPage(Form.get()))->SetWizard(W);
  auto* Map = new TKxWizardRouteMapSteps(Form.get());
  Map->SetParent(W);
  Form->Show();
  W->SetActivePageIndex(0);
  Pump();
  const TRect Arrow = Map->GetNextArrowRect();
  SimulateMouseMove(At(Map, Arrow.Left + 8, Arrow.Top + 8));
  Pump();
  ASSERT_EQ(Screen->GetCursor(), crHandPoint);
  Form.reset();
  EXPECT_EQ(Screen->GetCursor(), crDefault);
  Screen->SetCursor(crDefault);
  ResetInputState();
}

}  // namespace

namespace {

// A step format the two numbers do not fit still paints the map.
TEST(ReviewRouteMapPointer, StepFormatsThatDoNotFitTheNumbersStillPaint) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  TKxWizard* W = wizardtest::NewWizardOn(Form.get());
  for (Integer I = 0; I < 3; ++I) (new TKxWizardInteriorPage(Form.get()))->SetWizard(W);
  auto* Map = new TKxWizardRouteMapSteps(Form.get());
  Map->SetParent(W);
  Form->Show();
  W->SetActivePageIndex(1);
  for (const char* F : {"%s of %s", "%d of %d of %d", "100%", "%x %.*f %n"}) {
    SCOPED_TRACE(F);
    Map->SetActiveStepFormat(F);
    EXPECT_NO_THROW({
      Map->Repaint();
      Pump();
      Form->GetFormImage();
    });
  }
}

}  // namespace
