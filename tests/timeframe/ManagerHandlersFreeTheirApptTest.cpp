// Handlers of the manager's data events that free, reload or delete the
// appointment they are handed, handlers that raise, and the view and lists
// that hold on to appointments and positions.
#include <functional>

#include "DaysTestSupport.h"

using namespace tftest;

namespace {

// Each test starts with a manager bound to a store, and with appointment "a" on Ann's schedule for
// Day10 already loaded by View, so "a" can be found in the manager and in the store at once.
class HandlerFreesApptTest : public ::testing::Test {
 protected:
  HandlerFreesApptTest() : Clock(At(2023, 3, 25, 9)) {
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    Store.Add("a", "Ann", Day10 + 0.4, Day10 + 0.45, "first");
    View.SetScheduleManager(M.get());
    Ann = View.RetrieveSchedule("Ann", Day10);
  }
  // Writes the record as the store does, then empties the manager (the
  // application reloading everything from its store).
  void ReloadOnPost() {
    // Save is a copy of the handler that Store.Bind installed, so the bind must come before this
    // call. The wrapper runs Save first because dbDeleteAllAppt frees A, and A may not be read
    // after that.
    auto Save = M->OnPostAppt;
    M->OnPostAppt = TKxTFApptEvent([this, Save](TObject* S, TKxTFAppt* A) {
      ++Posts;
      Save(S, A);
      M->dbDeleteAllAppt();
    });
  }
  // Members are destroyed in reverse order: View lets go first, then the manager is freed while
  // the store it is bound to and the clock still exist. Keep this order when adding members.
  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  RecordingClient View{nullptr};
  TKxTFSched* Ann = nullptr;
  Integer Posts = 0;
};

// Every change that posts, with a post handler that frees the appointment:
// the change is stored and nothing touches the freed appointment afterwards.
TEST_F(HandlerFreesApptTest, APostHandlerThatReloadsStopsEveryChangeThatPosted) {
  // Change is a plain function pointer, so the lambdas cannot capture. Field and Stored give the
  // record's field to read back and the value it must hold once the appointment itself is gone.
  struct {
    const char* Name;
    void (*Change)(TKxTFAppt*);
    const char* Field;
    const char* Stored;
  } Cases[] = {
      {"description", [](TKxTFAppt* A) { A->SetDescription("second"); }, "Descr", "second"},
      {"schedule added", [](TKxTFAppt* A) { A->AddSchedule("Bob"); }, "Names", "Ann|Bob"},
      {"schedule removed", [](TKxTFAppt* A) { A->RemoveSchedule("Ann"); }, "Names", ""},
      {"schedules assigned", [](TKxTFAppt* A) { A->AssignSchedules({"Cy"}); }, "Names", "Cy"},
      {"schedules cleared", [](TKxTFAppt* A) { A->ClearSchedules(); }, "Names", ""},
      {"update block", [](TKxTFAppt* A) {
         // This case needs the post to wait for EndUpdate. If SetDescription posted at once, the
         // handler would free A and EndUpdate would be called on a freed object.
         A->BeginUpdate();
         A->SetDescription("third");
         A->EndUpdate();
       }, "Descr", "third"},
      {"picture", [](TKxTFAppt* A) { A->ImageMap()->Add("bell", 2); }, "Descr", "first"},
      {"copied", [](TKxTFAppt* A) {
         A->Assign(A->ScheduleManager()->dbNewAppt(""));
       }, "Names", "Ann"},
  };
  ReloadOnPost();
  Integer Day = 1;
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The reload empties the manager, so each case gets its own record and day: the first is "c1"
    // on Day10 + 1, the second "c2" on Day10 + 2. Day is incremented in the RetrieveSchedule
    // argument, after the ID and times have used it.
    const String ID = "c" + IntToStr(Day);
    Store.Add(ID, "Ann", Day10 + Day + 0.4, Day10 + Day + 0.45, "first");
    View.RetrieveSchedule("Ann", Day10 + Day++);
    TKxTFAppt* A = M->FindAppt(ID);
    ASSERT_NE(A, nullptr);
    Posts = 0;
    // A dangles once the change has posted, so the checks below look the appointment up by ID in
    // the manager and in the store and never go through A.
    C.Change(A);
    EXPECT_GE(Posts, 1);
    EXPECT_EQ(M->FindAppt(ID), nullptr);
    EXPECT_EQ(Store.Field(ID, C.Field), C.Stored);
  }
}

