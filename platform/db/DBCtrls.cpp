// Data-aware controls: the shared field-link helpers, the paint control,
// the edit, the text label, the check box and the memo.
#include "db/DBCtrls.internal.h"

#include <algorithm>

#include "vcl/ComCtrls.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------
namespace dbctrls {

// Writes the control's pending change to the field through the link. If that fails, Failed runs
// first (the edit selects its text there), the focus returns to the control, and the same
// exception goes on, so the caller's remaining exit or key handling is skipped.
void UpdateRecordOrRefocus(TWinControl* Control, TDataLink* Link, const std::function<void()>& Failed) {
  // The field's handlers may free the control with its form: the caller's
  // key or exit then ends with a silent abort.
  TComponentWatch Watch(Control);
  try {
    Link->UpdateRecord();
  } catch (...) {
    // Failed and the lines after it use the control, so with the control gone only the exception
    // may go on.
    if (Watch.Gone()) throw;
    if (Failed) Failed();
    if (Control->CanFocus()) Control->SetFocus();
    throw;
  }
  // A successful update may also have freed the control. Callers such as CMExit go on to use their
  // members without a check of their own, so returning normally is allowed only while the control
  // exists.
  if (Watch.Gone()) Abort();
}

// Key comes by value, so unlike the edit's and memo's KeyPress this cannot swallow it. Space
// counts as an editing key because it toggles a button-like control, and Escape throws the pending
// change away.
void ButtonKeyPress(TFieldDataLink* Link, Char Key) {
  switch (Byte(Key)) {
    case VK_BACK:
    case ' ':
      Link->Edit();
      break;
    case VK_ESCAPE:
      Link->Reset();
      break;
    default:
      break;
  }
}

// Zero marks a key as handled: the KeyPress methods here stop when they find it after the first
// handler has run.
void Refuse(Char& Key) {
  MessageBeep(0);
  Key = 0;
}

// Draws two nested one-pixel frames. Frame3D shrinks R by the width it draws, so the second frame
// lies inside the first and R comes back 2 pixels smaller on each side, ready for the caller's
// contents.
void SunkenFrame(TCanvas* C, TRect& R) {
  Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
  Frame3D(C, R, clWindowFrame, clBtnFace, 1);
}

// Draws an edit's look with a text given by the caller, so the control's own text stays untouched.
// TDBEdit::Paint uses it for copies in a grid and for its own unfocused text that is not
// left-aligned.
void PaintEditCopy(TCanvas* C, TWinControl* Control, const String& Text, TAlignment Alignment, bool Border) {
  TRect R = Control->GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Control->GetEnabled() ? Control->GetColor() : clBtnFace);
  C->FillRect(R);
  if (Border) {
    SunkenFrame(C, R);
  }
  InflateRect(R, -1, -1);
  C->SetFont(Control->GetFont());
  if (!Control->GetEnabled()) C->Font()->SetColor(clGrayText);
  Integer W = C->TextWidth(Text);
  Integer X = R.Left + 1;
  // With a bordered client area 100 wide, R runs from 3 to 97 here. A text 40 wide then starts at
  // 4 when left-aligned, at 97 - 40 - 2 = 55 when right-aligned, and at 3 + (94 - 40) / 2 = 30
  // when centred.
  if (Alignment == taRightJustify) X = R.Right - W - 2;
  else if (Alignment == taCenter) X = R.Left + (R.Width() - W) / 2;
  // A fixed sample gives the line height, so the vertical position does not depend on Text, not
  // even when it is empty.
  Integer Y = R.Top + (R.Height() - C->TextHeight("Wg")) / 2;
  // The background is already filled, so the text is drawn with a clear brush; the solid style is
  // put back for whatever is drawn next on this canvas.
  C->Brush()->SetStyle(bsClear);
  C->TextRect(R, X, Y, Text);
  C->Brush()->SetStyle(bsSolid);
}

}  // namespace dbctrls

using namespace dbctrls;

void SetControlDataSource(TDataLink* Link, TComponent* Control, TDataSource* Value) {
  if (Link->DataSourceFixed() && Control->ComponentState().Contains(csLoading)) return;
  Link->SetDataSource(Value);
  // The source may have another owner than the control. This request brings the opRemove
  // notification on which TFieldControl clears the link, which would otherwise keep a pointer to a
  // freed source.
  if (Value) Value->FreeNotification(Control);
}

