// The statement and query components on the embedded engine: the state
// ladder, cursors over the record cache, parameters, blobs, quick scripts
// and calls of stored procedures.
#include "ComponentTestSupport.h"

namespace kx::test {
namespace {

// Before each test SetUp builds three rows, A = 1 to 3, of which only the first has a blob, and
// the row counts in the tests start from these. Q has no database set on it: it reaches D through
// Tr.
class StatementComponentTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    D = MakeDatabase();
    Exec(D, "CREATE TABLE T (A INTEGER, S VARCHAR(20), B BLOB SUB_TYPE TEXT)");
    Exec(D, "INSERT INTO T VALUES (1, 'one', 'first blob')");
    Exec(D, "INSERT INTO T VALUES (2, 'two', NULL)");
    Exec(D, "INSERT INTO T VALUES (3, 'three', NULL)");
    Tr = new TKxOspreyTransaction(Host.get());
    Tr->SetDataBase(D);
    Q = new TKxOspreyQuery(Host.get());
    Q->SetTransaction(Tr);
  }
  void TearDown() override {
    // A test may leave a handler that captures its own local variables by reference. They are gone
    // by now, so the handler is cleared before the base class tears down, or a close there would
    // call into a dead stack frame.
    Q->OnClose = TNotifyEvent();
    ComponentTest::TearDown();
  }
  // Replacing the text of an open query also closes its cursor, which the tests use to move on
  // without calling Close.
  void Sql(const String& Text) { Q->GetSQL()->SetText(Text); }
  TKxOspreyDataBase* D = nullptr;
  TKxOspreyTransaction* Tr = nullptr;
  TKxOspreyQuery* Q = nullptr;
};

TEST_F(StatementComponentTest, StateLadderAndCursor) {
  Sql("SELECT A, S FROM T WHERE A >= :LO ORDER BY A");
  EXPECT_THROW(Q->GetPlan(), Exception);
  Q->Prepare();
  EXPECT_EQ(Q->State(), qsPrepare);
  EXPECT_EQ(Q->GetStatementType(), stSelect);
  // The cursor name is derived from the statement handle: handle 9 would give "C9".
  EXPECT_EQ(Q->CursorName(), "C" + IntToStr(Int64(Q->StHandle())));
  EXPECT_NE(Q->GetPlan().find("T"), String::npos);
  EXPECT_THROW(Q->Next(), Exception);  // prepared, not open
  Q->Params()->SetByNameAsInteger("LO", 2);
  Q->Open();
  EXPECT_EQ(Q->State(), qsExecute);
  EXPECT_EQ(Q->GetFields()->GetAsInteger(0), 2);
  Q->Next();
  EXPECT_EQ(Q->GetFields()->GetAsString(1), "three");
  Q->Prior();
  EXPECT_EQ(Q->GetFields()->GetAsInteger(0), 2);
  // Last leaves GetEof true although the cache holds rows, and First still comes back to A = 2.
  Q->Last();
  EXPECT_TRUE(Q->GetEof());
  Q->First();
  EXPECT_EQ(Q->GetFields()->GetAsInteger(0), 2);
  // A second open closes the cursor and runs the prepared statement again.
  const isc_stmt_handle Handle = Q->StHandle();
  // With LO = 3 only the third row qualifies, so reading 3 below shows that the statement ran
  // again rather than replaying the cached rows. The equal handle shows that it was not prepared
  // anew.
  Q->Params()->SetByNameAsInteger("LO", 3);
  Q->Open();
  EXPECT_EQ(Q->StHandle(), Handle);
  EXPECT_EQ(Q->GetFields()->GetAsInteger(0), 3);
  // The end mode takes the transaction down with the cursor, so the state falls to qsDataBase and
  // not just to qsTransaction. Afterwards GetFields raises, while GetEof still answers true.
  Q->Close(etmCommit);
  EXPECT_EQ(Q->State(), qsDataBase);
  EXPECT_FALSE(Tr->GetInTransaction());
  EXPECT_THROW(Q->GetFields(), Exception);
  EXPECT_TRUE(Q->GetEof());
}

