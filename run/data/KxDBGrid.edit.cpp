// The data grid's editing: check-box cells, the in-place editor with
// pick-list completion and the lookup search, and per-field controls.
#include <algorithm>
#include <utility>

#include "KxDBGrid.h"
#include "KxDBGridConst.h"
#include "KxData.internal.h"
#include "StrUtils.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

namespace kx {

namespace {
// The characters that take part in the lookup search and pick-list
// completion: backspace, space, "+" to ".", digits, ASCII letters and some
// accented small letters (U+00E0 and neighbours).
bool IsSearchKey(const String& Typed) {
  if (Typed.size() == 1) {
    const unsigned char K = static_cast<unsigned char>(Typed[0]);
    return K == 8 || K == ' ' || (K >= '+' && K <= '.') || (K >= '0' && K <= '9') || (K >= 'A' && K <= 'Z') ||
           (K >= 'a' && K <= 'z');
  }
  // In UTF-8 the lead byte 0xC3 covers U+00C0 to U+00FF, so a two-byte character with another lead
  // is refused here.
  if (Typed.size() != 2 || static_cast<unsigned char>(Typed[0]) != 0xC3) return false;
  // Rebuilds the code point from the trail byte: for C3 A9, 0xA9 & 0x3F is 0x29, and 0xC0 | 0x29
  // gives 0xE9.
  switch (0xC0 | (static_cast<unsigned char>(Typed[1]) & 0x3F)) {
    case 0xE0: case 0xE2: case 0xE4: case 0xE7: case 0xE8: case 0xE9: case 0xEA: case 0xEB:
    case 0xEE: case 0xEF: case 0xF4: case 0xF6: case 0xF9: case 0xFB: return true;
    default: return false;
  }
}

// Keeps the form's key preview and a control's OnKeyPress quiet while a key
// they have seen already is passed on to the control.
class TKeyPreviewMute {
 public:
  // FEvent is captured in the initializer list, before the body clears the handler. A control
  // without a parent form just leaves FPreview false.
  explicit TKeyPreviewMute(TWinControl* Control)
      : FControl(Control), FForm(GetParentForm(Control)), FEvent(Control->OnKeyPress) {
    FPreview = FForm && FForm->GetKeyPreview();
    if (FPreview) FForm->SetKeyPreview(false);
    FControl->OnKeyPress = nullptr;
  }
  // Restoring in the destructor also covers an exception thrown while the key is handled. The
  // control and its form must outlive this object.
  ~TKeyPreviewMute() {
    FControl->OnKeyPress = FEvent;
    if (FPreview) FForm->SetKeyPreview(true);
  }
  // A copy would restore the handler and the preview a second time, possibly too early.
  TKeyPreviewMute(const TKeyPreviewMute&) = delete;
  TKeyPreviewMute& operator=(const TKeyPreviewMute&) = delete;

 private:
  TWinControl* FControl;
  TCustomForm* FForm;
  TKeyPressEvent FEvent;
  bool FPreview = false;
};

// CanEditShow asks this after it has tried per-field controls and check boxes, so a memo field can
// still be edited through a control assigned to it.
bool NotEditableType(TFieldType T) {
  switch (T) {
    case ftUnknown: case ftBytes: case ftVarBytes: case ftBlob: case ftMemo: case ftWideMemo: case ftGraphic:
    case ftFmtMemo: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftCursor: case ftADT:
    case ftReference: case ftDataSet: case ftOraBlob: case ftOraClob: return true;
    default: return false;
  }
}
}  // namespace

// The grid's in-place editor: reports changes to the grid and lets it
// complete or search before a typed key reaches the text.
class TKxDBGridInplaceEdit : public TInplaceEditList {
 public:
  TKxDBGridInplaceEdit(TKxDBGrid* Grid) : TInplaceEditList(Grid), FKxGrid(Grid) {}

