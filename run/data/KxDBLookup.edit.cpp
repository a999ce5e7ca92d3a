// The lookup edit and its drop-down list.
#include "KxDBLookup.h"
#include "KxDBPublished.internal.h"
#include "KxData.internal.h"

#include <algorithm>

#include "vcl/Forms.h"

namespace kx {

namespace {
// Sets a flag for a scope.
struct TFlagScope {
  bool& F;
  explicit TFlagScope(bool& Flag) : F(Flag) { F = true; }
  // The flag is cleared, not put back to its earlier value, so an inner scope on the same flag
  // would end the outer guard early. PopupChange tests the flag before it opens a scope for this
  // reason.
  ~TFlagScope() { F = false; }
};
}  // namespace

// ---------------------------------------------------------------------------
// TKxPopupDataWindow
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxPopupDataWindow, TKxPopupDataList, nullptr, (void)0)

TKxPopupDataWindow::TKxPopupDataWindow(TComponent* AOwner, TKxDBLookupEdit* Editor)
    : TKxPopupDataList(AOwner), FEditor(Editor) {
  FVisible = true;
  SetBorderStyle(bsNone);
}

// The inherited style bits are replaced outright, so border or popup bits set by the base don't
// survive. WS_CHILD needs a parent window, which the TKxLookupEditPopup constructor supplies
// through SetParent.
void TKxPopupDataWindow::CreateParams(TCreateParams& P) {
  TKxDBLookupList::CreateParams(P);
  // It lives inside the drop-down window rather than being one itself.
  P.Style = WS_CHILD | WS_VSCROLL;
  P.ExStyle = 0;
}

// The list doesn't hide itself; it passes the request to the window that holds it. Once the
// handler is cleared, the call does nothing.
void TKxPopupDataWindow::CloseUp(bool Accept) {
  if (OnCloseUpRequest) OnCloseUpRequest(this, Accept);
}

void TKxPopupDataWindow::InvalidateEditor() {
  if (!FEditor || !FEditor->HandleAllocated()) return;
  TRect R = FEditor->GetClientRect();
  // Leaves the button and two more pixels out of the repaint. With a client width of 121 and a
  // button of 21, the right edge becomes 121 - 23 = 98.
  R.Right -= FEditor->GetButtonWidth() + 2;
  InvalidateRect(FEditor->Handle(), &R, false);
}

// The inherited click runs first, so the value tested and the text copied are those it leaves
// behind. Nothing is copied while the edit is guarded or doesn't allow a text change, but the edit
// is repainted either way.
void TKxPopupDataWindow::Click() {
  TKxPopupDataList::Click();
  if (!ValueIsEmpty(FValue) && !FValue.empty() && !FEditor->ChangeGuarded() && FEditor->TextChangeAllowed()) {
    FEditor->SetGuarded(true);
    struct TDone {
      TKxDBLookupEdit* E;
      // Done in a destructor so that the guard is lifted even if SetText or SelectAll throws.
      ~TDone() { E->SetGuarded(false); }
    } Done{FEditor};
    FEditor->SetText(FDisplayValue);
    if (FEditor->GetAutoSelect()) FEditor->SelectAll();
  }
  InvalidateEditor();
}

void TKxPopupDataWindow::KeyPress(Char& Key) {
  TKxPopupDataList::KeyPress(Key);
  InvalidateEditor();
}

// Without a handler the result is no picture and a zero margin. The handler receives the edit as
// its sender, not this inner list.
TGraphic* TKxPopupDataWindow::GetPicture(bool, bool Empty, Integer& TextMargin) {
  TextMargin = 0;
  TGraphic* G = nullptr;
  if (FEditor->OnGetImage) FEditor->OnGetImage(FEditor, Empty, G, TextMargin);
  return G;
}

// Matches the list to its display text. The key is read only after LocateDisplay succeeds; with no
// match the dataset goes to its first record, yet the value stays empty, so that record doesn't
// count as chosen.
void TKxPopupDataWindow::DisplayValueChanged() {
  if (FLockPosition) return;
  if (!FListActive) FValue = FEmptyValue;
  else if (LocateDisplay()) FValue = FKeyField->AsString();
  else {
    ListDataSet()->First();
    FValue = FEmptyValue;
  }
  ListDataChanged();
}

