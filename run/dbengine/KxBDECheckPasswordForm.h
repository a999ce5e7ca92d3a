// The password change form: the old password, the new one and its
// confirmation. OK asks the change event (the application, or the security
// component's own change of the users table) and tells the result; after
// the attempt number of failed presses the form closes with Cancel.
#pragma once

#include "KxBDESecurity.h"
#include "KxComponent.h"

namespace vcl {
class TButton;
class TEdit;
class TLabel;
}  // namespace vcl

namespace kx {

class TKxChPswdForm : public TKxForm {
  VCL_DECLARE_CLASS(TKxChPswdForm, TKxForm)
 public:
  explicit TKxChPswdForm(TComponent* AOwner);

  TLabel* OldPswdLabel = nullptr;
  TLabel* NewPswdLabel = nullptr;
  TLabel* ConfirmLabel = nullptr;
  TEdit* OldPswd = nullptr;
  TEdit* NewPswd = nullptr;
  TEdit* ConfirmNewPswd = nullptr;
  TButton* OkBtn = nullptr;
  TButton* CancelBtn = nullptr;

  TDatabase* Database = nullptr;
  Integer AttemptNumber = 3;
  String UsersTableName;
  String IndexFieldNames;
  String LoginName;
  bool AllowEmpty = true;
  TChangePasswordEvent OnChangePassword;
  Integer Presses() const { return FPresses; }

 protected:
  void DoShow() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void PswdChange(TObject* Sender);
  void OkBtnClick(TObject* Sender);
  Integer FPresses = 0;
};

bool ChangePasswordDialog(TDatabase* Database, Integer AttemptNumber, const String& UsersTableName,
                          const String& IndexFieldNames, const String& LoginName, Integer MaxPwdLen,
                          bool AllowEmptyPassword, TChangePasswordEvent ChangePasswordEvent);

}  // namespace kx
