/*
 * Passes application and screen events along a chain of component instances and then to the
 * handler that was there before. Once there is an application, the first running instance makes
 * the process-wide list save the current handlers and install its own. An installed handler opens
 * a dispatch scope, walks the instances from newest to oldest and calls the saved handler if
 * nothing stopped the event. When the last running instance goes, the saved handlers return, after
 * any dispatch under way. Each running instance also hooks the application's window for icon
 * painting and setting changes, and writes its settings into the application.
 */
#include "KxAppEvent.h"

#include <algorithm>
#include <vector>

#include "vcl/ActnList.h"

namespace kx {

// The one dispatcher of the process. It holds the application's and the
// screen's fifteen events while at least one instance runs, and gives the
// handlers it found there back when the last instance goes.
class TKxAppEventList {
 public:
  // The list is made on the first call and shared by all instances from then on.
  static TKxAppEventList& Instance() {
    static TKxAppEventList List;
    return List;
  }
  void AddEvents(TKxAppEvents* E);
  void RemoveEvents(TKxAppEvents* E);
  bool Hooked() const { return FHooked; }

 private:
  // Runs Call on each instance from the newest to the oldest until one stops
  // the chain; true when none did. Instances freed by a handler are skipped.
  template <class CallFn, class HandledFn>
  bool Chain(CallFn&& Call, HandledFn&& Handled);
  // For events without a Handled flag: only an unchained instance or CancelDispatch can end the
  // walk.
  template <class CallFn>
  bool Chain(CallFn&& Call) {
    return Chain(std::forward<CallFn>(Call), [] { return false; });
  }
  // Compares addresses and never reads the object, so it can be asked about an instance that a
  // handler has already freed.
  bool Listed(TKxAppEvents* E) const { return std::find(FList.begin(), FList.end(), E) != FList.end(); }
  void Hook();
  void ClearEvents();

  // Oldest instance first, in order of creation. The pointers are not owned: each instance adds
  // itself in its constructor and takes itself out in its destructor. Instances being designed are
  // listed too, but do not count for hooking.
  std::vector<TKxAppEvents*> FList;
  bool FHooked = false;
  // A handler may free the last instance while the dispatcher runs: the
  // handlers are given back only once the outermost dispatch is over, so the
  // running dispatch still reaches the saved handler and is not destroyed
  // under itself.
  Integer FDepth = 0;
  bool FClearPending = false;
  // Counts dispatches that are nested in one another. If a handler triggers a second event, the
  // depth goes from 1 to 2; the end of the inner one brings it back to 1 and clears nothing, and
  // only the step to 0 carries out a pending clear. Being a destructor, it also runs when a
  // handler throws.
  struct TDispatchScope {
    explicit TDispatchScope(TKxAppEventList* L) : List(L) { ++List->FDepth; }
    ~TDispatchScope() {
      if (--List->FDepth == 0 && List->FClearPending) {
        List->FClearPending = false;
        List->ClearEvents();
      }
    }
    TKxAppEventList* List;
  };

