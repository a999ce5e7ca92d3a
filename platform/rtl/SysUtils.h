// The run-time library's utility routines: strings, numbers, formatting, dates,
// files and paths, in the framework's spelling and with its semantics.
//
// Conventions
// - Strings are UTF-8 bytes. Indexes are one-based like the framework's
//   (Copy, Pos, Delete, Insert); lengths count bytes. The "Ansi" routines are
//   the UTF-8 aware ones (case folding and comparison by code point); the
//   others are byte-wise ASCII.
// - Formatting and parsing never read the process locale. They use a
//   TFormatSettings: either one passed explicitly (thread-safe) or the global
//   `FormatSettings` (shared; change it only at start-up or from one thread).
// - The framework's old global variables (DecimalSeparator, ShortDateFormat, ...)
//   are accessor functions returning a reference into the global FormatSettings:
//       DecimalSeparator() = ',';      String F = ShortDateFormat();
// - Conversion failures raise EConvertError with the framework's messages
//   (texts in SysConst.h); the Try* forms return false instead.
// - TDateTime counts days since 1899-12-30. The fraction is the time of day; for
//   dates before 1899-12-30 the value is negative and the fraction is still the
//   time of day in absolute value (-1.25 is 1899-12-29 06:00).
#pragma once

#include <ctime>
#include <initializer_list>
#include <vector>

#include "System.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Format settings
// ---------------------------------------------------------------------------

// A fixed array of strings indexed Lo..Hi, like the framework's
// "array[1..12] of string": FormatSettings.ShortMonthNames[1] == "Jan".
template <int Lo, int Hi>
struct TStringArray {
  String Items[Hi - Lo + 1];
  String& operator[](int I) { return Items[I - Lo]; }
  const String& operator[](int I) const { return Items[I - Lo]; }
  static constexpr int Low() { return Lo; }
  static constexpr int High() { return Hi; }
  String* begin() { return Items; }
  String* end() { return Items + (Hi - Lo + 1); }
  const String* begin() const { return Items; }
  const String* end() const { return Items + (Hi - Lo + 1); }
};

// Defaults: '.' decimals, ',' thousands, '-' date and ':' time separators,
// ISO-like short date "yyyy-mm-dd", English names, "$" before the amount and
// "-$1.00" for negative amounts (NegCurrFormat 1).
struct TFormatSettings {
  // Currency: CurrencyFormat 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  // NegCurrFormat 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$",
  // 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $",
  // 14 "($ 1)", 15 "(1 $)".
  Byte CurrencyFormat = 0;
  Byte NegCurrFormat = 1;
  Char ThousandSeparator = ',';
  Char DecimalSeparator = '.';
  Byte CurrencyDecimals = 2;
  Char DateSeparator = '-';
  Char TimeSeparator = ':';
  Char ListSeparator = ',';
  String CurrencyString = "$";
  String ShortDateFormat = "yyyy-mm-dd";
  String LongDateFormat = "dddd, mmmm d, yyyy";
  String TimeAMString = "AM";
  String TimePMString = "PM";
  String ShortTimeFormat = "hh:nn";
  String LongTimeFormat = "hh:nn:ss";
  TStringArray<1, 12> ShortMonthNames{{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
                                       "Sep", "Oct", "Nov", "Dec"}};
  TStringArray<1, 12> LongMonthNames{{"January", "February", "March", "April", "May", "June",
                                      "July", "August", "September", "October", "November",
                                      "December"}};
  TStringArray<1, 7> ShortDayNames{{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}};
  TStringArray<1, 7> LongDayNames{
      {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}};
  // Two-digit years: 0 puts them in the current century; N > 0 puts them in the
  // 100 years starting at CurrentYear - N (the framework's rule).
  Word TwoDigitYearCenturyWindow = 50;

  // The library's deterministic defaults (the values above).
  static TFormatSettings Create() { return TFormatSettings(); }
  // Same as Create(): the defaults are already culture-neutral.
  static TFormatSettings Invariant() { return TFormatSettings(); }
};

// The settings used by every routine that takes none.
extern TFormatSettings FormatSettings;

