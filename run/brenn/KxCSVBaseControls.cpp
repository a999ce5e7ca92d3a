// The CSV file table, its bound controls and its navigator.
#include "KxCSVBaseControls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "IniFiles.internal.h"
#include "KxThemes.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Dialogs.h"

namespace kx {

// Raised for damaged contents, failed writes, a file changed on disk and a missing field list. A
// file that cannot be read raises EFOpenError instead, so a caller that wants to catch both has to
// name both.
VCL_CLASS(EKxCSVError, EQuillException)

VCL_CLASS_EX(TKxCSVBase, TKxComponent, &DefaultFactory<TKxCSVBase>, {
  using C = TKxCSVBase;
  Published<C>(Rec)
      .Prop("CSVFileName", &C::GetCSVFileName, &C::SetCSVFileName)
      .Prop("CSVFieldNames", &C::GetCSVFieldNames, &C::SetCSVFieldNames)
      .Prop("OnCursorChanged", &C::OnCursorChanged);
})

#define KX_CSV_BOUND_CLASS(Cls, Base)                                   \
  VCL_CLASS_EX(Cls, Base, &DefaultFactory<Cls>, {                       \
    using C = Cls;                                                      \
    Published<C>(Rec)                                                   \
        .Prop("CSVDataBase", &C::GetCSVDataBase, &C::SetCSVDataBase)    \
        .Prop("CSVField", &C::GetCSVField, &C::SetCSVField);            \
  })
KX_CSV_BOUND_CLASS(TKxCSVEdit, TEdit)
KX_CSV_BOUND_CLASS(TKxCSVComboBox, TComboBox)
KX_CSV_BOUND_CLASS(TKxCSVCheckBox, TCheckBox)
#undef KX_CSV_BOUND_CLASS

VCL_CLASS_EX(TKxCSVNavigator, TKxExCustomControl, &DefaultFactory<TKxCSVNavigator>, {
  using C = TKxCSVNavigator;
  PublishExWinControl<C>(Rec);
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 217}, {"Height", 24}, {"ShowHint", 1}, {"ParentShowHint", 0}})
      .Prop("CSVDataBase", &C::GetCSVDataBase, &C::SetCSVDataBase);
})

// ---------------------------------------------------------------------------
// Lines and values
// ---------------------------------------------------------------------------
namespace {

// Blanks and control characters call for quotes because the parser trims blanks around a bare
// value and ends it at a line break. The loop variable is unsigned so that UTF-8 bytes from 0x80
// up do not turn negative and count as control characters: "New York" is quoted, an accented word
// without a blank is not.
bool CSVNeedsQuotes(const String& V) {
  for (unsigned char Ch : V)
    if (Ch <= ' ' || Ch == '"' || Ch == ',') return true;
  return false;
}

// Line breaks are left out on purpose of the rule: they end a record, so skipping them as blanks
// would join two lines.
bool CSVBlank(char Ch) { return Ch == ' ' || Ch == '\t'; }

// Marked noreturn because the parser relies on it: the code after each call assumes that the check
// has passed.
[[noreturn]] void CSVDamaged(const String& FileName, Integer Line, const String& What) {
  throw EKxCSVError(Format(RsECSVDamaged, {FileName, Line, What}));
}

}  // namespace

// The inverse of CSVParseText for one record, without the line break. Quotes inside a value are
// doubled, so the values a, b c and say "hi" become a,"b c","say ""hi""".
String CSVFormatLine(const std::vector<String>& Values) {
  // A lone empty value is written quoted, so that the line is not empty.
  if (Values.size() == 1 && Values[0].empty()) return "\"\"";
  String R;
  for (size_t I = 0; I < Values.size(); ++I) {
    if (I) R += ',';
    const String& V = Values[I];
    if (!CSVNeedsQuotes(V)) {
      R += V;
      continue;
    }
    R += '"';
    for (char Ch : V) {
      if (Ch == '"') R += '"';
      R += Ch;
    }
    R += '"';
  }
  return R;
}

