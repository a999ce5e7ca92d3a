// The screen's colour at a point, read over a connection of the test's own.
// Xlib comes with it: include it after the platform headers (its macros
// clash with their names).
#pragma once

#include <cstdint>

#include "vcl/Forms.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// 0xRRGGBB of the root window at P, 0xFFFFFFFF when it cannot be read.
inline uint32_t RootScreenPixel(Display* D, const vcl::TPoint& P) {
  XImage* Img = XGetImage(D, DefaultRootWindow(D), P.X, P.Y, 1, 1, AllPlanes, ZPixmap);
  if (!Img) return 0xFFFFFFFF;
  const uint32_t V = uint32_t(XGetPixel(Img, 0, 0) & 0xFFFFFF);
  XDestroyImage(Img);
  return V;
}
