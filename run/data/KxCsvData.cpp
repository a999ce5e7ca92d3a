// The CSV dataset: opening and closing, the file, navigation, field access
// and editing. Keys, sorting, searching, filters and copying are in
// KxCsvData.search.cpp.
#include "KxCsvData.h"

#include <fcntl.h>
#include <sys/mman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "KxData.internal.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

namespace kx {

using detail::FloatToStrUS;
using detail::TryStrToFloatUS;

VCL_ENUM(TKxCsvFilterNumCompare, kfIntEqual, kfIntNotEqual, kfLessThan, kfGreaterThan)

VCL_CLASS_EX(TKxCustomCsvDataSet, TDataSet, nullptr, (void)0)
VCL_CLASS_EX(TKxCsvDataSet, TKxCustomCsvDataSet, &DefaultFactory<TKxCsvDataSet>, {
  Published<TKxCsvDataSet>(Rec)
      .Prop("FileName", &TKxCsvDataSet::GetFileName, &TKxCsvDataSet::SetFileName)
      .Prop("HeaderRow", &TKxCsvDataSet::GetHeaderRow, nullptr)
      .Prop("ReadOnly", &TKxCsvDataSet::GetReadOnly, &TKxCsvDataSet::SetReadOnly).Default(0)
      .Prop("Changed", &TKxCsvDataSet::GetChanged, &TKxCsvDataSet::SetChanged).Default(0)
      .Prop("CsvFieldDef", &TKxCsvDataSet::GetCsvFieldDef, &TKxCsvDataSet::SetCsvFieldDef)
      .Prop("CsvKeyDef", &TKxCsvDataSet::GetCsvKeyDef, &TKxCsvDataSet::SetCsvKeyDef)
      .Prop("CsvUniqueKeys", &TKxCsvDataSet::GetCsvUniqueKeys, &TKxCsvDataSet::SetCsvUniqueKeys).Default(0)
      .Prop("HasHeaderRow", &TKxCsvDataSet::GetHasHeaderRow, &TKxCsvDataSet::SetHasHeaderRow).Default(1)
      .Prop("ValidateHeaderRow", &TKxCsvDataSet::GetValidateHeaderRow, &TKxCsvDataSet::SetValidateHeaderRow)
      .Default(1)
      .Prop("ExtendedHeaderInfo", &TKxCsvDataSet::GetExtendedHeaderInfo, &TKxCsvDataSet::SetExtendedHeaderInfo)
      .Default(0)
      .Prop("CaseInsensitive", &TKxCsvDataSet::GetCaseInsensitive, &TKxCsvDataSet::SetCaseInsensitive).Default(0)
      .Prop("Separator", &TKxCsvDataSet::GetSeparator, &TKxCsvDataSet::SetSeparator).Default(',')
      .Prop("LoadsFromFile", &TKxCsvDataSet::GetLoadsFromFile, &TKxCsvDataSet::SetLoadsFromFile).Default(1)
      .Prop("SavesChanges", &TKxCsvDataSet::GetSavesChanges, &TKxCsvDataSet::SetSavesChanges).Default(1)
      .Prop("AutoBackupCount", &TKxCsvDataSet::GetAutoBackupCount, &TKxCsvDataSet::SetAutoBackupCount).Default(0)
      .Prop("StoreDefs", &TKxCsvDataSet::GetStoreDefs, &TKxCsvDataSet::SetStoreDefs).Default(0)
      .Prop("TimeZoneCorrection", &TKxCsvDataSet::GetTimeZoneCorrection, &TKxCsvDataSet::SetTimeZoneCorrection)
      .Default(0)
      .Prop("EnquoteBackslash", &TKxCsvDataSet::GetEnquoteBackslash, &TKxCsvDataSet::SetEnquoteBackslash)
      .Default(0)
      .Prop("OnSpecialData", &TKxCsvDataSet::GetOnSpecialData, &TKxCsvDataSet::SetOnSpecialData)
      .Prop("OnGetFieldData", &TKxCsvDataSet::GetOnGetFieldData, &TKxCsvDataSet::SetOnGetFieldData)
      .Prop("OnSetFieldData", &TKxCsvDataSet::GetOnSetFieldData, &TKxCsvDataSet::SetOnSetFieldData)
      .Prop("Active", &TKxCsvDataSet::GetActive, &TKxCsvDataSet::SetActive).Default(0)
      .Prop("AutoCalcFields", &TKxCsvDataSet::GetAutoCalcFields, &TKxCsvDataSet::SetAutoCalcFields).Default(1)
      .Prop("FieldDefs", &TKxCsvDataSet::FieldDefs, &TKxCsvDataSet::SetFieldDefs)
      .Stored(&TKxCsvDataSet::IsFieldDefsStored)
      // How many records the linked controls ask to see: follows the links,
      // never stored.
      .Prop("BufferCount", &TDataSet::BufferCount, nullptr)
      .Prop("BeforeOpen", &TDataSet::BeforeOpen)
      .Prop("AfterOpen", &TDataSet::AfterOpen)
      .Prop("BeforeClose", &TDataSet::BeforeClose)
      .Prop("AfterClose", &TDataSet::AfterClose)
      .Prop("BeforeInsert", &TDataSet::BeforeInsert)
      .Prop("AfterInsert", &TDataSet::AfterInsert)
      .Prop("BeforeEdit", &TDataSet::BeforeEdit)
      .Prop("AfterEdit", &TDataSet::AfterEdit)
      .Prop("BeforePost", &TDataSet::BeforePost)
      .Prop("AfterPost", &TDataSet::AfterPost)
      .Prop("BeforeCancel", &TDataSet::BeforeCancel)
      .Prop("AfterCancel", &TDataSet::AfterCancel)
      .Prop("BeforeDelete", &TDataSet::BeforeDelete)
      .Prop("AfterDelete", &TDataSet::AfterDelete)
      .Prop("BeforeScroll", &TDataSet::BeforeScroll)
      .Prop("AfterScroll", &TDataSet::AfterScroll)
      .Prop("OnDeleteError", &TDataSet::OnDeleteError)
      .Prop("OnEditError", &TDataSet::OnEditError)
      .Prop("OnCalcFields", &TDataSet::OnCalcFields);
})

namespace {

// A single quote character is too short to count, so callers may cut one character off both ends
// unchecked. The two-character cell "" does count and stands for an empty text.
bool IsQuoted(std::string_view S) { return S.size() >= 2 && S.front() == '"' && S.back() == '"'; }

// How much of Text a text field of Size holds: cut to the size, not inside
// a character.
size_t FieldCut(std::string_view Text, Integer Size) {
  // A negative Size counts as zero.
  size_t N = std::min(Text.size(), size_t(std::max(Size, 0)));
  // In UTF-8 a byte of the form 10xxxxxx continues a character, so the cut moves back until it
  // lies before a first byte. For "aé" (61 C3 A9) and Size 2 the cut starts at A9, steps back to
  // C3 and stops there: N is 1 and only "a" is kept.
  if (N < Text.size())
    while (N > 0 && (static_cast<unsigned char>(Text[N]) & 0xC0) == 0x80) --N;
  return N;
}

// Up to nine decimal digits after an optional minus: the common cell,
// read without making a text (anything else goes to TryStrToInt).
bool PlainInteger(std::string_view S, Integer& Value) {
  // Value is written only on success. Nine digits reach at most 999999999, which fits an Integer,
  // so the loop needs no overflow check; longer numbers are refused here and left to the slower
  // conversion.
  const bool Neg = !S.empty() && S[0] == '-';
  // This refuses the empty text and a lone minus as well as more than nine digits.
  if (S.size() <= size_t(Neg) || S.size() - size_t(Neg) > 9) return false;
  Integer V = 0;
  for (size_t I = size_t(Neg); I < S.size(); ++I) {
    // A character below '0' wraps around to a huge unsigned value, so the one comparison with 9
    // refuses characters on both sides of the digits.
    const unsigned D = unsigned(S[I]) - unsigned('0');
    if (D > 9) return false;
    V = V * 10 + Integer(D);
  }
  Value = Neg ? -V : V;
  return true;
}

// Header and definition items may come quoted from other writers.
String BareName(const String& Item) {
  // Blanks are removed outside the quotes and again inside them, so both Name and " Name " inside
  // quotes give the same bare name. Doubled quotes within the name are left as they are.
  String S = StrStrip(Item);
  if (IsQuoted(S)) S = StrStrip(S.substr(1, S.size() - 2));
  return S;
}

// The name part of a header item ("Name:type", "Name;type" or "Name"), cut
// the way the definition parser cuts it.
String HeaderItemName(const String& Item) {
  const String S = StrStrip(Item);
  const size_t Mark = detail::CsvTypeMark(S);
  return BareName(Mark == String::npos ? S : S.substr(0, Mark));
}

String SeparatorDisplay(Char C) {
  // Control characters would not show in a message, so they appear by number: a line feed, code
  // 10, is shown as #10 and a backspace as #08.
  if (static_cast<unsigned char>(C) < 32) return Format("#%.2d", {Integer(static_cast<unsigned char>(C))});
  return String(1, C);
}

}  // namespace

// ===========================================================================
// Construction
// ===========================================================================
TKxCustomCsvDataSet::TKxCustomCsvDataSet(TComponent* AOwner)
    : TDataSet(AOwner), FInitialWorkingDirectory(GetCurrentDir()) {}

// The table is closed here and not left to the base destructor: once this body ends, virtual calls
// no longer reach this class, and its InternalClose would not run to write the changes and release
// the rows.
TKxCustomCsvDataSet::~TKxCustomCsvDataSet() {
  Destroying();
  // Closing writes a changed table; a destructor has no one to report a
  // failure to.
  try {
    Close();
  } catch (...) {
  }
  // Still open means that Close failed, for example because Flush could not write the file.
  // InternalClose is then tried once more directly, and a second failure is dropped in the same
  // way.
  if (FCursorOpen) {
    try {
      InternalClose();
    } catch (...) {
    }
  }
}

// Does not return. Callers count on that: switch branches and value-returning methods end in a
// call to it with no break or return behind it.
[[noreturn]] void TKxCustomCsvDataSet::CsvError(const String& Msg) const {
  throw EKxCsvDataSetError(Format(RsECsvErrFormat, {FTableName, Msg}));
}

[[noreturn]] void TKxCustomCsvDataSet::CsvError2(const String& Msg, Integer Number) const {
  throw EKxCsvDataSetError(Format(RsECsvErrFormat2, {FTableName, Msg, Number}));
}

// CheckInactive refuses the change on an open table. Forgetting the resolved path matters because
// loading and Flush resolve the name only when that path is empty; with the old one kept they
// would go on using the previous file.
void TKxCustomCsvDataSet::SetTableName(const String& Value) {
  CheckInactive();
  FTableName = Value;
  FOpenFileName.clear();
}

void TKxCustomCsvDataSet::SetCsvFieldDef(const String& Value) {
  // Assigning the definition already in place is accepted even on an open table, because this test
  // comes before CheckInactive.
  if (Value == FCsvFieldDef) return;
  CheckInactive();
  FCsvFieldDef = Value;
  // The header, the field definitions, the columns and the rows all depend on the old definition
  // and go together. FColumnByFieldNo holds plain pointers to the columns, so it must not outlive
  // them.
  FHeaderRow.clear();
  FieldDefs()->Clear();
  FCsvColumns.Clear();
  FColumnByFieldNo.clear();
  FData.Clear();
}

void TKxCustomCsvDataSet::SetSeparator(Char Value) {
  // Several of the refused characters already mean something in the format: $ % & ! @ # - / * name
  // field types in a definition, the double quote encloses a cell, the backslash starts an escape,
  // and CR and LF end a row. CsvError throws, so the refused cases do not run on into the default
  // branch.
  switch (Value) {
    case '\0': case '\b': case '\n': case '\f': case '\r': case '!': case '"': case '#': case '$':
    case '%': case '&': case '\'': case '*': case '-': case '/': case '@': case '\\': case '^':
      CsvError(Format(RsECsvInvalidSeparatorFmt, {SeparatorDisplay(Value)}));
    default:
      FSeparator = Value;
  }
}

// ===========================================================================
// Opening and closing
// ===========================================================================
void TKxCustomCsvDataSet::ResolveFileName() {
  if (FTableName.empty()) throw EAssertionFailed(RsEInvalidTableName);
  // A name starting with "./" is taken relative to the directory that was current when the dataset
  // was constructed, so a later change of directory does not move the table. With /data as that
  // directory, "./a.csv" becomes /data/a.csv. Other names go through ExpandFileName as they stand.
  if (FTableName.size() > 2 && FTableName[0] == '.' && FTableName[1] == PathDelim)
    FOpenFileName = ExpandFileName(IncludeTrailingPathDelimiter(FInitialWorkingDirectory) + FTableName.substr(2));
  else
    FOpenFileName = ExpandFileName(FTableName);
}

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Whether reading a file that begins with Text takes its start for a byte
// order mark (UTF-8, or UTF-16 in either order).
bool LooksLikeByteOrderMark(std::string_view Text) {
  // On a text shorter than the mark, substr gives what there is and the comparison fails, so no
  // length check is needed.
  return Text.substr(0, 3) == Utf8Bom || Text.substr(0, 2) == "\xFF\xFE" || Text.substr(0, 2) == "\xFE\xFF";
}

}  // namespace