// Reads the whole text in one pass, P being the next unread byte. A row is pushed for each line,
// so an empty line gives one empty value, while an empty text gives no rows. Rows may differ in
// length here; CSVLoadLines compares them with the header. Damage raises EKxCSVError, with
// FileName used for the message alone.
std::vector<std::vector<String>> CSVParseText(const String& Text, const String& FileName) {
  std::vector<std::vector<String>> Lines;
  const size_t N = Text.size();
  size_t P = 0;
  // A UTF-8 byte order mark is not part of the first field name.
  if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0) P = 3;
  // Counts physical lines, including breaks inside quoted values, so that a message points to the
  // line an editor shows.
  Integer LineNo = 1;
  auto AtBreak = [&](size_t I) { return I < N && (Text[I] == '\r' || Text[I] == '\n'); };
  // Takes CR LF as one break and a lone CR or LF as one too. It may only be called at a break,
  // since it steps forward without checking for one.
  auto SkipBreak = [&](size_t& I) {
    if (Text[I] == '\r' && I + 1 < N && Text[I + 1] == '\n') ++I;
    ++I;
    ++LineNo;
  };
  while (P < N) {
    std::vector<String> Row;
    for (;;) {
      while (P < N && CSVBlank(Text[P])) ++P;
      String V;
      if (P < N && Text[P] == '"') {
        // Kept because an unclosed quote is noticed only at the end of the text, far from the line
        // where it was opened.
        const Integer QuoteLine = LineNo;
        ++P;
        for (;;) {
          if (P >= N) CSVDamaged(FileName, QuoteLine, RsCSVUnclosedQuote);
          const char Ch = Text[P];
          if (Ch == '"') {
            // A doubled quote stands for one quote in the value; a single one closes it.
            if (P + 1 < N && Text[P + 1] == '"') {
              V += '"';
              P += 2;
              continue;
            }
            ++P;
            break;
          }
          if (Ch == '\r' || Ch == '\n') {
            // A line break inside quotes belongs to the value.
            const size_t Start = P;
            SkipBreak(P);
            // Copies the break as it stands, one byte or two, so that a CR LF inside a value
            // survives reading and writing.
            V.append(Text, Start, P - Start);
            continue;
          }
          V += Ch;
          ++P;
        }
        while (P < N && CSVBlank(Text[P])) ++P;
        // After the closing quote only blanks may precede the comma, line break or end: "a" ,b is
        // accepted, "a"b is not.
        if (P < N && Text[P] != ',' && !AtBreak(P)) CSVDamaged(FileName, LineNo, RsCSVTextAfterQuote);
      } else {
        const size_t Start = P;
        while (P < N && Text[P] != ',' && !AtBreak(P)) {
          if (Text[P] == '"') CSVDamaged(FileName, LineNo, RsCSVQuoteInValue);
          ++P;
        }
        size_t End = P;
        while (End > Start && CSVBlank(Text[End - 1])) --End;
        V.assign(Text, Start, End - Start);
      }
      Row.push_back(std::move(V));
      // Going round again after a comma makes a trailing comma count: the line a, gives the two
      // values a and empty.
      if (P < N && Text[P] == ',') {
        ++P;
        continue;
      }
      break;
    }
    Lines.push_back(std::move(Row));
    // The outer loop then stops if the text is used up, so a final line break does not add an
    // empty row.
    if (P < N) SkipBreak(P);  // the break that ends the line
  }
  return Lines;
}

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------
struct TKxCSVBase::TState {
  // A snapshot for undoing a change that could not be written. The remembered size and hash of the
  // file are not part of it, as they describe the disk and not the table.
  String FileName;
  std::vector<TRow> Lines;
  Integer Cursor;
  std::vector<String> Fields, Record, FieldNames;
};

namespace {
std::vector<String> CSVListValues(const TStrings* L) {
  std::vector<String> V;
  for (Integer I = 0; I < L->Count(); ++I) V.push_back(L->Get(I));
  return V;
}
void CSVSetList(TStrings* L, const std::vector<String>& V) {
  TStringsUpdate U(L);
  L->Clear();
  for (const String& S : V) L->Add(S);
}
}  // namespace

TKxCSVBase::TKxCSVBase(TComponent* AOwner)
    : TKxComponent(AOwner),
      FDBFields(std::make_unique<TStringList>()),
      FDBRecord(std::make_unique<TStringList>()),
      FFieldNames(std::make_unique<TStringList>()) {}

TKxCSVBase::~TKxCSVBase() = default;

// Copies all lines and lists, so it has to be called before the first change, and its cost grows
// with the table.
TKxCSVBase::TState TKxCSVBase::Save() const {
  return TState{FFileName, FLines, FCursor, CSVListValues(FDBFields.get()), CSVListValues(FDBRecord.get()),
                CSVListValues(FFieldNames.get())};
}

// Puts back the data only: it neither refreshes the bound controls nor raises OnCursorChanged.
void TKxCSVBase::Restore(const TState& S) {
  FFileName = S.FileName;
  FLines = S.Lines;
  FCursor = S.Cursor;
  CSVSetList(FDBFields.get(), S.Fields);
  CSVSetList(FDBRecord.get(), S.Record);
  CSVSetList(FFieldNames.get(), S.FieldNames);
}

// Builds the full text first and then replaces the file in one go. It returns the text so that
// Commit can remember exactly what was written. An empty Lines gives an empty file.
String TKxCSVBase::WriteLines(const String& FileName, const std::vector<TRow>& Lines) const {
  String Text;
  for (const TRow& R : Lines) Text += CSVFormatLine(R) + "\r\n";
  // A read-only file is not replaced: the rename would succeed in a
  // writable folder where writing the file itself is refused.
  struct stat St;
  // Both tests are needed: access lets root write to a file without any write bit, and write bits
  // may be meant for another user. A file that does not exist yet fails stat and goes on to be
  // created.
  if (::stat(FileName.c_str(), &St) == 0 && !S_ISDIR(St.st_mode) &&
      ((St.st_mode & 0222) == 0 || ::access(FileName.c_str(), W_OK) != 0))
    throw EKxCSVError(Format(RsECSVWriteFailed, {FileName, String(std::strerror(EACCES))}));
  if (int Err = vcl::detail::WriteFileAtomically(FileName, Text, 0666))
    throw EKxCSVError(Format(RsECSVWriteFailed, {FileName, String(std::strerror(Err))}));
  return Text;
}

