/*
 * Turns the rows behind a data grid into an HTML page, delimited text or an XML packet, with one
 * shared base class and one subclass per format. ExportGrid drives a run: it takes a snapshot of
 * the grid's columns, lets the subclass build its document in memory through DoExport, and calls
 * DoSave only if that succeeded. The subclasses hand a row callback to ForEachRecord, which moves
 * the dataset, reports progress and routes errors through HandleException. Nothing reaches the
 * target file before the whole document exists. The table format names are registered here as
 * well, for property streaming.
 */
#include "KxDBGridExport.h"

#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "IniFiles.internal.h"
#include "SysUtils.internal.h"
#include "KxDBGridExportConst.h"
#include "Units.h"
#include "vcl/Clipbrd.h"

namespace kx {

VCL_ENUM(TExportDestination, edFile, edClipboard)
VCL_ENUM(TExportSeparator, esTab, esSemiColon, esComma, esSpace, esPipe)
VCL_ENUM(TWordOrientation, woPortrait, woLandscape)
VCL_ENUM(TOleServerClose, scNever, scNewInstance, scAlways)

VCL_CLASS(EKxExportDBGridException, EQuillException)

// ---------------------------------------------------------------------------
// Word table formats as identifiers
// ---------------------------------------------------------------------------

namespace {

// Each name's number is its value less 15, so 16 pairs with wdTableFormatGrid1 and 23 with
// wdTableFormatGrid8. The range given in TypeInfoWordGridFormat has to be kept in step with this
// table.
const TIdentMapEntry WordGridFormats[] = {
    {16, "wdTableFormatGrid1"}, {17, "wdTableFormatGrid2"}, {18, "wdTableFormatGrid3"},
    {19, "wdTableFormatGrid4"}, {20, "wdTableFormatGrid5"}, {21, "wdTableFormatGrid6"},
    {22, "wdTableFormatGrid7"}, {23, "wdTableFormatGrid8"}};

}  // namespace

bool WordGridFormatIdentToInt(const String& Ident, Integer& Value) {
  return IdentToInt(Ident, Value, WordGridFormats);
}

bool IntToWordGridFormatIdent(Integer Value, String& Ident) { return IntToIdent(Value, Ident, WordGridFormats); }

void GetWordGridFormatValues(const std::function<void(const String&)>& Proc) {
  for (const auto& F : WordGridFormats) Proc(F.Name);
}

// The static local makes each call return the same pointer, which FinalUnit needs to name the type
// that InitUnit registered.
PTypeInfo TypeInfoWordGridFormat() {
  static PTypeInfo Info = NewOrdTypeInfo(tkInteger, "TKxWordGridFormat", otSLong, 16, 23);
  return Info;
}

namespace {

void InitUnit() {
  RegisterIntegerConsts(TypeInfoWordGridFormat(), &WordGridFormatIdentToInt, &IntToWordGridFormatIdent);
}

// Passes the same type and the same two functions as InitUnit, so that exactly that registration
// is taken back.
void FinalUnit() {
  UnRegisterIntegerConsts(TypeInfoWordGridFormat(), &WordGridFormatIdentToInt, &IntToWordGridFormatIdent);
}

}  // namespace

VCL_UNIT(KxDBGridExport, "", InitUnit, FinalUnit)

// ---------------------------------------------------------------------------
// TKxCustomDBGridExport
// ---------------------------------------------------------------------------

VCL_CLASS_EX(TKxCustomDBGridExport, TKxComponent, nullptr, {
  using S = TKxCustomDBGridExport;
  Published<S>(Rec)
      .Prop("Caption", &S::GetCaption, &S::SetCaption)
      .Prop("UseFieldGetText", &S::GetUseFieldGetText, &S::SetUseFieldGetText)
      .Default(false)
      .Prop("Grid", &S::GetGrid, &S::SetGrid)
      .Prop("FileName", &S::GetFileName, &S::SetFileName)
      .Prop("Silent", &S::GetSilent, &S::SetSilent)
      .Default(true)
      .Prop("OnProgress", &S::OnProgress)
      .Prop("OnException", &S::OnException)
      .Prop("LastExceptionMessage", &S::GetLastExceptionMessage, nullptr);
})

TKxCustomDBGridExport::TKxCustomDBGridExport(TComponent* AOwner) : TKxComponent(AOwner) {}

// The grid is not owned and may be destroyed first. Asking for its free notification is what lets
// Notification clear the pointer; the request to the previous grid is withdrawn before the pointer
// moves on.
void TKxCustomDBGridExport::SetGrid(TDBGrid* Value) {
  if (FGrid == Value) return;
  if (FGrid) FGrid->RemoveFreeNotification(this);
  FGrid = Value;
  if (FGrid) FGrid->FreeNotification(this);
}

void TKxCustomDBGridExport::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FGrid) FGrid = nullptr;
}

