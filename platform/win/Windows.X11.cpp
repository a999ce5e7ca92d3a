// Top-level windows on an X display.
//
// Each visible top-level window is an X window as large as the whole window
// (frame, caption and menu bar included, since the platform draws those into
// the back buffer itself); window managers are asked not to add a second
// frame. Windows without a caption (popup menus, drop-down lists, hints) are
// override-redirect windows placed where the window table says.
//
// Everything X is done on the thread that started the display: the window
// table's hooks come from that thread, and the message queue of that thread
// pulls X events through Pump and sleeps on the connection and an eventfd
// (written whenever something is posted to the queue) in Wait.
//
// Input reaches the queue through the same routines the input simulation
// uses, so hit testing, activation on click, double clicks, capture and
// mouse-leave tracking behave exactly as headless.
#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "SysUtils.internal.h"
#include "win/Desktop.h"
#include "win/Windows.internal.h"
#include "win/ScreenCapture.h"

// Xlib defines macros (None, Bool, Status, KeyPress, ...) that clash with
// platform names: it comes after every platform header.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vcl {
namespace win {

namespace {

std::atomic<TDisplayHooks*> GDisplay{nullptr};

int IgnoreXError(::Display*, XErrorEvent*) {
  // Requests on windows the server has already dropped (a window destroyed
  // while its events were in flight) are harmless; nothing else is sent
  // that can fail.
  return 0;
}

constexpr Integer VK_PACKET_KEY = 0xE7;  // a key known only by the text it typed

// Keys whose virtual key follows from the keysym alone.
struct TKeyMap {
  KeySym Sym;
  Integer VK;
};
const TKeyMap KeyMap[] = {
    {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB}, {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE}, {XK_space, VK_SPACE}, {XK_Delete, VK_DELETE},
    {XK_Insert, VK_INSERT}, {XK_Home, VK_HOME}, {XK_End, VK_END}, {XK_Prior, VK_PRIOR}, {XK_Next, VK_NEXT},
    {XK_Left, VK_LEFT}, {XK_Up, VK_UP}, {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN}, {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU}, {XK_Meta_L, VK_MENU}, {XK_Meta_R, VK_MENU}, {XK_Caps_Lock, VK_CAPITAL},
    {XK_Num_Lock, VK_NUMLOCK}, {XK_Scroll_Lock, VK_SCROLL}, {XK_Pause, VK_PAUSE}, {XK_Print, VK_SNAPSHOT},
    {XK_Menu, VK_APPS}, {XK_Super_L, VK_LWIN}, {XK_Super_R, VK_RWIN}, {XK_Clear, VK_CLEAR},
    {XK_Help, VK_HELP}, {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR}, {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE}, {XK_KP_Home, VK_HOME}, {XK_KP_End, VK_END}, {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT}, {XK_KP_Left, VK_LEFT}, {XK_KP_Up, VK_UP}, {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN}, {XK_KP_Insert, VK_INSERT}, {XK_KP_Delete, VK_DELETE}, {XK_KP_Begin, VK_CLEAR},
    {XK_semicolon, VK_OEM_1}, {XK_equal, VK_OEM_PLUS}, {XK_comma, VK_OEM_COMMA}, {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2}, {XK_grave, VK_OEM_3}, {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5}, {XK_bracketright, VK_OEM_6}, {XK_apostrophe, VK_OEM_7},
};

Integer VirtualKeyOf(KeySym Typed, KeySym Base) {
  if (Typed >= XK_KP_0 && Typed <= XK_KP_9) return VK_NUMPAD0 + Integer(Typed - XK_KP_0);
  for (KeySym S : {Typed, Base}) {
    if (S >= XK_a && S <= XK_z) return Integer('A' + (S - XK_a));
    if (S >= XK_A && S <= XK_Z) return Integer('A' + (S - XK_A));
    if (S >= XK_0 && S <= XK_9) return Integer('0' + (S - XK_0));
    if (S >= XK_F1 && S <= XK_F24) return VK_F1 + Integer(S - XK_F1);
    for (const auto& M : KeyMap)
      if (M.Sym == S) return M.VK;
  }
  return 0;
}

String Latin1ToUtf8(const unsigned char* P, size_t N) {
  String S;
  for (size_t I = 0; I < N; ++I) detail::AppendUtf8(S, P[I]);
  return S;
}

std::string Utf8ToLatin1(const String& S) {
  std::string R;
  for (size_t I = 0; I < S.size();) {
    char32_t C;
    bool Valid;
    I += detail::DecodeUtf8(S.data(), S.size(), I, C, Valid);
    R += C <= 0xFF ? char(C) : '?';
  }
  return R;
}

// The text a key types when no input method is open (Latin-1 and Unicode
// keysyms, and the control keys that type a character).
String KeysymText(KeySym S, unsigned State) {
  uint32_t C = 0;
  if ((S >= 0x20 && S <= 0x7E) || (S >= 0xA0 && S <= 0xFF)) C = uint32_t(S);
  else if ((S & 0xFF000000) == 0x01000000) C = uint32_t(S & 0x00FFFFFF);
  else if (S == XK_BackSpace) C = 8;
  else if (S == XK_Tab || S == XK_ISO_Left_Tab) C = 9;
  else if (S == XK_Return || S == XK_KP_Enter) C = 13;
  else if (S == XK_Escape) C = 27;
  else if (S >= XK_KP_0 && S <= XK_KP_9) C = uint32_t('0' + (S - XK_KP_0));
  if ((State & ControlMask) && ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'))) C &= 0x1F;
  String T;
  if (C) detail::AppendUtf8(T, C);
  return T;
}

unsigned CursorShapeOf(HCURSOR H) {
  // Stock cursor handles are 0x7F00 minus the cursor index (crArrow = -2, ...).
  switch (Integer(H) - 0x7F00) {
    case 3: return XC_crosshair;
    case 4: return XC_xterm;
    case 6: return XC_bottom_left_corner;
    case 7: case 15: return XC_sb_v_double_arrow;
    case 8: return XC_bottom_right_corner;
    case 9: case 14: return XC_sb_h_double_arrow;
    case 10: return XC_center_ptr;
    case 11: case 17: case 19: return XC_watch;
    case 12: case 16: case 21: return XC_hand2;
    case 13: case 18: return XC_X_cursor;
    case 20: return XC_question_arrow;
    case 22: return XC_fleur;
    default: return XC_left_ptr;
  }
}

struct TXWin {
  ::Window Id = 0;
  XIC Ic = nullptr;
  bool OverrideRedirect = false;
  bool MapRequested = false, Mapped = false, FocusOnMap = false;
  TRect Configured;  // as last asked for or reported
  unsigned long ConfigureSerial = 0;  // of the last move or resize asked for
  String Title;
  std::vector<TRect> Dirty;  // back-buffer pixels still to show
  HWND SavedFocus = 0;       // the focus when the display took the activation away
  unsigned Opacity = 255;    // as last given to the compositor
  DWORD State = 0;           // WS_MINIMIZE and WS_MAXIMIZE as last asked of the window manager
  UInt64 ShapeVersion = 0;   // of the window region last given to the Shape extension
};

class TX11Display : public TDisplayHooks {
 public:
  TX11Display(::Display* Dpy) : FDpy(Dpy) {}
  ~TX11Display() override;
  void Start();

  void WindowChanged(TWindow& W) override;
  void WindowGone(HWND Wnd) override;
  void Damaged(HWND Root, const TRect& R) override;
  void Activated(HWND Wnd) override;
  void CaptureChanged(HWND Wnd) override;
  void CursorChanged(HCURSOR Cursor) override;
  void Pump() override;
  void Wait(Integer Ms) override;
  void ClipboardChanged() override;
  bool ReadClipboardText(std::string& Text) override;
  bool ReadClipboardFormat(const String& Name, std::string& Data) override;

  // False when another client holds the combination.
  bool GrabHotKey(UINT Modifiers, UINT VirtKey, bool Grab);
  // The monitors RandR reported at the start (primary first).
  std::vector<TMonitorArea> Monitors;

  ::Window WindowOf(HWND Wnd) const {
    auto It = FWins.find(Wnd);
    return It == FWins.end() ? 0 : It->second.Id;
  }
  // The root window's pixels (server side, with every program's windows).
  bool CaptureRoot(TBitmap& Target);

 private:
  enum TAtom {
    aWM_PROTOCOLS, aWM_DELETE_WINDOW, aNET_WM_PING, aNET_WM_NAME, aUTF8_STRING, aCLIPBOARD, aTARGETS,
    aTEXT, aMOTIF_WM_HINTS, aNET_WM_WINDOW_TYPE, aNET_WM_WINDOW_TYPE_NORMAL, aNET_WM_WINDOW_TYPE_DIALOG,
    aNET_WM_WINDOW_TYPE_POPUP_MENU, aNET_WORKAREA, aNET_WM_MOVERESIZE, aNET_SUPPORTED, aKX_TRANSFER,
    aINCR, aNET_WM_PID, aNET_WM_STATE, aNET_WM_STATE_HIDDEN, aNET_WM_STATE_MAXIMIZED_VERT,
    aNET_WM_STATE_MAXIMIZED_HORZ, aNET_WM_WINDOW_OPACITY, aIMAGE_PNG, aCount
  };
  void ReadMonitors();
  void Create(TWindow& W, TXWin& X);
  void Handle(XEvent& E);
  void HandleKey(XKeyEvent& E, HWND Wnd, TXWin& X);
  void HandleButton(XButtonEvent& E, HWND Wnd, bool Down);
  void HandleConfigure(XConfigureEvent& E, HWND Wnd, TXWin& X);
  void HandleFocusIn(HWND Wnd, TXWin& X);
  void HandleWindowState(HWND Wnd, TXWin& X);
  // Asks the window manager to minimise, maximise or restore the window
  // as the program's window state says.
  void RequestWindowState(TXWin& X, DWORD State);
  void CheckFocusLeft();
  void ServeSelection(XSelectionRequestEvent& R);
  bool WaitForEvent(::Window W, int Type, XEvent& E, Integer Ms);
  Atom ReadIncrementally(std::string& Text);
  // False when the clipboard is ours or nobody's (forgetting ours when
  // another application took it).
  bool ForeignClipboard();
  // The owner's bytes for a target and their type; false when not offered.
  bool ConvertClipboard(Atom Target, std::string& Bytes, Atom& Type);
  // The text in the platform's own clipboard store.
  bool StoredText(std::string& Text);
  // The store's bitmap as a PNG file; false when there is none or it cannot
  // be one (damaged, or a side of 0).
  bool StoredBitmapAsPng(std::string& Png);
  bool StoreHasBitmap();
  bool StartWindowManagerDrag(HWND Wnd, const XButtonEvent& E);
  void SyncModifiers(unsigned State);
  void Flush();
  HWND HwndOf(::Window Id) const {
    auto It = FByX.find(Id);
    return It == FByX.end() ? 0 : It->second;
  }

  ::Display* FDpy;
  int FScreen = 0;
  ::Window FRoot = 0, FClipWin = 0;
  Visual* FVisual = nullptr;
  int FDepth = 24;
  GC FGc = nullptr;
  XIM FIm = nullptr;
  Atom FAtoms[aCount] = {};
  bool FMoveResize = false;
  bool FInFocusEvent = false, FFocusCheck = false;
  bool FClipOwned = false, FReadingStore = false;
  ::Window FGrab = 0;
  std::unordered_map<HWND, TXWin> FWins;
  std::unordered_map<::Window, HWND> FByX;
  std::map<HCURSOR, ::Cursor> FCursors;
  ::Cursor FCursor = 0;
  int FWakeFd = -1;
};

TX11Display::~TX11Display() {
  if (FGrab) XUngrabPointer(FDpy, CurrentTime);
  for (auto& [H, X] : FWins) {
    if (X.Ic) XDestroyIC(X.Ic);
    XDestroyWindow(FDpy, X.Id);
  }
  for (auto& [H, C] : FCursors) XFreeCursor(FDpy, C);
  if (FIm) XCloseIM(FIm);
  if (FClipWin) XDestroyWindow(FDpy, FClipWin);
  if (FGc) XFreeGC(FDpy, FGc);
  XCloseDisplay(FDpy);
  TQueue& Q = CurrentQueue();
  {
    std::lock_guard<std::mutex> G(Q.Lock);
    Q.WakeFd = -1;
  }
  if (FWakeFd >= 0) close(FWakeFd);
}

void TX11Display::Start() {
  ThreadId = GetCurrentThreadId();
  FScreen = DefaultScreen(FDpy);
  FRoot = RootWindow(FDpy, FScreen);
  FVisual = DefaultVisual(FDpy, FScreen);
  FDepth = DefaultDepth(FDpy, FScreen);
  XSetErrorHandler(&IgnoreXError);
  static const char* Names[aCount] = {
      "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PING", "_NET_WM_NAME", "UTF8_STRING", "CLIPBOARD",
      "TARGETS", "TEXT", "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
      "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WORKAREA", "_NET_WM_MOVERESIZE",
      "_NET_SUPPORTED", "KX_TRANSFER", "INCR", "_NET_WM_PID", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
      "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_WINDOW_OPACITY", "image/png"};
  XInternAtoms(FDpy, const_cast<char**>(Names), aCount, False, FAtoms);

  ScreenBounds = TRect(0, 0, DisplayWidth(FDpy, FScreen), DisplayHeight(FDpy, FScreen));
  WorkBounds = ScreenBounds;
  Atom Type;
  int Format;
  unsigned long N = 0, After = 0;
  unsigned char* Data = nullptr;
  if (XGetWindowProperty(FDpy, FRoot, FAtoms[aNET_WORKAREA], 0, 4, False, XA_CARDINAL, &Type, &Format, &N, &After,
                         &Data) == Success && Data) {
    if (Format == 32 && N >= 4) {
      auto* L = reinterpret_cast<long*>(Data);
      TRect R = Bounds(Integer(L[0]), Integer(L[1]), Integer(L[2]), Integer(L[3]));
      if (!R.IsEmpty()) WorkBounds = R;
    }
    XFree(Data);
  }
  ReadMonitors();
  Data = nullptr;
  if (XGetWindowProperty(FDpy, FRoot, FAtoms[aNET_SUPPORTED], 0, 4096, False, XA_ATOM, &Type, &Format, &N, &After,
                         &Data) == Success && Data) {
    auto* L = reinterpret_cast<Atom*>(Data);
    for (unsigned long I = 0; I < N; ++I)
      if (L[I] == FAtoms[aNET_WM_MOVERESIZE]) FMoveResize = true;
    XFree(Data);
  }

  Bool Detectable = False;
  XkbSetDetectableAutoRepeat(FDpy, True, &Detectable);
  if (XSupportsLocale()) {
    XSetLocaleModifiers("");
    FIm = XOpenIM(FDpy, nullptr, nullptr, nullptr);
    if (!FIm) {
      // XMODIFIERS may name an input method server that is not running.
      XSetLocaleModifiers("@im=none");
      FIm = XOpenIM(FDpy, nullptr, nullptr, nullptr);
    }
  }
  FGc = XCreateGC(FDpy, FRoot, 0, nullptr);
  FClipWin = XCreateSimpleWindow(FDpy, FRoot, -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(FDpy, FClipWin, PropertyChangeMask);

  FWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  TQueue& Q = CurrentQueue();
  std::lock_guard<std::mutex> G(Q.Lock);
  Q.WakeFd = FWakeFd;
}

void TX11Display::Create(TWindow& W, TXWin& X) {
  X.OverrideRedirect = (W.Style & WS_POPUP) && (W.Style & WS_CAPTION) != WS_CAPTION;
  XSetWindowAttributes A{};
  A.background_pixmap = 0;  // nothing: the back buffer covers every pixel
  A.bit_gravity = NorthWestGravity;
  A.override_redirect = X.OverrideRedirect ? True : False;
  A.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                 LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask |
                 PropertyChangeMask;
  const TRect& R = W.Rect;
  X.Id = XCreateWindow(FDpy, FRoot, R.Left, R.Top, unsigned(std::max(1, R.Width())),
                       unsigned(std::max(1, R.Height())), 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWEventMask, &A);
  X.Configured = R;
  FByX[X.Id] = W.Handle;
  if (FCursor) XDefineCursor(FDpy, X.Id, FCursor);

  Atom Type = FAtoms[aNET_WM_WINDOW_TYPE_POPUP_MENU];
  if (!X.OverrideRedirect) {
    Atom Protocols[] = {FAtoms[aWM_DELETE_WINDOW], FAtoms[aNET_WM_PING]};
    XSetWMProtocols(FDpy, X.Id, Protocols, 2);
    // The platform draws the frame and caption: no second one from the manager.
    long Motif[5] = {2, 0, 0, 0, 0};
    XChangeProperty(FDpy, X.Id, FAtoms[aMOTIF_WM_HINTS], FAtoms[aMOTIF_WM_HINTS], 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(Motif), 5);
    XClassHint Class;
    Class.res_name = const_cast<char*>("kx");
    Class.res_class = const_cast<char*>("Kx");
    XWMHints Hints{};
    Hints.flags = InputHint | StateHint;
    Hints.input = True;
    Hints.initial_state = NormalState;
    XSetWMProperties(FDpy, X.Id, nullptr, nullptr, nullptr, 0, nullptr, &Hints, &Class);
    long Pid = long(getpid());
    XChangeProperty(FDpy, X.Id, FAtoms[aNET_WM_PID], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&Pid), 1);
    ::Window Owner = W.Owner ? WindowOf(W.Owner) : 0;
    if (Owner) XSetTransientForHint(FDpy, X.Id, Owner);
    Type = FAtoms[(Owner || (W.ExStyle & WS_EX_DLGMODALFRAME)) ? aNET_WM_WINDOW_TYPE_DIALOG
                                                              : aNET_WM_WINDOW_TYPE_NORMAL];
  }
  XChangeProperty(FDpy, X.Id, FAtoms[aNET_WM_WINDOW_TYPE], XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&Type), 1);
  if (FIm && !X.OverrideRedirect) {
    X.Ic = XCreateIC(FIm, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, X.Id, XNFocusWindow,
                     X.Id, nullptr);
    long Extra = 0;
    if (X.Ic && !XGetICValues(X.Ic, XNFilterEvents, &Extra, nullptr) && Extra)
      XSelectInput(FDpy, X.Id, A.event_mask | Extra);
  }
}

void TX11Display::WindowChanged(TWindow& W) {
  if (W.IsChild() || W.ThreadId != ThreadId) return;
  auto It = FWins.find(W.Handle);
  if (!W.Visible() || W.Rect.IsEmpty()) {
    if (It != FWins.end() && It->second.MapRequested) {
      // Withdrawn, not only unmapped: a window the manager iconified is
      // unmapped already and would stay on its task list.
      if (It->second.OverrideRedirect) XUnmapWindow(FDpy, It->second.Id);
      else XWithdrawWindow(FDpy, It->second.Id, FScreen);
      It->second.MapRequested = It->second.Mapped = It->second.FocusOnMap = false;
      XFlush(FDpy);
    }
    return;
  }
  if (It == FWins.end()) {
    It = FWins.emplace(W.Handle, TXWin()).first;
    Create(W, It->second);
  }
  TXWin& X = It->second;
  if (W.Rect != X.Configured) {
    X.Configured = W.Rect;
    X.ConfigureSerial = NextRequest(FDpy);
    XMoveResizeWindow(FDpy, X.Id, W.Rect.Left, W.Rect.Top, unsigned(W.Rect.Width()), unsigned(W.Rect.Height()));
    X.Dirty.assign(1, TRect(0, 0, W.Rect.Width(), W.Rect.Height()));
  }
  if (!X.OverrideRedirect && W.Text != X.Title) {
    X.Title = W.Text;
    XChangeProperty(FDpy, X.Id, FAtoms[aNET_WM_NAME], FAtoms[aUTF8_STRING], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(W.Text.data()), int(W.Text.size()));
    std::string L1 = Utf8ToLatin1(W.Text);
    XStoreName(FDpy, X.Id, L1.c_str());
  }
  // The window region shapes the X window (bounding and input shape alike).
  if (W.ShapeVersion != X.ShapeVersion) {
    X.ShapeVersion = W.ShapeVersion;
    int EventBase = 0, ErrorBase = 0;
    if (XShapeQueryExtension(FDpy, &EventBase, &ErrorBase)) {
      if (!W.Shape) {
        XShapeCombineMask(FDpy, X.Id, ShapeBounding, 0, 0, None, ShapeSet);
      } else {
        std::vector<XRectangle> Rects;
        W.Shape->ForEachRect([&](Integer Y1, Integer Y2, Integer X1, Integer X2) {
          XRectangle R;
          R.x = short(std::clamp<Integer>(X1, -32768, 32767));
          R.y = short(std::clamp<Integer>(Y1, -32768, 32767));
          R.width = (unsigned short)std::clamp<Integer>(X2 - X1, 0, 65535);
          R.height = (unsigned short)std::clamp<Integer>(Y2 - Y1, 0, 65535);
          Rects.push_back(R);
        });
        XShapeCombineRectangles(FDpy, X.Id, ShapeBounding, 0, 0, Rects.empty() ? nullptr : Rects.data(),
                                int(Rects.size()), ShapeSet, YXBanded);
      }
    }
  }
  // A layered window's opacity goes to the compositing manager; an opaque
  // window carries no opacity at all.
  unsigned Opacity = 255;
  if (W.ExStyle & WS_EX_LAYERED)
    if (auto P = W.Props.find("#opacity"); P != W.Props.end()) Opacity = unsigned(std::min<NativeUInt>(P->second, 255));
  if (Opacity != X.Opacity) {
    X.Opacity = Opacity;
    if (Opacity == 255) {
      XDeleteProperty(FDpy, X.Id, FAtoms[aNET_WM_WINDOW_OPACITY]);
    } else {
      unsigned long Value = 0x01010101ul * Opacity;  // 0xFFFFFFFF is fully opaque
      XChangeProperty(FDpy, X.Id, FAtoms[aNET_WM_WINDOW_OPACITY], XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&Value), 1);
    }
  }
  const DWORD State = X.OverrideRedirect ? 0 : W.Style & (WS_MINIMIZE | WS_MAXIMIZE);
  if (!X.MapRequested) {
    // A window shown minimised or maximised starts so: the manager reads
    // the initial state and _NET_WM_STATE when it maps the window.
    XWMHints* Hints = XGetWMHints(FDpy, X.Id);
    XWMHints Own{};
    XWMHints& H = Hints ? *Hints : Own;
    H.flags |= StateHint;
    H.initial_state = (State & WS_MINIMIZE) ? IconicState : NormalState;
    XSetWMHints(FDpy, X.Id, &H);
    if (Hints) XFree(Hints);
    if (State & WS_MAXIMIZE) {
      Atom Max[2] = {FAtoms[aNET_WM_STATE_MAXIMIZED_VERT], FAtoms[aNET_WM_STATE_MAXIMIZED_HORZ]};
      XChangeProperty(FDpy, X.Id, FAtoms[aNET_WM_STATE], XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(Max), 2);
    }
    X.State = State;
    XSizeHints Size{};
    Size.flags = USPosition | USSize;
    Size.x = W.Rect.Left;
    Size.y = W.Rect.Top;
    Size.width = W.Rect.Width();
    Size.height = W.Rect.Height();
    XSetWMNormalHints(FDpy, X.Id, &Size);
    X.MapRequested = true;
    XMapRaised(FDpy, X.Id);
    X.Dirty.assign(1, TRect(0, 0, W.Rect.Width(), W.Rect.Height()));
  } else if (State != X.State) {
    RequestWindowState(X, State);
  }
  XFlush(FDpy);
}

void TX11Display::RequestWindowState(TXWin& X, DWORD State) {
  const DWORD Was = X.State;
  X.State = State;
  if ((State & WS_MAXIMIZE) != (Was & WS_MAXIMIZE)) {
    // _NET_WM_STATE to the root window: add (1) or remove (0) both
    // maximised states, from an application (source 1).
    XEvent E{};
    E.xclient.type = ClientMessage;
    E.xclient.window = X.Id;
    E.xclient.message_type = FAtoms[aNET_WM_STATE];
    E.xclient.format = 32;
    E.xclient.data.l[0] = (State & WS_MAXIMIZE) ? 1 : 0;
    E.xclient.data.l[1] = long(FAtoms[aNET_WM_STATE_MAXIMIZED_VERT]);
    E.xclient.data.l[2] = long(FAtoms[aNET_WM_STATE_MAXIMIZED_HORZ]);
    E.xclient.data.l[3] = 1;
    XSendEvent(FDpy, FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
  }
  if ((State & WS_MINIMIZE) && !(Was & WS_MINIMIZE)) {
    XIconifyWindow(FDpy, X.Id, FScreen);
  } else if (!(State & WS_MINIMIZE) && (Was & WS_MINIMIZE)) {
    // Mapping an iconic window restores it.
    XMapRaised(FDpy, X.Id);
  }
}

void TX11Display::WindowGone(HWND Wnd) {
  auto It = FWins.find(Wnd);
  if (It == FWins.end()) return;
  if (FGrab == It->second.Id) {
    XUngrabPointer(FDpy, CurrentTime);
    FGrab = 0;
  }
  if (It->second.Ic) XDestroyIC(It->second.Ic);
  XDestroyWindow(FDpy, It->second.Id);
  FByX.erase(It->second.Id);
  FWins.erase(It);
  XFlush(FDpy);
}

void TX11Display::Damaged(HWND Root, const TRect& R) {
  auto It = FWins.find(Root);
  if (It == FWins.end()) return;
  auto& D = It->second.Dirty;
  D.push_back(R);
  if (D.size() > 32) {
    TRect U = D.front();
    for (const TRect& Q : D) UnionRect(U, U, Q);
    D.assign(1, U);
  }
}

bool TX11Display::CaptureRoot(TBitmap& Target) {
  Flush();
  XWindowAttributes A;
  if (!XGetWindowAttributes(FDpy, FRoot, &A) || A.width <= 0 || A.height <= 0) return false;
  XImage* Img = XGetImage(FDpy, FRoot, 0, 0, unsigned(A.width), unsigned(A.height), AllPlanes, ZPixmap);
  if (!Img) return false;
  Target.SetPixelFormat(pf24bit);
  Target.SetSize(A.width, A.height);
  uint32_t* Px = Target.BeginWrite();
  for (int Y = 0; Px && Y < A.height; ++Y)
    for (int X = 0; X < A.width; ++X)
      Px[size_t(Y) * size_t(A.width) + size_t(X)] = 0xFF000000u | uint32_t(XGetPixel(Img, X, Y) & 0xFFFFFF);
  XDestroyImage(Img);
  return Px != nullptr;
}

void TX11Display::Activated(HWND Wnd) {
  if (FInFocusEvent || !Wnd) return;
  auto It = FWins.find(Wnd);
  if (It == FWins.end() || It->second.OverrideRedirect) return;
  TXWin& X = It->second;
  XRaiseWindow(FDpy, X.Id);
  if (X.MapRequested) {
    // Without a window manager the window is viewable at once; with one, it
    // is once the manager maps it, and the focus follows on MapNotify.
    XSetInputFocus(FDpy, X.Id, RevertToParent, CurrentTime);
  }
  X.FocusOnMap = !X.Mapped;
  XFlush(FDpy);
}

void TX11Display::CaptureChanged(HWND Wnd) {
  if (Wnd) {
    ::Window Id = WindowOf(RootOf(Wnd));
    if (!Id) return;
    const unsigned Mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    if (XGrabPointer(FDpy, Id, True, Mask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) == GrabSuccess)
      FGrab = Id;
  } else if (FGrab) {
    XUngrabPointer(FDpy, CurrentTime);
    FGrab = 0;
  }
  XFlush(FDpy);
}

void TX11Display::CursorChanged(HCURSOR Cursor) {
  auto It = FCursors.find(Cursor);
  if (It == FCursors.end()) {
    ::Cursor C;
    if (Integer(Cursor) == 0x7F00 + 1) {  // crNone: an empty cursor
      char Bits = 0;
      Pixmap P = XCreateBitmapFromData(FDpy, FRoot, &Bits, 1, 1);
      XColor Black{};
      C = XCreatePixmapCursor(FDpy, P, P, &Black, &Black, 0, 0);
      XFreePixmap(FDpy, P);
    } else {
      C = XCreateFontCursor(FDpy, CursorShapeOf(Cursor));
    }
    It = FCursors.emplace(Cursor, C).first;
  }
  if (FCursor == It->second) return;
  FCursor = It->second;
  for (auto& [H, X] : FWins) XDefineCursor(FDpy, X.Id, FCursor);
}

void TX11Display::SyncModifiers(unsigned State) {
  const Byte* K = AsyncKeyState();
  SyncAsyncKey(VK_SHIFT, State & ShiftMask, K[VK_SHIFT] & 1);
  SyncAsyncKey(VK_CONTROL, State & ControlMask, K[VK_CONTROL] & 1);
  SyncAsyncKey(VK_MENU, State & Mod1Mask, K[VK_MENU] & 1);
  SyncAsyncKey(VK_CAPITAL, K[VK_CAPITAL] & 0x80, State & LockMask);
}

void TX11Display::Pump() {
  while (XPending(FDpy)) {
    XEvent E;
    XNextEvent(FDpy, &E);
    Handle(E);
  }
  if (FFocusCheck) CheckFocusLeft();
  Flush();
  XFlush(FDpy);
}

void TX11Display::Wait(Integer Ms) {
  if (XEventsQueued(FDpy, QueuedAlready) > 0) return;
  pollfd P[2] = {{ConnectionNumber(FDpy), POLLIN, 0}, {FWakeFd, POLLIN, 0}};
  poll(P, 2, std::max(0, Ms));
  if (P[1].revents & POLLIN) {
    eventfd_t V;
    eventfd_read(FWakeFd, &V);
  }
}

void TX11Display::Flush() {
  for (auto& [H, X] : FWins) {
    if (X.Dirty.empty() || !X.Mapped) continue;
    PWindow W = Find(H);
    if (!W || !W->BackBuffer || W->BackBuffer->Empty()) {
      X.Dirty.clear();
      continue;
    }
    TPixmap P = W->BackBuffer->Pixels();
    XImage* Img = XCreateImage(FDpy, FVisual, unsigned(FDepth), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<uint32_t*>(P.Bits)), unsigned(P.Width),
                               unsigned(P.Height), 32, P.Stride * 4);
    if (!Img) continue;
    // The pixels are 32-bit words in the machine's order; Xlib converts to the server's.
    const uint32_t One = 1;
    Img->byte_order = *reinterpret_cast<const unsigned char*>(&One) ? LSBFirst : MSBFirst;
    const TRect All(0, 0, P.Width, P.Height);
    for (const TRect& D : X.Dirty) {
      TRect R;
      if (!IntersectRect(R, D, All)) continue;
      XPutImage(FDpy, X.Id, FGc, Img, R.Left, R.Top, R.Left, R.Top, unsigned(R.Width()), unsigned(R.Height()));
    }
    Img->data = nullptr;  // the back buffer keeps its memory
    XDestroyImage(Img);
    X.Dirty.clear();
  }
}

void TX11Display::Handle(XEvent& E) {
  if (E.type == KeyPress || E.type == KeyRelease) {
    if (XFilterEvent(&E, 0)) return;  // taken by the input method
  }
  if (E.type == MappingNotify) {
    XRefreshKeyboardMapping(&E.xmapping);
    return;
  }
  if (E.type == SelectionRequest) {
    ServeSelection(E.xselectionrequest);
    return;
  }
  if (E.type == SelectionClear) {
    if (E.xselectionclear.selection == FAtoms[aCLIPBOARD] && FClipOwned) {
      FClipOwned = false;
      ClipboardLost();
    }
    return;
  }
  if (E.type == KeyPress && E.xkey.window == FRoot) {
    // A hot key grabbed on the root window.
    const KeySym Base = XkbKeycodeToKeysym(FDpy, KeyCode(E.xkey.keycode), 0, 0);
    UINT Mods = 0;
    if (E.xkey.state & ControlMask) Mods |= MOD_CONTROL;
    if (E.xkey.state & ShiftMask) Mods |= MOD_SHIFT;
    if (E.xkey.state & Mod1Mask) Mods |= MOD_ALT;
    if (E.xkey.state & Mod4Mask) Mods |= MOD_WIN;
    HotKeyPressed(Mods, UINT(VirtualKeyOf(Base, Base)));
    return;
  }
  HWND Wnd = HwndOf(E.xany.window);
  if (!Wnd) return;
  TXWin& X = FWins[Wnd];
  switch (E.type) {
    case Expose: Damaged(Wnd, Bounds(E.xexpose.x, E.xexpose.y, E.xexpose.width, E.xexpose.height)); break;
    case ConfigureNotify: HandleConfigure(E.xconfigure, Wnd, X); break;
    case MapNotify:
      X.Mapped = true;
      X.Dirty.assign(1, TRect(0, 0, X.Configured.Width(), X.Configured.Height()));
      if (X.FocusOnMap) {
        X.FocusOnMap = false;
        XSetInputFocus(FDpy, X.Id, RevertToParent, CurrentTime);
      }
      break;
    case UnmapNotify: X.Mapped = false; break;
    case PropertyNotify:
      if (E.xproperty.atom == FAtoms[aNET_WM_STATE]) HandleWindowState(Wnd, X);
      break;
    case ClientMessage:
      if (Atom(E.xclient.message_type) == FAtoms[aWM_PROTOCOLS]) {
        Atom A = Atom(E.xclient.data.l[0]);
        if (A == FAtoms[aWM_DELETE_WINDOW]) {
          // A close request, as from the window's own close box; a window
          // disabled under a modal one does not take it.
          if (IsWindowEnabled(Wnd)) PostMessage(Wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (A == FAtoms[aNET_WM_PING]) {
          XEvent R = E;
          R.xclient.window = FRoot;
          XSendEvent(FDpy, FRoot, False, SubstructureNotifyMask | SubstructureRedirectMask, &R);
        }
      }
      break;
    case ButtonPress: HandleButton(E.xbutton, Wnd, true); break;
    case ButtonRelease: HandleButton(E.xbutton, Wnd, false); break;
    case MotionNotify: {
      XEvent Next;
      while (XCheckTypedWindowEvent(FDpy, E.xmotion.window, MotionNotify, &Next)) E = Next;
      SyncModifiers(E.xmotion.state);
      SimulateMouseMove(TPoint(E.xmotion.x_root, E.xmotion.y_root));
      break;
    }
    case EnterNotify:
      if (E.xcrossing.mode == NotifyNormal) SimulateMouseMove(TPoint(E.xcrossing.x_root, E.xcrossing.y_root));
      break;
    case LeaveNotify:
      if (E.xcrossing.mode == NotifyNormal && E.xcrossing.detail != NotifyInferior && !GetCapture()) {
        // The pointer is over another application's window or the desktop.
        SetCursorPosInternal(TPoint(E.xcrossing.x_root, E.xcrossing.y_root));
        MouseLeftDisplay();
      }
      break;
    case KeyPress:
    case KeyRelease: HandleKey(E.xkey, Wnd, X); break;
    case FocusIn:
      if (E.xfocus.mode == NotifyGrab || E.xfocus.mode == NotifyUngrab || E.xfocus.detail == NotifyPointer) break;
      if (X.Ic) XSetICFocus(X.Ic);
      HandleFocusIn(Wnd, X);
      break;
    case FocusOut:
      if (E.xfocus.mode == NotifyGrab || E.xfocus.mode == NotifyUngrab || E.xfocus.detail == NotifyPointer ||
          E.xfocus.detail == NotifyInferior)
        break;
      if (X.Ic) XUnsetICFocus(X.Ic);
      FFocusCheck = true;
      break;
    default: break;
  }
}

void TX11Display::HandleConfigure(XConfigureEvent& E, HWND Wnd, TXWin& X) {
  // Only the latest size matters; one that answers a request older than our
  // last one is stale.
  XEvent Next;
  while (XCheckTypedWindowEvent(FDpy, E.window, ConfigureNotify, &Next)) E = Next.xconfigure;
  if (!E.send_event && E.serial < X.ConfigureSerial) return;
  int X0 = E.x, Y0 = E.y;
  if (!E.send_event) {
    ::Window Child;
    XTranslateCoordinates(FDpy, E.window, FRoot, 0, 0, &X0, &Y0, &Child);
  }
  TRect R = Bounds(X0, Y0, E.width, E.height);
  X.Configured = R;
  PWindow W = Find(Wnd);
  if (!W || W->Rect == R) return;
  // The window manager moved or sized the window: the form hears it as
  // WM_MOVE / WM_SIZE.
  SetWindowPos(Wnd, 0, R.Left, R.Top, R.Width(), R.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TX11Display::HandleWindowState(HWND Wnd, TXWin& X) {
  // The window manager minimised, maximised or restored the window: the
  // window hears it as the system command a caption button gives, so a form
  // keeps its WindowState in step with the screen.
  if (X.OverrideRedirect) return;
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  bool Hidden = false, MaxVert = false, MaxHorz = false;
  if (XGetWindowProperty(FDpy, X.Id, FAtoms[aNET_WM_STATE], 0, 64, False, XA_ATOM, &Type, &Format, &Count,
                         &After, &Data) == Success &&
      Data && Type == XA_ATOM && Format == 32) {
    const Atom* States = reinterpret_cast<const Atom*>(Data);
    for (unsigned long I = 0; I < Count; ++I) {
      Hidden |= States[I] == FAtoms[aNET_WM_STATE_HIDDEN];
      MaxVert |= States[I] == FAtoms[aNET_WM_STATE_MAXIMIZED_VERT];
      MaxHorz |= States[I] == FAtoms[aNET_WM_STATE_MAXIMIZED_HORZ];
    }
  }
  if (Data) XFree(Data);
  PWindow W = Find(Wnd);
  if (!W) return;
  // What the manager shows needs no request back to it.
  X.State = (Hidden ? WS_MINIMIZE : 0) | (MaxVert && MaxHorz ? WS_MAXIMIZE : 0);
  const DWORD Now = W->Style & (WS_MINIMIZE | WS_MAXIMIZE);
  const DWORD Shown = Hidden ? WS_MINIMIZE : (MaxVert && MaxHorz) ? WS_MAXIMIZE : 0;
  if (Now == Shown) return;
  SendMessage(Wnd, WM_SYSCOMMAND, Shown == WS_MINIMIZE ? SC_MINIMIZE : Shown == WS_MAXIMIZE ? SC_MAXIMIZE : SC_RESTORE,
              0);
}

void TX11Display::HandleFocusIn(HWND Wnd, TXWin& X) {
  FFocusCheck = false;
  if (GetActiveWindow() == Wnd || !IsWindowEnabled(Wnd)) return;
  // Handlers may destroy the window (and X with it): X is not used below.
  HWND Saved = X.SavedFocus;
  X.SavedFocus = 0;
  FInFocusEvent = true;
  SetActiveWindow(Wnd);
  if (Saved && IsWindow(Saved) && IsChild(Wnd, Saved) && IsWindowVisible(Saved) && IsWindowEnabled(Saved))
    SetFocus(Saved);
  FInFocusEvent = false;
}

void TX11Display::CheckFocusLeft() {
  FFocusCheck = false;
  ::Window F = 0;
  int Revert;
  XGetInputFocus(FDpy, &F, &Revert);
  if (HwndOf(F)) return;
  for (auto& [H, X] : FWins)
    if (X.FocusOnMap && X.MapRequested) return;  // the focus comes to one of ours once it maps
  HWND Active = GetActiveWindow();
  auto It = FWins.find(Active);
  if (It == FWins.end()) return;
  // Another application has the keyboard: the window is deactivated, and its
  // focus comes back with it.
  It->second.SavedFocus = GetFocus();
  FInFocusEvent = true;
  SetActiveWindow(0);
  FInFocusEvent = false;
}

void TX11Display::HandleButton(XButtonEvent& E, HWND Wnd, bool Down) {
  SyncModifiers(E.state);
  const TPoint P(E.x_root, E.y_root);
  if (E.button == 4 || E.button == 5) {
    if (Down) SimulateMouseWheel(P, E.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA);
    return;
  }
  if (E.button < 1 || E.button > 3) return;
  const TSimButton B = E.button == 1 ? TSimButton::Left : E.button == 2 ? TSimButton::Middle : TSimButton::Right;
  if (Down && !GetCapture()) {
    // The window the server found under the pointer is on top here too.
    HWND Under = WindowFromPoint(P);
    if (RootOf(Under) != Wnd) {
      PWindow W = Find(Wnd);
      if (W && W->Rect.Contains(P))
        SetWindowPos(Wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    if (E.button == 1 && StartWindowManagerDrag(Wnd, E)) return;
  }
  if (Down)
    SimulateMouseDown(P, B);
  else
    SimulateMouseUp(P, B);
}

bool TX11Display::StartWindowManagerDrag(HWND Wnd, const XButtonEvent& E) {
  if (!FMoveResize || WindowFromPoint(TPoint(E.x_root, E.y_root)) != Wnd) return false;
  const LRESULT Hit = SendMessage(Wnd, WM_NCHITTEST, 0, PointToLParam(TPoint(E.x_root, E.y_root)));
  long Dir;
  switch (Hit) {
    case HTCAPTION: Dir = 8; break;
    case HTTOPLEFT: Dir = 0; break;
    case HTTOP: Dir = 1; break;
    case HTTOPRIGHT: Dir = 2; break;
    case HTRIGHT: Dir = 3; break;
    case HTBOTTOMRIGHT: Dir = 4; break;
    case HTBOTTOM: Dir = 5; break;
    case HTBOTTOMLEFT: Dir = 6; break;
    case HTLEFT: Dir = 7; break;
    default: return false;
  }
  if (GetActiveWindow() != Wnd && IsWindowEnabled(Wnd)) SetActiveWindow(Wnd);
  // The manager moves or sizes the window with the pointer; the results come
  // back as ConfigureNotify.
  XUngrabPointer(FDpy, E.time);
  XEvent M{};
  M.xclient.type = ClientMessage;
  M.xclient.window = E.window;
  M.xclient.message_type = FAtoms[aNET_WM_MOVERESIZE];
  M.xclient.format = 32;
  M.xclient.data.l[0] = E.x_root;
  M.xclient.data.l[1] = E.y_root;
  M.xclient.data.l[2] = Dir;
  M.xclient.data.l[3] = 1;
  M.xclient.data.l[4] = 1;
  XSendEvent(FDpy, FRoot, False, SubstructureNotifyMask | SubstructureRedirectMask, &M);
  XFlush(FDpy);
  return true;
}

namespace {
bool GGrabRefused = false;
int NoteGrabRefused(::Display*, XErrorEvent* E) {
  if (E->error_code == BadAccess) GGrabRefused = true;
  return 0;
}

KeySym KeysymOfVirtualKey(UINT VK) {
  if (VK >= 'A' && VK <= 'Z') return XK_a + (VK - 'A');
  if (VK >= '0' && VK <= '9') return XK_0 + (VK - '0');
  if (VK >= UINT(VK_F1) && VK <= UINT(VK_F1) + 23) return XK_F1 + (VK - UINT(VK_F1));
  if (VK >= UINT(VK_NUMPAD0) && VK <= UINT(VK_NUMPAD0) + 9) return XK_KP_0 + (VK - UINT(VK_NUMPAD0));
  for (const auto& M : KeyMap)
    if (UINT(M.VK) == VK) return M.Sym;
  return 0;
}
}  // namespace

void TX11Display::ReadMonitors() {
  Monitors.clear();
  int Ev = 0, Err = 0, Major = 0, Minor = 0;
  if (!XRRQueryExtension(FDpy, &Ev, &Err) || !XRRQueryVersion(FDpy, &Major, &Minor) ||
      Major * 100 + Minor < 105)
    return;
  int N = 0;
  XRRMonitorInfo* M = XRRGetMonitors(FDpy, FRoot, True, &N);
  if (!M) return;
  for (int I = 0; I < N; ++I) {
    TMonitorArea A;
    A.Bounds = Bounds(M[I].x, M[I].y, M[I].width, M[I].height);
    // The desktop's work area (panels and docks left out) on this monitor.
    if (!IntersectRect(A.WorkArea, A.Bounds, WorkBounds)) A.WorkArea = A.Bounds;
    if (M[I].primary)
      Monitors.insert(Monitors.begin(), A);
    else
      Monitors.push_back(A);
  }
  XRRFreeMonitors(M);
}

bool TX11Display::GrabHotKey(UINT Modifiers, UINT VirtKey, bool Grab) {
  const KeySym Sym = KeysymOfVirtualKey(VirtKey);
  const KeyCode Code = Sym ? XKeysymToKeycode(FDpy, Sym) : 0;
  if (!Code) return !Grab;
  unsigned Mask = 0;
  if (Modifiers & MOD_CONTROL) Mask |= ControlMask;
  if (Modifiers & MOD_SHIFT) Mask |= ShiftMask;
  if (Modifiers & MOD_ALT) Mask |= Mod1Mask;
  if (Modifiers & MOD_WIN) Mask |= Mod4Mask;
  // Caps Lock and Num Lock must not keep the key from working.
  const unsigned Locks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
  if (!Grab) {
    for (unsigned L : Locks) XUngrabKey(FDpy, Code, Mask | L, FRoot);
    XFlush(FDpy);
    return true;
  }
  XSync(FDpy, False);
  GGrabRefused = false;
  XSetErrorHandler(&NoteGrabRefused);
  for (unsigned L : Locks) XGrabKey(FDpy, Code, Mask | L, FRoot, False, GrabModeAsync, GrabModeAsync);
  XSync(FDpy, False);
  XSetErrorHandler(&IgnoreXError);
  if (GGrabRefused) {
    // Some of the lock variants may have been granted: give them back.
    for (unsigned L : Locks) XUngrabKey(FDpy, Code, Mask | L, FRoot);
    XSync(FDpy, False);
    return false;
  }
  return true;
}

void TX11Display::HandleKey(XKeyEvent& E, HWND Wnd, TXWin& X) {
  const bool Down = E.type == KeyPress;
  KeySym Sym = 0;
  String Text;
  if (Down && X.Ic) {
    char Buf[64];
    Status St = 0;
    int N = Xutf8LookupString(X.Ic, &E, Buf, sizeof(Buf), &Sym, &St);
    if (St == XBufferOverflow) {
      std::string Big(size_t(N), '\0');
      N = Xutf8LookupString(X.Ic, &E, Big.data(), N, &Sym, &St);
      Text.assign(Big.data(), size_t(std::max(0, N)));
    } else if (St == XLookupChars || St == XLookupBoth) {
      Text.assign(Buf, size_t(std::max(0, N)));
    }
    if (St == XLookupChars) Sym = 0;
  } else {
    char Buf[16];
    XLookupString(&E, Buf, sizeof(Buf), &Sym, nullptr);
    if (Down) Text = KeysymText(Sym, E.state);
  }
  const KeySym Base = XkbKeycodeToKeysym(FDpy, KeyCode(E.keycode), 0, 0);
  Integer VK = VirtualKeyOf(Sym ? Sym : Base, Base);
  // Delete types no character on the platform.
  if (VK == VK_DELETE || Text == "\x7F") Text.clear();
  if (!VK) {
    if (Text.empty()) return;
    VK = VK_PACKET_KEY;
  }
  SyncModifiers(E.state);
  DisplayKey(VK, Down, Text);
}

// ---------------------------------------------------------------------------
// Clipboard: the CLIPBOARD selection carries CF_TEXT (UTF-8) both ways. Texts
// from other applications may come in pieces (INCR); ours go in one piece of
// up to the server's largest request (16 MB with BIG-REQUESTS).
// ---------------------------------------------------------------------------
// The registered formats in the platform's own clipboard store.
std::vector<UINT> StoredRegisteredFormats() {
  std::vector<UINT> R;
  for (UINT F = EnumClipboardFormats(0); F; F = EnumClipboardFormats(F))
    if (F >= 0xC000) R.push_back(F);
  return R;
}

void TX11Display::ClipboardChanged() {
  std::string T;
  if (StoredText(T) || StoreHasBitmap() || !StoredRegisteredFormats().empty()) {
    XSetSelectionOwner(FDpy, FAtoms[aCLIPBOARD], FClipWin, CurrentTime);
    FClipOwned = XGetSelectionOwner(FDpy, FAtoms[aCLIPBOARD]) == FClipWin;
  } else {
    if (XGetSelectionOwner(FDpy, FAtoms[aCLIPBOARD]) == FClipWin)
      XSetSelectionOwner(FDpy, FAtoms[aCLIPBOARD], 0, CurrentTime);
    FClipOwned = false;
  }
  XFlush(FDpy);
}

void TX11Display::ServeSelection(XSelectionRequestEvent& R) {
  XEvent Reply{};
  XSelectionEvent& S = Reply.xselection;
  S.type = SelectionNotify;
  S.requestor = R.requestor;
  S.selection = R.selection;
  S.target = R.target;
  S.time = R.time;
  S.property = 0;
  const Atom Prop = R.property ? R.property : R.target;
  std::string T;
  const bool HasText = FClipOwned && StoredText(T);
  // A bitmap goes as a PNG file, the picture target other programs read.
  const bool HasBitmap = FClipOwned && StoreHasBitmap();
  // Registered formats go as targets of their own names, their bytes as they are.
  std::vector<std::pair<Atom, UINT>> Registered;
  if (FClipOwned)
    for (UINT F : StoredRegisteredFormats())
      Registered.emplace_back(XInternAtom(FDpy, GetClipboardFormatName(F).c_str(), False), F);
  if (R.selection == FAtoms[aCLIPBOARD] && (HasText || HasBitmap || !Registered.empty())) {
    // Larger texts would need incremental transfers, which are not offered.
    const size_t Max = size_t(std::max(XExtendedMaxRequestSize(FDpy), XMaxRequestSize(FDpy))) * 4 - 256;
    auto Own = std::find_if(Registered.begin(), Registered.end(), [&R](const auto& P) { return P.first == R.target; });
    std::string Bytes;
    if (R.target == FAtoms[aTARGETS]) {
      std::vector<Atom> Targets{FAtoms[aTARGETS]};
      if (HasText) Targets.insert(Targets.end(), {FAtoms[aUTF8_STRING], XA_STRING, FAtoms[aTEXT]});
      if (HasBitmap) Targets.push_back(FAtoms[aIMAGE_PNG]);
      for (const auto& P : Registered) Targets.push_back(P.first);
      XChangeProperty(FDpy, R.requestor, Prop, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(Targets.data()), int(Targets.size()));
      S.property = Prop;
    } else if (Own != Registered.end()) {
      FReadingStore = true;
      const bool Got = GetClipboardData(Own->second, Bytes);
      FReadingStore = false;
      if (Got && Bytes.size() <= Max) {
        XChangeProperty(FDpy, R.requestor, Prop, R.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Bytes.data()), int(Bytes.size()));
        S.property = Prop;
      }
    } else if (HasBitmap && R.target == FAtoms[aIMAGE_PNG]) {
      if (StoredBitmapAsPng(Bytes) && Bytes.size() <= Max) {
        XChangeProperty(FDpy, R.requestor, Prop, FAtoms[aIMAGE_PNG], 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Bytes.data()), int(Bytes.size()));
        S.property = Prop;
      }
    } else if (HasText && (R.target == FAtoms[aUTF8_STRING] || R.target == FAtoms[aTEXT]) && T.size() <= Max) {
      XChangeProperty(FDpy, R.requestor, Prop, FAtoms[aUTF8_STRING], 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(T.data()), int(T.size()));
      S.property = Prop;
    } else if (HasText && R.target == XA_STRING && T.size() <= Max) {
      std::string L = Utf8ToLatin1(T);
      XChangeProperty(FDpy, R.requestor, Prop, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(L.data()), int(L.size()));
      S.property = Prop;
    }
  }
  XSendEvent(FDpy, R.requestor, False, 0, &Reply);
  XFlush(FDpy);
}

// How long another client may take to answer one step of a clipboard
// transfer; generous, since a loaded machine can stall a peer for seconds.
constexpr Integer ClipboardWaitMs = 10000;

bool TX11Display::WaitForEvent(::Window W, int Type, XEvent& E, Integer Ms) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  for (;;) {
    if (XCheckTypedWindowEvent(FDpy, W, Type, &E)) return true;
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(End - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return false;
    pollfd P{ConnectionNumber(FDpy), POLLIN, 0};
    poll(&P, 1, int(std::min<long long>(Left.count(), 50)));
    XEventsQueued(FDpy, QueuedAfterReading);
  }
}

Atom TX11Display::ReadIncrementally(std::string& Text) {
  // Deleting the INCR property (done by the read) asks the owner for the
  // first piece; each piece is a new value of the property, which we delete
  // in turn; an empty piece ends the transfer. What was queued before the
  // deletion is stale.
  XEvent Stale;
  while (XCheckTypedWindowEvent(FDpy, FClipWin, PropertyNotify, &Stale)) {
  }
  Text.clear();
  Atom Type = 0;
  for (;;) {
    XEvent E;
    do {
      if (!WaitForEvent(FClipWin, PropertyNotify, E, ClipboardWaitMs))
        throw EOSError("The application that owns the clipboard stopped sending its text");
    } while (E.xproperty.atom != FAtoms[aKX_TRANSFER] || E.xproperty.state != PropertyNewValue);
    Atom PieceType = 0;
    int Format = 0;
    unsigned long N = 0, After = 0;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(FDpy, FClipWin, FAtoms[aKX_TRANSFER], 0, LONG_MAX / 4, True, AnyPropertyType,
                           &PieceType, &Format, &N, &After, &Data) != Success)
      throw EOSError("The clipboard text could not be read");
    const bool Last = !Data || N == 0;
    if (Data && Format == 8) Text.append(reinterpret_cast<char*>(Data), N);
    if (Data) XFree(Data);
    if (PieceType) Type = PieceType;
    if (Last) return Type;
  }
}

bool TX11Display::StoredText(std::string& Text) {
  FReadingStore = true;
  const bool Has = GetClipboardData(CF_TEXT, Text);
  FReadingStore = false;
  return Has;
}

bool TX11Display::StoreHasBitmap() {
  std::string B;
  FReadingStore = true;
  const bool Has = GetClipboardData(CF_BITMAP, B);
  FReadingStore = false;
  return Has && !B.empty();
}

bool TX11Display::StoredBitmapAsPng(std::string& Png) {
  std::string B;
  FReadingStore = true;
  const bool Has = GetClipboardData(CF_BITMAP, B);
  FReadingStore = false;
  if (!Has) return false;
  try {
    TBitmap Picture;
    TStringStream In(B);
    Picture.LoadFromStream(&In);
    TStringStream Out;
    Picture.SaveToPNGStream(&Out);
    Png = Out.DataString();
    return true;
  } catch (Exception&) {
    return false;  // refused: the requestor hears that there is no such picture
  }
}

bool TX11Display::ForeignClipboard() {
  if (FReadingStore) return false;
  const ::Window Owner = XGetSelectionOwner(FDpy, FAtoms[aCLIPBOARD]);
  if (FClipOwned) {
    if (Owner == FClipWin) return false;
    // Taken by another application; its SelectionClear is still on the way.
    FClipOwned = false;
    ClipboardLost();
  }
  return Owner != 0;
}

bool TX11Display::ConvertClipboard(Atom Target, std::string& Bytes, Atom& Type) {
  XDeleteProperty(FDpy, FClipWin, FAtoms[aKX_TRANSFER]);
  XConvertSelection(FDpy, FAtoms[aCLIPBOARD], Target, FAtoms[aKX_TRANSFER], FClipWin, CurrentTime);
  XFlush(FDpy);
  XEvent E;
  if (!WaitForEvent(FClipWin, SelectionNotify, E, ClipboardWaitMs))
    throw EOSError("The application that owns the clipboard did not answer in time");
  if (!E.xselection.property) return false;  // not offered in this form
  int Format = 0;
  unsigned long N = 0, After = 0;
  unsigned char* Data = nullptr;
  Type = 0;
  if (XGetWindowProperty(FDpy, FClipWin, FAtoms[aKX_TRANSFER], 0, LONG_MAX / 4, True, AnyPropertyType, &Type,
                         &Format, &N, &After, &Data) != Success)
    return false;
  Bytes.clear();
  if (Data && Format == 8) Bytes.assign(reinterpret_cast<char*>(Data), N);
  if (Data) XFree(Data);
  if (Type == FAtoms[aINCR]) Type = ReadIncrementally(Bytes);
  return true;
}

bool TX11Display::ReadClipboardFormat(const String& Name, std::string& Data) {
  if (!ForeignClipboard()) return false;
  Atom Type = 0;
  return ConvertClipboard(XInternAtom(FDpy, Name.c_str(), False), Data, Type);
}

bool TX11Display::ReadClipboardText(std::string& Text) {
  if (!ForeignClipboard()) return false;
  for (Atom Target : {FAtoms[aUTF8_STRING], Atom(XA_STRING)}) {
    std::string R;
    Atom Type = 0;
    if (!ConvertClipboard(Target, R, Type)) continue;
    Text = Type == XA_STRING ? Latin1ToUtf8(reinterpret_cast<const unsigned char*>(R.data()), R.size()) : R;
    return true;
  }
  return false;
}

}  // namespace

TDisplayHooks* Display() {
  TDisplayHooks* D = GDisplay.load();
  return D && D->ThreadId == GetCurrentThreadId() ? D : nullptr;
}

TDisplayHooks* AnyDisplay() { return GDisplay.load(); }

void SetDisplay(TDisplayHooks* Hooks) { GDisplay.store(Hooks); }

}  // namespace win

using namespace win;

bool StartDisplay(TDisplayMode Mode, const String& DisplayName) {
  if (Mode == TDisplayMode::Headless) {
    StopDisplay();
    return false;
  }
  if (TDisplayHooks* D = AnyDisplay()) {
    if (D->ThreadId != GetCurrentThreadId())
      throw EOSError("The X display is already in use by another thread");
    return true;
  }
  const char* Env = std::getenv("DISPLAY");
  const String Name = !DisplayName.empty() ? DisplayName : Env ? String(Env) : String();
  const bool Forced = Mode == TDisplayMode::X11;
  if (Name.empty()) {
    if (Forced) throw EOSError("Cannot open an X display: DISPLAY is not set");
    return false;
  }
  XInitThreads();
  ::Display* Dpy = XOpenDisplay(Name.c_str());
  if (!Dpy) {
    if (Forced) throw EOSError("Cannot open the X display \"" + Name + "\"");
    return false;
  }
  Visual* V = DefaultVisual(Dpy, DefaultScreen(Dpy));
  const int Depth = DefaultDepth(Dpy, DefaultScreen(Dpy));
  if (V->c_class != TrueColor || (Depth != 24 && Depth != 32) || V->red_mask != 0xFF0000 ||
      V->green_mask != 0xFF00 || V->blue_mask != 0xFF) {
    XCloseDisplay(Dpy);
    if (Forced) throw EOSError("The X display \"" + Name + "\" has no 24-bit TrueColor visual");
    return false;
  }
  auto* D = new TX11Display(Dpy);
  D->Start();
  SetDisplay(D);
  // Windows shown before the display started appear now.
  for (HWND H : GetTopLevelWindows()) {
    PWindow W = FindLocal(H);
    if (W && W->Visible()) {
      D->WindowChanged(*W);
      if (GetActiveWindow() == H) D->Activated(H);
    }
  }
  return true;
}

void StopDisplay() {
  TDisplayHooks* D = AnyDisplay();
  if (!D) return;
  if (D->ThreadId != GetCurrentThreadId()) throw EOSError("The X display belongs to another thread");
  SetDisplay(nullptr);
  delete D;
}

bool DisplayActive() { return AnyDisplay() != nullptr; }

namespace win {
bool DisplayMonitorAreas(std::vector<TMonitorArea>& Monitors) {
  auto* D = static_cast<TX11Display*>(AnyDisplay());
  if (!D || D->Monitors.empty()) return false;
  Monitors = D->Monitors;
  return true;
}

bool DisplayGrabHotKey(UINT Modifiers, UINT VirtKey, bool Grab) {
  auto* D = static_cast<TX11Display*>(Display());
  return D ? D->GrabHotKey(Modifiers, VirtKey, Grab) : true;
}
}  // namespace win

namespace win {
bool CaptureDisplayRoot(TBitmap& Target) {
  auto* D = static_cast<TX11Display*>(Display());
  return D && D->CaptureRoot(Target);
}
}  // namespace win

unsigned long DisplayWindowOf(HWND Wnd) {
  auto* D = static_cast<TX11Display*>(Display());
  return D ? D->WindowOf(Wnd) : 0;
}

}  // namespace vcl
