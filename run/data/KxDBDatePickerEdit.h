// The date picker edit (a masked date with an optional check box, a no-date
// text and a calendar) bound to a date field. Its ReadOnly is the edit's
// own; the link is asked for edit mode before any change.
#pragma once

#include "KxDatePickerEdit.h"
#include "db/DBCtrls.h"

namespace kx {
using namespace vcl;

class TKxCustomDBDatePickerEdit : public TFieldControl<TKxCustomDatePickerEdit> {
  VCL_DECLARE_CLASS(TKxCustomDBDatePickerEdit, TKxCustomDatePickerEdit)
 public:
  explicit TKxCustomDBDatePickerEdit(TComponent* AOwner);
  ~TKxCustomDBDatePickerEdit() override;
  void SetDataSource(TDataSource* Value);
  void SetDataField(const String& Value);
  // The edit's own read-only state (not the link's).
  bool GetReadOnly() const { return TKxCustomDatePickerEdit::GetReadOnly(); }
  void SetReadOnly(bool V) { TKxCustomDatePickerEdit::SetReadOnly(V); }
  bool IsLinked() const;
  bool GetEnforceRequired() const { return FEnforceRequired; }
  void SetEnforceRequired(bool V);
  bool GetAllowPopupBrowsing() const { return FAllowPopupBrowsing; }
  void SetAllowPopupBrowsing(bool V) { FAllowPopupBrowsing = V; }
  // Whether DateFormat and DateSeparator are written to form files.
  bool GetStoreDateFormat() const { return FStoreDateFormat; }
  void SetStoreDateFormat(bool V) { FStoreDateFormat = V; }
  bool EditCanModify() override;
  void SetChecked(bool V) override;
  void SetShowCheckbox(bool V) override;
  bool GetEnableValidation() override;
  bool IsEmpty() override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_CUT, WMCut, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMPaste, TMessage)
    VCL_MESSAGE_HANDLER(WM_UNDO, WMUndo, TMessage)
  VCL_END_MESSAGE_MAP(TFieldControl<TKxCustomDatePickerEdit>)

 protected:
  void Loaded() override;
  void PopupDropDown(bool DisableEdit) override;
  void UpdateDisplay() override;
  bool ValidateDate(TDateTime ADate) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Change() override;
  void DoExit() override;
  void WMCut(TMessage& M);
  void WMPaste(TMessage& M);
  void WMUndo(TMessage& M);
  // Re-applies ShowCheckBox under the EnforceRequired rule.
  void ValidateShowCheckBox() { SetShowCheckbox(GetShowCheckBox()); }

 private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  bool FEnforceRequired = false;
  bool FAllowPopupBrowsing = true;
  bool FStoreDateFormat = false;
};

class TKxDBDatePickerEdit : public TKxCustomDBDatePickerEdit {
  VCL_DECLARE_CLASS(TKxDBDatePickerEdit, TKxCustomDBDatePickerEdit)
 public:
  using TKxCustomDBDatePickerEdit::TKxCustomDBDatePickerEdit;
};

}  // namespace kx
