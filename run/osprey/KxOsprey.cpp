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
         csOCTETS, csSJIS_0208, csUNICODE_FSS, csWIN1250, csWIN1251, csWIN1252, csWIN1253, csWIN1254)
VCL_ENUM(TOIDDatabase, OIDDomain, OIDTable, OIDView, OIDProcedure, OIDGenerator, OIDException, OIDUDF, OIDRole)
VCL_ENUM(TOIDTable, OIDTableField, OIDPrimary, OIDForeign, OIDTableTrigger, OIDUnique, OIDIndex, OIDCheck)
VCL_ENUM(TOIDView, OIDViewFields, OIDViewTrigers)
VCL_ENUM(TOIDProcedure, OIDProcFieldIn, OIDProcFieldOut)
VCL_ENUM(TOIDUDF, OIDUDFField)

VCL_CLASS_EX(TMetaDataOptions, TPersistent, &DefaultFactory<TMetaDataOptions>, {
  const TMetaDataOptions D;
  Published<TMetaDataOptions>(Rec)
      .Prop("Objects", &TMetaDataOptions::Objects).Default(D.Objects)
      .Prop("Tables", &TMetaDataOptions::Tables).Default(D.Tables)
      .Prop("Views", &TMetaDataOptions::Views).Default(D.Views)
      .Prop("Procedures", &TMetaDataOptions::Procedures).Default(D.Procedures)
      .Prop("UDFs", &TMetaDataOptions::UDFs).Default(D.UDFs)
      .Prop("SysInfos", &TMetaDataOptions::SysInfos).Default(0);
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
    return;
  }
  TPersistent::Assign(Source);
}

// ===========================================================================
// Database component
// ===========================================================================
namespace {

bool IsPasswordLine(const String& Line) {
  const size_t Eq = Line.find('=');
  return SameText(Trim(Line.substr(0, Eq)), "password");
}

// Doubles the single quotes of a text put into an SQL string literal.
String QuotedLiteral(const String& S) {
  String R;
  for (char C : S) {
    R += C;
    if (C == '\'') R += '\'';
  }
  return R;
}

}  // namespace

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
      SetConnected(false);
    } catch (...) {
      // A destructor has no one to report a failed detach to; the handle
      // goes with the binding.
    }
    ClearTransactions();
  }
  delete FParams;
  delete FLibrary;
  delete FMetaDataOptions;
}

// A password line that reaches the list (a form written by an older version,
// an assignment of Params) moves into the password, which is never listed,
// shown or streamed.
void TKxOspreyDataBase::ParamsChanged(TObject*) {
  if (FMovingPassword) return;
  FMovingPassword = true;
  for (Integer i = FParams->Count() - 1; i >= 0; --i) {
    const String Line = FParams->Get(i);
    if (!IsPasswordLine(Line)) continue;
    const size_t Eq = Line.find('=');
    FPassWord = Eq == String::npos ? String() : Line.substr(Eq + 1);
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
  if (SameText(Param, "password")) return FPassWord;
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
  if (SameText(Param, "password")) {
    FPassWord = Value;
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
  for (int i = 0; i < 26; ++i)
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

String TKxOspreyDataBase::ConnectParams() const {
  String Text;
  for (Integer i = 0; i < FParams->Count(); ++i) Text += FParams->Get(i) + "\r\n";
  if (!FPassWord.empty()) Text += "password=" + FPassWord + "\r\n";
  return Text;
}

void TKxOspreyDataBase::SetConnected(bool Value) {
  TKxOspreyGuard G(this);
  if (Value == (FDbHandle != 0)) return;
  if (Value) {
    if (BeforeConnect) BeforeConnect(this);
    LoadLibrary();
    if (!FHandleShared) FLibrary->AttachDatabase(FDatabaseName, FDbHandle, ConnectParams(), '\r');
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    CloseTransactions();
    FMetadata.reset();
    if (FHandleShared) {
      FDbHandle = 0;
      FHandleShared = false;
    } else {
      FLibrary->DetachDatabase(FDbHandle);
    }
    if (AfterDisconnect) AfterDisconnect(this);
  }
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

void TKxOspreyDataBase::CreateDatabase(Integer PageSize) {
  SetConnected(false);
  LoadLibrary();
  isc_tr_handle Tr = 0;
  String Sql = "CREATE DATABASE '" + QuotedLiteral(FDatabaseName) + "'";
  const String User = GetUserName();
  if (!User.empty()) Sql += " USER '" + QuotedLiteral(User) + "'";
  if (!FPassWord.empty()) Sql += " PASSWORD '" + QuotedLiteral(FPassWord) + "'";
  Sql += Format(" PAGE_SIZE %d DEFAULT CHARACTER SET %s", {PageSize, String(CharacterSetStr[GetCharacterSet()])});
  TKxOspreyGuard G(this);
  FLibrary->DSQLExecuteImmediate(FDbHandle, Tr, Sql, Word(GetSQLDialect()));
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
  Library->RaiseOnError = false;
  try {
    SetConnected(false);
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
  ClearSQLComponents();
  try {
    Close(etmDefault, true);
  } catch (...) {
    // The transaction was rolled back; nobody is left to hear of it.
  }
  ClearDataBases();
}

TKxOspreyDataBase* TKxOspreyTransaction::GetDataBase() const {
  TKxOspreyGuard G(this);
  return FDataBase;
}

void TKxOspreyTransaction::SetDataBase(TKxOspreyDataBase* Value) {
  TKxOspreyGuard G(this);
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

void TKxOspreyTransaction::RemoveDatabase(TKxOspreyDataBase* Database) {
  if (!Database) return;
  if (FDataBase == Database) FDataBase = nullptr;
  auto It = std::find(FDataBases.begin(), FDataBases.end(), Database);
  if (It == FDataBases.end()) return;
  RemoveDatabase(Integer(It - FDataBases.begin()));
}

void TKxOspreyTransaction::RemoveDatabase(Integer Index) {
  TKxOspreyDataBase* D = FDataBases.at(size_t(Index));
  // The database leaves the list even when the automatic close fails.
  struct Detach {
    TKxOspreyTransaction* T;
    TKxOspreyDataBase* D;
    ~Detach() {
      D->RemoveTransaction(T);
      T->FDataBases.erase(std::find(T->FDataBases.begin(), T->FDataBases.end(), D));
    }
  } Guard{this, D};
  Close(etmDefault, true);
}

void TKxOspreyTransaction::ClearDataBases() {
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
  TKxOspreyComponent::Lock();
  for (auto* D : FDataBases) D->Lock();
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
    if (!AutoStop && Auto) throw EAssertionFailed(EOsprey_NOAUTOSTOP);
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
    const bool Saved = Lib->RaiseOnError;
    Lib->RaiseOnError = false;
    if (FTrHandle != 0) {
      if (Mode == etmCommit || Mode == etmRollback)
        Lib->TransactionRollback(FTrHandle);
      else if (Mode == etmCommitRetaining || Mode == etmRollbackRetaining)
        Lib->TransactionRollbackRetaining(FTrHandle);
    }
    Lib->RaiseOnError = Saved;
    throw;
  }
}

}  // namespace kx
