// Tables against real SQLite files: DDL and field types, indexes, keys,
// ranges, master-detail and datasets sharing a table.
#include "EngineFixture.h"

namespace engtest {

using TableTest = EngineTest;

// One record of extreme or awkward values and one of nulls are posted, then the table is closed
// and opened again, so both the definitions and the values checked are those read from the file.
TEST_F(TableTest, EveryFieldTypeSurvivesTheFileAndReadsBackWithItsDefinition) {
  // The SQL further down calls the table kinds: the .db ending is not part of its name in the
  // file.
  auto T = NewTable("kinds.db");
  struct TCase {
    const char* Name;
    TFieldType Type;
    Integer Size;
  };
  const TCase Cases[] = {
      {"S", ftString, 12},   {"C", ftFixedChar, 4}, {"Sm", ftSmallint, 0}, {"I", ftInteger, 0},
      {"W", ftWord, 0},      {"B", ftBoolean, 0},   {"F", ftFloat, 0},     {"Cur", ftCurrency, 0},
      {"Bcd", ftBCD, 2},     {"D", ftDate, 0},      {"Tm", ftTime, 0},     {"DT", ftDateTime, 0},
      {"By", ftBytes, 4},    {"VB", ftVarBytes, 8}, {"Bl", ftBlob, 0},     {"M", ftMemo, 0},
      {"L", ftLargeint, 0},  {"G", ftGraphic, 0},
  };
  // Id is never assigned below; the first record is expected to get 1 by itself.
  T->FieldDefs()->Add("Id", ftAutoInc);
  for (const TCase& C : Cases) T->FieldDefs()->Add(C.Name, C.Type, C.Size);
  T->CreateTable();
  T->Open();
  TDateTime When = EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 7, 250);
  T->Append();
  T->FieldByName("S")->SetAsString("héllo");
  T->FieldByName("C")->SetAsString("ab");
  T->FieldByName("Sm")->SetAsInteger(-32768);
  T->FieldByName("I")->SetAsInteger(2147483647);
  T->FieldByName("W")->SetAsInteger(65535);
  T->FieldByName("B")->SetAsBoolean(true);
  T->FieldByName("F")->SetAsFloat(0.1);
  T->FieldByName("Cur")->SetAsCurrency(Currency(12.34));
  T->FieldByName("Bcd")->SetAsString("123456789012.25");
  // The day before 1899-12-30, the zero of TDateTime, so the value is -1 and negative dates are
  // covered too.
  T->FieldByName("D")->SetAsDateTime(EncodeDate(1899, 12, 29));
  T->FieldByName("Tm")->SetAsDateTime(EncodeTime(23, 59, 59, 999));
  T->FieldByName("DT")->SetAsDateTime(When);
  // The lengths are given because these values hold zero bytes; built from the bare literal, the
  // string would end at the first of them.
  T->FieldByName("By")->SetAsString(String("\x01\0\x02\x03", 4));
  T->FieldByName("VB")->SetAsString(String("x\0y", 3));
  T->FieldByName("Bl")->SetAsString(String("bin\0ary", 7));
  T->FieldByName("M")->SetAsString(String(20000, 'm'));
  T->FieldByName("L")->SetAsLargeInt(Int64(1) << 60);
  T->Post();
  T->Append();  // a record of nulls
  T->Post();
  T->Close();

