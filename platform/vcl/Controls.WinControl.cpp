// TWinControl: window handles, children, alignment, focus and keyboard.
#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "SysUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Controls.internal.h"
#include "vcl/Forms.h"

namespace vcl {

namespace detail {

namespace {
// Allocated once and left allocated, so a control destroyed while static objects are torn down can
// still take the lock.
std::mutex& MapLock() {
  static auto* M = new std::mutex;
  return *M;
}
// Maps window handles to the controls behind them. The pointers are not owned. Code here holds
// MapLock() for each access, because windows of other threads share the map.
std::unordered_map<HWND, TWinControl*>& WindowMap() {
  static auto* M = new std::unordered_map<HWND, TWinControl*>;
  return *M;
}
}  // namespace

// The control whose CreateWindowEx call is running on this thread. CreateWindowHandle sets it and
// ControlWindowProc takes it at the first message of a window that has no entry yet.
thread_local TWinControl* GCreatingControl = nullptr;

void RegisterControlWindow(HWND Wnd, TWinControl* Control) {
  std::lock_guard<std::mutex> G(MapLock());
  WindowMap()[Wnd] = Control;
}

void UnregisterControlWindow(HWND Wnd) {
  std::lock_guard<std::mutex> G(MapLock());
  WindowMap().erase(Wnd);
}

}  // namespace detail

// Returns null for a null handle and for windows that have no control. The lock covers the lookup
// alone, so the caller must make sure the control outlives its use of the pointer.
TWinControl* FindControl(HWND Handle) {
  if (!Handle) return nullptr;
  std::lock_guard<std::mutex> G(detail::MapLock());
  auto It = detail::WindowMap().find(Handle);
  return It == detail::WindowMap().end() ? nullptr : It->second;
}

// Climbs from the window under Pos to the nearest ancestor that has a control, so a point over a
// foreign child window inside a control still finds that control.
TWinControl* FindVCLWindow(const TPoint& Pos) {
  HWND H = WindowFromPoint(Pos);
  while (H) {
    if (TWinControl* C = FindControl(H)) return C;
    H = GetParent(H);
  }
  return nullptr;
}

// A child found under the point wins over the window that holds it, and the window itself is the
// fallback. Pos is in screen coordinates, while ControlAtPos wants client ones.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
  TWinControl* W = FindVCLWindow(Pos);
  if (!W) return nullptr;
  TControl* C = W->ControlAtPos(W->ScreenToClient(Pos), AllowDisabled);
  return C ? C : W;
}

namespace {
// The windows whose messages are being handled on this thread, innermost
// last (handles, never pointers: a handler may free its control).
thread_local std::vector<HWND> GDispatching;
// Forms whose release waits for the handling above to return.
thread_local std::vector<HWND> GHeldReleases;

// Whether a message to Form or one of its windows is being handled, but for
// the innermost Skip entries.
bool RunsWithin(HWND Form, size_t Skip) {
  // Adding Skip on the left avoids subtracting from an unsigned size. With three entries and Skip
  // 1 the loop looks at entries 0 and 1, and with an empty list it does not run.
  for (size_t I = 0; I + Skip < GDispatching.size(); ++I) {
    HWND H = GDispatching[I];
    if (H == Form || IsChild(Form, H)) return true;
  }
  return false;
}
}  // namespace

// Asked from the release's own handling, the innermost entry.
bool detail::DispatchRunsWithin(HWND Form) { return RunsWithin(Form, 1); }

namespace {
// Runs each time a message handling ends while releases are held. A form that is gone is
// forgotten, one with handling still under way stays in the list, and the others are sent
// CM_RELEASE. The index moves on only past a kept entry, since an erase brings the next one to the
// same place.
void PostDueReleases() {
  for (size_t I = 0; I < GHeldReleases.size();) {
    HWND F = GHeldReleases[I];
    if (!FindControl(F)) {
      GHeldReleases.erase(GHeldReleases.begin() + std::ptrdiff_t(I));  // freed meanwhile
    } else if (RunsWithin(F, 0)) {
      ++I;
    } else {
      // The entry leaves the list before the message is posted, so the form can be held again if
      // the release meets new handling.
      GHeldReleases.erase(GHeldReleases.begin() + std::ptrdiff_t(I));
      PostMessage(F, CM_RELEASE);
    }
  }
}
}  // namespace

// A form is listed once however often its release is put off, so it gets a single CM_RELEASE when
// its handling ends.
void detail::HoldRelease(HWND Form) {
  if (std::find(GHeldReleases.begin(), GHeldReleases.end(), Form) == GHeldReleases.end())
    GHeldReleases.push_back(Form);
}

// Window procedure of the classes that CreateWnd registers. It finds the control, runs its
// WindowProc on a TMessage and returns the result left there.
LRESULT ControlWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWinControl* C = FindControl(Wnd);
  // Windows sends the first messages before CreateWindowEx returns, so the handle is not in the
  // map yet. The waiting control is bound to it here. Clearing the variable at once keeps a second
  // window, created by a handler during this creation, from being bound to the same control.
  if (!C && detail::GCreatingControl) {
    C = detail::GCreatingControl;
    detail::GCreatingControl = nullptr;
    C->FHandle = Wnd;
    detail::RegisterControlWindow(Wnd, C);
  }
  if (!C) return DefWindowProc(Wnd, Msg, WParam, LParam);
  TMessage M;
  M.Msg = Msg;
  M.WParam = WParam;
  M.LParam = LParam;
  // A handler may free the control (a form's CM_RELEASE): keep the method
  // being run alive on our side.
  TWndMethod Proc = C->WindowProc;
  // The entry must be popped before the due releases are looked at, or this finished handling
  // would still count as running. As a destructor it also does so when an exception leaves the
  // procedure.
  struct TDispatchScope {
    explicit TDispatchScope(HWND W) { GDispatching.push_back(W); }
    ~TDispatchScope() {
      GDispatching.pop_back();
      if (!GHeldReleases.empty()) PostDueReleases();
    }
  } Scope(Wnd);
  // Exceptions go to the application's hook when one is set, and the caller then gets whatever
  // result the handler had stored. Without a hook they pass on.
  try {
    Proc(M);
  } catch (...) {
    if (!ControlHooks().HandleException) throw;
    ControlHooks().HandleException(C);
  }
  return M.Result;
}

namespace {
// Maps each helper window to the method that receives its messages. Like the control map it is
// left allocated until the process ends.
std::unordered_map<HWND, TWndMethod>& HiddenWindows() {
  static auto* M = new std::unordered_map<HWND, TWndMethod>;
  return *M;
}

LRESULT HiddenWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto It = HiddenWindows().find(Wnd);
  // Messages sent during CreateWindowEx come before AllocateHWnd has stored the method, and those
  // sent during DestroyWindow come after it was erased. Both kinds get the default handling.
  if (It == HiddenWindows().end() || !It->second) return DefWindowProc(Wnd, Msg, WParam, LParam);
  TMessage M;
  M.Msg = Msg;
  M.WParam = WParam;
  M.LParam = LParam;
  // The method may call DeallocateHWnd for its own window, which erases the map entry. The copy
  // keeps the running method alive until it returns.
  TWndMethod Method = It->second;
  try {
    Method(M);
  } catch (...) {
    if (!ControlHooks().HandleException) throw;
    ControlHooks().HandleException(nullptr);
  }
  return M.Result;
}
}  // namespace

// Makes a hidden window of no size whose messages go to Method. The window class is registered at
// the first call. Returns 0 on failure and stores nothing then. The caller gives the window back
// with DeallocateHWnd.
HWND AllocateHWnd(const TWndMethod& Method) {
  static bool Registered = false;
  if (!Registered) {
    TWndClass C;
    C.lpfnWndProc = &HiddenWindowProc;
    C.lpszClassName = "TPUtilWindow";
    RegisterClass(C);
    Registered = true;
  }
  HWND H = CreateWindowEx(WS_EX_TOOLWINDOW, "TPUtilWindow", "", WS_POPUP, 0, 0, 0, 0, 0);
  if (H) HiddenWindows()[H] = Method;
  return H;
}

void DeallocateHWnd(HWND Wnd) {
  // Erased first, so that the messages DestroyWindow sends no longer reach a method whose object
  // may be going away.
  HiddenWindows().erase(Wnd);
  DestroyWindow(Wnd);
}

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TWinControl, TControl, nullptr, {
  Published<TWinControl>(Rec)
      .Prop("BevelEdges", &TWinControl::GetBevelEdges, &TWinControl::SetBevelEdges).Type(TBevelEdgesTypeInfo())
          .Default(TBevelEdges{beLeft, beTop, beRight, beBottom})
      .Prop("BevelInner", &TWinControl::GetBevelInner, &TWinControl::SetBevelInner).Default(bvRaised)
      .Prop("BevelKind", &TWinControl::GetBevelKind, &TWinControl::SetBevelKind).Default(bkNone)
      .Prop("BevelOuter", &TWinControl::GetBevelOuter, &TWinControl::SetBevelOuter).Default(bvLowered)
      .Prop("BevelWidth", &TWinControl::GetBevelWidth, &TWinControl::SetBevelWidth).Default(1)
      .Prop("BorderWidth", &TWinControl::GetBorderWidth, &TWinControl::SetBorderWidth).Default(0)
      .Prop("Ctl3D", &TWinControl::GetCtl3D, &TWinControl::SetCtl3D).Default(true)
      .Prop("DoubleBuffered", &TWinControl::GetDoubleBuffered, &TWinControl::SetDoubleBuffered).Default(false)
      .Prop("ParentBackground", &TWinControl::GetParentBackground, &TWinControl::SetParentBackground).Default(false)
      .Prop("ParentCtl3D", &TWinControl::GetParentCtl3D, &TWinControl::SetParentCtl3D).Default(true)
      .Prop("TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder).Default(-1)
      .Prop("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop).Default(false)
      .Prop("OnEnter", &TWinControl::OnEnter)
      .Prop("OnExit", &TWinControl::OnExit)
      .Prop("OnKeyDown", &TWinControl::OnKeyDown)
      .Prop("OnKeyPress", &TWinControl::OnKeyPress)
      .Prop("OnKeyUp", &TWinControl::OnKeyUp);
})

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // The brush holds the control's background colour. CMColorChanged writes to it without a check,
  // so it has to exist as long as the control does.
  FBrush = std::make_unique<TBrush>();
  FBrush->SetColor(FColor);
}

