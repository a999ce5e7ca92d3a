/*
 * Lets several controls share one action, which supplies their caption, state and handler. An
 * action keeps a list of links, each link serves one control, and a changed property travels from
 * the action's setter through the links to the controls. Clicks and shortcuts travel the other way
 * and execute the action. A control property follows only while it still equals the action's, so
 * the setters for such properties inform the links before they store the new value. Actions, links
 * and lists refer to one another by plain pointers, which their destructors clear.
 */
#include "vcl/ActnList.h"

#include <algorithm>

#include "TypInfo.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"


namespace vcl {

// Actions of a list execute, update and answer shortcuts only in asNormal. In asSuspended a change
// of Enabled is stored without reaching the controls; entering asSuspendedEnabled enables the
// list's custom actions.
VCL_ENUM(TActionListState, asNormal, asSuspended, asSuspendedEnabled)

namespace {

// Holds pointers without owning them; each list adds itself on construction and removes itself on
// destruction. As a function-local static it is ready even for a list built during static
// initialization.
std::vector<TCustomActionList*>& LiveLists() {
  static std::vector<TCustomActionList*> L;
  return L;
}

// Properties that only some controls have (a check box's Checked, a tool
// button's ImageIndex) are reached through their published properties.
PPropInfo ClientProp(TControl* C, const char* Name, TTypeKind Kind) {
  if (!C) return nullptr;
  PPropInfo P = GetPropInfo(C, Name);
  // A property of another kind, or one without a setter, counts as absent, so callers need to test
  // only for nullptr.
  return P && P->PropType && P->PropType->Kind == Kind && P->SetOrd ? P : nullptr;
}

// A check mark that follows the action is no click of the user's: a check box
// would otherwise run the action again from its own Click. A mark that already
// agrees is left alone, so a grayed box under an unchecked action stays grayed.
void SetClientChecked(TControl* C, PPropInfo P, bool V) {
  if ((GetOrdProp(C, P) != 0) == V) return;
  auto* B = dynamic_cast<TButtonControl*>(C);
  // Restores the former flag instead of clearing it, so a caller that had already disabled clicks
  // keeps its setting. The destructor does this even if the property setter throws.
  struct Quiet {
    TButtonControl* B;
    bool Was;
    ~Quiet() { if (B) B->SetClicksDisabled(Was); }
  } Q{B, B && B->GetClicksDisabled()};
  if (B) B->SetClicksDisabled(true);
  SetOrdProp(C, P, V ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TBasicActionLink, TObject, nullptr, (void)0)
VCL_CLASS_EX(TActionLink, TBasicActionLink, nullptr, (void)0)
VCL_CLASS_EX(TControlActionLink, TActionLink, nullptr, (void)0)

TBasicActionLink::~TBasicActionLink() {
  // FAction is null when the action was destroyed first, as its destructor clears this pointer.
  if (FAction) FAction->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (Value == FAction) return;
  // Leaving the old action before joining the new one keeps the link registered with at most one
  // action.
  if (FAction) FAction->UnRegisterChanges(this);
  FAction = Value;
  if (FAction) FAction->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
  if (!FAction) return false;
  // The action knows the triggering component only while it executes. The guard clears it on
  // return and also when a handler throws.
  FAction->SetActionComponent(AComponent);
  struct TReset {
    TBasicAction* A;
    ~TReset() {
      if (A) A->SetActionComponent(nullptr);
    }
  } Reset{FAction};
  return FAction->Execute();
}

void TBasicActionLink::Change() {
  if (OnChange) OnChange(FAction);
}

// In this class a property counts as linked as soon as the action is a TCustomAction.
// TControlActionLink narrows the rule for several properties by comparing values as well.
bool TActionLink::IsCaptionLinked() { return dynamic_cast<TCustomAction*>(FAction) != nullptr; }
bool TActionLink::IsCheckedLinked() { return dynamic_cast<TCustomAction*>(FAction) != nullptr; }
bool TActionLink::IsEnabledLinked() { return dynamic_cast<TCustomAction*>(FAction) != nullptr; }
bool TActionLink::IsGroupIndexLinked() { return dynamic_cast<TCustomAction*>(FAction) != nullptr; }
bool TActionLink::IsHelpContextLinked() { return dynamic_cast<TCustomAction*>(FAction) != nullptr; }
bool TActionLink::IsHintLinked() { return dynamic_cast<TCustomAction*>(FAction) != nullptr; }
bool TActionLink::IsImageIndexLinked() { return dynamic_cast<TCustomAction*>(FAction) != nullptr; }
bool TActionLink::IsShortCutLinked() { return dynamic_cast<TCustomAction*>(FAction) != nullptr; }
bool TActionLink::IsVisibleLinked() { return dynamic_cast<TCustomAction*>(FAction) != nullptr; }

bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

// Linked means that the control's text still equals the action's caption. A control given a text
// of its own drops out and keeps it. The test works only while the action still holds its old
// caption, which is why TCustomAction::SetCaption calls the links first.
bool TControlActionLink::IsCaptionLinked() {
  auto* A = dynamic_cast<TCustomAction*>(FAction);
  return A && FClient && FClient->GetText() == A->GetCaption();
}
bool TControlActionLink::IsEnabledLinked() {
  auto* A = dynamic_cast<TCustomAction*>(FAction);
  return A && FClient && FClient->GetEnabledProp() == A->GetEnabled();
}
bool TControlActionLink::IsHintLinked() {
  auto* A = dynamic_cast<TCustomAction*>(FAction);
  return A && FClient && FClient->GetHint() == A->GetHint();
}
bool TControlActionLink::IsHelpContextLinked() {
  auto* A = dynamic_cast<TCustomAction*>(FAction);
  return A && FClient && FClient->GetHelpContext() == A->GetHelpContext();
}
bool TControlActionLink::IsVisibleLinked() {
  auto* A = dynamic_cast<TCustomAction*>(FAction);
  return A && FClient && FClient->GetVisible() == A->GetVisible();
}
bool TControlActionLink::IsOnExecuteLinked() {
  return FAction && FClient && FClient->OnClick == FAction->GetOnExecute();
}
// The comparison goes through the published property, so a control without a settable Checked is
// never linked.
bool TControlActionLink::IsCheckedLinked() {
  auto* A = dynamic_cast<TCustomAction*>(FAction);
  PPropInfo P = ClientProp(FClient, "Checked", tkEnumeration);
  return A && P && (GetOrdProp(FClient, P) != 0) == A->GetChecked();
}
bool TControlActionLink::IsImageIndexLinked() {
  auto* A = dynamic_cast<TCustomAction*>(FAction);
  PPropInfo P = ClientProp(FClient, "ImageIndex", tkInteger);
  return A && P && GetOrdProp(FClient, P) == A->GetImageIndex();
}
void TControlActionLink::SetCaption(const String& V) {
  if (IsCaptionLinked()) FClient->SetText(V);
}
void TControlActionLink::SetEnabled(bool V) {
  if (IsEnabledLinked()) FClient->SetEnabled(V);
}
void TControlActionLink::SetHint(const String& V) {
  if (IsHintLinked()) FClient->SetHint(V);
}
void TControlActionLink::SetHelpContext(Integer V) {
  if (IsHelpContextLinked()) FClient->SetHelpContext(V);
}
void TControlActionLink::SetVisible(bool V) {
  if (IsVisibleLinked()) FClient->SetVisible(V);
}
// IsCheckedLinked has already required the property to exist, so the second lookup finds it again.
void TControlActionLink::SetChecked(bool V) {
  if (IsCheckedLinked()) SetClientChecked(FClient, ClientProp(FClient, "Checked", tkEnumeration), V);
}
void TControlActionLink::SetImageIndex(Integer V) {
  if (IsImageIndexLinked()) SetOrdProp(FClient, ClientProp(FClient, "ImageIndex", tkInteger), V);
}

// ---------------------------------------------------------------------------
// TBasicAction
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TBasicAction, TComponent, nullptr, {
  Published<TBasicAction>(Rec)
      .Prop("OnExecute", &TBasicAction::GetOnExecute, &TBasicAction::SetOnExecute)
      .Prop("OnUpdate", &TBasicAction::GetOnUpdate, &TBasicAction::SetOnUpdate);
})

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction() {
  Destroying();
  // Links outlive their action and are only made to forget it; otherwise their destructor or
  // SetAction would unregister from a destroyed object.
  for (TBasicActionLink* L : std::vector<TBasicActionLink*>(FClients)) L->FAction = nullptr;
  FClients.clear();
  if (FActionComponent) FActionComponent->RemoveFreeNotification(this);
}

bool TBasicAction::Execute() {
  // The result says whether a handler existed, not what it achieved. TContainedAction::Execute
  // takes false as the sign to try the next candidate.
  if (!FOnExecute) return false;
  FOnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* Value) {
  // A link entered twice would receive each change twice.
  if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end()) FClients.push_back(Value);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* Value) {
  FClients.erase(std::remove(FClients.begin(), FClients.end(), Value), FClients.end());
}

void TBasicAction::SetActionComponent(TComponent* V) {
  if (FActionComponent == V) return;
  if (FActionComponent) FActionComponent->RemoveFreeNotification(this);
  FActionComponent = V;
  // The component reports its own destruction, and Notification then clears the pointer.
  if (V) V->FreeNotification(this);
}

void TBasicAction::SetOnExecute(const TNotifyEvent& V) {
  if (FOnExecute == V) return;
  FOnExecute = V;
  Change();
}

void TBasicAction::Change() {
  // Runs over a copy, because a handler may register or unregister links and so invalidate
  // iterators into FClients.
  for (TBasicActionLink* L : std::vector<TBasicActionLink*>(FClients)) L->Change();
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FActionComponent) FActionComponent = nullptr;
}