 protected:
  // A character typed as several UTF-8 bytes (one WM_CHAR each) is searched
  // and completed as a whole: its bytes are held until the last arrives.
  void KeyPress(Char& Key) override {
    String Typed;
    if (!TakeTypedChar(FPending, Key, Typed)) {
      Key = 0;
      return;
    }
    if (Typed.size() > 1) {
      Key = 0;
      TypeCharacter(Typed);
      return;
    }
    // The lookup search goes first; pick-list completion is tried when the search does not take
    // the key. Whichever returns true has consumed the key, so it must not reach the text as well.
    if (FKxGrid->LookupSearch(String(1, Key)) || FKxGrid->PickListComplete(String(1, Key))) {
      Key = 0;
      return;
    }
    TInplaceEditList::KeyPress(Key);
  }
  void TypeCharacter(const String& Typed) {
    if (FKxGrid->LookupSearch(Typed) || FKxGrid->PickListComplete(Typed)) return;
    // Nobody took the character, so its held bytes are replayed to the base editor in order.
    // KeyPress may change its argument, hence the copy K.
    for (Char C : Typed) {
      Char K = C;
      TInplaceEditList::KeyPress(K);
    }
  }
  void Change() override {
    TInplaceEditList::Change();
    FKxGrid->EditChanged(FKxGrid);
  }
  // A lookup list writes the chosen record's key, not its text.
  void CloseUp(bool Accept) override {
    if (!ListVisible() || !FKxGrid->LookupListField()) {
      TInplaceEditList::CloseUp(Accept);
      return;
    }
    // The index is read while the list is still open. Closing with false then keeps the base class
    // from accepting the item's text as the field's value.
    const Integer Index = ListItemIndex();
    TInplaceEditList::CloseUp(false);
    // The record's own key chosen again changes nothing.
    if (Accept && Index >= 0 && Index != FKxGrid->LookupKeyIndex()) FKxGrid->TakeLookupChoice(Index);
  }
  // A lookup list starts at the record's key (texts may repeat).
  Integer ListStartIndex() override {
    return FKxGrid->LookupListField() ? FKxGrid->LookupKeyIndex() : TInplaceEditList::ListStartIndex();
  }
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override {
    TDataSet* DS = FKxGrid->LinkedDataSet();
    // An edit or insert in progress is cancelled, not posted, before the wheel is handled, so
    // unposted values of the record are dropped.
    if (DS && DS->State() != dsBrowse) DS->Cancel();
    return TInplaceEditList::DoMouseWheel(Shift, WheelDelta, MousePos);
  }

