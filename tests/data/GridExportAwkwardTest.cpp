// A table of awkward values through every grid exporter, read back by
// Python's own readers: each format gives back what it was handed, or the
// export refuses with an error that names the character and writes nothing.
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

// A text and how it stands in delimited text (a spreadsheet would run the
// formula-like ones).
struct TText {
  String Value, InCsv;
};
const std::vector<TText> Texts = {
    {"plain", "plain"},
    {"say \"hi\", 'ok'", "say \"hi\", 'ok'"},
    {"a,b;c|d e\tf", "a,b;c|d e\tf"},
    {"line1\nline2", "line1\nline2"},
    {"cr\r\nlf\rend", "cr\r\nlf\rend"},
    {"=1+1", "'=1+1"},
    {"+SUM(A1:A2)", "'+SUM(A1:A2)"},
    {"-2+3", "'-2+3"},
    {"@cmd", "'@cmd"},
    {"-12.5", "-12.5"},
    {"_x000D_ stays _x005f_", "_x000D_ stays _x005f_"},
    {"<b>&amp;</b>", "<b>&amp;</b>"},
    {"Grüße 日本語 ✓ 😀 \xEF\xBF\xBD", "Grüße 日本語 ✓ 😀 \xEF\xBF\xBD"},
    {"  padded  ", "  padded  "},
    {"del \x7F nel \xC2\x85", "del \x7F nel \xC2\x85"},
};

TDateTime MomentAt(Word Y, Word M, Word D, Word H = 0, Word N = 0, Word S = 0) {
  return EncodeDate(Y, M, D) + EncodeTime(H, N, S, 0);
}
// With their ISO text: how a workbook reader shows them.
const std::vector<std::pair<TDateTime, String>> Dates = {
    {EncodeDate(1800, 1, 1), "1800-01-01"},
    {MomentAt(1899, 12, 30, 12), "1899-12-30 12:00:00"},
    {EncodeDate(1900, 1, 1), "1900-01-01"},
    {MomentAt(1900, 2, 28, 23, 59, 59), "1900-02-28 23:59:59"},
    {EncodeDate(1900, 3, 1), "1900-03-01"},
    {MomentAt(1970, 1, 1, 6, 30), "1970-01-01 06:30:00"},
    {EncodeDate(2100, 12, 31), "2100-12-31"},
};
const std::vector<Int64> Bigs = {12345, (Int64(1) << 53) + 1, -(Int64(1) << 53) - 1, INT64_MAX, INT64_MIN};

class GridExportAwkwardTest : public TGridExportFixture {
 protected:
  void SetUp() override {
    TGridExportFixture::SetUp();
    Open({{"ID", ftInteger, 0}, {"Text", ftString, 200}, {"Note", ftMemo, 0}, {"Code", ftString, 20},
          {"When", ftDateTime, 0}, {"Big", ftLargeint, 0}});
    for (size_t I = 0; I < Texts.size(); ++I)
      Data->AppendRecord({Integer(I + 1), Texts[I].Value, Texts[(I + 1) % Texts.size()].Value,
                          "c" + IntToStr(Integer(I)), Variant(Dates[I % Dates.size()].first).AsDateTime(),
                          Variant(Bigs[I % Bigs.size()])});
    // Two columns under one caption, one without a caption.
    Grid->Columns()->Items(1)->Title()->SetCaption("Value");
    Grid->Columns()->Items(2)->Title()->SetCaption("Value");
    Grid->Columns()->Items(3)->Title()->SetCaption("");
  }
  // What a record holds, as the text exports write it (the workbook: dates
  // in ISO form).
  std::vector<std::string> Expected(Integer RecNo, bool Csv, bool Workbook) {
    Data->SetRecNoValue(RecNo);
    const size_t I = size_t(RecNo - 1);
    auto Text = [&](const char* Name, size_t K) {
      if (K >= Texts.size()) return std::string(Data->FieldByName(Name)->AsString());
      return std::string(Csv ? Texts[K].InCsv : Texts[K].Value);
    };
    return {std::to_string(RecNo),
            Text("Text", I < Texts.size() ? I : Texts.size()),
            Text("Note", I < Texts.size() ? (I + 1) % Texts.size() : Texts.size()),
            Data->FieldByName("Code")->AsString(),
            Workbook ? Dates[I % Dates.size()].second : VarToStr(Data->FieldByName("When")->Value()),
            IntToStr(Bigs[I % Bigs.size()])};
  }
};