// The framework's global variables, as references into FormatSettings.
inline Byte& CurrencyFormat() { return FormatSettings.CurrencyFormat; }
inline Byte& NegCurrFormat() { return FormatSettings.NegCurrFormat; }
inline Char& ThousandSeparator() { return FormatSettings.ThousandSeparator; }
inline Char& DecimalSeparator() { return FormatSettings.DecimalSeparator; }
inline Byte& CurrencyDecimals() { return FormatSettings.CurrencyDecimals; }
inline Char& DateSeparator() { return FormatSettings.DateSeparator; }
inline Char& TimeSeparator() { return FormatSettings.TimeSeparator; }
inline Char& ListSeparator() { return FormatSettings.ListSeparator; }
inline String& CurrencyString() { return FormatSettings.CurrencyString; }
inline String& ShortDateFormat() { return FormatSettings.ShortDateFormat; }
inline String& LongDateFormat() { return FormatSettings.LongDateFormat; }
inline String& TimeAMString() { return FormatSettings.TimeAMString; }
inline String& TimePMString() { return FormatSettings.TimePMString; }
inline String& ShortTimeFormat() { return FormatSettings.ShortTimeFormat; }
inline String& LongTimeFormat() { return FormatSettings.LongTimeFormat; }
inline TStringArray<1, 12>& ShortMonthNames() { return FormatSettings.ShortMonthNames; }
inline TStringArray<1, 12>& LongMonthNames() { return FormatSettings.LongMonthNames; }
inline TStringArray<1, 7>& ShortDayNames() { return FormatSettings.ShortDayNames; }
inline TStringArray<1, 7>& LongDayNames() { return FormatSettings.LongDayNames; }
inline Word& TwoDigitYearCenturyWindow() { return FormatSettings.TwoDigitYearCenturyWindow; }

// Line break of the platform.
inline const String sLineBreak = "\n";

// ---------------------------------------------------------------------------
// Variant hook for Format and friends
// ---------------------------------------------------------------------------

// How Format renders a vtVariant argument. Variants.cpp installs it at start-up;
// while it is null a vtVariant argument raises EConvertError. For %d/%u/%x the
// text is parsed as an integer, for %e/%f/%g/%n/%m as a float.
extern String (*VariantToStringHook)(const Variant&);

// ---------------------------------------------------------------------------
// Strings (one-based indexes, UTF-8 bytes)
// ---------------------------------------------------------------------------
inline Integer Length(const String& S) { return Integer(S.size()); }
void SetLength(String& S, Integer NewLength);  // pads with #0 bytes when growing
// Count bytes from Index (1-based). Index < 1 counts from 1; past the end or
// Count <= 0 gives ''.
String Copy(const String& S, Integer Index, Integer Count = MaxInt);
// Position (1-based) of SubStr in S, 0 when absent or SubStr is empty.
Integer Pos(const String& SubStr, const String& S, Integer Offset = 1);
Integer PosEx(const String& SubStr, const String& S, Integer Offset = 1);
// Removes Count bytes from Index; out-of-range Index does nothing.
void Delete(String& S, Integer Index, Integer Count);
// Inserts Source before Index; Index < 1 inserts at the start, past the end appends.
void Insert(const String& Source, String& S, Integer Index);
String StringOfChar(Char Ch, Integer Count);
String Trim(const String& S);  // removes chars <= ' ' at both ends
String TrimLeft(const String& S);
String TrimRight(const String& S);

// ASCII case conversion and comparison (bytes >= 128 unchanged).
String UpperCase(const String& S);
String LowerCase(const String& S);
Integer CompareStr(const String& S1, const String& S2);   // byte-wise, <0 / 0 / >0
Integer CompareText(const String& S1, const String& S2);  // ASCII case-insensitive
bool SameStr(const String& S1, const String& S2);
bool SameText(const String& S1, const String& S2);

// UTF-8 aware ("Ansi") case conversion and comparison. Case mapping is Unicode
// simple case mapping; comparison orders letters alphabetically first
// (accents and case second), so AnsiCompareStr("a", "B") < 0 and lower case sorts
// before upper case for otherwise equal strings.
String AnsiUpperCase(const String& S);
String AnsiLowerCase(const String& S);
Integer AnsiCompareStr(const String& S1, const String& S2);
Integer AnsiCompareText(const String& S1, const String& S2);
bool AnsiSameStr(const String& S1, const String& S2);
bool AnsiSameText(const String& S1, const String& S2);
// UTF-16 text as UTF-8. A surrogate pair becomes its one code point; a lone
// surrogate has no UTF-8 form and becomes U+FFFD.
String Utf16ToUtf8(const WideString& S);
Integer AnsiPos(const String& SubStr, const String& S);
Integer AnsiStrComp(const char* S1, const char* S2);
Integer AnsiStrIComp(const char* S1, const char* S2);
Integer AnsiStrLComp(const char* S1, const char* S2, Cardinal MaxLen);
Integer AnsiStrLIComp(const char* S1, const char* S2, Cardinal MaxLen);
char* AnsiStrUpper(char* Str);  // in place; only same-length mappings are applied
char* AnsiStrLower(char* Str);

