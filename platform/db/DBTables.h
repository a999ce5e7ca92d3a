// The desktop database engine: sessions, databases, tables, queries, batch
// moves, update objects and blob streams, over SQLite.
//
// Underneath
// - A database is one SQLite file. A database named by a directory (its
//   Directory, the PATH of its alias, or a DatabaseName that is a directory)
//   keeps its tables in the file "tables.sqlite" of that directory; a
//   DatabaseName or PATH that names a file opens that file.
// - A table's field types travel in the column's declared type (VARCHAR(20),
//   SMALLINT, MONEY, DATE, ...), so a table made here reads back with the
//   same field definitions. Dates, times and time stamps are stored as ISO
//   text ("2024-02-29", "13:05:00.250", "2024-02-29 13:05:00.250"), BCD
//   values as decimal text, blobs and byte fields as SQLite blobs.
// - A dataset reads its rows when it opens, in the order of its index (or
//   of the rowid without one). Keys, ranges and master-detail links search
//   that ordered set; posts, deletes and DDL go to the file at once through
//   bound statements, and every other open dataset of the same table and
//   database reads the table again so that it sees the change.
// - Names given by users (tables, fields, indexes) are quoted as SQLite
//   identifiers and values are bound; a TQuery's SQL runs as written.
// - A failed engine call raises EDBEngineError: its first entry carries the
//   engine code (for SQLite failures 13059, general SQL error, or a more
//   specific code such as 9729 for a key violation), its second entry
//   SQLite's own code and message.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "db/DB.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vcl {

// Messages of the engine classes.
inline const String SBDEError = "Engine error %d";
inline const String SDatabaseOpen = "Cannot perform this operation on an open database";
inline const String SDatabaseClosed = "Cannot perform this operation on a closed database";
inline const String SNoTableName = "Missing TableName property";
inline const String SEmptySQLStatement = "No SQL statement available";
inline const String SInvalidBatchMove = "Invalid batch move parameters";
inline const String SNoResultSet = "The statement returned no result set";
inline const String SNotInKeyMode = "The table is not in key mode";
inline const String SUniDirectionalBack = "A unidirectional dataset cannot move back";

class TSession;
class TDatabase;
class TBDEDataSet;
class TFilterExpr;
class TDBDataSet;
class TTable;
class TQuery;
class TBatchMove;
class TDataSetUpdateObject;

// ---------------------------------------------------------------------------
// Engine error codes (category in the high byte, sub-code in the low byte)
// ---------------------------------------------------------------------------
constexpr Word EngBOF = 8705;              // at the beginning of the table
constexpr Word EngEOF = 8706;              // at the end of the table
constexpr Word EngKeyViolation = 9729;     // key violation
constexpr Word EngInvalidFieldType = 10000;
constexpr Word EngNoSuchTable = 10024;     // table does not exist
constexpr Word EngNotSupported = 12289;    // capability not supported
constexpr Word EngInvalidFieldValue = 13058;
constexpr Word EngGeneralSQL = 13059;      // general SQL error
constexpr Word EngRecordNotFound = 8710;   // record or key not found
constexpr Word EngTableExists = 13060;     // table already exists
constexpr Word EngInvalidHandle = 10030;
constexpr Word EngTransactionActive = 10758;
constexpr Word EngTableLocked = 10243;     // the table is locked or in exclusive use

// The engine's message for Code ("" when it has none).
String EngineErrorMessage(Word Code);

// One entry of an engine error's stack.
class TDBError : public TObject {
  VCL_DECLARE_CLASS(TDBError, TObject)
 public:
  TDBError(Word ErrorCode, Integer NativeError, const String& Message)
      : FErrorCode(ErrorCode), FNativeError(NativeError), FMessage(Message) {}
  TDBError() = default;
  Byte Category() const { return Byte(FErrorCode >> 8); }
  Word ErrorCode() const { return FErrorCode; }
  Integer SubCode() const { return FErrorCode & 0xFF; }
  const String& Message() const { return FMessage; }
  Integer NativeError() const { return FNativeError; }

 private:
  Word FErrorCode = 0;
  Integer FNativeError = 0;
  String FMessage;
};

class EDBEngineError : public EDatabaseError {
  VCL_DECLARE_CLASS(EDBEngineError, EDatabaseError)
 public:
  EDBEngineError() = default;
  // An error of the engine's code, with the engine's message for it.
  explicit EDBEngineError(Word ErrorCode);
  // An error of the engine's code whose message is Message.
  EDBEngineError(Word ErrorCode, const String& Message);
  Exception* Clone() const override { return new EDBEngineError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }

  Integer ErrorCount() const { return Integer(FErrors.size()); }
  // Raises EListError outside 0..ErrorCount-1.
  TDBError* Errors(Integer Index) const;
  void AddError(Word ErrorCode, Integer NativeError, const String& Message);

 private:
  std::vector<std::shared_ptr<TDBError>> FErrors;
};

VCL_DECLARE_EXCEPTION(ENoResultSet, EDatabaseError)

// Raises EDBEngineError for a member this engine does not have: code
// 12289 (not supported), the message naming What.
[[noreturn]] void EngineNotBuilt(const String& What);
// Raises EDBEngineError for Code, with the engine's message and Message.
[[noreturn]] void EngineError(Word Code, const String& Message = String());

// ---------------------------------------------------------------------------
// Sessions
// ---------------------------------------------------------------------------
enum TConfigModes { cfmVirtual, cfmPersistent, cfmSession };
VCL_DECLARE_ENUM(TConfigModes)
using TConfigMode = Set<TConfigModes>;
enum TTraceFlag { tfQPrepare, tfQExecute, tfError, tfStmt, tfConnect, tfTransact, tfBlob, tfMisc, tfVendor,
                  tfDataIn, tfDataOut };
VCL_DECLARE_ENUM(TTraceFlag)
using TTraceFlags = Set<TTraceFlag>;
enum TDatabaseEvent { dbOpen, dbClose, dbAdd, dbRemove, dbAddAlias, dbDeleteAlias, dbAddDriver, dbDeleteDriver };
VCL_DECLARE_ENUM(TDatabaseEvent)