TEST_F(GridExportAwkwardTest, EveryFormatReadsBackWhatItWasHanded) {
  const Integer N = Data->RecordCount();
  const std::vector<std::string> Captions = {"ID", "Value", "Value", "", "When", "Big"};
  {
    auto E = Exporter<TKxDBGridCSVExport>("out.csv");
    E->SetExportSeparator(esComma);
    E->SetQuoteEveryTime(false);
    ASSERT_TRUE(E->ExportGrid()) << E->GetLastExceptionMessage();
    TReadBack R = ReadBack("csv", Dir.File("out.csv"), ",");
    ASSERT_EQ(R.Rows.size(), size_t(N + 1));
    EXPECT_EQ(R.Rows[0], Captions);
    for (Integer I = 1; I <= N; ++I) {
      std::vector<std::string> Want = Expected(I, true, false);
      Want.push_back("");  // the separator after the last value
      EXPECT_EQ(R.Rows[size_t(I)], Want) << "record " << I;
    }
  }
  {
    ASSERT_TRUE(Exporter<TKxDBGridHTMLExport>("out.html")->ExportGrid());
    TReadBack R = ReadBack("html", Dir.File("out.html"));
    ASSERT_EQ(R.Rows.size(), size_t(N + 1));
    EXPECT_EQ(R.Rows[0], Captions);
    for (Integer I = 1; I <= N; ++I) EXPECT_EQ(R.Rows[size_t(I)], Expected(I, false, false)) << "record " << I;
  }
  {
    ASSERT_TRUE(Exporter<TKxDBGridXMLExport>("out.xml")->ExportGrid());
    TReadBack R = ReadBack("xml", Dir.File("out.xml"));
    // Each column its own attribute: a repeated caption is numbered, an
    // empty one takes the field's name.
    const std::vector<std::string> Names = {"ID", "Value", "Value_2", "Code", "When", "Big"};
    std::vector<std::string> Fields;
    for (const auto& F : R.Facts)
      if (F.rfind("#field ", 0) == 0) Fields.push_back(F.substr(7, F.find(' ', 7) - 7));
    EXPECT_EQ(Fields, Names);
    ASSERT_EQ(R.Rows.size(), size_t(N));
    for (Integer I = 1; I <= N; ++I) {
      std::vector<std::string> Want = Expected(I, false, false);
      for (size_t K = 0; K < Want.size(); ++K) Want[K] = Names[K] + "=" + Want[K];
      EXPECT_EQ(R.Rows[size_t(I - 1)], Want) << "record " << I;
    }
  }
  {
    ASSERT_TRUE(Exporter<TKxDBGridExcelExport>("out.xlsx")->ExportGrid());
    TReadBack R = ReadBack("xlsx", Dir.File("out.xlsx"));
    EXPECT_EQ(R.Fact("formulas"), "0");
    ASSERT_EQ(R.Rows.size(), size_t(N + 1));
    EXPECT_EQ(R.Rows[0], Captions);
    for (Integer I = 1; I <= N; ++I) EXPECT_EQ(R.Rows[size_t(I)], Expected(I, false, true)) << "record " << I;
  }
  {
    ASSERT_TRUE(Exporter<TKxDBGridWordExport>("out.docx")->ExportGrid());
    TReadBack R = ReadBack("docx", Dir.File("out.docx"));
    ASSERT_EQ(R.Rows.size(), size_t(N + 1));
    for (Integer I = 1; I <= N; ++I) {
      std::vector<std::string> Want = Expected(I, false, false);
      // A line break is a break in the document, whatever its form.
      for (auto& W : Want) W = StringReplace(StringReplace(W, "\r\n", "\n", {rfReplaceAll}), "\r", "\n", {rfReplaceAll});
      EXPECT_EQ(R.Rows[size_t(I)], Want) << "record " << I;
    }
  }
}

// Characters a format cannot hold: the formats with an escape for them read
// them back; the others refuse, name the character and write no file.
TEST_F(GridExportAwkwardTest, CharactersAFormatCannotHoldAreRefused) {
  struct TCase {
    String Value, Code;
    bool HtmlHolds;
  };
  const std::vector<TCase> Cases = {{"bell\x07", "U+0007", true},
                                    {String("nul\0mid", 7), "U+0000", false},
                                    {"\xEF\xBF\xBE non-character", "U+FFFE", true},
                                    {"\x1B[31m \x0B \x0C", "U+001B", true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Code);
    Data->Last();
    Data->Edit();
    Data->FieldByName("Note")->SetAsString(C.Value);
    Data->Post();
    ASSERT_EQ(Data->FieldByName("Note")->AsString(), C.Value);
    const Integer Last = Data->RecordCount();
    auto Refused = [&](TKxCustomDBGridExport& E, const char* File) {
      std::remove(Dir.File(File).c_str());
      EXPECT_FALSE(E.ExportGrid()) << File;
      EXPECT_NE(E.GetLastExceptionMessage().find(C.Code), String::npos) << E.GetLastExceptionMessage();
      EXPECT_NE(E.GetLastExceptionMessage().find("record " + IntToStr(Last)), String::npos);
      EXPECT_FALSE(Exists(Dir.File(File))) << File;
    };
    Refused(*Exporter<TKxDBGridXMLExport>("out.xml"), "out.xml");
    Refused(*Exporter<TKxDBGridWordExport>("out.docx"), "out.docx");
    auto Html = Exporter<TKxDBGridHTMLExport>("out.html");
    if (C.HtmlHolds) {
      ASSERT_TRUE(Html->ExportGrid());
      EXPECT_EQ(ReadBack("html", Dir.File("out.html")).Rows.back()[2], C.Value);
    } else {
      Refused(*Html, "out.html");
    }
    ASSERT_TRUE(Exporter<TKxDBGridExcelExport>("out.xlsx")->ExportGrid());
    EXPECT_EQ(ReadBack("xlsx", Dir.File("out.xlsx")).Rows.back()[2], C.Value);
    ASSERT_TRUE(Exporter<TKxDBGridCSVExport>("out.csv")->ExportGrid());
    EXPECT_EQ(ReadBack("csv", Dir.File("out.csv"), "\t").Rows.back()[2], C.Value);
  }
  // Loud: the error itself.
  auto E = Exporter<TKxDBGridXMLExport>("out.xml");
  E->SetSilent(false);
  EXPECT_THROW(E->ExportGrid(), EKxExportDBGridException);
  // A caption is checked like a value.
  Grid->Columns()->Items(0)->Title()->SetCaption("I\x01" "D");
  EXPECT_FALSE(Exporter<TKxDBGridXMLExport>("out.xml")->ExportGrid());
}

