// The word-processor and spreadsheet exporters: the grid's cells are
// collected during the export and written as a .docx document (through
// minizip) or an .xlsx workbook (through libxlsxwriter) when saving.
#include <minizip/zip.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "KxDBGridExport.h"
#include "KxDBGridExportConst.h"
#include "KxData.internal.h"
#include "SysUtils.internal.h"

namespace kx {

// ---------------------------------------------------------------------------
// TKxDBGridOfficeExport
// ---------------------------------------------------------------------------

VCL_CLASS_EX(TKxDBGridOfficeExport, TKxCustomDBGridExport, nullptr, {
  using S = TKxDBGridOfficeExport;
  Published<S>(Rec)
      .Prop("Close", &S::GetClose, &S::SetClose)
      .Default(scNewInstance)
      .Prop("Visible", &S::GetVisible, &S::SetVisible)
      .Default(false)
      .Prop("Orientation", &S::GetOrientation, &S::SetOrientation)
      .Default(woPortrait);
})

void TKxDBGridOfficeExport::CheckNoApplicationNeeded() const {
  if (FVisible) throw EKxExportDBGridException(Format(RsEExportNoOfficeApplication, {"Visible"}));
  if (FClose == scNever) throw EKxExportDBGridException(Format(RsEExportNoOfficeApplication, {"Close = scNever"}));
}

namespace {
String WorkbookText(const String& S);
// The most characters a workbook cell holds.
constexpr Integer WorkbookCellLimit = 32767;
}  // namespace

bool TKxDBGridOfficeExport::CollectCells(TKxExportText Kind) {
  FCells.clear();
  std::vector<TKxExportCell> Header;
  // A text a workbook cell cannot hold refuses the export here, where the
  // column and record are known (counted as written, escapes included).
  auto CheckLength = [&](const String& Text, const TRecordColumn& R, bool Value) {
    CheckText(Text, Kind, R, Value);
    if (Kind != TKxExportText::Workbook) return;
    const Integer Length = detail::CharCount(WorkbookText(Text));
    if (Length <= WorkbookCellLimit) return;
    const String Where = Value ? Format("The value of column \"%s\" in record %d", {R.ColumnName, DataSet()->RecNo()})
                               : Format("The caption of column \"%s\"", {R.ColumnName});
    throw EKxExportDBGridException(Format(RsEExportTextTooLong, {Where, Length, WorkbookCellLimit}));
  };
  try {
    for (const TRecordColumn& R : FRecordColumns) {
      if (!R.Visible) continue;
      CheckLength(R.ColumnName, R, false);
      Header.push_back({Variant(R.ColumnName), true});
    }
  } catch (...) {
    HandleException();
    return false;
  }
  FCells.push_back(std::move(Header));
  return ForEachRecord([this, &CheckLength] {
    std::vector<TKxExportCell> Row;
    for (const TRecordColumn& R : FRecordColumns) {
      if (!R.Visible) continue;
      TKxExportCell Cell;
      if (R.Exportable && !R.Field->IsNull()) {
        Cell.Value = GetFieldValue(R.Field);
        if (VarIsStr(Cell.Value)) CheckLength(VarToStr(Cell.Value), R, true);
        Cell.TimeOnly = R.Field->DataType() == ftTime;
      }
      Row.push_back(std::move(Cell));
    }
    FCells.push_back(std::move(Row));
  });
}

namespace {

// A private scratch file for a library that writes only to a named file;
// removed unless handed over.
class TScratchFile {
 public:
  TScratchFile() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "kxexport-XXXXXX").string();
    int Fd = mkstemp(Pattern.data());
    if (Fd < 0) throw EKxExportDBGridException(Format(RsEExportWriteFailed, {String(Pattern), String(strerror(errno))}));
    close(Fd);
    FName = Pattern;
  }
  ~TScratchFile() { std::remove(FName.c_str()); }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;
  const String& Name() const { return FName; }

 private:
  String FName;
};

}  // namespace

// ---------------------------------------------------------------------------
// TKxDBGridWordExport
// ---------------------------------------------------------------------------

VCL_CLASS_EX(TKxDBGridWordExport, TKxDBGridOfficeExport, &DefaultFactory<TKxDBGridWordExport>, {
  using S = TKxDBGridWordExport;
  Published<S>(Rec).Prop("WordFormat", &S::GetWordFormat, &S::SetWordFormat).Type(TypeInfoWordGridFormat()).Default(18);
})

TKxDBGridWordExport::TKxDBGridWordExport(TComponent* AOwner) : TKxDBGridOfficeExport(AOwner) {
  SetCaption(RsExportWord);
}

TKxDBGridWordExport::~TKxDBGridWordExport() = default;

