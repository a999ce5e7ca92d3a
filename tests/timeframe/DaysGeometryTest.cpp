// The day view's rows, times, cells, columns, scrolling and focus.
#include "DaysTestSupport.h"

using namespace tftest;

namespace {

// A borderless view whose data area is exactly 305 x 240 pixels: rows of
// 5 pixels fit without a vertical bar.
class DaysGeometryTest : public DaysFixture {
 protected:
  DaysGeometryTest() {
    V->SetBorderStyle(bsNone);
    V->SetBounds(0, 0, 355, 270);
    V->SetMinRowHeight(5);
    V->SetRowHeight(5);
  }
};

TEST_F(DaysGeometryTest, RowsAndTimesFollowGridTimesAndGranularity) {
  struct Case { TDateTime Start, End; Integer Gran, Rows; TDateTime LastRowTime; };
  const Case Cases[] = {
      {0, 0, 30, 48, Hm(23, 30)},
      {Hm(8), Hm(17), 30, 18, Hm(16, 30)},
      {Hm(8), Hm(17), 60, 9, Hm(16)},
      {Hm(22), 0, 15, 8, Hm(23, 45)},
      {0, 0, 1, 1440, Hm(23, 59)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Gran);
    V->SetGridEndTime(0);
    V->SetGridStartTime(C.Start);
    V->SetGridEndTime(C.End);
    V->SetGranularity(C.Gran);
    EXPECT_EQ(V->RowCount(), C.Rows);
    EXPECT_NEAR(V->RowToTime(C.Rows - 1), C.LastRowTime, 1e-9);
    EXPECT_THROW(V->RowToTime(C.Rows), EKxTFDaysError);
    EXPECT_EQ(V->TimeToRow(C.LastRowTime), C.Rows - 1);
  }
  V->SetGranularity(30);
  V->SetGridStartTime(Hm(8));
  EXPECT_EQ(V->TimeToRow(Hm(7, 50)), -1);  // floor, not truncation
  EXPECT_EQ(V->TimeToRow(Hm(17, 10)), 18);
  EXPECT_TRUE(V->RowStartsHour(2));
  EXPECT_TRUE(V->RowEndsHour(1));
  EXPECT_FALSE(V->RowEndsHour(2));
  EXPECT_EQ(V->HourStartRow(9), 2);
  EXPECT_EQ(V->HourEndRow(9), 3);
  EXPECT_NEAR(V->RowEndTime(0), Hm(8, 29) + 59.0 / 86400, 1e-9);
  V->SetGridEndTime(Hm(17));
  EXPECT_THROW(V->SetGridStartTime(Hm(17)), EKxTFDaysError);
  EXPECT_THROW(V->SetGridEndTime(Hm(8)), EKxTFDaysError);
  EXPECT_NEAR(V->GetGridEndTime(), Hm(17), 1e-9);
  EXPECT_NEAR(V->GetGridStartTime(), Hm(8), 1e-9);
  // A time handed over with a date (as Now() gives one) counts by its time of day.
  V->SetGridStartTime(DayA + Hm(9));
  V->SetGridEndTime(DayA + Hm(12));
  EXPECT_NEAR(V->GetGridStartTime(), Hm(9), 1e-9);
  EXPECT_NEAR(V->GetGridEndTime(), Hm(12), 1e-9);
  EXPECT_EQ(V->RowCount(), 6);
  EXPECT_THROW(V->SetGridEndTime(DayA + Hm(8)), EKxTFDaysError);
}

TEST_F(DaysGeometryTest, GranularityIsClampedToADivisorOfTheHour) {
  const std::pair<Integer, Integer> Cases[] = {{7, 6}, {0, 1}, {90, 60}, {45, 30}, {-5, 1}, {25, 20}};
  for (auto [In, Out] : Cases) {
    V->SetGranularity(In);
    EXPECT_EQ(V->GetGranularity(), Out) << In;
  }
  V->SetGranularity(30);
  V->SetBounds(0, 0, 355, 4000);
  V->SetRowHeight(60);
  EXPECT_EQ(V->GetRowHeight(), 60);
  V->SetGranularity(1);
  EXPECT_EQ(V->GetRowHeight(), 22);  // a day of rows stays within 32767 pixels

  Integer Asked = 0;
  V->OnGranularityChanging = TKxTFGranularityChangingEvent([&](TObject*, Integer& G) {
    Asked = G;
    G = 15;
  });
  Integer Changed = 0;
  V->OnGranularityChanged = TNotifyEvent([&](TObject*) { ++Changed; });
  V->SetGranularity(10);
  EXPECT_EQ(Asked, 10);
  EXPECT_EQ(V->GetGranularity(), 15);
  EXPECT_EQ(Changed, 1);
}

TEST_F(DaysGeometryTest, TopRowAndLeftColRangeChecks) {
  V->SetTopRow(1000);
  EXPECT_EQ(V->GetTopRow(), 47);
  EXPECT_THROW(V->SetTopRow(-1), EKxTFDaysError);
  EXPECT_EQ(V->GetTopRow(), 47);
  V->SetTopRow(0);

  V->SetLeftCol(-1);  // accepted without columns
  EXPECT_THROW(V->SetLeftCol(0), EKxTFDaysError);
  Column("A");
  Column("B");
  EXPECT_EQ(V->GetLeftCol(), 0);
  EXPECT_THROW(V->SetLeftCol(-1), EKxTFDaysError);
  EXPECT_THROW(V->SetLeftCol(2), EKxTFDaysError);
  EXPECT_THROW(V->EnsureCol(2), EKxTFDaysError);
  EXPECT_THROW(V->EnsureRow(48), EKxTFDaysError);
}

TEST_F(DaysGeometryTest, AutoSizedColumnsShareTheDataWidth) {
  ASSERT_EQ(V->GetDataWidth(), 305);
  for (const char* N : {"A", "B", "C"}) Column(N);
  EXPECT_FALSE(V->VisibleScrollBars().Contains(vsbVert));
  EXPECT_EQ(V->GetCols()->Items(0)->GetWidth(), 102);
  EXPECT_EQ(V->GetCols()->Items(1)->GetWidth(), 102);
  EXPECT_EQ(V->GetCols()->Items(2)->GetWidth(), 101);
  EXPECT_EQ(V->VisibleCols(), 3);
  EXPECT_EQ(V->FullVisibleCols(), 3);

  // An equal share below MinColWidth leaves the widths and shows the bar.
  V->SetMinColWidth(120);
  Column("D");
  EXPECT_TRUE(V->VisibleScrollBars().Contains(vsbHorz));
  EXPECT_GE(V->GetCols()->Items(0)->GetWidth(), 120);
}

TEST_F(DaysGeometryTest, PtToCellMapsHeadersCellsAndOverhangs) {
  for (const char* N : {"A", "B", "C"}) Column(N);  // 102, 102, 101 from X 50
  struct Case { Integer X, Y, Col, Row, CellX, CellY; };
  const Case Cases[] = {
      {10, 10, -1, -1, 10, 10},       // corner
      {49, 40, -1, 2, 49, 0},         // row header
      {50, 29, 0, -1, 0, 29},         // column header
      {151, 34, 0, 0, 101, 4},        // last pixel of the first cell
      {152, 35, 1, 1, 0, 0},          // first pixel of the second
      {354, 269, 2, 47, 100, 4},      // bottom-right corner
      {354, 400, 2, 47, 100, 135},    // below the last row: the last row
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y));
    TKxTFDaysCoord P = V->PtToCell(C.X, C.Y);
    EXPECT_EQ(P.Col, C.Col);
    EXPECT_EQ(P.Row, C.Row);
    EXPECT_EQ(P.CellX, C.CellX);
    EXPECT_EQ(P.CellY, C.CellY);
    EXPECT_EQ(P.InDataCell, C.Col >= 0 && C.Row >= 0);
    if (C.Col >= 0) { EXPECT_EQ(P.Schedule, V->GetCols()->Items(C.Col)->Schedule()); }
    if (C.Col >= 0 && C.Row >= 0) {
      TRect R = V->CellRect(C.Col, C.Row);
      EXPECT_EQ(R.Left, C.X - C.CellX);
      EXPECT_EQ(R.Top, C.Y - C.CellY);
    }
  }

  // Right of the last column: the last column, measured from its left edge.
  V->SetAutoSizeCols(false);
  V->GetCols()->Items(2)->SetWidth(20);
  TKxTFDaysCoord P = V->PtToCell(300, 40);
  EXPECT_EQ(P.Col, 2);
  EXPECT_EQ(P.CellX, 300 - 254);
  EXPECT_GE(P.CellX, 20);

  // The group band and the time-block band push the cells down and right.
  V->SetGrouping(grDate);
  V->GetTimeBlocks()->Add();
  P = V->PtToCell(20, 10);
  EXPECT_EQ(P.Col, -2);
  EXPECT_EQ(P.Row, -2);
  P = V->PtToCell(100, 60);
  EXPECT_EQ(P.Col, 0);
  EXPECT_EQ(P.CellX, 0);
  EXPECT_EQ(P.Row, 1);
  EXPECT_EQ(V->CellRect(-1, -1), (TRect{0, 0, 100, 55}));
}

