/*
 * Describes a set of named input values and shows them as a modal dialog generated at run time.
 * TKxParameterList owns the parameters; a parameter keeps its value in FValue and, while a dialog
 * exists, points to the control that edits it. ShowParameterDialog builds the form, which fills
 * the controls through SetData, and after OK reads them back through GetData before the form is
 * destroyed. While the dialog is open, changes in controls lead to UpdateEnabledStates, which lets
 * one parameter's current input disable others. Free notifications and DropControl keep the
 * pointers between parameters, controls and list from outliving their targets.
 */
#include "KxParameterList.h"

#include <algorithm>

#include "vcl/ComCtrls.h"

namespace kx {

// Raised for an item index out of range and for a parameter whose search name is empty or already
// taken.
VCL_CLASS(EKxParameterListError, EQuillException)
VCL_ENUM(TKxParameterLabelArrangeMode, lamBefore, lamAbove)

namespace {

// Space between a label and the control to its right; it is counted as part of the label's column.
constexpr Integer LabelGap = 4;
constexpr Integer LabelHeight = 16;

// Compares values as text and without regard to case, so the integer 1 equals the string "1". This
// lets a disable reason be written in another type than the control delivers.
bool SameValueText(const Variant& A, const Variant& B) {
  return SameText(VarToStr(A), VarToStr(B));
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxBaseParameter
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxBaseParameter, TComponent, nullptr, {
  using P = TKxBaseParameter;
  Published<P>(Rec)
      .Prop("SearchName", &P::GetSearchName, &P::SetSearchName)
      .Prop("Caption", &P::GetCaption, &P::SetCaption)
      .Prop("Hint", &P::GetHint, &P::SetHint)
      .Prop("Width", &P::GetWidth, &P::SetWidth)
      .Default(0)
      .Prop("Height", &P::GetHeight, &P::SetHeight)
      .Default(0)
      .Prop("LabelWidth", &P::GetLabelWidth, &P::SetLabelWidth)
      .Default(0)
      .Prop("LabelArrangeMode", &P::GetLabelArrangeMode, &P::SetLabelArrangeMode)
      .Default(lamBefore)
      .Prop("ReadOnly", &P::GetReadOnly, &P::SetReadOnly)
      .Default(false)
      .Prop("Enabled", &P::GetEnabled, &P::SetEnabled)
      .Default(true)
      .Prop("Visible", &P::GetVisible, &P::SetVisible)
      .Default(true);
})

TKxBaseParameter::TKxBaseParameter(TComponent* AOwner) : TComponent(AOwner) {}

// Deleting a parameter is also how it leaves its list: the list's Notification erases the pointer.
// DropControl comes first so that a surviving control no longer holds a registration for this
// object.
TKxBaseParameter::~TKxBaseParameter() {
  DropControl();
  if (FParameterList) {
    TKxParameterList* L = FParameterList;
    FParameterList = nullptr;
    L->Notification(this, opRemove);
  }
}

// Covers controls that are destroyed before DropControl runs; later calls then find null and fall
// back to the stored value.
void TKxBaseParameter::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FWinControl) FWinControl = nullptr;
  if (AComponent == FLabel) FLabel = nullptr;
}

// Stores the value and, if a dialog is open, shows it at once. The order matters because SetData
// reads FValue.
void TKxBaseParameter::SetAsVariant(const Variant& Value) {
  FValue = Value;
  if (FWinControl) SetData();
}

String TKxBaseParameter::AsString() const { return VarIsNull(FValue) || VarIsEmpty(FValue) ? String() : VarToStr(FValue); }

bool TKxBaseParameter::AsBoolean() const {
  if (VarIsNull(FValue) || VarIsEmpty(FValue)) return false;
  return bool(FValue);
}

// An unset value becomes an empty string here, which StrToInt refuses with an exception, as
// StrToFloat does in AsDouble. AsBoolean and AsDate answer false and 0 instead.
Integer TKxBaseParameter::AsInteger() const { return StrToInt(Trim(AsString())); }

Double TKxBaseParameter::AsDouble() const { return StrToFloat(Trim(AsString())); }

TDateTime TKxBaseParameter::AsDate() const {
  if (VarIsNull(FValue) || VarIsEmpty(FValue)) return 0;
  return VarToDateTime(FValue);
}

void TKxBaseParameter::SetAsDate(TDateTime Value) { SetAsVariant(VarFromDateTime(Value)); }

