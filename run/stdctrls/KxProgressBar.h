// The library's progress bar: the framework's, with its properties published.
#pragma once

#include "KxExComCtrls.h"

namespace kx {
using namespace vcl;

class TKxProgressBar : public TKxExProgressBar {
  VCL_DECLARE_CLASS(TKxProgressBar, TKxExProgressBar)
 public:
  using TKxExProgressBar::TKxExProgressBar;
};

}  // namespace kx