TWinControl::~TWinControl() {
  Destroying();
  if (FHostDockSite) FHostDockSite->DockClientGone(this);
  detail::ForgetDockSite(this);
  // Docked controls are not owned through this list and may live on, so their pointers back to
  // this site are cleared.
  for (TControl* C : FDockClients) C->FHostDockSite = nullptr;
  FDockClients.clear();
  SetDockManager(nullptr);
  if (FParent) RemoveFocus(true);
  // Leave the parent while this is still a windowed control: past this
  // destructor the parent could no longer tell which of its lists holds it.
  if (FParent) FParent->RemoveControl(this);
  // RemoveControl has already destroyed the window of a control that had a parent. This is for one
  // without a parent, such as a top-level form or a control placed in a foreign window.
  if (FHandle) DestroyWindowHandle();
  // Children still in the lists are freed with their parent, the last one first. Remove clears the
  // child's FParent before the delete, so its destructor does not call back into RemoveControl
  // here. The count is read anew each time because freeing one child may free others.
  while (ControlCount() > 0) {
    TControl* C = Controls(ControlCount() - 1);
    Remove(C);
    delete C;
  }
}

// The control is created without an owner, so the caller has to free it. If Cls makes something
// other than a windowed control, that object is deleted before the exception is thrown.
TWinControl* TWinControl::CreateParented(TClass Cls, HWND ParentWindow) {
  TObject* O = Cls->Create(nullptr);
  auto* W = dynamic_cast<TWinControl*>(O);
  if (!W) {
    delete O;
    throw EInvalidCast("CreateParented needs a windowed control class");
  }
  W->SetParentWindow(ParentWindow);
  return W;
}

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------
TControl* TWinControl::Controls(Integer Index) const {
  // One index runs over both lists, graphic controls first and windowed ones after them. With two
  // graphic controls, index 1 is FControls[1] and index 3 is FWinControls[1].
  const Integer N = Integer(FControls.size());
  if (Index < 0 || Index >= ControlCount())
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  return Index < N ? FControls[size_t(Index)] : FWinControls[size_t(Index - N)];
}

// Changes the lists and the parent pointer without sending any message; InsertControl adds the
// notifications. A windowed control enters FTabList as well and so starts last in the tab order.
void TWinControl::Insert(TControl* AControl) {
  if (!AControl) return;
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
    FWinControls.push_back(W);
    FTabList.push_back(W);
  } else {
    FControls.push_back(AControl);
  }
  AControl->FParent = this;
}

// The counterpart of Insert. The cast decides which list is searched, so it must run while a
// windowed control is still recognisable as one, before its TWinControl part is destroyed.
void TWinControl::Remove(TControl* AControl) {
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), W), FTabList.end());
    FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), W), FWinControls.end());
  } else {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  }
  AControl->FParent = nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl) throw EInvalidOperation("No control to insert into " + ClassName());
  // May refuse the control by throwing, so it comes before the lists change.
  AControl->ValidateContainer(this);
  // CM_CONTROLLISTCHANGE is sent before the control is in the list, CM_CONTROLCHANGE after it is
  // in place and aligned. The last argument is 1 for an insertion and 0 for a removal.
  Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), 1);
  Insert(AControl);
  // While the control is being read from a stream these steps are skipped, since its properties
  // are not complete. Loaded calls Realign later.
  if (!AControl->ComponentState().Contains(csReading)) {
    // The control takes over the values it shares with its parent, which it could not do before
    // Insert set FParent. A windowed one may then get its window through UpdateControlState, and
    // alignment comes last.
    AControl->Perform(CM_PARENTCOLORCHANGED);
    AControl->Perform(CM_PARENTFONTCHANGED);
    AControl->Perform(CM_PARENTSHOWHINTCHANGED);
    AControl->Perform(CM_PARENTBIDIMODECHANGED);
    if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
      W->Perform(CM_PARENTCTL3DCHANGED);
      W->UpdateControlState();
    } else if (HandleAllocated()) {
      AControl->Invalidate();
    }
    AlignControl(AControl);
  }
  Perform(CM_CONTROLCHANGE, WPARAM(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (!AControl) throw EInvalidOperation("No control to remove from " + ClassName());
  if (AControl->FHostDockSite == this && !AControl->ControlState.Contains(csDocking)) DockClientGone(AControl);
  // A graphic control's capture sits on this window: a control that leaves
  // (freed or moved) gives it back, or this window would keep every mouse
  // message and hand none to its controls.
  if (detail::GCaptureControl == AControl) {
    detail::GCaptureControl = nullptr;
    if (FHandle && GetCapture() == FHandle) ReleaseCapture();
  }
  // The steps of InsertControl in reverse. The message goes out while the control is still a
  // child, focus leaves before the window is destroyed, and a graphic control invalidates its area
  // while it still has a parent to draw on. Realign then lets the others fill the gap.
  Perform(CM_CONTROLCHANGE, WPARAM(AControl), 0);
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
    W->RemoveFocus(true);
    W->DestroyHandle();
  } else if (HandleAllocated()) {
    AControl->InvalidateControl(AControl->FVisible, false);
  }
  Remove(AControl);
  Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), 0);
  Realign();
}

bool TWinControl::ContainsControl(TControl* Control) const {
  while (Control && Control != this) Control = Control->Parent();
  return Control == this;
}

// Finds the topmost child at a client position. Windowed controls lie above graphic ones, and
// within a list later entries lie above earlier ones, so both lists are searched from the end.
TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) {
  auto Hit = [&](TControl* C) {
    // The point is made relative to the child. Position (30, 12) in a child at Left 20 and Top 10
    // becomes (10, 2), which is compared with a client rectangle.
    TPoint P(Pos.X - C->FLeft, Pos.Y - C->FTop);
    if (!C->GetClientRect().Contains(P)) return false;
    // At design time disabled and invisible controls can still be hit, and CM_HITTEST is not
    // asked. At run time a control can refuse the point by answering 0 to CM_HITTEST.
    if (C->ComponentState().Contains(csDesigning))
      return C->FVisible || !C->ControlStyle.Contains(csNoDesignVisible);
    return C->FVisible && (C->GetEnabled() || AllowDisabled) &&
           C->Perform(CM_HITTEST, 0, PointToLParam(P)) != 0;
  };
  if (AllowWinControls)
    for (auto It = FWinControls.rbegin(); It != FWinControls.rend(); ++It)
      if (Hit(*It)) return *It;
  for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
    if (Hit(*It)) return *It;
  return nullptr;
}

// Hands the same message to the children in the order of Controls and stops at the first that
// leaves a result other than 0. The count is read at each turn, so a child may change the list.
void TWinControl::Broadcast(TMessage& Message) {
  for (Integer I = 0; I < ControlCount(); ++I) {
    Controls(I)->WindowProc(Message);
    if (Message.Result != 0) return;
  }
}

// Any child that answers with a result other than 0 ends the round for those after it, so handlers
// of these notifications should leave the result at 0.
void TWinControl::NotifyControls(UINT Msg) {
  TMessage M;
  M.Msg = Msg;
  Broadcast(M);
}

void TWinControl::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    // Controls a control makes for itself (csTransient) come back with it.
    if (C->Owner() == Root && !C->ComponentStyle().Contains(csTransient)) Proc(C);
  }
}

void TWinControl::SetChildOrder(TComponent* Child, Integer Order) {
  // Order is an index over both lists, as in Controls. With two graphic controls, Order 3 puts a
  // windowed control at place 1 of its own list. Values out of range are clamped to the ends.
  // FTabList and the stacking of existing windows stay as they are.
  auto* C = dynamic_cast<TControl*>(Child);
  if (!C || C->Parent() != this) return;
  if (auto* W = dynamic_cast<TWinControl*>(C)) {
    auto& L = FWinControls;
    L.erase(std::remove(L.begin(), L.end(), W), L.end());
    Order -= Integer(FControls.size());
    L.insert(L.begin() + std::clamp(Order, 0, Integer(L.size())), W);
  } else {
    auto& L = FControls;
    L.erase(std::remove(L.begin(), L.end(), C), L.end());
    L.insert(L.begin() + std::clamp(Order, 0, Integer(L.size())), C);
  }
}

