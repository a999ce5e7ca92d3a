/*
 * Hosts forms inside a frame control and keeps the front form, the merged menu and the history in
 * step. Merge, GotoForm, Back, Forward and history jumps all end in Activate, which swaps menus,
 * brings the form to the front, updates the history and fires the events. FHistoryCommand tells
 * Activate what to do with the history and returns to fhcAdd afterwards. Forms are not owned: free
 * notifications clear pointers to them. Event handlers may free the manager, so code running after
 * them first checks a shared flag.
 */
#include "KxMergeManager.h"

#include <algorithm>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace kx {

void MergeForm(TWinControl* Frame, TCustomForm* Form, TAlign Align, bool Show) {
  if (!Frame || !Form) return;
  // A form that is the frame or holds it cannot go into it: refused
  // before anything of the form changes.
  for (TWinControl* W = Frame; W; W = W->Parent())
    if (static_cast<TControl*>(W) == Form) throw EInvalidOperation("A form cannot be merged into a frame it holds");
  Form->SetBorderStyle(bsNone);
  Form->SetParent(Frame);
  Form->SetAlign(Align);
  if (Show) Form->Show();
}

// ---------------------------------------------------------------------------
// History
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxFormHistory, TObject, nullptr, {})

void TKxFormHistory::SetCurrent(Integer Index) {
  // Out of range values are clamped: below 0 means no current entry (-1), too high means the last
  // one, which is again -1 when the history is empty.
  if (Index < 0) Index = -1;
  FCurrent = std::min(Index, Count() - 1);
}

void TKxFormHistory::SetHistoryCapacity(Integer Value) {
  if (Value < 0) Value = 0;
  if (Value < FCapacity)
    while (Count() > Value) DeleteHistoryItem(0);
  FCapacity = Value;
}

TCustomForm* TKxFormHistory::GetForm(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FItems[size_t(Index)];
}

// Works like a browser: adding D to A, B, C while B is current drops C and gives A, B, D. At
// capacity the oldest entries make room; with capacity 0 nothing is stored and the current index
// is -1. The same form may appear more than once.
void TKxFormHistory::AddForm(TCustomForm* Form) {
  while (Count() - 1 > FCurrent) FItems.pop_back();
  if (Count() >= FCapacity) {
    Integer Drop = std::min(Count() - FCapacity + 1, Count());
    FItems.erase(FItems.begin(), FItems.begin() + Drop);
  }
  if (Count() < FCapacity) FItems.push_back(Form);
  FCurrent = Count() - 1;
}

void TKxFormHistory::DeleteHistoryItem(Integer Index) {
  // An index outside the list is ignored here, whereas GetForm raises.
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
  if (FCurrent > Count() - 1) FCurrent = Count() - 1;
}

bool TKxFormHistory::RemoveItem(TComponent* Item) {
  bool Any = false;
  // Goes through the whole list, as a form can have several entries, and backwards, so that an
  // erase does not shift entries still to be checked.
  for (Integer I = Count() - 1; I >= 0; --I)
    if (static_cast<TComponent*>(FItems[size_t(I)]) == Item) {
      // An entry before the current one moves the current entry down with it.
      bool Before = I < FCurrent;
      DeleteHistoryItem(I);
      if (Before) SetCurrent(FCurrent - 1);
      Any = true;
    }
  return Any;
}

bool TKxFormHistory::Contains(TComponent* Item) const {
  return std::any_of(FItems.begin(), FItems.end(), [Item](TCustomForm* F) { return F == Item; });
}

void TKxFormHistory::ResetHistory() {
  FItems.clear();
  FCurrent = -1;
}

// ---------------------------------------------------------------------------
// The manager
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxMergeManager, TKxComponent, &DefaultFactory<TKxMergeManager>, {
  using M = TKxMergeManager;
  Published<M>(Rec)
      .Prop("MergeFrame", &M::GetMergeFrame, &M::SetMergeFrame)
      .Stored(&M::MergeFrameStored)
      .Prop("OnGetBackForm", &M::OnGetBackForm)
      .Prop("OnGetForwardForm", &M::OnGetForwardForm)
      .Prop("OnChange", &M::OnChange)
      .Prop("OnReorder", &M::OnReorder);
})

TKxMergeManager::TKxMergeManager(TComponent* AOwner) : TKxComponent(AOwner), FHistory(new TKxFormHistory) {}

TKxMergeManager::~TKxMergeManager() {
  *FAlive = false;
  // Every form in FWatched and the frame still hold a free notification to this object, which must
  // not outlive it.
  for (TCustomForm* F : FWatched) F->RemoveFreeNotification(this);
  if (FMergeFrame) FMergeFrame->RemoveFreeNotification(this);
}

