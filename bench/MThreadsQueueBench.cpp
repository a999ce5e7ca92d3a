// The managed bounded queue with 1 to 16 producer and consumer threads, and
// a monitor hand-off between two managed threads, each beside a plain
// std::mutex + std::condition_variable peer in the same run. Prints
// operations per second, the latency per hand-off and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "KxMTData.h"
#include "KxMTSyncMon.h"

using namespace kx;

namespace {

// Both queues get this capacity, tiny beside the 200,000 items moved, so threads can block on a
// full queue as well as on an empty one.
constexpr int QueueCapacity = 64;

// The peer: a bounded queue on one mutex and two condition variables.
class TPlainQueue {
 public:
  explicit TPlainQueue(size_t Capacity) : FCapacity(Capacity) {}
  // Blocks while the queue is full, so a capacity of 0 would block forever. The lock is released
  // before the notify so that the woken consumer need not wait for it, and one new item is enough
  // for one consumer.
  void Push(TObject* O) {
    std::unique_lock<std::mutex> L(FLock);
    FNotFull.wait(L, [&] { return FItems.size() < FCapacity; });
    FItems.push_back(O);
    L.unlock();
    FNotEmpty.notify_one();
  }
  // Mirrors Push: blocks while the queue is empty, then wakes one producer for the one place it
  // freed.
  TObject* Pop() {
    std::unique_lock<std::mutex> L(FLock);
    FNotEmpty.wait(L, [&] { return !FItems.empty(); });
    TObject* O = FItems.front();
    FItems.pop_front();
    L.unlock();
    FNotFull.notify_one();
    return O;
  }

