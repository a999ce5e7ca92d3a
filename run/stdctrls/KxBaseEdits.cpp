/*
 * Turns text into numbers and back for a numeric edit, and runs a key-driven calculator that can
 * hand its result to that edit. Typed text is filtered by KeyPress, then Change parses it through
 * TextToValText and limits it with CheckValue into FValue; DataChanged goes the other way and
 * writes the text from FValue. FFocused picks between display and edit form, and the modified flag
 * tells GetValue whether the text has to be parsed again. In the calculator, typed keys and mouse
 * clicks both end in PressKey, which works on the display text, one stored operand and one pending
 * operator.
 */
#include "KxBaseEdits.h"

#include <cmath>

#include "KxStdCtrlsConst.h"
#include "TypInfo.h"

namespace kx {

// With ',' as decimal and '.' as thousand separator, "1.234,56 $" gives "1234,56". If the decimal
// separator is ',' and the thousand separator is a blank, "1.5" gives "1,5". A minus counts just
// before the first kept character, and separators after the first accepted one are dropped.
String TextToValText(const String& AValue) {
  const Char Dec = DecimalSeparator();
  bool HasDec = AValue.find(Dec) != String::npos;
  String R;
  bool SeenDec = false;
  for (Char C : AValue) {
    if (std::isdigit(Byte(C))) {
      R += C;
    } else if (C == '-' && R.empty()) {
      R += C;
    } else if (!SeenDec && (C == Dec || (!HasDec && (C == '.' || C == ',') && C != ThousandSeparator()))) {
      R += Dec;
      SeenDec = true;
    }
  }
  // A minus without digits is no number yet; returned empty, it reads as zero in TextValue without
  // a parse attempt.
  if (R == "-") R.clear();
  return R;
}

// ---------------------------------------------------------------------------
// TKxPopupCalculator
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxPopupCalculator, TKxPopupWindow, nullptr, (void)0)

const char* const TKxPopupCalculator::KeyCaptions[4][5] = {
    {"7", "8", "9", "/", "C"},
    {"4", "5", "6", "*", "<-"},
    {"1", "2", "3", "-", "+/-"},
    {"0", ".", "=", "+", "OK"},
};

namespace {
constexpr Integer CalcKeyW = 30, CalcKeyH = 24, CalcGap = 3, CalcDisplayH = 24;
}

// The size follows from the key grid: 5 * 33 + 3 + 2 = 170 wide and 24 + 6 + 4 * 27 + 2 = 140
// high. It has to change together with KeyRect.
TKxPopupCalculator::TKxPopupCalculator(TComponent* AOwner) : TKxPopupWindow(AOwner) {
  FColor = clBtnFace;
  SetBounds(0, 0, 5 * (CalcKeyW + CalcGap) + CalcGap + 2, CalcDisplayH + 2 * CalcGap + 4 * (CalcKeyH + CalcGap) + 2);
}

// Used for painting and for hit testing, so both agree. Row 1, column 2 gives X = 3 + 2 * 33 = 69
// and Y = 30 + 27 = 57, hence the rectangle 69, 57, 99, 81.
TRect TKxPopupCalculator::KeyRect(Integer Row, Integer Col) {
  Integer X = CalcGap + Col * (CalcKeyW + CalcGap);
  Integer Y = CalcDisplayH + 2 * CalcGap + Row * (CalcKeyH + CalcGap);
  return TRect(X, Y, X + CalcKeyW, Y + CalcKeyH);
}

Extended TKxPopupCalculator::DisplayValue() const {
  Extended V = 0;
  String S = FDisplay;
  if (TryStrToFloat(S, V)) return V;
  return 0;
}

void TKxPopupCalculator::ShowValue(Extended V) {
  // An infinite or undefined result leaves the previous display standing and just signals the
  // error.
  if (!std::isfinite(double(V))) {
    Error();
    return;
  }
  FDisplay = FloatToStrF(V, ffGeneral, FPrecision, 0);
  Invalidate();
}

