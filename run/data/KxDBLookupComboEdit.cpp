/*
 * Binds the lookup edit's text to a field through a TFieldDataLink. Record and state changes
 * arrive in DataChange, which loads the text under an internal-change guard; the user's changes
 * run through TextChangeAllowed, which starts an edit, and Change, which marks the link modified.
 * UpdateData writes the text back, at the latest when DoExit calls UpdateRecord. FFocused decides
 * whether the edit or the display form of the value is shown.
 */
#include "KxDBLookupComboEdit.h"

#include "vcl/Forms.h"

namespace kx {

// A default declared here must equal the value a new control starts with, as true does for
// FBeepOnError, because streaming leaves out a property that equals its default.
VCL_CLASS_EX(TKxDBLookupComboEdit, TKxDBLookupEdit, &DefaultFactory<TKxDBLookupComboEdit>, {
  Published<TKxDBLookupComboEdit>(Rec)
      .Prop("DataField", &TKxDBLookupComboEdit::GetDataField, &TKxDBLookupComboEdit::SetDataField)
      .Prop("DataSource", &TKxDBLookupComboEdit::GetDataSource, &TKxDBLookupComboEdit::SetDataSource)
      .Prop("BeepOnError", &TKxDBLookupComboEdit::GetBeepOnError, &TKxDBLookupComboEdit::SetBeepOnError)
      .Default(true)
      .Prop("ReadOnly", &TKxDBLookupComboEdit::GetReadOnly, &TKxDBLookupComboEdit::SetReadOnly)
      .Default(false)
      .Prop("CharCase", &TKxDBLookupComboEdit::GetCharCase, &TKxDBLookupComboEdit::SetCharCase)
      .Default(ecNormal)
      .Prop("PasswordChar", &TKxDBLookupComboEdit::GetPasswordChar, &TKxDBLookupComboEdit::SetPasswordChar)
      .Default(0);
})

TKxDBLookupComboEdit::TKxDBLookupComboEdit(TComponent* AOwner) : TKxDBLookupEdit(AOwner) {
  ControlStyle.Include(csReplicatable);
  FDataLink = std::make_unique<TFieldDataLink>();
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxDBLookupComboEdit::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TKxDBLookupComboEdit::UpdateData>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Bind<&TKxDBLookupComboEdit::ActiveChange>(this);
  // A change of the editing state reloads the text by the same handler as a change of data.
  FDataLink->OnEditingChange = TNotifyEvent::Bind<&TKxDBLookupComboEdit::DataChange>(this);
}

TKxDBLookupComboEdit::~TKxDBLookupComboEdit() {
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
  FDataLink->OnActiveChange = nullptr;
  FDataLink->OnEditingChange = nullptr;
  FDataLink->SetControl(nullptr);
}

void TKxDBLookupComboEdit::SetDataSource(TDataSource* V) {
  // During loading, a data source that is already fixed on the link wins over the streamed one.
  if (ComponentState().Contains(csLoading) && FDataLink->DataSourceFixed()) return;
  FDataLink->SetDataSource(V);
  // Makes V report its destruction to Notification, which then unlinks it.
  if (V) V->FreeNotification(this);
}

void TKxDBLookupComboEdit::SetDataField(const String& V) {
  // Must run before the name changes, while Field() is still the old field whose size the limit is
  // compared with.
  ResetMaxLength();
  FDataLink->SetFieldName(V);
}

void TKxDBLookupComboEdit::SetReadOnly(bool V) {
  FDataLink->SetReadOnly(V);
  TKxDBLookupEdit::SetReadOnly(V);
}

void TKxDBLookupComboEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TKxDBLookupEdit::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

void TKxDBLookupComboEdit::ResetMaxLength() {
  TField* F = Field();
  // Only a limit equal to the field's size is dropped: with a field of size 20, 20 becomes 0 and
  // DataChange can set it anew, while 10 stays.
  if (GetMaxLength() > 0 && F && (F->DataType() == ftString || F->DataType() == ftWideString) &&
      GetMaxLength() == F->Size())
    SetMaxLength(0);
}

void TKxDBLookupComboEdit::ActiveChange(TObject*) { ResetMaxLength(); }

void TKxDBLookupComboEdit::Loaded() {
  TKxDBLookupEdit::Loaded();
  ResetMaxLength();
}

void TKxDBLookupComboEdit::DataChange(TObject*) {
  TField* F = Field();
  // Held until the method returns, so that Change does not report the loaded text to the link as
  // the user's modification.
  TKxInternalChange Internal(this);
  if (!F) {
    SetEditMask(TEditMask());
    SetText(ComponentState().Contains(csDesigning) ? GetName() : String());
    return;
  }
  SetEditMask(F->EditMask());
  if (!ComponentState().Contains(csDesigning) && (F->DataType() == ftString || F->DataType() == ftWideString) &&
      GetMaxLength() == 0)
    SetMaxLength(F->Size());
  // The edit form appears only while the user can really type; a read-only field keeps its display
  // form even with the focus.
  if (FFocused && FDataLink->CanModify()) {
    SetText(F->GetEditText());
  } else {
    SetText(F->DisplayText());
    if (FDataLink->Editing()) SetModified(true);
  }
}

void TKxDBLookupComboEdit::UpdateData(TObject*) {
  // Comes first, so that an exception for invalid text leaves the field untouched.
  ValidateEdit();
  if (Field()) Field()->SetEditText(GetText());
}

// A field that cannot be modified takes no change, even while its record is
// being edited for other fields.
bool TKxDBLookupComboEdit::EditCanModify() { return FDataLink->CanModify() && FDataLink->Edit(); }

// Not a pure query: when the control is not read-only, asking it also tries to put the dataset
// into edit mode.
bool TKxDBLookupComboEdit::TextChangeAllowed() { return !GetReadOnly() && EditCanModify(); }

void TKxDBLookupComboEdit::ReplaceRange(Integer Start, Integer Len, const String& S) {
  if (!TextChangeAllowed()) {
    if (FBeepOnError) MessageBeep(0);
    return;
  }
  TKxDBLookupEdit::ReplaceRange(Start, Len, S);
}

void TKxDBLookupComboEdit::PopupDropDown(bool DisableEdit) {
  // The drop-down only offers values to write.
  if (!GetPopupVisible() && (GetReadOnly() || !FDataLink->CanModify())) {
    if (FBeepOnError) MessageBeep(0);
    return;
  }
  TKxDBLookupEdit::PopupDropDown(DisableEdit);
}

void TKxDBLookupComboEdit::WndProc(TMessage& M) {
  // The message is tested first, so other messages never trigger the edit that TextChangeAllowed
  // starts.
  if ((M.Msg == WM_UNDO || M.Msg == WM_CUT || M.Msg == WM_PASTE || M.Msg == WM_CLEAR) && !TextChangeAllowed()) return;
  TKxDBLookupEdit::WndProc(M);
}

void TKxDBLookupComboEdit::Reset() {
  FDataLink->Reset();
  SelectAll();
}

void TKxDBLookupComboEdit::Change() {
  if (!InternalChanging()) FDataLink->Modified();
  TKxDBLookupEdit::Change();
}

void TKxDBLookupComboEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == 'Z' && Shift.Contains(ssCtrl) && !TextChangeAllowed()) {
    Key = 0;
    return;
  }
  if (Key == VK_BACK || (Key >= 32 && Key <= 255 && !GetPopupVisible())) FDataLink->Edit();
  TKxDBLookupEdit::KeyDown(Key, Shift);
}

