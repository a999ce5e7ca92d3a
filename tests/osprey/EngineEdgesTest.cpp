// The client's lower layer on the embedded engine at the edges of the
// engine's types and of the SQL text it is given: fixed text in every
// multi-byte character set, floats and narrow getters past their range,
// the longest fixed text, BOOLEAN values set before a statement is prepared,
// colons in a block's declarations, and SQL text with an unclosed comment
// handed to a statement component.
#include <cmath>
#include <cstdlib>
#include <functional>

#include "ComponentTestSupport.h"
#include "SysUtils.h"

namespace kx::test {
namespace {

class EngineEdges : public EmbeddedTest {
 protected:
  void SetUp() override {
    EmbeddedTest::SetUp();
    Saved = FormatSettings;
    FormatSettings.DecimalSeparator = '.';
  }
  void TearDown() override {
    FormatSettings = Saved;
    EmbeddedTest::TearDown();
  }
  // Runs Sql with its parameters typed as the server describes them, then
  // Set; fetches every row (cached, with blobs).
  std::unique_ptr<TSQLResult> Run(const String& Sql, const std::function<void(TSQLParams&)>& Set = {}) {
    auto R = std::make_unique<TSQLResult>(0, true, true, 4);
    TSQLParams P;
    isc_stmt_handle Stmt = 0;
    TOspreyStatementType Kind = Prepare(Stmt, Sql, P, R.get());
    try {
      if (P.GetFieldCount() > 0) {
        TSQLResult Bind(SmallInt(P.GetFieldCount()), false, false, 1);
        Lib().DSQLDescribeBind(Stmt, 3, &Bind);
        for (Word i = 0; i < P.GetFieldCount(); ++i)
          P.SetFieldType(i, Word(Bind.Var(i).sqllen), SmallInt(Bind.Var(i).sqltype | 1), Bind.Var(i).sqlscale);
      }
      if (Set) Set(P);
      Lib().DSQLExecute(Tr, Stmt, 3, P.GetFieldCount() ? &P : nullptr);
      if (Kind == stSelect)
        while (Lib().DSQLFetchWithBlobs(Db, Tr, Stmt, 3, R.get())) {
        }
    } catch (...) {
      Lib().DSQLFreeStatement(Stmt, 2);
      throw;
    }
    Lib().DSQLFreeStatement(Stmt, 2);
    return R;
  }
  TFormatSettings Saved;
};

// CHAR(n) in a character set of more than one byte per character comes in a
// buffer of n characters at their widest, padded; it reads as n characters,
// from the result and from a saved result: one letter and two blanks in a
// CHAR(3), and in a CHAR(2) a character of several bytes (the set's own
// encoding, counted as the set counts it) followed by a letter, with no
// blank. The attachment's character set is NONE, so every column keeps its own.
TEST_F(EngineEdges, FixedTextInEveryMultiByteSetReadsAsItsDeclaredLength) {
  const struct {
    const char* Set;
    const char* Wide;  // one character of the set, in hex
    const char* Bytes;
  } Sets[] = {{"UTF8", "E282AC", "\xE2\x82\xAC"}, {"UNICODE_FSS", "C3A4", "\xC3\xA4"},
              {"SJIS_0208", "82A0", "\x82\xA0"},   {"EUCJ_0208", "A4A2", "\xA4\xA2"},
              {"KSC_5601", "B0A1", "\xB0\xA1"},    {"BIG_5", "A4A4", "\xA4\xA4"},
              {"GB_2312", "B0A1", "\xB0\xA1"},     {"GBK", "8140", "\x81\x40"},
              {"CP943C", "82A0", "\x82\xA0"},      {"GB18030", "81308130", "\x81\x30\x81\x30"}};
  String Columns, Values;
  for (const auto& S : Sets) {
    Columns += String(Columns.empty() ? "" : ", ") + "N_" + S.Set + " CHAR(3) CHARACTER SET " + S.Set + ", W_" +
               S.Set + " CHAR(2) CHARACTER SET " + S.Set;
    Values += String(Values.empty() ? "" : ", ") + "'a', _" + S.Set + " x'" + S.Wide + "61'";
  }
  Exec("CREATE TABLE MB (" + Columns + ")");
  Exec("INSERT INTO MB VALUES (" + Values + ")");
  auto R = Run("SELECT * FROM MB");
  TMemoryStream Stream;
  R->SaveToStream(&Stream);
  Stream.Seek(0, soBeginning);
  TSQLResult Loaded(0, false, false, 1);
  Loaded.LoadFromStream(&Stream);
  for (Word i = 0; i < std::size(Sets); ++i) {
    const String Wide = String(Sets[i].Bytes) + "a";
    const TSQLResult* Fetched = R.get();
    for (const TSQLResult* From : {Fetched, static_cast<const TSQLResult*>(&Loaded)}) {
      SCOPED_TRACE(String(Sets[i].Set) + (From == Fetched ? "" : " (saved)"));
      EXPECT_EQ(From->GetAsString(Word(2 * i)), "a  ") << From->GetSQLLen(Word(2 * i)) << " bytes";
      EXPECT_EQ(From->GetAsString(Word(2 * i + 1)), Wide);
    }
  }
}

// The engine refuses to make a FLOAT of a value beyond its range (numeric
// overflow); a FLOAT parameter given such a value must not store an infinity.
TEST_F(EngineEdges, FloatParametersPastTheirRangeAreRefused) {
  Exec("CREATE TABLE FL (ID INTEGER, F FLOAT)");
  EXPECT_THROW(Run("SELECT CAST(1e300 AS FLOAT) FROM RDB$DATABASE"), EOspreyError);  // the engine's own rule
  const struct {
    const char* What;
    std::function<void(TSQLParams&)> Set;
  } Cases[] = {
      {"double 1e300", [](TSQLParams& P) { P.SetAsDouble(0, 1e300); }},
      {"double -1e39", [](TSQLParams& P) { P.SetAsDouble(0, -1e39); }},
      {"text 1e40", [](TSQLParams& P) { P.SetAsString(0, "1e40"); }},
  };
  Integer Id = 0;
  for (const auto& C : Cases) {
    ++Id;
    Run("INSERT INTO FL VALUES (" + IntToStr(Id) + ", NULL)");
    EXPECT_THROW(Run("UPDATE FL SET F = ? WHERE ID = " + IntToStr(Id), C.Set), EOspreyConvertError) << C.What;
    auto Stored = Run("SELECT CAST(F AS VARCHAR(30)) FROM FL WHERE ID = " + IntToStr(Id));
    EXPECT_TRUE(Stored->GetIsNull(0)) << C.What << " stored " << Stored->GetAsString(0);
  }
  // The largest single still goes in, from a double and from text.
  Run("INSERT INTO FL VALUES (0, NULL)");
  Run("UPDATE FL SET F = ? WHERE ID = 0", [](TSQLParams& P) { P.SetAsDouble(0, -3.4028234e38); });
  EXPECT_FLOAT_EQ(Run("SELECT F FROM FL WHERE ID = 0")->GetAsSingle(0), -3.4028234e38f);
  Run("UPDATE FL SET F = ? WHERE ID = 0", [](TSQLParams& P) { P.SetAsString(0, "3.4e38"); });
  EXPECT_FLOAT_EQ(Run("SELECT F FROM FL WHERE ID = 0")->GetAsSingle(0), 3.4e38f);
}

// A getter whose target cannot hold the column's value raises, as
// GetAsInteger does for a BIGINT beyond 32 bits; none wraps the value into
// another date, time or an infinity.
TEST_F(EngineEdges, NarrowGettersRefuseValuesTheirTargetCannotHold) {
  Exec("CREATE TABLE NG (I INTEGER, BI BIGINT, DP DOUBLE PRECISION, DH DOUBLE PRECISION, N NUMERIC(18,18))");
  Exec("INSERT INTO NG VALUES (-1, 4294967296, 1e10, 1e300, -9.223372036854775808)");
  auto R = Run("SELECT * FROM NG");
  const struct {
    const char* What;
    std::function<void()> Get;
  } Cases[] = {
      {"GetAsInteger of BIGINT 2^32", [&] { R->GetAsInteger(1); }},
      {"GetAsTime of INTEGER -1", [&] { R->GetAsTime(0); }},
      {"GetAsDate of BIGINT 2^32", [&] { R->GetAsDate(1); }},
      {"GetAsTime of BIGINT 2^32", [&] { R->GetAsTime(1); }},
      {"GetAsDate of DOUBLE 1e10", [&] { R->GetAsDate(2); }},
      {"GetAsTime of DOUBLE 1e10", [&] { R->GetAsTime(2); }},
      {"GetAsTime of NUMERIC(18,18) -9.2", [&] { R->GetAsTime(4); }},
      {"GetAsSingle of DOUBLE 1e300", [&] { R->GetAsSingle(3); }},
  };
  for (const auto& C : Cases) EXPECT_THROW(C.Get(), EOspreyConvertError) << C.What;
  auto Fits = Run("SELECT 864000000 - 1, CAST(4294967295 AS BIGINT), CAST(-3 AS DOUBLE PRECISION) FROM RDB$DATABASE");
  EXPECT_EQ(Fits->GetAsTime(0), 863999999u);
  EXPECT_EQ(Fits->GetAsTime(1), 4294967295u);
  EXPECT_EQ(Fits->GetAsDate(2), -3);
}

// CHAR holds up to 32 767 bytes, and the engine describes and takes such a
// parameter; a value of that length is set and stored whole.
TEST_F(EngineEdges, TheLongestFixedTextTakesAParameter) {
  Exec("CREATE TABLE LC (C CHAR(32767) CHARACTER SET OCTETS)");
  Exec("INSERT INTO LC VALUES (NULL)");
  for (Integer Len : {32766, 32767}) {
    EXPECT_NO_THROW(Run("UPDATE LC SET C = ?", [&](TSQLParams& P) { P.SetAsString(0, String(size_t(Len), 'x')); }))
        << Len;
    EXPECT_EQ(Run("SELECT OCTET_LENGTH(TRIM(TRAILING _OCTETS x'00' FROM C)) FROM LC")->GetAsInteger(0), Len);
  }
}

// What the parser rewrites reaches the server with the parameters the server
// counts itself: quotes, q'...' literals, comments and named parameters
// mixed at random.
TEST_F(EngineEdges, ParsedParametersAreTheOnesTheServerCounts) {
  const struct {
    const char* Text;
    int Params;
  } Exprs[] = {{"CAST(? AS INTEGER)", 1},
               {"CAST(:N AS INTEGER)", 1},
               {"'a?b:c'", 0},
               {"'it''s ? :x'", 0},
               {"q'{?:x}'", 0},
               {"q'(? (:y))'", 0},
               {"q'[?]'", 0},
               {"q'<:z?>'", 0},
               {"Q'#:a'#'", 0},
               {"q'{it's :w}'", 0},
               {"q'\"?\"'", 0},
               {"q'aba'", 0},
               {"q'{a''b:c}'", 0},
               {"q'{/*}'", 0},
               {"q'{--}'", 0},
               {"x'3F3A'", 0},
               {"_UTF8 '?:v'", 0},
               {"1 AS \"a?:b\"", 0},
               {"'--:x'", 0},
               {"'/*:x'", 0},
               {"'q'", 0},
               {"'''q'''", 0},
               {"1-1", 0},
               {"2/1", 0}};
  const char* const Seps[] = {", ", ",/* ? :x */", ",-- ? :x\n", ",\n", ",/**/", ", /* q'{ */ "};
  uint32_t Seed = 79;
  auto Rand = [&](uint32_t N) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) % N;
  };
  for (int k = 0; k < 300; ++k) {
    String Sql = "SELECT ";
    int Want = 0, Names = 0;
    for (int j = 0, N = 1 + int(Rand(6)); j < N; ++j) {
      const auto& F = Exprs[Rand(std::size(Exprs))];
      String T = F.Text;
      if (size_t At = T.find(":N"); At != String::npos) T.replace(At, 2, ":N" + IntToStr(++Names));
      Sql += (j ? String(Seps[Rand(std::size(Seps))]) : String()) + T;
      Want += F.Params;
    }
    Sql += " FROM RDB$DATABASE";
    SCOPED_TRACE(Sql);
    TSQLParams P;
    isc_stmt_handle Stmt = 0;
    Prepare(Stmt, Sql, P);
    TSQLResult Bind(1, false, false, 1);
    Lib().DSQLDescribeBind(Stmt, 3, &Bind);
    EXPECT_EQ(P.GetFieldCount(), Want);
    EXPECT_EQ(Bind.GetActualFields(), Want);
    Lib().DSQLFreeStatement(Stmt, 2);
  }
}

