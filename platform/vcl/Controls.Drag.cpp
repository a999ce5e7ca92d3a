// Drag and drop between controls.
//
// A drag holds the mouse through a hidden capture window: its mouse moves
// find the target under the cursor and ask it with CM_DRAG (enter, move,
// leave); releasing the button over an accepting target drops there. Escape
// or losing the capture cancels.
#include <cstdlib>

#include "vcl/Controls.internal.h"

namespace vcl {

namespace {

struct TDragProgress {
  TControl* Control = nullptr;       // the control being dragged
  TDragObject* Object = nullptr;
  bool OwnsObject = false;
  bool Active = false;               // past the threshold
  Integer Threshold = 5;
  TPoint Start;
  TControl* Target = nullptr;
  bool Accepted = false;
  HWND Capture = 0;
} GDrag;

// The dragged control while its drag is being finished, cleared when a drop
// or leave handler frees it.
TControl* GEnding = nullptr;
// The control whose drag is being started, cleared when its start handler
// frees it.
TControl* GStarting = nullptr;

TDragDockObject* DockObject() { return dynamic_cast<TDragDockObject*>(GDrag.Object); }

LRESULT SendDrag(TControl* Target, TDragMessage Msg, const TPoint& Pos) {
  TDragRec Rec;
  Rec.Pos = Pos;
  Rec.Source = GDrag.Object;
  Rec.Target = Target;
  Rec.Docking = dynamic_cast<TDragDockObject*>(GDrag.Object) != nullptr;
  return Target->Perform(CM_DRAG, WPARAM(Msg), LPARAM(&Rec));
}

// A dock drag over P: the site it would dock into (asked with CM_DRAG, which
// places the dock rectangle), or a floating rectangle.
void DockDragMove(TDragDockObject* D, const TPoint& P) {
  TControl* Client = GDrag.Control;
  auto* Site = detail::FindDockSite(Client, P);
  if (Site != GDrag.Target) {
    if (GDrag.Target) SendDrag(GDrag.Target, dmDragLeave, P);
    GDrag.Target = Site;
    GDrag.Accepted = false;
  }
  const bool Entering = Site && D->DragTarget != Site;
  D->DragTarget = Site;
  if (Site) {
    // Only a dock manager makes something of the side the mouse is near;
    // without one the control lands where it was dropped.
    D->DropOnControl = detail::DockClientAt(Site, P);
    if (!(Site->UseDockManager() && Site->DockManager()))
      D->DropAlign = alNone;
    else if (D->DropOnControl)
      D->DropAlign = D->DropOnControl->GetDockEdge(D->DropOnControl->ScreenToClient(P));
    else
      D->DropAlign = Site->GetDockEdge(Site->ScreenToClient(P));
    D->Floating = false;
    GDrag.Accepted = SendDrag(Site, Entering ? dmDragEnter : dmDragMove, P) != 0;
  }
  if (!Site || !GDrag.Accepted) {
    D->Floating = true;
    D->DropOnControl = nullptr;
    D->DropAlign = alNone;
    D->AdjustDockRect(Bounds(0, 0, Client->GetUndockWidth(), Client->GetUndockHeight()));
  }
  D->EraseDragDockImage();
  D->DrawDragDockImage();
}

// Drops a dock drag: into the accepting site, or floating. False when the
// control's current site would not let it go.
bool DockDrop(TDragDockObject* D, const TPoint& P) {
  TControl* Client = D->Control();
  TWinControl* Host = Client->HostDockSite();
  if (GDrag.Target && GDrag.Accepted) {
    auto* Site = static_cast<TWinControl*>(GDrag.Target);
    if (Host && !Host->DoUnDock(Site, Client)) return false;
    SendDrag(Site, dmDragDrop, P);
    return true;
  }
  const bool InOwnHost = Host && Client->Floating();
  if (Host && !InOwnHost && !Host->DoUnDock(nullptr, Client)) return false;
  Client->Perform(CM_FLOAT, 0, LPARAM(D));
  return true;
}

void Finish(bool Drop, const TPoint& Pos);

LRESULT DragMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_MOUSEMOVE: {
      TPoint P = LParamToPoint(LParam);
      ClientToScreen(Wnd, P);
      detail::DragMouseMove(P);
      return 0;
    }
    case WM_LBUTTONUP: {
      TPoint P = LParamToPoint(LParam);
      ClientToScreen(Wnd, P);
      detail::DragMouseUp(P);
      return 0;
    }
    case WM_KEYDOWN:
    case CN_KEYDOWN:
      if (WParam == WPARAM(VK_ESCAPE)) {
        Finish(false, GDrag.Start);
        return 1;
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (GDrag.Control && HWND(LParam) != Wnd) Finish(false, GDrag.Start);
      return 0;
    default: return DefWindowProc(Wnd, Msg, WParam, LParam);
  }
}

LRESULT DragWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  try {
    return DragMessage(Wnd, Msg, WParam, LParam);
  } catch (...) {
    // A target's handler that fails ends the drag as Escape would: the
    // mouse is let go and the dragged control hears the end. The error
    // then goes where every window's errors go.
    if (GDrag.Control) {
      try {
        Finish(false, GDrag.Start);
      } catch (...) {
        GDrag = TDragProgress();
      }
    }
    if (!ControlHooks().HandleException) throw;
    ControlHooks().HandleException(nullptr);
    return 0;
  }
}