void TKxBaseParameter::SetReadOnly(bool Value) {
  FReadOnly = Value;
  if (FWinControl) ApplyReadOnly();
}

// The control isn't switched directly, because its state also depends on the disable reasons,
// which the list evaluates.
void TKxBaseParameter::SetEnabled(bool Value) {
  FEnabled = Value;
  if (FParameterList) FParameterList->UpdateEnabledStates();
}

// The other parameter is kept by name and looked up at each evaluation, so it may be added later
// or deleted without leaving a dangling pointer.
void TKxBaseParameter::AddDisableReason(const String& RemoteName, const Variant& Value) {
  FDisableReasons.push_back({RemoteName, Value});
}

// One matching reason is enough, and a name not found in the list is skipped. The comparison uses
// the live control: a reason with "Mode" and 1 applies while the radio group "Mode" has its second
// item selected, even before OK is pressed.
bool TKxBaseParameter::IsDisabledByReason() const {
  if (!FParameterList) return false;
  for (const TReason& R : FDisableReasons) {
    TKxBaseParameter* Remote = FParameterList->ParameterByName(R.RemoteName);
    if (Remote && SameValueText(Remote->ControlValue(), R.Value)) return true;
  }
  return false;
}

// Makes the control through the subclass and connects it to this parameter. FWinControl must be
// set before SetData and ApplyReadOnly, since the overrides cast it without a test.
TWinControl* TKxBaseParameter::CreateWinControlOnParent(TWinControl* Parent) {
  DropControl();
  FWinControl = CreateWinControl(Parent);
  FWinControl->FreeNotification(this);
  // Component names must be valid identifiers, so a search name such as "Output path" leaves the
  // control without a name from here.
  if (IsValidIdent(GetSearchName())) FWinControl->SetName(GetSearchName());
  FWinControl->SetHint(FHint);
  FWinControl->SetShowHint(!FHint.empty());
  SetData();
  ApplyReadOnly();
  return FWinControl;
}

// A parameter class that doesn't override this keeps its stored value when the dialog is
// confirmed.
void TKxBaseParameter::GetData() {}

// Reevaluates the whole list, since other parameters may name this one in a reason. FValue isn't
// changed here, so cancelling still leaves the old value.
void TKxBaseParameter::ControlChanged(TObject*) {
  if (FParameterList) FParameterList->UpdateEnabledStates();
}

void TKxBaseParameter::DropControl() {
  // The dialog's form owns the controls; forget them when it goes.
  if (FWinControl) FWinControl->RemoveFreeNotification(this);
  // The label is registered separately in BuildDialog and may be absent, as for parameters that
  // draw their own caption.
  if (FLabel) FLabel->RemoveFreeNotification(this);
  FWinControl = nullptr;
  FLabel = nullptr;
}

// ---------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxEditParameter, TKxBaseParameter, &DefaultFactory<TKxEditParameter>, (void)0)
VCL_CLASS_EX(TKxPasswordParameter, TKxEditParameter, &DefaultFactory<TKxPasswordParameter>, (void)0)

TWinControl* TKxEditParameter::CreateWinControl(TWinControl* Parent) {
  auto* E = new TEdit(Parent);
  E->SetParent(Parent);
  E->SetPasswordChar(FPasswordChar);
  // A width or height of 0 means the default size for this kind of control.
  E->SetBounds(0, 0, GetWidth() > 0 ? GetWidth() : 150, GetHeight() > 0 ? GetHeight() : 21);
  E->OnChange = TNotifyEvent([this](TObject* S) { ControlChanged(S); });
  return E;
}

void TKxEditParameter::ApplyReadOnly() { static_cast<TEdit*>(FWinControl)->SetReadOnly(GetReadOnly()); }
void TKxEditParameter::SetData() { static_cast<TEdit*>(FWinControl)->SetText(AsString()); }
// The value is a string after this, even if a number was stored before; AsInteger and AsDouble
// parse it again.
void TKxEditParameter::GetData() { FValue = static_cast<TEdit*>(FWinControl)->GetText(); }
// The current input while a control exists, otherwise the stored value. Reasons can therefore be
// evaluated while only some of the controls have been built.
Variant TKxEditParameter::ControlValue() const {
  return FWinControl ? Variant(static_cast<TEdit*>(FWinControl)->GetText()) : FValue;
}

VCL_CLASS_EX(TKxMemoParameter, TKxBaseParameter, &DefaultFactory<TKxMemoParameter>, (void)0)

