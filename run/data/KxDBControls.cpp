/*
 * Ties a mask edit, a combo edit, a date edit and a calculator edit to a database field, each
 * through a data link. The link calls DataChange to show the field, EditingChange to switch
 * read-only, and an update handler to write the text back. Keys, cut and paste first ask the link
 * for edit mode, Change marks it modified, and DoExit has it update the record; if that fails, the
 * text is selected, the focus returns and the exception goes on. The helpers at the top hold the
 * key rules, the MaxLength handling and the property lists that the edits share.
 */
#include "KxDBControls.h"

#include <cmath>

#include "DateUtils.h"
#include "ImgList.h"
#include "KxDBControls.internal.h"
#include "KxDBPublished.internal.h"
#include "KxDBControlsConst.h"
#include "KxSysUtils.h"
#include "SysUtils.h"
#include "vcl/ComponentWatch.h"

namespace kx {

using namespace dbctl;

namespace {

// Alt+Down, the key that drops the popup down.
constexpr Int64 AltDown = scAlt + VK_DOWN;

bool Designing(TComponent* C) { return C->ComponentState().Contains(csDesigning); }
bool Loading(TComponent* C) { return C->ComponentState().Contains(csLoading); }

// Delete alone or Shift+Insert (the keys that change text through KeyDown).
bool IsEditKeyDown(Word Key, TShiftState Shift) {
  bool NoMods = !Shift.Contains(ssShift) && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl);
  return (Key == VK_DELETE && NoMods) || (Key == VK_INSERT && Shift == TShiftState{ssShift});
}

bool IsStringType(TField* F, bool WideToo) {
  return F && (F->DataType() == ftString || (WideToo && F->DataType() == ftWideString));
}

// A MaxLength equal to the field's Size is taken as one DataChange copied, and goes back to 0 so
// that the next field can supply its own. With Size 20, a MaxLength of 20 is cleared, while 10 is
// kept as a limit set by hand. FindField may return null, which IsStringType rejects.
void ResetCopiedMaxLength(TCustomEdit* Edit, TFieldDataLink* Link, bool WideToo) {
  if (Edit->GetMaxLength() <= 0 || !Link->DataSource() || !Link->DataSource()->DataSet()) return;
  TField* F = Link->DataSource()->DataSet()->FindField(Link->FieldName());
  if (IsStringType(F, WideToo) && F->Size() == Edit->GetMaxLength()) Edit->SetMaxLength(0);
}

template <class C>
void PublishFieldLink(TClassRec* Rec) {
  // Works for a class that has accessors with exactly these names; they are resolved when the
  // template is instantiated.
  Published<C>(Rec)
      .Prop("DataField", &C::GetDataField, &C::SetDataField)
      .Prop("DataSource", &C::GetDataSource, &C::SetDataSource)
      .Prop("ReadOnly", &C::GetReadOnly, &C::SetReadOnly).Default(false);
}

// What the four edits publish alike beyond the field link.
template <class C>
void PublishEditCommon(TClassRec* Rec) {
  Published<C> P(Rec);
  P.Prop("AutoSelect", &C::GetAutoSelect, &C::SetAutoSelect).Default(true)
      .Prop("BeepOnError", &C::GetBeepOnError, &C::SetBeepOnError).Default(true)
      .Prop("BorderStyle", &C::GetBorderStyle, &C::SetBorderStyle).Default(bsSingle)
      .Prop("ClickKey", &C::GetClickKey, &C::SetClickKey).Default(AltDown)
      .Prop("MaxLength", &C::GetMaxLength, &C::SetMaxLength).Default(0)
      .Prop("ParentColor", &C::GetParentColor, &C::SetParentColor).Default(false)
      .Prop("TabStop", &C::GetTabStop, &C::SetTabStop).Default(true)
      .Prop("OnChange", &C::OnChange);
  PublishPopupAndDock(P);
  PublishUnsupported(Rec, "ClipboardCommands", ClipboardCommandsTypeInfo(), AllClipboardCommands);
  PublishUnsupported(Rec, "DisabledColor", TypeInfoColor(), clWindow);
  PublishUnsupported(Rec, "DisabledTextColor", TypeInfoColor(), clGrayText);
  PublishImeSettings(Rec, false);
}

// The button of the button, date and calculator edits.
template <class C>
void PublishEditButton(TClassRec* Rec, TKxImageKind Kind) {
  // As usual in VCL, a default sets nothing: it tells the form writer which value to leave out.
  // Kind therefore has to agree with the image kind a new edit of class C starts with.
  Published<C>(Rec)
      .Prop("Action", &C::GetAction, &C::SetAction)
      .Prop("ButtonFlat", &C::GetButtonFlat, &C::SetButtonFlat).Default(false)
      .Prop("ButtonHint", &C::GetButtonHint, &C::SetButtonHint)
      .Prop("ButtonWidth", &C::GetButtonWidth, &C::SetButtonWidth)
      .Prop("DirectInput", &C::GetDirectInput, &C::SetDirectInput).Default(true)
      .Prop("HideSelection", &C::GetHideSelection, &C::SetHideSelection).Default(true)
      .Prop("ImageKind", &C::GetImageKind, &C::SetImageKind).Default(Kind)
      .Prop("OnButtonClick", &C::OnButtonClick);
  PublishButtonImages<C>(Rec, false);
}

}  // namespace

// Rethrows after selecting the text and taking the focus back, so whatever the caller does after
// this call is skipped when the update fails. SelectAllText may be an empty function.
void KxUpdateRecordOnExit(TWinControl* Control, TDataLink* Link, const std::function<void()>& SelectAllText) {
  try {
    Link->UpdateRecord();
  } catch (...) {
    if (SelectAllText) SelectAllText();
    if (Control->CanFocus()) Control->SetFocus();
    throw;
  }
}

// Returns true when the caller should hand the key on to its base, and false when the key was used
// up here, with Key set to 0. The field's character test comes first and so applies while the
// popup is open too.
bool dbctl::FieldEditKeyPress(TKxCustomComboEdit* Edit, TFieldDataLink* Link, Char& Key) {
  TField* F = Link->Field();
  if (Byte(Key) >= 32 && F && !F->IsValidChar(Key)) {
    Edit->DoBeepOnError();
    Key = 0;
    return false;
  }
  // With the popup open, Escape and editing keys belong to it: nothing is reset and no edit mode
  // is requested.
  if (Edit->GetPopupVisible()) return true;
  if (Key == 27) {
    Link->Reset();
    Edit->SelectAll();
    Key = 0;
    return false;
  }
  // The box is read-only until the link is editing, so edit mode must be requested before the base
  // gets the character.
  if (IsChangeChar(Key)) Link->Edit();
  return true;
}

