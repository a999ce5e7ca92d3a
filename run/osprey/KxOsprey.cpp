// The database and transaction components.
#include "KxOsprey.h"

#include <algorithm>

#include "SysUtils.h"

namespace kx {

VCL_ENUM(TEndTransMode, etmDefault, etmStayIn, etmCommit, etmCommitRetaining, etmRollback, etmRollbackRetaining)
VCL_ENUM(TTransParam, tpConsistency, tpConcurrency, tpShared, tpProtected, tpExclusive, tpWait, tpNowait, tpRead,
         tpWrite, tpLockRead, tpLockWrite, tpVerbTime, tpCommitTime, tpIgnoreLimbo, tpReadCommitted, tpAutoCommit,
         tpRecVersion, tpNoRecVersion, tpRestartRequests, tpNoAutoUndo)
VCL_SET(TTransParams, TTransParam)
VCL_ENUM(TCharacterSet, csNONE, csASCII, csBIG_5, csCYRL, csDOS437, csDOS850, csDOS852, csDOS857, csDOS860,
         csDOS861, csDOS863, csDOS865, csEUCJ_0208, csGB_2312, csISO8859_1, csISO8859_2, csKSC_5601, csNEXT,
         csOCTETS, csSJIS_0208, csUNICODE_FSS, csWIN1250, csWIN1251, csWIN1252, csWIN1253, csWIN1254, csUTF8,
         csWIN1255, csWIN1256, csWIN1257, csWIN1258, csDOS737, csDOS775, csDOS858, csDOS862, csDOS864, csDOS866,
         csDOS869, csISO8859_3, csISO8859_4, csISO8859_5, csISO8859_6, csISO8859_7, csISO8859_8, csISO8859_9,
         csISO8859_13, csKOI8R, csKOI8U, csTIS620, csGBK, csCP943C, csGB18030)
VCL_ENUM(TOIDDatabase, OIDDomain, OIDTable, OIDView, OIDProcedure, OIDGenerator, OIDException, OIDUDF, OIDRole)
VCL_ENUM(TOIDTable, OIDTableField, OIDPrimary, OIDForeign, OIDTableTrigger, OIDUnique, OIDIndex, OIDCheck)
VCL_ENUM(TOIDView, OIDViewFields, OIDViewTrigers)
VCL_ENUM(TOIDProcedure, OIDProcFieldIn, OIDProcFieldOut)
VCL_ENUM(TOIDUDF, OIDUDFField)
// Its members start at 8, after the groups of TOIDDatabase.
::vcl::PTypeInfo GetTypeInfo(const TOIDDatabaseExtra*) {
  static ::vcl::PTypeInfo Info = ::vcl::NewEnumTypeInfo(
      "TOIDDatabaseExtra", {"OIDCollation", "OIDGrant", "OIDFunction", "OIDPackage", "OIDDbTrigger", "OIDDescription"},
      OIDCollation);
  return Info;
}

VCL_CLASS_EX(TMetaDataOptions, TPersistent, &DefaultFactory<TMetaDataOptions>, {
  const TMetaDataOptions D;
  Published<TMetaDataOptions>(Rec)
      .Prop("Objects", &TMetaDataOptions::Objects).Default(D.Objects)
      .Prop("Tables", &TMetaDataOptions::Tables).Default(D.Tables)
      .Prop("Views", &TMetaDataOptions::Views).Default(D.Views)
      .Prop("Procedures", &TMetaDataOptions::Procedures).Default(D.Procedures)
      .Prop("UDFs", &TMetaDataOptions::UDFs).Default(D.UDFs)
      .Prop("SysInfos", &TMetaDataOptions::SysInfos).Default(0)
      .Prop("Extras", &TMetaDataOptions::Extras).Default(D.Extras);
})
VCL_CLASS_EX(TKxOspreyComponent, TKxComponent, nullptr, (void)0)
VCL_CLASS_EX(TKxOspreyDataBase, TKxOspreyComponent, &DefaultFactory<TKxOspreyDataBase>, {
  using C = TKxOspreyDataBase;
  Published<C>(Rec)
      .Prop("Params", &C::GetParams, &C::SetParams)
      .Prop("DatabaseName", &C::GetDatabaseName, &C::SetDatabaseName)
      .Prop("Connected", &C::GetConnected, &C::SetConnected).Default(0)
      .Prop("SQLDialect", &C::GetSQLDialect, &C::SetSQLDialect).Default(3)
      .Prop("CharacterSet", &C::GetCharacterSet, &C::SetCharacterSet).Default(csNONE)
      .Prop("UserName", &C::GetUserName, &C::SetUserName)
      // Never written into a form; a stored one is still read.
      .Prop("PassWord", &C::GetPassWord, &C::SetPassWord).Stored(false)
      .Prop("LibraryName", &C::GetLibraryName, &C::SetLibraryName)
      .Prop("AfterConnect", &C::AfterConnect)
      .Prop("BeforeConnect", &C::BeforeConnect)
      .Prop("AfterDisconnect", &C::AfterDisconnect)
      .Prop("BeforeDisconnect", &C::BeforeDisconnect)
      .Prop("OnConnectionLost", &C::OnConnectionLost)
      .Prop("SegmentSize", &C::GetSegmentSize, &C::SetSegmentSize).Default(16384)
      .Prop("MetaDataOptions", &C::GetMetaDataOptions, nullptr);
})
VCL_CLASS_EX(TKxOspreyTransaction, TKxOspreyComponent, &DefaultFactory<TKxOspreyTransaction>, {
  using C = TKxOspreyTransaction;
  Published<C>(Rec)
      .Prop("DataBase", &C::GetDataBase, &C::SetDataBase)
      .Prop("Options", &C::GetOptions, &C::SetOptions).Type(TTransParamsTypeInfo()).Default(C::DefaultOptions())
      .Prop("LockRead", &C::GetLockRead, &C::SetLockRead)
      .Prop("LockWrite", &C::GetLockWrite, &C::SetLockWrite)
      .Prop("OnStartTransaction", &C::OnStartTransaction)
      .Prop("OnEndTransaction", &C::OnEndTransaction)
      .Prop("AutoRetain", &C::GetAutoRetain, &C::SetAutoRetain).Default(0)
      .Prop("AutoStart", &C::AutoStart).Default(1)
      .Prop("AutoStop", &C::AutoStop).Default(1)
      .Prop("DefaultAction", &C::GetDefaultAction, &C::SetDefaultAction).Default(etmCommit);
})

void TMetaDataOptions::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TMetaDataOptions*>(Source)) {
    Objects = S->Objects;
    Tables = S->Tables;
    Views = S->Views;
    Procedures = S->Procedures;
    UDFs = S->UDFs;
    SysInfos = S->SysInfos;
    Extras = S->Extras;
    return;
  }
  TPersistent::Assign(Source);
}

