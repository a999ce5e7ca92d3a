// Test support shared by the families that drive forms: pumping the queue,
// screen points of a control, brightness of a colour. Each family's support
// namespace takes these in with using-declarations, so files of one family
// that use several of them (and are compiled in one batch) still name one
// function.
#pragma once

#include "gfx/Graphics.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace testsupport {

inline void Pump() { vcl::Application->ProcessMessages(); }

// The screen point of a point in C's client area.
inline vcl::TPoint At(vcl::TControl* C, vcl::Integer X, vcl::Integer Y) {
  return C->ClientToScreen(vcl::TPoint(X, Y));
}

// Brightness 0..255 of a colour.
inline vcl::Integer Luma(vcl::TColor C) {
  vcl::Cardinal V = vcl::Cardinal(vcl::ColorToRGB(C));
  return vcl::Integer((V & 0xFF) * 30 + ((V >> 8) & 0xFF) * 59 + ((V >> 16) & 0xFF) * 11) / 100;
}

}  // namespace testsupport
