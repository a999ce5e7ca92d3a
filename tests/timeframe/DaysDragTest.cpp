// Sizing appointments with the bottom grab handle and moving them with the
// top one: the result is posted through the manager into the store.
#include <gtest/gtest.h>

#include <functional>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

// Drives a day view with simulated mouse input, or with drag info built by hand, and checks the
// appointment in memory, the record in the store and the view's state. Each test fills the
// fixture's store and columns, and those working on appointment times scroll the rows they need
// into view before asking for any rectangle. Points are worked out in client coordinates and
// turned into screen coordinates for the mouse. Messages are pumped after each simulated step, so
// the view has handled one before the next arrives.
class DaysDragTest : public DaysFixture {
 protected:
  void SetUp() override {
    V->SetBounds(0, 0, 600, 500);
    V->SetBorderStyle(bsNone);
    V->SetRowHeight(14);
    Form->Show();
    Pump();
  }
  static void Pump() { Application->ProcessMessages(); }
  // Gives a point halfway across the column and 4 pixels below the top of the row holding Time,
  // well inside a 14-pixel row. The result depends on the current scroll position, so set the top
  // row first.
  TPoint Client(Integer Col, TDateTime Time) {
    const TRect R = V->CellRect(Col, V->TimeToRow(Time));
    return TPoint(R.Left + RectWidth(R) / 2, R.Top + 4);
  }
  void Drag(TPoint From, TPoint To) {
    // A right click first, so that two drags in a row are not a double click.
    SimulateClick(V->ClientToScreen(TPoint(2, 2)), TSimButton::Right);
    Pump();
    SimulateMouseDown(V->ClientToScreen(From));
    Pump();
    // A 3-pixel move comes before the long one, so the view sees the drag start near the pressed
    // point instead of one jump to the target.
    SimulateMouseMove(V->ClientToScreen(TPoint(From.X, From.Y + 3)));
    Pump();
    SimulateMouseMove(V->ClientToScreen(To));
    Pump();
    SimulateMouseUp(V->ClientToScreen(To));
    Pump();
  }
  // Looks only in column 0, and callers select the appointment first, since the handles belong to
  // the selection.
  TPoint Handle(const String& ID, bool Top) {
    const TRect R = Top ? V->GetTopGrabHandleRect(0, Find(ID)) : V->GetBottomGrabHandleRect(0, Find(ID));
    return TPoint(R.Left + 8, (R.Top + R.Bottom) / 2);
  }
  TDateTime StoredEnd(const String& ID) { return StrToFloat(Store.Field(ID, "EndAt")); }
  TDateTime StoredStart(const String& ID) { return StrToFloat(Store.Field(ID, "StartAt")); }
  // TDateTime counts in days, so 0.5 / 86400 is half a second: enough to absorb rounding in the
  // fractions and in the store's text, yet far less than a minute.
  static bool Near(TDateTime A, TDateTime B) { return std::abs(A - B) < 0.5 / 86400; }
};

