// Message sending, the per-thread queues, timers and the clock.
#include <algorithm>
#include <chrono>

#include <sys/eventfd.h>

#include "Classes.Threads.h"
#include "win/Windows.internal.h"

namespace vcl {
namespace win {

namespace {

// Gives each thread a message queue and carries messages from posting to the window procedure.
// Posting appends to the target's queue under its lock and signals it; on the owning thread
// GetMessage alternates between PeekMessage and WaitMessage, and DispatchMessage calls the
// procedure. Paint and timer messages aren't stored but made at retrieval, after the posted ones.
// A send to another thread waits on the sender's own queue and serves incoming sends meanwhile, so
// two threads sending to each other don't block. The registry's lock guards the table of queues
// and the results of such sends.
struct TQueueRegistry {
  std::mutex Lock;
  std::unordered_map<DWORD, std::shared_ptr<TQueue>> Queues;
};

// Not deleted, so a thread that ends late can still unregister its queue here.
TQueueRegistry& Registry() {
  static auto* R = new TQueueRegistry;
  return *R;
}

// Unregisters the thread's queue when the thread ends.
struct TQueueHolder {
  std::shared_ptr<TQueue> Q;
  ~TQueueHolder() {
    if (!Q) return;
    // From here on QueueOf finds nothing for this thread; code that already holds the queue keeps
    // it alive through its own shared pointer.
    std::lock_guard<std::mutex> G(Registry().Lock);
    Registry().Queues.erase(Q->ThreadId);
  }
};

// A window of -1 selects messages without a window and 0 selects them all. Min and Max both 0 mean
// no limit on the message number.
bool Matches(const TMsg& M, HWND Wnd, UINT Min, UINT Max) {
  if (Wnd == HWND(-1)) {
    if (M.hwnd) return false;
  } else if (Wnd && M.hwnd != Wnd) {
    return false;
  }
  if (Min == 0 && Max == 0) return true;
  return M.message >= Min && M.message <= Max;
}

bool RangeHas(UINT Msg, UINT Min, UINT Max) { return (Min == 0 && Max == 0) || (Msg >= Min && Msg <= Max); }

void HandleSent(TQueue& Q) {
  for (;;) {
    std::shared_ptr<TSentMsg> S;
    {
      // The lock covers just the removal from the list. The procedure below runs without it, since
      // it may itself post or send to this queue.
      std::lock_guard<std::mutex> G(Q.Lock);
      if (Q.Sent.empty()) return;
      S = Q.Sent.front();
      Q.Sent.pop_front();
    }
    LRESULT R = 0;
    // If the window is gone the result stays 0, but the message is still marked done so that the
    // sender stops waiting.
    PWindow W = Find(S->Wnd);
    if (W) R = W->Proc(S->Wnd, S->Msg, S->WParam, S->LParam);
    std::shared_ptr<TQueue> Sender;
    {
      // SendMessage reads Result and Done under this same lock, so it sees both or neither.
      std::lock_guard<std::mutex> G(Registry().Lock);
      S->Result = R;
      S->Done = true;
      auto It = Registry().Queues.find(S->SenderThread);
      if (It != Registry().Queues.end()) Sender = It->second;
    }
    // The sender waits on its own queue's condition.
    if (Sender) {
      std::lock_guard<std::mutex> G(Sender->Lock);
      Signal(*Sender);
    }
  }
}

UINT_PTR NextThreadTimerId = 0x7FFF0000;

}  // namespace

// Callers hold Q.Lock, so the count can't change between a waiter's check and its wait. The event
// descriptor wakes a wait on file descriptors, which the condition variable can't reach.
void Signal(TQueue& Q) {
  ++Q.WakeCount;
  Q.Wake.notify_all();
  if (Q.WakeFd >= 0) eventfd_write(Q.WakeFd, 1);
}

// The queue is made on the thread's first call. Until then QueueOf returns null to other threads,
// and posts to this thread fail.
TQueue& CurrentQueue() {
  thread_local TQueueHolder Holder;
  if (!Holder.Q) {
    Holder.Q = std::make_shared<TQueue>();
    Holder.Q->ThreadId = GetCurrentThreadId();
    std::lock_guard<std::mutex> G(Registry().Lock);
    Registry().Queues[Holder.Q->ThreadId] = Holder.Q;
  }
  return *Holder.Q;
}

std::shared_ptr<TQueue> QueueOf(DWORD ThreadId) {
  if (ThreadId == GetCurrentThreadId()) {
    // Makes sure the caller's own queue exists. This must come before the lock below, because
    // CurrentQueue takes the same lock to register.
    CurrentQueue();
  }
  std::lock_guard<std::mutex> G(Registry().Lock);
  auto It = Registry().Queues.find(ThreadId);
  return It == Registry().Queues.end() ? nullptr : It->second;
}

void RemoveWindowTimers(HWND Wnd) {
  PWindow W = Find(Wnd);
  // Timers live in the queue of the thread that owns the window; if the window can't be found any
  // more, the calling thread's queue is searched.
  auto Q = QueueOf(W ? W->ThreadId : GetCurrentThreadId());
  if (!Q) return;
  std::lock_guard<std::mutex> G(Q->Lock);
  Q->Timers.erase(std::remove_if(Q->Timers.begin(), Q->Timers.end(), [&](const TTimer& T) { return T.Wnd == Wnd; }),
                  Q->Timers.end());
}

void PostInput(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  PWindow W = Find(Wnd);
  if (!W) return;
  auto Q = QueueOf(W->ThreadId);
  if (!Q) return;
  TQueuedMsg E;
  E.Msg.hwnd = Wnd;
  E.Msg.message = Msg;
  E.Msg.wParam = WParam;
  E.Msg.lParam = LParam;
  E.Msg.time = GetTickCount();
  E.Msg.pt = CursorPos();
  E.Input = true;
  // A copy of the 256 key states as they are now, so that the receiver sees the keys as they stood
  // at this event and not at retrieval.
  E.KeyState = std::make_shared<std::vector<Byte>>(AsyncKeyState(), AsyncKeyState() + 256);
  std::lock_guard<std::mutex> G(Q->Lock);
  Q->Posted.push_back(std::move(E));
  Signal(*Q);
}

// Leaves the window empty on purpose: ResolveInput picks it at retrieval, so keys typed ahead go
// to whichever window has the focus by then.
void PostKeyboardInput(UINT Msg, WPARAM WParam, LPARAM LParam, bool FromDisplay, const String& Text) {
  TQueue& Q = CurrentQueue();
  TQueuedMsg E;
  E.FromDisplay = FromDisplay;
  E.Text = Text;
  E.Msg.message = Msg;
  E.Msg.wParam = WParam;
  E.Msg.lParam = LParam;
  E.Msg.time = GetTickCount();
  E.Msg.pt = CursorPos();
  E.Input = true;
  E.Keyboard = true;
  E.KeyState = std::make_shared<std::vector<Byte>>(AsyncKeyState(), AsyncKeyState() + 256);
  std::lock_guard<std::mutex> G(Q.Lock);
  Q.Posted.push_back(std::move(E));
  Signal(Q);
}

namespace {

// Routes input to its window as of now. False drops it (nobody to take it).
bool ResolveInput(TQueuedMsg& E) {
  if (!E.Input) return true;
  TMsg& M = E.Msg;
  if (E.Keyboard) {
    const Byte* K = E.KeyState ? E.KeyState->data() : AsyncKeyState();
    const bool Alt = K[VK_MENU] & 0x80, Ctrl = K[VK_CONTROL] & 0x80;
    const bool Up = M.message == WM_KEYUP || M.message == WM_SYSKEYUP;
    HWND Target = GetFocus();
    // Alt without Ctrl makes a system key, and so does F10. The release of Alt is named separately
    // because the key state may no longer show Alt as down.
    bool Sys = (Alt && !Ctrl) || M.wParam == WPARAM(VK_F10) || (Up && M.wParam == WPARAM(VK_MENU));
    if (!Target) {
      Target = GetActiveWindow();
      // With no focus the active window gets the key, as a system key.
      Sys = true;
    }
    if (!Target) return false;
    M.hwnd = Target;
    M.message = Up ? (Sys ? WM_SYSKEYUP : WM_KEYUP) : (Sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
    // The target is now fixed. If the message was just peeked at, the next pass doesn't route it
    // again and merely checks that the window exists.
    E.Keyboard = false;
    return true;
  }
  HWND Capture = GetCapture();
  if (Capture && Capture != M.hwnd && M.message >= WM_MOUSEFIRST && M.message <= WM_MOUSELAST &&
      M.message != WM_MOUSEWHEEL) {
    TPoint P = M.pt;
    // The position in lParam was relative to the first window, so it is worked out again from the
    // screen point for the capturing one. The wheel isn't redirected.
    ScreenToClient(Capture, P);
    M.hwnd = Capture;
    M.lParam = PointToLParam(P);
  }
  return IsWindow(M.hwnd);
}

}  // namespace

}  // namespace win

using namespace win;

// ---------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------
LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Wnd == HWND_BROADCAST) {
    // Receivers may create or destroy windows: the list is taken first.
    const DWORD Me = GetCurrentThreadId();
    for (HWND H : GetTopLevelWindows()) {
      PWindow T = Find(H);
      if (!T) continue;
      // Windows of this thread are called directly and the others get a post, so a broadcast
      // doesn't wait for other threads.
      if (T->ThreadId == Me)
        T->Proc(H, Msg, WParam, LParam);
      else
        PostMessage(H, Msg, WParam, LParam);
    }
    return 0;
  }
  PWindow W = Find(Wnd);
  if (!W) return 0;
  const DWORD Me = GetCurrentThreadId();
  // Within one thread a send is a plain call that passes by the queue and messages already posted.
  if (W->ThreadId == Me) return W->Proc(Wnd, Msg, WParam, LParam);
  auto Target = QueueOf(W->ThreadId);
  if (!Target) return 0;
  // Shared by both sides, so it stays valid for the receiver if the sender gives up early.
  auto S = std::make_shared<TSentMsg>();
  S->Wnd = Wnd;
  S->Msg = Msg;
  S->WParam = WParam;
  S->LParam = LParam;
  S->SenderThread = Me;
  {
    std::lock_guard<std::mutex> G(Target->Lock);
    Target->Sent.push_back(S);
    Signal(*Target);
  }
  TQueue& Own = CurrentQueue();
  for (;;) {
    {
      std::lock_guard<std::mutex> G(Registry().Lock);
      if (S->Done) return S->Result;
    }
    // The window may be destroyed before it answers; the sender then gives up with 0.
    if (!IsWindow(Wnd)) return 0;
    HandleSent(Own);
    std::unique_lock<std::mutex> L(Own.Lock);
    // The result is set under another lock, so a signal can arrive between the check and this
    // wait. The 5 ms limit bounds that delay and also lets the loop notice a destroyed window.
    Own.Wake.wait_for(L, std::chrono::milliseconds(5));
  }
}