  // What the application and screen had, and what was put in their place.
  struct TSaved {
    // FSaved and FOurs share this layout, so that ClearEvents can compare and restore event by
    // event. An event added here also needs its lines in Hook, both for saving and installing, and
    // in ClearEvents.
    TNotifyEvent Activate, Deactivate, Hint, Minimize, Restore, ActiveControlChange, ActiveFormChange;
    TExceptionEvent Exception;
    TIdleEvent Idle;
    THelpEvent Help;
    TMessageEvent Message;
    TShowHintEvent ShowHint;
    TActionEvent ActionExecute, ActionUpdate;
    TShortCutEvent ShortCut;
  } FSaved, FOurs;
};

template <class CallFn, class HandledFn>
bool TKxAppEventList::Chain(CallFn&& Call, HandledFn&& Handled) {
  // Walks a copy, because handlers may create or free instances and so change FList. With A, B and
  // C created in that order, C is called first; if B then cancels, neither A nor the saved handler
  // sees the event. An instance created during the walk is not in the copy and first takes part in
  // the next event.
  const std::vector<TKxAppEvents*> Order(FList.rbegin(), FList.rend());
  for (TKxAppEvents* E : Order) {
    // Instances on forms being designed keep their handlers to themselves.
    if (!Listed(E) || !E->Running()) continue;
    // Cleared just before the call, so that a CancelDispatch left over from an earlier event
    // cannot stop this one.
    E->FCancelDispatch = false;
    Call(E);
    // The handler may have freed its own instance; its flags must not be read then, and the walk
    // goes on with the older ones.
    if (!Listed(E)) continue;
    if (!E->FChained || E->FCancelDispatch || Handled()) return false;
  }
  return true;
}

void TKxAppEventList::AddEvents(TKxAppEvents* E) {
  if (Listed(E)) return;
  FList.push_back(E);
  // An instance being designed is listed but never causes the application's events to be taken
  // over.
  if (!E->Running()) return;
  // A running instance created while a clear is waiting calls the clear off: the handlers are
  // still installed and are needed again.
  FClearPending = false;
  if (!FHooked) Hook();
}

void TKxAppEventList::RemoveEvents(TKxAppEvents* E) {
  // Taken out before the count below, so that the departing instance does not count as one that
  // still runs.
  FList.erase(std::remove(FList.begin(), FList.end(), E), FList.end());
  if (!E->Running()) return;
  const bool AnyRunning = std::any_of(FList.begin(), FList.end(), [](TKxAppEvents* I) { return I->Running(); });
  if (AnyRunning) return;
  if (FDepth > 0)
    FClearPending = true;
  else
    ClearEvents();
}

void TKxAppEventList::Hook() {
  // Without an application nothing is saved and FHooked stays false, so the next running instance
  // that is added tries again.
  if (!Application) return;
  TApplication* A = Application;
  TApplicationExtras& X = ApplicationExtras();
  // The previous handlers have to be read before the new ones are installed below; in the other
  // order the list would save its own handlers and a dispatch would end up calling itself.
  FSaved.Activate = A->OnActivate;
  FSaved.Deactivate = A->OnDeactivate;
  FSaved.Exception = A->OnException;
  FSaved.Idle = A->OnIdle;
  FSaved.Help = X.OnHelp;
  FSaved.Hint = A->OnHint;
  FSaved.Message = A->OnMessage;
  FSaved.Minimize = X.OnMinimize;
  FSaved.Restore = X.OnRestore;
  FSaved.ShowHint = A->OnShowHint;
  FSaved.ActionExecute = A->OnActionExecute;
  FSaved.ActionUpdate = A->OnActionUpdate;
  FSaved.ShortCut = A->OnShortCut;
  if (Screen) {
    FSaved.ActiveControlChange = Screen->OnActiveControlChange;
    FSaved.ActiveFormChange = Screen->OnActiveFormChange;
  }

  // One pattern for the notifications.
  auto Notify = [this](TNotifyEvent TKxAppEvents::*Own, TNotifyEvent TSaved::*Saved) {
    return TNotifyEvent([this, Own, Saved](TObject* Sender) {
      const TDispatchScope Scope(this);
      if (Chain([&](TKxAppEvents* E) {
            if (E->*Own) (E->*Own)(Sender);
          }) && FSaved.*Saved)
        (FSaved.*Saved)(Sender);
    });
  };
  FOurs.Activate = Notify(&TKxAppEvents::OnActivate, &TSaved::Activate);
  FOurs.Deactivate = Notify(&TKxAppEvents::OnDeactivate, &TSaved::Deactivate);
  FOurs.Hint = Notify(&TKxAppEvents::OnHint, &TSaved::Hint);
  FOurs.Minimize = Notify(&TKxAppEvents::OnMinimize, &TSaved::Minimize);
  FOurs.Restore = Notify(&TKxAppEvents::OnRestore, &TSaved::Restore);
  FOurs.ActiveControlChange = Notify(&TKxAppEvents::OnActiveControlChange, &TSaved::ActiveControlChange);
  FOurs.ActiveFormChange = Notify(&TKxAppEvents::OnActiveFormChange, &TSaved::ActiveFormChange);

  // Called records whether any handler actually ran. An unchained instance without an OnException
  // handler stops the chain yet leaves Called false, so the exception is still shown by the
  // application rather than lost.
  FOurs.Exception = TExceptionEvent([this](TObject* Sender, Exception* Ex) {
    const TDispatchScope Scope(this);
    bool Called = false;
    const bool Through = Chain([&](TKxAppEvents* E) {
      if (!E->OnException) return;
      Called = true;
      E->OnException(Sender, Ex);
    });
    if (Through && FSaved.Exception) {
      Called = true;
      FSaved.Exception(Sender, Ex);
    }
    if (!Called && Application) Application->ShowException(Ex);
  });
  // Done is handed on by reference, so each handler sees what the one before it left there, and
  // the last one to write it decides.
  FOurs.Idle = TIdleEvent([this](TObject* Sender, bool& Done) {
    const TDispatchScope Scope(this);
    if (Chain([&](TKxAppEvents* E) {
          if (E->OnIdle) E->OnIdle(Sender, Done);
        }) && FSaved.Idle)
      FSaved.Idle(Sender, Done);
  });
  // Each handler that is called replaces Result, so the answer is that of the last one called, the
  // saved handler included; it is false when there was none.
  FOurs.Help = THelpEvent([this](Word Command, NativeInt Data, bool& CallHelp) {
    const TDispatchScope Scope(this);
    bool Result = false;
    if (Chain([&](TKxAppEvents* E) {
          if (E->OnHelp) Result = E->OnHelp(Command, Data, CallHelp);
        }) && FSaved.Help)
      Result = FSaved.Help(Command, Data, CallHelp);
    return Result;
  });
  // Handled is looked at after each instance. Once it is true, neither the older instances nor the
  // saved handler are given the message.
  FOurs.Message = TMessageEvent([this](TMsg& Msg, bool& Handled) {
    const TDispatchScope Scope(this);
    if (Chain([&](TKxAppEvents* E) {
          if (E->OnMessage) E->OnMessage(Msg, Handled);
        },
              [&] { return Handled; }) && FSaved.Message)
      FSaved.Message(Msg, Handled);
  });
  FOurs.ShowHint = TShowHintEvent([this](String& HintStr, bool& CanShow, THintInfo& Info) {
    const TDispatchScope Scope(this);
    if (Chain([&](TKxAppEvents* E) {
          if (E->OnShowHint) E->OnShowHint(HintStr, CanShow, Info);
        }) && FSaved.ShowHint)
      FSaved.ShowHint(HintStr, CanShow, Info);
  });
  // The same pattern as Notify, but for the two action events, where a true Handled ends the walk
  // as well.
  auto Action = [this](TActionEvent TKxAppEvents::*Own, TActionEvent TSaved::*Saved) {
    return TActionEvent([this, Own, Saved](TBasicAction* Act, bool& Handled) {
      const TDispatchScope Scope(this);
      if (Chain([&](TKxAppEvents* E) {
            if (E->*Own) (E->*Own)(Act, Handled);
          },
                [&] { return Handled; }) && FSaved.*Saved)
        (FSaved.*Saved)(Act, Handled);
    });
  };
  FOurs.ActionExecute = Action(&TKxAppEvents::OnActionExecute, &TSaved::ActionExecute);
  FOurs.ActionUpdate = Action(&TKxAppEvents::OnActionUpdate, &TSaved::ActionUpdate);
  FOurs.ShortCut = TShortCutEvent([this](TWMKey& Msg, bool& Handled) {
    const TDispatchScope Scope(this);
    if (Chain([&](TKxAppEvents* E) {
          if (E->OnShortCut) E->OnShortCut(Msg, Handled);
        },
              [&] { return Handled; }) && FSaved.ShortCut)
      FSaved.ShortCut(Msg, Handled);
  });

  // Copies are installed and FOurs keeps its own, because ClearEvents needs them to recognise
  // which events are still held by this list.
  A->OnActivate = FOurs.Activate;
  A->OnDeactivate = FOurs.Deactivate;
  A->OnException = FOurs.Exception;
  A->OnIdle = FOurs.Idle;
  X.OnHelp = FOurs.Help;
  A->OnHint = FOurs.Hint;
  A->OnMessage = FOurs.Message;
  X.OnMinimize = FOurs.Minimize;
  X.OnRestore = FOurs.Restore;
  A->OnShowHint = FOurs.ShowHint;
  A->OnActionExecute = FOurs.ActionExecute;
  A->OnActionUpdate = FOurs.ActionUpdate;
  A->OnShortCut = FOurs.ShortCut;
  if (Screen) {
    Screen->OnActiveControlChange = FOurs.ActiveControlChange;
    Screen->OnActiveFormChange = FOurs.ActiveFormChange;
  }
  FHooked = true;
}

void TKxAppEventList::ClearEvents() {
  if (!FHooked) return;
  // Set before anything is given back, so that a further call returns at once and a later running
  // instance hooks afresh.
  FHooked = false;
  // The application gets back what it had before the first instance; an
  // event that someone set meanwhile is left as it is.
  auto Put = [](auto& Live, const auto& Ours, const auto& Saved) {
    // If other code has replaced OnIdle since Hook, the comparison fails for OnIdle and that
    // handler stays, while the other events are still restored.
    if (Live == Ours) Live = Saved;
  };
  if (Application) {
    TApplication* A = Application;
    TApplicationExtras& X = ApplicationExtras();
    Put(A->OnActivate, FOurs.Activate, FSaved.Activate);
    Put(A->OnDeactivate, FOurs.Deactivate, FSaved.Deactivate);
    Put(A->OnException, FOurs.Exception, FSaved.Exception);
    Put(A->OnIdle, FOurs.Idle, FSaved.Idle);
    Put(X.OnHelp, FOurs.Help, FSaved.Help);
    Put(A->OnHint, FOurs.Hint, FSaved.Hint);
    Put(A->OnMessage, FOurs.Message, FSaved.Message);
    Put(X.OnMinimize, FOurs.Minimize, FSaved.Minimize);
    Put(X.OnRestore, FOurs.Restore, FSaved.Restore);
    Put(A->OnShowHint, FOurs.ShowHint, FSaved.ShowHint);
    Put(A->OnActionExecute, FOurs.ActionExecute, FSaved.ActionExecute);
    Put(A->OnActionUpdate, FOurs.ActionUpdate, FSaved.ActionUpdate);
    Put(A->OnShortCut, FOurs.ShortCut, FSaved.ShortCut);
  }
  if (Screen) {
    Put(Screen->OnActiveControlChange, FOurs.ActiveControlChange, FSaved.ActiveControlChange);
    Put(Screen->OnActiveFormChange, FOurs.ActiveFormChange, FSaved.ActiveFormChange);
  }
  // Drops the stored copies; the next Hook fills both from scratch with whatever is installed at
  // that time.
  FSaved = TSaved();
  FOurs = TSaved();
}

bool AppEventsHooked() { return TKxAppEventList::Instance().Hooked(); }

// ---------------------------------------------------------------------------
// TKxAppEvents
// ---------------------------------------------------------------------------
TKxAppEvents::TKxAppEvents(TComponent* AOwner) : TKxComponent(AOwner) {
  if (Running() && Application) {
    // The application runs a copy of its hook list: a handler may free an
    // instance whose hook is still in that copy.
    Application->HookMainWindow([this, Alive = FAlive](TMessage& M) { return *Alive && MessageHook(M); }, this);
    // This flag belongs to the instance and tells its destructor that there is a window hook to
    // remove. It is separate from the list's flag of the same name, which is about the events.
    FHooked = true;
  }
  TKxAppEventList::Instance().AddEvents(this);
}

// The shared flag goes false first, so a copied hook that is still to be called returns false
// without touching this object. RemoveEvents still asks Running, so it has to be called here,
// while the object is intact.
TKxAppEvents::~TKxAppEvents() {
  *FAlive = false;
  if (FHooked && Application) Application->UnhookMainWindow(this);
  TKxAppEventList::Instance().RemoveEvents(this);
}

TCanvas* TKxAppEvents::GetCanvas() {
  // Outside painting this makes a canvas with no handle set here. While OnPaintIcon runs, it
  // returns the one PaintIcon tied to the paint context.
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
  return FCanvas.get();
}

void TKxAppEvents::Loaded() {
  TKxComponent::Loaded();
  // Setters already write through while properties are being read, but settings that were never
  // set hold their initial values only in the fields. This pushes those as well, so loading an
  // instance overwrites all the mirrored settings of the application.
  if (Running()) UpdateAppProps();
}

void TKxAppEvents::UpdateAppProps() {
  // Also called from outside, so it repeats the run-time test. The mouse settings have their own
  // test below because they live in a separate object.
  if (!Running() || !Application) return;
  TApplicationExtras& X = ApplicationExtras();
  Application->HintColor = FHintColor;
  Application->HintPause = FHintPause;
  Application->SetShowHint(FShowHint);
  X.UpdateFormatSettings = FUpdateFormatSettings;
  Application->HintShortPause = FHintShortPause;
  Application->HintHidePause = FHintHidePause;
  X.ShowMainForm = FShowMainForm;
  X.HintShortCuts = FHintShortCuts;
  X.UpdateMetricSettings = FUpdateMetricSettings;
  X.BiDiMode = FBiDiMode;
  X.BiDiKeyboard = FBiDiKeyboard;
  X.NonBiDiKeyboard = FNonBiDiKeyboard;
  if (Mouse) {
    Mouse->DragImmediate = FMouseDragImmediate;
    Mouse->DragThreshold = FMouseDragThreshold;
  }
}

// At design time each setting is the component's own; at run time it is the
// application's.
#define KX_MIRROR(Type_, Name_, Field_, Live_)             \
  Type_ TKxAppEvents::Get##Name_() const {                 \
    if (Running() && Application) return Live_;            \
    return Field_;                                         \
  }

