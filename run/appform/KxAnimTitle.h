// Types the form's caption out one character per tick, blinks it, erases it
// again and starts over.
#pragma once

#include <memory>

#include "KxComponentBase.h"
#include "vcl/Forms.h"

namespace vcl {
class TTimer;
}

namespace kx {

class TKxAnimTitle : public TKxComponent {
  VCL_DECLARE_CLASS(TKxAnimTitle, TKxComponent)
 public:
  explicit TKxAnimTitle(TComponent* AOwner);
  ~TKxAnimTitle() override;

  String GetTitle() const { return FTitle; }
  void SetTitle(const String& Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  Integer GetDelay() const { return FDelay; }
  void SetDelay(Integer Value);
  Integer GetBlink() const { return FBlink; }
  void SetBlink(Integer Value) { FBlink = Value; }

  // One step of the animation (what each timer tick does).
  void AnimateTitle(TObject* Sender = nullptr);

 protected:
  void Loaded() override;

 private:
  void UpdateTimer();
  std::unique_ptr<TTimer> FTimer;
  TCustomForm* FForm = nullptr;
  String FTitle;
  bool FEnabled = false;
  Integer FDelay = 50;
  Integer FBlink = 5;
  String FShown;
  bool FGrowing = true;
  bool FBlinking = false;
  Integer FBlinkCount = 0;
};

}  // namespace kx
