// The dataset over a query, met the way a user meets it: open, browse both
// ways, read every field type in its native form, an empty result, edits
// refused, a transaction end that closes it, and a form file.
#include "ComponentTestSupport.h"
#include "KxOspreyDataSet.h"

namespace kx::test {
namespace {

// Row 1 fills each column except RAW; rows 2 and 3 set ID alone, so their other columns are NULL.
// Tests can check values on row 1, NULLs on row 2 and movement over three rows.
class DataSetComponentTest : public DataSetTest {
 protected:
  void Tables() override {
    Exec(D, "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(10), CODE CHAR(3), SMALL SMALLINT, "
            "BIG BIGINT, PRICE NUMERIC(9,2), RATE NUMERIC(18,6), F FLOAT, DP DOUBLE PRECISION, "
            "D_DAY DATE, AT_TIME TIME, STAMP TIMESTAMP, NOTE BLOB SUB_TYPE TEXT, RAW BLOB)");
    Exec(D, "INSERT INTO T VALUES (1, 'Ärger', 'ab', -2, 9000000000, -12.05, 0.000001, 1.5, 2.25, "
            "'2024-02-29', '13:14:15.5', '2001-02-03 04:05:06', 'a note', NULL)");
    Exec(D, "INSERT INTO T (ID) VALUES (2)");
    Exec(D, "INSERT INTO T (ID) VALUES (3)");
  }
};

TEST_F(DataSetComponentTest, BrowseBothWaysAndByRecordNumber) {
  Sql("SELECT ID FROM T ORDER BY ID");
  DS->Open();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
  EXPECT_TRUE(DS->FieldByName("ID")->Required());
  String Seen;
  for (; !DS->Eof(); DS->Next()) Seen += DS->FieldByName("ID")->AsString();
  EXPECT_EQ(Seen, "123");
  EXPECT_EQ(DS->RecordCount(), 3);
  // Seen is not cleared, so the backward walk 3, 2, 1 is added to the forward 123 and gives
  // 123321.
  for (DS->Last(); !DS->Bof(); DS->Prior()) Seen += DS->FieldByName("ID")->AsString();
  EXPECT_EQ(Seen, "123321");
  DS->SetRecNoValue(2);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(DS->RecNo(), 2);
  TBookmark B = DS->GetBookmark();
  DS->First();
  DS->GotoBookmark(B);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  DS->Refresh();
  EXPECT_EQ(DS->RecordCount(), 3);
  DS->Close();
  EXPECT_FALSE(Tr->GetInTransaction());  // closed with commit
}

TEST_F(DataSetComponentTest, FieldTypesAndValues) {
  // ID AS NAME repeats a column name. The dataset must keep field names unique, so the second one
  // is found below as NAME1 with type ftInteger.
  Sql("SELECT ID, NAME, CODE, SMALL, BIG, PRICE, RATE, F, DP, D_DAY, AT_TIME, STAMP, NOTE, RAW, ID AS NAME FROM T "
      "ORDER BY ID");
  DS->Open();
  struct {
    const char* Name;
    TFieldType Type;
    const char* Text;
  } const Cases[] = {
      {"ID", ftInteger, "1"},       {"NAME", ftString, "Ärger"},   {"SMALL", ftSmallint, "-2"},
      {"BIG", ftLargeint, "9000000000"}, {"PRICE", ftBCD, "-12.05"}, {"RATE", ftFMTBcd, "0.000001"},
      {"F", ftFloat, "1.5"},       {"DP", ftFloat, "2.25"},       {"NOTE", ftMemo, "a note"},
      {"RAW", ftBlob, ""},          {"NAME1", ftInteger, "1"},
  };
  // NUMERIC maps by scale: PRICE with 2 decimals fits Currency's four and comes as ftBCD, RATE
  // with 6 does not and comes as ftFMTBcd. RAW is NULL, and its text is empty.
  for (const auto& C : Cases) {
    TField* F = DS->FieldByName(C.Name);
    EXPECT_EQ(F->DataType(), C.Type) << C.Name;
    EXPECT_EQ(F->AsString(), C.Text) << C.Name;
  }
  EXPECT_EQ(Trim(DS->FieldByName("CODE")->AsString()), "ab");
  EXPECT_EQ(DS->FieldByName("D_DAY")->AsDateTime(), EncodeDate(2024, 2, 29));
  // Times are fractions of a day held in a double, so they are compared with a tolerance: 1e-9 day
  // is about 0.09 milliseconds.
  EXPECT_NEAR(double(DS->FieldByName("AT_TIME")->AsDateTime()), double(EncodeTime(13, 14, 15, 500)), 1e-9);
  EXPECT_NEAR(double(DS->FieldByName("STAMP")->AsDateTime()),
              double(EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0)), 1e-9);
  EXPECT_TRUE(DS->FieldByName("RAW")->IsNull());
  String Note;
  DS->ReadBlob("NOTE", Note);
  EXPECT_EQ(Note, "a note");
  // The caller owns the blob stream. Its size is 6, the bytes of 'a note'; asking for a write
  // stream gives null, so that result needs no freeing.
  std::unique_ptr<TStream> S(DS->CreateBlobStream(DS->FieldByName("NOTE"), bmRead));
  EXPECT_EQ(S->Size(), 6);
  EXPECT_EQ(DS->CreateBlobStream(DS->FieldByName("NOTE"), bmWrite), nullptr);
  DS->Next();
  EXPECT_TRUE(DS->FieldByName("NAME")->IsNull());
  EXPECT_TRUE(DS->FieldByName("PRICE")->IsNull());
}

TEST_F(DataSetComponentTest, EmptyResultAndReadOnly) {
  Sql("SELECT ID FROM T WHERE ID > 9");
  DS->Open();
  EXPECT_TRUE(DS->IsEmpty());
  EXPECT_TRUE(DS->Eof());
  EXPECT_EQ(DS->RecordCount(), 0);
  EXPECT_FALSE(DS->CanModify());
  EXPECT_THROW(DS->Edit(), EDatabaseError);
  EXPECT_THROW(DS->Append(), EDatabaseError);
  EXPECT_THROW(Sql("SELECT NAME FROM T"), EDatabaseError);  // open
}

TEST_F(DataSetComponentTest, UniDirectionalAndTransactionEnd) {
  DS->SetUniDirectional(true);
  Sql("SELECT ID FROM T ORDER BY ID");
  DS->Open();
  Integer N = 0;
  for (; !DS->Eof(); DS->Next()) ++N;
  EXPECT_EQ(N, 3);
  DS->Close();
  DS->SetUniDirectional(false);
  DS->Open();
  Tr->Commit();  // closes the statement, and so the dataset
  EXPECT_FALSE(DS->Active());
  DS->Open();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
  // Deleting Tr takes it out of Host's component list, so TearDown doesn't free it twice. The
  // dataset must close and drop its pointer, or GetTransaction would return freed memory.
  delete Tr;
  EXPECT_FALSE(DS->Active());
  EXPECT_EQ(DS->GetTransaction(), nullptr);
}

TEST_F(DataSetComponentTest, FormFileReopensTheQuery) {
  Sql("SELECT ID FROM T ORDER BY ID");
  DS->SetBufferChunks(5);
  DS->SetOnClose(etmRollback);
  DS->SetOnError(etmStayIn);
  DS->SetFetchBlobs(true);
  // The dataset is opened before streaming, so that Active is stored as true and the copies have
  // to reopen the query while they load.
  DS->Open();
  for (bool Text : {false, true}) {
    auto Copy = RoundTrip(Host.get(), Text);
    auto* C = static_cast<TKxOspreyDataSet*>(Copy->FindComponent("DS"));
    EXPECT_TRUE(C->Active());
    // The reference is stored by name and must resolve to the copy's own Tr, not to the one in
    // Host.
    EXPECT_EQ(C->GetTransaction(), Copy->FindComponent("Tr"));
    EXPECT_EQ(C->GetBufferChunks(), 5u);
    EXPECT_EQ(C->GetOnClose(), etmRollback);
    EXPECT_EQ(C->GetOnError(), etmStayIn);
    EXPECT_TRUE(C->GetFetchBlobs());
    EXPECT_EQ(C->FieldByName("ID")->AsInteger(), 1);
  }
  TKxOspreyDataSet Fresh(nullptr);
  // A property equal to its declared default is left out of a form file. If the constructor set
  // another value, a stored default would be lost on loading, so the two must agree.
  for (PPropInfo P : GetPropList(Fresh.ClassType(), tkOrdinal))
    if (P->Default != vcl::NoDefault) {
      EXPECT_TRUE(IsDefaultPropValue(&Fresh, P)) << P->Name;
    }
}


// Results the first version of the dataset mishandled: an empty result
// walked from its end, a one-way query refreshed, Firebird 3's BOOLEAN and
// a text column past the framework's string limit.
class DataSetEdgeResultTest : public DataSetTest {
 protected:
  void Tables() override {
    Exec(D, "CREATE TABLE E (ID INTEGER, FLAG BOOLEAN, LONGTEXT VARCHAR(2049) CHARACTER SET UTF8)");
    Exec(D, "INSERT INTO E VALUES (1, TRUE, 'short')");
    Exec(D, "INSERT INTO E VALUES (2, FALSE, NULL)");
    // With 2049 characters the value fills the column completely, so a text cut short by even one
    // character fails the comparison in the test.
    Exec(D, "INSERT INTO E VALUES (3, NULL, '" + String(2049, 'x') + "')");
  }
};

TEST_F(DataSetEdgeResultTest, LastOnAnEmptyResultMakesNoRecord) {
  Sql("SELECT ID FROM E WHERE ID > 9");
  DS->Open();
  DS->Last();
  EXPECT_TRUE(DS->IsEmpty());
  EXPECT_TRUE(DS->Bof());
  Integer Seen = 0;
  // The limit of 5 ends the loop if Bof stays false, so a failure is reported instead of a hang.
  for (; !DS->Bof() && Seen < 5; DS->Prior()) ++Seen;
  EXPECT_EQ(Seen, 0);
  EXPECT_TRUE(DS->FieldByName("ID")->IsNull());
}

TEST_F(DataSetEdgeResultTest, RefreshOfAOneWayQueryStandsOnTheFirstRow) {
  DS->SetUniDirectional(true);
  Sql("SELECT ID FROM E ORDER BY ID");
  DS->Open();
  DS->Next();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  // A one-way query can't step back from row 2, so Refresh has to run it again; the walk after it
  // yields 1, 2 and 3.
  DS->Refresh();
  EXPECT_FALSE(DS->Eof());
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
  String Seen;
  for (; !DS->Eof(); DS->Next()) Seen += DS->FieldByName("ID")->AsString();
  EXPECT_EQ(Seen, "123");
  DS->Refresh();  // from the end too
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
  // Nor does it jump to a row it no longer holds: a bookmark or a record
  // number of another row is refused, and the current row stays.
  const TBookmark First = DS->GetBookmark();
  DS->Next();
  EXPECT_THROW(DS->GotoBookmark(First), EDatabaseError);
  EXPECT_THROW(DS->SetRecNoValue(1), EDatabaseError);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(DS->RecNo(), 2);
}

TEST_F(DataSetEdgeResultTest, BooleanAndLongTextColumns) {
  for (bool OneWay : {false, true}) {
    DS->SetUniDirectional(OneWay);
    Sql("SELECT ID, FLAG, LONGTEXT FROM E ORDER BY ID");
    DS->Open();
    ASSERT_EQ(DS->FieldCount(), 3);
    TField* Flag = DS->FieldByName("FLAG");
    TField* Text = DS->FieldByName("LONGTEXT");
    EXPECT_EQ(Flag->DataType(), ftBoolean);
    EXPECT_EQ(Text->DataType(), ftMemo);
    EXPECT_TRUE(Flag->AsBoolean());
    EXPECT_EQ(Text->AsString(), "short");
    // Row 2 holds FALSE and row 3 NULL. AsBoolean alone can't tell them apart, so IsNull is
    // checked on both.
    DS->Next();
    EXPECT_FALSE(Flag->IsNull());
    EXPECT_FALSE(Flag->AsBoolean());
    EXPECT_TRUE(Text->IsNull());
    DS->Next();
    EXPECT_TRUE(Flag->IsNull());
    EXPECT_EQ(Text->AsString(), String(2049, 'x'));
    DS->Close();
  }
}

// The ends of the day and of the Currency range: a timestamp in the last
// fraction of a millisecond stays in its day as a time does, and the
// smallest Currency value is a value of a BCD field.
TEST_F(DataSetEdgeResultTest, EndOfDayAndSmallestCurrency) {
  Exec(D, "CREATE TABLE L (STAMP TIMESTAMP, AT_TIME TIME, MONEY NUMERIC(18,4))");
  Exec(D, "INSERT INTO L VALUES ('2024-01-01 23:59:59.9999', '23:59:59.9999', -922337203685477.5808)");
  Sql("SELECT STAMP, AT_TIME, MONEY FROM L");
  DS->Open();
  // The stored 59.9999 seconds is 999.9 milliseconds past second 59. Rounding would give 1000 and
  // move the stamp to 2 January; the expected value cuts it to 999.
  const TDateTime Day = EncodeDate(2024, 1, 1), Last = EncodeTime(23, 59, 59, 999);
  EXPECT_NEAR(double(DS->FieldByName("STAMP")->AsDateTime()), double(Day + Last), 1e-9);
  EXPECT_NEAR(double(DS->FieldByName("AT_TIME")->AsDateTime()), double(Last), 1e-9);
  TField* Money = DS->FieldByName("MONEY");
  EXPECT_EQ(Money->DataType(), ftBCD);
  // INT64_MIN is -9223372036854775808; with Currency's four decimals that is
  // -922337203685477.5808. It has no positive counterpart in 64 bits, so formatting it by negating
  // first would overflow, which the text check covers.
  EXPECT_EQ(Money->AsCurrency(), Currency::FromScaled(INT64_MIN));
  EXPECT_EQ(Money->AsString(), "-922337203685477.5808");
}

}  // namespace
}  // namespace kx::test
