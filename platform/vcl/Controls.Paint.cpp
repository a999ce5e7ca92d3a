// Painting: windowed controls, graphic children, TGraphicControl,
// TCustomControl, hint windows, control canvases and rendering to images.
#include <algorithm>

#include "SysUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Controls.internal.h"
#include "vcl/Forms.h"

namespace vcl {

namespace {

// Only tells whether R meets the box around the clip region; X merely receives the overlap. A
// control can pass this test and still have all its drawing clipped away.
bool RectVisible(TDeviceContext& D, const TRect& R) {
  TRect Box = D.ClipBox(), X;
  return IntersectRect(X, Box, R);
}

// A windowed control gets the context of its own window. A graphic control has no window, so it
// borrows its parent's context, and without a parent it throws. An object that is no control gives
// null.
HDC ControlDC(TObject* Obj) {
  auto* C = dynamic_cast<TControl*>(Obj);
  if (!C) return nullptr;
  if (auto* W = dynamic_cast<TWinControl*>(C)) return GetDC(W->Handle());
  if (!C->Parent()) throw EInvalidOperation(Format("Control '%s' has no parent window", {C->GetName()}));
  HDC DC = GetDC(C->Parent()->Handle());
  if (TDeviceContext* D = TDeviceContext::FromHandle(DC)) {
    // For a control at Left 10, Top 20, its point (0,0) now lands on (10,20) of the parent. The
    // origin must move first, because the clip rectangle that follows is in the control's own
    // coordinates.
    D->SetViewportOrg(TPoint(C->Left(), C->Top()));
    D->IntersectClipRect(TRect(0, 0, C->Width(), C->Height()));
  }
  return DC;
}

void ReleaseControlDC(TObject*, HDC DC) { ReleaseDC(0, DC); }

// The constructor of this static object installs both hooks during program start-up, so control
// canvases can find a context without depending on this unit.
struct TCanvasHookInstaller {
  TCanvasHookInstaller() {
    TControlCanvas::GetControlDCHook = &ControlDC;
    TControlCanvas::ReleaseControlDCHook = &ReleaseControlDC;
  }
} CanvasHookInstaller;

}  // namespace

// ---------------------------------------------------------------------------
// TWinControl
// ---------------------------------------------------------------------------
void TWinControl::Invalidate() { Perform(CM_INVALIDATE); }

// WParam 0 asks this control to repaint. WParam 1 is only word from a child: it travels on up the
// parents and invalidates none of them. A control without a window ends the chain.
void TWinControl::CMInvalidate(TMessage& M) {
  if (!FHandle) return;
  if (FParent) FParent->Perform(CM_INVALIDATE, 1);
  if (M.WParam == 0) {
    // An opaque control covers its whole area itself, so its background is not marked for erasing.
    InvalidateRect(FHandle, nullptr, !ControlStyle.Contains(csOpaque));
    // Graphic children show through a parent-background control.
    for (TWinControl* W : FWinControls)
      if (W->ControlStyle.Contains(csParentBackground)) W->Invalidate();
  }
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

// Invalidate only marks the area; Update then has it painted before this call returns.
void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::WMEraseBkgnd(TWMEraseBkgnd& M) {
  TMessage& Raw = reinterpret_cast<TMessage&>(M);
  // A double-buffered control ignores the ordinary erase, as its bitmap will cover the window
  // anyway. Equal WParam and LParam mark an erase meant for a given context, as WMPaint and
  // PaintTo send it, and that one is carried out.
  if (!FDoubleBuffered || Raw.WParam == WPARAM(Raw.LParam)) {
    if (TDeviceContext* D = TDeviceContext::FromHandle(M.DC)) {
      TBrushData B;
      B.Color = ColorToRGB(FColor);
      D->FillRect(GetClientRect(), B);
    }
  }
  // Reported as erased even when the fill was skipped, so that nothing else erases the window.
  M.Result = 1;
}

namespace {

TPrintClientHandler GPrintClientHandler = nullptr;

// Paints the client area (and the graphic children) into the DC of the
// message, as a WM_PAINT with that DC.
void DefaultPrintClient(TWinControl* Control, TMessage& M) {
  M.Result = 0;
  if (!M.WParam) return;
  // An outer PaintTo may have set csPaintCopy already. The guard clears it only if it was set
  // here, and does so even when painting throws.
  const bool WasCopy = Control->ControlState.Contains(csPaintCopy);
  Control->ControlState.Include(csPaintCopy);
  struct TGuard {
    TWinControl* C;
    bool Keep;
    ~TGuard() {
      if (!Keep) C->ControlState.Exclude(csPaintCopy);
    }
  } Guard{Control, WasCopy};
  TMessage P;
  P.Msg = WM_PAINT;
  // WMPaint reads this parameter as its DC, so it neither buffers nor calls BeginPaint.
  P.WParam = M.WParam;
  Control->WindowProc(P);
}

}  // namespace

// Returns the handler it replaces, so a caller can put it back later. Null brings back the default
// painting.
TPrintClientHandler SetPrintClientHandler(TPrintClientHandler Handler) {
  TPrintClientHandler Old = GPrintClientHandler;
  GPrintClientHandler = Handler;
  return Old;
}

void TWinControl::WMPrintClient(TWMPrintClient& M) {
  TMessage& Raw = reinterpret_cast<TMessage&>(M);
  // The handler also receives DefaultPrintClient, so it can draw around the normal painting or
  // replace it.
  if (TPrintClientHandler H = GPrintClientHandler)
    H(this, Raw, &DefaultPrintClient);
  else
    DefaultPrintClient(this, Raw);
}

// With a context supplied, or without double buffering, painting is direct: the default handler
// serves a plain control with no children, PaintHandler the rest. Otherwise the control is painted
// into a bitmap and copied to the window in one step.
void TWinControl::WMPaint(TWMPaint& M) {
  if (!FDoubleBuffered || M.DC) {
    if (!ControlState.Contains(csCustomPaint) && ControlCount() == 0) {
      DefaultHandler(reinterpret_cast<TMessage&>(M));
      return;
    }
    PaintHandler(M);
    return;
  }
  TPaintStruct PS;
  // Kept in a local because EndPaint needs it even after a handler has freed this control.
  const HWND Wnd = FHandle;
  HDC DC = BeginPaint(Wnd, PS);
  TRect C = GetClientRect();
  // An empty client area still gets a bitmap of 1 by 1.
  TBitmap Mem(std::max(1, C.Right), std::max(1, C.Bottom));
  HDC MemDC = Mem.Canvas()->GetHandle();
  // A paint handler may free this control (closing its form): the context
  // is still given back, and nothing more is drawn.
  TComponentWatch Watch(this);
  Perform(WM_ERASEBKGND, WPARAM(MemDC), LPARAM(MemDC));
  if (!Watch.Gone()) {
    M.DC = MemDC;
    // This second call has a context, so it takes the direct branch above and the recursion stops
    // there.
    WMPaint(M);
    M.DC = nullptr;
  }
  if (!Watch.Gone()) {
    TDeviceContext* D = TDeviceContext::FromHandle(DC);
    TDeviceContext* S = TDeviceContext::FromHandle(MemDC);
    if (D && S) D->BitBlt(0, 0, C.Right, C.Bottom, S, 0, 0, SRCCOPY);
  }
  EndPaint(Wnd, PS);
}

void TWinControl::PaintHandler(TWMPaint& M) {
  HDC DC = M.DC;
  const HWND Wnd = FHandle;
  TPaintStruct PS;
  // BeginPaint and EndPaint are paired only when the message brought no context; a supplied one
  // stays with its sender.
  if (!DC) DC = BeginPaint(Wnd, PS);
  // A paint handler may free this control (closing its form): the context
  // taken here is still given back, and nothing more is painted.
  TComponentWatch Watch(this);
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (D) {
    if (FControls.empty()) {
      PaintWindow(DC);
    } else {
      Integer Level = D->Save();
      Integer Clip = SIMPLEREGION;
      for (TControl* C : FControls) {
        bool Shown = C->FVisible || (C->ComponentState().Contains(csDesigning) && !C->ControlStyle.Contains(csNoDesignVisible));
        if (Shown && C->ControlStyle.Contains(csOpaque)) {
          // Opaque graphic children are cut out of the clip region, so the window does not paint
          // beneath them and they do not flicker. Once the region is empty, the window's own
          // painting is skipped altogether.
          Clip = D->ExcludeClipRect(C->BoundsRect());
          if (Clip == NULLREGION) break;
        }
      }
      if (Clip != NULLREGION) PaintWindow(DC);
      // Brings back the full clip region; without this the opaque children could not draw in
      // PaintControls.
      if (!Watch.Gone()) D->Restore(Level);
    }
    if (!Watch.Gone()) PaintControls(DC, nullptr);
    if (!Watch.Gone() && FDockSite && FUseDockManager && FDockManager) FDockManager->PaintSite(DC);
  }
  if (!M.DC) EndPaint(Wnd, PS);
}

// Hands the context to the default handler as a WM_PAINT. TCustomControl overrides this to call
// Paint instead.
void TWinControl::PaintWindow(HDC DC) {
  TMessage M;
  M.Msg = WM_PAINT;
  M.WParam = WPARAM(DC);
  DefaultHandler(M);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D) return;
  size_t I = 0;
  if (First) {
    auto It = std::find(FControls.begin(), FControls.end(), First);
    // Painting starts at First and goes on to the end of the list. A First that is null or not in
    // the list means all the graphic children.
    I = It == FControls.end() ? 0 : size_t(It - FControls.begin());
  }
  // The loop runs over a copy, since handlers may change FControls while it is being painted.
  std::vector<TControl*> List(FControls.begin() + Integer(I), FControls.end());
  // A control's paint handler may free it, a control painted after it, or
  // this control (closing the form): only the controls still here paint.
  TComponentWatch Watch(this);
  auto StillHere = [this](TControl* C) { return std::find(FControls.begin(), FControls.end(), C) != FControls.end(); };
  for (TControl* C : List) {
    if (!StillHere(C)) continue;
    bool Shown = C->FVisible || (C->ComponentState().Contains(csDesigning) && !C->ControlStyle.Contains(csNoDesignVisible));
    if (!Shown || !RectVisible(*D, C->BoundsRect())) continue;
    // Passes the copy state down, so a child can tell that it is drawn into a foreign context.
    if (ControlState.Contains(csPaintCopy)) C->ControlState.Include(csPaintCopy);
    Integer Level = D->Save();
    // Moving the window origin back moves the drawing forward: for a child at (30,10) the origin
    // goes from (0,0) to (-30,-10), and the child's (0,0) lands on (30,10). The clip below relies
    // on this shift.
    D->SetWindowOrg(D->WindowOrg() - TPoint(C->FLeft, C->FTop));
    D->IntersectClipRect(TRect(0, 0, C->FWidth, C->FHeight));
    C->Perform(WM_PAINT, WPARAM(DC));
    if (Watch.Gone()) return;  // the window's contexts went with it
    D->Restore(Level);
    if (StillHere(C)) C->ControlState.Exclude(csPaintCopy);
  }
  // The parent draws the bevel of a framed child just outside the child's bounds. For a child at
  // (10,10) sized 50 by 20, the shadow shows at column 9 and row 9, the highlight at column 60 and
  // row 30. The other frame sides fall under the child itself.
  for (TWinControl* W : FWinControls) {
    if (!(W->FCtl3D && W->ControlStyle.Contains(csFramed) && W->FVisible)) continue;
    TBrushData B;
    B.Color = ColorToRGB(clBtnShadow);
    D->FrameRect(TRect(W->FLeft - 1, W->FTop - 1, W->FLeft + W->FWidth, W->FTop + W->FHeight), B);
    B.Color = ColorToRGB(clBtnHighlight);
    D->FrameRect(TRect(W->FLeft, W->FTop, W->FLeft + W->FWidth + 1, W->FTop + W->FHeight + 1), B);
  }
}

// Paints the control into any context at X, Y: frame, background, client area with graphic
// children, then the visible windowed children by recursion.
void TWinControl::PaintTo(HDC DC, Integer X, Integer Y) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D) return;
  HandleNeeded();
  ControlState.Include(csPaintCopy);
  Integer Level = D->Save();
  D->SetWindowOrg(D->WindowOrg() - TPoint(X, Y));
  D->IntersectClipRect(TRect(0, 0, FWidth, FHeight));
  // Only child windows draw their frame here. For a top-level window RenderControl draws it and
  // passes the client offset as X and Y.
  if (GetWindowLong(FHandle, GWL_STYLE) & WS_CHILD) {
    TRect WR, CR;
    GetWindowRect(FHandle, WR);
    ::vcl::GetClientRect(FHandle, CR);
    TPoint CO;
    ::vcl::ClientToScreen(FHandle, CO);
    // The distance from the window's corner to its client area, such as (2,2) for a border two
    // pixels wide. Everything drawn after the frame shifts by it.
    TPoint Inset = CO - WR.TopLeft();
    if (Inset != TPoint() || CR.Right != FWidth || CR.Bottom != FHeight) {
      DrawWindowFrame(FHandle, DC);
      DrawBevel(*D);
      D->SetWindowOrg(D->WindowOrg() - Inset);
      D->IntersectClipRect(CR);
    }
  }
  // The same context in both parameters makes a double-buffered control erase too.
  Perform(WM_ERASEBKGND, WPARAM(DC), LPARAM(DC));
  Perform(WM_PAINT, WPARAM(DC));
  for (TWinControl* W : std::vector<TWinControl*>(FWinControls))
    if (W->FVisible) W->PaintTo(DC, W->FLeft, W->FTop);
  D->Restore(Level);
  ControlState.Exclude(csPaintCopy);
}