void TKxPopupCalculator::Error() {
  if (FBeepOnError) MessageBeep(0);
}

// Applies the pending operator to FOperand and the display, in that order. Without a pending
// operator it does nothing, so callers need not check first.
void TKxPopupCalculator::Evaluate() {
  if (!FOperator) return;
  Extended B = DisplayValue(), R = FOperand;
  switch (FOperator) {
    case '+': R = FOperand + B; break;
    case '-': R = FOperand - B; break;
    case '*': R = FOperand * B; break;
    case '/':
      // Division by zero keeps the display and signals the error.
      if (B == 0) {
        Error();
        FOperator = 0;
        FNewEntry = true;
        return;
      }
      R = FOperand / B;
      break;
    default: break;
  }
  // Clearing the operator keeps a second call, such as GetValue after "=", from applying it again.
  FOperator = 0;
  ShowValue(R);
  FNewEntry = true;
}

void TKxPopupCalculator::PressKey(const String& K) {
  const String Dec(1, DecimalSeparator());
  if (K.size() == 1 && std::isdigit(Byte(K[0]))) {
    // A finished result or a lone "0" is replaced by the digit rather than extended, so no leading
    // zeros build up.
    if (FNewEntry || FDisplay == "0") FDisplay.clear();
    FNewEntry = false;
    // The length compared includes a minus and the separator. A display just cleared passes in any
    // case, because SetPrecision keeps the limit at 1 or more.
    if (Integer(FDisplay.size()) >= FPrecision) return Error();
    FDisplay += K;
  } else if (K == "." || K == "," || K == Dec) {
    if (FNewEntry) FDisplay = "0";
    FNewEntry = false;
    if (FDisplay.find(Dec) != String::npos) return Error();
    FDisplay += Dec;
  } else if (K == "+" || K == "-" || K == "*" || K == "/") {
    // Operations run strictly left to right: 2 + 3 * 4 shows 5 when "*" is pressed and ends in 20.
    // Right after another operator FNewEntry is still set, so the new operator merely replaces the
    // old one.
    if (!FNewEntry) Evaluate();
    FOperand = DisplayValue();
    FOperator = K[0];
    FNewEntry = true;
  } else if (K == "=") {
    // With no second number typed, the display serves as both operands: 5 + = gives 10.
    Evaluate();
  } else if (K == "C") {
    FDisplay = "0";
    FOperator = 0;
    FOperand = 0;
    FNewEntry = true;
  } else if (K == "<-") {
    // A result or a freshly set value can't be shortened digit by digit; typing has to start a new
    // entry first.
    if (FNewEntry) return Error();
    FDisplay.pop_back();
    // Deleting the last digit of "5" or "-5" falls back to "0", so the display is never left empty
    // or as a bare sign.
    if (FDisplay.empty() || FDisplay == "-") FDisplay = "0";
  } else if (K == "+/-") {
    // Works on the text and leaves FNewEntry alone, so a digit typed after negating a result still
    // starts a new number.
    if (FDisplay != "0") FDisplay = FDisplay[0] == '-' ? FDisplay.substr(1) : "-" + FDisplay;
  } else if (K == "OK") {
    CloseUp(true);
    return;
  } else {
    return Error();
  }
  Invalidate();
}

// Reading the value changes the state: with 7 + 5 pending, the display becomes 12 and the operator
// is gone.
Variant TKxPopupCalculator::GetValue() {
  Evaluate();
  return Variant(Double(DisplayValue()));
}

void TKxPopupCalculator::SetValue(const Variant& Value) {
  FOperator = 0;
  FOperand = 0;
  FNewEntry = true;
  Extended V = 0;
  if (!VarIsNull(Value) && !VarIsEmpty(Value)) {
    String T = TextToValText(VarToStr(Value));
    if (!T.empty() && !TryStrToFloat(T, V)) V = 0;
  }
  // ShowValue leaves the display as it was for a value that is not finite, so it is reset here
  // first.
  FDisplay = "0";
  ShowValue(V);
}

