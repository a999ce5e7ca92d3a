// Reading rows the short way: numbers read straight into the rows (or
// refused as before), tables ordered by one numeric key, and field reads of
// a dataset no control watches, in every state a record is read in.
#include "EngineFixture.h"

namespace engtest {

using QuietReadTest = EngineTest;

// Values of numeric columns as the table stores them: read, or refusing the
// open with 13058 naming the field.
TEST_F(QuietReadTest, NumericColumnsReadTheirValuesOrRefuseTheOpen) {
  struct TCase {
    const char* Decl;
    const char* Value;  // as SQL
    const char* Text;   // what the field shows; null: the open is refused
  };
  const TCase Cases[] = {
      {"INT", "2147483647", "2147483647"},
      {"INT", "-2147483648", "-2147483648"},
      {"INT", "NULL", ""},
      {"INT", "2147483648", nullptr},
      {"INT", "2.5", nullptr},
      {"INT", "'7'", "7"},  // SQLite's affinity stores the text as a number
      {"INT", "'seven'", nullptr},
      {"BIGINT", "-9223372036854775808", "-9223372036854775808"},
      {"BIGINT", "NULL", ""},
      {"BIGINT", "1.5", nullptr},
      {"BIGINT", "X'01'", nullptr},
      {"FLOAT", "3", "3"},
      {"FLOAT", "-0.25", "-0.25"},
      {"FLOAT", "NULL", ""},
      {"FLOAT", "'much'", nullptr},
      {"FLOAT", "X'01'", nullptr},
      {"MONEY", "12.5", "12.5"},
  };
  int N = 0;
  for (const TCase& C : Cases) {
    String Name = "n" + IntToStr(++N);
    SCOPED_TRACE(String(C.Decl) + " " + C.Value);
    Db->Execute("CREATE TABLE " + Name + " (Id INT PRIMARY KEY, V " + C.Decl + ")");
    // A good row before the value, so a refusal is not of an empty read.
    Db->Execute("INSERT INTO " + Name + " VALUES (1, 1), (2, " + C.Value + ")");
    auto T = NewTable(Name);
    if (!C.Text) {
      String Msg;
      EXPECT_EQ(EngineCode([&] { T->Open(); }, &Msg), EngInvalidFieldValue);
      EXPECT_NE(Msg.find("V"), String::npos) << Msg;
      EXPECT_FALSE(T->Active());
      continue;
    }
    T->Open();
    EXPECT_EQ(Column(T.get(), "V"), String("1,") + C.Text);
    T->Last();
    EXPECT_EQ(T->FieldByName("V")->IsNull(), String(C.Value) == "NULL");
  }
}

// A query at its declared types reads numbers straight as well, and starts
// again at the measured types on meeting one they do not keep.
TEST_F(QuietReadTest, QueryColumnsReadStraightOrAtTheMeasuredTypes) {
  Db->Execute("CREATE TABLE q (I INT, F FLOAT, S VARCHAR(4))");
  Db->Execute("INSERT INTO q VALUES (1, 2, 'ab'), (NULL, 0.5, NULL), (3, NULL, 'cd')");
  TQuery Q(nullptr);
  Q.SetDatabaseName(Db->DatabaseName());
  Q.SQL()->SetText("SELECT I, F, S FROM q ORDER BY rowid");
  Q.Open();
  EXPECT_EQ(Q.FieldByName("I")->DataType(), ftInteger);
  EXPECT_EQ(Q.FieldByName("F")->DataType(), ftFloat);
  EXPECT_EQ(Column(&Q, "I"), "1,,3");
  EXPECT_EQ(Column(&Q, "F"), "2,0.5,");
  EXPECT_EQ(Column(&Q, "S"), "ab,,cd");
  Q.Close();
  // A real in the integer column, a number in the narrow text column.
  Db->Execute("INSERT INTO q VALUES (4.5, 1, 12345)");
  Q.Open();
  EXPECT_EQ(Q.FieldByName("I")->DataType(), ftFloat);
  EXPECT_EQ(Q.FieldByName("S")->DataType(), ftString);
  EXPECT_GE(Q.FieldByName("S")->Size(), 5);
  EXPECT_EQ(Column(&Q, "I"), "1,,3,4.5");
  EXPECT_EQ(Column(&Q, "S"), "ab,,cd,12345");
}

// A table ordered by one numeric field: nulls first, then by value (a
// descending index the other way round), equal keys in the order they were
// stored; keys are found in that order, and posts go to their place in it.
TEST_F(QuietReadTest, OneNumericKeyOrdersNullsValuesAndTies) {
  struct TCase {
    TFieldType Type;
    const char* Values[6];  // stored in this order, tagged a..f
    const char* Ascending;  // the tags in index order
    const char* Descending;
  };
  const TCase Cases[] = {
      {ftSmallint, {"3", "NULL", "-2", "3", "0", "-300"}, "b,f,c,e,a,d", "a,d,e,c,f,b"},
      {ftInteger, {"7", "-2147483648", "NULL", "2147483647", "7", "0"}, "c,b,f,a,e,d", "d,a,e,f,b,c"},
      {ftWord, {"65535", "1", "NULL", "0", "1", "40000"}, "c,d,b,e,f,a", "a,f,b,e,d,c"},
      {ftLargeint, {"5000000000", "-1", "NULL", "5000000000", "NULL", "2"}, "c,e,b,f,a,d", "a,d,f,b,c,e"},
      {ftFloat, {"0.5", "-1.25", "NULL", "1e300", "0.5", "-1e-300"}, "c,b,f,a,e,d", "d,a,e,f,b,c"},
      {ftDate, {"'2024-02-29'", "'1899-12-30'", "NULL", "'1753-01-01'", "'2024-02-29'", "'2000-01-01'"},
       "c,d,b,f,a,e", "a,e,f,b,d,c"},
  };
  int N = 0;
  for (const TCase& C : Cases) {
    String Name = "k" + IntToStr(++N);
    SCOPED_TRACE(FieldTypeNames[C.Type]);
    auto T = NewTable(Name);
    T->FieldDefs()->Add("Tag", ftString, 1);
    T->FieldDefs()->Add("V", C.Type);
    T->IndexDefs()->Add("ByV", "V", {});
    T->IndexDefs()->Add("ByVDown", "V", {ixDescending});
    T->CreateTable();
    for (int I = 0; I < 6; ++I)
      Db->Execute("INSERT INTO " + Name + " VALUES ('" + String(1, char('a' + I)) + "', " + C.Values[I] + ")");
    T->SetIndexName("ByV");
    T->Open();
    EXPECT_EQ(Column(T.get(), "Tag"), C.Ascending);
    // Keys are searched in the order the rows were put in.
    for (int I = 0; I < 6; ++I) {
      if (String(C.Values[I]) == "NULL") continue;
      T->Locate("Tag", String(1, char('a' + I)), {});
      Variant Key = T->FieldByName("V")->GetAsVariant();
      T->First();
      ASSERT_TRUE(T->FindKey({Key})) << C.Values[I];
      EXPECT_EQ(T->FieldByName("V")->GetAsVariant(), Key);
    }
    T->SetIndexName("ByVDown");
    EXPECT_EQ(Column(T.get(), "Tag"), C.Descending);
    T->Close();
    T->Open();
    EXPECT_EQ(Column(T.get(), "Tag"), C.Descending);
    // A posted row takes its place among the others of its key (last of
    // its equals, having the highest rowid).
    T->Locate("Tag", "a", {});
    Variant Key = T->FieldByName("V")->GetAsVariant();
    T->Append();
    T->FieldByName("Tag")->SetAsString("g");
    T->FieldByName("V")->SetAsVariant(Key);
    T->Post();
    T->Close();
    T->Open();
    String Down = Column(T.get(), "Tag");
    size_t At = Down.find('a');
    ASSERT_NE(At, String::npos);
    String After = Down.substr(At);
    // "g" follows every earlier row of the same key.
    EXPECT_LT(After.find('g'), After.size()) << Down;
  }
}

// Field reads of a table no control watches, in the states a record is read
// in: browsing (and an empty table), editing with the old value beside the
// new, calculating, filtering, and in a form other than the native one.
TEST_F(QuietReadTest, FieldReadsSeeTheRecordOfEveryState) {
  auto T = NewTable("states");
  T->FieldDefs()->Add("Id", ftInteger);
  T->FieldDefs()->Add("Day", ftDate);
  T->FieldDefs()->Add("Price", ftBCD, 2);
  T->IndexDefs()->Add("", "Id", {ixPrimary});
  T->CreateTable();
  auto* Id = new TIntegerField(T.get());
  Id->SetFieldName("Id");
  Id->SetDataSet(T.get());
  auto* Day = new TDateField(T.get());
  Day->SetFieldName("Day");
  Day->SetDataSet(T.get());
  auto* Price = new TBCDField(T.get());
  Price->SetFieldName("Price");
  Price->SetSize(2);
  Price->SetDataSet(T.get());
  auto* Twice = new TIntegerField(T.get());
  Twice->SetFieldName("Twice");
  Twice->SetFieldKind(fkCalculated);
  Twice->SetDataSet(T.get());
  T->OnCalcFields = [](TDataSet* D) { D->FieldByName("Twice")->SetAsInteger(D->FieldByName("Id")->GetAsInteger() * 2); };
  T->Open();
  // Empty: nothing to read.
  EXPECT_TRUE(Id->IsNull());
  EXPECT_EQ(Day->GetAsString(), "");
  for (Integer I = 1; I <= 3; ++I) {
    T->Append();
    Id->SetAsInteger(I);
    Day->SetAsDateTime(EncodeDate(2024, 2, Word(26 + I)));
    Price->SetAsCurrency(Currency(I) / 4);
    T->Post();
  }
  ASSERT_TRUE(T->FindKey({2}));
  EXPECT_EQ(Day->GetAsDateTime(), EncodeDate(2024, 2, 28));
  EXPECT_EQ(Price->GetAsCurrency(), Currency(0.5));
  EXPECT_EQ(Twice->GetAsInteger(), 4);

  T->Edit();
  Id->SetAsInteger(20);
  Day->SetAsDateTime(EncodeDate(2025, 1, 1));
  EXPECT_EQ(Id->GetAsInteger(), 20);
  EXPECT_EQ(Twice->GetAsInteger(), 40);
  EXPECT_EQ(Id->GetOldValue(), Variant(2));
  EXPECT_EQ(TDateTime(Day->GetOldValue().AsDouble()), EncodeDate(2024, 2, 28));
  T->Cancel();
  EXPECT_EQ(Id->GetAsInteger(), 2);

  // A filter reads the record it judges, whatever record is current.
  std::vector<Integer> Seen;
  T->SetOnFilterRecord([&](TDataSet* D, bool& Accept) {
    Seen.push_back(D->FieldByName("Id")->GetAsInteger());
    Accept = D->FieldByName("Day")->GetAsDateTime() != EncodeDate(2024, 2, 28);
  });
  T->SetFiltered(true);
  EXPECT_EQ(Column(T.get(), "Id"), "1,3");
  EXPECT_EQ(Column(T.get(), "Twice"), "2,6");
  EXPECT_FALSE(Seen.empty());
  for (Integer V : Seen) EXPECT_TRUE(V >= 1 && V <= 3) << V;
}

// An edit that leaves its row's key between its neighbours' keeps the row
// in place; one that moves the key moves the row, among equal keys by
// rowid; with cached updates the same, the file changing only at the apply.
TEST_F(QuietReadTest, EditsKeepOrMoveTheirRowInTheOrder) {
  struct TEdit {
    char Tag;
    int V;             // the new key; 0: only the note changes
    const char* Order;
  };
  const TEdit Edits[] = {
      {'c', 35, "a,b,c,d,e"}, {'c', 5, "c,a,b,d,e"}, {'c', 60, "a,b,d,e,c"}, {'c', 40, "a,b,c,d,e"},
      {'d', 0, "a,b,c,d,e"},  {'a', 50, "b,c,d,a,e"}, {'e', 1, "e,b,c,d,a"},
  };
  for (bool Cached : {false, true}) {
    SCOPED_TRACE(Cached ? "cached" : "posted");
    String Name = Cached ? "edits_cached" : "edits";
    auto T = NewTable(Name);
    T->FieldDefs()->Add("Tag", ftString, 1);
    T->FieldDefs()->Add("V", ftInteger);
    T->FieldDefs()->Add("Note", ftString, 10);
    T->IndexDefs()->Add("ByV", "V", {});
    T->CreateTable();
    Db->Execute("INSERT INTO " + Name + " (Tag, V) VALUES ('a', 10), ('b', 20), ('c', 30), ('d', 40), ('e', 50)");
    T->SetIndexName("ByV");
    T->Open();
    T->SetCachedUpdates(Cached);
    for (const TEdit& E : Edits) {
      SCOPED_TRACE(String(1, E.Tag) + " " + IntToStr(E.V));
      ASSERT_TRUE(T->Locate("Tag", String(1, E.Tag), {}));
      T->Edit();
      if (E.V) T->FieldByName("V")->SetAsInteger(E.V);
      else T->FieldByName("Note")->SetAsString("noted");
      T->Post();
      EXPECT_EQ(T->FieldByName("Tag")->GetAsString(), String(1, E.Tag));
      EXPECT_EQ(Column(T.get(), "Tag"), E.Order);
    }
    // The rows are still in key order for the searches.
    ASSERT_TRUE(T->FindKey({40}));
    EXPECT_EQ(T->FieldByName("Tag")->GetAsString(), "c");
    ASSERT_TRUE(T->FindKey({1}));
    EXPECT_EQ(T->FieldByName("Tag")->GetAsString(), "e");
    EXPECT_EQ(Raw("SELECT count(*) FROM " + Name + " WHERE V = 10"), Cached ? "1" : "0");
    if (Cached) T->ApplyUpdates();
    T->Close();
    T->Open();
    EXPECT_EQ(Column(T.get(), "Tag"), "e,b,c,d,a");
    ASSERT_TRUE(T->Locate("Tag", "d", {}));
    EXPECT_EQ(T->FieldByName("Note")->GetAsString(), "noted");
  }
}

}  // namespace engtest
