// Shared between the two source files of the utility-routine adapter unit.
#pragma once

#include "KxInterpreter.h"

namespace kx::KxInterpreter_KxUtils {
// Registers the string-utility, path, folder, parameter and small integer
// routines (the second half of the unit's table), in table order.
void RegisterRoutines48To114(TKxInterpreterAdapter* Adapter);
}  // namespace kx::KxInterpreter_KxUtils