// ===========================================================================
// Database component
// ===========================================================================
TKxOspreyDataBase::TKxOspreyDataBase(TComponent* AOwner)
    : TKxOspreyComponent(AOwner),
      FLibrary(new TOspreyLibrary()),
      FLibraryName(GetClientLibrary()),
      FParams(new TStringList()),
      FMetaDataOptions(new TMetaDataOptions()) {
  FLibrary->OnConnectionLost = TOnConnectionLost([this](TOspreyLibrary* L) { DoOnConnectionLost(L); });
  FLibrary->OnGetDBExceptionClass = TOnGetDBExceptionClass(
      [this](Integer Number, EOspreyExceptionClass& E) { DoOnGetDBExceptionClass(Number, E); });
  SetSQLDialect(3);
  SetCharacterSet(csNONE);
  WriteParamString("sql_role_name", "");
  FParams->SetOnChange(TNotifyEvent([this](TObject* S) { ParamsChanged(S); }));
}

TKxOspreyDataBase::~TKxOspreyDataBase() {
  {
    TKxOspreyGuard G(this);
    try {
      Disconnect(true);
    } catch (...) {
      // A destructor has no one to report a failed detach to; the handle
      // goes with the binding.
    }
    while (!FTransactions.empty()) FTransactions.back()->DropDataBase(this);
  }
  delete FParams;
  delete FLibrary;
  delete FMetaDataOptions;
}

String* TKxOspreyDataBase::SecretOf(const String& Name) {
  const String N = Trim(Name);
  if (SameText(N, "password")) return &FPassWord;
  if (SameText(N, "password_enc")) return &FPassWordEnc;
  return nullptr;
}

// A password line (plain or encrypted) that reaches the list (a form written
// by an older version, an assignment of Params) moves into its own field,
// which is never listed, shown or streamed.
void TKxOspreyDataBase::ParamsChanged(TObject*) {
  if (FMovingPassword) return;
  FMovingPassword = true;
  for (Integer i = FParams->Count() - 1; i >= 0; --i) {
    const String Line = FParams->Get(i);
    const size_t Eq = Line.find('=');
    String* Secret = SecretOf(Line.substr(0, Eq));
    if (!Secret) continue;
    *Secret = Eq == String::npos ? String() : Line.substr(Eq + 1);
    FParams->Delete(i);
  }
  FMovingPassword = false;
}

