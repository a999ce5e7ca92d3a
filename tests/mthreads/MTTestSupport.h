// Helpers of the managed-thread tests: waiting in the main thread while it
// serves the workers' synchronised calls, and objects that count themselves.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "KxMTComponents.h"

namespace mttest {
using namespace kx;

// Serves synchronised calls until Done holds or Ms milliseconds passed;
// returns Done's last answer.
inline bool ServeUntil(const std::function<bool()>& Done, int Ms = 5000) {
  auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End) return Done();
    CheckSynchronize(1);
  }
  return true;
}

// Serves synchronised calls for Ms milliseconds.
inline void ServeFor(int Ms) {
  auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < End) CheckSynchronize(1);
}

// An object that counts the live instances of its kind.
class TMTCounted : public TObject {
 public:
  explicit TMTCounted(int V = 0) : Value(V) { ++Alive; }
  ~TMTCounted() override { --Alive; }
  int Value;
  static inline std::atomic<int> Alive{0};
};

// Runs Work on a new managed thread of M and hands it back (holding the
// caller's reference).
inline TMTThread* StartManaged(TMTManager& M, std::function<void(TMTThread*)> Work) {
  TMTThread* T = M.AcquireNewThread();
  T->OnExecute = TMTEvent([W = std::move(Work)](TMTThread* Self) { W(Self); });
  T->Run();
  return T;
}

// Finishes T (terminate, wait) and gives its reference back.
inline void StopManaged(TMTThread* T) {
  T->Terminate();
  T->Wait();
  T->Release();
}

}  // namespace mttest
