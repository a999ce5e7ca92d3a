// Message hooks (see Hooks.h).
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "win/Hooks.h"
#include "Classes.Threads.h"
#include "win/Windows.h"

namespace vcl {

namespace {

// Keeps message hooks by thread and kind and runs them as chains, newest first. Running a chain
// takes a snapshot of the matching hooks and calls only the front one, which passes the message on
// through CallNextHookEx if it wishes. The snapshots share ownership of their hooks and
// RunningChains records the active ones, so a hook can be removed in the middle of a run.
struct THook {
  HHOOK Handle = 0;
  Integer Kind = WH_GETMESSAGE;
  DWORD ThreadId = 0;
  THookFunction Proc;
  std::atomic<bool> Removed{false};
};
using THookList = std::vector<std::shared_ptr<THook>>;
// The chains this thread is running now, innermost last: a hook removed
// while it runs still passes its message on along the chain it was in.
thread_local std::vector<const THookList*> RunningChains;

// Guards Hooks and NextHook. Hook procedures run outside it, so they may set and remove hooks
// themselves.
std::mutex HookLock;
THookList Hooks;  // newest first
HHOOK NextHook = 0x7000;
// Lets the queue skip the lock while no hook is set anywhere.
std::atomic<int> HookCount{0};

THookList ThreadHooks(DWORD ThreadId, Integer Kind = WH_GETMESSAGE) {
  std::lock_guard<std::mutex> G(HookLock);
  THookList L;
  for (auto& H : Hooks)
    if (H->ThreadId == ThreadId && H->Kind == Kind) L.push_back(H);
  return L;
}

bool IsMouseMessage(UINT Msg) {
  return (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST) || (Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCMBUTTONDBLCLK);
}

// Keeps a chain listed while its procedure runs, and takes it off even when the procedure throws.
// Only a pointer is stored, so the list must outlive this object.
struct TRunningChain {
  explicit TRunningChain(const THookList* Chain) { RunningChains.push_back(Chain); }
  ~TRunningChain() { RunningChains.pop_back(); }
};

// The thread's mouse hooks on a mouse message leaving the queue; false when
// one of them discarded it.
bool RunMouseHooks(const TMsg& Msg) {
  const THookList L = ThreadHooks(GetCurrentThreadId(), WH_MOUSE);
  if (L.empty()) return true;
  MOUSEHOOKSTRUCT Info;
  Info.pt = Msg.pt;
  Info.hwnd = Msg.hwnd;
  // Non-client messages carry the hit code in WParam, client ones do not.
  Info.wHitTestCode = Msg.message >= WM_NCMOUSEMOVE && Msg.message <= WM_NCMBUTTONDBLCLK ? UINT(Msg.wParam) : HTCLIENT;
  TRunningChain Running(&L);
  return L.front()->Proc(HC_ACTION, WPARAM(Msg.message), LPARAM(&Info)) == 0;
}

}  // namespace

HHOOK SetWindowsHookEx(Integer IdHook, THookFunction Proc, DWORD ThreadId) {
  if ((IdHook != WH_GETMESSAGE && IdHook != WH_MOUSE) || !Proc) return 0;
  auto H = std::make_shared<THook>();
  H->Kind = IdHook;
  H->ThreadId = ThreadId ? ThreadId : GetCurrentThreadId();
  H->Proc = std::move(Proc);
  std::lock_guard<std::mutex> G(HookLock);
  H->Handle = NextHook++;
  Hooks.insert(Hooks.begin(), H);
  ++HookCount;
  return H->Handle;
}

HHOOK SetWindowsHookEx(Integer IdHook, THookProc Proc, HINSTANCE, DWORD ThreadId) {
  if (!Proc) return 0;
  return SetWindowsHookEx(IdHook, THookFunction(Proc), ThreadId);
}

bool UnhookWindowsHookEx(HHOOK Hook) {
  std::lock_guard<std::mutex> G(HookLock);
  auto It = std::find_if(Hooks.begin(), Hooks.end(), [Hook](auto& H) { return H->Handle == Hook; });
  if (It == Hooks.end()) return false;
  (*It)->Removed = true;
  // A running chain still holds its own pointer, so the hook outlives this erase; the Removed flag
  // is what makes that chain skip it.
  Hooks.erase(It);
  --HookCount;
  return true;
}

LRESULT CallNextHookEx(HHOOK Hook, Integer Code, WPARAM WParam, LPARAM LParam) {
  // Hooks can nest, so the innermost chain that holds this hook is the one to continue.
  for (auto C = RunningChains.rbegin(); C != RunningChains.rend(); ++C) {
    const THookList& Chain = **C;
    auto It = std::find_if(Chain.begin(), Chain.end(), [Hook](auto& H) { return H->Handle == Hook; });
    if (It == Chain.end()) continue;
    // The next hook of that chain that is still set.
    for (++It; It != Chain.end(); ++It) {
      std::shared_ptr<THook> Next = *It;
      if (!Next->Removed) return Next->Proc(Code, WParam, LParam);
    }
    return 0;
  }
  // No running chain holds the hook, so its successor comes from the current lists. Both kinds are
  // joined here, hence the search for the next entry of the same kind.
  THookList All = ThreadHooks(GetCurrentThreadId());
  THookList Mouse = ThreadHooks(GetCurrentThreadId(), WH_MOUSE);
  All.insert(All.end(), Mouse.begin(), Mouse.end());
  auto It = std::find_if(All.begin(), All.end(), [Hook](auto& H) { return H->Handle == Hook; });
  if (It == All.end()) return 0;
  const Integer Kind = (*It)->Kind;
  while (++It != All.end() && (*It)->Kind != Kind) {}
  if (It == All.end()) return 0;
  return (*It)->Proc(Code, WParam, LParam);
}

void RunGetMessageHooks(TMsg& Msg, UINT RemoveFlags) {
  if (HookCount.load(std::memory_order_relaxed) == 0) return;
  // Mouse hooks run only when the message is really taken off the queue, not on a peek. A
  // discarded message becomes WM_NULL and still reaches the WH_GETMESSAGE hooks.
  if ((RemoveFlags & PM_REMOVE) && IsMouseMessage(Msg.message) && !RunMouseHooks(Msg)) Msg.message = WM_NULL;
  const THookList L = ThreadHooks(GetCurrentThreadId());
  if (L.empty()) return;
  TRunningChain Running(&L);
  L.front()->Proc(HC_ACTION, WPARAM(RemoveFlags), LPARAM(&Msg));
}

// True means the message has already been translated and dispatched, so the caller must not
// dispatch it again.
bool IsDialogMessage(HWND Dlg, TMsg& Msg) {
  if (!Dlg || !IsWindow(Dlg) || !Msg.hwnd) return false;
  if (Msg.hwnd != Dlg && !IsChild(Dlg, Msg.hwnd)) return false;
  TranslateMessage(Msg);
  DispatchMessage(Msg);
  return true;
}

}  // namespace vcl
