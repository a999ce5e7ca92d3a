// The library's gradient progress bar: a windowed bar with a range, a
// position, plain or block style, either orientation and two bar colours.
// It works out how long the filled part is and leaves the drawing to
// DrawBar, which descendants override.
#pragma once

#include "KxExControls.h"
#include "vcl/ComCtrls.Bars.h"

namespace kx {
using namespace vcl;

class TKxCustomGradientProgressBar : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxCustomGradientProgressBar, TKxExCustomControl)
 public:
  explicit TKxCustomGradientProgressBar(TComponent* AOwner);
  Integer GetMin() const { return FMin; }
  // Min above Max (or Max below Min) raises EInvalidOperation and keeps both.
  void SetMin(Integer V);
  Integer GetMax() const { return FMax; }
  void SetMax(Integer V);
  Integer GetPosition() const { return FPosition; }
  // Clamped into Min..Max.
  void SetPosition(Integer V);
  bool GetSmooth() const { return FSmooth; }
  void SetSmooth(bool V);
  TProgressBarOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation V);
  TColor GetBarColorFrom() const { return FBarColorFrom; }
  void SetBarColorFrom(TColor V);
  TColor GetBarColorTo() const { return FBarColorTo; }
  void SetBarColorTo(TColor V);
  // Number of colour bands of the bar's gradient.
  Integer GetSteps() const { return FSteps; }
  void SetSteps(Integer V);
  // Length of a block along the bar (including its gap): half the bar's
  // thickness plus two, at least six.
  Integer BlockSize() const;
  // Pixels of the filled part: the inner length scaled by the position.
  Integer BarSize() const;

 protected:
  void Paint() override;
  virtual void DrawBar(TCanvas* ACanvas, Integer BarSize);

 private:
  void Changed();
  Integer FMin = 0, FMax = 100, FPosition = 0;
  bool FSmooth = false;
  TProgressBarOrientation FOrientation = pbHorizontal;
  TColor FBarColorFrom = clNavy, FBarColorTo = clBlue;
  Integer FSteps = 16;
};

}  // namespace kx