void TKxPopupCalculator::KeyPress(Char& Key) {
  // Enter and Escape stay with the popup window; other characters are consumed here, and those
  // PressKey doesn't know signal an error.
  if (Key == '\r' || Key == 27) {
    TKxPopupWindow::KeyPress(Key);
    return;
  }
  Char K = Key;
  Key = 0;
  switch (K) {
    case '\b': PressKey("<-"); break;
    case 'c': case 'C': PressKey("C"); break;
    default: PressKey(String(1, K)); break;
  }
}

void TKxPopupCalculator::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_DELETE) {
    PressKey("C");
    Key = 0;
    return;
  }
  TKxPopupWindow::KeyDown(Key, Shift);
}

void TKxPopupCalculator::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(GetClientRect());
  C->SetFont(GetFont());
  TRect D(CalcGap, CalcGap, ClientWidth() - CalcGap, CalcGap + CalcDisplayH);
  C->Brush()->SetColor(clWindow);
  C->FillRect(D);
  // Frame3D shrinks the rectangle it is given, so it gets a copy; D is still needed to place the
  // text. The keys below do the same with E and K.
  TRect F = D;
  Frame3D(C, F, clBtnShadow, clBtnHighlight, 1);
  C->Font()->SetColor(clWindowText);
  C->Brush()->SetStyle(bsClear);
  C->TextOut(D.Right - 4 - C->TextWidth(FDisplay), D.Top + (D.Height() - C->TextHeight("0")) / 2, FDisplay);
  for (Integer R = 0; R < 4; ++R)
    for (Integer Col = 0; Col < 5; ++Col) {
      TRect K = KeyRect(R, Col);
      bool Down = R == FPressedRow && Col == FPressedCol;
      // The caption of the previous key left the brush clear, so it must be made solid again
      // before this key's face is filled.
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(clBtnFace);
      C->FillRect(K);
      TRect E = K;
      if (Down) Frame3D(C, E, clBtnShadow, clBtnHighlight, 1);
      else Frame3D(C, E, clBtnHighlight, clBtnShadow, 1);
      String Cap = KeyCaptions[R][Col];
      // Only the drawn caption is localized. PressKey still receives "." from the table and adds
      // the user's separator itself.
      if (Cap == ".") Cap = String(1, DecimalSeparator());
      bool Op = Col >= 3 || Cap == "=";
      C->Font()->SetColor(Op ? TColor(clNavy) : TColor(clBtnText));
      C->Brush()->SetStyle(bsClear);
      Integer Off = Down ? 1 : 0;
      C->TextOut(K.Left + (K.Width() - C->TextWidth(Cap)) / 2 + Off,
                 K.Top + (K.Height() - C->TextHeight(Cap)) / 2 + Off, Cap);
    }
  C->Brush()->SetStyle(bsSolid);
}

void TKxPopupCalculator::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxPopupWindow::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // The keys don't overlap, so at most one matches; a press in the gaps between them leaves the
  // pressed key at -1.
  for (Integer R = 0; R < 4; ++R)
    for (Integer Col = 0; Col < 5; ++Col)
      if (PtInRect(KeyRect(R, Col), TPoint(X, Y))) {
        FPressedRow = R;
        FPressedCol = Col;
        Invalidate();
      }
}

void TKxPopupCalculator::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxPopupWindow::MouseUp(Button, Shift, X, Y);
  Integer R = FPressedRow, Col = FPressedCol;
  // Reset before PressKey runs, since "OK" closes the window and the key must not stay drawn as
  // pressed.
  FPressedRow = FPressedCol = -1;
  Invalidate();
  // A key counts when the button is released over the key it was pressed on; sliding off cancels
  // it. The test of R comes first because -1 must not index the captions.
  if (Button == mbLeft && R >= 0 && PtInRect(KeyRect(R, Col), TPoint(X, Y))) PressKey(KeyCaptions[R][Col]);
}