enum class TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = Set<TReplaceFlag>;
constexpr TReplaceFlag rfReplaceAll = TReplaceFlag::rfReplaceAll;
constexpr TReplaceFlag rfIgnoreCase = TReplaceFlag::rfIgnoreCase;
String StringReplace(const String& S, const String& OldPattern, const String& NewPattern,
                     TReplaceFlags Flags);

String QuotedStr(const String& S);                   // 'it''s'
String AnsiQuotedStr(const String& S, Char Quote);  // doubles the quote char
// Removes the quotes from the start of Src and undoubles inner ones; Src is
// advanced past the closing quote. No leading quote gives ''.
String AnsiExtractQuotedStr(const char*& Src, Char Quote);
// Dequoted text when S starts with Quote, else S unchanged.
String AnsiDequotedStr(const String& S, Char Quote);

enum class TTextLineBreakStyle { tlbsLF, tlbsCRLF, tlbsCR };
constexpr TTextLineBreakStyle tlbsLF = TTextLineBreakStyle::tlbsLF;
constexpr TTextLineBreakStyle tlbsCRLF = TTextLineBreakStyle::tlbsCRLF;
constexpr TTextLineBreakStyle tlbsCR = TTextLineBreakStyle::tlbsCR;
// CR, LF and CRLF all become the given style (LF, the platform's, by default).
String AdjustLineBreaks(const String& S, TTextLineBreakStyle Style = tlbsLF);
// Breaks lines longer than MaxCol at one of BreakChars, inserting BreakStr.
// Quoted text ('...' or "...") is not broken.
String WrapText(const String& Line, const String& BreakStr, const TSysCharSet& BreakChars,
                Integer MaxCol);
String WrapText(const String& Line, Integer MaxCol = 45);
bool IsDelimiter(const String& Delimiters, const String& S, Integer Index);
Integer LastDelimiter(const String& Delimiters, const String& S);  // 1-based, 0 if none
bool IsValidIdent(const String& Ident, bool AllowDots = false);
bool CharInSet(Char C, const TSysCharSet& CharSet);

// Null-terminated string routines. Bounded forms never write more than MaxLen
// characters plus the terminator.
String StrPas(const char* Str);
Cardinal StrLen(const char* Str);
char* StrEnd(const char* Str);
Integer StrComp(const char* S1, const char* S2);
Integer StrIComp(const char* S1, const char* S2);
Integer StrLComp(const char* S1, const char* S2, Cardinal MaxLen);
Integer StrLIComp(const char* S1, const char* S2, Cardinal MaxLen);
char* StrCopy(char* Dest, const char* Source);
char* StrLCopy(char* Dest, const char* Source, Cardinal MaxLen);
char* StrECopy(char* Dest, const char* Source);  // returns the end of Dest
char* StrPCopy(char* Dest, const String& Source);
char* StrPLCopy(char* Dest, const String& Source, Cardinal MaxLen);
char* StrCat(char* Dest, const char* Source);
// Appends at most MaxLen - StrLen(Dest) characters: MaxLen is the capacity
// excluding the terminator.
char* StrLCat(char* Dest, const char* Source, Cardinal MaxLen);
char* StrMove(char* Dest, const char* Source, Cardinal Count);  // overlap-safe
char* StrScan(const char* Str, Char Chr);   // first occurrence or null
char* StrRScan(const char* Str, Char Chr);  // last occurrence or null
char* StrPos(const char* Str1, const char* Str2);
char* StrUpper(char* Str);  // ASCII, in place
char* StrLower(char* Str);
char* StrAlloc(Cardinal Size);  // free with StrDispose
char* StrNew(const char* Str);
void StrDispose(char* Str);

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------
String IntToStr(int Value);
String IntToStr(unsigned Value);
String IntToStr(long Value);  // Int64
String IntToStr(unsigned long Value);
String IntToStr(long long Value);
String IntToStr(unsigned long long Value);
String UIntToStr(UInt64 Value);
// Hex upper case, at least Digits digits. Negative 32-bit values print as
// their 32-bit pattern, 64-bit ones as their 64-bit pattern.
String IntToHex(int Value, Integer Digits);
String IntToHex(unsigned Value, Integer Digits);
String IntToHex(long Value, Integer Digits);  // Int64
String IntToHex(unsigned long Value, Integer Digits);
String IntToHex(long long Value, Integer Digits);
String IntToHex(unsigned long long Value, Integer Digits);

