// The day view driven as a user drives it: keys, clicks, drags and the
// wheel select cells and appointments; typing over a selection enters an
// appointment, Enter keeps it and Escape leaves nothing behind.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

// Each test sends simulated keys and mouse messages to a shown view, then checks its focus,
// selection, top row, editor or stored records. The helpers post input in screen coordinates and
// pump the message queue after each step, so the view has handled one event before the next
// arrives or a check reads its state. Points come from the cell's current rectangle, so a test has
// to scroll a row into view before it clicks or drags there. Points in the selection checks hold
// the column in X and the row in Y.
class DaysInputTest : public DaysFixture {
 protected:
  void SetUp() override {
    V->SetBounds(0, 0, 500, 400);
    V->SetBorderStyle(bsNone);
    Form->Show();
    Pump();
  }
  static void Pump() { Application->ProcessMessages(); }
  void Key(Integer VK, bool Shift = false, bool Ctrl = false, bool Alt = false) {
    SimulateKeyPress(VK, Shift, Ctrl, Alt);
    Pump();
  }
  void Type(const String& Text) {
    // Letter key codes equal the upper-case ASCII codes, so the case of the text is lost here. The
    // cast keeps toupper defined for negative char values.
    for (char C : Text) Key(std::toupper(static_cast<unsigned char>(C)));
  }
  TPoint CellPt(Integer Col, Integer Row) {
    const TRect R = V->CellRect(Col, Row);
    // Four pixels down still falls inside a row as low as 5 pixels.
    return V->ClientToScreen(TPoint(R.Right - 8, R.Top + 4));
  }
  void Click(Integer Col, Integer Row) {
    SimulateClick(CellPt(Col, Row));
    Pump();
  }
  void Drag(TPoint From, TPoint To) {
    // The button goes down on the first cell and up on the last, with the queue emptied between,
    // so the view sees press, move and release as separate steps.
    SimulateMouseDown(From);
    Pump();
    SimulateMouseMove(To);
    Pump();
    SimulateMouseUp(To);
    Pump();
  }
  std::vector<Integer> Rows() { return V->EnumSelRows(); }
};

TEST_F(DaysInputTest, ArrowKeysMoveTheFocusAndShiftExtendsTheSelection) {
  Column("Room", DayA);
  Column("Room", DayA + 1);
  V->SetFocus();
  Pump();
  Key(VK_DOWN);  // nothing focused yet: row 0, no column
  EXPECT_EQ(V->GetFocusedRow(), 0);
  EXPECT_EQ(V->GetFocusedCol(), -1);
  EXPECT_FALSE(V->ValidSelection());
  Key(VK_RIGHT);
  EXPECT_EQ(V->GetFocusedCol(), 0);
  EXPECT_EQ(V->GetSelStart(), TPoint(0, 0));
  Key(VK_DOWN);
  Key(VK_DOWN, true);
  Key(VK_DOWN, true);
  EXPECT_EQ(V->GetSelStart(), TPoint(0, 1));
  EXPECT_EQ(V->GetSelEnd(), TPoint(0, 3));
  // Without Shift the selection collapses and moves on from its moving end, row 3, not from its
  // start, row 1.
  Key(VK_RIGHT);
  EXPECT_EQ(V->GetFocusedCol(), 1);
  EXPECT_EQ(V->GetSelStart(), TPoint(1, 3));
  Key(VK_RIGHT);  // stays on the last column
  EXPECT_EQ(V->GetFocusedCol(), 1);
  Key(VK_END);
  EXPECT_EQ(V->GetFocusedRow(), V->RowCount() - 1);
  EXPECT_EQ(V->BottomRow(), V->RowCount() - 1);
  Key(VK_HOME);
  EXPECT_EQ(V->GetTopRow(), 0);
  // The focus was on row 0 with row 0 on top, so a page down moves both by exactly one page of
  // full rows.
  Key(VK_NEXT);
  EXPECT_EQ(V->GetFocusedRow(), V->FullVisibleRows());
  EXPECT_EQ(V->GetTopRow(), V->FullVisibleRows());
}

