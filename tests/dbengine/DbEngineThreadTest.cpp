// The query thread: opening and running in a worker, errors shown in the
// GUI thread, controls frozen meanwhile, and a form freed while it runs.
#include "DbEngineFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "KxBDEQuery.h"
#include "vcl/Forms.h"

namespace dbetest {
using namespace kx;

namespace {
// Serves the worker's calls until Done holds (or a generous time passed).
template <class F>
bool PumpUntil(F&& Done) {
  auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > Until) return false;
    CheckSynchronize(5);
  }
  return true;
}

struct TErrorCatcher {
  TExceptionEvent Saved;
  std::vector<std::pair<TObject*, String>> Seen;
  TErrorCatcher() : Saved(Application->OnException) {
    Application->OnException = TExceptionEvent([this](TObject* Sender, Exception* E) {
      Seen.push_back({Sender, E->Message()});
    });
  }
  ~TErrorCatcher() { Application->OnException = Saved; }
};
}  // namespace

using QueryThreadTest = DbEngineTest;

TEST_F(QueryThreadTest, RunsInTheWorkerAndReportsInTheGuiThread) {
  People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  TErrorCatcher Errors;
  auto Q = std::make_unique<TKxQuery>(nullptr);
  Q->SetDatabaseName(Db->DatabaseName());
  Q->SQL()->SetText("select Name from people where %Cond order by Id");
  Q->MacroByName("Cond")->SetAsString("Town = 'Rome'");
  std::atomic<bool> Worker{false};
  const auto Gui = std::this_thread::get_id();
  Q->BeforeOpen = TDataSetNotifyEvent([&](TDataSet*) { Worker = std::this_thread::get_id() != Gui; });

  new TKxQueryThread(Q.get(), rqOpen, true, false);
  EXPECT_TRUE(Q->ControlsDisabled());
  ASSERT_TRUE(PumpUntil([&] { return !Q->ControlsDisabled(); }));
  EXPECT_TRUE(Worker);
  EXPECT_TRUE(Q->Active());
  EXPECT_EQ(Column(Q.get()), "Bob");
  EXPECT_TRUE(Errors.Seen.empty());
  Q->Close();

  // An update through open-or-execute runs and shows nothing.
  Q->SQL()->SetText("update people set Town = 'Bern' where %Cond");
  Q->MacroByName("Cond")->SetAsString("Id = 1");
  new TKxQueryThread(Q.get(), rqOpenOrExec, false, false);
  ASSERT_TRUE(PumpUntil([&] { return !Q->ControlsDisabled(); }));
  EXPECT_TRUE(Errors.Seen.empty());
  EXPECT_EQ(Value("select Town from people where Id = 1"), "Bern");

  // A failing open reaches the application's handler with the dataset.
  Q->SQL()->SetText("select * from nowhere");
  new TKxQueryThread(Q.get(), rqOpen, false, false);
  ASSERT_TRUE(PumpUntil([&] { return !Q->ControlsDisabled(); }));
  ASSERT_EQ(Errors.Seen.size(), 1u);
  EXPECT_EQ(Errors.Seen[0].first, Q.get());
  EXPECT_NE(Errors.Seen[0].second.find("nowhere"), String::npos);

  // A mode the dataset cannot run in is reported, not passed over.
  TQuery Plain(nullptr);
  Plain.SetDatabaseName(Db->DatabaseName());
  Plain.SQL()->SetText("delete from people");
  new TKxQueryThread(&Plain, rqExecDirect, false, false);
  ASSERT_TRUE(PumpUntil([&] { return !Plain.ControlsDisabled(); }));
  ASSERT_EQ(Errors.Seen.size(), 2u);
  EXPECT_EQ(Errors.Seen[1].first, &Plain);
  EXPECT_EQ(Value("select count(*) from people"), "2");
}

TEST_F(QueryThreadTest, ErrorHandlerMayFreeTheDataSetItIsHanded) {
  TExceptionEvent Saved = Application->OnException;
  bool Freed = false;
  Application->OnException = TExceptionEvent([&](TObject* Sender, Exception*) {
    delete static_cast<TKxQuery*>(Sender);
    Freed = true;
  });
  auto* Q = new TKxQuery(nullptr);
  Q->SetDatabaseName(Db->DatabaseName());
  Q->SQL()->SetText("select * from nowhere");
  new TKxQueryThread(Q, rqOpen, false, false);
  bool Ran = PumpUntil([&] { return Freed; });
  for (int I = 0; I < 10; ++I) CheckSynchronize(10);  // the thread's last calls
  Application->OnException = Saved;
  EXPECT_TRUE(Ran);
}

TEST_F(QueryThreadTest, SuspendedThreadFreezesControlsUntilItRuns) {
  People({{1, "Ann", "Oslo"}});
  auto Q = std::make_unique<TKxQuery>(nullptr);
  Q->SetDatabaseName(Db->DatabaseName());
  Q->SQL()->SetText("select Name from people");
  auto* T = new TKxQueryThread(Q.get(), rqOpen, false, true);
  EXPECT_TRUE(Q->ControlsDisabled());
  CheckSynchronize(20);
  EXPECT_FALSE(Q->Active());
  T->Start();
  ASSERT_TRUE(PumpUntil([&] { return !Q->ControlsDisabled(); }));
  EXPECT_TRUE(Q->Active());

  // Never started: freeing the dataset starts it to end, and waits.
  Q->Close();
  new TKxQueryThread(Q.get(), rqOpen, false, true);
  Q.reset();
}

TEST_F(QueryThreadTest, FreeingTheFormWaitsForTheRunningQuery) {
  TErrorCatcher Errors;
  for (int Round = 0; Round < 2; ++Round) {
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* D = new TDatabase(F.get());
    D->SetDatabaseName("DbeThreadForm" + std::to_string(Round));
    D->SetDirectory(Dir);
    auto* Q = new TKxQuery(F.get());
    Q->SetDatabaseName(D->DatabaseName());
    // Far too long to wait for: freeing the form stops it.
    Q->SQL()->SetText(
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < %N) select count(*) as n from c");
    Q->MacroByName("N")->SetAsString("100000000");
    std::atomic<bool> Started{false}, Opened{false};
    Q->BeforeOpen = TDataSetNotifyEvent([&](TDataSet*) { Started = true; });
    Q->AfterOpen = TDataSetNotifyEvent([&](TDataSet*) { Opened = true; });
    new TKxQueryThread(Q, Round == 0 ? rqOpen : rqOpenOrExec, true, false);
    ASSERT_TRUE(PumpUntil([&] { return Started.load(); }));
    F.reset();  // the query, its database and the form go while it runs
    EXPECT_FALSE(Opened);  // the statement was stopped, not waited out
  }
  EXPECT_TRUE(Errors.Seen.empty());
}

}  // namespace dbetest
