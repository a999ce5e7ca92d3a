/*
 * Keeps a number as the text of an edit: there is no value field, so a read parses the text and a
 * write passes through CheckValue for the range and FormatValue for the form. The arrow keys, the
 * wheel and the two painted buttons meet in UpClick and DownClick, while the page keys set the
 * value directly. A press on a button records its direction in FPressed and starts a window timer,
 * which WMTimer uses to repeat the step until StopRepeat ends it. Typed characters are filtered
 * one by one, but typed text may lie outside the range until a step or the exit rewrites it.
 */
#include "KxSpin.h"

#include <cmath>

#include "TypInfo.h"

namespace kx {

VCL_ENUM(TValueType, vtInteger, vtFloat, vtHex)

VCL_CLASS_EX(TKxCustomSpinEdit, TKxExCustomEdit, nullptr,
             Published<TKxCustomSpinEdit>(Rec).RedeclareDefaults({{"Cursor", crIBeam}, {"ParentColor", 0}, {"Color", clWindow}, {"TabStop", 1}}))
VCL_CLASS_EX(TKxSpinEdit, TKxCustomSpinEdit, &DefaultFactory<TKxSpinEdit>, {
  Published<TKxSpinEdit>(Rec)
      .Prop("ArrowKeys", &TKxSpinEdit::GetArrowKeys, &TKxSpinEdit::SetArrowKeys).Default(true)
      .Prop("Decimal", &TKxSpinEdit::GetDecimal, &TKxSpinEdit::SetDecimal).Default(2)
      .Prop("Increment", &TKxSpinEdit::GetIncrement, &TKxSpinEdit::SetIncrement)
      .Prop("MaxValue", &TKxSpinEdit::GetMaxValue, &TKxSpinEdit::SetMaxValue)
      .Prop("MinValue", &TKxSpinEdit::GetMinValue, &TKxSpinEdit::SetMinValue)
      .Prop("ReadOnly", &TKxSpinEdit::GetReadOnly, &TKxSpinEdit::SetReadOnly).Default(false)
      .Prop("Text", &TKxSpinEdit::GetCaptionProp, &TKxSpinEdit::SetCaption)
      .Prop("ValueType", &TKxSpinEdit::GetValueType, &TKxSpinEdit::SetValueType).Default(vtInteger)
      .Prop("OnBottomClick", &TKxSpinEdit::OnBottomClick)
      .Prop("OnChange", &TKxSpinEdit::OnChange)
      .Prop("OnTopClick", &TKxSpinEdit::OnTopClick);
})

namespace {
constexpr Integer SpinButtonWidth = 15;
constexpr UINT_PTR RepeatTimer = 1;
constexpr UINT FirstRepeatDelay = 400, RepeatInterval = 100;
}

TKxCustomSpinEdit::TKxCustomSpinEdit(TComponent* AOwner) : TKxExCustomEdit(AOwner) { SetText("0"); }

// Whole kinds round halves away from zero, so 2.5 becomes "3"; hex is written without the "$" that
// GetValue adds for reading.
String TKxCustomSpinEdit::FormatValue(Extended V) {
  switch (FValueType) {
    case vtInteger: return IntToStr(Int64(std::llround(double(V))));
    case vtHex: return IntToHex(Int64(std::llround(double(V))), 1);
    default: return FloatToStrF(V, ffFixed, 18, FDecimal);
  }
}

Extended TKxCustomSpinEdit::CheckValue(Extended V) {
  // Equal limits, as in the initial 0 and 0, mean no range. The lower limit is applied last, so it
  // wins if it is above the upper one.
  if (FMaxValue != FMinValue) V = std::max(FMinValue, std::min(V, FMaxValue));
  return V;
}

Extended TKxCustomSpinEdit::GetValue() {
  String T = Trim(GetText());
  if (T.empty()) return 0;
  // The "$" makes the conversion read hex digits: "1F" gives 31. Text that is no number gives 0.
  if (FValueType == vtHex) return Extended(StrToInt64Def("$" + T, 0));
  Extended V = 0;
  if (!TryStrToFloat(T, V)) return 0;
  // An integer edit cuts a fraction off when reading, so pasted "2.7" counts as 2.
  return FValueType == vtInteger ? std::trunc(V) : V;
}

void TKxCustomSpinEdit::SetValue(Extended V) { SetText(FormatValue(CheckValue(V))); }

void TKxCustomSpinEdit::SetValueType(TValueType V) {
  if (FValueType == V) return;
  // Read before the kind changes, because GetValue parses by FValueType: hex "10" is 16 and has to
  // become "16" in an integer edit.
  Extended Old = GetValue();
  FValueType = V;
  // Whole kinds need a whole step of at least 1; 0.25 rounds to 0 and is raised to 1.
  if (V == vtInteger || V == vtHex) FIncrement = std::max<Extended>(1, std::round(FIncrement));
  SetValue(Old);
}

void TKxCustomSpinEdit::SetMinValue(Extended V) {
  FMinValue = V;
  if (FMaxValue != FMinValue) SetValue(GetValue());
}

void TKxCustomSpinEdit::SetMaxValue(Extended V) {
  FMaxValue = V;
  if (FMaxValue != FMinValue) SetValue(GetValue());
}

void TKxCustomSpinEdit::SetDecimal(Integer V) {
  V = std::max(0, std::min(V, 14));
  if (FDecimal == V) return;
  FDecimal = V;
  // The text is the only copy of the value, so decimals dropped here do not come back when the
  // setting is raised again.
  if (FValueType == vtFloat) SetValue(GetValue());
}

void TKxCustomSpinEdit::UpClick(TObject* Sender) {
  if (GetReadOnly()) {
    if (FBeepOnError) MessageBeep(0);
    return;
  }
  // At a limit the value stays as it is, but the click event still fires.
  SetValue(GetValue() + FIncrement);
  if (OnTopClick) OnTopClick(this);
}

void TKxCustomSpinEdit::DownClick(TObject* Sender) {
  if (GetReadOnly()) {
    if (FBeepOnError) MessageBeep(0);
    return;
  }
  SetValue(GetValue() - FIncrement);
  if (OnBottomClick) OnBottomClick(this);
}

bool TKxCustomSpinEdit::IsValidChar(Char Key) {
  // Control characters such as Backspace (8) must pass, or the text could not be edited.
  if (Byte(Key) < 32) return true;
  if (std::isdigit(Byte(Key))) return true;
  // A sign makes sense only if negative values can be reached: no range set, or a minimum below
  // zero.
  if (Key == '-' || Key == '+') return FValueType != vtHex && (FMaxValue == FMinValue || FMinValue < 0);
  if (FValueType == vtFloat && Key == DecimalSeparator()) return GetText().find(Key) == String::npos;
  if (FValueType == vtHex) return std::isxdigit(Byte(Key)) != 0;
  return false;
}

TRect TKxCustomSpinEdit::UpButtonRect() {
  TRect R = GetClientRect();
  if (GetBorderStyle() != bsNone) InflateRect(R, -2, -2);
  // Halving rounds down, so an odd pixel goes to the lower button: 17 high gives 8 and 9.
  return TRect(R.Right - SpinButtonWidth, R.Top, R.Right, R.Top + R.Height() / 2);
}

TRect TKxCustomSpinEdit::DownButtonRect() {
  TRect U = UpButtonRect();
  TRect R = GetClientRect();
  if (GetBorderStyle() != bsNone) InflateRect(R, -2, -2);
  return TRect(U.Left, U.Bottom, U.Right, R.Bottom);
}

TRect TKxCustomSpinEdit::TextArea() {
  TRect R = TKxExCustomEdit::TextArea();
  // Leaves one pixel free before the buttons; a very narrow edit gets an empty text area, not a
  // reversed one.
  R.Right = std::max(R.Left, UpButtonRect().Left - 1);
  return R;
}

void TKxCustomSpinEdit::Paint() {
  TCanvas* C = Canvas();
  // The edit's own painting clips to its text; the buttons lie outside.
  C->DC()->Save();
  TKxExCustomEdit::Paint();
  C->DC()->Restore(-1);
  for (Integer Dir : {1, -1}) {
    TRect B = Dir > 0 ? UpButtonRect() : DownButtonRect();
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(B);
    TRect F = B;
    if (FPressed == Dir) Frame3D(C, F, clBtnShadow, clBtnHighlight, 1);
    else Frame3D(C, F, clBtnHighlight, clBtnShadow, 1);
    C->Pen()->SetColor(GetEnabled() ? clBtnText : clGrayText);
    Integer X = (B.Left + B.Right) / 2, Y = (B.Top + B.Bottom) / 2;
    for (Integer I = 0; I < 3; ++I) {
      // The line's end point is not drawn, so the rows are 1, 3 and 5 pixels wide, growing
      // downwards for up and upwards for down.
      Integer Row = Dir > 0 ? Y - 1 + I : Y + 1 - I;
      C->MoveTo(X - I, Row);
      C->LineTo(X + I + 1, Row);
    }
  }
}

void TKxCustomSpinEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (FArrowKeys && (Key == VK_UP || Key == VK_DOWN) && !Shift.Contains(ssAlt)) {
    if (Key == VK_UP) UpClick(this);
    else DownClick(this);
    // A zeroed key counts as handled, so the edit does not also move its caret.
    Key = 0;
    return;
  }
  if (Key == VK_PRIOR || Key == VK_NEXT) {
    // Pages step ten increments.
    Extended Step = FIncrement * 10;
    // Page steps go straight to SetValue, so they fire neither click event and do not beep when
    // read-only.
    if (!GetReadOnly()) SetValue(GetValue() + (Key == VK_PRIOR ? Step : -Step));
    Key = 0;
    return;
  }
  TKxExCustomEdit::KeyDown(Key, Shift);
}

