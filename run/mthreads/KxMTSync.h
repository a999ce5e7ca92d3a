// Managed synchronisation objects. A managed thread waiting on any of them
// also watches its terminate signal, so TMTThread::Terminate wakes it and the
// wait raises EMTTerminateError; a wait longer than half a second renames the
// waiting managed thread after what it waits for.
#pragma once

#include <atomic>

#include "KxMTThreading.h"
#include "SyncObjs.h"

namespace kx {

class TMTSynchroObject : public TSynchroObject {
  VCL_DECLARE_CLASS(TMTSynchroObject, TSynchroObject)
 public:
  explicit TMTSynchroObject(const String& AName = String());
  ~TMTSynchroObject() override;

  void Acquire() override;
  void Release() override {}
  // wrSignaled when obtained, wrTimeout when the time ran out
  // (milliseconds; INFINITE waits without limit).
  TWaitResult WaitFor(Cardinal Timeout = INFINITE) override;
  void Wait() { Acquire(); }
  void Signal() { Release(); }
  const String& Name() const { return FName; }
  Cardinal LastError() const { return FLastError; }

 protected:
  // Creates the object's handle; called once by the constructor of the
  // concrete class (see InitHandle).
  virtual mtdetail::TWaitHandle* CreateHandle() = 0;
  void InitHandle() { FHandle = CreateHandle(); }
  TWaitResult WaitForHandle(Cardinal Timeout);
  mtdetail::TWaitHandle* FHandle = nullptr;
  Cardinal FLastError = 0;
  String FName;
};

class TMTSemaphore : public TMTSynchroObject {
  VCL_DECLARE_CLASS(TMTSemaphore, TMTSynchroObject)
 public:
  TMTSemaphore(Integer AInitCount, Integer AMaxCount, const String& AName = String());
  // Adds one count; beyond the maximum nothing happens.
  void Release() override;
  Integer InitCount() const { return FInitCount; }
  Integer MaxCount() const { return FMaxCount; }
  // The count now (for diagnostics and tests).
  Integer Count() const;

 protected:
  mtdetail::TWaitHandle* CreateHandle() override;

 private:
  Integer FInitCount, FMaxCount;
};

// A binary semaphore without an owner: any thread may leave it, and a second
// Enter by the same thread blocks.
class TMTMutex : public TMTSemaphore {
  VCL_DECLARE_CLASS(TMTMutex, TMTSemaphore)
 public:
  explicit TMTMutex(const String& AName = String());
  void Enter() { Acquire(); }
  void Leave() { Release(); }
};

// A re-entrant section: its holder may enter again and leaves as often.
// Leaving it from a thread that does not hold it raises EMTThreadError.
class TMTCriticalSection : public TMTMutex {
  VCL_DECLARE_CLASS(TMTCriticalSection, TMTMutex)
 public:
  explicit TMTCriticalSection(const String& AName = String());
  void Release() override;
  TWaitResult WaitFor(Cardinal Timeout = INFINITE) override;
  Integer RecursionCount() const { return FRecursion; }

 private:
  std::atomic<TThreadID> FHolder{0};
  Integer FRecursion = 0;  // touched by the holder only
};

// A manual-reset event that starts unset; every waiter passes while it is set.
class TMTSimpleEvent : public TMTSynchroObject {
  VCL_DECLARE_CLASS(TMTSimpleEvent, TMTSynchroObject)
 public:
  explicit TMTSimpleEvent(const String& AName = String());
  void Release() override { SetEvent(); }
  void SetEvent();
  void ResetEvent();

 protected:
  mtdetail::TWaitHandle* CreateHandle() override;
};

}  // namespace kx
