// The styled tab control: an owner-drawn tab strip whose tabs are painted
// with two tab styles (normal and selected), a wallpaper, glyphs, per-tab
// colours and captions in any of four directions.
#pragma once

#include "KxcTabTwin.h"

namespace kx {

class TKxcTabControl : public TKxcTabTwin<TTabControl> {
  VCL_DECLARE_CLASS(TKxcTabControl, TTabControl)
 public:
  explicit TKxcTabControl(TComponent* AOwner);
};

}  // namespace kx
