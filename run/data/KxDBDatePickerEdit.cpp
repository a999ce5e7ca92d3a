#include "KxDBDatePickerEdit.h"

#include "SysUtils.h"

namespace kx {

VCL_CLASS_EX(TKxCustomDBDatePickerEdit, TKxCustomDatePickerEdit, nullptr, (void)0)
VCL_CLASS_EX(TKxDBDatePickerEdit, TKxCustomDBDatePickerEdit, &DefaultFactory<TKxDBDatePickerEdit>, {
  Published<TKxDBDatePickerEdit>(Rec)
      .Prop("AllowNoDate", &TKxDBDatePickerEdit::GetAllowNoDate, &TKxDBDatePickerEdit::SetAllowNoDate).Default(false)
      .Prop("AllowPopupBrowsing", &TKxDBDatePickerEdit::GetAllowPopupBrowsing,
            &TKxDBDatePickerEdit::SetAllowPopupBrowsing).Default(true)
      .Prop("DataField", &TKxDBDatePickerEdit::GetDataField, &TKxDBDatePickerEdit::SetDataField)
      .Prop("DataSource", &TKxDBDatePickerEdit::GetDataSource, &TKxDBDatePickerEdit::SetDataSource)
      .Prop("EnforceRequired", &TKxDBDatePickerEdit::GetEnforceRequired, &TKxDBDatePickerEdit::SetEnforceRequired)
      .Default(false)
      .Prop("NoDateText", &TKxDBDatePickerEdit::GetNoDateText, &TKxDBDatePickerEdit::SetNoDateText)
      .Prop("ReadOnly", &TKxDBDatePickerEdit::GetReadOnly, &TKxDBDatePickerEdit::SetReadOnly).Default(false)
      .Prop("ShowCheckBox", &TKxDBDatePickerEdit::GetShowCheckBox, &TKxDBDatePickerEdit::SetShowCheckbox)
      .Default(false);
})

TKxCustomDBDatePickerEdit::TKxCustomDBDatePickerEdit(TComponent* AOwner) : TFieldControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxCustomDBDatePickerEdit::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TKxCustomDBDatePickerEdit::UpdateData>(this);
}

TKxCustomDBDatePickerEdit::~TKxCustomDBDatePickerEdit() {
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
}

void TKxCustomDBDatePickerEdit::SetDataSource(TDataSource* Value) {
  TFieldControl<TKxCustomDatePickerEdit>::SetDataSource(Value);
  ValidateShowCheckBox();
}

void TKxCustomDBDatePickerEdit::SetDataField(const String& Value) {
  FDataLink->SetFieldName(Value);
  ValidateShowCheckBox();
}

bool TKxCustomDBDatePickerEdit::IsLinked() const {
  return FDataLink && FDataLink->DataSource() && !FDataLink->FieldName().empty();
}

void TKxCustomDBDatePickerEdit::SetEnforceRequired(bool V) {
  FEnforceRequired = V;
  ValidateShowCheckBox();
}

bool TKxCustomDBDatePickerEdit::EditCanModify() {
  if (GetReadOnly()) return false;
  return !IsLinked() || FDataLink->Edit();
}

void TKxCustomDBDatePickerEdit::DataChange(TObject*) {
  if (!IsLinked() || !FDataLink->Active()) return;
  TField* F = FDataLink->Field();
  // A null field (or none) is no date.
  TKxCustomDatePickerEdit::SetDate(F && !F->IsNull() ? F->AsDateTime() : 0);
}

void TKxCustomDBDatePickerEdit::UpdateData(TObject*) {
  if (!IsLinked() || !FDataLink->Editing()) return;
  TField* F = FDataLink->Field();
  if (!GetChecked()) {
    F->Clear();
    return;
  }
  String T = TControl::GetText();
  if (GetAllowNoDate() && (T == GetNoDateText() || IsEmptyMaskText(T))) {
    F->Clear();
    return;
  }
  TDateTime D = GetDate();
  if (D == 0) {
    F->Clear();  // 0 is the edit's "no date"
    return;
  }
  // The edit holds a day: a date-time field keeps its time of day.
  F->SetAsDateTime(F->IsNull() ? D : ComposeDateTime(D, F->AsDateTime()));
}

void TKxCustomDBDatePickerEdit::Change() {
  if (IsLinked()) FDataLink->Modified();
  TKxCustomDatePickerEdit::Change();
}