// Aliases and drivers live in the session; SaveConfigFile keeps the
// persistent aliases in the platform's settings (the current user's
// registry) for later runs. Passwords are held in memory only.
class TSession : public TComponent {
  VCL_DECLARE_CLASS(TSession, TComponent)
 public:
  explicit TSession(TComponent* AOwner = nullptr);
  ~TSession() override;

  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return FActive; }
  bool GetActive() const { return FActive; }
  void SetActive(bool Value);

  // --- aliases and drivers ---
  void AddAlias(const String& Name, const String& Driver, TStrings* List);
  void AddStandardAlias(const String& Name, const String& Path, const String& DefaultDriver);
  void DeleteAlias(const String& Name);
  void ModifyAlias(const String& Name, TStrings* List);
  bool IsAlias(const String& Name) const;
  void GetAliasNames(TStrings* List) const;
  void GetAliasParams(const String& AliasName, TStrings* List) const;
  String GetAliasDriverName(const String& AliasName) const;
  void AddDriver(const String& Name, TStrings* List);
  void DeleteDriver(const String& Name);
  void ModifyDriver(const String& Name, TStrings* List);
  void GetDriverNames(TStrings* List) const;
  void GetDriverParams(const String& DriverName, TStrings* List) const;
  // Saves the persistent aliases (those added while ConfigMode held
  // cfmPersistent) into the platform's settings; a session that opens with
  // cfmPersistent in ConfigMode reads them back.
  void SaveConfigFile();
  // The values of the settings key Path\Section below the engine's
  // configuration, as Name=Value lines; raises EDBEngineError (8710) when
  // there is no such key.
  void GetConfigParams(const String& Path, const String& Section, TStrings* List);

  // --- passwords (memory only) ---
  void AddPassword(const String& Password);
  void RemovePassword(const String& Password);
  void RemoveAllPasswords();
  bool HasPassword(const String& Password) const;
  // Asks OnPassword; true when a password was added.
  bool GetPassword();
  TEvent<void(TObject* Sender, bool& Continue)> OnPassword;

  // --- databases ---
  TDatabase* FindDatabase(const String& DatabaseName) const;
  // The database of that name, made (temporary) when there is none, opened.
  TDatabase* OpenDatabase(const String& DatabaseName);
  // Closes the database; a temporary one without users is freed.
  void CloseDatabase(TDatabase* Database);
  void DropConnections();
  Integer DatabaseCount() const { return Integer(FDatabases.size()); }
  TDatabase* Databases(Integer Index) const;
  void GetDatabaseNames(TStrings* List) const;
  void GetTableNames(const String& DatabaseName, const String& Pattern, bool Extensions, bool SystemTables,
                     TStrings* List);
  // SQLite has no stored routines: the list is cleared.
  void GetServerRoutineNames(const String& DatabaseName, TStrings* List);

  // --- properties ---
  const String& SessionName() const { return FSessionName; }
  const String& GetSessionName() const { return FSessionName; }
  void SetSessionName(const String& Value);
  bool KeepConnections() const { return FKeepConnections; }
  bool GetKeepConnections() const { return FKeepConnections; }
  void SetKeepConnections(bool Value) { FKeepConnections = Value; }
  TConfigMode ConfigMode() const { return FConfigMode; }
  TConfigMode GetConfigMode() const { return FConfigMode; }
  void SetConfigMode(TConfigMode Value) { FConfigMode = Value; }
  TTraceFlags TraceFlags() const { return FTraceFlags; }
  TTraceFlags GetTraceFlags() const { return FTraceFlags; }
  void SetTraceFlags(TTraceFlags Value) { FTraceFlags = Value; }
  bool AutoSessionName() const { return FAutoSessionName; }
  bool GetAutoSessionName() const { return FAutoSessionName; }
  void SetAutoSessionName(bool Value) { FAutoSessionName = Value; }
  const String& NetFileDir() const { return FNetFileDir; }
  const String& GetNetFileDir() const { return FNetFileDir; }
  void SetNetFileDir(const String& Value) { FNetFileDir = Value; }
  const String& PrivateDir() const { return FPrivateDir; }
  const String& GetPrivateDir() const { return FPrivateDir; }
  void SetPrivateDir(const String& Value) { FPrivateDir = Value; }
  bool SQLHourGlass() const { return FSQLHourGlass; }
  bool GetSQLHourGlass() const { return FSQLHourGlass; }
  void SetSQLHourGlass(bool Value) { FSQLHourGlass = Value; }
  // The session's handle: a number standing for this session.
  NativeInt Handle();
  // SQLite has no language drivers: null.
  void* Locale() const { return nullptr; }

  // The alias path of Name ("" when Name is no alias with a PATH).
  String AliasPath(const String& Name) const;

 private:
  friend class TDatabase;
  struct TAlias {
    String Name, Driver;
    std::vector<String> Params;
    bool Persistent = false;
  };
  struct TDriver {
    String Name;
    std::vector<String> Params;
  };
  const TAlias* FindAlias(const String& Name) const;
  void AddDatabase(TDatabase* D);
  void RemoveDatabase(TDatabase* D);
  void LoadConfig();

  std::vector<TAlias> FAliases;
  std::vector<TDriver> FDrivers;
  std::vector<String> FPasswords;
  std::vector<TDatabase*> FDatabases;
  String FSessionName;
  String FNetFileDir, FPrivateDir;
  TConfigMode FConfigMode{cfmVirtual, cfmPersistent, cfmSession};
  TTraceFlags FTraceFlags;
  bool FActive = false;
  bool FKeepConnections = true;
  bool FAutoSessionName = false;
  bool FSQLHourGlass = true;
  bool FConfigLoaded = false;
};

// The list of sessions, with the default session "Default".
class TSessionList : public TObject {
  VCL_DECLARE_CLASS(TSessionList, TObject)
 public:
  TSessionList();
  ~TSessionList() override;
  TSession* CurrentSession() const { return FCurrent; }
  void SetCurrentSession(TSession* Value) { FCurrent = Value; }
  TSession* FindSession(const String& SessionName) const;
  // The session of that name, made when there is none, opened.
  TSession* OpenSession(const String& SessionName);
  void GetSessionNames(TStrings* List) const;
  Integer Count() const { return Integer(FSessions.size()); }
  TSession* Sessions(Integer Index) const;
  TSession* DefaultSession() const { return FDefault; }

 private:
  friend class TSession;
  std::vector<TSession*> FSessions;
  TSession* FDefault = nullptr;
  TSession* FCurrent = nullptr;
};

TSessionList* Sessions();
TSession* Session();

// ---------------------------------------------------------------------------
// Databases
// ---------------------------------------------------------------------------
enum TTransIsolation { tiDirtyRead, tiReadCommitted, tiRepeatableRead };
VCL_DECLARE_ENUM(TTransIsolation)

using TLoginEvent = TEvent<void(TDatabase* Database, TStrings* LoginParams)>;

class TDatabase : public TComponent {
  VCL_DECLARE_CLASS(TDatabase, TComponent)
 public:
  explicit TDatabase(TComponent* AOwner = nullptr);
  ~TDatabase() override;

  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  bool Connected() const { return FDb != nullptr; }
  bool GetConnected() const { return Connected(); }
  void SetConnected(bool Value);
  void CloseDataSets();

  // --- transactions ---
  void StartTransaction();
  void Commit();
  // Undoes the transaction's changes; open datasets read their tables again.
  void Rollback();
  bool InTransaction() const { return FInTransaction; }
  TTransIsolation TransIsolation() const { return FTransIsolation; }
  TTransIsolation GetTransIsolation() const { return FTransIsolation; }
  void SetTransIsolation(TTransIsolation Value) { FTransIsolation = Value; }

  // Schema information is read when a dataset opens; nothing is cached.
  void FlushSchemaCache(const String& TableName) {}
  // Raises EDatabaseError when the database is connected (a name cannot
  // change under open datasets) or Name is used by another database.
  void ValidateName(const String& Name);

  Integer DataSetCount() const { return Integer(FDataSets.size()); }
  TDBDataSet* DataSets(Integer Index) const;
  bool IsSQLBased() const { return false; }
  TSession* Session() const;
  bool SessionAlias() const { return false; }
  void* Locale() const { return nullptr; }

