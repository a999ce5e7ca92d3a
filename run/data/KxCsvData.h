// A dataset over a delimited text file, with the text format's row and
// column records and the routines that parse, edit and print rows, convert
// dates and times and keep a ring of backup copies.
//
// The file: an optional header line (column names, or the full field
// definition "Name:type,...") and one line per row, values separated by the
// separator character. Values holding the separator, a quote or a line
// break are enquoted with doubled quotes and "\r"/"\n" escapes; numbers are
// written and read with '.' as the decimal separator whatever the locale;
// date-times are "yyyy-mm-dd hh:nn:ss" or hexadecimal seconds since 1970.
// A data line holds at most 2046 characters and 120 columns. The file is
// read whole into memory when the dataset opens and written whole (after
// the backups) when it is flushed or closed.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "Classes.h"
#include "db/DB.h"
#include "KxCsvParse.h"
#include "KxDataConst.h"

namespace kx {
using namespace vcl;

// ===========================================================================
// Limits and records
// ===========================================================================

// Columns a row may hold.
constexpr Integer KxCsvMaxColumns = 120;
// Characters of a row's text the parser accepts (the 2048th is refused).
constexpr Integer KxCsvMaxRowText = 2048;
// Characters of one data line of a file; longer lines are refused, and an
// edit that would make a row longer is refused too, so that every file the
// dataset writes can be read again.
constexpr Integer KxCsvMaxLineLength = 2046;
// The column marker that ends a row's marker list.
constexpr Word KxCsvEndMarker = 0xFFFF;
constexpr Word KxCsvDirtyBit = 0x8000;

// Column kinds, by the type character of the field definition.
enum TKxCsvColumnFlag {
  kcsvNull, kcsvString, kcsvNumeric, kcsvAsciiDateTime, kcsvGMTDateTime, kcsvTZDateTime,
  kcsvAsciiDate, kcsvAsciiTime
};
VCL_DECLARE_ENUM(TKxCsvColumnFlag)

// One row: the line's text with the offset at which each column begins.
// Record buffers of the dataset begin with one of these, followed by the
// calculated-field area.
struct TKxCsvRow {
  // Set when the row is added or edited.
  bool Dirty = false;
  // Columns found in the text.
  Integer ColumnCount = 0;
  // The row's number in the load that created it (its position when the
  // dataset's add-record operation made it; -1 for a row posted from insert
  // mode). Selects the row's user tag and data for the field events.
  Integer LoadIndex = 0;
  // Entry k: the offset at which column k begins (bits 0-14) and the
  // column's dirty bit (bit 15); KxCsvEndMarker ends the list. Entries past
  // the vector read as the end marker.
  std::vector<Word> Markers;
  String Text;
  TBookmarkFlag BookmarkFlag = bfCurrent;
  // The row's position when it was read into a buffer.
  Integer Bookmark = 0;
  // Hidden by one of the dataset's row filters.
  bool Filtered = false;
  // Set while OnGetFieldData runs for the row.
  bool InEvent = false;

