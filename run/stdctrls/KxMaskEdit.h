// The library's masked edit (an edit-with-button whose button is hidden
// unless asked for) and the masked edit with an optional check box.
#pragma once

#include "KxToolEdit.h"

namespace kx {
using namespace vcl;

class TKxCustomMaskEdit : public TKxCustomComboEdit {
  VCL_DECLARE_CLASS(TKxCustomMaskEdit, TKxCustomComboEdit)
 public:
  explicit TKxCustomMaskEdit(TComponent* AOwner);
};

class TKxMaskEdit : public TKxCustomMaskEdit {
  VCL_DECLARE_CLASS(TKxMaskEdit, TKxCustomMaskEdit)
 public:
  using TKxCustomMaskEdit::TKxCustomMaskEdit;
};

// A masked edit with a check box before its text. Unchecked, the value is
// switched off and the text shows grey. A click on the box or Ctrl+Space
// toggles it and fires OnCheckClick.
class TKxCustomCheckedMaskEdit : public TKxCustomMaskEdit {
  VCL_DECLARE_CLASS(TKxCustomCheckedMaskEdit, TKxCustomMaskEdit)
 public:
  explicit TKxCustomCheckedMaskEdit(TComponent* AOwner);
  bool GetChecked() const { return FChecked; }
  virtual void SetChecked(bool V);
  bool GetShowCheckBox() const { return FShowCheckBox; }
  virtual void SetShowCheckbox(bool V);
  // The check box's rectangle (empty when not shown).
  TRect CheckBoxRect();
  TNotifyEvent OnCheckClick;

 protected:
  TRect TextArea() override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  // The user toggled the box.
  virtual void DoCheckClick();
  bool FChecked = true;
  bool FShowCheckBox = false;
};

}  // namespace kx
