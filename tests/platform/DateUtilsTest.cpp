// SysUtils dates (encoding, FormatDateTime, parsing) and DateUtils.
#include <gtest/gtest.h>

#include <cmath>

#include "DateUtils.h"
#include "SysUtils.h"

using namespace vcl;

namespace {

// Runs Fn and returns the text of the EConvertError it throws, so message checks fit in one
// EXPECT_EQ. Without an exception the result is a marker that matches no expected message.
// Exceptions of other types pass through and fail the test.
template <class F>
String DateConvertMessage(F&& Fn) {
  try {
    Fn();
  } catch (const EConvertError& E) {
    return E.Message();
  }
  return "<no exception>";
}

// Shortens the tables below; omitted time parts are zero, so three arguments give midnight.
TDateTime DT(Word Y, Word M, Word D, Word H = 0, Word N = 0, Word S = 0, Word Z = 0) {
  return EncodeDateTime(Y, M, D, H, N, S, Z);
}

// Comparing text down to the millisecond avoids false failures from the last bits of a
// floating-point date, and makes a failed check readable.
String Iso(TDateTime V) { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", V); }

}  // namespace

// Pins day 0 to 1899-12-30, checks both ends of the supported range, and then decodes values on
// either side of day 0.
TEST(SysUtilsDates, EncodeDecode) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);

  // 1900 is no leap year although divisible by 4, while 2000 is one because 400 divides it. The
  // other rows go just past the limits of day, month and year.
  struct {
    Word Y, M, D;
    bool Ok;
  } Dates[] = {{2024, 2, 29, true}, {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
               {2024, 13, 1, false}, {2024, 0, 1, false}, {2024, 4, 31, false}, {0, 1, 1, false},
               {10000, 1, 1, false}, {2024, 1, 0, false}};
  for (auto& C : Dates) {
    TDateTime V;
    EXPECT_EQ(TryEncodeDate(C.Y, C.M, C.D, V), C.Ok) << C.Y << "-" << C.M << "-" << C.D;
  }
  EXPECT_EQ(DateConvertMessage([] { EncodeDate(2023, 2, 29); }), "Invalid argument to date encode");
  EXPECT_EQ(DateConvertMessage([] { EncodeTime(24, 0, 0, 0); }), "Invalid argument to time encode");
  // Minute 60 and millisecond 1000 are the first values out of range.
  EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 0, 0, 1000), EConvertError);

  Word Y, M, D, H, N, S, Z;
  // The whole part is the day and .75 of a day is 18:00.
  DecodeDate(36526.75, Y, M, D);
  EXPECT_EQ(Y, 2000);
  EXPECT_EQ(M, 1);
  EXPECT_EQ(D, 1);
  DecodeTime(36526.75, H, N, S, Z);
  EXPECT_EQ(H, 18);
  EXPECT_EQ(N, 0);
  // before 1899-12-30: negative, the fraction is the time of day
  DecodeDate(-1.25, Y, M, D);
  // The day is -1 and the time is 0.25, so the result is 06:00. Treating the value as a plain
  // number line would give 18:00 on the day before.
  DecodeTime(-1.25, H, N, S, Z);
  EXPECT_EQ(Y, 1899);
  EXPECT_EQ(M, 12);
  EXPECT_EQ(D, 29);
  EXPECT_EQ(H, 6);
  // For a negative day the time is subtracted: -1 and 0.25 make -1.25, not -0.75.
  EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
  EXPECT_EQ(DT(1899, 12, 29, 6), -1.25);
  EXPECT_EQ(Iso(-1.25), "1899-12-29 06:00:00.000");
  // Day 0 has two spellings: -0.25 and 0.25 both mean 06:00 on 1899-12-30.
  EXPECT_EQ(Iso(-0.25), "1899-12-30 06:00:00.000");
  // milliseconds survive the round trip
  TDateTime V = DT(2024, 3, 5, 14, 7, 9, 45);
  DecodeTime(V, H, N, S, Z);
  EXPECT_EQ(Z, 45);
  EXPECT_EQ(Iso(DT(2024, 12, 31, 23, 59, 59, 999)), "2024-12-31 23:59:59.999");

  // Days of the week count from Sunday as 1, so Monday is 2 and Saturday 7.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);  // Monday
  EXPECT_EQ(DayOfWeek(0), 7);                       // 1899-12-30 was a Saturday
  // This date is far below zero, so the check covers the remainder of a negative day number.
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  // The first index is the leap flag and the second the month counted from 1.
  EXPECT_EQ(MonthDays[IsLeapYear(2024)][2], 29);
  EXPECT_EQ(MonthDays[IsLeapYear(2023)][2], 28);
  EXPECT_EQ(MonthDays[0][12], 31);
}

