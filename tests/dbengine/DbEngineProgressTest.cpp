// The engine progress display: batch-move and query progress on a gauge,
// the wait cursor, the idle timer, trace messages, sessions going, and
// callbacks that arrive from a worker thread.
#include "DbEngineFixture.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "KxBDEProgress.h"
#include "KxBDEQuery.h"
#include "db/BDE.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace dbetest {
using namespace kx;

namespace {
class DbEngineProgress : public DbEngineTest {
 protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    FreezeTickCount(true);
    Form.reset(CreateNewForm<TForm>(nullptr));
    Bar = new TProgressBar(Form.get());
    Bar->SetParent(Form.get());
    Label = new TLabel(Form.get());
    Label->SetParent(Form.get());
  }
  void TearDown() override {
    Form.reset();
    FreezeTickCount(false);
    DbEngineTest::TearDown();
  }
  // A table of N rows and an empty one of the same structure.
  void MakeRows(Integer N) {
    Db->Execute("CREATE TABLE src (Id INTEGER PRIMARY KEY, Name VARCHAR(20))");
    Db->Execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + IntToStr(N) +
                ") INSERT INTO src SELECT x, 'n' || x FROM c");
    Db->Execute("CREATE TABLE dst (Id INTEGER PRIMARY KEY, Name VARCHAR(20))");
  }
  Integer MoveRows() {
    auto S = NewTable("src"), D = NewTable("dst");
    TBatchMove M(nullptr);
    M.SetSource(S.get());
    M.SetDestination(D.get());
    M.SetMode(batAppend);
    M.Execute();
    return M.MovedCount();
  }
  std::unique_ptr<TForm> Form;
  TProgressBar* Bar = nullptr;
  TLabel* Label = nullptr;
};
}  // namespace

TEST_F(DbEngineProgress, GaugeFollowsALargeBatchMoveAndAbortStopsIt) {
  MakeRows(3000);
  TKxDBProgress P(nullptr);
  P.SetGauge(Bar);
  std::vector<Integer> Seen;
  P.OnPercentChange = [&](TObject*, Integer Pct) { Seen.push_back(Pct); };
  EXPECT_EQ(MoveRows(), 3000);
  ASSERT_GT(Seen.size(), 50u);
  EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end()));
  EXPECT_GE(Seen.back(), 99);
  EXPECT_EQ(Bar->Max(), 100);
  EXPECT_EQ(Bar->Position(), Seen.back());
  EXPECT_EQ(Screen->GetCursor(), crHourGlass);
  // Half a second without reports: the gauge and the message clear.
  P.SetMessageControl(Label);
  Label->SetCaption("busy");
  AdvanceTickCount(600);
  Application->ProcessMessages();
  EXPECT_EQ(Bar->Position(), 0);
  EXPECT_EQ(Label->Caption(), "");
  EXPECT_EQ(Screen->GetCursor(), crDefault);

  // A handler that asks to stop: the move raises and the table stays.
  Db->Execute("DELETE FROM dst");
  Integer Calls = 0;
  P.OnProgress = [&](TObject*, bool& Abort) { Abort = ++Calls == 10; };
  EXPECT_ANY_THROW(MoveRows());
  EXPECT_EQ(Calls, 10);
  EXPECT_EQ(Value("SELECT count(*) FROM dst"), "0");
  // Switched off, nothing is heard.
  P.SetActive(false);
  Seen.clear();
  EXPECT_EQ(MoveRows(), 3000);
  EXPECT_TRUE(Seen.empty());
}

