// Message texts of the plug-in family.
#pragma once

#include "KxTypes.h"

namespace kx {

// Without extern each including source would get its own empty constant.
extern const String RsEFmtResNotFound;
extern const String RsEErrEmptyExt;
extern const String RsEPluginPackageNotFound;
extern const String RsERegisterPluginNotFound;
extern const String RsERegisterPluginFailed;
// The argument is the folder: LoadPlugins throws this before it scans.
extern const String RsENoPluginAllowRule;
extern const String RsERelativePluginFolder;
extern const String RsEPluginOutsideFolder;
extern const String RsEPluginLoadedAlready;

}  // namespace kx
