// The seven reconstruction filters, their table and the two-pass filtered
// stretch of both entry points.
#include "BrennTestSupport.h"

#include "KxBrennConst.h"
#include "KxResample.h"

using namespace brenntest;

namespace {

// The three arrays run parallel to ResampleFilters, so a reordered or added entry has to be
// matched in each of them. Names, widths and function pointers are compared exactly.
TEST(ResampleFilterTest, TableNamesTheFiltersWithTheirSupport) {
  const char* Names[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
  const float Widths[] = {0.5f, 1.0f, 1.0f, 1.5f, 2.0f, 3.0f, 2.0f};
  const TKxResampleFilter Filters[] = {BoxFilter, TriangleFilter, HermiteFilter, BellFilter,
                                       SplineFilter, Lanczos3Filter, MitchellFilter};
  for (int I = 0; I < 7; ++I) {
    SCOPED_TRACE(Names[I]);
    EXPECT_STREQ(ResampleFilters[I].Name, Names[I]);
    EXPECT_EQ(ResampleFilters[I].Width, Widths[I]);
    EXPECT_EQ(ResampleFilters[I].Filter, Filters[I]);
    // Zero at and beyond the support.
    EXPECT_EQ(Filters[I](Widths[I]), I == 0 ? 1.0f : 0.0f);
    // A quarter beyond the edge gives zero for the box too, which still weighs 1 at exactly 0.5.
    EXPECT_EQ(Filters[I](Widths[I] + 0.25f), 0.0f);
  }
}

// The box is half open: 0.5 counts and -0.5 does not, so a sample midway between two pixels
// belongs to just one. The triangle gives 1 - 0.25 = 0.75, and Hermite at 0.5 gives 2 * 0.125 - 3
// * 0.25 + 1 = 0.5.
TEST(ResampleFilterTest, FiltersGiveTheirWorkedWeights) {
  struct {
    TKxResampleFilter F;
    float X, Want;
  } Cases[] = {
      {BoxFilter, 0.5f, 1.0f},           {BoxFilter, -0.5f, 0.0f},
      {TriangleFilter, -0.25f, 0.75f},   {HermiteFilter, 0.5f, 0.5f},
      {BellFilter, 0.0f, 0.75f},         {BellFilter, 1.0f, 0.125f},
      {SplineFilter, 0.0f, float(2.0L / 3)}, {SplineFilter, 1.0f, float(1.0L / 6)},
      {Lanczos3Filter, 0.0f, 1.0f},      {MitchellFilter, 0.0f, float(16.0L / 18)},
      {MitchellFilter, 1.0f, float(1.0L / 18)},
  };
  for (const auto& C : Cases) EXPECT_FLOAT_EQ(C.F(C.X), C.Want) << C.X;
  // The sine of a rounded pi is not exactly zero, hence the tolerance.
  EXPECT_NEAR(Lanczos3Filter(1.0f), 0.0f, 1e-6);
  EXPECT_NEAR(Lanczos3Filter(0.5f), 0.6079271f, 1e-6);
}

TEST(ResampleStretchTest, BoxToTheSameSizeReproducesTheSource) {
  auto S = Ramp24(4, 3, 5, 17);
  auto D = Bmp24(4, 3);
  TKxPaintFX::Stretch(S.get(), D.get(), BoxFilter, 0.5f);
  EXPECT_EQ(AllPixels(D.get()), AllPixels(S.get()));
}

// The middle column lies halfway between both source pixels: (10 + 21) / 2 = 15.5 becomes 16,
// while (10 + 19) / 2 = 14.5 becomes 14. Rounding halves up would give 15 in the second row.
TEST(ResampleStretchTest, TriangleEnlargingRoundsTheMidpointHalfToEven) {
  auto S = Bmp24(2, 2, {Grey(10), Grey(21), Grey(10), Grey(19)});
  auto D = Bmp24(3, 2);
  ImgStretch(S.get(), D.get(), TriangleFilter, 1.0f);
  EXPECT_EQ(AllPixels(D.get()), (std::vector<Rgb>{Grey(10), Grey(16), Grey(21), Grey(10), Grey(14), Grey(19)}));
}

// A source of one grey must keep that grey under any filter whose weights sum to one; the
// tolerance of 1 allows for rounding.
TEST(ResampleStretchTest, OneRowSourcesAndDestinationsScaleWithEveryFilter) {
  for (const TKxResampleEntry& E : ResampleFilters) {
    SCOPED_TRACE(E.Name);
    auto Row = Bmp24(5, 1, {Grey(100)});
    auto Tall = Bmp24(3, 4);
    TKxPaintFX::Stretch(Row.get(), Tall.get(), E.Filter, E.Width);
    EXPECT_NEAR(PixelAt(Tall.get(), 1, 3).R, 100, 1);
    auto Src = Bmp24(4, 5, {Grey(80)});
    auto Flat = Bmp24(4, 1);
    ImgStretch(Src.get(), Flat.get(), E.Filter, E.Width);
    EXPECT_NEAR(PixelAt(Flat.get(), 3, 0).R, 80, 1);
  }
}

TEST(ResampleStretchTest, WideWindowsOverTinySourcesStayInside) {
  for (const TKxResampleEntry& E : ResampleFilters) {
    SCOPED_TRACE(E.Name);
    auto One = Bmp24(1, 1, {Grey(100)});
    auto Big = Bmp24(7, 7);
    ImgStretch(One.get(), Big.get(), E.Filter, E.Width);
    EXPECT_NEAR(PixelAt(Big.get(), 6, 6).R, 100, 1);
    auto Two = Bmp24(2, 2, {Grey(60)});
    auto Three = Bmp24(3, 3);
    TKxPaintFX::Stretch(Two.get(), Three.get(), E.Filter, E.Width);
    EXPECT_NEAR(PixelAt(Three.get(), 2, 2).R, 60, 1);
    // Scaled by the 20 to 1 reduction, a support of 3 reaches about 60 columns to each side, more
    // than the whole source has.
    auto Wide = Bmp24(40, 3, {Grey(30)});
    auto Narrow = Bmp24(2, 3);
    TKxPaintFX::Stretch(Wide.get(), Narrow.get(), E.Filter, E.Width);
    EXPECT_NEAR(PixelAt(Narrow.get(), 1, 1).R, 30, 1);
  }
}

TEST(ResampleStretchTest, EmptySourceRaisesBeforeTheDestinationIsTouched) {
  auto Empty = std::make_unique<TBitmap>();
  auto D = Bmp24(2, 2, {{1, 2, 3}});
  // The more specific handler stands first; after the Exception handler it would never be reached.
  try {
    TKxPaintFX::Stretch(Empty.get(), D.get(), BoxFilter, 0.5f);
    ADD_FAILURE() << "no exception";
  } catch (EQuillException&) {
    ADD_FAILURE() << "Stretch raises the framework's general exception";
  } catch (Exception& E) {
    EXPECT_EQ(E.Message(), RsESourceBitmapTooSmall);
  }
  // The same empty source makes ImgStretch raise the general exception, so the two entry points
  // differ in type.
  EXPECT_THROW(ImgStretch(Empty.get(), D.get(), BoxFilter, 0.5f), EQuillException);
  EXPECT_EQ(PixelAt(D.get(), 1, 1), (Rgb{1, 2, 3}));
}

TEST(ResampleStretchTest, GrowDrawsTheStretchedSecondImageOverACopyOfTheFirst) {
  auto A = Bmp24(4, 4, {Grey(255)});
  auto B = Bmp24(2, 2, {Grey(0)});
  auto D = Bmp24(1, 1);
  TKxPaintFX::Grow(A.get(), B.get(), D.get(), 0.5f, 1, 1);
  ASSERT_EQ(D->GetWidth(), 4);
  EXPECT_EQ(PixelAt(D.get(), 1, 1), Grey(0));
  // The factor applies to the first image's size: 4 * 0.5 = 2 pixels from (1, 1). Half of the
  // second image would cover one pixel and leave this one white.
  EXPECT_EQ(PixelAt(D.get(), 2, 2), Grey(0));
  EXPECT_EQ(PixelAt(D.get(), 0, 0), Grey(255));
  EXPECT_EQ(PixelAt(D.get(), 3, 3), Grey(255));
}

}  // namespace
