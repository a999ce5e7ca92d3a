// The engine API called by name, over the engine datasets of DBTables.h,
// and the filter expressions of those datasets.
//
// - A cursor handle (hDBICur) is an open engine dataset (TBDEDataSet::
//   Handle()); a database handle (hDBIDb) is a connected TDatabase's SQLite
//   connection (TDatabase::Handle()).
// - Every call answers a DBIResult (DBIERR_NONE on success) and throws
//   nothing; a failure leaves its error stack for DbiGetErrorEntry and
//   DbiGetErrorString, and Check (or DbiError) raises it as EDBEngineError.
// - Moving an engine cursor (DbiSetToBegin, DbiSetToSeqNo, ...) moves the
//   dataset's row position only: the caller tells the dataset afterwards
//   (CursorPosChanged, Resync), as with any engine cursor.
// - What has no meaning over SQLite answers DBIERR_NOTSUPPORTED (12289);
//   see docs/engine.md.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "db/DBTables.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Filter expressions
// ---------------------------------------------------------------------------
// An expression over the fields of a dataset, parsed once: comparisons
// (= <> < > <= >=) of fields ([Name] for names with blanks), text constants
// in quotes ('it''s'), numbers, TRUE, FALSE and NULL; AND, OR, NOT,
// IS [NOT] NULL, + - * /, UPPER() and LOWER(), parentheses. A text constant
// compared with a date, number or Boolean field is read as a value of that
// field's type. Options: foCaseInsensitive compares texts without regard to
// ASCII case; a text constant ending in '*' matches the texts beginning
// with it unless foNoPartialCompare is set. Bad text raises EDatabaseError
// naming the position.
struct TFxToken;
class TFilterExpr {
 public:
  TFilterExpr(TDataSet* DataSet, const String& Text, TFilterOptions Options);
  ~TFilterExpr();
  TFilterExpr(const TFilterExpr&) = delete;
  TFilterExpr& operator=(const TFilterExpr&) = delete;
  // True when the record the dataset's fields read passes.
  bool Matches() const;
  const String& Text() const { return FText; }
  TFilterOptions Options() const { return FOptions; }

  struct TValue {
    enum TKind { vkNull, vkText, vkNumber, vkBool };
    TKind Kind = vkNull;
    String Text;
    double Number = 0;
    bool Bool = false;
  };

 private:
  struct TNode;
  [[noreturn]] void Fail(const String& What, size_t Pos) const;
  void Tokenize();
  const TFxToken& Peek() const;
  TFxToken Take();
  bool IsWord(const char* Word) const;
  std::unique_ptr<TNode> ParseOr();
  std::unique_ptr<TNode> ParseAnd();
  std::unique_ptr<TNode> ParseNot();
  std::unique_ptr<TNode> ParseCompare();
  std::unique_ptr<TNode> ParseSum();
  std::unique_ptr<TNode> ParseProduct();
  std::unique_ptr<TNode> ParseUnary();
  std::unique_ptr<TNode> ParsePrimary();
  void ConvertConstant(TNode& Const, TField* Field, size_t Pos);
  TValue Eval(const TNode& N) const;
  static TValue Bool(bool B);
  static bool Truth(const TValue& V);
  static bool Number(const TValue& V, double& D);

  TDataSet* FDataSet;
  String FText;
  TFilterOptions FOptions;
  std::vector<TFxToken> FTokens;
  size_t FPos = 0;
  std::unique_ptr<TNode> FRoot;
};

// ---------------------------------------------------------------------------
// Engine API
// ---------------------------------------------------------------------------
using DBIResult = Word;
using hDBICur = void*;
using hDBIDb = sqlite3*;
using hDBIObj = void*;
using hDBIFilter = void*;
using hDBIStmt = void*;

