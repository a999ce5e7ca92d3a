// The shared drawing routines: where frame lines go and what is left inside,
// and images placed, stretched and tiled.
#include <gtest/gtest.h>

#include "KxWizardCommon.h"
#include "gfx/Graphics.h"

using namespace kx;

namespace {

TEST(WizardDrawing, FramesReturnTheirInsideAndDrawTheirLines) {
  const TAnchors All{akLeft, akTop, akRight, akBottom};
  struct {
    TKxWizardFrameStyle Style;
    TAnchors Edges;
    // What remains of (10, 10, 50, 40) after the frame: fsFlat takes one pixel per listed edge,
    // fsGroove two, fsWindows and fsNone nothing. With akTop alone, fsRaised moves only the top,
    // from 10 to 12.
    TRect Inside;
  } Cases[] = {{fsWindows, All, TRect(10, 10, 50, 40)},   {fsNone, All, TRect(10, 10, 50, 40)},
               {fsFlat, All, TRect(11, 11, 49, 39)},      {fsGroove, All, TRect(12, 12, 48, 38)},
               {fsRaised, TAnchors{akTop}, TRect(10, 12, 50, 40)}};
  for (const auto& C : Cases) {
    TBitmap B(60, 50);
    EXPECT_EQ(KxWizardDrawBorderEdges(B.Canvas(), TRect(10, 10, 50, 40), C.Style, C.Edges), C.Inside) << C.Style;
  }
  // A groove: shadow on the outer line, highlight one pixel in.
  TBitmap B(60, 50);
  KxWizardDrawBorderEdges(B.Canvas(), TRect(10, 10, 50, 40), fsGroove, TAnchors{akTop});
  // ColorToRGB turns the system colour constants into real RGB values, so both sides compare
  // alike.
  EXPECT_EQ(TColor(ColorToRGB(B.Canvas()->GetPixel(20, 10))), ColorToRGB(clBtnShadow));
  EXPECT_EQ(TColor(ColorToRGB(B.Canvas()->GetPixel(20, 11))), ColorToRGB(clBtnHighlight));
}

TEST(WizardDrawing, ImagesArePlacedByAlignmentAndLayoutAndTiled) {
  TBitmap Pic(10, 10);
  Pic.Canvas()->Brush()->SetColor(clRed);
  Pic.Canvas()->FillRect(TRect(0, 0, 10, 10));
  TBitmap B(40, 40);
  B.Canvas()->Brush()->SetColor(clWhite);
  B.Canvas()->FillRect(TRect(0, 0, 40, 40));
  // The 10 x 10 picture lands on pixels 30 to 39 both ways, so (35, 35) turns red while (5, 5)
  // keeps the white fill.
  KxWizardDrawImage(B.Canvas(), &Pic, TRect(0, 0, 40, 40), iaRight, ilBottom);
  EXPECT_EQ(TColor(ColorToRGB(B.Canvas()->GetPixel(35, 35))), ColorToRGB(clRed));
  EXPECT_EQ(TColor(ColorToRGB(B.Canvas()->GetPixel(5, 5))), ColorToRGB(clWhite));
  // A single left-aligned copy would end at x = 9; red at x = 25, white until now, shows the
  // picture repeats.
  KxWizardDrawImage(B.Canvas(), &Pic, TRect(0, 0, 40, 40), iaLeft, ilTile);
  EXPECT_EQ(TColor(ColorToRGB(B.Canvas()->GetPixel(25, 5))), ColorToRGB(clRed));
  // A bitmap that was never given a size is refused with an exception, even when tiling.
  TBitmap Empty;
  EXPECT_THROW(KxWizardDrawImage(B.Canvas(), &Empty, TRect(0, 0, 40, 40), iaLeft, ilTile), EKxWizardError);
}

}  // namespace
