// The PID controller: the control step, the output law and the bar display.
#include "KxSimPID.h"

#include <algorithm>
#include <cmath>

#include "KxBrennConst.h"
#include "TypInfo.h"

namespace kx {

// Turns a measured value and a set point into a control value and draws all three as vertical
// bars. Execute passes a source's CV to SetMV, which advances the integral, takes the derivative
// and calls CalcOut, whose result goes through SetCV. SetSP also recomputes the output but leaves
// both stored terms alone, so only SetMV makes a control step. While a form loads, SetMV and SetSP
// store their value and stop. New gains leave CV as it is until the next computation.
VCL_ENUM(TKxSymFunc, sfPid, sfAdd, sfCompare, sfRamp, sfMul)

VCL_CLASS_EX(TKxSimPID, TKxExGraphicControl, &DefaultFactory<TKxSimPID>, {
  using C = TKxSimPID;
  PublishExGraphicControl<C>(Rec);
  Published<C>(Rec).RedeclareDefaults({{"Width", 20}, {"Height", 100}, {"ParentColor", 0}, {"Color", clWhite}});
  Published<C>(Rec)
      .Prop("SymFunc", &C::GetSymFunc, &C::SetSymFunc).Default(sfPid)
      .Prop("Source", &C::GetSource, &C::SetSource)
      .Prop("MV", &C::GetMV, &C::SetMV)
      .Prop("MVColor", &C::GetMVColor, &C::SetMVColor).Type(TypeInfoColor()).Default(clRed)
      .Prop("SP", &C::GetSP, &C::SetSP)
      .Prop("SPColor", &C::GetSPColor, &C::SetSPColor).Type(TypeInfoColor()).Default(clLime)
      .Prop("CV", &C::GetCV, &C::SetCV)
      .Prop("CVColor", &C::GetCVColor, &C::SetCVColor).Type(TypeInfoColor()).Default(clYellow)
      .Prop("KP", &C::GetKP, &C::SetKP)
      .Prop("KI", &C::GetKI, &C::SetKI)
      .Prop("KD", &C::GetKD, &C::SetKD)
      .Prop("Direct", &C::GetDirect, &C::SetDirect).Default(0)
      .Prop("Manual", &C::GetManual, &C::SetManual).Default(0)
      .Prop("Active", &C::GetActive, &C::SetActive).Default(0);
})

namespace {

Extended PIDClamp(Extended V, Extended Lo, Extended Hi) { return V > Hi ? Hi : (V < Lo ? Lo : V); }

// Must run before PIDClamp: comparisons with NaN are false, so the clamp would let it through into
// the field. Infinities pass here and are clamped to a bound.
void PIDCheckNumber(Extended V, const char* Name) {
  if (std::isnan(V)) throw EKxSimError(Format(RsESimNotANumber, {String(Name)}));
}

// In the default rounding mode ties go to the even number: 2.5 gives 2, 3.5 gives 4.
Integer PIDRound(Extended V) { return Integer(std::nearbyint(double(V))); }

}  // namespace

TKxSimPID::TKxSimPID(TComponent* AOwner) : TKxExGraphicControl(AOwner) {
  SetBounds(Left(), Top(), 20, 100);
  SetColor(clWhite);
}

// The free notice lets Notification clear FSource when the source is destroyed; null detaches.
void TKxSimPID::SetSource(TKxSimPID* V) {
  FSource = V;
  if (V) V->FreeNotification(this);
}

void TKxSimPID::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSource) FSource = nullptr;
}

void TKxSimPID::SetMV(Extended V) {
  PIDCheckNumber(V, "MV");
  // The derivative uses the change in the clamped value: from 90, setting 130 counts as 10, not
  // 40.
  const Extended Before = FMV;
  if (V != FMV) FMV = PIDClamp(V, 0, 100);
  if (Loading()) return;  // a form file gives the stored values as they are
  Invalidate();
  // One control step, also when the value did not change: the integral
  // advances with every call.
  FIntegral = PIDClamp(FIntegral + (FMV - FSP) * FKI, -50, 50);
  FDerivative = PIDClamp((FMV - Before) * FKD, -50, 50);
  CalcOut();
}

