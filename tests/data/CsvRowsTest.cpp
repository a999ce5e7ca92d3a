// Rows of the CSV format: parsing, column access and editing, dirty bits,
// date and time texts and the backup ring.
#include <set>

#include "DataTestSupport.h"
#include "KxCsvData.h"
#include "SysUtils.h"

using namespace kx;

namespace {
// Parses a line with quote awareness on and reads each column back through GetCsvRowItem, so the
// tests compare values as a caller would get them.
std::vector<String> Items(const String& Line, bool BackslashEscape = false, Char Sep = ',') {
  TKxCsvRow Row;
  StringToCsvRow(Line, Sep, &Row, true, BackslashEscape);
  std::vector<String> Result;
  for (Integer I = 0; I < Row.ColumnCount; ++I) Result.push_back(GetCsvRowItem(&Row, I));
  return Result;
}
}  // namespace

// Lines as other CSV writers produce them: quoted values with separators,
// doubled quotes, empty fields, blanks around values.
TEST(CsvRows, ParsesQuotedAndEmptyFields) {
  struct Case {
    String Line;
    std::vector<String> Expected;
  };
  // Quotes are part of the value: outer and doubled quotes come back as written, and only the
  // blanks around a value are trimmed. An empty line has one empty column, and ",," has three.
  const Case Cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"", {""}},
      {",,", {"", "", ""}},
      {"1,\"Smith, John\",x", {"1", "\"Smith, John\"", "x"}},
      {"\"He said \"\"hi\"\"\",2", {"\"He said \"\"hi\"\"\"", "2"}},
      {"\"\",\"\"\"\"", {"\"\"", "\"\"\"\""}},
      {"  a , b\t,c ", {"a", "b", "c"}},
      {"\"a,\"\"b,\"\"\",c", {"\"a,\"\"b,\"\"\"", "c"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    EXPECT_EQ(Items(C.Line), C.Expected);
  }
  // A backslash escapes a quote inside quotes only in backslash mode.
  EXPECT_EQ(Items("\"a\\\",b\",c", true), (std::vector<String>{"\"a\\\",b\"", "c"}));
  // Here the quote after the backslash closes the value, so the next comma splits. The quote after
  // b then opens a new quoted stretch that hides the last comma, which leaves two columns.
  EXPECT_EQ(Items("\"a\\\",b\",c", false), (std::vector<String>{"\"a\\\"", "b\",c"}));
  // Other separators; quotes are plain characters without quote awareness.
  EXPECT_EQ(Items("x;\"y;z\"", false, ';'), (std::vector<String>{"x", "\"y;z\""}));
  TKxCsvRow Plain;
  StringToCsvRow("\"a,b\"", ',', &Plain, false, false);
  EXPECT_EQ(Plain.ColumnCount, 2);
}

TEST(CsvRows, ColumnAndLengthLimits) {
  TKxCsvRow Row;
  // 119 separators make 120 columns, the most a row can hold. One more throws before the row is
  // changed.
  String Cols120 = String(119, ',');
  StringToCsvRow(Cols120, ',', &Row, true, false);
  EXPECT_EQ(Row.ColumnCount, 120);
  EXPECT_THROW(StringToCsvRow(Cols120 + ",", ',', &Row, true, false), ERangeError);
  EXPECT_EQ(Row.ColumnCount, 120);  // unchanged after the refusal
  // 2047 characters is the longest line accepted.
  StringToCsvRow(String(2047, 'x'), ',', &Row, true, false);
  EXPECT_EQ(Row.Text.size(), 2047u);
  EXPECT_THROW(StringToCsvRow(String(2048, 'x'), ',', &Row, true, false), ERangeError);

  // An index that a row could have but this one lacks reads as empty. An index outside the
  // possible range gives the error text instead of throwing.
  EXPECT_EQ(GetCsvRowItem(&Row, 5), "");
  EXPECT_EQ(GetCsvRowItem(&Row, 121), RsErrorRowItem);
  EXPECT_EQ(GetCsvRowItem(&Row, -1), RsErrorRowItem);
}

