// Script bindings of the point and rectangle records of the Types unit.
#pragma once

#include "KxInterpreter.h"
#include "gfx/Types.h"

namespace kx {
namespace KxInterpreter_Types {
Variant Point2Var(const TPoint& Point);
TPoint Var2Point(const Variant& Value);
Variant Rect2Var(const TRect& Rect);
TRect Var2Rect(const Variant& Value);
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_Types
}  // namespace kx
