/*
 * Moves a notebook between its pages and tells the proxy that bears a page's name about leaving,
 * entering, hiding and showing. A button click or a history jump ends in SetPage, which brackets
 * the switch with the proxy events, while SetPageIndex switches the notebook and updates the
 * history and the buttons. FHistoryCommand carries the kind of move from the caller to
 * SetPageIndex, which consumes it and falls back to hcAdd. Handlers may free the manager, so the
 * page-changing methods keep a copy of FAlive and look at it after calling out.
 */
#include "KxPageManager.h"

#include <algorithm>

#include "vcl/ActnList.h"
#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TKxPageHistoryCommand, hcNone, hcAdd, hcBack, hcForward, hcGoto)

// ---------------------------------------------------------------------------
// Proxies
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxPageProxy, TComponent, &DefaultFactory<TKxPageProxy>, {
  using P = TKxPageProxy;
  Published<P>(Rec)
      .Prop("PageName", &P::GetPageName, &P::SetPageName)
      .Prop("OnEnter", &P::OnEnter)
      .Prop("OnLeave", &P::OnLeave)
      .Prop("OnShow", &P::OnShow)
      .Prop("OnHide", &P::OnHide);
})

TKxPageProxy::TKxPageProxy(TComponent* AOwner) : TComponent(AOwner) {}

TKxPageProxy::~TKxPageProxy() { SetPageManager(nullptr); }

void TKxPageProxy::SetPageName(const String& Value) {
  TNotebook* Book = FPageManager ? FPageManager->GetPageOwner() : nullptr;
  // Outside loading, a name the notebook does not have is emptied: with pages A and B, "C" becomes
  // blank. While a form loads, the pages may not be there yet, so the name is taken as it comes.
  if (Book && !ComponentState().Contains(csLoading) && Book->Pages()->IndexOf(Value) < 0)
    FPageName.clear();
  else
    FPageName = Value;
}

// AddProxy and RemoveProxy set FPageManager themselves, which keeps the list and the back pointer
// in step.
void TKxPageProxy::SetPageManager(TKxPageManager* Value) {
  if (Value == FPageManager) return;
  if (FPageManager) FPageManager->RemoveProxy(this);
  if (Value) Value->AddProxy(this);
}

TComponent* TKxPageProxy::GetParentComponent() const { return FPageManager; }

void TKxPageProxy::SetParentComponent(TComponent* Value) {
  if (FPageManager) FPageManager->RemoveProxy(this);
  if (auto* M = dynamic_cast<TKxPageManager*>(Value)) M->AddProxy(this);
}

// ---------------------------------------------------------------------------
// History
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxPageHistory, TObject, nullptr, {})

void TKxPageHistory::SetCurrent(Integer Index) {
  if (Index < 0) Index = -1;
  // -1 stands for no entry. With three entries 7 becomes 2, and an empty history gives -1 whatever
  // is asked.
  FCurrent = std::min(Index, Count() - 1);
}

void TKxPageHistory::SetHistoryCapacity(Integer Value) {
  if (Value < 0) Value = 0;
  if (Value < FCapacity) {
    while (Count() > Value) DeleteHistoryItem(0);
  }
  FCapacity = Value;
}

Integer TKxPageHistory::GetPageIndex(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FItems[size_t(Index)];
}

// Works like a browser's history: a new page cuts off the entries ahead of the current one. With
// [0, 2, 5] at position 0, adding 3 leaves [0, 3] at position 1.
void TKxPageHistory::AddPageIndex(Integer PageIndex) {
  while (Count() - 1 > FCurrent) FItems.pop_back();
  if (Count() >= FCapacity) {
    // Makes room for one entry by dropping the oldest: at capacity 3, [0, 1, 2] plus 4 becomes [1,
    // 2, 4]. At capacity 0, Drop exceeds the count, hence the min, and nothing is stored below.
    Integer Drop = Count() - FCapacity + 1;
    FItems.erase(FItems.begin(), FItems.begin() + std::min(Drop, Count()));
  }
  if (Count() < FCapacity) FItems.push_back(PageIndex);
  FCurrent = Count() - 1;
}

void TKxPageHistory::DeleteHistoryItem(Integer Index) {
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
  if (FCurrent > Count() - 1) FCurrent = Count() - 1;
}

