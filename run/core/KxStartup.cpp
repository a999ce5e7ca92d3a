/*
 * Zeroing the caller's handle makes a repeated call a harmless return.
 */
#include "KxStartup.h"

#include "DynLibs.h"

namespace kx {

void UnloadModule(HMODULE& Module) {
  if (Module == 0) return;
  FreeLibrary(Module);
  Module = 0;
}

}  // namespace kx