TEST_F(DaysInputTest, KeysNeverRaiseForTimesOutsideTheGrid) {
  Column();
  V->SetGridStartTime(Hm(8));
  V->SetGridEndTime(Hm(17));
  V->GetPrimeTime()->SetStartTime(Hm(6));
  V->GetPrimeTime()->SetEndTime(Hm(20));
  V->SetFocus();
  Pump();
  // Row 3 is 09:30 on a grid from 08:00. It differs from 0, so a key that wrongly scrolled to the
  // grid start would show.
  V->SetTopRow(3);
  struct {
    Integer VK;
    bool Shift;
    Integer TopRow;
  } Cases[] = {
      {VK_F1, false, 3},   // 01:00 is before the grid
      {VK_F11, true, 3},   // 23:00 after it
      {VK_END, false, 3},  // Ctrl+End: the prime-time end lies after the grid
      {VK_HOME, false, 3}, // Ctrl+Home: the prime-time start lies before it
      {VK_F12, true, 3},   // 12:00 is already in view
  };
  for (auto& C : Cases) {
    // Sent straight to the view, so that a raise is not swallowed by the
    // message loop.
    SimulateKeyDown(VK_CONTROL);
    if (C.Shift) SimulateKeyDown(VK_SHIFT);
    Pump();
    EXPECT_NO_THROW(V->Perform(WM_KEYDOWN, C.VK, 0)) << C.VK;
    if (C.Shift) SimulateKeyUp(VK_SHIFT);
    SimulateKeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(V->GetTopRow(), C.TopRow) << C.VK;
  }
  // At 40 pixels a row, at most ten rows fit into the 400-pixel view. 16:00 is row 16, (16 - 8) *
  // 2, so it starts out of view and the key has to scroll.
  V->SetRowHeight(40);
  V->SetTopRow(0);
  Key(VK_F4, true, true);  // 16:00
  EXPECT_LE(V->GetTopRow(), V->TimeToRow(Hm(16)));
  EXPECT_GE(V->BottomRow(), V->TimeToRow(Hm(16)));
}

TEST_F(DaysInputTest, CtrlInsertAndDeleteStepTheGranularity) {
  Column();
  V->SetFocus();
  struct {
    Integer From, VK, To;
  } Cases[] = {{30, VK_INSERT, 20}, {30, VK_DELETE, 60}, {1, VK_INSERT, 1}, {60, VK_DELETE, 60},
               {10, VK_INSERT, 6}};
  // Steps go through the divisors of 60, so Insert at 10 skips 9, 8 and 7 and lands on 6. At 1 and
  // 60 the key changes nothing.
  for (auto& C : Cases) {
    V->SetGranularity(C.From);
    Key(C.VK, false, true);
    EXPECT_EQ(V->GetGranularity(), C.To) << C.From;
  }
}

TEST_F(DaysInputTest, DraggingSelectsTimeSpansAndBlocks) {
  V->SetRowHeight(12);
  Column("Room", DayA);       // 0
  Column("Room", DayA + 1);   // 1
  Column("Hall", DayA);       // 2
  Column("Room", DayA);       // 3: Room on Monday again
  V->SetTopRow(V->TimeToRow(Hm(9)));
  const Integer R10 = V->TimeToRow(Hm(10)), R15 = V->TimeToRow(Hm(15));
  // Both ends of the drags must be on screen. With 30-minute rows, 10:00 is row 20 and 15:00 is
  // row 30.
  V->SetTopRow(R10);

  // Monday 15:00 to Tuesday 10:00 of one schedule: a time span.
  Drag(CellPt(0, R15), CellPt(1, R10));
  // The span runs through midnight: rows 30 to 47 of column 0, then rows 0 to 20 of column 1. Rows
  // 21 to 29 are selected in neither column.
  EXPECT_TRUE(V->TimeSpanSelection());
  EXPECT_TRUE(V->CellIsSelected(TPoint(0, V->RowCount() - 1)));
  EXPECT_FALSE(V->CellIsSelected(TPoint(0, R15 - 1)));
  EXPECT_TRUE(V->CellIsSelected(TPoint(1, 0)));
  EXPECT_FALSE(V->CellIsSelected(TPoint(1, R10 + 1)));
  EXPECT_TRUE(V->RowIsSelected(R10));
  EXPECT_TRUE(V->RowIsSelected(R15));
  EXPECT_FALSE(V->RowIsSelected(R10 + 1));
  EXPECT_FALSE(V->RowIsSelected(R15 - 1));
  // Every column showing Room on Monday shows the span alike.
  EXPECT_TRUE(V->CellIsSelected(TPoint(3, R15)));
  EXPECT_FALSE(V->CellIsSelected(TPoint(2, R15)));

  // Room to Hall on one date: a block, and the other Room column of that
  // date shows it too.
  Drag(CellPt(2, R10), CellPt(3, R10 + 2));
  // Two schedules cannot form one stretch of time, so the same rows are taken in each column.
  // Column 1 stays out because it shows Tuesday.
  EXPECT_FALSE(V->TimeSpanSelection());
  EXPECT_EQ(V->EnumSelCols(), (std::vector<Integer>{0, 2, 3}));
  EXPECT_EQ(Rows(), (std::vector<Integer>{R10, R10 + 1, R10 + 2}));
  EXPECT_FALSE(V->ColIsSelected(1));
}

