// SysUtils: float and currency text conversion, FormatFloat and Format.
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "SysConst.h"
#include "SysUtils.h"
#include "SysUtils.internal.h"
#include "SysUtils.typinfo.h"

namespace vcl {

// Converts floating point and currency values to text and back, and expands format strings with
// typed arguments. On the way out, a value first becomes a decimal record of digits, a point
// position and a sign; that record is rounded and a layout function turns it into text. On the way
// in, the text is checked and rewritten in C syntax, then read by strtold_l for floats or by
// integer arithmetic for currency. Format sends its float arguments down the same record path.
// Overloads without a settings parameter use the global FormatSettings.
VCL_ENUM(TFloatFormat, ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency)


using detail::TFloatRec;

// ---------------------------------------------------------------------------
// Decimal digits
// ---------------------------------------------------------------------------
namespace detail {

// The record stands for 0.d1d2d3... times 10^Exponent, without trailing zeros. For 12.5 the
// conversion gives "1.25" and exponent 1, stored as digits 125 with Exponent 2. Zero is stored as
// Count 0.
void FloatToDecimal(TFloatRec& R, Extended Value) {
  R = TFloatRec();
  if (std::isnan(Value)) {
    R.Kind = TFloatRec::fkNaN;
    return;
  }
  // Minus zero compares equal to 0, so it gets no sign.
  R.Negative = std::signbit(Value) && Value != 0;
  if (std::isinf(Value)) {
    R.Kind = TFloatRec::fkInf;
    return;
  }
  if (Value == 0) return;
  char Buf[64];
  // 18 significant digits: "d.ddddddddddddddddde+XX"
  // A value that a double holds exactly (nearly every value met) takes the
  // double conversion, which is several times faster than the long double one.
  const double AsDouble = double(std::fabs(Value));
  auto Res = Extended(AsDouble) == std::fabs(Value)
                 ? std::to_chars(Buf, Buf + sizeof Buf, AsDouble, std::chars_format::scientific, 17)
                 : std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::scientific, 17);
  *Res.ptr = '\0';
  // The loop and atoi both stop at the terminator just written, which to_chars doesn't add itself.
  Integer N = 0;
  const char* P = Buf;
  for (; *P && *P != 'e'; ++P)
    if (*P >= '0' && *P <= '9') R.Digits[N++] = *P;
  Integer E = 0;
  if (*P == 'e') E = std::atoi(P + 1);
  while (N > 0 && R.Digits[N - 1] == '0') --N;
  R.Count = N;
  // Scientific notation puts the point after the first digit and the record puts it before, hence
  // the one added.
  R.Exponent = E + 1;
}

// Scaled is the amount times 10000, so the digits are exact and no float is involved. 123456 gives
// six digits and Exponent 2, which is 12.3456; 5 gives Exponent -3, which is 0.0005.
void CurrToDecimal(TFloatRec& R, Int64 Scaled) {
  R = TFloatRec();
  R.Negative = Scaled < 0;
  if (Scaled == 0) return;
  // Negating as unsigned also works for the lowest Int64, which has no positive counterpart.
  UInt64 M = Scaled < 0 ? UInt64(0) - UInt64(Scaled) : UInt64(Scaled);
  char Buf[32];
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, M);
  Integer N = Integer(Res.ptr - Buf);
  std::memcpy(R.Digits, Buf, size_t(N));
  // Taken before the trailing zeros go, as dropping them must not move the point: 10000 becomes
  // digit 1 with Exponent 1.
  R.Exponent = N - 4;
  while (N > 0 && R.Digits[N - 1] == '0') --N;
  R.Count = N;
}

// Cuts the record to K digits, the stricter of Precision significant digits and Decimals places
// after the point; a negative Decimals sets no such limit. A next digit of 5 or more rounds away
// from zero.
void RoundDecimal(TFloatRec& R, Integer Precision, Integer Decimals) {
  if (R.Kind != TFloatRec::fkFinite || R.Count == 0) return;
  Integer K = std::min(Precision, 19);
  if (Decimals >= 0) K = std::min(K, R.Exponent + Decimals);
  if (K >= R.Count) return;
  // The first digit lies at least two places below the last one kept, so it can't round up: 0.004
  // to one decimal gives K = -1. K = 0 must go on, because 0.06 to one decimal still becomes 0.1.
  if (K < 0) {
    R.Count = 0;
    R.Exponent = 0;
    return;
  }
  bool Up = R.Digits[K] >= '5';
  R.Count = K;
  if (Up) {
    // Nines that would carry are dropped instead of set to zero, since absent digits read as zero.
    // 9.96 to one decimal keeps 99, the carry runs off the front, and digit 1 with Exponent 2
    // remains, which is 10.
    Integer I = K - 1;
    while (I >= 0 && R.Digits[I] == '9') --I;
    if (I < 0) {
      R.Digits[0] = '1';
      R.Count = 1;
      ++R.Exponent;
    } else {
      ++R.Digits[I];
      R.Count = I + 1;
    }
  }
  while (R.Count > 0 && R.Digits[R.Count - 1] == '0') --R.Count;
  // Negative is left as it was, so layouts must test Count as well before they write a minus.
  if (R.Count == 0) R.Exponent = 0;
}

// Expects bare digits without a sign, because it counts from the right over the whole string. A
// separator of '\0' turns grouping off.
String IntWithThousands(const String& Digits, Char Sep) {
  if (Sep == '\0' || Digits.size() <= 3) return Digits;
  String R;
  size_t N = Digits.size();
  for (size_t I = 0; I < N; ++I) {
    R += Digits[I];
    size_t Left = N - I - 1;
    if (Left > 0 && Left % 3 == 0) R += Sep;
  }
  return R;
}

}  // namespace detail

using detail::CurrToDecimal;
using detail::FloatToDecimal;
using detail::IntWithThousands;
using detail::RoundDecimal;

