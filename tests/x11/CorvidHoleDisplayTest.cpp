// A form with a hole shape on a real X server (Xvfb): the window region
// shapes the X window, so the screen shows the window behind through the
// hole, and a click there lands on that window.
#include <gtest/gtest.h>

#include "DisplayPump.h"
#include "KxcHoleShape.h"
#include "vcl/Forms.h"

// Xlib comes after the platform headers (its macros clash with their names).
#include "ScreenPixel.h"
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

using namespace vcl;
using namespace kx;

namespace {

TEST(CorvidHoleDisplay, TheScreenShowsTheWindowBehindThroughTheHole) {
  ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display";
  Display* D = XOpenDisplay(nullptr);
  ASSERT_NE(D, nullptr);
  int EventBase = 0, ErrorBase = 0;
  ASSERT_TRUE(XShapeQueryExtension(D, &EventBase, &ErrorBase)) << "the X server has no Shape extension";

  auto* Back = CreateNewForm<TForm>(nullptr);
  Back->SetBounds(20, 20, 400, 300);
  Back->SetColor(clLime);
  Back->Show();
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(60, 60, 300, 220);
  F->SetColor(clRed);
  auto* H = new TKxcHoleShape(F);
  H->SetParent(F);
  H->SetShape(kx::stRectangle);
  H->SetBounds(40, 40, 80, 60);
  F->Show();
  ASSERT_TRUE(PumpUntil([&] { return DisplayWindowOf(F->Handle()) != 0 && DisplayWindowOf(Back->Handle()) != 0; }));

  const TPoint InHole = F->ClientToScreen(TPoint(80, 70));
  const TPoint Solid = F->ClientToScreen(TPoint(200, 150));
  // The X window itself is shaped: its bounding shape leaves the hole out.
  int Count = 0, Ordering = 0;
  XRectangle* Rects = XShapeGetRectangles(D, ::Window(DisplayWindowOf(F->Handle())), ShapeBounding, &Count, &Ordering);
  EXPECT_GT(Count, 1);
  if (Rects) XFree(Rects);
  EXPECT_TRUE(PumpUntil([&] { return RootScreenPixel(D, InHole) == 0x00FF00 && RootScreenPixel(D, Solid) == 0xFF0000; }))
      << std::hex << RootScreenPixel(D, InHole) << " " << RootScreenPixel(D, Solid);

  // A click in the hole lands on the window behind.
  Integer BackClicks = 0, FrontClicks = 0;
  Back->OnClick = TNotifyEvent([&](TObject*) { ++BackClicks; });
  F->OnClick = TNotifyEvent([&](TObject*) { ++FrontClicks; });
  XTestFakeMotionEvent(D, DefaultScreen(D), InHole.X, InHole.Y, 0);
  XTestFakeButtonEvent(D, 1, True, 0);
  XTestFakeButtonEvent(D, 1, False, 0);
  XFlush(D);
  EXPECT_TRUE(PumpUntil([&] { return BackClicks > 0; }, 5000));
  EXPECT_EQ(FrontClicks, 0);

  // Without holes the window takes its full rectangle again (with the form
  // back on top of the window the click raised).
  SetForegroundWindow(F->Handle());
  delete H;
  Application->ProcessMessages();
  Rects = XShapeGetRectangles(D, ::Window(DisplayWindowOf(F->Handle())), ShapeBounding, &Count, &Ordering);
  EXPECT_EQ(Count, 1);
  if (Rects) XFree(Rects);
  EXPECT_TRUE(PumpUntil([&] { return RootScreenPixel(D, InHole) == 0xFF0000; }))
      << std::hex << RootScreenPixel(D, InHole);
  delete F;
  delete Back;
  Application->ProcessMessages();
  XCloseDisplay(D);
  StopDisplay();
}

}  // namespace
