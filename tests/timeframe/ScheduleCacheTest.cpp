/*
 * Checks how the schedule manager loads, keeps and frees the schedules that views ask for. A view
 * holds a schedule from its retrieval to its release; after that the cache setting decides when it
 * goes: after a delay, by the number of unheld ones, or at a full flush. In batch mode the
 * requests queue up until they are processed, merged by name and run of days. The store's records
 * of its load calls and the fixture's list of freed schedules show the outcome. The last tests
 * turn to the date list, views, drags, published properties and image lists.
 */
#include "TimeframeTestSupport.h"
#include "TypInfo.h"

using namespace tftest;

namespace {

class ScheduleCacheTest : public ::testing::Test {
 protected:
  ScheduleCacheTest() : Clock(At(2023, 3, 28, 9)) {
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    // Logs each freed schedule as its name and its distance in days from Day10, in the order of
    // freeing: "R" on Day10 + 1 becomes "R1".
    M->OnDestroySchedule = TKxTFSchedEvent([this](TObject*, TKxTFSched* S) {
      Freed.push_back(S->SchedName() + IntToStr(Int64(S->SchedDate()) - Int64(Day10)));
    });
    View.SetScheduleManager(M.get());
  }
  std::vector<String> Freed;  // outlives the manager, whose end frees schedules
  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  // Declared after the manager, so it is destroyed first, while the manager still exists.
  RecordingClient View{nullptr};
};

TEST_F(ScheduleCacheTest, TimedCacheFreesOnTheTimerAfterTheDelayAndKeepsARequestedAgainSchedule) {
  M->Cache()->SetTimedDelay(1000);
  Store.Add("a", "R", Day10 + 0.4, Day10 + 0.45);
  TKxTFSched* S = View.RetrieveSchedule("R", Day10);
  View.ReleaseSchedule("R", Day10);
  Clock.Advance(600);
  EXPECT_EQ(View.RetrieveSchedule("R", Day10), S);  // within the delay: same object
  // The second retrieval was served from the cache, without asking the store again.
  EXPECT_EQ(Store.NeedCalls, 1);
  View.ReleaseSchedule("R", Day10);
  Clock.Advance(600);
  EXPECT_TRUE(Freed.empty());  // unheld for only 600 ms at this tick
  // The last release was at 600 ms. The check at 1200 found 600 ms unheld; this one, at 2200,
  // finds 1600, which is past the delay of 1000.
  Clock.Advance(1000);
  EXPECT_EQ(Freed, (std::vector<String>{"R0"}));
  EXPECT_EQ(M->ScheduleCount(), 0);
  EXPECT_EQ(M->ApptCount(), 0);  // its appointment went in the same flush
  EXPECT_EQ(View.DestroyedScheds.size(), 1u);

  // A negative delay is stored as 0.
  M->Cache()->SetTimedDelay(-5);
  EXPECT_EQ(M->Cache()->GetTimedDelay(), 0);
}

TEST_F(ScheduleCacheTest, BufferCacheKeepsTheNewestUnheldSchedulesAndFlushCanBeVetoed) {
  M->Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctBuffer);
  M->Cache()->SetBufferCount(2);
  for (int D = 0; D < 4; ++D) {
    View.RetrieveSchedule("R", Day10 + D);
    // Gives the schedules distinct release times, 10, 20, 30 and 40 ms, so their age decides the
    // order. The third release exceeds the limit of 2 and frees R0, the fourth frees R1.
    Clock.Advance(10);
    View.ReleaseSchedule("R", Day10 + D);
  }
  EXPECT_EQ(Freed, (std::vector<String>{"R0", "R1"}));  // oldest first
  M->OnFlush = TKxTFFlushEvent([](TObject*, TObject* Obj, bool& FlushIt) {
    // Only schedules are judged here; for other objects FlushIt keeps the value it came with.
    if (auto* S = dynamic_cast<TKxTFSched*>(Obj)) FlushIt = S->SchedDate() != Day10 + 2;
  });
  // Lowering the limit flushes at once: R2 is refused by the handler and R3 goes, although it is
  // the newer one.
  M->Cache()->SetBufferCount(0);
  EXPECT_EQ(Freed, (std::vector<String>{"R0", "R1", "R3"}));
  EXPECT_EQ(M->ScheduleCount(), 1);  // the vetoed one stays
}