String PaintCopyText(TFieldDataLink* Link) {
  TField* F = Link ? Link->Field() : nullptr;
  return F ? F->DisplayText() : String();
}

namespace {

// A field asking for the focus (a failed check on posting) sends it to its
// control when that control can take it.
bool FocusFieldControl(TComponent* Control) {
  // A null or windowless component fails the cast and is reported as not focused, just like a
  // control that cannot take the focus now.
  auto* W = dynamic_cast<TWinControl*>(Control);
  if (!W || !W->CanFocus()) return false;
  W->SetFocus();
  return true;
}

// The constructor of the one static instance installs the hook during program start-up. A hook
// that is already set stays in place.
struct TInstallFocusHook {
  TInstallFocusHook() {
    if (!DataLinkFocusControlHook) DataLinkFocusControlHook = &FocusFieldControl;
  }
} InstallFocusHook;

// A painted copy takes its text straight from the field and so bypasses the edit's own case
// conversion; it has to be applied here.
String CopyTextCase(const String& S, TEditCharCase Case) {
  if (Case == ecUpperCase) return AnsiUpperCase(S);
  if (Case == ecLowerCase) return AnsiLowerCase(S);
  return S;
}

// Callers take Size as a text length in characters, which holds for these field types. A null
// field gives false.
bool IsStringField(TField* F) { return F && (F->DataType() == ftString || F->DataType() == ftWideString); }

}  // namespace

// ---------------------------------------------------------------------------
// TPaintControl
// ---------------------------------------------------------------------------
VCL_CLASS(TPaintControl, TObject)

TPaintControl::TPaintControl(TWinControl* AOwner, const String& ClassName) : FOwner(AOwner), FClassName(ClassName) {}

TPaintControl::~TPaintControl() = default;

// Makes the hidden control on first use and keeps it. The name is compared without case, and an
// unknown one raises before anything is stored, so each later call raises again. The control has
// no owner component, so FControl alone frees it. Size, font and colour are set later, in
// PaintText.
TWinControl* TPaintControl::Control() {
  if (FControl) return FControl.get();
  String Cls = UpperCase(FClassName);
  if (Cls == "EDIT") FControl = std::make_unique<TEdit>(nullptr);
  else if (Cls == "COMBOBOX") FControl = std::make_unique<TComboBox>(nullptr);
  else if (Cls == "LISTBOX") FControl = std::make_unique<TListBox>(nullptr);
  else if (Cls == "BUTTON") FControl = std::make_unique<TCheckBox>(nullptr);
  else if (Cls == "SYSDATETIMEPICK32") FControl = std::make_unique<TDateTimePicker>(nullptr);
  else throw EInvalidOperation("No paint control for the window class \"" + FClassName + "\"");
  // The control becomes a child of the owner's window in Handle and must not show up there.
  FControl->SetVisible(false);
  return FControl.get();
}

// The parent is compared on each call because the owner's window can be destroyed and created
// again with another handle. An owner without a window is not made to create one.
HWND TPaintControl::Handle() {
  TWinControl* C = Control();
  if (FOwner && FOwner->HandleAllocated() && C->GetParentWindow() != FOwner->WindowHandle())
    C->SetParentWindow(FOwner->Handle());
  return C->Handle();
}

// Goes by FControl rather than Control(), so that no hidden control is made just to lose its
// window.
void TPaintControl::DestroyHandle() {
  if (FControl && FControl->HandleAllocated()) FControl->DestroyHandle();
}

// Copies the owner's size, font and colour on every call, since they may have changed since the
// last one. Unlike Handle, it needs a non-null owner.
void TPaintControl::PaintText(HDC DC, const String& Text) {
  TWinControl* C = Control();
  C->SetBounds(0, 0, FOwner->Width(), FOwner->Height());
  C->SetFont(FOwner->GetFont());
  C->SetColor(FOwner->GetColor());
  C->SetText(Text);
  // Called for its effect: it attaches the control to the owner's window and creates its own
  // window before the painting.
  Handle();
  C->PaintTo(DC, 0, 0);
}

