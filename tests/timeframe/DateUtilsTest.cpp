/*
 * Checks the date, weekday, division, sparse matrix and rotated text helpers. Calendar results are
 * compared with std::chrono computed independently, over chosen month steps and whole years of
 * weekdays, and otherwise with values worked out by hand. The limits get their own cases: the ends
 * of the date range, steps that overflow, and divisions into no parts. The tests share no state
 * beyond the small conversion functions at the top.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "KxTFSparseMatrix.h"
#include "KxTFUtils.h"
#include "gfx/Graphics.h"

using namespace kx;
namespace chr = std::chrono;

namespace {

chr::year_month_day Ymd(TDateTime D) {
  return chr::year_month_day{chr::year{ExtractYear(D)}, chr::month{ExtractMonth(D)},
                             chr::day{ExtractDay(D)}};
}

TDateTime FromYmd(chr::year_month_day V) {
  return EncodeDate(Word(int(V.year())), Word(unsigned(V.month())), Word(unsigned(V.day())));
}

// Adding months the calendar way: the day limited to the new month's length.
chr::year_month_day AddMonths(chr::year_month_day V, int N) {
  // Counting from the 1st keeps the intermediate date valid in any month, and the day is put back
  // afterwards. For 31 January 2024 plus 1 this gives 1 February, whose month ends on the 29th, so
  // the result is 29 February.
  auto R = V.year() / V.month() / chr::day{1} + chr::months{N};
  auto Last = chr::year_month_day_last{R.year(), chr::month_day_last{R.month()}}.day();
  return R.year() / R.month() / std::min(V.day(), Last);
}

// The cases include steps into leap and ordinary Februaries, across the year's end and backwards:
// 31 May 2023 less 27 months is 28 February 2021.
TEST(DateUtilsTest, MonthAndYearStepsMatchTheChronoCalendar) {
  const std::pair<chr::year_month_day, int> Cases[] = {
      {chr::year{2024} / 1 / 31, 1},  {chr::year{2023} / 1 / 31, 1},
      {chr::year{2023} / 3 / 31, 1},  {chr::year{2023} / 1 / 15, -1},
      {chr::year{2020} / 2 / 29, 12}, {chr::year{2023} / 12 / 31, 2},
      {chr::year{2023} / 5 / 31, -27}, {chr::year{1999} / 8 / 30, 30},
  };
  for (auto& [Start, N] : Cases) {
    SCOPED_TRACE(N);
    // The added time of day shows that the step drops it, which the check for a whole number
    // confirms.
    TDateTime D = FromYmd(Start) + 0.4;
    IncMonths(D, N);
    EXPECT_EQ(Ymd(D), AddMonths(Start, N));
    EXPECT_EQ(D, std::trunc(D));  // no time part left
  }
  TDateTime Leap = EncodeDate(2024, 2, 29);
  IncYears(Leap, 1);
  EXPECT_EQ(Ymd(Leap), chr::year{2025} / 2 / 28);
  TDateTime W = EncodeDate(2023, 12, 28);
  IncWeeks(W, 1);
  EXPECT_EQ(Ymd(W), chr::year_month_day{chr::sys_days{chr::year{2023} / 12 / 28} + chr::weeks{1}});
  EXPECT_EQ(Ymd(EndOfMonth(EncodeDate(2023, 12, 5))), chr::year{2023} / 12 / 31);
  // A time late on the last day must not push the test into the next month.
  EXPECT_TRUE(IsEndOfMonth(EncodeDate(2024, 2, 29) + 0.9));
  EXPECT_TRUE(IsFirstOfMonth(FirstOfMonth(EncodeDate(2024, 2, 29))));
}

// Chrono numbers weekdays from Sunday = 0 and the tested routines from Sunday = 1, hence Wd + 1 in
// each call.
TEST(DateUtilsTest, NthWeekdayAndWeekRowsMatchTheChronoCalendar) {
  for (int Y : {2023, 2024, 2026}) {
    for (unsigned M = 1; M <= 12; ++M) {
      for (unsigned Wd = 0; Wd < 7; ++Wd) {
        for (unsigned N = 1; N <= 5; ++N) {
          chr::year_month_weekday Want{chr::year{Y}, chr::month{M},
                                       chr::weekday_indexed{chr::weekday{Wd}, N}};
          // A fifth weekday is missing from many months. Chrono reports such a date as not ok, and
          // the routine has to raise instead of returning a day of the next month.
          if (Want.ok()) {
            EXPECT_EQ(GetDayOfNthDOW(Word(Y), Word(M), Word(Wd + 1), Word(N)),
                      unsigned(chr::year_month_day{Want}.day()));
          } else {
            EXPECT_THROW(GetDayOfNthDOW(Word(Y), Word(M), Word(Wd + 1), Word(N)),
                         EKxTFDateError);
          }
        }
        // Week rows: weeks that start on Wd and touch the month.
        chr::sys_days First{chr::year{Y} / chr::month{M} / 1};
        chr::sys_days Last{chr::year{Y} / chr::month{M} / chr::last};
        // Weekday subtraction in chrono yields 0 to 6 days, so this is the last Wd on or before
        // the 1st. December 2023 begins on a Friday: with weeks from Saturday the row starts on 25
        // November, 36 days before the 31st, and 36 / 7 + 1 gives 6 rows.
        chr::sys_days RowStart = First - (chr::weekday{First} - chr::weekday{Wd});
        int Rows = int((Last - RowStart).count() / 7) + 1;
        EXPECT_EQ(GetWeeksInMonth(Word(Y), Word(M), Word(Wd + 1)), Rows)
            << Y << "-" << M << " start " << Wd;
      }
    }
  }
  EXPECT_EQ(GetWeeksInMonth(2026, 2, 1), 4);   // 28 days from a Sunday
  EXPECT_EQ(GetWeeksInMonth(2023, 12, 7), 6);  // 31 days from the week's last day
}

TEST(DateUtilsTest, WeekdayStepsWrapForAnyStepAndBadValuesRaise) {
  for (int Start = 1; Start <= 7; ++Start)
    for (int N : {-15, -8, -7, -1, 0, 1, 6, 7, 13, 100}) {
      Integer D = Start;
      IncBorlDOW(D, N);
      // Chrono wraps negative steps as well: from 1 (Sunday) back 15 days is weekday 6, which
      // becomes 7 (Saturday) in the numbering used here.
      unsigned Want = (chr::weekday{unsigned(Start - 1)} + chr::days{N}).c_encoding() + 1;
      EXPECT_EQ(D, Integer(Want)) << Start << " + " << N;
    }
  TTFDayOfWeek W = dowSaturday;
  IncDOW(W, 1);
  EXPECT_EQ(W, dowSunday);
  EXPECT_EQ(DateToDOW(EncodeDate(2024, 2, 29)), dowThursday);
  EXPECT_THROW(EnsureMonth(13), EKxTFDateError);
  EXPECT_THROW(EnsureMonth(0), EKxTFDateError);
  EXPECT_NO_THROW(EnsureMonth(12));
  EXPECT_THROW(EnsureDOW(8), EKxTFDateError);
  try {
    EnsureDOW(9);
  } catch (EKxTFDateError& E) {
    // The message has to name the rejected value.
    EXPECT_NE(E.Message().find('9'), String::npos);
  }
}

TEST(DateUtilsTest, LengthsSplitIntoNearlyEqualParts) {
  // Ten units in three parts leave one over, which goes to the first part: lengths 4, 3, 3
  // starting at 0, 4, 7. The last entries belong to part 3, which is out of range and gives -1.
  const Integer Len[] = {4, 3, 3, -1}, Start[] = {0, 4, 7, -1};
  for (Integer P = 0; P < 4; ++P) {
    EXPECT_EQ(GetDivLength(10, 3, P), Len[P]);
    EXPECT_EQ(GetDivStart(10, 3, P), Start[P]);
  }
  // The inverse of the two tables above: units 0 to 3 lie in part 0, 4 to 6 in part 1 and 7 to 9
  // in part 2.
  const Integer Num[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
  for (Integer X = 0; X < 10; ++X) EXPECT_EQ(GetDivNum(10, 3, X), Num[X]);
  EXPECT_EQ(GetDivNum(10, 3, 10), -1);
  EXPECT_EQ(GetDivLength(10, 3, -1), -1);
}

// December 9999 is the last month the host's dates hold: the month routines
// work on it without reaching for January 10000, and steps past year 9999
// (or before year 1) raise the conversion error instead of wrapping.
TEST(DateUtilsTest, TheLastMonthWorksAndStepsBeyondTheDateRangeRaise) {
  const TDateTime Last = EncodeDate(9999, 12, 31), Mid = EncodeDate(9999, 12, 15);
  EXPECT_EQ(EndOfMonth(Mid), Last);
  EXPECT_TRUE(IsEndOfMonth(Last));
  EXPECT_FALSE(IsEndOfMonth(Mid));
  EXPECT_EQ(GetWeeksInMonth(9999, 12, 1), 5);  // starts on a Wednesday, weeks from Sunday
  EXPECT_EQ(GetDayOfNthDOW(9999, 12, 6, 5), 31);  // the fifth Friday
  EXPECT_THROW(GetDayOfNthDOW(9999, 12, 7, 5), EKxTFDateError);  // four Saturdays
  TDateTime D = EncodeDate(9999, 10, 31);
  IncMonths(D, 2);
  EXPECT_EQ(D, Last);
  D = EncodeDate(1, 2, 1);
  IncMonths(D, -1);
  EXPECT_EQ(D, EncodeDate(1, 1, 1));

  // The overflow cases matter because a wrapped result can look valid: 2024 + 65535 is 67559,
  // which cut to 16 bits would be the year 2023. Subtracting one from -MaxInt gives the lowest
  // Integer, whose negation does not fit the type.
  struct {
    const char* Name;
    TDateTime Start;
    void (*Step)(TDateTime&);
  } Beyond[] = {
      {"month after the last", Mid, [](TDateTime& V) { IncMonths(V, 1); }},
      {"month before the first", EncodeDate(1, 1, 20), [](TDateTime& V) { IncMonths(V, -1); }},
      {"months overflowing", Mid, [](TDateTime& V) { IncMonths(V, MaxInt); }},
      {"months underflowing", Mid, [](TDateTime& V) { IncMonths(V, -MaxInt - 1); }},
      {"year past 65535", EncodeDate(2024, 5, 1), [](TDateTime& V) { IncYears(V, 65535); }},
      {"year after the last", Mid, [](TDateTime& V) { IncYears(V, 1); }},
      {"year before the first", EncodeDate(5, 3, 1), [](TDateTime& V) { IncYears(V, -5); }},
  };
  for (auto& C : Beyond) {
    SCOPED_TRACE(C.Name);
    TDateTime V = C.Start;
    EXPECT_THROW(C.Step(V), EConvertError);
    EXPECT_EQ(V, C.Start);  // the date given is kept
  }
}

TEST(DateUtilsTest, ADivisionIntoNoPartsHasNoPartNumber) {
  EXPECT_EQ(GetDivNum(10, 0, 3), -1);
  EXPECT_EQ(GetDivNum(10, -2, 3), -1);
  EXPECT_EQ(GetDivNum(3, 10, 2), 2);  // more parts than units: one unit each
}

// Only cells that differ from the null value are stored, and a dump lists them by row and then
// column, whatever the order they were set in.
TEST(SparseMatrixTest, KeepsOnlyNonNullCellsInOrder) {
  TKxTFSparseMatrix M, Copy;
  M.SetData(5, 2, 7);
  M.SetData(1, 9, 3);
  M.SetData(5, 0, 4);
  M.SetData(1, 1, 0);  // the null value makes no cell
  EXPECT_EQ(M.GetData(5, 2), 7);
  EXPECT_EQ(M.GetData(2, 2), 0);
  TStringList L;
  M.Dump(&L);
  EXPECT_EQ(L.Text(), "(1, 9) 3\n(5, 0) 4\n(5, 2) 7\n");
  // The null value cannot change while cells are stored. After Clear, further down, the same call
  // is accepted.
  EXPECT_THROW(M.SetNullValue(-1), EKxTFSparseMatrixError);
  // Writing the null value removes the cell, but its emptied row still counts until Pack drops it.
  // The second dump replaces the list's text instead of adding to it.
  M.SetData(1, 9, 0);
  M.Dump(&L);
  EXPECT_EQ(L.Count(), 2);
  EXPECT_EQ(M.RowCount(), 2);
  M.Pack();
  EXPECT_EQ(M.RowCount(), 1);

  // This cell must be gone after the copy, which replaces the target's contents and does not merge
  // into them.
  Copy.SetData(0, 0, 1);
  M.CopyTo(&Copy);
  Copy.Dump(&L);
  EXPECT_EQ(L.Text(), "(5, 0) 4\n(5, 2) 7\n");
  M.Clear();
  M.SetNullValue(-1);
  EXPECT_EQ(M.GetData(0, 0), -1);
}

}  // namespace

namespace {

// Angles are in tenths of a degree, so 4500 and -2700 both equal 900. Turned text starts at
// another corner of its box: at 900 it runs upwards, so its origin lies the text's width below the
// host's top.
TEST(RotatedTextTest, PositionsFollowTheQuadrantAndAnyAngleIsTakenModuloATurn) {
  TFont F;
  TBitmap B;
  B.Canvas()->Font()->Assign(&F);
  TSize Ext = B.Canvas()->TextExtent("Week 12");
  TRect Host{10, 20, 210, 220};
  struct Case { Integer Angle, Left, Top; };
  const Case Cases[] = {
      {0, 10, 20}, {900, 10, 20 + Ext.cx}, {4500, 10, 20 + Ext.cx}, {-2700, 10, 20 + Ext.cx},
      {2700, 10 + Ext.cy, 20}, {1800, 10 + Ext.cx, 20 + Ext.cy},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Angle);
    Integer L, T;
    TRect Bounds;
    CalcTextPos(Host, L, T, Bounds, &F, C.Angle, taLeftJustify, vaTop, "Week 12");
    // One pixel of tolerance allows for rounding in the rotation.
    EXPECT_NEAR(L, C.Left, 1);
    EXPECT_NEAR(T, C.Top, 1);
  }
  Integer L, T;
  TRect Bounds;
  CalcTextPos(Host, L, T, Bounds, &F, 0, taCenter, vaBottom, "Week 12");
  // The host is 200 wide and ends at 220, so centring halves the space left over and bottom
  // alignment takes the text's height off the lower edge.
  EXPECT_EQ(L, 10 + (200 - Ext.cx) / 2);
  EXPECT_EQ(T, 220 - Ext.cy);
  EXPECT_EQ(Bounds.Right - Bounds.Left, Ext.cx);
}

}  // namespace