// A day that the target month lacks becomes that month's last day, and the time of day is kept.
// Going back 13 months from January 2024 crosses two year ends to December 2022. The last two rows
// cross day 0, from -1.25 to 30.25 and back.
TEST(SysUtilsDates, IncMonth) {
  struct {
    TDateTime From;
    Integer N;
    TDateTime Want;
  } Cases[] = {
      {DT(2024, 1, 31), 1, DT(2024, 2, 29)},
      {DT(2023, 1, 31), 1, DT(2023, 2, 28)},
      {DT(2024, 3, 31), -1, DT(2024, 2, 29)},
      {DT(2024, 12, 15), 1, DT(2025, 1, 15)},
      {DT(2024, 1, 15), -13, DT(2022, 12, 15)},
      {DT(2024, 5, 31), 1, DT(2024, 6, 30)},
      {DT(2024, 2, 29), 12, DT(2025, 2, 28)},
      {DT(2024, 1, 31, 10, 30), 1, DT(2024, 2, 29, 10, 30)},
      {DT(2024, 1, 1), 0, DT(2024, 1, 1)},
      {DT(1899, 12, 29, 6), 1, DT(1900, 1, 29, 6)},
      {DT(1900, 1, 29, 6), -1, DT(1899, 12, 29, 6)},
  };
  for (auto& C : Cases) EXPECT_EQ(Iso(IncMonth(C.From, C.N)), Iso(C.Want)) << Iso(C.From) << " " << C.N;
  // A year step follows the same rule: February 29 becomes February 28.
  EXPECT_EQ(Iso(IncYear(DT(2024, 2, 29), 1)), Iso(DT(2025, 2, 28)));
}

