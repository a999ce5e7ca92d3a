/*
 * Takes dates apart, builds them and does arithmetic on them. A TDateTime holds the day in its
 * whole part and the time of day in its fraction, which counts forward even when the day is
 * negative, so plain addition goes wrong before 1899-12-30. Differences, moment comparisons and
 * steps of a week or less therefore convert to a signed 64-bit count of milliseconds, work there
 * and convert back. The calendar functions go through DecodeDate and EncodeDate or through the day
 * number of a time stamp.
 */
#include "DateUtils.h"

#include <cmath>

#include "SysConst.h"

namespace vcl {

// The time stamp's day number is shifted so that 1899-12-30 is day 0. For example, 1.5 gives
// 86400000 + 43200000 = 129600000, and -1.25 (06:00 on 1899-12-29) gives -86400000 + 21600000 =
// -64800000.
Int64 DateTimeToMilliseconds(TDateTime AValue) {
  TTimeStamp TS = DateTimeToTimeStamp(AValue);
  return (Int64(TS.Date) - DateDelta) * MSecsPerDay + TS.Time;
}

TDateTime MillisecondsToDateTime(Int64 AMilliseconds) {
  // Rounds the day down, not toward zero, so that the time left over stays between 0 and 86399999.
  // For -1 ms the day is -1 and the time is 86399999, the last millisecond of 1899-12-29.
  Int64 Days = AMilliseconds >= 0 ? AMilliseconds / MSecsPerDay : -((-AMilliseconds + MSecsPerDay - 1) / MSecsPerDay);
  TTimeStamp TS;
  TS.Date = Integer(Days + DateDelta);
  TS.Time = Integer(AMilliseconds - Days * MSecsPerDay);
  return TimeStampToDateTime(TS);
}

TDateTime DateOf(TDateTime AValue) { return std::trunc(AValue); }
TDateTime TimeOf(TDateTime AValue) { return std::fabs(AValue - std::trunc(AValue)); }
bool IsInLeapYear(TDateTime AValue) { return IsLeapYear(YearOf(AValue)); }
bool IsPM(TDateTime AValue) { return HourOf(AValue) >= 12; }
bool IsValidDate(Word AYear, Word AMonth, Word ADay) {
  TDateTime D;
  return TryEncodeDate(AYear, AMonth, ADay, D);
}
bool IsValidTime(Word AHour, Word AMinute, Word ASecond, Word AMilliSecond) {
  TDateTime T;
  return TryEncodeTime(AHour, AMinute, ASecond, AMilliSecond, T);
}
bool IsValidDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute, Word ASecond,
                     Word AMilliSecond) {
  return IsValidDate(AYear, AMonth, ADay) && IsValidTime(AHour, AMinute, ASecond, AMilliSecond);
}

Word DaysInAYear(Word AYear) { return IsLeapYear(AYear) ? 366 : 365; }
Word DaysInYear(TDateTime AValue) { return DaysInAYear(YearOf(AValue)); }
Word DaysInAMonth(Word AYear, Word AMonth) {
  // The month indexes the table directly, so it must be checked before the lookup.
  if (AMonth < 1 || AMonth > 12) ConvertError(SDateEncodeError);
  return MonthDays[IsLeapYear(AYear)][AMonth];
}
Word DaysInMonth(TDateTime AValue) {
  Word Y, M, D;
  DecodeDate(AValue, Y, M, D);
  return DaysInAMonth(Y, M);
}
Word WeeksInAYear(Word AYear) {
  // 53 weeks when the year starts on a Thursday, or on a Wednesday in a leap year
  Word Dow = DayOfTheWeek(EncodeDate(AYear, 1, 1));
  // For example, 2015 began on a Thursday and 2020, a leap year, on a Wednesday, so both have 53
  // weeks. 2021 began on a Friday and has 52.
  return (Dow == DayThursday || (Dow == DayWednesday && IsLeapYear(AYear))) ? 53 : 52;
}
Word WeeksInYear(TDateTime AValue) { return WeeksInAYear(YearOf(AValue)); }

TDateTime Today() { return Date(); }
TDateTime Yesterday() { return Date() - 1; }
TDateTime Tomorrow() { return Date() + 1; }
bool IsToday(TDateTime AValue) { return IsSameDay(AValue, Date()); }
bool IsSameDay(TDateTime AValue, TDateTime ABasis) {
  // Compares whole day numbers, so the time of day plays no part.
  return DateTimeToTimeStamp(AValue).Date == DateTimeToTimeStamp(ABasis).Date;
}

