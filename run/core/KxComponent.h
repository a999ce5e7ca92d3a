// The library's form base and the named bases of its drawn and windowed
// controls.
#pragma once

#include "KxExControls.h"
#include "KxExForms.h"

namespace kx {

// The library's form base: its window is a pop-up owned by the form that is
// active when the window is created, so a dialog stays above the form that
// opened it.
class TKxForm : public TKxExForm {
  VCL_DECLARE_CLASS(TKxForm, TKxExForm)
 public:
  explicit TKxForm(TComponent* AOwner);
  TKxForm(TComponent* AOwner, Integer Dummy);

 protected:
  void CreateParams(TCreateParams& Params) override;
};

// The named bases of the library's drawn and windowed controls.
class TKxGraphicControl : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxGraphicControl, TKxExGraphicControl)
 public:
  using TKxExGraphicControl::TKxExGraphicControl;
};

class TKxCustomControl : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxCustomControl, TKxExCustomControl)
 public:
  using TKxExCustomControl::TKxExCustomControl;
};

}  // namespace kx