// ---------------------------------------------------------------------------
// TKxDBMaskEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBMaskEdit, TKxCustomMaskEdit, &DefaultFactory<TKxDBMaskEdit>, {
  PublishFieldLink<TKxDBMaskEdit>(Rec);
  Published<TKxDBMaskEdit>(Rec)
      .Prop("EditMask", &TKxDBMaskEdit::GetEditMask, &TKxDBMaskEdit::SetEditMask)
      .Prop("MaxLength", &TKxDBMaskEdit::GetMaxLength, &TKxDBMaskEdit::SetMaxLength).Default(0)
      .Prop("CharCase", &TKxDBMaskEdit::GetCharCase, &TKxDBMaskEdit::SetCharCase).Default(ecNormal)
      .Prop("PasswordChar", &TKxDBMaskEdit::GetPasswordChar, &TKxDBMaskEdit::SetPasswordChar).Default(0)
      .Prop("OnAcceptNewValue", &TKxDBMaskEdit::OnAcceptNewValue);
  PublishEditCommon<TKxDBMaskEdit>(Rec);
  PublishFlatLook<TKxDBMaskEdit>(Rec, true);
})

TKxDBMaskEdit::TKxDBMaskEdit(TComponent* AOwner) : TFieldControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  SetClickKey(TShortCut(AltDown));  // the mask edit base has none
  // Nothing is being edited yet. EditingChange clears this once the link enters edit mode, which
  // typing, cut and paste ask for.
  TKxCustomMaskEdit::SetReadOnly(true);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxDBMaskEdit::DataChange>(this);
  FDataLink->OnEditingChange = TNotifyEvent::Bind<&TKxDBMaskEdit::EditingChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TKxDBMaskEdit::UpdateData>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Bind<&TKxDBMaskEdit::ActiveChange>(this);
}

void TKxDBMaskEdit::SetDataField(const String& Value) {
  // Must run before the field name changes, since it compares MaxLength with the size of the old
  // field. Going from a 20-character field to one of 50, the copied 20 is cleared here and
  // DataChange can then take over 50.
  if (!Designing(this)) ResetMaxLength();
  FDataLink->SetFieldName(Value);
}

void TKxDBMaskEdit::SetEditMask(const TEditMask& Value) {
  TKxCustomMaskEdit::SetEditMask(Value);
  // A mask set through the property counts as the edit's own. DataChange calls the base setter
  // directly so that a mask taken from the field does not pass through here and lose its mark.
  FMaskFromField = false;
}

void TKxDBMaskEdit::ResetMaxLength() { ResetCopiedMaxLength(this, FDataLink.get(), true); }

void TKxDBMaskEdit::Loaded() {
  TKxCustomMaskEdit::Loaded();
  // The form supplied no mask, so whatever mask the edit gets from now on counts as the field's.
  if (TKxCustomMaskEdit::GetEditMask().empty()) FMaskFromField = true;
  ResetMaxLength();
  if (Designing(this)) DataChange(this);
}

void TKxDBMaskEdit::ActiveChange(TObject*) { ResetMaxLength(); }

void TKxDBMaskEdit::DataChange(TObject*) {
  TField* F = FDataLink->Field();
  if (!F) {
    FAlignment = taLeftJustify;
    SetEditText(Designing(this) ? GetName() : String());
    return;
  }
  if (FAlignment != F->Alignment()) {
    SetEditText(String());
    FAlignment = F->Alignment();
  }
  // The field's mask is copied just when the edit has none; a mask that is already set stays.
  if (GetEditMask().empty()) {
    TKxCustomMaskEdit::SetEditMask(F->EditMask());
    FMaskFromField = true;
  }
  // The length is copied for string fields alone, and just when no limit is set, so a limit given
  // by hand wins over the field's Size.
  if (!Designing(this) && IsStringType(F, true) && GetMaxLength() == 0) SetMaxLength(F->Size());
  // While the user can type, the field's plain edit text is shown; otherwise its formatted display
  // text. SetFocused resets the link so that this choice is made again when the focus comes or
  // goes.
  if (FFocused && FDataLink->CanModify()) {
    SetText(F->Text());
  } else {
    SetEditText(F->DisplayText());
    if (FDataLink->Editing()) SetModified(true);
  }
}

void TKxDBMaskEdit::EditingChange(TObject*) { TKxCustomMaskEdit::SetReadOnly(!FDataLink->Editing()); }

void TKxDBMaskEdit::UpdateData(TObject*) {
  // Raises when the text does not satisfy the mask, so the field is not written and the exception
  // reaches DoExit.
  ValidateEdit();
  FDataLink->Field()->SetText(GetText());
}

void TKxDBMaskEdit::Change() {
  // The link is marked before the base fires OnChange, so a handler already finds the change
  // pending.
  FDataLink->Modified();
  TKxCustomMaskEdit::Change();
}

void TKxDBMaskEdit::Reset() {
  FDataLink->Reset();
  SelectAll();
}

void TKxDBMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
  // Gives the user's OnKeyDown the key first; a handler can cancel it by setting it to 0. The
  // event is then muted so the base call below does not raise it twice.
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  // Delete and Shift+Insert change the text without passing through KeyPress, so edit mode has to
  // be requested here.
  if (IsEditKeyDown(Key, Shift)) FDataLink->Edit();
  TMute<TKeyEvent> Mute(OnKeyDown);
  TKxCustomMaskEdit::KeyDown(Key, Shift);
}

void TKxDBMaskEdit::KeyPress(Char& Key) {
  if (Key == 0 || !FieldEditKeyPress(this, FDataLink.get(), Key)) return;
  TKxCustomMaskEdit::KeyPress(Key);
}

void TKxDBMaskEdit::SetFocused(bool Value) {
  if (FFocused == Value) return;
  FFocused = Value;
  if (FAlignment != taLeftJustify && !IsMasked()) Invalidate();
  // Resetting the link reloads the text through DataChange and drops any unsaved input, so DoExit
  // must update the record before it calls this with false.
  FDataLink->Reset();
}

void TKxDBMaskEdit::DoEnter() {
  FOldValue = GetText();
  SetFocused(true);
  TKxCustomMaskEdit::DoEnter();
}

