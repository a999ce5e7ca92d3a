// Keeping a form's placement in an application storage, and links through
// which other components save and restore their own settings with it.
//
// Under the placement's path (AppStoragePath, where "%FORM_NAME%" stands for
// the form's Name) the placement keeps the values Left, Top, Width, Height
// (the form's bounds in its normal state), WindowState and, when Version is
// not 0, FormVersion. A stored version other than Version keeps the stored
// placement from being applied (the form's layout changed meanwhile). With
// fpActiveControl it also keeps ActiveControl, the name of the form's active
// control.
//
// Owned by a form, an active placement does its work by itself (never while
// designing): it restores the placement and fires the links' load events when
// the form is first shown, and saves it (firing the links' save events) when
// the form closes - is hidden after being shown, minimized by its close or
// destroyed while shown. It watches the form by subclassing its WindowProc: the
// form's own handling and events are left to the application, and the
// previous WindowProc comes back when the placement is freed.
#pragma once

#include <memory>

#include "KxAppStorage.h"

namespace vcl {
class TCustomForm;
}

namespace kx {

class TKxIniLink;

enum TKxPlacementOption { fpState, fpSize, fpLocation, fpActiveControl };
VCL_DECLARE_ENUM(TKxPlacementOption)
using TKxPlacementOptions = Set<TKxPlacementOption>;

class TKxFormPlacement : public TKxComponent {
  VCL_DECLARE_CLASS(TKxFormPlacement, TKxComponent)
 public:
  explicit TKxFormPlacement(TComponent* AOwner);
  ~TKxFormPlacement() override;

  TKxCustomAppStorage* GetAppStorage() const { return FAppStorage; }
  void SetAppStorage(TKxCustomAppStorage* Value);
  // The path as set, and as used ("%FORM_NAME%" replaced).
  const String& GetAppStoragePathSetting() const { return FAppStoragePath; }
  void SetAppStoragePath(const String& Value) { FAppStoragePath = Value; }
  String GetAppStoragePath() const;
  bool GetActive() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  TKxPlacementOptions GetOptions() const { return FOptions; }
  void SetOptions(TKxPlacementOptions Value) { FOptions = Value; }
  Integer GetVersion() const { return FVersion; }
  void SetVersion(Integer Value) { FVersion = Value; }

  // The form the placement belongs to: its owner, when that is a form.
  TCustomForm* GetForm() const;

  // Save the form's placement and fire the links' save events / apply the
  // stored placement and fire the links' load events. Nothing happens while
  // inactive or without a storage.
  void SaveFormPlacement();
  void RestoreFormPlacement();
  // The links alone.
  void Save();
  void Restore();

  TNotifyEvent OnSavePlacement;
  TNotifyEvent OnRestorePlacement;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TKxIniLink;
  // The subclassing of the form's WindowProc; shared with the installed
  // window procedure, which outlives the placement when it cannot be taken out
  // of the form's chain.
  struct THookState;
  void HookForm();
  void UnhookForm();
  bool CanWorkAutomatically() const;
  bool StoredVersionMatches();
  bool StoredLocation(Integer& Left, Integer& Top);
  void RestoreActiveControl();
  bool CanUseStorage() const { return FActive && FAppStorage; }
  void AddLink(TKxIniLink* Link);
  void RemoveLink(TKxIniLink* Link);

  TKxCustomAppStorage* FAppStorage = nullptr;
  String FAppStoragePath = "%FORM_NAME%";
  bool FActive = true;
  TKxPlacementOptions FOptions{fpState, fpSize, fpLocation};
  Integer FVersion = 0;
  std::vector<TKxIniLink*> FLinks;
  TCustomForm* FForm = nullptr;  // the hooked form
  std::shared_ptr<THookState> FHook;
  bool FShownOnce = false;    // the placement was restored on the form's first show
  bool FSavePending = false;  // shown since the last automatic save
};

// Lets an object save and restore its settings whenever a form placement
// saves or restores its form.
class TKxIniLink : public TPersistent {
  VCL_DECLARE_CLASS(TKxIniLink, TPersistent)
 public:
  TKxIniLink() = default;
  ~TKxIniLink() override;

  TKxFormPlacement* GetStorage() const { return FStorage; }
  void SetStorage(TKxFormPlacement* Value);
  // The placement's storage and path (null / empty without a placement).
  TKxCustomAppStorage* GetAppStorage() const;
  String GetRootSection() const;

  TNotifyEvent OnSave;
  TNotifyEvent OnLoad;

 private:
  friend class TKxFormPlacement;
  void SaveSettings() {
    if (OnSave) OnSave(this);
  }
  void LoadSettings() {
    if (OnLoad) OnLoad(this);
  }

  TKxFormPlacement* FStorage = nullptr;
};

}  // namespace kx