void TKxSimPID::SetSP(Extended V) {
  PIDCheckNumber(V, "SP");
  if (V == FSP) return;
  FSP = PIDClamp(V, 0, 100);
  if (Loading()) return;
  Invalidate();
  CalcOut();
}

// Manual does not block this setter, so the application can set the output itself in that mode.
void TKxSimPID::SetCV(Extended V) {
  PIDCheckNumber(V, "CV");
  if (V != FCV) FCV = PIDClamp(V, 0, 100);
  Invalidate();
}

void TKxSimPID::SetKP(Extended V) {
  PIDCheckNumber(V, "KP");
  FKP = V;
}

void TKxSimPID::SetKI(Extended V) {
  PIDCheckNumber(V, "KI");
  FKI = V;
  // With a gain of 0 the sum would no longer change and would stay in the output as a constant
  // offset.
  if (V == 0) FIntegral = 0;
}

void TKxSimPID::SetKD(Extended V) {
  PIDCheckNumber(V, "KD");
  FKD = V;
}

void TKxSimPID::SetColorOf(TColor& Field, TColor V) {
  if (Field == V) return;
  Field = V;
  Invalidate();
}

void TKxSimPID::CalcOut() {
  // SetMV still updates the integral and derivative in manual mode; they count again once Manual
  // is off.
  if (FManual) return;
  const Extended Terms = FKP * (FMV - FSP) + FIntegral + FDerivative;
  // A gain of infinity meeting an error of 0 gives no number: the output
  // keeps its value then.
  if (std::isnan(Terms)) return;
  // With SP 50, MV 60, KP 0.5 and the other terms 0, Terms is 5: CV becomes 55 when direct, 45
  // otherwise.
  SetCV(FDirect ? 50 + Terms : 50 - Terms);
}

void TKxSimPID::Execute() {
  if (FActive && FSource) SetMV(FSource->GetCV());
}

// The form writer leaves out a value of 0, which is not the default of
// these four; they are written under their own names and read back
// through them.
void TKxSimPID::DefineProperties(TFiler* Filer) {
  TKxExGraphicControl::DefineProperties(Filer);
  const bool Inherited = dynamic_cast<TKxSimPID*>(Filer->Ancestor()) != nullptr;
  const auto Zero = [](TWriter* W) { W->WriteFloat(0); };
  Filer->DefineProperty("MV", nullptr, Zero, !Inherited && FMV == 0);
  Filer->DefineProperty("SP", nullptr, Zero, !Inherited && FSP == 0);
  Filer->DefineProperty("CV", nullptr, Zero, !Inherited && FCV == 0);
  Filer->DefineProperty("KP", nullptr, Zero, !Inherited && FKP == 0);
}

void TKxSimPID::Paint() {
  TCanvas* Cv = Canvas();
  TRect R(0, 0, Width(), Height());
  Cv->Pen()->SetStyle(psSolid);
  Cv->Pen()->SetWidth(1);
  Cv->Pen()->SetColor(clGray);
  Cv->Brush()->SetStyle(bsClear);
  Cv->Rectangle(R);
  R = TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  if (R.IsEmpty()) return;
  // The middle bar takes the remainder of the division: an inner width of 19 gives 6, 7 and 6.
  const Integer A = R.Width() / 3;
  const struct {
    Integer L, Rt;
    Extended V;
    TColor C;
  } Bars[3] = {{R.Left, R.Left + A, FMV, FMVColor},
               {R.Left + A, R.Right - A, FSP, FSPColor},
               {R.Right - A, R.Right, FCV, FCVColor}};
  Cv->Brush()->SetStyle(bsSolid);
  for (const auto& B : Bars) {
    // Y is the top of the coloured part. At height 100 the inner area runs from 1 to 99, so a
    // value of 50 gives 1 + 49 = 50.
    const Integer Y = R.Top + PIDRound((100 - B.V) * (R.Bottom - R.Top) / 100);
    Cv->Brush()->SetColor(GetColor());
    Cv->FillRect(TRect(B.L, R.Top, B.Rt, Y));
    Cv->Brush()->SetColor(B.C);
    Cv->FillRect(TRect(B.L, Y, B.Rt, R.Bottom));
  }
}

}  // namespace kx
