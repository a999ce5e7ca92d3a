// The OS slice the control framework runs on: a window table, message
// sending and the per-thread message queue, timers, focus and capture,
// keyboard and mouse state, window geometry and invalidation, scroll bars,
// system metrics, a clock that tests can drive, an in-process clipboard and
// input simulation.
//
// Headless by default. Top-level windows own a back buffer that painting
// draws into; "the screen" is a fixed-size virtual desktop of those windows.
// StartDisplay shows them on an X display instead (see below).
//
// Threads: each window belongs to the thread that created it and its messages
// are handled there. PostMessage and PostThreadMessage may be called from any
// thread; SendMessage to another thread's window waits until that thread
// pumps its queue.
#pragma once

#include <vector>

#include "SysUtils.h"
#include "win/Messages.h"
#include "win/WinTypes.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Styles and flags
// ---------------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_RIGHT = 0x00001000;
constexpr DWORD WS_EX_LEFT = 0x00000000;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOINHERITLAYOUT = 0x00100000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
constexpr DWORD WS_EX_COMPOSITED = 0x02000000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
constexpr UINT CS_GLOBALCLASS = 0x4000;
constexpr UINT CS_DROPSHADOW = 0x00020000;

// Get/SetWindowLong indexes
constexpr Integer GWL_WNDPROC = -4;
constexpr Integer GWL_HINSTANCE = -6;
constexpr Integer GWL_HWNDPARENT = -8;
constexpr Integer GWL_ID = -12;
constexpr Integer GWL_STYLE = -16;
constexpr Integer GWL_EXSTYLE = -20;
constexpr Integer GWL_USERDATA = -21;
constexpr Integer GWLP_WNDPROC = GWL_WNDPROC;
constexpr Integer GWLP_HWNDPARENT = GWL_HWNDPARENT;
constexpr Integer GWLP_ID = GWL_ID;
constexpr Integer GWLP_USERDATA = GWL_USERDATA;

// ShowWindow
constexpr Integer SW_HIDE = 0;
constexpr Integer SW_SHOWNORMAL = 1;
constexpr Integer SW_NORMAL = 1;
constexpr Integer SW_SHOWMINIMIZED = 2;
constexpr Integer SW_SHOWMAXIMIZED = 3;
constexpr Integer SW_MAXIMIZE = 3;
constexpr Integer SW_SHOWNOACTIVATE = 4;
constexpr Integer SW_SHOW = 5;
constexpr Integer SW_MINIMIZE = 6;
constexpr Integer SW_SHOWMINNOACTIVE = 7;
constexpr Integer SW_SHOWNA = 8;
constexpr Integer SW_RESTORE = 9;
constexpr Integer SW_SHOWDEFAULT = 10;

// SetWindowPos
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;

// GetWindow
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
// GetAncestor
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

// RedrawWindow
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// PeekMessage
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// Scroll information
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_BOTH = 3;

// TrackMouseEvent
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// Key data bits of WM_KEYDOWN and friends
constexpr Integer KF_EXTENDED = 0x0100;
constexpr Integer KF_ALTDOWN = 0x2000;
constexpr Integer KF_REPEAT = 0x4000;
constexpr Integer KF_UP = 0x8000;
constexpr Integer AltMask = 0x20000000;

