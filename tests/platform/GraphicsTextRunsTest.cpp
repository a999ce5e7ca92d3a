// Texts drawn again and again: the same string in other fonts, a small text
// after a large one, and texts narrowed to a rectangle under a clip region.
#include <gtest/gtest.h>

#include <thread>

#include "Graphics.h"

using namespace vcl;

namespace {

std::vector<uint32_t> RunPixelsOf(TBitmap& B) {
  TPixmap P = B.Pixels();
  return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
}

// White paper with Text drawn at 2,2 in a font of Size.
std::vector<uint32_t> Drawn(const String& Text, Integer Size, TFontStyles Style = {}) {
  TBitmap B(120, 50);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 120, 50));
  C->Font()->SetSize(Size);
  C->Font()->SetStyle(Style);
  C->Brush()->SetStyle(bsClear);
  C->TextOut(2, 2, Text);
  return RunPixelsOf(B);
}

TEST(TextRuns, SameTextInOtherFontsKeepsEachFontsSize) {
  TBitmap B(10, 10);
  TCanvas* C = B.Canvas();
  std::vector<TSize> First;
  for (Integer Size : {8, 20, 8, 20}) {
    C->Font()->SetSize(Size);
    First.push_back(C->TextExtent("Measured text"));
  }
  EXPECT_LT(First[0].cx, First[1].cx);
  EXPECT_EQ(First[0], First[2]);
  EXPECT_EQ(First[1], First[3]);
  C->Font()->SetStyle({fsBold});
  C->Font()->SetSize(20);
  EXPECT_NE(C->TextWidth("Measured text"), First[1].cx);
  // Long texts the same.
  String Long;
  for (int I = 0; I < 100; ++I) Long += "Measured text ";
  C->Font()->SetStyle({});
  std::vector<Integer> Widths;
  for (Integer Size : {8, 20, 8, 20}) {
    C->Font()->SetSize(Size);
    Widths.push_back(C->TextWidth(Long));
  }
  EXPECT_LT(Widths[0], Widths[1]);
  EXPECT_EQ(Widths[0], Widths[2]);
  EXPECT_EQ(Widths[1], Widths[3]);
}

TEST(TextRuns, SmallTextAfterLargeOneShowsNothingOfIt) {
  std::vector<uint32_t> Before = Drawn(".", 8);
  std::vector<uint32_t> Large = Drawn("WWWW MMMM", 28);
  std::vector<uint32_t> After = Drawn(".", 8);
  EXPECT_NE(Before, Large);
  EXPECT_EQ(Before, After);
}

// A text drawn under a plain clip and under a clip with a hole elsewhere
// (drawn another way) looks the same, in colours and sizes that blend.
TEST(TextRuns, TextLooksTheSameUnderAnyClip) {
  for (TColor Ink : {clBlack, TColor(0x3366CC), clWhite})
    for (Integer Size : {8, 13, 22}) {
      SCOPED_TRACE(Size);
      std::vector<uint32_t> Shots[2];
      for (int Holed = 0; Holed < 2; ++Holed) {
        TBitmap B(160, 50);
        TCanvas* C = B.Canvas();
        C->Brush()->SetColor(TColor(0x20A0E0));
        C->FillRect(TRect(0, 0, 160, 50));
        if (Holed) C->ExcludeClipRect(TRect(150, 45, 152, 47));
        C->Font()->SetSize(Size);
        C->Font()->SetColor(Ink);
        C->Brush()->SetStyle(bsClear);
        C->TextOut(3, 2, "Quick fox g&j 123");
        Shots[Holed] = RunPixelsOf(B);
      }
      EXPECT_EQ(Shots[0], Shots[1]);
    }
}