void TWinControl::PaintTo(TCanvas* Canvas, Integer X, Integer Y) {
  Canvas->Lock();
  PaintTo(Canvas->GetHandle(), X, Y);
  Canvas->Unlock();
}

// ---------------------------------------------------------------------------
// TGraphicControl, TCustomControl
// ---------------------------------------------------------------------------
VCL_CLASS(TGraphicControl, TControl)

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  auto* C = new TControlCanvas();
  C->SetControl(this);
  FCanvas.reset(C);
}

TGraphicControl::~TGraphicControl() {
  // Leaves the parent's list before the canvas goes, so the parent cannot paint a half-destroyed
  // control.
  if (FParent) FParent->RemoveControl(this);
  FCanvas.reset();
}

void TGraphicControl::WMPaint(TWMPaint& M) {
  // A graphic control paints only with the context its parent lends through PaintControls or a
  // similar sender.
  if (!M.DC || ComponentState().Contains(csDestroying)) return;
  FCanvas->Lock();
  FCanvas->SetHandle(M.DC);
  // Paint may call a handler that frees this control, and its canvas.
  TComponentWatch Watch(this);
  try {
    Paint();
  } catch (...) {
    if (!Watch.Gone()) {
      FCanvas->SetHandle(nullptr);
      FCanvas->Unlock();
    }
    throw;
  }
  if (Watch.Gone()) return;
  // The context is only borrowed, so the canvas must let go of it before the sender restores or
  // releases it.
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
}

