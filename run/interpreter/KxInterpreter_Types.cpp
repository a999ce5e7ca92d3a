/*
 * Hands the Types unit's point and rectangle conversions and their registration to the shared
 * pointrect helpers, which also serve the Windows unit, so both units treat these records alike.
 */
#include "KxInterpreter_Types.h"

#include "KxInterpreterPointRect.internal.h"

namespace kx::KxInterpreter_Types {

Variant Point2Var(const TPoint& Point) { return pointrect::PointVar(Point); }
TPoint Var2Point(const Variant& Value) { return pointrect::VarPoint(Value); }
Variant Rect2Var(const TRect& Rect) { return pointrect::RectVar(Rect); }
TRect Var2Rect(const Variant& Value) { return pointrect::VarRect(Value); }

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  pointrect::Register(Adapter, "Types");
}

}  // namespace kx::KxInterpreter_Types