TKxCsvText::~TKxCsvText() {
  // Only a mapped text needs work here; an owned string frees itself. Either way the bytes behind
  // View go with this object, so rows that point into the text are valid only as long as it lives.
  if (FMap) munmap(FMap, FMapSize);
}

// Returns false for a small file or when no memory can be mapped. In both cases nothing has been
// read yet, so the caller can still read the whole file from the same handle.
bool TKxCsvText::ReadFrom(int Handle, size_t Size) {
  // Storage of its own, in large pages where the system gives them and
  // mapped at once: a big file costs a few faults, not one per page.
  constexpr size_t Large = size_t(2) << 20;
  if (Size < Large / 2) return false;
  // The size is rounded up to whole 2 MB pages and one more is added, which leaves room to move
  // the start up to a 2 MB boundary. A 3 MB file maps 4 + 2 = 6 MB; the move takes less than 2 MB,
  // so at least 4 MB remain behind Start.
  const size_t Mapped = (Size + Large - 1) / Large * Large + Large;
  void* Map = mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Map == MAP_FAILED) return false;
  // Adding Large - 1 and clearing the low bits rounds the address up to the next multiple of 2 MB;
  // an address already on one stays put. FMap keeps the original address, because that is the one
  // munmap needs.
  char* Start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(Map) + Large - 1) & ~uintptr_t(Large - 1));
#ifdef MADV_HUGEPAGE
  (void)madvise(Start, Mapped - size_t(Start - static_cast<char*>(Map)), MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  (void)madvise(Start, (Size + Large - 1) / Large * Large, MADV_POPULATE_WRITE);
#endif
  size_t Done = 0;
  while (Done < Size) {
    // One read may deliver less than was asked for, so the loop goes on from Done. Requests are
    // limited to 1 GB each, which keeps them below the amount a single call can transfer.
    const ssize_t N = read(Handle, Start + Done, std::min<size_t>(Size - Done, size_t(1) << 30));
    // A signal interrupted the call before any data arrived; the same request is simply repeated.
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += size_t(N);
  }
  // An earlier mapping is given up only now, after the new one has been filled, so a return of
  // false above leaves the object with the text it had.
  if (FMap) munmap(FMap, FMapSize);
  FMap = Map;
  FMapSize = Mapped;
  FOwned.clear();
  // The view covers the bytes that were read, not the size asked for, so the zero-filled rest of
  // the mapping is not taken for text.
  FView = std::string_view(Start, Done);
  return true;
}

namespace {

// The whole file as text, read in one piece; a UTF-16 file is converted.
std::unique_ptr<TKxCsvText> ReadFileText(const String& FileName) {
  auto Text = std::make_unique<TKxCsvText>();
  {
    // The inner block closes this stream before the UTF-16 branch below opens the same file a
    // second time.
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    const Int64 Size = Stream.Size();
    // When ReadFrom declines it has not moved the file position, so the plain read below starts at
    // the beginning of the file.
    if (Size > 0 && !Text->ReadFrom(int(Stream.Handle()), size_t(Size))) {
      String Read(size_t(Size), '\0');
      size_t Done = 0;
      while (Done < Read.size()) {
        // The count parameter is an Integer, hence at most 1 GB at a time; a short read is
        // continued from Done.
        const Integer N = Stream.Read(Read.data() + Done, Integer(std::min<size_t>(Read.size() - Done, 1 << 30)));
        if (N <= 0) break;
        Done += size_t(N);
      }
      Read.resize(Done);
      Text = std::make_unique<TKxCsvText>(std::move(Read));
    }
  }
  if (Text->View().substr(0, 3) == Utf8Bom) {
    // Dropping the mark moves only the start of the view, so a large mapped file is not copied for
    // it.
    Text->DropFront(3);
  } else if (LooksLikeByteOrderMark(Text->View())) {
    // The string list does the conversion from UTF-16, and its lines are joined again with LF,
    // which ForEachLine accepts as a line end.
    TStringList Lines;
    Lines.LoadFromFile(FileName);
    String Converted;
    for (Integer I = 0; I < Lines.Count(); ++I) {
      Converted += Lines.Get(I);
      Converted += '\n';
    }
    Text = std::make_unique<TKxCsvText>(std::move(Converted));
  }
  return Text;
}

// The first CR or LF from P on (End when there is none), sixteen bytes at
// a time where the processor allows.
const char* LineEnd(const char* P, const char* End) {
#ifdef __SSE2__
  const __m128i Cr = _mm_set1_epi8('\r'), Lf = _mm_set1_epi8('\n');
  // Sixteen bytes are compared with both characters at once and the result is packed into one bit
  // per byte, the lowest bit for the first byte. For "ab" followed by LF the mask has bit 2 set,
  // and counting the trailing zeros gives offset 2. The loop needs sixteen whole bytes, so it does
  // not read past End; the plain loop below handles the remainder.
  for (; End - P >= 16; P += 16) {
    const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    if (const int Hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(V, Cr), _mm_cmpeq_epi8(V, Lf))))
      return P + __builtin_ctz(unsigned(Hits));
  }
#endif
  while (P < End && *P != '\r' && *P != '\n') ++P;
  return P;
}

// Calls Each(index, line) for the lines of Text; a line ends at CR, LF or
// CR LF, as in a string list.
template <typename TEach>
void ForEachLine(std::string_view Text, TEach&& Each) {
  // Each returns false to stop early. Empty lines are reported too and use up an index, but a line
  // break at the very end does not produce another line: "a", CR LF, CR LF, "b" gives "a", "" and
  // "b" with the indexes 0, 1 and 2.
  const char* P = Text.data();
  const char* const End = P + Text.size();
  Integer Index = 0;
  while (P < End) {
    const char* Stop = LineEnd(P, End);
    if (!Each(Index++, std::string_view(P, size_t(Stop - P)))) return;
    P = Stop;
    // Testing for CR and then for LF takes CR LF as one line end, while either of them alone also
    // works.
    if (P < End && *P == '\r') ++P;
    if (P < End && *P == '\n') ++P;
  }
}

// About how many lines Text holds, judged from its first 64 KB (and a little
// over, so that a file of even lines is not grown at its end).
size_t EstimatedLineCount(std::string_view Text) {
  const size_t Sample = std::min<size_t>(Text.size(), size_t(1) << 16);
  if (Sample == 0) return 0;
  // Only LF is counted, so a file that ends its lines with CR alone gets a low estimate.
  const size_t Lines = size_t(std::count(Text.begin(), Text.begin() + Sample, '\n')) + 1;
  // The sample is scaled to the whole text. A 640 KB text with 655 LFs in its first 64 KB gives
  // 656 * 10 = 6560 lines; an eighth more and 16 on top make 7396.
  const size_t Estimate = Lines * Text.size() / Sample;
  return Estimate + Estimate / 8 + 16;
}

String FirstLine(std::string_view Text) {
  String Line;
  // Returning false ends the walk after the first line, so a big file is not scanned for its
  // header. An empty text leaves the result empty.
  ForEachLine(Text, [&](Integer, std::string_view L) {
    Line.assign(L);
    return false;
  });
  return Line;
}

}  // namespace

bool TKxCustomCsvDataSet::InternalLoadFileStrings() {
  // During an open this is called twice, once for the field definitions and once for the rows; the
  // text kept from the first call saves reading the file again. False means that loading is
  // switched off or that there is no such file, and InternalOpen then opens without rows from a
  // file.
  if (FCsvFileText && !FCsvFileText->View().empty()) return true;
  if (!FLoadsFromFile) return false;
  if (FOpenFileName.empty()) ResolveFileName();
  // Existence is checked on the resolved path, the one that is later written.
  if (!FileExists(FOpenFileName)) return false;
  FCsvFileText = ReadFileText(FOpenFileName);
  return true;
}

void TKxCustomCsvDataSet::InternalOpen() {
  // The order matters: the definitions make the columns, the fields are created and bound from
  // them, the calculated area can be sized only after that, and the rows come last because they
  // need the column count and the header. FData is not cleared, since OpenWith puts its rows there
  // before it opens.
  if (FCursorOpen) InternalClose();
  ResolveFileName();
  FCsvFileChanged = false;
  FAppendedFieldCount = 0;
  // Tells InternalInitFieldDefs to keep the text it reads for the header, so that the rows can be
  // taken from the same text.
  FInOpen = true;
  try {
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    const Integer Cols = FCsvColumns.Count();
    // An empty row has one separator fewer than columns: with three columns and a comma it is
    // ",,".
    FEmptyRowStr = Cols < 2 ? String() : String(size_t(Cols - 1), FSeparator);
    // A record buffer starts with a TKxCsvRow and the calculated fields follow it. Rounding up to
    // a multiple of 16 keeps that second part aligned, as AllocRecordBuffer aligns the whole
    // buffer to 16; a row of 100 bytes would put it at 112.
    FCalcAreaOffset = Integer((sizeof(TKxCsvRow) + 15) & ~size_t(15));
    FRecordSize = FCalcAreaOffset + CalcFieldsSize();
    FRecordPos = -1;
    // A bookmark is nothing more than the row's index in FData.
    SetBookmarkSize(sizeof(Integer));
    if (InternalLoadFileStrings()) {
      if (FHasHeaderRow && !FCsvFileText->View().empty()) {
        // InternalInitFieldDefs may have mapped the columns by an older header or not at all, so
        // they are mapped again by the file's own first line. With extended header info the type
        // suffixes are cut off first, leaving names to look up.
        const String Header = FirstLine(FCsvFileText->View());
        FHeaderRow = FExtendedHeaderInfo ? HeaderNames(Header) : Header;
        ProcessCsvHeaderRow();
      }
      AssignFromFileText();
    }
  } catch (...) {
    // A failed open leaves no half-loaded rows behind, and FInOpen must be reset or a later call
    // outside an open would keep its text.
    FInOpen = false;
    FCsvFileText.reset();
    FData.Clear();
    throw;
  }
  FInOpen = false;
  FCsvFileText.reset();
  FCursorOpen = true;
}

