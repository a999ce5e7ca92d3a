// A form's window region on a real X server while the form lives: a hole
// cut into a shown form, the form moved, its window made again (a new
// border style), the hole taken away.
#include <gtest/gtest.h>

#include "DisplayPump.h"
#include "KxcHoleShape.h"
#include "vcl/Forms.h"

// Xlib comes after the platform headers (its macros clash with their names).
#include "ScreenPixel.h"

using namespace vcl;
using namespace kx;

namespace {

TEST(ReviewCorvidShapeDisplay, AHoleFollowsTheShownFormThroughMovesAndANewWindow) {
  ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display";
  Display* D = XOpenDisplay(nullptr);
  ASSERT_NE(D, nullptr);
  auto* Back = CreateNewForm<TForm>(nullptr);
  Back->SetBounds(10, 10, 600, 500);
  Back->SetColor(clLime);
  Back->Show();
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(60, 60, 300, 220);
  F->SetColor(clRed);
  F->Show();
  ASSERT_TRUE(PumpUntil([&] { return DisplayWindowOf(F->Handle()) != 0 && DisplayWindowOf(Back->Handle()) != 0; }));
  SetForegroundWindow(F->Handle());
  auto Shows = [&](const TPoint& Client, uint32_t Colour) {
    return PumpUntil([&] { return RootScreenPixel(D, F->ClientToScreen(Client)) == Colour; }, 5000);
  };
  ASSERT_TRUE(Shows(TPoint(80, 70), 0xFF0000));
  // Cut while shown.
  auto* H = new TKxcHoleShape(F);
  H->SetParent(F);
  H->SetShape(kx::stRectangle);
  H->SetBounds(40, 40, 80, 60);
  EXPECT_TRUE(Shows(TPoint(80, 70), 0x00FF00));
  EXPECT_TRUE(Shows(TPoint(200, 150), 0xFF0000));
  // Moved: the hole goes with the window.
  F->SetBounds(160, 120, 300, 220);
  EXPECT_TRUE(Shows(TPoint(80, 70), 0x00FF00));
  EXPECT_TRUE(Shows(TPoint(200, 150), 0xFF0000));
  // A new window for a new border style keeps the hole.
  F->SetBorderStyle(bsSingle);
  SetForegroundWindow(F->Handle());
  ASSERT_TRUE(PumpUntil([&] { return DisplayWindowOf(F->Handle()) != 0; }));
  EXPECT_TRUE(Shows(TPoint(80, 70), 0x00FF00));
  EXPECT_TRUE(Shows(TPoint(200, 150), 0xFF0000));
  // Taken away: solid again.
  delete H;
  EXPECT_TRUE(Shows(TPoint(80, 70), 0xFF0000));
  delete F;
  delete Back;
  Application->ProcessMessages();
  XCloseDisplay(D);
  StopDisplay();
}

}  // namespace
