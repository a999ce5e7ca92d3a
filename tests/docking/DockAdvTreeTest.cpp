// The advanced zone tree: a close button that looks pressed only while the
// mouse holds it, and that forgets a zone that goes.
#include "DockTestSupport.h"
#include "KxDockAdvTree.h"

using namespace docktest;

namespace {

// Docks form A into a panel whose tree and zones are of the advanced classes, then finds A's close
// button by hit tests. The tests drive that button with simulated mouse input, or call the tree
// directly.
class DockAdvTree : public DockFixture {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    // The panel again, now with the advanced tree and zones.
    delete Panel;
    // The two defaults are global. They stay replaced until the new panel has become a dock site
    // and are then put back, so that panels made later get the usual classes.
    const TKxDockTreeFactory SavedTree = DefaultDockTreeClass;
    const TKxDockZoneClass SavedZone = DefaultDockZoneClass;
    DefaultDockTreeClass = [](TWinControl* Site, TKxDockZoneClass Zone, TKxDockObservableStyle* Style) -> TKxDockTree* {
      auto* T = new TKxDockAdvTree(Site, Zone, Style);
      T->AfterConstruction();
      return T;
    };
    DefaultDockZoneClass = &KxMakeZone<TKxDockAdvZone>;
    Panel = new TKxDockCustomPanel(Host);
    Panel->SetParent(Host);
    Panel->SetBounds(10, 10, 300, 200);
    KxDockSetDockSite(Panel, true);
    DefaultDockTreeClass = SavedTree;
    DefaultDockZoneClass = SavedZone;
    A = Tool("A");
    ASSERT_TRUE(A->ManualDock(Panel, nullptr, alNone));
    Pump();
    ASSERT_TRUE(Adv());
    // The close button: the first point from the right of the grabber.
    for (Integer X = Panel->ClientWidth() - 1; X > 0 && !Close.X; --X) {
      Integer HT = 0;
      Adv()->HitTest(TPoint(X, 8), HT);
      // The scan comes from the right, so the first hit is the button's right edge, and 3 pixels
      // further left lies inside it. Close.X also ends the loop: it stays 0 until the button is
      // found.
      if (HT == HTCLOSE) Close = TPoint(X - 3, 8);
    }
    ASSERT_NE(Close.X, 0);
  }
  TKxDockAdvTree* Adv() { return dynamic_cast<TKxDockAdvTree*>(Tree()); }
  // The cast holds because SetUp had the panel's zones made as TKxDockAdvZone.
  TKxDockAdvZone* ZoneOfA() { return static_cast<TKxDockAdvZone*>(Tree()->FindControlZone(A)); }
  TPoint P(const TPoint& Q) { return At(Panel, Q.X, Q.Y); }
  TForm* A = nullptr;
  TPoint Close;
};

TEST_F(DockAdvTree, TheCloseButtonLooksPressedOnlyWhileTheMouseHoldsItOnIt) {
  TKxDockAdvZone* Z = ZoneOfA();
  SimulateMouseDown(P(Close));
  Pump();
  EXPECT_TRUE(Z->CloseBtnDown);
  EXPECT_EQ(Adv()->CloseBtnZone(), Z);
  // This point is at the same height but far left of the button. The button must stop looking
  // pressed, yet the tree has to remember the zone, or the return below could not press it again.
  SimulateMouseMove(P(TPoint(30, 8)));
  Pump();
  EXPECT_FALSE(Z->CloseBtnDown) << "off the button";
  SimulateMouseMove(P(Close));
  Pump();
  EXPECT_TRUE(Z->CloseBtnDown) << "back on it";
  SimulateMouseUp(P(Close));
  Pump();
  EXPECT_FALSE(A->Visible()) << "a release on the button closes the form";
  EXPECT_FALSE(Z->CloseBtnDown);
  EXPECT_EQ(Adv()->CloseBtnZone(), nullptr);
}

TEST_F(DockAdvTree, AReleaseElsewhereKeepsTheFormAndNoButtonPressed) {
  TKxDockAdvZone* Z = ZoneOfA();
  SimulateMouseDown(P(Close));
  Pump();
  // The release comes away from the button, so it must not count as a click, and all three traces
  // of the press have to be cleared.
  SimulateMouseMove(P(TPoint(30, 8)));
  SimulateMouseUp(P(TPoint(30, 8)));
  Pump();
  EXPECT_TRUE(A->Visible());
  EXPECT_FALSE(Z->CloseBtnDown);
  EXPECT_FALSE(Z->MouseDown);
  EXPECT_EQ(Adv()->CloseBtnZone(), nullptr);
}

