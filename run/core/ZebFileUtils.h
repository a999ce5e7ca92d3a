// File helpers of the companion library: the path of a loaded module and a
// file's fixed version information.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

// The full file name of a loaded library (0: the program).
String GetModulePath(HMODULE Module);

// A file's fixed version information, in the 52-byte layout of the format.
struct TKxFixedFileInfo {
  Cardinal dwSignature = 0, dwStrucVersion = 0, dwFileVersionMS = 0, dwFileVersionLS = 0;
  Cardinal dwProductVersionMS = 0, dwProductVersionLS = 0, dwFileFlagsMask = 0, dwFileFlags = 0;
  Cardinal dwFileOS = 0, dwFileType = 0, dwFileSubtype = 0, dwFileDateMS = 0, dwFileDateLS = 0;
};
static_assert(sizeof(TKxFixedFileInfo) == 52);
// True only when the file carries version information; the program files
// of this system carry none, so it answers False and leaves Info alone.
bool VersionFixedFileInfo(const String& FileName, TKxFixedFileInfo& Info);

}  // namespace kx
