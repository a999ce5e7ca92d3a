// Cells at the edges of what the delimited text and the workbook hold:
// texts a spreadsheet would run, texts at the workbook's cell limit, and
// the value kinds a workbook types (booleans, times, empty values).
#include <memory>

#include "DataTestSupport.h"
#include "ExportReadBack.h"
#include "GridExportFixture.h"
#include "KxDBGridExport.h"
#include "KxMemoryDataset.h"
#include "SysUtils.h"
#include "Units.h"

using namespace kx;
using namespace kxtest;

namespace {

class GridExportCellTest : public TGridExportFixture {
 protected:
  void Open(const std::vector<std::pair<String, TFieldType>>& Fields) {
    std::vector<TFieldSpec> Specs;
    for (const auto& [Name, Type] : Fields) Specs.emplace_back(Name, Type, Type == ftString ? 100 : 0);
    TGridExportFixture::Open(Specs);
  }
};

// A spreadsheet strips a leading tab or carriage return and then runs what
// follows; such texts get the apostrophe too, and plain texts keep theirs.
TEST_F(GridExportCellTest, FormulaGuardCoversEveryLeadingCharacterASpreadsheetRuns) {
  const std::vector<std::pair<String, String>> Cases = {
      {"=1+1", "'=1+1"},   {"+49 30", "'+49 30"}, {"-", "'-"},         {"@x", "'@x"},
      {"\t=1+1", "'\t=1+1"}, {"\r=1+1", "'\r=1+1"}, {"-7", "-7"},       {"+1.5e3", "+1.5e3"},
      {"a=1", "a=1"},       {" x", " x"},           {"'=quoted", "'=quoted"}};
  Open({{"T", ftString}});
  for (const auto& C : Cases) Data->AppendRecord({C.first});
  auto E = Exporter<TKxDBGridCSVExport>("out.csv");
  E->SetExportSeparator(esComma);
  E->SetQuoteEveryTime(false);
  ASSERT_TRUE(E->ExportGrid());
  TReadBack R = ReadBack("csv", Dir.File("out.csv"), ",");
  ASSERT_EQ(R.Rows.size(), Cases.size() + 1);
  for (size_t I = 0; I < Cases.size(); ++I) EXPECT_EQ(R.Rows[I + 1][0], Cases[I].second) << I;
}

// A workbook cell holds at most 32767 characters (not bytes): a text of
// that length is written whole; a longer one, also one that grows beyond it
// through the escapes of its control characters, refuses the export with
// an error that names the column and record, silent or not, and leaves no
// file.
TEST_F(GridExportCellTest, WorkbookCellLimitRefusesLongerTextsClearly) {
  Open({{"M", ftMemo}});
  const String Wide = String(32766, 'x') + "\xE2\x9C\x93";  // 32767 characters, 32769 bytes
  Data->AppendRecord({Wide});
  ASSERT_TRUE(Exporter<TKxDBGridExcelExport>("out.xlsx")->ExportGrid());
  TReadBack R = ReadBack("xlsx", Dir.File("out.xlsx"));
  ASSERT_EQ(R.Rows.size(), 2u);
  EXPECT_EQ(R.Rows[1][0], Wide);

  for (const String& Long : {String(32768, 'y'), String(32761, 'z') + "\x01"}) {
    Data->Last();
    Data->Edit();
    Data->FieldByName("M")->SetAsString(Long);
    Data->Post();
    auto E = Exporter<TKxDBGridExcelExport>("long.xlsx");
    EXPECT_FALSE(E->ExportGrid());
    EXPECT_NE(E->GetLastExceptionMessage().find("record 1"), String::npos) << E->GetLastExceptionMessage();
    EXPECT_NE(E->GetLastExceptionMessage().find("32767"), String::npos) << E->GetLastExceptionMessage();
    EXPECT_FALSE(Exists(Dir.File("long.xlsx")));
    E->SetSilent(false);
    EXPECT_THROW(E->ExportGrid(), EKxExportDBGridException);
  }
}

// Booleans are boolean cells, a time field's value a time of day, a null
// value an empty cell, a memo its whole text.
TEST_F(GridExportCellTest, WorkbookTypesBooleansTimesAndEmptyValues) {
  Open({{"B", ftBoolean}, {"T", ftTime}, {"M", ftMemo}, {"S", ftString}});
  Data->AppendRecord({true, EncodeTime(13, 5, 9, 0), String("memo\nlines"), Variant()});
  Data->AppendRecord({false, Variant(), Variant(), String("x")});
  ASSERT_TRUE(Exporter<TKxDBGridExcelExport>("out.xlsx")->ExportGrid());
  TReadBack R = ReadBack("xlsx", Dir.File("out.xlsx"));
  ASSERT_EQ(R.Rows.size(), 3u);
  EXPECT_EQ(R.Rows[1], (std::vector<std::string>{"TRUE", "13:05:09", "memo\nlines", ""}));
  EXPECT_EQ(R.Rows[2], (std::vector<std::string>{"FALSE", "", "", "x"}));
}

// A decimal (BCD) field carries more digits than a workbook's numbers (doubles)
// hold: such a value is a text cell with all its digits, others stay
// numbers.
TEST_F(GridExportCellTest, WorkbookKeepsEveryDigitOfDecimalValues) {
  Open({{"C", ftBCD}});
  for (const char* V : {"922337203685477.5807", "-123456789012.3456", "1.25"}) {
    Data->Append();
    Data->FieldByName("C")->SetAsString(V);
    Data->Post();
  }
  ASSERT_TRUE(Exporter<TKxDBGridExcelExport>("out.xlsx")->ExportGrid());
  TReadBack R = ReadBack("xlsx", Dir.File("out.xlsx"));
  ASSERT_EQ(R.Rows.size(), 4u);
  EXPECT_EQ(R.Rows[1][0], "922337203685477.5807");
  EXPECT_EQ(R.Rows[2][0], "-123456789012.3456");
  EXPECT_EQ(R.Rows[3][0], "1.25");
}

}  // namespace