// Field and live value can drift apart. If other code sets the application's HintPause to 800,
// GetHintPause returns 800 while FHintPause stays at 500, and the next UpdateAppProps writes 500
// back.
KX_MIRROR(TColor, HintColor, FHintColor, Application->HintColor)
KX_MIRROR(Integer, HintPause, FHintPause, Application->HintPause)
KX_MIRROR(bool, ShowHint, FShowHint, Application->GetShowHint())
KX_MIRROR(bool, UpdateFormatSettings, FUpdateFormatSettings, ApplicationExtras().UpdateFormatSettings)
KX_MIRROR(Integer, HintShortPause, FHintShortPause, Application->HintShortPause)
KX_MIRROR(Integer, HintHidePause, FHintHidePause, Application->HintHidePause)
KX_MIRROR(bool, ShowMainForm, FShowMainForm, ApplicationExtras().ShowMainForm)
KX_MIRROR(bool, HintShortCuts, FHintShortCuts, ApplicationExtras().HintShortCuts)
KX_MIRROR(bool, UpdateMetricSettings, FUpdateMetricSettings, ApplicationExtras().UpdateMetricSettings)
KX_MIRROR(TBiDiMode, BiDiMode, FBiDiMode, ApplicationExtras().BiDiMode)
KX_MIRROR(String, BiDiKeyboard, FBiDiKeyboard, ApplicationExtras().BiDiKeyboard)
KX_MIRROR(String, NonBiDiKeyboard, FNonBiDiKeyboard, ApplicationExtras().NonBiDiKeyboard)
#undef KX_MIRROR