  const String& DatabaseName() const { return FDatabaseName; }
  const String& GetDatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String& Value);
  const String& AliasName() const { return FAliasName; }
  const String& GetAliasName() const { return FAliasName; }
  void SetAliasName(const String& Value);
  const String& DriverName() const { return FDriverName; }
  const String& GetDriverName() const { return FDriverName; }
  void SetDriverName(const String& Value);
  // The directory of the tables (a directory alias or DatabaseName).
  String Directory() const;
  String GetDirectory() const { return Directory(); }
  void SetDirectory(const String& Value);
  TStrings* Params() const { return FParams.get(); }
  TStrings* GetParams() const { return FParams.get(); }
  void SetParams(TStrings* Value);
  bool KeepConnection() const { return FKeepConnection; }
  bool GetKeepConnection() const { return FKeepConnection; }
  void SetKeepConnection(bool Value) { FKeepConnection = Value; }
  bool LoginPrompt() const { return FLoginPrompt; }
  bool GetLoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }
  bool Temporary() const { return FTemporary; }
  bool GetTemporary() const { return FTemporary; }
  void SetTemporary(bool Value) { FTemporary = Value; }
  bool HandleShared() const { return FHandleShared; }
  bool GetHandleShared() const { return FHandleShared; }
  void SetHandleShared(bool Value) { FHandleShared = Value; }
  const String& SessionName() const { return FSessionName; }
  const String& GetSessionName() const { return FSessionName; }
  void SetSessionName(const String& Value);
  TTraceFlags TraceFlags() const { return FTraceFlags; }
  TTraceFlags GetTraceFlags() const { return FTraceFlags; }
  void SetTraceFlags(TTraceFlags Value) { FTraceFlags = Value; }
  // The SQLite connection (null while closed).
  sqlite3* Handle() const { return FDb; }
  // The file the database keeps its tables in.
  String FileName() const;

  // Called with the login parameters when LoginPrompt is on and Params has
  // a PASSWORD line; without a handler the parameters are used as they
  // stand. SQLite files have no passwords: the values are not checked.
  TLoginEvent OnLogin;
  TNotifyEvent AfterConnect, AfterDisconnect, BeforeConnect, BeforeDisconnect;

  // The session is going: the database stays, closed, without one.
  void DetachSession() { FSession = nullptr; }

  // --- engine internals, for the datasets ---
  // Runs SQL (no result rows); raises EDBEngineError on failure.
  void Execute(const String& SQL);
  // A prepared statement; raises EDBEngineError on failure.
  sqlite3_stmt* Prepare(const String& SQL);
  // Raises EDBEngineError for the SQLite result Rc of the connection.
  [[noreturn]] void RaiseSQLite(int Rc, const String& Context = String());
  // Tells the other open datasets of Table that it changed.
  void TableChanged(const String& Table, TDBDataSet* Sender);

 protected:
  void Loaded() override;

 private:
  friend class TDBDataSet;
  friend class TQuery;
  friend class TSession;
  void AddDataSet(TDBDataSet* D);
  void RemoveDataSet(TDBDataSet* D);
  // Tells the open datasets (but Sender) of Table, or of every table when
  // Table is empty, that it changed. A dataset that closes on it leaves the
  // list; the database stays (even a temporary one losing its last
  // dataset) until the telling is over.
  void TellDataSets(const String& Table, TDBDataSet* Sender);
  Integer FTelling = 0;

  sqlite3* FDb = nullptr;
  std::unique_ptr<TStringList> FParams;
  std::vector<TDBDataSet*> FDataSets;
  TSession* FSession = nullptr;
  String FDatabaseName, FAliasName, FDriverName, FDirectory, FSessionName;
  TTransIsolation FTransIsolation = tiReadCommitted;
  TTraceFlags FTraceFlags;
  bool FInTransaction = false;
  bool FKeepConnection = true;
  bool FLoginPrompt = true;
  bool FTemporary = false;
  bool FHandleShared = false;
  bool FStreamedConnected = false;
};

// ---------------------------------------------------------------------------
// Datasets
// ---------------------------------------------------------------------------
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
VCL_DECLARE_ENUM(TUpdateAction)
enum TUpdateRecordTypes_ { rtModified, rtInserted, rtDeleted, rtUnmodified };
VCL_DECLARE_ENUM(TUpdateRecordTypes_)
using TUpdateRecordTypes = Set<TUpdateRecordTypes_>;
enum TRecNoStatus { rnDbase, rnParadox, rnNotSupported };
VCL_DECLARE_ENUM(TRecNoStatus)
enum TKeyIndex { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave };
VCL_DECLARE_ENUM(TKeyIndex)

using TUpdateErrorEvent = TEvent<void(TDataSet* DataSet, EDatabaseError* E, TUpdateKind UpdateKind,
                                      TUpdateAction& UpdateAction)>;
using TUpdateRecordEvent = TEvent<void(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& UpdateAction)>;

// What an update object does for a cached update.
class TDataSetUpdateObject : public TComponent {
  VCL_DECLARE_CLASS(TDataSetUpdateObject, TComponent)
 public:
  using TComponent::TComponent;
  virtual void Apply(TUpdateKind UpdateKind) = 0;
  virtual TDataSet* GetDataSet() const = 0;
  virtual void SetDataSet(TDataSet* Value) = 0;
};

// The engine dataset: its rows, read on opening, in record buffers of the
// framework's native field formats; bookmarks are SQLite rowids.
class TBDEDataSet : public TDataSet {
  VCL_DECLARE_CLASS(TBDEDataSet, TDataSet)
 public:
  explicit TBDEDataSet(TComponent* AOwner = nullptr);
  ~TBDEDataSet() override;

  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;

  bool GetFieldData(TField* Field, void* Buffer) override;
  bool GetFieldData(TField* Field, void* Buffer, bool NativeFormat) override;
  bool BookmarkValid(const TBookmark& Bookmark) override;
  Integer CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;
  TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  bool GetCurrentRecord(TRecordBuffer Buffer) override;
  bool IsSequenced() override { return !Filtered() && !HasRecordFilter(); }
  bool GetCanModify() override { return (!FFromCursor || FLiveCursor) && TDataSet::GetCanModify(); }
  void SetFiltered(bool Value) override;
  void SetFilterText(const String& Value) override;
  void SetFilterOptions(TFilterOptions Value) override;
  void SetOnFilterRecord(const TFilterRecordEvent& Value) override;

  // Every row is read when the dataset opens: nothing is left to fetch.
  void FetchAll() { CheckActive(); }
  void FlushBuffers() { CheckBrowseMode(); }
  void GetIndexInfo() {}
  TUpdateStatus UpdateStatus() const override;

  // --- cached updates ---
  // With cached updates on, posts and deletes stay in memory until
  // ApplyUpdates writes them, in one transaction, through the update object
  // (when there is one) or straight into the table. A failed apply rolls
  // the transaction back and keeps the changes pending. Turning cached
  // updates off drops what is pending.
  bool CachedUpdates() const { return FCachedUpdates; }
  bool GetCachedUpdates() const { return FCachedUpdates; }
  void SetCachedUpdates(bool Value);
  void ApplyUpdates();
  // Forgets the applied changes (ApplyUpdates already does).
  void CommitUpdates();
  // Drops the pending changes and reads the table again.
  void CancelUpdates();
  // Undoes the pending change of the current record.
  void RevertRecord();
  bool UpdatesPending() const { return !FCache.empty(); }
  // While an update is applied: the new (or, with Old, the old) value of a
  // field of the record being applied.
  Variant ApplyingValue(const String& FieldName, bool Old);
  TDataSetUpdateObject* UpdateObject() const { return FUpdateObject; }
  TDataSetUpdateObject* GetUpdateObject() const { return FUpdateObject; }
  void SetUpdateObject(TDataSetUpdateObject* Value);
  TUpdateRecordTypes UpdateRecordTypes() const { return FUpdateRecordTypes; }
  TUpdateRecordTypes GetUpdateRecordTypes() const { return FUpdateRecordTypes; }
  // The records shown are always the modified, inserted and unmodified
  // ones: another choice (deleted records shown, unmodified hidden) raises.
  void SetUpdateRecordTypes(TUpdateRecordTypes Value);
  TUpdateErrorEvent OnUpdateError;
  TUpdateRecordEvent OnUpdateRecord;

  // --- constraints (SQLite checks its own; these count the calls) ---
  void DisableConstraints() { ++FConstraintDisableCount; }
  void EnableConstraints() { if (FConstraintDisableCount > 0) --FConstraintDisableCount; }
  bool ConstraintsDisabled() const { return FConstraintDisableCount > 0; }

