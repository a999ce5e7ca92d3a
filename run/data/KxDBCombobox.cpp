/*
 * Lets a combo box edit one field through a data link. The link calls DataChange to show the
 * field, EditingChange to set read-only and UpdateData to write back; user actions first ask for
 * edit mode, then mark the link modified, and DoExit flushes the change. GetComboText,
 * SetComboText and GetPaintText are virtual, so TKxDBComboBox can translate between Items and
 * Values without touching that flow. FShowing is above zero while the field is being shown.
 */
#include "KxDBCombobox.h"

#include "KxDBControls.h"
#include "KxDBControls.internal.h"
#include "KxDBPublished.internal.h"
#include "db/DBConsts.h"

namespace kx {

using namespace dbctl;

// ---------------------------------------------------------------------------
// TKxCustomDBComboBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomDBComboBox, TKxExCustomComboBox, nullptr, (void)0)

TKxCustomDBComboBox::TKxCustomDBComboBox(TComponent* AOwner)
    : TFieldControl(AOwner), FPaintControl(std::make_unique<TPaintControl>(this, "COMBOBOX")) {
  ControlStyle.Include(csReplicatable);
  // The box starts read-only because no record is being edited yet; EditingChange lifts this when
  // the link enters edit mode.
  TKxExCustomComboBox::SetReadOnly(true);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxCustomDBComboBox::DataChange>(this);
  FDataLink->OnEditingChange = TNotifyEvent::Bind<&TKxCustomDBComboBox::EditingChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TKxCustomDBComboBox::UpdateData>(this);
}

TKxCustomDBComboBox::~TKxCustomDBComboBox() {
  FPaintControl.reset();
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
}

void TKxCustomDBComboBox::SetStyle(TComboBoxStyle Value) {
  if (Value == csSimple && FDataLink->DataSourceFixed()) DatabaseError(SNotReplicatable, this);
  TKxExCustomComboBox::SetStyle(Value);
  EditingChange(this);
  // List styles hold the value as an item index and the others as text, so the field must be shown
  // again in the form the new style uses.
  DataChange(this);
}

void TKxCustomDBComboBox::SetItems(TStrings* Value) {
  TKxExCustomComboBox::SetItems(Value);
  // The field's text may now stand at another index or at none, so it is looked up again.
  DataChange(this);
}

void TKxCustomDBComboBox::Loaded() {
  TKxExCustomComboBox::Loaded();
  if (ComponentState().Contains(csDesigning)) DataChange(this);
}

String TKxCustomDBComboBox::GetComboText() {
  if (!IsListStyle()) return TKxExCustomComboBox::GetText();
  Integer I = GetItemIndex();
  return I < 0 ? String() : Items()->Get(I);
}

void TKxCustomDBComboBox::SetComboText(const String& Value) {
  if (Value == GetComboText()) return;
  // With items Red and Green, "Green" selects index 1. "Blue" gives -1: a list style then shows no
  // selection, while csSimple goes on to SetText and shows the word itself. csDropDown skips the
  // search.
  if (GetStyle() != csDropDown) {
    Integer I = Value.empty() ? -1 : Items()->IndexOf(Value);
    SetItemIndex(I);
    Invalidate();
    if (I >= 0) return;
  }
  if (!IsListStyle()) SetText(Value);
}

String TKxCustomDBComboBox::GetPaintText() {
  TField* F = FDataLink->Field();
  return F ? F->Text() : String();
}

void TKxCustomDBComboBox::DataChange(TObject*) {
  // An open list is left alone, so a field update does not move the selection while the user is
  // choosing.
  if (GetDroppedDown()) return;
  // Showing the field's value is no change of the user's.
  TDepthScope Showing(FShowing);
  TField* F = FDataLink->Field();
  if (F) SetComboText(F->Text());
  else SetComboText(ComponentState().Contains(csDesigning) ? GetName() : String());
}

void TKxCustomDBComboBox::EditingChange(TObject*) { TKxExCustomComboBox::SetReadOnly(!FDataLink->Editing()); }

// GetComboText is virtual, so a TKxDBComboBox with EnableValues on stores the entry from Values
// and not the visible item.
void TKxCustomDBComboBox::UpdateData(TObject*) { FDataLink->Field()->SetText(GetComboText()); }

void TKxCustomDBComboBox::Change() {
  // A change caused by DataChange must not put the record into edit mode or mark the link
  // modified; otherwise merely moving to another record would start an edit.
  if (FShowing) {
    TKxExCustomComboBox::Change();
    return;
  }
  FDataLink->Edit();
  TKxExCustomComboBox::Change();
  FDataLink->Modified();
}

void TKxCustomDBComboBox::Click() {
  FDataLink->Edit();
  TKxExCustomComboBox::Click();
  FDataLink->Modified();
}

void TKxCustomDBComboBox::Select() {
  if (FShowing) return;
  // A choice from the list needs edit mode; refused, the field's value
  // comes back and the list closes.
  bool Editable;
  try {
    Editable = FDataLink->Edit();
  } catch (...) {
    DataChange(this);
    throw;
  }
  if (!Editable) {
    // A csSimple box has no drop-down part to close.
    if (GetStyle() != csSimple) SetDroppedDown(false);
    DataChange(this);
    return;
  }
  TKxExCustomComboBox::Select();
  FDataLink->Modified();
}

void TKxCustomDBComboBox::DropDown() { TKxExCustomComboBox::DropDown(); }

void TKxCustomDBComboBox::KeyDown(Word& Key, TShiftState Shift) {
  // This call lets the user's OnKeyDown see the key first, and a handler may set it to 0 to
  // swallow it. The event is muted below so the base call does not fire it a second time.
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  if ((Key == VK_BACK || (Key >= 32 && Key <= 255)) && !GetDroppedDown() && !FDataLink->Edit()) {
    // Stepping through the list would change a record that cannot change.
    if (Key == VK_UP || Key == VK_DOWN) return;
  }
  TMute<TKeyEvent> Mute(OnKeyDown);
  TKxExCustomComboBox::KeyDown(Key, Shift);
}

void TKxCustomDBComboBox::KeyPress(Char& Key) {
  if (Key == 0) return;
  TField* F = FDataLink->Field();
  if (Byte(Key) >= 32 && F && !F->IsValidChar(Key)) {
    if (FBeepOnError) MessageBeep(0);
    Key = 0;
    return;
  }
  // With the list closed, Escape (27) shows the field again and drops the typed text. With the
  // list open the key goes to the base untouched.
  if (Key == 27 && !GetDroppedDown()) {
    FDataLink->Reset();
    SelectAll();
  } else if (Byte(Key) == VK_BACK || Key == 22 || Key == 24 || Byte(Key) >= 32) {
    // Backspace, Ctrl+V (22), Ctrl+X (24) and printable characters alter the text, so edit mode is
    // requested before the base handles them.
    FDataLink->Edit();
  }
  TKxExCustomComboBox::KeyPress(Key);
}

void TKxCustomDBComboBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // In csDropDownList a click anywhere in the box opens the list; in the other styles just the
  // button does, and a click in the text passes without asking for edit mode.
  bool OpensList = Button == mbLeft && (GetStyle() == csDropDownList || PtInRect(ButtonRect(), TPoint(X, Y)));
  if (OpensList && !GetDroppedDown() && !FDataLink->Edit()) {
    // A read-only record: the focus, but no list to choose from.
    if (CanFocus() && !Focused()) SetFocus();
    return;
  }
  TKxExCustomComboBox::MouseDown(Button, Shift, X, Y);
}