void TWinControl::Notification(TComponent* AComponent, TOperation Operation) {
  TControl::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------
// Handle
// ---------------------------------------------------------------------------
void TWinControl::CreateParams(TCreateParams& P) {
  // Fills in the values for a plain child window; CreateWnd uses them to make the window.
  // GetClientRect also calls this for a control without a window, so it can run when no window is
  // being created.
  P = TCreateParams();
  P.Caption = FText;
  P.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (UseRightToLeftAlignment()) P.ExStyle |= WS_EX_RIGHT;
  if (UseRightToLeftReading()) P.ExStyle |= WS_EX_RTLREADING;
  // Controls that hold others do not paint over their child windows, and WS_EX_CONTROLPARENT makes
  // dialog navigation go into them.
  if (ControlStyle.Contains(csAcceptsControls)) {
    P.Style |= WS_CLIPCHILDREN;
    P.ExStyle |= WS_EX_CONTROLPARENT;
  }
  // At design time the window stays enabled even if the control is not, so it still gets mouse
  // messages.
  if (!ComponentState().Contains(csDesigning) && !GetEnabled()) P.Style |= WS_DISABLED;
  if (FTabStop) P.Style |= WS_TABSTOP;
  P.X = FLeft;
  P.Y = FTop;
  P.Width = FWidth;
  P.Height = FHeight;
  // GetHandle creates the parent's window if there is none yet, and so on up the chain.
  P.WndParent = FParent ? FParent->GetHandle() : FParentWindow;
  P.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // This is the procedure for default handling, not the one the window runs. CreateWnd keeps it in
  // FDefWndProc and registers ControlWindowProc in its place.
  P.WindowClass.lpfnWndProc = &DefWindowProc;
  P.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams P;
  CreateParams(P);
  // A child window cannot exist without a parent. While the owner is still being read the control
  // may not have its parent yet, so the owner's window serves for the time being. Otherwise this
  // is an error.
  if (!P.WndParent && (P.Style & WS_CHILD)) {
    auto* OwnerW = dynamic_cast<TWinControl*>(Owner());
    if (OwnerW && OwnerW->ComponentState().Contains(csReading))
      P.WndParent = OwnerW->GetHandle();
    else
      throw EInvalidOperation(Format("Control '%s' has no parent window", {GetName()}));
  }
  // Messages the control does not handle itself go here through DefWndProc. For a control built on
  // a system class this is what keeps the native behaviour.
  FDefWndProc = P.WindowClass.lpfnWndProc ? P.WindowClass.lpfnWndProc : &DefWindowProc;
  TWndClass Existing;
  // One window class is registered per class name, by the first control that needs it, and later
  // controls reuse it.
  if (!GetClassInfo(0, P.WinClassName, Existing)) {
    TWndClass C = P.WindowClass;
    C.lpfnWndProc = &ControlWindowProc;
    C.lpszClassName = P.WinClassName;
    if (!RegisterClass(C)) throw EOutOfResources(Format("Cannot register window class %s", {P.WinClassName}));
  }
  CreateWindowHandle(P);
  if (!FHandle) throw EOutOfResources(Format("Error creating window for %s", {GetName().empty() ? ClassName() : GetName()}));
  // The handle is used as the child's control id. WM_MEASUREITEM, WM_DELETEITEM and WM_COMPAREITEM
  // name the child by that id alone, and WMReflect turns it back into a window.
  if ((GetWindowLong(FHandle, GWL_STYLE) & WS_CHILD) && GetWindowLong(FHandle, GWL_ID) == 0)
    SetWindowLong(FHandle, GWL_ID, LONG_PTR(FHandle));
  if (!FSavedText.empty()) FSavedText.clear();
  if (FAutoSize) AdjustSize();
}

void TWinControl::CreateWindowHandle(const TCreateParams& P) {
  detail::GCreatingControl = this;
  HWND H = CreateWindowEx(P.ExStyle, P.WinClassName, P.Caption, P.Style, P.X, P.Y, P.Width, P.Height,
                          P.WndParent, 0, 0, P.Param);
  detail::GCreatingControl = nullptr;
  // FHandle is normally set already by ControlWindowProc during the call. If no message came
  // through there, the window is registered here.
  if (H && FHandle != H) {
    FHandle = H;
    detail::RegisterControlWindow(H, this);
  }
  // A creation that fails halfway may already have bound a handle to the control, so that entry is
  // taken out again.
  if (!H) {
    if (FHandle) detail::UnregisterControlWindow(FHandle);
    FHandle = 0;
  }
}

// Does nothing if the window exists. A new window starts at the top of its siblings, so it is
// moved to the place its list position calls for. The children's anchor rules are then worked out
// again, since the client area now comes from a real window.
void TWinControl::CreateHandle() {
  if (FHandle) return;
  CreateWnd();
  if (FParent) SetWindowPos(FHandle, FParent->PrecedingWindow(this), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (Integer I = 0; I < ControlCount(); ++I) Controls(I)->UpdateAnchorRules();
}

// Later entries of FWinControls lie higher. The window to go beneath is therefore the next later
// sibling that has one. In a list A, B, C where only C has a window, B is put under C. HWND_TOP
// means there is none above.
HWND TWinControl::PrecedingWindow(TWinControl* Control) {
  auto It = std::find(FWinControls.begin(), FWinControls.end(), Control);
  if (It == FWinControls.end()) return HWND_TOP;
  for (++It; It != FWinControls.end(); ++It)
    if ((*It)->FHandle) return (*It)->FHandle;
  return HWND_TOP;
}

// Reading the handle creates the window when needed, and with it the windows of the parents, so it
// can throw whatever CreateWnd throws.
HWND TWinControl::GetHandle() {
  HandleNeeded();
  return FHandle;
}

void TWinControl::HandleNeeded() {
  if (FHandle) return;
  if (FParent) FParent->HandleNeeded();
  CreateHandle();
}

void TWinControl::SetParentWindow(HWND V) {
  // A control with an FParent ignores this call. Moving from one foreign window to another keeps
  // the live window. Every other change destroys it, and UpdateControlState makes a new one if the
  // control is to show.
  if (FParent || FParentWindow == V) return;
  if (FHandle && FParentWindow && V) {
    ::vcl::SetParent(FHandle, V);
    FParentWindow = V;
    return;
  }
  DestroyHandle();
  FParentWindow = V;
  UpdateControlState();
}

void TWinControl::DestroyWnd() {
  FSavedText = FText;
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
  // While the flag is set WMWindowPosChanged ignores what the dying window reports, so the control
  // keeps its position and size for the next window.
  ControlState.Include(csDestroyingHandle);
  HWND H = FHandle;
  DestroyWindow(H);
  ControlState.Exclude(csDestroyingHandle);
  // WMNCDestroy usually clears FHandle during DestroyWindow. This covers a window whose last
  // message did not reach the control.
  if (FHandle == H) {
    detail::UnregisterControlWindow(H);
    FHandle = 0;
  }
  FShowing = false;
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // Children go first, each through its own DestroyWnd, instead of being swept away by Windows
  // together with this window. The list is copied because handlers may change it meanwhile.
  for (TWinControl* W : std::vector<TWinControl*>(FWinControls)) W->DestroyHandle();
  DestroyWnd();
}

void TWinControl::RecreateWnd() {
  if (FHandle) Perform(CM_RECREATEWND);
}

void TWinControl::CMRecreateWnd(TMessage&) {
  // Focus is read before the window goes and given back only if a new window was made at once. A
  // control that is not to show stays without one until its handle is needed.
  bool WasFocused = Focused();
  DestroyHandle();
  UpdateControlState();
  if (WasFocused && FHandle) ::vcl::SetFocus(FHandle);
}

void TWinControl::WMNCDestroy(TMessage& M) {
  // The default handling needs FHandle, so the handle is cleared after it and not before.
  DefaultHandler(M);
  detail::UnregisterControlWindow(FHandle);
  FHandle = 0;
  FShowing = false;
}

void TWinControl::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_SETFOCUS: {
      TCustomForm* F = GetParentForm(this);
      // The form keeps the record of its focused control. If it refuses the change, the message
      // ends here and no focus handling runs.
      if (F && !F->SetFocusedControl(this)) return;
      break;
    }
    case WM_KILLFOCUS:
      // While csFocusing is set the loss of focus belongs to a change under way and is not passed
      // on.
      if (ControlState.Contains(csFocusing)) return;
      break;
    case WM_NCHITTEST:
      TControl::WndProc(M);
      // A window may be transparent to the mouse and still hold a graphic child at that point.
      // Answering HTCLIENT keeps the mouse messages coming here, so they can be handed to the
      // child.
      if (M.Result == HTTRANSPARENT && ControlAtPos(ScreenToClient(LParamToPoint(M.LParam)), false)) M.Result = HTCLIENT;
      return;
    default:
      // Graphic controls have no window, so the mouse messages meant for them arrive here and are
      // offered to them first. The wheel is left out because WMMouseWheel sends it to the focused
      // control.
      if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MOUSELAST && M.Msg != WM_MOUSEWHEEL) {
        if (ComponentState().Contains(csDesigning)) break;
        // A graphic child's handler (a click) may free this control.
        TComponentWatch Self(this);
        if (IsControlMouseMsg(MsgAs<TWMMouse>(M))) {
          // A child that took the message but left result 0 still lets Windows do its default work
          // for this window.
          if (!Self.Gone() && M.Result == 0 && HandleAllocated())
            M.Result = DefWindowProc(FHandle, M.Msg, M.WParam, M.LParam);
          return;
        }
        if (Self.Gone()) return;
      } else if (M.Msg >= WM_KEYFIRST && M.Msg <= WM_KEYLAST) {
        // At design time the form's designer sees keys first and may keep them from the control.
        if (ComponentState().Contains(csDesigning)) {
          TCustomForm* F = GetParentForm(this);
          if (F && F->Designer && F->Designer->IsDesignMsg(this, M)) return;
        }
      }
      break;
  }
  TControl::WndProc(M);
}

