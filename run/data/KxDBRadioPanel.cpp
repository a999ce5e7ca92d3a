/*
 * Shows one field as radio buttons laid out in columns and gives the field the value of the
 * checked one. A new field value comes in through DataChange and SetValue, which checks the
 * matching button; a user's click passes CNCommand, ButtonClick and Click, which stores the value
 * and marks the link modified, and UpdateData later hands that value to the field. FButtons and
 * FItems share their indexes, so UpdateButtons must follow a change of the items. FUpdating marks
 * checks made by the code rather than the user, FReading holds back button work during streaming,
 * and FInSetValue stops Click from acting inside SetValue.
 */
#include "KxDBRadioPanel.h"

#include <algorithm>

#include "KxDBControls.h"
#include "KxDBControls.internal.h"
#include "KxDBPublished.internal.h"

namespace kx {

using namespace dbctl;

namespace {
constexpr Integer MaxColumns = 16;
}

// ---------------------------------------------------------------------------
// TGroupButton
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TGroupButton, TRadioButton, nullptr, (void)0)

TGroupButton::TGroupButton(TKxDBRadioPanel* APanel) : TRadioButton(APanel), FPanel(APanel) {}

// The button takes itself off the panel's list. The panel's loops that delete the last button
// until the count fits depend on this: without it they would delete the same pointer again.
TGroupButton::~TGroupButton() {
  if (FPanel) {
    auto& B = FPanel->FButtons;
    B.erase(std::remove(B.begin(), B.end(), this), B.end());
  }
}

// A notification that arrives while a click is still being handled is dropped, and one that is no
// click goes straight to the base class. An exception raised by the click is shown here and does
// not travel on through the message dispatch.
void TGroupButton::CNCommand(TWMCommand& M) {
  if (FHandlingClick) return;
  if (M.NotifyCode != BN_CLICKED && M.NotifyCode != BN_DBLCLK) {
    TRadioButton::Dispatch(reinterpret_cast<TMessage&>(M));
    return;
  }
  TFlagScope Handling(FHandlingClick);
  try {
    // A record that cannot change keeps its button.
    if (FPanel->CanModify()) TRadioButton::Dispatch(reinterpret_cast<TMessage&>(M));
  } catch (...) {
    Application->HandleException(this);
  }
}

void TGroupButton::KeyPress(Char& Key) {
  TRadioButton::KeyPress(Key);
  // The panel's OnKeyPress sees each character typed on its buttons, whole;
  // a button takes no text, so only a key of one byte can be changed.
  String Typed;
  if (TakeTypedChar(FTypedBytes, Key, Typed) && FPanel->OnKeyPress) {
    char32_t K = TypedCharCode(Typed);
    if (K) FPanel->OnKeyPress(FPanel, K);
    // A handler that turns 'a' into 'b' changes the key. A code of 0x80 or more does not fit the
    // single byte, so the key is cancelled with 0.
    if (Typed.size() == 1) Key = K < 0x80 ? Char(K) : Char(0);
  }
  FPanel->KeyPress(Key);
  // Backspace and space are swallowed when the record refuses edit mode. The test comes last, so
  // the handlers above have still seen the key.
  if ((Byte(Key) == VK_BACK || Key == ' ') && !FPanel->CanModify()) Key = 0;
}

// The focus sits on a button and not on the panel, so the key is passed on for the panel to see,
// as the button's own handling left it.
void TGroupButton::KeyDown(Word& Key, TShiftState Shift) {
  TRadioButton::KeyDown(Key, Shift);
  FPanel->KeyDown(Key, Shift);
}