// Releasing the left button inside the client area accepts the choice, and releasing it outside
// cancels. Other buttons leave the list open.
void TKxPopupDataWindow::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxPopupDataList::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft) CloseUp(PtInRect(GetClientRect(), TPoint(X, Y)));
}

VCL_CLASS_EX(TKxLookupEditPopup, TKxPopupWindow, nullptr, (void)0)

TKxLookupEditPopup::TKxLookupEditPopup(TComponent* AOwner, TKxDBLookupEdit* Editor) : TKxPopupWindow(AOwner) {
  FList = new TKxPopupDataWindow(this, Editor);
  FList->SetParent(this);
  FList->SetAlign(alClient);
  // The lambda holds a bare pointer to this window, so it must not be called once the window is
  // being destroyed.
  FList->OnCloseUpRequest = TKxPopupCloseUpEvent([this](TObject*, bool Accept) { CloseUp(Accept); });
}

// ---------------------------------------------------------------------------
// TKxDBLookupEdit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBLookupEdit, TKxCustomComboEdit, &DefaultFactory<TKxDBLookupEdit>, {
  Published<TKxDBLookupEdit>(Rec)
      .Prop("DropDownCount", &TKxDBLookupEdit::GetDropDownCount, &TKxDBLookupEdit::SetDropDownCount)
      .Default(8)
      .Prop("DropDownWidth", &TKxDBLookupEdit::GetDropDownWidth, &TKxDBLookupEdit::SetDropDownWidth)
      .Default(0)
      .Prop("PopupOnlyLocate", &TKxDBLookupEdit::GetPopupOnlyLocate, &TKxDBLookupEdit::SetPopupOnlyLocate)
      .Default(true)
      .Prop("LookupSource", &TKxDBLookupEdit::GetLookupSource, &TKxDBLookupEdit::SetLookupSource)
      .Prop("LookupField", &TKxDBLookupEdit::GetLookupField, &TKxDBLookupEdit::SetLookupField)
      .Prop("LookupDisplay", &TKxDBLookupEdit::GetLookupDisplay, &TKxDBLookupEdit::SetLookupDisplay)
      .Prop("LookupDisplayIndex", &TKxDBLookupEdit::GetLookupDisplayIndex, &TKxDBLookupEdit::SetLookupDisplayIndex)
      .Default(0)
      .Prop("ListStyle", &TKxDBLookupEdit::GetListStyle, &TKxDBLookupEdit::SetListStyle)
      .Default(lsFixed)
      .Prop("FieldsDelimiter", &TKxDBLookupEdit::GetFieldsDelimiter, &TKxDBLookupEdit::SetFieldsDelimiter)
      .Default(',')
      .Prop("UseRecordCount", &TKxDBLookupEdit::GetUseRecordCount, &TKxDBLookupEdit::SetUseRecordCount)
      .Default(false)
      .Prop("OnGetImage", &TKxDBLookupEdit::OnGetImage)
      .Prop("OnDropDown", &TKxDBLookupEdit::OnDropDown)
      .Prop("OnCloseUp", &TKxDBLookupEdit::OnCloseUp)
      // The edit's own settings.
      .Prop("Alignment", &TKxDBLookupEdit::GetAlignment, &TKxDBLookupEdit::SetAlignment)
      .Default(taLeftJustify)
      .Prop("AutoSelect", &TKxDBLookupEdit::GetAutoSelect, &TKxDBLookupEdit::SetAutoSelect)
      .Default(true)
      .Prop("ButtonFlat", &TKxDBLookupEdit::GetButtonFlat, &TKxDBLookupEdit::SetButtonFlat)
      .Default(false)
      .Prop("ButtonHint", &TKxDBLookupEdit::GetButtonHint, &TKxDBLookupEdit::SetButtonHint)
      .Prop("ButtonWidth", &TKxDBLookupEdit::GetButtonWidth, &TKxDBLookupEdit::SetButtonWidth)
      .Default(21)
      .Prop("ClickKey", &TKxDBLookupEdit::GetClickKey, &TKxDBLookupEdit::SetClickKey)
      .Default(32808)
      .Prop("DirectInput", &TKxDBLookupEdit::GetDirectInput, &TKxDBLookupEdit::SetDirectInput)
      .Default(true)
      .Prop("EditMask", &TKxDBLookupEdit::GetEditMask, &TKxDBLookupEdit::SetEditMask)
      .Prop("MaxLength", &TKxDBLookupEdit::GetMaxLength, &TKxDBLookupEdit::SetMaxLength)
      .Default(0)
      .Prop("PopupAlign", &TKxDBLookupEdit::GetPopupAlign, &TKxDBLookupEdit::SetPopupAlign)
      .Default(epaRight)
      .Prop("ReadOnly", &TKxDBLookupEdit::GetReadOnly, &TKxDBLookupEdit::SetReadOnly)
      .Default(false)
      .Prop("TabStop", &TKxDBLookupEdit::GetTabStop, &TKxDBLookupEdit::SetTabStop)
      .Default(true)
      .Prop("Cursor", &TKxDBLookupEdit::GetCursor, &TKxDBLookupEdit::SetCursor)
      .Type(TypeInfoCursor())
      .Default(crIBeam)
      .Prop("ParentColor", &TKxDBLookupEdit::GetParentColor, &TKxDBLookupEdit::SetParentColor)
      .Default(false)
      .Prop("OnButtonClick", &TKxDBLookupEdit::OnButtonClick)
      .Prop("OnChange", &TKxDBLookupEdit::OnChange);
  Published<TKxDBLookupEdit> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
  dbctl::PublishFlatLook<TKxDBLookupEdit>(Rec, false);
})

