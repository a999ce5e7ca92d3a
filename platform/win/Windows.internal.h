// Shared state of the window system's source files.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "gfx/Graphics.h"
#include "win/Windows.h"

namespace vcl {
namespace win {

struct TWindow {
  HWND Handle = 0;
  DWORD ThreadId = 0;
  TWndClass Class;
  WNDPROC Proc = nullptr;
  HWND Parent = 0;  // child windows
  HWND Owner = 0;   // top-level windows
  std::vector<HWND> Children;  // z-order, topmost first
  DWORD Style = 0, ExStyle = 0;
  LONG_PTR Id = 0, UserData = 0;
  String Text;
  TRect Rect;          // parent client coordinates (screen for top-level windows)
  TRect Insets;        // non-client widths: left, top, right, bottom
  // Painting
  TClipRegion Update;  // update region, client coordinates
  bool Erase = false;
  bool FramePending = false;
  bool Redraw = true;
  std::shared_ptr<TBitmap> BackBuffer;  // top-level windows
  // Scroll bars: SB_HORZ, SB_VERT
  TScrollInfo Scroll[2];
  bool ScrollDisabled[2] = {false, false};
  std::map<String, NativeUInt> Props;
  bool Destroying = false;
  bool Tracking = false;  // TrackMouseEvent(TME_LEAVE)
  // The window region (SetWindowRgn), window coordinates; null for the
  // whole rectangle. ShapeVersion counts its changes for the display.
  std::shared_ptr<const TClipRegion> Shape;
  UInt64 ShapeVersion = 0;
  // Whether a point in window coordinates lies in the window's region.
  bool InShape(const TPoint& P) const { return !Shape || Shape->Contains(P); }

