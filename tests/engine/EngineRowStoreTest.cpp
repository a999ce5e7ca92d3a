// The rows a table holds in memory: texts as other programs store them,
// and rows whose data area is wider than a small one, through posts, cached
// changes taken back and a fresh read.
#include "EngineFixture.h"

namespace engtest {

using RowStoreTest = EngineTest;

// Each case stores one literal in both the VARCHAR and the CHAR column. SQLite's text affinity
// turns 12 and 2.5 into text but leaves X'' and X'6869' as blobs, so the reader meets both storage
// classes. Only NULL may read as null: '' and X'' give an empty text with IsNull false.
TEST_F(RowStoreTest, TextColumnsTellNullFromEmptyWhateverTheStoredType) {
  Db->Execute("CREATE TABLE texts (Id INT PRIMARY KEY, S VARCHAR(8), C CHAR(4))");
  struct TCase {
    const char* Value;  // as SQL
    bool Null;
    const char* Text;
  };
  const TCase Cases[] = {
      {"NULL", true, ""}, {"''", false, ""},  {"X''", false, ""},       {"12", false, "12"},
      {"2.5", false, "2.5"}, {"'abc'", false, "abc"}, {"X'6869'", false, "hi"},
  };
  Integer Id = 0;
  for (const TCase& C : Cases) {
    ++Id;
    Db->Execute("INSERT INTO texts VALUES (" + IntToStr(Id) + ", " + C.Value + ", " + C.Value + ")");
  }
  auto T = NewTable("texts");
  T->Open();
  Id = 0;
  for (const TCase& C : Cases) {
    ++Id;
    SCOPED_TRACE(C.Value);
    ASSERT_TRUE(T->FindKey({Id}));
    for (const char* F : {"S", "C"}) {
      EXPECT_EQ(T->FieldByName(F)->IsNull(), C.Null) << F;
      EXPECT_EQ(T->FieldByName(F)->GetAsString(), C.Text) << F;
    }
  }
}

TEST_F(RowStoreTest, WideRowsKeepTheirValuesThroughPostsRevertsAndReads) {
  auto T = NewTable("wide");
  T->FieldDefs()->Add("Id", ftInteger);
  for (const char* F : {"A", "B", "C"}) T->FieldDefs()->Add(F, ftString, 40);
  T->FieldDefs()->Add("M", ftMemo);
  T->IndexDefs()->Add("", "Id", {ixPrimary});
  T->CreateTable();
  T->Open();
  // Text('a', 3) is 33 letters and the digit 3, 34 characters, within the declared 40. Letter,
  // length and digit differ, so a value taken from another column or row cannot match.
  auto Text = [](char Letter, Integer N) { return String(size_t(30 + N), Letter) + IntToStr(N); };
  // Posted from 3 down to 1, so the order 1,2,3 below has to come from the primary key and not
  // from the order of the posts.
  for (Integer I = 3; I >= 1; --I) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(I);
    T->FieldByName("A")->SetAsString(Text('a', I));
    T->FieldByName("B")->SetAsString(Text('b', I));
    T->FieldByName("C")->SetAsString(Text('c', I));
    T->FieldByName("M")->SetAsString("memo " + IntToStr(I));
    T->Post();
  }
  EXPECT_EQ(Names(T.get(), "Id"), "1,2,3");

  T->SetCachedUpdates(true);
  ASSERT_TRUE(T->FindKey({2}));
  T->Edit();
  T->FieldByName("B")->SetAsString("short");
  T->FieldByName("M")->SetAsString("changed");
  T->Post();
  EXPECT_EQ(T->FieldByName("B")->GetAsString(), "short");
  // The post replaced a text of 33 characters with one of 5 and changed the memo; taking the
  // change back has to restore both.
  T->RevertRecord();
  EXPECT_EQ(T->FieldByName("B")->GetAsString(), Text('b', 2));
  EXPECT_EQ(T->FieldByName("M")->GetAsString(), "memo 2");
  T->SetCachedUpdates(false);

  // Reopening drops the rows held in memory, so these values come from the file.
  T->Close();
  T->Open();
  for (Integer I = 1; I <= 3; ++I) {
    ASSERT_TRUE(T->FindKey({I}));
    EXPECT_EQ(T->FieldByName("A")->GetAsString(), Text('a', I));
    EXPECT_EQ(T->FieldByName("C")->GetAsString(), Text('c', I));
    EXPECT_EQ(T->FieldByName("M")->GetAsString(), "memo " + IntToStr(I));
  }
}

}  // namespace engtest
