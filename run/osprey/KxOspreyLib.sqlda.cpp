// Descriptor areas, value conversions and the date and time codecs.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "KxOspreyLib.h"
#include "KxOspreyLib.internal.h"
#include "SysUtils.h"

namespace kx {

// Manages the descriptor area and converts the column values it points to into the type a caller
// asks for. ResizeArea sizes the entries; their data pointers have to be set before a getter reads
// a value. The getters check the index, answer null with an empty or zero value, and then convert,
// largely through ReadValue, AsFloat and AsInt. A negative scale is handled ahead of the plain
// types, because it marks a decimal number stored as a scaled integer or a double. The date and
// time codecs translate between the server's day numbers and 1/10000-second times and the
// framework's date-times.
VCL_CLASS(TSQLDA, TObject)

const Int64 ScaleDivisor[19] = {1,
                                10,
                                100,
                                1000,
                                10000,
                                100000,
                                1000000,
                                10000000,
                                100000000,
                                1000000000,
                                10000000000LL,
                                100000000000LL,
                                1000000000000LL,
                                10000000000000LL,
                                100000000000000LL,
                                1000000000000000LL,
                                10000000000000000LL,
                                100000000000000000LL,
                                1000000000000000000LL};
const GDS_QUAD QuadNull{};

namespace osprey_detail {

[[noreturn]] void CastError() { throw EOspreyConvertError(EOsprey_CASTERROR); }
[[noreturn]] void JoinedCastError() {
  throw EOspreyConvertError(EOsprey_UNEXPECTEDERROR + ": " + EOsprey_CASTERROR);
}

// Gives the power of ten for a scale of 0 or below: -2 gives 100. The limit matches the 19 entries
// of ScaleDivisor.
Int64 Divisor(int16_t Scale) {
  // A 64-bit integer holds 18 decimal places at most.
  if (Scale < -18) JoinedCastError();
  return ScaleDivisor[-Scale];
}

// T must come without its nullable bit. Any type but the two short ones is read as 8 bytes, so
// callers test for an integer type first.
Int64 ReadInt(const XSQLVAR& V, Word T) {
  switch (T) {
    case SQL_SHORT: return Read<int16_t>(V.sqldata);
    case SQL_LONG: return Read<int32_t>(V.sqldata);
    default: return Read<int64_t>(V.sqldata);  // 64-bit integer and quad
  }
}

// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
Extended RoundEven(Extended X) { return std::nearbyintl(X); }

Int64 TruncToInt64(Extended X) {
  // Cuts towards zero, so -1.9 gives -1. The range test comes after it: -2^63 still fits 64 bits,
  // while 2^63 does not.
  X = std::truncl(X);
  // NaN fails both comparisons.
  if (!(X >= -9223372036854775808.0L && X < 9223372036854775808.0L)) CastError();
  return Int64(X);
}

Int64 MulChecked(Int64 A, Int64 B) {
  Int64 R;
  if (__builtin_mul_overflow(A, B, &R)) CastError();
  return R;
}

String Utf16ToUtf8(const WideString& W) { return vcl::Utf16ToUtf8(W); }

WideString Utf8ToUtf16(const String& S) { return VarToWideStr(Variant(S)); }

// Writes N / D as a decimal without going through floating point. For N = -1050 and D = 1000 the
// whole part is 1 and the rest 50; padded to "050" and stripped of its last zero it gives "-1.05",
// with the separator of the format settings.
String ScaledText(Int64 N, Int64 D) {
  // The sign is kept apart, because a value such as -5 / 100 has a whole part of 0 that would lose
  // it.
  bool Neg = N < 0;
  // Negating as unsigned also works for the smallest 64-bit integer, which has no positive signed
  // counterpart.
  UInt64 U = Neg ? UInt64(0) - UInt64(N) : UInt64(N);
  UInt64 Whole = U / UInt64(D), Frac = U % UInt64(D);
  String S = (Neg ? "-" : "") + IntToStr((unsigned long long)Whole);
  if (Frac == 0) return S;
  String F = IntToStr((unsigned long long)Frac);
  // D without its leading 1 has as many digits as there are decimal places.
  String Digits = IntToStr((unsigned long long)D).substr(1);
  F = String(Digits.size() - F.size(), '0') + F;
  while (!F.empty() && F.back() == '0') F.pop_back();
  return S + FormatSettings.DecimalSeparator + F;
}

}  // namespace osprey_detail

using namespace osprey_detail;

// ---------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------
Integer EncodeSQLDate(SmallInt Year, Word Month, Word Day) {
  // Counts the year from March, so that a leap day falls at its end. January and February become
  // months 10 and 11 of the year before.
  Integer Y = Year, M = Month;
  if (M > 2) {
    M -= 3;
  } else {
    M += 9;
    Y -= 1;
  }
  Integer C = Y / 100;
  Integer YY = Y - 100 * C;
  // Adds the days of whole centuries, years and months. For 1899-12-30 that is 657436 + 36159 +
  // 275 + 30 - 678882 = 15018, the constant DayNumberOf18991230. Day 0 is 1858-11-17.
  return Integer((Int64(146097) * C) / 4 + (1461 * YY) / 4 + (153 * M + 2) / 5 + Day - 678882);
}

void DecodeSQLDate(Integer Value, SmallInt& Year, Word& Month, Word& Day) {
  // Reverses EncodeSQLDate: 2715527 is 4 * 678882 - 1, which restores the constant subtracted
  // there. The 64-bit type keeps the product from overflowing. For 15018, C becomes 18, Y 99, M 9
  // and Day 30.
  Int64 T = Int64(4) * Value + 2715527;
  Int64 C = T / 146097;
  Int64 d = (T - 146097 * C) / 4;
  Int64 Y = (4 * d + 3) / 1461;
  d = (4 * d + 3 - 1461 * Y + 4) / 4;
  Int64 M = (5 * d - 3) / 153;
  Day = Word((5 * d - 3 - 153 * M + 5) / 5);
  Int64 Yr = 100 * C + Y;
  // Months 10 and 11 of the March-based year are January and February of the next calendar year.
  if (M > 9) {
    Month = Word(M - 9);
    Yr += 1;
  } else {
    Month = Word(M + 3);
  }
  Year = SmallInt(Yr);
}

// Day numbers and the framework's day counts differ by a constant, for every
// date, inside the years 1 to 9999 or not.
constexpr Integer DayNumberOf18991230 = 15018;

Integer EncodeSQLDateFromDays(Int64 DayCount) {
  Int64 N = DayCount + DayNumberOf18991230;
  // The sum is formed in 64 bits and checked before narrowing; otherwise a far date would wrap to
  // a wrong one.
  if (N < INT32_MIN || N > INT32_MAX) CastError();
  return Integer(N);
}
// The framework's date-times count the date in the whole part and the time of
// day in the fraction's magnitude, before 1899-12-30 too: -1.25 is
// 1899-12-29 06:00.
Integer EncodeSQLDate(TDateTime Value) { return EncodeSQLDateFromDays(TruncToInt64(Value)); }
Integer DecodeSQLDateDays(Integer Value) {
  // Tested before the subtraction, which would overflow below this limit. Large values need no
  // test, since the result only gets smaller.
  if (Value < INT32_MIN + DayNumberOf18991230) CastError();
  return Value - DayNumberOf18991230;
}
TDateTime DecodeSQLDate(Integer Value) { return TDateTime(DecodeSQLDateDays(Value)); }

ISC_TIMESTAMP EncodeTimeStamp(TDateTime Value) {
  ISC_TIMESTAMP R;
  // Splits off the day by cutting towards zero, which leaves the time in the fraction's magnitude.
  // For -1.25 the day is -1, stored as 15017, and 0.25 * 864000000 gives 216000000, which is 06:00
  // in units of 1/10000 second.
  Extended Day = std::truncl(Extended(Value));
  R.timestamp_date = EncodeSQLDateFromDays(TruncToInt64(Day));
  Extended T = RoundEven(std::fabs(Extended(Value) - Day) * 864000000.0L);
  if (T >= 864000000.0L) {  // rounding reached the next midnight (of the next calendar day)
    T -= 864000000.0L;
    R.timestamp_date += 1;
  }
  R.timestamp_time = Cardinal(T);
  return R;
}

ISC_TIMESTAMP EncodeTimeStampFromDays(Int64 DayCount) { return {EncodeSQLDateFromDays(DayCount), 0}; }
// A time alone is given the date 1899-12-30, the framework's day 0.
ISC_TIMESTAMP EncodeTimeStampFromTime(Cardinal Time) { return {DayNumberOf18991230, Time}; }

namespace osprey_detail {
// The integer division drops the last digit and leaves whole milliseconds, of which a day has
// 86400000.
Extended TimeFraction(Cardinal Time) { return Extended(Time / 10u) / 86400000.0L; }
}  // namespace osprey_detail

TDateTime DecodeTimeStamp(const ISC_TIMESTAMP& Value) {
  Integer Days = DecodeSQLDateDays(Value.timestamp_date);
  Extended T = TimeFraction(Value.timestamp_time);
  // Before day 0 the time is subtracted, as its magnitude counts: day -1 at 06:00 is -1.25, not
  // -0.75.
  return TDateTime(Days >= 0 ? Days + T : Days - T);
}

TTimeStampParts DecodeTimeStampParts(const ISC_TIMESTAMP& Value) {
  // Moves the day count so that 0001-01-01 gives 1: its day number is -678575, less 15018 is
  // -693593, and adding 693594 gives 1. The time is in milliseconds.
  return {DecodeSQLDateDays(Value.timestamp_date) + 693594, Integer(Value.timestamp_time / 10)};
}

void EncodeSQLTime(Word Hours, Word Minutes, Word Seconds, Cardinal Fractions, Cardinal& Result) {
  // Fractions are milliseconds, while the result counts 1/10000 seconds: 01:02:03.004 gives
  // 36000000 + 1200000 + 30000 + 40 = 37230040.
  Result = Cardinal(Hours) * 36000000u + Cardinal(Minutes) * 600000u + Cardinal(Seconds) * 10000u + Fractions * 10u;
}

void DecodeSQLTime(Cardinal Value, Word& Hours, Word& Minutes, Word& Seconds, Cardinal& Fractions) {
  Hours = Word(Value / 36000000u);
  Minutes = Word((Value % 36000000u) / 600000u);
  Seconds = Word((Value % 600000u) / 10000u);
  // Cuts to whole milliseconds, so 37230045 and 37230040 both give 4.
  Fractions = (Value % 10000u) / 10u;
}

// ---------------------------------------------------------------------------
// The area
// ---------------------------------------------------------------------------
TSQLDA::~TSQLDA() { std::free(FXSQLDA); }

// Sets the number of entries, keeping the existing ones and zeroing new ones. The area may move,
// so references to entries taken before the call must not be used after it.
void TSQLDA::ResizeArea(Word Fields) {
  size_t Old = FXSQLDA ? size_t(XSQLDA_LENGTH(FXSQLDA->sqln)) : 0;
  size_t New = size_t(XSQLDA_LENGTH(Fields));
  // Even with no fields the block holds a complete XSQLDA.
  size_t Need = std::max(New, sizeof(XSQLDA));
  // Areas grown one entry at a time (each parameter a parse finds) double their block.
  if (Need > FAreaBytes) {
    // Growth is capped at the size for 32767 fields, the most that sqln can count. The first
    // allocation takes just what is needed.
    size_t Block = FXSQLDA ? std::max(Need, std::min(FAreaBytes * 2, size_t(XSQLDA_LENGTH(32767)))) : Need;
    auto* P = static_cast<XSQLDA*>(std::realloc(FXSQLDA, Block));
    if (!P) throw EOutOfMemory("Out of memory");
    FXSQLDA = P;
    FAreaBytes = Block;
  }
  XSQLDA* P = FXSQLDA;
  // Old follows from the field count, not from the block size, so entries dropped by a shrink come
  // back zeroed when the area grows again.
  if (New > Old) std::memset(reinterpret_cast<char*>(P) + Old, 0, New - Old);
  FXSQLDA->version = SQLDA_VERSION1;
  FXSQLDA->sqldabc = Integer(New);
  FXSQLDA->sqln = int16_t(Fields);
  FXSQLDA->sqld = int16_t(Fields);
}

void TSQLDA::SetAllocatedFields(Word Fields) { ResizeArea(Fields == 0 ? 1 : Fields); }

void TSQLDA::CheckRange(Word Index) const {
  if (Index >= Word(FXSQLDA->sqln)) throw Exception(Format(EOsprey_FIELDNUMNOTFOUND, {Integer(Index)}));
}

namespace {
String NameOf(int16_t Length, const char* Chars) {
  // The length field ends the name, not a terminator, and is limited to the 32 characters of the
  // array.
  return String(Chars, size_t(std::clamp<int16_t>(Length, 0, 32)));
}
}  // namespace

String TSQLDA::GetSqlName(Word Index) const {
  CheckRange(Index);
  return NameOf(Var(Index).sqlname_length, Var(Index).sqlname);
}
String TSQLDA::GetRelName(Word Index) const {
  CheckRange(Index);
  return NameOf(Var(Index).relname_length, Var(Index).relname);
}
String TSQLDA::GetOwnName(Word Index) const {
  CheckRange(Index);
  return NameOf(Var(Index).ownname_length, Var(Index).ownname);
}
String TSQLDA::GetAliasName(Word Index) const {
  CheckRange(Index);
  return NameOf(Var(Index).aliasname_length, Var(Index).aliasname);
}

bool TSQLDA::GetIsNull(Word Index) const {
  CheckRange(Index);
  // Without an indicator the column cannot be null, and only -1 marks a null.
  return Var(Index).sqlind && Read<int16_t>(Var(Index).sqlind) == -1;
}
bool TSQLDA::GetIsNullable(Word Index) const {
  CheckRange(Index);
  return Var(Index).sqlind != nullptr;
}
Word TSQLDA::GetSQLType(Word Index) const {
  CheckRange(Index);
  // The low bit merely says that the column is nullable. Clearing it lets callers compare with the
  // plain type constants.
  return Word(Var(Index).sqltype) & ~Word(1);
}
Word TSQLDA::GetSQLLen(Word Index) const {
  CheckRange(Index);
  return Word(Var(Index).sqllen);
}
bool TSQLDA::GetIsBlob(Word Index) const { return GetSQLType(Index) == SQL_BLOB; }
bool TSQLDA::GetIsNumeric(Word Index) const {
  CheckRange(Index);
  // Only a negative scale counts here, so a plain integer column gives false.
  return Var(Index).sqlscale < 0;
}

TOspreyFieldType TSQLDA::GetFieldType(Word Index) const {
  Word T = GetSQLType(Index);
  // The scale goes first: a 64-bit integer with scale -2 is a numeric, not an int64. A scaled
  // double stays a double.
  if (Var(Index).sqlscale < 0) return T == SQL_DOUBLE ? uftDoublePrecision : uftNumeric;
  switch (T) {
    case SQL_TEXT: return uftChar;
    case SQL_VARYING: return uftVarchar;
    case SQL_SHORT: return uftSmallint;
    case SQL_LONG: return uftInteger;
    case SQL_INT64: return uftInt64;
    case SQL_QUAD:
    case SQL_ARRAY: return uftQuad;
    case SQL_FLOAT:
    case SQL_D_FLOAT: return uftFloat;
    case SQL_DOUBLE: return uftDoublePrecision;
    case SQL_TIMESTAMP: return uftTimestamp;
    case SQL_BLOB: return uftBlob;
    case SQL_TYPE_DATE: return uftDate;
    case SQL_TYPE_TIME: return uftTime;
    case SQL_BOOLEAN: return uftBoolean;
    default: return uftUnKnown;
  }
}

Word TSQLDA::GetFieldIndex(const String& Name) const {
  for (Word i = 0; i < Word(FXSQLDA->sqln); ++i) {
    const XSQLVAR& V = Var(i);
    // The alias is matched without regard to case, and with duplicate aliases the first column
    // wins.
    if (size_t(V.aliasname_length) == Name.size() && SameText(NameOf(V.aliasname_length, V.aliasname), Name))
      return i;
  }
  throw Exception(Format(EOsprey_FIELDSTRNOTFOUND, {Name}));
}

namespace {
// The bytes of the character that starts at P (Left bytes remain) in the
// server's character set Charset; 1 for a byte no rule takes. Only sets of
// more than one byte per character have rules.
size_t CharBytes(Integer Charset, const Byte* P, size_t Left) {
  const Byte B = P[0];
  // Limits a character to the bytes that remain, so that one cut off at the end cannot lead past
  // the buffer.
  auto Take = [Left](size_t N) { return std::min(N, Left); };
  switch (Charset) {
    case CharsetUnicodeFSS:
    case CharsetUTF8:
      // Every byte but a continuation byte starts a character.
      return B < 0xC0 ? 1 : Take(B < 0xE0 ? 2 : B < 0xF0 ? 3 : 4);
    case CharsetSJIS0208:
    case CharsetCP943C: return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC) ? Take(2) : 1;
    case CharsetEUCJ0208: return B == 0x8E || (B >= 0xA1 && B <= 0xFE) ? Take(2) : 1;
    case CharsetGB18030:
      if (B < 0x81 || B == 0xFF) return 1;
      // In GB18030 a digit 0x30 to 0x39 as second byte marks a four-byte character; other pairs
      // are two bytes long.
      return Left >= 4 && P[1] >= 0x30 && P[1] <= 0x39 ? 4 : Take(2);
    default: return B >= 0x81 && B <= 0xFE ? Take(2) : 1;  // the other double-byte sets
  }
}

// The most bytes one character takes in the server's character set Charset
// (1 for the one-byte sets and sets the client does not know).
Integer MaxBytesPerChar(Integer Charset) {
  // A set without a case here counts as one byte wide, and FixedTextLength then returns its text
  // with all the padding.
  switch (Charset) {
    case CharsetUnicodeFSS: return 3;
    case CharsetUTF8:
    case CharsetGB18030: return 4;
    case CharsetSJIS0208:
    case CharsetEUCJ0208:
    case CharsetKSC5601:
    case CharsetBIG5:
    case CharsetGB2312:
    case CharsetGBK:
    case CharsetCP943C: return 2;
    default: return 1;
  }
}

// Fixed text of n characters in a set of more than one byte per character
// comes in a buffer sized for n characters at their widest, padded with
// blanks: the bytes of its first n characters. Anything but padding after
// them stays, so that nothing stored is lost.
size_t FixedTextLength(const XSQLVAR& V) {
  size_t Len = Word(V.sqllen);
  // The low byte of the subtype holds the character set of a text column.
  Integer Charset = V.sqlsubtype & 0xFF;
  size_t Widest = size_t(MaxBytesPerChar(Charset));
  if (Widest == 1) return Len;
  const Byte* P = reinterpret_cast<const Byte*>(V.sqldata);
  // Three UTF-8 characters come in 12 bytes, so Chars is 12 / 4 = 3. If the text is "a", a
  // two-byte letter and a blank, the walk stops at byte 4, and the 8 blanks after it are dropped.
  size_t Chars = Len / Widest, i = 0;
  for (size_t Seen = 0; i < Len && Seen < Chars; ++Seen) i += CharBytes(Charset, P + i, Len - i);
  for (size_t k = i; k < Len; ++k)
    if (P[k] != ' ') return Len;
  return i;
}
}  // namespace

