// Data-aware combo box, list box and radio group.
#include "db/DBCtrls.internal.h"

#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace vcl {

using namespace dbctrls;

namespace {

// Connects a combo box, a list box and a radio group to one database field through FDataLink.
// Field changes reach each control through its DataChange, which picks the matching text, item or
// button; the way back is UpdateData, which the link calls to store the control's value. User
// input asks the link for edit mode before the base class acts on it, and a change is then marked
// with Modified. Leaving a control writes the pending value first, and a refused value stops the
// exit with an exception. Since handlers may free the control, a TComponentWatch is consulted
// before members are used again.
bool IsNavigationKey(Word Key) {
  return Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_HOME || Key == VK_END;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDBComboBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDBComboBox, TCustomComboBox, &DefaultFactory<TDBComboBox>, {
  Published<TDBComboBox>(Rec)
      .Prop("DataField", &TDBComboBox::GetDataField, &TDBComboBox::SetDataField)
      .Prop("DataSource", &TDBComboBox::GetDataSource, &TDBComboBox::SetDataSource)
      .Prop("DropDownCount", &TDBComboBox::GetDropDownCount, &TDBComboBox::SetDropDownCount).Default(8)
      .Prop("Items", &TDBComboBox::GetItems, &TDBComboBox::SetItems)
      .Prop("ReadOnly", &TDBComboBox::GetReadOnly, &TDBComboBox::SetReadOnly).Default(false)
      .Prop("Sorted", &TDBComboBox::GetSorted, &TDBComboBox::SetSorted).Default(false)
      .Prop("Style", &TDBComboBox::GetStyle, &TDBComboBox::SetStyle).Default(csDropDown);
})

TDBComboBox::TDBComboBox(TComponent* AOwner)
    : TFieldControl(AOwner),
      FPaintControl(std::make_unique<TPaintControl>(this, "COMBOBOX")) {
  ControlStyle.Include(csReplicatable);
  // The base edit starts read-only because the link is not in edit mode yet; EditingChange lifts
  // and restores this as the link's state changes. The published ReadOnly property is a separate
  // setting.
  TCustomComboBox::SetReadOnly(true);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TDBComboBox::DataChange>(this);
  FDataLink->OnEditingChange = TNotifyEvent::Bind<&TDBComboBox::EditingChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TDBComboBox::UpdateData>(this);
}

// The styles keep their value in different places, edit text or chosen item, so the read-only
// state and the field's text are applied again after the switch.
void TDBComboBox::SetStyle(TComboBoxStyle Value) {
  TCustomComboBox::SetStyle(Value);
  EditingChange(this);
  DataChange(this);
}

String TDBComboBox::GetComboText() {
  if (GetStyle() == csDropDown || GetStyle() == csSimple) return TCustomComboBox::GetText();
  Integer I = GetItemIndex();
  return I < 0 ? String() : Items()->Get(I);
}

void TDBComboBox::SetComboText(const String& Value) {
  if (Value == GetComboText()) return;
  if (GetStyle() == csDropDown || GetStyle() == csSimple) {
    SetText(Value);
    return;
  }
  // In the list styles a text that is not among the items gives -1 and the box shows no choice. An
  // empty value is mapped to -1 without searching, so it never selects an item.
  SetItemIndex(Value.empty() ? -1 : Items()->IndexOf(Value));
}

void TDBComboBox::DataChange(TObject*) {
  // An open list is left alone, so that news from the field cannot move the choice the user is
  // making.
  if (GetDroppedDown()) return;
  TField* F = FDataLink->Field();
  if (F) SetComboText(F->Text());
  else SetComboText(ComponentState().Contains(csDesigning) ? GetName() : String());
}

void TDBComboBox::EditingChange(TObject*) { TCustomComboBox::SetReadOnly(!FDataLink->Editing()); }

void TDBComboBox::UpdateData(TObject*) { FDataLink->Field()->SetText(GetComboText()); }

void TDBComboBox::Change() {
  // The link is marked before the base fires its event, so a handler already finds the change
  // pending.
  FDataLink->Modified();
  TCustomComboBox::Change();
}

void TDBComboBox::Select() {
  // BeforeEdit or OnSelect may free this combo box with its form.
  TComponentWatch Self(this);
  FDataLink->Edit();
  if (Self.Gone()) return;
  TCustomComboBox::Select();
  if (!Self.Gone()) FDataLink->Modified();
}

void TDBComboBox::DropDown() {
  TComponentWatch Self(this);
  FDataLink->Edit();
  if (Self.Gone()) return;
  TCustomComboBox::DropDown();
}

void TDBComboBox::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown or BeforeEdit may free this combo box with its form.
  TComponentWatch Self(this);
  // Calling TWinControl directly fires the user's handler before the combo box acts on the key. A
  // handler that sets Key to 0 ends the processing here.
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0 || Self.Gone()) return;
  bool Opens = (Key == VK_DOWN && Shift.Contains(ssAlt)) || Key == VK_F4;
  bool Changes = Key == VK_BACK || Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift)) ||
                 (Shift.Contains(ssCtrl) && (Key == 'V' || Key == 'X'));
  // Edit comes last in the test, so other keys never ask for edit mode. When it is refused, F4 is
  // dropped because it would open the list, while Delete passes on and meets an edit that
  // EditingChange has left read-only.
  if ((IsNavigationKey(Key) || Opens || Changes) && !GetDroppedDown() && !FDataLink->Edit()) {
    if (Self.Gone()) return;
    // The list keys would choose another value: not without edit mode.
    if (IsNavigationKey(Key) || Opens) Key = 0;
    if (Key == 0) return;
  }
  if (Self.Gone()) return;
  TMuteEvent<TKeyEvent> Mute(OnKeyDown);
  TCustomComboBox::KeyDown(Key, Shift);
}

