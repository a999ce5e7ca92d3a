// What the test plug-ins tell the test program: a line in its log, through
// the function the program exports (found at run time, so a plug-in also
// loads into a host without it).
#pragma once

#include <dlfcn.h>

namespace plugtest {

inline void Log(const char* Line) {
  using TLog = void (*)(const char*);
  if (auto Fn = reinterpret_cast<TLog>(dlsym(RTLD_DEFAULT, "KxTestPluginLog"))) Fn(Line);
}

}  // namespace plugtest