bool TKxAppEvents::GetMouseDragImmediate() const {
  // Depends on Mouse instead of Application, so it cannot use the macro above; without a Mouse the
  // stored value is returned.
  return Running() && Mouse ? Mouse->DragImmediate : FMouseDragImmediate;
}

Integer TKxAppEvents::GetMouseDragThreshold() const {
  return Running() && Mouse ? Mouse->DragThreshold : FMouseDragThreshold;
}

void TKxAppEvents::SetHintColor(TColor V) {
  // The setters store the value first and then write it through at run time. The field therefore
  // keeps a value set at design time or before the application exists, and UpdateAppProps can push
  // it later.
  FHintColor = V;
  if (Running() && Application) Application->HintColor = V;
}
void TKxAppEvents::SetHintPause(Integer V) {
  FHintPause = V;
  if (Running() && Application) Application->HintPause = V;
}
void TKxAppEvents::SetShowHint(bool V) {
  FShowHint = V;
  if (Running() && Application) Application->SetShowHint(V);
}
void TKxAppEvents::SetUpdateFormatSettings(bool V) {
  FUpdateFormatSettings = V;
  // ApplicationExtras returns a reference and is reached without Application, so being at run time
  // is the only condition here.
  if (Running()) ApplicationExtras().UpdateFormatSettings = V;
}
void TKxAppEvents::SetHintShortPause(Integer V) {
  FHintShortPause = V;
  if (Running() && Application) Application->HintShortPause = V;
}
void TKxAppEvents::SetHintHidePause(Integer V) {
  FHintHidePause = V;
  if (Running() && Application) Application->HintHidePause = V;
}
void TKxAppEvents::SetShowMainForm(bool V) {
  FShowMainForm = V;
  if (Running()) ApplicationExtras().ShowMainForm = V;
}
void TKxAppEvents::SetHintShortCuts(bool V) {
  FHintShortCuts = V;
  if (Running()) ApplicationExtras().HintShortCuts = V;
}
void TKxAppEvents::SetUpdateMetricSettings(bool V) {
  FUpdateMetricSettings = V;
  if (Running()) ApplicationExtras().UpdateMetricSettings = V;
}
void TKxAppEvents::SetBiDiMode(TBiDiMode V) {
  FBiDiMode = V;
  if (Running()) ApplicationExtras().BiDiMode = V;
}
void TKxAppEvents::SetBiDiKeyboard(const String& V) {
  FBiDiKeyboard = V;
  if (Running()) ApplicationExtras().BiDiKeyboard = V;
}
void TKxAppEvents::SetNonBiDiKeyboard(const String& V) {
  FNonBiDiKeyboard = V;
  if (Running()) ApplicationExtras().NonBiDiKeyboard = V;
}
void TKxAppEvents::SetMouseDragImmediate(bool V) {
  FMouseDragImmediate = V;
  if (Running() && Mouse) Mouse->DragImmediate = V;
}
void TKxAppEvents::SetMouseDragThreshold(Integer V) {
  FMouseDragThreshold = V;
  if (Running() && Mouse) Mouse->DragThreshold = V;
}

