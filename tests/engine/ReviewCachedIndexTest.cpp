// Cached updates kept across the pending-change index's edges: records
// appended to a table without an index, a table whose own keys are the
// rowids (negative ones too), datasets freed and made again, and a
// skipped change through the paths that follow an apply.
#include "EngineFixture.h"

namespace engtest {

class ReviewCachedIndexTest : public EngineTest {
 protected:
  // A table "plain" (Name) without any index, holding Names.
  std::unique_ptr<TTable> RciPlain(std::initializer_list<const char*> Names) {
    auto T = NewTable("plain");
    T->FieldDefs()->Add("Name", ftString, 20);
    T->CreateTable();
    T->Open();
    for (const char* N : Names) {
      T->Append();
      T->FieldByName("Name")->SetAsString(N);
      T->Post();
    }
    return T;
  }
  static void RciAppend(TTable* T, const char* Name) {
    T->Append();
    T->FieldByName("Name")->SetAsString(Name);
    T->Post();
  }
  String RciFile(const char* Table) {
    return Raw(String("SELECT group_concat(Name) FROM (SELECT Name FROM ") + Table + " ORDER BY rowid)");
  }
};

// Records appended with cached updates on a table without an index show
// behind the records of the file, in the order they were appended, before
// and after an apply that skips one of them.
TEST_F(ReviewCachedIndexTest, CachedAppendsShowInTheirOrder) {
  auto T = RciPlain({"a", "b"});
  T->SetCachedUpdates(true);
  for (const char* N : {"c", "d", "e"}) RciAppend(T.get(), N);
  EXPECT_EQ(Names(T.get()), "a,b,c,d,e");
  T->Last();
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "e");
  // d skipped: c and e are written (e takes the rowid after c's), d stays
  // pending behind them, as does a record appended after the apply.
  Db->Execute("CREATE TRIGGER rci_no_d BEFORE INSERT ON plain WHEN NEW.Name = 'd' BEGIN SELECT RAISE(ABORT, 'no d'); END");
  T->OnUpdateError = TUpdateErrorEvent([](TDataSet*, EDatabaseError*, TUpdateKind, TUpdateAction& A) { A = uaSkip; });
  T->ApplyUpdates();
  EXPECT_EQ(RciFile("plain"), "a,b,c,e");
  EXPECT_TRUE(T->UpdatesPending());
  RciAppend(T.get(), "f");
  EXPECT_EQ(Names(T.get()), "a,b,c,e,d,f");
  T->First();
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(T->UpdateStatus(), usUnmodified) << I;
    T->Next();
  }
  EXPECT_EQ(T->UpdateStatus(), usInserted);
  Db->Execute("DROP TRIGGER rci_no_d");
  T->ApplyUpdates();
  EXPECT_FALSE(T->UpdatesPending());
  EXPECT_EQ(RciFile("plain"), "a,b,c,e,d,f");
  EXPECT_EQ(Names(T.get()), "a,b,c,e,d,f");
}

// A table made outside whose key is the rowid, holding negative keys: a
// record appended with cached updates is a record of its own, and an edit
// of a stored record is applied with it.
TEST_F(ReviewCachedIndexTest, AppendsBesideRecordsOfNegativeRowids) {
  Db->Execute("CREATE TABLE keyed (K INTEGER PRIMARY KEY, Name VARCHAR(20))");
  Db->Execute("INSERT INTO keyed VALUES (-2, 'minus two'), (-1, 'minus one'), (5, 'five')");
  auto T = NewTable("keyed");
  T->Open();
  T->SetCachedUpdates(true);
  T->Append();
  T->FieldByName("K")->SetAsInteger(9);
  T->FieldByName("Name")->SetAsString("nine");
  T->Post();
  T->Append();
  T->FieldByName("K")->SetAsInteger(10);
  T->FieldByName("Name")->SetAsString("ten");
  T->Post();
  ASSERT_TRUE(T->FindKey({-1}));
  EXPECT_EQ(T->UpdateStatus(), usUnmodified);
  T->Edit();
  T->FieldByName("Name")->SetAsString("edited");
  T->Post();
  EXPECT_EQ(T->RecordCount(), 5);
  EXPECT_EQ(Names(T.get()), "minus two,edited,five,nine,ten");
  T->ApplyUpdates();
  EXPECT_EQ(Raw("SELECT group_concat(K || ':' || Name) FROM (SELECT * FROM keyed ORDER BY K)"),
            "-2:minus two,-1:edited,5:five,9:nine,10:ten");
}

// Changes skipped by an apply, then edited or deleted before the next one:
// the next apply writes what the user left, once.
TEST_F(ReviewCachedIndexTest, ASkippedChangeEditedOrDeletedAfterTheApply) {
  auto T = RciPlain({"a", "b", "c"});
  T->SetCachedUpdates(true);
  RciAppend(T.get(), "new");
  T->First();
  T->Edit();
  T->FieldByName("Name")->SetAsString("a2");
  T->Post();
  T->OnUpdateRecord = TUpdateRecordEvent([](TDataSet*, TUpdateKind, TUpdateAction& A) { A = uaSkip; });
  T->ApplyUpdates();
  EXPECT_EQ(RciFile("plain"), "a,b,c");
  EXPECT_EQ(Names(T.get()), "a2,b,c,new");
  T->OnUpdateRecord = nullptr;
  // The skipped append edited, the skipped edit's record deleted, and an
  // append behind them.
  T->Last();
  T->Edit();
  T->FieldByName("Name")->SetAsString("new2");
  T->Post();
  EXPECT_EQ(T->UpdateStatus(), usInserted);
  T->First();
  EXPECT_EQ(T->UpdateStatus(), usModified);
  T->Delete();
  RciAppend(T.get(), "last");
  EXPECT_EQ(Names(T.get()), "b,c,new2,last");
  T->ApplyUpdates();
  EXPECT_FALSE(T->UpdatesPending());
  EXPECT_EQ(RciFile("plain"), "b,c,new2,last");
  EXPECT_EQ(Names(T.get()), "b,c,new2,last");
}

// CommitUpdates after an apply that skipped changes drops them: the
// records then show the file, not values nothing will write.
TEST_F(ReviewCachedIndexTest, CommitUpdatesAfterASkipShowsTheFile) {
  auto T = RciPlain({"a", "b"});
  T->SetCachedUpdates(true);
  T->First();
  T->Edit();
  T->FieldByName("Name")->SetAsString("a2");
  T->Post();
  RciAppend(T.get(), "c");
  T->Last();
  T->OnUpdateRecord = TUpdateRecordEvent([](TDataSet*, TUpdateKind, TUpdateAction& A) { A = uaSkip; });
  T->ApplyUpdates();
  T->CommitUpdates();
  EXPECT_FALSE(T->UpdatesPending());
  EXPECT_EQ(Names(T.get()), RciFile("plain"));
  EXPECT_EQ(T->RecordCount(), 2);
  T->First();
  EXPECT_EQ(T->UpdateStatus(), usUnmodified);
}

}  // namespace engtest
