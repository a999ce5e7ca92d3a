// Components of the database server client: the common base, the database
// and transaction components, and the statement and query components.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Classes.h"
#include "KxComponentBase.h"
#include "KxOspreyLib.h"
#include "TypInfo.h"

namespace kx {

class TKxOspreyTransaction;
class TKxOspreyStatement;
class TMetaDataBase;

// Base of every component of the family: one re-entrant lock.
class TKxOspreyComponent : public TKxComponent {
  VCL_DECLARE_CLASS(TKxOspreyComponent, TKxComponent)
 public:
  explicit TKxOspreyComponent(TComponent* AOwner) : TKxComponent(AOwner) {}
  virtual void Lock() const { FSection.lock(); }
  virtual void UnLock() const { FSection.unlock(); }

 private:
  mutable std::recursive_mutex FSection;
};

// Holds a component's lock for a scope.
class TKxOspreyGuard {
 public:
  explicit TKxOspreyGuard(const TKxOspreyComponent* C) : FC(C) { FC->Lock(); }
  ~TKxOspreyGuard() { FC->UnLock(); }
  TKxOspreyGuard(const TKxOspreyGuard&) = delete;
  TKxOspreyGuard& operator=(const TKxOspreyGuard&) = delete;

 private:
  const TKxOspreyComponent* FC;
};

// Options of the metadata tree that a database component builds.
class TMetaDataOptions : public TPersistent {
  VCL_DECLARE_CLASS(TMetaDataOptions, TPersistent)
 public:
  TOIDDatabases Objects = AllOIDDatabases;
  TOIDTables Tables = AllOIDTables;
  TOIDViews Views = AllOIDViews;
  TOIDProcedures Procedures = AllOIDProcedures;
  TOIDUDFs UDFs = AllOIDUDFs;
  bool SysInfos = false;
  // The kinds beyond the eight of Objects: collations, grants, functions
  // written in SQL and packages.
  TOIDDatabaseExtras Extras = AllOIDDatabaseExtras;
  void Assign(TPersistent* Source) override;
};

class TKxOspreyDataBase : public TKxOspreyComponent {
  VCL_DECLARE_CLASS(TKxOspreyDataBase, TKxOspreyComponent)
 public:
  explicit TKxOspreyDataBase(TComponent* AOwner);
  ~TKxOspreyDataBase() override;

  TOspreyLibrary* Lib() const { return FLibrary; }
  isc_db_handle& DbHandle() { return FDbHandle; }
  isc_db_handle GetDbHandle() const { return FDbHandle; }
  void SetDbHandle(isc_db_handle Value);

  // The connection settings, without the password lines (kept apart, see
  // PassWord).
  TStrings* GetParams() const { return FParams; }
  void SetParams(TStrings* Value);
  String GetDatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String& Value);
  bool GetConnected() const;
  void SetConnected(bool Value);
  Integer GetSQLDialect() const;
  void SetSQLDialect(Integer Value) { WriteParamInteger("sql_dialect", Value); }
  TCharacterSet GetCharacterSet() const;
  void SetCharacterSet(TCharacterSet Value);
  String GetUserName() const { return ReadParamString("user_name", ""); }
  void SetUserName(const String& Value) { WriteParamString("user_name", Value); }
  String GetPassWord() const { return FPassWord; }
  void SetPassWord(const String& Value) { FPassWord = Value; }
  String GetLibraryName() const { return FLibraryName; }
  void SetLibraryName(const String& Value);
  Word GetSegmentSize() const { return FLibrary->GetSegmentSize(); }
  void SetSegmentSize(Word Value) { FLibrary->SetSegmentSize(Value); }
  TMetaDataOptions* GetMetaDataOptions() const { return FMetaDataOptions; }
  // The database's schema, loaded with the MetaDataOptions on the first
  // request (again with Refresh) and kept until the database disconnects.
  TMetaDataBase* GetMetadata(bool Refresh = false);

  TNotifyEvent AfterConnect, BeforeConnect, AfterDisconnect, BeforeDisconnect, OnConnectionLost;

  String ReadParamString(const String& Param, const String& Default) const;
  Integer ReadParamInteger(const String& Param, Integer Default) const;
  void WriteParamString(const String& Param, const String& Value);
  void WriteParamInteger(const String& Param, Integer Value);

  void ExecuteImmediate(const String& Statement);
  void CreateDatabase(Integer PageSize = 4096);

  void AddTransaction(TKxOspreyTransaction* Transaction);
  void RemoveTransaction(TKxOspreyTransaction* Transaction);
  void ClearTransactions();
  void CloseTransactions();
  TKxOspreyTransaction* GetTransactions(Integer Index) const;
  Integer GetTransactionsCount() const { return Integer(FTransactions.size()); }