// ---------------------------------------------------------------------------
// TDBEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDBEdit, TCustomMaskEdit, &DefaultFactory<TDBEdit>, {
  Published<TDBEdit>(Rec)
      .Prop("DataField", &TDBEdit::GetDataField, &TDBEdit::SetDataField)
      .Prop("DataSource", &TDBEdit::GetDataSource, &TDBEdit::SetDataSource)
      .Prop("ReadOnly", &TDBEdit::GetReadOnly, &TDBEdit::SetReadOnly).Default(false)
      .Prop("MaxLength", &TDBEdit::GetMaxLength, &TDBEdit::SetMaxLength).Default(0)
      .Prop("CharCase", &TDBEdit::GetCharCase, &TDBEdit::SetCharCase).Default(ecNormal)
      .Prop("PasswordChar", &TDBEdit::GetPasswordChar, &TDBEdit::SetPasswordChar)
      .Prop("AutoSelect", &TDBEdit::GetAutoSelect, &TDBEdit::SetAutoSelect).Default(true)
      .Prop("BorderStyle", &TDBEdit::GetBorderStyle, &TDBEdit::SetBorderStyle).Default(bsSingle)
      .Prop("OnChange", &TDBEdit::OnChange);
})

TDBEdit::TDBEdit(TComponent* AOwner) : TFieldControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  // The edit itself stays read-only until the dataset is in edit mode.
  TCustomMaskEdit::SetReadOnly(true);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TDBEdit::DataChange>(this);
  FDataLink->OnEditingChange = TNotifyEvent::Bind<&TDBEdit::EditingChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TDBEdit::UpdateData>(this);
  FDataLink->OnActiveChange = TNotifyEvent::Bind<&TDBEdit::ActiveChange>(this);
}

// The old length must be dropped before the name changes, because ResetMaxLength compares it with
// the size of the field still named by the link.
void TDBEdit::SetDataField(const String& Value) {
  if (!ComponentState().Contains(csDesigning)) ResetMaxLength();
  FDataLink->SetFieldName(Value);
}

void TDBEdit::Loaded() {
  TCustomMaskEdit::Loaded();
  ResetMaxLength();
  if (ComponentState().Contains(csDesigning)) DataChange(this);
}

// A length taken from one string field must not stay with the next.
void TDBEdit::ResetMaxLength() {
  if (GetMaxLength() <= 0) return;
  TDataSet* DS = FDataLink->DataSet();
  if (!DS) return;
  TField* F = DS->FindField(FDataLink->FieldName());
  // A limit equal to the field's size is taken as derived from it. With a field of size 20, a
  // MaxLength of 20 becomes 0 and DataChange can take the next field's size, while a limit of 10
  // stays. The field is looked up by name, so this does not depend on the link having bound it.
  if (IsStringField(F) && F->Size() == GetMaxLength()) SetMaxLength(0);
}

// Opening or closing the dataset may change the field's size, so a derived length is dropped and
// the next DataChange takes it afresh.
void TDBEdit::ActiveChange(TObject*) { ResetMaxLength(); }

void TDBEdit::DataChange(TObject*) {
  // Each change of the text runs OnChange, which may free this edit with
  // its form (or the field with its dataset): the edit stops there.
  TComponentWatch Self(this);
  // A handler can also leave the edit alive but unbind its field. For the same reason F is read
  // again after each step instead of being kept.
  auto Stopped = [&] { return Self.Gone() || !FDataLink->Field(); };
  TField* F = FDataLink->Field();
  if (!F) {
    FAlignment = taLeftJustify;
    SetEditMask(String());
    if (Self.Gone()) return;
    SetText(ComponentState().Contains(csDesigning) ? GetName() : String());
    return;
  }
  if (FAlignment != F->Alignment()) {
    SetEditText(String());
    if (Stopped()) return;
    F = FDataLink->Field();
    FAlignment = F->Alignment();
  }
  // The mask has to be in place before the text is set below, because the edit formats the text by
  // it.
  SetEditMask(F->EditMask());
  if (Stopped()) return;
  F = FDataLink->Field();
  // Only a MaxLength of 0 is replaced by the field's size, so a limit set by hand wins.
  if (!ComponentState().Contains(csDesigning) && IsStringField(F) && GetMaxLength() == 0) {
    SetMaxLength(F->Size());
    if (Stopped()) return;
    F = FDataLink->Field();
  }
  // While the user can edit, the raw text is shown, otherwise the formatted one: a number might
  // read 1234.5 with the focus and 1,234.50 without it.
  if (FFocused && FDataLink->CanModify()) {
    SetText(F->Text());
  } else {
    SetEditText(F->DisplayText());
    if (Self.Gone()) return;
    if (FDataLink->Editing()) SetModified(true);
  }
}

// This is the base edit's own flag. The published ReadOnly is a separate one that TFieldControl
// keeps in the link.
void TDBEdit::EditingChange(TObject*) { TCustomMaskEdit::SetReadOnly(!FDataLink->Editing()); }

