// Small bitmaps whose every pixel a test knows, and their device contexts.
#pragma once

#include <memory>

#include "gfx/Graphics.h"
#include "vcl/Controls.h"

namespace crvtest {
using namespace vcl;

inline TDeviceContext& DCOf(TBitmap& B) { return *TDeviceContext::FromHandle(B.Canvas()->GetHandle()); }
inline HDC HandleOf(TBitmap& B) { return B.Canvas()->GetHandle(); }

inline std::unique_ptr<TBitmap> Filled(Integer W, Integer H, TColor C, bool Mono = false) {
  auto B = std::make_unique<TBitmap>();
  if (Mono) B->SetMonochrome(true);
  B->SetSize(W, H);
  TBrushData Brush;
  Brush.Color = ColorToRGB(C);
  DCOf(*B).FillRect(TRect(0, 0, W, H), Brush);
  return B;
}

inline TColor Px(TBitmap& B, Integer X, Integer Y) { return DCOf(B).GetPixel(X, Y); }
inline void Put(TBitmap& B, Integer X, Integer Y, TColor C) { DCOf(B).SetPixel(X, Y, C); }
inline TColor Rgb(TColor C) { return ColorToRGB(C); }

// Pixels that differ between two bitmaps of one size.
inline Integer Differences(TBitmap& A, TBitmap& B) {
  Integer N = 0;
  for (Integer Y = 0; Y < A.Height(); ++Y)
    for (Integer X = 0; X < A.Width(); ++X) N += Px(A, X, Y) != Px(B, X, Y);
  return N;
}

// Pixels of colour C in the rectangle.
inline Integer CountColor(TBitmap& B, TColor C, const TRect& R) {
  Integer N = 0;
  for (Integer Y = R.Top; Y < R.Bottom; ++Y)
    for (Integer X = R.Left; X < R.Right; ++X) N += Px(B, X, Y) == Rgb(C);
  return N;
}

}  // namespace crvtest
