// Alarms on their 500 ms timer, run with the frozen clock.
#include "KxAlarms.h"
#include "NonVisualUtilSupport.h"

using namespace kx;
using namespace nvutiltest;

namespace {

// One firing as the handler saw it: the alarm's name and the time passed to the event.
struct AlarmShot {
  String Name;
  TDateTime Trigger;
};

class AlarmsTest : public ::testing::Test {
 protected:
  // Each test calls this first with its own start time, as the fixture makes nothing by itself.
  // The clock is set up before the alarms, and tests that need another handler replace OnAlarm
  // afterwards.
  void Start(TDateTime When) {
    Clock.reset(new NvManualClock(When));
    A.reset(new TKxAlarms(nullptr));
    A->OnAlarm = [this](TObject*, const TKxAlarmItem* Item, TDateTime T) { Shots.push_back({Item->GetName(), T}); };
  }
  // The alarms go while the clock and Shots still exist. Left to the destructor, Shots would go
  // first, being declared last, and the handler writes into it.
  void TearDown() override {
    A.reset();
    Clock.reset();
  }
  // A TDateTime counts days, with the time as a fraction, so the two parts simply add up: 12:00
  // adds 0.5.
  static TDateTime At(Word Y, Word M, Word D, Word H = 0, Word N = 0, Word S = 0, Word Ms = 0) {
    return EncodeDate(Y, M, D) + EncodeTime(H, N, S, Ms);
  }
  std::unique_ptr<NvManualClock> Clock;
  std::unique_ptr<TKxAlarms> A;
  std::vector<AlarmShot> Shots;
};

}  // namespace

TEST_F(AlarmsTest, ADailyAlarmFiresAtTheCheckAndMovesToTheNextDay) {
  Start(At(2026, 3, 10, 7, 59, 59, 500));
  A->SetActive(true);
  A->Add("wake", At(2026, 3, 10, 8, 0), tkEachDay);
  Clock->Advance(500);  // 08:00:00.0, less than a second after activation
  EXPECT_TRUE(Shots.empty());
  Clock->Advance(700);  // 08:00:00.7
  ASSERT_EQ(Shots.size(), 1u);
  EXPECT_EQ(Shots[0].Name, "wake");
  // The event gets the time of the check, 08:00:00.7, not the 08:00 the alarm was set for. The
  // tolerance of 1e-8 days is just under a millisecond.
  EXPECT_NEAR(Shots[0].Trigger, At(2026, 3, 10, 8, 0, 0, 700), 1e-8);
  EXPECT_NEAR(A->GetAlarms()->GetItems(0)->GetTime(), At(2026, 3, 11, 8, 0), 1e-8);
  Clock->Advance(5000);
  EXPECT_EQ(Shots.size(), 1u);
}

TEST_F(AlarmsTest, AOneTimeAlarmGoesAndTheLastOneStopsTheTimer) {
  Start(At(2026, 1, 1, 12, 0));
  A->SetActive(true);
  A->Add("past", At(2026, 1, 1, 11, 59), tkOneShot);
  EXPECT_EQ(A->GetAlarms()->Count(), 0) << "a past one-time alarm is not added";
  EXPECT_FALSE(A->Running());
  A->Add("soon", At(2026, 1, 1, 12, 0, 2), tkOneShot);
  EXPECT_TRUE(A->Running());
  // Eight steps make 4 s, well past the alarm due after 2 s, so a second firing would show in
  // Shots.
  for (int I = 0; I < 8; ++I) Clock->Advance(500);
  ASSERT_EQ(Shots.size(), 1u);
  EXPECT_EQ(A->GetAlarms()->Count(), 0);
  EXPECT_FALSE(A->Running());
}

