// The popup panel of an auto-hide channel once it is out: the splitter
// beside it that resizes it within the form, and its place when the
// server's other panels change size.
#include <gtest/gtest.h>

#include "DockVSNetFixture.h"

using namespace dockserver;

namespace {

// Slides pinned forms out of an auto-hide channel with clicks, code calls, splitter drags and
// timed waits, then reads back the bounds and visibility of the popup, its splitter and the tab
// panes. The length of each wait matters: a long Run lets the slide finish before anything is
// measured, a short one such as Run(40) leaves the popup part way out on purpose. A form's size is
// recorded in its pane as well as in the popup's bounds, so several tests compare the two. The
// last test needs no channel and sends the style and a splitter through a form file instead.
class DockVSNetPopup : public DockVSNet {
 protected:
  // A pinned away to the left and slid out by a click on its tab.
  TForm* Out() {
    TForm* A = Hidden("A");
    Channel(dpLeft)->MouseDown(mbLeft, TShiftState(), 10, 14);
    Run(400);
    // An ASSERT needs a function that returns void, so this helper can only use EXPECT: a popup
    // that stays in is reported here and the test runs on.
    EXPECT_TRUE(Channel(dpLeft)->VSPopupPanel->GetVisible());
    return A;
  }
  // The splitter dragged by (DX, DY) pixels.
  void DragSplitter(Integer DX, Integer DY = 0, TKxDockPosition Side = dpLeft) {
    TKxDockVSPopupPanelSplitter* S = Channel(Side)->VSPopupPanelSplitter;
    // The grab point is turned into screen coordinates once, before the splitter moves. Working it
    // out again for the release would add the splitter's own travel to DX and DY.
    const TPoint From = S->ClientToScreen(TPoint(S->Width() / 2, S->Height() / 2));
    SimulateMouseMove(From);
    SimulateMouseDown(From);
    Pump();
    SimulateMouseMove(TPoint(From.X + DX, From.Y + DY));
    SimulateMouseUp(TPoint(From.X + DX, From.Y + DY));
    Pump();
  }
};

TEST_F(DockVSNetPopup, TheSplitterResizesThePopupWithinTheForm) {
  TForm* A = Out();
  TKxDockVSChannel* C = Channel(dpLeft);
  TKxDockVSPopupPanel* P = C->VSPopupPanel;
  const Integer Before = P->Width();
  DragSplitter(40);
  EXPECT_EQ(P->Width(), Before + 40);
  EXPECT_EQ(ClientOf(A)->VSPaneWidth, Before + 40) << "the new size is the form's pane width";
  EXPECT_EQ(C->VSPopupPanelSplitter->Left(), P->Left() + P->Width());
  DragSplitter(5000);
  EXPECT_LE(P->Left() + P->Width(), Main->ClientWidth() - 30) << "MinSize of the form stays free";
  EXPECT_GT(P->Width(), Before + 40);
  DragSplitter(-5000);
  EXPECT_EQ(P->Width(), 30) << "no smaller than MinSize";
  // Snapping shut closes the popup; the form keeps its size.
  C->VSPopupPanelSplitter->SetAutoSnap(true);
  // The popup stands at 30, so this drag asks for 20, below MinSize. Without snapping the size was
  // held at 30 by the drag before; with it the same kind of drag closes the popup.
  DragSplitter(-10);
  EXPECT_FALSE(P->GetVisible());
  EXPECT_EQ(C->FindPane(A)->Width, 30);
}

// The forms of earlier rounds stay pinned, so their bars still take room when the next side is
// measured. The expected rectangles are therefore built from the channel's current bounds and not
// from fixed numbers.
TEST_F(DockVSNetPopup, EachSideSlidesItsPopupOutBesideItsBarAndBack) {
  struct Case {
    TKxDockPosition P;
    Integer DX, DY;  // a splitter drag that grows the popup by 30
  } Cases[] = {{dpLeft, 30, 0}, {dpRight, -30, 0}, {dpTop, 0, 30}, {dpBottom, 0, -30}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.P);
    TForm* F = Hidden(("F" + std::to_string(K.P)).c_str(), K.P);
    TKxDockVSChannel* C = Channel(K.P);
    TKxDockVSPopupPanel* P = C->VSPopupPanel;
    TKxDockVSPopupPanelSplitter* S = C->VSPopupPanelSplitter;
    // Read before the slide and the drag, because the drag changes the pane's width and the later
    // checks need the old one.
    const Integer W = C->FindPane(F)->Width;
    C->PopupDockForm(F);
    Run(60);
    // Part of the way out: the popup still reaches under the bar.
    const TRect Mid = P->BoundsRect();
    // A popup fully out reaches exactly W past its bar, so the strict comparison holds only while
    // the slide is still under way.
    switch (K.P) {
      case dpLeft: EXPECT_LT(Mid.Right, C->Left() + C->Width() + W); break;
      case dpRight: EXPECT_GT(Mid.Left, C->Left() - W); break;
      case dpTop: EXPECT_LT(Mid.Bottom, C->Top() + C->Height() + W); break;
      default: EXPECT_GT(Mid.Top, C->Top() - W); break;
    }
    // The wait grows with W because a wider popup has farther to slide; the 100 is slack.
    Run(W + 100);
    const TRect Cb = C->BoundsRect();
    TRect Want, Split;
    // The popup starts at the bar's inner edge and the splitter, 4 thick, follows it. With a left
    // bar ending at 20 and a W of 100, the popup spans 20 to 120 and the splitter 120 to 124; the
    // other sides mirror or turn this.
    switch (K.P) {
      case dpLeft:
        Want = TRect(Cb.Right, Cb.Top, Cb.Right + W, Cb.Bottom);
        Split = TRect(Want.Right, Cb.Top, Want.Right + 4, Cb.Bottom);
        break;
      case dpRight:
        Want = TRect(Cb.Left - W, Cb.Top, Cb.Left, Cb.Bottom);
        Split = TRect(Want.Left - 4, Cb.Top, Want.Left, Cb.Bottom);
        break;
      case dpTop:
        Want = TRect(Cb.Left, Cb.Bottom, Cb.Right, Cb.Bottom + W);
        Split = TRect(Cb.Left, Want.Bottom, Cb.Right, Want.Bottom + 4);
        break;
      default:
        Want = TRect(Cb.Left, Cb.Top - W, Cb.Right, Cb.Top);
        Split = TRect(Cb.Left, Want.Top - 4, Cb.Right, Want.Top);
        break;
    }
    EXPECT_EQ(P->BoundsRect(), Want);
    EXPECT_EQ(S->BoundsRect(), Split);
    // A top or bottom popup's pane width counts the title bar too.
    DragSplitter(K.DX, K.DY, K.P);
    const bool Across = K.P == dpTop || K.P == dpBottom;
    const Integer Grabber = dynamic_cast<TKxDockTree*>(P->DockManager())->GetGrabberSize();
    EXPECT_EQ(C->FindPane(F)->Width, Across ? P->Height() + Grabber : P->Width());
    EXPECT_EQ(Across ? P->Height() : P->Width(), W + 30);
    // And back: the hide countdown runs out with the mouse elsewhere.
    MoveTo(Main, Main->ClientWidth() / 2, Main->ClientHeight() / 2);
    Run(1200 + W + 100);
    EXPECT_FALSE(P->GetVisible());
    EXPECT_EQ(C->ActivePane, nullptr);
  }
}