// Code is the type without its nullable bit. Types other than the two text types leave Str empty.
void TSQLDA::DecodeString(Word Code, Word Index, String& Str) const {
  const XSQLVAR& V = Var(Index);
  Str.clear();
  if (Code == SQL_TEXT) {
    Str.assign(V.sqldata, FixedTextLength(V));
  } else if (Code == SQL_VARYING) {
    // The stored length is limited to the column's size, so the copy stays inside the column's
    // data.
    Word Len = std::min<Word>(Read<uint16_t>(V.sqldata), Word(V.sqllen));
    Str.assign(V.sqldata + 2, Len);
  }
}

void TSQLDA::DecodeWideString(Word Code, Word Index, WideString& Str) const {
  String S;
  DecodeString(Code, Index, S);
  Str = Utf8ToUtf16(S);
}

// ---------------------------------------------------------------------------
// Getters
// ---------------------------------------------------------------------------
namespace {

// The numeric value of an entry, as the conversion tables read it.
struct TNumeric {
  enum Kind { kInt, kFloat, kText, kTimestamp, kDate, kTime, kBool, kOther } K = kOther;
  Int64 I = 0;
  Extended F = 0;
  String S;
  ISC_TIMESTAMP TS{};
};

// Reads a value by its plain type and pays no attention to the scale, so callers deal with
// negative scales before they call it.
TNumeric ReadValue(const TSQLDA& Da, Word Index, Word T) {
  const XSQLVAR& V = Da.Var(Index);
  TNumeric N;
  switch (T) {
    case SQL_TEXT:
    case SQL_VARYING:
      N.K = TNumeric::kText;
      Da.DecodeString(T, Index, N.S);
      // Fixed-length text comes padded with blanks; the padding is no part of a number.
      N.S = Trim(N.S);
      break;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      N.K = TNumeric::kInt;
      N.I = ReadInt(V, T);
      break;
    case SQL_FLOAT:
    case SQL_D_FLOAT:
      N.K = TNumeric::kFloat;
      N.F = Read<float>(V.sqldata);
      break;
    case SQL_DOUBLE:
      N.K = TNumeric::kFloat;
      N.F = Read<double>(V.sqldata);
      break;
    case SQL_TIMESTAMP:
      N.K = TNumeric::kTimestamp;
      N.TS = Read<ISC_TIMESTAMP>(V.sqldata);
      break;
    case SQL_TYPE_DATE:
      N.K = TNumeric::kDate;
      N.I = Read<int32_t>(V.sqldata);
      break;
    case SQL_TYPE_TIME:
      N.K = TNumeric::kTime;
      // Times are read unsigned, whereas the day number above is signed because dates before day 0
      // are negative.
      N.I = Read<uint32_t>(V.sqldata);
      break;
    case SQL_BOOLEAN:
      N.K = TNumeric::kBool;
      N.I = Read<uint8_t>(V.sqldata) != 0 ? 1 : 0;
      break;
    default:
      break;
  }
  return N;
}

// The entry as an extended float (floating targets).
Extended AsFloat(const TSQLDA& Da, Word Index) {
  Word T = Da.GetSQLType(Index);
  const XSQLVAR& V = Da.Var(Index);
  if (V.sqlscale < 0) {
    // The stored integer is divided by its power of ten: 12345 with scale -2 gives 123.45.
    if (T == SQL_SHORT || T == SQL_LONG || T == SQL_INT64 || T == SQL_QUAD)
      return Extended(ReadInt(V, T)) / Extended(Divisor(V.sqlscale));
    // A double already holds the real value, so its scale is not applied.
    if (T == SQL_DOUBLE) return Read<double>(V.sqldata);
    JoinedCastError();
  }
  TNumeric N = ReadValue(Da, Index, T);
  switch (N.K) {
    case TNumeric::kText: return StrToFloat(N.S);
    case TNumeric::kInt: return Extended(N.I);
    case TNumeric::kFloat: return N.F;
    case TNumeric::kTimestamp: return DecodeTimeStamp(N.TS);
    case TNumeric::kDate: return DecodeSQLDateDays(Integer(N.I));
    // A time becomes the fraction of a day, so 06:00 gives 0.25.
    case TNumeric::kTime: return TimeFraction(Cardinal(N.I));
    case TNumeric::kBool: return Extended(N.I);
    default: CastError();
  }
}

// The entry as a 64-bit integer (integer targets); Wide picks the 64-bit text parser.
Int64 AsInt(const TSQLDA& Da, Word Index, bool Wide, bool ForTime) {
  Word T = Da.GetSQLType(Index);
  const XSQLVAR& V = Da.Var(Index);
  if (V.sqlscale < 0) {
    // Integer division cuts the decimals towards zero: -199 with scale -2 gives -1.
    if (T == SQL_SHORT || T == SQL_LONG || T == SQL_INT64 || T == SQL_QUAD)
      return ReadInt(V, T) / Divisor(V.sqlscale);
    if (T == SQL_DOUBLE) return TruncToInt64(Read<double>(V.sqldata));
    JoinedCastError();
  }
  TNumeric N = ReadValue(Da, Index, T);
  switch (N.K) {
    // The narrower parser raises for text beyond 32 bits, before the callers check the range
    // themselves.
    case TNumeric::kText: return Wide ? StrToInt64(N.S) : StrToInt(N.S);
    case TNumeric::kInt: return N.I;
    case TNumeric::kFloat: return TruncToInt64(N.F);
    case TNumeric::kTimestamp:
      // ForTime picks the half of the timestamp: the time in 1/10000 seconds, or the days since
      // 1899-12-30.
      return ForTime ? Int64(N.TS.timestamp_time) : Int64(DecodeSQLDateDays(N.TS.timestamp_date));
    // A plain date has the time 0, and below it a plain time has the day 0.
    case TNumeric::kDate: return ForTime ? 0 : DecodeSQLDateDays(Integer(N.I));
    case TNumeric::kTime: return ForTime ? N.I : 0;
    case TNumeric::kBool:
      if (ForTime) CastError();
      return N.I;
    default: CastError();
  }
}

}  // namespace

