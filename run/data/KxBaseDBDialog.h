// The base of the database dialogs: a non-visual dialog bound to a session
// (any component that stands for a database connection) that builds its
// form at run time through a dynamic control engine and shows it modally.
#pragma once

#include "KxAppStorage.h"
#include "KxDialogs.h"
#include "KxDynControlEngine.h"

namespace kx {

class TKxBaseDBDialog : public TKxCommonDialog {
  VCL_DECLARE_CLASS(TKxBaseDBDialog, TKxCommonDialog)
 public:
  explicit TKxBaseDBDialog(TComponent* AOwner) : TKxCommonDialog(AOwner) {}
  ~TKxBaseDBDialog() override;

  // Without a session: EAbort (silently). Otherwise builds the form, shows it
  // modally and frees it; True when it closed with OK.
  bool Execute() override;

  // Null means the application's default engine.
  TKxDynControlEngine* GetDynControlEngine() const;
  // The engine as set (null: the default one).
  TKxDynControlEngine* DynControlEngine() const { return FDynControlEngine; }
  void SetDynControlEngine(TKxDynControlEngine* Value);
  TComponent* GetSession() const { return FSession; }
  virtual void SetSession(TComponent* Value);
  TKxCustomAppStorage* GetAppStorage() const { return FAppStorage; }
  virtual void SetAppStorage(TKxCustomAppStorage* Value);
  String GetAppStoragePath() const { return FAppStoragePath; }
  virtual void SetAppStoragePath(const String& Value);
  // The form while the dialog is up.
  TCustomForm* DialogForm() const { return FForm; }

  virtual bool SessionIsConnected() { return false; }

 protected:
  bool ShowDialog() override;
  virtual TCustomForm* CreateForm();
  virtual void CreateFormControls(TCustomForm* Form) {}
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKxDynControlEngine* FDynControlEngine = nullptr;
  TComponent* FSession = nullptr;
  TKxCustomAppStorage* FAppStorage = nullptr;
  String FAppStoragePath;
  TCustomForm* FForm = nullptr;
};

}  // namespace kx
