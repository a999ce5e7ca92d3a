// Dataset exports: a spreadsheet workbook through the automation layer
// (the .xlsx opened and its cells compared), XML and HTML documents, and a
// copy into another dataset.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "KxMemoryDataset.h"
#include "KxSimpleXML.h"
#include "KxcExportComponents.h"
#include "win/OleAuto.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

namespace fs = std::filesystem;

// A temporary folder named after the process, removed with its contents by the destructor. Tests
// declare it first so that it is destroyed last, after the exporter and dataset that use it.
struct TCrvExportDir {
  fs::path Path = fs::temp_directory_path() / ("crvexport" + std::to_string(::getpid()));
  TCrvExportDir() { fs::create_directories(Path); }
  ~TCrvExportDir() { fs::remove_all(Path); }
  String operator/(const char* Name) const { return (Path / Name).string(); }
};

// Three records: names, quantities and a note field longer than the cut.
std::unique_ptr<TKxMemoryData> CrvExportData() {
  auto D = std::make_unique<TKxMemoryData>(nullptr);
  // The definitions have to be complete before Open, which builds the fields from them.
  D->FieldDefs()->Add("Name", ftString, 20);
  D->FieldDefs()->Add("Qty", ftInteger);
  D->FieldDefs()->Add("Note", ftString, 40);
  D->FieldDefs()->Add("Photo", ftBlob);
  D->Open();
  const struct {
    const char* Name;
    Integer Qty;
    const char* Note;
  } Rows[] = {{"Apple & <Pear>", 3, "short"}, {"O'Brien", 12, "a note far longer than five"}, {"Plum", 7, "x"}};
  for (const auto& R : Rows) {
    D->Append();
    D->FieldByName("Name")->SetAsString(R.Name);
    D->FieldByName("Qty")->SetAsInteger(R.Qty);
    D->FieldByName("Note")->SetAsString(R.Note);
    D->FieldByName("Photo")->SetAsString("binary");
    // After the last Post the dataset stands on the third record, so an exporter that does not go
    // back to the first one would miss rows.
    D->Post();
  }
  // Captions are expected to use this label while lookups still use "Qty", so the tests can tell
  // the two apart.
  D->FieldByName("Qty")->SetDisplayLabel("Quantity");
  return D;
}

