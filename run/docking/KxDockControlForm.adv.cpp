#include "KxDockControlForm.adv.h"

#include "KxDockControlForm.routines.h"
#include "KxDockTree.h"

#include <algorithm>

namespace kx {

namespace {

// Records where Control was before it moves to Target, unless a layout is
// being loaded (the layout says where everything goes).
void RecordMove(TControl* Control, TControl* Target) {
  if (!Control || KxGlobalDockIsLoading()) return;
  ResetDockClient(dynamic_cast<TKxDockClient*>(KxFindDockBaseControl(Control)), Target);
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxDockAdvStyle
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockAdvStyle, TKxDockBasicStyle, &DefaultFactory<TKxDockAdvStyle>, (void)0)

bool TKxDockAdvStyle::DockClientWindowProc(TKxDockClient* Client, TMessage& Message) {
  if (Client && Message.Msg == WM_NCLBUTTONDBLCLK && Client->GetCanFloat()) Client->RestoreChild();
  return TKxDockBasicStyle::DockClientWindowProc(Client, Message);
}

// ---------------------------------------------------------------------------
// TKxDockAdvPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockAdvPanel, TKxDockPanel, &DefaultFactory<TKxDockAdvPanel>, (void)0)

void TKxDockAdvPanel::CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  RecordMove(Source->Control(), Source->TargetControl());
  TKxDockPanel::CustomDockDrop(Source, X, Y);
}

bool TKxDockAdvPanel::CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) {
  RecordMove(Client, NewTarget);
  return TKxDockPanel::CustomUnDock(Source, NewTarget, Client);
}

void TKxDockAdvPanel::DockDrop(TDragDockObject* Source, Integer X, Integer Y) {
  RecordMove(Source ? Source->Control() : nullptr, Source ? dynamic_cast<TControl*>(Source->DragTarget) : nullptr);
  TKxDockPanel::DockDrop(Source, X, Y);
}

bool TKxDockAdvPanel::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  RecordMove(Client, NewTarget);
  return TKxDockPanel::DoUnDock(NewTarget, Client);
}

void TKxDockAdvPanel::GetDockedControls(TList* List) {
  if (!List) throw EKxDockError("GetDockedControls needs a list");
  if (GetKxDockManager()) List->Clear();
}

void TKxDockAdvPanel::CMUnDockClient(TCMUnDockClient& M) {
  if (KxGlobalDockIsLoading()) return;
  M.Result = 0;
  IKxDockManager* Manager = UseDockManager() ? GetKxDockManager() : nullptr;
  if (!Manager) return;
  auto* Client = static_cast<TControl*>(M.Client);
  if (!Client) return;
  auto* DockClient = dynamic_cast<TKxDockClient*>(KxFindDockBaseControl(Client));
  if (!M.NewTarget && !Client->ComponentState().Contains(csDestroying)) {
    if (DockClient) DockClient->SetLastDockSite(this);
    Manager->HideControl(Client);
    if (std::find_if(FFloated.begin(), FFloated.end(), [&](auto& E) { return E.second == Client; }) ==
        FFloated.end())
      FFloated.emplace_back(Client, Client);
    Client->FreeNotification(this);
  } else {
    if (DockClient) DockClient->SetLastDockSite(nullptr);
    Manager->RemoveControl(Client);
    std::erase_if(FFloated, [&](auto& E) { return E.second == Client; });
  }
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

void TKxDockAdvConjoinPanel::CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  RecordMove(Source->Control(), Source->TargetControl());
  TKxDockConjoinPanel::CustomDockDrop(Source, X, Y);
}

bool TKxDockAdvConjoinPanel::CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) {
  RecordMove(Client, NewTarget);
  return TKxDockConjoinPanel::CustomUnDock(Source, NewTarget, Client);
}

void TKxDockAdvConjoinPanel::DockDrop(TDragDockObject* Source, Integer X, Integer Y) {
  RecordMove(Source ? Source->Control() : nullptr, Source ? dynamic_cast<TControl*>(Source->DragTarget) : nullptr);
  TKxDockConjoinPanel::DockDrop(Source, X, Y);
}

bool TKxDockAdvConjoinPanel::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  RecordMove(Client, NewTarget);
  return TKxDockConjoinPanel::DoUnDock(NewTarget, Client);
}

// ---------------------------------------------------------------------------
// TKxDockAdvTabPageControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockAdvTabPageControl, TKxDockTabPageControl, &DefaultFactory<TKxDockAdvTabPageControl>, (void)0)

void TKxDockAdvTabPageControl::CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  RecordMove(Source->Control(), Source->TargetControl());
  TKxDockTabPageControl::CustomDockDrop(Source, X, Y);
}

bool TKxDockAdvTabPageControl::CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget,
                                            TControl* Client) {
  RecordMove(Client, NewTarget);
  return TKxDockTabPageControl::CustomUnDock(Source, NewTarget, Client);
}

void TKxDockAdvTabPageControl::DockDrop(TDragDockObject* Source, Integer X, Integer Y) {
  RecordMove(Source ? Source->Control() : nullptr, Source ? dynamic_cast<TControl*>(Source->DragTarget) : nullptr);
  TKxDockTabPageControl::DockDrop(Source, X, Y);
}

bool TKxDockAdvTabPageControl::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  RecordMove(Client, NewTarget);
  return TKxDockTabPageControl::DoUnDock(NewTarget, Client);
}

}  // namespace kx
