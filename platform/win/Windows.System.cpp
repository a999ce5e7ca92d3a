// The default window procedure, system metrics, beeps and the clipboard.
#include <atomic>
#include <cstring>
#include <strings.h>

#include "gfx/Regions.h"
#include "win/Desktop.h"
#include "win/Windows.internal.h"

namespace vcl {

using namespace win;

namespace {

// Gives windows their default behaviour and keeps the system state behind it. DefWindowProc
// receives the messages a window leaves alone and often answers by sending another, so a press
// found by HitTest becomes a system command, a scroll message or a drag, and the window can step
// in at each stage. A held caption button and a dragged scroll thumb live in two static records
// that later mouse messages read and clear. The metrics feed hit testing and scroll bar geometry
// alike. The clipboard is one locked store that must be opened before it is changed, and display
// hooks are called with its lock released.
Integer HitTest(TWindow& W, TPoint Screen) {
  TPoint O = WindowOrigin(W);
  TPoint P = Screen - O;
  TRect R(0, 0, W.Rect.Width(), W.Rect.Height());
  // From here P is relative to the window's corner. Points cut off by the window region count as
  // outside, even within the rectangle.
  if (!R.Contains(P) || !W.InShape(P)) return HTNOWHERE;
  TRect C = W.ClientRectInWindow();
  if (C.Contains(P)) return HTCLIENT;
  const DWORD S = W.Style;
  if (S & WS_THICKFRAME) {
    Integer F = GetSystemMetrics(SM_CXFRAME), K = GetSystemMetrics(SM_CYCAPTION);
    bool L = P.X < F, Rt = P.X >= R.Right - F, T = P.Y < F, B = P.Y >= R.Bottom - F;
    // Corners reach K (19) along an edge but only F (4) deep. In a large window (10, 2) has T and
    // LC set and gives HTTOPLEFT, while (30, 2) gives HTTOP. Corners must be tested before the
    // plain edges, which would otherwise claim the same points.
    bool LC = P.X < K, RC = P.X >= R.Right - K, TC = P.Y < K, BC = P.Y >= R.Bottom - K;
    if ((T && LC) || (L && TC)) return HTTOPLEFT;
    if ((T && RC) || (Rt && TC)) return HTTOPRIGHT;
    if ((B && LC) || (L && BC)) return HTBOTTOMLEFT;
    if ((B && RC) || (Rt && BC)) return HTBOTTOMRIGHT;
    if (L) return HTLEFT;
    if (Rt) return HTRIGHT;
    if (T) return HTTOP;
    if (B) return HTBOTTOM;
  }
  TCaptionParts Parts;
  if (GetCaptionParts(W, Parts) && Parts.Caption.Contains(P)) {
    // A button answers over the caption's whole height; the close button
    // reaches to the caption's right end.
    auto Over = [&](const TRect& B) { return !B.IsEmpty() && P.X >= B.Left && P.X < B.Right; };
    // No right-hand limit here: what lies beyond the close button within the caption still closes.
    // It must come before the tests of the other buttons.
    if (!Parts.Close.IsEmpty() && P.X >= Parts.Close.Left) return HTCLOSE;
    if (Over(Parts.Max)) return HTMAXBUTTON;
    if (Over(Parts.Min)) return HTMINBUTTON;
    if (Over(Parts.Help)) return HTHELP;
    if (Over(Parts.SysMenu)) return HTSYSMENU;
    return HTCAPTION;
  }
  if (S & WS_VSCROLL) {
    // The bar lies outside the client rectangle, on its left or right side by style. The client
    // test above has already returned, so the two cannot both claim a point.
    Integer X0 = (W.ExStyle & WS_EX_LEFTSCROLLBAR) ? C.Left - GetSystemMetrics(SM_CXVSCROLL) : C.Right;
    if (P.X >= X0 && P.X < X0 + GetSystemMetrics(SM_CXVSCROLL) && P.Y >= C.Top && P.Y < C.Bottom) return HTVSCROLL;
  }
  if (S & WS_HSCROLL) {
    if (P.Y >= C.Bottom && P.Y < C.Bottom + GetSystemMetrics(SM_CYHSCROLL) && P.X >= C.Left && P.X < C.Right)
      return HTHSCROLL;
  }
  // What remains, such as the square where two scroll bars meet, is plain border.
  return HTBORDER;
}

// Where the parts of a window's scroll bar lie, along the bar, and where a
// screen point falls on it.
struct TBarGeometry {
  // At and ThumbAt are measured from the bar's start, so they compare directly. Btn is the length
  // of one arrow, Track the room between the arrows, and Span the number of steps between the
  // lowest and highest position.
  Integer At = 0, Len = 0, Btn = 0, Track = 0, Thumb = 0, Span = 0, ThumbAt = 0;
};

// Works out the layout afresh from the window's current size and scroll data. Example: Len 200,
// range 0 to 99, page 10, position 45 give Btn 16, Track 168, Thumb 168 * 10 / 100 = 16, Span 90
// and ThumbAt 16 + 152 * 45 / 90 = 92.
TBarGeometry BarGeometry(const TWindow& W, bool Vert, TPoint Screen) {
  TBarGeometry G;
  TPoint P = Screen - WindowOrigin(W);
  TRect C = W.ClientRectInWindow();
  const TScrollInfo& S = W.Scroll[Vert ? SB_VERT : SB_HORZ];
  Integer Start = Vert ? C.Top : C.Left;
  G.Len = Vert ? C.Height() : C.Width();
  G.At = (Vert ? P.Y : P.X) - Start;
  // On a bar too short for two full arrows they share it: Len 20 gives two of 10 and a Track of 0.
  G.Btn = std::min(GetSystemMetrics(Vert ? SM_CYVSCROLL : SM_CXHSCROLL), G.Len / 2);
  G.Track = G.Len - 2 * G.Btn;
  Integer Range = S.nMax - S.nMin + 1;
  // Without a page size the thumb is as long as an arrow; with one it is proportional, but at
  // least 8. The product is taken in 64 bits because a large range would overflow 32.
  G.Thumb = S.nPage && Range > 0 ? std::max(8, Integer(Int64(G.Track) * S.nPage / Range)) : G.Btn;
  // The minimum of 8 may exceed a tiny track, so the thumb is cut to fit.
  G.Thumb = std::min(G.Thumb, std::max(G.Track, 0));
  // The last page fills the bar's end, so the top position is nMax - nPage + 1. A page of 0 counts
  // as 1, which leaves nMax - nMin.
  G.Span = Range - std::max<Integer>(Integer(S.nPage), 1);
  // With nothing to scroll, Span is 0 or less; the thumb then rests against the first arrow and
  // the division is avoided.
  G.ThumbAt = G.Btn + (G.Span > 0 ? Integer(Int64(G.Track - G.Thumb) * (S.nPos - S.nMin) / G.Span) : 0);
  return G;
}

// Wnd of 0 means no drag is on. The handle is kept rather than a pointer, so that each use looks
// the window up again and notices when it has gone.
struct TThumbDrag {
  HWND Wnd = 0;
  bool Vert = false;
  Integer Grab = 0;  // the pointer's distance from the thumb's start
};

// One record for the whole process: a second drag cannot start while Wnd is set.
TThumbDrag& ThumbDrag() {
  static TThumbDrag D;
  return D;
}

// A click on a window's scroll bar: the arrows scroll a line, the track a
// page (WM_xSCROLL with the code, then SB_ENDSCROLL). A press held on the
// thumb begins a drag (headless); a press already let go there puts the
// thumb where it is.
void ScrollBarClick(TWindow& W, bool Vert, TPoint Screen) {
  const Integer Bar = Vert ? SB_VERT : SB_HORZ;
  if (W.ScrollDisabled[Bar]) return;
  TScrollInfo& S = W.Scroll[Bar];
  const TBarGeometry G = BarGeometry(W, Vert, Screen);
  Integer Code;
  Integer Pos = 0;
  // The tests run from the bar's start and its arrows inwards, so what falls through to the end is
  // the thumb. The vertical codes serve horizontal bars too, since SB_LINELEFT and its kin have
  // the same values.
  if (G.At < G.Btn) Code = SB_LINEUP;
  else if (G.At >= G.Len - G.Btn) Code = SB_LINEDOWN;
  else if (G.At < G.ThumbAt) Code = SB_PAGEUP;
  else if (G.At >= G.ThumbAt + G.Thumb) Code = SB_PAGEDOWN;
  else {
    Code = SB_THUMBPOSITION;
    Pos = S.nPos;
    // A held press drags the thumb: the pointer's moves and its release
    // (simulated, or the display's, which come the same way) feed the drag.
    if (GetAsyncKeyState(VK_LBUTTON) < 0 && !ThumbDrag().Wnd) {
      // Grab keeps the thumb from jumping under the pointer: a press at 97 on a thumb starting at
      // 92 stores 5, which each later move subtracts.
      ThumbDrag() = {W.Handle, Vert, G.At - G.ThumbAt};
      // The drag starts from the present position, so a move too small to change it sends nothing,
      // and a release without a move reports this position.
      S.nTrackPos = S.nPos;
      return;
    }
  }
  const UINT Msg = Vert ? WM_VSCROLL : WM_HSCROLL;
  // The message has room for only the low 16 bits of the position. Pos stays 0 for the line and
  // page codes.
  SendMessage(W.Handle, Msg, MakeWParam(Word(Code), Word(Pos)), 0);
  SendMessage(W.Handle, Msg, SB_ENDSCROLL, 0);
}

// Draws a window into a given DC as the PRF_ flags ask: frame, background, client area, then
// children, each through messages so the window's own handlers do the drawing.
void Print(HWND Wnd, HDC DC, Integer Flags) {
  PWindow W = FindLocal(Wnd);
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!W || !D) return;
  if ((Flags & PRF_CHECKVISIBLE) && !W->Visible()) return;
  // The origin and clip changes below are undone by the Restore at the end, so the caller gets its
  // DC back as it was.
  Integer Level = D->Save();
  if (Flags & PRF_NONCLIENT) DrawNonClient(Wnd, DC);
  // Moves the origin to the client corner: with insets of 4 and 23 an origin of (0, 0) becomes
  // (-4, -23), so client point (0, 0) lands at (4, 23). The frame has to be drawn before this, in
  // window coordinates.
  D->SetWindowOrg(D->WindowOrg() - W->Insets.TopLeft());
  D->IntersectClipRect(TRect(0, 0, W->ClientWidth(), W->ClientHeight()));
  if (Flags & PRF_ERASEBKGND) SendMessage(Wnd, WM_ERASEBKGND, WPARAM(DC));
  if (Flags & PRF_CLIENT) SendMessage(Wnd, WM_PRINTCLIENT, WPARAM(DC), LPARAM(Flags));
  if (Flags & PRF_CHILDREN) {
    // A copy, because the messages sent in the loop can create, destroy or reorder children. For
    // the same reason each handle is looked up again.
    std::vector<HWND> Kids = W->Children;
    // Runs from the end so that children earlier in the list are painted last and cover the
    // others.
    for (auto It = Kids.rbegin(); It != Kids.rend(); ++It) {
      PWindow C = Find(*It);
      if (!C || !C->Visible()) continue;
      Integer L = D->Save();
      D->SetWindowOrg(D->WindowOrg() - C->Rect.TopLeft());
      D->IntersectClipRect(TRect(0, 0, C->Rect.Width(), C->Rect.Height()));
      // The child gets its frame whether or not the parent's was asked for. The remaining flags
      // pass on, so PRF_CHILDREN carries the printing down to deeper levels.
      SendMessage(*It, WM_PRINT, WPARAM(DC), LPARAM(Flags | PRF_NONCLIENT));
      D->Restore(L);
    }
  }
  D->Restore(Level);
}

}  // namespace

