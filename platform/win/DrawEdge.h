// DrawEdge: the OS's three-dimensional rectangle edges.
#pragma once

#include "gfx/Graphics.h"
#include "win/WinTypes.h"

namespace vcl {

// Edge kinds: an outer and an inner ring, each raised or sunken.
constexpr UINT BDR_RAISEDOUTER = 0x0001, BDR_SUNKENOUTER = 0x0002, BDR_RAISEDINNER = 0x0004,
               BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = BDR_RAISEDOUTER | BDR_SUNKENOUTER;
constexpr UINT BDR_INNER = BDR_RAISEDINNER | BDR_SUNKENINNER;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
// Sides and options.
constexpr UINT BF_LEFT = 0x0001, BF_TOP = 0x0002, BF_RIGHT = 0x0004, BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT, BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT, BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x0800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000,
               BF_MONO = 0x8000;

// Draws the edges Edge names on the sides Flags names, outer ring on R's
// border and inner ring one pixel in. Colours: a raised ring is light at the
// top and left (3D light outside, button highlight inside) and dark at the
// bottom and right (3D dark shadow outside, button shadow inside); a sunken
// ring swaps them. The top and left lines stop one pixel short of the
// bottom-right corner, which belongs to the bottom and right lines.
// BF_FLAT draws button-shadow rings, BF_MONO window-frame rings. BF_MIDDLE
// fills what is inside the rings with the button face (the window colour
// with BF_FLAT or BF_MONO); BF_ADJUST shrinks R to that interior. False for
// an unknown DC.
bool DrawEdge(HDC DC, TRect& R, UINT Edge, UINT Flags);

// DrawFrameControl: the OS's frame controls, of which the scroll-bar arrow
// buttons are drawn here (DFC_SCROLL with one of the DFCS_SCROLL* kinds): a
// button-face square with a raised edge (a flat button-shadow frame with
// DFCS_FLAT, a sunken edge with DFCS_PUSHED) and a black arrow (grey with
// DFCS_INACTIVE). Other kinds draw nothing and answer false, as does an
// unknown DC.
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFCS_SCROLLUP = 0x0000, DFCS_SCROLLDOWN = 0x0001, DFCS_SCROLLLEFT = 0x0002,
               DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_INACTIVE = 0x0100, DFCS_PUSHED = 0x0200, DFCS_FLAT = 0x4000;
bool DrawFrameControl(HDC DC, const TRect& R, UINT Kind, UINT State);

}  // namespace vcl
