// SQL scripts: the whole-text runner with set term, commit work and its
// error positions, and the line-by-line script component.
#include "DbEngineFixture.h"

#include "KxBDEQuery.h"
#include "KxBDESQLScript.h"
#include "KxBdeUtils.h"
#include "vcl/Forms.h"

namespace dbetest {
using namespace kx;

using ScriptTest = DbEngineTest;

namespace {
// Keeps the line number of each progress call, in call order. CancelAt counts calls from 1; the
// default of -1 matches no count, so such a log lets the script run through.
struct TProgressLog {
  std::vector<Integer> Lines;
  Integer CancelAt = -1;
  void Progress(Integer, bool& Cancel, Integer Line) {
    Lines.push_back(Line);
    // The push comes first, so the call under way is counted: with CancelAt = 2 the second call
    // sets Cancel. The flag is assigned on each call, so the other calls set it to false.
    Cancel = Integer(Lines.size()) == CancelAt;
  }
};
}  // namespace

// The trigger body holds a semicolon of its own, so it can only be sent whole while ^ is the
// terminator. The two blank lines at the top shift the line numbers, which shows that they are
// counted from the start of the text.
TEST_F(ScriptTest, SetTermCommitWorkAndAnErrorInTheMiddle) {
  const String Script =
      "\r\n\r\ncreate table t (a int);\r\n"
      "set term ^ ;\r\n"
      "create trigger tr after insert on t begin insert into t2 values (new.a); end^\r\n"
      "SET TERM ; ^\r\n"
      "create table t2 (b int);\r\n"
      "insert into t values (1); commit work;\r\n"
      "insert into t values ('x', 2);\r\n"  // fails: one column too many
      "insert into t values (3);\r\n";
  TProgressLog Log;
  try {
    ExecuteSQLScript(Db.get(), Script, ctAll, TKxDBProgressEvent::Bind<&TProgressLog::Progress>(&Log), 0);
    FAIL() << "no error";
  } catch (const EKxScriptError& E) {
    // ErrorPosition counts from 1 and points just behind the semicolon of "commit work;". The
    // failing insert therefore starts two characters later, after the line break.
    EXPECT_EQ(Script.substr(size_t(E.ErrorPosition()) - 1).find("insert into t values ('x'"), 2u)
        << E.ErrorPosition();
  }
  // Committed up to "commit work"; the failing part was rolled back; the
  // trigger ran (the terminator changed and changed back).
  EXPECT_EQ(Value("select group_concat(a) from t"), "1");
  EXPECT_EQ(Value("select group_concat(b) from t2"), "1");
  EXPECT_EQ(Log.Lines, (std::vector<Integer>{2, 4, 6, 7, 8}));
  EXPECT_FALSE(Db->InTransaction());
}

TEST_F(ScriptTest, StatementsAreSplitWhereTheyEnd) {
  ExecuteSQLScript(Db.get(),
                   "create table t (a text);\n"
                   "insert into t values ('x;y');;\n"          // a terminator in a text; an empty statement
                   "/* ; */ insert into t values ('z');\n"   // and in a comment
                   "-- ; a comment\n"
                   "insert into t values ('last')",           // no terminator after the last one
                   ctNone, TKxDBProgressEvent(), 0);
  EXPECT_EQ(Value("select group_concat(a, '|') from t"), "x;y|z|last");
  // The terminator may be one character long; two raise a script error.
  EXPECT_THROW(ExecuteSQLScript(Db.get(), "set term ^^ ;", ctNone, TKxDBProgressEvent(), 0), EKxScriptError);
  // Without a transaction, "commit work" meets the database's own error.
  EXPECT_THROW(ExecuteSQLScript(Db.get(), "commit work;", ctNone, TKxDBProgressEvent(), 0), EKxScriptError);
}

TEST_F(ScriptTest, StepCommitsKeepWhatRanAndCancelStops) {
  ExecuteSQLScript(Db.get(), "create table t (a int);", ctNone, TKxDBProgressEvent(), 0);
  // With ctStep the first insert is committed before the second one fails, so the row 1 outlives
  // the error.
  EXPECT_THROW(ExecuteSQLScript(Db.get(), "insert into t values (1); insert into nowhere values (2);", ctStep,
                                TKxDBProgressEvent(), 0),
               EKxScriptError);
  EXPECT_EQ(Value("select group_concat(a) from t"), "1");
  TProgressLog Log;
  // The second progress call cancels. Under ctAll the insert of 5, which ran before it, is undone,
  // so the table still holds just 1.
  Log.CancelAt = 2;
  EXPECT_THROW(ExecuteSQLScript(Db.get(), "insert into t values (5); insert into t values (6);", ctAll,
                                TKxDBProgressEvent::Bind<&TProgressLog::Progress>(&Log), 0),
               EAbort);
  EXPECT_EQ(Value("select group_concat(a) from t"), "1");

  TKxBDESQLScript C(nullptr);
  EXPECT_THROW(C.Execute(), EDatabaseError);  // no database
  {
    auto Other = OpenDb("DbeOther", Dir);
    C.SetDatabase(Other.get());
  }
  EXPECT_EQ(C.Database(), nullptr);  // let go of when freed
  C.SetDatabase(Db.get());
  C.Script()->SetText("insert into t values (9);\ninsert into t values (10);");
  std::vector<Integer> Lines;
  C.OnProgress = TOnScriptProgress([&](TKxBDESQLScript* S, bool&, Integer Line) {
    EXPECT_EQ(S, &C);
    Lines.push_back(Line);
  });
  C.Execute();
  // The component reports lines from 0 as well, one call for each of the two inserts.
  EXPECT_EQ(Lines, (std::vector<Integer>{0, 1}));
  EXPECT_EQ(Value("select group_concat(a) from t"), "1,9,10");
}

TEST_F(ScriptTest, ScriptComponentParametersActionsAndSingleStatements) {
  ExecuteSQLScript(Db.get(), "create table t (a int, b text);", ctNone, TKxDBProgressEvent(), 0);
  TKxSQLScript S(nullptr);
  S.SetDatabaseName(Db->DatabaseName());
  // A line with a lone slash ends a statement just as a semicolon does. That gives five
  // statements, numbered from 0: the insert into nowhere is number 2. The percent sign inside the
  // last text must stay as it is and not be taken for a macro.
  S.SQL()->SetText(
      "insert into t values (:A, 'one')\n"
      "/\n"
      "insert into t values (2, 'two');\n"
      "insert into nowhere values (3)\n"
      "/\n"
      "insert into t values (4, 'four'); insert into t values (5, '%done')\n");
  EXPECT_EQ(S.GetParamsCount(), 1);
  S.ParamByName("A")->SetAsInteger(1);

  std::vector<std::pair<Integer, Integer>> Errors;
  Integer Retries = 0;
  TScriptAction Answer = saIgnore;
  S.OnScriptError = TScriptErrorEvent([&](TObject*, EDatabaseError* E, Integer Line, Integer Statement,
                                          TScriptAction& Action) {
    Errors.push_back({Line, Statement});
    EXPECT_NE(E->Message().find("line " + std::to_string(Line)), String::npos) << E->Message();
    Action = Answer;
    // Action has its value before Answer changes. With saRetry the first and second errors both
    // ask for a retry, the second also switches Answer to saIgnore, and the third error ends it:
    // three entries in Errors.
    if (Answer == saRetry && ++Retries == 2) Answer = saIgnore;
  });
  S.ExecSQL();
  EXPECT_EQ(Value("select group_concat(a || b) from t"), "1one,2two,4four,5%done");
  // The pair is the line counted from 1 and the statement counted from 0. Ignoring the error let
  // statements 3 and 4 run.
  EXPECT_EQ(Errors, (std::vector<std::pair<Integer, Integer>>{{4, 2}}));

  // One statement by number, and a number that no statement has.
  ExecuteSQLScript(Db.get(), "delete from t;", ctNone, TKxDBProgressEvent(), 0);
  S.ExecStatement(1);
  EXPECT_EQ(Value("select group_concat(a) from t"), "2");
  EXPECT_THROW(S.ExecStatement(9), EDatabaseError);

  // Retried as often as asked; failing ends the run and undoes it.
  Errors.clear();
  Answer = saRetry;
  S.ExecStatement(2);
  EXPECT_EQ(Errors.size(), 3u);
  S.SetTransaction(true);
  S.OnScriptError = TScriptErrorEvent();
  // With no handler the error leaves ExecSQL. Statements 0 and 1 had already inserted rows, and
  // the transaction takes them back, leaving the single row from before.
  EXPECT_THROW(S.ExecSQL(), EDatabaseError);
  EXPECT_EQ(Value("select group_concat(a) from t"), "2");
  EXPECT_FALSE(Db->InTransaction());

  TKxSQLScript Empty(nullptr);
  Empty.SetDatabaseName(Db->DatabaseName());
  EXPECT_THROW(Empty.ExecSQL(), EDatabaseError);
}

}  // namespace dbetest
