// The transaction component: its parameter block, auto start and stop, end
// modes with open statements, two databases in one transaction, and failed
// ends that roll back.
#include <functional>

#include "ComponentTestSupport.h"

namespace kx::test {
namespace {

TEST(TransactionBlockTest, ParameterBlocks) {
  TKxOspreyTransaction T(nullptr);
  EXPECT_EQ(T.TPB(), "");
  T.SetOptions(TKxOspreyTransaction::DefaultOptions() + TTransParams{tpNowait});
  EXPECT_EQ(T.TPB(), String("\3\2\6\7\11"));
  T.SetOptions(TTransParams{tpConcurrency, tpLockRead, tpVerbTime});
  T.SetLockRead("A;;B;");
  EXPECT_EQ(T.TPB(), String("\3\2\12\1A\12\1B\14"));
  T.SetLockRead(String(256, 'x'));
  EXPECT_THROW(T.TPB(), Exception);
  EXPECT_THROW(T.SetDefaultAction(etmCommitRetaining), EAssertionFailed);
  EXPECT_EQ(T.GetDefaultAction(), etmCommit);
  EXPECT_THROW(T.StartTransaction(), Exception);  // no database
  EXPECT_THROW(T.GetStatements(0), EListError);
}

class TransactionComponentTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    D = MakeDatabase();
    Exec(D, "CREATE TABLE T (A INTEGER)");
    Tr = new TKxOspreyTransaction(Host.get());
    Tr->SetDataBase(D);
  }
  TKxOspreyQuery* Query(const String& Sql) {
    auto* Q = new TKxOspreyQuery(Host.get());
    Q->SetTransaction(Tr);
    Q->GetSQL()->SetText(Sql);
    return Q;
  }
  Integer Count() {
    TKxOspreyTransaction Other(nullptr);
    Other.SetDataBase(D);
    TKxOspreyQuery Q(nullptr);
    Q.SetTransaction(&Other);
    Q.GetSQL()->SetText("SELECT COUNT(*) FROM T");
    Q.Open();
    return Q.GetFields()->GetAsInteger(0);
  }
  TKxOspreyDataBase* D = nullptr;
  TKxOspreyTransaction* Tr = nullptr;
};

TEST_F(TransactionComponentTest, AutoStartAndExplicitEnds) {
  auto* Ins = Query("INSERT INTO T VALUES (1)");
  Tr->AutoStart = false;
  EXPECT_THROW(Ins->ExecSQL(), EOspreyException);
  EXPECT_FALSE(Tr->GetInTransaction());
  Tr->AutoStart = true;
  Ins->ExecSQL();
  EXPECT_TRUE(Tr->GetInTransaction());
  Tr->RollBack();
  EXPECT_EQ(Count(), 0);
  Ins->ExecSQL();
  Tr->CommitRetaining();
  EXPECT_TRUE(Tr->GetInTransaction());
  EXPECT_EQ(Count(), 1);
  EXPECT_FALSE(Tr->EndTransaction(etmStayIn, nullptr, false));
  Tr->Commit();
  EXPECT_FALSE(Tr->GetInTransaction());
  EXPECT_FALSE(Tr->EndTransaction(etmCommit, nullptr, false));  // idle
}

TEST_F(TransactionComponentTest, EndEventMayTurnCommitIntoRollback) {
  Tr->OnEndTransaction = TOnEndTransaction([](TObject*, TEndTransMode& M) { M = etmRollback; });
  Query("INSERT INTO T VALUES (1)")->ExecSQL();
  Tr->Commit();
  EXPECT_EQ(Count(), 0);
}

TEST_F(TransactionComponentTest, CommitClosesOtherQueriesOrRetainsThem) {
  Exec(D, "INSERT INTO T VALUES (1)");
  auto* A = Query("SELECT A FROM T");
  auto* B = Query("SELECT A FROM T");
  String Closed;
  A->OnClose = TNotifyEvent([&](TObject*) { Closed += "A"; });
  B->OnClose = TNotifyEvent([&](TObject*) { Closed += "B"; });
  A->Open();
  B->Open();
  Tr->SetAutoRetain(true);
  EXPECT_FALSE(Tr->EndTransaction(etmCommit, nullptr, false));
  EXPECT_EQ(A->State(), qsExecute);
  EXPECT_EQ(Closed, "");
  Tr->SetAutoRetain(false);
  B->Close(etmCommit);  // B asks; A closes first, B is not closed twice
  EXPECT_EQ(Closed, "AB");
  EXPECT_EQ(A->State(), qsTransaction);
  EXPECT_EQ(B->State(), qsDataBase);
  EXPECT_FALSE(Tr->GetInTransaction());
  A->Open();  // starts the next transaction itself
  EXPECT_EQ(A->GetFields()->GetAsInteger(0), 1);
  A->OnClose = B->OnClose = TNotifyEvent();
}

