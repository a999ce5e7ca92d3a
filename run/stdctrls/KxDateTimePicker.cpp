/*
 * Adds a null value to the date-time picker: when the value equals FNullDate, the null text is
 * painted over the fields. FShownNull remembers which of the two looks is on screen. The setters
 * and Change call CheckNullValue, which repaints when that look no longer matches the value, and
 * Paint brings the flag up to date.
 */
#include "KxDateTimePicker.h"

#include <cmath>

#include "DateUtils.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxDateTimePicker, TKxExDateTimePicker, &DefaultFactory<TKxDateTimePicker>, {
  Published<TKxDateTimePicker>(Rec)
      .Prop("NullDate", &TKxDateTimePicker::GetNullDate, &TKxDateTimePicker::SetNullDate).Type(TypeInfoDateTime())
      .Prop("NullText", &TKxDateTimePicker::GetNullText, &TKxDateTimePicker::SetNullText);
  Published<TKxDateTimePicker>(Rec).RedeclareDefaults({{"ParentColor", 0}});
})

TKxDateTimePicker::TKxDateTimePicker(TComponent* AOwner) : TKxExDateTimePicker(AOwner) { CheckNullValue(); }

bool TKxDateTimePicker::IsNull() const {
  TDateTime V = GetDateTime();
  // Flooring drops the time of day, so day 45000.75 matches a NullDate of 45000.
  if (GetKind() == dtkDate) return std::floor(V) == std::floor(FNullDate);
  // One day has 86400000 milliseconds, so times less than a millisecond apart count as equal,
  // which absorbs floating-point rounding.
  return std::fabs(TimeOf(V) - TimeOf(FNullDate)) < 1.0 / 86400000.0;
}

void TKxDateTimePicker::CheckNullValue() {
  if (IsNull() == FShownNull) return;
  FShownNull = !FShownNull;
  Invalidate();
}

void TKxDateTimePicker::SetNullDate(TDateTime V) {
  FNullDate = V;
  CheckNullValue();
}

void TKxDateTimePicker::SetNullText(const String& V) {
  if (FNullText == V) return;
  FNullText = V;
  Invalidate();
}

void TKxDateTimePicker::SetDateTime(TDateTime V) {
  // The inherited setter must store the value first, because IsNull reads it back through
  // GetDateTime.
  TKxExDateTimePicker::SetDateTime(V);
  CheckNullValue();
}

void TKxDateTimePicker::Change() {
  CheckNullValue();
  TKxExDateTimePicker::Change();
}

void TKxDateTimePicker::Paint() {
  TKxExDateTimePicker::Paint();
  FShownNull = IsNull();
  if (!FShownNull) return;
  // The fields give way to the null text; the frame, check box and button stay.
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  InflateRect(R, -2, -2);
  TRect B = ButtonRect();
  if (!B.IsEmpty()) R.Right = B.Left;
  TRect Box = CheckboxRect();
  if (!Box.IsEmpty()) R.Left = Box.Right + 2;
  C->Brush()->SetColor(GetEnabled() ? GetColor() : clBtnFace);
  C->FillRect(R);
  C->SetFont(GetFont());
  C->Font()->SetColor(clGrayText);
  C->Brush()->SetStyle(bsClear);
  C->TextOut(R.Left + 2, R.Top + (R.Height() - C->TextHeight("Wg")) / 2, FNullText);
  // The inherited Paint uses this same canvas, so the brush is left solid again.
  C->Brush()->SetStyle(bsSolid);
}

}  // namespace kx
