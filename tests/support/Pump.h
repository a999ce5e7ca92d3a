// Test support shared by the families that drive forms: lets the application
// handle what is queued. Each family's support namespace takes it in with a
// using-declaration, so files of one family that use several of them (and are
// compiled in one batch) still name one function.
#pragma once

#include "vcl/Forms.h"

namespace testsupport {

inline void Pump() { vcl::Application->ProcessMessages(); }

}  // namespace testsupport
