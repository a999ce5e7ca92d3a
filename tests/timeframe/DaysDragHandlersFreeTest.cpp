// Handlers that free the day view or the dragged appointment in the middle
// of a drag: the start-end hint's OnShowHint, OnDragOver, OnMouseMove of the
// move the auto-scroll replays, OnSizeAppt, OnDropAppt and the header drag
// events. The view stops where it stands; the user's next moves and the
// release go on without touching what is gone, and nothing half done
// reaches the store.
#include <gtest/gtest.h>

#include <functional>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysDragFreeTest : public DaysFixture {
 protected:
  void SetUp() override { Lay(); }
  // The appointment "a" (09:00-10:00) in one column, shown from 08:00 and
  // selected, with the start-end hint on.
  void Lay() {
    V->SetBounds(0, 0, 500, 300);
    V->SetBorderStyle(bsNone);
    V->SetRowHeight(14);
    V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoShowApptHints});
    Form->Show();
    Pump();
    Store.Table->First();
    while (!Store.Table->Eof()) Store.Table->Delete();
    Appt("a", 9, 0, 10, 0);
    Column();
    V->TimeToTop(Hm(8));
    V->SetSelAppt(Find("a"));
  }
  static void Pump() { Application->ProcessMessages(); }
  TPoint Scr(TPoint P) { return V->ClientToScreen(P); }
  TPoint Cell(TDateTime Time) {
    const TRect R = V->CellRect(0, V->TimeToRow(Time));
    return Scr(TPoint(R.Left + RectWidth(R) / 2, R.Top + 4));
  }
  TPoint Handle(bool Top) {
    const TRect R = Top ? V->GetTopGrabHandleRect(0, Find("a")) : V->GetBottomGrabHandleRect(0, Find("a"));
    return Scr(TPoint(R.Left + 8, (R.Top + R.Bottom) / 2));
  }
  TPoint BelowData() {
    const TRect D = V->GetDataAreaRect();
    return Scr(TPoint(D.Left + 20, D.Bottom + 6));
  }
  // What a handler frees: the view (its form closes) or the appointment.
  void FreeIt(bool View) {
    if (View)
      Form.reset();
    else if (TKxTFAppt* A = Find("a"))
      delete A;
  }
  TDateTime StoredEnd() { return StrToFloat(Store.Field("a", "EndAt")); }
};

enum TDragFreeWork { dfSize, dfMove, dfSizeScroll, dfSelectScroll, dfSizeHeader };
enum TDragFreeBy { dfShowHint, dfDragOver, dfMouseMove, dfSizeAppt, dfDropAppt, dfSizeCol };