// System metrics
constexpr Integer SM_CXSCREEN = 0;
constexpr Integer SM_CYSCREEN = 1;
constexpr Integer SM_CXVSCROLL = 2;
constexpr Integer SM_CYHSCROLL = 3;
constexpr Integer SM_CYCAPTION = 4;
constexpr Integer SM_CXBORDER = 5;
constexpr Integer SM_CYBORDER = 6;
constexpr Integer SM_CXDLGFRAME = 7;
constexpr Integer SM_CYDLGFRAME = 8;
constexpr Integer SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr Integer SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr Integer SM_CYVTHUMB = 9;
constexpr Integer SM_CXHTHUMB = 10;
constexpr Integer SM_CXICON = 11;
constexpr Integer SM_CYICON = 12;
constexpr Integer SM_CXCURSOR = 13;
constexpr Integer SM_CYCURSOR = 14;
constexpr Integer SM_CYMENU = 15;
constexpr Integer SM_CXFULLSCREEN = 16;
constexpr Integer SM_CYFULLSCREEN = 17;
constexpr Integer SM_MOUSEPRESENT = 19;
constexpr Integer SM_CYVSCROLL = 20;
constexpr Integer SM_CXHSCROLL = 21;
constexpr Integer SM_SWAPBUTTON = 23;
constexpr Integer SM_CXMIN = 28;
constexpr Integer SM_CYMIN = 29;
constexpr Integer SM_CXSIZE = 30;
constexpr Integer SM_CYSIZE = 31;
constexpr Integer SM_CXFRAME = 32;
constexpr Integer SM_CYFRAME = 33;
constexpr Integer SM_CXSIZEFRAME = SM_CXFRAME;
constexpr Integer SM_CYSIZEFRAME = SM_CYFRAME;
constexpr Integer SM_CXMINTRACK = 34;
constexpr Integer SM_CYMINTRACK = 35;
constexpr Integer SM_CXDOUBLECLK = 36;
constexpr Integer SM_CYDOUBLECLK = 37;
constexpr Integer SM_CXICONSPACING = 38;
constexpr Integer SM_CYICONSPACING = 39;
constexpr Integer SM_MENUDROPALIGNMENT = 40;
constexpr Integer SM_CMOUSEBUTTONS = 43;
constexpr Integer SM_CXEDGE = 45;
constexpr Integer SM_CYEDGE = 46;
constexpr Integer SM_CXSMICON = 49;
constexpr Integer SM_CYSMICON = 50;
constexpr Integer SM_CYSMCAPTION = 51;
constexpr Integer SM_CXSMSIZE = 52;
constexpr Integer SM_CYSMSIZE = 53;
constexpr Integer SM_CXMENUSIZE = 54;
constexpr Integer SM_CYMENUSIZE = 55;
constexpr Integer SM_CXMAXIMIZED = 61;
constexpr Integer SM_CYMAXIMIZED = 62;
constexpr Integer SM_CXDRAG = 68;
constexpr Integer SM_CYDRAG = 69;
constexpr Integer SM_CXMENUCHECK = 71;
constexpr Integer SM_CYMENUCHECK = 72;
constexpr Integer SM_MOUSEWHEELPRESENT = 75;
constexpr Integer SM_XVIRTUALSCREEN = 76;
constexpr Integer SM_YVIRTUALSCREEN = 77;
constexpr Integer SM_CXVIRTUALSCREEN = 78;
constexpr Integer SM_CYVIRTUALSCREEN = 79;
constexpr Integer SM_CMONITORS = 80;
constexpr Integer SM_SERVERR2 = 89;