void TKxOspreyDataBase::SetParams(TStrings* Value) {
  TKxOspreyGuard G(this);
  FParams->Assign(Value);
}

String TKxOspreyDataBase::ReadParamString(const String& Param, const String& Default) const {
  TKxOspreyGuard G(this);
  if (const String* Secret = SecretOf(Param)) return *Secret;
  const Integer I = FParams->IndexOfName(Param);
  if (I < 0) return Default;
  const String Line = FParams->Get(I);
  return Line.substr(Line.find('=') + 1);
}

Integer TKxOspreyDataBase::ReadParamInteger(const String& Param, Integer Default) const {
  return StrToInt(ReadParamString(Param, IntToStr(Default)));
}

void TKxOspreyDataBase::WriteParamString(const String& Param, const String& Value) {
  TKxOspreyGuard G(this);
  if (String* Secret = SecretOf(Param)) {
    *Secret = Value;
    return;
  }
  const String Line = Param + "=" + Value;
  const Integer I = FParams->IndexOfName(Param);
  if (I >= 0)
    FParams->Put(I, Line);
  else
    FParams->Add(Line);
}

void TKxOspreyDataBase::WriteParamInteger(const String& Param, Integer Value) {
  WriteParamString(Param, IntToStr(Value));
}

Integer TKxOspreyDataBase::GetSQLDialect() const {
  try {
    return ReadParamInteger("sql_dialect", 3);
  } catch (EConvertError&) {
    const_cast<TKxOspreyDataBase*>(this)->WriteParamInteger("sql_dialect", 3);
    throw;
  }
}

TCharacterSet TKxOspreyDataBase::GetCharacterSet() const {
  const String Name = Trim(UpperCase(ReadParamString("lc_ctype", "NONE")));
  for (int i = 0; i < CharacterSetCount; ++i)
    if (Name == CharacterSetStr[i]) return TCharacterSet(i);
  return csNONE;
}

void TKxOspreyDataBase::SetCharacterSet(TCharacterSet Value) {
  WriteParamString("lc_ctype", CharacterSetStr[Value]);
}

void TKxOspreyDataBase::SetDatabaseName(const String& Value) {
  FDatabaseName = Value;
  if (ComponentState().Contains(csDesigning)) SetConnected(false);
}

// The client library is executable code picked by name: only a bare file
// name (found by the system's loader in its own folders) or an absolute path
// is taken, never one relative to the working folder.
void TKxOspreyDataBase::SetLibraryName(const String& Value) {
  const bool Bare = Value.find('/') == String::npos;
  if (Value.empty() || (!Bare && Value[0] != '/'))
    throw Exception(Format("Client library name \"%s\" is neither a bare file name nor an absolute path.", {Value}));
  // The name a form stores beside Connected must not drop the connection.
  if (Value == FLibraryName) return;
  // A form stores Connected before LibraryName: the connection made while
  // loading is made again through the library the form names.
  const bool Reconnect = ComponentState().Contains(csLoading) && GetConnected();
  SetConnected(false);
  FLibrary->Unload();
  FLibraryName = Value;
  if (Reconnect) SetConnected(true);
}

void TKxOspreyDataBase::LoadLibrary() {
  if (!FLibrary->Loaded() && !FLibrary->Load(FLibraryName))
    throw Exception(Format(EOsprey_CANTLOADLIB, {FLibraryName}));
}

bool TKxOspreyDataBase::GetConnected() const {
  TKxOspreyGuard G(this);
  return FDbHandle != 0;
}

// The parameter block of an attach: the lines of the parameter list, then
// the password as it stands, byte for byte (the text form trims values, and
// a password may begin or end with blanks).
String TKxOspreyDataBase::ConnectParams() const {
  String Text;
  for (Integer i = 0; i < FParams->Count(); ++i) Text += FParams->Get(i) + "\r\n";
  String DPB = CreateDBParams(Text, '\r');
  auto AddText = [&](Byte Code, const String& Value) {
    if (Value.empty()) return;
    if (Value.size() > 255) throw Exception(Format(EOsprey_DPBTOOLONG, {String(Code == 29 ? "password" : "password_enc")}));
    DPB += char(Code);
    DPB += char(Value.size());
    DPB += Value;
  };
  const Byte isc_dpb_password = 29, isc_dpb_password_enc = 30;
  AddText(isc_dpb_password, FPassWord);
  AddText(isc_dpb_password_enc, FPassWordEnc);
  return DPB;
}

