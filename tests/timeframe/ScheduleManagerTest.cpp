/*
 * Runs the schedule manager against appointments kept in a memory table and a clock that only the
 * tests move. Retrieving a schedule makes the manager ask the store for matching records, and a
 * change to an appointment is posted back to the table unless a test puts its own handler in
 * place. The tests follow that round trip and check which schedules an appointment is connected
 * to, what counts as busy or free time, and what clients are told when appointments or the manager
 * go away. Handlers belong to one manager, so a test that replaces the manager has to bind the
 * store again.
 */
#include "TimeframeTestSupport.h"

using namespace tftest;

namespace {

// Gives a time of day as a fraction of a day, so Hm(12, 0) is 0.5. It can be added to a date or
// passed on its own where date and time are separate arguments.
TDateTime Hm(Word H, Word M, Word S = 0) { return EncodeTime(H, M, S, 0); }

// The order of the members matters: they are destroyed from last to first, so the manager goes
// while the store its handlers use and the clock are still alive.
class ScheduleManagerTest : public ::testing::Test {
 protected:
  ScheduleManagerTest() : Clock(At(2023, 3, 28, 9)) {
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
  }
  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
};

// Name and day have to stay separate parts of the key. Written one after the other, "Room1" with
// 45000 and "Room14" with 5000 would both read "Room145000", and "A1" with 23 and "A" with 123
// would both read "A123".
TEST(ScheduleKeyTest, NamesEndingInDigitsNoLongerCollideAndCaseIsIgnored) {
  struct Case { const char* N1; TDateTime D1; const char* N2; TDateTime D2; bool Same; };
  const Case Cases[] = {
      {"Room1", 45000, "Room14", 5000, false},
      {"A1", 23, "A", 123, false},
      {"Room", 45000, "ROOM", 45000.75, true},
      {"Room", 45000, "Room", 45001, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.N1) + " / " + C.N2);
    // A fresh manager for each case keeps ScheduleCount down to the one or two schedules requested
    // here.
    TKxTFScheduleManager M(nullptr);
    TKxTFSched* A = M.RequestSchedule(static_cast<TKxTFComponent*>(nullptr), C.N1, C.D1);
    TKxTFSched* B = M.RequestSchedule(static_cast<TKxTFComponent*>(nullptr), C.N2, C.D2);
    EXPECT_EQ(A == B, C.Same);
    EXPECT_EQ(M.ScheduleCount(), C.Same ? 1 : 2);
  }
}

TEST_F(ScheduleManagerTest, IdsMadeInOneClockTickAreDistinctAndUseLettersAToY) {
  std::set<String> Seen;
  // The clock stands still, so this prefix is the same for all 300 appointments and only the five
  // letters after it can tell the IDs apart.
  String Prefix = FloatToStr(Now());
  for (int I = 0; I < 300; ++I) {
    TKxTFAppt* A = M->dbNewAppt("");  // each new ID joins the list at once
    const String& ID = A->ID();
    ASSERT_EQ(ID.substr(0, Prefix.size()), Prefix);
    String Tail = ID.substr(Prefix.size());
    ASSERT_EQ(Tail.size(), 5u);
    for (char Ch : Tail) ASSERT_TRUE(Ch >= 'A' && Ch <= 'Y') << ID;
    EXPECT_TRUE(Seen.insert(ID).second) << "repeated " << ID;
  }
  // An explicit ID that is already taken raises, and the count below shows that the failed call
  // added nothing.
  EXPECT_THROW(M->dbNewAppt(M->GetAppt(0)->ID()), EKxTFScheduleManagerError);
  EXPECT_EQ(M->ApptCount(), 300);
}

// Starting at 23:59:30, a length of one minute carries the end past midnight, which is why the end
// date is one day after the start date. The factor 1440 turns days into minutes.
TEST_F(ScheduleManagerTest, AppointmentMadeInTheDaysLastMinuteEndsAfterItStarts) {
  Clock.Set(At(2023, 3, 28, 23, 59, 30));
  TKxTFAppt* A = M->dbNewAppt("late");
  EXPECT_GT(A->EndDateTime(), A->StartDateTime());
  EXPECT_NEAR((A->EndDateTime() - A->StartDateTime()) * 1440, 1.0, 1e-6);
  EXPECT_EQ(A->EndDate(), A->StartDate() + 1);
}