TKxDBLookupEdit::TKxDBLookupEdit(TComponent* AOwner) : TKxCustomComboEdit(AOwner) {
  // The edit owns the popup, and FList is only a shortcut to the list inside it, so FList must not
  // be deleted separately.
  FHost = new TKxLookupEditPopup(this, this);
  FList = FHost->List();
  SetPopup(FHost);
  SetImageKind(ikDropDown);
  // Alt+Down is 32768 + 40 = 32808, the default published for ClickKey. The two must be changed
  // together.
  SetClickKey(ShortCut(VK_DOWN, TShiftState{ssAlt}));
}

// The popup is still alive here, as owned components are freed later by the base destructor.
// Clearing the handler now stops the list from calling back during that teardown.
TKxDBLookupEdit::~TKxDBLookupEdit() { FList->OnCloseUpRequest = nullptr; }

void TKxDBLookupEdit::ShowPopup(const TPoint& Origin) { FHost->Show(Origin); }

void TKxDBLookupEdit::HidePopup() { FHost->Hide(); }

void TKxDBLookupEdit::PopupDropDown(bool DisableEdit) {
  (void)DisableEdit;
  if (!GetReadOnly() && !GetPopupVisible()) {
    // Fired before the settings below are read, so a handler can still change the width, row
    // count, colour or font for this opening.
    if (OnDropDown) OnDropDown(this);
    FList->SetColor(GetColor());
    FList->SetFont(GetFont());
    // A positive setting is the exact width, a negative one takes the wider of edit and list, and
    // zero follows the edit. With an edit of 120 and a list of 200, settings of 150, -1 and 0 give
    // 150, 200 and 120.
    Integer W = FDropDownWidth > 0 ? FDropDownWidth
                : FDropDownWidth < 0 ? std::max(Width(), FList->GetWindowWidth())
                                     : Width();
    FList->SetReadOnly(GetReadOnly());
    FList->SetRowCount(FDropDownCount);
    FHost->SetBounds(FHost->Left(), FHost->Top(), W, FList->Height() + 2);
  }
  // The starting point against which AcceptPopup decides whether anything changed.
  FOldValue = VarToStr(GetPopupValue());
  TKxCustomComboEdit::PopupDropDown(false);
}

