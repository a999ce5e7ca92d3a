// Styled text, boxes and bevels on small bitmaps.
#include <gtest/gtest.h>

#include "CrvSupport.h"
#include "Kxc3DColors.h"
#include "KxcCommClasses.h"
#include "KxcUtils.h"

using namespace crvtest;
using namespace kx;

namespace {

// The height is negative, so it asks for the character height rather than the cell height, as in
// GDI. Black matters to the simple-text test: DrawTextInRect takes no face colour there, and its
// reference paints the last pass in clBlack.
std::unique_ptr<TFont> TextFont() {
  auto F = std::make_unique<TFont>();
  F->SetName("DejaVu Sans");
  F->SetHeight(-14);
  F->SetColor(clBlack);
  return F;
}

// One drawing of the text in one colour. X and Y are bitmap positions in the styled cases, but
// offsets from the normal place in the simple-text test.
struct TTextPass {
  TColor Color;
  Integer X, Y;
};

// What the passes give drawn one by one with the platform's clipped text.
std::unique_ptr<TBitmap> TextReference(const std::vector<TTextPass>& Passes, const TRect& Clip, TFont* Font) {
  // The size has to match the bitmap that StyledTextPassesLandWhereTheyShould draws on, because
  // the two are compared pixel by pixel. Passes are painted in list order and later ones cover
  // earlier ones, so the order within a case is tested too.
  auto B = Filled(60, 30, clWhite);
  TDeviceContext& D = DCOf(*B);
  D.SetBkMode(TRANSPARENT);
  D.SelectFont(Font->Data());
  for (const TTextPass& P : Passes) {
    D.SetTextColor(P.Color);
    D.ExtTextOut(P.X, P.Y, ETO_CLIPPED, &Clip, "Hg");
  }
  return B;
}

struct TStyledCase {
  const char* Name;
  TcrvTextStyle Style;
  bool Delineated, FaceOnly;
  Integer Depth;  // -1: no illumination
  std::vector<TTextPass> Passes;
};

TEST(CrvText, StyledTextPassesLandWhereTheyShould) {
  const TColor Face = clBlack, Outline = clBlue, Hi = clYellow, Sh = clRed;
  const Integer X = 5, Y = 4;
  // Positions are worked out from X = 5, Y = 4. An outline is four passes at the corners of a
  // two-pixel square with the face in its middle, so "shadow outlined" moves the face to (6, 5)
  // and its shadow to (8, 7), still two pixels from the face. "Recessed outlined" adds an edge
  // pass on both sides and puts the face at (7, 6). "Face only outlined" keeps that (7, 6)
  // although nothing surrounds it. "Pushed" paints just the two edge colours and no face, even
  // with both flags set.
  const std::vector<TStyledCase> Cases = {
      {"shadow", fstShadow, false, false, -1, {{Sh, X + 2, Y + 2}, {Face, X, Y}}},
      {"shadow outlined", fstShadow, true, false, -1,
       {{Sh, X + 3, Y + 3}, {Outline, X, Y}, {Outline, X + 2, Y + 2}, {Outline, X, Y + 2}, {Outline, X + 2, Y},
        {Face, X + 1, Y + 1}}},
      {"volumetric depth 0", fstVolumetric, false, false, 0, {{Face, X, Y}}},
      {"volumetric depth 3", fstVolumetric, false, false, 3,
       {{Sh, X + 1, Y + 1}, {Sh, X + 2, Y + 2}, {Sh, X + 3, Y + 3}, {Face, X, Y}}},
      {"raised", fstRaised, false, false, -1, {{Hi, X, Y}, {Sh, X + 2, Y + 2}, {Face, X + 1, Y + 1}}},
      {"recessed outlined", fstRecessed, true, false, -1,
       {{Sh, X, Y}, {Hi, X + 4, Y + 4}, {Outline, X + 1, Y + 1}, {Outline, X + 3, Y + 3}, {Outline, X + 1, Y + 3},
        {Outline, X + 3, Y + 1}, {Face, X + 2, Y + 2}}},
      {"face only outlined", fstRaised, true, true, -1, {{Face, X + 2, Y + 2}}},
      {"pushed", fstPushed, true, true, -1, {{Hi, X + 1, Y + 1}, {Sh, X, Y}}},
  };
  auto Font = TextFont();
  const TRect Clip(2, 2, 50, 20);
  for (const TStyledCase& C : Cases) {
    auto B = Filled(60, 30, clWhite);
    TKxcIllumination Light;
    // Depth 0 is a real illumination that yields no shadow passes, while -1 passes no illumination
    // at all, hence the test for >= 0 here and in the call.
    if (C.Depth >= 0) Light.SetShadowDepth(C.Depth);
    TDeviceContext& D = DCOf(*B);
    ExtTextOutExt(D.Handle(), X, Y, Clip, "Hg", C.Style, C.Delineated, C.FaceOnly, Face, Outline, Hi, Sh,
                  C.Depth >= 0 ? &Light : nullptr, nullptr, Font.get());
    EXPECT_EQ(D.BkMode(), OPAQUE) << C.Name;  // the context is given back as it was
    auto Ref = TextReference(C.Passes, Clip, Font.get());
    EXPECT_EQ(Differences(*B, *Ref), 0) << C.Name;
  }
}

// With a null font both calls must return without touching the bitmap: all 20 x 20 = 400 pixels
// stay white, and the text colours given are black, so a stray glyph would lower the count.
TEST(CrvText, NoFontDrawsNothing) {
  auto B = Filled(20, 20, clWhite);
  ExtTextOutExt(HandleOf(*B), 0, 0, TRect(0, 0, 20, 20), "Hg", fstRaised, false, false, clBlack, clBlack, clBlack,
                clBlack, nullptr, nullptr, nullptr);
  DrawTextInRect(HandleOf(*B), TRect(0, 0, 20, 20), "Hg", fstNone, nullptr, 0);
  EXPECT_EQ(CountColor(*B, clWhite, TRect(0, 0, 20, 20)), 400);
}

// The first row holding ink, or -1.
Integer FirstInkRow(TBitmap& B) {
  // A row counts as ink as soon as one pixel is not pure white, so the grey edges of smoothed
  // glyphs count as well.
  for (Integer Y = 0; Y < B.Height(); ++Y)
    if (CountColor(B, clWhite, TRect(0, Y, B.Width(), Y + 1)) != B.Width()) return Y;
  return -1;
}

TEST(CrvText, FormatZeroMeansOneCentredLine) {
  auto Font = TextFont();
  auto Centred = Filled(60, 40, clWhite);
  DrawTextInRect(HandleOf(*Centred), TRect(0, 0, 60, 40), "Hg", fstNone, Font.get(), 0);
  // Alignment flags make the format non-zero: without DT_SINGLELINE the
  // vertical centring does not apply and the text stays at the top.
  auto Aligned = Filled(60, 40, clWhite);
  DrawTextInRectWithAlign(HandleOf(*Aligned), TRect(0, 0, 60, 40), "Hg", fhaLeft, fvaCenter, fstNone, Font.get(), 0);
  EXPECT_GT(FirstInkRow(*Centred), 8);
  EXPECT_LT(FirstInkRow(*Aligned), 5);
  // The lower bound is needed because FirstInkRow returns -1 for an empty bitmap, which would pass
  // the "below 5" check with nothing drawn.
  EXPECT_GE(FirstInkRow(*Aligned), 0);
}

TEST(CrvText, RaisedSimpleTextUsesButtonColours) {
  auto Font = TextFont();
  auto B = Filled(60, 30, clWhite);
  DrawTextInRect(HandleOf(*B), TRect(4, 4, 60, 30), "Hg", fstRaised, Font.get(), DT_SINGLELINE);
  auto Ref = Filled(60, 30, clWhite);
  TDeviceContext& D = DCOf(*Ref);
  D.SetBkMode(TRANSPARENT);
  D.SelectFont(Font->Data());
  // Highlight goes one pixel up and left, shadow one pixel down and right, and the face comes last
  // so that it covers both.
  for (TTextPass P : {TTextPass{clBtnHighlight, -1, -1}, {clBtnShadow, 1, 1}, {clBlack, 0, 0}}) {
    // The whole rectangle moves with the pass, not just its origin. DrawText clips to the
    // rectangle, so the clipping edges have to shift by the same pixel.
    TRect R(4 + P.X, 4 + P.Y, 60 + P.X, 30 + P.Y);
    String S = "Hg";
    D.SetTextColor(P.Color);
    D.DrawText(S, R, DT_SINGLELINE);
  }
  EXPECT_EQ(Differences(*B, *Ref), 0);
}

// Rightmost column with ink in rows Top..Bottom, or -1.
Integer LastInkColumn(TBitmap& B, Integer Top, Integer Bottom) {
  // Scanning starts at the right edge, so the first column with fewer than Bottom - Top white
  // pixels is the answer. Bottom itself is excluded.
  for (Integer X = B.Width() - 1; X >= 0; --X)
    if (CountColor(B, clWhite, TRect(X, Top, X + 1, Bottom)) != Bottom - Top) return X;
  return -1;
}

TEST(CrvText, BroadwiseJustifiesAllButTheLastLine) {
  TBitmap B(120, 80);
  TCanvas* C = B.Canvas();
  // The bitmap is painted white first because ink is measured as anything not white. The brush is
  // then cleared so that text output does not fill its own background.
  C->GetBrush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 120, 80));
  C->GetBrush()->SetStyle(bsClear);
  C->GetFont()->SetName("DejaVu Sans");
  C->GetFont()->SetHeight(-12);
  const Integer LineH = C->TextHeight("Wg");
  // Two full lines of equal words and one word on the last.
  const Integer First = C->TextWidth("abcd"), Next = C->TextWidth(" abcd");
  // The first word takes First pixels and each further one Next, which includes the space before
  // it. With widths of 28 and 32, for example, 1 + 72 / 32 gives 3 words in the 100 pixels.
  const Integer PerLine = 1 + (100 - First) / Next;
  String Text = "abcd";
  // Adds 2 * PerLine words to the one already there. At 3 words per line that makes 7: two full
  // lines and a single word on the third.
  for (Integer I = 1; I < 2 * PerLine + 1; ++I) Text += " abcd";
  DrawTextExtAligned(C, Text, TRect(0, 0, 100, 80), ftaBroadwise, true);
  for (Integer Line = 0; Line < 2; ++Line) {
    const Integer Right = LastInkColumn(B, Line * LineH, (Line + 1) * LineH);
    EXPECT_GE(Right, 95) << Line;  // spread to the right edge
    EXPECT_LT(Right, 100) << Line;
  }
  const Integer Last = LastInkColumn(B, 2 * LineH, 3 * LineH);
  EXPECT_GE(Last, 0);
  // An unjustified last line ends no further right than its single word is wide, and the check
  // before it rules out an empty line.
  EXPECT_LE(Last, First);
}