Word YearOf(TDateTime AValue) {
  Word Y, M, D;
  DecodeDate(AValue, Y, M, D);
  return Y;
}
Word MonthOf(TDateTime AValue) {
  Word Y, M, D;
  DecodeDate(AValue, Y, M, D);
  return M;
}
Word DayOf(TDateTime AValue) {
  Word Y, M, D;
  DecodeDate(AValue, Y, M, D);
  return D;
}
Word HourOf(TDateTime AValue) {
  Word H, M, S, Ms;
  DecodeTime(AValue, H, M, S, Ms);
  return H;
}
Word MinuteOf(TDateTime AValue) {
  Word H, M, S, Ms;
  DecodeTime(AValue, H, M, S, Ms);
  return M;
}
Word SecondOf(TDateTime AValue) {
  Word H, M, S, Ms;
  DecodeTime(AValue, H, M, S, Ms);
  return S;
}
Word MilliSecondOf(TDateTime AValue) {
  Word H, M, S, Ms;
  DecodeTime(AValue, H, M, S, Ms);
  return Ms;
}
Word DayOfTheYear(TDateTime AValue) {
  Word Y = YearOf(AValue);
  // Counts from 1: the distance to 1 January plus one. 1 March 2023 gives 59 + 1 = 60.
  return Word(DateTimeToTimeStamp(AValue).Date - DateTimeToTimeStamp(EncodeDate(Y, 1, 1)).Date + 1);
}
Word DayOfTheWeek(TDateTime AValue) {
  Integer D = DayOfWeek(AValue);  // 1 = Sunday
  // Moves Sunday from the front of the week to its end: Sunday 1 becomes 7, Monday 2 becomes 1.
  return Word(D == 1 ? 7 : D - 1);
}
Word WeekOfTheYear(TDateTime AValue) {
  // ISO 8601: the week holding the year's first Thursday is week 1
  TTimeStamp TS = DateTimeToTimeStamp(AValue);
  Integer Dow = DayOfTheWeek(AValue);
  // The Thursday of the same Monday-to-Sunday week decides which year the week belongs to. Friday
  // 1 January 2021 has Dow 5, so its Thursday is 31 December 2020. That day lies 365 days after 1
  // January 2020, and 365 / 7 + 1 gives week 53.
  TDateTime Thursday = TimeStampToDateTime(TTimeStamp{0, TS.Date - Dow + 4});
  Word Y = YearOf(Thursday);
  Integer Jan1 = DateTimeToTimeStamp(EncodeDate(Y, 1, 1)).Date;
  return Word((TS.Date - Dow + 4 - Jan1) / 7 + 1);
}
Word WeekOf(TDateTime AValue) { return WeekOfTheYear(AValue); }

TDateTime StartOfTheDay(TDateTime AValue) { return std::trunc(AValue); }
TDateTime EndOfTheDay(TDateTime AValue) {
  // Composed rather than added, because before 1899-12-30 the fraction must extend the negative
  // day: the end of day -1 is close to -2, not to 0.
  return ComposeDateTime(AValue, EncodeTime(23, 59, 59, 999));
}
TDateTime StartOfAMonth(Word AYear, Word AMonth) { return EncodeDate(AYear, AMonth, 1); }
TDateTime EndOfAMonth(Word AYear, Word AMonth) {
  return ComposeDateTime(EncodeDate(AYear, AMonth, DaysInAMonth(AYear, AMonth)),
                         EncodeTime(23, 59, 59, 999));
}
TDateTime StartOfTheMonth(TDateTime AValue) {
  Word Y, M, D;
  DecodeDate(AValue, Y, M, D);
  return StartOfAMonth(Y, M);
}
TDateTime EndOfTheMonth(TDateTime AValue) {
  Word Y, M, D;
  DecodeDate(AValue, Y, M, D);
  return EndOfAMonth(Y, M);
}
TDateTime StartOfTheYear(TDateTime AValue) { return EncodeDate(YearOf(AValue), 1, 1); }
TDateTime EndOfTheYear(TDateTime AValue) { return EndOfAMonth(YearOf(AValue), 12); }

bool TryEncodeDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute, Word ASecond,
                       Word AMilliSecond, TDateTime& AValue) {
  TDateTime D, T;
  // AValue is assigned only when both halves are valid, so a failed call leaves the caller's value
  // alone.
  if (!TryEncodeDate(AYear, AMonth, ADay, D) || !TryEncodeTime(AHour, AMinute, ASecond, AMilliSecond, T))
    return false;
  AValue = ComposeDateTime(D, T);
  return true;
}

TDateTime EncodeDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute,
                         Word ASecond, Word AMilliSecond) {
  TDateTime R;
  if (!TryEncodeDateTime(AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond, R))
    ConvertError(IsValidDate(AYear, AMonth, ADay) ? STimeEncodeError : SDateEncodeError);
  return R;
}

void DecodeDateTime(TDateTime AValue, Word& AYear, Word& AMonth, Word& ADay, Word& AHour,
                    Word& AMinute, Word& ASecond, Word& AMilliSecond) {
  DecodeDate(AValue, AYear, AMonth, ADay);
  DecodeTime(AValue, AHour, AMinute, ASecond, AMilliSecond);
}