// Size and hash stand in for the text, so no second copy of the file is held. The hash is compared
// only within the running program.
void TKxCSVBase::RememberDisk(const String& Text) {
  FDiskSize = Text.size();
  FDiskHash = std::hash<String>()(Text);
  FDiskKnown = true;
}

// Writes a change that the caller has already made in memory; Before must date from ahead of it.
// If the file changed on disk or the write fails, the table is rolled back and the exception
// passed on. Callers announce the new cursor only after this returns, so a handler does not see a
// change that is then undone.
void TKxCSVBase::Commit(const TState& Before) {
  try {
    if (FDiskKnown) {
      String Now;
      int Err = 0;
      // A vanished or unreadable file is written anew (its write reports
      // what fails); one that holds other text is left alone.
      if (vcl::detail::ReadWholeFile(FFileName, Now, Err) == vcl::detail::TReadResult::Ok &&
          (Now.size() != FDiskSize || std::hash<String>()(Now) != FDiskHash))
        throw EKxCSVError(Format(RsECSVChanged, {FFileName}));
    }
    // The new size and hash are stored only once the write has succeeded; after a failure they
    // still describe the last text read or written.
    RememberDisk(WriteLines(FFileName, FLines));
  } catch (...) {
    Restore(Before);
    throw;
  }
}

// Gives -1 for a name that is not in the header, which callers must test before using it as an
// index.
Integer TKxCSVBase::FieldIndex(const String& Name) const { return FDBFields->IndexOf(Name); }

// Works on a copy, so a short record stays short in FLines: under three fields, a record holding
// just 7 loads as 7 and two empty values. Line must be a valid index of a record.
void TKxCSVBase::LoadRow(Integer Line) {
  TRow R = FLines[size_t(Line)];
  // A short record reads as empty values for the fields it lacks.
  if (R.size() < size_t(FDBFields->Count())) R.resize(size_t(FDBFields->Count()));
  CSVSetList(FDBRecord.get(), R);
}

// Writes a file with a header line, or an empty one if FieldNames is null or empty, and leaves the
// table itself alone. Without Ask an existing file is replaced without a question; with it,
// anything but Yes leaves the file as it is.
void TKxCSVBase::DataBaseCreate(const String& FileName, TStrings* FieldNames, bool ForceExt, bool Ask) {
  const String Name = ForceExt ? ChangeFileExt(FileName, ".csv") : FileName;
  if (Ask && FileExists(Name) &&
      MessageDlg(Format(RsReplaceExistingDatabase, {Name}), mtConfirmation, mbYesNo, 0) != mrYes)
    return;
  std::vector<TRow> Lines;
  if (FieldNames && FieldNames->Count() > 0) Lines.push_back(CSVListValues(FieldNames));
  WriteLines(Name, Lines);
}

namespace {
// A missing file is given ENOENT here so that the message can state a reason; for a failed read
// the reason comes from ReadWholeFile.
String CSVReadFile(const String& FileName) {
  String Data;
  int Err = 0;
  switch (vcl::detail::ReadWholeFile(FileName, Data, Err)) {
    case vcl::detail::TReadResult::Ok: return Data;
    case vcl::detail::TReadResult::Missing: Err = ENOENT; break;
    case vcl::detail::TReadResult::Failed: break;
  }
  throw EFOpenError(Format(RsECSVReadFailed, {FileName, String(std::strerror(Err))}));
}

// The file's lines, checked: a record with more values than the header has
// fields would lose values on the next write. Text receives the file.
std::vector<std::vector<String>> CSVLoadLines(const String& FileName, String* Text = nullptr) {
  const String Data = CSVReadFile(FileName);
  if (Text) *Text = Data;
  std::vector<std::vector<String>> Lines = CSVParseText(Data, FileName);
  if (!Lines.empty()) {
    // Only longer records are refused: under three header fields four values raise, while two pass
    // and LoadRow fills up the third.
    const size_t Fields = Lines[0].size();
    for (size_t I = 1; I < Lines.size(); ++I)
      if (Lines[I].size() > Fields)
        throw EKxCSVError(Format(RsECSVDamaged, {FileName, Integer(I + 1),
                                                 Format(RsCSVTooManyValues, {Integer(Lines[I].size()), Integer(Fields)})}));
  }
  return Lines;
}
}  // namespace