  Word Marker(Integer Column) const {
    return Column >= 0 && size_t(Column) < Markers.size() ? Markers[size_t(Column)] : KxCsvEndMarker;
  }
};
using PCsvRow = TKxCsvRow*;

// A column of the table: its kind, whether it is a key column, its place in
// the file's lines (-1 while unknown) and its field definition.
struct TKxCsvColumn {
  TKxCsvColumnFlag Flag = kcsvNull;
  bool KeyFlag = false;
  Integer PhysicalIndex = -1;
  TFieldDef* FieldDef = nullptr;
};
using PCsvColumn = TKxCsvColumn*;
using TArrayOfPCsvColumn = std::vector<PCsvColumn>;

// ===========================================================================
// Errors
// ===========================================================================
VCL_DECLARE_EXCEPTION(EKxCsvDataSetError, EDatabaseError)
VCL_DECLARE_EXCEPTION(EKxCsvKeyError, EDatabaseError)

// ===========================================================================
// Row routines
// ===========================================================================

// Parses Text into Row. With QuoteAware the separator inside double quotes
// does not split, and inside quotes a doubled quote (and, with
// BackslashEscape, a backslash) escapes the next character. Raises
// ERangeError (RsEInternalLimit) at the 120th separator or the 2048th
// character; Row is then unchanged.
void StringToCsvRow(const String& Text, Char Separator, PCsvRow Row, bool QuoteAware, bool BackslashEscape);
// The walk of StringToCsvRow without a row: the number of columns of Text;
// with Markers (room for KxCsvMaxColumns + 1 entries) the offset at which
// each column begins. Raises as StringToCsvRow does.
Integer CsvScanRow(std::string_view Text, Char Separator, bool QuoteAware, bool BackslashEscape, Word* Markers);
// A column's text (as GetCsvRowItem gives it) found by walking Text.
std::string_view CsvScanCell(std::string_view Text, Char Separator, bool BackslashEscape, Integer Column);
String CsvRowToString(PCsvRow Row);
// The text of a column, without surrounding blanks and tabs (quotes are
// kept). '' past the row's columns; RsErrorRowItem for a column outside
// 0..120.
String GetCsvRowItem(PCsvRow Row, Integer Column);
// Replaces the text of a column that the row's text reaches; raises
// EKxCsvDataSetError (RsECsvRowTooLong) when the row would grow past
// KxCsvMaxLineLength. Later markers move by the change in length.
void SetCsvRowItem(PCsvRow Row, Integer Column, const String& Value);
// Copies one column's value, cut to MaxLength when that is above 0.
bool CsvRowItemCopy(PCsvRow Source, PCsvRow Dest, Integer Column, Integer MaxLength);
// Appends empty columns (with Separator) until the row has Columns of them.
void CsvRowPadColumns(PCsvRow Row, Integer Columns, Char Separator);
// Dirty bits of columns 0..119 (others and a missing row are ignored).
void CsvRowSetDirtyBit(PCsvRow Row, Integer Column);
void CsvRowClearDirtyBit(PCsvRow Row, Integer Column);
bool CsvRowGetDirtyBit(PCsvRow Row, Integer Column);
// Column markers of columns 0..119: KxCsvEndMarker or the offset.
void CsvRowSetColumnMarker(PCsvRow Row, Integer Column, Integer Offset);
Integer CsvRowGetColumnMarker(PCsvRow Row, Integer Column);

// ===========================================================================
// Dates and times
// ===========================================================================
String KxDateTimeIsoStr(TDateTime Value);  // "yyyy-mm-dd hh:nn:ss"
String KxDateIsoStr(TDateTime Value);      // "yyyy-mm-dd"
String KxTimeIsoStr(TDateTime Value);      // "hh:nn:ss"
// "yyyy-mm-dd[ hh[:nn[:ss]]]" ('/' or '-' in the date, ':' or '-' in the
// time); 0 when the text is no valid date-time.
TDateTime KxIsoDateTimeStrToDateTime(const String& Text);
TDateTime KxIsoDateStrToDate(const String& Text);  // 0 on failure
TDateTime KxIsoTimeStrToTime(const String& Text);  // -1 on failure
// Whole seconds since 1970-01-01 minus Correction, in upper-case hex of at
// least 8 digits; '' when the value cannot be converted.
String DateTimeToTimeTHex(TDateTime Value, Integer Correction);
// The hex seconds plus Correction as a date-time; 0 for no positive value.
TDateTime TimeTHexToDateTime(const String& Text, Integer Correction);

// Copies FileName into the folder "Backup" beside it as "<name>.<i>.bak",
// keeping a ring of at most MaxCount - 1 copies with one free slot after the
// newest. False when the file does not exist or the copy fails.
bool KxCsvBackupPreviousFiles(const String& FileName, Integer MaxCount);

// ===========================================================================
// Column and row lists
// ===========================================================================
class TKxCsvColumns : public TList {
  VCL_DECLARE_CLASS(TKxCsvColumns, TList)
 public:
  TKxCsvColumns() = default;
  ~TKxCsvColumns() override;
  // The list owns the column.
  void AddColumn(PCsvColumn Item);
  // By field definition name (case-insensitive), or null.
  PCsvColumn FindByName(const String& FieldName) const;
  // By field definition number, or null.
  PCsvColumn FindByFieldNo(Integer FieldNo) const;
  void Clear() override;
  PCsvColumn Column(Integer Index) const { return static_cast<PCsvColumn>(Get(Index)); }
};

// A file's text as read, kept for as long as rows point into it: read into
// storage made for it (not zero-filled first), or a text of its own.
class TKxCsvText {
 public:
  TKxCsvText() = default;
  explicit TKxCsvText(String Text) : FOwned(std::move(Text)), FView(FOwned) {}
  ~TKxCsvText();
  TKxCsvText(const TKxCsvText&) = delete;
  TKxCsvText& operator=(const TKxCsvText&) = delete;
  // Reads Size bytes at most from the open file Handle; false for a small
  // file or when the storage cannot be had (the caller reads another way).
  bool ReadFrom(int Handle, size_t Size);
  std::string_view View() const { return FView; }
  void DropFront(size_t N) { FView.remove_prefix(std::min(N, FView.size())); }