// A block's declarations before its BEGIN name its own variables too (a
// cursor's query reads them); the block's input parameters stay parameters.
TEST_F(EngineEdges, ColonsInABlocksDeclarationsAreTheBlocksOwn) {
  auto R = Run(
      "EXECUTE BLOCK (P INTEGER = :P) RETURNS (N INTEGER) AS DECLARE VARIABLE X INTEGER = 1; "
      "DECLARE C CURSOR FOR (SELECT 1 AS ONE FROM RDB$DATABASE WHERE :X = 1); "
      "BEGIN OPEN C; FETCH C INTO :N; CLOSE C; N = N + P; SUSPEND; END",
      [](TSQLParams& P) {
        EXPECT_EQ(P.GetFieldCount(), 1);
        P.SetByNameAsInteger("P", 41);
      });
  EXPECT_EQ(R->GetAsInteger(0), 42);
  // A procedure's declarations likewise; the procedure is made and runs.
  Run("CREATE PROCEDURE PD (P INTEGER = 1) RETURNS (N INTEGER) AS DECLARE VARIABLE X INTEGER = 1; "
      "DECLARE C CURSOR FOR (SELECT 1 AS ONE FROM RDB$DATABASE WHERE :X = 1); "
      "BEGIN OPEN C; FETCH C INTO :N; CLOSE C; N = N + P; SUSPEND; END");
  Lib().TransactionCommit(Tr);
  Lib().TransactionStart(Tr, Db);
  // The AS of a query names a column: the parameters after it stay.
  EXPECT_EQ(Run("SELECT N AS M FROM PD(?)", [](TSQLParams& P) { P.SetAsInteger(0, 9); })->GetAsInteger(0), 10);
}

