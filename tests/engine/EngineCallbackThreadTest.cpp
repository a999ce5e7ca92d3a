// Progress callbacks heard by a query running in a worker thread while the
// main thread registers and drops other callbacks of the session.
#include <atomic>
#include <thread>

#include "EngineFixture.h"
#include "db/BDE.h"

namespace engtest {
namespace {
struct TThreadHeard {
  std::atomic<Integer> Calls{0};
  std::atomic<Integer> Strangers{0};  // calls that arrived with another registration's data
};
TThreadHeard GWorkerHeard, GOtherHeard;

CBRType ThreadHear(CBType Type, std::uintptr_t ClientData, void*) {
  auto* H = reinterpret_cast<TThreadHeard*>(ClientData);
  if (Type == cbQRYPROGRESS && H != &GWorkerHeard) ++GWorkerHeard.Strangers;
  ++H->Calls;
  return cbrUSEDEF;
}
}  // namespace

TEST_F(EngineTest, AQueryInAWorkerHearsItsProgressWhileTheMainThreadRegisters) {
  auto Reg = [](CBType Type, TThreadHeard* H) {
    return DbiRegisterCallBack(nullptr, Type, reinterpret_cast<std::uintptr_t>(H), 0, nullptr, H ? &ThreadHear : nullptr);
  };
  ASSERT_EQ(Reg(cbQRYPROGRESS, &GWorkerHeard), DBIERR_NONE);
  TQuery Long(nullptr);
  Long.SetDatabaseName(Db->DatabaseName());
  Long.SQL()->SetText("WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 100000) "
                      "SELECT count(*) FROM n");
  Long.Prepare();
  std::atomic<bool> Done{false};
  Integer Counted = 0;
  std::thread Worker([&] {
    Long.Open();
    Counted = Long.Fields()->Fields(0)->AsInteger();
    Long.Close();
    Done = true;
  });
  // The registrations move about in the engine's list while the worker
  // looks its own up.
  for (int I = 0; !Done && I < 200000; ++I) {
    Reg(cbGENPROGRESS, &GOtherHeard);
    Reg(cbQRYPROGRESS, &GWorkerHeard);  // now behind the other one
    Reg(cbGENPROGRESS, nullptr);        // and moved to the front
  }
  Worker.join();
  Reg(cbQRYPROGRESS, nullptr);
  EXPECT_EQ(Counted, 100000);
  EXPECT_GT(GWorkerHeard.Calls.load(), 0);
  EXPECT_EQ(GWorkerHeard.Strangers.load(), 0);
}
}  // namespace engtest
