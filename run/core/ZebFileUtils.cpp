#include "ZebFileUtils.h"

#include <dlfcn.h>
#include <link.h>

#include "SysUtils.h"

namespace kx {

String GetModulePath(HMODULE Module) {
  if (Module) {
    link_map* Map = nullptr;
    if (dlinfo(reinterpret_cast<void*>(Module), RTLD_DI_LINKMAP, &Map) == 0 && Map && Map->l_name &&
        Map->l_name[0])
      return Map->l_name;
  }
  // The program itself, whose link map carries no name.
  return ParamStr(0);
}

bool VersionFixedFileInfo(const String& FileName, TKxFixedFileInfo& Info) { return false; }

}  // namespace kx