// Falls back to the edit's own text when the list has no value, so typed text that matches no
// record isn't lost.
Variant TKxDBLookupEdit::GetPopupValue() {
  if (!FList->ValueIsEmpty(FList->GetValue())) return Variant(FList->GetDisplayValue());
  return Variant(GetText());
}

void TKxDBLookupEdit::SetPopupValue(const Variant& Value) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) FList->SetValue(FList->GetEmptyValue());
  else FList->SetDisplayValue(VarToStr(Value));
  // Read back rather than copied from Value, so that the baseline has the same form as later
  // results of GetPopupValue.
  FOldValue = VarToStr(GetPopupValue());
}

bool TKxDBLookupEdit::AcceptPopup(Variant& Value) {
  // Compared before OnCloseUp runs, so the handler can't influence the result.
  bool Changed = VarToStr(Value) != FOldValue;
  if (OnCloseUp) OnCloseUp(this);
  return Changed;
}

void TKxDBLookupEdit::PopupChange() {
  // The first bytes of a typed character are no text to complete yet.
  if (detail::EndsInsideChar(GetText())) return;
  // The skip request lasts for one change only and is used up here, whichever of the three
  // conditions caused the return.
  if (FChanging || FSkipCompletion || GetReadOnly()) {
    FSkipCompletion = false;
    return;
  }
  TFlagScope Guard(FChanging);
  String S = GetText();
  // The typed length is kept because SetText replaces the text. If "Be" finds "Berlin", the
  // selection starts at 2 and covers 6 - 2 = 4, leaving "rlin" selected for the next key to
  // overwrite.
  Integer L = static_cast<Integer>(S.size());
  if (FList->SearchText(S)) {
    SetText(FList->GetDisplayValue());
    SetSelStart(L);
    SetSelLength(static_cast<Integer>(GetText().size()) - L);
  } else {
    // The typed text stays as it is; only the list's key is dropped, so an earlier match doesn't
    // linger.
    FList->SetValueKey(FList->GetEmptyValue());
  }
}

void TKxDBLookupEdit::Change() {
  if (FPopupOnlyLocate || GetPopupVisible()) {
    TKxCustomComboEdit::Change();
    return;
  }
  PopupChange();
  // Goes past TKxCustomComboEdit::Change on purpose of order: completion has already run above, so
  // change handling sees the completed text.
  TKxExCustomMaskEdit::Change();
}

void TKxDBLookupEdit::KeyDown(Word& Key, TShiftState Shift) {
  bool Step = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN;
  if (Step && GetPopupVisible()) {
    FList->KeyDown(Key, Shift);
    // The list has handled the key, so the inherited handler and the tests below must not act on
    // it again.
    Key = 0;
  }
  TKxCustomComboEdit::KeyDown(Key, Shift);
  // Without this, Backspace on "Berlin" with "rlin" selected would leave "Be", which would at once
  // be completed to "Berlin" again.
  FSkipCompletion = GetSelLength() > 0 || Key == VK_BACK;
  // Only unmodified arrows step through records, which keeps Alt+Down free for opening the list.
  if (!GetPopupVisible() && (Key == VK_UP || Key == VK_DOWN) && Shift.Empty() && TextChangeAllowed()) {
    // The hidden list steps to the neighbouring record; its click writes
    // that record's text into the edit.
    FList->KeyDown(Key, Shift);
    if (!FList->ValueIsEmpty(FList->GetValue())) Key = 0;
  }
}

void TKxDBLookupEdit::KeyPress(Char& Key) {
  TKxCustomComboEdit::KeyPress(Key);
  // Worked out again because the character message follows KeyDown, and this later result is the
  // one the text change sees.
  FSkipCompletion = GetSelLength() > 0 || Key == '\b';
}

// Reading the value has a side effect: the list is first set to the edit's current text.
String TKxDBLookupEdit::GetLookupValue() {
  FList->SetDisplayValue(GetText());
  return FList->GetValue();
}

void TKxDBLookupEdit::SetLookupValue(const String& V) {
  FList->SetValue(V);
  // The guard keeps PopupChange from treating the text written here as typing and completing it.
  TFlagScope Guard(FChanging);
  SetText(V.empty() ? String() : FList->GetDisplayValue());
}

}  // namespace kx
