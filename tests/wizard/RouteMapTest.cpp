// Route maps on a wizard: placing them, following the wizard, drawing the
// three kinds, and clicks that go through the wizard's own page selection.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FormSupport.h"
#include "KxWizardRouteMaps.h"
#include "WizardTestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

class RouteMapFixture : public wizardtest::WizardFormTest {
 protected:
  RouteMapFixture() : WizardFormTest(560) {}
  void AddPages() override {
    for (Integer I = 0; I < 5; ++I) AddPage(nullptr, "Page " + IntToStr(I + 1), "Title " + IntToStr(I + 1));
  }
  template <class T>
  T* AddMap() {
    auto* M = new T(Form.get());
    M->SetParent(Wizard);
    Pump();
    return M;
  }
  TColor PixelAt(TControl* C, Integer X, Integer Y) {
    Pump();
    std::unique_ptr<TBitmap> B = Form->GetFormImage();
    const TPoint P = Form->ScreenToClient(At(C, X, Y));
    return TColor(ColorToRGB(B->Canvas()->GetPixel(P.X, P.Y)));
  }
  void ClickAt(TControl* C, Integer X, Integer Y) {
    ResetInputState();
    SimulateClick(At(C, X, Y));
    Pump();
  }
};

TEST_F(RouteMapFixture, PlacingFollowsTheWizardAndRefusesOtherParents) {
  auto* Panel = new TPanel(Form.get());
  Panel->SetParent(Form.get());
  auto* Map = new TKxWizardRouteMapNodes(Form.get());
  EXPECT_THROW(Map->SetParent(Panel), EKxWizardError);
  EXPECT_EQ(Map->Wizard(), nullptr);
  EXPECT_EQ(Map->GetParent(), nullptr);
  // On a page the map goes to the page's wizard.
  Map->SetParent(Pages[2]);
  EXPECT_EQ(Map->Wizard(), Wizard);
  EXPECT_EQ(Map->GetParent(), Wizard);
  EXPECT_EQ(Wizard->RouteMap(), Map);
  EXPECT_EQ(Map->GetPageCount(), 5);
  EXPECT_EQ(Map->ActiveIndex(), 0);
  Pages[4]->SetPageIndex(1);
  EXPECT_EQ(Map->GetPage(1), Pages[4]);
  Wizard->SetActivePage(Pages[4]);
  EXPECT_EQ(Map->ActiveIndex(), 1);
  delete Pages[4];
  Pages.erase(Pages.begin() + 4);
  EXPECT_EQ(Map->GetPageCount(), 4);
  EXPECT_EQ(Map->ActiveIndex(), Wizard->GetActivePageIndex());
  EXPECT_TRUE(Wizard->GetShowRouteMap());
  delete Map;
  EXPECT_EQ(Wizard->RouteMap(), nullptr);
  EXPECT_FALSE(Wizard->GetShowRouteMap());
}

TEST_F(RouteMapFixture, NodeMapDrawsTerminalNodesAtTheEdgeAndSkipsDisabledPages) {
  for (Integer I = 3; I < 5; ++I) Pages[I]->SetWizard(nullptr);
  auto* Map = AddMap<TKxWizardRouteMapNodes>();
  // Rows start at the client's top + 1 + Indent; nodes are 12 x 12.
  const Integer Top = 1 + 8 + (20 - 12) / 2;
  EXPECT_EQ(PixelAt(Map, 9 + 6, Top + 6), ColorToRGB(clLime));        // first, active
  EXPECT_EQ(PixelAt(Map, 9 + 18 + 6, Top + 26), ColorToRGB(clWhite));  // middle, 18 in
  EXPECT_EQ(PixelAt(Map, 9 + 6, Top + 46), ColorToRGB(clWhite));       // last
  EXPECT_NE(PixelAt(Map, 9 + 6, Top + 26), ColorToRGB(clWhite));       // no node there
  // A disabled page takes no row at run time, one at design time.
  Pages[1]->SetEnabled(false);
  EXPECT_EQ(Map->PageAtPos(TPoint(40, Top + 25)), Pages[2]);
  bool Allow = false;
  Map->OnDisplaying = [&](TObject*, TKxWizardCustomPage*, bool& A) { A = A || Allow; };
  Allow = true;
  EXPECT_EQ(Map->PageAtPos(TPoint(40, Top + 25)), Pages[1]);
  Map->OnDisplaying = nullptr;
  Map->SetDesigning(true);
  EXPECT_EQ(Map->PageAtPos(TPoint(40, Top + 25)), Pages[1]);
}