 private:
  void* FMap = nullptr;
  size_t FMapSize = 0;
  String FOwned;
  std::string_view FView;
};

// The rows of a table. Rows read from a file stay packed: their text lies in
// buffers the list keeps (the file's own text when it can be used as it is)
// and each row costs a few bytes beside it. GetRowPtr gives a row record,
// which it makes the first time a packed row is asked for; from then on the
// list holds that record. The list's items are therefore null for rows that
// were never asked for: reach rows through GetRowPtr and the row accessors
// below, not through the items, and change the list only through its row
// operations (AddRow, InsertRow, DeleteRow, Clear and the rest below).
class TKxCsvRows : public TList {
  VCL_DECLARE_CLASS(TKxCsvRows, TList)
 public:
  TKxCsvRows() = default;
  ~TKxCsvRows() override;

  // The list owns the rows it holds.
  void AddRow(PCsvRow Item);
  void InsertRow(Integer Index, PCsvRow Item);
  // Parses Text (quote-aware, backslash escapes per EnquoteBackslash) into a
  // new row and appends it.
  void AddRowStr(const String& Text, Char Separator);
  // EKxCsvDataSetError (RsECsvNoRecord) for an index outside the list.
  PCsvRow GetRowPtr(Integer Index) const;
  String GetRowStr(Integer Index) const;
  void SetRowStr(Integer Index, const String& Text, Char Separator);
  void DeleteRow(Integer Index);
  String GetARowItem(Integer RowIndex, Integer Column) const;
  void SetARowItem(Integer RowIndex, Integer Column, const String& Value);
  void Clear() override;

  // Tags and data belong to positions, not to rows: they stay where they
  // are when rows are deleted, inserted or sorted.
  Integer GetUserTag(Integer Index) const;
  void SetUserTag(Integer Index, Integer Value);
  void* GetUserData(Integer Index) const;
  void SetUserData(Integer Index, void* Value);

  // --- Row access without making row records (indexes are not checked) ---
  // Checks Text as a row (quote-aware, backslash escapes per
  // EnquoteBackslash; the limits of StringToCsvRow) and appends it packed.
  // With Keep the text lies in a buffer given to KeepBuffer and is not copied.
  void AddPackedRow(std::string_view Text, Char Separator, Integer LoadIndex, bool Keep = false);
  // Keeps Buffer alive for as long as the rows that point into it.
  void KeepBuffer(std::unique_ptr<TKxCsvText> Buffer);
  // The rows of a whole text: from BeginPackedRows (with room for about
  // ExpectedRows) to EndPackedRows, AddPackedRow only records each row, and
  // EndPackedRows gives the list its (null) slots for all of them at once.
  void BeginPackedRows(size_t ExpectedRows);
  void EndPackedRows();
  std::string_view RowText(Integer Index) const;
  // The column's text, without surrounding blanks and tabs (quotes kept);
  // empty past the row's columns.
  std::string_view Cell(Integer Index, Integer Column) const;
  bool RowFiltered(Integer Index) const;
  void SetRowFiltered(Integer Index, bool Value);
  Integer RowLoadIndex(Integer Index) const;
  // Copies the row into Dest (a record buffer's row).
  void ReadRow(Integer Index, PCsvRow Dest) const;
  // Puts the rows in the order of the old indexes given.
  void Reorder(const std::vector<Integer>& Order);