void TKxCustomCsvDataSet::InternalClose() {
  if (!FCursorOpen) return;
  // A table that cannot be written stays in memory: the error goes to the
  // caller and nothing is lost.
  Flush();
  // The fields are unbound before the default ones are destroyed, and the rows go after that. The
  // resolved path is cleared at the end so that the next open works it out afresh.
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FData.Clear();
  FCursorOpen = false;
  FRecordPos = -1;
  FIsFiltered = false;
  FOpenFileName.clear();
}

void TKxCustomCsvDataSet::InternalHandleException() {
  if (Application) Application->HandleException(this);
}

void TKxCustomCsvDataSet::AddFieldDefsFromDefinition(const String& Definition) {
  // The definition is split like a data row, with the table's separator. "Id:%,Name:$40,Note"
  // gives an integer field, a string field of 40 and, for want of a type, a string field of 80.
  // FColumnDefItems gets one item per column in the same order, which HeaderLineForWrite relies on
  // when it looks items up by column index.
  TKxCsvRow Items;
  StringToCsvRow(Definition, FSeparator, &Items, false, false);
  FColumnDefItems.clear();
  for (Integer I = 0; I < Items.ColumnCount; ++I) {
    const String Item = StrStrip(GetCsvRowItem(&Items, I));
    const size_t Mark = detail::CsvTypeMark(Item);
    const String Name = BareName(Mark == String::npos ? Item : Item.substr(0, Mark));
    const String TypePart = Mark == String::npos ? String() : StrStrip(Item.substr(Mark + 1));
    if (Name.empty()) CsvError(RsEUnexpectedError);
    TFieldType Type = ftString;
    TKxCsvColumnFlag Flag = kcsvString;
    Integer Size = 80;
    if (!TypePart.empty()) {
      const Char T = TypePart[0];
      switch (T) {
        // A missing or unreadable number gives the default size of 80, and so does a size below 1,
        // by the check after the switch.
        case '$': Size = StrToIntDef(StrStrip(TypePart.substr(1)), 80); break;
        case '%': Type = ftInteger; Flag = kcsvNumeric; break;
        case '&': Type = ftFloat; Flag = kcsvNumeric; break;
        case '!': Type = ftBoolean; Flag = kcsvNumeric; break;
        case '@': Type = ftDateTime; Flag = kcsvAsciiDateTime; break;
        case '#': Type = ftDateTime; Flag = kcsvGMTDateTime; break;
        case '-': Type = ftDateTime; Flag = kcsvTZDateTime; break;
        case '/': Type = ftDate; Flag = kcsvAsciiDate; break;
        case '*': Type = ftTime; Flag = kcsvAsciiTime; break;
        default:
          // Codes up to 64 include the digits, so a type part of 40 is refused while $40 means a
          // string of 40. A type part that starts with a letter is accepted as a string.
          if (static_cast<unsigned char>(T) <= 64) CsvError(Format(RsEInvalidFieldTypeCharacter, {String(1, T)}));
          Size = StrToIntDef(TypePart, 80);
          break;
      }
      if (Type == ftString && Size < 1) Size = 80;
    }
    // Only strings carry a size; the other types are added with 0.
    FieldDefs()->Add(Name, Type, Type == ftString ? Size : 0, false);
    TFieldDef* Def = FieldDefs()->GetItem(FieldDefs()->Count() - 1);
    // The physical index, the column's place in a line of the file, stays -1 until
    // ProcessCsvHeaderRow assigns it.
    FCsvColumns.AddColumn(new TKxCsvColumn{Flag, false, -1, Def});
    FColumnDefItems.push_back(Item);
  }
}

void TKxCustomCsvDataSet::InternalInitFieldDefs() {
  FieldDefs()->Clear();
  FCsvColumns.Clear();
  FColumnByFieldNo.clear();
  FColumnDefItems.clear();
  String Definition = FCsvFieldDef;
  // Without a definition of its own the table is defined by its header,
  // whose type suffixes must then be written back with it.
  FHeaderDefinesFields = Definition.empty();
  // Remembers whether a text was already held, so that below only a text read by this very call is
  // dropped.
  const bool Loaded = !FCsvFileText;
  if (Definition.empty() && FHasHeaderRow && InternalLoadFileStrings() && !FCsvFileText->View().empty()) {
    Definition = FirstLine(FCsvFileText->View());
    // The header line itself becomes the definition here, so HeaderLineForWrite can give it back
    // with its types as long as the columns keep that order.
    if (FExtendedHeaderInfo) FCsvFieldDef = Definition;
  }
  // Outside an open the text read for the definition is not kept.
  if (!FInOpen && Loaded) FCsvFileText.reset();
  // A path resolved on a closed table just to read the header is forgotten again.
  if (!FInOpen && !FCursorOpen) FOpenFileName.clear();
  // Rows added before opening (OpenWith) bring their header along.
  if (Definition.empty()) Definition = FHeaderRow;
  if (StrStrip(Definition).empty()) CsvError(RsEFieldDefinitionError);
  AddFieldDefsFromDefinition(Definition);
  // The index must be rebuilt right after the columns have been made, since it points to them. The
  // key definition comes last because its names are looked up among the columns.
  IndexColumns();
  // Without a header row in the file, the names in definition order serve as the header, so the
  // columns map one to one.
  if (!FHasHeaderRow && FHeaderRow.empty()) FHeaderRow = GetColumnsAsString();
  if (!FHeaderRow.empty()) ProcessCsvHeaderRow();
  ParseKeyDef();
}

String TKxCustomCsvDataSet::HeaderNames(const String& Line) const {
  TKxCsvRow Items;
  StringToCsvRow(Line, FSeparator, &Items, false, false);
  String Result;
  // Cuts every item down to its name: "Id:%,Name:$40" becomes "Id,Name".
  for (Integer I = 0; I < Items.ColumnCount; ++I) {
    if (I > 0) Result += FSeparator;
    Result += HeaderItemName(GetCsvRowItem(&Items, I));
  }
  return Result;
}

void TKxCustomCsvDataSet::ProcessCsvHeaderRow() {
  // Without validation the file's order is taken to be the definition's, and the header's names
  // are not looked at.
  if (!FValidateHeaderRow) {
    for (Integer I = 0; I < FCsvColumns.Count(); ++I) FCsvColumns.Column(I)->PhysicalIndex = I;
    return;
  }
  // From here on -1 means not seen in the header yet. Both the check for a column named twice and
  // the search for missing columns depend on this reset.
  for (Integer I = 0; I < FCsvColumns.Count(); ++I) FCsvColumns.Column(I)->PhysicalIndex = -1;
  FAppendedFieldCount = 0;
  TKxCsvRow Header;
  StringToCsvRow(FHeaderRow, FSeparator, &Header, false, false);
  for (Integer I = 0; I < Header.ColumnCount; ++I) {
    const String Item = GetCsvRowItem(&Header, I);
    // A name may hold ';' (from a definition item "a;b:type"), and a header
    // of bare names gives it whole: cutting it at the ';' would miss it.
    const String Whole = BareName(Item);
    PCsvColumn Column = Whole.empty() ? nullptr : FCsvColumns.FindByName(Whole);
    if (!Column) {
      const String Name = HeaderItemName(Item);
      if (Name.empty()) CsvError(RsEErrorProcessingFirstLine);
      Column = FCsvColumns.FindByName(Name);
      if (!Column) CsvError(Format(RsEFieldInFileButNotInDefinition, {Name}));
    }
    // A second cell for one column would be left without a field and lost
    // (or shifted) when the table is written back.
    if (Column->PhysicalIndex >= 0) CsvError(Format(RsEColumnTwiceInHeader, {Column->FieldDef->Name()}));
    Column->PhysicalIndex = I;
  }
  // Columns the header lacks are put behind its last one. With Id, Name, Note defined and the
  // header "Name,Id", Name gets 0, Id 1 and Note 2, the header becomes "Name,Id,Note" and
  // FAppendedFieldCount is 1. AssignFromFileText then adds that many separators to every line.
  // Running this again on the extended header would find all names and give a count of 0.
  Integer Next = Header.ColumnCount;
  for (Integer I = 0; I < FCsvColumns.Count(); ++I) {
    PCsvColumn Column = FCsvColumns.Column(I);
    if (Column->PhysicalIndex >= 0) continue;
    // Where the file has no header row, a definition column missing from the header text is an
    // error and is not appended.
    if (!FHasHeaderRow) CsvError(Format(RsEFieldNotFound, {Column->FieldDef->Name()}));
    Column->PhysicalIndex = Next++;
    FHeaderRow += FSeparator;
    FHeaderRow += Column->FieldDef->Name();
    ++FAppendedFieldCount;
  }
}

void TKxCustomCsvDataSet::ParseKeyDef() {
  FCsvKeyFields.clear();
  FAscending.clear();
  FCsvKeyCount = 0;
  // The flags are cleared before the early return, so emptying the key definition also takes the
  // old key marks off the columns.
  for (Integer I = 0; I < FCsvColumns.Count(); ++I) FCsvColumns.Column(I)->KeyFlag = false;
  if (FCsvKeyDef.empty()) return;
  const Integer Columns = FCsvColumns.Count();
  // At least one element is kept, so that a table without columns reaches the error below instead
  // of splitting into an empty list.
  std::vector<String> Names(size_t(std::max(Columns, 1)));
  const Integer Count = StrSplit(FCsvKeyDef, FSeparator, '\0', Names, Columns - 1);
  if (Count < 1 || Columns < 1) CsvError(Format(RsEInvalidCsvKeyDef, {Columns}));
  for (Integer I = 0; I < Count; ++I) {
    const String Name = StrStrip(Names[size_t(I)]);
    if (Name.empty()) CsvError(RsEInternalErrorParsingCsvKeyDef);
    PCsvColumn Column = FCsvColumns.FindByName(Name);
    if (!Column) CsvError(Format(RsEContainsField, {Name}));
    Column->KeyFlag = true;
    FCsvKeyFields.push_back(Column);
    // FAscending runs parallel to FCsvKeyFields; keys from the definition are ascending
    // throughout.
    FAscending.push_back(true);
  }
  FCsvKeyCount = Integer(FCsvKeyFields.size());
}

// ===========================================================================
// Strings and files
// ===========================================================================
void TKxCustomCsvDataSet::ProcessCsvDataRow(const String& DataRow, Integer Index) {
  // An empty string adds no row and is no error. The message for a line that is too long quotes
  // its first 40 bytes.
  if (DataRow.empty()) return;
  if (DataRow.size() > size_t(KxCsvMaxLineLength)) CsvError(Format(RsECsvStringTooLong, {DataRow.substr(0, 40)}));
  FData.EnquoteBackslash = FEnquoteBackslash;
  FData.AddPackedRow(DataRow, FSeparator, Index);
}

