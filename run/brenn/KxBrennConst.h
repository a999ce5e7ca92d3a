// Message texts of the Brenn graphics.
#pragma once

#include "KxTypes.h"

namespace kx {

extern const String RsESourceBitmapTooSmall;
extern const String RsEBrennZeroSize;    // "... must be at least one pixel wide and high"
extern const String RsEBrennZeroAmount;  // "... must not be 0"
extern const String RsEBrennNot24Bit;    // "... must be 24-bit"
extern const String RsEBrennNoBitmap;    // "no bitmap given"

// Raised by the effects when an argument would make them divide by zero or
// run outside their bitmaps; nothing has been changed when it is raised.
VCL_DECLARE_EXCEPTION(EKxPaintFXError, EQuillException)

}  // namespace kx