TDateTime IncYear(TDateTime AValue, Integer ANumberOfYears) { return IncMonth(AValue, ANumberOfYears * 12); }
TDateTime IncWeek(TDateTime AValue, Integer ANumberOfWeeks) { return IncDay(AValue, ANumberOfWeeks * 7); }
TDateTime IncDay(TDateTime AValue, Integer ANumberOfDays) {
  // Widened before multiplying: 25 days are 2160000000 ms, more than a 32-bit Integer holds.
  return IncMilliSecond(AValue, Int64(ANumberOfDays) * MSecsPerDay);
}
TDateTime IncHour(TDateTime AValue, Int64 ANumberOfHours) {
  return IncMilliSecond(AValue, ANumberOfHours * 3600000);
}
TDateTime IncMinute(TDateTime AValue, Int64 ANumberOfMinutes) {
  return IncMilliSecond(AValue, ANumberOfMinutes * 60000);
}
TDateTime IncSecond(TDateTime AValue, Int64 ANumberOfSeconds) {
  return IncMilliSecond(AValue, ANumberOfSeconds * 1000);
}
TDateTime IncMilliSecond(TDateTime AValue, Int64 ANumberOfMilliSeconds) {
  // The week, day, hour, minute and second steps all end here. Adding 6 hours to -1.25 (06:00 on
  // 1899-12-29) gives -64800000 + 21600000 = -43200000 ms, which converts back to -1.5, noon of
  // that day. Adding 0.25 directly would give -1.0, its midnight.
  return MillisecondsToDateTime(DateTimeToMilliseconds(AValue) + ANumberOfMilliSeconds);
}

Int64 MilliSecondsBetween(TDateTime ANow, TDateTime AThen) {
  Int64 D = DateTimeToMilliseconds(ANow) - DateTimeToMilliseconds(AThen);
  return D < 0 ? -D : D;
}
// The Between functions drop the unfinished unit while the Span functions keep it: for 90 minutes
// HoursBetween gives 1 and HourSpan 1.5.
Int64 SecondsBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 1000; }
Int64 MinutesBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 60000; }
Int64 HoursBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 3600000; }
Integer DaysBetween(TDateTime ANow, TDateTime AThen) {
  return Integer(MilliSecondsBetween(ANow, AThen) / MSecsPerDay);
}
Integer WeeksBetween(TDateTime ANow, TDateTime AThen) { return DaysBetween(ANow, AThen) / 7; }
Double DaySpan(TDateTime ANow, TDateTime AThen) {
  return Double(MilliSecondsBetween(ANow, AThen)) / MSecsPerDay;
}
Double HourSpan(TDateTime ANow, TDateTime AThen) { return DaySpan(ANow, AThen) * HoursPerDay; }
Double MinuteSpan(TDateTime ANow, TDateTime AThen) { return DaySpan(ANow, AThen) * MinsPerDay; }
Double SecondSpan(TDateTime ANow, TDateTime AThen) { return DaySpan(ANow, AThen) * SecsPerDay; }
Integer MonthsBetween(TDateTime ANow, TDateTime AThen) {
  // Uses an average month of 30.4375 days, not the calendar: 31 days count as one month, 30 days
  // as none.
  return Integer(std::trunc(DaySpan(ANow, AThen) / ApproxDaysPerMonth));
}
Integer YearsBetween(TDateTime ANow, TDateTime AThen) {
  // Uses an average year of 365.25 days: from 1 January 2023 to 1 January 2024 is 365 days, which
  // gives 0.
  return Integer(std::trunc(DaySpan(ANow, AThen) / ApproxDaysPerYear));
}

Integer CompareDateTime(TDateTime A, TDateTime B) {
  // Comparing whole milliseconds keeps floating-point noise out of the result and puts moments
  // before 1899-12-30 in their true order.
  Int64 X = DateTimeToMilliseconds(A), Y = DateTimeToMilliseconds(B);
  return X < Y ? -1 : X > Y ? 1 : 0;
}
Integer CompareDate(TDateTime A, TDateTime B) {
  Integer X = DateTimeToTimeStamp(A).Date, Y = DateTimeToTimeStamp(B).Date;
  return X < Y ? -1 : X > Y ? 1 : 0;
}
Integer CompareTime(TDateTime A, TDateTime B) {
  Integer X = DateTimeToTimeStamp(A).Time, Y = DateTimeToTimeStamp(B).Time;
  return X < Y ? -1 : X > Y ? 1 : 0;
}
bool SameDateTime(TDateTime A, TDateTime B) { return CompareDateTime(A, B) == 0; }
bool SameDate(TDateTime A, TDateTime B) { return CompareDate(A, B) == 0; }
bool SameTime(TDateTime A, TDateTime B) { return CompareTime(A, B) == 0; }

TDateTime UnixToDateTime(Int64 AValue) {
  // Shifts the origin from 1970-01-01 to the 1899-12-30 origin of the time line. 86400 seconds
  // give midnight of 1970-01-02.
  return MillisecondsToDateTime(AValue * 1000 + Int64(UnixDateDelta) * MSecsPerDay);
}
Int64 DateTimeToUnix(TDateTime AValue) {
  Int64 Ms = DateTimeToMilliseconds(AValue) - Int64(UnixDateDelta) * MSecsPerDay;
  // floor division: times before 1970 round toward the past
  return Ms >= 0 ? Ms / 1000 : -((-Ms + 999) / 1000);
}

}  // namespace vcl