// Sets the cursor's meaning for all the other methods: -1 is no open data, 0 a header without
// records, and from 1 on it is the record's index in FLines, whose entry 0 is the header. The
// announcement comes last because its handler may free the table.
void TKxCSVBase::OpenParsed(const String& FileName, std::vector<TRow> Lines) {
  FFileName = FileName;
  FLines = std::move(Lines);
  FCursor = -1;
  FDBFields->Clear();
  FDBRecord->Clear();
  if (FLines.empty()) return;
  FCursor = 0;
  CSVSetList(FDBFields.get(), FLines[0]);
  // The header fills both lists, and a bound control takes part only if its field is found in
  // both. For a file without any line this list keeps its former names.
  CSVSetList(FFieldNames.get(), FLines[0]);
  if (FLines.size() < 2) {
    // No record: the bound controls show their field names; no event.
    DisplayFields();
    return;
  }
  FCursor = 1;
  // Must come before the announcement, which reads the values from FDBRecord.
  LoadRow(1);
  DoCursorChange();
}

void TKxCSVBase::DataBaseOpen(const String& FileName) {
  String Name = FileName;
  if (!FileExists(Name)) {
    // A missing file is created with the extension ".csv"; that file is the
    // one opened, whether it was there already or is new.
    const String Forced = ChangeFileExt(Name, ".csv");
    // A file made here is empty, so opening it leaves the cursor at -1. A missing data.txt leads
    // to data.csv.
    if (!FileExists(Forced)) DataBaseCreate(Name, nullptr, true, false);
    Name = Forced;
  }
  String Text;
  // Reading and parsing finish before a member is changed, so a damaged file leaves the table as
  // it was.
  std::vector<TRow> Lines = CSVLoadLines(Name, &Text);
  RememberDisk(Text);  // before the announcement, whose handler may free the table
  OpenParsed(Name, std::move(Lines));
}

// Only the name and cursor are reset; lines and field lists stay. The announcement therefore finds
// no record but still knows the fields, and bound text controls show their field names in
// brackets. A handler may free the table, so callers check a watch afterwards.
void TKxCSVBase::DataBaseClose() {
  FFileName.clear();
  FCursor = -1;
  DoCursorChange();
}

// Rewrites a file under a new header, matching the old columns by name. With old fields a,b and
// new fields b,c the record 1,2 becomes 2 and "-". The table is closed first and stays closed,
// even when an empty field list raises; SetCSVFieldNames opens it again.
void TKxCSVBase::DataBaseRestructure(const String& FileName, TStrings* NewFields) {
  TComponentWatch Watch(this);  // the close announces a change
  DataBaseClose();
  if (Watch.Gone()) return;
  if (!NewFields || NewFields->Count() == 0) throw EKxCSVError(RsENoFieldsDefined);
  const std::vector<String> Fields = CSVListValues(NewFields);
  std::vector<TRow> Old = CSVLoadLines(FileName);
  std::vector<TRow> New;
  New.push_back(Fields);
  if (!Old.empty()) {
    TStringList OldHeader;
    for (const String& S : Old[0]) OldHeader.Add(S);
    std::vector<Integer> From;
    for (const String& F : Fields) From.push_back(OldHeader.IndexOf(F));
    for (size_t I = 1; I < Old.size(); ++I) {
      TRow R;
      // The dash marks a field the old file did not have; a field it had, but which a short record
      // lacks, becomes empty.
      for (Integer K : From) R.push_back(K < 0 ? String("-") : size_t(K) < Old[I].size() ? Old[I][size_t(K)] : String());
      New.push_back(std::move(R));
    }
  }
  WriteLines(FileName, New);
  FLines = std::move(New);
}

// An existing file is opened and an empty name just closes the table. A file made here has no
// fields yet, so it is only named and the cursor stays at -1 until SetCSVFieldNames gives it a
// header.
void TKxCSVBase::SetCSVFileName(const String& Value) {
  if (Value == FFileName) return;
  TComponentWatch Watch(this);
  DataBaseClose();
  if (Watch.Gone()) return;
  // Has to follow the close, which clears the name.
  FFileName = Value;
  if (Value.empty()) return;
  if (FileExists(Value)) {
    DataBaseOpen(Value);
    return;
  }
  // The file made is the file named: a name with another extension (or
  // none) becomes the ".csv" file's.
  const String Forced = ChangeFileExt(Value, ".csv");
  if (!FileExists(Forced)) DataBaseCreate(Forced, nullptr, false, false);
  FFileName = Forced;
}

// Changes the file's columns on disk and reopens it at the first record. It does nothing until a
// file is named, so CSVFileName must be set before it.
void TKxCSVBase::SetCSVFieldNames(TStrings* Value) {
  if (FFileName.empty() || !Value || Value->Count() == 0) return;
  // Copied because the close below empties FFileName.
  const String Name = FFileName;
  TStringList Fields;
  Fields.Assign(Value);  // Value may be the field-name list itself
  // A file that cannot be restructured (damaged, unreadable, not
  // writable) stays as it was, and so does the table.
  const TState Before = Save();
  TComponentWatch Watch(this);
  try {
    DataBaseClose();
    if (Watch.Gone()) return;
    FFieldNames->Assign(&Fields);
    DataBaseRestructure(Name, &Fields);
  } catch (...) {
    // Restoring writes to the members, so it is skipped if a handler freed the table in the
    // meantime.
    if (!Watch.Gone()) Restore(Before);
    throw;
  }
  // Outside the try block because the file already has its new header by now; going back to the
  // old state would no longer match it.
  if (!Watch.Gone()) DataBaseOpen(Name);
}

