// The grid exporters: every output is read back by an independent reader
// (Python's csv, html.parser, ElementTree and zipfile) over a table of
// awkward cells; progress and stopping, silent and loud failures, keeping the
// old file, the clipboard, and the identifier and column-letter routines.
#include <cstdio>
#include <map>
#include <memory>

#include "DataTestSupport.h"
#include "ExportReadBack.h"
#include "KxDBGridExport.h"
#include "KxMemoryDataset.h"
#include "SysUtils.h"
#include "Units.h"
#include "vcl/Clipbrd.h"

using namespace kx;
using namespace kxtest;

namespace {

// Exports one small grid in every format and compares what comes back with the records that went
// in. The fixture builds table, source and grid anew for each test; a test then gives an exporter
// the grid and a file name, runs ExportGrid, and reads the result through ReadBack, the exporter's
// own document or the raw file. Later tests cover the shared procedure: progress, errors, and what
// happens to an existing file. The last two tests need no table and call the column-letter and
// table-format routines directly.
const std::vector<String> Awkward = {
    "plain",        "say \"hi\"",        "a,b;c|d e\tf", "line1\nline2",  "cr\r\nlf",
    "<script>alert('x')</script>&amp;",  "=1+1",         "+SUM(A1:A2)",   "-2+3",
    "@cmd",         "Grüße 日本語 ✓"};

class GridExportTest : public ::testing::Test {
 protected:
  // The unit is initialized before any exporter exists, and the grid gets its source only when the
  // table is open and filled, so its five columns come from the fields.
  void SetUp() override {
    InitializeUnit("KxDBGridExport");
    Data = std::make_unique<TKxMemoryData>(nullptr);
    Data->FieldDefs()->Add("ID", ftInteger);
    Data->FieldDefs()->Add("Text", ftString, 200);
    Data->FieldDefs()->Add("Secret", ftString, 20);
    Data->FieldDefs()->Add("Amount", ftFloat);
    Data->FieldDefs()->Add("Data", ftBlob);
    Data->Open();
    // Amount is null in the first record and -1.5 times the index in the others: index 2 gives ID
    // 3 and Amount -3. Data is null throughout, so each record also tests an empty blob.
    for (size_t I = 0; I < Awkward.size(); ++I)
      Data->AppendRecord({Integer(I + 1), Awkward[I], "hidden", I == 0 ? Null() : Variant(-1.5 * Double(I)), Null()});
    Data->First();
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(Data.get());
    Grid = std::make_unique<TDBGrid>(nullptr);
    Grid->SetDataSource(Source.get());
    ASSERT_EQ(Grid->Columns()->Count(), 5);
    // Hiding keeps a column's index: Amount stays item 3 and Data item 4, although they are the
    // third and fourth columns exported.
    Grid->Columns()->Items(2)->SetVisible(false);
  }
  // The grid refers to the source and the source to the table, so they go in the reverse order of
  // their making, and the unit is finalized last.
  void TearDown() override {
    Grid.reset();
    Source.reset();
    Data.reset();
    FinalizeUnit("KxDBGridExport");
  }
  // The value a record shows in the Amount column.
  static std::string Amount(size_t I) { return I == 0 ? "" : FloatToStr(-1.5 * Double(I)); }