void TKxCustomCsvDataSet::AssignFromFileText() {
  // The rows point into the file's text, which the row list keeps; only
  // lines that get the header's missing columns appended are copied.
  const std::string_view All = FCsvFileText->View();
  FData.KeepBuffer(std::move(FCsvFileText));
  FData.EnquoteBackslash = FEnquoteBackslash;
  const Integer Start = FHasHeaderRow ? 1 : 0;
  // Rows already present, such as those from OpenWith, keep their places; the file's rows are
  // numbered after them.
  const Integer Base = FData.Count();
  const bool Pad = FHasHeaderRow && FAppendedFieldCount > 0;
  // One pass over the text: the rows are recorded as they are found, and
  // the list makes its slots for them at the end.
  FData.BeginPackedRows(EstimatedLineCount(All));
  try {
    AddFileTextRows(All, Start, Base, Pad);
  } catch (...) {
    FData.EndPackedRows();
    throw;
  }
  FData.EndPackedRows();
  if (GetActive()) First();
}

void TKxCustomCsvDataSet::AddFileTextRows(std::string_view All, Integer Start, Integer Base, bool Pad) {
  String Padded;
  ForEachLine(All, [&](Integer I, std::string_view Line) {
    if (I < Start) return true;
    // Lines that begin with >> are not rows: they go to the handler, if there is one, with their
    // line index in the file, and are then passed over.
    if (Line.size() >= 2 && Line[0] == '>' && Line[1] == '>') {
      if (FOnSpecialData) FOnSpecialData(this, I, String(Line));
      return true;
    }
    if (Line.empty()) return true;
    if (Pad) {
      // Padded is reused for each line, so a row must not point into it. That is why the last
      // argument below is !Pad: lines taken straight from the file's text may be referred to,
      // padded ones may not.
      Padded.assign(Line);
      Padded.append(size_t(FAppendedFieldCount), FSeparator);
      Line = Padded;
    }
    if (Line.size() > size_t(KxCsvMaxLineLength)) CsvError(Format(RsECsvStringTooLong, {String(Line.substr(0, 40))}));
    FData.AddPackedRow(Line, FSeparator, Base + I - Start, !Pad);
    return true;
  });
}

void TKxCustomCsvDataSet::AssignFromStrings(TStrings* Strings) {
  FData.EnquoteBackslash = FEnquoteBackslash;
  const Integer Start = FHasHeaderRow ? 1 : 0;
  // Numbering continues after the rows already there, and the first string is skipped when the
  // table has a header row. Unlike the loader for file text, this one does not pad lines for
  // appended columns.
  const Integer Base = FData.Count();
  for (Integer I = Start; I < Strings->Count(); ++I) {
    const String Line = Strings->Get(I);
    if (Line.compare(0, 2, ">>") == 0) {
      if (FOnSpecialData) FOnSpecialData(this, I, Line);
      continue;
    }
    ProcessCsvDataRow(Line, Base + I - Start);
  }
  if (GetActive()) First();
}

String TKxCustomCsvDataSet::HeaderLineForWrite() const {
  // The header must name the columns in the order of the lines, which is the
  // file's order, not necessarily the definition's.
  bool DefinitionOrder = true;
  // One column away from its place in the definition is enough to make the header be put together
  // item by item. Columns not mapped yet, with -1, do not count as moved.
  for (Integer I = 0; I < FCsvColumns.Count(); ++I) {
    const Integer P = FCsvColumns.Column(I)->PhysicalIndex;
    if (P >= 0 && P != I) DefinitionOrder = false;
  }
  if (DefinitionOrder && FExtendedHeaderInfo && !FCsvFieldDef.empty()) return FCsvFieldDef;
  // A header that defines the fields is read as a definition: bare names
  // would turn every typed column into a string column.
  const bool Typed = FExtendedHeaderInfo || FHeaderDefinesFields;
  if (DefinitionOrder && !Typed) return const_cast<TKxCustomCsvDataSet*>(this)->GetColumnsAsString();
  std::vector<String> Items(size_t(FCsvColumns.Count()));
  for (Integer I = 0; I < FCsvColumns.Count(); ++I) {
    PCsvColumn C = FCsvColumns.Column(I);
    // Each item goes to its column's place in the file. With Id and Name defined and the file in
    // the order "Name,Id", Id has index 1 and Name 0, so the result is again "Name,Id". An index
    // outside the table falls back to the definition's position and cannot write past Items.
    const Integer P = C->PhysicalIndex >= 0 && C->PhysicalIndex < FCsvColumns.Count() ? C->PhysicalIndex : I;
    Items[size_t(P)] = Typed && size_t(I) < FColumnDefItems.size() ? FColumnDefItems[size_t(I)]
                                                                    : C->FieldDef->Name();
  }
  String Result;
  for (size_t I = 0; I < Items.size(); ++I) {
    if (I > 0) Result += FSeparator;
    Result += Items[I];
  }
  return Result;
}

void TKxCustomCsvDataSet::AssignToStrings(TStrings* Strings) {
  TStringsUpdate Update(Strings);
  Strings->Clear();
  if (FHasHeaderRow) Strings->Add(HeaderLineForWrite());
  for (Integer I = 0; I < FData.Count(); ++I) Strings->Add(String(FData.RowText(I)));
}

void TKxCustomCsvDataSet::WriteLines(const String& AFileName, TStrings* Lines) {
  namespace fs = std::filesystem;
  String Target = AFileName;
  std::error_code Ec;
  // Writing through a link updates the file it points to.
  if (fs::is_symlink(Target, Ec)) Target = fs::canonical(Target, Ec).string();
  if (FCreatePaths) {
    const String Dir = ExtractFileDir(Target);
    // A folder that cannot be made shows up as the write's own error below.
    try {
      if (!Dir.empty() && !DirectoryExists(Dir)) ForceDirectories(Dir);
    } catch (const Exception&) {
    }
  }
  String Text;
  // Reading takes leading bytes that look like a byte order mark for one:
  // text that begins with such bytes of its own (U+FEFF, or the bytes FF FE
  // or FE FF) gets a UTF-8 mark written before it, so that it reads back.
  if (Lines->Count() > 0 && LooksLikeByteOrderMark(Lines->Get(0))) Text = Utf8Bom;
  for (Integer I = 0; I < Lines->Count(); ++I) {
    Text += Lines->Get(I);
    Text += "\r\n";
  }
  // The new contents go to a scratch file beside the target, which then
  // replaces it: a failed write never leaves a truncated table behind.
  String Temp = Target + ".XXXXXX";
  // mkstemp fills in the X characters in place, so Temp holds the real name afterwards. The
  // scratch file sits in the target's own folder because rename works only within one file system.
  const int Fd = mkstemp(Temp.data());
  if (Fd < 0) CsvError(Format(RsECsvWriteError, {Target, String(std::strerror(errno))}));
  // The error number is passed in as a value because close and unlink may change errno before the
  // message is made. CsvError throws, so control does not come back to the write loop.
  auto Fail = [&](int Err) {
    ::close(Fd);
    ::unlink(Temp.c_str());
    CsvError(Format(RsECsvWriteError, {Target, String(std::strerror(Err))}));
  };
  struct stat St;
  // mkstemp creates a file only its owner can use, so the mode is set by hand: an existing table
  // keeps its permission bits, a new one gets 0666 less the umask. With a umask of 022 that is
  // 0644.
  mode_t Mode = 0666;
  if (::stat(Target.c_str(), &St) == 0) {
    Mode = St.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    Mode &= ~Mask;
  }
  size_t Done = 0;
  while (Done < Text.size()) {
    // A write may take only part of the text; the loop carries on from Done until all of it is
    // handed over.
    const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    Done += size_t(N);
  }
  // The data is forced to disk before the rename, so that the table's name does not come to stand
  // for contents that were not stored yet.
  if (::fchmod(Fd, Mode) != 0 || ::fsync(Fd) != 0) Fail(errno);
  // After a failed close the handle must not be closed a second time, so this path cleans up by
  // itself and does not use Fail.
  if (::close(Fd) != 0) {
    const int Err = errno;
    ::unlink(Temp.c_str());
    CsvError(Format(RsECsvWriteError, {Target, String(std::strerror(Err))}));
  }
  // The rename replaces the old table in one step: another reader sees either the old contents or
  // the new ones. If it fails, the old table is still in place and the scratch file is removed.
  if (::rename(Temp.c_str(), Target.c_str()) != 0) {
    const int Err = errno;
    ::unlink(Temp.c_str());
    CsvError(Format(RsECsvWriteError, {Target, String(std::strerror(Err))}));
  }
}

void TKxCustomCsvDataSet::ExportCsvFile(const String& AFileName) {
  TStringList Lines;
  AssignToStrings(&Lines);
  WriteLines(AFileName, &Lines);
}

void TKxCustomCsvDataSet::ExportRows(const String& AFileName, Integer FromRow, Integer ToRow) {
  TStringList Lines;
  // The same header as a whole export, so that the rows read back alike.
  Lines.Add(HeaderLineForWrite());
  // Both ends are included: 2 to 4 writes three rows. A FromRow beyond ToRow writes the header
  // alone.
  for (Integer I = FromRow; I <= ToRow; ++I) Lines.Add(FData.GetRowStr(I));
  WriteLines(AFileName, &Lines);
}

void TKxCustomCsvDataSet::Flush() {
  if (FTableName.empty()) throw EKxCsvDataSetError(RsETableNameNotSet);
  // Nothing is written, and no backup is made, while the table is unchanged or saving is switched
  // off.
  if (!FCsvFileChanged || !FSavesChanges) return;
  if (FOpenFileName.empty()) ResolveFileName();
  if (FAutoBackupCount > 0) {
    // Fewer than ten backups are not kept: a count of 1 to 9 is raised to 10, and the property
    // itself shows the new value afterwards.
    if (FAutoBackupCount < 10) FAutoBackupCount = 10;
    KxCsvBackupPreviousFiles(FOpenFileName, FAutoBackupCount);
  }
  ExportCsvFile(FOpenFileName);
  // Reached only when the export succeeded. After a failure the table still counts as changed and
  // the next Flush tries again.
  FCsvFileChanged = false;
}

void TKxCustomCsvDataSet::LoadFromFile(const String& AFileName) {
  Close();
  SetTableName(AFileName);
  // The file is read even if the property says not to. The caller's setting is put back on both
  // the normal and the failing path.
  const bool Saved = FLoadsFromFile;
  FLoadsFromFile = true;
  try {
    Open();
  } catch (...) {
    FLoadsFromFile = Saved;
    throw;
  }
  FLoadsFromFile = Saved;
}

String TKxCustomCsvDataSet::GetCsvHeader() {
  if (!FLoadsFromFile || !FHasHeaderRow || FTableName.empty()) return String();
  if (FOpenFileName.empty()) ResolveFileName();
  if (!FileExists(FOpenFileName)) return String();
  // Reads the first line straight from disk, so it also works on a closed table and does not touch
  // its rows. getline stops at LF, so the CR of a CR LF pair is removed by hand, as is a UTF-8
  // mark in front.
  std::ifstream In(FOpenFileName, std::ios::binary);
  String Line;
  std::getline(In, Line);
  if (Line.compare(0, 3, Utf8Bom) == 0) Line.erase(0, 3);
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  if (!GetActive()) FOpenFileName.clear();
  return StrStrip(Line);
}

