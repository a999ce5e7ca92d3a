#include "KxFormPlacement.h"

#include <algorithm>

#include "vcl/Forms.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

VCL_ENUM(TKxPlacementOption, fpState, fpSize, fpLocation)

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

TKxFormPlacement::TKxFormPlacement(TComponent* AOwner) : TKxComponent(AOwner) {}

TKxFormPlacement::~TKxFormPlacement() {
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
      if (OnRestorePlacement) OnRestorePlacement(this);
    }
    Restore();
  });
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