// Both panels must refuse before they change anything: after each exception A still floats, and in
// the end the side panel holds no client.
TEST_F(DockVSNetPopup, OnlyAFormDockedInThePanelIsPinnedAwayOrBack) {
  TForm* A = Form("A");
  EXPECT_THROW(Side(dpLeft)->DoAutoHideControl(A), EKxDockError) << "a floating form has no place to come back to";
  EXPECT_TRUE(A->Floating());
  EXPECT_FALSE(Channel(dpLeft)->GetVisible());
  EXPECT_THROW(Channel(dpLeft)->VSPopupPanel->DoAutoHideControl(A), EKxDockError);
  EXPECT_TRUE(A->Floating());
  EXPECT_EQ(Side(dpLeft)->DockClientCount(), 0);
}

TEST_F(DockVSNetPopup, NewAnimationSettingsDuringASlideTakeEffectWithTheNext) {
  TForm* A = Out();
  TKxDockVSChannel* C = Channel(dpLeft);
  TKxDockVSPopupPanel* P = C->VSPopupPanel;
  C->HidePopupPanel(C->ActivePane);
  C->PopupDockForm(A);
  Run(40);
  ASSERT_TRUE(P->GetVisible());
  // The step width is a static setting of the style class and would carry over into later tests.
  // The destructor puts 20 back however the test is left.
  struct Restore {
    ~Restore() { TKxDockVSNetStyle::SetAnimationMoveWidth(20); }
  } Later;
  TKxDockVSNetStyle::SetAnimationMoveWidth(10);
  EXPECT_FALSE(P->GetVisible()) << "the slide under way ends";
  // A slide that was cut short while it held back the form's aligning would leave the channel at
  // its old height after this resize.
  Main->SetBounds(100, 100, 640, 520);
  Pump();
  EXPECT_EQ(C->Height(), Main->ClientHeight()) << "the form aligns its controls again";
  C->PopupDockForm(A);
  // One step of 10 pixels is taken every 20 time units. A popup 100 wide needs 10 steps, or 200,
  // and half of that is waited here; with steps of 20 it would need just 100 and be out already.
  Run(20 * (P->Width() / 10) / 2);
  EXPECT_LT(P->Left() + P->Width(), C->Left() + C->Width() + C->FindPane(A)->Width) << "half way at 10 a step";
  Run(20 * (C->FindPane(A)->Width / 10) + 100);
  EXPECT_EQ(P->Left(), C->Left() + C->Width());
}