LRESULT CallWindowProc(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  return Proc ? Proc(Wnd, Msg, WParam, LParam) : 0;
}

// ---------------------------------------------------------------------------
// Posting and retrieving
// ---------------------------------------------------------------------------
bool PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (!Wnd) return PostThreadMessage(GetCurrentThreadId(), Msg, WParam, LParam);
  if (Wnd == HWND_BROADCAST) {
    for (HWND H : GetTopLevelWindows()) PostMessage(H, Msg, WParam, LParam);
    return true;
  }
  PWindow W = Find(Wnd);
  if (!W) return false;
  auto Q = QueueOf(W->ThreadId);
  if (!Q) return false;
  TQueuedMsg E;
  E.Msg.hwnd = Wnd;
  E.Msg.message = Msg;
  E.Msg.wParam = WParam;
  E.Msg.lParam = LParam;
  E.Msg.time = GetTickCount();
  E.Msg.pt = CursorPos();
  std::lock_guard<std::mutex> G(Q->Lock);
  Q->Posted.push_back(std::move(E));
  Signal(*Q);
  return true;
}

// The window stays 0, so DispatchMessage delivers such a message to no procedure; the thread's own
// loop has to act on it.
bool PostThreadMessage(DWORD ThreadId, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto Q = QueueOf(ThreadId);
  if (!Q) return false;
  TQueuedMsg E;
  E.Msg.message = Msg;
  E.Msg.wParam = WParam;
  E.Msg.lParam = LParam;
  E.Msg.time = GetTickCount();
  E.Msg.pt = CursorPos();
  std::lock_guard<std::mutex> G(Q->Lock);
  Q->Posted.push_back(std::move(E));
  Signal(*Q);
  return true;
}

