// The engine login and unlock dialog.
#include "KxBDELoginDialog.h"

#include <memory>

#include "Classes.Threads.h"
#include "KxAppStorage.h"
#include "KxBDELists.h"
#include "KxDbEngineConst.h"
#include "KxLoginDialog.h"
#include "SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {

namespace {
// Sets the screen cursor and puts the one before back when it goes.
class TLoginCursor {
 public:
  // With When false, or without a Screen, nothing is stored and the destructor leaves the cursor
  // alone, so a caller can declare the guard unconditionally.
  explicit TLoginCursor(TCursor C, bool When = true) {
    if (!When || !Screen) return;
    FOld = Screen->GetCursor();
    FSet = true;
    Screen->SetCursor(C);
  }
  // Guards nest: the hourglass guards in OkBtnClick put back the cursor Execute had set, and
  // Execute's own guard then puts back the one its caller had.
  ~TLoginCursor() {
    if (FSet && Screen) Screen->SetCursor(FOld);
  }
  TLoginCursor(const TLoginCursor&) = delete;
  TLoginCursor& operator=(const TLoginCursor&) = delete;

 private:
  TCursor FOld = crDefault;
  bool FSet = false;
};

bool LoginInMainThread() { return GetCurrentThreadId() == MainThreadID; }

// Called from inside catch blocks, so the exception being handled is the one reported. It ends
// here and the caller goes on with its failure path.
void ShowLoginException(TObject* Sender) {
  if (Application) Application->HandleException(Sender);
}

// The framework keeps the login parameters in the database's Params once
// it has connected; the password must not stay there (Params are written
// with the form). The line itself stays, so the next opening asks again.
void ForgetLoginPassword(TDatabase* Database) {
  TStrings* P = Database->Params();
  const Integer I = P->IndexOfName("PASSWORD");
  // "PASSWORD=abc" becomes "PASSWORD=". The line is rewritten by index because in the VCL setting
  // an empty value by name removes the line altogether.
  if (I >= 0 && !P->ValueFromIndex(I).empty()) P->Put(I, P->Names(I) + "=");
}

// Whether the application named Server: the server of the login
// parameters, of the database's own parameters or of an alias of its
// session.
bool LoginServerNamed(TDatabase* Database, TStrings* LoginParams, const String& Server) {
  // "scott@" gives an empty server. Without this test it would equal the empty value read for a
  // missing SERVER NAME entry and so pass as named.
  if (Server.empty()) return false;
  const String Key = "SERVER NAME";
  // The comparison ignores case. These two lists are at hand, so they are tried before the aliases
  // of the session are walked.
  if (SameText(LoginParams->Values(Key), Server) || SameText(Database->Params()->Values(Key), Server)) return true;
  TSession* S = Database->Session();
  if (!S) return false;
  TStringList Aliases, Params;
  S->GetAliasNames(&Aliases);
  for (Integer I = 0; I < Aliases.Count(); ++I) {
    S->GetAliasParams(Aliases.Strings(I), &Params);
    if (SameText(Params.Values(Key), Server)) return true;
  }
  return false;
}
}  // namespace

// Owned by the login form: lets go of the dialog's database when that is
// freed while the form is open.
class TKxDBLoginWatch : public TComponent {
 public:
  // The form owns the watch and the dialog deletes the form in its destructor, so the pointer back
  // to the dialog stays valid as long as the watch lives.
  TKxDBLoginWatch(TComponent* AOwner, TKxDBLoginDialog* Dialog) : TComponent(AOwner), FDialog(Dialog) {}
  // Moves the free notification from the old database to D. Null just ends the watch, and the same
  // database again returns early, so repeated calls do not register twice.
  void Watch(TDatabase* D) {
    if (D == FWatched) return;
    if (FWatched) FWatched->RemoveFreeNotification(this);
    FWatched = D;
    if (D) D->FreeNotification(this);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // A component is also notified about others than the one it watches, so everything but the
    // removal of FWatched is ignored.
    if (Operation != opRemove || AComponent != FWatched) return;
    // Cleared so that a later Watch does not call RemoveFreeNotification on a freed object. The
    // dialog's Database is cleared only if it still points to the one being freed.
    FWatched = nullptr;
    if (FDialog->Database == AComponent) FDialog->Database = nullptr;
  }

