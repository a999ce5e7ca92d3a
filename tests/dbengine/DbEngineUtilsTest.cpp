// The engine utility routines against real engine files: export and import
// through text tables, positions, saved indexes, the report tool's
// connection file, conversions and the small text routines.
#include "DbEngineFixture.h"

#include "IniFiles.h"
#include "KxBdeUtils.h"
#include "db/BDE.h"

namespace dbetest {
using namespace kx;

using UtilsTest = DbEngineTest;

// Writes a table out as text with a schema file, checks both files, and reads them back into a new
// table. The rows hold what a text format can easily break: a separator-like comma, double quotes,
// a negative number, a leap day and missing values.
TEST_F(UtilsTest, ExportThroughSchemaFileAndImportBack) {
  auto Src = NewTable("orders");
  Src->FieldDefs()->Add("Id", ftInteger, 0, true);
  Src->FieldDefs()->Add("Item", ftString, 30);
  Src->FieldDefs()->Add("Amount", ftFloat);
  Src->FieldDefs()->Add("Day", ftDate);
  Src->FieldDefs()->Add("Notes", ftMemo);  // no place in a text table
  Src->CreateTable();
  Src->Open();
  struct TRow {
    int Id;
    const char* Item;
    double Amount;
    const char* Day;
  };
  const TRow Rows[] = {{1, "Tea, green", 2.5, "2024-02-29"}, {2, "say \"hi\"", -1.25, "2023-12-31"}, {3, "", 0, nullptr}};
  for (const TRow& R : Rows) {
    Src->Append();
    Src->FieldByName("Id")->SetAsInteger(R.Id);
    // An empty Item and a null Day leave their fields unset, so the third record carries missing
    // values through the export.
    if (*R.Item) Src->FieldByName("Item")->SetAsString(R.Item);
    Src->FieldByName("Amount")->SetAsFloat(R.Amount);
    // Cuts "2024-02-29" at fixed places: four digits from 0, two from 5 and two from 8.
    if (R.Day) Src->FieldByName("Day")->SetAsDateTime(EncodeDate(std::stoi(String(R.Day).substr(0, 4)),
                                                                 std::stoi(String(R.Day).substr(5, 2)),
                                                                 std::stoi(String(R.Day).substr(8, 2))));
    Src->FieldByName("Notes")->SetAsString("memo");
    Src->Post();
  }

  // A destination named with ".SCH" writes the data beside it in ".TXT".
  auto Text = NewTable("export.sch");
  // Semicolon and apostrophe are chosen so that neither the comma in "Tea, green" nor the double
  // quotes in the second row clash with the separator or the delimiter.
  ExportDataSetEx(Src.get(), Text.get(), ttDefault, "ansi", true, '\'', ';', 0);
  ASSERT_TRUE(std::filesystem::exists(Dir + "/export.txt"));
  TIniFile Schema(Dir + "/export.sch");
  EXPECT_EQ(Schema.ReadString("export", "CharSet", ""), "ansi");
  EXPECT_EQ(Schema.ReadString("export", "Filetype", ""), "VARYING");
  EXPECT_EQ(Schema.ReadString("export", "Separator", ""), ";");
  EXPECT_EQ(Schema.ReadString("export", "Delimiter", ""), "'");
  EXPECT_EQ(Schema.ReadString("export", "Field5", "none"), "none");  // the memo stays out
  String Data = FileText(Dir + "/export.txt");
  EXPECT_NE(Data.find("'Tea, green'"), String::npos) << Data;
  EXPECT_EQ(std::count(Data.begin(), Data.end(), '\n'), 3) << Data;  // one line a record, the first one once

  // Read back through the text table into a new table.
  auto In = NewTable("export.txt");
  In->SetTableType(ttASCII);
  auto Back = NewTable("back");
  ImportDataSet(In.get(), Back.get(), 0, nullptr, batCopy);
  Back->Open();
  EXPECT_EQ(Column(Back.get(), "Id"), "1,2,3");
  // The trailing comma is the third record's empty Item.
  EXPECT_EQ(Column(Back.get(), "Item"), "Tea, green,say \"hi\",");
  EXPECT_EQ(Column(Back.get(), "Amount"), "2.5,-1.25,0");
  // SQLite's group_concat skips nulls, so ifnull turns the missing Day into a dash that can be
  // seen in the result.
  EXPECT_EQ(Value("SELECT group_concat(ifnull(Day, '-')) FROM back"), "2024-02-29,2023-12-31,-");
  EXPECT_EQ(Back->FindField("Notes"), nullptr);

  // A limit exports that many records.
  auto Two = NewTable("two.txt");
  ExportDataSet(Src.get(), Two.get(), ttDefault, "", false, 2);
  EXPECT_EQ(Value("SELECT 1"), "1");
  auto TwoIn = NewTable("two.txt");
  TwoIn->SetTableType(ttASCII);
  TwoIn->Open();
  EXPECT_EQ(Column(TwoIn.get(), "Id"), "1,2");
  TIniFile TwoSchema(Dir + "/two.sch");
  // The empty character set passed to the export ends up as "ascii" in the schema.
  EXPECT_EQ(TwoSchema.ReadString("two", "CharSet", ""), "ascii");
}

TEST_F(UtilsTest, PositionsCountsAndBookmarks) {
  auto T = People({{1, "a", "x"}, {2, "b", "x"}, {3, "c", "x"}, {4, "d", "x"}, {5, "e", "x"},
                   {6, "f", "x"}, {7, "g", "x"}, {8, "h", "x"}, {9, "i", "x"}, {10, "j", "x"}});
  T->First();
  T->Next();
  T->Next();
  EXPECT_EQ(DataSetPositionStr(T.get()), "3:10");
  EXPECT_EQ(DataSetRecordCount(T.get()), 10);
  TBookmark Here = T->GetBookmark();
  T->SetFilter("Id > 7");
  T->SetFiltered(true);
  EXPECT_EQ(DataSetRecordCount(T.get()), 3);  // what the filter lets through
  T->SetFiltered(false);
  // An empty bookmark sorts behind a real one, whichever side it stands on, and two empty ones are
  // equal.
  EXPECT_EQ(BookmarksCompare(T.get(), TBookmark(), Here), 1);
  EXPECT_EQ(BookmarksCompare(T.get(), Here, TBookmark()), -1);
  EXPECT_EQ(BookmarksCompare(T.get(), TBookmark(), TBookmark()), 0);
  T->Last();
  EXPECT_EQ(BookmarksCompare(T.get(), Here, T->GetBookmark()), -1);
  EXPECT_TRUE(SetToBookmark(T.get(), Here));
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 3);
  EXPECT_FALSE(SetToBookmark(T.get(), TBookmark()));
  EXPECT_FALSE(CurrentRecordDeleted(T.get()));
  T->Close();
  // On a closed table the position is an empty text and moving to a bookmark returns false;
  // neither raises.
  EXPECT_EQ(DataSetPositionStr(T.get()), "");
  EXPECT_FALSE(SetToBookmark(T.get(), Here));
}