Double TSQLDA::GetAsDouble(Word Index) const {
  CheckRange(Index);
  return GetIsNull(Index) ? 0 : Double(AsFloat(*this, Index));
}

Single TSQLDA::GetAsSingle(Word Index) const {
  CheckRange(Index);
  if (GetIsNull(Index)) return 0;
  // Only a finite value that becomes infinite as a single raises; a stored infinity or NaN is
  // passed on.
  Extended V = AsFloat(*this, Index);
  // Beyond the range of a single: "Cast error.", not an infinity.
  if (std::isfinite(V) && !std::isfinite(Single(V))) CastError();
  return Single(V);
}

TDateTime TSQLDA::GetAsDateTime(Word Index) const {
  CheckRange(Index);
  if (GetIsNull(Index)) return 0;
  Word T = GetSQLType(Index);
  if (T == SQL_BOOLEAN) CastError();  // a truth value names no date
  // Text is parsed as a date here, because AsFloat would expect a number in it.
  if (Var(Index).sqlscale >= 0 && (T == SQL_TEXT || T == SQL_VARYING)) {
    String S;
    DecodeString(T, Index, S);
    return StrToDateTime(Trim(S));
  }
  return TDateTime(AsFloat(*this, Index));
}

Currency TSQLDA::GetAsCurrency(Word Index) const {
  CheckRange(Index);
  if (GetIsNull(Index)) return Currency();
  Word T = GetSQLType(Index);
  const XSQLVAR& V = Var(Index);
  bool IntType = T == SQL_SHORT || T == SQL_LONG || T == SQL_INT64 || T == SQL_QUAD;
  if (V.sqlscale < 0 && IntType) {
    Int64 N = ReadInt(V, T), D = Divisor(V.sqlscale);
    // A currency is a count of 1/10000, so up to 4 decimal places it takes an exact
    // multiplication: 12345 with scale -2 is multiplied by 100 and gives 1234500, which is 123.45.
    if (D <= 10000) return Currency::FromScaled(MulChecked(N, 10000 / D));
    // More than 4 places have to be rounded, with halves going to the even digit: 1234650 with
    // scale -6 is divided by 100 to 12346.5 and becomes 12346, which is 1.2346.
    return Currency::FromScaled(TruncToInt64(RoundEven(Extended(N) / Extended(D / 10000))));
  }
  // Whole numbers stay in integer arithmetic, so they are exact, and one too large for a currency
  // raises in MulChecked.
  if (V.sqlscale >= 0 && (T == SQL_SHORT || T == SQL_LONG || T == SQL_INT64))
    return Currency::FromScaled(MulChecked(ReadInt(V, T), 10000));
  if (V.sqlscale >= 0 && T == SQL_TYPE_DATE)
    return Currency::FromScaled(Int64(DecodeSQLDateDays(Read<int32_t>(V.sqldata))) * 10000);
  return Currency::FromScaled(TruncToInt64(RoundEven(AsFloat(*this, Index) * 10000)));
}

