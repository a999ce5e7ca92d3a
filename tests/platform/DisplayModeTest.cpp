// Choosing where windows appear: headless stays the default, and a display
// that cannot be opened is either declined (Auto) or a clear error (X11).
#include <gtest/gtest.h>

#include <cstdlib>

#include "win/Windows.h"

using namespace vcl;

namespace {

// Runs with DISPLAY unset (or set to Value), restoring it afterwards.
struct TDisplayEnv {
  explicit TDisplayEnv(const char* Value) {
    if (const char* Old = std::getenv("DISPLAY")) Saved = Old, Had = true;
    if (Value)
      setenv("DISPLAY", Value, 1);
    else
      unsetenv("DISPLAY");
  }
  ~TDisplayEnv() {
    if (Had)
      setenv("DISPLAY", Saved.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  std::string Saved;
  bool Had = false;
};

// A display number no server listens on.
const char* const NoServer = ":59731";

TEST(DisplayModeTest, WithoutAUsableDisplayEverythingStaysHeadless) {
  EXPECT_FALSE(DisplayActive());
  struct {
    const char* Env;
    String Name;
  } Cases[] = {{nullptr, ""}, {NoServer, ""}, {nullptr, NoServer}};
  for (const auto& C : Cases) {
    TDisplayEnv Env(C.Env);
    EXPECT_FALSE(StartDisplay(TDisplayMode::Auto, C.Name)) << (C.Env ? C.Env : C.Name.c_str());
    EXPECT_FALSE(DisplayActive());
  }
  EXPECT_FALSE(StartDisplay(TDisplayMode::Headless));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(DisplayWindowOf(GetDesktopWindow()), 0u);
}

TEST(DisplayModeTest, ForcedX11WithoutADisplayRaisesAClearError) {
  {
    TDisplayEnv Env(nullptr);
    try {
      StartDisplay(TDisplayMode::X11);
      FAIL() << "no error";
    } catch (const EOSError& E) {
      EXPECT_EQ(E.Message(), "Cannot open an X display: DISPLAY is not set");
    }
  }
  try {
    StartDisplay(TDisplayMode::X11, NoServer);
    FAIL() << "no error";
  } catch (const EOSError& E) {
    EXPECT_EQ(E.Message(), String("Cannot open the X display \"") + NoServer + "\"");
  }
  EXPECT_FALSE(DisplayActive());
}

}  // namespace