void TKxCustomDBComboBox::DoExit() {
  // A failed update is thrown on from here, so the base DoExit does not run and the focus returns
  // to this box.
  KxUpdateRecordOnExit(this, FDataLink.get(), [this] { SelectAll(); });
  TKxExCustomComboBox::DoExit();
}

void TKxCustomDBComboBox::Paint() {
  // csPaintCopy is set when the control is drawn as a replica for some record, as in a control
  // grid. The hidden combo then paints that record's text, leaving this box's own state unchanged.
  if (!ControlState.Contains(csPaintCopy)) {
    TKxExCustomComboBox::Paint();
    return;
  }
  auto* Hidden = static_cast<TCustomComboBox*>(FPaintControl->Control());
  Hidden->SetStyle(csDropDown);
  // A list-style box can show only one of its items.
  String Text = GetPaintText();
  if (GetStyle() != csDropDown && Items()->IndexOf(Text) < 0) Text.clear();
  FPaintControl->PaintText(Canvas()->GetHandle(), Text);
}

// ---------------------------------------------------------------------------
// TKxDBComboBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBComboBox, TKxCustomDBComboBox, &DefaultFactory<TKxDBComboBox>, {
  Published<TKxDBComboBox>(Rec)
      .Prop("DataField", &TKxDBComboBox::GetDataField, &TKxDBComboBox::SetDataField)
      .Prop("DataSource", &TKxDBComboBox::GetDataSource, &TKxDBComboBox::SetDataSource)
      .Prop("ReadOnly", &TKxDBComboBox::GetReadOnly, &TKxDBComboBox::SetReadOnly).Default(false)
      .Prop("BeepOnError", &TKxDBComboBox::GetBeepOnError, &TKxDBComboBox::SetBeepOnError).Default(false)
      .Prop("DropDownCount", &TKxDBComboBox::GetDropDownCount, &TKxDBComboBox::SetDropDownCount).Default(8)
      .Prop("EnableValues", &TKxDBComboBox::GetEnableValues, &TKxDBComboBox::SetEnableValues).Default(true)
      .Prop("Items", &TKxDBComboBox::GetItems, &TKxDBComboBox::SetItems)
      .Prop("Style", &TKxDBComboBox::GetStyle, &TKxDBComboBox::SetStyle).Default(csDropDownList)
      .Prop("Values", &TKxDBComboBox::GetValues, &TKxDBComboBox::SetValues)
      .Prop("ItemHeight", &TKxDBComboBox::GetItemHeight, &TKxDBComboBox::SetItemHeight)
      .Prop("ParentColor", &TKxDBComboBox::GetParentColor, &TKxDBComboBox::SetParentColor).Default(false)
      .Prop("Sorted", &TKxDBComboBox::GetSorted, &TKxDBComboBox::SetSorted).Default(false)
      .Prop("TabStop", &TKxDBComboBox::GetTabStop, &TKxDBComboBox::SetTabStop).Default(true)
      .Prop("OnChange", &TKxDBComboBox::OnChange)
      .Prop("OnDrawItem", &TKxDBComboBox::OnDrawItem)
      .Prop("OnDropDown", &TKxDBComboBox::OnDropDown)
      .Prop("OnMeasureItem", &TKxDBComboBox::OnMeasureItem);
  Published<TKxDBComboBox> P(Rec);
  PublishPopupAndDock(P);
  PublishImeSettings(Rec, false);
  Published<TKxDBComboBox>(Rec).RedeclareDefaults({{"Color", clWindow}, {"Cursor", crIBeam}});
})

