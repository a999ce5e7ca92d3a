// Drawing at the ends of the range: huge, negative and empty rectangles for
// gradients, gradient text and bitmap output; 1-bit and 8-bit targets;
// gradient text under a moved viewport origin; hidden windows in captures.
#include <gtest/gtest.h>

#include <limits>

#include "../support/FormSupport.h"
#include "CrvSupport.h"
#include "KxcCommClasses.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"
#include "win/DeviceCaps.h"

using namespace crvtest;
using namespace kx;

namespace {

constexpr Integer RvHuge = 1000000000;

struct ReviewCorvidHuge : ::testing::Test {
  TKxcGradient G;
  void SetUp() override {
    G.SetFromColor(clBlack);
    G.SetToColor(clRed);
    G.SetActive(true);
  }
};

TEST_F(ReviewCorvidHuge, FillsOfHugeRectanglesWorkOnTheVisiblePart) {
  // A control far larger than its window: only what can be seen is worked
  // on, without memory for the whole area (the cost of such fills:
  // bench/CorvidGradientBench.cpp).
  for (TcrvGradientDir Dir : {fgdHorizontal, fgdVertical, fgdLeftBias, fgdRightBias, fgdRectangle,
                              fgdHorzConvergent, fgdVertConvergent})
    for (bool Buffered : {false, true}) {
      SCOPED_TRACE(Integer(Dir) * 10 + Buffered);
      G.SetOrientation(Dir);
      G.SetBufferedDraw(Buffered);
      auto B = Filled(16, 16, clWhite);
      G.Draw(HandleOf(*B), TRect(0, 0, RvHuge, RvHuge), psSolid, 1);
      // The top-left corner lies in the first step (the from colour), but
      // for the right bias, which starts at the top-right corner half-way.
      EXPECT_EQ(Px(*B, 0, 0), Dir == fgdRightBias ? TColor(RGB(128, 0, 0)) : clBlack);
      EXPECT_EQ(CountColor(*B, clWhite, TRect(0, 0, 16, 16)), 0);
      // Negative and empty rectangles paint nothing.
      auto Z = Filled(8, 8, clWhite);
      G.Draw(HandleOf(*Z), TRect(4, 4, -RvHuge, -RvHuge), psSolid, 1);
      G.Draw(HandleOf(*Z), TRect(4, 4, 4, 8), psSolid, 1);
      EXPECT_EQ(CountColor(*Z, clWhite, TRect(0, 0, 8, 8)), 64);
    }
}

TEST_F(ReviewCorvidHuge, GradientTextInAHugeRectangle) {
  auto B = Filled(60, 30, clWhite);
  TDeviceContext& D = DCOf(*B);
  D.SetBkMode(TRANSPARENT);
  G.TextOut(HandleOf(*B), "WWW", TRect(0, 0, RvHuge, RvHuge), 2, 2);
  // The letters are drawn, near the top still in the from colour.
  EXPECT_GT(60 * 30 - CountColor(*B, clWhite, TRect(0, 0, 60, 30)), 20);
  EXPECT_EQ(CountColor(*B, clRed, TRect(0, 0, 60, 30)), 0);
}

TEST_F(ReviewCorvidHuge, TiledAndStretchedBitmapsInHugeRectangles) {
  auto Source = Filled(2, 2, clBlue);
  Put(*Source, 0, 0, clRed);
  for (TcrvWallpaperOption W : {fwoTile, fwoStretch, fwoPropStretch})
    for (bool Transparent : {false, true}) {
      SCOPED_TRACE(Integer(W) * 10 + Transparent);
      auto B = Filled(8, 8, clWhite);
      DrawBitmapExt(HandleOf(*B), Source.get(), TRect(0, 0, RvHuge, RvHuge), 0, 0, W, fdsDefault, Transparent,
                    clLime, clBlack);
      EXPECT_EQ(Px(*B, 0, 0), clRed);
      if (W == fwoTile) {
        EXPECT_EQ(Px(*B, 2, 2), clRed);
        EXPECT_EQ(Px(*B, 7, 7), clBlue);
      } else {
        EXPECT_EQ(CountColor(*B, clRed, TRect(0, 0, 8, 8)), 64);  // the first source pixel, enlarged
      }
    }
}

// ---------------------------------------------------------------------------
// Gradient text and a moved viewport origin
// ---------------------------------------------------------------------------
TEST_F(ReviewCorvidHuge, GradientTextFollowsTheViewportOrigin) {
  // The same text drawn at (X + 10, Y + 10), and at (X, Y) with the origin
  // moved by (10, 10): the same pixels.
  G.SetToColor(clBlue);
  auto A = Filled(80, 40, clWhite);
  DCOf(*A).SetBkMode(TRANSPARENT);
  G.TextOut(HandleOf(*A), "Hg", TRect(10, 10, 70, 40), 14, 12);
  auto B = Filled(80, 40, clWhite);
  TDeviceContext& D = DCOf(*B);
  D.SetBkMode(TRANSPARENT);
  D.SetViewportOrg(TPoint(10, 10));
  G.TextOut(HandleOf(*B), "Hg", TRect(0, 0, 60, 30), 4, 2);
  D.SetViewportOrg(TPoint(0, 0));
  EXPECT_GT(80 * 40 - CountColor(*A, clWhite, TRect(0, 0, 80, 40)), 20);
  EXPECT_EQ(Differences(*A, *B), 0);
}

// ---------------------------------------------------------------------------
// Captures of hidden windows
// ---------------------------------------------------------------------------
class TRvSolidWindow : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void Paint() override {
    Canvas()->GetBrush()->SetColor(GetColor());
    Canvas()->FillRect(GetClientRect());
  }
};

