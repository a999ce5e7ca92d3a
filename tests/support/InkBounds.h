// Test support shared by the families that draw text: where a drawing left
// its ink. Header only (a folder without sources builds no test program).
#pragma once

#include <algorithm>

#include "gfx/Graphics.h"

namespace testsupport {

// The smallest rectangle holding every pixel of B that is not Paper; empty
// (Left >= Right) when nothing was drawn.
inline vcl::TRect InkBounds(vcl::TBitmap& B, vcl::TColor Paper = vcl::clWhite) {
  vcl::TCanvas* C = B.Canvas();
  vcl::TRect R(B.Width(), B.Height(), 0, 0);
  for (vcl::Integer Y = 0; Y < B.Height(); ++Y)
    for (vcl::Integer X = 0; X < B.Width(); ++X)
      if (C->Pixels[X][Y] != Paper) {
        R.Left = std::min(R.Left, X);
        R.Top = std::min(R.Top, Y);
        R.Right = std::max(R.Right, X + 1);
        R.Bottom = std::max(R.Bottom, Y + 1);
      }
  return R;
}

}  // namespace testsupport
