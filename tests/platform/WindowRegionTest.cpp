// Region operations on handles and window regions: combining, moving,
// bitmap-shaped regions, and windows whose region clips their painting and
// lets the mouse through.
#include <gtest/gtest.h>

#include "Regions.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {
using namespace vcl;

TEST(WindowRegionOps, CombineOffsetBoxAndBitmap) {
  // Taken before the first region is made and compared again at the end, so a handle left
  // undeleted, here or inside a call, shows as a difference.
  const Integer Before = LiveRegionCount();
  struct Case {
    Integer Mode;
    // What the result holds at (5,5), which lies in A alone, at (15,15) in the overlap, and at
    // (25,25) in B alone. RGN_AND leaves the square from 10 to 20, one rectangle and so
    // SIMPLEREGION; RGN_DIFF leaves A without that corner, an L shape and so COMPLEXREGION.
    bool InA, InBoth, InB;
    Integer Kind;
  } Cases[] = {{RGN_AND, false, true, false, SIMPLEREGION}, {RGN_OR, true, true, true, COMPLEXREGION},
               {RGN_XOR, true, false, true, COMPLEXREGION}, {RGN_DIFF, true, false, false, COMPLEXREGION},
               {RGN_COPY, true, true, false, SIMPLEREGION}};
  for (const Case& C : Cases) {
    HRGN A = CreateRectRgn(0, 0, 20, 20), B = CreateRectRgn(10, 10, 30, 30), D = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(D, A, B, C.Mode), C.Kind) << C.Mode;
    EXPECT_EQ(PtInRegion(D, 5, 5), C.InA) << C.Mode;
    EXPECT_EQ(PtInRegion(D, 15, 15), C.InBoth) << C.Mode;
    EXPECT_EQ(PtInRegion(D, 25, 25), C.InB) << C.Mode;
    // The destination may be a source.
    EXPECT_NE(CombineRgn(A, A, B, C.Mode), 0);
    EXPECT_TRUE(EqualRgn(A, D)) << C.Mode;
    for (HRGN R : {A, B, D}) DeleteRgn(R);
  }
  HRGN R = CreateRoundRectRgn(0, 0, 40, 40, 20, 20);
  EXPECT_FALSE(PtInRegion(R, 0, 0));
  EXPECT_TRUE(PtInRegion(R, 20, 0));
  EXPECT_EQ(OffsetRgn(R, 100, -10), COMPLEXREGION);
  TRect Box;
  EXPECT_EQ(GetRgnBox(R, Box), COMPLEXREGION);
  EXPECT_EQ(Box, TRect(100, -10, 140, 30));
  // A handle that is none changes nothing and answers 0.
  HRGN Gone = CreateRectRgn(0, 0, 1, 1);
  DeleteRgn(Gone);
  // R is the destination of three failing calls with one thing wrong in each: a deleted first
  // source, a deleted second source, an unknown mode. R still answering COMPLEXREGION afterwards
  // shows it was not emptied.
  EXPECT_EQ(CombineRgn(R, Gone, nullptr, RGN_COPY), 0);
  EXPECT_EQ(CombineRgn(R, R, Gone, RGN_OR), 0);
  EXPECT_EQ(CombineRgn(R, R, R, 9), 0);
  EXPECT_EQ(GetRgnBox(R, Box), COMPLEXREGION);
  EXPECT_EQ(OffsetRgn(Gone, 1, 1), 0);
  DeleteRgn(R);
  TBitmap B;
  B.SetSize(6, 3);
  B.Canvas()->Brush()->SetColor(clWhite);
  B.Canvas()->FillRect(TRect(0, 0, 6, 3));
  B.Canvas()->SetPixel(1, 0, clRed);
  B.Canvas()->SetPixel(2, 0, clRed);
  B.Canvas()->SetPixel(5, 2, clRed);
  // The offset is added to the pixel's place: red (1,0) becomes (11,20) and (5,2) becomes (15,22).
  // White (3,0) gives no (13,20), and (1,0) itself is outside because the shape has moved.
  HRGN Shape = CreateRgnFromBitmap(&B, clRed, 10, 20);
  EXPECT_TRUE(PtInRegion(Shape, 11, 20));
  EXPECT_TRUE(PtInRegion(Shape, 12, 20));
  EXPECT_TRUE(PtInRegion(Shape, 15, 22));
  EXPECT_FALSE(PtInRegion(Shape, 13, 20));
  EXPECT_FALSE(PtInRegion(Shape, 1, 0));
  DeleteRgn(Shape);
  EXPECT_EQ(CreateRgnFromBitmap(nullptr, clRed), nullptr);
  EXPECT_EQ(LiveRegionCount(), Before);
}