namespace win {
// The caption button being held, if there is one. The press fills it, and the release or
// WM_CANCELMODE empties it.
TCaptionPress& CaptionPress() {
  static TCaptionPress P;
  return P;
}

// Feeds a pointer move to the drag; true tells the caller that the drag took it. The window's nPos
// is not touched here: the handler of SB_THUMBTRACK decides whether to scroll.
bool ThumbDragMouse(const TPoint& Screen) {
  TThumbDrag& D = ThumbDrag();
  if (!D.Wnd) return false;
  PWindow W = Find(D.Wnd);
  // The window was destroyed in mid-drag, so the record is cleared and the move is free for
  // others.
  if (!W) {
    D = TThumbDrag();
    return false;
  }
  TScrollInfo& S = W->Scroll[D.Vert ? SB_VERT : SB_HORZ];
  const TBarGeometry G = BarGeometry(*W, D.Vert, Screen);
  const Integer Room = G.Track - G.Thumb;
  const Integer Off = std::clamp(G.At - D.Grab - G.Btn, 0, std::max(Room, 0));
  // Reverses the ThumbAt sum in BarGeometry. With Track 168, Thumb 16, Span 90 and Grab 5, a
  // pointer at 135 gives Off 135 - 5 - 16 = 114 and Pos 114 * 90 / 152 = 67, rounded down.
  const Integer Pos = S.nMin + (Room > 0 && G.Span > 0 ? Integer(Int64(Off) * G.Span / Room) : 0);
  // Moves within the same position are swallowed without a repeated message.
  if (Pos == S.nTrackPos) return true;
  S.nTrackPos = Pos;
  SendMessage(D.Wnd, D.Vert ? WM_VSCROLL : WM_HSCROLL, MakeWParam(Word(SB_THUMBTRACK), Word(Pos)), 0);
  return true;
}

bool ThumbDragRelease() {
  // A copy, since the record is cleared before any message goes out; a handler then finds no drag
  // in progress and may start another.
  TThumbDrag D = ThumbDrag();
  if (!D.Wnd) return false;
  ThumbDrag() = TThumbDrag();
  PWindow W = Find(D.Wnd);
  // The release still belonged to the drag, so it counts as taken though nobody is left to tell.
  if (!W) return true;
  const Integer Pos = W->Scroll[D.Vert ? SB_VERT : SB_HORZ].nTrackPos;
  const UINT Msg = D.Vert ? WM_VSCROLL : WM_HSCROLL;
  // The window may go while it hears of the position.
  SendMessage(D.Wnd, Msg, MakeWParam(Word(SB_THUMBPOSITION), Word(Pos)), 0);
  if (IsWindow(D.Wnd)) SendMessage(D.Wnd, Msg, SB_ENDSCROLL, 0);
  return true;
}

// Ends the drag silently: the window receives neither a final position nor SB_ENDSCROLL.
void ThumbDragCancel() { ThumbDrag() = TThumbDrag(); }
}  // namespace win

