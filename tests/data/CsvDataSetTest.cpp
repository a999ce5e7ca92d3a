// The CSV dataset: files from other writers, the header and its type
// suffixes, reading and writing every column kind, editing, keys, sorting,
// filters, searching, copying and the backup ring.
#include <memory>

#include "DataTestSupport.h"
#include "KxCsvData.h"
#include "KxMemoryDataset.h"
#include "SysUtils.h"

using namespace kx;
using kxtest::ReadFile;
using kxtest::WriteFile;

namespace {

// Each test gets a fresh fixture. Ds is declared after Dir, and members are destroyed in reverse
// order, so the dataset is gone before the object for the directory that holds its files.
class CsvDataSetTest : public ::testing::Test {
 protected:
  kxtest::TTempDir Dir;
  std::unique_ptr<TKxCsvDataSet> Ds = std::make_unique<TKxCsvDataSet>(nullptr);

  // A dataset over a new file with the given contents.
  TKxCsvDataSet* OpenText(const String& Name, const String& Content, const String& FieldDef = String()) {
    WriteFile(Dir.File(Name), Content);
    Ds->SetFileName(Dir.File(Name));
    // An empty FieldDef leaves the dataset's definition as it was; if none was ever set, the
    // fields come from the header line.
    if (!FieldDef.empty()) Ds->SetCsvFieldDef(FieldDef);
    Ds->Open();
    return Ds.get();
  }
  // Reopens the dataset on its file.
  void Reopen() {
    // Close writes a changed table to its file, so Reopen tests the writing and the reading
    // together.
    Ds->Close();
    Ds->Open();
  }
  // A null field reads as "" here, so this helper cannot tell null from empty text; tests that
  // care ask IsNull as well.
  String Cell(const String& Field) { return Ds->FieldByName(Field)->AsString(); }
};

}  // namespace

TEST_F(CsvDataSetTest, ReadsAFileOfAnotherWriter) {
  Ds->SetFileName(kxtest::DataFile("other_tool.csv"));
  // The mark after ':' gives the column type: '%' makes ID an integer and '&' makes Amount a
  // float. Name and Comment carry no mark and hold text.
  Ds->SetCsvFieldDef("ID:%,Name,Comment,Amount:&");
  // The input is a data file used in place, not a copy in Dir, so saving is switched off to keep
  // it as it is.
  Ds->SetSavesChanges(false);
  Ds->Open();
  EXPECT_EQ(Ds->RecordCount(), 4);  // the empty line is no row
  EXPECT_EQ(Ds->FieldByName("ID")->AsInteger(), 1);
  EXPECT_EQ(Cell("Comment"), "Likes \"quotes\", commas");
  EXPECT_DOUBLE_EQ(Ds->FieldByName("Amount")->AsFloat(), 12.5);
  Ds->Next();
  EXPECT_EQ(Cell("Name"), "Bob");
  EXPECT_TRUE(Ds->FieldByName("Comment")->IsNull());
  EXPECT_TRUE(Ds->FieldByName("Amount")->IsNull());
  Ds->Next();
  EXPECT_EQ(Cell("Name"), "Carol, Jr.");
  EXPECT_EQ(Cell("Comment"), "");
  EXPECT_DOUBLE_EQ(Ds->FieldByName("Amount")->AsFloat(), -0.25);
  Ds->Next();
  EXPECT_EQ(Cell("Name"), "Dave");
  EXPECT_DOUBLE_EQ(Ds->FieldByName("Amount")->AsFloat(), 1000.0);
}

TEST_F(CsvDataSetTest, HeaderTypeSuffixesDefineTheFields) {
  Ds->SetFileName(kxtest::DataFile("typed_header.csv"));
  Ds->SetExtendedHeaderInfo(true);
  Ds->SetSavesChanges(false);
  Ds->Open();
  // No definition was set, so this string was taken from the header line of the file. The table
  // below pairs its marks with the field types they must produce.
  EXPECT_EQ(Ds->GetCsvFieldDef(), "ID:%,Name:$20,Price:&,Active:!,Stamp:@,Day:/,At:*,Hex:#");
  const std::vector<std::pair<String, TFieldType>> Types = {
      {"ID", ftInteger}, {"Name", ftString}, {"Price", ftFloat}, {"Active", ftBoolean},
      {"Stamp", ftDateTime}, {"Day", ftDate}, {"At", ftTime}, {"Hex", ftDateTime}};
  for (auto& [Name, Type] : Types) EXPECT_EQ(Ds->FieldByName(Name)->DataType(), Type) << Name;
  EXPECT_EQ(Ds->FieldByName("Name")->Size(), 20);

  const TDateTime May6 = EncodeDate(2004, 5, 6);
  EXPECT_EQ(Ds->FieldByName("ID")->AsInteger(), 7);
  EXPECT_DOUBLE_EQ(Ds->FieldByName("Price")->AsFloat(), 3.75);
  EXPECT_TRUE(Ds->FieldByName("Active")->AsBoolean());
  // Date values count in days, so the tolerance of 1e-8 is a little under one millisecond (86400 s
  // * 1e-8 = 0.00086 s).
  EXPECT_NEAR(Ds->FieldByName("Stamp")->AsDateTime(), May6 + EncodeTime(7, 8, 9, 0), 1e-8);
  EXPECT_NEAR(Ds->FieldByName("Day")->AsDateTime(), May6, 1e-8);
  EXPECT_NEAR(Ds->FieldByName("At")->AsDateTime(), EncodeTime(7, 8, 9, 0), 1e-8);
  // Half a day added to 1 January 2004 means noon.
  EXPECT_NEAR(Ds->FieldByName("Hex")->AsDateTime(), EncodeDate(2004, 1, 1) + 0.5, 1e-8);
  Ds->Next();
  EXPECT_FALSE(Ds->FieldByName("Active")->AsBoolean());
  EXPECT_TRUE(Ds->FieldByName("Stamp")->IsNull());
  Ds->Next();
  EXPECT_EQ(Cell("Name"), "Quoted");
  EXPECT_TRUE(Ds->FieldByName("Active")->AsBoolean());  // any non-zero integer
  EXPECT_NEAR(Ds->FieldByName("Stamp")->AsDateTime(), May6, 1e-8);
  // A cell that cannot be converted gives a null field, not an exception, so one bad value does
  // not stop the file from being read.
  EXPECT_TRUE(Ds->FieldByName("Day")->IsNull());  // 30 February
  EXPECT_TRUE(Ds->FieldByName("At")->IsNull());
  EXPECT_TRUE(Ds->FieldByName("Hex")->IsNull());
}

TEST_F(CsvDataSetTest, DefinitionErrors) {
  struct Case {
    String Def;
    String Fragment;
  };
  // Only the first 20 characters of the message are looked for, so the rest of its wording may
  // differ from case to case. '+' and '9' are no type marks, and ",:%" has an item whose name is
  // empty.
  const Case Cases[] = {{"A,B:+", RsEInvalidFieldTypeCharacter.substr(0, 20)},
                        {"A,:%", RsEUnexpectedError},
                        {"A,B:9", RsEInvalidFieldTypeCharacter.substr(0, 20)}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Def);
    // Each case has its own dataset, so the state left by one failed open cannot influence the
    // next.
    TKxCsvDataSet D(nullptr);
    D.SetFileName(Dir.File("defs.csv"));
    D.SetCsvFieldDef(C.Def);
    try {
      D.Open();
      FAIL() << "opened";
    } catch (const EKxCsvDataSetError& E) {
      EXPECT_NE(E.Message().find(C.Fragment), String::npos) << E.Message();
    }
    EXPECT_FALSE(D.Active());
  }
  TKxCsvDataSet Sized(nullptr);
  Sized.SetFileName(Dir.File("sized.csv"));
  // A size is taken from "$20", while "Text" and the unreadable "$x" both fall back to 80. The
  // file does not exist: with a definition, a dataset opens empty without one.
  Sized.SetCsvFieldDef("A:$20,B:Text,C:$x");
  Sized.Open();
  EXPECT_EQ(Sized.FieldByName("A")->Size(), 20);
  EXPECT_EQ(Sized.FieldByName("B")->Size(), 80);
  EXPECT_EQ(Sized.FieldByName("C")->Size(), 80);
  TKxCsvDataSet Empty(nullptr);
  Empty.SetFileName(Dir.File("missing.csv"));
  EXPECT_THROW(Empty.Open(), EKxCsvDataSetError);  // no definition and no file
  TKxCsvDataSet NoName(nullptr);
  EXPECT_THROW(NoName.Open(), EAssertionFailed);
}

