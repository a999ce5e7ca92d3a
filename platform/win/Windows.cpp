// The window table: classes, creation and destruction, window data,
// geometry, visibility, focus, activation and capture.
#include "win/Windows.h"

#include <algorithm>
#include <strings.h>
#include <unistd.h>

#include "Classes.Threads.h"
#include "win/Desktop.h"
#include "win/Windows.internal.h"

namespace vcl {
namespace win {

namespace {

// The registry behind each handle lookup here. Windows owns the records by handle, while TopLevels
// and a window's Children hold bare handles ordered front to back, so z-order is simply position
// in a vector. Lock is recursive because code that holds it calls Find, which takes it again.
struct TTable {
  std::recursive_mutex Lock;
  std::unordered_map<HWND, PWindow> Windows;
  std::vector<HWND> TopLevels;
  std::vector<TWndClass> Classes;
  // Handles go up by 2 and are not reused: the first window gets 0x10010, the next 0x10012. A
  // stale handle therefore fails in Find instead of reaching a newer window.
  HWND NextHandle = 0x10010;
  HWND Desktop = 0;
};

// Built on first use and not deleted, so the table still exists for code that runs during static
// destruction at exit.
TTable& Table() {
  static auto* T = new TTable;
  return *T;
}

// Input focus, activation and capture of the (single) input queue.
HWND GFocus = 0;
// Holds a root window's handle, or 0 when nothing is active, because both callers of Activate
// resolve the handle through RootOf first.
HWND GActive = 0;
HWND GCapture = 0;

// SetWindowPos adds these two to the flags it sends with WM_WINDOWPOSCHANGED, telling the handler
// that the client area kept its size or its position.
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

// Names match without regard to case. The result points into the Classes vector, so it holds good
// only while the table lock is held and no class is added or removed. GetClassInfo copies the
// class for that reason.
const TWndClass* FindClass(const String& Name) {
  for (auto& C : Table().Classes)
    if (strcasecmp(C.lpszClassName.c_str(), Name.c_str()) == 0) return &C;
  return nullptr;
}

// Returns the live list, not a copy: the parent's Children for a child, the top-level list
// otherwise or when the parent can't be found. The choice follows the current WS_CHILD bit and
// Parent, so both must match the list that is meant.
std::vector<HWND>& SiblingList(TWindow& W) {
  if (W.IsChild()) {
    PWindow P = Find(W.Parent);
    if (P) return P->Children;
  }
  return Table().TopLevels;
}

// Must run before WS_CHILD or Parent changes, since those fields select the list. SetParent keeps
// to this order; otherwise the handle would stay behind in the old list.
void RemoveFromSiblings(TWindow& W) {
  auto& L = SiblingList(W);
  L.erase(std::remove(L.begin(), L.end(), W.Handle), L.end());
}

// Inserts a window into its sibling list after InsertAfter (HWND_TOP: first).
void PlaceInSiblings(TWindow& W, HWND InsertAfter) {
  // Taking the window out first lets the same call serve for a new window and for a reorder, and
  // keeps a handle from appearing twice.
  auto& L = SiblingList(W);
  L.erase(std::remove(L.begin(), L.end(), W.Handle), L.end());
  bool Topmost = !W.IsChild() && (W.ExStyle & WS_EX_TOPMOST);
  // Finds where the topmost windows end, which keeps them in front of the ordinary ones. With the
  // list A (topmost), B, C, placing an ordinary D at HWND_TOP gives A, D, B, C. Children have no
  // topmost group, so theirs is the front of the list.
  auto FirstNonTopmost = [&]() {
    if (W.IsChild()) return L.begin();
    return std::find_if(L.begin(), L.end(), [](HWND H) {
      PWindow S = Find(H);
      return !S || !(S->ExStyle & WS_EX_TOPMOST);
    });
  };
  if (InsertAfter == HWND_TOP || InsertAfter == HWND_TOPMOST || InsertAfter == HWND_NOTOPMOST) {
    L.insert(Topmost ? L.begin() : FirstNonTopmost(), W.Handle);
  } else if (InsertAfter == HWND_BOTTOM) {
    L.push_back(W.Handle);
  } else {
    // A neighbour that isn't in this list, such as a window with another parent, puts the window
    // last.
    auto It = std::find(L.begin(), L.end(), InsertAfter);
    L.insert(It == L.end() ? L.end() : It + 1, W.Handle);
  }
}

}  // namespace

std::recursive_mutex& TableLock() { return Table().Lock; }

// Returns a shared pointer, so a record stays readable after the lock is released and even after
// its window has been destroyed. A non-null pointer kept across a message thus proves nothing
// about the window, which is why callers ask IsWindow again after SendMessage.
PWindow Find(HWND Wnd) {
  if (!Wnd) return nullptr;
  std::lock_guard<std::recursive_mutex> G(Table().Lock);
  auto It = Table().Windows.find(Wnd);
  return It == Table().Windows.end() ? nullptr : It->second;
}

// The gate for operations that change a window: they succeed only on the thread that created it. A
// handle of another thread gives null, just like an unknown one.
PWindow FindLocal(HWND Wnd) {
  PWindow W = Find(Wnd);
  return W && W->ThreadId == GetCurrentThreadId() ? W : nullptr;
}

std::vector<HWND>& TopLevels() { return Table().TopLevels; }

// A top-level Rect is in screen coordinates, a child's is relative to its parent's client area, so
// this and ClientOrigin call each other up the parent chain. For a top-level window at (100,50)
// with insets of 4 left and 24 top, a child at (10,10) has its origin at (114,84).
TPoint WindowOrigin(const TWindow& W) {
  if (!W.IsChild()) return W.Rect.TopLeft();
  PWindow P = Find(W.Parent);
  if (!P) return W.Rect.TopLeft();
  return ClientOrigin(*P) + W.Rect.TopLeft();
}

TPoint ClientOrigin(const TWindow& W) {
  return WindowOrigin(W) + TPoint(W.Insets.Left, W.Insets.Top);
}

// Follows parents but not owners, so an owned dialog is its own root. An unknown handle gives 0,
// and a child whose parent can't be found counts as the root.
HWND RootOf(HWND Wnd) {
  PWindow W = Find(Wnd);
  while (W && W->IsChild()) {
    PWindow P = Find(W->Parent);
    if (!P) break;
    W = P;
  }
  return W ? W->Handle : 0;
}

// Measured from the outer corner of the root, frame included. A child at (10,10) in a root with
// insets of 4 and 24 gives (14,34).
TPoint OffsetInRoot(const TWindow& W) {
  PWindow Root = Find(RootOf(W.Handle));
  if (!Root) return TPoint();
  return WindowOrigin(W) - WindowOrigin(*Root);
}

// Lets the window procedure cut the client area out of the window rectangle and stores what was
// taken from each side. A Rect of (100,50)-(500,350) cut to (104,74)-(496,346) gives insets 4, 24,
// 4, 4. Negative results become 0, so the client area can't reach outside the window.
void RecalcInsets(TWindow& W) {
  TNCCalcSizeParams P;
  P.rgrc[0] = W.Rect;
  SendMessage(W.Handle, WM_NCCALCSIZE, 0, LPARAM(&P));
  const TRect& C = P.rgrc[0];
  W.Insets = TRect(std::max(0, C.Left - W.Rect.Left), std::max(0, C.Top - W.Rect.Top),
                   std::max(0, W.Rect.Right - C.Right), std::max(0, W.Rect.Bottom - C.Bottom));
}

// Drops a dying handle from the shared input state without sending messages. It runs after
// WM_NCDESTROY, which may itself have changed the focus or the capture.
void ForgetWindow(HWND Wnd) {
  if (GFocus == Wnd) GFocus = 0;
  if (GActive == Wnd) GActive = 0;
  if (GCapture == Wnd) GCapture = 0;
  if (CaptionPress().Wnd == Wnd) CaptionPress() = TCaptionPress();
}

namespace {

// Activates a top-level window. With SetFocusToIt the default handling of
// WM_ACTIVATE may move the focus to the window itself.
void Activate(HWND Wnd, bool SetFocusToIt);

// The test for a zero Focus comes first because a zero Wnd would otherwise compare equal to it and
// report a focus that isn't there.
bool FocusInside(HWND Focus, HWND Wnd) { return Focus && (Focus == Wnd || IsChild(Wnd, Focus)); }

}  // namespace

}  // namespace win

using namespace win;

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------
ATOM RegisterClass(const TWndClass& WndClass) {
  std::lock_guard<std::recursive_mutex> G(TableLock());
  // An empty name and a name already registered, in whatever case, both fail with 0.
  if (WndClass.lpszClassName.empty() || win::FindClass(WndClass.lpszClassName)) return 0;
  auto& L = win::Table().Classes;
  L.push_back(WndClass);
  // The size is read after the push, so the first class gets 0xC001 and a successful result
  // differs from the 0 of a failure.
  return ATOM(0xC000 + L.size());
}

// Existing windows are unaffected, because CreateWindowEx stores a copy of the class in each one.
// The instance handle plays no part in the search.
bool UnregisterClass(const String& ClassName, HINSTANCE) {
  std::lock_guard<std::recursive_mutex> G(TableLock());
  auto& L = win::Table().Classes;
  for (auto It = L.begin(); It != L.end(); ++It)
    if (strcasecmp(It->lpszClassName.c_str(), ClassName.c_str()) == 0) {
      L.erase(It);
      return true;
    }
  return false;
}

bool GetClassInfo(HINSTANCE, const String& ClassName, TWndClass& WndClass) {
  std::lock_guard<std::recursive_mutex> G(TableLock());
  const TWndClass* C = win::FindClass(ClassName);
  if (!C) return false;
  WndClass = *C;
  return true;
}

String GetClassName(HWND Wnd) {
  PWindow W = Find(Wnd);
  return W ? W->Class.lpszClassName : String();
}

// ---------------------------------------------------------------------------
// Creation and destruction
// ---------------------------------------------------------------------------
HWND GetDesktopWindow() {
  std::lock_guard<std::recursive_mutex> G(TableLock());
  auto& T = win::Table();
  // Created on the first request, with the screen size of that moment.
  if (!T.Desktop) {
    auto W = std::make_shared<TWindow>();
    W->Handle = T.NextHandle;
    T.NextHandle += 2;
    W->Class.lpszClassName = "#32769";
    W->Style = WS_VISIBLE;
    W->Rect = TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // The desktop enters the handle map but not TopLevels, so Find knows it while enumeration, hit
    // testing and the search for a next active window pass it by.
    T.Windows[W->Handle] = W;
    T.Desktop = W->Handle;
  }
  return T.Desktop;
}

HWND CreateWindowEx(DWORD ExStyle, const String& ClassName, const String& WindowName, DWORD Style,
                    Integer X, Integer Y, Integer Width, Integer Height, HWND WndParent, HMENU Menu,
                    HINSTANCE Instance, void* Param) {
  TWndClass Class;
  if (!GetClassInfo(Instance, ClassName, Class)) return 0;
  PWindow ParentW;
  // A child needs a parent that belongs to this thread and isn't being destroyed; a child added
  // during the parent's teardown could miss its destroy messages. For other windows WndParent is
  // the owner, may be 0, and otherwise need only exist.
  if (Style & WS_CHILD) {
    ParentW = FindLocal(WndParent);
    if (!ParentW || ParentW->Destroying) return 0;
  } else if (WndParent && !Find(WndParent)) {
    return 0;
  }
  auto W = std::make_shared<TWindow>();
  W->ThreadId = GetCurrentThreadId();
  W->Class = Class;
  W->Proc = Class.lpfnWndProc ? Class.lpfnWndProc : &DefWindowProc;
  // The window starts hidden even when WS_VISIBLE was asked for. ShowWindow at the end sets the
  // bit, so the creation handlers run before the window appears and showing goes through the usual
  // messages.
  W->Style = Style & ~WS_VISIBLE;
  W->ExStyle = ExStyle;
  // For a child the Menu argument carries the control's id, not a menu.
  W->Id = (Style & WS_CHILD) ? LONG_PTR(Menu) : 0;
  W->Rect = Bounds(X, Y, std::max(0, Width), std::max(0, Height));
  if (Style & WS_CHILD) {
    W->Parent = WndParent;
  } else {
    // The owner is raised to its root, so passing a button as WndParent makes the form that holds
    // it the owner.
    W->Owner = WndParent ? RootOf(WndParent) : 0;
    // Unowned overlapped windows get a caption and a frame whatever they ask.
    if (!(Style & WS_POPUP)) W->Style |= WS_CAPTION | WS_CLIPSIBLINGS;
  }
  {
    // The window has to be in the table before its first message, since handlers look it up by
    // handle. The lock ends with this block, so creation messages go out without it.
    std::lock_guard<std::recursive_mutex> G(TableLock());
    W->Handle = win::Table().NextHandle;
    win::Table().NextHandle += 2;
    win::Table().Windows[W->Handle] = W;
    PlaceInSiblings(*W, HWND_TOP);
  }
  if (!W->IsChild()) CreateBackBuffer(*W);
  HWND H = W->Handle;
  TCreateStruct CS;
  CS.lpCreateParams = Param;
  CS.hInstance = Instance;
  CS.hMenu = Menu;
  CS.hwndParent = WndParent;
  CS.x = X;
  CS.y = Y;
  CS.cx = Width;
  CS.cy = Height;
  CS.style = LONG_PTR(Style);
  CS.lpszName = WindowName;
  CS.lpszClass = ClassName;
  CS.dwExStyle = ExStyle;
  // A zero answer to WM_NCCREATE vetoes the creation, as -1 does for WM_CREATE below. Both go
  // through DestroyWindow, so the half-made window still gets its destroy messages and leaves the
  // table.
  if (!SendMessage(H, WM_NCCREATE, 0, LPARAM(&CS))) {
    DestroyWindow(H);
    return 0;
  }
  // The handler may have destroyed the window itself. W keeps the record alive, so only the handle
  // lookup shows it.
  if (!IsWindow(H)) return 0;
  // The insets must be known before WM_CREATE, or a handler that asks for the client size there
  // would see one that ignores the frame.
  RecalcInsets(*W);
  if (SendMessage(H, WM_CREATE, 0, LPARAM(&CS)) == -1) {
    DestroyWindow(H);
    return 0;
  }
  if (!IsWindow(H)) return 0;
  SendMessage(H, WM_SIZE, SIZE_RESTORED, MakeLParam(Word(W->ClientWidth()), Word(W->ClientHeight())));
  // WM_MOVE reports the corner of the client area, in the parent's client coordinates for a child
  // and in screen coordinates otherwise.
  TPoint CO = W->IsChild() ? W->Rect.TopLeft() + W->Insets.TopLeft() : ClientOrigin(*W);
  SendMessage(H, WM_MOVE, 0, MakeLParam(Word(CO.X), Word(CO.Y)));
  if (W->IsChild() && !(ExStyle & WS_EX_NOPARENTNOTIFY))
    SendMessage(WndParent, WM_PARENTNOTIFY, MakeWParam(Word(WM_CREATE), Word(W->Id)), LPARAM(H));
  if ((Style & WS_VISIBLE) && IsWindow(H)) ShowWindow(H, SW_SHOW);
  return IsWindow(H) ? H : 0;
}

namespace {

// Sends WM_DESTROY from the parent down. Destroying is set first, so a handler that calls
// DestroyWindow on the same window returns at once. The children are copied after the message,
// which leaves out those the handler destroyed and keeps the loop independent of changes to the
// list.
void SendDestroy(HWND Wnd) {
  PWindow W = Find(Wnd);
  if (!W) return;
  W->Destroying = true;
  SendMessage(Wnd, WM_DESTROY);
  std::vector<HWND> Kids = W->Children;
  for (HWND K : Kids) SendDestroy(K);
}

// The second pass runs from the children up, so a parent is still in the table when its children
// are removed from its list. WM_NCDESTROY goes out while the handle still resolves. The lock is
// taken only after this window's message, so its handler doesn't run under it.
void SendNcDestroyAndRemove(HWND Wnd) {
  PWindow W = Find(Wnd);
  if (!W) return;
  std::vector<HWND> Kids = W->Children;
  for (HWND K : Kids) SendNcDestroyAndRemove(K);
  SendMessage(Wnd, WM_NCDESTROY);
  if (TDisplayHooks* D = Display()) D->WindowGone(Wnd);
  RemoveWindowTimers(Wnd);
  ReleaseWindowDCs(Wnd);
  ForgetWindow(Wnd);
  std::lock_guard<std::recursive_mutex> G(TableLock());
  RemoveFromSiblings(*W);
  win::Table().Windows.erase(Wnd);
}

}  // namespace

bool DestroyWindow(HWND Wnd) {
  PWindow W = FindLocal(Wnd);
  if (!W || Wnd == win::Table().Desktop) return false;
  // A nested call from a destroy handler counts as success and leaves the work to the outer call.
  if (W->Destroying) return true;
  // Owned windows go first.
  std::vector<HWND> Owned;
  // The owned handles are collected from a copy first, because each DestroyWindow below changes
  // the top-level list.
  for (HWND T : std::vector<HWND>(TopLevels())) {
    PWindow O = Find(T);
    if (O && O->Owner == Wnd) Owned.push_back(T);
  }
  for (HWND O : Owned) DestroyWindow(O);
  // Handlers that ran while the owned windows were going may have destroyed this one as well.
  if (!IsWindow(Wnd)) return true;
  if (W->Visible())
    SetWindowPos(Wnd, 0, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  if (GCapture && (GCapture == Wnd || IsChild(Wnd, GCapture))) ReleaseCapture();
  // The focus is cleared before WM_KILLFOCUS, so the handler sees no focus window and what it sets
  // itself isn't overwritten here.
  if (FocusInside(GFocus, Wnd)) {
    HWND Old = GFocus;
    GFocus = 0;
    SendMessage(Old, WM_KILLFOCUS, 0);
  }
  // Activation passes to the owner if it is visible, else to the frontmost other top-level window
  // that is visible and enabled, else to none.
  if (GActive == Wnd) {
    HWND Next = W->Owner;
    if (!Next || !IsWindowVisible(Next))
      for (HWND T : TopLevels())
        if (T != Wnd && IsWindowVisible(T) && IsWindowEnabled(T)) {
          Next = T;
          break;
        }
    SetActiveWindow(Next && Next != Wnd ? Next : 0);
    // SetActiveWindow changes nothing when the next window belongs to another thread, so the dying
    // handle is cleared here.
    if (GActive == Wnd) GActive = 0;
  }
  if (W->IsChild() && !(W->ExStyle & WS_EX_NOPARENTNOTIFY))
    SendMessage(W->Parent, WM_PARENTNOTIFY, MakeWParam(Word(WM_DESTROY), Word(W->Id)), LPARAM(Wnd));
  // The passes stay separate so that the whole tree hears WM_DESTROY before any part of it is
  // removed. For parent P with child C the order is WM_DESTROY to P, then C, then WM_NCDESTROY to
  // C, then P.
  SendDestroy(Wnd);
  SendNcDestroyAndRemove(Wnd);
  win::ForgetHotKeysOf(Wnd);
  return true;
}

bool IsWindow(HWND Wnd) { return Find(Wnd) != nullptr; }

// For a popup the answer is the owner. An owned window without WS_POPUP gives 0, although
// GetWindow with GW_OWNER does report its owner.
HWND GetParent(HWND Wnd) {
  PWindow W = Find(Wnd);
  if (!W) return 0;
  if (W->IsChild()) return W->Parent;
  return (W->Style & WS_POPUP) ? W->Owner : 0;
}

HWND SetParent(HWND Child, HWND NewParent) {
  PWindow W = FindLocal(Child);
  if (!W) return 0;
  // The result is 0 for a window that was top-level, the same value a failure gives.
  HWND Old = W->IsChild() ? W->Parent : 0;
  // A window can't go inside itself or one of its descendants. That would close the parent chain
  // into a ring, and the walks in RootOf and WindowOrigin would not end.
  if (NewParent && (NewParent == Child || IsChild(Child, NewParent))) return 0;
  PWindow P = NewParent ? FindLocal(NewParent) : nullptr;
  if (NewParent && !P) return 0;
  bool WasVisible = W->Visible();
  // Hidden while it still has the old parent, so the area it covered there gets repainted, then
  // shown again without activation once it is in its new place.
  if (WasVisible) ShowWindow(Child, SW_HIDE);
  if (TDisplayHooks* D = Display(); D && P) D->WindowGone(Child);
  {
    std::lock_guard<std::recursive_mutex> G(TableLock());
    // Removal has to come before the style and parent change, and insertion after it, because both
    // pick their list from those fields.
    RemoveFromSiblings(*W);
    if (P) {
      W->Style |= WS_CHILD;
      W->Style &= ~WS_POPUP;
      W->Parent = NewParent;
      W->Owner = 0;
      W->BackBuffer.reset();
    } else {
      W->Style &= ~WS_CHILD;
      W->Parent = 0;
    }
    PlaceInSiblings(*W, HWND_TOP);
  }
  // Top-level windows own a back buffer and children don't, so one is made here and the one of a
  // window turned into a child is released above.
  if (!P) CreateBackBuffer(*W);
  if (WasVisible) ShowWindow(Child, SW_SHOWNA);
  return Old;
}

HWND GetWindow(HWND Wnd, UINT Cmd) {
  PWindow W = Find(Wnd);
  if (!W) return 0;
  std::lock_guard<std::recursive_mutex> G(TableLock());
  if (Cmd == GW_CHILD) return W->Children.empty() ? 0 : W->Children.front();
  if (Cmd == GW_OWNER) return W->Owner;
  // The remaining commands are answered from the window's position among its siblings, where next
  // means further back. Stepping past either end gives 0.
  auto& L = SiblingList(*W);
  auto It = std::find(L.begin(), L.end(), Wnd);
  if (It == L.end()) return 0;
  switch (Cmd) {
    case GW_HWNDFIRST: return L.front();
    case GW_HWNDLAST: return L.back();
    case GW_HWNDNEXT: return It + 1 == L.end() ? 0 : *(It + 1);
    case GW_HWNDPREV: return It == L.begin() ? 0 : *(It - 1);
    default: return 0;
  }
}

HWND GetTopWindow(HWND Wnd) {
  if (!Wnd) return TopLevels().empty() ? 0 : TopLevels().front();
  return GetWindow(Wnd, GW_CHILD);
}

HWND GetAncestor(HWND Wnd, UINT Flags) {
  PWindow W = Find(Wnd);
  if (!W) return 0;
  if (Flags == GA_PARENT) return W->IsChild() ? W->Parent : GetDesktopWindow();
  HWND Root = RootOf(Wnd);
  if (Flags == GA_ROOT) return Root;
  // Any other flag climbs from the root through the owners to the last one. If form A owns dialog
  // B and B owns C, a control in C yields A.
  for (PWindow R = Find(Root); R && R->Owner; R = Find(R->Owner)) Root = R->Owner;
  return Root;
}

// True at any depth, not just for direct children. The walk stops at the first window without
// WS_CHILD, so owned windows don't count, nor does the window itself.
bool IsChild(HWND Parent, HWND Wnd) {
  PWindow W = Find(Wnd);
  while (W && W->IsChild()) {
    if (W->Parent == Parent) return true;
    W = Find(W->Parent);
  }
  return false;
}

// Returns a copy, so callers can send messages or destroy windows while they go through it.
std::vector<HWND> GetTopLevelWindows() {
  std::lock_guard<std::recursive_mutex> G(TableLock());
  return TopLevels();
}

std::vector<HWND> GetChildWindows(HWND Parent) {
  PWindow W = Find(Parent);
  if (!W) return {};
  std::lock_guard<std::recursive_mutex> G(TableLock());
  return W->Children;
}

DWORD GetWindowThreadProcessId(HWND Wnd, DWORD* ProcessId) {
  PWindow W = Find(Wnd);
  if (ProcessId) *ProcessId = W ? DWORD(::getpid()) : 0;
  return W ? W->ThreadId : 0;
}

// ---------------------------------------------------------------------------
// Window data
// ---------------------------------------------------------------------------
LONG_PTR GetWindowLong(HWND Wnd, Integer Index) {
  PWindow W = Find(Wnd);
  if (!W) return 0;
  switch (Index) {
    case GWL_WNDPROC: return LONG_PTR(W->Proc);
    case GWL_HINSTANCE: return LONG_PTR(W->Class.hInstance);
    case GWL_HWNDPARENT: return LONG_PTR(W->IsChild() ? W->Parent : W->Owner);
    case GWL_ID: return W->Id;
    case GWL_STYLE: return LONG_PTR(W->Style);
    case GWL_EXSTYLE: return LONG_PTR(W->ExStyle);
    case GWL_USERDATA: return W->UserData;
    default: return 0;
  }
}

LONG_PTR SetWindowLong(HWND Wnd, Integer Index, LONG_PTR NewLong) {
  PWindow W = FindLocal(Wnd);
  if (!W) return 0;
  // Read before the switch, so the caller gets the previous value. For a style it also fills the
  // old half of the structure sent with the messages.
  LONG_PTR Old = GetWindowLong(Wnd, Index);
  switch (Index) {
    case GWL_WNDPROC:
      // Zero puts the default procedure back, so Proc stays callable.
      W->Proc = NewLong ? reinterpret_cast<WNDPROC>(NewLong) : &DefWindowProc;
      break;
    case GWL_HWNDPARENT:
      // This changes the owner of a top-level window. For a child the value is ignored, as its
      // parent is changed by SetParent.
      if (!W->IsChild()) W->Owner = HWND(NewLong);
      break;
    case GWL_ID: W->Id = NewLong; break;
    case GWL_USERDATA: W->UserData = NewLong; break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      // The handler of WM_STYLECHANGING can edit New, and the edited value is the one stored.
      struct { DWORD Old, New; } SS{DWORD(Old), DWORD(NewLong)};
      SendMessage(Wnd, WM_STYLECHANGING, WPARAM(Index), LPARAM(&SS));
      DWORD& Field = Index == GWL_STYLE ? W->Style : W->ExStyle;
      // Visibility and child status keep their current bits whatever the caller passes. They are
      // tied to the sibling lists, the back buffer and repainting, which ShowWindow and SetParent
      // keep in step. Clearing WS_VISIBLE here, for example, leaves the window shown.
      DWORD Keep = Index == GWL_STYLE ? (W->Style & (WS_VISIBLE | WS_CHILD)) : 0;
      DWORD Value = SS.New;
      if (Index == GWL_STYLE) Value = (Value & ~(WS_VISIBLE | WS_CHILD)) | Keep;
      Field = Value;
      SendMessage(Wnd, WM_STYLECHANGED, WPARAM(Index), LPARAM(&SS));
      break;
    }
    default: return 0;
  }
  return Old;
}

bool SetWindowText(HWND Wnd, const String& Text) {
  if (!IsWindow(Wnd)) return false;
  return SendMessage(Wnd, WM_SETTEXT, 0, LPARAM(Text.c_str())) != 0;
}

Integer GetWindowText(HWND Wnd, char* Buffer, Integer MaxCount) {
  if (!Buffer || MaxCount <= 0) return 0;
  // The buffer is made an empty string first, so the caller can read it even when the window
  // doesn't exist.
  Buffer[0] = 0;
  if (!IsWindow(Wnd)) return 0;
  return Integer(SendMessage(Wnd, WM_GETTEXT, WPARAM(MaxCount), LPARAM(Buffer)));
}

String GetWindowText(HWND Wnd) {
  Integer Len = GetWindowTextLength(Wnd);
  if (Len <= 0) return String();
  // One extra byte holds the terminating zero. For a length of 5 the buffer has 6 bytes,
  // WM_GETTEXT may use all 6, and the result is cut back to the count it returned.
  std::string Buf(size_t(Len) + 1, '\0');
  Integer N = GetWindowText(Wnd, Buf.data(), Len + 1);
  Buf.resize(size_t(std::max(0, N)));
  return Buf;
}

Integer GetWindowTextLength(HWND Wnd) {
  if (!IsWindow(Wnd)) return 0;
  return Integer(SendMessage(Wnd, WM_GETTEXTLENGTH));
}

bool SetProp(HWND Wnd, const String& Name, NativeUInt Data) {
  PWindow W = FindLocal(Wnd);
  if (!W) return false;
  W->Props[Name] = Data;
  return true;
}

// A missing property and a stored 0 look the same to the caller.
NativeUInt GetProp(HWND Wnd, const String& Name) {
  PWindow W = Find(Wnd);
  if (!W) return 0;
  auto It = W->Props.find(Name);
  return It == W->Props.end() ? 0 : It->second;
}

NativeUInt RemoveProp(HWND Wnd, const String& Name) {
  PWindow W = FindLocal(Wnd);
  if (!W) return 0;
  auto It = W->Props.find(Name);
  if (It == W->Props.end()) return 0;
  NativeUInt V = It->second;
  W->Props.erase(It);
  return V;
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------
bool GetWindowRect(HWND Wnd, TRect& Rect) {
  PWindow W = Find(Wnd);
  if (!W) return false;
  TPoint O = WindowOrigin(*W);
  Rect = Bounds(O.X, O.Y, W->Rect.Width(), W->Rect.Height());
  return true;
}

bool GetClientRect(HWND Wnd, TRect& Rect) {
  PWindow W = Find(Wnd);
  if (!W) return false;
  Rect = TRect(0, 0, W->ClientWidth(), W->ClientHeight());
  return true;
}

bool ClientToScreen(HWND Wnd, TPoint& Point) {
  PWindow W = Find(Wnd);
  if (!W) return false;
  Point = Point + ClientOrigin(*W);
  return true;
}

bool ScreenToClient(HWND Wnd, TPoint& Point) {
  PWindow W = Find(Wnd);
  if (!W) return false;
  Point = Point - ClientOrigin(*W);
  return true;
}

// A zero handle stands for the screen, whose origin is (0,0). The shift is one client origin minus
// the other: from a client area at (104,74) to the screen, each point gains (104,74). The result
// packs that shift into two 16-bit halves, so (10,20) gives 0x0014000A. An unknown window returns
// 0 and leaves the points alone.
Integer MapWindowPoints(HWND From, HWND To, TPoint* Points, UINT Count) {
  TPoint A, B;
  if (From) {
    PWindow W = Find(From);
    if (!W) return 0;
    A = ClientOrigin(*W);
  }
  if (To) {
    PWindow W = Find(To);
    if (!W) return 0;
    B = ClientOrigin(*W);
  }
  TPoint D = A - B;
  for (UINT I = 0; I < Count; ++I) Points[I] = Points[I] + D;
  return Integer(Word(D.X)) | (Integer(Word(D.Y)) << 16);
}

namespace {

HWND ChildAt(const TWindow& W, const TPoint& Screen) {
  TPoint CO = ClientOrigin(W);
  TRect Client = Bounds(CO.X, CO.Y, W.ClientWidth(), W.ClientHeight());
  // A point outside the client area lies on the frame, which belongs to the window itself and not
  // to a child.
  if (!Client.Contains(Screen)) return W.Handle;
  // Children are stored front to back, so the first one that contains the point wins and the
  // search goes on inside it.
  for (HWND H : W.Children) {
    PWindow C = Find(H);
    if (!C || !C->Visible()) continue;
    TPoint O = WindowOrigin(*C);
    if (!Bounds(O.X, O.Y, C->Rect.Width(), C->Rect.Height()).Contains(Screen)) continue;
    if (!C->InShape(Screen - O)) continue;
    // A disabled child gives the point to its parent, and the siblings behind it aren't tried.
    if (C->Style & WS_DISABLED) return W.Handle;
    return ChildAt(*C, Screen);
  }
  return W.Handle;
}

}  // namespace

HWND WindowFromPoint(const TPoint& Point) {
  std::vector<HWND> Tops = GetTopLevelWindows();
  for (HWND H : Tops) {
    PWindow W = Find(H);
    if (!W || !W->Visible() || (W->Style & WS_MINIMIZE)) continue;
    // A transparent window lets the mouse through to what lies below.
    if (W->ExStyle & WS_EX_TRANSPARENT) continue;
    if (!W->Rect.Contains(Point)) continue;
    // Outside its window region a window lets the mouse through.
    if (!W->InShape(Point - W->Rect.TopLeft())) continue;
    return ChildAt(*W, Point);
  }
  return 0;
}

// Looks at direct children only and, unlike WindowFromPoint, also finds hidden and disabled ones.
// A point outside the client area gives 0, a point on no child gives the parent.
HWND ChildWindowFromPoint(HWND Parent, const TPoint& ClientPoint) {
  PWindow W = Find(Parent);
  if (!W) return 0;
  if (!TRect(0, 0, W->ClientWidth(), W->ClientHeight()).Contains(ClientPoint)) return 0;
  for (HWND H : GetChildWindows(Parent)) {
    PWindow C = Find(H);
    if (C && C->Rect.Contains(ClientPoint) && C->InShape(ClientPoint - C->Rect.TopLeft())) return H;
  }
  return Parent;
}

TRect NonClientInsets(DWORD Style, DWORD ExStyle) {
  // Only one kind of frame applies, the sizing frame before the dialog frame before the plain
  // border.
  Integer F = 0;
  if (Style & WS_THICKFRAME)
    F = GetSystemMetrics(SM_CXFRAME);
  else if ((Style & WS_DLGFRAME) || (ExStyle & WS_EX_DLGMODALFRAME))
    F = GetSystemMetrics(SM_CXDLGFRAME);
  else if (Style & WS_BORDER)
    F = GetSystemMetrics(SM_CXBORDER);
  TRect R(F, F, F, F);
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask must match. A
  // window with just WS_BORDER gets no caption height.
  if ((Style & WS_CAPTION) == WS_CAPTION)
    R.Top += GetSystemMetrics((ExStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  // Edges add to the frame. If the frame is 4, the caption 22 and the client edge 2, the insets
  // are 6 left, 28 top, 6 right and 6 bottom.
  Integer E = (ExStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
  if (ExStyle & WS_EX_STATICEDGE) E += GetSystemMetrics(SM_CXBORDER);
  R.Left += E;
  R.Top += E;
  R.Right += E;
  R.Bottom += E;
  if (Style & WS_VSCROLL) {
    if (ExStyle & WS_EX_LEFTSCROLLBAR)
      R.Left += GetSystemMetrics(SM_CXVSCROLL);
    else
      R.Right += GetSystemMetrics(SM_CXVSCROLL);
  }
  if (Style & WS_HSCROLL) R.Bottom += GetSystemMetrics(SM_CYHSCROLL);
  return R;
}

bool AdjustWindowRectEx(TRect& Rect, DWORD Style, bool Menu, DWORD ExStyle) {
  // Turns a wanted client rectangle into the window rectangle around it, leaving scroll bars out,
  // so a caller that uses them adds their size itself. With insets of 4, 26, 4 and 4, the client
  // area (0,0)-(200,100) becomes (-4,-26)-(204,104).
  TRect I = NonClientInsets(Style & ~(WS_VSCROLL | WS_HSCROLL), ExStyle);
  Rect.Left -= I.Left;
  Rect.Top -= I.Top + (Menu ? GetSystemMetrics(SM_CYMENU) : 0);
  Rect.Right += I.Right;
  Rect.Bottom += I.Bottom;
  return true;
}

bool SetWindowPos(HWND Wnd, HWND InsertAfter, Integer X, Integer Y, Integer CX, Integer CY, UINT Flags) {
  PWindow W = FindLocal(Wnd);
  if (!W) return false;
  TWindowPos WP;
  WP.hwnd = Wnd;
  WP.hwndInsertAfter = InsertAfter;
  // Parts the flags exclude are filled with the current values, so the message handler sees a
  // complete position and the code below needs no special case.
  WP.x = (Flags & SWP_NOMOVE) ? W->Rect.Left : X;
  WP.y = (Flags & SWP_NOMOVE) ? W->Rect.Top : Y;
  WP.cx = (Flags & SWP_NOSIZE) ? W->Rect.Width() : std::max(0, CX);
  WP.cy = (Flags & SWP_NOSIZE) ? W->Rect.Height() : std::max(0, CY);
  WP.flags = Flags;
  // Showing a visible window or hiding a hidden one is dropped from the flags, so it is neither
  // reported nor treated as a change.
  if (Flags & SWP_SHOWWINDOW && W->Visible()) WP.flags &= ~SWP_SHOWWINDOW;
  if (Flags & SWP_HIDEWINDOW && !W->Visible()) WP.flags &= ~SWP_HIDEWINDOW;
  // The handler may rewrite the position, size, order and flags. From here on the code therefore
  // reads WP instead of the arguments, and the size is clamped to 0 a second time.
  if (!(Flags & SWP_NOSENDCHANGING)) SendMessage(Wnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&WP));
  if (!IsWindow(Wnd)) return false;
  WP.cx = std::max(0, WP.cx);
  WP.cy = std::max(0, WP.cy);

  // The old geometry is saved before Rect and Insets change, as the client flags and the repaint
  // of the uncovered area are worked out from it.
  const TRect OldRect = W->Rect;
  const TRect OldClient = W->ClientRectInWindow();
  const bool WasVisible = W->Visible();
  TRect NewRect = Bounds(WP.x, WP.y, WP.cx, WP.cy);
  const bool Moved = NewRect.TopLeft() != OldRect.TopLeft();
  const bool Sized = NewRect.Width() != OldRect.Width() || NewRect.Height() != OldRect.Height();
  W->Rect = NewRect;
  // A plain move keeps the insets, so WM_NCCALCSIZE is sent only for a new size or when the caller
  // says the frame changed.
  if (Sized || (WP.flags & SWP_FRAMECHANGED)) RecalcInsets(*W);
  if (!(WP.flags & SWP_NOZORDER)) {
    std::lock_guard<std::recursive_mutex> G(TableLock());
    // The topmost bit has to be updated before PlaceInSiblings, which reads it to choose the group
    // the window goes into.
    if (!W->IsChild()) {
      if (WP.hwndInsertAfter == HWND_TOPMOST) W->ExStyle |= WS_EX_TOPMOST;
      // Put at the bottom, a topmost window stops being one.
      if (WP.hwndInsertAfter == HWND_NOTOPMOST || WP.hwndInsertAfter == HWND_BOTTOM) W->ExStyle &= ~WS_EX_TOPMOST;
    }
    PlaceInSiblings(*W, WP.hwndInsertAfter);
  }
  if (WP.flags & SWP_SHOWWINDOW) W->Style |= WS_VISIBLE;
  if (WP.flags & SWP_HIDEWINDOW) W->Style &= ~WS_VISIBLE;
  if (!W->IsChild() && (Sized || !W->BackBuffer)) CreateBackBuffer(*W);

  const TRect NewClient = W->ClientRectInWindow();
  if (NewClient.Width() == OldClient.Width() && NewClient.Height() == OldClient.Height())
    WP.flags |= SWP_NOCLIENTSIZE;
  // Adding the window's corner puts both client corners in the same coordinates, so a frame change
  // that shifts the client area counts as a move even if the window itself stayed put.
  if (NewClient.TopLeft() + NewRect.TopLeft() == OldClient.TopLeft() + OldRect.TopLeft())
    WP.flags |= SWP_NOCLIENTMOVE;

  const bool NowVisible = W->Visible();
  if (!(WP.flags & SWP_NOREDRAW)) {
    const bool Changed = Moved || Sized || (WP.flags & (SWP_FRAMECHANGED | SWP_SHOWWINDOW)) ||
                         !(WP.flags & SWP_NOZORDER);
    if (NowVisible && Changed) RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    // A child that moved, shrank or was hidden uncovers part of its parent, so the old rectangle
    // is repainted there.
    if (WasVisible && (Moved || Sized || !NowVisible) && W->IsChild()) InvalidateExposed(W->Parent, OldRect);
  }
  if (!W->IsChild())
    if (TDisplayHooks* D = Display()) D->WindowChanged(*W);
  SendMessage(Wnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&WP));
  return true;
}

bool MoveWindow(HWND Wnd, Integer X, Integer Y, Integer Width, Integer Height, bool Repaint) {
  return SetWindowPos(Wnd, 0, X, Y, Width, Height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (Repaint ? 0 : SWP_NOREDRAW));
}

bool ShowWindow(HWND Wnd, Integer CmdShow) {
  PWindow W = FindLocal(Wnd);
  if (!W) return false;
  const bool WasVisible = W->Visible();
  // Children, windows with WS_EX_NOACTIVATE and the commands listed here don't take the
  // activation.
  const bool Activate = !W->IsChild() && !(W->ExStyle & WS_EX_NOACTIVATE) &&
                        CmdShow != SW_SHOWNA && CmdShow != SW_SHOWNOACTIVATE &&
                        CmdShow != SW_SHOWMINNOACTIVE && CmdShow != SW_HIDE && CmdShow != SW_MINIMIZE;
  if (CmdShow == SW_HIDE) {
    if (!WasVisible) return false;
    SendMessage(Wnd, WM_SHOWWINDOW, 0, 0);
    SetWindowPos(Wnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!W->IsChild() && GActive == Wnd) {
      HWND Next = 0;
      // The owner is preferred so that closing a dialog returns to its form. Otherwise the
      // frontmost visible and enabled window is taken, and if there is none the activation goes to
      // 0.
      if (W->Owner && IsWindowVisible(W->Owner) && IsWindowEnabled(W->Owner)) Next = W->Owner;
      for (HWND T : GetTopLevelWindows())
        if (!Next && T != Wnd && IsWindowVisible(T) && IsWindowEnabled(T)) Next = T;
      SetActiveWindow(Next);
    }
    return true;
  }
  DWORD StateBefore = W->Style & (WS_MAXIMIZE | WS_MINIMIZE);
  if (CmdShow == SW_SHOWMAXIMIZED && !(W->Style & WS_MAXIMIZE) && !W->IsChild()) {
    // The normal rectangle is kept in the window's properties until it is restored. A negative
    // coordinate survives the unsigned storage, since the cast back to Integer yields the same
    // value.
    W->Props["#normal.l"] = NativeUInt(W->Rect.Left);
    W->Props["#normal.t"] = NativeUInt(W->Rect.Top);
    W->Props["#normal.w"] = NativeUInt(W->Rect.Width());
    W->Props["#normal.h"] = NativeUInt(W->Rect.Height());
    W->Style = (W->Style & ~WS_MINIMIZE) | WS_MAXIMIZE;
    TRect WA = GetWorkArea();
    // The caption is left out of the insets so that it stays on screen while the borders hang over
    // the edge. With a work area of 1920 by 1040 at (0,0) and a frame of 4, the window goes to
    // (-4,-4) with size 1928 by 1048.
    TRect F = NonClientInsets(W->Style & ~WS_CAPTION, W->ExStyle);
    SetWindowPos(Wnd, 0, WA.Left - F.Left, WA.Top - F.Top, WA.Width() + F.Left + F.Right,
                 WA.Height() + F.Top + F.Bottom, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  } else if (CmdShow == SW_MINIMIZE || CmdShow == SW_SHOWMINIMIZED || CmdShow == SW_SHOWMINNOACTIVE) {
    W->Style |= WS_MINIMIZE;
  } else if ((CmdShow == SW_RESTORE || CmdShow == SW_SHOWNORMAL) && StateBefore) {
    W->Style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    // The saved rectangle comes back only if the window was maximized. Minimizing sets just the
    // style bit and leaves Rect alone, so there is nothing to move.
    if ((StateBefore & WS_MAXIMIZE) && W->Props.count("#normal.w"))
      SetWindowPos(Wnd, 0, Integer(W->Props["#normal.l"]), Integer(W->Props["#normal.t"]),
                   Integer(W->Props["#normal.w"]), Integer(W->Props["#normal.h"]),
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  if (!WasVisible) {
    SendMessage(Wnd, WM_SHOWWINDOW, 1, 0);
    if (!IsWindow(Wnd)) return false;
    // The window comes to the front only if it will also be activated; shown without activation,
    // it keeps its place in the order.
    SetWindowPos(Wnd, HWND_TOP, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (Activate ? 0 : SWP_NOZORDER));
  }
  if (StateBefore != (W->Style & (WS_MAXIMIZE | WS_MINIMIZE))) {
    // The display's window manager hears of the new state too.
    if (!W->IsChild())
      if (TDisplayHooks* D = Display()) D->WindowChanged(*W);
    Integer Type = (W->Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (W->Style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
    SendMessage(Wnd, WM_SIZE, WPARAM(Type), MakeLParam(Word(W->ClientWidth()), Word(W->ClientHeight())));
  }
  if (Activate && IsWindow(Wnd) && IsWindowEnabled(Wnd)) SetActiveWindow(Wnd);
  return WasVisible;
}

// The window and each of its ancestors up to the top level must be visible. A visible button on a
// hidden panel gives false.
bool IsWindowVisible(HWND Wnd) {
  PWindow W = Find(Wnd);
  while (W) {
    if (!W->Visible()) return false;
    if (!W->IsChild()) return true;
    W = Find(W->Parent);
  }
  return false;
}

bool IsIconic(HWND Wnd) {
  PWindow W = Find(Wnd);
  return W && (W->Style & WS_MINIMIZE);
}

bool IsZoomed(HWND Wnd) {
  PWindow W = Find(Wnd);
  return W && (W->Style & WS_MAXIMIZE);
}

// ---------------------------------------------------------------------------
// Focus, activation, capture, enabling
// ---------------------------------------------------------------------------
namespace win {
namespace {

// Names the window being activated on behalf of SetFocus. While it is set, ActivatingForFocus lets
// a message handler tell that the focus is about to go to a particular control.
HWND GActivatingForFocus = 0;

// The old window hears of its loss while GActive still names it; then GActive changes, and only
// then does the new window get its messages. With Wnd 0 the focus is dropped as well, since no
// window is active to hold it.
void Activate(HWND Wnd, bool SetFocusToIt) {
  HWND Old = GActive;
  if (Old == Wnd) return;
  if (Old && IsWindow(Old)) {
    SendMessage(Old, WM_NCACTIVATE, 0, LPARAM(Wnd));
    SendMessage(Old, WM_ACTIVATE, MakeWParam(WA_INACTIVE, IsIconic(Old)), LPARAM(Wnd));
  }
  GActive = Wnd;
  if (!Wnd) {
    if (GFocus) {
      HWND F = GFocus;
      GFocus = 0;
      SendMessage(F, WM_KILLFOCUS, 0);
    }
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> G(TableLock());
    PWindow W = Find(Wnd);
    if (W) PlaceInSiblings(*W, HWND_TOP);
  }
  if (TDisplayHooks* D = Display()) D->Activated(Wnd);
  // Saved and put back because the handlers below may activate another window, which sets the flag
  // for itself.
  HWND SavedFlag = GActivatingForFocus;
  GActivatingForFocus = SetFocusToIt ? 0 : Wnd;
  SendMessage(Wnd, WM_NCACTIVATE, 1, LPARAM(Old));
  // If the WM_NCACTIVATE handler moved the activation elsewhere, this window is no longer active
  // and must not be told that it is.
  if (GActive == Wnd) SendMessage(Wnd, WM_ACTIVATE, MakeWParam(WA_ACTIVE, IsIconic(Wnd)), LPARAM(Old));
  GActivatingForFocus = SavedFlag;
}

}  // namespace

bool ActivatingForFocus(HWND Wnd) { return GActivatingForFocus == Wnd; }

}  // namespace win

HWND SetFocus(HWND Wnd) {
  HWND Old = GFocus;
  if (!Wnd) {
    if (Old) {
      GFocus = 0;
      SendMessage(Old, WM_KILLFOCUS, 0);
    }
    return Old;
  }
  PWindow W = FindLocal(Wnd);
  if (!W) return 0;
  if (Wnd == Old) return Old;
  HWND Root = RootOf(Wnd);
  // The root has to be active before a control in it gets the focus. If a handler sends the
  // activation elsewhere, the call gives up with 0.
  if (Root != GActive) {
    win::Activate(Root, false);
    if (GActive != Root) return 0;
    // The activation messages may have moved the focus, so the old value is read again.
    Old = GFocus;
    if (Old == Wnd) return Old;
  }
  if (Old && IsWindow(Old)) {
    SendMessage(Old, WM_KILLFOCUS, WPARAM(Wnd));
    // The handler moved the focus itself; a handler that destroyed the window
    // losing the focus (which leaves the focus nowhere) did not.
    if (GFocus != Old && (GFocus || IsWindow(Old))) return Old;
  }
  // The handler of WM_KILLFOCUS may have destroyed the window that was to get the focus.
  if (!IsWindow(Wnd)) return Old;
  // Set before the message, so GetFocus already names the window inside its WM_SETFOCUS handler.
  GFocus = Wnd;
  SendMessage(Wnd, WM_SETFOCUS, WPARAM(Old));
  return Old;
}

HWND GetFocus() { return GFocus; }
HWND GetActiveWindow() { return GActive; }

// A child handle stands for its root, and 0 deactivates the current window. The result is the
// window active before the call, or 0 if Wnd isn't a window of this thread.
HWND SetActiveWindow(HWND Wnd) {
  HWND Old = GActive;
  if (Wnd) {
    Wnd = RootOf(Wnd);
    if (!FindLocal(Wnd)) return 0;
  }
  win::Activate(Wnd, true);
  return Old;
}

HWND GetForegroundWindow() { return GActive; }
// Succeeds only if the root really ended up active, as a handler can divert the activation.
bool SetForegroundWindow(HWND Wnd) { return IsWindow(Wnd) && (SetActiveWindow(Wnd), GActive == RootOf(Wnd)); }

bool BringWindowToTop(HWND Wnd) {
  return SetWindowPos(Wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool EnableWindow(HWND Wnd, bool Enable) {
  PWindow W = FindLocal(Wnd);
  if (!W) return false;
  bool WasDisabled = (W->Style & WS_DISABLED) != 0;
  // The result says whether the window was disabled before, not whether the call worked. If
  // nothing changes, no message is sent.
  if (WasDisabled == !Enable) return WasDisabled;
  if (!Enable) {
    // Modes, focus and capture are given up before the disabled bit is set, so their handlers
    // still see an enabled window. This covers descendants too: the focus in an edit on a disabled
    // panel is dropped.
    SendMessage(Wnd, WM_CANCELMODE);
    if (FocusInside(GFocus, Wnd)) SetFocus(0);
    if (GCapture && (GCapture == Wnd || IsChild(Wnd, GCapture))) ReleaseCapture();
    W->Style |= WS_DISABLED;
  } else {
    W->Style &= ~WS_DISABLED;
  }
  SendMessage(Wnd, WM_ENABLE, Enable ? 1 : 0);
  return WasDisabled;
}

bool IsWindowEnabled(HWND Wnd) {
  PWindow W = Find(Wnd);
  return W && !(W->Style & WS_DISABLED);
}

HWND SetCapture(HWND Wnd) {
  HWND Old = GCapture;
  if (Wnd && !FindLocal(Wnd)) return Old;
  // Changed before anyone is told, so a WM_CAPTURECHANGED handler already sees the new owner.
  // Capturing again with the same window sends nothing.
  GCapture = Wnd;
  if (TDisplayHooks* D = Display(); D && Old != Wnd) D->CaptureChanged(Wnd);
  if (Old && Old != Wnd) SendMessage(Old, WM_CAPTURECHANGED, 0, LPARAM(Wnd));
  return Old;
}

bool ReleaseCapture() {
  HWND Old = GCapture;
  // Cleared first, so a handler that calls ReleaseCapture again finds nothing to release and the
  // messages don't repeat.
  GCapture = 0;
  if (TDisplayHooks* D = Display(); D && Old) D->CaptureChanged(0);
  if (Old) SendMessage(Old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() { return GCapture; }

}  // namespace vcl