  TTempDir Dir;
  std::unique_ptr<TKxMemoryData> Data;
  std::unique_ptr<TDataSource> Source;
  std::unique_ptr<TDBGrid> Grid;
};

// ---------------------------------------------------------------------------
// Delimited text
// ---------------------------------------------------------------------------

TEST_F(GridExportTest, CsvReadsBackThroughPythonCsv) {
  // This caption holds a separator and quotes, and the next one starts like a formula, so the
  // header line needs the same quoting and the same apostrophe as the values.
  Grid->Columns()->Items(1)->Title()->SetCaption("Text; \"quoted\"");
  Grid->Columns()->Items(3)->Title()->SetCaption("=Amount");
  struct Case {
    TExportSeparator Separator;
    std::string Sep;
    bool QuoteEveryTime;
  };
  for (const Case& C : {Case{esSemiColon, ";", true}, Case{esComma, ",", false}, Case{esTab, "\t", false},
                        Case{esPipe, "|", false}, Case{esSpace, " ", true}}) {
    SCOPED_TRACE(C.Sep);
    TKxDBGridCSVExport E(nullptr);
    E.SetGrid(Grid.get());
    E.SetExportSeparator(C.Separator);
    E.SetQuoteEveryTime(C.QuoteEveryTime);
    E.SetFileName(Dir.File("out.csv"));
    ASSERT_TRUE(E.ExportGrid());
    TReadBack R = ReadBack("csv", Dir.File("out.csv"), C.Sep);
    // Two of the texts contain line breaks. If they were not quoted, the reader would see more
    // than the 11 records and the header.
    ASSERT_EQ(R.Rows.size(), Awkward.size() + 1);
    // The hidden column is left out; the captions are quoted where needed.
    EXPECT_EQ(R.Rows[0], (std::vector<std::string>{"ID", "Text; \"quoted\"", "'=Amount", "Data"}));
    for (size_t I = 0; I < Awkward.size(); ++I) {
      std::string Text = Awkward[I];
      // A text starting with one of these characters gets an apostrophe in front, so "=1+1" reads
      // back as "'=1+1". The negative amounts start with '-' too but are numbers and stay as they
      // are.
      if (Text[0] == '=' || Text[0] == '+' || Text[0] == '-' || Text[0] == '@') Text = "'" + Text;
      // Every data line ends with a separator: one empty value more.
      EXPECT_EQ(R.Rows[I + 1], (std::vector<std::string>{std::to_string(I + 1), Text, Amount(I), "", ""}));
    }
  }
}

TEST_F(GridExportTest, CsvQuotesOnlyWhatNeedsIt) {
  TKxDBGridCSVExport E(nullptr);
  E.SetGrid(Grid.get());
  E.SetExportSeparator(esComma);
  E.SetQuoteEveryTime(false);
  E.SetFileName(Dir.File("out.csv"));
  ASSERT_TRUE(E.ExportGrid());
  const TStrings* Doc = E.Document();
  EXPECT_EQ(Doc->Strings(0), "ID,Text,Amount,Data");
  // Three commas follow the text: one ends it, one ends the null Amount and one ends the null
  // Data.
  EXPECT_EQ(Doc->Strings(1), "1,plain,,,");
  // Quotes inside a quoted value are doubled; the number beside it needs none.
  EXPECT_EQ(Doc->Strings(2), "2,\"say \"\"hi\"\"\",-1.5,,");
  EXPECT_EQ(Doc->Strings(3), "3,\"a,b;c|d e\tf\",-3,,");
  // The text with the apostrophe is quoted although it holds no comma, while -12 (-1.5 times index
  // 8) is written bare.
  EXPECT_EQ(Doc->Strings(9), "9,\"'-2+3\",-12,,");
}

TEST_F(GridExportTest, CsvToClipboardLeavesFilesAlone) {
  // Known content in the file shows that an export to the clipboard does not touch it, even with a
  // file name set.
  WriteFile(Dir.File("out.csv"), "old");
  TKxDBGridCSVExport E(nullptr);
  E.SetGrid(Grid.get());
  E.SetFileName(Dir.File("out.csv"));
  E.SetDestination(edClipboard);
  EXPECT_EQ(E.GetCaption(), "Exporting data to the clipboard...");
  ASSERT_TRUE(E.ExportGrid());
  const String Text = Clipboard()->GetAsText();
  // With no separator chosen the values are parted by tabs. The 20 characters are the whole header
  // and the first half of its line end.
  EXPECT_EQ(Text.substr(0, 20), "ID\tText\tAmount\tData\r");
  // By default each value is quoted, numbers included, but an empty one is left bare: after "-1.5"
  // come its tab, the empty Data and the last tab.
  EXPECT_NE(Text.find("\r\n\"2\"\t\"say \"\"hi\"\"\"\t\"-1.5\"\t\t\r\n"), String::npos) << Text;
  EXPECT_EQ(ReadFile(Dir.File("out.csv")), "old");
}

// ---------------------------------------------------------------------------
// HTML
// ---------------------------------------------------------------------------

TEST_F(GridExportTest, HtmlEscapesCellsCaptionsAndTitle) {
  Grid->Columns()->Items(1)->Title()->SetCaption("<i>Text</i> & co");
  Grid->Columns()->Items(1)->Title()->GetFont()->SetStyle(TFontStyles{fsBold});
  TKxDBGridHTMLExport E(nullptr);
  E.SetGrid(Grid.get());
  E.SetDocTitle("<script>T&C</script>");
  E.SetFileName(Dir.File("out.html"));
  ASSERT_TRUE(E.ExportGrid());
  TReadBack R = ReadBack("html", Dir.File("out.html"));
  // Nothing from a cell or caption became markup.
  EXPECT_EQ(R.Fact("tags"), "b body font head html style table td th title tr");
  // The title comes back as it stands in the file, with its escapes, while the cells below come
  // back decoded.
  EXPECT_EQ(R.Fact("title"), "&lt;script&gt;T&amp;C&lt;/script&gt;");
  // Cells of grid column N carry the class of the style rule for column N.
  EXPECT_EQ(R.Fact("classes"), "column0 column1 column3 column4");
  // The numbers are positions in the grid, not in the output, so the hidden column leaves a gap at
  // 2. Rules and cells must skip the same number or a cell loses its style.
  EXPECT_EQ(R.Fact("styles"), "column0 column1 column3 column4");
  ASSERT_EQ(R.Rows.size(), Awkward.size() + 1);
  EXPECT_EQ(R.Rows[0], (std::vector<std::string>{"ID", "<i>Text</i> & co", "Amount", "Data"}));
  // A null value is written as a no-break space, given here as UTF-8: the first Amount and every
  // Data cell.
  const std::string Nbsp = "\xC2\xA0";
  for (size_t I = 0; I < Awkward.size(); ++I)
    EXPECT_EQ(R.Rows[I + 1],
              (std::vector<std::string>{std::to_string(I + 1), Awkward[I], I == 0 ? Nbsp : Amount(I), Nbsp}));
}

TEST_F(GridExportTest, HtmlStylesFollowTheColumns) {
  TColumn* C = Grid->Columns()->Items(3);
  C->SetAlignment(taRightJustify);
  // The style sheet wants red first, so the bytes appear in reverse order, as #996633.
  C->SetColor(TColor(0x00336699));  // blue 33, green 66, red 99
  C->GetFont()->SetName("DejaVu Sans");
  C->GetFont()->SetSize(14);
  C->GetFont()->SetStyle(TFontStyles{fsItalic, fsUnderline, fsStrikeOut});
  // The header cell follows the title's own font: 20 points become size="5" in its font tag, while
  // the rule for the column keeps 14pt.
  C->Title()->GetFont()->SetSize(20);
  TKxDBGridHTMLExport E(nullptr);
  E.SetGrid(Grid.get());
  E.SetIncludeColumnHeader(true);
  E.SetFileName(Dir.File("out.html"));
  ASSERT_TRUE(E.ExportGrid());
  const String Html = ReadFile(Dir.File("out.html"));
  EXPECT_NE(Html.find(".column3 {FONT-FAMILY: DejaVu Sans; FONT-SIZE: 14pt; FONT-STYLE: italic; "
                      "TEXT-DECORATION: underline line-through;  TEXT-ALIGN: right; COLOR: #000000; "
                      "BACKGROUND: #996633;}"),
            String::npos)
      << Html;
  EXPECT_NE(Html.find("align=\"right\"><font face=\""), String::npos);
  EXPECT_NE(Html.find("size=\"5\">Amount</font></th>"), String::npos);
  EXPECT_NE(Html.find("<td class=\"column3\">-1.5</td>"), String::npos);

  // The same exporter writes the same file again, so no header cell of the first run may be left
  // in it.
  E.SetIncludeColumnHeader(false);
  ASSERT_TRUE(E.ExportGrid());
  EXPECT_EQ(ReadFile(Dir.File("out.html")).find("<th"), String::npos);
}

// ---------------------------------------------------------------------------
// XML data packet
// ---------------------------------------------------------------------------

TEST_F(GridExportTest, XmlPacketReadsBackThroughElementTree) {
  TKxDBGridXMLExport E(nullptr);
  E.SetGrid(Grid.get());
  E.SetFileName(Dir.File("out.xml"));
  ASSERT_TRUE(E.ExportGrid());
  TReadBack R = ReadBack("xml", Dir.File("out.xml"));
  EXPECT_EQ(R.Fact("root"), "DATAPACKET 1.0");
  std::vector<std::string> Fields;
  // Fact returns only the first match, so the field facts are gathered by hand. Cutting 7
  // characters removes "#field " and leaves name, type and width.
  for (const auto& F : R.Facts)
    if (F.rfind("#field ", 0) == 0) Fields.push_back(F.substr(7));
  // The width is asked of the grid, so the test does not depend on the default widths.
  const auto Width = [&](Integer I) { return std::to_string(Grid->Columns()->Items(I)->Width()); };
  EXPECT_EQ(Fields, (std::vector<std::string>{"ID Integer " + Width(0), "Text String " + Width(1),
                                              "Amount Float " + Width(3), "Data Blob " + Width(4)}));
  // There is no header row here, the captions being part of the field facts. Data is declared as a
  // field but missing from the rows, while the null Amount of the first record is kept as
  // "Amount=".
  ASSERT_EQ(R.Rows.size(), Awkward.size());
  for (size_t I = 0; I < Awkward.size(); ++I)
    EXPECT_EQ(R.Rows[I], (std::vector<std::string>{"ID=" + std::to_string(I + 1), "Text=" + Awkward[I],
                                                   "Amount=" + Amount(I)}));
}

// ---------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------

TEST_F(GridExportTest, SpreadsheetReadsBackAsTextAndNumbers) {
  TKxDBGridExcelExport E(nullptr);
  E.SetGrid(Grid.get());
  E.SetOrientation(woLandscape);
  E.SetAutoFit(true);
  E.SetFileName(Dir.File("out.xlsx"));
  ASSERT_TRUE(E.ExportGrid());
  TReadBack R = ReadBack("xlsx", Dir.File("out.xlsx"));
  EXPECT_EQ(R.Fact("orientation"), "landscape");
  // "=1+1" and its like must arrive as text cells; here they need no apostrophe to be kept from
  // running.
  EXPECT_EQ(R.Fact("formulas"), "0");
  EXPECT_NE(R.Fact("cols"), "");
  ASSERT_EQ(R.Rows.size(), Awkward.size() + 1);
  EXPECT_EQ(R.Rows[0], (std::vector<std::string>{"ID", "Text", "Amount", "Data"}));
  // Numbers are number cells, read back in the file's own notation.
  for (size_t I = 0; I < Awkward.size(); ++I)
    EXPECT_EQ(R.Rows[I + 1], (std::vector<std::string>{std::to_string(I + 1), Awkward[I], Amount(I), ""}));
}

TEST_F(GridExportTest, WordDocumentReadsBackAsTable) {
  Grid->GetFont()->SetName("DejaVu Serif");
  TKxDBGridWordExport E(nullptr);
  E.SetGrid(Grid.get());
  E.SetWordFormat(20);
  E.SetFileName(Dir.File("out.docx"));
  ASSERT_TRUE(E.ExportGrid());
  TReadBack R = ReadBack("docx", Dir.File("out.docx"));
  // The document is a zip package, and these three parts are all it may contain.
  EXPECT_EQ(R.Fact("parts"), "[Content_Types].xml _rels/.rels word/document.xml");
  EXPECT_EQ(R.Fact("orientation"), "portrait");
  EXPECT_EQ(R.Fact("font"), "DejaVu Serif");
  // Only the start of the paragraph is compared; what follows "Date " is left open.
  EXPECT_EQ(R.Fact("paragraph").rfind("Date ", 0), 0u);
  ASSERT_EQ(R.Rows.size(), Awkward.size() + 1);
  EXPECT_EQ(R.Rows[0], (std::vector<std::string>{"ID", "Text", "Amount", "Data"}));
  for (size_t I = 0; I < Awkward.size(); ++I) {
    // A line break inside a cell is a break in the document, whatever its form.
    const std::string Text = StringReplace(Awkward[I], "\r\n", "\n", {rfReplaceAll});
    // The formula-like texts come back unchanged: the apostrophe belongs to delimited text only.
    EXPECT_EQ(R.Rows[I + 1], (std::vector<std::string>{std::to_string(I + 1), Text, Amount(I), ""}));
  }
  EXPECT_NE(ReadBack("docx", Dir.File("out.docx")).Fact("orientation"), "landscape");
  // A changed setting takes effect at the next export, which replaces the file.
  E.SetOrientation(woLandscape);
  ASSERT_TRUE(E.ExportGrid());
  EXPECT_EQ(ReadBack("docx", Dir.File("out.docx")).Fact("orientation"), "landscape");
}

TEST_F(GridExportTest, OfficeExportersRefuseWhatNeedsARunningApplication) {
  TKxDBGridWordExport W(nullptr);
  TKxDBGridExcelExport X(nullptr);
  for (TKxDBGridOfficeExport* E : std::initializer_list<TKxDBGridOfficeExport*>{&W, &X}) {
    E->SetGrid(Grid.get());
    E->SetFileName(Dir.File("doc"));
    // Each setting is tried alone: Visible is set back before Close is changed, so the second
    // error can only come from scNever.
    E->SetVisible(true);
    EXPECT_THROW(E->ExportGrid(), EKxExportDBGridException);
    E->SetVisible(false);
    E->SetClose(scNever);
    EXPECT_THROW(E->ExportGrid(), EKxExportDBGridException);
    // The refusal comes before anything is written.
    EXPECT_FALSE(Exists(Dir.File("doc")));
  }
  // A refused number leaves the property as it was, here at its default of 18. The accepted range
  // is 16 to 23.
  EXPECT_THROW(W.SetWordFormat(24), EKxExportDBGridException);
  EXPECT_EQ(W.GetWordFormat(), 18);
}

// ---------------------------------------------------------------------------
// The common procedure
// ---------------------------------------------------------------------------

TEST_F(GridExportTest, EveryExporterReportsProgressAndStopsWhenAsked) {
  const Integer N = Integer(Awkward.size());
  auto Make = [](Integer Which) -> std::unique_ptr<TKxCustomDBGridExport> {
    switch (Which) {
      case 0: return std::make_unique<TKxDBGridCSVExport>(nullptr);
      case 1: return std::make_unique<TKxDBGridHTMLExport>(nullptr);
      case 2: return std::make_unique<TKxDBGridXMLExport>(nullptr);
      case 3: return std::make_unique<TKxDBGridExcelExport>(nullptr);
      default: return std::make_unique<TKxDBGridWordExport>(nullptr);
    }
  };
  for (Integer Which = 0; Which < 5; ++Which) {
    SCOPED_TRACE(Which);
    auto E = Make(Which);
    E->SetGrid(Grid.get());
    E->SetFileName(Dir.File("out"));
    std::vector<std::vector<Cardinal>> Seen;
    E->OnProgress = TKxExportProgressEvent(
        [&](TObject*, Cardinal Min, Cardinal Max, Cardinal Pos, const String& Text, bool& Continue) {
          EXPECT_EQ(Text, E->GetCaption());
          Seen.push_back({Min, Max, Pos});
          // Asking to stop at position 2 ends the run there, but one closing call still reports
          // the maximum. With 11 records the positions seen are 0, 1, 2 and 11.
          Continue = Pos < 2;
        });
    // The export walks through the whole table, so the cursor is put on a record in the middle to
    // show that it returns there.
    Data->SetRecNoValue(5);
    // A stop asked for by the handler counts as success, not as a failed export.
    ASSERT_TRUE(E->ExportGrid());
    EXPECT_EQ(Seen, (std::vector<std::vector<Cardinal>>{{0, Cardinal(N), 0}, {0, Cardinal(N), 1},
                                                        {0, Cardinal(N), 2}, {0, Cardinal(N), Cardinal(N)}}));
    EXPECT_EQ(Data->RecNo(), 5);
  }
  TKxDBGridCSVExport E(nullptr);
  E.SetGrid(Grid.get());
  E.OnProgress = TKxExportProgressEvent(
      [](TObject*, Cardinal, Cardinal, Cardinal Pos, const String&, bool& Continue) { Continue = Pos < 2; });
  E.SetFileName(Dir.File("out.csv"));
  ASSERT_TRUE(E.ExportGrid());
  // The header and two records: what was written before the stop is saved.
  EXPECT_EQ(ReadBack("csv", Dir.File("out.csv"), "\t").Rows.size(), 3u);
}

TEST_F(GridExportTest, MissingGridOrDataSetIsAnError) {
  TKxDBGridHTMLExport E(nullptr);
  // The message is compared as well, which EXPECT_THROW alone cannot do.
  try {
    E.ExportGrid();
    FAIL();
  } catch (EKxExportDBGridException& X) {
    EXPECT_EQ(X.Message(), "No grid is assigned to the exporter");
  }
  // The setup is completed step by step: no grid, a grid without a source, a source without a
  // dataset. Each gap raises although the exporter is still silent.
  TDBGrid Bare(nullptr);
  E.SetGrid(&Bare);
  EXPECT_THROW(E.ExportGrid(), EKxExportDBGridException);
  TDataSource Empty(nullptr);
  Bare.SetDataSource(&Empty);
  EXPECT_THROW(E.ExportGrid(), EKxExportDBGridException);
  // A closed dataset is an export error, reported like the others.
  Bare.SetDataSource(Source.get());
  // From here on the setup is complete and only the table is closed. A silent exporter then
  // returns false, calls OnException once and leaves no file; a loud one raises.
  Data->Close();
  Integer Reported = 0;
  E.OnException = TNotifyEvent([&](TObject*) { ++Reported; });
  E.SetFileName(Dir.File("out.html"));
  EXPECT_FALSE(E.ExportGrid());
  EXPECT_EQ(Reported, 1);
  EXPECT_NE(E.GetLastExceptionMessage(), "");
  EXPECT_FALSE(Exists(Dir.File("out.html")));
  E.SetSilent(false);
  EXPECT_THROW(E.ExportGrid(), Exception);
  // A grid that goes away is let go.
  {
    auto Gone = std::make_unique<TDBGrid>(nullptr);
    E.SetGrid(Gone.get());
  }
  EXPECT_EQ(E.GetGrid(), nullptr);
}

TEST_F(GridExportTest, FailingValueKeepsTheOldFile) {
  TField* Text = Data->FieldByName("Text");
  // The handler fails for the record with ID 7 only, so there are good records before and after
  // it. It is consulted because UseFieldGetText is switched on below.
  Text->SetOnGetText(TFieldGetTextEvent([](TField* F, String& S, bool) {
    if (F->AsString() == "=1+1") throw EConvertError("cannot show this value");
    S = F->AsString();
  }));
  WriteFile(Dir.File("out.csv"), "old");
  TKxDBGridCSVExport E(nullptr);
  E.SetGrid(Grid.get());
  E.SetUseFieldGetText(true);
  E.SetFileName(Dir.File("out.csv"));

  // Loud: the error that occurred stops the export.
  E.SetSilent(false);
  try {
    E.ExportGrid();
    FAIL();
  } catch (EConvertError& X) {
    EXPECT_EQ(X.Message(), "cannot show this value");
  }
  // The message is recorded also when the error is passed on to the caller.
  EXPECT_EQ(E.GetLastExceptionMessage(), "cannot show this value");
  EXPECT_EQ(ReadFile(Dir.File("out.csv")), "old");

  // Silent: reported, the other records still visited (all but the failing
  // one, after the header), but nothing saved.
  E.SetSilent(true);
  Integer Reported = 0;
  E.OnException = TNotifyEvent([&](TObject*) { ++Reported; });
  EXPECT_FALSE(E.ExportGrid());
  EXPECT_EQ(Reported, 1);
  // One header line and 10 of the 11 records make 11 lines, the same number as there are texts.
  EXPECT_EQ(E.Document()->Count(), Integer(Awkward.size()));
  EXPECT_EQ(ReadFile(Dir.File("out.csv")), "old");
}

TEST_F(GridExportTest, FailingSaveRaisesEvenWhenSilent) {
  for (auto* E : std::initializer_list<TKxCustomDBGridExport*>{new TKxDBGridCSVExport(nullptr),
                                                               new TKxDBGridXMLExport(nullptr),
                                                               new TKxDBGridExcelExport(nullptr),
                                                               new TKxDBGridWordExport(nullptr)}) {
    // Takes ownership of this round's exporter, so it is deleted when the round ends.
    std::unique_ptr<TKxCustomDBGridExport> Owner(E);
    SCOPED_TRACE(E->ClassName());
    E->SetGrid(Grid.get());
    // The folder "missing" does not exist, so the file cannot be created. Unlike a failing value,
    // this raises without SetSilent(false), as does the empty file name below.
    E->SetFileName(Dir.File("missing/out"));
    EXPECT_THROW(E->ExportGrid(), EKxExportDBGridException);
    EXPECT_NE(E->GetLastExceptionMessage().find("missing/out"), String::npos);
    E->SetFileName("");
    EXPECT_THROW(E->ExportGrid(), EKxExportDBGridException);
  }
}

TEST_F(GridExportTest, ColumnsAreCollectedInGridOrder) {
  TKxDBGridCSVExport E(nullptr);
  E.SetGrid(Grid.get());
  E.SetFileName(Dir.File("out.csv"));
  // The column list is filled by the export, so it has to run before the list is read.
  ASSERT_TRUE(E.ExportGrid());
  struct Want {
    const char* Caption;
    bool Visible, Exportable;
  };
  // Hidden columns are listed too, marked as not exportable. Data is visible but, being a blob,
  // not exportable either; in the CSV it still has its caption and an empty value.
  const std::vector<Want> Wanted = {
      {"ID", true, true}, {"Text", true, true}, {"Secret", false, false}, {"Amount", true, true}, {"Data", true, false}};
  ASSERT_EQ(E.ColumnCount(), 5);
  for (size_t I = 0; I < Wanted.size(); ++I) {
    const TRecordColumn& R = E.RecordColumns()[I];
    EXPECT_EQ(R.ColumnName, Wanted[I].Caption);
    EXPECT_EQ(R.Visible, Wanted[I].Visible);
    EXPECT_EQ(R.Exportable, Wanted[I].Exportable);
    EXPECT_EQ(R.Field, Data->Fields()->Fields(Integer(I)));
  }
}

}  // namespace

