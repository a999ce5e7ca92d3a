// The bounded queue and the hand-over buffers between managed threads and
// the main thread: order, blocking, ownership of what is left, the wrong
// side's calls, and many threads at once.
#include "MTTestSupport.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

using namespace mttest;

namespace {

int QueuedValueOf(TObject* O) { return static_cast<TMTCounted*>(O)->Value; }

TEST(MTBoundedQueueTest, CapacityBlocksThePushAndPeekLeavesTheOldest) {
  TMTManager M;
  {
    TMTBoundedQueue Q(2, "Q");
    Q.Push(new TMTCounted(1));
    // Through the framework queue it derives from: counted against the capacity.
    TObjectQueue& Plain = Q;
    Plain.Push(new TMTCounted(2));
    EXPECT_EQ(QueuedValueOf(Q.Peek()), 1);
    EXPECT_EQ(Q.Count(), 2);
    std::atomic<bool> Pushed{false};
    TMTThread* P = StartManaged(M, [&](TMTThread*) {
      Q.Push(new TMTCounted(3));
      Pushed = true;
    });
    ServeFor(30);
    EXPECT_FALSE(Pushed);
    std::unique_ptr<TObject> First(Q.Pop());
    EXPECT_EQ(QueuedValueOf(First.get()), 1);
    EXPECT_TRUE(ServeUntil([&] { return Pushed.load(); }));
    StopManaged(P);
    std::unique_ptr<TObject> Second(Q.Pop());
    EXPECT_EQ(QueuedValueOf(Second.get()), 2);
    EXPECT_EQ(Q.Count(), 1);
  }
  // The queue freed what it still held.
  EXPECT_EQ(TMTCounted::Alive, 0);
  EXPECT_THROW(TMTBoundedQueue(0), EInvalidOperation);
}

TEST(MTBoundedQueueTest, ManyProducersAndConsumersPassEveryObjectOnce) {
  TMTManager M;
  TMTBoundedQueue Q(4);
  constexpr int Producers = 6, Consumers = 5, PerProducer = 300;
  std::mutex Lock;
  std::vector<int> Got;
  std::atomic<int> Received{0};
  std::vector<TMTThread*> Ts;
  for (int P = 0; P < Producers; ++P)
    Ts.push_back(StartManaged(M, [&, P](TMTThread*) {
      for (int I = 0; I < PerProducer; ++I) Q.Push(new TMTCounted(P * PerProducer + I));
    }));
  for (int C = 0; C < Consumers; ++C)
    Ts.push_back(StartManaged(M, [&](TMTThread*) {
      for (;;) {
        std::unique_ptr<TObject> O(Q.Pop());
        std::lock_guard<std::mutex> G(Lock);
        Got.push_back(QueuedValueOf(O.get()));
        ++Received;
      }
    }));
  ASSERT_TRUE(ServeUntil([&] { return Received == Producers * PerProducer; }, 30000));
  // Consumers are blocked in Pop now: terminating them ends their waits.
  for (auto* T : Ts) StopManaged(T);
  std::sort(Got.begin(), Got.end());
  for (int I = 0; I < Producers * PerProducer; ++I) ASSERT_EQ(Got[size_t(I)], I);
  EXPECT_EQ(TMTCounted::Alive, 0);
}

TEST(MTBufferToVCLTest, ObjectsArriveInTheMainThreadInWritingOrder) {
  TMTManager M;
  std::vector<int> Read;
  int Events = 0;
  {
    TMTBufferToVCL B(8, "Results");
    EXPECT_EQ(B.WorkerName(), "Results.WorkerThread");
    B.OnCanRead = TNotifyEvent([&](TObject* S) {
      ++Events;
      std::unique_ptr<TObject> O(static_cast<TMTBufferToVCL*>(S)->Read());
      Read.push_back(QueuedValueOf(O.get()));
    });
    TMTThread* W = StartManaged(M, [&](TMTThread*) {
      for (int I = 1; I <= 3; ++I) B.Write(new TMTCounted(I), true);
    });
    EXPECT_TRUE(ServeUntil([&] { return Read.size() == 3; }));
    StopManaged(W);
  }
  EXPECT_EQ(Events, 3);
  EXPECT_EQ(Read, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(TMTCounted::Alive, 0);
}

TEST(MTBufferToVCLTest, ManyWritersReachTheMainThread) {
  TMTManager M;
  std::set<int> Seen;
  TMTBufferToVCL B(4);
  B.OnCanRead = TNotifyEvent([&](TObject*) {
    std::unique_ptr<TObject> O(B.Read());
    Seen.insert(QueuedValueOf(O.get()));
  });
  std::vector<TMTThread*> Ts;
  for (int P = 0; P < 8; ++P)
    Ts.push_back(StartManaged(M, [&, P](TMTThread*) {
      for (int I = 0; I < 100; ++I) B.Write(new TMTCounted(P * 100 + I), true);
    }));
  EXPECT_TRUE(ServeUntil([&] { return Seen.size() == 800; }, 30000));
  for (auto* T : Ts) StopManaged(T);
}

TEST(MTVCLToBufferTest, MainThreadWritesAndWorkersRead) {
  TMTManager M;
  std::atomic<int> Sum{0}, Count{0};
  int CanWrite = 0;
  int Next = 1;
  {
    TMTVCLToBuffer B(2);
    EXPECT_EQ(B.WorkerName(), ".WorkerThread");
    B.OnCanWrite = TNotifyEvent([&](TObject*) { ++CanWrite; });
    std::vector<TMTThread*> Readers;
    for (int R = 0; R < 3; ++R)
      Readers.push_back(StartManaged(M, [&](TMTThread*) {
        for (;;) {
          std::unique_ptr<TObject> O(B.Read());
          Sum += QueuedValueOf(O.get());
          ++Count;
        }
      }));
    // The first Write does not wait; each later one follows an OnCanWrite.
    B.Write(new TMTCounted(Next++), true);
    while (Next <= 50) {
      ASSERT_TRUE(ServeUntil([&] { return CanWrite >= Next - 1; }));
      B.Write(new TMTCounted(Next++), true);
    }
    EXPECT_TRUE(ServeUntil([&] { return Count == 50; }));
    EXPECT_TRUE(ServeUntil([&] { return CanWrite == 50; }));
    for (auto* T : Readers) StopManaged(T);
  }
  EXPECT_EQ(Sum, 50 * 51 / 2);
  EXPECT_EQ(TMTCounted::Alive, 0);
}

TEST(MTBuffersTest, WrongSideCallsRaiseAndFreeWhatTheyWereGiven) {
  TMTManager M;
  TMTBufferToVCL ToMain(2);
  TMTVCLToBuffer FromMain(2);
  // The main thread may not write to the main thread's reader...
  EXPECT_THROW(ToMain.Write(new TMTCounted, true), EMTThreadError);
  EXPECT_EQ(TMTCounted::Alive, 0);
  // ...nor read from the workers' side.
  EXPECT_THROW(FromMain.Read(), EMTThreadError);
  std::atomic<int> Raised{0};
  TMTThread* W = StartManaged(M, [&](TMTThread*) {
    try {
      FromMain.Write(new TMTCounted, true);
    } catch (const EMTThreadError&) {
      ++Raised;
    }
    try {
      ToMain.Read();
    } catch (const EMTThreadError&) {
      ++Raised;
    }
  });
  W->Wait();
  W->Release();
  EXPECT_EQ(Raised, 2);
  EXPECT_EQ(TMTCounted::Alive, 0);
  // Without FreeOnFail the refused object stays the caller's.
  TMTCounted Kept;
  EXPECT_THROW(ToMain.Write(&Kept, false), EMTThreadError);
}

TEST(MTBuffersTest, MainThreadReadOrWriteWithNothingMovingTimesOut) {
  TMTBufferToVCL ToMain(2);
  ToMain.SetMainThreadTimeout(100);
  auto Start = std::chrono::steady_clock::now();
  EXPECT_THROW(ToMain.Read(), EMTThreadError);
  // It waited, and then gave up on its own.
  EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(50));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));

  // The queue fills (nobody reads): the slot stays taken and the next
  // Write gives up, freeing the object; the ones accepted stay queued.
  TMTVCLToBuffer FromMain(1);
  FromMain.SetMainThreadTimeout(100);
  FromMain.Write(new TMTCounted(1), true);
  ServeFor(20);
  FromMain.Write(new TMTCounted(2), true);  // into the slot: the worker blocks on the full queue
  EXPECT_THROW(FromMain.Write(new TMTCounted(3), true), EMTThreadError);
  EXPECT_EQ(TMTCounted::Alive, 2);
}

TEST(MTBuffersTest, DestroyingABufferWhoseWorkerIsBlockedEndsPromptly) {
  auto Start = std::chrono::steady_clock::now();
  {
    TMTBufferToVCL Idle(4);  // its worker waits in the empty queue
    TMTVCLToBuffer Full(1);
    Full.Write(new TMTCounted, true);
    ServeFor(10);
    Full.Write(new TMTCounted, true);  // its worker waits on the full queue
    ServeFor(10);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
  EXPECT_EQ(TMTCounted::Alive, 0);
}

}  // namespace