TWinControl* TKxMemoParameter::CreateWinControl(TWinControl* Parent) {
  auto* M = new TMemo(Parent);
  M->SetParent(Parent);
  M->SetScrollBars(FScrollBars);
  M->SetWordWrap(FWordWrap);
  M->SetBounds(0, 0, GetWidth() > 0 ? GetWidth() : 200, GetHeight() > 0 ? GetHeight() : 89);
  M->OnChange = TNotifyEvent([this](TObject* S) { ControlChanged(S); });
  return M;
}

void TKxMemoParameter::ApplyReadOnly() { static_cast<TMemo*>(FWinControl)->SetReadOnly(GetReadOnly()); }
void TKxMemoParameter::SetData() { static_cast<TMemo*>(FWinControl)->SetText(AsString()); }
void TKxMemoParameter::GetData() { FValue = static_cast<TMemo*>(FWinControl)->GetText(); }
Variant TKxMemoParameter::ControlValue() const {
  return FWinControl ? Variant(static_cast<TMemo*>(FWinControl)->GetText()) : FValue;
}

// ---------------------------------------------------------------------------
// Check box
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCheckBoxParameter, TKxBaseParameter, &DefaultFactory<TKxCheckBoxParameter>, (void)0)

TKxCheckBoxParameter::TKxCheckBoxParameter(TComponent* AOwner) : TKxBaseParameter(AOwner) { FValue = false; }

TWinControl* TKxCheckBoxParameter::CreateWinControl(TWinControl* Parent) {
  auto* C = new TCheckBox(Parent);
  C->SetParent(Parent);
  // The check box shows the caption itself, so BuildDialog makes no label for it.
  C->SetCaption(GetCaption());
  C->SetBounds(0, 0, GetWidth() > 0 ? GetWidth() : 150, GetHeight() > 0 ? GetHeight() : 17);
  C->OnClick = TNotifyEvent([this](TObject* S) { ControlChanged(S); });
  return C;
}

void TKxCheckBoxParameter::ApplyReadOnly() {
  // A check box has no read-only state of its own: it refuses input instead.
  if (GetReadOnly()) FWinControl->SetEnabled(false);
}
void TKxCheckBoxParameter::SetData() { static_cast<TCheckBox*>(FWinControl)->SetChecked(AsBoolean()); }
void TKxCheckBoxParameter::GetData() { FValue = static_cast<TCheckBox*>(FWinControl)->GetChecked(); }
Variant TKxCheckBoxParameter::ControlValue() const {
  return FWinControl ? Variant(static_cast<TCheckBox*>(FWinControl)->GetChecked()) : FValue;
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxListParameter, TKxBaseParameter, nullptr, (void)0)

TKxListParameter::TKxListParameter(TComponent* AOwner) : TKxBaseParameter(AOwner), FItemList(new TStringList) {}

TKxListParameter::~TKxListParameter() { delete FItemList; }

// An unset value means that nothing is selected, which is -1.
Integer TKxListParameter::GetItemIndex() const {
  if (VarIsNull(FValue) || VarIsEmpty(FValue)) return -1;
  return FValue.AsInteger();
}

// -1 is accepted as "no selection". With three items the valid range is -1 to 2.
void TKxListParameter::CheckItemIndex(Integer Value) const {
  if (Value < -1 || Value >= FItemList->Count())
    throw EKxParameterListError("Item index " + IntToStr(Value) + " is out of range for parameter '" +
                                GetSearchName() + "'");
}

void TKxListParameter::SetItemIndex(Integer Value) {
  // Checked before storing, so a refused index leaves the value unchanged.
  CheckItemIndex(Value);
  SetAsVariant(Value);
}

// The range is tested again because the items may have changed since the index was stored; the
// answer is then an empty string.
String TKxListParameter::ItemText() const {
  Integer I = GetItemIndex();
  return I >= 0 && I < FItemList->Count() ? FItemList->Strings(I) : String();
}

VCL_CLASS_EX(TKxComboBoxParameter, TKxListParameter, &DefaultFactory<TKxComboBoxParameter>, (void)0)

// The combo box's value is its text; ItemIndex follows it.
TWinControl* TKxComboBoxParameter::CreateWinControl(TWinControl* Parent) {
  auto* C = new TComboBox(Parent);
  C->SetParent(Parent);
  C->SetStyle(csDropDownList);
  // Sorting can give the control another item order than FItemList, so the value travels as text
  // and never as the control's index.
  C->SetSorted(FSorted);
  C->Items()->Assign(FItemList);
  C->SetBounds(0, 0, GetWidth() > 0 ? GetWidth() : 150, 21);
  C->OnChange = TNotifyEvent([this](TObject* S) { ControlChanged(S); });
  return C;
}

