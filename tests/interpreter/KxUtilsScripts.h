// Programs of a host that asked for the utility routines: the standard
// units and the utilities in one adapter, made once.
#pragma once

#include <fstream>
#include <sstream>

#include "AdapterKit.h"
#include "KxInterpreter_KxUtils.h"

namespace kxtest {

inline kx::TKxInterpreterAdapter* KxUtilsScriptAdapter() {
  static kx::TKxInterpreterAdapter* A = [] {
    auto* R = new kx::TKxInterpreterAdapter(nullptr);
    kx::RegisterKxInterpreterAdapters(R);
    kx::KxInterpreter_KxUtils::RegisterKxInterpreterAdapter(R);
    return R;
  }();
  return A;
}

class TKxUtilsScript : public kx::TKxInterpreterProgram {
 public:
  TKxUtilsScript() : kx::TKxInterpreterProgram(nullptr) { FSharedAdapter = KxUtilsScriptAdapter(); }
};

// The same routines with the utilities asked before the standard units, as
// when a host's own adapter holds the utilities and the global one the rest.
inline kx::TKxInterpreterAdapter* KxUtilsFirstAdapter() {
  static kx::TKxInterpreterAdapter* A = [] {
    auto* R = new kx::TKxInterpreterAdapter(nullptr);
    kx::KxInterpreter_KxUtils::RegisterKxInterpreterAdapter(R);
    kx::RegisterKxInterpreterAdapters(R);
    return R;
  }();
  return A;
}

class TKxUtilsFirstScript : public kx::TKxInterpreterProgram {
 public:
  TKxUtilsFirstScript() : kx::TKxInterpreterProgram(nullptr) { FSharedAdapter = KxUtilsFirstAdapter(); }
  kx::String Run(const kx::String& Source) { return OutcomeOf(*this, Source); }
};

// The whole content of a file, as bytes.
inline kx::String KxUtilsReadAll(const kx::String& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

}  // namespace kxtest
