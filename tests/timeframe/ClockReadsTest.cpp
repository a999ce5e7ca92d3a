// The manager reads the clocks once for a burst of work: appointments made
// during one load start at the moment the load began, and schedules a
// holder lets go of become cached at the tick of their release, also when a
// holder lets all of them go at once.
#include "TimeframeTestSupport.h"

using namespace tftest;

namespace {

TEST(ClockReadsTest, EachReleaseStampsTheTickItHappensAt) {
  ManualClock Clock(At(2023, 3, 28, 9));
  TKxTFScheduleManager M(nullptr);
  M.Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
  RecordingClient A(nullptr), B(nullptr);
  A.SetScheduleManager(&M);
  B.SetScheduleManager(&M);
  TKxTFSched* S1 = A.RetrieveSchedule("Room", Day10);
  TKxTFSched* S2 = A.RetrieveSchedule("Room", Day10 + 1);
  TKxTFSched* S3 = B.RetrieveSchedule("Hall", Day10);
  const Cardinal T0 = GetTickCount();
  A.ReleaseSchedules();
  EXPECT_TRUE(S1->Cached() && S2->Cached());
  EXPECT_EQ(S1->CachedTime(), T0);
  EXPECT_EQ(S2->CachedTime(), T0);
  // A later release reads the clock again.
  Clock.Advance(1500);
  B.ReleaseSchedule("Hall", Day10);
  EXPECT_EQ(S3->CachedTime(), T0 + 1500);
  S3 = B.RetrieveSchedule("Hall", Day10);
  Clock.Advance(500);
  B.SetScheduleManager(nullptr);  // lets all go through the manager
  EXPECT_EQ(S3->CachedTime(), T0 + 2000);
  A.SetScheduleManager(nullptr);
}

TEST(ClockReadsTest, AppointmentsMadeInOneLoadStartWhenTheLoadBegan) {
  ManualClock Clock(At(2023, 3, 28, 9, 30));
  TKxTFScheduleManager M(nullptr);
  std::vector<TKxTFAppt*> Made;
  M.OnNeedAppts = TKxTFSchedEvent([&](TObject*, TKxTFSched*) {
    Made.push_back(M.dbNewAppt(""));
    ManualClock::Current() += 5.0 / 1440;  // the clock moves while the handler works
    Made.push_back(M.dbNewAppt(""));
  });
  M.RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "Room", Day10);
  ASSERT_EQ(Made.size(), 2u);
  for (TKxTFAppt* A : Made) EXPECT_DOUBLE_EQ(A->StartDateTime(), At(2023, 3, 28, 9, 30));
  // Outside a load each appointment reads the clock, as does the next load.
  EXPECT_DOUBLE_EQ(M.dbNewAppt("c")->StartDateTime(), At(2023, 3, 28, 9, 35));
  M.RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "Room", Day10 + 1);
  ASSERT_EQ(Made.size(), 4u);
  EXPECT_DOUBLE_EQ(Made[2]->StartDateTime(), At(2023, 3, 28, 9, 35));
  EXPECT_DOUBLE_EQ(Made[3]->StartDateTime(), At(2023, 3, 28, 9, 35));
}

}  // namespace