Int64 TSQLDA::GetAsInt64(Word Index) const {
  CheckRange(Index);
  return GetIsNull(Index) ? 0 : AsInt(*this, Index, true, false);
}

namespace {
// N as a narrower integer; "Cast error." instead of keeping its low bits.
template <class T>
T Narrow(Int64 N) {
  // Both limits are compared in 64 bits; for an unsigned target this also refuses negative
  // numbers.
  if (N < Int64(std::numeric_limits<T>::min()) || N > Int64(std::numeric_limits<T>::max())) CastError();
  return T(N);
}
}  // namespace

Integer TSQLDA::GetAsInteger(Word Index) const {
  CheckRange(Index);
  return GetIsNull(Index) ? 0 : Narrow<Integer>(AsInt(*this, Index, false, false));
}

SmallInt TSQLDA::GetAsSmallint(Word Index) const {
  CheckRange(Index);
  return GetIsNull(Index) ? 0 : Narrow<SmallInt>(AsInt(*this, Index, false, false));
}

// Returns days since 1899-12-30, not the server's day number. Text is parsed as a date-time and
// loses its time of day: 2.75 gives 2.
Integer TSQLDA::GetAsDate(Word Index) const {
  CheckRange(Index);
  if (GetIsNull(Index)) return 0;
  Word T = GetSQLType(Index);
  if (T == SQL_BOOLEAN) CastError();
  if (Var(Index).sqlscale >= 0 && (T == SQL_TEXT || T == SQL_VARYING)) {
    String S;
    DecodeString(T, Index, S);
    return Narrow<Integer>(TruncToInt64(StrToDateTime(Trim(S))));
  }
  return Narrow<Integer>(AsInt(*this, Index, false, false));
}