TEST_F(DbEngineProgress, TheLastActivatedWaitCursorShowsAndBothOffResetIt) {
  MakeRows(300);
  TKxDBProgress A(nullptr), B(nullptr);
  A.SetActive(false);
  A.SetWaitCursor(crSQLWait);
  A.SetActive(true);  // activated after B
  B.SetWaitCursor(crHandPoint);
  MoveRows();
  EXPECT_EQ(Screen->GetCursor(), crSQLWait);
  // Registrations chain: both components heard the move.
  Integer HeardA = 0, HeardB = 0;
  A.OnPercentChange = [&](TObject*, Integer) { ++HeardA; };
  B.OnPercentChange = [&](TObject*, Integer) { ++HeardB; };
  Db->Execute("DELETE FROM dst");
  MoveRows();
  EXPECT_GT(HeardA, 0);
  EXPECT_EQ(HeardA, HeardB);
  A.SetActive(false);
  B.SetActive(false);
  EXPECT_EQ(Screen->GetCursor(), crDefault);
  // With both off, no registration is left behind.
  std::uintptr_t Data;
  uint16_t Len;
  void* Buf;
  pfDBICallBack Fn;
  Check(DbiGetCallBack(nullptr, cbGENPROGRESS, Data, Len, Buf, Fn));
  EXPECT_EQ(Fn, nullptr);
}

TEST_F(DbEngineProgress, TraceReportsOnlyTheFlagsAsked) {
  People({{1, "Ann", "Oslo"}});
  TKxDBProgress P(nullptr);
  std::vector<String> Lines;
  P.OnTrace = [&](TObject*, TTraceFlag Flag, const String& Msg) {
    Lines.push_back(IntToStr(Integer(Flag)) + ":" + Msg);
  };
  P.SetTraceFlags(TTraceFlags{tfError});
  P.SetTrace(true);
  ASSERT_TRUE(P.Trace());
  Value("SELECT Name FROM people");
  EXPECT_TRUE(Lines.empty());
  P.SetTraceFlags(TTraceFlags{tfQExecute});
  Value("SELECT Name FROM people WHERE Id = 1");
  ASSERT_FALSE(Lines.empty());
  EXPECT_NE(Lines.back().find("WHERE Id = 1"), String::npos) << Lines.back();
  P.SetTrace(false);
  Lines.clear();
  Value("SELECT Name FROM people");
  EXPECT_TRUE(Lines.empty());
}

TEST_F(DbEngineProgress, ClosingOrSwitchingTheWatchedSession) {
  TSession* S = Sessions()->OpenSession("ProgressSession");
  TKxDBProgress P(nullptr);
  P.SetSessionName("ProgressSession");
  P.SetTrace(true);
  EXPECT_TRUE(P.Active());
  EXPECT_TRUE(P.Trace());
  Sessions()->SetCurrentSession(S);
  std::uintptr_t Data;
  uint16_t Len;
  void* Buf;
  pfDBICallBack Fn;
  Check(DbiGetCallBack(nullptr, cbGENPROGRESS, Data, Len, Buf, Fn));
  EXPECT_NE(Fn, nullptr);
  S->Close();
  EXPECT_FALSE(P.Active());
  EXPECT_FALSE(P.Trace());
  Check(DbiGetCallBack(nullptr, cbGENPROGRESS, Data, Len, Buf, Fn));
  EXPECT_EQ(Fn, nullptr);
  // Back on, then moved to the default session: the callbacks move too.
  P.SetActive(true);
  P.SetSessionName("");
  Sessions()->SetCurrentSession(S);
  Check(DbiGetCallBack(nullptr, cbGENPROGRESS, Data, Len, Buf, Fn));
  EXPECT_EQ(Fn, nullptr);
  Sessions()->SetCurrentSession(Sessions()->DefaultSession());
  Check(DbiGetCallBack(nullptr, cbGENPROGRESS, Data, Len, Buf, Fn));
  EXPECT_NE(Fn, nullptr);
  delete S;
}

