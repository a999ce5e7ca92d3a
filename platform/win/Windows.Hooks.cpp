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

struct THook {
  HHOOK Handle = 0;
  DWORD ThreadId = 0;
  THookFunction Proc;
  std::atomic<bool> Removed{false};
};
using THookList = std::vector<std::shared_ptr<THook>>;
// The chains this thread is running now, innermost last: a hook removed
// while it runs still passes its message on along the chain it was in.
thread_local std::vector<const THookList*> RunningChains;

std::mutex HookLock;
THookList Hooks;  // newest first
HHOOK NextHook = 0x7000;
// Lets the queue skip the lock while no hook is set anywhere.
std::atomic<int> HookCount{0};

THookList ThreadHooks(DWORD ThreadId) {
  std::lock_guard<std::mutex> G(HookLock);
  THookList L;
  for (auto& H : Hooks)
    if (H->ThreadId == ThreadId) L.push_back(H);
  return L;
}

}  // namespace

HHOOK SetWindowsHookEx(Integer IdHook, THookFunction Proc, DWORD ThreadId) {
  if (IdHook != WH_GETMESSAGE || !Proc) return 0;
  auto H = std::make_shared<THook>();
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
  Hooks.erase(It);
  --HookCount;
  return true;
}

LRESULT CallNextHookEx(HHOOK Hook, Integer Code, WPARAM WParam, LPARAM LParam) {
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
  THookList L = ThreadHooks(GetCurrentThreadId());
  auto It = std::find_if(L.begin(), L.end(), [Hook](auto& H) { return H->Handle == Hook; });
  if (It == L.end() || ++It == L.end()) return 0;
  return (*It)->Proc(Code, WParam, LParam);
}

void RunGetMessageHooks(TMsg& Msg, UINT RemoveFlags) {
  if (HookCount.load(std::memory_order_relaxed) == 0) return;
  const THookList L = ThreadHooks(GetCurrentThreadId());
  if (L.empty()) return;
  struct TRunning {
    explicit TRunning(const THookList* Chain) { RunningChains.push_back(Chain); }
    ~TRunning() { RunningChains.pop_back(); }
  } Running(&L);
  L.front()->Proc(HC_ACTION, WPARAM(RemoveFlags), LPARAM(&Msg));
}

bool IsDialogMessage(HWND Dlg, TMsg& Msg) {
  if (!Dlg || !IsWindow(Dlg) || !Msg.hwnd) return false;
  if (Msg.hwnd != Dlg && !IsChild(Dlg, Msg.hwnd)) return false;
  TranslateMessage(Msg);
  DispatchMessage(Msg);
  return true;
}

}  // namespace vcl