HWND DragWindow() {
  static bool Registered = false;
  if (!Registered) {
    TWndClass C;
    C.lpfnWndProc = &DragWndProc;
    C.lpszClassName = "TDragCaptureWindow";
    RegisterClass(C);
    Registered = true;
  }
  return CreateWindowEx(WS_EX_TOOLWINDOW, "TDragCaptureWindow", "", WS_POPUP, 0, 0, 0, 0, 0);
}

void Finish(bool Drop, const TPoint& Pos) {
  if (!GDrag.Control) return;
  TDragProgress D = GDrag;
  GDrag = TDragProgress();
  if (D.Capture) {
    if (GetCapture() == D.Capture) ReleaseCapture();
    DestroyWindow(D.Capture);
  }
  TObject* TargetObj = nullptr;
  TPoint Local;
  if (auto* Dock = dynamic_cast<TDragDockObject*>(D.Object)) {
    Dock->EraseDragDockImage();
    GDrag.Object = D.Object;
    GDrag.Target = D.Target;
    GDrag.Accepted = D.Accepted;
    bool Docked = false;
    try {
      if (D.Active && !Drop && D.Target) SendDrag(D.Target, dmDragLeave, Pos);
      Docked = D.Active && Drop && DockDrop(Dock, Pos);
    } catch (...) {
      GDrag = TDragProgress();
      D.Control->DoEndDockFor(nullptr, 0, 0);
      if (D.OwnsObject) delete D.Object;
      throw;
    }
    GDrag = TDragProgress();
    TObject* Where = Docked && D.Target && D.Accepted ? D.Target : nullptr;
    if (Where) Local = static_cast<TControl*>(Where)->ScreenToClient(Pos);
    Dock->Dropped = Docked;
    Dock->Finished(Where, Local.X, Local.Y, Docked);
    D.Control->DoEndDockFor(Where, Local.X, Local.Y);
    if (D.OwnsObject) delete D.Object;
    return;
  }
  // The target's handlers may free the target or the dragged control
  // (closing their form): the ending watches both.
  struct TEnding {
    TEnding(TControl* C) { GEnding = C; }
    ~TEnding() {
      GEnding = nullptr;
      GDrag.Object = nullptr;
      GDrag.Target = nullptr;
    }
  } Ending(D.Control);
  if (D.Active && D.Target) {
    GDrag.Object = D.Object;
    GDrag.Target = D.Target;
    if (Drop && D.Accepted) {
      SendDrag(D.Target, dmDragDrop, Pos);
      if (GDrag.Target) {
        TargetObj = D.Target;
        Local = D.Target->ScreenToClient(Pos);
      }
    } else {
      SendDrag(D.Target, dmDragLeave, Pos);
    }
    GDrag.Object = nullptr;
    GDrag.Target = nullptr;
  }
  D.Object->Dropped = TargetObj != nullptr;
  D.Object->Finished(TargetObj, Local.X, Local.Y, TargetObj != nullptr);
  if (GEnding) D.Control->DoEndDragFor(TargetObj, Local.X, Local.Y);
  if (D.OwnsObject) delete D.Object;
}

}  // namespace

namespace detail {

bool GHasDragStart = false;
TPoint GDragStart;

void DragControlDestroyed(TControl* Control) {
  if (GEnding == Control) GEnding = nullptr;
  if (GStarting == Control) GStarting = nullptr;
  if (GDrag.Target == Control) {
    GDrag.Target = nullptr;
    GDrag.Accepted = false;
    if (GDrag.Object && GDrag.Object->DragTarget == Control) GDrag.Object->DragTarget = nullptr;
  }
  if (GDrag.Control != Control) return;
  TDragProgress D = GDrag;
  GDrag = TDragProgress();
  if (D.Capture) {
    if (GetCapture() == D.Capture) ReleaseCapture();
    DestroyWindow(D.Capture);
  }
  if (D.OwnsObject) delete D.Object;
}

bool DragActive() { return GDrag.Control != nullptr; }

void DragMouseMove(const TPoint& P) {
  if (!GDrag.Control) return;
  if (!GDrag.Active) {
    if (std::abs(P.X - GDrag.Start.X) < GDrag.Threshold && std::abs(P.Y - GDrag.Start.Y) < GDrag.Threshold) return;
    GDrag.Active = true;
  }
  GDrag.Object->DragPos = P;
  if (auto* D = DockObject()) return DockDragMove(D, P);
  TControl* T = FindDragTarget(P, false);
  // A target's handler that frees the dragged control ends the drag (the
  // control's destruction clears it): nothing is left to move.
  if (T != GDrag.Target) {
    if (GDrag.Target) SendDrag(GDrag.Target, dmDragLeave, P);
    if (!GDrag.Control) return;
    GDrag.Target = T;
    const bool Accepted = T && SendDrag(T, dmDragEnter, P) != 0;
    if (!GDrag.Control) return;
    GDrag.Accepted = Accepted;
  } else if (T) {
    const bool Accepted = SendDrag(T, dmDragMove, P) != 0;
    if (!GDrag.Control) return;
    GDrag.Accepted = Accepted;
  }
  GDrag.Object->DragTarget = GDrag.Target;
  SetCursor(HCURSOR(uint16_t(GDrag.Object->GetDragCursor(GDrag.Accepted, P.X, P.Y))));
}

void DragMouseUp(const TPoint& P) {
  if (!GDrag.Control) return;
  if (GDrag.Active) DragMouseMove(P);
  Finish(GDrag.Active, P);
}

}  // namespace detail

