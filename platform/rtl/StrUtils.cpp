/*
 * Stateless helpers for UTF-8 strings: slicing, searching, replacing, repeating, reversing and
 * list lookup. RightStr and PosText count bytes, while AnsiLeftStr, AnsiMidStr and AnsiRightStr
 * count code points, taking their cut positions from CodePointStarts. Case-insensitive searches
 * test one code point boundary after another with MatchIgnoreCase; case-sensitive ones compare
 * bytes directly. Positions passed in and returned are 1-based, but list indexes are 0-based.
 */
#include "StrUtils.h"

#include <algorithm>

#include "SysUtils.internal.h"

namespace vcl {

using detail::DecodeUtf8;

String LeftStr(const String& AText, Integer ACount) { return Copy(AText, 1, ACount); }

String RightStr(const String& AText, Integer ACount) {
  // Must come before the cast: a negative count would become a huge size_t and return the whole
  // text.
  if (ACount <= 0) return String();
  size_t N = std::min<size_t>(size_t(ACount), AText.size());
  return AText.substr(AText.size() - N);
}

String MidStr(const String& AText, Integer AStart, Integer ACount) { return Copy(AText, AStart, ACount); }

namespace {
// Byte offsets of each code point, plus the end.
std::vector<size_t> CodePointStarts(const String& S) {
  std::vector<size_t> V;
  for (size_t I = 0; I < S.size();) {
    V.push_back(I);
    char32_t C;
    bool Valid;
    I += DecodeUtf8(S.data(), S.size(), I, C, Valid);
  }
  V.push_back(S.size());
  return V;
}

// For "aéb" the offsets are 0, 1, 3, 4, so Start 2 and Count 1 take two bytes from offset 1, "é".
// A Start below 1 counts as 1 without shortening Count.
String CpCopy(const String& S, Integer Start, Integer Count) {
  std::vector<size_t> P = CodePointStarts(S);
  Int64 N = Int64(P.size()) - 1;
  Int64 I = Start < 1 ? 0 : Int64(Start) - 1;
  if (I >= N || Count <= 0) return String();
  // Added in 64 bits, so a Count of MaxInt means "to the end" instead of overflowing.
  Int64 E = std::min<Int64>(N, I + Count);
  return S.substr(P[size_t(I)], P[size_t(E)] - P[size_t(I)]);
}
}  // namespace

String AnsiLeftStr(const String& AText, Integer ACount) { return CpCopy(AText, 1, ACount); }

String AnsiRightStr(const String& AText, Integer ACount) {
  if (ACount <= 0) return String();
  std::vector<size_t> P = CodePointStarts(AText);
  size_t N = P.size() - 1;
  size_t K = std::min<size_t>(N, size_t(ACount));
  return AText.substr(P[N - K]);
}

String AnsiMidStr(const String& AText, Integer AStart, Integer ACount) {
  return CpCopy(AText, AStart, ACount);
}

// Offset and result are byte positions, usable with byte-based substr after subtracting 1. An
// empty SubStr gives 0, which is why AnsiContainsText tests for it separately.
Integer PosText(const String& SubStr, const String& S, Integer Offset) {
  if (SubStr.empty() || Offset < 1) return 0;
  for (size_t I = size_t(Offset) - 1; I < S.size();) {
    if (detail::MatchIgnoreCase(S, I, SubStr) != String::npos) return Integer(I + 1);
    char32_t C;
    bool Valid;
    I += DecodeUtf8(S.data(), S.size(), I, C, Valid);
  }
  return 0;
}

bool AnsiContainsText(const String& AText, const String& ASubText) {
  return ASubText.empty() || PosText(ASubText, AText) > 0;
}
bool AnsiContainsStr(const String& AText, const String& ASubText) {
  return AText.find(ASubText) != String::npos;
}
bool AnsiStartsText(const String& ASubText, const String& AText) {
  return detail::MatchIgnoreCase(AText, 0, ASubText) != String::npos;
}
bool AnsiStartsStr(const String& ASubText, const String& AText) {
  return AText.compare(0, ASubText.size(), ASubText) == 0;
}
bool AnsiEndsText(const String& ASubText, const String& AText) {
  if (ASubText.empty()) return true;
  // try every code point boundary: case mapping may change byte lengths
  for (size_t I = 0; I <= AText.size();) {
    // The match length is measured in AText's bytes, so equality means the match reaches exactly
    // to the end.
    if (detail::MatchIgnoreCase(AText, I, ASubText) == AText.size() - I) return true;
    // Stops before decoding past the last byte.
    if (I == AText.size()) break;
    char32_t C;
    bool Valid;
    I += DecodeUtf8(AText.data(), AText.size(), I, C, Valid);
  }
  return false;
}
bool AnsiEndsStr(const String& ASubText, const String& AText) {
  // The size test guards the subtraction, which would otherwise wrap and make compare throw.
  return ASubText.size() <= AText.size() &&
         AText.compare(AText.size() - ASubText.size(), ASubText.size(), ASubText) == 0;
}

String AnsiReplaceText(const String& AText, const String& AFromText, const String& AToText) {
  return StringReplace(AText, AFromText, AToText, {rfReplaceAll, rfIgnoreCase});
}
String AnsiReplaceStr(const String& AText, const String& AFromText, const String& AToText) {
  return StringReplace(AText, AFromText, AToText, {rfReplaceAll});
}

String DupeString(const String& AText, Integer ACount) {
  String R;
  if (ACount <= 0) return R;
  R.reserve(AText.size() * size_t(ACount));
  for (Integer I = 0; I < ACount; ++I) R += AText;
  return R;
}

String ReverseString(const String& AText) {
  std::vector<size_t> P = CodePointStarts(AText);
  String R;
  R.reserve(AText.size());
  // Whole code points are appended last to first, keeping each one's bytes in order; a combining
  // mark therefore ends up before its base letter.
  for (size_t K = P.size() - 1; K > 0; --K) R.append(AText, P[K - 1], P[K] - P[K - 1]);
  return R;
}
String AnsiReverseString(const String& AText) { return ReverseString(AText); }

// With AStart 2 and ALength 3, one leading character is kept and the tail resumes at 5. The 64-bit
// sum keeps large unsigned arguments from wrapping round to an early tail.
String StuffString(const String& AText, Cardinal AStart, Cardinal ALength, const String& ASubText) {
  Integer S = Integer(std::min<Cardinal>(AStart, Cardinal(MaxInt)));
  return Copy(AText, 1, S - 1) + ASubText +
         Copy(AText, Integer(std::min<Int64>(Int64(AStart) + ALength, MaxInt)), MaxInt);
}

// Both texts are evaluated before the call, whichever is chosen.
String IfThen(bool AValue, const String& ATrue, const String& AFalse) { return AValue ? ATrue : AFalse; }

// Returns the first match when values repeat, and -1 for none or an empty list; the AnsiMatch
// functions rely on that sign.
template <class C>
static Integer IndexIn(const String& AText, const C& Values, bool IgnoreCase) {
  Integer I = 0;
  for (const String& V : Values) {
    if (IgnoreCase ? AnsiSameText(AText, V) : AText == V) return I;
    ++I;
  }
  return -1;
}

Integer AnsiIndexText(const String& AText, std::initializer_list<String> AValues) { return IndexIn(AText, AValues, true); }
Integer AnsiIndexText(const String& AText, const std::vector<String>& AValues) { return IndexIn(AText, AValues, true); }
Integer AnsiIndexStr(const String& AText, std::initializer_list<String> AValues) { return IndexIn(AText, AValues, false); }
Integer AnsiIndexStr(const String& AText, const std::vector<String>& AValues) { return IndexIn(AText, AValues, false); }
bool AnsiMatchText(const String& AText, std::initializer_list<String> AValues) { return IndexIn(AText, AValues, true) >= 0; }
bool AnsiMatchStr(const String& AText, std::initializer_list<String> AValues) { return IndexIn(AText, AValues, false) >= 0; }

}  // namespace vcl