void TKxCustomSpinEdit::KeyPress(Char& Key) {
  // Runs before the check, so that point and comma both type the decimal separator in force.
  if (FValueType == vtFloat && (Key == '.' || Key == ',')) Key = DecimalSeparator();
  if (!IsValidChar(Key)) {
    Key = 0;
    if (FBeepOnError) MessageBeep(0);
    return;
  }
  TKxExCustomEdit::KeyPress(Key);
}

void TKxCustomSpinEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TPoint P(X, Y);
  if (Button == mbLeft && (PtInRect(UpButtonRect(), P) || PtInRect(DownButtonRect(), P))) {
    if (CanFocus() && !Focused()) SetFocus();
    FPressed = PtInRect(UpButtonRect(), P) ? 1 : -1;
    // The first step happens on the press itself; the timer only adds the later ones.
    if (FPressed > 0) UpClick(this);
    else DownClick(this);
    Invalidate();
    FRepeating = false;
    SetTimer(Handle(), RepeatTimer, FirstRepeatDelay);
    // Goes past the edit's own handler, as the click was on a button and not in the text.
    TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  TKxExCustomEdit::MouseDown(Button, Shift, X, Y);
}

void TKxCustomSpinEdit::StopRepeat() {
  // Asking for Handle would create a window that does not exist yet, hence the check.
  if (HandleAllocated()) KillTimer(Handle(), RepeatTimer);
  FRepeating = false;
  if (FPressed) {
    FPressed = 0;
    Invalidate();
  }
}