void TKxCustomCsvDataSet::OpenWith(TStrings* Strings) {
  Close();
  // The order counts: Close empties the old rows, the header is stored for InternalInitFieldDefs
  // to use when it finds no other definition, and the new rows are in FData before Open, which
  // leaves them there.
  if (FHasHeaderRow && Strings->Count() > 0) FHeaderRow = Strings->Get(0);
  AssignFromStrings(Strings);
  Open();
}

void TKxCustomCsvDataSet::AppendWith(TStrings* Strings) {
  if (FHasHeaderRow && Strings->Count() > 0) {
    FHeaderRow = Strings->Get(0);
    // The new header is not applied at once. ColumnOfField and SetFieldData do it when they first
    // meet a column without a place in the file.
    FPendingCsvHeaderParse = true;
  }
  AssignFromStrings(Strings);
  if (GetActive()) {
    Resync({});
    Last();
  }
}

void TKxCustomCsvDataSet::AppendRowString(const String& RowAsString) {
  if (!GetActive()) CsvError(RsEDataSetNotOpen);
  // Ends a pending edit or insert first, so that the row is appended to a settled table and not in
  // the middle of an edit.
  CheckBrowseMode();
  ProcessCsvDataRow(RowAsString, FData.Count());
  FCsvFileChanged = true;
  Last();
}

String TKxCustomCsvDataSet::GetRowAsString(Integer Index) {
  if (Index < 0) Index = FData.Count() - 1;
  return FData.GetRowStr(Index);
}

String TKxCustomCsvDataSet::CurrentRowAsString() { return GetRowAsString(GetRecNo()); }

String TKxCustomCsvDataSet::GetAsString(Integer Row, Integer Column) {
  if (Row < 0) Row = FData.Count() - 1;
  return FData.GetARowItem(Row, Column);
}

String TKxCustomCsvDataSet::GetColumnsAsString() {
  String Result;
  for (Integer I = 0; I < FCsvColumns.Count(); ++I) {
    if (I > 0) Result += FSeparator;
    Result += FCsvColumns.Column(I)->FieldDef->Name();
  }
  return Result;
}

void TKxCustomCsvDataSet::SetAllUserTags(Integer Value) {
  for (Integer I = 0; I < FData.Count(); ++I) FData.SetUserTag(I, Value);
}

void TKxCustomCsvDataSet::SetAllUserData(void* Value) {
  for (Integer I = 0; I < FData.Count(); ++I) FData.SetUserData(I, Value);
}

// ===========================================================================
// Buffers, navigation and bookmarks
// ===========================================================================
TRecordBuffer TKxCustomCsvDataSet::AllocRecordBuffer() {
  // The buffer is raw memory with a row object built at its front and the calculated fields behind
  // it. The size never falls below the offset of that second part, so the row fits even when there
  // are no calculated fields. Zeroing first makes all calculated fields start out as null.
  const size_t Size = size_t(std::max(FRecordSize, FCalcAreaOffset));
  Byte* Buffer = static_cast<Byte*>(::operator new(Size, std::align_val_t(16)));
  std::memset(Buffer, 0, Size);
  new (Buffer) TKxCsvRow();
  return Buffer;
}

void TKxCustomCsvDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (!Buffer) return;
  // The reverse of AllocRecordBuffer, step by step: calculated variants are released while their
  // area still exists, the row's destructor is called by hand because it was built by placement
  // new, and the memory goes back with the alignment it was requested with.
  ClearCalcFields(Buffer);
  RowOf(Buffer)->~TKxCsvRow();
  ::operator delete(Buffer, std::align_val_t(16));
  Buffer = nullptr;
}

// The result type holds at most 65535, so larger records are reported as that; the allocation uses
// the full FRecordSize.
Word TKxCustomCsvDataSet::GetRecordSize() { return Word(std::min(FRecordSize, 0xFFFF)); }

void TKxCustomCsvDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
  std::memcpy(Data, &RowOf(Buffer)->Bookmark, sizeof(Integer));
}

void TKxCustomCsvDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  std::memcpy(&RowOf(Buffer)->Bookmark, Data, sizeof(Integer));
}

TBookmarkFlag TKxCustomCsvDataSet::GetBookmarkFlag(TRecordBuffer Buffer) { return RowOf(Buffer)->BookmarkFlag; }

void TKxCustomCsvDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  RowOf(Buffer)->BookmarkFlag = Value;
}

bool TKxCustomCsvDataSet::IsRowFiltered(Integer Index) const {
  return FIsFiltered && FData.RowFiltered(Index);
}

TGetResult TKxCustomCsvDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  // FRecordPos is a row index or one of two marks: -1 before the first row and -2 behind the last.
  // With three rows of which row 1 is filtered out, gmNext goes from -1 to 0, then to 2, then to
  // -2 with grEOF; gmPrior from there goes to 2, 0 and -1 with grBOF.
  const Integer Count = FData.Count();
  if (Count == 0) return grEOF;
  TGetResult Result = grOK;
  switch (GetMode) {
    case gmCurrent:
      if (FRecordPos < 0 || FRecordPos >= Count) {
        Result = grError;
        break;
      }
      while (FRecordPos < Count && IsRowFiltered(FRecordPos)) ++FRecordPos;
      if (FRecordPos >= Count) {
        FRecordPos = -2;
        Result = grError;
      }
      break;
    case gmNext:
      // Behind the last row a further gmNext stays there; counting up from -2 would otherwise lead
      // back to the start.
      if (FRecordPos == -2) {
        Result = grEOF;
        break;
      }
      do {
        ++FRecordPos;
      } while (FRecordPos < Count && IsRowFiltered(FRecordPos));
      if (FRecordPos >= Count) {
        FRecordPos = -2;
        Result = grEOF;
      }
      break;
    case gmPrior:
      if (FRecordPos == -1 || FRecordPos == 0) {
        Result = grBOF;
        break;
      }
      // Behind the end is turned into Count, so that the first step back lands on the last row.
      if (FRecordPos == -2 || FRecordPos > Count) FRecordPos = Count;
      do {
        --FRecordPos;
      } while (FRecordPos >= 0 && IsRowFiltered(FRecordPos));
      if (FRecordPos < 0) {
        FRecordPos = -1;
        Result = grBOF;
      }
      break;
    default:
      CsvError(RsEGetMode);
  }
  if (Result == grOK) {
    try {
      // The row is copied into the buffer and its index stored as the bookmark, which GetRecNo and
      // InternalSetToRecord read later. The calculated fields are emptied before they are worked
      // out, so values from the buffer's previous record do not show through.
      PCsvRow Row = RowOf(Buffer);
      FData.ReadRow(FRecordPos, Row);
      Row->BookmarkFlag = bfCurrent;
      Row->Bookmark = FRecordPos;
      ClearCalcFields(Buffer);
      GetCalcFields(Buffer);
    } catch (const EKxCsvDataSetError&) {
      // Errors of this class already carry the table name and go on as they are; others are
      // wrapped with the row's number.
      throw;
    } catch (const Exception& E) {
      CsvError(Format(RsEProblemReadingRow, {FRecordPos, E.Message()}));
    }
  } else if (Result == grError && DoCheck) {
    CsvError(RsENoRecord);
  }
  return Result;
}

void TKxCustomCsvDataSet::InternalFirst() { FRecordPos = -1; }

void TKxCustomCsvDataSet::InternalLast() { FRecordPos = -2; }

Integer TKxCustomCsvDataSet::GetRecNo() {
  // While fields are being calculated, the record in question is in the calculation buffer and not
  // in the active one. Record numbers count from 0, and -1 means that there is no record or that
  // the row has not been stored yet.
  TRecordBuffer Buffer = GetState() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (!Buffer || (GetState() == dsBrowse && IsEmpty())) return -1;
  return RowOf(Buffer)->Bookmark;
}

void TKxCustomCsvDataSet::SetRecNo(Integer Value) {
  // A number outside the table is ignored before anything else happens, so a pending edit stays
  // untouched and no scroll events fire.
  if (Value < 0 || Value >= FData.Count()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  FRecordPos = Value;
  Resync({});
  DoAfterScroll();
}

bool TKxCustomCsvDataSet::BookmarkValid(const TBookmark& Bookmark) {
  if (Bookmark.size() < sizeof(Integer)) return false;
  Integer Index;
  std::memcpy(&Index, Bookmark.data(), sizeof Index);
  // This tests only that the position exists. Bookmarks are positions, so after an insertion or
  // deletion further up the same bookmark stands for a different row.
  return Index >= 0 && Index < FData.Count();
}

Integer TKxCustomCsvDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  auto IndexOf = [](const TBookmark& B) {
    // A bookmark too short to hold an index sorts before all real rows, and two such bookmarks
    // compare as equal.
    Integer I = -2147483647;
    if (B.size() >= sizeof(Integer)) std::memcpy(&I, B.data(), sizeof I);
    return I;
  };
  const Integer A = IndexOf(Bookmark1), B = IndexOf(Bookmark2);
  return A < B ? -1 : (A > B ? 1 : 0);
}

void TKxCustomCsvDataSet::InternalGotoBookmark(const void* Bookmark) {
  std::memcpy(&FRecordPos, Bookmark, sizeof(Integer));
}

void TKxCustomCsvDataSet::InternalSetToRecord(TRecordBuffer Buffer) { FRecordPos = RowOf(Buffer)->Bookmark; }

void TKxCustomCsvDataSet::Refresh() {
  // Walks to the first row and back to the marked one to fetch the buffers again; the file is not
  // read. Outside browsing it does nothing, so it cannot disturb an edit.
  if (GetState() != dsBrowse) return;
  const TBookmark Mark = GetBookmark();
  TDisableControls Disable(this);
  First();
  if (BookmarkValid(Mark)) GotoBookmark(Mark);
}

TRecordBuffer TKxCustomCsvDataSet::GetActiveRecordBuffer() {
  // A null result means that there is no record to work on: the field getters then report no value
  // and the setters do nothing.
  switch (GetState()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    default: return nullptr;
  }
}

// ===========================================================================
// Field access
// ===========================================================================
void TKxCustomCsvDataSet::IndexColumns() {
  FColumnByFieldNo.clear();
  for (Integer I = 0; I < FCsvColumns.Count(); ++I) {
    PCsvColumn C = FCsvColumns.Column(I);
    if (!C || !C->FieldDef) continue;
    const Integer No = C->FieldDef->FieldNo();
    // Numbers outside this range are not indexed, which keeps the table from growing without
    // bound; ColumnByFieldNo finds those columns by searching. If two columns share a number, the
    // first one keeps the slot.
    if (No < 0 || No > 100000) continue;
    if (size_t(No) >= FColumnByFieldNo.size()) FColumnByFieldNo.resize(size_t(No) + 1, nullptr);
    if (!FColumnByFieldNo[size_t(No)]) FColumnByFieldNo[size_t(No)] = C;
  }
}

