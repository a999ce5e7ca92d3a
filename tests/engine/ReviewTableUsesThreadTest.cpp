// Tables opened and closed by a worker thread through a database of its
// own while the main thread opens, changes and closes the same tables: the
// program-wide register of open tables stays whole (the address sanitizer
// reports a register changed by two threads at once).
#include <atomic>
#include <thread>

#include "EngineFixture.h"

namespace engtest {

class ReviewTableUsesThreadTest : public EngineTest {};

TEST_F(ReviewTableUsesThreadTest, AWorkerOpeningTheSameTablesMeetsTheMainThreadsOpensSafely) {
  People({{1, "Ann", "Oslo"}})->Close();
  TDatabase Worker(nullptr);
  Worker.SetDatabaseName(Db->DatabaseName() + "UsesWorker");
  Worker.SetDirectory(Dir);
  Worker.Open();
  std::atomic<bool> Done{false};
  std::atomic<int> WorkerRounds{0};
  String Failure;
  // The worker keeps going for as long as the main thread works.
  std::thread Thread([&] {
    try {
      while (!Done) {
        TTable W(nullptr);
        W.SetDatabaseName(Worker.DatabaseName());
        W.SetTableName("people");
        W.Open();
        W.Close();
        ++WorkerRounds;
      }
    } catch (Exception& E) {
      Failure = E.Message();
    }
  });
  int Rounds = 0;
  for (; Rounds < 200 && Failure.empty(); ++Rounds) {
    auto A = NewTable("people");
    auto B = NewTable("people");
    A->Open();
    B->Open();
    if (Rounds % 10 == 0) {
      A->Edit();
      A->FieldByName("Town")->SetAsString("T" + std::to_string(Rounds));
      A->Post();
    }
    B->Close();
    A->Close();
  }
  Done = true;
  Thread.join();
  EXPECT_EQ(Failure, "");
  EXPECT_GT(WorkerRounds.load(), 0);
  EXPECT_EQ(Raw("SELECT Town FROM people"), "T190");
}

}  // namespace engtest
