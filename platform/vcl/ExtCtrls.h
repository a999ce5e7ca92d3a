// Timers. (Panels and the other extra controls live with the standard
// controls.)
#pragma once

#include "vcl/Controls.h"

namespace vcl {

// Fires OnTimer every Interval milliseconds while Enabled, from the message
// queue of the thread that created it: WM_TIMER arrives when the queue is
// pumped (Application->ProcessMessages / HandleMessage). Runs only while
// Enabled, Interval > 0 and OnTimer is assigned.
class TTimer : public TComponent {
  VCL_DECLARE_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool V);
  Cardinal GetInterval() const { return FInterval; }
  void SetInterval(Cardinal V);
  TNotifyEvent GetOnTimer() const { return FOnTimer; }
  void SetOnTimer(const TNotifyEvent& V);
  // Whether the OS timer is running.
  bool Running() const { return FRunning; }

 protected:
  virtual void Timer();
  void Loaded() override;

 private:
  void UpdateTimer();
  void WndProc(TMessage& Message);
  bool FEnabled = true;
  Cardinal FInterval = 1000;
  TNotifyEvent FOnTimer;
  HWND FWindowHandle = 0;
  bool FRunning = false;
};

}  // namespace vcl