PCsvColumn TKxCustomCsvDataSet::ColumnByFieldNo(Integer FieldNo) const {
  if (FieldNo >= 0 && size_t(FieldNo) < FColumnByFieldNo.size()) {
    // Rebuilt whenever the columns are.
    if (PCsvColumn C = FColumnByFieldNo[size_t(FieldNo)]) return C;
  }
  return FCsvColumns.FindByFieldNo(FieldNo);
}

PCsvColumn TKxCustomCsvDataSet::ColumnOfField(TField* Field) {
  PCsvColumn Column = ColumnByFieldNo(Field->FieldNo());
  if (!Column) CsvError(Format(RsEUnableToLocateCSVFileInfo, {Field->GetName()}));
  // Applies a header left pending by AppendWith. The flag is cleared before the parse, so a header
  // that fails raises its error once and is not tried again on each field access.
  if (Column->PhysicalIndex < 0 && FPendingCsvHeaderParse) {
    FPendingCsvHeaderParse = false;
    ProcessCsvHeaderRow();
  }
  if (Column->PhysicalIndex < 0) CsvError(Format(RsEPhysicalLocationOfCSVField, {Field->FieldName()}));
  return Column;
}

void TKxCustomCsvDataSet::EnsureHeaderRow() {
  if (!FHeaderRow.empty()) return;
  FHeaderRow = GetColumnsAsString();
  ProcessCsvHeaderRow();
}

bool TKxCustomCsvDataSet::GetCalcFieldData(TField* Field, void* Buffer) {
  TRecordBuffer Rec = GetActiveRecordBuffer();
  if (!Rec) return false;
  // A calculated value takes one byte that says whether it is set, followed by its data. Hence the
  // 1 in the check below: a field of 4 bytes at offset 10 needs an area of at least 15.
  Byte* Slot = Rec + FCalcAreaOffset + Field->Offset();
  if (Field->Offset() + 1 + Field->DataSize() > CalcFieldsSize()) return false;
  // Variants are loaded through their own helper, not copied byte by byte, because they may own
  // memory.
  if (Field->DataType() == ftVariant) return detail::CalcVariantLoad(Slot, static_cast<Variant*>(Buffer));
  if (!Slot[0]) return false;
  // Without a buffer the caller only asks whether there is a value.
  if (Buffer) std::memcpy(Buffer, Slot + 1, size_t(Field->DataSize()));
  return true;
}

void TKxCustomCsvDataSet::SetCalcFieldData(TField* Field, const void* Buffer) {
  TRecordBuffer Rec = GetActiveRecordBuffer();
  if (!Rec || Field->Offset() + 1 + Field->DataSize() > CalcFieldsSize()) return;
  Byte* Slot = Rec + FCalcAreaOffset + Field->Offset();
  if (Field->DataType() == ftVariant) {
    detail::CalcVariantStore(Slot, static_cast<const Variant*>(Buffer));
    return;
  }
  // A null Buffer stores null: the leading byte becomes 0 and the old data is wiped.
  Slot[0] = Buffer ? 1 : 0;
  if (Buffer) std::memcpy(Slot + 1, Buffer, size_t(Field->DataSize()));
  else std::memset(Slot + 1, 0, size_t(Field->DataSize()));
}

void TKxCustomCsvDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  // Does nothing if the record size was set without room for the calculated fields; clearing would
  // then run past the end of the buffer.
  if (CalcFieldsSize() <= 0 || FRecordSize < FCalcAreaOffset + CalcFieldsSize()) return;
  // Variants must be released before the bytes are zeroed, or the memory they own would be lost.
  detail::ClearCalcVariants(this, Buffer + FCalcAreaOffset);
  std::memset(Buffer + FCalcAreaOffset, 0, size_t(CalcFieldsSize()));
}

String TKxCustomCsvDataSet::CellText(PCsvColumn Column, PCsvRow Row) const {
  String Text = GetCsvRowItem(Row, Column->PhysicalIndex);
  if (IsQuoted(Text)) Text = _Dequote(Text);
  return Text;
}

String TKxCustomCsvDataSet::CellText(std::string_view Raw) const {
  String Text(Raw);
  if (IsQuoted(Text)) Text = _Dequote(Text);
  return Text;
}

namespace {

// Whether an unquoted number cell reads exactly as FloatToStr writes its
// value: no sign but a minus, no leading or trailing zeros, at most fifteen
// digits (a double keeps them), and not so small that the text would take
// an exponent.
bool PlainDecimal(std::string_view S) {
  // Traced: "12.5" has three digits and does not end in 0, so it passes. "12.50" fails on its last
  // character, "007" because a leading 0 must be followed by a point, "5." because nothing follows
  // the point. "0.00012" has three zeros after the point and passes; "0.00001" has four and is
  // refused.
  size_t I = !S.empty() && S[0] == '-' ? 1 : 0;
  if (I == S.size()) return false;
  size_t Digits = 0;
  if (S[I] == '0') {
    ++I;
    if (I == S.size()) return I == 1;  // "0", not "-0"
    if (S[I] != '.') return false;
    // Up to three zeros after the point before the first digit.
    size_t Zeros = 0;
    for (++I; I < S.size() && S[I] == '0'; ++I) ++Zeros;
    if (Zeros > 3 || I == S.size()) return false;
  } else {
    for (; I < S.size() && S[I] >= '0' && S[I] <= '9'; ++I) ++Digits;
    if (Digits == 0) return false;
    // A whole number may end in zeros; the rule against a trailing 0 holds only behind a point.
    if (I == S.size()) return Digits <= 15;
    if (S[I] != '.' || ++I == S.size()) return false;
  }
  for (; I < S.size(); ++I) {
    if (S[I] < '0' || S[I] > '9') return false;
    ++Digits;
  }
  return Digits <= 15 && S.back() != '0';
}

// The text of a "YYYY-MM-DD" cell holding a valid date in Format (the
// short date format) when that format is only day, month and year numbers
// and separators; false for anything else.
bool IsoDateInFormat(std::string_view S, const String& Format, Char Separator, String& Text) {
  // With "dd/mm/yyyy" as the format and a point as the separator, "2024-03-05" becomes
  // "05.03.2024"; with "d/m/yy" it becomes "5.3.24". Text is set only when the whole format was
  // understood.
  if (S.size() != 10 || (S[4] != '-' && S[4] != '/') || (S[7] != '-' && S[7] != '/') || Format.empty()) return false;
  Integer V[3] = {0, 0, 0};
  const size_t Starts[3] = {0, 5, 8}, Widths[3] = {4, 2, 2};
  for (int F = 0; F < 3; ++F)
    for (size_t K = 0; K < Widths[F]; ++K) {
      const unsigned D = unsigned(S[Starts[F] + K]) - unsigned('0');
      if (D > 9) return false;
      V[F] = V[F] * 10 + Integer(D);
    }
  const Integer Year = V[0], Month = V[1], Day = V[2];
  // The month must be checked before it is used as an index into MonthDays; the conditions run
  // from left to right and stop at the first that holds.
  if (Year < 1900 || Year > 3999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > MonthDays[IsLeapYear(Word(Year))][Month])
    return false;
  // Gathered here first: the parts of a short date format are few.
  char Out[64];
  size_t Used = 0;
  auto Two = [&](Integer N, bool Pad) {
    // The tens digit is left out only for a number below 10 without padding. The argument must be
    // below 100, which is why a year is written as two halves.
    if (Pad || N >= 10) Out[Used++] = char('0' + N / 10);
    Out[Used++] = char('0' + N % 10);
  };
  // Keeps Out large enough without checks in the loop: a format character produces at most two
  // output characters, as a single y does, so 16 of them need at most 32 of the 64 bytes.
  if (Format.size() > 16) return false;
  for (size_t I = 0; I < Format.size();) {
    const char C = Format[I];
    size_t J = I;
    while (J < Format.size() && Format[J] == C) ++J;
    const size_t Run = J - I;
    switch (C) {
      case 'd': case 'D':
        if (Run > 2) return false;
        Two(Day, Run == 2);
        break;
      case 'm': case 'M':
        if (Run > 2) return false;
        Two(Month, Run == 2);
        break;
      case 'y': case 'Y':
        // One or two letters give the last two digits, three or more the full year: 2024 is
        // written as 20 and then 24.
        if (Run <= 2) {
          Two(Year % 100, true);
        } else {
          Two(Year / 100, true);
          Two(Year % 100, true);
        }
        break;
      case '/':
        for (size_t K = 0; K < Run; ++K)
          if (Separator) Out[Used++] = Separator;
        break;
      default:
        // Other letters and quoted parts are left to the general formatter.
        if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '"' || C == '\'' ||
            static_cast<unsigned char>(C) >= 0x80)
          return false;
        for (size_t K = 0; K < Run; ++K) Out[Used++] = C;
        break;
    }
    I = J;
  }
  Text.assign(Out, Used);
  return true;
}

// Default fields of the table whose AsString the dataset may answer from
// the cell (see CellAsFieldText).
template <class TBase>
class TCsvCellTextField : public TBase {
 public:
  using TBase::TBase;
  String GetAsString() const override {
    TDataSet* D = this->DataSet();
    // The cast is repeated only when the field has moved to another dataset, as this method may
    // run for each cell shown. With a dataset of another kind FCsv is null and the inherited text
    // is used.
    if (D != FSeen) {
      FSeen = D;
      FCsv = dynamic_cast<TKxCustomCsvDataSet*>(D);
    }
    // One return object: the text is made where the caller receives it,
    // with no copy of a short text on the way out.
    String Text;
    if (!FCsv || !FCsv->CellAsFieldText(const_cast<TCsvCellTextField*>(this), Text)) Text = TBase::GetAsString();
    return Text;
  }

 private:
  mutable TDataSet* FSeen = nullptr;
  mutable TKxCustomCsvDataSet* FCsv = nullptr;
};

}  // namespace

class TKxCsvStringField : public TCsvCellTextField<TStringField> {
  VCL_DECLARE_CLASS(TKxCsvStringField, TStringField)
 public:
  using TCsvCellTextField::TCsvCellTextField;
};
class TKxCsvIntegerField : public TCsvCellTextField<TIntegerField> {
  VCL_DECLARE_CLASS(TKxCsvIntegerField, TIntegerField)
 public:
  using TCsvCellTextField::TCsvCellTextField;
};
class TKxCsvFloatField : public TCsvCellTextField<TFloatField> {
  VCL_DECLARE_CLASS(TKxCsvFloatField, TFloatField)
 public:
  using TCsvCellTextField::TCsvCellTextField;
};
class TKxCsvDateField : public TCsvCellTextField<TDateField> {
  VCL_DECLARE_CLASS(TKxCsvDateField, TDateField)
 public:
  using TCsvCellTextField::TCsvCellTextField;
};
VCL_CLASS(TKxCsvStringField, TStringField)
VCL_CLASS(TKxCsvIntegerField, TIntegerField)
VCL_CLASS(TKxCsvFloatField, TFloatField)
VCL_CLASS(TKxCsvDateField, TDateField)

TClass TKxCustomCsvDataSet::GetFieldClass(TFieldType FieldType) const {
  // Only the four types for which CellAsFieldText has a short way get a class of their own; the
  // others keep the standard field classes.
  switch (FieldType) {
    case ftString: return TKxCsvStringField::StaticClass();
    case ftInteger: return TKxCsvIntegerField::StaticClass();
    case ftFloat: return TKxCsvFloatField::StaticClass();
    case ftDate: return TKxCsvDateField::StaticClass();
    default: return TDataSet::GetFieldClass(FieldType);
  }
}