TEST_F(StatementComponentTest, EmptyResultAndUncachedCursor) {
  Sql("SELECT A FROM T WHERE A > 99");
  Q->Open();
  EXPECT_TRUE(Q->GetEof());
  Q->Close();
  Q->CachedFetch = false;
  Sql("SELECT A FROM T");
  Q->Open();
  // Without the cache no earlier row is kept to go back to. The refused Prior must not consume a
  // row either, since the loop below still counts all 3.
  EXPECT_THROW(Q->Prior(), Exception);
  Integer N = 0;
  for (; !Q->GetEof(); Q->Next()) ++N;
  EXPECT_EQ(N, 3);
}

TEST_F(StatementComponentTest, SqlChangeClosesButKeepsTransaction) {
  Sql("SELECT A FROM T");
  Integer Closes = 0;
  Q->OnClose = TNotifyEvent([&](TObject*) { ++Closes; });
  Q->Open();
  Sql("SELECT S FROM T");
  EXPECT_EQ(Closes, 1);
  // The text change takes the state down one step only: the cursor is gone, the transaction is
  // still active.
  EXPECT_EQ(Q->State(), qsTransaction);
  EXPECT_TRUE(Tr->GetInTransaction());
  Q->Open();
  EXPECT_EQ(Q->GetFields()->GetAsString(0), "one");
}

// Values go as parameters, so quotes in them are data, not SQL.
TEST_F(StatementComponentTest, ParametersAreNeverSplicedIntoText) {
  Sql("INSERT INTO T (A, S) VALUES (:A, :S)");
  Q->Params()->SetByNameAsInteger("A", 9);
  Q->Params()->SetByNameAsString("S", "x'); DROP T;--");
  Q->ExecSQL();
  EXPECT_EQ(Q->State(), qsExecImme);
  Sql("SELECT COUNT(*), MAX(S) FROM T");
  Q->Open();
  // Three fixture rows and the new one make 4. MAX(S) picks the new row because "x" sorts after
  // "two", the largest fixture value.
  EXPECT_EQ(Q->GetFields()->GetAsInteger(0), 4);
  EXPECT_EQ(Q->GetFields()->GetAsString(1), "x'); DROP T;--");
  Sql("UPDATE T SET S = :S WHERE A = :A");
  Q->Params()->SetByNameAsString("S", "ok");
  Q->Params()->SetByNameAsInteger("A", 9);
  Q->Execute();
  EXPECT_EQ(Q->GetStatementType(), stUpdate);
  EXPECT_EQ(Q->GetRowsAffected(), 1u);
}

TEST_F(StatementComponentTest, QuickScriptRunsEachLine) {
  Q->SetQuickScript(true);
  // The middle line holds only blanks and must be skipped, not sent as a statement. The fixture's
  // A values stay below 10, so the count of 2 comes from these inserts alone.
  Sql("INSERT INTO T (A) VALUES (10)\n   \nINSERT INTO T (A) VALUES (11)");
  Q->ExecSQL();
  Q->SetQuickScript(false);
  Sql("SELECT COUNT(*) FROM T WHERE A >= 10");
  Q->Open();
  EXPECT_EQ(Q->GetFields()->GetAsInteger(0), 2);
}

