// What a user meets with each dock style through the mouse and the keys:
// caption buttons pressed and let go anywhere, clicks where no button is
// drawn, tab hosts whose front form goes, Ctrl+Tab and tab clicks, the double
// click that takes a floating form back, and the VC server splitter.
#include <gtest/gtest.h>

#include <algorithm>

#include "DockHostFixture.h"
#include "KxDockAdvTree.h"
#include "KxDockVCStyle.h"
#include "KxDockVIDStyle.h"
#include "KxDockVIDVCStyle.h"
#include "KxDockVSNetStyle.h"

using namespace dockserver;

namespace {

enum class TUserStyle { Basic, VID, VSNet, VIDVC, VC };

const char* UserStyleName(TUserStyle K) {
  switch (K) {
    case TUserStyle::Basic: return "basic";
    case TUserStyle::VID: return "VID";
    case TUserStyle::VSNet: return "VS.NET";
    case TUserStyle::VIDVC: return "VIDVC";
    default: return "VC";
  }
}

class DockUserPaths : public DockHosts {
 protected:
  // A new main form whose server and clients use a style of kind K.
  void Fresh(TUserStyle K) {
    Pump();
    for (auto* F : Tools) delete F;
    Tools.clear();
    Pump();
    FreeAllDockableForm();
    delete Main;
    Main = nullptr;
    Pump();
    ResetInputState();
    NewMain();
    Kind = K;
    TKxDockBasicStyle* S = nullptr;
    switch (K) {
      case TUserStyle::Basic: S = new TKxDockBasicStyle(Main); break;
      case TUserStyle::VID: S = new TKxDockVIDStyle(Main); break;
      case TUserStyle::VSNet: S = new TKxDockVSNetStyle(Main); break;
      case TUserStyle::VIDVC: S = new TKxDockVIDVCStyle(Main); break;
      case TUserStyle::VC: S = new TKxDockVCStyle(Main); break;
    }
    S->SetName("UserStyle");
    S->AfterConstruction();
    Server->SetDockStyle(S);
    Style = S;
    Main->SetBounds(100, 100, 600, 500);
    Pump();
  }
  TKxDockPanel* Left() { return Server->DockPanel(dpLeft); }
  static TKxDockAdvTree* TreeOf(TWinControl* Site) { return dynamic_cast<TKxDockAdvTree*>(Site->DockManager()); }
  // F dragged by its caption into the left panel (below any form in it).
  void IntoLeft(TForm* F, Integer Y = 150) {
    DragTo(F, 3, Y);
    ASSERT_EQ(F->HostDockSite(), Left()) << F->GetName();
  }
  // The middle of the close button of F's title bar, and of the button
  // beside it (expand or pin), in site coordinates.
  static TPoint CloseSpot(TKxDockAdvTree* T, TControl* F, Integer ButtonsLeft = 0) {
    const Integer W = T->GetButtonWidth(), Right = F->Left() + F->Width() - T->GetRightOffset();
    const Integer X = Right - W / 2 - 1 - ButtonsLeft * (W + T->GetButtonSplitter());
    return TPoint(X, F->Top() - T->GetGrabberSize() + T->GetTopOffset() + T->GetButtonHeight() / 2);
  }
  static void ClickAt(TWinControl* Site, const TPoint& P) {
    const TPoint S = Site->ClientToScreen(P);
    SimulateMouseMove(S);
    Pump();
    SimulateMouseDown(S);
    Pump();
    SimulateMouseUp(S);
    Pump();
  }
  // B docked below A in the left panel (the VC style docks forms into the
  // panels only: B goes there directly).
  void Below(TForm* A, TForm* B) {
    if (Kind == TUserStyle::VC) DragTo(B, 40, 300);
    else DragOnto(B, A, A->Width() / 2, A->Height() - A->Height() / 8);
    ASSERT_EQ(B->HostDockSite(), Left());
    ASSERT_LT(A->Top(), B->Top());
  }
  // B and C made into a floating tab host, C in front.
  TKxDockTabHostForm* FloatingTabs(TForm*& B, TForm*& C) {
    B = Big("B", 700, 100);
    C = Big("C", 700, 420);
    if (Kind == TUserStyle::Basic) DragOnto(C, B, B->ClientWidth() / 2, B->ClientHeight() / 2);
    else DragOnto(C, B, 40, -9);
    TKxDockTabHostForm* H = TabHostOf(B);
    EXPECT_NE(H, nullptr);
    if (H) {
      EXPECT_EQ(H->GetActiveDockForm(), C);
    }
    return H;
  }
  // A docked in the left panel, B onto A's lower part, C onto B's title
  // bar: a tab host of B and C (C in front) in B's place.
  TKxDockTabHostForm* DockedTabs(TForm*& A, TForm*& B, TForm*& C) {
    A = Tool("A");
    IntoLeft(A);
    B = Tool("B", 800, 400);
    DragOnto(B, A, A->Width() / 2, A->Height() - A->Height() / 8);
    C = Tool("C", 800, 300);
    DragOnto(C, B, 40, -9);
    TKxDockTabHostForm* H = TabHostOf(B);
    EXPECT_NE(H, nullptr);
    if (H) {
      EXPECT_EQ(H->HostDockSite(), Left());
    }
    return H;
  }
  // The tab host shows F in front: its page, a selected tab and its caption.
  static void ExpectFront(TKxDockTabHostForm* H, TForm* F) {
    TKxDockTabPageControl* P = H->PageControl;
    EXPECT_EQ(H->GetActiveDockForm(), F);
    ASSERT_NE(P->ActivePage(), nullptr);
    EXPECT_TRUE(P->ActivePage()->GetTabVisible());
    EXPECT_GE(P->GetTabIndex(), 0) << "a tab is selected";
    EXPECT_EQ(H->GetText(), F->GetText()) << "the host's caption is the front form's";
  }
  TUserStyle Kind = TUserStyle::Basic;
};

// ---------------------------------------------------------------------------
// Caption buttons
// ---------------------------------------------------------------------------
TEST_F(DockUserPaths, AClickWhereNoCloseButtonIsDrawnClosesNothing) {
  // A tab host without the close button on its title bar.
  for (TUserStyle K : {TUserStyle::VID, TUserStyle::VSNet}) {
    SCOPED_TRACE(UserStyleName(K));
    Fresh(K);
    TForm *A, *B, *C;
    TKxDockTabHostForm* H = DockedTabs(A, B, C);
    ASSERT_NE(H, nullptr);
    auto* Opt = static_cast<TKxDockVIDStyle*>(Style)->VIDTabOption();
    Opt->SetShowCloseButtonOnGrabber(false);
    Pump();
    TKxDockAdvTree* T = TreeOf(Left());
    ClickAt(Left(), CloseSpot(T, H));
    EXPECT_TRUE(H->GetVisible());
    EXPECT_TRUE(B->GetVisible());
    EXPECT_TRUE(C->GetVisible());
    // Where it is drawn, the same click closes.
    Opt->SetShowCloseButtonOnGrabber(true);
    Pump();
    ClickAt(Left(), CloseSpot(T, H));
    EXPECT_FALSE(C->GetVisible()) << "the spot is the button's";
  }
  // A form whose client has no close button (in the auto-hide style the pin
  // takes that place).
  for (TUserStyle K : {TUserStyle::VID, TUserStyle::VIDVC, TUserStyle::VC}) {
    SCOPED_TRACE(UserStyleName(K));
    Fresh(K);
    TForm* A = Tool("A");
    IntoLeft(A);
    ClientOf(A)->SetEnableCloseButton(false);
    Pump();
    auto* Z = dynamic_cast<TKxDockAdvZone*>(TreeOf(Left())->FindControlZone(A));
    ASSERT_NE(Z, nullptr);
    const TPoint At = Left()->ClientToScreen(CloseSpot(TreeOf(Left()), A));
    SimulateMouseMove(At);
    SimulateMouseDown(At);
    Pump();
    EXPECT_FALSE(Z->CloseBtnDown) << "no button to hold";
    SimulateMouseUp(At);
    Pump();
    EXPECT_TRUE(A->GetVisible());
  }
}

// A caption button pressed and let go outside the dock site: nothing
// happens, and no button stays pressed or held.
TEST_F(DockUserPaths, ACaptionButtonLetGoOutsideTheSiteStaysUp) {
  struct Case {
    TUserStyle K;
    Integer Button;  // 0: close, 1: the button beside it (expand or pin)
  } Cases[] = {{TUserStyle::VID, 0},   {TUserStyle::VSNet, 0}, {TUserStyle::VSNet, 1}, {TUserStyle::VIDVC, 0},
               {TUserStyle::VIDVC, 1}, {TUserStyle::VC, 0},    {TUserStyle::VC, 1}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << UserStyleName(C.K) << " button " << C.Button);
    Fresh(C.K);
    TForm* A = Tool("A");
    IntoLeft(A);
    TForm* B = Tool("B", 800, 400);
    Below(A, B);
    TKxDockAdvTree* T = TreeOf(Left());
    const TPoint At = Left()->ClientToScreen(CloseSpot(T, A, C.Button));
    SimulateMouseMove(At);
    Pump();
    SimulateMouseDown(At);
    Pump();
    auto* Z = dynamic_cast<TKxDockAdvZone*>(T->FindControlZone(A));
    ASSERT_NE(Z, nullptr);
    auto* VC = dynamic_cast<TKxDockExpandState*>(Z);
    auto* VS = dynamic_cast<TKxDockVSNETZone*>(Z);
    if (C.Button == 0) {
      ASSERT_TRUE(Z->CloseBtnDown);
    } else if (VC) {
      ASSERT_TRUE(VC->ExpandBtnDown);
    } else {
      ASSERT_TRUE(VS && VS->AutoHideBtnDown);
    }
    // Off the panel, over the main form's client area, and let go there.
    const TPoint Away = Main->ClientToScreen(TPoint(Main->ClientWidth() - 60, Main->ClientHeight() / 2));
    SimulateMouseMove(Away);
    Pump();
    SimulateMouseUp(Away);
    Pump();
    EXPECT_TRUE(A->GetVisible());
    EXPECT_EQ(A->HostDockSite(), Left());
    EXPECT_FALSE(Z->CloseBtnDown);
    EXPECT_FALSE(Z->MouseDown);
    EXPECT_EQ(T->CloseBtnZone(), nullptr);
    if (VC) {
      EXPECT_FALSE(VC->ExpandBtnDown);
    }
    if (VS) {
      EXPECT_FALSE(VS->AutoHideBtnDown);
      EXPECT_EQ(VS->AutoHideBtnState, bsNormal);
      EXPECT_EQ(VS->CloseBtnState, bsNormal);
    }
    EXPECT_NE(GetCapture(), Left()->Handle()) << "the panel gave the mouse back";
    // Held again, and the mouse taken by another window (a menu, say)
    // before the release, which goes there: the button lets go.
    SimulateMouseMove(At);
    SimulateMouseDown(At);
    Pump();
    ASSERT_EQ(GetCapture(), Left()->Handle()) << "the panel holds the mouse while the button is held";
    SetCapture(Main->Handle());
    Pump();
    EXPECT_FALSE(Z->CloseBtnDown);
    EXPECT_FALSE(Z->MouseDown);
    if (VC) {
      EXPECT_FALSE(VC->ExpandBtnDown);
    }
    if (VS) {
      EXPECT_FALSE(VS->AutoHideBtnDown);
    }
    SimulateMouseUp(At);
    Pump();
    ReleaseCapture();
    Pump();
    EXPECT_EQ(A->HostDockSite(), Left());
    EXPECT_TRUE(A->GetVisible());
    // The next click on the button works as ever.
    ClickAt(Left(), CloseSpot(T, B, C.Button));
    if (C.Button == 0) {
      EXPECT_FALSE(B->GetVisible());
    }
  }
}