void TKxOspreyDataBase::SetConnected(bool Value) {
  TKxOspreyGuard G(this);
  if (!Value) {
    Disconnect(false);
    return;
  }
  if (FDbHandle != 0) return;
  if (BeforeConnect) BeforeConnect(this);
  LoadLibrary();
  if (!FHandleShared) {
    const String DPB = ConnectParams();
    TOspreyLock L(*FLibrary);
    using TAttach = ISC_STATUS(ISC_STATUS*, int16_t, const char*, isc_db_handle*, int16_t, const char*);
    FLibrary->CheckOspreyApiCall(FLibrary->Call<TAttach>(ep_isc_attach_database)(
        FLibrary->StatusVector, int16_t(FDatabaseName.size()), FDatabaseName.c_str(), &FDbHandle,
        int16_t(DPB.size()), DPB.data()));
  }
  if (AfterConnect) AfterConnect(this);
}

void TKxOspreyDataBase::Disconnect(bool GoingAway) {
  TKxOspreyGuard G(this);
  if (FDbHandle == 0) return;
  if (BeforeDisconnect) BeforeDisconnect(this);
  if (GoingAway) {
    const auto List = FTransactions;
    for (auto* T : List) T->CloseGoingAway();
  } else {
    // A transaction with AutoStop off refuses, and the database stays
    // connected with the transaction's work.
    CloseTransactions();
  }
  FMetadata.reset();
  if (FHandleShared) {
    FDbHandle = 0;
    FHandleShared = false;
  } else {
    FLibrary->DetachDatabase(FDbHandle);
  }
  if (AfterDisconnect) AfterDisconnect(this);
}

void TKxOspreyDataBase::SetDbHandle(isc_db_handle Value) {
  TKxOspreyGuard G(this);
  if (FDbHandle != 0 && !FHandleShared) throw Exception(EOsprey_DBHANDLEALLREADYSET);
  LoadLibrary();
  FDbHandle = Value;
  FHandleShared = Value != 0;
}

void TKxOspreyDataBase::ExecuteImmediate(const String& Statement) {
  LoadLibrary();
  FLibrary->DSQLExecuteImmediate(Statement, Word(GetSQLDialect()));
}

// The database is created through the client's create call with a parameter
// block, like an attach: the user name and the password never become part
// of a statement text, which the server may write to its traces.
void TKxOspreyDataBase::CreateDatabase(Integer PageSize) {
  SetConnected(false);
  LoadLibrary();
  TKxOspreyGuard G(this);
  String DPB = ConnectParams();
  auto AddCard = [&DPB](Byte Code, Integer Value) {
    DPB += char(Code);
    DPB += char(4);
    for (int i = 0; i < 4; ++i) DPB += char((uint32_t(Value) >> (8 * i)) & 0xFF);
  };
  const Byte isc_dpb_page_size = 4, isc_dpb_sql_dialect = 63, isc_dpb_set_db_charset = 68;
  AddCard(isc_dpb_page_size, PageSize);
  // The dialect of the new database: the parameter line, else its default.
  if (FParams->IndexOfName("sql_dialect") < 0) AddCard(isc_dpb_sql_dialect, GetSQLDialect());
  // The set the parameter line names, or a clear refusal: a set the client
  // does not know must not make a database of another set.
  const String CharSet = Trim(UpperCase(ReadParamString("lc_ctype", "NONE")));
  StrToCharacterSet(CharSet);
  DPB += char(isc_dpb_set_db_charset);
  DPB += char(CharSet.size());
  DPB += CharSet;
  if (FDatabaseName.size() > 32767 || DPB.size() > 32767)
    throw Exception(Format("Database name or parameters too long to create \"%s\".", {FDatabaseName}));
  TOspreyLock L(*FLibrary);
  using TCreate = ISC_STATUS(ISC_STATUS*, int16_t, const char*, isc_db_handle*, int16_t, const char*, int16_t);
  FLibrary->CheckOspreyApiCall(FLibrary->Call<TCreate>(ep_isc_create_database)(
      FLibrary->StatusVector, int16_t(FDatabaseName.size()), FDatabaseName.c_str(), &FDbHandle,
      int16_t(DPB.size()), DPB.data(), 0));
}

