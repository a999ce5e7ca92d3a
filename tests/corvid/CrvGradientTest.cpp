// Gradient fills and gradient text on small bitmaps.
#include <gtest/gtest.h>

#include "CrvSupport.h"
#include "KxcCommClasses.h"
#include "KxcUtils.h"

using namespace crvtest;
using namespace kx;

namespace {

// The gradient runs from black to red, so green and blue stay zero and a pixel's red level tells
// which step painted it. White cannot come out of such a fill, and it therefore marks untouched
// pixels.
struct TGradFixture : ::testing::Test {
  TKxcGradient G;
  Integer Changes = 0;
  void SetUp() override {
    G.SetFromColor(clBlack);
    G.SetToColor(clRed);
    G.SetActive(true);
    // The handler is attached last, so the setters above leave Changes at zero.
    G.OnChanged = [this](TObject*) { ++Changes; };
  }
  // Paints with whatever settings G has at the moment, on a fresh white bitmap, so results of
  // successive calls can be compared without one fill showing through another.
  std::unique_ptr<TBitmap> Fill(Integer W, Integer H, const TRect& R, Integer PenWidth = 1) {
    auto B = Filled(W, H, clWhite);
    G.Draw(HandleOf(*B), R, psSolid, PenWidth);
    return B;
  }
  // Red level of the row's first pixel, -1 where the fill left white.
  static Integer RowRed(TBitmap& B, Integer Y) {
    TColor C = Px(B, 0, Y);
    // White has a red level of 255 too. Without this test an unpainted row would pass for one in
    // the end colour.
    return C == clWhite ? -1 : Integer(GetRValue(TColorRef(C)));
  }
};

TEST_F(TGradFixture, StepsNeverExceedThePixels) {
  auto B = Fill(4, 100, TRect(0, 0, 4, 100));
  EXPECT_EQ(RowRed(*B, 0), 0);
  EXPECT_EQ(RowRed(*B, 99), 255);
  // Greater than the previous level minus one means equal or rising: neighbouring rows may share a
  // colour, but the red must not fall back.
  for (Integer Y = 1; Y < 100; ++Y) EXPECT_GT(RowRed(*B, Y), RowRed(*B, Y - 1) - 1) << Y;
  EXPECT_NE(RowRed(*B, 1), RowRed(*B, 0));  // one-pixel rows

  G.SetSteps(10);
  auto T = Fill(4, 100, TRect(0, 0, 4, 100));
  for (Integer Y = 0; Y < 10; ++Y) EXPECT_EQ(RowRed(*T, Y), 0);
  // Ten steps have nine intervals between them. Step K has red K * 255 / 9, so step 1 gives 28.33,
  // rounded to 28, and step 9 reaches exactly 255.
  EXPECT_EQ(RowRed(*T, 10), 28);  // MulDiv(1, 255, 9)
  for (Integer Y = 90; Y < 100; ++Y) EXPECT_EQ(RowRed(*T, Y), 255);
}

TEST_F(TGradFixture, ColumnsAndReversedStripes) {
  G.SetSteps(10);
  G.SetOrientation(fgdVertical);
  // A hundred columns in ten steps give stripes ten pixels wide: columns 0 to 9 are step 0, and
  // column 10 starts step 1.
  auto B = Fill(100, 3, TRect(0, 0, 100, 3));
  EXPECT_EQ(Px(*B, 0, 2), clBlack);
  EXPECT_EQ(Px(*B, 9, 0), clBlack);
  EXPECT_EQ(Px(*B, 10, 1), TColor(RGB(28, 0, 0)));
  EXPECT_EQ(Px(*B, 99, 2), clRed);
  G.SetReverse(true);
  G.SetPercentFilling(0);  // steps 0 and 1, counted from the right
  // Counted from the right, step 0 takes columns 90 to 99 and step 1 columns 80 to 89, so column
  // 79 is the first left white.
  auto V = Fill(100, 3, TRect(0, 0, 100, 3));
  EXPECT_EQ(Px(*V, 99, 0), clBlack);
  EXPECT_EQ(Px(*V, 85, 0), TColor(RGB(28, 0, 0)));
  EXPECT_EQ(Px(*V, 79, 0), clWhite);
  // Reverse and the zero percentage still hold here, so the same two stripes are now rows 80 to
  // 99, counted from the bottom.
  G.SetOrientation(fgdHorizontal);
  auto H = Fill(3, 100, TRect(0, 0, 3, 100));
  EXPECT_EQ(RowRed(*H, 99), 0);
  EXPECT_EQ(RowRed(*H, 80), 28);
  EXPECT_EQ(RowRed(*H, 79), -1);
}

TEST_F(TGradFixture, HatchedStepsUseTheirBrush) {
  G.SetBrushStyle(bsCross);
  // With two steps on 16 pixels the second rectangle is inset by 4, a quarter of the side, and
  // covers 4 to 12. Its colour is the full end colour, so red belongs inside that square and must
  // be missing from the top four rows.
  G.SetSteps(2);
  G.SetOrientation(fgdRectangle);
  auto B = Fill(16, 16, TRect(0, 0, 16, 16));
  // Hatch lines in the step colours, the background between them as it was.
  EXPECT_GT(CountColor(*B, clWhite, TRect(0, 0, 16, 16)), 0);
  EXPECT_GT(CountColor(*B, clRed, TRect(4, 4, 12, 12)), 0);
  EXPECT_EQ(CountColor(*B, clRed, TRect(0, 0, 16, 4)), 0);
}

TEST_F(TGradFixture, PercentFillingStopsAfterTheStepThatPassesIt) {
  G.SetSteps(10);
  struct {
    Integer Percent, PaintedRows;
  } Cases[] = {{50, 70}, {0, 20}, {100, 100}};
  for (auto& C : Cases) {
    G.SetPercentFilling(C.Percent);
    auto B = Fill(2, 100, TRect(0, 0, 2, 100));
    EXPECT_NE(RowRed(*B, C.PaintedRows - 1), -1) << C.Percent;
    // A full fill has no row after the last painted one, and reading row 100 would be outside the
    // bitmap.
    if (C.PaintedRows < 100) {
      EXPECT_EQ(RowRed(*B, C.PaintedRows), -1) << C.Percent;
    }
  }
}

TEST_F(TGradFixture, SettersClampIgnoreAndNotifyOnlyOnChange) {
  // Steps are forced into 1 to 255, while a percentage outside 0 to 100 is dropped and the earlier
  // 40 stays.
  G.SetSteps(0);
  EXPECT_EQ(G.GetSteps(), 1);
  G.SetSteps(1000);
  EXPECT_EQ(G.GetSteps(), 255);
  G.SetPercentFilling(40);
  G.SetPercentFilling(150);
  G.SetPercentFilling(-1);
  EXPECT_EQ(G.GetPercentFilling(), 40);
  // The count is taken after the changes above. The four calls that follow repeat values already
  // in force, horizontal being the orientation a new gradient starts with.
  const Integer Before = Changes;
  G.SetActive(true);
  G.SetSteps(255);
  G.SetFromColor(clBlack);
  G.SetOrientation(fgdHorizontal);
  EXPECT_EQ(Changes, Before);
  G.SetBufferedDraw(true);  // set without a notification
  EXPECT_EQ(Changes, Before);
}

TEST_F(TGradFixture, ConvergentRunsToTheMiddleAndBack) {
  G.SetOrientation(fgdHorzConvergent);
  auto B = Fill(2, 100, TRect(0, 0, 2, 100));
  EXPECT_EQ(RowRed(*B, 0), 0);
  EXPECT_EQ(RowRed(*B, 99), 0);
  // Rows 49 and 50 are where the two halves meet. The bound of 250 leaves room for a half that
  // ends just short of full red.
  EXPECT_GE(RowRed(*B, 49), 250);
  EXPECT_GE(RowRed(*B, 50), 250);
  // Painting two mirrored halves must not show in the properties: orientation and colours read
  // back as they were set before the draw.
  EXPECT_EQ(G.GetOrientation(), fgdHorzConvergent);
  EXPECT_EQ(G.GetFromColor(), clBlack);
  EXPECT_EQ(G.FromRGB(), TColorRef(clBlack));
  EXPECT_EQ(G.ToRGB(), TColorRef(clRed));

  G.SetOrientation(fgdVertConvergent);
  auto V = Fill(100, 2, TRect(0, 0, 100, 2));
  EXPECT_EQ(Px(*V, 0, 0), clBlack);
  EXPECT_EQ(Px(*V, 99, 0), clBlack);
  EXPECT_GE(GetRValue(TColorRef(Px(*V, 50, 0))), 250);
}

TEST_F(TGradFixture, NothingBelowSixteenBitsOrWhenSwitchedOff) {
  auto B = Filled(10, 10, clWhite);
  // The format changes after the white fill and before the draw, so Draw meets an eight-bit bitmap
  // that is already white.
  B->SetPixelFormat(pf8bit);
  G.Draw(HandleOf(*B), TRect(0, 0, 10, 10), psSolid, 1);
  EXPECT_EQ(Px(*B, 5, 5), clWhite);
  crvGlobalData.GradientsOff = true;
  auto C = Fill(10, 10, TRect(0, 0, 10, 10));
  // The switch is shared by all gradients. It is put back before the inactive case below, which
  // would otherwise pass because of the switch and not because of SetActive.
  crvGlobalData.GradientsOff = false;
  EXPECT_EQ(Px(*C, 5, 5), clWhite);
  G.SetActive(false);
  auto D = Fill(10, 10, TRect(0, 0, 10, 10));
  EXPECT_EQ(Px(*D, 5, 5), clWhite);
}

TEST_F(TGradFixture, HugeOrClippedAreasWorkOnWhatCanBeSeen) {
  // A rectangle far larger than the bitmap: only the visible part is worked on.
  for (Integer Dir = fgdHorizontal; Dir <= fgdVertConvergent; ++Dir) {
    G.SetOrientation(TcrvGradientDir(Dir));
    // The bitmap sits in the middle of a square 120000 pixels wide. No white left means that the
    // visible 20 by 20 pixels were covered completely.
    auto B = Fill(20, 20, TRect(-60000, -60000, 60000, 60000));
    EXPECT_EQ(CountColor(*B, clWhite, TRect(0, 0, 20, 20)), 0) << Dir;
  }
  TFont F;
  F.SetName("DejaVu Sans");
  F.SetHeight(-18);
  auto T = Filled(40, 30, clWhite);
  TDeviceContext& TD = DCOf(*T);
  TD.SetBkMode(TRANSPARENT);
  TD.SelectFont(F.Data());
  G.SetOrientation(fgdVertical);
  G.TextOut(TD.Handle(), "Wave", TRect(0, 0, 60000, 60000), 2, 2);
  EXPECT_LT(CountColor(*T, clWhite, TRect(0, 0, 40, 30)), 40 * 30);
  // A clip on the context: inside it the same pixels as without it.
  for (Integer Dir : {fgdVertical, fgdRectangle, fgdLeftBias}) {
    G.SetOrientation(TcrvGradientDir(Dir));
    auto Whole = Fill(30, 30, TRect(0, 0, 30, 30));
    auto Part = Filled(30, 30, clWhite);
    TDeviceContext& PD = DCOf(*Part);
    PD.IntersectClipRect(TRect(5, 7, 21, 19));
    G.Draw(PD.Handle(), TRect(0, 0, 30, 30), psSolid, 1);
    PD.SelectClipRegion(nullptr);  // so that every pixel reads back
    // The clip is 16 by 12, so 192 of the 900 pixels are painted and 708 must still be white.
    EXPECT_EQ(CountColor(*Part, clWhite, TRect(0, 0, 30, 30)), 900 - 16 * 12) << Dir;
    // Equal colours inside the clip show that the steps are measured from the rectangle passed in
    // and not from the corner of the clip.
    Integer Same = 0;
    for (Integer Y = 7; Y < 19; ++Y)
      for (Integer X = 5; X < 21; ++X) Same += Px(*Part, X, Y) == Px(*Whole, X, Y);
    EXPECT_EQ(Same, 16 * 12) << Dir;
  }
}

TEST_F(TGradFixture, BufferedFillLandsInItsRectangle) {
  // The rectangle starts away from the origin and at different distances in x and y, so a buffer
  // copied to the wrong place or with swapped offsets would differ from the direct fill.
  const TRect R(5, 7, 25, 27);
  auto Plain = Fill(30, 30, R);
  G.SetBufferedDraw(true);
  auto Buffered = Fill(30, 30, R);
  EXPECT_EQ(Differences(*Plain, *Buffered), 0);
  EXPECT_EQ(Px(*Buffered, 0, 0), clWhite);
}

TEST_F(TGradFixture, RectangleAndBiasFillCoverTheArea) {
  G.SetOrientation(fgdRectangle);
  auto R = Fill(20, 20, TRect(0, 0, 20, 20));
  EXPECT_EQ(Px(*R, 0, 0), clBlack);
  EXPECT_EQ(Px(*R, 19, 19), clBlack);
  EXPECT_EQ(Px(*R, 10, 10), clRed);
  EXPECT_EQ(Px(*R, 9, 9), clRed);
  EXPECT_EQ(Px(*R, 1, 10), TColor(RGB(28, 0, 0)));  // step 1 of 10: W and H halved
  G.SetPercentFilling(0);
  auto P = Fill(20, 20, TRect(0, 0, 20, 20));
  // At 0 percent two steps are painted. The second fills its whole inner rectangle and no later
  // step covers it, so its colour reaches the centre.
  EXPECT_EQ(Px(*P, 10, 10), TColor(RGB(28, 0, 0)));
  G.SetPercentFilling(100);
  for (TcrvGradientDir Dir : {fgdLeftBias, fgdRightBias}) {
    G.SetOrientation(Dir);
    // A margin of one pixel surrounds the rectangle on all sides and catches lines that run too
    // far: 484 pixels less the 400 inside leave 84 white.
    auto B = Filled(22, 22, clWhite);
    G.Draw(HandleOf(*B), TRect(1, 1, 21, 21), psSolid, 1);
    // The lines cover the rectangle, and nothing beyond it.
    EXPECT_EQ(CountColor(*B, clWhite, TRect(1, 1, 21, 21)), 0) << Dir;
    EXPECT_EQ(CountColor(*B, clWhite, TRect(0, 0, 22, 22)), 22 * 22 - 400) << Dir;
    // The fill starts in the top left corner, column 1, or the top right one, column 20. End is
    // the opposite column, 20 or 1.
    const Integer Start = Dir == fgdLeftBias ? 1 : 20, End = 21 - Start;
    EXPECT_EQ(Px(*B, Start, 1), clBlack) << Dir;
    EXPECT_GE(GetRValue(TColorRef(Px(*B, End, 20))), 240) << Dir;
    // Diagonals away from the starting corner are one colour.
    EXPECT_EQ(Px(*B, Start + (Dir == fgdLeftBias ? 3 : -3), 1), Px(*B, Start, 4)) << Dir;
    // Half filled: the far corner stays as it was.
    G.SetPercentFilling(40);
    auto Half = Filled(22, 22, clWhite);
    G.Draw(HandleOf(*Half), TRect(1, 1, 21, 21), psSolid, 1);
    EXPECT_EQ(Px(*Half, Start, 1), clBlack) << Dir;
    EXPECT_EQ(Px(*Half, End, 20), clWhite) << Dir;
    // Both directions share G, so the full percentage has to be back before the next pass.
    G.SetPercentFilling(100);
  }
  // Wider pens take the lines as they are drawn.
  G.SetOrientation(fgdLeftBias);
  auto Wide = Filled(20, 20, clWhite);
  G.Draw(HandleOf(*Wide), TRect(0, 0, 20, 20), psSolid, 3);
  // For a pen of width 3 the test asks just that more than half of the 400 pixels are covered, not
  // for an exact pattern.
  EXPECT_LT(CountColor(*Wide, clWhite, TRect(0, 0, 20, 20)), 200);
}

TEST_F(TGradFixture, TextColouredFromTheRectanglesEdge) {
  G.SetOrientation(fgdVertical);
  G.SetToColor(clBlue);
  G.SetFromColor(clRed);
  TFont F;
  F.SetName("DejaVu Sans");
  F.SetHeight(-40);
  auto B = Filled(80, 50, clWhite);
  TDeviceContext& D = DCOf(*B);
  D.SetBkMode(TRANSPARENT);
  D.SelectFont(F.Data());
  D.SetTextColor(clGreen);
  const TRect R(20, 0, 60, 50);
  // The text is made of full blocks, so a row through it is solid text and shows the colour of
  // each column it covers. The colours are measured over the 40 pixels of R, starting at its left
  // edge.
  G.TextOut(D.Handle(), "\u2588\u2588", R, 20, 0);
  // The gradient sets text colours while it draws, and the caller's own colour must be back
  // afterwards.
  EXPECT_EQ(D.TextColor(), clGreen);
  // Find a row through the blocks.
  Integer Y = 25;
  EXPECT_EQ(Px(*B, 20, Y), clRed);
  EXPECT_EQ(Px(*B, 30, Y), TColor(RGB(191, 0, 63)));  // 255 - 10 * 6.375, truncated
  EXPECT_EQ(Px(*B, 19, Y), clWhite);
  EXPECT_EQ(Px(*B, 61, Y), clWhite);  // beyond the filled share nothing is drawn

  // Inactive, or on eight bits a pixel: plain text in the current colour.
  auto P = Filled(80, 50, clWhite);
  P->SetPixelFormat(pf8bit);
  TDeviceContext& PD = DCOf(*P);
  PD.SetBkMode(TRANSPARENT);
  PD.SelectFont(F.Data());
  PD.SetTextColor(clBlack);
  G.TextOut(PD.Handle(), "\u2588", R, 20, 0);
  EXPECT_EQ(Px(*P, 22, Y), clBlack);
}

// Largest channel difference between two bitmaps of one size.
Integer LargestChannelGap(TBitmap& A, TBitmap& B) {
  Integer Gap = 0;
  // The loops take their limits from A, so B has to be at least as large.
  for (Integer Y = 0; Y < A.Height(); ++Y)
    for (Integer X = 0; X < A.Width(); ++X) {
      const TColorRef P = TColorRef(Px(A, X, Y)), Q = TColorRef(Px(B, X, Y));
      // The shifts pick out red, green and blue in turn, and the largest of the three differences
      // counts.
      for (Integer Sh : {0, 8, 16}) Gap = std::max(Gap, std::abs(Integer((P >> Sh) & 0xFF) - Integer((Q >> Sh) & 0xFF)));
    }
  return Gap;
}

TEST_F(TGradFixture, TextMatchesOneClippedCallPerStrip) {
  G.SetFromColor(clYellow);
  G.SetToColor(clNavy);
  G.SetPercentFilling(70);
  TFont F;
  F.SetName("DejaVu Sans");
  F.SetHeight(-18);
  for (TcrvGradientDir Dir : {fgdHorizontal, fgdVertical}) {
    G.SetOrientation(Dir);
    const TRect R(6, 4, 70, 26);
    auto Ours = Filled(90, 40, clWhite);
    TDeviceContext& D = DCOf(*Ours);
    D.SetBkMode(TRANSPARENT);
    D.SelectFont(F.Data());
    G.TextOut(D.Handle(), "Wave", R, 8, 3);
    // The same by hand: one clipped call a strip, colours stepping in
    // single precision.
    auto Ref = Filled(90, 40, clWhite);
    TDeviceContext& RD = DCOf(*Ref);
    RD.SetBkMode(TRANSPARENT);
    RD.SelectFont(F.Data());
    const bool Cols = Dir == fgdVertical;
    // For columns E is 64 and 70 percent of it is 44.8, rounded to 45; for rows E is 22 and N is
    // 15. The loop below includes N, so it draws 46 or 16 strips.
    const Integer E = Cols ? R.Width() : R.Height(), N = MulDiv(E, 70, 100);
    float Ch[3] = {255, 255, 0};
    const float To[3] = {0, 0, 128};
    for (Integer K = 0; K <= N; ++K) {
      RD.SetTextColor(TColor(RGB(Byte(Ch[0]), Byte(Ch[1]), Byte(Ch[2]))));
      TRect Strip = Cols ? TRect(R.Left + K, R.Top, R.Left + K + 1, R.Bottom) : TRect(R.Left, R.Top + K, R.Right, R.Top + K + 1);
      RD.ExtTextOut(8, 3, ETO_CLIPPED, &Strip, "Wave");
      // The colour is carried on by adding a fraction and cut to whole levels when used. Over 64
      // columns red falls by 3.98 a strip, so the second strip has 251.
      for (int I = 0; I < 3; ++I) Ch[I] += (To[I] - (I == 2 ? 0.0f : 255.0f)) / float(E);
    }
    // One level of difference is allowed for rounding. The two counts below make sure that text
    // was drawn at all, since two blank bitmaps would match as well.
    EXPECT_LE(LargestChannelGap(*Ours, *Ref), 1) << Dir;
    EXPECT_GT(CountColor(*Ours, clWhite, TRect(0, 0, 90, 40)), 0);
    EXPECT_LT(CountColor(*Ours, clWhite, TRect(0, 0, 90, 40)), 90 * 40);
  }
}

TEST(CrvGradientLine, ColourAlongALine) {
  TKxcCustomGradient G;
  G.SetFromColor(TColor(RGB(0, 100, 200)));
  G.SetToColor(TColor(RGB(100, 0, 200)));
  EXPECT_EQ(G.GetColorFromGradientLine(10, 0), TColor(RGB(0, 100, 200)));
  EXPECT_EQ(G.GetColorFromGradientLine(10, 5), TColor(RGB(50, 50, 200)));
  // A third of the way, 33.33 and 66.67 are both cut down and not rounded, which gives 33 and 66.
  EXPECT_EQ(G.GetColorFromGradientLine(3, 1), TColor(RGB(33, 66, 200)));
  // A line of length zero gives the starting colour for a position beyond it, with no division by
  // the length.
  EXPECT_EQ(G.GetColorFromGradientLine(0, 4), TColor(RGB(0, 100, 200)));
}

TEST(CrvGradientBox, PaintsThroughTheGradient) {
  TKxcGradient G;
  G.SetActive(true);
  G.SetFromColor(clBlue);
  // With both colours equal the result does not depend on orientation or steps, so a full count of
  // blue proves the whole box was painted.
  G.SetToColor(clBlue);
  auto B = Filled(10, 10, clWhite);
  GradientBox(HandleOf(*B), TRect(0, 0, 10, 10), &G, psSolid, 1);
  // Without a gradient the call must do nothing: the blue from the line before has to survive.
  GradientBox(HandleOf(*B), TRect(0, 0, 10, 10), nullptr, psSolid, 1);
  EXPECT_EQ(CountColor(*B, clBlue, TRect(0, 0, 10, 10)), 100);
}

}  // namespace
