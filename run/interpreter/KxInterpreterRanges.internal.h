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

// The 32 bits of a set that a script gives: a set value's bits, an
// integer's bits (its signed or its unsigned 32-bit reading), or the OR of
// 1 shl element for an array of ordinals; empty, null and nil are the empty
// set. An element beyond 0..31 or an integer beyond 32 bits raises
// ERangeError, and a reference other than nil EInvalidCast: nothing is
// taken by its low bits.
vcl::Int64 KxSetBits(const vcl::Variant& V);

// The ordinal a script string gives a character property of type T: that
// of its first character, which must be one character of T (a Char holds
// an ASCII character, the one-byte characters of UTF-8 text; a WideChar a
// character of the Basic Multilingual Plane). ERangeError otherwise; the
// empty string gives 0.
vcl::Int64 KxCharValue(vcl::PTypeInfo T, const vcl::String& S);

}  // namespace kx
