/*
 * Defines the message texts the plug-in manager fills in with Format or appends to other messages;
 * including the header gives these constants external linkage, which a const at namespace scope
 * lacks by default.
 */
#include "KxPluginConst.h"

namespace kx {

const String RsEFmtResNotFound = "Resource not found: %s";
const String RsEErrEmptyExt = "Extension may not be empty";
const String RsEPluginPackageNotFound = "Plugin package not found: %s";
// Argument 0 is the export's name, argument 1 the library file.
const String RsERegisterPluginNotFound = "Plugin function %0:s not found in %1:s";
const String RsERegisterPluginFailed = "Calling %0:s in %1:s failed";
const String RsENoPluginAllowRule =
    "No plug-in is loaded from %s: name the allowed files (AllowedFiles) or check them (OnAllowPlugin)";
const String RsERelativePluginFolder = "The plug-in folder must be an absolute path: %s";
const String RsEPluginOutsideFolder = "The plug-in file %s leads out of the plug-in folder";
const String RsEPluginLoadedAlready = "it returned a plug-in object that is loaded already";

}  // namespace kx
