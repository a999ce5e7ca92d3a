/*
 * Wraps managed threads, locks and hand-over buffers as components that can be set up through
 * published properties. A thread component takes a thread from its manager component when one is
 * first needed, connects the assigned events and holds a reference until the run is given back;
 * runs displaced by a newer copy are tracked by ticket. Sections, buffers and the queue build the
 * object they wrap under a lock on first use, and their settings are frozen from then on. On
 * destruction, threads are terminated and waited for before the objects their events call into go
 * away.
 */
#include "KxMTComponents.h"

#include <algorithm>

namespace kx {

namespace {
bool Designing(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }

// The manager under the manager component: its threads are of the type the
// components hand out.
class TKxMTComponentManager : public TMTManager {
 protected:
  // The manager component's AcquireNewThread and AcquireThread downcast with static_cast, which is
  // valid only because this manager makes its threads here.
  TMTThread* NewThreadObject(Integer Ticket) override { return new TKxMTSingleThread(this, Ticket); }
};
}  // namespace

// Base classes and the thread type pass nullptr in place of a factory. A published Default has to
// equal the field's initial value, since streaming leaves out a property that equals its default:
// MaxCount is 1 in both places, MaxBufferSize 32.
VCL_CLASS_EX(TKxMTComponent, TKxComponent, nullptr, (void)0)
VCL_CLASS_EX(TKxMTSingleThread, TMTThread, nullptr, (void)0)

VCL_CLASS_EX(TKxMTManager, TKxMTComponent, &DefaultFactory<TKxMTManager>, { (void)Rec; })

VCL_CLASS_EX(TKxMTManagedComponent, TKxMTComponent, nullptr, {
  using C = TKxMTManagedComponent;
  Published<C>(Rec).Prop("Manager", &C::GetManager, &C::SetManager);
})

VCL_CLASS_EX(TKxMTThread, TKxMTManagedComponent, &DefaultFactory<TKxMTThread>, {
  using C = TKxMTThread;
  Published<C>(Rec)
      .Prop("RunOnCreate", &C::GetRunOnCreate, &C::SetRunOnCreate).Default(0)
      .Prop("OnExecute", &C::GetOnExecute, &C::SetOnExecute)
      .Prop("OnFinished", &C::GetOnFinished, &C::SetOnFinished)
      .Prop("OnTerminating", &C::GetOnTerminating, &C::SetOnTerminating);
})

VCL_CLASS_EX(TKxMTSectionBase, TKxMTComponent, nullptr, {
  using C = TKxMTSectionBase;
  Published<C>(Rec).Prop("Active", &C::GetActive, nullptr);
})

VCL_CLASS_EX(TKxMTSection, TKxMTSectionBase, &DefaultFactory<TKxMTSection>, {
  using C = TKxMTSection;
  Published<C>(Rec)
      .Prop("AllowRecursion", &C::GetAllowRecursion, &C::SetAllowRecursion).Default(1)
      .Prop("InitEntered", &C::GetInitEntered, &C::SetInitEntered).Default(0);
})

VCL_CLASS_EX(TKxMTCountingSection, TKxMTSectionBase, &DefaultFactory<TKxMTCountingSection>, {
  using C = TKxMTCountingSection;
  Published<C>(Rec)
      .Prop("InitCount", &C::GetInitCount, &C::SetInitCount).Default(0)
      .Prop("MaxCount", &C::GetMaxCount, &C::SetMaxCount).Default(1);
})

VCL_CLASS_EX(TKxMTAsyncBufferBase, TKxMTComponent, nullptr, {
  using C = TKxMTAsyncBufferBase;
  Published<C>(Rec).Prop("MaxBufferSize", &C::GetMaxBufferSize, &C::SetMaxBufferSize).Default(32);
})

VCL_CLASS_EX(TKxMTThreadToVCL, TKxMTAsyncBufferBase, &DefaultFactory<TKxMTThreadToVCL>, {
  using C = TKxMTThreadToVCL;
  Published<C>(Rec).Prop("OnCanRead", &C::OnCanRead);
})

VCL_CLASS_EX(TKxMTVCLToThread, TKxMTAsyncBufferBase, &DefaultFactory<TKxMTVCLToThread>, {
  using C = TKxMTVCLToThread;
  Published<C>(Rec).Prop("OnCanWrite", &C::OnCanWrite);
})

VCL_CLASS_EX(TKxMTThreadToThread, TKxMTComponent, &DefaultFactory<TKxMTThreadToThread>, {
  using C = TKxMTThreadToThread;
  Published<C>(Rec).Prop("MaxBufferSize", &C::GetMaxBufferSize, &C::SetMaxBufferSize).Default(32);
})

VCL_CLASS_EX(TKxMTMonitorSection, TKxMTComponent, &DefaultFactory<TKxMTMonitorSection>, { (void)Rec; })

// ---------------------------------------------------------------------------
// TKxMTManager
// ---------------------------------------------------------------------------
TKxMTManager::TKxMTManager(TComponent* AOwner) : TKxMTComponent(AOwner) {
  // Has the owner announce its own removal, so that Notification can stop the threads while the
  // owner's other components still exist.
  if (AOwner) AOwner->FreeNotification(this);
  // At design time FManager stays null: Checked turns that into EThread, while ActiveThreads
  // answers false.
  if (!Designing(this)) FManager = std::make_shared<TKxMTComponentManager>();
}

TKxMTManager::~TKxMTManager() {
  if (Owner()) Owner()->RemoveFreeNotification(this);
  if (FManager) {
    FManager->TerminateThreads();
    FManager->WaitThreads();
  }
  // The thread components are told of our removal after this body; those
  // still holding threads keep the manager until they have given them back.
}

void TKxMTManager::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == Owner() && FManager && !Designing(this)) {
    FManager->TerminateThreads();
    FManager->WaitThreads();
  }
  TKxMTComponent::Notification(AComponent, Operation);
}