void TKxOspreyDataBase::AddTransaction(TKxOspreyTransaction* Transaction) {
  FTransactions.push_back(Transaction);
}

void TKxOspreyDataBase::RemoveTransaction(TKxOspreyTransaction* Transaction) {
  auto It = std::find(FTransactions.begin(), FTransactions.end(), Transaction);
  if (It != FTransactions.end()) FTransactions.erase(It);
}

void TKxOspreyDataBase::ClearTransactions() {
  while (!FTransactions.empty()) FTransactions.back()->RemoveDatabase(this);
}

void TKxOspreyDataBase::CloseTransactions() {
  const auto List = FTransactions;
  for (auto* T : List) T->Close(etmDefault, true);
}

TKxOspreyTransaction* TKxOspreyDataBase::GetTransactions(Integer Index) const {
  if (Index < 0 || size_t(Index) >= FTransactions.size()) throw EListError(Format(EOsprey_INDEXERROR, {Index}));
  return FTransactions[size_t(Index)];
}

void TKxOspreyDataBase::RegisterException(EOspreyExceptionClass ExceptionClass, Integer Number) {
  for (const auto& E : FExceptions)
    if (E.Number == Number) throw Exception(Format(EOsprey_EXPTIONREGISTERED, {Number}));
  FExceptions.push_back({ExceptionClass, Number});
}

void TKxOspreyDataBase::UnRegisterException(Integer Number) {
  auto It = std::find_if(FExceptions.begin(), FExceptions.end(), [&](const auto& E) { return E.Number == Number; });
  if (It != FExceptions.end()) FExceptions.erase(It);
}

void TKxOspreyDataBase::UnRegisterExceptions(EOspreyExceptionClass ExceptionClass) {
  std::erase_if(FExceptions, [&](const auto& E) { return E.ExceptionClass == ExceptionClass; });
}

void TKxOspreyDataBase::DoOnGetDBExceptionClass(Integer Number, EOspreyExceptionClass& ExceptionClass) {
  for (const auto& E : FExceptions)
    if (E.Number == Number) {
      ExceptionClass = E.ExceptionClass;
      return;
    }
  ExceptionClass = &RaiseOspreyException<EOspreyException>;
}

void TKxOspreyDataBase::DoOnConnectionLost(TOspreyLibrary* Library) {
  // A connect or create that failed lost nothing: there was no session.
  if (FDbHandle == 0) return;
  Library->RaiseOnError = false;
  try {
    // The server has lost the transactions: they end even with AutoStop off.
    Disconnect(true);
  } catch (...) {
    Library->RaiseOnError = true;
    throw;
  }
  Library->RaiseOnError = true;
  if (OnConnectionLost) OnConnectionLost(this);
}

// ===========================================================================
// Transaction component
// ===========================================================================
TKxOspreyTransaction::TKxOspreyTransaction(TComponent* AOwner) : TKxOspreyComponent(AOwner) {}

TKxOspreyTransaction::~TKxOspreyTransaction() {
  // Every statement leaves, also one whose close fails or is refused (a
  // statement detaching with AutoRetain on ends the transaction).
  while (!FStatements.empty()) {
    try {
      FStatements.back()->SetTransaction(nullptr);
    } catch (...) {
      // The transaction is ended below in any case.
    }
  }
  CloseGoingAway();
  DetachDataBases();
}

void TKxOspreyTransaction::CheckAutoStop(TEndTransMode Mode, bool Auto) const {
  if (Auto && !AutoStop && Mode != etmStayIn && FTrHandle != 0) throw EAssertionFailed(EOsprey_NOAUTOSTOP);
}

// Nobody could end the transaction afterwards, so with AutoStop off it is
// rolled back instead of refused; with AutoStop on it ends as any automatic
// close. A failed end has been rolled back; should the transaction still be
// active after all, it is rolled back with errors switched off.
void TKxOspreyTransaction::CloseGoingAway() noexcept {
  try {
    if (AutoStop)
      Close(etmDefault, true);
    else
      Close(etmRollback, false);
  } catch (...) {
  }
  try {
    TKxOspreyGuard G(this);
    if (FTrHandle != 0 && !FDataBases.empty()) RollBackQuietly(FDataBases.front()->Lib(), etmRollback);
  } catch (...) {
  }
}

