// Redeclaring an inherited published property with the default a class's
// constructor gives it, so a form file writes exactly the values that differ
// from what a fresh instance already holds.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>

#include "TypInfo.h"

namespace kx {

// Copies the ancestor's property (accessors, type, stored rule) into Rec with
// the new default; a property Rec declares itself only takes the default.
// Raises EPropertyError when neither publishes Name.
inline vcl::TPropInfo* RedeclareDefault(vcl::TClassRec* Rec, const char* Name, vcl::Int64 Default) {
  for (auto& Own : Rec->Props)
    if (vcl::SameText(Own->Name, Name)) {
      Own->Default = Default;
      return Own.get();
    }
  vcl::PPropInfo Inherited = Rec->Parent ? Rec->Parent->FindProp(Name) : nullptr;
  if (!Inherited) throw vcl::EPropertyError(Rec->Name + " has no inherited published property " + Name);
  auto P = std::make_unique<vcl::TPropInfo>(*Inherited);
  P->Owner = Rec;
  P->Default = Default;
  P->NameIndex = vcl::Integer(Rec->Props.size());
  return vcl::AddPublishedProp(Rec, std::move(P));
}

inline void RedeclareDefaults(vcl::TClassRec* Rec,
                              std::initializer_list<std::pair<const char*, vcl::Int64>> Defaults) {
  for (auto& [Name, Default] : Defaults) RedeclareDefault(Rec, Name, Default);
}

}  // namespace kx