TMTManager& TKxMTManager::Checked() {
  if (!FManager) throw EThread(RsENoThreadManager);
  return *FManager;
}

TKxMTSingleThread* TKxMTManager::AcquireNewThread() {
  return static_cast<TKxMTSingleThread*>(Checked().AcquireNewThread());
}

bool TKxMTManager::AcquireThread(Integer Ticket, TKxMTSingleThread*& Thread) {
  TMTThread* T = nullptr;
  bool Found = Checked().AcquireThread(Ticket, T);
  Thread = static_cast<TKxMTSingleThread*>(T);
  return Found;
}

void TKxMTManager::ReleaseThread(Integer Ticket) { Checked().ReleaseThread(Ticket); }
bool TKxMTManager::ActiveThreads() { return FManager && FManager->ActiveThreads(); }
void TKxMTManager::TerminateThreads() { Checked().TerminateThreads(); }
void TKxMTManager::WaitThreads() { Checked().WaitThreads(); }

// ---------------------------------------------------------------------------
// TKxMTManagedComponent
// ---------------------------------------------------------------------------
void TKxMTManagedComponent::SetManager(TKxMTManager* Value) {
  if (FManager == Value) return;
  if (FManager) FManager->RemoveFreeNotification(this);
  FManager = Value;
  // Without this entry, a manager that belongs to another owner could be freed and leave FManager
  // dangling.
  if (FManager) FManager->FreeNotification(this);
}

void TKxMTManagedComponent::Notification(TComponent* AComponent, TOperation Operation) {
  TKxMTComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FManager) FManager = nullptr;
}

// ---------------------------------------------------------------------------
// TKxMTThread
// ---------------------------------------------------------------------------
TKxMTThread::TKxMTThread(TComponent* AOwner) : TKxMTManagedComponent(AOwner) {}

// The events capture this, so no run may outlast this body. StopAll ends the runs but keeps the
// current one's reference, which ReleaseThread then drops.
TKxMTThread::~TKxMTThread() {
  StopAll();
  ReleaseThread();
}