TEST_F(DaysGeometryTest, AdjacentColumnsWithEqualGroupTitlesFormOneGroup) {
  V->SetGrouping(grCustom);
  const char* Titles[] = {"A", "A", "B", "A"};
  for (const char* T : Titles) Column(T)->SetGroupTitle(T);
  struct Case { Integer Col, Start, End; };
  for (const Case& C : {Case{0, 0, 1}, Case{1, 0, 1}, Case{2, 2, 2}, Case{3, 3, 3}}) {
    Integer S, E;
    V->GetGroupStartEndCols(C.Col, S, E);
    EXPECT_EQ(S, C.Start) << C.Col;
    EXPECT_EQ(E, C.End) << C.Col;
  }
  TRect G = V->VirtualGroupHdrRect(1);
  EXPECT_EQ(G.Left, V->CellRect(0, 0).Left);
  EXPECT_EQ(G.Right, V->CellRect(1, 0).Right);
  EXPECT_EQ(G.Bottom, 25);
}

TEST_F(DaysGeometryTest, ColumnTitlesFollowGroupingAndTheTitleEvent) {
  V->SetDateFormat("yyyy-mm-dd");
  TKxTFDaysCol* C = Column("Room");
  EXPECT_EQ(C->GetTitle(), "Room - 2023-03-27");
  V->SetGrouping(grDate);
  EXPECT_EQ(C->GetGroupTitle(), "2023-03-27");
  EXPECT_EQ(C->GetTitle(), "Room");
  V->SetGrouping(grResource);
  EXPECT_EQ(C->GetGroupTitle(), "Room");
  EXPECT_EQ(C->GetTitle(), "2023-03-27");
  V->OnUpdateColTitles = TKxTFUpdateColTitlesEvent(
      [](TObject*, TKxTFDaysCol*, String& G, String& T) { T = "<" + T + ">"; G = "g"; });
  V->GetCols()->UpdateTitles();
  EXPECT_EQ(C->GetTitle(), "<2023-03-27>");
  EXPECT_EQ(C->GetGroupTitle(), "g");
}

