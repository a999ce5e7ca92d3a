// Exclusive use of a table and table locks, between datasets of one
// database and of two databases on the same file.
#include "EngineFixture.h"
#include "db/BDE.h"

namespace engtest {

class LockTest : public EngineTest {
 protected:
  // A second database on the same directory (so the same file).
  std::unique_ptr<TDatabase> SecondDatabase() {
    auto D = std::make_unique<TDatabase>(nullptr);
    D->SetDatabaseName(Db->DatabaseName() + "Second");
    D->SetDirectory(Dir);
    D->Open();
    return D;
  }
  std::unique_ptr<TTable> Open(TDatabase* D, bool Exclusive) {
    auto T = std::make_unique<TTable>(nullptr);
    T->SetDatabaseName(D->DatabaseName());
    T->SetTableName("people");
    T->SetExclusive(Exclusive);
    T->Open();
    return T;
  }
  // Appends a person through T; the engine code of the failure (0: posted).
  static Word AppendPerson(TTable* T, int Id) {
    Word Code = EngineCode([&] {
      T->Append();
      T->FieldByName("Id")->SetAsInteger(Id);
      T->FieldByName("Name")->SetAsString("P" + std::to_string(Id));
      T->Post();
    });
    if (T->State() == dsInsert) T->Cancel();
    return Code;
  }
};

TEST_F(LockTest, AnExclusiveTableIsRefusedToEveryOtherDatasetUntilItCloses) {
  People({{1, "Ann", "Oslo"}, {2, "Bob", "Bergen"}})->Close();
  auto Second = SecondDatabase();
  auto A = Open(Db.get(), true);
  ASSERT_TRUE(A->Active());
  TTable B(nullptr), C(nullptr);
  B.SetDatabaseName(Db->DatabaseName());
  B.SetTableName("people");
  C.SetDatabaseName(Second->DatabaseName());
  C.SetTableName("PEOPLE.db");  // the same table, named otherwise
  String Message;
  EXPECT_EQ(EngineCode([&] { B.Open(); }, &Message), EngTableLocked);
  EXPECT_NE(Message.find("exclusive"), String::npos) << Message;
  EXPECT_EQ(EngineCode([&] { C.Open(); }), EngTableLocked);
  EXPECT_FALSE(B.Active());
  EXPECT_FALSE(C.Active());
  // The owner works as usual meanwhile.
  EXPECT_EQ(AppendPerson(A.get(), 3), 0);
  A->Close();
  B.Open();
  EXPECT_EQ(Names(&B), "Ann,Bob,P3");

  // Open elsewhere: the exclusive open is refused and changes nothing.
  A->SetExclusive(true);
  EXPECT_EQ(EngineCode([&] { A->Open(); }), EngTableLocked);
  EXPECT_FALSE(A->Active());
  EXPECT_EQ(AppendPerson(&B, 4), 0);
  B.Close();
  // A table freed while open exclusively lets its use go.
  A->Open();
  A.reset();
  C.Open();
  EXPECT_EQ(C.RecordCount(), 4);
}

TEST_F(LockTest, RebuildingIndexesOnAnExclusiveTable) {
  auto T = People({{2, "Bob", "Bergen"}, {1, "Ann", "Oslo"}});
  T->Close();
  T->SetExclusive(true);
  T->Open();
  EXPECT_EQ(DbiRegenIndexes(T->Handle()), DBIERR_NONE);
  T->Close();
  T->SetExclusive(false);
  T->Open();
  auto Other = Open(Db.get(), false);
  EXPECT_EQ(Names(Other.get()), "Ann,Bob");
}

TEST_F(LockTest, LocksKeepOtherDatasetsFromChangingTheTable) {
  People({{1, "Ann", "Oslo"}})->Close();
  auto Second = SecondDatabase();
  struct TCase {
    TLockType Held, Asked;
    bool Granted;
  };
  const TCase Cases[] = {
      {ltReadLock, ltReadLock, true},
      {ltReadLock, ltWriteLock, false},
      {ltWriteLock, ltReadLock, false},
      {ltWriteLock, ltWriteLock, false},
  };
  int Id = 10;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.Held) * 10 + int(C.Asked));
    auto A = Open(Db.get(), false);
    auto B = Open(Db.get(), false);
    auto Far = Open(Second.get(), false);
    A->LockTable(C.Held);
    EXPECT_EQ(EngineCode([&] { B->LockTable(C.Asked); }), C.Granted ? 0 : EngTableLocked);
    if (C.Granted) B->UnlockTable(C.Asked);
    // The holder changes the table; the others are refused and the file
    // keeps its rows.
    String Before = Raw("SELECT count(*) FROM people");
    EXPECT_EQ(AppendPerson(A.get(), ++Id), 0);
    EXPECT_EQ(AppendPerson(B.get(), ++Id), EngTableLocked);
    EXPECT_EQ(AppendPerson(Far.get(), ++Id), EngTableLocked);
    EXPECT_EQ(EngineCode([&] { Far->Delete(); }), EngTableLocked);
    EXPECT_EQ(EngineCode([&] { B->EmptyTable(); }), EngTableLocked);
    EXPECT_EQ(Raw("SELECT count(*) FROM people"), std::to_string(std::stoi(Before) + 1));
    EXPECT_EQ(B->RecordCount(), A->RecordCount());
    // Unlocking lets the others change it again; a lock not held unlocks
    // nothing.
    A->UnlockTable(C.Held == ltReadLock ? ltWriteLock : ltReadLock);
    EXPECT_EQ(AppendPerson(B.get(), ++Id), EngTableLocked);
    A->UnlockTable(C.Held);
    EXPECT_EQ(AppendPerson(B.get(), ++Id), 0);
    // Closing lets a lock go too.
    A->LockTable(ltWriteLock);
    A->Close();
    EXPECT_EQ(AppendPerson(Far.get(), ++Id), 0);
  }
  // A closed table cannot lock.
  TTable Closed(nullptr);
  Closed.SetDatabaseName(Db->DatabaseName());
  Closed.SetTableName("people");
  EXPECT_THROW(Closed.LockTable(ltReadLock), EDatabaseError);
  // Deleting a table another dataset has locked is refused.
  auto Holder = Open(Db.get(), false);
  Holder->LockTable(ltReadLock);
  EXPECT_EQ(EngineCode([&] { Closed.DeleteTable(); }), EngTableLocked);
  EXPECT_EQ(Raw("SELECT count(*) > 0 FROM people"), "1");
}

}  // namespace engtest