// Returns the current run's thread, acquiring and wiring one if there is none. Only the events
// assigned at that moment are connected, which is why the event setters call Unhook first: the
// next use then builds a thread with the new handlers.
TKxMTSingleThread* TKxMTThread::Hooked() {
  if (FThread) return FThread;
  if (!FManager) throw EThread(RsENoThreadManager);
  TKxMTSingleThread* T = FManager->AcquireNewThread();
  // Keeps the wrapped manager alive until the thread is given back, even if the manager component
  // goes first.
  FThreadManager = FManager->SharedThreadManager();
  if (FOnExecute) T->OnExecute = TMTEvent([this](TMTThread* M) { DoExecute(M); });
  if (FOnTerminating) T->OnTerminating = TMTEvent([this](TMTThread* M) { DoTerminating(M); });
  if (FOnFinished) T->OnFinished = TMTEvent([this](TMTThread* M) { DoFinished(M); });
  if (!Name().empty()) T->SetName(Name());
  FThread = T;
  return T;
}

void TKxMTThread::DoExecute(TMTThread* Thread) {
  if (FOnExecute) FOnExecute(this, static_cast<TKxMTSingleThread*>(Thread));
}
void TKxMTThread::DoFinished(TMTThread* Thread) {
  if (FOnFinished) FOnFinished(this, static_cast<TKxMTSingleThread*>(Thread));
}
void TKxMTThread::DoTerminating(TMTThread* Thread) {
  if (FOnTerminating) FOnTerminating(this, static_cast<TKxMTSingleThread*>(Thread));
}

// Accepts only a thread that has not started or has finished. The setters call it before they
// assign, so a refusal during a run leaves the property as it was.
void TKxMTThread::Unhook() {
  if (!FThread) return;
  TMTThreadStatus S = FThread->GetStatus();
  if (S != tsInitializing && S != tsFinished) throw EThread(RsEOperatorNotAvailable);
  FThread->Terminate();
  FThread->Release();
  FThread = nullptr;
  FThreadManager.reset();
}

void TKxMTThread::SetManager(TKxMTManager* Value) {
  if (Value == FManager) return;
  Unhook();
  // Earlier runs belong to the old manager: give them back there.
  PruneEarlier();
  // Emptying FEarlier before the manager changes is what lets a single FEarlierManager serve all
  // the tickets in the list.
  if (FEarlierManager && !FEarlier.empty()) {
    for (Integer Ticket : FEarlier) FEarlierManager->ReleaseThread(Ticket);
    FEarlier.clear();
  }
  TKxMTManagedComponent::SetManager(Value);
}

void TKxMTThread::SetOnExecute(const TKxMTThreadEvent& Value) {
  Unhook();
  FOnExecute = Value;
}
void TKxMTThread::SetOnFinished(const TKxMTThreadEvent& Value) {
  Unhook();
  FOnFinished = Value;
}
void TKxMTThread::SetOnTerminating(const TKxMTThreadEvent& Value) {
  Unhook();
  FOnTerminating = Value;
}

void TKxMTThread::Run() { Hooked()->Run(); }

// Clears FThread one way or the other, so that Run acquires a fresh thread. Three calls in a row
// with long handlers leave two tickets in FEarlier and the third run in FThread.
void TKxMTThread::RunCopy() {
  PruneEarlier();
  if (FThread) {
    TMTThreadStatus S = FThread->GetStatus();
    if (S == tsInitializing || S == tsFinished) {
      Unhook();
    } else {
      // Still going: keep our reference so that Terminate, Wait and the
      // destruction of this component still reach it.
      FEarlier.push_back(FThread->Ticket());
      FEarlierManager = FThreadManager;
      // The reference held through FThread now belongs to the ticket, so there is no Release here.
      FThread = nullptr;
      FThreadManager.reset();
    }
  }
  Run();
}

// Drops the tickets of finished runs: with 4, 7 and 9 listed and only 7 finished, 4 and 9 stay. A
// ticket the manager cannot find is dropped as well.
void TKxMTThread::PruneEarlier() {
  if (FEarlier.empty()) return;
  std::vector<Integer> Keep;
  for (Integer Ticket : FEarlier) {
    TMTThread* T = nullptr;
    if (!FEarlierManager->AcquireThread(Ticket, T)) continue;
    bool Done = T->GetStatus() == tsFinished;
    // Gives back the reference AcquireThread just took; the list's own reference goes with
    // ReleaseThread below.
    T->Release();
    if (Done)
      FEarlierManager->ReleaseThread(Ticket);
    else
      Keep.push_back(Ticket);
  }
  FEarlier.swap(Keep);
}

