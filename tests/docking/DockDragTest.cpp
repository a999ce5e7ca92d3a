// The dock drag: floating forms dragged by their captions onto a dock panel,
// docked forms dragged out by their grabbers, and the ways a drag ends.
#include "DockTestSupport.h"

using namespace docktest;

namespace {

class DockDrag : public DockFixture {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    A = Tool("A", 700, 100);
    B = Tool("B", 700, 300);
  }
  TPoint P(Integer X, Integer Y) { return At(Panel, X, Y); }
  TRect PanelScreen() {
    TRect R;
    GetWindowRect(Panel->Handle(), R);
    return R;
  }
  TForm *A = nullptr, *B = nullptr;
};

TEST_F(DockDrag, AFloatingFormDraggedIntoAnEmptyPanelFillsIt) {
  SimulateMouseDown(Caption(A));
  Pump();
  ASSERT_EQ(KxGlobalDockManager->DragControl(), A);
  SimulateMouseMove(P(150, 100));
  Pump();
  // The feedback shows the whole panel while the mouse is over it.
  TKxDockDragDockObject* D = KxGlobalDockManager->DragObject();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->TargetControl(), Panel);
  EXPECT_EQ(D->DockRect, PanelScreen());
  EXPECT_TRUE(D->FeedbackForm()->Visible() || IsWindowVisible(D->FeedbackForm()->Handle()));
  SimulateMouseUp(P(150, 100));
  Pump();
  EXPECT_EQ(KxGlobalDockManager->DragObject(), nullptr);
  EXPECT_EQ(A->HostDockSite(), Panel);
  EXPECT_EQ(A->BoundsRect(), TRect(0, 18, 300, 200));
  EXPECT_EQ(Shape(), "N[A]");
}

TEST_F(DockDrag, AFormDroppedOnEachEdgeOfADockedFormLandsOnThatSide) {
  // Points in A's client area (A fills 0,18 .. 300,200 of the panel).
  const struct {
    TPoint InA;
    const char* Shape;
    TRect BBounds;
  } Cases[] = {
      {{4, 90}, "V[B,A]", TRect(0, 18, 146, 200)},
      {{295, 90}, "V[A,B]", TRect(150, 18, 300, 200)},
      {{150, 3}, "H[B,A]", TRect(0, 18, 300, 96)},
      {{150, 178}, "H[A,B]", TRect(0, 118, 300, 200)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Shape);
    ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
    const TPoint To = A->ClientToScreen(C.InA);
    SimulateMouseDown(Caption(B));
    Pump();
    SimulateMouseMove(To);
    SimulateMouseMove(To);
    Pump();
    ASSERT_NE(KxGlobalDockManager->DragObject(), nullptr);
    EXPECT_EQ(KxGlobalDockManager->DragObject()->DropOnControl, A);
    SimulateMouseUp(To);
    Pump();
    EXPECT_EQ(Shape(), C.Shape);
    EXPECT_EQ(B->BoundsRect(), C.BBounds);
    ASSERT_TRUE(A->ManualDock(nullptr));
    ASSERT_TRUE(B->ManualDock(nullptr));
    B->SetBounds(700, 300, 160, 120);
    Pump();
  }
}

TEST_F(DockDrag, AGrabberDraggedAwayFloatsTheFormWhereItWasDropped) {
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alRight));
  // Gripped at (50, 8) of a 150 x 200 frame; it floats at its own size with
  // the same grip point under the mouse.
  Drag(P(50, 8), TPoint(900, 700));
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(A->Parent(), nullptr);
  EXPECT_TRUE(A->Floating());
  // The grip was at 50 of the 146 wide frame and 8 of its 200 height.
  EXPECT_EQ(A->BoundsRect(), Bounds(900 - 55, 700 - 5, 160, 120));
  EXPECT_EQ(Shape(), "V[B]");
  EXPECT_EQ(B->BoundsRect(), TRect(0, 18, 300, 200));
  // Dragged by its caption back onto B's left edge.
  SimulateMouseDown(Caption(A));
  Pump();
  const TPoint To = B->ClientToScreen(TPoint(3, 80));
  SimulateMouseMove(To);
  SimulateMouseMove(To);
  SimulateMouseUp(To);
  Pump();
  EXPECT_EQ(Shape(), "V[A,B]");
}

TEST_F(DockDrag, APressWithoutAMoveAndEscapeLeaveEverythingWhereItWas) {
  const TRect Before = A->BoundsRect();
  SimulateMouseDown(Caption(A));
  Pump();
  ASSERT_NE(KxGlobalDockManager->DragObject(), nullptr);
  SimulateMouseMove(Caption(A) + TPoint(2, 1));  // within the threshold
  Pump();
  ASSERT_NE(KxGlobalDockManager->DragObject(), nullptr);
  EXPECT_EQ(KxGlobalDockManager->DragOperation(), dopNone);
  EXPECT_FALSE(IsWindowVisible(KxGlobalDockManager->DragObject()->FeedbackForm()->Handle()));
  SimulateMouseUp(Caption(A) + TPoint(2, 1));
  Pump();
  EXPECT_EQ(KxGlobalDockManager->DragObject(), nullptr);
  EXPECT_EQ(A->BoundsRect(), Before);
  EXPECT_EQ(A->HostDockSite(), nullptr);

  ResetInputState();  // the next press is no double click
  SimulateMouseDown(Caption(A));
  Pump();
  SimulateMouseMove(P(100, 100));
  Pump();
  ASSERT_EQ(KxGlobalDockManager->DragObject()->TargetControl(), Panel);
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(KxGlobalDockManager->DragObject(), nullptr);
  SimulateMouseUp(P(100, 100));
  Pump();
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(A->BoundsRect(), Before);
  EXPECT_EQ(Panel->DockClientCount(), 0);
}

