// Message texts of the run-time designer. Texts holding %s take string
// arguments through Format.
#pragma once

#include "SysUtils.h"

namespace kx {
using namespace vcl;

// "<surface class>: <item> is not assigned".
extern const String RsEDesignNilFmt;
extern const String RsEDesignCannotSelect;
// The messenger's class name: the container does not sit on a form.
extern const String RsEOldestFmt;
// A class name that a design stream or the clipboard names but the surface
// does not allow.
extern const String RsEDesignClassRefusedFmt;

}  // namespace kx
