// Colour, light and neighbourhood effects: worked values, channel limits
// and the edges of the blurs.
#include "BrennTestSupport.h"

#include "KxBrennConst.h"
#include "SysUtils.h"

using namespace brenntest;

namespace {

// The tests run colour, light and blur effects on tiny 24-bit bitmaps and compare the resulting
// pixels with values worked out by hand. A ChannelCase holds one row of greys with the expected
// row, and ColourRunCase paints, runs and compares it. The other tests build their bitmaps
// directly and read them back through PixelAt or AllPixels. Many effects change the bitmap in
// place, so comparing two of them needs two equal bitmaps. Posterize, Blend, Blend2 and Solarize
// instead create their destination through a pointer that starts as null, and the test then owns
// that bitmap through a unique_ptr.
struct ChannelCase {
  const char* Name;
  void (*Effect)(TBitmap*);
  std::vector<int> In, Out;
};

void ColourRunCase(const ChannelCase& C) {
  SCOPED_TRACE(C.Name);
  std::vector<Rgb> P;
  for (int V : C.In) P.push_back(Grey(V));
  auto B = Bmp24(int(P.size()), 1, P);
  C.Effect(B.get());
  // The length of Out ends the loop, so Out must not be longer than In, which sets the width of
  // the bitmap.
  for (size_t I = 0; I < C.Out.size(); ++I) EXPECT_EQ(PixelAt(B.get(), int(I), 0), Grey(C.Out[I])) << "pixel " << I;
}

TEST(PaintFXColourTest, PerChannelEffectsGiveTheirWorkedValues) {
  // Contrast at 255 doubles the distance from 127: 100 lies 27 below and gives 73, while 200 lies
  // 73 above, and 273 is limited to 255. The SplitLight value agrees with a quarter sine wave, 255
  // * sin(128 / 255 * 90 degrees) = 180.8. Mosaic 2 spreads the first pixel of each pair, and the
  // last pixel, having no partner, keeps its 3.
  const ChannelCase Cases[] = {
      {"Contrast 255", [](TBitmap* B) { TKxPaintFX::Contrast(B, 255); }, {128, 100, 200, 127}, {129, 73, 255, 127}},
      {"Lightness 255", [](TBitmap* B) { TKxPaintFX::Lightness(B, 255); }, {0, 77, 255}, {255, 255, 255}},
      {"Darkness 255", [](TBitmap* B) { TKxPaintFX::Darkness(B, 255); }, {0, 77, 255}, {0, 0, 0}},
      {"SplitLight 1", [](TBitmap* B) { TKxPaintFX::SplitLight(B, 1); }, {0, 255, 128}, {0, 255, 181}},
      {"Invert", [](TBitmap* B) { TKxPaintFX::Invert(B); }, {0, 55}, {255, 200}},
      {"Mosaic 1", [](TBitmap* B) { TKxPaintFX::Mosaic(B, 1); }, {1, 2, 3}, {1, 2, 3}},
      {"Mosaic 2", [](TBitmap* B) { TKxPaintFX::Mosaic(B, 2); }, {1, 2, 3}, {1, 1, 3}},
      {"Spray 0", [](TBitmap* B) { TKxPaintFX::Spray(B, 0); }, {5, 6, 7}, {5, 6, 7}},
  };
  for (const ChannelCase& C : Cases) ColourRunCase(C);
}

TEST(PaintFXColourTest, GrayScaleWeighsTheChannelsAndRoundsHalvesToEven) {
  auto B = Bmp24(2, 1, {{100, 50, 200}, {5, 0, 0}});
  TKxPaintFX::GrayScale(B.get());
  // The sum is 81.5, halfway between 81 and 82, and goes to the even neighbour.
  EXPECT_EQ(PixelAt(B.get(), 0, 0), Grey(82));  // 30 + 29.5 + 22
  EXPECT_EQ(PixelAt(B.get(), 1, 0), Grey(2));   // 1.5 rounds to 2
}

TEST(PaintFXColourTest, ChannelFiltersUseExclusiveBounds) {
  auto B = Bmp24(5, 1, {{0, 9, 9}, {1, 9, 9}, {128, 9, 9}, {254, 9, 9}, {255, 9, 9}});
  auto X = Bmp24(5, 1, {{0, 9, 9}, {1, 9, 9}, {128, 9, 9}, {254, 9, 9}, {255, 9, 9}});
  TKxPaintFX::FilterRed(B.get(), 0, 255);
  TKxPaintFX::FilterXRed(X.get(), 0, 255);
  // A red of 0 or 255 equals a bound and so falls outside, while 1 and 254 are still inside and
  // become 255. FilterRed clears green and blue; FilterXRed leaves them at 9.
  const int Want[] = {0, 255, 255, 255, 0};
  for (int I = 0; I < 5; ++I) {
    EXPECT_EQ(PixelAt(B.get(), I, 0), (Rgb{Want[I], 0, 0}));
    EXPECT_EQ(PixelAt(X.get(), I, 0), (Rgb{Want[I], 9, 9}));
  }
}

TEST(PaintFXColourTest, ValuesAboveTheByteRangeAreLimitedNotWrapped) {
  auto K = Bmp24(2, 1, {{200, 7, 7}, {100, 7, 7}});
  // Red is multiplied by the factor, 200 * 2 = 400 and 100 * 2 = 200, and the other two channels
  // are cleared.
  TKxPaintFX::KeepRed(K.get(), 2.0f);
  EXPECT_EQ(PixelAt(K.get(), 0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(PixelAt(K.get(), 1, 0), (Rgb{200, 0, 0}));

  auto P = Bmp24(4, 1, {Grey(255), Grey(149), Grey(150), Grey(250)});
  TBitmap* Out = nullptr;
  // Each channel is divided by 100, rounded and multiplied back: 149 / 100 = 1.49 gives 100, and
  // 255 / 100 = 2.55 gives the 300 that needs limiting.
  TKxPaintFX::Posterize(P.get(), Out, 100);
  std::unique_ptr<TBitmap> Own(Out);
  ASSERT_NE(Out, nullptr);
  // 300 is limited to 255; 1.5 and 2.5 round to 2.
  EXPECT_EQ(AllPixels(Out), (std::vector<Rgb>{Grey(255), Grey(100), Grey(200), Grey(200)}));

  auto A = Bmp24(1, 1, {Grey(10)});
  auto C = Bmp24(1, 1, {Grey(200)});
  TBitmap* Bl = nullptr;
  TKxPaintFX::Blend(A.get(), C.get(), Bl, 2.0f);  // -10 + 400
  std::unique_ptr<TBitmap> OwnBl(Bl);
  EXPECT_EQ(PixelAt(Bl, 0, 0), Grey(255));

  // The shadow step adds one to a source channel of 255.
  std::vector<Rgb> Px(25, Rgb{0, 0, 50});
  // Index 24 is pixel (4, 4). In a 5 x 5 image (0, 0) is the one pixel with a partner four to the
  // right and four down, so it alone takes the colour, and (1, 1) keeps its own. Red and green
  // would turn to 0 if 256 wrapped.
  Px[24] = {255, 255, 0};
  auto S = Bmp24(5, 5, Px);
  TKxPaintFX::ShadowUpLeft(S.get());
  EXPECT_EQ(PixelAt(S.get(), 0, 0), (Rgb{255, 255, 1}));
  EXPECT_EQ(PixelAt(S.get(), 1, 1), (Rgb{0, 0, 50}));
}

TEST(PaintFXColourTest, PosterizeByZeroRaisesAndCreatesNothing) {
  auto P = Bmp24(2, 2, {Grey(80)});
  TBitmap* Out = nullptr;
  EXPECT_THROW(TKxPaintFX::Posterize(P.get(), Out, 0), EKxPaintFXError);
  // The error has to come before the destination is created; the test has no owner for a bitmap
  // left in Out.
  EXPECT_EQ(Out, nullptr);
  EXPECT_EQ(PixelAt(P.get(), 1, 1), Grey(80));
}

TEST(PaintFXColourTest, BlendsRoundHalvesToEvenAndBlend2KeysOnWhite) {
  auto A = Bmp24(3, 1, {Grey(10), Grey(10), Grey(60)});
  auto B = Bmp24(3, 1, {Grey(21), Grey(19), Grey(255)});
  TBitmap* D = nullptr;
  TKxPaintFX::Blend(A.get(), B.get(), D, 0.5f);
  std::unique_ptr<TBitmap> OwnD(D);
  // The halves are 15.5, 14.5 and 157.5. The middle one tells the rounding rules apart: half-up
  // would give 15, half-to-even gives 14.
  EXPECT_EQ(AllPixels(D), (std::vector<Rgb>{Grey(16), Grey(14), Grey(158)}));
  TBitmap* D2 = nullptr;
  TKxPaintFX::Blend2(A.get(), B.get(), D2, 0.0f);
  std::unique_ptr<TBitmap> OwnD2(D2);
  // An amount of 0 yields the first source, except where the second is white: the third pixel is
  // 255 and not 60.
  EXPECT_EQ(AllPixels(D2), (std::vector<Rgb>{Grey(10), Grey(10), Grey(255)}));
}

TEST(PaintFXColourTest, SolarizeInvertsBrightPixelsIntoANewDestination) {
  auto S = Bmp24(2, 1, {Grey(150), Grey(50)});
  TBitmap* D = nullptr;
  TKxPaintFX::Solarize(S.get(), D, 100);
  std::unique_ptr<TBitmap> Own(D);
  ASSERT_NE(D, nullptr);
  // 150 is above the threshold of 100 and becomes 255 - 150 = 105; 50 is below it and is copied.
  EXPECT_EQ(AllPixels(D), (std::vector<Rgb>{Grey(105), Grey(50)}));
  EXPECT_EQ(AllPixels(S.get()), (std::vector<Rgb>{Grey(150), Grey(50)}));
}

TEST(PaintFXColourTest, ExtractColorBlackensTheRestAndMakesItTransparent) {
  auto B = Bmp24(2, 1, {{255, 0, 0}, {1, 2, 3}});
  TKxPaintFX::ExtractColor(B.get(), clRed);
  EXPECT_EQ(AllPixels(B.get()), (std::vector<Rgb>{{255, 0, 0}, {0, 0, 0}}));
  EXPECT_TRUE(B->GetTransparent());
  // The mask compares the three colour bytes and ignores whatever the top byte of the TColor
  // holds.
  EXPECT_EQ(B->GetTransparentColor() & 0xFFFFFF, clBlack);
}

TEST(PaintFXBlurTest, SplitBlurWiderThanTheImageStaysInside) {
  auto B = Bmp24(2, 2, {Grey(0), Grey(40), Grey(80), Grey(120)});
  EXPECT_NO_THROW(TKxPaintFX::SplitBlur(B.get(), 5));
  // The reach of 5 is cut back to the image edges, so the samples for (0, 0) are the four pixels
  // themselves: (0 + 40 + 80 + 120) / 4 = 60.
  EXPECT_EQ(PixelAt(B.get(), 0, 0), Grey(60));
}

TEST(PaintFXBlurTest, GaussianBlurOfZeroIsOneSplitBlurOfThree) {
  // Pixel (x, y) holds 5 * (7y + x), at most 240, so the ramp stays within a byte.
  auto A = Ramp24(7, 7, 0, 5);
  auto B = Ramp24(7, 7, 0, 5);
  TKxPaintFX::GaussianBlur(A.get(), 0);
  TKxPaintFX::SplitBlur(B.get(), 3);
  EXPECT_EQ(AllPixels(A.get()), AllPixels(B.get()));
  // (0, 0) averages itself, (3, 0), (0, 3) and (3, 3): 0, 15, 105, 120.
  EXPECT_EQ(PixelAt(B.get(), 0, 0), Grey(60));
}

TEST(PaintFXBlurTest, SmoothAveragesNeighboursAndKeepsTheCorners) {
  auto B = Ramp24(3, 3);  // 0 .. 80
  TKxPaintFX::Smooth(B.get(), 0);
  EXPECT_EQ(PixelAt(B.get(), 1, 1), Grey(40));  // (30 + 50 + 10 + 70) / 4
  // A missing left neighbour is replaced by the pixel itself, and 130 / 4 = 32.5 loses its
  // fraction.
  EXPECT_EQ(PixelAt(B.get(), 0, 1), Grey(32));  // itself, right, above, below: 30 40 0 60
  EXPECT_EQ(PixelAt(B.get(), 0, 0), Grey(0));
  EXPECT_EQ(PixelAt(B.get(), 2, 2), Grey(80));
}

TEST(PaintFXBlurTest, EmbossMixesWithTheInvertedPixelThreeRightOneDown) {
  auto B = Ramp24(4, 2);  // row 1: 40 50 60 70
  TBitmap* Bp = B.get();
  TKxPaintFX::Emboss(Bp);
  // In a 4 x 2 image (0, 0) is the only pixel with a partner three right and one down, namely the
  // 70 at (3, 1), so it is the only one that changes.
  EXPECT_EQ(PixelAt(B.get(), 0, 0), Grey(92));  // (255 - 70 + 0) >> 1
  EXPECT_EQ(PixelAt(B.get(), 1, 0), Grey(10));  // outside the sweep
  EXPECT_EQ(PixelAt(B.get(), 0, 1), Grey(40));
}

TEST(PaintFXMaskTest, SemiOpaqueKeepsTheOddChequerAndTraceMarksTheEdge) {
  auto S = Bmp24(3, 3, {Grey(100)});
  auto D = Bmp24(3, 3, {Grey(7)});
  TKxPaintFX::SemiOpaque(S.get(), D.get());
  // A source pixel is taken where x + y is odd, so (1, 0) is replaced and (1, 1) keeps the
  // destination colour.
  EXPECT_EQ(PixelAt(D.get(), 1, 0), Grey(100));
  EXPECT_EQ(PixelAt(D.get(), 1, 1), Grey(7));

  auto T = Bmp24(4, 2, {{255, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 0, 255}, {255, 0, 0}, {255, 0, 0},
                        {0, 0, 255}, {0, 0, 255}});
  TKxPaintFX::Trace(T.get(), 1);
  // The colour changes between columns 1 and 2, and the mark goes on the left side of that edge.
  EXPECT_EQ(PixelAt(T.get(), 1, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(T.get(), 0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(PixelAt(T.get(), 2, 0), (Rgb{0, 0, 255}));
}

TEST(PaintFXRandomTest, SprayWithAFixedSeedRepeatsItsOutput) {
  auto A = Ramp24(6, 6, 0, 7);
  auto B = Ramp24(6, 6, 0, 7);
  RandSeed = 1234;
  TKxPaintFX::Spray(A.get(), 3);
  // RandSeed is global and moves on with each random draw, so it must be set again for the second
  // run to see the same sequence.
  RandSeed = 1234;
  TKxPaintFX::Spray(B.get(), 3);
  EXPECT_EQ(AllPixels(A.get()), AllPixels(B.get()));
  // Without this check a Spray that did nothing would pass as repeatable.
  EXPECT_NE(AllPixels(A.get()), AllPixels(Ramp24(6, 6, 0, 7).get()));
}

}  // namespace