TEST(TextRuns, ClippedTextStaysInItsRectangleAndLeavesTheClip) {
  TBitmap B(120, 40);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 120, 40));
  C->ExcludeClipRect(TRect(30, 0, 34, 40));  // a hole in the middle of the text
  const TRect Clip = C->ClipRect();
  C->Font()->SetSize(14);
  C->Font()->SetStyle({fsUnderline, fsStrikeOut});
  C->Brush()->SetStyle(bsClear);
  const TRect Cell(10, 5, 60, 25);
  C->TextRect(Cell, 12, 6, "WWWWWWWWWWWWWW");
  EXPECT_EQ(C->ClipRect(), Clip);
  bool Inside = false;
  TPixmap P = B.Pixels();  // read past the clip
  for (Integer Y = 0; Y < 40; ++Y)
    for (Integer X = 0; X < 120; ++X) {
      bool Ink = (P.At(X, Y) & 0xFFFFFF) != 0xFFFFFF;
      bool InCell = X >= Cell.Left && X < Cell.Right && Y >= Cell.Top && Y < Cell.Bottom;
      bool InHole = X >= 30 && X < 34;
      if (Ink) {
        EXPECT_TRUE(InCell && !InHole) << X << "," << Y;
      }
      Inside |= Ink;
    }
  EXPECT_TRUE(Inside);
}

TEST(TextRuns, FormattedTextStaysInItsRectangleAndLeavesTheClip) {
  TBitmap B(120, 40);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 120, 40));
  C->IntersectClipRect(TRect(0, 0, 100, 40));
  C->Font()->SetSize(14);
  C->Brush()->SetStyle(bsClear);
  // The accelerator underline of the cut-off "W" is cut off too.
  TRect R(10, 5, 40, 25);
  String Text = "WW&W&W wide";
  C->TextRect(R, Text, TTextFormat{tfSingleLine});
  EXPECT_EQ(C->ClipRect(), TRect(0, 0, 100, 40));
  bool Inside = false;
  TPixmap P = B.Pixels();
  for (Integer Y = 0; Y < 40; ++Y)
    for (Integer X = 0; X < 120; ++X)
      if ((P.At(X, Y) & 0xFFFFFF) != 0xFFFFFF) {
        EXPECT_TRUE(X >= 10 && X < 40 && Y >= 5 && Y < 25) << X << "," << Y;
        Inside = true;
      }
  EXPECT_TRUE(Inside);
}

// A text of its own per number, in letters of unlike widths, so that texts
// of one length differ in width too; some with accented Latin or with
// Hebrew, which are mapped and shaped other ways than plain ASCII.
String RunTextOf(int N) {
  static const char Letters[] = "iWmlaoT.r_";
  String S = N % 3 == 1 ? "c\u00e9ll " : N % 10 == 2 ? "cell \u05d0\u05d1 " : "cell ";
  for (; N > 0; N /= 10) S += Letters[N % 10];
  return S;
}

// More texts than a thread keeps shaped, measured in turn (those from far
// back again now and then) and then all once more, measure as they did on
// a thread that has measured nothing else; a text drawn first and again
// after them all looks the same.
TEST(TextRuns, ManyTextsEachKeepTheirOwnWidth) {
  constexpr int Count = 10000;
  std::vector<Integer> Fresh(Count);
  std::thread([&] {
    TBitmap B(10, 10);
    for (int I = Count - 1; I >= 0; --I) Fresh[size_t(I)] = B.Canvas()->TextWidth(RunTextOf(I));
  }).join();
  const std::vector<uint32_t> Before = Drawn(RunTextOf(4711), 8);
  TBitmap B(10, 10);
  TCanvas* C = B.Canvas();
  int Wrong = 0;
  for (int Pass = 0; Pass < 2; ++Pass)
    for (int I = 0; I < Count; ++I) {
      if (C->TextWidth(RunTextOf(I)) != Fresh[size_t(I)]) ++Wrong;
      if (I % 500 == 0 && I >= 5000 && C->TextWidth(RunTextOf(I - 5000)) != Fresh[size_t(I - 5000)]) ++Wrong;
    }
  EXPECT_EQ(Wrong, 0);
  EXPECT_NE(Fresh[1], Fresh[2]);
  EXPECT_EQ(Drawn(RunTextOf(4711), 8), Before);
}

}  // namespace
