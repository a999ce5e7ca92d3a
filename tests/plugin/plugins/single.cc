// A plug-in library that hands out one object however often it is asked.
#include "../plugins/PluginLog.h"
#include "KxPlugin.h"
#include "TypInfo.h"

using namespace kx;

namespace {

class TPlugSingle : public TKxPlugIn {
  VCL_DECLARE_CLASS(TPlugSingle, TKxPlugIn)
 public:
  using TKxPlugIn::TKxPlugIn;
  ~TPlugSingle() override { plugtest::Log("free single"); }
};

VCL_CLASS_EX(TPlugSingle, TKxPlugIn, &DefaultFactory<TPlugSingle>, (void)0)

const char SingleForm[] =
    "object PlugSingle: TPlugSingle\n"
    "  PluginID = 'kx.test.single'\n"
    "  InstanceCount = 0\n"
    "end\n";

// Shared by all calls of RegisterPlugin for as long as the library stays loaded; a fresh load
// starts from null again.
TPlugSingle* Instance = nullptr;

struct TSingleUnit {
  TSingleUnit() { RegisterResource(RT_RCDATA, "TPLUGSINGLE", SingleForm, sizeof SingleForm - 1); }
  ~TSingleUnit() {
    UnregisterResource(RT_RCDATA, "TPLUGSINGLE");
    plugtest::Log("unload single");
  }
} SingleUnit;

}  // namespace

extern "C" TKxPlugIn* RegisterPlugin() {
  // Only the first call creates the object. A second load of the still resident library gets the
  // same pointer back, which the manager must not record or free twice.
  if (!Instance) Instance = CreatePlugIn<TPlugSingle>();
  return Instance;
}