TEST_F(DockVSNetPopup, ThePublicRoutinesShowHideAndAskThroughTheStyle) {
  TForm* A = Out();
  TForm* B = Hidden("B");
  TKxDockVSChannel* C = Channel(dpLeft);
  C->PopupDockForm(A);
  Run(400);
  ASSERT_EQ(C->GetActiveDockForm(), A);
  EXPECT_TRUE(GetFormVisible(B)) << "an auto-hidden form whose tab shows is on screen";
  // Closing the form that is out (its title bar's close button) hides it.
  A->Close();
  Pump();
  EXPECT_FALSE(C->VSPopupPanel->GetVisible()) << "no empty popup stays out";
  EXPECT_EQ(C->ActivePane, nullptr);
  // Closing keeps the pane and turns off its tab, so ShowDockForm below can bring A out of the
  // same channel again.
  EXPECT_FALSE(C->FindPane(A)->Visible);
  EXPECT_FALSE(GetFormVisible(A));
  ShowDockForm(A);
  Run(600);
  EXPECT_EQ(C->GetActiveDockForm(), A) << "showing it slides it out";
  EXPECT_TRUE(C->VSPopupPanel->GetVisible());
  HideDockForm(B);
  EXPECT_FALSE(GetFormVisible(B));
}

TEST_F(DockVSNetPopup, TheSplitterIsARaisedBarBesideThePopup) {
  Out();
  TKxDockVSPopupPanelSplitter* S = Channel(dpLeft)->VSPopupPanelSplitter;
  // The pixel columns read below assume this width: with 4 columns, column 3 is the outermost one.
  ASSERT_EQ(S->Width(), 4);
  TBitmap Bmp(S->Width(), S->Height());
  S->PaintTo(Bmp.Canvas()->GetHandle(), 0, 0);
  const Integer Y = S->Height() / 2;
  EXPECT_EQ(Bmp.Canvas()->GetPixel(1, Y), ColorToRGB(clBtnFace));
  EXPECT_EQ(Bmp.Canvas()->GetPixel(3, Y), ColorToRGB(clBtnShadow)) << "the dark edge away from the bar";
}

