// Rows, columns, date and time texts and the backup ring of the CSV format.
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include "KxCsvData.h"
#include "SysUtils.h"

namespace kx {

VCL_ENUM(TKxCsvColumnFlag, kcsvNull, kcsvString, kcsvNumeric, kcsvAsciiDateTime, kcsvGMTDateTime,
         kcsvTZDateTime, kcsvAsciiDate, kcsvAsciiTime)
VCL_CLASS_EX(EKxCsvDataSetError, EDatabaseError, nullptr, (void)0)
VCL_CLASS_EX(EKxCsvKeyError, EDatabaseError, nullptr, (void)0)
VCL_CLASS_EX(TKxCsvColumns, TList, nullptr, (void)0)
VCL_CLASS_EX(TKxCsvRows, TList, nullptr, (void)0)

// ===========================================================================
// Row routines
// ===========================================================================
void StringToCsvRow(const String& Text, Char Separator, PCsvRow Row, bool QuoteAware, bool BackslashEscape) {
  std::vector<Word> Markers{0};
  Integer Counter = 0;
  bool InQuote = false;
  bool Escape = false;
  const size_t Len = Text.size();
  for (size_t I = 0; I < Len; ++I) {
    const Char C = Text[I];
    bool Skip = false;
    if (QuoteAware && InQuote) {
      if (Escape) {
        Escape = false;
        Skip = true;
      } else if (BackslashEscape && C == '\\') {
        Escape = true;
        Skip = true;
      } else if (C == '"' && I + 1 < Len && Text[I + 1] == '"') {
        Escape = true;
        Skip = true;
      }
    }
    if (!Skip) {
      if (QuoteAware && C == '"') {
        InQuote = !InQuote;
      } else if (C == Separator && !InQuote) {
        ++Counter;
        Markers.push_back(Word(I + 1));
      }
    }
    if (Counter >= KxCsvMaxColumns || I + 1 >= size_t(KxCsvMaxRowText))
      throw ERangeError(Format(RsEInternalLimit, {KxCsvMaxColumns}));
  }
  Markers.push_back(KxCsvEndMarker);
  Row->Markers = std::move(Markers);
  Row->Text = Text;
  Row->ColumnCount = Counter + 1;
}

String CsvRowToString(PCsvRow Row) { return Row ? Row->Text : String(); }

String GetCsvRowItem(PCsvRow Row, Integer Column) {
  if (!Row || Column < 0 || Column > KxCsvMaxColumns) return RsErrorRowItem;
  if (Column >= Row->ColumnCount) return String();
  const Word M = Row->Marker(Column);
  if (M == KxCsvEndMarker) return String();
  size_t Start = M & ~KxCsvDirtyBit;
  const Word Next = Row->Marker(Column + 1);
  size_t End = Next == KxCsvEndMarker ? Row->Text.size() : size_t(Next & ~KxCsvDirtyBit) - 1;
  End = std::min(End, Row->Text.size());
  if (Start > End) return String();
  while (Start < End && (Row->Text[Start] == ' ' || Row->Text[Start] == '\t')) ++Start;
  while (End > Start && (Row->Text[End - 1] == ' ' || Row->Text[End - 1] == '\t')) --End;
  return Row->Text.substr(Start, End - Start);
}

void SetCsvRowItem(PCsvRow Row, Integer Column, const String& Value) {
  if (!Row || Column < 0 || Column > KxCsvMaxColumns) return;
  const Word M = Row->Marker(Column);
  if (M == KxCsvEndMarker) return;
  const size_t Start = M & ~KxCsvDirtyBit;
  if (Start > size_t(KxCsvMaxRowText) || Start > Row->Text.size()) return;
  if (Column >= Row->ColumnCount) Row->ColumnCount = Column + 1;
  const Word Next = Row->Marker(Column + 1);
  const bool HasNext = Next != KxCsvEndMarker;
  // The old value ends at the separator before the next column.
  const size_t OldEnd = HasNext ? std::min(size_t(Next & ~KxCsvDirtyBit) - 1, Row->Text.size()) : Row->Text.size();
  String NewText = Row->Text.substr(0, Start) + Value;
  if (HasNext) NewText += Row->Text.substr(OldEnd);
  if (NewText.size() > size_t(KxCsvMaxLineLength))
    throw EKxCsvDataSetError(Format(RsECsvRowTooLong, {KxCsvMaxLineLength}));
  const long Diff = long(Value.size()) - long(OldEnd - Start);
  Row->Text = std::move(NewText);
  if (Diff == 0) return;
  for (size_t K = size_t(Column) + 1; K < Row->Markers.size(); ++K) {
    Word& Mk = Row->Markers[K];
    if (Mk == KxCsvEndMarker) break;
    Mk = Word(((long(Mk & ~KxCsvDirtyBit) + Diff) & ~KxCsvDirtyBit) | (Mk & KxCsvDirtyBit));
  }
}

bool CsvRowItemCopy(PCsvRow Source, PCsvRow Dest, Integer Column, Integer MaxLength) {
  String Value = GetCsvRowItem(Source, Column);
  if (MaxLength > 0 && MaxLength < Integer(Value.size())) Value.resize(size_t(MaxLength));
  SetCsvRowItem(Dest, Column, Value);
  return true;
}

void CsvRowPadColumns(PCsvRow Row, Integer Columns, Char Separator) {
  if (!Row || Row->ColumnCount >= Columns) return;
  if (Columns > KxCsvMaxColumns) throw ERangeError(Format(RsEInternalLimit, {KxCsvMaxColumns}));
  const size_t Add = size_t(Columns - Row->ColumnCount);
  if (Row->Text.size() + Add > size_t(KxCsvMaxLineLength))
    throw EKxCsvDataSetError(Format(RsECsvRowTooLong, {KxCsvMaxLineLength}));
  if (Row->Markers.empty() || Row->Markers.back() != KxCsvEndMarker) {
    // A row that was never parsed: make it one empty column first.
    Row->Markers.assign({0, KxCsvEndMarker});
    Row->ColumnCount = 1;
  }
  Row->Markers.pop_back();
  while (Row->ColumnCount < Columns) {
    Row->Text += Separator;
    Row->Markers.push_back(Word(Row->Text.size()));
    ++Row->ColumnCount;
  }
  Row->Markers.push_back(KxCsvEndMarker);
}

namespace {
bool DirtyColumnOk(PCsvRow Row, Integer Column) {
  return Row && Column >= 0 && Column < KxCsvMaxColumns && size_t(Column) < Row->Markers.size() &&
         Row->Markers[size_t(Column)] != KxCsvEndMarker;
}
}  // namespace

void CsvRowSetDirtyBit(PCsvRow Row, Integer Column) {
  if (!Row || Column < 0 || Column >= KxCsvMaxColumns) return;
  Row->Dirty = true;
  if (DirtyColumnOk(Row, Column)) Row->Markers[size_t(Column)] |= KxCsvDirtyBit;
}

void CsvRowClearDirtyBit(PCsvRow Row, Integer Column) {
  if (DirtyColumnOk(Row, Column)) Row->Markers[size_t(Column)] &= Word(~KxCsvDirtyBit);
}

bool CsvRowGetDirtyBit(PCsvRow Row, Integer Column) {
  return DirtyColumnOk(Row, Column) && (Row->Markers[size_t(Column)] & KxCsvDirtyBit) != 0;
}

void CsvRowSetColumnMarker(PCsvRow Row, Integer Column, Integer Offset) {
  if (!Row || Column < 0 || Column >= KxCsvMaxColumns || Offset < 0) return;
  if (Row->Markers.size() <= size_t(Column)) Row->Markers.resize(size_t(Column) + 1, KxCsvEndMarker);
  Word& M = Row->Markers[size_t(Column)];
  if (Offset == KxCsvEndMarker) {
    M = KxCsvEndMarker;
    return;
  }
  const Word Dirty = M == KxCsvEndMarker ? 0 : (M & KxCsvDirtyBit);
  M = Word((Offset & ~KxCsvDirtyBit) | Dirty);
}

Integer CsvRowGetColumnMarker(PCsvRow Row, Integer Column) {
  if (!Row || Column < 0 || Column >= KxCsvMaxColumns) return -1;
  const Word M = Row->Marker(Column);
  return M == KxCsvEndMarker ? Integer(KxCsvEndMarker) : Integer(M & ~KxCsvDirtyBit);
}

// ===========================================================================
// Dates and times
// ===========================================================================
namespace {

String TwoDigits(Word V) {
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "%02u", unsigned(V % 100));
  return Buf;
}

String DatePart(TDateTime Value) {
  Word Y, M, D;
  DecodeDate(Value, Y, M, D);
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%04u-%02u-%02u", unsigned(Y), unsigned(M), unsigned(D));
  return Buf;
}

String TimePart(TDateTime Value) {
  Word H, N, S, Ms;
  DecodeTime(Value, H, N, S, Ms);
  return TwoDigits(H) + ":" + TwoDigits(N) + ":" + TwoDigits(S);
}

struct TIsoField {
  Integer Digits, Lo, Hi;
  const char* Separators;  // what may follow the field; null for the last one
};

// Reads the fields of an ISO-like text. Fields take their full number of
// digits unless the text ends inside them; after a field, two or more
// remaining characters must start with one of the field's separators, and a
// single remaining character is ignored. At least MinFields must be present.
bool ReadIsoFields(const String& Text, const TIsoField* Fields, Integer Count, Integer MinFields, Integer* Values) {
  size_t Pos = 0;
  const size_t Len = Text.size();
  for (Integer F = 0; F < Count; ++F) Values[F] = 0;
  for (Integer F = 0; F < Count; ++F) {
    if (Pos >= Len) return F >= MinFields;
    Integer V = 0;
    for (Integer K = 0; K < Fields[F].Digits && Pos < Len; ++K, ++Pos) {
      if (Text[Pos] < '0' || Text[Pos] > '9') return false;
      V = V * 10 + (Text[Pos] - '0');
    }
    if (V < Fields[F].Lo || V > Fields[F].Hi) return false;
    Values[F] = V;
    const size_t Remaining = Len - Pos;
    if (Remaining >= 2) {
      if (!Fields[F].Separators || !std::strchr(Fields[F].Separators, Text[Pos])) return false;
      ++Pos;
    } else {
      Pos = Len;
    }
  }
  return true;
}

const TIsoField DateTimeFields[] = {{4, 1900, 3999, "/-"}, {2, 1, 12, "/-"}, {2, 1, 31, " "},
                                   {2, 0, 23, ":-"},       {2, 0, 59, ":-"}, {2, 0, 59, nullptr}};
const TIsoField DateFields[] = {{4, 1900, 3999, "/-"}, {2, 1, 12, "/-"}, {2, 1, 31, nullptr}};
const TIsoField TimeFields[] = {{2, 0, 23, ":-"}, {2, 0, 59, ":-"}, {2, 0, 59, nullptr}};

}  // namespace