  T->Open();
  ASSERT_EQ(T->RecordCount(), 2);
  EXPECT_EQ(T->FieldByName("Id")->DataType(), ftAutoInc);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(T->FieldByName(C.Name)->DataType(), C.Type);
    // Types declared without a size carry 0 here and are not compared; BCD is left out as well.
    if (C.Size && C.Type != ftBCD) {
      EXPECT_EQ(T->FieldByName(C.Name)->Size(), C.Size);
    }
  }
  T->First();
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 1);
  EXPECT_EQ(T->FieldByName("S")->GetAsString(), "héllo");
  EXPECT_EQ(T->FieldByName("Sm")->GetAsInteger(), -32768);
  EXPECT_EQ(T->FieldByName("I")->GetAsInteger(), 2147483647);
  EXPECT_EQ(T->FieldByName("W")->GetAsInteger(), 65535);
  EXPECT_TRUE(T->FieldByName("B")->GetAsBoolean());
  EXPECT_DOUBLE_EQ(T->FieldByName("F")->GetAsFloat(), 0.1);
  EXPECT_DOUBLE_EQ(T->FieldByName("Cur")->GetAsFloat(), 12.34);
  // Read through SQL, so this checks the digits in the file itself and not what the field makes of
  // them.
  EXPECT_EQ(Raw("SELECT Bcd FROM kinds"), "123456789012.25");
  EXPECT_EQ(T->FieldByName("D")->GetAsDateTime(), EncodeDate(1899, 12, 29));
  EXPECT_EQ(T->FieldByName("Tm")->GetAsDateTime(), EncodeTime(23, 59, 59, 999));
  // When is the sum of a date and a fraction of a day, so the last bits may differ. The tolerance
  // of 1e-9 day is about 0.09 ms, tight enough that losing the 250 ms would fail.
  EXPECT_NEAR(T->FieldByName("DT")->GetAsDateTime(), When, 1e-9);
  EXPECT_EQ(T->FieldByName("By")->GetAsString(), String("\x01\0\x02\x03", 4));
  EXPECT_EQ(T->FieldByName("VB")->GetAsString(), String("x\0y", 3));
  EXPECT_EQ(T->FieldByName("Bl")->GetAsString(), String("bin\0ary", 7));
  EXPECT_EQ(T->FieldByName("M")->GetAsString().size(), 20000u);
  EXPECT_EQ(T->FieldByName("L")->GetAsLargeInt(), Int64(1) << 60);
  // Dates travel as ISO text, readable by any SQLite client.
  EXPECT_EQ(Raw("SELECT D || '|' || Tm || '|' || DT FROM kinds WHERE Id = 1"),
            "1899-12-29|23:59:59.999|2024-02-29 13:05:07.250");
  T->Next();
  for (const TCase& C : Cases) EXPECT_TRUE(T->FieldByName(C.Name)->IsNull()) << C.Name;
}

// A text longer than its column declares is read whole: 17 characters from a VARCHAR(3). A number
// has no such way out: 70000 is above the 32767 a smallint holds, so the open is refused, the
// message names the column and the table stays closed.
TEST_F(TableTest, ForeignValuesAreRefusedOrWidenedNeverCut) {
  Db->Execute("CREATE TABLE foreign_t (Small SMALLINT, Name VARCHAR(3))");
  Db->Execute("INSERT INTO foreign_t VALUES (5, 'longer than three')");
  auto T = NewTable("foreign_t");
  T->Open();
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "longer than three");
  T->Close();
  Db->Execute("INSERT INTO foreign_t VALUES (70000, 'x')");
  String Msg;
  EXPECT_EQ(EngineCode([&] { T->Open(); }, &Msg), EngInvalidFieldValue);
  EXPECT_NE(Msg.find("Small"), String::npos) << Msg;
  EXPECT_FALSE(T->Active());
}

TEST_F(TableTest, DdlErrorsCarryEngineCodes) {
  auto T = People({{1, "Ann", "Oslo"}});
  T->Close();
  auto Dup = NewTable("people");
  // The definitions differ from those of the existing table; the name alone is enough for the
  // refusal.
  Dup->FieldDefs()->Add("X", ftInteger);
  EXPECT_EQ(EngineCode([&] { Dup->CreateTable(); }), EngTableExists);
  auto Missing = NewTable("nothere");
  EXPECT_EQ(EngineCode([&] { Missing->Open(); }), EngNoSuchTable);
  EXPECT_EQ(EngineCode([&] { Missing->DeleteTable(); }), EngNoSuchTable);
  auto Odd = NewTable("odd");
  Odd->FieldDefs()->Add("V", ftVariant);
  EXPECT_EQ(EngineCode([&] { Odd->CreateTable(); }), EngInvalidFieldType);
  // The refused type must leave no table behind in the file.
  EXPECT_EQ(Raw("SELECT count(*) FROM sqlite_schema WHERE name = 'odd'"), "0");

  // Emptying removes the rows and keeps the table, so the count still has a table to read;
  // deleting then takes it out of the schema. Both run on a closed table.
  T->EmptyTable();
  EXPECT_EQ(Raw("SELECT count(*) FROM people"), "0");
  T->DeleteTable();
  EXPECT_EQ(Raw("SELECT count(*) FROM sqlite_schema WHERE name = 'people'"), "0");
}

