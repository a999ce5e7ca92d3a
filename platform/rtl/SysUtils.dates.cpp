// SysUtils: date and time encoding, formatting and parsing.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SysConst.h"
#include "SysUtils.h"

namespace vcl {

// Converts between TDateTime values, calendar fields, C time types and text. A TDateTime holds a
// day count in its whole part and the time of day in the magnitude of its fraction, and decoding
// first goes through DateTimeToTimeStamp, which rounds to whole milliseconds. Formatting decodes a
// value once into TDateParts, then AppendFormat walks the format string and calls itself for
// formats taken from the settings. Parsing runs the other way: a TScanner moves over the text,
// ScanDate and ScanTime collect numbers from it, and the TryEncode functions check and pack them.
// The throwing and defaulting StrTo functions are thin layers over the TryStrTo ones.
const Word MonthDays[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
Int64 DaysFromCivil(Int64 Y, unsigned M, unsigned D) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the very end. For 1970-01-01 this gives Y = 1969, Doy = 306 and Doe = 135080 in
  // era 4, and 4 * 146097 + 135080 - 719468 = 0.
  Y -= M <= 2;
  // Division in C++ rounds toward zero, so negative years are shifted by 399 first to get the
  // floor. Yoe then stays in 0..399 for both signs.
  const Int64 Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = unsigned(Y - Era * 400);
  const unsigned Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + Int64(Doe) - 719468;
}

// Inverse of DaysFromCivil: splits the day count into a 400-year era of 146097 days, a year of the
// era and a day of a year that starts on 1 March.
void CivilFromDays(Int64 Z, Int64& Y, unsigned& M, unsigned& D) {
  Z += 719468;
  const Int64 Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned Doe = unsigned(Z - Era * 146097);
  // Takes the leap days out of Doe before dividing by 365. The last term matters only on the final
  // day of an era: for Doe = 146096 the sum is 146096 - 100 + 4 - 1 = 145999, which gives year 399
  // and not 400.
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  Y = Int64(Yoe) + Era * 400;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  // Mp is the month counted from March = 0. Doy = 306 gives Mp = 10, D = 1 and M = 1, which is 1
  // January, and the last line then moves the year forward again.
  const unsigned Mp = (5 * Doy + 2) / 153;
  D = Doy - (153 * Mp + 2) / 5 + 1;
  M = Mp < 10 ? Mp + 3 : Mp - 9;
  Y += M <= 2;
}

}  // namespace

// ---------------------------------------------------------------------------
// Encoding and decoding
// ---------------------------------------------------------------------------
bool IsLeapYear(Word Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

// Splits a value into a day number and the milliseconds since midnight. The sign applies to the
// day only: -1.25 becomes one day before day zero at 06:00, not at 18:00.
TTimeStamp DateTimeToTimeStamp(TDateTime DateTime) {
  TTimeStamp TS;
  if (DateTime == std::floor(DateTime) && std::fabs(DateTime) < 1e7) {
    // A whole day: no time part to round.
    TS.Time = 0;
    TS.Date = Integer(DateDelta + Int64(DateTime));
    return TS;
  }
  // Rounding happens on the whole value before it is split, so a time within half a millisecond of
  // midnight carries into the day number instead of giving a Time of MSecsPerDay.
  long double Ms = std::nearbyint(std::fabs((long double)DateTime) * MSecsPerDay);
  if (!(Ms < 1e15L)) Ms = 0;  // NaN or absurd: treat as the epoch
  Int64 M = Int64(Ms);
  Int64 Days = M / MSecsPerDay;
  TS.Time = Integer(M % MSecsPerDay);
  TS.Date = Integer(DateDelta + (DateTime < 0 ? -Days : Days));
  return TS;
}

// Rebuilds the value by moving the time away from zero, to match DateTimeToTimeStamp: day -1 with
// 06:00 gives -1 - 0.25 = -1.25.
TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp) {
  Int64 Days = Int64(TimeStamp.Date) - DateDelta;
  double T = double(TimeStamp.Time) / MSecsPerDay;
  return Days >= 0 ? double(Days) + T : double(Days) - T;
}

bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date) {
  // The month is checked before it indexes MonthDays, whose leading 0 lets months 1 to 12 be used
  // directly. Date is left as it was when the check fails.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > MonthDays[IsLeapYear(Year)][Month])
    return false;
  Date = double(DaysFromCivil(Year, Month, Day) + UnixDateDelta);
  return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
  TDateTime D;
  // D is set only on success, so the return below relies on ConvertError leaving the function.
  if (!TryEncodeDate(Year, Month, Day, D)) ConvertError(SDateEncodeError);
  return D;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time) {
  if (Hour >= HoursPerDay || Min >= MinsPerHour || Sec >= SecsPerMin || MSec >= MSecsPerSec)
    return false;
  // The parts are summed as whole milliseconds and divided once, so there is a single rounding.
  // 06:30 gives 23400000 / MSecsPerDay, and the largest accepted input, 23:59:59.999, still stays
  // below 1.
  Time = double(Int64(Hour) * 3600000 + Int64(Min) * 60000 + Int64(Sec) * 1000 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
  TDateTime T;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, T)) ConvertError(STimeEncodeError);
  return T;
}

// The result tells whether the year is a leap year, not whether decoding worked. Day numbers of
// zero or less set all four outputs to 0 and also return false, so callers that need a real date
// must look at the fields.
bool DecodeDateFully(TDateTime Date, Word& Year, Word& Month, Word& Day, Word& DOW) {
  TTimeStamp TS = DateTimeToTimeStamp(Date);
  if (TS.Date <= 0) {
    Year = Month = Day = DOW = 0;
    return false;
  }
  DOW = Word(TS.Date % 7 + 1);
  Int64 Y;
  unsigned M, D;
  // CivilFromDays counts from 1970-01-01, so both offsets come off: DateDelta leads back to
  // TDateTime's own day zero and UnixDateDelta from there to 1970.
  CivilFromDays(Int64(TS.Date) - DateDelta - UnixDateDelta, Y, M, D);
  Year = Word(Y);
  Month = Word(M);
  Day = Word(D);
  return IsLeapYear(Year);
}

void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day) {
  Word Dow;
  DecodeDateFully(Date, Year, Month, Day, Dow);
}

void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  // Uses the same rounding as DecodeDate, so the two agree near midnight: when the time rounds up
  // to 00:00:00.000, the date has already moved on by a day. A Time of 23400000 gives 6 hours and
  // 390 % 60 = 30 minutes.
  Integer T = DateTimeToTimeStamp(Time).Time;
  Hour = Word(T / 3600000);
  Min = Word(T / 60000 % 60);
  Sec = Word(T / 1000 % 60);
  MSec = Word(T % 1000);
}

// Joins the whole part of one value with the fraction of another. The time is subtracted for a
// negative date because the fraction counts as a magnitude.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) {
  double T = std::fabs(Time - std::trunc(Time));
  return Date < 0 ? std::trunc(Date) - T : std::trunc(Date) + T;
}

Integer DayOfWeek(TDateTime Date) { return DateTimeToTimeStamp(Date).Date % 7 + 1; }

// Works on a single running month number so that years carry by themselves. January 2023 less one
// month is 24276 - 1 = 24275, which gives year 2022 and month 24275 - 24264 + 1 = 12.
void IncAMonth(Word& Year, Word& Month, Word& Day, Integer NumberOfMonths) {
  Int64 Total = Int64(Year) * 12 + (Month - 1) + NumberOfMonths;
  Int64 Y = Total >= 0 ? Total / 12 : (Total - 11) / 12;
  Year = Word(Y);
  Month = Word(Total - Y * 12 + 1);
  Word Max = MonthDays[IsLeapYear(Year)][Month];
  // The day is cut to the length of the new month: 31 January plus one month becomes 28 or 29
  // February.
  if (Day > Max) Day = Max;
}

