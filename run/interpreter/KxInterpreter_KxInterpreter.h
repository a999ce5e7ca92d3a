// Script bindings of the interpreter's own exception class, so that scripts
// can raise interpreter errors and read the details of those they catch.
#pragma once

#include "KxInterpreter.h"

namespace kx::KxInterpreter_KxInterpreter {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace kx::KxInterpreter_KxInterpreter