void TKxComboBoxParameter::ApplyReadOnly() {
  if (GetReadOnly()) FWinControl->SetEnabled(false);
}

// Value is an index into FItemList, not into the sorted control, and is turned into the item's
// text; -1 becomes an empty string.
void TKxComboBoxParameter::SetItemIndex(Integer Value) {
  CheckItemIndex(Value);
  SetAsVariant(Value < 0 ? String() : FItemList->Strings(Value));
}

void TKxComboBoxParameter::SetData() {
  auto* C = static_cast<TComboBox*>(FWinControl);
  // IndexOf answers -1 for a text that isn't among the items, which leaves the combo box without a
  // selection.
  C->SetItemIndex(C->Items()->IndexOf(AsString()));
}

void TKxComboBoxParameter::GetData() { FValue = ControlValue(); }

Variant TKxComboBoxParameter::ControlValue() const {
  if (!FWinControl) return FValue;
  auto* C = static_cast<TComboBox*>(FWinControl);
  Integer I = C->GetItemIndex();
  // No selection reads as an empty string, so confirming the dialog stores that.
  return I < 0 ? String() : C->Items()->Strings(I);
}

VCL_CLASS_EX(TKxRadioGroupParameter, TKxListParameter, &DefaultFactory<TKxRadioGroupParameter>, (void)0)

TWinControl* TKxRadioGroupParameter::CreateWinControl(TWinControl* Parent) {
  auto* G = new TRadioGroup(Parent);
  G->SetParent(Parent);
  G->SetCaption(GetCaption());
  // The default height is 24 plus 20 for each row, with the rows rounded up: 5 items in 2 columns
  // give (5 + 2 - 1) / 2 = 3 rows and a height of 84. The max keeps a column count of 0 from
  // dividing by zero.
  G->SetBounds(0, 0, GetWidth() > 0 ? GetWidth() : 200,
               GetHeight() > 0 ? GetHeight()
                               : 24 + 20 * ((FItemList->Count() + FColumns - 1) / std::max(FColumns, 1)));
  G->Items()->Assign(FItemList);
  G->SetColumns(std::clamp(FColumns, 1, 16));
  G->OnClick = TNotifyEvent([this](TObject* S) { ControlChanged(S); });
  return G;
}

void TKxRadioGroupParameter::SetData() { static_cast<TRadioGroup*>(FWinControl)->SetItemIndex(GetItemIndex()); }
// Unlike the combo box, the value is the index of the item, -1 when none is selected; ItemText
// gives its text.
void TKxRadioGroupParameter::GetData() { FValue = static_cast<TRadioGroup*>(FWinControl)->GetItemIndex(); }
Variant TKxRadioGroupParameter::ControlValue() const {
  return FWinControl ? Variant(static_cast<TRadioGroup*>(FWinControl)->GetItemIndex()) : FValue;
}

// ---------------------------------------------------------------------------
// Date
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDateParameter, TKxBaseParameter, &DefaultFactory<TKxDateParameter>, (void)0)

TWinControl* TKxDateParameter::CreateWinControl(TWinControl* Parent) {
  auto* D = new TDateTimePicker(Parent);
  D->SetParent(Parent);
  D->SetBounds(0, 0, GetWidth() > 0 ? GetWidth() : 120, 21);
  D->OnChange = TNotifyEvent([this](TObject* S) { ControlChanged(S); });
  return D;
}

// An unset value leaves the picker on the date it starts with. Confirming the dialog then stores
// the date shown there.
void TKxDateParameter::SetData() {
  if (!VarIsNull(FValue) && !VarIsEmpty(FValue)) static_cast<TDateTimePicker*>(FWinControl)->SetDate(AsDate());
}
void TKxDateParameter::GetData() {
  FValue = VarFromDateTime(static_cast<TDateTimePicker*>(FWinControl)->GetDate());
}
Variant TKxDateParameter::ControlValue() const {
  return FWinControl ? VarFromDateTime(static_cast<TDateTimePicker*>(FWinControl)->GetDate()) : FValue;
}

