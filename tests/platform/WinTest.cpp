// The OS slice: window table, message order, queue, timers, focus, input
// simulation, geometry, scroll bars and the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "win/Windows.h"

using namespace vcl;

namespace {

// One message as a window procedure saw it. ShiftDown is sampled while the message is being
// handled, so it shows the key state that belongs to that message and not the state at the time a
// test looks.
struct TRec {
  HWND Wnd;
  UINT Msg;
  WPARAM W;
  LPARAM L;
  Byte ShiftDown;
};
// Shared by the windows of both test classes, because a window procedure is a plain function with
// no fixture to write to. SetUp empties it, and tests empty it again once their own setup traffic
// has passed.
std::vector<TRec> Recs;

// Only these messages reach Recs. Many tests compare whole message lists, so an addition here can
// show up in their results; WM_VSCROLL is absent, which is why the scroll bar test installs its
// own procedure.
const UINT Interesting[] = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                            WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_DESTROY, WM_NCDESTROY,
                            WM_SETFOCUS, WM_KILLFOCUS, WM_ACTIVATE, WM_KEYDOWN, WM_KEYUP, WM_CHAR,
                            WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSELEAVE,
                            WM_TIMER, WM_USER, WM_USER + 1, WM_USER + 2, WM_PAINT};

// Records before handling, so a message sent from inside DefWindowProc lands after the one that
// caused it.
LRESULT RecordingProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  for (UINT I : Interesting)
    if (I == Msg) Recs.push_back({Wnd, Msg, W, L, Byte(GetKeyState(VK_SHIFT) < 0)});
  // A recognisable nonzero answer: it tells a send that reached this procedure from one that
  // returned 0.
  if (Msg == WM_USER + 2) return 42;
  return DefWindowProc(Wnd, Msg, W, L);
}

// Keeps the order of arrival. A Wnd of 0 takes the messages of all windows.
std::vector<UINT> MsgsOf(HWND Wnd) {
  std::vector<UINT> R;
  for (auto& X : Recs)
    if (!Wnd || X.Wnd == Wnd) R.push_back(X.Msg);
  return R;
}

// Runs until the queue has nothing left, due timers and paints included. TranslateMessage must
// come before DispatchMessage, as it turns key presses into WM_CHAR. The loop can end only because
// RecordingProc hands WM_PAINT to DefWindowProc, which validates the window; a paint left invalid
// would be offered again and again.
void PumpAll() {
  TMsg M;
  while (PeekMessage(M, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(M);
    DispatchMessage(M);
  }
}

class WinTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TWndClass C;
    C.lpfnWndProc = &RecordingProc;
    C.lpszClassName = "WinTestPlain";
    RegisterClass(C);
    // The second class reuses the same structure, so it differs from the first in name and
    // double-click style only.
    C.lpszClassName = "WinTestDbl";
    C.style = CS_DBLCLKS;
    RegisterClass(C);
  }
  // With the clock frozen, timers and double-click times move only through AdvanceTickCount.
  // Leftover messages are pumped before Recs is cleared, since pumping can itself record.
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    PumpAll();
    Recs.clear();
  }
  void TearDown() override {
    // A test may have destroyed its window already, hence the check.
    for (HWND W : Made)
      if (IsWindow(W)) DestroyWindow(W);
    PumpAll();
    ResetInputState();
    FreezeTickCount(false);
  }
  // The size is that of the whole window, frame included. The handle is kept in Made so that
  // TearDown destroys it.
  HWND Top(Integer X, Integer Y, Integer W, Integer H, DWORD Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
           const char* Cls = "WinTestPlain") {
    HWND R = CreateWindowEx(0, Cls, "Top", Style, X, Y, W, H, 0);
    Made.push_back(R);
    return R;
  }
  // Not added to Made: a child is destroyed along with its parent. X and Y count from the parent's
  // client area.
  HWND Child(HWND Parent, Integer X, Integer Y, Integer W, Integer H, const char* Cls = "WinTestPlain") {
    return CreateWindowEx(0, Cls, "", WS_CHILD | WS_VISIBLE, X, Y, W, H, Parent);
  }
  std::vector<HWND> Made;
};