TEST(WindowRegionOps, ARegionClipsPaintingAndLetsTheMouseThrough) {
  const Integer Before = LiveRegionCount();
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(30, 30, 300, 200);
  F->SetColor(clLime);
  auto* P = new TPanel(F.get());
  P->SetParent(F.get());
  P->SetBounds(20, 20, 100, 80);
  P->SetColor(clRed);
  P->SetBevelOuter(bvNone);
  F->Show();
  Application->ProcessMessages();
  // The panel keeps only its left half.
  EXPECT_EQ(SetWindowRgn(P->Handle(), CreateRectRgn(0, 0, 50, 80), true), 1);
  Application->ProcessMessages();
  TRect W;
  GetWindowRect(F->Handle(), W);
  TBitmap Shot;
  Shot.SetSize(W.Width(), W.Height());
  CaptureWindow(F->Handle(), Shot.Canvas()->GetHandle());
  auto At = [&](Integer X, Integer Y) {
    // Panel to screen, then screen to picture: the picture starts at the window's outer corner,
    // not at its client area.
    TPoint S = P->ClientToScreen(TPoint(X, Y));
    return Shot.Canvas()->GetPixel(S.X - W.Left, S.Y - W.Top);
  };
  EXPECT_EQ(At(10, 40), ColorToRGB(clRed));
  EXPECT_EQ(At(80, 40), ColorToRGB(clLime));
  EXPECT_EQ(WindowFromPoint(P->ClientToScreen(TPoint(10, 40))), P->Handle());
  EXPECT_EQ(WindowFromPoint(P->ClientToScreen(TPoint(80, 40))), F->Handle());
  // Takes the form's client coordinates, hence the panel's 20,20 added. No child claims the point,
  // so the form itself is the answer.
  EXPECT_EQ(ChildWindowFromPoint(F->Handle(), TPoint(20 + 80, 20 + 40)), F->Handle());
  EXPECT_EQ(SendMessage(P->Handle(), WM_NCHITTEST, 0, PointToLParam(P->ClientToScreen(TPoint(80, 40)))),
            LRESULT(HTNOWHERE));
  // GetWindowRgn fills a region that must already exist; the copy stays the test's own to delete.
  HRGN Copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(P->Handle(), Copy), SIMPLEREGION);
  TRect Box;
  GetRgnBox(Copy, Box);
  EXPECT_EQ(Box, TRect(0, 0, 50, 80));
  // Null gives the whole rectangle back.
  EXPECT_EQ(SetWindowRgn(P->Handle(), nullptr, true), 1);
  EXPECT_EQ(GetWindowRgn(P->Handle(), Copy), 0);
  EXPECT_EQ(WindowFromPoint(P->ClientToScreen(TPoint(80, 40))), P->Handle());
  DeleteRgn(Copy);
  // A window that does not exist leaves the handle with the caller.
  HRGN Kept = CreateRectRgn(0, 0, 5, 5);
  EXPECT_EQ(SetWindowRgn(HWND(0x7FFFFFF), Kept, true), 0);
  EXPECT_TRUE(DeleteRgn(Kept));
  F.reset();
  // The 50 by 80 region is not deleted here: a successful SetWindowRgn hands it to the window,
  // which has to free it for the count to come back.
  EXPECT_EQ(LiveRegionCount(), Before);
}

}  // namespace
