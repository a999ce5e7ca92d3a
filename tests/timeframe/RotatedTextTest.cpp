// Turned text: the font's Orientation in TextOut, and the scheduling views'
// angled captions drawn with it inside their host rectangle.
#include <gtest/gtest.h>

#include "../support/InkBounds.h"
#include "KxTFUtils.h"
#include "gfx/Graphics.h"

using namespace kx;

namespace {

struct Paper {
  TBitmap B{240, 240};
  TCanvas* C = B.Canvas();
  Paper() {
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, 240, 240));
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetHeight(-24);
    C->Font()->SetColor(clBlack);
  }
  TRect Ink() { return testsupport::InkBounds(B); }
};

// Text at (120, 120) turned counter-clockwise about that point: the ink moves
// to the quadrant the turned text runs into.
TEST(RotatedTextTest, TextOutTurnsTheTextAboutItsReferencePoint) {
  Paper Up;
  const TSize Ext = Up.C->TextExtent("HHHHHH");
  Up.C->TextOut(120, 120, "HHHHHH");
  const TRect Upright = Up.Ink();
  ASSERT_GT(Upright.Width(), Upright.Height());

  struct Case {
    Integer Angle;
    TRect Within;  // where all of the ink must lie
  };
  const Case Cases[] = {
      {900, TRect(118, 118 - Ext.cx, 120 + Ext.cy + 2, 122)},    // runs up
      {-900, TRect(118 - Ext.cy, 118, 122, 120 + Ext.cx + 2)},   // runs down
      {2700, TRect(118 - Ext.cy, 118, 122, 120 + Ext.cx + 2)},   // the same turn
      {1800, TRect(118 - Ext.cx, 118 - Ext.cy, 122, 122)},       // upside down
      {3600, TRect(118, 118, 120 + Ext.cx + 2, 120 + Ext.cy + 2)},  // a full turn
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Angle);
    Paper P;
    P.C->Font()->SetOrientation(K.Angle);
    EXPECT_EQ(P.C->TextExtent("HHHHHH").cx, Ext.cx);  // extents stay unturned
    P.C->TextOut(120, 120, "HHHHHH");
    TRect Ink = P.Ink();
    ASSERT_LT(Ink.Left, Ink.Right) << "nothing drawn";
    EXPECT_GE(Ink.Left, K.Within.Left);
    EXPECT_GE(Ink.Top, K.Within.Top);
    EXPECT_LE(Ink.Right, K.Within.Right);
    EXPECT_LE(Ink.Bottom, K.Within.Bottom);
    const bool Vertical = K.Angle % 1800 != 0;
    EXPECT_EQ(Ink.Height() > Ink.Width(), Vertical);
    EXPECT_NEAR(Vertical ? Ink.Height() : Ink.Width(), Upright.Width(), 3);
  }
}

TEST(RotatedTextTest, TurnedTextWithAnOpaqueBackgroundFillsOnlyItsTurnedCell) {
  Paper P;
  P.C->Brush()->SetColor(clYellow);  // solid brush: the text cell is filled
  P.C->Font()->SetOrientation(900);
  const TSize Ext = P.C->TextExtent("ab");
  P.C->TextOut(100, 150, "ab");
  EXPECT_EQ(P.C->Pixels[100 + Ext.cy / 2][150 - 1], clYellow);     // inside the turned cell
  EXPECT_EQ(P.C->Pixels[100 + Ext.cx - 1][150 + 2], clWhite);      // where it would lie upright
  EXPECT_EQ(P.C->Pixels[100 + Ext.cy + 3][150 - Ext.cx / 2], clWhite);
}

TEST(RotatedTextTest, AngledCaptionsStayInTheirHostAndLeaveTheCanvasAsItWas) {
  Paper P;
  const TRect Host(20, 20, 60, 220);
  const TSize Ext = P.C->TextExtent("Week 12");
  TRect Bounds;
  DrawAngleText(P.C, Host, Bounds, 900, taLeftJustify, vaBottom, "Week 12");
  TRect Ink = P.Ink();
  ASSERT_LT(Ink.Left, Ink.Right) << "nothing drawn";
  EXPECT_GE(Ink.Left, Host.Left);
  EXPECT_LE(Ink.Right, Host.Right);
  EXPECT_GT(Ink.Top, Host.Top + 100);  // bottom-aligned: near the host's foot
  EXPECT_LE(Ink.Bottom, Host.Bottom);
  EXPECT_GT(Ink.Height(), Ink.Width());
  EXPECT_NEAR(Bounds.Bottom - Bounds.Top, Ext.cx, 1);
  // The font and the clip are the caller's again.
  EXPECT_EQ(P.C->Font()->GetOrientation(), 0);
  P.C->Brush()->SetColor(clRed);
  P.C->FillRect(TRect(200, 200, 210, 210));
  EXPECT_EQ(P.C->Pixels[205][205], clRed);

  // A caption longer than its host is cut at the host's edge.
  Paper Q;
  const TRect Small(20, 20, 60, 60);
  DrawAngleText(Q.C, Small, Bounds, 900, taLeftJustify, vaTop, "A much longer caption");
  Ink = Q.Ink();
  ASSERT_LT(Ink.Left, Ink.Right);
  EXPECT_GE(Ink.Top, Small.Top);
  EXPECT_LE(Ink.Bottom, Small.Bottom);
}

}  // namespace
