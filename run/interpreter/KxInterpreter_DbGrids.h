// Script bindings of the data-grid unit: column titles, columns, the column
// collection, the bookmark list of a multi-select grid and the data grid,
// with the constants of column values, button styles, collection states
// and grid options.
#pragma once

#include "KxInterpreter.h"

namespace kx::KxInterpreter_DbGrids {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace kx::KxInterpreter_DbGrids
