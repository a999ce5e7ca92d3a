// System-wide hot keys, the monitors of the desktop and the move of a window
// by its caption.
//
// Hot keys: RegisterHotKey makes a key combination the window's anywhere on
// the desktop; pressing it posts WM_HOTKEY (WParam the id, LParam the
// modifiers in the low word and the virtual key in the high word) and the key
// goes to no window. Headless the platform's own key input is watched; with
// the X11 display the combination is grabbed on the root window, so it works
// while another application has the focus. A combination that is taken, here
// or by another X client, is refused (false), as is an id already in use for
// the window.
//
// Monitors: with the X11 display, the monitors RandR reports when the display
// started, each work area the part of the desktop's work area on it; headless
// the desktop is one monitor unless a test configures others with
// SetHeadlessMonitors.
//
// Caption move: headless, a left press on a window's caption starts a move
// that follows the mouse until the button is released. Every step sends the
// window WM_MOVING with the proposed window rectangle (TRect* in LParam, which
// the window may change) and then moves it where that rectangle says.
#pragma once

#include <vector>

#include "win/WinTypes.h"

namespace vcl {

constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;

bool RegisterHotKey(HWND Wnd, Integer Id, UINT Modifiers, UINT VirtKey);
bool UnregisterHotKey(HWND Wnd, Integer Id);

struct TMonitorArea {
  TRect Bounds;
  TRect WorkArea;
};
// The monitors, the primary first.
std::vector<TMonitorArea> GetMonitorAreas();
// The work area of the monitor that shares most with R (the nearest one when
// R meets none).
TRect MonitorWorkAreaFromRect(const TRect& R);
// Headless only; an empty list returns to the one default monitor.
void SetHeadlessMonitors(const std::vector<TMonitorArea>& Monitors);

// The font the frame draws title bars with (the small caption of tool
// windows too): name, height in pixels (negative: of the characters) and
// weight. False when the system cannot tell.
struct TCaptionFontInfo {
  String Name;
  Integer Height = 0;
  bool Bold = false;
};
bool GetCaptionFontInfo(bool SmallCaption, TCaptionFontInfo& Info);

// Whether a caption move is under way (headless).
bool CaptionMoveActive();

namespace win {
// Called by the key input: posts WM_HOTKEY and answers true when the
// combination is registered.
bool HotKeyPressed(UINT Modifiers, UINT VirtKey);
// Called when a window is destroyed: its registrations end (and their grabs
// on the X display are released) at once.
void ForgetHotKeysOf(HWND Wnd);
// The monitors of the X11 display; false when headless or when RandR gives none.
bool DisplayMonitorAreas(std::vector<TMonitorArea>& Monitors);
// The display's part of a hot key: grab (or release) the combination on the
// root window. False when another client holds it. Headless: true.
bool DisplayGrabHotKey(UINT Modifiers, UINT VirtKey, bool Grab);
// Headless caption move, driven by the input simulation.
void StartCaptionMove(HWND Wnd);
// True when the mouse input was taken by a caption move.
bool CaptionMoveMouse(const TPoint& Screen);
bool CaptionMoveRelease();
}  // namespace win

}  // namespace vcl
