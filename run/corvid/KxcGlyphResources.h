// The package's named pictures: the check glyphs "KxcON", "KxcOFF" and
// "KxcDISABLED" and the glyph button's default strip "KxcButtonDEFAULT".
// They are drawn by the library itself and registered as resources the
// first time a control asks for them.
#pragma once

#include "gfx/Graphics.h"

namespace kx {
using namespace vcl;

// Registers the pictures once; later calls do nothing.
void KxcRegisterGlyphResources();
// Size of one image of the default button strip, and their number.
constexpr Integer KxcDefaultButtonSize = 30;
constexpr Integer KxcDefaultButtonImages = 4;

}  // namespace kx
