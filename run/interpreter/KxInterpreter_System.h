// Script bindings of the run-time library's basic unit: string, ordinal and
// numeric routines, Variant routines, the interpreter's array routines, the
// root classes and the Variant type-code constants.
#pragma once

#include "KxInterpreter.h"

namespace kx {

extern const String RsESizeMustBeEven;

namespace KxInterpreter_System {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_System

}  // namespace kx
