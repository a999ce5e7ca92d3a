// Rows, columns, date and time texts and the backup ring of the CSV format.
#include <sys/mman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include "KxCsvData.h"
#include "KxData.internal.h"
#include "SysUtils.h"

namespace kx {

// Parses CSV rows into a text plus an array of column offsets, edits cells by splicing the text
// and shifting those offsets, converts ISO and hex date texts, and keeps numbered backup copies.
// The row list has two parallel stores under one index: a slot per row, null until a full record
// is needed, and a packed entry that points at the row's text. Bulk loading fills packed entries
// between BeginPackedRows and EndPackedRows. Reads use the record if there is one and otherwise
// scan the packed text. GetRowPtr makes the record, and later changes to the row go there.
VCL_ENUM(TKxCsvColumnFlag, kcsvNull, kcsvString, kcsvNumeric, kcsvAsciiDateTime, kcsvGMTDateTime,
         kcsvTZDateTime, kcsvAsciiDate, kcsvAsciiTime)
VCL_CLASS_EX(EKxCsvDataSetError, EDatabaseError, nullptr, (void)0)
VCL_CLASS_EX(EKxCsvKeyError, EDatabaseError, nullptr, (void)0)
VCL_CLASS_EX(TKxCsvColumns, TList, nullptr, (void)0)
VCL_CLASS_EX(TKxCsvRows, TList, nullptr, (void)0)

// ===========================================================================
// Row routines
// ===========================================================================
Integer CsvScanRow(std::string_view Text, Char Separator, bool QuoteAware, bool BackslashEscape, Word* Markers) {
  // Text at or beyond the limit fails at the 2048th character whatever it holds.
  if (Text.size() >= size_t(KxCsvMaxRowText)) throw ERangeError(Format(RsEInternalLimit, {KxCsvMaxColumns}));
  // Counter counts separators, so the result is one more, and an empty text is one empty column.
  // With a comma, the text a,"b,c",d returns 3 and Markers gets 0, 2 and 8, the offsets at which
  // the columns start.
  Integer Counter = 0;
  if (Markers) Markers[0] = 0;
  const char* P = Text.data();
  const size_t Len = Text.size();
  // Without quotes only the separators matter; a quote met on the way
  // (when quotes count) starts the row again the careful way.
  auto Split = [&](size_t At) {
    // The limit is checked before the write, so no marker index at or above KxCsvMaxColumns is
    // used here.
    if (++Counter >= KxCsvMaxColumns) throw ERangeError(Format(RsEInternalLimit, {KxCsvMaxColumns}));
    if (Markers) Markers[Counter] = Word(At + 1);
  };
  bool Quoted = false;
  size_t I = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time.
  const __m128i Sep = _mm_set1_epi8(Separator), Quote = _mm_set1_epi8(QuoteAware ? '"' : Separator);
  for (; I + 16 <= Len && !Quoted; I += 16) {
    const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I));
    // Quotes are looked for before the block is split, since a separator behind a quote in the
    // same block may not count.
    if (QuoteAware && _mm_movemask_epi8(_mm_cmpeq_epi8(V, Quote))) {
      Quoted = true;
      break;
    }
    // Each set bit is one separator, and Hits & (Hits - 1) drops the lowest. Separators at bytes 3
    // and 9 give 0x208, which splits at 3, then at 9.
    for (unsigned Hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(V, Sep))); Hits; Hits &= Hits - 1)
      Split(I + size_t(__builtin_ctz(Hits)));
  }