void TDBEdit::UpdateData(TObject*) {
  // Validation comes first, so that a text that does not fit the mask raises before the field is
  // touched. The field is used unchecked: one must be bound when this runs.
  ValidateEdit();
  FDataLink->Field()->SetText(TCustomMaskEdit::GetText());
}

void TDBEdit::Change() {
  // The link is told before the base call, which runs OnChange: the handler then finds the link
  // already marked, and no member is used after a handler that may free the edit.
  FDataLink->Modified();
  TCustomMaskEdit::Change();
}

void TDBEdit::Reset() {
  // Showing the field again runs OnChange, which may free this edit.
  TComponentWatch Self(this);
  FDataLink->Reset();
  if (!Self.Gone()) SelectAll();
}

void TDBEdit::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown or BeforeEdit may free this edit with its form.
  TComponentWatch Self(this);
  // Calling TWinControl directly runs OnKeyDown first, so a handler can zero the key before the
  // dataset is put in edit mode.
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0 || Self.Gone()) return;
  bool Ctrl = Shift.Contains(ssCtrl);
  // These keys change the text without a typed character: Delete, Shift+Insert (paste) and Ctrl+V,
  // X or Z. Edit must come before the base handles them, as EditingChange then lifts the read-only
  // flag. Ctrl+Insert only copies, hence the exact test for Shift alone.
  if ((Key == VK_DELETE && !Shift.Contains(ssAlt)) || (Key == VK_INSERT && Shift == TShiftState{ssShift}) ||
      (Ctrl && (Key == 'V' || Key == 'X' || Key == 'Z')))
    FDataLink->Edit();
  if (Self.Gone()) return;
  // The handler has already run above; muting it keeps the base call from running it a second time
  // for the same key.
  TMuteEvent<TKeyEvent> Mute(OnKeyDown);
  TCustomMaskEdit::KeyDown(Key, Shift);
}

void TDBEdit::KeyPress(Char& Key) {
  TWinControl::KeyPress(Key);
  if (Key == 0) return;
  TField* F = FDataLink->Field();
  // A character the field does not accept is refused before Edit, so a wrong key does not start an
  // edit of the record.
  if (IsTypedChar(Key) && F && !F->IsValidChar(Key)) {
    Refuse(Key);
    return;
  }
  // BeforeEdit may free this edit with its form.
  TComponentWatch Self(this);
  switch (Byte(Key)) {
    case VK_BACK:
    case 22:  // Ctrl+V
    case 24:  // Ctrl+X
      FDataLink->Edit();
      break;
    case VK_ESCAPE:
      Reset();
      // Reset may have freed this edit, so only the caller's Key is touched before returning.
      Key = 0;
      return;
    case VK_RETURN:
      if (FDataLink->IsModified()) {
        UpdateRecordOrRefocus(this, FDataLink.get(), [this] { SelectAll(); });
        // Reached only while the edit exists, since the helper aborts otherwise.
        SelectAll();
      }
      break;
    default:
      // If the link refuses to edit, the base still gets the key but is read-only, so the text
      // does not change.
      if (IsTypedChar(Key)) FDataLink->Edit();
      break;
  }
  if (Self.Gone()) return;
  TMuteEvent<TKeyPressEvent> Mute(OnKeyPress);
  TCustomMaskEdit::KeyPress(Key);
}

void TDBEdit::SetFocused(bool Value) {
  if (FFocused == Value) return;
  // The flag must be set before Reset, which leads to DataChange, where it picks the raw or the
  // formatted text. The repaint is asked for first because Reset may free the edit.
  FFocused = Value;
  if (FAlignment != taLeftJustify && !IsMasked()) Invalidate();
  FDataLink->Reset();
}

void TDBEdit::CMEnter(TMessage& M) {
  // The field's text shown for editing runs OnChange, which may free this edit.
  TComponentWatch Self(this);
  SetFocused(true);
  if (Self.Gone()) return;
  // Naming the base's Dispatch skips this class's message map, which would send the message
  // straight back here.
  TCustomMaskEdit::Dispatch(M);
}

void TDBEdit::CMExit(TMessage& M) {
  // The update must come before SetFocused, whose Reset shows the field again and would lose the
  // pending text. If it raises, FFocused stays true, in line with the focus returning to the edit.
  UpdateRecordOrRefocus(this, FDataLink.get(), [this] { SelectAll(); });
  TComponentWatch Self(this);
  SetFocused(false);
  if (Self.Gone()) return;
  CheckCursor();
  DoExit();
}