// ---------------------------------------------------------------------------
// TContainedAction
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TContainedAction, TBasicAction, nullptr, {
  Published<TContainedAction>(Rec).Prop("Category", &TContainedAction::GetCategory, &TContainedAction::SetCategory);
})

TContainedAction::~TContainedAction() {
  // FActionList is already null when the list was destroyed before the action.
  if (FActionList) FActionList->RemoveAction(this);
}

TComponent* TContainedAction::GetParentComponent() const { return FActionList; }

void TContainedAction::SetParentComponent(TComponent* Value) {
  // Null or a parent of another class is ignored and leaves the current list in place.
  if (auto* L = dynamic_cast<TCustomActionList*>(Value)) SetActionList(L);
}

void TContainedAction::SetActionList(TCustomActionList* V) {
  if (V == FActionList) return;
  // AddAction does not look for a previous list, so the action has to leave it here first. A null
  // V just takes the action out.
  if (FActionList) FActionList->RemoveAction(this);
  if (V) V->AddAction(this);
}

void TContainedAction::SetCategory(const String& V) {
  if (V == FCategory) return;
  FCategory = V;
  if (FActionList) FActionList->Change();
}

Integer TContainedAction::GetIndex() const { return FActionList ? FActionList->IndexOf(this) : -1; }