TEST_F(AlarmsTest, CalendarStepsAcrossMonthAndYearEnds) {
  // 31 January, monthly: the end of February (calendar month).
  Start(At(2026, 1, 31, 9, 0));
  A->Add("rent", At(2026, 1, 31, 9, 0), tkEachMonth);
  // Yearly from a date in a common year, checked in that year: the same
  // date next year, though the next year is a leap year.
  A->Add("tax", At(2027, 6, 1), tkEachYear);
  A->SetActive(true);
  Clock->Advance(1500);
  ASSERT_EQ(Shots.size(), 1u);
  EXPECT_NEAR(A->GetAlarms()->GetItems(0)->GetTime(), At(2026, 2, 28, 9, 0), 1e-8);
  // The jump of over a year makes both alarms due in one check. The walk goes from the last, so
  // "tax" at index 1 becomes Shots[1] and "rent" follows.
  Clock->Set(At(2027, 6, 1, 0, 0, 5));
  Clock->Advance(1500);
  ASSERT_EQ(Shots.size(), 3u) << "the rent fell behind and fires once too";
  EXPECT_EQ(Shots[1].Name, "tax");
  // Adding 365 days to 1 June 2027 would give 31 May 2028, because 29 February lies between.
  EXPECT_NEAR(A->GetAlarms()->GetItems(1)->GetTime(), At(2028, 6, 1), 1e-8);
}

TEST_F(AlarmsTest, AnAlarmThatFellBehindFiresOnceAndCatchesUp) {
  Start(At(2026, 5, 5, 12, 30));
  A->SetActive(true);
  A->Add("hourly", At(2026, 5, 5, 8, 0), tkEachHour);
  for (int I = 0; I < 10; ++I) Clock->Advance(500);
  ASSERT_EQ(Shots.size(), 1u) << "no flood of one alarm per check";
  // The next time keeps to whole hours from 08:00 and skips those already gone: 13:00, not 09:00
  // or 13:30.
  EXPECT_NEAR(A->GetAlarms()->GetItems(0)->GetTime(), At(2026, 5, 5, 13, 0), 1e-8);
}

TEST_F(AlarmsTest, AHandlerMayDeleteTheAlarmOrFreeTheComponent) {
  Start(At(2026, 7, 1, 10, 0));
  A->Add("a", At(2026, 7, 1, 10, 0), tkEachSecond);
  A->Add("b", At(2026, 7, 1, 10, 0), tkEachSecond);
  A->SetActive(true);
  A->OnAlarm = [this](TObject*, const TKxAlarmItem*, TDateTime) {
    Shots.push_back({"", 0});
    A->Delete(0);
  };
  Clock->Advance(1500);
  // "b" fires first (the walk goes from the last) and deletes "a" before
  // its turn: "b" fires once and moves on.
  EXPECT_EQ(Shots.size(), 1u);
  ASSERT_EQ(A->GetAlarms()->Count(), 1);
  EXPECT_EQ(A->GetAlarms()->GetItems(0)->GetName(), "b");

  // One second is 1/86400 of a day.
  A->Add("c", Now() + 1.0 / 86400, tkEachSecond);
  A->OnAlarm = [this](TObject*, const TKxAlarmItem*, TDateTime) { A.reset(); };
  Clock->Advance(2500);
  EXPECT_EQ(A, nullptr);
}

TEST_F(AlarmsTest, AlarmsComeBackFromTheFormFile) {
  Start(At(2026, 1, 1));
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  // The reader makes components from the class name in the stream, so the class must be registered
  // before the form is read back.
  RegisterClass(TKxAlarms::StaticClass());
  auto* X = new TKxAlarms(F.get());
  X->SetName("Alarms1");
  X->Add("one", At(2026, 2, 3, 4, 5), tkEachMonth);
  auto Copy = NvUtilReadBack(F.get());
  auto* Y = dynamic_cast<TKxAlarms*>(Copy->FindComponent("Alarms1"));
  ASSERT_NE(Y, nullptr);
  ASSERT_EQ(Y->GetAlarms()->Count(), 1);
  EXPECT_EQ(Y->GetAlarms()->GetItems(0)->GetName(), "one");
  EXPECT_EQ(Y->GetAlarms()->GetItems(0)->GetKind(), tkEachMonth);
  EXPECT_NEAR(Y->GetAlarms()->GetItems(0)->GetTime(), At(2026, 2, 3, 4, 5), 1e-6);
}