void TKxPageHistory::ResetHistory() {
  FItems.clear();
  FCurrent = -1;
}

// ---------------------------------------------------------------------------
// The manager
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxPageManager, TComponent, &DefaultFactory<TKxPageManager>, {
  using M = TKxPageManager;
  Published<M>(Rec)
      .Prop("PageOwner", &M::GetPageOwner, &M::SetPageOwner)
      .Prop("PageProxies", &M::GetPageProxies, &M::SetPageProxies)
      .Stored(false)
      .Prop("NextBtn", &M::GetNextBtn, &M::SetNextBtn)
      .Prop("PriorBtn", &M::GetPriorBtn, &M::SetPriorBtn)
      .Prop("SetStartPage", &M::GetSetStartPage, &M::SetSetStartPage).Default(1)
      .Prop("DestroyHandles", &M::GetDestroyHandles, &M::SetDestroyHandles).Default(0)
      .Prop("UseHistory", &M::GetUseHistory, &M::SetUseHistory).Default(0)
      .Prop("OnGetPriorPage", &M::OnGetPriorPage)
      .Prop("OnGetNextPage", &M::OnGetNextPage)
      .Prop("OnCheckButtons", &M::OnCheckButtons)
      .Prop("OnPageChanged", &M::OnPageChanged);
})

TKxPageManager::TKxPageManager(TComponent* AOwner)
    : TComponent(AOwner), FPageProxies(new TList), FHistory(new TKxPageHistory) {
  // Loading a form creates proxies by class name, so their class is registered with the first
  // manager; the static local makes it happen once.
  static const bool Registered = (RegisterClass(TKxPageProxy::StaticClass()), true);
  (void)Registered;
}

TKxPageManager::~TKxPageManager() {
  *FAlive = false;
  // The buttons outlive the manager: they get their own handlers back
  // instead of keeping one that points at a freed manager.
  for (Integer I = 0; I < 2; ++I) {
    if (FButtons[I]) {
      SyncBtnClick(I, false);
      FButtons[I]->RemoveFreeNotification(this);
      FButtons[I] = nullptr;
    }
  }
  if (FPageOwner) FPageOwner->RemoveFreeNotification(this);
  DestroyProxies();
}

static bool PmIsDesigning(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }

Integer TKxPageManager::GetPageCount() const { return FPageOwner ? FPageOwner->Pages()->Count() : 0; }

String TKxPageManager::GetPageName(Integer Index) const {
  if (!FPageOwner || Index < 0 || Index >= GetPageCount()) return String();
  return FPageOwner->Pages()->Strings(Index);
}

Integer TKxPageManager::GetProxyIndex(const String& PageName) const {
  for (Integer I = 0; I < ProxyCount(); ++I)
    if (Proxy(I)->GetPageName() == PageName) return I;
  return -1;
}

TKxPageProxy* TKxPageManager::ProxyOfPage(Integer Page) const {
  // Page may be -1. Unchecked, it would turn into an empty page name, and a proxy without a name
  // would match it.
  if (Page < 0 || Page >= GetPageCount()) return nullptr;
  Integer I = GetProxyIndex(GetPageName(Page));
  return I >= 0 ? Proxy(I) : nullptr;
}

String TKxPageManager::FindFreePage() const {
  for (Integer I = 0; I < GetPageCount(); ++I)
    if (GetProxyIndex(GetPageName(I)) < 0) return GetPageName(I);
  return String();
}

void TKxPageManager::AddProxy(TKxPageProxy* Proxy) {
  if (!Proxy || FPageProxies->IndexOf(Proxy) >= 0) return;
  if (Proxy->FPageManager && Proxy->FPageManager != this) Proxy->FPageManager->RemoveProxy(Proxy);
  FPageProxies->Add(Proxy);
  Proxy->FPageManager = this;
}

void TKxPageManager::RemoveProxy(TKxPageProxy* Proxy) {
  if (!Proxy) return;
  FPageProxies->Remove(Proxy);
  if (Proxy->FPageManager == this) Proxy->FPageManager = nullptr;
}

void TKxPageManager::DestroyProxies() {
  while (ProxyCount() > 0) {
    TKxPageProxy* P = Proxy(ProxyCount() - 1);
    // Detaching first shortens the list, which ends the loop, and leaves the proxy's destructor no
    // manager to call.
    RemoveProxy(P);
    delete P;
  }
}

