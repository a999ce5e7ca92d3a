// A plug-in with two commands, a message handler and its form resource.
#include "../plugins/PluginLog.h"
#include "KxPlugin.h"
#include "TypInfo.h"

using namespace kx;

namespace {

class TPlugAlpha : public TKxPlugIn {
  VCL_DECLARE_CLASS(TPlugAlpha, TKxPlugIn)
 public:
  using TKxPlugIn::TKxPlugIn;
  ~TPlugAlpha() override { plugtest::Log("free alpha"); }
  void GreetExecute(TObject*) { plugtest::Log("alpha greets"); }
  // Counts up before logging, so the first run logs "alpha counts 1"; AlphaDestroy later reports
  // the same total.
  void CountExecute(TObject*) { plugtest::Log(("alpha counts " + std::to_string(++Counted)).c_str()); }
  void AlphaDestroy(TObject*) { plugtest::Log(("alpha destroyed after " + std::to_string(Counted) + " counts").c_str()); }
  void AlphaMessage(TObject*, Integer Msg, const String& Text) {
    plugtest::Log(("alpha got " + std::to_string(Msg) + " " + Text).c_str());
  }
  int Counted = 0;
};

// The form text below names its event handlers by these strings, so a renamed method has to change
// in both places.
VCL_CLASS_EX(TPlugAlpha, TKxPlugIn, &DefaultFactory<TPlugAlpha>, {
  Published<TPlugAlpha>(Rec)
      .Method<&TPlugAlpha::GreetExecute>("GreetExecute")
      .Method<&TPlugAlpha::CountExecute>("CountExecute")
      .Method<&TPlugAlpha::AlphaMessage>("AlphaMessage")
      .Method<&TPlugAlpha::AlphaDestroy>("AlphaDestroy");
})

const char AlphaForm[] =
    "object PlugAlpha: TPlugAlpha\n"
    "  PluginID = 'kx.test.alpha'\n"
    "  Author = 'Test team'\n"
    "  Description = 'Greets and counts'\n"
    "  Commands = <\n"
    "    item\n"
    "      Name = 'Greet'\n"
    "      Caption = 'Greet'\n"
    "      Hint = 'Says hello'\n"
    "      Data = 'hello'\n"
    "      ShortCut = 16455\n"
    "      OnExecute = GreetExecute\n"
    "    end\n"
    "    item\n"
    "      Caption = 'Count'\n"
    "      OnExecute = CountExecute\n"
    "    end>\n"
    "  OnDestroy = AlphaDestroy\n"
    "  OnPluginMessage = AlphaMessage\n"
    "  PluginVersion = '1.2'\n"
    "end\n";

// The static AlphaUnit ties the form resource to the library's lifetime: its constructor runs
// while the library loads, before the host can call RegisterPlugin, and its destructor as the
// library goes. Plug-in objects must be freed before that, since their destructor's code lives
// here too.
struct TAlphaUnit {
  TAlphaUnit() {
    // sizeof counts the literal's closing zero byte, which is not part of the form text, hence the
    // - 1.
    RegisterResource(RT_RCDATA, "TPLUGALPHA", AlphaForm, sizeof AlphaForm - 1);
    plugtest::Log("load alpha");
  }
  ~TAlphaUnit() {
    UnregisterResource(RT_RCDATA, "TPLUGALPHA");
    plugtest::Log("unload alpha");
  }
} AlphaUnit;

}  // namespace

extern "C" TKxPlugIn* RegisterPlugin() { return CreatePlugIn<TPlugAlpha>(); }