constexpr DBIResult DBIERR_NONE = 0;
constexpr DBIResult DBIERR_BOF = EngBOF;
constexpr DBIResult DBIERR_EOF = EngEOF;
constexpr DBIResult DBIERR_RECNOTFOUND = EngRecordNotFound;
constexpr DBIResult DBIERR_INVALIDHNDL = EngInvalidHandle;
constexpr DBIResult DBIERR_INVALIDPARAM = 9986;
constexpr DBIResult DBIERR_NOSUCHFILTER = 10051;
constexpr DBIResult DBIERR_NOTSUPPORTED = EngNotSupported;
constexpr DBIResult DBIERR_INVALIDFLDTYPE = EngInvalidFieldType;
constexpr DBIResult DBIERR_WRONGDRVTYPE = 15876;
constexpr DBIResult DBIERR_NOSUCHTABLE = EngNoSuchTable;
constexpr DBIResult DBIERR_GENERALSQL = EngGeneralSQL;
constexpr DBIResult DBIERR_QBESYNTAX = 11777;  // a QBE text the engine does not take

// Properties by number.
constexpr uint32_t curSOFTDELETEON = 0x00050009;     // show soft-deleted records
constexpr uint32_t dbASYNCSUPPORT = 0x04040000;      // asynchronous queries
constexpr uint32_t dbNATIVEHNDL = 0x04040003;        // the native connection
constexpr uint32_t dbQUOTECHAR = 0x0404000A;         // identifier quote
constexpr uint32_t stmtROWCOUNT = 0x00060014;        // rows the statement changed
constexpr uint32_t stmtLIVENESS = 0x00060021;        // live result asked for
constexpr uint32_t stmtBLANKS = 0x00060023;          // blanks read as zero
constexpr uint32_t stmtAUXTBLS = 0x00060026;         // auxiliary tables
constexpr uint32_t stmtCONSTRAINED = 0x00060031;     // constrained input

enum CMPBkMkRslt { CMPLESS = -1, CMPEQL = 0, CMPGTR = 1, CMPKEYEQL = 2 };

// What the engine tells of a cursor.
struct CURProps {
  String szName;              // the table (or "" for a query)
  String szTableType;         // "SQLITE"
  uint16_t iFields = 0;
  uint16_t iRecBufSize = 0;   // bytes of a record buffer
  uint16_t iBookMarkSize = 0;
  bool bBookMarkStable = true;  // bookmarks (rowids) survive changes
  int16_t iSeqNums = 1;        // 1: records have sequence numbers
  uint16_t iIndexes = 0;
  bool bSoftDeletes = false;   // SQLite deletes for good
  bool bProtected = false;     // no table passwords
  bool bUniDirectional = false;
  uint32_t iRecordCount = 0;   // the count before filters
};

// Of one record.
struct RECProps {
  uint32_t iSeqNum = 0;      // position from 1 in the cursor's order
  uint32_t iPhyRecNum = 0;   // the rowid
  bool bRecChanged = false;
  bool bSeqNumChanged = false;
  bool bDeleteFlag = false;  // soft delete: never, here
};

enum eXState { xsINACTIVE, xsACTIVE };
enum eXILType { xilDIRTYREAD, xilREADCOMMITTED, xilREPEATABLEREAD };
struct XInfo {
  eXState exState = xsINACTIVE;
  eXILType eXIL = xilREADCOMMITTED;
  uint16_t uNests = 0;
};

struct DBDesc {
  String szName, szText, szPhyName, szDbType;
};
struct DRVType {
  String szType, szText, szDbType;
  bool bTrueDb = true;
};

// An engine filter's callback: 1 lets the record through, 0 holds it
// back, -2 asks the engine to stop: the cursor operation then raises EAbort
// when the filter was added abortable (the record is only held back
// otherwise). While it runs, the dataset's fields read the record being
// filtered.
using pfGENFilter = Integer (*)(std::uintptr_t ClientData, TRecordBuffer RecBuf, Integer PhyRecNum);
constexpr Integer ABORT_FILTER = -2;

struct FILTERInfo {
  uint16_t iFilterId = 0;
  hDBIFilter hFilter = nullptr;
  std::uintptr_t iClientData = 0;
  uint16_t iPriority = 0;
  bool bCanAbort = false;
  bool bActive = false;
  pfGENFilter pfFilter = nullptr;
  String szExpression;
};

// Raises the error stack of Result as EDBEngineError (nothing for
// DBIERR_NONE).
void Check(DBIResult Result);
// Raises EDBEngineError for Result with the engine's message.
[[noreturn]] void DbiError(DBIResult Result);

