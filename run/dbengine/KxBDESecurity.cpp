// The users-table login component and the password hashes of its table.
#include "KxBDESecurity.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <vector>

#include "KxBDECheckPasswordForm.h"
#include "KxDbEngineConst.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

// ---------------------------------------------------------------------------
// Password hashes
// ---------------------------------------------------------------------------
namespace {
// First part of the stored form, scheme$rounds$salt$hash, with salt and hash in hex. At 600000
// rounds that is 13 + 1 + 6 + 1 + 32 + 1 + 64 = 118 characters, which the password column has to
// hold.
const char* const HashScheme = "pbkdf2-sha256";
constexpr size_t HashSaltBytes = 16;
constexpr size_t HashBytes = 32;
// Limits new hashes only, through SetPasswordHashRounds; PwdParseHash accepts stored counts from 1
// up.
constexpr Integer MinHashRounds = 1000;
constexpr Integer MaxHashRounds = 100000000;
std::atomic<Integer> GHashRounds{600000};
std::function<void()> GHashHook;

String PwdToHex(const unsigned char* P, size_t N) {
  static const char Digits[] = "0123456789abcdef";
  String R;
  R.reserve(N * 2);
  for (size_t I = 0; I < N; ++I) {
    // High half first: the byte 175 becomes "af".
    R += Digits[P[I] >> 4];
    R += Digits[P[I] & 15];
  }
  return R;
}

// Fails on an odd length or a character that is not a hex digit, and may then leave Out partly
// filled. An empty text succeeds with no bytes, so callers check the size themselves.
bool PwdFromHex(const String& S, std::vector<unsigned char>& Out) {
  if (S.size() % 2) return false;
  Out.clear();
  auto Nibble = [](char C) -> int {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
  };
  for (size_t I = 0; I < S.size(); I += 2) {
    int H = Nibble(S[I]), L = Nibble(S[I + 1]);
    if (H < 0 || L < 0) return false;
    Out.push_back((unsigned char)(H * 16 + L));
  }
  return true;
}

bool PwdDerive(const String& Password, const unsigned char* Salt, size_t SaltLen, Integer Rounds, unsigned char* Out,
            size_t OutLen) {
  // Runs before each derivation, including those whose result is thrown away.
  if (GHashHook) GHashHook();
  return PKCS5_PBKDF2_HMAC(Password.data(), int(Password.size()), Salt, int(SaltLen), int(Rounds), EVP_sha256(),
                           int(OutLen), Out) == 1;
}

// Equal texts, in a time that does not depend on where they differ (both
// are first reduced to digests of one length).
bool PwdSameSecret(const String& A, const String& B) {
  unsigned char DA[EVP_MAX_MD_SIZE], DB[EVP_MAX_MD_SIZE];
  unsigned int LA = 0, LB = 0;
  EVP_Digest(A.data(), A.size(), DA, &LA, EVP_sha256(), nullptr);
  EVP_Digest(B.data(), B.size(), DB, &LB, EVP_sha256(), nullptr);
  return LA == LB && CRYPTO_memcmp(DA, DB, LA) == 0;
}

struct TPwdParsedHash {
  Integer Rounds = 0;
  std::vector<unsigned char> Salt, Hash;
};

// Takes a stored text apart and accepts it only if every part is well formed; after false, P may
// be partly filled and must not be used.
bool PwdParseHash(const String& Stored, TPwdParsedHash& P) {
  std::vector<String> Parts;
  size_t Start = 0;
  for (;;) {
    size_t At = Stored.find('$', Start);
    // Empty parts are kept, so a doubled '$' changes the count of parts and the text is refused
    // below.
    Parts.push_back(Stored.substr(Start, At == String::npos ? String::npos : At - Start));
    if (At == String::npos) break;
    Start = At + 1;
  }
  if (Parts.size() != 4 || Parts[0] != HashScheme) return false;
  // Digits only, nine at most: the largest, 999999999, fits a 32-bit long, so stol cannot overflow
  // or meet a sign.
  if (Parts[1].empty() || Parts[1].size() > 9 || Parts[1].find_first_not_of("0123456789") != String::npos)
    return false;
  P.Rounds = Integer(std::stol(Parts[1]));
  if (P.Rounds < 1 || P.Rounds > MaxHashRounds) return false;
  // The salt may have any length but zero, as it is used just as stored; the hash must be exactly
  // 32 bytes, that is 64 hex digits.
  return PwdFromHex(Parts[2], P.Salt) && !P.Salt.empty() && PwdFromHex(Parts[3], P.Hash) && P.Hash.size() == HashBytes;
}

TField* PasswordFieldOf(TTable* Table, const String& PasswordField) {
  if (!Table) DatabaseError("No users table to check the password against");
  return Table->FieldByName(PasswordField);
}

// Writes to the table's current row, so the caller must already have placed the table on the user.
void StorePasswordHash(TTable* Table, TField* Field, const String& Password) {
  const String Hash = HashUserPassword(Password);
  // Checked before the edit starts, because a hash cut to the column's size could never match
  // again. A column of 100 characters is refused for a hash of 118.
  if (auto* S = dynamic_cast<TStringField*>(Field); S && S->GetSize() < Integer(Hash.size()))
    DatabaseError(Format(RsEPasswordFieldTooShort, {Field->GetFieldName(), S->GetSize(), Integer(Hash.size())}));
  Table->Edit();
  try {
    Field->SetAsString(Hash);
    Table->Post();
  } catch (...) {
    // Leaves the edit state and drops the unsaved change before the error goes on.
    Table->Cancel();
    throw;
  }
}
}  // namespace

