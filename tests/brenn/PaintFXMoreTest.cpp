// Folding, squeezing, masks and the triangle pattern on small fixtures.
#include "BrennTestSupport.h"

#include "KxBrennConst.h"

using namespace brenntest;

namespace {

// Two-source folds, squeezing, chequer and fractal masks and the triangle pattern run on images of
// a few pixels, mostly with marker values such as 7 in the destination that reveal which pixels an
// effect leaves alone. Full pixel lists are compared where the result can be worked out by hand,
// and single pixels elsewhere.
TEST(PaintFXFoldTest, FoldRightMirrorsTheFirstSourceOverTheSecond) {
  auto A = Bmp24(4, 1, {Grey(10), Grey(11), Grey(12), Grey(13)});
  auto B = Bmp24(4, 1, {Grey(20), Grey(21), Grey(22), Grey(23)});
  auto D = Bmp24(1, 1);
  TKxPaintFX::FoldRight(A.get(), B.get(), D.get(), 0.25f);  // fold line at 1
  // Columns 0 and 1 show the second source. Column 2 mirrors about 1 to column 0 of the first, 10;
  // column 3 would mirror to -1, so it keeps its own 13.
  EXPECT_EQ(AllPixels(D.get()), (std::vector<Rgb>{Grey(20), Grey(21), Grey(10), Grey(13)}));
}

TEST(PaintFXFoldTest, SqueezeKeepsThePixelsOutsideTheRowRectangles) {
  // The ramp runs from 100 to 170, so no squeezed pixel can be mistaken for the marker 7.
  auto S = Ramp24(4, 2, 100, 10);
  auto D = Bmp24(4, 2, {Grey(7)});
  TKxPaintFX::SqueezeHor(S.get(), D.get(), 1, mbHor);
  for (int Y = 0; Y < 2; ++Y) {
    EXPECT_EQ(PixelAt(D.get(), 0, Y), Grey(7));
    EXPECT_EQ(PixelAt(D.get(), 3, Y), Grey(7));
    EXPECT_NE(PixelAt(D.get(), 1, Y), Grey(7));
  }
  // lbContrast is a constant from another group and not a squeeze mode, so it must be refused.
  EXPECT_THROW(TKxPaintFX::SqueezeHor(S.get(), D.get(), 1, lbContrast), EKxPaintFXError);
}

TEST(PaintFXMaskTest, QuartoOpaqueKeepsEvenRowsOddColumns) {
  auto S = Bmp24(3, 3, {Grey(100)});
  auto D = Bmp24(3, 3, {Grey(7)});
  TKxPaintFX::QuartoOpaque(S.get(), D.get());
  EXPECT_EQ(AllPixels(D.get()),
            (std::vector<Rgb>{Grey(7), Grey(100), Grey(7), Grey(7), Grey(7), Grey(7), Grey(7), Grey(100), Grey(7)}));
}

TEST(PaintFXMaskTest, SpotLightBlackensOutsideTheEllipseAndMandelbrotMasksTheImage) {
  auto B = Bmp24(8, 8, {Grey(200)});
  TKxPaintFX::SpotLight(B.get(), 0, TRect(1, 1, 7, 7));
  EXPECT_EQ(PixelAt(B.get(), 0, 0), Grey(0));
  EXPECT_EQ(PixelAt(B.get(), 4, 4), Grey(200));

  auto M = Ramp24(4, 4);
  // The mask of factor 0 must leave M intact, since the next call works on the same bitmap.
  TKxPaintFX::MaskMandelbrot(M.get(), 0);  // all white: nothing masked
  EXPECT_EQ(AllPixels(M.get()), AllPixels(Ramp24(4, 4).get()));
  TKxPaintFX::MaskMandelbrot(M.get(), 65);  // all black
  for (const Rgb& P : AllPixels(M.get())) EXPECT_EQ(P, Grey(0));
}

TEST(PaintFXPatternTest, TrianglesRepeatTheColourBetweenTheirStepColumns) {
  auto B = Ramp24(6, 1);
  TKxPaintFX::Triangles(B.get(), 1);  // raised to 5: steps 5 and 4 in row 0
  // Column 1 is a step and its 10 fills columns 2 to 4, up to the next step at column 5.
  EXPECT_EQ(AllPixels(B.get()), (std::vector<Rgb>{Grey(0), Grey(10), Grey(10), Grey(10), Grey(10), Grey(50)}));
}

}  // namespace