Integer TKxPageManager::GetPageIndex() const { return FPageOwner ? FPageOwner->GetPageIndex() : -1; }

Integer TKxPageManager::GetPriorPageIndex(Integer CurrentPage) {
  Integer R;
  if (FUseHistory)
    R = FHistory->Current() > 0 ? FHistory->GetPageIndex(FHistory->Current() - 1) : -1;
  else
    R = CurrentPage > 0 ? CurrentPage - 1 : -1;
  // The handler also runs whenever the button states are worked out, not just for a page change,
  // so it must expect extra calls.
  if (auto Handler = OnGetPriorPage) Handler(CurrentPage, R);
  return R;
}

Integer TKxPageManager::GetNextPageIndex(Integer CurrentPage) {
  Integer R;
  if (FUseHistory)
    R = FHistory->Current() < FHistory->Count() - 1 ? FHistory->GetPageIndex(FHistory->Current() + 1) : -1;
  else
    R = CurrentPage < GetPageCount() - 1 ? CurrentPage + 1 : -1;
  if (auto Handler = OnGetNextPage) Handler(CurrentPage, R);
  return R;
}

bool TKxPageManager::GetPriorEnabled() { return GetPriorPageIndex(GetPageIndex()) >= 0; }
bool TKxPageManager::GetNextEnabled() { return GetNextPageIndex(GetPageIndex()) >= 0; }

void TKxPageManager::ChangePage(bool Next) {
  Integer Target;
  if (Next) {
    Target = GetNextPageIndex(GetPageIndex());
    FHistoryCommand = hcForward;
  } else {
    Target = GetPriorPageIndex(GetPageIndex());
    FHistoryCommand = hcBack;
  }
  SetPage(Target, Next);
}

void TKxPageManager::PageEnter(Integer Page, bool Next) {
  if (TKxPageProxy* P = ProxyOfPage(Page)) P->PageEnter(Next);
}
void TKxPageManager::PageLeave(Integer Page, bool Next) {
  if (TKxPageProxy* P = ProxyOfPage(Page)) P->PageLeave(Next);
}
void TKxPageManager::PageShow(Integer Page, bool Next) {
  if (TKxPageProxy* P = ProxyOfPage(Page)) P->PageShow(Next);
}
void TKxPageManager::PageHide(Integer Page, bool Next) {
  if (TKxPageProxy* P = ProxyOfPage(Page)) P->PageHide(Next);
}
void TKxPageManager::PageChanged() {
  if (auto Handler = OnPageChanged) Handler(this);
}

void TKxPageManager::SetPage(Integer NewIndex, bool Next) {
  if (NewIndex < 0 || NewIndex >= GetPageCount()) {
    // Nothing to go to: the pending back or forward step must not apply to
    // the next page change, which would then be lost from the history.
    FHistoryCommand = hcAdd;
    return;
  }
  Integer Old = GetPageIndex();
  std::shared_ptr<bool> Alive = FAlive;
  // Leave and enter run before the switch, while the old page still shows; hide and show run after
  // it. Old may be -1, which has no proxy. Asking for the current page runs the same events but
  // adds no history entry.
  PageLeave(Old, Next);
  if (!*Alive) return;
  PageEnter(NewIndex, Next);
  if (!*Alive) return;
  SetPageIndex(NewIndex);
  // If the notebook stayed put or a handler already moved on, the remaining events would name the
  // wrong pages.
  if (!*Alive || GetPageIndex() != NewIndex) return;
  PageHide(Old, Next);
  if (!*Alive) return;
  PageShow(NewIndex, Next);
  if (!*Alive) return;
  PageChanged();
}