Integer PasswordHashRounds() { return GHashRounds.load(); }

void SetPasswordHashHook(std::function<void()> Hook) { GHashHook = std::move(Hook); }

void SpendUserPasswordCheck(const String& Password) {
  // A fixed salt: the result is thrown away, only the cost counts.
  static const unsigned char Salt[HashSaltBytes] = {0};
  unsigned char Hash[HashBytes];
  PwdDerive(Password, Salt, sizeof Salt, PasswordHashRounds(), Hash, sizeof Hash);
}

void SetPasswordHashRounds(Integer Rounds) {
  // Values outside the limits are moved to the nearest one: 10 becomes 1000.
  GHashRounds.store(std::clamp(Rounds, MinHashRounds, MaxHashRounds));
}

bool IsUserPasswordHash(const String& Stored) {
  // Looks at the prefix alone, '$' included. A damaged hash therefore still counts as a hash, and
  // VerifyUserPassword does not compare it as plain text. A text shorter than the prefix gives
  // false.
  return Stored.compare(0, std::char_traits<char>::length(HashScheme) + 1, String(HashScheme) + "$") == 0;
}

String HashUserPassword(const String& Password) {
  unsigned char Salt[HashSaltBytes], Hash[HashBytes];
  // A new salt each time makes two hashes of the same password differ, so stored texts can't be
  // compared with each other; use VerifyUserPassword.
  if (RAND_bytes(Salt, int(sizeof Salt)) != 1) DatabaseError("No random salt for a password hash");
  // Read once, so the count written into the text is the one used, even if the setting changes
  // meanwhile.
  const Integer Rounds = PasswordHashRounds();
  if (!PwdDerive(Password, Salt, sizeof Salt, Rounds, Hash, sizeof Hash)) DatabaseError("The password hash failed");
  return String(HashScheme) + "$" + IntToStr(Rounds) + "$" + PwdToHex(Salt, sizeof Salt) + "$" + PwdToHex(Hash, sizeof Hash);
}