TEST_F(StatementComponentTest, ErrorsEndWithTheErrorMode) {
  Sql("SELECT NOSUCH FROM T");
  EXPECT_THROW(Q->Open(), EOspreyError);
  // The failed open releases its statement and, under the error mode Q starts with, also ends the
  // transaction it had started.
  EXPECT_EQ(Q->StHandle(), 0u);
  EXPECT_FALSE(Tr->GetInTransaction());
  // With etmStayIn the same failure leaves the transaction active, so the query rests at
  // qsTransaction.
  Q->OnError = etmStayIn;
  EXPECT_THROW(Q->Open(), EOspreyError);
  EXPECT_TRUE(Tr->GetInTransaction());
  EXPECT_EQ(Q->State(), qsTransaction);
  Sql("INSERT INTO T (A) VALUES ('no number')");
  EXPECT_THROW(Q->ExecSQL(), EOspreyError);
  EXPECT_EQ(Q->State(), qsTransaction);
  TKxOspreyQuery Lone(nullptr);
  EXPECT_THROW(Lone.Open(), Exception);  // no transaction
}

TEST_F(StatementComponentTest, BlobsFromServerAndFromResult) {
  Sql("SELECT A, B FROM T ORDER BY A");
  // Both ways of reading must give the same result: false reads the blob from the server on
  // demand, true has it fetched along with the row.
  for (bool Fetch : {false, true}) {
    Q->FetchBlobs = Fetch;
    Q->Open();
    String S;
    Q->ReadBlob(1, S);
    EXPECT_EQ(S, "first blob") << Fetch;
    EXPECT_EQ(Q->FieldBlobSize(1), 10u);
    // Column 0 is the integer A, so asking for its blob size is a conversion error. This is
    // checked only for blobs read on demand.
    if (!Fetch) {
      EXPECT_THROW(Q->FieldBlobSize(0), EOspreyConvertError);
    }
    Q->Next();
    EXPECT_EQ(Q->FieldBlobSize(1), 0u);
    // S still holds "first blob" here, so the empty result shows that a NULL blob overwrites the
    // target.
    Q->ReadBlob("B", S);
    EXPECT_EQ(S, "");
    Q->Close();
  }
  // Writing a blob parameter starts the transaction first.
  Q->Close(etmCommit);
  Sql("UPDATE T SET B = :B WHERE A = 2");
  ASSERT_EQ(Q->State(), qsDataBase);
  Q->ParamsSetBlob("B", String("second blob"));
  EXPECT_TRUE(Tr->GetInTransaction());
  EXPECT_EQ(Q->ParamBlobSize(0), 11u);
  Q->ExecSQL();
  Sql("SELECT B FROM T WHERE A = 2");
  Q->Open();
  String S;
  Q->ReadBlob(0, S);
  EXPECT_EQ(S, "second blob");
}

TEST_F(StatementComponentTest, ServerRoutineCalls) {
  Exec(D, "CREATE PROCEDURE ADDTWO (A INTEGER, B NUMERIC(9,2)) AS BEGIN "
          "INSERT INTO T (A, S) VALUES (:A, CAST(:B AS VARCHAR(20))); END");
  Exec(D, "CREATE PROCEDURE LISTA RETURNS (A INTEGER) AS BEGIN "
          "FOR SELECT A FROM T INTO :A DO SUSPEND; END");
  // The lower case name finds ADDTWO, and the call quotes the name as stored. ParsedSQL carries
  // the ? markers, while the SQL text names the parameters after the procedure's own.
  Q->BuildServerRoutine("addtwo");
  EXPECT_EQ(Q->ParsedSQL(), "EXECUTE PROCEDURE \"ADDTWO\" (?,?)");
  EXPECT_EQ(Q->GetSQL()->Text(), "EXECUTE PROCEDURE \"ADDTWO\" (:A,:B)\n");
  ASSERT_EQ(Q->Params()->GetFieldCount(), 2);
  EXPECT_EQ(Q->Params()->GetFieldName(1), "B");
  EXPECT_EQ(Q->Params()->GetFieldType(1), uftNumeric);
  Q->Params()->SetAsInteger(0, 7);
  Q->Params()->SetAsDouble(1, 1.5);
  Q->ExecSQL();
  Q->BuildServerRoutine("lista");
  EXPECT_EQ(Q->ParsedSQL(), "SELECT * FROM \"LISTA\"");
  Q->Open();
  // Last brings every row into the cache, so the record count is complete: three fixture rows and
  // the one ADDTWO inserted.
  Q->Last();
  EXPECT_EQ(Q->GetFields()->GetRecordCount(), 4);
  // A name with a quote stays data in the lookup and one identifier in the call.
  EXPECT_NO_THROW(Q->BuildServerRoutine("x' OR '1'='1"));
  // No procedure has this name, so the lookup yields no parameters instead of an error.
  EXPECT_EQ(Q->Params()->GetFieldCount(), 0);
}

