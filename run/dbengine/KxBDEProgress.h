// Shows what the engine reports while it works, for one session: the
// percentage of long operations on a gauge, progress messages on a message
// control, a wait cursor while work goes on and, with Trace on, the
// engine's trace messages through OnTrace. TKxDBCallback wraps one engine
// callback registration, chained to or replacing one made before it.
//
// Engine callbacks may come from any thread running an engine call (a
// query thread, say): the gauge, the message control, their events, the
// timer and the cursor are then changed in the main thread, through the
// thread queue. OnProgress and OnTrace run in the calling thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "KxComponentBase.h"
#include "db/BDE.h"
#include "db/DBTables.h"
#include "vcl/Controls.h"

namespace vcl {
class TTimer;
}

namespace kx {
using namespace vcl;

class TKxSessionLink;

enum TKxDBCallbackChain { dcOnlyOnce, dcChain, dcReplace };
VCL_DECLARE_ENUM(TKxDBCallbackChain)

using TKxDBCallbackEvent = std::function<CBRType(void* CBInfo)>;

class TKxDBCallback : public TObject {
 public:
  // Registers for Type with the current session unless ChainMode is
  // dcOnlyOnce and a callback of that type is registered already.
  TKxDBCallback(TObject* AOwner, CBType CBType, uint16_t BufferSize, TKxDBCallbackEvent Event,
                TKxDBCallbackChain ChainMode);
  ~TKxDBCallback() override;
  bool Installed() const { return FInstalled; }
  CBRType Invoke(CBType CallType, void* CBInfo);

 private:
  static CBRType Entry(CBType CallType, std::uintptr_t Data, void* CBInfo);
  TObject* FOwner;
  CBType FCBType;
  TKxDBCallbackEvent FEvent;
  TKxDBCallbackChain FChainMode;
  std::unique_ptr<Byte[]> FBuffer;
  uint16_t FBufSize = 0;
  bool FInstalled = false;
  // The registration found before this one.
  pfDBICallBack FOldFunc = nullptr;
  std::uintptr_t FOldData = 0;
  void* FOldBuf = nullptr;
  uint16_t FOldBufLen = 0;
  // False once destroyed: an event that freed this object (or the one it
  // chains to) is told apart after it returns.
  std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
};

using TOnTraceEvent = TEvent<void(TObject* Sender, TTraceFlag Flag, const String& Msg)>;
using TOnMessageChange = TEvent<void(TObject* Sender, const String& Msg)>;
using TOnPercentChange = TEvent<void(TObject* Sender, Integer PercentDone)>;
using TOnProgressEvent = TEvent<void(TObject* Sender, bool& AbortQuery)>;

class TKxDBProgress : public TKxComponent {
  VCL_DECLARE_CLASS(TKxDBProgress, TKxComponent)
 public:
  explicit TKxDBProgress(TComponent* AOwner = nullptr);
  ~TKxDBProgress() override;

  // -1 for an empty text; else the text after its first ':' (all of it
  // without one), trimmed, as a number (-1 when it is none).
  static Integer ProgressMsgValue(const String& Msg);
  TSession* GetDBSession() const;

  bool Active() const { return FActive; }
  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  TCursor WaitCursor() const { return FWaitCursor; }
  TCursor GetWaitCursor() const { return FWaitCursor; }
  void SetWaitCursor(TCursor Value) { FWaitCursor = Value; }
  TControl* MessageControl() const { return FMessageControl; }
  TControl* GetMessageControl() const { return FMessageControl; }
  void SetMessageControl(TControl* Value);
  TControl* Gauge() const { return FGauge; }
  TControl* GetGauge() const { return FGauge; }
  void SetGauge(TControl* Value);
  const String& SessionName() const { return FSessionName; }
  const String& GetSessionName() const { return FSessionName; }
  void SetSessionName(const String& Value);
  bool Trace() const { return FTrace; }
  bool GetTrace() const { return FTrace; }
  void SetTrace(bool Value);
  TTraceFlags TraceFlags() const { return FTraceFlags; }
  TTraceFlags GetTraceFlags() const { return FTraceFlags; }
  void SetTraceFlags(TTraceFlags Value);

  TOnTraceEvent OnTrace;
  TOnMessageChange OnMessageChange;
  TOnPercentChange OnPercentChange;
  TOnProgressEvent OnProgress;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Activate();
  void Deactivate();
  void StartTimer();
  void FreeTimer();
  void TimerExpired(TObject* Sender);
  void SetPercent(Integer Value);
  void SetMessage(const String& Value);
  // Runs Fn now in the main thread, else queues it there (dropped when the
  // component is gone by then).
  void InMainThread(std::function<void(TKxDBProgress*)> Fn);
  bool AskAbort();
  CBRType GenProgressCallback(void* CBInfo);
  CBRType QryProgressCallback(void* CBInfo);
  CBRType TraceCallBack(void* CBInfo);

  std::unique_ptr<TKxDBCallback> FGenProgress, FQryProgress, FTraceCallback;
  TTimer* FTimer = nullptr;
  TKxSessionLink* FLink = nullptr;
  TControl* FMessageControl = nullptr;
  TControl* FGauge = nullptr;
  String FSessionName;
  TTraceFlags FTraceFlags;
  TCursor FWaitCursor = crHourGlass;
  bool FActive = false;
  bool FTrace = false;
  bool FStreamedValue = false;
  bool FStreamedActive = true, FStreamedTrace = false;
  // Cleared when the component goes: queued calls look here first.
  std::shared_ptr<std::atomic<TKxDBProgress*>> FAlive;
};

}  // namespace kx