// NeedsRehash may be null. It becomes true only for a password that matched and is stored as plain
// text or with fewer rounds than now set.
bool VerifyUserPassword(const String& Stored, const String& Password, bool* NeedsRehash) {
  if (NeedsRehash) *NeedsRehash = false;
  if (!IsUserPasswordHash(Stored)) {
    // An old table with the password as plain text (checked at the cost of
    // a hash all the same, so the answer's time does not tell the rows
    // apart).
    SpendUserPasswordCheck(Password);
    const bool Ok = PwdSameSecret(Stored, Password);
    if (Ok && NeedsRehash) *NeedsRehash = true;
    return Ok;
  }
  TPwdParsedHash P;
  if (!PwdParseHash(Stored, P)) {
    // A damaged hash matches no password, but the refusal still costs a derivation.
    SpendUserPasswordCheck(Password);
    return false;
  }
  std::vector<unsigned char> Hash(P.Hash.size());
  // Uses the salt and rounds from the stored text, so older hashes still verify after the setting
  // has changed.
  if (!PwdDerive(Password, P.Salt.data(), P.Salt.size(), P.Rounds, Hash.data(), Hash.size())) return false;
  const bool Ok = CRYPTO_memcmp(Hash.data(), P.Hash.data(), Hash.size()) == 0;
  // A hash made with 100000 rounds is due for renewal when the setting is 600000; one made with
  // more rounds than the setting is kept.
  if (Ok && NeedsRehash) *NeedsRehash = P.Rounds < PasswordHashRounds();
  return Ok;
}

// Checks the table's current row, and on a match may also rewrite it in the newer form.
bool CheckUsersTablePassword(TTable* Table, const String& PasswordField, const String& Password) {
  TField* Field = PasswordFieldOf(Table, PasswordField);
  bool Rehash = false;
  if (!VerifyUserPassword(Field->GetAsString(), Password, &Rehash)) return false;
  if (Rehash) {
    // The password matched: a table that cannot take the new form (no
    // right to write it, a column too short) keeps the old one, and the
    // user still logs in; refusing would protect nothing.
    try {
      StorePasswordHash(Table, Field, Password);
    } catch (...) {
    }
  }
  return true;
}

bool ChangeUsersTablePassword(TTable* Table, const String& PasswordField, const String& OldPassword,
                              const String& NewPassword) {
  TField* Field = PasswordFieldOf(Table, PasswordField);
  // A wrong old password leaves the row untouched. Unlike the renewal at login, a failure to store
  // the new hash reaches the caller as an exception.
  if (!VerifyUserPassword(Field->GetAsString(), OldPassword)) return false;
  StorePasswordHash(Table, Field, NewPassword);
  return true;
}

// ---------------------------------------------------------------------------
// TKxDBSecurity
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBSecurity, TKxCustomLogin, &DefaultFactory<TKxDBSecurity>, {
  using S = TKxDBSecurity;
  RegisterEventType("TCheckUserEvent", TCheckUserEvent::Signature());
  RegisterEventType("TChangePasswordEvent", TChangePasswordEvent::Signature());
  RegisterEventType("TKxDBLoginEvent", TKxDBLoginEvent::Signature());
  Published<S>(Rec)
      .Prop("Database", &S::GetDatabase, &S::SetDatabase)
      .Prop("LoginNameField", &S::GetLoginNameField, &S::SetLoginNameField)
      .Prop("PasswordField", &S::GetPasswordField, &S::SetPasswordField)
      .Prop("SelectAlias", &S::GetSelectAlias, &S::SetSelectAlias)
      .Default(0)
      .Prop("UsersTableName", &S::GetUsersTableName, &S::SetUsersTableName)
      .Prop("OnCheckUser", &S::OnCheckUser)
      .Prop("OnChangePassword", &S::OnChangePassword)
      .Prop("OnLoginFailure", &S::OnLoginFailure);
})

TKxDBSecurity::TKxDBSecurity(TComponent* AOwner) : TKxCustomLogin(AOwner) {}

TKxDBSecurity::~TKxDBSecurity() { SetDatabase(nullptr); }

void TKxDBSecurity::SetDatabase(TDatabase* V) {
  if (V == FDatabase) return;
  if (FDatabase) FDatabase->RemoveFreeNotification(this);
  FDatabase = V;
  if (V) V->FreeNotification(this);
}

void TKxDBSecurity::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomLogin::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDatabase) FDatabase = nullptr;
}