// With AutoStop off every automatic end is refused before anything ends:
// the work stays, an open cursor stays open, the database stays attached and
// connected, and an explicit commit keeps the work afterwards.
TEST_F(TransactionComponentTest, AutoStopOffRefusesAutomaticEndsAndKeepsTheWork) {
  Tr->AutoStop = false;
  const std::pair<const char*, std::function<void()>> Ends[] = {
      {"close", [&] { Tr->Close(etmCommit, true); }},
      {"disconnect", [&] { D->SetConnected(false); }},
      {"database changed", [&] { Tr->SetDataBase(nullptr); }},
      {"database removed", [&] { Tr->RemoveDatabase(D); }},
      {"statement detached", [&] {
         Tr->SetAutoRetain(true);
         auto* Leaving = Query("SELECT A FROM T");
         Leaving->Open();
         Leaving->SetTransaction(nullptr);
       }},
  };
  Integer Rows = 0;
  for (const auto& [Name, End] : Ends) {
    SCOPED_TRACE(Name);
    Query("INSERT INTO T VALUES (1)")->ExecSQL();
    auto* Open = Query("SELECT A FROM T");
    Open->Open();
    EXPECT_THROW(End(), EAssertionFailed);
    Tr->SetAutoRetain(false);
    EXPECT_TRUE(Tr->GetInTransaction());
    EXPECT_EQ(Open->State(), qsExecute);
    EXPECT_TRUE(D->GetConnected());
    EXPECT_EQ(Tr->GetDataBase(), D);
    EXPECT_EQ(D->GetTransactionsCount(), 1);
    Tr->Commit();
    EXPECT_EQ(Count(), ++Rows);
  }
  // Idle: nothing stops the automatic ends.
  Tr->SetDataBase(nullptr);
  EXPECT_EQ(D->GetTransactionsCount(), 0);
}

// Freeing an active transaction with AutoStop off, or the database under
// it, rolls it back (nobody could end it later) and raises nothing, also
// with a statement attached that would end it on leaving (AutoRetain).
TEST_F(TransactionComponentTest, FreedWithAutoStopOffRollsBack) {
  for (bool FreeDatabase : {false, true}) {
    SCOPED_TRACE(FreeDatabase);
    auto* T = new TKxOspreyTransaction(nullptr);
    T->AutoStop = false;
    T->SetAutoRetain(true);
    T->SetDataBase(D);
    auto* Q = new TKxOspreyQuery(nullptr);
    Q->SetTransaction(T);
    Q->GetSQL()->SetText("INSERT INTO T VALUES (1)");
    Q->ExecSQL();
    if (FreeDatabase) {
      const String Path = D->GetDatabaseName();
      delete D;
      EXPECT_FALSE(T->GetInTransaction());
      EXPECT_EQ(T->GetDatabasesCount(), 0);
      EXPECT_EQ(T->GetDataBase(), nullptr);
      D = new TKxOspreyDataBase(Host.get());
      D->SetDatabaseName(Path);
      D->SetUserName("SYSDBA");
      delete Q;
      delete T;
    } else {
      delete T;
      EXPECT_EQ(Q->GetTransaction(), nullptr);
      EXPECT_EQ(D->GetTransactionsCount(), 1);  // the fixture's
      delete Q;
    }
    EXPECT_EQ(Count(), 0);
  }
}

// Disconnecting a database ends its transactions; a failed commit rolls back
// and leaves the transaction idle.
TEST_F(TransactionComponentTest, DisconnectCommitsAndFailedCommitRollsBack) {
  Query("INSERT INTO T VALUES (1)")->ExecSQL();
  D->SetConnected(false);
  EXPECT_FALSE(Tr->GetInTransaction());
  EXPECT_EQ(Count(), 1);

  Exec(D, "ALTER TABLE T ADD CONSTRAINT U UNIQUE (A)");
  auto* Dup = Query("INSERT INTO T VALUES (1)");
  EXPECT_THROW(Dup->ExecSQL(), EOspreyError);
  EXPECT_FALSE(Tr->GetInTransaction());  // OnError rolled it back
  EXPECT_EQ(Dup->State(), qsDataBase);
}