// A cut, paste or undo can arrive as a message without any key, for instance from a context menu,
// so each of these three handlers asks for edit mode itself. If that is refused, the base is still
// read-only when it gets the message.
void TDBEdit::WMCut(TMessage& M) {
  FDataLink->Edit();
  TCustomMaskEdit::Dispatch(M);
}

void TDBEdit::WMPaste(TMessage& M) {
  FDataLink->Edit();
  TCustomMaskEdit::Dispatch(M);
}

void TDBEdit::WMUndo(TMessage& M) {
  FDataLink->Edit();
  TCustomMaskEdit::Dispatch(M);
}

void TDBEdit::Paint() {
  if (ControlState.Contains(csPaintCopy)) {
    // During a copy the link's field yields the value of the row being drawn, while the edit's own
    // text belongs to the current record.
    PaintEditCopy(Canvas(), this, CopyTextCase(PaintCopyText(FDataLink.get()), GetCharCase()), FAlignment,
                  GetBorderStyle() != bsNone);
    return;
  }
  // Unfocused numbers stand at the field's alignment.
  if (!FFocused && FAlignment != taLeftJustify && !GetPasswordChar()) {
    PaintEditCopy(Canvas(), this, GetEditText(), FAlignment, GetBorderStyle() != bsNone);
    return;
  }
  TCustomMaskEdit::Paint();
}

// ---------------------------------------------------------------------------
// TDBText
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDBText, TCustomLabel, &DefaultFactory<TDBText>, {
  Published<TDBText>(Rec)
      .Prop("Alignment", &TDBText::GetAlignment, &TDBText::SetAlignment).Default(taLeftJustify)
      .Prop("AutoSize", &TDBText::GetAutoSize, &TDBText::SetAutoSize).Default(false)
      .Prop("DataField", &TDBText::GetDataField, &TDBText::SetDataField)
      .Prop("DataSource", &TDBText::GetDataSource, &TDBText::SetDataSource)
      .Prop("Layout", &TDBText::GetLayout, &TDBText::SetLayout).Default(tlTop)
      .Prop("Transparent", &TDBText::GetTransparent, &TDBText::SetTransparent).Default(false)
      .Prop("WordWrap", &TDBText::GetWordWrap, &TDBText::SetWordWrap).Default(false);
})

TDBText::TDBText(TComponent* AOwner) : TFieldControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  SetAutoSize(false);
  // Field data may contain an ampersand, which must be shown as it is and not taken as a shortcut
  // mark.
  SetShowAccelChar(false);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TDBText::DataChange>(this);
}

void TDBText::Loaded() {
  TCustomLabel::Loaded();
  if (ComponentState().Contains(csDesigning)) DataChange(this);
}

// Shared by DataChange and by the painting of copies, so both show a field the same way.
String TDBText::FieldText() {
  if (TField* F = FDataLink->Field()) return F->DisplayText();
  return ComponentState().Contains(csDesigning) ? GetName() : String();
}

void TDBText::DataChange(TObject*) { SetCaption(FieldText()); }

void TDBText::Paint() {
  if (!ControlState.Contains(csPaintCopy)) {
    TCustomLabel::Paint();
    return;
  }
  // The row being drawn has its own value: show it without touching the caption.
  String Saved = FText;
  FText = FieldText();
  try {
    TCustomLabel::Paint();
  } catch (...) {
    // A failed paint must also put the caption back, or the drawn row's text would stay as the
    // label's own.
    FText = Saved;
    throw;
  }
  FText = Saved;
}

// ---------------------------------------------------------------------------
// TDBCheckBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDBCheckBox, TCustomCheckBox, &DefaultFactory<TDBCheckBox>, {
  Published<TDBCheckBox>(Rec)
      .Prop("Alignment", &TDBCheckBox::GetAlignment, &TDBCheckBox::SetAlignment).Default(taRightJustify)
      .Prop("AllowGrayed", &TDBCheckBox::GetAllowGrayed, &TDBCheckBox::SetAllowGrayed).Default(false)
      .Prop("DataField", &TDBCheckBox::GetDataField, &TDBCheckBox::SetDataField)
      .Prop("DataSource", &TDBCheckBox::GetDataSource, &TDBCheckBox::SetDataSource)
      .Prop("ReadOnly", &TDBCheckBox::GetReadOnly, &TDBCheckBox::SetReadOnly).Default(false)
      .Prop("ValueChecked", &TDBCheckBox::GetValueChecked, &TDBCheckBox::SetValueChecked)
      .Prop("ValueUnchecked", &TDBCheckBox::GetValueUnchecked, &TDBCheckBox::SetValueUnchecked);
})

