// Script bindings of the drawing objects: fonts, pens, brushes, canvases,
// pictures, bitmaps, icons and metafiles, with the unit's enumeration and
// colour constants.
#pragma once

#include "KxInterpreter.h"

namespace kx::KxInterpreter_Graphics {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace kx::KxInterpreter_Graphics
