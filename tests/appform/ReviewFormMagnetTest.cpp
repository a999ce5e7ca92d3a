// The form magnet with snapping distances past the range of a coordinate.
#include "AppFormTestSupport.h"
#include "KxFormMagnet.h"

namespace appformtest {
namespace {

class ReviewFormMagnetTest : public AppFormFixture {};

// A huge Area throws the form far past the edge it leaves, in the right
// direction, and never wraps a coordinate.
TEST_F(ReviewFormMagnetTest, AHugeAreaThrowsTheFormPastTheEdgeWithoutWrapping) {
  const TRect S(0, 0, 1000, 800);
  for (Cardinal Area : {Cardinal(0x80000000u), Cardinal(0xFFFFFFFFu), Cardinal(3000000000u)}) {
    // Moving left, 5 pixels past the work area's left edge: thrown left.
    TKxFormMagnet Screen(Form.get());
    Screen.SetArea(Area);
    TRect Old = Bounds(20, 100, 200, 150), New = Bounds(-5, 100, 200, 150);
    Screen.MagnetScreen(Old, New, S);
    EXPECT_LT(New.Left, -255) << Area;
    EXPECT_EQ(New.Width(), 200) << Area;
    EXPECT_GT(New.Right, New.Left) << Area;

    // Moving right, 5 pixels past the right edge: thrown right.
    TKxFormMagnet Right(Form.get());
    Right.SetArea(Area);
    Old = Bounds(780, 100, 200, 150);
    New = Bounds(805, 100, 200, 150);
    Right.MagnetScreen(Old, New, S);
    EXPECT_GT(New.Left, 1000 + 255) << Area;
    EXPECT_EQ(New.Width(), 200) << Area;

    // Moving down onto the main form from just below it: thrown below.
    TKxFormMagnet Main(Form.get());
    Main.SetArea(Area);
    const TRect M(100, 100, 500, 400);
    Old = Bounds(150, 401, 200, 150);
    New = Bounds(150, 405, 200, 150);
    Main.MagnetToMain(Old, New, M);
    EXPECT_GT(New.Top, 400 + 255) << Area;
    EXPECT_EQ(New.Height(), 150) << Area;
    EXPECT_GT(New.Bottom, New.Top) << Area;
  }
}

}  // namespace
}  // namespace appformtest