TEST_F(ScheduleCacheTest, NoCacheFreesOnlyOnAFullFlushWhichSparesPersistentObjects) {
  M->Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
  Store.Add("keep", "R", Day10 + 0.4, Day10 + 0.45);
  Store.Add("drop", "R", Day10 + 0.5, Day10 + 0.55);
  TKxTFSched* P = View.RetrieveSchedule("P", Day10);
  P->Persistent = true;
  View.RetrieveSchedule("R", Day10);
  M->FindAppt("keep")->Persistent = true;
  View.ReleaseSchedules();
  // Without a cache an ordinary flush frees nothing, even though both schedules are unheld.
  M->Flush(false);
  EXPECT_EQ(M->ScheduleCount(), 2);
  M->Flush(true);
  EXPECT_EQ(Freed, (std::vector<String>{"R0"}));
  EXPECT_EQ(M->ScheduleCount(), 1);
  ASSERT_EQ(M->ApptCount(), 1);
  // A persistent appointment outlives its schedule: "R" and "drop" are gone, "keep" remains.
  EXPECT_EQ(M->GetAppt(0)->ID(), "keep");
  // A schedule requested with no holder is unheld from the start: the cache
  // frees it like a released one instead of keeping it for good.
  M->RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "Q", Day10);
  M->Flush(true);
  EXPECT_EQ(M->FindSchedule("Q", Day10), nullptr);
}

TEST_F(ScheduleCacheTest, BatchesMergeConsecutiveDaysPerNameInDayOrder) {
  M->SetSchedLoadMode(slmBatch);
  // 99999 and 100000 are consecutive days whose numbers differ in length;
  // "A" and "A1" are names of which one extends the other with a digit.
  const std::pair<const char*, TDateTime> Requests[] = {
      {"B", 10}, {"A", 13}, {"A", 10}, {"A", 11}, {"A1", 12}, {"B", 100000}, {"B", 99999},
      {"A", 11}};
  for (auto& [N, D] : Requests) View.RetrieveSchedule(N, D);
  // In batch mode a retrieval hands out the schedule without loading it.
  EXPECT_EQ(Store.NeedCalls, 0);
  Integer Done = 0;
  M->OnBatchesProcessed = TNotifyEvent([&](TObject*) { ++Done; });
  View.ProcessBatches();
  // The repeated request for "A" on 11 adds nothing, and 13 stands alone because day 12 was asked
  // for under "A1" only. Days are ordered as numbers; as text, 100000 would come before 99999.
  EXPECT_EQ(Store.Batches, (std::vector<String>{"A 10..11", "A 13..13", "A1 12..12", "B 10..10",
                                                "B 99999..100000"}));
  EXPECT_EQ(Done, 1);
  M->ProcessBatches();  // an empty queue raises nothing
  EXPECT_EQ(Done, 1);
}

// "οσ" and "ος" (final sigma) sort as equal but are two schedule names:
// each is loaded, in one batch per name rather than one per day.
TEST_F(ScheduleCacheTest, NamesThatSortAlikeAreLoadedApartInOneBatchEach) {
  const String Sigma = "\u03bf\u03c3", Final = "\u03bf\u03c2";
  // The test depends on this: if the comparison told the names apart, the batches could not get
  // mixed up.
  ASSERT_EQ(AnsiCompareText(Sigma, Final), 0);
  M->SetSchedLoadMode(slmBatch);
  // The names alternate within each day, so a queue ordered by comparison alone could interleave
  // them and split each name into one batch per day.
  for (TDateTime D : {10, 11})
    for (const String& N : {Sigma, Final}) View.RetrieveSchedule(N, D);
  EXPECT_EQ(M->ScheduleCount(), 4);
  View.ProcessBatches();
  EXPECT_EQ(Store.Batches, (std::vector<String>{Sigma + " 10..11", Final + " 10..11"}));
}