TEST(CsvRows, SetItemMovesLaterColumnsAndKeepsDirtyBits) {
  TKxCsvRow Row;
  StringToCsvRow("a,bb,c,d", ',', &Row, true, false);
  // The bit is set on a column behind the edited one, to show that it moves with its column.
  // "longer" is four characters longer than "bb", so the start of "c" goes from 5 to 9 and the bit
  // has to survive that change.
  CsvRowSetDirtyBit(&Row, 2);
  EXPECT_TRUE(Row.Dirty);
  SetCsvRowItem(&Row, 1, "longer");
  EXPECT_EQ(Row.Text, "a,longer,c,d");
  EXPECT_EQ(GetCsvRowItem(&Row, 2), "c");
  EXPECT_EQ(GetCsvRowItem(&Row, 3), "d");
  EXPECT_TRUE(CsvRowGetDirtyBit(&Row, 2));
  // Setting an item does not mark it dirty; the caller does that.
  EXPECT_FALSE(CsvRowGetDirtyBit(&Row, 1));
  SetCsvRowItem(&Row, 3, "");
  EXPECT_EQ(Row.Text, "a,longer,c,");
  SetCsvRowItem(&Row, 0, "");
  EXPECT_EQ(Row.Text, ",longer,c,");
  EXPECT_EQ(GetCsvRowItem(&Row, 2), "c");
  // A column the text does not reach is left alone.
  SetCsvRowItem(&Row, 4, "x");
  EXPECT_EQ(Row.Text, ",longer,c,");

  TKxCsvRow Copy;
  StringToCsvRow("1,2,3,4", ',', &Copy, true, false);
  // Copies column 1 from Row to Copy and takes at most 3 characters, so "longer" arrives as "lon".
  EXPECT_TRUE(CsvRowItemCopy(&Row, &Copy, 1, 3));
  EXPECT_EQ(Copy.Text, "1,lon,3,4");
}

TEST(CsvRows, EditsThatWouldOverflowTheLineAreRefused) {
  TKxCsvRow Row;
  StringToCsvRow("a,b", ',', &Row, true, false);
  // The limit applies to the whole line: ",b" adds two characters, so a value of the full length
  // is refused and the row stays as it was. Two characters less fits exactly.
  EXPECT_THROW(SetCsvRowItem(&Row, 0, String(KxCsvMaxLineLength, 'x')), EKxCsvDataSetError);
  EXPECT_EQ(Row.Text, "a,b");
  SetCsvRowItem(&Row, 0, String(KxCsvMaxLineLength - 2, 'x'));
  EXPECT_EQ(Row.Text.size(), size_t(KxCsvMaxLineLength));
}

TEST(CsvRows, PaddingAddsEmptyColumns) {
  TKxCsvRow Row;
  StringToCsvRow("a", ';', &Row, true, false);
  // Going from one column to three appends two separators. They must be the row's own separator,
  // or later edits would not find the columns.
  CsvRowPadColumns(&Row, 3, ';');
  EXPECT_EQ(Row.Text, "a;;");
  EXPECT_EQ(Row.ColumnCount, 3);
  SetCsvRowItem(&Row, 2, "z");
  EXPECT_EQ(Row.Text, "a;;z");
  EXPECT_THROW(CsvRowPadColumns(&Row, KxCsvMaxColumns + 1, ';'), ERangeError);
}

TEST(CsvRows, MarkersAndDirtyBitsLeaveTheEndMarkerAlone) {
  TKxCsvRow Row;
  StringToCsvRow("ab,cd", ',', &Row, true, false);
  // A marker is the offset where a column starts: "cd" begins at 3. The slot after the last column
  // holds KxCsvEndMarker, and an impossible index or a null row gives -1.
  EXPECT_EQ(CsvRowGetColumnMarker(&Row, 1), 3);
  EXPECT_EQ(CsvRowGetColumnMarker(&Row, 2), KxCsvEndMarker);
  EXPECT_EQ(CsvRowGetColumnMarker(&Row, 120), -1);
  EXPECT_EQ(CsvRowGetColumnMarker(nullptr, 0), -1);
  EXPECT_FALSE(CsvRowGetDirtyBit(&Row, 2));
  // Clearing a bit at the end marker must not alter it, since its value tells where the row's
  // columns stop.
  CsvRowClearDirtyBit(&Row, 2);
  EXPECT_EQ(CsvRowGetColumnMarker(&Row, 2), KxCsvEndMarker);
  CsvRowSetDirtyBit(&Row, 1);
  // Moving a marker keeps the column's dirty bit, and reading the marker leaves the bit out.
  CsvRowSetColumnMarker(&Row, 1, 4);
  EXPECT_EQ(CsvRowGetColumnMarker(&Row, 1), 4);
  EXPECT_TRUE(CsvRowGetDirtyBit(&Row, 1));
  CsvRowClearDirtyBit(&Row, 1);
  EXPECT_FALSE(CsvRowGetDirtyBit(&Row, 1));
  CsvRowSetDirtyBit(&Row, 200);  // ignored
  EXPECT_FALSE(CsvRowGetDirtyBit(nullptr, 0));
}