TEST_F(ScheduleManagerTest, ViewsShareOneScheduleLoadedOnceAndLoseItWithTheManager) {
  Store.Add("a1", "Ann", Day10 + Hm(9, 0), Day10 + Hm(10, 0), "Standup");
  RecordingClient C1(nullptr), C2(nullptr);
  C1.SetScheduleManager(M.get());
  C2.SetScheduleManager(M.get());
  TKxTFSched* S1 = C1.RetrieveSchedule("Ann", Day10);
  // Neither the letter case nor the half day added to the date makes a new schedule, so the three
  // retrievals cause a single load.
  TKxTFSched* S2 = C2.RetrieveSchedule("ANN", Day10 + 0.5);
  EXPECT_EQ(S1, S2);
  EXPECT_EQ(C1.RetrieveSchedule("Ann", Day10), S1);
  EXPECT_EQ(Store.NeedCalls, 1);
  ASSERT_EQ(S1->ApptCount(), 1);
  EXPECT_EQ(S1->GetAppt(0)->GetDescription(), "Standup");
  EXPECT_FALSE(S1->GetAppt(0)->Modified());  // loading marks nothing
  EXPECT_EQ(S1->ConComponentCount(), 2);
  EXPECT_FALSE(S1->Cached());

  // C2 still holds the schedule, so it does not count as cached yet. That happens only when the
  // last client lets go.
  C1.ReleaseSchedule("Ann", Day10);
  EXPECT_EQ(C1.ScheduleCount(), 0);
  EXPECT_FALSE(S1->Cached());
  C2.SetScheduleManager(nullptr);  // disconnecting releases what it held
  EXPECT_EQ(C2.ScheduleCount(), 0);
  EXPECT_TRUE(S1->Cached());

  C2.SetScheduleManager(M.get());
  C2.RetrieveSchedule("Ann", Day10);
  // Freeing the manager clears the pointer in both clients and empties their schedule lists. A
  // later retrieval then raises instead of reaching a freed object.
  M.reset();
  EXPECT_EQ(C1.GetScheduleManager(), nullptr);
  EXPECT_EQ(C2.GetScheduleManager(), nullptr);
  EXPECT_EQ(C2.ScheduleCount(), 0);
  EXPECT_THROW(C2.RetrieveSchedule("Ann", Day10), EKxTFScheduleManagerError);
}

TEST_F(ScheduleManagerTest, PostedAppointmentsSurviveTheManagerBeingFreedAndDeletesReachTheStore) {
  RecordingClient C(nullptr);
  C.SetScheduleManager(M.get());
  TKxTFSched* S = C.RetrieveSchedule("Bob", Day10);
  TKxTFAppt* A = M->dbNewAppt("b1");
  A->SetStartEnd(Day10, Hm(14, 0), Day10, Hm(15, 30));
  // Bob's schedule is already loaded for this day, so adding the name connects the appointment at
  // once, with no further load.
  A->AddSchedule("Bob");
  // Outside an update block a setter posts immediately. The store has the text by the next line,
  // and the appointment is no longer marked as modified.
  A->SetDescription("Café – Überprüfung");
  EXPECT_EQ(S->ApptCount(), 1);
  EXPECT_FALSE(A->Modified());
  EXPECT_EQ(Store.Field("b1", "Descr"), "Café – Überprüfung");

  C.SetScheduleManager(nullptr);
  M = std::make_unique<TKxTFScheduleManager>(nullptr);
  // The new manager starts with no handlers and no appointments. What the next retrieval finds can
  // only come from the table.
  Store.Bind(*M);
  C.SetScheduleManager(M.get());
  S = C.RetrieveSchedule("Bob", Day10);
  ASSERT_EQ(S->ApptCount(), 1);
  A = S->GetAppt(0);
  EXPECT_EQ(A->ID(), "b1");
  EXPECT_EQ(A->GetDescription(), "Café – Überprüfung");
  EXPECT_NEAR(A->EndTime(), Hm(15, 30), 1e-9);

  // Deleting removes the record and the connection to the schedule at once, but the object itself
  // stays valid until Flush(true), so A may still be compared before that.
  A->Delete();
  EXPECT_EQ(Store.Table->RecordCount(), 0);
  EXPECT_EQ(S->ApptCount(), 0);
  EXPECT_EQ(M->FindAppt("b1"), A);  // kept until a flush
  M->Flush(true);
  EXPECT_EQ(M->FindAppt("b1"), nullptr);
}

