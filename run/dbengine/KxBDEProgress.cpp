// The engine progress display.
#include "KxBDEProgress.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "Classes.h"
#include "KxBDELists.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "win/Windows.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace kx {

// Shows the progress of engine work in a gauge, a message control and the cursor, and passes trace
// lines to an event. TKxDBCallback registers a function for one engine callback type and can link
// it to the one found there; TKxDBProgress owns such objects for general progress, query progress
// and trace. OnProgress and OnTrace run in the thread a report arrives on, while the controls are
// updated through InMainThread. Each progress report restarts a 500 ms timer whose expiry clears
// the display. FLink holds the watched session while Active or Trace needs it.
VCL_ENUM(TKxDBCallbackChain, dcOnlyOnce, dcChain, dcReplace)
VCL_CLASS_EX(TKxDBProgress, TKxComponent, &DefaultFactory<TKxDBProgress>, {
  RegisterEventType("TOnTraceEvent", TOnTraceEvent::Signature());
  RegisterEventType("TOnMessageChange", TOnMessageChange::Signature());
  RegisterEventType("TOnPercentChange", TOnPercentChange::Signature());
  RegisterEventType("TOnProgressEvent", TOnProgressEvent::Signature());
  Published<TKxDBProgress>(Rec)
      .Prop("Active", &TKxDBProgress::GetActive, &TKxDBProgress::SetActive)
      .Default(1)
      .Prop("WaitCursor", &TKxDBProgress::GetWaitCursor, &TKxDBProgress::SetWaitCursor)
      .Default(crHourGlass)
      .Prop("MessageControl", &TKxDBProgress::GetMessageControl, &TKxDBProgress::SetMessageControl)
      .Prop("Gauge", &TKxDBProgress::GetGauge, &TKxDBProgress::SetGauge)
      .Prop("SessionName", &TKxDBProgress::GetSessionName, &TKxDBProgress::SetSessionName)
      .Prop("Trace", &TKxDBProgress::GetTrace, &TKxDBProgress::SetTrace)
      .Default(0)
      .Prop("TraceFlags", &TKxDBProgress::GetTraceFlags, &TKxDBProgress::SetTraceFlags)
      .Default(0)
      .Prop("OnTrace", &TKxDBProgress::OnTrace)
      .Prop("OnMessageChange", &TKxDBProgress::OnMessageChange)
      .Prop("OnPercentChange", &TKxDBProgress::OnPercentChange)
      .Prop("OnProgress", &TKxDBProgress::OnProgress);
})

namespace {
// The installed callback objects, so that one leaving from the middle of
// a chain hands its predecessor to the one chained to it.
std::vector<TKxDBCallback*> GInstalledCallbacks;
std::mutex GInstalledCallbacksLock;

// The active progress components, the last activated last.
std::vector<TKxDBProgress*>* GProgressActive = nullptr;

bool ProgressInMainThread() { return GetCurrentThreadId() == MainThreadID; }

void ResetProgressCursor() {
  if (Screen) Screen->SetCursor(crDefault);
}
}  // namespace

// ===========================================================================
// TKxDBCallback
// ===========================================================================
TKxDBCallback::TKxDBCallback(TObject* AOwner, CBType Type, uint16_t BufferSize, TKxDBCallbackEvent Event,
                             TKxDBCallbackChain ChainMode)
    : FOwner(AOwner), FCBType(Type), FEvent(std::move(Event)), FChainMode(ChainMode) {
  Check(DbiGetCallBack(nullptr, FCBType, FOldData, FOldBufLen, FOldBuf, FOldFunc));
  // dcOnlyOnce gives way when a callback is already there: the object then exists without being
  // registered, and its destructor has nothing to undo.
  if (!FOldFunc || FChainMode == dcChain || FChainMode == dcReplace) {
    // The same CBInfo is handed down the chain, so the buffer must be at least as large as the
    // older callback asked for: 12 wanted over an old 277 gives 277.
    FBufSize = std::max<uint16_t>(BufferSize, FOldFunc ? FOldBufLen : 0);
    FBuffer = std::make_unique<Byte[]>(FBufSize ? FBufSize : 1);
    Check(DbiRegisterCallBack(nullptr, FCBType, std::uintptr_t(this), FBufSize, FBuffer.get(), &TKxDBCallback::Entry));
    FInstalled = true;
    std::lock_guard<std::mutex> G(GInstalledCallbacksLock);
    GInstalledCallbacks.push_back(this);
  }
}