// ---------------------------------------------------------------------------
// TKxDBRadioPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBRadioPanel, TKxCustomPanel, &DefaultFactory<TKxDBRadioPanel>, {
  Published<TKxDBRadioPanel>(Rec)
      .Prop("Columns", &TKxDBRadioPanel::GetColumns, &TKxDBRadioPanel::SetColumns).Default(1)
      .Prop("DataField", &TKxDBRadioPanel::GetDataField, &TKxDBRadioPanel::SetDataField)
      .Prop("DataSource", &TKxDBRadioPanel::GetDataSource, &TKxDBRadioPanel::SetDataSource)
      .Prop("Items", &TKxDBRadioPanel::GetItems, &TKxDBRadioPanel::SetItems)
      .Prop("ReadOnly", &TKxDBRadioPanel::GetReadOnly, &TKxDBRadioPanel::SetReadOnly).Default(false)
      .Prop("Values", &TKxDBRadioPanel::GetValues, &TKxDBRadioPanel::SetValues)
      .Prop("ParentBackground", &TKxDBRadioPanel::GetParentBackground, &TKxDBRadioPanel::SetParentBackground)
      .Default(true)
      .Prop("ParentColor", &TKxDBRadioPanel::GetParentColor, &TKxDBRadioPanel::SetParentColor).Default(false)
      .Prop("TabStop", &TKxDBRadioPanel::GetTabStop, &TKxDBRadioPanel::SetTabStop).Default(false)
      .Prop("OnChange", &TKxDBRadioPanel::OnChange)
      // the panel's own bevels, not the window edge bevels of every control
      .Prop("BevelInner", &TKxDBRadioPanel::GetBevelInner, &TKxDBRadioPanel::SetBevelInner).Default(bvNone)
      .Prop("BevelOuter", &TKxDBRadioPanel::GetBevelOuter, &TKxDBRadioPanel::SetBevelOuter).Default(bvRaised);
  Published<TKxDBRadioPanel>(Rec).RedeclareDefaults({{"Color", clBtnFace}});
  Published<TKxDBRadioPanel> P(Rec);
  dbctl::PublishPopupAndDock(P);
})

TKxDBRadioPanel::TKxDBRadioPanel(TComponent* AOwner)
    : TFieldControl(AOwner), FItems(std::make_unique<TStringList>()), FValues(std::make_unique<TStringList>()) {
  // Double clicks and the parent's background only: no child controls at
  // design time.
  ControlStyle = TControlStyle{csDoubleClicks, csParentBackground};
  SetCaption(String());
  SetBevelInner(bvNone);
  SetBevelOuter(bvRaised);
  // Only the items get a change handler, since their count decides how many buttons exist. New
  // Values are taken up in SetValues.
  FItems->SetOnChange(TNotifyEvent::Bind<&TKxDBRadioPanel::ItemsChange>(this));
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TKxDBRadioPanel::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TKxDBRadioPanel::UpdateData>(this);
}

// The link's handlers are cleared first so that it cannot call into a panel being torn down. The
// buttons go while FButtons still exists, because their destructors edit it.
TKxDBRadioPanel::~TKxDBRadioPanel() {
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
  while (!FButtons.empty()) delete FButtons.back();
  FItems->SetOnChange(nullptr);
}

// With Items A, B, C and Values "1" and an empty line, the buttons are worth "1", "B" and "C". An
// index outside both lists gives an empty string.
String TKxDBRadioPanel::GetButtonValue(Integer Index) const {
  if (Index >= 0 && Index < FValues->Count() && !FValues->Strings(Index).empty()) return FValues->Strings(Index);
  if (Index >= 0 && Index < FItems->Count()) return FItems->Strings(Index);
  return String();
}

void TKxDBRadioPanel::SetValues(TStrings* Value) {
  FValues->Assign(Value);
  // The value read before may belong to another button now.
  SetItemIndex(IndexOfValue(FValue));
  // For an unchanged field value SetValue returns at once, which is why the check is moved
  // separately above. Without a field this resets the value to empty.
  DataChange(this);
}

void TKxDBRadioPanel::SetColumns(Integer Value) {
  // The lower bound also protects ArrangeButtons, which divides by FColumns: 0 becomes 1, and 40
  // becomes 16.
  Value = std::clamp(Value, 1, MaxColumns);
  if (FColumns == Value) return;
  FColumns = Value;
  ArrangeButtons();
  Invalidate();
}

// Where several buttons have the same value, the first one wins.
Integer TKxDBRadioPanel::IndexOfValue(const String& Value) const {
  for (Integer I = 0; I < FItems->Count(); ++I)
    if (GetButtonValue(I) == Value) return I;
  return -1;
}