void TKxDBMaskEdit::DoExit() {
  bool Accept = true, Post = false;
  String Current = GetText();
  if (Current != FOldValue && OnAcceptNewValue) {
    String NewValue = Current;
    // The handler may rewrite NewValue, refuse it through Accept, or ask through Post for the
    // record to be posted. It is called just when the text differs from the one found on entry.
    OnAcceptNewValue(this, FOldValue, NewValue, Accept, Post);
    // A handler that rewrites the value means that value to be stored.
    if (Accept && NewValue != Current) {
      // If edit mode is refused, the handler's value is dropped and the text stays as it was.
      if (FDataLink->Edit()) {
        SetText(NewValue);
        FDataLink->Modified();
      }
    }
    if (!Accept) {
      // A refused value is undone in full: the old text returns, the modified mark goes and the
      // link forgets the pending change. The update, the base DoExit and the post are skipped.
      SetText(FOldValue);
      SetModified(false);
      FDataLink->Reset();
    }
  }
  // Has to come before SetFocused(false), which resets the link and would discard the typed text.
  // A failure here leaves FFocused set, in keeping with the focus going back to the edit.
  if (Accept) KxUpdateRecordOnExit(this, FDataLink.get(), [this] { SelectAll(); });
  SetFocused(false);
  CheckCursor();
  if (!Accept) return;
  TKxCustomMaskEdit::DoExit();
  if (Post) {
    TDataSource* S = FDataLink->DataSource();
    // Posts just a record in dsEdit: a record still being inserted is left open, and so is a
    // dataset that is closed or browsing.
    if (S && S->DataSet() && S->DataSet()->Active() && S->DataSet()->State() == dsEdit) S->DataSet()->Post();
  }
}

void TKxDBMaskEdit::WMCut(TMessage& M) {
  FDataLink->Edit();
  // The qualified call goes past this class's own message map; an ordinary Dispatch would find
  // this handler again and recurse.
  TFieldControl<TKxCustomMaskEdit>::Dispatch(M);
}

void TKxDBMaskEdit::WMPaste(TMessage& M) {
  FDataLink->Edit();
  TFieldControl<TKxCustomMaskEdit>::Dispatch(M);
}

void TKxDBMaskEdit::WMUndo(TMessage& M) {
  FDataLink->Edit();
  TFieldControl<TKxCustomMaskEdit>::Dispatch(M);
}

void TKxDBMaskEdit::Paint() {
  if (ComponentState().Contains(csDestroying)) return;
  TAlignment A = FAlignment;
  // Under right-to-left layout left and right trade places, while centred text stays centred.
  if (UseRightToLeftAlignment()) {
    if (A == taLeftJustify) A = taRightJustify;
    else if (A == taRightJustify) A = taLeftJustify;
  }
  bool Copy = ControlState.Contains(csPaintCopy);
  // The base can paint left-aligned text and the text being edited. The code below is for other
  // alignments without the focus, and for replicas painted in a control grid.
  if ((A == taLeftJustify || FFocused) && !Copy) {
    TKxCustomMaskEdit::Paint();
    return;
  }
  String S = Copy && FDataLink->Field() ? FDataLink->Field()->DisplayText() : GetEditText();
  // A replica's text comes straight from the field and has not been through the edit, so the upper
  // or lower case setting is applied here.
  if (Copy) {
    if (GetCharCase() == ecUpperCase) S = AnsiUpperCase(S);
    else if (GetCharCase() == ecLowerCase) S = AnsiLowerCase(S);
  }
  TMessage M{};
  // A false result means nothing was painted by the helper, so the base does the painting.
  if (!PaintComboEdit(this, S, A, false, Canvas(), M)) TKxCustomMaskEdit::Paint();
}

// ---------------------------------------------------------------------------
// TKxDBComboEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBComboEdit, TKxCustomComboEdit, &DefaultFactory<TKxDBComboEdit>, {
  PublishFieldLink<TKxDBComboEdit>(Rec);
  Published<TKxDBComboEdit>(Rec)
      .Prop("AlwaysShowPopup", &TKxDBComboEdit::GetAlwaysShowPopup, &TKxDBComboEdit::SetAlwaysShowPopup).Default(false)
      .Prop("DirectInput", &TKxDBComboEdit::GetDirectInput, &TKxDBComboEdit::SetDirectInput).Default(true)
      .Prop("CharCase", &TKxDBComboEdit::GetCharCase, &TKxDBComboEdit::SetCharCase).Default(ecNormal)
      .Prop("Glyph", &TKxDBComboEdit::GetGlyph, &TKxDBComboEdit::SetGlyph);
  PublishEditCommon<TKxDBComboEdit>(Rec);
  PublishEditButton<TKxDBComboEdit>(Rec, ikCustom);
  PublishFlatLook<TKxDBComboEdit>(Rec, true);
  Published<TKxDBComboEdit>(Rec).Prop("NumGlyphs", &TKxDBComboEdit::GetNumGlyphs, &TKxDBComboEdit::SetNumGlyphs).Default(1);
})

TKxDBComboEdit::TKxDBComboEdit(TComponent* AOwner) : TFieldControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  TKxCustomComboEdit::SetReadOnly(true);
  // The popup normally opens just for a record that can be edited.
  SetAlwaysShowPopup(false);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxDBComboEdit::DataChange>(this);
  FDataLink->OnEditingChange = TNotifyEvent::Bind<&TKxDBComboEdit::EditingChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TKxDBComboEdit::UpdateData>(this);
}

void TKxDBComboEdit::SetDataField(const String& Value) {
  // Runs before the name changes because it needs the old field's size for its comparison.
  if (!Designing(this)) ResetMaxLength();
  FDataLink->SetFieldName(Value);
}

// Passes false to leave wide strings out, matching DataChange below, which copies the size of
// ftString fields alone.
void TKxDBComboEdit::ResetMaxLength() { ResetCopiedMaxLength(this, FDataLink.get(), false); }

void TKxDBComboEdit::Loaded() {
  TKxCustomComboEdit::Loaded();
  ResetMaxLength();
  if (Designing(this)) DataChange(this);
}

void TKxDBComboEdit::DataChange(TObject*) {
  TField* F = FDataLink->Field();
  if (!F) {
    SetAlignment(taLeftJustify);
    // The mask goes first, since the component name shown at design time need not fit it.
    SetEditMask(String());
    SetEditText(Designing(this) ? GetName() : String());
    return;
  }
  if (GetAlignment() != F->Alignment()) {
    SetEditText(String());
    SetAlignment(F->Alignment());
  }
  // Unlike in the mask edit, the field's mask replaces the present one at each data change, even
  // with an empty mask.
  SetEditMask(F->EditMask());
  if (!Designing(this) && F->DataType() == ftString && GetMaxLength() == 0) SetMaxLength(F->Size());
  // Plain text for editing, display text otherwise; SetFocused resets the link to have this chosen
  // again.
  if (FFocused && FDataLink->CanModify()) SetText(F->Text());
  else SetEditText(F->DisplayText());
}

void TKxDBComboEdit::EditingChange(TObject*) { TKxCustomComboEdit::SetReadOnly(!FDataLink->Editing()); }