TEST_F(WinTest, CreationAndDestructionSendTheOSMessagesInOrder) {
  HWND P = Top(10, 10, 200, 100, WS_OVERLAPPEDWINDOW);
  HWND C = Child(P, 0, 0, 50, 50);
  std::vector<UINT> Create{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
  auto PM = MsgsOf(P);
  ASSERT_GE(PM.size(), 5u);
  // Only the first five are compared, so messages that follow creation do not matter here.
  EXPECT_EQ(std::vector<UINT>(PM.begin(), PM.begin() + 5), Create);
  auto CM = MsgsOf(C);
  ASSERT_GE(CM.size(), 6u);
  EXPECT_EQ(std::vector<UINT>(CM.begin(), CM.begin() + 5), Create);
  EXPECT_EQ(CM[5], WM_SHOWWINDOW);  // WS_VISIBLE shows it right away
  Recs.clear();
  DestroyWindow(P);
  std::vector<std::pair<HWND, UINT>> D;
  for (auto& R : Recs)
    if (R.Msg == WM_DESTROY || R.Msg == WM_NCDESTROY) D.push_back({R.Wnd, R.Msg});
  // The parent hears WM_DESTROY while its child still exists, and WM_NCDESTROY only after the
  // child is gone.
  std::vector<std::pair<HWND, UINT>> Want{{P, WM_DESTROY}, {C, WM_DESTROY}, {C, WM_NCDESTROY}, {P, WM_NCDESTROY}};
  EXPECT_EQ(D, Want);
  EXPECT_FALSE(IsWindow(P));
  EXPECT_FALSE(IsWindow(C));
  EXPECT_FALSE(PostMessage(P, WM_USER));  // stale handles name no window
  EXPECT_EQ(SendMessage(P, WM_USER + 2), 0);
}

TEST_F(WinTest, QueueRetrievalOrderPostedThenQuitThenPaintThenTimer) {
  HWND W = Top(0, 0, 100, 100);
  PumpAll();
  Recs.clear();
  // The sources are armed in nearly the reverse of the expected order: the timer is due and the
  // paint pending before anything is posted, so the result can't come from order of arrival.
  SetTimer(W, 7, 10);
  AdvanceTickCount(10);
  InvalidateRect(W, nullptr, true);
  PostMessage(W, WM_USER);
  PostMessage(W, WM_USER + 1);
  PostQuitMessage(3);
  std::vector<UINT> Got;
  TMsg M;
  while (PeekMessage(M, 0, 0, 0, PM_REMOVE)) {
    Got.push_back(M.message);
    if (M.message == WM_QUIT) {
      EXPECT_EQ(M.wParam, 3u);
    }
    DispatchMessage(M);
    // Keeps the test from hanging if some message, such as a paint, keeps coming back.
    if (Got.size() > 10) break;
  }
  EXPECT_EQ(Got, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_QUIT, WM_PAINT, WM_TIMER}));
  EXPECT_EQ(SendMessage(W, WM_USER + 2), 42);  // sending is a direct call
  KillTimer(W, 7);
}

TEST_F(WinTest, TimersFireFromTheQueueOnTheDrivenClock) {
  HWND W = Top(0, 0, 50, 50);
  PumpAll();
  Recs.clear();
  ASSERT_EQ(SetTimer(W, 1, 100), 1u);
  // Recs is not cleared between calls, so the count is a running total: 0 at 99 ms, 1 at 100, 2
  // after the long gap, and still 2 once the timer is killed.
  auto Timers = [&] {
    PumpAll();
    Integer N = 0;
    for (auto& R : Recs) N += R.Msg == WM_TIMER;
    return N;
  };
  AdvanceTickCount(99);
  EXPECT_EQ(Timers(), 0);
  AdvanceTickCount(1);
  EXPECT_EQ(Timers(), 1);
  AdvanceTickCount(1000);  // a late timer fires once, not once per period
  EXPECT_EQ(Timers(), 2);
  EXPECT_TRUE(KillTimer(W, 1));
  AdvanceTickCount(500);
  EXPECT_EQ(Timers(), 2);
  EXPECT_FALSE(KillTimer(W, 1));
}

TEST_F(WinTest, FocusChangeSendsKillFocusThenSetFocusNamingTheOtherWindow) {
  HWND P = Top(0, 0, 200, 200);
  HWND A = Child(P, 0, 0, 50, 20), B = Child(P, 0, 30, 50, 20);
  SetFocus(A);
  Recs.clear();
  SetFocus(B);
  std::vector<std::tuple<HWND, UINT, WPARAM>> Got;
  for (auto& R : Recs)
    if (R.Msg == WM_SETFOCUS || R.Msg == WM_KILLFOCUS) Got.emplace_back(R.Wnd, R.Msg, R.W);
  // The WPARAM of each message names the other window: A is told that B gains the focus, B that A
  // lost it.
  std::vector<std::tuple<HWND, UINT, WPARAM>> Want{{A, WM_KILLFOCUS, B}, {B, WM_SETFOCUS, A}};
  EXPECT_EQ(Got, Want);
  EXPECT_EQ(GetFocus(), B);
  // The focus is on B, but it is the parent that gets disabled; that is enough to clear it.
  EnableWindow(P, false);  // disabling takes the focus away
  EXPECT_EQ(GetFocus(), 0u);
}