  bool EnquoteBackslash = false;

 private:
  struct TPacked {
    const char* Text = nullptr;
    Word Length = 0;
    Byte ColumnCount = 0;
    Byte Flags = 0;  // PackedDirty | PackedFiltered | PackedBackslash
    Integer LoadIndex = 0;
  };
  static constexpr Byte PackedDirty = 1, PackedFiltered = 2, PackedBackslash = 4;
  PCsvRow Made(Integer Index) const { return static_cast<PCsvRow>(Get(Index)); }
  const char* StoreText(std::string_view Text);

  std::vector<Integer> FUserTags;
  std::vector<void*> FUserData;
  // One entry per row; the entry of a row the list holds a record for is unused.
  std::vector<TPacked> FPacked;
  std::vector<std::unique_ptr<TKxCsvText>> FBuffers;
  std::vector<std::unique_ptr<char[]>> FChunks;
  size_t FChunkUsed = 0, FChunkSize = 0;
  Char FSeparator = ',';
  bool FInBatch = false;
};

// ===========================================================================
// The dataset
// ===========================================================================
enum TKxCsvFilterNumCompare { kfIntEqual, kfIntNotEqual, kfLessThan, kfGreaterThan };
VCL_DECLARE_ENUM(TKxCsvFilterNumCompare)

class TKxCustomCsvDataSet;
// True keeps the row with the given index.
using TKxCustomCsvDataSetFilterFunction = TEvent<bool(Integer RecNo)>;
using TKxCsvOnSpecialData = TEvent<void(TObject* Sender, Integer Index, const String& NonCsvData)>;
using TKxCsvOnGetFieldData =
    TEvent<void(TObject* Sender, Integer UserTag, void* UserData, const String& FieldName, String& Value)>;
using TKxCsvOnSetFieldData =
    TEvent<void(TObject* Sender, Integer UserTag, void* UserData, const String& FieldName, const String& Value)>;

// Whether Value satisfies Compare against Number.
bool KxCsvNumCondition(Double Value, TKxCsvFilterNumCompare Compare, Double Number);
// '%' (any run), '?' (any one character), '&' (all parts) and '|' (any part);
// case-sensitive.
bool KxCsvWildcardMatch(const String& Text, const String& Pattern);

class TKxCustomCsvDataSet : public TDataSet {
  VCL_DECLARE_CLASS(TKxCustomCsvDataSet, TDataSet)
 public:
  explicit TKxCustomCsvDataSet(TComponent* AOwner);
  ~TKxCustomCsvDataSet() override;

  using TDataSet::GetFieldData;
  using TDataSet::SetFilter;

  // --- Files ---
  void LoadFromFile(const String& AFileName);
  void SaveToFile(const String& AFileName) { ExportCsvFile(AFileName); }
  virtual void ExportCsvFile(const String& AFileName);
  void ExportRows(const String& AFileName, Integer FromRow, Integer ToRow);
  // Writes the file when it changed and SavesChanges is on (after the backups).
  virtual void Flush();
  void EmptyTable();
  void DeleteRows(Integer FromRow, Integer ToRow);
  String GetCsvHeader();

  // --- Strings ---
  virtual void AssignFromStrings(TStrings* Strings);
  virtual void AssignToStrings(TStrings* Strings);
  virtual void OpenWith(TStrings* Strings);
  virtual void AppendWith(TStrings* Strings);
  void AppendRowString(const String& RowAsString);
  virtual String GetRowAsString(Integer Index);
  virtual String CurrentRowAsString();
  virtual String GetAsString(Integer Row, Integer Column);
  virtual String GetColumnsAsString();

  // --- Keys, order, search and copying ---
  bool FindByCsvKey(const String& Key);
  bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  void Sort(const String& SortFields, bool Ascending);
  Integer GetAutoincrement(const String& FieldName);
  void CloneRow(TKxCustomCsvDataSet* DataSet);
  Integer CopyFromDataset(TDataSet* DataSet);
  void DeleteCsvColumn(const String& ColumnName);
  bool IsKeyUnique() { return false; }
  // Goes back to the first row and re-reads the visible records; the file is
  // not read again.
  void Refresh();

