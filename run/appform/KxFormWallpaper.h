// A picture tiled over the control (the form's client area by default),
// every other row or column shifted by Offset.
#pragma once

#include <memory>

#include "KxExControls.h"

namespace kx {

enum TKxOffsetMode { omRows, omColumns };
VCL_DECLARE_ENUM(TKxOffsetMode)

class TKxFormWallpaper : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxFormWallpaper, TKxExGraphicControl)
 public:
  explicit TKxFormWallpaper(TComponent* AOwner);
  ~TKxFormWallpaper() override;

  TPicture* GetImage() const { return FImage.get(); }
  void SetImage(TPicture* Value);
  Integer GetOffset() const { return FOffset; }
  void SetOffset(Integer Value);
  TKxOffsetMode GetOffsetMode() const { return FOffsetMode; }
  void SetOffsetMode(TKxOffsetMode Value);

 protected:
  void Paint() override;
  // Offset is at most the picture's width (rows) or height (columns).
  void ValidateOffset();

 private:
  void PictureChanged(TObject* Sender);
  std::unique_ptr<TPicture> FImage;
  Integer FOffset = 0;
  TKxOffsetMode FOffsetMode = omRows;
};

}  // namespace kx