#endif
  // Takes the tail of fewer than sixteen bytes, or the whole text where SSE2 is not available.
  for (; I < Len && !Quoted; ++I) {
    if (P[I] == Separator) Split(I);
    else if (QuoteAware && P[I] == '"') Quoted = true;
  }
  if (!Quoted) return Counter + 1;
  // The count starts over and the markers are overwritten from index 1; Markers[0] is still 0.
  Counter = 0;
  bool InQuote = false;
  for (I = 0; I < Len; ++I) {
    const Char C = P[I];
    if (InQuote) {
      // Inside quotes a backslash (in backslash mode) or a doubled quote
      // escapes the next character; neither toggles nor splits.
      if (BackslashEscape && C == '\\') {
        // The loop's own increment then passes the escaped character. A backslash at the very end
        // just ends the scan.
        ++I;
        continue;
      }
      if (C == '"') {
        if (I + 1 < Len && P[I + 1] == '"') {
          ++I;
          continue;
        }
        InQuote = false;
      }
      continue;
    }
    if (C == '"') {
      // A quote opens a quoted stretch anywhere in a cell, not only at its start.
      InQuote = true;
    } else if (C == Separator) {
      if (++Counter >= KxCsvMaxColumns) throw ERangeError(Format(RsEInternalLimit, {KxCsvMaxColumns}));
      if (Markers) Markers[Counter] = Word(I + 1);
    }
  }
  return Counter + 1;
}

// Finds one cell by walking the text under the same quote rules as the quote-aware CsvScanRow. The
// two must agree, or a row would show other cells once it has a record. The returned view keeps
// the cell's quotes but not the blanks around it.
std::string_view CsvScanCell(std::string_view Text, Char Separator, bool BackslashEscape, Integer Column) {
  if (Column < 0) return {};
  const char* P = Text.data();
  const size_t Len = Text.size();
  size_t Start = 0;
  Integer Current = 0;
  bool InQuote = false;
  size_t I = 0;
  for (; I < Len; ++I) {
    const Char C = P[I];
    if (InQuote) {
      if (BackslashEscape && C == '\\') {
        ++I;
      } else if (C == '"') {
        if (I + 1 < Len && P[I + 1] == '"') ++I;
        else InQuote = false;
      }
      continue;
    }
    if (C == '"') {
      InQuote = true;
    } else if (C == Separator) {
      if (Current == Column) break;
      ++Current;
      Start = I + 1;
    }
  }
  // The text has fewer columns than asked for.
  if (Current != Column) return {};
  size_t End = std::min(I, Len);
  while (Start < End && (P[Start] == ' ' || P[Start] == '\t')) ++Start;
  while (End > Start && (P[End - 1] == ' ' || P[End - 1] == '\t')) --End;
  return Text.substr(Start, End - Start);
}

// Scans into a local array first, so a text that breaks a limit throws before Row is touched. Only
// markers, text and column count are replaced: the record's flags and load index stay, while dirty
// bits held in the old markers are gone.
void StringToCsvRow(const String& Text, Char Separator, PCsvRow Row, bool QuoteAware, bool BackslashEscape) {
  Word Markers[KxCsvMaxColumns + 1];
  const Integer Count = CsvScanRow(Text, Separator, QuoteAware, BackslashEscape, Markers);
  Row->Markers.assign(Markers, Markers + Count);
  // The end marker behind the last offset tells readers that the last cell runs to the end of the
  // text.
  Row->Markers.push_back(KxCsvEndMarker);
  Row->Text = Text;
  Row->ColumnCount = Count;
}

String CsvRowToString(PCsvRow Row) { return Row ? Row->Text : String(); }

namespace detail {
std::string_view CsvRowCell(const TKxCsvRow* Row, Integer Column) {
  if (!Row || Column < 0 || Column >= Row->ColumnCount) return {};
  const Word M = Row->Marker(Column);
  if (M == KxCsvEndMarker) return {};
  const std::string_view Text(Row->Text);
  // The dirty bit shares the word with the offset and has to be masked off before use.
  size_t Start = M & ~KxCsvDirtyBit;
  const Word Next = Row->Marker(Column + 1);
  // The next column's offset lies one past the separator, hence the minus one.
  size_t End = Next == KxCsvEndMarker ? Text.size() : size_t(Next & ~KxCsvDirtyBit) - 1;
  End = std::min(End, Text.size());
  if (Start > End) return {};
  while (Start < End && (Text[Start] == ' ' || Text[Start] == '\t')) ++Start;
  while (End > Start && (Text[End - 1] == ' ' || Text[End - 1] == '\t')) --End;
  return Text.substr(Start, End - Start);
}
}  // namespace detail

