// The scheduling core under handlers that free what they are handed (or
// raise), appointments deleted and restored, batches offered again, and the
// alarm's reading of appointments that began on an earlier day.
#include "KxTFAlarm.h"
#include "KxTFUtils.h"
#include "TimeframeTestSupport.h"

using namespace tftest;

namespace {

class RscMgr : public ::testing::Test {
 protected:
  RscMgr() : Clock(At(2023, 3, 25, 9)) {
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    Store.Add("a", "Ann", Day10 + 0.4, Day10 + 0.45, "first");
    Client.SetScheduleManager(M.get());
    Client.RetrieveSchedule("Ann", Day10);
  }
  ~RscMgr() override { Client.SetScheduleManager(nullptr); }
  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  RecordingClient Client{nullptr};
};

// OnCreateAppt hands out the appointment being made; a handler that reloads
// (frees every appointment) frees it inside its own constructor, and
// RequestAppt / dbNewAppt hand the freed object back.
TEST_F(RscMgr, ACreateApptHandlerThatReloadsLeavesNoFreedAppointmentBehind) {
  M->OnCreateAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { M->dbDeleteAllAppt(); });
  TKxTFAppt* A = M->dbNewAppt("n");
  ASSERT_EQ(M->FindAppt("n"), A);  // listed, so alive
  EXPECT_EQ(A->ID(), "n");
}

// The handler of OnCreateAppt or OnCreateSchedule frees the manager: the
// request must stop instead of writing into the freed manager.
TEST_F(RscMgr, ACreateHandlerThatFreesTheManagerStopsTheRequest) {
  M->OnCreateSchedule = TKxTFSchedEvent([&](TObject*, TKxTFSched*) { M.reset(); });
  Client.RetrieveSchedule("Cy", Day10);
  EXPECT_EQ(M, nullptr);
  EXPECT_EQ(Client.GetScheduleManager(), nullptr);

  M = std::make_unique<TKxTFScheduleManager>(nullptr);
  M->OnCreateAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { M.reset(); });
  bool New = false;
  M->RequestAppt("n", New);
  EXPECT_EQ(M, nullptr);
}

// A picture change now posts: copying a picture map posts once per picture,
// and a post handler that reloads frees the map that the copy goes on with.
TEST_F(RscMgr, CopyingAPictureMapStopsWhenAPostFreesTheAppointment) {
  bool New;
  TKxTFAppt* B = M->RequestAppt("b", New);
  B->ImageMap()->Add("bell", 1);
  B->ImageMap()->Add("flag", 2);
  Integer Posts = 0;
  M->OnPostAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) {
    ++Posts;
    M->dbDeleteAllAppt();
  });
  M->FindAppt("a")->ImageMap()->Assign(B->ImageMap());
  EXPECT_EQ(Posts, 1);
  EXPECT_EQ(M->ApptCount(), 0);
}

// Handlers that pass: a post handler that reloads during SetStartEnd and the
// alarm setters, a display-text or description handler that reloads, an
// orphan refresh that reloads or frees the manager, a batch handler that
// frees the manager.
TEST_F(RscMgr, OtherHandlersThatReloadOrFreeTheManagerAreSafe) {
  M->OnPostAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { M->dbDeleteAllAppt(); });
  M->FindAppt("a")->SetStartEnd(Day10, 0.41, Day10, 0.46);
  EXPECT_EQ(M->ApptCount(), 0);
  bool New;
  M->RequestAppt("b", New)->SetAlarmAdvance(10);
  M->RequestAppt("c", New)->SetAlarmEnabled(true);
  M->RequestAppt("d", New)->SetColor(clRed);
  EXPECT_EQ(M->ApptCount(), 0);
  M->OnPostAppt = nullptr;

  M->RequestAppt("e", New);
  M->OnGetApptDescription = TKxTFApptDescEvent([&](TObject*, TKxTFAppt*, String&) {
    M->dbDeleteAllAppt();
  });
  M->GetApptDisplayText(nullptr, M->FindAppt("e"));
  M->OnGetApptDescription = nullptr;
  M->RequestAppt("f", New);
  M->OnGetApptDisplayText = TKxTFGetApptDisplayTextEvent(
      [&](TObject*, TObject*, TKxTFAppt*, String&) { M->dbDeleteAllAppt(); });
  M->GetApptDisplayText(nullptr, M->FindAppt("f"));
  M->OnGetApptDisplayText = nullptr;

  M->RequestAppt("o1", New);
  M->RequestAppt("o2", New);
  M->OnRefreshAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { M->dbDeleteAllAppt(); });
  M->dbRefreshOrphans();
  EXPECT_EQ(M->ApptCount(), 0);
  M->RequestAppt("o1", New);
  M->RequestAppt("o2", New);
  M->OnRefreshAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { M.reset(); });
  M->dbRefreshOrphans();
  ASSERT_EQ(M, nullptr);

  M = std::make_unique<TKxTFScheduleManager>(nullptr);
  Client.SetScheduleManager(M.get());
  M->SetSchedLoadMode(slmBatch);
  Client.RetrieveSchedule("Cy", Day10);
  M->OnLoadBatch = TKxTFLoadBatchEvent([&](TObject*, const String&, TDateTime, TDateTime) { M.reset(); });
  M->ProcessBatches();
  EXPECT_EQ(Client.GetScheduleManager(), nullptr);
}