TEST_F(CsvDataSetTest, WritesWhatItReadsWhateverTheLocale) {
  const Char SavedDecimal = DecimalSeparator();
  // DecimalSeparator() refers to a setting outside the fixture, so it is saved first and put back
  // at the end. With ',' in force, a writer that followed the setting would turn 1235.5 into
  // "1235,5", which reads back as two cells.
  DecimalSeparator() = ',';
  OpenText("rt.csv", "", "ID:%,Name,Price:&,Flag:!,Stamp:@,Day:/,At:*,Hex:#,Zone:-");
  // The same correction is in force for writing and reading, so the check on Zone passes only if
  // the two directions cancel out.
  Ds->SetTimeZoneCorrection(3600);
  const TDateTime Stamp = EncodeDate(2021, 12, 31) + EncodeTime(23, 59, 58, 0);
  // Each name puts a different strain on the quoting: none, a separator, quotes, outer spaces, a
  // line break, a tab and no text at all.
  const std::vector<String> Names = {"plain", "a,b", "say \"hi\"", " padded ", "two\nlines", "tab\tin", ""};
  Ds->SetEnquoteBackslash(true);  // line breaks can be written only in backslash mode
  Integer Id = 0;
  for (const String& Name : Names) {
    Ds->Append();
    Ds->FieldByName("ID")->SetAsInteger(++Id);
    Ds->FieldByName("Name")->SetAsString(Name);
    Ds->FieldByName("Price")->SetAsFloat(1234.5 + Id);
    Ds->FieldByName("Flag")->SetAsBoolean(Id % 2 == 1);
    Ds->FieldByName("Stamp")->SetAsDateTime(Stamp);
    Ds->FieldByName("Day")->SetAsDateTime(EncodeDate(1999, 1, 2));
    Ds->FieldByName("At")->SetAsDateTime(EncodeTime(13, 14, 15, 0));
    Ds->FieldByName("Hex")->SetAsDateTime(Stamp);
    Ds->FieldByName("Zone")->SetAsDateTime(Stamp);
    Ds->Post();
  }
  Ds->Close();
  const String Written = ReadFile(Dir.File("rt.csv"));
  // The first row has Id 1, so its price is 1234.5 + 1 = 1235.5.
  EXPECT_NE(Written.find("1235.5"), String::npos) << Written;
  EXPECT_EQ(Written.find("1235,5"), String::npos);
  EXPECT_NE(Written.find("\"say \"\"hi\"\"\""), String::npos);
  // The line break is stored as a backslash and an 'n' inside the quotes, which keeps the row on
  // one line of the file.
  EXPECT_NE(Written.find("\"two\\nlines\""), String::npos);
  // True is written as -1. Flag is true for odd Ids, and the comma on both sides shows that the
  // whole cell is meant.
  EXPECT_NE(Written.find(",-1,"), String::npos);
  EXPECT_NE(Written.find("\r\n"), String::npos);

  Ds->Open();
  ASSERT_EQ(Ds->RecordCount(), Integer(Names.size()));
  Id = 0;
  for (const String& Name : Names) {
    SCOPED_TRACE(Name);
    ++Id;
    EXPECT_EQ(Ds->FieldByName("ID")->AsInteger(), Id);
    EXPECT_EQ(Cell("Name"), Name);
    EXPECT_DOUBLE_EQ(Ds->FieldByName("Price")->AsFloat(), 1234.5 + Id);
    EXPECT_EQ(Ds->FieldByName("Flag")->AsBoolean(), Id % 2 == 1);
    EXPECT_NEAR(Ds->FieldByName("Stamp")->AsDateTime(), Stamp, 1e-8);
    EXPECT_NEAR(Ds->FieldByName("Day")->AsDateTime(), EncodeDate(1999, 1, 2), 1e-8);
    EXPECT_NEAR(Ds->FieldByName("At")->AsDateTime(), EncodeTime(13, 14, 15, 0), 1e-8);
    EXPECT_NEAR(Ds->FieldByName("Hex")->AsDateTime(), Stamp, 1e-8);
    EXPECT_NEAR(Ds->FieldByName("Zone")->AsDateTime(), Stamp, 1e-8);
    Ds->Next();
  }
  // A table written again unchanged is byte for byte the same file.
  Ds->SetChanged(true);
  Ds->Close();
  EXPECT_EQ(ReadFile(Dir.File("rt.csv")), Written);
  DecimalSeparator() = SavedDecimal;
}

TEST_F(CsvDataSetTest, EnquotingControlCharactersAndBackslashes) {
  OpenText("ctl.csv", "", "Name");
  // The literal is split because a \x escape takes in every hex digit that follows: "\x01b" would
  // be read as one escape that includes the 'b'.
  const String Control = String("a\x01") + "b\"";
  Ds->Append();
  Ds->FieldByName("Name")->SetAsString(Control);
  Ds->Post();
  EXPECT_EQ(Cell("Name"), Control);  // kept inside the quotes
  EXPECT_FALSE(Ds->GetEnquoteBackslash());

  // Without backslash mode a line break cannot be written: posting refuses
  // it, in insert and in edit state, and nothing stored changes.
  Ds->Append();
  // Setting the field accepts the line break and the pending value can be read back; the refusal
  // comes only at Post. Cancel then drops the new row, which leaves the count at 1.
  Ds->FieldByName("Name")->SetAsString("c:\\x\ny");
  EXPECT_EQ(Cell("Name"), "c:\\x\ny");
  EXPECT_THROW(Ds->Post(), EKxCsvDataSetError);
  Ds->Cancel();
  EXPECT_EQ(Ds->RecordCount(), 1);
  Ds->First();
  Ds->Edit();
  // A lone carriage return is refused just as a line feed is.
  Ds->FieldByName("Name")->SetAsString("x\ry");
  EXPECT_THROW(Ds->Post(), EKxCsvDataSetError);
  Ds->Cancel();
  EXPECT_EQ(Cell("Name"), Control);
  EXPECT_FALSE(Ds->GetEnquoteBackslash());

  // The mode can be changed while the dataset is open, and it stays on for the Reopen below, so
  // the escaped row is also decoded with it.
  Ds->SetEnquoteBackslash(true);
  Ds->Append();
  Ds->FieldByName("Name")->SetAsString("c:\\x\ny");
  Ds->Post();
  // A backslash in backslash mode is doubled, the line break escaped.
  EXPECT_EQ(Ds->CurrentRowAsString(), "\"c:\\\\x\\ny\"");
  EXPECT_EQ(Cell("Name"), "c:\\x\ny");
  Reopen();
  EXPECT_EQ(Cell("Name"), Control);
  Ds->Next();
  EXPECT_EQ(Cell("Name"), "c:\\x\ny");
}