void TContainedAction::SetIndex(Integer V) {
  if (!FActionList) return;
  auto& A = FActionList->FActions;
  Integer Cur = GetIndex();
  // V is the final position. In [a, b, c], moving a to 9 is clamped to 2; erasing a leaves [b, c],
  // and inserting at 2 gives [b, c, a].
  V = std::clamp(V, 0, Integer(A.size()) - 1);
  if (Cur == V) return;
  A.erase(A.begin() + Cur);
  A.insert(A.begin() + V, this);
  FActionList->Change();
}

// Asks in turn: the action list, the application (OnActionExecute), the
// action's own handler, then the active form and its controls as targets.
bool TContainedAction::Execute() {
  // A suspended list stops everything, including the action's own handler, and asSuspendedEnabled
  // counts as suspended too. An action without a list skips this test.
  if (FActionList && FActionList->GetState() != asNormal) return false;
  if (FActionList && FActionList->ExecuteAction(this)) return true;
  if (Application && Application->ExecuteAction(this)) return true;
  if (TBasicAction::Execute()) return true;
  // Only an answer of exactly 1 counts as handled.
  return Application && SendMessage(Application->Handle(), CM_ACTIONEXECUTE, 0, LPARAM(this)) == 1;
}

bool TContainedAction::Update() {
  if (FActionList && FActionList->GetState() != asNormal) return false;
  // The first taker ends the search, so a list whose OnUpdate reports Handled keeps the action's
  // own OnUpdate from running.
  if (FActionList && FActionList->UpdateAction(this)) return true;
  if (Application && Application->UpdateAction(this)) return true;
  if (TBasicAction::Update()) return true;
  return Application && SendMessage(Application->Handle(), CM_ACTIONUPDATE, 0, LPARAM(this)) == 1;
}

