/*
 * Implements the managed synchronisation objects, each on top of one TWaitHandle that is made
 * during construction and freed with the object. Acquire goes through the virtual WaitFor to
 * WaitForHandle, which in a managed thread waits for the object's handle and that thread's
 * terminate handle in a single WaitAny call. Semaphores, mutexes and events differ in the counts
 * and the flag their handle is made with, while the critical section adds a holder and a depth to
 * the mutex.
 */
#include "KxMTSync.h"

#include "KxMTWait.h"

namespace kx {

VCL_CLASS_EX(TMTSynchroObject, TSynchroObject, nullptr, (void)0)
VCL_CLASS_EX(TMTSemaphore, TMTSynchroObject, nullptr, (void)0)
VCL_CLASS_EX(TMTMutex, TMTSemaphore, nullptr, (void)0)
VCL_CLASS_EX(TMTCriticalSection, TMTMutex, nullptr, (void)0)
VCL_CLASS_EX(TMTSimpleEvent, TMTSynchroObject, nullptr, (void)0)

// ---------------------------------------------------------------------------
// TMTSynchroObject
// ---------------------------------------------------------------------------
TMTSynchroObject::TMTSynchroObject(const String& AName) : FName(AName) {}

TMTSynchroObject::~TMTSynchroObject() { delete FHandle; }

TWaitResult TMTSynchroObject::WaitForHandle(Cardinal Timeout) {
  TMTThread* Me = CurrentMTThread();
  if (!Me) {
    mtdetail::TWaitHandle* H = FHandle;
    return mtdetail::WaitAny(&H, 1, Timeout) == 0 ? wrSignaled : wrTimeout;
  }
  Me->CheckTerminate();
  // The index WaitAny returns tells the two handles apart, so their order must match the cases
  // below. The CheckTerminate before it lets a thread already told to end raise without waiting.
  mtdetail::TWaitHandle* Handles[2] = {FHandle, Me->TerminateHandle()};
  switch (mtdetail::WaitAny(Handles, 2, Timeout)) {
    case 0: return wrSignaled;
    case 1:
      Me->CheckTerminate();
      // Still running: leave the signal for the next wait to see.
      Me->TerminateHandle()->Release();
      return wrTimeout;
    default: return wrTimeout;
  }
}

TWaitResult TMTSynchroObject::WaitFor(Cardinal Timeout) { return WaitForHandle(Timeout); }

void TMTSynchroObject::Acquire() {
  if (WaitFor(500) == wrSignaled) return;
  TMTThread* Me = CurrentMTThread();
  if (!Me) {
    WaitFor(INFINITE);
    return;
  }
  const String OldName = Me->Name();
  // Thread "MT3" waiting for "Monitor.Entry" shows as "MT3.Monitor.Entry.Wait"; the old name comes
  // back on success and on an exception alike.
  Me->SetName(OldName + "." + FName + ".Wait");
  try {
    WaitFor(INFINITE);
  } catch (...) {
    Me->SetName(OldName);
    throw;
  }
  Me->SetName(OldName);
}

// ---------------------------------------------------------------------------
// Semaphores, mutexes, sections and events
// ---------------------------------------------------------------------------
TMTSemaphore::TMTSemaphore(Integer AInitCount, Integer AMaxCount, const String& AName)
    : TMTSynchroObject(AName.empty() ? String("TMTSemaphore") : AName),
      FInitCount(AInitCount),
      FMaxCount(AMaxCount) {
  // Raised before InitHandle, so FHandle is still null and the base destructor has nothing to
  // free.
  if (AMaxCount < 1 || AInitCount < 0 || AInitCount > AMaxCount)
    throw EMTThreadError("Semaphore counts out of range");
  InitHandle();
}

mtdetail::TWaitHandle* TMTSemaphore::CreateHandle() {
  return new mtdetail::TWaitHandle(FInitCount, FMaxCount, false);
}

void TMTSemaphore::Release() { FHandle->Release(); }

Integer TMTSemaphore::Count() const { return FHandle->CurrentCount(); }

TMTMutex::TMTMutex(const String& AName) : TMTSemaphore(1, 1, AName.empty() ? String("TMTMutex") : AName) {}

TMTCriticalSection::TMTCriticalSection(const String& AName)
    : TMTMutex(AName.empty() ? String("TMTCriticalSection") : AName) {}

TWaitResult TMTCriticalSection::WaitFor(Cardinal Timeout) {
  const TThreadID Me = GetCurrentThreadId();
  // FHolder equals the caller's ID only when the caller stored it itself, so this test and
  // FRecursion need no further lock.
  if (FHolder.load() == Me) {
    ++FRecursion;
    return wrSignaled;
  }
  TWaitResult R = TMTMutex::WaitFor(Timeout);
  if (R == wrSignaled) {
    FHolder.store(Me);
    FRecursion = 1;
  }
  return R;
}

void TMTCriticalSection::Release() {
  if (FHolder.load() != GetCurrentThreadId())
    throw EMTThreadError("Critical section \"" + FName + "\" left by a thread that does not hold it");
  if (--FRecursion == 0) {
    // Cleared before the mutex is released: a store made afterwards could wipe out the ID of the
    // next holder.
    FHolder.store(0);
    TMTMutex::Release();
  }
}

TMTSimpleEvent::TMTSimpleEvent(const String& AName)
    : TMTSynchroObject(AName.empty() ? String("TMTSimpleEvent") : AName) {
  InitHandle();
}

mtdetail::TWaitHandle* TMTSimpleEvent::CreateHandle() { return new mtdetail::TWaitHandle(0, 1, true); }

void TMTSimpleEvent::SetEvent() { FHandle->Release(); }
void TMTSimpleEvent::ResetEvent() { FHandle->Reset(); }

}  // namespace kx
