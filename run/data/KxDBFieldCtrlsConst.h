// Messages of the data-aware rich edit, spin edit, search and find edits,
// markup label and image.
#pragma once

#include "SysUtils.h"

namespace kx {
using namespace vcl;

extern const String RsEBadGraphicSignature;  // a graphic signature that cannot be registered
}  // namespace kx