// Null when the grid, its data source or the source's dataset is not set. ExportGrid tests this
// once, and the later steps of a run use the result without testing again.
TDataSet* TKxCustomDBGridExport::DataSet() const {
  TDataSource* Source = FGrid ? FGrid->DataSource() : nullptr;
  return Source ? Source->DataSet() : nullptr;
}

// The three preliminary steps raise straight to the caller, even when Silent is set, and run
// before Closer exists, so DoClose is not called for them. From Closer on, DoClose runs on each
// way out, after the save.
bool TKxCustomDBGridExport::ExportGrid() {
  if (!FGrid) throw EKxExportDBGridException(RsEGridIsUnassigned);
  if (!DataSet()) throw EKxExportDBGridException(RsEDataSetDataSourceIsUnassigned);
  // Must come before DoExport, which reads the columns only from this snapshot.
  CheckVisibleColumn();
  // Whatever the export held (collected cells, a document) goes, also when
  // an error leaves the export.
  struct TCloser {
    TKxCustomDBGridExport* Self;
    ~TCloser() { Self->DoClose(); }
  } Closer{this};
  bool Result = DoExport();
  // False means an error was already handled in silent mode. The document may be incomplete then,
  // so it is not saved.
  if (!Result) return false;
  // A save that fails is never swallowed, silent or not: the caller must not
  // take a file that was not written for the export.
  try {
    DoSave();
  } catch (Exception& E) {
    // Only the message is recorded here; OnException is not fired, since the caller receives the
    // exception itself.
    FLastExceptionMessage = E.Message();
    throw;
  }
  return true;
}

// Without a handler the answer stays true, so an export nobody watches runs to its end.
bool TKxCustomDBGridExport::DoProgress(Cardinal Min, Cardinal Max, Cardinal Position, const String& AText) {
  bool Continue = true;
  if (OnProgress) OnProgress(this, Min, Max, Position, AText, Continue);
  return Continue;
}

// The base step only insists on a file name. Overrides that write a file call it first; the
// clipboard branch of the delimited export returns before it and so needs no name.
void TKxCustomDBGridExport::DoSave() { CheckFileName(); }

void TKxCustomDBGridExport::CheckFileName() const {
  if (FFileName.empty()) throw EKxExportDBGridException(Format(RsEExportNoFileName, {FCaption}));
}

// The exception is held as a pointer and rethrown once inside to read its message by type. The
// later rethrow uses the same pointer, so the caller still sees the original exception type.
void TKxCustomDBGridExport::HandleException() {
  std::exception_ptr Current = std::current_exception();
  if (!Current) return;
  try {
    std::rethrow_exception(Current);
  } catch (Exception& E) {
    FLastExceptionMessage = E.Message();
  } catch (std::exception& E) {
    FLastExceptionMessage = E.what();
  } catch (...) {
  }
  // Outside silent mode control leaves here, so OnException fires only for errors that are being
  // swallowed.
  if (!FSilent) std::rethrow_exception(Current);
  if (OnException) OnException(this);
}

// The display text is used only if the option is on and the field really has an OnGetText handler.
// Otherwise the raw value is returned, without the field's display formatting.
Variant TKxCustomDBGridExport::GetFieldValue(TField* Field) const {
  if (FUseFieldGetText && Field->GetOnGetText()) return Variant(Field->DisplayText());
  return Field->Value();
}

String TKxCustomDBGridExport::GetFieldText(TField* Field) const { return VarToStr(GetFieldValue(Field)); }

// Refuses binary and cursor fields, whose values have no useful text form. The default branch also
// refuses the whole run of types from ftADT to ftGuid, which relies on the declared order of the
// field types.
bool TKxCustomDBGridExport::ExportField(TField* Field) {
  switch (Field->DataType()) {
    case ftUnknown:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
      return false;
    default:
      return !(Field->DataType() >= ftADT && Field->DataType() <= ftGuid);
  }
}