void TDBComboBox::KeyPress(Char& Key) {
  TWinControl::KeyPress(Key);
  if (Key == 0) return;
  TField* F = FDataLink->Field();
  // In csDropDownList a typed character searches the items instead of entering text, so the
  // field's character check is not applied there.
  if (IsTypedChar(Key) && F && !F->IsValidChar(Key) && GetStyle() != csDropDownList) {
    Refuse(Key);
    return;
  }
  switch (Byte(Key)) {
    case VK_ESCAPE: {
      // With the list open, Escape goes on to the base class and the field's value is not reset.
      if (GetDroppedDown()) break;
      // The field shown again runs OnChange, which may free this combo box.
      TComponentWatch Self(this);
      FDataLink->Reset();
      Key = 0;
      if (!Self.Gone()) SelectAll();
      return;
    }
    case VK_RETURN:
      if (!GetDroppedDown() && FDataLink->IsModified()) {
        UpdateRecordOrRefocus(this, FDataLink.get(), [this] { SelectAll(); });
        SelectAll();
      }
      break;
    // Codes below 32 are not typed characters for IsTypedChar, so these three need their own case
    // to ask for edit mode.
    case VK_BACK:
    case 22:
    case 24: {
      // BeforeEdit may free this combo box with its form.
      TComponentWatch Self(this);
      FDataLink->Edit();
      if (Self.Gone()) return;
      break;
    }
    default:
      if (IsTypedChar(Key)) {
        TComponentWatch Self(this);
        bool Editing = FDataLink->Edit();
        if (Self.Gone()) return;
        // Without edit mode a character would still pick an item in csDropDownList, so it is
        // dropped. The other styles let it through to their read-only edit.
        if (!Editing && GetStyle() == csDropDownList) {
          Key = 0;
          return;
        }
      }
      break;
  }
  TMuteEvent<TKeyPressEvent> Mute(OnKeyPress);
  TCustomComboBox::KeyPress(Key);
}

void TDBComboBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // In csDropDownList a left click anywhere opens the list; in the other styles only a click on
  // the button does, and a click in the text needs no edit mode.
  bool OpensList = Button == mbLeft && (GetStyle() == csDropDownList || PtInRect(ButtonRect(), TPoint(X, Y)));
  // BeforeEdit may free this combo box with its form.
  TComponentWatch Self(this);
  if (OpensList && !GetDroppedDown() && !FDataLink->Edit()) {
    if (Self.Gone()) return;
    // A read-only combo box takes the focus but shows no list to choose from.
    if (CanFocus() && !Focused()) SetFocus();
    return;
  }
  if (Self.Gone()) return;
  TCustomComboBox::MouseDown(Button, Shift, X, Y);
}

void TDBComboBox::CMExit(TMessage& M) {
  UpdateRecordOrRefocus(this, FDataLink.get(), [this] { SelectAll(); });
  TCustomComboBox::Dispatch(M);
}

// Edit mode must come before the message is handled: EditingChange then makes the edit writable,
// and without that the cut would leave the text as it was.
void TDBComboBox::WMCut(TMessage& M) {
  TComponentWatch Self(this);
  FDataLink->Edit();
  if (!Self.Gone()) TCustomComboBox::Dispatch(M);
}

