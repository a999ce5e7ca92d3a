// Region handles of the OS drawing API: polygonal, elliptic and rectangular
// regions made as objects, tested for points and freed again. Each handle
// owns a TClipRegion; the pixel rules are that class's (a pixel whose centre
// lies inside the shape, or on its edge, belongs to the region).
#pragma once

#include "Graphics.h"
#include "win/GdiHandles.h"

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
// How many region handles are alive (for leak checks in tests).
Integer LiveRegionCount();

}  // namespace vcl