void TKxDBComboEdit::UpdateData(TObject*) {
  // Stops the write with an exception if the text does not satisfy the mask.
  ValidateEdit();
  FDataLink->Field()->SetText(GetText());
}

void TKxDBComboEdit::Change() {
  FDataLink->Modified();
  TKxCustomComboEdit::Change();
}

void TKxDBComboEdit::Reset() {
  FDataLink->Reset();
  SelectAll();
}

void TKxDBComboEdit::KeyDown(Word& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  if (IsEditKeyDown(Key, Shift)) FDataLink->Edit();
  TMute<TKeyEvent> Mute(OnKeyDown);
  TKxCustomComboEdit::KeyDown(Key, Shift);
}

void TKxDBComboEdit::KeyPress(Char& Key) {
  if (Key == 0 || !FieldEditKeyPress(this, FDataLink.get(), Key)) return;
  TKxCustomComboEdit::KeyPress(Key);
}

void TKxDBComboEdit::SetFocused(bool Value) {
  if (FFocused == Value) return;
  FFocused = Value;
  if (GetAlignment() != taLeftJustify && !IsMasked()) Invalidate();
  // Reloads the text in the form that suits the new focus state and discards unsaved input on the
  // way.
  FDataLink->Reset();
}

void TKxDBComboEdit::DoEnter() {
  SetFocused(true);
  TKxCustomComboEdit::DoEnter();
}

void TKxDBComboEdit::DoExit() {
  // The update must precede SetFocused(false), whose link reset would throw the typed text away.
  KxUpdateRecordOnExit(this, FDataLink.get(), [this] { SelectAll(); });
  SetFocused(false);
  CheckCursor();
  TKxCustomComboEdit::DoExit();
}

void TKxDBComboEdit::WMCut(TMessage& M) {
  FDataLink->Edit();
  TFieldControl<TKxCustomComboEdit>::Dispatch(M);
}

void TKxDBComboEdit::WMPaste(TMessage& M) {
  FDataLink->Edit();
  TFieldControl<TKxCustomComboEdit>::Dispatch(M);
}

void TKxDBComboEdit::Paint() {
  if (ControlState.Contains(csPaintCopy)) {
    TMessage M{};
    // A replica shows the display text of the record being painted; without a field it is empty.
    // The button is drawn on top because the helper paints just the text part.
    String S = FDataLink->Field() ? FDataLink->Field()->DisplayText() : String();
    if (PaintComboEdit(this, S, GetAlignment(), true, Canvas(), M)) {
      DrawButton(Canvas());
      return;
    }
  }
  TKxCustomComboEdit::Paint();
}

// ---------------------------------------------------------------------------
// TKxDBDateEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBDateEdit, TKxCustomDateEdit, &DefaultFactory<TKxDBDateEdit>, {
  PublishFieldLink<TKxDBDateEdit>(Rec);
  Published<TKxDBDateEdit>(Rec)
      .Prop("AlwaysShowPopup", &TKxDBDateEdit::GetAlwaysShowPopup, &TKxDBDateEdit::SetAlwaysShowPopup).Default(false)
      .Prop("CheckOnExit", &TKxDBDateEdit::GetCheckOnExit, &TKxDBDateEdit::SetCheckOnExit).Default(false)
      .Prop("DateAutoBetween", &TKxDBDateEdit::GetDateAutoBetween, &TKxDBDateEdit::SetDateAutoBetween).Default(true)
      .Prop("DefaultToday", &TKxDBDateEdit::GetDefaultToday, &TKxDBDateEdit::SetDefaultToday).Default(false)
      .Prop("MaxDate", &TKxDBDateEdit::GetMaxDate, &TKxDBDateEdit::SetMaxDate).Type(TypeInfoDate())
      .Prop("MinDate", &TKxDBDateEdit::GetMinDate, &TKxDBDateEdit::SetMinDate).Type(TypeInfoDate())
      .Prop("BlanksChar", &TKxDBDateEdit::GetBlanksChar, &TKxDBDateEdit::SetBlanksChar).Default(' ')
      .Prop("Glyph", &TKxDBDateEdit::GetGlyph, &TKxDBDateEdit::SetGlyph)
      .Prop("PopupAlign", &TKxDBDateEdit::GetPopupAlign, &TKxDBDateEdit::SetPopupAlign).Default(epaRight)
      .Prop("StartOfWeek", &TKxDBDateEdit::GetStartOfWeek, &TKxDBDateEdit::SetStartOfWeek).Default(Mon);
  PublishEditCommon<TKxDBDateEdit>(Rec);
  PublishEditButton<TKxDBDateEdit>(Rec, ikDefault);
  PublishFlatLook<TKxDBDateEdit>(Rec, true);
  Published<TKxDBDateEdit>(Rec).Prop("NumGlyphs", &TKxDBDateEdit::GetNumGlyphs, &TKxDBDateEdit::SetNumGlyphs).Default(1);
  // The date edit's MaxLength follows its date mask, and its text shows the
  // field's date: neither is stored.
  Published<TKxDBDateEdit>(Rec)
      .Prop("MaxLength", &TKxDBDateEdit::GetMaxLength, &TKxDBDateEdit::SetMaxLength)
      .Default(0)
      .Stored(false)
      .Redeclare("Caption")
      .Stored(false);
  static PTypeInfo CalendarStyle = NewEnumTypeInfo("TKxCalendarStyle", {"csPopup", "csDialog"});
  static PTypeInfo YearDigits = NewEnumTypeInfo("TKxYearDigits", {"dyDefault", "dyFour", "dyTwo"});
  static PTypeInfo Weekends = NewSetTypeInfo("TKxDaysOfWeek", TypeInfo<TDayOfWeekName>());
  using E = TKxDBDateEdit;
  // The calendar's settings the edit acts on, published with the types of
  // the form files that hold them.
  TPropInfo* Hints = PublishUnsupported(Rec, "CalendarHints", TypeInfo<TStrings*>());
  Hints->GetObj = [](const TObject* O) -> TObject* { return static_cast<const E*>(O)->GetCalendarHints(); };
  Hints->SetObj = [](TObject* O, TObject* V) {
    auto* L = dynamic_cast<TStrings*>(V);
    // Null is accepted and passed on; an object of any other type is refused before it reaches the
    // setter.
    if (V && !L) throw EPropertyError("TKxDBDateEdit.CalendarHints takes a string list");
    static_cast<E*>(O)->SetCalendarHints(L);
  };
  TPropInfo* Style = PublishUnsupported(Rec, "CalendarStyle", CalendarStyle, 0);
  Style->GetOrd = [](const TObject* O) { return Int64(static_cast<const E*>(O)->GetCalendarStyle()); };
  Style->SetOrd = [](TObject* O, Int64 V) { static_cast<E*>(O)->SetCalendarStyle(Integer(V)); };
  TPropInfo* Title = PublishUnsupported(Rec, "DialogTitle", String());
  Title->GetStr = [](const TObject* O) { return static_cast<const E*>(O)->GetDialogTitle(); };
  Title->SetStr = [](TObject* O, const String& V) { static_cast<E*>(O)->SetDialogTitle(V); };
  TPropInfo* Group = PublishUnsupported(Rec, "GroupIndex", TypeInfo<Integer>(), -1);
  Group->GetOrd = [](const TObject* O) { return Int64(static_cast<const E*>(O)->GetGroupIndex()); };
  Group->SetOrd = [](TObject* O, Int64 V) { static_cast<E*>(O)->SetGroupIndex(Integer(V)); };
  TPropInfo* PColor = PublishUnsupported(Rec, "PopupColor", TypeInfoColor(), clMenu);
  PColor->GetOrd = [](const TObject* O) { return Int64(static_cast<const E*>(O)->GetPopupColor()); };
  PColor->SetOrd = [](TObject* O, Int64 V) { static_cast<E*>(O)->SetPopupColor(TColor(V)); };
  TPropInfo* WColor = PublishUnsupported(Rec, "WeekendColor", TypeInfoColor(), clRed);
  WColor->GetOrd = [](const TObject* O) { return Int64(static_cast<const E*>(O)->GetWeekendColor()); };
  WColor->SetOrd = [](TObject* O, Int64 V) { static_cast<E*>(O)->SetWeekendColor(TColor(V)); };
  TPropInfo* WDays = PublishUnsupported(Rec, "Weekends", Weekends, 1);
  WDays->GetOrd = [](const TObject* O) { return Int64(static_cast<const E*>(O)->GetWeekends()); };
  WDays->SetOrd = [](TObject* O, Int64 V) { static_cast<E*>(O)->SetWeekends(Byte(V)); };
  TPropInfo* Digits = PublishUnsupported(Rec, "YearDigits", YearDigits, 0);
  Digits->GetOrd = [](const TObject* O) { return Int64(static_cast<const E*>(O)->GetYearDigits()); };
  Digits->SetOrd = [](TObject* O, Int64 V) { static_cast<E*>(O)->SetYearDigits(Integer(V)); };
})