void TDBComboBox::WMPaste(TMessage& M) {
  TComponentWatch Self(this);
  FDataLink->Edit();
  if (!Self.Gone()) TCustomComboBox::Dispatch(M);
}

void TDBComboBox::Paint() {
  if (!ControlState.Contains(csPaintCopy) || !FDataLink->Field()) {
    TCustomComboBox::Paint();
    return;
  }
  auto* Hidden = static_cast<TCustomComboBox*>(FPaintControl->Control());
  // The hidden control paints arbitrary field text. A csDropDownList box can show only its own
  // items, so csDropDown stands in for it and a value outside the list still appears.
  Hidden->SetStyle(GetStyle() == csDropDownList ? csDropDown : GetStyle());
  FPaintControl->PaintText(Canvas()->GetHandle(), PaintCopyText(FDataLink.get()));
}

// ---------------------------------------------------------------------------
// TDBListBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDBListBox, TCustomListBox, &DefaultFactory<TDBListBox>, {
  Published<TDBListBox>(Rec)
      .Prop("DataField", &TDBListBox::GetDataField, &TDBListBox::SetDataField)
      .Prop("DataSource", &TDBListBox::GetDataSource, &TDBListBox::SetDataSource)
      .Prop("Items", &TDBListBox::GetItems, &TDBListBox::SetItems)
      .Prop("ReadOnly", &TDBListBox::GetReadOnly, &TDBListBox::SetReadOnly).Default(false);
})

TDBListBox::TDBListBox(TComponent* AOwner) : TFieldControl(AOwner) {
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TDBListBox::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TDBListBox::UpdateData>(this);
}

void TDBListBox::DataChange(TObject*) {
  TField* F = FDataLink->Field();
  SetItemIndex(F ? Items()->IndexOf(F->Text()) : -1);
}

void TDBListBox::UpdateData(TObject*) {
  Integer I = GetItemIndex();
  // With no item chosen the field receives an empty string.
  FDataLink->Field()->SetText(I >= 0 ? Items()->Get(I) : String());
}

void TDBListBox::Click() {
  // Without edit mode the click ends here, so OnClick does not fire and the link is not marked as
  // modified.
  if (!FDataLink->Edit()) return;
  // OnClick may free this list box with its form.
  TComponentWatch Self(this);
  TCustomListBox::Click();
  if (!Self.Gone()) FDataLink->Modified();
}

void TDBListBox::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown may free this list box with its form.
  TComponentWatch Self(this);
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0 || Self.Gone()) return;
  if (IsNavigationKey(Key) && !FDataLink->Edit()) {
    Key = 0;
    return;
  }
  TMuteEvent<TKeyEvent> Mute(OnKeyDown);
  TCustomListBox::KeyDown(Key, Shift);
}

void TDBListBox::KeyPress(Char& Key) {
  TWinControl::KeyPress(Key);
  if (Key == 0) return;
  if (Byte(Key) == VK_ESCAPE) {
    FDataLink->Reset();
    Key = 0;
    return;
  }
  if (Byte(Key) == VK_RETURN && FDataLink->IsModified()) UpdateRecordOrRefocus(this, FDataLink.get());
  // A typed character can move the selection to a matching item, which counts as a change and
  // therefore needs edit mode like the navigation keys.
  if (IsTypedChar(Key) && !FDataLink->Edit()) {
    Key = 0;
    return;
  }
  TMuteEvent<TKeyPressEvent> Mute(OnKeyPress);
  TCustomListBox::KeyPress(Key);
}

void TDBListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // BeforeEdit may free this list box with its form.
  TComponentWatch Self(this);
  if (Button == mbLeft && !FDataLink->Edit()) {
    if (Self.Gone()) return;
    // Nothing to choose in a read-only list: it only takes the focus.
    if (CanFocus() && !Focused()) SetFocus();
    return;
  }
  TCustomListBox::MouseDown(Button, Shift, X, Y);
}

void TDBListBox::CMExit(TMessage& M) {
  UpdateRecordOrRefocus(this, FDataLink.get());
  TCustomListBox::Dispatch(M);
}

// ---------------------------------------------------------------------------
// TDBRadioGroup
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDBRadioGroup, TCustomRadioGroup, &DefaultFactory<TDBRadioGroup>, {
  Published<TDBRadioGroup>(Rec)
      .Prop("Columns", &TDBRadioGroup::GetColumns, &TDBRadioGroup::SetColumns).Default(1)
      .Prop("DataField", &TDBRadioGroup::GetDataField, &TDBRadioGroup::SetDataField)
      .Prop("DataSource", &TDBRadioGroup::GetDataSource, &TDBRadioGroup::SetDataSource)
      .Prop("Items", &TDBRadioGroup::GetItems, &TDBRadioGroup::SetItems)
      .Prop("ReadOnly", &TDBRadioGroup::GetReadOnly, &TDBRadioGroup::SetReadOnly).Default(false)
      .Prop("Values", &TDBRadioGroup::GetValues, &TDBRadioGroup::SetValues);
})