TEST_F(DaysGeometryTest, ANewColumnConnectsOnlyOnceItsDateIsSet) {
  TKxTFDaysCol* C = V->GetCols()->Add();
  C->SetSchedName("Room");
  C->SetSchedDate(0);  // the value it already holds: still unset
  EXPECT_FALSE(C->Connected());
  C->SetSchedDate(DayA);
  ASSERT_TRUE(C->Connected());
  EXPECT_EQ(C->Schedule()->SchedName(), "Room");
  // A second column on the same schedule keeps it loaded when the first goes.
  TKxTFDaysCol* Twin = Column("Room");
  TKxTFSched* S = C->Schedule();
  delete C;
  EXPECT_EQ(Twin->Schedule(), S);
  EXPECT_EQ(V->ScheduleCount(), 1);
  delete Twin;
  EXPECT_EQ(V->ScheduleCount(), 0);
}

TEST_F(DaysGeometryTest, RemovingColumnsMovesFocusAndLeftColumnBack) {
  Form->Show();
  for (const char* N : {"A", "B", "C"}) Column(N);
  V->SetFocusedCol(2);
  ASSERT_EQ(V->GetFocusedCol(), 2);
  V->SetLeftCol(2);
  delete V->GetCols()->Items(2);
  EXPECT_EQ(V->GetFocusedCol(), 1);
  EXPECT_EQ(V->GetLeftCol(), 1);
  V->GetCols()->Clear();
  EXPECT_EQ(V->GetLeftCol(), -1);
  EXPECT_EQ(V->GetFocusedCol(), -1);
}