  bool CacheBlobs() const { return FCacheBlobs; }
  bool GetCacheBlobs() const { return FCacheBlobs; }
  void SetCacheBlobs(bool Value) { FCacheBlobs = Value; }
  bool ExpIndex() const { return false; }
  Word KeySize() const;
  void* Locale() const { return nullptr; }
  // The cursor handle: this dataset's row set while open, null otherwise.
  void* Handle() { return IsCursorOpen() ? static_cast<void*>(this) : nullptr; }

 protected:
  // While ApplyUpdates walks the pending changes, its handlers may not
  // change them: editing, inserting or deleting a record, refreshing,
  // reverting, cancelling, committing or applying the changes raise
  // EDatabaseError.
  void CheckNotApplying();
  void DoBeforeEdit() override;
  void DoBeforeInsert() override;
  void DoBeforeDelete() override;
  void DoBeforeRefresh() override;
  struct TRow;
  // Room for the rows a dataset reads and posts, in blocks of 512 KB: rows
  // of one size (the dataset's record layout) are carved from the blocks
  // one behind the other, and a freed row's room goes to the next row made.
  // Once every row has gone (a Close, a Refresh) the blocks go to a reserve
  // of the program's, and the next read (of this dataset or another) carves
  // its rows from them before asking for new memory: opening a table again
  // writes into memory the program already has instead of memory the C
  // library handed back to the system at the Close and must have brought in
  // again, and a table opened after another one closed takes the closed
  // one's memory. The reserve keeps at most what the closed datasets held
  // (each claims its blocks until its next read, or until it goes).
  class TRowPool {
   public:
    static constexpr size_t BlockSize = size_t(1) << 19;  // also the blocks' alignment
    TRowPool() = default;
    TRowPool(const TRowPool&) = delete;
    TRowPool& operator=(const TRowPool&) = delete;
    // Room of Bytes for a row; null when the pool does not keep rows of
    // that size now (rows of another size are alive, or it is too big).
    void* Take(size_t Bytes);
    // Gives the room of a row taken from a pool back to that pool.
    static void Give(void* P);
    // After a read: the blocks claimed for it and not taken are not kept.
    void Trim();
    // The dataset goes: the pool goes now, or with its last row.
    void OwnerGone();

   private:
    ~TRowPool();
    void Reset() noexcept;
    // A block to carve rows from: one of the reserve's, or a new one.
    Byte* NewBlock();
    // Sets how many of the reserve's blocks this pool claims.
    void Claim(size_t Blocks);
    std::vector<Byte*> FBlocks;  // carved from, in order; the last one partly
    size_t FNext = 0;  // where the next row is carved in the last block
    size_t FSlot = 0;  // the size of every row of the pool (0: not chosen)
    size_t FLive = 0;  // rows alive
    size_t FClaim = 0;  // blocks of the reserve kept for this pool's next read
    void* FFree = nullptr;  // rooms given back, each holding the next one's address
    bool FOwnerGone = false;
  };
  struct TRowPoolHold {
    TRowPool* Pool = new TRowPool;
    TRowPoolHold() = default;
    TRowPoolHold(const TRowPoolHold&) = delete;
    TRowPoolHold& operator=(const TRowPoolHold&) = delete;
    ~TRowPoolHold() { Pool->OwnerGone(); }
  };
  // A row with room for this dataset's data area, from the row pool.
  std::unique_ptr<TRow> NewRow();
  // A row's data area. A row made for a known size (in the row pool, or by
  // TRow::Make) keeps its bytes right behind itself, sized to fit: no room
  // unused and no allocation of its own. A data area that grows past that
  // room (an assignment of a larger one) moves to the heap.
  class TRowData {
   public:
    TRowData() = default;
    TRowData(const TRowData& Other) { assign(Other.data(), Other.data() + Other.size()); }
    TRowData& operator=(const TRowData& Other) {
      if (this != &Other) assign(Other.data(), Other.data() + Other.size());
      return *this;
    }
    ~TRowData() { delete[] FHeap; }
    Byte* data() { return FHeap ? FHeap : Trailing(); }
    const Byte* data() const { return FHeap ? FHeap : const_cast<TRowData*>(this)->Trailing(); }
    size_t size() const { return FSize; }
    void assign(size_t Count, Byte Value) {
      Resize(Count);
      if (Count) std::memset(data(), Value, Count);
    }
    void assign(const Byte* First, const Byte* Last) {
      size_t Count = size_t(Last - First);
      Resize(Count);
      if (Count) std::memcpy(data(), First, Count);
    }

   private:
    friend struct TRow;
    // The bytes behind the row (see TRow), FRoom of them.
    Byte* Trailing() { return reinterpret_cast<Byte*>(this) + sizeof(TRowData); }
    void Resize(size_t Count) {
      if (Count > FRoom && Count > FCapacity) {
        delete[] FHeap;
        FHeap = new Byte[Count];
        FCapacity = uint32_t(Count);
      } else if (Count <= FRoom && FHeap) {
        delete[] FHeap;
        FHeap = nullptr;
        FCapacity = 0;
      }
      FSize = uint32_t(Count);
    }
    Byte* FHeap = nullptr;
    uint32_t FSize = 0, FCapacity = 0;
    uint32_t FRoom = 0;  // bytes behind the row
    uint32_t FPooled = 0;  // the row lives in its dataset's row pool (TRowPool)
  };
  // A row's blob values: nothing at all for tables without blob fields
  // (most), one value per blob field otherwise.
  class TRowBlobs {
   public:
    TRowBlobs() = default;
    TRowBlobs(const TRowBlobs& Other) { *this = Other.Values(); }
    TRowBlobs& operator=(const TRowBlobs& Other) {
      if (this != &Other) *this = Other.Values();
      return *this;
    }
    TRowBlobs& operator=(const std::vector<String>& V) {
      if (V.empty()) FValues.reset();
      else if (FValues) *FValues = V;
      else FValues = std::make_unique<std::vector<String>>(V);
      return *this;
    }
    void assign(size_t Count, const String& Value) { *this = std::vector<String>(Count, Value); }
    String& operator[](size_t I) { return (*FValues)[I]; }
    const std::vector<String>& Values() const { return FValues ? *FValues : Empty(); }
    const std::vector<String>* get() const { return &Values(); }

   private:
    static const std::vector<String>& Empty() {
      static const std::vector<String> None;
      return None;
    }
    std::unique_ptr<std::vector<String>> FValues;
  };
  struct TRow {
    Int64 RowId = 0;
    TRowBlobs Blobs;
    TRowData Data;  // last: its bytes may follow the row
    TRow() = default;
    TRow(const TRow&) = default;
    TRow& operator=(const TRow&) = default;
    static void* operator new(size_t Size) { return ::operator new(Size); }
    static void* operator new(size_t Size, size_t Room) { return ::operator new(Size + Room); }
    // A row of a pool goes back to its pool, any other to the heap.
    static void operator delete(TRow* P, std::destroying_delete_t) {
      const bool Pooled = P->Data.FPooled != 0;
      P->~TRow();
      if (Pooled) TRowPool::Give(P);
      else ::operator delete(static_cast<void*>(P));
    }
    // A row with room behind it for a data area of Room bytes.
    static std::unique_ptr<TRow> Make(size_t Room) {
      std::unique_ptr<TRow> R(new (Room) TRow);
      R->Data.FRoom = uint32_t(Room);
      return R;
    }
    // A row made in the room P of a row pool, with Room bytes behind it.
    static std::unique_ptr<TRow> InPool(void* P, size_t Room) {
      std::unique_ptr<TRow> R(::new (P) TRow);
      R->Data.FRoom = uint32_t(Room);
      R->Data.FPooled = 1;
      return R;
    }
    // A copy of From in one allocation.
    static std::unique_ptr<TRow> Copy(const TRow& From) {
      std::unique_ptr<TRow> R = Make(From.Data.size());
      R->RowId = From.RowId;
      R->Blobs = From.Blobs;
      R->Data = From.Data;
      return R;
    }
  };
  static_assert(sizeof(TRow) == sizeof(Int64) + sizeof(TRowBlobs) + sizeof(TRowData),
                "a row ends with its data area, without padding");
  struct TSlot {
    TFieldType Type = ftUnknown;
    Integer Offset = 0;  // of the null flag in the data area
    Integer Size = 0;    // bytes of the value
    Integer Blob = -1;   // index among the blobs
  };
  // One key field of the current order.
  struct TKeyPart {
    Integer Slot = 0;
    bool Descending = false;
    bool CaseInsensitive = false;
  };
  static constexpr Integer HeaderSize = 16;  // rowid, bookmark flag

