// Shapes the owner form by a mask picture: every pixel of the colour of the
// mask's top-left pixel is cut out of the window, and the title bar and
// border go while the shape is active.
#pragma once

#include <memory>

#include "KxComponentBase.h"
#include "vcl/Forms.h"

namespace kx {

class TKxTransparentForm : public TKxComponent {
  VCL_DECLARE_CLASS(TKxTransparentForm, TKxComponent)
 public:
  explicit TKxTransparentForm(TComponent* AOwner);
  ~TKxTransparentForm() override;

  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  TBitmap* GetMask() const { return FMask.get(); }
  void SetMask(TBitmap* Value);
  bool GetAutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool Value);

  // Sets the mask's region as the window region (and sizes the form to the
  // mask with AutoSize).
  void UpdateRegion();

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool Loading() const { return ComponentState().Contains(csLoading); }
  HRGN MaskRegion() const;
  void SizeToMask();
  void RemoveCaption();
  void RestoreCaption();
  void FormWindowRecreated();
  TCustomForm* FForm = nullptr;
  std::unique_ptr<TBitmap> FMask;
  bool FActive = false;
  bool FAutoSize = false;
  // The frame styles taken from the window while active.
  DWORD FRemovedStyle = 0;
};

}  // namespace kx