TEST_F(DockVSNetPopup, ASidePopupFollowsTheBarWhenTheTopPanelChangesSize) {
  TForm* T = Form("T");
  DragTo(T, 250, 3);
  ASSERT_EQ(T->HostDockSite(), Side(dpTop));
  Out();
  TKxDockVSChannel* C = Channel(dpLeft);
  TKxDockVSPopupPanel* P = C->VSPopupPanel;
  ASSERT_EQ(P->Top(), C->Top());
  // A taller top panel pushes the left bar down and shortens it while the popup is out, so the
  // popup and its splitter have to be placed anew.
  Side(dpTop)->SetHeight(Side(dpTop)->Height() + 50);
  Pump();
  EXPECT_EQ(P->Top(), C->Top()) << "the popup starts below the grown top panel";
  EXPECT_EQ(P->Height(), C->Height());
  EXPECT_EQ(C->VSPopupPanelSplitter->Top(), C->Top());
  EXPECT_EQ(C->VSPopupPanelSplitter->Height(), C->Height());
}

TEST_F(DockVSNetPopup, AFormFreedWhileItSlidesOutLeavesNoEmptyPopup) {
  TForm* A = Hidden("A");
  Hidden("B");
  TKxDockVSChannel* C = Channel(dpLeft);
  C->PopupDockForm(A);
  Run(40);
  ASSERT_TRUE(C->VSPopupPanel->GetVisible());
  // Taken off the list first, so that Tools never holds a pointer to a freed form.
  Tools.erase(std::find(Tools.begin(), Tools.end(), A));
  delete A;
  Run(2000);
  EXPECT_FALSE(C->VSPopupPanel->GetVisible());
  EXPECT_FALSE(C->VSPopupPanelSplitter->GetVisible());
  // An animation still enabled would go on stepping a popup whose form is gone.
  EXPECT_FALSE(ExistingPopupPanelAnimate()->GetEnabled());
  // The form keeps laying out its controls.
  Side(dpTop)->SetHeight(0);
  Main->SetBounds(100, 100, 640, 500);
  Pump();
  EXPECT_EQ(C->Height(), Main->ClientHeight());
  // The other tab still slides out.
  C->MouseDown(mbLeft, TShiftState(), 10, 14);
  // With A's tab gone, B's has moved up to the point that was clicked.
  Run(400);
  EXPECT_TRUE(C->VSPopupPanel->GetVisible());
}

}  // namespace

namespace {

TEST(DockVSNetFormFile, TheStylesOptionsComeBackFromAFormFile) {
  for (bool Text : {false, true}) {
    SCOPED_TRACE(Text ? "text" : "binary");
    // The reader creates components by the class names in the file, so both classes have to be
    // registered before the form is read back.
    RegisterClasses({TKxDockVSNetStyle::StaticClass(), TKxDockVSPopupPanelSplitter::StaticClass()});
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    F->SetName("F");
    auto* S = new TKxDockVSNetStyle(F.get());
    // The copy is searched by component name, so the style and the splitter both need one.
    S->SetName("Style");
    S->AfterConstruction();
    TKxDockVSNETChannelOption* O = S->GetChannelOption();
    O->SetActivePaneSize(24);
    O->SetShowImage(false);
    O->SetMouseleaveHide(false);
    O->SetHideHoldTime(100);
    O->SetTabColor(clRed);
    auto* Split = new TKxDockVSPopupPanelSplitter(F.get());
    Split->SetName("Split");
    Split->SetParent(F.get());
    Split->SetAutoSnap(true);
    Split->SetMinSize(12);
    std::unique_ptr<TForm> Copy = ReadBack(F.get(), Text);
    auto* S2 = dynamic_cast<TKxDockVSNetStyle*>(Copy->FindComponent("Style"));
    ASSERT_NE(S2, nullptr);
    TKxDockVSNETChannelOption* O2 = S2->GetChannelOption();
    EXPECT_EQ(O2->GetActivePaneSize(), 24);
    EXPECT_FALSE(O2->GetShowImage());
    EXPECT_FALSE(O2->GetMouseleaveHide());
    EXPECT_EQ(O2->GetHideHoldTime(), 100);
    EXPECT_EQ(O2->GetTabColor(), clRed);
    auto* Split2 = dynamic_cast<TKxDockVSPopupPanelSplitter*>(Copy->FindComponent("Split"));
    ASSERT_NE(Split2, nullptr);
    EXPECT_TRUE(Split2->GetAutoSnap());
    EXPECT_EQ(Split2->GetMinSize(), 12);
  }
}

}  // namespace