// The engine's message for Result ("" when it has none).
DBIResult DbiGetErrorString(DBIResult Result, String& Message);
// Entry Index (from 1) of the last failed call's error stack: its code and
// message; code 0 past the end.
DBIResult DbiGetErrorEntry(uint16_t Index, DBIResult& ErrorCode, String& Message);

// --- cursors ---
DBIResult DbiGetCursorProps(hDBICur Cursor, CURProps& Props);
DBIResult DbiGetRecordCount(hDBICur Cursor, uint32_t& Count);
DBIResult DbiGetExactRecordCount(hDBICur Cursor, uint32_t& Count);
// Bookmarks of the dataset (TBookmark data); CMPKEYEQL when the records
// differ but their keys in the current order are equal.
DBIResult DbiCompareBookMarks(hDBICur Cursor, const TBookmark& Bookmark1, const TBookmark& Bookmark2,
                              CMPBkMkRslt& Result);
DBIResult DbiGetSeqNo(hDBICur Cursor, uint32_t& SeqNo);
DBIResult DbiSetToSeqNo(hDBICur Cursor, uint32_t SeqNo);
DBIResult DbiSetToBegin(hDBICur Cursor);
DBIResult DbiSetToEnd(hDBICur Cursor);
// Reads the current (next, prior) record the filters let through into
// RecBuf (may be null) and Props (may be null).
DBIResult DbiGetRecord(hDBICur Cursor, TRecordBuffer RecBuf, RECProps* Props);
DBIResult DbiGetNextRecord(hDBICur Cursor, TRecordBuffer RecBuf, RECProps* Props);
DBIResult DbiGetPriorRecord(hDBICur Cursor, TRecordBuffer RecBuf, RECProps* Props);
// Posted records are in the file at once: nothing is pending.
DBIResult DbiSaveChanges(hDBICur Cursor);
// Rebuilds the indexes of the cursor's table (REINDEX).
DBIResult DbiRegenIndexes(hDBICur Cursor);
// Packs the table's file (VACUUM; not inside a transaction).
DBIResult DbiPackTable(hDBIDb Db, hDBICur Cursor, const String& TableName, const String& DriverType, bool RegenIdx);
// A restructure: only packing means something over SQLite; passwords,
// protection, referential constraints and field changes answer
// DBIERR_NOTSUPPORTED (nothing is changed).
struct CRTblDesc {
  String szTblName;
  String szTblType;
  bool bPack = false;
  bool bProtected = false;
  String szPassword;
  uint16_t iRintCount = 0;
  uint16_t iFldCount = 0;
};
DBIResult DbiDoRestructure(hDBIDb Db, const CRTblDesc& Desc, bool Save);
// Clears the range of a TTable cursor.
DBIResult DbiResetRange(hDBICur Cursor);
// A second cursor over a copy of the rows of Cursor as they stand (ranges
// and filters of the source do not pass on); the clone's bookmarks are the
// source's. The copy takes no changes whatever ReadOnly says: a dataset on
// it is read-only. Closed with DbiCloseCursor; a
// dataset whose CreateHandle gives it takes its fields and rows.
DBIResult DbiCloneCursor(hDBICur Cursor, bool ReadOnly, bool UniDirectional, hDBICur& Clone);
// Moves Dest to the record Source stands on (found by its bookmark);
// DBIERR_RECNOTFOUND when Dest does not hold it. Dest is then told by the
// caller (Resync), as after any cursor move.
DBIResult DbiSetToCursor(hDBICur Dest, hDBICur Source);

// --- properties by number ---
// Integer-valued properties; dbQUOTECHAR answers the character's code.
DBIResult DbiGetProp(hDBIObj Object, uint32_t Prop, Int64& Value);
DBIResult DbiSetProp(hDBIObj Object, uint32_t Prop, Int64 Value);

// --- databases ---
DBIResult DbiGetTranInfo(hDBIDb Db, XInfo& Info);
DBIResult DbiGetDatabaseDesc(const String& Name, DBDesc& Desc);
DBIResult DbiGetDriverDesc(const String& DriverType, DRVType& Desc);
DBIResult DbiGetDirectory(hDBIDb Db, String& Directory);

