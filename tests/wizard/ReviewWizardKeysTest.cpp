// Keys on the wizard's navigation buttons while a low button bar hides
// them (auto-hide off): Enter, Escape and Alt shortcuts do nothing there and
// act again once the bar is high enough to show the buttons. Route maps
// keep to the four sides and let go of a wizard they are taken off.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FormSupport.h"
#include "KxWizardRouteMaps.h"
#include "TypInfo.h"
#include "WizardTestSupport.h"
#include "vcl/Forms.h"

using namespace kx;
using testsupport::Pump;

namespace {

class ReviewWizardKeys : public wizardtest::WizardFormTest {
 protected:
  void AddPages() override {
    for (Integer I = 0; I < 3; ++I) AddPage(nullptr, "Page " + IntToStr(I + 1));
  }
  void Shown() override {
    Wizard->SetAutoHideButtonBar(false);
    Wizard->SelectFirstPage();
    Wizard->SelectNextPage();
    Wizard->SetButtonClick(kx::bkCancel, [this](TObject*) { ++Cancels; });
  }
  struct TKey {
    const char* What;
    Integer Key;
    bool Alt;
    Integer Page, Cancels;  // what the key does when the buttons show
  };
  static constexpr TKey Keys[] = {
      {"Enter", VK_RETURN, false, 2, 0},
      {"Escape", VK_ESCAPE, false, 1, 1},
      {"Alt+N", 'N', true, 2, 0},
      {"Alt+B", 'B', true, 0, 0},
  };
  void Press(const TKey& K) {
    SimulateKeyPress(K.Key, false, false, K.Alt);
    Pump();
  }
  Integer Cancels = 0;
};

}  // namespace

TEST_F(ReviewWizardKeys, HiddenButtonsIgnoreEnterEscapeAndAltKeys) {
  for (Integer Bar : {0, 20, 25}) {
    Wizard->SetButtonBarHeight(Bar);
    Pump();
    ASSERT_EQ(Wizard->ButtonControl(bkNext)->Height(), 0) << Bar;
    for (const TKey& K : Keys) {
      Press(K);
      EXPECT_EQ(Wizard->GetActivePageIndex(), 1) << K.What << " with a bar of " << Bar;
      EXPECT_EQ(Cancels, 0) << K.What << " with a bar of " << Bar;
    }
  }
  for (Integer Bar : {26, 42}) {
    Wizard->SetButtonBarHeight(Bar);
    Pump();
    for (const TKey& K : Keys) {
      Wizard->SetActivePageIndex(1);
      Cancels = 0;
      Form->SetModalResult(mrNone);
      Pump();
      Press(K);
      EXPECT_EQ(Wizard->GetActivePageIndex(), K.Page) << K.What << " with a bar of " << Bar;
      EXPECT_EQ(Cancels, K.Cancels) << K.What << " with a bar of " << Bar;
    }
  }
}

// Only the four sides: any other alignment is refused, in code and from a
// form file, and the map keeps its side.
TEST_F(ReviewWizardKeys, RouteMapAlignsToTheFourSidesOnly) {
  auto* Map = new TKxWizardRouteMapList(Form.get());
  Map->SetParent(Wizard);
  for (TAlign A : {alTop, alBottom, alRight, alLeft}) {
    Map->SetAlign(A);
    EXPECT_EQ(Map->GetAlign(), A);
  }
  Map->SetAlign(alRight);
  for (TAlign A : {alNone, alClient, alCustom}) {
    EXPECT_THROW(Map->SetAlign(A), EKxWizardError) << A;
    EXPECT_EQ(Map->GetAlign(), alRight) << A;
  }
  EXPECT_THROW(SetOrdProp(Map, "Align", alClient), EKxWizardError);
  EXPECT_EQ(Map->GetAlign(), alRight);
}

// A map taken off its wizard leaves it: the wizard has no map, the map no
// wizard and no pages, and changing pages or freeing the map later is safe.
TEST_F(ReviewWizardKeys, UnparentedRouteMapLetsGoOfItsWizard) {
  auto* Map = new TKxWizardRouteMapNodes(Form.get());
  Map->SetParent(Wizard);
  ASSERT_EQ(Wizard->RouteMap(), Map);
  Map->SetParent(nullptr);
  EXPECT_EQ(Wizard->RouteMap(), nullptr);
  EXPECT_EQ(Map->Wizard(), nullptr);
  EXPECT_EQ(Map->GetPageCount(), 0);
  EXPECT_EQ(Map->ActiveIndex(), -1);
  Wizard->SelectNextPage();
  EXPECT_EQ(Map->ActiveIndex(), -1);
  // Back on the wizard it follows it again.
  Map->SetParent(Wizard);
  EXPECT_EQ(Wizard->RouteMap(), Map);
  EXPECT_EQ(Map->GetPageCount(), 3);
  EXPECT_EQ(Map->ActiveIndex(), 2);
  Map->SetParent(nullptr);
  delete Map;
  EXPECT_EQ(Wizard->RouteMap(), nullptr);
  Wizard->SelectPriorPage();
  EXPECT_EQ(Wizard->GetActivePageIndex(), 1);
}