void ReplaceTime(TDateTime& DateTime, TDateTime NewTime) {
  double T = std::fabs(NewTime - std::trunc(NewTime));
  DateTime = std::trunc(DateTime);
  DateTime = DateTime >= 0 ? DateTime + T : DateTime - T;
}

void ReplaceDate(TDateTime& DateTime, TDateTime NewDate) {
  // Starts from the new date and gives it the old time, going through a copy because DateTime is
  // still needed as the source of that time.
  TDateTime Temp = NewDate;
  ReplaceTime(Temp, DateTime);
  DateTime = Temp;
}

TDateTime IncMonth(TDateTime Date, Integer NumberOfMonths) {
  Word Y, M, D;
  DecodeDate(Date, Y, M, D);
  IncAMonth(Y, M, D, NumberOfMonths);
  // EncodeDate checks the year again, so a step past 9999 ends in its error. The time is copied as
  // a fraction from Date afterwards and is not rebuilt from decoded fields.
  TDateTime R = EncodeDate(Y, M, D);
  ReplaceTime(R, Date);
  return R;
}

namespace {
TDateTime FromTm(const std::tm& T, Integer MSec) {
  TDateTime D = EncodeDate(Word(T.tm_year + 1900), Word(T.tm_mon + 1), Word(T.tm_mday));
  // A std::tm may hold second 60 for a leap second, which EncodeTime would reject, so it is held
  // at 59.
  TDateTime Tm = EncodeTime(Word(T.tm_hour), Word(T.tm_min), Word(std::min(T.tm_sec, 59)), Word(MSec));
  return ComposeDateTime(D, Tm);
}
}  // namespace

// When set, it supplies the result of Now, and through it of Date, Time and GetTime.
TDateTime (*NowHook)() = nullptr;

TDateTime Now() {
  if (NowHook) return NowHook();
  timespec TS;
  clock_gettime(CLOCK_REALTIME, &TS);
  std::tm T;
  localtime_r(&TS.tv_sec, &T);
  return FromTm(T, Integer(TS.tv_nsec / 1000000));
}

TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() {
  // The clock is read once and kept, so the whole part taken off belongs to the same moment even
  // at midnight.
  TDateTime N = Now();
  return N - std::trunc(N);
}
TDateTime GetTime() { return Time(); }

// Reads the system clock in local time and not through Now, so NowHook has no effect here.
// ScanDate uses it to complete dates with a short or absent year.
Word CurrentYear() {
  std::time_t Tt = std::time(nullptr);
  std::tm T;
  localtime_r(&Tt, &T);
  return Word(T.tm_year + 1900);
}

TDateTime TimeTToDateTime(std::time_t Tt) {
  std::tm T;
  localtime_r(&Tt, &T);
  return FromTm(T, 0);
}

// Takes the value as local time and drops the milliseconds. mktime returns -1 when it cannot
// represent the time.
std::time_t DateTimeToTimeT(TDateTime DT) {
  Word Y, Mo, D, H, Mi, S, Ms;
  DecodeDate(DT, Y, Mo, D);
  DecodeTime(DT, H, Mi, S, Ms);
  std::tm T{};
  T.tm_year = Y - 1900;
  T.tm_mon = Mo - 1;
  T.tm_mday = D;
  T.tm_hour = H;
  T.tm_min = Mi;
  T.tm_sec = S;
  // A negative value makes mktime work out for itself whether daylight saving time applies on that
  // date.
  T.tm_isdst = -1;
  return mktime(&T);
}

