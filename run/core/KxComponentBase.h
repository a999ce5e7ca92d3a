// The library's base of non-visual components.
#pragma once

#include "KxTypes.h"

namespace kx {

// The library's base of non-visual components: a component that adds only
// the published AboutQuill property.
class TKxComponent : public TComponent {
  VCL_DECLARE_CLASS(TKxComponent, TComponent)
 public:
  explicit TKxComponent(TComponent* AOwner) : TComponent(AOwner) {}
  TQuillAboutInfo GetAboutQuill() const { return qaiAbout; }
  void SetAboutQuill(TQuillAboutInfo) {}
};

}  // namespace kx