// The handlers of a post, a delete and a description written may free the
// appointment (a reload) or the manager.
TEST_F(HandlerFreesApptTest, PostDeleteAndDescriptionHandlersMayFreeTheAppointmentOrTheManager) {
  enum TEvent { Query, Post, Delete, SetDesc };
  // Four events, each with two endings: FreeManager false empties the manager and leaves it alive,
  // true destroys it while its own event is running.
  struct {
    const char* Name;
    TEvent Event;
    bool FreeManager;
  } Cases[] = {{"query reloads", Query, false},       {"post reloads", Post, false},
               {"delete reloads", Delete, false},     {"description reloads", SetDesc, false},
               {"query frees the manager", Query, true}, {"post frees the manager", Post, true},
               {"delete frees the manager", Delete, true},
               {"description frees the manager", SetDesc, true}};
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The handler may destroy the manager, so each case builds its own and leaves the fixture's M
    // alone.
    auto Own = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*Own);
    RecordingClient Client(nullptr);
    Client.SetScheduleManager(Own.get());
    Client.RetrieveSchedule("Ann", Day10);
    // The query and post cases edit nothing, so this setting is what makes PostAppts raise their
    // events for an unmodified appointment.
    Own->AlwaysPost = true;
    bool Called = false;
    auto Free = [&] {
      Called = true;
      if (C.FreeManager)
        Own.reset();
      else
        Own->dbDeleteAllAppt();
    };
    // The post and delete handlers replace those the store installed, so the record "a" survives
    // each case and the next manager can load it again.
    switch (C.Event) {
      case Query:
        Own->OnPostApptQuery =
            TKxTFPostApptQueryEvent([&](TObject*, TKxTFAppt*, bool&) { Free(); });
        break;
      case Post: Own->OnPostAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { Free(); }); break;
      case Delete: Own->OnDeleteAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { Free(); }); break;
      case SetDesc:
        Own->OnSetApptDescription = TKxTFApptDescEvent([&](TObject*, TKxTFAppt*, String&) { Free(); });
        break;
    }
    TKxTFAppt* A = Own->FindAppt("a");
    ASSERT_NE(A, nullptr);
    if (C.Event == Delete)
      Own->dbDeleteAppt(A);
    else if (C.Event == SetDesc)
      A->SetDescription("changed");
    else
      Own->PostAppts();
    EXPECT_TRUE(Called);
    // Own is null exactly when the handler reset it. A is freed on both paths and is not used
    // again.
    if (Own) {
      EXPECT_EQ(Own->ApptCount(), 0);
    } else {
      // The manager's destruction must clear the client's pointer, or the client would keep
      // pointing at freed memory.
      EXPECT_EQ(Client.GetScheduleManager(), nullptr);
    }
    Client.SetScheduleManager(nullptr);
  }
}

TEST_F(HandlerFreesApptTest, AFlushHandlerThatReloadsIsNotFreedTwice) {
  Store.Add("b", "Bob", Day10 + 0.5, Day10 + 0.55);
  View.RetrieveSchedule("Bob", Day10);
  View.ReleaseSchedules();
  Integer Offered = 0;
  // Four objects could be offered: two schedules and two appointments. The handler frees both
  // appointments when it is offered the first, so the flush must neither free that one again nor
  // go on to the second, and the count stops at 2 + 1 = 3.
  M->OnFlush = TKxTFFlushEvent([&](TObject*, TObject* Obj, bool&) {
    ++Offered;
    if (dynamic_cast<TKxTFAppt*>(Obj)) M->dbDeleteAllAppt();
  });
  M->Flush(true);
  EXPECT_EQ(M->ApptCount(), 0);
  EXPECT_EQ(M->ScheduleCount(), 0);
  EXPECT_EQ(Offered, 3);  // two schedules, then the first appointment
}