// The check and FValue are both new by the time Change runs. A value that no button has leaves all
// buttons unchecked but stays in FValue. Change also runs when the new value came from the
// dataset, not just after a click.
void TKxDBRadioPanel::SetValue(const String& Value) {
  if (Value == FValue) return;
  TFlagScope InSetValue(FInSetValue);
  SetItemIndex(IndexOfValue(Value));
  FValue = Value;
  Change();
}

void TKxDBRadioPanel::SetItemIndex(Integer Value) {
  // The buttons may not exist yet while the form is read, so the index is kept without a range
  // check; UpdateButtons checks the button afterwards.
  if (FReading) {
    FItemIndex = Value;
    return;
  }
  // With three buttons, 7 becomes 2 and -5 becomes -1, which stands for no choice. With no buttons
  // the result is -1.
  Value = std::clamp(Value, -1, ButtonCount() - 1);
  if (Value == FItemIndex) return;
  if (FItemIndex >= 0 && FItemIndex < ButtonCount()) {
    TFlagScope Updating(FUpdating);
    FButtons[size_t(FItemIndex)]->SetChecked(false);
  }
  FItemIndex = Value;
  if (FItemIndex >= 0) {
    TFlagScope Updating(FUpdating);
    FButtons[size_t(FItemIndex)]->SetChecked(true);
  }
}

void TKxDBRadioPanel::Change() {
  if (OnChange) OnChange(this);
}

bool TKxDBRadioPanel::CanModify() { return FDataLink->Edit(); }

void TKxDBRadioPanel::DataChange(TObject*) {
  TField* F = FDataLink->Field();
  SetValue(F ? F->AsString() : String());
}

// Needs a bound field, which it uses without a test. It writes FValue and not the checked button's
// value, so a value that matches no button is kept.
void TKxDBRadioPanel::UpdateData(TObject*) { FDataLink->Field()->SetText(FValue); }

void TKxDBRadioPanel::ButtonClick(TObject* Sender) {
  if (FUpdating) return;
  auto It = std::find(FButtons.begin(), FButtons.end(), Sender);
  if (It == FButtons.end()) return;
  // Arrow keys and accelerators check a button as the focus moves, past
  // the button's own click handling: the record is asked here too, and a
  // record that cannot change gets its button back.
  bool Allowed = false;
  try {
    Allowed = CanModify();
  } catch (Exception&) {
    Application->HandleException(this);
  }
  // FItemIndex has not moved yet, so it still names the button to restore. If none was chosen
  // before, the clicked one is simply unchecked.
  if (!Allowed) {
    TFlagScope Updating(FUpdating);
    if (FItemIndex >= 0 && FItemIndex < ButtonCount()) FButtons[size_t(FItemIndex)]->SetChecked(true);
    else (*It)->SetChecked(false);
    return;
  }
  // The button is already checked, so the index is set directly. FValue still holds the old value,
  // which lets Click see a change.
  FItemIndex = Integer(It - FButtons.begin());
  Click();
}

// The inherited click runs before the new value is stored. Modified comes after SetValue, so the
// link is marked once FValue holds what UpdateData will write.
void TKxDBRadioPanel::Click() {
  if (FInSetValue) return;
  TKxCustomPanel::Click();
  if (FItemIndex >= 0) SetValue(GetButtonValue(FItemIndex));
  if (FDataLink->Editing()) FDataLink->Modified();
}

// The buttons forward their keys here. Backspace and space ask for edit mode, and key 27 resets
// the link, giving up the pending change.
void TKxDBRadioPanel::KeyPress(Char& Key) {
  TKxCustomPanel::KeyPress(Key);
  if (Byte(Key) == VK_BACK || Key == ' ') FDataLink->Edit();
  else if (Key == 27) FDataLink->Reset();
}

// Buttons are removed and added at the end, so those that stay keep their index and just get new
// captions. Going from three items to five creates two buttons, hidden until ArrangeButtons has
// placed them.
void TKxDBRadioPanel::UpdateButtons() {
  while (ButtonCount() > FItems->Count()) delete FButtons.back();
  while (ButtonCount() < FItems->Count()) {
    auto* B = new TGroupButton(this);
    FButtons.push_back(B);
    B->SetVisible(false);
    B->SetEnabled(GetEnabled());
    B->SetParentShowHint(false);
    B->OnClick = TNotifyEvent::Bind<&TKxDBRadioPanel::ButtonClick>(this);
    B->SetParent(this);
  }
  for (Integer I = 0; I < ButtonCount(); ++I) FButtons[size_t(I)]->SetCaption(FItems->Strings(I));
  if (FItemIndex >= 0 && FItemIndex < ButtonCount()) {
    TFlagScope Updating(FUpdating);
    FButtons[size_t(FItemIndex)]->SetChecked(true);
  }
  ArrangeButtons();
  Invalidate();
}

