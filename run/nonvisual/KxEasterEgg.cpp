/*
 * Watches for a key sequence typed in a form and fires OnEggFound when the latest keys equal Egg.
 * A message hook set by the constructor passes key releases in the form and its child windows to
 * KeyUp, which gathers them in FCurrentKeys while exactly the ControlKeys are held. The hook's
 * function captures this, so the destructor must remove the hook.
 */
#include "KxEasterEgg.h"

#include "KxNonVisualConst.h"
#include "vcl/Forms.h"
#include "win/Hooks.h"
#include "win/Windows.h"

namespace kx {

VCL_CLASS_EX(TKxEasterEgg, TKxComponent, &DefaultFactory<TKxEasterEgg>, {
  using E = TKxEasterEgg;
  Published<E>(Rec)
      .Prop("Active", &E::GetActive, &E::SetActive).Default(1)
      .Prop("Egg", &E::GetEgg, &E::SetEgg)
      .Prop("ControlKeys", &E::GetControlKeys, &E::SetControlKeys).Default(TShiftState{ssAlt})
      .Prop("OnEggFound", &E::OnEggFound);
})

TKxEasterEgg::TKxEasterEgg(TComponent* AOwner) : TKxComponent(AOwner) {
  if (auto* C = dynamic_cast<TControl*>(AOwner)) FForm = GetParentForm(C);
  if (ComponentState().Contains(csDesigning)) return;
  if (!FForm) throw EQuillException(RsEEggNoForm);
  if (FForm != AOwner) FForm->FreeNotification(this);
  FHook = SetWindowsHookEx(
      WH_GETMESSAGE,
      THookFunction([this](Integer Code, WPARAM WParam, LPARAM LParam) -> LRESULT {
        const TMsg* M = reinterpret_cast<const TMsg*>(LParam);
        const HHOOK Self = FHook;  // an OnEggFound handler may free this component
        // Keys released while Alt is down arrive as WM_SYSKEYUP, which the default ControlKeys
        // needs. Without the PM_REMOVE test, a message peeked at first would count twice.
        if (Code >= 0 && (WParam & PM_REMOVE) && (M->message == WM_KEYUP || M->message == WM_SYSKEYUP) && FForm &&
            FForm->HandleAllocated() && (M->hwnd == FForm->Handle() || IsChild(FForm->Handle(), M->hwnd)))
          KeyUp(Integer(M->wParam));
        return CallNextHookEx(Self, Code, WParam, LParam);
      }),
      0);
}

TKxEasterEgg::~TKxEasterEgg() {
  if (FHook) UnhookWindowsHookEx(FHook);
  if (FForm && FForm != Owner()) FForm->RemoveFreeNotification(this);
}

void TKxEasterEgg::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FForm) FForm = nullptr;
}

void TKxEasterEgg::KeyUp(Integer VirtKey) {
  if (!FActive || FEgg.empty()) return;
  Byte State[256];
  GetKeyboardState(State);
  const TShiftState Shift = KeyboardStateToShiftState(State);
  if (Shift != FControlKeys) return;
  Char C = Char(Byte(VirtKey & 0xFF));
  // Virtual key codes of letters are the capitals, so they are lowered without Shift: letters in
  // Egg must be lower case unless ControlKeys holds ssShift.
  if (Shift.Contains(ssShift))
    C = Char(toupper(Byte(C)));
  else if (C >= 'A' && C <= 'Z')
    C = Char(C - 'A' + 'a');
  FCurrentKeys += C;
  if (FCurrentKeys == FEgg) {
    FCurrentKeys.clear();
    if (auto Handler = OnEggFound) Handler(this);
  } else if (FCurrentKeys.size() >= FEgg.size()) {
    // Drops the oldest key so that a match can start anywhere: for Egg "abc", the keys x, a, b
    // leave "ab", and c then matches.
    FCurrentKeys.erase(0, 1);
  }
}

}  // namespace kx