// Rebuilt from scratch for each run, as the grid's columns may have changed since the last one.
// Hidden columns are kept too, so an index here equals the column's position in the grid; the
// exporters skip them by the flags.
void TKxCustomDBGridExport::CheckVisibleColumn() {
  FRecordColumns.clear();
  TDBGridColumns* Columns = FGrid->Columns();
  for (Integer I = 0; I < Columns->Count(); ++I) {
    TColumn* Column = Columns->Items(I);
    TRecordColumn R;
    R.Visible = Column->Visible();
    R.ColumnName = Column->Title()->Caption();
    R.Column = Column;
    R.Field = Column->Field();
    // Exportable implies visible and a non-null Field, so code that has tested Exportable may use
    // Field directly.
    R.Exportable = R.Visible && R.Field && ExportField(R.Field);
    FRecordColumns.push_back(R);
  }
}

Integer TKxCustomDBGridExport::VisibleColumnCount() const {
  Integer N = 0;
  for (const TRecordColumn& R : FRecordColumns) N += R.Visible ? 1 : 0;
  return N;
}

// An error in one row does not end a silent run: it is handled, the result becomes false and the
// next record follows. If not silent, HandleException rethrows out of the inner handler into the
// outer one, which restores the position and rethrows to the caller. A stop asked for by the
// progress handler is no error, so the rows gathered up to then still count as a result.
bool TKxCustomDBGridExport::ForEachRecord(const std::function<void()>& Row) {
  TDataSet* DS = DataSet();
  bool Result = true;
  // Declared before the bookmark work so that it is destroyed last: the controls come back only
  // after the dataset has returned to its old record.
  TDisableControls Disabled(DS);
  TBookmark Mark;
  auto Restore = [&] {
    // The mark is empty if GetBookmark itself failed, and it may no longer be valid after the run,
    // so both are tested before moving.
    if (!Mark.empty() && DS->BookmarkValid(Mark)) DS->GotoBookmark(Mark);
    DS->FreeBookmark(Mark);
  };
  try {
    Mark = DS->GetBookmark();
    // A negative record count is raised to 0, because the cast to an unsigned type would turn -1
    // into a huge maximum.
    const Cardinal Max = Cardinal(std::max<Integer>(DS->RecordCount(), 0));
    bool Continue = DoProgress(0, Max, 0, FCaption);
    Cardinal Done = 0;
    if (Continue) {
      DS->First();
      while (!DS->Eof()) {
        try {
          Row();
        } catch (...) {
          Result = false;
          HandleException();
        }
        // Counts failed rows as well, so the progress follows the records visited and not the rows
        // written.
        ++Done;
        // Stopping goes through the last record so the loop ends after this one.
        if (!DoProgress(0, Max, Done, FCaption)) DS->Last();
        DS->Next();
      }
    }
    // Reports the full maximum even after a stop, so a progress display can finish. The answer no
    // longer matters.
    DoProgress(0, Max, Max, FCaption);
  } catch (...) {
    try {
      // A second error while restoring is dropped here, so that the first one, the real cause, is
      // what HandleException reports.
      Restore();
    } catch (...) {
    }
    Result = false;
    HandleException();
    return Result;
  }
  try {
    Restore();
  } catch (...) {
    // The rows are complete at this point, so failing to return to the old record is reported but
    // leaves the result as it is.
    HandleException();
  }
  return Result;
}

void TKxCustomDBGridExport::RaiseWriteFailed(int Error) const {
  throw EKxExportDBGridException(Format(RsEExportWriteFailed, {FFileName, String(strerror(Error))}));
}

// The writer's result is an error number, with 0 for success; any other value becomes an exception
// carrying the system's text for it.
void TKxCustomDBGridExport::SaveText(const String& Data) const {
  CheckFileName();
  if (int Error = detail::WriteFileAtomically(FFileName, Data, 0666)) RaiseWriteFailed(Error);
}

void TKxCustomDBGridExport::SaveFileFrom(const String& TempName) const {
  String Data;
  int Error = 0;
  const detail::TReadResult R = detail::ReadWholeFile(TempName, Data, Error);
  // The read can fail without an error number. ENOENT stands in then, since the text for 0 would
  // describe a success.
  if (R != detail::TReadResult::Ok) RaiseWriteFailed(Error ? Error : ENOENT);
  SaveText(Data);
}

