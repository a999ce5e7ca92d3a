// The text of the CSV dataset's text, number and date fields: AsString gives
// what the value's own conversion gives, whatever form the cell has and under
// other separators and date formats; and a large file (read into storage of
// its own) loads whole, with or without a byte order mark.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "DataTestSupport.h"
#include "KxCsvData.h"
#include "SysUtils.h"

using namespace kx;

namespace {

class CsvFieldTextTest : public ::testing::Test {
 protected:
  kxtest::TTempDir Dir;
  TFormatSettings Saved = FormatSettings;
  void TearDown() override { FormatSettings = Saved; }
};

}  // namespace

TEST_F(CsvFieldTextTest, NumbersAndDatesReadAsTheirValuesConvert) {
  // Cells that already read as the conversion writes them, and cells that
  // do not (signs, zeros, exponents, too many digits, invalid dates).
  const char* Ints[] = {"0", "-0", "007", "-12", "123456789", "2147483647", "+5", " 42 ", "1x", "-"};
  const char* Floats[] = {"0",      "-0",      "0.5",     "0.50",  "-0.5",         "10",
                          "1.",     ".5",      "0.0001",  "0.00001", "123456789012345", "1234567890123456",
                          "1e3",    "-1.25",   "00.5",    "3.14159265358979", "100", "7.0"};
  const char* Dates[] = {"2021-03-04", "2020-02-29", "2021-02-29", "1899-12-31", "2021/03/04", "2021-3-04", "1900-01-01",
                         "3999-12-31"};
  // Texts of a five-byte field: cut to it, not inside a character.
  const char* Texts[] = {"abcdef", "abc\xC3\xA9z", "ab\xC3\xA9\xC3\xA9", "\"q,x\"", " spaced ", "\"\"", "x"};
  String Text = "I:%,F:&,D:/,S:$5\n";
  const size_t Rows = std::max({std::size(Ints), std::size(Floats), std::size(Dates), std::size(Texts)});
  for (size_t R = 0; R < Rows; ++R) {
    Text += R < std::size(Ints) ? Ints[R] : "";
    Text += ',';
    Text += R < std::size(Floats) ? Floats[R] : "";
    Text += ',';
    Text += R < std::size(Dates) ? Dates[R] : "";
    Text += ',';
    Text += R < std::size(Texts) ? Texts[R] : "";
    Text += '\n';
  }
  kxtest::WriteFile(Dir.File("values.csv"), Text);
  struct TSettings {
    Char Decimal, DateSep;
    const char* DateFormat;
  } const Settings[] = {{'.', '-', "yyyy-mm-dd"}, {',', '/', "d/m/yy"}, {',', '.', "dd/mm/yyyy"},
                        {'.', '-', "ddddd"},      {'.', '/', "yyyy mmm dd"}, {'.', '/', "'on' d/m/yyyy"}};
  for (const TSettings& S : Settings) {
    FormatSettings.DecimalSeparator = S.Decimal;
    FormatSettings.DateSeparator = S.DateSep;
    FormatSettings.ShortDateFormat = S.DateFormat;
    TKxCsvDataSet Ds(nullptr);
    Ds.SetFileName(Dir.File("values.csv"));
    Ds.SetSavesChanges(false);
    Ds.Open();
    TField* I = Ds.FieldByName("I");
    TField* F = Ds.FieldByName("F");
    TField* D = Ds.FieldByName("D");
    TField* T = Ds.FieldByName("S");
    size_t Row = 0;
    for (Ds.First(); !Ds.Eof(); Ds.Next(), ++Row) {
      const String Where = String("row ") + std::to_string(Row) + " as " + S.DateFormat;
      EXPECT_EQ(I->AsString(), I->IsNull() ? String() : IntToStr(I->AsInteger())) << Where;
      EXPECT_EQ(F->AsString(), F->IsNull() ? String() : FloatToStr(F->AsFloat())) << Where;
      EXPECT_EQ(D->AsString(), D->IsNull() ? String() : DateToStr(D->AsDateTime())) << Where;
      EXPECT_EQ(T->AsString(), VarToStr(T->Value())) << Where;
    }
    EXPECT_EQ(Row, Rows);
  }
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.DateSeparator = '/';
  FormatSettings.ShortDateFormat = "d/m/yy";
  TKxCsvDataSet Ds(nullptr);
  Ds.SetFileName(Dir.File("values.csv"));
  Ds.SetSavesChanges(false);
  Ds.Open();
  EXPECT_EQ(Ds.FieldByName("F")->AsString(), "0");
  EXPECT_EQ(Ds.FieldByName("D")->AsString(), "4/3/21");
  EXPECT_EQ(Ds.FieldByName("S")->AsString(), "abcde");
  Ds.Next();
  Ds.Next();
  EXPECT_EQ(Ds.FieldByName("F")->AsString(), "0,5");
  EXPECT_EQ(Ds.FieldByName("D")->AsString(), "") << "not a date";
  EXPECT_EQ(Ds.FieldByName("S")->AsString(), "ab\xC3\xA9");
}

TEST_F(CsvFieldTextTest, LargeFileLoadsWholeWithOrWithoutByteOrderMark) {
  // Well above the size from which the file gets storage of its own.
  constexpr Integer Rows = 60000;
  String Body;
  for (Integer R = 0; R < Rows; ++R) Body += IntToStr(R) + ",name " + IntToStr(R * 7) + "\n";
  for (const bool Bom : {false, true}) {
    kxtest::WriteFile(Dir.File("big.csv"), String(Bom ? "\xEF\xBB\xBF" : "") + "ID:%,Name\n" + Body);
    TKxCsvDataSet Ds(nullptr);
    Ds.SetFileName(Dir.File("big.csv"));
    Ds.SetSavesChanges(false);
    Ds.Open();
    EXPECT_EQ(Ds.RecordCount(), Rows);
    EXPECT_EQ(Ds.FieldByName("ID")->AsInteger(), 0) << "the header is read past the mark";
    Ds.Last();
    EXPECT_EQ(Ds.FieldByName("ID")->AsString(), IntToStr(Rows - 1));
    EXPECT_EQ(Ds.FieldByName("Name")->AsString(), "name " + IntToStr((Rows - 1) * 7));
  }
}

TEST(CsvScanRowTest, SeparatorsAndQuotesAnywhereInALongRow) {
  const struct {
    String Row;
    bool QuoteAware;
    std::vector<Word> Starts;  // where each column starts
  } Cases[] = {
      {"0123456789abcde,fghijklmnopqrstu,v", true, {0, 16, 33}},
      {"aaaaaaaaaaaaaaaaaaaa,\"b,c\",dddddddddddddddddddd", true, {0, 21, 27}},
      {"aaaaaaaaaaaaaaaaaaaa,\"b,c\",dddddddddddddddddddd", false, {0, 21, 24, 27}},
      {"\"x\"" + String(30, 'y') + ",z", true, {0, 34}},
      {String(16, ','), true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"", true, {0}},
  };
  for (const auto& C : Cases) {
    Word Markers[KxCsvMaxColumns + 1];
    const Integer Count = CsvScanRow(C.Row, ',', C.QuoteAware, false, Markers);
    EXPECT_EQ(std::vector<Word>(Markers, Markers + Count), C.Starts) << C.Row;
  }
  EXPECT_THROW(CsvScanRow(String(KxCsvMaxColumns + 20, ','), ',', true, false, nullptr), ERangeError);
}