 private:
  TKxDBLoginDialog* FDialog;
  TDatabase* FWatched = nullptr;
};

// The form's events are bound to this object by lambdas that capture it, so the form must not
// outlive the dialog. The watch comes last because it needs the form as its owner.
TKxDBLoginDialog::TKxDBLoginDialog(TDialogMode DialogMode, bool SelectDatabase)
    : FMode(DialogMode), FSelectDatabase(SelectDatabase) {
  FDialog = CreateLoginDialog(DialogMode == dmUnlock, SelectDatabase,
                              TNotifyEvent([this](TObject* S) { FormShow(S); }),
                              TNotifyEvent([this](TObject* S) { OkBtnClick(S); }));
  FWatch = new TKxDBLoginWatch(FDialog, this);
}

// Database is a public field set after construction, so the watch can only be placed when Execute
// starts.
void TKxDBLoginDialog::WatchDatabase() {
  if (FWatch) FWatch->Watch(Database);
}

// Deleting the form also frees the watch it owns, so FWatch needs no delete of its own.
TKxDBLoginDialog::~TKxDBLoginDialog() { delete FDialog; }

String TKxDBLoginDialog::StoragePath(const String& Name) const {
  return TKxCustomAppStorage::ConcatPaths({AppStoragePath, Name});
}

// The public fields are read during this call, so they must be set before it. It prepares what the
// modes share, then hands over to the method of the mode, which runs the form; the outcome is
// decided in OkBtnClick.
bool TKxDBLoginDialog::Execute(TStrings* LoginParams) {
  TLoginCursor Cursor(crDefault);
  WatchDatabase();
  if (OnIconDblClick) {
    for (TImage* I : {FDialog->AppIcon, FDialog->KeyImage}) {
      I->OnDblClick = OnIconDblClick;
      I->SetCursor(crHand);
    }
  }
  // Zero or a negative length means no limit.
  FDialog->PasswordEdit->SetMaxLength(MaxPwdLen > 0 ? MaxPwdLen : 0);
  FDialog->SetAttemptNumber(AttemptNumber);
  bool Result = false;
  switch (FMode) {
    case dmAppLogin: Result = ExecuteAppLogin(); break;
    case dmDBLogin: Result = ExecuteDbLogin(LoginParams); break;
    case dmUnlock: Result = ExecuteUnlock(); break;
  }
  // The server part is dropped: "scott@orders" on a server driver leaves "scott" in LoginName.
  if (Result) LoginName = GetUserName();
  return Result;
}

bool TKxDBLoginDialog::ExecuteAppLogin() {
  // Stored values win over those of the caller, which serve as defaults. The alias must be read
  // before ShowModal because FormShow selects it.
  if (AppStorage) {
    FDialog->UserNameEdit->SetText(AppStorage->ReadString(StoragePath(RsLastLoginUserName), LoginName));
    FSelectDatabase = AppStorage->ReadBoolean(StoragePath(RsSelectDatabase), FSelectDatabase);
    FLastAliasName = AppStorage->ReadString(StoragePath(RsLastAliasName), String());
  } else {
    FDialog->UserNameEdit->SetText(LoginName);
  }
  FDialog->SetSelectDatabase(FSelectDatabase);
  bool Result = false;
  try {
    Result = FDialog->ShowModal() == mrOk;
  } catch (...) {
    if (Database) Database->OnLogin = nullptr;
    throw;
  }
  if (Database) Database->OnLogin = nullptr;
  if (Result) {
    LoginName = GetUserName();
    // Only an accepted login is remembered. If the database was freed meanwhile an empty alias is
    // stored, and the next FormShow then falls back to the alias of its database.
    if (AppStorage) {
      AppStorage->WriteString(StoragePath(RsLastLoginUserName), LoginName);
      AppStorage->WriteString(StoragePath(RsLastAliasName), Database ? Database->AliasName() : String());
    }
  }
  return Result;
}

