// Helpers shared by the sources of the typed client.
#pragma once

#include <cstring>

#include "KxOspreyLib.h"

namespace kx::osprey_detail {

// Record buffers are packed without alignment: every access copies bytes.
template <class T>
T Read(const void* P) {
  T V;
  std::memcpy(&V, P, sizeof V);
  return V;
}
template <class T>
void Write(void* P, const T& V) {
  std::memcpy(P, &V, sizeof V);
}

// Character sets of more than one byte per character, by their numbers in
// the server (UNICODE_FSS and UTF8 hold UTF-8 text).
constexpr Integer CharsetUnicodeFSS = 3, CharsetUTF8 = 4, CharsetSJIS0208 = 5, CharsetEUCJ0208 = 6,
                  CharsetKSC5601 = 44, CharsetBIG5 = 56, CharsetGB2312 = 57, CharsetGBK = 67, CharsetCP943C = 68,
                  CharsetGB18030 = 69;
// The type a server gives a parameter that only an IS NULL test reads.
constexpr int16_t SQL_NULL_TYPE = 32766;

[[noreturn]] void CastError();
[[noreturn]] void JoinedCastError();
Int64 Divisor(int16_t Scale);
Int64 ReadInt(const XSQLVAR& V, Word T);
Extended RoundEven(Extended X);
// A server time (1/10 000 s) as a fraction of a day, cut to whole
// milliseconds: the framework rounds a date-time to milliseconds, and the
// last half millisecond of a day would round to the next day.
Extended TimeFraction(Cardinal Time);
// X without its fraction; "Cast error." when it lies outside 64 bits (or is not a number).
Int64 TruncToInt64(Extended X);
// A * B; "Cast error." when the product leaves 64 bits.
Int64 MulChecked(Int64 A, Int64 B);
String Utf16ToUtf8(const WideString& W);
WideString Utf8ToUtf16(const String& S);
// Exact decimal text of N / D (D a power of ten), trailing zeros dropped.
String ScaledText(Int64 N, Int64 D);

}  // namespace kx::osprey_detail