// Captions become attribute names: a namespace-aware reader with the older
// name rules (expat) must read them as they were given.
TEST_F(GridExportAwkwardTest, XmlAttributeNamesReadBackAsTheCaptions) {
  const std::vector<String> Captions = {"x:y", "xmlns", "Grüße 日本", "😀 _x0041_", "1st", "Big"};
  for (size_t I = 0; I < Captions.size(); ++I) Grid->Columns()->Items(Integer(I))->Title()->SetCaption(Captions[I]);
  ASSERT_TRUE(Exporter<TKxDBGridXMLExport>("out.xml")->ExportGrid());
  TReadBack R = ReadBack("xml", Dir.File("out.xml"));
  ASSERT_FALSE(R.Rows.empty());
  ASSERT_EQ(R.Rows[0].size(), Captions.size());
  for (size_t I = 0; I < Captions.size(); ++I)
    EXPECT_EQ(R.Rows[0][I].substr(0, Captions[I].size() + 1), Captions[I] + "=");
}

// Numbers a workbook cannot hold (its 16 digits of the largest double round
// beyond it; it keeps no denormals) are text cells with all their digits.
TEST(GridExportWorkbookNumbers, NumbersBeyondTheWorkbooksRangeAreText) {
  InitializeUnit("KxDBGridExport");
  TTempDir Dir;
  TKxMemoryData Data(nullptr);
  Data.FieldDefs()->Add("N", ftFloat);
  Data.Open();
  const std::vector<Double> Values = {-1.7976931348623157e308, 4.9406564584124654e-324, 1e308, 9.99e307, -0.5};
  for (Double V : Values) Data.AppendRecord({V});
  TDataSource Source(nullptr);
  Source.SetDataSet(&Data);
  TDBGrid Grid(nullptr);
  Grid.SetDataSource(&Source);
  TKxDBGridExcelExport E(nullptr);
  E.SetGrid(&Grid);
  E.SetFileName(Dir.File("out.xlsx"));
  ASSERT_TRUE(E.ExportGrid());
  TReadBack R = ReadBack("xlsx", Dir.File("out.xlsx"));
  ASSERT_EQ(R.Rows.size(), Values.size() + 1);
  for (size_t I = 0; I < 3; ++I) EXPECT_EQ(R.Rows[I + 1][0], FloatToStr(Values[I])) << "as text";
  EXPECT_EQ(std::stod(R.Rows[4][0]), 9.99e307) << "a number";
  EXPECT_EQ(R.Rows[5][0], "-0.5");
  FinalizeUnit("KxDBGridExport");
}

// The guard against formulas looks at the text written, also when a number
// field's OnGetText makes it.
TEST_F(GridExportAwkwardTest, FormulaGuardFollowsTheTextNotTheFieldType) {
  Data->FieldByName("ID")->SetOnGetText(TFieldGetTextEvent([](TField* F, String& S, bool) {
    S = F->AsInteger() == 1 ? String("=HYPERLINK(\"http://x\")") : "-" + F->AsString();
  }));
  auto E = Exporter<TKxDBGridCSVExport>("out.csv");
  E->SetUseFieldGetText(true);
  E->SetExportSeparator(esComma);
  ASSERT_TRUE(E->ExportGrid());
  TReadBack R = ReadBack("csv", Dir.File("out.csv"), ",");
  ASSERT_GT(R.Rows.size(), 2u);
  EXPECT_EQ(R.Rows[1][0], "'=HYPERLINK(\"http://x\")");
  EXPECT_EQ(R.Rows[2][0], "-2") << "a negative number is no formula";
}

}  // namespace
