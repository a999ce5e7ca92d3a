// The auto-hide style's channels: forms pinned away into a channel and
// docked back, tabs laid out and painted, hovering that pops a form out on
// the platform clock, the slide in and out, and the hide countdown.
#include <gtest/gtest.h>

#include "DockVSNetFixture.h"

using namespace dockserver;

namespace {

using DockVSNetChannel = DockVSNet;

// Hidden() has already docked the form and called DoAutoHideControl on the side panel, so the
// first group of checks describes the pinned state and the second the way back.
TEST_F(DockVSNetChannel, PinningTheLastFormCollapsesThePanelAndShowsItsTab) {
  TForm* A = Hidden("A");
  TKxDockVSChannel* C = Channel(dpLeft);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(A->HostDockSite(), C->VSPopupPanel) << "the form lives in the popup panel";
  EXPECT_EQ(Side(dpLeft)->Width(), 0) << "the side panel collapsed";
  EXPECT_TRUE(C->GetVisible());
  EXPECT_EQ(C->Width(), 22);
  EXPECT_EQ(C->Left(), 0);
  ASSERT_NE(C->FindPane(A), nullptr);
  EXPECT_FALSE(C->VSPopupPanel->GetVisible()) << "nothing pops up by itself";
  EXPECT_EQ(RetrieveChannel(A->HostDockSite()), C);
  // The dock client carries the pane's width too, so the size is known on the form's side as well
  // as in the channel.
  EXPECT_EQ(ClientOf(A)->VSPaneWidth, C->FindPane(A)->Width);

  // Docking it back through the popup panel's pin.
  C->VSPopupPanel->DoAutoHideControl(A);
  Pump();
  EXPECT_EQ(A->HostDockSite(), Side(dpLeft));
  EXPECT_GT(Side(dpLeft)->Width(), 0) << "the side panel opened again";
  EXPECT_FALSE(C->GetVisible()) << "no tab is left";
  EXPECT_EQ(C->FindPane(A), nullptr);
  EXPECT_TRUE(A->GetVisible());
}

TEST_F(DockVSNetChannel, EachSideGetsItsChannelAlongItsEdge) {
  struct Case {
    TKxDockPosition P;
    TAlign A;
  } Cases[] = {{dpLeft, alLeft}, {dpRight, alRight}, {dpTop, alTop}, {dpBottom, alBottom}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.A);
    // The alignment's number goes into the name so that the four forms are named apart. They all
    // stay pinned while the loop runs, so later channels are placed with the earlier ones already
    // showing.
    TForm* F = Hidden(("F" + std::to_string(K.A)).c_str(), K.P);
    TKxDockVSChannel* C = Channel(K.P);
    ASSERT_TRUE(C->GetVisible());
    const TRect R = C->BoundsRect();
    // The checks cover the touching edge and the 22 pixel thickness; the length along the edge is
    // left open because neighbouring channels may take part of it.
    switch (K.A) {
      case alLeft: EXPECT_EQ(R.Left, 0); EXPECT_EQ(R.Width(), 22); break;
      case alRight: EXPECT_EQ(R.Right, Main->ClientWidth()); EXPECT_EQ(R.Width(), 22); break;
      case alTop: EXPECT_EQ(R.Top, 0); EXPECT_EQ(R.Height(), 22); break;
      default: EXPECT_EQ(R.Bottom, Main->ClientHeight()); EXPECT_EQ(R.Height(), 22); break;
    }
    // The pane's size across the bar is the form's docked size.
    EXPECT_EQ(C->FindPane(F)->Width, DockedSize);
  }
}