  // --- what descendants supply ---
  // A cursor of the engine API (see BDE.h) the dataset takes its field
  // definitions and rows from when it opens: the default (null) reads them
  // through LoadRows. A read-only cursor is closed once its rows are taken
  // (the dataset is then read-only); a writable one stays open, takes the
  // dataset's posts and deletes, and is closed when the dataset closes.
  virtual void* CreateHandle() { return nullptr; }
  // Fills FRows from the engine (in any order); FieldDefs are set. The
  // default takes the rows of the cursor CreateHandle gave.
  virtual void LoadRows();
  // Writes the active buffer to the engine (insert when Inserting), and
  // sets its rowid in the buffer; raises on failure.
  virtual void WriteRow(TRecordBuffer Buffer, bool Inserting);
  virtual void RemoveRow(Int64 RowId);
  // Key fields of the order the rows are kept in (none: rowid order).
  virtual void GetOrder(std::vector<TKeyPart>& Parts) { Parts.clear(); }
  // Bounds applied to the ordered rows (ranges, master-detail).
  virtual void GetBounds(Integer& Lo, Integer& Hi);

  // --- helpers ---
  // Reads a result row (columns First..) into Row; CheckBlobs makes blob
  // data read too.
  void ReadColumns(sqlite3_stmt* S, int First, TRow& Row);
  // Binds the field of slot I in Buffer to parameter Param.
  void BindSlot(sqlite3_stmt* S, int Param, TRecordBuffer Data, Integer I, const std::vector<String>& Blobs);
  void BuildLayout();
  void SortRows();
  // Reads the rows again, keeping the current record when it still exists.
  void Reload();
  // As Reload, without moving the record buffers.
  void ReloadRows();
  void ApplyBounds();
  // A Locate of a descendant: Search moves to the record sought (true when
  // found); the scroll events and, when found, the change notice go round
  // it as round any move.
  bool LocateWith(const std::function<bool()>& Search);
  // Compares the first Count key parts of data areas A and B.
  Integer CompareKeys(const Byte* A, const std::vector<String>* ABlobs, const Byte* B,
                      const std::vector<String>* BBlobs, Integer Count) const;
  // First row (Upper: first row after) whose key of Count parts is not
  // below Key; searches all ordered rows.
  Integer SearchKey(const Byte* Key, Integer Count, bool Upper) const;
  Integer RowIndexOf(Int64 RowId) const;
  TRecordBuffer GetActiveRecBuf();
  void RowToBuffer(const TRow& Row, TRecordBuffer Buffer);
  std::vector<String>& BlobsOf(TRecordBuffer Buffer) const;
  const TSlot& SlotOf(TField* Field) const { return FSlots.at(size_t(Field->FieldNo() - 1)); }
  Int64 RowIdOf(TRecordBuffer Buffer) const;
  bool Accepts(TRecordBuffer Buffer);
  Integer DataSize() const { return FDataSize; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

  // --- the framework protocol ---
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  Word GetRecordSize() override { return Word(FDataSize); }
  void InternalAddRecord(void* Buffer, bool Append) override;
  void InternalCancel() override;
  void InternalClose() override;
  void InternalDelete() override;
  void InternalFirst() override { FIndex = FLo - 1; }
  void InternalLast() override { FIndex = FHi; }
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalHandleException() override;
  void InternalInitFieldDefs() override {}
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void InternalOpen() override;
  // The opening steps after the field definitions are known.
  void OpenRows();
  void InternalPost() override;
  void InternalRefresh() override { Reload(); }
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  bool IsCursorOpen() override { return FCursorOpen; }
  void SetFieldData(TField* Field, const void* Buffer) override;
  Integer GetRecNo() override;
  void SetRecNo(Integer Value) override;
  Integer GetRecordCount() override;
  void ClearCalcFields(TRecordBuffer Buffer) override;
  void DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative) override {
    TDataSet::DataConvert(Field, Source, Dest, ToNative);
  }

  friend class TBlobStream;
  friend class TDatabase;
  TRowPoolHold FRowPool;  // before FRows: it outlives the rows
  std::vector<std::unique_ptr<TRow>> FRows;  // in the current order
  std::vector<TSlot> FSlots;
  std::vector<TKeyPart> FOrder;
  Integer FLo = 0, FHi = 0;  // the rows within bounds: [FLo, FHi)
  Integer FIndex = -1;
  Integer FDataSize = 0, FCalcOffset = 0, FBlobOffset = 0, FBufferSize = 0, FBlobCount = 0;
  TRecordBuffer FFilterBuffer = nullptr;
  TRecordBuffer FOldBuffer = nullptr;
  TRecordBuffer FKeyBuffer = nullptr;  // the buffer SetKey edits
  bool FCursorOpen = false;
  bool FStale = false;  // another dataset changed the table while editing
  bool FPosting = false;  // in InternalPost (its write may make other datasets move)
  // A pending cached change: the row's rowid (negative for rows not yet
  // in the table) and the row as it was read.
  struct TCachedChange {
    TUpdateKind Kind = ukModify;
    Int64 RowId = 0;
    std::unique_ptr<TRow> Old;
  };
  std::vector<TCachedChange> FCache;
  // Where each change of FCache sits, by rowid, so that a post or delete
  // finds the change of its record at once instead of looking through every
  // change made before. An index out of step with the list (a change taken
  // out of the middle) is made again at the next look-up; Forget drops it
  // whenever the list is emptied or changed other than at its end.
  struct TCacheIndex {
    std::unordered_map<Int64, size_t> At;
    // The id the next record appended with cached updates gets (0: to be
    // found), and the way the ids go: up behind every id in use; down below
    // them only when the top id is taken.
    Int64 NextId = 0;
    int Step = 1;
    void Forget() {
      At.clear();
      NextId = 0;
      Step = 1;
    }
  };
  TCacheIndex FCacheIndex;
  Int64 FNextTempId = -1;
  const TRow* FApplyNew = nullptr;
  const TRow* FApplyOld = nullptr;
  bool FApplying = false;
  bool FApplyClosed = false;  // a handler closed the dataset while applying
  void* FAdopted = nullptr;  // the cursor CreateHandle gave (kept while open when writable)
  bool FFromCursor = false;  // the rows came from a cursor
  bool FLiveCursor = false;  // ... which stays open to take changes
  bool FTextWidthCheck = false;  // a text longer than its field raises TTextTooLong
  // A descendant that puts the rows in its own order once they are read
  // (a table, by its index): the open leaves them as read, sparing a pass
  // over every row.
  bool FOrdersAfterOpen = false;
  // A value its field's declared type does not keep (a number in a text
  // field shorter than a number's text, text in a number or Boolean field)
  // raises TTextTooLong too: a query's open reads its rows once at the
  // declared types and starts again with the values measured on meeting one.
  bool FValueTypeCheck = false;
  TCachedChange* FindChange(Int64 RowId);
  void CacheChange(TUpdateKind Kind, Int64 RowId);
  Int64 PendingInsertId();