// A form freed (by a handler, a timer) while a caption button of its title
// bar is held: the release finds nothing of it.
TEST_F(DockUserPaths, AFormFreedWhileItsCaptionButtonIsHeldLeavesNothingHeld) {
  struct Case {
    TUserStyle K;
    Integer Button;
  } Cases[] = {{TUserStyle::VID, 0}, {TUserStyle::VSNet, 0}, {TUserStyle::VSNet, 1}, {TUserStyle::VC, 1}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << UserStyleName(C.K) << " button " << C.Button);
    Fresh(C.K);
    TForm* A = Tool("A");
    IntoLeft(A);
    TForm* B = Tool("B", 800, 400);
    Below(A, B);
    TKxDockAdvTree* T = TreeOf(Left());
    const TPoint At = Left()->ClientToScreen(CloseSpot(T, B, C.Button));
    SimulateMouseMove(At);
    SimulateMouseDown(At);
    Pump();
    Tools.erase(std::find(Tools.begin(), Tools.end(), B));
    delete B;
    Pump();
    SimulateMouseMove(TPoint(At.X - 5, At.Y + 40));
    Pump();
    SimulateMouseUp(TPoint(At.X - 5, At.Y + 40));
    Pump();
    EXPECT_EQ(T->CloseBtnZone(), nullptr);
    EXPECT_EQ(A->HostDockSite(), Left());
    EXPECT_TRUE(A->GetVisible());
    EXPECT_NE(GetCapture(), Left()->Handle());
  }
}

