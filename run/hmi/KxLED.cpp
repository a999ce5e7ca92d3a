/*
 * Draws a round lamp from two small bitmaps generated in code and lets a timer toggle it between
 * two colours. The control's own Color is the colour shown: SetStatus and the colour setters
 * assign it, ColorChanged then recolours the lamp bitmap, and Paint lays it over the background
 * through the mask. Active is the stored wish to blink, while the timer does the blinking and
 * stays off at design time.
 */
#include "KxLED.h"

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace kx {

namespace {
constexpr Integer LampSize = 17;

// Distance class of a pixel from the lamp's centre: 0 inside, 1 on the rim, 2 outside.
Integer LampZone(Integer X, Integer Y) {
  // The centre is at 8. Pixel (8, 2) has a squared distance of 36, below 43.56, and is inside; (8,
  // 0) has 64, below 67.24, and is on the rim; the corner (0, 0) has 128 and is outside.
  const double C = (LampSize - 1) / 2.0;
  const double D2 = (X - C) * (X - C) + (Y - C) * (Y - C);
  if (D2 <= 6.6 * 6.6) return 0;
  if (D2 <= 8.2 * 8.2) return 1;
  return 2;
}
}  // namespace

void DrawLEDLampPicture(TBitmap* B) {
  B->SetPixelFormat(pf24bit);
  B->SetSize(LampSize, LampSize);
  for (Integer Y = 0; Y < LampSize; ++Y)
    for (Integer X = 0; X < LampSize; ++X) {
      Integer Z = LampZone(X, Y);
      TColor C = Z == 0 ? TColor(0x00FF00) : Z == 1 ? TColor(0x808080) : clBlack;
      B->Canvas()->SetPixel(X, Y, C);
    }
  // The highlight at the upper left.
  for (const auto& P : {TPoint(5, 4), TPoint(4, 5), TPoint(5, 5), TPoint(6, 4), TPoint(4, 6)})
    B->Canvas()->SetPixel(P.X, P.Y, clWhite);
}

void DrawLEDMaskPicture(TBitmap* B) {
  B->SetPixelFormat(pf24bit);
  B->SetSize(LampSize, LampSize);
  // Uses the same zones as the lamp picture, so the mask's black area covers exactly the pixels
  // where lamp, rim and highlight are drawn.
  for (Integer Y = 0; Y < LampSize; ++Y)
    for (Integer X = 0; X < LampSize; ++X) B->Canvas()->SetPixel(X, Y, LampZone(X, Y) == 2 ? clWhite : clBlack);
}

TKxCustomLED::TKxCustomLED(TComponent* AOwner) : TKxExGraphicControl(AOwner) {
  ControlStyle = ControlStyle + TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  // Both bitmaps must exist before the colour is set below, because ColorChanged draws into FLamp.
  // The mask does not depend on the colour and is drawn once.
  FLamp = std::make_unique<TBitmap>();
  FMask = std::make_unique<TBitmap>();
  DrawLEDMaskPicture(FMask.get());
  // The timer has no owner component; the unique_ptr alone frees it.
  FTimer = std::make_unique<TTimer>(nullptr);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(1000);
  FTimer->SetOnTimer(TNotifyEvent::Bind<&TKxCustomLED::Blink>(this));
  SetColor(clLime);
  SetBounds(Left(), Top(), LampSize, LampSize);
  ReloadLamp();
}

// Stops and unhooks the timer first, so that no tick can reach Blink while the lamp is being torn
// down.
TKxCustomLED::~TKxCustomLED() {
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer(TNotifyEvent());
  FTimer.reset();
}

Cardinal TKxCustomLED::GetInterval() const { return FTimer->GetInterval(); }

void TKxCustomLED::SetInterval(Cardinal Value) { FTimer->SetInterval(Value); }

bool TKxCustomLED::Blinking() const { return FTimer->GetEnabled(); }

void TKxCustomLED::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  // At design time the value is stored but the lamp does not blink.
  if (!ComponentState().Contains(csDesigning)) FTimer->SetEnabled(Value);
}

void TKxCustomLED::Loaded() {
  TKxExGraphicControl::Loaded();
  if (!ComponentState().Contains(csDesigning)) FTimer->SetEnabled(FActive);
}