TEST_F(ScheduleManagerTest, PostingFollowsModifiedAlwaysPostTheQueryAndUpdateBlocks) {
  TKxTFAppt* A = M->dbNewAppt("p1");
  std::vector<String> Events;
  Integer Queries = 0;
  M->OnPostApptQuery = TKxTFPostApptQueryEvent([&](TObject*, TKxTFAppt*, bool& Can) {
    Events.push_back("query");
    // Only the first query answers false. The vetoed change stays marked as modified, so the
    // explicit post that follows asks again and goes through, giving query, query, post.
    Can = ++Queries != 1;  // the first query vetoes
  });
  M->OnPostAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { Events.push_back("post"); });

  M->dbPostAppt(A);  // not modified, AlwaysPost off
  EXPECT_TRUE(Events.empty());
  A->SetColor(clRed);  // vetoed
  EXPECT_TRUE(A->Modified());
  M->dbPostAppt(A);
  EXPECT_FALSE(A->Modified());
  EXPECT_EQ(Events, (std::vector<String>{"query", "query", "post"}));

  Events.clear();
  // Changes inside the block are gathered, so two effective setters lead to one query and one post
  // when the block ends.
  A->BeginUpdate();
  A->SetColor(clBlue);
  A->SetAlarmAdvance(-4);  // stays 0: no change
  A->SetBarColor(clGreen);
  EXPECT_TRUE(Events.empty());
  A->EndUpdate();
  EXPECT_EQ(Events, (std::vector<String>{"query", "post"}));

  Events.clear();
  // With AlwaysPost on, an unmodified appointment is queried and posted too, unlike at the start
  // of this test.
  M->AlwaysPost = true;
  M->dbPostAppt(A);
  EXPECT_EQ(Events, (std::vector<String>{"query", "post"}));
  // A null appointment has to be accepted without raising.
  M->dbPostAppt(nullptr);
}

TEST_F(ScheduleManagerTest, AppointmentsConnectToTheLoadedSchedulesTheirNamesAndDaysCover) {
  TKxTFSched* A2 = M->RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "A", Day10 + 1);
  TKxTFSched* B4 = M->RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "B", Day10 + 3);
  TKxTFAppt* X = M->dbNewAppt("x");
  // Days Day10 to Day10 + 2 cover A2 but not B4, which lies on Day10 + 3. Moving the appointment
  // one day on brings B4 in while A2 stays covered.
  X->SetStartEnd(Day10, Hm(9, 0), Day10 + 2, Hm(10, 0));
  X->AddSchedule("A");
  X->AddSchedule("b");
  ASSERT_EQ(X->ConnectionCount(), 1);
  EXPECT_EQ(X->GetConnection(0), A2);
  X->SetStartEnd(Day10 + 1, Hm(9, 0), Day10 + 3, Hm(10, 0));
  EXPECT_EQ(X->ConnectionCount(), 2);
  EXPECT_EQ(B4->ApptByID("X"), X);
  // A schedule made later finds the appointment itself.
  TKxTFSched* A3 = M->RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "a", Day10 + 2);
  EXPECT_EQ(A3->ApptCount(), 1);
  // Giving up a name disconnects every loaded day of it, here both A2 and A3, and leaves the
  // connection through "b" alone.
  X->RemoveSchedule("A");
  EXPECT_EQ(A2->ApptCount(), 0);
  EXPECT_EQ(A3->ApptCount(), 0);
  EXPECT_EQ(X->ConnectionCount(), 1);
  X->ClearSchedules();
  EXPECT_EQ(B4->ApptCount(), 0);
}

TEST_F(ScheduleManagerTest, StartAndEndAreCheckedAndAMidnightEndMeansTheEndOfTheDay) {
  TKxTFAppt* A = M->dbNewAppt("t");
  A->SetStartEnd(Day10, Hm(9, 0), Day10 + 1, 0);
  EXPECT_NEAR(A->EndTime(), Hm(23, 59, 59), 1e-9);
  EXPECT_EQ(A->EndDate(), Day10);  // the midnight that closes the start day
  struct Case { TDateTime SD, ST, ED, ET; };
  const Case Bad[] = {
      {Day10 + 1, Hm(9, 0), Day10, Hm(10, 0)},  // start day after end day
      {Day10, Hm(10, 0), Day10, Hm(10, 0)},     // equal times
      {Day10, Hm(11, 0), Day10, Hm(10, 0)},     // end before start
  };
  // The checks come before any assignment, so a rejected call leaves the earlier start in place.
  for (const auto& C : Bad) {
    EXPECT_THROW(A->SetStartEnd(C.SD, C.ST, C.ED, C.ET), EKxTFScheduleManagerError);
    EXPECT_EQ(A->StartDate(), Day10);  // nothing stored
    EXPECT_NEAR(A->StartTime(), Hm(9, 0), 1e-9);
  }
  EXPECT_THROW(TKxTFAppt(nullptr, "x"), EKxTFScheduleManagerError);
}