TEST_F(UtilsTest, RestoreIndexGivesEachTableItsOwnSettings) {
  auto A = People({{1, "b", "y"}, {2, "a", "z"}});
  auto B = NewTable("people");
  B->SetIndexFieldNames("Id");
  B->Open();
  SetIndex(A.get(), "Name");
  SetIndex(B.get(), "Town");
  // Not nested: A first. A gets its own index back, B keeps the one set.
  RestoreIndex(A.get());
  EXPECT_EQ(A->IndexFieldNames(), "");
  EXPECT_EQ(B->IndexFieldNames(), "Town");
  RestoreIndex(B.get());
  EXPECT_EQ(B->IndexFieldNames(), "Id");
  RestoreIndex(B.get());  // nothing kept: nothing changes
  EXPECT_EQ(B->IndexFieldNames(), "Id");

  // DeleteRange needs an index on Town to find the range, and puts the table's former order back
  // afterwards. The row "a" in "z" goes and IndexFieldNames is empty again.
  DeleteRange(A.get(), {"Town"}, {Variant("z")});
  EXPECT_EQ(Column(A.get()), "b");
  EXPECT_EQ(A->IndexFieldNames(), "");
}

TEST_F(UtilsTest, ReportToolConnectionListsWholeNames) {
  String Saved = GetCurrentDir();
  // The connection file is opened by its bare name, so the test works inside its own directory.
  // TBack returns to the former one on every way out of the test, an exception included.
  ASSERT_EQ(chdir(Dir.c_str()), 0);
  struct TBack {
    String D;
    ~TBack() { (void)chdir(D.c_str()); }
  } Back{Saved};
  {
    TIniFile Ini("RPTSMITH.CON");
    // "Sales2" begins with "Sales", so a plain text search would take the new name for one already
    // listed. The inner block closes this file object before InitRSRUN works on the same file.
    Ini.WriteString("ConnectNamesSection", "ConnectNames", "Sales2");
    Ini.UpdateFile();
  }
  InitRSRUN(Db.get(), "Sales", 3, "srv");
  // The second call with the same name must not list it again: the result stays "Sales2,Sales".
  InitRSRUN(Db.get(), "Sales", 3, "srv");
  TIniFile Ini("RPTSMITH.CON");
  EXPECT_EQ(Ini.ReadString("ConnectNamesSection", "ConnectNames", ""), "Sales2,Sales");
  EXPECT_EQ(Ini.ReadInteger("Sales", "Type", 0), 3);
  EXPECT_EQ(Ini.ReadString("Sales", "DataFilePath", ""), Db->Directory());
}