bool TWinControl::IsControlMouseMsg(TWMMouse& M) {
  TControl* C = nullptr;
  // While this window has the mouse capture, position does not matter: messages go to the child
  // that asked for the capture, or to this control if none of its children did. Without capture
  // the child under the mouse is looked up.
  if (GetCapture() == FHandle) {
    if (detail::GCaptureControl && detail::GCaptureControl->Parent() == this) C = detail::GCaptureControl;
  } else {
    C = ControlAtPos(TPoint(M.XPos, M.YPos), false);
  }
  if (!C) return false;
  // The child gets the position in its own coordinates. With the mouse at (50, 40) and a child at
  // (30, 35) it sees (20, 5).
  TPoint P(M.XPos - C->FLeft, M.YPos - C->FTop);
  M.Result = C->Perform(M.Msg, WPARAM(M.Keys), PointToLParam(P));
  return true;
}

void TWinControl::DefaultHandler(TMessage& M) {
  if (!FHandle) return TControl::DefaultHandler(M);
  switch (M.Msg) {
    // The text is answered from the control's own copy, not from the window. WM_SETTEXT goes to
    // both so that they stay the same.
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return TControl::DefaultHandler(M);
    case WM_SETTEXT:
      TControl::DefaultHandler(M);
      DefWndProc(M);
      return;
    // Windows asks the parent for a child's colours. The question is sent back to the child window
    // as a CN_ message, and the child's answer is returned.
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      M.Result = SendMessage(HWND(M.LParam), CN_BASE + M.Msg, M.WParam, M.LParam);
      return;
    default:
      DefWndProc(M);
  }
}

void TWinControl::DefWndProc(TMessage& M) {
  M.Result = CallWindowProc(FDefWndProc ? FDefWndProc : &DefWindowProc, FHandle, M.Msg, M.WParam, M.LParam);
}

// The return value says whether a control was found, not whether it did anything with the message.
// Its answer is in M.Result.
bool TWinControl::DoControlMsg(HWND ControlHandle, TMessage& M) {
  TWinControl* C = FindControl(ControlHandle);
  if (!C) return false;
  M.Result = C->Perform(CN_BASE + M.Msg, M.WParam, M.LParam);
  return true;
}

// Windows sends these notifications to the parent of the window they concern. They are turned
// round to that child as CN_ messages. If the sender has no control, or is this window, they go to
// this control's own handlers.
void TWinControl::WMReflect(TMessage& M) {
  HWND From = 0;
  switch (M.Msg) {
    case WM_COMMAND: From = HWND(M.LParam); break;
    case WM_NOTIFY: From = M.LParam ? reinterpret_cast<TNMHdr*>(M.LParam)->hwndFrom : 0; break;
    case WM_DRAWITEM: From = M.LParam ? reinterpret_cast<TDrawItemStruct*>(M.LParam)->hwndItem : 0; break;
    default: break;
  }
  if (M.Msg == WM_MEASUREITEM || M.Msg == WM_DELETEITEM || M.Msg == WM_COMPAREITEM) {
    // These name the child by its control id, which is its handle.
    From = HWND(M.WParam);
  }
  if (From && From != FHandle && DoControlMsg(From, M)) return;
  TControl::Dispatch(M);
}

void TWinControl::WMScrollReflect(TMessage& M) {
  // LParam is 0 when the scroll message comes from this window's own scroll bar, and then it is
  // handled here. Otherwise it names a scroll bar control.
  if (M.LParam && HWND(M.LParam) != FHandle && DoControlMsg(HWND(M.LParam), M)) return;
  TControl::Dispatch(M);
}

// ---------------------------------------------------------------------------
// Showing
// ---------------------------------------------------------------------------
void TWinControl::UpdateShowing() {
  // Show is what the window should be now. At run time that follows FVisible, but not while the
  // control is being read. At design time invisible controls show too, except those with
  // csNoDesignVisible.
  const bool Designing = ComponentState().Contains(csDesigning);
  bool Show = (FVisible && (!Designing || !ControlStyle.Contains(csNoDesignVisible)) &&
               !ControlState.Contains(csReadingState)) ||
              (Designing && !ControlStyle.Contains(csNoDesignVisible));
  if (Show) {
    // This window comes first because the children need it as their parent. The children are then
    // brought up to date before this one is shown, so it does not appear half filled.
    if (!FHandle) CreateHandle();
    for (TWinControl* W : std::vector<TWinControl*>(FWinControls)) W->UpdateShowing();
  }
  if (FHandle && FShowing != Show) {
    // CMShowingChanged reads FShowing, so it is set before the message and put back if a handler
    // throws.
    FShowing = Show;
    try {
      Perform(CM_SHOWINGCHANGED);
    } catch (...) {
      FShowing = !Show;
      throw;
    }
    for (TWinControl* W : std::vector<TWinControl*>(FWinControls)) W->UpdateShowing();
  }
}