// Runs each format token against one fixed moment. In the table, m means minutes after an hour
// token and the month elsewhere, a slash prints the date separator (a dash by default), and quoted
// text is copied as it stands. An empty format gives the same result as "c".
TEST(SysUtilsDates, FormatDateTimeTokens) {
  TDateTime V = DT(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
  struct {
    const char* Fmt;
    const char* Want;
  } Cases[] = {
      {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
      {"yy/m/d", "24-3-5"},
      {"d/m/yyyy", "5-3-2024"},
      {"y", "24"},
      {"ddd dddd", "Tue Tuesday"},
      {"mmm mmmm", "Mar March"},
      {"MMM", "Mar"},
      {"h:n:s", "14:7:9"},
      {"hh:mm", "14:07"},
      {"hh:mm:ss", "14:07:09"},
      {"h mm", "14 07"},
      {"hh\"h\"mm", "14h07"},
      {"mm", "03"},
      {"m", "3"},
      {"h:mm am/pm", "2:07 pm"},
      {"h:mm AM/PM", "2:07 PM"},
      {"h:mm a/p", "2:07 p"},
      {"h:mm A/P", "2:07 P"},
      {"hh ampm", "02 PM"},
      {"z", "45"},
      {"zzz", "045"},
      {"c", "2024-03-05 14:07:09"},
      {"ddddd", "2024-03-05"},
      {"dddddd", "Tuesday, March 5, 2024"},
      {"t", "14:07"},
      {"tt", "14:07:09"},
      {"\"Day\" d", "Day 5"},
      {"'at' hh", "at 14"},
      {"aaa aaaa", "Tue Tuesday"},
      {"yyyymmdd", "20240305"},
      {"[yyyy]", "[2024]"},
      {"", "2024-03-05 14:07:09"},
  };
  for (auto& C : Cases) EXPECT_EQ(FormatDateTime(C.Fmt, V), C.Want) << C.Fmt;

  // On the 12-hour clock both midnight and noon print as 12, and only the suffix tells them apart.
  EXPECT_EQ(FormatDateTime("h am/pm", DT(2024, 1, 1, 0)), "12 am");
  EXPECT_EQ(FormatDateTime("h am/pm", DT(2024, 1, 1, 12)), "12 pm");
  EXPECT_EQ(FormatDateTime("h am/pm", DT(2024, 1, 1, 11)), "11 am");
  EXPECT_EQ(FormatDateTime("c", DT(2024, 1, 1)), "2024-01-01");  // midnight: no time
  // The year is padded with zeros to four digits.
  EXPECT_EQ(FormatDateTime("yyyy", DT(5, 1, 1)), "0005");

  // Separators, short date format and month names come from the settings passed in. Month names
  // are indexed from 1, so entry 3 is March.
  TFormatSettings FS;
  FS.DateSeparator = '/';
  FS.TimeSeparator = '.';
  FS.ShortDateFormat = "dd/mm/yyyy";
  FS.LongMonthNames[3] = "Marzo";
  // The time part also uses the given separator, although no time format was set here.
  EXPECT_EQ(FormatDateTime("c", V, FS), "05/03/2024 14.07.09");
  EXPECT_EQ(FormatDateTime("d mmmm", V, FS), "5 Marzo");
  EXPECT_EQ(DateTimeToStr(V, FS), "05/03/2024 14.07.09");
}

TEST(SysUtilsDates, ToStr) {
  // A value without a time prints the date alone, and this holds for day 0 as well.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "2024-03-05");
  EXPECT_EQ(DateTimeToStr(DT(2024, 3, 5, 8, 30)), "2024-03-05 08:30:00");
  EXPECT_EQ(DateToStr(DT(2024, 3, 5, 8, 30)), "2024-03-05");
  EXPECT_EQ(TimeToStr(0.5), "12:00:00");
  EXPECT_EQ(DateTimeToStr(0), "1899-12-30");
}

// The short date format decides the order of the parts, and the separator must match exactly.
// Missing leading zeros and surrounding blanks are accepted; trailing characters, even one more
// separator, are not.
TEST(SysUtilsDates, StrToDateWithSettings) {
  struct {
    const char* ShortFmt;
    char Sep;
    const char* S;
    bool Ok;
    Word Y, M, D;
  } Cases[] = {
      {"yyyy-mm-dd", '-', "2024-03-05", true, 2024, 3, 5},
      {"yyyy-mm-dd", '-', " 2024-3-5 ", true, 2024, 3, 5},
      {"yyyy-mm-dd", '-', "2024-02-30", false, 0, 0, 0},
      {"yyyy-mm-dd", '-', "2024-13-01", false, 0, 0, 0},
      {"yyyy-mm-dd", '-', "2024/03/05", false, 0, 0, 0},
      {"yyyy-mm-dd", '-', "abc", false, 0, 0, 0},
      {"yyyy-mm-dd", '-', "", false, 0, 0, 0},
      {"yyyy-mm-dd", '-', "2024-03-05x", false, 0, 0, 0},
      {"dd/mm/yyyy", '/', "05/03/2024", true, 2024, 3, 5},
      {"d/m/yyyy", '/', "31/12/1999", true, 1999, 12, 31},
      {"m/d/yyyy", '/', "3/5/2024", true, 2024, 3, 5},
      {"dd.mm.yyyy", '.', "05.03.2024", true, 2024, 3, 5},
      {"dd.mm.yyyy", '.', "05.03.2024.", false, 0, 0, 0},
      {"m/d/yyyy", '/', "1/1/0001", true, 1, 1, 1},
  };
  for (auto& C : Cases) {
    TFormatSettings FS;
    FS.ShortDateFormat = C.ShortFmt;
    FS.DateSeparator = C.Sep;
    // Lies before the earliest valid date, so a parser that reports success without setting V is
    // caught by the comparison below.
    TDateTime V = -1e6;
    EXPECT_EQ(TryStrToDate(C.S, V, FS), C.Ok) << C.ShortFmt << " [" << C.S << "]";
    if (C.Ok) {
      EXPECT_EQ(V, EncodeDate(C.Y, C.M, C.D)) << C.S;
    }
  }
  TFormatSettings MDY;
  MDY.ShortDateFormat = "m/d/yyyy";
  MDY.DateSeparator = '/';
  // The same text is March 5 here and, under the day-first settings below, May 3.
  EXPECT_EQ(StrToDate("3/5/2024", MDY), EncodeDate(2024, 3, 5));
  TFormatSettings DMY;
  DMY.ShortDateFormat = "dd/mm/yyyy";
  DMY.DateSeparator = '/';
  EXPECT_EQ(StrToDate("3/5/2024", DMY), EncodeDate(2024, 5, 3));
  EXPECT_EQ(StrToDate("2024-03-05"), EncodeDate(2024, 3, 5));

  // two numbers: the current year
  Word Cur = CurrentYear();
  // The missing year is filled in, while the order of the two numbers still follows the format.
  EXPECT_EQ(StrToDate("03-05"), EncodeDate(Cur, 3, 5));
  EXPECT_EQ(StrToDate("3/5", DMY), EncodeDate(Cur, 5, 3));
  // two-digit years: window 0 = current century; window N = [Cur - N, Cur - N + 99]
  TFormatSettings W = DMY;
  W.TwoDigitYearCenturyWindow = 0;
  // Integer division cuts the year to its century: 2025 / 100 * 100 + 24 gives 2024.
  EXPECT_EQ(StrToDate("1/1/24", W), EncodeDate(Word(Cur / 100 * 100 + 24), 1, 1));
  // With 2025 as the current year the window runs from 1975 to 2074, so 99 becomes 1999 and 00
  // becomes 2000. The checks use bounds and the last two digits, so they do not depend on the year
  // of the run.
  W.TwoDigitYearCenturyWindow = 50;
  Word Y, M, D;
  DecodeDate(StrToDate("1/1/99", W), Y, M, D);
  EXPECT_GE(Y, Cur - 50);
  EXPECT_LE(Y, Cur - 50 + 99);
  EXPECT_EQ(Y % 100, 99);
  DecodeDate(StrToDate("1/1/00", W), Y, M, D);
  EXPECT_GE(Y, Cur - 50);
  EXPECT_EQ(Y % 100, 0);

  EXPECT_EQ(DateConvertMessage([] { StrToDate("2024-02-30"); }), "'2024-02-30' is not a valid date");
  // Text that cannot be parsed returns the default instead of raising.
  EXPECT_EQ(StrToDateDef("bad", 7), 7);
}

// With AM or PM the hour must be 1 to 12, so 13:00 PM and 0:00 AM fail, and 12:00 AM is hour 0.
// The marker may stand before or after the time. Digits after the point are a decimal fraction of
// a second: .5 is 500 milliseconds and .045 is 45.
TEST(SysUtilsDates, StrToTimeAndDateTime) {
  struct {
    const char* S;
    bool Ok;
    Word H, N, S_, Z;
  } Cases[] = {
      {"14:07", true, 14, 7, 0, 0},     {"14:07:09", true, 14, 7, 9, 0},
      {"2:07 PM", true, 14, 7, 0, 0},   {"2:07 pm", true, 14, 7, 0, 0},
      {"PM 2:07", true, 14, 7, 0, 0},   {"12:00 AM", true, 0, 0, 0, 0},
      {"12:30 PM", true, 12, 30, 0, 0}, {"13:00 PM", false, 0, 0, 0, 0},
      {"0:00 AM", false, 0, 0, 0, 0},   {"25:00", false, 0, 0, 0, 0},
      {"10:60", false, 0, 0, 0, 0},     {"14:07:09.045", true, 14, 7, 9, 45},
      {"14:07:09.5", true, 14, 7, 9, 500}, {"7", true, 7, 0, 0, 0},
      {"", false, 0, 0, 0, 0},          {"14:", false, 0, 0, 0, 0},
      {"14:07x", false, 0, 0, 0, 0},
  };
  for (auto& C : Cases) {
    TDateTime V;
    EXPECT_EQ(TryStrToTime(C.S, V), C.Ok) << '[' << C.S << ']';
    if (C.Ok) {
      Word H, N, S, Z;
      // Decoding the result compares whole numbers instead of fractions of a day.
      DecodeTime(V, H, N, S, Z);
      EXPECT_EQ(H, C.H) << C.S;
      EXPECT_EQ(N, C.N) << C.S;
      EXPECT_EQ(S, C.S_) << C.S;
      EXPECT_EQ(Z, C.Z) << C.S;
    }
  }
  EXPECT_EQ(DateConvertMessage([] { StrToTime("x"); }), "'x' is not a valid time");

  EXPECT_EQ(Iso(StrToDateTime("2024-03-05 14:07:09")), "2024-03-05 14:07:09.000");
  EXPECT_EQ(Iso(StrToDateTime("2024-03-05")), "2024-03-05 00:00:00.000");
  // Without a date the result is the bare time, which lies on day 0.
  EXPECT_EQ(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0));
  // Parsing must join date and time in the negative form too: day -1 at 06:00 is -1.25.
  EXPECT_EQ(StrToDateTime("1899-12-29 06:00"), -1.25);
  // The message quotes the whole input, although only the time part is wrong.
  EXPECT_EQ(DateConvertMessage([] { StrToDateTime("2024-03-05 25:00"); }),
            "'2024-03-05 25:00' is not a valid date and time");
  // round trip through DateTimeToStr
  TDateTime V = DT(2024, 3, 5, 14, 7, 9);
  // V has no milliseconds, which the text would drop, so the round trip can be exact.
  EXPECT_EQ(StrToDateTime(DateTimeToStr(V)), V);
  TFormatSettings FS;
  FS.ShortDateFormat = "dd/mm/yyyy";
  FS.DateSeparator = '/';
  FS.TimeSeparator = '.';
  // Writing and reading must use the same settings, here with a point between the time parts.
  EXPECT_EQ(StrToDateTime(DateTimeToStr(V, FS), FS), V);
}

// The clock cannot be predicted, so these are limits: a date has no fraction, and a time lies in
// the range from 0 up to but not including 1.
TEST(SysUtilsDates, NowIsSane) {
  TDateTime N = Now();
  EXPECT_GT(N, EncodeDate(2020, 1, 1));
  EXPECT_LE(Date(), Now());
  EXPECT_EQ(Date(), std::trunc(Date()));
  EXPECT_GE(Time(), 0);
  EXPECT_LT(Time(), 1);
  std::time_t T = std::time(nullptr);
  // One second of tolerance absorbs rounding in the conversion to a fraction of a day and back.
  EXPECT_NEAR(double(DateTimeToTimeT(TimeTToDateTime(T))), double(T), 1);
}

// ---------------------------------------------------------------------------
// DateUtils
// ---------------------------------------------------------------------------
TEST(DateUtils, Increments) {
  // Plain subtraction would give -0.75, which reads as 18:00.
  EXPECT_EQ(IncDay(0.25, -1), -1.25);  // crossing 1899-12-30 keeps the time of day
  EXPECT_EQ(IncDay(-1.25, 1), 0.25);
  // 2024 has a February 29, so two days after the 28th is March 1.
  EXPECT_EQ(Iso(IncDay(DT(2024, 2, 28), 2)), "2024-03-01 00:00:00.000");
  EXPECT_EQ(Iso(IncHour(DT(2024, 1, 1, 23), 2)), "2024-01-02 01:00:00.000");
  EXPECT_EQ(Iso(IncMinute(DT(2024, 1, 1), -1)), "2023-12-31 23:59:00.000");
  EXPECT_EQ(Iso(IncSecond(DT(2024, 1, 1, 0, 0, 59), 1)), "2024-01-01 00:01:00.000");
  EXPECT_EQ(Iso(IncMilliSecond(DT(2024, 1, 1), 1500)), "2024-01-01 00:00:01.500");
  EXPECT_EQ(Iso(IncWeek(DT(2024, 1, 1), 2)), "2024-01-15 00:00:00.000");
  EXPECT_EQ(Iso(IncYear(DT(2024, 6, 1), -24)), "2000-06-01 00:00:00.000");
  // 24 hours after 06:00 on 1899-12-29 is 06:00 on day 0, so time steps must handle the negative
  // form as day steps do.
  EXPECT_EQ(Iso(IncHour(-1.25, 24)), Iso(0.25));
}

// Differences have no sign and count completed units only. Swapping the two dates in the second
// check gives the same 60 days.
TEST(DateUtils, Between) {
  EXPECT_EQ(DaysBetween(DT(2024, 1, 1), DT(2024, 3, 1)), 60);
  EXPECT_EQ(DaysBetween(DT(2024, 3, 1), DT(2024, 1, 1)), 60);
  // One hour short of two days counts as one.
  EXPECT_EQ(DaysBetween(DT(2024, 1, 1, 12), DT(2024, 1, 3, 11)), 1);
  // Both values are 06:00 on neighbouring days, exactly one day apart, although plain subtraction
  // gives 1.5.
  EXPECT_EQ(DaysBetween(-1.25, 0.25), 1);
  EXPECT_EQ(HoursBetween(DT(2024, 1, 1), DT(2024, 1, 2, 5)), 29);
  EXPECT_EQ(MinutesBetween(DT(2024, 1, 1), DT(2024, 1, 1, 1, 30)), 90);
  EXPECT_EQ(SecondsBetween(DT(2024, 1, 1), DT(2024, 1, 1, 0, 1, 1)), 61);
  EXPECT_EQ(MilliSecondsBetween(DT(2024, 1, 1), DT(2024, 1, 1, 0, 0, 0, 7)), 7);
  // 19 days hold two full weeks.
  EXPECT_EQ(WeeksBetween(DT(2024, 1, 1), DT(2024, 1, 20)), 2);
  // These dates are 8767 days apart, just over 24 years of 365.25 days.
  EXPECT_EQ(YearsBetween(DT(2000, 1, 1), DT(2024, 1, 2)), 24);
  // The quotient is about 2.99 and is cut down, so three calendar months count as 2.
  EXPECT_EQ(MonthsBetween(DT(2024, 1, 1), DT(2024, 4, 1)), 2);  // 91 days / 30.4375
  // The span functions keep the fraction that the Between functions drop.
  EXPECT_DOUBLE_EQ(DaySpan(DT(2024, 1, 1), DT(2024, 1, 2, 12)), 1.5);
}

TEST(DateUtils, Parts) {
  TDateTime V = DT(2024, 3, 5, 14, 7, 9, 45);
  EXPECT_EQ(YearOf(V), 2024);
  EXPECT_EQ(MonthOf(V), 3);
  EXPECT_EQ(DayOf(V), 5);
  EXPECT_EQ(HourOf(V), 14);
  EXPECT_EQ(MinuteOf(V), 7);
  EXPECT_EQ(SecondOf(V), 9);
  EXPECT_EQ(MilliSecondOf(V), 45);
  // 31 days of January, 29 of February and 5 of March.
  EXPECT_EQ(DayOfTheYear(V), 65);
  // Here the week starts with Monday as 1 and Sunday is 7, unlike DayOfWeek, which gives 3 for a
  // Tuesday.
  EXPECT_EQ(DayOfTheWeek(V), 2);  // ISO Tuesday
  EXPECT_EQ(DayOfTheWeek(DT(2024, 3, 10)), 7);
  // ISO weeks belong to the year that holds their Thursday. January 1, 2021 was a Friday and so
  // falls in week 53 of 2020, while December 30, 2024 is a Monday in week 1 of 2025.
  EXPECT_EQ(WeekOfTheYear(DT(2021, 1, 1)), 53);
  EXPECT_EQ(WeekOfTheYear(DT(2024, 1, 1)), 1);
  EXPECT_EQ(WeekOfTheYear(DT(2024, 12, 30)), 1);
  EXPECT_EQ(WeeksInAYear(2020), 53);
  EXPECT_EQ(WeeksInAYear(2021), 52);
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(V), 31);
  EXPECT_EQ(DaysInAYear(2024), 366);
  EXPECT_TRUE(IsInLeapYear(V));
  EXPECT_TRUE(IsPM(V));
  EXPECT_EQ(DateOf(V), EncodeDate(2024, 3, 5));
  // Taking the time out of a value near 45356 loses some low bits, hence the tolerance.
  EXPECT_NEAR(TimeOf(V), double(EncodeTime(14, 7, 9, 45)), 1e-12);
  // The day of a negative value is cut towards zero, and its time comes back as a positive
  // fraction.
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  EXPECT_EQ(Iso(StartOfTheDay(V)), "2024-03-05 00:00:00.000");
  EXPECT_EQ(Iso(EndOfTheDay(V)), "2024-03-05 23:59:59.999");
  // The end of a negative day has the larger magnitude, just short of -2.
  EXPECT_EQ(Iso(EndOfTheDay(-1.25)), "1899-12-29 23:59:59.999");
  EXPECT_EQ(Iso(StartOfTheMonth(V)), "2024-03-01 00:00:00.000");
  EXPECT_EQ(Iso(EndOfTheMonth(DT(2024, 2, 10))), "2024-02-29 23:59:59.999");
  EXPECT_EQ(Iso(StartOfTheYear(V)), "2024-01-01 00:00:00.000");
  EXPECT_EQ(Iso(EndOfTheYear(V)), "2024-12-31 23:59:59.999");
  EXPECT_TRUE(IsValidDate(2024, 2, 29));
  // Hour 24 is refused; midnight belongs to the next day as hour 0.
  EXPECT_FALSE(IsValidDateTime(2024, 2, 29, 24, 0, 0, 0));
  EXPECT_THROW(EncodeDateTime(2024, 2, 30, 0, 0, 0, 0), EConvertError);
  Word Y, M, D, H, N, S, Z;
  DecodeDateTime(V, Y, M, D, H, N, S, Z);
  // Adding up the seven parts checks them in a single comparison.
  EXPECT_EQ(Y + M + D + H + N + S + Z, 2024 + 3 + 5 + 14 + 7 + 9 + 45);
  EXPECT_TRUE(IsToday(Now()));
  EXPECT_EQ(Tomorrow() - Yesterday(), 2);
}