// ---------------------------------------------------------------------------
// TKxParameterList
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxParameterList, TKxComponent, &DefaultFactory<TKxParameterList>, {
  using L = TKxParameterList;
  Published<L>(Rec)
      .Prop("Caption", &L::GetCaption, &L::SetCaption)
      .Prop("OkButtonCaption", &L::GetOkButtonCaption, &L::SetOkButtonCaption)
      .Prop("CancelButtonCaption", &L::GetCancelButtonCaption, &L::SetCancelButtonCaption)
      .Prop("Width", &L::GetWidth, &L::SetWidth)
      .Default(0)
      .Prop("Height", &L::GetHeight, &L::SetHeight)
      .Default(0);
})

TKxParameterList::TKxParameterList(TComponent* AOwner) : TKxComponent(AOwner) {}

// The dialog goes first, while the parameters still exist to let go of their controls; Clear then
// deletes the parameters.
TKxParameterList::~TKxParameterList() {
  DropDialog();
  Clear();
}

// Reached through free notifications and directly from a parameter's destructor. It only forgets
// pointers; the object is already being destroyed by someone else.
void TKxParameterList::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDialog) FDialog = nullptr;
  auto It = std::find(FParameters.begin(), FParameters.end(), AComponent);
  if (It != FParameters.end()) FParameters.erase(It);
}

// Takes ownership even on failure: a rejected parameter is deleted before the exception, so the
// caller must not use the pointer afterwards. Names are compared without case, so "Path" and
// "path" collide. Null is ignored.
void TKxParameterList::AddParameter(TKxBaseParameter* Parameter) {
  if (!Parameter) return;
  if (Parameter->GetSearchName().empty() || IndexOfParameter(Parameter->GetSearchName()) >= 0) {
    // Copied because the message needs the name after the parameter is deleted.
    String Name = Parameter->GetSearchName();
    delete Parameter;
    throw EKxParameterListError(Name.empty() ? String("A parameter needs a search name")
                                             : "The parameter list already has a parameter '" + Name + "'");
  }
  Parameter->FParameterList = this;
  FParameters.push_back(Parameter);
}

// The destructor removes the entry from FParameters, so nothing is erased here. A bad index raises
// EListError in Parameters. Clear relies on the same removal to reach its end.
void TKxParameterList::DeleteParameter(Integer Index) { delete Parameters(Index); }

void TKxParameterList::Clear() {
  while (!FParameters.empty()) delete FParameters.back();
}

TKxBaseParameter* TKxParameterList::Parameters(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FParameters[size_t(Index)];
}

Integer TKxParameterList::IndexOfParameter(const String& Name) const {
  for (size_t I = 0; I < FParameters.size(); ++I)
    if (SameText(FParameters[I]->GetSearchName(), Name)) return Integer(I);
  return -1;
}

TKxBaseParameter* TKxParameterList::ParameterByName(const String& Name) const {
  Integer I = IndexOfParameter(Name);
  return I < 0 ? nullptr : FParameters[size_t(I)];
}

void TKxParameterList::UpdateEnabledStates() {
  for (TKxBaseParameter* P : FParameters) {
    bool On = P->GetEnabled() && !P->IsDisabledByReason();
    // A read-only check box is refused here as well, otherwise this pass would enable it again
    // after ApplyReadOnly. Its label follows the enabled state alone.
    if (P->FWinControl) P->FWinControl->SetEnabled(On && !(P->GetReadOnly() && dynamic_cast<TKxCheckBoxParameter*>(P)));
    if (P->FLabel) P->FLabel->SetEnabled(On);
  }
}

// The parameters release their controls before the form deletes them. Without a dialog the delete
// acts on null and does nothing.
void TKxParameterList::DropDialog() {
  for (TKxBaseParameter* P : FParameters) P->DropControl();
  delete FDialog;
  FDialog = nullptr;
}