String KxDateTimeIsoStr(TDateTime Value) { return DatePart(Value) + " " + TimePart(Value); }

String KxDateIsoStr(TDateTime Value) { return DatePart(Value); }

String KxTimeIsoStr(TDateTime Value) { return TimePart(Value); }

TDateTime KxIsoDateTimeStrToDateTime(const String& Text) {
  Integer V[6];
  if (!ReadIsoFields(Text, DateTimeFields, 6, 3, V)) return 0;
  TDateTime D, T;
  if (!TryEncodeDate(Word(V[0]), Word(V[1]), Word(V[2]), D)) return 0;
  if (!TryEncodeTime(Word(V[3]), Word(V[4]), Word(V[5]), 0, T)) return 0;
  return D + T;
}

TDateTime KxIsoDateStrToDate(const String& Text) {
  Integer V[3];
  if (!ReadIsoFields(Text, DateFields, 3, 3, V)) return 0;
  TDateTime D;
  if (!TryEncodeDate(Word(V[0]), Word(V[1]), Word(V[2]), D)) return 0;
  return D;
}

TDateTime KxIsoTimeStrToTime(const String& Text) {
  Integer V[3];
  if (!ReadIsoFields(Text, TimeFields, 3, 1, V)) return -1;
  TDateTime T;
  if (!TryEncodeTime(Word(V[0]), Word(V[1]), Word(V[2]), 0, T)) return -1;
  return T;
}

