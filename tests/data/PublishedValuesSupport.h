#pragma once
// Helpers for form-file round trips: every published value of a component as
// text, and the check that constructor values are the declared defaults.

#include <map>
#include <set>
#include <type_traits>
#include <vector>

#include "TypInfo.h"
#include "Variants.h"
#include "vcl/Forms.h"
#include "Classes.h"

#include <gtest/gtest.h>

namespace kxtest {

// Every published property of C as text: object references by component
// name, events by handler name; owned objects (fonts, lists) skipped.
inline std::map<vcl::String, vcl::String> PublishedValues(vcl::TObject* C) {
  using namespace vcl;
  std::map<String, String> R;
  for (PPropInfo P : GetPropList(C->ClassType())) {
    if (P->Kind() == tkClass) {
      TObject* O = GetObjectProp(C, P);
      if (auto* Ref = dynamic_cast<TComponent*>(O)) R[P->Name] = Ref->GetName();
      else if (!O) R[P->Name] = "nil";
    } else if (P->Kind() == tkMethod) {
      R[P->Name] = GetMethodProp(C, P).Name;
    } else {
      R[P->Name] = VarToStr(GetPropValue(C, P->Name));
    }
  }
  return R;
}

// PublishedValues of C and, under "Prop.Sub" names, of the objects it owns
// (option objects, constraints), to the given depth.
inline std::map<vcl::String, vcl::String> PublishedValuesDeep(vcl::TObject* C, int Depth = 2) {
  using namespace vcl;
  std::map<String, String> R = PublishedValues(C);
  if (Depth > 0)
    for (PPropInfo P : GetPropList(C->ClassType(), TTypeKinds{tkClass}))
      if (auto* Sub = dynamic_cast<TPersistent*>(GetObjectProp(C, P)); Sub && !dynamic_cast<TComponent*>(Sub))
        for (const auto& [K, V] : PublishedValuesDeep(Sub, Depth - 1)) R[P->Name + "." + K] = V;
  return R;
}

// A component of class T owned by F and named Name; a control is also
// placed on F.
template <class T>
T* MakeOn(vcl::TForm* F, const char* Name) {
  auto* C = new T(F);
  C->SetName(Name);
  if constexpr (std::is_base_of_v<vcl::TControl, T>) C->SetParent(F);
  return C;
}

// Defaults a constructor gives are declared, so a value set back to what the
// class registers as default is still written.
template <class T>
void ExpectConstructorValuesDeclared(const std::vector<T*>& All, const std::set<vcl::String>& Skip) {
  using namespace vcl;
  for (T* C : All)
    for (PPropInfo P : GetPropList(C->ClassType(), tkOrdinal))
      if (P->Default != vcl::NoDefault && !Skip.count(P->Name)) {
        EXPECT_TRUE(!IsStoredProp(C, P) || IsDefaultPropValue(C, P)) << C->GetName() << "." << P->Name;
      }
}

}  // namespace kxtest
