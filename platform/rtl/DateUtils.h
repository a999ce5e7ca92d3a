// DateUtils: date arithmetic and parts. Arithmetic (Inc*, *Between, *Span)
// works on the linear time line, so it is correct across 1899-12-30 where the
// TDateTime encoding changes sign (see SysUtils.h); results are exact to the
// millisecond.
#pragma once

#include "SysUtils.h"

namespace vcl {

constexpr Integer DaysPerWeek = 7;
constexpr Integer WeeksPerFortnight = 2;
constexpr Integer MonthsPerYear = 12;
constexpr Integer YearsPerDecade = 10;
constexpr Integer YearsPerCentury = 100;
constexpr Integer YearsPerMillennium = 1000;
constexpr Word DayMonday = 1, DayTuesday = 2, DayWednesday = 3, DayThursday = 4, DayFriday = 5,
               DaySaturday = 6, DaySunday = 7;
constexpr Double OneHour = 1.0 / HoursPerDay;
constexpr Double OneMinute = 1.0 / MinsPerDay;
constexpr Double OneSecond = 1.0 / SecsPerDay;
constexpr Double OneMillisecond = 1.0 / MSecsPerDay;
constexpr Double ApproxDaysPerMonth = 30.4375;
constexpr Double ApproxDaysPerYear = 365.25;

// Milliseconds on the linear time line (0 = 1899-12-30 00:00) and back.
Int64 DateTimeToMilliseconds(TDateTime AValue);
TDateTime MillisecondsToDateTime(Int64 AMilliseconds);

TDateTime DateOf(TDateTime AValue);  // midnight of the same day
TDateTime TimeOf(TDateTime AValue);  // the time of day (0 <= result < 1)
bool IsInLeapYear(TDateTime AValue);
bool IsPM(TDateTime AValue);
bool IsValidDate(Word AYear, Word AMonth, Word ADay);
bool IsValidTime(Word AHour, Word AMinute, Word ASecond, Word AMilliSecond);
bool IsValidDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute, Word ASecond,
                     Word AMilliSecond);
Word WeeksInYear(TDateTime AValue);
Word WeeksInAYear(Word AYear);
Word DaysInYear(TDateTime AValue);
Word DaysInAYear(Word AYear);
Word DaysInMonth(TDateTime AValue);
Word DaysInAMonth(Word AYear, Word AMonth);
TDateTime Today();
TDateTime Yesterday();
TDateTime Tomorrow();
bool IsToday(TDateTime AValue);
bool IsSameDay(TDateTime AValue, TDateTime ABasis);

Word YearOf(TDateTime AValue);
Word MonthOf(TDateTime AValue);
Word WeekOf(TDateTime AValue);  // ISO 8601 week number
Word DayOf(TDateTime AValue);
Word HourOf(TDateTime AValue);
Word MinuteOf(TDateTime AValue);
Word SecondOf(TDateTime AValue);
Word MilliSecondOf(TDateTime AValue);
Word DayOfTheYear(TDateTime AValue);
Word DayOfTheWeek(TDateTime AValue);  // ISO: 1 = Monday .. 7 = Sunday
Word WeekOfTheYear(TDateTime AValue);

TDateTime StartOfTheDay(TDateTime AValue);
TDateTime EndOfTheDay(TDateTime AValue);  // 23:59:59.999
TDateTime StartOfTheMonth(TDateTime AValue);
TDateTime EndOfTheMonth(TDateTime AValue);
TDateTime StartOfTheYear(TDateTime AValue);
TDateTime EndOfTheYear(TDateTime AValue);
TDateTime StartOfAMonth(Word AYear, Word AMonth);
TDateTime EndOfAMonth(Word AYear, Word AMonth);

TDateTime EncodeDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute,
                         Word ASecond, Word AMilliSecond);  // EConvertError when invalid
bool TryEncodeDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute, Word ASecond,
                       Word AMilliSecond, TDateTime& AValue);
void DecodeDateTime(TDateTime AValue, Word& AYear, Word& AMonth, Word& ADay, Word& AHour,
                    Word& AMinute, Word& ASecond, Word& AMilliSecond);

TDateTime IncYear(TDateTime AValue, Integer ANumberOfYears = 1);
TDateTime IncWeek(TDateTime AValue, Integer ANumberOfWeeks = 1);
TDateTime IncDay(TDateTime AValue, Integer ANumberOfDays = 1);
TDateTime IncHour(TDateTime AValue, Int64 ANumberOfHours = 1);
TDateTime IncMinute(TDateTime AValue, Int64 ANumberOfMinutes = 1);
TDateTime IncSecond(TDateTime AValue, Int64 ANumberOfSeconds = 1);
TDateTime IncMilliSecond(TDateTime AValue, Int64 ANumberOfMilliSeconds = 1);

// Whole units between two moments (absolute value, truncated).
Integer YearsBetween(TDateTime ANow, TDateTime AThen);   // by ApproxDaysPerYear
Integer MonthsBetween(TDateTime ANow, TDateTime AThen);  // by ApproxDaysPerMonth
Integer WeeksBetween(TDateTime ANow, TDateTime AThen);
Integer DaysBetween(TDateTime ANow, TDateTime AThen);
Int64 HoursBetween(TDateTime ANow, TDateTime AThen);
Int64 MinutesBetween(TDateTime ANow, TDateTime AThen);
Int64 SecondsBetween(TDateTime ANow, TDateTime AThen);
Int64 MilliSecondsBetween(TDateTime ANow, TDateTime AThen);
Double DaySpan(TDateTime ANow, TDateTime AThen);
Double HourSpan(TDateTime ANow, TDateTime AThen);
Double MinuteSpan(TDateTime ANow, TDateTime AThen);
Double SecondSpan(TDateTime ANow, TDateTime AThen);

// -1 / 0 / 1. CompareDateTime and SameDateTime treat moments less than a
// millisecond apart as equal.
Integer CompareDateTime(TDateTime A, TDateTime B);
Integer CompareDate(TDateTime A, TDateTime B);
Integer CompareTime(TDateTime A, TDateTime B);
bool SameDateTime(TDateTime A, TDateTime B);
bool SameDate(TDateTime A, TDateTime B);
bool SameTime(TDateTime A, TDateTime B);

// Unix time: seconds since 1970-01-01 00:00, taken as is (no time zone shift).
TDateTime UnixToDateTime(Int64 AValue);
Int64 DateTimeToUnix(TDateTime AValue);

}  // namespace vcl
