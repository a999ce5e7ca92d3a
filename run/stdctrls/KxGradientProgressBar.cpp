/*
 * Draws a progress bar filled with a colour gradient. The setters keep Min <= Position <= Max and
 * ask for a repaint when a value really changes. Paint has BarSize turn the position into pixels
 * and passes the result to the virtual DrawBar, which fills the background and then the gradient.
 */
#include "KxGradientProgressBar.h"

#include <algorithm>

#include "KxQuillUtils.h"

namespace kx {

VCL_CLASS_EX(TKxCustomGradientProgressBar, TKxExCustomControl, nullptr, {})

TKxCustomGradientProgressBar::TKxCustomGradientProgressBar(TComponent* AOwner) : TKxExCustomControl(AOwner) {
  // DrawBar covers the whole client area, so the background behind the control need not be painted
  // first, which reduces flicker.
  ControlStyle = ControlStyle + TControlStyle{csOpaque};
  SetBounds(Left(), Top(), 150, 17);
}

void TKxCustomGradientProgressBar::Changed() { Invalidate(); }

void TKxCustomGradientProgressBar::SetMin(Integer V) {
  if (V == FMin) return;
  if (V > FMax) throw EInvalidOperation("Min " + IntToStr(V) + " is above Max " + IntToStr(FMax));
  FMin = V;
  // The position follows the range: with a position of 5, raising Min to 20 moves it to 20.
  FPosition = std::max(FPosition, FMin);
  Changed();
}

void TKxCustomGradientProgressBar::SetMax(Integer V) {
  if (V == FMax) return;
  if (V < FMin) throw EInvalidOperation("Max " + IntToStr(V) + " is below Min " + IntToStr(FMin));
  FMax = V;
  FPosition = std::min(FPosition, FMax);
  Changed();
}

void TKxCustomGradientProgressBar::SetPosition(Integer V) {
  // Clamping comes before the comparison, so setting 120 on a full 0..100 bar causes no repaint.
  V = std::clamp(V, FMin, FMax);
  if (V == FPosition) return;
  FPosition = V;
  Changed();
}

void TKxCustomGradientProgressBar::SetSmooth(bool V) {
  if (V == FSmooth) return;
  FSmooth = V;
  Changed();
}

void TKxCustomGradientProgressBar::SetOrientation(TProgressBarOrientation V) {
  if (V == FOrientation) return;
  FOrientation = V;
  Changed();
}

void TKxCustomGradientProgressBar::SetBarColorFrom(TColor V) {
  if (V == FBarColorFrom) return;
  FBarColorFrom = V;
  Changed();
}

void TKxCustomGradientProgressBar::SetBarColorTo(TColor V) {
  if (V == FBarColorTo) return;
  FBarColorTo = V;
  Changed();
}

void TKxCustomGradientProgressBar::SetSteps(Integer V) {
  // DrawBar passes the count on as a Byte, so 255 is the upper limit; at least one band is needed.
  V = std::clamp(V, 1, 255);
  if (V == FSteps) return;
  FSteps = V;
  Changed();
}

Integer TKxCustomGradientProgressBar::BlockSize() const {
  const Integer Thick = FOrientation == pbHorizontal ? Height() : Width();
  // A bar 17 pixels thick gives 17 / 2 + 2 = 10.
  return std::max(6, Thick / 2 + 2);
}

Integer TKxCustomGradientProgressBar::BarSize() const {
  const Integer Length = (FOrientation == pbHorizontal ? Width() : Height()) - 6;
  // An empty range would divide by zero below, and a control of 6 pixels or less has no inner
  // length.
  if (FMax <= FMin || Length <= 0) return 0;
  // At the default width of 150 the length is 144, so position 25 of 0..100 gives 144 * 25 / 100 =
  // 36. The 64-bit arithmetic keeps wide ranges from overflowing.
  return Integer(Int64(Length) * (Int64(FPosition) - FMin) / (Int64(FMax) - FMin));
}

void TKxCustomGradientProgressBar::Paint() { DrawBar(Canvas(), BarSize()); }

void TKxCustomGradientProgressBar::DrawBar(TCanvas* ACanvas, Integer Size) {
  ACanvas->Brush()->SetColor(GetColor());
  ACanvas->FillRect(ClientRect());
  if (Size <= 0) return;
  TRect R = ClientRect();
  // A horizontal bar grows from the left edge, a vertical one from the bottom, and the gradient
  // runs the same way, so FBarColorFrom lies at the starting end.
  if (FOrientation == pbHorizontal)
    R.Right = R.Left + Size;
  else
    R.Top = R.Bottom - Size;
  GradientFillRect(ACanvas, R, FBarColorFrom, FBarColorTo, FOrientation == pbHorizontal ? fdLeftRight : fdBottomUp,
                   Byte(FSteps));
}

}  // namespace kx