TDBRadioGroup::TDBRadioGroup(TComponent* AOwner)
    : TFieldControl(AOwner), FValues(std::make_unique<TStringList>()) {
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TDBRadioGroup::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TDBRadioGroup::UpdateData>(this);
  // New items may hold the field's value: check its button again.
  FItems->OnItemsChange = [this, Rebuild = FItems->OnItemsChange]() {
    if (Rebuild) Rebuild();
    if (!ComponentState().Contains(csLoading)) DataChange(this);
  };
}

void TDBRadioGroup::SetValues(TStrings* Value) {
  FValues->Assign(Value);
  DataChange(this);
}

// With Items "Yes", "No" and Values "Y", button 0 stands for "Y" and button 1, having no entry in
// Values, for its caption "No". An empty entry also falls back to the caption, and an index past
// both lists gives an empty string.
String TDBRadioGroup::GetButtonValue(Integer Index) const {
  if (Index < FValues->Count() && !FValues->Get(Index).empty()) return FValues->Get(Index);
  if (Index < Items()->Count()) return Items()->Get(Index);
  return String();
}

// The first button with a matching value is checked. Without a match no button is, but FValue
// still keeps the text, so UpdateData would write the same value back.
void TDBRadioGroup::SetValue(const String& Value) {
  Integer Index = -1;
  for (Integer I = 0; I < Items()->Count(); ++I)
    if (GetButtonValue(I) == Value) {
      Index = I;
      break;
    }
  // The index is compared too, because after a change of Items or Values the same text may belong
  // to another button.
  if (FValue == Value && Index == GetItemIndex()) return;
  // Setting the index can run Click. The flag makes Click return at once, so a value coming from
  // the field is not taken for the user's choice; it is cleared on an exception too, or later
  // clicks would be ignored.
  FInSetValue = true;
  try {
    SetItemIndex(Index);
  } catch (...) {
    FInSetValue = false;
    throw;
  }
  FInSetValue = false;
  bool Changed = FValue != Value;
  FValue = Value;
  // OnChange may free this radio group with its form: nothing follows it.
  if (Changed) Change();
}

void TDBRadioGroup::Change() {
  if (OnChange) OnChange(this);
}

void TDBRadioGroup::DataChange(TObject*) {
  TField* F = FDataLink->Field();
  SetValue(F ? F->Text() : String());
}

void TDBRadioGroup::UpdateData(TObject*) { FDataLink->Field()->SetText(FValue); }

bool TDBRadioGroup::CanModify() { return FDataLink->Edit(); }

void TDBRadioGroup::Click() {
  if (FInSetValue) return;
  // OnClick or OnChange may free this radio group with its form.
  TComponentWatch Self(this);
  TCustomRadioGroup::Click();
  if (Self.Gone()) return;
  if (GetItemIndex() >= 0) SetValue(GetButtonValue(GetItemIndex()));
  if (Self.Gone()) return;
  // This comes after SetValue because UpdateData stores FValue, which must already hold the
  // clicked button's value.
  if (FDataLink->Editing()) FDataLink->Modified();
}

void TDBRadioGroup::KeyPress(Char& Key) {
  TCustomRadioGroup::KeyPress(Key);
  ButtonKeyPress(FDataLink.get(), Key);
}

void TDBRadioGroup::CMExit(TMessage& M) {
  // The field's handlers may free this radio group with its form.
  TComponentWatch Self(this);
  // The focus belongs to a button inside the group, not to the group itself, so this does its own
  // refocusing instead of calling UpdateRecordOrRefocus.
  try {
    FDataLink->UpdateRecord();
  } catch (...) {
    if (Self.Gone()) throw;
    // The checked button (the first without one) takes the focus back.
    Integer I = GetItemIndex() >= 0 ? GetItemIndex() : 0;
    if (I < Items()->Count() && Buttons(I)->CanFocus()) Buttons(I)->SetFocus();
    throw;
  }
  // The silent exception unwinds the callers, which would otherwise go on with a freed control.
  if (Self.Gone()) Abort();
  TCustomRadioGroup::Dispatch(M);
}

}  // namespace vcl
