// The point and rectangle records that the Windows and Types adapter units
// both offer: converters, routines and the corner members of rectangles.
#pragma once

#include "KxInterpreterWrappers.internal.h"
#include "gfx/Types.h"

namespace kx::pointrect {

// Builds a new 8-byte record with X at offset 0 and Y at offset 4, the layout that Register
// declares for TPoint; the two must change together.
inline Variant PointVar(const TPoint& P) {
  auto* D = static_cast<Integer*>(KxInterpreterAllocRecord(8));
  D[0] = P.X;
  D[1] = P.Y;
  return R2V("TPoint", D);
}
// V must hold a record laid out as PointVar writes it, because two Integers are read straight from
// its memory.
inline TPoint VarPoint(const Variant& V) {
  const Integer* D = static_cast<const Integer*>(V2R(V));
  return TPoint(D[0], D[1]);
}
// The order Left, Top, Right, Bottom fixes the indexes 0 to 3 that the corner members in Register
// use.
inline Variant RectVar(const TRect& R) {
  auto* D = static_cast<Integer*>(KxInterpreterAllocRecord(16));
  D[0] = R.Left;
  D[1] = R.Top;
  D[2] = R.Right;
  D[3] = R.Bottom;
  return R2V("TRect", D);
}
inline TRect VarRect(const Variant& V) {
  const Integer* D = static_cast<const Integer*>(V2R(V));
  return TRect(D[0], D[1], D[2], D[3]);
}

// The rectangle of a record member call, and a point argument read by position.
inline Integer* RectOf(TKxInterpreterArgs& A) { return static_cast<Integer*>(P2R(A.Obj)); }

// U is the name of the unit that receives the declarations, so several adapter units can offer the
// same set by calling this with their own names.
inline void Register(TKxInterpreterAdapter* Adapter, const String& U) {
  using namespace wrap;
  Adapter->AddExtUnit(U);
  // Size and offsets are in bytes: two Integers of 4 bytes each.
  Adapter->AddRec(U, "TPoint", 8, {RFD("X", 0, varInteger), RFD("Y", 4, varInteger)}, nullptr, nullptr,
                  nullptr);
  Adapter->AddFunction(
      U, "Point",
      [](Variant& V, TKxInterpreterArgs& A) { KxInterpreterVarCopy(V, PointVar(TPoint(I(A, 0), I(A, 1)))); },
      2, {varInteger, varInteger}, varRecord());
  Adapter->AddRec(U, "TRect", 16,
                  {RFD("Left", 0, varInteger), RFD("Top", 4, varInteger), RFD("Right", 8, varInteger),
                   RFD("Bottom", 12, varInteger)},
                  nullptr, nullptr, nullptr);
  Adapter->AddFunction(
      U, "Rect",
      [](Variant& V, TKxInterpreterArgs& A) {
        KxInterpreterVarCopy(V, RectVar(TRect(I(A, 0), I(A, 1), I(A, 2), I(A, 3))));
      },
      4, {varInteger, varInteger, varInteger, varInteger}, varRecord());
  // The last two arguments are width and height, added to the origin: Bounds(10, 20, 30, 40) gives
  // the rectangle 10, 20, 40, 60.
  Adapter->AddFunction(
      U, "Bounds",
      [](Variant& V, TKxInterpreterArgs& A) {
        KxInterpreterVarCopy(V, RectVar(TRect(I(A, 0), I(A, 1), I(A, 0) + I(A, 2), I(A, 1) + I(A, 3))));
      },
      4, {varInteger, varInteger, varInteger, varInteger}, varRecord());
  // The result is a new point record filled from the rectangle, not a view into it, so a later
  // change to that point leaves the rectangle as it was.
  Adapter->AddRecGet(
      U, "TRect", "TopLeft",
      [](Variant& V, TKxInterpreterArgs& A) {
        Integer* R = RectOf(A);
        KxInterpreterVarCopy(V, PointVar(TPoint(R[0], R[1])));
      },
      0, {}, varRecord());
  // Writes into the rectangle's own memory through RectOf; Right and Bottom stay put, so moving
  // this corner changes the size.
  Adapter->AddRecSet(
      U, "TRect", "TopLeft",
      [](const Variant& V, TKxInterpreterArgs& A) {
        TPoint P = VarPoint(V);
        Integer* R = RectOf(A);
        R[0] = P.X;
        R[1] = P.Y;
      },
      0, {});
  Adapter->AddRecGet(
      U, "TRect", "BottomRight",
      [](Variant& V, TKxInterpreterArgs& A) {
        Integer* R = RectOf(A);
        KxInterpreterVarCopy(V, PointVar(TPoint(R[2], R[3])));
      },
      0, {}, varRecord());
  // Indexes 2 and 3 are Right and Bottom, at byte offsets 8 and 12.
  Adapter->AddRecSet(
      U, "TRect", "BottomRight",
      [](const Variant& V, TKxInterpreterArgs& A) {
        TPoint P = VarPoint(V);
        Integer* R = RectOf(A);
        R[2] = P.X;
        R[3] = P.Y;
      },
      0, {});
}

}  // namespace kx::pointrect