// The rectangle is 40 wide but the bitmap 200, so a word that runs over the edge is still there to
// be measured instead of being lost at the bitmap's border.
TEST(CrvText, BroadwiseKeepsAnOverlongWordOnItsOwnLine) {
  TBitmap B(200, 60);
  TCanvas* C = B.Canvas();
  C->GetBrush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 200, 60));
  C->GetBrush()->SetStyle(bsClear);
  C->GetFont()->SetName("DejaVu Sans");
  C->GetFont()->SetHeight(-12);
  const Integer LineH = C->TextHeight("Wg");
  DrawTextExtAligned(C, "Extraordinarily ok", TRect(0, 0, 40, 60), ftaBroadwise, true);
  EXPECT_GT(LastInkColumn(B, 0, LineH), 40);          // the long word, whole
  EXPECT_LT(LastInkColumn(B, LineH, 2 * LineH), 40);  // "ok" below it
  EXPECT_GE(LastInkColumn(B, LineH, 2 * LineH), 0);
}

// ---------------------------------------------------------------------------
// Boxes and bevels
// ---------------------------------------------------------------------------
TEST(CrvBox, Ctl3DShrinksWithoutDrawing) {
  auto B = Filled(10, 10, clWhite);
  TRect R(0, 0, 10, 10);
  DrawBox(HandleOf(*B), R, fbsCtl3D, clRed, false);
  // DrawBox changes the rectangle it is given into the interior. This style takes two pixels from
  // the left, top and right but one from the bottom.
  EXPECT_EQ(R, TRect(2, 2, 8, 9));
  EXPECT_EQ(CountColor(*B, clWhite, TRect(0, 0, 10, 10)), 100);
  TRect F(0, 0, 10, 10);
  DrawBox(HandleOf(*B), F, fbsFlat, clRed, false);
  EXPECT_EQ(F, TRect(0, 0, 10, 10));
}

