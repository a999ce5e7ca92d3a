// Bitmap output: colour replacement, stretching, tiling, masks and the
// disabled and delicate looks.
#include <gtest/gtest.h>

#include "CrvSupport.h"
#include "KxcUtils.h"

using namespace crvtest;
using namespace kx;

namespace {

// The blue pixel sits between two red ones, so a replacement that touched more than exact matches
// would show in the middle.
TEST(CrvBitmap, ChangeColourReplacesOnlyThatColour) {
  auto B = Filled(3, 1, clRed);
  Put(*B, 1, 0, clBlue);
  ChangeBitmapColor(B.get(), clRed, clLime);
  EXPECT_EQ(Px(*B, 0, 0), clLime);
  EXPECT_EQ(Px(*B, 1, 0), clBlue);
  EXPECT_EQ(Px(*B, 2, 0), clLime);
  // An empty bitmap and a null pointer have no pixels to compare; these calls pass by returning
  // without an exception.
  TBitmap Empty;
  ChangeBitmapColor(&Empty, clRed, clLime);
  ChangeBitmapColor(nullptr, clRed, clLime);
}

TEST(CrvBitmap, TransparentColourFromEachCorner) {
  // Two rows of three give the four corners a colour each and leave the middle column white, so
  // reading the wrong corner yields a wrong colour.
  auto B = Filled(3, 2, clWhite);
  Put(*B, 0, 0, clRed);
  Put(*B, 0, 1, clLime);
  Put(*B, 2, 0, clBlue);
  Put(*B, 2, 1, clYellow);
  // No pixel here is black, so the black expected for ftcUser cannot have been picked up from a
  // corner.
  struct {
    TcrvAutoTransparentColor Mode;
    TColor Expected;
  } Cases[] = {{ftcUser, clBlack}, {ftcLeftTopPixel, clRed}, {ftcLeftBottomPixel, clLime},
               {ftcRightTopPixel, clBlue}, {ftcRightBottomPixel, clYellow}};
  for (auto& C : Cases) EXPECT_EQ(GetTransparentColor(B.get(), C.Mode), C.Expected) << C.Mode;
  TBitmap Empty;
  EXPECT_EQ(GetTransparentColor(&Empty, ftcLeftTopPixel), clBlack);
  EXPECT_FALSE(IsItAFilledBitmap(&Empty));
  EXPECT_TRUE(IsItAFilledBitmap(B.get()));
}

TEST(CrvBitmap, ProportionalStretchKeepsTheShape) {
  auto Src = Filled(100, 50, clRed);
  auto Dst = Filled(60, 60, clWhite);
  // The tighter side sets the scale: 40/100 = 0.4 against 40/50 = 0.8, so the 100 by 50 source
  // becomes 40 by 20. It starts at the top left of the rectangle, which makes row 19 the last red
  // one and row 20 still white.
  DrawBitmapExt(HandleOf(*Dst), Src.get(), TRect(0, 0, 40, 40), 0, 0, fwoPropStretch, fdsDefault, false, clWhite,
                clBlack);
  EXPECT_EQ(CountColor(*Dst, clRed, TRect(0, 0, 60, 60)), 40 * 20);
  EXPECT_EQ(Px(*Dst, 39, 19), clRed);
  EXPECT_EQ(Px(*Dst, 39, 20), clWhite);

  auto Full = Filled(60, 60, clWhite);
  // Without the proportion both sides fill the rectangle. Counting over the whole target also
  // catches red spilled outside it.
  DrawBitmapExt(HandleOf(*Full), Src.get(), TRect(5, 5, 45, 45), 0, 0, fwoStretch, fdsDefault, false, clWhite, clBlack);
  EXPECT_EQ(CountColor(*Full, clRed, TRect(0, 0, 60, 60)), 40 * 40);
  EXPECT_EQ(Px(*Full, 5, 5), clRed);
}

TEST(CrvBitmap, TilesAreCutAtTheRectangleEdges) {
  auto Src = Filled(3, 3, clRed);
  Put(*Src, 0, 0, clBlue);
  auto Dst = Filled(12, 12, clWhite);
  // The rectangle is 8 wide and 7 high, so 3-pixel tiles start at 1, 4 and 7 on both axes. The
  // last tile across shows two columns and the last one down a single row. Blue marks the first
  // pixel of a tile.
  DrawBitmapExt(HandleOf(*Dst), Src.get(), TRect(1, 1, 9, 8), 0, 0, fwoTile, fdsDefault, false, clWhite, clBlack);
  for (TPoint P : {TPoint(1, 1), TPoint(4, 1), TPoint(7, 1), TPoint(1, 7), TPoint(7, 7)}) EXPECT_EQ(Px(*Dst, P.X, P.Y), clBlue);
  EXPECT_EQ(Px(*Dst, 8, 7), clRed);
  EXPECT_EQ(CountColor(*Dst, clWhite, TRect(1, 1, 9, 8)), 0);
  EXPECT_EQ(CountColor(*Dst, clWhite, TRect(0, 0, 12, 12)), 144 - 8 * 7);
}

TEST(CrvBitmap, TransparentPixelsLeaveTheTarget) {
  auto Src = Filled(2, 2, clRed);
  Put(*Src, 1, 1, clFuchsia);
  auto Dst = Filled(4, 4, clLime);
  // Source pixel (1, 1) lands on (2, 2) because the rectangle starts at (1, 1). It has the
  // transparent colour, so the lime beneath it stays.
  DrawBitmapExt(HandleOf(*Dst), Src.get(), TRect(1, 1, 4, 4), 0, 0, fwoNone, fdsDefault, true, clFuchsia, clBlack);
  EXPECT_EQ(Px(*Dst, 1, 1), clRed);
  EXPECT_EQ(Px(*Dst, 2, 1), clRed);
  EXPECT_EQ(Px(*Dst, 2, 2), clLime);
  EXPECT_EQ(Px(*Dst, 0, 0), clLime);
  // Offsets move the image within R.
  auto Off = Filled(4, 4, clLime);
  DrawBitmapExt(HandleOf(*Off), Src.get(), TRect(0, 0, 4, 4), 2, 1, fwoNone, fdsDefault, false, clFuchsia, clBlack);
  EXPECT_EQ(Px(*Off, 2, 1), clRed);
  EXPECT_EQ(Px(*Off, 1, 1), clLime);
}

TEST(CrvBitmap, DisabledLookEmbossesTheDarkPixels) {
  auto Src = Filled(3, 3, clWhite);
  Put(*Src, 0, 0, clBlack);
  auto Dst = Filled(4, 4, clLime);
  // The black pixel gives a shadow at its own place and a highlight one pixel right and down; the
  // rest of the 3 by 3 image becomes button face. (3, 3) lies outside the image and keeps its
  // lime.
  DrawBitmapExt(HandleOf(*Dst), Src.get(), TRect(0, 0, 4, 4), 0, 0, fwoNone, fdsDisabled, false, clWhite, clBlack);
  EXPECT_EQ(Px(*Dst, 0, 0), Rgb(clBtnShadow));
  EXPECT_EQ(Px(*Dst, 1, 1), Rgb(clBtnHighlight));
  EXPECT_EQ(Px(*Dst, 1, 0), Rgb(clBtnFace));
  EXPECT_EQ(Px(*Dst, 3, 3), clLime);
  // Transparent: the button face is what is left out.
  auto T = Filled(4, 4, clLime);
  DrawBitmapExt(HandleOf(*T), Src.get(), TRect(0, 0, 4, 4), 0, 0, fwoNone, fdsDisabled, true, clWhite, clBlack);
  EXPECT_EQ(Px(*T, 0, 0), Rgb(clBtnShadow));
  EXPECT_EQ(Px(*T, 2, 2), clLime);
}

TEST(CrvBitmap, DelicateLookUsesButtonColours) {
  auto Src = Filled(2, 1, clWhite);
  Put(*Src, 1, 0, clGray);
  auto Dst = Filled(2, 1, clLime);
  DrawBitmapExt(HandleOf(*Dst), Src.get(), TRect(0, 0, 2, 1), 0, 0, fwoNone, fdsDelicate, false, clWhite, clBlack);
  EXPECT_EQ(Px(*Dst, 0, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(Px(*Dst, 1, 0), Rgb(clBtnShadow));
  TBitmap Empty;
  // An empty source offers no width or height to step by when tiling. The call has to end without
  // drawing, so the highlight from the draw above is still there.
  DrawBitmapExt(HandleOf(*Dst), &Empty, TRect(0, 0, 2, 1), 0, 0, fwoTile, fdsDefault, false, clWhite, clBlack);
  EXPECT_EQ(Px(*Dst, 0, 0), Rgb(clBtnHighlight));
}

}  // namespace
