// The system's move and size loop: started by WM_SYSCOMMAND with SC_MOVE or
// SC_SIZE (which the default handling of a left press on a sizing border
// sends; a press on a caption starts the caption move of Desktop.h), it
// follows the pointer until the left button comes
// up, moving the window or one of its edges by the pointer's distance from
// where the loop began.
#include <algorithm>

#include "win/Desktop.h"
#include "win/Windows.internal.h"

namespace vcl {
namespace win {

namespace {

struct TMoveSizeLoop {
  HWND Wnd = 0;
  Integer Hit = HTNOWHERE;
  TPoint Start;  // pointer, screen
  TRect From;    // window, parent client coordinates
};

TMoveSizeLoop& Loop() {
  static TMoveSizeLoop L;
  return L;
}

}  // namespace

void BeginMoveSize(HWND Wnd, Integer Hit) {
  PWindow W = Find(Wnd);
  if (!W || (Hit != HTCAPTION && (Hit < HTLEFT || Hit > HTBOTTOMRIGHT))) return;
  TMoveSizeLoop& L = Loop();
  if (L.Wnd || CaptionMoveActive()) return;  // one loop at a time
  TPoint P;
  GetCursorPos(P);
  L = {Wnd, Hit, P, W->Rect};
  SendMessage(Wnd, WM_ENTERSIZEMOVE);
}

bool MoveSizeMouseMove(const TPoint& Screen) {
  TMoveSizeLoop& L = Loop();
  if (!L.Wnd) return false;
  if (!IsWindow(L.Wnd)) {
    L = TMoveSizeLoop();
    return false;
  }
  const Integer DX = Screen.X - L.Start.X, DY = Screen.Y - L.Start.Y;
  TRect R = L.From;
  if (L.Hit == HTCAPTION) {
    OffsetRect(R, DX, DY);
  } else {
    const bool Left = L.Hit == HTLEFT || L.Hit == HTTOPLEFT || L.Hit == HTBOTTOMLEFT;
    const bool Right = L.Hit == HTRIGHT || L.Hit == HTTOPRIGHT || L.Hit == HTBOTTOMRIGHT;
    const bool Top = L.Hit == HTTOP || L.Hit == HTTOPLEFT || L.Hit == HTTOPRIGHT;
    const bool Bottom = L.Hit == HTBOTTOM || L.Hit == HTBOTTOMLEFT || L.Hit == HTBOTTOMRIGHT;
    // The window may ask for a least size (WM_GETMINMAXINFO, as the
    // system's loop asks); an edge stops there, or at the opposite one: the
    // window never turns inside out.
    TMinMaxInfo MM{};
    SendMessage(L.Wnd, WM_GETMINMAXINFO, 0, LPARAM(&MM));
    const Integer MinW = std::max<Integer>(0, MM.ptMinTrackSize.X), MinH = std::max<Integer>(0, MM.ptMinTrackSize.Y);
    if (Left) R.Left = std::min(R.Left + DX, R.Right - MinW);
    if (Right) R.Right = std::max(R.Right + DX, R.Left + MinW);
    if (Top) R.Top = std::min(R.Top + DY, R.Bottom - MinH);
    if (Bottom) R.Bottom = std::max(R.Bottom + DY, R.Top + MinH);
  }
  SetWindowPos(L.Wnd, 0, R.Left, R.Top, R.Width(), R.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

bool MoveSizeMouseUp() {
  TMoveSizeLoop& L = Loop();
  if (!L.Wnd) return false;
  const HWND Wnd = L.Wnd;
  L = TMoveSizeLoop();
  if (IsWindow(Wnd)) SendMessage(Wnd, WM_EXITSIZEMOVE);
  return true;
}

}  // namespace win
}  // namespace vcl