String GetCsvRowItem(PCsvRow Row, Integer Column) {
  if (!Row || Column < 0 || Column > KxCsvMaxColumns) return RsErrorRowItem;
  return String(detail::CsvRowCell(Row, Column));
}

// Splices Value in between the column's start and the next separator, then moves the offsets
// behind it. Value goes in as it stands and is not rescanned, so a caller that passes a separator
// has to quote it first. A column without a marker is left alone; CsvRowPadColumns adds missing
// ones.
void SetCsvRowItem(PCsvRow Row, Integer Column, const String& Value) {
  if (!Row || Column < 0 || Column > KxCsvMaxColumns) return;
  const Word M = Row->Marker(Column);
  if (M == KxCsvEndMarker) return;
  const size_t Start = M & ~KxCsvDirtyBit;
  if (Start > size_t(KxCsvMaxRowText) || Start > Row->Text.size()) return;
  // CsvRowSetColumnMarker can place markers past the counted columns; writing such a column makes
  // it count.
  if (Column >= Row->ColumnCount) Row->ColumnCount = Column + 1;
  const Word Next = Row->Marker(Column + 1);
  const bool HasNext = Next != KxCsvEndMarker;
  // The old value ends at the separator before the next column.
  const size_t OldEnd = HasNext ? std::min(size_t(Next & ~KxCsvDirtyBit) - 1, Row->Text.size()) : Row->Text.size();
  String NewText = Row->Text.substr(0, Start) + Value;
  if (HasNext) NewText += Row->Text.substr(OldEnd);
  // Checked before the text is replaced, so a row that would grow too long keeps its old text and
  // offsets.
  if (NewText.size() > size_t(KxCsvMaxLineLength))
    throw EKxCsvDataSetError(Format(RsECsvRowTooLong, {KxCsvMaxLineLength}));
  // Setting column 1 of "a,bb,c" to x gives 1 - 2 = -1, so the marker of column 2 moves from 5 to
  // 4.
  const long Diff = long(Value.size()) - long(OldEnd - Start);
  Row->Text = std::move(NewText);
  if (Diff == 0) return;
  for (size_t K = size_t(Column) + 1; K < Row->Markers.size(); ++K) {
    Word& Mk = Row->Markers[K];
    if (Mk == KxCsvEndMarker) break;
    // The offset is shifted without its dirty bit, which is then put back.
    Mk = Word(((long(Mk & ~KxCsvDirtyBit) + Diff) & ~KxCsvDirtyBit) | (Mk & KxCsvDirtyBit));
  }
}

// MaxLength cuts the copied value by bytes; zero or less means no limit.
bool CsvRowItemCopy(PCsvRow Source, PCsvRow Dest, Integer Column, Integer MaxLength) {
  String Value = GetCsvRowItem(Source, Column);
  if (MaxLength > 0 && MaxLength < Integer(Value.size())) Value.resize(size_t(MaxLength));
  SetCsvRowItem(Dest, Column, Value);
  return true;
}

// Appends empty columns until the row has Columns of them. Padding "a,b" to four columns gives
// "a,b,," with markers 0, 2, 4 and 5. Both limits are checked before the row changes.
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
  // The end marker makes way for the new offsets and is put back after the last one.
  Row->Markers.pop_back();
  while (Row->ColumnCount < Columns) {
    Row->Text += Separator;
    Row->Markers.push_back(Word(Row->Text.size()));
    ++Row->ColumnCount;
  }
  Row->Markers.push_back(KxCsvEndMarker);
}

namespace {
// The dirty bit may be changed only in a real offset. The end marker is compared as a whole word
// and must keep its value.
bool DirtyColumnOk(PCsvRow Row, Integer Column) {
  return Row && Column >= 0 && Column < KxCsvMaxColumns && size_t(Column) < Row->Markers.size() &&
         Row->Markers[size_t(Column)] != KxCsvEndMarker;
}
}  // namespace

