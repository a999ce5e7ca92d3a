// Small 24-bit fixtures for the Brenn effects: bitmaps built from lists of
// pixels and read back pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "KxPaintFX.h"
#include "gfx/Graphics.h"

namespace brenntest {
using namespace kx;

struct Rgb {
  int R, G, B;
  bool operator==(const Rgb& O) const { return R == O.R && G == O.G && B == O.B; }
};

inline std::ostream& operator<<(std::ostream& S, const Rgb& C) {
  return S << "(" << C.R << "," << C.G << "," << C.B << ")";
}

// A 24-bit bitmap of W x H pixels, row by row; a shorter list repeats its
// last pixel.
inline std::unique_ptr<TBitmap> Bmp24(int W, int H, const std::vector<Rgb>& Px = {{255, 255, 255}}) {
  auto B = std::make_unique<TBitmap>();
  B->SetPixelFormat(pf24bit);
  B->SetSize(W, H);
  for (int Y = 0; Y < H; ++Y) {
    auto* Row = static_cast<uint8_t*>(B->ScanLine(Y));
    for (int X = 0; X < W; ++X) {
      size_t I = size_t(Y * W + X);
      const Rgb& C = Px[I < Px.size() ? I : Px.size() - 1];
      Row[3 * X] = uint8_t(C.B);
      Row[3 * X + 1] = uint8_t(C.G);
      Row[3 * X + 2] = uint8_t(C.R);
    }
  }
  return B;
}

// A grey ramp: pixel (x, y) is (v, v, v) with v = Base + Step * (y * W + x).
inline std::unique_ptr<TBitmap> Ramp24(int W, int H, int Base = 0, int Step = 10) {
  std::vector<Rgb> P;
  for (int I = 0; I < W * H; ++I) {
    int V = (Base + Step * I) % 256;
    P.push_back({V, V, V});
  }
  return Bmp24(W, H, P);
}

inline Rgb PixelAt(TBitmap* B, int X, int Y) {
  auto* Row = static_cast<uint8_t*>(B->ScanLine(Y));
  return {Row[3 * X + 2], Row[3 * X + 1], Row[3 * X]};
}

inline std::vector<Rgb> AllPixels(TBitmap* B) {
  std::vector<Rgb> V;
  for (int Y = 0; Y < B->GetHeight(); ++Y)
    for (int X = 0; X < B->GetWidth(); ++X) V.push_back(PixelAt(B, X, Y));
  return V;
}

inline Rgb Grey(int V) { return {V, V, V}; }

}  // namespace brenntest
