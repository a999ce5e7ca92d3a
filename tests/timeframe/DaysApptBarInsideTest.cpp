// The bar of an appointment narrower than the bar itself: it is drawn inside
// the appointment's rectangle and never over the gap beside it, the
// neighbouring appointment or the cell.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysBarInsideTest : public DaysFixture {};

TEST_F(DaysBarInsideTest, ABarWiderThanItsAppointmentStaysInsideIt) {
  // Three appointments side by side in a 24-pixel column: sub-columns of 8
  // pixels, of which the gap (ApptBuffer) takes 5, so each rectangle is 3
  // pixels wide and the 5-pixel bar would reach 1 pixel into the gap.
  for (const char* ID : {"a", "b", "c"}) Appt(ID, 9, 0, 10, 0);
  V->SetAutoSizeCols(false);
  V->SetDitheredBackground(false);
  V->SetApptBuffer(5);
  V->GetApptBar()->SetColor(clBlue);
  V->GetApptAttr()->SetFrameColor(clRed);
  Column()->SetWidth(24);
  ShowView(400, 300, 14);
  V->TimeToTop(Hm(8));
  Shot();
  const TRect Free = V->CellRect(0, V->TimeToRow(Hm(11)));  // a row without appointments
  for (const char* ID : {"a", "b", "c"}) {
    SCOPED_TRACE(ID);
    const TRect R = V->GetApptRect(0, Find(ID));
    ASSERT_EQ(RectWidth(R), 3);
    const Integer Y = (R.Top + R.Bottom) / 2;
    const Integer FreeY = Free.Top + (Y - R.Top) % RectHeight(Free);
    for (Integer X = R.Left; X < R.Right; ++X) EXPECT_EQ(Px(X, Y), ColorToRGB(clBlue)) << X;
    // The gap shows what the same place of a free row shows.
    for (Integer X = R.Right; X < R.Right + 5; ++X) EXPECT_EQ(Px(X, Y), Px(X, FreeY)) << X;
  }
}

}  // namespace
