// Every effect on degenerate and unusual bitmaps: one pixel, one row, one
// column, formats other than 24-bit, and the same bitmap as source and
// destination. An effect may refuse with its own error; it must never read
// or write outside a bitmap (the sanitizer build catches that).
#include <functional>
#include <string>

#include "BrennTestSupport.h"
#include "KxBrennConst.h"
#include "KxResample.h"

namespace {
using namespace brenntest;

using ReviewSweepOp = std::function<void(TBitmap* A, TBitmap* B, TBitmap* C)>;

// One effect of the sweep. The name only labels failures; the call goes through Run, so each of
// the four tests below can walk the same table with bitmaps of its own choosing.
struct ReviewSweepCase {
  const char* Name;
  // Each effect is wrapped in the same three-bitmap signature, whatever it really takes. Wave uses
  // only A, Twist uses A and B, Blend uses all three; the unnamed parameters are the ones an
  // effect ignores. The bitmaps are borrowed for the call and stay owned by the test.
  ReviewSweepOp Run;
};

// Builds the table anew on each call. An effect added here is picked up by all four tests, so its
// arguments must suit a source of one pixel, an empty one, and one passed as its own destination.
std::vector<ReviewSweepCase> ReviewSweepCases() {
  // Many arguments are deliberately at or past the edge of what fits. AntiAliasRect gets a
  // rectangle from -5 to 99 although no bitmap here has a side above 9, SpotLight's 3 by 3
  // rectangle is larger than the 1x1 bitmap, the 300 given to Contrast does not fit in a byte, and
  // Blend and Blend2 get 1.5 and -0.5, on either side of the range 0 to 1.
  std::vector<ReviewSweepCase> V = {
      {"SmoothResize", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::SmoothResize(A, B); }},
      {"SmoothRotate", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::SmoothRotate(A, B, 1, 1, 33); }},
      {"FishEye", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::FishEye(A, B, 0.7f); }},
      {"Twist", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::Twist(A, B, 3); }},
      {"Wave", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Wave(A, 1, 2, 2); }},
      {"SqueezeHor", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::SqueezeHor(A, B, 3, mbRound2); }},
      {"SplitRound", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::SplitRound(A, B, 3, mbSplitWaste); }},
      {"Tile", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::Tile(A, B, 1); }},
      {"FoldRight", [](TBitmap* A, TBitmap* B, TBitmap* C) { TKxPaintFX::FoldRight(A, B, C, 0.4f); }},
      {"Shake", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::Shake(A, B, 0.3f); }},
      {"ShakeDown", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::ShakeDown(A, B, 0.3f); }},
      {"FlipDown", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::FlipDown(A); }},
      {"FlipRight", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::FlipRight(A); }},
      {"MirrorRight", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::MirrorRight(A); }},
      {"MirrorDown", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::MirrorDown(A); }},
      {"Turn", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::Turn(A, B); }},
      {"TurnRight", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::TurnRight(A, B); }},
      {"MakeSeamlessClip", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::MakeSeamlessClip(A, 1); }},
      {"AddColorNoise", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::AddColorNoise(A, 40); }},
      {"AddMonoNoise", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::AddMonoNoise(A, 40); }},
      {"Contrast", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Contrast(A, 300); }},
      {"Lightness", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Lightness(A, 300); }},
      {"Darkness", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Darkness(A, 300); }},
      {"Saturation", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Saturation(A, 300); }},
      {"GrayScale", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::GrayScale(A); }},
      {"Invert", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Invert(A); }},
      {"KeepRed", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::KeepRed(A, 3.0f); }},
      {"FilterXGreen", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::FilterXGreen(A, 0, 255); }},
      {"SplitLight", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::SplitLight(A, 2); }},
      {"Solarize", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::Solarize(A, B, 100); }},
      {"Posterize", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::Posterize(A, B, 100); }},
      {"Blend", [](TBitmap* A, TBitmap* B, TBitmap* C) { TKxPaintFX::Blend(A, B, C, 1.5f); }},
      {"Blend2", [](TBitmap* A, TBitmap* B, TBitmap* C) { TKxPaintFX::Blend2(A, B, C, -0.5f); }},
      {"ExtractColor", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::ExtractColor(A, clRed); }},
      {"SplitBlur", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::SplitBlur(A, 9); }},
      {"GaussianBlur", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::GaussianBlur(A, 1); }},
      {"Smooth", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Smooth(A, 0); }},
      {"SmoothPoint", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::SmoothPoint(A, 1, 1); }},
      {"AntiAlias", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::AntiAlias(A); }},
      {"AntiAliasRect", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::AntiAliasRect(A, -5, -5, 99, 99); }},
      {"Emboss", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Emboss(A); }},
      {"Spray", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Spray(A, 5); }},
      {"Mosaic", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Mosaic(A, 3); }},
      {"Trace", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Trace(A, 2); }},
      {"ShadowDownRight", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::ShadowDownRight(A); }},
      {"ShadowUpLeft", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::ShadowUpLeft(A); }},
      {"SemiOpaque", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::SemiOpaque(A, B); }},
      {"QuartoOpaque", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::QuartoOpaque(A, B); }},
      {"SpotLight", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::SpotLight(A, 50, TRect(0, 0, 3, 3)); }},
      {"Marble", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::Marble(A, B, 2.0f, 3); }},
      {"Marble6", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::Marble6(A, B, 0.1f, 7); }},
      {"Marble7", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::Marble7(A, B, 0.01f, 7); }},
      {"Plasma", [](TBitmap* A, TBitmap* B, TBitmap* C) { TKxPaintFX::Plasma(A, B, C, 9, 10); }},
      {"Mandelbrot", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Mandelbrot(A, 10); }},
      {"MaskMandelbrot", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::MaskMandelbrot(A, 10); }},
      {"DrawMandelJulia",
       [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::DrawMandelJulia(A, -2, -1, 1, 1, 100, true); }},
      {"Triangles", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::Triangles(A, 7); }},
      {"RippleTooth", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::RippleTooth(A, 4); }},
      {"RippleTriangle", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::RippleTriangle(A, 4); }},
      {"RippleRandom", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::RippleRandom(A, 4); }},
      {"TexturizeTile", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::TexturizeTile(A, 3); }},
      {"TexturizeOverlap", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::TexturizeOverlap(A, 3); }},
      {"HeightMap", [](TBitmap* A, TBitmap*, TBitmap*) { TKxPaintFX::HeightMap(A, 40); }},
      {"Stretch", [](TBitmap* A, TBitmap* B, TBitmap*) { TKxPaintFX::Stretch(A, B, Lanczos3Filter, 3.0f); }},
      {"ImgStretch", [](TBitmap* A, TBitmap* B, TBitmap*) { ImgStretch(A, B, BoxFilter, 0.5f); }},
      {"Grow", [](TBitmap* A, TBitmap* B, TBitmap* C) { TKxPaintFX::Grow(A, B, C, 0.5f, 1, 1); }},
  };
  return V;
}

