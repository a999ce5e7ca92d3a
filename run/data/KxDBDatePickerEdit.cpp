/*
 * Binds the date picker edit to a dataset field through the inherited data link. DataChange
 * carries the field's value into the edit, and UpdateData writes the edit's date back when the
 * link asks for it, for instance from DoExit. Cut, paste, undo, the no-date shortcut and the check
 * box first go through EditCanModify, which puts the dataset in edit mode; Change then marks the
 * link as modified. A null field and the edit's date 0 stand for each other in both directions.
 */
#include "KxDBDatePickerEdit.h"

#include "KxDBPublished.internal.h"
#include "SysUtils.h"
#include "ImgList.h"

namespace kx {

VCL_CLASS_EX(TKxCustomDBDatePickerEdit, TKxCustomDatePickerEdit, nullptr, (void)0)
VCL_CLASS_EX(TKxDBDatePickerEdit, TKxCustomDBDatePickerEdit, &DefaultFactory<TKxDBDatePickerEdit>, {
  using C = TKxDBDatePickerEdit;
  Published<C> P(Rec);
  P.Redeclare("AutoSize").Default(false);
  P.Prop("Action", &C::GetAction, &C::SetAction)
      .Prop("AllowNoDate", &C::GetAllowNoDate, &C::SetAllowNoDate).Default(false)
      .Prop("AllowPopupBrowsing", &C::GetAllowPopupBrowsing, &C::SetAllowPopupBrowsing).Default(true)
      .Prop("AlwaysReturnEditDate", &C::GetAlwaysReturnEditDate, &C::SetAlwaysReturnEditDate).Default(true)
      .Prop("AutoSelect", &C::GetAutoSelect, &C::SetAutoSelect).Default(true)
      .Prop("BorderStyle", &C::GetBorderStyle, &C::SetBorderStyle).Default(bsSingle)
      .Prop("ButtonFlat", &C::GetButtonFlat, &C::SetButtonFlat).Default(false)
      .Prop("ButtonHint", &C::GetButtonHint, &C::SetButtonHint)
      .Prop("ButtonWidth", &C::GetButtonWidth, &C::SetButtonWidth)
      .Prop("CharCase", &C::GetCharCase, &C::SetCharCase).Default(ecNormal)
      .Prop("DataField", &C::GetDataField, &C::SetDataField)
      .Prop("DataSource", &C::GetDataSource, &C::SetDataSource)
      .Prop("DateFormat", &C::GetDateFormat, &C::SetDateFormat).Stored(&C::GetStoreDateFormat)
      .Prop("DirectInput", &C::GetDirectInput, &C::SetDirectInput).Default(true)
      .Prop("EnableValidation", &C::FEnableValidation, &C::SetEnableValidation).Default(true)
      .Prop("EnforceRequired", &C::GetEnforceRequired, &C::SetEnforceRequired).Default(false)
      .Prop("Glyph", &C::GetGlyph, &C::SetGlyph)
      .Prop("HideSelection", &C::GetHideSelection, &C::SetHideSelection).Default(true)
      .Prop("HintColor", &C::HintColor).Type(TypeInfoColor()).Default(clDefault)
      .Prop("ImageKind", &C::GetImageKind, &C::SetImageKind).Default(ikDropDown)
      .Prop("NoDateShortcut", &C::GetNoDateShortcut, &C::SetNoDateShortcut).Default(scAlt + VK_DELETE)
      .Prop("NoDateText", &C::GetNoDateText, &C::SetNoDateText)
      .Prop("ParentColor", &C::GetParentColor, &C::SetParentColor).Default(false)
      .Prop("ReadOnly", &C::GetReadOnly, &C::SetReadOnly).Default(false)
      .Prop("ShowCheckBox", &C::GetShowCheckBox, &C::SetShowCheckbox).Default(false)
      .Prop("StoreDateFormat", &C::GetStoreDateFormat, &C::SetStoreDateFormat).Default(false)
      .Prop("TabStop", &C::GetTabStop, &C::SetTabStop).Default(true)
      .Prop("OnButtonClick", &C::OnButtonClick)
      .Prop("OnChange", &C::OnChange)
      .Prop("OnCheckClick", &C::OnCheckClick)
      .Prop("OnParentColorChange", &C::OnParentColorChange);
  dbctl::PublishPopupAndDock(P);
  dbctl::PublishUnsupported(Rec, "DateSeparator", TypeInfo<Char>(), Int64(Byte(FormatSettings.DateSeparator)))
      ->StoredFn = [](const TObject* O) { return static_cast<const C*>(O)->GetStoreDateFormat(); };
  dbctl::PublishUnsupported(Rec, "CalendarAppearance", TypeInfo<TPersistent*>());
  dbctl::PublishUnsupported(Rec, "Caret", TypeInfo<TPersistent*>());
  dbctl::PublishUnsupported(Rec, "ClipboardCommands", dbctl::ClipboardCommandsTypeInfo(), dbctl::AllClipboardCommands);
  dbctl::PublishUnsupported(Rec, "DisabledColor", TypeInfoColor(), clWindow);
  dbctl::PublishUnsupported(Rec, "DisabledTextColor", TypeInfoColor(), clGrayText);
  dbctl::PublishFlatLook<C>(Rec, false);
  dbctl::PublishUnsupported(Rec, "GroupIndex", TypeInfo<Integer>(), -1);
  dbctl::PublishUnsupported(Rec, "HotTrack", TypeInfo<bool>(), 0);
  dbctl::PublishImeSettings(Rec, true);
  dbctl::PublishButtonImages<C>(Rec, true);
  for (const char* E : {"OnEnabledChanged", "OnGetValidDateString", "OnKillFocus", "OnSetFocus"})
    dbctl::PublishUnsupported(Rec, E, TypeInfo<TNotifyEvent>());
})

TKxCustomDBDatePickerEdit::TKxCustomDBDatePickerEdit(TComponent* AOwner) : TFieldControl(AOwner) {
  // Allows the control to be repeated for each record in a control grid.
  ControlStyle.Include(csReplicatable);
  SetAutoSize(false);  // the picker keeps the height it is given
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxCustomDBDatePickerEdit::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TKxCustomDBDatePickerEdit::UpdateData>(this);
}

TKxCustomDBDatePickerEdit::~TKxCustomDBDatePickerEdit() {
  // The link belongs to the base class and outlives this destructor, so it must not keep handlers
  // that point into this class.
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
}

void TKxCustomDBDatePickerEdit::SetDataSource(TDataSource* Value) {
  TFieldControl<TKxCustomDatePickerEdit>::SetDataSource(Value);
  // Another source or field may be required or optional, so the check box rule is applied again.
  ValidateShowCheckBox();
}

void TKxCustomDBDatePickerEdit::SetDataField(const String& Value) {
  FDataLink->SetFieldName(Value);
  ValidateShowCheckBox();
}

// True once a source and a field name are set. The dataset may still be closed or lack the field,
// so callers test Active, Editing or Field as well.
bool TKxCustomDBDatePickerEdit::IsLinked() const {
  return FDataLink && FDataLink->DataSource() && !FDataLink->FieldName().empty();
}

void TKxCustomDBDatePickerEdit::SetEnforceRequired(bool V) {
  FEnforceRequired = V;
  ValidateShowCheckBox();
}

// Not a mere question: for a linked control a true result means that the dataset has been put in
// edit mode. ReadOnly is tested first, so that a read-only edit never starts one. An unlinked edit
// may change freely.
bool TKxCustomDBDatePickerEdit::EditCanModify() {
  if (GetReadOnly()) return false;
  return !IsLinked() || FDataLink->Edit();
}

void TKxCustomDBDatePickerEdit::DataChange(TObject*) {
  // With the dataset closed, the edit keeps the date it shows.
  if (!IsLinked() || !FDataLink->Active()) return;
  TField* F = FDataLink->Field();
  // A null field (or none) is no date.
  TKxCustomDatePickerEdit::SetDate(F && !F->IsNull() ? F->AsDateTime() : 0);
}

// Writes the edit to the field. An unticked box, a no-date text, an empty mask and the date 0 all
// make the field null; a real date replaces the day only. A field at 45000.25 given the day 45001
// becomes 45001.25.
void TKxCustomDBDatePickerEdit::UpdateData(TObject*) {
  if (!IsLinked() || !FDataLink->Editing()) return;
  TField* F = FDataLink->Field();
  if (!GetChecked()) {
    F->Clear();
    return;
  }
  String T = TControl::GetText();
  // The text is looked at before the date, so that an emptied edit counts as no date whatever
  // GetDate would return.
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
  // Marked before the inherited call, so that the link already counts as changed when OnChange
  // handlers run.
  if (IsLinked()) FDataLink->Modified();
  TKxCustomDatePickerEdit::Change();
}

void TKxCustomDBDatePickerEdit::KeyDown(Word& Key, TShiftState Shift) {
  // The no-date shortcut changes the value: the record is asked first, and
  // a record that may not change keeps what the control shows.
  TShortCut NoDate = GetNoDateShortcut();
  // EditCanModify stands last in the condition because it may start an edit: it must run for the
  // shortcut alone, not for every key.
  if (GetAllowNoDate() && NoDate != 0 && ShortCut(Key, Shift) == NoDate && !EditCanModify()) {
    Key = 0;
    return;
  }
  TKxCustomDatePickerEdit::KeyDown(Key, Shift);
}

void TKxCustomDBDatePickerEdit::KeyPress(Char& Key) {
  // Escape throws the pending change away (the field's value comes back).
  if (Key == 27 && !GetReadOnly() && GetModified() && IsLinked()) {
    // Reset makes the link reload the field, which comes back through DataChange. The key is then
    // swallowed, so the inherited handling does not see it.
    FDataLink->Reset();
    Key = 0;
    return;
  }
  TKxCustomDatePickerEdit::KeyPress(Key);
}

// Cut, paste and undo arrive as messages, also from the edit's context menu, and so bypass the key
// handlers. A message is dropped when the record may not change.
void TKxCustomDBDatePickerEdit::WMCut(TMessage& M) {
  if (EditCanModify()) TFieldControl<TKxCustomDatePickerEdit>::Dispatch(M);
}

void TKxCustomDBDatePickerEdit::WMPaste(TMessage& M) {
  if (EditCanModify()) TFieldControl<TKxCustomDatePickerEdit>::Dispatch(M);
}

void TKxCustomDBDatePickerEdit::WMUndo(TMessage& M) {
  if (EditCanModify()) TFieldControl<TKxCustomDatePickerEdit>::Dispatch(M);
}

// With popup browsing allowed, the calendar opens without touching the dataset, even on a record
// that cannot be changed. Otherwise opening it already asks for edit mode, and a refusal keeps it
// shut.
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
    // The change was refused: the display is refreshed from the unchanged state.
    UpdateDisplay();
  }
}

