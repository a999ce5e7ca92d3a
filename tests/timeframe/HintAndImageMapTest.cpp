/*
 * Drives hint windows, appointment image maps and weekday names through their public calls and
 * checks the visible results. The hint tests share a fixture whose OnShowHint handler collects
 * each text in Shown, while a manual clock stands in for waiting, so both timing and wording can
 * be checked exactly. The other two tests build their own objects and count repaints or change
 * events instead.
 */
#include "TimeframeTestSupport.h"

using namespace tftest;

namespace {

class HintTest : public ::testing::Test {
 protected:
  HintTest() : Clock(At(2023, 3, 28, 9)) {
    Form.reset(CreateNewForm<TForm>(nullptr));
    View.SetParent(Form.get());
    View.SetBounds(0, 0, 300, 200);
    View.SetScheduleManager(&M);
    View.SetTimeFormat("hh:nn");
    View.SetDateFormat("yyyy-mm-dd");
    Hint = new TKxTFHint(&View);
    Hint->OnShowHint = TKxTFShowHintEvent(
        [this](TObject*, TKxTFHintType, TObject*, TRect&, String& Text) { Shown.push_back(Text); });
    A = M.dbNewAppt("a");
    A->SetStartEnd(Day10, EncodeTime(9, 0, 0, 0), Day10, EncodeTime(10, 0, 0, 0));
    A->SetDescription("Plan\r\nreview");
  }
  // The view is a member, so it is unparented before the members go in reverse order of
  // declaration: View first, then M, then Form.
  ~HintTest() override { View.SetParent(nullptr); }
  ManualClock Clock;
  std::unique_ptr<TForm> Form;
  TKxTFScheduleManager M{nullptr};
  RecordingView View{nullptr};
  TKxTFHint* Hint;  // owned by the view
  TKxTFAppt* A;
  std::vector<String> Shown;
};

TEST_F(HintTest, AppointmentHintShowsAfterTheDelayAndHidesAfterThePause) {
  Hint->ApptHint(A, 10, 10, true, true);
  EXPECT_FALSE(Hint->Showing());
  // 999 + 1 puts the check on both sides of the 1000 ms delay.
  Clock.Advance(999);
  EXPECT_FALSE(Hint->Showing());
  Clock.Advance(1);
  EXPECT_TRUE(Hint->Showing());
  // With these arguments the line break inside the description is dropped, hence "Planreview"; the
  // call with the "* " prefix further down keeps it.
  EXPECT_EQ(Shown, (std::vector<String>{"09:00 - 10:00\r\nPlanreview"}));
  Hint->ApptHint(A, 12, 12, true, true);  // the same appointment again
  EXPECT_EQ(Shown.size(), 1u);
  Clock.Advance(3000);
  EXPECT_FALSE(Hint->Showing());

  // Another appointment while one is visible shows at once; an empty cell
  // text hides it.
  TKxTFAppt* B = M.dbNewAppt("b");
  B->SetStartEnd(Day10, EncodeTime(22, 0, 0, 0), Day10 + 1, EncodeTime(1, 30, 0, 0));
  Hint->ApptHint(nullptr, 0, 0, true, true);
  Hint->ApptHint(A, 10, 10, false, true, true, "* ");
  Clock.Advance(1000);
  ASSERT_TRUE(Hint->Showing());
  Hint->ApptHint(B, 10, 10, true, false);
  EXPECT_TRUE(Hint->Showing());
  // B runs past midnight, so both ends carry their date.
  EXPECT_EQ(Shown.back(), "2023-03-25 22:00 - 2023-03-26 01:30");
  EXPECT_EQ(Shown[Shown.size() - 2], "* Plan\r\nreview");
  Hint->CellHint(1, 1, "", TRect{0, 0, 50, 20});
  EXPECT_FALSE(Hint->Showing());
}

TEST_F(HintTest, HintPropsClampAndTheStartEndHintShowsAtOnce) {
  TKxTFHintProps P(&View);
  P.SetHintHidePause(-3);
  EXPECT_EQ(P.GetHintHidePause(), -1);
  P.SetHintPause(250);
  Hint->HintProps = &P;
  Hint->StartEndHint(Day10, Day10, EncodeTime(8, 0, 0, 0), EncodeTime(8, 30, 0, 0), 5, 5, true);
  EXPECT_TRUE(Hint->Showing());
  EXPECT_EQ(Hint->HintText(), "08:00 - 08:30");
  EXPECT_EQ(Hint->ShortPause, 250);
  // The hide pause was clamped to -1, which makes the hint take the application's value; the 250
  // is used as given.
  EXPECT_EQ(Hint->Pause, Application->HintHidePause);
  Clock.Advance(100000);
  EXPECT_TRUE(Hint->Showing());  // kept shown until released
  Hint->ReleaseHandle();
  EXPECT_FALSE(Hint->Showing());
}

TEST(ImageMapTest, NamesAreUniqueAndChangesRepaintAndPost) {
  TKxTFScheduleManager M(nullptr);
  RecordingView V(nullptr);
  V.SetScheduleManager(&M);
  V.RetrieveSchedule("R", Day10);
  TKxTFAppt* A = M.dbNewAppt("a");
  A->SetStartEnd(Day10, 0.4, Day10, 0.5);
  A->AddSchedule("R");
  TKxTFCustomImageMap* Map = A->ImageMap();
  Integer Before = V.Refreshes;
  Map->Add("Phone", 3);
  // Names match in any letter case and the first entry wins: the index stays 3, not 7.
  Map->Add("PHONE", 7);
  EXPECT_EQ(Map->Count(), 1);
  EXPECT_EQ(Map->FindImageIndex("phone"), 3);
  EXPECT_EQ(Map->FindImageIndex("Mail"), -1);
  EXPECT_GT(V.Refreshes, Before);
  EXPECT_THROW(TKxTFCustomImageMap(nullptr), EKxTFScheduleManagerError);

  TKxTFAppt* B = M.dbNewAppt("b");
  B->Assign(A);
  EXPECT_EQ(B->ImageMap()->FindImageIndex("Phone"), 3);
  EXPECT_EQ(B->GetSchedule(0), "R");
  EXPECT_NEAR(B->StartTime(), 0.4, 1e-9);
}

TEST(DayNamesTest, SourcesAndChangeEvents) {
  TKxTFDWNames N;
  Integer Changes = 0;
  N.OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  EXPECT_EQ(N.GetDWName(1), FormatSettings.ShortDayNames[1]);
  // The name is stored all the same and appears once the source is custom.
  N.SetDWN(2, "Mo");  // not custom: no change event
  EXPECT_EQ(Changes, 0);
  N.SetSource(dwnsCustom);
  EXPECT_EQ(N.GetDWName(1), "S");
  EXPECT_EQ(N.GetDWName(2), "Mo");
  N.SetDWN(8, "x");
  EXPECT_EQ(N.GetDWN(8), "");
  N.SetSource(dwnsSysLong);
  EXPECT_EQ(N.GetDWName(7), FormatSettings.LongDayNames[7]);
  // One event for each SetSource call; day 8 lies outside 1 to 7 and raises none.
  EXPECT_EQ(Changes, 2);
}

}  // namespace