// --- statements ---
// Runs Sql on the database; a statement with a result gives a cursor (an
// open read-only dataset, closed with DbiCloseCursor), otherwise *Cursor
// is null. Cursor may be null for statements without results.
DBIResult DbiQExecDirect(hDBIDb Db, const String& Sql, hDBICur* Cursor);
DBIResult DbiQAlloc(hDBIDb Db, hDBIStmt& Stmt);
// A statement of a query language: SQL, or QBE texts, which DbiQPrepare
// translates with QBEToSQL. Statements take the properties stmtLIVENESS,
// stmtAUXTBLS, stmtCONSTRAINED and stmtBLANKS (kept; answers are read-only
// and no auxiliary tables are made) and answer stmtROWCOUNT, the rows the
// last run changed.
enum DBIQryLang : uint16_t { qrylangQBE = 1, qrylangSQL = 2 };
DBIResult DbiQAlloc(hDBIDb Db, DBIQryLang Lang, hDBIStmt& Stmt);
// The SQL of a QBE text: "Query", optional "ANSWER:" lines, table
// skeletons ("Table | Field | ... |" and rows below it, one skeleton per
// block of lines), "EndQuery". A cell holds a check mark (Check: shown,
// without duplicates, sorted; CheckPlus: with duplicates; CheckDescending:
// sorted down), then conditions: "," joins with AND, OR within a
// condition; a value with an operator (= <> < > <= >=, NOT, LIKE), BLANK
// and NOT BLANK; numbers; bare texts, where ".." and "@" are wildcards;
// texts in double quotes, taken literally (\" and \\ inside); example
// elements (_name) join skeletons and compare fields.
// Rows of one skeleton are alternatives; a row marked Delete deletes.
// Anything else (CALC, aggregates, CheckGroup, INSERT, CHANGETO, SET,
// several rows over several tables) raises EDBEngineError DBIERR_QBESYNTAX.
String QBEToSQL(const String& Qbe);
DBIResult DbiQPrepare(hDBIStmt Stmt, const String& Sql);
DBIResult DbiQExec(hDBIStmt Stmt, hDBICur* Cursor);
DBIResult DbiQFree(hDBIStmt& Stmt);
DBIResult DbiCloseCursor(hDBICur& Cursor);

// --- catalogue lists ---
// Each gives a read-only cursor (closed with DbiCloseCursor; an engine
// dataset's CreateHandle may hand it back to take its rows).
// Tables and views: NAME, EXTENSION (""), TYPE ("TABLE" or "VIEW"), VIEW,
// SYSTEM. Mask is a file-style pattern (* and ?) on the name; System adds
// SQLite's own tables.
DBIResult DbiOpenTableList(hDBIDb Db, bool Extended, bool System, const String& Mask, hDBICur& Cursor);
// Fields of a table: FLDNUM (from 1), NAME, TYPE (the declared type),
// REQUIRED, KEY (position in the primary key, 0 for none), DEFAULT.
DBIResult DbiOpenFieldList(hDBIDb Db, const String& TableName, const String& DriverType, bool PhysTypes,
                           hDBICur& Cursor);
