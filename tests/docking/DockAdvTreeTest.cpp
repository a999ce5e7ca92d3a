// The advanced zone tree: a close button that looks pressed only while the
// mouse holds it, and that forgets a zone that goes.
#include "DockTestSupport.h"
#include "KxDockAdvTree.h"

using namespace docktest;

namespace {

class DockAdvTree : public DockFixture {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    // The panel again, now with the advanced tree and zones.
    delete Panel;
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
      if (HT == HTCLOSE) Close = TPoint(X - 3, 8);
    }
    ASSERT_NE(Close.X, 0);
  }
  TKxDockAdvTree* Adv() { return dynamic_cast<TKxDockAdvTree*>(Tree()); }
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
  Tools.erase(std::find(Tools.begin(), Tools.end(), A));
  delete A;
  Pump();
  EXPECT_EQ(Adv()->CloseBtnZone(), nullptr);
  SimulateMouseUp(P(Close));
  Pump();
}

TEST_F(DockAdvTree, SizesForTheNextZoneAreKeptAsSet) {
  TKxDockAdvTree* T = Adv();
  EXPECT_EQ(T->GetButtonWidth(), 12);
  EXPECT_EQ(T->GetButtonSplitter(), 2);
  T->InitDockRectangles(TRect(1, 2, 30, 40));
  EXPECT_EQ(T->GetDockRectangles(doHorizontal, false), 2);
  EXPECT_EQ(T->GetDockRectangles(doHorizontal, true), 40);
  EXPECT_EQ(T->GetDockRectangles(doVertical, false), 1);
  EXPECT_EQ(T->GetDockRectangles(doVertical, true), 30);
  TForm* B = Tool("B");
  B->SetTBDockHeight(70);
  ASSERT_TRUE(B->ManualDock(Panel, A, alBottom));
  EXPECT_EQ(T->GetDockHeightWidth(doHorizontal), 70 + T->GetBorderWidth());
}

}  // namespace
