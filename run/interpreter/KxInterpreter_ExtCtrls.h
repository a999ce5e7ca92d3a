// Script bindings of the extra controls: shapes, paint boxes, images,
// bevels, timers, panels, notebooks and their pages, headers, radio groups
// and splitters, with the constants of shapes, bevels and panel bevels.
#pragma once

#include "KxInterpreter.h"
#include "vcl/ExtCtrls.h"

namespace kx::KxInterpreter_ExtCtrls {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace kx::KxInterpreter_ExtCtrls