// The ordinary loop of a blob parameter: set it, run, commit, again. Each
// turn begins the transaction the last one ended.
TEST_F(StatementComponentTest, BlobParameterAfterEachCommit) {
  Sql("UPDATE T SET B = :B WHERE A = :A");
  for (Integer Turn = 1; Turn <= 3; ++Turn) {
    // Turn is also the A of an existing row, so each pass updates one row. The blob is written
    // first, and that write starts the transaction which the previous commit ended.
    Q->ParamsSetBlob("B", "turn " + IntToStr(Turn));
    Q->Params()->SetByNameAsInteger("A", Turn);
    Q->ExecSQL();
    Tr->Commit();
    EXPECT_FALSE(Tr->GetInTransaction());
  }
  Sql("SELECT B FROM T ORDER BY A");
  String All;
  for (Q->Open(); !Q->GetEof(); Q->Next()) {
    String S;
    Q->ReadBlob(0, S);
    All += S + ";";
  }
  EXPECT_EQ(All, "turn 1;turn 2;turn 3;");
}

// Firebird 3 runs an executable procedure only with EXECUTE PROCEDURE, even
// when it has output parameters, and selects only from a selectable one.
TEST_F(StatementComponentTest, ServerRoutineCallsByProcedureKind) {
  Exec(D, "CREATE PROCEDURE TOTAL RETURNS (N INTEGER) AS BEGIN SELECT SUM(A) FROM T INTO :N; END");
  Exec(D, "CREATE PROCEDURE NOTHING AS BEGIN EXIT; END");
  Exec(D, "CREATE PROCEDURE ROWS_OF RETURNS (A INTEGER) AS BEGIN FOR SELECT A FROM T INTO :A DO SUSPEND; END");
  Exec(D, "CREATE PROCEDURE MARK (F BOOLEAN) AS BEGIN IF (F) THEN INSERT INTO T (A) VALUES (9); END");
  // TOTAL returns a value but has no SUSPEND, so it must be executed. ROWS_OF has one and is
  // selected from.
  const struct {
    const char* Name;
    const char* Parsed;
  } Cases[] = {{"TOTAL", "EXECUTE PROCEDURE \"TOTAL\""},
               {"NOTHING", "EXECUTE PROCEDURE \"NOTHING\""},
               {"ROWS_OF", "SELECT * FROM \"ROWS_OF\""}};
  for (const auto& C : Cases) {
    Q->BuildServerRoutine(C.Name);
    EXPECT_EQ(Q->ParsedSQL(), C.Parsed);
  }
  Q->BuildServerRoutine("TOTAL");
  EXPECT_NO_THROW(Q->ExecSQL());
  // A BOOLEAN parameter is a parameter like any other.
  Q->BuildServerRoutine("MARK");
  ASSERT_EQ(Q->Params()->GetFieldCount(), 1);
  EXPECT_EQ(Q->Params()->GetFieldType(0), uftBoolean);
  Q->Params()->SetAsBoolean(0, true);
  Q->ExecSQL();
  // No fixture row has A = 9, so a count of 1 shows that the value true reached the procedure's
  // IF.
  Sql("SELECT COUNT(*) FROM T WHERE A = 9");
  Q->Open();
  EXPECT_EQ(Q->GetFields()->GetAsInteger(0), 1);
}

}  // namespace
}  // namespace kx::test