void SetupPopupCalculator(TKxPopupWindow* PopupCalc, Integer APrecision, bool ABeepOnError) {
  // A null popup or one of another class is passed over without an error.
  auto* P = dynamic_cast<TKxPopupCalculator*>(PopupCalc);
  if (!P) return;
  P->SetPrecision(APrecision);
  P->SetBeepOnError(ABeepOnError);
}

// ---------------------------------------------------------------------------
// TKxCustomNumEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomNumEdit, TKxCustomComboEdit, nullptr, (void)0)
VCL_CLASS_EX(TKxCalcEdit, TKxCustomNumEdit, &DefaultFactory<TKxCalcEdit>, {
  Published<TKxCalcEdit>(Rec)
      .Prop("Alignment", &TKxCalcEdit::GetAlignment, &TKxCalcEdit::SetAlignment).Default(taRightJustify)
      .Prop("AlwaysShowPopup", &TKxCalcEdit::GetAlwaysShowPopup, &TKxCalcEdit::SetAlwaysShowPopup).Default(false)
      .Prop("BeepOnError", &TKxCalcEdit::GetBeepOnError, &TKxCalcEdit::SetBeepOnError).Default(true)
      .Prop("ButtonWidth", &TKxCalcEdit::GetButtonWidth, &TKxCalcEdit::SetButtonWidth).Default(21)
      .Prop("CheckOnExit", &TKxCalcEdit::GetCheckOnExit, &TKxCalcEdit::SetCheckOnExit).Default(false)
      .Prop("DecimalPlaceRound", &TKxCalcEdit::GetDecimalPlaceRound, &TKxCalcEdit::SetDecimalPlaceRound)
      .Default(false)
      .Prop("DecimalPlaces", &TKxCalcEdit::GetDecimalPlaces, &TKxCalcEdit::SetDecimalPlaces).Default(2)
      .Prop("DisplayFormat", &TKxCalcEdit::GetDisplayFormat, &TKxCalcEdit::SetDisplayFormat)
      .Prop("FormatOnEditing", &TKxCalcEdit::GetFormatOnEditing, &TKxCalcEdit::SetFormatOnEditing).Default(false)
      .Prop("MaxValue", &TKxCalcEdit::GetMaxValue, &TKxCalcEdit::SetMaxValue)
      .Prop("MinValue", &TKxCalcEdit::GetMinValue, &TKxCalcEdit::SetMinValue)
      .Prop("ReadOnly", &TKxCalcEdit::GetReadOnly, &TKxCalcEdit::SetReadOnly).Default(false)
      .Prop("ZeroEmpty", &TKxCalcEdit::GetZeroEmpty, &TKxCalcEdit::SetZeroEmpty).Default(true)
      .Prop("OnButtonClick", &TKxCalcEdit::OnButtonClick)
      .Prop("OnChange", &TKxCalcEdit::OnChange);
})

TKxCustomNumEdit::TKxCustomNumEdit(TComponent* AOwner) : TKxCustomComboEdit(AOwner) {
  FAlignment = taRightJustify;
  FImageKind = ikDefault;
  DataChanged();
}

String TKxCustomNumEdit::FormatDisplayText(Extended Value) {
  if (!FDisplayFormat.empty()) return FormatFloat(FDisplayFormat, Value);
  // Two decimal places build the format "0.00", which shows 1234.5 with two decimals and no
  // thousand separators.
  return FormatFloat(FDecimalPlaces > 0 ? "0." + String(size_t(FDecimalPlaces), '0') : String("0"), Value);
}

String TKxCustomNumEdit::GetDisplayText() { return FormatDisplayText(FValue); }

void TKxCustomNumEdit::SetTextInternal(const String& S) {
  // While this guard lives, Change does not parse the text back. Otherwise 3.14159 shown with two
  // places would become 3.14 in FValue.
  TKxInternalChange Internal(this);
  TKxCustomComboEdit::SetText(S);
}

