// A plug-in whose class lacks its form resource: RegisterPlugin raises.
#include "../plugins/PluginLog.h"
#include "KxPlugin.h"

using namespace kx;

namespace {

class TPlugBroken : public TKxPlugIn {
  VCL_DECLARE_CLASS(TPlugBroken, TKxPlugIn)
 public:
  using TKxPlugIn::TKxPlugIn;
  ~TPlugBroken() override { plugtest::Log("free broken"); }
};

VCL_CLASS(TPlugBroken, TKxPlugIn)

struct TBrokenUnit {
  TBrokenUnit() { plugtest::Log("load broken"); }
  ~TBrokenUnit() { plugtest::Log("unload broken"); }
} BrokenUnit;

}  // namespace

extern "C" TKxPlugIn* RegisterPlugin() { return CreatePlugIn<TPlugBroken>(); }