std::unique_ptr<TBitmap> ReviewSweepBitmap(int W, int H, TPixelFormat F) {
  auto B = Ramp24(W, H, 3, 37);
  // The ramp is drawn first and converted afterwards, so the other formats hold a converted
  // picture and not blank pixels.
  B->SetPixelFormat(F);
  return B;
}

// Runs an effect and lets its own clear error through.
void ReviewSweepRun(const ReviewSweepCase& C, TBitmap* A, TBitmap* B, TBitmap* D) {
  // Two outcomes besides a normal return are accepted: an EKxPaintFXError with any message, and
  // another Exception whose message equals RsESourceBitmapTooSmall. A different message is
  // recorded by EXPECT_EQ, which does not stop the sweep, so the remaining effects still run.
  // Something thrown that is not an Exception leaves this function and ends the test as failed.
  try {
    // D is the third bitmap, the one the table's lambdas call C; here C is already the case.
    C.Run(A, B, D);
  } catch (const EKxPaintFXError&) {
  } catch (const Exception& E) {
    // The resampler's documented error for an empty source.
    EXPECT_EQ(std::string(E.Message().c_str()), std::string(RsESourceBitmapTooSmall)) << C.Name;
  }
}

// Runs each effect on all 25 pairs of source and destination size, growing, shrinking and equal.
// Pixel results are not compared: apart from the error check in ReviewSweepRun, a fault shows only
// when the run crashes or a sanitizer reports it.
TEST(ReviewEdgeSweep, TinyAndOddSizedBitmapsStayInside) {
  // A 3 by 3 neighbourhood has no inner pixel in the first four sizes, while 6x5 leaves an inner
  // area of 4x3. At three bytes a pixel the rows take 3, 27, 6 or 18 bytes, none a multiple of
  // four, so rows aligned to four bytes end in padding.
  const int Sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {6, 5}};
  // The vector returned here is a temporary, but the range-for keeps it alive until the loop ends,
  // so the reference C stays valid.
  for (const auto& C : ReviewSweepCases())
    for (const auto& S : Sizes)
      for (const auto& T : Sizes) {
        // A failure is labelled like "Twist 1x9 -> 6x5", source size first.
        SCOPED_TRACE(std::string(C.Name) + " " + std::to_string(S[0]) + "x" + std::to_string(S[1]) + " -> " +
                     std::to_string(T[0]) + "x" + std::to_string(T[1]));
        // The bitmaps are made again for every run because many effects change A in place; a
        // shared one would hand the next effect an already altered picture. B and D both take the
        // second size, which makes no difference to effects that use A alone.
        auto A = ReviewSweepBitmap(S[0], S[1], pf24bit);
        auto B = ReviewSweepBitmap(T[0], T[1], pf24bit);
        auto D = ReviewSweepBitmap(T[0], T[1], pf24bit);
        ReviewSweepRun(C, A.get(), B.get(), D.get());
      }
}