bool TKxDBLoginDialog::ExecuteDbLogin(TStrings* LoginParams) {
  if (!Database || !LoginParams) return false;
  if (ShowDBName) FDialog->HintLabel->SetCaption(Format(RsDatabaseName, {Database->DatabaseName()}));
  FDialog->UserNameEdit->SetText(LoginParams->Values("USER NAME"));
  // The modal loop runs other code that may switch the current session, so it is put back on both
  // ways out.
  TSession* Current = Sessions()->CurrentSession();
  bool Result = false;
  // Lets OkBtnClick check a typed server against these parameters while the form is still open. It
  // is cleared on both ways out because the list belongs to the caller.
  FLoginParams = LoginParams;
  try {
    Result = FDialog->ShowModal() == mrOk;
  } catch (...) {
    FLoginParams = nullptr;
    Sessions()->SetCurrentSession(Current);
    throw;
  }
  FLoginParams = nullptr;
  Sessions()->SetCurrentSession(Current);
  // Abort raises, so a cancelled prompt never reaches FillParams and LoginParams stays as it was.
  if (!Result) Abort();
  FillParams(LoginParams);
  return true;
}

// The name is shown for information only, read-only and grey; just the password is asked for.
bool TKxDBLoginDialog::ExecuteUnlock() {
  FDialog->UserNameEdit->SetText(LoginName);
  FDialog->UserNameEdit->SetReadOnly(true);
  FDialog->UserNameEdit->GetFont()->SetColor(clGrayText);
  return FDialog->ShowModal() == mrOk;
}

// Fills the alias list as the form appears, reading the names through the session of the database
// so that the choice fits where it will be opened.
void TKxDBLoginDialog::FormShow(TObject*) {
  if (FMode == dmUnlock || !FSelectDatabase || !Database) return;
  auto List = std::make_unique<TKxBDEItems>(nullptr);
  List->SetItemType(bdDatabases);
  if (TSession* S = Database->Session()) List->SetSessionName(S->SessionName());
  List->Open();
  TStrings* Items = FDialog->DatabaseComboBox->Items();
  Items->Clear();
  for (List->First(); !List->Eof(); List->Next()) Items->Add(List->FieldByName("NAME")->GetAsString());
  // The alias of the last login is preferred. If it is no longer in the list, IndexOf gives -1 and
  // nothing is selected.
  const String Wanted = FLastAliasName.empty() ? Database->AliasName() : FLastAliasName;
  FDialog->DatabaseComboBox->SetItemIndex(Items->IndexOf(Wanted));
}

// Decides whether the form closes, by its modal result. Unlocking and the database prompt settle
// it at once; the application login first connects and checks the user, and stays open for another
// try until both succeed.
void TKxDBLoginDialog::OkBtnClick(TObject*) {
  switch (FMode) {
    case dmUnlock: {
      bool Ok = false;
      try {
        Ok = CheckUnlock();
      } catch (...) {
        // An exception in the check counts as a refusal, since Ok is still false.
        ShowLoginException(FDialog);
      }
      FDialog->SetModalResult(Ok ? mrOk : mrCancel);
      return;
    }
    case dmDBLogin:
      // A server the application did not name keeps the form open for
      // another try (the form shows the error).
      if (CheckDatabaseChange() && FLoginParams) {
        const String Text = FDialog->UserNameEdit->GetText();
        // The first at sign splits the text: in "scott@orders" it is at index 5, so the server
        // starts at 6 and is "orders".
        const String Server = Text.substr(Text.find('@') + 1);
        if (!LoginServerNamed(Database, FLoginParams, Server)) DatabaseError(Format(RsELoginServerNotNamed, {Server}));
      }
      FDialog->SetModalResult(mrOk);
      return;
    case dmAppLogin: break;
  }
  // Keeps the form open while the connection is tried; only the end of the method sets mrOk.
  FDialog->SetModalResult(mrNone);
  if (!Database) DatabaseError("The login has no database");
  TLoginEvent Kept = Database->OnLogin;
  // The server the application named: a server typed after an at sign is
  // used for this connection but does not become the database's own.
  const bool HadServer = Database->Params()->IndexOfName("SERVER NAME") >= 0;
  const String KeptServer = Database->Params()->Values("SERVER NAME");
  try {
    // The alias of an open database cannot be changed, so it is closed first.
    if (Database->Connected()) Database->Close();
    if (FSelectDatabase) Database->SetAliasName(FDialog->DatabaseComboBox->GetText());
    // Opening asks for the login through OnLogin. This handler answers from the form; it captures
    // the dialog, so it is replaced again below, also after a failed opening.
    Database->OnLogin = TLoginEvent([this](TDatabase* D, TStrings* P) { Login(D, P); });
    // Lives in the try block, so the hourglass is gone before the handler below shows an error.
    TLoginCursor Wait(crHourGlass, LoginInMainThread());
    Database->Open();
  } catch (...) {
    ShowLoginException(FDialog);
  }
  if (!Database) return;  // freed by a handler meanwhile
  Database->OnLogin = Kept;
  ForgetLoginPassword(Database);
  // If there was no entry and "scott@orders" was typed, the entry the login left behind is
  // deleted; an entry that was there gets its old value back.
  if (HadServer)
    Database->Params()->SetValue("SERVER NAME", KeptServer);
  else if (const Integer I = Database->Params()->IndexOfName("SERVER NAME"); I >= 0)
    Database->Params()->Delete(I);
  // The error has been shown and the result is still mrNone, so the user can try again.
  if (!Database->Connected()) return;
  bool Ok = false;
  {
    TLoginCursor Wait(crHourGlass, LoginInMainThread());
    try {
      Ok = GetUserInfo();
    } catch (...) {
      ShowLoginException(FDialog);
    }
  }
  // GetUserInfo runs handlers of the application, which may have freed the database, so it is
  // tested again.
  if (Ok && Database) {
    FDialog->SetModalResult(mrOk);
  } else {
    FDialog->SetModalResult(mrNone);
    // The engine accepted the login but the user check did not, so the connection must not stay
    // open.
    if (Database) Database->Close();
  }
}