 private:
  TKxDBGrid* FKxGrid;
  // Bytes of a character that is not complete yet, kept from one KeyPress call to the next.
  String FPending;
};

TInplaceEdit* TKxDBGrid::CreateEditor() {
  auto* E = new TKxDBGridInplaceEdit(this);
  E->OnGetPickListItems = [this](Integer, Integer, TStrings* Items) {
    // FillLookupList also rebuilds FLookupKeys in the order of the items, which is what lets
    // CloseUp pass a plain list index to TakeLookupChoice.
    if (TField* F = LookupListField()) {
      FillLookupList(F, Items);
      return;
    }
    TColumn* C = SelectedColumn();
    Items->Assign(C ? C->PickList() : nullptr);
  };
  E->OnEditButtonClick = [this](TObject*) { EditButtonClick(); };
  return E;
}

void TKxDBGrid::EditChanged(TObject* Sender) {
  if (OnEditChange) OnEditChange(this);
}

// A missing dataset, column or field counts as read-only. Callers rely on this: after a false
// result they may use the dataset without testing it again.
bool TKxDBGrid::CellReadOnly() const {
  TDataSet* DS = LinkedDataSet();
  TColumn* C = SelectedColumn();
  TField* F = C ? C->Field() : nullptr;
  return GetReadOnly() || !DS || !DS->CanModify() || DataLink()->ReadOnly() || !C || C->GetReadOnly() || !F ||
         F->ReadOnly();
}

// The control is found by name among the components of the grid's owner. The result is null when
// there is no such component or it is not a windowed control.
TWinControl* TKxDBGrid::FindEditControl(TKxDBGridControl* Item) const {
  if (!Item || Item->ControlName.empty() || !GetOwner()) return nullptr;
  return dynamic_cast<TWinControl*>(GetOwner()->FindComponent(Item->ControlName));
}

// True means that the built-in text editor may open. False does not mean that nothing happened: on
// the way a per-field control may have been placed, or FBooleanFieldToEdit set so that the next
// click or key changes the check box.
bool TKxDBGrid::CanEditShow() {
  // Cleared first, so that each early return below leaves no check box ready to be changed.
  FBooleanFieldToEdit = nullptr;
  TColumn* C = SelectedColumn();
  TField* F = C ? C->Field() : nullptr;
  if (!F || !DataLink()->Active()) return false;
  bool Allow = true;
  // The event is asked when the editor is about to appear, not again while it is already visible.
  if (OnShowEditor && !(FInplaceEdit && FInplaceEdit->Visible())) OnShowEditor(this, F, Allow);
  if (!Allow) {
    HideCurrentControl();
    return false;
  }
  if (TKxDBGridControl* Item = FControls->ControlByField(F->FieldName())) {
    TWinControl* Ctl = FindEditControl(Item);
    if (!Ctl) {
      // A missing control would be asked for again on every cell entry.
      Item->FieldName = String();
      throw EQuillDbGridException(Format(RsEKxDBGridControlPropertyNotAssigned, {F->FieldName()}));
    }
    const bool RO = CellReadOnly();
    // A control with a published ReadOnly property is still shown on a read-only cell, just
    // locked. One without it could not be locked, so it is not shown there.
    if (IsPublishedProp(Ctl, "ReadOnly")) {
      SetOrdProp(Ctl, "ReadOnly", RO ? 1 : 0);
    } else if (RO) {
      HideCurrentControl();
      return false;
    }
    FCurrentItem = Item;
    PlaceControl(Ctl, Col(), Row());
    return false;
  }
  HideCurrentControl();
  if (EditWithBoolBox(F)) {
    // ChangeBoolean does nothing without this field, so a read-only check box cannot be changed by
    // mouse or keyboard.
    if (!CellReadOnly()) FBooleanFieldToEdit = F;
    return false;
  }
  if (NotEditableType(F->GetDataType())) return false;
  return TKxExDBGrid::CanEditShow();
}

// ---------------------------------------------------------------------------
// Check boxes
// ---------------------------------------------------------------------------
void TKxDBGrid::ChangeBoolean(Integer Mode) {
  TField* F = FBooleanFieldToEdit;
  TDataSet* DS = LinkedDataSet();
  if (!F || !DS) return;
  DataLink()->Edit();
  // The dataset may refuse to enter edit mode; writing to the field then would fail.
  if (!DataLink()->Editing()) return;
  const TFieldType T = F->GetDataType();
  const bool IsString = T == ftString || T == ftWideString;
  const bool IsBool = T == ftBoolean;
  bool NewValue;
  // Toggling a number treats zero as unchecked: 0 becomes 1, while 1 or 5 becomes 0. With the
  // texts "Y" and "N", a stored "n" becomes "Y" because case is ignored, and an unexpected "x"
  // becomes "N".
  if (Mode == 1) NewValue = true;
  else if (Mode == 2) NewValue = false;
  else if (F->IsNull()) NewValue = false;
  // A string box shows unchecked only for the false text; the toggle
  // follows what shows.
  else if (IsString) NewValue = AnsiSameText(F->AsString(), FStringForFalse);
  else if (IsBool) NewValue = !F->AsBoolean();
  else NewValue = F->AsLargeInt() == 0;
  if (IsString) {
    F->SetAsString(NewValue ? FStringForTrue : FStringForFalse);
  } else if (IsBool) {
    F->SetAsBoolean(NewValue);
  } else {
    F->SetAsInteger(NewValue ? 1 : 0);
  }
  InvalidateCell(Col(), Row());
  // One change uses up the permission. KeyPress obtains it anew through CanEditShow for each key.
  FBooleanFieldToEdit = nullptr;
}

void TKxDBGrid::CellClick(TColumn* Column) {
  FTitleClickCol = -1;
  // The click toggles the box when CanEditShow has already accepted this very field; a click on
  // another column leaves the value alone.
  if (FBooleanFieldToEdit && Column && Column->Field() == FBooleanFieldToEdit) {
    // The strings of a check-box string field come from the event.
    EditWithBoolBox(FBooleanFieldToEdit);
    ChangeBoolean(0);
  }
  TKxExDBGrid::CellClick(Column);
}

void TKxDBGrid::KeyPress(Char& Key) {
  TDataSet* DS = LinkedDataSet();
  TField* F = SelectedField();
  // On a check-box cell every key but Enter, Esc and Tab is handled here and swallowed, so no text
  // editor opens for it.
  if (DS && F && EditWithBoolBox(F) && Key != '\r' && Key != '\x1b' && Key != '\t') {
    CanEditShow();
    // CanEditShow did not release the field, because the cell is read-only or OnShowEditor
    // refused, so the key is dropped.
    if (Key == 0 || FBooleanFieldToEdit != F) {
      Key = 0;
      return;
    }
    switch (Key) {
      case ' ': ChangeBoolean(0); break;
      case '+': case '1': ChangeBoolean(1); break;
      case '-': case '0': case '\b': ChangeBoolean(2); break;
      default: break;
    }
    Key = 0;
    return;
  }
  if (Key == '\r' && PostOnEnterKey && DS && !GetReadOnly() && dsEditModes.Contains(DS->State())) {
    TKxExDBGrid::KeyPress(Key);
    // The state is tested again because handling the key in the base class may already have posted
    // or cancelled. UpdateRecord moves pending editor text into the fields before CheckBrowseMode
    // ends the edit.
    if (dsEditModes.Contains(DS->State())) {
      DataLink()->UpdateRecord();
      DS->CheckBrowseMode();
    }
    Key = 0;
    return;
  }
  // Either key gives the configured decimal separator, so a numeric keypad's point also works
  // where the separator is a comma.
  if (F && F->GetDataType() == ftFloat && (Key == ',' || Key == '.')) Key = FormatSettings.DecimalSeparator;
  TKxExDBGrid::KeyPress(Key);
  if (!EditorMode()) Key = 0;
}

// ---------------------------------------------------------------------------
// Typing in the editor
// ---------------------------------------------------------------------------
bool TKxDBGrid::LookupSearch(const String& Typed) {
  TField* F = SelectedField();
  TDataSet* DS = LinkedDataSet();
  if (!F || !DS || F->FieldKind() != fkLookup || !FInplaceEdit || !IsSearchKey(Typed) || CellReadOnly())
    return false;
  TDataSet* LDS = F->GetLookupDataSet();
  if (!LDS || !LDS->Active()) return false;
  const String Text = AnsiUpperCase(FInplaceEdit->GetText());
  // The typed part is valid only while the editor's text still begins with it. After a move to a
  // record with another text the search starts afresh.
  if (!StartsStr(AnsiUpperCase(FWord), Text)) FWord = String();
  String Word = FWord;
  if (Typed == "\b") Word = detail::WithoutLastChar(Word);
  else Word += Typed;
  // Locate moves the lookup dataset's cursor, so controls attached to it are kept from following
  // each step.
  LDS->DisableControls();
  try {
    // With FWord "Be" and the key "r", "Ber" is looked for. If no record starts with it, FWord
    // stays "Be" and the key has no effect.
    if (!Word.empty() &&
        LDS->Locate(F->GetLookupResultField(), Variant(Word), TLocateOptions{loCaseInsensitive, loPartialKey})) {
      DataLink()->Edit();
      // The lookup may join on several key fields ("A;B").
      std::vector<TField*> Keys;
      DS->GetFieldList(Keys, F->GetKeyFields());
      // The key fields are what is stored; the lookup field merely follows them. They are written
      // together or not at all, so one unmodifiable key field leaves all of them unchanged.
      if (!Keys.empty() && std::all_of(Keys.begin(), Keys.end(), [](TField* K) { return K->GetCanModify(); }))
        DS->SetFieldValue(F->GetKeyFields(), LDS->FieldValues(F->GetLookupKeyFields()));
      FWord = Word;
      const String Shown = LDS->FieldByName(F->GetLookupResultField())->AsString();
      FInplaceEdit->SetText(Shown);
      // The untyped rest is selected: for "Ber" and "Berlin" the selection starts at 3 and is 3
      // long. The sizes count bytes of the string.
      FInplaceEdit->SetSelStart(Integer(FWord.size()));
      FInplaceEdit->SetSelLength(Integer(Shown.size() - FWord.size()));
    } else if (Word.empty()) {
      // Backspace removed the last typed character. The search restarts, while the field and the
      // shown text stay as they are.
      FWord = String();
    }
  } catch (const Exception&) {
    // A failing search leaves the cell as it was.
  }
  LDS->EnableControls();
  return true;
}

// Returns the selected field if it can offer a drop-down of lookup records whose choice can be
// stored, otherwise null. The list code uses it as its common gate, so filling, preselecting and
// accepting agree on when a lookup list applies.
TField* TKxDBGrid::LookupListField() {
  TColumn* C = SelectedColumn();
  TField* F = SelectedField();
  if (!C || !F || F->FieldKind() != fkLookup || C->GetButtonStyle() != cbsAuto || C->GetReadOnly()) return nullptr;
  TDataSet* LDS = F->GetLookupDataSet();
  if (!LDS || !LDS->Active() || CellReadOnly()) return nullptr;
  std::vector<TField*> Keys;
  // LinkedDataSet() is not null here, since CellReadOnly above reports a missing dataset as
  // read-only.
  LinkedDataSet()->GetFieldList(Keys, F->GetKeyFields());
  if (Keys.empty() || !std::all_of(Keys.begin(), Keys.end(), [](TField* K) { return K->GetCanModify(); }))
    return nullptr;
  return F;
}

TEditStyle TKxDBGrid::GetEditStyle(Integer ACol, Integer ARow) {
  const TEditStyle S = TKxExDBGrid::GetEditStyle(ACol, ARow);
  // LookupListField judges the selected column, so its answer holds for the current cell alone. A
  // style other than the simple one from the base class is kept.
  if (S != esSimple || ACol != Col() || ARow != Row()) return S;
  return LookupListField() ? esPickList : S;
}

void TKxDBGrid::FillLookupList(TField* F, TStrings* Items) {
  TDataSet* LDS = F->GetLookupDataSet();
  Items->BeginUpdate();
  Items->Clear();
  FLookupKeys.clear();
  LDS->DisableControls();
  try {
    // The loop runs through the whole lookup dataset, so its position is saved and afterwards
    // restored if the bookmark is still valid.
    TBookmark Keep = LDS->GetBookmark();
    for (LDS->First(); !LDS->Eof(); LDS->Next()) {
      Items->Add(LDS->FieldByName(F->GetLookupResultField())->AsString());
      FLookupKeys.push_back(LDS->FieldValues(F->GetLookupKeyFields()));
    }
    if (LDS->BookmarkValid(Keep)) LDS->GotoBookmark(Keep);
    LDS->FreeBookmark(Keep);
  } catch (...) {
    LDS->EnableControls();
    Items->EndUpdate();
    throw;
  }
  LDS->EnableControls();
  Items->EndUpdate();
}

namespace {
// Whether two key values (one value, or an array for several key fields)
// are the same.
bool KxSameLookupKey(const Variant& A, const Variant& B) {
  try {
    if (VarIsArray(A) || VarIsArray(B)) {
      // A single value and an array never match. Arrays need equal bounds and are then compared
      // element by element, so {1, "A"} and {1, "B"} differ at the second element.
      if (!VarIsArray(A) || !VarIsArray(B)) return false;
      const Integer Lo = VarArrayLowBound(A, 1), Hi = VarArrayHighBound(A, 1);
      if (VarArrayLowBound(B, 1) != Lo || VarArrayHighBound(B, 1) != Hi) return false;
      for (Integer I = Lo; I <= Hi; ++I)
        if (!KxSameLookupKey(VarArrayGet(A, {I}), VarArrayGet(B, {I}))) return false;
      return true;
    }
    // Null equals null alone. Values that cannot be compared and raise an exception count as
    // different.
    if (VarIsNull(A) || VarIsNull(B)) return VarIsNull(A) && VarIsNull(B);
    return VarSameValue(A, B);
  } catch (const Exception&) {
    return false;
  }
}
}  // namespace

// Position of the record's key in the list as FillLookupList last filled it, or -1 for no key or
// no match. If a key occurs twice, the first entry is returned.
Integer TKxDBGrid::LookupKeyIndex() {
  TField* F = LookupListField();
  if (!F) return -1;
  const Variant Key = LinkedDataSet()->FieldValues(F->GetKeyFields());
  if (VarIsNull(Key) || VarIsEmpty(Key)) return -1;
  for (size_t I = 0; I < FLookupKeys.size(); ++I)
    if (KxSameLookupKey(FLookupKeys[I], Key)) return Integer(I);
  return -1;
}

void TKxDBGrid::TakeLookupChoice(Integer Index) {
  TField* F = LookupListField();
  if (!F || Index < 0 || Index >= Integer(FLookupKeys.size())) return;
  // A copy, so the chosen key stays valid even if entering edit mode causes the list to be filled
  // again.
  const Variant Key = FLookupKeys[size_t(Index)];
  if (!DataLink()->Edit()) return;
  LinkedDataSet()->SetFieldValue(F->GetKeyFields(), Key);
  if (FInplaceEdit) {
    // The editor still holds the old text; after the key is written, the lookup field supplies the
    // new one.
    FInplaceEdit->SetText(F->GetDisplayText());
    FInplaceEdit->SelectAll();
  }
}

bool TKxDBGrid::PickListComplete(const String& Typed) {
  TColumn* C = SelectedColumn();
  TField* F = C ? C->Field() : nullptr;
  // Backspace is left out, because completion would put back at once what it had just removed.
  if (!F || F->FieldKind() != fkData || !FInplaceEdit || C->PickList()->Count() == 0 || !IsSearchKey(Typed) ||
      Typed == "\b" || CellReadOnly())
    return false;
  // The text as it would read with the key typed over the selection.
  const String Text = FInplaceEdit->GetText();
  // The selection is clamped to the text so that the substr calls stay in range.
  const size_t SS = size_t(std::clamp(FInplaceEdit->GetSelStart(), 0, Integer(Text.size())));
  const size_t SL = size_t(std::clamp(FInplaceEdit->GetSelLength(), 0, Integer(Text.size() - SS)));
  // With "Green" in the editor, "een" selected and "e" typed, this gives "Gr" + "e" = "Gre".
  // "Green" matches again and just "en" remains selected.
  const String Prospect = Text.substr(0, SS) + Typed + Text.substr(SS + SL);
  TStrings* Items = C->PickList();
  for (Integer I = 0; I < Items->Count(); ++I) {
    const String Item = Items->Strings(I);
    if (!StartsText(Prospect, Item)) continue;
    // The first matching item wins. If the record cannot be edited, false lets the key continue on
    // its normal way.
    if (!CanEditModify()) return false;
    FInplaceEdit->SetText(Item);
    F->SetAsString(Item);
    FInplaceEdit->SetSelStart(Integer(Prospect.size()));
    FInplaceEdit->SetSelLength(Integer(Item.size() - Prospect.size()));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Per-field controls
// ---------------------------------------------------------------------------
void TKxDBGrid::PlaceControl(TWinControl* Control, Integer ACol, Integer ARow) {
  TDataSet* DS = LinkedDataSet();
  if (!Control || GetReadOnly() || !Control->GetEnabled() || !DS || !DS->CanModify()) {
    HideCurrentControl();
    return;
  }
  // Runs once per placement. A repeated call for the same control just moves it, keeping the
  // window procedure, value and bookmark saved earlier; saving the procedure again would store the
  // grid's own hook as the old one.
  if (Control != FCurrentControl) {
    HideCurrentControl();
    FCurrentControl = Control;
    FOldControlProc = Control->WindowProc;
    Control->WindowProc = [this](TMessage& M) { ControlWndProc(M); };
    // Asks for notice when the control is destroyed, since the grid keeps a plain pointer to it.
    Control->FreeNotification(this);
    TField* F = FCurrentItem ? DS->FindField(FCurrentItem->FieldName) : nullptr;
    FControlOldValue = F ? F->GetValue() : Null();
    FControlOldRecord = DS->GetBookmark();
  }
  TKxDBGridControl* Item = FCurrentItem;
  // The design size is taken before SetBounds changes the control for the first time; later its
  // current size would just be that of some cell.
  if (Item && Item->DesignWidth == 0 && Item->DesignHeight == 0) {
    Item->DesignWidth = Control->GetWidth();
    Item->DesignHeight = Control->GetHeight();
  }
  // The control becomes a sibling of the grid, which is why its position is converted below from
  // grid to parent coordinates.
  if (GetParent() && Control->GetParent() != GetParent()) Control->SetParent(GetParent());
  TRect Cell = CellRect(ACol, ARow);
  TRect B;
  if (Cell.Width() > 0 && Cell.Height() > 0) {
    Integer W = Cell.Width(), H = Cell.Height();
    const Integer DW = Item ? Item->DesignWidth : Control->GetWidth();
    const Integer DH = Item ? Item->DesignHeight : Control->GetHeight();
    const TKxDBGridControlSize Fit = Item ? Item->FitCell : fcCellSize;
    // With a cell of 80 x 18 and a design size of 120 x 21, the control becomes 120 x 21.
    if (Fit == fcBiggest) {
      W = std::max(W, DW);
      H = std::max(H, DH);
    } else if (Fit == fcDesignSize) {
      W = Control->GetWidth();
      H = Control->GetHeight();
    }
    Integer X = Cell.Left, Y = Cell.Top;
    // Keeps the control inside the client area: with a client width of 300, a cell at 250 and W
    // 80, X becomes 220. If W is 400, X would be -100 and is then raised to 0, so the left edge
    // stays visible.
    if (X + W > GetClientWidth()) X = GetClientWidth() - W;
    if (Y + H > GetClientHeight()) Y = GetClientHeight() - H;
    X = std::max(0, X);
    Y = std::max(0, Y);
    TPoint P(X, Y);
    if (GetParent()) P = GetParent()->ScreenToClient(ClientToScreen(P));
    B = TRect(P.X, P.Y, P.X + W, P.Y + H);
  }
  Control->SetBounds(B.Left, B.Top, B.Width(), B.Height());
  Control->BringToFront();
  Control->Show();
  TCustomForm* Form = GetParentForm(this);
  // SetFocus raises an exception for a window that cannot take the focus, so visibility is tested
  // up to the form.
  if (GetVisible() && Control->GetVisible() && GetParent() && GetParent()->GetVisible() && Form &&
      Form->GetVisible() && Control->CanFocus()) {
    const TDBGridOptions Saved = GetOptions();
    // Focus leaves the grid for the control, which must not count as leaving the record:
    // dgCancelOnExit would cancel a newly inserted one. Afterwards just this option is put back,
    // and only if it was set.
    TKxExDBGrid::SetOptions(TKxExDBGrid::GetOptions() - TDBGridOptions{dgCancelOnExit});
    try {
      Control->SetFocus();
    } catch (...) {
      TKxExDBGrid::SetOptions(TKxExDBGrid::GetOptions() + (Saved * TDBGridOptions{dgCancelOnExit}));
      throw;
    }
    TKxExDBGrid::SetOptions(TKxExDBGrid::GetOptions() + (Saved * TDBGridOptions{dgCancelOnExit}));
  }
}

// Runs the form's key preview and the control's OnKeyPress for a character
// typed into a placed control; false when one of them swallowed it.
bool TKxDBGrid::PreviewControlKey(TWinControl* Control, TMessage& Msg) {
  // The control's own key events, run as the framework runs them: the keys
  // the grid acts on are ASCII, one byte each.
  bool (TWinControl::*const KeyPressEvent)(char32_t&) = &TKxDBGrid::DoKeyPressEvent;
  char32_t C = char32_t(Byte(Msg.WParam));
  if (!C || !(Control->*KeyPressEvent)(C)) return false;
  if (C >= 0x80) {
    // A handler put a character of several bytes in place of the key: it is
    // typed into the control, and the grid has nothing to act on.
    TKeyPreviewMute Mute(Control);
    // Each byte comes back through ControlWndProc. None of them is Enter, Tab or Esc, so they go
    // straight on to the control, and the mute keeps the handlers from seeing them again.
    for (Char B : TypedCharText(C)) SendMessage(Control->GetHandle(), WM_CHAR, WPARAM(Byte(B)), 0);
    return false;
  }
  // The handlers may have replaced the key, so the message is updated for ControlWndProc, which
  // reads it again, and for the control.
  Msg.WParam = WPARAM(C);
  reinterpret_cast<TWMKey&>(Msg).CharCode = Word(C);
  return true;
}

// Whether the dataset stands on the record the control was placed on (an
// inserted record has no bookmark until it is posted).
bool TKxDBGrid::IsControlRecord(TDataSet* DS) const {
  const TBookmark Here = DS->GetBookmark();
  // Two empty bookmarks are taken as the same, not yet posted record; one empty and one set are
  // different records.
  if (Here.empty() || FControlOldRecord.empty()) return Here.empty() && FControlOldRecord.empty();
  return DS->CompareBookmarks(Here, FControlOldRecord) == 0;
}

void TKxDBGrid::RestoreControlProc() {
  if (FCurrentControl && FOldControlProc) FCurrentControl->WindowProc = FOldControlProc;
  FOldControlProc = nullptr;
}

void TKxDBGrid::HideCurrentControl() {
  TWinControl* C = FCurrentControl;
  if (!C) return;
  // The hook is removed and the fields are cleared before any message is sent. Losing the focus
  // and hiding can lead back into this method, which then finds no current control and returns.
  RestoreControlProc();
  FCurrentControl = nullptr;
  FCurrentItem = nullptr;
  // A control being destroyed must be neither messaged nor hidden; forgetting it is enough.
  if (C->ComponentState().Contains(csDestroying)) return;
  C->RemoveFreeNotification(this);
  if (C->HandleAllocated()) SendMessage(C->GetHandle(), WM_KILLFOCUS, 0, 0);
  C->Hide();
}

void TKxDBGrid::CloseControl() {
  TWinControl* C = FCurrentControl;
  if (!C) return;
  if (!GetVisible() || !C->HandleAllocated() || !C->Focused()) {
    HideCurrentControl();
    return;
  }
  // Moving the focus to the grid first lets the control's exit handling run while it is still
  // placed.
  if (CanFocus()) SetFocus();
  // If the control kept the focus, its exit was refused. Abort raises a silent exception, so the
  // caller's following steps, such as posting or moving on, do not take place.
  if (C->Focused()) Abort();
  HideCurrentControl();
}

void TKxDBGrid::ControlWndProc(TMessage& Msg) {
  TWinControl* C = FCurrentControl;
  // Local copies are needed because closing the control clears these fields while its message is
  // still being handled.
  TWndMethod Old = FOldControlProc;
  if (!C || !Old) return;
  TKxDBGridControl* Item = FCurrentItem;
  TDataSet* DS = LinkedDataSet();
  switch (Msg.Msg) {
    case WM_KEYDOWN: {
      const Word Key = Word(Msg.WParam);
      const TShiftState Shift = KeyboardStateToShiftState();
      if ((Key == VK_UP || Key == VK_DOWN) && Item && Item->LeaveOnUpDownKey && !Shift.Contains(ssShift) &&
          !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
        CloseControl();
        if (DS) DS->CheckBrowseMode();
        // The key is posted rather than sent, so the grid moves to the next row after this message
        // has been finished.
        PostMessage(GetHandle(), WM_KEYDOWN, Msg.WParam, Msg.LParam);
        return;
      }
      break;
    }
    case WM_CHAR: {
      const bool Leaves = PostOnEnterKey || (Item && Item->LeaveOnEnterKey);
      Char Key = Char(Msg.WParam);
      // The form's key preview and the control's OnKeyPress see the keys the
      // grid acts on first; they may change or swallow them. A key they have
      // seen reaches the control without them.
      if ((Key == '\r' && Leaves) || Key == '\t' || Key == '\x1b') {
        if (!PreviewControlKey(C, Msg)) return;
        // The handlers may have turned the key into another one, so it is tested anew below; one
        // that no longer matches is passed on to the control.
        Key = Char(Msg.WParam);
      } else {
        break;
      }
      auto PassOn = [&] {
        TKeyPreviewMute Mute(C);
        Old(Msg);
      };
      if (Key == '\r' && Leaves) {
        CloseControl();
        // LeaveOnEnterKey alone closes the control and leaves the record in edit mode;
        // PostOnEnterKey also ends the edit.
        if (PostOnEnterKey && DS) DS->CheckBrowseMode();
        return;
      }
      if (Key == '\t') {
        CloseControl();
        PostMessage(GetHandle(), WM_KEYDOWN, VK_TAB, 0);
        return;
      }
      if (Key == '\x1b') {
        TField* F = Item ? (DS ? DS->FindField(Item->FieldName) : nullptr) : nullptr;
        // The order matters: the control handles Esc, then it is closed, and the old value is
        // written last, because closing may still store the control's content in the field.
        PassOn();
        CloseControl();
        // The value the field had when the control was placed, and only on
        // that record: the dataset may have moved under the control since.
        const Variant Before = FControlOldValue;
        if (F && DS && IsControlRecord(DS) && !VarSameValue(Before, F->GetValue())) {
          // The edit may already have ended while the control was closing, so edit mode is entered
          // again for the restore.
          if (!dsEditModes.Contains(DS->State())) DS->Edit();
          F->SetValue(Before);
        }
        return;
      }
      PassOn();
      return;
    }
    case WM_GETDLGCODE:
      Old(Msg);
      // Added to the control's own answer, so that dialog navigation does not take the arrow and
      // Tab keys before they reach this procedure.
      if (Item && Item->LeaveOnUpDownKey) Msg.Result |= DLGC_WANTARROWS | DLGC_WANTTAB;
      return;
    case CM_EXIT:
      Old(Msg);
      // The control's exit handling runs first and may itself have closed the control or placed
      // another one, which must not be hidden here.
      if (FCurrentControl == C) HideCurrentControl();
      return;
    default: break;
  }
  Old(Msg);
}

}  // namespace kx