// Nothing is done if any parent is not showing, as that parent's UpdateShowing reaches this
// control later. The topmost control must also be a form or sit in a foreign window, or there is
// nothing to show it in.
void TWinControl::UpdateControlState() {
  TWinControl* C = this;
  while (C->FParent) {
    C = C->FParent;
    if (!C->FShowing) return;
  }
  if (Is<TCustomForm>(C) || C->FParentWindow) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
  const UINT Flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(FHandle, 0, 0, 0, 0, 0, Flags | (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChanged(TMessage& M) {
  // Focus moves away before the window is hidden, so a control the user cannot see does not keep
  // the keyboard.
  if (!FVisible && FParent) RemoveFocus(false);
  if (!ComponentState().Contains(csDesigning) || ControlStyle.Contains(csNoDesignVisible)) UpdateControlState();
  (void)M;
}

void TWinControl::CMEnabledChanged(TMessage& M) {
  // Focus leaves before the window is disabled. At design time the window itself stays enabled, as
  // in CreateParams.
  if (!GetEnabled() && FParent) RemoveFocus(false);
  if (HandleAllocated() && !ComponentState().Contains(csDesigning)) EnableWindow(FHandle, GetEnabled());
  TControl::CMEnabledChanged(M);
}

void TWinControl::CMFontChanged(TMessage& M) {
  TControl::CMFontChanged(M);
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& M) {
  FBrush->SetColor(FColor);
  TControl::CMColorChanged(M);
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMShowHintChanged(TMessage&) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }
void TWinControl::CMBiDiModeChanged(TMessage&) {
  // Reading direction is part of the window styles set in CreateParams, so an existing window has
  // to be made again.
  if (HandleAllocated()) RecreateWnd();
  NotifyControls(CM_PARENTBIDIMODECHANGED);
}

void TWinControl::SetCtl3D(bool V) {
  if (FCtl3D == V) return;
  FCtl3D = V;
  // A value set directly ends the link to the parent's value. CMParentCtl3DChanged goes through
  // this same setter and puts the link back afterwards.
  FParentCtl3D = false;
  Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool V) {
  if (FParentCtl3D == V) return;
  FParentCtl3D = V;
  if (FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage&) { NotifyControls(CM_PARENTCTL3DCHANGED); }

void TWinControl::CMParentCtl3DChanged(TMessage&) {
  if (!FParentCtl3D || !FParent) return;
  SetCtl3D(FParent->GetCtl3D());
  FParentCtl3D = true;
}

void TWinControl::CMCursorChanged(TMessage&) {
  // The cursor changes at once when the mouse is over the control.
  if (!FHandle || ComponentState().Contains(csDesigning)) return;
  TPoint P;
  GetCursorPos(P);
  if (WindowFromPoint(P) == FHandle) Perform(WM_SETCURSOR, WPARAM(FHandle), MakeLParam(Word(HTCLIENT), Word(WM_MOUSEMOVE)));
}

void TWinControl::WMSetCursor(TWMSetCursor& M) {
  if (!ComponentState().Contains(csDesigning)) {
    // The cursor of Screen goes before all others, such as an hourglass. Below it come the child
    // under the mouse, then this control's own cursor, and the arrow if both are crDefault.
    if (Screen && Screen->GetCursor() != crDefault) {
      ::vcl::SetCursor(Screen->GetCursors(Screen->GetCursor()));
      M.Result = 1;
      return;
    }
    if (M.CursorWnd == FHandle && M.HitTest == HTCLIENT) {
      TPoint P;
      GetCursorPos(P);
      TControl* C = ControlAtPos(ScreenToClient(P), false);
      TCursor Cur = C ? C->GetCursor() : crDefault;
      if (Cur == crDefault) Cur = FCursor;
      if (Cur == crDefault) Cur = crArrow;
      if (Screen) ::vcl::SetCursor(Screen->GetCursors(Cur));
      M.Result = 1;
      return;
    }
  }
  DefaultHandler(reinterpret_cast<TMessage&>(M));
}

void TWinControl::SetParentBackground(bool V) {
  if (GetParentBackground() == V) return;
  if (V)
    ControlStyle.Include(csParentBackground);
  else
    ControlStyle.Exclude(csParentBackground);
  Invalidate();
}

void TWinControl::SetBorderWidth(TBorderWidth V) {
  if (FBorderWidth == V) return;
  // The border lies inside the client area, where AdjustClientRect takes it off, so a realign is
  // enough and the window need not be made again.
  FBorderWidth = V;
  Perform(CM_BORDERCHANGED);
  Realign();
  Invalidate();
}

// Bevels take their room from the non-client area. A new window makes Windows ask for it again
// through WM_NCCALCSIZE. The other bevel setters do the same.
void TWinControl::SetBevelKind(TBevelKind V) {
  if (FBevelKind == V) return;
  FBevelKind = V;
  RecreateWnd();
}
void TWinControl::SetBevelInner(TBevelCut V) {
  if (FBevelInner == V) return;
  FBevelInner = V;
  RecreateWnd();
}
void TWinControl::SetBevelOuter(TBevelCut V) {
  if (FBevelOuter == V) return;
  FBevelOuter = V;
  RecreateWnd();
}
void TWinControl::SetBevelEdges(TBevelEdges V) {
  if (FBevelEdges == V) return;
  FBevelEdges = V;
  RecreateWnd();
}
void TWinControl::SetBevelWidth(TBevelWidth V) {
  if (FBevelWidth == V) return;
  FBevelWidth = V;
  RecreateWnd();
}

void TWinControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  // A control sits either in an FParent or in a foreign window, not in both, so the foreign one is
  // given up first.
  if (!FParent && FParentWindow && AParent) SetParentWindow(0);
  // A top-level window (a form being docked) becomes a child window: its
  // window is made again with the child's styles.
  if (!FParent && AParent && FHandle) DestroyHandle();
  TControl::SetParent(AParent);
  // A form leaving its parent shows as a window of its own again.
  if (!AParent) UpdateControlState();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // The tab order read from the stream is applied only now, when the siblings it counts are there.
  // A value of -1 means none was read.
  if (FLoadedTabOrder >= 0) UpdateTabOrder(FLoadedTabOrder);
  FLoadedTabOrder = -1;
  Realign();
}

void TWinControl::ChangeScale(Integer M, Integer D) {
  // Each scaled child would ask for a new alignment. They are held back here and done once by
  // EnableAlign, after this control has been scaled too.
  DisableAlign();
  for (Integer I = 0; I < ControlCount(); ++I) Controls(I)->ChangeScale(M, D);
  TControl::ChangeScale(M, D);
  EnableAlign();
}

// ---------------------------------------------------------------------------
// Geometry and alignment
// ---------------------------------------------------------------------------
void TWinControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // An automatically sized control goes on even with unchanged bounds, since CheckNewSize may find
  // another size for it. CheckNewSize can change the size or refuse it, which is why the
  // comparison is made again after it.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight && !FAutoSize) return;
  if (!CheckNewSize(AWidth, AHeight)) return;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // With a window the fields are not set here: SetWindowPos leads to WMWindowPosChanged, which
  // reads back what Windows really did. An iconic window has no useful size, so the values go
  // straight to the fields.
  if (FHandle && !IsIconic(FHandle)) {
    // The resize handling (OnResize here or in a child) may free this
    // control (closing its form).
    TComponentWatch Watch(this);
    ::vcl::SetWindowPos(FHandle, 0, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (Watch.Gone()) return;
  } else {
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
  }
  UpdateAnchorRules();
  RequestAlign();
}

TRect TWinControl::GetClientRect() {
  if (FHandle) {
    TRect R;
    ::vcl::GetClientRect(FHandle, R);
    return R;
  }
  // Without a window the client size is worked out from the styles the window would have. A width
  // of 100 with insets of 2 on each side gives 96, and the result is never negative.
  TCreateParams P;
  CreateParams(P);
  TRect I = NonClientInsets(P.Style, P.ExStyle);
  return TRect(0, 0, std::max(0, FWidth - I.Left - I.Right), std::max(0, FHeight - I.Top - I.Bottom));
}

TPoint TWinControl::ClientOrigin() {
  TPoint P;
  ::vcl::ClientToScreen(GetHandle(), P);
  return P;
}

void TWinControl::WMWindowPosChanged(TMessage& M) {
  if (!ControlState.Contains(csDestroyingHandle) && FHandle) {
    // The fields follow the real window. A child's position is turned from screen to parent
    // coordinates: a left edge at 130 on the screen in a parent whose client area starts at 100
    // gives FLeft 30.
    TRect R;
    ::vcl::GetWindowRect(FHandle, R);
    if (GetWindowLong(FHandle, GWL_STYLE) & WS_CHILD) {
      HWND P = ::vcl::GetParent(FHandle);
      TPoint TL = R.TopLeft();
      ::vcl::ScreenToClient(P, TL);
      R = Bounds(TL.X, TL.Y, R.Width(), R.Height());
    }
    FLeft = R.Left;
    FTop = R.Top;
    FWidth = R.Width();
    FHeight = R.Height();
    UpdateAnchorRules();
  }
  TControl::WMWindowPosChanged(M);
}

void TWinControl::WMSize(TWMSize& M) {
  DefaultHandler(reinterpret_cast<TMessage&>(M));
  // A child's OnResize may free this control (closing its form).
  TComponentWatch Watch(this);
  // The children are aligned before Resize is called, so an OnResize handler finds them in their
  // new places.
  Realign();
  if (Watch.Gone()) return;
  if (!ComponentState().Contains(csLoading)) Resize();
}

void TWinControl::WMMove(TWMMove& M) { DefaultHandler(reinterpret_cast<TMessage&>(M)); }

void TWinControl::ScrollBy(Integer DeltaX, Integer DeltaY) {
  DisableAlign();
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    C->FAnchorMove = true;
    C->SetBounds(C->FLeft + DeltaX, C->FTop + DeltaY, C->FWidth, C->FHeight);
    C->FAnchorMove = false;
  }
  // The moves may have asked for an alignment, which would undo the shift. The request is dropped
  // before EnableAlign can act on it.
  ControlState.Exclude(csAlignmentNeeded);
  EnableAlign();
  Invalidate();
}

void TWinControl::DisableAlign() { ++FAlignLevel; }

// Calls nest: after two DisableAlign calls the first EnableAlign does nothing but count down, and
// the second does the alignment that was asked for meanwhile.
void TWinControl::EnableAlign() {
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && ControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* AControl) {
  // Without a window nothing is aligned. If alignment is held back, csAlignmentNeeded remembers
  // the request without remembering for which control, and EnableAlign then aligns all.
  if (!FHandle || ComponentState().Contains(csDestroying)) return;
  if (FAlignLevel != 0) {
    ControlState.Include(csAlignmentNeeded);
    return;
  }
  // Moving the children makes them ask for alignment again. The raised level stops these calls
  // from starting another pass inside this one.
  DisableAlign();
  if (FDockSite && FUseDockManager && FDockManager) FDockManager->ResetBounds(false);
  TRect R = GetClientRect();
  {
    // An aligned control's OnResize may free this one (closing its form).
    TComponentWatch Watch(this);
    AlignControls(AControl, R);
    // If this control is gone, its level and flags must not be touched any more.
    if (Watch.Gone()) return;
  }
  ControlState.Exclude(csAlignmentNeeded);
  --FAlignLevel;
  if (ControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::AdjustClientRect(TRect& Rect) { InflateRect(Rect, -FBorderWidth, -FBorderWidth); }

// Bevels live in the non-client area, outside the client rectangle.
Integer TWinControl::BevelExtent() const {
  if (FBevelKind == bkNone) return 0;
  // With FBevelWidth 2 and both cuts set, bkTile takes 4 pixels at an edge. bkFlat and bkSoft draw
  // a single bevel and take 2.
  Integer E = (FBevelInner != bvNone ? FBevelWidth : 0) + (FBevelOuter != bvNone ? FBevelWidth : 0);
  return FBevelKind == bkFlat || FBevelKind == bkSoft ? std::min(E, FBevelWidth) : E;
}

void TWinControl::WMNCCalcSize(TMessage& M) {
  DefaultHandler(M);
  Integer E = BevelExtent();
  auto* P = reinterpret_cast<TNCCalcSizeParams*>(M.LParam);
  if (!E || !P) return;
  // After the default handling the first rectangle is the client area without the standard frame.
  // Only edges that have a bevel are moved in: 0 to 100 with an extent of 4 on left and right
  // becomes 4 to 96. The area may shrink to nothing but not turn inside out.
  TRect& R = P->rgrc[0];
  if (FBevelEdges.Contains(beLeft)) R.Left += E;
  if (FBevelEdges.Contains(beTop)) R.Top += E;
  if (FBevelEdges.Contains(beRight)) R.Right -= E;
  if (FBevelEdges.Contains(beBottom)) R.Bottom -= E;
  R.Right = std::max(R.Left, R.Right);
  R.Bottom = std::max(R.Top, R.Bottom);
}

void TWinControl::WMNCPaint(TMessage& M) {
  DefaultHandler(M);
  if (!BevelExtent() || !FHandle) return;
  HDC DC = GetWindowDC(FHandle);
  if (TDeviceContext* D = TDeviceContext::FromHandle(DC)) {
    TRect Client;
    ::vcl::GetClientRect(FHandle, Client);
    TPoint CO;
    ::vcl::ClientToScreen(FHandle, CO);
    TRect WR;
    ::vcl::GetWindowRect(FHandle, WR);
    // The drawing surface starts at the window's corner, not at the client area, so the client
    // rectangle is shifted by the distance between the two. Cutting it out keeps the bevel from
    // painting over the contents.
    OffsetRect(Client, CO.X - WR.Left, CO.Y - WR.Top);
    D->ExcludeClipRect(Client);
    DrawBevel(*D);
  }
  ReleaseDC(FHandle, DC);
}

void TWinControl::DrawBevel(TDeviceContext& D) {
  if (!BevelExtent()) return;
  TRect R(0, 0, FWidth, FHeight);
  {
    auto Line = [&](const TRect& L, TColor C) {
      TBrushData B;
      B.Color = ColorToRGB(C);
      D.FillRect(L, B);
    };
    // Draws one ring of lines for each pixel of bevel width and returns the box left inside. The
    // box moves in only at edges that are drawn, so it matches the room WMNCCalcSize took. Raised
    // and lowered cuts differ in which side is light.
    auto Edge = [&](TRect Box, TBevelCut Cut) {
      if (Cut == bvNone) return Box;
      TColor TL = Cut == bvRaised ? clBtnHighlight : clBtnShadow;
      TColor BR = Cut == bvRaised ? clBtnShadow : clBtnHighlight;
      if (Cut == bvSpace) TL = BR = clBtnFace;
      for (Integer I = 0; I < FBevelWidth; ++I) {
        if (FBevelEdges.Contains(beLeft)) Line(TRect(Box.Left, Box.Top, Box.Left + 1, Box.Bottom), TL);
        if (FBevelEdges.Contains(beTop)) Line(TRect(Box.Left, Box.Top, Box.Right, Box.Top + 1), TL);
        if (FBevelEdges.Contains(beRight)) Line(TRect(Box.Right - 1, Box.Top, Box.Right, Box.Bottom), BR);
        if (FBevelEdges.Contains(beBottom)) Line(TRect(Box.Left, Box.Bottom - 1, Box.Right, Box.Bottom), BR);
        if (FBevelEdges.Contains(beLeft)) ++Box.Left;
        if (FBevelEdges.Contains(beTop)) ++Box.Top;
        if (FBevelEdges.Contains(beRight)) --Box.Right;
        if (FBevelEdges.Contains(beBottom)) --Box.Bottom;
      }
      return Box;
    };
    R = Edge(R, FBevelOuter);
    // Only bkTile has a second bevel, drawn inside the box the outer one left.
    if (FBevelKind == bkTile) Edge(R, FBevelInner);
  }
}

bool TWinControl::CustomAlignInsertBefore(TControl* C1, TControl* C2) {
  if (OnAlignInsertBefore) return OnAlignInsertBefore(this, C1, C2);
  return false;
}

void TWinControl::CustomAlignPosition(TControl* Control, Integer& NewLeft, Integer& NewTop, Integer& NewWidth,
                                      Integer& NewHeight, TRect& AlignRect) {
  // The handler may change the position, the size and the space left for the controls after it.
  // Without a handler the control stays where it is.
  if (OnAlignPosition) OnAlignPosition(this, Control, NewLeft, NewTop, NewWidth, NewHeight, AlignRect);
}

namespace {
// Tells whether C1 is to be placed before C2, which puts it nearer to the edge. On a tie alTop and
// alLeft leave the earlier one in front, while alRight puts C1 first. alClient has no order.
bool InsertBefore(TWinControl* Self, TControl* C1, TControl* C2, TAlign A,
                  bool (TWinControl::*Custom)(TControl*, TControl*)) {
  switch (A) {
    case alTop: return C1->Top() < C2->Top();
    case alBottom: {
      // The lower bottom edge goes lower; on a tie (a control of no height
      // beside one that ends where it starts) the larger Top does, so
      // controls stack in the order their Tops were given.
      const Integer B1 = C1->Top() + C1->Height(), B2 = C2->Top() + C2->Height();
      return B1 != B2 ? B1 > B2 : C1->Top() >= C2->Top();
    }
    case alLeft: return C1->Left() < C2->Left();
    case alRight: return C1->Left() + C1->Width() >= C2->Left() + C2->Width();
    case alCustom: return (Self->*Custom)(C1, C2);
    default: return false;
  }
}
}  // namespace

void TWinControl::DoPosition(TControl* C, TAlign A, TRect& R) {
  // Anchors matter for unaligned controls and for aligned ones whose anchors differ from those
  // their alignment implies. An original parent size of 0 means there is nothing to measure from,
  // and the step is skipped.
  if (A == alNone || C->FAnchors != AnchorAlign[A]) {
    if (C->FOriginalParentSize.X != 0 && C->FOriginalParentSize.Y != 0) {
      Integer NL = C->FLeft, NT = C->FTop, NW = C->FWidth, NH = C->FHeight;
      TPoint PS = GetClientRect().BottomRight();
      const TPoint& OS = C->FOriginalParentSize;
      const TPoint& AR = C->FAnchorRules;
      if (C->FAnchors.Contains(akRight)) {
        // FAnchorRules holds the width if both sides are anchored, and the left edge if only the
        // right is. When a parent grows from 200 to 260, a width of 80 becomes 140, or a left edge
        // of 80 moves to 140.
        if (C->FAnchors.Contains(akLeft))
          NW = PS.X - OS.X + AR.X;
        else
          NL = PS.X - OS.X + AR.X;
      } else if (!C->FAnchors.Contains(akLeft)) {
        // With neither side anchored the centre keeps its share of the parent. A centre at 100 of
        // 200 moves to 150 of 300, so a control 40 wide gets Left 130. The product is taken in 64
        // bits so that it cannot overflow.
        NL = Integer(Int64(AR.X) * PS.X / OS.X) - NW / 2;
      }
      if (C->FAnchors.Contains(akBottom)) {
        if (C->FAnchors.Contains(akTop))
          NH = PS.Y - OS.Y + AR.Y;
        else
          NT = PS.Y - OS.Y + AR.Y;
      } else if (!C->FAnchors.Contains(akTop)) {
        NT = Integer(Int64(AR.Y) * PS.Y / OS.Y) - NH / 2;
      }
      // The control's OnResize may free it, or this control.
      TComponentWatch Watch(C);
      C->FAnchorMove = true;
      C->SetBounds(NL, NT, NW, NH);
      if (Watch.Gone()) return;
      C->FAnchorMove = false;
    }
    if (A == alNone) return;
  }
  // R is the space still free. A control keeps its own size across the direction it is stacked in
  // and fills the other one. If R has turned negative its own size is used.
  Integer NW = R.Right - R.Left;
  if (NW < 0 || A == alLeft || A == alRight || A == alCustom) NW = C->FWidth;
  Integer NH = R.Bottom - R.Top;
  if (NH < 0 || A == alTop || A == alBottom || A == alCustom) NH = C->FHeight;
  Integer NL = R.Left, NT = R.Top;
  // Each control cuts its strip off R for those that follow. In a space from 0 to 100 a bottom
  // control 20 high sets R.Bottom to 80 and gets Top 80. A client control leaves R as it is.
  switch (A) {
    case alTop: R.Top += NH; break;
    case alBottom: R.Bottom -= NH; NT = R.Bottom; break;
    case alLeft: R.Left += NW; break;
    case alRight: R.Right -= NW; NL = R.Right; break;
    case alCustom:
      NL = C->FLeft;
      NT = C->FTop;
      CustomAlignPosition(C, NL, NT, NW, NH, R);
      break;
    default: break;
  }
  // The control's OnResize may free it, or this control.
  TComponentWatch Watch(C);
  C->FAnchorMove = true;
  C->SetBounds(NL, NT, NW, NH);
  if (Watch.Gone()) return;
  C->FAnchorMove = false;
  // Constraints may have refused the size: give the difference back.
  if (C->FWidth != NW || C->FHeight != NH) {
    switch (A) {
      case alTop: R.Top -= NH - C->FHeight; break;
      case alBottom: R.Bottom += NH - C->FHeight; break;
      case alLeft: R.Left -= NW - C->FWidth; break;
      case alRight: R.Right += NW - C->FWidth; break;
      case alClient:
        R.Right += NW - C->FWidth;
        R.Bottom += NH - C->FHeight;
        break;
      default: break;
    }
  }
}

void TWinControl::DoAlign(TControl* AControl, TAlign A, TRect& R) {
  std::vector<TControl*> List;
  // Invisible controls take no space at run time. Unaligned ones are listed all the same, since
  // their anchors must follow the parent even while they are hidden.
  auto Eligible = [&](TControl* C) {
    if (C->FAlign != A) return false;
    if (A == alNone || C->FVisible) return true;
    if (C->ControlStyle.Contains(csAcceptsControls) && C->ControlStyle.Contains(csNoDesignVisible)) return true;
    return C->ComponentState().Contains(csDesigning) && !C->ControlStyle.Contains(csNoDesignVisible);
  };
  // The control that caused the alignment is listed first, so for top and left it goes ahead of
  // another at the same position.
  if (AControl && AControl->Parent() == this && Eligible(AControl)) List.push_back(AControl);
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (C == AControl || !Eligible(C)) continue;
    // Unaligned controls keep their order: no place to look for.
    if (A == alNone) {
      List.push_back(C);
      continue;
    }
    // Insertion into a sorted list. If AControl has Top 20 and two others have 0 and 20, the order
    // becomes 0, AControl, 20.
    size_t J = 0;
    while (J < List.size() && !InsertBefore(this, C, List[J], A, &TWinControl::CustomAlignInsertBefore)) ++J;
    List.insert(List.begin() + J, C);
  }
  // An OnResize of one of them may free others, or this control (closing
  // its form): the alignment stops there.
  if (List.empty()) return;
  // The first watch is for this control and the one at I + 1 belongs to List[I]. A freed child is
  // passed over, but once this control is gone nothing here may be touched.
  std::vector<std::unique_ptr<TComponentWatch>> Watches;
  Watches.reserve(List.size() + 1);
  Watches.push_back(std::make_unique<TComponentWatch>(this));
  for (TControl* C : List) Watches.push_back(std::make_unique<TComponentWatch>(C));
  for (size_t I = 0; I < List.size(); ++I) {
    if (Watches[0]->Gone()) return;
    if (!Watches[I + 1]->Gone()) DoPosition(List[I], A, R);
  }
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  AdjustClientRect(Rect);
  // An aligned control's OnResize may free this one (closing its form).
  // AControl, the control being aligned, may be the one that goes.
  TComponentWatch Watch(this), Aligned(AControl);
  // The order decides who gets the corners. In an area of 100 by 100 a top control 20 high takes
  // the full width, a left one 30 wide the 80 below it, and the client control the remaining 70 by
  // 80. Unaligned controls come last.
  for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone}) {
    DoAlign(Aligned.Gone() ? nullptr : AControl, A, Rect);
    if (Watch.Gone()) return;
  }
  // Sizing the control to its contents makes sense only when the children have their final places.
  ControlsAligned();
  if (FShowing && FAutoSize) AdjustSize();
}

bool TWinControl::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  // Works out the size that just holds the visible children. Without any the proposed size stays
  // as it is.
  bool Any = false;
  Integer MaxR = 0, MaxB = 0, MinL = MaxInt, MinT = MaxInt;
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (!C->FVisible && !C->ComponentState().Contains(csDesigning)) continue;
    Any = true;
    MinL = std::min(MinL, C->FLeft);
    MinT = std::min(MinT, C->FTop);
    MaxR = std::max(MaxR, C->FLeft + C->FWidth);
    MaxB = std::max(MaxB, C->FTop + C->FHeight);
  }
  if (!Any) return true;
  TRect Client = GetClientRect();
  TRect Adjusted = Client;
  AdjustClientRect(Adjusted);
  // The part of the width the children cannot use: the frame outside the client area and the
  // border inside it. With a width of 110, a client width of 100 and a border of 5 this is 20.
  // Children reaching from 5 to 65 need 60 more, so NewWidth is 80.
  Integer FrameW = FWidth - Client.Width() + (Client.Width() - Adjusted.Width());
  Integer FrameH = FHeight - Client.Height() + (Client.Height() - Adjusted.Height());
  NewWidth = FrameW + (MaxR - std::min(MinL, Adjusted.Left));
  NewHeight = FrameH + (MaxB - std::min(MinT, Adjusted.Top));
  return true;
}

