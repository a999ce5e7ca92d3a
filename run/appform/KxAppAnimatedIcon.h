// Cycles the application's icon through the images of an image list.
#pragma once

#include <memory>

#include "KxComponentBase.h"
#include "gfx/ImgList.h"

namespace vcl {
class TTimer;
}

namespace kx {

class TKxAppAnimatedIcon : public TKxComponent {
  VCL_DECLARE_CLASS(TKxAppAnimatedIcon, TKxComponent)
 public:
  explicit TKxAppAnimatedIcon(TComponent* AOwner);
  ~TKxAppAnimatedIcon() override;

  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  Cardinal GetDelay() const { return FDelay; }
  void SetDelay(Cardinal Value);
  TCustomImageList* GetIcons() const { return FIcons; }
  void SetIcons(TCustomImageList* Value);
  Integer CurrentIndex() const { return FIndex; }

  // One step (what each timer tick does).
  void Animate(TObject* Sender = nullptr);

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void UpdateTimer();
  std::unique_ptr<TTimer> FTimer;
  // The application's icon before the first frame, given back when this goes.
  std::unique_ptr<TIcon> FOriginal;
  bool FActive = false;
  Cardinal FDelay = 100;
  TCustomImageList* FIcons = nullptr;
  Integer FIndex = 0;
};

}  // namespace kx
