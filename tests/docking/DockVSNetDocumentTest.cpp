// The auto-hide channels of a main form whose document (a windowed control
// filling the client area) was made after the dock server: the popup slides
// out over the document, the channel bar stays over the popup, and the pin
// of the popup is there to be clicked.
#include <gtest/gtest.h>

#include "DockVSNetFixture.h"
#include "vcl/ExtCtrls.h"

using namespace dockserver;

namespace {

class DockVSNetDocument : public DockVSNet {
 protected:
  void SetUp() override {
    DockVSNet::SetUp();
    Doc = new TPanel(Main);
    Doc->SetName("Document");
    Doc->SetParent(Main);
    Doc->SetAlign(alClient);
    Pump();
  }
  // The control the user meets at a client point of C.
  static TControl* Under(TControl* C, const TPoint& P) { return FindDragTarget(C->ClientToScreen(P), true); }
  static bool Inside(TWinControl* Outer, TControl* C) { return C && (C == Outer || Outer->ContainsControl(C)); }
  TPanel* Doc = nullptr;
};

TEST_F(DockVSNetDocument, ASlidOutFormLiesOverTheDocumentUnderTheBarAndItsPinDocksItBack) {
  TForm* A = Hidden("A");
  TKxDockVSChannel* C = Channel(dpLeft);
  ASSERT_TRUE(C->GetVisible());
  ASSERT_EQ(Side(dpLeft)->Width(), 0) << "no docked form is left in the side panel";
  TKxDockVSPopupPanel* P = C->VSPopupPanel;
  // Resting on the tab slides the form out.
  MoveTo(C, 10, 14);
  Run(420);
  ASSERT_EQ(C->ActivePane ? C->ActivePane->DockForm : nullptr, A);
  Run(40);
  // Part of the way out the popup still reaches under the bar.
  ASSERT_TRUE(P->GetVisible());
  ASSERT_LT(P->Left(), C->Left() + C->Width());
  EXPECT_EQ(Under(C, TPoint(C->Width() - 2, 40)), C) << "the bar lies over the sliding popup";
  Run(600);
  const TPoint Mid(P->Width() / 2, P->Height() / 2);
  EXPECT_TRUE(Inside(P, Under(P, Mid))) << "the popup lies over the document";
  const TPoint Split(C->VSPopupPanelSplitter->Width() / 2, 40);
  EXPECT_EQ(Under(C->VSPopupPanelSplitter, Split), C->VSPopupPanelSplitter);
  // Still out while the mouse rests on it (the document is not what is
  // under the mouse).
  MoveTo(P, Mid.X, Mid.Y);
  Run(1500);
  EXPECT_TRUE(P->GetVisible()) << "the popup stays out under the mouse";
  // The pin of its title bar is hit where it is drawn.
  auto* T = dynamic_cast<TKxDockVSNETTree*>(P->DockManager());
  ASSERT_NE(T, nullptr);
  const TRect Pin = T->AutoHideButtonRect(A);
  const TPoint At = P->ClientToScreen(TPoint((Pin.Left + Pin.Right) / 2, (Pin.Top + Pin.Bottom) / 2));
  SimulateMouseMove(At);
  Pump();
  SimulateMouseDown(At);
  Pump();
  SimulateMouseUp(At);
  Pump();
  EXPECT_EQ(A->HostDockSite(), Side(dpLeft)) << "pinned back into its side panel";
  EXPECT_GT(Side(dpLeft)->Width(), 0);
  EXPECT_FALSE(C->GetVisible());
}

// A windowed control brought to the front or sent to the back takes its
// place among its siblings' windows too: the user meets the one in front.
TEST_F(DockVSNetDocument, BringToFrontAndSendToBackRestackWindowedSiblings) {
  auto* Over = new TPanel(Main);
  Over->SetParent(Main);
  Over->SetBounds(150, 100, 100, 100);
  Pump();
  const TPoint P(50, 50);
  ASSERT_EQ(Under(Over, P), Over);
  Over->SendToBack();
  Pump();
  EXPECT_EQ(Under(Over, P), Doc);
  EXPECT_EQ(ChildWindowFromPoint(Main->Handle(), Main->ScreenToClient(Over->ClientToScreen(P))), Doc->Handle());
  Over->BringToFront();
  Pump();
  EXPECT_EQ(Under(Over, P), Over);
  EXPECT_EQ(ChildWindowFromPoint(Main->Handle(), Main->ScreenToClient(Over->ClientToScreen(P))), Over->Handle());
  EXPECT_EQ(Main->Controls(Main->ControlCount() - 1), Over) << "last in the child order";
  delete Over;
}

}  // namespace
