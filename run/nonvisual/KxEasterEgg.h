// Fires OnEggFound when a key sequence (Egg) is typed on the form with
// exactly the modifier keys ControlKeys held. It watches the key-up
// messages of the form and its controls through a message hook of the
// form's thread, and never takes a key away from the control.
#pragma once

#include "KxComponentBase.h"
#include "vcl/Controls.h"

namespace vcl {
class TCustomForm;
}

namespace kx {
using namespace vcl;

class TKxEasterEgg : public TKxComponent {
  VCL_DECLARE_CLASS(TKxEasterEgg, TKxComponent)
 public:
  // At run time the owner must be a form or sit on one (EQuillException).
  explicit TKxEasterEgg(TComponent* AOwner);
  ~TKxEasterEgg() override;

  bool GetActive() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  const String& GetEgg() const { return FEgg; }
  void SetEgg(const String& Value) { FEgg = Value; }
  TShiftState GetControlKeys() const { return FControlKeys; }
  void SetControlKeys(TShiftState Value) { FControlKeys = Value; }
  TCustomForm* Form() const { return FForm; }
  const String& KeysTyped() const { return FCurrentKeys; }

  TNotifyEvent OnEggFound;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void KeyUp(Integer VirtKey);
  bool FActive = true;
  String FEgg;
  TShiftState FControlKeys{ssAlt};
  TCustomForm* FForm = nullptr;
  String FCurrentKeys;
  HHOOK FHook = 0;
};

}  // namespace kx