// Refresh handlers that reload (free) the appointments while the manager
// reconciles them: the reconcile skips what is gone, and the views repaint.
TEST_F(HandlerFreesApptTest, RefreshHandlersThatReloadLeaveTheReconcileNothingFreed) {
  M->SetRefreshAutoReconcile(true);
  struct {
    const char* Name;
    void (*Refresh)(TKxTFScheduleManager*, TKxTFSched*);
  } Cases[] = {
      {"appointment", [](TKxTFScheduleManager* M, TKxTFSched*) { M->dbRefreshAppt(M->FindAppt("a")); }},
      {"schedule", [](TKxTFScheduleManager* M, TKxTFSched* S) { M->dbRefreshSched(S); }},
      {"all", [](TKxTFScheduleManager* M, TKxTFSched*) { M->dbRefreshAll(); }},
      {"every one", [](TKxTFScheduleManager* M, TKxTFSched*) { M->RefreshAppts(); }},
  };
  // The manager is empty after the delete, so RequestAppt builds a new "a" at a point where the
  // reconcile may still know the old one. Without SetRefreshed(true) the reconcile would drop the
  // new one as not refreshed, and the count of 1 below would fail.
  auto Reload = [this](TObject*) {
    M->dbDeleteAllAppt();
    bool New;
    TKxTFAppt* A = M->RequestAppt("a", New);
    A->SetStartEnd(Day10, 0.4, Day10, 0.45);
    A->AddSchedule("Ann");
    A->SetRefreshed(true);
  };
  M->OnRefreshAppt = TKxTFApptEvent([&](TObject* S, TKxTFAppt*) { Reload(S); });
  M->OnRefreshSched = TKxTFSchedEvent([&](TObject* S, TKxTFSched*) { Reload(S); });
  M->OnRefreshAll = TNotifyEvent([&](TObject* S) { Reload(S); });
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const Integer Before = View.Refreshes;
    // Ann is used in every case, which relies on dbDeleteAllAppt freeing appointments but not a
    // schedule that View still holds.
    C.Refresh(M.get(), Ann);
    EXPECT_FALSE(M->Refreshing());
    ASSERT_NE(M->FindAppt("a"), nullptr);
    EXPECT_EQ(Ann->ApptCount(), 1);  // the reloaded one, marked refreshed, stays
    EXPECT_GT(View.Refreshes, Before);
  }
}

// A handler that raises part-way: what was loaded before is shown.
TEST_F(HandlerFreesApptTest, ARaisingLoadOrRefreshHandlerStillRepaintsTheViews) {
  Store.Add("b", "Bob", Day10 + 0.5, Day10 + 0.55);
  auto Load = M->OnNeedAppts;
  // The store's load runs before the throw, so Bob's appointment is already in the manager when
  // the exception leaves. The loading flag must be reset on that path too, and the views
  // repainted.
  M->OnNeedAppts = TKxTFSchedEvent([&](TObject* S, TKxTFSched* Sc) {
    Load(S, Sc);
    throw Exception("store offline");
  });
  Integer Before = View.Refreshes;
  EXPECT_THROW(View.RetrieveSchedule("Bob", Day10), Exception);
  EXPECT_FALSE(M->LoadingAppts());
  EXPECT_GT(View.Refreshes, Before);

  M->OnRefreshAppt = TKxTFApptEvent([](TObject*, TKxTFAppt*) { throw Exception("lost"); });
  Before = View.Refreshes;
  EXPECT_THROW(M->dbRefreshAppt(M->FindAppt("a")), Exception);
  EXPECT_FALSE(M->Refreshing());
  EXPECT_GT(View.Refreshes, Before);

  M->SetSchedLoadMode(slmBatch);
  M->OnLoadBatch = TKxTFLoadBatchEvent(
      [](TObject*, const String&, TDateTime, TDateTime) { throw Exception("lost"); });
  // The raising OnNeedAppts is still installed, so this call gets through because batch mode
  // leaves the loading to ProcessBatches. Before is read afterwards so that a repaint caused by
  // the retrieve is not counted.
  View.RetrieveSchedule("Cy", Day10);
  Before = View.Refreshes;
  EXPECT_THROW(M->ProcessBatches(), Exception);
  EXPECT_FALSE(M->LoadingAppts());
  EXPECT_GT(View.Refreshes, Before);
}