void TKxPageManager::SetPageIndex(Integer Index) {
  if (!FPageOwner) return;
  Integer Old = FPageOwner->GetPageIndex();
  FPageOwner->SetPageIndex(Index);
  // Done after the switch, so that the page now shown keeps its handle.
  if (FDestroyHandles) DormantPages();
  Integer Now = FPageOwner->GetPageIndex();
  // Only a real change touches the history. With UseHistory on, Back from position 2 of [0, 1, 2]
  // just moves to position 1, so Forward can still return to 2. hcGoto then matches no branch,
  // because GotoHistoryPage has already set the position.
  if (Now != Old) {
    if (!FUseHistory || FHistoryCommand == hcAdd)
      FHistory->AddPageIndex(Now);
    else if (FHistoryCommand == hcBack)
      FHistory->SetCurrent(FHistory->Current() - 1);
    else if (FHistoryCommand == hcForward)
      FHistory->SetCurrent(FHistory->Current() + 1);
  }
  // Reset before the handlers in CheckBtnEnabled run, since one of them may change the page again.
  FHistoryCommand = hcAdd;
  std::shared_ptr<bool> Alive = FAlive;
  CheckBtnEnabled();
  if (!*Alive) return;
  if (AutoHelpContext) {
    auto* Form = dynamic_cast<TCustomForm*>(Owner());
    if (Form && Form->GetHelpContext() == 0 && Now >= 0 && Now < FPageOwner->PageCount())
      if (TPage* P = FPageOwner->Page(Now)) Form->SetHelpContext(P->GetHelpContext());
  }
}

void TKxPageManager::GotoHistoryPage(Integer Index) {
  Integer Saved = FHistory->Current();
  Integer Page = FHistory->GetPageIndex(Index);  // EListError outside the history
  FHistoryCommand = hcGoto;
  // The position moves ahead of the page change so that the button states worked out during it
  // look at the right neighbours; it is put back when the page was not reached.
  FHistory->SetCurrent(Index);
  std::shared_ptr<bool> Alive = FAlive;
  try {
    SetPage(Page, false);
  } catch (...) {
    if (*Alive) {
      if (GetPageIndex() != Page) FHistory->SetCurrent(Saved);
      FHistoryCommand = hcAdd;
    }
    throw;
  }
  if (!*Alive) return;
  if (GetPageIndex() != Page) FHistory->SetCurrent(Saved);
  FHistoryCommand = hcAdd;
}

void TKxPageManager::CheckBtnEnabled() {
  if (PmIsDesigning(this)) return;
  for (Integer I = 0; I < 2; ++I) {
    TControl* B = FButtons[I];
    if (!B) continue;
    bool Enabled = I == 0 ? GetPriorEnabled() : GetNextEnabled();
    // An action governs the state of the controls linked to it, so the change is made there and
    // reaches the button through the link.
    if (auto* A = dynamic_cast<TCustomAction*>(B->GetAction()))
      A->SetEnabled(Enabled);
    else
      B->SetEnabled(Enabled);
  }
  if (auto Handler = OnCheckButtons) Handler(this);
}

// Index 0 is the prior button, 1 the next.
void TKxPageManager::SyncBtnClick(Integer Index, bool Attach) {
  TControl* B = FButtons[Index];
  if (!B || PmIsDesigning(this)) return;
  TNotifyEvent Mine = TNotifyEvent::Bind<&TKxPageManager::BtnClick>(this);
  if (Attach) {
    // Attaching twice would save BtnClick as the button's own handler, and a click would then call
    // it without end.
    if (B->OnClick == Mine) return;
    FSaveBtnClick[Index] = B->OnClick;
    B->OnClick = Mine;
  } else {
    // A handler that was assigned to the button in the meantime is left in place.
    if (B->OnClick == Mine) B->OnClick = FSaveBtnClick[Index];
    FSaveBtnClick[Index] = nullptr;
  }
}

void TKxPageManager::BtnClick(TObject* Sender) {
  for (Integer I = 0; I < 2; ++I) {
    if (Sender != FButtons[I]) continue;
    // The button's own handler runs even when the page change freed the
    // manager: it was taken before.
    TNotifyEvent Own = FSaveBtnClick[I];
    ChangePage(I == 1);
    if (Own) Own(Sender);
    return;
  }
}

void TKxPageManager::SetButton(Integer Index, TControl* Control) {
  if (FButtons[Index] == Control) return;
  // During loading the button's OnClick may not have been read yet; Loaded attaches both buttons
  // later.
  bool Loading = ComponentState().Contains(csLoading);
  if (FButtons[Index]) {
    if (!Loading) SyncBtnClick(Index, false);
    FButtons[Index]->RemoveFreeNotification(this);
  }
  FButtons[Index] = Control;
  if (Control) {
    Control->FreeNotification(this);
    if (!Loading) SyncBtnClick(Index, true);
  }
}

