// The rig the turtle tests share: a turtle drawing on a white square
// bitmap, programs run from lines, and the colour at a pixel.
#pragma once

#include <vector>

#include "KxTurtle.h"
#include "gfx/Graphics.h"

namespace brenntest {
using namespace kx;

struct TTurtleOnBitmap {
  TBitmap Bmp;
  TKxTurtle T{nullptr};
  Integer Line = -1, Column = -1;  // where reading stopped
  explicit TTurtleOnBitmap(Integer Size) : Bmp(Size, Size) {
    Bmp.SetPixelFormat(pf24bit);
    Bmp.Canvas()->Brush()->SetColor(clWhite);
    Bmp.Canvas()->FillRect(TRect(0, 0, Size, Size));
    T.SetCanvas(Bmp.Canvas());
  }
  String Run(const std::vector<String>& Lines) {
    TStringList L;
    for (const String& S : Lines) L.Add(S);
    return T.Interpret(Line, Column, &L);
  }
  String Run(const String& Program) { return Run(std::vector<String>{Program}); }
  TColor At(Integer X, Integer Y) { return ColorToRGB(Bmp.Canvas()->GetPixel(X, Y)); }
};

}  // namespace brenntest