namespace {

// Positions outside the stored digits read as '0'. This is what lets records drop trailing zeros
// and lets layouts ask for places before the first digit.
inline char DigitAt(const TFloatRec& R, Integer I) {
  return (I >= 0 && I < R.Count) ? R.Digits[I] : '0';
}

// These are spellings that ScanFloat accepts, so the text can be read back.
String SpecialText(const TFloatRec& R) {
  if (R.Kind == TFloatRec::fkNaN) return "NAN";
  return R.Negative ? "-INF" : "INF";
}

// MinDigits counts digits only, not the sign: 5 with MinDigits 3 and AlwaysSign gives "+005".
String ExponentText(Integer E, Integer MinDigits, bool AlwaysSign) {
  String S;
  if (E < 0) S += '-';
  else if (AlwaysSign) S += '+';
  String D = IntToStr(E < 0 ? -E : E);
  if (Integer(D.size()) < MinDigits) D.insert(0, size_t(MinDigits) - D.size(), '0');
  return S + D;
}

// Integer part digits of a rounded record ("0" when below one).
String IntDigits(const TFloatRec& R) {
  if (R.Exponent <= 0) return "0";
  String S;
  // Exponent can exceed Count; digits 12 with Exponent 4 give "1200".
  for (Integer I = 0; I < R.Exponent; ++I) S += DigitAt(R, I);
  return S;
}

// Starts at the point, which is index Exponent. For 0.05 (digit 5, Exponent -1) and Count 3 it
// reads indexes -1, 0 and 1 and returns "050".
String FracDigits(const TFloatRec& R, Integer Count) {
  String S;
  for (Integer I = 0; I < Count; ++I) S += DigitAt(R, R.Exponent + I);
  return S;
}

// Writes only the digits present, with no padding. Precision is the number of significant digits,
// while Digits is the least number of exponent digits.
String GeneralText(TFloatRec R, Integer Precision, Integer Digits, const TFormatSettings& FS) {
  Precision = std::clamp(Precision, 1, 18);
  Digits = std::clamp(Digits, 0, 4);
  // Rounding comes before the choice of notation because a carry can raise Exponent: 999.9 at
  // Precision 3 becomes 1000, whose Exponent 4 exceeds 3, and prints as "1E3".
  RoundDecimal(R, Precision, -1);
  if (R.Count == 0) return "0";
  String S = R.Negative ? "-" : "";
  // The limit of -3 keeps 0.0001 in plain notation, while 0.00001 has Exponent -4 and prints as
  // "1E-5".
  if (R.Exponent > Precision || R.Exponent < -3) {
    S += R.Digits[0];
    if (R.Count > 1) {
      S += FS.DecimalSeparator;
      S.append(R.Digits + 1, size_t(R.Count - 1));
    }
    S += 'E';
    S += ExponentText(R.Exponent - 1, Digits, false);
    return S;
  }
  if (R.Exponent <= 0) {
    S += '0';
    S += FS.DecimalSeparator;
    S.append(size_t(-R.Exponent), '0');
    S.append(R.Digits, size_t(R.Count));
    return S;
  }
  S += IntDigits(R);
  if (R.Count > R.Exponent) {
    S += FS.DecimalSeparator;
    S.append(R.Digits + R.Exponent, size_t(R.Count - R.Exponent));
  }
  return S;
}

String ExponentFmtText(TFloatRec R, Integer Precision, Integer Digits, const TFormatSettings& FS) {
  Precision = std::clamp(Precision, 1, 18);
  Digits = std::clamp(Digits, 0, 4);
  RoundDecimal(R, Precision, -1);
  String S = (R.Negative && R.Count > 0) ? "-" : "";
  S += DigitAt(R, 0);
  if (Precision > 1) {
    S += FS.DecimalSeparator;
    for (Integer I = 1; I < Precision; ++I) S += DigitAt(R, I);
  }
  S += 'E';
  // Zero has Exponent 0, so subtracting one would print it with an exponent of -1.
  S += ExponentText(R.Count == 0 ? 0 : R.Exponent - 1, Digits, true);
  return S;
}

// Num must come without a sign, as the sign or the brackets are placed here. An unlisted positive
// code acts like plain prefixing, and an unlisted negative code like case 1.
String CurrencyWrap(const String& Num, bool Negative, const TFormatSettings& FS) {
  const String& C = FS.CurrencyString;
  if (!Negative) {
    switch (FS.CurrencyFormat) {
      case 1: return Num + C;
      case 2: return C + " " + Num;
      case 3: return Num + " " + C;
      default: return C + Num;
    }
  }
  switch (FS.NegCurrFormat) {
    case 0: return "(" + C + Num + ")";
    case 1: return "-" + C + Num;
    case 2: return C + "-" + Num;
    case 3: return C + Num + "-";
    case 4: return "(" + Num + C + ")";
    case 5: return "-" + Num + C;
    case 6: return Num + "-" + C;
    case 7: return Num + C + "-";
    case 8: return "-" + Num + " " + C;
    case 9: return "-" + C + " " + Num;
    case 10: return Num + " " + C + "-";
    case 11: return C + " " + Num + "-";
    case 12: return C + " -" + Num;
    case 13: return Num + "- " + C;
    case 14: return "(" + C + " " + Num + ")";
    case 15: return "(" + Num + " " + C + ")";
    default: return "-" + C + Num;
  }
}

// ffFixed, ffNumber and ffCurrency.
String FixedText(TFloatRec R, TFloatFormat F, Integer Precision, Integer Digits,
                 const TFormatSettings& FS) {
  Precision = std::clamp(Precision, 1, 19);
  Digits = std::clamp(Digits, 0, 18);
  // The copy shows whether the integer part still fits Precision after a carry: 999.6 at Precision
  // 3 would need four digits. Such values fall back to general text, without grouping or currency
  // symbol.
  TFloatRec Probe = R;
  RoundDecimal(Probe, Precision, -1);
  if (Probe.Exponent > Precision) return GeneralText(R, Precision, 0, FS);
  // R is still unrounded here, so both limits apply in a single step. Rounding the probe again
  // could round twice and change the last digit.
  RoundDecimal(R, Precision, Digits);
  String Int = IntDigits(R);
  if (F != ffFixed) Int = IntWithThousands(Int, FS.ThousandSeparator);
  String Num = Int;
  if (Digits > 0) {
    Num += FS.DecimalSeparator;
    Num += FracDigits(R, Digits);
  }
  // A value that rounds to zero loses its minus: -0.004 with two decimals gives "0.00".
  bool Neg = R.Negative && R.Count > 0;
  if (F == ffCurrency) return CurrencyWrap(Num, Neg, FS);
  return Neg ? "-" + Num : Num;
}

String RecToText(const TFloatRec& R, TFloatFormat F, Integer Precision, Integer Digits,
                 const TFormatSettings& FS) {
  // Infinity and NaN leave here, so the layouts below only meet finite records. Digits then means
  // exponent digits for ffGeneral and ffExponent, but decimals for the other formats.
  if (R.Kind != TFloatRec::fkFinite) return SpecialText(R);
  switch (F) {
    case ffGeneral: return GeneralText(R, Precision, Digits, FS);
    case ffExponent: return ExponentFmtText(R, Precision, Digits, FS);
    default: return FixedText(R, F, Precision, Digits, FS);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// FloatToStr / FloatToStrF
// ---------------------------------------------------------------------------
String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits,
                   const TFormatSettings& Settings) {
  TFloatRec R;
  FloatToDecimal(R, Value);
  // A float record holds at most 18 digits. FixedText itself accepts 19, which only exact currency
  // digits can fill.
  if (Format != ffGeneral && Format != ffExponent) Precision = std::min(Precision, 18);
  return RecToText(R, Format, Precision, Digits, Settings);
}

String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings);
}

