// Amounts far past their useful range: the per-channel arithmetic must not
// overflow 32 bits (a wrapped product gives the opposite colour).
#include <climits>

#include "BrennTestSupport.h"

namespace {
using namespace brenntest;

TEST(ReviewRange, HugeAmountsSaturateInsteadOfWrapping) {
  struct Case {
    const char* Name;
    void (*Run)(TBitmap*, Integer);
    Integer Amount;
    Rgb Want;  // for the pixel (0, 100, 200)
  };
  const Case Cases[] = {
      {"Lightness", TKxPaintFX::Lightness, INT_MAX, {255, 255, 255}},
      {"Lightness", TKxPaintFX::Lightness, 20000000, {255, 255, 255}},
      {"Darkness", TKxPaintFX::Darkness, INT_MAX, {0, 0, 0}},
      {"Darkness", TKxPaintFX::Darkness, -20000000, {0, 255, 255}},
      {"Contrast", TKxPaintFX::Contrast, INT_MAX, {0, 0, 255}},
      {"Saturation", TKxPaintFX::Saturation, INT_MAX, {0, 100, 255}},
      {"Saturation", TKxPaintFX::Saturation, INT_MIN, {255, 100, 0}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " " + std::to_string(C.Amount));
    auto B = Bmp24(1, 1, {{0, 100, 200}});
    C.Run(B.get(), C.Amount);
    EXPECT_EQ(PixelAt(B.get(), 0, 0), C.Want);
  }
}

TEST(ReviewRange, HugeWaveAndSprayAmountsStayDefined) {
  auto B = Ramp24(6, 5);
  const auto Before = AllPixels(B.get());
  // No row fits between amount and H - 1: nothing moves.
  TKxPaintFX::Wave(B.get(), INT_MAX, 1, 0);
  EXPECT_EQ(AllPixels(B.get()), Before);
  RandSeed = 7;
  TKxPaintFX::Spray(B.get(), INT_MAX);
  TKxPaintFX::HeightMap(B.get(), INT_MIN);
  TKxPaintFX::HeightMap(B.get(), INT_MAX);
  EXPECT_EQ(B->GetWidth(), 6);
}

}  // namespace