// The names close a quoted identifier and go on with a DROP. The table keep is there to be dropped
// if any of that text ran as SQL, and the count near the end shows that it is still there.
TEST_F(TableTest, HostileNamesAreQuotedNotRun) {
  const String Name = "t\"; DROP TABLE keep; --";
  Db->Execute("CREATE TABLE keep (x INT)");
  auto T = NewTable(Name);
  T->FieldDefs()->Add("f\" INT) DROP TABLE keep --", ftString, 10);
  // Field lists are split at ';': a name holding one cannot be indexed,
  // and saying so beats an index on a text constant.
  T->IndexDefs()->Add("i\"x", "f\" INT); DROP", {});
  // The list splits into two names, neither of them a field of this table. The whole creation
  // fails, and the count below shows that no table was left without its index.
  EXPECT_THROW(T->CreateTable(), EDatabaseError);
  EXPECT_EQ(Raw("SELECT count(*) FROM sqlite_schema WHERE name LIKE 't%'"), "0");
  // The refused definition has to go first, or the second CreateTable would fail on it again. The
  // new one names the field in full, which holds no ';'.
  T->IndexDefs()->Clear();
  T->IndexDefs()->Add("i\"x", "f\" INT) DROP TABLE keep --", {});
  T->CreateTable();
  T->Open();
  T->Append();
  T->Fields()->Fields(0)->SetAsString("it's");
  T->Post();
  EXPECT_THROW(T->FindKey({"it's"}), EDatabaseError);  // no index chosen
  // FindKey searches the fields of the current index, and this table has no primary key to fall
  // back on.
  T->SetIndexName("i\"x");
  EXPECT_TRUE(T->FindKey({"it's"}));
  EXPECT_EQ(Raw("SELECT count(*) FROM sqlite_schema WHERE name = 'keep'"), "1");
  TStringList L;
  T->GetIndexNames(&L);
  EXPECT_EQ(L.Text(), "i\"x\n");
}

TEST_F(TableTest, IndexesOrderRecordsAndReadBackTheirOptions) {
  auto T = People({{3, "carl", "Bergen"}, {1, "Ann", "Oslo"}, {2, "bob", "Oslo"}, {4, "Dora", "Bergen"}});
  EXPECT_EQ(Names(T.get()), "Ann,bob,carl,Dora");  // primary: by Id
  T->SetIndexName("ByName");
  EXPECT_EQ(Names(T.get()), "Ann,bob,carl,Dora");  // case-insensitive
  T->SetIndexName("ByTownDesc");
  // Descending applies to both fields: Oslo comes before Bergen, and within Oslo bob before Ann
  // because 'b' sorts after 'A' in binary order.
  EXPECT_EQ(Names(T.get()), "bob,Ann,carl,Dora");  // Town, Name descending (binary)
  T->SetIndexFieldNames("Name");
  EXPECT_EQ(Names(T.get()), "Ann,Dora,bob,carl");  // case-sensitive field order
  EXPECT_THROW(T->SetIndexName("Nope"), EDatabaseError);
  EXPECT_EQ(Names(T.get()), "Ann,Dora,bob,carl");  // order kept after the refusal

  T->Close();
  // With the definitions cleared, those found after the open must have been read from the file,
  // options included: the primary key, ByName and ByTownDesc.
  T->IndexDefs()->Clear();
  T->Open();
  TIndexDefs* Defs = T->IndexDefs();
  ASSERT_EQ(Defs->Count(), 3);
  // The primary index is looked up by its option, so the test does not depend on what name it
  // reads back with.
  TIndexDef* Primary = nullptr;
  for (Integer I = 0; I < Defs->Count(); ++I)
    if (Defs->Items(I)->Options().Contains(ixPrimary)) Primary = Defs->Items(I);
  ASSERT_NE(Primary, nullptr);
  EXPECT_EQ(Primary->Fields(), "Id");
  EXPECT_TRUE(Defs->Find("ByName")->Options().Contains(ixCaseInsensitive));
  EXPECT_TRUE(Defs->Find("ByTownDesc")->Options().Contains(ixDescending));
  EXPECT_EQ(Defs->Find("ByTownDesc")->Fields(), "Town;Name");

  T->AddIndex("ByTown", "Town", {});
  T->SetIndexName("ByTown");
  EXPECT_EQ(T->IndexFieldCount(), 1);
  EXPECT_EQ(T->IndexFields(0)->FieldName(), "Town");
  // Goes back to the default order first, so the index being deleted is not the one ordering the
  // open table.
  T->SetIndexName("");
  T->DeleteIndex("ByTown");
  EXPECT_EQ(Raw("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = 'people.ByTown'"), "0");
}