void TKxMergeManager::WatchForm(TCustomForm* Form) {
  // Each form is registered once; FWatched is the list the destructor uses to unregister.
  if (!Form || std::find(FWatched.begin(), FWatched.end(), Form) != FWatched.end()) return;
  FWatched.push_back(Form);
  Form->FreeNotification(this);
}

TCustomForm* TKxMergeManager::HostForm() const {
  if (!FMergeFrame) return nullptr;
  // A frame that is itself a top-level form is its own host; otherwise the host is the form around
  // it.
  if (auto* F = dynamic_cast<TCustomForm*>(FMergeFrame))
    if (!F->Parent()) return F;
  return GetParentForm(FMergeFrame);
}

bool TKxMergeManager::IsForm() const {
  return FMergeFrame && static_cast<TComponent*>(FMergeFrame) == Owner() && dynamic_cast<TCustomForm*>(Owner());
}

// When the frame is the owner form itself, the reference is not stored; the "IsForm" flag from
// DefineProperties stands for it, and ReadForm sets the frame back to the owner.
bool TKxMergeManager::MergeFrameStored() const { return FMergeFrame && !IsForm(); }

void TKxMergeManager::DefineProperties(TFiler* Filer) {
  TKxComponent::DefineProperties(Filer);
  bool HasData;
  // In an inherited form the flag is written only where it differs from the ancestor's, so a false
  // can be written too.
  if (auto* A = dynamic_cast<TKxMergeManager*>(Filer->Ancestor()))
    HasData = IsForm() != A->IsForm();
  else
    HasData = IsForm();
  Filer->DefineProperty(
      "IsForm", [this](TReader* R) { ReadForm(R); }, [this](TWriter* W) { WriteForm(W); }, HasData);
}

void TKxMergeManager::ReadForm(TReader* Reader) {
  if (Reader->ReadBoolean())
    if (auto* F = dynamic_cast<TCustomForm*>(Owner())) SetMergeFrame(F);
}

void TKxMergeManager::WriteForm(TWriter* Writer) { Writer->WriteBoolean(IsForm()); }

void TKxMergeManager::SetMergeFrame(TWinControl* Value) {
  if (Value == FMergeFrame) return;
  if (FMergeFrame) FMergeFrame->RemoveFreeNotification(this);
  FMergeFrame = Value;
  if (Value) Value->FreeNotification(this);
  // The entries belong to the old frame, and Activate would refuse them as they are not children
  // of the new one.
  FHistory->ResetHistory();
  FActive = nullptr;
}

TCustomForm* TKxMergeManager::GetActiveForm() const {
  if (!FMergeFrame) return nullptr;
  // The last control is the front one in Z order, so the first form met from the end is the active
  // one. Visibility is not tested.
  for (Integer I = FMergeFrame->ControlCount() - 1; I >= 0; --I)
    if (auto* F = dynamic_cast<TCustomForm*>(FMergeFrame->Controls(I))) return F;
  return nullptr;
}

void TKxMergeManager::MergeMainMenu(TCustomForm* Form, bool Force) {
  TCustomForm* Host = HostForm();
  if (!Host || !Form || Host == Form || !Host->GetMenu() || !Form->GetMenu()) return;
  if (Force || Form->GetMenu()->GetAutoMerge()) Host->GetMenu()->Merge(Form->GetMenu());
}

void TKxMergeManager::UnmergeMainMenu(TCustomForm* Form) {
  TCustomForm* Host = HostForm();
  if (!Host || !Form || Host == Form || !Host->GetMenu() || !Form->GetMenu()) return;
  Host->GetMenu()->Unmerge(Form->GetMenu());
}

bool TKxMergeManager::Merge(TCustomForm* Form, bool Show) {
  if (!FMergeFrame || !Form) return false;
  // The form in front before the merge is the one that gives way: once
  // merged, the new form is in front already.
  TCustomForm* Old = GetActiveForm();
  MergeForm(FMergeFrame, Form, alClient, Show);
  // When the form was in front already, null is passed so that OnReorder does not report it as
  // deactivated too.
  return Activate(Form, Old == Form ? nullptr : Old);
}

bool TKxMergeManager::GotoForm(TCustomForm* Form) { return Activate(Form, GetActiveForm()); }

bool TKxMergeManager::Activate(TCustomForm* Form, TCustomForm* Old) {
  if (!FMergeFrame || !Form || Form->Parent() != FMergeFrame) {
    // A failed Back or Forward must not leave its command behind for the next activation.
    FHistoryCommand = fhcAdd;
    return false;
  }
  // The old menu comes out of the host before the new one goes in.
  if (Old != Form) UnmergeMainMenu(Old);
  Form->BringToFront();
  MergeMainMenu(Form, false);
  switch (FHistoryCommand) {
    case fhcAdd:
      FHistory->AddForm(Form);
      WatchForm(Form);
      break;
    case fhcBack: FHistory->SetCurrent(FHistory->Current() - 1); break;
    case fhcForward: FHistory->SetCurrent(FHistory->Current() + 1); break;
    // fhcGoto and fhcNone leave the history alone: their callers have already set the current
    // entry.
    default: break;
  }
  FHistoryCommand = fhcAdd;
  FActive = Form;
  WatchForm(Form);
  // This copy of the pointer outlives the manager, so the flag can still be read if an OnReorder
  // handler frees it. All members are updated before the events fire.
  std::shared_ptr<bool> Alive = FAlive;
  DoReorder(Old);
  if (*Alive) DoChange();
  return true;
}

