// Pixel routines of the paint image control's fills, on 24-bit bitmaps.
#pragma once

#include "KxTypes.h"
#include "gfx/Graphics.h"

namespace kx::drawimage {

struct TRgb3 {
  Integer R = 0, G = 0, B = 0;
};
TRgb3 Rgb3Of(TColor C);

// A line of colours from C1 to C2; pixels outside the bitmap are skipped.
void HorGradientLine(TBitmap* B, Integer X1, Integer X2, Integer Y, const TRgb3& C1, const TRgb3& C2, bool Smooth);
void VerGradientLine(TBitmap* B, Integer Y1, Integer Y2, Integer X, const TRgb3& C1, const TRgb3& C2, bool Smooth);
// The pixel becomes the mean of its four neighbours; edge pixels stay.
void SmoothPnt(TBitmap* B, Integer X, Integer Y);
// A filled ellipse of gradient lines around (XC, YC).
void Sphere(TBitmap* B, Integer XC, Integer A, Integer YC, Integer Bb, const TRgb3& C1, const TRgb3& C2, bool Smooth);
// The rectangle's pixels interpolated from its four corners; nothing when a
// corner lies outside the bitmap.
void InterpolateRect(TBitmap* B, Integer X1, Integer Y1, Integer X2, Integer Y2);
void ApplyFilter(TBitmap* B, const SmallInt (&Kernel)[5][5]);
extern const SmallInt RingKernel[5][5];
TColor BlendColors(TColor C1, TColor C2, Integer P);
TColor HighlightOf(TColor C);
TColor ShadowOf(TColor C);

}  // namespace kx::drawimage
