// Appointments dragged between a day view and a months view with the
// mouse, both ways, and dropped on a glance: the dates move by whole days,
// the times stay, and a drop elsewhere takes the appointment out of the
// schedule it was dragged from.
#include "GlanceTestSupport.h"
#include "KxTFDays.h"

using namespace tftest;

namespace {

// Moves appointments between a day view and a months view that share one manager, by simulated
// mouse drags or by calling DropAppt directly, and checks mainly what reached the store. Each test
// stores its appointment first, then adds the columns or schedule names that show it, and only
// then drags. The line viewer supplies the rectangle a press has to hit and lists the appointments
// of the cell it is set to.
class GlanceDropTest : public GlanceFixture {
 protected:
  void SetUp() override {
    Days = Make<TKxTFDays>(0, 0, 400, 500);
    Days->SetRowHeight(14);
    Days->SetScheduleManager(M.get());
    Months = Make<TKxTFMonths>(420, 0, 470, 420);
    Months->SetDisplayDate(GlanceMon);
    Months->SetScheduleManager(M.get());
    Viewer = new LineViewer(Form.get());
    Months->SetViewer(Viewer);
    Show();
  }
  // The months view shows the Room schedules (of appointments stored by then).
  void ShowRoom() { Months->GetSchedNames()->Add("Room"); }
  void Column(const String& Name, TDateTime Date) { Days->GetCols()->Add()->SetSchedule(Name, Date); }
  // A point on the row holding Time, centred across the column. Four pixels below the row's top
  // still lies inside the 14-pixel rows that SetUp asks for.
  TPoint DaysPt(Integer Col, TDateTime Time) {
    const TRect R = Days->CellRect(Col, Days->TimeToRow(Time));
    return TPoint(R.Left + RectWidth(R) / 2, R.Top + 4);
  }
  TDateTime Stored(const String& ID, const char* Field) {
    return StrToFloat(Store.Field(ID, Field));
  }
  // Equal to within half a second: a TDateTime counts days, and a day has 86400 seconds. Stored
  // values come back from text and times are fractions of a day, so an exact comparison could fail
  // on rounding.
  static bool Near(TDateTime A, TDateTime B) { return std::abs(A - B) < 0.5 / 86400; }
  TKxTFDays* Days;
  TKxTFMonths* Months;
  LineViewer* Viewer;
};

TEST_F(GlanceDropTest, FromTheDayViewToTheMonthsView) {
  Store.Add("a", "Room", GlanceMon + GlanceTime(9), GlanceMon + GlanceTime(10), "Review");
  Column("Room", GlanceMon);
  ShowRoom();
  M->RefreshConnections(nullptr);
  Days->GetCols()->Items(0)->RefreshMap();
  Days->SetTopRow(Days->TimeToRow(GlanceTime(8)));
  Days->SetSelAppt(M->FindAppt("a"));
  // The handle's rectangle is taken after the scrolling and the selection, since it is a position
  // on screen and has to match what the press will find.
  const TRect H = Days->GetTopGrabHandleRect(0, M->FindAppt("a"));
  TKxTFGlanceCell* Thu = Months->CellOfDate(GlanceMon + 3);
  ASSERT_NE(Thu, nullptr);
  Drag(Days, TPoint(H.Left + 8, (H.Top + H.Bottom) / 2), Months, BodyPt(Months, Thu));
  EXPECT_TRUE(Near(Stored("a", "StartAt"), GlanceMon + 3 + GlanceTime(9)));
  EXPECT_TRUE(Near(Stored("a", "EndAt"), GlanceMon + 3 + GlanceTime(10)));
  EXPECT_EQ(Store.Field("a", "Names"), "Room");
  // The months view lists it on its new day.
  Viewer->SetTo(Thu);
  ASSERT_EQ(Viewer->ApptCount(), 1);
  EXPECT_EQ(Viewer->GetAppt(0)->ID(), "a");
  // The day it came from must be empty now, which tells a move from a copy.
  Viewer->SetTo(Months->CellOfDate(GlanceMon));
  EXPECT_EQ(Viewer->ApptCount(), 0);
}

TEST_F(GlanceDropTest, FromTheMonthsViewToTheDayView) {
  // Shared by two schedules; dragged from the Room schedule of its day.
  Store.Add("b", "Room|Hall", GlanceMon + 1 + GlanceTime(9), GlanceMon + 1 + GlanceTime(10), "Call");
  // The target column differs from the source in both name and date, so the drop has to change
  // both: Room becomes Desk, and Tuesday becomes Wednesday.
  Column("Desk", GlanceMon + 2);
  ShowRoom();
  Days->SetTopRow(Days->TimeToRow(GlanceTime(8)));
  TKxTFGlanceCell* Tue = Months->CellOfDate(GlanceMon + 1);
  const TRect B = Viewer->CalcBoundsRect(Tue);
  Drag(Months, TPoint(B.Left + 10, B.Top + 4), Days, DaysPt(0, GlanceTime(14)));
  // Unlike a drop on the months view, this one also sets the time: the start goes from 9:00 to the
  // 14:00 row, and the one-hour length puts the end at 15:00.
  EXPECT_TRUE(Near(Stored("b", "StartAt"), GlanceMon + 2 + GlanceTime(14)));
  EXPECT_TRUE(Near(Stored("b", "EndAt"), GlanceMon + 2 + GlanceTime(15)));
  // Out of the schedule it came from, kept in its other one.
  EXPECT_EQ(Store.Field("b", "Names"), "Hall|Desk");
}

TEST_F(GlanceDropTest, ADragFromAGlanceCarriesItsSchedule) {
  Store.Add("c", "Room", GlanceMon + 1 + GlanceTime(9), GlanceMon + 1 + GlanceTime(10));
  ShowRoom();
  TKxTFGlanceCell* Tue = Months->CellOfDate(GlanceMon + 1);
  const TRect B = Viewer->CalcBoundsRect(Tue);
  TKxTFSched* Source = nullptr;
  TKxTFAppt* Dragged = nullptr;
  // Runs while the mouse is over the day view and notes what the drag carries. Setting A to false
  // refuses the drop, so the test looks at the drag alone.
  Days->OnDragOver = TDragOverEvent([&](TObject*, TObject* S, Integer, Integer, TDragState, bool& A) {
    if (auto* V = dynamic_cast<TKxTFControl*>(S))
      if (V->DragInfo()) {
        Source = V->DragInfo()->Schedule;
        Dragged = V->DragInfo()->Appt;
      }
    A = false;
  });
  Drag(Months, TPoint(B.Left + 10, B.Top + 4), Days, TPoint(100, 200));
  ASSERT_NE(Dragged, nullptr);
  EXPECT_EQ(Dragged->ID(), "c");
  ASSERT_NE(Source, nullptr);
  EXPECT_EQ(Source->SchedName(), "Room");
  EXPECT_EQ(Source->SchedDate(), GlanceMon + 1);
}

TEST_F(GlanceDropTest, ADropMovesWholeDaysUnlessTheHandlerSaysOtherwise) {
  Store.Add("d", "Room", GlanceMon + GlanceTime(9), GlanceMon + 2 + GlanceTime(17));
  ShowRoom();
  ASSERT_NE(M->FindAppt("d"), nullptr);
  // The cases build on each other, as all of them move the same stored appointment. The refused
  // drop therefore expects the dates left by the first one. In the last case the handler sets the
  // end equal to the start, yet 17:00 is expected: the handler decides the day, and the
  // appointment keeps its time.
  struct {
    const char* Name;
    std::function<void(TDateTime&, TDateTime&, bool&)> Handler;
    TDateTime WantStart, WantEnd;
  } Cases[] = {
      {"as dropped", nullptr, GlanceMon + 10 + GlanceTime(9), GlanceMon + 12 + GlanceTime(17)},
      {"refused", [](TDateTime&, TDateTime&, bool& C) { C = false; }, GlanceMon + 10 + GlanceTime(9),
       GlanceMon + 12 + GlanceTime(17)},
      {"changed", [](TDateTime& S, TDateTime& E, bool&) { E = S; }, GlanceMon + 4 + GlanceTime(9),
       GlanceMon + 4 + GlanceTime(17)},
  };
  // Matched to Cases by position through N, so a new case needs its target at the same index. Day
  // 20 belongs to the refused drop and must not show up in the store.
  const TDateTime Targets[] = {GlanceMon + 10, GlanceMon + 20, GlanceMon + 4};
  Integer N = 0;
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Months->OnDropAppt = TKxTFGlanceDropApptEvent(
        [&](TObject*, TKxTFAppt*, TDateTime& S, TDateTime& E, bool& Ok) {
          if (C.Handler) C.Handler(S, E, Ok);
        });
    TKxTFDragInfo Info;
    Info.Appt = M->FindAppt("d");
    Info.SourceControl = Days;
    const TPoint P = BodyPt(Months, Months->CellOfDate(Targets[N++]));
    Months->DropAppt(&Info, P.X, P.Y);
    EXPECT_TRUE(Near(Stored("d", "StartAt"), C.WantStart));
    EXPECT_TRUE(Near(Stored("d", "EndAt"), C.WantEnd));
  }
  // Nowhere to drop: nothing moves.
  TKxTFDragInfo Info;
  Info.Appt = M->FindAppt("d");
  Months->DropAppt(&Info, 5, 5);
  EXPECT_TRUE(Near(Stored("d", "StartAt"), GlanceMon + 4 + GlanceTime(9)));
}

}  // namespace
