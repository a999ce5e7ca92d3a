// Script bindings of the container classes: owning object lists, component and
// class lists, stacks and queues of pointers and of objects.
#pragma once

#include "KxInterpreter.h"

namespace kx::KxInterpreter_Contnrs {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace kx::KxInterpreter_Contnrs
