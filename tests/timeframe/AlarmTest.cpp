#include "KxTFAlarm.h"
#include "TimeframeTestSupport.h"

using namespace tftest;

namespace {

class AlarmTest : public ::testing::Test {
 protected:
  AlarmTest() : Clock(At(2023, 3, 28, 9, 40, 30)) {  // checks fall at :30
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    Alarm = std::make_unique<TKxTFAlarm>(nullptr);
    Alarm->SetScheduleManager(M.get());
    Alarm->SetTimerInterval(60000);
    Alarm->OnAlarm = TKxTFAlarmEvent([this](TObject*, TKxTFAppt* A, Integer& Snooze, bool& Dismiss) {
      Fired.push_back(A->ID() + "@" + FormatDateTime("dd hh:nn", Now()));
      if (SnoozeTo) Snooze = SnoozeTo;
      Dismiss = DismissAt > 0 && Integer(Fired.size()) >= DismissAt;
    });
  }
  void Watch(std::initializer_list<const char*> Names) {
    TStringList L;
    for (auto* N : Names) L.Add(N);
    Alarm->SetResources(&L);
  }
  // Moves the clock minute by minute so every timer tick runs.
  void Minutes(int N) {
    for (int I = 0; I < N; ++I) Clock.Advance(60000);
  }
  void AddAppt(const char* ID, TDateTime Start, Integer Advance, bool Enabled = true) {
    Store.Add(ID, "Ann", Start, Start + 1.0 / 24);
    if (TKxTFAppt* A = M->FindAppt(ID)) {
      A->SetAlarmAdvance(Advance);
      A->SetAlarmEnabled(Enabled);
    }
  }
  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  std::unique_ptr<TKxTFAlarm> Alarm;
  std::vector<String> Fired;
  Integer SnoozeTo = 0;
  Integer DismissAt = 0;
};

TEST_F(AlarmTest, FiresAfterTheAdvanceThenEverySnoozeUntilDismissed) {
  Store.Add("ten", "Ann", At(2023, 3, 28, 10), At(2023, 3, 28, 11));
  Store.Add("off", "Ann", At(2023, 3, 28, 9, 50), At(2023, 3, 28, 10));
  Watch({"Ann"});
  TKxTFAppt* Ten = M->FindAppt("ten");
  ASSERT_NE(Ten, nullptr);
  Ten->SetAlarmAdvance(15);
  Ten->SetAlarmEnabled(true);
  DismissAt = 3;
  Minutes(4);  // 09:44:30
  EXPECT_TRUE(Fired.empty());
  Minutes(20);
  EXPECT_EQ(Fired, (std::vector<String>{"ten@28 09:45", "ten@28 09:50", "ten@28 09:55"}));
  EXPECT_TRUE(Alarm->AlarmList()->GetAlarmForAppt(Ten)->Dismiss);
}

TEST_F(AlarmTest, ASnoozeOfOneMinuteAndAPastAlarmFireAtTheNextChecks) {
  Store.Add("past", "Ann", At(2023, 3, 28, 8), At(2023, 3, 28, 9));
  Watch({"Ann"});
  M->FindAppt("past")->SetAlarmEnabled(true);
  SnoozeTo = 1;
  Minutes(3);
  EXPECT_EQ(Fired, (std::vector<String>{"past@28 09:41", "past@28 09:42", "past@28 09:43"}));
}

TEST_F(AlarmTest, ASnoozePastMidnightStillFires) {
  Clock.Set(At(2023, 3, 28, 23, 50, 30));
  Store.Add("late", "Ann", At(2023, 3, 28, 23, 55), At(2023, 3, 28, 23, 58));
  Watch({"Ann"});
  M->FindAppt("late")->SetAlarmEnabled(true);
  SnoozeTo = 10;
  Minutes(30);
  ASSERT_EQ(Fired.size(), 3u);
  EXPECT_EQ(Fired[0], "late@28 23:55");
  EXPECT_EQ(Fired[1], "late@29 00:05");
  EXPECT_EQ(Fired[2], "late@29 00:15");
}

TEST_F(AlarmTest, ResourcesFollowTheListAndTheDayAndDestroyedAppointmentsLeaveTheList) {
  Store.Add("a", "Ann", At(2023, 3, 28, 8), At(2023, 3, 28, 9));
  Watch({"Ann", "Bob"});
  TKxTFSched* Ann = Alarm->FindSchedule("Ann", Date());
  TKxTFSched* Bob = Alarm->FindSchedule("Bob", Date());
  ASSERT_NE(Ann, nullptr);
  ASSERT_NE(Bob, nullptr);
  Watch({"Bob"});
  EXPECT_EQ(Alarm->ScheduleCount(), 1);
  EXPECT_EQ(Alarm->GetSchedule(0), Bob);
  EXPECT_TRUE(Ann->Cached());

  Watch({"Ann"});
  M->FindAppt("a")->SetAlarmEnabled(true);
  Minutes(1);
  EXPECT_EQ(Alarm->AlarmList()->Count(), 1);
  M->dbDeleteAllAppt();
  EXPECT_EQ(Alarm->AlarmList()->Count(), 0);

  Clock.Set(At(2023, 3, 29, 0, 0, 10));
  Minutes(1);
  ASSERT_EQ(Alarm->ScheduleCount(), 1);
  EXPECT_EQ(Alarm->GetSchedule(0)->SchedDate(), EncodeDate(2023, 3, 29));
}

TEST_F(AlarmTest, DisabledAlarmStaysQuietAndANamedResourceNeedsAManager) {
  Store.Add("a", "Ann", At(2023, 3, 28, 8), At(2023, 3, 28, 9));
  Alarm->SetEnabled(false);
  Watch({"Ann"});
  EXPECT_FALSE(Alarm->GetEnabled());  // reconnecting does not switch it on
  M->FindAppt("a")->SetAlarmEnabled(true);
  Minutes(3);
  EXPECT_TRUE(Fired.empty());

  TKxTFAlarm Lonely(nullptr);
  TStringList L;
  L.Add("Ann");
  EXPECT_THROW(Lonely.SetResources(&L), EKxTFScheduleManagerError);
  EXPECT_TRUE(Lonely.GetEnabled());
}

}  // namespace
