/*
 * Registers a system-wide key combination for the owner's window and reports each press through
 * OnHotKey. Activation takes a fresh id, registers the combination and only then hooks the owner's
 * window procedure, where WM_HOTKEY arrives. Changing the combination switches the component off
 * and on again, and a remade owner window leads to a new registration. FId, FWnd and FHookedOn
 * describe the current registration and are what Unregister works from.
 */
#include "KxAppHotKey.h"

#include "KxWndProcHook.h"
#include "vcl/ComponentWatch.h"
#include "win/Desktop.h"

namespace kx {

namespace {

// Goes up with each activation, so that several components on one window do not share an id.
Integer GHotKeyCounter = 0;

// Ctrl+Alt with the Windows key gives 2 | 1 | 8 = 11.
UINT HotKeyModifiers(TShiftState Shift, bool WindowsKey) {
  UINT M = 0;
  if (Shift.Contains(ssCtrl)) M |= MOD_CONTROL;
  if (Shift.Contains(ssShift)) M |= MOD_SHIFT;
  if (Shift.Contains(ssAlt)) M |= MOD_ALT;
  if (WindowsKey) M |= MOD_WIN;
  return M;
}

// A handler that keeps proposing other combinations gets this many tries.
constexpr Integer MaxRegisterAttempts = 64;

}  // namespace

TKxApplicationHotKey::TKxApplicationHotKey(TComponent* AOwner) : TKxComponent(AOwner) {}

TKxApplicationHotKey::~TKxApplicationHotKey() {
  // Dropped first, so that neither handler can be called while the component goes.
  OnHotKey = nullptr;
  OnHotKeyRegisterFailed = nullptr;
  if (FHooked) Unregister();
}

// Null when the owner is not a windowed control; registration then fails and the component stays
// inactive.
TWinControl* TKxApplicationHotKey::OwnerControl() const { return dynamic_cast<TWinControl*>(GetOwner()); }

void TKxApplicationHotKey::SetActive(bool Value) {
  if (Value == FActive) return;
  if (ComponentState().Contains(csDesigning)) {
    FActive = Value;
    return;
  }
  if (Value) {
    if (!FHooked) {
      FId = GHotKeyCounter++;
      // The failure handler may free this component.
      TComponentWatch Watch(this);
      const bool Registered = DoRegisterHotKey();
      if (Watch.Gone()) return;
      if (!Registered) {
        FWnd = 0;
        return;
      }
      FHookedOn = OwnerControl();
      RegisterWndProcHook(FHookedOn, this,
                          [this](TMessage& M) {
                            // The owner's window may receive hot keys of other components, so the
                            // id has to match. The hook returns false in every case and leaves the
                            // message to others.
                            if (M.Msg == WM_HOTKEY && Integer(M.WParam) == FId && FHooked)
                              DoHotKey();
                            else if (M.Msg == WM_CREATE && FHooked)
                              OwnerWindowRecreated();
                            return false;
                          },
                          hoAfterMsg);
      FHooked = true;
    }
  } else if (FHooked) {
    Unregister();
  }
  FActive = Value;
}

// A registration ends with its window: when the owner makes its window
// anew, the combination is registered again for the new one; should that
// fail (another program took it meanwhile), the component turns inactive.
void TKxApplicationHotKey::OwnerWindowRecreated() {
  TWinControl* Owner = FHookedOn;
  if (!Owner || !Owner->HandleAllocated() || Owner->Handle() == FWnd) return;
  FWnd = Owner->Handle();
  Word VK = 0;
  TShiftState Shift;
  ShortCutToKey(FHotKey, VK, Shift);
  if (VK && RegisterHotKey(FWnd, FId, HotKeyModifiers(Shift, FWindowsKey), VK)) return;
  Unregister();
  FActive = false;
}

void TKxApplicationHotKey::Unregister() {
  // The window may already be gone, and its registration with it; the hook is removed either way.
  if (FWnd && IsWindow(FWnd)) UnregisterHotKey(FWnd, FId);
  if (FHookedOn) UnRegisterWndProcHook(FHookedOn, this, hoAfterMsg);
  FHookedOn = nullptr;
  FHooked = false;
  FWnd = 0;
}

bool TKxApplicationHotKey::DoRegisterHotKey() {
  TWinControl* Owner = OwnerControl();
  if (!Owner) return false;
  FWnd = Owner->Handle();
  TShortCut Key = FHotKey;
  // Each failure lets the handler propose another combination in Key. Leaving Key unchanged gives
  // up, and a combination without a key code counts as a failed try. FHotKey changes only on
  // success.
  for (Integer Attempt = 0; Attempt < MaxRegisterAttempts; ++Attempt) {
    Word VK = 0;
    TShiftState Shift;
    ShortCutToKey(Key, VK, Shift);
    if (VK && RegisterHotKey(FWnd, FId, HotKeyModifiers(Shift, FWindowsKey), VK)) {
      FHotKey = Key;
      return true;
    }
    if (!OnHotKeyRegisterFailed) return false;
    const TShortCut Before = Key;
    TComponentWatch Watch(this);
    OnHotKeyRegisterFailed(this, Key);
    if (Watch.Gone() || Key == Before) return false;
  }
  return false;
}

void TKxApplicationHotKey::DoHotKey() {
  if (OnHotKey) OnHotKey(this);
}

void TKxApplicationHotKey::SetHotKey(TShortCut Value) {
  if (Value == FHotKey) return;
  const bool Was = FActive;
  // Unregistered before the change and registered again after it; if the new combination is
  // refused, the component stays inactive.
  SetActive(false);
  FHotKey = Value;
  SetActive(Was);
}

void TKxApplicationHotKey::SetWindowsKey(bool Value) {
  FWindowsKey = Value;
  // The modifier takes effect only on registering, hence the restart.
  if (FActive) {
    SetActive(false);
    SetActive(true);
  }
}

VCL_CLASS_EX(TKxApplicationHotKey, TKxComponent, &DefaultFactory<TKxApplicationHotKey>, {
  using T = TKxApplicationHotKey;
  Published<T>(Rec)
      .Prop("HotKey", &T::GetHotKey, &T::SetHotKey)
      .Default(0)
      .Prop("WindowsKey", &T::GetWindowsKey, &T::SetWindowsKey)
      .Default(false)
      // Read last, once the combination is known.
      .Prop("Active", &T::GetActive, &T::SetActive)
      .Default(false)
      .Prop("OnHotKey", &T::OnHotKey)
      .Prop("OnHotKeyRegisterFailed", &T::OnHotKeyRegisterFailed);
})

}  // namespace kx