TEST_F(RouteMapFixture, ClickingTheNextNodeGoesThroughTheWizardsSelection) {
  auto* Map = AddMap<TKxWizardRouteMapNodes>();
  Integer Selects = 0, NextClicks = 0;
  Wizard->OnSelectNextPage = [&](TObject*, TKxWizardCustomPage*, TKxWizardCustomPage*&) { ++Selects; };
  Wizard->SetButtonClick(bkNext, [&](TObject*) { ++NextClicks; });
  const Integer Row = 1 + 8 + (20 - 12) / 2;
  ClickAt(Map, 60, Row + 20 + 5);
  EXPECT_EQ(Wizard->GetActivePage(), Pages[1]);
  EXPECT_EQ(Selects, 1);
  EXPECT_EQ(NextClicks, 0);
  // A veto in the wizard holds for the map too.
  Wizard->OnActivePageChanging = [&](TObject*, TKxWizardCustomPage*& To) { To = Wizard->GetActivePage(); };
  ClickAt(Map, 60, Row + 4 * 20 + 5);
  EXPECT_EQ(Wizard->GetActivePage(), Pages[1]);
  EXPECT_EQ(Map->ActiveIndex(), 1);
  Wizard->OnActivePageChanging = nullptr;
  ClickAt(Map, 60, Row + 4 * 20 + 5);
  EXPECT_EQ(Wizard->GetActivePage(), Pages[4]);
  // A page that cannot be jumped to takes no click.
  Pages[2]->SetEnableJumpToPage(false);
  ClickAt(Map, 60, Row + 2 * 20 + 5);
  EXPECT_EQ(Wizard->GetActivePage(), Pages[4]);
}

TEST_F(RouteMapFixture, StepMapCountsEnabledStepsAndHonoursTheButtons) {
  auto* Map = AddMap<TKxWizardRouteMapSteps>();
  Pages[1]->SetEnabled(false);
  Wizard->SetActivePage(Pages[3]);
  Integer N = 0, M = 0;
  Map->DetectPageCount(N, M);
  EXPECT_EQ(N, 3);
  EXPECT_EQ(M, 4);
  const TRect Next = Map->GetNextArrowRect();
  const TPoint InNext(Next.Left + 4, Next.Top + 4);
  EXPECT_EQ(Map->PageAtPos(InNext), Pages[4]);
  // The right arrow is drawn while the page enables Next.
  EXPECT_NE(PixelAt(Map, Next.Left + 1, Next.Top + 1), ColorToRGB(clBackground));
  Pages[3]->EnableButton(bkNext, false);
  EXPECT_EQ(Map->PageAtPos(InNext), nullptr);
  EXPECT_EQ(PixelAt(Map, Next.Left + 1, Next.Top + 1), ColorToRGB(clBackground));
  ClickAt(Map, InNext.X, InNext.Y);
  EXPECT_EQ(Wizard->GetActivePage(), Pages[3]);
  const TRect Prev = Map->GetPreviousArrowRect();
  ClickAt(Map, Prev.Left + 4, Prev.Top + 4);
  EXPECT_EQ(Wizard->GetActivePage(), Pages[2]);
}

TEST_F(RouteMapFixture, ListMapLeavesOwnerDrawnItemsToTheHandlerAndStopsAboveTheBottom) {
  auto* Map = AddMap<TKxWizardRouteMapList>();
  Map->SetAlign(alTop);
  // Room for the offsets and three items of 25 whose bottoms stay 2 pixels
  // above the client's bottom, not for a fourth.
  Map->SetBounds(0, 0, 145, 8 + 3 * 25 + 3);
  std::vector<Integer> Drawn;
  Map->OnDrawItem = [&](TObject*, TCanvas* C, TRect R, TPoint, Integer Index, bool& Default) {
    Drawn.push_back(Index);
    if (Index == 1) {
      C->Brush()->SetColor(clRed);
      C->FillRect(R);
      Default = false;
    }
  };
  Map->Repaint();
  Pump();
  EXPECT_EQ(Drawn, (std::vector<Integer>{0, 1, 2}));
  EXPECT_EQ(PixelAt(Map, 70, 8 + 25 + 12), ColorToRGB(clRed));
  EXPECT_EQ(PixelAt(Map, 70, 8 + 2 * 25 + 3), ColorToRGB(clCream));
  EXPECT_EQ(Map->PageAtPos(TPoint(70, 8 + 2 * 25 + 3)), Pages[2]);
}

}  // namespace
