// Keyboard and mouse state, and the input simulation tests drive.
#include <cstdlib>

#include "win/Desktop.h"
#include "win/Windows.internal.h"

namespace vcl {
namespace win {

namespace {

// Holds the shared key, cursor and mouse-tracking state, and turns simulated or display input into
// window messages. A mouse action moves the cursor, finds its target by capture or hit test, and
// posts a client or non-client message; caption moves, thumb drags and the move or size loop get
// first claim on moves and left releases. Key actions update GAsyncKeys through SetKey before they
// post. GetKeyState reads the current queue's own table instead, so the two can differ for a
// while.
Byte GAsyncKeys[256] = {};
// Stays at (-1, -1) until something moves the cursor, and ResetInputState goes back to it, so the
// next simulated press elsewhere starts with a move.
TPoint GCursor(-1, -1);
HCURSOR GCursorHandle = 0;
// Windows waiting for WM_MOUSELEAVE, each listed once.
std::vector<HWND> GTracked;

// The last press that can still become the first half of a double-click. A double-click clears
// Valid, so a third quick press counts as a new first one.
struct TLastClick {
  HWND Wnd = 0;
  TSimButton Button = TSimButton::Left;
  UInt64 Time = 0;
  TPoint Pos;
  bool Valid = false;
} GLastClick;

Integer ButtonVK(TSimButton B) {
  switch (B) {
    case TSimButton::Right: return VK_RBUTTON;
    case TSimButton::Middle: return VK_MBUTTON;
    default: return VK_LBUTTON;
  }
}

// WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN: up = +1, double-click = +2.
UINT ButtonDownMsg(TSimButton B) {
  switch (B) {
    case TSimButton::Right: return WM_RBUTTONDOWN;
    case TSimButton::Middle: return WM_MBUTTONDOWN;
    default: return WM_LBUTTONDOWN;
  }
}

// Reads the shared key table, so SetKey has to run first: a button-down message then includes its
// own button and a button-up message does not.
WPARAM MouseKeys() {
  WPARAM K = 0;
  if (GAsyncKeys[VK_LBUTTON] & 0x80) K |= MK_LBUTTON;
  if (GAsyncKeys[VK_RBUTTON] & 0x80) K |= MK_RBUTTON;
  if (GAsyncKeys[VK_MBUTTON] & 0x80) K |= MK_MBUTTON;
  if (GAsyncKeys[VK_SHIFT] & 0x80) K |= MK_SHIFT;
  if (GAsyncKeys[VK_CONTROL] & 0x80) K |= MK_CONTROL;
  return K;
}

LPARAM ClientLParam(HWND Wnd, TPoint P) {
  ScreenToClient(Wnd, P);
  return PointToLParam(P);
}

// A window with the capture gets the mouse wherever the pointer is, without a hit test and as if
// in its client area. Otherwise the window under the point is asked by WM_NCHITTEST, and its
// handler runs before this returns.
HWND MouseTarget(const TPoint& P, Integer& Hit) {
  HWND Capture = GetCapture();
  if (Capture) {
    Hit = HTCLIENT;
    return Capture;
  }
  HWND W = WindowFromPoint(P);
  Hit = W ? Integer(SendMessage(W, WM_NCHITTEST, 0, PointToLParam(P))) : HTNOWHERE;
  return W;
}

// Tells the tracked windows other than Under that the pointer has left, and drops them along with
// destroyed ones. Tracking lasts for one leave: a window must call TrackMouseEvent again to hear
// of the next. An Under of 0 makes it a leave for all of them.
void PostLeaves(HWND Under) {
  std::vector<HWND> Keep;
  for (HWND T : GTracked) {
    if (!IsWindow(T)) continue;
    if (T == Under) {
      Keep.push_back(T);
      continue;
    }
    PWindow W = Find(T);
    if (W) W->Tracking = false;
    PostMessage(T, WM_MOUSELEAVE);
  }
  GTracked = Keep;
}

UINT HeldModifiers() {
  UINT M = 0;
  if (GAsyncKeys[VK_MENU] & 0x80) M |= MOD_ALT;
  if (GAsyncKeys[VK_CONTROL] & 0x80) M |= MOD_CONTROL;
  if (GAsyncKeys[VK_SHIFT] & 0x80) M |= MOD_SHIFT;
  if ((GAsyncKeys[VK_LWIN] | GAsyncKeys[VK_RWIN]) & 0x80) M |= MOD_WIN;
  return M;
}

// Bit 0x80 means held and bit 0x01 is the toggle, which flips only when the key goes from up to
// down, so a repeat leaves it alone. From 0, the sequence press, repeat, release, press gives
// 0x81, 0x81, 0x01, 0x80.
void SetKey(Integer VK, bool Down) {
  auto Apply = [](Integer K, bool D) {
    Byte& S = GAsyncKeys[K & 0xFF];
    if (D) {
      if (!(S & 0x80)) S ^= 0x01;  // toggles on each press
      S |= 0x80;
    } else {
      S &= Byte(~0x80);
    }
  };
  Apply(VK, Down);
  // A left or right modifier also sets the plain code, because MouseKeys and HeldModifiers look
  // only at the plain codes for Shift, Ctrl and Alt.
  if (VK == VK_LSHIFT || VK == VK_RSHIFT) Apply(VK_SHIFT, Down);
  if (VK == VK_LCONTROL || VK == VK_RCONTROL) Apply(VK_CONTROL, Down);
  if (VK == VK_LMENU || VK == VK_RMENU) Apply(VK_MENU, Down);
  if (VK == VK_SHIFT) Apply(VK_LSHIFT, Down);
  if (VK == VK_CONTROL) Apply(VK_LCONTROL, Down);
  if (VK == VK_MENU) Apply(VK_LMENU, Down);
}

}  // namespace

Byte* AsyncKeyState() { return GAsyncKeys; }

// Brings one key in line with the given state. SetKey runs only when the held bit differs, and
// carries the change to the paired modifier codes; it may flip the toggle bit, so the given toggle
// is written last.
void SyncAsyncKey(Integer VirtKey, bool Down, bool Toggled) {
  Byte& S = GAsyncKeys[VirtKey & 0xFF];
  if (bool(S & 0x80) != Down) SetKey(VirtKey, Down);
  S = Byte((S & 0x80) | (Toggled ? 0x01 : 0x00));
}

void MouseLeftDisplay() { PostLeaves(0); }

void DisplayKey(Integer VirtKey, bool Down, const String& Text) {
  // Read before SetKey overwrites the held bit.
  const bool Prev = GAsyncKeys[VirtKey & 0xFF] & 0x80;
  SetKey(VirtKey, Down);
  const bool Alt = GAsyncKeys[VK_MENU] & 0x80;
  // The repeat count is 1 and the key code sits in bits 16 to 23. Bit 30 says the key was down
  // before, bit 31 that it is being released: 'A' (0x41) without Alt gives 0x00410001 on a fresh
  // press and 0xC0410001 on release.
  LPARAM L = 1 | (LPARAM(VirtKey & 0xFF) << 16) | (Alt ? AltMask : 0);
  if (Down) {
    if (Prev) L |= LPARAM(1) << 30;
    PostKeyboardInput(WM_KEYDOWN, WPARAM(VirtKey), L, true, Text);
  } else {
    L |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    PostKeyboardInput(WM_KEYUP, WPARAM(VirtKey), L, true);
  }
}
TPoint& CursorPos() { return GCursor; }
void SetCursorPosInternal(const TPoint& P) { GCursor = P; }

}  // namespace win

using namespace win;

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------
SmallInt GetKeyState(Integer VirtKey) {
  // The held bit makes the result negative and bit 0 carries the toggle: 0x81 becomes 0xFF81,
  // which is -127.
  Byte S = CurrentQueue().KeyState[VirtKey & 0xFF];
  return SmallInt(((S & 0x80) ? 0xFF80 : 0) | (S & 0x01));
}

// Answers from the shared table, so a change shows as soon as SetKey has run. The toggle bit is
// left out.
SmallInt GetAsyncKeyState(Integer VirtKey) {
  Byte S = GAsyncKeys[VirtKey & 0xFF];
  return SmallInt((S & 0x80) ? 0x8000 : 0);
}

bool GetKeyboardState(Byte* KeyState) {
  if (!KeyState) return false;
  std::copy(CurrentQueue().KeyState, CurrentQueue().KeyState + 256, KeyState);
  return true;
}

// Writes both tables, so that GetKeyState and GetAsyncKeyState agree afterwards. KeyState must
// point to 256 bytes.
bool SetKeyboardState(const Byte* KeyState) {
  if (!KeyState) return false;
  std::copy(KeyState, KeyState + 256, CurrentQueue().KeyState);
  std::copy(KeyState, KeyState + 256, GAsyncKeys);
  return true;
}

bool GetCursorPos(TPoint& Point) {
  Point = GCursor;
  return true;
}

bool SetCursorPos(Integer X, Integer Y) {
  GCursor = TPoint(X, Y);
  return true;
}

UINT GetDoubleClickTime() { return 500; }

// A query comes first and needs no valid window: it overwrites Event with the first tracked
// window, or with zeros when there is none. Cancelling and requesting both need a window FindLocal
// knows, and only the TME_LEAVE flag has an effect.
bool TrackMouseEvent(TTrackMouseEvent& Event) {
  if (Event.dwFlags & TME_QUERY) {
    Event.dwFlags = 0;
    Event.hwndTrack = 0;
    if (!GTracked.empty()) {
      Event.dwFlags = TME_LEAVE;
      Event.hwndTrack = GTracked.front();
    }
    return true;
  }
  PWindow W = FindLocal(Event.hwndTrack);
  if (!W) return false;
  auto It = std::find(GTracked.begin(), GTracked.end(), Event.hwndTrack);
  if (Event.dwFlags & TME_CANCEL) {
    if (Event.dwFlags & TME_LEAVE) {
      W->Tracking = false;
      if (It != GTracked.end()) GTracked.erase(It);
    }
    return true;
  }
  if (!(Event.dwFlags & TME_LEAVE)) return true;
  // The pointer is already somewhere else, so the leave is posted at once and the window is not
  // tracked.
  if (WindowFromPoint(GCursor) != Event.hwndTrack) {
    PostMessage(Event.hwndTrack, WM_MOUSELEAVE);
    return true;
  }
  W->Tracking = true;
  if (It == GTracked.end()) GTracked.push_back(Event.hwndTrack);
  return true;
}

// The display hears only of a real change, and after the new handle is stored, so GetCursor
// already answers the new one.
HCURSOR SetCursor(HCURSOR Cursor) {
  HCURSOR Old = GCursorHandle;
  GCursorHandle = Cursor;
  if (TDisplayHooks* D = Display(); D && Old != Cursor) D->CursorChanged(Cursor);
  return Old;
}

HCURSOR GetCursor() { return GCursorHandle; }

// ---------------------------------------------------------------------------
// Keyboard layout (US)
// ---------------------------------------------------------------------------
namespace {
struct TKeyChar {
  Integer VK;
  Char Plain, Shifted;
};
// Both conversions search from the top, so the first matching entry wins. Letters and numpad
// digits are missing because VirtualKeyToChar works them out by range.
const TKeyChar KeyChars[] = {
    {'0', '0', ')'}, {'1', '1', '!'}, {'2', '2', '@'}, {'3', '3', '#'}, {'4', '4', '$'},
    {'5', '5', '%'}, {'6', '6', '^'}, {'7', '7', '&'}, {'8', '8', '*'}, {'9', '9', '('},
    {VK_SPACE, ' ', ' '}, {VK_OEM_1, ';', ':'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'},
    {VK_OEM_4, '[', '{'}, {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'}, {VK_OEM_7, '\'', '"'},
    {VK_MULTIPLY, '*', '*'}, {VK_ADD, '+', '+'}, {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'},
    {VK_DIVIDE, '/', '/'}, {VK_RETURN, '\r', '\r'}, {VK_TAB, '\t', '\t'}, {VK_BACK, '\b', '\b'},
    {VK_ESCAPE, '\x1B', '\x1B'},
};
}  // namespace

Char VirtualKeyToChar(Integer VirtKey, bool Shift) {
  // Letter key codes equal the capitals, and small letters lie 32 higher: 'A' is 65, 'a' is 97.
  if (VirtKey >= 'A' && VirtKey <= 'Z') return Char(Shift ? VirtKey : VirtKey + 32);
  if (VirtKey >= VK_NUMPAD0 && VirtKey <= VK_NUMPAD9) return Char('0' + VirtKey - VK_NUMPAD0);
  for (const auto& K : KeyChars)
    if (K.VK == VirtKey) return Shift ? K.Shifted : K.Plain;
  return 0;
}

// VirtKey and Shift are written only when a key is found.
bool CharToVirtualKey(Char C, Integer& VirtKey, bool& Shift) {
  if (C >= 'a' && C <= 'z') {
    VirtKey = C - 32;
    Shift = false;
    return true;
  }
  if (C >= 'A' && C <= 'Z') {
    VirtKey = C;
    Shift = true;
    return true;
  }
  // A line feed is typed with the Return key, whose entry holds the carriage return.
  if (C == '\n') C = '\r';
  for (const auto& K : KeyChars) {
    if (K.VK >= VK_MULTIPLY && K.VK <= VK_DIVIDE) continue;  // prefer the main keyboard
    if (K.Plain == C) {
      VirtKey = K.VK;
      Shift = false;
      return true;
    }
    if (K.Shifted == C) {
      VirtKey = K.VK;
      Shift = true;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Simulation
// ---------------------------------------------------------------------------
void SimulateMouseMove(const TPoint& Screen) {
  GCursor = Screen;
  // The first of these three to claim the move ends it here: no leave, WM_SETCURSOR or move
  // message follows.
  if (CaptionMoveMouse(Screen)) return;
  if (ThumbDragMouse(Screen)) return;  // a held thumb follows the pointer
  if (MoveSizeMouseMove(Screen)) return;  // the move or size loop follows the pointer
  // Leaves go by the window under the pointer, even while a window has the capture.
  PostLeaves(WindowFromPoint(Screen));
  Integer Hit = HTNOWHERE;
  HWND Target = MouseTarget(Screen, Hit);
  if (!Target) return;
  // Sent rather than posted, so the cursor is settled before the move is queued.
  SendMessage(Target, WM_SETCURSOR, WPARAM(Target), MakeLParam(Word(Hit), Word(WM_MOUSEMOVE)));
  // Client messages carry the MK_ flags and client coordinates, non-client ones the hit code and
  // screen coordinates.
  if (Hit == HTCLIENT)
    PostInput(Target, WM_MOUSEMOVE, MouseKeys(), ClientLParam(Target, Screen));
  else if (Hit != HTNOWHERE && Hit != HTERROR)
    PostInput(Target, WM_NCMOUSEMOVE, WPARAM(Hit), PointToLParam(Screen));
}

// Moves the cursor if needed, finds the target, marks the button held, offers activation, decides
// on a double-click and then posts. The button stays marked as held even when no window is hit or
// the press is eaten, so a matching SimulateMouseUp is still needed.
void SimulateMouseDown(const TPoint& Screen, TSimButton Button) {
  if (GCursor != Screen) SimulateMouseMove(Screen);
  Integer Hit = HTNOWHERE;
  HWND Target = MouseTarget(Screen, Hit);
  SetKey(ButtonVK(Button), true);
  if (!Target) return;
  UINT Down = ButtonDownMsg(Button);
  HWND Root = RootOf(Target);
  // Activation is offered only when nothing has the capture and the press lies outside the active
  // root window. An "eat" answer ends the press after any activation, and handlers run in between
  // may have destroyed the target.
  if (!GetCapture() && Root != GetActiveWindow()) {
    LRESULT R = SendMessage(Target, WM_MOUSEACTIVATE, WPARAM(Root), MakeLParam(Word(Hit), Word(Down)));
    if (R == MA_ACTIVATE || R == MA_ACTIVATEANDEAT || R == 0) SetActiveWindow(Root);
    if (R == MA_ACTIVATEANDEAT || R == MA_NOACTIVATEANDEAT) return;
    if (!IsWindow(Target)) return;
  }
  UInt64 Now = GetTickCount64();
  PWindow W = Find(Target);
  // The second press must hit the same window with the same button, within 500 ms and half the
  // system's double-click size each way. In the client area the window class must also have
  // CS_DBLCLKS.
  bool Dbl = GLastClick.Valid && GLastClick.Wnd == Target && GLastClick.Button == Button &&
             Now - GLastClick.Time <= GetDoubleClickTime() &&
             std::abs(Screen.X - GLastClick.Pos.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
             std::abs(Screen.Y - GLastClick.Pos.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2 &&
             (Hit != HTCLIENT || (W && (W->Class.style & CS_DBLCLKS)));
  if (Dbl) {
    GLastClick.Valid = false;
  } else {
    GLastClick = {Target, Button, Now, Screen, true};
  }
  UINT Msg = Down + (Dbl ? 2 : 0);
  if (Button == TSimButton::Left) {
    // A left press on one of these buttons is remembered for SimulateMouseUp to compare with the
    // release; any other left press clears the record.
    const bool OnButton = Hit == HTMINBUTTON || Hit == HTMAXBUTTON || Hit == HTHELP;
    CaptionPress() = OnButton ? TCaptionPress{Target, Hit} : TCaptionPress();
  }
  // Client and non-client mouse messages are numbered in the same order, so a shift converts them:
  // WM_LBUTTONDOWN 0x0201 - 0x0200 + 0x00A0 gives 0x00A1, WM_NCLBUTTONDOWN.
  if (Hit == HTCLIENT)
    PostInput(Target, Msg, MouseKeys(), ClientLParam(Target, Screen));
  else if (Hit != HTNOWHERE && Hit != HTERROR)
    PostInput(Target, Msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, WPARAM(Hit), PointToLParam(Screen));
}

void SimulateMouseUp(const TPoint& Screen, TSimButton Button) {
  if (GCursor != Screen) SimulateMouseMove(Screen);
  Integer Hit = HTNOWHERE;
  HWND Target = MouseTarget(Screen, Hit);
  // Marked up before any of the returns below, so the button never stays held after a release that
  // something else takes.
  SetKey(ButtonVK(Button), false);
  if (Button == TSimButton::Left && CaptionMoveRelease()) return;
  if (Button == TSimButton::Left && ThumbDragRelease()) return;
  if (Button == TSimButton::Left && MoveSizeMouseUp()) return;  // the loop takes the release
  // A caption button held down takes the release: over the same button of
  // the same window it comes as WM_NCLBUTTONUP; anywhere else the press is
  // dropped and the release goes to no one.
  TCaptionPress& Press = CaptionPress();
  if (Press.Wnd && Button == TSimButton::Left && !(IsWindow(Press.Wnd) && Target == Press.Wnd && Hit == Press.Hit)) {
    // Press refers to the shared record, so the handle is saved before the record is cleared.
    const HWND Held = Press.Wnd;
    Press = TCaptionPress();
    if (IsWindow(Held)) RedrawWindow(Held, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    return;
  }
  if (!Target) return;
  UINT Msg = ButtonDownMsg(Button) + 1;
  if (Hit == HTCLIENT)
    PostInput(Target, Msg, MouseKeys(), ClientLParam(Target, Screen));
  else if (Hit != HTNOWHERE && Hit != HTERROR)
    PostInput(Target, Msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, WPARAM(Hit), PointToLParam(Screen));
}

void SimulateClick(const TPoint& Screen, TSimButton Button) {
  SimulateMouseDown(Screen, Button);
  SimulateMouseUp(Screen, Button);
}

void SimulateDblClick(const TPoint& Screen, TSimButton Button) {
  // Forgetting the last click keeps the first press single and lets the second pair with it. A
  // recent press at the same place would otherwise turn the first into the double-click.
  GLastClick.Valid = false;
  SimulateClick(Screen, Button);
  SimulateClick(Screen, Button);
}

// The focused window gets the wheel, and the one under the pointer only when nothing has the
// focus. The signed delta travels in the high word of WParam: -120 becomes 0xFF88.
void SimulateMouseWheel(const TPoint& Screen, Integer Delta) {
  if (GCursor != Screen) SimulateMouseMove(Screen);
  HWND Target = GetFocus();
  if (!Target) Target = WindowFromPoint(Screen);
  if (!Target) return;
  PostInput(Target, WM_MOUSEWHEEL, MakeWParam(Word(MouseKeys()), Word(SmallInt(Delta))), PointToLParam(Screen));
}

// A press taken as a hot key posts no WM_KEYDOWN, yet the key counts as held until SimulateKeyUp.
// The modifiers are read after SetKey, so a modifier key includes itself.
void SimulateKeyDown(Integer VirtKey) {
  const bool Prev = GAsyncKeys[VirtKey & 0xFF] & 0x80;
  SetKey(VirtKey, true);
  if (HotKeyPressed(HeldModifiers(), UINT(VirtKey))) return;
  const bool Alt = GAsyncKeys[VK_MENU] & 0x80;
  LPARAM L = 1 | (LPARAM(VirtKey & 0xFF) << 16) | (Alt ? AltMask : 0) | (Prev ? (LPARAM(1) << 30) : 0);
  PostKeyboardInput(WM_KEYDOWN, WPARAM(VirtKey), L);
}

void SimulateKeyUp(Integer VirtKey) {
  SetKey(VirtKey, false);
  const bool Alt = GAsyncKeys[VK_MENU] & 0x80;
  LPARAM L = 1 | (LPARAM(VirtKey & 0xFF) << 16) | (Alt ? AltMask : 0) | (LPARAM(1) << 30) | (LPARAM(1) << 31);
  PostKeyboardInput(WM_KEYUP, WPARAM(VirtKey), L);
}

// Modifiers go down before the key and come up after it in reverse order, so the key's own
// messages fall while they are held.
void SimulateKeyPress(Integer VirtKey, bool Shift, bool Ctrl, bool Alt) {
  if (Shift) SimulateKeyDown(VK_SHIFT);
  if (Ctrl) SimulateKeyDown(VK_CONTROL);
  if (Alt) SimulateKeyDown(VK_MENU);
  SimulateKeyDown(VirtKey);
  SimulateKeyUp(VirtKey);
  if (Alt) SimulateKeyUp(VK_MENU);
  if (Ctrl) SimulateKeyUp(VK_CONTROL);
  if (Shift) SimulateKeyUp(VK_SHIFT);
}

void SimulateText(const String& Text) {
  // A character without a key of its own (anything outside the US layout:
  // "ü", "€", kana) comes as an input method would send it: a key down that
  // carries the character's UTF-8 text, which becomes its WM_CHARs.
  constexpr Integer VK_PACKET = 0xE7;
  for (size_t I = 0; I < Text.size();) {
    // A UTF-8 character runs on while the bytes have the form 10xxxxxx: "€" is E2 82 AC, so End
    // becomes I + 3.
    size_t End = I + 1;
    while (End < Text.size() && (Byte(Text[End]) & 0xC0) == 0x80) ++End;
    Integer VK = 0;
    bool Shift = false;
    if (End == I + 1 && CharToVirtualKey(Text[I], VK, Shift)) {
      SimulateKeyPress(VK, Shift);
    } else {
      DisplayKey(VK_PACKET, true, Text.substr(I, End - I));
      DisplayKey(VK_PACKET, false, String());
    }
    I = End;
  }
}

// Returns keys, clicks, tracking and cursor position to their starting state and ends a held
// caption, size or thumb action. Tracked windows are dropped without a WM_MOUSELEAVE, and only the
// current queue's key table is cleared.
void ResetInputState() {
  std::fill(std::begin(GAsyncKeys), std::end(GAsyncKeys), Byte(0));
  std::fill(std::begin(CurrentQueue().KeyState), std::end(CurrentQueue().KeyState), Byte(0));
  GLastClick.Valid = false;
  CaptionPress() = TCaptionPress();
  MoveSizeMouseUp();
  CaptionMoveRelease();
  ThumbDragCancel();
  for (HWND T : GTracked) {
    PWindow W = Find(T);
    if (W) W->Tracking = false;
  }
  GTracked.clear();
  GCursor = TPoint(-1, -1);
}

}  // namespace vcl
