// The spreadsheet automation class "Excel.Application": an application with
// workbooks of worksheets whose cells keep their text, font and number
// format, saved as .xlsx workbooks.
//
// Objects and members (names compare without regard to case):
//   Application: Visible, WorkBooks, Quit.
//   WorkBooks: Count, Add, Item(n) (also the default member).
//   WorkBook: Name, WorkSheets, SaveAs(FileName), Close.
//   WorkSheets: Count, Add, Item(n or name) (also the default member).
//   WorkSheet: Name, Cells, Cells(row, col) (read and written), Columns(n),
//              SetBackgroundPicture(FileName).
//   Range (a cell, a column or all cells): Value (the default member),
//              Font, NumberFormat, EntireColumn, AutoFit, Item(row, col).
//   Font: Bold, Italic, Size, Color (0x00BBGGRR), Name.
// A cell text that reads as a number is saved as a number unless the cell
// or the sheet has the text format "@".
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "OleAuto.h"
#include "SysUtils.h"

namespace vcl {
namespace {

// Builds a spreadsheet in memory from calls by name and writes it out with libxlsxwriter. An
// application holds workbooks, a workbook its worksheets, and a worksheet a sparse map of cells.
// Range and font objects keep no cell data, only a sheet reference with a row and column, so
// several of them can work on one cell. TAutoRef counts the references between these objects, so a
// sheet outlives its workbook while a script still holds it. No workbook reaches the disk before
// SaveAs, which walks the sheets and their cells.
template <class T>
struct TAutoRef {
  T* P = nullptr;
  TAutoRef() = default;
  explicit TAutoRef(T* V) : P(V) { if (P) P->AddRef(); }
  TAutoRef(const TAutoRef& O) : P(O.P) { if (P) P->AddRef(); }
  TAutoRef& operator=(const TAutoRef& O) {
    // The new reference is taken before the old one goes, so assigning a reference to itself
    // cannot bring the count to 0 and delete the object.
    if (O.P) O.P->AddRef();
    if (P) P->Release();
    P = O.P;
    return *this;
  }
  ~TAutoRef() { if (P) P->Release(); }
  T* operator->() const { return P; }
};

bool SheetSame(const String& A, const char* B) { return SameText(A, B); }

// Counts characters, not bytes, by leaving out UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9
// and counts as 1. Sheet name limits and column widths rely on this.
size_t SheetTextLength(const String& S) {
  size_t N = 0;
  for (char C : S) N += (Byte(C) & 0xC0) != 0x80;
  return N;
}

struct TSheetFont {
  bool Bold = false, Italic = false;
  Double Size = 11;
  Integer Color = 0;
  String Name = "Calibri";
  // Orders fonts as keys of the format map in SaveAs. A field left out of the tie would make two
  // fonts that differ only there share one format in the file.
  bool operator<(const TSheetFont& O) const {
    return std::tie(Bold, Italic, Size, Color, Name) < std::tie(O.Bold, O.Italic, O.Size, O.Color, O.Name);
  }
};

struct TSheetCell {
  String Value;
  TSheetFont Font;
  // Empty means that the sheet's own format decides how the cell is saved.
  String NumberFormat;
};

class TSheetWorksheet : public TAutoObject {
 public:
  explicit TSheetWorksheet(const String& AName) : Name(AName) {}
  String Name;
  std::map<std::pair<Integer, Integer>, TSheetCell> Cells;  // (row, col), 1-based
  String NumberFormat;                                       // of all cells
  std::map<Integer, Double> ColumnWidths;                    // autofitted columns
  String Background;

  // Answers the cell and creates an empty one with the default font if there is none, so a mere
  // access can add a cell that SaveAs then writes as a blank. The limits, 1048576 rows and 16384
  // columns, are those of an .xlsx sheet.
  TSheetCell& Cell(Integer R, Integer C) {
    if (R < 1 || C < 1 || R > 1048576 || C > 16384)
      throw EOleSysError(Format("Cell %d, %d lies outside the sheet", {R, C}), DISP_E_EXCEPTION);
    return Cells[{R, C}];
  }