// An end at midnight closes the day before it: "22:00 until midnight" stays
// on its own day and takes none of the next.
TEST_F(ScheduleManagerTest, AnEndAtMidnightClosesTheDayBeforeAndTakesNoTimeOfTheNext) {
  TKxTFSched* Days[3];
  for (int D = 0; D < 3; ++D)
    Days[D] = M->RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "R", Day10 + D);
  // LastDay is the index in Days of the last schedule that should hold the appointment.
  struct Case { TDateTime SD, ST, ED, ET, EndDate; int LastDay; };
  const Case Cases[] = {
      {Day10, Hm(22, 0), Day10 + 1, 0, Day10, 0},
      {Day10, Hm(22, 0), Day10 + 1, 0.5 / 86400, Day10, 0},  // within a second of midnight
      {Day10, 0, Day10 + 2, 0, Day10 + 1, 1},                 // two whole days
      {Day10, Hm(9, 0), Day10, 0, Day10, 0},                  // same day: the end of that day
      {Day10, Hm(22, 0), Day10 + 1, Hm(0, 1), Day10 + 1, 1},  // a minute past midnight
  };
  TKxTFAppt* A = M->dbNewAppt("n");
  A->AddSchedule("R");
  // One appointment goes through all the cases, so each change must also drop days no longer
  // covered: the third case reaches Days[1] and the fourth has to leave it.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.ET);
    A->SetStartEnd(C.SD, C.ST, C.ED, C.ET);
    EXPECT_EQ(A->EndDate(), C.EndDate);
    if (C.ET < Hm(0, 0, 1)) { EXPECT_NEAR(A->EndTime(), Hm(23, 59, 59), 1e-9); }
    for (int D = 0; D < 3; ++D) EXPECT_EQ(Days[D]->ApptCount(), D <= C.LastDay ? 1 : 0) << D;
  }
  A->SetStartEnd(Day10, Hm(22, 0), Day10 + 1, 0);
  EXPECT_TRUE(Days[1]->GetUsedTime().empty());
  ASSERT_EQ(Days[0]->GetUsedTime().size(), 1u);
  // Used time gives this end as 23:59, although the appointment itself ends at 23:59:59.
  EXPECT_NEAR(Days[0]->GetUsedTime()[0].EndTime, Hm(23, 59), 1e-9);
}

// Conflicts and free time within one day's schedule, also for appointments
// that begin on an earlier day or end on a later one.
TEST_F(ScheduleManagerTest, ConflictsAndFreeTimeUseTheScheduleDayForMultiDayAppointments) {
  TKxTFSched* S = M->RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "R", Day10);
  EXPECT_EQ(S->GetUsedTime().size(), 0u);
  ASSERT_EQ(S->GetFreeTime().size(), 1u);
  EXPECT_NEAR(S->GetFreeTime()[0].EndTime, Hm(23, 59, 59), 1e-9);

  // The times are set before the name, so the appointment connects to S by its final days.
  auto Make = [&](const char* ID, TDateTime SD, TDateTime ST, TDateTime ED, TDateTime ET) {
    TKxTFAppt* A = M->dbNewAppt(ID);
    A->SetStartEnd(SD, ST, ED, ET);
    A->AddSchedule("R");
    return A;
  };
  TKxTFAppt* Night = Make("night", Day10 - 1, Hm(22, 0), Day10, Hm(8, 0));
  TKxTFAppt* Late = Make("late", Day10, Hm(22, 0), Day10 + 1, Hm(2, 0));
  TKxTFAppt* Ten = Make("ten", Day10, Hm(9, 0), Day10, Hm(10, 0));
  EXPECT_EQ(S->ApptCount(), 3);

  struct Case { TDateTime S, E; bool Free; };
  const Case Ranges[] = {
      {Hm(7, 0), Hm(7, 30), false},     // inside the night that began yesterday
      {Hm(8, 0), Hm(9, 0), true},       // between two, back to back on both sides
      {Hm(10, 0), Hm(11, 0), true},
      {Hm(9, 59, 30), Hm(10, 30), false},
      {Hm(23, 0), Hm(23, 30), false},   // the evening appointment runs to midnight
      {Hm(12, 0), Hm(21, 0), true},
  };
  for (const auto& C : Ranges) {
    SCOPED_TRACE(C.S);
    EXPECT_EQ(S->TimeIsFree(C.S, C.E), C.Free);
  }
  EXPECT_FALSE(S->ApptHasConflicts(Ten));
  // The result follows the order in which the appointments were made, not their times: Late comes
  // before Ten. Used and free time below are sorted by time instead.
  EXPECT_EQ(S->EnumConflicts(Hm(7, 0), Hm(23, 0)), (TDynApptArray{Night, Late, Ten}));

  auto Text = [](const TDynTimeRangeArray& R) {
    String T;
    for (auto& X : R) T += FormatDateTime("hh:nn", X.StartTime) + "-" +
                           FormatDateTime("hh:nn", X.EndTime) + " ";
    return T;
  };
  EXPECT_EQ(Text(S->GetUsedTime()), "00:00-08:00 09:00-10:00 22:00-23:59 ");
  // Nothing is listed after 22:00, so the last seconds before midnight do not show up as a free
  // range.
  EXPECT_EQ(Text(S->GetFreeTime()), "08:00-09:00 10:00-22:00 ");
  EXPECT_EQ(S->GetFirstAppt(), Night);
  EXPECT_EQ(S->GetLastAppt(), Late);

  TKxTFAppt* Over = Make("over", Day10, Hm(9, 30), Day10, Hm(10, 0, 30));
  EXPECT_TRUE(S->ApptHasConflicts(Ten));
  // An appointment is not reported as a conflict with itself. Over runs from 9:30 to 10:00:30 and
  // meets only Ten.
  EXPECT_EQ(S->EnumConflicts(Over), (TDynApptArray{Ten}));
}