Integer TKxMTThread::EarlierRunCount() {
  PruneEarlier();
  return Integer(FEarlier.size());
}

// The earlier runs come first. With no current run, Hooked then acquires a thread, or raises if
// there is no manager.
void TKxMTThread::Terminate() {
  for (Integer Ticket : FEarlier) {
    TMTThread* T = nullptr;
    if (FEarlierManager->AcquireThread(Ticket, T)) {
      T->Terminate();
      T->Release();
    }
  }
  Hooked()->Terminate();
}

void TKxMTThread::Wait() {
  // Walks a copy, so the loop stays valid if FEarlier changes during a wait.
  for (Integer Ticket : std::vector<Integer>(FEarlier)) {
    TMTThread* T = nullptr;
    if (FEarlierManager->AcquireThread(Ticket, T)) {
      T->Wait();
      T->Release();
    }
  }
  PruneEarlier();
  Hooked()->Wait();
}

// Works on FThread directly, because Hooked could acquire a new thread or raise in the middle of
// destruction.
void TKxMTThread::StopAll() {
  if (FThread) {
    TMTThreadStatus S = FThread->GetStatus();
    if (S != tsInitializing && S != tsFinished) {
      FThread->Terminate();
      FThread->Wait();
    }
  }
  if (!FEarlier.empty()) {
    for (Integer Ticket : FEarlier) {
      TMTThread* T = nullptr;
      if (FEarlierManager->AcquireThread(Ticket, T)) {
        T->Terminate();
        T->Wait();
        T->Release();
      }
    }
    for (Integer Ticket : FEarlier) FEarlierManager->ReleaseThread(Ticket);
    FEarlier.clear();
  }
}

void TKxMTThread::CheckTerminate() { Hooked()->CheckTerminate(); }
void TKxMTThread::Synchronize(const TThreadMethod& Method) { Hooked()->Synchronize(Method); }
// Asking for the status or the ticket acquires a thread when there is none, so it needs a manager.
TMTThreadStatus TKxMTThread::GetStatus() { return Hooked()->GetStatus(); }
Integer TKxMTThread::GetTicket() { return Hooked()->Ticket(); }

// Does nothing without a current run. A run still going is left to go on and can still call into
// this component, so the destructor calls StopAll first.
void TKxMTThread::ReleaseThread() {
  if (!FThread) return;
  TKxMTSingleThread* T = FThread;
  FThread = nullptr;
  // A thread that never ran would count as unfinished for ever.
  if (T->GetStatus() == tsInitializing) T->Terminate();
  T->Release();
  FThreadManager.reset();
}

// RunOnCreate waits until here because the manager and the events may be set at any point while
// the properties are streamed in.
void TKxMTThread::Loaded() {
  TKxMTManagedComponent::Loaded();
  if (!Designing(this) && FRunOnCreate) Run();
}

// The threads are given back before the inherited call sets FManager to null. FThreadManager and
// FEarlierManager still hold the wrapped manager, so the releases work although its component is
// going.
void TKxMTThread::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FManager && FManager) {
    ReleaseThread();
    for (Integer Ticket : FEarlier) FEarlierManager->ReleaseThread(Ticket);
    FEarlier.clear();
  }
  TKxMTManagedComponent::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------
// Sections
// ---------------------------------------------------------------------------
TKxMTSectionBase::~TKxMTSectionBase() { delete FSync.load(); }

// Makes the wrapped object once even if several threads arrive together: the second load, under
// the lock, sees what a faster thread stored. Entered comes back true only for the caller whose
// call created the object already entered.
TMTSynchroObject* TKxMTSectionBase::EnsureSync(bool& Entered) {
  Entered = false;
  if (TMTSynchroObject* S = FSync.load()) return S;
  std::lock_guard<std::mutex> G(FCreateLock);
  if (TMTSynchroObject* S = FSync.load()) return S;
  TMTSynchroObject* S = CreateSync(Entered);
  FSync.store(S);
  return S;
}