LRESULT DefWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  PWindow W = Find(Wnd);
  if (!W) return 0;
  switch (Msg) {
    case WM_NCCREATE: {
      auto* CS = reinterpret_cast<TCreateStruct*>(LParam);
      if (CS) W->Text = CS->lpszName;
      return 1;
    }
    case WM_NCCALCSIZE: {
      auto* P = reinterpret_cast<TNCCalcSizeParams*>(LParam);
      if (!P) return 0;
      TRect I = NonClientInsets(W->Style, W->ExStyle);
      TRect& R = P->rgrc[0];
      R.Left += I.Left;
      R.Top += I.Top;
      // Keeps a window smaller than its frame from getting a negative client size: width 6 with
      // insets of 4 and 4 yields left 4 and right 4, which is empty.
      R.Right = std::max(R.Left, R.Right - I.Right);
      R.Bottom = std::max(R.Top, R.Bottom - I.Bottom);
      return 0;
    }
    case WM_NCHITTEST: return HitTest(*W, LParamToPoint(LParam));
    case WM_NCPAINT: {
      HDC DC = GetWindowDC(Wnd);
      if (TDeviceContext* D = TDeviceContext::FromHandle(DC)) {
        TRect C = W->ClientRectInWindow();
        // Keeps the frame drawing off the client area.
        D->ExcludeClipRect(C);
        // A region handle (screen coordinates) limits the frame painted;
        // 1 or none paints the whole frame.
        if (WParam > 1) {
          if (const TClipRegion* Update = RegionOfHandle(HRGN(WParam))) {
            TRect WR;
            GetWindowRect(Wnd, WR);
            TClipRegion Part = *Update;
            // The update region is in screen coordinates and the clip in device ones. For a window
            // at (100, 50) whose DC origin maps to (0, 0), a region starting at (110, 60) moves to
            // (10, 10).
            const TPoint O = D->LogicalToDevice(TPoint(0, 0));
            Part.Offset(O.X - WR.Left, O.Y - WR.Top);
            D->IntersectClipRegion(Part);
          }
        }
        DrawNonClient(Wnd, DC);
      }
      ReleaseDC(Wnd, DC);
      return 0;
    }
    case WM_NCACTIVATE:
      // WS_CAPTION is made of two style bits, so both must be compared; a plain nonzero test would
      // also match a window with only a border.
      if ((W->Style & WS_CAPTION) == WS_CAPTION) RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
      return 1;
    case WM_PAINT: {
      if (WParam) return 0;  // painting into a given DC: nothing of ours to draw
      TPaintStruct PS;
      BeginPaint(Wnd, PS);
      EndPaint(Wnd, PS);
      return 0;
    }
    case WM_ERASEBKGND: {
      if (!W->Class.hbrBackground) return 0;
      TDeviceContext* D = TDeviceContext::FromHandle(HDC(WParam));
      if (!D) return 0;
      TBrushData B;
      // The class stores a colour index plus one, which leaves 0 to mean no background:
      // COLOR_WINDOW, 5, is held as 6.
      B.Color = GetSysColor(W->Class.hbrBackground - 1);
      D->FillRect(TRect(0, 0, W->ClientWidth(), W->ClientHeight()), B);
      return 1;
    }
    case WM_PRINT:
      Print(Wnd, HDC(WParam), Integer(LParam));
      return 0;
    case WM_SETTEXT:
      W->Text = LParam ? reinterpret_cast<const char*>(LParam) : "";
      if (TDisplayHooks* D = Display(); D && !W->IsChild()) D->WindowChanged(*W);
      if ((W->Style & WS_CAPTION) == WS_CAPTION) RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
      return 1;
    case WM_GETTEXT: {
      if (!LParam || WParam == 0) return 0;
      // WParam counts the terminator. A buffer of 5 for "Window" takes "Wind" and a zero, and 4 is
      // returned. The check for 0 above keeps the subtraction from wrapping round.
      size_t N = std::min(size_t(WParam) - 1, W->Text.size());
      std::memcpy(reinterpret_cast<char*>(LParam), W->Text.data(), N);
      reinterpret_cast<char*>(LParam)[N] = 0;
      return LRESULT(N);
    }
    case WM_GETTEXTLENGTH: return LRESULT(W->Text.size());
    case WM_CLOSE: DestroyWindow(Wnd); return 0;
    // WM_MOVE and WM_SIZE are derived here, so a window that handles this message without passing
    // it on does not get them from it. Bit 0x1000 of the flags holds back WM_MOVE and bit 0x0800
    // holds back WM_SIZE; without a structure both are sent.
    case WM_WINDOWPOSCHANGED: {
      auto* WP = reinterpret_cast<TWindowPos*>(LParam);
      const UINT F = WP ? WP->flags : 0;
      if (!(F & 0x1000)) {
        TPoint CO = W->IsChild() ? W->Rect.TopLeft() + W->Insets.TopLeft() : ClientOrigin(*W);
        SendMessage(Wnd, WM_MOVE, 0, MakeLParam(Word(CO.X), Word(CO.Y)));
      }
      if (!(F & 0x0800)) {
        Integer Type = (W->Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (W->Style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
        SendMessage(Wnd, WM_SIZE, WPARAM(Type), MakeLParam(Word(W->ClientWidth()), Word(W->ClientHeight())));
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LoWord(WParam) != WA_INACTIVE && !HiWord(WParam) && !ActivatingForFocus(Wnd)) {
        HWND F = GetFocus();
        // Focus already inside this window stays where it is.
        if (!F || RootOf(F) != Wnd) SetFocus(Wnd);
      }
      return 0;
    case WM_MOUSEACTIVATE:
      if (W->IsChild()) {
        // The parent is asked first and a nonzero answer is final. Its own default handling asks
        // the next parent, so the question climbs to the top-level window.
        LRESULT R = SendMessage(W->Parent, WM_MOUSEACTIVATE, WParam, LParam);
        if (R) return R;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR:
      if (W->IsChild() && SendMessage(W->Parent, WM_SETCURSOR, WParam, LParam)) return 1;
      return 0;
    case WM_MOUSEWHEEL:
      // An unhandled wheel message climbs from parent to parent until one handles it or a
      // top-level window ends it with 0.
      if (W->IsChild()) return SendMessage(W->Parent, Msg, WParam, LParam);
      return 0;
    case WM_CONTEXTMENU:
      if (W->IsChild()) return SendMessage(W->Parent, Msg, WParam, LParam);
      return 0;
    case WM_RBUTTONUP: {
      TPoint P = LParamToPoint(LParam);
      // WM_RBUTTONUP carries client coordinates, WM_CONTEXTMENU screen ones.
      ClientToScreen(Wnd, P);
      SendMessage(Wnd, WM_CONTEXTMENU, WPARAM(Wnd), PointToLParam(P));
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits carry the detail read below and must be masked off before the command is
      // compared.
      switch (WParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(Wnd, WM_CLOSE); break;
        case SC_MINIMIZE: ShowWindow(Wnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(Wnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(Wnd, SW_RESTORE); break;
        // The low bits: HTCAPTION for a move; for a size 1 .. 8, the edge
        // or corner as HTLEFT .. HTBOTTOMRIGHT less 9.
        case SC_MOVE:
          if (GetAsyncKeyState(VK_LBUTTON) < 0) BeginMoveSize(Wnd, HTCAPTION);
          break;
        case SC_SIZE:
          // Low bits of 8 give 8 + 10 - 1 = 17, HTBOTTOMRIGHT. Values outside 1 to 8 name no edge
          // and start nothing.
          if (GetAsyncKeyState(VK_LBUTTON) < 0 && (WParam & 0xF) >= 1 && (WParam & 0xF) <= 8)
            BeginMoveSize(Wnd, Integer(WParam & 0xF) + HTLEFT - 1);
          break;
        default: break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 takes the same path as the close button: SC_CLOSE, then WM_CLOSE, whose default
      // destroys the window.
      if (WParam == WPARAM(VK_F4) && (LParam & AltMask)) SendMessage(Wnd, WM_SYSCOMMAND, SC_CLOSE);
      return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      // The close button acts on the press, unlike the other caption buttons, which wait for
      // WM_NCLBUTTONUP.
      if (WParam == WPARAM(HTCLOSE)) SendMessage(Wnd, WM_SYSCOMMAND, SC_CLOSE, LParam);
      if (WParam == WPARAM(HTCAPTION) && Msg == WM_NCLBUTTONDOWN && GetAsyncKeyState(VK_LBUTTON) < 0 &&
          !(W->Style & (WS_MAXIMIZE | WS_MINIMIZE)))
        StartCaptionMove(Wnd);
      // A press on a sizing border sizes the window.
      if (Msg == WM_NCLBUTTONDOWN && WParam >= WPARAM(HTLEFT) && WParam <= WPARAM(HTBOTTOMRIGHT))
        SendMessage(Wnd, WM_SYSCOMMAND, WPARAM(SC_SIZE | (Integer(WParam) - HTLEFT + 1)), LParam);
      // The press holds while the mouse button is down (the input simulation
      // notes it as it happens; this covers messages sent directly).
      if ((WParam == WPARAM(HTMINBUTTON) || WParam == WPARAM(HTMAXBUTTON) || WParam == WPARAM(HTHELP)) &&
          GetAsyncKeyState(VK_LBUTTON) < 0) {
        CaptionPress() = {Wnd, Integer(WParam)};
        RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
      }
      if (WParam == WPARAM(HTSYSMENU) && Msg == WM_NCLBUTTONDBLCLK) SendMessage(Wnd, WM_SYSCOMMAND, SC_CLOSE, LParam);
      // Double clicks come here too, so the second of two quick clicks on an arrow scrolls as
      // well.
      if (WParam == WPARAM(HTVSCROLL) || WParam == WPARAM(HTHSCROLL)) ScrollBarClick(*W, WParam == WPARAM(HTVSCROLL), LParamToPoint(LParam));
      return 0;
    case WM_NCLBUTTONUP: {
      // A caption button acts when the press began on it too.
      TCaptionPress& Press = CaptionPress();
      if (Press.Wnd != Wnd) return 0;
      const Integer Held = Press.Hit;
      // Cleared before the command is sent, as that may run further messages; Held keeps the
      // button. A release elsewhere on the frame also ends the press, but without a command.
      Press = TCaptionPress();
      RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
      if (WParam != WPARAM(Held)) return 0;
      if (Held == HTMINBUTTON && (W->Style & WS_MINIMIZEBOX))
        SendMessage(Wnd, WM_SYSCOMMAND, (W->Style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE, LParam);
      else if (Held == HTMAXBUTTON && (W->Style & WS_MAXIMIZEBOX))
        SendMessage(Wnd, WM_SYSCOMMAND, (W->Style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, LParam);
      else if (Held == HTHELP)
        SendMessage(Wnd, WM_SYSCOMMAND, SC_CONTEXTHELP, LParam);
      return 0;
    }
    case WM_CANCELMODE:
      if (CaptionPress().Wnd == Wnd) {
        CaptionPress() = TCaptionPress();
        RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
      }
      if (GetCapture() == Wnd) ReleaseCapture();
      return 0;
    case WM_SETREDRAW: {
      // Turned back on: what changed meanwhile took no invalidation, so the
      // window is drawn again whole, with its children and frame.
      const bool Was = W->Redraw;
      W->Redraw = WParam != 0;
      if (W->Redraw && !Was) RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      return 0;
    }
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return 1;
    case WM_GETMINMAXINFO:
    case WM_GETDLGCODE:
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// System metrics
// ---------------------------------------------------------------------------
Integer GetSystemMetrics(Integer Index) {
  // The screen size assumed when there is no display.
  Integer ScreenW = 1280, ScreenH = 1024;
  if (TDisplayHooks* D = AnyDisplay()) {
    ScreenW = D->ScreenBounds.Width();
    ScreenH = D->ScreenBounds.Height();
  }
  switch (Index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: return ScreenW;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return ScreenH;
    // Without a display this is 1024 - 30 - 19 = 975: the 30 that GetWorkArea leaves out at the
    // bottom and a caption's 19.
    case SM_CYFULLSCREEN: return ScreenH - 30 - 19;
    // BarGeometry takes its arrow length and HitTest the bar's thickness from these, so a change
    // moves both.
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: case SM_CYMENU: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSIZE: case SM_CYSIZE: case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 18;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXMIN: case SM_CXMINTRACK: return 112;
    case SM_CYMIN: case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXMAXIMIZED: return ScreenW + 8;
    case SM_CYMAXIMIZED: return ScreenH - 30 + 8;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    default: return 0;
  }
}

TRect GetWorkArea() {
  if (TDisplayHooks* D = AnyDisplay()) return D->WorkBounds;
  return TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 30);
}

namespace {
// Atomic, so beeps from several threads are all counted.
std::atomic<Integer> GBeeps{0};
}

// Makes no sound: the beep is only counted, for BeepCount to report.
bool MessageBeep(UINT) {
  ++GBeeps;
  return true;
}

Integer BeepCount() { return GBeeps.load(); }

// ---------------------------------------------------------------------------
// Clipboard
// ---------------------------------------------------------------------------
namespace {

// Lock guards all the fields. OpenBy is the window that opened the clipboard; it becomes Owner
// only through EmptyClipboard.
struct TClipboardStore {
  std::mutex Lock;
  bool Open = false;
  bool Changed = false;  // since it was opened
  HWND OpenBy = 0;
  HWND Owner = 0;
  std::vector<std::pair<UINT, std::string>> Items;  // in the order they were set
  std::vector<String> Names;                          // registered formats from 0xC000
};

TClipboardStore& Clip() {
  // Never deleted, so the store still works for code that runs while other statics are destroyed
  // at exit.
  static auto* C = new TClipboardStore;
  return *C;
}

}  // namespace

// Fails while the clipboard is open, even for the same window; each success needs its
// CloseClipboard.
bool OpenClipboard(HWND NewOwner) {
  std::lock_guard<std::mutex> G(Clip().Lock);
  if (Clip().Open) return false;
  Clip().Open = true;
  Clip().OpenBy = NewOwner;
  return true;
}

bool CloseClipboard() {
  bool Changed;
  {
    // The lock covers only this block. It is not recursive, so a hook that came back to a
    // clipboard function while it was held would deadlock.
    std::lock_guard<std::mutex> G(Clip().Lock);
    if (!Clip().Open) return false;
    Clip().Open = false;
    Changed = Clip().Changed;
    Clip().Changed = false;
  }
  // Other applications see what was stored once the clipboard is closed.
  if (TDisplayHooks* D = Display(); D && Changed) D->ClipboardChanged();
  return true;
}

namespace win {
// Drops the contents and owner but keeps the registered names, so format numbers already handed
// out stay valid.
void ClipboardLost() {
  std::lock_guard<std::mutex> G(Clip().Lock);
  Clip().Items.clear();
  Clip().Owner = 0;
}
}  // namespace win

bool EmptyClipboard() {
  std::lock_guard<std::mutex> G(Clip().Lock);
  if (!Clip().Open) return false;
  Clip().Items.clear();
  Clip().Owner = Clip().OpenBy;
  Clip().Changed = true;
  return true;
}

bool SetClipboardData(UINT Format, const std::string& Data) {
  std::lock_guard<std::mutex> G(Clip().Lock);
  if (!Clip().Open || Format == 0) return false;
  Clip().Changed = true;
  // Setting a format again replaces its data in place, so it keeps its position in the
  // enumeration.
  for (auto& I : Clip().Items)
    if (I.first == Format) {
      I.second = Data;
      return true;
    }
  Clip().Items.emplace_back(Format, Data);
  return true;
}

// Asks the display first and falls back on the store here. The clipboard need not be open for
// reading.
bool GetClipboardData(UINT Format, std::string& Data) {
  if (Format == CF_TEXT || Format == CF_OEMTEXT)
    if (TDisplayHooks* D = Display(); D && D->ReadClipboardText(Data)) return true;
  // Must stay ahead of the lock below, because GetClipboardFormatName takes the same lock.
  if (Format >= 0xC000)
    if (TDisplayHooks* D = Display(); D && D->ReadClipboardFormat(GetClipboardFormatName(Format), Data)) return true;
  // Another program's picture comes as its PNG file, which bitmaps read as they read a BMP.
  if (Format == CF_BITMAP)
    if (TDisplayHooks* D = Display(); D && D->ReadClipboardFormat("image/png", Data)) return true;
  std::lock_guard<std::mutex> G(Clip().Lock);
  for (auto& I : Clip().Items)
    if (I.first == Format) {
      Data = I.second;
      return true;
    }
  // Text is offered in its other forms as well, as the OS synthesises them.
  if (Format == CF_TEXT || Format == CF_OEMTEXT)
    for (auto& I : Clip().Items)
      if (I.first == CF_TEXT || I.first == CF_OEMTEXT) {
        // The bytes are handed over as stored, with no conversion between the two text formats.
        Data = I.second;
        return true;
      }
  return false;
}

// Reads the data in full just to learn whether it is there, so it agrees with GetClipboardData but
// costs as much.
bool IsClipboardFormatAvailable(UINT Format) {
  std::string D;
  return GetClipboardData(Format, D);
}

// Counts the store only; formats that the display alone could supply are not included.
Integer CountClipboardFormats() {
  std::lock_guard<std::mutex> G(Clip().Lock);
  return Integer(Clip().Items.size());
}

// Start with 0 and pass back each result: with formats 1 and 2 stored the calls return 1, 2, then
// 0. A format not in the store also gives 0.
UINT EnumClipboardFormats(UINT Format) {
  std::lock_guard<std::mutex> G(Clip().Lock);
  auto& L = Clip().Items;
  if (Format == 0) return L.empty() ? 0 : L.front().first;
  for (size_t I = 0; I + 1 < L.size(); ++I)
    if (L[I].first == Format) return L[I + 1].first;
  return 0;
}

// The number is 0xC000 plus the name's index, so the first name gets 0xC000 and the second 0xC001.
// Names are compared without regard to case and are not removed, which keeps the numbers stable.
UINT RegisterClipboardFormat(const String& Name) {
  if (Name.empty()) return 0;
  std::lock_guard<std::mutex> G(Clip().Lock);
  auto& N = Clip().Names;
  for (size_t I = 0; I < N.size(); ++I)
    if (strcasecmp(N[I].c_str(), Name.c_str()) == 0) return UINT(0xC000 + I);
  N.push_back(Name);
  return UINT(0xC000 + N.size() - 1);
}

String GetClipboardFormatName(UINT Format) {
  std::lock_guard<std::mutex> G(Clip().Lock);
  if (Format < 0xC000 || Format - 0xC000 >= Clip().Names.size()) return String();
  return Clip().Names[Format - 0xC000];
}

// Stays 0 until EmptyClipboard names an owner; storing data alone does not set one.
HWND GetClipboardOwner() {
  std::lock_guard<std::mutex> G(Clip().Lock);
  return Clip().Owner;
}

}  // namespace vcl