void TKxDBGridWordExport::SetWordFormat(TKxWordGridFormat Value) {
  String Ident;
  if (!IntToWordGridFormatIdent(Value, Ident))
    throw EKxExportDBGridException(Format("%d is no word-processor table format (16 to 23)", {Value}));
  FWordFormat = Value;
}

bool TKxDBGridWordExport::DoExport() {
  CheckNoApplicationNeeded();
  TFont* Font = GetGrid()->GetFont();
  FFontName = Font->GetName();
  FFontSize = std::abs(Font->GetSize());
  FDateLine = "Date " + DateTimeToStr(Now());
  return CollectCells(TKxExportText::Xml);
}

namespace {

// Text as WordprocessingML runs: line breaks (in any form) and tabs become
// their elements. Other control characters, which XML cannot carry, were
// refused while collecting.
String WordRuns(const String& Text, const String& RunProps) {
  String Out, Piece;
  auto Flush = [&] {
    if (!Piece.empty()) Out += "<w:r>" + RunProps + "<w:t xml:space=\"preserve\">" + XMLEncode(Piece) + "</w:t></w:r>";
    Piece.clear();
  };
  for (size_t I = 0; I < Text.size(); ++I) {
    const unsigned char C = static_cast<unsigned char>(Text[I]);
    if (C == '\r' || C == '\n') {
      if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
      Flush();
      Out += "<w:r>" + RunProps + "<w:br/></w:r>";
    } else if (C == '\t') {
      Flush();
      Out += "<w:r>" + RunProps + "<w:tab/></w:r>";
    } else if (C >= 0x20) {
      Piece += char(C);
    }
  }
  Flush();
  return Out;
}

// Header-row shading of the eight grid table formats.
const char* const GridFormatShading[] = {"FFFFFF", "D9D9D9", "BFBFBF", "C6D9F1",
                                         "DBE5F1", "EAF1DD", "FDE9D9", "E5DFEC"};

void AddZipEntry(zipFile Zip, const char* Name, const String& Data) {
  zip_fileinfo Info{};
  if (zipOpenNewFileInZip(Zip, Name, &Info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION) !=
          ZIP_OK ||
      zipWriteInFileInZip(Zip, Data.data(), unsigned(Data.size())) != ZIP_OK || zipCloseFileInZip(Zip) != ZIP_OK)
    throw EKxExportDBGridException(String("Cannot write the document part ") + Name);
}

}  // namespace

void TKxDBGridWordExport::DoSave() {
  TKxDBGridOfficeExport::DoSave();
  // Run properties keep the schema's order: fonts, bold, size.
  const String Fonts = "<w:rFonts w:ascii=\"" + XMLEncode(FFontName) + "\" w:hAnsi=\"" + XMLEncode(FFontName) +
                       "\" w:cs=\"" + XMLEncode(FFontName) + "\"/>";
  const String Size = "<w:sz w:val=\"" + IntToStr(FFontSize * 2) + "\"/>";
  const String Props = "<w:rPr>" + Fonts + Size + "</w:rPr>";
  const String HeaderProps = "<w:rPr>" + Fonts + "<w:b/>" + Size + "</w:rPr>";
  String Body = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
  for (const char* Edge : {"top", "left", "bottom", "right", "insideH", "insideV"})
    Body += String("<w:") + Edge + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>";
  Body += "</w:tblBorders></w:tblPr><w:tblGrid>";
  // The columns share the width between the margins (twips) equally.
  const bool Landscape = GetOrientation() == woLandscape;
  const size_t Columns = FCells.empty() ? 0 : FCells[0].size();
  const String ColumnWidth = IntToStr(Integer(((Landscape ? 16838 : 11906) - 2 * 1134) / std::max<size_t>(Columns, 1)));
  for (size_t I = 0; I < Columns; ++I) Body += "<w:gridCol w:w=\"" + ColumnWidth + "\"/>";
  Body += "</w:tblGrid>";
  const String Shading = GridFormatShading[GetWordFormat() - 16];
  for (const auto& Row : FCells) {
    Body += "<w:tr>";
    for (const TKxExportCell& Cell : Row) {
      Body += "<w:tc><w:tcPr><w:tcW w:w=\"" + ColumnWidth + "\" w:type=\"dxa\"/>";
      if (Cell.Header) Body += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + Shading + "\"/>";
      Body += "</w:tcPr><w:p>" + WordRuns(VarToStr(Cell.Value), Cell.Header ? HeaderProps : Props) + "</w:p></w:tc>";
    }
    Body += "</w:tr>";
  }
  Body += "</w:tbl><w:p>" + WordRuns(FDateLine, Props) + "</w:p>";
  Body += String("<w:sectPr><w:pgSz w:w=\"") + (Landscape ? "16838" : "11906") + "\" w:h=\"" +
          (Landscape ? "11906" : "16838") + "\"" + (Landscape ? " w:orient=\"landscape\"" : "") +
          "/><w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\" w:header=\"709\" "
          "w:footer=\"709\" w:gutter=\"0\"/></w:sectPr>";
  const String Document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
      Body + "</w:body></w:document>";
  const String ContentTypes =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  const String Rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/></Relationships>";

  TScratchFile Scratch;
  zipFile Zip = zipOpen(Scratch.Name().c_str(), APPEND_STATUS_CREATE);
  if (!Zip) throw EKxExportDBGridException(Format(RsEExportWriteFailed, {Scratch.Name(), String("cannot create")}));
  try {
    AddZipEntry(Zip, "[Content_Types].xml", ContentTypes);
    AddZipEntry(Zip, "_rels/.rels", Rels);
    AddZipEntry(Zip, "word/document.xml", Document);
  } catch (...) {
    zipClose(Zip, nullptr);
    throw;
  }
  if (zipClose(Zip, nullptr) != ZIP_OK)
    throw EKxExportDBGridException(Format(RsEExportWriteFailed, {Scratch.Name(), String("cannot finish the archive")}));
  SaveFileFrom(Scratch.Name());
}