// Appends a record of dashes and moves to it. A cursor of 0 is enough, so the first record can be
// added under a bare header. With a header and two records the new one gets index 3.
void TKxCSVBase::RecordNew() {
  if (FCursor < 0) return;
  const TState Before = Save();
  TRow R(size_t(FDBFields->Count()), String("-"));
  FLines.push_back(R);
  FCursor = Integer(FLines.size()) - 1;
  CSVSetList(FDBRecord.get(), R);
  Commit(Before);
  DoCursorChange();
}

void TKxCSVBase::RecordDelete() {
  if (FCursor < 1) return;
  const TState Before = Save();
  FLines.erase(FLines.begin() + FCursor);
  // The cursor keeps its index and so lands on the following record; only after the last one does
  // it step back. Deleting the sole record takes it from 1 to 0, which leaves no record to load.
  if (FCursor > Integer(FLines.size()) - 1) --FCursor;
  if (FCursor >= 1)
    LoadRow(FCursor);
  else
    FDBRecord->Clear();
  Commit(Before);
  DoCursorChange();
}

// Also announces when the first record is already current; false means that there is no record to
// go to.
bool TKxCSVBase::RecordFirst() {
  if (FCursor < 0 || FLines.size() < 2) return false;
  FCursor = 1;
  LoadRow(FCursor);
  DoCursorChange();
  return true;
}

bool TKxCSVBase::RecordLast() {
  if (FCursor < 0 || FLines.size() < 2) return false;
  FCursor = Integer(FLines.size()) - 1;
  LoadRow(FCursor);
  DoCursorChange();
  return true;
}

bool TKxCSVBase::RecordNext() {
  if (FCursor < 0 || FCursor + 1 >= Integer(FLines.size())) return false;
  ++FCursor;
  LoadRow(FCursor);
  DoCursorChange();
  return true;
}

// Index 0 is the header, so 2 is the lowest cursor that can step back.
bool TKxCSVBase::RecordPrevious() {
  if (FCursor < 2) return false;
  --FCursor;
  LoadRow(FCursor);
  DoCursorChange();
  return true;
}

// Searches from the record after the current one to the end, without wrapping round, and ignores
// case. Because the formatted line is searched, the text a,b can match two neighbouring values,
// and quotes count as they are written. An empty text matches the next record.
bool TKxCSVBase::RecordFind(const String& Text) {
  if (FCursor < 1 || FCursor >= Integer(FLines.size()) - 1) return false;
  const String Wanted = AnsiLowerCase(Text);
  for (size_t I = size_t(FCursor) + 1; I < FLines.size(); ++I) {
    if (AnsiLowerCase(CSVFormatLine(FLines[I])).find(Wanted) == String::npos) continue;
    FCursor = Integer(I);
    LoadRow(FCursor);
    DoCursorChange();
    return true;
  }
  return false;
}

// Strings is emptied even when there is no current record, so an empty result means just that.
void TKxCSVBase::RecordGet(TStrings* Strings, bool WithNames) {
  TStringsUpdate U(Strings);
  Strings->Clear();
  if (FCursor < 1) return;
  for (Integer I = 0; I < FDBFields->Count(); ++I) {
    const String V = I < FDBRecord->Count() ? FDBRecord->Get(I) : String();
    Strings->Add(WithNames ? FDBFields->Get(I) + "=" + V : V);
  }
}

// With names, entries lacking = or naming an unknown field are skipped, and fields not mentioned
// keep their values. Without names, values go by position and surplus ones are dropped. The record
// is written to disk, but the bound controls are not refreshed.
void TKxCSVBase::RecordSet(TStrings* Strings, bool WithNames) {
  if (FCursor < 1 || !Strings || Strings->Count() == 0) return;
  const TState Before = Save();
  TRow& R = FLines[size_t(FCursor)];
  // Filled up first because the loop writes by field index, which may lie beyond the end of a
  // short record.
  if (R.size() < size_t(FDBFields->Count())) R.resize(size_t(FDBFields->Count()));
  for (Integer I = 0; I < Strings->Count(); ++I) {
    if (WithNames) {
      const String Entry = Strings->Get(I);
      // Splits at the first =, so b=x=1 sets field b to x=1.
      const size_t Eq = Entry.find('=');
      if (Eq == String::npos) continue;
      const Integer K = FieldIndex(Entry.substr(0, Eq));
      if (K >= 0) R[size_t(K)] = Entry.substr(Eq + 1);
    } else if (I < FDBFields->Count()) {
      R[size_t(I)] = Strings->Get(I);
    }
  }
  LoadRow(FCursor);
  Commit(Before);
}