// Virtual keys
constexpr Integer VK_LBUTTON = 0x01;
constexpr Integer VK_RBUTTON = 0x02;
constexpr Integer VK_CANCEL = 0x03;
constexpr Integer VK_MBUTTON = 0x04;
constexpr Integer VK_BACK = 0x08;
constexpr Integer VK_TAB = 0x09;
constexpr Integer VK_CLEAR = 0x0C;
constexpr Integer VK_RETURN = 0x0D;
constexpr Integer VK_SHIFT = 0x10;
constexpr Integer VK_CONTROL = 0x11;
constexpr Integer VK_MENU = 0x12;
constexpr Integer VK_PAUSE = 0x13;
constexpr Integer VK_CAPITAL = 0x14;
constexpr Integer VK_ESCAPE = 0x1B;
constexpr Integer VK_SPACE = 0x20;
constexpr Integer VK_PRIOR = 0x21;
constexpr Integer VK_NEXT = 0x22;
constexpr Integer VK_END = 0x23;
constexpr Integer VK_HOME = 0x24;
constexpr Integer VK_LEFT = 0x25;
constexpr Integer VK_UP = 0x26;
constexpr Integer VK_RIGHT = 0x27;
constexpr Integer VK_DOWN = 0x28;
constexpr Integer VK_SELECT = 0x29;
constexpr Integer VK_PRINT = 0x2A;
constexpr Integer VK_EXECUTE = 0x2B;
constexpr Integer VK_SNAPSHOT = 0x2C;
constexpr Integer VK_INSERT = 0x2D;
constexpr Integer VK_DELETE = 0x2E;
constexpr Integer VK_HELP = 0x2F;
constexpr Integer VK_LWIN = 0x5B;
constexpr Integer VK_RWIN = 0x5C;
constexpr Integer VK_APPS = 0x5D;
constexpr Integer VK_NUMPAD0 = 0x60;
constexpr Integer VK_NUMPAD1 = 0x61;
constexpr Integer VK_NUMPAD2 = 0x62;
constexpr Integer VK_NUMPAD3 = 0x63;
constexpr Integer VK_NUMPAD4 = 0x64;
constexpr Integer VK_NUMPAD5 = 0x65;
constexpr Integer VK_NUMPAD6 = 0x66;
constexpr Integer VK_NUMPAD7 = 0x67;
constexpr Integer VK_NUMPAD8 = 0x68;
constexpr Integer VK_NUMPAD9 = 0x69;
constexpr Integer VK_MULTIPLY = 0x6A;
constexpr Integer VK_ADD = 0x6B;
constexpr Integer VK_SEPARATOR = 0x6C;
constexpr Integer VK_SUBTRACT = 0x6D;
constexpr Integer VK_DECIMAL = 0x6E;
constexpr Integer VK_DIVIDE = 0x6F;
constexpr Integer VK_F1 = 0x70;
constexpr Integer VK_F2 = 0x71;
constexpr Integer VK_F3 = 0x72;
constexpr Integer VK_F4 = 0x73;
constexpr Integer VK_F5 = 0x74;
constexpr Integer VK_F6 = 0x75;
constexpr Integer VK_F7 = 0x76;
constexpr Integer VK_F8 = 0x77;
constexpr Integer VK_F9 = 0x78;
constexpr Integer VK_F10 = 0x79;
constexpr Integer VK_F11 = 0x7A;
constexpr Integer VK_F12 = 0x7B;
constexpr Integer VK_F24 = 0x87;
constexpr Integer VK_NUMLOCK = 0x90;
constexpr Integer VK_SCROLL = 0x91;
constexpr Integer VK_LSHIFT = 0xA0;
constexpr Integer VK_RSHIFT = 0xA1;
constexpr Integer VK_LCONTROL = 0xA2;
constexpr Integer VK_RCONTROL = 0xA3;
constexpr Integer VK_LMENU = 0xA4;
constexpr Integer VK_RMENU = 0xA5;
constexpr Integer VK_OEM_1 = 0xBA;
constexpr Integer VK_OEM_PLUS = 0xBB;
constexpr Integer VK_OEM_COMMA = 0xBC;
constexpr Integer VK_OEM_MINUS = 0xBD;
constexpr Integer VK_OEM_PERIOD = 0xBE;
constexpr Integer VK_OEM_2 = 0xBF;
constexpr Integer VK_OEM_3 = 0xC0;
constexpr Integer VK_OEM_4 = 0xDB;
constexpr Integer VK_OEM_5 = 0xDC;
constexpr Integer VK_OEM_6 = 0xDD;
constexpr Integer VK_OEM_7 = 0xDE;

// Clipboard formats
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_SYLK = 4;
constexpr UINT CF_DIF = 5;
constexpr UINT CF_TIFF = 6;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;

// Message boxes and beeps
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_ABORTRETRYIGNORE = 0x02;
constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_RETRYCANCEL = 0x05;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr Integer IDOK = 1;
constexpr Integer IDCANCEL = 2;
constexpr Integer IDABORT = 3;
constexpr Integer IDRETRY = 4;
constexpr Integer IDIGNORE = 5;
constexpr Integer IDYES = 6;
constexpr Integer IDNO = 7;

// System colour indexes (GetSysColor lives with the graphics layer); a
// window class's background may name one as index + 1.
constexpr Integer COLOR_WINDOW = 5;
constexpr Integer COLOR_BTNFACE = 15;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
struct TWndClass {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  HINSTANCE hInstance = 0;
  HCURSOR hCursor = 0;
  // System colour index + 1 that WM_ERASEBKGND fills with; 0 for none.
  Integer hbrBackground = 0;
  String lpszClassName;
};
using WNDCLASS = TWndClass;

