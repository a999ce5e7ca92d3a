// Transforms that write a caller's destination: a destination that is not
// 24-bit must not be written as if it were (three bytes a pixel into rows
// of one byte a pixel run past the bitmap and scramble it).
#include "BrennTestSupport.h"
#include "KxBrennConst.h"

namespace {
using namespace brenntest;

using ReviewTargetOp = void (*)(TBitmap*&, TBitmap*&);

TEST(ReviewTargetFormat, NarrowDestinationsAreNotOverrun) {
  struct Case {
    const char* Name;
    ReviewTargetOp Run;
  };
  const Case Cases[] = {
      {"SmoothRotate", [](TBitmap*& S, TBitmap*& D) { TKxPaintFX::SmoothRotate(S, D, 3, 2, 0); }},
      {"FishEye", [](TBitmap*& S, TBitmap*& D) { TKxPaintFX::FishEye(S, D, 1e6f); }},
      {"Twist", [](TBitmap*& S, TBitmap*& D) { TKxPaintFX::Twist(S, D, 1000000); }},
  };
  for (const Case& C : Cases)
    for (TPixelFormat F : {pf1bit, pf4bit, pf8bit, pf16bit}) {
      SCOPED_TRACE(std::string(C.Name) + " format " + std::to_string(int(F)));
      std::unique_ptr<TBitmap> S = Bmp24(7, 5, {{255, 0, 0}});
      auto D = std::make_unique<TBitmap>();
      D->SetPixelFormat(F);
      D->SetSize(7, 5);
      TBitmap* SP = S.get();
      TBitmap* DP = D.get();
      try {
        C.Run(SP, DP);
      } catch (const EKxPaintFXError&) {
        continue;  // refused with a clear error: fine
      }
      // Written: the picture must be the (nearly unchanged) red source.
      D->SetPixelFormat(pf24bit);
      const Rgb P = PixelAt(D.get(), 6, 4);
      EXPECT_GT(P.R, 100);
      EXPECT_LT(P.B, 100);
    }
}

}  // namespace
