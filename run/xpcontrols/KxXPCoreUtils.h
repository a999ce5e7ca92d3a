// Drawing routines shared by the XP-style controls: gradients, lines,
// frames, bitmap recolouring and captions.
#pragma once

#include "KxXPCore.h"

namespace kx {
using namespace vcl;

// True when both the code and the object of the two handlers are the same.
bool KxXPMethodsEqual(const TMethod& A, const TMethod& B);
// Renders Colors bands from StartColor to EndColor into Bitmap (24 bits a
// pixel, AWidth x AHeight). Dithering scatters pixels of the previous band
// into each band's leading edge with the platform's random generator
// (RandSeed), so a fixed seed gives fixed pixels. Nothing happens unless
// both sizes are positive.
void KxXPCreateGradientRect(Integer AWidth, Integer AHeight, TColor StartColor, TColor EndColor,
                            TKxXPGradientColors Colors, TKxXPGradientStyle Style, bool Dithered,
                            TBitmap* Bitmap);
// A line from (X1, Y1) up to, not including, (X2, Y2) in the canvas's pen.
void KxXPDrawLine(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2);
// Shrinks R by BorderWidth on every side and, with ShowBoundLines, by one
// more pixel on each side named in BoundLines.
void KxXPAdjustBoundRect(Byte BorderWidth, bool ShowBoundLines, TKxXPBoundLines BoundLines, TRect& R);
// One-pixel lines along the named sides of R, inside R.
void KxXPDrawBoundLines(TCanvas* Canvas, TKxXPBoundLines BoundLines, TColor AColor, const TRect& R);
// Every pixel becomes a light grey: min(255, (R + G + B) / 3 + 100).
void KxXPConvertToGray2(TBitmap* Bitmap);
// Draws (or with DT_CALCRECT measures) a caption in Font; a disabled
// caption is drawn engraved, first in clBtnHighlight one pixel right and
// down, then in clBtnShadow.
void KxXPRenderText(TControl* AParent, TCanvas* Canvas, String AText, TFont* AFont, bool AEnabled,
                    bool AShowAccelChar, TRect& ARect, Integer Flags);
// Two-colour frame: TopColor on the left and top edges, BottomColor on the
// right and bottom ones (swapped with Swapped).
void KxXPFrame3D(TCanvas* Canvas, const TRect& R, TColor TopColor, TColor BottomColor, bool Swapped);
// Every black pixel of Bitmap becomes AColor.
void KxXPColorizeBitmap(TBitmap* Bitmap, TColor AColor);
// DT_END_ELLIPSIS plus the alignment's flag and DT_WORDBREAK or DT_SINGLELINE.
void KxXPSetDrawFlags(TAlignment AAlignment, bool AWordWrap, Integer& Flags);
// Draws a caption aligned in ARect and centred vertically.
void KxXPPlaceText(TControl* AParent, TCanvas* Canvas, const String& AText, TFont* AFont, bool AEnabled,
                   bool AShowAccelChar, TAlignment AAlignment, bool AWordWrap, TRect& ARect);

}  // namespace kx
