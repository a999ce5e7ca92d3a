// Keeps the controls of the owner form in proportion when the form is
// resized: positions scale with the form, and sizes too except buttons'.
#pragma once

#include "KxComponentBase.h"
#include "vcl/Forms.h"

namespace kx {

class TKxFormAutoSize : public TKxComponent {
  VCL_DECLARE_CLASS(TKxFormAutoSize, TKxComponent)
 public:
  explicit TKxFormAutoSize(TComponent* AOwner);
  ~TKxFormAutoSize() override;

  bool GetActive() const { return FActive; }
  void SetActive(bool V) { FActive = V; }

  // What the form's resize event does.
  void Resize(TObject* Sender);

 private:
  TCustomForm* FForm = nullptr;
  TNotifyEvent FOldResize;
  TNotifyEvent FOurResize;
  bool FActive = false;
  Integer FWidth = 0;
  Integer FHeight = 0;
};

}  // namespace kx
