/*
 * Measures text and draws it onto small bitmaps, then checks sizes, ink bounds and single pixels.
 * The Font tests cover family lookup, metrics, background and line styles; the CanvasDrawText
 * tests cover the layout flags of TextRect. Expected positions are mostly built from TextWidth and
 * TextHeight of the same canvas, so they follow the current font, while a few fixed pixel numbers
 * hold for the default font alone. Tests that compare drawings use a separate paper for each one,
 * because ink adds up on a bitmap.
 */
#include <gtest/gtest.h>

#include "../support/InkBounds.h"
#include "Graphics.h"

using namespace vcl;

namespace {

struct TTextPaper {
  TBitmap B{160, 60};
  // Initialised from B, so it must stay declared after it.
  TCanvas* C = B.Canvas();
  TRect Ink() { return testsupport::InkBounds(B); }
  // Copies the pixels out, so a snapshot keeps its values when the bitmap is drawn on later.
  std::vector<uint32_t> Snapshot() {
    TPixmap P = B.Pixels();
    return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
  }
};

}  // namespace

TEST(Font, FrameworkNamesMapToInstalledFamilies) {
  EXPECT_EQ(ResolveFontFamily("Tahoma"), "Liberation Sans");
  EXPECT_EQ(ResolveFontFamily("ms sans serif"), "Liberation Sans");
  EXPECT_EQ(ResolveFontFamily("Times New Roman"), "Liberation Serif");
  EXPECT_EQ(ResolveFontFamily("Courier New"), "Liberation Mono");
  // An unknown name has no fixed substitute here; it just has to resolve to some installed family.
  String Other = ResolveFontFamily("No Such Font Anywhere");
  auto Installed = InstalledFontFamilies();
  EXPECT_NE(std::find(Installed.begin(), Installed.end(), Other), Installed.end());
}

TEST(Font, MetricsAndExtentsAreStable) {
  TTextPaper P;
  TTextMetric M = P.C->GetTextMetrics();
  // The default font: 8 points at 96 pixels per inch.
  EXPECT_EQ(P.C->Font()->GetHeight(), -11);
  EXPECT_EQ(M.tmHeight, 13);
  EXPECT_EQ(M.tmAscent + M.tmDescent, M.tmHeight);
  // The cell height less the font's 11 pixel height: 13 - 11 = 2.
  EXPECT_EQ(M.tmInternalLeading, M.tmHeight - 11);
  EXPECT_GT(M.tmAveCharWidth, 0);
  EXPECT_GE(M.tmMaxCharWidth, M.tmAveCharWidth);
  EXPECT_EQ(P.C->TextWidth("Hello, world"), 56);
  EXPECT_EQ(P.C->TextHeight("Hello, world"), 13);
  // Advances add up: no kerning between calls.
  EXPECT_EQ(P.C->TextWidth("AVAV"), 2 * P.C->TextWidth("AV"));
  // Empty text has no width but still takes a full line's height.
  EXPECT_EQ(P.C->TextExtent(""), TSize(0, 13));
  // Invalid UTF-8 is measured, not rejected.
  EXPECT_GT(P.C->TextWidth("a\xFF\xFE" "b"), P.C->TextWidth("ab"));

  Integer Regular = P.C->TextWidth("Bold text");
  // Bold stays set for the rest of the test, so the Courier New checks below run in bold too.
  P.C->Font()->SetStyle({fsBold});
  EXPECT_GT(P.C->TextWidth("Bold text"), Regular);
  P.C->Font()->SetName("Courier New");
  EXPECT_EQ(P.C->TextWidth("iiii"), P.C->TextWidth("WWWW"));
  // A positive height is the cell height, at most.
  P.C->Font()->SetHeight(20);
  EXPECT_LE(P.C->TextHeight("Wg"), 20);
  EXPECT_GE(P.C->TextHeight("Wg"), 18);
  EXPECT_TRUE(P.C->GetTextMetrics().tmPitchAndFamily != 0);
}

