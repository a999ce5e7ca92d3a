// A vertical bar of 20 segments that shows an integer value within a range.
#pragma once

#include <memory>

#include "KxExControls.h"
#include "KxRect.h"

namespace kx {

class TKxSimIndicator : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxSimIndicator, TKxExGraphicControl)
 public:
  static constexpr Integer SegmentCount = 20;
  explicit TKxSimIndicator(TComponent* AOwner);
  ~TKxSimIndicator() override;

  Integer GetValue() const { return FValue; }
  void SetValue(Integer V) { SetAndRepaint(FValue, V); }
  Integer GetMinimum() const { return FMinimum; }
  void SetMinimum(Integer V) { SetAndRepaint(FMinimum, V); }
  Integer GetMaximum() const { return FMaximum; }
  void SetMaximum(Integer V) { SetAndRepaint(FMaximum, V); }
  TColor GetBarColor() const { return FBarColor; }
  void SetBarColor(TColor V) { SetAndRepaint(FBarColor, V); }
  TColor GetBackColor() const { return FBackColor; }
  void SetBackColor(TColor V) { SetAndRepaint(FBackColor, V); }
  // The inset of the bar's sunken frame from the control's edges.
  TKxRect* GetMargins() const { return FMargins.get(); }
  void SetMargins(TKxRect* V);

  // The segments lit for the value: 0 to 20 (none at Minimum or beyond it,
  // away from Maximum, or for a range without extent; all at Maximum or
  // beyond it). A Maximum below Minimum counts downwards.
  Integer LitSegments() const;
  // The rectangle inside the sunken frame that the segments fill.
  TRect BarRect() const;

 protected:
  void Paint() override;

 private:
  template <class T>
  void SetAndRepaint(T& Field, T V) {
    if (Field == V) return;
    Field = V;
    Invalidate();
  }
  Integer FValue = 50, FMinimum = 0, FMaximum = 100;
  TColor FBarColor = clLime, FBackColor = clSilver;
  std::unique_ptr<TKxRect> FMargins;
};

}  // namespace kx