  Variant GetProperty(const String& N, const TOleArgs& Args) override;
  void SetProperty(const String& N, const TOleArgs& Args, const Variant& V) override;
  Variant CallMethod(const String& N, const TOleArgs& Args) override;
};

// A cell (Row, Col), a column (Row 0) or all cells (both 0).
class TSheetRange : public TAutoObject {
 public:
  TSheetRange(TSheetWorksheet* S, Integer R, Integer C) : Sheet(S), Row(R), Col(C) {}
  TAutoRef<TSheetWorksheet> Sheet;
  Integer Row, Col;

  // Testing Row is enough: a range with a row also has a column, since both places that make one
  // check the pair through Cell first.
  void NeedCell(const String& N) const {
    if (Row == 0) throw EOleSysError(N + " needs a single cell", DISP_E_EXCEPTION);
  }
  Variant GetProperty(const String& N, const TOleArgs& Args) override;
  void SetProperty(const String& N, const TOleArgs& Args, const Variant& V) override;
  Variant CallMethod(const String& N, const TOleArgs& Args) override;
};

// Works on the font inside the cell, found anew by row and column at each call, so a change shows
// at once through other font objects of that cell.
class TSheetFontObject : public TAutoObject {
 public:
  TSheetFontObject(TSheetWorksheet* S, Integer R, Integer C) : Sheet(S), Row(R), Col(C) {}
  TAutoRef<TSheetWorksheet> Sheet;
  Integer Row, Col;
  Variant GetProperty(const String& N, const TOleArgs& Args) override {
    const TSheetFont& F = Sheet->Cell(Row, Col).Font;
    if (SheetSame(N, "Bold")) return F.Bold;
    if (SheetSame(N, "Italic")) return F.Italic;
    if (SheetSame(N, "Size")) return F.Size;
    if (SheetSame(N, "Color")) return F.Color;
    if (SheetSame(N, "Name")) return F.Name;
    return TAutoObject::GetProperty(N, Args);
  }
  void SetProperty(const String& N, const TOleArgs& Args, const Variant& V) override {
    TSheetFont& F = Sheet->Cell(Row, Col).Font;
    if (SheetSame(N, "Bold")) F.Bold = V.AsBoolean();
    else if (SheetSame(N, "Italic")) F.Italic = V.AsBoolean();
    else if (SheetSame(N, "Size")) {
      const Double S = V.AsDouble();
      if (S < 1 || S > 409) throw EOleSysError("A font size lies between 1 and 409", DISP_E_EXCEPTION);
      F.Size = S;
    } else if (SheetSame(N, "Color")) F.Color = V.AsInteger() & 0xFFFFFF;
    else if (SheetSame(N, "Name")) F.Name = V.AsString();
    else TAutoObject::SetProperty(N, Args, V);
  }
};

Variant TSheetRange::GetProperty(const String& N, const TOleArgs& Args) {
  if (SheetSame(N, "Value") || (N.empty() && Args.empty())) {
    NeedCell(N);
    // Looked up with find rather than Cell, so reading an untouched cell gives an empty string
    // without adding it to the sheet.
    auto It = Sheet->Cells.find({Row, Col});
    return It == Sheet->Cells.end() ? Variant(String()) : Variant(It->second.Value);
  }
  // An empty name stands for the default member: without arguments it was taken as Value above,
  // with arguments it means Item.
  if (SheetSame(N, "Item") || N.empty()) {
    NeedArgs(Args, 2, "Item");
    if (Row != 0 || Col != 0) throw EOleSysError("Item works on all cells", DISP_E_EXCEPTION);
    // Called for its range check, so no range object is made for a position outside the sheet; it
    // also creates the cell.
    Sheet->Cell(Args[0].AsInteger(), Args[1].AsInteger());
    return AutoVariant(new TSheetRange(Sheet.P, Args[0].AsInteger(), Args[1].AsInteger()));
  }
  if (SheetSame(N, "Font")) {
    NeedCell(N);
    Sheet->Cell(Row, Col);
    return AutoVariant(new TSheetFontObject(Sheet.P, Row, Col));
  }
  if (SheetSame(N, "NumberFormat")) {
    if (Row == 0 && Col == 0) return Sheet->NumberFormat;
    NeedCell(N);
    return Sheet->Cell(Row, Col).NumberFormat;
  }
  if (SheetSame(N, "EntireColumn")) {
    if (Col == 0) throw EOleSysError("EntireColumn needs a column", DISP_E_EXCEPTION);
    return AutoVariant(new TSheetRange(Sheet.P, 0, Col));
  }
  return TAutoObject::GetProperty(N, Args);
}

void TSheetRange::SetProperty(const String& N, const TOleArgs& Args, const Variant& V) {
  // Must come before the Value branch, which accepts an empty name too: two arguments pick a cell
  // of the sheet, none means this range's own cell.
  if ((SheetSame(N, "Item") || N.empty()) && Args.size() == 2) {
    if (Row != 0 || Col != 0) throw EOleSysError("Item works on all cells", DISP_E_EXCEPTION);
    Sheet->Cell(Args[0].AsInteger(), Args[1].AsInteger()).Value = VarToStr(V);
    return;
  }
  if (SheetSame(N, "Value") || N.empty()) {
    NeedCell(N);
    Sheet->Cell(Row, Col).Value = VarToStr(V);
    return;
  }
  if (SheetSame(N, "NumberFormat")) {
    if (Row == 0 && Col == 0) Sheet->NumberFormat = V.AsString();
    else {
      NeedCell(N);
      Sheet->Cell(Row, Col).NumberFormat = V.AsString();
    }
    return;
  }
  TAutoObject::SetProperty(N, Args, V);
}

Variant TSheetRange::CallMethod(const String& N, const TOleArgs& Args) {
  if (SheetSame(N, "AutoFit")) {
    if (Row != 0 || Col == 0) throw EOleSysError("AutoFit works on a column", DISP_E_EXCEPTION);
    // The width comes from the texts present now and does not follow later writes. A widest text
    // of 5 characters gives 5 + 1 = 6, an empty column max(0, 1) + 1 = 2.
    size_t Widest = 0;
    for (const auto& [Key, Cell] : Sheet->Cells)
      if (Key.second == Col) Widest = std::max(Widest, SheetTextLength(Cell.Value));
    Sheet->ColumnWidths[Col] = Double(std::max<size_t>(Widest, 1)) + 1;
    return Variant(true);
  }
  return TAutoObject::CallMethod(N, Args);
}

Variant TSheetWorksheet::GetProperty(const String& N, const TOleArgs& Args) {
  if (SheetSame(N, "Name")) return Name;
  if (SheetSame(N, "Cells")) {
    if (Args.empty()) return AutoVariant(new TSheetRange(this, 0, 0));
    NeedArgs(Args, 2, N);
    Cell(Args[0].AsInteger(), Args[1].AsInteger());
    return AutoVariant(new TSheetRange(this, Args[0].AsInteger(), Args[1].AsInteger()));
  }
  if (SheetSame(N, "Columns")) {
    NeedArgs(Args, 1, N);
    const Integer C = Args[0].AsInteger();
    if (C < 1 || C > 16384) throw EOleSysError(Format("Column %d lies outside the sheet", {C}), DISP_E_EXCEPTION);
    return AutoVariant(new TSheetRange(this, 0, C));
  }
  return TAutoObject::GetProperty(N, Args);
}

void TSheetWorksheet::SetProperty(const String& N, const TOleArgs& Args, const Variant& V) {
  if (SheetSame(N, "Name")) {
    const String S = V.AsString();
    // The limit of 31 counts characters, so accented letters cost no more than plain ones. The
    // check runs before Name changes, so a rejected name leaves the old one.
    if (S.empty() || SheetTextLength(S) > 31 || S.find_first_of("[]:*?/\\") != String::npos)
      throw EOleSysError("Not a valid sheet name: " + S, DISP_E_EXCEPTION);
    Name = S;
    return;
  }
  if (SheetSame(N, "Cells") && Args.size() == 2) {
    Cell(Args[0].AsInteger(), Args[1].AsInteger()).Value = VarToStr(V);
    return;
  }
  TAutoObject::SetProperty(N, Args, V);
}

Variant TSheetWorksheet::CallMethod(const String& N, const TOleArgs& Args) {
  if (SheetSame(N, "SetBackgroundPicture")) {
    NeedArgs(Args, 1, N);
    const String F = Args[0].AsString();
    if (!FileExists(F)) throw EOleSysError("No picture file " + F, DISP_E_EXCEPTION);
    // Only the path is kept. The picture is handed to the library at each SaveAs, so the file has
    // to stay in place until then.
    Background = F;
    return Variant(true);
  }
  return TAutoObject::CallMethod(N, Args);
}

class TSheetWorksheets : public TAutoObject {
 public:
  std::vector<TAutoRef<TSheetWorksheet>> Items;
  // A string is taken as a name, so "2" looks for a sheet called 2, while the number 2 picks the
  // second sheet. The pointer is borrowed from Items.
  TSheetWorksheet* Find(const Variant& Key) {
    if (VarIsStr(Key)) {
      for (auto& S : Items)
        if (SameText(S->Name, Key.AsString())) return S.P;
      throw EOleSysError("No worksheet named " + Key.AsString(), DISP_E_EXCEPTION);
    }
    const Integer I = Key.AsInteger();
    if (I < 1 || I > Integer(Items.size())) throw EOleSysError(Format("No worksheet %d", {I}), DISP_E_EXCEPTION);
    return Items[size_t(I - 1)].P;
  }
  TSheetWorksheet* Add() {
    String Name;
    // Starts at the count plus one and moves past names in use: with a single sheet renamed to
    // Sheet2, the first try is taken, so the new sheet becomes Sheet3.
    for (Integer N = Integer(Items.size()) + 1;; ++N) {
      Name = "Sheet" + IntToStr(N);
      bool Taken = false;
      for (auto& S : Items) Taken = Taken || SameText(S->Name, Name);
      if (!Taken) break;
    }
    Items.emplace_back(new TSheetWorksheet(Name));
    return Items.back().P;
  }
  Variant GetProperty(const String& N, const TOleArgs& Args) override {
    if (SheetSame(N, "Count")) return Integer(Items.size());
    if (SheetSame(N, "Item") || N.empty()) {
      NeedArgs(Args, 1, "Item");
      return AutoVariant(Find(Args[0]));
    }
    return TAutoObject::GetProperty(N, Args);
  }
  Variant CallMethod(const String& N, const TOleArgs& Args) override {
    if (SheetSame(N, "Add")) return AutoVariant(Add());
    return TAutoObject::CallMethod(N, Args);
  }
};

class TSheetWorkbook : public TAutoObject {
 public:
  TSheetWorkbook() : Sheets(new TSheetWorksheets) { Sheets->Add(); }
  String Name = "Book1";
  TAutoRef<TSheetWorksheets> Sheets;