// Creates the form and places the parameters with a cursor: X and Y are the next position,
// LineHeight the tallest item of the current line and Right the furthest edge used so far.
void TKxParameterList::BuildDialog() {
  DropDialog();
  auto* F = new TForm(this);
  FDialog = F;
  F->FreeNotification(this);
  F->SetBorderStyle(bsDialog);
  F->SetPosition(poScreenCenter);
  F->SetCaption(FCaption);
  const TKxParameterArrangeSettings& A = FArrangeSettings;
  const bool Wrap = A.WrapControls && A.MaxWidth > 0;
  Integer X = A.BorderLeft, Y = A.BorderTop, LineHeight = 0, Right = 0;
  for (TKxBaseParameter* P : FParameters) {
    // A hidden parameter gets no control, so it takes no space and OK leaves its value untouched.
    if (!P->GetVisible()) continue;
    TWinControl* C = P->CreateWinControlOnParent(F);
    const bool OwnCaption = dynamic_cast<TKxCheckBoxParameter*>(P) || dynamic_cast<TKxRadioGroupParameter*>(P);
    Integer LabelW = 0, LabelH = 0;
    if (!OwnCaption && !P->GetCaption().empty()) {
      auto* L = new TLabel(F);
      L->SetParent(F);
      L->SetCaption(P->GetCaption());
      L->SetFocusControl(C);
      // The parameter is told when the label dies, so that its FLabel doesn't dangle.
      L->FreeNotification(P);
      P->FLabel = L;
      if (P->GetLabelArrangeMode() == lamAbove) {
        LabelH = LabelHeight;
      } else {
        // LabelW includes the gap: a measured label of 60 reserves 64, while a given width of 100
        // leaves 96 for the text. For a label above, LabelW stays 0 and LabelH moves the control
        // down instead.
        LabelW = P->GetLabelWidth() > 0 ? P->GetLabelWidth() : L->GetWidth() + LabelGap;
      }
    }
    const Integer ItemW = LabelW + C->GetWidth(), ItemH = LabelH + C->GetHeight();
    // Without wrapping, each item after the first starts a new line. With wrapping, BorderLeft 8,
    // a distance of 8 and MaxWidth 300, a second item of width 150 would start at 166 and end at
    // 316, so it moves down. The first item of a line stays there even if it is too wide.
    if (X > A.BorderLeft && (!Wrap || X + ItemW > A.MaxWidth)) {
      X = A.BorderLeft;
      Y += LineHeight + A.DistanceVertical;
      LineHeight = 0;
    }
    // A label beside its control is lowered by 3 to line up with the text in it; one above takes
    // the control's width.
    if (P->FLabel) P->FLabel->SetBounds(X, Y + (LabelH ? 0 : 3), LabelW ? LabelW - LabelGap : C->GetWidth(), LabelHeight);
    C->SetBounds(X + LabelW, Y + LabelH, C->GetWidth(), C->GetHeight());
    Right = std::max(Right, X + ItemW);
    LineHeight = std::max(LineHeight, ItemH);
    X += ItemW + A.DistanceHorizontal;
  }
  Y += LineHeight + 12;
  auto* Ok = new TButton(F);
  Ok->SetName("OkButton");
  Ok->SetParent(F);
  Ok->SetCaption(FOkButtonCaption);
  Ok->SetDefault(true);
  Ok->SetModalResult(mrOk);
  auto* Cancel = new TButton(F);
  Cancel->SetName("CancelButton");
  Cancel->SetParent(F);
  Cancel->SetCaption(FCancelButtonCaption);
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
  // The widest of the wished width, the content with the left border repeated on the right, and
  // the room for two buttons with three gaps, 174. At 174, OK starts at 8 and Cancel at 91.
  const Integer ClientW = std::max({FWidth, Right + A.BorderLeft, 2 * 75 + 3 * 8});
  Ok->SetBounds(ClientW - 2 * (75 + 8), Y, 75, 25);
  Cancel->SetBounds(ClientW - 75 - 8, Y, 75, 25);
  F->SetClientWidth(ClientW);
  // FHeight is a minimum like FWidth, so 0 lets the content decide.
  F->SetClientHeight(std::max(FHeight, Y + 25 + 8));
  // Runs last, when the visible parameters have their controls and labels, so the first display
  // already reflects the reasons.
  UpdateEnabledStates();
}

// Rebuilds the dialog on each call, so changed parameters and settings are picked up. Answers
// whether OK was pressed.
bool TKxParameterList::ShowParameterDialog() {
  BuildDialog();
  bool Confirmed = false;
  try {
    Confirmed = FDialog->ShowModal() == mrOk;
    // Values must be read before DropDialog, which clears the control pointers. Any result other
    // than mrOk leaves the stored values as they were.
    if (Confirmed)
      for (TKxBaseParameter* P : FParameters)
        if (P->FWinControl) P->GetData();
  } catch (...) {
    // The form is removed before the exception travels on, so parameters don't stay tied to
    // controls of an abandoned dialog.
    DropDialog();
    throw;
  }
  DropDialog();
  return Confirmed;
}

}  // namespace kx