String CrvExportRead(const String& File) {
  // Binary mode keeps the line ends as written. A missing file gives an empty string.
  std::ifstream In(File, std::ios::binary);
  return String((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// The cells of the first sheet of an .xlsx file by reference ("B3"), with
// shared strings resolved.
std::map<String, String> CrvXlsxCells(const String& File) {
  auto Unzip = [&](const char* Part) {
    const String Cmd = "unzip -p '" + File + "' " + Part;
    FILE* P = popen(Cmd.c_str(), "r");
    String Out;
    char Buf[4096];
    // A failed popen leaves P null, which ends the loop at once and gives an empty string, the
    // same as a part that the archive does not hold.
    for (size_t N; P && (N = fread(Buf, 1, sizeof Buf, P)) > 0;) Out.append(Buf, N);
    if (P) pclose(P);
    return Out;
  };
  std::vector<String> Shared;
  TKxSimpleXML S(nullptr);
  const String SharedText = Unzip("xl/sharedStrings.xml");
  if (!SharedText.empty()) {
    S.LoadFromString(SharedText);
    for (Integer I = 0; I < S.GetRoot()->GetItems()->Count(); ++I)
      Shared.push_back(S.GetRoot()->GetItems()->Item(I)->GetItems()->Value("t"));
  }
  std::map<String, String> Cells;
  TKxSimpleXML Sheet(nullptr);
  Sheet.LoadFromString(Unzip("xl/worksheets/sheet1.xml"));
  TKxSimpleXMLElem* Data = Sheet.GetRoot()->GetItems()->ItemNamed("sheetData");
  for (Integer R = 0; Data && R < Data->GetItems()->Count(); ++R) {
    TKxSimpleXMLElem* Row = Data->GetItems()->Item(R);
    for (Integer C = 0; C < Row->GetItems()->Count(); ++C) {
      TKxSimpleXMLElem* Cell = Row->GetItems()->Item(C);
      String V = Cell->GetItems()->Value("v");
      // For cells of type "s" the value is an index into the shared strings: a 0 stands for the
      // first one. An index outside the list throws instead of returning a wrong text.
      if (Cell->GetProperties()->Value("t") == "s" && !V.empty()) V = Shared.at(size_t(StrToInt(V)));
      // A cell that is present without a value is entered as an empty string, so a count of zero
      // for a reference means that the sheet has no such cell.
      Cells[Cell->GetProperties()->Value("r")] = V;
    }
  }
  return Cells;
}

TEST(CrvExport, SpreadsheetWorkbookHoldsTheCells) {
  TCrvExportDir Dir;
  auto D = CrvExportData();
  TKxcExportExcel E(nullptr);
  E.SetDataSet(D.get());
  E.GetHeader()->Add("Stock list");
  E.GetFooter()->Add("End of list");
  // Longer texts are cut to five characters and get three dots: "O'Brien" becomes "O'Bri...",
  // while "short" fits exactly and stays whole. Header lines and captions are not cut, as
  // "Quantity" shows.
  E.SetMaxFieldSize(5);
  E.SetSaveToFileName(Dir / "sub/stock");  // no extension, folder missing
  E.OnExportRecord = [](TObject*, TDataSet* DS, bool& Allow) { Allow = DS->FieldByName("Name")->AsString() != "Plum"; };
  TColor HeaderColor = 0;
  E.OnGetHeaderLineFont = [&](TObject*, Integer, const String&, TFont* F) { F->SetColor(clRed); HeaderColor = clRed; };
  E.Execute();
  EXPECT_EQ(E.GetSaveToFileName(), Dir / "sub/stock.xlsx");
  ASSERT_TRUE(FileExists(E.GetSaveToFileName()));
  const auto Cells = CrvXlsxCells(E.GetSaveToFileName());
  // Row 1 is the header line, row 2 the captions, rows 3 to 5 the records, row 6 the gap and row 7
  // the footer. A vetoed record keeps its row, so the footer does not move up.
  const std::map<String, String> Expected{
      {"A1", "Stock list"},
      {"A2", "Name"}, {"B2", "Quantity"}, {"C2", "Note"}, {"D2", "Photo"},
      {"A3", "Apple"}, {"B3", "3"}, {"C3", "short"},  // the name cut to five characters
      {"A4", "O'Bri"}, {"B4", "12"}, {"C4", "a not"},
      // Row 5 is the vetoed record: empty. One row between records and footer.
      {"A7", "End of list"},
  };
  for (const auto& [Ref, V] : Expected) {
    auto It = Cells.find(Ref);
    // The table holds the cut texts without their dots; they are added here for the three cells
    // that were shortened.
    EXPECT_TRUE(It != Cells.end() && It->second == (Ref == "A3" || Ref == "A4" || Ref == "C4" ? V + "..." : V))
        << Ref << " holds " << (It == Cells.end() ? "nothing" : It->second);
  }
  EXPECT_FALSE(Cells.count("D3")) << "a BLOB cell stays empty";
  EXPECT_FALSE(Cells.count("A5"));
  EXPECT_EQ(HeaderColor, clRed);
  // The header line's font goes into the file: bold, size 12, red.
  FILE* P = popen(("unzip -p '" + E.GetSaveToFileName() + "' xl/styles.xml").c_str(), "r");
  String Styles;
  char Buf[4096];
  for (size_t N; P && (N = fread(Buf, 1, sizeof Buf, P)) > 0;) Styles.append(Buf, N);
  if (P) pclose(P);
  // The file stores colours as alpha, red, green, blue, whereas a TColor has red in its lowest
  // byte. Finding FFFF0000 shows that the channels were swapped on the way.
  EXPECT_NE(Styles.find("<b/><sz val=\"12\"/><color rgb=\"FFFF0000\"/>"), String::npos) << Styles;

  // Captions fecNone still leave the caption row empty; text format keeps
  // numbers as text.
  E.SetCaptions(fecNone);
  E.SetForceTextFormat(true);
  E.OnExportRecord = nullptr;
  E.GetHeader()->Clear();
  E.SetSaveToFileName(Dir / "plain.xlsx");
  // The temporary stream closes the file at the end of this statement, before the export has to
  // replace it.
  std::ofstream(Dir / "plain.xlsx") << "an older file";  // replaced
  E.Execute();
  const auto Plain = CrvXlsxCells(Dir / "plain.xlsx");
  EXPECT_FALSE(Plain.count("A1"));
  // With no header the empty caption row is row 1 and the records fill rows 2 to 4. The veto is
  // gone, so B4 holds the quantity of "Plum".
  EXPECT_EQ(Plain.count("B2"), 1u);
  EXPECT_EQ(Plain.at("B4"), "7");
}

TEST(CrvExport, AutomationErrors) {
  EXPECT_THROW(CreateOleObject("Word.Application"), EOleSysError);
  try {
    CreateOleObject("Nobody.Here");
  } catch (const EOleSysError& Error) {
    EXPECT_EQ(Error.ErrorCode, CO_E_CLASSSTRING);
  }
  // No spreadsheet runs until one is registered as running.
  try {
    GetActiveOleObject("Excel.Application");
    ADD_FAILURE();
  } catch (const EOleSysError& Error) {
    EXPECT_EQ(Error.ErrorCode, MK_E_UNAVAILABLE);
  }
  // Creating the object does not make it the running one; that takes RegisterActiveObject, as the
  // next test does.
  Variant App = CreateOleObject("Excel.Application");
  EXPECT_THROW(OleGet(App, "NoSuchMember"), EOleSysError);
  OleCall(OleGet(App, "WorkBooks"), "Add");
  // Collections count from 1, and so do rows and columns, which is why the cell in row 0 below is
  // refused. A slash is not allowed in a sheet name.
  const Variant Sheet = OleGet(OleGet(OleGet(OleGet(App, "WorkBooks"), "Item", {1}), "WorkSheets"), "Item", {1});
  EXPECT_THROW(OlePut(Sheet, "Name", String("bad/name")), EOleSysError);
  EXPECT_THROW(OlePut(Sheet, "Cells", {0, 1}, String("x")), EOleSysError);
  // A workbook that cannot be written is an error, never a quiet success.
  const Variant Book = OleGet(OleGet(App, "WorkBooks"), "Item", {1});
  EXPECT_THROW(OleCall(Book, "SaveAs", {String("/nonexistent-folder/x.xlsx")}), EOleSysError);

  TKxcExportExcel E(nullptr);
  EXPECT_THROW(E.Execute(), EKxcExportException);  // no dataset
}

TEST(CrvExport, IdentityOnlyWhenAsked) {
  auto D = CrvExportData();
  for (bool With : {false, true}) {
    Variant App = CreateOleObject("Excel.Application");
    // With this object registered as running, the export works in it, and the test can look at the
    // cells afterwards through App.
    RegisterActiveObject("Excel.Application", App);
    std::vector<Integer> Progress;
    ExportDataSetToExcel(D.get(), [&](Integer P) { Progress.push_back(P); }, With);
    // The registration is global. Taking it back lets the second round register its own object and
    // leaves no running spreadsheet for AutomationErrors, which expects none.
    RevokeActiveObject("Excel.Application");
    const Variant Books = OleGet(App, "WorkBooks");
    const Variant Sheet = OleGet(OleGet(OleGet(Books, "Item", {1}), "WorkSheets"), "Item", {String("Report")});
    // Cell (2, 2) is filled when the identity is asked for and empty otherwise. The captions and
    // records stay in the same rows either way.
    EXPECT_EQ(VarToStr(OleGet(OleGet(Sheet, "Cells", {2, 2}), "Value")).empty(), !With);
    EXPECT_EQ(VarToStr(OleGet(OleGet(Sheet, "Cells", {6, 3}), "Value")), "Quantity");
    EXPECT_EQ(VarToStr(OleGet(OleGet(Sheet, "Cells", {10, 2}), "Value")), "O'Brien");
    // Progress is a rounded percentage reported after each record: 1 of 3 gives 33, 2 of 3 gives
    // 67.
    EXPECT_EQ(Progress, (std::vector<Integer>{33, 67, 100}));
  }
}

TEST(CrvExport, XmlDocumentInANewFolder) {
  TCrvExportDir Dir;
  auto D = CrvExportData();
  TKxcExportXML E(nullptr);
  E.SetDataSet(D.get());
  E.SetSaveToFileName(Dir / "deep/er/stock.xml");
  E.OnExportRecord = [](TObject*, TDataSet* DS, bool& Allow) { Allow = DS->FieldByName("Qty")->AsInteger() != 12; };
  E.Execute();
  TKxSimpleXML X(nullptr);
  X.LoadFromFile(Dir / "deep/er/stock.xml");
  TKxSimpleXMLElem* Root = X.GetRoot();
  EXPECT_EQ(Root->GetName(), "Database");
  TKxSimpleXMLElem* Table = Root->GetItems()->ItemNamed("Header")->GetItems()->ItemNamed("Table");
  // The table description lists all four fields, the BLOB included, although the records carry
  // values for just three.
  ASSERT_EQ(Table->GetItems()->Count(), 4);
  EXPECT_EQ(Table->GetItems()->Item(3)->GetProperties()->Value("Blob"), "True");
  EXPECT_EQ(Table->GetItems()->Item(1)->GetProperties()->Value("Name"), "Quantity");
  EXPECT_EQ(Table->GetItems()->Item(0)->GetProperties()->Value("DataType"), "String");
  TKxSimpleXMLElems* Records = Root->GetItems()->ItemNamed("Records")->GetItems();
  ASSERT_EQ(Records->Count(), 3);
  EXPECT_EQ(Records->Item(0)->GetItems()->Count(), 3);  // no BLOB value
  // Ampersand and angle brackets have to be escaped in the file, otherwise the document would not
  // load or the text would come back changed.
  EXPECT_EQ(Records->Item(0)->GetItems()->Item(0)->GetValue(), "Apple & <Pear>");
  EXPECT_EQ(Records->Item(1)->GetProperties()->Value("Nr"), "2");
  // A vetoed record still has its numbered element but no values in it, so the numbers of later
  // records match the dataset.
  EXPECT_EQ(Records->Item(1)->GetItems()->Count(), 0);  // the vetoed record
}

TEST(CrvExport, HtmlDocumentIsWrittenOrTheExportFails) {
  TCrvExportDir Dir;
  auto D = CrvExportData();
  TKxcExportHTML E(nullptr);
  E.SetDataSet(D.get());
  EXPECT_THROW(E.Execute(), EKxcExportException);  // nowhere to write: no false success
  E.SetSaveToFileName(Dir / "html/stock.html");
  // A style line that closes the style element would turn the rest of it into page content, so
  // this sequence must not reach the document.
  E.GetStyles()->Add("td { color: red }</style><script>");
  // Header lines are written as markup, while field values are escaped.
  E.GetHeader()->Add("<h1>Stock</h1>");
  E.Execute();
  const String H = CrvExportRead(Dir / "html/stock.html");
  EXPECT_NE(H.find("<h1>Stock</h1>"), String::npos);
  EXPECT_NE(H.find("<th>Quantity</th>"), String::npos);
  EXPECT_NE(H.find("<td>Apple &amp; &lt;Pear&gt;</td>"), String::npos);
  EXPECT_NE(H.find("<td>O&#39;Brien</td>"), String::npos);
  EXPECT_EQ(H.find("</style><script>"), String::npos);
}

TEST(CrvExport, DatasetCopyOwnsItsDestination) {
  auto D = CrvExportData();
  D->FieldByName("Photo")->SetVisible(false);
  TKxcExportDataset E(nullptr);
  E.SetDataSet(D.get());
  E.SetMaxFieldSize(4);
  Integer Saved = -1;
  // The exporter owns the dataset handed over in OnCreateDest and frees it before Execute returns,
  // so the copy can be examined in OnSaveDest but not afterwards.
  TKxMemoryData* Dest = nullptr;
  E.OnCreateDest = [&](TObject*, TDataSet*& DS) {
    Dest = new TKxMemoryData(nullptr);
    for (const char* N : {"Name", "Qty", "Note", "Photo"})
      Dest->FieldDefs()->Add(N, D->FieldByName(N)->DataType(), D->FieldByName(N)->Size());
    DS = Dest;
  };
  E.OnSaveDest = [&](TObject*, TDataSet*& DS) {
    Saved = DS->RecordCount();
    // The copy stands wherever the last append left it, so the test moves to the first record
    // before reading. The name is cut to four characters plus dots, and the number is left alone.
    DS->First();
    EXPECT_EQ(DS->FieldByName("Name")->AsString(), "Appl...");
    EXPECT_EQ(DS->FieldByName("Qty")->AsInteger(), 3);
  };
  E.Execute();
  EXPECT_EQ(Saved, 3);
  // Nothing to copy into: nothing happens.
  E.OnCreateDest = [](TObject*, TDataSet*& DS) { DS = nullptr; };
  EXPECT_NO_THROW(E.Execute());
  // A destination without fields: the copy fails, the destination is still
  // freed (the sanitizer reports it otherwise).
  E.OnCreateDest = [](TObject*, TDataSet*& DS) { DS = new TKxMemoryData(nullptr); };
  EXPECT_THROW(E.Execute(), Exception);
}

TEST(CrvExport, DataSetFreedUnderTheExport) {
  auto D = CrvExportData();
  TKxcExportXML E(nullptr);
  E.SetDataSet(D.get());
  // The dataset is destroyed while the exporter still refers to it. The exporter has to drop the
  // reference, after which Execute fails as it does when no dataset was set.
  D.reset();
  EXPECT_EQ(E.GetDataSet(), nullptr);
  EXPECT_THROW(E.Execute(), EKxcExportException);
}

}  // namespace