TEST(CsvRows, IsoDateAndTimeTexts) {
  const TDateTime May6 = EncodeDate(2004, 5, 6);
  struct Case {
    String Text;
    TDateTime Expected;
  };
  // Any text that does not parse gives 0, even when its date part is good, as with "24:00". Date
  // parts may be split by '-' or '/', time parts by ':' or '-'. One extra character after the
  // seconds is tolerated, two are not. 1899-12-31 would be day 1, so the 0 shows that it is
  // refused.
  const Case DateTimes[] = {
      {"2004-05-06 07:08:09", May6 + EncodeTime(7, 8, 9, 0)},
      {"2004/05/06", May6},
      {"2004-05-06 07-08", May6 + EncodeTime(7, 8, 0, 0)},
      {"2004-05-06 07:08:09Z", May6 + EncodeTime(7, 8, 9, 0)},
      {"2004-05-06 07:08:09ZZ", 0},
      {"2004-02-30", 0},
      {"1899-12-31", 0},
      {"2004-13-01", 0},
      {"2004-05", 0},
      {"2004.05.06", 0},
      {"2004-05-06 24:00", 0},
      {"", 0},
  };
  for (const Case& C : DateTimes) {
    SCOPED_TRACE(C.Text);
    EXPECT_DOUBLE_EQ(KxIsoDateTimeStrToDateTime(C.Text), C.Expected);
  }
  EXPECT_DOUBLE_EQ(KxIsoDateStrToDate("2004-05-06"), May6);
  // The same tolerance holds for a date alone: one trailing character passes, two do not.
  EXPECT_DOUBLE_EQ(KxIsoDateStrToDate("2004-05-06 1"), 0);
  EXPECT_DOUBLE_EQ(KxIsoDateStrToDate("2004-05-06X"), May6);
  EXPECT_DOUBLE_EQ(KxIsoTimeStrToTime("07:08:09"), EncodeTime(7, 8, 9, 0));
  EXPECT_DOUBLE_EQ(KxIsoTimeStrToTime("07:08:09Z"), EncodeTime(7, 8, 9, 0));
  // A failed time gives -1 and not 0, because 0 is midnight. The hour needs two digits, but
  // minutes and seconds may be left out.
  EXPECT_DOUBLE_EQ(KxIsoTimeStrToTime("07:08:09ZZ"), -1);
  EXPECT_DOUBLE_EQ(KxIsoTimeStrToTime("07"), EncodeTime(7, 0, 0, 0));
  EXPECT_DOUBLE_EQ(KxIsoTimeStrToTime(""), -1);
  EXPECT_DOUBLE_EQ(KxIsoTimeStrToTime("7:08"), -1);

  const TDateTime T = May6 + EncodeTime(7, 8, 9, 0);
  EXPECT_EQ(KxDateTimeIsoStr(T), "2004-05-06 07:08:09");
  EXPECT_EQ(KxDateIsoStr(T), "2004-05-06");
  EXPECT_EQ(KxTimeIsoStr(T), "07:08:09");
}

TEST(CsvRows, HexTimeStamps) {
  const TDateTime T = EncodeDate(2004, 1, 1) + EncodeTime(12, 0, 0, 0);
  const String Hex = DateTimeToTimeTHex(T, 0);
  // The seconds since 1970 in hex: noon on 2004-01-01 is 1072958400, which is 3FF40BC0.
  EXPECT_EQ(Hex, "3FF40BC0");
  EXPECT_NEAR(TimeTHexToDateTime(Hex, 0), T, 1e-9);
  // A correction written is undone by the same correction read.
  EXPECT_NEAR(TimeTHexToDateTime(DateTimeToTimeTHex(T, 3600), 3600), T, 1e-9);
  // A zero stamp and unreadable hex both give 0, so a caller cannot tell them apart.
  EXPECT_EQ(TimeTHexToDateTime("00000000", 0), 0);
  EXPECT_EQ(TimeTHexToDateTime("nothex", 0), 0);
  // A time before 1970 cannot be written and gives an empty text. One second after the start gives
  // 1, padded to eight digits.
  EXPECT_EQ(DateTimeToTimeTHex(EncodeDate(1960, 1, 1), 0), "");
  EXPECT_EQ(DateTimeToTimeTHex(UnixDateDelta + 1.0 / SecsPerDay, 0), "00000001");
}

