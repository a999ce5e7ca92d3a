/*
 * Gathers the lines that loaded plug-ins send through the exported KxTestPluginLog into one shared
 * list, which tests compare and clear, and fills temporary folders with copies of built libraries.
 */
#include "PluginTestSupport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "SysUtils.h"

extern "C" __attribute__((visibility("default"))) void KxTestPluginLog(const char* Line) {
  plugtest::PluginLog().push_back(Line);
}

namespace plugtest {

std::vector<std::string>& PluginLog() {
  static std::vector<std::string> L;
  return L;
}

bool LibraryLoaded(const String& Path) {
  // RTLD_NOLOAD yields a handle only if the library is already resident, but that handle counts as
  // a reference, so it must be closed again.
  void* H = dlopen(Path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!H) return false;
  dlclose(H);
  return true;
}

TPluginFolder::TPluginFolder(std::initializer_list<std::pair<const char*, const char*>> Copies) {
  char Tmpl[] = "/tmp/kx-plugins-XXXXXX";
  Path = IncludeTrailingPathDelimiter(mkdtemp(Tmpl));
  for (const auto& [Built, As] : Copies) {
    std::filesystem::copy_file(String(KX_TEST_PLUGIN_DIR) + "/" + Built + ".so", Path + As);
    Files.push_back(Path + As);
  }
}

TPluginFolder::~TPluginFolder() {
  std::error_code E;
  std::filesystem::remove_all(Path, E);
}

}  // namespace plugtest