TEST_F(TableTest, KeysFindExactNearestPartialAndExclusive) {
  auto T = People({{10, "Ann", "Oslo"}, {20, "Bob", "Oslo"}, {30, "Bobby", "Rome"}, {40, "Cid", "Rome"}});
  EXPECT_TRUE(T->FindKey({30}));
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "Bobby");
  EXPECT_FALSE(T->FindKey({25}));
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "Bobby");  // a miss does not move

  struct TCase {
    int Key;
    bool Exclusive;
    const char* Expect;
  };
  // The nearest record is the first whose key is not below the one sought: 25 lands on 30, Bobby.
  // Exclusive also passes over an equal key, so 20 moves on to 30. Beyond the last key, 99 stays
  // on the last record, 40.
  for (TCase C : {TCase{25, false, "Bobby"}, TCase{20, false, "Bob"}, TCase{20, true, "Bobby"},
                  TCase{5, false, "Ann"}, TCase{99, false, "Cid"}}) {
    T->SetKey();
    T->FieldByName("Id")->SetAsInteger(C.Key);
    // Set in each round, for false as well, so a flag from the round before cannot decide the
    // result.
    T->SetKeyExclusive(C.Exclusive);
    T->GotoNearest();
    EXPECT_EQ(T->FieldByName("Name")->GetAsString(), C.Expect) << C.Key << " " << C.Exclusive;
  }

  T->SetIndexName("ByTownDesc");  // Town;Name descending
  T->SetKey();
  T->FieldByName("Town")->SetAsString("Rome");
  // Only Town is compared, Name being left empty. Two records match, and Cid comes first because
  // Name descends as well.
  T->SetKeyFieldCount(1);
  EXPECT_TRUE(T->GotoKey());
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "Cid");
  EXPECT_TRUE(T->FindKey({"Oslo", "Ann"}));
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 10);

  T->SetIndexName("ByName");  // case-insensitive
  // Case is ignored but the whole text must match: the answer is Bob, 20, and not Bobby, 30.
  EXPECT_TRUE(T->FindKey({"bOB"}));
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 20);
  // Keys are edited in their own buffer: the record stays as it was.
  T->SetKey();
  T->FieldByName("Name")->SetAsString("Zed");
  T->Cancel();
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "Bob");
  EXPECT_EQ(Raw("SELECT group_concat(Name) FROM people"), "Ann,Bob,Bobby,Cid");
}

TEST_F(TableTest, RangesLimitTheRecordsAndFollowPosts) {
  auto T = People({{1, "A", "x"}, {2, "B", "x"}, {3, "C", "x"}, {4, "D", "x"}, {5, "E", "x"}});
  // Both ends belong to the range: 2 to 4 gives three records.
  T->SetRange({2}, {4});
  EXPECT_EQ(Names(T.get()), "B,C,D");
  EXPECT_EQ(T->RecordCount(), 3);
  T->SetRangeStart();
  T->FieldByName("Id")->SetAsInteger(2);
  // The flag belongs to the key being edited, so it is set once for the start and once for the
  // end. With 2 and 4 both shut out, only 3 is left.
  T->SetKeyExclusive(true);
  T->SetRangeEnd();
  T->FieldByName("Id")->SetAsInteger(4);
  T->SetKeyExclusive(true);
  T->ApplyRange();
  EXPECT_EQ(Names(T.get()), "C");
  // A new SetRange does not inherit the exclusive ends: C, with Id 3, is in the list below. The
  // record posted with Id 6 lies inside 3 to 10 and joins it.
  T->SetRange({3}, {10});
  T->Append();
  T->FieldByName("Id")->SetAsInteger(6);
  T->FieldByName("Name")->SetAsString("F");
  T->Post();
  EXPECT_EQ(Names(T.get()), "C,D,E,F");
  T->CancelRange();
  EXPECT_EQ(Names(T.get()), "A,B,C,D,E,F");
  // No Id lies from 7 to 9, which gives an empty range and not an error.
  T->SetRange({7}, {9});
  EXPECT_TRUE(T->IsEmpty());
}

