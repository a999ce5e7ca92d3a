#include "vcl/ExtCtrls.h"

#include "vcl/Forms.h"

namespace vcl {

VCL_CLASS_EX(TTimer, TComponent, &DefaultFactory<TTimer>, {
  Published<TTimer>(Rec)
      .Prop("Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled).Default(true)
      .Prop("Interval", &TTimer::GetInterval, &TTimer::SetInterval).Default(1000)
      .Prop("OnTimer", &TTimer::GetOnTimer, &TTimer::SetOnTimer);
})

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  FWindowHandle = AllocateHWnd(TWndMethod::Bind<&TTimer::WndProc>(this));
}

TTimer::~TTimer() {
  FEnabled = false;
  UpdateTimer();
  DeallocateHWnd(FWindowHandle);
}

void TTimer::UpdateTimer() {
  if (FRunning) KillTimer(FWindowHandle, 1);
  FRunning = false;
  if (FInterval != 0 && FEnabled && FOnTimer && !ComponentState().Contains(csLoading) &&
      !ComponentState().Contains(csDesigning))
    FRunning = SetTimer(FWindowHandle, 1, FInterval) != 0;
}

void TTimer::SetEnabled(bool V) {
  if (FEnabled == V) return;
  FEnabled = V;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal V) {
  if (FInterval == V) return;
  FInterval = V;
  UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent& V) {
  FOnTimer = V;
  UpdateTimer();
}

void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

void TTimer::Timer() {
  if (FOnTimer) FOnTimer(this);
}

void TTimer::WndProc(TMessage& M) {
  if (M.Msg != WM_TIMER) {
    M.Result = DefWindowProc(FWindowHandle, M.Msg, M.WParam, M.LParam);
    return;
  }
  try {
    Timer();
  } catch (...) {
    if (Application) Application->HandleException(this);
    else throw;
  }
}

}  // namespace vcl