TKxDBDateEdit::TKxDBDateEdit(TComponent* AOwner) : TFieldControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  TKxCustomDateEdit::SetReadOnly(true);
  SetAlwaysShowPopup(false);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxDBDateEdit::DataChange>(this);
  FDataLink->OnEditingChange = TNotifyEvent::Bind<&TKxDBDateEdit::EditingChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TKxDBDateEdit::UpdateData>(this);
  UpdateMask();
}

void TKxDBDateEdit::UpdateMask() {
  // The format and popup are brought up to date first, because DataChange then applies the date
  // mask and shows the date through it.
  UpdateFormat();
  UpdatePopup();
  DataChange(this);
}

void TKxDBDateEdit::DataChange(TObject*) {
  TField* F = FDataLink->Field();
  if (F) {
    TKxCustomComboEdit::SetEditMask(GetDateMask());
    // A null field shows as no date (its AsDateTime would read as day 0).
    TKxCustomDateEdit::SetDate(F->IsNull() ? NullDate : F->AsDateTime());
  } else if (Designing(this)) {
    TKxCustomComboEdit::SetEditMask(String());
    SetEditText(GetName());
  } else {
    TKxCustomComboEdit::SetEditMask(GetDateMask());
    // With no field at run time the box shows today if DefaultToday is set, and otherwise no date.
    SetDate(GetDefaultToday() ? vcl::Date() : NullDate);
  }
}

void TKxDBDateEdit::EditingChange(TObject*) {
  TKxCustomDateEdit::SetReadOnly(!FDataLink->Editing());
  TField* F = FDataLink->Field();
  // On entering edit mode with DefaultToday set, a field without a date is filled at once with the
  // current date and time. A field that already holds a date is left alone.
  if (FDataLink->Editing() && GetDefaultToday() && F && (F->IsNull() || F->AsDateTime() == NullDate))
    F->SetAsDateTime(Now());
}

void TKxDBDateEdit::UpdateData(TObject*) {
  ValidateEdit();
  TField* F = FDataLink->Field();
  // Only a blank text clears the date; a text that is no date (mistyped,
  // half typed) is refused, so the stored date is never lost to it.
  if (IsEmptyText()) {
    F->Clear();
    return;
  }
  CheckValidDate();
  TDateTime D = GetDate();
  // A null field has no time of day to keep, so the date is stored as it is.
  if (F->IsNull()) {
    F->SetAsDateTime(D);
    return;
  }
  TDateTime Old = F->AsDateTime();
  // The edit shows just the date, so the stored time is carried over: the 5th at 14:30 changed to
  // the 6th becomes the 6th at 14:30. If the day is the same, the field is not written at all.
  if (D != DateOf(Old)) F->SetAsDateTime(ComposeDateTime(D, Old));
}

// Has three outcomes: true for an acceptable date, false without a message when resetting or not
// editing, and an exception when the date is out of range. With DateAutoBetween on, no range is
// checked here.
bool TKxDBDateEdit::IsValidDate(TDateTime ADate) {
  if (GetDateAutoBetween()) return true;
  // FResetting stops a second range error from arising while Reset, called below, is putting the
  // field's value back.
  if (FResetting || !FDataLink->Editing()) return false;
  if (ADate == NullDate) return true;
  TDateTime Lo = GetMinDate(), Hi = GetMaxDate();
  auto Fmt = [this](TDateTime D) { return FormatDateTime(GetDateFormat(), D); };
  String Msg;
  // A limit equal to NullDate is not set. With both limits the message names both; with one it
  // names that one. The limits themselves are allowed: with the 10th and the 20th, the 10th passes
  // and the 9th is refused.
  if (Lo != NullDate && Hi != NullDate) {
    if (ADate < Lo || ADate > Hi) Msg = Format(RsEDateOutOfRange, {Fmt(ADate), Fmt(Lo), Fmt(Hi)});
  } else if (Lo != NullDate && ADate < Lo) {
    Msg = Format(RsEDateOutOfMin, {Fmt(ADate), Fmt(Lo)});
  } else if (Hi != NullDate && ADate > Hi) {
    Msg = Format(RsEDateOutOfMax, {Fmt(ADate), Fmt(Hi)});
  }
  if (Msg.empty()) return true;
  // The field's value is shown again before the exception leaves, so the refused date does not
  // stay in the box.
  Reset();
  throw EQuillException(Msg);
}

