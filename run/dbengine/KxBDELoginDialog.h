// Logins over the engine through the foundation's login form: an
// application login (database alias, user name, password; the database is
// opened with them and the user may be checked against a users table; the
// last user name and alias are kept in an application storage, never the
// password), the login prompt of a database, and unlocking the application.
// TKxDBLoginDialog lives for one call of the routines below.
#pragma once

#include <functional>

#include "Classes.h"
#include "db/DBTables.h"

namespace kx {
using namespace vcl;

class TKxCustomAppStorage;
class TKxLoginForm;
class TKxDBLoginWatch;

enum TDialogMode { dmAppLogin, dmDBLogin, dmUnlock };

// Users table (null when none is named), user name, password: may the user
// log in?
using TCheckUserNameEvent = std::function<bool(TTable* UsersTable, const String& UserName, const String& Password)>;
using TCheckUnlockEvent = std::function<bool(const String& Password)>;
// Told when a login is refused: sender, user name, password.
using TKxDBLoginEvent = TEvent<void(TObject* Sender, const String& UserName, const String& Password)>;
using TKxDBGetPasswordEvent = TEvent<void(TObject* Sender, const String& UserName, String& Password)>;

class TKxDBLoginDialog : public TObject {
 public:
  TKxDBLoginDialog(TDialogMode DialogMode, bool SelectDatabase);
  ~TKxDBLoginDialog() override;

  // Shows the form; true when it was accepted. LoginParams: the parameters
  // a database login prompt fills (dmDBLogin only).
  bool Execute(TStrings* LoginParams = nullptr);

  TKxLoginForm* Form() const { return FDialog; }
  TDialogMode Mode() const { return FMode; }
  TDatabase* Database = nullptr;
  Integer AttemptNumber = 3;
  bool ShowDBName = true;
  String UsersTableName;
  String LoginNameField;
  Integer MaxPwdLen = 0;
  String LoginName;
  TKxCustomAppStorage* AppStorage = nullptr;
  String AppStoragePath;
  TCheckUserNameEvent OnCheckUser;
  TCheckUnlockEvent OnCheckUnlock;
  TNotifyEvent OnIconDblClick;
  TKxDBLoginEvent OnLoginFailure;
  TKxDBGetPasswordEvent OnGetPassword;
  // Told the typed password when the user has no row in the users table,
  // so the caller can spend the work a check of a real row costs.
  std::function<void(const String& Password)> OnUserNotFound;

  // The typed user name (before an at sign when that names a server).
  String GetUserName() const;
  // The typed password, after OnGetPassword.
  String GetPassword() const;
  // True when "name@server" names a server: logins to a database of a
  // server driver (not "STANDARD").
  bool CheckDatabaseChange() const;
  void FillParams(TStrings* Params) const;

 private:
  bool ExecuteAppLogin();
  bool ExecuteDbLogin(TStrings* LoginParams);
  bool ExecuteUnlock();
  void FormShow(TObject* Sender);
  void OkBtnClick(TObject* Sender);
  void Login(TDatabase* Database, TStrings* LoginParams);
  bool GetUserInfo();
  bool CheckUser(TTable* Table) const;
  bool CheckUnlock() const;
  String StoragePath(const String& Name) const;

  void WatchDatabase();
  TKxLoginForm* FDialog = nullptr;
  TKxDBLoginWatch* FWatch = nullptr;
  TDialogMode FMode;
  bool FSelectDatabase;
  String FLastAliasName;
  TStrings* FLoginParams = nullptr;  // while a database login prompt shows
};

// The application login: on success UserName holds the name logged in with.
bool LoginDialog(TDatabase* Database, Integer AttemptNumber, const String& UsersTableName,
                 const String& LoginNameField, Integer MaxPwdLen, TCheckUserNameEvent CheckUserEvent,
                 TNotifyEvent IconDblClick, String& UserName, TKxCustomAppStorage* AppStorage,
                 const String& AppStoragePath, bool SelectDatabase, TKxDBLoginEvent LoginFailure,
                 TKxDBGetPasswordEvent GetPasswordEvent,
                 std::function<void(const String& Password)> UserNotFound = nullptr);
// The login prompt of Database: fills LoginParams; a cancelled prompt raises
// the silent EAbort (the database then stays closed).
void OnLoginDialog(TDatabase* Database, TStrings* LoginParams, Integer AttemptNumber, bool ShowDBName);
bool UnlockDialogEx(const String& UserName, TCheckUnlockEvent OnUnlock, TNotifyEvent IconDblClick,
                    Integer MaxPwdLen, Integer AttemptNumber);
// One try, no length limit.
bool UnlockDialog(const String& UserName, TCheckUnlockEvent OnUnlock, TNotifyEvent IconDblClick);

}  // namespace kx
