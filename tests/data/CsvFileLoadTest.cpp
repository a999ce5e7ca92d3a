// Loading a CSV file in one pass: every row lands in order whatever the
// file's first lines suggest about the rest, and a bad line stops the open
// cleanly.
#include "DataTestSupport.h"
#include "KxCsvData.h"
#include "SysUtils.h"

using namespace kx;

namespace {

// Long lines first (the first 64 KB look like few rows), then many short
// ones; special lines and empty lines between them.
String MixedFile(Integer LongRows, Integer ShortRows) {
  String Text = "ID:%,Name,Pad\n";
  for (Integer R = 0; R < LongRows; ++R) Text += IntToStr(R) + ",long," + String(400, char('a' + R % 26)) + "\n";
  Text += ">>note one\n\n";
  for (Integer R = LongRows; R < LongRows + ShortRows; ++R) Text += IntToStr(R) + ",short,\r\n";
  Text += ">>note two";
  return Text;
}

TEST(CsvFileLoad, RowsBeyondTheFirstLinesEstimateAllLoadInOrder) {
  kxtest::TTempDir Dir;
  constexpr Integer LongRows = 200, ShortRows = 30000;
  kxtest::WriteFile(Dir.File("mixed.csv"), MixedFile(LongRows, ShortRows));
  TKxCsvDataSet Ds(nullptr);
  std::vector<std::pair<Integer, String>> Special;
  Ds.SetOnSpecialData(
      TKxCsvOnSpecialData([&](TObject*, Integer Index, const String& Line) { Special.emplace_back(Index, Line); }));
  Ds.SetFileName(Dir.File("mixed.csv"));
  Ds.SetSavesChanges(false);
  Ds.Open();
  EXPECT_EQ(Ds.RecordCount(), LongRows + ShortRows);
  const std::vector<std::pair<Integer, String>> WantSpecial{{LongRows + 1, ">>note one"},
                                                            {LongRows + ShortRows + 3, ">>note two"}};
  EXPECT_EQ(Special, WantSpecial);
  TField* Id = Ds.FieldByName("ID");
  TField* Name = Ds.FieldByName("Name");
  Integer Want = 0, Wrong = 0;
  for (Ds.First(); !Ds.Eof(); Ds.Next(), ++Want)
    if (Id->AsInteger() != Want || Name->AsString() != (Want < LongRows ? "long" : "short")) ++Wrong;
  EXPECT_EQ(Want, LongRows + ShortRows);
  EXPECT_EQ(Wrong, 0);
}

TEST(CsvFileLoad, ALineTooLongStopsTheOpenAndTheNextOpenStartsClean) {
  kxtest::TTempDir Dir;
  String Text = "ID:%,Name\n";
  for (Integer R = 0; R < 5000; ++R) Text += IntToStr(R) + ",x\n";
  kxtest::WriteFile(Dir.File("bad.csv"), Text + "1," + String(KxCsvMaxLineLength + 10, 'y') + "\n7,z\n");
  kxtest::WriteFile(Dir.File("good.csv"), Text);
  TKxCsvDataSet Ds(nullptr);
  Ds.SetSavesChanges(false);
  Ds.SetFileName(Dir.File("bad.csv"));
  EXPECT_THROW(Ds.Open(), EKxCsvDataSetError);
  EXPECT_FALSE(Ds.Active());
  Ds.SetFileName(Dir.File("good.csv"));
  Ds.Open();
  EXPECT_EQ(Ds.RecordCount(), 5000);
  Ds.Last();
  EXPECT_EQ(Ds.FieldByName("ID")->AsInteger(), 4999);
}

}  // namespace
