// A number edit with up and down buttons: the buttons, the arrow and page
// keys and the mouse wheel step the value by Increment within the range.
// A button held down repeats its step (after 400 ms, then every 100 ms)
// while the pointer stays on it.
#pragma once

#include "KxExStdCtrls.h"

namespace kx {
using namespace vcl;

enum TValueType { vtInteger, vtFloat, vtHex };
VCL_DECLARE_ENUM(TValueType)

class TKxCustomSpinEdit : public TKxExCustomEdit {
  VCL_DECLARE_CLASS(TKxCustomSpinEdit, TKxExCustomEdit)
 public:
  explicit TKxCustomSpinEdit(TComponent* AOwner);

  virtual Extended GetValue();
  virtual void SetValue(Extended V);
  Integer GetAsInteger() { return Integer(GetValue()); }
  void SetAsInteger(Integer V) { SetValue(V); }
  TValueType GetValueType() const { return FValueType; }
  void SetValueType(TValueType V);
  Extended GetIncrement() const { return FIncrement; }
  void SetIncrement(Extended V) { FIncrement = V; }
  Extended GetMinValue() const { return FMinValue; }
  void SetMinValue(Extended V);
  Extended GetMaxValue() const { return FMaxValue; }
  void SetMaxValue(Extended V);
  Integer GetDecimal() const { return FDecimal; }
  void SetDecimal(Integer V);
  bool GetArrowKeys() const { return FArrowKeys; }
  void SetArrowKeys(bool V) { FArrowKeys = V; }
  bool GetBeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool V) { FBeepOnError = V; }
  // Value kept within MinValue..MaxValue (when they differ).
  Extended CheckValue(Extended V);
  TRect UpButtonRect();
  TRect DownButtonRect();
  virtual void UpClick(TObject* Sender);
  virtual void DownClick(TObject* Sender);
  TNotifyEvent OnTopClick;
  TNotifyEvent OnBottomClick;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_TIMER, WMTimer, TMessage)
  VCL_END_MESSAGE_MAP(TKxExCustomEdit)

 protected:
  void WMTimer(TMessage& M);
  void StopRepeat();
  virtual bool IsValidChar(Char Key);
  String FormatValue(Extended V);
  TRect TextArea() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void DoExit() override;
  TValueType FValueType = vtInteger;
  Extended FIncrement = 1;
  Extended FMinValue = 0, FMaxValue = 0;
  Integer FDecimal = 2;
  bool FArrowKeys = true;
  bool FBeepOnError = true;
  Integer FPressed = 0;  // 1 up, -1 down
  bool FRepeating = false;
};

class TKxSpinEdit : public TKxCustomSpinEdit {
  VCL_DECLARE_CLASS(TKxSpinEdit, TKxCustomSpinEdit)
 public:
  using TKxCustomSpinEdit::TKxCustomSpinEdit;
};

}  // namespace kx
