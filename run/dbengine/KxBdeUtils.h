// Free routines over the desktop database engine (db/DBTables.h, db/BDE.h):
// bookmarks and positions, database and session queries, one-shot
// statements, table maintenance, export and import through text tables
// with their .SCH schema files, error texts, conversions and small string
// routines; the multi-statement script runner ExecuteSQLScript; and the
// engine's locate object with the clone datasets it searches on.
//
// Everything runs in the calling thread. Engine failures raise
// EDBEngineError unless a routine says otherwise; what the engine cannot do
// over SQLite (soft deletes, passwords, referential restructures, the debug
// layer, stored routines) raises EDBEngineError 12289, never a silent
// default.
#pragma once

#include <vector>

#include "KxDBUtils.h"
#include "db/DBTables.h"

namespace vcl {
struct FLDDesc;
}

namespace kx {
using namespace vcl;

class TKxCloneTable;

// --- bookmarks, positions and records ---
bool IsBookmarkStable(TBDEDataSet* DataSet);
// False (no move) for an inactive or empty dataset, an empty or invalid
// bookmark, or a failed move.
bool SetToBookmark(TDataSet* ADataSet, const TBookmark& ABookmark);
// 0 for equal (also equal keys of different records), -1 / 1 for less /
// greater; an empty bookmark sorts after a present one.
Integer BookmarksCompare(TBDEDataSet* DataSet, const TBookmark& Bookmark1, const TBookmark& Bookmark2);
// The exact count (after filters) of an engine dataset, RecordCount of any
// other; -1 when it cannot be had.
Integer DataSetRecordCount(TDataSet* DataSet);
// The position (from 1) of the current record; -1 when the dataset is not
// browsing or editing or the engine cannot tell.
Integer DataSetRecNo(TDataSet* DataSet);
// "RecNo:Count", the record number alone when the count is unknown, or "".
String DataSetPositionStr(TDataSet* DataSet);
void FetchAllRecords(TBDEDataSet* DataSet);
// SQLite deletes for good: always false for an active dataset.
bool CurrentRecordDeleted(TBDEDataSet* DataSet);
// Showing soft-deleted records: the engine has none; showing them raises
// EDBEngineError 12289.
void DataSetShowDeleted(TBDEDataSet* DataSet, bool Show);
// Appends a record whose null fields take the texts of the record that
// was current; the dataset stays inserting.
void CopyRecord(TDataSet* DataSet);

// --- databases, sessions and the engine ---
String GetQuoteChar(TDatabase* Database);
bool AsyncQrySupported(TDatabase* Database);
bool TransActive(TDatabase* Database);
// The engine's databases are local: raises EDatabaseError (closed: the
// framework's message; open: RsELocalDatabase).
void* GetNativeHandle(TDatabase* Database, void* Buffer, Integer BufSize);
// Connects, asking whether to try again after an engine error; answers
// whether the database is connected.
bool LoginToDatabase(TDatabase* Database, const TLoginEvent& OnLogin);
bool IsDirectory(const String& DatabaseName);
String GetAliasPath(const String& Alias);
String GetBdeDirectory();
void BdeFlushBuffers();
// Off does nothing (there is no debug layer to turn off); on raises
// EDBEngineError 12289.
void ToggleDebugLayer(bool Active, const String& DebugFile);
// Registers the database as a connection of the report tool in
// "RPTSMITH.CON" of the current directory.
void InitRSRUN(TDatabase* Database, const String& ConName, Integer ConType, const String& ConServer);
[[noreturn]] void DbNotSupported();

// --- statements ---
// The statement runs as written (no parameters are read): give values from
// users as parameters of a TQuery of your own, never pasted into it.
void ExecuteQueryEx(const String& SessName, const String& DbName, const String& QueryText);
void ExecuteQuery(const String& DbName, const String& QueryText);
Variant GetQueryResult(const String& DatabaseName, const String& SQL);
// SQLite has no stored routines: raises EDBEngineError 12289.
Variant GetServerRoutineResult(const String& DatabaseName, const String& ProcName,
                               const std::vector<Variant>& Params, const String& ResultName);

// --- tables ---
// SetIndex keeps the table's index and master source; RestoreIndex gives
// the table back the most recent settings kept for that same table (other
// tables' entries stay), and does nothing when none is kept for it.
void SetIndex(TTable* Table, const String& IndexFieldNames);
void RestoreIndex(TTable* Table);
void DeleteRange(TTable* Table, const std::vector<String>& IndexFields, const std::vector<Variant>& Keys);
void ReindexTable(TTable* Table);
// Packs the table's file (the open table, reopened afterwards); a text
// table raises EDBEngineError 12289.
void PackTable(TTable* Table);
// Table passwords and referential restructures are not kept by the
// engine: these check what the routine requires and then raise
// EDBEngineError 12289; the table stays as it was.
void PackEncryptedTable(TTable* Table, const String& Password);
void AddMasterPassword(TTable* Table, const String& Password);
enum RINTQual { rintRESTRICT, rintCASCADE };
void AddReference(TTable* Table, const String& RefName, Integer Field, const String& MasterTable,
                  Integer MasterField, RINTQual ModOp, RINTQual DelOp);

// Exports Source into DestTable. A text destination (ttASCII, or a name
// ending in ".TXT" with the default type; ".SCH" names the same table) gets
// its schema file updated: CharSet (default "ascii") and, when Delimited,
// Filetype VARYING with Delimiter and Separator. Blob, memo and byte fields
// do not go into text tables. MaxRecordCount 0 means all.
void ExportDataSetEx(TBDEDataSet* Source, TTable* DestTable, TTableType TableType, const String& AsciiCharSet,
                     bool AsciiDelimited, Char AsciiDelimiter, Char AsciiSeparator, Integer MaxRecordCount);
void ExportDataSet(TBDEDataSet* Source, TTable* DestTable, TTableType TableType, const String& AsciiCharSet,
                   bool AsciiDelimited, Integer MaxRecordCount);
void ImportDataSet(TBDEDataSet* Source, TTable* DestTable, Integer MaxRecordCount, TStrings* Mappings,
                   TBatchMode Mode);

// --- conversions and texts ---
uint16_t FieldLogicMap(TFieldType FldType);
uint16_t FieldSubtypeMap(TFieldType FldType);
// Converts Value into the engine's representation of a field of FldLogicType
// into Buffer (null: only checks it). Raises EDatabaseError for a text that
// is not a value of the type and EDBEngineError 10000 for other types.
void ConvertStringToLogicType(void* Locale, Integer FldLogicType, Word FldSize, const String& FldName,
                              const String& Value, void* Buffer);
// The engine keeps texts in UTF-8 both ways: Dest takes Source.
void BdeTranslate(void* Locale, const char* Source, char* Dest, bool ToOem);
// The engine's message for ErrorCode with the distinct messages of the last
// error stack.
String BdeErrorMsg(Word ErrorCode);
String StrFieldDesc(const FLDDesc& Field);
// V converted to the Variant type VarType; Null gives the type's empty value
// (0, 0.0, '', False, Empty for varEmpty), and for any other type what the
// conversion of Null gives (Null for varNull; a cast error where there is none).
Variant Var2Type(const Variant& V, Integer VarType);
String EncodeQuotes(const String& S);
String SubStr(const String& S, Integer Index, const String& Separator);
String SubStrEnd(const String& S, Integer Index, const String& Separator);
// Equal without regard to case (locale-aware).
bool BdeCmp(const String& S1, const String& S2);
String ReplaceString(const String& S, const String& OldPattern, const String& NewPattern);
void GetXYByPos(const String& S, Integer Pos, Integer& X, Integer& Y);

// --- scripts ---
// Runs the statements of Script, split at ';' (or the terminator that a
// "set term X" line names) outside block comments and quoted texts;
// "commit work" commits and starts a new transaction. Empty statements are
// passed over and text after the last terminator runs as the last
// statement. A database error becomes EKxScriptError carrying the position
// (from 1) of the failing statement; with ctStep or ctAll a failure rolls
// the open transaction back.
void ExecuteSQLScript(TDatabase* Base, const String& Script, TCommit Commit, const TKxDBProgressEvent& OnProgress,
                      Integer UserData);

// --- locate object and clone datasets ---
// Locates through the engine: an index of a table (on a clone of it), or
// a filter on a clone for prefix searches of non-text fields.
class TKxDBLocate : public TKxLocateObject {
  VCL_DECLARE_CLASS(TKxDBLocate, TKxLocateObject)
 public:
  TKxDBLocate() = default;