void TKxDBSecurity::Loaded() {
  TKxCustomLogin::Loaded();
  // The login runs by itself only in a running program, for an active component with a database.
  if (ComponentState().Contains(csDesigning) || !GetActive() || !FDatabase) return;
  FDatabase->SetLoginPrompt(true);
  // A handler called during the login may free this component; the token outlives it and tells
  // whether members may still be used.
  const auto Alive = AliveToken();
  bool Ok = false;
  try {
    Ok = Login();
  } catch (...) {
    // A login that raised has failed as well: the application ends, and
    // the error is still reported to whoever loads the form.
    if (Application) Application->Terminate();
    throw;
  }
  if (Ok) return;
  // With the component gone its own method can't be called, so the application is ended directly.
  if (*Alive)
    TerminateApplication();
  else if (Application)
    Application->Terminate();
}

bool TKxDBSecurity::DoLogin(String& UserName) {
  // The steps below may outlive the component (a handler that frees it):
  // once it is gone they refuse.
  const auto Alive = AliveToken();
  TNotifyEvent IconDblClick;
  if (OnIconDblClick)
    IconDblClick = TNotifyEvent([this, Alive](TObject* S) {
      if (*Alive) DoIconDblClick(S);
    });
  // The last callback spends a hash only where DoCheckUser would have computed one, or when the
  // component is gone. With an OnCheckUser handler no hash is computed for a real row here, so
  // none is spent for a missing one.
  return LoginDialog(
      FDatabase, GetAttemptNumber(), FUsersTableName, FLoginNameField, GetMaxPasswordLen(),
      [this, Alive](TTable* T, const String& U, const String& P) { return *Alive && DoCheckUser(T, U, P); },
      IconDblClick, UserName, GetAppStorage(), GetAppStoragePath(), FSelectAlias, OnLoginFailure,
      TKxDBGetPasswordEvent([this, Alive](TObject* S, const String& U, String& P) {
        if (*Alive) DoGetPassword(S, U, P);
      }),
      [this, Alive](const String& Password) {
        // The check of a real row costs a hash: so does a missing row.
        if (!*Alive || (!OnCheckUser && !FPasswordField.empty())) SpendUserPasswordCheck(Password);
      });
}

bool TKxDBSecurity::DoCheckUser(TTable* UsersTable, const String& UserName, const String& Password) {
  // A handler replaces the check against the password column entirely.
  if (OnCheckUser) {
    const String Saved = LoggedUser();
    const auto Alive = AliveToken();
    // A copy, so that the event being called survives if the handler frees the component.
    const TCheckUserEvent Check = OnCheckUser;
    // The handler gets no user name argument; it can read the name under test from LoggedUser. The
    // earlier name is put back afterwards, whatever the answer, as this is only a check.
    SetLoggedUser(UserName);
    bool Result = false;
    try {
      Result = Check(UsersTable, Password);
    } catch (...) {
      if (*Alive) SetLoggedUser(Saved);
      throw;
    }
    // If the handler freed the component, the login is refused even when the handler said yes.
    if (!*Alive) return false;
    SetLoggedUser(Saved);
    return Result;
  }
  // Nothing to check a password against: with a password column named but
  // no table, nobody may log in.
  if (!FPasswordField.empty()) return UsersTable && CheckUsersTablePassword(UsersTable, FPasswordField, Password);
  return true;
}

bool TKxDBSecurity::ChangePassword() {
  TChangePasswordEvent Change = OnChangePassword;
  // An assigned OnChangePassword takes precedence. The default captures a copy of the field name
  // and not this, so it does not depend on the component while the dialog is open.
  if (!Change && !FPasswordField.empty())
    Change = TChangePasswordEvent([Field = FPasswordField](TTable* T, const String& Old, const String& New) {
      return T && ChangeUsersTablePassword(T, Field, Old, New);
    });
  return ChangePasswordDialog(FDatabase, GetAttemptNumber(), FUsersTableName, FLoginNameField, LoggedUser(),
                              GetMaxPasswordLen(), GetAllowEmptyPassword(), Change);
}

}  // namespace kx
