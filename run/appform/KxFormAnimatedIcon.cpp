/*
 * Steps through an image list on a timer and writes each image into the icon of the form the owner
 * belongs to. The timer runs only while the component is active and not loading, and UpdateTimer
 * is the one place that decides this. It is called at construction, after loading and when Active
 * changes.
 */
#include "KxFormAnimatedIcon.h"

#include "vcl/ExtCtrls.h"

namespace kx {

TKxFormAnimatedIcon::TKxFormAnimatedIcon(TComponent* AOwner) : TKxComponent(AOwner) {
  auto* C = dynamic_cast<TControl*>(AOwner);
  FForm = C ? GetParentForm(C) : nullptr;
  // At design time no timer is made, which is why the other methods test FTimer.
  if (ComponentState().Contains(csDesigning)) return;
  // The timer has no owner, so the unique_ptr alone frees it.
  FTimer = std::make_unique<TTimer>(nullptr);
  FTimer->SetInterval(FDelay);
  FTimer->SetOnTimer(TNotifyEvent::Bind<&TKxFormAnimatedIcon::Animate>(this));
  UpdateTimer();
}

TKxFormAnimatedIcon::~TKxFormAnimatedIcon() {
  if (FTimer) FTimer->SetEnabled(false);
  FTimer.reset();
  SetIcons(nullptr);
}

void TKxFormAnimatedIcon::SetIcons(TCustomImageList* Value) {
  if (Value == FIcons) return;
  if (FIcons) FIcons->RemoveFreeNotification(this);
  FIcons = Value;
  if (FIcons) FIcons->FreeNotification(this);
}

void TKxFormAnimatedIcon::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FIcons) FIcons = nullptr;
}

void TKxFormAnimatedIcon::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  UpdateTimer();
}

void TKxFormAnimatedIcon::SetDelay(Cardinal Value) {
  FDelay = Value;
  if (FTimer) FTimer->SetInterval(Value);
}

void TKxFormAnimatedIcon::Loaded() {
  TKxComponent::Loaded();
  // Active may have been read from the stream while csLoading still held the timer back, so the
  // decision is made again here.
  UpdateTimer();
}

void TKxFormAnimatedIcon::UpdateTimer() {
  if (FTimer) FTimer->SetEnabled(FActive && !ComponentState().Contains(csLoading));
}

void TKxFormAnimatedIcon::Animate(TObject*) {
  if (!FForm || !FIcons || FIcons->Count() == 0) return;
  // With 3 images the index runs 0, 1, 2, 0, so the first tick shows image 1. The modulo also
  // brings the index back into range after the list has shrunk: 5 with 3 images left gives 0.
  FIndex = (FIndex + 1) % FIcons->Count();
  FIcons->GetIcon(FIndex, FForm->Icon());
}

VCL_CLASS_EX(TKxFormAnimatedIcon, TKxComponent, &DefaultFactory<TKxFormAnimatedIcon>, {
  using T = TKxFormAnimatedIcon;
  Published<T>(Rec)
      .Prop("Icons", &T::GetIcons, &T::SetIcons)
      .Prop("Active", &T::GetActive, &T::SetActive)
      .Default(true)
      .Prop("Delay", &T::GetDelay, &T::SetDelay)
      .Default(100);
})

}  // namespace kx