void TKxDBLookupComboEdit::KeyPress(Char& Key) {
  // As an unsigned value, a byte such as 0xE9 counts as 233 and passes the test for 32 and above
  // even where Char is signed.
  unsigned char C = static_cast<unsigned char>(Key);
  if (C >= 32 && Field() && !Field()->IsValidChar(Key)) {
    if (FBeepOnError) MessageBeep(0);
    Key = 0;
  }
  if (Key == '\b' || Key == 22 || Key == 24 || (C >= 32)) FDataLink->Edit();
  // With the list open, Escape is left to the base class and the typed text is not reset.
  if (Key == 27 && !GetPopupVisible()) {
    Reset();
    Key = 0;
  }
  TKxDBLookupEdit::KeyPress(Key);
}

void TKxDBLookupComboEdit::DoEnter() {
  // Set before Reset, whose reload through DataChange then picks the edit form.
  FFocused = true;
  FDataLink->Reset();
  TKxDBLookupEdit::DoEnter();
}

void TKxDBLookupComboEdit::DoExit() {
  try {
    FDataLink->UpdateRecord();
  } catch (...) {
    // A failed update keeps the focus here with FFocused still true, and the exception goes on to
    // the caller before the base class sees an exit.
    SelectAll();
    if (CanFocus()) SetFocus();
    throw;
  }
  // Cleared before Reset, so the reload shows the display form again.
  FFocused = false;
  FDataLink->Reset();
  TKxDBLookupEdit::DoExit();
}

}  // namespace kx
