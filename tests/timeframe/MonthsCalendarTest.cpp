// The months view's grid against a calendar worked out independently with
// <chrono>, for several months, first weekdays and column counts; the
// titles and kinds of days; Saturday and Sunday in one cell; navigation.
#include "GlanceTestSupport.h"

using namespace tftest;
using namespace std::chrono;

namespace {

class MonthsCalendarTest : public GlanceFixture {
 protected:
  void SetUp() override {
    V = Make<TKxTFMonths>(0, 0, 560, 400);
    Show();
  }
  // The dates of the view's cells, row by row (a split cell: both halves).
  std::vector<TDateTime> Cells() {
    std::vector<TDateTime> R;
    for (Integer Row = 0; Row < V->GetRowCount(); ++Row)
      for (Integer Col = 0; Col < V->GetColCount(); ++Col) {
        TKxTFGlanceCell* C = V->GetCells()->GetCell(Col, Row);
        R.push_back(C->GetCellDate());
        if (C->IsSplit()) R.push_back(C->GetSubCell()->GetCellDate());
      }
    return R;
  }
  // Six weeks from the first day on or before Anchor that falls on First,
  // keeping only the weekdays of Shown.
  static std::vector<TDateTime> Calendar(sys_days Anchor, weekday First,
                                         const std::vector<weekday>& Shown) {
    sys_days D = Anchor;
    while (weekday(D) != First) D -= days(1);
    std::vector<TDateTime> R;
    for (Integer I = 0; I < 42; ++I, D += days(1))
      for (weekday W : Shown)
        if (weekday(D) == W) R.push_back(ChronoDay(D));
    return R;
  }
  static std::vector<weekday> From(weekday First, Integer N) {
    std::vector<weekday> R;
    for (Integer I = 0; I < N; ++I) R.push_back(First + days(I));
    return R;
  }
  TKxTFMonths* V;
};

TEST_F(MonthsCalendarTest, GridsMatchTheCalendar) {
  struct {
    year_month_day Date;
    TTFDayOfWeek Start;
    weekday First;
    TKxTFMonthsScrollSize Scroll;
  } Cases[] = {
      {2009y / July / 15, dowSunday, Sunday, mssMonth},
      {2009y / July / 15, dowSunday, Sunday, mssWeek},
      {2024y / February / 29, dowMonday, Monday, mssMonth},
      {2023y / October / 1, dowSunday, Sunday, mssMonth},  // the 1st on a Sunday
      {2023y / October / 1, dowMonday, Monday, mssMonth},
      {2021y / February / 10, dowThursday, Thursday, mssMonth},
      {1999y / December / 31, dowSaturday, Saturday, mssWeek},
      {2100y / March / 1, dowWednesday, Wednesday, mssMonth},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(FormatDateTime("yyyy-mm-dd", ChronoDay(C.Date)) + " from " +
                 IntToStr(Integer(C.Start)) + (C.Scroll == mssWeek ? " by week" : " by month"));
    V->SetScrollSize(C.Scroll);
    V->SetStartOfWeek(C.Start);
    V->SetDisplayDate(ChronoDay(C.Date));
    const sys_days Anchor =
        C.Scroll == mssWeek ? sys_days(C.Date) : sys_days(C.Date.year() / C.Date.month() / 1);
    EXPECT_EQ(Cells(), Calendar(Anchor, C.First, From(C.First, 7)));
    EXPECT_EQ(V->GetTitleAttr()->GetTitle(), FormatDateTime("mmmm yyyy", ChronoDay(C.Date)));
  }
}

// Months of every length from every first weekday: the grid is the
// calendar's, and every day of the month has its cell.
TEST_F(MonthsCalendarTest, EveryMonthLengthFromEveryWeekday) {
  const year_month Months[] = {2023y / February, 2024y / February, 2024y / April, 2025y / August};
  const TTFDayOfWeek Starts[] = {dowSunday,   dowMonday, dowTuesday, dowWednesday,
                                 dowThursday, dowFriday, dowSaturday};
  for (year_month YM : Months)
    for (Integer I = 0; I < 7; ++I) {
      const weekday First = Sunday + days(I);
      SCOPED_TRACE(FormatDateTime("yyyy-mm", ChronoDay(YM / 1)) + " from " + IntToStr(I));
      V->SetStartOfWeek(Starts[I]);
      V->SetDisplayDate(ChronoDay(YM / 10));
      EXPECT_EQ(Cells(), Calendar(YM / 1, First, From(First, 7)));
      const unsigned Last = unsigned((YM / last).day());
      for (unsigned D = 1; D <= Last; ++D) EXPECT_TRUE(V->DateShowing(ChronoDay(YM / day(D))));
    }
}

// With fewer than seven columns a month whose first day falls on a hidden
// weekday is still named, on its first shown day.
TEST_F(MonthsCalendarTest, AHiddenFirstOfTheMonthLeavesItsNameOnTheFirstShownDay) {
  V->SetStartOfWeek(dowMonday);
  V->SetColCount(5);
  V->SetDisplayDate(ChronoDay(2024y / August / 14));  // September 1 is a Sunday
  auto Title = [&](year_month_day D) {
    TKxTFGlanceCell* C = V->CellOfDate(ChronoDay(D));
    return C ? C->TitleText() : String("(hidden)");
  };
  EXPECT_EQ(Title(2024y / September / 1), "(hidden)");
  EXPECT_EQ(Title(2024y / September / 2), FormatDateTime("mmm d", ChronoDay(2024y / September / 2)));
  EXPECT_EQ(Title(2024y / September / 3), "3");
  EXPECT_EQ(Title(2024y / July / 29), FormatDateTime("mmm d", ChronoDay(2024y / July / 29)));
  EXPECT_EQ(Title(2024y / August / 1), "1");
  // A new day format shows at once.
  V->SetDayFormat("dd");
  EXPECT_EQ(Title(2024y / September / 3), "03");
  V->SetFirstDayOfMonthFormat("d mmm");
  EXPECT_EQ(Title(2024y / September / 2), FormatDateTime("d mmm", ChronoDay(2024y / September / 2)));
}

TEST_F(MonthsCalendarTest, ExtraAndOffDaysHaveTheirTitlesAndAttributes) {
  V->SetStartOfWeek(dowSunday);
  V->SetDisplayDate(ChronoDay(2009y / July / 15));
  TKxTFGlanceCell* First = V->GetCells()->GetCell(0, 0);
  EXPECT_EQ(First->GetCellDate(), ChronoDay(2009y / June / 28));
  EXPECT_EQ(V->GetCells()->GetCell(6, 5)->GetCellDate(), ChronoDay(2009y / August / 8));
  auto At = [&](year_month_day D) { return V->CellOfDate(ChronoDay(D)); };
  EXPECT_EQ(First->TitleText(), FormatDateTime("mmm d", First->GetCellDate()));
  EXPECT_EQ(At(2009y / August / 1)->TitleText(), FormatDateTime("mmm d", ChronoDay(2009y / August / 1)));
  EXPECT_EQ(At(2009y / July / 1)->TitleText(), "1");
  EXPECT_EQ(At(2009y / June / 29)->TitleText(), "29");
  EXPECT_EQ(V->GetCellAttr(At(2009y / June / 30)), V->GetExtraDayCellAttr());
  EXPECT_EQ(V->GetCellAttr(At(2009y / August / 2)), V->GetExtraDayCellAttr());
  EXPECT_EQ(V->GetCellAttr(At(2009y / July / 11)), V->GetOffDayCellAttr());
  EXPECT_EQ(V->GetCellAttr(At(2009y / July / 12)), V->GetOffDayCellAttr());
  EXPECT_EQ(V->GetCellAttr(At(2009y / July / 13)), V->GetCellAttr());
  V->SelectCell(At(2009y / July / 12), true);
  EXPECT_EQ(V->GetCellAttr(At(2009y / July / 12)), V->GetSelCellAttr());
}

TEST_F(MonthsCalendarTest, SaturdayAndSundayShareACell) {
  V->SetStartOfWeek(dowSunday);
  V->SetDisplayDate(ChronoDay(2009y / July / 15));
  V->SetSplitSatSun(true);
  EXPECT_EQ(V->GetStartOfWeek(), dowMonday);
  EXPECT_EQ(V->GetColCount(), 6);
  TKxTFGlanceCell* Sat = V->GetCells()->GetCell(5, 1);
  ASSERT_TRUE(Sat->IsSplit());
  EXPECT_EQ(DateToDOW(Sat->GetCellDate()), dowSaturday);
  EXPECT_EQ(Sat->GetSubCell()->GetCellDate(), Sat->GetCellDate() + 1);
  EXPECT_EQ(Cells(), Calendar(2009y / July / 1, Monday, From(Monday, 7)));
  // Sunday as the first day becomes Saturday while the weekend shares a cell.
  V->SetStartOfWeek(dowSunday);
  EXPECT_EQ(V->GetStartOfWeek(), dowSaturday);
  EXPECT_EQ(Cells(), Calendar(2009y / July / 1, Saturday, From(Saturday, 7)));
  V->SetStartOfWeek(dowMonday);

  V->SetSplitSatSun(false);
  EXPECT_EQ(V->GetColCount(), 7);
  EXPECT_EQ(V->GetStartOfWeek(), dowMonday);
  EXPECT_EQ(Cells(), Calendar(2009y / July / 1, Monday, From(Monday, 7)));

  // Five columns from Monday show no weekend: switching does not change them.
  V->SetColCount(5);
  V->SetSplitSatSun(true);
  EXPECT_EQ(V->GetColCount(), 5);
  V->SetSplitSatSun(false);
  EXPECT_EQ(V->GetColCount(), 5);
}

TEST_F(MonthsCalendarTest, FewerColumnsShowTheirWeekdaysOfEveryWeek) {
  V->SetStartOfWeek(dowMonday);
  V->SetDisplayDate(ChronoDay(2024y / February / 14));
  V->SetColCount(5);
  // Each row is one week; the columns are Monday to Friday.
  EXPECT_EQ(Cells(), Calendar(2024y / February / 1, Monday, From(Monday, 5)));
  EXPECT_TRUE(V->DOWShowing(dowFriday));
  EXPECT_FALSE(V->DOWShowing(dowSaturday));
  EXPECT_FALSE(V->DateShowing(ChronoDay(2024y / February / 17)));
  EXPECT_TRUE(V->DateShowing(ChronoDay(2024y / February / 16)));
  V->SetColCount(9);  // at most a week
  EXPECT_EQ(V->GetColCount(), 7);
}

TEST_F(MonthsCalendarTest, NavigationMovesTheDisplayDate) {
  V->SetDisplayDate(ChronoDay(2024y / March / 31));
  V->SetMonth(2);
  EXPECT_EQ(V->GetDisplayDate(), ChronoDay(2024y / February / 29));
  EXPECT_THROW(V->SetMonth(13), EKxTFDateError);
  EXPECT_EQ(V->GetDisplayDate(), ChronoDay(2024y / February / 29));
  V->SetYear(2023);
  EXPECT_EQ(V->GetDisplayDate(), ChronoDay(2023y / February / 28));

  V->SetDisplayDate(ChronoDay(2023y / March / 1));
  const TDateTime Origin = V->GetOriginDate();
  V->NextWeek();
  EXPECT_EQ(V->GetDisplayDate(), ChronoDay(2023y / March / 8));
  EXPECT_EQ(V->GetOriginDate(), Origin) << "same month, same grid";
  V->ScrollNext();  // by month
  EXPECT_EQ(V->GetDisplayDate(), ChronoDay(2023y / April / 8));
  EXPECT_NE(V->GetOriginDate(), Origin);
  V->SetScrollSize(mssWeek);
  V->ScrollPrev();
  EXPECT_EQ(V->GetDisplayDate(), ChronoDay(2023y / April / 1));
  EXPECT_EQ(V->GetOriginDate(), ChronoDay(2023y / March / 26));

  TKxTFDateList Dates;
  Dates.Add(ChronoDay(2025y / January / 20));
  V->Navigate(nullptr, nullptr, &Dates);
  EXPECT_EQ(V->GetDisplayDate(), ChronoDay(2025y / January / 20));
  EXPECT_EQ(V->GetTitleAttr()->GetTitle(), FormatDateTime("mmmm yyyy", V->GetDisplayDate()));
}

}  // namespace
