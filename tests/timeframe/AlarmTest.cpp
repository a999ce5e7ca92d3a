/*
 * Drives an alarm component against a schedule manager on a hand-moved clock and compares the
 * alarms it raises with expected lists of appointment ID and time. Appointments come either from a
 * store bound to the manager, filled before the alarm is told which resources to watch, or
 * straight from the manager afterwards. Advancing the clock runs the alarm's timer, whose handler
 * records each firing and sets snooze or dismissal from fixture fields. The tests cover advances,
 * snoozes, changes of day and clock, and handlers or owners that free objects while alarms are
 * pending.
 */
#include "KxTFAlarm.h"
#include "TimeframeTestSupport.h"

using namespace tftest;

namespace {

class AlarmTest : public ::testing::Test {
 protected:
  // Starting at half past the minute keeps checks away from the alarm times, which fall on whole
  // minutes: an alarm due at 09:45:00 is raised by the 09:45:30 check and recorded as 09:45.
  AlarmTest() : Clock(At(2023, 3, 28, 9, 40, 30)) {  // checks fall at :30
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    Alarm = std::make_unique<TKxTFAlarm>(nullptr);
    Alarm->SetScheduleManager(M.get());
    Alarm->SetTimerInterval(60000);
    Alarm->OnAlarm = TKxTFAlarmEvent([this](TObject*, TKxTFAppt* A, Integer& Snooze, bool& Dismiss) {
      Fired.push_back(A->ID() + "@" + FormatDateTime("dd hh:nn", Now()));
      // Zero leaves the snooze the alarm passed in, which the tests below see as five minutes.
      if (SnoozeTo) Snooze = SnoozeTo;
      // The firing has been recorded already, so DismissAt = 3 dismisses on the third one. Zero
      // never dismisses.
      Dismiss = DismissAt > 0 && Integer(Fired.size()) >= DismissAt;
    });
  }
  // Replaces the whole set of watched names: a name left out of the new list has its schedules
  // released. Appointments put in the store must be there before this call, because it loads the
  // schedules.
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
  // An appointment made in the manager, for schedules loaded already.
  void Make(const String& ID, TDateTime Start, Integer Advance) {
    // Date and time of day are passed separately, so the start is split into its whole and
    // fractional parts. The end is half an hour later (1/48 day) on the same date, so a start has
    // to lie before 23:30.
    TKxTFAppt* A = M->dbNewAppt(ID);
    A->SetStartEnd(std::trunc(Start), Start - std::trunc(Start), std::trunc(Start),
                   Start - std::trunc(Start) + 1.0 / 48);
    A->AddSchedule("Ann");
    A->SetAlarmAdvance(Advance);
    A->SetAlarmEnabled(true);
  }
  ManualClock Clock;
  ApptStore Store;
  // Members are destroyed in reverse order, so the alarm goes before the manager it is connected
  // to, and the manager before its store and the clock.
  std::unique_ptr<TKxTFScheduleManager> M;
  std::unique_ptr<TKxTFAlarm> Alarm;
  std::vector<String> Fired;
  Integer SnoozeTo = 0;
  Integer DismissAt = 0;
};

// The alarm time is 10:00 less 15 minutes, 09:45. The 09:44:30 check is still too early, and the
// third firing dismisses, so the remaining checks up to 10:04:30 add nothing. "off" never has its
// alarm enabled and must not appear in the list.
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

// The start passed long before the alarm was enabled, so the first check at 09:41:30 raises it at
// once instead of dropping it.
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
  // Runs to 00:20:30, just short of the fourth firing at 00:25.
  Minutes(30);
  ASSERT_EQ(Fired.size(), 3u);
  EXPECT_EQ(Fired[0], "late@28 23:55");
  EXPECT_EQ(Fired[1], "late@29 00:05");
  EXPECT_EQ(Fired[2], "late@29 00:15");
}

