// The thin lines of an appointment's bar: the separator at its right and the
// ends of an I-shaped time stamp cover exactly the pixels a pen line from the
// first point up to (not including) the last one covers.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysBarLinesTest : public DaysFixture {
 protected:
  void SetUp() override { ShowView(600, 500, 20); }
};

TEST_F(DaysBarLinesTest, SeparatorAndTimeStampEndsCoverTheirPixelsOnly) {
  Appt("a", 9, 0, 10, 0);
  Column();
  V->TimeToTop(Hm(8));
  V->GetApptAttr()->SetFrameColor(clRed);
  TKxTFDaysApptBar* Bar = V->GetApptBar();
  Bar->SetWidth(12);
  Bar->SetColor(clYellow);
  Bar->SetTimeStampStyle(tssFullI);
  Bar->SetTimeStampColor(clBlue);
  TRect R;
  ASSERT_TRUE(V->TryGetApptRect(0, Find("a"), R));
  Shot();
  // A one-pixel frame: the bar spans the appointment's height and ends one
  // pixel left of the width, where the separator stands.
  const Integer Left = R.Left, Right = R.Left + Bar->GetWidth() - 1, Top = R.Top, Bottom = R.Bottom;
  const TColor Red = ColorToRGB(clRed), Blue = ColorToRGB(clBlue), Yellow = ColorToRGB(clYellow);
  for (Integer Y = Top; Y < Bottom; ++Y) EXPECT_EQ(Px(Right - 1, Y), Red) << "separator at " << Y - Top;
  EXPECT_NE(Px(Right - 1, Bottom), Red);
  // The time stamp covers the whole bar: its ends run from one pixel in up
  // to the separator, which they leave as it is.
  for (Integer Y : {Top, Bottom - 1}) {
    EXPECT_EQ(Px(Left, Y), Yellow) << "before the end at " << Y - Top;
    for (Integer X = Left + 1; X < Right - 1; ++X) EXPECT_EQ(Px(X, Y), Blue) << "end at " << X - Left;
  }
  EXPECT_EQ(Px(Left + 1, Top + 1), Yellow);
}

}  // namespace
