// The months and weeks views at the ends of the calendar: a date whose
// grid would show a day before 0001-01-01 or after 9999-12-31 is refused
// with an error, and the view keeps what it showed.
#include <functional>

#include "GlanceTestSupport.h"

using namespace tftest;

namespace {

class GlanceDateEndsTest : public GlanceFixture {
 protected:
  const TDateTime First = EncodeDate(1, 1, 1), Last = EncodeDate(9999, 12, 31);
};

TEST_F(GlanceDateEndsTest, MonthsAndWeeksRefuseGridsPastTheEndsOfTheCalendar) {
  auto* Months = Make<TKxTFMonths>(0, 0, 560, 400);
  auto* Weeks = Make<TKxTFWeeks>(0, 400, 560, 300);
  Show();
  struct {
    const char* Name;
    TKxTFCustomGlance* View;
    TTFDayOfWeek Start;
    TDateTime From;
    std::function<void()> Go;
    bool Raises;
  } Cases[] = {
      // December 9999's six weeks run into January 10000.
      {"months: December 9999", Months, dowSunday, EncodeDate(9999, 11, 15),
       [&] { Months->SetDisplayDate(EncodeDate(9999, 12, 15)); }, true},
      {"months: NextMonth into it", Months, dowSunday, EncodeDate(9999, 11, 15),
       [&] { Months->NextMonth(); }, true},
      {"months: a week on, still November", Months, dowSunday, EncodeDate(9999, 11, 15),
       [&] { Months->NextWeek(); }, false},
      // 0001-01-01 is a Monday: January of year 1 fits from Monday only.
      {"months: January 0001 from Sunday", Months, dowSunday, EncodeDate(1, 2, 15),
       [&] { Months->PrevMonth(); }, true},
      {"months: January 0001 from Monday", Months, dowMonday, EncodeDate(1, 2, 15),
       [&] { Months->PrevMonth(); }, false},
      {"months: before the calendar", Months, dowMonday, EncodeDate(1, 1, 15),
       [&] { Months->SetDisplayDate(First - 3); }, true},
      // 9999-12-31 is a Friday: its week ends on 10000-01-02.
      {"weeks: the last Friday", Weeks, dowMonday, EncodeDate(9999, 12, 20),
       [&] { Weeks->SetDisplayDate(Last); }, true},
      {"weeks: the week before", Weeks, dowMonday, EncodeDate(9999, 12, 1),
       [&] { Weeks->SetDisplayDate(Last - 5); }, false},
      {"weeks: the first day", Weeks, dowMonday, EncodeDate(1, 1, 20),
       [&] { Weeks->SetDisplayDate(First); }, false},
      // Changing the shape of a grid at an end.
      {"months: Sunday first in January 0001", Months, dowMonday, EncodeDate(1, 1, 15),
       [&] { Months->SetStartOfWeek(dowSunday); }, true},
      {"weeks: a second week after the last Sunday", Weeks, dowMonday, EncodeDate(9999, 12, 20),
       [&] { Weeks->SetWeekCount(2); }, true},
      {"weeks: Sunday first in the first week", Weeks, dowMonday, First,
       [&] { Weeks->SetStartOfWeek(dowSunday); }, true},
      {"origin before the calendar", Months, dowMonday, EncodeDate(1, 1, 15),
       [&] { Months->SetOriginDate(First - 1); }, true},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.View->SetStartOfWeek(C.Start);
    if (C.View == Months)
      Months->SetDisplayDate(C.From);
    else
      Weeks->SetDisplayDate(C.From);
    Pump();
    const TDateTime Origin = C.View->GetOriginDate();
    const Integer Cells = C.View->GetCells()->Count();
    if (!C.Raises) {
      EXPECT_NO_THROW(C.Go());
    } else {
      EXPECT_THROW(C.Go(), EKxTFGlanceError);
      EXPECT_EQ(C.View->GetOriginDate(), Origin);
      if (C.View == Months) { EXPECT_EQ(Months->GetDisplayDate(), C.From); }
    }
    // Whatever it shows now, every cell is a day of the calendar.
    for (Integer I = 0; I < C.View->GetCells()->Count(); ++I) {
      const TDateTime D = C.View->GetCells()->Items(I)->GetCellDate();
      EXPECT_GE(D, First);
      EXPECT_LE(D, Last);
    }
    EXPECT_EQ(C.View->GetCells()->Count(), Cells);
  }
}

}  // namespace