void TKxDBDateEdit::SetDate(TDateTime Value) {
  // The result is not used: just an exception keeps the date from being set.
  IsValidDate(Value);
  TKxCustomDateEdit::SetDate(Value);
}

void TKxDBDateEdit::Reset() {
  // Tells IsValidDate to stay quiet while the link shows the field again.
  TFlagScope Resetting(FResetting);
  FDataLink->Reset();
  SelectAll();
}

void TKxDBDateEdit::ApplyDate(TDateTime Value) {
  FDataLink->Edit();
  TKxCustomDateEdit::ApplyDate(Value);
}

void TKxDBDateEdit::PopupDropDown(bool DisableEdit) {
  // With AlwaysShowPopup the calendar opens without asking for edit mode, even over a record that
  // cannot be changed. Otherwise a refused edit keeps it closed.
  if (!GetAlwaysShowPopup() && !FDataLink->Edit()) return;
  TKxCustomDateEdit::PopupDropDown(DisableEdit);
}

bool TKxDBDateEdit::AcceptPopup(Variant& Value) {
  TComponentWatch Watch(this);  // the accept handler may free the edit
  // The watch is tested right after the base call, since reading the data link of a freed edit
  // would touch dead memory.
  if (!TKxCustomDateEdit::AcceptPopup(Value) || Watch.Gone()) return false;
  TDataSource* S = FDataLink->DataSource();
  // A chosen date is accepted just when there is a dataset that can be modified and the edit
  // itself agrees.
  return S && S->DataSet() && S->DataSet()->CanModify() && EditCanModify();
}

void TKxDBDateEdit::AcceptValue(const Variant& Value) {
  TField* F = FDataLink->Field();
  if (!F) {
    TKxCustomDateEdit::AcceptValue(Value);
    return;
  }
  if (VarIsNull(Value) || VarIsEmpty(Value)) {
    F->Clear();
  } else {
    // The old time of day is kept under the new date; a null field counts as 0, which is midnight.
    TDateTime Old = F->IsNull() ? 0 : F->AsDateTime();
    F->SetAsDateTime(ComposeDateTime(VarToDateTime(Value), Old));
  }
  // The field was written directly, without going through UpdateData, so the change is announced
  // here.
  DoChange();
}

void TKxDBDateEdit::Change() {
  // Changes the edit makes to its own text, such as reformatting, must not mark the record as
  // modified.
  if (!InternalChanging()) FDataLink->Modified();
  TKxCustomDateEdit::Change();
}

void TKxDBDateEdit::KeyDown(Word& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  // Delete on a read-only edit does not put the record into edit mode; Shift+Insert asks in either
  // case.
  if (IsEditKeyDown(Key, Shift) && (Key != VK_DELETE || !GetReadOnly())) FDataLink->Edit();
  // The base's handlers (closing the calendar) may free the edit: the
  // muted event is put back only on a live one.
  TComponentWatch Watch(this);
  TKeyEvent Saved = OnKeyDown;
  OnKeyDown = nullptr;
  try {
    TKxCustomDateEdit::KeyDown(Key, Shift);
  } catch (...) {
    if (!Watch.Gone()) OnKeyDown = Saved;
    throw;
  }
  if (!Watch.Gone()) OnKeyDown = Saved;
}

void TKxDBDateEdit::KeyPress(Char& Key) {
  if (Key == 0) return;
  bool Digit = Key >= '0' && Key <= '9';
  if (!GetPopupVisible()) {
    // Just digits and the date separator may be typed into a bound edit. Control characters, below
    // 32, pass on to the tests that follow.
    if (Byte(Key) >= 32 && !Digit && Key != DateSeparator() && FDataLink->Field()) {
      DoBeepOnError();
      Key = 0;
      return;
    }
    if (Key == 27) {
      Reset();
      Key = 0;
      return;
    }
    // Backspace, Ctrl+V (22), Ctrl+X (24) and digits change the text, so the record must be in
    // edit mode before the base handles them.
    if (Byte(Key) == VK_BACK || Key == 22 || Key == 24 || Digit) FDataLink->Edit();
  }
  TKxCustomDateEdit::KeyPress(Key);
}

void TKxDBDateEdit::DoExit() {
  auto Failed = [this] {
    SelectAll();
    if (CanFocus()) SetFocus();
  };
  try {
    // With CheckOnExit the date is tested even if nothing was changed; without it, the check in
    // UpdateData runs just when the link has something to write.
    if (!Designing(this) && GetCheckOnExit()) CheckValidDate();
    FDataLink->UpdateRecord();
  } catch (...) {
    Failed();
    throw;
  }
  CheckCursor();
  // Calls the combo edit's DoExit, going past the date edit's own; the date check and the update
  // have been done above.
  TKxCustomComboEdit::DoExit();
}

void TKxDBDateEdit::WMCut(TMessage& M) {
  FDataLink->Edit();
  TFieldControl<TKxCustomDateEdit>::Dispatch(M);
}

void TKxDBDateEdit::WMPaste(TMessage& M) {
  FDataLink->Edit();
  TFieldControl<TKxCustomDateEdit>::Dispatch(M);
}

void TKxDBDateEdit::Paint() {
  if (ControlState.Contains(csPaintCopy)) {
    String S;
    if (TField* F = FDataLink->Field()) {
      if (F->IsNull()) {
        // Builds a blank date from the format: y, m and d become spaces, a slash becomes the date
        // separator and other characters stay. With "dd/mm/yyyy" and a dot as separator, the
        // result is two spaces, a dot, two spaces, a dot and four spaces.
        for (Char C : GetDateFormat()) {
          Char U = Char(std::toupper(Byte(C)));
          S += C == '/' ? DateSeparator() : (U == 'Y' || U == 'M' || U == 'D') ? ' ' : C;
        }
      } else {
        S = FormatDateTime(GetDateFormat(), F->AsDateTime());
      }
    }
    TMessage M{};
    if (PaintComboEdit(this, S, GetAlignment(), true, Canvas(), M)) {
      DrawButton(Canvas());
      return;
    }
  }
  TKxCustomDateEdit::Paint();
}