// Fifteen digits hide the noise of binary fractions: a double holding 0.1 + 0.2 prints as 0.3.
String FloatToStr(Extended Value, const TFormatSettings& Settings) {
  return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

String FloatToStr(Extended Value) { return FloatToStr(Value, FormatSettings); }

// ---------------------------------------------------------------------------
// Currency to text
// ---------------------------------------------------------------------------
String CurrToStr(Currency Value, const TFormatSettings& Settings) {
  TFloatRec R;
  CurrToDecimal(R, Value.Value);
  if (R.Count == 0) return "0";
  String S = R.Negative ? "-" : "";
  S += IntDigits(R);
  if (R.Count > R.Exponent) {
    S += Settings.DecimalSeparator;
    // A negative Exponent raises the count, so leading zeros are included: 0.05 has Count 1 and
    // Exponent -1, which asks for two digits, "05".
    S += FracDigits(R, R.Count - R.Exponent);
  }
  return S;
}

String CurrToStr(Currency Value) { return CurrToStr(Value, FormatSettings); }

String CurrToStrF(Currency Value, TFloatFormat Format, Integer Digits,
                  const TFormatSettings& Settings) {
  // General format takes the exact route, because GeneralText would cut to 18 digits while a
  // scaled Int64 can have 19.
  if (Format == ffGeneral) return CurrToStr(Value, Settings);
  TFloatRec R;
  CurrToDecimal(R, Value.Value);
  if (Format == ffExponent) return RecToText(R, ffExponent, 19, Digits, Settings);
  return RecToText(R, Format, 19, Digits, Settings);
}

String CurrToStrF(Currency Value, TFloatFormat Format, Integer Digits) {
  return CurrToStrF(Value, Format, Digits, FormatSettings);
}

// ---------------------------------------------------------------------------
// FormatFloat
// ---------------------------------------------------------------------------
namespace {

// Splits a FormatFloat format into its (up to three) sections.
std::vector<String> SplitSections(const String& Fmt) {
  // Begins with one empty section, so callers can use index 0 even when the format has no text.
  std::vector<String> Secs(1);
  char Quote = 0;
  for (char C : Fmt) {
    // A ';' inside quotes doesn't split. The quotes stay in the section text, as ScanSection and
    // ApplySection parse them again.
    if (Quote) {
      if (C == Quote) Quote = 0;
    } else if (C == '"' || C == '\'') {
      Quote = C;
    } else if (C == ';') {
      // A third unquoted ';' ends the scan, and what follows it is ignored.
      if (Secs.size() == 3) break;
      Secs.emplace_back();
      continue;
    }
    Secs.back() += C;
  }
  return Secs;
}

// Placeholder counts of one section. They are gathered before any output, because the place of the
// first digit depends on how many placeholders follow it.
struct TSectionInfo {
  Integer IntPlaces = 0;   // digit placeholders before the decimal point
  Integer LeadZeros = 0;   // placeholders from the first '0' to the decimal point
  Integer DecPlaces = 0;   // placeholders after the decimal point
  Integer MinDec = 0;      // up to the last '0' after the decimal point
  bool Thousands = false;
  bool Scientific = false;
  // Number of '0' characters after "E+" or "E-", capped at 4.
  Integer ExpDigits = 0;
};

// For "#,##0.00#" this gives IntPlaces 4, LeadZeros 1, DecPlaces 3, MinDec 2 and Thousands true.
// It must read quotes and exponents by the same rules as ApplySection, or the counts won't match
// the output walk.
TSectionInfo ScanSection(const String& S) {
  TSectionInfo I;
  bool AfterPoint = false;
  bool SeenZeroBefore = false;
  char Quote = 0;
  for (size_t K = 0; K < S.size(); ++K) {
    char C = S[K];
    if (Quote) {
      if (C == Quote) Quote = 0;
      continue;
    }
    // Everything after the exponent mark is literal, so its zeros must not count as digit
    // placeholders.
    if (I.Scientific) continue;
    switch (C) {
      case '"':
      case '\'': Quote = C; break;
      case '0':
      case '#':
        if (AfterPoint) {
          ++I.DecPlaces;
          if (C == '0') I.MinDec = I.DecPlaces;
        } else {
          ++I.IntPlaces;
          if (C == '0') SeenZeroBefore = true;
          // Once a '0' is seen, each later '#' before the point is forced too, so "0##" pads to
          // three digits.
          if (SeenZeroBefore) ++I.LeadZeros;
        }
        break;
      case '.': AfterPoint = true; break;
      case ',': I.Thousands = true; break;
      case 'E':
      case 'e':
        // An 'E' without a sign after it is plain text.
        if (K + 1 < S.size() && (S[K + 1] == '+' || S[K + 1] == '-')) {
          I.Scientific = true;
          size_t J = K + 2;
          while (J < S.size() && S[J] == '0') ++J, ++I.ExpDigits;
          I.ExpDigits = std::min(I.ExpDigits, 4);
        }
        break;
      default: break;
    }
  }
  return I;
}

// Formats the base record (18-digit or exact currency digits) with one section.
String ApplySection(const String& Sec, const TSectionInfo& Info, TFloatRec R,
                    bool ShowMinus, const TFormatSettings& FS) {
  // Works in two stages: the digit strings are built and trimmed first, then the section is walked
  // and its placeholders are filled from them.
  String IntStr, FracStr, ExpStr;
  if (Info.Scientific) {
    Integer Prec = std::clamp(Info.IntPlaces + Info.DecPlaces, 1, 18);
    RoundDecimal(R, Prec, -1);
    Integer Exp = 0;
    // The mantissa takes as many integer digits as there are placeholders. With "00.0E+0", 1234.5
    // rounds to digits 123 and Exponent 4, so Exp is 2 and the result is "12.3E+2".
    if (R.Count > 0) Exp = R.Exponent - Info.IntPlaces;
    for (Integer K = 0; K < Info.IntPlaces; ++K) IntStr += DigitAt(R, K);
    // drop leading zeros beyond the '0' placeholders
    size_t Strip = 0;
    while (Strip + Info.LeadZeros < IntStr.size() && IntStr[Strip] == '0') ++Strip;
    IntStr.erase(0, Strip);
    for (Integer K = 0; K < Info.DecPlaces; ++K) FracStr += DigitAt(R, Info.IntPlaces + K);
    ExpStr = ExponentText(Exp, Info.ExpDigits, false);  // sign decided at output
    if (R.Count == 0) ShowMinus = false;
  } else {
    RoundDecimal(R, 18, Info.DecPlaces);
    if (R.Count == 0) ShowMinus = false;
    // Below one, the integer part stays empty and only the LeadZeros padding adds zeros: 0.5 gives
    // ".5" with "#.##" but "0.50" with "0.00".
    if (R.Exponent > 0) IntStr = IntDigits(R);
    if (Integer(IntStr.size()) < Info.LeadZeros)
      IntStr.insert(0, size_t(Info.LeadZeros) - IntStr.size(), '0');
    // Full length at first; trailing zeros are then trimmed, but not below MinDec. 1.5 with
    // "0.0##" goes from "500" to "5".
    FracStr = FracDigits(R, Info.DecPlaces);
  }
  while (Integer(FracStr.size()) > Info.MinDec && FracStr.back() == '0') FracStr.pop_back();

  String Out;
  if (ShowMinus) Out += '-';
  Integer IntLen = Integer(IntStr.size());
  Integer IntSeen = 0;   // integer placeholders met so far
  Integer FracPos = 0;
  bool AfterPoint = false, PointDone = false;
  char Quote = 0;
  auto EmitIntDigit = [&](Integer Idx) {
    Out += IntStr[size_t(Idx)];
    Integer Left = IntLen - Idx - 1;
    // Grouping depends on the digits still to come, not on where the commas stand in the section.
    if (Info.Thousands && !Info.Scientific && Left > 0 && Left % 3 == 0)
      Out += FS.ThousandSeparator;
  };
  for (size_t K = 0; K < Sec.size(); ++K) {
    char C = Sec[K];
    if (Quote) {
      if (C == Quote) Quote = 0;
      else Out += C;
      continue;
    }
    switch (C) {
      case '"':
      case '\'': Quote = C; break;
      case '0':
      case '#':
        if (!AfterPoint) {
          // 1234 with "0" has Surplus 3, so the first placeholder writes 123 before its own 4. 5
          // with "##0" has Surplus -2, so the first two placeholders have negative indexes and
          // write nothing.
          Integer Surplus = IntLen - Info.IntPlaces;  // digits beyond the placeholders
          if (IntSeen == 0)
            for (Integer D = 0; D < Surplus; ++D) EmitIntDigit(D);
          Integer Idx = IntSeen + Surplus;
          if (Idx >= 0 && Idx < IntLen) EmitIntDigit(Idx);
          ++IntSeen;
        } else {
          if (FracPos < Integer(FracStr.size())) Out += FracStr[size_t(FracPos)];
          ++FracPos;
        }
        break;
      case '.':
        if (!PointDone) {
          PointDone = AfterPoint = true;
          // The separator disappears along with the fraction, so 3 with "0.##" prints "3" and not
          // "3.".
          if (!FracStr.empty()) Out += FS.DecimalSeparator;
        }
        break;
      case ',': break;
      case 'E':
      case 'e':
        if (Info.Scientific && K + 1 < Sec.size() && (Sec[K + 1] == '+' || Sec[K + 1] == '-')) {
          bool Plus = Sec[K + 1] == '+';
          Out += C;
          // A negative exponent brings its own '-'. A positive one gets '+' only under "E+"; "E-"
          // leaves it unsigned.
          if (ExpStr[0] == '-') Out += ExpStr;
          else {
            if (Plus) Out += '+';
            Out += ExpStr;
          }
          // Skips the sign and the exponent zeros, then steps back so that K rests on the last
          // character used.
          K += 2;
          while (K < Sec.size() && Sec[K] == '0') ++K;
          --K;
          // the rest of the section is literal text
          for (size_t J = K + 1; J < Sec.size(); ++J) {
            char L = Sec[J];
            if (Quote) {
              if (L == Quote) Quote = 0;
              else Out += L;
            } else if (L == '"' || L == '\'') {
              Quote = L;
            } else {
              Out += L;
            }
          }
          return Out;
        }
        Out += C;
        break;
      default: Out += C; break;
    }
  }
  return Out;
}

// Sections serve positive, negative and zero values in that order, and an empty one falls back to
// the first.
String FormatRec(const String& Format, const TFloatRec& Base, bool IsZero,
                 const TFormatSettings& FS) {
  if (Base.Kind != TFloatRec::fkFinite) return SpecialText(Base);
  if (Format.empty()) return RecToText(Base, ffGeneral, 15, 0, FS);
  std::vector<String> Secs = SplitSections(Format);
  auto SecAt = [&](size_t I) -> const String& {
    // The lambda returns a reference, so the empty fallback must outlive the call.
    static const String Empty;
    return I < Secs.size() ? Secs[I] : Empty;
  };
  size_t Idx = 0;
  if (IsZero && !SecAt(2).empty()) Idx = 2;
  else if (Base.Negative && !SecAt(1).empty()) Idx = 1;
  const String& Sec = Secs[Idx].empty() ? Secs[0] : Secs[Idx];
  TSectionInfo Info = ScanSection(Sec);
  // With more than 18 integer digits the format is set aside and general text is used.
  if (!Info.Scientific && Base.Exponent > 18) return RecToText(Base, ffGeneral, 15, 0, FS);
  // A value that rounds to zero uses the zero section.
  if (!Info.Scientific && Idx != 2 && !SecAt(2).empty()) {
    // Tests with the decimals of the section chosen so far: -0.001 under "0.00;(0.00);zero" rounds
    // to nothing and prints "zero".
    TFloatRec Probe = Base;
    RoundDecimal(Probe, 18, Info.DecPlaces);
    if (Probe.Count == 0) {
      TFloatRec Zero;
      const String& ZSec = SecAt(2);
      return ApplySection(ZSec, ScanSection(ZSec), Zero, false, FS);
    }
  }
  // The negative section supplies its own sign, so -5 under "0;(0)" prints "(5)". If that section
  // is empty, Idx stays 0 and the minus is written.
  bool ShowMinus = Base.Negative && Idx == 0;
  return ApplySection(Sec, Info, Base, ShowMinus, FS);
}

}  // namespace

String FormatFloat(const String& Format, Extended Value, const TFormatSettings& Settings) {
  TFloatRec R;
  FloatToDecimal(R, Value);
  return FormatRec(Format, R, Value == 0, Settings);
}

String FormatFloat(const String& Format, Extended Value) {
  return FormatFloat(Format, Value, FormatSettings);
}

String FormatCurr(const String& Format, Currency Value, const TFormatSettings& Settings) {
  // Handled here to keep all digits, since FormatRec would cut an empty format to 15.
  if (Format.empty()) return CurrToStr(Value, Settings);
  TFloatRec R;
  CurrToDecimal(R, Value.Value);
  return FormatRec(Format, R, Value.Value == 0, Settings);
}

String FormatCurr(const String& Format, Currency Value) {
  return FormatCurr(Format, Value, FormatSettings);
}

// ---------------------------------------------------------------------------
// Text to float and currency
// ---------------------------------------------------------------------------
namespace {

// Validates S as the framework's float text and returns it in C syntax
// ("-12.5e3"). Kind: 0 finite, 1 inf, 2 nan.
bool ScanFloat(const String& S, const TFormatSettings& FS, String& CText, int& Kind) {
  size_t B = 0, E = S.size();
  while (B < E && (unsigned char)S[B] <= ' ') ++B;
  while (E > B && (unsigned char)S[E - 1] <= ' ') --E;
  // Blank text is refused here, which also makes reading T[0] below valid.
  if (B == E) return false;
  String T = S.substr(B, E - B);
  CText.clear();
  size_t I = 0;
  bool Neg = false;
  if (T[I] == '+' || T[I] == '-') Neg = T[I++] == '-';
  String Rest = T.substr(I);
  if (SameText(Rest, "INF") || SameText(Rest, "INFINITY")) {
    Kind = 1;
    // For infinity the text carries only the sign, which TryStrToFloat reads back.
    CText.assign(1, Neg ? '-' : '+');
    return true;
  }
  if (SameText(Rest, "NAN")) {
    Kind = 2;
    return true;
  }
  Kind = 0;
  if (Neg) CText += '-';
  Integer Digits = 0;
  while (I < T.size() && T[I] >= '0' && T[I] <= '9') CText += T[I++], ++Digits;
  // Only the separator from the settings is accepted, and it becomes '.'. Thousand separators
  // aren't skipped, so they make the text invalid.
  if (I < T.size() && T[I] == FS.DecimalSeparator) {
    CText += '.';
    ++I;
    while (I < T.size() && T[I] >= '0' && T[I] <= '9') CText += T[I++], ++Digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, a lone separator doesn't.
  if (Digits == 0) return false;
  if (I < T.size() && (T[I] == 'e' || T[I] == 'E')) {
    CText += 'e';
    ++I;
    if (I < T.size() && (T[I] == '+' || T[I] == '-')) CText += T[I++];
    Integer ExpDigits = 0;
    while (I < T.size() && T[I] >= '0' && T[I] <= '9') CText += T[I++], ++ExpDigits;
    if (ExpDigits == 0) return false;
  }
  // Any leftover character fails the whole text, as in "12abc".
  return I == T.size();
}

// Created once and kept for the life of the process. With it strtold_l expects the '.' that
// ScanFloat writes, whatever locale the program has set.
locale_t CLocale() {
  static locale_t L = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return L;
}

}  // namespace

// Value is written only on success, so a caller's variable keeps its content after a failure.
bool TryStrToFloat(const String& S, Extended& Value, const TFormatSettings& Settings) {
  String C;
  int Kind;
  if (!ScanFloat(S, Settings, C, Kind)) return false;
  if (Kind == 1) {
    Value = C[0] == '-' ? -std::numeric_limits<Extended>::infinity()
                        : std::numeric_limits<Extended>::infinity();
    return true;
  }
  if (Kind == 2) {
    Value = std::numeric_limits<Extended>::quiet_NaN();
    return true;
  }
  long double V = strtold_l(C.c_str(), nullptr, CLocale());
  // A typed INF has already returned above, so infinity here can only come from a number that is
  // too large.
  if (std::isinf(V)) return false;  // overflow
  Value = V;
  return true;
}

bool TryStrToFloat(const String& S, Extended& Value) { return TryStrToFloat(S, Value, FormatSettings); }

bool TryStrToFloat(const String& S, Double& Value, const TFormatSettings& Settings) {
  Extended E;
  if (!TryStrToFloat(S, E, Settings)) return false;
  // A finite number beyond the Double range fails instead of turning into infinity, while typed
  // INF and NAN pass through.
  if (std::isfinite(E) && std::fabs(E) > std::numeric_limits<Double>::max()) return false;
  Value = Double(E);
  return true;
}
bool TryStrToFloat(const String& S, Double& Value) { return TryStrToFloat(S, Value, FormatSettings); }

bool TryStrToFloat(const String& S, Single& Value, const TFormatSettings& Settings) {
  Extended E;
  if (!TryStrToFloat(S, E, Settings)) return false;
  // The same check with the smaller Single range: "1e39" fails because the maximum is about
  // 3.4e38.
  if (std::isfinite(E) && std::fabs(E) > std::numeric_limits<Single>::max()) return false;
  Value = Single(E);
  return true;
}
bool TryStrToFloat(const String& S, Single& Value) { return TryStrToFloat(S, Value, FormatSettings); }

Extended StrToFloat(const String& S, const TFormatSettings& Settings) {
  Extended V;
  // The return relies on ConvertErrorFmt not coming back, as V has no value after a failed parse.
  if (!TryStrToFloat(S, V, Settings)) ConvertErrorFmt(SInvalidFloat, {S});
  return V;
}
Extended StrToFloat(const String& S) { return StrToFloat(S, FormatSettings); }
Extended StrToFloatDef(const String& S, Extended Default, const TFormatSettings& Settings) {
  Extended V;
  // Default covers every parse failure, overflow included.
  return TryStrToFloat(S, V, Settings) ? V : Default;
}
Extended StrToFloatDef(const String& S, Extended Default) {
  return StrToFloatDef(S, Default, FormatSettings);
}

// Stays in integers throughout, so no binary rounding creeps in. "12.34567" gives D = 1234567, E =
// -5 and Keep = 6; Q becomes 123456, the next digit 7 rounds it to 123457, and the amount is
// 12.3457. INF and NAN are refused.
bool TryStrToCurr(const String& S, Currency& Value, const TFormatSettings& Settings) {
  String C;
  int Kind;
  if (!ScanFloat(S, Settings, C, Kind) || Kind != 0) return false;
  // Exact decimal: mantissa digits D and power E, value = D * 10^E.
  size_t I = 0;
  bool Neg = false;
  if (C[I] == '-') Neg = true, ++I;
  String D;
  Int64 E = 0;
  bool Frac = false;
  for (; I < C.size() && C[I] != 'e'; ++I) {
    if (C[I] == '.') {
      Frac = true;
      continue;
    }
    D += C[I];
    if (Frac) --E;
  }
  if (I < C.size()) {
    Int64 X = 0;
    size_t J = I + 1;
    bool XNeg = false;
    if (C[J] == '+' || C[J] == '-') XNeg = C[J++] == '-';
    // The cap stops a very long exponent from overflowing X and is still far beyond any exponent
    // that fits.
    for (; J < C.size(); ++J) X = std::min<Int64>(X * 10 + (C[J] - '0'), 100000);
    E += XNeg ? -X : X;
  }
  // Leading zeros must go so that Keep measures real magnitude. If nothing but zeros is left, the
  // amount is 0 whatever the exponent says.
  size_t Lead = D.find_first_not_of('0');
  if (Lead == String::npos) {
    Value = Currency::FromScaled(0);
    return true;
  }
  D.erase(0, Lead);
  Int64 Keep = Int64(D.size()) + E + 4;  // digits of the scaled integer part
  // The limit has 19 digits, so this coarse test bounds the loop and keeps Q well inside 128 bits;
  // the exact range test follows.
  if (Keep > 20) return false;
  unsigned __int128 Q = 0;
  // Missing digits are filled with zeros: "5" has Keep 5 and gives 50000. A negative Keep skips
  // both the loop and the rounding, leaving 0.
  for (Int64 K = 0; K < Keep; ++K) Q = Q * 10 + unsigned(K < Int64(D.size()) ? D[size_t(K)] - '0' : 0);
  if (Keep >= 0 && Keep < Int64(D.size())) {
    int R0 = D[size_t(Keep)] - '0';
    bool More = D.find_first_not_of('0', size_t(Keep) + 1) != String::npos;
    // An exact half goes to the even neighbour, unlike in RoundDecimal: 0.00005 becomes 0, but
    // 0.00015 becomes 0.0002.
    if (R0 > 5 || (R0 == 5 && (More || (Q & 1)))) ++Q;
  }
  // The negative side reaches one unit further, and the unsigned negation below can produce that
  // lowest value without signed overflow.
  unsigned __int128 Limit = Neg ? (unsigned __int128)9223372036854775808ull
                                : (unsigned __int128)9223372036854775807ull;
  if (Q > Limit) return false;
  Value = Currency::FromScaled(Neg ? Int64(UInt64(0) - UInt64(Q)) : Int64(UInt64(Q)));
  return true;
}

bool TryStrToCurr(const String& S, Currency& Value) { return TryStrToCurr(S, Value, FormatSettings); }

Currency StrToCurr(const String& S, const TFormatSettings& Settings) {
  Currency V;
  if (!TryStrToCurr(S, V, Settings)) ConvertErrorFmt(SInvalidFloat, {S});
  return V;
}
Currency StrToCurr(const String& S) { return StrToCurr(S, FormatSettings); }
Currency StrToCurrDef(const String& S, Currency Default, const TFormatSettings& Settings) {
  Currency V;
  return TryStrToCurr(S, V, Settings) ? V : Default;
}
Currency StrToCurrDef(const String& S, Currency Default) {
  return StrToCurrDef(S, Default, FormatSettings);
}

// ---------------------------------------------------------------------------
// Format
// ---------------------------------------------------------------------------
namespace {

// The widest field (width or precision) Format builds.
constexpr Integer kMaxFormatField = 1 << 20;

// State for one Format call. It holds references and a bare pointer to the caller's data, so it
// must not outlive that call.
struct TFormatter {
  const String& Fmt;
  const TVarRec* Args;
  size_t Count;
  const TFormatSettings& FS;

  [[noreturn]] void Invalid() const { ConvertErrorFmt(SInvalidFormat, {Fmt}); }
  [[noreturn]] void Missing() const { ConvertErrorFmt(SArgumentMissing, {Fmt}); }

  // Each argument is fetched through here, so an index or '*' past the end of the list raises an
  // error instead of reading beyond it.
  const TVarRec& Arg(size_t I) const {
    if (I >= Count) Missing();
    return Args[I];
  }

  String VariantText(const TVarRec& A) const {
    // An unset hook or an empty variant pointer is reported as an invalid format.
    if (!VariantToStringHook || !A.VVariant) Invalid();
    return VariantToStringHook(*A.VVariant);
  }

  // Integer arguments for d/u/x: value and whether it is 64-bit.
  void IntArg(const TVarRec& A, Int64& V, bool& Is64) const {
    switch (A.VType) {
      case TVarRec::vtInteger: V = A.VInteger; Is64 = false; return;
      case TVarRec::vtInt64: V = A.VInt64; Is64 = true; return;
      case TVarRec::vtVariant: {
        String S = VariantText(A);
        Integer I;
        // The 32-bit reading is tried first so that a small negative variant prints in %x and %u
        // just like a plain Integer.
        if (TryStrToInt(S, I)) { V = I; Is64 = false; return; }
        if (TryStrToInt64(S, V)) { Is64 = true; return; }
        Invalid();
      }
      default: Invalid();
    }
  }

  // Float arguments: decimal record (exact for currency).
  void FloatArg(const TVarRec& A, TFloatRec& R, bool& IsCurr) const {
    // IsCurr makes Run allow 19 digits instead of 18, so exact currency digits survive.
    IsCurr = false;
    switch (A.VType) {
      case TVarRec::vtExtended: FloatToDecimal(R, A.VExtended); return;
      case TVarRec::vtCurrency: CurrToDecimal(R, A.VCurrency); IsCurr = true; return;
      case TVarRec::vtVariant: {
        Extended E;
        String S = VariantText(A);
        // the variant's text uses the global settings; the call may use others
        if (!TryStrToFloat(S, E, FS) && !TryStrToFloat(S, E, FormatSettings)) Invalid();
        FloatToDecimal(R, E);
        return;
      }
      // Integers aren't widened: %f with an integer argument is an error.
      default: Invalid();
    }
  }

  String StrArg(const TVarRec& A) const {
    switch (A.VType) {
      case TVarRec::vtAnsiString:
      case TVarRec::vtUnicodeString:
      case TVarRec::vtWideString:
      // Null string pointers give empty text, while numeric arguments are refused by the default
      // case.
      case TVarRec::vtString: return A.VAnsiString ? *A.VAnsiString : String();
      case TVarRec::vtPChar: return A.VPChar ? String(A.VPChar) : String();
      case TVarRec::vtChar: return String(1, A.VChar);
      case TVarRec::vtVariant: return VariantText(A);
      default: Invalid();
    }
  }

  String Run() {
    String Out;
    Out.reserve(Fmt.size() + 16);
    size_t I = 0, N = Fmt.size();
    size_t NextArg = 0;
    // Reads a literal number or a '*', which consumes an argument. When neither is there it
    // returns false and leaves V alone, so the callers' -1 defaults survive.
    auto ReadNum = [&](Integer& V) -> bool {
      if (I < N && Fmt[I] == '*') {
        const TVarRec& A = Arg(NextArg++);
        if (A.VType == TVarRec::vtInteger) V = A.VInteger;
        else if (A.VType == TVarRec::vtInt64 && A.VInt64 >= -MaxInt && A.VInt64 <= MaxInt) V = Integer(A.VInt64);
        else Invalid();
        ++I;
        return true;
      }
      if (I < N && Fmt[I] >= '0' && Fmt[I] <= '9') {
        Int64 X = 0;
        while (I < N && Fmt[I] >= '0' && Fmt[I] <= '9') {
          X = X * 10 + (Fmt[I++] - '0');
          // Checked after each digit, so X can't overflow however long the number is.
          if (X > MaxInt) Invalid();
        }
        V = Integer(X);
        return true;
      }
      return false;
    };
    while (I < N) {
      char C = Fmt[I];
      if (C != '%') {
        size_t P = Fmt.find('%', I);
        if (P == String::npos) P = N;
        Out.append(Fmt, I, P - I);
        I = P;
        continue;
      }
      ++I;
      if (I >= N) Invalid();
      if (Fmt[I] == '%') {
        Out += '%';
        ++I;
        continue;
      }
      bool Left = false;
      Integer Width = -1, Prec = -1, Num = 0;
      // A leading number is an index if ':' follows and a width otherwise, which is known only
      // after reading it; hence the saved position.
      size_t Save = I;
      if (ReadNum(Num)) {
        if (I < N && Fmt[I] == ':') {
          if (Num < 0) Invalid();
          // The index also moves the arguments that follow: "%1:s %s" takes arguments 1 and 2.
          NextArg = size_t(Num);
          ++I;
        } else {
          // it was the width
          I = Save;
          if (Fmt[I] == '*') --NextArg;  // re-read below
        }
      }
      if (I < N && Fmt[I] == '-') {
        Left = true;
        ++I;
      }
      ReadNum(Width);
      // Only a '*' argument can be this low: -8 means width 8, left-aligned. -1 is left out
      // because it marks a width that wasn't given.
      if (Width < -1) {
        Left = true;
        // The lowest Integer can't be negated; MaxInt stands in and then fails the limit check
        // below.
        Width = Width == std::numeric_limits<Integer>::min() ? MaxInt : -Width;
      }
      if (I < N && Fmt[I] == '.') {
        ++I;
        // A point without a number means precision 0, while a negative '*' precision counts as not
        // given.
        if (!ReadNum(Prec)) Prec = 0;
        if (Prec < 0) Prec = -1;
      }
      // A field this wide would take gigabytes and minutes to build.
      if (Width > kMaxFormatField || Prec > kMaxFormatField)
        throw EConvertError(Format("Format '%s': a width or precision of %d is past the limit of %d",
                                   {Fmt, std::max(Width, Prec), kMaxFormatField}));
      if (I >= N) Invalid();
      char T = Fmt[I++];
      if (T >= 'A' && T <= 'Z') T = char(T + 32);
      String Field;
      switch (T) {
        case 'd':
        case 'u':
        case 'x': {
          Int64 V;
          bool Is64;
          IntArg(Arg(NextArg++), V, Is64);
          String Digits;
          bool Neg = false;
          if (T == 'd') {
            Neg = V < 0;
            Digits = UIntToStr(Neg ? UInt64(0) - UInt64(V) : UInt64(V));
          } else {
            // A 32-bit argument is first cut to 32 bits, so -1 prints as eight hex digits and not
            // sixteen.
            UInt64 U = Is64 ? UInt64(V) : UInt64(uint32_t(V));
            Digits = T == 'u' ? UIntToStr(U) : IntToHex(U, 1);
          }
          // Padding goes in before the sign, which isn't counted: "%.3d" with -5 gives "-005".
          if (Prec > Integer(Digits.size())) Digits.insert(0, size_t(Prec) - Digits.size(), '0');
          Field = Neg ? "-" + Digits : Digits;
          break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
          TFloatRec R;
          bool IsCurr;
          FloatArg(Arg(NextArg++), R, IsCurr);
          // Precision means significant digits for e and g, but decimals for f, n and m. The total
          // is then fixed at 18, or 19 for currency.
          switch (T) {
            case 'e': Field = RecToText(R, ffExponent, Prec < 0 ? 15 : std::min(Prec, 18), 3, FS); break;
            case 'f': Field = RecToText(R, ffFixed, IsCurr ? 19 : 18, Prec < 0 ? 2 : std::min(Prec, 18), FS); break;
            case 'g': Field = RecToText(R, ffGeneral, Prec < 0 ? 15 : std::min(Prec, 18), 0, FS); break;
            case 'n': Field = RecToText(R, ffNumber, IsCurr ? 19 : 18, Prec < 0 ? 2 : std::min(Prec, 18), FS); break;
            default:
              Field = RecToText(R, ffCurrency, IsCurr ? 19 : 18,
                                Prec < 0 ? FS.CurrencyDecimals : std::min(Prec, 18), FS);
              break;
          }
          break;
        }
        case 's': {
          Field = StrArg(Arg(NextArg++));
          // For strings the precision is a maximum length in bytes.
          if (Prec >= 0 && size_t(Prec) < Field.size()) {
            size_t Cut = size_t(Prec);
            // do not split a UTF-8 sequence
            while (Cut > 0 && (static_cast<unsigned char>(Field[Cut]) & 0xC0) == 0x80) --Cut;
            Field.resize(Cut);
          }
          break;
        }
        case 'p': {
          const TVarRec& A = Arg(NextArg++);
          const void* P;
          switch (A.VType) {
            case TVarRec::vtPointer: P = A.VPointer; break;
            case TVarRec::vtPChar: P = A.VPChar; break;
            case TVarRec::vtObject: P = A.VObject; break;
            case TVarRec::vtClass: P = A.VClass; break;
            case TVarRec::vtInterface: P = A.VInterface; break;
            default: Invalid();
          }
          // Padded to the full pointer size, which is 16 digits with 8-byte pointers.
          Field = IntToHex(UInt64(reinterpret_cast<uintptr_t>(P)), Integer(sizeof(void*) * 2));
          break;
        }
        default: Invalid();
      }
      // Width is a minimum counted in bytes, so a longer field is never cut.
      if (Width > Integer(Field.size())) {
        String Pad(size_t(Width) - Field.size(), ' ');
        Field = Left ? Field + Pad : Pad + Field;
      }
      Out += Field;
    }
    return Out;
  }
};

}  // namespace

// The Format overloads all end here. Args is only read during the call, so temporary argument
// lists are fine.
String FormatArgs(const String& Fmt, const TVarRec* Args, size_t Count,
                  const TFormatSettings& Settings) {
  TFormatter F{Fmt, Args, Count, Settings};
  return F.Run();
}

String Format(const String& Fmt, TConstArray Args, const TFormatSettings& Settings) {
  return FormatArgs(Fmt, Args.begin(), Args.size(), Settings);
}

String Format(const String& Fmt, TConstArray Args) {
  return FormatArgs(Fmt, Args.begin(), Args.size(), FormatSettings);
}

String Format(const String& Fmt, const std::vector<TVarRec>& Args) {
  return FormatArgs(Fmt, Args.data(), Args.size(), FormatSettings);
}

String Format(const String& Fmt, const std::vector<TVarRec>& Args,
              const TFormatSettings& Settings) {
  return FormatArgs(Fmt, Args.data(), Args.size(), Settings);
}

// Copies at most BufLen bytes and writes no terminating zero, so the caller needs the returned
// length.
Cardinal FormatBuf(char* Buffer, Cardinal BufLen, const char* Fmt, Cardinal FmtLen,
                   TConstArray Args) {
  String R = Format(String(Fmt, FmtLen), Args);
  Cardinal N = Cardinal(std::min<size_t>(R.size(), BufLen));
  std::memcpy(Buffer, R.data(), N);
  return N;
}

char* StrFmt(char* Buffer, const char* Fmt, TConstArray Args) {
  String R = Format(Fmt, Args);
  // The extra byte is the terminating zero. Buffer must have room for the whole result plus that
  // byte, as its size isn't passed in.
  std::memcpy(Buffer, R.c_str(), R.size() + 1);
  return Buffer;
}

char* StrLFmt(char* Buffer, Cardinal MaxLen, const char* Fmt, TConstArray Args) {
  return StrPLCopy(Buffer, Format(Fmt, Args), MaxLen);
}

// The text is complete before it is assigned, so Fmt or an argument may refer to Result itself.
void FmtStr(String& Result, const String& Fmt, TConstArray Args) { Result = Format(Fmt, Args); }

}  // namespace vcl
