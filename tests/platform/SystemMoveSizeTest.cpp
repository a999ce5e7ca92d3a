// The system's move and size loop: a press on a sizing border sizes the
// window, SC_MOVE and SC_SIZE sent while the left button is down follow the
// pointer, child windows included, until the release.
#include <gtest/gtest.h>

#include <memory>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {
using namespace vcl;

void PumpMoveSize() { Application->ProcessMessages(); }

struct SystemMoveSizeTest : ::testing::Test {
  std::unique_ptr<TForm> F{CreateNewForm<TForm>(nullptr)};
  void SetUp() override {
    ResetInputState();
    AdvanceTickCount(2000);
    F->SetBorderStyle(bsSizeable);
    F->SetBounds(100, 100, 400, 300);
    F->Show();
    PumpMoveSize();
  }
  void TearDown() override { ResetInputState(); }
  void Drag(TPoint From, TPoint To) {
    SimulateMouseDown(From);
    PumpMoveSize();
    SimulateMouseMove(TPoint((From.X + To.X) / 2, (From.Y + To.Y) / 2));
    PumpMoveSize();
    SimulateMouseMove(To);
    PumpMoveSize();
    SimulateMouseUp(To);
    PumpMoveSize();
  }
};

TEST_F(SystemMoveSizeTest, ASizingBorderFollowsThePointer) {
  TRect W;
  GetWindowRect(F->Handle(), W);
  const TPoint Corner(W.Right - 2, W.Bottom - 2);
  ASSERT_EQ(SendMessage(F->Handle(), WM_NCHITTEST, 0, PointToLParam(Corner)), HTBOTTOMRIGHT);
  Drag(Corner, TPoint(Corner.X + 30, Corner.Y + 20));
  EXPECT_EQ(F->BoundsRect(), TRect(100, 100, 530, 420));
  // The left border moves the left edge only.
  const TPoint Left(W.Left + 1, W.Top + 150);
  ASSERT_EQ(SendMessage(F->Handle(), WM_NCHITTEST, 0, PointToLParam(Left)), HTLEFT);
  Drag(Left, TPoint(Left.X + 50, Left.Y + 40));
  EXPECT_EQ(F->BoundsRect(), TRect(150, 100, 530, 420));
  // Released: the pointer moves nothing any more.
  SimulateMouseMove(TPoint(10, 10));
  PumpMoveSize();
  EXPECT_EQ(F->BoundsRect(), TRect(150, 100, 530, 420));
}

TEST_F(SystemMoveSizeTest, SystemCommandsMoveAndSizeAChildWindowWhileTheButtonIsDown) {
  auto* P = new TPanel(F.get());
  P->SetParent(F.get());
  P->SetBounds(20, 20, 100, 80);
  PumpMoveSize();
  // Without a pressed button nothing starts.
  SendMessage(P->Handle(), WM_SYSCOMMAND, WPARAM(SC_DRAGMOVE), 0);
  SimulateMouseMove(P->ClientToScreen(TPoint(60, 60)));
  PumpMoveSize();
  EXPECT_EQ(P->BoundsRect(), TRect(20, 20, 120, 100));
  const TPoint Start = P->ClientToScreen(TPoint(10, 10));
  SimulateMouseDown(Start);
  PumpMoveSize();
  SendMessage(P->Handle(), WM_SYSCOMMAND, WPARAM(SC_DRAGMOVE), 0);
  SimulateMouseMove(TPoint(Start.X + 15, Start.Y + 5));
  PumpMoveSize();
  EXPECT_EQ(P->BoundsRect(), TRect(35, 25, 135, 105));
  SimulateMouseUp(TPoint(Start.X + 15, Start.Y + 5));
  PumpMoveSize();
  // SC_SIZE with the bottom edge (6): only the height follows; an edge stops
  // at the opposite one.
  const TPoint Edge = P->ClientToScreen(TPoint(50, 79));
  SimulateMouseDown(Edge);
  PumpMoveSize();
  SendMessage(P->Handle(), WM_SYSCOMMAND, WPARAM(SC_SIZE | 6), 0);
  SimulateMouseMove(TPoint(Edge.X + 40, Edge.Y + 30));
  PumpMoveSize();
  EXPECT_EQ(P->BoundsRect(), TRect(35, 25, 135, 135));
  SimulateMouseMove(TPoint(Edge.X, Edge.Y - 500));
  PumpMoveSize();
  EXPECT_EQ(P->Height(), 0);
  SimulateMouseUp(TPoint(Edge.X, Edge.Y - 500));
  PumpMoveSize();
}

}  // namespace