// ---------------------------------------------------------------------------
// TCustomAction
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomAction, TContainedAction, nullptr, (void)0)

VCL_CLASS_EX(TAction, TCustomAction, &DefaultFactory<TAction>, {
  Published<TAction>(Rec)
      .Prop("AutoCheck", &TAction::GetAutoCheck, &TAction::SetAutoCheck).Default(false)
      .Prop("Caption", &TAction::GetCaption, &TAction::SetCaption)
      .Prop("Checked", &TAction::GetChecked, &TAction::SetChecked).Default(false)
      .Prop("DisableIfNoHandler", &TAction::GetDisableIfNoHandler, &TAction::SetDisableIfNoHandler).Default(true)
      .Prop("Enabled", &TAction::GetEnabled, &TAction::SetEnabled).Default(true)
      .Prop("GroupIndex", &TAction::GetGroupIndex, &TAction::SetGroupIndex).Default(0)
      .Prop("HelpContext", &TAction::GetHelpContext, &TAction::SetHelpContext).Default(0)
      .Prop("Hint", &TAction::GetHint, &TAction::SetHint)
      .Prop("ImageIndex", &TAction::GetImageIndex, &TAction::SetImageIndex).Default(-1)
      .Prop("ShortCut", &TAction::GetShortCut, &TAction::SetShortCut).Default(0)
      .Prop("Visible", &TAction::GetVisible, &TAction::SetVisible).Default(true)
      .Prop("OnHint", &TAction::OnHint);
})

TCustomAction::TCustomAction(TComponent* AOwner)
    : TContainedAction(AOwner), FSecondaryShortCuts(std::make_unique<TStringList>()) {}

TCustomAction::~TCustomAction() = default;

bool TCustomAction::Execute() {
  if (!FEnabled) return false;
  // Update first so the handler sees the current state, as a click would.
  Update();
  // The update may have disabled or hidden the action, so the flags are tested again.
  if (!FEnabled || !FVisible) return false;
  // A grouped action behaves like a radio button: executing a checked one in group 3 leaves it
  // checked, while in group 0 it toggles off. The mark changes before the handlers run, so they
  // see the new state.
  if (FAutoCheck && !(FChecked && FGroupIndex > 0)) SetChecked(!FChecked);
  return TContainedAction::Execute();
}

bool TCustomAction::DoHint(String& HintStr) {
  bool CanShow = true;
  // The handler may rewrite the text or suppress the hint through CanShow. Without a handler the
  // hint is shown unchanged.
  if (OnHint) OnHint(HintStr, CanShow);
  return CanShow;
}

void TCustomAction::SetAutoCheck(bool V) {
  if (V == FAutoCheck) return;
  FAutoCheck = V;
  ForEachLink([&](TActionLink* L) { L->SetAutoCheck(V); });
  Change();
}

void TCustomAction::SetCaption(const String& V) {
  if (V == FCaption) return;
  // Must precede the assignment. When 'Open' becomes 'Close', a control showing 'Open' still
  // matches GetCaption and is updated, while one showing 'Load' is left alone. Storing first would
  // make the controls with the old caption fail the match.
  ForEachLink([&](TActionLink* L) { L->SetCaption(V); });
  FCaption = V;
  Change();
}