bool TKxCustomCsvDataSet::CellAsFieldText(TField* Field, String& Text) {
  // Gives the text a field's AsString would give, without converting the cell to a value and back.
  // The answer must be identical, so each case that could differ returns false and the field takes
  // the normal way. A handler for reading rules out the shortcut altogether, since it may change
  // the value.
  if (!FCursorOpen || FOnGetFieldData || Field->FieldKind() != fkData) return false;
  EnsureHeaderRow();
  TRecordBuffer Rec = GetActiveRecordBuffer();
  if (!Rec) return false;
  PCsvColumn Column = ColumnOfField(Field);
  if (Column->PhysicalIndex > KxCsvMaxColumns) return false;
  const std::string_view Cell = detail::CsvRowCell(RowOf(Rec), Column->PhysicalIndex);
  if (IsQuoted(Cell)) return false;
  if (Cell.empty()) {
    Text.clear();
    return true;
  }
  switch (Field->DataType()) {
    case ftString: {
      // As the field reads its value: to its size, and up to a NUL.
      if (static_cast<TStringField*>(Field)->FixedChar()) return false;
      const std::string_view Held = Cell.substr(0, FieldCut(Cell, Field->Size()));
      Text.assign(Held.substr(0, Held.find('\0')));
      return true;
    }
    case ftInteger: {
      Integer V;
      // Digits without a leading zero or "-0" read back as they stand.
      if (!PlainInteger(Cell, V) || (Cell[Cell[0] == '-'] == '0' && Cell.size() > 1)) return false;
      Text.assign(Cell);
      return true;
    }
    case ftFloat: {
      // PlainDecimal admits only cells that the number formatter would write the same way. The
      // file uses a point, so the character is exchanged where the settings ask for another.
      if (!PlainDecimal(Cell)) return false;
      Text.assign(Cell);
      if (FormatSettings.DecimalSeparator != '.')
        for (char& C : Text)
          if (C == '.') C = FormatSettings.DecimalSeparator;
      return true;
    }
    case ftDate:
      // Only columns stored as ISO dates qualify; for other flags the normal conversion decides.
      return Column->Flag == kcsvAsciiDate &&
             IsoDateInFormat(Cell, FormatSettings.ShortDateFormat, FormatSettings.DateSeparator, Text);
    default:
      return false;
  }
}

bool TKxCustomCsvDataSet::GetFieldData(TField* Field, void* Buffer) {
  if (!FCursorOpen) return false;
  EnsureHeaderRow();
  if (Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup) return GetCalcFieldData(Field, Buffer);
  TRecordBuffer Rec = GetActiveRecordBuffer();
  if (!Rec) return false;
  PCsvColumn Column = ColumnOfField(Field);
  PCsvRow Row = RowOf(Rec);
  // An unquoted cell is read where it lies in the row, unless a handler
  // may change it.
  if (!FOnGetFieldData && Column->PhysicalIndex <= KxCsvMaxColumns) {
    const std::string_view Cell = detail::CsvRowCell(Row, Column->PhysicalIndex);
    if (!IsQuoted(Cell)) {
      if (Field->DataType() == ftString) {
        // Without a buffer the question is whether there is a value, and an empty string cell
        // counts as null. With a buffer the same cell gives an empty text and true.
        if (!Buffer) return !Cell.empty();
        return CellToNative(Field, Column, Cell, Buffer);
      }
      if (Cell.empty()) return false;
      // A call without a buffer still converts, into this scratch space, because a cell that does
      // not convert must read as null here too.
      alignas(8) Byte Scratch[sizeof(Double)];
      return CellToNative(Field, Column, Cell, Buffer ? Buffer : Scratch);
    }
  }
  String Text = CellText(Column, Row);
  // The handler is called only for rows with a load index, not for a new one being filled in.
  // InEvent stops the endless loop that would arise when the handler itself reads a field of this
  // row; it is reset even if the handler throws.
  if (FOnGetFieldData && Row->LoadIndex >= 0 && !Row->InEvent) {
    String Value = Text;
    Row->InEvent = true;
    try {
      FOnGetFieldData(this, FData.GetUserTag(Row->LoadIndex), FData.GetUserData(Row->LoadIndex), Field->FieldName(),
                      Value);
    } catch (...) {
      Row->InEvent = false;
      throw;
    }
    Row->InEvent = false;
    if (Value != Text) {
      // A changed value is kept in the buffer's row, so later reads of this record start from it.
      SetCsvRowItem(Row, Column->PhysicalIndex, Value);
      Text = Value;
    }
  }
  if (Text.empty() && Field->DataType() != ftString) return false;
  if (!Buffer) {
    if (Text.empty() || Field->DataType() == ftString) return !Text.empty();
    // A cell that does not convert has no value: it reads as null.
    alignas(8) Byte Scratch[sizeof(Double)];
    return CellToNative(Field, Column, Text, Scratch);
  }
  return CellToNative(Field, Column, Text, Buffer);
}

bool TKxCustomCsvDataSet::CellToNative(TField* Field, PCsvColumn Column, std::string_view Text, void* Buffer) const {
  switch (Field->DataType()) {
    case ftString: {
      // The buffer must hold Size + 1 bytes: the cut text and its closing zero.
      const size_t N = FieldCut(Text, Field->Size());
      if (N) std::memcpy(Buffer, Text.data(), N);
      static_cast<char*>(Buffer)[N] = 0;
      return true;
    }
    case ftInteger: {
      Integer V;
      if (!PlainInteger(Text, V) && !TryStrToInt(String(Text), V)) return false;
      std::memcpy(Buffer, &V, sizeof V);
      return true;
    }
    case ftBoolean: {
      Integer V = 0;
      const String S(Text);
      // Any number but 0 counts as true, as does the word true in any case. Everything else is
      // false, so a cell that is not empty does not read as null here.
      bool B = (TryStrToInt(S, V) && V != 0) || SameText(S, "true");
      const SmallInt W = B ? -1 : 0;
      std::memcpy(Buffer, &W, sizeof W);
      return true;
    }
    case ftFloat: {
      Double V;
      if (!TryStrToFloatUS(Text, V)) return false;
      std::memcpy(Buffer, &V, sizeof V);
      return true;
    }
    case ftDate: {
      if (Column->Flag != kcsvAsciiDate) CsvError(RsETimeTConvError);
      const TDateTime D = KxIsoDateStrToDate(String(Text));
      // Day 1 or earlier is taken as no date, and the field reads as null. For times the limit
      // below is 0, since 0 is midnight and a proper value.
      if (D <= 1) return false;
      detail::DateTimeToNativeValue(ftDate, D, Buffer);
      return true;
    }
    case ftTime: {
      if (Column->Flag != kcsvAsciiTime) CsvError(RsETimeTConvError);
      const TDateTime T = KxIsoTimeStrToTime(String(Text));
      if (T < 0) return false;
      detail::DateTimeToNativeValue(ftTime, T, Buffer);
      return true;
    }
    case ftDateTime: {
      TDateTime D = 0;
      // The column's flag decides how the cell is written: as ISO text or as a hexadecimal time
      // value. The correction passed here must be the one NativeToCell uses for the same flag, or
      // a value would shift each time it is stored and read.
      switch (Column->Flag) {
        case kcsvAsciiDateTime: D = KxIsoDateTimeStrToDateTime(String(Text)); break;
        case kcsvAsciiDate: D = KxIsoDateStrToDate(String(Text)); break;
        case kcsvGMTDateTime: D = TimeTHexToDateTime(String(Text), 0); break;
        case kcsvTZDateTime: D = TimeTHexToDateTime(String(Text), FTimeZoneCorrection); break;
        default: CsvError(RsETimeTConvError);
      }
      if (D <= 1) return false;
      detail::DateTimeToNativeValue(ftDateTime, D, Buffer);
      return true;
    }
    default:
      CsvError2(RsEFieldTypeNotHandled, Integer(Field->DataType()));
  }
}

String TKxCustomCsvDataSet::NativeToCell(TField* Field, PCsvColumn Column, const void* Buffer) {
  switch (Field->DataType()) {
    case ftString: {
      const char* P = static_cast<const char*>(Buffer);
      // The text ends at its first zero byte or at the field's size, whichever comes first, so a
      // buffer without a closing zero is not read beyond the size.
      String Value(P, strnlen(P, size_t(std::max(Field->Size(), 0))));
      bool NeedsQuotes = !Value.empty() && (Value.front() == ' ' || Value.front() == '\t' ||
                                            Value.back() == ' ' || Value.back() == '\t');
      for (Char C : Value) {
        if (C == FSeparator || C == '\r' || C == '\n' || C == '"' || (FEnquoteBackslash && C == '\\')) {
          NeedsQuotes = true;
          break;
        }
      }
      if (!NeedsQuotes) return Value;
      // _Enquote must not be used for this case: it would write the break as a backslash sequence,
      // which _Dequote leaves alone outside backslash mode. CheckRowWritable finds the raw break
      // later, when the row is posted.
      if (!FEnquoteBackslash && Value.find_first_of("\r\n") != String::npos) {
        // Without backslash mode the file cannot hold a line break. The value
        // stays in the buffer as it is, so that it reads back unchanged, and
        // posting refuses it.
        String Out = "\"";
        for (Char C : Value) {
          Out += C;
          if (C == '"') Out += C;
        }
        return Out + '"';
      }
      return _Enquote(Value);
    }
    case ftInteger: {
      Integer V;
      std::memcpy(&V, Buffer, sizeof V);
      return IntToStr(V);
    }
    case ftBoolean: {
      SmallInt W;
      std::memcpy(&W, Buffer, sizeof W);
      // Matches the reading side, where any number other than 0 is true.
      return W != 0 ? "-1" : "0";
    }
    case ftFloat: {
      Double V;
      std::memcpy(&V, Buffer, sizeof V);
      // Numbers are written in the fixed US form whatever the settings say, because CellToNative
      // reads them that way.
      return FloatToStrUS(V);
    }
    case ftDate:
      if (Column->Flag != kcsvAsciiDate) CsvError2(RsEFieldTypeNotHandled, Integer(Column->Flag));
      return KxDateIsoStr(detail::NativeValueToDateTime(ftDate, Buffer));
    case ftTime:
      if (Column->Flag != kcsvAsciiTime) CsvError2(RsEFieldTypeNotHandled, Integer(Column->Flag));
      return KxTimeIsoStr(detail::NativeValueToDateTime(ftTime, Buffer));
    case ftDateTime: {
      const TDateTime D = detail::NativeValueToDateTime(ftDateTime, Buffer);
      switch (Column->Flag) {
        case kcsvAsciiDateTime: return KxDateTimeIsoStr(D);
        case kcsvGMTDateTime: return DateTimeToTimeTHex(D, 0);
        case kcsvTZDateTime: return DateTimeToTimeTHex(D, FTimeZoneCorrection);
        case kcsvAsciiDate: return KxDateIsoStr(D);
        case kcsvAsciiTime: return KxTimeIsoStr(D);
        default: CsvError(RsETimeTConvError);
      }
    }
    default:
      CsvError(RsEFieldTypeNotHandled);
  }
}