  // The Filter text, parsed (while filtered and open), and the engine
  // filters added to the cursor (see BDE.h).
  std::shared_ptr<TFilterExpr> FFilterExpr;
  struct TEngineFilter;
  std::vector<std::shared_ptr<TEngineFilter>> FEngineFilters;
  // True when some filter may hold records back.
  bool HasRecordFilter() const;
  // Parses the Filter text for the open dataset (raises on bad text).
  void CompileFilter(const String& Text, TFilterOptions Options);
  friend struct TEngineAccess;

 private:
  TDataSetUpdateObject* FUpdateObject = nullptr;
  TUpdateRecordTypes FUpdateRecordTypes{rtModified, rtInserted, rtUnmodified};
  Integer FConstraintDisableCount = 0;
  bool FCachedUpdates = false;
  bool FCacheBlobs = true;
};

// A dataset of a database, by name (a TDatabase's DatabaseName, an alias or
// a directory).
class TDBDataSet : public TBDEDataSet {
  VCL_DECLARE_CLASS(TDBDataSet, TBDEDataSet)
 public:
  explicit TDBDataSet(TComponent* AOwner = nullptr);
  ~TDBDataSet() override;

  // The database the dataset uses, opened (a temporary one when no
  // TDatabase has the name).
  TDatabase* OpenDatabase();
  void CloseDatabase(TDatabase* Database);
  // Another dataset or statement changed the table: the rows are read again
  // (a dataset whose table cannot be read any more closes).
  void OtherChanged();
  // True when the engine status Status is 0; otherwise raises it.
  bool CheckOpen(Integer Status);
  TDatabase* Database() const { return FDatabase; }
  sqlite3* DBHandle() const;
  void* DBLocale() const { return nullptr; }
  TSession* DBSession() const;
  const String& DatabaseName() const { return FDatabaseName; }
  const String& GetDatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String& Value);
  const String& SessionName() const { return FSessionName; }
  const String& GetSessionName() const { return FSessionName; }
  void SetSessionName(const String& Value);

 protected:
  friend class TDatabase;
  void OpenCursor(bool InfoQuery) override;
  void CloseCursor() override;
  // The database (opened) or raises.
  TDatabase* Db();
  // The table this dataset's rows come from ("" for none).
  virtual String ChangedTableName() const { return String(); }
  // The database tells the dataset that another dataset changed its table.
  virtual void DatabaseGone();
  // True while the dataset needs its database though closed (a prepared
  // query).
  virtual bool KeepsDatabase() const { return false; }
  // Takes the dataset off the list of Database, which kept it while it was
  // closed (KeepsDatabase), and releases the database.
  void LeaveDatabase(TDatabase* Database);

 private:
  friend class TTable;
  TDatabase* FDatabase = nullptr;
  String FDatabaseName, FSessionName;
};

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------
enum TTableType { ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII };
VCL_DECLARE_ENUM(TTableType)
enum TLockType { ltReadLock, ltWriteLock };
VCL_DECLARE_ENUM(TLockType)
enum TBatchMode { batAppend, batUpdate, batAppendUpdate, batDelete, batCopy };
VCL_DECLARE_ENUM(TBatchMode)

class TTable : public TDBDataSet {
  VCL_DECLARE_CLASS(TTable, TDBDataSet)
 public:
  explicit TTable(TComponent* AOwner = nullptr);
  ~TTable() override;

  // --- DDL ---
  // Makes the table from FieldDefs and IndexDefs; raises EDBEngineError
  // (13060) when it exists. The dataset must be closed.
  void CreateTable();
  void DeleteTable();
  void EmptyTable();
  void RenameTable(const String& NewTableName);
  bool Exists();
  void AddIndex(const String& Name, const String& Fields, TIndexOptions Options,
                const String& DescFields = String());
  void DeleteIndex(const String& Name);
  void GetIndexNames(TStrings* List);
  TIndexDefs* IndexDefs();
  TIndexDefs* GetIndexDefs() { return IndexDefs(); }
  void SetIndexDefs(TIndexDefs* Value);

  // --- keys ---
  // Leaves key mode with the key as it was (or cancels an edit).
  void Cancel() override;
  void SetKey();
  void EditKey();
  bool GotoKey();
  void GotoNearest();
  bool FindKey(TConstArray KeyValues);
  bool FindKey(const std::vector<Variant>& KeyValues);
  void FindNearest(TConstArray KeyValues);
  void FindNearest(const std::vector<Variant>& KeyValues);
  bool KeyExclusive() const;
  bool GetKeyExclusive() const { return KeyExclusive(); }
  void SetKeyExclusive(bool Value);
  Integer KeyFieldCount() const;
  Integer GetKeyFieldCount() const { return KeyFieldCount(); }
  void SetKeyFieldCount(Integer Value);

  // --- ranges ---
  void SetRangeStart();
  void SetRangeEnd();
  void EditRangeStart();
  void EditRangeEnd();
  void ApplyRange();
  void CancelRange();
  void SetRange(const std::vector<Variant>& StartValues, const std::vector<Variant>& EndValues);
  void GotoCurrent(TTable* Table);