// Takes this object out of the chain wherever it stands. If it is the engine's registration, the
// older callback is put back in dcChain mode, and none in the other modes. If another was chained
// on top, that one is relinked: with A, B and C chained in turn and B leaving, C calls A next.
TKxDBCallback::~TKxDBCallback() {
  FAlive->store(false);
  if (!FInstalled) return;
  std::uintptr_t Data = 0;
  uint16_t Len = 0;
  void* Buf = nullptr;
  pfDBICallBack Fn = nullptr;
  DbiGetCallBack(nullptr, FCBType, Data, Len, Buf, Fn);
  std::lock_guard<std::mutex> G(GInstalledCallbacksLock);
  GInstalledCallbacks.erase(std::remove(GInstalledCallbacks.begin(), GInstalledCallbacks.end(), this), GInstalledCallbacks.end());
  if (Fn != &TKxDBCallback::Entry || Data != std::uintptr_t(this)) {
    // Not the engine's registration any more: a callback chained to this
    // one now calls what this one called.
    for (TKxDBCallback* C : GInstalledCallbacks)
      if (C->FOldFunc == &TKxDBCallback::Entry && C->FOldData == std::uintptr_t(this)) {
        // Without dcChain this object passed nothing down, so its successor gets nothing to call
        // either.
        C->FOldFunc = FChainMode == dcChain ? FOldFunc : nullptr;
        C->FOldData = FChainMode == dcChain ? FOldData : 0;
        C->FOldBuf = FChainMode == dcChain ? FOldBuf : nullptr;
        C->FOldBufLen = FChainMode == dcChain ? FOldBufLen : 0;
      }
    return;
  }
  if (FChainMode == dcChain && FOldFunc) DbiRegisterCallBack(nullptr, FCBType, FOldData, FOldBufLen, FOldBuf, FOldFunc);
  else DbiRegisterCallBack(nullptr, FCBType, 0, 0, nullptr, nullptr);
}

CBRType TKxDBCallback::Entry(CBType CallType, std::uintptr_t Data, void* CBInfo) {
  if (!Data) return cbrUSEDEF;
  return reinterpret_cast<TKxDBCallback*>(Data)->Invoke(CallType, CBInfo);
}

// Runs the event, then the older callback. An exception must not travel up through the engine's
// own frames, so the event's exceptions end here and count as cbrUSEDEF. In a chain the answer of
// the older callback is the one returned.
CBRType TKxDBCallback::Invoke(CBType CallType, void* CBInfo) {
  CBRType Result = cbrUSEDEF;
  // The event may free this object (its component freed by a handler), or
  // the one it chains to, whose leaving rewires this one's chain: what to
  // call next is read after the event, from a live object only.
  auto Alive = FAlive;
  if (CallType == FCBType) {
    try {
      // A copy keeps the function and what it captured alive even if the handler frees this
      // object.
      TKxDBCallbackEvent Event = FEvent;
      Result = Event(CBInfo);
    } catch (...) {
      if (ProgressInMainThread()) {
        Application->HandleException(this);
      } else {
        // Shown in the main thread; the engine goes on with its default.
        String Msg = "Error in an engine callback";
        try {
          throw;
        } catch (Exception& E) {
          Msg = E.Message();
        } catch (...) {
        }
        TThread::Queue(nullptr, TThreadMethod([Msg] {
                         Exception E(Msg);
                         Application->ShowException(&E);
                       }));
      }
      Result = cbrUSEDEF;
    }
  }
  if (!Alive->load()) return Result;
  if (FChainMode == dcChain && FOldFunc) return FOldFunc(CallType, FOldData, CBInfo);
  return Result;
}

// ===========================================================================
// TKxDBProgress
// ===========================================================================
TKxDBProgress::TKxDBProgress(TComponent* AOwner)
    : TKxComponent(AOwner), FAlive(std::make_shared<std::atomic<TKxDBProgress*>>(this)) {
  SetActive(true);
}

TKxDBProgress::~TKxDBProgress() {
  Destroying();
  // Cleared early, so that work still queued for the main thread finds no component to run on.
  FAlive->store(nullptr);
  OnTrace = nullptr;
  try {
    SetTrace(false);
    SetActive(false);
  } catch (...) {
  }
  FreeTimer();
  delete FTimer;
  FTimer = nullptr;
  Deactivate();
}