// After a change of granularity or grid times the focused row names the
// same time of day (or the last row), so keys that move the focus from it
// stay in range.
TEST_F(DaysGeometryTest, FocusedRowFollowsGranularityAndGridTimeChanges) {
  Form->Show();
  V->SetFocusedRow(47);  // 23:30
  ASSERT_EQ(V->GetFocusedRow(), 47);
  V->SetGranularity(60);
  EXPECT_EQ(V->GetFocusedRow(), 23);
  EXPECT_NO_THROW(V->SetFocusedRow(V->GetFocusedRow() + 0));
  V->SetGranularity(15);
  EXPECT_EQ(V->GetFocusedRow(), 92);  // 23:00
  V->SetGridStartTime(Hm(20));
  EXPECT_EQ(V->GetFocusedRow(), 12);
  V->SetGridEndTime(Hm(22));
  EXPECT_EQ(V->GetFocusedRow(), V->RowCount() - 1);
  EXPECT_NO_THROW(V->SetFocusedRow(V->GetFocusedRow() - 1));
  V->SetGridEndTime(Hm(20, 10));  // shorter than a row: the grid start's row is kept
  ASSERT_EQ(V->RowCount(), 1);
  EXPECT_EQ(V->GetFocusedRow(), 0);
  EXPECT_NO_THROW(V->SetGranularity(5));
  EXPECT_EQ(V->GetFocusedRow(), 0);
}

TEST_F(DaysGeometryTest, FocusIsReportedOnlyWhileTheViewHasTheInputFocus) {
  Form->Show();
  Column("A");
  Integer RowEvents = 0;
  V->OnFocusedRowChanged = TNotifyEvent([&](TObject*) { ++RowEvents; });
  V->SetFocusedRow(3);
  V->SetFocusedCol(0);
  EXPECT_EQ(V->GetFocusedRow(), 3);
  EXPECT_GE(RowEvents, 1);
  EXPECT_EQ(V->GetFocusedSchedule(), V->GetCols()->Items(0)->Schedule());
  EXPECT_THROW(V->SetFocusedRow(48), EKxTFDaysError);
  EXPECT_THROW(V->SetFocusedCol(1), EKxTFDaysError);
  auto* Other = new TEdit(Form.get());
  Other->SetParent(Form.get());
  Other->SetFocus();
  EXPECT_EQ(V->GetFocusedRow(), -1);
  EXPECT_EQ(V->GetFocusedCol(), -1);
  EXPECT_EQ(V->GetFocusedSchedule(), nullptr);
}