// Indexes of a table: NAME ("" for the primary index), PRIMARY, UNIQUE,
// KEYEXP (the fields, ";"-separated), FIELDS (their count).
DBIResult DbiOpenIndexList(hDBIDb Db, const String& TableName, const String& DriverType, hDBICur& Cursor);
// Referential constraints of a table: NAME, MASTER (the table referred
// to), FIELDS, MASTERFIELDS, UPDATE, DELETE (the rules).
DBIResult DbiOpenRintList(hDBIDb Db, const String& TableName, const String& DriverType, hDBICur& Cursor);
// The aliases of the current session: NAME, DBTYPE (the driver), PHYNAME
// (the PATH parameter).
DBIResult DbiOpenDatabaseList(hDBICur& Cursor);
// The drivers of the current session: NAME.
DBIResult DbiOpenDriverList(hDBICur& Cursor);
// SQLite keeps texts in UTF-8: one row, NAME "UTF8", DESCRIPTION, CODEPAGE
// 65001.
DBIResult DbiOpenLdList(hDBICur& Cursor);
// The files of the database's directory matching Mask (* ? [set]):
// FILENAME (without extension), EXTENSION (without the dot), SIZE.
DBIResult DbiOpenFileList(hDBIDb Db, const String& Mask, hDBICur& Cursor);
// Lists of what SQLite has none of are empty: data repositories (NAME,
// DESCRIPTION, DBNAME, TBLNAME), stored routines (NAME, OWNER, TYPE) and
// security entries of a table (NUM, PRIVTABLE, FAMRIGHTS, PASSWORD).
DBIResult DbiOpenRepositoryList(hDBICur& Cursor);
DBIResult DbiOpenSPList(hDBIDb Db, bool Extended, bool System, const String& Mask, hDBICur& Cursor);
// The SQL functions of the connection: NAME, TYPE (SCALAR, AGGREGATE,
// WINDOW).
DBIResult DbiOpenFunctionList(hDBIDb Db, Integer Options, hDBICur& Cursor);
// The one user of the engine, the program: USERNAME (the name it runs
// as), NETSESSION (the session's handle), PRIVATEDIR.
DBIResult DbiOpenUserList(hDBICur& Cursor);
DBIResult DbiOpenSecurityList(hDBIDb Db, const String& TableName, const String& DriverType, hDBICur& Cursor);
// The fields of a table with a check SQLite keeps: FLDNUM, NAME, REQUIRED,
// HASDEFVAL, DEFVAL.
DBIResult DbiOpenVchkList(hDBIDb Db, const String& TableName, const String& DriverType, hDBICur& Cursor);
// The objects stored with a table: NAME, TYPE (TABLE, VIEW, INDEX,
// TRIGGER), the table first.
DBIResult DbiOpenFamilyList(hDBIDb Db, const String& TableName, const String& DriverType, hDBICur& Cursor);

// --- field descriptors and in-memory tables ---
// Logical field types and subtypes of the engine.
enum : uint16_t {
  fldUNKNOWN = 0, fldZSTRING = 1, fldDATE = 2, fldBLOB = 3, fldBOOL = 4, fldINT16 = 5, fldINT32 = 6,
  fldFLOAT = 7, fldBCD = 8, fldBYTES = 9, fldTIME = 10, fldTIMESTAMP = 11, fldUINT16 = 12, fldUINT32 = 13,
  fldFLOATIEEE = 14, fldVARBYTES = 15, fldLOCKINFO = 16, fldCURSOR = 17, fldINT64 = 18, fldUINT64 = 19,
  fldADT = 20, fldARRAY = 21, fldREF = 22, fldTABLE = 23
};
enum : uint16_t {
  fldstNONE = 0, fldstMONEY = 21, fldstMEMO = 22, fldstBINARY = 23, fldstFMTMEMO = 24, fldstOLEOBJ = 25,
  fldstGRAPHIC = 26, fldstDBSOLEOBJ = 27, fldstTYPEDBINARY = 28, fldstAUTOINC = 29, fldstFIXED = 31,
  fldstUNICODE = 32, fldstHMEMO = 33, fldstHBINARY = 34
};
// The logical type and subtype of each framework field type (by ordinal).
extern const uint16_t FldTypeMap[];
extern const uint16_t FldSubTypeMap[];
constexpr int FldTypeMapSize = int(ftOraInterval) + 1;
// The framework field type of a logical type and subtype (ftUnknown: none).
TFieldType FieldTypeOfLogical(uint16_t FldType, uint16_t SubType);

struct FLDDesc {
  uint16_t iFldNum = 0;
  String szName;
  uint16_t iFldType = fldUNKNOWN;
  uint16_t iSubType = fldstNONE;
  int16_t iUnits1 = 0;  // size of texts and bytes; precision of BCD
  int16_t iUnits2 = 0;  // decimals of BCD
  bool bRequired = false;
};

