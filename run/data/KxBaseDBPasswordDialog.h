// The dialog that changes the password of a session's user: old, new and
// confirmed password edits, checked against its options, and the new
// password handed to the session through ChangePasswordInSession, which
// descendants for a kind of session override.
//
// Passwords live only in the edits and in local strings while the dialog
// runs; nothing here logs or keeps them.
#pragma once

#include "KxBaseDBDialog.h"

namespace kx {

using TKxPasswordDialogModifyPasswordEvent = TEvent<void(String& Password)>;

class TKxBaseDBPasswordDialogOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxBaseDBPasswordDialogOptions, TPersistent)
 public:
  void Assign(TPersistent* Source) override;
  String GetAllowedPasswordCharacters() const { return FAllowedPasswordCharacters; }
  void SetAllowedPasswordCharacters(const String& Value) { FAllowedPasswordCharacters = Value; }
  bool GetCheckOldPassword() const { return FCheckOldPassword; }
  void SetCheckOldPassword(bool Value) { FCheckOldPassword = Value; }
  Integer GetMinPasswordLength() const { return FMinPasswordLength; }
  void SetMinPasswordLength(Integer Value) { FMinPasswordLength = Value; }

 private:
  String FAllowedPasswordCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890_#$";
  bool FCheckOldPassword = true;
  Integer FMinPasswordLength = 4;
};

class TKxBaseDBPasswordDialog : public TKxBaseDBDialog {
  VCL_DECLARE_CLASS(TKxBaseDBPasswordDialog, TKxBaseDBDialog)
 public:
  explicit TKxBaseDBPasswordDialog(TComponent* AOwner);
  ~TKxBaseDBPasswordDialog() override;

  TKxBaseDBPasswordDialogOptions* GetOptions() const { return FOptions; }
  // Copies the values.
  void SetOptions(TKxBaseDBPasswordDialogOptions* Value) { FOptions->Assign(Value); }

  // Runs the checks and the change; False (with a message shown) when one
  // fails. Called by the change button.
  bool ChangePassword();

  TKxPasswordDialogModifyPasswordEvent AfterTransferPasswordFromSession;
  TKxPasswordDialogModifyPasswordEvent BeforeTransferPasswordToSession;

 protected:
  virtual bool ChangePasswordInSession(const String& NewPassword) { return false; }
  virtual void ClearControlInterfaceObjects();
  virtual String GetPasswordFromSession() { return String(); }
  void CreateFormControls(TCustomForm* Form) override;

 private:
  void ChangeBtnClick(TObject* Sender);
  void CancelBtnClick(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  String EditValue(IKxDynControlData* Data) const;
  void ShowBox(const String& Msg, TMsgDlgType Type) const;

  TKxBaseDBPasswordDialogOptions* FOptions;
  TCustomForm* FForm = nullptr;
  TWinControl* FButtonPanel = nullptr;
  TButton* FChangeButton = nullptr;
  TButton* FCancelButton = nullptr;
  TWinControl* FRetypeEdit = nullptr;
  IKxDynControlData* FOldPasswordData = nullptr;
  IKxDynControlData* FNewPasswordData = nullptr;
  IKxDynControlData* FRetypeData = nullptr;
};

}  // namespace kx