TEST_F(DaysInputTest, ExtendingAcrossAGapInTheDatesKeepsTheEnd) {
  Column("Room", DayA);
  Column("Room", DayA + 1);
  Column("Room", DayA + 2);
  Column("Room", DayA + 4);
  V->SetSelStart(TPoint(0, 5));
  // The end row may be smaller than the start row, since the later date counts first: Wednesday
  // 01:30 comes after Monday 02:30.
  V->SetSelEnd(TPoint(2, 3));  // Monday to Wednesday: a time span
  EXPECT_TRUE(V->TimeSpanSelection());
  EXPECT_EQ(V->GetSelEnd(), TPoint(2, 3));
  V->SetSelStart(TPoint(0, 5));
  V->SetSelEnd(TPoint(3, 3));  // Friday: Thursday is missing
  // The end rests on the start cell, not on (2, 3) from the selection before.
  EXPECT_EQ(V->GetSelEnd(), TPoint(0, 5));
}

TEST_F(DaysInputTest, ClicksSelectAppointmentsAndTheWheelScrolls) {
  Appt("a", 9, 0, 10, 0);
  Column();
  V->SetTopRow(V->TimeToRow(Hm(8)));
  TRect R;
  ASSERT_TRUE(V->TryGetApptRect(0, Find("a"), R));
  SimulateClick(V->ClientToScreen(TPoint(R.Left + 10, R.Top + 10)));
  Pump();
  EXPECT_EQ(V->GetSelAppt(), Find("a"));
  EXPECT_TRUE(V->Editor()->GetVisible());  // a click on the body opens the editor
  Click(0, V->TimeToRow(Hm(12)));
  EXPECT_EQ(V->GetSelAppt(), nullptr);
  EXPECT_FALSE(V->Editor()->GetVisible());

  const Integer Top = V->GetTopRow();
  // One wheel notch is 120; a negative delta scrolls towards later rows, here by a single row.
  SimulateMouseWheel(CellPt(0, Top + 1), -120);
  Pump();
  EXPECT_EQ(V->GetTopRow(), Top + 1);
  SimulateMouseWheel(CellPt(0, Top + 1), 120);
  Pump();
  EXPECT_EQ(V->GetTopRow(), Top);
}

TEST_F(DaysInputTest, QuickEntryPostsOnEnterAndEscapeLeavesNothing) {
  Column();
  V->SetTopRow(V->TimeToRow(Hm(8)));
  const Integer R9 = V->TimeToRow(Hm(9));
  // Counted once for both cases, so Escape has to run first: Enter leaves a record behind.
  const Integer Before = Store.Table->RecordCount();
  struct {
    Integer EndKey;
    bool Kept;
  } Cases[] = {{VK_ESCAPE, false}, {VK_RETURN, true}};
  for (auto& C : Cases) {
    Drag(CellPt(0, R9), CellPt(0, R9 + 2));
    ASSERT_EQ(Rows(), (std::vector<Integer>{R9, R9 + 1, R9 + 2}));
    Type("lunch");
    TKxTFAppt* A = V->GetSelAppt();
    ASSERT_NE(A, nullptr);
    EXPECT_TRUE(V->Editor()->GetVisible());
    EXPECT_EQ(Store.Table->RecordCount(), Before) << "nothing is posted while typing";
    EXPECT_EQ(A->StartDateTime(), DayA + Hm(9));
    // Three selected rows of 30 minutes from 09:00 end at 10:30, the end of the last row.
    EXPECT_EQ(A->EndDateTime(), DayA + Hm(10, 30));
    // Copied before the end key, because after Escape the manager no longer has the appointment
    // and A must not be used.
    const String ID = A->ID();
    Key(C.EndKey);
    EXPECT_FALSE(V->Editor()->GetVisible());
    if (!C.Kept) {
      EXPECT_EQ(M->FindAppt(ID), nullptr);
      EXPECT_EQ(V->GetSelAppt(), nullptr);
      EXPECT_EQ(Store.Table->RecordCount(), Before);
      continue;
    }
    EXPECT_EQ(Store.Table->RecordCount(), Before + 1);
    // Compared without regard to case, as Type sends bare key codes.
    EXPECT_TRUE(AnsiSameText(Store.Field(ID, "Descr"), "lunch")) << Store.Field(ID, "Descr");
    EXPECT_EQ(Store.Field(ID, "Names"), "Room");
    EXPECT_DOUBLE_EQ(StrToFloat(Store.Field(ID, "StartAt")), DayA + Hm(9));
  }
}