// Leading blanks, an optional sign and a decimal number or a hex number with a
// '$', '0x' or 'x' prefix. Hex may use the full unsigned range (StrToInt("$FFFFFFFF") == -1).
Integer StrToInt(const String& S);
Int64 StrToInt64(const String& S);
Integer StrToIntDef(const String& S, Integer Default);
Int64 StrToInt64Def(const String& S, Int64 Default);
bool TryStrToInt(const String& S, Integer& Value);
bool TryStrToInt64(const String& S, Int64& Value);
UInt64 StrToUInt64(const String& S);
bool TryStrToUInt64(const String& S, UInt64& Value);

// Booleans: "0"/"False" is false, any other number or "True" is true
// (case-insensitive). BoolToStr gives "-1"/"0" or "True"/"False".
bool StrToBool(const String& S);
bool StrToBoolDef(const String& S, bool Default);
bool TryStrToBool(const String& S, bool& Value);
String BoolToStr(bool B, bool UseBoolStrs = false);

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
constexpr TFloatFormat ffGeneral = TFloatFormat::ffGeneral;
constexpr TFloatFormat ffExponent = TFloatFormat::ffExponent;
constexpr TFloatFormat ffFixed = TFloatFormat::ffFixed;
constexpr TFloatFormat ffNumber = TFloatFormat::ffNumber;
constexpr TFloatFormat ffCurrency = TFloatFormat::ffCurrency;

// General format with 15 significant digits: "0.1", "1E20", "1E-5", "NAN", "INF".
String FloatToStr(Extended Value);
String FloatToStr(Extended Value, const TFormatSettings& Settings);
// Precision: significant digits (max 18). Digits: decimals for ffFixed/ffNumber/
// ffCurrency, minimum exponent digits (0..4) for ffGeneral/ffExponent. Halves
// round away from zero on the value's 18-digit decimal form.
String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits);
String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits,
                   const TFormatSettings& Settings);
// Format strings: up to three sections "positive;negative;zero" of '0' (digit),
// '#' (optional digit), '.' (decimal point), ',' (thousand separators),
// 'E+'/'E-'/'e+'/'e-' (scientific), "..."/'...' literals; other characters are
// copied. An empty format gives FloatToStr.
String FormatFloat(const String& Format, Extended Value);
String FormatFloat(const String& Format, Extended Value, const TFormatSettings& Settings);
String FormatCurr(const String& Format, Currency Value);
String FormatCurr(const String& Format, Currency Value, const TFormatSettings& Settings);

// Leading and trailing blanks, sign, digits with the settings' decimal
// separator, exponent. Also "INF", "-INF", "NAN". No thousand separators.
Extended StrToFloat(const String& S);
Extended StrToFloat(const String& S, const TFormatSettings& Settings);
Extended StrToFloatDef(const String& S, Extended Default);
Extended StrToFloatDef(const String& S, Extended Default, const TFormatSettings& Settings);
bool TryStrToFloat(const String& S, Extended& Value);
bool TryStrToFloat(const String& S, Extended& Value, const TFormatSettings& Settings);
bool TryStrToFloat(const String& S, Double& Value);
bool TryStrToFloat(const String& S, Double& Value, const TFormatSettings& Settings);
bool TryStrToFloat(const String& S, Single& Value);
bool TryStrToFloat(const String& S, Single& Value, const TFormatSettings& Settings);

// Currency: exact decimal text, up to four decimals ("1.5", "-1234.0001").
String CurrToStr(Currency Value);
String CurrToStr(Currency Value, const TFormatSettings& Settings);
// Exact for ffFixed/ffNumber/ffCurrency (halves away from zero).
String CurrToStrF(Currency Value, TFloatFormat Format, Integer Digits);
String CurrToStrF(Currency Value, TFloatFormat Format, Integer Digits,
                  const TFormatSettings& Settings);