TEST_F(UtilsTest, WhatTheEngineCannotDoRaises) {
  auto T = People({{1, "a", "x"}});
  T->Close();
  // Without exclusive use AddMasterPassword fails for that reason instead, as the end of the test
  // shows. Opening the table exclusively lets the call get as far as the "not supported" answer.
  T->SetExclusive(true);
  T->Open();
  // The text names the case in a failure message. The lambdas refer to T and Db, so the table has
  // to stay open while the loop runs.
  const std::pair<const char*, std::function<void()>> Cases[] = {
      {"debug layer", [] { ToggleDebugLayer(true, "log.txt"); }},
      {"master password", [&] { AddMasterPassword(T.get(), "pw"); }},
      {"encrypted pack", [&] { PackEncryptedTable(T.get(), "pw"); }},
      {"reference", [&] { AddReference(T.get(), "r", 1, "other", 1, rintRESTRICT, rintCASCADE); }},
      {"stored routine", [&] { GetServerRoutineResult(Db->DatabaseName(), "p", {Variant(1)}, "r"); }},
      {"soft deletes", [&] { DataSetShowDeleted(T.get(), true); }},
      {"not supported", [] { DbNotSupported(); }},
  };
  for (auto& [What, Fn] : Cases) EXPECT_EQ(EngineCodeOf(Fn), EngNotSupported) << What;
  // A refused call must leave the table open and its row readable.
  EXPECT_TRUE(T->Active());
  EXPECT_EQ(Column(T.get()), "a");
  ToggleDebugLayer(false, "");  // nothing to turn off
  DataSetShowDeleted(T.get(), false);
  T->Close();
  T->SetExclusive(false);
  T->Open();
  EXPECT_THROW(AddMasterPassword(T.get(), "pw"), EDatabaseError);  // not exclusive
  EXPECT_THROW(GetNativeHandle(Db.get(), nullptr, 0), EDatabaseError);  // a local database
}

TEST_F(UtilsTest, MaintenanceKeepsTheRows) {
  auto T = People({{1, "a", "x"}, {2, "b", "y"}, {3, "c", "z"}});
  T->First();
  T->Delete();
  PackTable(T.get());
  EXPECT_TRUE(T->Active());
  // The table was open and not exclusive before packing, and it comes back in that state with the
  // two remaining rows.
  EXPECT_FALSE(T->Exclusive());
  EXPECT_EQ(Column(T.get()), "b,c");
  ReindexTable(T.get());
  EXPECT_TRUE(T->Active());
  EXPECT_EQ(Column(T.get()), "b,c");
  T->Close();
  EXPECT_THROW(PackTable(T.get()), EDatabaseError);
}

