// The device-context operations the family's drawing relies on: raster
// operations, blits between monochrome and colour bitmaps, edges and the
// depth a memory context reports.
#include <gtest/gtest.h>

#include "CrvSupport.h"
#include "win/DeviceCaps.h"
#include "win/DrawEdge.h"

using namespace crvtest;

namespace {

struct TRopCase {
  const char* Name;
  Cardinal Rop;
  TColor Src, Dst, Expected;
};

TEST(CrvPlatformBlit, RasterOperationsPerPixel) {
  const TRopCase Cases[] = {
      {"SRCCOPY", SRCCOPY, 0x123456, 0xABCDEF, 0x123456},
      {"SRCAND", SRCAND, 0x0F0FF0, 0xFF00FF, 0x0F00F0},
      {"SRCPAINT", SRCPAINT, 0x0F0FF0, 0xF00000, 0xFF0FF0},
      {"SRCINVERT", SRCINVERT, 0x00FFFF, 0x0F0F0F, 0x0FF0F0},
      {"NOTSRCCOPY", NOTSRCCOPY, 0x00FF00, 0x123456, 0xFF00FF},
  };
  for (const TRopCase& C : Cases) {
    auto S = Filled(2, 2, C.Src);
    auto D = Filled(2, 2, C.Dst);
    DCOf(*D).BitBlt(0, 0, 2, 2, &DCOf(*S), 0, 0, C.Rop);
    EXPECT_EQ(Px(*D, 1, 1), C.Expected) << C.Name;
  }
}

TEST(CrvPlatformBlit, BrushWhereSourceIsSetOtherwiseDestination) {
  // Raster operation $E20746: the brush where the source is 1, the
  // destination where it is 0.
  auto S = Filled(2, 1, clBlack);
  Put(*S, 1, 0, clWhite);
  auto D = Filled(2, 1, 0x112233);
  TBrushData B;
  B.Color = 0x445566;
  TDeviceContext& DD = DCOf(*D);
  DD.SelectBrush(B);
  DD.BitBlt(0, 0, 2, 1, &DCOf(*S), 0, 0, 0x00E20746);
  EXPECT_EQ(Px(*D, 0, 0), 0x112233);
  EXPECT_EQ(Px(*D, 1, 0), 0x445566);
}

TEST(CrvPlatformBlit, ColourToMonochromeByBackgroundColour) {
  auto S = Filled(3, 1, clRed);
  Put(*S, 1, 0, clBlue);
  Put(*S, 2, 0, clWhite);
  auto M = Filled(3, 1, clBlack, true);
  TDeviceContext& SD = DCOf(*S);
  SD.SetBkColor(clBlue);
  DCOf(*M).BitBlt(0, 0, 3, 1, &SD, 0, 0, SRCCOPY);
  // Only the background colour becomes 1 (white); white itself is 0 here.
  EXPECT_EQ(Px(*M, 0, 0), clBlack);
  EXPECT_EQ(Px(*M, 1, 0), clWhite);
  EXPECT_EQ(Px(*M, 2, 0), clBlack);
}

TEST(CrvPlatformBlit, MonochromeToColourByTextAndBackgroundColour) {
  auto M = Filled(2, 1, clBlack, true);
  Put(*M, 1, 0, clWhite);
  auto D = Filled(2, 1, clGreen);
  TDeviceContext& DD = DCOf(*D);
  DD.SetTextColor(clRed);
  DD.SetBkColor(clYellow);
  DD.BitBlt(0, 0, 2, 1, &DCOf(*M), 0, 0, SRCCOPY);
  EXPECT_EQ(Px(*D, 0, 0), clRed);
  EXPECT_EQ(Px(*D, 1, 0), clYellow);
  // And through an operation: the mask ANDed keeps the destination where it is 1.
  auto D2 = Filled(2, 1, 0x336699);
  TDeviceContext& DD2 = DCOf(*D2);
  DD2.SetTextColor(clBlack);
  DD2.SetBkColor(clWhite);
  DD2.BitBlt(0, 0, 2, 1, &DCOf(*M), 0, 0, SRCAND);
  EXPECT_EQ(Px(*D2, 0, 0), clBlack);
  EXPECT_EQ(Px(*D2, 1, 0), 0x336699);
}

TEST(CrvPlatformBlit, MemoryContextReportsItsBitmapsDepth) {
  auto Colour = Filled(2, 2, clWhite);
  EXPECT_EQ(GetDeviceCaps(HandleOf(*Colour), BITSPIXEL), 32);
  Colour->SetPixelFormat(pf8bit);
  EXPECT_EQ(GetDeviceCaps(HandleOf(*Colour), BITSPIXEL), 8);
  Colour->SetPixelFormat(pf24bit);
  EXPECT_EQ(GetDeviceCaps(HandleOf(*Colour), BITSPIXEL), 24);
  auto Mono = Filled(2, 2, clWhite, true);
  EXPECT_EQ(GetDeviceCaps(HandleOf(*Mono), BITSPIXEL), 1);
}

TEST(CrvPlatformBlit, EdgeRingsAndAdjust) {
  auto B = Filled(6, 6, clWhite);
  TRect R(0, 0, 6, 6);
  ASSERT_TRUE(DrawEdge(HandleOf(*B), R, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
  EXPECT_EQ(R, TRect(2, 2, 4, 4));
  EXPECT_EQ(Px(*B, 0, 0), Rgb(cl3DLight));
  EXPECT_EQ(Px(*B, 0, 4), Rgb(cl3DLight));
  EXPECT_EQ(Px(*B, 0, 5), Rgb(cl3DDkShadow));  // the corner belongs to the bottom line
  EXPECT_EQ(Px(*B, 5, 0), Rgb(cl3DDkShadow));
  EXPECT_EQ(Px(*B, 1, 1), Rgb(clBtnHighlight));
  EXPECT_EQ(Px(*B, 4, 4), Rgb(clBtnShadow));
  EXPECT_EQ(Px(*B, 2, 2), Rgb(clBtnFace));
  EXPECT_EQ(Px(*B, 3, 3), Rgb(clBtnFace));

  auto S = Filled(4, 4, clWhite);
  TRect Q(0, 0, 4, 4);
  DrawEdge(HandleOf(*S), Q, BDR_SUNKENOUTER, BF_TOPLEFT);
  EXPECT_EQ(Q, TRect(0, 0, 4, 4));  // without BF_ADJUST the rectangle stays
  EXPECT_EQ(Px(*S, 0, 2), Rgb(clBtnShadow));
  EXPECT_EQ(Px(*S, 2, 0), Rgb(clBtnShadow));
  EXPECT_EQ(Px(*S, 3, 3), clWhite);
  EXPECT_EQ(Px(*S, 0, 3), clWhite);  // the left line stops short of the corner
}

TEST(CrvPlatformBlit, ClippedTextStaysInItsRectangle) {
  auto B = Filled(40, 20, clWhite);
  TDeviceContext& D = DCOf(*B);
  D.SetBkMode(TRANSPARENT);
  D.SetTextColor(clBlack);
  TRect Clip(0, 0, 40, 5);
  D.ExtTextOut(2, 0, ETO_CLIPPED, &Clip, "WWWW");
  EXPECT_GT(40 * 5 - CountColor(*B, clWhite, Clip), 0);
  EXPECT_EQ(CountColor(*B, clWhite, TRect(0, 5, 40, 20)), 40 * 15);
}

}  // namespace