namespace {

// The first character of Text that Kind cannot hold: true with its code
// point, or with -1 for bytes that are no UTF-8.
bool FindUnwritable(const String& Text, TKxExportText Kind, long& Found) {
  for (size_t I = 0; I < Text.size();) {
    char32_t C;
    bool Valid;
    // Advances by the length the decoder reports, so characters of several bytes are tested once,
    // as a whole.
    I += detail::DecodeUtf8(Text.data(), Text.size(), I, C, Valid);
    bool Bad = !Valid;
    switch (Kind) {
      case TKxExportText::Xml:
        Bad = Bad || (C < 0x20 && C != '\t' && C != '\n' && C != '\r') || C == 0xFFFE || C == 0xFFFF;
        break;
      case TKxExportText::Html: Bad = Bad || C == 0; break;
      case TKxExportText::Workbook: break;
    }
    if (Bad) {
      Found = Valid ? long(C) : -1;
      return true;
    }
  }
  return false;
}

}  // namespace

void TKxCustomDBGridExport::CheckText(const String& Text, TKxExportText Kind, const TRecordColumn& Column,
                                      bool Value) const {
  long C;
  // C is set only when something was found, so it must not be read before this test.
  if (!FindUnwritable(Text, Kind, C)) return;
  // Indexed by the value of TKxExportText, so the order has to match that enumeration.
  static const char* const Formats[] = {"XML", "HTML", "a workbook"};
  // The code point is padded to four hex digits: a vertical tab, 11, is named as U+000B.
  const String What = C < 0 ? String("bytes that are no UTF-8") : Format("the character U+%.4X", {Integer(C)});
  const String Where = Value ? Format("The value of column \"%s\" in record %d", {Column.ColumnName, DataSet()->RecNo()})
                             : Format("The caption of column \"%s\"", {Column.ColumnName});
  throw EKxExportDBGridException(Format(RsEExportUnwritableText, {Where, What, String(Formats[int(Kind)])}));
}

// ---------------------------------------------------------------------------
// TKxDBGridHTMLExport
// ---------------------------------------------------------------------------

VCL_CLASS_EX(TKxDBGridHTMLExport, TKxCustomDBGridExport, &DefaultFactory<TKxDBGridHTMLExport>, {
  using S = TKxDBGridHTMLExport;
  Published<S>(Rec)
      .Prop("IncludeColumnHeader", &S::GetIncludeColumnHeader, &S::SetIncludeColumnHeader)
      .Default(true)
      .Prop("Header", &S::GetHeader, &S::SetHeader)
      .Prop("Footer", &S::GetFooter, &S::SetFooter)
      .Prop("DocTitle", &S::GetDocTitle, &S::SetDocTitle);
})

namespace {

// ColorToRGB first resolves system colours to real ones. A TColor keeps red in its lowest byte
// while HTML wants red first, so the parts are taken out one by one: $0000FF, pure red, becomes
// FF0000.
String HTMLColor(TColor Color) {
  TColor RGB = ColorToRGB(Color);
  return Format("%.2X%.2X%.2X", {Integer(GetRValue(RGB)), Integer(GetGValue(RGB)), Integer(GetBValue(RGB))});
}

String HTMLAlignment(TAlignment Alignment) {
  switch (Alignment) {
    case taRightJustify: return "right";
    case taCenter: return "center";
    default: return "left";
  }
}

// Maps points to the seven steps of the HTML font size attribute, ignoring the sign: 10 gives 2,
// 11 gives 3 and -18 gives 5.
Integer HTMLFontSize(Integer Points) {
  Points = std::abs(Points);
  if (Points <= 8) return 1;
  if (Points <= 10) return 2;
  if (Points <= 12) return 3;
  if (Points <= 17) return 4;
  if (Points <= 23) return 5;
  if (Points <= 35) return 6;
  return 7;
}

// The family the system draws for a font name, so the page names a font that
// exists here (a name fontconfig cannot resolve stays as given).
String SubstitutedFontName(const String& Name) {
  if (Name.empty()) return Name;
  FcPattern* Pat = FcPatternCreate();
  FcPatternAddString(Pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(Name.c_str()));
  // Both substitutions have to be applied to the pattern before FcFontMatch, which expects a
  // completed one.
  FcConfigSubstitute(nullptr, Pat, FcMatchPattern);
  FcDefaultSubstitute(Pat);
  FcResult R;
  FcPattern* Match = FcFontMatch(nullptr, Pat, &R);
  FcPatternDestroy(Pat);
  String Result = Name;
  FcChar8* Family = nullptr;
  // Family points into Match, so it is copied to Result before Match is destroyed.
  if (Match && FcPatternGetString(Match, FC_FAMILY, 0, &Family) == FcResultMatch && Family)
    Result = reinterpret_cast<const char*>(Family);
  if (Match) FcPatternDestroy(Match);
  return Result;
}

// Text as HTML character data or attribute value. Control characters stay
// as they are (a reference to one is dropped by HTML readers), except the
// carriage return, which a reader would turn into a line feed.
String HTMLEncode(const String& S) {
  String Out;
  Out.reserve(S.size());
  for (char C : S) {
    switch (C) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      case '\'': Out += "&#39;"; break;
      case '\r': Out += "&#13;"; break;
      default: Out += C;
    }
  }
  return Out;
}