// Gathers the values from the bound controls among the components of the table's owner; a control
// with another owner is not asked. If two controls share a field, the later component wins. The
// record is written even when nothing differs, and no cursor event follows.
void TKxCSVBase::RecordPost() {
  if (FCursor < 1) return;
  TComponent* O = GetOwner();
  const TState Before = Save();
  TRow& R = FLines[size_t(FCursor)];
  if (R.size() < size_t(FDBFields->Count())) R.resize(size_t(FDBFields->Count()));
  for (Integer I = 0; O && I < O->ComponentCount(); ++I) {
    TComponent* C = O->Components(I);
    String Field, Value;
    if (auto* E = dynamic_cast<TKxCSVEdit*>(C); E && E->GetCSVDataBase() == this) {
      Field = E->GetCSVField();
      Value = E->GetText();
    } else if (auto* B = dynamic_cast<TKxCSVComboBox*>(C); B && B->GetCSVDataBase() == this) {
      Field = B->GetCSVField();
      Value = B->GetText();
    } else if (auto* K = dynamic_cast<TKxCSVCheckBox*>(C); K && K->GetCSVDataBase() == this) {
      Field = K->GetCSVField();
      // DisplayFields ticks the box only for exactly "True", so the spelling must stay the same in
      // both places.
      Value = K->GetChecked() ? "True" : "False";
    } else {
      continue;
    }
    if (FFieldNames->IndexOf(Field) < 0) continue;
    const Integer Index = FieldIndex(Field);
    if (Index >= 0) R[size_t(Index)] = Value;
  }
  LoadRow(FCursor);
  Commit(Before);
}

void TKxCSVBase::Display() { DoCursorChange(); }

// The list is built before the controls are touched, so the event gets the record as it was even
// if a control's handler moves the cursor. Without a current record the event still comes, with an
// empty list and a count of 0.
void TKxCSVBase::DoCursorChange() {
  TComponentWatch Watch(this);
  TStringList List;
  RecordGet(&List, true);
  DisplayFields();
  if (!Watch.Gone()) DoCursorChanged(&List, List.Count());
}

void TKxCSVBase::DisplayFields() {
  TComponent* O = GetOwner();
  if (!O) return;
  // A control's change handler may free components of the owner, this
  // table among them: the walk checks both as it goes.
  TComponentWatch Watch(this);
  for (Integer I = 0; !Watch.Gone() && I < O->ComponentCount(); ++I) {
    TComponent* C = O->Components(I);
    // Returns false for a control whose field the table does not know; such a control keeps what
    // it shows.
    auto Value = [&](const String& Field, String& Out) {
      const Integer K = FieldIndex(Field);
      if (FFieldNames->IndexOf(Field) < 0 || K < 0) return false;
      Out = FCursor >= 1 && K < FDBRecord->Count() ? FDBRecord->Get(K) : String();
      return true;
    };
    String V;
    if (auto* E = dynamic_cast<TKxCSVEdit*>(C); E && E->GetCSVDataBase() == this) {
      // Without a current record the field's name in brackets takes the place of a value, as in
      // [City].
      if (Value(E->GetCSVField(), V)) E->SetText(FCursor >= 1 ? V : "[" + E->GetCSVField() + "]");
    } else if (auto* B = dynamic_cast<TKxCSVComboBox*>(C); B && B->GetCSVDataBase() == this) {
      if (Value(B->GetCSVField(), V)) B->SetText(FCursor >= 1 ? V : "[" + B->GetCSVField() + "]");
    } else if (auto* K = dynamic_cast<TKxCSVCheckBox*>(C); K && K->GetCSVDataBase() == this) {
      if (Value(K->GetCSVField(), V)) K->SetChecked(FCursor >= 1 && V == "True");
    }
  }
}

void TKxCSVBase::DoCursorChanged(TStrings* NameValues, Integer FieldCount) {
  if (OnCursorChanged) OnCursorChanged(this, NameValues, FieldCount);
}

// ---------------------------------------------------------------------------
// Bound controls
// ---------------------------------------------------------------------------
// The controls ask the table to tell them when it goes, so that a control on
// another owner than the table's does not keep a dangling reference.
#define KX_CSV_BOUND_METHODS(Cls, Base)                                              \
  Cls::~Cls() {                                                                      \
    if (FCSVDataBase) FCSVDataBase->RemoveFreeNotification(this);                    \
  }                                                                                  \
  void Cls::SetCSVDataBase(TKxCSVBase* Value) {                                      \
    if (Value == FCSVDataBase) return;                                               \
    if (FCSVDataBase) FCSVDataBase->RemoveFreeNotification(this);                    \
    FCSVDataBase = Value;                                                            \
    if (FCSVDataBase) FCSVDataBase->FreeNotification(this);                          \
  }                                                                                  \
  void Cls::SetCSVField(const String& Value) {                                       \
    if (Value == FCSVField) return;                                                  \
    FCSVField = Value;                                                               \
    if (FCSVDataBase) FCSVDataBase->Display();                                       \
  }                                                                                  \
  void Cls::Notification(TComponent* AComponent, TOperation Operation) {             \
    Base::Notification(AComponent, Operation);                                       \
    if (Operation == opRemove && AComponent && AComponent == FCSVDataBase) {         \
      FCSVDataBase = nullptr;                                                        \
      FCSVField.clear();                                                             \
    }                                                                                \
  }
