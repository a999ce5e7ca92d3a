// The device-context operations the family's drawing relies on: raster
// operations, blits between monochrome and colour bitmaps, edges and the
// depth a memory context reports.
#include <algorithm>
#include <vector>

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


// Alpha blits whose pixels map one to one: every channel is the source's
// share plus the destination's rest, each rounded to nearest, and only the
// clipped part of the destination changes. Gradient text relies on this.
uint32_t CrvBlendChannel(uint32_t S, uint32_t D, uint32_t A, bool Premultiplied) {
  const uint32_t Share = Premultiplied ? S : (S * A + 127) / 255;
  return std::min<uint32_t>(255, Share + (D * (255 - A) + 127) / 255);
}

TEST(CrvPlatformBlit, OneToOneAlphaBlendsPerChannelWithinTheClip) {
  const uint32_t Source[3][6] = {
      {0x00FFFFFFu, 0x01808080u, 0x4D20C0FFu, 0x80FF0000u, 0xFE00FF00u, 0xFF0000FFu},
      {0xFF123456u, 0x00000000u, 0x7F7F7F7Fu, 0xC0102030u, 0x10101010u, 0xA0A0A0A0u},
      {0x33333333u, 0x66000066u, 0x99990000u, 0xCC00CC00u, 0xFFFFFFFFu, 0x05FF00FFu},
  };
  struct TCase {
    const char* Name;
    TBlitKind Kind;
    Byte Opacity;
  };
  const TCase Cases[] = {{"straight", TBlitKind::AlphaStraight, 255},
                         {"straight, faded", TBlitKind::AlphaStraight, 100},
                         {"premultiplied", TBlitKind::AlphaPremultiplied, 255},
                         {"premultiplied, faded", TBlitKind::AlphaPremultiplied, 100}};
  std::vector<uint32_t> Bits(&Source[0][0], &Source[0][0] + 18);
  const TPixmap Src{Bits.data(), 6, 3, 6};
  const TColor Under = TColor(RGB(0x40, 0x90, 0xE0));
  for (const TCase& C : Cases) {
    auto B = Filled(9, 5, Under);
    TDeviceContext& D = DCOf(*B);
    D.ExcludeClipRect(TRect(4, 0, 5, 5));  // a column the blit must leave
    // Source columns 1..5 of rows 1..2 land at 2..6, 2..3.
    D.DrawPixmap(TRect(2, 2, 7, 4), Src, TRect(1, 1, 6, 3), C.Kind, 0, C.Opacity);
    const uint32_t Was = B->Pixels().At(0, 0);
    for (Integer Y = 0; Y < 5; ++Y)
      for (Integer X = 0; X < 9; ++X) {
        uint32_t Want = Was;
        if (X >= 2 && X < 7 && Y >= 2 && Y < 4 && X != 4) {
          const uint32_t S = Source[Y - 1][X - 1];
          const uint32_t A = ((S >> 24) * C.Opacity + 127) / 255;
          if (A != 0) {
            Want = 0;
            for (int Sh = 0; Sh < 32; Sh += 8) {
              uint32_t SC = (S >> Sh) & 0xFF;
              if (Sh == 24) SC = A;
              else if (C.Kind == TBlitKind::AlphaPremultiplied) SC = (SC * C.Opacity + 127) / 255;
              Want |= CrvBlendChannel(SC, (Was >> Sh) & 0xFF, A, Sh == 24 || C.Kind == TBlitKind::AlphaPremultiplied) << Sh;
            }
          }
        }
        EXPECT_EQ(B->Pixels().At(X, Y), Want) << C.Name << " at " << X << "," << Y;
      }
  }
}

}  // namespace
