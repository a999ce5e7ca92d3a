// Synchronisation objects: critical sections, kernel-style events, mutexes and
// semaphores, the multi-reader / exclusive-writer lock and interlocked
// arithmetic.
//
// Events, mutexes and semaphores are "kernel objects": each one can be waited
// on alone (WaitFor) or together with others (THandleObject::WaitForMultiple,
// any or all of them), with the OS's semantics: an auto-reset event and a
// semaphore are consumed by the wait that sees them signalled, a mutex is
// owned recursively by the thread that acquired it, and a mutex whose owner
// thread ends without releasing it is handed to the next waiter with
// wrAbandoned. Objects created with the same non-empty name share one state
// within the process.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "System.h"

namespace vcl {

constexpr Cardinal INFINITE = 0xFFFFFFFFu;

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

VCL_DECLARE_EXCEPTION(ESyncObjectException, Exception)

class TSynchroObject : public TObject {
  VCL_DECLARE_CLASS(TSynchroObject, TObject)
 public:
  virtual void Acquire() {}
  virtual void Release() {}
  // Waits up to Timeout milliseconds (INFINITE: no limit).
  virtual TWaitResult WaitFor(Cardinal Timeout = INFINITE);
};

// Re-entrant lock: the owning thread may enter again; it leaves as many times.
class TCriticalSection : public TSynchroObject {
  VCL_DECLARE_CLASS(TCriticalSection, TSynchroObject)
 public:
  TCriticalSection() = default;
  void Acquire() override;
  // Raises ESyncObjectException when the calling thread does not own the lock.
  void Release() override;
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  bool TryEnter();
  TWaitResult WaitFor(Cardinal Timeout = INFINITE) override;

 private:
  std::recursive_timed_mutex FLock;
  std::atomic<Cardinal> FOwner{0};
  Integer FDepth = 0;  // touched only by the owner
};

struct TKernelObject;  // state shared by every object of one name

class THandleObject;
using THandleObjectArray = std::vector<THandleObject*>;

class THandleObject : public TSynchroObject {
  VCL_DECLARE_CLASS(THandleObject, TSynchroObject)
 public:
  ~THandleObject() override;
  TWaitResult WaitFor(Cardinal Timeout = INFINITE) override;
  // A process-unique, non-zero number naming this object.
  THandle Handle() const { return FHandle; }
  Integer LastError() const { return FLastError; }
  // The shared state, for handle tables that outlive this object.
  const std::shared_ptr<TKernelObject>& KernelObject() const { return FKernel; }

  // Waits until one (AAll false) or every (AAll true) object is signalled.
  // With AAll the objects are acquired together or not at all. SignaledObj /
  // SignaledIndex names the object that ended the wait (with AAll: the first
  // abandoned mutex, else the first object); null / -1 on timeout or error.
  static TWaitResult WaitForMultiple(const THandleObjectArray& HandleObjs, Cardinal Timeout,
                                     bool AAll, THandleObject*& SignaledObj);
  static TWaitResult WaitForMultiple(const THandleObjectArray& HandleObjs, Cardinal Timeout,
                                     bool AAll, Integer& SignaledIndex);
  // The same over bare shared states (what an OS handle table keeps).
  static TWaitResult WaitForKernelObjects(const std::vector<std::shared_ptr<TKernelObject>>& Objs,
                                          Cardinal Timeout, bool AAll, Integer& SignaledIndex);

 protected:
  THandleObject() = default;
  // Shares the object called Name, or makes a new one set up by Init when
  // there is none or the name is empty; raises when the name belongs to an
  // object of another kind.
  void Attach(const String& Name, int Kind, const std::function<void(TKernelObject&)>& Init);