TEST(Font, TextOutUsesTheBrushForItsBackground) {
  TTextPaper P;
  P.C->Brush()->SetColor(clYellow);
  P.C->Font()->SetColor(clNavy);
  P.C->TextOut(10, 10, "Ag");
  Integer W = P.C->TextWidth("Ag");
  // The yellow background fills the whole text cell, so the ink ends at 10 + 13 = 23 whatever the
  // glyph shapes.
  EXPECT_EQ(P.Ink(), TRect(10, 10, 10 + W, 23));
  EXPECT_EQ(P.C->Pixels[10][10], clYellow);
  P.C->Brush()->SetStyle(bsClear);
  P.C->TextOut(10, 30, "Ag");
  EXPECT_EQ(P.C->Pixels[10][30], clWhite);
  // Anti-aliased glyphs in navy: blue dominates wherever there is ink.
  bool Navy = false;
  for (Integer Y = 30; Y < 43; ++Y)
    for (Integer X = 10; X < 10 + W; ++X) {
      TColor C = P.C->Pixels[X][Y];
      // Blending navy into white lowers red and green equally and blue less. Full ink gives 128 >
      // 0 + 60, while plain white fails with 255 > 255 + 60.
      Navy |= GetBValue(C) > GetRValue(C) + 60 && GetRValue(C) == GetGValue(C);
    }
  EXPECT_TRUE(Navy);
  // TextRect clips to its rectangle.
  TTextPaper Q;
  Q.C->Brush()->SetStyle(bsClear);
  Q.C->TextRect(TRect(10, 10, 14, 30), 10, 10, "WWWW");
  EXPECT_LE(Q.Ink().Right, 14);
}

TEST(Font, UnderlineAndStrikeOutDrawLines) {
  TTextPaper A, B;
  A.C->TextOut(4, 4, "x");
  B.C->Font()->SetStyle({fsUnderline, fsStrikeOut});
  B.C->TextOut(4, 4, "x");
  // "x" has no descender, so an underline below the baseline pushes the ink's bottom edge down.
  EXPECT_GT(B.Ink().Bottom, A.Ink().Bottom);
  EXPECT_NE(A.Snapshot(), B.Snapshot());
}

TEST(CanvasDrawText, CalcRectMeasures) {
  TTextPaper P;
  Integer H = P.C->TextHeight("W");
  String Text = "one two three four";
  TRect R(5, 5, 5, 5);
  // With tfCalcRect the measured size is written back into R, whose top-left corner stays put.
  P.C->TextRect(R, Text, {tfCalcRect, tfSingleLine});
  EXPECT_EQ(R, TRect(5, 5, 5 + P.C->TextWidth(Text), 5 + H));
  // Word breaking wraps at spaces to the rectangle's width.
  Integer Fit = std::max(P.C->TextWidth("one two"), P.C->TextWidth("three four")) + 2;
  R = TRect(0, 0, Fit, 0);
  P.C->TextRect(R, Text, {tfCalcRect, tfWordBreak});
  EXPECT_EQ(R.Height(), 2 * H);
  EXPECT_EQ(R.Width(), Fit - 2);
  // Line breaks start lines; a word longer than the width is not broken.
  String Lines = "a\r\nb\nc";
  // "\r\n" counts as one break, so the text has three lines, not four.
  R = TRect(0, 0, 100, 0);
  P.C->TextRect(R, Lines, {tfCalcRect});
  EXPECT_EQ(R.Height(), 3 * H);
  String Long = "extraordinarily";
  R = TRect(0, 0, 10, 0);
  P.C->TextRect(R, Long, {tfCalcRect, tfWordBreak});
  EXPECT_EQ(R.Height(), H);
  EXPECT_EQ(R.Width(), P.C->TextWidth(Long));
  // Nothing to measure.
  String Empty;
  R = TRect(3, 3, 50, 50);
  P.C->TextRect(R, Empty, {tfCalcRect});
  EXPECT_EQ(R, TRect(3, 3, 3, 3));
}