TEST_F(CsvDataSetTest, HeaderOrderMissingAndUnknownColumns) {
  // The separator must be set before the definition is given, because the definition itself is
  // split at it: here ';' parts the items, not ','.
  Ds->SetSeparator(';');
  OpenText("semi.csv", ReadFile(kxtest::DataFile("reordered_semicolon.csv")), "ID:%;Name;Amount:&;Extra");
  EXPECT_EQ(Ds->FieldByName("ID")->AsInteger(), 10);
  EXPECT_EQ(Cell("Name"), "a;b");
  EXPECT_DOUBLE_EQ(Ds->FieldByName("Amount")->AsFloat(), 1.5);
  EXPECT_TRUE(Ds->FieldByName("Extra")->IsNull());
  // Columns keep the order of the file, and a defined column that the file lacks, here Extra, is
  // added at the end.
  EXPECT_EQ(Ds->GetHeaderRow(), "Amount;Name;ID;Extra");
  Ds->Edit();
  Ds->FieldByName("Extra")->SetAsString("x");
  Ds->Post();
  // Close rewrites the whole file. The second row was never edited, yet it gets a closing
  // separator for the added column: "2.5;c;20" becomes "2.5;c;20;".
  Ds->Close();
  // The header names the columns in the order of the lines.
  EXPECT_EQ(ReadFile(Dir.File("semi.csv")), "Amount;Name;ID;Extra\r\n1.5;\"a;b\";10;x\r\n2.5;c;20;\r\n");
  Ds->Open();
  EXPECT_EQ(Cell("Extra"), "x");
  EXPECT_EQ(Ds->FieldByName("ID")->AsInteger(), 10);
  Ds->Close();

  // A column of the file that the definition lacks stops the open.
  TKxCsvDataSet Narrow(nullptr);
  Narrow.SetSeparator(';');
  Narrow.SetFileName(Dir.File("semi.csv"));
  Narrow.SetCsvFieldDef("ID:%;Name");
  try {
    Narrow.Open();
    FAIL();
  } catch (const EKxCsvDataSetError& E) {
    // The message must name the offending column. Amount is the first column in the file that
    // "ID:%;Name" does not define.
    EXPECT_NE(E.Message().find("Amount"), String::npos);
  }
  EXPECT_FALSE(Narrow.Active());

  // A header naming one column twice would leave a cell without a field,
  // lost or shifted on writing: the open is refused and the file kept.
  const String Twice = "A;B;A\r\n1;2;3\r\n";
  WriteFile(Dir.File("twice.csv"), Twice);
  TKxCsvDataSet Repeated(nullptr);
  Repeated.SetSeparator(';');
  Repeated.SetFileName(Dir.File("twice.csv"));
  Repeated.SetCsvFieldDef("A;B");
  try {
    Repeated.Open();
    FAIL();
  } catch (const EKxCsvDataSetError& E) {
    EXPECT_NE(E.Message().find("\"A\" is named more than once"), String::npos) << E.Message();
  }
  EXPECT_FALSE(Repeated.Active());
  // Closing after a refused open must not write anything, or the empty dataset would replace the
  // file.
  Repeated.Close();
  EXPECT_EQ(ReadFile(Dir.File("twice.csv")), Twice);

  // Without header validation the columns map by definition order.
  TKxCsvDataSet ByOrder(nullptr);
  ByOrder.SetSeparator(';');
  ByOrder.SetFileName(Dir.File("semi.csv"));
  ByOrder.SetCsvFieldDef("First;Second;Third;Fourth");
  ByOrder.SetValidateHeaderRow(false);
  ByOrder.Open();
  // The first row is 1.5;"a;b";10;x, so First takes 1.5 and Third takes 10, although the file's
  // header gives those columns other names.
  EXPECT_EQ(ByOrder.FieldByName("First")->AsString(), "1.5");
  EXPECT_EQ(ByOrder.FieldByName("Third")->AsString(), "10");
}

TEST_F(CsvDataSetTest, BadFilesAreRefusedAndLeftUntouched) {
  // "1," adds two characters to the filling, so this line is two over the limit.
  const String Long = "A,B\r\n1," + String(KxCsvMaxLineLength, 'x') + "\r\n";
  // N separators make N + 1 cells, so this row is one column too wide.
  const String Wide = "A\r\n" + String(KxCsvMaxColumns, ',') + "\r\n";
  for (const String& Content : {Long, Wide}) {
    WriteFile(Dir.File("bad.csv"), Content);
    TKxCsvDataSet D(nullptr);
    D.SetFileName(Dir.File("bad.csv"));
    D.SetCsvFieldDef(Content == Long ? "A,B" : "A");
    EXPECT_ANY_THROW(D.Open());
    EXPECT_FALSE(D.Active());
    // As the open failed, this Close has no rows to save and must leave the bad file exactly as it
    // was.
    D.Close();
    EXPECT_EQ(ReadFile(Dir.File("bad.csv")), Content);
  }
  // The longest line and the widest row that fit are read.
  TKxCsvDataSet Fits(nullptr);
  // "1," and KxCsvMaxLineLength - 2 letters come to exactly the limit, so this line must still be
  // accepted in full.
  WriteFile(Dir.File("fits.csv"), "A,B\n1," + String(KxCsvMaxLineLength - 2, 'y') + "\n");
  Fits.SetFileName(Dir.File("fits.csv"));
  Fits.SetCsvFieldDef("A,B:$3000");
  Fits.Open();
  EXPECT_EQ(Fits.FieldByName("B")->AsString().size(), size_t(KxCsvMaxLineLength - 2));
  // An edit that would overflow the line is refused; the row keeps its value.
  Fits.Edit();
  // The line is already full, and "123" in place of "1" would add two characters. This is refused
  // when the field is set, not at Post as a line break is.
  EXPECT_THROW(Fits.FieldByName("A")->SetAsString("123"), EKxCsvDataSetError);
  Fits.Cancel();
  EXPECT_EQ(Fits.FieldByName("A")->AsString(), "1");
}

TEST_F(CsvDataSetTest, RecNoBookmarksAndNavigation) {
  OpenText("nav.csv", "N\n1\n2\n3\n", "N:%");
  // RecNo counts from zero: 0 is the first of the three rows and 2 the last.
  EXPECT_EQ(Ds->RecNo(), 0);
  Ds->Last();
  EXPECT_EQ(Ds->RecNo(), 2);
  EXPECT_EQ(Ds->FieldByName("N")->AsInteger(), 3);
  Ds->SetRecNoValue(0);
  EXPECT_EQ(Ds->FieldByName("N")->AsInteger(), 1);
  // A row number past the end neither throws nor moves the cursor, which stays on row 0.
  Ds->SetRecNoValue(7);  // ignored
  EXPECT_EQ(Ds->RecNo(), 0);
  Ds->Next();
  const TBookmark B = Ds->GetBookmark();
  Ds->First();
  EXPECT_TRUE(Ds->BookmarkValid(B));
  Ds->GotoBookmark(B);
  EXPECT_EQ(Ds->FieldByName("N")->AsInteger(), 2);
  // An empty bookmark compares as lower than one that points to a row.
  EXPECT_EQ(Ds->CompareBookmarks(TBookmark(), B), -1);
  Integer Sum = 0;
  for (Ds->First(); !Ds->Eof(); Ds->Next()) Sum += Ds->FieldByName("N")->AsInteger();
  EXPECT_EQ(Sum, 6);
  // The backward walk takes off what the forward walk added (1 + 2 + 3), so a row skipped or
  // visited twice on the way back would leave a sum other than 0.
  for (Ds->Last(); !Ds->Bof(); Ds->Prior()) Sum -= Ds->FieldByName("N")->AsInteger();
  EXPECT_EQ(Sum, 0);
}

TEST_F(CsvDataSetTest, InsertDeleteAndShortRows) {
  OpenText("edit.csv", "A,B,C\n1\n2,x,y\n", "A:%,B,C");
  // Row 1 has only its first column: writing the third puts it in place.
  Ds->Edit();
  Ds->FieldByName("C")->SetAsString("z");
  Ds->Post();
  EXPECT_EQ(Ds->GetRowAsString(0), "1,,z");
  Ds->Next();
  // The cursor is on the second row, and Insert puts the new row in front of it, so the new row
  // becomes number 1 and the row "2,x,y" moves down.
  Ds->Insert();
  Ds->FieldByName("A")->SetAsInteger(9);
  Ds->Post();
  EXPECT_EQ(Ds->RecNo(), 1);
  // A row made by the dataset has all its columns from the start, unlike the loaded row "1", which
  // had one cell until it was edited.
  EXPECT_EQ(Ds->GetRowAsString(1), "9,,");
  // After the delete the cursor stands on the row that followed the deleted one.
  Ds->Delete();
  EXPECT_EQ(Ds->RecordCount(), 2);
  EXPECT_EQ(Ds->FieldByName("A")->AsInteger(), 2);
  EXPECT_TRUE(Ds->GetChanged());
  Ds->Close();
  EXPECT_EQ(ReadFile(Dir.File("edit.csv")), "A,B,C\r\n1,,z\r\n2,x,y\r\n");
}

TEST_F(CsvDataSetTest, EmptyCellsBooleansAndCalculatedFields) {
  OpenText("cells.csv", "S,I,B\n,,2\nx,5,0\n", "S,I:%,B:!");
  EXPECT_TRUE(Ds->FieldByName("S")->IsNull());
  EXPECT_EQ(Ds->FieldByName("S")->AsString(), "");
  EXPECT_TRUE(Ds->FieldByName("I")->IsNull());
  EXPECT_TRUE(Ds->FieldByName("B")->AsBoolean());
  Ds->Edit();
  // The cell already reads as true, but setting it replaces the 2 with the form the dataset
  // writes, -1.
  Ds->FieldByName("B")->SetAsBoolean(true);
  Ds->Post();
  EXPECT_EQ(Ds->GetRowAsString(0), ",,-1");
}