// ---------------------------------------------------------------------------
// TKxDBGridExcelExport
// ---------------------------------------------------------------------------

VCL_CLASS_EX(TKxDBGridExcelExport, TKxDBGridOfficeExport, &DefaultFactory<TKxDBGridExcelExport>, {
  using S = TKxDBGridExcelExport;
  Published<S>(Rec).Prop("AutoFit", &S::GetAutoFit, &S::SetAutoFit).Default(false);
})

TKxDBGridExcelExport::TKxDBGridExcelExport(TComponent* AOwner) : TKxDBGridOfficeExport(AOwner) {
  SetCaption(RsExportExcel);
}

TKxDBGridExcelExport::~TKxDBGridExcelExport() = default;

String TKxDBGridExcelExport::IndexFieldToExcel(Integer N) {
  String Letters;
  for (; N > 0; N = (N - 1) / 26) Letters.insert(Letters.begin(), char('A' + (N - 1) % 26));
  return Letters;
}

bool TKxDBGridExcelExport::DoExport() {
  CheckNoApplicationNeeded();
  return CollectCells(TKxExportText::Workbook);
}

namespace {

void CheckLxw(lxw_error Error, const char* What) {
  if (Error != LXW_NO_ERROR)
    throw EKxExportDBGridException(String("Cannot write the workbook (") + What + "): " + lxw_strerror(Error));
}

// Text as a workbook string holds it: the characters XML cannot carry (and
// the carriage return, which a reader would take for a line feed) as the
// workbook's "_xHHHH_" escapes, and a literal escape-like "_x" protected by
// escaping its underscore. The string is then free of NULs, so it passes as
// a C string whole.
String WorkbookText(const String& S) {
  auto IsEscapeAt = [&](size_t I) {
    if (I + 7 > S.size() || S[I] != '_' || (S[I + 1] != 'x' && S[I + 1] != 'X') || S[I + 6] != '_') return false;
    for (size_t K = I + 2; K < I + 6; ++K)
      if (!std::isxdigit(static_cast<unsigned char>(S[K]))) return false;
    return true;
  };
  String Out;
  Out.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    char32_t C;
    bool Valid;
    const size_t Len = vcl::detail::DecodeUtf8(S.data(), S.size(), I, C, Valid);
    if (Valid && ((C < 0x20 && C != '\t' && C != '\n') || C == 0xFFFE || C == 0xFFFF))
      Out += Format("_x%.4X_", {Integer(C)});
    else if (C == '_' && IsEscapeAt(I))
      Out += "_x005F_";
    else
      Out.append(S, I, Len);
    I += Len;
  }
  return Out;
}

// Spreadsheet dates count days from 1900-01-01 as 1 and take 1900 for a leap
// year (serial 60 is a 29 February that never was): from 1900-03-01 on a
// serial is the date-time value itself, before it one less. Dates before
// 1900 and after 9999 have no serial.
bool WorkbookSerial(Double D, Double& Serial) {
  if (!std::isfinite(D) || D < 2 || D >= 2958466) return false;
  Serial = D < 61 ? D - 1 : D;
  return true;
}

// Numbers a workbook holds: its 16 significant digits must not round
// beyond the largest double, and it keeps no denormals (they become 0).
bool InWorkbookRange(Double D) {
  const Double A = std::fabs(D);
  return std::isfinite(D) && A < 1e308 && (A == 0 || A >= 2.2250738585072014e-308);
}