// ---------------------------------------------------------------------------
// FormatDateTime
// ---------------------------------------------------------------------------
namespace {

// The decoded fields shared by a format and the formats nested in it. The four date fields are all
// 0 when the day number is out of range, so AppendFormat tests Month and DOW before using them as
// indexes into the name tables.
struct TDateParts {
  Word Year, Month, Day, DOW, Hour, Min, Sec, MSec;
};

inline char UpCase(char C) { return (C >= 'a' && C <= 'z') ? char(C - 32) : C; }

// Pads with zeros on the left up to Digits but never cuts: 5 with two digits gives "05", and 123
// stays "123".
void AppendNum(String& Out, Integer V, Integer Digits) {
  String S = IntToStr(V);
  if (Integer(S.size()) < Digits) S.insert(0, size_t(Digits) - S.size(), '0');
  Out += S;
}

bool StartsTextAt(const String& S, size_t I, const char* Tok) {
  size_t L = std::strlen(Tok);
  if (I + L > S.size()) return false;
  for (size_t K = 0; K < L; ++K)
    if (UpCase(S[I + K]) != UpCase(Tok[K])) return false;
  return true;
}

void AppendFormat(String& Out, const String& F, const TDateParts& P, const TFormatSettings& FS,
                  int Depth) {
  // Formats from the settings may refer to each other or to themselves, such as a ShortDateFormat
  // that contains "c". The depth limit ends that recursion after three levels.
  if (Depth > 2) return;
  size_t I = 0, N = F.size();
  char LastToken = ' ';
  bool Use12Hour = false;
  while (I < N) {
    char Starter = F[I];
    char Tok = UpCase(Starter);
    if (Tok >= 'A' && Tok <= 'Z') {
      // An m right after an hour token means minutes. Only letters change LastToken, so the colon
      // in "hh:mm" does not break the link, and a further m after the minutes means the month
      // again.
      if (Tok == 'M' && LastToken == 'H') Tok = 'N';
      LastToken = Tok;
    }
    // Consumes the run of characters equal to Starter and returns its length. The comparison is
    // case-sensitive, so "Mm" counts as two tokens of one letter.
    auto Count = [&]() {
      size_t J = I;
      while (J < N && F[J] == Starter) ++J;
      size_t C = J - I;
      I = J;
      return Integer(C);
    };
    switch (Tok) {
      case 'Y': {
        Integer C = Count();
        if (C <= 2) AppendNum(Out, P.Year % 100, 2);
        else AppendNum(Out, P.Year, 4);
        break;
      }
      case 'G':
      case 'E': Count(); break;  // eras: not used
      case 'M': {
        Integer C = Count();
        // Month is 0 for a date that could not be decoded. The numeric forms then print zeros and
        // the name forms print nothing.
        if (P.Month < 1 || P.Month > 12) {
          if (C <= 2) AppendNum(Out, P.Month, C);
          break;
        }
        switch (C) {
          case 1: AppendNum(Out, P.Month, 1); break;
          case 2: AppendNum(Out, P.Month, 2); break;
          case 3: Out += FS.ShortMonthNames[P.Month]; break;
          default: Out += FS.LongMonthNames[P.Month]; break;
        }
        break;
      }
      case 'D': {
        Integer C = Count();
        switch (C) {
          case 1: AppendNum(Out, P.Day, 1); break;
          case 2: AppendNum(Out, P.Day, 2); break;
          case 3: if (P.DOW >= 1 && P.DOW <= 7) Out += FS.ShortDayNames[P.DOW]; break;
          case 4: if (P.DOW >= 1 && P.DOW <= 7) Out += FS.LongDayNames[P.DOW]; break;
          case 5: AppendFormat(Out, FS.ShortDateFormat, P, FS, Depth + 1); break;
          default: AppendFormat(Out, FS.LongDateFormat, P, FS, Depth + 1); break;
        }
        break;
      }
      case 'H': {
        Integer C = Count();
        // 12-hour clock when an am/pm token follows before the next hour token
        Use12Hour = false;
        // Q holds the open quote character, so letters inside quoted text are not taken for
        // tokens. The first unquoted a or h decides: in "h:nn am/pm" the search meets the a and
        // chooses the 12-hour clock.
        char Q = 0;
        for (size_t J = I; J < N; ++J) {
          char X = F[J];
          if (Q) {
            if (X == Q) Q = 0;
            continue;
          }
          if (X == '\'' || X == '"') {
            Q = X;
          } else if (X == 'A' || X == 'a') {
            Use12Hour = StartsTextAt(F, J, "AM/PM") || StartsTextAt(F, J, "A/P") ||
                        StartsTextAt(F, J, "AMPM");
            break;
          } else if (X == 'H' || X == 'h') {
            break;
          }
        }
        Integer H = P.Hour;
        if (Use12Hour) {
          // Hours 0 and 12 both become 12, and 13 becomes 1.
          H %= 12;
          if (H == 0) H = 12;
        }
        AppendNum(Out, H, C > 1 ? 2 : 1);
        break;
      }
      case 'N': {
        Integer C = Count();
        AppendNum(Out, P.Min, C > 1 ? 2 : 1);
        break;
      }
      case 'S': {
        Integer C = Count();
        AppendNum(Out, P.Sec, C > 1 ? 2 : 1);
        break;
      }
      case 'Z': {
        Integer C = Count();
        AppendNum(Out, P.MSec, C >= 3 ? 3 : 1);
        break;
      }
      case 'T': {
        Integer C = Count();
        AppendFormat(Out, C == 1 ? FS.ShortTimeFormat : FS.LongTimeFormat, P, FS, Depth + 1);
        break;
      }
      case 'C': {
        Count();
        AppendFormat(Out, FS.ShortDateFormat, P, FS, Depth + 1);
        // At exactly midnight the time is left out, and with it the space.
        if (P.Hour || P.Min || P.Sec || P.MSec) {
          Out += ' ';
          AppendFormat(Out, FS.LongTimeFormat, P, FS, Depth + 1);
        }
        break;
      }
      case 'A': {
        // The longer spellings must be tried before the shorter ones, as "AAA" would also match
        // the start of "AAAA". For "AM/PM" and "A/P" the letters are copied from the format
        // itself, which keeps their case; only "AMPM" uses the strings in the settings.
        if (StartsTextAt(F, I, "AM/PM")) {
          Out.append(F, P.Hour >= 12 ? I + 3 : I, 2);
          I += 5;
        } else if (StartsTextAt(F, I, "A/P")) {
          Out += F[P.Hour >= 12 ? I + 2 : I];
          I += 3;
        } else if (StartsTextAt(F, I, "AMPM")) {
          Out += P.Hour >= 12 ? FS.TimePMString : FS.TimeAMString;
          I += 4;
        } else if (StartsTextAt(F, I, "AAAA")) {
          if (P.DOW >= 1 && P.DOW <= 7) Out += FS.LongDayNames[P.DOW];
          I += 4;
        } else if (StartsTextAt(F, I, "AAA")) {
          if (P.DOW >= 1 && P.DOW <= 7) Out += FS.ShortDayNames[P.DOW];
          I += 3;
        } else {
          Out += Starter;
          ++I;
        }
        break;
      }
      case '/':
        if (FS.DateSeparator) Out += FS.DateSeparator;
        ++I;
        break;
      case ':':
        if (FS.TimeSeparator) Out += FS.TimeSeparator;
        ++I;
        break;
      case '\'':
      case '"': {
        size_t J = F.find(Starter, I + 1);
        // A quote that is never closed runs to the end of the format. Only the same kind of quote
        // closes it, so "'" can be written inside double quotes.
        if (J == String::npos) J = N;
        Out.append(F, I + 1, J - I - 1);
        I = J < N ? J + 1 : N;
        break;
      }
      default:
        Out += Starter;
        ++I;
        break;
    }
  }
}

}  // namespace