// The row counts as dirty even when the column has no marker. CsvRowClearDirtyBit clears the
// column's bit only and leaves the row's flag set.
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

// Missing entries up to Column are filled with end markers. A new offset keeps the column's dirty
// bit, unless the entry was an end marker, whose bits are not flags.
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

// Gives -1 for a null row or a column out of range, the end marker where no column starts, and
// otherwise the offset without its dirty bit.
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

// One field of a date or time text: its full width in digits and the inclusive range of its value.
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
  // Fields the text leaves out stay zero, so a date without a time means midnight.
  for (Integer F = 0; F < Count; ++F) Values[F] = 0;
  for (Integer F = 0; F < Count; ++F) {
    // The text is used up and F fields have been read.
    if (Pos >= Len) return F >= MinFields;
    Integer V = 0;
    // "2024-02-05 7" is read as seven o'clock, because the text ends inside the hour. "2024-2-5"
    // fails, because the month takes two characters and the second is a dash.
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

// The ranges look at each field alone, so day 31 passes for any month; TryEncodeDate then turns
// down dates such as 31 February.
const TIsoField DateTimeFields[] = {{4, 1900, 3999, "/-"}, {2, 1, 12, "/-"}, {2, 1, 31, " "},
                                   {2, 0, 23, ":-"},       {2, 0, 59, ":-"}, {2, 0, 59, nullptr}};
const TIsoField DateFields[] = {{4, 1900, 3999, "/-"}, {2, 1, 12, "/-"}, {2, 1, 31, nullptr}};
const TIsoField TimeFields[] = {{2, 0, 23, ":-"}, {2, 0, 59, ":-"}, {2, 0, 59, nullptr}};

}  // namespace

String KxDateTimeIsoStr(TDateTime Value) { return DatePart(Value) + " " + TimePart(Value); }

String KxDateIsoStr(TDateTime Value) { return DatePart(Value); }

String KxTimeIsoStr(TDateTime Value) { return TimePart(Value); }

// The date must be complete, while time fields may be missing from the end. Failure returns 0,
// which no accepted text can give: years start at 1900 and day 0 lies in 1899.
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

// Only the hour is required, so "14" means 14:00:00. Failure returns -1 here, because 0 is
// midnight.
TDateTime KxIsoTimeStrToTime(const String& Text) {
  Integer V[3];
  if (!ReadIsoFields(Text, TimeFields, 3, 1, V)) return -1;
  TDateTime T;
  if (!TryEncodeTime(Word(V[0]), Word(V[1]), Word(V[2]), 0, T)) return -1;
  return T;
}

// Gives the seconds since the start of 1970, less Correction, as at least eight hex digits. A day
// and a half into 1970 is 129600 seconds, or 0001FA40.
String DateTimeToTimeTHex(TDateTime Value, Integer Correction) {
  if (!std::isfinite(Value)) return String();
  // Rounded to the millisecond first, so that 12:00:00 stored as 11:59:59.9999 stays 12:00:00.
  const long double MSecs = std::llround((static_cast<long double>(Value) - UnixDateDelta) * MSecsPerDay);
  const long long Secs = static_cast<long long>(std::floor(MSecs / 1000)) - Correction;
  // A moment that falls before 1970 after the correction has no hex form and gives an empty text.
  if (Secs < 0) return String();
  return IntToHex(Secs, 8);
}