void TKxOspreyTransaction::RollBackQuietly(TOspreyLibrary* Lib, TEndTransMode Mode) {
  const bool Saved = Lib->RaiseOnError;
  Lib->RaiseOnError = false;
  if (FTrHandle != 0) {
    if (Mode == etmCommit || Mode == etmRollback)
      Lib->TransactionRollback(FTrHandle);
    else if (Mode == etmCommitRetaining || Mode == etmRollbackRetaining)
      Lib->TransactionRollbackRetaining(FTrHandle);
  }
  Lib->RaiseOnError = Saved;
}

TKxOspreyDataBase* TKxOspreyTransaction::GetDataBase() const {
  TKxOspreyGuard G(this);
  return FDataBase;
}

void TKxOspreyTransaction::SetDataBase(TKxOspreyDataBase* Value) {
  // The database that leaves and the one that comes, then only the own
  // section (the full lock takes the attached databases, and the list
  // changes here, so it would release others than it took): databases
  // before transactions, the order of a database's close.
  TKxOspreyDataBase* Old = nullptr;
  for (;;) {
    TKxOspreyComponent::Lock();
    Old = FDataBase;
    TKxOspreyComponent::UnLock();
    if (Value) Value->Lock();
    if (Old && Old != Value) Old->Lock();
    TKxOspreyComponent::Lock();
    if (FDataBase == Old) break;
    TKxOspreyComponent::UnLock();
    if (Old && Old != Value) Old->UnLock();
    if (Value) Value->UnLock();
  }
  struct Leave {
    const TKxOspreyTransaction* T;
    TKxOspreyDataBase* Old;
    TKxOspreyDataBase* Value;
    ~Leave() {
      T->TKxOspreyComponent::UnLock();
      if (Old && Old != Value) Old->UnLock();
      if (Value) Value->UnLock();
    }
  } Guard{this, Old, Value};
  RemoveDatabase(FDataBase);
  AddDataBase(Value);
  FDataBase = Value;
}

TTransParams TKxOspreyTransaction::GetOptions() const {
  TKxOspreyGuard G(this);
  return FOptions;
}
void TKxOspreyTransaction::SetOptions(TTransParams Value) {
  TKxOspreyGuard G(this);
  FOptions = Value;
}
void TKxOspreyTransaction::SetLockRead(const String& Value) {
  TKxOspreyGuard G(this);
  FLockRead = Value;
}
void TKxOspreyTransaction::SetLockWrite(const String& Value) {
  TKxOspreyGuard G(this);
  FLockWrite = Value;
}
void TKxOspreyTransaction::SetAutoRetain(bool Value) {
  TKxOspreyGuard G(this);
  FAutoRetain = Value;
}

void TKxOspreyTransaction::SetDefaultAction(TEndTransMode Value) {
  if (Value != etmCommit && Value != etmRollback) throw EAssertionFailed("Commit or Rollback only.");
  FDefaultAction = Value;
}

void TKxOspreyTransaction::AddDataBase(TKxOspreyDataBase* Database) {
  if (!Database || std::find(FDataBases.begin(), FDataBases.end(), Database) != FDataBases.end()) return;
  Close(etmDefault, true);
  FDataBases.push_back(Database);
  Database->AddTransaction(this);
  Database->FreeNotification(this);
  FSQLDialect = Word(Database->GetSQLDialect());
}

// The primary reference is cleared once the database has left; a close that
// fails keeps it with the link.
void TKxOspreyTransaction::RemoveDatabase(TKxOspreyDataBase* Database) {
  if (!Database) return;
  auto It = std::find(FDataBases.begin(), FDataBases.end(), Database);
  if (It != FDataBases.end()) RemoveDatabase(Integer(It - FDataBases.begin()));
  if (FDataBase == Database) FDataBase = nullptr;
}

// The list's own bound check: the framework's list error.
TKxOspreyDataBase* TKxOspreyTransaction::GetDatabases(Integer Index) const {
  if (Index < 0 || size_t(Index) >= FDataBases.size()) throw EListError(Format(SListIndexError, {Index}));
  return FDataBases[size_t(Index)];
}

// A close that fails or is refused (AutoStop off) leaves the database
// attached: a transaction still active on it could otherwise never be ended.
void TKxOspreyTransaction::RemoveDatabase(Integer Index) {
  TKxOspreyDataBase* D = GetDatabases(Index);
  Close(etmDefault, true);
  UnlinkDataBase(D);
}

void TKxOspreyTransaction::UnlinkDataBase(TKxOspreyDataBase* Database) {
  Database->RemoveTransaction(this);
  auto It = std::find(FDataBases.begin(), FDataBases.end(), Database);
  if (It != FDataBases.end()) FDataBases.erase(It);
}