void DateTimeToString(String& Result, const String& Format, TDateTime DateTime,
                      const TFormatSettings& Settings) {
  TDateParts P;
  DecodeDateFully(DateTime, P.Year, P.Month, P.Day, P.DOW);
  DecodeTime(DateTime, P.Hour, P.Min, P.Sec, P.MSec);
  Result.clear();
  // An empty format means "C", the short date followed by the time when there is one.
  AppendFormat(Result, Format.empty() ? String("C") : Format, P, Settings, 0);
}

void DateTimeToString(String& Result, const String& Format, TDateTime DateTime) {
  DateTimeToString(Result, Format, DateTime, FormatSettings);
}

String FormatDateTime(const String& Format, TDateTime DateTime, const TFormatSettings& Settings) {
  String R;
  DateTimeToString(R, Format, DateTime, Settings);
  return R;
}

String FormatDateTime(const String& Format, TDateTime DateTime) {
  return FormatDateTime(Format, DateTime, FormatSettings);
}

String DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings) {
  return FormatDateTime("c", DateTime, Settings);
}
String DateTimeToStr(TDateTime DateTime) { return DateTimeToStr(DateTime, FormatSettings); }
String DateToStr(TDateTime Date, const TFormatSettings& Settings) {
  return FormatDateTime(Settings.ShortDateFormat, Date, Settings);
}
String DateToStr(TDateTime Date) { return DateToStr(Date, FormatSettings); }
String TimeToStr(TDateTime Time, const TFormatSettings& Settings) {
  return FormatDateTime(Settings.LongTimeFormat, Time, Settings);
}
String TimeToStr(TDateTime Time) { return TimeToStr(Time, FormatSettings); }

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------
namespace {

// A cursor over the text being parsed. It keeps only a reference, so the string must outlive it.
// The token methods skip blanks first, and those blanks stay skipped even when the token does not
// match.
struct TScanner {
  const String& S;
  size_t Pos = 0;

