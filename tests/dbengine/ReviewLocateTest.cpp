// Review probes of the engine locate object and the clones: ranged and
// filtered tables, empty tables, lookup values past the range or the size of
// their field, clones whose source is freed.
#include "DbEngineFixture.h"

#include "KxBdeUtils.h"
#include "db/BDE.h"

namespace dbetest {
using namespace kx;

using ReviewLocateTest = DbEngineTest;

// The table shows only some of its rows (a range, a filter): the search
// finds the record among those, and answers "not found" for a value only
// hidden rows hold, whether an index or a scan does the searching.
TEST_F(ReviewLocateTest, RangedAndFilteredTablesAreSearchedInWhatTheyShow) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Ann", "Bern"}, {4, "Cid", "Oslo"}});
  struct TCase {
    const char* What;
    std::function<void(TTable*)> Show;
  };
  const TCase Cases[] = {
      {"range", [](TTable* Tb) {
         Tb->SetIndexFieldNames("Id");
         Tb->SetRange({Variant(2)}, {Variant(4)});
       }},
      {"filter", [](TTable* Tb) {
         Tb->SetIndexFieldNames("Id");
         Tb->SetFilter("Id > 1");
         Tb->SetFiltered(true);
       }},
      {"filter on the searched index", [](TTable* Tb) {
         Tb->SetIndexFieldNames("Name");
         Tb->SetFilter("Id > 1");
         Tb->SetFiltered(true);
       }},
      {"event filter", [](TTable* Tb) {
         Tb->SetIndexFieldNames("Town");
         Tb->SetOnFilterRecord(TFilterRecordEvent(
             [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("Id")->GetAsInteger() > 1; }));
         Tb->SetFiltered(true);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    T->Close();
    T->SetFiltered(false);
    T->SetFilter("");
    T->SetOnFilterRecord(TFilterRecordEvent());
    T->SetIndexFieldNames("");
    T->Open();
    C.Show(T.get());
    T->First();
    bool Found = false;
    EXPECT_NO_THROW(Found = DataSetFindValue(T.get(), "ann", "Name"));
    EXPECT_TRUE(Found);
    EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 3);
    // Only a hidden row holds 1.
    T->First();
    Integer Before = T->FieldByName("Id")->GetAsInteger();
    EXPECT_NO_THROW(Found = DataSetFindValue(T.get(), "1", "Id"));
    EXPECT_FALSE(Found);
    EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), Before);
    EXPECT_NO_THROW(Found = DataSetFindLike(T.get(), "Ci", "Name"));
    EXPECT_TRUE(Found);
    EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 4);
  }
}

TEST_F(ReviewLocateTest, EmptyTablesAndWideNumbers) {
  auto T = NewTable("wide");
  T->FieldDefs()->Add("Id", ftLargeint, 0, true);
  T->FieldDefs()->Add("Small", ftSmallint);
  T->FieldDefs()->Add("Name", ftString, 20);
  T->IndexDefs()->Add("", "Id", {ixPrimary, ixUnique});
  T->CreateTable();
  T->Open();
  bool Found = true;
  EXPECT_NO_THROW(Found = DataSetFindValue(T.get(), "7", "Id"));
  EXPECT_FALSE(Found);
  EXPECT_NO_THROW(Found = DataSetFindLike(T.get(), "7", "Small"));
  EXPECT_FALSE(Found);
  EXPECT_NO_THROW(Found = DataSetFindValue(T.get(), "x", "Name"));
  EXPECT_FALSE(Found);
  for (Int64 Id : {Int64(1), Int64(5000000000), Int64(-5000000000)}) {
    T->Append();
    T->FieldByName("Id")->SetAsLargeInt(Id);
    T->FieldByName("Small")->SetAsInteger(Integer(Id % 1000));
    T->FieldByName("Name")->SetAsString("n" + IntToStr(Id));
    T->Post();
  }
  T->First();
  EXPECT_TRUE(DataSetFindValue(T.get(), "5000000000", "Id"));
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "n5000000000");
  EXPECT_TRUE(DataSetFindValue(T.get(), "-5000000000", "Id"));
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "n-5000000000");
  // A value beyond a 16-bit field is no value of it: not found, not wrapped
  // onto another (70000 wraps to 4464 in 16 bits).
  T->Append();
  T->FieldByName("Id")->SetAsLargeInt(2);
  T->FieldByName("Small")->SetAsInteger(4464);
  T->FieldByName("Name")->SetAsString("wrapped");
  T->Post();
  T->First();
  EXPECT_FALSE(DataSetFindValue(T.get(), "70000", "Small"));
  EXPECT_NE(T->FieldByName("Name")->GetAsString(), "wrapped");
}