// An appointment of today's schedule that began yesterday is judged by its
// start time of day: 10:00 with no advance alarms at 10:00, not at once.
TEST(RscAlarmDay, AnAppointmentFromAnEarlierDayAlarmsAtItsTimeOfDay) {
  ManualClock Clock(At(2023, 3, 28, 9, 40, 30));
  auto M = std::make_unique<TKxTFScheduleManager>(nullptr);
  ApptStore Store;
  Store.Bind(*M);
  Store.Add("long", "Ann", At(2023, 3, 27, 10), At(2023, 3, 28, 18));
  TKxTFAlarm Alarm(nullptr);
  Alarm.SetScheduleManager(M.get());
  Alarm.SetTimerInterval(60000);
  TStringList L;
  L.Add("Ann");
  Alarm.SetResources(&L);
  M->FindAppt("long")->SetAlarmEnabled(true);
  std::vector<String> Fired;
  Alarm.OnAlarm = TKxTFAlarmEvent([&](TObject*, TKxTFAppt*, Integer&, bool& D) {
    Fired.push_back(FormatDateTime("hh:nn", Now()));
    D = true;
  });
  for (int I = 0; I < 25; ++I) Clock.Advance(60000);
  EXPECT_EQ(Fired, (std::vector<String>{"10:00"}));
  Alarm.SetScheduleManager(nullptr);
}

// Pinned: the date routines at the ends of the range.
TEST(RscDates, TheEndsOfTheDateRange) {
  const TDateTime Last = EncodeDate(9999, 12, 31), First = EncodeDate(1, 1, 1);
  TDateTime D = EncodeDate(9999, 11, 30);
  IncMonths(D, 1);
  EXPECT_EQ(D, Last - 1);
  for (Integer N : {1, MaxInt}) {
    D = Last;
    EXPECT_THROW(IncMonths(D, N), EConvertError);
    EXPECT_EQ(D, Last);
  }
  for (Integer N : {-1, -MaxInt - 1}) {
    D = First;
    EXPECT_THROW(IncMonths(D, N), EConvertError);
    D = First;
    EXPECT_THROW(IncYears(D, N), EConvertError);
  }
  D = EncodeDate(2024, 2, 29);
  EXPECT_THROW(IncYears(D, 65535), EConvertError);
  for (Word S = 1; S <= 7; ++S) {
    EXPECT_NO_THROW(GetWeeksInMonth(9999, 12, S)) << S;
    EXPECT_NO_THROW(GetWeeksInMonth(1, 1, S)) << S;
  }
  EXPECT_EQ(GetDayOfNthDOW(9999, 12, 6, 5), 31);  // a Friday
  EXPECT_THROW(GetDayOfNthDOW(9999, 12, 6, 6), EKxTFDateError);
  for (Integer C : {0, -3}) EXPECT_EQ(GetDivNum(10, C, 3), -1);
  EXPECT_EQ(GetDivNum(MaxInt, 3, MaxInt - 1), 2);
}

}  // namespace

namespace {
// OnNeedAppts hands out the schedule being loaded; a handler that lets the
// requester's hold go and flushes frees it, and RetrieveSchedule hands the
// freed schedule to the view that asked.
TEST_F(RscMgr, ALoadHandlerThatFreesItsScheduleIsNotHandedBackFreed) {
  M->OnNeedAppts = TKxTFSchedEvent([&](TObject*, TKxTFSched* S) {
    Client.ReleaseSchedule(S->SchedName(), S->SchedDate());
    M->Flush(true);
  });
  TKxTFSched* S = Client.RetrieveSchedule("Cy", Day10);
  EXPECT_EQ(S, M->FindSchedule("Cy", Day10));  // nil, or the live one
}

// Pinned: a batch handler that frees queued schedules and raises: the
// freed ones are not offered again, the next processing runs clean.
TEST_F(RscMgr, ABatchHandlerThatFreesQueuedSchedulesAndRaises) {
  M->SetSchedLoadMode(slmBatch);
  Client.RetrieveSchedule("Cy", Day10);
  Client.RetrieveSchedule("Dee", Day10);
  std::vector<String> Offered;
  M->OnLoadBatch = TKxTFLoadBatchEvent([&](TObject*, const String& N, TDateTime, TDateTime) {
    Offered.push_back(N);
    Client.ReleaseSchedules();
    M->Flush(true);
    if (N == "Cy") throw Exception("offline");
  });
  EXPECT_THROW(M->ProcessBatches(), Exception);
  M->ProcessBatches();
  EXPECT_EQ(Offered, (std::vector<String>{"Cy"}));
}
}  // namespace

