// Generated patterns and displacements: worked offsets, the fractal
// counts and the ends of the ripple and texture loops.
#include "BrennTestSupport.h"

#include "KxBrennConst.h"

using namespace brenntest;

namespace {

// Marbles, plasma, fractals, ripples, textures and the height map are checked for where they move
// pixels and for whether their loops end on extreme amounts. Ramps make each displacement readable
// as a source position. Marble creates its destination, Plasma fills one that it is given, and the
// ripples, textures and HeightMap rewrite their own input. Amounts that are too small are either
// raised to a minimum, refused with an error or treated as nothing to do, depending on the effect.
TEST(PaintFXPatternTest, MarbleOfTurbulenceOneShiftsByTheScale) {
  auto S = Ramp24(4, 4);
  TBitmap* D = nullptr;
  TKxPaintFX::Marble(S.get(), D, 2.0f, 1);
  std::unique_ptr<TBitmap> Own(D);
  ASSERT_NE(D, nullptr);
  // Source pixel (0, 0) lands two right and two down. Places that receive nothing keep the source
  // colour, as (1, 1) shows.
  EXPECT_EQ(PixelAt(D, 2, 2), PixelAt(S.get(), 0, 0));
  EXPECT_EQ(PixelAt(D, 3, 3), PixelAt(S.get(), 1, 1));
  EXPECT_EQ(PixelAt(D, 1, 1), PixelAt(S.get(), 1, 1));  // nothing lands there
}

TEST(PaintFXPatternTest, MarbleWithZeroScaleOrTurbulenceRaisesAndCreatesNothing) {
  auto S = Ramp24(4, 4);
  TBitmap* D = nullptr;
  EXPECT_THROW(TKxPaintFX::Marble3(S.get(), D, 0.0f, 4), EKxPaintFXError);
  EXPECT_THROW(TKxPaintFX::Marble8(S.get(), D, 1.0f, 0), EKxPaintFXError);
  // Both errors must come before a bitmap is created, because D has no owner here.
  EXPECT_EQ(D, nullptr);
}

TEST(PaintFXPatternTest, PlasmaOverAZeroBlueChannelMovesUpByTheAmplitude) {
  auto S = Ramp24(2, 8);
  auto Drive = Bmp24(2, 8, {{9, 9, 0}});
  auto D = Bmp24(2, 8, {{1, 2, 3}});
  TKxPaintFX::Plasma(S.get(), Drive.get(), D.get(), 1.0f, 1.0f);  // raised to 5 and 10
  // With blue at 0 each pixel is read five rows further down: row 0 takes row 5 and row 2 takes
  // row 7. Row 3 would need row 8 of an image with rows 0 to 7, so the destination keeps its old
  // colour.
  EXPECT_EQ(PixelAt(D.get(), 1, 0), PixelAt(S.get(), 1, 5));
  EXPECT_EQ(PixelAt(D.get(), 0, 2), PixelAt(S.get(), 0, 7));
  EXPECT_EQ(PixelAt(D.get(), 0, 3), (Rgb{1, 2, 3}));
}

TEST(PaintFXPatternTest, MandelbrotFactorsGiveAllWhiteOrAllBlack) {
  auto W = Bmp24(6, 5);
  auto B = Bmp24(6, 5);
  TKxPaintFX::Mandelbrot(W.get(), 0);
  TKxPaintFX::Mandelbrot(B.get(), 65);
  for (const Rgb& P : AllPixels(W.get())) EXPECT_EQ(P, Grey(255));
  for (const Rgb& P : AllPixels(B.get())) EXPECT_EQ(P, Grey(0));
}

TEST(PaintFXPatternTest, MandelJuliaUsesOnlyItsPaletteAndAtLeastSixteenSteps) {
  std::vector<Rgb> Palette;
  for (int I = 0; I < 16; ++I) {
    TColor C = PaletteColor16(I);
    // A TColor keeps red in its lowest byte, then green, then blue.
    Palette.push_back({C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF});
  }
  EXPECT_EQ(PaletteColor16(16), 0xFFFFFF);
  // A long limit lets late escapes round to one past the palette.
  auto M = Bmp24(48, 40);
  // The last argument is true here and false below, so both variants are run.
  TKxPaintFX::DrawMandelJulia(M.get(), -2.0f, -1.25f, 1.25f, 1.25f, 64, true);
  for (const Rgb& P : AllPixels(M.get()))
    EXPECT_NE(std::find(Palette.begin(), Palette.end(), P), Palette.end()) << P;
  auto A = Bmp24(8, 8);
  auto B = Bmp24(8, 8);
  TKxPaintFX::DrawMandelJulia(A.get(), -1.5f, -1.5f, 1.5f, 1.5f, 3, false);
  TKxPaintFX::DrawMandelJulia(B.get(), -1.5f, -1.5f, 1.5f, 1.5f, 16, false);
  // A limit of 3 is raised to 16, which is why both pictures agree.
  EXPECT_EQ(AllPixels(A.get()), AllPixels(B.get()));
}

TEST(PaintFXPatternTest, RipplesOfZeroLeaveTheImageAndToothOfOneShiftsEveryOtherColumn) {
  auto A = Ramp24(4, 4);
  TKxPaintFX::RippleTooth(A.get(), 0);
  EXPECT_EQ(AllPixels(A.get()), AllPixels(Ramp24(4, 4).get()));
  auto T = Ramp24(4, 4);
  EXPECT_NO_THROW(TKxPaintFX::RippleTriangle(T.get(), 0));
  EXPECT_EQ(AllPixels(T.get()), AllPixels(Ramp24(4, 4).get()));
  EXPECT_NO_THROW(TKxPaintFX::RippleTriangle(T.get(), -3));

  auto R = Ramp24(4, 4);  // pixel (x, y) = 10 (4y + x)
  // Column 1 moves down one row and column 2 stays. The 90 at the bottom shows that each pixel is
  // read before it is overwritten; a copy running from the top would carry the 10 down the whole
  // column.
  TKxPaintFX::RippleTooth(R.get(), 1);
  EXPECT_EQ(PixelAt(R.get(), 1, 3), Grey(90));  // old (1, 2)
  EXPECT_EQ(PixelAt(R.get(), 1, 1), Grey(10));  // old (1, 0)
  EXPECT_EQ(PixelAt(R.get(), 1, 0), Grey(10));
  EXPECT_EQ(PixelAt(R.get(), 2, 3), Grey(140));
}

TEST(PaintFXPatternTest, TexturizeWithNoRoomForATileEnds) {
  auto A = Ramp24(5, 1);
  // c is the side of the tile. A loop that advances by 0 would never end, so the call has to
  // return with the image unchanged.
  TKxPaintFX::TexturizeTile(A.get(), 10);  // c = 0
  TKxPaintFX::TexturizeOverlap(A.get(), 10);
  EXPECT_EQ(AllPixels(A.get()), AllPixels(Ramp24(5, 1).get()));
  auto B = Ramp24(6, 6);
  TKxPaintFX::TexturizeTile(B.get(), 0);
  EXPECT_EQ(AllPixels(B.get()), AllPixels(Ramp24(6, 6).get()));
}

TEST(PaintFXPatternTest, TexturizeTileRepeatsAQuarterSizedTile) {
  std::vector<Rgb> P;
  for (int Y = 0; Y < 50; ++Y)
    for (int X = 0; X < 100; ++X) P.push_back({X * 2, Y * 5, 0});
  auto B = Bmp24(100, 50, P);
  TKxPaintFX::TexturizeTile(B.get(), 30);  // c = 25
  for (auto [X, Y] : {std::pair{25, 0}, {50, 25}, {75, 25}}) EXPECT_EQ(PixelAt(B.get(), X, Y), PixelAt(B.get(), 0, 0));
  // 30 mod 25 = 5, so this pixel repeats (5, 5). With a tile of the requested 30 it would match
  // (0, 0) instead.
  EXPECT_EQ(PixelAt(B.get(), 30, 30), PixelAt(B.get(), 5, 5));
}

TEST(PaintFXPatternTest, HeightMapLiftsBrightPixels) {
  auto B = Bmp24(1, 4, {Grey(0), Grey(0), Grey(0), Grey(255)});
  TKxPaintFX::HeightMap(B.get(), 2);
  // A brightness of 255 lifts the pixel by the full amount of 2, from row 3 to row 1, and its old
  // place keeps its colour.
  EXPECT_EQ(AllPixels(B.get()), (std::vector<Rgb>{Grey(0), Grey(255), Grey(0), Grey(255)}));
}

}  // namespace