  void RegisterException(EOspreyExceptionClass ExceptionClass, Integer Number);
  Integer RegisterException(EOspreyExceptionClass ExceptionClass, const String& Name);
  void UnRegisterException(Integer Number);
  void UnRegisterExceptions(EOspreyExceptionClass ExceptionClass);
  void ClearExceptions() { FExceptions.clear(); }

  virtual void DoOnConnectionLost(TOspreyLibrary* Library);
  virtual void DoOnGetDBExceptionClass(Integer Number, EOspreyExceptionClass& ExceptionClass);

 private:
  void ParamsChanged(TObject* Sender);
  // The field that keeps the secret parameter Name (password, password_enc)
  // out of the list, or null for any other name.
  String* SecretOf(const String& Name);
  const String* SecretOf(const String& Name) const {
    return const_cast<TKxOspreyDataBase*>(this)->SecretOf(Name);
  }
  // Disconnects; GoingAway (this object freed, its connection lost) ends the
  // transactions even where AutoStop refuses an automatic end.
  void Disconnect(bool GoingAway);
  void LoadLibrary();
  // The parameter text handed to the attach: the lines and the password.
  // The attach parameter block (not text).
  String ConnectParams() const;
  TOspreyLibrary* FLibrary;
  String FLibraryName;
  isc_db_handle FDbHandle = 0;
  bool FHandleShared = false;
  TStringList* FParams;
  String FPassWord;
  String FPassWordEnc;
  String FDatabaseName;
  std::vector<TKxOspreyTransaction*> FTransactions;
  struct TExceptionEntry {
    EOspreyExceptionClass ExceptionClass;
    Integer Number;
  };
  std::vector<TExceptionEntry> FExceptions;
  TMetaDataOptions* FMetaDataOptions;
  std::shared_ptr<TMetaDataBase> FMetadata;
  bool FMovingPassword = false;
};

enum TEndTransMode { etmDefault, etmStayIn, etmCommit, etmCommitRetaining, etmRollback, etmRollbackRetaining };
VCL_DECLARE_ENUM(TEndTransMode)
enum TTransParam {
  tpConsistency, tpConcurrency, tpShared, tpProtected, tpExclusive, tpWait, tpNowait, tpRead, tpWrite,
  tpLockRead, tpLockWrite, tpVerbTime, tpCommitTime, tpIgnoreLimbo, tpReadCommitted, tpAutoCommit,
  tpRecVersion, tpNoRecVersion, tpRestartRequests, tpNoAutoUndo
};
VCL_DECLARE_ENUM(TTransParam)
using TTransParams = Set<TTransParam>;
VCL_DECLARE_SET(TTransParams)
using TOnEndTransaction = TEvent<void(TObject* Sender, TEndTransMode& Mode)>;

class TKxOspreyTransaction : public TKxOspreyComponent {
  VCL_DECLARE_CLASS(TKxOspreyTransaction, TKxOspreyComponent)
 public:
  explicit TKxOspreyTransaction(TComponent* AOwner);
  ~TKxOspreyTransaction() override;

  static TTransParams DefaultOptions() { return TTransParams{tpConcurrency, tpWait, tpWrite}; }

  TKxOspreyDataBase* GetDataBase() const;
  virtual void SetDataBase(TKxOspreyDataBase* Value);
  TTransParams GetOptions() const;
  void SetOptions(TTransParams Value);
  String GetLockRead() const { return FLockRead; }
  void SetLockRead(const String& Value);
  String GetLockWrite() const { return FLockWrite; }
  void SetLockWrite(const String& Value);
  bool GetAutoRetain() const { return FAutoRetain; }
  void SetAutoRetain(bool Value);
  TEndTransMode GetDefaultAction() const { return FDefaultAction; }
  void SetDefaultAction(TEndTransMode Value);
  bool AutoStart = true;
  bool AutoStop = true;
  TNotifyEvent OnStartTransaction;
  TOnEndTransaction OnEndTransaction;

  void AddDataBase(TKxOspreyDataBase* Database);
  void RemoveDatabase(TKxOspreyDataBase* Database);
  void RemoveDatabase(Integer Index);
  void ClearDataBases();
  TKxOspreyDataBase* GetDatabases(Integer Index) const;
  Integer GetDatabasesCount() const { return Integer(FDataBases.size()); }
  TKxOspreyStatement* GetStatements(Integer Index) const;
  Integer GetStatementsCount() const { return Integer(FStatements.size()); }
  void AddSQLComponent(TKxOspreyStatement* Statement);
  void RemoveSQLComponent(TKxOspreyStatement* Statement);
  void ClearSQLComponents();

