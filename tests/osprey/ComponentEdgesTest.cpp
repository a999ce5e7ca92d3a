// The components at their edges on the embedded engine: a one-way dataset
// over an empty result, UTF8 CHAR columns in the dataset, an executable
// procedure's outputs through a query and the dataset, a Firebird 3
// character set in a form file, and scripts with SELECTs and savepoints.
#include "ComponentTestSupport.h"
#include "KxOspreyDataSet.h"
#include "KxOspreyScript.h"

namespace kx::test {
namespace {

class ComponentEdgesTest : public DataSetTest {
 protected:
  void Tables() override {
    Exec(D, "CREATE TABLE T (ID INTEGER NOT NULL, C3 CHAR(3) CHARACTER SET UTF8, "
            "LONGC CHAR(2049) CHARACTER SET UTF8)");
    Exec(D, "INSERT INTO T VALUES (1, 'a', 'lc')");
    Exec(D, "INSERT INTO T VALUES (2, 'äöü', NULL)");
    Exec(D, "CREATE PROCEDURE P_TWICE (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = A * 2; END");
    Exec(D, "CREATE PROCEDURE P_ROWS RETURNS (N INTEGER) AS BEGIN N = 1; WHILE (N <= 3) DO BEGIN "
            "INSERT INTO T (ID) VALUES (100 + :N); SUSPEND; N = N + 1; END END");
    Exec(D, "CREATE PROCEDURE P_INS AS BEGIN INSERT INTO T (ID) VALUES (70); END");
    Exec(D, "CREATE PROCEDURE P_FAILS_LATER RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; N = 1 / 0; SUSPEND; END");
  }
  // The first column of Sql's first row, read in a transaction of its own.
  String ScalarOf(const String& Text) {
    TKxOspreyTransaction T(nullptr);
    T.SetDataBase(D);
    TKxOspreyQuery Q(nullptr);
    Q.SetTransaction(&T);
    Q.GetSQL()->SetText(Text);
    Q.Open();
    const String R = Q.GetFields()->GetAsString(0);
    Q.Close(etmCommit);
    return R;
  }
  void RunScript(const String& Text) {
    TKxOspreyScript S(nullptr);
    S.SetTransaction(Tr);
    S.GetScript()->SetText(Text);
    S.ExecuteScript();
  }
};

// A one-way query with no rows opens as an empty dataset, the first time
// and every later time.
TEST_F(ComponentEdgesTest, OneWayDataSetOverAnEmptyResultOpens) {
  DS->SetUniDirectional(true);
  Sql("SELECT ID FROM T WHERE ID < 0");
  for (int Turn = 1; Turn <= 2; ++Turn) {
    EXPECT_NO_THROW(DS->Open()) << "turn " << Turn;
    EXPECT_TRUE(DS->Active());
    if (DS->Active()) {
      EXPECT_TRUE(DS->IsEmpty());
      EXPECT_TRUE(DS->Eof());
    }
    DS->Close();
  }
}

// CHAR(n) in UTF8 comes from the server in room for 4n bytes; a field reads
// its n characters (as the statement's own reads do), also in a memo.
TEST_F(ComponentEdgesTest, Utf8CharFieldsReadTheirOwnCharacters) {
  Sql("SELECT C3, LONGC FROM T ORDER BY ID");
  DS->Open();
  EXPECT_EQ(DS->FieldByName("C3")->AsString(), "a  ");
  const String Long = DS->FieldByName("LONGC")->AsString();
  EXPECT_EQ(Long.size(), 2049u);
  EXPECT_EQ(Long.substr(0, 3), "lc ");
  DS->Next();
  EXPECT_EQ(DS->FieldByName("C3")->AsString(), "äöü");
}

// An executable procedure's outputs come in one row at execution: opening
// the call reads that row instead of fetching from a cursor there is not.
TEST_F(ComponentEdgesTest, ExecutableProcedureOutputsOpen) {
  auto* Q = new TKxOspreyQuery(Host.get());
  Q->SetTransaction(Tr);
  Q->BuildServerRoutine("P_TWICE");
  ASSERT_EQ(Q->ParsedSQL(), "EXECUTE PROCEDURE \"P_TWICE\" (?)");
  Q->Params()->SetAsInteger(0, 21);
  bool Opened = false;
  EXPECT_NO_THROW({
    Q->Open();
    Opened = true;
  });
  if (Opened) {
    EXPECT_EQ(Q->GetFields()->GetAsInteger(0), 42);
    Q->Next();  // the one row was all
    EXPECT_TRUE(Q->GetEof());
  }
  Q->Close(etmStayIn);
  Sql("EXECUTE PROCEDURE P_TWICE (5)");
  EXPECT_NO_THROW(DS->Open());
  if (DS->Active()) {
    EXPECT_EQ(DS->FieldByName("B")->AsInteger(), 10);
    EXPECT_EQ(DS->RecordCount(), 1);
  }
}

// A database in a character set Firebird 3 added is written to a form file
// and read back from it.
TEST_F(ComponentEdgesTest, Firebird3CharacterSetInAFormFile) {
  for (TCharacterSet Set : {csUTF8, csWIN1258, csKOI8R}) {
    D->SetCharacterSet(Set);
    std::unique_ptr<TOspreyHost> Copy;
    EXPECT_NO_THROW(Copy = RoundTrip(Host.get(), true)) << CharacterSetStr[Set];
    if (!Copy) continue;
    auto* Read = static_cast<TKxOspreyDataBase*>(Copy->FindComponent("db"));
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->GetCharacterSet(), Set);
  }
}

// A SELECT in a script runs as isql runs it: every row is fetched, so a
// selectable procedure does the work of every row, and a row that fails
// stops the script instead of passing for success.
TEST_F(ComponentEdgesTest, ScriptSelectRunsEveryRow) {
  RunScript("SELECT * FROM P_ROWS;\nCOMMIT;");
  EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM T WHERE ID > 100"), "3");
  EXPECT_THROW(RunScript("SELECT * FROM P_FAILS_LATER;\nINSERT INTO T (ID) VALUES (9);"), EOspreyError);
}

// A savepoint is no definition: it is not committed away with AutoDDL on
// (the default), so the script rolls back to it.
TEST_F(ComponentEdgesTest, ScriptSavepointWithAutoDDL) {
  EXPECT_NO_THROW(RunScript("INSERT INTO T (ID) VALUES (50);\nSAVEPOINT S1;\nINSERT INTO T (ID) VALUES (51);\n"
                            "ROLLBACK TO SAVEPOINT S1;\nCOMMIT;"));
  if (Tr->GetInTransaction()) Tr->RollBack();
  EXPECT_EQ(ScalarOf("SELECT CAST(LIST(ID) AS VARCHAR(20)) FROM T WHERE ID >= 50"), "50");
}

// A procedure call changes data and defines nothing: AutoDDL leaves it in
// the transaction, which a later ROLLBACK undoes.
TEST_F(ComponentEdgesTest, ScriptProcedureCallWithAutoDDLStaysUncommitted) {
  RunScript("EXECUTE PROCEDURE P_INS;\nROLLBACK;");
  EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM T WHERE ID = 70"), "0");
}

// SET TRANSACTION is a statement isql runs at the start of a script; the
// script component parses it but cannot run it.
TEST_F(ComponentEdgesTest, ScriptSetTransactionRuns) {
  EXPECT_NO_THROW(RunScript("SET TRANSACTION READ COMMITTED;\nINSERT INTO T (ID) VALUES (60);\nCOMMIT;"));
  EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM T WHERE ID = 60"), "1");
  // The script's transaction runs with the statement's parameters, not the
  // component's snapshot default, until it ends; one already running (with
  // its work) is committed first.
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(Tr);
  Q.GetSQL()->SetText("INSERT INTO T (ID) VALUES (61)");
  Q.ExecSQL();
  Q.Close(etmStayIn);
  RunScript("SET TRANSACTION READ ONLY READ COMMITTED;");
  EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM T WHERE ID = 61"), "1");
  ASSERT_TRUE(Tr->GetInTransaction());
  Q.GetSQL()->SetText("SELECT RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL') FROM RDB$DATABASE");
  Q.Open();
  EXPECT_EQ(Trim(Q.GetFields()->GetAsString(0)), "READ COMMITTED");
  Q.Close(etmStayIn);
  EXPECT_THROW(RunScript("INSERT INTO T (ID) VALUES (62);"), EOspreyError);  // read only
  Tr->Commit();
  EXPECT_NO_THROW(RunScript("INSERT INTO T (ID) VALUES (62);\nCOMMIT;"));
}

// A connection that never came up was not lost: a failed connect raises
// and leaves OnConnectionLost alone (a handler that connects again would
// otherwise be called from within its own failed attempt, without end
// while the server stays away).
TEST_F(ComponentEdgesTest, FailedConnectIsNoLostConnection) {
  auto* Far = new TKxOspreyDataBase(Host.get());
  Far->SetDatabaseName("127.0.0.1/1:/nowhere/none.fdb");  // nothing listens on port 1
  Far->SetUserName("SYSDBA");
  Far->SetPassWord("x");
  Integer Lost = 0;
  Far->OnConnectionLost = TNotifyEvent([&](TObject*) { ++Lost; });
  EXPECT_THROW(Far->SetConnected(true), EOspreyError);
  EXPECT_FALSE(Far->GetConnected());
  EXPECT_EQ(Lost, 0);
}

}  // namespace
}  // namespace kx::test