  void Blanks() {
    while (Pos < S.size() && (S[Pos] == ' ' || S[Pos] == '\t')) ++Pos;
  }
  bool AtEnd() {
    Blanks();
    return Pos >= S.size();
  }
  // Reads an unsigned number and reports its digits, leading zeros included, which lets ScanDate
  // tell "05" from "0005". Reading stops once V reaches 100000, and a digit still waiting there is
  // a failure, so "1234567" is refused and V cannot overflow.
  bool Number(Integer& N, Integer& Digits) {
    Blanks();
    size_t B = Pos;
    Int64 V = 0;
    while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && V < 100000) V = V * 10 + (S[Pos++] - '0');
    Digits = Integer(Pos - B);
    if (Digits == 0 || (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9')) return false;
    N = Integer(V);
    return true;
  }
  bool Ch(char C) {
    // A separator of '\0' in the settings stands for none and must never match.
    if (C == '\0') return false;
    Blanks();
    if (Pos < S.size() && S[Pos] == C) {
      ++Pos;
      return true;
    }
    return false;
  }
  bool Text(const String& T) {
    // An empty string would match anywhere without moving Pos, so an unset AM or PM text has to
    // count as no match.
    if (T.empty()) return false;
    Blanks();
    if (Pos + T.size() <= S.size() && AnsiSameText(S.substr(Pos, T.size()), T)) {
      Pos += T.size();
      return true;
    }
    return false;
  }
};

enum TDateOrder { doMDY, doDMY, doYMD };

// The first d, m or y outside quotes decides the order; a format with none of them falls back to
// month, day, year.
TDateOrder GetDateOrder(const String& Fmt) {
  char Q = 0;
  for (char C : Fmt) {
    if (Q) {
      if (C == Q) Q = 0;
      continue;
    }
    if (C == '\'' || C == '"') Q = C;
    switch (UpCase(C)) {
      case 'D': return doDMY;
      case 'M': return doMDY;
      case 'Y': return doYMD;
      default: break;
    }
  }
  return doMDY;
}

// Accepts two or three numbers. With two, the year is the current one, and the day comes first
// only in day-month-year order.
bool ScanDate(TScanner& Sc, TDateTime& Date, const TFormatSettings& FS) {
  TDateOrder Order = GetDateOrder(FS.ShortDateFormat);
  Integer N1, N2, N3, L1, L2, L3;
  if (!(Sc.Number(N1, L1) && Sc.Ch(FS.DateSeparator) && Sc.Number(N2, L2))) return false;
  Integer Y, M, D;
  if (Sc.Ch(FS.DateSeparator)) {
    if (!Sc.Number(N3, L3)) return false;
    Integer YearLen;
    switch (Order) {
      case doMDY: Y = N3; YearLen = L3; M = N1; D = N2; break;
      case doDMY: Y = N3; YearLen = L3; M = N2; D = N1; break;
      default: Y = N1; YearLen = L1; M = N2; D = N3; break;
    }
    if (YearLen <= 2) {
      // Places a year of one or two digits in the hundred years that start at Cur. With a window
      // of 50 in 2024, Cur is 1974: "80" gives 1980, while "30" gives 1930, which lies before Cur
      // and becomes 2030. With a window of 0 the current century is used as it is.
      Integer Cur = CurrentYear() - FS.TwoDigitYearCenturyWindow;
      Y += Cur / 100 * 100;
      if (FS.TwoDigitYearCenturyWindow > 0 && Y < Cur) Y += 100;
    }
  } else {
    Y = CurrentYear();
    if (Order == doDMY) {
      D = N1;
      M = N2;
    } else {
      M = N1;
      D = N2;
    }
  }
  if (FS.DateSeparator != '.') Sc.Ch('.');
  Sc.Blanks();
  // The ranges are checked before the casts to Word, which would otherwise turn a month of 65537
  // into 1.
  if (Y < 1 || Y > 9999 || M < 1 || M > 12 || D < 1 || D > 31) return false;
  return TryEncodeDate(Word(Y), Word(M), Word(D), Date);
}

bool ScanTime(TScanner& Sc, TDateTime& Time, const TFormatSettings& FS) {
  // Returns the hours to add, 0 for AM and 12 for PM, or -1 when there is no marker. The plain
  // "AM" and "PM" are accepted whatever the settings say.
  auto AmPm = [&]() -> Integer {
    if (Sc.Text(FS.TimeAMString) || Sc.Text("AM")) return 0;
    if (Sc.Text(FS.TimePMString) || Sc.Text("PM")) return 12;
    return -1;
  };
  Integer Base = AmPm();
  Integer H, Mi = 0, Se = 0, Ms = 0, L;
  if (!Sc.Number(H, L)) return false;
  if (Sc.Ch(FS.TimeSeparator)) {
    if (!Sc.Number(Mi, L)) return false;
    if (Sc.Ch(FS.TimeSeparator)) {
      if (!Sc.Number(Se, L)) return false;
      if (Sc.Ch(FS.DecimalSeparator)) {
        // fraction of a second: ".5" is 500 ms, ".123" 123 ms
        size_t B = Sc.Pos;
        Integer Frac = 0, K = 0;
        while (Sc.Pos < Sc.S.size() && Sc.S[Sc.Pos] >= '0' && Sc.S[Sc.Pos] <= '9') {
          // Digits after the third are read but dropped, and shorter fractions are filled up
          // below: ".05" gives 5 after two digits and then 50 ms.
          if (K < 3) Frac = Frac * 10 + (Sc.S[Sc.Pos] - '0'), ++K;
          ++Sc.Pos;
        }
        if (Sc.Pos == B) return false;
        while (K < 3) Frac *= 10, ++K;
        Ms = Frac;
      }
    }
  }
  // A marker may stand before or after the time; the second place is tried only when the first had
  // none.
  if (Base < 0) Base = AmPm();
  if (Base >= 0) {
    if (H == 0 || H > 12) return false;
    // 12 counts as 0 before Base is added, so 12 AM becomes 0 and 12 PM becomes 12.
    if (H == 12) H = 0;
    H += Base;
  }
  Sc.Blanks();
  if (H < 0 || H > 23 || Mi > 59 || Se > 59) return false;
  return TryEncodeTime(Word(H), Word(Mi), Word(Se), Word(Ms), Time);
}

}  // namespace

bool TryStrToDate(const String& S, TDateTime& Value, const TFormatSettings& Settings) {
  TScanner Sc{S};
  TDateTime D;
  // Text left after the date makes the call fail, and Value is written only once everything has
  // matched.
  if (!ScanDate(Sc, D, Settings) || !Sc.AtEnd()) return false;
  Value = D;
  return true;
}

bool TryStrToTime(const String& S, TDateTime& Value, const TFormatSettings& Settings) {
  TScanner Sc{S};
  TDateTime T;
  if (!ScanTime(Sc, T, Settings) || !Sc.AtEnd()) return false;
  Value = T;
  return true;
}

bool TryStrToDateTime(const String& S, TDateTime& Value, const TFormatSettings& Settings) {
  TScanner Sc{S};
  TDateTime D, T = 0;
  // ScanTime runs only if something follows the date; otherwise T keeps its 0 and the result is
  // midnight. If this reading fails, the whole text is tried again from its start as a time alone.
  if (ScanDate(Sc, D, Settings) && (Sc.AtEnd() || (ScanTime(Sc, T, Settings) && Sc.AtEnd()))) {
    Value = ComposeDateTime(D, T);
    return true;
  }
  return TryStrToTime(S, Value, Settings);
}

bool TryStrToDate(const String& S, TDateTime& Value) { return TryStrToDate(S, Value, FormatSettings); }
bool TryStrToTime(const String& S, TDateTime& Value) { return TryStrToTime(S, Value, FormatSettings); }
bool TryStrToDateTime(const String& S, TDateTime& Value) {
  return TryStrToDateTime(S, Value, FormatSettings);
}

TDateTime StrToDate(const String& S, const TFormatSettings& Settings) {
  TDateTime V;
  if (!TryStrToDate(S, V, Settings)) ConvertErrorFmt(SInvalidDate, {S});
  return V;
}
TDateTime StrToDate(const String& S) { return StrToDate(S, FormatSettings); }
// Never raises a conversion error of its own for bad text: a failed parse gives Default.
TDateTime StrToDateDef(const String& S, TDateTime Default, const TFormatSettings& Settings) {
  TDateTime V;
  return TryStrToDate(S, V, Settings) ? V : Default;
}
TDateTime StrToDateDef(const String& S, TDateTime Default) {
  return StrToDateDef(S, Default, FormatSettings);
}

TDateTime StrToTime(const String& S, const TFormatSettings& Settings) {
  TDateTime V;
  if (!TryStrToTime(S, V, Settings)) ConvertErrorFmt(SInvalidTime, {S});
  return V;
}
TDateTime StrToTime(const String& S) { return StrToTime(S, FormatSettings); }
TDateTime StrToTimeDef(const String& S, TDateTime Default, const TFormatSettings& Settings) {
  TDateTime V;
  return TryStrToTime(S, V, Settings) ? V : Default;
}
TDateTime StrToTimeDef(const String& S, TDateTime Default) {
  return StrToTimeDef(S, Default, FormatSettings);
}

TDateTime StrToDateTime(const String& S, const TFormatSettings& Settings) {
  TDateTime V;
  if (!TryStrToDateTime(S, V, Settings)) ConvertErrorFmt(SInvalidDateTime, {S});
  return V;
}
TDateTime StrToDateTime(const String& S) { return StrToDateTime(S, FormatSettings); }
TDateTime StrToDateTimeDef(const String& S, TDateTime Default, const TFormatSettings& Settings) {
  TDateTime V;
  return TryStrToDateTime(S, V, Settings) ? V : Default;
}
TDateTime StrToDateTimeDef(const String& S, TDateTime Default) {
  return StrToDateTimeDef(S, Default, FormatSettings);
}

}  // namespace vcl
