// A manager freed by the application from inside one of its own events, while
// it is freeing schedules or appointments: every object is freed once and
// the operation that raised the event stops there.
#include "TimeframeTestSupport.h"

using namespace tftest;

namespace {

enum class TFreeIn { DestroySchedule, DestroyAppt, Flush };

// How the flush comes: Flush(true), a buffer flush through a release, or
// the timer of the timed cache.
enum class TVia { Full, Buffer, Timer };

struct TCase {
  const char* Name;
  TFreeIn Where;
  TVia Via;
};

class ManagerFreedInHandlerTest : public ::testing::TestWithParam<TCase> {};

TEST_P(ManagerFreedInHandlerTest, FreesEveryObjectOnceAndStopsTheFlush) {
  const TCase& C = GetParam();
  ManualClock Clock(At(2023, 3, 28, 9));
  auto* M = new TKxTFScheduleManager(nullptr);
  if (C.Via == TVia::Timer) {
    M->Cache()->SetTimedDelay(1000);
  } else {
    M->Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctBuffer);
    M->Cache()->SetBufferCount(C.Via == TVia::Full ? 10 : 0);
  }
  ApptStore Store;
  Store.Bind(*M);
  Store.Add("a", "R|Q", Day10 + 0.4, Day10 + 0.45);
  Store.Add("b", "Q", Day10 + 0.5, Day10 + 0.55);
  RecordingClient View(nullptr);
  View.SetScheduleManager(M);
  View.RetrieveSchedule("Q", Day10);
  View.RetrieveSchedule("R", Day10);

  std::vector<String> Destroyed;  // schedules and appointments, by name
  auto FreeManager = [&M] {
    TKxTFScheduleManager* Gone = M;
    M = nullptr;
    delete Gone;
  };
  M->OnDestroySchedule = TKxTFSchedEvent([&](TObject*, TKxTFSched* S) {
    Destroyed.push_back("sched " + S->SchedName());
    if (C.Where == TFreeIn::DestroySchedule && M) FreeManager();
  });
  M->OnDestroyAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt* A) {
    Destroyed.push_back("appt " + A->ID());
    if (C.Where == TFreeIn::DestroyAppt && M) FreeManager();
  });
  M->OnFlush = TKxTFFlushEvent([&](TObject*, TObject*, bool&) {
    if (C.Where == TFreeIn::Flush && M) FreeManager();
  });

  if (C.Via == TVia::Full) {
    View.ReleaseSchedules();
    M->Flush(true);
  } else if (C.Via == TVia::Buffer) {
    View.ReleaseSchedule("R", Day10);  // the buffer of 0 frees it at once
  } else {
    View.ReleaseSchedule("R", Day10);
    Clock.Advance(1000);
    Clock.Advance(1000);
  }

  ASSERT_EQ(M, nullptr);  // the handler freed it
  EXPECT_EQ(View.GetScheduleManager(), nullptr);
  EXPECT_EQ(View.ScheduleCount(), 0);
  std::sort(Destroyed.begin(), Destroyed.end());
  EXPECT_EQ(Destroyed, (std::vector<String>{"appt a", "appt b", "sched Q", "sched R"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManagerFreedInHandlerTest,
    ::testing::Values(TCase{"InDestroyScheduleOfAFullFlush", TFreeIn::DestroySchedule, TVia::Full},
                      TCase{"InDestroyScheduleOfABufferFlush", TFreeIn::DestroySchedule, TVia::Buffer},
                      TCase{"InDestroyScheduleOfATimedFlush", TFreeIn::DestroySchedule, TVia::Timer},
                      TCase{"InDestroyApptOfAFlush", TFreeIn::DestroyAppt, TVia::Full},
                      TCase{"InOnFlush", TFreeIn::Flush, TVia::Full}),
    [](const auto& I) { return std::string(I.param.Name); });

// The same outside a flush: an appointment freed by deleting all of them, a
// schedule freed by the application.
TEST(ManagerFreedInHandlerTest2, FreedWhileDeletingAllAppointmentsOrFreeingASchedule) {
  for (bool ViaSchedule : {false, true}) {
    SCOPED_TRACE(ViaSchedule);
    ManualClock Clock(At(2023, 3, 28, 9));
    auto* M = new TKxTFScheduleManager(nullptr);
    ApptStore Store;
    Store.Bind(*M);
    Store.Add("a", "R", Day10 + 0.4, Day10 + 0.45);
    Store.Add("b", "R", Day10 + 0.5, Day10 + 0.55);
    TKxTFSched* S = M->RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "R", Day10);
    int Events = 0;
    auto Free = [&] {
      ++Events;
      TKxTFScheduleManager* Gone = M;
      M = nullptr;
      delete Gone;
    };
    M->OnDestroyAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) {
      if (M) Free(); else ++Events;
    });
    M->OnDestroySchedule = TKxTFSchedEvent([&](TObject*, TKxTFSched*) {
      if (M) Free(); else ++Events;
    });
    if (ViaSchedule)
      delete S;
    else
      M->dbDeleteAllAppt();
    EXPECT_EQ(M, nullptr);
    EXPECT_EQ(Events, 3);  // two appointments and one schedule, each once
  }
}

}  // namespace