void TKxPageManager::DormantPages() {
  if (!FPageOwner) return;
  for (Integer I = 0; I < FPageOwner->PageCount(); ++I) {
    TPage* P = FPageOwner->Page(I);
    if (P && I != FPageOwner->GetPageIndex() && P->HandleAllocated()) P->DestroyHandle();
  }
}

void TKxPageManager::SetDestroyHandles(bool Value) {
  if (Value == FDestroyHandles) return;
  FDestroyHandles = Value;
  if (!ComponentState().Contains(csLoading) && Value) DormantPages();
}

void TKxPageManager::SetPageOwner(TNotebook* Value) {
  if (Value == FPageOwner) return;
  if (FPageOwner) FPageOwner->RemoveFreeNotification(this);
  FPageOwner = Value;
  if (Value) Value->FreeNotification(this);
  if (!ComponentState().Contains(csLoading)) {
    Resync();
    if (FDestroyHandles) DormantPages();
    if (FPageOwner && FHistory->Count() == 0) FHistory->AddPageIndex(GetPageIndex());
  }
}

void TKxPageManager::Loaded() {
  // Read first, because the inherited Loaded clears csLoading.
  bool WasLoading = ComponentState().Contains(csLoading);
  TComponent::Loaded();
  if (WasLoading && !PmIsDesigning(this)) {
    SyncBtnClick(0, true);
    SyncBtnClick(1, true);
  }
  // Sets the notebook directly, so the start page brings no enter or show events; the history
  // entry below then records it.
  if (FSetStartPage && !PmIsDesigning(this) && FPageOwner && ProxyCount() > 0 && !Proxy(0)->GetPageName().empty())
    FPageOwner->SetActivePage(Proxy(0)->GetPageName());
  if (FDestroyHandles) DormantPages();
  if (FPageOwner && FHistory->Count() == 0) FHistory->AddPageIndex(GetPageIndex());
  CheckBtnEnabled();
}

void TKxPageManager::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FPageOwner) SetPageOwner(nullptr);
  for (Integer I = 0; I < 2; ++I)
    if (AComponent == FButtons[I]) {
      // The button is being destroyed, so its handler is forgotten and not restored.
      FButtons[I] = nullptr;
      FSaveBtnClick[I] = nullptr;
    }
  if (auto* P = dynamic_cast<TKxPageProxy*>(AComponent)) RemoveProxy(P);
}

void TKxPageManager::GetChildren(TGetChildProc Proc, TComponent* Root) {
  TComponent::GetChildren(Proc, Root);
  // Proxies made by Resync are owned by the manager's owner; reporting them as children lets them
  // be streamed inside the manager.
  for (Integer I = 0; I < ProxyCount(); ++I) Proc(Proxy(I));
}

void TKxPageManager::Resync() {
  if (!FPageOwner) return;
  Integer Pages = GetPageCount();
  for (Integer N = Pages - ProxyCount(); N > 0; --N) {
    auto* P = new TKxPageProxy(Owner());
    // Joined to the manager before it is named, so that SetPageName checks the name against the
    // notebook.
    AddProxy(P);
    if (auto Handler = OnNameProxy) Handler(P);
    P->SetPageName(FindFreePage());
  }
  // Deletes surplus proxies whose page is gone, from the end so that the indexes still to come
  // stay valid; nameless ones stay even if there are too many.
  for (Integer I = ProxyCount() - 1; I >= 0 && ProxyCount() > Pages; --I) {
    TKxPageProxy* P = Proxy(I);
    if (!P->GetPageName().empty() && FPageOwner->Pages()->IndexOf(P->GetPageName()) < 0) {
      RemoveProxy(P);
      delete P;
    }
  }
  if (OnNameProxy)
    for (Integer I = 0; I < ProxyCount(); ++I) OnNameProxy(Proxy(I));
  for (Integer Page = 0; Page < Pages; ++Page) {
    Integer I = GetProxyIndex(GetPageName(Page));
    // Puts the proxies into page order: for pages A, B, C, the list C, A, B becomes A, C, B and
    // then A, B, C.
    if (I >= 0 && I != Page && Page < ProxyCount()) FPageProxies->Move(I, Page);
  }
}

}  // namespace kx
