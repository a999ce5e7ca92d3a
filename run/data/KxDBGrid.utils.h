// Words of a stored grid layout value; the field-layout storage itself is
// KxDBUtils'.
#pragma once

#include <vector>

#include "KxDBUtils.h"

namespace kx {

// The words of a stored layout value: split at blanks and commas, empty
// words skipped.
std::vector<String> SplitLayoutWords(const String& S);

}  // namespace kx
