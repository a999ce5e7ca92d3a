// The system's size loop asks the window for its least size, as the system
// does, and its edges stop there instead of at the opposite edge.
#include <gtest/gtest.h>

#include <memory>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {
using namespace vcl;

void PumpLeastSize() { Application->ProcessMessages(); }

TEST(ReviewMoveSizeLeastSizeTest, EdgesStopAtTheLeastSizeTheWindowAsksFor) {
  ResetInputState();
  AdvanceTickCount(2000);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(100, 100, 400, 300);
  F->Show();
  auto* P = new TPanel(F.get());
  P->SetParent(F.get());
  P->SetBounds(50, 50, 100, 80);
  PumpLeastSize();
  int Asked = 0;
  P->WindowProc = TWndMethod([&, Old = P->WindowProc](TMessage& M) {
    Old(M);
    if (M.Msg == WM_GETMINMAXINFO) {
      ++Asked;
      reinterpret_cast<PMinMaxInfo>(M.LParam)->ptMinTrackSize = TPoint(30, 20);
    }
  });
  struct {
    WPARAM Edge;  // SC_SIZE low bits
    TPoint Grip, By;
    TRect Want;
  } Cases[] = {{8, TPoint(99, 79), TPoint(-500, -500), TRect(50, 50, 80, 70)},   // bottom-right
               {4, TPoint(0, 0), TPoint(500, 500), TRect(50, 50, 80, 70)},       // top-left, at least already
               {4, TPoint(0, 0), TPoint(-20, -10), TRect(30, 40, 80, 70)},       // and out again
               {1, TPoint(0, 10), TPoint(300, 0), TRect(50, 40, 80, 70)}};       // left edge inward
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Edge);
    const TPoint A = P->ClientToScreen(C.Grip);
    AdvanceTickCount(2000);
    SimulateMouseDown(A);
    PumpLeastSize();
    SendMessage(P->Handle(), WM_SYSCOMMAND, WPARAM(SC_SIZE | C.Edge), 0);
    SimulateMouseMove(A + C.By);
    PumpLeastSize();
    SimulateMouseUp(A + C.By);
    PumpLeastSize();
    EXPECT_EQ(P->BoundsRect(), C.Want);
  }
  EXPECT_GT(Asked, 0);
  ResetInputState();
}

}  // namespace