TEST_F(WinTest, KeysArriveWithTheKeyStateOfTheirTimeAndCharsInBetween) {
  HWND P = Top(0, 0, 100, 100);
  SetFocus(P);
  Recs.clear();
  SimulateKeyPress('A', true);
  SimulateKeyPress('B');
  // Shift is already up again here, before any message is handled. The ShiftDown values below
  // still show it held for 'A', because GetKeyState follows the messages as they are retrieved.
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) == 0);
  PumpAll();
  std::vector<std::tuple<UINT, WPARAM, Byte>> Got;
  for (auto& R : Recs)
    if (R.Msg == WM_KEYDOWN || R.Msg == WM_KEYUP || R.Msg == WM_CHAR) Got.emplace_back(R.Msg, R.W, R.ShiftDown);
  // The state changes before the key's own message is handled: Shift's press already records 1 and
  // its release 0. Key messages carry the key code 'B', while WM_CHAR carries the typed 'b'.
  std::vector<std::tuple<UINT, WPARAM, Byte>> Want{
      {WM_KEYDOWN, VK_SHIFT, 1}, {WM_KEYDOWN, 'A', 1}, {WM_CHAR, 'A', 1}, {WM_KEYUP, 'A', 1},
      {WM_KEYUP, VK_SHIFT, 0},   {WM_KEYDOWN, 'B', 0}, {WM_CHAR, 'b', 0}, {WM_KEYUP, 'B', 0}};
  EXPECT_EQ(Got, Want);
}