TEST(ReviewCorvidCapture, HiddenChildWindowsAreNotInTheImage) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(20, 20, 200, 200);
  auto* Host = new TRvSolidWindow(F);
  Host->SetParent(F);
  Host->SetColor(clGreen);
  Host->SetBounds(0, 0, 100, 100);
  auto* Hidden = new TRvSolidWindow(F);
  Hidden->SetParent(Host);
  Hidden->SetColor(clRed);
  Hidden->SetBounds(10, 10, 30, 30);
  Hidden->SetVisible(false);
  F->Show();
  testsupport::Pump();
  auto B = Filled(100, 100, clBlack);
  GetWindowImage(Host, true, true, HandleOf(*B));
  EXPECT_EQ(Px(*B, 20, 20), clGreen);
  EXPECT_EQ(CountColor(*B, clRed, TRect(0, 0, 100, 100)), 0);
  // Freed while the form lives: the image no longer holds it.
  Hidden->SetVisible(true);
  delete Hidden;
  auto C = Filled(100, 100, clBlack);
  GetWindowImage(Host, true, true, HandleOf(*C));
  EXPECT_EQ(Px(*C, 20, 20), clGreen);
  delete F;
  testsupport::Pump();
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Shadow depths past any sensible range
// ---------------------------------------------------------------------------
TEST(ReviewCorvidDepthRange, HugeShadowDepthsDrawWhatCanBeSeenAndEnd) {
  TFont Font;
  Font.SetSize(12);
  auto Draw = [&](TcrvTextStyle Style, Integer Depth, const TRect& R) {
    auto B = Filled(60, 40, clWhite);
    TKxcIllumination L;
    L.SetShadowDepth(Depth);
    ExtTextOutExt(HandleOf(*B), 4, 4, R, "Ab", Style, false, false, clBlack, clWhite, clWhite, clRed, &L, nullptr,
                  &Font);
    return B;
  };
  for (TcrvTextStyle Style : {fstVolumetric, fstShadow})
    for (const TRect& R : {TRect(0, 0, 60, 40), TRect(0, 0, RvHuge, RvHuge)}) {
      SCOPED_TRACE(Integer(Style) * 10 + (R.Right > 60));
      auto Far = Draw(Style, 2147483647, R);
      // Beyond the bitmap the extra passes show nothing: the same picture
      // as a depth just past it.
      auto Near = Draw(Style, 200, R);
      EXPECT_EQ(Differences(*Far, *Near), 0);
      // The volumetric passes near the letters are still drawn; a shadow that
      // far away is out of sight.
      EXPECT_EQ(CountColor(*Far, clRed, TRect(0, 0, 60, 40)) > 0, Style == fstVolumetric);
    }
}

TEST(ReviewCorvidDepthRange, UnitConversionsOutOfRangeAreRangeErrors) {
  auto B = Filled(4, 4, clWhite);
  EXPECT_EQ(InchesToPixels(HandleOf(*B), 1.0f, true), GetDeviceCaps(HandleOf(*B), LOGPIXELSX));
  for (Single V : {1e30f, -1e30f, std::numeric_limits<Single>::infinity(), std::numeric_limits<Single>::quiet_NaN()}) {
    SCOPED_TRACE(V);
    EXPECT_THROW(InchesToPixels(HandleOf(*B), V, true), ERangeError);
    EXPECT_THROW(CentimetersToPixels(HandleOf(*B), V, false), ERangeError);
  }
}

}  // namespace

namespace {

TEST(ReviewCorvidCapture, NeverShownAndHiddenFormsCanBeCaptured) {
  // A form that was never shown, and one hidden again: the capture paints
  // what they would show, and a control freed in between is left out.
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(20, 20, 120, 120);
  auto* Host = new TRvSolidWindow(F);
  Host->SetParent(F);
  Host->SetColor(clNavy);
  Host->SetBounds(0, 0, 60, 60);
  auto* Other = new TRvSolidWindow(F);
  Other->SetParent(Host);
  Other->SetColor(clRed);
  Other->SetBounds(10, 10, 20, 20);
  auto B = Filled(60, 60, clBlack);
  GetWindowImage(Host, true, true, HandleOf(*B));
  EXPECT_EQ(Px(*B, 5, 5), clNavy);
  EXPECT_EQ(Px(*B, 15, 15), clRed);
  F->Show();
  testsupport::Pump();
  F->Hide();
  testsupport::Pump();
  delete Other;
  auto C = Filled(60, 60, clBlack);
  GetWindowImage(Host, true, true, HandleOf(*C));
  EXPECT_EQ(Px(*C, 15, 15), clNavy);
  delete F;
  testsupport::Pump();
}

}  // namespace

namespace {

TEST(ReviewCorvidPens, BiasFillsWithOddPenWidthsStayInTheirRectangle) {
  // Styled pens take the line-by-line path: a width below one counts as
  // one, and nothing is painted outside the rectangle.
  TKxcGradient G;
  G.SetActive(true);
  G.SetFromColor(clBlack);
  G.SetToColor(clBlue);
  for (TcrvGradientDir Dir : {fgdLeftBias, fgdRightBias})
    for (Integer Width : {-3, -2147483647 - 1, 0}) {
      SCOPED_TRACE(Integer(Dir) * 100 + (Width < -5 ? -99 : Width));
      G.SetOrientation(Dir);
      auto B = Filled(40, 40, clWhite);
      G.Draw(HandleOf(*B), TRect(10, 10, 30, 30), psDot, Width);
      const Integer Inside = 400 - CountColor(*B, clWhite, TRect(10, 10, 30, 30));
      EXPECT_GT(Inside, 50);
      EXPECT_EQ(CountColor(*B, clWhite, TRect(0, 0, 40, 40)) + Inside, 40 * 40) << "painted outside";
    }
}

}  // namespace