// The largest integer a workbook's numbers (doubles) hold exactly.
constexpr Int64 ExactIntegerLimit = Int64(1) << 53;

// 64-bit integers, and currency values (scaled 64-bit integers), that a
// double holds only with their last digits lost.
bool BeyondExactDigits(const Variant& V) {
  auto Beyond = [](Int64 I) { return I > ExactIntegerLimit || I < -ExactIntegerLimit; };
  if (VarType(V) == varInt64) return Beyond(V.AsInt64());
  if (VarType(V) == varCurrency) return Beyond(V.AsCurrency().Value);
  return false;
}

}  // namespace

void TKxDBGridExcelExport::DoSave() {
  TKxDBGridOfficeExport::DoSave();
  TScratchFile Scratch;
  lxw_workbook* Book = workbook_new(Scratch.Name().c_str());
  if (!Book) throw EKxExportDBGridException(Format(RsEExportWriteFailed, {Scratch.Name(), String("cannot create")}));
  // The workbook is written (and freed) by workbook_close, also after an error.
  struct TCloser {
    lxw_workbook*& Book;
    ~TCloser() {
      if (Book) workbook_close(Book);
    }
  } Closer{Book};
  lxw_worksheet* Sheet = workbook_add_worksheet(Book, nullptr);
  lxw_format* Bold = workbook_add_format(Book);
  format_set_bold(Bold);
  lxw_format* DateFormat = workbook_add_format(Book);
  format_set_num_format(DateFormat, "yyyy-mm-dd");
  lxw_format* DateTimeFormat = workbook_add_format(Book);
  format_set_num_format(DateTimeFormat, "yyyy-mm-dd hh:mm:ss");
  lxw_format* TimeFormat = workbook_add_format(Book);
  format_set_num_format(TimeFormat, "hh:mm:ss");
  if (GetOrientation() == woLandscape)
    worksheet_set_landscape(Sheet);
  else
    worksheet_set_portrait(Sheet);
  std::vector<Integer> Widths;
  for (size_t R = 0; R < FCells.size(); ++R) {
    const auto& Row = FCells[R];
    if (Widths.size() < Row.size()) Widths.resize(Row.size(), 0);
    for (size_t C = 0; C < Row.size(); ++C) {
      const TKxExportCell& Cell = Row[C];
      const Variant& V = Cell.Value;
      if (VarIsNull(V) || VarIsEmpty(V)) continue;
      const auto Rw = lxw_row_t(R);
      const auto Cl = lxw_col_t(C);
      // Always a text cell: text that looks like a formula stays text.
      auto WriteText = [&](const String& Text, lxw_format* Fmt) {
        CheckLxw(worksheet_write_string(Sheet, Rw, Cl, WorkbookText(Text).c_str(), Fmt), "text");
      };
      Double Serial;
      if (VarType(V) == varBoolean) {
        CheckLxw(worksheet_write_boolean(Sheet, Rw, Cl, V.AsBoolean(), nullptr), "boolean");
      } else if (VarType(V) == varDate) {
        const Double D = V.AsDouble();
        const bool Whole = D == std::floor(D);
        if (Cell.TimeOnly && D >= 0 && D < 1)
          CheckLxw(worksheet_write_number(Sheet, Rw, Cl, D, TimeFormat), "time");
        else if (WorkbookSerial(D, Serial))
          CheckLxw(worksheet_write_number(Sheet, Rw, Cl, Serial, Whole ? DateFormat : DateTimeFormat), "date");
        else
          WriteText(FormatDateTime(Whole ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss", V.AsDateTime()), nullptr);
      } else if (BeyondExactDigits(V)) {
        // A number cell would lose the last digits.
        WriteText(VarToStr(V), nullptr);
      } else if (VarIsNumeric(V) && InWorkbookRange(V.AsDouble())) {
        CheckLxw(worksheet_write_number(Sheet, Rw, Cl, V.AsDouble(), nullptr), "number");
      } else {
        WriteText(VarToStr(V), Cell.Header ? Bold : nullptr);
      }
      Widths[C] = std::max(Widths[C], detail::CharCount(VarToStr(V)));
    }
  }
  if (GetAutoFit())
    for (size_t C = 0; C < Widths.size(); ++C)
      worksheet_set_column(Sheet, lxw_col_t(C), lxw_col_t(C), std::min(255.0, Widths[C] + 2.0), nullptr);
  lxw_workbook* Done = Book;
  Book = nullptr;
  CheckLxw(workbook_close(Done), "save");
  SaveFileFrom(Scratch.Name());
}

}  // namespace kx
