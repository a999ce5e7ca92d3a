// The labels of the fancy row header's rows: times at hourly rows (a/p in
// twelve-hour mode), minutes at finer rows, and am/pm markers at the first
// full hour on screen and at midnight and noon.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysMinorLabelTest : public DaysFixture {
 protected:
  void SetUp() override {
    Column();
    ShowView(500, 560, 19);
  }
};

TEST_F(DaysMinorLabelTest, RowsAreLabelledByGranularityAndClock) {
  struct {
    Integer Gran;
    bool Hr2400, Only00;
    TDateTime Top, Row;
    const char* Want;
  } Cases[] = {
      {60, false, true, Hm(8), Hm(9), "9:00a"},
      {60, false, true, Hm(8), Hm(15), "3:00p"},
      {60, true, true, Hm(8), Hm(15), "15:00"},
      {15, false, true, Hm(8, 15), Hm(9, 15), ""},
      {15, false, false, Hm(8, 15), Hm(8, 30), ":30"},
      {15, false, false, Hm(8, 15), Hm(9), "am"},  // the first full hour on screen
      {15, false, false, Hm(8, 15), Hm(10), ":00"},
      {15, false, false, Hm(8, 15), Hm(12), "pm"},
      {15, false, false, Hm(0), Hm(0), "am"},
      {15, true, false, Hm(8, 15), Hm(9), ":00"},
  };
  for (auto& C : Cases) {
    V->SetGranularity(C.Gran);
    V->GetFancyRowHdrAttr()->SetHr2400(C.Hr2400);
    V->GetFancyRowHdrAttr()->SetOnlyShow00Minutes(C.Only00);
    V->SetTopRow(V->TimeToRow(C.Top));
    ASSERT_LE(V->TimeToRow(C.Row), V->BottomRow());
    EXPECT_EQ(V->GetMinorLabel(V->TimeToRow(C.Row)), C.Want)
        << C.Gran << " " << C.Hr2400 << " " << C.Only00 << " " << V->TimeToRow(C.Row);
  }
}

}  // namespace