TEST_F(UtilsTest, StatementsAndErrorTexts) {
  People({{1, "a", "x"}, {2, "b", "y"}});
  ExecuteQuery(Db->DatabaseName(), "UPDATE people SET Town = 'q' WHERE Id = 2");
  EXPECT_EQ(Value("SELECT Town FROM people WHERE Id = 2"), "q");
  EXPECT_EQ(GetQueryResult(Db->DatabaseName(), "SELECT count(*) FROM people").AsInteger(), 2);
  // A query without a row gives Null and raises nothing.
  EXPECT_TRUE(VarIsNull(GetQueryResult(Db->DatabaseName(), "SELECT Id FROM people WHERE Id = 9")));
  EXPECT_EQ(GetQuoteChar(Db.get()), "\"");
  EXPECT_TRUE(AsyncQrySupported(Db.get()));
  EXPECT_FALSE(TransActive(Db.get()));
  Db->StartTransaction();
  EXPECT_TRUE(TransActive(Db.get()));
  Db->Rollback();

  // The message of the code, then the distinct messages of the stack.
  hDBICur Cursor = nullptr;
  // Asking for the fields of a missing table serves to fill the engine's error state, from which
  // BdeErrorMsg then builds its text.
  DBIResult Code = DbiOpenFieldList(Db->Handle(), "nothere", "", false, Cursor);
  ASSERT_EQ(Code, EngNoSuchTable);
  String Msg = BdeErrorMsg(Code);
  String Own;
  DbiGetErrorString(Code, Own);
  // The composed message starts with the engine's own text for the code; its first eight
  // characters are enough to tell. It must be a single line without a closing full stop.
  EXPECT_EQ(Msg.find(Own.substr(0, 8)), 0u) << Msg;
  EXPECT_EQ(Msg.find('\n'), String::npos);
  EXPECT_NE(Msg.back(), '.');
}

TEST_F(UtilsTest, ConversionsOfLookupTexts) {
  struct TCase {
    uint16_t Type;
    Word Size;
    const char* Text;
    bool Ok;
  };
  // An empty text is accepted for a number, and a text of eight characters passes for a string
  // field of size 5. Malformed numbers and dates fail, as does an unknown field type.
  const TCase Cases[] = {
      {fldINT32, 4, "42", true},   {fldINT32, 4, "4x2", false}, {fldINT32, 4, "", true},
      {fldFLOAT, 8, "2.5", true},  {fldBOOL, 2, "yes", true},   {fldZSTRING, 5, "abcdefgh", true},
      {fldDATE, 4, "x", false},    {fldUNKNOWN, 4, "1", false},
  };
  for (const TCase& C : Cases) {
    bool Ok = true;
    try {
      ConvertStringToLogicType(nullptr, C.Type, C.Size, "F", C.Text, nullptr);
    } catch (const Exception&) {
      Ok = false;
    }
    EXPECT_EQ(Ok, C.Ok) << C.Type << " " << C.Text;
  }
  Int64 Out = 0;
  ConvertStringToLogicType(nullptr, fldINT32, 4, "F", "-7", &Out);
  // The value is written as a 32-bit integer into the wider buffer, so just the low half is
  // compared.
  EXPECT_EQ(int32_t(Out), -7);
  try {
    ConvertStringToLogicType(nullptr, fldINT32, 4, "Qty", "many", nullptr);
  } catch (const EDatabaseError& E) {
    EXPECT_NE(E.Message().find("Qty"), String::npos) << E.Message();
  }
  EXPECT_EQ(Var2Type(Null(), varInteger).AsInteger(), 0);
  EXPECT_EQ(Var2Type(Null(), varString).AsString(), "");
  EXPECT_EQ(Var2Type(Variant("12"), varInteger).AsInteger(), 12);
  FLDDesc D;
  D.iFldType = 258;
  // The second unit is -2 but is printed without its sign, as numeric(10, 2).
  D.iUnits1 = 10;
  D.iUnits2 = -2;
  EXPECT_EQ(StrFieldDesc(D), "numeric(10, 2)");
  D.iFldType = 999;
  EXPECT_EQ(StrFieldDesc(D), "unknown type");
  EXPECT_EQ(FieldLogicMap(ftInteger), fldINT32);
}