// The auto-hide style's flat buttons light up under the mouse and go flat
// again when it leaves the panel straight from them.
TEST_F(DockUserPaths, FlatButtonsGoOutWhenTheMouseLeavesThePanelFromThem) {
  Fresh(TUserStyle::VSNet);
  TForm* A = Tool("A");
  IntoLeft(A);
  auto* T = TreeOf(Left());
  auto* Z = dynamic_cast<TKxDockVSNETZone*>(T->FindControlZone(A));
  ASSERT_NE(Z, nullptr);
  const TPoint Away = Main->ClientToScreen(TPoint(Main->ClientWidth() - 60, Main->ClientHeight() / 2));
  for (Integer Button : {0, 1}) {
    SCOPED_TRACE(Button);
    SimulateMouseMove(Left()->ClientToScreen(CloseSpot(T, A, Button)));
    Pump();
    ASSERT_EQ(Button == 0 ? Z->CloseBtnState : Z->AutoHideBtnState, bsUp) << "lit under the mouse";
    SimulateMouseMove(Away);
    Pump();
    EXPECT_EQ(Z->CloseBtnState, bsNormal);
    EXPECT_EQ(Z->AutoHideBtnState, bsNormal);
  }
}

// ---------------------------------------------------------------------------
// Tab hosts
// ---------------------------------------------------------------------------
TEST_F(DockUserPaths, ClosingTheFrontFormOfATabHostBringsItsNeighbourForward) {
  for (TUserStyle K : {TUserStyle::Basic, TUserStyle::VID, TUserStyle::VSNet, TUserStyle::VIDVC}) {
    SCOPED_TRACE(UserStyleName(K));
    Fresh(K);
    TForm *B, *C;
    TKxDockTabHostForm* H = FloatingTabs(B, C);
    ASSERT_NE(H, nullptr);
    C->Close();
    Pump();
    EXPECT_FALSE(C->GetVisible());
    EXPECT_TRUE(H->GetVisible());
    ExpectFront(H, B);
    // Shown again, it comes back with its tab.
    C->Show();
    Pump();
    EXPECT_TRUE(H->PageControl->Pages(1)->GetTabVisible());
    EXPECT_GE(H->PageControl->GetTabIndex(), 0);
  }
  // Docked, by the close button of the host's title bar: one form after
  // the other.
  Fresh(TUserStyle::VSNet);
  TForm *A, *B, *C;
  TKxDockTabHostForm* H = DockedTabs(A, B, C);
  ASSERT_NE(H, nullptr);
  TKxDockAdvTree* T = TreeOf(Left());
  ClickAt(Left(), CloseSpot(T, H));
  EXPECT_FALSE(C->GetVisible());
  ExpectFront(H, B);
  ClickAt(Left(), CloseSpot(T, H));
  EXPECT_FALSE(B->GetVisible()) << "the button closes the new front form";
}