// The source of a clone is freed: the clone keeps its rows while open and
// afterwards refuses to open again, instead of reading the freed source.
TEST_F(ReviewLocateTest, ClonesOutliveTheirSource) {
  for (int Kind = 0; Kind < 3; ++Kind) {
    SCOPED_TRACE(Kind);
    auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
    std::unique_ptr<TBDEDataSet> C;
    if (Kind == 0) {
      auto* D = new TKxCloneDataset(nullptr);
      C.reset(D);
      D->SetSourceHandle(T->Handle());
    } else if (Kind == 1) {
      auto* D = new TKxCloneDbDataset(nullptr);
      C.reset(D);
      D->InitFromDataSet(T.get(), true);
    } else {
      auto* D = new TKxCloneTable(nullptr);
      C.reset(D);
      D->InitFromTable(T.get(), true);
    }
    ASSERT_TRUE(C->Active());
    T.reset();
    Db->Execute("DROP TABLE people");
    EXPECT_EQ(C->RecordCount(), 2);
    C->Close();
    EXPECT_THROW(C->Open(), EDatabaseError);
    EXPECT_FALSE(C->Active());
  }
}

// A text longer than the field is no value of it: an exact search finds
// no record that only begins like it, whichever way the search goes.
TEST_F(ReviewLocateTest, TextsLongerThanTheFieldAreNotFound) {
  auto T = People({{1, "abcdefghijklmnopqrst", "Oslo"}, {2, "other", "Rome"}});
  for (const char* Index : {"", "Name", "Town"}) {
    SCOPED_TRACE(Index);
    T->SetIndexFieldNames(Index);
    T->Last();
    if (T->FieldByName("Id")->GetAsInteger() == 1) T->First();
    EXPECT_FALSE(DataSetFindValue(T.get(), "abcdefghijklmnopqrstUVW", "Name"));
    EXPECT_TRUE(DataSetFindLike(T.get(), "abcdefghij", "Name"));
    EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 1);
  }
}

TEST(ReviewDbEngineConversions, IntegersPastTheirFieldRaise) {
  struct TCase {
    Integer Type;
    Word Size;
    const char* Text;
    bool Fits;
  };
  const TCase Cases[] = {
      {fldINT16, 2, "32767", true},           {fldINT16, 2, "-32768", true},
      {fldINT16, 2, "32768", false},          {fldINT16, 2, "-70000", false},
      {fldUINT16, 2, "65535", true},          {fldUINT16, 2, "-1", false},
      {fldINT32, 4, "2147483647", true},      {fldINT32, 4, "2147483648", false},
      {fldINT64, 8, "5000000000", true},      {fldINT64, 8, "-9223372036854775808", true},
      {fldINT64, 8, "9223372036854775808", false},
  };
  // Empty texts of every kind fit (zero-filled, no bytes copied).
  for (Integer Type : {fldZSTRING, fldDATE, fldBOOL, fldINT16, fldINT64, fldFLOAT, fldBCD, fldBYTES, fldVARBYTES,
                       fldTIME, fldTIMESTAMP}) {
    Byte Buf[32] = {};
    EXPECT_NO_THROW(ConvertStringToLogicType(nullptr, Type, 8, "F", "", Buf)) << Type;
    EXPECT_NO_THROW(ConvertStringToLogicType(nullptr, Type, 8, "F", "", nullptr)) << Type;
  }
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    Int64 Buf = 0;
    if (C.Fits) {
      EXPECT_NO_THROW(ConvertStringToLogicType(nullptr, C.Type, C.Size, "F", C.Text, &Buf));
      Int64 Want = std::stoll(C.Text);
      Int64 Got = C.Size == 2 ? (C.Type == fldUINT16 ? Int64(*reinterpret_cast<uint16_t*>(&Buf))
                                                     : Int64(*reinterpret_cast<int16_t*>(&Buf)))
                  : C.Size == 4 ? Int64(*reinterpret_cast<int32_t*>(&Buf))
                                : Buf;
      EXPECT_EQ(Got, Want);
    } else {
      EXPECT_THROW(ConvertStringToLogicType(nullptr, C.Type, C.Size, "F", C.Text, &Buf), EDatabaseError);
    }
  }
}

}  // namespace dbetest
