// Engine errors, sessions and databases.
#include "db/DBTables.h"
#include "db/DBTables.internal.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

#include "Registry.h"
#include "SysUtils.h"

namespace vcl {

// Keeps the process's sessions, each with its aliases, drivers, passwords and databases, and runs
// the databases on SQLite connections. A global list, made on first use, finds sessions by name; a
// session finds or makes a database by name, and the database works out its file from its own
// settings or an alias before it opens. Datasets attached to a database share its one connection
// and its transaction flag, so disconnecting, commit and rollback deal with the datasets before
// they touch SQLite. SQLite failures met while opening, executing or preparing come out as engine
// exceptions that carry a list of error entries.
VCL_ENUM(TConfigModes, cfmVirtual, cfmPersistent, cfmSession)
VCL_ENUM(TTraceFlag, tfQPrepare, tfQExecute, tfError, tfStmt, tfConnect, tfTransact, tfBlob, tfMisc, tfVendor,
         tfDataIn, tfDataOut)
VCL_ENUM(TDatabaseEvent, dbOpen, dbClose, dbAdd, dbRemove, dbAddAlias, dbDeleteAlias, dbAddDriver, dbDeleteDriver)
VCL_ENUM(TTransIsolation, tiDirtyRead, tiReadCommitted, tiRepeatableRead)

// The entry's values, read-only, for code that reaches objects through
// their published properties (scripts).
VCL_CLASS_EX(TDBError, TObject, nullptr, {
  Published<TDBError>(Rec)
      .Prop("Category", &TDBError::Category, nullptr)
      .Prop("ErrorCode", &TDBError::ErrorCode, nullptr)
      .Prop("SubCode", &TDBError::SubCode, nullptr)
      .Prop("NativeError", &TDBError::NativeError, nullptr)
      .Prop("Message", &TDBError::Message, nullptr);
})
VCL_CLASS(EDBEngineError, EDatabaseError)
VCL_CLASS(ENoResultSet, EDatabaseError)
VCL_CLASS_EX(TSessionList, TObject, nullptr, (void)0)

VCL_CLASS_EX(TSession, TComponent, &DefaultFactory<TSession>, {
  Published<TSession>(Rec)
      .Prop("Active", &TSession::GetActive, &TSession::SetActive).Default(0)
      .Prop("AutoSessionName", &TSession::GetAutoSessionName, &TSession::SetAutoSessionName).Default(0)
      .Prop("KeepConnections", &TSession::GetKeepConnections, &TSession::SetKeepConnections).Default(1)
      .Prop("NetFileDir", &TSession::GetNetFileDir, &TSession::SetNetFileDir)
      .Prop("PrivateDir", &TSession::GetPrivateDir, &TSession::SetPrivateDir)
      .Prop("SessionName", &TSession::GetSessionName, &TSession::SetSessionName)
      .Prop("SQLHourGlass", &TSession::GetSQLHourGlass, &TSession::SetSQLHourGlass).Default(1);
})

VCL_CLASS_EX(TDatabase, TComponent, &DefaultFactory<TDatabase>, {
  Published<TDatabase>(Rec)
      .Prop("AliasName", &TDatabase::GetAliasName, &TDatabase::SetAliasName)
      .Prop("Connected", &TDatabase::GetConnected, &TDatabase::SetConnected).Default(0)
      .Prop("DatabaseName", &TDatabase::GetDatabaseName, &TDatabase::SetDatabaseName)
      .Prop("DriverName", &TDatabase::GetDriverName, &TDatabase::SetDriverName)
      .Prop("HandleShared", &TDatabase::GetHandleShared, &TDatabase::SetHandleShared).Default(0)
      .Prop("KeepConnection", &TDatabase::GetKeepConnection, &TDatabase::SetKeepConnection).Default(1)
      .Prop("LoginPrompt", &TDatabase::GetLoginPrompt, &TDatabase::SetLoginPrompt).Default(1)
      .Prop("Params", &TDatabase::GetParams, &TDatabase::SetParams)
      .Prop("SessionName", &TDatabase::GetSessionName, &TDatabase::SetSessionName)
      .Prop("TransIsolation", &TDatabase::GetTransIsolation, &TDatabase::SetTransIsolation).Default(1);
})

// ===========================================================================
// Errors
// ===========================================================================
String EngineErrorMessage(Word Code) {
  // An unknown code gives an empty string rather than a general text; the EDBEngineError
  // constructor takes that emptiness as the sign to build a message from the number.
  switch (Code) {
    case EngBOF: return "At beginning of table";
    case EngEOF: return "At end of table";
    case EngRecordNotFound: return "Record or key not found";
    case EngKeyViolation: return "Key violation";
    case EngInvalidFieldType: return "Invalid field type";
    case EngNoSuchTable: return "Table does not exist";
    case EngInvalidHandle: return "Invalid handle to the function";
    case EngNotSupported: return "Capability not supported";
    case EngInvalidFieldValue: return "Invalid field value";
    case EngGeneralSQL: return "General SQL error";
    case EngTableExists: return "Table already exists";
    case EngTransactionActive: return "A transaction is already active";
    case EngTableLocked: return "Table is locked or in exclusive use by another dataset";
    default: return String();
  }
}

EDBEngineError::EDBEngineError(Word ErrorCode) : EDBEngineError(ErrorCode, EngineErrorMessage(ErrorCode)) {}

// An empty Message falls back to the SBDEError format filled with the code, so a code without a
// text of its own still yields a readable exception.
EDBEngineError::EDBEngineError(Word ErrorCode, const String& Message)
    : EDatabaseError(Message.empty() ? Format(SBDEError, {Integer(ErrorCode)}) : Message) {
  // Entry 0 repeats the exception's own final text with native error 0. Code that adds the SQLite
  // details afterwards therefore puts them at entry 1.
  AddError(ErrorCode, 0, Exception::Message());
}

TDBError* EDBEngineError::Errors(Integer Index) const {
  // An index from 0 to ErrorCount() - 1 is accepted; the pointer returned still belongs to the
  // exception's entries, so callers must not delete it.
  if (Index < 0 || Index >= ErrorCount()) throw EListError(Format(SListIndexError, {Index}));
  return FErrors[size_t(Index)].get();
}

void EDBEngineError::AddError(Word ErrorCode, Integer NativeError, const String& Message) {
  // Entries are held through shared pointers, so the copy that "throw E" makes of a local
  // exception can go on using them after the local one is gone.
  FErrors.push_back(std::make_shared<TDBError>(ErrorCode, NativeError, Message));
}

void EngineNotBuilt(const String& What) {
  throw EDBEngineError(EngNotSupported, What + " is not supported by this engine");
}

void EngineError(Word Code, const String& Message) {
  String Base = EngineErrorMessage(Code);
  // With both texts present they are joined: EngTableExists and "alias Sales exists" give "Table
  // already exists: alias Sales exists". If either one is empty the other stands alone, without a
  // stray colon.
  throw EDBEngineError(Code, Message.empty() ? Base : Base.empty() ? Message : Base + ": " + Message);
}

// ===========================================================================
// Sessions
// ===========================================================================
namespace {
TSessionList* GSessions = nullptr;

// The first line whose key matches wins, with spaces around the key and letter case ignored. Only
// the first "=" splits, and the value is not trimmed: " path =/data/a=b" gives "/data/a=b" for
// PATH. A missing key and an empty value both come back as an empty string.
String ParamValue(const std::vector<String>& Params, const String& Name) {
  for (const String& P : Params) {
    size_t Eq = P.find('=');
    if (Eq != String::npos && SameText(Trim(P.substr(0, Eq)), Name)) return P.substr(Eq + 1);
  }
  return String();
}

// A null list counts as an empty one, which lets AddAlias and AddDriver be called without
// parameters.
std::vector<String> ListLines(TStrings* List) {
  std::vector<String> R;
  if (List)
    for (Integer I = 0; I < List->Count(); ++I) R.push_back(List->Strings(I));
  return R;
}

bool IsDirectory(const String& Path) {
  struct stat St;
  // A path that cannot be examined, for instance one that does not exist, counts as not being a
  // directory; a symbolic link is judged by what it points to.
  return !Path.empty() && stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}
}  // namespace

TSessionList* Sessions() {
  // The constructor sets GSessions itself before this assignment does, because it creates a
  // session that needs the list.
  if (!GSessions) GSessions = new TSessionList();
  return GSessions;
}

TSession* Session() { return Sessions()->CurrentSession(); }

TSessionList::TSessionList() {
  // This must come before the default session is made: the TSession constructor registers in
  // GSessions, and while that is null it would call Sessions() and start a second list.
  GSessions = this;
  FDefault = new TSession(nullptr);
  FDefault->SetSessionName("Default");
  FCurrent = FDefault;
}

TSessionList::~TSessionList() {
  while (!FSessions.empty()) delete FSessions.back();
  // Cleared only after the loop, since each session's destructor takes itself out of FSessions
  // through GSessions. With the pointer cleared earlier, nothing would shrink the list and the
  // loop would delete the same session again.
  if (GSessions == this) GSessions = nullptr;
}

TSession* TSessionList::FindSession(const String& SessionName) const {
  // An empty name stands for the default session, so a database that never set a session name
  // still finds one.
  String Name = SessionName.empty() ? String("Default") : SessionName;
  for (TSession* S : FSessions)
    if (SameText(S->SessionName(), Name)) return S;
  return nullptr;
}

TSession* TSessionList::OpenSession(const String& SessionName) {
  TSession* S = FindSession(SessionName);
  if (!S) {
    // The session gets no owner component; unless someone deletes it earlier, the session list's
    // destructor does.
    S = new TSession(nullptr);
    S->SetSessionName(SessionName);
  }
  S->Open();
  // Opening a session also makes it the one that the global Session() returns, whether it was new
  // or already open.
  FCurrent = S;
  return S;
}

void TSessionList::GetSessionNames(TStrings* List) const {
  List->Clear();
  for (TSession* S : FSessions) List->Add(S->SessionName());
}

TSession* TSessionList::Sessions(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
  return FSessions[size_t(Index)];
}

TSession::TSession(TComponent* AOwner) : TComponent(AOwner) {
  // The list registers every session; the list's own default session is
  // made while the list is built.
  TSessionList* L = GSessions ? GSessions : Sessions();
  L->FSessions.push_back(this);
}

TSession::~TSession() {
  Destroying();
  engine::SessionGone(this);
  // Both branches must shorten FDatabases or the loop would not end. A temporary database removes
  // itself in its destructor; any other belongs to someone else, so it is closed, taken off the
  // list and detached, but not freed.
  while (!FDatabases.empty()) {
    TDatabase* D = FDatabases.back();
    if (D->Temporary()) {
      delete D;
    } else {
      D->Close();
      RemoveDatabase(D);
      D->DetachSession();
    }
  }
  if (GSessions) {
    auto& V = GSessions->FSessions;
    V.erase(std::remove(V.begin(), V.end(), this), V.end());
    // When the current session goes, the default one takes its place; if the default itself is
    // going, there is no current session left.
    if (GSessions->FCurrent == this) GSessions->FCurrent = GSessions->FDefault == this ? nullptr : GSessions->FDefault;
    if (GSessions->FDefault == this) GSessions->FDefault = nullptr;
  }
}

void TSession::SetActive(bool Value) {
  if (Value == FActive) return;
  // Deactivating frees the temporary databases that have no datasets. Databases that are not
  // temporary, or that datasets still use, stay as they are.
  if (!Value) DropConnections();
  FActive = Value;
  // The saved aliases are read again at each activation, if the config mode includes
  // cfmPersistent. LoadConfig skips names already known, so reopening a session does not double
  // them.
  if (Value && FConfigMode.Contains(cfmPersistent)) LoadConfig();
}

// The engine's configuration lives in the platform's settings (the
// registry of the current user), under this key: "Aliases\<name>" holds
// an alias's driver (value "TYPE") and its parameters.
static const char* const kEngineConfigKey = "\\Software\\Kx\\Database Engine";

void TSession::LoadConfig() {
  TRegistry R(KEY_READ);
  R.SetRootKey(HKEY_CURRENT_USER);
  if (!R.OpenKeyReadOnly(String(kEngineConfigKey) + "\\Aliases")) return;
  TStringList Names;
  R.GetKeyNames(&Names);
  R.CloseKey();
  for (Integer I = 0; I < Names.Count(); ++I) {
    const String& Name = Names.Strings(I);
    if (FindAlias(Name)) continue;  // the session's own alias stands
    if (!R.OpenKeyReadOnly(String(kEngineConfigKey) + "\\Aliases\\" + Name)) continue;
    TStringList Values;
    R.GetValueNames(&Values);
    // STANDARD is the driver unless a TYPE value says otherwise. The final true marks the alias as
    // persistent, so SaveConfigFile writes it back.
    TAlias A{Name, "STANDARD", {}, true};
    for (Integer J = 0; J < Values.Count(); ++J) {
      const String& V = Values.Strings(J);
      if (SameText(V, "TYPE")) A.Driver = R.ReadString(V);
      else A.Params.push_back(V + "=" + R.ReadString(V));
    }
    R.CloseKey();
    FAliases.push_back(std::move(A));
  }
}

// The name is the key by which databases look up their session, so it cannot change while the
// session is active and must be unique without regard to letter case. Changing only the case of a
// session's own name is allowed, because the session skips itself in the check.
void TSession::SetSessionName(const String& Value) {
  if (Value == FSessionName) return;
  if (FActive) DatabaseError("Cannot rename an active session", this);
  if (GSessions)
    for (TSession* S : GSessions->FSessions)
      if (S != this && SameText(S->FSessionName, Value))
        DatabaseErrorFmt(SDuplicateName, {Value, String("session")}, this);
  FSessionName = Value;
}

NativeInt TSession::Handle() {
  Open();
  // The handle is just the object's address as a number: it is unique among live sessions and
  // worthless once the session is freed.
  return reinterpret_cast<NativeInt>(this);
}

// The pointer leads into the FAliases vector, so it must not be kept across a call that adds or
// deletes an alias.
const TSession::TAlias* TSession::FindAlias(const String& Name) const {
  for (const TAlias& A : FAliases)
    if (SameText(A.Name, Name)) return &A;
  return nullptr;
}

void TSession::AddAlias(const String& Name, const String& Driver, TStrings* List) {
  if (Name.empty()) DatabaseError("An alias needs a name", this);
  if (FindAlias(Name)) EngineError(EngTableExists, "alias " + Name + " exists");
  // The last field decides whether SaveConfigFile stores the alias: it is true only when the
  // config mode includes cfmPersistent and does not include cfmSession.
  FAliases.push_back({Name, Driver.empty() ? String("STANDARD") : Driver, ListLines(List),
                      FConfigMode.Contains(cfmPersistent) && !FConfigMode.Contains(cfmSession)});
}

void TSession::AddStandardAlias(const String& Name, const String& Path, const String& DefaultDriver) {
  TStringList L;
  L.Add("PATH=" + Path);
  L.Add("DEFAULT DRIVER=" + (DefaultDriver.empty() ? String("PARADOX") : DefaultDriver));
  AddAlias(Name, "STANDARD", &L);
}

void TSession::DeleteAlias(const String& Name) {
  auto It = std::find_if(FAliases.begin(), FAliases.end(), [&](const TAlias& A) { return SameText(A.Name, Name); });
  if (It == FAliases.end()) DatabaseError("Unknown alias: " + Name, this);
  FAliases.erase(It);
}

// Lines are merged into the alias, not swapped for its old ones: a line whose key exists replaces
// that line, another is appended, and keys not mentioned stay. With PATH=/a and DEFAULT
// DRIVER=PARADOX held, passing PATH=/b changes the path alone.
void TSession::ModifyAlias(const String& Name, TStrings* List) {
  const TAlias* A = FindAlias(Name);
  if (!A) DatabaseError("Unknown alias: " + Name, this);
  auto* M = const_cast<TAlias*>(A);
  for (const String& Line : ListLines(List)) {
    size_t Eq = Line.find('=');
    // For a line without "=", Eq is npos and substr takes the whole line, so the line serves as
    // its own key.
    String Key = Trim(Line.substr(0, Eq));
    bool Found = false;
    for (String& P : M->Params) {
      size_t E2 = P.find('=');
      if (SameText(Trim(P.substr(0, E2)), Key)) {
        P = Line;
        Found = true;
      }
    }
    if (!Found) M->Params.push_back(Line);
  }
}

bool TSession::IsAlias(const String& Name) const { return FindAlias(Name) != nullptr; }

void TSession::GetAliasNames(TStrings* List) const {
  List->Clear();
  for (const TAlias& A : FAliases) List->Add(A.Name);
}

void TSession::GetAliasParams(const String& AliasName, TStrings* List) const {
  const TAlias* A = FindAlias(AliasName);
  // Checked before the list is cleared, so an unknown alias leaves the caller's list untouched.
  if (!A) DatabaseError("Unknown alias: " + AliasName);
  List->Clear();
  for (const String& P : A->Params) List->Add(P);
}

String TSession::GetAliasDriverName(const String& AliasName) const {
  const TAlias* A = FindAlias(AliasName);
  if (!A) DatabaseError("Unknown alias: " + AliasName);
  return A->Driver;
}

String TSession::AliasPath(const String& Name) const {
  const TAlias* A = FindAlias(Name);
  // An unknown alias and an alias without PATH both give an empty string; Directory and FileName
  // take that as the cue to try their next source.
  return A ? ParamValue(A->Params, "PATH") : String();
}

void TSession::AddDriver(const String& Name, TStrings* List) {
  for (const TDriver& D : FDrivers)
    if (SameText(D.Name, Name)) EngineError(EngTableExists, "driver " + Name + " exists");
  FDrivers.push_back({Name, ListLines(List)});
}

void TSession::DeleteDriver(const String& Name) {
  auto It = std::find_if(FDrivers.begin(), FDrivers.end(), [&](const TDriver& D) { return SameText(D.Name, Name); });
  if (It == FDrivers.end()) DatabaseError("Unknown driver: " + Name, this);
  FDrivers.erase(It);
}

void TSession::ModifyDriver(const String& Name, TStrings* List) {
  for (TDriver& D : FDrivers)
    if (SameText(D.Name, Name)) {
      // The new lines replace the driver's parameters completely, unlike ModifyAlias, which
      // merges.
      D.Params = ListLines(List);
      return;
    }
  DatabaseError("Unknown driver: " + Name, this);
}

void TSession::GetDriverNames(TStrings* List) const {
  List->Clear();
  // STANDARD is built in and not held in FDrivers, so it is added by hand here and answered
  // separately in GetDriverParams.
  List->Add("STANDARD");
  for (const TDriver& D : FDrivers) List->Add(D.Name);
}

void TSession::GetDriverParams(const String& DriverName, TStrings* List) const {
  List->Clear();
  if (SameText(DriverName, "STANDARD")) {
    List->Add("PATH=");
    return;
  }
  for (const TDriver& D : FDrivers)
    if (SameText(D.Name, DriverName)) {
      for (const String& P : D.Params) List->Add(P);
      return;
    }
  DatabaseError("Unknown driver: " + DriverName);
}

void TSession::SaveConfigFile() {
  // The persistent aliases replace those saved before.
  TRegistry R;
  R.SetRootKey(HKEY_CURRENT_USER);
  String Base = String(kEngineConfigKey) + "\\Aliases";
  if (R.KeyExists(Base)) R.DeleteKey(Base);
  for (const TAlias& A : FAliases) {
    if (!A.Persistent) continue;
    // A backslash separates registry keys, so such a name would be saved as nested keys and not be
    // read back as one alias.
    if (A.Name.find('\\') != String::npos) DatabaseError("An alias name cannot hold \"\\\": " + A.Name, this);
    if (!R.OpenKey(Base + "\\" + A.Name, true)) DatabaseError("Cannot save alias " + A.Name, this);
    R.WriteString("TYPE", A.Driver);
    for (const String& P : A.Params) {
      size_t Eq = P.find('=');
      // "PATH=/data" becomes a value named PATH holding "/data". A line without "=" becomes a name
      // with an empty value, which LoadConfig reads back with "=" at its end.
      R.WriteString(Eq == String::npos ? P : P.substr(0, Eq), Eq == String::npos ? String() : P.substr(Eq + 1));
    }
    R.CloseKey();
  }
}

void TSession::GetConfigParams(const String& Path, const String& Section, TStrings* List) {
  // Path and Section name a key below the engine's configuration, such as
  // "\Aliases\Name"; its values come back as Name=Value lines.
  String Key = Path;
  if (!Section.empty()) Key += "\\" + Section;
  while (!Key.empty() && Key[0] == '\\') Key.erase(0, 1);
  TRegistry R(KEY_READ);
  R.SetRootKey(HKEY_CURRENT_USER);
  // The list is cleared only after the key has opened, so a missing entry raises the error and
  // leaves the caller's lines alone. A path of nothing but backslashes counts as missing too.
  if (Key.empty() || !R.OpenKeyReadOnly(String(kEngineConfigKey) + "\\" + Key))
    EngineError(EngRecordNotFound, "no configuration entry " + Path + (Section.empty() ? "" : "\\" + Section));
  TStringList Values;
  R.GetValueNames(&Values);
  List->BeginUpdate();
  List->Clear();
  for (Integer I = 0; I < Values.Count(); ++I) List->Add(Values.Strings(I) + "=" + R.ReadString(Values.Strings(I)));
  List->EndUpdate();
}

void TSession::AddPassword(const String& Password) {
  if (!HasPassword(Password)) FPasswords.push_back(Password);
}

void TSession::RemovePassword(const String& Password) {
  FPasswords.erase(std::remove(FPasswords.begin(), FPasswords.end(), Password), FPasswords.end());
}

void TSession::RemoveAllPasswords() { FPasswords.clear(); }

bool TSession::HasPassword(const String& Password) const {
  return std::find(FPasswords.begin(), FPasswords.end(), Password) != FPasswords.end();
}

bool TSession::GetPassword() {
  bool Continue = false;
  size_t Before = FPasswords.size();
  if (OnPassword) OnPassword(this, Continue);
  // Success needs both the handler's consent and a longer password list. A handler that adds a
  // password already held does not count, since AddPassword ignores duplicates; this keeps a
  // caller from retrying with the same passwords.
  return Continue && FPasswords.size() > Before;
}

TDatabase* TSession::FindDatabase(const String& DatabaseName) const {
  for (TDatabase* D : FDatabases)
    if (SameText(D->DatabaseName(), DatabaseName)) return D;
  return nullptr;
}

TDatabase* TSession::OpenDatabase(const String& DatabaseName) {
  Open();
  TDatabase* D = FindDatabase(DatabaseName);
  if (!D) {
    D = new TDatabase(nullptr);
    try {
      // The session name goes first: while the database has no name this only stores the text, and
      // SetDatabaseName then looks the session up and joins it.
      D->SetSessionName(FSessionName);
      D->SetDatabaseName(DatabaseName);
      D->SetTemporary(true);
      D->SetKeepConnection(FKeepConnections);
      D->Open();
    } catch (...) {
      // The destructor also takes the half-made database off the session's list if it had joined,
      // so no dangling pointer remains there.
      delete D;
      throw;
    }
  } else {
    D->Open();
  }
  return D;
}

void TSession::CloseDatabase(TDatabase* Database) {
  // A database being freed closes its datasets, which land here.
  if (!Database || Database->ComponentState().Contains(csDestroying)) return;
  // Datasets closing while the database tells them of a change: it is let
  // go when the telling is over.
  if (Database->FTelling) return;
  // A temporary database may be freed here, so callers must not use the pointer afterwards. With
  // KeepConnection set it stays open in the session, ready for the next OpenDatabase of that name,
  // until DropConnections or the session's end.
  if (Database->Temporary() && Database->DataSetCount() == 0) {
    if (!Database->KeepConnection()) delete Database;
    return;
  }
  if (Database->DataSetCount() == 0 && !Database->KeepConnection()) Database->Close();
}

void TSession::DropConnections() {
  // Runs from the back because deleting a database erases it from FDatabases; only positions
  // already visited shift.
  for (size_t I = FDatabases.size(); I-- > 0;) {
    TDatabase* D = FDatabases[I];
    if (D->Temporary() && D->DataSetCount() == 0) delete D;
  }
}

TDatabase* TSession::Databases(Integer Index) const {
  if (Index < 0 || Index >= DatabaseCount()) throw EListError(Format(SListIndexError, {Index}));
  return FDatabases[size_t(Index)];
}

void TSession::GetDatabaseNames(TStrings* List) const {
  List->Clear();
  for (const TAlias& A : FAliases) List->Add(A.Name);
  // A database named like an alias already listed is not added twice.
  for (TDatabase* D : FDatabases)
    if (List->IndexOf(D->DatabaseName()) < 0) List->Add(D->DatabaseName());
}

void TSession::GetTableNames(const String& DatabaseName, const String& Pattern, bool Extensions, bool SystemTables,
                             TStrings* List) {
  TDatabase* D = OpenDatabase(DatabaseName);
  List->Clear();
  // In LIKE an underscore matches any character, so it is escaped to leave out only names that
  // really begin with "sqlite_".
  sqlite3_stmt* S = D->Prepare(
      SystemTables ? "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name"
                   : "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                     "ORDER BY name");
  String Pat = Pattern.empty() ? String("*") : Pattern;
  while (sqlite3_step(S) == SQLITE_ROW) {
    String Name = reinterpret_cast<const char*>(sqlite3_column_text(S, 0));
    // SQLite's glob match is case-sensitive, so both sides are lowered first: "CUST*" finds
    // "Customers". It returns 0 for a match.
    if (sqlite3_strglob(AnsiLowerCase(Pat).c_str(), AnsiLowerCase(Name).c_str()) == 0) List->Add(Name);
  }
  // The statement must be finalized before CloseDatabase, which may free the database and its
  // connection.
  sqlite3_finalize(S);
  CloseDatabase(D);
}

// SQLite has no stored procedures, so the list always comes back empty.
void TSession::GetServerRoutineNames(const String& DatabaseName, TStrings* List) { List->Clear(); }

void TSession::AddDatabase(TDatabase* D) { FDatabases.push_back(D); }

void TSession::RemoveDatabase(TDatabase* D) {
  FDatabases.erase(std::remove(FDatabases.begin(), FDatabases.end(), D), FDatabases.end());
}

// ===========================================================================
// Databases
// ===========================================================================
TDatabase::TDatabase(TComponent* AOwner) : TComponent(AOwner), FParams(std::make_unique<TStringList>()) {}

TDatabase::~TDatabase() {
  // Marks the object as going before its datasets close. Their closing can reach
  // TSession::CloseDatabase, which then returns at once instead of deleting this database a second
  // time.
  Destroying();
  CloseDataSets();
  // Datasets still attached after closing are told that the database is gone, from the back so
  // that one removing itself does not disturb those still to come.
  for (size_t I = FDataSets.size(); I-- > 0;) FDataSets[I]->DatabaseGone();
  FDataSets.clear();
  if (FDb) {
    if (FInTransaction) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    engine::TextTablesDropped(this);
  }
  if (FSession) FSession->RemoveDatabase(this);
}

// A form file may name a session that the same file makes after the
// database: the database joins its session once everything is read.
void TDatabase::Loaded() {
  TComponent::Loaded();
  if (!FSession && !FDatabaseName.empty()) {
    FSession = Session();
    if (FSession) FSession->AddDatabase(this);
  }
  // A Connected value read while loading was only remembered by SetConnected; it takes effect
  // here, once the session and the other properties are in place.
  if (FStreamedConnected) SetConnected(true);
}

TSession* TDatabase::Session() const {
  // A database that has not joined a session looks one up by name without joining it, so the
  // result can be null and callers must check.
  if (FSession) return FSession;
  TSession* S = Sessions()->FindSession(FSessionName);
  return S;
}

void TDatabase::SetDatabaseName(const String& Value) {
  if (Value == FDatabaseName) return;
  // Runs before the database leaves its session, so a refused name changes nothing.
  ValidateName(Value);
  if (FSession) FSession->RemoveDatabase(this);
  FSession = nullptr;
  FDatabaseName = Value;
  if (!Value.empty() && !ComponentState().Contains(csLoading)) {
    FSession = Session();
    if (!FSession) DatabaseError("Unknown session: " + FSessionName, this);
    FSession->AddDatabase(this);
  }
}

void TDatabase::ValidateName(const String& Name) {
  if (Connected()) DatabaseError(SDatabaseOpen, this);
  TSession* S = Session();
  if (!S || Name.empty()) return;
  TDatabase* Other = S->FindDatabase(Name);
  // Finding itself is allowed, so "Sales" can be renamed to "SALES".
  if (Other && Other != this) DatabaseErrorFmt(SDuplicateName, {Name, String("database")}, this);
}

void TDatabase::SetAliasName(const String& Value) {
  if (Connected()) DatabaseError(SDatabaseOpen, this);
  FAliasName = Value;
  // Alias and driver exclude each other: setting one to a non-empty value clears the other, while
  // setting an empty value leaves the other alone.
  if (!Value.empty()) FDriverName.clear();
}

void TDatabase::SetDriverName(const String& Value) {
  if (Connected()) DatabaseError(SDatabaseOpen, this);
  FDriverName = Value;
  if (!Value.empty()) FAliasName.clear();
}

void TDatabase::SetSessionName(const String& Value) {
  if (Connected()) DatabaseError(SDatabaseOpen, this);
  if (FSession) FSession->RemoveDatabase(this);
  FSession = nullptr;
  FSessionName = Value;
  if (!FDatabaseName.empty() && !ComponentState().Contains(csLoading)) {
    FSession = Session();
    if (!FSession) DatabaseError("Unknown session: " + Value, this);
    FSession->AddDatabase(this);
  }
}

void TDatabase::SetDirectory(const String& Value) {
  if (Connected()) DatabaseError(SDatabaseOpen, this);
  FDirectory = Value;
}

void TDatabase::SetParams(TStrings* Value) { FParams->Assign(Value); }

// Sources are tried in order: the explicit directory, the PATH parameter, the path of the named
// alias, the database name as an alias, and last the database name as a path. A result that is not
// an existing directory is taken for a file, so "/data/shop.db" gives "/data".
String TDatabase::Directory() const {
  if (!FDirectory.empty()) return FDirectory;
  String Path = FParams->Values("PATH");
  if (Path.empty() && !FAliasName.empty() && Session()) Path = Session()->AliasPath(FAliasName);
  if (Path.empty() && FAliasName.empty() && Session() && Session()->IsAlias(FDatabaseName))
    Path = Session()->AliasPath(FDatabaseName);
  if (Path.empty()) Path = FDatabaseName;
  if (IsDirectory(Path)) return Path;
  return ExtractFileDir(Path);
}

String TDatabase::FileName() const {
  String Path = FDirectory;
  if (Path.empty()) Path = FParams->Values("PATH");
  if (Path.empty() && !FAliasName.empty() && Session()) Path = Session()->AliasPath(FAliasName);
  if (Path.empty() && FAliasName.empty() && Session() && Session()->IsAlias(FDatabaseName))
    Path = Session()->AliasPath(FDatabaseName);
  if (Path.empty()) Path = FDatabaseName;
  if (Path.empty()) return Path;
  // A directory stands for one SQLite file inside it: "/data" becomes "/data/tables.sqlite". A
  // path that is not an existing directory is used as the file itself.
  if (IsDirectory(Path)) return IncludeTrailingPathDelimiter(Path) + "tables.sqlite";
  return Path;
}

void TDatabase::SetConnected(bool Value) {
  if (ComponentState().Contains(csLoading)) {
    FStreamedConnected = Value;
    return;
  }
  if (Value == Connected()) return;
  if (Value) {
    if (BeforeConnect) BeforeConnect(this);
    // The login handler is asked only when Params already has a PASSWORD line, even an empty one;
    // LoginPrompt alone is not enough.
    if (FLoginPrompt && FParams->IndexOfName("PASSWORD") >= 0 && OnLogin) {
      TStringList Login;
      Login.Assign(FParams.get());
      OnLogin(this, &Login);
      // What the handler filled in serves this connection; the password it
      // typed is not kept in Params, which form files and settings store.
      const Integer At = FParams->IndexOfName("PASSWORD");
      const String Kept = At >= 0 ? FParams->Get(At) : String();
      FParams->Assign(&Login);
      const Integer Typed = FParams->IndexOfName("PASSWORD");
      if (Typed >= 0 && At >= 0) FParams->Put(Typed, Kept);
      else if (Typed >= 0) FParams->Delete(Typed);
    }
    String File = FileName();
    if (File.empty()) DatabaseError("The database has no directory or file", this);
    String Dir = ExtractFileDir(File);
    // SQLite creates a missing file but not a missing directory, so this is checked first to give
    // a clearer error. A bare file name has no directory part and skips the check.
    if (!Dir.empty() && !IsDirectory(Dir)) EngineError(EngNoSuchTable, "the directory " + Dir + " does not exist");
    sqlite3* Db = nullptr;
    int Rc = sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (Rc != SQLITE_OK) {
      // SQLite usually hands back a connection even when opening fails. Its message must be copied
      // before the connection is closed, and the connection must be closed or it leaks.
      String Msg = Db ? sqlite3_errmsg(Db) : sqlite3_errstr(Rc);
      if (Db) sqlite3_close_v2(Db);
      EDBEngineError E(EngGeneralSQL);
      E.AddError(EngGeneralSQL, Rc, Msg + " (" + File + ")");
      throw E;
    }
    // A lock held by another connection is waited for up to two seconds before SQLite reports
    // busy.
    sqlite3_busy_timeout(Db, 2000);
    // RaiseSQLite tells key violations from other constraint failures by their extended codes;
    // without this call it would see only the general constraint code.
    sqlite3_extended_result_codes(Db, 1);
    FDb = Db;
    engine::ConnectionOpened(this, Db);
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    CloseDataSets();
    if (FInTransaction) {
      sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
      // Work not committed is lost on disconnecting, and the flag must fall with it, or
      // StartTransaction would refuse after the next connect.
      FInTransaction = false;
    }
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    engine::TextTablesDropped(this);
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

void TDatabase::CloseDataSets() {
  // Closing one dataset may take others off the list too, so the index is checked against the
  // current size before each use.
  for (size_t I = FDataSets.size(); I-- > 0;)
    if (I < FDataSets.size()) FDataSets[I]->Close();
}

TDBDataSet* TDatabase::DataSets(Integer Index) const {
  if (Index < 0 || Index >= DataSetCount()) throw EListError(Format(SListIndexError, {Index}));
  return FDataSets[size_t(Index)];
}

void TDatabase::AddDataSet(TDBDataSet* D) {
  // Each dataset is listed once, so one RemoveDataSet suffices and DataSetCount reaches 0 when the
  // last user has gone.
  if (std::find(FDataSets.begin(), FDataSets.end(), D) == FDataSets.end()) FDataSets.push_back(D);
}

void TDatabase::RemoveDataSet(TDBDataSet* D) {
  FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), D), FDataSets.end());
}

void TDatabase::RaiseSQLite(int Rc, const String& Context) {
  String Msg = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(Rc);
  Word Code = EngGeneralSQL;
  // The low byte of an extended code is the primary one: a NOT NULL failure is 1299, and 1299 &
  // 0xFF is 19, SQLITE_CONSTRAINT. Unique and primary key failures are compared by full code
  // first, so they become key violations rather than invalid values.
  int Primary = Rc & 0xFF;
  if (Rc == SQLITE_CONSTRAINT_UNIQUE || Rc == SQLITE_CONSTRAINT_PRIMARYKEY) Code = EngKeyViolation;
  else if (Primary == SQLITE_CONSTRAINT || Primary == SQLITE_MISMATCH) Code = EngInvalidFieldValue;
  else if (Msg.rfind("no such table", 0) == 0) Code = EngNoSuchTable;
  EDBEngineError E(Code, EngineErrorMessage(Code) + (Msg.empty() ? String() : ". " + Msg) +
                             (Context.empty() ? String() : " (" + Context + ")"));
  // Entry 0, made by the constructor, has the composed text and native error 0; this second entry
  // carries SQLite's own code and message.
  E.AddError(Code, Rc, Msg);
  throw E;
}

void TDatabase::Execute(const String& SQL) {
  if (!FDb) DatabaseError(SDatabaseClosed, this);
  char* Err = nullptr;
  int Rc = sqlite3_exec(FDb, SQL.c_str(), nullptr, nullptr, &Err);
  // The text is freed unread, because RaiseSQLite takes the same message from the connection.
  if (Err) sqlite3_free(Err);
  if (Rc != SQLITE_OK) RaiseSQLite(Rc);
}

// The caller owns the statement and must finalize it. Only the first statement in SQL is compiled,
// and text holding nothing but blanks or comments succeeds with a null result.
sqlite3_stmt* TDatabase::Prepare(const String& SQL) {
  if (!FDb) DatabaseError(SDatabaseClosed, this);
  sqlite3_stmt* S = nullptr;
  int Rc = sqlite3_prepare_v2(FDb, SQL.c_str(), int(SQL.size()), &S, nullptr);
  if (Rc != SQLITE_OK) {
    if (S) sqlite3_finalize(S);
    RaiseSQLite(Rc);
  }
  return S;
}

// BEGIN takes no lock until the first read or write, while BEGIN IMMEDIATE, used for
// tiRepeatableRead, claims the write lock at once and may fail here as busy. The flag is set only
// after success, so a failed start leaves no transaction to end.
void TDatabase::StartTransaction() {
  if (!FDb) DatabaseError(SDatabaseClosed, this);
  if (FInTransaction) EngineError(EngTransactionActive);
  // SQLite's transactions are serializable; a dirty read is what other
  // connections of this process could see only with a shared cache.
  Execute(FTransIsolation == tiRepeatableRead ? "BEGIN IMMEDIATE" : "BEGIN");
  FInTransaction = true;
}

void TDatabase::Commit() {
  if (!FInTransaction) DatabaseError("No transaction is active", this);
  // The transaction a dataset's ApplyUpdates writes in ends with the apply,
  // not in one of its handlers.
  for (TDBDataSet* D : FDataSets) D->CheckNotApplying();
  // Open datasets return to browse mode while the transaction is still open, so whatever that
  // writes is part of this commit, and an error raised there stops it in time.
  for (TDBDataSet* D : FDataSets)
    if (D->Active()) D->CheckBrowseMode();
  // Text files that cannot be written refuse the commit: the transaction
  // stays open, to be committed again or rolled back.
  engine::TextTablesPrepare(this);
  try {
    Execute("COMMIT");
  } catch (...) {
    // A failed COMMIT takes back the preparation of the text files and leaves FInTransaction set,
    // so the caller can try again or roll back.
    engine::TextTablesUnprepared(this);
    throw;
  }
  FInTransaction = false;
  engine::TextTablesCommitted(this);
}

void TDatabase::Rollback() {
  if (!FInTransaction) DatabaseError("No transaction is active", this);
  for (TDBDataSet* D : FDataSets) D->CheckNotApplying();
  // Edits in progress are cancelled before the rows they rest on are rolled back.
  for (TDBDataSet* D : FDataSets)
    if (D->Active()) D->Cancel();
  Execute("ROLLBACK");
  FInTransaction = false;
  engine::TextTablesDropped(this);
  // A dataset whose table the transaction made (and took back) closes.
  bool HadDataSets = !FDataSets.empty();
  // The empty name means every table and the null sender spares no one, so each active dataset is
  // told that its data may have changed.
  TellDataSets(String(), nullptr);
  // When that closed the last dataset, the database goes as a close would
  // have let it (a temporary one is freed: nothing may follow).
  if (FSession && HadDataSets && FDataSets.empty()) FSession->CloseDatabase(this);
}

void TDatabase::TableChanged(const String& Table, TDBDataSet* Sender) {
  // An empty name must stop here, because TellDataSets would take it as a change to all tables.
  if (Table.empty()) return;
  TellDataSets(Table, Sender);
}

void TDatabase::TellDataSets(const String& Table, TDBDataSet* Sender) {
  // Works on a copy, since a told dataset may close and change FDataSets during the loop.
  const std::vector<TDBDataSet*> Sets = FDataSets;
  // While this is above zero, TSession::CloseDatabase leaves the database alone, so a dataset
  // closing in response cannot free it in mid-loop. It is a counter, not a flag, because one
  // notice can set off another.
  ++FTelling;
  try {
    for (TDBDataSet* D : Sets) {
      // The search by address comes before D is used: a dataset that an earlier notice removed
      // from the list may no longer exist.
      if (D == Sender || std::find(FDataSets.begin(), FDataSets.end(), D) == FDataSets.end() || !D->Active()) continue;
      if (!Table.empty() && !SameText(D->ChangedTableName(), Table)) continue;
      D->OtherChanged();
    }
  } catch (...) {
    // The count must drop on failure as well, or CloseDatabase would ignore this database from
    // then on.
    --FTelling;
    throw;
  }
  --FTelling;
}

}  // namespace vcl