TEST_F(CsvDataSetTest, CalculatedFieldsBeyondTheFirstBytes) {
  WriteFile(Dir.File("calc.csv"), "N\n1\n2\n");
  Ds->SetFileName(Dir.File("calc.csv"));
  Ds->SetCsvFieldDef("N:%");
  // The field definitions are brought up to date before Open so that the field for N can be
  // created by hand beside the calculated ones.
  Ds->FieldDefs()->Update();
  for (TFieldDef* Def : {Ds->FieldDefs()->GetItem(0)}) Def->CreateField(Ds.get());
  std::vector<TField*> Calc;
  for (int I = 0; I < 3; ++I) {
    auto* F = new TStringField(Ds.get());
    F->SetFieldName("C" + IntToStr(I));
    // With three fields of 150 characters each, the values of C0 and C1 alone take up more than
    // 256 bytes, which puts C2 beyond them.
    F->SetSize(150);
    F->SetFieldKind(fkCalculated);
    F->SetDataSet(Ds.get());
    Calc.push_back(F);
  }
  // The value joins the field's name with the row's N, so a value in the wrong place or from the
  // wrong row shows: C2 on the row with N = 2 must give "C22".
  Ds->OnCalcFields = [&](TDataSet* D) {
    for (TField* F : Calc) F->SetAsString(F->FieldName() + D->FieldByName("N")->AsString());
  };
  Ds->Open();
  Ds->Last();
  EXPECT_EQ(Calc[2]->AsString(), "C22");  // its value lies beyond 256 bytes of the area
  EXPECT_EQ(Calc[0]->AsString(), "C02");
}

TEST_F(CsvDataSetTest, ChangedFilesAreWrittenWithBackups) {
  OpenText("bk.csv", "N\n1\n", "N:%");
  // A count of 3 is raised to 10, as the check after the loop shows.
  Ds->SetAutoBackupCount(3);
  Ds->Close();  // unchanged: nothing written
  EXPECT_EQ(ReadFile(Dir.File("bk.csv")), "N\n1\n");
  EXPECT_FALSE(kxtest::Exists(Dir.File("Backup")));
  Ds->Open();
  for (int Round = 2; Round <= 4; ++Round) {
    Ds->Append();
    Ds->FieldByName("N")->SetAsInteger(Round);
    Ds->Post();
    // Flush writes while the dataset stays open, and each write first puts the previous file
    // contents in the next backup slot. Rounds 2, 3 and 4 therefore fill slots 0, 1 and 2.
    Ds->Flush();
  }
  EXPECT_EQ(Ds->GetAutoBackupCount(), 10);
  EXPECT_FALSE(Ds->GetChanged());
  // Slot 0 holds the file as the test made it, with bare line feeds; the contents the dataset
  // wrote end their lines with CR LF.
  EXPECT_EQ(ReadFile(Dir.File("Backup/bk.csv.0.bak")), "N\n1\n");
  EXPECT_EQ(ReadFile(Dir.File("Backup/bk.csv.2.bak")), "N\r\n1\r\n2\r\n3\r\n");
  EXPECT_EQ(ReadFile(Dir.File("bk.csv")), "N\r\n1\r\n2\r\n3\r\n4\r\n");
  // Emptying the table removes the file; its last contents go to the ring.
  Ds->EmptyTable();
  EXPECT_FALSE(kxtest::Exists(Dir.File("bk.csv")));
  EXPECT_EQ(ReadFile(Dir.File("Backup/bk.csv.3.bak")), "N\r\n1\r\n2\r\n3\r\n4\r\n");
  EXPECT_EQ(Ds->RecordCount(), 0);
}

TEST_F(CsvDataSetTest, AFailedWriteIsReportedAndKeepsTheRows) {
  // A plain file stands where the path needs a folder, so "plain/sub" cannot be created and the
  // write has to fail. Opening still works, because a missing file with a definition gives an
  // empty table.
  WriteFile(Dir.File("plain"), "not a folder");
  Ds->SetFileName(Dir.File("plain/sub/t.csv"));
  Ds->SetCsvFieldDef("N:%");
  Ds->Open();
  Ds->Append();
  Ds->FieldByName("N")->SetAsInteger(1);
  Ds->Post();
  EXPECT_THROW(Ds->Flush(), EKxCsvDataSetError);
  // The table still counts as changed after the failure, so the unsaved row is not taken for a
  // saved one.
  EXPECT_TRUE(Ds->GetChanged());
  EXPECT_EQ(Ds->RecordCount(), 1);
  // The row is still unsaved and its path still unusable, so saving is switched off before the
  // fixture closes down.
  Ds->SetSavesChanges(false);
}

TEST_F(CsvDataSetTest, UniqueKeys) {
  OpenText("keys.csv", "K,V\na,1\nb,2\n", "K,V:%");
  Ds->SetCsvKeyDef("K");
  Ds->SetCsvUniqueKeys(true);
  // The key columns are resolved during Open, which is also where the faulty key definitions
  // further down are refused, so the settings take effect through a reopen.
  Reopen();
  Ds->Append();
  Ds->FieldByName("K")->SetAsString("a");
  EXPECT_THROW(Ds->Post(), EKxCsvKeyError);  // also at the end
  Ds->Cancel();
  Ds->First();
  // The new row goes in front of the first one, and the clashing "b" lies after it: the whole
  // table is searched, not just the rows before the new one.
  Ds->Insert();
  Ds->FieldByName("K")->SetAsString("b");
  EXPECT_THROW(Ds->Post(), EKxCsvKeyError);
  Ds->Cancel();
  Ds->First();
  Ds->Edit();
  Ds->FieldByName("V")->SetAsInteger(5);
  Ds->Post();  // the row's own key
  Ds->Edit();
  Ds->FieldByName("K")->SetAsString("b");
  EXPECT_THROW(Ds->Post(), EKxCsvKeyError);
  Ds->Cancel();
  Ds->Append();
  Ds->FieldByName("K")->SetAsString("c");
  Ds->Post();
  EXPECT_EQ(Ds->RecordCount(), 3);
  // A successful search also moves the cursor to the row found, which is why V reads 2 on the next
  // line.
  EXPECT_TRUE(Ds->FindByCsvKey("b"));
  EXPECT_EQ(Ds->FieldByName("V")->AsInteger(), 2);
  EXPECT_FALSE(Ds->FindByCsvKey("zz"));

  TKxCsvDataSet Bad(nullptr);
  Bad.SetFileName(Dir.File("keys.csv"));
  Bad.SetCsvFieldDef("K,V:%");
  // A key definition is refused if it repeats a column, holds an empty item or names an unknown
  // column. Bad stays closed after each failure, so it can be tried again with the next one.
  for (const String& KeyDef : {String("K,V,K"), String("K,,V"), String("W")}) {
    SCOPED_TRACE(KeyDef);
    Bad.SetCsvKeyDef(KeyDef);
    EXPECT_THROW(Bad.Open(), EKxCsvDataSetError);
  }
}

TEST_F(CsvDataSetTest, SortingAndItsErrors) {
  OpenText("sort.csv", "Name,Val\nb,1.01\nA,2\na,1.00\nc,\n", "Name,Val:&");
  Ds->Sort("Val,Name", true);
  std::vector<String> Order;
  for (Ds->First(); !Ds->Eof(); Ds->Next()) Order.push_back(Cell("Name"));
  // 1.00 and 1.01 count as equal, so Name decides between them; the empty
  // cell sorts with the numbers that are no numbers, first.
  EXPECT_EQ(Order, (std::vector<String>{"c", "a", "b", "A"}));
  Ds->SetCaseInsensitive(true);
  Ds->Sort("!Name", true);
  EXPECT_EQ(Cell("Name"), "c");
  // Sorting counts as a change even though no cell was edited, because the order of the rows in
  // the file would differ.
  EXPECT_TRUE(Ds->GetChanged());
  // The list of columns must not be empty, hold an empty item, name an unknown column or name one
  // twice.
  for (const String& Bad : {String(""), String("Name,,Val"), String("Nope"), String("Name,Val,Name")}) {
    SCOPED_TRACE(Bad);
    EXPECT_THROW(Ds->Sort(Bad, true), EKxCsvDataSetError);
  }
}