void PostQuitMessage(Integer ExitCode) {
  TQueue& Q = CurrentQueue();
  std::lock_guard<std::mutex> G(Q.Lock);
  // Quit is a flag and not a queued message, so matching posted messages are retrieved ahead of
  // WM_QUIT.
  Q.QuitPosted = true;
  Q.QuitCode = ExitCode;
  Signal(Q);
}

void RunGetMessageHooks(TMsg& Msg, UINT RemoveFlags);  // Windows.Hooks.cpp

namespace {
bool PeekQueuedMessage(TMsg& Msg, HWND Wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg);
}

// Every retrieved message passes the thread's WH_GETMESSAGE hooks.
bool PeekMessage(TMsg& Msg, HWND Wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg) {
  if (!PeekQueuedMessage(Msg, Wnd, FilterMin, FilterMax, RemoveMsg)) return false;
  RunGetMessageHooks(Msg, RemoveMsg);
  return true;
}

namespace {
// Looks in a fixed order: sent messages are handled first, then come posted ones, quit, paint and
// timers. A paint or timer is thus returned only when no posted message passes the filter.
bool PeekQueuedMessage(TMsg& Msg, HWND Wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg) {
  TQueue& Q = CurrentQueue();
  // Pumping first turns waiting display input into posted messages that this same call can return.
  if (TDisplayHooks* D = Display()) D->Pump();
  HandleSent(Q);
  const bool Remove = (RemoveMsg & PM_REMOVE) != 0;
  {
    std::lock_guard<std::mutex> G(Q.Lock);
    for (auto It = Q.Posted.begin(); It != Q.Posted.end();) {
      if (It->Input && !ResolveInput(*It)) {
        It = Q.Posted.erase(It);
        continue;
      }
      // The filter comes after ResolveInput, because routing can change both the window and the
      // message number.
      if (!Matches(It->Msg, Wnd, FilterMin, FilterMax)) {
        ++It;
        continue;
      }
      Msg = It->Msg;
      if (Remove) {
        // The thread's key state moves on only when the message is really removed;
        // TranslateMessage reads it from there.
        if (It->Input && It->KeyState) std::copy(It->KeyState->begin(), It->KeyState->end(), Q.KeyState);
        Q.Current = Msg;
        Q.CurrentFromDisplay = It->FromDisplay;
        Q.CurrentText = std::move(It->Text);
        Q.Posted.erase(It);
      }
      return true;
    }
    if (Q.QuitPosted && RangeHas(WM_QUIT, FilterMin, FilterMax) && (!Wnd || Wnd == HWND(-1))) {
      Msg = TMsg();
      Msg.message = WM_QUIT;
      Msg.wParam = WPARAM(Q.QuitCode);
      Msg.time = GetTickCount();
      if (Remove) Q.QuitPosted = false;
      return true;
    }
  }
  if (RangeHas(WM_PAINT, FilterMin, FilterMax) && Wnd != HWND(-1)) {
    // Retrieval doesn't clear the update region. The same window is reported again until
    // BeginPaint or a validation empties it.
    HWND P = FindWindowToPaint(Q.ThreadId, Wnd);
    if (P) {
      Msg = TMsg();
      Msg.hwnd = P;
      Msg.message = WM_PAINT;
      Msg.time = GetTickCount();
      Msg.pt = CursorPos();
      if (Remove) Q.Current = Msg;
      return true;
    }
  }
  if (RangeHas(WM_TIMER, FilterMin, FilterMax)) {
    const UInt64 Now = GetTickCount64();
    std::lock_guard<std::mutex> G(Q.Lock);
    TTimer* Best = nullptr;
    for (auto& T : Q.Timers) {
      if (T.Due > Now) continue;
      if (Wnd == HWND(-1) ? T.Wnd != 0 : (Wnd && T.Wnd != Wnd)) continue;
      // Among the due timers the one waiting longest wins, so a fast timer can't starve a slow
      // one.
      if (!Best || T.Due < Best->Due) Best = &T;
    }
    if (Best) {
      Msg = TMsg();
      Msg.hwnd = Best->Wnd;
      Msg.message = WM_TIMER;
      Msg.wParam = WPARAM(Best->Id);
      Msg.lParam = LPARAM(Best->Proc);
      Msg.time = DWORD(Now);
      Msg.pt = CursorPos();
      if (Remove) {
        // The next tick counts from now, so missed ticks merge into one: a 100 ms timer due at
        // 1000 and retrieved at 1350 is next due at 1450.
        Best->Due = Now + Best->Elapse;
        Q.Current = Msg;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

// Returns true when there may be something to retrieve and false once Timeout milliseconds have
// passed; a negative Timeout sets no limit. The caller still has to peek, as a wake doesn't
// promise a message.
bool WaitMessage(Integer Timeout) {
  TQueue& Q = CurrentQueue();
  TDisplayHooks* D = Display();
  const auto Start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> L(Q.Lock);
  const UInt64 Seen = Q.WakeCount;
  for (;;) {
    if (D) {
      // What the display sent becomes posted input; what was painted is shown.
      L.unlock();
      D->Pump();
      L.lock();
    }
    if (Q.WakePending) {
      // WakeQueue sets this flag and it outlasts the call, so a wake that came before the wait
      // began isn't lost. WakeCount shows just the signals that arrive after Seen was read.
      Q.WakePending = false;
      return true;
    }
    if (!Q.Posted.empty() || !Q.Sent.empty() || Q.QuitPosted || Q.WakeCount != Seen) return true;
    // Due timers and pending paints count as messages.
    UInt64 Now = GetTickCount64();
    UInt64 NextDue = UINT64_MAX;
    for (auto& T : Q.Timers) NextDue = std::min(NextDue, T.Due);
    if (NextDue <= Now) return true;
    L.unlock();
    bool Paint = FindWindowToPaint(Q.ThreadId, 0) != 0;
    L.lock();
    if (Paint) return true;
    auto Slice = std::chrono::milliseconds(50);
    // While the clock is frozen, the distance to the next timer says nothing about real time, so
    // the plain 50 ms slice is kept.
    if (NextDue != UINT64_MAX && !TickCountFrozen()) Slice = std::min(Slice, std::chrono::milliseconds(NextDue - Now));
    if (Timeout >= 0) {
      auto Left = std::chrono::milliseconds(Timeout) - (std::chrono::steady_clock::now() - Start);
      if (Left <= std::chrono::milliseconds(0)) return false;
      // The cast rounds down, so 0.4 ms left would become a wait of 0 and spin; the added
      // millisecond prevents that.
      Slice = std::min(Slice, std::chrono::duration_cast<std::chrono::milliseconds>(Left) + std::chrono::milliseconds(1));
    }
    if (D) {
      L.unlock();
      // The display does the waiting here, without the lock, so that other threads can post
      // meanwhile.
      D->Wait(Integer(Slice.count()));
      L.lock();
      continue;
    }
    Q.Wake.wait_for(L, Slice);
  }
}

bool GetMessage(TMsg& Msg, HWND Wnd, UINT FilterMin, UINT FilterMax) {
  for (;;) {
    if (PeekMessage(Msg, Wnd, FilterMin, FilterMax, PM_REMOVE)) return Msg.message != WM_QUIT;
    StartPendingThreads();
    WaitMessage();
  }
}

// For work that leaves no entry in the queue, such as an invalidation. A thread without a queue is
// skipped.
void WakeQueue(DWORD ThreadId) {
  auto Q = QueueOf(ThreadId);
  if (!Q) return;
  std::lock_guard<std::mutex> G(Q->Lock);
  Q->WakePending = true;
  Signal(*Q);
}

bool TranslateMessage(const TMsg& Msg) {
  if (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN) return false;
  TQueue& Q = CurrentQueue();
  const TMsg& Cur = Q.Current;
  // The stored text belongs to the last message removed from the queue. The fields are compared so
  // that some other key message takes the ordinary translation below.
  if (Q.CurrentFromDisplay && Cur.hwnd == Msg.hwnd && Cur.message == Msg.message && Cur.wParam == Msg.wParam &&
      Cur.lParam == Msg.lParam && Cur.time == Msg.time) {
    // The input method's text, one WM_CHAR per UTF-8 code unit, ahead of
    // anything posted earlier.
    const String& T = Q.CurrentText;
    std::lock_guard<std::mutex> G(Q.Lock);
    // Pushing to the front reverses the order, so the text is walked backwards: for "ab", b goes
    // in first and then a, and a is retrieved first.
    for (auto It = T.rbegin(); It != T.rend(); ++It) {
      TQueuedMsg E;
      E.Msg = Msg;
      E.Msg.message = Msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
      E.Msg.wParam = WPARAM(Byte(*It));
      Q.Posted.push_front(std::move(E));
    }
    return !T.empty();
  }
  const bool Shift = Q.KeyState[VK_SHIFT] & 0x80;
  const bool Ctrl = Q.KeyState[VK_CONTROL] & 0x80;
  const bool Caps = Q.KeyState[VK_CAPITAL] & 0x01;
  Integer VK = Integer(Msg.wParam & 0xFF);
  Char C = VirtualKeyToChar(VK, Shift);
  // Caps Lock flips the case Shift has chosen, so both together give a small letter. 32 is the
  // distance between the cases in ASCII.
  if (C >= 'a' && C <= 'z' && Caps) C = Char(C - 32);
  else if (C >= 'A' && C <= 'Z' && Caps) C = Char(C + 32);
  if (Ctrl) {
    // Ctrl with a letter gives its place in the alphabet: 1 for A, 26 for Z. Keys not named here
    // give no character while Ctrl is held.
    if (VK >= 'A' && VK <= 'Z') C = Char(VK - 'A' + 1);
    else if (VK == VK_BACK) C = 0x7F;
    else if (VK == VK_RETURN) C = 0x0A;
    else if (VK != VK_ESCAPE && VK != VK_TAB) C = 0;
  }
  if (!C) return false;
  TQueuedMsg E;
  E.Msg = Msg;
  E.Msg.message = Msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  E.Msg.wParam = WPARAM(Byte(C));
  std::lock_guard<std::mutex> G(Q.Lock);
  // Goes to the front so that the character arrives before a key release that is already queued.
  Q.Posted.push_front(std::move(E));
  return true;
}

LRESULT DispatchMessage(const TMsg& Msg) {
  if (!Msg.hwnd) {
    if (Msg.message == WM_TIMER && Msg.lParam) reinterpret_cast<TTimerProc>(Msg.lParam)(0, WM_TIMER, UINT_PTR(Msg.wParam), Msg.time);
    return 0;
  }
  PWindow W = FindLocal(Msg.hwnd);
  if (!W) return 0;
  if (Msg.message == WM_TIMER && Msg.lParam) {
    // A timer with its own function is handled by it, and the window procedure doesn't see the
    // message.
    reinterpret_cast<TTimerProc>(Msg.lParam)(Msg.hwnd, WM_TIMER, UINT_PTR(Msg.wParam), Msg.time);
    return 0;
  }
  if (Msg.message == WM_PAINT) {
    // Kept for the comparison after the handler. A region that changed shows that the handler did
    // something, and what is left of it stays pending.
    TClipRegion Before = W->Update;
    bool FrameBefore = W->FramePending;
    LRESULT R = W->Proc(Msg.hwnd, Msg.message, Msg.wParam, Msg.lParam);
    // A handler that paints nothing must not make the window ask forever.
    if (IsWindow(Msg.hwnd) && HasUpdate(*W) && W->Update == Before && W->FramePending == FrameBefore) {
      W->FramePending = false;
      ValidateRect(Msg.hwnd, nullptr);
    }
    return R;
  }
  return W->Proc(Msg.hwnd, Msg.message, Msg.wParam, Msg.lParam);
}

DWORD GetMessageTime() { return CurrentQueue().Current.time; }
TPoint GetMessagePos() { return CurrentQueue().Current.pt; }

Integer GetQueueLength() {
  TQueue& Q = CurrentQueue();
  std::lock_guard<std::mutex> G(Q.Lock);
  return Integer(Q.Posted.size());
}

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------
UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, UINT Elapse, TTimerProc TimerFunc) {
  if (Wnd && !FindLocal(Wnd)) return 0;
  TQueue& Q = CurrentQueue();
  std::lock_guard<std::mutex> G(Q.Lock);
  // Shorter intervals, including 0, are raised to 10 ms.
  Elapse = std::max<UINT>(Elapse, 10);
  if (!Wnd) {
    auto It = std::find_if(Q.Timers.begin(), Q.Timers.end(),
                           [&](const TTimer& T) { return !T.Wnd && T.Id == IDEvent; });
    // Without a window the caller's id counts only if it names a timer that exists; otherwise a
    // new id is made, and the caller must use the returned one for KillTimer.
    if (IDEvent == 0 || It == Q.Timers.end()) IDEvent = ++NextThreadTimerId;
  }
  auto It = std::find_if(Q.Timers.begin(), Q.Timers.end(),
                         [&](const TTimer& T) { return T.Wnd == Wnd && T.Id == IDEvent; });
  TTimer T;
  T.Wnd = Wnd;
  T.Id = IDEvent;
  T.Elapse = Elapse;
  T.Proc = TimerFunc;
  T.Due = GetTickCount64() + Elapse;
  // The same window and id replace the old timer and start its interval afresh.
  if (It != Q.Timers.end())
    *It = T;
  else
    Q.Timers.push_back(T);
  // Lets a waiting loop work out its next due time again.
  Signal(Q);
  // 0 stands for failure, so a window's timer with id 0 reports 1.
  return Wnd ? (IDEvent ? IDEvent : 1) : IDEvent;
}

bool KillTimer(HWND Wnd, UINT_PTR IDEvent) {
  TQueue& Q = CurrentQueue();
  std::lock_guard<std::mutex> G(Q.Lock);
  auto It = std::find_if(Q.Timers.begin(), Q.Timers.end(),
                         [&](const TTimer& T) { return T.Wnd == Wnd && T.Id == IDEvent; });
  if (It == Q.Timers.end()) return false;
  Q.Timers.erase(It);
  // A WM_TIMER already posted is not taken back, as on the OS; timers are
  // generated on retrieval here, so none is pending.
  return true;
}

// ---------------------------------------------------------------------------
// Clock: advancing it wakes every queue so due timers fire.
// ---------------------------------------------------------------------------
namespace {
// Takes the registry's lock before each queue's. Code that holds a queue's lock must therefore not
// go on to take the registry's, or the two could deadlock.
void WakeAllQueues() {
  std::lock_guard<std::mutex> G(Registry().Lock);
  for (auto& [Id, Q] : Registry().Queues) {
    std::lock_guard<std::mutex> QG(Q->Lock);
    Signal(*Q);
  }
}
// The assignment inside the initializer is the point: it installs the hook during static
// initialization, and the constant merely gives it a place to run.
const bool ClockHookInstalled = (TickCountAdvancedHook = &WakeAllQueues, true);
}  // namespace

}  // namespace vcl