// The vertical bar's thumb reaches the page that shows the last row.
TEST_F(DaysGeometryTest, ScrollBarsCoverEveryRowAndColumn) {
  V->SetRowHeight(19);
  ASSERT_TRUE(V->VisibleScrollBars().Contains(vsbVert));
  TKxTFDaysScrollBar* Bar = V->VertScrollBar();
  EXPECT_EQ(Bar->GetMax(), V->RowCount() - 1);
  EXPECT_EQ(Bar->GetLargeChangeValue(), V->FullVisibleRows());
  Integer Pos = Bar->MaxPosition();
  V->ScrollBarScroll(Bar, scTrack, Pos);
  EXPECT_EQ(V->GetTopRow() + V->FullVisibleRows(), V->RowCount());
  EXPECT_EQ(V->BottomRow(), V->RowCount() - 1);
  Pos = 5;
  V->ScrollBarScroll(V->VertScrollBar(), scLineDown, Pos);
  EXPECT_EQ(V->GetTopRow(), 5);

  V->SetAutoSizeCols(false);
  V->SetDefColWidth(90);
  for (const char* N : {"A", "B", "C", "D", "E"}) Column(N);
  ASSERT_TRUE(V->VisibleScrollBars().Contains(vsbHorz));
  EXPECT_EQ(V->HorzScrollBar()->GetMax(), 4);
  Pos = 2;
  V->ScrollBarScroll(V->HorzScrollBar(), scTrack, Pos);
  EXPECT_EQ(V->GetLeftCol(), 2);
  Pos = 4;  // columns 2..4 fit: no further scrolling right
  V->ScrollBarScroll(V->HorzScrollBar(), scLineDown, Pos);
  EXPECT_EQ(V->GetLeftCol(), 2);
  V->ColInView(0);
  EXPECT_EQ(V->GetLeftCol(), 0);
  V->ColInView(4);
  EXPECT_EQ(V->RightCol(), 4);
}

class ScrollCountingDesigner : public IDesignerHook {
 public:
  bool IsDesignMsg(TControl*, TMessage&) override { return false; }
  void Modified() override { ++Changes; }
  Integer Changes = 0;
};

// Scrolling a designed view tells the form's designer; a running one does not.
TEST_F(DaysGeometryTest, ScrollingAtDesignTimeTellsTheDesigner) {
  ScrollCountingDesigner D;
  Form->SetDesigner(&D);
  Form->Show();
  V->SetRowHeight(19);  // more rows than the data area shows
  Integer Pos = 3;
  V->ScrollBarScroll(V->VertScrollBar(), scLineDown, Pos);
  EXPECT_EQ(V->GetTopRow(), 3);
  EXPECT_EQ(D.Changes, 0);
  V->SetDesigning(true);
  Pos = 5;
  V->ScrollBarScroll(V->VertScrollBar(), scLineDown, Pos);
  EXPECT_EQ(V->GetTopRow(), 5);
  EXPECT_EQ(D.Changes, 1);
  V->SetDesigning(false);
  Form->SetDesigner(nullptr);
}

// A single border is a sunken client edge while the view is 3D, a plain line
// when it is not, and nothing with no border.
TEST_F(DaysGeometryTest, BorderFollowsCtl3DAndBorderStyle) {
  Form->Show();
  const Integer Edge = GetSystemMetrics(SM_CXEDGE), Line = GetSystemMetrics(SM_CXBORDER);
  ASSERT_NE(Edge, Line);
  EXPECT_EQ(V->ClientWidth(), 355);
  V->SetBorderStyle(bsSingle);
  EXPECT_EQ(V->ClientWidth(), 355 - 2 * Edge);
  V->SetCtl3D(false);
  EXPECT_EQ(V->ClientWidth(), 355 - 2 * Line);
  V->SetCtl3D(true);
  EXPECT_EQ(V->ClientWidth(), 355 - 2 * Edge);
}

}  // namespace