TEST(CsvWildcard, Patterns) {
  struct Case {
    const char* Text;
    const char* Pattern;
    bool Match;
  };
  // '%' stands for any run of characters, even none, and '?' for exactly one. '|' asks for either
  // part and '&' for both: "A%&%C" accepts "ABC", but not "ABD", which fails the second part. An
  // empty pattern matches any text here.
  const Case Cases[] = {
      {"ABC", "", true},      {"", "%", true},         {"", "A", false},       {"ABC", "ABC", true},
      {"ABC", "AB", false},   {"ABC", "A%", true},     {"BAC", "A%", false},   {"ABC", "%C", true},
      {"ABCD", "%C", false},  {"ABC", "A?C", true},    {"AXC", "A?C", true},   {"ABC", "%B%", true},
      {"ABC", "A%%C", true},  {"A", "A|B", true},      {"C", "A|B", false},    {"ABC", "A%&%C", true},
      {"ABD", "A%&%C", false}, {"ABC", "?B%", true},
  };
  for (const Case& C : Cases) EXPECT_EQ(KxCsvWildcardMatch(C.Text, C.Pattern), C.Match) << C.Text << " ~ " << C.Pattern;
  String ManyParts;
  // This builds 22 parts of '%' joined by '&'. Each would match on its own, so the false result
  // comes from the number of parts and not from the text.
  for (int I = 0; I < 22; ++I) ManyParts += I ? "&%" : "%";
  EXPECT_FALSE(KxCsvWildcardMatch("x", ManyParts));
  // Both numbers lose their fraction before they are compared, so 2.9 and 2.1 are equal as 2;
  // rounding would give 3 and 2.
  EXPECT_TRUE(KxCsvNumCondition(2.9, kfIntEqual, 2.1));
  EXPECT_TRUE(KxCsvNumCondition(1, kfLessThan, 1.5));
  EXPECT_FALSE(KxCsvNumCondition(2, kfGreaterThan, 2));
}

TEST_F(CsvDataSetTest, RowFilters) {
  OpenText("flt.csv", "Name,N\nabc,1\nAbd,2\nx,3.5\ny,\n,5\nb,abc\n", "Name,N:&");
  // Moving with First and Next skips hidden rows, so this collects just the rows that pass the
  // filters. It leaves the cursor at the end.
  auto Visible = [&] {
    std::vector<String> V;
    for (Ds->First(); !Ds->Eof(); Ds->Next()) V.push_back(Cell("Name"));
    return V;
  };
  // The filter ignores case although nothing was set for it: "a%" lets "Abd" through as well.
  Ds->SetFilter("Name", "a%");
  EXPECT_EQ(Visible(), (std::vector<String>{"abc", "Abd"}));
  // Hidden rows still count in RecordCount.
  EXPECT_EQ(Ds->RecordCount(), 6);
  Ds->SetFilter("Name", "%d");  // filters add up
  EXPECT_EQ(Visible(), (std::vector<String>{"Abd"}));
  Ds->ClearFilter();
  EXPECT_EQ(Visible().size(), 6u);
  Ds->SetFilter("Name", "x|y");
  EXPECT_EQ(Visible(), (std::vector<String>{"x", "y"}));
  Ds->_ClearFilter();
  // As a filter, an empty pattern selects the empty cells only, unlike KxCsvWildcardMatch itself,
  // which accepts any text with it.
  Ds->SetFilter("Name", "");
  EXPECT_EQ(Visible(), (std::vector<String>{""}));
  Ds->ClearFilter();
  // The rows with 2, 3.5 and 5 pass. The empty cell of "y" and the text "abc" are no numbers and
  // stay hidden.
  Ds->SetFilterNum("N", kfGreaterThan, 1.5);
  EXPECT_EQ(Visible(), (std::vector<String>{"Abd", "x", ""}));
  Ds->ClearFilter();
  // Only the empty cell counts as null for the filter. Row "b" holds "abc", which is no number but
  // is not empty, so it is hidden.
  Ds->SetFilterOnNull("N", true);
  EXPECT_EQ(Visible(), (std::vector<String>{"y"}));
  Ds->ClearFilter();
  // The function is given the row's index from zero, so the even ones are the first, third and
  // fifth rows.
  Ds->CustomFilter([](Integer Row) { return Row % 2 == 0; });
  EXPECT_EQ(Visible(), (std::vector<String>{"abc", "x", ""}));
  EXPECT_EQ(Ds->GetAutoincrement("N"), -1);  // N is no integer column
  Ds->ClearFilter();
  Ds->SetFilter("Nope", "a%");  // no such column: nothing happens
  EXPECT_EQ(Visible().size(), 6u);
  EXPECT_THROW(Ds->CustomFilter(nullptr), EAssertionFailed);
}