// Reverses DateTimeToTimeTHex, so Correction is added where that one subtracts it. 0000003C
// without a correction is one minute after the start of 1970.
TDateTime TimeTHexToDateTime(const String& Text, Integer Correction) {
  String T = StrStrip(Text);
  long long Secs = 0;
  // Fifteen hex digits are 60 bits, which fit a signed 64-bit integer.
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
  // For a name without a usable folder the Backup folder goes under the current directory.
  if (Folder.empty() || Name.empty() || !DirectoryExists(Folder)) {
    Folder = IncludeTrailingPathDelimiter(GetCurrentDir());
    Name = FileName;
  }
  const String BackupFolder = Folder + "Backup" + PathDelim;
  if (!DirectoryExists(BackupFolder) && !ForceDirectories(BackupFolder)) return false;
  auto BackupName = [&](Integer I) { return BackupFolder + Name + "." + IntToStr(I) + ".bak"; };
  Integer Target = -1;
  // The first free slot is the target and the slot behind it is emptied, which leaves the gap for
  // the next call. With MaxCount 3 the copies go to 0, 1, 2, then 0 again, and two of them remain
  // after each call once the ring is full.
  for (Integer I = 0; I < MaxCount; ++I) {
    if (!FileExists(BackupName(I))) {
      Target = I;
      break;
    }
  }
  // No slot is free, for instance after MaxCount was lowered. Slot 1 is taken and the one behind
  // it emptied, which gives the ring its gap again.
  if (Target < 0) Target = 1;
  const String Oldest = BackupName((Target + 1) % MaxCount);
  if (FileExists(Oldest)) DeleteFile(Oldest);
  return CopyFile(FileName, BackupName(Target), false);
}

// ===========================================================================
// Column list
// ===========================================================================
TKxCsvColumns::~TKxCsvColumns() { Clear(); }

// The list owns the column from here on; Clear deletes it.
void TKxCsvColumns::AddColumn(PCsvColumn Item) { Add(Item); }

// Names match without regard to case, and columns that have no field definition are passed over.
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

// Takes ownership of Item. The blank packed entry keeps FPacked in step with the slots, since one
// index serves both.
void TKxCsvRows::AddRow(PCsvRow Item) {
  Add(Item);
  FPacked.emplace_back();
}

void TKxCsvRows::InsertRow(Integer Index, PCsvRow Item) {
  Insert(Index, Item);
  FPacked.insert(FPacked.begin() + Index, TPacked());
}

// The row stays in a smart pointer while it is parsed, so a text that throws leaves the list
// unchanged and frees the record.
void TKxCsvRows::AddRowStr(const String& Text, Char Separator) {
  auto Row = std::make_unique<TKxCsvRow>();
  StringToCsvRow(Text, Separator, Row.get(), true, EnquoteBackslash);
  AddRow(Row.release());
}

// Copies the text into a chunk that is never resized, so pointers handed out earlier stay valid
// until Clear. A text that does not fit the rest of the current chunk opens a new one, and that
// rest stays unused.
const char* TKxCsvRows::StoreText(std::string_view Text) {
  if (Text.empty()) return "";
  if (FChunks.empty() || FChunkUsed + Text.size() > FChunkSize) {
    FChunkSize = std::max<size_t>(256 * 1024, Text.size());
    FChunks.push_back(std::make_unique<char[]>(FChunkSize));
    FChunkUsed = 0;
  }
  char* Dest = FChunks.back().get() + FChunkUsed;
  std::memcpy(Dest, Text.data(), Text.size());
  FChunkUsed += Text.size();
  return Dest;
}

// Stores a row without making a record. The scan only counts columns and enforces the limits; if
// it throws, nothing has been added yet.
void TKxCsvRows::AddPackedRow(std::string_view Text, Char Separator, Integer LoadIndex, bool Keep) {
  TPacked P;
  P.ColumnCount = Byte(CsvScanRow(Text, Separator, true, EnquoteBackslash, nullptr));
  // With Keep the entry points into the caller's memory, which must live as long as the row;
  // KeepBuffer hands such a buffer to the list.
  P.Text = Keep ? Text.data() : StoreText(Text);
  P.Length = Word(Text.size());
  // The backslash mode is noted per row, so a later change of EnquoteBackslash does not alter how
  // this row is read.
  P.Flags = EnquoteBackslash ? PackedBackslash : 0;
  P.LoadIndex = LoadIndex;
  // One separator serves all packed rows, so rows added with different separators must not be
  // mixed.
  FSeparator = Separator;
  FPacked.push_back(P);
  // Within a batch the slots lag behind FPacked until EndPackedRows makes them up.
  if (!FInBatch) Add(nullptr);
}

