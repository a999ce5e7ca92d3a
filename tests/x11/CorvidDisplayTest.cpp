// The family's window images on a real X server (Xvfb, started by
// run-display-test.sh): a shown form's controls painted into a bitmap, and
// what lies behind a control.
#include <gtest/gtest.h>

#include "KxcUtils.h"
#include "vcl/Forms.h"
#include "DisplayPump.h"

using namespace vcl;
using namespace kx;

namespace {

// Two controls that fill their client area with their own colour, one windowed and one graphic,
// are nested on a shown form so that a pixel's colour tells which control painted it. The test
// then copies first what lies behind one control, then a whole host with its contents, into
// bitmaps and probes single pixels.
class TCrvShownSolid : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void Paint() override {
    Canvas()->GetBrush()->SetColor(GetColor());
    Canvas()->FillRect(GetClientRect());
  }
};

class TCrvShownShape : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  void Paint() override {
    Canvas()->GetBrush()->SetColor(GetColor());
    Canvas()->FillRect(GetClientRect());
  }
};

TEST(CorvidDisplay, WindowImagesOfAShownForm) {
  ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display";
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(40, 40, 240, 200);
  auto* Host = new TCrvShownSolid(F);
  Host->SetParent(F);
  Host->SetColor(clGreen);
  Host->SetBounds(0, 0, 120, 120);
  auto* Below = new TCrvShownShape(F);
  Below->SetParent(Host);
  Below->SetColor(clBlue);
  Below->SetBounds(10, 10, 20, 20);
  // Shares the host with the blue square and overlaps it entirely: 5..45 against 10..30 on both
  // axes.
  auto* Target = new TCrvShownShape(F);
  Target->SetParent(Host);
  Target->SetColor(clFuchsia);
  Target->SetBounds(5, 5, 40, 40);
  auto* Child = new TCrvShownSolid(F);
  Child->SetParent(Host);
  Child->SetColor(clRed);
  Child->SetBounds(60, 60, 40, 40);
  F->Show();
  EXPECT_TRUE(PumpUntil([&] { return DisplayWindowOf(F->Handle()) != 0; }));

  TBitmap Behind(40, 40);
  // The bitmap's origin is the target's corner, (5, 5) in the host. Pixel (0, 0) is therefore bare
  // host, and (7, 7) is host point (12, 12), inside the blue square; fuchsia there would mean the
  // target had painted itself.
  GetParentImageRect(Target, Target->BoundsRect(), Behind.Canvas()->GetHandle());
  EXPECT_EQ(Behind.Canvas()->GetPixel(0, 0), clGreen);
  EXPECT_EQ(Behind.Canvas()->GetPixel(7, 7), clBlue);

  TBitmap All(130, 130);
  // Here the bitmap's origin is the host's own corner, so probes are plain host coordinates: (70,
  // 70) falls in the windowed child at 60..100, and (110, 50) misses all three children.
  GetWindowImage(Host, true, true, All.Canvas()->GetHandle());
  EXPECT_EQ(All.Canvas()->GetPixel(2, 2), clGreen);
  EXPECT_EQ(All.Canvas()->GetPixel(12, 12), clFuchsia);  // above the blue square
  EXPECT_EQ(All.Canvas()->GetPixel(70, 70), clRed);
  EXPECT_EQ(All.Canvas()->GetPixel(110, 50), clGreen);
  // The form owns the four controls, so they go with it, while the display is still running.
  delete F;
  Application->ProcessMessages();
  StopDisplay();
}

}  // namespace
