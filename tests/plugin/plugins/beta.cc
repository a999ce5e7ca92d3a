// A plug-in with one command that refuses to load into a host folder whose
// name says so.
#include "../plugins/PluginLog.h"
#include "KxPlugin.h"
#include "TypInfo.h"

using namespace kx;

namespace {

class TPlugBeta : public TKxPlugIn {
  VCL_DECLARE_CLASS(TPlugBeta, TKxPlugIn)
 public:
  using TKxPlugIn::TKxPlugIn;
  ~TPlugBeta() override { plugtest::Log("free beta"); }
  void ShoutExecute(TObject*) { plugtest::Log("beta shouts"); }
  void BetaMessage(TObject*, Integer Msg, const String& Text) {
    plugtest::Log(("beta got " + std::to_string(Msg) + " " + Text).c_str());
  }
  void BetaInitialize(TObject*, bool& AllowLoad) {
    // FileName holds the folder as well as the file, so "refuse" anywhere in the path counts:
    // /tmp/refuse/beta.so is turned down, /tmp/plugins/beta.so is not. Without a match AllowLoad
    // keeps the value it came with.
    if (FileName().find("refuse") != String::npos) AllowLoad = false;
  }
};

VCL_CLASS_EX(TPlugBeta, TKxPlugIn, &DefaultFactory<TPlugBeta>, {
  Published<TPlugBeta>(Rec)
      .Method<&TPlugBeta::ShoutExecute>("ShoutExecute")
      .Method<&TPlugBeta::BetaMessage>("BetaMessage")
      .Method<&TPlugBeta::BetaInitialize>("BetaInitialize");
})

const char BetaForm[] =
    "object PlugBeta: TPlugBeta\n"
    "  PluginID = 'kx.test.beta'\n"
    "  Commands = <\n"
    "    item\n"
    "      Caption = 'Shout'\n"
    "      Hint = 'Says it loudly'\n"
    "      OnExecute = ShoutExecute\n"
    "    end>\n"
    "  InstanceCount = 0\n"
    "  OnPluginMessage = BetaMessage\n"
    "  OnInitialize = BetaInitialize\n"
    "end\n";

// Being a static object, it registers the form before RegisterPlugin can be called. Its "unload
// beta" line marks the library going, as against "free beta" for a single plug-in object.
struct TBetaUnit {
  TBetaUnit() {
    RegisterResource(RT_RCDATA, "TPLUGBETA", BetaForm, sizeof BetaForm - 1);
    plugtest::Log("load beta");
  }
  ~TBetaUnit() {
    UnregisterResource(RT_RCDATA, "TPLUGBETA");
    plugtest::Log("unload beta");
  }
} BetaUnit;

}  // namespace

// C linkage keeps the name unmangled, so a host can look it up as "RegisterPlugin".
extern "C" TKxPlugIn* RegisterPlugin() { return CreatePlugIn<TPlugBeta>(); }