TEST_F(UtilsTest, LoginAliasesCopiesAndFlushing) {
  // Connected already: the login event is left as it was.
  bool Asked = false;
  TLoginEvent Before([&](TDatabase*, TStrings*) { Asked = true; });
  Db->OnLogin = Before;
  EXPECT_TRUE(LoginToDatabase(Db.get(), TLoginEvent([](TDatabase*, TStrings*) {})));
  EXPECT_TRUE(static_cast<bool>(Db->OnLogin));
  // Calling the event shows that it is still the handler set before the login, and not the one
  // passed to LoginToDatabase.
  Db->OnLogin(Db.get(), nullptr);
  EXPECT_TRUE(Asked);

  Session()->AddStandardAlias("DbeUtilsAlias", Dir, "");
  EXPECT_EQ(GetAliasPath("DbeUtilsAlias"), Dir);
  EXPECT_THROW(GetAliasPath("DbeNoSuchAlias"), EDBEngineError);
  Session()->DeleteAlias("DbeUtilsAlias");

  auto T = People({{1, "Ann", "Oslo"}});
  T->First();
  // CopyRecord leaves the table in insert state with the values of the current record filled in.
  // Nothing is stored until Post, so the Id can still be changed to 5 first.
  CopyRecord(T.get());
  EXPECT_EQ(T->State(), dsInsert);
  EXPECT_EQ(T->FieldByName("Town")->GetAsString(), "Oslo");
  T->FieldByName("Id")->SetAsInteger(5);
  T->Post();
  EXPECT_EQ(Value("SELECT group_concat(Id || Name || Town) FROM people"), "1AnnOslo,5AnnOslo");
  EXPECT_NO_THROW(BdeFlushBuffers());
  FetchAllRecords(T.get());
  EXPECT_EQ(DataSetRecordCount(T.get()), 2);
}

TEST(DbEngineTextRoutines, SplitReplaceEncodeAndPositions) {
  struct TSplit {
    const char* Text;
    Integer Index;
    const char* Want;
  };
  // Parts count from 0. An index below 0 or past the last part gives an empty text, and so does
  // the gap between two neighbouring separators.
  const TSplit Splits[] = {{"a=b=c", 0, "a"}, {"a=b=c", 1, "b"}, {"a=b=c", 2, "c"}, {"a=b=c", 3, ""},
                           {"=b", 0, ""},     {"a=b", -1, ""},   {"", 0, ""},       {"a==c", 1, ""}};
  for (const TSplit& S : Splits) EXPECT_EQ(SubStr(S.Text, S.Index, "="), S.Want) << S.Text << " " << S.Index;
  EXPECT_EQ(SubStrEnd("a=b=c", 0, "="), "c");
  // SubStrEnd counts from the last part backwards: 0 is "c" and 2 is "a".
  EXPECT_EQ(SubStrEnd("a=b=c", 2, "="), "a");
  // Inserted text is not searched again: three letters become six, where a rescan would find new
  // matches without end.
  EXPECT_EQ(ReplaceString("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceString("x-y-z", "-", ""), "xyz");
  // Comma, double quote and line break become a backslash, # and the character code. CR with LF
  // gives one \#13, the same as a CR alone.
  EXPECT_EQ(EncodeQuotes("a,\"b\"\r\nc\rd"), "a\\#44\\#34b\\#34\\#13c\\#13d");
  EXPECT_TRUE(BdeCmp("abc", "ABC"));
  EXPECT_FALSE(BdeCmp("abc", "abd"));
  // An empty text, a drive colon or a slash counts as a directory; a bare word such as "DBDEMOS"
  // does not, so it can be an alias.
  EXPECT_TRUE(IsDirectory(""));
  EXPECT_TRUE(IsDirectory("c:data"));
  EXPECT_TRUE(IsDirectory("/srv/data"));
  EXPECT_FALSE(IsDirectory("DBDEMOS"));

  Integer X = 0, Y = 0;
  // A position past the end of the text gives -1 for both coordinates.
  GetXYByPos("ab", 5, X, Y);
  EXPECT_EQ(X, -1);
  EXPECT_EQ(Y, -1);
  // Lines and columns count from 0. The second line starts at offset 4, so position 6 is column 2;
  // with a single line feed it starts at 3, and position 5 gives the same column.
  GetXYByPos("ab\r\ncd", 6, X, Y);
  EXPECT_EQ(Y, 1);
  EXPECT_EQ(X, 2);
  GetXYByPos("ab\ncd", 5, X, Y);  // a line feed alone ends a line too
  EXPECT_EQ(Y, 1);
  EXPECT_EQ(X, 2);
}

}  // namespace dbetest
