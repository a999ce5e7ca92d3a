// The free filtered stretch of the Brenn graphics; the filters and their
// table are shared with TKxPaintFX::Stretch.
#pragma once

#include "KxPaintFX.h"

namespace kx {

// Scales Src into Dst's current size with Filter, whose support is AWidth.
// An empty source raises EQuillException before Dst is touched.
void ImgStretch(TBitmap* Src, TBitmap* Dst, TKxResampleFilter Filter, float AWidth);

}  // namespace kx