  bool IsChild() const { return (Style & WS_CHILD) != 0; }
  bool Visible() const { return (Style & WS_VISIBLE) != 0; }
  TRect ClientRectInWindow() const {
    return TRect(Insets.Left, Insets.Top, std::max(Insets.Left, Rect.Width() - Insets.Right),
                 std::max(Insets.Top, Rect.Height() - Insets.Bottom));
  }
  Integer ClientWidth() const { return ClientRectInWindow().Width(); }
  Integer ClientHeight() const { return ClientRectInWindow().Height(); }
};

using PWindow = std::shared_ptr<TWindow>;

// The table. Lookups take the lock; the returned record stays alive while
// held. Fields are only changed by the window's own thread.
PWindow Find(HWND Wnd);
// As Find, but only windows of the calling thread.
PWindow FindLocal(HWND Wnd);
std::vector<HWND>& TopLevels();  // z-order, topmost first; owning thread only
std::recursive_mutex& TableLock();

// Geometry helpers.
TPoint WindowOrigin(const TWindow& W);  // screen position of the window's top-left
TPoint ClientOrigin(const TWindow& W);  // screen position of the client top-left
HWND RootOf(HWND Wnd);
// Position of a window's top-left in its root window's back buffer.
TPoint OffsetInRoot(const TWindow& W);
void RecalcInsets(TWindow& W);

// Per-thread message queue.
struct TQueuedMsg {
  TMsg Msg;
  bool Input = false;
  // Keyboard input goes to whichever window has the focus when it is
  // retrieved; mouse input to the capture window, if one took the mouse.
  bool Keyboard = false;
  std::shared_ptr<std::vector<Byte>> KeyState;  // input messages: key state to adopt
  // Key-downs read from a display carry the text its input method made of
  // them; TranslateMessage turns that text, not the key, into WM_CHAR.
  bool FromDisplay = false;
  String Text;
};

struct TSentMsg {
  HWND Wnd;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result = 0;
  bool Done = false;
  DWORD SenderThread = 0;
};

struct TTimer {
  HWND Wnd = 0;
  UINT_PTR Id = 0;
  UINT Elapse = 0;
  TTimerProc Proc = nullptr;
  UInt64 Due = 0;
};

struct TQueue {
  DWORD ThreadId = 0;
  std::mutex Lock;
  std::condition_variable Wake;
  std::deque<TQueuedMsg> Posted;
  std::deque<std::shared_ptr<TSentMsg>> Sent;
  std::vector<TTimer> Timers;
  bool QuitPosted = false;
  Integer QuitCode = 0;
  UInt64 WakeCount = 0;
  // Set by WakeQueue, taken by the next WaitMessage: a wake that comes just
  // before the wait begins is not slept through.
  bool WakePending = false;
  // Thread-local view of input state as of the last retrieved input message.
  Byte KeyState[256] = {};
  TMsg Current;
  bool CurrentFromDisplay = false;
  String CurrentText;
  // An eventfd a display backend waits on beside its connection, or -1.
  int WakeFd = -1;
};

// Wakes whoever waits on the queue; the caller holds Q.Lock.
void Signal(TQueue& Q);

TQueue& CurrentQueue();
std::shared_ptr<TQueue> QueueOf(DWORD ThreadId);
void RemoveWindowTimers(HWND Wnd);

// Input state shared by the simulation and GetAsyncKeyState.
Byte* AsyncKeyState();
TPoint& CursorPos();
void SetCursorPosInternal(const TPoint& P);

// Painting internals.
void InvalidateInternal(TWindow& W, const TRect* ClientRect, bool Erase);
void InvalidateExposed(HWND Parent, const TRect& RectInParentClient);
void DrawNonClient(HWND Wnd, HDC DC);
// The caption of a headless window and its parts, window coordinates; a part
// the window's styles do not ask for is empty. HasMinMax: the minimize and
// maximize buttons are drawn (one of them may be disabled).
struct TCaptionParts {
  TRect Caption, SysMenu, Icon, Help, Min, Max, Close;
  Integer TextLeft = 0, TextRight = 0;
  bool HasMinMax = false;
};
bool GetCaptionParts(const TWindow& W, TCaptionParts& P);
// A caption button held down (WM_NCLBUTTONDOWN on it): it acts when the
// button comes up over the same part of the same window.
struct TCaptionPress {
  HWND Wnd = 0;
  Integer Hit = 0;
};
TCaptionPress& CaptionPress();
// A scroll bar's thumb held down by the left button: the pointer's moves
// drag it (WM_xSCROLL SB_THUMBTRACK, at the position under the pointer) and
// the release puts it there (SB_THUMBPOSITION, then SB_ENDSCROLL). Each
// answers true when a drag runs and took the input.
bool ThumbDragMouse(const TPoint& Screen);
bool ThumbDragRelease();
void ThumbDragCancel();
// The system's move and size loop (WM_SYSCOMMAND SC_MOVE / SC_SIZE, a
// press on a sizing border). While it runs the pointer's moves
// move or size the window (Hit: HTCAPTION, or HTLEFT .. HTBOTTOMRIGHT for the
// edge or corner that follows) and the release of the left button ends it;
// the loop takes those moves and the release, as the system's modal loop
// does. Each answers true when a loop runs and took the input.
void BeginMoveSize(HWND Wnd, Integer Hit);
bool MoveSizeMouseMove(const TPoint& Screen);
bool MoveSizeMouseUp();
bool HasUpdate(const TWindow& W);
HWND FindWindowToPaint(DWORD ThreadId, HWND Filter);
void ReleaseWindowDCs(HWND Wnd);
void CreateBackBuffer(TWindow& W);

// Focus / capture / activation bookkeeping.
void ForgetWindow(HWND Wnd);
// True while Wnd is being activated by SetFocus on one of its children: the
// default WM_ACTIVATE handling then leaves the focus alone.
bool ActivatingForFocus(HWND Wnd);
// Posts an input message carrying the current key state.
void PostInput(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
// Posts keyboard input (WM_KEYDOWN / WM_KEYUP) for the calling thread.
void PostKeyboardInput(UINT Msg, WPARAM WParam, LPARAM LParam, bool FromDisplay = false,
                       const String& Text = String());

// Input read from a display: a key going down or up with the text the input
// method made of it, the modifier state the display reports, and the pointer
// leaving every window of ours.
void DisplayKey(Integer VirtKey, bool Down, const String& Text);
void SyncAsyncKey(Integer VirtKey, bool Down, bool Toggled);
void MouseLeftDisplay();
// Another application took the clipboard: what we stored is gone.
void ClipboardLost();

// A display that shows the top-level windows (an X server), or none: the
// window table and the queue call these hooks on the display's own thread.
struct TDisplayHooks {
  virtual ~TDisplayHooks() = default;
  DWORD ThreadId = 0;
  TRect ScreenBounds, WorkBounds;
  // A top-level window was shown, hidden, moved, sized or renamed.
  virtual void WindowChanged(TWindow& W) = 0;
  virtual void WindowGone(HWND Wnd) = 0;
  // Pixels of a root window's back buffer changed (back-buffer coordinates).
  virtual void Damaged(HWND Root, const TRect& R) = 0;
  virtual void Activated(HWND Wnd) = 0;
  virtual void CaptureChanged(HWND Wnd) = 0;
  virtual void CursorChanged(HCURSOR Cursor) = 0;
  // Reads what the display has sent into the queue and shows what was painted.
  virtual void Pump() = 0;
  // Blocks until the display sends something, the queue is signalled or Ms pass.
  virtual void Wait(Integer Ms) = 0;
  virtual void ClipboardChanged() = 0;
  // Text another application offers on the clipboard; false when there is none
  // or the clipboard is ours.
  virtual bool ReadClipboardText(std::string& Text) = 0;
  // The bytes another application offers under a registered format (the
  // format's name is the selection target); false when none or ours.
  virtual bool ReadClipboardFormat(const String& Name, std::string& Data) { return false; }
};
// The display, on its own thread only; null when headless or on other threads.
TDisplayHooks* Display();
// The display from any thread (for its cached metrics), or null.
TDisplayHooks* AnyDisplay();
void SetDisplay(TDisplayHooks* Hooks);

}  // namespace win
}  // namespace vcl
