#include "KxFormPlacement.h"

#include <algorithm>

#include "vcl/Forms.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

VCL_ENUM(TKxPlacementOption, fpState, fpSize, fpLocation, fpActiveControl)

VCL_CLASS_EX(TKxFormPlacement, TKxComponent, &DefaultFactory<TKxFormPlacement>, {
  using P = TKxFormPlacement;
  Published<P>(Rec)
      .Prop("Active", &P::GetActive, &P::SetActive).Default(1)
      .Prop("AppStorage", &P::GetAppStorage, &P::SetAppStorage)
      .Prop("AppStoragePath", &P::GetAppStoragePathSetting, &P::SetAppStoragePath)
      .Prop("Options", &P::GetOptions, &P::SetOptions)
      .Default(TKxPlacementOptions{fpState, fpSize, fpLocation})
      .Prop("Version", &P::GetVersion, &P::SetVersion).Default(0)
      .Prop("OnSavePlacement", &P::OnSavePlacement)
      .Prop("OnRestorePlacement", &P::OnRestorePlacement);
})
VCL_CLASS(TKxIniLink, TPersistent)

// ---------------------------------------------------------------------------
// Watching the form
// ---------------------------------------------------------------------------
namespace {
const char FormHookTag = 0;
}

struct TKxFormPlacement::THookState {
  TKxFormPlacement* Placement = nullptr;  // null once the placement is gone
  TWndMethod Previous;
  // Taken by value: the state must survive a handler that frees the
  // placement or puts the previous procedure back meanwhile.
  static void Run(std::shared_ptr<THookState> S, TMessage& M);
  static void AutoSave(TKxFormPlacement* P, bool FromDestruction);
};

void TKxFormPlacement::THookState::AutoSave(TKxFormPlacement* P, bool FromDestruction) {
  P->FSavePending = false;
  if (!FromDestruction) {
    P->SaveFormPlacement();
    return;
  }
  // The form is being destroyed: a failing storage must not escape from its
  // destructor, yet it is reported.
  try {
    P->SaveFormPlacement();
  } catch (...) {
    if (!Application) throw;
    Application->HandleException(P);
  }
}

void TKxFormPlacement::THookState::Run(std::shared_ptr<THookState> S, TMessage& M) {
  TWndMethod Previous = S->Previous;
  auto Chain = [&] {
    if (Previous) Previous(M);
  };
  TKxFormPlacement* P = S->Placement;
  if (!P || !P->CanWorkAutomatically()) return Chain();
  TCustomForm* F = P->FForm;
  // Past its own destructor only the base parts of the form are left; the
  // handle is gone by then, so WM_DESTROY still meets a whole form.
  if (F->ComponentState().Contains(csDestroying) && M.Msg != WM_DESTROY) return Chain();
  switch (M.Msg) {
    case CM_SHOWINGCHANGED: {
      if (!F->Showing()) {
        if (P->FSavePending) AutoSave(P, false);
        break;
      }
      const bool First = !P->FShownOnce;
      Integer L = 0, T = 0;
      bool HasLocation = false;
      if (First) {
        P->FShownOnce = true;
        HasLocation = P->StoredLocation(L, T);
        P->RestoreFormPlacement();
      }
      P->FSavePending = true;
      Chain();
      if (!First || !(P = S->Placement)) return;
      // The form's own Position does not override a stored location.
      if (HasLocation && F->GetWindowState() == wsNormal && (F->GetLeft() != L || F->GetTop() != T))
        F->SetBounds(L, T, F->GetWidth(), F->GetHeight());
      // Only a shown form can focus a control.
      P->RestoreActiveControl();
      return;
    }
    case WM_CLOSE: {
      // Saved once the close went through: a hidden form has been saved on
      // the way; a minimized one or the closing main form is saved here.
      Chain();
      P = S->Placement;
      if (P && P->FSavePending && P->CanWorkAutomatically() &&
          (F->GetWindowState() == wsMinimized || (Application && Application->Terminated())))
        AutoSave(P, false);
      return;
    }
    case WM_DESTROY:
      // Only the form's end counts, not a recreated window.
      if (F->ComponentState().Contains(csDestroying) && P->FSavePending) AutoSave(P, true);
      break;
    default: break;
  }
  Chain();
}

