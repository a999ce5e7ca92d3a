// The wait primitive under the managed synchronisation objects: a counting
// semaphore or a manual-reset flag on which a thread can wait together with
// one other (its terminate signal). Each blocked waiter sleeps on its own
// condition variable and is registered with every handle it waits for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "System.h"

namespace kx::mtdetail {

using vcl::Cardinal;
using vcl::Integer;

struct TWaiter {
  std::mutex Lock;
  std::condition_variable Wake;
  bool Woken = false;  // under Lock
};

struct TWaitHandle {
  TWaitHandle(Integer InitCount, Integer MaxCount, bool ManualReset)
      : Count(InitCount), Max(MaxCount), Manual(ManualReset) {}

  // Adds one count (a semaphore) or sets the flag (manual reset); false when
  // a semaphore is at its maximum, which changes nothing.
  bool Release();
  // Clears a manual-reset flag.
  void Reset();
  Integer CurrentCount();

  std::mutex Lock;
  // Changed under Lock only; read without it to spin before sleeping.
  std::atomic<Integer> Count;
  const Integer Max;
  const bool Manual;
  std::vector<TWaiter*> Waiters;  // under Lock, oldest first

  // Under Lock.
  bool TryTakeLocked() {
    Integer C = Count.load(std::memory_order_relaxed);
    if (C <= 0) return false;
    if (!Manual) Count.store(C - 1, std::memory_order_relaxed);
    return true;
  }
  void WakeLocked(bool All);
};

// Waits until one of the N handles (N of 1 or 2) can be taken, up to Timeout
// milliseconds (0xFFFFFFFF: no limit). Returns the index of the handle taken,
// earlier handles winning when both are ready, or -1 on timeout.
int WaitAny(TWaitHandle* const* Handles, int N, Cardinal Timeout);

}  // namespace kx::mtdetail
