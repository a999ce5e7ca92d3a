// A hook told of every component as it starts to be destroyed, before any
// destructor body of it has run (TComponent::Destroying, which the
// destructors call first and which reaches the components an owner holds
// before any of them goes). Packages that must let go of a component in
// time (a worker thread still using it) install one.
#pragma once

namespace vcl {

class TComponent;

using TComponentDestroyingHook = void (*)(TComponent* Component);
// Installs Hook (null: none) and answers the hook it replaces, which the
// new hook calls on and which its package puts back when it unloads.
TComponentDestroyingHook SetComponentDestroyingHook(TComponentDestroyingHook Hook);
TComponentDestroyingHook GetComponentDestroyingHook();

}  // namespace vcl
