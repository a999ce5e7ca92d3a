// Review probes of the table move (keys of records the destination refused)
// and of the script runner (errors, set term and commit work at every place).
#include "DbEngineFixture.h"

#include <chrono>

#include "KxBDEMove.h"
#include "KxBdeUtils.h"

namespace dbetest {
using namespace kx;

class ReviewMoveTest : public DbEngineTest {
 protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    std::filesystem::create_directory(Dir + "/to");
    To = OpenDb("ReviewMoveTo" + std::to_string(Counter()), Dir + "/to");
    Db->Execute("CREATE TABLE CUST (CustNo INT NOT NULL PRIMARY KEY, Name VARCHAR(20))");
    Db->Execute("INSERT INTO CUST VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cid')");
    Db->Execute("CREATE TABLE ORD (OrderNo INT NOT NULL PRIMARY KEY, CustNo INT, Item VARCHAR(20))");
    Db->Execute("INSERT INTO ORD VALUES (10, 1, 'tea'), (11, 2, 'jam'), (12, 3, 'oil')");
    To->Execute("CREATE TABLE CUST (CustNo INT NOT NULL PRIMARY KEY, Name VARCHAR(20))");
    To->Execute("CREATE TABLE ORD (OrderNo INT NOT NULL PRIMARY KEY, CustNo INT, Item VARCHAR(20))");
  }
  void TearDown() override {
    To.reset();
    DbEngineTest::TearDown();
  }
  // Shift moves Tables (one a line) from Db to To, with References.
  void Aim(TKxTableShift& Shift, const char* Tables, const char* References) {
    Shift.SetSource(Db->DatabaseName());
    Shift.SetDestination(To->DatabaseName());
    Shift.Tables()->SetText(Tables);
    Shift.References()->SetText(References);
  }
  std::unique_ptr<TDatabase> To;
};

// A customer the destination refuses (its new number is taken) is not
// there: its orders must not be hung on the customer that holds that number.
TEST_F(ReviewMoveTest, RefusedMasterRecordsLeaveNoKeyBehind) {
  TKxTableShift Shift(nullptr);
  Aim(Shift, "CUST\nORD\n", "ORD.CustNo = CUST.CustNo\n");
  Shift.OnMoveRecord = TMoveEvent([](TKxTableShift*, TTable* T, TMoveAction&) {
    if (!T->FindField("Name")) return;
    // Ann and Bob both get number 100: Bob's post fails.
    String N = T->FieldByName("Name")->GetAsString();
    T->FieldByName("CustNo")->SetAsInteger(N == "Cid" ? 300 : 100);
  });
  Shift.Execute();
  EXPECT_EQ(Value("SELECT group_concat(Name) FROM (SELECT Name FROM CUST ORDER BY CustNo)", To.get()), "Ann,Cid");
  // tea belongs to Ann (100), oil to Cid (300); jam's customer is missing.
  EXPECT_EQ(Value("SELECT group_concat(Item || '=' || CustNo) FROM (SELECT * FROM ORD ORDER BY OrderNo)", To.get()),
            "tea=100,oil=300");
  EXPECT_EQ(Shift.ProblemCount(), 2);  // Bob's refused post, jam without its customer
}

// Keys beyond 32 bits: each order keeps its own customer (5000000000 and
// 705032704 share their low 32 bits).
TEST_F(ReviewMoveTest, WideKeysKeepTheirReferences) {
  for (TDatabase* D : {Db.get(), To.get()}) {
    D->Execute("DROP TABLE ORD");
    D->Execute("DROP TABLE CUST");
    D->Execute("CREATE TABLE CUST (CustNo BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(20))");
    D->Execute("CREATE TABLE ORD (OrderNo INT NOT NULL PRIMARY KEY, CustNo BIGINT, Item VARCHAR(20))");
  }
  Db->Execute("INSERT INTO CUST VALUES (5000000000, 'Wide'), (705032704, 'Narrow')");
  Db->Execute("INSERT INTO ORD VALUES (10, 5000000000, 'tea'), (11, 705032704, 'jam')");
  TKxTableShift Shift(nullptr);
  Aim(Shift, "CUST\nORD\n", "ORD.CustNo = CUST.CustNo\n");
  Shift.OnMoveRecord = TMoveEvent([](TKxTableShift*, TTable* T, TMoveAction&) {
    if (T->FindField("Name")) T->FieldByName("CustNo")->SetAsInteger(T->FieldByName("Name")->GetAsString() == "Wide" ? 1 : 2);
  });
  Shift.Execute();
  EXPECT_EQ(Value("SELECT group_concat(Item || '=' || CustNo) FROM (SELECT * FROM ORD ORDER BY OrderNo)", To.get()),
            "tea=1,jam=2");
  EXPECT_EQ(Shift.ProblemCount(), 0);
}