TEST(GridExportRoutines, ColumnLetters) {
  // The letters count from 1 and have no zero, so the length changes after Z and ZZ: 26 is Z and
  // 27 is AA; 702 is 26 * 26 + 26, thus ZZ, and 703 is AAA.
  const std::vector<std::pair<Integer, String>> Cases = {{1, "A"},   {26, "Z"},  {27, "AA"},  {28, "AB"},
                                                         {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
  for (const auto& [N, Letters] : Cases) EXPECT_EQ(TKxDBGridExcelExport::IndexFieldToExcel(N), Letters) << N;
}

TEST(GridExportRoutines, WordTableFormatIdentifiers) {
  Integer V = 0;
  // Names are matched without regard to case. The value is 15 plus the digit in the name: Grid1 is
  // 16 and Grid8 is 23, while Grid9 is unknown.
  EXPECT_TRUE(WordGridFormatIdentToInt("WDTABLEFORMATGRID1", V));
  EXPECT_EQ(V, 16);
  EXPECT_TRUE(WordGridFormatIdentToInt("wdTableFormatGrid8", V));
  EXPECT_EQ(V, 23);
  EXPECT_FALSE(WordGridFormatIdentToInt("wdTableFormatGrid9", V));
  String S;
  EXPECT_TRUE(IntToWordGridFormatIdent(18, S));
  EXPECT_EQ(S, "wdTableFormatGrid3");
  // 15 and 24 lie just outside the range at either end.
  EXPECT_FALSE(IntToWordGridFormatIdent(15, S));
  EXPECT_FALSE(IntToWordGridFormatIdent(24, S));
  std::vector<String> All;
  GetWordGridFormatValues([&](const String& Name) { All.push_back(Name); });
  ASSERT_EQ(All.size(), 8u);
  EXPECT_EQ(All.front(), "wdTableFormatGrid1");

  // The unit teaches streaming the names while it runs.
  InitializeUnit("KxDBGridExport");
  // Streaming finds the routine through this registration, which exists only between
  // InitializeUnit and FinalizeUnit. The component must therefore be written and converted before
  // the unit is finalized.
  EXPECT_EQ(FindIdentToInt(TypeInfoWordGridFormat()), &WordGridFormatIdentToInt);
  TKxDBGridWordExport E(nullptr);
  E.SetWordFormat(19);
  TMemoryStream Binary;
  Binary.WriteComponent(&E);
  // Writing leaves the stream at its end; the conversion reads from the current position, so it is
  // set back first.
  Binary.SetPosition(0);
  TStringStream Text("");
  ObjectBinaryToText(&Binary, &Text);
  EXPECT_NE(Text.DataString().find("WordFormat = wdTableFormatGrid4"), String::npos) << Text.DataString();
  FinalizeUnit("KxDBGridExport");
  EXPECT_EQ(FindIdentToInt(TypeInfoWordGridFormat()), nullptr);
}