// Parsed exactly; more than four decimals round half to even.
Currency StrToCurr(const String& S);
Currency StrToCurr(const String& S, const TFormatSettings& Settings);
Currency StrToCurrDef(const String& S, Currency Default);
Currency StrToCurrDef(const String& S, Currency Default, const TFormatSettings& Settings);
bool TryStrToCurr(const String& S, Currency& Value);
bool TryStrToCurr(const String& S, Currency& Value, const TFormatSettings& Settings);

// Format: "%" ["index:"] ["-"] [width] ["." prec] type, index/width/prec may be '*'.
// Types: d (integers; prec = minimum digits), u (unsigned), x (upper-case hex),
// e f g n m (floats and currency; not integers), s (strings, chars, PChars;
// prec = maximum length, never splitting a UTF-8 sequence), p (pointer, 16 hex
// digits). "%%" is '%'. Defaults: %e "1.50000000000000E+000" (15 digits),
// %f/%n 2 decimals, %g 15 digits general ("0.1", "1E20"), %m CurrencyDecimals
// with CurrencyString/CurrencyFormat/NegCurrFormat. After "%N:" the following
// specifiers continue with argument N+1. A bad specifier or an
// argument of the wrong type raises EConvertError(SInvalidFormat); a missing
// argument raises EConvertError(SArgumentMissing).
String Format(const String& Fmt, TConstArray Args);
String Format(const String& Fmt, TConstArray Args, const TFormatSettings& Settings);
String Format(const String& Fmt, const std::vector<TVarRec>& Args);
String Format(const String& Fmt, const std::vector<TVarRec>& Args,
              const TFormatSettings& Settings);
// Format over a plain array (the shared worker).
String FormatArgs(const String& Fmt, const TVarRec* Args, size_t Count,
                  const TFormatSettings& Settings);
// Format into a buffer: at most BufLen bytes (no terminator); returns the count.
Cardinal FormatBuf(char* Buffer, Cardinal BufLen, const char* Fmt, Cardinal FmtLen,
                   TConstArray Args);
char* StrFmt(char* Buffer, const char* Fmt, TConstArray Args);  // Buffer must be large enough
char* StrLFmt(char* Buffer, Cardinal MaxLen, const char* Fmt, TConstArray Args);
void FmtStr(String& Result, const String& Fmt, TConstArray Args);

// ---------------------------------------------------------------------------
// Rounding and integer helpers
// ---------------------------------------------------------------------------
Int64 Round(Extended X);  // halves to even; EInvalidOp when out of Int64 range or NaN
Int64 Trunc(Extended X);  // toward zero; EInvalidOp when out of range or NaN
Extended Frac(Extended X);
Extended Int(Extended X);
// A * B / C, rounded half away from zero; -1 when C is 0 or the result overflows.
Integer MulDiv(Integer A, Integer B, Integer C);
// Integer overloads so that Abs(int) stays int.
inline Integer Abs(Integer X) { return X < 0 ? -X : X; }
inline Int64 Abs(Int64 X) { return X < 0 ? -X : X; }
inline Extended Abs(Extended X) { return X < 0 ? -X : X; }
inline Double Abs(Double X) { return X < 0 ? -X : X; }
inline Integer Sqr(Integer X) { return X * X; }
inline Int64 Sqr(Int64 X) { return X * X; }
inline Extended Sqr(Extended X) { return X * X; }
inline Double Sqr(Double X) { return X * X; }
inline bool Odd(Int64 X) { return (X & 1) != 0; }
inline Integer Succ(Integer X) { return X + 1; }
inline Integer Pred(Integer X) { return X - 1; }
Word Swap(Word X);
inline Byte Lo(Word X) { return Byte(X & 0xFF); }
inline Byte Hi(Word X) { return Byte(X >> 8); }

// ---------------------------------------------------------------------------
// Dates and times
// ---------------------------------------------------------------------------
constexpr Integer HoursPerDay = 24;
constexpr Integer MinsPerHour = 60;
constexpr Integer SecsPerMin = 60;
constexpr Integer MSecsPerSec = 1000;
constexpr Integer MinsPerDay = HoursPerDay * MinsPerHour;
constexpr Integer SecsPerDay = MinsPerDay * SecsPerMin;
constexpr Integer SecsPerHour = SecsPerMin * MinsPerHour;
constexpr Integer MSecsPerDay = SecsPerDay * MSecsPerSec;
// Days between 0001-01-01 and 1899-12-30, plus one.
constexpr Integer DateDelta = 693594;
// Days between 1899-12-30 and 1970-01-01.
constexpr Integer UnixDateDelta = 25569;
constexpr Double MinDateTime = -657434.0;       // 0100-01-01 00:00
constexpr Double MaxDateTime = 2958465.99999;   // 9999-12-31 23:59:59.999

