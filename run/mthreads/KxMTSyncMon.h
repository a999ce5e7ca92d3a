// A monitor with condition variables in Hoare's style: a signal hands the
// monitor to exactly one waiter at once and suspends the signaller until
// that waiter leaves or waits again; signallers resume before threads that
// are waiting to enter. Every wait is a managed wait.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "KxMTSync.h"

namespace kx {

class TMTMonitor;

class TMTCondition : public TObject {
  VCL_DECLARE_CLASS(TMTCondition, TObject)
 public:
  TMTCondition(TMTMonitor* AMonitor, Integer AID);
  ~TMTCondition() override;
  // Called inside the monitor.
  void Wait();
  void Signal();
  Integer ID() const { return FID; }
  Integer WaitingCount() const { return FWaitingCount.load(); }

 private:
  Integer FID;
  TMTMonitor* FMonitor;
  std::atomic<Integer> FWaitingCount{0};
  TMTSemaphore* FSemaphore;
};

class TMTMonitor : public TObject {
  VCL_DECLARE_CLASS(TMTMonitor, TObject)
 public:
  TMTMonitor();
  ~TMTMonitor() override;
  void Enter();
  void Leave();
  // The condition with that identifier, made on first use; fetched by the
  // thread inside the monitor.
  TMTCondition* GetCondition(Integer ID);

 protected:
  friend class TMTCondition;
  void CriticalEnter() { FInternalLock.lock(); }
  void CriticalLeave() { FInternalLock.unlock(); }
  void WaitMutex() { FEntry->Acquire(); }
  void SignalMutex() { FEntry->Release(); }
  void WaitNext() { FUrgent->Acquire(); }
  void SignalNext() { FUrgent->Release(); }
  void IncNextCount() { ++FNextCount; }
  void DecNextCount() { --FNextCount; }
  Integer GetNextCount() const { return FNextCount.load(); }
  void InvalidateActiveThread() { FActive = Nobody(); }
  bool IsValidActiveThread() const { return FActive != Nobody(); }
  void SetActiveThread(TMTThread* T) { FActive = T; }
  // Hands the monitor on: a suspended signaller first, else the next
  // entering thread. Under the internal lock.
  void HandOn();

 private:
  static TMTThread* Nobody();
  TMTThread* FActive;  // under FInternalLock
  std::vector<std::unique_ptr<TMTCondition>> FConditions;
  std::recursive_mutex FInternalLock;
  TMTSemaphore* FEntry;
  TMTSemaphore* FUrgent;
  std::atomic<Integer> FNextCount{0};
};

}  // namespace kx