TEST_F(HandlerFreesApptTest, PicturesPostTheAppointmentAndADeletedOneIsNotWrittenBack) {
  TKxTFAppt* A = M->FindAppt("a");
  // This handler counts and writes nothing to the store. Each picture change must post once by
  // itself and leave the appointment unmodified.
  M->OnPostAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt*) { ++Posts; });
  A->ImageMap()->Add("bell", 3);
  EXPECT_EQ(Posts, 1);
  EXPECT_FALSE(A->Modified());
  A->ImageMap()->Clear();
  EXPECT_EQ(Posts, 2);

  // Binding again puts the store's handlers back, so the delete reaches the record. A stays a
  // usable object after dbDeleteAppt, and three ways of writing it back are tried: an edit, an
  // explicit Post, and PostAppts with AlwaysPost set.
  Store.Bind(*M);
  M->dbDeleteAppt(A);
  EXPECT_EQ(Store.Field("a", "ID"), "<missing>");
  A->SetDescription("late edit");
  A->Post();
  M->AlwaysPost = true;
  M->PostAppts();
  EXPECT_EQ(Store.Field("a", "ID"), "<missing>");
}

// Positions outside a list raise the list's index error and change nothing.
TEST_F(HandlerFreesApptTest, BadPositionsOfTheDateListAndThePictureMapRaise) {
  TKxTFDateList Dates;
  Dates.Add(Day10);
  TKxTFCustomImageMap* Map = M->FindAppt("a")->ImageMap();
  Map->Add("bell", 1);
  // Both lists hold one entry, so 0 is the one valid position and 1 is already past the end. The
  // calls capture locals, hence std::function.
  struct {
    const char* Name;
    std::function<void()> Call;
  } Cases[] = {
      {"date delete missing", [&] { Dates.Delete(Dates.IndexOf(Day10 + 5)); }},
      {"date delete past", [&] { Dates.Delete(1); }},
      {"date read", [&] { Dates.GetDate(3); }},
      {"map delete missing", [&] { Map->Delete(Map->FindMapIndex("horn")); }},
      {"map read", [&] { Map->GetImage(1); }},
      {"map write", [&] { Map->SetImage(-1, 4); }},
      {"map name", [&] { Map->GetImageName(2); }},
      {"map move", [&] { Map->Move(0, 1); }},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_THROW(C.Call(), EListError);
  }
  // The failed calls must leave no trace: the picture still reads 1, although SetImage(-1, 4)
  // tried to write a 4.
  EXPECT_EQ(Dates.Count(), 1);
  ASSERT_EQ(Map->Count(), 1);
  EXPECT_EQ(Map->GetImage(0), 1);
}