TEST_F(DockVSNetChannel, TabsAreLaidOutAlongTheBarAndPaintedInTabColour) {
  TForm* A = Hidden("A");
  // A's channel is showing by now, so Hidden() drops B at x = 25, past the 22 pixel bar, instead
  // of at x = 3.
  TForm* B = Hidden("B");
  TKxDockVSChannel* C = Channel(dpLeft);
  ASSERT_EQ(C->GetBlockCount(), 1) << "forms of no tab host share the first block";
  TKxDockVSBlock* Block = C->GetBlock(0);
  ASSERT_EQ(Block->PaneCount(), 2);
  EXPECT_EQ(Block->ActivePane, C->FindPane(B)) << "the last form added is the active tab";
  // The active tab is long enough for its caption, the other one 24.
  const Integer L = Block->ActiveBlockWidth;
  // The bounds are loose because the length depends on the caption's text: clearly more than an
  // inactive tab's 24, and no more than the default ActivePaneSize of 100.
  EXPECT_GT(L, 24 + 10);
  EXPECT_LE(L, 100);
  // Tab A from 2 (inactive, 24 long), tab B right after it sharing a pixel.
  EXPECT_EQ(C->PaneAtPos(TPoint(10, 2 + 12)), C->FindPane(A));
  // Tab A covers y 2 to 25, so B starts at 2 + 23 = 25 and y = 30 is inside it. With L = 40, B
  // would end at 64 and the next probe, at y = 67, would miss it.
  EXPECT_EQ(C->PaneAtPos(TPoint(10, 2 + 23 + 5)), C->FindPane(B));
  EXPECT_EQ(C->PaneAtPos(TPoint(10, 2 + 23 + L + 2)), nullptr) << "past the last tab";
  EXPECT_EQ(C->PaneAtPos(TPoint(10, 0)), nullptr) << "before the first one";

  // A green unlike the bar and the frame, so that the pixels below tell the three apart.
  C->SetTabColor(TColor(RGB(0, 200, 0)));
  TBitmap Bmp(C->Width(), C->Height());
  C->PaintTo(Bmp.Canvas()->GetHandle(), 0, 0);
  auto Px = [&](Integer X, Integer Y) { return Bmp.Canvas()->GetPixel(X, Y); };
  EXPECT_EQ(Px(10, 20), TColor(RGB(0, 200, 0))) << "inside tab A";
  EXPECT_EQ(Px(10, 2), TColor(0x808080)) << "the tab's grey frame";
  // TColor keeps blue in the high byte and red in the low one, so the bar is red F7, green F3,
  // blue EF. x = 21 is the last column of the 22 pixel bar.
  EXPECT_EQ(Px(21, 14), TColor(0x00EFF3F7)) << "the bar beside the tabs (2 pixels off the inner edge)";
  EXPECT_EQ(Px(10, 2 + 23 + L + 4), TColor(0x00EFF3F7)) << "the bar after the tabs";
}

TEST_F(DockVSNetChannel, HoveringATabPopsItsFormOutAfterTheDelayAndSlidesItIn) {
  TForm* A = Hidden("A");
  TKxDockVSChannel* C = Channel(dpLeft);
  TKxDockVSPopupPanel* P = C->VSPopupPanel;
  const Integer W = C->FindPane(A)->Width;
  MoveTo(C, 10, 14);
  Run(300);
  EXPECT_FALSE(P->GetVisible()) << "300 ms of hovering is not enough";
  // This makes 440 ms in all: past the 400 ms delay, yet early enough to catch the slide under way
  // for the check of the right edge below.
  Run(140);
  EXPECT_EQ(C->ActivePane, C->FindPane(A)) << "400 ms pops the form out";
  // Slides in steps of 20 pixels: the panel's right edge follows the bar.
  ASSERT_TRUE(P->GetVisible());
  EXPECT_LT(P->Left() + P->Width(), C->Left() + C->Width() + W);
  // Allows 20 ms a step, with the step count rounded up and two to spare. For W = 150 that is 169
  // / 20 = 8 steps, plus 2, so 200 ms.
  Run(20 * ((W + 19) / 20 + 2));
  EXPECT_EQ(P->Left(), C->Left() + C->Width()) << "fully out next to the bar";
  EXPECT_EQ(P->Width(), W);
  EXPECT_EQ(C->VSPopupPanelSplitter->Left(), P->Left() + P->Width());
  EXPECT_TRUE(C->VSPopupPanelSplitter->GetVisible());
  EXPECT_NE(VS->HideTimer(), nullptr) << "the hide countdown runs";
  EXPECT_FALSE(ExistingPopupPanelAnimate()->GetEnabled()) << "the animation stopped";
}

