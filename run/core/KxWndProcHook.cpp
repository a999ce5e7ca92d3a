/*
 * Lets callers watch or swallow a control's messages by replacing its WindowProc. One object per
 * control, found through a map, runs the before hooks, the old procedure and then the after hooks;
 * a before hook that returns true ends the message there. The object stays until the control goes,
 * even with both lists empty.
 */
#include "KxWndProcHook.h"

#include <map>
#include <memory>
#include <vector>

namespace kx {

namespace {

struct THookEntry {
  const void* Id;
  TKxWndProcHook Hook;
  std::shared_ptr<bool> Live;
};

// Sits on one control for its lifetime; learns of its end through a free
// notification.
class TWndProcHooks : public TComponent {
 public:
  explicit TWndProcHooks(TControl* Control) : TComponent(nullptr), FControl(Control) {
    FOld = Control->WindowProc;
    // The lambda holds its own share of the flag, so a call after this object's end does not touch
    // it.
    Control->WindowProc = TWndMethod([this, Alive = FAlive](TMessage& M) {
      if (*Alive) Dispatch(M);
    });
    Control->FreeNotification(this);
  }
  ~TWndProcHooks() override {
    *FAlive = false;
    for (auto* L : {&FBefore, &FAfter})
      for (THookEntry& E : *L) *E.Live = false;
  }

  std::vector<THookEntry>& List(TKxHookOrder Order) { return Order == hoBeforeMsg ? FBefore : FAfter; }
  bool Empty() const { return FBefore.empty() && FAfter.empty(); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Dispatch(TMessage& M) {
    const std::shared_ptr<bool> Alive = FAlive;
    // Hooks may register or unregister while they run, so the loop walks a copy, and Live skips
    // entries removed meanwhile.
    for (const THookEntry& E : std::vector<THookEntry>(FBefore)) {
      if (!*E.Live) continue;
      if (E.Hook(M)) return;
      // The hook may have freed the control and with it this object, so no member can be read.
      if (!*Alive) return;
    }
    if (FOld) FOld(M);
    if (!*Alive) return;
    for (const THookEntry& E : std::vector<THookEntry>(FAfter)) {
      if (!*E.Live) continue;
      E.Hook(M);
      if (!*Alive) return;
    }
  }

  TControl* FControl;
  TWndMethod FOld;
  std::vector<THookEntry> FBefore, FAfter;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

std::map<TControl*, TWndProcHooks*>& Registry() {
  static std::map<TControl*, TWndProcHooks*> R;
  return R;
}

void TWndProcHooks::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FControl) return;
  Registry().erase(FControl);
  delete this;
}

}  // namespace

bool RegisterWndProcHook(TControl* Control, const void* Id, TKxWndProcHook Hook, TKxHookOrder Order) {
  if (!Control || !Hook) return false;
  TWndProcHooks*& H = Registry()[Control];
  if (!H) H = new TWndProcHooks(Control);
  auto& L = H->List(Order);
  for (THookEntry& E : L)
    if (E.Id == Id) {
      *E.Live = false;
      // The new hook keeps the old one's place but gets a fresh flag, since copies in a running
      // Dispatch share the old one.
      E = {Id, std::move(Hook), std::make_shared<bool>(true)};
      return true;
    }
  L.push_back({Id, std::move(Hook), std::make_shared<bool>(true)});
  return true;
}

// Order must match the registration, as one Id can stand in both lists.
bool UnRegisterWndProcHook(TControl* Control, const void* Id, TKxHookOrder Order) {
  auto It = Registry().find(Control);
  if (It == Registry().end()) return false;
  auto& L = It->second->List(Order);
  for (auto E = L.begin(); E != L.end(); ++E)
    if (E->Id == Id) {
      *E->Live = false;
      L.erase(E);
      return true;
    }
  return false;
}

}  // namespace kx