// A date before 1899-12-30 keeps its day and time, as the host encodes it.
TEST_F(HandlerFreesApptTest, AnAppointmentBeforeTheDateEpochKeepsItsDayAndTimes) {
  // Before the epoch a TDateTime is negative, but its fraction still counts forward from midnight.
  // This day is -29, so 09:00 is -29.375; plain addition would give -28.625, which reads as 15:00
  // on December 2.
  const TDateTime Day = EncodeDate(1899, 12, 1);
  TKxTFAppt* A = M->dbNewAppt("old");
  A->SetStartEnd(Day, EncodeTime(9, 0, 0, 0), Day, EncodeTime(10, 30, 0, 0));
  A->AddSchedule("Ann");
  EXPECT_EQ(A->StartDateTime(), ComposeDateTime(Day, EncodeTime(9, 0, 0, 0)));
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", A->StartDateTime()), "1899-12-01 09:00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", A->EndDateTime()), "1899-12-01 10:30");
  // Through the store and back, with the manager freed in between.
  View.SetScheduleManager(nullptr);
  // The old manager and its appointments are freed by this assignment, so A and Ann dangle from
  // here on and B can come from nothing but the store.
  M = std::make_unique<TKxTFScheduleManager>(nullptr);
  Store.Bind(*M);
  View.SetScheduleManager(M.get());
  TKxTFSched* S = View.RetrieveSchedule("Ann", Day);
  ASSERT_EQ(S->ApptCount(), 1);
  TKxTFAppt* B = S->GetAppt(0);
  EXPECT_EQ(B->StartDate(), Day);
  // Splitting a stored date and time can round the fraction, so the times are compared within 1e-9
  // of a day, under a tenth of a millisecond.
  EXPECT_NEAR(B->StartTime(), EncodeTime(9, 0, 0, 0), 1e-9);
  EXPECT_NEAR(B->EndTime(), EncodeTime(10, 30, 0, 0), 1e-9);
}

class DaysHoldFreedApptTest : public DaysFixture {};

// The view's hint and in-place editor outlive the appointment they show.
TEST_F(DaysHoldFreedApptTest, TheHintForgetsAFreedAppointmentAndTheEditorWritesNoDeletedOne) {
  V->SetBounds(0, 0, 500, 300);
  V->SetBorderStyle(bsNone);
  Form->Show();
  Appt("a", 9, 0, 10, 0);
  Column();
  V->TimeToTop(Hm(8));
  V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoShowApptHints});
  String Seen;
  // Ref is read as an appointment, so a hint still holding the freed one would read freed memory
  // here. Seen stays empty if the view has forgotten it.
  V->SetOnShowHint([&](TObject*, TKxTFHintType, TObject* Ref, TRect&, String&) {
    if (Ref) Seen = static_cast<TKxTFAppt*>(Ref)->ID();
  });
  TRect R;
  ASSERT_TRUE(V->TryGetApptRect(0, Find("a"), R));
  // The point lies inside the appointment's rectangle, and ProcessMessages delivers the move so
  // that the hint's wait begins. The appointment must be freed before the clock advances, or the
  // hint would show normally.
  SimulateMouseMove(V->ClientToScreen(TPoint(R.Left + 12, R.Top + 6)));
  Application->ProcessMessages();
  M->dbDeleteAllAppt();  // freed while the hint waits to show it
  Clock.Advance(3000);
  EXPECT_EQ(Seen, "");
  EXPECT_FALSE(V->HintWindow()->Showing());

  TKxTFAppt* B = M->dbNewAppt("b");  // posted to the store as it is made
  B->SetStartEnd(DayA, Hm(11), DayA, Hm(12));
  B->AddSchedule("Room");
  // Without this check the final "<missing>" would also pass if "b" had never been stored.
  ASSERT_EQ(Store.Field("b", "ID"), "b");
  V->EditAppt(0, Find("b"));
  ASSERT_TRUE(V->Editor()->GetVisible());
  V->Editor()->SetText("Call back");
  // The delete falls between typing and finishing, so the editor holds unsaved text for a deleted
  // appointment. FinishEditAppt must drop that text, since writing it would bring the record back.
  M->dbDeleteAppt(Find("b"));
  V->FinishEditAppt();
  EXPECT_EQ(Store.Field("b", "ID"), "<missing>");
}

}  // namespace
