// Number edits: a number shown in a display format, edited as plain digits,
// kept within a range; the calculator edit drops a calculator down.
#pragma once

#include "KxToolEdit.h"

namespace kx {
using namespace vcl;

// The number an edit text stands for, as a plain text StrToFloat reads:
// thousand separators, currency signs and other decoration are dropped, and
// either '.' or ',' is taken as the decimal separator when the user's own
// separator is not in the text. An empty result stays empty.
String TextToValText(const String& AValue);

// A calculator in a popup window: digit, operator and function keys, typed
// or clicked. Its value is the number on its display, with any pending
// operation carried out.
class TKxPopupCalculator : public TKxPopupWindow {
  VCL_DECLARE_CLASS(TKxPopupCalculator, TKxPopupWindow)
 public:
  explicit TKxPopupCalculator(TComponent* AOwner);
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  void KeyPress(Char& Key) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  String DisplayText() const { return FDisplay; }
  Integer GetPrecision() const { return FPrecision; }
  void SetPrecision(Integer V) { FPrecision = std::max(1, std::min(V, 18)); }
  bool GetBeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool V) { FBeepOnError = V; }
  // The key captions, row by row, and the rectangle of a key.
  static const char* const KeyCaptions[4][5];
  TRect KeyRect(Integer Row, Integer Col);
  // Carries out one key ("7", "+", "=", "C", "<-", "+/-", "OK" ...).
  void PressKey(const String& Caption);

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  Extended DisplayValue() const;
  void ShowValue(Extended V);
  void Evaluate();
  void Error();
  String FDisplay = "0";
  Extended FOperand = 0;
  Char FOperator = 0;
  bool FNewEntry = true;
  bool FFailed = false;
  Integer FPrecision = 15;
  bool FBeepOnError = true;
  Integer FPressedRow = -1, FPressedCol = -1;
};

// Hands a calculator popup its display precision and error signal.
void SetupPopupCalculator(TKxPopupWindow* PopupCalc, Integer APrecision, bool ABeepOnError);

// A number edit. Unfocused it shows Value in DisplayFormat (or with
// DecimalPlaces); focused it shows the plain number to edit. Typing accepts
// digits, one decimal separator (when DecimalPlaces > 0) and a leading minus
// (when the range allows negatives); other characters are refused with the
// error beep.
class TKxCustomNumEdit : public TKxCustomComboEdit {
  VCL_DECLARE_CLASS(TKxCustomNumEdit, TKxCustomComboEdit)
 public:
  explicit TKxCustomNumEdit(TComponent* AOwner);

  Extended GetValue();
  void SetValue(Extended V);
  Integer GetAsInteger() { return Integer(GetValue()); }
  void SetAsInteger(Integer V) { SetValue(V); }
  Integer GetDecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(Integer V);
  bool GetDecimalPlaceRound() const { return FDecimalPlaceRound; }
  void SetDecimalPlaceRound(bool V);
  String GetDisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& V);
  Extended GetMinValue() const { return FMinValue; }
  void SetMinValue(Extended V);
  Extended GetMaxValue() const { return FMaxValue; }
  void SetMaxValue(Extended V);
  bool GetZeroEmpty() const { return FZeroEmpty; }
  virtual void SetZeroEmpty(bool V);
  bool GetFormatOnEditing() const { return FFormatOnEditing; }
  void SetFormatOnEditing(bool V);
  bool GetCheckOnExit() const { return FCheckOnExit; }
  void SetCheckOnExit(bool V) { FCheckOnExit = V; }
  // Value kept within MinValue..MaxValue (when they differ); out of range
  // raises with RaiseOnError, else it is clamped.
  Extended CheckValue(Extended NewValue, bool RaiseOnError);
  // Raises when the text's value lies outside the range.
  void CheckRange();
  // The value formatted for display.
  String FormatDisplayText(Extended Value);
  virtual String GetDisplayText();
  // Takes the value from the text.
  virtual void UpdateData();
  // Shows the value again (display or edit form).
  virtual void DataChanged();
  void Reset() override;
  // Passes precision and error signal to the calculator popup, if any.
  virtual void UpdatePopup();
  void Clear();
  // Text set from outside (the value follows it).
  virtual void SetText(const String& V) { TKxCustomComboEdit::SetText(V); }

 protected:
  virtual bool IsValidChar(Char Key);
  bool RangeSet() const { return FMaxValue != FMinValue; }
  void KeyPress(Char& Key) override;
  void Change() override;
  void DoEnter() override;
  void DoExit() override;
  void AcceptValue(const Variant& Value) override;
  void SetPopupValue(const Variant& Value) override;
  Extended TextValue();
  void SetTextInternal(const String& S);

  Extended FValue = 0;
  Integer FDecimalPlaces = 2;
  bool FDecimalPlaceRound = false;
  String FDisplayFormat;
  Extended FMinValue = 0, FMaxValue = 0;
  bool FZeroEmpty = true;
  bool FFormatOnEditing = false;
  bool FCheckOnExit = false;
  bool FFocused = false;
};

class TKxCalcEdit : public TKxCustomNumEdit {
  VCL_DECLARE_CLASS(TKxCalcEdit, TKxCustomNumEdit)
 public:
  explicit TKxCalcEdit(TComponent* AOwner);
};

}  // namespace kx