TEST_F(DaysDragFreeTest, AHandlerFreeingTheViewOrTheAppointmentMidDragStopsTheDrag) {
  struct {
    const char* Name;
    TDragFreeWork Work;
    TDragFreeBy By;
    bool View;
    bool AtRelease;  // armed for the release only (else for the moves)
  } Cases[] = {
      {"sizing, the start-end hint of the release frees the view", dfSize, dfShowHint, true, true},
      {"sizing, the start-end hint of the release frees the appointment", dfSize, dfShowHint, false,
       true},
      {"sizing, the start-end hint of a move frees the view", dfSize, dfShowHint, true, false},
      {"sizing, OnSizeAppt frees the view", dfSize, dfSizeAppt, true, true},
      {"sizing, OnSizeAppt frees the appointment", dfSize, dfSizeAppt, false, true},
      {"moving, the start-end hint frees the view", dfMove, dfShowHint, true, false},
      {"moving, the start-end hint frees the appointment", dfMove, dfShowHint, false, false},
      {"moving, OnDragOver frees the view", dfMove, dfDragOver, true, false},
      {"moving, OnDragOver frees the appointment", dfMove, dfDragOver, false, false},
      {"moving, OnDropAppt frees the view", dfMove, dfDropAppt, true, true},
      {"moving, OnDropAppt frees the appointment", dfMove, dfDropAppt, false, true},
      {"auto-scrolled sizing, the start-end hint frees the view", dfSizeScroll, dfShowHint, true,
       false},
      {"auto-scrolled sizing, the start-end hint frees the appointment", dfSizeScroll, dfShowHint,
       false, false},
      {"auto-scrolled selection, the selection hint frees the view", dfSelectScroll, dfShowHint,
       true, false},
      {"auto-scrolled selection, the replayed OnMouseMove frees the view", dfSelectScroll,
       dfMouseMove, true, false},
      {"column sizing, OnSizeCol frees the view", dfSizeHeader, dfSizeCol, true, true},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!Form) {
      Build();
      Lay();
    }
    if (C.Work == dfSelectScroll) {
      V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoShowSelHint});
      V->SetSelAppt(nullptr);
    }
    // Armed once the drag runs, so that it fires mid-drag, once.
    bool Armed = false, Fired = false;
    auto Free = [this, &C, &Armed, &Fired] {
      if (!Armed || Fired) return;
      Fired = true;
      FreeIt(C.View);
    };
    switch (C.By) {
      case dfShowHint:
        V->SetOnShowHint([Free](TObject*, TKxTFHintType T, TObject*, TRect&, String&) {
          if (T == shtStartEnd) Free();
        });
        break;
      case dfDragOver:
        V->OnDragOver = TDragOverEvent([Free](TObject*, TObject*, Integer, Integer, TDragState S, bool& A) {
          A = true;
          if (S == dsDragMove) Free();
        });
        break;
      case dfMouseMove:
        V->OnMouseMove = TMouseMoveEvent([Free](TObject*, TShiftState, Integer, Integer) { Free(); });
        break;
      case dfSizeAppt:
        V->OnSizeAppt = [Free](TObject*, TKxTFAppt*, TDateTime&, bool&) { Free(); };
        break;
      case dfDropAppt:
        V->OnDropAppt = [Free](TKxTFAppt*, const String&, TDateTime, TDateTime, TDateTime, TDateTime,
                               bool, bool&) { Free(); };
        break;
      case dfSizeCol:
        V->OnSizeCol = [Free](TObject*, Integer, Integer&, bool&) { Free(); };
        break;
    }
    const bool Scrolls = C.Work == dfSizeScroll || C.Work == dfSelectScroll;
    // Pressed at From, moved over Mid and To, released at Last: each on
    // another row (or, for the header, another x) than the one before.
    TPoint From, Mid = Cell(Hm(11)), To = Cell(Hm(12)), Last = Cell(Hm(13));
    if (C.Work == dfSize || C.Work == dfSizeScroll)
      From = Handle(false);
    else if (C.Work == dfMove)
      From = Handle(true);
    else if (C.Work == dfSelectScroll)
      From = Cell(Hm(10));
    else {
      const TRect H = V->CellRect(0, -1);
      From = Scr(TPoint(H.Right - 2, (H.Top + H.Bottom) / 2));
      Mid = TPoint(From.X + 20, From.Y);
      To = TPoint(From.X + 40, From.Y);
      Last = TPoint(From.X + 60, From.Y);
    }
    SimulateClick(Scr(TPoint(2, 2)), TSimButton::Right);  // no double click with the last press
    Pump();
    SimulateMouseDown(From);
    Pump();
    SimulateMouseMove(TPoint(From.X + 1, From.Y + 6));
    Pump();
    SimulateMouseMove(Mid);
    Pump();
    ASSERT_TRUE(Form);
    if (C.Work == dfSelectScroll) {
      ASSERT_TRUE(V->AutoScrolling());
    } else {
      ASSERT_NE(V->State(), agsNormal);
    }
    Armed = !Scrolls && !C.AtRelease;
    if (Scrolls) {
      Last = To = BelowData();
      SimulateMouseMove(To);
      Pump();
      ASSERT_TRUE(Form);
      ASSERT_EQ(V->AutoScrollDir(), asdDown);
      Armed = true;
      for (int I = 0; I < 4 && Form; ++I) Clock.Advance(60);
    } else {
      SimulateMouseMove(To);
      Pump();
    }
    if (C.AtRelease) {
      ASSERT_TRUE(Form);
      Armed = true;
    }
    // The user carries on as if nothing had happened.
    SimulateMouseMove(Last);
    Pump();
    SimulateMouseUp(Last);
    Pump();
    EXPECT_TRUE(Fired);
    if (C.View) {
      EXPECT_EQ(Form, nullptr);
    } else {
      ASSERT_TRUE(Form);
      EXPECT_EQ(Find("a"), nullptr);
      EXPECT_EQ(V->State(), agsNormal);
      EXPECT_TRUE(V->DragOutline().empty());
      for (int I = 0; I < 3; ++I) Clock.Advance(60);  // a timer left running finds nothing
    }
    // What was freed mid-drag never reached the store.
    EXPECT_NEAR(StoredEnd(), DayA + Hm(10), 1e-6);
    Form.reset();
  }
}

}  // namespace