TEST(CrvBox, RecessedBoxPixels) {
  auto B = Filled(8, 8, clWhite);
  TRect R(0, 0, 8, 8);
  DrawBox(HandleOf(*B), R, fbsRecessed, clRed, false);
  // The bottom line lies in row 6, one above the rectangle's last row, so row 7 stays white and
  // the interior ends at 6 rather than 5 rows down from a symmetric frame.
  EXPECT_EQ(R, TRect(2, 2, 7, 6));
  EXPECT_EQ(Px(*B, 0, 0), Rgb(cl3DDkShadow));
  EXPECT_EQ(Px(*B, 7, 3), Rgb(clBtnHighlight));
  EXPECT_EQ(Px(*B, 3, 6), Rgb(clBtnHighlight));
  EXPECT_EQ(Px(*B, 1, 3), Rgb(clBtnShadow));
  EXPECT_EQ(Px(*B, 4, 4), Rgb(clBtnFace));
  EXPECT_EQ(Px(*B, 3, 7), clWhite);
}

TEST(CrvBox, FramesEndOnTheirInterior) {
  struct {
    TcrvBoxStyle Style;
    TRect Interior;
  } Cases[] = {{fbsRaised, TRect(3, 3, 17, 17)}, {fbsRaisedFrame, TRect(4, 4, 17, 17)},
               {fbsRecessedFrame, TRect(4, 4, 17, 17)}};
  for (auto& C : Cases) {
    auto B = Filled(20, 20, clWhite);
    // The rectangle is rebuilt for each style because DrawBox overwrites it with the interior.
    TRect R(0, 0, 20, 20);
    DrawBox(HandleOf(*B), R, C.Style, clRed, false);
    EXPECT_EQ(R, C.Interior) << C.Style;
    EXPECT_EQ(Px(*B, 10, 10), Rgb(clBtnFace)) << C.Style;
  }
}

