/*
 * Registers the progress bar class and publishes properties whose accessors it inherits, adding no
 * behaviour of its own.
 */
#include "KxProgressBar.h"

#include "TypInfo.h"

namespace kx {

// BarColor and Orientation are published without an explicit default here. ParentColor is already
// published by an ancestor, so only its default is changed, in a separate step at the end.
VCL_CLASS_EX(TKxProgressBar, TKxExProgressBar, &DefaultFactory<TKxProgressBar>, {
  Published<TKxProgressBar>(Rec)
      .Prop("BarColor", &TKxProgressBar::GetBarColor, &TKxProgressBar::SetBarColor)
      .Prop("Max", &TKxProgressBar::GetMax, &TKxProgressBar::SetMax).Default(100)
      .Prop("Min", &TKxProgressBar::GetMin, &TKxProgressBar::SetMin).Default(0)
      .Prop("Orientation", &TKxProgressBar::GetOrientation, &TKxProgressBar::SetOrientation)
      .Prop("Position", &TKxProgressBar::GetPosition, &TKxProgressBar::SetPosition).Default(0)
      .Prop("Smooth", &TKxProgressBar::GetSmooth, &TKxProgressBar::SetSmooth).Default(false)
      .Prop("Step", &TKxProgressBar::GetStep, &TKxProgressBar::SetStep).Default(10);
  Published<TKxProgressBar>(Rec).RedeclareDefaults({{"ParentColor", 0}});
})

}  // namespace kx