namespace {
// An OnCreateAppt handler that raises: the appointment was never made, and
// nothing in the manager points at it.
TEST_F(RscMgr, ACreateApptHandlerThatRaisesLeavesNoTrace) {
  const Integer Before = M->ApptCount();
  M->OnCreateAppt = TKxTFApptEvent([](TObject*, TKxTFAppt*) { throw Exception("refused"); });
  EXPECT_THROW(M->dbNewAppt("n"), Exception);
  EXPECT_EQ(M->FindAppt("n"), nullptr);
  EXPECT_EQ(M->ApptCount(), Before);
  M->OnCreateAppt = nullptr;
  M->Flush(true);
  EXPECT_NE(M->dbNewAppt("n"), nullptr);
}

// Deleted, then given its schedule back (an undo): it is written again.
TEST_F(RscMgr, ADeletedAppointmentThatIsRestoredIsPostedAgain) {
  TKxTFAppt* A = M->FindAppt("a");
  A->Delete();
  ASSERT_TRUE(A->Deleted());
  EXPECT_EQ(Store.Field("a", "ID"), "<missing>");
  A->SetDescription("while deleted");  // not written back
  EXPECT_EQ(Store.Field("a", "ID"), "<missing>");
  A->AddSchedule("Ann");
  EXPECT_FALSE(A->Deleted());
  EXPECT_EQ(Store.Field("a", "Descr"), "while deleted");
  EXPECT_EQ(Client.FindSchedule("Ann", Day10)->ApptCount(), 1);
}

// Whichever batch handler raises, OnBatchesProcessed included, every batch
// of that run is offered again by the next processing.
TEST_F(RscMgr, BatchesAreOfferedAgainWhenAnyBatchHandlerRaises) {
  M->SetSchedLoadMode(slmBatch);
  struct {
    const char* Name;
    const char* FailOn;  // the batch whose load raises, or nil: OnBatchesProcessed raises
  } Cases[] = {{"the second batch", "Dee"}, {"OnBatchesProcessed", nullptr}};
  Integer Day = 20;
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Client.RetrieveSchedule("Cy", Day10 + Day);
    Client.RetrieveSchedule("Dee", Day10 + Day);
    std::vector<String> Offered;
    bool Fail = true;
    M->OnLoadBatch = TKxTFLoadBatchEvent([&](TObject*, const String& N, TDateTime, TDateTime) {
      Offered.push_back(N);
      if (Fail && C.FailOn && N == C.FailOn) throw Exception("offline");
    });
    M->OnBatchesProcessed = TNotifyEvent([&](TObject*) {
      if (Fail && !C.FailOn) throw Exception("offline");
    });
    EXPECT_THROW(M->ProcessBatches(), Exception);
    EXPECT_FALSE(M->LoadingAppts());
    EXPECT_EQ(M->BatchCount(), 2);
    Fail = false;
    M->ProcessBatches();
    EXPECT_EQ(Offered, (std::vector<String>{"Cy", "Dee", "Cy", "Dee"}));
    EXPECT_EQ(M->BatchCount(), 0);
    Day += 5;
  }
}

// Emptying the alarm's Resources for a while lets its schedules go but keeps
// its entries: a dismissed alarm stays dismissed when the name comes back.
TEST(RscAlarmDay, ADismissedAlarmStaysDismissedAcrossEmptiedResources) {
  ManualClock Clock(At(2023, 3, 28, 9, 40, 30));
  auto M = std::make_unique<TKxTFScheduleManager>(nullptr);
  ApptStore Store;
  Store.Bind(*M);
  Store.Add("a", "Ann", At(2023, 3, 28, 9), At(2023, 3, 28, 10));
  TKxTFAlarm Alarm(nullptr);
  Alarm.SetScheduleManager(M.get());
  Alarm.SetTimerInterval(60000);
  TStringList Ann, None;
  Ann.Add("Ann");
  Alarm.SetResources(&Ann);
  M->FindAppt("a")->SetAlarmEnabled(true);
  Integer Fired = 0;
  Alarm.OnAlarm = TKxTFAlarmEvent([&](TObject*, TKxTFAppt*, Integer&, bool& D) {
    ++Fired;
    D = true;
  });
  Clock.Advance(60000);
  ASSERT_EQ(Fired, 1);
  Alarm.SetResources(&None);
  EXPECT_EQ(Alarm.ScheduleCount(), 0);
  Alarm.SetResources(&Ann);
  for (int I = 0; I < 10; ++I) Clock.Advance(60000);
  EXPECT_EQ(Fired, 1);
  Alarm.SetScheduleManager(nullptr);  // leaving the manager empties the list
  EXPECT_EQ(Alarm.AlarmList()->Count(), 0);
}
}  // namespace