void TKxCustomNumEdit::DataChanged() {
  String S;
  if (FZeroEmpty && FValue == 0) S = String();
  else if (FFocused && !FFormatOnEditing)
    S = FloatToStrF(FValue, ffFixed, 18, FDecimalPlaces);
  else
    S = GetDisplayText();
  if (FFocused && !FFormatOnEditing && FValue != 0) {
    // The plain edit form drops trailing zeros after the separator.
    size_t D = S.find(DecimalSeparator());
    // Zeros are cut only behind a separator: "3.50" becomes "3.5" and "3.00" becomes "3", while
    // "100" stays whole.
    if (D != String::npos) {
      while (!S.empty() && S.back() == '0') S.pop_back();
      if (!S.empty() && S.back() == DecimalSeparator()) S.pop_back();
    }
  }
  SetTextInternal(S);
  // The text now stems from FValue, so GetValue can return the full value instead of parsing a
  // rounded text.
  SetModified(false);
}

Extended TKxCustomNumEdit::TextValue() {
  String T = TextToValText(GetText());
  Extended V = 0;
  if (!T.empty() && !TryStrToFloat(T, V)) V = 0;
  return V;
}

// Rounding comes before the range test, so a result can't be rounded out of the range afterwards.
// With two places and a maximum of 9.99, 9.996 becomes 10.00 and is then clamped to 9.99. Equal
// limits, as by default, mean no range.
Extended TKxCustomNumEdit::CheckValue(Extended NewValue, bool RaiseOnError) {
  if (FDecimalPlaceRound) {
    Extended P = std::pow(10.0L, FDecimalPlaces);
    NewValue = std::round(NewValue * P) / P;
  }
  if (!RangeSet()) return NewValue;
  if (NewValue >= FMinValue && NewValue <= FMaxValue) return NewValue;
  if (RaiseOnError)
    throw ERangeError(Format(RsEOutOfRange, {FormatDisplayText(FMinValue), FormatDisplayText(FMaxValue)}));
  return NewValue < FMinValue ? FMinValue : FMaxValue;
}

void TKxCustomNumEdit::CheckRange() {
  if (!RangeSet()) return;
  CheckValue(TextValue(), true);
}

Extended TKxCustomNumEdit::GetValue() {
  if (GetModified()) UpdateData();
  return FValue;
}

void TKxCustomNumEdit::SetValue(Extended V) {
  FValue = CheckValue(V, false);
  DataChanged();
}

void TKxCustomNumEdit::UpdateData() { FValue = CheckValue(TextValue(), false); }

void TKxCustomNumEdit::Clear() { SetValue(0); }

void TKxCustomNumEdit::Reset() {
  DataChanged();
  SelectAll();
}

void TKxCustomNumEdit::SetDecimalPlaces(Integer V) {
  V = std::max(0, std::min(V, 14));
  if (FDecimalPlaces == V) return;
  FDecimalPlaces = V;
  // Goes through SetValue rather than just redrawing, because with DecimalPlaceRound the value
  // itself depends on the number of places.
  SetValue(FValue);
}

void TKxCustomNumEdit::SetDecimalPlaceRound(bool V) {
  if (FDecimalPlaceRound == V) return;
  FDecimalPlaceRound = V;
  SetValue(FValue);
}

void TKxCustomNumEdit::SetDisplayFormat(const String& V) {
  if (FDisplayFormat == V) return;
  FDisplayFormat = V;
  DataChanged();
}

void TKxCustomNumEdit::SetMinValue(Extended V) {
  if (FMinValue == V) return;
  FMinValue = V;
  SetValue(FValue);
}

void TKxCustomNumEdit::SetMaxValue(Extended V) {
  if (FMaxValue == V) return;
  FMaxValue = V;
  // Applies the new limit to the current value at once: 50 becomes 40 when a range of 0 to 100 is
  // cut to 40.
  SetValue(FValue);
}