struct TPaintStruct {
  HDC hdc = nullptr;
  BOOL fErase = 0;
  TRect rcPaint;
};
using PAINTSTRUCT = TPaintStruct;

struct TScrollInfo {
  UINT cbSize = sizeof(TScrollInfo);
  UINT fMask = 0;
  Integer nMin = 0;
  Integer nMax = 0;
  UINT nPage = 0;
  Integer nPos = 0;
  Integer nTrackPos = 0;
};
using SCROLLINFO = TScrollInfo;

struct TTrackMouseEvent {
  DWORD cbSize = sizeof(TTrackMouseEvent);
  DWORD dwFlags = 0;
  HWND hwndTrack = 0;
  DWORD dwHoverTime = HOVER_DEFAULT;
};

// ---------------------------------------------------------------------------
// Window classes and windows
// ---------------------------------------------------------------------------
// Raises nothing: returns 0 when the class name is empty or already taken.
ATOM RegisterClass(const TWndClass& WndClass);
bool UnregisterClass(const String& ClassName, HINSTANCE Instance = 0);
bool GetClassInfo(HINSTANCE Instance, const String& ClassName, TWndClass& WndClass);
String GetClassName(HWND Wnd);

// Creates a window of a registered class: sends WM_NCCREATE, WM_NCCALCSIZE,
// WM_CREATE, then WM_SIZE and WM_MOVE, and shows it when WS_VISIBLE is set.
// Returns 0 for an unknown class, a bad parent or a WM_CREATE answer of -1.
HWND CreateWindowEx(DWORD ExStyle, const String& ClassName, const String& WindowName, DWORD Style,
                    Integer X, Integer Y, Integer Width, Integer Height, HWND WndParent,
                    HMENU Menu = 0, HINSTANCE Instance = 0, void* Param = nullptr);
// Hides the window, destroys its children (WM_DESTROY parent first, then
// WM_NCDESTROY children first) and removes it from the table.
bool DestroyWindow(HWND Wnd);
bool IsWindow(HWND Wnd);
HWND GetParent(HWND Wnd);
HWND SetParent(HWND Child, HWND NewParent);
HWND GetWindow(HWND Wnd, UINT Cmd);
HWND GetTopWindow(HWND Wnd);
HWND GetAncestor(HWND Wnd, UINT Flags);
bool IsChild(HWND Parent, HWND Wnd);
HWND GetDesktopWindow();
// Top-level windows, topmost first.
std::vector<HWND> GetTopLevelWindows();
// Direct children in z-order, topmost first.
std::vector<HWND> GetChildWindows(HWND Parent);
DWORD GetWindowThreadProcessId(HWND Wnd, DWORD* ProcessId = nullptr);

LONG_PTR GetWindowLong(HWND Wnd, Integer Index);
// Sends WM_STYLECHANGING/WM_STYLECHANGED for style changes; a new frame
// style takes effect with SetWindowPos(SWP_FRAMECHANGED).
LONG_PTR SetWindowLong(HWND Wnd, Integer Index, LONG_PTR NewLong);
inline LONG_PTR GetWindowLongPtr(HWND Wnd, Integer Index) { return GetWindowLong(Wnd, Index); }
inline LONG_PTR SetWindowLongPtr(HWND Wnd, Integer Index, LONG_PTR V) { return SetWindowLong(Wnd, Index, V); }
bool SetWindowText(HWND Wnd, const String& Text);
Integer GetWindowText(HWND Wnd, char* Buffer, Integer MaxCount);
String GetWindowText(HWND Wnd);
Integer GetWindowTextLength(HWND Wnd);
// Named per-window values.
bool SetProp(HWND Wnd, const String& Name, NativeUInt Data);
NativeUInt GetProp(HWND Wnd, const String& Name);
NativeUInt RemoveProp(HWND Wnd, const String& Name);