void TWinControl::AdjustSize() {
  if (ComponentState().Contains(csLoading)) return;
  if (!FHandle) return TControl::AdjustSize();
  ::vcl::SetWindowPos(FHandle, 0, 0, 0, FWidth, FHeight, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOZORDER);
  RequestAlign();
}

void TWinControl::WMWindowPosChanging(TMessage& M) {
  // Every size change of the window passes here before it happens, also those made by Windows or
  // the user. Writing to the structure changes what Windows will do. If the size is refused the
  // move still goes on, but with the present size.
  auto* WP = reinterpret_cast<TWindowPos*>(M.LParam);
  if (WP && !ComponentState().Contains(csReading) && !ComponentState().Contains(csDestroying) &&
      !(WP->flags & SWP_NOSIZE)) {
    Integer W = WP->cx, H = WP->cy;
    if (CheckNewSize(W, H)) {
      WP->cx = W;
      WP->cy = H;
    } else {
      WP->flags |= SWP_NOSIZE;
      WP->cx = FWidth;
      WP->cy = FHeight;
    }
  }
  DefaultHandler(M);
}

// ---------------------------------------------------------------------------
// Focus
// ---------------------------------------------------------------------------
bool TWinControl::CanFocus() {
  // Each control from this one up to the form must be visible and enabled. The form itself is not
  // tested, and a control without a form cannot take focus.
  TCustomForm* F = GetParentForm(this);
  if (!F) return false;
  for (TWinControl* C = this; C && C != F; C = C->FParent)
    if (!(C->FVisible && C->GetEnabled())) return false;
  return true;
}