bool TKxMergeManager::GotoFormClass(TClass FormClass) {
  if (!FMergeFrame || !FormClass) return false;
  // Takes the first match from the back of the Z order; descendants of FormClass count as well.
  for (Integer I = 0; I < FMergeFrame->ControlCount(); ++I) {
    TControl* C = FMergeFrame->Controls(I);
    if (auto* F = dynamic_cast<TCustomForm*>(C))
      if (F->InheritsFrom(FormClass)) return GotoForm(F);
  }
  return false;
}

TCustomForm* TKxMergeManager::GetBackForm() {
  // Null when there is no earlier entry, but OnGetBackForm can still supply a form or replace the
  // one found.
  TCustomForm* R = FHistory->Current() > 0 ? FHistory->GetForm(FHistory->Current() - 1) : nullptr;
  if (auto Handler = OnGetBackForm) Handler(this, GetActiveForm(), R);
  return R;
}

TCustomForm* TKxMergeManager::GetForwardForm() {
  TCustomForm* R =
      FHistory->Current() < FHistory->Count() - 1 ? FHistory->GetForm(FHistory->Current() + 1) : nullptr;
  if (auto Handler = OnGetForwardForm) Handler(this, GetActiveForm(), R);
  return R;
}

bool TKxMergeManager::GoBack() {
  // With A, B, C and C current, this activates B and moves the index from 2 to 1; C stays
  // available for Forward until another form is added.
  FHistoryCommand = fhcBack;
  return GotoForm(GetBackForm());
}

bool TKxMergeManager::GoForward() {
  FHistoryCommand = fhcForward;
  return GotoForm(GetForwardForm());
}

void TKxMergeManager::GotoHistoryIndex(Integer Index) {
  Integer Saved = FHistory->Current();
  TCustomForm* F = FHistory->GetForm(Index);  // EListError outside the history
  // Set before the activation so that event handlers already see the new position; it is put back
  // below if the form did not end up in front.
  FHistory->SetCurrent(Index);
  FHistoryCommand = fhcGoto;
  std::shared_ptr<bool> Alive = FAlive;
  try {
    GotoForm(F);
  } catch (...) {
    if (*Alive) {
      if (GetActiveForm() != F) FHistory->SetCurrent(Saved);
      FHistoryCommand = fhcAdd;
    }
    throw;
  }
  if (!*Alive) return;
  if (GetActiveForm() != F) FHistory->SetCurrent(Saved);
  FHistoryCommand = fhcAdd;
}

void TKxMergeManager::DoChange() {
  if (auto Handler = OnChange) Handler(this);
}

void TKxMergeManager::DoReorder(TCustomForm* Deactivated) {
  if (auto Handler = OnReorder) Handler(this, GetActiveForm(), Deactivated);
}

void TKxMergeManager::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMergeFrame) {
    FMergeFrame = nullptr;
    FHistory->ResetHistory();
    FActive = nullptr;
  }
  // The dying component leaves every list before the csDestroying test, so the destructor will not
  // call into a freed form.
  FWatched.erase(std::remove(FWatched.begin(), FWatched.end(), AComponent), FWatched.end());
  bool WasActive = AComponent && AComponent == FActive;
  if (WasActive) FActive = nullptr;
  bool Removed = FHistory->RemoveItem(AComponent);
  if (ComponentState().Contains(csDestroying)) return;
  if (WasActive && FMergeFrame && !FMergeFrame->ComponentState().Contains(csDestroying)) {
    // The active form went: the history's current form (or else the one
    // now in front) becomes the active one, menu and all.
    TCustomForm* Next = FHistory->Current() >= 0 ? FHistory->GetForm(FHistory->Current()) : nullptr;
    // The history's form may have been moved out of the frame since it was added, and Activate
    // would refuse it.
    if (!Next || Next->Parent() != FMergeFrame) Next = GetActiveForm();
    // The dying form can still be a child of the frame and in front, so it is ruled out here.
    if (Next && static_cast<TComponent*>(Next) != AComponent) {
      // RemoveItem has already settled the history, so Activate must not add an entry. It gets no
      // old form, and it fires OnChange itself, hence the return.
      FHistoryCommand = fhcNone;
      Activate(Next, nullptr);
      return;
    }
  }
  if (Removed) DoChange();
}

}  // namespace kx