TEST_F(ScheduleCacheTest, QueuedScheduleFreedBeforeProcessingIsNotLoadedAndAFailedBatchIsOfferedAgain) {
  M->Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctBuffer);
  // With room for no unheld schedule, a release frees it immediately.
  M->Cache()->SetBufferCount(0);
  M->SetSchedLoadMode(slmBatch);
  View.RetrieveSchedule("Gone", Day10);
  View.ReleaseSchedule("Gone", Day10);  // freed at once while still queued
  EXPECT_EQ(M->BatchCount(), 0);
  Store.Add("x1", "X", Day10 + 0.4, Day10 + 0.5);
  TKxTFSched* X = View.RetrieveSchedule("X", Day10);
  View.RetrieveSchedule("Y", Day10);
  // Keeps the store's own handler, so the wrapper below can pass calls on. It throws before doing
  // so, which is why the failed attempt leaves no entry in Store.Batches.
  auto Load = M->OnLoadBatch;
  bool Offline = true;
  M->OnLoadBatch = TKxTFLoadBatchEvent(
      [&](TObject* S, const String& N, TDateTime F, TDateTime T) {
        if (N == "X" && Offline) throw Exception("store offline");
        Load(S, N, F, T);
      });
  EXPECT_THROW(View.ProcessBatches(), Exception);
  // The loading state must be cleared even when the handler throws.
  EXPECT_FALSE(M->LoadingAppts());
  EXPECT_EQ(M->BatchCount(), 2);  // the failed batch is back, before the one not reached
  EXPECT_EQ(X->ApptCount(), 0);
  Offline = false;
  M->SetSchedLoadMode(slmOnDemand);  // the pending batches go first
  EXPECT_EQ(Store.Batches, (std::vector<String>{"X 45010..45010", "Y 45010..45010"}));
  EXPECT_EQ(M->BatchCount(), 0);
  EXPECT_EQ(X->ApptCount(), 1);
}

TEST(DateListTest, DaysStayInDateOrderAcrossDigitCountsAndDropTheTime) {
  TKxTFDateList L;
  Integer Changes = 0;
  L.OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  L.Add(100000.75);
  L.Add(99999);
  L.Add(5000.5);
  // The time is dropped, so this is day 99999 again: its existing index 1 is returned and the
  // count stays at 3. OnChange fires all the same, which makes four changes for three days.
  EXPECT_EQ(L.Add(99999.2), 1);
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L.GetDate(0), 5000);
  EXPECT_EQ(L.GetDate(1), 99999);
  EXPECT_EQ(L.GetDate(2), 100000);
  EXPECT_EQ(L.IndexOf(100000.1), 2);
  EXPECT_EQ(L.IndexOf(7), -1);
  EXPECT_EQ(Changes, 4);
}