  // --- Row filters (they only ever hide more rows) ---
  void CustomFilter(const TKxCustomCsvDataSetFilterFunction& FilterCallback);
  void SetFilterOnNull(const String& FieldName, bool NullFlag);
  void SetFilterNum(const String& FieldName, TKxCsvFilterNumCompare FilterType, Double Number);
  void SetFilter(const String& FieldName, const String& Pattern);
  void ClearFilter();
  void _ClearFilter();

  // --- User tags and data, by row position ---
  Integer GetUserTag(Integer RecNo) const { return FData.GetUserTag(RecNo); }
  void SetUserTag(Integer RecNo, Integer Value) { FData.SetUserTag(RecNo, Value); }
  void* GetUserData(Integer RecNo) const { return FData.GetUserData(RecNo); }
  void SetUserData(Integer RecNo, void* Value) { FData.SetUserData(RecNo, Value); }
  Integer GetRowTag() { return GetUserTag(GetRecNo()); }
  void SetRowTag(Integer Value) { SetUserTag(GetRecNo(), Value); }
  void* GetRowUserData() { return GetUserData(GetRecNo()); }
  void SetRowUserData(void* Value) { SetUserData(GetRecNo(), Value); }
  void SetAllUserTags(Integer Value);
  void SetAllUserData(void* Value);

  // --- Properties ---
  const String& GetFileName() const { return FTableName; }
  void SetFileName(const String& Value) { SetTableName(Value); }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetChanged() const { return FCsvFileChanged; }
  void SetChanged(bool Value) { FCsvFileChanged = Value; }
  const String& GetCsvFieldDef() const { return FCsvFieldDef; }
  void SetCsvFieldDef(const String& Value);
  const String& GetCsvKeyDef() const { return FCsvKeyDef; }
  void SetCsvKeyDef(const String& Value) { FCsvKeyDef = Value; }
  bool GetCsvUniqueKeys() const { return FCsvUniqueKeys; }
  void SetCsvUniqueKeys(bool Value) { FCsvUniqueKeys = Value; }
  bool GetHasHeaderRow() const { return FHasHeaderRow; }
  void SetHasHeaderRow(bool Value) { FHasHeaderRow = Value; }
  bool GetValidateHeaderRow() const { return FValidateHeaderRow; }
  void SetValidateHeaderRow(bool Value) { FValidateHeaderRow = Value; }
  bool GetExtendedHeaderInfo() const { return FExtendedHeaderInfo; }
  void SetExtendedHeaderInfo(bool Value) { FExtendedHeaderInfo = Value; }
  bool GetCaseInsensitive() const { return FCaseInsensitive; }
  void SetCaseInsensitive(bool Value) { FCaseInsensitive = Value; }
  Char GetSeparator() const { return FSeparator; }
  // Refuses characters that the format gives a meaning of their own.
  void SetSeparator(Char Value);
  bool GetLoadsFromFile() const { return FLoadsFromFile; }
  void SetLoadsFromFile(bool Value) { FLoadsFromFile = Value; }
  bool GetSavesChanges() const { return FSavesChanges; }
  void SetSavesChanges(bool Value) { FSavesChanges = Value; }
  Integer GetAutoBackupCount() const { return FAutoBackupCount; }
  void SetAutoBackupCount(Integer Value) { FAutoBackupCount = Value; }
  bool GetStoreDefs() const { return FStoreDefs; }
  void SetStoreDefs(bool Value) { FStoreDefs = Value; }
  Integer GetTimeZoneCorrection() const { return FTimeZoneCorrection; }
  void SetTimeZoneCorrection(Integer Value) { FTimeZoneCorrection = Value; }
  bool GetEnquoteBackslash() const { return FEnquoteBackslash; }
  void SetEnquoteBackslash(bool Value) { FEnquoteBackslash = Value; }
  const String& GetHeaderRow() const { return FHeaderRow; }
  const TKxCsvOnSpecialData& GetOnSpecialData() const { return FOnSpecialData; }
  void SetOnSpecialData(const TKxCsvOnSpecialData& Value) { FOnSpecialData = Value; }
  const TKxCsvOnGetFieldData& GetOnGetFieldData() const { return FOnGetFieldData; }
  void SetOnGetFieldData(const TKxCsvOnGetFieldData& Value) { FOnGetFieldData = Value; }
  const TKxCsvOnSetFieldData& GetOnSetFieldData() const { return FOnSetFieldData; }
  void SetOnSetFieldData(const TKxCsvOnSetFieldData& Value) { FOnSetFieldData = Value; }
  // The resolved path of the open file.
  const String& GetOpenFileName() const { return FOpenFileName; }
  TKxCsvColumns& Columns() { return FCsvColumns; }
  TKxCsvRows& Rows() { return FData; }