// Each part ends in a semicolon and a space, so the text fits between other declarations, also
// when it is empty.
String FontStyleText(TFontStyles Style) {
  String S;
  if (Style.Contains(fsBold)) S += "FONT-WEIGHT: bold; ";
  if (Style.Contains(fsItalic)) S += "FONT-STYLE: italic; ";
  // Both lines go into one declaration, because a second TEXT-DECORATION in the same rule would
  // replace the first.
  const bool U = Style.Contains(fsUnderline), K = Style.Contains(fsStrikeOut);
  if (U && K)
    S += "TEXT-DECORATION: underline line-through; ";
  else if (U)
    S += "TEXT-DECORATION: underline; ";
  else if (K)
    S += "TEXT-DECORATION: line-through; ";
  return S;
}

String FontMarkup(const String& Text, TFont* Font) {
  // Encoded before any tag is put around it; encoding later would escape the tags themselves.
  String S = HTMLEncode(Text);
  const TFontStyles Style = Font->GetStyle();
  if (Style.Contains(fsBold)) S = "<b>" + S + "</b>";
  if (Style.Contains(fsItalic)) S = "<i>" + S + "</i>";
  if (Style.Contains(fsUnderline)) S = "<u>" + S + "</u>";
  if (Style.Contains(fsStrikeOut)) S = "<s>" + S + "</s>";
  return Format("<font face=\"%s\" color=\"#%s\" size=\"%d\">%s</font>",
                {HTMLEncode(SubstitutedFontName(Font->GetName())), HTMLColor(Font->GetColor()),
                 HTMLFontSize(Font->GetSize()), S});
}

}  // namespace

TKxDBGridHTMLExport::TKxDBGridHTMLExport(TComponent* AOwner)
    : TKxCustomDBGridExport(AOwner),
      FDocument(new TStringList),
      FHeader(new TStringList),
      FFooter(new TStringList),
      FDocTitle(RsHTMLExportDocTitle) {
  SetCaption(RsExportHTML);
  // #STYLE and <#TITLE> are markers that DoExport replaces. A header assigned by the user takes
  // part in the same replacement and may leave either marker out.
  FHeader->AddStrings({"<html><head><title><#TITLE></title>", "<style type=text/css>", "#STYLE", "</style>",
                       "</head><body>"});
  FFooter->Add("</body></html>");
}

TKxDBGridHTMLExport::~TKxDBGridHTMLExport() = default;