void TKxFormPlacement::HookForm() {
  FForm = GetForm();
  if (!FForm) return;
  FHook = std::make_shared<THookState>();
  FHook->Placement = this;
  FHook->Previous = FForm->WindowProc;
  std::shared_ptr<THookState> S = FHook;
  FForm->WindowProc =
      TWndMethod([S](TMessage& M) { THookState::Run(S, M); }, &FormHookTag, static_cast<void*>(S.get()));
  // Told when the form goes, even if the placement is no longer its component.
  FForm->FreeNotification(this);
}

void TKxFormPlacement::UnhookForm() {
  if (FHook) {
    FHook->Placement = nullptr;
    if (FForm) {
      FForm->RemoveFreeNotification(this);
      // Someone who subclassed the form after us keeps calling our procedure:
      // it then only passes messages on.
      const TWndMethod& Current = FForm->WindowProc;
      if (Current.Code() == &FormHookTag && Current.Data() == FHook.get()) FForm->WindowProc = FHook->Previous;
    }
  }
  FHook.reset();
  FForm = nullptr;
}

bool TKxFormPlacement::CanWorkAutomatically() const {
  return CanUseStorage() && FForm && !ComponentState().Contains(csDesigning) &&
         !FForm->ComponentState().Contains(csDesigning);
}

TKxFormPlacement::TKxFormPlacement(TComponent* AOwner) : TKxComponent(AOwner) { HookForm(); }

TKxFormPlacement::~TKxFormPlacement() {
  UnhookForm();
  for (TKxIniLink* L : FLinks) L->FStorage = nullptr;
  FLinks.clear();
  SetAppStorage(nullptr);
}

void TKxFormPlacement::SetAppStorage(TKxCustomAppStorage* Value) {
  if (Value == FAppStorage) return;
  if (FAppStorage) FAppStorage->RemoveFreeNotification(this);
  FAppStorage = Value;
  if (FAppStorage) FAppStorage->FreeNotification(this);
}

void TKxFormPlacement::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FAppStorage) FAppStorage = nullptr;
  // The form going away: only its base parts are left, nothing to unhook.
  if (Operation == opRemove && AComponent && AComponent == FForm && AComponent->ComponentState().Contains(csDestroying)) {
    if (FHook) FHook->Placement = nullptr;
    FHook.reset();
    FForm = nullptr;
  }
}

TCustomForm* TKxFormPlacement::GetForm() const { return dynamic_cast<TCustomForm*>(Owner()); }

String TKxFormPlacement::GetAppStoragePath() const {
  TCustomForm* F = GetForm();
  return StringReplace(FAppStoragePath, "%FORM_NAME%", F ? F->GetName() : String(), {rfReplaceAll, rfIgnoreCase});
}

void TKxFormPlacement::AddLink(TKxIniLink* Link) {
  if (std::find(FLinks.begin(), FLinks.end(), Link) == FLinks.end()) FLinks.push_back(Link);
}

void TKxFormPlacement::RemoveLink(TKxIniLink* Link) { FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), Link), FLinks.end()); }

void TKxFormPlacement::Save() {
  if (!CanUseStorage()) return;
  // A handler may unlink itself: walk a copy.
  std::vector<TKxIniLink*> Links = FLinks;
  for (TKxIniLink* L : Links)
    if (std::find(FLinks.begin(), FLinks.end(), L) != FLinks.end()) L->SaveSettings();
}

void TKxFormPlacement::Restore() {
  if (!CanUseStorage()) return;
  std::vector<TKxIniLink*> Links = FLinks;
  for (TKxIniLink* L : Links)
    if (std::find(FLinks.begin(), FLinks.end(), L) != FLinks.end()) L->LoadSettings();
}

void TKxFormPlacement::SaveFormPlacement() {
  if (!CanUseStorage()) return;
  FAppStorage->InUpdate([&] {
    if (TCustomForm* F = GetForm()) {
      String P = GetAppStoragePath();
      auto Path = [&](const char* Name) { return TKxCustomAppStorage::ConcatPaths({P, Name}); };
      // Bounds of a maximized or minimized form are not the ones to come back to.
      if (F->GetWindowState() == wsNormal) {
        if (FOptions.Contains(fpLocation)) {
          FAppStorage->WriteInteger(Path("Left"), F->GetLeft());
          FAppStorage->WriteInteger(Path("Top"), F->GetTop());
        }
        if (FOptions.Contains(fpSize)) {
          FAppStorage->WriteInteger(Path("Width"), F->GetWidth());
          FAppStorage->WriteInteger(Path("Height"), F->GetHeight());
        }
      }
      if (FOptions.Contains(fpState)) FAppStorage->WriteEnumeration(Path("WindowState"), F->GetWindowState());
      if (FOptions.Contains(fpActiveControl)) {
        TWinControl* C = F->GetActiveControl();
        FAppStorage->WriteString(Path("ActiveControl"), C && C->Owner() == F ? C->GetName() : String());
      }
      if (FVersion != 0) FAppStorage->WriteInteger(Path("FormVersion"), FVersion);
      if (OnSavePlacement) OnSavePlacement(this);
    }
    Save();
  });
}