void TKxCustomCsvDataSet::SetFieldData(TField* Field, const void* Buffer) {
  EnsureHeaderRow();
  if (Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup) {
    SetCalcFieldData(Field, Buffer);
    return;
  }
  PCsvColumn Column = ColumnByFieldNo(Field->FieldNo());
  if (!Column) CsvError(Format(RsEUnableToLocateCSVFileInfo, {Field->GetName()}));
  if (Column->PhysicalIndex < 0 && FPendingCsvHeaderParse) {
    FPendingCsvHeaderParse = false;
    ProcessCsvHeaderRow();
  }
  // Unlike reading through ColumnOfField, writing to a column with no place in the file is ignored
  // without an error.
  if (Column->PhysicalIndex < 0) return;
  TRecordBuffer Rec = GetActiveRecordBuffer();
  if (!Rec) return;
  // Validation comes before any change, so a refused value leaves the row as it was. A null Buffer
  // is stored as an empty cell.
  Field->Validate(Buffer);
  const String Text = Buffer ? NativeToCell(Field, Column, Buffer) : String();
  PCsvRow Row = RowOf(Rec);
  // A row shorter than the table gets its missing columns first, so that the
  // value lands in its own column.
  CsvRowPadColumns(Row, Column->PhysicalIndex + 1, FSeparator);
  SetCsvRowItem(Row, Column->PhysicalIndex, Text);
  // The handler runs after the row has taken the value, and only for rows that have a load index;
  // a new row does not reach it.
  if (FOnSetFieldData && Row->LoadIndex >= 0)
    FOnSetFieldData(this, FData.GetUserTag(Row->LoadIndex), FData.GetUserData(Row->LoadIndex), Field->FieldName(),
                    Text);
  CsvRowSetDirtyBit(Row, Column->PhysicalIndex);
  FCsvFileChanged = true;
  // During calculation no change is announced, as that could set off another calculation.
  if (GetState() != dsCalcFields) DataEvent(deFieldChange, NativeInt(Field));
}

String TKxCustomCsvDataSet::_Enquote(const String& Text) {
  const bool BackslashMode =
      FEnquoteBackslash || Text.find('\r') != String::npos || Text.find('\n') != String::npos;
  // Quotes are doubled and the whole is put in quotes: say "hi" becomes "say ""hi""". In backslash
  // mode a backslash is doubled as well, so that _Dequote does not take it for the start of an
  // escape.
  String Out = "\"";
  for (Char C : Text) {
    switch (C) {
      case '\r': Out += "\\r"; break;
      case '\n': Out += "\\n"; break;
      case '"': Out += "\"\""; break;
      case '\t': Out += C; break;
      case '\\':
        if (BackslashMode) {
          Out += "\\\\";
          // Once a backslash has been written doubled, the table must be read with the same rule,
          // so the mode is switched on here and in the row list.
          FEnquoteBackslash = true;
          FData.EnquoteBackslash = true;
        } else {
          Out += C;
        }
        break;
      default:
        // Other control characters cannot break the line; dropping them would
        // lose them, so they are written as they are.
        Out += C;
        break;
    }
  }
  Out += '"';
  return Out;
}

String TKxCustomCsvDataSet::_Dequote(const String& Text) const {
  if (Text.size() < 2) return String();
  const String Inner = Text.substr(1, Text.size() - 2);
  String Out;
  Out.reserve(Inner.size());
  for (size_t I = 0; I < Inner.size(); ++I) {
    const Char C = Inner[I];
    // Two quotes stand for one, and the second is skipped so that it does not start a new pair.
    if (C == '"' && I + 1 < Inner.size() && Inner[I + 1] == '"') {
      Out += '"';
      ++I;
    } else if (FEnquoteBackslash && C == '\\' && I + 1 < Inner.size()) {
      const Char N = Inner[++I];
      switch (N) {
        case 'n': Out += '\n'; break;
        case 'r': Out += '\r'; break;
        case 's': Out += ' '; break;
        case 't': Out += '\t'; break;
        default: Out += N; break;
      }
    } else {
      Out += C;
    }
  }
  return Out;
}

// ===========================================================================
// Adding, posting and deleting
// ===========================================================================
void TKxCustomCsvDataSet::InternalInitRecord(TRecordBuffer Buffer) {
  PCsvRow Row = RowOf(Buffer);
  *Row = TKxCsvRow();
  // A new row starts with all its cells empty, which takes one separator fewer than columns;
  // without columns, ten are assumed.
  const Integer Cols = FCsvColumns.Count() > 0 ? FCsvColumns.Count() : 10;
  StringToCsvRow(String(size_t(Cols - 1), FSeparator), FSeparator, Row, false, false);
  // The -1 marks a row that is not in the list yet; the field handlers are not called for it.
  Row->LoadIndex = -1;
  Row->Dirty = false;
  Row->BookmarkFlag = bfEOF;
  Row->Bookmark = -1;
  ClearCalcFields(Buffer);
}

void TKxCustomCsvDataSet::CheckRowWritable(PCsvRow Row) const {
  // In backslash mode _Enquote has replaced line breaks by sequences, so a raw CR or LF in the row
  // means a value the file cannot hold. The quick search over the whole row comes first; the
  // columns are searched only to name the field in the message.
  if (Row->Text.find_first_of("\r\n") == String::npos) return;
  String Name;
  for (Integer I = 0; I < FCsvColumns.Count() && Name.empty(); ++I) {
    PCsvColumn C = FCsvColumns.Column(I);
    if (C->PhysicalIndex >= 0 && GetCsvRowItem(Row, C->PhysicalIndex).find_first_of("\r\n") != String::npos)
      Name = C->FieldDef->Name();
  }
  CsvError(Format(RsECsvLineBreakNeedsBackslash, {Name}));
}

void TKxCustomCsvDataSet::InternalAddRecord(void* Buffer, bool Append) {
  if (FInsertBlocked) CsvError(RsEInsertBlocked);
  CheckRowWritable(RowOf(static_cast<TRecordBuffer>(Buffer)));
  const Integer Count = FData.Count();
  // The marks for before the first and behind the last row are turned into real positions first: 0
  // and Count.
  if (FRecordPos == -1) FRecordPos = 0;
  if (FRecordPos == -2 || FRecordPos > Count) FRecordPos = Count;
  // The list gets a copy, because the buffer belongs to the dataset and will be reused. The
  // unique_ptr frees the copy if something throws before release hands it to the list.
  auto Row = std::make_unique<TKxCsvRow>(*RowOf(static_cast<TRecordBuffer>(Buffer)));
  if (Row->Text.empty()) StringToCsvRow(FEmptyRowStr, FSeparator, Row.get(), false, false);
  Row->Dirty = true;
  FCsvFileChanged = true;
  if (Append) {
    Row->LoadIndex = Count;
    FData.AddRow(Row.release());
    FRecordPos = -2;
  } else {
    Row->LoadIndex = FRecordPos;
    FData.InsertRow(FRecordPos, Row.release());
  }
}

void TKxCustomCsvDataSet::CheckUniqueKey(PCsvRow Row, Integer Position, bool Editing) {
  if (FCsvKeyCount == 0) return;
  for (Integer I = 0; I < FData.Count(); ++I) {
    // An edited row is compared with all rows but its own stored version, which would otherwise
    // match whenever the key was left unchanged. Filtered rows count as well. The check is a pass
    // over the whole table for each post.
    if (Editing && I == Position) continue;
    if (CompareWithStored(FCsvKeyFields, FAscending, Row, I) == 0)
      throw EKxCsvKeyError(Format(RsECsvErrFormat, {FTableName, RsEKeyNotUnique}));
  }
}

void TKxCustomCsvDataSet::InternalPost() {
  TDataSet::InternalPost();
  const Integer Count = FData.Count();
  // A new row goes in at the current position: before the first row that is 0, behind the last it
  // is Count.
  if (FRecordPos == -1) FRecordPos = 0;
  if (FRecordPos == -2 || FRecordPos > Count) FRecordPos = Count;
  if (FPostBlocked) CsvError(RsEPostingHasBeenBlocked);
  PCsvRow Row = RowOf(ActiveBuffer());
  // All checks come before the list is changed, so a refused post leaves the stored rows and the
  // changed flag as they were.
  CheckRowWritable(Row);
  if (FCsvUniqueKeys) CheckUniqueKey(Row, FRecordPos, GetState() == dsEdit);
  if (GetState() == dsEdit) {
    // An edit overwrites the stored row in place, so its position and the bookmarks of the other
    // rows stay the same.
    PCsvRow Stored = FData.GetRowPtr(FRecordPos);
    *Stored = *Row;
    Stored->Dirty = true;
    Stored->Bookmark = FRecordPos;
    FCsvFileChanged = true;
  } else if (GetState() == dsInsert) {
    if (FInsertBlocked) CsvError(RsECannotInsertNewRow);
    auto Copy = std::make_unique<TKxCsvRow>(*Row);
    Copy->Dirty = true;
    Copy->Bookmark = FRecordPos;
    Copy->BookmarkFlag = bfCurrent;
    FData.InsertRow(FRecordPos, Copy.release());
    // The buffer on display gets the new index too, so that GetRecNo and the resynchronisation
    // find the row just stored.
    Row->Bookmark = FRecordPos;
    FCsvFileChanged = true;
  } else {
    CsvError(RsECannotPost);
  }
}

void TKxCustomCsvDataSet::InternalDelete() {
  if (FRecordPos < 0 || FRecordPos >= FData.Count()) return;
  FData.DeleteRow(FRecordPos);
  // After the last row has gone the position moves to the new last one. If the table is now empty
  // this gives 0 - 1 = -1, which is the mark for before the first row.
  if (FRecordPos >= FData.Count()) FRecordPos = FData.Count() - 1;
  FCsvFileChanged = true;
}

void TKxCustomCsvDataSet::EmptyTable() {
  if (GetActive()) CheckBrowseMode();
  FData.Clear();
  if (GetActive()) First();
  // With saving switched off or no table name, only the rows in memory are removed and the file
  // stays.
  if (!FSavesChanges || FTableName.empty()) return;
  if (FOpenFileName.empty()) ResolveFileName();
  if (FileExists(FOpenFileName)) {
    // The backup ring gets the table's last contents before the file goes.
    if (FAutoBackupCount > 0) KxCsvBackupPreviousFiles(FOpenFileName, std::max(FAutoBackupCount, 10));
    DeleteFile(FOpenFileName);
  }
  if (!GetActive()) FOpenFileName.clear();
}

void TKxCustomCsvDataSet::DeleteRows(Integer FromRow, Integer ToRow) {
  if (GetActive()) CheckBrowseMode();
  // Deleting a row moves the following ones down, so the same index is deleted each time: rows 2
  // to 4 go by deleting row 2 three times. The test against Count ends the loop early when ToRow
  // lies beyond the last row.
  for (Integer I = FromRow; I <= ToRow && FromRow >= 0 && FromRow < FData.Count(); ++I) FData.DeleteRow(FromRow);
  FCsvFileChanged = true;
  if (!GetActive()) return;
  // The current position may now stand for another row, so the cursor is set anew: to the start if
  // the position still exists, otherwise to the end.
  if (FRecordPos >= 0 && FRecordPos < FData.Count()) First();
  else Last();
}

}  // namespace kx
