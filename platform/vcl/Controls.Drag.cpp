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

LRESULT SendDrag(TControl* Target, TDragMessage Msg, const TPoint& Pos) {
  TDragRec Rec;
  Rec.Pos = Pos;
  Rec.Source = GDrag.Object;
  Rec.Target = Target;
  return Target->Perform(CM_DRAG, WPARAM(Msg), LPARAM(&Rec));
}

void Finish(bool Drop, const TPoint& Pos);

LRESULT DragWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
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
      if (WParam == WPARAM(VK_ESCAPE)) Finish(false, GDrag.Start);
      return 0;
    case WM_CAPTURECHANGED:
      if (GDrag.Control && HWND(LParam) != Wnd) Finish(false, GDrag.Start);
      return 0;
    default: return DefWindowProc(Wnd, Msg, WParam, LParam);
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
  if (D.Active && D.Target) {
    GDrag.Object = D.Object;
    if (Drop && D.Accepted) {
      SendDrag(D.Target, dmDragDrop, Pos);
      TargetObj = D.Target;
      Local = D.Target->ScreenToClient(Pos);
    } else {
      SendDrag(D.Target, dmDragLeave, Pos);
    }
    GDrag.Object = nullptr;
  }
  D.Object->Dropped = TargetObj != nullptr;
  D.Object->Finished(TargetObj, Local.X, Local.Y, TargetObj != nullptr);
  D.Control->DoEndDragFor(TargetObj, Local.X, Local.Y);
  if (D.OwnsObject) delete D.Object;
}

}  // namespace

namespace detail {

bool DragActive() { return GDrag.Control != nullptr; }

void DragMouseMove(const TPoint& P) {
  if (!GDrag.Control) return;
  if (!GDrag.Active) {
    if (std::abs(P.X - GDrag.Start.X) < GDrag.Threshold && std::abs(P.Y - GDrag.Start.Y) < GDrag.Threshold) return;
    GDrag.Active = true;
  }
  GDrag.Object->DragPos = P;
  TControl* T = FindDragTarget(P, false);
  if (T != GDrag.Target) {
    if (GDrag.Target) SendDrag(GDrag.Target, dmDragLeave, P);
    GDrag.Target = T;
    GDrag.Accepted = T && SendDrag(T, dmDragEnter, P) != 0;
  } else if (T) {
    GDrag.Accepted = SendDrag(T, dmDragMove, P) != 0;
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
  DoStartDrag(Obj);
  GDrag.Control = this;
  GDrag.OwnsObject = Obj == nullptr;
  GDrag.Object = Obj ? Obj : new TDragControlObject(this);
  GDrag.Threshold = Threshold < 0 ? (Mouse ? Mouse->DragThreshold : 5) : Threshold;
  GetCursorPos(GDrag.Start);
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
