// A library that is no plug-in: it has no RegisterPlugin.
#include "../plugins/PluginLog.h"

namespace {

struct TNoEntryUnit {
  TNoEntryUnit() { plugtest::Log("load noentry"); }
  ~TNoEntryUnit() { plugtest::Log("unload noentry"); }
} NoEntryUnit;

}  // namespace

extern "C" int NotAPlugin() { return 42; }