// ---------------------------------------------------------------------------
// TKxDBCalcEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBCalcEdit, TKxCalcEdit, &DefaultFactory<TKxDBCalcEdit>, {
  Published<TKxDBCalcEdit>(Rec)
      .Prop("DataField", &TKxDBCalcEdit::GetDataField, &TKxDBCalcEdit::SetDataField)
      .Prop("DataSource", &TKxDBCalcEdit::GetDataSource, &TKxDBCalcEdit::SetDataSource)
      .Prop("ReadOnly", &TKxDBCalcEdit::GetReadOnly, &TKxDBCalcEdit::SetReadOnly).Default(false)
      .Prop("DefaultParams", &TKxDBCalcEdit::GetDefaultParams, &TKxDBCalcEdit::SetDefaultParams).Default(false)
      .Prop("EmptyIsNull", &TKxDBCalcEdit::GetEmptyIsNull, &TKxDBCalcEdit::SetEmptyIsNull)
      .Stored(&TKxDBCalcEdit::IsEmptyIsNullStored)
      .Prop("ZeroEmpty", &TKxDBCalcEdit::GetZeroEmpty, &TKxDBCalcEdit::SetZeroEmpty).Default(true)
      .Prop("PopupAlign", &TKxDBCalcEdit::GetPopupAlign, &TKxDBCalcEdit::SetPopupAlign).Default(epaRight);
  PublishEditCommon<TKxDBCalcEdit>(Rec);
  PublishEditButton<TKxDBCalcEdit>(Rec, ikDefault);
  Published<TKxDBCalcEdit>(Rec).RedeclareDefaults({{"ButtonWidth", 21}});
})

TKxDBCalcEdit::TKxDBCalcEdit(TComponent* AOwner) : TFieldControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  // EmptyIsNull starts equal to ZeroEmpty and follows it until the form sets a different value of
  // its own.
  FEmptyIsNull = GetZeroEmpty();
  TKxCalcEdit::SetReadOnly(true);
  SetAlwaysShowPopup(false);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxDBCalcEdit::DataChange>(this);
  FDataLink->OnEditingChange = TNotifyEvent::Bind<&TKxDBCalcEdit::EditingChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TKxDBCalcEdit::UpdateFieldData>(this);
}

void TKxDBCalcEdit::SetDataSource(TDataSource* Value) {
  if (Value == FDataLink->DataSource()) return;
  TFieldControl<TKxCalcEdit>::SetDataSource(Value);
  UpdateFieldParams();
}

void TKxDBCalcEdit::SetDataField(const String& Value) {
  if (FDataLink->FieldName() == Value) return;
  FDataLink->SetFieldName(Value);
  // A new field brings its own format, alignment and limits, so these are read again at once.
  UpdateFieldParams();
}

void TKxDBCalcEdit::SetDefaultParams(bool V) {
  if (FDefaultParams == V) return;
  FDefaultParams = V;
  if (V) UpdateFieldParams();
}

void TKxDBCalcEdit::SetEmptyIsNull(bool V) {
  if (V == FEmptyIsNull) return;
  FEmptyIsNull = V;
  // A differing value read from the form stops EmptyIsNull from following later ZeroEmpty changes
  // during loading. Loaded turns the following on again.
  if (Loading(this)) FEmptyIsNullAuto = false;
}

void TKxDBCalcEdit::SetZeroEmpty(bool V) {
  TKxCalcEdit::SetZeroEmpty(V);
  if (FEmptyIsNullAuto) FEmptyIsNull = V;
}

void TKxDBCalcEdit::Loaded() {
  TKxCalcEdit::Loaded();
  FEmptyIsNullAuto = true;
}

void TKxDBCalcEdit::UpdateFieldParams() {
  TField* F = FDataLink->Field();
  if (!F) return;
  if (auto* N = dynamic_cast<TNumericField*>(F)) {
    // A field without a display format leaves the edit's own format in place; the alignment is
    // taken over regardless.
    if (!N->DisplayFormat().empty()) SetDisplayFormat(N->DisplayFormat());
    SetAlignment(N->Alignment());
  }
  if (auto* L = dynamic_cast<TLargeintField*>(F)) {
    SetMaxValue(Extended(L->GetMaxValue()));
    SetMinValue(Extended(L->GetMinValue()));
    SetDecimalPlaces(0);
    // Groups thousands and shows no decimals, so 1234567 appears as 1,234,567 where the comma is
    // the thousand separator. It is used just when neither the field nor the edit has a format.
    if (GetDisplayFormat().empty()) SetDisplayFormat(",#");
  } else if (auto* I = dynamic_cast<TIntegerField*>(F)) {
    SetMaxValue(I->MaxValue());
    SetMinValue(I->GetMinValue());
    SetDecimalPlaces(0);
    if (GetDisplayFormat().empty()) SetDisplayFormat(",#");
  } else if (auto* B = dynamic_cast<TBCDField*>(F)) {
    SetMaxValue(B->GetMaxValue().ToDouble());
    SetMinValue(B->GetMinValue().ToDouble());
  } else if (auto* Fl = dynamic_cast<TFloatField*>(F)) {
    SetMaxValue(Fl->MaxValue());
    SetMinValue(Fl->MinValue());
    // The field's precision can lower the number of decimals but not raise it: precision 1 with 2
    // places gives 1, and precision 15 with 2 places stays at 2.
    SetDecimalPlaces(std::min(Fl->Precision(), GetDecimalPlaces()));
  } else if (F->DataType() == ftBoolean) {
    // A boolean field is edited as a number, 0 for false and 1 for true, which the limits enforce.
    SetMinValue(0);
    SetMaxValue(1);
    SetDecimalPlaces(0);
    if (GetDisplayFormat().empty()) SetDisplayFormat(",#");
  }
  UpdatePopup();
}

void TKxDBCalcEdit::UpdatePopup() {
  Integer Precision = 15;
  // The link is tested for null, as in DataChanged and GetDisplayText, so these methods can run
  // while no link exists. Without a float field the calculator works with 15 digits.
  if (auto* Fl = dynamic_cast<TFloatField*>(FDataLink ? FDataLink->Field() : nullptr)) Precision = Fl->Precision();
  if (FPopup) SetupPopupCalculator(FPopup, Precision, GetBeepOnError());
}

Extended TKxDBCalcEdit::FieldValue(TField* F) {
  // Null reads as 0 here, so callers that must tell the two apart test IsNull first.
  if (F->IsNull()) return 0;
  switch (F->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
      return F->AsInteger();
    case ftBoolean:
      return F->AsBoolean() ? 1 : 0;
    case ftLargeint:
      return Extended(F->AsLargeInt());
    default:
      return F->AsFloat();
  }
}

void TKxDBCalcEdit::DataChange(TObject*) {
  // With DefaultParams on, the field's format and limits are applied before its value, so that
  // CheckValue below works with the current range.
  if (FDefaultParams) UpdateFieldParams();
  TField* F = FDataLink->Field();
  if (F) {
    if (F->IsNull()) {
      SetValue(0);
      // The value is set to 0 first and the text blanked after it, so that null looks empty and
      // not like a zero. Clearing the modified mark keeps DoExit from writing to a field that was
      // merely shown.
      SetTextInternal(String());
      SetModified(false);
      return;
    }
    // The value is stored directly and DataChanged then rebuilds the text from it.
    FValue = CheckValue(FieldValue(F), false);
    DataChanged();
  } else {
    SetValue(0);
    if (Designing(this)) SetTextInternal(Format("(%s)", {GetName()}));
  }
}

