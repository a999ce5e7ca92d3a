// Hot keys, monitors and the headless caption move.
#include <algorithm>
#include <climits>

#include "win/Desktop.h"
#include "win/Windows.internal.h"

namespace vcl {

using namespace win;

namespace {

// Modifiers are stored already masked, so they can be compared directly with other masked values.
struct THotKey {
  HWND Wnd;
  Integer Id;
  UINT Modifiers;
  UINT VirtKey;
};

std::vector<THotKey>& HotKeys() {
  static std::vector<THotKey> Keys;
  return Keys;
}

constexpr UINT ModifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

// A registration ends with its window.
void DropHotKeysOfGoneWindows() {
  auto& Keys = HotKeys();
  for (auto It = Keys.begin(); It != Keys.end();) {
    if (IsWindow(It->Wnd)) {
      ++It;
      continue;
    }
    // The grab is released while the entry still exists, because its modifiers and key are read
    // from it.
    DisplayGrabHotKey(It->Modifiers, It->VirtKey, false);
    It = Keys.erase(It);
  }
}

std::vector<TMonitorArea>& HeadlessMonitors() {
  static std::vector<TMonitorArea> Monitors;
  return Monitors;
}

// Wnd 0 means no move is running. Start and StartRect stay as they were when the move began.
struct TCaptionMove {
  HWND Wnd = 0;
  TPoint Start;
  TRect StartRect;
};

TCaptionMove& CaptionMove() {
  static TCaptionMove Move;
  return Move;
}

// Rectangles that are apart or merely touch give 0.
Int64 OverlapArea(const TRect& A, const TRect& B) {
  const Int64 W = std::min(A.Right, B.Right) - std::max(A.Left, B.Left);
  const Int64 H = std::min(A.Bottom, B.Bottom) - std::max(A.Top, B.Top);
  return W > 0 && H > 0 ? W * H : 0;
}

// The squared gap between the rectangles, with 0 for an axis on which they overlap. Gaps of 3
// across and 4 down give 25; squares order the same as true distances, so no root is needed.
Int64 Distance(const TRect& A, const TRect& B) {
  const Int64 DX = std::max<Int64>({0, Int64(B.Left) - A.Right, Int64(A.Left) - B.Right});
  const Int64 DY = std::max<Int64>({0, Int64(B.Top) - A.Bottom, Int64(A.Top) - B.Bottom});
  return DX * DX + DY * DY;
}

}  // namespace

bool RegisterHotKey(HWND Wnd, Integer Id, UINT Modifiers, UINT VirtKey) {
  if (!IsWindow(Wnd) || VirtKey == 0 || VirtKey > 0xFF) return false;
  Modifiers &= ModifierMask;
  // Runs before the duplicate check, so a combination held by a destroyed window is free again.
  DropHotKeysOfGoneWindows();
  for (const THotKey& K : HotKeys())
    if ((K.Wnd == Wnd && K.Id == Id) || (K.Modifiers == Modifiers && K.VirtKey == VirtKey)) return false;
  // Grabbed before it is recorded, so a refused key leaves no entry behind.
  if (!DisplayGrabHotKey(Modifiers, VirtKey, true)) return false;
  HotKeys().push_back({Wnd, Id, Modifiers, VirtKey});
  return true;
}

bool UnregisterHotKey(HWND Wnd, Integer Id) {
  auto& Keys = HotKeys();
  auto It = std::find_if(Keys.begin(), Keys.end(), [&](const THotKey& K) { return K.Wnd == Wnd && K.Id == Id; });
  if (It == Keys.end()) return false;
  DisplayGrabHotKey(It->Modifiers, It->VirtKey, false);
  Keys.erase(It);
  return true;
}

// Falls back to one monitor covering the screen when the display cannot list its areas or no
// headless ones are set. MonitorWorkAreaFromRect takes the front of this list, so it needs at
// least one entry.
std::vector<TMonitorArea> GetMonitorAreas() {
  std::vector<TMonitorArea> Shown;
  if (AnyDisplay() && DisplayMonitorAreas(Shown)) return Shown;
  if (!AnyDisplay() && !HeadlessMonitors().empty()) return HeadlessMonitors();
  const TRect Screen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return {TMonitorArea{Screen, GetWorkArea()}};
}

TRect MonitorWorkAreaFromRect(const TRect& R) {
  const std::vector<TMonitorArea> Monitors = GetMonitorAreas();
  const TMonitorArea* Best = &Monitors.front();
  // Starting below zero makes the first monitor win its comparison, even with no overlap.
  Int64 BestArea = -1, BestDistance = LLONG_MAX;
  for (const TMonitorArea& M : Monitors) {
    const Int64 A = OverlapArea(R, M.Bounds), D = Distance(R, M.Bounds);
    // The largest overlap wins: 500 beats 300 whatever the distances. Distance decides only while
    // nothing overlaps, and a tie keeps the earlier monitor.
    if (A > BestArea || (A == 0 && BestArea == 0 && D < BestDistance)) {
      Best = &M;
      BestArea = A;
      BestDistance = D;
    }
  }
  return Best->WorkArea;
}

void SetHeadlessMonitors(const std::vector<TMonitorArea>& Monitors) { HeadlessMonitors() = Monitors; }

bool GetCaptionFontInfo(bool, TCaptionFontInfo& Info) {
  // What DrawNonClient selects for every caption.
  Info.Name = "Tahoma";
  // In the OS's font convention a negative height is the character height without internal
  // leading, here 11 pixels.
  Info.Height = -11;
  Info.Bold = true;
  return true;
}

bool CaptionMoveActive() { return CaptionMove().Wnd != 0; }

namespace win {

bool HotKeyPressed(UINT Modifiers, UINT VirtKey) {
  Modifiers &= ModifierMask;
  DropHotKeysOfGoneWindows();
  for (const THotKey& K : HotKeys())
    if (K.Modifiers == Modifiers && K.VirtKey == VirtKey) {
      // WM_HOTKEY carries the modifiers in the low word and the key in the high word. It is
      // posted, so the window handles it later from its queue.
      PostMessage(K.Wnd, WM_HOTKEY, WPARAM(K.Id), MakeLParam(Word(Modifiers), Word(VirtKey)));
      return true;
    }
  return false;
}

void ForgetHotKeysOf(HWND Wnd) {
  auto& Keys = HotKeys();
  for (auto It = Keys.begin(); It != Keys.end();) {
    if (It->Wnd != Wnd) {
      ++It;
      continue;
    }
    DisplayGrabHotKey(It->Modifiers, It->VirtKey, false);
    It = Keys.erase(It);
  }
}

void StartCaptionMove(HWND Wnd) {
  TCaptionMove& M = CaptionMove();
  if (M.Wnd || Display()) return;
  TRect R;
  TPoint P;
  if (!GetWindowRect(Wnd, R) || !GetCursorPos(P)) return;
  // Recorded before any message goes out, so a handler that asks CaptionMoveActive already gets
  // true.
  M = {Wnd, P, R};
  SetCapture(Wnd);
  SendMessage(Wnd, WM_ENTERSIZEMOVE);
}

bool CaptionMoveMouse(const TPoint& Screen) {
  TCaptionMove& M = CaptionMove();
  if (!M.Wnd) return false;
  if (!IsWindow(M.Wnd)) {
    M = TCaptionMove();
    return false;
  }
  // Offsets are taken from the starting rectangle, so rounding or handler changes do not add up.
  // With the cursor gone from 100 to 130, a left edge of 50 becomes 80.
  TRect R = M.StartRect;
  OffsetRect(R, Screen.X - M.Start.X, Screen.Y - M.Start.Y);
  // Kept in a local because the handler may end the move, which clears M, or destroy the window.
  const HWND Wnd = M.Wnd;
  // The handler may change R through the pointer; its new left and top are used, while a new size
  // is ignored.
  SendMessage(Wnd, WM_MOVING, 0, LPARAM(&R));
  if (IsWindow(Wnd)) SetWindowPos(Wnd, 0, R.Left, R.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

bool CaptionMoveRelease() {
  TCaptionMove& M = CaptionMove();
  if (!M.Wnd) return false;
  const HWND Wnd = M.Wnd;
  // Cleared before the capture is released and the message sent, so handlers find no move running.
  M = TCaptionMove();
  // The release still counts as handled, since it ended a move.
  if (!IsWindow(Wnd)) return true;
  if (GetCapture() == Wnd) ReleaseCapture();
  SendMessage(Wnd, WM_EXITSIZEMOVE);
  return true;
}

}  // namespace win
}  // namespace vcl