void TKxOspreyTransaction::DropDataBase(TKxOspreyDataBase* Database) noexcept {
  CloseGoingAway();
  if (FDataBase == Database) FDataBase = nullptr;
  UnlinkDataBase(Database);
}

void TKxOspreyTransaction::ClearDataBases() {
  // Without its databases an active transaction could never be ended: the
  // server would keep it (and the attachment busy) until the process ends.
  if (GetInTransaction())
    throw Exception("The transaction is active: commit or roll it back before clearing its databases.");
  DetachDataBases();
}

void TKxOspreyTransaction::DetachDataBases() {
  FDataBase = nullptr;
  for (auto* D : FDataBases) D->RemoveTransaction(this);
  FDataBases.clear();
}

void TKxOspreyTransaction::Notification(TComponent* AComponent, TOperation Operation) {
  TKxOspreyComponent::Notification(AComponent, Operation);
  if (Operation == opRemove)
    if (auto* D = dynamic_cast<TKxOspreyDataBase*>(AComponent)) RemoveDatabase(D);
}

TKxOspreyStatement* TKxOspreyTransaction::GetStatements(Integer Index) const {
  if (Index < 0 || size_t(Index) >= FStatements.size()) throw EListError(Format(EOsprey_INDEXERROR, {Index}));
  return FStatements[size_t(Index)];
}

void TKxOspreyTransaction::AddSQLComponent(TKxOspreyStatement* Statement) { FStatements.push_back(Statement); }

void TKxOspreyTransaction::RemoveSQLComponent(TKxOspreyStatement* Statement) {
  auto It = std::find(FStatements.begin(), FStatements.end(), Statement);
  if (It != FStatements.end()) FStatements.erase(It);
}

String TKxOspreyTransaction::TPB() const {
  TKxOspreyGuard G(this);
  if (FOptions == DefaultOptions()) return String();
  String R(1, '\3');
  auto Tables = [&R](Byte Code, const String& Text) {
    size_t Start = 0;
    while (Start <= Text.size()) {
      size_t Stop = Text.find(';', Start);
      if (Stop == String::npos) Stop = Text.size();
      const String Name = Text.substr(Start, Stop - Start);
      Start = Stop + 1;
      if (Name.empty()) continue;
      if (Name.size() > 255) throw Exception(Format("Table name too long for a reservation: %s", {Name}));
      R += char(Code);
      R += char(Name.size());
      R += Name;
    }
  };
  for (int P = tpConsistency; P <= tpNoAutoUndo; ++P) {
    if (!FOptions.Contains(TTransParam(P))) continue;
    if (P == tpLockRead)
      Tables(10, FLockRead);
    else if (P == tpLockWrite)
      Tables(11, FLockWrite);
    else
      R += char(P + 1);
  }
  return R;
}

void TKxOspreyTransaction::Lock() const {
  // Its databases first, then itself: a database's close holds the
  // database and then takes its transactions, so the transaction never
  // waits for a database while it holds itself. The list is read under its
  // own lock and checked again once all are held.
  for (;;) {
    TKxOspreyComponent::Lock();
    const size_t N = FDataBases.size();
    TKxOspreyDataBase* Few[4];
    std::vector<TKxOspreyDataBase*> Many;
    TKxOspreyDataBase** Seen = Few;
    if (N > 4) {
      Many = FDataBases;
      Seen = Many.data();
    } else {
      std::copy(FDataBases.begin(), FDataBases.end(), Few);
    }
    TKxOspreyComponent::UnLock();
    for (size_t i = 0; i < N; ++i) Seen[i]->Lock();
    TKxOspreyComponent::Lock();
    if (FDataBases.size() == N && std::equal(FDataBases.begin(), FDataBases.end(), Seen)) return;
    TKxOspreyComponent::UnLock();
    for (size_t i = 0; i < N; ++i) Seen[i]->UnLock();
  }
}

void TKxOspreyTransaction::UnLock() const {
  for (auto* D : FDataBases) D->UnLock();
  TKxOspreyComponent::UnLock();
}

bool TKxOspreyTransaction::GetInTransaction() const {
  TKxOspreyGuard G(this);
  return FTrHandle != 0;
}

void TKxOspreyTransaction::BeginDataBase() {
  if (!FDataBase) throw Exception(EOsprey_DATABASENOTDEF);
  for (auto* D : FDataBases) D->SetConnected(true);
}

