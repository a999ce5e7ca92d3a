// Script bindings of menu items, main and pop-up menus, and the routines
// that build menu items and convert keyboard shortcuts.
#pragma once

#include "KxInterpreter.h"

namespace kx::KxInterpreter_Menus {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace kx::KxInterpreter_Menus
