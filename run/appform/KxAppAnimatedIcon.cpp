/*
 * Steps the application's icon through an image list on a timer. Activation and loading both end
 * in UpdateTimer, which lets the timer run only for an active component that is neither being
 * designed nor still loading. Each tick runs Animate, which saves the application's icon before
 * changing it for the first time, so that the destructor can put it back.
 */
#include "KxAppAnimatedIcon.h"

#include "vcl/AppExtras.h"
#include "vcl/ExtCtrls.h"

namespace kx {

TKxAppAnimatedIcon::TKxAppAnimatedIcon(TComponent* AOwner) : TKxComponent(AOwner) {
  FTimer = std::make_unique<TTimer>(nullptr);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(FDelay);
  FTimer->SetOnTimer(TNotifyEvent::Bind<&TKxAppAnimatedIcon::Animate>(this));
}

TKxAppAnimatedIcon::~TKxAppAnimatedIcon() {
  // Ticks are stopped first, so no step can overwrite the icon that is put back last.
  FTimer->SetEnabled(false);
  FTimer.reset();
  SetIcons(nullptr);
  if (FOriginal) ApplicationExtras().Icon()->Assign(FOriginal.get());
}

void TKxAppAnimatedIcon::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  UpdateTimer();
}

void TKxAppAnimatedIcon::SetDelay(Cardinal Value) {
  FDelay = Value;
  FTimer->SetInterval(Value);
}

void TKxAppAnimatedIcon::SetIcons(TCustomImageList* Value) {
  if (Value == FIcons) return;
  if (FIcons) FIcons->RemoveFreeNotification(this);
  FIcons = Value;
  if (FIcons) FIcons->FreeNotification(this);
}

void TKxAppAnimatedIcon::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FIcons) FIcons = nullptr;
}

void TKxAppAnimatedIcon::Loaded() {
  TKxComponent::Loaded();
  UpdateTimer();
}

void TKxAppAnimatedIcon::UpdateTimer() {
  const TComponentState S = ComponentState();
  FTimer->SetEnabled(FActive && !S.Contains(csDesigning) && !S.Contains(csLoading));
}

void TKxAppAnimatedIcon::Animate(TObject*) {
  if (!FIcons || FIcons->Count() == 0) return;
  // With 3 images the steps show 1, 2, 0, 1; the remainder also brings the index back in range
  // after the list has shrunk.
  FIndex = (FIndex + 1) % FIcons->Count();
  if (!FOriginal) {
    FOriginal = std::make_unique<TIcon>();
    FOriginal->Assign(ApplicationExtras().Icon());
  }
  FIcons->GetIcon(FIndex, ApplicationExtras().Icon());
}

VCL_CLASS_EX(TKxAppAnimatedIcon, TKxComponent, &DefaultFactory<TKxAppAnimatedIcon>, {
  using T = TKxAppAnimatedIcon;
  Published<T>(Rec)
      .Prop("Active", &T::GetActive, &T::SetActive)
      .Default(false)
      .Prop("Delay", &T::GetDelay, &T::SetDelay)
      .Default(100)
      .Prop("Icons", &T::GetIcons, &T::SetIcons);
})

}  // namespace kx