VCL_CLASS(TCustomControl, TWinControl)

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  auto* C = new TControlCanvas();
  C->SetControl(this);
  FCanvas.reset(C);
}

TCustomControl::~TCustomControl() {
  Destroying();
  // The window goes while FCanvas and this class's DestroyWnd still exist; a base destructor would
  // no longer reach the override.
  if (FHandle) DestroyHandle();
  FCanvas.reset();
}

void TCustomControl::DestroyWnd() {
  // A context taken outside painting (say, to measure text) belongs to the
  // window: it must be given back while the window still exists.
  if (auto* C = dynamic_cast<TControlCanvas*>(FCanvas.get())) C->FreeHandle();
  TWinControl::DestroyWnd();
}

void TCustomControl::PaintWindow(HDC DC) {
  FCanvas->Lock();
  FCanvas->SetHandle(DC);
  // Paint may call a handler that frees this control, and its canvas.
  TComponentWatch Watch(this);
  try {
    Paint();
  } catch (...) {
    if (!Watch.Gone()) {
      FCanvas->SetHandle(nullptr);
      FCanvas->Unlock();
    }
    throw;
  }
  if (Watch.Gone()) return;
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
}

void TCustomControl::WMPaint(TWMPaint& M) {
  // While this flag is set, TWinControl::WMPaint chooses PaintHandler even without children, and
  // so reaches PaintWindow and Paint.
  ControlState.Include(csCustomPaint);
  TComponentWatch Watch(this);
  TWinControl::Dispatch(reinterpret_cast<TMessage&>(M));
  if (!Watch.Gone()) ControlState.Exclude(csCustomPaint);
}