TEST_F(DockUserPaths, TheTabHostsCaptionFollowsTheFrontPage) {
  for (TUserStyle K : {TUserStyle::Basic, TUserStyle::VID, TUserStyle::VSNet}) {
    SCOPED_TRACE(UserStyleName(K));
    Fresh(K);
    TForm *B, *C;
    TKxDockTabHostForm* H = FloatingTabs(B, C);
    ASSERT_NE(H, nullptr);
    TKxDockTabPageControl* P = H->PageControl;
    // Ctrl+Tab with the focus inside.
    C->SetFocus();
    Pump();
    SimulateKeyPress(VK_TAB, false, true);
    Pump();
    ExpectFront(H, B);
    // In code.
    P->SetActivePageIndex(1);
    Pump();
    ExpectFront(H, C);
    // A click on B's tab.
    TPoint Tab;
    if (auto* V = dynamic_cast<TKxDockVIDTabPageControl*>(P)) {
      TKxDockTabPanel* Strip = V->Panel;
      Integer X = 2;
      while (X < Strip->Width() && Strip->GetPageIndexFromMousePos(X, Strip->Height() / 2) != 0) ++X;
      Tab = Strip->ClientToScreen(TPoint(X + 4, Strip->Height() / 2));
    } else {
      const TRect R = P->TabRect(0);
      Tab = P->ClientToScreen(TPoint(R.Left + 4, (R.Top + R.Bottom) / 2));
    }
    SimulateClick(Tab);
    Pump();
    ExpectFront(H, B);
  }
}