  // --- index ---
  const String& IndexName() const { return FIndexName; }
  const String& GetIndexName() const { return FIndexName; }
  void SetIndexName(const String& Value);
  String IndexFieldNames() const { return FIndexFieldNames; }
  String GetIndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const String& Value);
  Integer IndexFieldCount();
  TField* IndexFields(Integer Index);
  void SetIndexFields(Integer Index, TField* Value);
  TStrings* IndexFiles() const { return FIndexFiles.get(); }
  void SetIndexFiles(TStrings* Value) { FIndexFiles->Assign(Value); }
  void OpenIndexFile(const String& IndexFileName);
  void CloseIndexFile(const String& IndexFileName);

  // --- master-detail ---
  TDataSource* MasterSource() const { return FMasterLink->DataSource(); }
  TDataSource* GetMasterSource() const { return MasterSource(); }
  void SetMasterSource(TDataSource* Value);
  String MasterFields() const { return FMasterLink->FieldNames(); }
  String GetMasterFields() const { return MasterFields(); }
  void SetMasterFields(const String& Value);
  TDataSource* GetDataSource() const override { return MasterSource(); }

  // --- other ---
  Integer BatchMove(TBDEDataSet* ASource, TBatchMode AMode);
  // Locks of the open table against the other datasets of this program
  // (of any database on the same file): a read lock keeps them from
  // changing the table and from write-locking it, a write lock keeps them
  // from changing it and from locking it at all. A refused lock, and a
  // change the lock refuses, raise EDBEngineError (EngTableLocked). Closing
  // the table lets its locks go; unlocking a lock it does not hold does
  // nothing.
  void LockTable(TLockType LockType);
  void UnlockTable(TLockType LockType);
  const String& TableName() const { return FTableName; }
  const String& GetTableName() const { return FTableName; }
  void SetTableName(const String& Value);
  TTableType TableType() const { return FTableType; }
  TTableType GetTableType() const { return FTableType; }
  void SetTableType(TTableType Value);
  // Opened with Exclusive set, the table is refused to every other dataset
  // of this program (EngTableLocked) until it closes; the open is refused
  // while another dataset has the table open or locked.
  bool Exclusive() const { return FExclusive; }
  bool GetExclusive() const { return FExclusive; }
  void SetExclusive(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  Integer TableLevel() const { return FTableLevel; }
  Integer GetTableLevel() const { return FTableLevel; }
  void SetTableLevel(Integer Value) { FTableLevel = Value; }
  bool GetCanModify() override { return !FReadOnly && Active(); }
  // The SQLite name of the table (TableName without a file extension).
  String StoredName() const;

 protected:
  void DoOnNewRecord() override;
  void DoAfterPost() override;
  void LoadRows() override;
  void WriteRow(TRecordBuffer Buffer, bool Inserting) override;
  void RemoveRow(Int64 RowId) override;
  void GetOrder(std::vector<TKeyPart>& Parts) override;
  void GetBounds(Integer& Lo, Integer& Hi) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool GetIsIndexField(TField* Field) override;
  String ChangedTableName() const override { return StoredName(); }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TRecordBuffer KeyBuffer(TKeyIndex Which);

 private:
  // MeasureTexts widens string fields to the longest text stored.
  void ReadFieldDefs(bool MeasureTexts);
  void ReadIndexDefs(TIndexDefs* Defs);
  void AddPrimaryIndex(TDatabase* D, TIndexDef* Def);
  void CheckKeyMode();
  void PostKey();
  void StartKey(TKeyIndex Which, bool Clear);
  void ResolveOrder();
  void ChangeOrder(const String& Name, const String& Fields);
  void MasterChanged(TObject* Sender);
  bool KeySearch(bool Nearest);
  void SetKeyValues(TKeyIndex Which, size_t Count, const std::function<void(size_t, TField*)>& Assign);
  void Finalize();
  // The name of this table among all databases of the program (its file
  // and table name), and the check that no other dataset's lock or
  // exclusive use refuses a change.
  String UseKey();
  void CheckNotLocked(const char* What);
  // CheckNotLocked, and no other dataset has the table open (AnyOpen), or
  // open through another database.
  void CheckNoOtherUse(const char* What, bool AnyOpen);
  // The opening steps of InternalOpen once the table's use is registered.
  void OpenTable();
  // Text tables (TableType ttASCII): a data file and its schema file in the
  // database's directory, read into a table of the connection's temporary
  // store while open and written back when a change commits.
  String TextPath(const char* Ext = nullptr);
  void OpenText();
  void CloseText();
  void CreateText();
  void DeleteText();
  bool TextExists();
  // Row: the rowid of the row added (Appended) or changed (0: another
  // change).
  void TextChanged(Int64 Row = 0, bool Appended = false);
  void EmptyText();
  friend struct TTextAccess;
  void RegisterUse();
  void UnregisterUse();
  String FUseKey;  // while open
  // Uses a database for a call made while the table is closed.
  struct FDatabaseHold {
    FDatabaseHold(TTable* T, TDatabase* D);
    ~FDatabaseHold();
    TTable* Table;
    TDatabase* Db;
    TDatabase* Prev;
  };
  friend struct FDatabaseHold;
  sqlite3_stmt* FStatements[3] = {nullptr, nullptr, nullptr};  // insert, update, delete
  Integer FKeyPending = 0;
  std::vector<Byte> FKeySaved;
  std::vector<String> FKeySavedBlobs;
  bool FKeySavedExclusive = false;
  Integer FMasterCount = 0;
  bool FMasterEmpty = false;
  bool FMasterLater = false;  // the master moved while this table posted: followed after the post

  std::unique_ptr<TIndexDefs> FIndexDefs;
  std::unique_ptr<TMasterDataLink> FMasterLink;
  std::unique_ptr<TStringList> FIndexFiles;
  std::vector<TField*> FIndexFieldList;
  TRecordBuffer FKeyBuffers[4] = {nullptr, nullptr, nullptr, nullptr};  // lookup, range start, end, master
  Integer FKeyCounts[3] = {0, 0, 0};
  bool FKeyExclusive[3] = {false, false, false};
  TKeyIndex FKeyIndex = kiLookup;
  TDataSetState FKeySavedState = dsBrowse;
  bool FRangeActive = false;
  bool FMasterActive = false;
  String FTableName, FIndexName, FIndexFieldNames;
  TTableType FTableType = ttDefault;
  Integer FTableLevel = 0;
  bool FExclusive = false;
  bool FReadOnly = false;
  bool FHasRowId = true;
};

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
class TQuery : public TDBDataSet {
  VCL_DECLARE_CLASS(TQuery, TDBDataSet)
 public:
  explicit TQuery(TComponent* AOwner = nullptr);
  ~TQuery() override;

  void Prepare();
  void UnPrepare();
  bool Prepared() const { return FPrepared; }
  void SetPrepared(bool Value);
  // Runs the SQL without a result set.
  void ExecSQL();
  Integer RowsAffected() const { return FRowsAffected; }
  TParam* ParamByName(const String& Name) { return FParams->ParamByName(Name); }
  Integer ParamCount() const { return FParams->Count(); }

  TStrings* SQL() const { return FSQL.get(); }
  TStrings* GetSQL() const { return FSQL.get(); }
  void SetSQL(TStrings* Value);
  TParams* Params() const { return FParams.get(); }
  TParams* GetParams() const { return FParams.get(); }
  void SetParams(TParams* Value) { FParams->AssignValues(Value); }
  bool ParamCheck() const { return FParamCheck; }
  bool GetParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value) { FParamCheck = Value; }
  // Results of this engine are read-only: a live result is asked for here
  // and CanModify answers false.
  bool RequestLive() const { return FRequestLive; }
  bool GetRequestLive() const { return FRequestLive; }
  void SetRequestLive(bool Value) { CheckInactive(); FRequestLive = Value; }
  bool UniDirectional() const { return IsUniDirectional(); }
  bool GetUniDirectional() const { return IsUniDirectional(); }
  void SetUniDirectionalValue(bool Value) { CheckInactive(); SetUniDirectional(Value); }
  bool Local() const { return true; }
  const String& Text() const { return FText; }
  // Called when the SQL text changes; the default parses the parameters.
  // Replace it to handle the text otherwise.
  TNotifyEvent OnSQLChange;
  // The default change handler: unprepares and reads the parameters anew.
  void QueryChanged(TObject* Sender);
  bool GetCanModify() override { return false; }

 protected:
  void LoadRows() override;
  void InternalOpen() override;
  void InternalClose() override;

 private:
  sqlite3_stmt* PrepareStatement();
  void BindParams(sqlite3_stmt* S);
  void FinalizeStatement();

  std::unique_ptr<TStringList> FSQL;
  std::unique_ptr<TParams> FParams;
  std::vector<String> FParamOrder;  // the parameter of each '?' in order
  String FText;
  void DatabaseGone() override;
  bool KeepsDatabase() const override { return FPrepared; }
  sqlite3_stmt* FStmt = nullptr;
  TDatabase* FPreparedDb = nullptr;
  Integer FRowsAffected = -1;
  bool FPrepared = false;
  bool FParamCheck = true;
  bool FRequestLive = false;
};

// Stored routines: SQLite has none, so preparing or running one raises.
enum TParamBindMode { pbByName, pbByNumber };
VCL_DECLARE_ENUM(TParamBindMode)