void TKxCustomSpinEdit::WMTimer(TMessage& M) {
  if (M.WParam != RepeatTimer) {
    inherited::Dispatch(M);
    return;
  }
  // A lost mouse capture ends the repeat even if no button release arrives here.
  if (!FPressed || !GetMouseCapture()) {
    StopRepeat();
    return;
  }
  if (!FRepeating) {
    FRepeating = true;
    // Setting the same timer id again replaces the running timer, which turns the first long delay
    // into the short interval.
    SetTimer(Handle(), RepeatTimer, RepeatInterval);
  }
  // Only while the pointer is on the button held.
  TPoint Cursor;
  GetCursorPos(Cursor);
  TPoint P = ScreenToClient(Cursor);
  if (!PtInRect(FPressed > 0 ? UpButtonRect() : DownButtonRect(), P)) return;
  if (FPressed > 0) UpClick(this);
  else DownClick(this);
}

void TKxCustomSpinEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  StopRepeat();
  TKxExCustomEdit::MouseUp(Button, Shift, X, Y);
}

bool TKxCustomSpinEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  // Wheel handling further up goes first; if it takes the turn, no step follows. One message is
  // one step, however large its delta.
  if (TKxExCustomEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (WheelDelta > 0) UpClick(this);
  else if (WheelDelta < 0) DownClick(this);
  return true;
}

// Empty text stays empty. The inherited exit runs last, so it finds the text already corrected.
void TKxCustomSpinEdit::DoExit() {
  // What was typed is brought into the range and the value's own form.
  if (!Trim(GetText()).empty() && !GetReadOnly()) SetValue(GetValue());
  TKxExCustomEdit::DoExit();
}

}  // namespace kx