TEST_F(DaysDragTest, TheBottomHandleSizesTheEndInItsOwnSchedule) {
  // The appointment runs from 9:20 to 10:05, so its end lies 5 minutes into a half-hour row.
  // Dropped on the 11:00 row it becomes 11:05, or 11:30 with snapping. Dropped on 9:00 it would be
  // 9:05, before the start, so 10:05 stays; with snapping it is 9:30, still after 9:20.
  struct {
    bool Snap;
    TDateTime DropAt, Want;
  } Cases[] = {
      {false, Hm(11), Hm(11, 5)},   // keeps the end's offset inside its row
      {true, Hm(11), Hm(11, 30)},   // snaps to the end of the row
      {false, Hm(9), Hm(10, 5)},    // an end before the start is refused
      {true, Hm(9), Hm(9, 30)},     // with snapping the start row is the shortest
  };
  // Whatever a mouse handler raises reaches the application's handler.
  std::vector<String> Raised;
  Application->OnException = [&](TObject*, Exception* E) { Raised.push_back(E->Message()); };
  Integer N = 0;
  for (auto& C : Cases) {
    const String ID = "s" + IntToStr(N++);
    // Every case has its own schedule name, so appointments left by earlier cases don't appear in
    // the single column built here.
    Appt(ID, 9, 20, 10, 5, "Room" + ID);
    V->GetCols()->Clear();
    Column("Room" + ID);
    V->SetTopRow(V->TimeToRow(Hm(8)));
    V->SetOptions(C.Snap ? V->GetOptions() + TKxTFDaysOptions{agoSnapSize}
                         : V->GetOptions() - TKxTFDaysOptions{agoSnapSize});
    V->SetSelAppt(Find(ID));
    EXPECT_NO_THROW(Drag(Handle(ID, false), Client(0, C.DropAt))) << ID;
    EXPECT_EQ(V->State(), agsNormal);
    EXPECT_TRUE(Near(Find(ID)->EndDateTime(), DayA + C.Want)) << ID << " " << Find(ID)->EndDateTime();
    EXPECT_TRUE(Near(Find(ID)->StartDateTime(), DayA + Hm(9, 20))) << ID;
    // The store is checked only where the drag changes the end; the refused case, which keeps
    // 10:05, is left out.
    if (!Near(C.Want, Hm(10, 5))) { EXPECT_TRUE(Near(StoredEnd(ID), DayA + C.Want)) << ID; }
  }
  // The handler holds a reference to the local Raised, so it must be detached before the test
  // returns.
  Application->OnException = nullptr;
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(Raised.empty()) << Raised.front();
}

TEST_F(DaysDragTest, DroppingMovesTheAppointmentByTheRules) {
  Column("Room", DayA);
  Column("Room", DayA + 1);
  Column("Hall", DayA);
  // H1:M1 to H2:M2 is the time before the drop, and Col and Row name the target cell. Without
  // snapping the start keeps its offset in the row: 9:10 dropped on 14:00 gives 14:10. One hour
  // from 23:00 would reach the next day, so the end stops at 23:59:59. Shift keeps the dates, Alt
  // the times, and Ctrl adds the target schedule instead of replacing the source.
  struct {
    const char* Name;
    Word H1, M1, H2, M2;
    bool Snap;
    Integer Col;
    TDateTime Row;
    TShiftState Shift;
    TDateTime Start, End;
    const char* Names;
  } Cases[] = {
      {"offset", 9, 10, 10, 10, false, 0, Hm(14), {}, DayA + Hm(14, 10), DayA + Hm(15, 10), "Room"},
      {"snapped", 9, 10, 10, 10, true, 0, Hm(14), {}, DayA + Hm(14), DayA + Hm(15), "Room"},
      {"midnight", 9, 0, 10, 0, false, 0, Hm(23), {}, DayA + Hm(23), DayA + 86399.0 / 86400, "Room"},
      {"next day", 9, 0, 10, 0, false, 1, Hm(14), {}, DayA + 1 + Hm(14), DayA + 1 + Hm(15), "Room"},
      {"keep dates", 9, 0, 10, 0, false, 1, Hm(14), {ssShift}, DayA + Hm(14), DayA + Hm(15), "Room"},
      {"keep times", 9, 0, 10, 0, false, 1, Hm(14), {ssAlt}, DayA + 1 + Hm(9), DayA + 1 + Hm(10), "Room"},
      {"moved over", 9, 0, 10, 0, false, 2, Hm(9), {}, DayA + Hm(9), DayA + Hm(10), "Hall"},
      {"shared", 9, 0, 10, 0, false, 2, Hm(9), {ssCtrl}, DayA + Hm(9), DayA + Hm(10), "Room|Hall"},
  };
  Integer N = 0;
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const String ID = "m" + IntToStr(N++);
    Store.Add(ID, "Room", DayA + Hm(C.H1, C.M1), DayA + Hm(C.H2, C.M2));
    M->RefreshConnections(nullptr);
    bool New;
    TKxTFAppt* A = M->RequestAppt(ID, New);
    A->SetStartEnd(DayA, Hm(C.H1, C.M1), DayA, Hm(C.H2, C.M2));
    A->AddSchedule("Room");
    V->SetOptions(C.Snap ? V->GetOptions() + TKxTFDaysOptions{agoSnapMove}
                         : V->GetOptions() - TKxTFDaysOptions{agoSnapMove});
    V->SetTopRow(V->TimeToRow(C.Row));
    TKxTFDragInfo Info;
    Info.SourceControl = V;
    // The source is column 0's schedule in every case, so only a drop on column 2 can change the
    // names.
    Info.Schedule = V->GetCols()->Items(0)->Schedule();
    Info.Appt = A;
    Info.Shift = C.Shift;
    const TPoint P = Client(C.Col, C.Row);
    V->DropAppt(&Info, P.X, P.Y);
    EXPECT_TRUE(Near(A->StartDateTime(), C.Start)) << A->StartDateTime();
    EXPECT_TRUE(Near(A->EndDateTime(), C.End)) << A->EndDateTime();
    EXPECT_EQ(Store.Field(ID, "Names"), C.Names);
    EXPECT_TRUE(Near(StoredStart(ID), C.Start));
  }
}

