// The message-dispatch layer applied to the framework's panel and splitter.
#pragma once

#include "KxExControls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace kx {

class TKxExCustomPanel : public TKxExWinControlT<TCustomPanel> {
  VCL_DECLARE_CLASS(TKxExCustomPanel, TKxExWinControlT<TCustomPanel>)
 public:
  using TKxExWinControlT<TCustomPanel>::TKxExWinControlT;
};

// A splitter that also finds a neighbour collapsed to nothing which the
// alignment moved behind it (left- and top-aligned splitters): such a
// neighbour is put back before the splitter, so that dragging opens it again.
class TKxExSplitter : public TKxExGraphicControlT<TSplitter> {
  VCL_DECLARE_CLASS(TKxExSplitter, TKxExGraphicControlT<TSplitter>)
 public:
  using TKxExGraphicControlT<TSplitter>::TKxExGraphicControlT;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  // The visible, enabled control of zero extent along the splitter's axis
  // whose bounds, widened by one pixel towards the splitter's side, hold P.
  TControl* FindCollapsed(const TPoint& P);
};

}  // namespace kx
