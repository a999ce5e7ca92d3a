// Two datasets with cached updates on one table, each with changes of its
// own pending: each finds and applies its own changes only, and records
// appended after one was closed, freed or applied get ids of their own.
#include "EngineFixture.h"

namespace engtest {

class ReviewCacheTwoDataSetsTest : public EngineTest {
 protected:
  std::unique_ptr<TTable> RctPlain(std::initializer_list<const char*> Names) {
    auto T = NewTable("plain");
    T->FieldDefs()->Add("Name", ftString, 20);
    T->CreateTable();
    T->Open();
    for (const char* N : Names) RctAppend(T.get(), N);
    return T;
  }
  std::unique_ptr<TTable> RctCached() {
    auto T = NewTable("plain");
    T->Open();
    T->SetCachedUpdates(true);
    return T;
  }
  static void RctAppend(TTable* T, const char* Name) {
    T->Append();
    T->FieldByName("Name")->SetAsString(Name);
    T->Post();
  }
  static void RctEdit(TTable* T, const char* From, const char* To) {
    ASSERT_TRUE(T->Locate("Name", From, {}));
    T->Edit();
    T->FieldByName("Name")->SetAsString(To);
    T->Post();
  }
  String RctFile() { return Raw("SELECT group_concat(Name) FROM (SELECT Name FROM plain ORDER BY rowid)"); }
};

TEST_F(ReviewCacheTwoDataSetsTest, EachDataSetKeepsAndAppliesItsOwnChanges) {
  auto Base = RctPlain({"a", "b"});
  auto A = RctCached();
  auto B = RctCached();
  // Both give their first append the same id (the one above the rows
  // they read); each then edits its own appended record and a stored one.
  RctAppend(A.get(), "x");
  RctAppend(B.get(), "y");
  RctAppend(A.get(), "x2");
  RctEdit(A.get(), "x", "xe");
  RctEdit(B.get(), "y", "ye");
  RctEdit(B.get(), "a", "ab");
  EXPECT_EQ(Names(A.get()), "a,b,xe,x2");
  EXPECT_EQ(Names(B.get()), "ab,b,ye");
  A->ApplyUpdates();
  EXPECT_EQ(RctFile(), "a,b,xe,x2");
  EXPECT_TRUE(B->UpdatesPending());
  // A appends again: above the rows the apply wrote, not on one of them.
  RctAppend(A.get(), "z");
  EXPECT_EQ(Names(A.get()), "a,b,xe,x2,z");
  RctEdit(A.get(), "z", "ze");
  B->ApplyUpdates();
  EXPECT_EQ(RctFile(), "ab,b,xe,x2,ye");
  A->ApplyUpdates();
  EXPECT_EQ(RctFile(), "ab,b,xe,x2,ye,ze");
  EXPECT_EQ(Names(A.get()), "ab,b,xe,x2,ye,ze");

  // Closed, or freed, with changes pending: they go, and a dataset opened
  // after it starts with none; its appends sort behind every row.
  RctAppend(A.get(), "lost");
  RctEdit(A.get(), "b", "lost too");
  A->Close();
  A->Open();
  EXPECT_FALSE(A->UpdatesPending());
  RctAppend(B.get(), "lost");
  B.reset();
  B = RctCached();
  EXPECT_FALSE(B->UpdatesPending());
  RctAppend(B.get(), "w");
  RctEdit(B.get(), "w", "we");
  EXPECT_EQ(Names(B.get()), "ab,b,xe,x2,ye,ze,we");
  B->CancelUpdates();
  EXPECT_EQ(Names(B.get()), "ab,b,xe,x2,ye,ze");
  RctAppend(B.get(), "v");
  B->ApplyUpdates();
  B->CommitUpdates();
  EXPECT_EQ(RctFile(), "ab,b,xe,x2,ye,ze,v");
  EXPECT_EQ(Raw("SELECT count(*) FROM plain"), "7");
}

}  // namespace engtest
