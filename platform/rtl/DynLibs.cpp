/*
 * Wraps the POSIX dlopen functions. A failed load or lookup stores its reason in a per-thread
 * string, which DynLibErrorText returns. A successful call does not clear it.
 */
#include "DynLibs.h"

#include <dlfcn.h>

#include <cerrno>

namespace vcl {

namespace {
thread_local String LastDynLibError;

void NoteError() {
  const char* E = dlerror();
  LastDynLibError = E ? E : "";
}
}  // namespace

HMODULE LoadLibrary(const String& FileName) {
  if (FileName.empty()) {
    LastDynLibError = "empty library name";
    return 0;
  }
  // Symbols are resolved now, so an unresolved one fails here and not at a later call.
  void* H = dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!H) NoteError();
  return reinterpret_cast<HMODULE>(H);
}

void* GetProcAddress(HMODULE Module, const String& ProcName) {
  if (!Module || ProcName.empty()) return nullptr;
  // Clears any older error, so NoteError reads only what dlsym reports.
  dlerror();
  void* P = dlsym(reinterpret_cast<void*>(Module), ProcName.c_str());
  if (!P) NoteError();
  return P;
}

bool FreeLibrary(HMODULE Module) {
  if (!Module) return false;
  // Unloading can run the library's own cleanup code, which may change errno.
  int Saved = errno;
  bool Ok = dlclose(reinterpret_cast<void*>(Module)) == 0;
  errno = Saved;
  return Ok;
}

String DynLibErrorText() { return LastDynLibError; }

}  // namespace vcl