void TKxCsvRows::KeepBuffer(std::unique_ptr<TKxCsvText> Buffer) { FBuffers.push_back(std::move(Buffer)); }

void TKxCsvRows::BeginPackedRows(size_t ExpectedRows) {
  FInBatch = true;
  // Reserving first fixes the address of the array, which the advice below depends on.
  FPacked.reserve(FPacked.size() + ExpectedRows);
#ifdef MADV_HUGEPAGE
  // The entries of a large file's rows are written in one sweep: large
  // pages, where the system gives them, save a fault per small page.
  constexpr uintptr_t Large = uintptr_t(2) << 20;
  // The start is rounded up and the end down, so only whole 2 MiB stretches inside the array are
  // named: 3 to 9 MiB becomes 4 to 8. The call is a mere hint, so its result is ignored.
  const uintptr_t From = (reinterpret_cast<uintptr_t>(FPacked.data()) + Large - 1) & ~(Large - 1);
  const uintptr_t To = (reinterpret_cast<uintptr_t>(FPacked.data() + FPacked.capacity())) & ~(Large - 1);
  if (To > From) (void)madvise(reinterpret_cast<void*>(From), To - From, MADV_HUGEPAGE);
#endif
}

// Must follow BeginPackedRows once the rows are in, as Count() does not include them before.
void TKxCsvRows::EndPackedRows() {
  FInBatch = false;
  // One sweep of null slots, instead of an empty reserve and a row at a time.
  SetCount(Integer(FPacked.size()));
}

// The view points into the record or the packed text, so it must not be kept across a change to
// the row or Clear.
std::string_view TKxCsvRows::RowText(Integer Index) const {
  if (PCsvRow R = Made(Index)) return R->Text;
  const TPacked& P = FPacked[size_t(Index)];
  return std::string_view(P.Text, P.Length);
}

std::string_view TKxCsvRows::Cell(Integer Index, Integer Column) const {
  if (PCsvRow R = Made(Index)) return detail::CsvRowCell(R, Column);
  const TPacked& P = FPacked[size_t(Index)];
  // The stored count answers for missing columns without a scan.
  if (Column >= P.ColumnCount) return {};
  return CsvScanCell(std::string_view(P.Text, P.Length), FSeparator, P.Flags & PackedBackslash, Column);
}

bool TKxCsvRows::RowFiltered(Integer Index) const {
  if (PCsvRow R = Made(Index)) return R->Filtered;
  return FPacked[size_t(Index)].Flags & PackedFiltered;
}

// The flag that counts is the record's once there is one; the packed flag is not updated after
// that.
void TKxCsvRows::SetRowFiltered(Integer Index, bool Value) {
  if (PCsvRow R = Made(Index)) {
    R->Filtered = Value;
    return;
  }
  Byte& F = FPacked[size_t(Index)].Flags;
  F = Value ? Byte(F | PackedFiltered) : Byte(F & ~PackedFiltered);
}

Integer TKxCsvRows::RowLoadIndex(Integer Index) const {
  if (PCsvRow R = Made(Index)) return R->LoadIndex;
  return FPacked[size_t(Index)].LoadIndex;
}

// Fills Dest and leaves the list as it is. A packed row is scanned again here, this time to get
// the offsets that AddPackedRow did not keep.
void TKxCsvRows::ReadRow(Integer Index, PCsvRow Dest) const {
  if (PCsvRow R = Made(Index)) {
    *Dest = *R;
    return;
  }
  const TPacked& P = FPacked[size_t(Index)];
  const std::string_view Text(P.Text, P.Length);
  Word Markers[KxCsvMaxColumns + 1];
  const Integer Count = CsvScanRow(Text, FSeparator, true, P.Flags & PackedBackslash, Markers);
  Dest->Markers.assign(Markers, Markers + Count);
  Dest->Markers.push_back(KxCsvEndMarker);
  Dest->Text.assign(Text);
  Dest->ColumnCount = Count;
  Dest->Dirty = P.Flags & PackedDirty;
  Dest->LoadIndex = P.LoadIndex;
  Dest->Filtered = P.Flags & PackedFiltered;
  Dest->InEvent = false;
  Dest->BookmarkFlag = bfCurrent;
  Dest->Bookmark = 0;
}

