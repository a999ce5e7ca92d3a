// The splitter beside a dock panel, dragged with the mouse.
#include "DockTestSupport.h"

#include "Classes.Streaming.h"
#include "vcl/StdCtrls.h"

using namespace docktest;

namespace {

class DockSplitter : public DockFixture {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    Host->SetBounds(100, 100, 508, 427);  // client 500 x 400
    Panel->SetAlign(alLeft);
    Panel->SetWidth(200);
    Split = new TKxDockCustomPanelSplitter(Host);
    Split->SetParent(Host);
    Split->SetLeft(200);
    Split->SetAlign(alLeft);
    Right = new TEdit(Host);
    Right->SetParent(Host);
    Right->SetWidth(200);
    Right->SetAlign(alRight);
    Edit = new TEdit(Host);
    Edit->SetParent(Host);
    Edit->SetAlign(alClient);
    Pump();
    ASSERT_EQ(Split->Left(), 200);
  }
  void DragSplitter(Integer DX, bool Escape = false, Integer DY = 0) {
    ResetInputState();  // each drag is a new press, not a double click
    const TPoint From = At(Split, 1, 1);
    const TPoint To = From + TPoint(DX, DY);
    SimulateMouseDown(From);
    SimulateMouseMove(TPoint((From.X + To.X) / 2, (From.Y + To.Y) / 2));
    Pump();
    SimulateMouseMove(To);
    Pump();
    if (Escape) SimulateKeyPress(VK_ESCAPE);
    SimulateMouseUp(To);
    Pump();
  }
  TKxDockCustomPanelSplitter* Split = nullptr;
  TEdit* Edit = nullptr;
  TEdit* Right = nullptr;
};

TEST_F(DockSplitter, DraggingResizesThePanelOnceWithinItsLimits) {
  Integer Moved = 0;
  Split->OnMoved = TNotifyEvent([&](TObject*) { ++Moved; });
  DragSplitter(60);
  EXPECT_EQ(Panel->Width(), 260);
  EXPECT_EQ(Moved, 1);  // one drag, one notice
  // The panel cannot take the room of the control on the right nor the
  // splitter's minimum.
  DragSplitter(150);
  EXPECT_EQ(Panel->Width(), 500 - 30 - Split->Width() - 200);
  EXPECT_FALSE(Split->Sizing());
}

TEST_F(DockSplitter, AutoSnapCollapsesAndEscapeKeepsTheOldSize) {
  Edit->SetFocus();
  DragSplitter(-50, true);
  EXPECT_EQ(Panel->Width(), 200);
  EXPECT_FALSE(Split->Sizing());
  DragSplitter(-190);
  EXPECT_EQ(Panel->Width(), 0);
}

TEST_F(DockSplitter, HiddenNeighboursLeaveTheirRoomOnBothAxes) {
  // A top panel over a visible and a hidden bottom control.
  Right->SetAlign(alNone);
  Panel->SetAlign(alTop);
  Panel->SetHeight(100);
  Split->SetAlign(alTop);
  Split->SetTop(100);
  Split->SetHeight(3);
  auto* Bottom = new TEdit(Host);
  Bottom->SetParent(Host);
  Bottom->SetAutoSize(false);  // a fixed-size box, not a font-high edit
  Bottom->SetHeight(150);
  Bottom->SetAlign(alBottom);
  auto* Hidden = new TEdit(Host);
  Hidden->SetParent(Host);
  Hidden->SetAutoSize(false);
  Hidden->SetHeight(100);
  Hidden->SetAlign(alBottom);
  Hidden->Hide();
  Pump();
  ASSERT_EQ(Split->Top(), 100);
  DragSplitter(0, false, 200);
  // The hidden control takes no room.
  EXPECT_EQ(Panel->Height(), Host->ClientHeight() - 30 - 3 - 150);
}

TEST_F(DockSplitter, PublishesItsDefaults) {
  auto* S = new TKxDockCustomPanelSplitter(nullptr);
  EXPECT_EQ(S->GetAlign(), alLeft);
  EXPECT_TRUE(S->GetAutoSnap());
  EXPECT_EQ(S->GetMinSize(), 30);
  EXPECT_EQ(S->GetResizeStyle(), rsPattern);
  EXPECT_TRUE(S->GetParentColor());
  EXPECT_EQ(S->Width(), 3);
  EXPECT_EQ(S->GetCursor(), crHSplit);
  S->SetAlign(alTop);
  EXPECT_EQ(S->GetCursor(), crVSplit);
  delete S;
}

}  // namespace
