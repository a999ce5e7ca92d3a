// The drawing handles that messages carry (a device context, a region).
// They belong to the graphics layer; this header only brings them in.
#pragma once

#include "System.h"

namespace vcl {
struct HDC__;
struct HRGN__;
using HDC = HDC__*;
using HRGN = HRGN__*;
}  // namespace vcl
