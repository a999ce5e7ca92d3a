// Helpers shared by the units of the paint image control.
#pragma once

#include "KxTypes.h"
#include "gfx/Graphics.h"

namespace kx::drawimage {

// Round to nearest, halves to even.
Integer RoundEven(double V);
// The rectangle with its corners ordered.
TRect Normal(const TRect& R);
void Make24(TBitmap* B);
// Row Y of a 24-bit bitmap.
Byte* Row24(TBitmap* B, Integer Y);
// A rectangle outline in dots, the pen solid again afterwards.
void DottedRect(TCanvas* C, const TPoint& A, const TPoint& B);

}  // namespace kx::drawimage
