// A plug-in that refuses to start with an error class of its own, which
// lives in this library only.
#include "../plugins/PluginLog.h"
#include "KxPlugin.h"
#include "TypInfo.h"

using namespace kx;

namespace {

// The destructor and virtual table of this class are code and data of this library, so every
// instance has to be destroyed before the library is unloaded. The log shows the order: "refusing
// error freed" must come before "unload refusing".
class ERefusingSetupError : public Exception {
  VCL_DECLARE_CLASS(ERefusingSetupError, Exception)
 public:
  using Exception::Exception;
  // Copies with the full derived type, so a copy held as Exception* still logs when it is freed.
  Exception* Clone() const override { return new ERefusingSetupError(*this); }
  ~ERefusingSetupError() override { plugtest::Log("refusing error freed"); }
};
VCL_CLASS(ERefusingSetupError, Exception)

class TPlugRefusing : public TKxPlugIn {
  VCL_DECLARE_CLASS(TPlugRefusing, TKxPlugIn)
 public:
  using TKxPlugIn::TKxPlugIn;
  // Refuses by throwing and leaves the bool argument untouched, unlike a handler that clears it.
  void RefusingInitialize(TObject*, bool&) { throw ERefusingSetupError("no licence"); }
};

VCL_CLASS_EX(TPlugRefusing, TKxPlugIn, &DefaultFactory<TPlugRefusing>, {
  Published<TPlugRefusing>(Rec).Method<&TPlugRefusing::RefusingInitialize>("RefusingInitialize");
})

const char RefusingForm[] =
    "object PlugRefusing: TPlugRefusing\n"
    "  PluginID = 'kx.test.refusing'\n"
    "  OnInitialize = RefusingInitialize\n"
    "end\n";

struct TRefusingUnit {
  TRefusingUnit() { RegisterResource(RT_RCDATA, "TPLUGREFUSING", RefusingForm, sizeof RefusingForm - 1); }
  ~TRefusingUnit() {
    UnregisterResource(RT_RCDATA, "TPLUGREFUSING");
    plugtest::Log("unload refusing");
  }
} RefusingUnit;

}  // namespace

extern "C" TKxPlugIn* RegisterPlugin() { return CreatePlugIn<TPlugRefusing>(); }