TEST_F(DockAdvTree, AZoneThatGoesWhileItsButtonIsHeldIsForgotten) {
  SimulateMouseDown(P(Close));
  Pump();
  ASSERT_NE(Adv()->CloseBtnZone(), nullptr);
  // A leaves the fixture's list before it is deleted, so that the list never holds a pointer to a
  // freed form.
  Tools.erase(std::find(Tools.begin(), Tools.end(), A));
  delete A;
  Pump();
  EXPECT_EQ(Adv()->CloseBtnZone(), nullptr);
  // The button is still held when its zone goes. The release that follows must not reach the freed
  // zone.
  SimulateMouseUp(P(Close));
  Pump();
}

TEST_F(DockAdvTree, SizesForTheNextZoneAreKeptAsSet) {
  TKxDockAdvTree* T = Adv();
  EXPECT_EQ(T->GetButtonWidth(), 12);
  EXPECT_EQ(T->GetButtonSplitter(), 2);
  // The four numbers differ, so a mixed-up edge shows. The horizontal orientation reads top and
  // bottom (2 and 40), the vertical one left and right (1 and 30), and the flag selects the second
  // of the pair.
  T->InitDockRectangles(TRect(1, 2, 30, 40));
  EXPECT_EQ(T->GetDockRectangles(doHorizontal, false), 2);
  EXPECT_EQ(T->GetDockRectangles(doHorizontal, true), 40);
  EXPECT_EQ(T->GetDockRectangles(doVertical, false), 1);
  EXPECT_EQ(T->GetDockRectangles(doVertical, true), 30);
  TForm* B = Tool("B");
  B->SetTBDockHeight(70);
  ASSERT_TRUE(B->ManualDock(Panel, A, alBottom));
  // Docking B at the bottom leaves its dock height in the tree as the size for the horizontal
  // orientation, with the border added to the 70.
  EXPECT_EQ(T->GetDockHeightWidth(doHorizontal), 70 + T->GetBorderWidth());
}

// Every scaling and shifting step stops at the zone that is being replaced:
// neither it nor the zones the pass meets after it move.
TEST_F(DockAdvTree, ScalingAndShiftingStopAtTheReplacementZone) {
  TForm* B = Tool("B");
  TForm* C = Tool("C");
  ASSERT_TRUE(B->ManualDock(Panel, A, alBottom));
  ASSERT_TRUE(C->ManualDock(Panel, B, alBottom));
  Pump();
  TKxDockAdvTree* T = Adv();
  TKxDockZone* ZA = T->FindControlZone(A);
  TKxDockZone* ZB = T->FindControlZone(B);
  TKxDockZone* ZC = T->FindControlZone(C);
  ASSERT_TRUE(ZA && ZB && ZC);
  // The three forms are stacked, so their zones are siblings in the order A, B, C. The pass below
  // starts at A and would meet B and then C.
  ASSERT_EQ(ZA->ParentZone->Orientation, doHorizontal);
  const struct {
    const char* Name;
    TKxDockForEachZoneProc Proc;
  } Steps[] = {{"ScaleZone", &TKxDockTree::ScaleZone},
               {"ScaleChildZone", &TKxDockTree::ScaleChildZone},
               {"ScaleSiblingZone", &TKxDockTree::ScaleSiblingZone},
               {"ShiftZone", &TKxDockTree::ShiftZone}};
  for (const auto& S : Steps) {
    SCOPED_TRACE(S.Name);
    // The advanced zones leave their limits to the style: set some here.
    const Integer A0 = 50, B0 = 100, C0 = 150;
    // The limits are set anew in each round, because the step before has already moved A's.
    ZA->ZoneLimit = A0, ZB->ZoneLimit = B0, ZC->ZoneLimit = C0;
    T->SetShiftScaleOrientation(doHorizontal);
    // Neither a factor of 2 nor a shift of 7 leaves 50 as it was, so every step that runs on A
    // shows in its limit.
    T->SetScaleBy(2);
    T->SetShiftBy(7);
    T->SetParentLimit(0);
    // B stands in the middle on purpose: A has to move, B must not, and C shows whether the pass
    // really ended there.
    T->SetReplacementZone(ZB);
    T->ForEachAt(ZA, S.Proc, tskForward, tspSibling);
    // Cleared before the checks, so that no later work on the tree, the teardown included, still
    // takes B for the zone being replaced.
    T->SetReplacementZone(nullptr);
    EXPECT_NE(ZA->ZoneLimit, A0) << "the zone before the replacement moves";
    EXPECT_EQ(ZB->ZoneLimit, B0);
    EXPECT_EQ(ZC->ZoneLimit, C0);
    // Reaching the replacement resets the orientation, and that keeps C from moving. The setters
    // therefore have to stand inside the loop.
    EXPECT_EQ(T->ShiftScaleOrientation(), doNoOrient);
  }
}

}  // namespace
