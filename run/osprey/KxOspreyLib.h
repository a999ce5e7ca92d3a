// Typed use of the database server's client library: errors, parameter
// blocks, descriptor areas of results and parameters, the record cache and
// the date and time codecs.
#pragma once

#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "KxOspreyBase.h"
#include "KxOspreyConst.h"
#include "KxOspreyError.h"
#include "Variants.h"

namespace kx {

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------
class EOspreyError : public Exception {
  VCL_DECLARE_CLASS(EOspreyError, Exception)
 public:
  using Exception::Exception;
  EOspreyError() = default;
  Integer ErrorCode = 0;
  Integer SQLCode = 0;
  Exception* Clone() const override { return new EOspreyError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

class EOspreyException : public EOspreyError {
  VCL_DECLARE_CLASS(EOspreyException, EOspreyError)
 public:
  using EOspreyError::EOspreyError;
  EOspreyException() = default;
  Integer Number = 0;
  Exception* Clone() const override { return new EOspreyException(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

#define KX_OSPREY_FACILITY_ERROR(Name_)                                   \
  class Name_ : public EOspreyError {                                     \
    VCL_DECLARE_CLASS(Name_, EOspreyError)                                \
   public:                                                                \
    using EOspreyError::EOspreyError;                                     \
    Name_() = default;                                                    \
    Exception* Clone() const override { return new Name_(*this); }       \
    [[noreturn]] void Raise() const override { throw *this; }             \
  };
KX_OSPREY_FACILITY_ERROR(EOspreyGFixError)
KX_OSPREY_FACILITY_ERROR(EOspreyDSQLError)
KX_OSPREY_FACILITY_ERROR(EOspreyDynError)
KX_OSPREY_FACILITY_ERROR(EOspreyGBakError)
KX_OSPREY_FACILITY_ERROR(EOspreyGSecError)
KX_OSPREY_FACILITY_ERROR(EOspreyLicenseError)
KX_OSPREY_FACILITY_ERROR(EOspreyGStatError)
#undef KX_OSPREY_FACILITY_ERROR

VCL_DECLARE_EXCEPTION(EOspreyConvertError, Exception)

class EOspreyParser : public Exception {
  VCL_DECLARE_CLASS(EOspreyParser, Exception)
 public:
  EOspreyParser() = default;
  EOspreyParser(Integer ALine, Integer AColumn);
  Integer Line = 0;
  Integer Column = 0;
  Exception* Clone() const override { return new EOspreyParser(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

// Class reference of EOspreyException and its descendants: raises an
// exception of the class with the message, codes and number of Data.
using EOspreyExceptionClass = void (*)(const EOspreyException& Data);
template <class E>
[[noreturn]] void RaiseOspreyException(const EOspreyException& Data) {
  E X(Data.Message());
  X.ErrorCode = Data.ErrorCode;
  X.SQLCode = Data.SQLCode;
  X.Number = Data.Number;
  throw X;
}

// ---------------------------------------------------------------------------
// Parameter blocks and character sets
// ---------------------------------------------------------------------------
enum TParamType { prNone, prByte, prCard, prStrg, prIgno };
struct TDPBInfo {
  const char* Name;
  TParamType ParamType;
};
// Indexed by parameter code; entry 0 is unused.
extern const TDPBInfo DPBInfos[68];

enum TCharacterSet {
  csNONE, csASCII, csBIG_5, csCYRL, csDOS437, csDOS850, csDOS852, csDOS857, csDOS860,
  csDOS861, csDOS863, csDOS865, csEUCJ_0208, csGB_2312, csISO8859_1, csISO8859_2,
  csKSC_5601, csNEXT, csOCTETS, csSJIS_0208, csUNICODE_FSS, csWIN1250, csWIN1251,
  csWIN1252, csWIN1253, csWIN1254,
  // The sets Firebird 3 adds.
  csUTF8, csWIN1255, csWIN1256, csWIN1257, csWIN1258, csDOS737, csDOS775, csDOS858, csDOS862,
  csDOS864, csDOS866, csDOS869, csISO8859_3, csISO8859_4, csISO8859_5, csISO8859_6, csISO8859_7,
  csISO8859_8, csISO8859_9, csISO8859_13, csKOI8R, csKOI8U, csTIS620, csGBK, csCP943C, csGB18030
};
constexpr int CharacterSetCount = int(csGB18030) + 1;
extern const char* const CharacterSetStr[CharacterSetCount];

// Builds a database parameter block from name=value entries separated by
// Delimiter. Unknown names, values that do not fit and texts over 255 bytes
// raise instead of being dropped or cut.
String CreateDBParams(const String& Params, Char Delimiter);
TCharacterSet StrToCharacterSet(const String& CharacterSet);

// ---------------------------------------------------------------------------
// Dates and times
// ---------------------------------------------------------------------------
Integer EncodeSQLDate(SmallInt Year, Word Month, Word Day);
Integer EncodeSQLDate(TDateTime Value);
// Days since 1899-12-30; "Cast error." when the day number leaves 32 bits.
Integer EncodeSQLDateFromDays(Int64 DayCount);
void DecodeSQLDate(Integer Value, SmallInt& Year, Word& Month, Word& Day);
TDateTime DecodeSQLDate(Integer Value);
Integer DecodeSQLDateDays(Integer Value);  // days since 1899-12-30
ISC_TIMESTAMP EncodeTimeStamp(TDateTime Value);
ISC_TIMESTAMP EncodeTimeStampFromDays(Int64 DayCount);
ISC_TIMESTAMP EncodeTimeStampFromTime(Cardinal Time);
TDateTime DecodeTimeStamp(const ISC_TIMESTAMP& Value);
struct TTimeStampParts {
  Integer Date;  // days since 1 January of year 1, plus 1
  Integer Time;  // milliseconds of the day
};
TTimeStampParts DecodeTimeStampParts(const ISC_TIMESTAMP& Value);
void EncodeSQLTime(Word Hours, Word Minutes, Word Seconds, Cardinal Fractions, Cardinal& Result);
void DecodeSQLTime(Cardinal Value, Word& Hours, Word& Minutes, Word& Seconds, Cardinal& Fractions);

// ---------------------------------------------------------------------------
// Descriptor areas
// ---------------------------------------------------------------------------
enum TOspreyFieldType {
  uftUnKnown, uftNumeric, uftChar, uftVarchar, uftCstring, uftSmallint, uftInteger, uftQuad,
  uftFloat, uftDoublePrecision, uftTimestamp, uftBlob, uftBlobId, uftDate, uftTime, uftInt64,
  uftBoolean  // Firebird 3
};

constexpr int16_t SQL_VARYING = 448, SQL_TEXT = 452, SQL_DOUBLE = 480, SQL_FLOAT = 482,
                  SQL_LONG = 496, SQL_SHORT = 500, SQL_TIMESTAMP = 510, SQL_BLOB = 520,
                  SQL_D_FLOAT = 530, SQL_ARRAY = 540, SQL_QUAD = 550, SQL_TYPE_TIME = 560,
                  SQL_TYPE_DATE = 570, SQL_INT64 = 580, SQL_BOOLEAN = 32764;

extern const Int64 ScaleDivisor[19];  // indexed by -scale (1..18)
extern const GDS_QUAD QuadNull;
using TScale = Integer;  // 1..18

class TSQLDA : public TObject {
  VCL_DECLARE_CLASS(TSQLDA, TObject)
 public:
  TSQLDA() = default;
  ~TSQLDA() override;

  void CheckRange(Word Index) const;
  XSQLDA* GetPointer() const { return FXSQLDA; }
  XSQLVAR& Var(Word Index) const { return FXSQLDA->sqlvar[Index]; }

  String GetSqlName(Word Index) const;
  String GetRelName(Word Index) const;
  String GetOwnName(Word Index) const;
  String GetAliasName(Word Index) const;
  bool GetIsNull(Word Index) const;
  bool GetIsNullable(Word Index) const;
  Word GetSQLType(Word Index) const;
  Word GetSQLLen(Word Index) const;
  bool GetIsBlob(Word Index) const;
  bool GetIsNumeric(Word Index) const;
  virtual TOspreyFieldType GetFieldType(Word Index) const;

  Double GetAsDouble(Word Index) const;
  Single GetAsSingle(Word Index) const;
  TDateTime GetAsDateTime(Word Index) const;
  Currency GetAsCurrency(Word Index) const;
  Int64 GetAsInt64(Word Index) const;
  Integer GetAsInteger(Word Index) const;
  SmallInt GetAsSmallint(Word Index) const;
  Integer GetAsDate(Word Index) const;
  Cardinal GetAsTime(Word Index) const;
  bool GetAsBoolean(Word Index) const;
  virtual String GetAsString(Word Index) const;
  virtual WideString GetAsWideString(Word Index) const;
  virtual Variant GetAsVariant(Word Index) const;
  GDS_QUAD GetAsQuad(Word Index) const;

  void DecodeString(Word Code, Word Index, String& Str) const;
  void DecodeWideString(Word Code, Word Index, WideString& Str) const;

  Word GetFieldCount() const { return Word(FXSQLDA->sqln); }
  Word GetAllocatedFields() const { return Word(FXSQLDA->sqln); }
  Word GetActualFields() const { return Word(FXSQLDA->sqld); }
  void SetAllocatedFields(Word Fields);

  virtual Word GetFieldIndex(const String& Name) const;

  Double GetByNameAsDouble(const String& Name) const { return GetAsDouble(GetFieldIndex(Name)); }
  Single GetByNameAsSingle(const String& Name) const { return GetAsSingle(GetFieldIndex(Name)); }
  TDateTime GetByNameAsDateTime(const String& Name) const { return GetAsDateTime(GetFieldIndex(Name)); }
  Currency GetByNameAsCurrency(const String& Name) const { return GetAsCurrency(GetFieldIndex(Name)); }
  Int64 GetByNameAsInt64(const String& Name) const { return GetAsInt64(GetFieldIndex(Name)); }
  Integer GetByNameAsInteger(const String& Name) const { return GetAsInteger(GetFieldIndex(Name)); }
  SmallInt GetByNameAsSmallint(const String& Name) const { return GetAsSmallint(GetFieldIndex(Name)); }
  Integer GetByNameAsDate(const String& Name) const { return GetAsDate(GetFieldIndex(Name)); }
  Cardinal GetByNameAsTime(const String& Name) const { return GetAsTime(GetFieldIndex(Name)); }
  bool GetByNameAsBoolean(const String& Name) const { return GetAsBoolean(GetFieldIndex(Name)); }
  String GetByNameAsString(const String& Name) const { return GetAsString(GetFieldIndex(Name)); }
  WideString GetByNameAsWideString(const String& Name) const { return GetAsWideString(GetFieldIndex(Name)); }
  Variant GetByNameAsVariant(const String& Name) const { return GetAsVariant(GetFieldIndex(Name)); }
  GDS_QUAD GetByNameAsQuad(const String& Name) const { return GetAsQuad(GetFieldIndex(Name)); }
  bool GetByNameIsNull(const String& Name) const { return GetIsNull(GetFieldIndex(Name)); }
  bool GetByNameIsNullable(const String& Name) const { return GetIsNullable(GetFieldIndex(Name)); }
  bool GetByNameIsBlob(const String& Name) const { return GetIsBlob(GetFieldIndex(Name)); }
  bool GetByNameIsNumeric(const String& Name) const { return GetIsNumeric(GetFieldIndex(Name)); }

 protected:
  // Allocates (or resizes) the area to Fields entries; new bytes are zero.
  void ResizeArea(Word Fields);
  XSQLDA* FXSQLDA = nullptr;
  size_t FAreaBytes = 0;  // the block behind FXSQLDA
};

// ---------------------------------------------------------------------------
// Record cache
// ---------------------------------------------------------------------------
class TMemoryPool : public TObject {
  VCL_DECLARE_CLASS(TMemoryPool, TObject)
 public:
  TMemoryPool(Integer ItemSize, Integer ItemsInPage);
  ~TMemoryPool() override;
  void* New();
  void Dispose(void*& Item);
  void AddPage();
  void CleanFreeList(void* Page);
  Integer RemoveUnusedPages();
  Integer PageCount() const;
  Integer PageUsageCount(Integer Index) const;
  Integer GetCount() const { return Integer(FItems.size()); }
  void* GetItems(Integer Index) const;
  Integer ItemSize() const { return FItemSize; }
  Integer ItemsInPage() const { return FItemsInPage; }
  Cardinal PageSize() const { return FPageSize; }

 private:
  Integer FItemSize;
  Integer FItemsInPage;
  Cardinal FPageSize;
  char* FPageList = nullptr;
  char* FFreeList = nullptr;
  std::vector<void*> FItems;
};

// One blob column's value beside a row.
struct TBlobSlot {
  Cardinal Size;
  void* Data;
};

class TSQLResult : public TSQLDA {
  VCL_DECLARE_CLASS(TSQLResult, TSQLDA)
 public:
  TSQLResult() : TSQLResult(0, false, false, 1000) {}
  TSQLResult(SmallInt Fields, bool CachedFetch, bool FetchBlobs, Cardinal BufferChunks);
  ~TSQLResult() override;

  void AllocateDataBuffer();
  Integer AddCurrentRecord();
  void ClearRecords();
  void GetRecord(Integer Index);
  Integer GetRecordCount() const;
  Integer GetCurrentRecord() const;
  bool GetEof() const;
  bool GetBof() const;
  String GetUniqueRelationName() const;

  void ReadBlob(Word Index, String& Str) const;
  void ReadBlob(Word Index, TStream* Stream) const;
  void ReadBlob(Word Index, Variant& Value) const;
  void ReadBlob(Word Index, WideString& Str) const;
  void ReadBlob(Word Index, void* Data) const;
  Cardinal GetBlobSize(Word Index) const;
  void ReadBlob(const String& Name, void* Data) const { ReadBlob(GetFieldIndex(Name), Data); }
  void ReadBlob(const String& Name, WideString& Str) const { ReadBlob(GetFieldIndex(Name), Str); }
  void ReadBlob(const String& Name, String& Str) const { ReadBlob(GetFieldIndex(Name), Str); }
  void ReadBlob(const String& Name, TStream* Stream) const { ReadBlob(GetFieldIndex(Name), Stream); }
  void ReadBlob(const String& Name, Variant& Value) const { ReadBlob(GetFieldIndex(Name), Value); }
  Word GetBlobIndex(Word Index) const;
  // The blob column list (entry numbers of blob columns kept beside each row).
  const std::vector<Word>& BlobColumns() const { return FBlobArray; }
  // Slot of blob column position Pos in the current record buffer.
  TBlobSlot& BlobSlot(Word Pos) const;
  void FreeBlobs(void* Record) const;

  void SaveToStream(TStream* Stream) const;
  void LoadFromStream(TStream* Stream);

  String GetAsString(Word Index) const override;
  WideString GetAsWideString(Word Index) const override;
  Variant GetAsVariant(Word Index) const override;

  bool CachedFetch() const { return FCachedFetch; }
  bool FetchBlobs() const { return FFetchBlobs; }
  Cardinal BufferChunks() const { return FBufferChunks; }
  Cardinal RecordLength() const { return FDataBufferLength; }
  void* DataBuffer() const { return FDataBuffer; }
  bool EndOfData() const { return FEndOfData; }
  void SetEndOfData(bool V) { FEndOfData = V; }
  const TMemoryPool* Records() const { return FMemoryPool; }

 private:
  const TBlobSlot& SlotOf(Word Index) const;
  TMemoryPool* FMemoryPool = nullptr;
  bool FCachedFetch;
  bool FFetchBlobs;
  char* FDataBuffer = nullptr;
  char* FBlobsIndex = nullptr;
  Cardinal FDataBufferLength = 0;
  std::vector<Word> FBlobArray;
  Integer FCurrentRecord = -1;
  Cardinal FBufferChunks;
  bool FEndOfData = false;
};

// ---------------------------------------------------------------------------
// Statement parameters
// ---------------------------------------------------------------------------
class TSQLParams : public TSQLDA {
  VCL_DECLARE_CLASS(TSQLParams, TSQLDA)
 public:
  TSQLParams();
  ~TSQLParams() override;

  String Parse(const String& SQL);
  Word AddField(const String& Name);
  void AddFieldType(const String& Name, TOspreyFieldType FieldType, TScale Scale = 1, Byte Precision = 0);
  void SetFieldType(Word Index, Integer Size, SmallInt Code, SmallInt Scale);
  // Index takes the server's description of its statement's input (Size,
  // Code, Scale): as SetFieldType when no value typed it yet; and a
  // parameter a value typed as an integer, holding 0, 1 or null, becomes a
  // BOOLEAN when the server describes one (Firebird takes no number for a
  // BOOLEAN), its value kept. Any other typed parameter stays as it is.
  void TakeDescription(Word Index, Integer Size, SmallInt Code, SmallInt Scale);
  // Whether SetAsBoolean typed a parameter that has taken no description
  // since: only the server's description tells a BOOLEAN from a number.
  bool HoldsUndescribedTruths() const;
  bool FindParam(const String& Name, Word& Index) const;
  Word GetFieldIndex(const String& Name) const override;
  String GetFieldName(Word Index) const;
  TOspreyFieldType GetFieldType(Word Index) const override;
  void Clear();
  Word ParamCount() const { return FParamCount; }
  Word GetIdentifier(Word Index) const;
  bool GetUntyped(Word Index) const;

  void SetIsNull(Word Index, bool Value);
  void SetAsQuad(Word Index, const GDS_QUAD& Value);
  void SetAsDateTime(Word Index, TDateTime Value);
  void SetAsDate(Word Index, Integer Value);
  void SetAsTime(Word Index, Cardinal Value);
  void SetAsBoolean(Word Index, bool Value);
  void SetAsInteger(Word Index, Integer Value);
  void SetAsSingle(Word Index, Single Value);
  void SetAsSmallint(Word Index, SmallInt Value);
  void SetAsString(Word Index, const String& Value);
  void SetAsWideString(Word Index, const WideString& Value);
  void SetAsInt64(Word Index, Int64 Value);
  void SetAsDouble(Word Index, Double Value);
  void SetAsCurrency(Word Index, Currency Value);

  void SetByNameAsBoolean(const String& Name, bool Value) { SetAsBoolean(ByName(Name), Value); }
  void SetByNameAsDate(const String& Name, Integer Value) { SetAsDate(ByName(Name), Value); }
  void SetByNameAsCurrency(const String& Name, Currency Value) { SetAsCurrency(ByName(Name), Value); }
  void SetByNameAsDateTime(const String& Name, TDateTime Value) { SetAsDateTime(ByName(Name), Value); }
  void SetByNameAsDouble(const String& Name, Double Value) { SetAsDouble(ByName(Name), Value); }
  void SetByNameAsInt64(const String& Name, Int64 Value) { SetAsInt64(ByName(Name), Value); }
  void SetByNameAsInteger(const String& Name, Integer Value) { SetAsInteger(ByName(Name), Value); }
  void SetByNameAsQuad(const String& Name, const GDS_QUAD& Value) { SetAsQuad(ByName(Name), Value); }
  void SetByNameAsSingle(const String& Name, Single Value) { SetAsSingle(ByName(Name), Value); }
  void SetByNameAsSmallint(const String& Name, SmallInt Value) { SetAsSmallint(ByName(Name), Value); }
  void SetByNameAsString(const String& Name, const String& Value) { SetAsString(ByName(Name), Value); }
  void SetByNameAsWideString(const String& Name, const WideString& Value) { SetAsWideString(ByName(Name), Value); }
  void SetByNameIsNull(const String& Name, bool Value) { SetIsNull(ByName(Name), Value); }

  void EncodeString(SmallInt Code, Word Index, const String& Str);
  void EncodeWideString(SmallInt Code, Word Index, const WideString& Str);

 private:
  struct TParamInfo {
    bool Untyped = true;
    Word Identifier = 0;
    String Name;
    bool TypedByTruth = false;  // typed by SetAsBoolean, no description taken since
  };
  Word ByName(const String& Name) const;
  // Every other entry of Index's identifier takes Index's settings.
  void ShareSettings(Word Index);
  void StoreBytes(Word Index, const void* Bytes, Integer Size, Integer Current);
  void StoreFloat(Word Index, Extended Value);
  // The setters: type an untyped parameter by (Size, Code), convert, store.
  void SetFloatLike(Word Index, Extended Value, Integer Size, SmallInt Code);
  void SetIntegerLike(Word Index, Int64 N, Integer Kind, Integer Size, SmallInt Code);
  void StoreInteger(Word Index, Int64 Value);
  void MarkNotNull(Word Index);
  std::vector<TParamInfo> FInfo;
  Word FParamCount = 0;
  // Each name (in ASCII capitals) to its first entry, and each identifier
  // (less one) to all its entries: lookups and shared settings cost what
  // the occurrences cost, not a walk of the whole area.
  std::unordered_map<String, Word> FFirstByName;
  std::vector<std::vector<Word>> FOccurrences;
};

// ---------------------------------------------------------------------------
// The typed client
// ---------------------------------------------------------------------------
enum TOspreyStatementType {
  stSelect, stInsert, stUpdate, stDelete, stDDL, stGetSegment, stPutSegment, stExecProcedure,
  stStartTrans, stCommit, stRollback, stSelectForUpdate, stSetGenerator
};

class TOspreyLibrary;
using TOnConnectionLost = TEvent<void(TOspreyLibrary* Lib)>;
using TOnGetDBExceptionClass = TEvent<void(Integer Number, EOspreyExceptionClass& Excep)>;

class TOspreyLibrary : public TOspreyBaseLibrary {
  VCL_DECLARE_CLASS(TOspreyLibrary, TOspreyBaseLibrary)
 public:
  TOspreyLibrary();

  ISC_STATUS StatusVector[ISC_STATUS_LENGTH] = {};
  TOnConnectionLost OnConnectionLost;
  TOnGetDBExceptionClass OnGetDBExceptionClass;
  bool RaiseOnError = true;

  void CheckOspreyApiCall(ISC_STATUS Status);
  String ErrInterprete();
  Integer ErrSqlcode();
  String ErrSQLInterprete(SmallInt SQLCode);

  void AttachDatabase(const String& FileName, isc_db_handle& DbHandle, const String& Params, Char Sep);
  void DetachDatabase(isc_db_handle& DbHandle);
  void TransactionStart(isc_tr_handle& TraHandle, isc_db_handle& DbHandle, const String& TPB = String());
  void TransactionStartMultiple(isc_tr_handle& TraHandle, SmallInt DBCount, TISCTEB* Vector);
  void TransactionCommit(isc_tr_handle& TraHandle);
  void TransactionRollback(isc_tr_handle& TraHandle);
  void TransactionCommitRetaining(isc_tr_handle& TraHandle);
  void TransactionRollbackRetaining(isc_tr_handle& TraHandle);
  void TransactionPrepare(isc_tr_handle& TraHandle);

  void DSQLExecuteImmediate(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, const String& Statement,
                            Word Dialect, TSQLDA* Sqlda = nullptr);
  void DSQLExecuteImmediate(const String& Statement, Word Dialect, TSQLDA* Sqlda = nullptr);
  void DSQLExecImmed2(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, const String& Statement,
                      Word Dialect, TSQLDA* InSqlda, TSQLDA* OutSqlda);
  void DSQLAllocateStatement(isc_db_handle& DbHandle, isc_stmt_handle& StmtHandle);
  TOspreyStatementType DSQLPrepare(isc_tr_handle& TraHandle, isc_stmt_handle& StmtHandle,
                                   const String& Statement, Word Dialect, TSQLResult* Sqlda = nullptr);
  void DSQLDescribe(isc_stmt_handle& StmtHandle, Word Dialect, TSQLResult* Sqlda);
  void DSQLDescribeBind(isc_stmt_handle& StmtHandle, Word Dialect, TSQLDA* Sqlda);
  void DSQLExecute(isc_tr_handle& TraHandle, isc_stmt_handle& StmtHandle, Word Dialect,
                   TSQLParams* Sqlda = nullptr);
  void DSQLExecute2(isc_tr_handle& TraHandle, isc_stmt_handle& StmtHandle, Word Dialect,
                    TSQLParams* InSqlda, TSQLResult* OutSqlda);
  bool DSQLFetch(isc_stmt_handle& StmtHandle, Word Dialect, TSQLResult* Sqlda);
  bool DSQLFetchWithBlobs(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, isc_stmt_handle& StmtHandle,
                          Word Dialect, TSQLResult* Sqlda);
  // Reads the blobs of the row the result area holds (fetched, or the
  // outputs of an executed procedure) and, with CachedFetch, keeps the row.
  void ReadRowBlobs(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, TSQLResult* Sqlda);
  void DSQLFreeStatement(isc_stmt_handle& StmtHandle, Word Option);
  void DSQLSetCursorName(isc_stmt_handle& StmtHandle, const String& Cursor);
  void DSQLInfo(isc_stmt_handle& StmtHandle, const std::vector<Byte>& Items, String& Buffer);
  String DSQLInfoPlan(isc_stmt_handle& StmtHandle);
  TOspreyStatementType DSQLInfoStatementType(isc_stmt_handle& StmtHandle);
  Cardinal DSQLInfoRowsAffected(isc_stmt_handle& StmtHandle, TOspreyStatementType StatementType);
  void DDLExecute(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, const String& DDL);

  ISC_ARRAY_DESC ArrayLookupBounds(isc_db_handle& DbHandle, isc_tr_handle& TraHandle,
                                   const String& RelationName, const String& FieldName);
  void ArrayGetSlice(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, GDS_QUAD ArrayId,
                     ISC_ARRAY_DESC& Desc, void* DestArray, Integer& SliceSize);
  void ArrayPutSlice(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, GDS_QUAD& ArrayId,
                     ISC_ARRAY_DESC& Desc, void* SourceArray, Integer& SliceSize);
  void ServiceAttach(const String& ServiceName, isc_svc_handle& SvcHandle, const String& Spb);
  void ServiceDetach(isc_svc_handle& SvcHandle);
  void ServiceQuery(isc_svc_handle& SvcHandle, const String& SendSpb, const String& RequestSpb,
                    String& Buffer);
  void ServiceStart(isc_svc_handle& SvcHandle, const String& Spb);

  void BlobOpen(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, isc_blob_handle& BlobHandle,
                GDS_QUAD BlobId, const String& BPB = String());
  GDS_QUAD BlobCreate(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, isc_blob_handle& BlobHandle,
                      const String& BPB = String());
  void BlobClose(isc_blob_handle& BlobHandle);
  bool BlobGetSegment(isc_blob_handle& BlobHandle, Word& Length, Cardinal BufferLength, void* Buffer);
  void BlobWriteSegment(isc_blob_handle& BlobHandle, Cardinal BufferLength, const void* Buffer);
  void BlobWriteString(isc_blob_handle& BlobHandle, const String& Str);
  void BlobWriteStream(isc_blob_handle& BlobHandle, TStream* Stream);
  void BlobSize(isc_blob_handle& BlobHandle, Cardinal& Size);
  void BlobMaxSegment(isc_blob_handle& BlobHandle, Cardinal& Size);
  void BlobInfo(isc_blob_handle& BlobHandle, Cardinal& NumSegments, Cardinal& MaxSegment,
                Cardinal& TotalLength, Byte& BlobType);
  void BlobDefaultDesc(ISC_BLOB_DESC& Desc, const String& RelationName, const String& FieldName);
  void BlobSaveToStream(isc_blob_handle& BlobHandle, TStream* Stream);
  void BlobReadString(isc_blob_handle& BlobHandle, String& Str);
  String BlobReadString(isc_blob_handle& BlobHandle);
  void BlobReadBuffer(isc_blob_handle& BlobHandle, Cardinal& Size, void*& Buffer);
  void BlobReadSizedBuffer(isc_blob_handle& BlobHandle, void* Buffer);
  void BlobReadSizedBuffer(isc_blob_handle& BlobHandle, void* Buffer, Cardinal MaxSize);
  void BlobReadVariant(isc_blob_handle& BlobHandle, Variant& Value);
  // Opens the blob BlobId, reads it whole into Str by the length its
  // information gives and closes it, under one hold of the lock. A failing
  // open or read raises (the blob is closed first); a failing close after a
  // complete read is not reported. Str keeps its room from read to read.
  void BlobReadWhole(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, const GDS_QUAD& BlobId, String& Str);
  // How many blobs this binding has asked the server to open for reading
  // since it was made.
  Cardinal BlobsOpened();
  BSTREAM* StreamBlobOpen(GDS_QUAD& BlobId, isc_db_handle& DbHandle, isc_tr_handle& TraHandle, Char Mode);
  Integer StreamBlobClose(BSTREAM* Stream);
  Word GetSegmentSize();
  void SetSegmentSize(Word Value);

 private:
  // One isc_dsql_fetch into Sqlda's area; its status. The caller holds the
  // lock, so that the status is still the fetch's when it is read.
  ISC_STATUS FetchInto(isc_stmt_handle& StmtHandle, Word Dialect, TSQLResult* Sqlda);
  // For a fetch status other than 0: whether it ended the rows (no more
  // rows, or a failure that raised nothing); raises failures.
  bool FetchEnded(ISC_STATUS Status, TSQLResult* Sqlda);
  // Raises a clear error instead of calling through a null entry point.
  void CheckLoaded() const;
  // Value of info item Item in a reply of the client library's info calls.
  static bool InfoValue(const char* Reply, Integer Length, Byte Item, Int64& Value);
  // The value of Item in an information reply; raises when the reply lacks it.
  static Int64 InfoItem(const char* Reply, Integer Length, Byte Item);
  // Total length of an open blob.
  Cardinal BlobTotalLength(isc_blob_handle& BlobHandle);
  // Reads the blob into Target (Capacity bytes at most); returns the bytes
  // read. A read that stops making progress is reported as a failed call
  // (see BlobStalled); with errors switched off Failed is then set, as it
  // is when the client library fails a segment read.
  Cardinal BlobReadInto(isc_blob_handle& BlobHandle, char* Target, Cardinal Capacity, bool& Failed);
  // Reports a blob read that stopped making progress as every failed call
  // is reported: the status vector holds the failure (its text as the one
  // argument), and it is raised unless RaiseOnError is off.
  void BlobStalled(const String& Blob, Cardinal Read, Cardinal Total);
  String FStalledText;  // the text the status vector points at after a stalled read
  Word FSegmentSize = 16384;
  Cardinal FBlobsOpened = 0;
};

// Default file name of the client library.
String GetClientLibrary();

}  // namespace kx
