// The exception logger's screenshot on a real X server (Xvfb): the JPEG
// holds the root window, with the windows of other X clients in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DisplayPump.h"
#include "Jpeg.h"
#include "KxcExceptionHandler.h"
#include "Process.h"
#include "vcl/Forms.h"
#include "win/ScreenCapture.h"

// Xlib comes after the platform headers (its macros clash with their names).
#include "ScreenPixel.h"

using namespace vcl;
using namespace kx;

namespace {

bool ShotNear(uint32_t Rgb, uint32_t Want) {
  for (int S = 0; S < 24; S += 8)
    if (std::abs(int((Rgb >> S) & 0xFF) - int((Want >> S) & 0xFF)) > 40) return false;
  return true;
}

TEST(CorvidScreenShotDisplay, TheScreenshotShowsTheRootWindow) {
  ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display";
  Display* D = XOpenDisplay(nullptr);
  ASSERT_NE(D, nullptr);
  // A window of another client, blue, and one of ours, red.
  ::Window Other = XCreateSimpleWindow(D, DefaultRootWindow(D), 500, 100, 120, 90, 0, 0, 0x0000FF);
  XSetWindowAttributes A;
  A.override_redirect = True;
  XChangeWindowAttributes(D, Other, CWOverrideRedirect, &A);
  XMapRaised(D, Other);
  XSync(D, False);
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(60, 80, 200, 150);
  F->SetColor(clRed);
  F->Show();
  const TPoint Mid = F->ClientToScreen(TPoint(100, 60));
  ASSERT_TRUE(PumpUntil([&] {
    return RootScreenPixel(D, Mid) == 0xFF0000 && RootScreenPixel(D, TPoint(560, 145)) == 0x0000FF;
  }));

  TBitmap Screen;
  ASSERT_TRUE(CaptureScreen(Screen));
  EXPECT_EQ(Screen.Width(), DisplayWidth(D, DefaultScreen(D)));
  EXPECT_EQ(Screen.Canvas()->GetPixel(560, 145), TColor(0xFF0000)) << "the other client's window (BGR)";
  EXPECT_EQ(Screen.Canvas()->GetPixel(Mid.X, Mid.Y), clRed);

  std::string Tmp = "/tmp/kx-crv-shot-XXXXXX";
  ASSERT_NE(::mkdtemp(Tmp.data()), nullptr);
  {
    TKxcExceptionHandler H(nullptr);
    H.ProgramFileName = String(Tmp) + "/shop";
    H.SetOptions(TExceptionHandlerOptions{fehFileLogging, feScreenShots});
    H.Log_("display");
    ASSERT_FALSE(H.LastScreenShot().empty());
    TJPEGImage J;
    J.LoadFromFile(H.LastScreenShot());
    TBitmap B;
    B.Assign(&J);
    EXPECT_EQ(B.Width(), Screen.Width());
    const uint32_t Blue = uint32_t(B.Canvas()->GetPixel(560, 145)), Red = uint32_t(B.Canvas()->GetPixel(Mid.X, Mid.Y));
    EXPECT_TRUE(ShotNear(Blue, 0xFF0000)) << std::hex << Blue;
    EXPECT_TRUE(ShotNear(Red, 0x0000FF)) << std::hex << Red;
  }
  String Out, Err;
  TProcess::Run({"rm", "-rf", String(Tmp)}, "", Out, Err, 10000);
  XDestroyWindow(D, Other);
  XCloseDisplay(D);
  delete F;
  Application->ProcessMessages();
  StopDisplay();
}

}  // namespace
