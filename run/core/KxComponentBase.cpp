/*
 * Registers the non-visual component base with a default factory and an unstored AboutQuill
 * property.
 */
#include "KxComponentBase.h"

#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxComponent, TComponent, &DefaultFactory<TKxComponent>, {
  Published<TKxComponent>(Rec)
      .Prop("AboutQuill", &TKxComponent::GetAboutQuill, &TKxComponent::SetAboutQuill)
      .Stored(false);
})

}  // namespace kx