TEST_F(DaysInputTest, CtrlPageKeysScrollMonthsKeepingTheDayInTheMonth) {
  V->GetTemplate()->SetLinearName("Room");
  // The linear template must be active, as its start date is what the checks below read.
  V->GetTemplate()->SetActiveTemplate(agtLinear);
  V->SetFocus();
  struct {
    TDateTime From;
    Integer N;
    TDateTime Want;
  } Cases[] = {
      {EncodeDate(2024, 3, 31), -1, EncodeDate(2024, 2, 29)},
      {EncodeDate(2023, 3, 31), -1, EncodeDate(2023, 2, 28)},
      {EncodeDate(2023, 1, 15), -14, EncodeDate(2021, 11, 15)},
      {EncodeDate(2023, 11, 30), 3, EncodeDate(2024, 2, 29)},
  };
  for (auto& C : Cases) {
    V->GotoDate(C.From);
    // A day the target month lacks becomes that month's last day: 31 March goes back to 29
    // February in 2024 but 28 in 2023. Fourteen months back from January 2023 also crosses two
    // year ends, to November 2021.
    V->ScrollMonths(C.N);
    EXPECT_EQ(V->GetTemplate()->GetLinearStartDate(), C.Want) << C.N;
  }
  V->GotoDate(EncodeDate(2024, 3, 31));
  Key(VK_PRIOR, false, true);
  EXPECT_EQ(V->GetTemplate()->GetLinearStartDate(), EncodeDate(2024, 2, 29));
  // Ctrl+Down moves a week: 29 February plus 7 days is 7 March.
  Key(VK_DOWN, false, true);
  EXPECT_EQ(V->GetTemplate()->GetLinearStartDate(), EncodeDate(2024, 3, 7));
}

TEST_F(DaysInputTest, NavigateWithoutATemplateLaysOutOneColumnPerNameAndDate) {
  TStringList Names;
  Names.Add("Room");
  Names.Add("Hall");
  TKxTFDateList Dates;
  for (Integer D = 0; D < 3; ++D) Dates.Add(DayA + D);
  struct {
    TKxTFDaysGrouping Grouping;
    const char* Want;
  } Cases[] = {
      {grDate, "Room0 Hall0 Room1 Hall1 Room2 Hall2 "},
      {grResource, "Room0 Room1 Room2 Hall0 Hall1 Hall2 "},
  };
  for (auto& C : Cases) {
    V->SetGrouping(C.Grouping);
    // Each call replaces the columns of the one before; otherwise the second case would list
    // twelve. Grouping by date varies the name fastest, grouping by resource the date.
    V->Navigate(nullptr, &Names, &Dates);
    String Got;
    for (Integer I = 0; I < V->GetCols()->Count(); ++I) {
      TKxTFDaysCol* Col = V->GetCols()->Items(I);
      // The digit is the column's distance in days from DayA, so Hall2 is Hall two days later.
      Got += Col->GetSchedName() + IntToStr(Int64(Col->GetSchedDate() - DayA)) + " ";
    }
    EXPECT_EQ(Got, C.Want);
  }
  TKxTFDateList None;
  V->Navigate(nullptr, &Names, &None);  // no dates: the columns stay
  EXPECT_EQ(V->GetCols()->Count(), 6);
}

}  // namespace
