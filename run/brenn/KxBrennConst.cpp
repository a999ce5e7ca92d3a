#include "KxBrennConst.h"

namespace kx {

const String RsESourceBitmapTooSmall = "Source bitmap too small";
const String RsEBrennZeroSize = "the bitmap must be at least one pixel wide and high";
const String RsEBrennZeroAmount = "must not be 0";
const String RsEBrennNot24Bit = "the bitmaps must be 24-bit";
const String RsEBrennNoBitmap = "no bitmap given";

VCL_CLASS(EKxPaintFXError, EQuillException)

}  // namespace kx
