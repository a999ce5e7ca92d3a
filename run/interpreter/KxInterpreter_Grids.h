// Script bindings of the grid unit: the in-place editor, the custom, draw
// and string grids, and the constants of grid states, options, cell draw
// states and scroll directions.
#pragma once

#include "KxInterpreter.h"

namespace kx::KxInterpreter_Grids {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace kx::KxInterpreter_Grids