String DateTimeToTimeTHex(TDateTime Value, Integer Correction) {
  if (!std::isfinite(Value)) return String();
  // Rounded to the millisecond first, so that 12:00:00 stored as 11:59:59.9999 stays 12:00:00.
  const long double MSecs = std::llround((static_cast<long double>(Value) - UnixDateDelta) * MSecsPerDay);
  const long long Secs = static_cast<long long>(std::floor(MSecs / 1000)) - Correction;
  if (Secs < 0) return String();
  return IntToHex(Secs, 8);
}

TDateTime TimeTHexToDateTime(const String& Text, Integer Correction) {
  String T = StrStrip(Text);
  long long Secs = 0;
  bool AllHex = !T.empty() && T.size() <= 15;
  for (Char C : T) AllHex = AllHex && std::isxdigit(static_cast<unsigned char>(C));
  if (AllHex) Secs = static_cast<long long>(std::strtoull(T.c_str(), nullptr, 16));
  const long long Sum = Secs + Correction;
  if (Sum <= 0) return 0;
  return UnixDateDelta + TDateTime(Sum) / SecsPerDay;
}

// ===========================================================================
// Backups
// ===========================================================================
bool KxCsvBackupPreviousFiles(const String& FileName, Integer MaxCount) {
  if (MaxCount <= 0 || !FileExists(FileName)) return false;
  String Folder = ExtractFilePath(FileName);
  String Name = ExtractFileName(FileName);
  if (Folder.empty() || Name.empty() || !DirectoryExists(Folder)) {
    Folder = IncludeTrailingPathDelimiter(GetCurrentDir());
    Name = FileName;
  }
  const String BackupFolder = Folder + "Backup" + PathDelim;
  if (!DirectoryExists(BackupFolder) && !ForceDirectories(BackupFolder)) return false;
  auto BackupName = [&](Integer I) { return BackupFolder + Name + "." + IntToStr(I) + ".bak"; };
  Integer Target = -1;
  for (Integer I = 0; I < MaxCount; ++I) {
    if (!FileExists(BackupName(I))) {
      Target = I;
      break;
    }
  }
  if (Target < 0) Target = 1;
  const String Oldest = BackupName((Target + 1) % MaxCount);
  if (FileExists(Oldest)) DeleteFile(Oldest);
  return CopyFile(FileName, BackupName(Target), false);
}