void TKxDBCalcEdit::DataChanged() {
  TKxCalcEdit::DataChanged();
  TField* F = FDataLink ? FDataLink->Field() : nullptr;
  // A null field shows blank unless the user is in the edit, where the text being typed must stay.
  if (F && F->IsNull() && !FFocused) SetTextInternal(String());
  String T = GetText();
  if (T.empty()) return;
  try {
    String V = TextToValText(T);
    // ZeroEmpty blanks any text that amounts to zero: "0.00" reads as 0 and is cleared, while
    // "0.05" stays.
    if (!V.empty() && StrToFloat(V) == 0 && GetZeroEmpty()) SetTextInternal(String());
  } catch (const Exception&) {
    // The text is not a number (a design-time caption): it stays.
  }
}

String TKxDBCalcEdit::GetDisplayText() {
  TField* F = FDataLink ? FDataLink->Field() : nullptr;
  // For a replica the text is made from the field of the record being painted, because the edit's
  // own value belongs to the current record.
  if (ControlState.Contains(csPaintCopy) && F) return F->IsNull() ? String() : FormatDisplayText(FieldValue(F));
  if (F) return F->IsNull() ? String() : TKxCalcEdit::GetDisplayText();
  return Designing(this) ? Format("(%s)", {GetName()}) : String();
}

void TKxDBCalcEdit::EditingChange(TObject*) { TKxCalcEdit::SetReadOnly(!FDataLink->Editing()); }

void TKxDBCalcEdit::UpdateFieldData(TObject*) {
  // The base takes in the typed text first, so that GetValue below matches what the user sees.
  TKxCalcEdit::UpdateData();
  TField* F = FDataLink->Field();
  // Blank text is stored as null if EmptyIsNull is set; if not, the edit's numeric value is stored
  // instead.
  if (Trim(GetText()).empty() && FEmptyIsNull) {
    F->Clear();
    return;
  }
  Extended V = GetValue();
  switch (F->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
      // Rounds to the nearest whole number, halves away from zero: 2.5 is stored as 3 and -2.5 as
      // -3.
      F->SetAsInteger(Integer(std::llround(V)));
      break;
    case ftBoolean:
      // Rounded before the test, so 0.4 is stored as false and 0.5 as true.
      F->SetAsBoolean(std::llround(V) != 0);
      break;
    case ftBCD:
    case ftFMTBcd:
      F->SetAsBCD(DoubleToBcd(Double(V)));
      break;
    default:
      F->SetAsFloat(Double(V));
      break;
  }
}

void TKxDBCalcEdit::SetText(const String& V) {
  // Text assigned while the edit is read-only is ignored without an error.
  if (GetReadOnly()) return;
  TKxCalcEdit::SetText(V);
}

void TKxDBCalcEdit::Reset() {
  FDataLink->Reset();
  TKxCalcEdit::Reset();
}

bool TKxDBCalcEdit::IsValidChar(Char Key) {
  if (!TKxCalcEdit::IsValidChar(Key)) return false;
  TField* F = FDataLink->Field();
  // A character must please both the calculator edit and the field. Control characters, below 32,
  // are not put to the field.
  return !F || Byte(Key) < 32 || F->IsValidChar(Key);
}

void TKxDBCalcEdit::PopupDropDown(bool DisableEdit) {
  // AlwaysShowPopup opens the calculator without asking for edit mode; otherwise it stays closed
  // when the record cannot be edited.
  if (!GetAlwaysShowPopup() && !FDataLink->Edit()) return;
  TKxCalcEdit::PopupDropDown(DisableEdit);
}

void TKxDBCalcEdit::AcceptValue(const Variant& Value) {
  TField* F = FDataLink->Field();
  if (!F) {
    TKxCalcEdit::AcceptValue(Value);
    return;
  }
  // The result goes straight to the field, not through UpdateFieldData. Null or empty clears the
  // field, and a number is checked against the limits first.
  if (VarIsNull(Value) || VarIsEmpty(Value)) F->Clear();
  else F->SetAsVariant(Variant(Double(CheckValue(Value.AsDouble(), false))));
  DoChange();
}

void TKxDBCalcEdit::Change() {
  // Text the edit rewrites by itself does not count as a change to the record.
  if (!InternalChanging()) FDataLink->Modified();
  TKxCalcEdit::Change();
}

void TKxDBCalcEdit::KeyDown(Word& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  // Delete asks for edit mode just when the edit is not read-only; Shift+Insert asks in either
  // case.
  if (IsEditKeyDown(Key, Shift) && (Key != VK_DELETE || !GetReadOnly())) FDataLink->Edit();
  TMute<TKeyEvent> Mute(OnKeyDown);
  TKxCalcEdit::KeyDown(Key, Shift);
}

void TKxDBCalcEdit::KeyPress(Char& Key) {
  if (Key == 0) return;
  if (!GetPopupVisible()) {
    // Either mark types the decimal separator unless it is the thousand separator. With a decimal
    // comma and a space for thousands, a dot becomes a comma; if the dot separates thousands, it
    // stays a dot. This comes before IsValidChar, which then judges the converted key.
    if ((Key == '.' || Key == ',') && Key != ThousandSeparator()) Key = DecimalSeparator();
    if (Byte(Key) >= 32 && !IsValidChar(Key)) {
      DoBeepOnError();
      Key = 0;
      return;
    }
    if (Key == 27) {
      FDataLink->Reset();
      SelectAll();
      Key = 0;
      return;
    }
    if (IsChangeChar(Key)) FDataLink->Edit();
  }
  TKxCalcEdit::KeyPress(Key);
}

void TKxDBCalcEdit::DoExit() {
  // An untouched edit is neither range-checked nor written, so passing through a null field leaves
  // it null.
  if (GetModified()) {
    try {
      // Checked before the update, so a number outside the limits does not reach the field.
      CheckRange();
      FDataLink->UpdateRecord();
    } catch (...) {
      SelectAll();
      if (CanFocus()) SetFocus();
      throw;
    }
  }
  TKxCalcEdit::DoExit();
}

void TKxDBCalcEdit::WMCut(TMessage& M) {
  // Cutting changes the text, so edit mode is requested before the base handles the message.
  FDataLink->Edit();
  TFieldControl<TKxCalcEdit>::Dispatch(M);
}

void TKxDBCalcEdit::WMPaste(TMessage& M) {
  FDataLink->Edit();
  TFieldControl<TKxCalcEdit>::Dispatch(M);
}

}  // namespace kx