Cardinal TSQLDA::GetAsTime(Word Index) const {
  CheckRange(Index);
  // The result counts 1/10000 seconds. A date column gives 0, and a negative integer raises in
  // Narrow.
  return GetIsNull(Index) ? 0 : Narrow<Cardinal>(AsInt(*this, Index, false, true));
}

bool TSQLDA::GetAsBoolean(Word Index) const {
  CheckRange(Index);
  if (GetIsNull(Index)) return false;
  Word T = GetSQLType(Index);
  // Dates and times have no truth value; without this test AsInt would turn them into day counts.
  if (Var(Index).sqlscale >= 0 && (T == SQL_TIMESTAMP || T == SQL_TYPE_DATE || T == SQL_TYPE_TIME)) CastError();
  return AsInt(*this, Index, false, false) != 0;
}

String TSQLDA::GetAsString(Word Index) const {
  CheckRange(Index);
  if (GetIsNull(Index)) return String();
  Word T = GetSQLType(Index);
  const XSQLVAR& V = Var(Index);
  if (V.sqlscale < 0) {
    if (T == SQL_SHORT || T == SQL_LONG || T == SQL_INT64 || T == SQL_QUAD)
      return ScaledText(ReadInt(V, T), Divisor(V.sqlscale));
    if (T == SQL_DOUBLE) return FloatToStr(Read<double>(V.sqldata));
    JoinedCastError();
  }
  TNumeric N = ReadValue(*this, Index, T);
  switch (N.K) {
    // Decoded a second time because ReadValue trimmed the text; a string keeps its blanks.
    case TNumeric::kText: DecodeString(T, Index, N.S); return N.S;
    case TNumeric::kInt: return IntToStr((long long)N.I);
    case TNumeric::kFloat: return FloatToStr(N.F);
    case TNumeric::kTimestamp: return DateTimeToStr(DecodeTimeStamp(N.TS));
    case TNumeric::kDate: return DateToStr(DecodeSQLDateDays(Integer(N.I)));
    case TNumeric::kTime: return TimeToStr(TimeFraction(Cardinal(N.I)));
    case TNumeric::kBool: return N.I ? "TRUE" : "FALSE";  // the server's text of the value
    default: CastError();
  }
}

