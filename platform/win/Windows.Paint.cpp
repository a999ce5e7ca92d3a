// Invalidation, WM_PAINT, device contexts of windows, the non-client frame
// and scroll bars.
//
// Every top-level window draws into its own back buffer. A window's device
// context is a context on its root window's back buffer, with the origin
// moved to the window and the drawable area limited to what is visible of
// it: inside every ancestor's client area, outside its visible children and
// outside siblings above it.
#include <algorithm>

#include "win/Windows.internal.h"

namespace vcl {
namespace win {

namespace {

// Collects what each window needs redrawn and hands out the device contexts that draw it into the
// root window's back buffer. InvalidateInternal grows a window's Update region and wakes the
// owning thread's queue; FindWindowToPaint later finds the window, and BeginPaint takes the region
// over and clips a new context to it. Contexts stay in one locked table from MakeDC until
// ReleaseDC, which reports their area to the display hooks, or until ReleaseWindowDCs drops them.
// Scroll bar state also lives in the window: changing it may flip the style bits that
// DrawNonClient reads when it draws the frame and bars.
struct TWindowDC {
  HWND Wnd = 0;
  // Stays 0 when the context was made without a back buffer; ReleaseDC then reports no damage.
  HWND Root = 0;
  TRect Area;  // what it may draw on, in the root's back buffer
  // The table owns the context, so erasing the entry destroys it and its handle must not be used
  // afterwards.
  std::unique_ptr<TDeviceContext> DC;
};

// The mutex, like the table below, is allocated once and not deleted, so both remain usable while
// other statics are being destroyed at exit.
std::mutex& DCLock() {
  static auto* M = new std::mutex;
  return *M;
}
std::unordered_map<HDC, TWindowDC>& DCs() {
  static auto* M = new std::unordered_map<HDC, TWindowDC>;
  return *M;
}

// For the client area the window's offset and the client origin add up: a window at (10, 20) whose
// client area starts at (3, 22) gives a rectangle starting at (13, 42).
TRect RectInRoot(const TWindow& W, bool Client) {
  TPoint O = OffsetInRoot(W);
  if (Client) {
    TRect C = W.ClientRectInWindow();
    return Bounds(O.X + C.Left, O.Y + C.Top, C.Width(), C.Height());
  }
  return Bounds(O.X, O.Y, W.Rect.Width(), W.Rect.Height());
}

// What of the window (client area or whole window) is visible, in root
// back-buffer pixels.
// A window's region in root back-buffer pixels.
TClipRegion ShapeInRoot(const TWindow& W) {
  // Shape is dereferenced here, so callers test it first. The region is copied because Offset
  // moves it, and the window's own must stay in window coordinates.
  TClipRegion S = *W.Shape;
  TPoint O = OffsetInRoot(W);
  S.Offset(O.X, O.Y);
  return S;
}

// What a window covers of its root's back buffer: its rectangle, or its
// region where it has one.
TClipRegion CoverInRoot(const TWindow& W) {
  TClipRegion R(RectInRoot(W, false));
  if (W.Shape) R = R * ShapeInRoot(W);
  return R;
}

// Begins with the window's own rectangle and cuts it down level by level on the way up to the
// root, then takes out the children. With ClipChildren false the last step is left out and drawing
// may cover the children.
TClipRegion VisibleRegion(const TWindow& W, bool Client, bool ClipChildren = true) {
  TClipRegion R(RectInRoot(W, Client));
  if (W.Shape) R = R * ShapeInRoot(W);
  // Ancestors clip to their client areas; siblings above us hide us.
  const TWindow* Cur = &W;
  PWindow Hold;
  while (Cur->IsChild()) {
    PWindow P = Find(Cur->Parent);
    // A parent that can't be found ends the walk; the region keeps the cuts made so far.
    if (!P) break;
    R = R * TClipRegion(RectInRoot(*P, true));
    if (P->Shape) R = R * ShapeInRoot(*P);
    // Children is read from the front up to the window itself, so entries ahead of it count as
    // lying above it. Changing the order of that list changes who hides whom.
    for (HWND S : P->Children) {
      if (S == Cur->Handle) break;
      PWindow SW = Find(S);
      // CoverInRoot takes a sibling's shape into account, so a shaped sibling hides what its
      // region covers and not its whole rectangle.
      if (SW && SW->Visible()) R = R - CoverInRoot(*SW);
    }
    // Cur is a plain pointer into the parent. Hold keeps that window referenced after P goes out
    // of scope at the end of this pass.
    Hold = P;
    Cur = P.get();
  }
  if (!ClipChildren) return R;
  for (HWND C : W.Children) {
    PWindow CW = Find(C);
    if (CW && CW->Visible()) R = R - CoverInRoot(*CW);
  }
  return R;
}

// A context is made and registered even when the window or its root's back buffer is missing; it
// then has no bitmap selected, but its handle must be released like the others. ClientUpdate, if
// given, is in client coordinates and narrows the visible region further.
HDC MakeDC(HWND Wnd, bool Client, const TClipRegion* ClientUpdate, bool ClipChildren = true) {
  auto DC = std::make_unique<TDeviceContext>();
  HWND RootWnd = 0;
  TRect Damage;
  PWindow W = Find(Wnd);
  if (W) {
    PWindow Root = Find(RootOf(Wnd));
    if (Root && Root->BackBuffer && !Root->BackBuffer->Empty()) {
      DC->SelectBitmap(Root->BackBuffer.get());
      TRect Area = RectInRoot(*W, Client);
      // Moves the origin to the top left of the client area, or of the whole window, so callers
      // draw with coordinates starting at (0, 0).
      DC->SetDeviceOrigin(Area.TopLeft());
      TClipRegion Vis = VisibleRegion(*W, Client, ClipChildren);
      if (ClientUpdate) {
        TClipRegion U = *ClientUpdate;
        // The update region counts from the client origin, so it is shifted by the client
        // rectangle even when the context covers the whole window.
        TRect C = RectInRoot(*W, true);
        U.Offset(C.Left, C.Top);
        Vis = Vis * U;
      }
      DC->SetSystemClip(&Vis);
      RootWnd = Root->Handle;
      // This is the bounding box of the clip, so the area reported on release can be larger than
      // what was really drawn.
      Damage = Vis.Bounds();
    }
  }
  // The handle has to be read before the next lines move DC into the table, as the local pointer
  // is null after that.
  HDC H = DC->Handle();
  std::lock_guard<std::mutex> G(DCLock());
  DCs()[H] = TWindowDC{Wnd, RootWnd, Damage, std::move(DC)};
  return H;
}

bool Intersects(const TRect& A, const TRect& B) {
  TRect R;
  return IntersectRect(R, A, B);
}

// The highest position is the one at which the last page still fits: with nMin 0, nMax 99 and
// nPage 10 it is 99 - 9 = 90. A page of 0 or 1 allows nMax itself. If the page is larger than the
// range, the inner max keeps the limit from falling below nMin.
Integer ClampPos(const TScrollInfo& S, Integer Pos) {
  Integer MaxPos = S.nMax - std::max<Integer>(Integer(S.nPage) - 1, 0);
  return std::max(S.nMin, std::min(Pos, std::max(S.nMin, MaxPos)));
}

// A bar is wanted while the page doesn't hold the whole range. For 0 to 99, which is 100
// positions, a page of 99 wants a bar and a page of 100 doesn't. A page of 0 means no page size is
// known, so a range of more than one position is enough.
bool BarWanted(const TScrollInfo& S) {
  if (S.nMax <= S.nMin) return false;
  return S.nPage == 0 || Integer(S.nPage) <= S.nMax - S.nMin;
}

void Fill(TDeviceContext& DC, const TRect& R, TColor C) {
  TBrushData B;
  B.Color = ColorToRGB(C);
  DC.FillRect(R, B);
}

// A two-colour frame: top-left lines in TL, bottom-right lines in BR.
void Frame(TDeviceContext& DC, const TRect& R, TColor TL, TColor BR) {
  // The top and left lines stop one pixel short, which leaves the top-right and bottom-left corner
  // pixels to the BR lines.
  Fill(DC, TRect(R.Left, R.Top, R.Right - 1, R.Top + 1), TL);
  Fill(DC, TRect(R.Left, R.Top, R.Left + 1, R.Bottom - 1), TL);
  Fill(DC, TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), BR);
  Fill(DC, TRect(R.Right - 1, R.Top, R.Right, R.Bottom), BR);
}

// Two nested frames make an edge two pixels thick. R is taken by value since it is shrunk for the
// inner one.
void RaisedEdge(TDeviceContext& DC, TRect R) {
  Frame(DC, R, cl3DLight, cl3DDkShadow);
  InflateRect(R, -1, -1);
  Frame(DC, R, clBtnHighlight, clBtnShadow);
}

void Button(TDeviceContext& DC, const TRect& R) {
  Fill(DC, R, clBtnFace);
  RaisedEdge(DC, R);
}

// A filled triangle pointing in direction D (0 up, 1 down, 2 left, 3 right).
void Arrow(TDeviceContext& DC, const TRect& R, Integer D, TColor C) {
  TPoint M = CenterPoint(R);
  for (Integer I = 0; I < 4; ++I) {
    switch (D) {
      case 0: Fill(DC, TRect(M.X - I, M.Y - 2 + I, M.X + I + 1, M.Y - 1 + I), C); break;
      case 1: Fill(DC, TRect(M.X - 3 + I, M.Y - 1 + I, M.X + 4 - I, M.Y + I), C); break;
      case 2: Fill(DC, TRect(M.X - 2 + I, M.Y - I, M.X - 1 + I, M.Y + I + 1), C); break;
      default: Fill(DC, TRect(M.X - 1 + I, M.Y - 3 + I, M.X + I, M.Y + 4 - I), C); break;
    }
  }
}

void DrawScrollBar(TDeviceContext& DC, const TRect& R, const TScrollInfo& S, bool Vert, bool Disabled) {
  Fill(DC, R, cl3DLight);
  // The buttons are square unless the bar is too short for two of them: a vertical bar 16 wide and
  // 100 high has buttons 16 high, one only 20 high has buttons of 10.
  Integer Btn = Vert ? std::min(R.Width(), R.Height() / 2) : std::min(R.Height(), R.Width() / 2);
  TRect A = Vert ? TRect(R.Left, R.Top, R.Right, R.Top + Btn) : TRect(R.Left, R.Top, R.Left + Btn, R.Bottom);
  TRect B = Vert ? TRect(R.Left, R.Bottom - Btn, R.Right, R.Bottom) : TRect(R.Right - Btn, R.Top, R.Right, R.Bottom);
  Button(DC, A);
  Button(DC, B);
  TColor ArrowColor = Disabled ? clGrayText : clBtnText;
  Arrow(DC, A, Vert ? 0 : 2, ArrowColor);
  Arrow(DC, B, Vert ? 1 : 3, ArrowColor);
  Integer Track = (Vert ? R.Height() : R.Width()) - 2 * Btn;
  Integer Range = S.nMax - S.nMin + 1;
  // A disabled bar shows its buttons and an empty track. The test on Range also keeps the division
  // below from dividing by zero.
  if (Disabled || Track < 8 || Range <= 0) return;
  // The thumb takes the page's share of the track, but at least 8 pixels: a track of 200, a range
  // of 100 and a page of 10 give 20. Without a page it is as long as a button. The product is
  // formed in 64 bits so that a large range can't overflow it.
  Integer Thumb = S.nPage ? std::max(8, Integer(Int64(Track) * S.nPage / Range)) : Btn;
  Thumb = std::min(Thumb, Track);
  // Span is the number of steps the position can take, in agreement with ClampPos: 100 - 10 = 90.
  // With 180 pixels left beside the thumb, position 45 puts it 180 * 45 / 90 = 90 pixels along the
  // track.
  Integer Span = Range - std::max<Integer>(Integer(S.nPage), 1);
  Integer Off = Span > 0 ? Integer(Int64(Track - Thumb) * (S.nPos - S.nMin) / Span) : 0;
  TRect T = Vert ? TRect(R.Left, R.Top + Btn + Off, R.Right, R.Top + Btn + Off + Thumb)
                 : TRect(R.Left + Btn + Off, R.Top, R.Left + Btn + Off + Thumb, R.Bottom);
  Button(DC, T);
}

// A caption button: its face, sunken while held down, and its glyph (0 close,
// 1 minimize, 2 maximize, 3 restore, 4 help), grey when the button is off.
void CaptionButton(TDeviceContext& DC, const TRect& R, Integer Glyph, bool Down, bool Off) {
  // GetCaptionParts leaves the rectangle of an absent button empty, so callers needn't test for
  // it.
  if (R.IsEmpty()) return;
  Fill(DC, R, clBtnFace);
  if (Down) {
    Frame(DC, R, cl3DDkShadow, clBtnHighlight);
    TRect I = R;
    InflateRect(I, -1, -1);
    Frame(DC, I, clBtnShadow, cl3DLight);
  } else {
    RaisedEdge(DC, R);
  }
  TPoint M = CenterPoint(R);
  // The glyph moves one pixel right and down together with the sunken face.
  if (Down) M = M + TPoint(1, 1);
  const TColor C = Off ? clGrayText : clBtnText;
  switch (Glyph) {
    case 0:
      // Seven rows, each with a two-pixel piece of both diagonals, make the cross.
      for (Integer I = -3; I <= 3; ++I) {
        Fill(DC, TRect(M.X + I - 1, M.Y + I, M.X + I + 1, M.Y + I + 1), C);
        Fill(DC, TRect(M.X - I - 1, M.Y + I, M.X - I + 1, M.Y + I + 1), C);
      }
      break;
    case 1: Fill(DC, TRect(M.X - 4, M.Y + 2, M.X + 2, M.Y + 4), C); break;
    case 2:
      Fill(DC, TRect(M.X - 5, M.Y - 5, M.X + 4, M.Y - 3), C);
      Frame(DC, TRect(M.X - 5, M.Y - 5, M.X + 4, M.Y + 4), C, C);
      break;
    case 3:
      Fill(DC, TRect(M.X - 2, M.Y - 5, M.X + 4, M.Y - 3), C);
      Frame(DC, TRect(M.X - 2, M.Y - 5, M.X + 4, M.Y + 1), C, C);
      // The face colour clears the front window's square first; otherwise the outline of the one
      // behind it would show through.
      Fill(DC, TRect(M.X - 5, M.Y - 2, M.X + 1, M.Y + 4), clBtnFace);
      Fill(DC, TRect(M.X - 5, M.Y - 2, M.X + 1, M.Y), C);
      Frame(DC, TRect(M.X - 5, M.Y - 2, M.X + 1, M.Y + 4), C, C);
      break;
    default:  // a question mark
      Fill(DC, TRect(M.X - 2, M.Y - 5, M.X + 2, M.Y - 4), C);
      Fill(DC, TRect(M.X - 3, M.Y - 4, M.X - 1, M.Y - 2), C);
      Fill(DC, TRect(M.X + 1, M.Y - 4, M.X + 3, M.Y - 1), C);
      Fill(DC, TRect(M.X - 1, M.Y - 1, M.X + 2, M.Y), C);
      Fill(DC, TRect(M.X - 1, M.Y, M.X + 1, M.Y + 1), C);
      Fill(DC, TRect(M.X - 1, M.Y + 2, M.X + 1, M.Y + 4), C);
      break;
  }
}

// The window's system-menu icon: windows here carry no icon of their own, so
// every one shows the same small picture of a window.
void DefaultIcon(TDeviceContext& DC, const TRect& R) {
  TRect B(R.Left + 1, R.Top + 2, R.Right - 1, R.Bottom - 2);
  Fill(DC, B, clWindow);
  Frame(DC, B, clWindowFrame, clWindowFrame);
  Fill(DC, TRect(B.Left, B.Top, B.Right, B.Top + 3), clActiveCaption);
}

}  // namespace

// Lays out the caption in window coordinates, and DrawNonClient paints from the result. P is reset
// first, so parts that don't apply stay empty; false means the window has no caption at all.
bool GetCaptionParts(const TWindow& W, TCaptionParts& P) {
  P = TCaptionParts();
  const DWORD S = W.Style, X = W.ExStyle;
  // WS_CAPTION is made of two bits, one of them WS_BORDER. Testing for a nonzero result would take
  // a window with a plain border for one with a caption.
  if ((S & WS_CAPTION) != WS_CAPTION) return false;
  const bool Tool = X & WS_EX_TOOLWINDOW;
  const Integer CH = GetSystemMetrics(Tool ? SM_CYSMCAPTION : SM_CYCAPTION);
  // Scroll bars and sunken edges lie below the caption, so their styles are masked out. What
  // remains is the frame plus the caption height, and taking CH off the top leaves the frame
  // alone.
  TRect F = NonClientInsets(S & ~(WS_VSCROLL | WS_HSCROLL), X & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
  F.Top -= CH;
  P.Caption = TRect(F.Left, F.Top, W.Rect.Width() - F.Right, F.Top + CH);
  P.TextLeft = P.Caption.Left + 4;
  P.TextRight = P.Caption.Right;
  // Without a system menu there are no buttons and no icon, and the text may run the full caption
  // width.
  if (!(S & WS_SYSMENU)) return true;
  // Buttons: the close button 2 pixels in from the right end, the maximize
  // and minimize buttons side by side left of it, or else the help button.
  const Integer BW = Tool ? GetSystemMetrics(SM_CXSMSIZE) : GetSystemMetrics(SM_CXSIZE) - 2;
  const Integer BH = (Tool ? GetSystemMetrics(SM_CYSMSIZE) : GetSystemMetrics(SM_CYSIZE)) - 4;
  const Integer Top = P.Caption.Top + 2;
  Integer Right = P.Caption.Right - 2;
  // Right moves leftwards as parts are placed. With the caption ending at 200 and BW 16, the close
  // button spans 182 to 198, the maximize button 164 to 180 and the minimize button 148 to 164,
  // and the text ends at 146.
  P.Close = TRect(Right - BW, Top, Right, Top + BH);
  Right = P.Close.Left - 2;
  if (!Tool && (S & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
    // Either style bit brings both buttons; DrawNonClient greys the one whose bit is missing.
    P.HasMinMax = true;
    P.Max = TRect(Right - BW, Top, Right, Top + BH);
    P.Min = TRect(P.Max.Left - BW, Top, P.Max.Left, Top + BH);
    Right = P.Min.Left - 2;
  } else if (!Tool && (X & WS_EX_CONTEXTHELP)) {
    P.Help = TRect(Right - BW, Top, Right, Top + BH);
    Right = P.Help.Left - 2;
  }
  P.TextRight = Right;
  // The system-menu icon at the left end (not on tool windows and dialog frames).
  if (!Tool && !(X & WS_EX_DLGMODALFRAME)) {
    const Integer IW = GetSystemMetrics(SM_CXSMICON), IH = GetSystemMetrics(SM_CYSMICON);
    // The caption's last line is painted in the face colour, so the icon is centred in CH - 1
    // lines: with CH 19 and an icon 16 high it starts (18 - 16) / 2 = 1 below the top.
    const Integer IT = P.Caption.Top + std::max(0, (CH - 1 - IH) / 2);
    P.Icon = TRect(P.Caption.Left + 2, IT, P.Caption.Left + 2 + IW, IT + IH);
    P.SysMenu = TRect(P.Caption.Left, P.Caption.Top, P.Caption.Left + GetSystemMetrics(SM_CXSIZE), P.Caption.Bottom);
    P.TextLeft = P.Icon.Right + 2;
  }
  return true;
}

void CreateBackBuffer(TWindow& W) {
  Integer Wd = W.Rect.Width(), Ht = W.Rect.Height();
  // A window without area has no buffer, and MakeDC then returns contexts with nothing to draw on.
  if (Wd <= 0 || Ht <= 0) {
    W.BackBuffer.reset();
    return;
  }
  if (W.BackBuffer && W.BackBuffer->Width() == Wd && W.BackBuffer->Height() == Ht) return;
  if (!W.BackBuffer) W.BackBuffer = std::make_shared<TBitmap>();
  W.BackBuffer->SetSize(Wd, Ht);
}

// A pending frame counts by itself, so a window with an empty client region still gets the
// WM_PAINT in which BeginPaint sends WM_NCPAINT.
bool HasUpdate(const TWindow& W) { return !W.Update.IsEmpty() || W.FramePending; }

// Whether the window or a windowed ancestor has drawing turned off
// (WM_SETREDRAW with False): it takes no invalidation until turned back on,
// when it is invalidated whole. Top-level windows end the walk.
static bool RedrawHeld(const TWindow& W) {
  const TWindow* Cur = &W;
  PWindow Hold;
  for (;;) {
    if (!Cur->Redraw && Cur->Handle != GetDesktopWindow()) return true;
    if (!Cur->IsChild()) return false;
    // Cur->Parent is read before the assignment lets go of the window that Cur points into.
    Hold = Find(Cur->Parent);
    if (!Hold) return false;
    Cur = Hold.get();
  }
}

// Adds a client rectangle, or the whole client area when it is null, to what the window must
// repaint. The rectangle is cut to the client area first, and if nothing is left the window
// doesn't change and no queue is woken.
void InvalidateInternal(TWindow& W, const TRect* ClientRect, bool Erase) {
  if (RedrawHeld(W)) return;
  TRect All(0, 0, W.ClientWidth(), W.ClientHeight());
  TRect R = All;
  if (ClientRect && !IntersectRect(R, *ClientRect, All)) return;
  if (R.IsEmpty()) return;
  W.Update = W.Update + TClipRegion(R);
  // A request to erase is kept until painting or validation clears it; a later call without Erase
  // doesn't cancel it.
  if (Erase) W.Erase = true;
  // No message is posted for a paint, so a thread waiting in WaitMessage has to be woken to look
  // for one.
  WakeQueue(W.ThreadId);
}

void InvalidateExposed(HWND Parent, const TRect& RectInParentClient) {
  RedrawWindow(Parent, &RectInParentClient, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// With a filter, just that window is considered and not its children. Otherwise the thread's
// top-level windows are searched depth first, and a parent is returned before its children.
HWND FindWindowToPaint(DWORD ThreadId, HWND Filter) {
  if (Filter) {
    PWindow W = Find(Filter);
    return W && W->ThreadId == ThreadId && IsWindowVisible(Filter) && HasUpdate(*W) ? Filter : 0;
  }
  std::function<HWND(HWND)> Walk = [&](HWND H) -> HWND {
    PWindow W = Find(H);
    if (!W || !W->Visible()) return 0;
    if (HasUpdate(*W)) return H;
    for (HWND C : std::vector<HWND>(W->Children))
      if (HWND R = Walk(C)) return R;
    return 0;
  };
  for (HWND T : GetTopLevelWindows()) {
    PWindow W = Find(T);
    if (!W || W->ThreadId != ThreadId) continue;
    if (HWND R = Walk(T)) return R;
  }
  return 0;
}

// Drops a window's contexts without reporting damage to the display, unlike ReleaseDC.
void ReleaseWindowDCs(HWND Wnd) {
  std::lock_guard<std::mutex> G(DCLock());
  for (auto It = DCs().begin(); It != DCs().end();) {
    if (It->second.Wnd == Wnd)
      It = DCs().erase(It);
    else
      ++It;
  }
}

// Works from the outside in: after each layer R shrinks past it and the next one is drawn in what
// remains, so the order must match the order of the insets. The context must have its origin at
// the window's corner, as one from GetWindowDC does.
void DrawNonClient(HWND Wnd, HDC Handle) {
  PWindow W = Find(Wnd);
  TDeviceContext* DCP = TDeviceContext::FromHandle(Handle);
  if (!W || !DCP) return;
  TDeviceContext& DC = *DCP;
  TRect R(0, 0, W->Rect.Width(), W->Rect.Height());
  const DWORD S = W->Style, X = W->ExStyle;
  if (S & WS_THICKFRAME || S & WS_DLGFRAME || X & WS_EX_DLGMODALFRAME) {
    RaisedEdge(DC, R);
    Integer F = (S & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
    TRect Inner = R;
    InflateRect(Inner, -2, -2);
    // RaisedEdge has used two pixels of the frame; the rest is filled one ring at a time. A frame
    // width of 4 takes two rings, for I = 2 and 3.
    for (Integer I = 2; I < F; ++I) {
      Frame(DC, Inner, clBtnFace, clBtnFace);
      InflateRect(Inner, -1, -1);
    }
    InflateRect(R, -F, -F);
  } else if (S & WS_BORDER) {
    Frame(DC, R, clWindowFrame, clWindowFrame);
    InflateRect(R, -1, -1);
  }
  if ((S & WS_CAPTION) == WS_CAPTION) {
    Integer CH = GetSystemMetrics((X & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    // The caption colour leaves out the last line, which is painted in the face colour to part it
    // from what lies below.
    TRect Cap(R.Left, R.Top, R.Right, R.Top + CH - 1);
    const bool Active = RootOf(Wnd) == GetActiveWindow();
    Fill(DC, Cap, Active ? clActiveCaption : clInactiveCaption);
    Fill(DC, TRect(R.Left, Cap.Bottom, R.Right, Cap.Bottom + 1), clBtnFace);
    TRect TextR = Cap;
    TextR.Left += 4;
    TCaptionParts Parts;
    if (GetCaptionParts(*W, Parts)) {
      const TCaptionPress& Press = CaptionPress();
      auto Pressed = [&](Integer Hit) { return Press.Wnd == Wnd && Press.Hit == Hit; };
      if (!Parts.Icon.IsEmpty()) DefaultIcon(DC, Parts.Icon);
      CaptionButton(DC, Parts.Close, 0, Pressed(HTCLOSE), false);
      if (Parts.HasMinMax) {
        CaptionButton(DC, Parts.Max, (S & WS_MAXIMIZE) ? 3 : 2, Pressed(HTMAXBUTTON), !(S & WS_MAXIMIZEBOX));
        CaptionButton(DC, Parts.Min, (S & WS_MINIMIZE) ? 3 : 1, Pressed(HTMINBUTTON), !(S & WS_MINIMIZEBOX));
      }
      if (!Parts.Help.IsEmpty()) CaptionButton(DC, Parts.Help, 4, Pressed(HTHELP), false);
      TextR.Left = Parts.TextLeft;
      TextR.Right = Parts.TextRight;
    }
    TFontData F;
    F.Name = "Tahoma";
    F.Height = -11;
    F.Style = TFontStyles{fsBold};
    // Save and Restore enclose the font, text colour and background mode, so the caller's context
    // comes back with its own.
    DC.Save();
    DC.SelectFont(F);
    DC.SetBkMode(TRANSPARENT);
    DC.SetTextColor(ColorToRGB(Active ? clCaptionText : clInactiveCaptionText));
    String Text = W->Text;
    DC.DrawText(Text, TextR, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    DC.Restore(-1);
    R.Top += CH;
  }
  if (X & WS_EX_CLIENTEDGE) {
    Frame(DC, R, clBtnShadow, clBtnHighlight);
    InflateRect(R, -1, -1);
    Frame(DC, R, cl3DDkShadow, cl3DLight);
    InflateRect(R, -1, -1);
  }
  if (X & WS_EX_STATICEDGE) {
    Frame(DC, R, clBtnShadow, clBtnHighlight);
    InflateRect(R, -1, -1);
  }
  const Integer VW = GetSystemMetrics(SM_CXVSCROLL), HH = GetSystemMetrics(SM_CYHSCROLL);
  const bool V = S & WS_VSCROLL, H = S & WS_HSCROLL;
  const bool Left = X & WS_EX_LEFTSCROLLBAR;
  if (V) {
    // The vertical bar ends above the horizontal one when both are present; the square where they
    // would meet is filled separately below.
    TRect B = Left ? TRect(R.Left, R.Top, R.Left + VW, R.Bottom - (H ? HH : 0))
                   : TRect(R.Right - VW, R.Top, R.Right, R.Bottom - (H ? HH : 0));
    DrawScrollBar(DC, B, W->Scroll[SB_VERT], true, W->ScrollDisabled[SB_VERT]);
  }
  if (H) {
    TRect B(R.Left + (V && Left ? VW : 0), R.Bottom - HH, R.Right - (V && !Left ? VW : 0), R.Bottom);
    DrawScrollBar(DC, B, W->Scroll[SB_HORZ], false, W->ScrollDisabled[SB_HORZ]);
  }
  if (V && H) {
    TRect Corner = Left ? TRect(R.Left, R.Bottom - HH, R.Left + VW, R.Bottom)
                        : TRect(R.Right - VW, R.Bottom - HH, R.Right, R.Bottom);
    Fill(DC, Corner, clBtnFace);
  }
}

}  // namespace win

using namespace win;

// ---------------------------------------------------------------------------
// Invalidation and painting
// ---------------------------------------------------------------------------
bool InvalidateRect(HWND Wnd, const TRect* Rect, bool Erase) {
  if (!Wnd) {
    // A null window means every top-level window with its frame and children; Rect and Erase play
    // no part then.
    for (HWND T : GetTopLevelWindows()) RedrawWindow(T, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return true;
  }
  PWindow W = Find(Wnd);
  if (!W) return false;
  InvalidateInternal(*W, Rect, Erase);
  return true;
}

bool ValidateRect(HWND Wnd, const TRect* Rect) {
  PWindow W = Find(Wnd);
  if (!W) return false;
  if (!Rect) {
    W->Update = TClipRegion();
    W->Erase = false;
  } else {
    W->Update = W->Update - TClipRegion(*Rect);
    // The erase flag belongs to the region as a whole, so it stays set while part of the region is
    // left.
    if (W->Update.IsEmpty()) W->Erase = false;
  }
  return true;
}

bool GetUpdateRect(HWND Wnd, TRect* Rect, bool) {
  PWindow W = Find(Wnd);
  if (!W) return false;
  // This is the bounding box, which may include parts that aren't invalid. The region stays as it
  // was.
  if (Rect) *Rect = W->Update.IsEmpty() ? TRect() : W->Update.Bounds();
  return !W->Update.IsEmpty();
}

// Paints at once instead of waiting for the message loop: WM_PAINT is dispatched directly when
// something is pending, then the children get the same treatment.
bool UpdateWindow(HWND Wnd) {
  PWindow W = FindLocal(Wnd);
  if (!W) return false;
  if (IsWindowVisible(Wnd) && HasUpdate(*W)) {
    TMsg M;
    M.hwnd = Wnd;
    M.message = WM_PAINT;
    DispatchMessage(M);
  }
  // The paint handler may have destroyed the window, in which case there is nothing left to walk.
  if (!IsWindow(Wnd)) return true;
  // The list is copied because handlers of the children may create or destroy siblings during the
  // loop. It is walked from the back, so a window higher in the order paints after those below it.
  std::vector<HWND> Kids = W->Children;
  for (auto It = Kids.rbegin(); It != Kids.rend(); ++It) UpdateWindow(*It);
  return true;
}

bool RedrawWindow(HWND Wnd, const TRect* Update, HRGN, UINT Flags) {
  if (!Wnd) {
    for (HWND T : GetTopLevelWindows()) RedrawWindow(T, nullptr, nullptr, Flags);
    return true;
  }
  PWindow W = Find(Wnd);
  if (!W) return false;
  // Nothing below a window whose drawing is off takes an invalidation.
  if ((Flags & RDW_INVALIDATE) && !(Flags & RDW_VALIDATE) && RedrawHeld(*W)) return true;
  if (Flags & RDW_INVALIDATE) {
    InvalidateInternal(*W, Update, Flags & RDW_ERASE);
    if (Flags & RDW_FRAME) {
      W->FramePending = true;
      WakeQueue(W->ThreadId);
    }
  }
  if (Flags & RDW_VALIDATE) {
    ValidateRect(Wnd, Update);
    if (Flags & RDW_NOFRAME) W->FramePending = false;
  }
  if ((Flags & RDW_ALLCHILDREN) && (Flags & (RDW_INVALIDATE | RDW_VALIDATE))) {
    for (HWND C : std::vector<HWND>(W->Children)) {
      PWindow CW = Find(C);
      if (!CW || !CW->Visible()) continue;
      if (!Update) {
        // Children get the frame flag because their frames lie inside the parent's client area.
        // The immediate flags are taken out, since the UpdateWindow call at the end walks the
        // children itself.
        RedrawWindow(C, nullptr, nullptr, (Flags | RDW_FRAME) & ~(RDW_UPDATENOW | RDW_ERASENOW));
        continue;
      }
      if (!Intersects(*Update, CW->Rect)) continue;
      TRect R = *Update;
      // Converts from the parent's client coordinates to the child's: for a child at Left 50 with
      // a left inset of 2, x = 60 becomes 60 - 50 - 2 = 8.
      OffsetRect(R, -CW->Rect.Left - CW->Insets.Left, -CW->Rect.Top - CW->Insets.Top);
      RedrawWindow(C, &R, nullptr, (Flags | RDW_FRAME) & ~(RDW_UPDATENOW | RDW_ERASENOW));
    }
  }
  if (Flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(Wnd);
  return true;
}

HDC BeginPaint(HWND Wnd, TPaintStruct& Paint) {
  Paint = TPaintStruct();
  PWindow W = FindLocal(Wnd);
  if (!W) return nullptr;
  if (W->FramePending) {
    // Cleared before sending, so a frame invalidated again by the handler remains pending.
    W->FramePending = false;
    SendMessage(Wnd, WM_NCPAINT, 1);
  }
  // The client area may have shrunk since the region was collected, so it is cut to the present
  // size.
  TClipRegion Region = W->Update * TClipRegion(TRect(0, 0, W->ClientWidth(), W->ClientHeight()));
  const bool Erase = W->Erase;
  // The window's state is emptied before drawing starts; whatever the erase handler invalidates is
  // then kept for the next WM_PAINT.
  W->Update = TClipRegion();
  W->Erase = false;
  HDC DC = MakeDC(Wnd, true, &Region);
  Paint.hdc = DC;
  Paint.rcPaint = Region.Bounds();
  // A result of 0 means the handler didn't erase, and fErase tells the painter to do it.
  if (Erase) Paint.fErase = SendMessage(Wnd, WM_ERASEBKGND, WPARAM(DC)) == 0;
  return DC;
}

bool EndPaint(HWND Wnd, const TPaintStruct& Paint) {
  ReleaseDC(Wnd, Paint.hdc);
  return true;
}

HDC GetDC(HWND Wnd) {
  if (Wnd && !Find(Wnd)) return nullptr;
  return MakeDC(Wnd, true, nullptr);
}

HDC GetWindowDC(HWND Wnd) {
  if (Wnd && !Find(Wnd)) return nullptr;
  return MakeDC(Wnd, false, nullptr);
}

// Children are clipped out here just on request, while GetDC and GetWindowDC leave them out by
// default. A clip region isn't accepted and gives null.
HDC GetDCEx(HWND Wnd, HRGN Clip, DWORD Flags) {
  if (Clip || (Wnd && !Find(Wnd))) return nullptr;
  return MakeDC(Wnd, !(Flags & DCX_WINDOW), nullptr, (Flags & DCX_CLIPCHILDREN) != 0);
}

Integer ReleaseDC(HWND, HDC DC) {
  // Declared outside the locked block so that the context is destroyed after the lock is released.
  // The display hook is also called without the lock.
  std::unique_ptr<TDeviceContext> Gone;
  HWND Root = 0;
  TRect Area;
  {
    std::lock_guard<std::mutex> G(DCLock());
    auto It = DCs().find(DC);
    if (It == DCs().end()) return 0;
    Gone = std::move(It->second.DC);
    Root = It->second.Root;
    Area = It->second.Area;
    DCs().erase(It);
  }
  // What a window DC could have drawn is shown on the display.
  if (TDisplayHooks* D = Display(); D && Root && !Area.IsEmpty()) D->Damaged(Root, Area);
  return 1;
}

void DrawWindowFrame(HWND Wnd, HDC DC) { DrawNonClient(Wnd, DC); }

bool CaptureWindow(HWND Wnd, HDC DC) {
  PWindow W = Find(Wnd);
  PWindow Root = Find(RootOf(Wnd));
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!W || !Root || !Root->BackBuffer || !D) return false;
  TRect Area = RectInRoot(*W, false);
  TRect Src;
  // Only the part inside the buffer is copied, and a window wholly outside it still counts as
  // success. For a window at x = -10, Src starts at 0 and Dest at 10, so the pixels keep their
  // place within the window.
  if (!IntersectRect(Src, Area, TRect(0, 0, Root->BackBuffer->Width(), Root->BackBuffer->Height()))) return true;
  TRect Dest = Src;
  OffsetRect(Dest, -Area.Left, -Area.Top);
  D->DrawPixmap(Dest, Root->BackBuffer->Pixels(), Src, TBlitKind::Rop, SRCCOPY);
  return true;
}

bool LockWindowUpdate(HWND Wnd) {
  PWindow W = Find(Wnd);
  if (!W) return false;
  W->Redraw = false;
  return true;
}

// ---------------------------------------------------------------------------
// Scroll bars
// ---------------------------------------------------------------------------
namespace {

// Returns early when the style already agrees, which spares a frame change. Otherwise
// SWP_FRAMECHANGED has the client area worked out anew, as the style bit alone doesn't make room
// for the bar.
void ShowBar(TWindow& W, Integer Bar, bool Show) {
  DWORD Flag = Bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  if (((W.Style & Flag) != 0) == Show) return;
  if (Show)
    W.Style |= Flag;
  else
    W.Style &= ~Flag;
  SetWindowPos(W.Handle, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace

// Range, page and position are applied in that order because each is limited by the one before.
// The result is the position after limiting, which may differ from the one asked for.
Integer SetScrollInfo(HWND Wnd, Integer Bar, const TScrollInfo& Info, bool Redraw) {
  PWindow W = FindLocal(Wnd);
  if (!W || (Bar != SB_HORZ && Bar != SB_VERT)) return 0;
  TScrollInfo& S = W->Scroll[Bar];
  if (Info.fMask & SIF_RANGE) {
    S.nMin = Info.nMin;
    // A reversed range shrinks to the single position nMin.
    S.nMax = std::max(Info.nMin, Info.nMax);
  }
  // The page can't exceed the number of positions: for 0 to 99 a page of 150 becomes 100.
  if (Info.fMask & SIF_PAGE) S.nPage = std::min<UINT>(Info.nPage, UINT(S.nMax - S.nMin + 1));
  if (Info.fMask & SIF_POS) S.nPos = Info.nPos;
  // Runs even if no position was passed, since a new range or page can leave the old one out of
  // bounds.
  S.nPos = ClampPos(S, S.nPos);
  if (Info.fMask & (SIF_RANGE | SIF_PAGE)) {
    bool Wanted = BarWanted(S);
    // With this flag a bar that isn't needed stays visible but grey; without it the bar is hidden.
    if (Info.fMask & SIF_DISABLENOSCROLL) {
      W->ScrollDisabled[Bar] = !Wanted;
      ShowBar(*W, Bar, true);
    } else {
      W->ScrollDisabled[Bar] = false;
      ShowBar(*W, Bar, Wanted);
    }
  }
  if (Redraw) RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
  return S.nPos;
}

bool GetScrollInfo(HWND Wnd, Integer Bar, TScrollInfo& Info) {
  PWindow W = Find(Wnd);
  if (!W || (Bar != SB_HORZ && Bar != SB_VERT)) return false;
  const TScrollInfo& S = W->Scroll[Bar];
  // Fields outside the mask keep the values the caller put there.
  if (Info.fMask & SIF_RANGE) {
    Info.nMin = S.nMin;
    Info.nMax = S.nMax;
  }
  if (Info.fMask & SIF_PAGE) Info.nPage = S.nPage;
  if (Info.fMask & SIF_POS) Info.nPos = S.nPos;
  if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = S.nTrackPos;
  return true;
}

Integer SetScrollPos(HWND Wnd, Integer Bar, Integer Pos, bool Redraw) {
  PWindow W = Find(Wnd);
  if (!W || (Bar != SB_HORZ && Bar != SB_VERT)) return 0;
  Integer Old = W->Scroll[Bar].nPos;
  TScrollInfo I;
  I.fMask = SIF_POS;
  I.nPos = Pos;
  SetScrollInfo(Wnd, Bar, I, Redraw);
  return Old;
}

Integer GetScrollPos(HWND Wnd, Integer Bar) {
  PWindow W = Find(Wnd);
  return W && (Bar == SB_HORZ || Bar == SB_VERT) ? W->Scroll[Bar].nPos : 0;
}

bool SetScrollRange(HWND Wnd, Integer Bar, Integer MinPos, Integer MaxPos, bool Redraw) {
  TScrollInfo I;
  I.fMask = SIF_RANGE;
  I.nMin = MinPos;
  I.nMax = MaxPos;
  // The comma turns the result into true whenever the window is found; SetScrollInfo returns a
  // position, and that may be 0.
  return FindLocal(Wnd) && (SetScrollInfo(Wnd, Bar, I, Redraw), true);
}

bool GetScrollRange(HWND Wnd, Integer Bar, Integer& MinPos, Integer& MaxPos) {
  PWindow W = Find(Wnd);
  if (!W || (Bar != SB_HORZ && Bar != SB_VERT)) return false;
  MinPos = W->Scroll[Bar].nMin;
  MaxPos = W->Scroll[Bar].nMax;
  return true;
}

bool ShowScrollBar(HWND Wnd, Integer Bar, bool Show) {
  PWindow W = FindLocal(Wnd);
  if (!W) return false;
  if (Bar == SB_HORZ || Bar == SB_BOTH) ShowBar(*W, SB_HORZ, Show);
  if (Bar == SB_VERT || Bar == SB_BOTH) ShowBar(*W, SB_VERT, Show);
  return true;
}

bool EnableScrollBar(HWND Wnd, UINT Bar, UINT Arrows) {
  PWindow W = FindLocal(Wnd);
  if (!W) return false;
  bool Disabled = Arrows == ESB_DISABLE_BOTH;
  if (Bar == UINT(SB_HORZ) || Bar == UINT(SB_BOTH)) W->ScrollDisabled[SB_HORZ] = Disabled;
  if (Bar == UINT(SB_VERT) || Bar == UINT(SB_BOTH)) W->ScrollDisabled[SB_VERT] = Disabled;
  RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
  return true;
}

}  // namespace vcl
