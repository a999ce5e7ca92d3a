// Region handles: polygons by fill rule, ellipses, point tests, freeing and
// selecting one as a clip.
#include <gtest/gtest.h>

#include "Regions.h"

namespace {
using namespace vcl;

TEST(RegionHandlesTest, ShapesAnswerPointTestsAndAreFreedOnce) {
  // Regions made elsewhere may still be alive, so counts are compared with this one.
  const Integer Before = LiveRegionCount();
  // A five-pointed star: its centre is inside by the winding rule only.
  const TPoint Star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
  // The edges run round the centre twice. Two is not zero, so the winding rule counts it as
  // inside; two is even, so the alternate rule leaves it out.
  HRGN Winding = CreatePolygonRgn(Star, 5, WINDING);
  HRGN Alternate = CreatePolygonRgn(Star, 5, ALTERNATE);
  HRGN Ellipse = CreateEllipticRgn(0, 0, 40, 20);
  ASSERT_NE(Winding, nullptr);
  EXPECT_EQ(LiveRegionCount(), Before + 3);
  struct {
    HRGN R;
    Integer X, Y;
    bool In;
  } Cases[] = {{Winding, 50, 45, true}, {Alternate, 50, 45, false}, {Winding, 50, 5, true},
               {Winding, 5, 80, false}, {Ellipse, 20, 10, true},    {Ellipse, 1, 1, false},
               {Ellipse, 39, 10, true}, {Ellipse, 40, 10, false}};
  // The ellipse's right bound is exclusive: x = 39 is inside, x = 40 is not.
  for (const auto& C : Cases) EXPECT_EQ(PtInRegion(C.R, C.X, C.Y), C.In) << C.X << "," << C.Y;
  EXPECT_EQ(CreatePolygonRgn(Star, 2, WINDING), nullptr);
  for (HRGN R : {Winding, Alternate, Ellipse}) EXPECT_TRUE(DeleteRgn(R));
  // A freed handle is refused, not followed: deleting it again and testing a point both give
  // false.
  EXPECT_FALSE(DeleteRgn(Winding));
  EXPECT_FALSE(PtInRegion(Winding, 50, 45));
  EXPECT_EQ(LiveRegionCount(), Before);
}

TEST(RegionHandlesTest, ASelectedRegionClipsDrawing) {
  TBitmap B(20, 20);
  B.Canvas()->Brush()->SetColor(clWhite);
  B.Canvas()->FillRect(TRect(0, 0, 20, 20));
  HRGN R = CreateRectRgn(5, 5, 10, 10);
  EXPECT_EQ(SelectClipRgn(B.Canvas()->GetHandle(), R), SIMPLEREGION);
  DeleteRgn(R);  // the DC keeps its own copy
  B.Canvas()->Brush()->SetColor(clRed);
  B.Canvas()->FillRect(TRect(0, 0, 20, 20));
  // Pixel (7, 7) lies within the clip from 5 to 10 and turns red; (2, 2) lies outside and stays
  // white.
  EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(7, 7)), ColorToRGB(clRed));
  // A null region removes the clip, so the next fill reaches (2, 2).
  SelectClipRgn(B.Canvas()->GetHandle(), nullptr);
  EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(2, 2)), ColorToRGB(clWhite));
  B.Canvas()->FillRect(TRect(0, 0, 20, 20));
  EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(2, 2)), ColorToRGB(clRed));
  EXPECT_EQ(SelectClipRgn(B.Canvas()->GetHandle(), R), 0);
}

}  // namespace
