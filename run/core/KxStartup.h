// The companion units' start-up and shutdown work lives with each unit
// (ZebStrings, ZebSysInfo, ZebRTTI, ZebFileUtils); this header brings them
// together, and this unit is the small one among them that releases a
// library another unit's shutdown loaded.
#pragma once

#include "System.h"
#include "ZebFileUtils.h"
#include "ZebRTTI.h"
#include "ZebStrings.h"
#include "ZebSysInfo.h"

namespace kx {
using namespace vcl;

// Frees the library when Module is not 0 and clears Module.
void UnloadModule(HMODULE& Module);

}  // namespace kx
