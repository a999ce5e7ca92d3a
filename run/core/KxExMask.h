// The message-dispatch layer applied to the framework's masked edit.
#pragma once

#include "KxExControls.h"
#include "vcl/Mask.h"

namespace kx {

class TKxExCustomMaskEdit : public TKxExWinControlT<TCustomMaskEdit> {
  VCL_DECLARE_CLASS(TKxExCustomMaskEdit, TKxExWinControlT<TCustomMaskEdit>)
 public:
  using TKxExWinControlT<TCustomMaskEdit>::TKxExWinControlT;
};

}  // namespace kx