  std::shared_ptr<TKernelObject> FKernel;
  THandle FHandle = 0;
  Integer FLastError = 0;
};

// An event object. ManualReset events stay signalled until ResetEvent;
// auto-reset ones release a single waiter and reset themselves.
class TSyncEvent : public THandleObject {
  VCL_DECLARE_CLASS(TSyncEvent, THandleObject)
 public:
  explicit TSyncEvent(bool ManualReset = true, bool InitialState = false,
                      const String& Name = String());
  void SetEvent();
  void ResetEvent();
};

// A manual-reset event that starts reset.
class TSimpleEvent : public TSyncEvent {
  VCL_DECLARE_CLASS(TSimpleEvent, TSyncEvent)
 public:
  TSimpleEvent() : TSyncEvent(true, false) {}
};

// Recursive, thread-owned mutex.
class TMutex : public THandleObject {
  VCL_DECLARE_CLASS(TMutex, THandleObject)
 public:
  explicit TMutex(bool InitialOwner = false, const String& Name = String());
  void Acquire() override;
  // Raises ESyncObjectException when the calling thread does not own it.
  void Release() override;
};

class TSemaphore : public THandleObject {
  VCL_DECLARE_CLASS(TSemaphore, THandleObject)
 public:
  // Raises ESyncObjectException unless 0 <= InitialCount <= MaximumCount and
  // MaximumCount > 0.
  explicit TSemaphore(Integer InitialCount = 1, Integer MaximumCount = 1,
                      const String& Name = String());
  void Acquire() override;
  void Release() override { Release(1); }
  // Adds AReleaseCount and returns the count before. A release that would
  // pass the maximum raises ESyncObjectException and changes nothing.
  Integer Release(Integer AReleaseCount);
};

// Many readers or one writer. Both locks nest; a thread holding the write
// lock may also read, and a reader may ask for the write lock: BeginWrite then
// returns false when another writer got in first (what the caller read may
// have changed), true otherwise. Waiting writers keep new readers out.
class TMultiReadExclusiveWriteSynchronizer : public TObject {
  VCL_DECLARE_CLASS(TMultiReadExclusiveWriteSynchronizer, TObject)
 public:
  TMultiReadExclusiveWriteSynchronizer() = default;
  void BeginRead();
  void EndRead();
  bool BeginWrite();
  void EndWrite();
  // The number of times a writer got the lock (a change counter).
  Cardinal RevisionLevel() const;

 private:
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::unordered_map<Cardinal, Integer> FReads;  // thread -> nested read count
  Integer FActiveReaders = 0;  // threads reading, writer excluded
  Integer FWaitingWriters = 0;
  Cardinal FWriter = 0;
  Integer FWriteDepth = 0;
  Cardinal FRevision = 0;
};
using TMREWSync = TMultiReadExclusiveWriteSynchronizer;

// ---------------------------------------------------------------------------
// Interlocked arithmetic. Increment and Decrement return the new value, the
// others the value before, and all wrap around like the OS's.
// ---------------------------------------------------------------------------
namespace detail {
template <class T>
T WrapAdd(T A, T B) {
  using U = std::make_unsigned_t<T>;
  return T(U(A) + U(B));
}
}  // namespace detail

inline Integer InterlockedExchangeAdd(Integer& Addend, Integer Value) {
  return std::atomic_ref<Integer>(Addend).fetch_add(Value);
}
inline Int64 InterlockedExchangeAdd(Int64& Addend, Int64 Value) {
  return std::atomic_ref<Int64>(Addend).fetch_add(Value);
}
inline Integer InterlockedIncrement(Integer& Addend) {
  return detail::WrapAdd(InterlockedExchangeAdd(Addend, 1), 1);
}
inline Int64 InterlockedIncrement(Int64& Addend) {
  return detail::WrapAdd<Int64>(InterlockedExchangeAdd(Addend, 1), 1);
}
inline Integer InterlockedDecrement(Integer& Addend) {
  return detail::WrapAdd(InterlockedExchangeAdd(Addend, -1), -1);
}
inline Int64 InterlockedDecrement(Int64& Addend) {
  return detail::WrapAdd<Int64>(InterlockedExchangeAdd(Addend, -1), -1);
}
inline Integer InterlockedExchange(Integer& Target, Integer Value) {
  return std::atomic_ref<Integer>(Target).exchange(Value);
}
inline Int64 InterlockedExchange(Int64& Target, Int64 Value) {
  return std::atomic_ref<Int64>(Target).exchange(Value);
}
// Stores Exchange when Destination equals Comparand; returns the old value.
inline Integer InterlockedCompareExchange(Integer& Destination, Integer Exchange, Integer Comparand) {
  std::atomic_ref<Integer>(Destination).compare_exchange_strong(Comparand, Exchange);
  return Comparand;
}
inline Int64 InterlockedCompareExchange(Int64& Destination, Int64 Exchange, Int64 Comparand) {
  std::atomic_ref<Int64>(Destination).compare_exchange_strong(Comparand, Exchange);
  return Comparand;
}
inline Pointer InterlockedExchangePointer(Pointer& Target, Pointer Value) {
  return std::atomic_ref<Pointer>(Target).exchange(Value);
}
inline Pointer InterlockedCompareExchangePointer(Pointer& Destination, Pointer Exchange,
                                                 Pointer Comparand) {
  std::atomic_ref<Pointer>(Destination).compare_exchange_strong(Comparand, Exchange);
  return Comparand;
}

}  // namespace vcl