// The qualified call keeps to this class's conversion even where a derived class has a GetAsString
// of its own.
WideString TSQLDA::GetAsWideString(Word Index) const { return Utf8ToUtf16(TSQLDA::GetAsString(Index)); }

Variant TSQLDA::GetAsVariant(Word Index) const {
  CheckRange(Index);
  if (GetIsNull(Index)) return Null();
  Word T = GetSQLType(Index);
  const XSQLVAR& V = Var(Index);
  // Scaled numbers are returned as doubles, which hold about 15 digits, so longer ones are
  // rounded.
  if (V.sqlscale < 0) return Variant(Double(AsFloat(*this, Index)));
  TNumeric N = ReadValue(*this, Index, T);
  switch (T) {
    case SQL_TEXT:
    // Reads the text again for the same reason as GetAsString: N.S has lost its outer blanks.
    case SQL_VARYING: DecodeString(T, Index, N.S); return Variant(N.S);
    case SQL_SHORT: return Variant(int16_t(N.I));
    case SQL_LONG: return Variant(int32_t(N.I));
    case SQL_INT64: return Variant((long long)N.I);
    case SQL_FLOAT:
    case SQL_D_FLOAT:
    case SQL_DOUBLE: return Variant(Double(N.F));
    case SQL_TIMESTAMP: return VarFromDateTime(DecodeTimeStamp(N.TS));
    case SQL_TYPE_DATE: return VarFromDateTime(DecodeSQLDateDays(Integer(N.I)));
    // A time is returned as a plain number, the fraction of a day, and not as a date variant like
    // the two cases above.
    case SQL_TYPE_TIME: return Variant(Double(TimeFraction(Cardinal(N.I))));
    case SQL_BOOLEAN: return Variant(N.I != 0);
    default: CastError();
  }
}

GDS_QUAD TSQLDA::GetAsQuad(Word Index) const {
  CheckRange(Index);
  if (GetIsNull(Index)) return QuadNull;
  switch (GetSQLType(Index)) {
    case SQL_INT64:
    case SQL_DOUBLE:
    case SQL_BLOB:
    case SQL_ARRAY:
    // These types all take 8 bytes, which are returned as stored and without conversion; a double
    // gives its bit pattern. The scale plays no part.
    case SQL_QUAD: return Read<GDS_QUAD>(Var(Index).sqldata);
    default: JoinedCastError();
  }
}

}  // namespace kx