TEST_F(CsvDataSetTest, LocateAndLookup) {
  OpenText("loc.csv", "ID,Name,Score\n1,Alpha,1.5\n2,beta,2\n3,Gamma,\n", "ID:%,Name,Score:&");
  EXPECT_TRUE(Ds->Locate("Name", "beta", {}));
  EXPECT_EQ(Ds->FieldByName("ID")->AsInteger(), 2);
  EXPECT_FALSE(Ds->Locate("Name", "BETA", {}));
  // With both options the value may be a beginning in any case, so "GAM" finds "Gamma". Without
  // options, "BETA" above did not find "beta".
  EXPECT_TRUE(Ds->Locate("Name", "GAM", {loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(Ds->FieldByName("ID")->AsInteger(), 3);
  // Several field names are parted by ';', and the array gives one value for each in the same
  // order. Every one of them must match.
  EXPECT_TRUE(Ds->Locate("ID;Score", VarArrayOf({1, 1.5}), {}));
  EXPECT_EQ(Cell("Name"), "Alpha");
  EXPECT_TRUE(Ds->Locate("Score", Null(), {}));
  EXPECT_EQ(Cell("Name"), "Gamma");
  EXPECT_FALSE(Ds->Locate("ID,Name", 1, {}));  // two names, one value
  String Many;
  for (int I = 0; I < 22; ++I) Many += I ? ";ID" : "ID";
  // Too many names for the one value give a plain false, whereas an unknown field name throws.
  EXPECT_FALSE(Ds->Locate(Many, 1, {}));
  EXPECT_THROW(Ds->Locate("Nope", 1, {}), EDatabaseError);
  // A row hidden by a filter is not found.
  Ds->SetFilter("Name", "G%");
  EXPECT_FALSE(Ds->Locate("ID", 1, {}));
  Ds->ClearFilter();
  EXPECT_EQ(VarToStr(Ds->Lookup("ID", 2, "Name")), "beta");
  // The next number is one above the highest ID in the table: 3 + 1 = 4.
  EXPECT_EQ(Ds->GetAutoincrement("ID"), 4);
}

TEST_F(CsvDataSetTest, EventsTagsAndStrings) {
  std::vector<std::pair<Integer, String>> Special;
  // The handler must be in place before the file is opened, because the special lines are handed
  // over during loading.
  Ds->SetOnSpecialData(
      TKxCsvOnSpecialData([&](TObject*, Integer Index, const String& Line) { Special.emplace_back(Index, Line); }));
  OpenText("ev.csv", "A\n>>marker\nx\ny\n", "A");
  EXPECT_EQ(Special, (std::vector<std::pair<Integer, String>>{{1, ">>marker"}}));
  EXPECT_EQ(Ds->RecordCount(), 2);
  // All rows get 7 first and row 1 is then changed to 9; in the opposite order the 9 would be
  // lost.
  Ds->SetAllUserTags(7);
  Ds->SetUserTag(1, 9);
  std::vector<Integer> Tags;
  // Value is passed by reference, so the handler can replace what the caller reads. The tag it
  // receives is recorded to show that it was called.
  Ds->SetOnGetFieldData(TKxCsvOnGetFieldData(
      [&](TObject*, Integer Tag, void*, const String& Field, String& Value) {
        Tags.push_back(Tag);
        if (Value == "y") Value = "Y!";
      }));
  Ds->Last();
  EXPECT_EQ(Cell("A"), "Y!");
  EXPECT_FALSE(Tags.empty());
  EXPECT_EQ(Ds->GetRowTag(), 9);
  // The text is taken as a whole row, and the cursor moves to it.
  Ds->AppendRowString("z");
  EXPECT_EQ(Ds->RecordCount(), 3);
  EXPECT_EQ(Ds->CurrentRowAsString(), "z");
  EXPECT_EQ(Ds->GetAsString(-1, 0), "z");
  EXPECT_EQ(Ds->GetColumnsAsString(), "A");
  TStringList Out;
  // The stored text is given out: the list holds "y", although the handler still set above makes
  // the field read as "Y!".
  Ds->AssignToStrings(&Out);
  EXPECT_EQ(Out.Text(), "A\nx\ny\nz\n");
  EXPECT_EQ(Ds->GetCsvHeader(), "A");
  Ds->SetSavesChanges(false);
  Ds->Close();
  EXPECT_THROW(Ds->AppendRowString("w"), EKxCsvDataSetError);

  TStringList Lines;
  Lines.SetText("A\np\nq\n");
  // The rows now come from a list in memory, so the file set earlier is not to be loaded.
  Ds->SetLoadsFromFile(false);
  Ds->OpenWith(&Lines);
  EXPECT_EQ(Ds->RecordCount(), 2);
  // The same list is added again, and the count grows by two, not three: its first line is taken
  // as a header both times.
  Ds->AppendWith(&Lines);
  EXPECT_EQ(Ds->RecordCount(), 4);
  EXPECT_EQ(Cell("A"), "q");
}

TEST_F(CsvDataSetTest, SeparatorsWithAMeaningOfTheirOwnAreRefused) {
  // These characters have a meaning in a row, a definition or a type mark. As a separator, '#' or
  // '%' could not be told from the mark of a column type.
  for (Char C : {'\0', '\n', '"', '#', '%', '\\', '@'}) EXPECT_THROW(Ds->SetSeparator(C), EKxCsvDataSetError) << int(C);
  try {
    Ds->SetSeparator('\r');
  } catch (const EKxCsvDataSetError& E) {
    // A carriage return would not be visible in a message, so it is named by its code, 13.
    EXPECT_NE(E.Message().find("#13"), String::npos);
  }
  for (Char C : {'\t', ';', '|', ' '}) EXPECT_NO_THROW(Ds->SetSeparator(C));
}

TEST_F(CsvDataSetTest, CopyCloneAndDeleteColumn) {
  TKxMemoryData Mem(nullptr);
  Mem.FieldDefs()->Add("Name", ftString, 20);
  Mem.FieldDefs()->Add("N", ftInteger);
  Mem.FieldDefs()->Add("Other", ftInteger);
  Mem.Open();
  Mem.AppendRecord({"one", 1, 0});
  Mem.AppendRecord({"two", Variant(Null()), 0});
  OpenText("copy.csv", "", "Name,N:%,Gone");
  // Fields are matched by name. "Other" has no column here and "Gone" no source, and neither stops
  // the copy; the result is the number of rows copied.
  EXPECT_EQ(Ds->CopyFromDataset(&Mem), 2);
  Ds->Last();
  EXPECT_EQ(Cell("Name"), "two");
  EXPECT_TRUE(Ds->FieldByName("N")->IsNull());

  TKxMemoryData Unrelated(nullptr);
  // The source is given a name so that the message can be checked for it. It shares no field with
  // the target, so there is nothing to copy.
  Unrelated.SetName("Unrelated");
  Unrelated.FieldDefs()->Add("Zzz", ftInteger);
  Unrelated.Open();
  try {
    Ds->CopyFromDataset(&Unrelated);
    FAIL();
  } catch (const EKxCsvDataSetError& E) {
    EXPECT_NE(E.Message().find("Unrelated"), String::npos);
  }

  TKxCsvDataSet Other(nullptr);
  Other.SetFileName(Dir.File("other.csv"));
  Other.SetCsvFieldDef("Name,N:%,Gone");
  Other.SetSavesChanges(false);
  Other.Open();
  Other.AppendRecord({"cloned", 5, "g"});
  Ds->First();
  // CloneRow overwrites the current row, the first, with the current row of Other. The test needs
  // no Edit or Post around it.
  Ds->CloneRow(&Other);
  EXPECT_EQ(Cell("Name"), "cloned");
  Ds->Close();

  // If the definition still named N, the later Open would add it again as a column the file lacks.
  // Once cleared, the fields come from the header, and two remain.
  Ds->SetCsvFieldDef("");
  Ds->DeleteCsvColumn("N");
  // The cells after the removed one move up: "cloned,5,g" becomes "cloned,g". The column is
  // removed in the file itself, which is why the dataset must be closed for it.
  EXPECT_EQ(ReadFile(Dir.File("copy.csv")), "Name,Gone\r\ncloned,g\r\ntwo,\r\n");
  EXPECT_THROW(Ds->DeleteCsvColumn("Nope"), EKxCsvDataSetError);
  Ds->Open();
  EXPECT_EQ(Ds->FieldCount(), 2);
  EXPECT_THROW(Ds->DeleteCsvColumn("Gone"), EAssertionFailed);  // open
}

TEST_F(CsvDataSetTest, HeaderItemsWithSemicolonTypeMarks) {
  // The header carries the definition with ';' marks; read as a definition
  // and checked as a header, the names are cut the same way.
  for (const bool Extended : {true, false}) {
    SCOPED_TRACE(Extended);
    // On the second pass the dataset is still open from the first, and it has to be closed before
    // its settings and its file are replaced.
    Ds->Close();
    Ds->SetCsvFieldDef(String());
    Ds->SetExtendedHeaderInfo(Extended);
    OpenText("semi-marks.csv", "id;%,name,qty;%\n1,x,5\n");
    EXPECT_EQ(Ds->FieldByName("qty")->DataType(), ftInteger);
    EXPECT_EQ(Ds->FieldByName("qty")->AsInteger(), 5);
    EXPECT_EQ(Cell("name"), "x");
    Ds->SetSavesChanges(false);
  }
}

TEST(CsvWildcard, TextAndPatternMustBothBeUsedUp) {
  struct Case {
    const char* Text;
    const char* Pattern;
    bool Match;
  };
  // A match must reach the end of both strings. "%AB" finds "AB" at the start of "ABAB" but has to
  // go on to the last one, and "A%?%B" needs a character between the letters: "AXB" passes and
  // "AB" does not.
  const Case Cases[] = {
      {"A", "A%B", false},   {"AB", "AB?C", false},  {"AB", "AB%", true},    {"ABC", "AB?", true},
      {"ABCD", "AB?", false}, {"AB", "AB?", false},  {"AXBXC", "%X%C", true}, {"AXBXCX", "%X%C", false},
      {"AAB", "%A%B", true}, {"B", "%A%B", false},   {"ABAB", "%AB", true},  {"A", "?", true},
      {"", "?", false},      {"AB", "A%%B", true},   {"AB", "A%?%B", false}, {"AXB", "A%?%B", true},
  };
  for (const Case& C : Cases) EXPECT_EQ(KxCsvWildcardMatch(C.Text, C.Pattern), C.Match) << C.Text << " ~ " << C.Pattern;
  // Many '%' over a long text that almost matches: answered without
  // retrying every way of splitting the text.
  EXPECT_FALSE(KxCsvWildcardMatch(String(2000, 'A'), "%A%A%A%A%B"));
  // The one 'B' at the end is what the text above lacked, so the same pattern now matches.
  EXPECT_TRUE(KxCsvWildcardMatch(String(2000, 'A') + "B", "%A%A%A%A%B"));
}

TEST_F(CsvDataSetTest, UniqueKeysWithoutAKeyDefinition) {
  // No key columns means no row has a key: nothing is found and nothing is
  // a duplicate.
  OpenText("nokey.csv", "K,V\na,1\nb,2\n", "K,V:%");
  Ds->SetCsvUniqueKeys(true);
  EXPECT_FALSE(Ds->FindByCsvKey("a"));
  Ds->First();
  // This row repeats "a,1" in full, and the edit below turns the row "b" into another "a". Both
  // posts must go through, although unique keys are switched on.
  Ds->Insert();
  Ds->FieldByName("K")->SetAsString("a");
  Ds->FieldByName("V")->SetAsInteger(1);
  Ds->Post();
  Ds->Last();
  Ds->Edit();
  Ds->FieldByName("K")->SetAsString("a");
  Ds->Post();
  EXPECT_EQ(Ds->RecordCount(), 3);
  Ds->SetSavesChanges(false);
}

TEST_F(CsvDataSetTest, StoredRowsKeepEveryCellThroughEdits) {
  const String Long(2000, 'L');
  // The rows cover quoted cells, empty cells, a missing tail, a surplus cell and a very long cell,
  // with a special line and an empty line between them.
  const String Content = "A,B:%,C\r\n"
                         "\"x,y\",1,\"say \"\"hi\"\"\"\r\n"
                         ",,\r\n"
                         "short\r\n"
                         ">>not a row\r\n"
                         "\r\n"
                         "p,2,q,extra\r\n" +
                         Long + ",3,z\r\n";
  OpenText("cells.csv", Content, "A:$2000,B:%,C");
  // Seven lines follow the header; the one starting with ">>" and the empty one are no rows, which
  // leaves five.
  ASSERT_EQ(Ds->RecordCount(), 5);
  struct Expect {
    const char* A;
    bool BNull;
    Integer B;
    const char* C;
  };
  // The null pointer in the last row stands for the 2000-letter text, which CheckAll puts in when
  // it compares.
  const Expect Rows[] = {{"x,y", false, 1, "say \"hi\""}, {"", true, 0, ""}, {"short", true, 0, ""},
                         {"p", false, 2, "q"}, {nullptr, false, 3, "z"}};
  auto CheckAll = [&] {
    Ds->First();
    for (const Expect& E : Rows) {
      SCOPED_TRACE(Ds->RecNo());
      EXPECT_EQ(Cell("A"), E.A ? String(E.A) : Long);
      EXPECT_EQ(Ds->FieldByName("B")->IsNull(), E.BNull);
      if (!E.BNull) {
        EXPECT_EQ(Ds->FieldByName("B")->AsInteger(), E.B);
      }
      EXPECT_EQ(Cell("C"), E.C);
      Ds->Next();
    }
    EXPECT_TRUE(Ds->Eof());
  };
  CheckAll();
  // This gives the cell as it stands in the row, with its quotes still doubled, where the field
  // gives the plain text.
  EXPECT_EQ(Ds->GetAsString(0, 2), "\"say \"\"hi\"\"\"");
  // The fourth cell belongs to no field, but it stays part of the row and is written back below.
  EXPECT_EQ(Ds->GetRowAsString(3), "p,2,q,extra");

  // Lengthen one cell and shorten another: the cells after them move.
  Ds->First();
  Ds->Edit();
  Ds->FieldByName("A")->SetAsString("a much longer first cell");
  Ds->FieldByName("C")->SetAsString("c");
  Ds->Post();
  Ds->SetRecNoValue(2);
  Ds->Edit();
  Ds->FieldByName("C")->SetAsString("now, quoted");  // the short row gets its columns
  Ds->Post();
  // Row 4 shrinks from 2000 letters to one, so its other two cells move forward.
  Ds->SetRecNoValue(4);
  Ds->Edit();
  Ds->FieldByName("A")->SetAsString("s");
  Ds->Post();
  Ds->Close();
  const String Written = ReadFile(Dir.File("cells.csv"));
  // Rows that were not edited come out as they were read, surplus cell included. The special line
  // and the empty line are gone, since they were never rows.
  EXPECT_EQ(Written, "A,B,C\r\n"
                     "a much longer first cell,1,c\r\n"
                     ",,\r\n"
                     "short,,\"now, quoted\"\r\n"
                     "p,2,q,extra\r\n"
                     "s,3,z\r\n");
  Ds->Open();
  EXPECT_EQ(Cell("A"), "a much longer first cell");
  Ds->SetRecNoValue(2);
  EXPECT_EQ(Cell("C"), "now, quoted");
  Ds->SetSavesChanges(false);
}

TEST_F(CsvDataSetTest, LoadedRowsSortFilterAndFindLikeMadeOnes) {
  OpenText("mixed.csv", "K,N:&\nb,2\n\"a,1\",10\nc,\nA,1.5\n", "K,N:&");
  Ds->Append();  // a row made by the dataset beside the loaded ones
  Ds->FieldByName("K")->SetAsString("aa");
  Ds->FieldByName("N")->SetAsFloat(0.5);
  Ds->Post();
  // The order is that of numbers: as text, "10" would come before "2". The empty cell comes first.
  Ds->Sort("N", true);
  std::vector<String> Order;
  for (Ds->First(); !Ds->Eof(); Ds->Next()) Order.push_back(Cell("K"));
  EXPECT_EQ(Order, (std::vector<String>{"c", "aa", "A", "b", "a,1"}));
  // The stored form of "a,1" starts with a quote, so it passes this filter only because the plain
  // text is compared.
  Ds->SetFilter("K", "A%");
  Order.clear();
  for (Ds->First(); !Ds->Eof(); Ds->Next()) Order.push_back(Cell("K"));
  EXPECT_EQ(Order, (std::vector<String>{"aa", "A", "a,1"}));
  Ds->ClearFilter();
  EXPECT_TRUE(Ds->Locate("K", Variant(String("a,1")), {}));
  EXPECT_DOUBLE_EQ(Ds->FieldByName("N")->AsFloat(), 10);
  EXPECT_EQ(Ds->GetAutoincrement("N"), -1);  // not an integer field
  Ds->SetSavesChanges(false);
}

TEST_F(CsvDataSetTest, FloatsAreWrittenSoThatTheyReadBackExactly) {
  OpenText("floats.csv", "", "F:&");
  // These values are hard to print: 0.1 + 0.2 needs 17 digits, 123456789012345678 is too large for
  // a double to hold exactly, and 5e-324 is the smallest positive double.
  const Double Values[] = {0.1 + 0.2, 1e20, 1e-5, 123456789012345678.0, -2.5, 1.0 / 3, 5e-324, 0.0};
  for (Double V : Values) {
    Ds->Append();
    Ds->FieldByName("F")->SetAsFloat(V);
    Ds->Post();
  }
  Ds->Close();
  const String Written = ReadFile(Dir.File("floats.csv"));
  // '.' decimals and the general layout; longer digits only where needed.
  EXPECT_EQ(Written, "F\r\n0.30000000000000004\r\n1E20\r\n1E-5\r\n1.2345678901234568E17\r\n-2.5\r\n"
                     "0.3333333333333333\r\n5E-324\r\n0\r\n");
  Ds->Open();
  for (Double V : Values) {
    // EXPECT_EQ is used on purpose, since EXPECT_DOUBLE_EQ would let through a value that is off
    // by a few units in the last place.
    EXPECT_EQ(Ds->FieldByName("F")->AsFloat(), V);
    Ds->Next();
  }
}

TEST_F(CsvDataSetTest, ReadsEveryLineEndAndByteOrderMark) {
  // CR, LF and CR LF end lines, a UTF-8 mark is skipped, and a UTF-16 file
  // is read as text.
  OpenText("ends.csv", "\xEF\xBB\xBF" "A,B:%\rx,1\r\ny,2\n\nz,3");
  std::vector<String> Seen;
  // The header ends in CR and the rows in CR LF and LF. The blank line gives no row, and the last
  // row counts although no line end follows it.
  for (Ds->First(); !Ds->Eof(); Ds->Next()) Seen.push_back(Cell("A") + Cell("B"));
  EXPECT_EQ(Seen, (std::vector<String>{"x1", "y2", "z3"}));
  Ds->Close();
  Ds->SetSavesChanges(false);
  // FF FE marks UTF-16 with the low byte first, so each plain character below is followed by a
  // zero byte.
  String Utf16 = "\xFF\xFE";
  for (char C : String("A,B:%\r\nq,7\r\n")) {
    Utf16 += C;
    Utf16 += '\0';
  }
  OpenText("wide.csv", Utf16);
  EXPECT_EQ(Ds->RecordCount(), 1);
  EXPECT_EQ(Cell("A"), "q");
  EXPECT_EQ(Ds->FieldByName("B")->AsInteger(), 7);
}

namespace {

// A dataset on a file, read from its header alone (no definition of its own).
std::unique_ptr<TKxCsvDataSet> OpenByHeader(const String& File, bool Extended, bool HasHeader = true,
                                            const String& FieldDef = String()) {
  auto D = std::make_unique<TKxCsvDataSet>(nullptr);
  D->SetFileName(File);
  // Nothing is written back on closing unless the caller turns saving on again, as the route that
  // edits the file does.
  D->SetSavesChanges(false);
  D->SetExtendedHeaderInfo(Extended);
  D->SetHasHeaderRow(HasHeader);
  if (!FieldDef.empty()) D->SetCsvFieldDef(FieldDef);
  D->Open();
  return D;
}

}  // namespace

TEST_F(CsvDataSetTest, AHeaderThatDefinesTheFieldsIsWrittenWithItsTypes) {
  // Read back the same way, every written copy must give the same fields: a
  // header of bare names would turn each typed column into a string column.
  enum TRoute { Export, ExportRows, CloseAfterEdit };
  const String Content = "ID:%,Name:$20,Stamp:@\n1,x,2004-05-06 07:08:09\nx,y,\n";
  for (const bool Extended : {false, true}) {
    for (const TRoute Route : {Export, ExportRows, CloseAfterEdit}) {
      SCOPED_TRACE(testing::Message() << "extended " << Extended << ", route " << Route);
      const String In = Dir.File("typed.csv"), Out = Dir.File("typed-out.csv");
      WriteFile(In, Content);
      {
        auto D = OpenByHeader(In, Extended);
        EXPECT_EQ(D->FieldByName("ID")->DataType(), ftInteger);
        if (Route == Export) D->ExportCsvFile(Out);
        // The two numbers are the first and last row, both included: the second row is checked
        // after reading the copy back.
        if (Route == ExportRows) D->ExportRows(Out, 0, 1);
        if (Route == CloseAfterEdit) {
          // OpenByHeader switched saving off, so without this line Close would leave the file
          // unchanged.
          D->SetSavesChanges(true);
          D->Edit();
          D->FieldByName("Name")->SetAsString("z");
          D->Post();
          D->Close();
        }
      }
      const String Written = ReadFile(Route == CloseAfterEdit ? In : Out);
      EXPECT_EQ(Written.substr(0, Written.find('\n') + 1), "ID:%,Name:$20,Stamp:@\r\n");
      // The copy is opened in the mode it was written in, since the types must survive in both
      // modes.
      auto Again = OpenByHeader(Route == CloseAfterEdit ? In : Out, Extended);
      EXPECT_EQ(Again->FieldByName("ID")->DataType(), ftInteger);
      EXPECT_EQ(Again->FieldByName("Name")->Size(), 20);
      EXPECT_EQ(Again->FieldByName("Stamp")->DataType(), ftDateTime);
      EXPECT_EQ(Again->FieldByName("ID")->AsInteger(), 1);
      EXPECT_NEAR(Again->FieldByName("Stamp")->AsDateTime(), EncodeDate(2004, 5, 6) + EncodeTime(7, 8, 9, 0), 1e-8);
      Again->Next();
      // Reaching this row also shows that each route wrote the second row and not just the first.
      EXPECT_TRUE(Again->FieldByName("ID")->IsNull());  // "x" is no integer, as in the original
    }
  }
}

TEST_F(CsvDataSetTest, TextStartingLikeAByteOrderMarkIsNoMark) {
  // Reading skips one leading mark; a name or value that itself begins with
  // U+FEFF, or with the bytes of a UTF-16 mark, must come back from a
  // written copy unchanged.
  const String Feff = "\xEF\xBB\xBF";
  String Utf16 = "\xFF\xFE\xFF\xFE";  // a mark, then U+FEFF starting the first name
  for (char C : String("Id:%,B\r\n1,x\r\n")) {
    Utf16 += C;
    Utf16 += '\0';
  }
  struct Case {
    const char* What;
    String Content;
    bool Extended, HasHeader;
    String FieldDef, First;  // the first field's name, or the first cell without a header
  };
  // Where the mark stands twice, the first is skipped by the reader and the second belongs to the
  // name or cell. The last case has a name that starts with FF FE, which without a mark in front
  // would look like a UTF-16 file.
  const Case Cases[] = {
      {"UTF-8, extended header", Feff + Feff + "Id:%,B\n1,x\n", true, true, String(), Feff + "Id"},
      {"UTF-8, plain header", Feff + Feff + "Id:%,B\n1,x\n", false, true, String(), Feff + "Id"},
      {"UTF-16", Utf16, true, true, String(), Feff + "Id"},
      {"no header", Feff + Feff + "v,w\n", false, false, "A,B", Feff + "v"},
      {"UTF-8, name starting FF FE", Feff + "\xFF\xFE" + "Id:%,B\n1,x\n", true, true, String(), "\xFF\xFE" "Id"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    WriteFile(Dir.File("feff.csv"), C.Content);
    auto D = OpenByHeader(Dir.File("feff.csv"), C.Extended, C.HasHeader, C.FieldDef);
    const String First = C.HasHeader ? D->Fields()->Fields(0)->FieldName() : D->Fields()->Fields(0)->AsString();
    EXPECT_EQ(First, C.First);
    D->ExportCsvFile(Dir.File("feff-out.csv"));
    // The export puts a mark of its own, three bytes long, in front of the text. The reader then
    // skips that one and keeps the bytes that belong to the name.
    EXPECT_EQ(ReadFile(Dir.File("feff-out.csv")).substr(0, 3 + First.size()), Feff + First);
    auto Again = OpenByHeader(Dir.File("feff-out.csv"), C.Extended, C.HasHeader, C.FieldDef);
    EXPECT_EQ(C.HasHeader ? Again->Fields()->Fields(0)->FieldName() : Again->Fields()->Fields(0)->AsString(), First);
    EXPECT_EQ(Again->Fields()->Fields(1)->AsString(), D->Fields()->Fields(1)->AsString());
    // Without a header, First is the content of a cell and not a field name, so no field can be
    // looked up by it.
    if (C.HasHeader) {
      EXPECT_EQ(Again->FieldByName(C.First)->AsInteger(), 1);
    }
  }
}

TEST_F(CsvDataSetTest, NamesHoldingATypeMarkOrANulReadBack) {
  // "Na;me:@" names the field "Na;me". Where the header gives it bare (a
  // plain header, or the names of an extended one), it must not be cut at
  // the ';' as a definition item would be.
  struct Mode {
    bool Extended;
    bool OwnDefinition;
  };
  // The length is given because a string built from the bare literal would end at the NUL and keep
  // only "A".
  const String Names[] = {"Na;me", String("A\0;B", 4)};
  for (const Mode M : {Mode{false, false}, Mode{true, false}, Mode{false, true}}) {
    for (const String& Name : Names) {
      SCOPED_TRACE(testing::Message() << Name << ", extended " << M.Extended << ", own definition "
                                      << M.OwnDefinition);
      // The ';' inside the name must survive, while the ":@" at the end is still read as the type
      // mark.
      const String Header = "Id:%," + Name + ":@";
      WriteFile(Dir.File("marks.csv"), Header + "\n1,2004-05-06\n");
      // In the mode with its own definition, the fields come from Def and the header is checked
      // against it; otherwise the header alone defines them.
      const String Def = M.OwnDefinition ? Header : String();
      auto D = OpenByHeader(Dir.File("marks.csv"), M.Extended, true, Def);
      // ASSERT_EQ stops the test here if the name was cut, since the lookups by Name below depend
      // on it.
      ASSERT_EQ(D->Fields()->Fields(1)->FieldName(), Name);
      D->ExportCsvFile(Dir.File("marks-out.csv"));
      auto Again = OpenByHeader(Dir.File("marks-out.csv"), M.Extended, true, Def);
      EXPECT_EQ(Again->Fields()->Fields(1)->FieldName(), Name);
      EXPECT_EQ(Again->FieldByName(Name)->DataType(), ftDateTime);
      EXPECT_NEAR(Again->FieldByName(Name)->AsDateTime(), EncodeDate(2004, 5, 6), 1e-8);
      EXPECT_EQ(Again->FieldByName("Id")->AsInteger(), 1);
    }
  }
}