// An effect that assumes three bytes a pixel would touch 18 bytes in a row of six pixels. Before
// padding, such a row holds only 1 byte at 1 bit, 6 at 8 bits and 12 at 16 bits, so the assumption
// can run past the row. At 32 bits the 24 bytes are enough, but pixels would be taken from the
// wrong offsets. The 24-bit format is left to the other tests.
TEST(ReviewEdgeSweep, OtherPixelFormatsStayInside) {
  for (const auto& C : ReviewSweepCases())
    for (TPixelFormat F : {pf1bit, pf8bit, pf16bit, pf32bit}) {
      // The number shown is the enumerator's value, which need not be the bit depth.
      SCOPED_TRACE(std::string(C.Name) + " format " + std::to_string(int(F)));
      auto A = ReviewSweepBitmap(6, 5, F);
      auto B = ReviewSweepBitmap(6, 5, F);
      auto D = ReviewSweepBitmap(6, 5, F);
      ReviewSweepRun(C, A.get(), B.get(), D.get());
      // An effect that accepted the bitmaps leaves a readable bitmap.
      EXPECT_EQ(A->GetWidth() > 0, true);
    }
}

// An effect with separate source and destination may read pixels it has already overwritten, or
// resize the destination and with it the source it is still reading. What the picture looks like
// afterwards is not checked, only that the call returns or refuses with an accepted error.
TEST(ReviewEdgeSweep, SameBitmapAsSourceAndDestination) {
  for (const auto& C : ReviewSweepCases()) {
    SCOPED_TRACE(C.Name);
    auto A = ReviewSweepBitmap(6, 5, pf24bit);
    ReviewSweepRun(C, A.get(), A.get(), A.get());
  }
}

// A default-constructed TBitmap has no rows at all, so loops that run to width or height minus
// one, and divisions by a side, meet zero here.
TEST(ReviewEdgeSweep, EmptyBitmaps) {
  for (const auto& C : ReviewSweepCases()) {
    SCOPED_TRACE(C.Name);
    auto A = std::make_unique<TBitmap>();
    auto B = ReviewSweepBitmap(4, 4, pf24bit);
    auto D = std::make_unique<TBitmap>();
    ReviewSweepRun(C, A.get(), B.get(), D.get());
    // The same bitmaps with the first two exchanged, so that the one created empty is now passed
    // as the destination.
    ReviewSweepRun(C, B.get(), A.get(), D.get());
  }
}

}  // namespace