TEST_F(DbEngineProgress, WorkerThreadCallbacksChangeControlsInTheMainThread) {
  MakeRows(2000);
  TKxDBProgress P(nullptr);
  P.SetGauge(Bar);
  const auto Main = std::this_thread::get_id();
  std::atomic<Integer> OffMain{0}, Changes{0}, Asked{0};
  P.OnPercentChange = [&](TObject*, Integer) {
    ++Changes;
    if (std::this_thread::get_id() != Main) ++OffMain;
  };
  P.OnProgress = [&](TObject*, bool&) { ++Asked; };
  // A batch move in a worker: the gauge moves in the main thread.
  std::atomic<bool> Done{false};
  std::thread Worker([&] {
    MoveRows();
    Done = true;
  });
  auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Done && std::chrono::steady_clock::now() < Until) CheckSynchronize(5);
  Worker.join();
  CheckSynchronize(0);
  EXPECT_GT(Asked.load(), 50);  // asked in the worker, while it ran
  EXPECT_GT(Changes.load(), 50);
  EXPECT_EQ(OffMain.load(), 0);
  EXPECT_GE(Bar->Position(), 99);
  EXPECT_EQ(Screen->GetCursor(), crHourGlass);
  // A query thread's statement reports too; its count is unknown ahead,
  // so the gauge keeps its place.
  Asked = 0;
  auto Q = std::make_unique<TKxQuery>(nullptr);
  Q->SetDatabaseName(Db->DatabaseName());
  Q->SQL()->SetText(
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) SELECT count(*) FROM c");
  new TKxQueryThread(Q.get(), rqOpen, false, false);
  while (Q->ControlsDisabled() && std::chrono::steady_clock::now() < Until) CheckSynchronize(5);
  ASSERT_TRUE(Q->Active());
  EXPECT_GT(Asked.load(), 0);
  EXPECT_GE(Bar->Position(), 99);
  // The component freed while calls wait for the main thread: they are
  // dropped.
  Done = false;
  Db->Execute("DELETE FROM dst");
  auto* Gone = new TKxDBProgress(nullptr);
  Gone->SetGauge(Bar);
  std::thread Again([&] {
    MoveRows();
    Done = true;
  });
  Again.join();
  delete Gone;
  CheckSynchronize(0);
}

TEST(DbEngineProgressText, MessageValues) {
  struct {
    const char* Msg;
    Integer Value;
  } Cases[] = {{"Records copied: 42", 42}, {"", -1}, {" 7 ", 7}, {"Step: none", -1}, {"a:b: 3", -1}};
  for (auto& C : Cases) EXPECT_EQ(TKxDBProgress::ProgressMsgValue(C.Msg), C.Value) << C.Msg;
}

TEST_F(DbEngineProgress, TheComponentGoesThroughAFormFile) {
  RegisterClasses({TKxDBProgress::StaticClass(), TProgressBar::StaticClass(), TLabel::StaticClass()});
  Bar->SetName("Bar1");
  Label->SetName("Label1");
  auto* P = new TKxDBProgress(Form.get());
  P->SetName("Progress1");
  P->SetGauge(Bar);
  P->SetMessageControl(Label);
  P->SetWaitCursor(crSQLWait);
  P->SetTraceFlags(TTraceFlags{tfQExecute, tfError});
  TMemoryStream M;
  M.WriteComponent(Form.get());
  M.SetPosition(0);
  auto Back = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  M.ReadComponent(Back.get());
  auto* P2 = dynamic_cast<TKxDBProgress*>(Back->FindComponent("Progress1"));
  ASSERT_NE(P2, nullptr);
  EXPECT_TRUE(P2->Active());
  EXPECT_FALSE(P2->Trace());
  EXPECT_EQ(P2->WaitCursor(), crSQLWait);
  EXPECT_EQ(P2->Gauge(), Back->FindComponent("Bar1"));
  EXPECT_EQ(P2->MessageControl(), Back->FindComponent("Label1"));
  EXPECT_TRUE(P2->TraceFlags().Contains(tfError));
  // The gauge freed under the component is let go.
  delete Back->FindComponent("Bar1");
  EXPECT_EQ(P2->Gauge(), nullptr);
}

}  // namespace dbetest

namespace dbetest {
TEST_F(DbEngineProgress, AHandlerFreeingTheComponentMidMove) {
  MakeRows(500);
  auto* Early = new TKxDBProgress(nullptr);
  auto* P = new TKxDBProgress(nullptr);  // chained to Early
  Integer EarlyHeard = 0;
  Early->OnPercentChange = [&](TObject*, Integer) { ++EarlyHeard; };
  P->OnProgress = [Victim = &P](TObject*, bool&) {
    TKxDBProgress* X = *Victim;
    *Victim = nullptr;
    delete X;
  };
  EXPECT_EQ(MoveRows(), 500);
  EXPECT_EQ(P, nullptr);
  EXPECT_GT(EarlyHeard, 50);  // the earlier one heard the whole move
  delete Early;
}
}  // namespace dbetest