// The detail's index field Person is matched with the master's Id. Moving the master changes which
// orders show, and a master without orders, Cid, leaves the detail empty.
TEST_F(TableTest, DetailFollowsItsMasterAndTakesTheLinkOnInsert) {
  auto Master = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Rome"}});
  auto Detail = NewTable("orders");
  Detail->FieldDefs()->Add("No", ftAutoInc);
  Detail->FieldDefs()->Add("Person", ftInteger);
  Detail->FieldDefs()->Add("Item", ftString, 10);
  Detail->IndexDefs()->Add("ByPerson", "Person", {});
  Detail->CreateTable();
  Db->Execute("INSERT INTO orders (Person, Item) VALUES (1, 'pen'), (2, 'ink'), (1, 'cap'), (2, 'nib')");
  TDataSource Src(nullptr);
  Src.SetDataSet(Master.get());
  Detail->SetIndexName("ByPerson");
  Detail->SetMasterSource(&Src);
  Detail->SetMasterFields("Id");
  Detail->Open();
  Master->First();
  EXPECT_EQ(Names(Detail.get(), "Item"), "pen,cap");
  Master->Next();
  EXPECT_EQ(Names(Detail.get(), "Item"), "ink,nib");
  Master->Next();
  EXPECT_TRUE(Detail->IsEmpty());
  // Person is not assigned here; the post must store the current master's Id, 3, and the new
  // record must then show under that master.
  Detail->Append();
  Detail->FieldByName("Item")->SetAsString("cup");
  Detail->Post();
  EXPECT_EQ(Raw("SELECT Person FROM orders WHERE Item = 'cup'"), "3");
  EXPECT_EQ(Names(Detail.get(), "Item"), "cup");
  // The master freed first: the detail lets go of the link and shows all.
  Src.SetDataSet(nullptr);
  Detail->Close();
  Detail->Open();
  // The four orders inserted by SQL and the cup, now that no master limits them.
  EXPECT_EQ(Detail->RecordCount(), 5);
}

TEST_F(TableTest, TwoDatasetsOnOneTableSeeEachOthersPosts) {
  auto A = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  auto B = NewTable("people");
  B->Open();
  // B stands on Bob, so the check after A's post can tell whether the refresh moved it.
  B->Last();
  A->Append();
  A->FieldByName("Id")->SetAsInteger(3);
  A->FieldByName("Name")->SetAsString("Cid");
  A->Post();
  EXPECT_EQ(B->RecordCount(), 3);
  EXPECT_EQ(B->FieldByName("Name")->GetAsString(), "Bob");  // B keeps its record
  EXPECT_EQ(Names(B.get()), "Ann,Bob,Cid");
  B->First();
  B->Edit();
  B->FieldByName("Name")->SetAsString("Anna");
  B->Post();
  A->First();
  EXPECT_EQ(A->FieldByName("Name")->GetAsString(), "Anna");
  // B still stands on Id 1, the record it just renamed, so that one goes and A must lose it as
  // well.
  B->Delete();
  EXPECT_EQ(Names(A.get()), "Bob,Cid");
  // A change made while the other dataset edits reaches it when it posts.
  B->First();
  // B now edits Bob, Id 2. A's append must not disturb that edit, and once B posts, both datasets
  // show the rename and the new record.
  B->Edit();
  A->Append();
  A->FieldByName("Id")->SetAsInteger(4);
  A->FieldByName("Name")->SetAsString("Dan");
  A->Post();
  B->FieldByName("Name")->SetAsString("Robert");
  B->Post();
  EXPECT_EQ(Names(B.get()), "Robert,Cid,Dan");
  EXPECT_EQ(Names(A.get()), "Robert,Cid,Dan");
}

