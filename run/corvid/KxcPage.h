// The styled page control: the page control's twin of the styled tab
// control, with its own tab style defaults, a flat-button look taken from
// the page control's Style and a per-tab gradient event.
#pragma once

#include "KxcTabTwin.h"

namespace kx {

class TKxcPageControl : public TKxcTabTwin<TPageControl> {
  VCL_DECLARE_CLASS(TKxcPageControl, TPageControl)
 public:
  explicit TKxcPageControl(TComponent* AOwner);
  ~TKxcPageControl() override;
  // Handed to OnGetGradientColors for each tab drawn.
  TKxcGradient* TabGradient() const { return FGradient.get(); }

  TcrvOnGetGradientColors OnGetGradientColors;

 protected:
  void AskGradient(Integer Index, TDRAWTABSTRUCT& S) override;
  bool FlatButtons() const override { return GetStyle() == tsFlatButtons; }

 private:
  std::unique_ptr<TKxcGradient> FGradient;
};

}  // namespace kx