// ---------------------------------------------------------------------------
// Messages and the queue
// ---------------------------------------------------------------------------
// HWND_BROADCAST reaches every top-level window: those of the calling thread
// at once, those of other threads through their queues (a broadcast never
// waits on another thread); the result is then 0.
LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
LRESULT CallWindowProc(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
LRESULT DefWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
// False for a window that does not exist. A zero handle posts a thread message;
// HWND_BROADCAST posts to every top-level window.
bool PostMessage(HWND Wnd, UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
bool PostThreadMessage(DWORD ThreadId, UINT Msg, WPARAM WParam, LPARAM LParam);
void PostQuitMessage(Integer ExitCode);
// Retrieval order: posted messages (input included, in posting order), then
// WM_QUIT, then WM_PAINT for a window with an update region, then WM_TIMER
// for a due timer. Messages sent from other threads are handled first.
bool PeekMessage(TMsg& Msg, HWND Wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg);
// Waits for a message; false when it is WM_QUIT.
bool GetMessage(TMsg& Msg, HWND Wnd, UINT FilterMin, UINT FilterMax);
// Blocks until the queue has something new (or Timeout ms pass, when >= 0).
bool WaitMessage(Integer Timeout = -1);
// Generates WM_CHAR / WM_SYSCHAR for a key-down that produces a character;
// it is retrieved before anything posted earlier.
bool TranslateMessage(const TMsg& Msg);
LRESULT DispatchMessage(const TMsg& Msg);
DWORD GetMessageTime();
TPoint GetMessagePos();
// Queue length of the calling thread (posted messages only).
Integer GetQueueLength();
// Wakes GetMessage/WaitMessage on the main thread from any thread.
void WakeQueue(DWORD ThreadId);

UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, UINT Elapse, TTimerProc TimerFunc = nullptr);
bool KillTimer(HWND Wnd, UINT_PTR IDEvent);

// ---------------------------------------------------------------------------
// Focus, activation, capture, input state
// ---------------------------------------------------------------------------
// Sends WM_KILLFOCUS to the old focus, then WM_SETFOCUS to the new one, each
// carrying the other window; activates the new window's top level first.
HWND SetFocus(HWND Wnd);
HWND GetFocus();
HWND GetActiveWindow();
// Activation: WM_NCACTIVATE and WM_ACTIVATE(WA_INACTIVE) to the old active
// window, then WM_NCACTIVATE and WM_ACTIVATE to the new one.
HWND SetActiveWindow(HWND Wnd);
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND Wnd);
bool BringWindowToTop(HWND Wnd);
bool EnableWindow(HWND Wnd, bool Enable);
bool IsWindowEnabled(HWND Wnd);
HWND SetCapture(HWND Wnd);
bool ReleaseCapture();
HWND GetCapture();

// Key state as of the message being handled (high bit: down; low bit: toggled).
SmallInt GetKeyState(Integer VirtKey);
// Key state now.
SmallInt GetAsyncKeyState(Integer VirtKey);
bool GetKeyboardState(Byte* KeyState);  // 256 bytes
bool SetKeyboardState(const Byte* KeyState);
bool GetCursorPos(TPoint& Point);
bool SetCursorPos(Integer X, Integer Y);
UINT GetDoubleClickTime();
bool TrackMouseEvent(TTrackMouseEvent& Event);
HCURSOR SetCursor(HCURSOR Cursor);
HCURSOR GetCursor();

