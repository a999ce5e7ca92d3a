// The manager's protocol where it protects the caller: update blocks that
// nest, schedules nobody holds, persistent schedules under every cache type,
// the cache settings copied onto a stopped cache, forwarding to nil targets
// and the designer told of a change.
#include "TimeframeTestSupport.h"

using namespace tftest;

namespace {

constexpr TDateTime Day = 45010;

class ScheduleProtocolTest : public ::testing::Test {
 protected:
  ScheduleProtocolTest() : Clock(At(2023, 3, 28, 9)) {
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    View.SetScheduleManager(M.get());
  }
  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  RecordingClient View{nullptr};
};

TEST_F(ScheduleProtocolTest, NestedUpdateBlocksPostOnceWhenTheOutermostEnds) {
  Store.Add("a", "R", Day + 0.4, Day + 0.45, "before");
  View.RetrieveSchedule("R", Day);
  TKxTFAppt* A = M->FindAppt("a");
  Integer Posts = 0;
  M->OnPostApptQuery = TKxTFPostApptQueryEvent([&](TObject*, TKxTFAppt*, bool&) { ++Posts; });
  A->BeginUpdate();
  A->BeginUpdate();
  A->SetDescription("inner");
  A->EndUpdate();  // the inner block: nothing is posted yet
  EXPECT_EQ(Posts, 0);
  EXPECT_EQ(Store.Field("a", "Descr"), "before");
  A->SetColor(clRed);
  A->EndUpdate();
  EXPECT_EQ(Posts, 1);
  EXPECT_EQ(Store.Field("a", "Descr"), "inner");
  A->EndUpdate();  // unbalanced: nothing more
  EXPECT_EQ(Posts, 1);

  // A post inside a block ends every open block, as before.
  A->BeginUpdate();
  A->BeginUpdate();
  A->SetDescription("posted");
  A->Post();
  EXPECT_EQ(Store.Field("a", "Descr"), "posted");
  A->SetDescription("after");  // no block left: posts at once
  EXPECT_EQ(Store.Field("a", "Descr"), "after");
}

// Schedules made for nobody and persistent ones, under each cache type.
TEST_F(ScheduleProtocolTest, CachesFreeUnheldSchedulesButSparePersistentOnes) {
  struct Case {
    TKxTFScheduleManagerCacheType Type;
    const char* Name;
  };
  const Case Cases[] = {{TKxTFScheduleManagerCacheType::ctTimed, "timed"},
                        {TKxTFScheduleManagerCacheType::ctBuffer, "buffer"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKxTFScheduleManager N(nullptr);
    N.Cache()->SetTimedDelay(1000);
    N.Cache()->SetBufferCount(0);
    N.Cache()->SetCacheType(C.Type);
    RecordingClient V(nullptr);
    V.SetScheduleManager(&N);
    TKxTFSched* Kept = V.RetrieveSchedule("Kept", Day);
    Kept->Persistent = true;
    V.RetrieveSchedule("Gone", Day);
    V.ReleaseSchedules();
    N.RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "Nobody", Day);
    Clock.Advance(2000);
    N.Flush(false);
    EXPECT_EQ(N.FindSchedule("Kept", Day), Kept);
    EXPECT_EQ(N.FindSchedule("Gone", Day), nullptr);
    EXPECT_EQ(N.FindSchedule("Nobody", Day), nullptr);
    EXPECT_EQ(N.ScheduleCount(), 1);
  }
}

TEST_F(ScheduleProtocolTest, CopyingTimedSettingsOntoAStoppedCacheStartsItsTimer) {
  M->Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
  ASSERT_FALSE(M->Cache()->Timer()->GetEnabled());
  TKxTFScheduleManagerCache Timed(nullptr);
  Timed.SetTimedDelay(500);
  M->SetCache(&Timed);
  EXPECT_EQ(M->Cache()->GetCacheType(), TKxTFScheduleManagerCacheType::ctTimed);
  View.RetrieveSchedule("R", Day);
  View.ReleaseSchedules();
  Clock.Advance(600);
  Clock.Advance(600);
  EXPECT_EQ(M->ScheduleCount(), 0);  // the timer ran and freed it

  TKxTFScheduleManagerCache Buffer(nullptr);
  Buffer.SetCacheType(TKxTFScheduleManagerCacheType::ctBuffer);
  M->SetCache(&Buffer);
  EXPECT_FALSE(M->Cache()->Timer()->GetEnabled());
}

TEST_F(ScheduleProtocolTest, ForwardingToANilTargetRaisesAndOtherwisePassesTheCodeOn) {
  Store.Add("a", "R", Day + 0.4, Day + 0.45);
  TKxTFSched* S = View.RetrieveSchedule("R", Day);
  TKxTFAppt* A = M->FindAppt("a");
  ASSERT_EQ(S->ApptCount(), 1);
  EXPECT_THROW(A->NotifyManager(nullptr, A, sncLoadAppt), EKxTFScheduleManagerError);
  EXPECT_THROW(A->NotifySchedule(nullptr, A, sncDisconnectAppt), EKxTFScheduleManagerError);
  EXPECT_THROW(S->NotifyManager(nullptr, S, sncDestroySchedule), EKxTFScheduleManagerError);
  EXPECT_THROW(S->NotifyAppt(nullptr, S, sncDisconnectAppt), EKxTFScheduleManagerError);
  EXPECT_EQ(S->ApptCount(), 1);  // nothing happened on the way
  S->NotifyAppt(A, S, sncDisconnectAppt);
  EXPECT_EQ(S->ApptCount(), 0);
  EXPECT_EQ(A->ConnectionCount(), 0);
  A->NotifySchedule(S, A, sncConnectAppt);
  EXPECT_EQ(S->ApptByID("A"), A);
}

class CountingDesigner : public IDesignerHook {
 public:
  bool IsDesignMsg(TControl*, TMessage&) override { return false; }
  void Modified() override {
    ++Changes;
    if (Fail) throw Exception("designer gone");
  }
  Integer Changes = 0;
  bool Fail = false;
};

TEST_F(ScheduleProtocolTest, AComponentTellsItsFormsDesignerOnlyWhileDesigned) {
  TForm* F = new TForm(nullptr);
  CountingDesigner D;
  F->SetDesigner(&D);
  auto* C = new RecordingClient(F);
  C->UpdateDesigner();
  EXPECT_EQ(D.Changes, 0);  // running, not designed
  C->SetDesigning(true);
  C->UpdateDesigner();
  EXPECT_EQ(D.Changes, 1);
  D.Fail = true;
  EXPECT_NO_THROW(C->UpdateDesigner());
  EXPECT_EQ(D.Changes, 2);
  F->SetDesigner(nullptr);
  delete F;
}

}  // namespace

namespace {

TEST_F(ScheduleProtocolTest, AnAppointmentKeepsItsOwnCopyOfAGlyph) {
  TKxTFAppt* A = M->dbNewAppt("g");
  EXPECT_EQ(A->GetGlyph()->Width(), 0);  // empty until set
  TPicture P;
  P.Bitmap()->SetSize(12, 7);
  A->SetGlyph(&P);
  P.Bitmap()->SetSize(3, 3);  // the source changes later: the copy stays
  EXPECT_EQ(A->GetGlyph()->Width(), 12);
  EXPECT_EQ(A->GetGlyph()->Height(), 7);
}

}  // namespace
