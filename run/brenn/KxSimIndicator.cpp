// The bar indicator: a framed bar of up to 20 lit segments.
#include "KxSimIndicator.h"

#include <algorithm>
#include <cmath>

#include "TypInfo.h"
#include "vcl/StdCtrls.h"

namespace kx {

VCL_CLASS_EX(TKxSimIndicator, TKxExGraphicControl, &DefaultFactory<TKxSimIndicator>, {
  using C = TKxSimIndicator;
  PublishExGraphicControl<C>(Rec);
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 25}, {"Height", 100}})
      .Prop("Value", &C::GetValue, &C::SetValue).Default(50)
      .Prop("Minimum", &C::GetMinimum, &C::SetMinimum).Default(0)
      .Prop("Maximum", &C::GetMaximum, &C::SetMaximum).Default(100)
      .Prop("BarColor", &C::GetBarColor, &C::SetBarColor).Type(TypeInfoColor()).Default(clLime)
      .Prop("BackColor", &C::GetBackColor, &C::SetBackColor).Type(TypeInfoColor()).Default(clSilver)
      .Prop("Margins", &C::GetMargins, &C::SetMargins);
})

TKxSimIndicator::TKxSimIndicator(TComponent* AOwner)
    : TKxExGraphicControl(AOwner), FMargins(std::make_unique<TKxRect>()) {
  FMargins->OnChange = TNotifyEvent([this](TObject*) { Invalidate(); });
  SetBounds(Left(), Top(), 25, 100);
}

TKxSimIndicator::~TKxSimIndicator() { FMargins->OnChange = TNotifyEvent(); }

void TKxSimIndicator::SetMargins(TKxRect* V) {
  if (V) FMargins->Assign(V);
  Invalidate();
}

Integer TKxSimIndicator::LitSegments() const {
  const double Span = double(FMaximum) - FMinimum;
  // A range without extent lights nothing; one with Maximum below Minimum
  // counts downwards.
  if (Span == 0) return 0;
  const double N = std::nearbyint((double(FValue) - FMinimum) * SegmentCount / Span);
  // The bar has room for its 20 segments only.
  return Integer(std::clamp(N, 0.0, double(SegmentCount)));
}

namespace {
// A margin as far as it can matter: beyond a million pixels the bar lies
// outside any control anyway, and the sums stay within an Integer.
Integer IndicatorMargin(Integer V) { return std::clamp(V, -1000000, 1000000); }
}  // namespace

TRect TKxSimIndicator::BarRect() const {
  // Inside the raised frame, the margins, the sunken frame.
  const TKxRect& M = *FMargins;
  return TRect(1 + IndicatorMargin(M.GetLeft()) + 1, 1 + IndicatorMargin(M.GetTop()) + 1,
               Width() - 1 - IndicatorMargin(M.GetRight()) - 1, Height() - 1 - IndicatorMargin(M.GetBottom()) - 1);
}

void TKxSimIndicator::Paint() {
  TCanvas* Cv = Canvas();
  TRect R(0, 0, Width(), Height());
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(clSilver);
  Cv->FillRect(R);
  Frame3D(Cv, R, clBtnHighlight, clBtnShadow, 1);
  R = TRect(R.Left + IndicatorMargin(FMargins->GetLeft()), R.Top + IndicatorMargin(FMargins->GetTop()),
            R.Right - IndicatorMargin(FMargins->GetRight()), R.Bottom - IndicatorMargin(FMargins->GetBottom()));
  if (R.IsEmpty()) return;
  Frame3D(Cv, R, clBtnShadow, clBtnHighlight, 1);
  if (R.IsEmpty()) return;
  Cv->Brush()->SetColor(FBackColor);
  Cv->FillRect(R);
  const Integer S = (R.Bottom - R.Top) / SegmentCount;
  if (S <= 0) return;
  Cv->Brush()->SetColor(FBarColor);
  const Integer N = LitSegments();
  for (Integer I = 0; I < N; ++I) {
    const Integer Bottom = R.Bottom - I * S;
    Cv->FillRect(TRect(R.Left + 1, Bottom - S + 1, R.Right - 2, Bottom));
  }
}

}  // namespace kx