// MonthDays[IsLeapYear(Y)][M] with M in 1..12 (element 0 unused).
extern const Word MonthDays[2][13];

struct TTimeStamp {
  Integer Time = 0;  // milliseconds since midnight
  Integer Date = 0;  // days since 0001-01-01, plus one
};
TTimeStamp DateTimeToTimeStamp(TDateTime DateTime);
TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp);

bool IsLeapYear(Word Year);
TDateTime EncodeDate(Word Year, Word Month, Word Day);  // EConvertError(SDateEncodeError)
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);  // EConvertError(STimeEncodeError)
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date);
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time);
void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day);
// Also returns DOW (1 = Sunday) and whether the year is a leap year.
bool DecodeDateFully(TDateTime Date, Word& Year, Word& Month, Word& Day, Word& DOW);
void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec);
// Date + Time honouring the negative-date rule.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time);
Integer DayOfWeek(TDateTime Date);  // 1 = Sunday .. 7 = Saturday
// Adds months, clamping the day to the target month's length; keeps the time.
TDateTime IncMonth(TDateTime Date, Integer NumberOfMonths = 1);
void IncAMonth(Word& Year, Word& Month, Word& Day, Integer NumberOfMonths = 1);
void ReplaceTime(TDateTime& DateTime, TDateTime NewTime);
void ReplaceDate(TDateTime& DateTime, TDateTime NewDate);
// Tests set NowHook to drive the clock by hand; Date and Time follow it.
extern TDateTime (*NowHook)();
TDateTime Now();
TDateTime Date();
TDateTime Time();
TDateTime GetTime();
Word CurrentYear();

// FormatDateTime tokens (case-insensitive): c d dd ddd dddd ddddd dddddd m mm mmm
// mmmm (minutes when right after an h token) yy yyyy h hh n nn s ss z zzz t tt
// am/pm a/p ampm, '/' and ':' for the settings' separators, "..."/'...' literals.
// An empty format means "c".
String FormatDateTime(const String& Format, TDateTime DateTime);
String FormatDateTime(const String& Format, TDateTime DateTime, const TFormatSettings& Settings);
void DateTimeToString(String& Result, const String& Format, TDateTime DateTime);
void DateTimeToString(String& Result, const String& Format, TDateTime DateTime,
                      const TFormatSettings& Settings);
String DateTimeToStr(TDateTime DateTime);  // "c": date, and time unless midnight
String DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings);
String DateToStr(TDateTime Date);  // ShortDateFormat
String DateToStr(TDateTime Date, const TFormatSettings& Settings);
String TimeToStr(TDateTime Time);  // LongTimeFormat
String TimeToStr(TDateTime Time, const TFormatSettings& Settings);

// Dates are read in the order of ShortDateFormat (d/m/y) with DateSeparator;
// a missing year means the current year, two-digit years use
// TwoDigitYearCenturyWindow. Times are h[:n[:s[.z]]] with TimeSeparator and an
// optional AM/PM marker before or after; a fraction of a second uses the
// DecimalSeparator and counts as a fraction (".5" is 500 ms). Date-times are a
// date, blanks and a time; a time alone is accepted too.
TDateTime StrToDate(const String& S);
TDateTime StrToDate(const String& S, const TFormatSettings& Settings);
TDateTime StrToDateDef(const String& S, TDateTime Default);
TDateTime StrToDateDef(const String& S, TDateTime Default, const TFormatSettings& Settings);
bool TryStrToDate(const String& S, TDateTime& Value);
bool TryStrToDate(const String& S, TDateTime& Value, const TFormatSettings& Settings);
TDateTime StrToTime(const String& S);
TDateTime StrToTime(const String& S, const TFormatSettings& Settings);
TDateTime StrToTimeDef(const String& S, TDateTime Default);
TDateTime StrToTimeDef(const String& S, TDateTime Default, const TFormatSettings& Settings);
bool TryStrToTime(const String& S, TDateTime& Value);
bool TryStrToTime(const String& S, TDateTime& Value, const TFormatSettings& Settings);
TDateTime StrToDateTime(const String& S);
TDateTime StrToDateTime(const String& S, const TFormatSettings& Settings);
TDateTime StrToDateTimeDef(const String& S, TDateTime Default);
TDateTime StrToDateTimeDef(const String& S, TDateTime Default, const TFormatSettings& Settings);
bool TryStrToDateTime(const String& S, TDateTime& Value);
bool TryStrToDateTime(const String& S, TDateTime& Value, const TFormatSettings& Settings);

