// Cycles the owner form's icon through the images of an image list.
#pragma once

#include <memory>

#include "KxComponentBase.h"
#include "gfx/ImgList.h"
#include "vcl/Forms.h"

namespace vcl {
// A forward declaration is enough because the destructor is defined in the .cpp file, where the
// type is complete, as unique_ptr needs for deleting.
class TTimer;
}

namespace kx {

class TKxFormAnimatedIcon : public TKxComponent {
  VCL_DECLARE_CLASS(TKxFormAnimatedIcon, TKxComponent)
 public:
  explicit TKxFormAnimatedIcon(TComponent* AOwner);
  ~TKxFormAnimatedIcon() override;

  TCustomImageList* GetIcons() const { return FIcons; }
  void SetIcons(TCustomImageList* Value);
  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  Cardinal GetDelay() const { return FDelay; }
  void SetDelay(Cardinal Value);
  Integer CurrentIndex() const { return FIndex; }

  void Animate(TObject* Sender = nullptr);

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void UpdateTimer();
  TCustomForm* FForm = nullptr;
  // None at design time.
  std::unique_ptr<TTimer> FTimer;
  // Not owned. Notification sets it to null when the list is freed.
  TCustomImageList* FIcons = nullptr;
  bool FActive = true;
  // Timer interval in milliseconds, matching the published default.
  Cardinal FDelay = 100;
  // Image shown last; 0 until the first tick.
  Integer FIndex = 0;
};

}  // namespace kx