void TKxCustomDBDatePickerEdit::KeyPress(Char& Key) {
  // Escape throws the pending change away (the field's value comes back).
  if (Key == 27 && !GetReadOnly() && GetModified() && IsLinked()) {
    FDataLink->Reset();
    Key = 0;
    return;
  }
  TKxCustomDatePickerEdit::KeyPress(Key);
}

void TKxCustomDBDatePickerEdit::WMCut(TMessage& M) {
  if (EditCanModify()) TFieldControl<TKxCustomDatePickerEdit>::Dispatch(M);
}

void TKxCustomDBDatePickerEdit::WMPaste(TMessage& M) {
  if (EditCanModify()) TFieldControl<TKxCustomDatePickerEdit>::Dispatch(M);
}

void TKxCustomDBDatePickerEdit::WMUndo(TMessage& M) {
  if (EditCanModify()) TFieldControl<TKxCustomDatePickerEdit>::Dispatch(M);
}

void TKxCustomDBDatePickerEdit::PopupDropDown(bool DisableEdit) {
  if (!FAllowPopupBrowsing && !EditCanModify()) return;
  TKxCustomDatePickerEdit::PopupDropDown(DisableEdit);
}

void TKxCustomDBDatePickerEdit::SetChecked(bool V) {
  if (V == GetChecked()) return;
  if (EditCanModify()) {
    TKxCustomDatePickerEdit::SetChecked(V);
    // The text may stay the same: the box alone is the change.
    if (IsLinked()) FDataLink->Modified();
  } else {
    UpdateDisplay();
  }
}

void TKxCustomDBDatePickerEdit::SetShowCheckbox(bool V) {
  if (FEnforceRequired && IsLinked() && FDataLink->Active() && FDataLink->Field()) {
    bool Required = FDataLink->Field()->Required();
    if (Required) V = false;
    SetAllowNoDate(!Required);
  }
  TKxCustomDatePickerEdit::SetShowCheckbox(V);
}

bool TKxCustomDBDatePickerEdit::GetEnableValidation() {
  bool V = TKxCustomDatePickerEdit::GetEnableValidation();
  if (InternalChanging()) return V && IsLinked() && FDataLink->Editing();
  return V;
}

bool TKxCustomDBDatePickerEdit::ValidateDate(TDateTime ADate) {
  if (!IsLinked()) return true;
  TDataSet* DS = FDataLink->DataSet();
  if (!FDataLink->Active() || !DS || DS->IsEmpty() || !FDataLink->Editing()) return true;
  TField* F = FDataLink->Field();
  if (!Focused() && DS->State() == dsInsert && F && F->IsNull()) return true;
  return TKxCustomDatePickerEdit::ValidateDate(ADate);
}

bool TKxCustomDBDatePickerEdit::IsEmpty() {
  if (!IsLinked()) return GetAllowNoDate() && GetDate() == 0;
  TDataSet* DS = FDataLink->DataSet();
  if (!DS || !DS->Active()) return true;
  if (FDataLink->Editing()) return TKxCustomDatePickerEdit::IsEmpty();
  try {
    return DS->IsEmpty() || !FDataLink->Field() || FDataLink->Field()->IsNull();
  } catch (const Exception&) {
    return true;
  }
}

void TKxCustomDBDatePickerEdit::UpdateDisplay() {
  if (ComponentState().Contains(csDesigning) && !IsLinked() && !InternalChanging()) {
    BeginInternalChange();
    try {
      TKxCustomDatePickerEdit::SetChecked(false);
    } catch (...) {
      EndInternalChange();
      throw;
    }
    EndInternalChange();
    return;
  }
  TKxCustomDatePickerEdit::UpdateDisplay();
}

void TKxCustomDBDatePickerEdit::DoExit() {
  TKxCustomDatePickerEdit::DoExit();
  if (IsLinked() && FDataLink->Editing()) {
    try {
      FDataLink->UpdateRecord();
    } catch (...) {
      if (CanFocus()) SetFocus();
      throw;
    }
  }
}

void TKxCustomDBDatePickerEdit::Loaded() {
  TKxCustomDatePickerEdit::Loaded();
  if (GetAllowNoDate() && !IsLinked()) TKxCustomDatePickerEdit::SetDate(0);
}

}  // namespace kx