TEST(CanvasDrawText, PrefixesAndTabs) {
  TTextPaper P;
  // S and F are copies, so TextRect gets a string it may modify and the added flags stay local.
  auto Width = [&](String S, TTextFormat F) {
    TRect R;
    F.Include(tfCalcRect);
    F.Include(tfSingleLine);
    P.C->TextRect(R, S, F);
    return R.Width();
  };
  EXPECT_EQ(Width("&File", {}), P.C->TextWidth("File"));
  EXPECT_EQ(Width("A&&B", {}), P.C->TextWidth("A&B"));
  EXPECT_EQ(Width("&File", {tfNoPrefix}), P.C->TextWidth("&File"));
  Integer Tab = 8 * P.C->GetTextMetrics().tmAveCharWidth;
  // "a" ends before the first tab stop, so "b" starts exactly there and the width of "a" drops out
  // of the sum.
  EXPECT_EQ(Width("a\tb", {tfExpandTabs}), Tab + P.C->TextWidth("b"));

  // The accelerator is underlined unless hidden.
  TTextPaper A, B, C;
  String S1 = "&W", S2 = "W", S3 = "&W";
  TRect R(0, 0, 50, 20);
  A.C->TextRect(R, S1, {tfSingleLine});
  B.C->TextRect(R, S2, {tfSingleLine});
  C.C->TextRect(R, S3, {tfSingleLine, tfHidePrefix});
  EXPECT_NE(A.Snapshot(), B.Snapshot());
  EXPECT_EQ(C.Snapshot(), B.Snapshot());
}

TEST(CanvasDrawText, AlignmentAndEllipsis) {
  TTextPaper P;
  P.C->Brush()->SetStyle(bsClear);
  String S = "Right";
  TRect R(0, 0, 150, 40);
  P.C->TextRect(R, S, {tfSingleLine, tfRight, tfVerticalCenter});
  TRect Ink = P.Ink();
  EXPECT_GE(Ink.Left, 150 - P.C->TextWidth("Right"));
  EXPECT_LE(Ink.Right, 150);
  // A 13 pixel line centred in 40 starts at (40 - 13) / 2 = 13 and ends at 26, inside these
  // bounds.
  EXPECT_GT(Ink.Top, 10);
  EXPECT_LT(Ink.Bottom, 30);
  Integer H = P.C->TextHeight("W");
  // With DT_VCENTER the result is the distance from the rectangle's top to the text's bottom, 13 +
  // 13 = 26, not the text height.
  EXPECT_EQ(P.C->DC()->DrawText(S, R, DT_SINGLELINE | DT_VCENTER), (40 - H) / 2 + H);

  String Long = "A rather long caption that cannot fit";
  TRect Narrow(0, 0, 80, 20);
  // tfModifyString writes the shortened text back into Long, which lets the checks below read it.
  P.C->TextRect(Narrow, Long, {tfSingleLine, tfEndEllipsis, tfModifyString});
  EXPECT_EQ(Long.substr(Long.size() - 3), "...");
  EXPECT_LE(P.C->TextWidth(Long), 80);
  EXPECT_EQ(Long.substr(0, 2), "A ");

  String Path = "/usr/share/documents/reports/summary.txt";
  // One pixel wider than the shortened path, so the full path cannot fit and the middle
  // directories must give way to the dots.
  TRect Box(0, 0, P.C->TextWidth("/usr/.../summary.txt") + 1, 20);
  P.C->TextRect(Box, Path, {tfSingleLine, tfPathEllipsis, tfModifyString});
  EXPECT_EQ(Path.substr(Path.size() - 12), "/summary.txt");
  EXPECT_NE(Path.find("..."), String::npos);
  EXPECT_LE(P.C->TextWidth(Path), Box.Width());
}

TEST(CanvasDrawText, ClipsUnlessAskedNotTo) {
  TTextPaper A, B;
  String S = "Clipped text";
  TRect R(10, 10, 30, 30);
  A.C->TextRect(R, S, {tfSingleLine});
  EXPECT_LE(A.Ink().Right, 30);
  // The same text and rectangle as above, so the ink past 30 comes from tfNoClip.
  B.C->TextRect(R, S, {tfSingleLine, tfNoClip});
  EXPECT_GT(B.Ink().Right, 30);
}