TEST_F(DockVSNetChannel, MovingToAnotherTabRestartsTheDelay) {
  TForm* A = Hidden("A");
  TForm* B = Hidden("B");
  TKxDockVSChannel* C = Channel(dpLeft);
  const Integer L = C->GetBlock(0)->ActiveBlockWidth;
  MoveTo(C, 10, 14);  // A
  Run(300);
  MoveTo(C, 10, 2 + 23 + L / 2);  // B
  // The mouse has now been over tabs for 600 ms but on B for just 300. A delay that ran on from A
  // would have popped a form out by now; the next 110 ms bring B to 410.
  Run(300);
  EXPECT_EQ(C->ActivePane, nullptr) << "the delay started again on B";
  Run(110);
  EXPECT_EQ(C->ActivePane, C->FindPane(B));
  EXPECT_NE(C->ActivePane, C->FindPane(A));
}

TEST_F(DockVSNetChannel, LeavingTheTabBeforeTheDelayPopsNothing) {
  Hidden("A");
  TKxDockVSChannel* C = Channel(dpLeft);
  MoveTo(C, 10, 14);
  Run(200);
  MoveTo(Main, 300, 300);
  MoveTo(C, 10, 400);  // the bar below the tabs
  // Longer than the 400 ms delay, so a countdown left running from the tab would show up here.
  Run(600);
  EXPECT_EQ(C->ActivePane, nullptr);
  EXPECT_FALSE(C->VSPopupPanel->GetVisible());
}

TEST_F(DockVSNetChannel, APopupSlidesBackAfterTheHoldTimeOffItAndStaysWhileHovered) {
  TForm* A = Hidden("A");
  TKxDockVSChannel* C = Channel(dpLeft);
  TKxDockVSPopupPanel* P = C->VSPopupPanel;
  // The handler is called directly, so the simulated mouse itself does not move onto the tab. The
  // 400 ms that follow are for the slide, not for a hover delay.
  C->MouseDown(mbLeft, TShiftState(), 10, 14);  // a click pops it out at once
  Run(400);
  ASSERT_TRUE(P->GetVisible());
  ASSERT_EQ(C->GetActiveDockForm(), A);
  // Over the popup the countdown keeps starting again.
  MoveTo(P, P->Width() / 2, 100);
  Run(3000);
  EXPECT_TRUE(P->GetVisible());
  // Off it: about a second, then the slide out.
  MoveTo(Main, 450, 300);
  Run(800);
  EXPECT_TRUE(P->GetVisible()) << "0.8 s is within the hold time";
  // 1800 ms off the popup in all: the default hold time of 1000, then up to 800 for sliding out.
  Run(1000);
  EXPECT_FALSE(P->GetVisible()) << "slid back";
  EXPECT_EQ(C->ActivePane, nullptr);
  EXPECT_EQ(VS->HideTimer(), nullptr) << "the countdown ended with the slide";
  EXPECT_TRUE(C->GetVisible()) << "the tab stays";
}

TEST_F(DockVSNetChannel, TheLeftButtonHeldKeepsThePopupOpen) {
  Hidden("A");
  TKxDockVSChannel* C = Channel(dpLeft);
  C->MouseDown(mbLeft, TShiftState(), 10, 14);
  Run(400);
  ASSERT_TRUE(C->VSPopupPanel->GetVisible());
  const TPoint Off = Main->ClientToScreen(TPoint(450, 300));
  SimulateMouseMove(Off);
  SimulateMouseDown(Off);
  // Well past the 1800 ms in which a popup left alone is gone in the test above, so the held
  // button is what keeps it out.
  Run(3000);
  EXPECT_TRUE(C->VSPopupPanel->GetVisible());
  SimulateMouseUp(Off);
  // Covers a full hold time of 1000 ms after the release and 600 for the slide.
  Run(1600);
  EXPECT_FALSE(C->VSPopupPanel->GetVisible());
}

TEST_F(DockVSNetChannel, ChannelOptionRulesAndTheirEffectOnChannels) {
  TKxDockVSNETChannelOption* O = VS->GetChannelOption();
  ASSERT_NE(O, nullptr);
  EXPECT_EQ(O->GetActivePaneSize(), 100);
  EXPECT_EQ(O->GetHideHoldTime(), 1000);
  EXPECT_TRUE(O->GetMouseleaveHide());
  EXPECT_TRUE(O->GetShowImage());
  EXPECT_EQ(O->GetTabColor(), clBtnFace);
  // Values that are too small are raised to the minimum rather than refused: 10 becomes 24, and a
  // hold time of 5 becomes 100.
  O->SetActivePaneSize(10);
  EXPECT_EQ(O->GetActivePaneSize(), 24);
  O->SetHideHoldTime(5);
  EXPECT_EQ(O->GetHideHoldTime(), 100);
  Hidden("A");
  // Set after the form is pinned, so the new values have to reach a channel that already exists.
  // 60 is an upper limit for the active tab, hence the check for at most 60.
  O->SetActivePaneSize(60);
  O->SetTabColor(clRed);
  EXPECT_EQ(Channel(dpLeft)->ActivePaneSize, 60) << "the channel follows the option";
  EXPECT_EQ(Channel(dpLeft)->TabColor, clRed);
  EXPECT_LE(Channel(dpLeft)->GetBlock(0)->ActiveBlockWidth, 60);
}