TEST_F(ScheduleManagerTest, RefreshReconcilesUnmarkedAppointmentsAndRejectsBadScopes) {
  RecordingClient C(nullptr);
  C.SetScheduleManager(M.get());
  Store.Add("k", "R", Day10 + Hm(9, 0), Day10 + Hm(10, 0));
  Store.Add("gone", "R", Day10 + Hm(11, 0), Day10 + Hm(12, 0));
  TKxTFSched* S = C.RetrieveSchedule("R", Day10);
  ASSERT_EQ(S->ApptCount(), 2);
  M->RefreshAutoReconcile = true;
  Integer Posts = 0;
  M->OnPostAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { ++Posts; });
  // Only "k" is marked as refreshed. Reconciling then takes "gone" off the schedule, though
  // FindAppt still returns it afterwards.
  M->OnRefreshAll = TNotifyEvent([&](TObject*) {
    EXPECT_TRUE(M->Refreshing());
    M->FindAppt("k")->SetRefreshed(true);
  });
  Integer Before = C.Refreshes;
  M->dbRefreshAll();
  ASSERT_EQ(S->ApptCount(), 1);
  EXPECT_EQ(S->GetAppt(0)->ID(), "k");
  EXPECT_EQ(Posts, 0);  // a refresh neither posts nor marks
  EXPECT_FALSE(M->FindAppt("gone")->Modified());
  EXPECT_EQ(C.Refreshes, Before + 1);

  TKxTFDateList Other;
  EXPECT_THROW(M->ReconcileRefresh(&Other), EKxTFScheduleManagerError);
  EXPECT_THROW(M->RefreshConnections(&Other), EKxTFScheduleManagerError);
}

TEST_F(ScheduleManagerTest, DeleteAllEmptiesMemoryNotTheStoreAndTellsTheViews) {
  RecordingClient C(nullptr);
  C.SetScheduleManager(M.get());
  Store.Add("1", "R", Day10 + Hm(9, 0), Day10 + Hm(10, 0));
  Store.Add("2", "R", Day10 + Hm(11, 0), Day10 + Hm(12, 0));
  TKxTFSched* S = C.RetrieveSchedule("R", Day10);
  Integer Destroyed = 0, Deleted = 0;
  M->OnDestroyAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { ++Destroyed; });
  // Takes the place of the store's own delete handler, so the zero below shows that no deletion
  // was asked for.
  M->OnDeleteAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { ++Deleted; });
  M->dbDeleteAllAppt();
  EXPECT_EQ(Destroyed, 2);
  EXPECT_EQ(Deleted, 0);
  EXPECT_EQ(C.DestroyedAppts.size(), 2u);
  EXPECT_EQ(S->ApptCount(), 0);
  EXPECT_EQ(Store.Table->RecordCount(), 2);
}

}  // namespace
