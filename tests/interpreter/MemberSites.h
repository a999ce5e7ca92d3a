// Helpers of the member place tests: programs of the library's own class
// (whose bodies run compiled, members found through the adapters alone) see
// the host units through the shared adapter, as a host registers them.
#pragma once

#include "AdapterKit.h"

namespace member_sites {
using namespace kxtest;

inline void RegisterHostUnits() {
  static bool Done = [] {
    RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Done;
}
// Descendants of the program class read every body from the tokens.
struct TTokenReadProgram : TTokenRead {
  TTokenReadProgram() { RegisterHostUnits(); }
};

}  // namespace member_sites