TEST_F(DockVSNetChannel, HidingTheFormHidesItsTabAndShowingPopsItOut) {
  TForm* A = Hidden("A");
  TForm* B = Hidden("B");
  TKxDockVSChannel* C = Channel(dpLeft);
  VS->HideDockForm(ClientOf(B));
  // Hiding keeps the pane and clears its Visible flag, so FindPane still returns it. B was the
  // active tab, being the last one added, and that role has to pass to A.
  EXPECT_FALSE(C->FindPane(B)->Visible);
  EXPECT_EQ(C->GetBlock(0)->ActivePane, C->FindPane(A)) << "the nearest visible tab becomes active";
  EXPECT_FALSE(VS->GetDockFormVisible(ClientOf(B)));
  VS->HideDockForm(ClientOf(A));
  EXPECT_FALSE(C->GetVisible()) << "no visible tab: no channel";
  VS->DoShowDockForm(A);
  EXPECT_TRUE(C->GetVisible());
  // Checked without running the clock: showing a form makes its pane active at once, with no hover
  // delay.
  EXPECT_EQ(C->ActivePane, C->FindPane(A)) << "shown forms slide out";
}

TEST_F(DockVSNetChannel, AFormFreedWhileAutoHiddenTakesItsTabAlong) {
  TForm* A = Hidden("A");
  TKxDockVSChannel* C = Channel(dpLeft);
  // Taken out of the fixture's list before the delete, so that no pointer to the freed form stays
  // in it.
  Tools.erase(std::find(Tools.begin(), Tools.end(), A));
  delete A;
  Pump();
  EXPECT_EQ(C->GetBlockCount(), 0);
  EXPECT_FALSE(C->GetVisible());
  // Hovers where the tab used to be for longer than the delay; a pane left behind for the freed
  // form would become active here.
  MoveTo(C, 10, 14);
  Run(500);
  EXPECT_EQ(C->ActivePane, nullptr);
}

TEST_F(DockVSNetChannel, UnAutoHideDocksTheFormBack) {
  TForm* A = Hidden("A");
  // Needs just the form, and ends in the same state as the popup panel's pin in the first test.
  UnAutoHideDockForm(A);
  Pump();
  EXPECT_EQ(A->HostDockSite(), Side(dpLeft));
  EXPECT_FALSE(Channel(dpLeft)->GetVisible());
}

TEST_F(DockVSNetChannel, AnAutoHiddenTabHostIsOneBlockAndLeavesAsAWhole) {
  TForm *A = nullptr, *B = nullptr;
  // HiddenTabHost() fills in A and B. Its third form, Z, stays docked in the left panel, so unlike
  // in the first test the panel has no reason to collapse.
  TKxDockTabHostForm* Host = HiddenTabHost(A, B);
  ASSERT_NE(Host, nullptr);
  TKxDockVSChannel* C = Channel(dpLeft);
  ASSERT_EQ(C->GetBlockCount(), 1);
  TKxDockVSBlock* Block = C->GetBlock(0);
  EXPECT_EQ(Block->BlockType, btTabBlock);
  ASSERT_EQ(Block->PaneCount(), 2);
  EXPECT_EQ(C->FindPane(Host), Block->Pane(0)) << "the host itself finds its first tab";
  // Popping B out shows it alone in its host, with its caption.
  C->PopupDockForm(B);
  Run(400);
  EXPECT_TRUE(B->GetVisible());
  EXPECT_FALSE(A->GetVisible());
  EXPECT_EQ(Host->GetText(), B->GetText());
  // One form leaving takes the whole block.
  C->RemoveDockControl(A);
  EXPECT_EQ(C->GetBlockCount(), 0);
  EXPECT_FALSE(C->GetVisible());
}

}  // namespace