TEST_F(WinTest, MouseClicksAndDoubleClicksFollowTheOSRules) {
  HWND P = Top(100, 100, 300, 200, WS_POPUP | WS_VISIBLE, "WinTestDbl");
  HWND Q = Top(500, 100, 100, 100, WS_POPUP | WS_VISIBLE, "WinTestPlain");
  PumpAll();
  Recs.clear();
  SimulateDblClick(TPoint(110, 120));
  SimulateDblClick(TPoint(510, 120));
  PumpAll();
  auto Mouse = [&](HWND W) {
    std::vector<UINT> R;
    for (UINT M : MsgsOf(W))
      if (M >= WM_MOUSEMOVE && M <= WM_LBUTTONDBLCLK) R.push_back(M);
    return R;
  };
  // With CS_DBLCLKS the second press arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN; the
  // class without it gets two plain presses.
  EXPECT_EQ(Mouse(P), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  EXPECT_EQ(Mouse(Q), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  for (auto& R : Recs)
    if (R.Wnd == P && R.Msg == WM_LBUTTONDOWN) {
      // A popup without a frame has its client area at its corner, so screen (110, 120) less (100,
      // 100) gives (10, 20).
      EXPECT_EQ(LParamToPoint(R.L), TPoint(10, 20));
    }
  // Too slow for a double-click.
  Recs.clear();
  SimulateClick(TPoint(110, 120));
  // The clock is frozen, so without this step both clicks would carry the same time and pair up.
  AdvanceTickCount(GetDoubleClickTime() + 1);
  SimulateClick(TPoint(110, 120));
  PumpAll();
  EXPECT_EQ(Mouse(P), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(WinTest, TrackedWindowIsToldWhenTheMouseLeavesIt) {
  HWND P = Top(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND C = Child(P, 100, 100, 50, 50);
  SimulateMouseMove(TPoint(10, 10));
  TTrackMouseEvent T;
  T.dwFlags = TME_LEAVE;
  T.hwndTrack = P;
  ASSERT_TRUE(TrackMouseEvent(T));
  PumpAll();
  Recs.clear();
  SimulateMouseMove(TPoint(20, 20));
  PumpAll();
  EXPECT_TRUE(MsgsOf(P) == std::vector<UINT>{WM_MOUSEMOVE});
  SimulateMouseMove(TPoint(110, 110));  // onto the child: leaves the parent's client area
  PumpAll();
  // Recs still holds the move to (20, 20), which is the WM_MOUSEMOVE here; the move onto the child
  // adds only the leave.
  EXPECT_EQ(MsgsOf(P), (std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSELEAVE}));
  EXPECT_EQ(MsgsOf(C), (std::vector<UINT>{WM_MOUSEMOVE}));
}

// Drawing turned off on a window (WM_SETREDRAW): nothing on it or below it
// takes an invalidation, a child destroyed or moved meanwhile included;
// turned back on, the window and every child are painted once, whole.
TEST_F(WinTest, RedrawOffHoldsInvalidationUntilTurnedBackOn) {
  HWND P = Top(0, 0, 300, 200);
  HWND A = Child(P, 10, 10, 50, 50);
  HWND B = Child(P, 100, 10, 50, 50);
  HWND Inner = Child(A, 5, 5, 20, 20);
  PumpAll();
  HWND Gone = Child(P, 200, 10, 40, 40);
  // Clears the paints due from creation, so that any paint seen later comes from the steps below.
  PumpAll();
  Recs.clear();
  SendMessage(P, WM_SETREDRAW, 0, 0);
  InvalidateRect(A, nullptr, true);
  RedrawWindow(Inner, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
  MoveWindow(B, 120, 20, 50, 50, true);
  DestroyWindow(Gone);
  TRect U;
  for (HWND W : {P, A, B, Inner}) EXPECT_FALSE(GetUpdateRect(W, &U, false)) << W;
  PumpAll();
  // Asks for all windows, so the destroyed child is covered too.
  const auto Held = MsgsOf(0);
  EXPECT_EQ(std::count(Held.begin(), Held.end(), WM_PAINT), 0);
  SendMessage(P, WM_SETREDRAW, 1, 0);
  PumpAll();
  for (HWND W : {P, A, B, Inner}) {
    const auto M = MsgsOf(W);
    EXPECT_EQ(std::count(M.begin(), M.end(), WM_PAINT), 1) << W;
  }
  // On again, invalidation works as before.
  Recs.clear();
  InvalidateRect(B, nullptr, true);
  EXPECT_TRUE(GetUpdateRect(B, &U, false));
  PumpAll();
  EXPECT_EQ(MsgsOf(B), std::vector<UINT>{WM_PAINT});
}

TEST_F(WinTest, GeometryOfFramesChildrenAndHitTesting) {
  struct {
    DWORD Style, ExStyle;
    // Holds the four frame widths (left, top, right, bottom), not a rectangle.
    TRect Insets;
  } Cases[] = {
      {WS_OVERLAPPEDWINDOW, 0, TRect(4, 23, 4, 4)},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, TRect(3, 22, 3, 3)},
      {WS_CHILD | WS_BORDER, 0, TRect(1, 1, 1, 1)},
      {WS_CHILD, WS_EX_CLIENTEDGE, TRect(2, 2, 2, 2)},
      {WS_CHILD | WS_VSCROLL | WS_HSCROLL, 0, TRect(0, 0, 16, 16)},
      {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, TRect(3, 18, 3, 3)},
  };
  for (auto& C : Cases) EXPECT_EQ(NonClientInsets(C.Style, C.ExStyle), C.Insets) << std::hex << C.Style;

  HWND P = Top(100, 50, 400, 300);
  TRect R;
  GetClientRect(P, R);
  // 400 - 4 - 4 = 392 wide and 300 - 23 - 4 = 273 high, by the insets of the first case.
  EXPECT_EQ(R, TRect(0, 0, 392, 273));
  HWND A = Child(P, 10, 10, 200, 200);
  HWND B = Child(A, 5, 5, 20, 20);
  TPoint Pt(0, 0);
  ClientToScreen(B, Pt);
  EXPECT_EQ(Pt, TPoint(100 + 4 + 10 + 5, 50 + 23 + 10 + 5));
  EXPECT_EQ(WindowFromPoint(Pt), B);
  EnableWindow(B, false);
  EXPECT_EQ(WindowFromPoint(Pt), A);  // disabled children let their parent take the point
  ShowWindow(A, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(Pt), P);
  // B was never hidden itself; a hidden ancestor is enough.
  EXPECT_FALSE(IsWindowVisible(B));
  // Hit tests take screen points. Y 60 is 10 pixels below the window's top, inside the 23 pixel
  // top inset; X 101 below is 1 pixel into the 4 pixel left border.
  EXPECT_EQ(SendMessage(P, WM_NCHITTEST, 0, PointToLParam(TPoint(150, 60))), HTCAPTION);
  EXPECT_EQ(SendMessage(P, WM_NCHITTEST, 0, PointToLParam(TPoint(101, 200))), HTLEFT);
}

TEST_F(WinTest, ScrollBarsClampAndTakeTheirPlace) {
  HWND P = Top(0, 0, 200, 200);
  HWND C = CreateWindowEx(0, "WinTestPlain", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, P);
  TScrollInfo S;
  S.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  S.nMin = 0;
  S.nMax = 99;
  S.nPage = 10;
  S.nPos = 500;
  // The highest position is nMax - nPage + 1 = 99 - 10 + 1 = 90, so 500 is cut to that.
  EXPECT_EQ(SetScrollInfo(C, SB_VERT, S, true), 90);  // the last page starts at 90
  TRect R;
  GetClientRect(C, R);
  EXPECT_EQ(R.Right, 100 - GetSystemMetrics(SM_CXVSCROLL));
  // Clicks on the bar: the arrows scroll by a line, the track by a page.
  std::vector<WPARAM> Codes;
  // Records WM_VSCROLL, then passes everything on to RecordingProc. The plus turns the lambda into
  // a plain function pointer, which works only while it captures nothing.
  SetWindowLongPtr(C, GWL_WNDPROC, LONG_PTR(+[](HWND W, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
    if (M == WM_VSCROLL) Recs.push_back({W, M, WP, LP, 0});
    return RecordingProc(W, M, WP, LP);
  }));
  TRect WR;
  GetWindowRect(C, WR);
  Recs.clear();
  // Up arrow, down arrow, then the track. The thumb sits at the end of the range, so 30 pixels
  // from the top is above it and pages up.
  for (TPoint P : {TPoint(WR.Right - 8, WR.Top + 3), TPoint(WR.Right - 8, WR.Bottom - 3), TPoint(WR.Right - 8, WR.Top + 30)})
    SendMessage(C, WM_NCLBUTTONDOWN, WPARAM(SendMessage(C, WM_NCHITTEST, 0, PointToLParam(P))), PointToLParam(P));
  for (auto& R : Recs)
    if (R.Msg == WM_VSCROLL) Codes.push_back(R.W & 0xFFFF);
  EXPECT_EQ(Codes, (std::vector<WPARAM>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEUP, SB_ENDSCROLL}));
  S.nPage = 200;  // everything fits: the bar goes away
  SetScrollInfo(C, SB_VERT, S, true);
  GetClientRect(C, R);
  EXPECT_EQ(R.Right, 100);
  EXPECT_EQ(GetScrollPos(C, SB_VERT), 0);
}

TEST_F(WinTest, ClipboardFormatsAndData) {
  UINT F = RegisterClipboardFormat("Kx Test Format");
  EXPECT_GE(F, 0xC000u);
  // Names match without regard to case, and the first spelling is the one kept.
  EXPECT_EQ(RegisterClipboardFormat("KX TEST FORMAT"), F);
  EXPECT_EQ(GetClipboardFormatName(F), "Kx Test Format");
  EXPECT_FALSE(SetClipboardData(CF_TEXT, "x"));  // not open
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_FALSE(OpenClipboard(0));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, "hello");
  // The explicit length keeps the zero byte; a bare literal would end at it.
  SetClipboardData(F, std::string("\0\1", 2));
  CloseClipboard();
  std::string D;
  EXPECT_TRUE(GetClipboardData(CF_TEXT, D));
  EXPECT_EQ(D, "hello");
  EXPECT_TRUE(GetClipboardData(F, D));
  EXPECT_EQ(D.size(), 2u);
  // 0 starts the enumeration and each format leads to the next, in the order they were set.
  EXPECT_EQ(EnumClipboardFormats(0), CF_TEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), F);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
}

TEST_F(WinTest, OtherThreadsPostAndSendIntoTheOwnersQueue) {
  // The window belongs to the thread that creates it, so RecordingProc and its writes to Recs run
  // on the test's thread, even for messages from T.
  HWND W = Top(0, 0, 50, 50);
  PumpAll();
  Recs.clear();
  LRESULT Sent = 0;
  std::thread T([&] {
    PostMessage(W, WM_USER, 5, 0);
    Sent = SendMessage(W, WM_USER + 2);
  });
  // The send waits until this thread pumps.
  for (int I = 0; I < 200 && Sent == 0; ++I) {
    PumpAll();
    WaitMessage(10);
  }
  T.join();
  EXPECT_EQ(Sent, 42);
  // Both arrived, handled on this thread; a pending send is handled before
  // posted messages, so their order depends on timing.
  auto M = MsgsOf(W);
  // Sorting by message number makes the comparison independent of which one came first.
  std::sort(M.begin(), M.end());
  EXPECT_EQ(M, (std::vector<UINT>{WM_USER, WM_USER + 2}));
}

}  // namespace
