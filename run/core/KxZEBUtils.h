// Rectangle sizes and text drawing on a canvas.
#pragma once

#include "KxFoundationUtils.h"  // StrToFloatUS, FindInPath, LoadTextFile
#include "gfx/Graphics.h"

namespace kx {
using namespace vcl;

// The size of a rectangle along one axis, whichever way round its edges lie.
Integer RectWidth(const TRect& R);
Integer RectHeight(const TRect& R);

// Draws (or, with DT_CALCRECT, measures) Text in R with the canvas's font,
// as the OS's DrawText does, and returns the height of the text. Len is the
// number of bytes to draw; -1 draws the whole text. Neither overload writes
// to the text: DT_MODIFYSTRING is ignored.
Integer DrawText(TCanvas* Canvas, const String& Text, Integer Len, TRect& R, Integer Flags);
Integer DrawText(TCanvas* Canvas, const char* Text, Integer Len, TRect& R, Integer Flags);

}  // namespace kx