// A commit the server refuses (a commit trigger raising): the work is
// rolled back, the open cursor closed, the transaction idle and usable again.
TEST_F(TransactionComponentTest, RefusedCommitLeavesNothingHalfDone) {
  Exec(D, "CREATE EXCEPTION NO_COMMIT 'refused'");
  Exec(D, "CREATE TRIGGER REFUSE ON TRANSACTION COMMIT AS BEGIN "
          "IF (EXISTS(SELECT 1 FROM T WHERE A = 99)) THEN EXCEPTION NO_COMMIT; END");
  Query("INSERT INTO T VALUES (99)")->ExecSQL();
  auto* Open = Query("SELECT A FROM T");
  Open->Open();
  ASSERT_EQ(Open->State(), qsExecute);
  EXPECT_THROW(Tr->Commit(), EOspreyError);
  EXPECT_FALSE(Tr->GetInTransaction());
  EXPECT_NE(Open->State(), qsExecute);
  EXPECT_EQ(Count(), 0);
  Query("INSERT INTO T VALUES (1)")->ExecSQL();
  Tr->Commit();
  EXPECT_EQ(Count(), 1);
}

TEST_F(TransactionComponentTest, TwoDatabasesInOneTransaction) {
  auto* E = MakeDatabase("second");
  Exec(E, "CREATE TABLE T (A INTEGER)");
  Tr->AddDataBase(E);
  EXPECT_EQ(Tr->GetDatabasesCount(), 2);
  EXPECT_EQ(E->GetTransactionsCount(), 1);
  auto* Q1 = Query("INSERT INTO T VALUES (1)");
  auto* Q2 = Query("INSERT INTO T VALUES (2)");
  Q2->SetDataBase(E);
  Q1->ExecSQL();
  Q2->ExecSQL();
  Tr->Commit();
  EXPECT_EQ(Count(), 1);
  TKxOspreyTransaction T2(nullptr);
  T2.SetDataBase(E);
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(&T2);
  Q.GetSQL()->SetText("SELECT A FROM T");
  Q.Open();
  EXPECT_EQ(Q.GetFields()->GetAsInteger(0), 2);
  Q.Close();
  // Freeing a database detaches it from the transaction.
  delete E;
  EXPECT_EQ(Tr->GetDatabasesCount(), 1);
}

TEST_F(TransactionComponentTest, FreedTransactionDetachesItsStatements) {
  auto* Q = Query("SELECT A FROM T");
  Q->Open();
  delete Tr;
  EXPECT_EQ(Q->GetTransaction(), nullptr);
  EXPECT_EQ(Q->State(), qsDataBase);
  EXPECT_EQ(D->GetTransactionsCount(), 0);
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// A connection lost during a commit: the database disconnects without
// raising again, its transaction ends idle, the event fires and the error
// reaches the caller. With AutoStop off too: the server has lost the
// transaction, so nothing is refused.
TEST_F(FakeClientTest, LostConnectionDuringCommit) {
  for (bool AutoStop : {true, false}) {
    SCOPED_TRACE(AutoStop);
    TKxOspreyDataBase D(nullptr);
    D.SetLibraryName(KX_FAKE_CLIENT);
    D.SetDatabaseName("/db");
    Integer Lost = 0;
    D.OnConnectionLost = TNotifyEvent([&](TObject*) { ++Lost; });
    TKxOspreyTransaction T(nullptr);
    T.AutoStop = AutoStop;
    T.SetDataBase(&D);
    T.StartTransaction();
    ASSERT_TRUE(D.GetConnected());
    ASSERT_TRUE(T.GetInTransaction());
    Fail("isc_commit_transaction", isc_network_error);
    Fail("isc_rollback_transaction", isc_network_error);
    Fail("isc_detach_database", isc_network_error);
    EXPECT_THROW(T.Commit(), EOspreyError);
    EXPECT_EQ(Lost, 1);
    EXPECT_FALSE(D.GetConnected());
    EXPECT_FALSE(T.GetInTransaction());
    EXPECT_EQ(T.GetDataBase(), &D);
    D.OnConnectionLost = TNotifyEvent();
  }
}

// A database whose automatic close fails stays attached to the transaction
// (and stays its database); removing it again once the failure is over
// works.
TEST_F(FakeClientTest, RemovingADatabaseWhoseCloseFailsKeepsTheLink) {
  TKxOspreyDataBase D(nullptr);
  D.SetLibraryName(KX_FAKE_CLIENT);
  D.SetDatabaseName("/db");
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(&D);
  T.StartTransaction();
  Fail("isc_commit_transaction", StatusOf7());
  EXPECT_THROW(T.RemoveDatabase(&D), EOspreyError);
  EXPECT_FALSE(T.GetInTransaction());  // rolled back
  EXPECT_EQ(T.GetDataBase(), &D);
  EXPECT_EQ(T.GetDatabasesCount(), 1);
  EXPECT_EQ(D.GetTransactionsCount(), 1);
  T.RemoveDatabase(&D);
  EXPECT_EQ(T.GetDataBase(), nullptr);
  EXPECT_EQ(D.GetTransactionsCount(), 0);
}

}  // namespace
}  // namespace kx::test