void TCustomAction::SetChecked(bool V) {
  // FChecking turns away a nested call on the same action, for example from a control that reports
  // its new mark back. It stays set until this method returns, so a handler called by Change
  // cannot flip the mark either.
  if (V == FChecked || FChecking) return;
  FChecking = true;
  struct TDone {
    bool& F;
    ~TDone() { F = false; }
  } Done{FChecking};
  ForEachLink([&](TActionLink* L) { L->SetChecked(V); });
  FChecked = V;
  // Checking one action of a group unchecks the others of its list.
  if (V && FGroupIndex > 0 && FActionList)
    for (Integer I = 0; I < FActionList->ActionCount(); ++I) {
      // Siblings are set to false, and that call skips this loop, so the unchecking does not
      // spread further. Group numbers count only within one list, and 0 means no group.
      auto* A = dynamic_cast<TCustomAction*>(FActionList->Actions(I));
      if (A && A != this && A->FGroupIndex == FGroupIndex) A->SetChecked(false);
    }
  Change();
}

void TCustomAction::SetEnabled(bool V) {
  if (V == FEnabled) return;
  // Only the flag is stored in this state; neither the linked controls nor the Change handlers
  // hear of it.
  if (FActionList && FActionList->GetState() == asSuspended) {
    FEnabled = V;
    return;
  }
  ForEachLink([&](TActionLink* L) { L->SetEnabled(V); });
  FEnabled = V;
  Change();
}

void TCustomAction::SetGroupIndex(Integer V) {
  if (V == FGroupIndex) return;
  FGroupIndex = V;
  ForEachLink([&](TActionLink* L) { L->SetGroupIndex(V); });
  Change();
}

void TCustomAction::SetHelpContext(Integer V) {
  if (V == FHelpContext) return;
  ForEachLink([&](TActionLink* L) { L->SetHelpContext(V); });
  FHelpContext = V;
  Change();
}

void TCustomAction::SetHint(const String& V) {
  if (V == FHint) return;
  ForEachLink([&](TActionLink* L) { L->SetHint(V); });
  FHint = V;
  Change();
}

void TCustomAction::SetImageIndex(Integer V) {
  if (V == FImageIndex) return;
  // The links come first here as in SetCaption, since IsImageIndexLinked compares with the index
  // the action still holds.
  ForEachLink([&](TActionLink* L) { L->SetImageIndex(V); });
  FImageIndex = V;
  Change();
}

void TCustomAction::SetShortCut(TShortCut V) {
  if (V == FShortCut) return;
  ForEachLink([&](TActionLink* L) { L->SetShortCut(V); });
  FShortCut = V;
  Change();
}

void TCustomAction::SetVisible(bool V) {
  if (V == FVisible) return;
  ForEachLink([&](TActionLink* L) { L->SetVisible(V); });
  FVisible = V;
  Change();
}

bool TCustomAction::HandleShortCut(TShortCut Value) const {
  // Zero marks an action without a shortcut; letting it match would make all such actions respond.
  if (Value == 0) return false;
  if (FShortCut == Value) return true;
  // Secondary shortcuts are kept as text and parsed anew on each call, so an edit to the list
  // takes effect at once.
  for (Integer I = 0; I < FSecondaryShortCuts->Count(); ++I)
    if (TextToShortCut(FSecondaryShortCuts->Get(I)) == Value) return true;
  return false;
}

// ---------------------------------------------------------------------------
// TCustomActionList
// ---------------------------------------------------------------------------
VCL_CLASS(THintAction, TCustomAction)

VCL_CLASS_EX(TCustomActionList, TComponent, nullptr, (void)0)
VCL_CLASS_EX(TActionList, TCustomActionList, &DefaultFactory<TActionList>, {
  Published<TActionList>(Rec)
      .Prop("Images", &TActionList::GetImages, &TActionList::SetImages)
      .Prop("State", &TActionList::GetState, &TActionList::SetState).Default(asNormal)
      .Prop("OnChange", &TActionList::OnChange)
      .Prop("OnExecute", &TActionList::OnExecute)
      .Prop("OnUpdate", &TActionList::OnUpdate);
})

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) { LiveLists().push_back(this); }

