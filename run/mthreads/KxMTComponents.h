// The managed-thread layer as non-visual components: a manager, a thread
// whose work is an event handler, two sections, three buffers and a monitor.
// Each makes the object it wraps on first use, so its published properties
// can still be set after loading.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "KxMTData.h"
#include "KxMTSyncMon.h"

namespace kx {

class TKxMTComponent : public TKxComponent {
  VCL_DECLARE_CLASS(TKxMTComponent, TKxComponent)
 public:
  using TKxComponent::TKxComponent;
};

// The type under which the components hand out managed threads.
class TKxMTSingleThread : public TMTThread {
  VCL_DECLARE_CLASS(TKxMTSingleThread, TMTThread)
 public:
  TKxMTSingleThread(TMTManager* AManager, Integer ATicket) : TMTThread(AManager, ATicket) {}
};

class TKxMTManager : public TKxMTComponent {
  VCL_DECLARE_CLASS(TKxMTManager, TKxMTComponent)
 public:
  explicit TKxMTManager(TComponent* AOwner);
  ~TKxMTManager() override;
  TKxMTSingleThread* AcquireNewThread();
  bool AcquireThread(Integer Ticket, TKxMTSingleThread*& Thread);
  void ReleaseThread(Integer Ticket);
  bool ActiveThreads();
  void TerminateThreads();
  void WaitThreads();
  // The wrapped manager; null at design time.
  TMTManager* ThreadManager() const { return FManager.get(); }
  // Shared with the thread components that still hold its threads, so that
  // they can give them back after this component is gone.
  std::shared_ptr<TMTManager> SharedThreadManager() const { return FManager; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TMTManager& Checked();
  std::shared_ptr<TMTManager> FManager;
};

class TKxMTManagedComponent : public TKxMTComponent {
  VCL_DECLARE_CLASS(TKxMTManagedComponent, TKxMTComponent)
 public:
  using TKxMTComponent::TKxMTComponent;
  TKxMTManager* GetManager() const { return FManager; }
  virtual void SetManager(TKxMTManager* Value);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TKxMTManager* FManager = nullptr;
};

class TKxMTThread;
using TKxMTThreadEvent = TEvent<void(TKxMTThread* Sender, TKxMTSingleThread* MTThread)>;

class TKxMTThread : public TKxMTManagedComponent {
  VCL_DECLARE_CLASS(TKxMTThread, TKxMTManagedComponent)
 public:
  explicit TKxMTThread(TComponent* AOwner);
  // Terminates and waits for the runs still going, which call into this
  // component, then releases them.
  ~TKxMTThread() override;

  void Run();
  // Starts a new run of the same events; earlier runs still going stay
  // watched: Terminate, Wait and destruction reach them too.
  void RunCopy();
  // Terminates the current run and the earlier ones still going.
  void Terminate();
  // Waits for the current run and the earlier ones still going.
  void Wait();
  void CheckTerminate();
  void Synchronize(const TThreadMethod& Method);
  TMTThreadStatus GetStatus();
  Integer GetTicket();
  // Releases the current run without terminating it.
  void ReleaseThread();
  // Runs started by RunCopy that have not finished yet.
  Integer EarlierRunCount();

  void SetManager(TKxMTManager* Value) override;
  bool GetRunOnCreate() const { return FRunOnCreate; }
  void SetRunOnCreate(bool Value) { FRunOnCreate = Value; }
  const TKxMTThreadEvent& GetOnExecute() const { return FOnExecute; }
  void SetOnExecute(const TKxMTThreadEvent& Value);
  const TKxMTThreadEvent& GetOnFinished() const { return FOnFinished; }
  void SetOnFinished(const TKxMTThreadEvent& Value);
  const TKxMTThreadEvent& GetOnTerminating() const { return FOnTerminating; }
  void SetOnTerminating(const TKxMTThreadEvent& Value);

  void Loaded() override;

 protected:
  virtual void DoExecute(TMTThread* Thread);
  virtual void DoFinished(TMTThread* Thread);
  virtual void DoTerminating(TMTThread* Thread);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKxMTSingleThread* Hooked();
  // Raises while a run is going; otherwise drops the current run.
  void Unhook();
  void PruneEarlier();
  void StopAll();

  bool FRunOnCreate = false;
  TKxMTThreadEvent FOnExecute, FOnFinished, FOnTerminating;
  TKxMTSingleThread* FThread = nullptr;
  // Tickets of earlier runs (each holding one reference) and their manager.
  std::vector<Integer> FEarlier;
  std::shared_ptr<TMTManager> FEarlierManager;
  // The manager of the current run.
  std::shared_ptr<TMTManager> FThreadManager;
};

class TKxMTSectionBase : public TKxMTComponent {
  VCL_DECLARE_CLASS(TKxMTSectionBase, TKxMTComponent)
 public:
  using TKxMTComponent::TKxMTComponent;
  ~TKxMTSectionBase() override;
  void Enter();
  void Leave();
  bool GetActive() const { return FSync.load() != nullptr; }