// Fills the columns from top to bottom. Seven buttons in three columns need (7 + 2) / 3 = 3 rows,
// so button 4 lands in column 1, row 1. At a width of 310 and a height of 90 it gets W = 100, H =
// 30, left 108 and top 30; right to left, with a client width of 310, its left is 310 - 108 - 100
// = 102. The test for no buttons also prevents a division by zero rows.
void TKxDBRadioPanel::ArrangeButtons() {
  if (FReading || FButtons.empty()) return;
  Integer N = ButtonCount();
  Integer Rows = (N + FColumns - 1) / FColumns;
  Integer W = (Width() - 10) / FColumns;
  Integer H = Height() / Rows;
  for (Integer I = 0; I < N; ++I) {
    TGroupButton* B = FButtons[size_t(I)];
    B->SetBiDiMode(GetBiDiMode());
    Integer L = (I / Rows) * W + 8;
    if (B->UseRightToLeftAlignment()) L = ClientWidth() - L - W;
    B->SetBounds(L, (I % Rows) * H, W, H);
    B->SetVisible(true);
  }
}

void TKxDBRadioPanel::ItemsChange(TObject*) {
  if (FReading) return;
  // Bound to a field, the checked button is the one of the field's value,
  // which the new items may hold at another place or not at all.
  if (FDataLink->Field()) {
    // The old button must be unchecked before the index moves, because UpdateButtons checks the
    // new one but does not clear the old.
    if (FItemIndex >= 0 && FItemIndex < ButtonCount()) {
      TFlagScope Updating(FUpdating);
      FButtons[size_t(FItemIndex)]->SetChecked(false);
    }
    FItemIndex = IndexOfValue(FValue);
  } else if (FItemIndex >= FItems->Count()) {
    // Without a field the position counts, not the value: index 4 becomes 2 when three items
    // remain, and -1 when none do.
    FItemIndex = FItems->Count() - 1;
  }
  UpdateButtons();
}

// The inner block ends the reading state before UpdateButtons runs, since ArrangeButtons does
// nothing while it is set. The buttons are thus built once, after the items have been read.
void TKxDBRadioPanel::ReadState(TReader* Reader) {
  {
    TFlagScope Reading(FReading);
    TKxCustomPanel::ReadState(Reader);
  }
  UpdateButtons();
}

void TKxDBRadioPanel::Loaded() {
  TKxCustomPanel::Loaded();
  ArrangeButtons();
}

void TKxDBRadioPanel::BoundsChanged() {
  TKxCustomPanel::BoundsChanged();
  ArrangeButtons();
}

void TKxDBRadioPanel::FontChanged() {
  TKxCustomPanel::FontChanged();
  ArrangeButtons();
}

void TKxDBRadioPanel::EnabledChanged() {
  TKxCustomPanel::EnabledChanged();
  // The buttons are controls of their own, so they are given the panel's state here; UpdateButtons
  // does the same for new ones.
  for (TGroupButton* B : FButtons) B->SetEnabled(GetEnabled());
}

// Leaving the panel writes the pending value. If that fails, the focus returns to the checked
// button, or to the first one when none is checked, and the exception goes on, so the inherited
// exit does not run.
void TKxDBRadioPanel::DoExit() {
  try {
    FDataLink->UpdateRecord();
  } catch (...) {
    TGroupButton* B = FItemIndex >= 0 && FItemIndex < ButtonCount() ? FButtons[size_t(FItemIndex)]
                      : FButtons.empty()                              ? nullptr
                                                                      : FButtons.front();
    if (B && B->CanFocus()) B->SetFocus();
    throw;
  }
  TKxCustomPanel::DoExit();
}

}  // namespace kx
