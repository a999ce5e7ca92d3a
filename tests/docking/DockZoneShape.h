// A dock tree written as text for comparisons: leaves by control name, inner
// zones as H[...] or V[...] (N[...] without an orientation), hidden zones with
// a trailing '-'.
#pragma once

#include <string>

#include "KxDockTree.h"

inline std::string DockZoneShape(kx::TKxDockZone* Z) {
  if (!Z) return "nil";
  std::string S;
  if (Z->ChildControl) S = Z->ChildControl->GetName();
  else {
    S = Z->Orientation == vcl::doHorizontal ? "H[" : Z->Orientation == vcl::doVertical ? "V[" : "N[";
    for (auto* C = Z->ChildZones; C; C = C->NextSibling) S += DockZoneShape(C) + (C->NextSibling ? "," : "");
    S += "]";
  }
  return Z->GetVisibled() ? S : S + "-";
}