void TKxOspreyTransaction::BeginTransaction(bool Auto) {
  BeginDataBase();
  TKxOspreyGuard G(this);
  if (FTrHandle != 0) return;
  if (Auto && !AutoStart) throw EOspreyException(EOsprey_EXPLICITTRANS);
  const String Block = TPB();
  if (FDataBases.size() == 1) {
    FDataBase->Lib()->TransactionStart(FTrHandle, FDataBase->DbHandle(), Block);
  } else {
    std::vector<TISCTEB> Vector;
    for (auto* D : FDataBases) Vector.push_back({&D->DbHandle(), intptr_t(Block.size()), Block.data()});
    FDataBase->Lib()->TransactionStartMultiple(FTrHandle, SmallInt(Vector.size()), Vector.data());
  }
  if (OnStartTransaction) OnStartTransaction(this);
}

void TKxOspreyTransaction::BeginTransactionWith(const String& SetTransaction) {
  BeginDataBase();
  TKxOspreyGuard G(this);
  if (FTrHandle != 0) throw EOspreyError("The transaction is already started.");
  if (FDataBases.size() != 1)
    throw EOspreyError("SET TRANSACTION starts a transaction on one database only.");
  // Executed without a transaction, the statement starts one and hands
  // back its handle.
  FDataBase->Lib()->DSQLExecuteImmediate(FDataBase->DbHandle(), FTrHandle, SetTransaction, FSQLDialect);
  if (OnStartTransaction) OnStartTransaction(this);
}

TOspreyLibrary* TKxOspreyTransaction::Lib() const {
  if (!FDataBase) throw Exception(EOsprey_DATABASENOTDEF);
  return FDataBase->Lib();
}

void TKxOspreyTransaction::InternalCloseStatement(TKxOspreyStatement* S, TEndTransMode Mode, bool Auto) {
  S->InternalClose(Mode, Auto);
}

void TKxOspreyTransaction::ClearSQLComponents() {
  while (!FStatements.empty()) FStatements.back()->SetTransaction(nullptr);
}

bool TKxOspreyTransaction::Close(TEndTransMode Mode, bool Auto) {
  {
    TKxOspreyGuard G(this);
    CheckAutoStop(Mode, Auto);
    if (FSQLComponentsWithHandle > 0) {
      const auto List = FStatements;
      for (auto* S : List) InternalCloseStatement(S, etmStayIn, Auto);
    }
  }
  return EndTransaction(Mode, nullptr, Auto);
}

bool TKxOspreyTransaction::EndTransaction(TEndTransMode Mode, TKxOspreyStatement* Statement, bool Auto) {
  if (Mode == etmStayIn) return false;
  TKxOspreyGuard G(this);
  if (Mode == etmDefault) Mode = FDefaultAction;
  if (FTrHandle == 0) return false;
  // Refused before anything ends: no event, no statement closed, no roll
  // back, so the work AutoStop protects stays for an explicit end.
  CheckAutoStop(Mode, Auto);
  // No database, no binding to end it through (not reached: databases
  // leave only an idle transaction).
  if (FDataBases.empty()) {
    FTrHandle = 0;
    throw Exception(EOsprey_DATABASENOTDEF);
  }
  TOspreyLibrary* Lib = (FDataBase ? FDataBase : FDataBases.front())->Lib();
  try {
    if (OnEndTransaction) OnEndTransaction(this, Mode);
    if (FSQLComponentsWithHandle > 0 && FAutoRetain) {
      if (Mode == etmCommit) Mode = etmCommitRetaining;
      if (Mode == etmRollback) Mode = etmRollbackRetaining;
    } else if ((Mode == etmCommit || Mode == etmRollback) && FSQLComponentsWithHandle > 0) {
      const auto List = FStatements;
      for (auto* S : List)
        if (S != Statement) InternalCloseStatement(S, etmStayIn, Auto);
    }
    switch (Mode) {
      case etmCommit:
        Lib->TransactionCommit(FTrHandle);
        return true;
      case etmCommitRetaining:
        Lib->TransactionCommitRetaining(FTrHandle);
        return false;
      case etmRollback:
        Lib->TransactionRollback(FTrHandle);
        return true;
      case etmRollbackRetaining:
        Lib->TransactionRollbackRetaining(FTrHandle);
        return false;
      default:
        return false;
    }
  } catch (...) {
    // Nothing is left half-done: the work is undone and the error passes on.
    RollBackQuietly(Lib, Mode);
    throw;
  }
}

}  // namespace kx