// ---------------------------------------------------------------------------
// Geometry and visibility
// ---------------------------------------------------------------------------
bool GetWindowRect(HWND Wnd, TRect& Rect);  // screen coordinates
bool GetClientRect(HWND Wnd, TRect& Rect);  // (0, 0, client width, client height)
bool ClientToScreen(HWND Wnd, TPoint& Point);
bool ScreenToClient(HWND Wnd, TPoint& Point);
Integer MapWindowPoints(HWND From, HWND To, TPoint* Points, UINT Count);
// The deepest visible, enabled-or-not window at a screen point (topmost
// top-level first), or 0.
HWND WindowFromPoint(const TPoint& Point);
HWND ChildWindowFromPoint(HWND Parent, const TPoint& ClientPoint);
// Moves, sizes and orders a window. Sends WM_WINDOWPOSCHANGING, then (when
// the size or frame changed) WM_NCCALCSIZE, then WM_WINDOWPOSCHANGED, then
// WM_MOVE / WM_SIZE as the rectangle changed. Invalidates what it uncovers.
bool SetWindowPos(HWND Wnd, HWND InsertAfter, Integer X, Integer Y, Integer CX, Integer CY, UINT Flags);
bool MoveWindow(HWND Wnd, Integer X, Integer Y, Integer Width, Integer Height, bool Repaint);
// Returns whether the window was visible before.
bool ShowWindow(HWND Wnd, Integer CmdShow);
bool IsWindowVisible(HWND Wnd);  // the window and all its ancestors are visible
bool IsIconic(HWND Wnd);
bool IsZoomed(HWND Wnd);
bool AdjustWindowRectEx(TRect& Rect, DWORD Style, bool Menu, DWORD ExStyle);
// Client insets of a window with the given styles: the non-client frame.
TRect NonClientInsets(DWORD Style, DWORD ExStyle);

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
bool InvalidateRect(HWND Wnd, const TRect* Rect, bool Erase);
bool ValidateRect(HWND Wnd, const TRect* Rect);
bool GetUpdateRect(HWND Wnd, TRect* Rect, bool Erase);
// Paints the window now when it has an update region, then its children.
bool UpdateWindow(HWND Wnd);
bool RedrawWindow(HWND Wnd, const TRect* Update, HRGN UpdateRgn, UINT Flags);
// A DC for the window's client area (the area to repaint, clipped), erasing
// the background first with WM_ERASEBKGND when asked; validates it.
HDC BeginPaint(HWND Wnd, TPaintStruct& Paint);
bool EndPaint(HWND Wnd, const TPaintStruct& Paint);
HDC GetDC(HWND Wnd);
HDC GetWindowDC(HWND Wnd);
// GetDC (or GetWindowDC with DCX_WINDOW) whose drawing covers the child
// windows too unless DCX_CLIPCHILDREN is given: what rubber bands drawn
// across controls need. DCX_CACHE and DCX_LOCKWINDOWUPDATE change nothing
// here (every DC is a cache DC; locked windows still take it). A clip region
// is not supported: the call then fails with null.
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
HDC GetDCEx(HWND Wnd, HRGN Clip, DWORD Flags);
Integer ReleaseDC(HWND Wnd, HDC DC);
// Draws the window's non-client frame (borders, caption, edges, scroll bars)
// into DC, with the window's top-left at the DC's logical origin.
void DrawWindowFrame(HWND Wnd, HDC DC);
// Copies what the window shows now (its area of its top-level window's back
// buffer, frame included) into DC at 0,0: the headless screen capture.
bool CaptureWindow(HWND Wnd, HDC DC);
// Disables painting of a window until redraw is switched back on.
bool LockWindowUpdate(HWND Wnd);

// ---------------------------------------------------------------------------
// Scroll bars of windows with WS_HSCROLL / WS_VSCROLL
// ---------------------------------------------------------------------------
Integer SetScrollInfo(HWND Wnd, Integer Bar, const TScrollInfo& Info, bool Redraw);
bool GetScrollInfo(HWND Wnd, Integer Bar, TScrollInfo& Info);
Integer SetScrollPos(HWND Wnd, Integer Bar, Integer Pos, bool Redraw);
Integer GetScrollPos(HWND Wnd, Integer Bar);
bool SetScrollRange(HWND Wnd, Integer Bar, Integer MinPos, Integer MaxPos, bool Redraw);
bool GetScrollRange(HWND Wnd, Integer Bar, Integer& MinPos, Integer& MaxPos);
bool ShowScrollBar(HWND Wnd, Integer Bar, bool Show);
bool EnableScrollBar(HWND Wnd, UINT Bar, UINT Arrows);

// ---------------------------------------------------------------------------
// System
// ---------------------------------------------------------------------------
// Metrics of the classic desktop (1280 x 1024, 96 dpi).
Integer GetSystemMetrics(Integer Index);
// The desktop less a 30-pixel task bar at the bottom.
TRect GetWorkArea();
// Records the beep (see BeepCount); there is no sound device.
bool MessageBeep(UINT Type);
Integer BeepCount();

