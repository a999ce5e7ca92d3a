// Rows ordered by one numeric key come in the same order as with the key
// compared the general way, and posted edits keep the order whether the row
// stays in its place or moves: with ranges, filters and a second dataset on
// the same table.
#include "EngineFixture.h"

namespace engtest {

using ReviewQuietOrderTest = EngineTest;

// The same values under an index of the number alone and under one of the
// number and a field equal in every row (compared the general way): the two
// orders agree, ascending and descending, before and after a reopen.
TEST_F(ReviewQuietOrderTest, OneNumericKeyOrdersAsTheGeneralComparison) {
  struct TCase {
    TFieldType Type;
    std::vector<const char*> Values;  // as SQL, stored in this order
  };
  const TCase Cases[] = {
      {ftLargeint, {"9223372036854775807", "-9223372036854775808", "NULL", "0", "-1", "9223372036854775807",
                    "-9223372036854775808", "NULL", "1"}},
      {ftInteger, {"2147483647", "-2147483648", "0", "NULL", "-2147483648", "2147483647", "-1"}},
      {ftFloat, {"-0.0", "0.0", "0", "1e308", "-1e308", "NULL", "4.9e-324", "-4.9e-324", "0.0", "NULL"}},
      {ftSmallint, {"32767", "-32768", "0", "NULL", "32767", "-1"}},
      {ftWord, {"65535", "0", "NULL", "65535", "1"}},
      {ftBoolean, {"1", "0", "NULL", "1", "0"}},
      {ftCurrency, {"922337203685477.5807", "-922337203685477.5808", "0.0001", "NULL", "0.0001", "-0.0"}},
  };
  int N = 0;
  for (const TCase& C : Cases) {
    String Name = "g" + IntToStr(++N);
    SCOPED_TRACE(FieldTypeNames[C.Type]);
    auto T = NewTable(Name);
    T->FieldDefs()->Add("Tag", ftInteger);
    T->FieldDefs()->Add("V", C.Type);
    T->FieldDefs()->Add("Same", ftString, 2);
    T->IndexDefs()->Add("One", "V", {});
    T->IndexDefs()->Add("OneDown", "V", {ixDescending});
    T->IndexDefs()->Add("Two", "V;Same", {});
    T->IndexDefs()->Add("TwoDown", "V;Same", {ixDescending});
    T->CreateTable();
    for (size_t I = 0; I < C.Values.size(); ++I)
      Db->Execute("INSERT INTO " + Name + " VALUES (" + IntToStr(Integer(I)) + ", " + C.Values[I] + ", 'x')");
    for (auto [One, Two] : {std::pair{"One", "Two"}, std::pair{"OneDown", "TwoDown"}}) {
      SCOPED_TRACE(One);
      T->Close();
      T->SetIndexName(Two);
      T->Open();
      String General = Column(T.get(), "Tag");
      T->Close();
      T->SetIndexName(One);
      T->Open();
      EXPECT_EQ(Column(T.get(), "Tag"), General);
      // Switched while open as well.
      T->SetIndexName(Two);
      T->SetIndexName(One);
      EXPECT_EQ(Column(T.get(), "Tag"), General);
    }
  }
}

// Edits posted on a table seen by a second dataset, and under a filter: the row stays or moves to where the key puts it (into
// the first and the last place, between equal keys by rowid), and searches
// and the other dataset find it there.
TEST_F(ReviewQuietOrderTest, PostedEditsKeepTheOrderEverywhereTheRowIsSeen) {
  Db->Execute("CREATE TABLE items (Tag VARCHAR(1), Grp INT, V INT)");
  Db->Execute("CREATE INDEX ByV ON items (V)");
  Db->Execute("CREATE INDEX ByGrp ON items (Grp)");
  Db->Execute(
      "INSERT INTO items VALUES ('a', 1, 10), ('b', 1, 20), ('c', 1, 30), ('d', 2, 40), ('e', 2, 50), ('f', 1, 60)");
  auto A = NewTable("items");
  auto B = NewTable("items");
  A->SetIndexName("ByV");
  B->SetIndexName("ByV");
  A->Open();
  B->Open();
  struct TEdit {
    char Tag;
    int V;
    const char* Order;  // of both datasets after the post
  };
  const TEdit Edits[] = {
      {'c', 40, "a,b,c,d,e,f"},  // ties d, before it by rowid: stays
      {'d', 40, "a,b,c,d,e,f"},  // unchanged key
      {'d', 30, "a,b,d,c,e,f"},  // below its old neighbour
      {'f', 1, "f,a,b,d,c,e"},   // from the last place to the first
      {'f', 70, "a,b,d,c,e,f"},  // and back
      {'a', 50, "b,d,c,a,e,f"},  // ties e, before it by rowid
      {'e', 50, "b,d,c,a,e,f"},
  };
  for (const TEdit& E : Edits) {
    SCOPED_TRACE(String(1, E.Tag) + " " + IntToStr(E.V));
    ASSERT_TRUE(A->Locate("Tag", String(1, E.Tag), {}));
    A->Edit();
    A->FieldByName("V")->SetAsInteger(E.V);
    A->Post();
    EXPECT_EQ(A->FieldByName("Tag")->GetAsString(), String(1, E.Tag));
    EXPECT_EQ(Column(A.get(), "Tag"), E.Order);
    EXPECT_EQ(Column(B.get(), "Tag"), E.Order);
    // The other dataset edits back and forth: A sees it in place.
    ASSERT_TRUE(B->Locate("Tag", String(1, E.Tag), {}));
    B->Edit();
    B->FieldByName("V")->SetAsInteger(E.V);
    B->Post();
    EXPECT_EQ(Column(A.get(), "Tag"), E.Order);
    ASSERT_TRUE(A->FindKey({E.V}));
    EXPECT_EQ(A->FieldByName("V")->GetAsInteger(), E.V);
  }

  // A filter: the edited row that no longer passes leaves the view, one
  // that still passes keeps its place.
  A->SetFilter("V < 60");
  A->SetFiltered(true);
  A->Refresh();
  EXPECT_EQ(Column(A.get(), "Tag"), "b,d,c,a,e");
  ASSERT_TRUE(A->Locate("Tag", "c", {}));
  A->Edit();
  A->FieldByName("V")->SetAsInteger(45);
  A->Post();
  EXPECT_EQ(Column(A.get(), "Tag"), "b,d,c,a,e");
  ASSERT_TRUE(A->Locate("Tag", "a", {}));
  A->Edit();
  A->FieldByName("V")->SetAsInteger(65);
  A->Post();
  EXPECT_EQ(Column(A.get(), "Tag"), "b,d,c,e");
  A->SetFiltered(false);
  EXPECT_EQ(Column(A.get(), "Tag"), "b,d,c,e,a,f");
}

// A detail showing the same table as its master (a tree kept in one table):
// its post tells the master, which moves the detail's range; the detail does
// not post again meanwhile (it did, without end), and its range follows the
// master once the post is done.
TEST_F(ReviewQuietOrderTest, DetailOfItsOwnTablePostsOnce) {
  Db->Execute("CREATE TABLE items (Tag VARCHAR(1), Grp INT, V INT)");
  Db->Execute("CREATE INDEX ByGrp ON items (Grp)");
  Db->Execute("INSERT INTO items VALUES ('a', 1, 10), ('b', 1, 20), ('c', 1, 30), ('d', 2, 40), ('f', 1, 60)");
  auto Master = NewTable("items");
  Master->Open();
  TDataSource Src(nullptr);
  Src.SetDataSet(Master.get());
  auto Detail = NewTable("items");
  Detail->SetIndexName("ByGrp");
  Detail->SetMasterSource(&Src);
  Detail->SetMasterFields("Grp");
  Detail->Open();
  int Posts = 0;
  Detail->AfterPost = [&](TDataSet*) { ++Posts; };
  ASSERT_TRUE(Master->Locate("Tag", "b", {}));
  EXPECT_EQ(Column(Detail.get(), "Tag"), "a,b,c,f");
  ASSERT_TRUE(Detail->Locate("Tag", "b", {}));
  Detail->Edit();
  Detail->FieldByName("V")->SetAsInteger(99);  // not a key here: stays
  Detail->Post();
  EXPECT_EQ(Detail->FieldByName("Tag")->GetAsString(), "b");
  EXPECT_EQ(Column(Detail.get(), "Tag"), "a,b,c,f");
  ASSERT_TRUE(Detail->Locate("Tag", "a", {}));
  Detail->Edit();
  Detail->FieldByName("Grp")->SetAsInteger(2);
  Detail->Post();
  EXPECT_EQ(Column(Detail.get(), "Tag"), "b,c,f");
  EXPECT_EQ(Raw("SELECT Grp FROM items WHERE Tag = 'a'"), "2");
  EXPECT_EQ(Posts, 2);
  // An append into the range of the master's current record.
  Detail->Append();
  Detail->FieldByName("Tag")->SetAsString("g");
  Detail->Post();
  EXPECT_EQ(Detail->FieldByName("Tag")->GetAsString(), "g");
  EXPECT_EQ(Column(Detail.get(), "Tag"), "b,c,f,g");
  EXPECT_EQ(Raw("SELECT count(*) FROM items WHERE Tag = 'g' AND Grp = 1"), "1");
  EXPECT_EQ(Posts, 3);
}

}  // namespace engtest