TDBCheckBox::TDBCheckBox(TComponent* AOwner)
    : TFieldControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TDBCheckBox::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TDBCheckBox::UpdateData>(this);
}

namespace {

// Whether Text is one of the ';'-separated values (compared without case).
bool ValueMatch(const String& Values, const String& Text) {
  // For "Yes; Y" the first pass compares "Yes" (0 to 3), the second starts at 4 and compares "Y"
  // after trimming, then Start is 7, past the size of 6, and the loop ends. As Start may equal the
  // size, an empty list still gets one pass and matches an empty text.
  size_t Start = 0;
  while (Start <= Values.size()) {
    size_t End = Values.find(';', Start);
    if (End == String::npos) End = Values.size();
    if (SameText(Trim(Values.substr(Start, End - Start)), Text)) return true;
    Start = End + 1;
  }
  return false;
}

// Without a ';' find returns npos and substr gives the whole string.
String FirstValue(const String& Values) { return Values.substr(0, Values.find(';')); }

}  // namespace

TCheckBoxState TDBCheckBox::GetFieldState() {
  TField* F = FDataLink->Field();
  if (!F) return cbUnchecked;
  // Null is tested before the type, because a null boolean field would otherwise read as False and
  // show as unchecked instead of grayed.
  if (F->IsNull()) return cbGrayed;
  if (F->DataType() == ftBoolean) return F->AsBoolean() ? cbChecked : cbUnchecked;
  String T = F->Text();
  // The checked list is tried first, so a text found in both lists counts as checked. With the
  // default lists "true" gives checked, "FALSE" unchecked and "maybe" grayed.
  if (ValueMatch(FValueCheck, T)) return cbChecked;
  if (ValueMatch(FValueUncheck, T)) return cbUnchecked;
  return cbGrayed;
}

void TDBCheckBox::DataChange(TObject*) { SetState(GetFieldState()); }

void TDBCheckBox::UpdateData(TObject*) {
  TField* F = FDataLink->Field();
  // The reverse of GetFieldState: grayed goes back as null for any field type, so it is handled
  // before the boolean case. A list such as "Yes;Y" stores "Yes".
  if (GetState() == cbGrayed) {
    F->Clear();
  } else if (F->DataType() == ftBoolean) {
    F->SetAsBoolean(GetChecked());
  } else {
    F->SetText(FirstValue(GetChecked() ? FValueCheck : FValueUncheck));
  }
}

void TDBCheckBox::SetValueChecked(const String& Value) {
  FValueCheck = Value;
  // The same field text may mean another state under the new list, so the box is worked out again.
  DataChange(this);
}

void TDBCheckBox::SetValueUnchecked(const String& Value) {
  FValueUncheck = Value;
  DataChange(this);
}

void TDBCheckBox::Toggle() {
  // Edit mode comes before the box changes, so a refused edit leaves it showing the field's value.
  if (!FDataLink->Edit()) return;
  // OnClick may free this check box with its form.
  TComponentWatch Self(this);
  TCustomCheckBox::Toggle();
  // Marks the change as pending, so that a later UpdateRecord stores the new state through
  // UpdateData.
  if (!Self.Gone()) FDataLink->Modified();
}

void TDBCheckBox::KeyPress(Char& Key) {
  TCustomCheckBox::KeyPress(Key);
  ButtonKeyPress(FDataLink.get(), Key);
}

void TDBCheckBox::CMExit(TMessage& M) {
  // There is no text to select on failure, so no callback is given; the focus still comes back.
  UpdateRecordOrRefocus(this, FDataLink.get());
  TCustomCheckBox::Dispatch(M);
}

void TDBCheckBox::Paint() {
  if (!ControlState.Contains(csPaintCopy) || !FDataLink->Field()) {
    TCustomCheckBox::Paint();
    return;
  }
  // FState is swapped directly for the length of the paint, so showing another row's value does
  // not count as a change of the box.
  TCheckBoxState Saved = FState;
  FState = GetFieldState();
  PaintCheck(false, FState == cbChecked, FState == cbGrayed);
  FState = Saved;
}