// "Records: 120" gives 120, and a text without a colon is read whole. What follows the first colon
// must be a bare number, so "Time: 12:30" gives -1, as an empty message does.
Integer TKxDBProgress::ProgressMsgValue(const String& Msg) {
  if (Msg.empty()) return -1;
  size_t Colon = Msg.find(':');
  String Rest = Trim(Colon == String::npos ? Msg : Msg.substr(Colon + 1));
  Integer V = 0;
  return TryStrToInt(Rest, V) ? V : -1;
}

TSession* TKxDBProgress::GetDBSession() const {
  TSession* S = Sessions()->FindSession(FSessionName);
  return S ? S : Sessions()->DefaultSession();
}

// Makes the watched session current, because the engine registers callbacks for the current
// session. The first call also opens the session and links to it; while that link stands,
// FSessionName is not looked up again.
void TKxDBProgress::Activate() {
  if (FLink) {
    Sessions()->SetCurrentSession(FLink->Session());
    return;
  }
  TSession* S = FindEngineSession(FSessionName);
  S->Open();
  Sessions()->SetCurrentSession(S);
  FLink = new TKxSessionLink(S, [this] {
    // The watched session goes: nothing is watched any more.
    FLink = nullptr;
    // With FLink cleared, a later Deactivate returns at once instead of detaching a link whose
    // session is gone.
    FTraceCallback.reset();
    FTrace = false;
    FGenProgress.reset();
    FQryProgress.reset();
    if (FActive && GProgressActive) {
      GProgressActive->erase(std::remove(GProgressActive->begin(), GProgressActive->end(), this), GProgressActive->end());
      if (GProgressActive->empty()) {
        delete GProgressActive;
        GProgressActive = nullptr;
        ResetProgressCursor();
      }
    }
    FActive = false;
  });
}

void TKxDBProgress::Deactivate() {
  if (!FLink) return;
  TKxSessionLink* L = FLink;
  FLink = nullptr;
  L->Detach();
  delete L;
}

// While loading, a changed value is only kept for Loaded; in the designer only the property
// changes; at run time the callbacks are installed or removed. FStreamedValue lets the call from
// Loaded through even when the value is the same.
void TKxDBProgress::SetActive(bool Value) {
  if (Value == FActive && !FStreamedValue) return;
  if (ComponentState().Contains(csLoading)) {
    FStreamedActive = Value;
    return;
  }
  if (ComponentState().Contains(csDesigning)) {
    FActive = Value;
    return;
  }
  if (Value) {
    if (!FGenProgress) {
      Activate();
      FGenProgress = std::make_unique<TKxDBCallback>(
          this, cbGENPROGRESS, 277, [this](void* I) { return GenProgressCallback(I); }, dcChain);
      FQryProgress = std::make_unique<TKxDBCallback>(
          this, cbQRYPROGRESS, 12, [this](void* I) { return QryProgressCallback(I); }, dcChain);
    }
    if (!GProgressActive) GProgressActive = new std::vector<TKxDBProgress*>;
    // Out and in again: the component stays listed once and moves to the end, where StartTimer
    // looks for the cursor to show.
    GProgressActive->erase(std::remove(GProgressActive->begin(), GProgressActive->end(), this), GProgressActive->end());
    GProgressActive->push_back(this);
  } else {
    if (FGenProgress) {
      // The callback destructors ask for the current session's registration, so the session they
      // were installed in has to be current.
      if (FLink) Sessions()->SetCurrentSession(FLink->Session());
      FQryProgress.reset();
      FGenProgress.reset();
      FreeTimer();
      // The link is shared with Trace and goes with the last of the two.
      if (!FTrace) Deactivate();
    }
    if (GProgressActive) {
      GProgressActive->erase(std::remove(GProgressActive->begin(), GProgressActive->end(), this), GProgressActive->end());
      if (GProgressActive->empty()) {
        delete GProgressActive;
        GProgressActive = nullptr;
        ResetProgressCursor();
      }
    }
  }
  FActive = Value;
}

