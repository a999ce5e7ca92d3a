// The date-time picker bound to a date, time or date-time field. The field
// follows every change while the record is edited. A date picker edits the
// whole days and a time picker the time of day of the value; on a
// date-time field the other part of the field's value is kept (with
// TrimValue False the picker writes its whole value).
#pragma once

#include "KxDateTimePicker.h"
#include "db/DBCtrls.h"

namespace kx {
using namespace vcl;

class TKxDBDateTimePicker : public TFieldControl<TKxDateTimePicker> {
  VCL_DECLARE_CLASS(TKxDBDateTimePicker, TKxDateTimePicker)
 public:
  explicit TKxDBDateTimePicker(TComponent* AOwner);
  ~TKxDBDateTimePicker() override;
  bool GetBeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool V) { FBeepOnError = V; }
  bool GetTrimValue() const { return FTrimValue; }
  void SetTrimValue(bool V);
  // A date-time field whose whole value the picker writes (TrimValue False).
  bool IsDateAndTimeField() const;
  bool IsNull() const override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_LBUTTONDOWN, WMLButtonDown, TMessage)
    VCL_MESSAGE_HANDLER(CN_NOTIFY, CNNotify, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TKxDateTimePicker>)

 protected:
  void DoExit() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Change() override;
  void WMLButtonDown(TMessage& M);
  void CNNotify(TMessage& M);

 private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void EditOnPopup(TObject* Sender);
  // The part of V the picker shows for its kind.
  TDateTime Cut(TDateTime V) const;
  void Refuse(Char* Key);
  bool FBeepOnError = true;
  bool FTrimValue = true;
  bool FLocked = true;
  bool FNullValue = false;  // the control stands for Null (see IsNull)
};

}  // namespace kx
