// Loading shared libraries and finding their functions by name.
#pragma once

#include "System.h"

namespace vcl {

// Loads a shared library by file name or path (searched like the system
// loader does); 0 when it cannot be loaded.
HMODULE LoadLibrary(const String& FileName);
// Address of an exported function or variable; null when absent.
void* GetProcAddress(HMODULE Module, const String& ProcName);
// Releases a library loaded by LoadLibrary. The calling thread's errno is
// left as it was before the call.
bool FreeLibrary(HMODULE Module);
// Why the last LoadLibrary or GetProcAddress of this thread failed.
String DynLibErrorText();

}  // namespace vcl