  void StartTransaction() { BeginTransaction(false); }
  void BeginTransaction(bool Auto = true);
  // Starts the transaction by a SET TRANSACTION statement (one database
  // only) in place of the options' parameter block.
  void BeginTransactionWith(const String& SetTransaction);
  void Commit() { EndTransaction(etmCommit, nullptr, false); }
  void CommitRetaining() { EndTransaction(etmCommitRetaining, nullptr, false); }
  void RollBack() { EndTransaction(etmRollback, nullptr, false); }
  void RollBackRetaining() { EndTransaction(etmRollbackRetaining, nullptr, false); }
  bool EndTransaction(TEndTransMode Mode, TKxOspreyStatement* Statement, bool Auto);
  bool Close(TEndTransMode Mode, bool Auto);
  bool GetInTransaction() const;
  String TPB() const;
  void BeginDataBase();
  void Lock() const override;
  void UnLock() const override;

  isc_tr_handle& TrHandle() { return FTrHandle; }
  Word SQLDialect() const { return FSQLDialect; }
  Integer& StatementHandleCount() { return FSQLComponentsWithHandle; }
  TOspreyLibrary* Lib() const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TKxOspreyDataBase;
  friend class TKxOspreyStatement;  // reads the database link under its own hold of the lock
  // ClearDataBases without its check: the destructor's, after its close.
  void DetachDataBases();
  // Raises when an automatic end meets AutoStop off, before anything ends.
  void CheckAutoStop(TEndTransMode Mode, bool Auto) const;
  // Ends the transaction because this object or a database it spans goes
  // away, where nobody could end it later; raises nothing.
  void CloseGoingAway() noexcept;
  // Rolls back with errors switched off (retaining for the retaining modes).
  void RollBackQuietly(TOspreyLibrary* Lib, TEndTransMode Mode);
  // The link to a database that goes away, dropped after CloseGoingAway.
  void DropDataBase(TKxOspreyDataBase* Database) noexcept;
  void UnlinkDataBase(TKxOspreyDataBase* Database);
  static void InternalCloseStatement(TKxOspreyStatement* S, TEndTransMode Mode, bool Auto);
  TKxOspreyDataBase* FDataBase = nullptr;
  std::vector<TKxOspreyDataBase*> FDataBases;
  isc_tr_handle FTrHandle = 0;
  std::vector<TKxOspreyStatement*> FStatements;
  Integer FSQLComponentsWithHandle = 0;
  TTransParams FOptions = DefaultOptions();
  String FLockRead, FLockWrite;
  Word FSQLDialect = 3;
  bool FAutoRetain = false;
  TEndTransMode FDefaultAction = etmCommit;
};

enum TQueryState { qsDataBase, qsTransaction, qsExecImme, qsStatement, qsPrepare, qsExecute };
VCL_DECLARE_ENUM(TQueryState)

class TKxOspreyStatement : public TKxOspreyComponent {
  VCL_DECLARE_CLASS(TKxOspreyStatement, TKxOspreyComponent)
 public:
  explicit TKxOspreyStatement(TComponent* AOwner);
  ~TKxOspreyStatement() override;

  TStrings* GetSQL() const { return FSQL; }
  void SetSQL(TStrings* Value) { FSQL->Assign(Value); }
  TKxOspreyTransaction* GetTransaction() const { return FTransaction; }
  virtual void SetTransaction(TKxOspreyTransaction* Value);
  TKxOspreyDataBase* GetDataBase() const { return FDataBase; }
  void SetDataBase(TKxOspreyDataBase* Value);
  TEndTransMode OnError = etmRollback;
  bool CachedFetch = true;
  bool FetchBlobs = false;
  Cardinal BufferChunks = 1000;
  TNotifyEvent OnClose;

  TQueryState State() const { return FState; }
  isc_stmt_handle& StHandle() { return FStHandle; }
  const String& CursorName() const { return FCursorName; }
  const String& ParsedSQL() const { return FParsedSQL; }
  TSQLParams* Params() const { return FParams; }
  TSQLResult* GetFields() const;
  bool GetEof() const { return !FResult || FResult->GetEof(); }
  bool GetBof() const { return !FResult || FResult->GetBof(); }
  String GetPlan();
  TOspreyStatementType GetStatementType() const;
  Cardinal GetRowsAffected();
  TKxOspreyDataBase* FindDataBase() const;