// Each watched name holds two schedules, one for today and one for tomorrow, and both a new list
// of names and a new day must exchange them.
TEST_F(AlarmTest, ResourcesFollowTheListAndTheDayAndDestroyedAppointmentsLeaveTheList) {
  Store.Add("a", "Ann", At(2023, 3, 28, 8), At(2023, 3, 28, 9));
  Watch({"Ann", "Bob"});
  TKxTFSched* Ann = Alarm->FindSchedule("Ann", Date());
  TKxTFSched* Bob = Alarm->FindSchedule("Bob", Date());
  ASSERT_NE(Ann, nullptr);
  ASSERT_NE(Bob, nullptr);
  Watch({"Bob"});
  EXPECT_EQ(Alarm->ScheduleCount(), 2);  // today's and tomorrow's
  EXPECT_EQ(Alarm->FindSchedule("Bob", Date()), Bob);
  EXPECT_EQ(Alarm->FindSchedule("Ann", Date()), nullptr);
  // The released schedule stays in the manager's cache, which is why the old pointer can still be
  // read here.
  EXPECT_TRUE(Ann->Cached());

  Watch({"Ann"});
  M->FindAppt("a")->SetAlarmEnabled(true);
  Minutes(1);
  EXPECT_EQ(Alarm->AlarmList()->Count(), 1);
  M->dbDeleteAllAppt();
  EXPECT_EQ(Alarm->AlarmList()->Count(), 0);

  // Setting the clock alone runs no check. The following minute lets the alarm notice the new day
  // and move from the 28th and 29th to the 29th and 30th.
  Clock.Set(At(2023, 3, 29, 0, 0, 10));
  Minutes(1);
  ASSERT_EQ(Alarm->ScheduleCount(), 2);
  EXPECT_NE(Alarm->FindSchedule("Ann", EncodeDate(2023, 3, 29)), nullptr);
  EXPECT_NE(Alarm->FindSchedule("Ann", EncodeDate(2023, 3, 30)), nullptr);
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
  // The refused call must not leave the alarm switched off.
  EXPECT_TRUE(Lonely.GetEnabled());
}

// A form file may name resources of an alarm that has no manager yet: it
// loads, and the alarm connects them once it is given one.
TEST_F(AlarmTest, AFormFileNamingResourcesWithoutAManagerLoadsAndConnectsLater) {
  RegisterClass(TKxTFAlarm::StaticClass());
  TStringStream Text("object Alarm1: TKxTFAlarm\n  TimerInterval = 60000\n  Resources.Strings = (\n    'Ann')\nend\n");
  TMemoryStream Bin;
  ObjectTextToBinary(&Text, &Bin);
  Bin.SetPosition(0);
  TKxTFAlarm Loaded(nullptr);
  ASSERT_NO_THROW(Bin.ReadComponent(&Loaded));
  // While loading, the names are kept without the exception a direct SetResources call raises, and
  // no schedule is requested yet.
  EXPECT_EQ(Loaded.Resources()->Text(), "Ann\n");
  EXPECT_EQ(Loaded.ScheduleCount(), 0);
  Loaded.SetScheduleManager(M.get());
  Minutes(1);
  EXPECT_EQ(Loaded.ScheduleCount(), 2);  // today's and tomorrow's
  Loaded.SetScheduleManager(nullptr);
}

// Handlers that delete and flush their appointment, reload everything or
// free the alarm: the next due alarm still fires, nothing freed is touched.
TEST_F(AlarmTest, AHandlerThatFreesItsAppointmentOrTheAlarmSkipsNothing) {
  struct {
    const char* Name;
    int Free;  // 0: delete and flush the appointment, 1: reload all, 2: free the alarm
  } Cases[] = {{"delete and flush", 0}, {"reload", 1}, {"free the alarm", 2}};
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Fired.clear();
    if (!Alarm) {
      Alarm = std::make_unique<TKxTFAlarm>(nullptr);
      Alarm->SetScheduleManager(M.get());
      Alarm->SetTimerInterval(60000);
    }
    const String A = String("a") + C.Name, B = String("b") + C.Name;
    Watch({"Ann"});
    // With an advance of 10 minutes these alarms were due 5 and 4 minutes ago, so a single check
    // finds both, A first. That puts B still in line when A's handler frees things.
    Make(A, Now() + 5.0 / 1440, 10);
    Make(B, Now() + 6.0 / 1440, 10);
    // The handler holds this pass's locals by reference, so the next case has to replace it before
    // the clock moves again.
    Alarm->OnAlarm = TKxTFAlarmEvent([&](TObject*, TKxTFAppt* Appt, Integer&, bool& Dismiss) {
      Fired.push_back(Appt->ID());
      Dismiss = true;
      if (Appt->ID() != A) return;
      if (C.Free == 0) {
        Appt->Delete();
        M->Flush(true);
      } else if (C.Free == 1) {
        M->dbDeleteAllAppt();
      } else {
        // Nothing may follow this in the handler, since the closure belongs to the alarm being
        // destroyed.
        Alarm.reset();
      }
    });
    Minutes(1);
    if (C.Free != 0) {  // the other appointment went with the reload, or the alarm went
      EXPECT_EQ(Fired, std::vector<String>{A});
      continue;
    }
    EXPECT_EQ(Fired, (std::vector<String>{A, B}));
    EXPECT_EQ(Alarm->AlarmList()->GetAlarmForApptID(A), nullptr);
  }
}