// ---------------------------------------------------------------------------
// Floating and back
// ---------------------------------------------------------------------------
TEST_F(DockUserPaths, ADoubleClickOnAFloatingFormsCaptionTakesItBackToItsPanel) {
  for (TUserStyle K : {TUserStyle::VID, TUserStyle::VSNet, TUserStyle::VIDVC, TUserStyle::VC}) {
    SCOPED_TRACE(UserStyleName(K));
    Fresh(K);
    TForm* A = Tool("A");
    IntoLeft(A);
    TForm* B = Tool("B", 800, 400);
    Below(A, B);
    DragOutByGrabber(B, Empty());
    ASSERT_TRUE(B->Floating());
    SimulateDblClick(CaptionOf(B));
    Pump();
    EXPECT_EQ(B->HostDockSite(), Left()) << "back in its panel";
    EXPECT_TRUE(B->GetVisible());
    EXPECT_EQ(A->HostDockSite(), Left());
  }
}

// The first drag of the VC server splitter, fast and far towards the
// panel, stops where the last column keeps its minimum.
TEST_F(DockUserPaths, TheFirstFastDragOfTheVCServerSplitterKeepsTheLastColumn) {
  Fresh(TUserStyle::VC);
  TForm* A = Tool("A");
  IntoLeft(A);
  TForm* B = Tool("B", 800, 300);
  DragTo(B, Left()->Width() + 4, 150);
  ASSERT_EQ(B->HostDockSite(), Left());
  auto* T = dynamic_cast<TKxDockVCTree*>(Left()->DockManager());
  ASSERT_NE(T, nullptr);
  TKxDockZone* ZB = T->FindControlZone(B);
  ASSERT_NE(ZB, nullptr);
  const Integer Start = ZB->LimitBegin(), Wide = Left()->Width();
  ASSERT_GT(Wide, Start + 60);
  TKxDockSplitter* Sp = Server->Splitter(dpLeft);
  const TPoint From = Sp->ClientToScreen(TPoint(Sp->Width() / 2, 100));
  SimulateMouseMove(From);
  SimulateMouseDown(From);
  Pump();
  // One move to just right of where B's column starts.
  const TPoint To(From.X - (Wide - Start) + 8, From.Y);
  SimulateMouseMove(To);
  Pump();
  SimulateMouseUp(To);
  Pump();
  EXPECT_GE(Left()->Width(), Start + T->GetMinSize()) << "the last column keeps its minimum";
  EXPECT_GE(B->Width(), T->GetMinSize() - T->GetBorderWidth());
  EXPECT_EQ(B->HostDockSite(), Left());
}

}  // namespace