// Conversions to and from the C library's time types (local time).
TDateTime TimeTToDateTime(std::time_t T);  // local time
std::time_t DateTimeToTimeT(TDateTime DT);

// ---------------------------------------------------------------------------
// Files and paths ('/' separator; backslashes are ordinary characters)
// ---------------------------------------------------------------------------
constexpr Char PathDelim = '/';
constexpr Char DriveDelim = '\0';
constexpr Char PathSep = ':';
inline const String AllFilesMask = "*";

String ExtractFilePath(const String& FileName);   // with the trailing '/'
String ExtractFileDir(const String& FileName);    // without it (except for "/")
String ExtractFileName(const String& FileName);
String ExtractFileExt(const String& FileName);    // with the dot, '' when none
String ChangeFileExt(const String& FileName, const String& Extension);
String ChangeFilePath(const String& FileName, const String& Path);
String ExpandFileName(const String& FileName);    // absolute, '.' and '..' resolved
String ExtractRelativePath(const String& BaseName, const String& DestName);
String IncludeTrailingPathDelimiter(const String& S);
String ExcludeTrailingPathDelimiter(const String& S);
String IncludeTrailingBackslash(const String& S);  // same as the PathDelimiter form
String ExcludeTrailingBackslash(const String& S);
bool IsPathDelimiter(const String& S, Integer Index);
String ExtractShortPathName(const String& FileName);  // identity
String ExtractFileDrive(const String& FileName);      // always ''

bool FileExists(const String& FileName, bool FollowLink = true);  // regular files (and others, not dirs)
bool DirectoryExists(const String& Directory, bool FollowLink = true);
bool ForceDirectories(const String& Dir);  // creates all missing levels; '' raises EInOutError
bool CreateDir(const String& Dir);
bool RemoveDir(const String& Dir);
bool DeleteFile(const String& FileName);
// Fails when NewName exists (like the framework), instead of replacing it.
bool RenameFile(const String& OldName, const String& NewName);
// Copies contents and permission bits; false when FailIfExists and Dst exists.
// A symbolic link at Dst is replaced by the copy, its target left alone.
bool CopyFile(const String& Src, const String& Dst, bool FailIfExists);
String GetCurrentDir();
bool SetCurrentDir(const String& Dir);
// Free/total bytes of the file system holding Path (default: the current
// directory); -1 on error.
Int64 DiskFree(const String& Path = String());
Int64 DiskSize(const String& Path = String());

// File attributes.
constexpr Integer faReadOnly = 0x00000001;
constexpr Integer faHidden = 0x00000002;  // names starting with '.'
constexpr Integer faSysFile = 0x00000004;
constexpr Integer faVolumeID = 0x00000008;
constexpr Integer faDirectory = 0x00000010;
constexpr Integer faArchive = 0x00000020;  // regular files
constexpr Integer faNormal = 0x00000080;
constexpr Integer faTemporary = 0x00000100;
constexpr Integer faSymLink = 0x00000400;
constexpr Integer faAnyFile = 0x000001FF | faSymLink;
// -1 when the file does not exist. Not following symbolic links: a link has faSymLink
// (plus faDirectory when it points at a directory).
Integer FileGetAttr(const String& FileName, bool FollowLink = true);

// Modification time: packed DOS form (-1 when missing) and TDateTime form.
Integer FileAge(const String& FileName);
bool FileAge(const String& FileName, TDateTime& FileDateTime, bool FollowLink = true);
TDateTime FileDateToDateTime(Integer FileDate);
Integer DateTimeToFileDate(TDateTime DateTime);