TEST_F(AlarmTest, AManagerFreedFirstLeavesTheAlarmNothingToRaise) {
  Watch({"Ann"});
  Make("a", At(2023, 3, 28, 9, 45), 10);
  Minutes(1);
  ASSERT_EQ(Fired.size(), 1u);
  M.reset();
  EXPECT_EQ(Alarm->AlarmList()->Count(), 0);
  EXPECT_EQ(Alarm->GetScheduleManager(), nullptr);
  // A surviving five-minute snooze would have fired at 09:46 and 09:51 within this time.
  Minutes(10);
  EXPECT_EQ(Fired.size(), 1u);
}

// After the first alarm the appointment changes: a deleted or switched-off
// one stays quiet, a moved one alarms again at its new time.
TEST_F(AlarmTest, DeletedSwitchedOffAndMovedAppointmentsFollowTheirChange) {
  // Moving the start by 20 minutes to 10:10 puts the alarm at 10:00. The snooze pending for 09:46
  // is dropped, so the list begins at 10:00 and its own snooze follows at 10:05.
  struct {
    const char* Name;
    void (*Change)(TKxTFAppt*);
    std::vector<String> Then;
  } Cases[] = {
      {"deleted", [](TKxTFAppt* A) { A->Delete(); }, {}},
      {"switched off", [](TKxTFAppt* A) { A->SetAlarmEnabled(false); }, {}},
      {"moved", [](TKxTFAppt* A) {
         A->SetStartEnd(A->StartDate(), A->StartTime() + 20.0 / 1440, A->EndDate(),
                        A->EndTime() + 20.0 / 1440);
       }, {"m@28 10:00", "m@28 10:05"}},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Clock.Set(At(2023, 3, 28, 9, 40, 30));
    Fired.clear();
    Watch({"Ann"});
    // Clears what the previous case left, so that the ID "m" can be used again.
    M->dbDeleteAllAppt();
    Make("m", At(2023, 3, 28, 9, 50), 10);
    Minutes(1);
    ASSERT_EQ(Fired, std::vector<String>{"m@28 09:41"});
    Fired.clear();
    C.Change(M->FindAppt("m"));
    Minutes(26);  // five snoozes and the moved start's alarm time
    EXPECT_EQ(Fired, C.Then);
  }
}

// The alarm for 00:10 less 30 minutes belongs to the day before, so it is found only because
// tomorrow's schedule is watched too. Dismissing it keeps the 23:45 check from adding a second
// entry.
TEST_F(AlarmTest, AnAdvanceReachesBackAcrossMidnight) {
  Clock.Set(At(2023, 3, 28, 23, 30, 30));
  Watch({"Ann"});
  Make("early", At(2023, 3, 29, 0, 10), 30);
  DismissAt = 1;
  Minutes(15);
  EXPECT_EQ(Fired, std::vector<String>{"early@28 23:40"});
}

// A snooze is counted on the tick count: when the clocks go back an hour
// it still ends after its minutes.
TEST_F(AlarmTest, ASnoozeIsNotStretchedWhenTheClocksGoBack) {
  Clock.Set(At(2023, 10, 29, 2, 50, 30));
  Store.Add("dst", "Ann", At(2023, 10, 29, 2, 55), At(2023, 10, 29, 3, 30));
  Watch({"Ann"});
  M->FindAppt("dst")->SetAlarmEnabled(true);
  Minutes(5);
  ASSERT_EQ(Fired, std::vector<String>{"dst@29 02:55"});
  Minutes(1);
  Clock.Set(At(2023, 10, 29, 1, 56, 30));  // 02:56:30 summer time is 01:56:30 winter time
  // One minute of the snooze ran before the change and four more end it at 02:00:30. Counted on
  // the wall clock it would last until 03:00 and miss this window.
  Minutes(5);
  EXPECT_EQ(Fired, (std::vector<String>{"dst@29 02:55", "dst@29 02:00"}));
}

}  // namespace