void TKxDBLoginDialog::Login(TDatabase*, TStrings* LoginParams) { FillParams(LoginParams); }

// With "scott@orders" a server driver gives "scott", while a STANDARD database keeps the whole
// text, where the at sign is simply part of the name.
String TKxDBLoginDialog::GetUserName() const {
  String Text = FDialog->UserNameEdit->GetText();
  if (CheckDatabaseChange()) return Text.substr(0, Text.find('@'));
  return Text;
}

bool TKxDBLoginDialog::CheckDatabaseChange() const {
  if (FMode == dmUnlock || !Database) return false;
  if (FDialog->UserNameEdit->GetText().find('@') == String::npos) return false;
  const String Driver = Database->DriverName();
  return !Driver.empty() && !SameText(Driver, "STANDARD");
}

void TKxDBLoginDialog::FillParams(TStrings* Params) const {
  String Server;
  // Checked before BeginUpdate, so a refused server raises with Params still untouched.
  if (CheckDatabaseChange()) {
    const String Text = FDialog->UserNameEdit->GetText();
    Server = Text.substr(Text.find('@') + 1);
    // A typed server may only pick among those the application named.
    if (!LoginServerNamed(Database, Params, Server)) DatabaseError(Format(RsELoginServerNotNamed, {Server}));
  }
  Params->BeginUpdate();
  try {
    Params->SetValue("USER NAME", GetUserName());
    Params->SetValue("PASSWORD", GetPassword());
    // Without a typed server the entry already in Params stays in force.
    if (!Server.empty()) Params->SetValue("SERVER NAME", Server);
  } catch (...) {
    // GetPassword runs a handler that may raise, and BeginUpdate must be matched all the same.
    Params->EndUpdate();
    throw;
  }
  Params->EndUpdate();
}

// OnGetPassword gets the password by reference and may replace it for the database. The user
// checks are handed the text as typed instead.
String TKxDBLoginDialog::GetPassword() const {
  String Password = FDialog->PasswordEdit->GetText();
  if (OnGetPassword) OnGetPassword(const_cast<TKxDBLoginDialog*>(this), GetUserName(), Password);
  return Password;
}

