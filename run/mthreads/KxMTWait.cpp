#include "KxMTWait.h"

#include <algorithm>
#include <chrono>

namespace kx::mtdetail {

void TWaitHandle::WakeLocked(bool All) {
  for (TWaiter* W : Waiters) {
    {
      std::lock_guard<std::mutex> G(W->Lock);
      W->Woken = true;
    }
    W->Wake.notify_one();
    if (!All) return;
  }
}

bool TWaitHandle::Release() {
  std::lock_guard<std::mutex> G(Lock);
  if (Manual) {
    Count = 1;
    WakeLocked(true);
    return true;
  }
  if (Count.load(std::memory_order_relaxed) >= Max) return false;
  Count.store(Count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  // One count wakes the oldest waiter; a waiter that leaves without using
  // what it was woken for passes the wake on (see WaitAny).
  WakeLocked(false);
  return true;
}

void TWaitHandle::Reset() {
  std::lock_guard<std::mutex> G(Lock);
  Count = 0;
}

Integer TWaitHandle::CurrentCount() {
  std::lock_guard<std::mutex> G(Lock);
  return Count;
}

namespace {
void Unregister(TWaitHandle* H, TWaiter* W) {
  std::lock_guard<std::mutex> G(H->Lock);
  auto It = std::find(H->Waiters.begin(), H->Waiters.end(), W);
  if (It != H->Waiters.end()) H->Waiters.erase(It);
  // Counts left over may have been meant for us: hand them to the next one.
  if (H->Count > 0 && !H->Waiters.empty()) H->WakeLocked(H->Manual);
}
}  // namespace

int WaitAny(TWaitHandle* const* Handles, int N, Cardinal Timeout) {
  for (int I = 0; I < N; ++I) {
    std::lock_guard<std::mutex> G(Handles[I]->Lock);
    if (Handles[I]->TryTakeLocked()) return I;
  }
  if (Timeout == 0) return -1;

  // A hand-over between busy threads usually comes within microseconds:
  // look a little while before going to sleep, which costs far more.
  for (int Spin = 0; Spin < 200; ++Spin) {
    for (int I = 0; I < N; ++I)
      if (Handles[I]->Count.load(std::memory_order_relaxed) > 0) {
        std::lock_guard<std::mutex> G(Handles[I]->Lock);
        if (Handles[I]->TryTakeLocked()) return I;
      }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  const bool Forever = Timeout == 0xFFFFFFFFu;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout);
  TWaiter W;
  int Result = -1;
  int Registered = 0;
  for (int I = 0; I < N && Result < 0; ++I) {
    std::lock_guard<std::mutex> G(Handles[I]->Lock);
    if (Handles[I]->TryTakeLocked())
      Result = I;
    else {
      Handles[I]->Waiters.push_back(&W);
      ++Registered;
    }
  }
  while (Result < 0) {
    bool TimedOut = false;
    {
      std::unique_lock<std::mutex> L(W.Lock);
      if (Forever)
        W.Wake.wait(L, [&W] { return W.Woken; });
      else
        TimedOut = !W.Wake.wait_until(L, Deadline, [&W] { return W.Woken; });
      W.Woken = false;
    }
    for (int I = 0; I < N && Result < 0; ++I) {
      std::lock_guard<std::mutex> G(Handles[I]->Lock);
      if (Handles[I]->TryTakeLocked()) Result = I;
    }
    if (TimedOut) break;
  }
  for (int I = 0; I < Registered; ++I) Unregister(Handles[I], &W);
  return Result;
}

}  // namespace kx::mtdetail