TCustomActionList::~TCustomActionList() {
  // Sets csDestroying first, which keeps Change silent from here on. The actions then lose their
  // back pointers, so their destructors will not call RemoveAction on a destroyed list.
  Destroying();
  auto& L = LiveLists();
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
  for (TContainedAction* A : std::vector<TContainedAction*>(FActions)) A->FActionList = nullptr;
  FActions.clear();
}

TContainedAction* TCustomActionList::Actions(Integer Index) const {
  // The -1 that IndexOf returns for an unknown action is refused too, so test a search result
  // before passing it on.
  if (Index < 0 || Index >= ActionCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FActions[size_t(Index)];
}

Integer TCustomActionList::IndexOf(const TContainedAction* Action) const {
  auto It = std::find(FActions.begin(), FActions.end(), Action);
  return It == FActions.end() ? -1 : Integer(It - FActions.begin());
}

void TCustomActionList::AddAction(TContainedAction* Action) {
  // Nothing here checks for a duplicate or for membership in another list; SetActionList sees to
  // both before it calls.
  FActions.push_back(Action);
  Action->FActionList = this;
  Action->FreeNotification(this);
  Change();
}

void TCustomActionList::RemoveAction(TContainedAction* Action) {
  auto It = std::find(FActions.begin(), FActions.end(), Action);
  // An action that Notification has already taken out is not found, and nothing is reported for
  // it.
  if (It == FActions.end()) return;
  FActions.erase(It);
  Action->FActionList = nullptr;
  if (!ComponentState().Contains(csDestroying)) Change();
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  // Only the identity of a component going away may be used here.
  auto It = std::find_if(FActions.begin(), FActions.end(),
                         [&](TContainedAction* A) { return static_cast<TComponent*>(A) == AComponent; });
  // Raises no Change from here. If the action's destructor has already run RemoveAction, the
  // search finds nothing.
  if (It != FActions.end()) FActions.erase(It);
}

void TCustomActionList::SetChildOrder(TComponent* Child, Integer Order) {
  if (auto* A = dynamic_cast<TContainedAction*>(Child); A && A->FActionList == this) A->SetIndex(Order);
}

void TCustomActionList::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // Runs over FActions itself, so Proc must not add, remove or reorder actions. Actions not owned
  // by Root are left out.
  for (TContainedAction* A : FActions)
    if (A->Owner() == Root) Proc(A);
}

void TCustomActionList::SetImages(TCustomImageList* V) {
  if (FImages == V) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = V;
  // If the image list is destroyed first, Notification resets FImages.
  if (V) V->FreeNotification(this);
  Change();
}

void TCustomActionList::SetState(TActionListState V) {
  if (FState == V) return;
  // Must be stored before the loop: SetEnabled checks the list's state and, were it still
  // asSuspended, would set the flag without telling the controls.
  FState = V;
  if (V == asSuspendedEnabled)
    for (TContainedAction* A : FActions)
      if (auto* C = dynamic_cast<TCustomAction*>(A)) C->SetEnabled(true);
}

void TCustomActionList::Change() {
  if (OnChange && !ComponentState().Contains(csDestroying)) OnChange(this);
}

bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
  bool Handled = false;
  // Handled starts as false, so a missing handler, or one that leaves the flag alone, lets the
  // action go on to its next candidate.
  if (OnExecute) OnExecute(Action, Handled);
  return Handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
  bool Handled = false;
  if (OnUpdate) OnUpdate(Action, Handled);
  return Handled;
}

bool TCustomActionList::IsShortCut(TWMKey& Message) {
  if (FState != asNormal) return false;
  TShiftState Shift = KeyDataToShiftState(Message.KeyData);
  TShortCut SC = ShortCut(Message.CharCode, Shift);
  if (SC == scNone) return false;
  // Runs over a copy, since a handler may change the list. The first action with this shortcut
  // takes the key, so a later one with the same keys is not reached, even if the first is
  // disabled.
  for (TContainedAction* A : std::vector<TContainedAction*>(FActions)) {
    auto* CA = dynamic_cast<TCustomAction*>(A);
    if (!CA || !CA->HandleShortCut(SC)) continue;
    // An action that is not enabled still eats its shortcut.
    CA->Update();
    // The result of Execute is not used: the key counts as consumed even when nothing handled the
    // action.
    if (CA->GetEnabled()) CA->Execute();
    return true;
  }
  return false;
}