// Milliseconds since the platform started. Tests may freeze it and move it on.

// ---------------------------------------------------------------------------
// Clipboard: an in-process store of byte blocks by format.
// ---------------------------------------------------------------------------
bool OpenClipboard(HWND NewOwner);
bool CloseClipboard();
bool EmptyClipboard();  // needs the clipboard open
// Stores Data under Format; needs the clipboard open.
bool SetClipboardData(UINT Format, const std::string& Data);
// False when the format is not present.
bool GetClipboardData(UINT Format, std::string& Data);
bool IsClipboardFormatAvailable(UINT Format);
Integer CountClipboardFormats();
UINT EnumClipboardFormats(UINT Format);
// Same name (case-insensitive), same number; numbers start at 0xC000.
UINT RegisterClipboardFormat(const String& Name);
String GetClipboardFormatName(UINT Format);
HWND GetClipboardOwner();

// ---------------------------------------------------------------------------
// Display: where top-level windows appear
// ---------------------------------------------------------------------------
// Headless, the default, keeps every window in memory. X11 shows each visible
// top-level window as a window on the X display named by DisplayName (or by
// DISPLAY) and feeds the queue with its input; Auto takes X11 when a display
// opens and stays headless otherwise. Call it on the thread that runs the
// message loop, before or after creating windows. A forced X11 that cannot
// open a display raises EOSError. Returns whether a display is in use.
enum class TDisplayMode { Headless, Auto, X11 };
bool StartDisplay(TDisplayMode Mode, const String& DisplayName = String());
// Back to headless: the X windows close, the windows stay.
void StopDisplay();
bool DisplayActive();
// The X window that shows a top-level window, or 0.
unsigned long DisplayWindowOf(HWND Wnd);

// ---------------------------------------------------------------------------
// Input simulation for tests. Each call updates the input state and posts the
// messages the OS would post, in its order; pump the queue to deliver them.
// Points are in screen coordinates.
// ---------------------------------------------------------------------------
enum class TSimButton { Left, Right, Middle };
// WM_MOUSEMOVE (or WM_NCMOUSEMOVE over a frame) to the capture window or the
// window under the point, and WM_MOUSELEAVE to a tracked window left behind.
void SimulateMouseMove(const TPoint& Screen);
// Moves there first (when not already there), then posts the button message.
// A second press within the double-click time and distance on a window whose
// class has CS_DBLCLKS becomes WM_xBUTTONDBLCLK. A press on an inactive top
// level window first asks it WM_MOUSEACTIVATE and activates it.
void SimulateMouseDown(const TPoint& Screen, TSimButton Button = TSimButton::Left);
void SimulateMouseUp(const TPoint& Screen, TSimButton Button = TSimButton::Left);
void SimulateClick(const TPoint& Screen, TSimButton Button = TSimButton::Left);
// Down, up, double-click, up.
void SimulateDblClick(const TPoint& Screen, TSimButton Button = TSimButton::Left);
// WM_MOUSEWHEEL to the focus window (the OS's rule), Delta in WHEEL_DELTA units.
void SimulateMouseWheel(const TPoint& Screen, Integer Delta);
// WM_KEYDOWN (WM_SYSKEYDOWN with Alt, or for Alt itself / F10) to the focus
// window, or the active window when nothing has focus.
void SimulateKeyDown(Integer VirtKey);
void SimulateKeyUp(Integer VirtKey);
// Modifier keys down, the key down and up, modifiers up.
void SimulateKeyPress(Integer VirtKey, bool Shift = false, bool Ctrl = false, bool Alt = false);
// Key presses that type the text (ASCII; letters, digits, punctuation, space, Enter, Tab).
void SimulateText(const String& Text);
// Forgets button and key state, the last click and the tracked windows.
void ResetInputState();
// The character a key produces with the current shift state (US layout), or 0.
Char VirtualKeyToChar(Integer VirtKey, bool Shift);
// The key and shift needed to type a character, or false.
bool CharToVirtualKey(Char C, Integer& VirtKey, bool& Shift);

}  // namespace vcl
#include "win/DeviceCaps.h"