 protected:
  void CheckFieldType(TField* Field) override;
  bool LocateFilter() override;
  bool LocateKey() override;
  bool UseKey() override;
  bool FilterApplicable() override;
  bool LocateCallback();
  void RecordFilter(TDataSet* DataSet, bool& Accept);

 private:
  // The index UseKey found (empty for the primary index): the clone is
  // ordered by it, so that its case rule is the one searched with.
  String FKeyIndex;
};

TKxLocateObject* CreateDbLocate();
bool IsFilterApplicable(TDataSet* DataSet);
bool DataSetFindValue(TBDEDataSet* DataSet, const String& Value, const String& FieldName);
bool DataSetFindLike(TBDEDataSet* DataSet, const String& Value, const String& FieldName);

// Datasets over a copy of another dataset's cursor (its rows as they stand,
// bookmarks included). ReadOnly may change only while closed. Base is the
// dataset class the clone is one of.
template <class Base>
class TKxCloneCursorDataset : public Base {
 public:
  explicit TKxCloneCursorDataset(TComponent* AOwner) : Base(AOwner) {}
  void* SourceHandle() const { return FSourceHandle; }
  void SetSourceHandle(void* Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

 protected:
  void* CreateHandle() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void* FSourceHandle = nullptr;
  TComponent* FSource = nullptr;  // the dataset whose cursor FSourceHandle is
  bool FReadOnly = false;
};

class TKxCloneDataset : public TKxCloneCursorDataset<TBDEDataSet> {
  VCL_DECLARE_CLASS(TKxCloneDataset, TBDEDataSet)
 public:
  explicit TKxCloneDataset(TComponent* AOwner = nullptr) : TKxCloneCursorDataset(AOwner) {}
  ~TKxCloneDataset() override;
};

class TKxCloneDbDataset : public TKxCloneCursorDataset<TDBDataSet> {
  VCL_DECLARE_CLASS(TKxCloneDbDataset, TDBDataSet)
 public:
  explicit TKxCloneDbDataset(TComponent* AOwner = nullptr) : TKxCloneCursorDataset(AOwner) {}
  ~TKxCloneDbDataset() override;
  void InitFromDataSet(TDBDataSet* Source, bool Reset);
};

extern template class TKxCloneCursorDataset<TBDEDataSet>;
extern template class TKxCloneCursorDataset<TDBDataSet>;

// A second table object on the source's table and database: the engine
// writes every change to the file at once, so it reads the rows the source
// holds, in an order of its own.
class TKxCloneTable : public TTable {
  VCL_DECLARE_CLASS(TKxCloneTable, TTable)
 public:
  explicit TKxCloneTable(TComponent* AOwner = nullptr) : TTable(AOwner) {}
  ~TKxCloneTable() override;
  void InitFromTable(TTable* SourceTable, bool Reset);
  void* SourceHandle() const { return FSourceHandle; }
  void SetSourceHandle(void* Value);

 private:
  void* FSourceHandle = nullptr;
};

}  // namespace kx
