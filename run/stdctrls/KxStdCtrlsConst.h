// Messages of the standard controls.
#pragma once

#include "SysUtils.h"

namespace kx {
using namespace vcl;

extern const String RsEInvalidDate;       // "'%s' is not a valid date"
extern const String RsENoDateDay;         // the day a date picker edit keeps for "no date"
extern const String RsEOutOfRange;        // "Value must be between %s and %s"
}  // namespace kx
