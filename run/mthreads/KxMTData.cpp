/*
 * Moves objects between the main thread and managed threads through a bounded queue and a
 * one-object slot. Each buffer has a worker thread that carries objects between the two, so the
 * main thread's Read or Write handles only the slot and waits for a limited time. Two mutexes pass
 * the slot back and forth: releasing FMainReady hands it to the worker, releasing FDataReady hands
 * it to the main thread. After a move the worker has the event handler run through Synchronize.
 */
#include "KxMTData.h"

#include <memory>

namespace kx {

VCL_CLASS_EX(TMTBoundedQueue, TObjectQueue, nullptr, (void)0)
VCL_CLASS_EX(TMTAsyncBuffer, TObject, nullptr, (void)0)
VCL_CLASS_EX(TMTBufferToVCL, TMTAsyncBuffer, nullptr, (void)0)
VCL_CLASS_EX(TMTVCLToBuffer, TMTAsyncBuffer, nullptr, (void)0)

// ---------------------------------------------------------------------------
// TMTBoundedQueue
// ---------------------------------------------------------------------------
TMTBoundedQueue::TMTBoundedQueue(Integer Size, const String& AName)
    : FName(AName.empty() ? String("TMTBoundedQueue") : AName) {
  if (Size < 1) throw EInvalidOperation(MTFormat(SPropertyOutOfRange, "TMTBoundedQueue"));
  // FSpace counts the free places and FData the stored items: with Size 2, two pushes pass and a
  // third waits until a pop releases FSpace.
  FSpace = new TMTSemaphore(Size, Size + 1, FName + ".Space");
  FData = new TMTSemaphore(0, Size + 1, FName + ".Data");
  FMutex = new TMTMutex();
}

TMTBoundedQueue::~TMTBoundedQueue() {
  // Nobody waits on a queue that goes away: take what is left directly.
  while (List().Count() > 0) delete static_cast<TObject*>(TakeOldest());
  delete FMutex;
  delete FSpace;
  delete FData;
}

// The oldest item is the list's last. Not through the inherited PopItem,
// which peeks through the (overridden, waiting) PeekItem.
void* TMTBoundedQueue::TakeOldest() {
  // Needs a non-empty list. PopItem ensures that by acquiring FData, and holds FMutex during the
  // call.
  void* O = List().Last();
  List().Delete(List().Count() - 1);
  return O;
}

// Waits for room before taking FMutex. The other way round, a push into a full queue would hold
// the mutex and shut out the reader that has to make room.
void TMTBoundedQueue::PushItem(void* AItem) {
  FSpace->Acquire();
  FMutex->Enter();
  try {
    TObjectQueue::PushItem(AItem);
  } catch (...) {
    FMutex->Leave();
    FSpace->Release();
    throw;
  }
  FMutex->Leave();
  FData->Release();
}

void* TMTBoundedQueue::PopItem() {
  FData->Acquire();
  FMutex->Enter();
  void* O = TakeOldest();
  FMutex->Leave();
  FSpace->Release();
  return O;
}

// Gives back the item signal it took, so the item can still be popped.
void* TMTBoundedQueue::PeekItem() const {
  FData->Acquire();
  FMutex->Enter();
  void* O = List().Last();
  FMutex->Leave();
  FData->Release();
  return O;
}

Integer TMTBoundedQueue::Count() const {
  FMutex->Enter();
  Integer N = TObjectQueue::Count();
  FMutex->Leave();
  return N;
}

// ---------------------------------------------------------------------------
// The buffers' thread manager
// ---------------------------------------------------------------------------
namespace {
struct TBufferManagerHolder {
  std::unique_ptr<TMTManager> Manager = std::make_unique<TMTManager>();
};
}  // namespace

TMTManager* BufferThreadManager() {
  // A function-local static: made once even when two threads make the first
  // buffers together, destroyed (terminating what still runs) at unload.
  static TBufferManagerHolder Holder;
  return Holder.Manager.get();
}

// ---------------------------------------------------------------------------
// TMTAsyncBuffer
// ---------------------------------------------------------------------------
TMTAsyncBuffer::TMTAsyncBuffer(Integer Size, const String& AName, const char* ClassName)
    : FName(AName.empty() ? String(ClassName) : AName) {
  FQueue = new TMTBoundedQueue(Size, "Queue");
  FDataReady = new TMTMutex("DataReady");
  FMainReady = new TMTMutex("VCLReady");
}

// Called from the derived constructors, because InitMutex and the worker's steps are overridden
// there. InitMutex comes before Run, so the worker finds one side of the hand-over already
// blocked.
void TMTAsyncBuffer::Start() {
  InitMutex();
  FWorker = BufferThreadManager()->AcquireNewThread();
  // The worker gets its own share of the flag, so it can still read it after the buffer is freed.
  FWorker->OnExecute = TMTEvent([this, Gone = FGone](TMTThread* T) { WorkerLoop(T, Gone); });
  // A buffer made without a name still names its worker after itself.
  FWorker->SetName((FName == ClassName() ? String() : FName) + ".WorkerThread");
  FWorker->Run();
}

String TMTAsyncBuffer::WorkerName() const { return FWorker ? FWorker->Name() : String(); }

void TMTAsyncBuffer::WorkerLoop(TMTThread* Thread, std::shared_ptr<std::atomic<bool>> Gone) {
  for (;;) {
    FMainReady->Acquire();
    PerformDataXChg();
    FDataReady->Release();
    Thread->Synchronize(TThreadMethod([this, &Gone] {
      FInEvent = true;
      try {
        DoDataEvent();
      } catch (...) {
        if (!Gone->load()) FInEvent = false;
        throw;
      }
      // The handler may have freed the buffer.
      if (!Gone->load()) FInEvent = false;
    }));
    // Once Gone is set the buffer no longer exists, so this test comes before the loop uses a
    // member again.
    if (Gone->load()) return;
  }
}

// Has to be called from the derived destructors, while the overrides the worker calls still exist.
void TMTAsyncBuffer::StopWorker() {
  if (!FWorker) return;
  TMTThread* W = FWorker;
  FWorker = nullptr;
  if (FInEvent) {
    // Freed by the handler of its own event: the worker waits for that
    // handler to return, so waiting for the worker would never end.
    FGone->store(true);
    W->Terminate();
    W->Release();
    return;
  }
  W->Terminate();
  W->Wait();
  W->Release();
}

void TMTAsyncBuffer::MainWait(const char* Operation) {
  // A successful wait also takes FDataReady, so the next one lasts until the worker releases it
  // again.
  if (FDataReady->WaitFor(FMainThreadTimeout.load()) != wrSignaled)
    throw EMTThreadError(MTFormat(RsEMainThreadWaitTimedOut, Operation));
}

// Also frees objects that were never delivered, both in the queue and in the slot.
TMTAsyncBuffer::~TMTAsyncBuffer() {
  delete FQueue;
  delete FSlot;
  delete FDataReady;
  delete FMainReady;
}

// ---------------------------------------------------------------------------
// TMTBufferToVCL
// ---------------------------------------------------------------------------
TMTBufferToVCL::TMTBufferToVCL(Integer Size, const String& AName)
    : TMTAsyncBuffer(Size, AName, "TMTBufferToVCL") {
  Start();
}

TMTBufferToVCL::~TMTBufferToVCL() {
  // An event that still arrives while the worker is being stopped then finds no handler.
  OnCanRead = nullptr;
  StopWorker();
}

// The slot starts empty, so the first Read has to wait for the worker.
void TMTBufferToVCL::InitMutex() { FDataReady->Acquire(); }

// With Size 1 and no Read, the first object moves on to the slot, the second fills the queue and a
// third Write waits.
void TMTBufferToVCL::Write(TObject* Obj, bool FreeOnFail) {
  try {
    if (!CurrentMTThread()) throw EMTThreadError(MTFormat(RsEMethodOnlyForManagedThread, "Write"));
    FQueue->Push(Obj);
  } catch (...) {
    if (FreeOnFail) delete Obj;
    throw;
  }
}

void TMTBufferToVCL::PerformDataXChg() { FSlot = FQueue->Pop(); }

void TMTBufferToVCL::DoDataEvent() {
  if (OnCanRead) OnCanRead(this);
}

TObject* TMTBufferToVCL::Read() {
  if (CurrentMTThread()) throw EMTThreadError(MTFormat(RsEMethodOnlyForMainThread, "Read"));
  MainWait("Read");
  TObject* O = FSlot;
  // Emptied before FMainReady is released, as the worker may fill the slot straight after.
  FSlot = nullptr;
  FMainReady->Release();
  return O;
}

// ---------------------------------------------------------------------------
// TMTVCLToBuffer
// ---------------------------------------------------------------------------
TMTVCLToBuffer::TMTVCLToBuffer(Integer Size, const String& AName)
    : TMTAsyncBuffer(Size, AName, "TMTVCLToBuffer") {
  Start();
}

TMTVCLToBuffer::~TMTVCLToBuffer() {
  OnCanWrite = nullptr;
  StopWorker();
}

// The reverse of TMTBufferToVCL: the worker waits for the first Write, which itself passes at
// once.
void TMTVCLToBuffer::InitMutex() { FMainReady->Acquire(); }

void TMTVCLToBuffer::Write(TObject* Obj, bool FreeOnFail) {
  try {
    if (CurrentMTThread()) throw EMTThreadError(MTFormat(RsEMethodOnlyForMainThread, "Write"));
    MainWait("Write");
  } catch (...) {
    if (FreeOnFail) delete Obj;
    throw;
  }
  FSlot = Obj;
  FMainReady->Release();
}

void TMTVCLToBuffer::PerformDataXChg() {
  TObject* O = FSlot;
  // Cleared before the push, since a reader may take and free the object at once and the
  // destructor deletes whatever FSlot holds.
  FSlot = nullptr;
  try {
    FQueue->Push(O);
  } catch (...) {
    // Terminated while the queue was full: the object stays with the buffer.
    FSlot = O;
    throw;
  }
}

void TMTVCLToBuffer::DoDataEvent() {
  if (OnCanWrite) OnCanWrite(this);
}

TObject* TMTVCLToBuffer::Read() {
  if (!CurrentMTThread()) throw EMTThreadError(MTFormat(RsEMethodOnlyForManagedThread, "Read"));
  return FQueue->Pop();
}

}  // namespace kx
