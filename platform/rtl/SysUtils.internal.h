// Private helpers shared by the SysUtils/StrUtils sources. Not part of the API.
#pragma once

#include "SysUtils.h"

namespace vcl::detail {

// Decodes the UTF-8 sequence at S[I] (N bytes in S). Returns the number of
// bytes consumed (at least 1). An invalid or truncated sequence consumes one
// byte and sets Valid to false (Cp is then that byte).
size_t DecodeUtf8(const char* S, size_t N, size_t I, char32_t& Cp, bool& Valid);
void AppendUtf8(String& Out, char32_t Cp);
// S as valid UTF-8: each byte that starts no valid sequence is read as the
// Latin-1 character of that byte (as DecodeUtf8 gives it).
String RepairUtf8(const String& S);
char32_t UpperCp(char32_t C);
char32_t LowerCp(char32_t C);
char32_t FoldCp(char32_t C);  // case-folded form for caseless matching
// Length in bytes of a caseless match of Pattern at S[Pos], or npos.
size_t MatchIgnoreCase(const String& S, size_t Pos, const String& Pattern);

// Decimal digits of a float, the framework's FloatToDecimal.
struct TFloatRec {
  enum TKind { fkFinite, fkInf, fkNaN } Kind = fkFinite;
  bool Negative = false;
  // Value = 0.D1D2D3... * 10^Exponent. Zero has Count == 0.
  Integer Exponent = 0;
  char Digits[24] = {};  // '0'..'9', Count of them, no trailing zeros
  Integer Count = 0;
};
// The 18-significant-digit decimal form of Value (the framework's Extended
// precision), unrounded beyond that.
void FloatToDecimal(TFloatRec& R, Extended Value);
// The exact decimal form of a scaled-by-10,000 currency value.
void CurrToDecimal(TFloatRec& R, Int64 Scaled);
// Rounds half away from zero to at most Precision significant digits and, when
// Decimals >= 0, at most Decimals digits after the decimal point. A value that
// rounds to nothing becomes zero (Count 0, Exponent 0, Negative kept).
void RoundDecimal(TFloatRec& R, Integer Precision, Integer Decimals);

String IntWithThousands(const String& Digits, Char Sep);

}  // namespace vcl::detail