// ---------------------------------------------------------------------------
// Through the statement component, as an application sets text and values.
// ---------------------------------------------------------------------------
class StatementText : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    D = MakeDatabase();
    Exec(D, "CREATE TABLE T (ID INTEGER, BO BOOLEAN)");
    Exec(D, "INSERT INTO T VALUES (1, TRUE)");
    Exec(D, "INSERT INTO T VALUES (2, FALSE)");
    Tr = new TKxOspreyTransaction(Host.get());
    Tr->SetDataBase(D);
    Q = new TKxOspreyQuery(Host.get());
    Q->SetTransaction(Tr);
  }
  Integer Rows(const String& Where = String()) {
    Q->GetSQL()->SetText("SELECT COUNT(*) FROM T" + Where);
    Q->Open();
    Integer N = Q->GetFields()->GetAsInteger(0);
    Q->Close(etmCommit);
    return N;
  }
  TKxOspreyDataBase* D = nullptr;
  TKxOspreyTransaction* Tr = nullptr;
  TKxOspreyQuery* Q = nullptr;
};

// A BOOLEAN parameter is given its value before the statement is prepared,
// as with any other type; the engine takes it, executed at once or
// prepared. A SMALLINT still takes a truth value as 0 or 1, and a number
// that is no truth value is not made one.
TEST_F(StatementText, BooleanParametersSetBeforeThePrepareReachTheEngine) {
  Exec(D, "CREATE TABLE S (F SMALLINT)");
  for (const char* Insert : {"INSERT INTO T VALUES (3, :B)", "INSERT INTO S VALUES (:B)"}) {
    SCOPED_TRACE(Insert);
    Q->GetSQL()->SetText(Insert);
    Q->Params()->SetByNameAsBoolean("B", true);
    ASSERT_NO_THROW(Q->ExecSQL());
    Q->Close(etmCommit);
  }
  Q->GetSQL()->SetText("SELECT COUNT(*) FROM T WHERE BO = :B");
  Q->Params()->SetByNameAsBoolean("B", false);
  ASSERT_NO_THROW(Q->Open());
  EXPECT_EQ(Q->GetFields()->GetAsInteger(0), 1);
  Q->Close(etmCommit);
  EXPECT_EQ(Rows(" WHERE BO"), 2);
  Q->GetSQL()->SetText("SELECT F FROM S");
  Q->Open();
  EXPECT_EQ(Q->GetFields()->GetAsInteger(0), 1);
  Q->Close(etmCommit);
  Q->GetSQL()->SetText("SELECT COUNT(*) FROM T WHERE BO = :B");
  Q->Params()->SetByNameAsInteger("B", 2);
  EXPECT_THROW(Q->Open(), EOspreyError);
}

