// Character tables of the companion library: the C1_ type flags of every
// 8-bit code and the lower, upper and toggled case maps, built at start-up.
//
// Text is UTF-8, so the tables classify and map the ASCII characters only: a
// byte of 128 or more is part of a multi-byte character and has no type and
// no other case (mapping it alone would break the text).
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

constexpr Word C1_UPPER = 0x0001;
constexpr Word C1_LOWER = 0x0002;
constexpr Word C1_DIGIT = 0x0004;
constexpr Word C1_SPACE = 0x0008;
constexpr Word C1_PUNCT = 0x0010;
constexpr Word C1_CNTRL = 0x0020;
constexpr Word C1_BLANK = 0x0040;
constexpr Word C1_XDIGIT = 0x0080;
constexpr Word C1_ALPHA = 0x0100;

// The C1_ flags of a character code.
Word CharTypeOf(Char C);
Char CharToLower(Char C);
Char CharToUpper(Char C);
// The other case of a letter; any other character itself.
Char CharToggleCase(Char C);

}  // namespace kx
