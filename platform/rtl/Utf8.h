// UTF-8 encoding of one code point, for packages that build text from
// character references or escapes.
#pragma once

#include "System.h"

namespace vcl {

// Appends the UTF-8 bytes of Cp (at most U+10FFFF) to Out.
void AppendUtf8Char(String& Out, char32_t Cp);

}  // namespace vcl
