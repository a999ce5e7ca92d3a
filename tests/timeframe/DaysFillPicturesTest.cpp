// The weekend and prime-time pictures: cells show them stretched, so what a
// program draws into one shows in every such cell, until a new colour fills
// the picture again.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysFillPicturesTest : public DaysFixture {
 protected:
  void SetUp() override {
    V->SetDitheredBackground(false);
    V->SetColor(clWhite);
    V->SetAutoSizeCols(false);
    ShowView(500, 400);
  }
};

TEST_F(DaysFillPicturesTest, WhatAProgramDrawsIntoAPictureShowsInItsCells) {
  Column("Room", DayA + 5)->SetWidth(160);  // a Saturday
  Column("Room", DayA)->SetWidth(160);      // a Monday, with prime time
  V->TimeToTop(Hm(9));
  struct {
    const char* Name;
    Integer Col;
    TBitmap* Pic;
    TColor Own;
  } Cases[] = {
      {"weekend", 0, V->WeekendPic(), clSilver},
      {"prime time", 1, V->GetPrimeTime()->FillPic(), clYellow},
  };
  const Integer Row = V->TimeToRow(Hm(10));
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TRect R = V->CellRect(C.Col, Row);
    // Right of the appointment-bar strip, well inside the left and right halves.
    const Integer Left = R.Left + 20, Right = R.Right - 20, Y = R.Top + RectHeight(R) / 2;
    Shot();
    EXPECT_EQ(Px(Left, Y), ColorToRGB(C.Own));
    EXPECT_EQ(Px(Right, Y), ColorToRGB(C.Own));
    C.Pic->Canvas()->Brush()->SetColor(clRed);
    C.Pic->Canvas()->FillRect(TRect(0, 0, 8, 16));
    Shot();
    EXPECT_EQ(Px(Left, Y), ColorToRGB(clRed));
    EXPECT_EQ(Px(Right, Y), ColorToRGB(C.Own));
  }
  // A new colour fills the picture afresh.
  V->SetWeekendColor(clAqua);
  Shot();
  const TRect R = V->CellRect(0, Row);
  EXPECT_EQ(Px(R.Left + 20, R.Top + 5), ColorToRGB(clAqua));
}

}  // namespace
