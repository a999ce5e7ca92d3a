// Script bindings of the speed button and the bitmap button.
#pragma once

#include "KxInterpreter.h"

namespace kx::KxInterpreter_Buttons {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace kx::KxInterpreter_Buttons