TEST_F(DaysDragTest, TheTopHandleDragsTheAppointmentToAnotherRow) {
  Appt("a", 9, 0, 10, 0);
  Column();
  V->SetTopRow(V->TimeToRow(Hm(8)));
  V->SetSelAppt(Find("a"));
  // The whole hour moves: the end follows from 10:00 to 13:00.
  Drag(Handle("a", true), Client(0, Hm(12)));
  EXPECT_EQ(V->State(), agsNormal);
  EXPECT_TRUE(Near(Find("a")->StartDateTime(), DayA + Hm(12)));
  EXPECT_TRUE(Near(StoredStart("a"), DayA + Hm(12)));
  EXPECT_TRUE(Near(StoredEnd("a"), DayA + Hm(13)));
}

TEST_F(DaysDragTest, HeaderEdgesSizeColumnsRowsAndBands) {
  V->SetAutoSizeCols(false);
  Column("Room", DayA);
  Column("Hall", DayA);
  V->GetCols()->Items(0)->SetWidth(100);
  V->SetRowHdrType(rhGrid);
  const TRect Col0 = V->CellRect(0, -1);
  const TRect Row0 = V->CellRect(-1, 0);
  struct {
    const char* Name;
    TPoint From, By;
    // Read through a function because the size must be fetched after the drag, not when the table
    // is built.
    std::function<Integer()> Size;
    Integer Want;
  } Cases[] = {
      {"column", {Col0.Right - 2, Col0.Top + 5}, {30, 0},
       [&] { return V->GetCols()->Items(0)->GetWidth(); }, 130},
      {"row", {Row0.Left + 5, Row0.Bottom - 2}, {0, 6}, [&] { return V->GetRowHeight(); }, 20},
      {"row header", {Row0.Right - 2, Row0.Top + 5}, {-10, 0},
       [&] { return V->GetRowHdrWidth(); }, 40},
  };
  // The points were taken before the first drag and stay valid: widening column 0 doesn't move the
  // row header, and a taller first row keeps its top.
  for (auto& C : Cases) {
    Drag(C.From, TPoint(C.From.X + C.By.X, C.From.Y + C.By.Y));
    EXPECT_EQ(C.Size(), C.Want) << C.Name;
    EXPECT_EQ(V->State(), agsNormal) << C.Name;
  }
  // A handler can refuse or change the new size.
  V->OnSizeCol = [](TObject*, Integer, Integer& Info, bool&) { Info = 77; };
  // Measured again, because the drags above moved this edge.
  const TRect Now = V->CellRect(0, -1);
  // The drag asks for 42 pixels more than 130, so a width of 77 can come only from the handler.
  Drag(TPoint(Now.Right - 2, Now.Top + 5), TPoint(Now.Right + 40, Now.Top + 5));
  EXPECT_EQ(V->GetCols()->Items(0)->GetWidth(), 77);
}