// While EnforceRequired is on and the field is available, the field decides: a required one gets
// no check box and allows no empty date, an optional one allows the empty date and keeps the
// requested box. In other cases the value passes through unchanged.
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
  // While the control changes its own content, validation counts only if the record is being
  // edited; a value merely loaded from the field is not checked.
  if (InternalChanging()) return V && IsLinked() && FDataLink->Editing();
  return V;
}

// Returns true, meaning accepted, whenever there is no edit in progress that the date could spoil.
bool TKxCustomDBDatePickerEdit::ValidateDate(TDateTime ADate) {
  if (!IsLinked()) return true;
  TDataSet* DS = FDataLink->DataSet();
  if (!FDataLink->Active() || !DS || DS->IsEmpty() || !FDataLink->Editing()) return true;
  TField* F = FDataLink->Field();
  // A newly inserted record starts with a null field; it is not refused before the user has
  // entered the control.
  if (!Focused() && DS->State() == dsInsert && F && F->IsNull()) return true;
  return TKxCustomDatePickerEdit::ValidateDate(ADate);
}

// While editing, the edit's content decides, since the field may not have been updated yet;
// otherwise the field does. A closed dataset counts as empty, and so does a field that cannot be
// read.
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
  // An unlinked control in the designer shows an unticked box. The InternalChanging test stops the
  // recursion if SetChecked refreshes the display again.
  if (ComponentState().Contains(csDesigning) && !IsLinked() && !InternalChanging()) {
    BeginInternalChange();
    try {
      // The base method is called by name, because the override here would ask EditCanModify and
      // call UpdateDisplay on a refusal.
      TKxCustomDatePickerEdit::SetChecked(false);
    } catch (...) {
      // Begin and end must stay paired, or the control would go on treating later changes as its
      // own.
      EndInternalChange();
      throw;
    }
    EndInternalChange();
    return;
  }
  TKxCustomDatePickerEdit::UpdateDisplay();
}

void TKxCustomDBDatePickerEdit::DoExit() {
  // The inherited exit comes first, so that the edit has finished with its text before the value
  // is written.
  TKxCustomDatePickerEdit::DoExit();
  if (IsLinked() && FDataLink->Editing()) {
    try {
      FDataLink->UpdateRecord();
    } catch (...) {
      // UpdateRecord runs UpdateData, and the field may refuse the value. The focus then returns
      // here and the error goes on to the user.
      if (CanFocus()) SetFocus();
      throw;
    }
  }
}

void TKxCustomDBDatePickerEdit::Loaded() {
  TKxCustomDatePickerEdit::Loaded();
  // An unlinked edit that allows no date starts empty; a linked one gets its value from
  // DataChange.
  if (GetAllowNoDate() && !IsLinked()) TKxCustomDatePickerEdit::SetDate(0);
}

}  // namespace kx