// The document is cleared at the start and not in DoClose, so the last page stays readable through
// Document after a run.
bool TKxDBGridHTMLExport::DoExport() {
  FDocument->Clear();
  String Styles, HeaderRow = "<tr>";
  for (Integer I = 0; I < ColumnCount(); ++I) {
    const TRecordColumn& R = FRecordColumns[size_t(I)];
    if (!R.Visible) continue;
    try {
      CheckText(R.ColumnName, TKxExportText::Html, R, false);
    } catch (...) {
      HandleException();
      // Reached only in silent mode. A caption that cannot be written ends the export before any
      // record is visited.
      return false;
    }
    TColumn* C = R.Column;
    HeaderRow += Format("<th bgcolor=\"#%s\" align=\"%s\">%s</th>",
                        {HTMLColor(C->Title()->GetColor()), HTMLAlignment(C->GetAlignment()),
                         FontMarkup(R.ColumnName, C->Title()->GetFont())});
    TFont* F = C->GetFont();
    // The class is numbered by the column's index, hidden columns included. The cells below use
    // the same index, so with column 1 hidden, the rules and cells are both named column0 and
    // column2.
    Styles += Format(
        ".column%d {FONT-FAMILY: %s; FONT-SIZE: %dpt; %s TEXT-ALIGN: %s; COLOR: #%s; BACKGROUND: #%s;}\r\n",
        {I, HTMLEncode(SubstitutedFontName(F->GetName())), F->GetSize(), FontStyleText(F->GetStyle()),
         HTMLAlignment(C->GetAlignment()), HTMLColor(F->GetColor()), HTMLColor(C->GetColor())});
  }
  HeaderRow += "</tr>";
  // The style rules go in first: the escaped title cannot then be mistaken
  // for the style marker.
  String Head = StringReplace(FHeader->GetTextStr(), "#STYLE", Styles, {rfReplaceAll, rfIgnoreCase});
  Head = StringReplace(Head, "<#TITLE>", HTMLEncode(FDocTitle), {rfReplaceAll, rfIgnoreCase});
  TStringList HeadLines;
  HeadLines.SetTextStr(Head);
  FDocument->AddStrings(&HeadLines);
  FDocument->Add("<table width=\"90%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\">");
  if (FIncludeColumnHeader) FDocument->Add(HeaderRow);
  // A refused value leaves its row half built in the document. That does no harm to the file, as
  // ForEachRecord then answers false and nothing is saved.
  bool Result = ForEachRecord([this] {
    FDocument->Add("<tr>");
    for (Integer I = 0; I < ColumnCount(); ++I) {
      const TRecordColumn& R = FRecordColumns[size_t(I)];
      if (!R.Visible) continue;
      String Text;
      if (R.Exportable && !R.Field->IsNull()) {
        Text = GetFieldText(R.Field);
        CheckText(Text, TKxExportText::Html, R, true);
        Text = HTMLEncode(Text);
      }
      // Covers nulls, columns that cannot be exported and empty texts. The non-breaking space
      // gives the cell content, as browsers may draw an empty one without its border.
      if (Text.empty()) Text = "&nbsp;";
      FDocument->Add(Format("<td class=\"column%d\">%s</td>", {I, Text}));
    }
    FDocument->Add("</tr>");
  });
  FDocument->Add("</table>");
  FDocument->AddStrings(FFooter.get());
  return Result;
}

void TKxDBGridHTMLExport::DoSave() {
  TKxCustomDBGridExport::DoSave();
  SaveText(FDocument->GetTextStr());
}

// ---------------------------------------------------------------------------
// TKxDBGridCSVExport
// ---------------------------------------------------------------------------

VCL_CLASS_EX(TKxDBGridCSVExport, TKxCustomDBGridExport, &DefaultFactory<TKxDBGridCSVExport>, {
  using S = TKxDBGridCSVExport;
  Published<S>(Rec)
      .Prop("Destination", &S::GetDestination, &S::SetDestination)
      .Default(edFile)
      .Prop("ExportSeparator", &S::GetExportSeparator, &S::SetExportSeparator)
      .Default(esTab)
      .Prop("ShowColumnName", &S::GetShowColumnName, &S::SetShowColumnName)
      .Default(true)
      .Prop("QuoteEveryTime", &S::GetQuoteEveryTime, &S::SetQuoteEveryTime)
      .Default(true);
})

TKxDBGridCSVExport::TKxDBGridCSVExport(TComponent* AOwner)
    : TKxCustomDBGridExport(AOwner), FDocument(new TStringList) {
  SetCaption(RsExportFile);
}

TKxDBGridCSVExport::~TKxDBGridCSVExport() = default;

// Also replaces the caption, including one set earlier. The caption is the text of the progress
// reports and appears in the message about a missing file name.
void TKxDBGridCSVExport::SetDestination(TExportDestination Value) {
  FDestination = Value;
  SetCaption(Value == edClipboard ? RsExportClipboard : RsExportFile);
}