TEST_F(DaysDragTest, TheCursorTellsWhatAPressWouldDrag) {
  V->SetAutoSizeCols(false);
  Appt("a", 9, 0, 10, 0);
  Column();
  Column("Hall");
  V->SetTopRow(V->TimeToRow(Hm(8)));
  V->SetSelAppt(Find("a"));
  const TRect H = V->CellRect(0, -1);
  struct {
    TPoint At;
    TCursor Want;
  } Cases[] = {
      {TPoint(H.Right - 2, H.Top + 5), crHSplit},
      {TPoint(H.Left + 10, H.Bottom - 2), crVSplit},
      {Handle("a", false), crSizeNS},
      {Handle("a", true), crDrag},
  };
  for (auto& C : Cases) {
    SimulateMouseMove(V->ClientToScreen(C.At));
    Pump();
    // Sent by hand so the view picks its cursor now; the low word says the mouse is over the
    // client area, the high word which message caused it.
    V->Perform(WM_SETCURSOR, WPARAM(V->Handle()), MakeLParam(Word(HTCLIENT), Word(WM_MOUSEMOVE)));
    EXPECT_EQ(GetCursor(), Screen->Cursors(C.Want)) << C.Want;
  }
}

// Escape during the view's own drags ends them changing nothing, as it ends
// a move: the release that follows writes nothing.
TEST_F(DaysDragTest, EscapeEndsASizeDragChangingNothing) {
  V->SetAutoSizeCols(false);
  Appt("a", 9, 0, 10, 0);
  Column();
  V->GetCols()->Items(0)->SetWidth(120);
  V->SetTopRow(V->TimeToRow(Hm(8)));
  V->SetSelAppt(Find("a"));
  const TRect Hdr = V->CellRect(0, -1);
  struct {
    const char* Name;
    TPoint From, To;
  } Cases[] = {
      {"the end of an appointment", Handle("a", false), Client(0, Hm(13))},
      {"a column's width", {Hdr.Right - 2, Hdr.Top + 5}, {Hdr.Right + 40, Hdr.Top + 5}},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    SimulateClick(V->ClientToScreen(TPoint(2, 2)), TSimButton::Right);  // no double click
    Pump();
    SimulateMouseDown(V->ClientToScreen(C.From));
    Pump();
    SimulateMouseMove(V->ClientToScreen(C.To));
    Pump();
    // Without a drag under way, Escape would have nothing to end and the checks below would pass
    // for no reason.
    ASSERT_NE(V->State(), agsNormal);
    SimulateKeyPress(VK_ESCAPE);
    Pump();
    EXPECT_EQ(V->State(), agsNormal);
    EXPECT_TRUE(V->DragOutline().empty());
    // The mouse goes on 20 pixels down, more than one 14-pixel row, and 5 across, so a drag still
    // alive would show up as a different end or width.
    SimulateMouseMove(V->ClientToScreen(TPoint(C.To.X + 5, C.To.Y + 20)));
    Pump();
    SimulateMouseUp(V->ClientToScreen(TPoint(C.To.X + 5, C.To.Y + 20)));
    Pump();
    EXPECT_TRUE(Near(Find("a")->EndDateTime(), DayA + Hm(10)));
    EXPECT_TRUE(Near(StoredEnd("a"), DayA + Hm(10)));
    EXPECT_EQ(V->GetCols()->Items(0)->GetWidth(), 120);
    EXPECT_EQ(V->State(), agsNormal);
  }
}

}  // namespace