// Has the same loading and design cases as SetActive. Trace uses dcReplace, so an older trace
// callback gets no calls while this one is installed. At run time FTrace is set from whether a
// callback object exists, not from Value.
void TKxDBProgress::SetTrace(bool Value) {
  if (Value == FTrace && !(FStreamedValue && Value)) return;
  if (ComponentState().Contains(csLoading)) {
    FStreamedTrace = Value;
    return;
  }
  if (ComponentState().Contains(csDesigning)) {
    FTrace = Value;
    return;
  }
  if (Value) {
    Activate();
    GetDBSession()->SetTraceFlags(FTraceFlags);
    if (FLink) FLink->Session()->SetTraceFlags(FTraceFlags);
    if (!FTraceCallback)
      FTraceCallback = std::make_unique<TKxDBCallback>(
          this, cbTRACE, 32774, [this](void* I) { return TraceCallBack(I); }, dcReplace);
  } else if (FTraceCallback) {
    if (FLink) Sessions()->SetCurrentSession(FLink->Session());
    FTraceCallback.reset();
    if (!FActive) Deactivate();
  }
  FTrace = FTraceCallback != nullptr;
}

// Flags set while tracing is off are just stored; SetTrace hands them to the session when it is
// switched on.
void TKxDBProgress::SetTraceFlags(TTraceFlags Value) {
  FTraceFlags = Value;
  if (FTrace && FLink) FLink->Session()->SetTraceFlags(Value);
}

void TKxDBProgress::SetSessionName(const String& Value) {
  if (Value == FSessionName) return;
  if (ComponentState().Contains(csDesigning) || ComponentState().Contains(csLoading)) {
    FSessionName = Value;
    return;
  }
  // Both are switched off under the old name and restored under the new one. The link has to go in
  // between, because Activate does not look at the name while one exists.
  bool WasActive = FActive, WasTrace = FTrace;
  SetTrace(false);
  SetActive(false);
  Deactivate();
  FSessionName = Value;
  SetActive(WasActive);
  SetTrace(WasTrace);
}

// The free notification lets Notification clear the pointer when the control is freed first;
// SetGauge does the same.
void TKxDBProgress::SetMessageControl(TControl* Value) {
  if (FMessageControl) FMessageControl->RemoveFreeNotification(this);
  FMessageControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TKxDBProgress::SetGauge(TControl* Value) {
  if (FGauge) FGauge->RemoveFreeNotification(this);
  FGauge = Value;
  if (Value) Value->FreeNotification(this);
}

void TKxDBProgress::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMessageControl) FMessageControl = nullptr;
  if (AComponent == FGauge) FGauge = nullptr;
  if (AComponent == FTimer) FTimer = nullptr;
}

// Applies Active and Trace once loading is done, so that SessionName and TraceFlags are in place
// whatever their order in the stream.
void TKxDBProgress::Loaded() {
  TKxComponent::Loaded();
  FStreamedValue = true;
  try {
    SetActive(FStreamedActive);
    SetTrace(FStreamedTrace);
  } catch (...) {
    FStreamedValue = false;
    throw;
  }
  FStreamedValue = false;
}

// Runs Fn at once in the main thread and queues it otherwise, without making the engine's thread
// wait. The queued call holds FAlive and not this, so a component freed meanwhile is skipped.
void TKxDBProgress::InMainThread(std::function<void(TKxDBProgress*)> Fn) {
  if (ProgressInMainThread()) {
    Fn(this);
    return;
  }
  auto Alive = FAlive;
  TThread::Queue(nullptr, TThreadMethod([Alive, Fn] {
                   if (TKxDBProgress* Self = Alive->load()) Fn(Self);
                 }));
}

void TKxDBProgress::StartTimer() {
  if (!FTimer) {
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(500);
    FTimer->SetOnTimer(TNotifyEvent::Bind<&TKxDBProgress::TimerExpired>(this));
  }
  // Started again: the 500 ms run from the last report.
  FTimer->SetEnabled(false);
  FTimer->SetEnabled(true);
  if (GProgressActive && !GProgressActive->empty() && Screen) Screen->SetCursor(GProgressActive->back()->FWaitCursor);
}

void TKxDBProgress::FreeTimer() {
  if (FTimer) FTimer->SetEnabled(false);
  ResetProgressCursor();
  if (Screen) ::vcl::SetCursor(Screen->Cursors(crDefault));
}

// No report for 500 ms is taken as the end of the work: cursor, gauge and message go back to rest,
// and the change handlers get 0 and an empty text.
void TKxDBProgress::TimerExpired(TObject*) {
  FreeTimer();
  SetPercent(0);
  SetMessage(String());
}

