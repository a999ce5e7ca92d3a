// The framework's date-time picker with a null value: a date (or time) equal
// to NullDate shows NullText instead of its fields.
#pragma once

#include "KxExComCtrls.h"

namespace kx {
using namespace vcl;

class TKxDateTimePicker : public TKxExDateTimePicker {
  VCL_DECLARE_CLASS(TKxDateTimePicker, TKxExDateTimePicker)
 public:
  explicit TKxDateTimePicker(TComponent* AOwner);

  TDateTime GetNullDate() const { return FNullDate; }
  void SetNullDate(TDateTime V);
  String GetNullText() const { return FNullText; }
  void SetNullText(const String& V);
  void SetDateTime(TDateTime V) override;
  // Whether the value stands for "no value" (compared in the part the kind
  // edits: whole days for a date picker, the time of day for a time picker).
  virtual bool IsNull() const;
  // Brings the null display in line with the value.
  void CheckNullValue();

 protected:
  void Change() override;
  void Paint() override;
  TDateTime FNullDate = 0;
  String FNullText = "(none)";
  bool FShownNull = false;
};

}  // namespace kx
