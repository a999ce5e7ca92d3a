// The library's standard login form and the base of its login components.
//
// The form asks for a user name and a password (and, when wanted, a
// database); its OK handler decides the modal result: mrOk accepts, mrCancel
// refuses and closes, mrNone keeps the form open for another try. The form
// counts the tries that left it open and closes with mrCancel when the
// attempt number is used up, so a user can never try without end.
//
// TKxCustomLogin logs a user in once through the overridable DoLogin, keeps
// the logged user, updates a caption and unlocks the application again by
// asking for the logged user's password. It never stores a password.
#pragma once

#include <memory>

#include "KxComponent.h"
#include "KxComponentBase.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace vcl {
class TButton;
class TComboBox;
class TEdit;
class TImage;
class TLabel;
}  // namespace vcl

namespace kx {
using namespace vcl;

class TKxCustomAppStorage;

// The hand cursor of the foundation (a picture that can be clicked).
constexpr TCursor crHand = crHandPoint;

class TKxLoginForm : public TKxForm {
  VCL_DECLARE_CLASS(TKxLoginForm, TKxForm)
 public:
  explicit TKxLoginForm(TComponent* AOwner);

  TImage* AppIcon = nullptr;   // the application's picture
  TImage* KeyImage = nullptr;  // the key picture
  TLabel* HintLabel = nullptr;
  TLabel* UserNameLabel = nullptr;
  TLabel* PasswordLabel = nullptr;
  TLabel* DatabaseLabel = nullptr;
  TEdit* UserNameEdit = nullptr;
  TEdit* PasswordEdit = nullptr;
  TComboBox* DatabaseComboBox = nullptr;
  TButton* OkBtn = nullptr;
  TButton* CancelBtn = nullptr;

  bool UnlockMode() const { return FUnlockMode; }
  void SetUnlockMode(bool Value);
  // Whether the database combo box is shown.
  bool SelectDatabase() const { return FSelectDatabase; }
  void SetSelectDatabase(bool Value);
  // Tries allowed before the form gives up (values below 1 allow one).
  Integer AttemptNumber() const { return FAttemptNumber; }
  void SetAttemptNumber(Integer Value) { FAttemptNumber = Value; }
  // Tries that left the form open, since it was last shown.
  Integer Attempts() const { return FAttempts; }

  // Decides the modal result when OK is pressed (see above). Exceptions it
  // raises are shown by the application and count as a failed try.
  TNotifyEvent OnOkClick;

 protected:
  void DoShow() override;

 private:
  void OkBtnClick(TObject* Sender);
  void Arrange();
  bool FUnlockMode = false;
  bool FSelectDatabase = false;
  Integer FAttemptNumber = 3;
  Integer FAttempts = 0;
};

// A login form (owned by the application object) with the unlock mode, the
// database selection, a show handler, an OK handler and a caption (empty:
// the application's title, else a default caption).
TKxLoginForm* CreateLoginDialog(bool UnlockMode, bool SelectDatabase, TNotifyEvent FormShow, TNotifyEvent OkClick,
                                const String& Caption = String());

enum TKxLoginCaption { ucNoChange, ucAppTitle, ucFormCaption };
VCL_DECLARE_ENUM(TKxLoginCaption)

using TKxCheckUnlockEvent = TEvent<void(TObject* Sender, const String& Password, bool& AllowUnlock)>;
using TKxUnlockAppEvent =
    TEvent<void(TObject* Sender, const String& UserName, const String& Password, bool& AllowUnlock)>;
using TKxLoginPasswordEvent = TEvent<void(TObject* Sender, const String& UserName, String& Password)>;

class TKxCustomLogin : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCustomLogin, TKxComponent)
 public:
  explicit TKxCustomLogin(TComponent* AOwner = nullptr);
  ~TKxCustomLogin() override;

  // Runs BeforeLogin, DoLogin and, when it succeeds, keeps the user,
  // updates the caption and runs AfterLogin. Answers DoLogin's answer.
  bool Login();
  // Asks the logged user's password again (AttemptNumber tries); answers
  // whether it was accepted by OnUnlock / OnUnlockApp (both must agree
  // when both are set; without either every password is refused, since
  // nothing can tell a right one).
  bool UnlockApplication();
  // Ends the application (the login failed).
  void TerminateApplication();
  const String& LoggedUser() const { return FLoggedUser; }

  bool GetActive() const { return FActive; }
  void SetActive(bool V) { FActive = V; }
  bool GetAllowEmptyPassword() const { return FAllowEmptyPassword; }
  void SetAllowEmptyPassword(bool V) { FAllowEmptyPassword = V; }
  TKxCustomAppStorage* GetAppStorage() const { return FAppStorage; }
  void SetAppStorage(TKxCustomAppStorage* V);
  const String& GetAppStoragePath() const { return FAppStoragePath; }
  void SetAppStoragePath(const String& V) { FAppStoragePath = V; }
  Integer GetAttemptNumber() const { return FAttemptNumber; }
  void SetAttemptNumber(Integer V) { FAttemptNumber = V; }
  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& V) { FCaption = V; }
  Integer GetMaxPasswordLen() const { return FMaxPasswordLen; }
  void SetMaxPasswordLen(Integer V) { FMaxPasswordLen = V < 0 ? 0 : V; }
  TKxLoginCaption GetUpdateCaption() const { return FUpdateCaption; }
  void SetUpdateCaption(TKxLoginCaption V) { FUpdateCaption = V; }

  TNotifyEvent AfterLogin;
  TNotifyEvent BeforeLogin;
  TKxCheckUnlockEvent OnUnlock;
  TKxUnlockAppEvent OnUnlockApp;
  TNotifyEvent OnIconDblClick;
  // Gives the application a turn at the typed password before it is used.
  TKxLoginPasswordEvent OnGetPassword;

 protected:
  // Logs the user in; UserName comes in as the name to offer and goes out
  // as the name logged in with.
  virtual bool DoLogin(String& UserName) = 0;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetLoggedUser(const String& V) { FLoggedUser = V; }
  // The steps handed to login dialogs.
  void DoGetPassword(TObject* Sender, const String& UserName, String& Password);
  void DoIconDblClick(TObject* Sender);
  // False once the component is freed: steps handed to a dialog check it,
  // since a handler may free the component while the dialog is open.
  std::shared_ptr<const bool> AliveToken() const { return FAlive; }

 private:
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  bool CheckUnlock(const String& Password);
  String FLoggedUser;
  bool FActive = true;
  bool FAllowEmptyPassword = true;
  TKxCustomAppStorage* FAppStorage = nullptr;
  String FAppStoragePath;
  Integer FAttemptNumber = 3;
  String FCaption;
  Integer FMaxPasswordLen = 0;
  TKxLoginCaption FUpdateCaption = ucNoChange;
};

}  // namespace kx