void TKxDBGridCSVExport::SetExportSeparator(TExportSeparator Value) {
  FExportSeparator = Value;
  // Indexed by TExportSeparator, so the order must match: esPipe is 4 and gives the bar.
  // FSeparator is what the export really writes.
  static const char* const Separators[] = {"\t", ";", ",", " ", "|"};
  FSeparator = Separators[Value];
}

namespace {

// A spreadsheet opening the file would run a text starting with one of these
// as a formula; it drops a leading tab or carriage return and runs what
// follows, so those lead to a formula as well.
bool LooksLikeFormula(const String& S) {
  return !S.empty() && String("=+-@\t\r").find(S[0]) != String::npos;
}

// A number as it stands ("-1.5", "+3", "-2e10", a comma for the point): a
// spreadsheet reads it as that number, no formula.
bool IsPlainNumber(const String& S) {
  size_t I = 0;
  const size_t N = S.size();
  auto Digit = [&](size_t K) { return K < N && S[K] >= '0' && S[K] <= '9'; };
  if (I < N && (S[I] == '+' || S[I] == '-')) ++I;
  size_t Digits = 0;
  bool Point = false;
  for (; I < N; ++I) {
    if (Digit(I))
      ++Digits;
    else if ((S[I] == '.' || S[I] == ',') && !Point)
      Point = true;
    else
      break;
  }
  // A sign or a point alone is no number.
  if (Digits == 0) return false;
  if (I < N && (S[I] == 'e' || S[I] == 'E')) {
    ++I;
    if (I < N && (S[I] == '+' || S[I] == '-')) ++I;
    // An exponent needs at least one digit, so 2e and 2e+ are refused.
    if (!Digit(I)) return false;
    while (Digit(I)) ++I;
  }
  return I == N;
}

}  // namespace

String TKxDBGridCSVExport::QuoteValue(const String& Value, bool Always) const {
  String V = Value;
  bool Quote = Always;
  // Decided by the text, whatever the field: a number field's OnGetText can
  // hand out a formula as well.
  if (LooksLikeFormula(V) && !IsPlainNumber(V)) {
    // The apostrophe makes a spreadsheet take the content as text. With Always false, -1+2 becomes
    // "'-1+2" in quotes, while -1.5 is a plain number and goes out unchanged.
    V = "'" + V;
    Quote = true;
  }
  // Without forced quoting, quotes are still needed when the text holds the separator, a quote or
  // a line break, since each would otherwise be read as structure.
  if (!Quote)
    Quote = V.find(FSeparator) != String::npos || V.find_first_of("\"\r\n") != String::npos;
  if (!Quote) return V;
  // Inner quotes are doubled so that a reader can tell them from the closing one: a"b becomes
  // "a""b".
  return "\"" + StringReplace(V, "\"", "\"\"", {rfReplaceAll}) + "\"";
}

bool TKxDBGridCSVExport::DoExport() {
  FDocument->Clear();
  if (FShowColumnName) {
    String Line;
    bool First = true;
    for (const TRecordColumn& R : FRecordColumns) {
      if (!R.Visible) continue;
      if (!First) Line += FSeparator;
      // Captions are quoted only when their text requires it, whatever QuoteEveryTime says.
      Line += QuoteValue(R.ColumnName, false);
      First = false;
    }
    // A lone empty caption quoted: an empty line reads as no value at all.
    if (Line.empty() && !First) Line = "\"\"";
    FDocument->Add(Line);
  }
  return ForEachRecord([this] {
    String Line;
    for (const TRecordColumn& R : FRecordColumns) {
      if (!R.Visible) continue;
      // A null writes nothing between the separators, even with QuoteEveryTime, whereas an empty
      // string then appears as a pair of quotes. This keeps the two apart.
      if (R.Exportable && !R.Field->IsNull()) {
        Line += QuoteValue(GetFieldText(R.Field), FQuoteEveryTime);
      }
      Line += FSeparator;
    }
    FDocument->Add(Line);
  });
}

void TKxDBGridCSVExport::DoSave() {
  if (FDestination == edClipboard) {
    String Text;
    // Joined by hand so that line breaks stand only between the lines and none follows the last
    // one.
    for (Integer I = 0; I < FDocument->Count(); ++I) {
      if (I > 0) Text += "\r\n";
      Text += FDocument->Strings(I);
    }
    Clipboard()->SetAsText(Text);
    return;
  }
  TKxCustomDBGridExport::DoSave();
  SaveText(FDocument->GetTextStr());
}

