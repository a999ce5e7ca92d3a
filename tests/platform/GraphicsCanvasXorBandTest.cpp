// The canvas operations the paint tools lean on: figures drawn twice in
// pmNotXor leave the picture as it was, BrushCopy swaps one colour for the
// brush, and arcs run counter-clockwise from their start point.
#include <gtest/gtest.h>

#include <functional>

#include "Graphics.h"

using namespace vcl;

namespace {

// A 20 x 20 picture with a colour pattern under the figures.
struct TXorPaper {
  TBitmap B{20, 20};
  TCanvas* C = B.Canvas();
  TXorPaper() {
    for (Integer Y = 0; Y < 20; ++Y)
      for (Integer X = 0; X < 20; ++X) C->Pixels[X][Y] = TColor(RGB(Byte(X * 12), Byte(Y * 12), Byte((X ^ Y) * 8)));
    C->Pen()->SetColor(clRed);
    C->Brush()->SetColor(clNavy);
  }
  std::vector<TColor> All() {
    std::vector<TColor> V;
    for (Integer Y = 0; Y < 20; ++Y)
      for (Integer X = 0; X < 20; ++X) V.push_back(C->Pixels[X][Y]);
    return V;
  }
};

TEST(CanvasXorBand, FiguresDrawnTwiceInNotXorVanish) {
  const std::vector<std::pair<const char*, std::function<void(TCanvas*)>>> Figures = {
      {"line", [](TCanvas* C) { C->MoveTo(1, 2); C->LineTo(17, 15); }},
      {"wide line", [](TCanvas* C) { C->Pen()->SetWidth(5); C->MoveTo(3, 3); C->LineTo(16, 12); }},
      {"filled rectangle", [](TCanvas* C) { C->Rectangle(2, 3, 15, 17); }},
      {"filled ellipse", [](TCanvas* C) { C->Ellipse(1, 1, 18, 14); }},
      {"dotted rectangle", [](TCanvas* C) { C->Pen()->SetStyle(psDot); C->Brush()->SetStyle(bsClear); C->Rectangle(2, 2, 18, 18); }},
      {"bezier", [](TCanvas* C) { C->PolyBezier({{0, 0}, {19, 0}, {0, 19}, {19, 19}}); }},
  };
  for (const auto& F : Figures) {
    SCOPED_TRACE(F.first);
    TXorPaper P;
    const std::vector<TColor> Before = P.All();
    P.C->Pen()->SetMode(pmNotXor);
    F.second(P.C);
    EXPECT_NE(P.All(), Before);  // the band is visible
    F.second(P.C);
    EXPECT_EQ(P.All(), Before);
  }
}

TEST(CanvasXorBand, EmptyFiguresDrawNothingInAnyPenStyle) {
  // The first move of a rubber band erases the empty figure at the press
  // point; a dot left there would stay on the picture.
  for (TPenStyle Style : {psSolid, psDot, psDash}) {
    SCOPED_TRACE(Style);
    TXorPaper P;
    const std::vector<TColor> Before = P.All();
    P.C->Pen()->SetStyle(Style);
    P.C->Pen()->SetMode(pmNotXor);
    P.C->Brush()->SetStyle(bsClear);
    P.C->Rectangle(5, 5, 5, 5);
    P.C->Ellipse(8, 8, 8, 8);
    P.C->Rectangle(3, 9, 12, 9);
    EXPECT_EQ(P.All(), Before);
  }
}

TEST(CanvasXorBand, NotXorBandOnWhiteShowsThePenColourAndFill) {
  TBitmap B(10, 10);
  TCanvas* C = B.Canvas();
  C->Pen()->SetColor(clBlue);
  C->Brush()->SetColor(clYellow);
  C->Pen()->SetMode(pmNotXor);
  C->Rectangle(1, 1, 9, 9);
  // not (white xor pen) = pen on white; the fill follows the same mix.
  EXPECT_EQ(TColor(C->Pixels[1][1]), clBlue);
  EXPECT_EQ(TColor(C->Pixels[4][4]), clYellow);
  EXPECT_EQ(TColor(C->Pixels[0][0]), clWhite);
}

TEST(CanvasXorBand, BrushCopyTurnsTheColourIntoTheBrush) {
  TBitmap Src(4, 2);
  TCanvas* S = Src.Canvas();
  S->Pixels[0][0] = clRed;
  S->Pixels[1][0] = clWhite;
  S->Pixels[2][0] = clLime;
  S->Pixels[3][0] = clWhite;
  for (Integer X = 0; X < 4; ++X) S->Pixels[X][1] = clBlue;
  TBitmap Dst(8, 8);
  TCanvas* C = Dst.Canvas();
  C->Brush()->SetColor(clYellow);
  C->BrushCopy(TRect(2, 3, 6, 5), &Src, TRect(0, 0, 4, 2), clWhite);
  EXPECT_EQ(TColor(C->Pixels[2][3]), clRed);
  EXPECT_EQ(TColor(C->Pixels[3][3]), clYellow);
  EXPECT_EQ(TColor(C->Pixels[4][3]), clLime);
  EXPECT_EQ(TColor(C->Pixels[5][3]), clYellow);
  EXPECT_EQ(TColor(C->Pixels[3][4]), clBlue);
  EXPECT_EQ(TColor(C->Pixels[1][3]), clWhite);  // outside the target
  EXPECT_EQ(TColor(C->Pixels[6][3]), clWhite);
}

TEST(CanvasXorBand, ArcsRunCounterClockwiseFromTheStartPoint) {
  // The same two points swapped give the other half of the circle.
  TBitmap A(21, 21), B(21, 21);
  A.Canvas()->Brush()->SetColor(clRed);
  B.Canvas()->Brush()->SetColor(clRed);
  A.Canvas()->Pie(0, 0, 20, 20, 0, 10, 20, 10);  // start left, end right: lower half
  B.Canvas()->Pie(0, 0, 20, 20, 20, 10, 0, 10);  // start right, end left: upper half
  EXPECT_EQ(TColor(A.Canvas()->Pixels[10][15]), clRed);
  EXPECT_EQ(TColor(A.Canvas()->Pixels[10][5]), clWhite);
  EXPECT_EQ(TColor(B.Canvas()->Pixels[10][5]), clRed);
  EXPECT_EQ(TColor(B.Canvas()->Pixels[10][15]), clWhite);
  TBitmap Cb(21, 21);
  Cb.Canvas()->Brush()->SetColor(clRed);
  // A chord from the top to the right closes with a straight line: the
  // corner between them stays outside.
  Cb.Canvas()->Chord(0, 0, 20, 20, 10, 0, 20, 10);
  EXPECT_EQ(TColor(Cb.Canvas()->Pixels[5][10]), clRed);
  EXPECT_EQ(TColor(Cb.Canvas()->Pixels[16][4]), clWhite);
}

}  // namespace
