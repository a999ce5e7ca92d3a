// A system-wide hot key for the form that owns the component: while Active,
// pressing the combination anywhere fires OnHotKey.
#pragma once

#include "KxComponentBase.h"
#include "vcl/Controls.h"

namespace kx {

// Asked when the combination cannot be registered (another program holds
// it): change ShortCut to try another one; leave it to give up.
using TKxHotKeyRegisterFailed = TEvent<void(TObject* Sender, TShortCut& ShortCut)>;

class TKxApplicationHotKey : public TKxComponent {
  VCL_DECLARE_CLASS(TKxApplicationHotKey, TKxComponent)
 public:
  explicit TKxApplicationHotKey(TComponent* AOwner);
  ~TKxApplicationHotKey() override;

  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  TShortCut GetHotKey() const { return FHotKey; }
  void SetHotKey(TShortCut Value);
  bool GetWindowsKey() const { return FWindowsKey; }
  void SetWindowsKey(bool Value);

  TNotifyEvent OnHotKey;
  TKxHotKeyRegisterFailed OnHotKeyRegisterFailed;

 protected:
  virtual void DoHotKey();
  virtual bool DoRegisterHotKey();

 private:
  void OwnerWindowRecreated();
  void Unregister();
  TWinControl* OwnerControl() const;
  bool FActive = false;
  TShortCut FHotKey = 0;
  bool FWindowsKey = false;
  HWND FWnd = 0;
  Integer FId = 0;
  bool FHooked = false;
  TWinControl* FHookedOn = nullptr;
};

}  // namespace kx
