// Moving objects between threads: a bounded first-in-first-out queue for
// any number of managed producers and consumers, and the hand-over buffers
// between managed threads and the main thread, each with a worker of its
// own so that the managed threads only ever wait on the queue.
#pragma once

#include <atomic>
#include <memory>

#include "Contnrs.h"
#include "KxMTSync.h"

namespace kx {

// Calls through the framework queue's own Push, Pop and Peek block and lock
// the same way.
class TMTBoundedQueue : public TObjectQueue {
  VCL_DECLARE_CLASS(TMTBoundedQueue, TObjectQueue)
 public:
  // Raises EInvalidOperation for a size below 1.
  explicit TMTBoundedQueue(Integer Size, const String& AName = String());
  // Frees the objects still queued.
  ~TMTBoundedQueue() override;
  // Blocks while full.
  TObject* Push(TObject* Obj) {
    PushItem(Obj);
    return Obj;
  }
  // Block while empty.
  TObject* Pop() { return static_cast<TObject*>(PopItem()); }
  TObject* Peek() const { return static_cast<TObject*>(PeekItem()); }
  Integer Count() const;
  const String& Name() const { return FName; }

 protected:
  void PushItem(void* AItem) override;
  void* PopItem() override;
  void* PeekItem() const override;

 private:
  void* TakeOldest();  // under FMutex
  TMTSemaphore* FSpace;
  TMTSemaphore* FData;
  TMTMutex* FMutex;  // guards the inherited list
  String FName;
};

class TMTAsyncBuffer : public TObject {
  VCL_DECLARE_CLASS(TMTAsyncBuffer, TObject)
 public:
  ~TMTAsyncBuffer() override;
  virtual TObject* Read() = 0;
  virtual void Write(TObject* Obj, bool FreeOnFail) = 0;
  const String& Name() const { return FName; }
  // The worker's name (the buffer's name followed by ".WorkerThread").
  String WorkerName() const;
  // How long a main-thread Read or Write waits before it gives up with
  // EMTThreadError (milliseconds; INFINITE waits without limit).
  Cardinal MainThreadTimeout() const { return FMainThreadTimeout.load(); }
  void SetMainThreadTimeout(Cardinal Value) { FMainThreadTimeout.store(Value); }
  static constexpr Cardinal DefaultMainThreadTimeout = 10000;

 protected:
  TMTAsyncBuffer(Integer Size, const String& AName, const char* ClassName);
  // Finishes the construction: takes the starting mutex, starts the worker.
  void Start();
  // Terminates and waits for the worker; the subclass clears its event first.
  void StopWorker();
  virtual void DoDataEvent() = 0;
  virtual void InitMutex() = 0;
  virtual void PerformDataXChg() = 0;
  // A main-thread wait on the data-ready mutex, limited by MainThreadTimeout.
  void MainWait(const char* Operation);

  TMTBoundedQueue* FQueue;
  TObject* FSlot = nullptr;
  TMTMutex* FDataReady;
  String FName;
  TMTMutex* FMainReady;
  TMTThread* FWorker = nullptr;
  std::atomic<Cardinal> FMainThreadTimeout{DefaultMainThreadTimeout};

 private:
  void WorkerLoop(TMTThread* Thread, std::shared_ptr<std::atomic<bool>> Gone);
  // Set when the buffer goes while its worker waits in a synchronised
  // event: the worker then leaves without touching the buffer again.
  std::shared_ptr<std::atomic<bool>> FGone = std::make_shared<std::atomic<bool>>(false);
  bool FInEvent = false;  // main thread only: the event runs now
};

class TMTBufferToVCL : public TMTAsyncBuffer {
  VCL_DECLARE_CLASS(TMTBufferToVCL, TMTAsyncBuffer)
 public:
  explicit TMTBufferToVCL(Integer Size, const String& AName = String());
  ~TMTBufferToVCL() override;
  // Main thread only: the next object; the caller owns it.
  TObject* Read() override;
  // Managed threads only; blocks while the queue is full.
  void Write(TObject* Obj, bool FreeOnFail) override;
  // Fired in the main thread when an object waits in the slot.
  TNotifyEvent OnCanRead;

 protected:
  void DoDataEvent() override;
  void InitMutex() override;
  void PerformDataXChg() override;
};

class TMTVCLToBuffer : public TMTAsyncBuffer {
  VCL_DECLARE_CLASS(TMTVCLToBuffer, TMTAsyncBuffer)
 public:
  explicit TMTVCLToBuffer(Integer Size, const String& AName = String());
  ~TMTVCLToBuffer() override;
  // Managed threads only; blocks while the queue is empty.
  TObject* Read() override;
  // Main thread only.
  void Write(TObject* Obj, bool FreeOnFail) override;
  // Fired in the main thread when the slot is free again.
  TNotifyEvent OnCanWrite;

 protected:
  void DoDataEvent() override;
  void InitMutex() override;
  void PerformDataXChg() override;
};

// The thread manager the buffers' workers come from (made on first use).
TMTManager* BufferThreadManager();

}  // namespace kx
