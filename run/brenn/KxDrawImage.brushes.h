// Pixel routines of the paint image control's picture brushes.
#pragma once

#include "KxTypes.h"
#include "gfx/Graphics.h"

namespace kx::drawimage {

// Rings around the centre of S, written into D; positions that fall outside
// D are skipped.
void Rimple(TBitmap* S, TBitmap* D, float Amount);
// Processes the disc of radius R around (X, Y) of Clip by Mode (0 .. 13).
void ColorCircle(TBitmap* Clip, Integer X, Integer Y, Integer R, Integer Mode);
// Paints D white outside its inscribed ellipse and makes white transparent.
void ApplyDiscMask(TBitmap* D);

}  // namespace kx::drawimage