// References that go wrong: a table referring to itself keeps the links
// among the records already moved; a reference to a key field the source
// lacks drops the referring records (counted), a mapped key field the
// destination lacks ends the run and leaves no key table behind.
TEST_F(ReviewMoveTest, SelfAndMissingReferences) {
  Db->Execute("CREATE TABLE EMP (EmpNo INT NOT NULL PRIMARY KEY, Boss INT, Name VARCHAR(20))");
  Db->Execute("INSERT INTO EMP VALUES (1, NULL, 'Top'), (2, 1, 'Mid'), (3, 2, 'Low'), (4, 9, 'Lost')");
  To->Execute("CREATE TABLE EMP (EmpNo INT NOT NULL PRIMARY KEY, Boss INT, Name VARCHAR(20))");
  TKxTableShift Shift(nullptr);
  Aim(Shift, "EMP\n", "EMP.Boss = EMP.EmpNo\n");
  Shift.OnMoveRecord = TMoveEvent([](TKxTableShift*, TTable* T, TMoveAction&) {
    T->FieldByName("EmpNo")->SetAsInteger(T->FieldByName("EmpNo")->GetAsInteger() + 100);
  });
  Shift.Execute();
  EXPECT_EQ(Value("SELECT group_concat(Name || '<' || ifnull(Boss, '-')) FROM (SELECT * FROM EMP ORDER BY EmpNo)",
                  To.get()),
            "Top<-,Mid<101,Low<102");
  EXPECT_EQ(Shift.ProblemCount(), 1);

  To->Execute("DELETE FROM EMP");
  Shift.Tables()->SetText("CUST\nORD\n");
  Shift.References()->SetText("ORD.CustNo = CUST.NoSuchField\n");
  Shift.OnMoveRecord = TMoveEvent();
  Shift.Execute();
  EXPECT_EQ(Value("SELECT count(*) FROM CUST", To.get()), "3");
  EXPECT_EQ(Value("SELECT count(*) FROM ORD", To.get()), "0");
  EXPECT_EQ(Shift.ProblemCount(), 3);

  To->Execute("DELETE FROM CUST");
  Shift.References()->SetText("ORD.CustNo = CUST.CustNo\n");
  Shift.Mappings()->SetText("CUST.CustNo=Missing\n");
  EXPECT_THROW(Shift.Execute(), EDatabaseError);
  EXPECT_EQ(Value("SELECT count(*) FROM sqlite_master WHERE name = '_TnTMP1_'", To.get()), "0");
}

using ReviewScriptTest = DbEngineTest;