// The rectangle (1, 1, 4, 4) normally covers 3 x 3 pixels, yet here its right and bottom edges are
// included: 4 x 4 = 16 red pixels, with (4, 4) the last one. The returned rectangle is not
// widened.
TEST(CrvBevel, NoSidesFillsTheWidenedRectangle) {
  auto B = Filled(8, 8, clWhite);
  TRect In = DrawBoxEx(HandleOf(*B), TRect(1, 1, 4, 4), TcrvSides(), bvRaised, bvLowered, false, clRed, false);
  EXPECT_EQ(In, TRect(1, 1, 4, 4));
  EXPECT_EQ(CountColor(*B, clRed, TRect(0, 0, 8, 8)), 16);
  EXPECT_EQ(Px(*B, 4, 4), clRed);
  EXPECT_EQ(Px(*B, 5, 5), clWhite);
}

TEST(CrvBevel, PlainRaisedBevelPixels) {
  auto B = Filled(6, 6, clWhite);
  TRect In = DrawBoxEx(HandleOf(*B), TRect(0, 0, 4, 4), crvAllSides, bvNone, bvRaised, false, clRed, false);
  // The lines run on column 4 and row 4, so a rectangle of 4 paints 5 pixels across. The corner
  // (4, 0) belongs to the right-hand line, and the fill reaches (3, 3) although the returned
  // interior excludes it.
  EXPECT_EQ(In, TRect(1, 1, 3, 3));
  EXPECT_EQ(Px(*B, 3, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(Px(*B, 0, 3), Rgb(clBtnHighlight));
  EXPECT_EQ(Px(*B, 4, 0), Rgb(clBtnShadow));
  EXPECT_EQ(Px(*B, 0, 4), Rgb(clBtnShadow));
  EXPECT_EQ(Px(*B, 3, 3), clRed);
  EXPECT_EQ(Px(*B, 5, 5), clWhite);
}

TEST(CrvBevel, BoldLoweredLeftReachesLowerWithoutBottom) {
  auto Without = Filled(12, 12, clWhite);
  DrawBoxEx(HandleOf(*Without), TRect(0, 0, 9, 9), TcrvSides{fsdLeft}, bvNone, bvLowered, true, clRed, true);
  EXPECT_EQ(Px(*Without, 0, 8), Rgb(cl3DDkShadow));
  // Without a bottom side the inner left line runs on to row 9, one row below the outer line's
  // checked pixel. With a bottom side it has to stop at row 8.
  EXPECT_EQ(Px(*Without, 1, 9), Rgb(clBtnShadow));
  auto With = Filled(12, 12, clWhite);
  DrawBoxEx(HandleOf(*With), TRect(0, 0, 9, 9), TcrvSides{fsdLeft, fsdBottom}, bvNone, bvLowered, true, clRed, true);
  EXPECT_EQ(Px(*With, 1, 8), Rgb(clBtnShadow));
  EXPECT_EQ(Px(*With, 1, 9), Rgb(clBtnHighlight));  // the bottom line, not the left one
}

TEST(CrvBevel, ActiveColourSetAndThePensWidth) {
  TKxc3DLocalColors Set(nullptr);
  Set.SetHighlight(clLime);
  Set.MakeGlobal();
  auto B = Filled(6, 6, clWhite);
  TDeviceContext& D = DCOf(*B);
  const TPenData Own{clPurple, psSolid, 1};
  D.SelectPen(Own);
  DrawBoxEx(D.Handle(), TRect(0, 0, 4, 4), crvAllSides, bvNone, bvRaised, false, clRed, true);
  // DrawBoxEx needs pens of its own, so the caller's pen must be selected again when it returns.
  EXPECT_EQ(D.Pen(), Own);
  EXPECT_EQ(Px(*B, 2, 0), clLime);
  // The active colour set is shared by the whole process. Handing it back restores the button
  // highlight for the second drawing and for tests that run later.
  Set.MakeLocal();
  auto S = Filled(6, 6, clWhite);
  DrawBoxEx(HandleOf(*S), TRect(0, 0, 4, 4), crvAllSides, bvNone, bvRaised, false, clRed, true);
  EXPECT_EQ(Px(*S, 2, 0), Rgb(clBtnHighlight));
}

}  // namespace
