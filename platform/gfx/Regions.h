// Region handles of the OS drawing API: polygonal, elliptic and rectangular
// regions made as objects, tested for points and freed again. Each handle
// owns a TClipRegion; the pixel rules are that class's (a pixel whose centre
// lies inside the shape, or on its edge, belongs to the region).
#pragma once

#include "Graphics.h"
#include "win/GdiHandles.h"
#include "win/WinTypes.h"

namespace vcl {

// Null when Count < 3 or Points is null.
HRGN CreatePolygonRgn(const TPoint* Points, Integer Count, Integer FillMode);
HRGN CreateEllipticRgn(Integer Left, Integer Top, Integer Right, Integer Bottom);
HRGN CreateEllipticRgnIndirect(const TRect& R);
HRGN CreateRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom);
bool PtInRegion(HRGN Rgn, Integer X, Integer Y);
// Frees a region made by the calls above; false for a handle that is none.
bool DeleteRgn(HRGN Rgn);
// Selects a copy of the region (device coordinates) as the DC's clip, or
// removes the clip with null. Returns the region kind, ERROR for a bad handle.
Integer SelectClipRgn(HDC DC, HRGN Rgn);
// The pixel set behind a handle, null for a handle that is none.
const TClipRegion* RegionOfHandle(HRGN Rgn);

// Rounded rectangles, combination, moving and reading back. Each answers
// the kind of the result (NULLREGION, SIMPLEREGION, COMPLEXREGION), or
// 0 for a handle that is none; nothing is changed then.
HRGN CreateRoundRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom, Integer CornerWidth,
                        Integer CornerHeight);
HRGN CreateRectRgnIndirect(const TRect& R);
// Dest = Src1 op Src2 (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF; RGN_COPY copies
// Src1 and ignores Src2). Dest may be one of the sources.
Integer CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, Integer Mode);
Integer OffsetRgn(HRGN Rgn, Integer DX, Integer DY);
Integer GetRgnBox(HRGN Rgn, TRect& Box);
bool EqualRgn(HRGN A, HRGN B);
// A new region holding a copy of the pixel set.
HRGN CreateRgnFromClipRegion(const TClipRegion& R);
// The pixels of the bitmap whose colour is Key (RGB, system colours
// resolved), at (X, Y) offsets, as one region, built a row at a time:
// a bitmap-shaped window or button. Null for a null bitmap.
HRGN CreateRgnFromBitmap(TBitmap* Bitmap, TColor Key, Integer X = 0, Integer Y = 0);

// Window regions: the part of a window (window coordinates, frame
// included) that shows and takes the mouse. The window takes the handle
// over and frees it; null gives the window back its full rectangle.
// Answers 0 for a window that does not exist (the handle is then left to
// the caller). A shown top-level window on an X display is shaped with the
// X Shape extension.
Integer SetWindowRgn(HWND Wnd, HRGN Rgn, bool Redraw);
// Copies the window's region into Rgn; 0 when the window has none.
Integer GetWindowRgn(HWND Wnd, HRGN Rgn);
// How many region handles are alive (for leak checks in tests).
Integer LiveRegionCount();

}  // namespace vcl