void TKxDBProgress::SetPercent(Integer Value) {
  if (auto* Bar = dynamic_cast<TProgressBar*>(FGauge)) {
    Bar->SetMax(100);
    Bar->SetPosition(Value);
  } else if (FGauge && IsPublishedProp(FGauge, "Max") && IsPublishedProp(FGauge, "Position")) {
    // A control without a range shows nothing, rather than raising at
    // every report of the engine.
    SetOrdProp(FGauge, "Max", 100);
    SetOrdProp(FGauge, "Position", Value);
  }
  if (TOnPercentChange Handler = OnPercentChange) Handler(this, Value);
}

void TKxDBProgress::SetMessage(const String& Value) {
  if (FMessageControl) {
    FMessageControl->SetText(Value);
    FMessageControl->Refresh();
  }
  if (TOnMessageChange Handler = OnMessageChange) Handler(this, Value);
}

// Runs OnProgress in the thread of the report, not through InMainThread, as the callback needs the
// answer before it can return to the engine.
bool TKxDBProgress::AskAbort() {
  bool Abort = false;
  // A copy: the handler may free this component, and its own event with it.
  if (TOnProgressEvent Handler = OnProgress) Handler(this, Abort);
  return Abort;
}

// A negative iPercentDone means that the report carries text in szMsg; from 0 up it is a
// percentage. Either is copied out of CBInfo first, since a queued call may run after this
// callback has returned.
CBRType TKxDBProgress::GenProgressCallback(void* CBInfo) {
  InMainThread([](TKxDBProgress* P) { P->StartTimer(); });
  auto Alive = FAlive;
  bool Aborted = AskAbort();
  if (!Alive->load()) return Aborted ? cbrABORT : cbrUSEDEF;  // freed by the handler
  auto* Info = static_cast<CBPROGRESSDesc*>(CBInfo);
  if (Info) {
    if (Info->iPercentDone < 0) {
      String Msg = Info->szMsg;
      InMainThread([Msg](TKxDBProgress* P) { P->SetMessage(Msg); });
    } else {
      Integer Pct = Info->iPercentDone;
      InMainThread([Pct](TKxDBProgress* P) { P->SetPercent(Pct); });
    }
  }
  return Aborted ? cbrABORT : cbrUSEDEF;
}

CBRType TKxDBProgress::QryProgressCallback(void* CBInfo) {
  InMainThread([](TKxDBProgress* P) { P->StartTimer(); });
  auto Alive = FAlive;
  bool Aborted = AskAbort();
  if (!Alive->load()) return Aborted ? cbrABORT : cbrUSEDEF;  // freed by the handler
  auto* Info = static_cast<CBQRYPROGRESSDesc*>(CBInfo);
  // A statement whose count of records is not known ahead tells nothing
  // of a percentage: the gauge keeps what it shows.
  if (Info && Info->totRecs > 0) {
    double Recs = double(Info->numRecs) / std::max<double>(1, Info->totRecs);
    double Steps = double(Info->stepsCompleted) / std::max<double>(1, Info->stepsInQry);
    // Share of records times share of steps: 50 of 200 records and 2 of 4 steps give 0.25 * 0.5 *
    // 100 = 12.5, rounded to 13. The lower bound of 1 on the step count keeps 0 steps from
    // dividing by zero.
    Integer Pct = Integer(std::lround(Recs * Steps * 100));
    InMainThread([Pct](TKxDBProgress* P) { P->SetPercent(Pct); });
  }
  return Aborted ? cbrABORT : cbrUSEDEF;
}

CBRType TKxDBProgress::TraceCallBack(void* CBInfo) {
  if (!FTrace || !OnTrace || !CBInfo) return cbrUSEDEF;
  auto* Info = static_cast<TRACEDesc*>(CBInfo);
  // Looks for the flag whose bit equals the category: 4 matches N = 2, while a value with two
  // bits, such as 6, matches none and raises no event. After the handler no member is touched, so
  // it may free the component.
  for (Integer N = 0; N <= Integer(tfDataOut); ++N)
    if (Info->eTraceCat == (1u << unsigned(N))) {
      auto Flag = TTraceFlag(N);
      if (FTraceFlags.Contains(Flag))
        if (TOnTraceEvent Handler = OnTrace) Handler(this, Flag, Info->pszTrace);
      break;
    }
  return cbrUSEDEF;
}

}  // namespace kx