void TKxCustomNumEdit::SetZeroEmpty(bool V) {
  if (FZeroEmpty == V) return;
  FZeroEmpty = V;
  DataChanged();
}

void TKxCustomNumEdit::SetFormatOnEditing(bool V) {
  if (FFormatOnEditing == V) return;
  FFormatOnEditing = V;
  DataChanged();
}

bool TKxCustomNumEdit::IsValidChar(Char Key) {
  if (Byte(Key) < 32) return true;
  String T = GetText();
  Integer SS = GetSelStart(), SL = GetSelLength();
  // The key replaces the selection, so the tests look at the text around it. With "-5" fully
  // selected, a new minus is accepted.
  String Rest = T.substr(0, size_t(SS)) + T.substr(size_t(SS + SL));
  if (std::isdigit(Byte(Key))) return true;
  if (Key == DecimalSeparator())
    return FDecimalPlaces > 0 && Rest.find(DecimalSeparator()) == String::npos;
  if (Key == '-') return SS == 0 && Rest.find('-') == String::npos && (!RangeSet() || FMinValue < 0);
  return false;
}

void TKxCustomNumEdit::KeyPress(Char& Key) {
  // While the popup is open, keys go to the inherited handler unfiltered, since the calculator
  // takes characters this edit would refuse.
  if (!GetPopupVisible()) {
    // Either separator key types the user's decimal separator.
    if ((Key == '.' || Key == ',') && Key != ThousandSeparator()) Key = DecimalSeparator();
    if (Byte(Key) >= 32 && !IsValidChar(Key)) {
      DoBeepOnError();
      Key = 0;
      return;
    }
  }
  TKxCustomComboEdit::KeyPress(Key);
}

void TKxCustomNumEdit::Change() {
  // The value is clamped but the text stays as typed: with a maximum of 100, "250" remains visible
  // while FValue is 100. It is set before the inherited Change so that code run from there finds
  // it current.
  if (!InternalChanging()) FValue = CheckValue(TextValue(), false);
  TKxCustomComboEdit::Change();
}

void TKxCustomNumEdit::DoEnter() {
  // Must be set before DataChanged, which chooses the plain edit form by it. Selecting comes last,
  // after the text has been replaced.
  FFocused = true;
  DataChanged();
  TKxCustomComboEdit::DoEnter();
  if (GetAutoSelect()) SelectAll();
}

void TKxCustomNumEdit::DoExit() {
  // Raises before anything is altered, so the refused text stays in the edit form. Without
  // CheckOnExit, UpdateData silently clamps it instead.
  if (FCheckOnExit) CheckRange();
  UpdateData();
  FFocused = false;
  DataChanged();
  TKxCustomComboEdit::DoExit();
}

void TKxCustomNumEdit::SetPopupValue(const Variant& Value) {
  (void)Value;
  // The argument is ignored; the popup starts from the edit's own value, including text typed but
  // not yet taken over.
  if (FPopup) FPopup->SetValue(Variant(Double(GetValue())));
}

void TKxCustomNumEdit::AcceptValue(const Variant& Value) {
  // A null or empty result counts as 0, and SetValue then brings it into the range like any other
  // value.
  Extended V = VarIsNull(Value) || VarIsEmpty(Value) ? 0 : Extended(Value.AsDouble());
  // The new text fires OnChange; the value counts as the user's.
  SetValue(V);
  SetModified(true);
}

void TKxCustomNumEdit::UpdatePopup() {
  if (FPopup) SetupPopupCalculator(FPopup, 15, FBeepOnError);
}

TKxCalcEdit::TKxCalcEdit(TComponent* AOwner) : TKxCustomNumEdit(AOwner) {
  // The edit owns the popup and frees it as its component. It has to be set before UpdatePopup,
  // which does nothing without one.
  SetPopup(new TKxPopupCalculator(this));
  UpdatePopup();
}

}  // namespace kx