void TKxFormPlacement::RestoreFormPlacement() {
  if (!CanUseStorage()) return;
  FAppStorage->InUpdate([&] {
    TCustomForm* F = GetForm();
    String P = GetAppStoragePath();
    auto Path = [&](const char* Name) { return TKxCustomAppStorage::ConcatPaths({P, Name}); };
    if (F && (FVersion == 0 || FAppStorage->ReadInteger(Path("FormVersion"), 0) == FVersion)) {
      Integer L = F->GetLeft(), T = F->GetTop(), W = F->GetWidth(), H = F->GetHeight();
      if (FOptions.Contains(fpLocation)) {
        L = FAppStorage->ReadInteger(Path("Left"), L);
        T = FAppStorage->ReadInteger(Path("Top"), T);
      }
      if (FOptions.Contains(fpSize)) {
        W = FAppStorage->ReadInteger(Path("Width"), W);
        H = FAppStorage->ReadInteger(Path("Height"), H);
      }
      F->SetBounds(L, T, W, H);
      if (FOptions.Contains(fpState)) {
        TWindowState S = FAppStorage->ReadEnumeration(Path("WindowState"), F->GetWindowState());
        // A form does not come back minimized.
        F->SetWindowState(S == wsMinimized ? wsNormal : S);
      }
      RestoreActiveControl();
      if (OnRestorePlacement) OnRestorePlacement(this);
    }
    Restore();
  });
}

bool TKxFormPlacement::StoredVersionMatches() {
  return FVersion == 0 ||
         FAppStorage->ReadInteger(TKxCustomAppStorage::ConcatPaths({GetAppStoragePath(), "FormVersion"}), 0) == FVersion;
}

bool TKxFormPlacement::StoredLocation(Integer& Left, Integer& Top) {
  if (!CanUseStorage() || !FOptions.Contains(fpLocation) || !StoredVersionMatches()) return false;
  String P = GetAppStoragePath();
  String LPath = TKxCustomAppStorage::ConcatPaths({P, "Left"}), TPath = TKxCustomAppStorage::ConcatPaths({P, "Top"});
  if (!FAppStorage->ValueStored(LPath) || !FAppStorage->ValueStored(TPath)) return false;
  Left = FAppStorage->ReadInteger(LPath, 0);
  Top = FAppStorage->ReadInteger(TPath, 0);
  return true;
}

void TKxFormPlacement::RestoreActiveControl() {
  TCustomForm* F = GetForm();
  if (!F || !CanUseStorage() || !FOptions.Contains(fpActiveControl) || !StoredVersionMatches()) return;
  String Name = FAppStorage->ReadString(TKxCustomAppStorage::ConcatPaths({GetAppStoragePath(), "ActiveControl"}));
  // A control that is gone, or cannot take the focus now, is left alone.
  auto* C = dynamic_cast<TWinControl*>(F->FindComponent(Name));
  if (C && C != F && GetParentForm(C) == F && C->CanFocus()) F->SetActiveControl(C);
}

// ---------------------------------------------------------------------------
// TKxIniLink
// ---------------------------------------------------------------------------
TKxIniLink::~TKxIniLink() { SetStorage(nullptr); }

void TKxIniLink::SetStorage(TKxFormPlacement* Value) {
  if (Value == FStorage) return;
  if (FStorage) FStorage->RemoveLink(this);
  FStorage = Value;
  if (FStorage) FStorage->AddLink(this);
}

TKxCustomAppStorage* TKxIniLink::GetAppStorage() const { return FStorage ? FStorage->GetAppStorage() : nullptr; }

String TKxIniLink::GetRootSection() const { return FStorage ? FStorage->GetAppStoragePath() : String(); }

}  // namespace kx
