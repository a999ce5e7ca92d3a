// The message-dispatch layer applied to the framework's check-list box.
#pragma once

#include "KxExControls.h"
#include "vcl/CheckLst.h"

namespace kx {

class TKxExCheckListBox : public TKxExWinControlT<TCheckListBox> {
  VCL_DECLARE_CLASS(TKxExCheckListBox, TKxExWinControlT<TCheckListBox>)
 public:
  using TKxExWinControlT<TCheckListBox>::TKxExWinControlT;
};

}  // namespace kx