  // --- Dataset protocol (public parts) ---
  bool GetFieldData(TField* Field, void* Buffer) override;
  // The text Field's AsString gives, taken from the current record's cell
  // where the cell holds the value in that very form (an integer, a plain
  // decimal number, a date when the short date format is made of numbers);
  // false otherwise, and the field converts its value as usual.
  bool CellAsFieldText(TField* Field, String& Text);
  bool BookmarkValid(const TBookmark& Bookmark) override;
  Integer CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;

 protected:
  virtual TRecordBuffer GetActiveRecordBuffer();
  TClass GetFieldClass(TFieldType FieldType) const override;
  virtual void SetTableName(const String& Value);
  virtual bool FieldDefsStored() const { return FStoreDefs && FieldDefs()->Count() > 0; }
  virtual String _Enquote(const String& Text);
  virtual String _Dequote(const String& Text) const;

  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  Word GetRecordSize() override;
  void InternalAddRecord(void* Buffer, bool Append) override;
  void InternalClose() override;
  void InternalDelete() override;
  void InternalFirst() override;
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalHandleException() override;
  void InternalInitFieldDefs() override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void InternalLast() override;
  void InternalOpen() override;
  void InternalPost() override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  bool IsCursorOpen() override { return FCursorOpen; }
  void SetFieldData(TField* Field, const void* Buffer) override;
  using TDataSet::SetFieldData;
  bool GetCanModify() override { return !FReadOnly; }
  Integer GetRecNo() override;
  void SetRecNo(Integer Value) override;
  Integer GetRecordCount() override { return FData.Count(); }
  void ClearCalcFields(TRecordBuffer Buffer) override;
  void DefChanged(TObject* Sender) override { FStoreDefs = true; }

  // The row at the start of a record buffer.
  static PCsvRow RowOf(TRecordBuffer Buffer) { return reinterpret_cast<PCsvRow>(Buffer); }
  // Raises EKxCsvDataSetError with RsECsvErrFormat (file name, Msg).
  [[noreturn]] void CsvError(const String& Msg) const;
  [[noreturn]] void CsvError2(const String& Msg, Integer Number) const;

  // Key and sort comparison of two rows on the given columns.
  Integer InternalFieldCompare(PCsvColumn Column, PCsvRow Left, PCsvRow Right) const;
  Integer InternalCompare(const TArrayOfPCsvColumn& SortColumns, const std::vector<bool>& Ascending,
                          PCsvRow Left, PCsvRow Right) const;

  TKxCsvColumns FCsvColumns;
  TKxCsvRows FData;
  Integer FRecordPos = -1;  // -1 before the first row, -2 after the last

