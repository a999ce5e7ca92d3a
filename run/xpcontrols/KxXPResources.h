// The glyph bitmaps of the XP controls, registered as the package's
// resources the first time a control asks for one.
#pragma once

#include "gfx/Graphics.h"

namespace kx {
using namespace vcl;

// Loads a glyph of the family by resource name (case does not matter);
// raises EResNotFound for an unknown name.
void LoadXPGlyph(TBitmap* Bitmap, const String& ResName);

}  // namespace kx
