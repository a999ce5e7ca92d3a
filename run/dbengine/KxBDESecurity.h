// A login component for applications that keep their users in a table of
// an engine database: when the form holding it has been loaded it logs the
// user in through the login dialog (checking the user's row of the users
// table) and ends the application when the login fails; it also offers a
// password change.
//
// Passwords in the users table are kept as salted slow hashes (PBKDF2 with
// HMAC-SHA256, stored as "pbkdf2-sha256$<rounds>$<salt>$<hash>", salt and
// hash in hexadecimal). With PasswordField set and no OnCheckUser /
// OnChangePassword, the component checks and changes that column itself;
// a row of an old table that holds the password as plain text is still
// accepted and is rewritten as a hash at its next successful login or
// password change. The routines below do the same for applications that
// handle the events themselves.
#pragma once

#include <functional>

#include "KxBDELoginDialog.h"
#include "KxLoginDialog.h"

namespace kx {

// The users table (null when none is named) and the password: may the
// user log in? The component's LoggedUser is the user being checked.
using TCheckUserEvent = TEvent<bool(TTable* UsersTable, const String& Password)>;
// The users table (or null), the old and the new password: was the
// password changed?
using TChangePasswordEvent = TEvent<bool(TTable* UsersTable, const String& OldPassword, const String& NewPassword)>;

// A new stored form of Password, with a fresh random salt.
String HashUserPassword(const String& Password);
// Whether Password matches Stored: a hash as above, or the plain text of an
// old table (compared in constant time). NeedsRehash is set when the value
// should be stored again: plain text, or fewer rounds than new hashes take.
// A damaged hash matches nothing.
bool VerifyUserPassword(const String& Stored, const String& Password, bool* NeedsRehash = nullptr);
bool IsUserPasswordHash(const String& Stored);
// Does the work of checking Password against a stored hash of the current
// cost, for a user who has no row: a refusal then takes as long whether
// the user exists or not.
void SpendUserPasswordCheck(const String& Password);
// Test hook: called once for every password hash computed (null: none).
void SetPasswordHashHook(std::function<void()> Hook);
// The rounds new hashes take (at least 1000; default 600000).
Integer PasswordHashRounds();
void SetPasswordHashRounds(Integer Rounds);
// The current row of Table: checks Password against the field PasswordField
// and, when it matches and the value needs it, stores it again as a hash
// (when the table takes it: a failed store keeps the old value).
bool CheckUsersTablePassword(TTable* Table, const String& PasswordField, const String& Password);
// The current row of Table: when OldPassword matches, stores NewPassword as
// a hash and answers true. A string field too short for a hash raises
// EDatabaseError and changes nothing.
bool ChangeUsersTablePassword(TTable* Table, const String& PasswordField, const String& OldPassword,
                              const String& NewPassword);

class TKxDBSecurity : public TKxCustomLogin {
  VCL_DECLARE_CLASS(TKxDBSecurity, TKxCustomLogin)
 public:
  explicit TKxDBSecurity(TComponent* AOwner = nullptr);
  ~TKxDBSecurity() override;

  // Shows the password change form for the logged user.
  bool ChangePassword();

  TDatabase* GetDatabase() const { return FDatabase; }
  void SetDatabase(TDatabase* V);
  const String& GetLoginNameField() const { return FLoginNameField; }
  void SetLoginNameField(const String& V) { FLoginNameField = V; }
  bool GetSelectAlias() const { return FSelectAlias; }
  void SetSelectAlias(bool V) { FSelectAlias = V; }
  const String& GetUsersTableName() const { return FUsersTableName; }
  void SetUsersTableName(const String& V) { FUsersTableName = V; }
  // The column of the users table with the password hash (empty: the
  // application checks and changes passwords through the events).
  const String& GetPasswordField() const { return FPasswordField; }
  void SetPasswordField(const String& V) { FPasswordField = V; }

  TCheckUserEvent OnCheckUser;
  TChangePasswordEvent OnChangePassword;
  TKxDBLoginEvent OnLoginFailure;

  bool DoLogin(String& UserName) override;
  virtual bool DoCheckUser(TTable* UsersTable, const String& UserName, const String& Password);

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDatabase* FDatabase = nullptr;
  String FLoginNameField;
  bool FSelectAlias = false;
  String FUsersTableName;
  String FPasswordField;
};

}  // namespace kx
