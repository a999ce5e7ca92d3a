// Walking the appointments from the keyboard across columns, the time stamp
// that marks an appointment's exact times inside its bar, and the events
// with which the application changes or refuses a sizing or a drop.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysApptWalkAndEventsTest : public DaysFixture {
 protected:
  void SetUp() override { ShowView(600, 500, 14); }
  static void Pump() { Application->ProcessMessages(); }
};

TEST_F(DaysApptWalkAndEventsTest, AltArrowsWalkTheAppointmentsAcrossColumns) {
  Appt("a", 9, 0, 10, 0);
  Appt("b", 11, 0, 12, 0);
  Appt("c", 7, 30, 9, 0, "Room", DayA + 2, DayA + 2);
  Column("Room", DayA);
  Column("Room", DayA + 1);  // no appointments
  Column("Room", DayA + 2);
  V->SetGridStartTime(Hm(8));
  V->SetFocus();
  Pump();
  V->SetFocusedCol(0);
  V->SetSelAppt(Find("b"));
  V->SetTopRow(V->RowCount() - V->FullVisibleRows());
  SimulateKeyPress(VK_DOWN, false, false, true);  // after the last of column 0
  Pump();
  EXPECT_EQ(V->GetSelAppt(), Find("c"));
  EXPECT_EQ(V->GetFocusedCol(), 2);
  // c starts before the grid: row 0 is focused and brought into view.
  EXPECT_EQ(V->GetFocusedRow(), 0);
  EXPECT_EQ(V->GetTopRow(), 0);
  SimulateKeyPress(VK_LEFT, false, false, true);  // the first of the nearest column left that has one
  Pump();
  EXPECT_EQ(V->GetSelAppt(), Find("a"));
  EXPECT_EQ(V->GetFocusedCol(), 0);
  SimulateKeyPress(VK_UP, false, false, true);  // nothing before a: it stays
  Pump();
  EXPECT_EQ(V->GetSelAppt(), Find("a"));
}

TEST_F(DaysApptWalkAndEventsTest, TheTimeStampMarksTheExactTimesInsideTheBar) {
  Column("Room", DayA);
  struct {
    Word H1, M1, H2, M2;
    TDateTime EndDay;
    Integer Top, Bottom;  // in a bar 60 pixels high over the rows 09:00 and 09:30
  } Cases[] = {
      {9, 10, 9, 50, DayA, 10, 50},   // a third down the first row, two thirds down the second
      {9, 0, 10, 0, DayA, 0, 60},
      {9, 15, 1, 0, DayA + 1, 15, 60},  // ends on a later day: to the bar's bottom
  };
  Integer N = 0;
  const Integer R9 = V->TimeToRow(Hm(9));
  for (auto& C : Cases) {
    const String ID = "t" + IntToStr(N++);
    bool New;
    TKxTFAppt* A = M->RequestAppt(ID, New);
    A->SetStartEnd(DayA, Hm(C.H1, C.M1), C.EndDay, Hm(C.H2, C.M2));
    const TRect T = V->CalcTimeStampRect(A, TRect(0, 0, 5, 60), 0, R9, R9 + 1);
    EXPECT_EQ(T.Top, C.Top) << ID;
    EXPECT_EQ(T.Bottom, C.Bottom) << ID;
  }
}

TEST_F(DaysApptWalkAndEventsTest, TheApplicationMayChangeOrRefuseASizingOrADrop) {
  Appt("a", 9, 0, 10, 0);
  Column("Room", DayA);
  Column("Hall", DayA);
  V->SetTopRow(V->TimeToRow(Hm(8)));
  TKxTFAppt* A = Find("a");
  // Sizing: the handler moves the end to 12:00, then refuses.
  for (bool Confirm : {true, false}) {
    V->OnSizeAppt = [&](TObject*, TKxTFAppt* Appt, TDateTime& NewEnd, bool& Ok) {
      EXPECT_EQ(Appt, A);
      EXPECT_NEAR(NewEnd, DayA + Hm(11), 1e-6);
      NewEnd = DayA + Hm(Confirm ? 12 : 13);
      Ok = Confirm;
    };
    A->SetStartEnd(DayA, Hm(9), DayA, Hm(10));
    V->SetSelAppt(A);
    SimulateClick(V->ClientToScreen(TPoint(2, 2)), TSimButton::Right);
    Pump();
    const TRect H = V->GetBottomGrabHandleRect(0, A);
    const TRect To = V->CellRect(0, V->TimeToRow(Hm(10, 30)));
    SimulateMouseDown(V->ClientToScreen(TPoint(H.Left + 8, (H.Top + H.Bottom) / 2)));
    Pump();
    SimulateMouseMove(V->ClientToScreen(TPoint(To.Left + 20, To.Top + 4)));
    Pump();
    SimulateMouseUp(V->ClientToScreen(TPoint(To.Left + 20, To.Top + 4)));
    Pump();
    EXPECT_NEAR(A->EndDateTime(), DayA + Hm(Confirm ? 12 : 10), 1e-6) << Confirm;
  }
  V->OnSizeAppt = nullptr;
  // A drop on Hall at 14:00: the handler is told the target, then refuses.
  String Told;
  V->OnDropAppt = [&](TKxTFAppt*, const String& Name, TDateTime SD, TDateTime ST, TDateTime,
                      TDateTime ET, bool Share, bool& Ok) {
    Told = Name + " " + FormatDateTime("hh:nn", ST) + "-" + FormatDateTime("hh:nn", ET) +
           (Share ? " shared" : "") + (SD == DayA ? "" : " other day");
    Ok = false;
  };
  TKxTFDragInfo Info;
  Info.SourceControl = V;
  Info.Schedule = V->GetCols()->Items(0)->Schedule();
  Info.Appt = A;
  V->SetTopRow(V->TimeToRow(Hm(13)));
  const TRect R = V->CellRect(1, V->TimeToRow(Hm(14)));
  V->DropAppt(&Info, R.Left + 20, R.Top + 4);
  EXPECT_EQ(Told, "Hall 14:00-15:00");
  EXPECT_NEAR(A->StartDateTime(), DayA + Hm(9), 1e-6);
  EXPECT_EQ(Store.Field("a", "Names"), "Room");
}

}  // namespace