// ---------------------------------------------------------------------------
// TDBMemo
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDBMemo, TCustomMemo, &DefaultFactory<TDBMemo>, {
  Published<TDBMemo>(Rec)
      .Prop("AutoDisplay", &TDBMemo::GetAutoDisplay, &TDBMemo::SetAutoDisplay).Default(true)
      .Prop("DataField", &TDBMemo::GetDataField, &TDBMemo::SetDataField)
      .Prop("DataSource", &TDBMemo::GetDataSource, &TDBMemo::SetDataSource)
      .Prop("ReadOnly", &TDBMemo::GetReadOnly, &TDBMemo::SetReadOnly).Default(false)
      .Prop("WordWrap", &TDBMemo::GetWordWrap, &TDBMemo::SetWordWrap).Default(true);
})

TDBMemo::TDBMemo(TComponent* AOwner) : TFieldControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  TCustomMemo::SetReadOnly(true);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TDBMemo::DataChange>(this);
  FDataLink->OnEditingChange = TNotifyEvent::Bind<&TDBMemo::EditingChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TDBMemo::UpdateData>(this);
}

void TDBMemo::SetAutoDisplay(bool Value) {
  if (FAutoDisplay == Value) return;
  FAutoDisplay = Value;
  // Switching on loads a waiting blob at once. Switching off leaves the loaded text in place until
  // the next data change.
  if (Value) LoadMemo();
}

void TDBMemo::LoadMemo() {
  TField* F = FDataLink->Field();
  // Only a blob can be waiting to be loaded; other fields are shown in full by DataChange.
  if (FMemoLoaded || !F || !F->IsBlob()) return;
  // OnChange may free this memo with its form.
  TComponentWatch Self(this);
  // FMemoLoaded is still false here, so the Change run by the new text does not mark the link as
  // modified: loading is not an edit.
  SetText(F->AsString());
  if (Self.Gone()) return;
  FMemoLoaded = true;
  // The read-only flag also depends on FMemoLoaded, so it is worked out again after loading.
  EditingChange(this);
}

void TDBMemo::DataChange(TObject*) {
  // The text shown runs OnChange, which may free this memo with its form.
  TComponentWatch Self(this);
  TField* F = FDataLink->Field();
  if (!F) {
    SetText(ComponentState().Contains(csDesigning) ? GetName() : String());
    if (!Self.Gone()) FMemoLoaded = false;
    return;
  }
  if (F->IsBlob()) {
    // A blob the user has loaded is loaded again while editing even with AutoDisplay off, so the
    // text being edited does not turn back into the placeholder.
    if (FAutoDisplay || (FDataLink->Editing() && FMemoLoaded)) {
      // LoadMemo does nothing while the flag is set, so it has to be cleared to force a new read.
      FMemoLoaded = false;
      LoadMemo();
    } else {
      SetText("(" + F->DisplayLabel() + ")");
      // Change sets the flag for every new text, the placeholder included, so it must be cleared
      // after SetText, not before.
      if (!Self.Gone()) FMemoLoaded = false;
    }
    return;
  }
  SetText(FFocused && FDataLink->CanModify() ? F->Text() : F->DisplayText());
  if (!Self.Gone()) FMemoLoaded = true;
}

// Changes need edit mode and a loaded memo (not the "(label)" placeholder).
void TDBMemo::EditingChange(TObject*) { TCustomMemo::SetReadOnly(!(FDataLink->Editing() && FMemoLoaded)); }

void TDBMemo::UpdateData(TObject*) { FDataLink->Field()->SetAsString(GetText()); }

void TDBMemo::Change() {
  // A text arriving while the memo is not loaded is the placeholder or the load itself, not a
  // user's change. The flag is set before the base call because OnChange may free the memo.
  if (FMemoLoaded) FDataLink->Modified();
  FMemoLoaded = true;
  TCustomMemo::Change();
}

void TDBMemo::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown or BeforeEdit may free this memo with its form.
  TComponentWatch Self(this);
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0 || Self.Gone()) return;
  if (!FMemoLoaded) {
    // Delete and Insert are swallowed so that they cannot act on the placeholder; keys such as the
    // arrows still pass.
    if (Key == VK_DELETE || Key == VK_INSERT) Key = 0;
  } else if ((Key == VK_DELETE && !Shift.Contains(ssAlt)) || (Key == VK_INSERT && Shift == TShiftState{ssShift}) ||
             (Shift.Contains(ssCtrl) && (Key == 'V' || Key == 'X' || Key == 'Z'))) {
    FDataLink->Edit();
    if (Self.Gone()) return;
  }
  TMuteEvent<TKeyEvent> Mute(OnKeyDown);
  TCustomMemo::KeyDown(Key, Shift);
}

