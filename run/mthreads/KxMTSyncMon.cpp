/*
 * Builds the monitor from semaphores: FEntry admits newcomers, FUrgent holds suspended signallers,
 * and each condition has one for its waiters. FActive records who is inside, and the monitor
 * passes on by releasing one of these semaphores. FInternalLock guards the bookkeeping in short
 * steps and is let go before a semaphore wait, because the thread that would end the wait needs
 * it.
 */
#include "KxMTSyncMon.h"

namespace kx {

VCL_CLASS_EX(TMTCondition, TObject, nullptr, (void)0)
VCL_CLASS(TMTMonitor, TObject)

TMTThread* TMTMonitor::Nobody() {
  // Any address that is no thread object: distinct from null, which stands
  // for a caller that is not a managed thread.
  static char Marker;
  return reinterpret_cast<TMTThread*>(&Marker);
}

TMTMonitor::TMTMonitor()
    : FActive(Nobody()),
      FEntry(new TMTSemaphore(1, 1, "Monitor.Entry")),
      FUrgent(new TMTSemaphore(0, 1, "Monitor.Urgent")) {}

TMTMonitor::~TMTMonitor() {
  FConditions.clear();
  delete FEntry;
  delete FUrgent;
}

// With two suspended signallers FNextCount is 2: one hand-over wakes one of them, which lowers it
// to 1, the next wakes the other, and only at 0 is FEntry released.
void TMTMonitor::HandOn() {
  if (GetNextCount() > 0)
    SignalNext();
  else
    SignalMutex();
}

void TMTMonitor::Enter() {
  WaitMutex();
  std::lock_guard<std::recursive_mutex> G(FInternalLock);
  if (IsValidActiveThread()) {
    // The entry count goes back before raising, or later callers of Enter would block.
    SignalMutex();
    throw EAssertionFailed("Monitor entered while a thread is recorded inside it");
  }
  SetActiveThread(CurrentMTThread());
}

void TMTMonitor::Leave() {
  std::lock_guard<std::recursive_mutex> G(FInternalLock);
  // A thread whose Wait ended in EMTTerminateError no longer holds the monitor; its Leave must not
  // push out the thread now recorded inside.
  if (FActive != CurrentMTThread() && IsValidActiveThread()) return;
  InvalidateActiveThread();
  HandOn();
}

TMTCondition* TMTMonitor::GetCondition(Integer ID) {
  // Meant for the thread inside, but others may look a condition up too
  // (to see how many wait): the list is guarded all the same.
  std::lock_guard<std::recursive_mutex> G(FInternalLock);
  for (auto It = FConditions.rbegin(); It != FConditions.rend(); ++It)
    if ((*It)->ID() == ID) return It->get();
  // Held by pointer, so conditions already handed out stay valid when the vector grows.
  FConditions.push_back(std::make_unique<TMTCondition>(this, ID));
  return FConditions.back().get();
}

// ---------------------------------------------------------------------------
// TMTCondition
// ---------------------------------------------------------------------------
TMTCondition::TMTCondition(TMTMonitor* AMonitor, Integer AID)
    : FID(AID), FMonitor(AMonitor), FSemaphore(new TMTSemaphore(0, 1, "Condition")) {}

TMTCondition::~TMTCondition() { delete FSemaphore; }

void TMTCondition::Wait() {
  {
    std::lock_guard<std::recursive_mutex> G(FMonitor->FInternalLock);
    FMonitor->InvalidateActiveThread();
    // Counted before the monitor is handed on, so the next thread inside already sees this waiter
    // when it signals.
    ++FWaitingCount;
    FMonitor->HandOn();
  }
  try {
    FSemaphore->Acquire();
  } catch (const EMTTerminateError&) {
    std::lock_guard<std::recursive_mutex> G(FMonitor->FInternalLock);
    --FWaitingCount;
    throw;
  }
  std::lock_guard<std::recursive_mutex> G(FMonitor->FInternalLock);
  --FWaitingCount;
  FMonitor->SetActiveThread(CurrentMTThread());
}

void TMTCondition::Signal() {
  bool Woke = false;
  {
    std::lock_guard<std::recursive_mutex> G(FMonitor->FInternalLock);
    FMonitor->InvalidateActiveThread();
    FMonitor->IncNextCount();
    if (FWaitingCount.load() > 0) {
      FSemaphore->Release();
      Woke = true;
    }
  }
  // Without a waiter the monitor was never handed on, and waiting on FUrgent would block the
  // signaller. If the woken thread leaves before WaitNext starts, the semaphore keeps the count.
  if (Woke) {
    try {
      FMonitor->WaitNext();
    } catch (const EMTTerminateError&) {
      std::lock_guard<std::recursive_mutex> G(FMonitor->FInternalLock);
      FMonitor->DecNextCount();
      throw;
    }
  }
  std::lock_guard<std::recursive_mutex> G(FMonitor->FInternalLock);
  FMonitor->DecNextCount();
  FMonitor->SetActiveThread(CurrentMTThread());
}

}  // namespace kx
