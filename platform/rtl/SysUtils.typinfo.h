// Type information of the SysUtils enumerations that components publish
// (a float format kind as a property): include it where such a property is
// published.
#pragma once

#include "SysUtils.h"
#include "TypInfo.h"

namespace vcl {

VCL_DECLARE_ENUM(TFloatFormat)

}  // namespace vcl
