// Grammar of SQL scripts: statements of every kind, the tree built for the
// statements the script component runs itself, positions, refused scripts.
#include <gtest/gtest.h>

#include "KxOspreySQLParser.h"

using namespace kx;
using NT = TSQLNodeType;

namespace {

// "Kind(Value)[children]" of a node, recursively.
String Dump(const TSQLNode* N) {
  // The text built here is what the tree tests compare, so a change of format breaks their
  // expected strings. A CONNECT gives "NodeConnect[NodeName('db') NodeUsername('u')
  // NodePassWord('p')]". Children are visited depth first in index order.
  String R = SQLNodeTypeName(N->NodeType);
  // A node with an empty value prints without parentheses, which is why COMMIT dumps as plain
  // "NodeCommit".
  if (!N->Value.empty()) R += "(" + N->Value + ")";
  if (N->GetNodCount()) {
    R += "[";
    // The blank goes before each child but the first, so a list has no leading or trailing space.
    for (Integer I = 0; I < N->GetNodCount(); ++I) R += (I ? " " : "") + Dump(N->GetNodeArg(I));
    R += "]";
  }
  return R;
}

// Parses a script expected to hold one statement and returns the dump of that statement, without
// the list node above it. A refused script is not caught here: the exception goes on to the
// calling test.
String ParseOne(const String& Script) {
  auto Root = ParseSQLScript(Script);
  // A wrong count is reported together with the script but does not stop the function, so the dump
  // of the first statement can still be compared.
  EXPECT_EQ(Root->GetNodCount(), 1) << Script;
  // The dump is a string of its own, so it outlives the tree, which goes away with Root on return.
  return Dump(Root->GetNodeArg(0));
}

// Checks that each text is accepted and gets the right kind at its top; what lies below that node
// is not compared here. The trees are compared in TreesOfTheStatementsTheComponentRuns.
TEST(SQLGrammar, EveryStatementKind) {
  // The expected kind does not always follow from the leading words. CREATE OR ALTER TRIGGER is a
  // NodeReplace, ROLLBACK TO s a NodeSavepointUndo and not a NodeRollback, and CREATE SCHEMA a
  // NodeCreateDatabase, since the scanner gives SCHEMA and DATABASE one code. UPDATE and DELETE
  // split into a searched and a positioned kind, depending on WHERE CURRENT OF. A new entry goes
  // in without its closing semicolon.
  const std::pair<NT, const char*> Cases[] = {
      {NT::NodeSelect, "SELECT FIRST 10 SKIP (5) DISTINCT a.x, b.y AS z, COUNT(*), t.* FROM a INNER JOIN b ON a.id = b.id "
                       "LEFT OUTER JOIN c ON c.x > 1, proc(1, 'x') p, (SELECT x FROM t) d (q) WHERE a.x IS NOT NULL AND "
                       "(b.y BETWEEN 1 AND 2 OR b.y NOT IN (1, 2)) GROUP BY a.x HAVING COUNT(*) > 1 "
                       "PLAN JOIN (a NATURAL, b INDEX (pk_b), c ORDER ix) UNION ALL SELECT 1, 2, 3, 4 FROM rdb$database "
                       "ORDER BY 1 DESC NULLS LAST FOR UPDATE OF x WITH LOCK"},
      {NT::NodeSelect, "select cast(:p as varchar(10) character set utf8), case x when 1 then 'a' else null end, "
                       "case when x like 'a%' escape '\\' then gen_id(g, 1) end, substring(s from 2 for 3), "
                       "extract(year from current_date), upper(s) || 'x', coalesce(a, null, 1), nullif(a, b), "
                       "f(1, 2), -x + 3 * (2 - y) / 4, s collate de_de, date '2020-01-01', 1.5, ?, a[1, 2], "
                       "rdb$db_key, t.rdb$db_key, sum(distinct x), avg(all x), (select max(y) from t) from t "
                       "where exists (select 1 from u order by 1) and singular (select 1 from u) "
                       "and x > all (select y from u) and x containing 'a' and x not starting with 'b' and x != 1"},
      {NT::NOdeAlterException, "ALTER EXCEPTION e 'text'"},
      {NT::NodeAlterTable, "ALTER TABLE t ADD c INTEGER NOT NULL, DROP d, DROP CONSTRAINT k, ADD CONSTRAINT u UNIQUE (a), "
                           "ALTER COLUMN c POSITION 2, ALTER c TO d, ALTER c TYPE BIGINT, ALTER COLUMN TO c2, ALTER c TYPE dom"},
      {NT::NodeAlterTrigger, "ALTER TRIGGER tr INACTIVE BEFORE UPDATE OR DELETE POSITION 3 AS BEGIN EXIT; END"},
      {NT::NodeAlterProcedure, "ALTER PROCEDURE p (a INTEGER) RETURNS (b VARCHAR(5)) AS BEGIN b = a; SUSPEND; END"},
      {NT::NodeAlterDatabase, "ALTER DATABASE ADD FILE 'f2' STARTING AT PAGE 100 LENGTH = 10 PAGES BEGIN BACKUP"},
      {NT::NodeAlterDomain, "ALTER DOMAIN d SET DEFAULT 0 DROP CONSTRAINT ADD CHECK (VALUE > 0) TYPE NUMERIC(9, 2)"},
      {NT::NodeAlterIndex, "ALTER INDEX ix INACTIVE"},
      {NT::NodeReadBlob, "READ BLOB b FROM t FILTER FROM 1 TO ? MAXIMUM_SEGMENT 80"},
      {NT::NodeInsertBlob, "INSERT BLOB b INTO t"},
      {NT::NodeCommit, "COMMIT WORK RETAIN SNAPSHOT"},
      {NT::NodeRollback, "ROLLBACK WORK"},
      {NT::NodeCreateException, "CREATE EXCEPTION e 'it''s'"},
      {NT::NodeCreateIndex, "CREATE UNIQUE DESCENDING INDEX ix ON t (a, b)"},
      {NT::NodeCreateIndex, "CREATE INDEX ix ON t COMPUTED BY (UPPER(a))"},
      {NT::NodeCreateProcedure,
       "CREATE PROCEDURE p (a INTEGER, b CHAR(3)) RETURNS (c BIGINT) AS DECLARE VARIABLE v INTEGER = 0; "
       "DECLARE w DATE DEFAULT CURRENT_DATE; BEGIN lbl: FOR SELECT x FROM t INTO :c AS CURSOR cur DO BEGIN "
       "IF (c > 0) THEN SUSPEND; ELSE IF (c < 0) THEN LEAVE lbl; ELSE BREAK; END WHILE (v < 10) DO v = v + 1; "
       "FOR EXECUTE STATEMENT 'select 1 from t' INTO :c DO SUSPEND; EXECUTE STATEMENT 'x'; "
       "EXECUTE VARCHAR 'y' INTO :c; EXECUTE PROCEDURE q 1, 2 RETURNING_VALUES (:c); "
       "INSERT INTO t (x) VALUES (:a); UPDATE t SET x = NULL WHERE CURRENT OF cur; DELETE FROM t WHERE x = :a; "
       "SELECT x FROM t INTO :c; POST_EVENT 'ev'; EXCEPTION e 'msg'; EXCEPTION; EXIT; "
       "WHEN SQLCODE -803, GDSCODE lock_conflict DO EXCEPTION; WHEN ANY DO EXIT; END"},
      {NT::NodeCreateTable,
       "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY USING DESC INDEX pk, n VARCHAR(20) CHARACTER SET utf8 "
       "DEFAULT 'x' COLLATE unicode, d dom, c COMPUTED BY (id * 2), c2 INTEGER COMPUTED (id), "
       "a INTEGER[1:5, 3], b BLOB SUB_TYPE TEXT SEGMENT SIZE 80, f DOUBLE PRECISION, "
       "r INTEGER CONSTRAINT fk REFERENCES u (id) ON DELETE CASCADE ON UPDATE SET NULL, "
       "CONSTRAINT ck CHECK (id > 0), FOREIGN KEY (r) REFERENCES u ON UPDATE NO ACTION, UNIQUE (n))"},
      {NT::NodeCreateTrigger,
       "CREATE TRIGGER tr FOR t ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS BEGIN "
       "IF (INSERTING) THEN NEW.id = GEN_ID(g, 1); END"},
      {NT::NodeCreateTrigger, "CREATE TRIGGER tc ACTIVE ON CONNECT POSITION 2 AS BEGIN EXIT; END"},
      {NT::NodeCreateTrigger, "CREATE TRIGGER tt INACTIVE ON TRANSACTION ROLLBACK AS BEGIN EXIT; END"},
      {NT::NodeCreateTrigger, "CREATE TRIGGER td ON DISCONNECT AS BEGIN EXIT; END"},
      {NT::NodeComment, "COMMENT ON DATABASE IS 'the shop'"},
      {NT::NodeComment, "COMMENT ON TABLE t IS 'it''s ours'"},
      {NT::NodeComment, "COMMENT ON COLUMN t.\"Mixed\" IS NULL"},
      {NT::NodeComment, "COMMENT ON PROCEDURE PARAMETER p.a IS 'x'"},
      {NT::NodeComment, "COMMENT ON FUNCTION PARAMETER f.a IS 'x'"},
      {NT::NodeComment, "COMMENT ON COLLATION c IS 'x'"},
      {NT::NodeCreateView,
       "CREATE VIEW v (a, b) AS SELECT x, y FROM t JOIN u ON t.id = u.id WHERE x > 0 UNION SELECT 1, 2 FROM w "
       "WITH CHECK OPTION"},
      {NT::NodeCreateGenerator, "CREATE GENERATOR g"},
      {NT::NodeCreateDatabase, "CREATE SCHEMA 'db.fdb' LENGTH 100 PAGES FILE 'x' STARTS 101 DEFAULT CHARACTER SET utf8"},
      {NT::NodeCreateDomain, "CREATE DOMAIN d AS NUMERIC(15, 2) DEFAULT -1 NOT NULL CHECK (VALUE >= 0) COLLATE pt"},
      {NT::NodeCreateShadow, "CREATE SHADOW 1 MANUAL CONDITIONAL 'sh' LENGTH 5 FILE 'sh2'"},
      {NT::NodeCreateRole, "CREATE ROLE r"},
      {NT::NodeDeclareFilter,
       "DECLARE FILTER f INPUT_TYPE 1 OUTPUT_TYPE -4 ENTRY_POINT 'e' MODULE_NAME 'm'"},
      {NT::NodeDeclareFunction,
       "DECLARE EXTERNAL FUNCTION f CSTRING(10), INTEGER BY DESCRIPTOR RETURNS CSTRING(10) FREE_IT "
       "ENTRY_POINT 'e' MODULE_NAME 'm'"},
      {NT::NodeDeleteSearched, "DELETE FROM t a WHERE a.x = 1"},
      {NT::NodeDeletePositioned, "DELETE FROM t WHERE CURRENT OF c"},
      {NT::NodeDropException, "DROP EXCEPTION e"},
      {NT::NodeDropIndex, "DROP INDEX i"},
      {NT::NodeDropProcedure, "DROP PROCEDURE p"},
      {NT::NodeDropTable, "DROP TABLE t"},
      {NT::NodeDropTrigger, "DROP TRIGGER t"},
      {NT::NodeDropView, "DROP VIEW v"},
      {NT::NodeDropFilter, "DROP FILTER f"},
      {NT::NodeDropDomain, "DROP DOMAIN d"},
      {NT::NodeDropExternal, "DROP EXTERNAL FUNCTION f"},
      {NT::NodeDropShadow, "DROP SHADOW 1"},
      {NT::NodeDropRole, "DROP ROLE r"},
      {NT::NodeDropGenerator, "DROP GENERATOR g"},
      {NT::NodeGrant, "GRANT SELECT, UPDATE (a, b) ON TABLE t TO USER u, GROUP g WITH GRANT OPTION"},
      {NT::NodeGrant, "GRANT ALL PRIVILEGES ON t TO u, PROCEDURE p"},
      {NT::NodeGrant, "GRANT EXECUTE ON PROCEDURE p TO TRIGGER tr"},
      {NT::NodeGrant, "GRANT r1, r2 TO USER u, v WITH ADMIN OPTION"},
      {NT::NodeGrant, "GRANT USAGE ON GENERATOR g TO ROLE r WITH GRANT OPTION"},
      {NT::NodeGrant, "GRANT USAGE ON EXCEPTION e TO PUBLIC"},
      {NT::NodeGrant, "GRANT EXECUTE ON FUNCTION f TO FUNCTION f2"},
      {NT::NodeCreateCollation,
       "CREATE COLLATION c FOR utf8 FROM EXTERNAL ('UNICODE') NO PAD CASE INSENSITIVE ACCENT INSENSITIVE 'A=1'"},
      {NT::NodeCreateCollation, "CREATE COLLATION c FOR win1252 FROM pxw_intl PAD SPACE"},
      {NT::NodeCreateFunction,
       "CREATE FUNCTION f (a INTEGER, s VARCHAR(5) COLLATE unicode_ci) RETURNS NUMERIC(9, 2) DETERMINISTIC AS "
       "DECLARE VARIABLE v INTEGER; BEGIN lbl: WHILE (a > 0) DO a = a - 1; IF (a = 1) THEN RETURN :a; RETURN a * 2; END"},
      {NT::NodeAlterFunction, "ALTER FUNCTION f RETURNS INTEGER AS BEGIN RETURN NULL; END"},
      {NT::NodeCreatePackage, "CREATE PACKAGE pk AS BEGIN FUNCTION f (a INTEGER) RETURNS INTEGER; PROCEDURE p "
                              "RETURNS (b INTEGER); END"},
      {NT::NodeCreatePackageBody, "CREATE PACKAGE BODY pk AS BEGIN FUNCTION f (a INTEGER) RETURNS INTEGER AS "
                                  "BEGIN RETURN a; END PROCEDURE p RETURNS (b INTEGER) AS BEGIN SUSPEND; END END"},
      {NT::NodeGrant, "GRANT EXECUTE ON PACKAGE pk TO PACKAGE pk2, USER u"},
      {NT::NodeRevoke, "REVOKE GRANT OPTION FOR INSERT ON t FROM u"},
      {NT::NodeRevoke, "REVOKE r FROM u"},
      {NT::NodeInsert, "INSERT INTO t (a, t.b) VALUES (1, NULL)"},
      {NT::NodeInsert, "INSERT INTO t SELECT * FROM u ORDER BY 1"},
      {NT::NodeInvokeProcedure, "EXECUTE PROCEDURE p (1, 'a')"},
      {NT::NodeRecreateProcedure, "RECREATE PROCEDURE p AS BEGIN END"},
      {NT::NodeRecreateTable, "RECREATE TABLE t (a INT)"},
      {NT::NodeRecreateView, "RECREATE VIEW v AS SELECT a FROM t"},
      {NT::NodeReplace, "CREATE OR ALTER TRIGGER tr FOR t AFTER DELETE AS BEGIN END"},
      {NT::NodeSavepointSet, "SAVEPOINT s"},
      {NT::NodeSavepointRelease, "RELEASE SAVEPOINT s ONLY"},
      {NT::NodeSavepointUndo, "ROLLBACK TO s"},
      {NT::NodeSetTransaction,
       "SET TRANSACTION READ WRITE NO WAIT ISOLATION LEVEL READ COMMITTED NO RECORD_VERSION "
       "RESERVING a, b FOR PROTECTED WRITE, c"},
      {NT::NodeSetGenerator, "SET GENERATOR g TO -5"},
      {NT::NodeSetStatistics, "SET STATISTICS INDEX ix"},
      {NT::NodeUpdateSearched, "UPDATE t SET a = 1, b = NULL WHERE c = 2"},
      {NT::NodeUpdatePositioned, "UPDATE t SET a = 1 WHERE CURRENT OF c"},
      {NT::NodeDebug, "DEBUG -1"},
      {NT::NodeSetNames, "SET NAMES WIN1252"},
      {NT::NodeSetSqlDialect, "SET SQL DIALECT 3"},
      {NT::NodeSetAutoDDL, "SET AUTODDL ON"},
      {NT::NodeConnect, "CONNECT 'db' USER 'u' PASSWORD 'p'"},
      // Non-reserved keywords as names.
      {NT::NodeSelect, "SELECT sql, dialect, lock.x FROM lock WHERE backup = 1"},
  };
  for (const auto& [Kind, Text] : Cases) {
    // Declared outside the try block because the checks after it still need the tree.
    std::unique_ptr<TSQLNode> Root;
    try {
      // The entries carry no final semicolon, and a statement without one is refused, so it is
      // added here.
      Root = ParseSQLScript(String(Text) + ";");
    } catch (const EOspreyParser& E) {
      // A refused text is reported and the loop goes on, so one run shows all the texts that the
      // grammar refuses.
      ADD_FAILURE() << E.Message() << " in: " << Text;
      continue;
    }
    // This check ends the whole test when it fails, because the next line reads child 0, which has
    // to exist.
    ASSERT_EQ(Root->GetNodCount(), 1) << Text;
    // The names of the kinds are compared instead of the enum values, so a failure prints a
    // readable name and not a number.
    EXPECT_EQ(SQLNodeTypeName(Root->GetNodeArg(0)->NodeType), SQLNodeTypeName(Kind)) << Text;
  }
}

TEST(SQLGrammar, TreesOfTheStatementsTheComponentRuns) {
  // Values appear as written in the script: literals keep their quotes and doubled quotes
  // ('it''s'), and "off" stays in lower case. Optional words such as WORK or SAVEPOINT leave no
  // trace, so ROLLBACK WORK TO SAVEPOINT sp gives just NodeSavepointUndo[NodeName(sp)]. The
  // options of CREATE DATABASE sit in a NodeList below the statement, while the three parts of
  // CONNECT hang directly on it.
  const std::pair<const char*, const char*> Cases[] = {
      {"CONNECT 'srv:/db.fdb' USER 'SYSDBA' PASSWORD 'it''s';",
       "NodeConnect[NodeName('srv:/db.fdb') NodeUsername('SYSDBA') NodePassWord('it''s')]"},
      {"CREATE DATABASE 'x.fdb' USER 'u' PASSWORD 'p' PAGE_SIZE = 8192;",
       "NodeCreateDatabase[NodeList[NodeName('x.fdb') NodeUsername('u') NodePassWord('p') NodePageSize(8192)]]"},
      {"CREATE DATABASE 'x.fdb';", "NodeCreateDatabase[NodeList[NodeName('x.fdb')]]"},
      {"CREATE DATABASE 'x.fdb' SET NAMES 'UTF8' LENGTH 20 PAGES;",
       "NodeCreateDatabase[NodeList[NodeName('x.fdb') NodeCreateDatabase('UTF8') NodeLength(PAGES)]]"},
      // Without PAGE or PAGES the length carries the token after the number.
      {"CREATE DATABASE 'x.fdb' LENGTH 20;", "NodeCreateDatabase[NodeList[NodeName('x.fdb') NodeLength(;)]]"},
      {"SAVEPOINT \"Sp 1\";", "NodeSavepointSet[NodeName(\"Sp 1\")]"},
      {"RELEASE SAVEPOINT sp;", "NodeSavepointRelease[NodeName(sp)]"},
      {"ROLLBACK WORK TO SAVEPOINT sp;", "NodeSavepointUndo[NodeName(sp)]"},
      {"SET AUTODDL OFF;", "NodeSetAutoDDL(OFF)"},
      {"set autoddl off;", "NodeSetAutoDDL(off)"},
      {"SET SQL DIALECT 3;", "NodeSetSqlDialect(3)"},
      {"SET NAMES WIN1252;", "NodeSetNames(WIN1252)"},
      {"COMMIT;", "NodeCommit"},
  };
  // Here a refused text throws out of the loop and ends the test; a tree that differs is merely
  // reported, and the next entry still runs.
  for (const auto& [Text, Tree] : Cases) EXPECT_EQ(ParseOne(Text), Tree) << Text;
}

TEST(SQLGrammar, StatementTextsFollowLineEnds) {
  // The script mixes what could upset the offsets: a leading comment, two statements on one line,
  // an empty line, semicolons inside a body and a single CR LF among the LF ends.
  const String Script =
      "-- head\n"
      "COMMIT; ROLLBACK;\n"
      "\n"
      "CREATE PROCEDURE p AS\n"
      "BEGIN\n"
      "  EXIT;\n"
      "END;\r\n"
      "SELECT x\n"
      "  FROM t;";
  auto Root = ParseSQLScript(Script);
  ASSERT_EQ(Root->GetNodCount(), 4);
  // Cuts out the text of statement I. GetPosFrom fills in where it starts, and Position is the
  // offset where it ends. substr wants a length, hence the subtraction.
  auto Slice = [&](int I) {
    Integer L, C, From;
    Root->GetNodeArg(I)->GetPosFrom(L, C, From);
    return Script.substr(From, Root->GetNodeArg(I)->Position - From);
  };
  // Two statements on one line: the first text holds the line, the second is empty.
  EXPECT_EQ(Slice(0), "-- head\nCOMMIT; ROLLBACK;\n");
  EXPECT_EQ(Slice(1), "");
  EXPECT_EQ(Root->GetNodeArg(0)->Position, Root->GetNodeArg(1)->Position);
  EXPECT_EQ(SQLNodeTypeName(Root->GetNodeArg(2)->NodeType), "NodeCreateProcedure");
  // The semicolon after EXIT does not end the statement. The empty line in front belongs to this
  // text, and so do both characters of the CR LF, as the offsets count the script as it was passed
  // in.
  EXPECT_EQ(Slice(2), "\nCREATE PROCEDURE p AS\nBEGIN\n  EXIT;\nEND;\r\n");
  EXPECT_EQ(Slice(3), "SELECT x\n  FROM t;");
  const TSQLNode* Last = Root->GetNodeArg(3);
  EXPECT_EQ(Last->Line, 8);
  EXPECT_EQ(Last->Column, 9);
}

// Each statement also knows where its semicolon ends, so statements sharing
// a line can be cut apart, procedure bodies stay whole and a trailing
// comment goes with the statement after it.
TEST(SQLGrammar, StatementsEndAtTheirSemicolons) {
  // In contrast to Position, TextEnd is expected to differ for two statements on one line: 7 after
  // "COMMIT;" and 17 after " ROLLBACK;".
  const String Script =
      "COMMIT; ROLLBACK; -- done\n"
      "CREATE PROCEDURE p AS BEGIN EXIT; END;\r\n"
      "CONNECT 'd' USER 'u' PASSWORD 'p';SAVEPOINT s1;";
  auto Root = ParseSQLScript(Script);
  ASSERT_EQ(Root->GetNodCount(), 5);
  std::vector<String> Texts;
  // Each piece starts where the one before it ended, and the first at 0. Blanks, comments and line
  // ends between two statements therefore go to the later one, and the pieces joined together give
  // the script back without a gap.
  Integer From = 0;
  for (Integer I = 0; I < Root->GetNodCount(); ++I) {
    const Integer End = Root->GetNodeArg(I)->TextEnd;
    Texts.push_back(Script.substr(From, End - From));
    From = End;
  }
  EXPECT_EQ(Texts, (std::vector<String>{"COMMIT;", " ROLLBACK;", " -- done\nCREATE PROCEDURE p AS BEGIN EXIT; END;",
                                        "\r\nCONNECT 'd' USER 'u' PASSWORD 'p';", "SAVEPOINT s1;"}));
}

TEST(SQLGrammar, RefusedScriptsReportWhere) {
  // The column counter stands one past the last character taken.
  struct TCase {
    // The script to refuse, followed by the line and column that the exception must carry.
    const char* Text;
    Integer Line, Column;
  };
  // The place is that of the token that cannot be accepted. In "SET TERM ^ ;" this is TERM, whose
  // last letter is character 8, so column 9 is reported and the caret plays no part. A script that
  // runs out of text reports one column more: the 15 characters of "SELECT * FROM t" give 17. With
  // an empty script no line was loaded, so both counters are 0. Columns count bytes, and the
  // two-byte letter is refused at its first byte.
  const TCase Cases[] = {
      {"", 0, 0},                                        // nothing to run
      {"-- only a comment\n/* and another */", 2, 19},
      {"SET TERM ^ ;", 1, 9},                            // no terminator command
      {"SET TERM !! ;", 1, 9},
      {"CREATE DESCENDING UNIQUE INDEX i ON t (a);", 1, 25},
      {"INSERT INTO t SELECT a FROM b UNION SELECT a FROM c;", 1, 36},
      {"SELECT CONNECT FROM t;", 1, 15},
      {"COMMIT;\nSELECT * FROM t\nWHERE a = @b;", 3, 12},  // invalid character
      {"COMMIT;\n@", 2, 2},                               // not silently the end
      {"COMMIT;\nSELECT 'abc FROM t;", 2, 9},              // quote never closed
      {"COMMIT;\nSELECT caf\xc3\xa9 FROM t;", 2, 12},
      {"SELECT * FROM t", 1, 17},                          // no semicolon
      {"CREATE TRIGGER tr FOR t BEFORE INSERT OR INSERT AS BEGIN END;", 1, 48},
      {"CREATE TRIGGER tr FOR t BEFORE INSERT OR UPDATE OR DELETE OR INSERT AS BEGIN END;", 1, 68},
      {"DROP TABLE;", 1, 12},
  };
  for (const auto& C : Cases) {
    try {
      ParseSQLScript(C.Text);
      ADD_FAILURE() << "accepted: " << C.Text;
    } catch (const EOspreyParser& E) {
      EXPECT_EQ(E.Line, C.Line) << C.Text;
      EXPECT_EQ(E.Column, C.Column) << C.Text;
      // The message must repeat the same two numbers as the fields, so its wording and the order
      // of line and column are fixed by this check.
      EXPECT_EQ(E.Message(), Format("Parse error Line %d, Char %d", {C.Line, C.Column})) << C.Text;
    }
  }
}

TEST(SQLGrammar, DeepNestingIsRefusedCleanly) {
  // 50 open parentheses must pass and 5000 must be refused with an error. Together with the 300
  // tried further down, this puts the limit somewhere between 300 and 5000 levels.
  for (size_t Depth : {size_t(50), size_t(5000)}) {
    String Script = "SELECT " + String(Depth, '(') + "1" + String(Depth, ')') + " FROM t;";
    if (Depth == 50) {
      EXPECT_NO_THROW(ParseSQLScript(Script));
      continue;
    }
    try {
      ParseSQLScript(Script);
      ADD_FAILURE() << "accepted";
    } catch (const EOspreyParser& E) {
      // Looks for the reason inside the message, so that an ordinary syntax error at the same
      // place would not satisfy the test.
      EXPECT_NE(E.Message().find("nested too deeply"), String::npos) << E.Message();
      EXPECT_EQ(E.Line, 1);
    }
  }
  // Nested blocks in a procedure, and many statements, are no nesting.
  String Blocks = "CREATE PROCEDURE p AS ";
  // The 200 blocks are closed by 200 ENDs and hold no statements, since an empty BEGIN END is
  // allowed.
  for (int I = 0; I < 200; ++I) Blocks += "BEGIN ";
  for (int I = 0; I < 200; ++I) Blocks += "END ";
  EXPECT_NO_THROW(ParseSQLScript(Blocks + ";"));
  // A depth of 300 must still be accepted, so lowering the limit below that breaks this line.
  String Deep = "SELECT " + String(300, '(') + "1" + String(300, ')') + " FROM t;";
  EXPECT_NO_THROW(ParseSQLScript(Deep));
  String Many;
  for (int I = 0; I < 3000; ++I) Many += "COMMIT;\n";
  auto Root = ParseSQLScript(Many);
  ASSERT_EQ(Root->GetNodCount(), 3000);
  // The last statement ends with its line, line end included: 3000 times the 8 characters of
  // "COMMIT;\n" is 24000, the size of the script.
  EXPECT_EQ(Root->GetNodeArg(2999)->Position, Integer(Many.size()));
}

TEST(SQLGrammar, ScannerErrorMidStatementFreesTheTree) {
  // Statements and nodes already built are freed (the leak checker watches).
  String Script = "COMMIT;\nCONNECT 'db' USER 'u' PASSWORD 'p';\nSELECT (((a + " +
                  String(TOspreyLexer::MaxTokenLength + 1, 'x') + " FROM t;";
  // The name is one character over the limit, so the scanner throws while two statements are
  // complete and the third stands inside three open parentheses with a half-built sum. A character
  // the scanner cannot use takes another way: it comes back as the KXSQL_INVALID token.
  try {
    ParseSQLScript(Script);
    ADD_FAILURE() << "accepted";
  } catch (const EOspreyParser& E) {
    EXPECT_EQ(E.Line, 3);
    EXPECT_NE(E.Message().find("Token too long"), String::npos);
  }
}

TEST(SQLNode, ListsNeverNest) {
  // The nodes are passed as bare pointers and the test deletes none of them: whoever receives a
  // node as a child takes it over.
  auto* A = new TSQLNode(NT::NodeCommit, {});
  auto* B = new TSQLNode(NT::NodeRollback, {});
  auto* C = new TSQLNode(NT::NodeSelect, {});
  auto* Inner = new TSQLNode(NT::NodeList, {A, B});
  // Two arguments become three children. Inner is a list inside a list, so A and B take its place
  // in front of C. The test does not touch Inner again after this.
  TSQLNode Outer(NT::NodeList, {Inner, C});
  ASSERT_EQ(Outer.GetNodCount(), 3);
  for (Integer I = 0; I < 3; ++I) {
    // Parent and Index have to be rewritten on the way: A and B first belonged to Inner, and C,
    // the second argument, ends up with index 2.
    EXPECT_EQ(Outer.GetNodeArg(I)->Parent, &Outer);
    EXPECT_EQ(Outer.GetNodeArg(I)->Index, I);
  }
  EXPECT_EQ(Outer.GetNodeArg(0), A);
  EXPECT_EQ(Outer.GetNodeArg(2), C);
  // Valid indexes run from 0 to the count less one. The count itself and a negative index throw
  // instead of returning null.
  EXPECT_THROW(Outer.GetNodeArg(3), EAssertionFailed);
  EXPECT_THROW(Outer.GetNodeArg(-1), EAssertionFailed);
  // More statements than a 16-bit count holds: every one is reachable.
  TSQLNode Script(NT::NodeList, {});
  // 65537 is one more than 16 bits can number, so a 16-bit count would wrap round to 1 and the
  // index of the last child to 0.
  for (int I = 0; I < 65537; ++I) Script.Add(new TSQLNode(NT::NodeCommit, {}));
  ASSERT_EQ(Script.GetNodCount(), 65537);
  EXPECT_EQ(Script.GetNodeArg(65536)->Index, 65536);
  // A list inside another kind stays a child.
  TSQLNode Db(NT::NodeCreateDatabase, {new TSQLNode(NT::NodeList, {new TSQLNode(NT::NodeName, {})})});
  EXPECT_EQ(Db.GetNodeArg(0)->NodeType, NT::NodeList);
  // The values start at -1 so that a 0 found later must have been written by GetPosFrom.
  Integer L = -1, Col = -1, P = -1;
  Db.GetPosFrom(L, Col, P);
  // Db has no parent and nothing before it, so its text starts at offset 0.
  EXPECT_EQ(P, 0);
  Db.GetNodeArg(0)->GetNodeArg(0)->GetPosFrom(L, Col, P);  // first child: its parent's start
  // The name is the first child of the list, and the list the first child of Db, so the start is
  // passed down two levels from Db. The sum checks that line, column and offset come to 0 in one
  // go.
  EXPECT_EQ(L + Col + P, 0);
}

}  // namespace
