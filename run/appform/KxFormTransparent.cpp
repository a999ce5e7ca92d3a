/*
 * Cuts a form's window to the outline of a mask bitmap and strips its title bar and sizing frame
 * while active, then puts both back on deactivation. SetActive takes the frame styles off first
 * and then applies the region that MaskRegion builds; FRemovedStyle remembers what was taken for
 * RestoreCaption. While the component loads, the setters store their values, and Loaded plays them
 * into the window afterwards. A hook reapplies everything after WM_CREATE, because a new window
 * has neither the region nor the changed styles.
 */
#include "KxFormTransparent.h"

#include "KxWndProcHook.h"
#include "gfx/Regions.h"

namespace kx {

TKxTransparentForm::TKxTransparentForm(TComponent* AOwner) : TKxComponent(AOwner), FMask(std::make_unique<TBitmap>()) {
  auto* C = dynamic_cast<TControl*>(AOwner);
  FForm = C ? GetParentForm(C) : nullptr;
  // Shape and title bar belong to a window: a form that makes its window
  // anew (a new border style, say) gets them again while the shape is on.
  // The form may go first (the owner is a control moved off it).
  if (FForm) FForm->FreeNotification(this);
  if (FForm)
    RegisterWndProcHook(FForm, this,
                        [this](TMessage& M) {
                          if (M.Msg == WM_CREATE) FormWindowRecreated();
                          return false;
                        },
                        hoAfterMsg);
}

// The form can be freed before this component; with FForm null the setters and the destructor
// leave the window alone.
void TKxTransparentForm::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FForm) FForm = nullptr;
}

TKxTransparentForm::~TKxTransparentForm() {
  if (FForm) FForm->RemoveFreeNotification(this);
  if (FForm) UnRegisterWndProcHook(FForm, this, hoAfterMsg);
  if (FForm && !FForm->ComponentState().Contains(csDestroying) && FForm->HandleAllocated()) {
    RestoreCaption();
    SetWindowRgn(FForm->Handle(), 0, true);
  }
}

// The caller owns the region returned; 0 means an empty mask. The key colour's pixels are
// subtracted from the full mask rectangle, so without a Cut region the plain rectangle remains.
HRGN TKxTransparentForm::MaskRegion() const {
  if (FMask->Empty() || FMask->Width() <= 0 || FMask->Height() <= 0) return 0;
  const TColor Key = FMask->Canvas()->GetPixel(0, 0);
  HRGN All = CreateRectRgn(0, 0, FMask->Width(), FMask->Height());
  HRGN Cut = CreateRgnFromBitmap(FMask.get(), Key);
  if (Cut) {
    CombineRgn(All, All, Cut, RGN_DIFF);
    DeleteRgn(Cut);
  }
  return All;
}

void TKxTransparentForm::SizeToMask() {
  if (!FForm || FMask->Empty()) return;
  FForm->SetBounds(FForm->Left(), FForm->Top(), FMask->Width(), FMask->Height());
}

void TKxTransparentForm::UpdateRegion() {
  if (!FForm) return;
  HRGN R = MaskRegion();
  // After a successful SetWindowRgn the system owns the region, so it is deleted here on failure
  // alone.
  if (R && !SetWindowRgn(FForm->Handle(), R, true)) DeleteRgn(R);
  if (!R) SetWindowRgn(FForm->Handle(), 0, true);
  if (FAutoSize) SizeToMask();
}

void TKxTransparentForm::RemoveCaption() {
  const HWND Wnd = FForm->Handle();
  const DWORD Style = DWORD(GetWindowLong(Wnd, GWL_STYLE));
  // Added with |= since a repeated call finds the bits already gone: a plain assignment would then
  // record zero and RestoreCaption could bring nothing back.
  FRemovedStyle |= Style & (WS_CAPTION | WS_THICKFRAME);
  SetWindowLong(Wnd, GWL_STYLE, LONG_PTR(Style & ~(WS_CAPTION | WS_THICKFRAME)));
  // Windows keeps cached frame data, so the new style shows once SWP_FRAMECHANGED makes it
  // recalculate the frame.
  SetWindowPos(Wnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TKxTransparentForm::RestoreCaption() {
  if (!FRemovedStyle) return;
  const HWND Wnd = FForm->Handle();
  const DWORD Style = DWORD(GetWindowLong(Wnd, GWL_STYLE));
  SetWindowLong(Wnd, GWL_STYLE, LONG_PTR(Style | FRemovedStyle));
  FRemovedStyle = 0;
  SetWindowPos(Wnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TKxTransparentForm::FormWindowRecreated() {
  if (!FActive || Loading() || !FForm->HandleAllocated()) return;
  // What was taken from the old window does not belong to the new one.
  FRemovedStyle = 0;
  RemoveCaption();
  UpdateRegion();
}

void TKxTransparentForm::SetActive(bool Value) {
  FActive = Value;
  if (Loading() || !FForm) return;
  if (Value) {
    RemoveCaption();
    UpdateRegion();
  } else {
    RestoreCaption();
    SetWindowRgn(FForm->Handle(), 0, true);
  }
}

void TKxTransparentForm::SetMask(TBitmap* Value) {
  FMask->Assign(Value);
  if (Loading() || !FForm) return;
  if (FActive)
    UpdateRegion();
  else
    SetWindowRgn(FForm->Handle(), 0, true);
}

void TKxTransparentForm::SetAutoSize(bool Value) {
  FAutoSize = Value;
  if (Value && FActive && !Loading()) SizeToMask();
}

void TKxTransparentForm::Loaded() {
  TKxComponent::Loaded();
  if (!FForm) return;
  // The inherited call has ended the loading state, so the setters that merely stored values until
  // now act on the window.
  SetMask(FMask.get());
  SetActive(FActive);
  SetAutoSize(FAutoSize);
}

VCL_CLASS_EX(TKxTransparentForm, TKxComponent, &DefaultFactory<TKxTransparentForm>, {
  using T = TKxTransparentForm;
  Published<T>(Rec)
      .Prop("Active", &T::GetActive, &T::SetActive)
      .Default(false)
      .Prop("Mask", &T::GetMask, &T::SetMask)
      .Prop("AutoSize", &T::GetAutoSize, &T::SetAutoSize)
      .Default(false);
})

}  // namespace kx
