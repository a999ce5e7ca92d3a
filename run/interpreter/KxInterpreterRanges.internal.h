// The range check of values that scripts store into framework members of
// narrower ordinal types, shared by the published-property path and the
// adapters' conversions.
#pragma once

#include "TypInfo.h"

namespace kx {

// Raises ERangeError, naming the value and the type's range, when Value is
// not a value of the ordinal type T (an integer type's range, a subrange,
// the ordinals of an enumeration; for a set, a bit beyond its element
// type). Framework setters take what fits them, so a script value is
// checked here instead of being cut short.
void KxCheckOrdValue(vcl::PTypeInfo T, vcl::Int64 Value);

}  // namespace kx