// With InitEntered set, the first caller creates the section held and skips Acquire; a second
// thread gets Entered as false and has to wait.
void TKxMTSectionBase::Enter() {
  bool Entered;
  TMTSynchroObject* S = EnsureSync(Entered);
  // A section made entered counts as this Enter.
  if (!Entered) S->Acquire();
}

// This may be the first use: with InitEntered the section is then created held by this thread, and
// Release frees it.
void TKxMTSectionBase::Leave() {
  bool Entered;
  EnsureSync(Entered)->Release();
}

// CreateSync reads the properties once, so a later change could not reach the existing object and
// is refused.
void TKxMTSectionBase::CheckInactive() const {
  if (GetActive()) throw EThread(RsECannotChangePropertySection);
}

void TKxMTSection::SetAllowRecursion(bool Value) {
  CheckInactive();
  FAllowRecursion = Value;
}

void TKxMTSection::SetInitEntered(bool Value) {
  CheckInactive();
  FInitEntered = Value;
}

TMTSynchroObject* TKxMTSection::CreateSync(bool& Entered) {
  TMTMutex* S = FAllowRecursion ? new TMTCriticalSection(Name()) : new TMTMutex(Name());
  if (FInitEntered) {
    S->Enter();
    Entered = true;
  }
  return S;
}

// Holds Max >= 1 and 0 <= Init <= Max. Init may equal Max, which leaves no free place at the
// start.
void TKxMTCountingSection::CheckCounts(Integer Init, Integer Max) const {
  if (Max < 1 || Init < 0 || Init > Max)
    throw EInvalidOperation(MTFormat(SPropertyOutOfRange, ClassName()));
}

// A form file stores InitCount before MaxCount: while loading, each value is
// checked alone and the pair once loading is over.
void TKxMTCountingSection::SetInitCount(Integer Value) {
  CheckInactive();
  const bool Loading = ComponentState().Contains(csLoading);
  // While loading, 3 against the initial maximum of 1 is checked as 3 of 3 and passes; -1 still
  // fails.
  CheckCounts(Value, Loading ? std::max(Value, FMaxCount) : FMaxCount);
  FInitCount = Value;
}

void TKxMTCountingSection::SetMaxCount(Integer Value) {
  CheckInactive();
  const bool Loading = ComponentState().Contains(csLoading);
  // While loading, a maximum of 2 after an InitCount of 3 is checked as 2 of 2 and passes; Loaded
  // then raises for the pair.
  CheckCounts(Loading ? std::min(FInitCount, Value) : FInitCount, Value);
  FMaxCount = Value;
}

void TKxMTCountingSection::Loaded() {
  TKxMTSectionBase::Loaded();
  CheckCounts(FInitCount, FMaxCount);
}

// InitCount is the number of places already taken: 2 with a MaxCount of 5 leaves 3 free. Entered
// stays false, so the first Enter acquires a place as usual.
TMTSynchroObject* TKxMTCountingSection::CreateSync(bool&) {
  return new TMTSemaphore(FMaxCount - FInitCount, FMaxCount, Name());
}

// ---------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------
TKxMTAsyncBufferBase::~TKxMTAsyncBufferBase() { DestroyBuffer(); }

// The exchange leaves null behind, so the base destructor can call this again after a derived one
// has.
void TKxMTAsyncBufferBase::DestroyBuffer() { delete FBuffer.exchange(nullptr); }

TMTAsyncBuffer* TKxMTAsyncBufferBase::Buffer() {
  if (TMTAsyncBuffer* B = FBuffer.load()) return B;
  std::lock_guard<std::mutex> G(FCreateLock);
  if (TMTAsyncBuffer* B = FBuffer.load()) return B;
  TMTAsyncBuffer* B = CreateBuffer();
  FBuffer.store(B);
  return B;
}