TEST_F(TableTest, KeyViolationRaisesWithSQLiteDetailsAndKeepsTheFile) {
  auto T = People({{1, "Ann", "Oslo"}});
  T->Append();
  T->FieldByName("Id")->SetAsInteger(1);
  T->FieldByName("Name")->SetAsString("Twin");
  String Msg;
  Integer Native = 0;
  EXPECT_EQ(EngineCode([&] { T->Post(); }, &Msg, &Native), EngKeyViolation);
  // SQLite's extended code is passed on beside the engine's own, telling a primary key clash from
  // other constraint failures.
  EXPECT_EQ(Native, SQLITE_CONSTRAINT_PRIMARYKEY);
  EXPECT_NE(Msg.find("UNIQUE constraint failed"), String::npos) << Msg;
  EXPECT_EQ(T->State(), dsInsert);  // the user can mend the record
  T->Cancel();
  EXPECT_EQ(T->RecordCount(), 1);
  EXPECT_EQ(Raw("SELECT group_concat(Name) FROM people"), "Ann");
  // A required field left empty is refused before SQLite is asked.
  T->Append();
  T->FieldByName("Name")->SetAsString("NoId");
  // Id, the primary key, is the field left empty.
  EXPECT_THROW(T->Post(), EDatabaseError);
  T->Cancel();
}

TEST_F(TableTest, RecordDeletedUnderAnEditIsReported) {
  auto T = People({{1, "Ann", "Oslo"}});
  T->Edit();
  T->FieldByName("Name")->SetAsString("Anna");
  // Deleted by SQL behind the table's back, so T still holds the row it is editing. The post finds
  // no row to update and must say so rather than appear to succeed.
  Db->Execute("DELETE FROM people");
  EXPECT_EQ(EngineCode([&] { T->Post(); }), EngRecordNotFound);
}

// Three ways of holding on to the database when it goes: a table that is open, a query closed but
// still prepared, and a query already unprepared.
TEST_F(TableTest, FreeingTheDatabaseUnderOpenTablesClosesThem) {
  auto T = People({{1, "Ann", "Oslo"}});
  auto Q = std::make_unique<TQuery>(nullptr);
  Q->SetDatabaseName(Db->DatabaseName());
  Q->SQL()->SetText("SELECT * FROM people");
  Q->Open();
  Q->Close();  // closed but still prepared
  auto Q2 = std::make_unique<TQuery>(nullptr);
  Q2->SetDatabaseName(Db->DatabaseName());
  Q2->SQL()->SetText("SELECT 1");
  Q2->Open();
  Q2->Close();
  Q2->UnPrepare();  // let go of before the database goes
  // The fixture's own database object is freed here, so nothing after this may use Db. The
  // datasets outlive it: they must have let go of it, and the resets that follow destroy them
  // without it.
  Db.reset();
  Q2.reset();
  EXPECT_FALSE(T->Active());
  EXPECT_EQ(T->Database(), nullptr);
  EXPECT_FALSE(Q->Prepared());
  T.reset();
  Q.reset();
}

TEST_F(TableTest, BookmarksAndRecordNumbers) {
  auto T = People({{1, "A", "x"}, {2, "B", "x"}, {3, "C", "x"}});
  T->FindKey({2});
  TBookmark Mark = T->GetBookmark();
  EXPECT_EQ(T->RecNo(), 2);
  T->First();
  T->GotoBookmark(Mark);
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "B");
  // Record numbers count from 1 in the current order, so 3 is C.
  T->SetRecNoValue(3);
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "C");
  T->GotoBookmark(Mark);
  T->Delete();
  // The mark belongs to the record and not to its position: once B is deleted it is invalid, and
  // going to it raises an error instead of landing on a neighbour.
  EXPECT_FALSE(T->BookmarkValid(Mark));
  EXPECT_THROW(T->GotoBookmark(Mark), EDatabaseError);
}

}  // namespace engtest