bool TWinControl::Focused() { return FHandle && ::vcl::GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  // The form does the work when there is one, since it records which control is active. A control
  // in a foreign window sets the focus directly.
  TCustomForm* F = GetParentForm(this);
  if (F)
    F->FocusControl(this);
  else if (FParentWindow)
    ::vcl::SetFocus(GetHandle());
  else
    ValidParentForm(this);
}

TTabOrder TWinControl::GetTabOrder() const {
  if (!FParent) return -1;
  auto& L = FParent->FTabList;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : TTabOrder(It - L.begin());
}

void TWinControl::SetTabOrder(TTabOrder V) {
  // While loading, the siblings are not all there and the number would be cut down to those
  // present. It is kept for Loaded.
  if (ComponentState().Contains(csLoading)) {
    FLoadedTabOrder = V;
    return;
  }
  UpdateTabOrder(V);
}

void TWinControl::UpdateTabOrder(TTabOrder V) {
  if (!FParent) return;
  auto& L = FParent->FTabList;
  auto It = std::find(L.begin(), L.end(), this);
  if (It == L.end()) return;
  Integer Count = Integer(L.size());
  Integer Cur = Integer(It - L.begin());
  // A value out of range means the last place.
  if (V < 0 || V >= Count) V = TTabOrder(Count - 1);
  if (V == Cur) return;
  // V is the final place, counted after the removal. Moving A to 2 in A, B, C, D first leaves B,
  // C, D and then gives B, C, A, D.
  L.erase(It);
  L.insert(L.begin() + V, this);
}