 protected:
  // Makes the wrapped object; true when it was entered on creation.
  virtual TMTSynchroObject* CreateSync(bool& Entered) = 0;
  void CheckInactive() const;

 private:
  TMTSynchroObject* EnsureSync(bool& Entered);
  std::atomic<TMTSynchroObject*> FSync{nullptr};
  std::mutex FCreateLock;
};

class TKxMTSection : public TKxMTSectionBase {
  VCL_DECLARE_CLASS(TKxMTSection, TKxMTSectionBase)
 public:
  using TKxMTSectionBase::TKxMTSectionBase;
  bool GetAllowRecursion() const { return FAllowRecursion; }
  void SetAllowRecursion(bool Value);
  bool GetInitEntered() const { return FInitEntered; }
  void SetInitEntered(bool Value);

 protected:
  TMTSynchroObject* CreateSync(bool& Entered) override;

 private:
  bool FAllowRecursion = true;
  bool FInitEntered = false;
};

class TKxMTCountingSection : public TKxMTSectionBase {
  VCL_DECLARE_CLASS(TKxMTCountingSection, TKxMTSectionBase)
 public:
  using TKxMTSectionBase::TKxMTSectionBase;
  Integer GetInitCount() const { return FInitCount; }
  void SetInitCount(Integer Value);
  Integer GetMaxCount() const { return FMaxCount; }
  void SetMaxCount(Integer Value);
  void Loaded() override;

 protected:
  TMTSynchroObject* CreateSync(bool& Entered) override;

 private:
  void CheckCounts(Integer Init, Integer Max) const;
  Integer FInitCount = 0;
  Integer FMaxCount = 1;
};

class TKxMTAsyncBufferBase : public TKxMTComponent {
  VCL_DECLARE_CLASS(TKxMTAsyncBufferBase, TKxMTComponent)
 public:
  using TKxMTComponent::TKxMTComponent;
  ~TKxMTAsyncBufferBase() override;
  TObject* Read();
  // A refused object is freed.
  void Write(TObject* Obj);
  Integer GetMaxBufferSize() const { return FMaxBufferSize; }
  void SetMaxBufferSize(Integer Value);
  // The wrapped buffer, made on first use.
  TMTAsyncBuffer* Buffer();

 protected:
  virtual TMTAsyncBuffer* CreateBuffer() = 0;
  void DestroyBuffer();

 private:
  Integer FMaxBufferSize = 32;
  std::atomic<TMTAsyncBuffer*> FBuffer{nullptr};
  std::mutex FCreateLock;
};

class TKxMTThreadToVCL : public TKxMTAsyncBufferBase {
  VCL_DECLARE_CLASS(TKxMTThreadToVCL, TKxMTAsyncBufferBase)
 public:
  using TKxMTAsyncBufferBase::TKxMTAsyncBufferBase;
  ~TKxMTThreadToVCL() override;
  TNotifyEvent OnCanRead;

 protected:
  TMTAsyncBuffer* CreateBuffer() override;
  virtual void DoCanRead(TObject* Sender);
};

class TKxMTVCLToThread : public TKxMTAsyncBufferBase {
  VCL_DECLARE_CLASS(TKxMTVCLToThread, TKxMTAsyncBufferBase)
 public:
  using TKxMTAsyncBufferBase::TKxMTAsyncBufferBase;
  ~TKxMTVCLToThread() override;
  TNotifyEvent OnCanWrite;
  void Loaded() override;

 protected:
  TMTAsyncBuffer* CreateBuffer() override;
  virtual void DoCanWrite(TObject* Sender);
};

class TKxMTThreadToThread : public TKxMTComponent {
  VCL_DECLARE_CLASS(TKxMTThreadToThread, TKxMTComponent)
 public:
  using TKxMTComponent::TKxMTComponent;
  ~TKxMTThreadToThread() override;
  TObject* Read();
  void Write(TObject* Obj);
  Integer GetMaxBufferSize() const { return FMaxBufferSize; }
  void SetMaxBufferSize(Integer Value);
  TMTBoundedQueue* Queue();

 private:
  Integer FMaxBufferSize = 32;
  std::atomic<TMTBoundedQueue*> FQueue{nullptr};
  std::mutex FCreateLock;
};

class TKxMTMonitorSection : public TKxMTComponent {
  VCL_DECLARE_CLASS(TKxMTMonitorSection, TKxMTComponent)
 public:
  explicit TKxMTMonitorSection(TComponent* AOwner);
  ~TKxMTMonitorSection() override;
  void Enter() { FMonitor->Enter(); }
  void Leave() { FMonitor->Leave(); }
  TMTCondition* GetCondition(Integer ID) { return FMonitor->GetCondition(ID); }

 private:
  TMTMonitor* FMonitor;
};

}  // namespace kx