  void SaveAs(const String& FileName);
  Variant GetProperty(const String& N, const TOleArgs& Args) override {
    if (SheetSame(N, "Name")) return Name;
    if (SheetSame(N, "WorkSheets") || SheetSame(N, "Sheets")) {
      if (Args.empty()) return AutoVariant(Sheets.P);
      NeedArgs(Args, 1, N);
      return AutoVariant(Sheets->Find(Args[0]));
    }
    return TAutoObject::GetProperty(N, Args);
  }
  Variant CallMethod(const String& N, const TOleArgs& Args) override {
    if (SheetSame(N, "SaveAs")) {
      // NeedArgs raises for an empty list, so Args[0] exists below. Arguments after the file name
      // are accepted and ignored.
      if (Args.empty()) NeedArgs(Args, 1, N);
      SaveAs(Args[0].AsString());
      return Variant(true);
    }
    if (SheetSame(N, "Close")) return Variant(true);
    return TAutoObject::CallMethod(N, Args);
  }
};

// Cell texts are outside data: a byte sequence that is not UTF-8 becomes
// U+FFFD, since the workbook's XML parts must be UTF-8 to open at all.
String SheetUtf8(const String& S) {
  String R;
  R.reserve(S.size());
  const size_t N = S.size();
  for (size_t I = 0; I < N;) {
    const Byte B0 = Byte(S[I]);
    if (B0 < 0x80) {
      R += char(B0);
      ++I;
      continue;
    }
    // The lead byte gives the sequence length. 0 marks a byte that cannot start one: a stray
    // continuation byte, C0 and C1, which only begin overlong forms, and F5 upwards, past
    // U+10FFFF.
    const size_t Len = B0 >= 0xC2 && B0 <= 0xDF ? 2 : B0 >= 0xE0 && B0 <= 0xEF ? 3 : B0 >= 0xF0 && B0 <= 0xF4 ? 4 : 0;
    bool Ok = Len > 0 && I + Len <= N;
    for (size_t K = 1; Ok && K < Len; ++K) Ok = (Byte(S[I + K]) & 0xC0) == 0x80;
    if (Ok) {
      const Byte B1 = Byte(S[I + 1]);
      // The second byte rules out what the length test lets through: overlong forms after E0 and
      // F0, surrogates after ED, and values above U+10FFFF after F4.
      Ok = !(B0 == 0xE0 && B1 < 0xA0) && !(B0 == 0xED && B1 >= 0xA0) && !(B0 == 0xF0 && B1 < 0x90) &&
           !(B0 == 0xF4 && B1 >= 0x90);
    }
    if (Ok) {
      R.append(S, I, Len);
      I += Len;
    } else {
      R += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character right after a broken one is kept: C3 41
      // becomes U+FFFD and then A.
      ++I;
    }
  }
  return R;
}

// Accepts a text only if strtod consumes all of it: "1e3" is a number, "12 kg" is not. The letters
// x and n are refused to keep hexadecimal, inf and nan as text, and a leading space because strtod
// would skip it.
bool SheetNumber(const String& S, Double& V) {
  if (S.empty() || S.size() > 40) return false;
  char* End = nullptr;
  V = strtod(S.c_str(), &End);
  return End && *End == 0 && S.find_first_of("xXnN") == String::npos && !isspace(Byte(S[0]));
}

void TSheetWorkbook::SaveAs(const String& FileName) {
  if (FileName.empty()) throw EOleSysError("SaveAs needs a file name", DISP_E_EXCEPTION);
  // Written beside the target and renamed over it, so a failed save leaves
  // an existing file as it was.
  const String Part = FileName + ".part";
  lxw_workbook* Book = workbook_new(Part.c_str());
  if (!Book) throw EOleSysError("Cannot write the workbook " + FileName, DISP_E_EXCEPTION);
  lxw_error Error = LXW_NO_ERROR;
  // Formats belong to Book and are freed when it closes, so the map holds bare pointers. Cells
  // with an equal font and text flag share one format.
  std::map<std::pair<TSheetFont, bool>, lxw_format*> Formats;
  auto FormatOf = [&](const TSheetFont& F, bool Text) {
    auto It = Formats.find({F, Text});
    if (It != Formats.end()) return It->second;
    lxw_format* Fm = workbook_add_format(Book);
    if (F.Bold) format_set_bold(Fm);
    if (F.Italic) format_set_italic(Fm);
    format_set_font_size(Fm, F.Size);
    format_set_font_name(Fm, SheetUtf8(F.Name).c_str());
    // The sheet's colours are 0x00BBGGRR, the file's 0xRRGGBB.
    const Integer C = F.Color;
    // Swaps the outer bytes and keeps the middle one: 0x112233 becomes 0x330000 | 0x2200 | 0x11 =
    // 0x332211.
    format_set_font_color(Fm, lxw_color_t(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF)));
    if (Text) format_set_num_format(Fm, "@");
    Formats[{F, Text}] = Fm;
    return Fm;
  };
  for (auto& S : Sheets->Items) {
    lxw_worksheet* W = workbook_add_worksheet(Book, S->Name.c_str());
    // The library answers null for a sheet name it will not take, such as a duplicate. The loop
    // stops, but control still reaches the close below.
    if (!W) {
      Error = LXW_ERROR_SHEETNAME_ALREADY_USED;
      break;
    }
    for (const auto& [Col, Width] : S->ColumnWidths)
      worksheet_set_column(W, lxw_col_t(Col - 1), lxw_col_t(Col - 1), Width, nullptr);
    if (!S->Background.empty()) worksheet_set_background(W, S->Background.c_str());
    for (const auto& [Key, Cell] : S->Cells) {
      // A cell's own format wins over the sheet's: with "@" on the sheet, "42" stays text in a
      // cell without a format, but is saved as a number in a cell set to "0.00".
      const bool Text = Cell.NumberFormat == "@" || (Cell.NumberFormat.empty() && S->NumberFormat == "@");
      lxw_format* Fm = FormatOf(Cell.Font, Text);
      const lxw_row_t R = lxw_row_t(Key.first - 1);
      const lxw_col_t C = lxw_col_t(Key.second - 1);
      Double Number = 0;
      lxw_error E = LXW_NO_ERROR;
      if (Cell.Value.empty()) E = worksheet_write_blank(W, R, C, Fm);
      else if (!Text && SheetNumber(Cell.Value, Number)) E = worksheet_write_number(W, R, C, Number, Fm);
      else E = worksheet_write_string(W, R, C, SheetUtf8(Cell.Value).c_str(), Fm);
      // The first error is the one reported; the loop still goes on through the remaining cells.
      if (E != LXW_NO_ERROR && Error == LXW_NO_ERROR) Error = E;
    }
  }
  // Closing writes the file and frees Book with its formats, so it has to run after an error too,
  // and neither may be used from here on.
  const lxw_error Closed = workbook_close(Book);
  if (Error == LXW_NO_ERROR) Error = Closed;
  if (Error != LXW_NO_ERROR) {
    DeleteFile(Part);
    throw EOleSysError("Cannot write the workbook " + FileName + ": " + lxw_strerror(Error), DISP_E_EXCEPTION);
  }
  if (std::rename(Part.c_str(), FileName.c_str()) != 0) {
    DeleteFile(Part);
    throw EOleSysError("Cannot replace the workbook " + FileName, DISP_E_EXCEPTION);
  }
}

class TSheetWorkbooks : public TAutoObject {
 public:
  std::vector<TAutoRef<TSheetWorkbook>> Items;
  Variant GetProperty(const String& N, const TOleArgs& Args) override {
    if (SheetSame(N, "Count")) return Integer(Items.size());
    if (SheetSame(N, "Item") || N.empty()) {
      NeedArgs(Args, 1, "Item");
      const Integer I = Args[0].AsInteger();
      if (I < 1 || I > Integer(Items.size())) throw EOleSysError(Format("No workbook %d", {I}), DISP_E_EXCEPTION);
      return AutoVariant(Items[size_t(I - 1)].P);
    }
    return TAutoObject::GetProperty(N, Args);
  }
  Variant CallMethod(const String& N, const TOleArgs& Args) override {
    if (SheetSame(N, "Add")) {
      Items.emplace_back(new TSheetWorkbook);
      // Taken from the count after the insertion, so the first workbook is Book1, and numbering
      // starts again once Quit has emptied the list.
      Items.back()->Name = "Book" + IntToStr(Integer(Items.size()));
      return AutoVariant(Items.back().P);
    }
    return TAutoObject::CallMethod(N, Args);
  }
};

class TSheetApplication : public TAutoObject {
 public:
  TSheetApplication() : Books(new TSheetWorkbooks) {}
  bool Visible = false;
  TAutoRef<TSheetWorkbooks> Books;
  Variant GetProperty(const String& N, const TOleArgs& Args) override {
    if (SheetSame(N, "Visible")) return Visible;
    if (SheetSame(N, "WorkBooks")) {
      if (Args.empty()) return AutoVariant(Books.P);
      return Books->GetProperty("Item", Args);
    }
    return TAutoObject::GetProperty(N, Args);
  }
  void SetProperty(const String& N, const TOleArgs& Args, const Variant& V) override {
    if (SheetSame(N, "Visible")) Visible = V.AsBoolean();
    else TAutoObject::SetProperty(N, Args, V);
  }
  Variant CallMethod(const String& N, const TOleArgs& Args) override {
    if (SheetSame(N, "Quit")) {
      // Drops the application's references without saving. A workbook that a script still holds in
      // a variant lives on until that variant lets go.
      Books->Items.clear();
      return Variant(true);
    }
    return TAutoObject::CallMethod(N, Args);
  }
};

// Its one static object registers the class during static initialisation, so CreateOleObject finds
// it without any set-up call.
struct TSheetClassRegistration {
  TSheetClassRegistration() {
    RegisterAutoClass("Excel.Application", [] { return static_cast<TAutoObject*>(new TSheetApplication); });
  }
} SheetClassRegistration;

}  // namespace
}  // namespace vcl
