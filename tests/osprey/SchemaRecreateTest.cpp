// Schemas Firebird 3 makes, through the tree's DDL and the script component
// into a fresh database: isql -x extracts the same text from the copy as
// from the original, and statements the server takes run as scripts.
#include "MetaTestSupport.h"

namespace kx::test {
namespace {

class SchemaRecreateTest : public ComponentTest {
 protected:
  // isql -x of the database (disconnected first), its file name set aside.
  static String IsqlText(TKxOspreyDataBase* Db) {
    Db->SetConnected(false);
    int Status = 0;
    String Out = Shell("ISC_USER=SYSDBA " + String(kIsqlProgram) + " -x " + Db->GetDatabaseName(), &Status);
    EXPECT_EQ(Status, 0) << Out;
    for (size_t P; (P = Out.find(Db->GetDatabaseName())) != String::npos;)
      Out.replace(P, Db->GetDatabaseName().size(), "<file>");
    return Out;
  }
  // Also through the tree's stream, which keeps all the DDL writes; gives
  // the stream's format tag.
  String ExpectRecreated(const std::vector<String>& Schema) {
    const String Turn = IntToStr(++FTurns);
    TKxOspreyDataBase* Src = MakeDatabase("rvsrc" + Turn);
    for (const String& S : Schema) Exec(Src, S);
    auto Tree = LoadTree(Src);
    const String Ddl = Tree->GetAsDDL();
    TStringStream Out;
    Tree->SaveToStream(&Out);
    TStringStream In(Out.DataString());
    EXPECT_EQ(TMetaDataBase::FromStream(&In)->GetAsDDL(), Ddl);
    TKxOspreyDataBase* Dst = MakeDatabase("rvdst" + Turn);
    EXPECT_NO_THROW(RunDdlInto(Dst, Ddl));
    EXPECT_EQ(IsqlText(Dst), IsqlText(Src));
    return Out.DataString().substr(4, 4);
  }
  Integer FTurns = 0;
};

// A global temporary table stays temporary, with its ON COMMIT kind; a
// parameter typed after a column keeps TYPE OF COLUMN.
TEST_F(SchemaRecreateTest, TemporaryTablesAndColumnTypedParameters) {
  EXPECT_EQ(ExpectRecreated({
                "CREATE TABLE BASE (ID INTEGER NOT NULL, V VARCHAR(10))",
                "CREATE GLOBAL TEMPORARY TABLE GT_KEEP (A INTEGER) ON COMMIT PRESERVE ROWS",
                "CREATE GLOBAL TEMPORARY TABLE GT_DROP (A INTEGER) ON COMMIT DELETE ROWS",
                "CREATE PROCEDURE P_COL (A TYPE OF COLUMN BASE.V) RETURNS (B TYPE OF COLUMN BASE.ID) AS BEGIN B = 1; "
                "SUSPEND; END",
                "CREATE FUNCTION F_COL (A TYPE OF COLUMN BASE.V NOT NULL) RETURNS TYPE OF COLUMN BASE.ID AS BEGIN "
                "RETURN 1; END",
            }),
            "KXM4");
  // Without a temporary table the stream keeps the older tag.
  EXPECT_EQ(ExpectRecreated({"CREATE TABLE BASE (ID INTEGER NOT NULL)",
                             "CREATE PROCEDURE P_COL (A TYPE OF COLUMN BASE.ID) AS BEGIN END"}),
            "KXM3");
}

// Statements Firebird 3 takes, in the sources a schema holds (views,
// checks, procedure and trigger bodies): the script component runs each,
// as it must for the tree's DDL to recreate such a schema.
TEST_F(SchemaRecreateTest, ScriptRunsWhatFirebirdTakes) {
  const std::vector<String> Setup = {
      "CREATE TABLE T (A INTEGER, B INTEGER, S VARCHAR(10))",
      "CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; END",
  };
  const char* const Statements[] = {
      "CREATE VIEW V1 (Y) AS SELECT Y FROM P (1)",
      "CREATE VIEW V2 (A) AS SELECT A FROM (SELECT A FROM T) D",
      "CREATE VIEW V3 (A) AS SELECT A FROM T WHERE A IS NOT DISTINCT FROM B",
      "CREATE VIEW V4 (A) AS SELECT IIF(A > 0, A, 0) FROM T",
      "CREATE VIEW V5 (A) AS WITH C AS (SELECT A FROM T) SELECT A FROM C",
      "ALTER TABLE T ADD CONSTRAINT CK_S CHECK (S SIMILAR TO '[a-z]*')",
      "CREATE TRIGGER TR_T FOR T BEFORE INSERT AS BEGIN UPDATE OR INSERT INTO T (A, B) VALUES (1, 2) MATCHING (A); END",
      "CREATE PROCEDURE P_RET RETURNS (R INTEGER) AS BEGIN INSERT INTO T (A) VALUES (1) RETURNING A INTO :R; END",
      "CREATE PROCEDURE P_AUTO AS BEGIN IN AUTONOMOUS TRANSACTION DO INSERT INTO T (A) VALUES (2); END",
      "CREATE GLOBAL TEMPORARY TABLE GT (A INTEGER) ON COMMIT PRESERVE ROWS",
      // of the same kind
      "CREATE VIEW V6 (N) AS WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
      "SELECT N + 1 FROM R WHERE N < 3) SELECT N FROM R",
      "CREATE VIEW V7 (A, Y) AS SELECT T.A, X.Y FROM T JOIN P (T.A) X ON 1 = 1 ORDER BY 1",
      "ALTER TABLE T ADD CONSTRAINT CK_E CHECK (S NOT SIMILAR TO 'x#%' ESCAPE '#')",
      "CREATE PROCEDURE P_COL (X TYPE OF COLUMN T.A) RETURNS (Y TYPE OF COLUMN T.S) AS "
      "DECLARE V TYPE OF COLUMN T.B; DECLARE W INTEGER NOT NULL = 0; DECLARE C CURSOR FOR (SELECT A FROM T); "
      "BEGIN OPEN C; FETCH C INTO :V; CLOSE C; Y = V + W; SUSPEND; END",
      "CREATE PROCEDURE P_DML RETURNS (R INTEGER) AS BEGIN UPDATE T SET A = 1 WHERE A = 0 RETURNING B INTO :R; "
      "DELETE FROM T WHERE A = 5 RETURNING B INTO :R; INSERT INTO T DEFAULT VALUES; "
      "WITH C AS (SELECT A FROM T) SELECT MAX(A) FROM C INTO :R; END",
      "RECREATE GLOBAL TEMPORARY TABLE GT2 (A INTEGER) ON COMMIT DELETE ROWS",
      "UPDATE OR INSERT INTO GT (A) VALUES (7) MATCHING (A)",
      "INSERT INTO GT (A) VALUES (8) RETURNING A",
  };
  TKxOspreyDataBase* Peer = MakeDatabase("rvpeer");
  TKxOspreyDataBase* Db = MakeDatabase("rvscript");
  for (const String& S : Setup) {
    Exec(Peer, S);
    Exec(Db, S);
  }
  TKxOspreyTransaction Tr(nullptr);
  Tr.SetDataBase(Db);
  TKxOspreyScript Script(nullptr);
  Script.SetTransaction(&Tr);
  for (const char* S : Statements) {
    ASSERT_NO_THROW(Exec(Peer, S)) << S;  // the server takes it
    Script.GetScript()->SetText(String(S) + ";");
    EXPECT_NO_THROW(Script.ExecuteScript()) << S;
  }
}

}  // namespace
}  // namespace kx::test