void TDBMemo::KeyPress(Char& Key) {
  TWinControl::KeyPress(Key);
  if (Key == 0) return;
  if (!FMemoLoaded) {
    // Enter loads the memo, and every character is swallowed until then, including this Enter, so
    // that it does not add a line.
    if (Key == '\r') LoadMemo();
    Key = 0;
    return;
  }
  TField* F = FDataLink->Field();
  if (IsTypedChar(Key) && F && !F->IsValidChar(Key)) {
    Refuse(Key);
    return;
  }
  // BeforeEdit may free this memo with its form.
  TComponentWatch Self(this);
  switch (Byte(Key)) {
    case VK_ESCAPE:
      FDataLink->Reset();
      Key = 0;
      return;
    case VK_BACK:
    // Tab and the line breaks put text into a memo, so they ask for edit mode just as Backspace
    // does; 22 and 24 are Ctrl+V and Ctrl+X.
    case '\t':
    case '\n':
    case '\r':
    case 22:
    case 24:
      FDataLink->Edit();
      break;
    default:
      if (IsTypedChar(Key)) FDataLink->Edit();
      break;
  }
  if (Self.Gone()) return;
  TMuteEvent<TKeyPressEvent> Mute(OnKeyPress);
  TCustomMemo::KeyPress(Key);
}

void TDBMemo::DblClick() {
  // The double click that loads the memo is used up by the loading and does not reach the base.
  if (!FMemoLoaded) {
    LoadMemo();
    return;
  }
  TCustomMemo::DblClick();
}

void TDBMemo::SetFocused(bool Value) {
  if (FFocused == Value) return;
  FFocused = Value;
  TField* F = FDataLink->Field();
  // DataChange shows a blob the same way with or without the focus, so reading it again would gain
  // nothing. Other fields switch between raw and formatted text.
  if (!F || !F->IsBlob()) FDataLink->Reset();
}

void TDBMemo::CMEnter(TMessage& M) {
  // The field's text shown for editing runs OnChange, which may free this memo.
  TComponentWatch Self(this);
  SetFocused(true);
  if (Self.Gone()) return;
  TCustomMemo::Dispatch(M);
}

void TDBMemo::CMExit(TMessage& M) {
  // As in the edit, the change is written before SetFocused, whose Reset would lose it.
  UpdateRecordOrRefocus(this, FDataLink.get());
  TComponentWatch Self(this);
  SetFocused(false);
  if (!Self.Gone()) DoExit();
}

void TDBMemo::WMCut(TMessage& M) {
  // While the placeholder is shown the dataset is not put in edit mode, and the base, still
  // read-only, leaves the text alone.
  if (FMemoLoaded) FDataLink->Edit();
  TCustomMemo::Dispatch(M);
}

void TDBMemo::WMPaste(TMessage& M) {
  if (FMemoLoaded) FDataLink->Edit();
  TCustomMemo::Dispatch(M);
}

void TDBMemo::WMUndo(TMessage& M) {
  if (FMemoLoaded) FDataLink->Edit();
  TCustomMemo::Dispatch(M);
}

void TDBMemo::Paint() {
  TField* F = FDataLink->Field();
  if (!ControlState.Contains(csPaintCopy) || !F) {
    TCustomMemo::Paint();
    return;
  }
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  SunkenFrame(C, R);
  InflateRect(R, -2, -2);
  C->SetFont(GetFont());
  // Follows DataChange for the row being drawn: the placeholder for a blob with AutoDisplay off,
  // even if this memo has loaded its own, then the blob's text, then the display text of any other
  // field.
  String T = F->IsBlob() && !FAutoDisplay ? "(" + F->DisplayLabel() + ")" : F->IsBlob() ? F->AsString() : F->DisplayText();
  C->Brush()->SetStyle(bsClear);
  // Without tfNoPrefix an ampersand in the data would be drawn as an underline.
  TTextFormat Format{tfTop, tfNoPrefix};
  if (GetWordWrap()) Format.Include(tfWordBreak);
  C->TextRect(R, T, Format);
  C->Brush()->SetStyle(bsSolid);
}

}  // namespace vcl
