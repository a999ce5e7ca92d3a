// A rectangle of four integers as a persistent object, published and stored
// in form files: margins and insets of the controls (each side on its own).
// A change of any side fires OnChange.
#pragma once

#include "Classes.h"
#include "gfx/Types.h"

namespace kx {
using namespace vcl;

class TKxRect : public TPersistent {
  VCL_DECLARE_CLASS(TKxRect, TPersistent)
 public:
  TKxRect() = default;
  TKxRect(Integer L, Integer T, Integer R, Integer B) : FLeft(L), FTop(T), FRight(R), FBottom(B) {}
  // Copies the four sides of another TKxRect (one OnChange when any
  // differs); any other source goes to the inherited Assign.
  void Assign(TPersistent* Source) override;

  Integer GetLeft() const { return FLeft; }
  void SetLeft(Integer V) { SetSide(FLeft, V); }
  Integer GetTop() const { return FTop; }
  void SetTop(Integer V) { SetSide(FTop, V); }
  Integer GetRight() const { return FRight; }
  void SetRight(Integer V) { SetSide(FRight, V); }
  Integer GetBottom() const { return FBottom; }
  void SetBottom(Integer V) { SetSide(FBottom, V); }

  // The four values as a plain rectangle, and all four set at once.
  TRect Rect() const { return TRect(FLeft, FTop, FRight, FBottom); }
  void SetRect(const TRect& R);

  TNotifyEvent OnChange;

 private:
  void SetSide(Integer& Side, Integer V);
  void Changed();
  Integer FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
};

}  // namespace kx