// ---------------------------------------------------------------------------
// TKxDBGridXMLExport
// ---------------------------------------------------------------------------

VCL_CLASS(TKxDBGridXMLExport, TKxCustomDBGridExport)

TKxDBGridXMLExport::TKxDBGridXMLExport(TComponent* AOwner)
    : TKxCustomDBGridExport(AOwner), FXML(new TKxSimpleXML(nullptr)) {
  FXML->SetOptions(TKxSimpleXMLOptions{sxoAutoCreate, sxoAutoIndent});
}

TKxDBGridXMLExport::~TKxDBGridXMLExport() = default;

namespace {

// Derives the type from the class name: TStringField loses its first letter and the ending,
// leaving String. A class name without these parts is kept as it is.
String FieldTypeName(TField* Field) {
  String Name = Field->ClassName();
  if (!Name.empty() && (Name[0] == 'T' || Name[0] == 't')) Name.erase(0, 1);
  if (Name.size() >= 5 && SameText(Name.substr(Name.size() - 5), "Field")) Name.erase(Name.size() - 5);
  return Name;
}

}  // namespace

// The tree outlives a run, so the root is emptied first. Under it METADATA describes the columns
// and ROWDATA gets one ROW per record, with the values as attributes.
bool TKxDBGridXMLExport::DoExport() {
  TKxSimpleXMLElem* Root = FXML->GetRoot();
  Root->Clear();
  Root->SetName("DATAPACKET");
  Root->GetProperties()->Add("Version", "1.0");
  TKxSimpleXMLElem* Fields = Root->GetItems()->Add("METADATA")->GetItems()->Add("FIELDS");
  // One attribute name per column, also for captions that are empty (the
  // field name stands in) or repeated (a number is appended): one attribute
  // would otherwise replace the other.
  std::vector<String> Names(FRecordColumns.size());
  std::set<String> Used;
  try {
    for (size_t I = 0; I < FRecordColumns.size(); ++I) {
      const TRecordColumn& R = FRecordColumns[I];
      // A visible column with a field is described here even if its type cannot be exported; its
      // values are then left out of the rows.
      if (!R.Visible || !R.Field) continue;
      String Base = R.ColumnName.empty() ? R.Field->FieldName() : R.ColumnName;
      if (Base.empty()) Base = "Column" + IntToStr(Integer(I) + 1);
      String Name = Base;
      // Tries numbers until the name is free, also against captions that look numbered already: A,
      // A and A_2 become A, A_2 and A_2_2.
      for (Integer N = 2; Used.count(Name) > 0; ++N) Name = Base + "_" + IntToStr(N);
      Used.insert(Name);
      Names[I] = Name;
      CheckText(Name, TKxExportText::Xml, R, false);
      TKxSimpleXMLElem* F = Fields->GetItems()->Add("FIELD");
      F->GetProperties()->Add("ATTRNAME", Name);
      F->GetProperties()->Add("FIELDTYPE", FieldTypeName(R.Field));
      F->GetProperties()->Add("WIDTH", R.Column->Width());
    }
  } catch (...) {
    HandleException();
    return false;
  }
  TKxSimpleXMLElem* RowData = Root->GetItems()->Add("ROWDATA");
  // Names can be captured by reference because ForEachRecord calls the row function only before it
  // returns.
  return ForEachRecord([this, RowData, &Names] {
    TKxSimpleXMLElem* Row = RowData->GetItems()->Add("ROW");
    for (size_t I = 0; I < FRecordColumns.size(); ++I) {
      const TRecordColumn& R = FRecordColumns[I];
      // An exportable column is visible and has a field, so the loop above has filled its entry in
      // Names.
      if (!R.Exportable) continue;
      const String Text = GetFieldText(R.Field);
      CheckText(Text, TKxExportText::Xml, R, true);
      Row->GetProperties()->Add(Names[I], Text);
    }
  });
}

void TKxDBGridXMLExport::DoSave() {
  TKxCustomDBGridExport::DoSave();
  SaveText(FXML->SaveToString());
}

}  // namespace kx