TObject* TKxMTAsyncBufferBase::Read() { return Buffer()->Read(); }

// Obj is given up by the caller whatever happens: a failed creation frees it here, a refused write
// frees it inside the buffer. The try covers only the creation, so Obj is not freed twice.
void TKxMTAsyncBufferBase::Write(TObject* Obj) {
  TMTAsyncBuffer* B;
  try {
    B = Buffer();
  } catch (...) {
    delete Obj;
    throw;
  }
  B->Write(Obj, true);
}

void TKxMTAsyncBufferBase::SetMaxBufferSize(Integer Value) {
  if (FBuffer.load()) throw EThread(RsECannotChangePropertyBuffer);
  if (Value <= 0) throw EInvalidOperation(MTFormat(SPropertyOutOfRange, ClassName()));
  FMaxBufferSize = Value;
}

TKxMTThreadToVCL::~TKxMTThreadToVCL() {
  // The buffer's worker calls back into this class: stop it while it exists.
  DestroyBuffer();
}

TMTAsyncBuffer* TKxMTThreadToVCL::CreateBuffer() {
  auto* B = new TMTBufferToVCL(GetMaxBufferSize(), Name());
  // The worker is already running, but it waits on an empty queue that nobody can fill until
  // Buffer has stored the pointer, so the handler is in place before the first event. The
  // handler's Sender is the component, not the wrapped buffer.
  B->OnCanRead = TNotifyEvent([this](TObject*) { DoCanRead(this); });
  return B;
}

void TKxMTThreadToVCL::DoCanRead(TObject* Sender) {
  if (OnCanRead) OnCanRead(Sender);
}

// The base destructor would stop the worker too late, as its event calls DoCanWrite of this class.
TKxMTVCLToThread::~TKxMTVCLToThread() { DestroyBuffer(); }

TMTAsyncBuffer* TKxMTVCLToThread::CreateBuffer() {
  auto* B = new TMTVCLToBuffer(GetMaxBufferSize(), Name());
  B->OnCanWrite = TNotifyEvent([this](TObject*) { DoCanWrite(this); });
  return B;
}

void TKxMTVCLToThread::DoCanWrite(TObject* Sender) {
  if (OnCanWrite) OnCanWrite(Sender);
}

// Making the buffer here also fixes MaxBufferSize from then on. The worker signals only after it
// has moved an object, so the first OnCanWrite has to come from here.
void TKxMTVCLToThread::Loaded() {
  TKxMTAsyncBufferBase::Loaded();
  Buffer();
  // The buffer takes an object from the start.
  DoCanWrite(this);
}

TKxMTThreadToThread::~TKxMTThreadToThread() { delete FQueue.load(); }

TMTBoundedQueue* TKxMTThreadToThread::Queue() {
  if (TMTBoundedQueue* Q = FQueue.load()) return Q;
  std::lock_guard<std::mutex> G(FCreateLock);
  if (TMTBoundedQueue* Q = FQueue.load()) return Q;
  auto* Q = new TMTBoundedQueue(FMaxBufferSize, Name());
  FQueue.store(Q);
  return Q;
}

TObject* TKxMTThreadToThread::Read() { return Queue()->Pop(); }
// Waits while the queue is full. Unlike the async buffers' Write, it does not free Obj when the
// push raises.
void TKxMTThreadToThread::Write(TObject* Obj) { Queue()->Push(Obj); }

void TKxMTThreadToThread::SetMaxBufferSize(Integer Value) {
  if (FQueue.load()) throw EThread(RsECannotChangePropertyBuffer);
  if (Value <= 0) throw EInvalidOperation(MTFormat(SPropertyOutOfRange, ClassName()));
  FMaxBufferSize = Value;
}

// The monitor is made at once, since Enter, Leave and GetCondition use FMonitor without a null
// check.
TKxMTMonitorSection::TKxMTMonitorSection(TComponent* AOwner)
    : TKxMTComponent(AOwner), FMonitor(new TMTMonitor) {}

TKxMTMonitorSection::~TKxMTMonitorSection() { delete FMonitor; }

}  // namespace kx