 private:
  void ResolveFileName();
  void ProcessCsvHeaderRow();
  void ProcessCsvDataRow(const String& DataRow, Integer Index);
  void ParseKeyDef();
  bool InternalLoadFileStrings();
  void AddFieldDefsFromDefinition(const String& Definition);
  void EnsureHeaderRow();
  // The column names of a header line ("Name:type" items cut to their names).
  String HeaderNames(const String& Line) const;
  // The header line as written: the columns in the order of the lines.
  String HeaderLineForWrite() const;
  PCsvColumn ColumnOfField(TField* Field);
  bool IsRowFiltered(Integer Index) const;
  bool GetCalcFieldData(TField* Field, void* Buffer);
  void SetCalcFieldData(TField* Field, const void* Buffer);
  // A column's text with the quotes of a quoted value removed.
  String CellText(PCsvColumn Column, PCsvRow Row) const;
  // A stored row's cell with the quotes of a quoted value removed.
  String CellText(std::string_view Raw) const;
  bool CellToNative(TField* Field, PCsvColumn Column, std::string_view Text, void* Buffer) const;
  String NativeToCell(TField* Field, PCsvColumn Column, const void* Buffer);
  Variant CellAsVariant(TField* Field, PCsvColumn Column, Integer RowIndex) const;
  // Key comparison of a row with the stored row at RowIndex.
  Integer CompareWithStored(const TArrayOfPCsvColumn& Columns, const std::vector<bool>& Ascending, PCsvRow Row,
                            Integer RowIndex) const;
  // The column of a field, by field number, in constant time.
  PCsvColumn ColumnByFieldNo(Integer FieldNo) const;
  void IndexColumns();
  void AssignFromFileText();
  // Adds the lines of All from line Start on as rows (load indexes from Base).
  void AddFileTextRows(std::string_view All, Integer Start, Integer Base, bool Pad);
  void CheckUniqueKey(PCsvRow Row, Integer Position, bool Editing);
  // Refuses a row whose text holds a line break: the file would split it.
  void CheckRowWritable(PCsvRow Row) const;
  void ApplyRowFilter(const std::function<bool(Integer Index)>& Keep);
  void WriteLines(const String& AFileName, TStrings* Lines);

  String FTableName;
  String FOpenFileName;
  String FInitialWorkingDirectory;
  String FCsvFieldDef;
  String FCsvKeyDef;
  String FHeaderRow;
  String FEmptyRowStr;
  bool FReadOnly = false;
  bool FCsvFileChanged = false;
  bool FCsvUniqueKeys = false;
  bool FHasHeaderRow = true;
  bool FValidateHeaderRow = true;
  bool FExtendedHeaderInfo = false;
  bool FCaseInsensitive = false;
  Char FSeparator = ',';
  bool FLoadsFromFile = true;
  bool FSavesChanges = true;
  Integer FAutoBackupCount = 0;
  bool FStoreDefs = false;
  Integer FTimeZoneCorrection = 0;
  bool FEnquoteBackslash = false;

  std::unique_ptr<TKxCsvText> FCsvFileText;  // the file's text while opening
  std::vector<PCsvColumn> FColumnByFieldNo;
  TArrayOfPCsvColumn FCsvKeyFields;
  Integer FCsvKeyCount = 0;
  std::vector<bool> FAscending;
  bool FIsFiltered = false;
  Integer FFilterBookmark = -1;
  Integer FAppendedFieldCount = 0;
  bool FPendingCsvHeaderParse = false;
  Integer FRecordSize = 0;
  // Where the calculated-field area starts in a record buffer.
  Integer FCalcAreaOffset = Integer((sizeof(TKxCsvRow) + 15) & ~size_t(15));
  bool FCursorOpen = false;
  bool FInOpen = false;
  // The definition item of each column ("Name:type"), for the header line.
  std::vector<String> FColumnDefItems;
  // The fields came from the header line, not from CsvFieldDef.
  bool FHeaderDefinesFields = false;
  bool FInsertBlocked = false;
  bool FPostBlocked = false;
  bool FCreatePaths = true;

  TKxCsvOnSpecialData FOnSpecialData;
  TKxCsvOnGetFieldData FOnGetFieldData;
  TKxCsvOnSetFieldData FOnSetFieldData;
};

// The component: publishes the properties.
class TKxCsvDataSet : public TKxCustomCsvDataSet {
  VCL_DECLARE_CLASS(TKxCsvDataSet, TKxCustomCsvDataSet)
 public:
  explicit TKxCsvDataSet(TComponent* AOwner) : TKxCustomCsvDataSet(AOwner) {}
  bool IsFieldDefsStored() const { return FieldDefsStored(); }
};

}  // namespace kx