// ---------------------------------------------------------------------------
// THintWindow
// ---------------------------------------------------------------------------
VCL_CLASS(THintWindow, TCustomControl)

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FColor = clInfoBk;
  FParentColor = false;
  FBrush->SetColor(clInfoBk);
  FFont->SetColor(clInfoText);
  FParentFont = false;
  FVisible = false;
}

void THintWindow::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style = WS_POPUP | WS_BORDER;
  P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  // A hint is a top-level popup without a parent, and WS_EX_NOACTIVATE keeps it from taking the
  // focus.
  P.WndParent = 0;
  P.WindowClass.style |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(Integer MaxWidth, const String& AHint, void*) {
  TRect R(0, 0, MaxWidth, 0);
  TDeviceContext D;
  D.SelectFont(FFont->Data());
  String S = AHint;
  // DT_CALCRECT draws nothing; it wraps at MaxWidth and sets R to the size needed. The margins
  // come on top, so text of 100 by 13 gives 106 by 15.
  D.DrawText(S, R, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  R.Right += 6;
  R.Bottom += 2;
  return R;
}

void THintWindow::ActivateHint(TRect Rect, const String& AHint) {
  SetText(AHint);
  TRect Screen = GetWorkArea();
  // With a work area ending at 1000, a hint from 950 to 1050 moves to 900 to 1000. The left edge
  // is checked after the right, so a hint wider than the area keeps its start in view.
  if (Rect.Right > Screen.Right) OffsetRect(Rect, Screen.Right - Rect.Right, 0);
  if (Rect.Left < Screen.Left) OffsetRect(Rect, Screen.Left - Rect.Left, 0);
  if (Rect.Bottom > Screen.Bottom) OffsetRect(Rect, 0, Screen.Bottom - Rect.Bottom);
  SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
  HWND H = GetHandle();
  ::vcl::SetWindowPos(H, HWND_TOPMOST, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(),
                      SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FVisible = true;
  FShowing = true;
  Invalidate();
  Update();
}

void THintWindow::ActivateHintData(const TRect& Rect, const String& AHint, void*) { ActivateHint(Rect, AHint); }

void THintWindow::ReleaseHandle() {
  FVisible = false;
  DestroyHandle();
}

bool THintWindow::IsHintMsg(const TMsg& Msg) {
  // A plain WM_MOUSEMOVE is not in these ranges, because the mouse range begins at WM_LBUTTONDOWN;
  // moves over a non-client area do count.
  return (Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST) ||
         (Msg.message >= WM_NCMOUSEMOVE && Msg.message <= WM_NCMBUTTONDBLCLK) ||
         (Msg.message >= WM_LBUTTONDOWN && Msg.message <= WM_MOUSELAST) || Msg.message == WM_ACTIVATE ||
         Msg.message == WM_ACTIVATEAPP;
}

void THintWindow::Paint() {
  TRect R = GetClientRect();
  InflateRect(R, -2, -2);
  TCanvas* C = Canvas();
  C->SetFont(FFont.get());
  // The clear brush leaves the erased hint background showing behind the text.
  C->Brush()->SetStyle(bsClear);
  String S = GetText();
  C->TextRect(R, S, TTextFormat{tfLeft, tfNoPrefix, tfWordBreak});
}

// ---------------------------------------------------------------------------
// TMouse
// ---------------------------------------------------------------------------
VCL_CLASS(TMouse, TObject)
TMouse* Mouse = new TMouse();

TPoint TMouse::GetCursorPos() const {
  TPoint P;
  ::vcl::GetCursorPos(P);
  return P;
}

void TMouse::SetCursorPos(const TPoint& P) { ::vcl::SetCursorPos(P.X, P.Y); }

// ---------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------
std::unique_ptr<TBitmap> RenderControl(TControl* Control) {
  if (!Control) throw EInvalidOperation("No control to render");
  auto Bmp = std::make_unique<TBitmap>(std::max(1, Control->Width()), std::max(1, Control->Height()));
  HDC DC = Bmp->Canvas()->GetHandle();
  auto* W = dynamic_cast<TWinControl*>(Control);
  if (!W) {
    if (Control->Parent()) {
      // A graphic control may leave parts unpainted, so the parent's colour goes under it first.
      Bmp->Canvas()->Brush()->SetColor(Control->Parent()->GetColor());
      Bmp->Canvas()->FillRect(TRect(0, 0, Control->Width(), Control->Height()));
    }
    Control->PaintToDC(DC, 0, 0);
    return Bmp;
  }
  // Top-level windows render on their own: forms, hints, and popups that show.
  const bool Popup = W->HandleAllocated() && (GetWindowLong(W->Handle(), GWL_STYLE) & WS_POPUP);
  if (!W->Parent() && !W->GetParentWindow() && !Is<TCustomForm>(W) && !Is<THintWindow>(W) && !Popup)
    throw EInvalidOperation(Format("Control '%s' has no parent window", {W->GetName()}));
  HWND H = W->Handle();
  if (GetWindowLong(H, GWL_STYLE) & WS_CHILD) {
    W->PaintTo(DC, 0, 0);
    return Bmp;
  }
  DrawWindowFrame(H, DC);
  if (auto* F = dynamic_cast<TCustomForm*>(W)) F->PaintMenuBar(DC);
  TRect WR;
  GetWindowRect(H, WR);
  TPoint CO;
  ::vcl::ClientToScreen(H, CO);
  // The frame fills the image from (0,0), so the client area must be offset. A window at (100,100)
  // whose client area starts at (104,123) on screen is painted at (4,23).
  W->PaintTo(DC, CO.X - WR.Left, CO.Y - WR.Top);
  return Bmp;
}

void SaveControlToPNG(TControl* Control, const String& FileName) {
  RenderControl(Control)->SaveToPNGFile(FileName);
}

}  // namespace vcl
