// BCD values, SQL time stamps and the text and date conversions the
// fields share.
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "DB.internal.h"

namespace vcl {

namespace dbi {

// Decodes one character at a time: the lead byte's high bits tell how many continuation bytes
// follow. A bad lead byte, or a sequence that is broken or cut off by the end, gives one U+FFFD
// and moves on by a single byte, so decoding picks up again at the very next byte.
WideString Utf8ToWide(const String& S) {
  WideString R;
  R.reserve(S.size());
  size_t I = 0, N = S.size();
  while (I < N) {
    unsigned char C = S[I];
    uint32_t Cp;
    int Extra;
    if (C < 0x80) { Cp = C; Extra = 0; }
    else if ((C & 0xE0) == 0xC0) { Cp = C & 0x1F; Extra = 1; }
    else if ((C & 0xF0) == 0xE0) { Cp = C & 0x0F; Extra = 2; }
    else if ((C & 0xF8) == 0xF0) { Cp = C & 0x07; Extra = 3; }
    else { R += char16_t(0xFFFD); ++I; continue; }
    bool Ok = true;
    for (int K = 1; K <= Extra; ++K) {
      if (I + K >= N || (static_cast<unsigned char>(S[I + K]) & 0xC0) != 0x80) { Ok = false; break; }
      Cp = (Cp << 6) | (static_cast<unsigned char>(S[I + K]) & 0x3F);
    }
    if (!Ok) { R += char16_t(0xFFFD); ++I; continue; }
    I += Extra + 1;
    if (Cp >= 0x10000) {
      // UTF-16 needs a surrogate pair here: U+1F600 leaves 0xF600, whose upper bits give 0xD83D
      // and whose low ten bits give 0xDE00.
      Cp -= 0x10000;
      R += char16_t(0xD800 + (Cp >> 10));
      R += char16_t(0xDC00 + (Cp & 0x3FF));
    } else {
      R += char16_t(Cp);
    }
  }
  return R;
}

String Utf8Truncate(const String& S, size_t MaxBytes) {
  if (S.size() <= MaxBytes) return S;
  // S[N] is the first byte cut off. While it is a continuation byte the cut would split a
  // character, so N moves back to the lead byte: "a€" (61 E2 82 AC) with MaxBytes 3 gives "a".
  size_t N = MaxBytes;
  while (N > 0 && (static_cast<unsigned char>(S[N]) & 0xC0) == 0x80) --N;
  return S.substr(0, N);
}

static bool IsAscii(const String& S) {
  for (unsigned char C : S)
    if (C >= 0x80) return false;
  return true;
}

bool SameName(const String& A, const String& B) {
  // strcasecmp stops at a zero byte, so the sizes are compared as well; names with other than
  // ASCII characters need AnsiSameText to fold their case.
  if (IsAscii(A) && IsAscii(B)) return A.size() == B.size() && strcasecmp(A.c_str(), B.c_str()) == 0;
  return AnsiSameText(A, B);
}

// Dest must have room for 4 bytes for ftDate (day number) and ftTime (milliseconds since
// midnight), and 8 for other types. It is filled by memcpy, so it need not be aligned.
void DateTimeToNative(TFieldType DataType, TDateTime Value, void* Dest) {
  TTimeStamp TS = DateTimeToTimeStamp(Value);
  switch (DataType) {
    case ftDate: {
      Integer D = TS.Date;
      std::memcpy(Dest, &D, 4);
      break;
    }
    case ftTime: {
      Integer T = TS.Time;
      std::memcpy(Dest, &T, 4);
      break;
    }
    default: {
      Double M = Double(TS.Date) * MSecsPerDay + TS.Time;
      std::memcpy(Dest, &M, 8);
      break;
    }
  }
}

// Days since 1899-12-30 plus the time of day, with the time fraction kept
// positive in magnitude for days before the epoch.
static TDateTime Compose(Int64 Days, Int64 MSecs) {
  // The fraction counts away from zero on both sides of the epoch: Days -1 with 6 hours gives
  // -1.25, not -0.75.
  Double Frac = Double(MSecs) / MSecsPerDay;
  return Days >= 0 ? Double(Days) + Frac : Double(Days) - Frac;
}

TDateTime NativeToDateTime(TFieldType DataType, const void* Source) {
  switch (DataType) {
    case ftDate: {
      Integer D;
      std::memcpy(&D, Source, 4);
      return Compose(Int64(D) - DateDelta, 0);
    }
    case ftTime: {
      Integer T;
      std::memcpy(&T, Source, 4);
      return Double(T) / MSecsPerDay;
    }
    default: {
      Double M;
      std::memcpy(&M, Source, 8);
      Int64 Total = Int64(std::llround(M));
      Int64 Days = Total / MSecsPerDay, MSecs = Total % MSecsPerDay;
      // Division truncates toward zero, so a negative total leaves a negative remainder. Borrowing
      // a day makes it a time of day: -1 ms becomes day -1 with 86399999 ms.
      if (MSecs < 0) { MSecs += MSecsPerDay; --Days; }
      return Compose(Days - DateDelta, MSecs);
    }
  }
}

Variant BytesToVariant(const String& S) {
  // An empty string gives the bounds 0 to -1, an array without elements, and the copy below is
  // skipped.
  Variant V = VarArrayCreate({0, Integer(S.size()) - 1}, varByte);
  if (!S.empty()) {
    void* P = VarArrayLock(V);
    std::memcpy(P, S.data(), S.size());
    VarArrayUnlock(V);
  }
  return V;
}

bool VariantToBytes(const Variant& V, String& Bytes) {
  if (VarIsArray(V)) {
    if (VarArrayDimCount(V) != 1) return false;
    Integer Lo = VarArrayLowBound(V, 1), Hi = VarArrayHighBound(V, 1);
    Bytes.clear();
    if ((VarType(V) & varTypeMask) == varByte) {
      // V is const, so a copy of it is locked and read.
      Variant Copy = V;
      Bytes.assign(static_cast<const char*>(VarArrayLock(Copy)), size_t(Hi - Lo + 1));
      VarArrayUnlock(Copy);
      return true;
    }
    // Arrays of other element types are converted one element at a time, keeping the low byte of
    // each value.
    for (Integer I = Lo; I <= Hi; ++I) Bytes += char(Byte(V.GetElement({I}).AsInteger()));
    return true;
  }
  if (VarIsStr(V)) {
    Bytes = VarToStr(V);
    return true;
  }
  return false;
}

}  // namespace dbi

// ---------------------------------------------------------------------------
// BCD
// ---------------------------------------------------------------------------
const TBcd NullBcd{};

namespace {

// A decimal as sign, digits (no leading zeros beyond the integer part's
// last) and the number of places among the digits.
struct TDecimal {
  // -12.50 is held as Negative, Digits "1250" and Places 2.
  bool Negative = false;
  String Digits;  // '0'..'9'
  Integer Places = 0;
};

// The low six bits of SignSpecialPlaces hold the places and the top bit the sign; digits lie two
// to a byte, high half first. Zeros are put in front until there is at least one integer digit,
// which TrimDecimal, Render and BcdToInteger rely on when they subtract Places from the digit
// count.
TDecimal Unpack(const TBcd& B) {
  TDecimal D;
  Integer Prec = B.Precision > 64 ? 64 : B.Precision;
  D.Places = B.SignSpecialPlaces & 0x3F;
  D.Negative = (B.SignSpecialPlaces & 0x80) != 0;
  for (Integer I = 0; I < Prec; ++I) {
    Byte Nib = (I & 1) ? (B.Fraction[I / 2] & 0x0F) : (B.Fraction[I / 2] >> 4);
    D.Digits += char('0' + (Nib > 9 ? 0 : Nib));
  }
  while (Integer(D.Digits.size()) < D.Places + 1) D.Digits.insert(D.Digits.begin(), '0');
  return D;
}

// Drops leading zeros of the integer part and trailing zeros of the places.
void TrimDecimal(TDecimal& D) {
  // "0050" with two places (00.50) becomes "05" with one: the last integer digit stays even when
  // it is zero. A zero also loses its sign here, so that -0 and 0 compare equal.
  while (D.Places > 0 && D.Digits.back() == '0') {
    D.Digits.pop_back();
    --D.Places;
  }
  size_t Lead = 0;
  while (Lead + 1 < D.Digits.size() - size_t(D.Places) && D.Digits[Lead] == '0') ++Lead;
  D.Digits.erase(0, Lead);
  if (D.Digits.find_first_not_of('0') == String::npos) D.Negative = false;
}

// Works on its own trimmed copy, so trailing zeros do not count against the 64 digits and 63
// places that fit. B is left alone on failure. 12.5 is stored with Precision 3, one place and the
// bytes 0x12 0x50.
bool Pack(TDecimal D, TBcd& B) {
  TrimDecimal(D);
  if (D.Digits.size() > 64 || D.Places > 63) return false;
  B = TBcd();
  B.Precision = Byte(D.Digits.size());
  B.SignSpecialPlaces = Byte(D.Places) | (D.Negative ? 0x80 : 0);
  for (size_t I = 0; I < D.Digits.size(); ++I) {
    Byte Nib = Byte(D.Digits[I] - '0');
    if (I & 1) B.Fraction[I / 2] |= Nib;
    else B.Fraction[I / 2] |= Byte(Nib << 4);
  }
  return true;
}

// Rounds (halves away from zero) or pads to Places places.
void SetPlaces(TDecimal& D, Integer Places) {
  if (D.Places <= Places) {
    D.Digits.append(size_t(Places - D.Places), '0');
    D.Places = Places;
    return;
  }
  Integer Cut = D.Places - Places;
  // Only the first dropped digit decides, as halves round away from zero whatever the sign.
  bool RoundUp = D.Digits[D.Digits.size() - Cut] >= '5';
  D.Digits.resize(D.Digits.size() - Cut);
  D.Places = Places;
  if (D.Digits.empty()) D.Digits = "0";
  if (RoundUp) {
    // The carry runs left through the nines and may add a digit: 9.95 to one place goes from "99"
    // to "100", which is 10.0.
    Integer I = Integer(D.Digits.size()) - 1;
    while (I >= 0 && D.Digits[I] == '9') D.Digits[I--] = '0';
    if (I < 0) D.Digits.insert(D.Digits.begin(), '1');
    else ++D.Digits[I];
  }
}

// Takes an optional sign, digits and at most one point, which may be '.' as well as
// DecimalSeparator; exponents and group separators are refused. At least one digit is required, so
// "-" and "." fail, while ".5" becomes "05" with one place. D is overwritten even on failure.
bool Parse(const String& Text, TDecimal& D, Char DecimalSeparator) {
  String S = Trim(Text);
  size_t I = 0;
  D = TDecimal();
  if (I < S.size() && (S[I] == '-' || S[I] == '+')) D.Negative = S[I++] == '-';
  bool Any = false, Point = false;
  for (; I < S.size(); ++I) {
    char C = S[I];
    if (C >= '0' && C <= '9') {
      D.Digits += C;
      if (Point) ++D.Places;
      Any = true;
    } else if ((C == DecimalSeparator || C == '.') && !Point) {
      Point = true;
    } else {
      return false;
    }
  }
  if (!Any) return false;
  while (Integer(D.Digits.size()) < D.Places + 1) D.Digits.insert(D.Digits.begin(), '0');
  return true;
}

String Render(TDecimal D, Char DecimalSeparator) {
  TrimDecimal(D);
  String R = D.Negative ? "-" : "";
  size_t IntLen = D.Digits.size() - size_t(D.Places);
  R += D.Digits.substr(0, IntLen);
  if (D.Places > 0) {
    R += DecimalSeparator;
    R += D.Digits.substr(IntLen);
  }
  return R;
}

// Compares magnitudes of two trimmed decimals.
Integer CompareMagnitude(TDecimal A, TDecimal B) {
  // With equal places both digit strings can be compared as whole numbers, first by length without
  // leading zeros, then as text: 1.5 against 1.25 compares "150" with "125".
  Integer P = A.Places > B.Places ? A.Places : B.Places;
  A.Digits.append(size_t(P - A.Places), '0');
  B.Digits.append(size_t(P - B.Places), '0');
  auto Strip = [](String& S) {
    size_t L = S.find_first_not_of('0');
    S.erase(0, L == String::npos ? S.size() : L);
  };
  Strip(A.Digits);
  Strip(B.Digits);
  if (A.Digits.size() != B.Digits.size()) return A.Digits.size() < B.Digits.size() ? -1 : 1;
  Integer C = A.Digits.compare(B.Digits);
  return C < 0 ? -1 : C > 0 ? 1 : 0;
}

}  // namespace

// Bcd changes only on success. Malformed text and a number too long to pack both give false;
// StrToBcd tells them apart by raising different messages.
bool TryStrToBcd(const String& S, TBcd& Bcd, const TFormatSettings& Settings) {
  TDecimal D;
  if (!Parse(S, D, Settings.DecimalSeparator)) return false;
  TBcd R;
  if (!Pack(D, R)) return false;
  Bcd = R;
  return true;
}

bool TryStrToBcd(const String& S, TBcd& Bcd) { return TryStrToBcd(S, Bcd, FormatSettings); }

TBcd StrToBcd(const String& S, const TFormatSettings& Settings) {
  TDecimal D;
  if (!Parse(S, D, Settings.DecimalSeparator)) DatabaseErrorFmt(SInvalidBcdValue, {S});
  TBcd R;
  if (!Pack(D, R)) DatabaseError(SBcdOverflow);
  return R;
}

TBcd StrToBcd(const String& S) { return StrToBcd(S, FormatSettings); }

String BcdToStr(const TBcd& Bcd, const TFormatSettings& Settings) {
  return Render(Unpack(Bcd), Settings.DecimalSeparator);
}

String BcdToStr(const TBcd& Bcd) { return BcdToStr(Bcd, FormatSettings); }

TBcd DoubleToBcd(Double Value) {
  if (!std::isfinite(Value)) DatabaseErrorFmt(SInvalidBcdValue, {FloatToStr(Value)});
  // Fifteen significant digits, as FloatToStr shows a double.
  char Buf[64];
  // One digit before the point and fourteen after it: 1234.5 prints as 1.23450000000000e+03. Exp
  // is 3, so 11 of the 15 digits are places, and Pack later trims them to 12345 with one place.
  std::snprintf(Buf, sizeof Buf, "%.14e", Value);
  String S = Buf;
  size_t E = S.find('e');
  Integer Exp = std::atoi(S.c_str() + E + 1);
  TDecimal D;
  D.Negative = S[0] == '-';
  for (size_t I = D.Negative ? 1 : 0; I < E; ++I)
    if (S[I] >= '0' && S[I] <= '9') D.Digits += S[I];
  // Digits hold d.dddddddddddddd: the point sits after the first digit.
  Integer Places = Integer(D.Digits.size()) - 1 - Exp;
  // The number is larger than its fifteen digits show: 1e20 gives -6 places, so six zeros are
  // appended instead.
  if (Places < 0) {
    D.Digits.append(size_t(-Places), '0');
    Places = 0;
  }
  D.Places = Places;
  while (Integer(D.Digits.size()) < D.Places + 1) D.Digits.insert(D.Digits.begin(), '0');
  // Very small values are rounded to the 63 places a BCD can hold, possibly to zero, rather than
  // refused by Pack.
  if (D.Places > 63) SetPlaces(D, 63);
  TBcd R;
  if (!Pack(D, R)) DatabaseError(SBcdOverflow);
  return R;
}

// Rendered with '.' rather than the separator of FormatSettings, because strtod does not look at
// those settings.
Double BcdToDouble(const TBcd& Bcd) { return std::strtod(Render(Unpack(Bcd), '.').c_str(), nullptr); }

TBcd IntegerToBcd(Integer Value) {
  TBcd R;
  TDecimal D;
  D.Negative = Value < 0;
  // Widened before negating, since the lowest Integer has no positive counterpart. Ten digits at
  // most result, so Pack cannot fail.
  D.Digits = std::to_string(Value < 0 ? -Int64(Value) : Int64(Value));
  Pack(D, R);
  return R;
}

// Truncate drops the places, toward zero; otherwise halves round away from zero. -2.5 gives -2 or
// -3.
Integer BcdToInteger(const TBcd& Bcd, bool Truncate) {
  TDecimal D = Unpack(Bcd);
  if (!Truncate) SetPlaces(D, 0);
  else {
    D.Digits.resize(D.Digits.size() - size_t(D.Places));
    D.Places = 0;
  }
  Int64 V = 0;
  for (char C : D.Digits) {
    V = V * 10 + (C - '0');
    // Checked at each digit so that 64 digits cannot overflow V. One above MaxInt passes here
    // because it is valid when negative; the check after the sign is applied settles it.
    if (V > Int64(MaxInt) + 1) DatabaseError(SBcdOverflow);
  }
  if (D.Negative) V = -V;
  if (V > MaxInt || V < -Int64(MaxInt) - 1) DatabaseError(SBcdOverflow);
  return Integer(V);
}

bool CurrToBCD(Currency Curr, TBcd& Bcd, Integer Precision, Integer Decimals) {
  TDecimal D;
  Int64 V = Curr.Value;
  D.Negative = V < 0;
  // Negated as unsigned, which also holds for the lowest Int64. The magnitude counts
  // ten-thousandths, so 0.05 arrives as 500 and is padded to "00500" with four places.
  UInt64 Mag = V < 0 ? UInt64(0) - UInt64(V) : UInt64(V);
  D.Digits = std::to_string(Mag);
  D.Places = 4;
  while (Integer(D.Digits.size()) < 5) D.Digits.insert(D.Digits.begin(), '0');
  if (Decimals < 0) Decimals = 0;
  if (Decimals > 63) Decimals = 63;
  SetPlaces(D, Decimals);
  TBcd R;
  if (!Pack(D, R)) return false;
  // A Precision of zero or less sets no limit. The digits are counted after Pack has dropped
  // trailing zeros of the places.
  if (Precision > 0 && R.Precision > Precision) return false;
  Bcd = R;
  return true;
}

bool BCDToCurr(const TBcd& Bcd, Currency& Curr) {
  TDecimal D = Unpack(Bcd);
  // With exactly four places the digits, read as a whole number, are the scaled value of a
  // Currency; further places are rounded.
  SetPlaces(D, 4);
  UInt64 V = 0;
  // The smallest Currency has no positive counterpart: a negative value may
  // reach one unit further.
  const UInt64 Limit = D.Negative ? UInt64(INT64_MAX) + 1 : UInt64(INT64_MAX);
  for (char C : D.Digits) {
    // Tests V * 10 + digit against Limit before computing it, so the multiplication cannot wrap.
    if (V > (Limit - UInt64(C - '0')) / 10) return false;
    V = V * 10 + UInt64(C - '0');
  }
  Curr = Currency::FromScaled(D.Negative ? Int64(UInt64(0) - V) : Int64(V));
  return true;
}

TBcd CurrencyToBcd(Currency Curr) {
  TBcd R;
  // The result can be ignored: a Currency has at most 19 digits, within the 32 allowed.
  CurrToBCD(Curr, R, 32, 4);
  return R;
}

Currency BcdToCurrency(const TBcd& Bcd) {
  Currency C;
  if (!BCDToCurr(Bcd, C)) DatabaseError(SBcdOverflow);
  return C;
}

// Trimming clears the sign of a zero first, so different signs settle the order. For two negatives
// the larger magnitude is the smaller value.
Integer BcdCompare(const TBcd& A, const TBcd& B) {
  TDecimal X = Unpack(A), Y = Unpack(B);
  TrimDecimal(X);
  TrimDecimal(Y);
  if (X.Negative != Y.Negative) return X.Negative ? -1 : 1;
  Integer M = CompareMagnitude(X, Y);
  return X.Negative ? -M : M;
}

Word BcdPrecision(const TBcd& Bcd) {
  TDecimal D = Unpack(Bcd);
  TrimDecimal(D);
  return Word(D.Digits.size());
}

// Reads the stored places as they are, whereas BcdPrecision counts digits after trimming.
Word BcdScale(const TBcd& Bcd) { return Word(Bcd.SignSpecialPlaces & 0x3F); }

bool IsBcdNegative(const TBcd& Bcd) {
  TDecimal D = Unpack(Bcd);
  TrimDecimal(D);
  return D.Negative;
}

bool NormalizeBcd(const TBcd& InBcd, TBcd& OutBcd, Integer Precision, Integer Places) {
  TDecimal D = Unpack(InBcd);
  // Rounding comes before the digit count because it can add an integer digit: 99.95 with
  // Precision 3 and Places 1 becomes 100.0, whose three integer digits exceed the two allowed, so
  // the result is false and OutBcd stays unchanged.
  SetPlaces(D, Places);
  TDecimal T = D;
  TrimDecimal(T);
  Integer IntDigits = Integer(T.Digits.size()) - T.Places;
  // The lone zero before the point takes no room, so 0.25 fits Precision 2 and Places 2.
  if (IntDigits == 1 && T.Digits[0] == '0') IntDigits = 0;
  if (IntDigits > Precision - Places) return false;
  TBcd R;
  if (!Pack(D, R)) return false;
  OutBcd = R;
  return true;
}

// Goes through a Double, so digits beyond a double's precision are not shown exactly.
String FormatBcd(const String& Format, const TBcd& Bcd) { return FormatFloat(Format, BcdToDouble(Bcd)); }

// ---------------------------------------------------------------------------
// SQL time stamps
// ---------------------------------------------------------------------------
const TSQLTimeStamp NullSQLTimeStamp{};

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime DateTime) {
  TSQLTimeStamp R;
  Word Y, M, D, H, N, S, MS;
  DecodeDate(DateTime, Y, M, D);
  DecodeTime(DateTime, H, N, S, MS);
  R.Year = SmallInt(Y);
  R.Month = M;
  R.Day = D;
  R.Hour = H;
  R.Minute = N;
  R.Second = S;
  R.Fractions = MS;
  return R;
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& T) {
  // The all-zero stamp, equal to NullSQLTimeStamp, is no valid date but stands for 0. The way back
  // differs: DateTimeToSQLTimeStamp turns 0 into 1899-12-30.
  if (T.Year == 0 && T.Month == 0 && T.Day == 0 && T.Hour == 0 && T.Minute == 0 && T.Second == 0 &&
      T.Fractions == 0)
    return 0;
  TDateTime D, Tm;
  // Year and Fractions are range-checked before being narrowed to Word, where a value out of range
  // could wrap into a valid one.
  if (T.Year < 1 || !TryEncodeDate(Word(T.Year), T.Month, T.Day, D) || T.Fractions > 999 ||
      !TryEncodeTime(T.Hour, T.Minute, T.Second, Word(T.Fractions), Tm))
    DatabaseError(SInvalidSqlTimeStamp);
  return ComposeDateTime(D, Tm);
}

String SQLTimeStampToStr(const String& Format, const TSQLTimeStamp& TimeStamp) {
  String F = Format.empty() ? FormatSettings.ShortDateFormat + " " + FormatSettings.LongTimeFormat : Format;
  return FormatDateTime(F, SQLTimeStampToDateTime(TimeStamp));
}

bool TryStrToSQLTimeStamp(const String& S, TSQLTimeStamp& TimeStamp) {
  TDateTime D;
  // TimeStamp is written only when the text parses; StrToSQLTimeStamp raises an error instead.
  if (!TryStrToDateTime(S, D)) return false;
  TimeStamp = DateTimeToSQLTimeStamp(D);
  return true;
}

TSQLTimeStamp StrToSQLTimeStamp(const String& S) {
  TSQLTimeStamp R;
  if (!TryStrToSQLTimeStamp(S, R)) DatabaseError(SCouldNotParseTimeStamp);
  return R;
}

}  // namespace vcl
