// The popup panel of an auto-hide channel once it is out: the splitter
// beside it that resizes it within the form, and its place when the
// server's other panels change size.
#include <gtest/gtest.h>

#include "DockVSNetFixture.h"

using namespace dockserver;

namespace {

class DockVSNetPopup : public DockVSNet {
 protected:
  // A pinned away to the left and slid out by a click on its tab.
  TForm* Out() {
    TForm* A = Hidden("A");
    Channel(dpLeft)->MouseDown(mbLeft, TShiftState(), 10, 14);
    Run(400);
    EXPECT_TRUE(Channel(dpLeft)->VSPopupPanel->GetVisible());
    return A;
  }
  // The splitter dragged across the bar by DX pixels.
  void DragSplitter(Integer DX) {
    TKxDockVSPopupPanelSplitter* S = Channel(dpLeft)->VSPopupPanelSplitter;
    const TPoint From = S->ClientToScreen(TPoint(S->Width() / 2, S->Height() / 2));
    SimulateMouseMove(From);
    SimulateMouseDown(From);
    Pump();
    SimulateMouseMove(TPoint(From.X + DX, From.Y));
    SimulateMouseUp(TPoint(From.X + DX, From.Y));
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
  DragSplitter(-10);
  EXPECT_FALSE(P->GetVisible());
  EXPECT_EQ(C->FindPane(A)->Width, 30);
}

TEST_F(DockVSNetPopup, TheSplitterIsARaisedBarBesideThePopup) {
  Out();
  TKxDockVSPopupPanelSplitter* S = Channel(dpLeft)->VSPopupPanelSplitter;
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
  Tools.erase(std::find(Tools.begin(), Tools.end(), A));
  delete A;
  Run(2000);
  EXPECT_FALSE(C->VSPopupPanel->GetVisible());
  EXPECT_FALSE(C->VSPopupPanelSplitter->GetVisible());
  EXPECT_FALSE(ExistingPopupPanelAnimate()->GetEnabled());
  // The form keeps laying out its controls.
  Side(dpTop)->SetHeight(0);
  Main->SetBounds(100, 100, 640, 500);
  Pump();
  EXPECT_EQ(C->Height(), Main->ClientHeight());
  // The other tab still slides out.
  C->MouseDown(mbLeft, TShiftState(), 10, 14);
  Run(400);
  EXPECT_TRUE(C->VSPopupPanel->GetVisible());
}

}  // namespace
