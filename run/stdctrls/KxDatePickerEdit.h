// A masked date edit with an optional check box, a text for "no date" and a
// drop-down calendar.
#pragma once

#include "KxMaskEdit.h"

namespace kx {
using namespace vcl;

class TKxCustomDatePickerEdit : public TKxCustomCheckedMaskEdit {
  VCL_DECLARE_CLASS(TKxCustomDatePickerEdit, TKxCustomCheckedMaskEdit)
 public:
  explicit TKxCustomDatePickerEdit(TComponent* AOwner);

  // The date: the edited text's date with AlwaysReturnEditDate (when it
  // reads as one), else the last date taken. 0 stands for no date.
  TDateTime GetDate();
  void SetDate(TDateTime V);
  bool GetAllowNoDate() const { return FAllowNoDate; }
  void SetAllowNoDate(bool V);
  String GetNoDateText() const { return FNoDateText; }
  void SetNoDateText(const String& V);
  TShortCut GetNoDateShortcut() const { return FNoDateShortcut; }
  void SetNoDateShortcut(TShortCut V) { FNoDateShortcut = V; }
  bool GetAlwaysReturnEditDate() const { return FAlwaysReturnEditDate; }
  void SetAlwaysReturnEditDate(bool V) { FAlwaysReturnEditDate = V; }
  virtual bool GetEnableValidation() { return FEnableValidation; }
  void SetEnableValidation(bool V) { FEnableValidation = V; }
  String GetDateFormat() const { return FDateFormat; }
  void SetDateFormat(const String& V);
  TDateTime GetMinDate() const { return FMinDate; }
  void SetMinDate(TDateTime V) { FMinDate = V; }
  TDateTime GetMaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime V) { FMaxDate = V; }
  void SetChecked(bool V) override;
  // Whether the text is the mask with nothing typed in.
  bool IsEmptyMaskText(const String& AText);
  // Whether the control holds no date.
  virtual bool IsEmpty();
  // Raises EConvertError when the text is no date (and no date is not
  // allowed for it) or the date fails ValidateDate.
  void CheckValidDate();

 protected:
  // Shows the date (or the no-date text) again.
  virtual void UpdateDisplay();
  // Whether ADate may be taken: within MinDate and MaxDate (0: no limit).
  virtual bool ValidateDate(TDateTime ADate);
  void UpdateMask();
  // The date the text reads as; false when it reads as none.
  bool TextToDate(const String& AText, TDateTime& ADate);
  Variant GetPopupValue() override;
  void SetPopupValue(const Variant& Value) override;
  void AcceptValue(const Variant& Value) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DoEnter() override;
  void DoExit() override;

  TDateTime FDate = 0;
  bool FAllowNoDate = false;
  String FNoDateText;
  TShortCut FNoDateShortcut = 0;
  bool FAlwaysReturnEditDate = true;
  bool FEnableValidation = true;
  String FDateFormat;
  String FMask;
  TDateTime FMinDate = 0, FMaxDate = 0;
};

class TKxDatePickerEdit : public TKxCustomDatePickerEdit {
  VCL_DECLARE_CLASS(TKxDatePickerEdit, TKxCustomDatePickerEdit)
 public:
  using TKxCustomDatePickerEdit::TKxCustomDatePickerEdit;
};

}  // namespace kx