// Runs after the database is open. Errors in the table lookup are shown here and become false, so
// OkBtnClick closes the database again.
bool TKxDBLoginDialog::GetUserInfo() {
  if (UsersTableName.empty()) return CheckUser(nullptr);
  bool Result = false;
  std::unique_ptr<TTable> Table;
  try {
    Table = std::make_unique<TTable>(Application);
    Table->SetDatabaseName(Database->DatabaseName());
    if (TSession* S = Database->Session()) Table->SetSessionName(S->SessionName());
    Table->SetTableName(UsersTableName);
    // FindKey searches the current index, so the login name field has to be the key.
    Table->SetIndexFieldNames(LoginNameField);
    Table->Open();
    const String User = GetUserName();
    const bool Found = Table->FindKey({Variant(User)});
    if (!Found && OnUserNotFound) OnUserNotFound(FDialog->PasswordEdit->GetText());
    if (Found && CheckUser(Table.get())) {
      Result = true;
    } else if (OnLoginFailure) {
      OnLoginFailure(this, User, FDialog->PasswordEdit->GetText());
    } else {
      // Caught just below, so without an OnLoginFailure handler the refusal is still shown to the
      // user.
      DatabaseError(RsEInvalidUserName);
    }
  } catch (...) {
    Result = false;
    ShowLoginException(FDialog);
  }
  return Result;
}

bool TKxDBLoginDialog::CheckUser(TTable* Table) const {
  // Without a handler a row found in the users table, or having no users table at all, is enough.
  if (!OnCheckUser) return true;
  return OnCheckUser(Table, GetUserName(), FDialog->PasswordEdit->GetText());
}

bool TKxDBLoginDialog::CheckUnlock() const {
  if (!OnCheckUnlock) return true;
  return OnCheckUnlock(FDialog->PasswordEdit->GetText());
}

// ---------------------------------------------------------------------------
// The routines
// ---------------------------------------------------------------------------
bool LoginDialog(TDatabase* Database, Integer AttemptNumber, const String& UsersTableName,
                 const String& LoginNameField, Integer MaxPwdLen, TCheckUserNameEvent CheckUserEvent,
                 TNotifyEvent IconDblClick, String& UserName, TKxCustomAppStorage* AppStorage,
                 const String& AppStoragePath, bool SelectDatabase, TKxDBLoginEvent LoginFailure,
                 TKxDBGetPasswordEvent GetPasswordEvent,
                 std::function<void(const String& Password)> UserNotFound) {
  if (!Database) DatabaseError("The login has no database");
  TKxDBLoginDialog D(dmAppLogin, SelectDatabase);
  D.Database = Database;
  D.AttemptNumber = AttemptNumber;
  D.UsersTableName = UsersTableName;
  D.LoginNameField = LoginNameField;
  D.MaxPwdLen = MaxPwdLen;
  D.OnCheckUser = std::move(CheckUserEvent);
  D.OnIconDblClick = IconDblClick;
  D.LoginName = UserName;
  D.AppStorage = AppStorage;
  D.AppStoragePath = AppStoragePath;
  D.OnLoginFailure = LoginFailure;
  D.OnGetPassword = GetPasswordEvent;
  D.OnUserNotFound = std::move(UserNotFound);
  const bool Result = D.Execute();
  // After a cancelled login the caller's name is left unchanged.
  if (Result) UserName = D.LoginName;
  return Result;
}

void OnLoginDialog(TDatabase* Database, TStrings* LoginParams, Integer AttemptNumber, bool ShowDBName) {
  TKxDBLoginDialog D(dmDBLogin, false);
  D.Database = Database;
  D.AttemptNumber = AttemptNumber;
  D.ShowDBName = ShowDBName;
  D.Execute(LoginParams);
}

bool UnlockDialogEx(const String& UserName, TCheckUnlockEvent OnUnlock, TNotifyEvent IconDblClick,
                    Integer MaxPwdLen, Integer AttemptNumber) {
  // Database stays null here, so a name containing an at sign is kept whole.
  TKxDBLoginDialog D(dmUnlock, false);
  D.LoginName = UserName;
  D.OnCheckUnlock = std::move(OnUnlock);
  D.OnIconDblClick = IconDblClick;
  D.MaxPwdLen = MaxPwdLen;
  D.AttemptNumber = AttemptNumber;
  return D.Execute();
}

bool UnlockDialog(const String& UserName, TCheckUnlockEvent OnUnlock, TNotifyEvent IconDblClick) {
  return UnlockDialogEx(UserName, std::move(OnUnlock), IconDblClick, 0, 1);
}

}  // namespace kx