TEST(CsvRows, BackupRingKeepsOneFreeSlot) {
  kxtest::TTempDir Dir;
  const String File = Dir.File("table.csv");
  // The table file does not exist yet, so there is nothing to copy.
  EXPECT_FALSE(KxCsvBackupPreviousFiles(File, 3));
  kxtest::WriteFile(File, "v0");
  auto Present = [&] {
    std::set<int> S;
    // Looks one slot beyond the ring of three, so a backup written past its end would show up.
    for (int I = 0; I < 4; ++I)
      if (kxtest::Exists(Dir.File("Backup/table.csv." + std::to_string(I) + ".bak"))) S.insert(I);
    return S;
  };
  // After each copy the slot that comes next is free, and that gap shows where the following
  // backup goes. Step 2 fills slot 2 and leaves 0 free; step 3 fills 0 and leaves 1 free. A ring
  // of three therefore keeps two backups once it has gone round.
  const std::vector<std::set<int>> Expected = {{0}, {0, 1}, {1, 2}, {2, 0}, {0, 1}};
  for (size_t Step = 0; Step < Expected.size(); ++Step) {
    kxtest::WriteFile(File, "v" + std::to_string(Step));
    EXPECT_TRUE(KxCsvBackupPreviousFiles(File, 3));
    EXPECT_EQ(Present(), Expected[Step]) << "step " << Step;
  }
  // The newest backup holds the file as it was copied.
  EXPECT_EQ(kxtest::ReadFile(Dir.File("Backup/table.csv.1.bak")), "v4");
  // A ring of no slots makes no backup, even though the file exists.
  EXPECT_FALSE(KxCsvBackupPreviousFiles(File, 0));
}

TEST(CsvRows, RowListOwnsRowsAndKeepsTagsByPosition) {
  TKxCsvRows Rows;
  Rows.AddRowStr("a,1", ',');
  Rows.AddRowStr("b,2", ',');
  EXPECT_EQ(Rows.GetARowItem(1, 0), "b");
  Rows.SetARowItem(0, 1, "10");
  EXPECT_EQ(Rows.GetRowStr(0), "a,10");
  Rows.SetRowStr(1, "c,\"3,4\"", ',');
  EXPECT_EQ(Rows.GetARowItem(1, 1), "\"3,4\"");
  // With two rows the valid indexes are 0 and 1. Rows outside the list throw, while tags outside
  // it are ignored or read as 0.
  EXPECT_THROW(Rows.GetRowPtr(2), EKxCsvDataSetError);
  EXPECT_THROW(Rows.GetRowPtr(-1), EKxCsvDataSetError);

  int Data = 0;
  Rows.SetUserTag(1, 42);
  Rows.SetUserData(0, &Data);
  Rows.SetUserTag(5, 1);  // outside the list: ignored
  EXPECT_EQ(Rows.GetUserTag(1), 42);
  EXPECT_EQ(Rows.GetUserData(0), &Data);
  EXPECT_EQ(Rows.GetUserTag(5), 0);
  Rows.DeleteRow(0);
  EXPECT_EQ(Rows.Count(), 1);
  // Position 1 still answers 42 although only one row is left, and the remaining row, once at 1,
  // now sits at 0 with that position's data. Code that deletes rows has to move the tags itself if
  // they belong to the rows.
  EXPECT_EQ(Rows.GetUserTag(1), 42);  // tags stay with the position
  EXPECT_EQ(Rows.GetUserData(0), &Data);

  TKxCsvColumns Columns;
  // The column's last member is null, so the search by name has to cope with that and report no
  // match.
  Columns.AddColumn(new TKxCsvColumn{kcsvString, false, 0, nullptr});
  EXPECT_EQ(Columns.FindByName("x"), nullptr);
  EXPECT_EQ(Columns.Count(), 1);
}
