// Script bindings of the point and rectangle records with their constructor
// routines, the message box and the message-box and virtual-key constants.
#pragma once

#include "KxInterpreter.h"
#include "gfx/Types.h"

namespace kx {
namespace KxInterpreter_Windows {
Variant Point2Var(const TPoint& Point);
TPoint Var2Point(const Variant& Value);
Variant Rect2Var(const TRect& Rect);
TRect Var2Rect(const Variant& Value);
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_Windows
}  // namespace kx