struct TSearchRec {
  Integer Time = 0;    // packed DOS date-time
  Int64 Size = 0;
  Integer Attr = 0;
  String Name;         // without the directory
  Integer ExcludeAttr = 0;
  TDateTime TimeStamp = 0;
  // internal state
  std::shared_ptr<void> FindHandle;
  String Dir;
  String Pattern;
};
// Path is "dir/pattern" with '*', '?' and [set] wildcards (fnmatch, case-sensitive;
// "*.*" is "*"). Entries having one of faHidden/faDirectory/faSysFile/faVolumeID
// that is not in Attr are skipped (the framework's rule), so "." and ".." (dot
// names, hidden) only appear with faHidden|faDirectory. Symbolic links report
// their target's attributes plus faSymLink. Returns 0 on success, an errno code
// (ENOENT when nothing more matches) otherwise.
Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F);
Integer FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// Low-level file handles (file descriptors). Invalid handle: -1.
constexpr Integer fmOpenRead = 0x0000;
constexpr Integer fmOpenWrite = 0x0001;
constexpr Integer fmOpenReadWrite = 0x0002;
constexpr Integer fmExclusive = 0x0004;  // with FileCreate: fail when it exists
constexpr Integer fmShareCompat = 0x0000;
constexpr Integer fmShareExclusive = 0x0010;
constexpr Integer fmShareDenyWrite = 0x0020;
constexpr Integer fmShareDenyRead = 0x0030;
constexpr Integer fmShareDenyNone = 0x0040;
constexpr THandle INVALID_HANDLE_VALUE = THandle(-1);
// Share modes are advisory flock() locks taken on open: exclusive for
// fmShareExclusive and fmShareDenyRead, shared for fmShareDenyWrite, none for
// fmShareDenyNone/fmShareCompat; a conflicting lock fails the open.
THandle FileOpen(const String& FileName, Integer Mode);
THandle FileCreate(const String& FileName);  // truncates, mode 0666 & ~umask
THandle FileCreate(const String& FileName, Integer Mode, Integer Rights = 0666);
Integer FileRead(THandle Handle, void* Buffer, Cardinal Count);   // bytes read or -1
Integer FileWrite(THandle Handle, const void* Buffer, Cardinal Count);
Int64 FileSeek(THandle Handle, Int64 Offset, Integer Origin);  // 0 begin, 1 current, 2 end; -1 on error
void FileClose(THandle Handle);
bool FileTruncate(THandle Handle, Int64 Size);
Int64 FileSizeByName(const String& FileName);  // -1 when missing

String GetEnvironmentVariable(const String& Name);
bool SetEnvironmentVariable(const String& Name, const String& Value);
Integer ParamCount();
String ParamStr(Integer Index);  // 0: the executable's path
String SysErrorMessage(Integer ErrorCode);
String GetTempDirectory();  // $TMPDIR or /tmp, with the trailing '/'

// ---------------------------------------------------------------------------
// Misc
// ---------------------------------------------------------------------------
void Sleep(Cardinal Milliseconds);
// Milliseconds of the platform's monotonic clock (GetTickCount wraps after ~49
// days). Declared here for SysUtils users; defined once with the platform's
// clock in win/Windows.Queue.cpp (declared there too, as DWORD = Cardinal),
// where tests may freeze and advance it.
Cardinal GetTickCount();
UInt64 GetTickCount64();
// Tests stop the clock and move it by hand; the message queue hooks the
// advance to wake waiting loops.
void FreezeTickCount(bool Frozen);
void AdvanceTickCount(Cardinal Milliseconds);
bool TickCountFrozen();
extern void (*TickCountAdvancedHook)();
// The framework's linear congruential generator: RandSeed = RandSeed * 0x08088405 + 1.
// Deterministic for a given RandSeed; Randomize seeds it from the clock.
extern Integer RandSeed;
void Randomize();
Integer Random(Integer Range);  // 0 <= result < Range (0 when Range <= 0)
Int64 RandomRange64(Int64 Range);
Extended Random();             // 0 <= result < 1
void Beep();
// Raises EAssertionFailed "Message (File, line N)" when Condition is false.
void Assert(bool Condition, const String& Message = String(), const char* File = nullptr,
            Integer Line = 0);
#define VCL_ASSERT(Cond_, Msg_) ::vcl::Assert((Cond_), (Msg_), __FILE__, __LINE__)
[[noreturn]] void ConvertError(const String& Msg);
[[noreturn]] void ConvertErrorFmt(const String& Fmt, TConstArray Args);
String GUIDToString(const TGUID& GUID);
TGUID StringToGUID(const String& S);
bool CreateGUID(TGUID& GUID);

// String resources by identifier. Units register their resource strings at
// start-up; LoadStr gives the text registered under an identifier, and the
// empty string for one nobody registered, as the framework's does.
void RegisterResourceString(Integer Ident, const String& Text);
void UnregisterResourceString(Integer Ident);
String LoadStr(Integer Ident);

}  // namespace vcl