// A text with an unclosed comment is refused; what stood before the comment
// is never run in its place. Built line by line, the refused line raises at
// once and stays, to be corrected; assigned at once, the text is taken and
// refused when it is to run, before any transaction begins. A comment that a
// later line closes is built inside an update.
TEST_F(StatementText, AnUnclosedCommentNeverRunsTheTextBeforeIt) {
  auto Refusal = [](const std::function<void()>& F) {
    try {
      F();
    } catch (const Exception& E) {
      return E.Message();
    }
    return String("nothing raised");
  };
  const String Unclosed = "Unclosed comment in the SQL text at character 15.";
  Q->GetSQL()->Add("DELETE FROM T");
  EXPECT_EQ(Refusal([&] { Q->GetSQL()->Add("/* WHERE ID = 2"); }), Unclosed);
  EXPECT_EQ(Q->GetSQL()->Count(), 2);
  EXPECT_EQ(Refusal([&] { Q->ExecSQL(); }), Unclosed);
  EXPECT_FALSE(Tr->GetInTransaction());
  EXPECT_EQ(Rows(), 2);
  EXPECT_NO_THROW(Q->GetSQL()->SetText("DELETE FROM T /* WHERE ID = 2"));
  EXPECT_EQ(Refusal([&] { Q->ExecSQL(); }), Unclosed);
  EXPECT_EQ(Refusal([&] { Q->Open(); }), Unclosed);
  EXPECT_FALSE(Tr->GetInTransaction());
  EXPECT_EQ(Rows(), 2);
  Q->GetSQL()->BeginUpdate();
  Q->GetSQL()->Clear();
  Q->GetSQL()->Add("DELETE FROM T /* every row,");
  Q->GetSQL()->Add("but this one */ WHERE ID = 2");
  Q->GetSQL()->EndUpdate();
  Q->ExecSQL();
  Q->Close(etmCommit);
  EXPECT_EQ(Rows(), 1);
}

// The same text assigned at once, to a query or to a dataset's SQL: the
// refusal reaches the application as an exception it can catch, and the
// program goes on.
TEST(StatementTextAbort, AnUnclosedCommentAssignedAtOnceIsAnExceptionNotAnAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const String Text = "SELECT * FROM T /* WHERE ID = 2";
  const struct {
    const char* What;
    std::function<void()> Assign;
  } Cases[] = {
      {"query", [&] { (new TKxOspreyQuery(nullptr))->GetSQL()->SetText(Text); }},
      {"dataset", [&] {
         TStringList Lines;
         Lines.SetText(Text);
         (new TKxOspreyDataSet(nullptr))->SetSQL(&Lines);
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EXIT(
        {
          try {
            C.Assign();
          } catch (const Exception&) {
          }
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace kx::test
