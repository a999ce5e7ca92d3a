// Script bindings of the data-aware controls: the members they add to the
// controls they stand on (field, data source and field name, read-only flag
// and the members particular to each control). What they inherit is bound
// by the control units.
#pragma once

#include "KxInterpreter.h"

namespace kx::KxInterpreter_DbCtrls {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace kx::KxInterpreter_DbCtrls