void TWinControl::SetTabStop(bool V) {
  if (FTabStop == V) return;
  FTabStop = V;
  // The style of the live window is changed in place, so the window need not be made again for it.
  if (FHandle) {
    LONG_PTR S = GetWindowLong(FHandle, GWL_STYLE);
    SetWindowLong(FHandle, GWL_STYLE, V ? (S | WS_TABSTOP) : (S & ~LONG_PTR(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED);
}

// Each container is followed at once by its own children, so the result is the order in which Tab
// walks through nested controls.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* C : FTabList) {
    List.push_back(C);
    C->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* Cur, bool GoForward, bool CheckTabStop, bool CheckParent) {
  std::vector<TWinControl*> List;
  GetTabOrderList(List);
  if (List.empty()) return nullptr;
  auto It = std::find(List.begin(), List.end(), Cur);
  // If Cur is not in the list, the start is chosen so that the first step lands on an end. With
  // three controls, going forward starts at 2 and steps to 0, and going backward starts at 0 and
  // steps to 2.
  Integer Start = It == List.end() ? (GoForward ? Integer(List.size()) - 1 : 0) : Integer(It - List.begin());
  Integer I = Start;
  // Goes round the list once and tests the starting control last, so Cur itself may be returned if
  // nothing else fits. Null means no control passed the tests.
  do {
    if (GoForward) {
      if (++I == Integer(List.size())) I = 0;
    } else {
      if (I == 0) I = Integer(List.size());
      --I;
    }
    TWinControl* C = List[size_t(I)];
    if (C->CanFocus() && (!CheckTabStop || C->FTabStop) && (!CheckParent || C->FParent == this)) return C;
  } while (I != Start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* Cur, bool GoForward, bool CheckTabStop) {
  // When tab stops are not asked for, the search keeps to direct children of this control.
  TWinControl* C = FindNextControl(Cur, GoForward, CheckTabStop, !CheckTabStop);
  if (C) C->SetFocus();
}

void TWinControl::SelectFirst() {
  TCustomForm* F = GetParentForm(this);
  if (!F) return;
  // A control with a tab stop is preferred. If there is none, any control that can take focus will
  // do.
  TWinControl* C = FindNextControl(nullptr, true, true, false);
  if (!C) C = FindNextControl(nullptr, true, false, false);
  if (C) C->SetFocus();
}

void TWinControl::RemoveFocus(bool Removing) {
  TCustomForm* F = GetParentForm(this);
  if (F) F->DefocusControl(this, Removing);
}

void TWinControl::WMSetFocus(TWMSetFocus& M) { DefaultHandler(reinterpret_cast<TMessage&>(M)); }
void TWinControl::WMKillFocus(TWMKillFocus& M) { DefaultHandler(reinterpret_cast<TMessage&>(M)); }

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------
void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

// Empty here, as OnKeyPress is called from DoKeyPressEvent with the whole character. Descendants
// override this one to see the single bytes.
void TWinControl::KeyPress(Char&) {}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

bool TWinControl::DoKeyDown(TWMKey& M) {
  TCustomForm* F = GetParentForm(this);
  // With KeyPreview on, the form sees the key first and may keep it. When the form itself is the
  // control, the comparison with this ends the recursion.
  if (F && static_cast<TWinControl*>(F) != this && F->GetKeyPreview() &&
      static_cast<TWinControl*>(F)->DoKeyDown(M))
    return true;
  if (!ControlStyle.Contains(csNoStdEvents)) {
    TShiftState Shift = KeyDataToShiftState(M.KeyData);
    KeyDown(M.CharCode, Shift);
    // A handler takes a key by setting it to 0. The result is true if the key is used up and must
    // not go to the default handling.
    if (M.CharCode == 0) return true;
  }
  return false;
}

// Here true means the key goes on, the opposite of DoKeyDown. The form with KeyPreview may change
// the key before the control's own handler sees it, or stop it by setting it to 0.
bool TWinControl::DoKeyPressEvent(char32_t& Key) {
  TCustomForm* F = GetParentForm(this);
  if (F && static_cast<TWinControl*>(F) != this && F->GetKeyPreview() &&
      !static_cast<TWinControl*>(F)->DoKeyPressEvent(Key))
    return false;
  if (!ControlStyle.Contains(csNoStdEvents) && OnKeyPress) OnKeyPress(this, Key);
  return Key != 0;
}

bool TWinControl::DoKeyPress(TWMKey& M) {
  if (!ControlStyle.Contains(csNoStdEvents)) {
    Char C = Char(M.CharCode);
    KeyPress(C);
    // KeyPress may replace the byte, and the default handling then gets the new one.
    M.CharCode = Word(Byte(C));
    if (C == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyUp(TWMKey& M) {
  TCustomForm* F = GetParentForm(this);
  if (F && static_cast<TWinControl*>(F) != this && F->GetKeyPreview() &&
      static_cast<TWinControl*>(F)->DoKeyUp(M))
    return true;
  if (!ControlStyle.Contains(csNoStdEvents)) {
    TShiftState Shift = KeyDataToShiftState(M.KeyData);
    KeyUp(M.CharCode, Shift);
    if (M.CharCode == 0) return true;
  }
  return false;
}

// A key handler may free its own control (closing its form), whatever key
// it leaves: the control's window then is gone, and nothing is handed on.
// (Without a window at the start there is nothing to look at.)
namespace {
// Compares the pointer without using it, so it can be asked about a control that has been freed.
bool StillControlOf(HWND Wnd, const TWinControl* C) { return !Wnd || FindControl(Wnd) == C; }
}  // namespace

void TWinControl::WMKeyDown(TWMKey& M) {
  // The handle is copied first, because FHandle cannot be read once a handler has freed the
  // control.
  const HWND Own = FHandle;
  if (!DoKeyDown(M) && StillControlOf(Own, this)) DefaultHandler(reinterpret_cast<TMessage&>(M));
}

void TWinControl::WMKeyUp(TWMKey& M) {
  const HWND Own = FHandle;
  if (!DoKeyUp(M) && StillControlOf(Own, this)) DefaultHandler(reinterpret_cast<TMessage&>(M));
}

// A character of several bytes arrives one WM_CHAR per byte: the bytes are
// held until it is whole, the key events see it once as a code point, and
// the character they leave goes on byte by byte to the control's own key
// handling.
void TWinControl::WMChar(TWMKey& M) {
  String Typed;
  // Returns false until the last byte of a character has come. For a character of two bytes the
  // first message ends here and the second does the work for both.
  if (!TakeTypedChar(FTypedBytes, Char(Byte(M.CharCode)), Typed)) return;
  char32_t Key = TypedCharCode(Typed);
  const HWND Own = FHandle;
  if (!Key || !DoKeyPressEvent(Key) || !StillControlOf(Own, this)) return;
  // OnKeyPress may have put another character in Key, so the bytes are made from it and not from
  // those that were typed.
  const String Bytes = TypedCharText(Key);
  for (Char C : Bytes) {
    M.CharCode = Word(Byte(C));
    M.Result = 0;
    const bool Taken = DoKeyPress(M);
    if (!StillControlOf(Own, this)) return;
    if (!Taken) DefaultHandler(reinterpret_cast<TMessage&>(M));
    // The default handling can also run code that frees the control, so the test is repeated
    // before the next byte.
    if (!StillControlOf(Own, this)) return;
  }
}

bool TWinControl::IsMenuKey(TWMKey& M) {
  if (ComponentState().Contains(csDesigning)) return false;
  // Popup menus are asked from this control outward, so the nearest one wins. The form comes after
  // them.
  for (TControl* C = this; C; C = C->Parent())
    if (C->FPopupMenu && ControlHooks().PopupMenuShortCut && ControlHooks().PopupMenuShortCut(C->FPopupMenu, M))
      return true;
  TCustomForm* F = GetParentForm(this);
  return F && F->IsShortCut(M);
}

void TWinControl::CNKeyDown(TWMKey& M) {
  // A result of 1 tells the sender that the key is used up, and each early return below leaves it
  // so. Reaching the end sets 0, and the key goes on as an ordinary key message.
  M.Result = 1;
  if (IsMenuKey(M)) return;
  if (!ComponentState().Contains(csDesigning)) {
    if (Perform(CM_CHILDKEY, M.CharCode, LPARAM(this)) != 0) return;
    Integer Mask = 0;
    switch (M.CharCode) {
      case VK_TAB: Mask = DLGC_WANTTAB; break;
      case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: Mask = DLGC_WANTARROWS; break;
      case VK_RETURN: case VK_EXECUTE: case VK_ESCAPE: case VK_CANCEL: Mask = DLGC_WANTALLKEYS; break;
      default: break;
    }
    // The form gets Tab, the arrows, Enter and Escape as dialog keys unless the control claims
    // them. A control that answers WM_GETDLGCODE with DLGC_WANTTAB keeps Tab for itself, but not
    // the arrows.
    if (Mask && Perform(CM_WANTSPECIALKEY, M.CharCode, M.KeyData) == 0 &&
        (Perform(WM_GETDLGCODE) & Mask) == 0) {
      TCustomForm* F = GetParentForm(this);
      if (F && F->Perform(CM_DIALOGKEY, M.CharCode, M.KeyData) != 0) return;
    }
  }
  M.Result = 0;
}

void TWinControl::CNSysKeyDown(TWMKey& M) {
  M.Result = 1;
  if (IsMenuKey(M)) return;
  // F10 opens the form's menu bar.
  if (M.CharCode == VK_F10 && !ComponentState().Contains(csDesigning) && GetKeyState(VK_SHIFT) >= 0 &&
      GetKeyState(VK_CONTROL) >= 0) {
    TCustomForm* F = GetParentForm(this);
    if (F && F->Perform(WM_SYSCOMMAND, SC_KEYMENU, 0) != 0) return;
  }
  M.Result = 0;
}

void TWinControl::CNChar(TWMKey& M) {
  if (ComponentState().Contains(csDesigning)) return;
  M.Result = 1;
  // A control that wants characters, such as an edit field, gets them as typing. For others the
  // form is asked first, so a letter can act as an accelerator.
  if ((Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0) {
    TCustomForm* F = GetParentForm(this);
    if (F && F->Perform(CM_DIALOGCHAR, M.CharCode, M.KeyData) != 0) return;
  }
  M.Result = 0;
}

void TWinControl::CNSysChar(TWMKey& M) {
  // Alt and Space is left to Windows, which opens the window's system menu with it.
  if (ComponentState().Contains(csDesigning) || M.CharCode == VK_SPACE) return;
  TCustomForm* F = GetParentForm(this);
  if (!F) return;
  M.Result = F->Perform(CM_DIALOGCHAR, M.CharCode, M.KeyData);
  // Alt + a letter no control took: the menu bar's accelerators.
  if (M.Result == 0) M.Result = F->Perform(WM_SYSCOMMAND, SC_KEYMENU, LPARAM(M.CharCode));
}

// Passes the key up from parent to parent, so that any container on the way can take it by
// overriding this. At the top the result stays as it was.
void TWinControl::CMChildKey(TMessage& M) {
  if (FParent) M.Result = FParent->Perform(CM_CHILDKEY, M.WParam, M.LParam);
}

// Goes down the tree instead: children pass it to their own children, and the first that answers
// with a result other than 0 ends the search.
void TWinControl::CMDialogKey(TMessage& M) { Broadcast(M); }
void TWinControl::CMDialogChar(TMessage& M) { Broadcast(M); }

void TWinControl::WMMouseWheel(TWMMouseWheel& M) {
  TShiftState Shift = KeysToShiftState(M.Keys);
  // The key flags are rewritten as a shift state within the message itself, so the WParam passed
  // on below already holds the new value.
  M.Keys = Word(Shift.ToInt());
  TCustomForm* F = GetParentForm(this);
  TWinControl* Target = this;
  // The wheel goes to the form's focused control, even if the mouse is over another one.
  if (F && F->FocusedControl()) Target = F->FocusedControl();
  M.Result = Target->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
}

void TWinControl::WMContextMenu(TWMContextMenu& M) {
  if (M.Result != 0) return;
  TPoint Pt(M.XPos, M.YPos);
  // A position of (-1, -1) means the menu was asked for from the keyboard, so there is no child to
  // look up. Otherwise the child under the mouse is asked first and this control only if it did
  // not answer.
  if (!(Pt.X == -1 && Pt.Y == -1)) {
    TControl* C = ControlAtPos(ScreenToClient(Pt), false);
    if (C) M.Result = C->Perform(WM_CONTEXTMENU, 0, M.LParam);
  }
  if (M.Result == 0) TControl::WMContextMenu(M);
}

}  // namespace vcl