// Order[I] is the old index of the row that moves to position I. It must name each row exactly
// once: a repeated index would put one record into two slots, and Clear would delete it twice.
void TKxCsvRows::Reorder(const std::vector<Integer>& Order) {
  std::vector<void*> Items(Order.size());
  std::vector<TPacked> Packed(Order.size());
  for (size_t I = 0; I < Order.size(); ++I) {
    Items[I] = Get(Order[I]);
    Packed[I] = FPacked[size_t(Order[I])];
  }
  std::copy(Items.begin(), Items.end(), List());
  FPacked = std::move(Packed);
}

PCsvRow TKxCsvRows::GetRowPtr(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EKxCsvDataSetError(Format(RsECsvNoRecord, {Index}));
  if (PCsvRow R = Made(Index)) return R;
  // The first request for a packed row makes its record, which the list
  // holds from then on.
  auto Row = std::make_unique<TKxCsvRow>();
  ReadRow(Index, Row.get());
  auto* Self = const_cast<TKxCsvRows*>(this);
  // Put comes before release, so the smart pointer still frees the record if Put throws.
  Self->Put(Index, Row.get());
  return Row.release();
}

String TKxCsvRows::GetRowStr(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EKxCsvDataSetError(Format(RsECsvNoRecord, {Index}));
  return String(RowText(Index));
}

// Makes the record if need be and replaces its text; its filter flag and load index survive.
void TKxCsvRows::SetRowStr(Integer Index, const String& Text, Char Separator) {
  StringToCsvRow(Text, Separator, GetRowPtr(Index), true, EnquoteBackslash);
}

void TKxCsvRows::DeleteRow(Integer Index) {
  if (Index < 0 || Index >= Count()) throw EKxCsvDataSetError(Format(RsECsvNoRecord, {Index}));
  // The record is fetched before its slot goes, and deleted after both stores have closed the gap.
  PCsvRow Row = Made(Index);
  Delete(Index);
  FPacked.erase(FPacked.begin() + Index);
  delete Row;
}

// Reads through Cell, so looking at an item makes no record, while SetARowItem does make one.
String TKxCsvRows::GetARowItem(Integer RowIndex, Integer Column) const {
  if (RowIndex < 0 || RowIndex >= Count()) throw EKxCsvDataSetError(Format(RsECsvNoRecord, {RowIndex}));
  if (Column < 0 || Column > KxCsvMaxColumns) return RsErrorRowItem;
  return String(Cell(RowIndex, Column));
}

void TKxCsvRows::SetARowItem(Integer RowIndex, Integer Column, const String& Value) {
  SetCsvRowItem(GetRowPtr(RowIndex), Column, Value);
}

void TKxCsvRows::Clear() {
  // Slots without a record are null, which delete accepts.
  for (void* P : *this) delete static_cast<PCsvRow>(P);
  TList::Clear();
  FPacked.clear();
  FPacked.shrink_to_fit();
  FBuffers.clear();
  FChunks.clear();
  FChunkUsed = FChunkSize = 0;
}

Integer TKxCsvRows::GetUserTag(Integer Index) const {
  return Index >= 0 && size_t(Index) < FUserTags.size() ? FUserTags[size_t(Index)] : 0;
}

void* TKxCsvRows::GetUserData(Integer Index) const {
  return Index >= 0 && size_t(Index) < FUserData.size() ? FUserData[size_t(Index)] : nullptr;
}

void TKxCsvRows::SetUserTag(Integer Index, Integer Value) {
  if (Index < 0 || Index >= Count()) return;
  // Both arrays grow together, so tags and data cover the same rows; rows beyond them read as 0
  // and null.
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
