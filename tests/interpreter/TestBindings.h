// Host bindings that the script tests share, registered once on the global
// adapter.
#pragma once

#include "Helpers.h"
#include "KxInterpreter_KxInterpreter.h"
#include "KxInterpreter_SysUtils.h"
#include "KxInterpreter_System.h"
#include "SysUtils.h"

namespace kxtest {

inline void HostFail(Variant&, TKxInterpreterArgs& Args) {
  throw EConvertError(Args.Values[0].AsString());
}

inline void RegisterTestBindings() {
  static bool Done = [] {
    // The routines scripts call come from the shipped adapter units, so the
    // tests see the same bindings (var flags included) that hosts get.
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    KxInterpreter_System::RegisterKxInterpreterAdapter(A);
    KxInterpreter_SysUtils::RegisterKxInterpreterAdapter(A);
    KxInterpreter_KxInterpreter::RegisterKxInterpreterAdapter(A);
    A->AddFunction("Test", "HostFail", HostFail, 1, {varString}, 0);
    return true;
  }();
  (void)Done;
}

// A table of sources run token-read and compiled (ExpectCompiledAgrees):
// TCase has Source and Want (the outcome; empty: whatever the token reader
// gives). Name the cases with CaseIndexName.
template <class TCase>
class TCompiledAgreesTable : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override { RegisterTestBindings(); }
  static void Check(const TCase& C) { ExpectCompiledAgrees(C.Source, C.Want); }
};

}  // namespace kxtest
