/*
 * Records where forms were before they move, and lets a side panel hold a place for a form that
 * floated away. When a client undocks, the panel hides its zone and watches the form if the form
 * merely floats; if it goes to another site, is being destroyed or a layout is loading, the zone
 * is removed. The watched forms are kept in FFloated. When one of them is freed, Notification
 * looks it up there and removes the zone that is still hidden.
 */
#include "KxDockControlForm.adv.h"

#include "KxDockControlForm.routines.h"
#include "KxDockTree.h"

#include <algorithm>

namespace kx {

void KxDockRecordMove(TControl* Control, TControl* Target) {
  if (!Control || KxGlobalDockIsLoading()) return;
  ResetDockClient(dynamic_cast<TKxDockClient*>(KxFindDockBaseControl(Control)), Target);
}

// ---------------------------------------------------------------------------
// TKxDockAdvStyle
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockAdvStyle, TKxDockBasicStyle, &DefaultFactory<TKxDockAdvStyle>, (void)0)

bool TKxDockAdvStyle::DockClientWindowProc(TKxDockClient* Client, TMessage& Message) {
  // The double click is not swallowed: the form is restored first, and then the base style gets
  // the message and decides the result.
  if (Client && Message.Msg == WM_NCLBUTTONDBLCLK && Client->GetCanFloat()) Client->RestoreChild();
  return TKxDockBasicStyle::DockClientWindowProc(Client, Message);
}

// ---------------------------------------------------------------------------
// TKxDockAdvPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockAdvPanel, TKxDockPanel, &DefaultFactory<TKxDockAdvPanel>, (void)0)

void TKxDockAdvPanel::GetDockedControls(TList* List) {
  if (!List) throw EKxDockError("GetDockedControls needs a list");
  if (GetKxDockManager()) List->Clear();
}

void TKxDockAdvPanel::CMUnDockClient(TCMUnDockClient& M) {
  M.Result = 0;
  IKxDockManager* Manager = UseDockManager() ? GetKxDockManager() : nullptr;
  if (!Manager) return;
  auto* Client = static_cast<TControl*>(M.Client);
  if (!Client) return;
  // A layout being loaded sets every zone itself and records nothing: a
  // form leaving now (every form floats first) loses its zone here, so that
  // no zone points at a host freed before the panel's own layout is read.
  if (KxGlobalDockIsLoading()) {
    Manager->RemoveControl(Client);
    std::erase_if(FFloated, [&](auto& E) { return E.second == Client; });
    return;
  }
  auto* DockClient = dynamic_cast<TKxDockClient*>(KxFindDockBaseControl(Client));
  if (!M.NewTarget && !Client->ComponentState().Contains(csDestroying)) {
    if (DockClient) DockClient->SetLastDockSite(this);
    Manager->HideControl(Client);
    Watch(Client);
  } else {
    // With the zone gone there is no place to return to, so the last site is cleared and a later
    // RestoreChild has no panel to dock the form into.
    if (DockClient) DockClient->SetLastDockSite(nullptr);
    Manager->RemoveControl(Client);
    std::erase_if(FFloated, [&](auto& E) { return E.second == Client; });
  }
}

// A form is entered once however often it floats. The same object is stored under both types
// because, once its destructor has got down to TComponent, a dynamic_cast to TControl would give
// null; Notification matches the first pointer and uses the second as a key to the zone.
void TKxDockAdvPanel::Watch(TControl* Client) {
  if (std::find_if(FFloated.begin(), FFloated.end(), [&](auto& E) { return E.second == Client; }) == FFloated.end())
    FFloated.emplace_back(Client, Client);
  Client->FreeNotification(this);
}

void TKxDockAdvPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TKxDockPanel::Notification(AComponent, Operation);
  if (Operation != opRemove || ComponentState().Contains(csDestroying)) return;
  auto It = std::find_if(FFloated.begin(), FFloated.end(), [&](auto& E) { return E.first == AComponent; });
  if (It == FFloated.end()) return;
  // The form is being freed and no longer whole: its hidden zone goes by the
  // pointer recorded when it floated, without asking the form anything.
  TControl* C = It->second;
  FFloated.erase(It);
  auto* Tree = dynamic_cast<TKxDockTree*>(GetKxDockManager());
  // The zone is searched among the hidden ones too. If it is visible it is left alone, since this
  // bookkeeping covers just the zones kept for floating forms.
  TKxDockZone* Z = Tree ? Tree->FindControlZone(C, true) : nullptr;
  if (Z && !Z->GetVisibled()) {
    Tree->RemoveZone(Z, false);
    Invalidate();
  }
}

// ---------------------------------------------------------------------------
// TKxDockAdvConjoinPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockAdvConjoinPanel, TKxDockConjoinPanel, &DefaultFactory<TKxDockAdvConjoinPanel>, (void)0)

// ---------------------------------------------------------------------------
// TKxDockAdvTabPageControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockAdvTabPageControl, TKxDockTabPageControl, &DefaultFactory<TKxDockAdvTabPageControl>, (void)0)

}  // namespace kx