  void Prepare();
  void Execute() { BeginExecute(); }
  void ExecSQL() { BeginExecImme(); }
  void Open(bool FetchFirst = true);
  void Next();
  void Prior() { InternalPrior(); }
  void First();
  void Last();
  void FetchAll() { Last(); }
  virtual void Close(TEndTransMode Mode = etmDefault) { InternalClose(Mode, false); }
  void CloseCursor();

  void ReadBlob(Word Index, String& Str);
  void ReadBlob(Word Index, TStream* Stream);
  void ReadBlob(Word Index, Variant& Value);
  void ReadBlob(Word Index, void* Buffer);
  void ReadBlob(const String& Name, String& Str) { ReadBlob(GetFields()->GetFieldIndex(Name), Str); }
  void ReadBlob(const String& Name, TStream* Stream) { ReadBlob(GetFields()->GetFieldIndex(Name), Stream); }
  void ReadBlob(const String& Name, Variant& Value) { ReadBlob(GetFields()->GetFieldIndex(Name), Value); }
  void ReadBlob(const String& Name, void* Buffer) { ReadBlob(GetFields()->GetFieldIndex(Name), Buffer); }
  Cardinal FieldBlobSize(Word Index);
  Cardinal ParamBlobSize(Word Index);
  void ParamsSetBlob(Word Index, TStream* Stream);
  void ParamsSetBlob(Word Index, const String& Str);
  void ParamsSetBlob(Word Index, const void* Buffer, Cardinal Size);
  void ParamsSetBlob(const String& Name, TStream* Stream) { ParamsSetBlob(FParams->GetFieldIndex(Name), Stream); }
  void ParamsSetBlob(const String& Name, const String& Str) { ParamsSetBlob(FParams->GetFieldIndex(Name), Str); }
  void ParamsSetBlob(const String& Name, const void* Buffer, Cardinal Size) {
    ParamsSetBlob(FParams->GetFieldIndex(Name), Buffer, Size);
  }

  void Lock() const override;
  void UnLock() const override;
  virtual void InternalClose(TEndTransMode Mode, bool Auto);

 protected:
  virtual void BeginTransaction();
  virtual void BeginStatement();
  virtual void BeginPrepare();
  virtual void BeginExecute();
  virtual void BeginExecImme();
  virtual void EndTransaction(TEndTransMode Mode, bool Auto);
  virtual void EndStatement(TEndTransMode Mode, bool Auto);
  virtual void EndPrepare(TEndTransMode Mode, bool Auto);
  virtual void EndExecute(TEndTransMode Mode, bool Auto);
  virtual void EndExecImme(TEndTransMode Mode, bool Auto);
  virtual void InternalNext();
  virtual void InternalPrior();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoSQLChange(TObject* Sender);
  // The text sent to the server: the named parameters turned into markers.
  String SentText() const;
  // Raises the refusal of the SQL text (an unclosed comment, ...) when the
  // parsed text is what would be sent.
  void CheckSQLText() const;
  bool FQuickScript = false;
  bool FParseParams = true;
  TStringList* FSQL;
  String FParsedSQL;
  String FSQLRefusal;  // why the parser refused the SQL text; empty when it took it
  TSQLParams* FParams;
  TSQLResult* FResult = nullptr;

 private:
  // Runs Body on the blob column Index's value opened from the server.
  template <class F>
  void WithServerBlob(const GDS_QUAD& Id, F Body);
  GDS_QUAD ColumnBlobId(Word Index) const;
  // FindDataBase for a caller that holds this statement's lock, which
  // holds the transaction's too: the transaction's link is read directly.
  TKxOspreyDataBase* HeldDataBase() const;
  template <class F>
  void WriteBlob(Word Index, F Body);
  TQueryState FState = qsDataBase;
  TKxOspreyTransaction* FTransaction = nullptr;
  TKxOspreyDataBase* FDataBase = nullptr;
  isc_stmt_handle FStHandle = 0;
  String FCursorName;
  TOspreyStatementType FStatementType = stSelect;
  // An executed procedure's output row is in the result area, not yet read.
  bool FOutputRowPending = false;
};

class TKxOspreyQuery : public TKxOspreyStatement {
  VCL_DECLARE_CLASS(TKxOspreyQuery, TKxOspreyStatement)
 public:
  explicit TKxOspreyQuery(TComponent* AOwner) : TKxOspreyStatement(AOwner) {}
  bool GetQuickScript() const { return FQuickScript; }
  void SetQuickScript(bool Value) { FQuickScript = Value; }
  void BuildServerRoutine(const String& ProcName);
};

}  // namespace kx