// Each script fails in one statement: the error names where that statement
// starts, what ran before it stays (ctNone, ctStep) or goes (ctAll), and
// nothing after it runs.
TEST_F(ReviewScriptTest, ErrorsAtEveryPlaceOfTheScript) {
  struct TCase {
    const char* Script;
    const char* Failing;  // the failing statement's text, to find where it starts
    const char* KeptNone;
    const char* KeptAll;
  };
  const TCase Cases[] = {
      {"insert into nowhere values (1);\ninsert into t values (2);\n", "insert into nowhere", "", ""},
      {"insert into t values (1);\ninsert into nowhere values (2);\ninsert into t values (3);", "\ninsert into nowhere",
       "1", ""},
      {"insert into t values (1);\ninsert into t values (2);\ninsert into nowhere values (3)", "\ninsert into nowhere",
       "1,2", ""},
      {"insert into t values (1);\nset term ^;\ninsert into t values (2)^\ninsert into nowhere values (3)^\nset term ;^",
       "\ninsert into nowhere", "1,2", ""},
      {"insert into t values (1);\nset term ^^;\ninsert into t values (2);", "\nset term ^^", "1", ""},
      {"/* lead ; */ insert into t values (1);\ninsert into t values ('x', 'y');", "\ninsert into t values ('x'", "1",
       ""},
      {"insert into t values (1);\ncommit work;\ninsert into nowhere values (2);", "\ninsert into nowhere", "1", "1"},
  };
  for (TCommit Mode : {ctNone, ctStep, ctAll}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(String(C.Script) + " mode " + std::to_string(int(Mode)));
      Db->Execute("DROP TABLE IF EXISTS t");
      Db->Execute("CREATE TABLE t (a INT)");
      const String S = C.Script;
      const bool CommitWork = S.find("commit work") != String::npos;
      try {
        ExecuteSQLScript(Db.get(), S, Mode, TKxDBProgressEvent(), 0);
        ADD_FAILURE() << "no error";
      } catch (const EKxScriptError& E) {
        // Without a transaction the commit itself fails.
        const char* Failing = Mode == ctNone && CommitWork ? "\ncommit work" : C.Failing;
        EXPECT_EQ(E.ErrorPosition(), Integer(S.find(Failing)) + 1) << E.Message();
      }
      EXPECT_FALSE(Db->InTransaction());
      String Kept = Value("SELECT ifnull(group_concat(a), '') FROM (SELECT a FROM t ORDER BY a)");
      if (Mode == ctAll) {
        EXPECT_EQ(Kept, C.KeptAll);
      } else if (Mode == ctNone && CommitWork) {
        EXPECT_EQ(Kept, "1");  // the commit itself fails first
      } else {
        EXPECT_EQ(Kept, C.KeptNone);
      }
    }
  }
}

// The progress line of each statement is the line its first character is
// on, for LF and CRLF texts, after comments, set term and commit work.
TEST_F(ReviewScriptTest, ProgressLinesOfEveryStatement) {
  struct TCase {
    const char* Script;
    std::vector<Integer> Lines;
  };
  const TCase Cases[] = {
      {"\n\nselect 1;\nselect 2;", {2, 3}},
      {"\r\n\r\nselect 1;\r\n  select 2;", {2, 3}},
      {"select 1; select 2;\nselect 3", {0, 0, 1}},
      {"set term ^;\nselect 1^\n\nselect 2^\nset term ;^\nselect 3;", {1, 3, 5}},
      {"select 'Grüße;\n';\nselect 2;", {0, 2}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Script);
    std::vector<Integer> Seen;
    ExecuteSQLScript(Db.get(), C.Script, ctNone,
                     TKxDBProgressEvent([&](Integer, bool&, Integer Line) { Seen.push_back(Line); }), 0);
    EXPECT_EQ(Seen, C.Lines);
  }
}

// Progress of a long script reports every statement's line, counted once
// from the script's beginning.
TEST_F(ReviewScriptTest, ProgressOfALongScriptReportsEveryLine) {
  Db->Execute("CREATE TABLE t (a INT)");
  String S;
  for (int I = 0; I < 4000; ++I) S += "insert into t values (" + std::to_string(I) + ");\n";
  Integer Last = -1, Calls = 0;
  ExecuteSQLScript(Db.get(), S, ctAll, TKxDBProgressEvent([&](Integer, bool&, Integer Line) {
                     EXPECT_GE(Line, Last);
                     Last = Line;
                     ++Calls;
                   }), 0);
  EXPECT_EQ(Last, 3999);
  EXPECT_GE(Calls, 4000);
  EXPECT_EQ(Value("SELECT count(*) FROM t", Db.get()), "4000");
}

}  // namespace dbetest
