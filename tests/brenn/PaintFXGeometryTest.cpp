// The geometric transforms of the effects library on small fixtures, with
// results worked out by hand from the fixed-point and rounding steps.
#include "BrennTestSupport.h"

#include "KxBrennConst.h"

using namespace brenntest;

namespace {

// Small bitmaps go through the resizing, bending, turning and tiling effects, and the results are
// checked against hand-worked pixels, the source itself or, for SmoothResize, a second calculation
// in GeometrySmoothReference. Flips, mirrors, Wave and MakeSeamlessClip rewrite the bitmap they
// are given, while the others fill a separate destination. Ramp24 fixtures give neighbouring
// pixels different values, so a pixel that lands in the wrong place shows. Uniform fixtures serve
// where only the set of written pixels matters. Unusable input has to raise EKxPaintFXError before
// anything is written.
TEST(PaintFXSmoothResizeTest, GoldenBlendsOfATwoByTwoSourceIntoFourByFour) {
  auto S = Bmp24(2, 2, {{0, 0, 0}, {100, 100, 100}, {200, 200, 200}, {40, 40, 40}});
  auto D = Bmp24(4, 4);
  TBitmap* Sp = S.get();
  TBitmap* Dp = D.get();
  TKxPaintFX::SmoothResize(Sp, Dp);
  // Scales of 8192: (1, 1) weighs 18432, 6144, 6144, 2048; (3, 3) 2048, 6144, 6144, 18432.
  EXPECT_EQ(PixelAt(D.get(), 1, 1), Grey(58));
  // 100 * 6144 + 200 * 6144 + 40 * 18432 = 2580480, and shifting right by 15 turns 78.75 into 78.
  // At (1, 1) the sum is 1925120, or 58.75, which gives 58.
  EXPECT_EQ(PixelAt(D.get(), 3, 3), Grey(78));
  EXPECT_EQ(PixelAt(D.get(), 0, 0), Grey(0));
  EXPECT_EQ(D->GetPixelFormat(), pf24bit);
}

// The fixed-point steps written out plainly, pixel by pixel.
Rgb GeometrySmoothReference(TBitmap* S, int DW, int DH, int X, int Y) {
  const uint32_t SW = uint32_t(S->GetWidth()), SH = uint32_t(S->GetHeight());
  // The steps carry 15 fraction bits: from 2 to 4 pixels the step is 32768 / 4 = 8192, a quarter
  // pixel. The source needs at least one pixel each way, since SW - 1 is unsigned, and the target
  // sizes must not be 0.
  const uint32_t XS = ((SW - 1) << 15) / uint32_t(DW), YS = ((SH - 1) << 15) / uint32_t(DH);
  const uint32_t Sy = uint32_t(Y) * YS, Sx = uint32_t(X) * XS;
  // As Y is below DH, R0 stays at or below SH - 2 when there are several rows, so R0 + 1 is inside
  // the image. With a single row the test is 0 < 0, and R1 stays on R0.
  const uint32_t R0 = Sy >> 15, R1 = (Sy >> 16) < SH - 1 ? R0 + 1 : R0;
  const uint32_t Fy = Sy & 0x7FFF, W1 = 0x8000 - Fy, Col = Sx >> 15, Fx = Sx & 0x7FFF;
  // Z1 and Z3 are found by subtraction, not by their own multiplication, so the four weights
  // always add up to exactly 0x8000. Rounding therefore cannot darken an even area: v * 0x8000 >>
  // 15 is v again.
  const uint32_t Z2 = (Fx * W1) >> 15, Z1 = W1 - Z2, Z4 = (Fx * Fy) >> 15, Z3 = Fy - Z4;
  // At the last column the right-hand neighbour is the column itself, which matters for a source
  // one pixel wide.
  const uint32_t C1 = Col + 1 < SW ? Col + 1 : Col;
  // The pointer to member lets one sum serve red, green and blue. The largest sum, 255 * 0x8000,
  // fits easily in 32 bits.
  auto Ch = [&](int (Rgb::*M)) {
    return int((uint32_t(PixelAt(S, int(Col), int(R0)).*M) * Z1 + uint32_t(PixelAt(S, int(C1), int(R0)).*M) * Z2 +
                uint32_t(PixelAt(S, int(Col), int(R1)).*M) * Z3 + uint32_t(PixelAt(S, int(C1), int(R1)).*M) * Z4) >>
               15);
  };
  return {Ch(&Rgb::R), Ch(&Rgb::G), Ch(&Rgb::B)};
}

TEST(PaintFXSmoothResizeTest, EveryPixelFollowsTheFixedPointSteps) {
  std::vector<Rgb> P;
  // The multipliers are odd, so within each channel the 35 pixels all have different values, and a
  // swapped channel or a wrong neighbour changes the result.
  for (int I = 0; I < 7 * 5; ++I) P.push_back({(I * 73) % 256, (I * 151 + 9) % 256, (I * 29 + 200) % 256});
  auto S = Bmp24(7, 5, P);
  // The sizes enlarge both ways, shrink both ways, and reduce one side to a single pixel. Naming
  // pair in the first entry lets the compiler deduce the type of the others.
  for (auto [DW, DH] : {std::pair{11, 9}, {3, 2}, {7, 1}, {1, 6}}) {
    SCOPED_TRACE(std::to_string(DW) + "x" + std::to_string(DH));
    auto D = Bmp24(DW, DH);
    TBitmap* Sp = S.get();
    TBitmap* Dp = D.get();
    TKxPaintFX::SmoothResize(Sp, Dp);
    for (int Y = 0; Y < DH; ++Y)
      for (int X = 0; X < DW; ++X) ASSERT_EQ(PixelAt(D.get(), X, Y), GeometrySmoothReference(S.get(), DW, DH, X, Y));
  }
}

TEST(PaintFXSmoothResizeTest, OnePixelSourceFillsAndSameSizeIsAnExactCopy) {
  auto One = Bmp24(1, 1, {{12, 34, 56}});
  auto D = Bmp24(3, 2);
  TBitmap* Sp = One.get();
  TBitmap* Dp = D.get();
  // A source size of 1 makes both steps 0, so all four samples are the same pixel.
  TKxPaintFX::SmoothResize(Sp, Dp);
  for (const Rgb& P : AllPixels(D.get())) EXPECT_EQ(P, (Rgb{12, 34, 56}));

  auto S = Ramp24(5, 4, 3, 11);
  auto Same = Bmp24(5, 4);
  Sp = S.get();
  Dp = Same.get();
  // The general steps would not give a copy here: for 5 to 5 columns the step is 4 * 32768 / 5 =
  // 26214, less than a whole pixel. Equal sizes therefore need a case of their own.
  TKxPaintFX::SmoothResize(Sp, Dp);
  EXPECT_EQ(AllPixels(Same.get()), AllPixels(S.get()));
}

TEST(PaintFXSmoothResizeTest, EmptyOrWrongFormatBitmapsRaiseAndKeepTheDestination) {
  auto S = Ramp24(3, 3);
  auto Empty = std::make_unique<TBitmap>();
  // The format is made valid so that the missing size is what raises the error.
  Empty->SetPixelFormat(pf24bit);
  auto D = Bmp24(2, 2, {{9, 9, 9}});
  TBitmap* Sp = S.get();
  TBitmap* Ep = Empty.get();
  TBitmap* Dp = D.get();
  EXPECT_THROW(TKxPaintFX::SmoothResize(Sp, Ep), EKxPaintFXError);
  EXPECT_THROW(TKxPaintFX::SmoothResize(Ep, Dp), EKxPaintFXError);
  D->SetPixelFormat(pf32bit);
  EXPECT_THROW(TKxPaintFX::SmoothResize(Sp, Dp), EKxPaintFXError);
  // Going back to 24 bits lets the pixel be read as before; its 9 also has to survive both format
  // changes.
  D->SetPixelFormat(pf24bit);
  EXPECT_EQ(PixelAt(D.get(), 1, 1), Grey(9));
}

TEST(PaintFXGeometryTest, ZeroAmountsRaiseAClearErrorAndChangeNothing) {
  auto B = Ramp24(6, 6);
  // Wave and MakeSeamlessClip work on B itself, so the snapshot must be taken before the calls.
  const auto Before = AllPixels(B.get());
  auto D = Bmp24(6, 6, {{1, 2, 3}});
  TBitmap* Bp = B.get();
  TBitmap* Dp = D.get();
  EXPECT_THROW(TKxPaintFX::Wave(Bp, 0, 1, 0), EKxPaintFXError);
  EXPECT_THROW(TKxPaintFX::Twist(Bp, Dp, 0), EKxPaintFXError);
  EXPECT_THROW(TKxPaintFX::FishEye(Bp, Dp, 0), EKxPaintFXError);
  EXPECT_THROW(TKxPaintFX::MakeSeamlessClip(Bp, 0), EKxPaintFXError);
  EXPECT_EQ(AllPixels(B.get()), Before);
  EXPECT_EQ(PixelAt(D.get(), 2, 2), (Rgb{1, 2, 3}));
}

TEST(PaintFXGeometryTest, FishEyeKeepsThePixelOnTheRimAndSamplesInside) {
  auto S = Bmp24(4, 4, {Grey(100)});
  auto D = Bmp24(4, 4, {{255, 0, 0}});
  TBitmap* Sp = S.get();
  TBitmap* Dp = D.get();
  // The source is uniform, so wherever a sample is taken it gives 100. What is tested is which
  // pixels get written: (1, 2) is 1 from the centre and inside, and (0, 2) is exactly 2 away and
  // keeps its red.
  TKxPaintFX::FishEye(Sp, Dp, 0.5f);  // radius 2 around (2, 2)
  EXPECT_EQ(PixelAt(D.get(), 0, 2), (Rgb{255, 0, 0}));  // r = radius
  EXPECT_EQ(PixelAt(D.get(), 2, 2), Grey(100));
  EXPECT_EQ(PixelAt(D.get(), 1, 2), Grey(100));
}

TEST(PaintFXGeometryTest, RotateByZeroAndTwistOfAUniformImageReproduceTheSource) {
  auto S = Ramp24(5, 4, 7, 9);
  auto D = Bmp24(5, 4);
  TBitmap* Sp = S.get();
  TBitmap* Dp = D.get();
  TKxPaintFX::SmoothRotate(Sp, Dp, 1, 3, 0.0f);
  EXPECT_EQ(AllPixels(D.get()), AllPixels(S.get()));

  auto U = Bmp24(5, 5, {Grey(77)});
  auto Small = Bmp24(3, 3, {Grey(1)});  // smaller than the source: the loops stay inside
  Sp = U.get();
  Dp = Small.get();
  // Small starts at 1, so a pixel that Twist skipped would not be 77.
  TKxPaintFX::Twist(Sp, Dp, 3);
  for (const Rgb& P : AllPixels(Small.get())) EXPECT_EQ(P, Grey(77));
}

TEST(PaintFXGeometryTest, FlipsMirrorsAndTurnsMovePixelsWhereTheySay) {
  // 3 x 2: values 0 10 20 / 30 40 50.
  auto B = Ramp24(3, 2);
  TKxPaintFX::FlipDown(B.get());
  EXPECT_EQ(AllPixels(B.get()), (std::vector<Rgb>{Grey(30), Grey(40), Grey(50), Grey(0), Grey(10), Grey(20)}));
  // This works on the already flipped bitmap, so the two flips together are a half turn: 0 to 50
  // read backwards.
  TKxPaintFX::FlipRight(B.get());
  EXPECT_EQ(AllPixels(B.get()), (std::vector<Rgb>{Grey(50), Grey(40), Grey(30), Grey(20), Grey(10), Grey(0)}));

  auto M = Ramp24(3, 2);
  // The left side is copied over the right; with an odd width the middle column has no partner and
  // keeps its 10 and 40.
  TKxPaintFX::MirrorRight(M.get());
  EXPECT_EQ(AllPixels(M.get()), (std::vector<Rgb>{Grey(0), Grey(10), Grey(0), Grey(30), Grey(40), Grey(30)}));
  // The top row replaces the bottom one, so (1, 1) changes from 40 to the 10 above it.
  TKxPaintFX::MirrorDown(M.get());
  EXPECT_EQ(PixelAt(M.get(), 1, 1), Grey(10));

  auto S = Ramp24(3, 2);
  auto L = std::make_unique<TBitmap>();
  auto R = std::make_unique<TBitmap>();
  // L and R start without a size; the turns have to give them the source's height as width and its
  // width as height.
  TKxPaintFX::Turn(S.get(), L.get());
  TKxPaintFX::TurnRight(S.get(), R.get());
  ASSERT_EQ(L->GetWidth(), 2);
  ASSERT_EQ(L->GetHeight(), 3);
  // Counter-clockwise: (x, y) goes to (y, W - 1 - x); clockwise to (H - 1 - y, x).
  EXPECT_EQ(AllPixels(L.get()), (std::vector<Rgb>{Grey(20), Grey(50), Grey(10), Grey(40), Grey(0), Grey(30)}));
  EXPECT_EQ(AllPixels(R.get()), (std::vector<Rgb>{Grey(30), Grey(0), Grey(40), Grey(10), Grey(50), Grey(20)}));
}

TEST(PaintFXGeometryTest, ShakeMovesEvenRowsLeftAndOddRowsRightUnlessTheShiftIsTooLarge) {
  auto S = Ramp24(4, 2);
  auto D = Bmp24(4, 2);
  TKxPaintFX::Shake(S.get(), D.get(), 0.25f);
  // 0.25 of the width of 4 is a shift of one pixel. The place left free at the end of a row
  // repeats the edge pixel, 30 in row 0 and 40 in row 1.
  EXPECT_EQ(AllPixels(D.get()), (std::vector<Rgb>{Grey(10), Grey(20), Grey(30), Grey(30), Grey(40), Grey(40),
                                                   Grey(50), Grey(60)}));
  auto Copy = Bmp24(4, 2);
  TKxPaintFX::Shake(S.get(), Copy.get(), 0.9f);
  EXPECT_EQ(AllPixels(Copy.get()), AllPixels(S.get()));
}

TEST(PaintFXGeometryTest, SeamlessClipWithALargeDivisorOnlyCopiesTheEdges) {
  auto B = Ramp24(3, 3);
  TBitmap* Bp = B.get();
  // The order of the two copies decides the corner: (2, 0) first becomes 80 from row 2 and then 60
  // from pixel 0 of its own row.
  TKxPaintFX::MakeSeamlessClip(Bp, 10);
  // Row 0 takes row 2 (60 70 80), then pixel 2 of every row takes pixel 0.
  EXPECT_EQ(AllPixels(B.get()), (std::vector<Rgb>{Grey(60), Grey(70), Grey(60), Grey(30), Grey(40), Grey(30),
                                                   Grey(60), Grey(70), Grey(60)}));
}

TEST(PaintFXGeometryTest, WaveOfAnUnknownStyleWritesRowsBackUnshifted) {
  auto B = Ramp24(3, 6, 0, 5);
  // Pixel 0 of row y starts as 15y. Working from row 3 down to row 1 reads each row before it is
  // overwritten; in the other direction row 1 would be carried through all of them.
  TKxPaintFX::Wave(B.get(), 1, 0, 3);
  // Rows 3 down to 1 land one row lower: row 4 = old row 3, row 2 = old row 1.
  EXPECT_EQ(PixelAt(B.get(), 0, 4), Grey(45));
  EXPECT_EQ(PixelAt(B.get(), 0, 2), Grey(15));
  EXPECT_EQ(PixelAt(B.get(), 0, 1), Grey(15));
  EXPECT_EQ(PixelAt(B.get(), 0, 5), Grey(75));
}

TEST(PaintFXGeometryTest, TileOfAmountOneAndSplitRoundOfZeroAreCopies) {
  auto S = Ramp24(5, 5, 0, 3);
  auto D = Bmp24(5, 5);
  // With an amount of 1 there is a single tile, as large as the source.
  TKxPaintFX::Tile(S.get(), D.get(), 1);
  EXPECT_EQ(AllPixels(D.get()), AllPixels(S.get()));
  auto D2 = Bmp24(5, 5);
  TKxPaintFX::SplitRound(S.get(), D2.get(), 0, mbSplitRound);
  EXPECT_EQ(AllPixels(D2.get()), AllPixels(S.get()));
}

}  // namespace