class TServerRoutine : public TDBDataSet {
  VCL_DECLARE_CLASS(TServerRoutine, TDBDataSet)
 public:
  explicit TServerRoutine(TComponent* AOwner = nullptr);
  ~TServerRoutine() override;
  // Raise EDBEngineError 12289: there is no routine to prepare or run.
  void Prepare();
  void ExecProc();
  void GetResults();
  // Nothing is ever prepared: UnPrepare has nothing to undo.
  void UnPrepare() {}
  bool Prepared() const { return false; }
  bool GetPrepared() const { return false; }
  // True prepares (and raises); false unprepares.
  void SetPrepared(bool Value) {
    if (Value) Prepare();
  }
  void* StmtHandle() const { return nullptr; }
  // SQLite describes no routine parameters.
  bool DescriptionsAvailable() const { return false; }
  void CopyParams(TParams* Value) { Value->Assign(FParams.get()); }
  Integer ParamCount() const { return FParams->Count(); }
  TParams* Params() const { return FParams.get(); }
  TParams* GetParams() const { return FParams.get(); }
  void SetParams(TParams* Value) { FParams->AssignValues(Value); }
  TParam* ParamByName(const String& Name) { return FParams->ParamByName(Name); }
  const String& RoutineName() const { return FRoutineName; }
  void SetRoutineName(const String& Value) { FRoutineName = Value; }
  const String& ServerRoutineName() const { return FRoutineName; }
  const String& GetServerRoutineName() const { return FRoutineName; }
  void SetServerRoutineName(const String& Value) { FRoutineName = Value; }
  Integer Overload() const { return FOverload; }
  Integer GetOverload() const { return FOverload; }
  void SetOverload(Integer Value) { FOverload = Value; }
  TParamBindMode ParamBindMode() const { return FBindMode; }
  TParamBindMode GetParamBindMode() const { return FBindMode; }
  void SetParamBindMode(TParamBindMode Value) { FBindMode = Value; }

 protected:
  void LoadRows() override;

 private:
  std::unique_ptr<TParams> FParams;
  String FRoutineName;
  Integer FOverload = 0;
  TParamBindMode FBindMode = pbByName;
};

// ---------------------------------------------------------------------------
// Batch moves, update SQL, blob streams
// ---------------------------------------------------------------------------
class TBatchMove : public TComponent {
  VCL_DECLARE_CLASS(TBatchMove, TComponent)
 public:
  explicit TBatchMove(TComponent* AOwner = nullptr);
  ~TBatchMove() override;
  // Moves the records of Source into Destination: batAppend adds them,
  // batCopy first makes Destination anew in the source's shape, batUpdate
  // changes the records whose key (the destination's index fields, taken
  // from the mapped source fields) matches, batAppendUpdate also adds the
  // rest, batDelete deletes the matching ones. Everything runs in one
  // transaction of the destination's database: when a record fails (and
  // AbortOnProblem or AbortOnKeyViol holds) or the count of problems passes
  // ChangedCount, the destination is left as it was.
  void Execute();
  TDataSet* Source() const { return FSource; }
  void SetSource(TDataSet* Value);
  TTable* Destination() const { return FDestination; }
  void SetDestination(TTable* Value);
  TBatchMode Mode() const { return FMode; }
  void SetMode(TBatchMode Value) { FMode = Value; }
  // "Dest=Source" or "Field" lines; empty maps fields by position.
  TStrings* Mappings() const { return FMappings.get(); }
  void SetMappings(TStrings* Value) { FMappings->Assign(Value); }
  Integer RecordCount() const { return FRecordCount; }
  void SetRecordCount(Integer Value) { FRecordCount = Value; }
  Integer MovedCount() const { return FMovedCount; }
  Integer KeyViolCount() const { return FKeyViolCount; }
  Integer ProblemCount() const { return FProblemCount; }
  Integer ChangedCount() const { return FChangedCount; }
  bool AbortOnKeyViol() const { return FAbortOnKeyViol; }
  void SetAbortOnKeyViol(bool Value) { FAbortOnKeyViol = Value; }
  bool AbortOnProblem() const { return FAbortOnProblem; }
  void SetAbortOnProblem(bool Value) { FAbortOnProblem = Value; }
  Integer CommitCount() const { return FCommitCount; }
  void SetCommitCount(Integer Value) { FCommitCount = Value; }
  bool Transliterate() const { return FTransliterate; }
  void SetTransliterate(bool Value) { FTransliterate = Value; }
  // Tables made anew in the destination's database, in the move's
  // transaction, when a record first goes into them: the source records
  // refused for a key violation (KeyViolTableName) or another problem
  // (ProblemTableName) when the move goes on past them, and the
  // destination records as they were before an update changed them
  // (ChangedTableName). None of them may name the destination.
  const String& KeyViolTableName() const { return FKeyViolTableName; }
  void SetKeyViolTableName(const String& Value) { FKeyViolTableName = Value; }
  const String& ProblemTableName() const { return FProblemTableName; }
  void SetProblemTableName(const String& Value) { FProblemTableName = Value; }
  const String& ChangedTableName() const { return FChangedTableName; }
  void SetChangedTableName(const String& Value) { FChangedTableName = Value; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSet* FSource = nullptr;
  TTable* FDestination = nullptr;
  std::unique_ptr<TStringList> FMappings;
  TBatchMode FMode = batAppend;
  Integer FRecordCount = 0, FMovedCount = 0, FKeyViolCount = 0, FProblemCount = 0, FChangedCount = 0;
  Integer FCommitCount = 0;
  bool FAbortOnKeyViol = true, FAbortOnProblem = true, FTransliterate = true;
  String FKeyViolTableName, FProblemTableName, FChangedTableName;
};

// Update statements of a cached-update dataset. A parameter ":Name" takes
// the new value of the field Name, ":OLD_Name" its old value; each statement
// must change exactly one row.
class TUpdateSQL : public TDataSetUpdateObject {
  VCL_DECLARE_CLASS(TUpdateSQL, TDataSetUpdateObject)
 public:
  explicit TUpdateSQL(TComponent* AOwner = nullptr);
  ~TUpdateSQL() override;
  void Apply(TUpdateKind UpdateKind) override;
  void ExecSQL(TUpdateKind UpdateKind);
  void SetParams(TUpdateKind UpdateKind);
  TDataSet* GetDataSet() const override { return FDataSet; }
  void SetDataSet(TDataSet* Value) override { FDataSet = Value; }
  TDataSet* DataSet() const { return FDataSet; }
  TStrings* SQL(TUpdateKind UpdateKind) const { return FSQLText[UpdateKind].get(); }
  void SetSQL(TUpdateKind UpdateKind, TStrings* Value) { FSQLText[UpdateKind]->Assign(Value); }
  TStrings* ModifySQL() const { return SQL(ukModify); }
  TStrings* InsertSQL() const { return SQL(ukInsert); }
  TStrings* DeleteSQL() const { return SQL(ukDelete); }
  void SetModifySQL(TStrings* Value) { SetSQL(ukModify, Value); }
  void SetInsertSQL(TStrings* Value) { SetSQL(ukInsert, Value); }
  void SetDeleteSQL(TStrings* Value) { SetSQL(ukDelete, Value); }
  // The query that runs the statement of UpdateKind.
  TQuery* Query(TUpdateKind UpdateKind);

 private:
  TDataSet* FDataSet = nullptr;
  std::unique_ptr<TStringList> FSQLText[3];
  std::unique_ptr<TQuery> FQueries[3];
};

// A blob field's value of the active record, in memory. Writing marks the
// field changed; the value goes into the record buffer when the stream is
// freed (and into the file when the record is posted).
class TBlobStream : public TMemoryStream {
  VCL_DECLARE_CLASS(TBlobStream, TMemoryStream)
 public:
  TBlobStream(TBlobField* Field, TBlobStreamMode Mode);
  ~TBlobStream() override;
  Integer Write(const void* Buffer, Integer Count) override;
  void Truncate();

 private:
  TBDEDataSet* FDataSet;
  TBlobField* FField;
  TBlobStreamMode FMode;
  TRecordBuffer FBuffer = nullptr;
  bool FModified = false;
};

}  // namespace vcl