// The colour is switched before OnChange runs, so a handler sees the new state. Blinking comes
// through here too and therefore raises OnChange at each toggle.
void TKxCustomLED::SetStatus(bool Value) {
  if (Value == FStatus) return;
  FStatus = Value;
  SetColor(FStatus ? FColorOn : FColorOff);
  if (OnChange) OnChange(this);
}

void TKxCustomLED::SetColorOn(TColor Value) {
  if (Value == FColorOn) return;
  FColorOn = Value;
  if (FStatus) SetColor(Value);
}

void TKxCustomLED::SetColorOff(TColor Value) {
  if (Value == FColorOff) return;
  FColorOff = Value;
  if (!FStatus) SetColor(Value);
}

void TKxCustomLED::Blink(TObject*) {
  TForm* Main = Application ? Application->MainForm() : nullptr;
  // The tick is skipped but the timer keeps running, so blinking resumes by itself once the main
  // window is restored.
  if (Main && Main->GetWindowState() == wsMinimized) return;
  SetStatus(!FStatus);
}

void TKxCustomLED::ColorChanged() {
  TKxExGraphicControl::ColorChanged();
  ReloadLamp();
  Invalidate();
}

// Starts from a fresh green picture each time, since the previous recolouring has replaced the
// green that marks the pixels to change. Rim and highlight keep their colours.
void TKxCustomLED::ReloadLamp() {
  DrawLEDLampPicture(FLamp.get());
  const TColor Target = GetColor();
  for (Integer Y = 0; Y < FLamp->Height(); ++Y)
    for (Integer X = 0; X < FLamp->Width(); ++X)
      if (ColorToRGB(FLamp->Canvas()->GetPixel(X, Y)) == 0x00FF00) FLamp->Canvas()->SetPixel(X, Y, Target);
}

void TKxCustomLED::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // FLamp is tested because bounds may be set before the bitmap exists.
  if (GetAutoSize() && (GetAlign() == alNone || GetAlign() == alCustom) && FLamp) {
    AWidth = FLamp->Width();
    AHeight = FLamp->Height();
  }
  TKxExGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TKxCustomLED::Paint() {
  TCanvas* C = Canvas();
  if (ComponentState().Contains(csDesigning)) {
    C->Pen()->SetStyle(psDash);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(GetClientRect());
  }
  const Integer X = (ClientWidth() - FLamp->Width()) / 2, Y = (ClientHeight() - FLamp->Height()) / 2;
  const TRect Src(0, 0, FLamp->Width(), FLamp->Height());
  const TRect Dst(X, Y, X + FLamp->Width(), Y + FLamp->Height());
  TCopyMode Old = C->GetCopyMode();
  // The AND keeps the background where the mask is white and blacks out the lamp's disc; the OR
  // then adds the lamp, whose black surround changes nothing. Swapping the two steps would erase
  // the lamp.
  C->SetCopyMode(cmSrcAnd);
  C->CopyRect(Dst, FMask->Canvas(), Src);
  C->SetCopyMode(cmSrcPaint);
  C->CopyRect(Dst, FLamp->Canvas(), Src);
  C->SetCopyMode(Old);
}

// The defaults declared below repeat the initial member values and the timer's 1000 ms; they must
// change together, because a property equal to its default is normally left out of the form file.
VCL_CLASS_EX(TKxCustomLED, TKxExGraphicControl, nullptr, {})
VCL_CLASS_EX(TKxLED, TKxCustomLED, &DefaultFactory<TKxLED>, {
  using T = TKxLED;
  PublishExGraphicControl<T>(Rec);
  Published<T>(Rec)
      .Redeclare("ParentColor")
      .Default(false)
      .Redeclare("Width")
      .Default(17)
      .Redeclare("Height")
      .Default(17)
      .Prop("Active", &T::GetActive, &T::SetActive)
      .Default(false)
      .Prop("ColorOn", &T::GetColorOn, &T::SetColorOn)
      .Type(TypeInfoColor())
      .Default(clLime)
      .Prop("ColorOff", &T::GetColorOff, &T::SetColorOff)
      .Type(TypeInfoColor())
      .Default(clRed)
      .Prop("Interval", &T::GetInterval, &T::SetInterval)
      .Default(1000)
      .Prop("Status", &T::GetStatus, &T::SetStatus)
      .Default(true);
})

}  // namespace kx