// The field descriptors of an open cursor.
DBIResult DbiGetFieldDescs(hDBICur Cursor, std::vector<FLDDesc>& Fields);
// Logical to physical descriptors: the same here (SQLite keeps the
// declared types); checks that every type can be stored.
DBIResult DbiTranslateRecordStructure(const String& DriverType, const std::vector<FLDDesc>& Logical,
                                      std::vector<FLDDesc>& Physical);
// A table that lives in memory (SQLite's temporary store of the database's
// connection) while its cursor is open: DbiCloseCursor drops it. The
// cursor is writable: a dataset whose CreateHandle gives it edits it.
DBIResult DbiCreateInMemTable(hDBIDb Db, const String& Name, const std::vector<FLDDesc>& Fields, hDBICur& Cursor);
// Blanks RecBuf (a record buffer of the cursor's layout).
DBIResult DbiInitRecord(hDBICur Cursor, TRecordBuffer RecBuf);
// Whether field FieldNo (from 1) of RecBuf is blank.
DBIResult DbiGetField(hDBICur Cursor, uint16_t FieldNo, TRecordBuffer RecBuf, bool& IsBlank);
// Adds RecBuf to the cursor's table.
DBIResult DbiAppendRecord(hDBICur Cursor, TRecordBuffer RecBuf);

// --- callbacks ---
// Registered for the current session (Sessions()->CurrentSession(), else
// the default session); a null function unregisters.
enum CBType : uint16_t { cbQRYPROGRESS = 4, cbGENPROGRESS = 23, cbTRACE = 27 };
enum CBRType : uint16_t { cbrUSEDEF = 0, cbrCONTINUE = 1, cbrABORT = 2 };
using pfDBICallBack = CBRType (*)(CBType Type, std::uintptr_t ClientData, void* CbInfo);
// What the callbacks are handed (CbInfo points to one of these):
// cbGENPROGRESS while a batch move runs (the percentage, -1 with a
// message); cbrABORT stops the move, which then leaves the destination as
// it was and raises.
struct CBPROGRESSDesc {
  int16_t iPercentDone = 0;
  String szMsg;
};
// cbQRYPROGRESS every so many steps of a running SQLite statement; SQLite
// does not know the count of records ahead, so only the records done are
// counted (totRecs 0). cbrABORT interrupts the statement (its call raises
// SQLite's "interrupted").
struct CBQRYPROGRESSDesc {
  uint16_t stepsInQry = 1;
  uint16_t stepsCompleted = 0;
  uint32_t totRecs = 0;
  uint32_t numRecs = 0;
};
// cbTRACE for each statement SQLite runs (category 2, executing) when the
// database's or its session's TraceFlags hold tfQExecute.
struct TRACEDesc {
  uint32_t eTraceCat = 0;  // 1 << the framework's trace flag
  String pszTrace;
};
DBIResult DbiRegisterCallBack(hDBICur Cursor, CBType Type, std::uintptr_t ClientData, uint16_t BufLen, void* Buf,
                              pfDBICallBack Callback);
DBIResult DbiGetCallBack(hDBICur Cursor, CBType Type, std::uintptr_t& ClientData, uint16_t& BufLen, void*& Buf,
                         pfDBICallBack& Callback);

// --- filters ---
// Adds a filter to the cursor: an expression (Expression not empty) or a
// callback. Filters of one cursor run by priority (lowest first); a new
// filter is inactive until DbiActivateFilter.
DBIResult DbiAddFilter(hDBICur Cursor, std::uintptr_t ClientData, uint16_t Priority, bool CanAbort,
                       const String& Expression, TFilterOptions Options, pfGENFilter Callback, hDBIFilter& Filter);
// Filter null: every filter of the cursor.
DBIResult DbiDropFilter(hDBICur Cursor, hDBIFilter Filter);
DBIResult DbiActivateFilter(hDBICur Cursor, hDBIFilter Filter);
DBIResult DbiDeactivateFilter(hDBICur Cursor, hDBIFilter Filter);
// Filter null: the filter numbered FilterId (from 1), else SeqNo (from 1).
DBIResult DbiGetFilterInfo(hDBICur Cursor, hDBIFilter Filter, uint16_t FilterId, uint16_t SeqNo, FILTERInfo& Info);

}  // namespace vcl