void TControl::BeginDrag(bool Immediate, Integer Threshold) {
  if (ComponentState().Contains(csDesigning) || GDrag.Control) return;
  TDragObject* Obj = nullptr;
  const bool Docking = FDragKind == dkDock;
  {
    // A start handler may free this control (closing its form): no drag
    // starts then.
    TControl* const Outer = GStarting;
    GStarting = this;
    if (Docking)
      DoStartDock(Obj);
    else
      DoStartDrag(Obj);
    const bool Gone = GStarting != this;
    GStarting = Outer;
    if (Gone) {
      detail::GHasDragStart = false;
      return;
    }
  }
  GDrag.Control = this;
  GDrag.OwnsObject = Obj == nullptr;
  if (!Obj) Obj = Docking ? static_cast<TDragObject*>(new TDragDockObject(this)) : new TDragControlObject(this);
  GDrag.Object = Obj;
  GDrag.Threshold = Threshold < 0 ? (Mouse ? Mouse->DragThreshold : 5) : Threshold;
  if (detail::GHasDragStart)
    GDrag.Start = detail::GDragStart;
  else
    GetCursorPos(GDrag.Start);
  detail::GHasDragStart = false;
  if (auto* D = dynamic_cast<TDragDockObject*>(Obj)) {
    // Remember where the control was gripped for the floating rectangle.
    TRect R = D->DockRect;
    if (R.IsEmpty()) R = Bounds(GDrag.Start.X, GDrag.Start.Y, 1, 1);
    D->MouseDeltaX = R.Width() > 0 ? double(GDrag.Start.X - R.Left) / R.Width() : 0;
    D->MouseDeltaY = R.Height() > 0 ? double(GDrag.Start.Y - R.Top) / R.Height() : 0;
    D->DragPos = GDrag.Start;
  }
  GDrag.Capture = DragWindow();
  SetCapture(GDrag.Capture);
  if (Immediate) {
    GDrag.Active = true;
    detail::DragMouseMove(GDrag.Start);
  }
}

void TControl::EndDrag(bool Drop) {
  if (GDrag.Control != this) return;
  TPoint P;
  GetCursorPos(P);
  Finish(Drop, P);
}

bool TControl::Dragging() const { return GDrag.Control == this; }

void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

void TControl::DoEndDragFor(TObject* Target, Integer X, Integer Y) { DoEndDrag(Target, X, Y); }

void TControl::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  Accept = bool(OnDragOver);
  if (Accept) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, Integer X, Integer Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::CMDrag(TCMDrag& M) {
  auto* Rec = static_cast<TDragRec*>(M.DragRec);
  if (!Rec || Rec->Target != this) return;
  if (Rec->Docking) {
    auto* Site = dynamic_cast<TWinControl*>(this);
    auto* D = dynamic_cast<TDragDockObject*>(Rec->Source);
    if (!Site || !D) return;
    TPoint P = ScreenToClient(Rec->Pos);
    switch (TDragMessage(M.DragMessage)) {
      case dmDragEnter:
      case dmDragLeave:
      case dmDragMove: {
        bool Accept = true;
        Site->DockOver(D, P.X, P.Y, TDragState(M.DragMessage), Accept);
        M.Result = Accept ? 1 : 0;
        break;
      }
      case dmDragDrop: Site->DockDrop(D, P.X, P.Y); break;
      default: break;
    }
    return;
  }
  TObject* Source = Rec->Source ? Rec->Source->Source() : nullptr;
  TPoint P = ScreenToClient(Rec->Pos);
  switch (TDragMessage(M.DragMessage)) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
      bool Accept = true;
      DragOver(Source, P.X, P.Y, TDragState(M.DragMessage), Accept);
      M.Result = Accept ? 1 : 0;
      break;
    }
    case dmDragDrop: DragDrop(Source, P.X, P.Y); break;
    default: break;
  }
}

}  // namespace vcl
