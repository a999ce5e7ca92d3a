// A seam for tests of the adapter set's start-up (the unit KxInterpreter_all):
// a hook called before each standard unit is registered into the global
// adapter, with the unit's place in the order (0 for System), so a test can
// make the start-up fail part way. Not for use outside tests.
#pragma once

#include "System.h"

namespace kx {

// nullptr (the default) for none.
using TKxAdapterSetStepHook = void (*)(vcl::Integer UnitIndex);
void SetAdapterSetStepHook(TKxAdapterSetStepHook Hook);

}  // namespace kx