TEST(DateUtils, CompareAndUnix) {
  TDateTime A = DT(2024, 3, 5, 10), B = DT(2024, 3, 5, 11), C = DT(2024, 3, 6, 9);
  EXPECT_EQ(CompareDateTime(A, B), -1);
  EXPECT_EQ(CompareDateTime(B, A), 1);
  // 1e-10 of a day is about 9 microseconds, below the millisecond resolution, so the values count
  // as equal.
  EXPECT_EQ(CompareDateTime(A, A + 1e-10), 0);
  EXPECT_EQ(CompareDate(A, B), 0);
  EXPECT_EQ(CompareDate(C, A), 1);
  // C is a day later, but only the times are compared, and 9:00 comes before 10:00.
  EXPECT_EQ(CompareTime(C, A), -1);
  EXPECT_TRUE(SameDate(A, B));
  EXPECT_FALSE(SameDateTime(A, B));
  EXPECT_TRUE(SameTime(A, DT(2000, 1, 1, 10)));
  EXPECT_TRUE(IsSameDay(A, B));

  // 1970-01-01 is 25569 days after 1899-12-30.
  EXPECT_EQ(UnixToDateTime(0), 25569);
  EXPECT_EQ(DateTimeToUnix(EncodeDate(2000, 1, 1)), 946684800);
  EXPECT_EQ(Iso(UnixToDateTime(1709647629)), "2024-03-05 14:07:09.000");
  // Seconds before 1970 are negative and must survive the round trip without being off by one.
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-1)), -1);
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-2208988800LL)), -2208988800LL);  // 1900-01-01
  // One hour before day 0. The result must be the negative form, about -1.958, to read as 23:00.
  EXPECT_EQ(Iso(UnixToDateTime(-2209165200LL)), "1899-12-29 23:00:00.000");
}