TKxDBComboBox::TKxDBComboBox(TComponent* AOwner) : TKxCustomDBComboBox(AOwner), FValues(std::make_unique<TStringList>()) {
  FValues->SetOnChange(TNotifyEvent::Bind<&TKxDBComboBox::ValuesChanged>(this));
  FEnableValues = true;
  // Set last: SetStyle runs DataChange, which reaches the overrides here, and these need FValues
  // and FEnableValues to be ready.
  SetStyle(csDropDownList);
}

TKxDBComboBox::~TKxDBComboBox() { FValues->SetOnChange(nullptr); }

void TKxDBComboBox::ValuesChanged(TObject*) {
  if (FEnableValues) DataChange(this);
}

void TKxDBComboBox::SetEnableValues(bool Value) {
  if (FEnableValues == Value) return;
  // Values need a list selection to map from, so a style with free text is changed to
  // csDropDownList. That call already shows the field under the old setting, hence the second
  // DataChange after the flag is set.
  if (Value && (GetStyle() == csDropDown || GetStyle() == csSimple)) TKxCustomDBComboBox::SetStyle(csDropDownList);
  FEnableValues = Value;
  DataChange(this);
}

void TKxDBComboBox::SetStyle(TComboBoxStyle Value) {
  // A refused style leaves EnableValues as it was.
  bool Old = FEnableValues;
  // Cleared before the base call, because the base shows the field again and SetComboText reads
  // this flag while doing so.
  if (Value == csDropDown || Value == csSimple) FEnableValues = false;
  try {
    TKxCustomDBComboBox::SetStyle(Value);
  } catch (...) {
    FEnableValues = Old;
    throw;
  }
}

String TKxDBComboBox::GetComboText() {
  if (!IsListStyle() && !FEnableValues) return GetText();
  Integer I = GetItemIndex();
  // With Items Yes, No and Values Y, N, index 1 returns "N". An item that has no entry at its
  // position in Values returns an empty string.
  if (I < 0 || (FEnableValues && I >= FValues->Count())) return String();
  return FEnableValues ? FValues->Strings(I) : Items()->Get(I);
}

void TKxDBComboBox::SetComboText(const String& Value) {
  if (Value == GetComboText()) return;
  if (GetStyle() != csDropDown) {
    Integer I = -1;
    if (!Value.empty()) {
      I = Items()->IndexOf(Value);
      // Items are searched first, then Values: "N" is not among Yes, No but stands at 1 in Values,
      // so "No" is selected. An index past the end of Items counts as not found.
      if (I < 0 && FEnableValues) I = FValues->IndexOf(Value);
      if (I >= Items()->Count()) I = -1;
    }
    SetItemIndex(I);
    Invalidate();
    if (I >= 0) return;
  }
  if (!IsListStyle()) SetText(Value);
}

String TKxDBComboBox::GetPaintText() {
  TField* F = FDataLink->Field();
  if (!F) return String();
  if (!FEnableValues) return F->Text();
  // The field's raw string is looked up in Values and the item at that position is painted. A
  // value with no match, or with no item beside it, paints as empty.
  Integer I = FValues->IndexOf(F->AsString());
  return I >= 0 && I < Items()->Count() ? Items()->Get(I) : String();
}

}  // namespace kx