// Takes only WM_PAINT, and only when the application's window is minimised and OnPaintIcon is
// assigned; otherwise painting takes its usual course. Setting changes are reported but return
// false, so that they carry on to whoever else wants them.
bool TKxAppEvents::MessageHook(TMessage& Msg) {
  if (Msg.Msg == WM_PAINT && OnPaintIcon && Application && IsIconic(Application->Handle())) {
    PaintIcon();
    Msg.Result = 0;
    return true;
  }
  if (Msg.Msg == WM_SETTINGCHANGE) {
    // An exception from the handler is reported here instead of leaving the hook, so the message
    // still goes on.
    try {
      SettingsChanged();
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  }
  return false;
}

void TKxAppEvents::SettingsChanged() {
  if (OnSettingsChanged) OnSettingsChanged(this);
}

void TKxAppEvents::PaintIcon() {
  TPaintStruct PS;
  const HWND Wnd = Application->Handle();
  BeginPaint(Wnd, PS);
  // EndPaint has to follow BeginPaint on every way out, including an exception from the handler;
  // the destructor sees to that.
  struct TEnd {
    HWND Wnd;
    TPaintStruct& PS;
    ~TEnd() { EndPaint(Wnd, PS); }
  } End{Wnd, PS};
  // Replaces any canvas made earlier by GetCanvas, so a pointer kept from before painting is no
  // longer valid.
  FCanvas = std::make_unique<TCanvas>();
  FCanvas->SetHandle(PS.hdc);
  FCanvas->Brush()->SetColor(clBackground);
  // Windows sets fErase when the background still has to be erased, and then only the area to be
  // repainted is filled.
  if (PS.fErase) FCanvas->FillRect(PS.rcPaint);
  try {
    OnPaintIcon(this);
  } catch (...) {
    // The canvas holds the paint context, so it has to go before End releases that context; the
    // normal way out below keeps the same order.
    FCanvas.reset();
    throw;
  }
  FCanvas.reset();
}

// The defaults given here repeat the initial values of the fields in the class, such as 500 for
// HintPause and 2500 for HintHidePause; change both together.
VCL_CLASS_EX(TKxAppEvents, TKxComponent, &DefaultFactory<TKxAppEvents>, {
  using T = TKxAppEvents;
  Published<T>(Rec)
      .Prop("Chained", &T::GetChained, &T::SetChained)
      .Default(true)
      .Prop("HintColor", &T::GetHintColor, &T::SetHintColor)
      .Type(TypeInfoColor())
      .Default(clInfoBk)
      .Prop("HintPause", &T::GetHintPause, &T::SetHintPause)
      .Default(500)
      .Prop("ShowHint", &T::GetShowHint, &T::SetShowHint)
      .Default(true)
      .Prop("UpdateFormatSettings", &T::GetUpdateFormatSettings, &T::SetUpdateFormatSettings)
      .Default(true)
      .Prop("HintShortPause", &T::GetHintShortPause, &T::SetHintShortPause)
      .Default(50)
      .Prop("HintHidePause", &T::GetHintHidePause, &T::SetHintHidePause)
      .Default(2500)
      .Prop("ShowMainForm", &T::GetShowMainForm, &T::SetShowMainForm)
      .Default(true)
      .Prop("HintShortCuts", &T::GetHintShortCuts, &T::SetHintShortCuts)
      .Default(true)
      .Prop("UpdateMetricSettings", &T::GetUpdateMetricSettings, &T::SetUpdateMetricSettings)
      .Default(true)
      .Prop("BiDiMode", &T::GetBiDiMode, &T::SetBiDiMode)
      .Default(bdLeftToRight)
      .Prop("BiDiKeyboard", &T::GetBiDiKeyboard, &T::SetBiDiKeyboard)
      .Prop("NonBiDiKeyboard", &T::GetNonBiDiKeyboard, &T::SetNonBiDiKeyboard)
      .Prop("MouseDragImmediate", &T::GetMouseDragImmediate, &T::SetMouseDragImmediate)
      .Default(true)
      .Prop("MouseDragThreshold", &T::GetMouseDragThreshold, &T::SetMouseDragThreshold)
      .Default(5)
      .Prop("OnActionExecute", &T::OnActionExecute)
      .Prop("OnActionUpdate", &T::OnActionUpdate)
      .Prop("OnShortCut", &T::OnShortCut)
      .Prop("OnActivate", &T::OnActivate)
      .Prop("OnDeactivate", &T::OnDeactivate)
      .Prop("OnException", &T::OnException)
      .Prop("OnIdle", &T::OnIdle)
      .Prop("OnHelp", &T::OnHelp)
      .Prop("OnHint", &T::OnHint)
      .Prop("OnMinimize", &T::OnMinimize)
      .Prop("OnRestore", &T::OnRestore)
      .Prop("OnShowHint", &T::OnShowHint)
      .Prop("OnMessage", &T::OnMessage)
      .Prop("OnActiveControlChange", &T::OnActiveControlChange)
      .Prop("OnActiveFormChange", &T::OnActiveFormChange)
      .Prop("OnPaintIcon", &T::OnPaintIcon)
      .Prop("OnSettingsChanged", &T::OnSettingsChanged);
})

}  // namespace kx