TEST(ViewBaseTest, ViewsWithoutAManagerRaiseAndAViewRefreshesOnlyOnChange) {
  RecordingView V(nullptr);
  EXPECT_EQ(V.GetDateFormat(), "ddddd");
  EXPECT_EQ(V.GetTimeFormat(), "t");
  EXPECT_THROW(V.RetrieveSchedule("R", 1), EKxTFScheduleManagerError);
  V.ReleaseSchedule("R", 1);  // not held: nothing
  EXPECT_THROW(V.NotifyManager(nullptr, &V, sncConnectControl), EKxTFScheduleManagerError);

  TKxTFScheduleManager M(nullptr);
  V.SetScheduleManager(&M);
  EXPECT_EQ(M.ConControlCount(), 1);
  TKxTFSched* S = V.RetrieveSchedule("R", 1);
  Integer Before = V.Refreshes;
  TKxTFAppt* A = M.dbNewAppt("a");
  // Day 1 from 6:00 to 12:00, given as day numbers and fractions of a day.
  A->SetStartEnd(1, 0.25, 1, 0.5);
  A->AddSchedule("r");
  EXPECT_GT(V.Refreshes, Before);
  Before = V.Refreshes;
  S->SetSchedDisplayName("Room");
  S->SetSchedDisplayName("Room");
  // The second call sets the name already there and causes no refresh.
  EXPECT_EQ(V.Refreshes, Before + 1);
  M.StateImageMap()->BeginUpdate();
  M.StateImageMap()->SetImage(spShared, 3);
  M.StateImageMap()->SetImage(spModified, -5);
  // Any negative image index given here, such as -5, reads back as -1, no image.
  EXPECT_EQ(M.StateImageMap()->GetImage(spModified), -1);
  M.StateImageMap()->EndUpdate();
  // One refresh came from the name, and one from the whole update block, however many images
  // changed in it.
  EXPECT_EQ(V.Refreshes, Before + 2);
  V.SetScheduleManager(nullptr);
  EXPECT_EQ(M.ConControlCount(), 0);
  // Leaving the manager gave up the view's hold without an explicit release. The schedule itself
  // still exists, now in the cache's care.
  EXPECT_TRUE(S->Cached());
}

}  // namespace

namespace {

// Makes the inherited drag and mouse methods public, so the test can call them directly without
// real input.
class DraggingView : public RecordingView {
 public:
  using RecordingView::RecordingView;
  using RecordingView::DoEndDrag;
  using RecordingView::DoStartDrag;
  using RecordingView::MouseDown;
};

TEST(ViewBaseTest, ADragCarriesTheSourceAndTheShiftOfThePressUntilItEnds) {
  DraggingView V(nullptr);
  V.MouseDown(mbLeft, TShiftState{ssShift, ssLeft}, 3, 4);
  TDragObject* Obj = nullptr;
  V.DoStartDrag(Obj);
  ASSERT_NE(V.DragInfo(), nullptr);
  EXPECT_EQ(V.DragInfo()->SourceControl, &V);
  EXPECT_TRUE(V.DragInfo()->Shift.Contains(ssShift));
  V.DoEndDrag(nullptr, 0, 0);
  EXPECT_EQ(V.DragInfo(), nullptr);
}

}  // namespace

namespace {

TEST(PublishedTest, ManagerPublishesItsEventsAndFreshObjectsHoldTheirDefaults) {
  TKxTFScheduleManager M(nullptr);
  std::set<String> Names;
  // One set collects the names from all three objects, since the list checked below mixes
  // properties of the manager, its cache and its image map.
  for (TPersistent* Obj : std::initializer_list<TPersistent*>{&M, M.Cache(), M.StateImageMap()})
    for (PPropInfo P : GetPropList(Obj->ClassType())) {
      Names.insert(P->Name);
      // Properties declared without a default have nothing to compare and are skipped.
      if (P->Default != NoDefault) { EXPECT_EQ(GetOrdProp(Obj, P), P->Default) << P->Name; }
    }
  for (const char* N : {"OnNeedAppts", "OnPostApptQuery", "OnLoadBatch", "OnBatchesProcessed",
                        "SchedLoadMode", "Cache", "StateImageMap", "TimedDelay", "Modified"})
    EXPECT_TRUE(Names.count(N)) << N;
  EXPECT_EQ(GetOrdProp(M.StateImageMap(), "Shared"), -1);
}

}  // namespace

namespace {

TEST(PublishedTest, ImageListsFreedUnderTheManagerAreDroppedAndTheViewsRepaint) {
  TKxTFScheduleManager M(nullptr);
  RecordingView V(nullptr);
  V.SetScheduleManager(&M);
  auto* States = new TCustomImageList(nullptr);
  M.SetStateImages(States);
  // The same list fills both slots, so a single delete has to clear both references.
  M.SetCustomImages(States);
  Integer Before = V.Refreshes;
  delete States;
  EXPECT_EQ(M.GetStateImages(), nullptr);
  EXPECT_EQ(M.GetCustomImages(), nullptr);
  EXPECT_GT(V.Refreshes, Before);
}

}  // namespace