// All three controls share one behaviour. Binding a table shows nothing by itself, whereas
// changing the field calls Display, which refreshes every bound control of the table's owner and
// raises the cursor event. When the table goes, the field name is cleared along with the pointer.
KX_CSV_BOUND_METHODS(TKxCSVEdit, TEdit)
KX_CSV_BOUND_METHODS(TKxCSVComboBox, TComboBox)
KX_CSV_BOUND_METHODS(TKxCSVCheckBox, TCheckBox)
#undef KX_CSV_BOUND_METHODS

// ---------------------------------------------------------------------------
// Navigator glyphs: 16 x 16 pictures drawn once and kept as bitmap resources
// ---------------------------------------------------------------------------
namespace {

constexpr TColor CSVGlyphBack = TColor(0x808000);  // teal: the transparent corner
constexpr TColor CSVGlyphInk = TColor(0x000000);

using TCSVGlyphPainter = void (*)(TCanvas*);

// Dir must be -1 or 1, as it scales the offset of the base: X = 6 with Dir = -1 puts the tip at 6
// and the base at 11.
void CSVTriangle(TCanvas* C, Integer X, Integer Dir) {
  // A filled triangle 5 wide pointing left (Dir < 0) or right, tip at X.
  C->Brush()->SetColor(CSVGlyphInk);
  C->Pen()->SetColor(CSVGlyphInk);
  C->Polygon({TPoint(X, 8), TPoint(X - 5 * Dir, 3), TPoint(X - 5 * Dir, 13)});
}

void CSVBar(TCanvas* C, Integer X) {
  C->Brush()->SetColor(CSVGlyphInk);
  // FillRect leaves out the right and bottom edges, so the bar is 2 wide and covers rows 3 to 13,
  // the height of the triangle.
  C->FillRect(TRect(X, 3, X + 2, 14));
}

const struct {
  // The names are the link to the navigator, which loads its glyphs by them; a renamed entry has
  // to be renamed there as well.
  const char* Name;
  TCSVGlyphPainter Paint;
} CSVGlyphs[] = {
    {"KXCSVFIRST", [](TCanvas* C) { CSVBar(C, 3); CSVTriangle(C, 6, -1); }},
    {"KXCSVPREVIOUS", [](TCanvas* C) { CSVTriangle(C, 5, -1); }},
    {"KXCSVFIND",
     [](TCanvas* C) {
       C->Pen()->SetColor(CSVGlyphInk);
       C->Pen()->SetWidth(2);
       C->Brush()->SetColor(clWhite);
       C->Ellipse(2, 2, 10, 10);
       C->MoveTo(9, 9);
       C->LineTo(14, 14);
       C->Pen()->SetWidth(1);
     }},
    {"KXCSVNEXT", [](TCanvas* C) { CSVTriangle(C, 11, 1); }},
    {"KXCSVLAST", [](TCanvas* C) { CSVTriangle(C, 10, 1); CSVBar(C, 11); }},
    {"KXCSVADD",
     [](TCanvas* C) {
       C->Brush()->SetColor(CSVGlyphInk);
       C->FillRect(TRect(7, 3, 9, 14));
       C->FillRect(TRect(3, 7, 14, 9));
     }},
    {"KXCSVDELETE",
     [](TCanvas* C) {
       C->Brush()->SetColor(CSVGlyphInk);
       C->FillRect(TRect(3, 7, 14, 9));
     }},
    {"KXCSVPOST",
     [](TCanvas* C) {
       C->Pen()->SetColor(TColor(0x008000));
       C->Pen()->SetWidth(2);
       C->MoveTo(3, 8);
       C->LineTo(7, 12);
       C->LineTo(13, 4);
       C->Pen()->SetWidth(1);
     }},
    {"KXCSVREFRESH",
     [](TCanvas* C) {
       C->Pen()->SetColor(CSVGlyphInk);
       C->Pen()->SetWidth(2);
       C->Arc(3, 3, 13, 13, 13, 8, 8, 3);
       C->Pen()->SetWidth(1);
       C->Brush()->SetColor(CSVGlyphInk);
       C->Polygon({TPoint(6, 1), TPoint(10, 3), TPoint(6, 6)});
     }},
    {"KXCSVEDIT",
     [](TCanvas* C) {
       C->Pen()->SetColor(CSVGlyphInk);
       C->Pen()->SetWidth(2);
       C->MoveTo(3, 13);
       C->LineTo(13, 3);
       C->Pen()->SetWidth(1);
     }},
    {"KXCSVCANCEL",
     [](TCanvas* C) {
       C->Pen()->SetColor(TColor(0x0000C0));
       C->Pen()->SetWidth(2);
       C->MoveTo(4, 4);
       C->LineTo(12, 12);
       C->MoveTo(12, 4);
       C->LineTo(4, 12);
       C->Pen()->SetWidth(1);
     }},
};

// Runs its body once per program, however many navigators are made, since the resources are shared
// by name.
void CSVRegisterGlyphs() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  for (const auto& G : CSVGlyphs) {
    TBitmap B;
    B.SetPixelFormat(pf24bit);
    B.SetSize(16, 16);
    // Filled before painting, so that the pixels a glyph leaves free, the bottom-left corner among
    // them, keep the background colour that the VCL takes as transparent.
    B.Canvas()->Brush()->SetColor(CSVGlyphBack);
    B.Canvas()->FillRect(TRect(0, 0, 16, 16));
    G.Paint(B.Canvas());
    TStringStream S;
    B.SaveToStream(&S);
    RegisterResourceData(MAKEINTRESOURCE(2), G.Name, S.DataString());
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Navigator
// ---------------------------------------------------------------------------
TKxCSVNavigator::TKxCSVNavigator(TComponent* AOwner) : TKxExCustomControl(AOwner) {
  // Must precede the loop below, which loads each glyph from these resources.
  CSVRegisterGlyphs();
  IncludeThemeStyle(this, TControlStyle{csParentBackground});
  SetCaption("");
  SetBounds(Left(), Top(), 217, 24);
  SetShowHint(true);
  // The order has to be that of TButtonKind, because ButtonClick turns a button's position in
  // FButtons into its kind.
  static const struct {
    const char* Glyph;
    const String* Hint;
  } Kinds[] = {{"KXCSVFIRST", &RsFirstHint}, {"KXCSVPREVIOUS", &RsPreviousHint}, {"KXCSVFIND", &RsFindHint},
               {"KXCSVNEXT", &RsNextHint},   {"KXCSVLAST", &RsLastHint},         {"KXCSVADD", &RsAddHint},
               {"KXCSVDELETE", &RsDeleteHint}, {"KXCSVPOST", &RsPostHint},       {"KXCSVREFRESH", &RsRefreshHint}};
  Integer X = 1;
  for (const auto& K : Kinds) {
    // The navigator is owner as well as parent, so it frees the buttons, and FButtons holds plain
    // pointers.
    auto* B = new TSpeedButton(this);
    B->SetParent(this);
    B->SetBounds(X, 1, 23, 22);
    B->SetFlat(true);
    B->GetGlyph()->LoadFromResourceName(0, K.Glyph);
    B->SetHint(*K.Hint);
    B->OnClick = TNotifyEvent::Bind<&TKxCSVNavigator::ButtonClick>(this);
    FButtons.push_back(B);
    // Buttons 23 wide at a step of 24 leave a gap of one pixel; the ninth starts at 193 and ends
    // at 216.
    X += 24;
  }
}

TKxCSVNavigator::~TKxCSVNavigator() {
  if (FCSVDataBase) FCSVDataBase->RemoveFreeNotification(this);
}

// The free notification moves with the pointer, so that a table owned elsewhere can report its end
// and Notification can drop it.
void TKxCSVNavigator::SetCSVDataBase(TKxCSVBase* Value) {
  if (Value == FCSVDataBase) return;
  if (FCSVDataBase) FCSVDataBase->RemoveFreeNotification(this);
  FCSVDataBase = Value;
  if (FCSVDataBase) FCSVDataBase->FreeNotification(this);
}

void TKxCSVNavigator::CreateWnd() {
  TKxExCustomControl::CreateWnd();
  SetCaption("");
}

void TKxCSVNavigator::BoundsChanged() {
  // Keeps the height at 24 and the width above 220: a width of 100 becomes 221. A corrected size
  // passes this test unchanged, so the SetBounds call cannot repeat without end.
  const Integer W = Width() <= 220 ? 221 : Width();
  if (W != Width() || Height() != 24) SetBounds(Left(), Top(), W, 24);
  TKxExCustomControl::BoundsChanged();
}

void TKxCSVNavigator::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FCSVDataBase) FCSVDataBase = nullptr;
}

void TKxCSVNavigator::ButtonClick(TObject* Sender) {
  TKxCSVBase* T = FCSVDataBase;
  if (!T) return;
  // Finds the kind by the sender's position; for a sender that is not one of the buttons the
  // search ends at FButtons.size().
  size_t Kind = 0;
  while (Kind < FButtons.size() && FButtons[Kind] != Sender) ++Kind;
  switch (TButtonKind(Kind)) {
    case nbFirst: T->RecordFirst(); break;
    case nbPrevious: T->RecordPrevious(); break;
    case nbFind: {
      // The input box is modal and lets other events run, so the table may be gone when it closes.
      // An empty answer, which Cancel gives too, is dropped because RecordFind would take it as a
      // match for the next record.
      TComponentWatch Watch(T);
      const String S = InputBox(RsCVSDatabase, RsFindText, "");
      if (!Watch.Gone() && !S.empty()) T->RecordFind(S);
      break;
    }
    case nbNext: T->RecordNext(); break;
    case nbLast: T->RecordLast(); break;
    case nbAdd: T->RecordNew(); break;
    case nbDelete: T->RecordDelete(); break;
    case nbPost: T->RecordPost(); break;
    case nbRefresh: T->Display(); break;
  }
}

}  // namespace kx