// Hands out the live vector, which changes whenever a list is created or destroyed. Code that runs
// handlers while looping should copy it, as ActionListsShortCut does.
const std::vector<TCustomActionList*>& ActionLists() { return LiveLists(); }

bool ActionListsShortCut(TComponent* Root, TWMKey& Message) {
  // Only lists owned by Root are asked, and the first one that consumes the key ends the search.
  for (TCustomActionList* L : std::vector<TCustomActionList*>(LiveLists()))
    if (L->Owner() == Root && L->IsShortCut(Message)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Controls that follow an action
// ---------------------------------------------------------------------------
void ControlActionChange(TControl* Control, bool CheckDefaults) {
  TBasicAction* Action = Control->GetAction();
  if (!Action) {
    // Destroying the link unregisters it from the former action. The control keeps the values it
    // last received.
    Control->FActionLink.reset();
    return;
  }
  // The link is created once and then redirected when the action changes. It is attached even to
  // an action that is no TCustomAction, which can be executed but gives no values to copy.
  if (!Control->FActionLink) Control->FActionLink.reset(Control->CreateActionLink());
  Control->FActionLink->SetAction(Action);
  auto* A = dynamic_cast<TCustomAction*>(Action);
  if (!A) return;
  String Text = Control->GetText();
  // CheckDefaults replaces only values that look untouched, such as a text that is empty or equals
  // the control's name. A control named Button1 with the text 'Button1' takes the caption 'Save',
  // while one with the text 'Store' keeps it. Since its text then differs from the caption, later
  // caption changes pass it by as well.
  if (!CheckDefaults || Text.empty() || Text == Control->GetName()) Control->SetText(A->GetCaption());
  if (!CheckDefaults || Control->GetEnabledProp()) Control->SetEnabled(A->GetEnabled());
  if (!CheckDefaults || Control->GetHint().empty()) Control->SetHint(A->GetHint());
  if (!CheckDefaults || Control->GetHelpContext() == 0) Control->SetHelpContext(A->GetHelpContext());
  if (!CheckDefaults || Control->GetVisible()) Control->SetVisible(A->GetVisible());
  if (PPropInfo P = ClientProp(Control, "Checked", tkEnumeration); P && (!CheckDefaults || GetOrdProp(Control, P) == 0))
    SetClientChecked(Control, P, A->GetChecked());
  // An ImageIndex of -1 counts as untouched, so under CheckDefaults an image chosen on the control
  // itself stays.
  if (PPropInfo P = ClientProp(Control, "ImageIndex", tkInteger); P && (!CheckDefaults || GetOrdProp(Control, P) == -1))
    SetOrdProp(Control, P, A->GetImageIndex());
}

bool UpdateControlAction(TControl* Control) {
  TControlActionLink* L = Control->ActionLink();
  // Controls being designed are not updated, so no update handler runs for them.
  if (!L || Control->ComponentState().Contains(csDesigning)) return false;
  return L->Update();
}

bool ExecuteControlAction(TControl* Control) {
  TBasicAction* A = Control->GetAction();
  if (!A || Control->ComponentState().Contains(csDesigning)) return false;
  // A handler of its own that differs from the action's goes first.
  if (Control->OnClick && Control->OnClick != A->GetOnExecute()) return false;
  // The link may be missing or still belong to another action. This call creates or redirects it,
  // which the next step relies on, and passing true preserves values the control has set for
  // itself.
  if (!Control->FActionLink || Control->FActionLink->Action() != A) ControlActionChange(Control, true);
  Control->FActionLink->Execute(Control);
  // True means that the action was started through its link, even if no handler was found for it.
  return true;
}

}  // namespace vcl