TEST_F(DockDrag, HoldingCtrlFloatsInsteadOfDocking) {
  SimulateMouseDown(Caption(A));
  Pump();
  SimulateMouseMove(P(100, 100));
  Pump();
  ASSERT_EQ(KxGlobalDockManager->DragObject()->TargetControl(), Panel);
  SimulateKeyDown(VK_CONTROL);
  Pump();
  SimulateMouseMove(P(101, 100));
  Pump();
  TKxDockDragDockObject* D = KxGlobalDockManager->DragObject();
  EXPECT_EQ(D->TargetControl(), nullptr);
  EXPECT_EQ(D->DockRect.Width(), 160);  // the floating rectangle
  SimulateKeyUp(VK_CONTROL);
  Pump();
  SimulateMouseMove(P(102, 100));
  Pump();
  EXPECT_EQ(D->TargetControl(), Panel);
  SimulateKeyDown(VK_CONTROL);
  SimulateMouseMove(P(103, 100));
  SimulateMouseUp(P(103, 100));
  SimulateKeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(Panel->DockClientCount(), 0);
}

// A panel that refuses every form.
class TRefusingPanel : public TKxDockCustomPanel {
 public:
  using TKxDockCustomPanel::TKxDockCustomPanel;
  void CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override {
    TKxDockCustomPanel::CustomDockOver(Source, X, Y, State, Accept);
    Accept = false;
  }
};

TEST_F(DockDrag, APanelThatRefusesTheFormDoesNotReceiveIt) {
  auto* R = new TRefusingPanel(Host);
  R->SetParent(Host);
  R->SetBounds(10, 250, 300, 100);
  KxDockSetDockSite(R, true);
  Pump();
  const TPoint To = R->ClientToScreen(TPoint(100, 50));
  SimulateMouseDown(Caption(A));
  Pump();
  SimulateMouseMove(To);
  Pump();
  EXPECT_EQ(KxGlobalDockManager->DragObject()->TargetControl(), R);
  EXPECT_FALSE(KxGlobalDockManager->LastAccepted());
  SimulateMouseUp(To);
  Pump();
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(R->DockClientCount(), 0);
}

TEST_F(DockDrag, OfOverlappingSitesOfOneFormTheLastRegisteredWins) {
  auto* Second = new TKxDockCustomPanel(Host);
  Second->SetParent(Host);
  Second->SetBounds(200, 10, 200, 200);  // overlaps the panel's right part
  KxDockSetDockSite(Second, true);
  Pump();
  EXPECT_EQ(KxGlobalDockManager->GetDockSiteAtPos(P(250, 100), A), Second);
  EXPECT_EQ(KxGlobalDockManager->GetDockSiteAtPos(P(50, 100), A), Panel);
  KxDockSetDockSite(Second, false);
  EXPECT_EQ(KxGlobalDockManager->GetDockSiteAtPos(P(250, 100), A), Panel);
  // A site of a form that lies above the panel's form and covers it wins.
  Host->SendToBack();
  B->SetBounds(P(0, 0).X, P(0, 0).Y, 200, 150);
  B->BringToFront();
  KxDockSetDockSite(B, true);  // a form site without a dock client takes nothing
  EXPECT_EQ(KxGlobalDockManager->GetDockSiteAtPos(P(50, 50), A), nullptr);
}

TEST_F(DockDrag, ADockedFormThatCannotFloatStaysWhenDroppedOnNothing) {
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ClientOf(A)->Floatable = false;
  Drag(P(50, 8), TPoint(900, 700));
  EXPECT_EQ(A->HostDockSite(), Panel);
  EXPECT_EQ(A->BoundsRect(), TRect(0, 18, 300, 200));
}

}  // namespace

namespace {

TEST_F(DockDrag, FormsAndSitesFreedDuringADragAreLetGo) {
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alRight));
  SimulateMouseDown(P(40, 8));
  Pump();
  SimulateMouseMove(P(200, 100));
  Pump();
  ASSERT_EQ(KxGlobalDockManager->DragControl(), A);
  // The dragged form goes: the drag ends, and the rest of the gesture is
  // harmless.
  delete A;
  Tools.erase(std::find(Tools.begin(), Tools.end(), A));
  EXPECT_EQ(KxGlobalDockManager->DragObject(), nullptr);
  EXPECT_EQ(KxGlobalDockManager->DragControl(), nullptr);
  SimulateMouseMove(P(220, 100));
  SimulateMouseUp(P(220, 100));
  Pump();
  EXPECT_EQ(Shape(), "V[B]");

  // A site freed while registered leaves the list; the target of a running
  // drag is dropped with it.
  auto* Other = new TKxDockCustomPanel(Host);
  Other->SetParent(Host);
  Other->SetBounds(10, 250, 300, 100);
  KxDockSetDockSite(Other, true);
  Pump();
  ResetInputState();
  TForm* C = Tool("C", 700, 500);
  SimulateMouseDown(Caption(C));
  Pump();
  SimulateMouseMove(Other->ClientToScreen(TPoint(100, 50)));
  Pump();
  ASSERT_EQ(KxGlobalDockManager->DragObject()->TargetControl(), Other);
  const size_t Sites = KxGlobalDockManager->DockSiteList().size();
  delete Other;
  EXPECT_EQ(KxGlobalDockManager->DockSiteList().size(), Sites - 1);
  EXPECT_EQ(KxGlobalDockManager->DragObject()->TargetControl(), nullptr);
  SimulateMouseUp(TPoint(900, 650));
  Pump();
  EXPECT_EQ(KxGlobalDockManager->DragObject(), nullptr);
}

}  // namespace