// ===========================================================================
// Column list
// ===========================================================================
TKxCsvColumns::~TKxCsvColumns() { Clear(); }

void TKxCsvColumns::AddColumn(PCsvColumn Item) { Add(Item); }

PCsvColumn TKxCsvColumns::FindByName(const String& FieldName) const {
  for (void* P : *this) {
    PCsvColumn C = static_cast<PCsvColumn>(P);
    if (C && C->FieldDef && SameText(C->FieldDef->Name(), FieldName)) return C;
  }
  return nullptr;
}

PCsvColumn TKxCsvColumns::FindByFieldNo(Integer FieldNo) const {
  for (void* P : *this) {
    PCsvColumn C = static_cast<PCsvColumn>(P);
    if (C && C->FieldDef && C->FieldDef->FieldNo() == FieldNo) return C;
  }
  return nullptr;
}

void TKxCsvColumns::Clear() {
  for (void* P : *this) delete static_cast<PCsvColumn>(P);
  TList::Clear();
}

// ===========================================================================
// Row list
// ===========================================================================
TKxCsvRows::~TKxCsvRows() { Clear(); }

void TKxCsvRows::AddRow(PCsvRow Item) { Add(Item); }

void TKxCsvRows::InsertRow(Integer Index, PCsvRow Item) { Insert(Index, Item); }

void TKxCsvRows::AddRowStr(const String& Text, Char Separator) {
  auto Row = std::make_unique<TKxCsvRow>();
  StringToCsvRow(Text, Separator, Row.get(), true, EnquoteBackslash);
  Add(Row.release());
}

PCsvRow TKxCsvRows::GetRowPtr(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EKxCsvDataSetError(Format(RsECsvNoRecord, {Index}));
  return static_cast<PCsvRow>(Get(Index));
}

String TKxCsvRows::GetRowStr(Integer Index) const { return GetRowPtr(Index)->Text; }

void TKxCsvRows::SetRowStr(Integer Index, const String& Text, Char Separator) {
  StringToCsvRow(Text, Separator, GetRowPtr(Index), true, EnquoteBackslash);
}

void TKxCsvRows::DeleteRow(Integer Index) {
  PCsvRow Row = GetRowPtr(Index);
  Delete(Index);
  delete Row;
}

String TKxCsvRows::GetARowItem(Integer RowIndex, Integer Column) const {
  return GetCsvRowItem(GetRowPtr(RowIndex), Column);
}

void TKxCsvRows::SetARowItem(Integer RowIndex, Integer Column, const String& Value) {
  SetCsvRowItem(GetRowPtr(RowIndex), Column, Value);
}

void TKxCsvRows::Clear() {
  for (void* P : *this) delete static_cast<PCsvRow>(P);
  TList::Clear();
}

Integer TKxCsvRows::GetUserTag(Integer Index) const {
  return Index >= 0 && size_t(Index) < FUserTags.size() ? FUserTags[size_t(Index)] : 0;
}

void* TKxCsvRows::GetUserData(Integer Index) const {
  return Index >= 0 && size_t(Index) < FUserData.size() ? FUserData[size_t(Index)] : nullptr;
}

void TKxCsvRows::SetUserTag(Integer Index, Integer Value) {
  if (Index < 0 || Index >= Count()) return;
  if (FUserTags.size() <= size_t(Index)) {
    FUserTags.resize(size_t(Index) + 1, 0);
    FUserData.resize(size_t(Index) + 1, nullptr);
  }
  FUserTags[size_t(Index)] = Value;
}

void TKxCsvRows::SetUserData(Integer Index, void* Value) {
  if (Index < 0 || Index >= Count()) return;
  if (FUserData.size() <= size_t(Index)) {
    FUserTags.resize(size_t(Index) + 1, 0);
    FUserData.resize(size_t(Index) + 1, nullptr);
  }
  FUserData[size_t(Index)] = Value;
}

}  // namespace kx