 private:
  size_t FCapacity;
  std::mutex FLock;
  // Producers wait on one and consumers on the other, so notify_one cannot spend its wake-up on a
  // thread of the wrong kind.
  std::condition_variable FNotFull, FNotEmpty;
  std::deque<TObject*> FItems;
};

// A made-up non-null address: it is passed through the queues as a value and never dereferenced
// here.
TObject* const Token = reinterpret_cast<TObject*>(0x10);

// Seconds for Threads producers and Threads consumers to move Items objects.
template <class Q>
double MoveThrough(Q& Queue, int Threads, int Items, TMTManager* Manager) {
  // Items must be a multiple of Threads, or the remainder is not moved. Producers and consumers do
  // the same number of operations, so every Pop has a Push to match it.
  const int PerThread = Items / Threads;
  auto Start = std::chrono::steady_clock::now();
  // A manager selects managed threads and null selects std::thread; either way the time includes
  // starting the threads and waiting for their end.
  if (Manager) {
    std::vector<TMTThread*> Ts;
    for (int I = 0; I < Threads; ++I) {
      for (bool Producer : {true, false}) {
        TMTThread* T = Manager->AcquireNewThread();
        // PerThread and Producer are copied because Producer changes with the loop while earlier
        // threads already run; Queue is shared by reference and outlives the waits below.
        T->OnExecute = TMTEvent([&Queue, PerThread, Producer](TMTThread*) {
          for (int K = 0; K < PerThread; ++K)
            if (Producer)
              Queue.Push(Token);
            else
              Queue.Pop();
        });
        T->Run();
        Ts.push_back(T);
      }
    }
    for (TMTThread* T : Ts) {
      T->Wait();
      T->Release();
    }
  } else {
    std::vector<std::thread> Ts;
    for (int I = 0; I < Threads; ++I) {
      Ts.emplace_back([&] {
        for (int K = 0; K < PerThread; ++K) Queue.Push(Token);
      });
      Ts.emplace_back([&] {
        for (int K = 0; K < PerThread; ++K) Queue.Pop();
      });
    }
    for (auto& T : Ts) T.join();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void BM_QueueAgainstPlain(benchmark::State& State) {
  const int Threads = int(State.range(0));
  // Rounds down to a multiple of Threads, as MoveThrough needs: 16 threads keep 200,000 items,
  // while 3 would give 199,998.
  const int Items = 200000 / Threads * Threads;
  TMTManager Manager;
  // Starts far above a real turn's seconds, so the first turn replaces it; keeping the minimum
  // drops turns slowed by other load.
  double BestOurs = 1e9, BestPlain = 1e9;
  for (auto _ : State) {
    // Alternate the two in short turns so that both see the same machine.
    {
      TMTBoundedQueue Q(QueueCapacity, "Bench");
      BestOurs = std::min(BestOurs, MoveThrough(Q, Threads, Items, &Manager));
      while (Q.Count() > 0) Q.Pop();
    }
    {
      TPlainQueue P(QueueCapacity);
      BestPlain = std::min(BestPlain, MoveThrough(P, Threads, Items, nullptr));
    }
  }
  State.counters["queue_ops_per_s"] = Items / BestOurs;
  State.counters["plain_ops_per_s"] = Items / BestPlain;
  // Above 1 the managed queue is faster: 0.04 s plain against 0.05 s managed gives 0.8.
  State.counters["ratio_plain_over_queue_time"] = BestPlain / BestOurs;
  std::printf("bounded queue, %2d producers + %2d consumers: %.0f ops/s, plain %.0f ops/s, "
              "speed ratio %.2fx (goal: at least 1x)\n",
              Threads, Threads, Items / BestOurs, Items / BestPlain, BestPlain / BestOurs);
}
// Wall time is used because the work happens on other threads, which the main thread's processor
// time would miss.
BENCHMARK(BM_QueueAgainstPlain)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Iterations(5)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Ping-pong: two threads hand a turn back and forth Rounds times.
double MonitorPingPong(int Rounds, TMTManager& Manager) {
  TMTMonitor Mon;
  int Turn = 0;  // inside the monitor only
  auto Start = std::chrono::steady_clock::now();
  std::vector<TMTThread*> Ts;
  for (int Side = 0; Side < 2; ++Side) {
    TMTThread* T = Manager.AcquireNewThread();
    T->OnExecute = TMTEvent([&, Side](TMTThread*) {
      Mon.Enter();
      // The monitor is held across rounds and given up inside Wait, which lets the other side in.
      // Turn is tested before waiting, so a signal sent before this side waits is not missed: Turn
      // already names it.
      for (int R = 0; R < Rounds; ++R) {
        while (Turn != Side) Mon.GetCondition(Side)->Wait();
        Turn = 1 - Side;
        Mon.GetCondition(1 - Side)->Signal();
      }
      Mon.Leave();
    });
    T->Run();
    Ts.push_back(T);
  }
  for (TMTThread* T : Ts) {
    T->Wait();
    T->Release();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Unlike the monitor version, this takes the lock anew each round and shares one condition
// variable; the predicate on Turn decides who goes on.
double PlainPingPong(int Rounds) {
  std::mutex Lock;
  std::condition_variable Changed;
  int Turn = 0;
  auto Start = std::chrono::steady_clock::now();
  std::vector<std::thread> Ts;
  for (int Side = 0; Side < 2; ++Side)
    Ts.emplace_back([&, Side] {
      for (int R = 0; R < Rounds; ++R) {
        std::unique_lock<std::mutex> L(Lock);
        Changed.wait(L, [&] { return Turn == Side; });
        Turn = 1 - Side;
        Changed.notify_all();
      }
    });
  for (auto& T : Ts) T.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void BM_MonitorHandOff(benchmark::State& State) {
  constexpr int Rounds = 20000;
  TMTManager Manager;
  double BestOurs = 1e9, BestPlain = 1e9;
  for (auto _ : State) {
    BestOurs = std::min(BestOurs, MonitorPingPong(Rounds, Manager));
    BestPlain = std::min(BestPlain, PlainPingPong(Rounds));
  }
  // A round passes the turn twice, once from each side, so 20,000 rounds make 40,000 hand-offs;
  // 0.2 s would be 5 us each.
  const double HandOffs = 2.0 * Rounds;
  State.counters["monitor_us_per_handoff"] = BestOurs / HandOffs * 1e6;
  State.counters["plain_us_per_handoff"] = BestPlain / HandOffs * 1e6;
  // This ratio is managed time over plain time, the reverse of the queue's: above 1 the monitor is
  // slower.
  std::printf("monitor hand-off: %.2f us each, plain mutex + condition variable %.2f us, "
              "ratio %.2fx\n",
              BestOurs / HandOffs * 1e6, BestPlain / HandOffs * 1e6, BestOurs / BestPlain);
}
BENCHMARK(BM_MonitorHandOff)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
