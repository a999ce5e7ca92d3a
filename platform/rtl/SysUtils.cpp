// SysUtils: strings, integer conversions, rounding and miscellany.
// Float formatting and Format live in SysUtils.format.cpp, dates in
// SysUtils.dates.cpp, files in SysUtils.files.cpp.
#include "SysUtils.h"
#include "Utf8.h"
#include "AssertHook.h"

#include <chrono>
#include <mutex>

#include <fcntl.h>
#include <locale.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "SysConst.h"
#include "SysUtils.internal.h"
#include "Utf8.h"

namespace vcl {

// init_priority(102) constructs this object ahead of globals that have no explicit priority, in
// other units too, so their constructors can already read the settings.
TFormatSettings FormatSettings __attribute__((init_priority(102)));
String (*VariantToStringHook)(const Variant&) = nullptr;

// ---------------------------------------------------------------------------
// UTF-8 and case mapping
// ---------------------------------------------------------------------------
namespace detail {

size_t DecodeUtf8(const char* S, size_t N, size_t I, char32_t& Cp, bool& Valid) {
  auto B = [&](size_t K) { return (unsigned char)S[I + K]; };
  unsigned char C = B(0);
  Valid = true;
  if (C < 0x80) {
    Cp = C;
    return 1;
  }
  size_t Len;
  char32_t V, Min;
  // Min is the smallest code point that needs this length. It is compared at the end to refuse
  // overlong forms: C0 80 decodes to 0, which is below 0x80.
  if ((C & 0xE0) == 0xC0) { Len = 2; V = C & 0x1F; Min = 0x80; }
  else if ((C & 0xF0) == 0xE0) { Len = 3; V = C & 0x0F; Min = 0x800; }
  else if ((C & 0xF8) == 0xF0) { Len = 4; V = C & 0x07; Min = 0x10000; }
  else { Valid = false; Cp = C; return 1; }
  // Must precede the loop below, which would otherwise read continuation bytes beyond N.
  if (I + Len > N) { Valid = false; Cp = C; return 1; }
  for (size_t K = 1; K < Len; ++K) {
    if ((B(K) & 0xC0) != 0x80) { Valid = false; Cp = C; return 1; }
    V = (V << 6) | (B(K) & 0x3F);
  }
  // Surrogates and values above 0x10FFFF are refused even when their byte pattern is well formed,
  // so a valid Cp is always a real code point.
  if (V < Min || V > 0x10FFFF || (V >= 0xD800 && V <= 0xDFFF)) { Valid = false; Cp = C; return 1; }
  Cp = V;
  return Len;
}

// Picks the shortest encoding by range. Cp is not checked for surrogates or the upper limit, so
// the caller has to pass an encodable value. Example: 0xE9 gives 0xC0|3 = C3 and 0x80|0x29 = A9.
void AppendUtf8(String& Out, char32_t Cp) {
  if (Cp < 0x80) {
    Out += char(Cp);
  } else if (Cp < 0x800) {
    Out += char(0xC0 | (Cp >> 6));
    Out += char(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    Out += char(0xE0 | (Cp >> 12));
    Out += char(0x80 | ((Cp >> 6) & 0x3F));
    Out += char(0x80 | (Cp & 0x3F));
  } else {
    Out += char(0xF0 | (Cp >> 18));
    Out += char(0x80 | ((Cp >> 12) & 0x3F));
    Out += char(0x80 | ((Cp >> 6) & 0x3F));
    Out += char(0x80 | (Cp & 0x3F));
  }
}

// Returns text that is valid UTF-8 throughout by reading each malformed byte as a Latin-1
// character. A stray E9 byte becomes U+00E9, written as C3 A9; well-formed sequences are kept.
String RepairUtf8(const String& S) {
  size_t I = 0;
  while (I < S.size()) {  // most text is valid: copied only when it is not
    char32_t Cp;
    bool Valid;
    size_t L = DecodeUtf8(S.data(), S.size(), I, Cp, Valid);
    if (!Valid) break;
    I += L;
  }
  if (I == S.size()) return S;
  String Out = S.substr(0, I);
  while (I < S.size()) {
    char32_t Cp;
    bool Valid;
    I += DecodeUtf8(S.data(), S.size(), I, Cp, Valid);
    // For a malformed byte Cp is the byte itself, 0x80..0xFF, so it grows to a two-byte sequence
    // here.
    AppendUtf8(Out, Cp);
  }
  return Out;
}

namespace {
// The C.UTF-8 locale object: Unicode case mapping independent of the process
// locale. Null when the C library lacks it (then only Latin-1 maps).
locale_t Utf8Locale() {
  // Initialised once, on first use, and kept for the life of the process. The names are tried in
  // turn because C libraries spell the UTF-8 locale differently.
  static locale_t L = [] {
    locale_t R = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (!R) R = newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(0));
    if (!R) R = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t(0));
    return R;
  }();
  return L;
}
}  // namespace

// ASCII is settled without the locale. If no locale was found, the Latin-1 range maps by
// subtracting 32, leaving out the division sign 0xF7; 0xFF is special because its capital lies
// outside Latin-1, at U+0178.
char32_t UpperCp(char32_t C) {
  if (C < 0x80) return (C >= 'a' && C <= 'z') ? C - 32 : C;
  if (locale_t L = Utf8Locale()) return char32_t(towupper_l(wint_t(C), L));
  if ((C >= 0xE0 && C <= 0xFE && C != 0xF7)) return C - 32;
  if (C == 0xFF) return 0x178;
  return C;
}

// Mirror of UpperCp: the fallback adds 32 and leaves out the multiplication sign 0xD7, and U+0178
// returns to 0xFF.
char32_t LowerCp(char32_t C) {
  if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
  if (locale_t L = Utf8Locale()) return char32_t(towlower_l(wint_t(C), L));
  if ((C >= 0xC0 && C <= 0xDE && C != 0xD7)) return C + 32;
  if (C == 0x178) return 0xFF;
  return C;
}

// Going up and then down merges letters with several lowercase forms: both Greek sigmas, U+03C3
// and U+03C2, share one capital and so fold to U+03C3. Lowercasing alone would keep them apart.
char32_t FoldCp(char32_t C) {
  if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
  return LowerCp(UpperCp(C));
}

// Returns how many bytes of S match Pattern at Pos, or npos. The count can differ from
// Pattern.size(), since case variants may be encoded in different lengths: the Kelvin sign takes
// three bytes and folds to the one-byte k. Callers must advance by the result. An empty Pattern
// matches with 0.
size_t MatchIgnoreCase(const String& S, size_t Pos, const String& Pattern) {
  size_t I = Pos, J = 0;
  while (J < Pattern.size()) {
    if (I >= S.size()) return String::npos;
    char32_t A, B;
    bool VA, VB;
    size_t LA = DecodeUtf8(S.data(), S.size(), I, A, VA);
    size_t LB = DecodeUtf8(Pattern.data(), Pattern.size(), J, B, VB);
    // A malformed byte matches only the same malformed byte; it is never folded and never equals a
    // decoded character with the same number.
    if (VA != VB) return String::npos;
    if (VA ? FoldCp(A) != FoldCp(B) : A != B) return String::npos;
    I += LA;
    J += LB;
  }
  return I - Pos;
}

}  // namespace detail

using detail::AppendUtf8;
using detail::DecodeUtf8;

// Joins surrogate pairs and replaces a lone half with U+FFFD, so the output never contains an
// encoded surrogate.
String Utf16ToUtf8(const WideString& S) {
  String R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    char32_t C = S[I];
    if (C >= 0xD800 && C < 0xE000) {
      const bool Pair = C < 0xDC00 && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] < 0xE000;
      C = Pair ? 0x10000 + ((C - 0xD800) << 10) + (char32_t(S[++I]) - 0xDC00) : 0xFFFD;
    }
    AppendUtf8(R, C);
  }
  return R;
}

// ---------------------------------------------------------------------------
// Basic string routines
// ---------------------------------------------------------------------------
void SetLength(String& S, Integer NewLength) { S.resize(size_t(std::max(NewLength, 0)), '\0'); }

// Positions are 1-based and count bytes, not characters. An Index below 1 is taken as 1 without
// shortening Count, so Copy("hello", 0, 2) gives "he"; a Count beyond the end is cut to what
// remains.
String Copy(const String& S, Integer Index, Integer Count) {
  Int64 L = Int64(S.size());
  Int64 I = Index < 1 ? 0 : Int64(Index) - 1;
  if (I >= L || Count <= 0) return String();
  Int64 C = std::min<Int64>(Count, L - I);
  return S.substr(size_t(I), size_t(C));
}

// Returns a 1-based byte position, with 0 for no match, an empty SubStr or an Offset outside S.
// The result counts from the start of S, not from Offset.
Integer Pos(const String& SubStr, const String& S, Integer Offset) {
  if (SubStr.empty() || Offset < 1 || size_t(Offset) > S.size()) return 0;
  size_t P = S.find(SubStr, size_t(Offset) - 1);
  return P == String::npos ? 0 : Integer(P + 1);
}

Integer PosEx(const String& SubStr, const String& S, Integer Offset) { return Pos(SubStr, S, Offset); }

// An Index outside the string leaves S alone, whereas Insert moves it to the nearest end. A Count
// that runs past the end just removes the tail, because erase clamps it.
void Delete(String& S, Integer Index, Integer Count) {
  if (Index < 1 || size_t(Index) > S.size() || Count <= 0) return;
  S.erase(size_t(Index) - 1, size_t(Count));
}

// Index is clamped to 1..size+1, so a value beyond the end appends.
void Insert(const String& Source, String& S, Integer Index) {
  if (Index < 1) Index = 1;
  if (size_t(Index) > S.size() + 1) Index = Integer(S.size() + 1);
  S.insert(size_t(Index) - 1, Source);
}

String StringOfChar(Char Ch, Integer Count) { return Count > 0 ? String(size_t(Count), Ch) : String(); }

// The unsigned cast matters: where char is signed, bytes of multi-byte UTF-8 characters would be
// negative and count as blanks. All control characters, including #0, are blanks.
static inline bool IsBlank(char C) { return (unsigned char)C <= ' '; }

String Trim(const String& S) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlank(S[B])) ++B;
  while (E > B && IsBlank(S[E - 1])) --E;
  // For an all-blank string B has reached E, so the result is empty.
  return S.substr(B, E - B);
}

String TrimLeft(const String& S) {
  size_t B = 0;
  while (B < S.size() && IsBlank(S[B])) ++B;
  return S.substr(B);
}

String TrimRight(const String& S) {
  size_t E = S.size();
  while (E > 0 && IsBlank(S[E - 1])) --E;
  return S.substr(0, E);
}

// Works on ASCII only and ignores the locale. Bytes from 0x80 up pass unchanged, so UTF-8
// sequences survive and the length never changes.
static inline char AsciiUpper(char C) { return (C >= 'a' && C <= 'z') ? char(C - 32) : C; }
static inline char AsciiLower(char C) { return (C >= 'A' && C <= 'Z') ? char(C + 32) : C; }

String UpperCase(const String& S) {
  String R = S;
  for (char& C : R) C = AsciiUpper(C);
  return R;
}

String LowerCase(const String& S) {
  String R = S;
  for (char& C : R) C = AsciiLower(C);
  return R;
}

// Orders by unsigned byte value, and a prefix sorts before the longer string. The result is a byte
// difference or -1/1, so only its sign is meaningful.
Integer CompareStr(const String& S1, const String& S2) {
  size_t N = std::min(S1.size(), S2.size());
  for (size_t I = 0; I < N; ++I)
    if (S1[I] != S2[I]) return Integer((unsigned char)S1[I]) - Integer((unsigned char)S2[I]);
  return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

// Folds to upper case, which affects the order of characters between the two alphabets: '_' (0x5F)
// sorts after 'a', compared as 0x41.
Integer CompareText(const String& S1, const String& S2) {
  size_t N = std::min(S1.size(), S2.size());
  for (size_t I = 0; I < N; ++I) {
    unsigned char A = (unsigned char)AsciiUpper(S1[I]), B = (unsigned char)AsciiUpper(S2[I]);
    if (A != B) return Integer(A) - Integer(B);
  }
  return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

bool SameStr(const String& S1, const String& S2) { return S1 == S2; }
bool SameText(const String& S1, const String& S2) {
  // ASCII folding keeps lengths, so differing sizes can be refused before any byte is compared.
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

// ---------------------------------------------------------------------------
// UTF-8 aware ("Ansi") routines
// ---------------------------------------------------------------------------
template <class F>
static String MapCase(const String& S, F Map) {
  // Builds a new string, since a mapped character may need more or fewer bytes than the original.
  // Malformed bytes are copied unchanged.
  String R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    char32_t C;
    bool Valid;
    size_t L = DecodeUtf8(S.data(), S.size(), I, C, Valid);
    if (Valid) AppendUtf8(R, Map(C));
    else R += S[I];
    I += L;
  }
  return R;
}

String AnsiUpperCase(const String& S) { return MapCase(S, detail::UpperCp); }
String AnsiLowerCase(const String& S) { return MapCase(S, detail::LowerCp); }

namespace {
// Base letters of U+00C0..U+024F ('.' = none): the primary sort key of
// accented Latin letters.
const char kLatinBase[] =
    "aaaaaaaceeeeiiiidnooooo.ouuuuy.saaaaaaaceeeeiiiidnooooo.ouuuuy.yaaaaaaccccccccdd"
    "ddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkkllllllllllnnnnnnnnnoooooooorrrrrrssssss"
    "ssttttttuuuuuuuuuuuuwwyyyzzzzzzsb...............................oo.............u"
    "u............................aaiioouuuuuuuuuu.aaaa....ggkkoooo..j...gg..nnaa...."
    "aaaaeeeeiiiioooorrrruuuusstt..hh......aaeeooooooooyy............................";

// Sort key of one character, in three levels: base letter, then accent, then case. Collate looks
// at a lower level only when the whole strings tie on the one above.
struct TCollKey {
  char32_t Primary, Secondary;
  int Tertiary;  // 0 lower/caseless, 1 upper
};

// Secondary keeps the folded character itself, so an accented letter shares Primary with its base
// letter but still differs from it one level down. Characters without a base letter use the folded
// code point for both.
TCollKey KeyOf(char32_t C) {
  char32_t F = detail::FoldCp(C);
  TCollKey K{F, F, detail::LowerCp(C) != C ? 1 : 0};
  // Keeps the index in 0..399, so the table has to hold 400 entries; widening the range means
  // extending the table.
  if (F >= 0xC0 && F <= 0x24F) {
    char B = kLatinBase[F - 0xC0];
    if (B != '.') K.Primary = char32_t(B);
  }
  return K;
}

TCollKey NextKey(const String& S, size_t& I) {
  unsigned char B = (unsigned char)S[I];
  if (B < 0x80) {  // ASCII fast path
    ++I;
    char32_t F = (B >= 'A' && B <= 'Z') ? char32_t(B + 32) : char32_t(B);
    return TCollKey{F, F, (B >= 'A' && B <= 'Z') ? 1 : 0};
  }
  char32_t C;
  bool Valid;
  I += DecodeUtf8(S.data(), S.size(), I, C, Valid);
  if (!Valid) return TCollKey{0x110000 + C, 0x110000 + C, 0};  // raw bytes sort last
  return KeyOf(C);
}

// Compares one level of the keys of S1 and S2 (no allocation).
template <class Level>
Integer CompareLevel(const String& S1, const String& S2, Level L) {
  size_t I = 0, J = 0;
  while (I < S1.size() && J < S2.size()) {
    auto A = L(NextKey(S1, I)), B = L(NextKey(S2, J));
    if (A != B) return A < B ? -1 : 1;
  }
  // All shared positions tied at this level, so the string with characters left sorts after the
  // other.
  if (I < S1.size()) return 1;
  if (J < S2.size()) return -1;
  return 0;
}

// Each level is compared over the whole strings before the next is tried. So "éa" sorts before
// "eb": the primaries tie on e, then a < b decides, and the accent is never consulted.
Integer Collate(const String& S1, const String& S2, bool CaseSensitive) {
  if (Integer R = CompareLevel(S1, S2, [](const TCollKey& K) { return K.Primary; })) return R;
  if (Integer R = CompareLevel(S1, S2, [](const TCollKey& K) { return K.Secondary; })) return R;
  if (!CaseSensitive) return 0;
  if (Integer R = CompareLevel(S1, S2, [](const TCollKey& K) { return K.Tertiary; })) return R;
  // Distinct strings can still tie here, such as the two lowercase sigmas, which fold alike and
  // are both caseless. The byte comparison settles them, so a case-sensitive 0 means identical
  // bytes.
  Integer R = CompareStr(S1, S2);
  return R < 0 ? -1 : R > 0 ? 1 : 0;
}
}  // namespace

Integer AnsiCompareStr(const String& S1, const String& S2) { return Collate(S1, S2, true); }
Integer AnsiCompareText(const String& S1, const String& S2) { return Collate(S1, S2, false); }
bool AnsiSameStr(const String& S1, const String& S2) { return S1 == S2; }
bool AnsiSameText(const String& S1, const String& S2) {
  // The equality test is a shortcut that spares identical strings the key comparison.
  return S1 == S2 || AnsiCompareText(S1, S2) == 0;
}
// A byte search is enough for UTF-8: lead and continuation bytes never overlap in value, so a
// well-formed SubStr cannot match from the middle of a character. The result is a byte position.
Integer AnsiPos(const String& SubStr, const String& S) { return Pos(SubStr, S); }

// Reads at most MaxLen bytes, so the buffer needs no terminator if it is that long. The limit
// counts bytes and may cut a character; the leftover bytes then collate as malformed ones. Null
// gives an empty string.
static String NStr(const char* S, Cardinal MaxLen) {
  if (!S) return String();
  size_t L = strnlen(S, MaxLen);
  return String(S, L);
}
Integer AnsiStrComp(const char* S1, const char* S2) {
  // Null pointers compare as empty strings.
  return AnsiCompareStr(S1 ? S1 : "", S2 ? S2 : "");
}
Integer AnsiStrIComp(const char* S1, const char* S2) {
  return AnsiCompareText(S1 ? S1 : "", S2 ? S2 : "");
}
Integer AnsiStrLComp(const char* S1, const char* S2, Cardinal MaxLen) {
  return AnsiCompareStr(NStr(S1, MaxLen), NStr(S2, MaxLen));
}
Integer AnsiStrLIComp(const char* S1, const char* S2, Cardinal MaxLen) {
  return AnsiCompareText(NStr(S1, MaxLen), NStr(S2, MaxLen));
}

template <class F>
static char* MapInPlace(char* Str, F Map) {
  if (!Str) return Str;
  size_t N = std::strlen(Str);
  for (size_t I = 0; I < N;) {
    char32_t C;
    bool Valid;
    size_t L = DecodeUtf8(Str, N, I, C, Valid);
    if (Valid) {
      String E;
      AppendUtf8(E, Map(C));
      if (E.size() == L) std::memcpy(Str + I, E.data(), L);
    }
    I += L;
  }
  return Str;
}
char* AnsiStrUpper(char* Str) { return MapInPlace(Str, detail::UpperCp); }
char* AnsiStrLower(char* Str) { return MapInPlace(Str, detail::LowerCp); }

// Scans left to right and never looks again at inserted text, so a NewPattern containing
// OldPattern cannot loop. An empty OldPattern returns S unchanged. Without rfReplaceAll only the
// first match is replaced.
String StringReplace(const String& S, const String& OldPattern, const String& NewPattern,
                     TReplaceFlags Flags) {
  if (OldPattern.empty()) return S;
  bool All = Flags.Contains(rfReplaceAll), IgnoreCase = Flags.Contains(rfIgnoreCase);
  String R;
  size_t I = 0;
  if (!IgnoreCase) {
    while (I <= S.size()) {
      size_t P = S.find(OldPattern, I);
      if (P == String::npos) break;
      R.append(S, I, P - I);
      R += NewPattern;
      I = P + OldPattern.size();
      if (!All) break;
    }
    R.append(S, I, String::npos);
    return R;
  }
  // Start marks the beginning of text not yet copied to R; it is flushed in one piece at a match
  // or at the end.
  size_t Start = 0;
  while (I < S.size()) {
    size_t M = detail::MatchIgnoreCase(S, I, OldPattern);
    if (M != String::npos) {
      R.append(S, Start, I - Start);
      R += NewPattern;
      // M is the matched length in S, which may differ from OldPattern.size(). It is at least 1
      // because OldPattern is not empty, so the loop progresses.
      I += M;
      Start = I;
      if (!All) break;
      continue;
    }
    char32_t C;
    bool Valid;
    // Steps over a whole character, so a match is never tried inside a multi-byte sequence.
    I += DecodeUtf8(S.data(), S.size(), I, C, Valid);
  }
  R.append(S, Start, String::npos);
  return R;
}

String QuotedStr(const String& S) { return AnsiQuotedStr(S, '\''); }

// Doubles each quote inside the text so AnsiExtractQuotedStr can tell it from the closing one:
// it's becomes 'it''s'.
String AnsiQuotedStr(const String& S, Char Quote) {
  String R;
  R.reserve(S.size() + 2);
  R += Quote;
  for (char C : S) {
    R += C;
    if (C == Quote) R += C;
  }
  R += Quote;
  return R;
}

// Parses a quoted string at Src and leaves Src just behind the closing quote, so a caller can go
// on from there. Without an opening quote Src does not move and the result is empty. If the
// closing quote is absent, the text up to the terminator is returned and Src stops on it.
String AnsiExtractQuotedStr(const char*& Src, Char Quote) {
  if (!Src || *Src != Quote) return String();
  String R;
  ++Src;
  while (*Src) {
    if (*Src == Quote) {
      // Looking at Src[1] stays within the string: *Src is not the terminator, so at least the
      // terminator follows.
      if (Src[1] == Quote) {
        R += Quote;
        Src += 2;
        continue;
      }
      ++Src;
      return R;
    }
    R += *Src++;
  }
  return R;
}

String AnsiDequotedStr(const String& S, Char Quote) {
  const char* P = S.c_str();
  String R = AnsiExtractQuotedStr(P, Quote);
  // Returns S itself when it is not quoted at both ends: abc and 'abc both come back unchanged.
  // The two-character string '' passes this test and yields an empty result.
  if ((R.empty() || *P == '\0') && !S.empty() && (S.front() != Quote || S.back() != Quote))
    return S;
  return R;
}

String AdjustLineBreaks(const String& S, TTextLineBreakStyle Style) {
  const char* Br = Style == tlbsCRLF ? "\r\n" : Style == tlbsCR ? "\r" : "\n";
  String R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    char C = S[I];
    if (C == '\r') {
      // Skips the LF of a CRLF pair, so the pair yields one break rather than two.
      if (I + 1 < S.size() && S[I + 1] == '\n') ++I;
      R += Br;
    } else if (C == '\n') {
      R += Br;
    } else {
      R += C;
    }
  }
  return R;
}

String WrapText(const String& Line, const String& BreakStr, const TSysCharSet& BreakChars,
                Integer MaxCol) {
  // A port of the framework's algorithm: remembers the last break character
  // outside quotes and breaks there once the column passes MaxCol.
  auto InBreak = [&](char C) { return BreakChars.Contains((unsigned char)C); };
  auto IsQuote = [](char C) { return C == '\'' || C == '"'; };
  const Int64 LineLen = Int64(Line.size());
  // P, LinePos and BreakPos are 1-based byte positions, read through At. LinePos is the start of
  // the line being built, BreakPos the last place it may be cut, and Col the column of the next
  // byte.
  Int64 Col = 1, P = 1, LinePos = 1, BreakPos = 0;
  char QuoteChar = 0;
  bool ExistingBreak = false;
  String Result;
  auto At = [&](Int64 I) { return Line[size_t(I - 1)]; };
  while (P <= LineLen) {
    char Cur = At(P);
    if (!BreakStr.empty() && Cur == BreakStr[0]) {
      if (QuoteChar == 0) {
        ExistingBreak = Line.compare(size_t(P - 1), BreakStr.size(), BreakStr) == 0;
        if (ExistingBreak) {
          // Moves P to the last byte of the break already in the text, so BreakPos covers all of
          // it and the copy below includes it.
          P += Int64(BreakStr.size()) - 1;
          BreakPos = P;
        }
      }
    } else if (InBreak(Cur)) {
      if (QuoteChar == 0) BreakPos = P;
    } else if (IsQuote(Cur)) {
      if (Cur == QuoteChar) QuoteChar = 0;
      else if (QuoteChar == 0) QuoteChar = Cur;
    }
    ++P;
    ++Col;
    // BreakPos must lie beyond LinePos; after a cut the two are equal, so an old break position is
    // not used twice and a word longer than MaxCol stays whole. Example with MaxCol 5: "aaa bbb
    // ccc" is cut at positions 4 and 8, and each space stays at the end of its line.
    if (QuoteChar == 0 && (ExistingBreak || (Col > MaxCol && BreakPos > LinePos))) {
      // Characters after the cut already belong to the next line. With P = 6 and BreakPos = 4 one
      // character has been carried over, so the next column is 2.
      Col = P - BreakPos;
      Result.append(Line, size_t(LinePos - 1), size_t(BreakPos - LinePos + 1));
      if (!IsQuote(Cur)) {
        while (P <= LineLen) {
          if (InBreak(At(P))) {
            ++P;
          } else if (Line.compare(size_t(P - 1), sLineBreak.size(), sLineBreak) == 0) {
            P += Int64(sLineBreak.size());
          } else {
            break;
          }
        }
      }
      // A break found in the text was copied with the line, so adding BreakStr would double it.
      if (!ExistingBreak && P < LineLen) Result += BreakStr;
      ++BreakPos;
      LinePos = BreakPos;
      ExistingBreak = false;
    }
  }
  if (LinePos <= LineLen) Result.append(Line, size_t(LinePos - 1), String::npos);
  return Result;
}

String WrapText(const String& Line, Integer MaxCol) {
  return WrapText(Line, sLineBreak, TSysCharSet{' ', '-', '\t'}, MaxCol);
}

bool IsDelimiter(const String& Delimiters, const String& S, Integer Index) {
  if (Index < 1 || size_t(Index) > S.size()) return false;
  return Delimiters.find(S[size_t(Index) - 1]) != String::npos;
}

// Returns the 1-based byte position of the last byte that occurs in Delimiters, or 0 if there is
// none.
Integer LastDelimiter(const String& Delimiters, const String& S) {
  size_t P = S.find_last_of(Delimiters);
  return P == String::npos ? 0 : Integer(P + 1);
}

// Accepts ASCII letters, digits and underscores, with no leading digit. With AllowDots every
// dotted part obeys the same rule: after a dot Start is true again, so "A..B" and "A.1" fail, and
// a trailing dot is refused.
bool IsValidIdent(const String& Ident, bool AllowDots) {
  if (Ident.empty()) return false;
  auto Alpha = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; };
  auto AlNum = [&](char C) { return Alpha(C) || (C >= '0' && C <= '9'); };
  bool Start = true;
  for (size_t I = 0; I < Ident.size(); ++I) {
    char C = Ident[I];
    if (Start) {
      if (!Alpha(C)) return false;
      Start = false;
    } else if (C == '.' && AllowDots) {
      if (I + 1 == Ident.size()) return false;
      Start = true;
    } else if (!AlNum(C)) {
      return false;
    }
  }
  return true;
}

// The cast keeps bytes from 0x80 up in 128..255; a signed char would pass a negative value.
bool CharInSet(Char C, const TSysCharSet& CharSet) { return CharSet.Contains((unsigned char)C); }

// ---------------------------------------------------------------------------
// Null-terminated strings
// ---------------------------------------------------------------------------
String StrPas(const char* Str) { return Str ? String(Str) : String(); }
Cardinal StrLen(const char* Str) { return Str ? Cardinal(std::strlen(Str)) : 0; }
// Str must not be null, unlike in StrLen.
char* StrEnd(const char* Str) { return const_cast<char*>(Str + std::strlen(Str)); }
Integer StrComp(const char* S1, const char* S2) {
  return std::strcmp(S1 ? S1 : "", S2 ? S2 : "");
}
Integer StrIComp(const char* S1, const char* S2) { return CompareText(StrPas(S1), StrPas(S2)); }
Integer StrLComp(const char* S1, const char* S2, Cardinal MaxLen) {
  return std::strncmp(S1 ? S1 : "", S2 ? S2 : "", MaxLen);
}
Integer StrLIComp(const char* S1, const char* S2, Cardinal MaxLen) {
  return CompareText(NStr(S1, MaxLen), NStr(S2, MaxLen));
}
// memmove permits Source and Dest to overlap. Dest needs room for the text and its terminator.
char* StrCopy(char* Dest, const char* Source) {
  std::memmove(Dest, Source, std::strlen(Source) + 1);
  return Dest;
}
// MaxLen leaves out the terminator, so Dest must hold MaxLen + 1 bytes. The result is always
// terminated.
char* StrLCopy(char* Dest, const char* Source, Cardinal MaxLen) {
  size_t L = strnlen(Source, MaxLen);
  std::memmove(Dest, Source, L);
  Dest[L] = '\0';
  return Dest;
}
// Returns the address of the new terminator, so the next piece can be copied there without
// measuring the string again.
char* StrECopy(char* Dest, const char* Source) {
  size_t L = std::strlen(Source);
  std::memmove(Dest, Source, L + 1);
  return Dest + L;
}
char* StrPCopy(char* Dest, const String& Source) {
  std::memcpy(Dest, Source.c_str(), Source.size() + 1);
  return Dest;
}
// Copies by Source's stored length, so embedded #0 characters are copied too, up to MaxLen bytes
// plus a terminator.
char* StrPLCopy(char* Dest, const String& Source, Cardinal MaxLen) {
  size_t L = std::min<size_t>(Source.size(), MaxLen);
  std::memcpy(Dest, Source.data(), L);
  Dest[L] = '\0';
  return Dest;
}
char* StrCat(char* Dest, const char* Source) {
  StrCopy(StrEnd(Dest), Source);
  return Dest;
}
// MaxLen limits the whole result, not the added part: with "abc" in Dest and MaxLen 5 at most two
// characters are added, and Dest needs six bytes. If Dest is already that long, nothing changes.
char* StrLCat(char* Dest, const char* Source, Cardinal MaxLen) {
  size_t L = std::strlen(Dest);
  if (L < MaxLen) StrLCopy(Dest + L, Source, Cardinal(MaxLen - L));
  return Dest;
}
char* StrMove(char* Dest, const char* Source, Cardinal Count) {
  std::memmove(Dest, Source, Count);
  return Dest;
}
char* StrScan(const char* Str, Char Chr) {
  if (!Str) return nullptr;
  return const_cast<char*>(std::strchr(Str, Chr));
}
char* StrRScan(const char* Str, Char Chr) {
  if (!Str) return nullptr;
  return const_cast<char*>(std::strrchr(Str, Chr));
}
char* StrPos(const char* Str1, const char* Str2) {
  // An empty Str2 gives null, whereas strstr alone would return Str1.
  if (!Str1 || !Str2 || !*Str2) return nullptr;
  return const_cast<char*>(std::strstr(Str1, Str2));
}
char* StrUpper(char* Str) {
  for (char* P = Str; P && *P; ++P) *P = AsciiUpper(*P);
  return Str;
}
char* StrLower(char* Str) {
  for (char* P = Str; P && *P; ++P) *P = AsciiLower(*P);
  return Str;
}
// Size includes the terminator. The buffer starts as an empty string, and a Size of 0 still
// allocates one byte so that write is valid. Release it with StrDispose.
char* StrAlloc(Cardinal Size) {
  char* P = new char[Size ? Size : 1];
  P[0] = '\0';
  return P;
}
char* StrNew(const char* Str) {
  if (!Str) return nullptr;
  size_t L = std::strlen(Str);
  char* P = new char[L + 1];
  std::memcpy(P, Str, L + 1);
  return P;
}
// Uses delete[], so it fits only memory from StrAlloc, StrNew or another new char[]. Null is
// accepted.
void StrDispose(char* Str) { delete[] Str; }

// ---------------------------------------------------------------------------
// Integers
// ---------------------------------------------------------------------------
template <class T>
static String ToDec(T V) {
  // The longest 64-bit value takes 20 characters, so the conversion cannot run out of room.
  // to_chars writes no terminator; R.ptr marks the end.
  char Buf[32];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return String(Buf, R.ptr);
}

String IntToStr(int Value) { return ToDec(Value); }
String IntToStr(unsigned Value) { return ToDec(Value); }
String IntToStr(long Value) { return ToDec(Value); }
String IntToStr(unsigned long Value) { return ToDec(Value); }
String IntToStr(long long Value) { return ToDec(Value); }
String IntToStr(unsigned long long Value) { return ToDec(Value); }
String UIntToStr(UInt64 Value) { return ToDec(Value); }

static String ToHex(UInt64 V, Integer Digits) {
  char Buf[32];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, V, 16);
  String S(Buf, R.ptr);
  for (char& C : S) C = AsciiUpper(C);
  // Pads with zeros up to Digits, capped at 64, and never drops digits: 255 with Digits 4 gives
  // 00FF, with Digits 1 FF.
  if (Digits > Integer(S.size())) S.insert(0, size_t(std::min(Digits, 64)) - S.size(), '0');
  return S;
}

// Going through uint32_t prevents sign extension: -1 gives eight F digits, not sixteen.
String IntToHex(int Value, Integer Digits) { return ToHex(uint32_t(Value), Digits); }
String IntToHex(unsigned Value, Integer Digits) { return ToHex(Value, Digits); }
String IntToHex(long Value, Integer Digits) { return ToHex(UInt64(Value), Digits); }
String IntToHex(unsigned long Value, Integer Digits) { return ToHex(Value, Digits); }
String IntToHex(long long Value, Integer Digits) { return ToHex(UInt64(Value), Digits); }
String IntToHex(unsigned long long Value, Integer Digits) { return ToHex(Value, Digits); }

namespace {
// The framework's Val: leading spaces, sign, decimal or '$'/'x'/'0x' hex.
// Produces the magnitude; false on syntax error or magnitude overflow.
bool ScanInt(const String& S, bool& Negative, bool& Hex, UInt64& Mag) {
  size_t I = 0, N = S.size();
  while (I < N && S[I] == ' ') ++I;
  Negative = false;
  Hex = false;
  // The sign comes before the hex prefix, so "-$10" reads as a negative 16.
  if (I < N && (S[I] == '-' || S[I] == '+')) Negative = S[I++] == '-';
  if (I < N && (S[I] == '$' || S[I] == 'x' || S[I] == 'X')) {
    Hex = true;
    ++I;
  } else if (I + 1 < N && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
    Hex = true;
    I += 2;
  }
  // Refuses an empty string and a sign or prefix with no digits after it.
  if (I >= N) return false;
  Mag = 0;
  for (; I < N; ++I) {
    char C = S[I];
    unsigned D;
    if (C >= '0' && C <= '9') D = unsigned(C - '0');
    else if (Hex && C >= 'a' && C <= 'f') D = unsigned(C - 'a' + 10);
    else if (Hex && C >= 'A' && C <= 'F') D = unsigned(C - 'A' + 10);
    else return false;
    unsigned Base = Hex ? 16 : 10;
    // Tests for overflow before multiplying. At 1844674407370955161 a further 5 passes, giving the
    // largest UInt64, while for 6 the limit drops to 1844674407370955160 and the number is
    // refused.
    if (Mag > (UInt64(-1) - D) / Base) return false;
    Mag = Mag * Base + D;
  }
  return true;
}
}  // namespace

// Hex input may fill all 32 bits and is taken as a bit pattern, so "$FFFFFFFF" gives -1, while
// decimal input must lie in the signed range. Value is written only on success.
bool TryStrToInt(const String& S, Integer& Value) {
  bool Neg, Hex;
  UInt64 M;
  if (!ScanInt(S, Neg, Hex, M)) return false;
  if (Hex) {
    if (M > 0xFFFFFFFFull) return false;
    uint32_t U = uint32_t(M);
    Value = Integer(Neg ? uint32_t(0u - U) : U);
    return true;
  }
  // The negative side reaches one further, to -2147483648.
  if (Neg ? M > 2147483648ull : M > 2147483647ull) return false;
  // Negating in 64 bits matters for M = 2147483648, which has no positive 32-bit counterpart.
  Value = Neg ? Integer(-Int64(M)) : Integer(M);
  return true;
}

bool TryStrToInt64(const String& S, Int64& Value) {
  bool Neg, Hex;
  UInt64 M;
  if (!ScanInt(S, Neg, Hex, M)) return false;
  if (Hex) {
    Value = Int64(Neg ? UInt64(0) - M : M);
    return true;
  }
  if (Neg ? M > 9223372036854775808ull : M > 9223372036854775807ull) return false;
  // Subtracting in unsigned arithmetic yields the smallest Int64 without a signed overflow.
  Value = Neg ? Int64(UInt64(0) - M) : Int64(M);
  return true;
}

bool TryStrToUInt64(const String& S, UInt64& Value) {
  bool Neg, Hex;
  UInt64 M;
  if (!ScanInt(S, Neg, Hex, M)) return false;
  // "-0" is accepted; any other negative number is refused.
  if (Neg && M != 0) return false;
  Value = M;
  return true;
}

Integer StrToInt(const String& S) {
  Integer V;
  // ConvertErrorFmt throws, so V is never returned unset.
  if (!TryStrToInt(S, V)) ConvertErrorFmt(SInvalidInteger, {S});
  return V;
}
Int64 StrToInt64(const String& S) {
  Int64 V;
  if (!TryStrToInt64(S, V)) ConvertErrorFmt(SInvalidInteger, {S});
  return V;
}
UInt64 StrToUInt64(const String& S) {
  UInt64 V;
  if (!TryStrToUInt64(S, V)) ConvertErrorFmt(SInvalidInteger, {S});
  return V;
}
Integer StrToIntDef(const String& S, Integer Default) {
  Integer V;
  return TryStrToInt(S, V) ? V : Default;
}
Int64 StrToInt64Def(const String& S, Int64 Default) {
  Int64 V;
  return TryStrToInt64(S, V) ? V : Default;
}

// Tries a number first, with any nonzero value as true, then the two names without regard to ASCII
// case. Value is untouched on failure.
bool TryStrToBool(const String& S, bool& Value) {
  Extended F;
  if (TryStrToFloat(S, F)) {
    Value = F != 0;
    return true;
  }
  if (SameText(S, STrueStr)) {
    Value = true;
    return true;
  }
  if (SameText(S, SFalseStr)) {
    Value = false;
    return true;
  }
  return false;
}
bool StrToBool(const String& S) {
  bool B;
  if (!TryStrToBool(S, B)) ConvertErrorFmt(SInvalidBoolean, {S});
  return B;
}
bool StrToBoolDef(const String& S, bool Default) {
  bool B;
  return TryStrToBool(S, B) ? B : Default;
}
String BoolToStr(bool B, bool UseBoolStrs) {
  if (UseBoolStrs) return B ? STrueStr : SFalseStr;
  return B ? "-1" : "0";
}

// ---------------------------------------------------------------------------
// Rounding
// ---------------------------------------------------------------------------
static bool FitsInt64(long double X) {
  // The upper bound is strict because 2^63 itself does not fit, while -2^63 does.
  return !std::isnan(X) && X >= -9223372036854775808.0L && X < 9223372036854775808.0L;
}

Int64 Round(Extended X) {
  long double R = std::nearbyint(X);  // default mode: halves to even
  // The range is checked after rounding, on the value that is converted; converting one outside
  // Int64 would be undefined behaviour.
  if (!FitsInt64(R)) throw EInvalidOp(SInvalidOp);
  return Int64(R);
}

Int64 Trunc(Extended X) {
  long double R = std::trunc(X);
  if (!FitsInt64(R)) throw EInvalidOp(SInvalidOp);
  return Int64(R);
}

// The fraction keeps the sign of X: -2.75 gives -0.75.
Extended Frac(Extended X) { return X - std::trunc(X); }
Extended Int(Extended X) { return std::trunc(X); }

// Multiplies in 64 bits, so the product cannot overflow, and rounds halves away from zero: 5*1/2
// has Q = 2, R = 1 and gives 3, and -5 gives -3. It returns -1 for a zero divisor or a result
// outside Integer, which cannot be told from a genuine -1.
Integer MulDiv(Integer A, Integer B, Integer C) {
  if (C == 0) return -1;
  Int64 P = Int64(A) * B;
  Int64 Q = P / C, R = P % C;
  if (R != 0 && 2 * (R < 0 ? -R : R) >= (C < 0 ? -Int64(C) : Int64(C)))
    Q += ((P < 0) != (C < 0)) ? -1 : 1;
  if (Q > MaxInt || Q < -Int64(MaxInt) - 1) return -1;
  return Integer(Q);
}

Word Swap(Word X) { return Word((X >> 8) | (X << 8)); }

// ---------------------------------------------------------------------------
// Misc
// ---------------------------------------------------------------------------
void Sleep(Cardinal Milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

// The platform's monotonic clock, which tests can freeze and advance.
namespace {
// Allocated once and never destroyed, so the clock can still be read while static objects are
// being torn down. It guards ClockFrozen, FrozenAt and ClockOffset.
std::mutex& ClockLock() {
  static auto* M = new std::mutex;
  return *M;
}
const auto ClockBase = std::chrono::steady_clock::now();
bool ClockFrozen = false;
UInt64 FrozenAt = 0;
// Sum of all manual advances and of the corrections made on unfreezing; it is added to the real
// and the frozen time alike.
Int64 ClockOffset = 0;

UInt64 RealElapsed() {
  return UInt64(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ClockBase)
                    .count());
}
}  // namespace

void (*TickCountAdvancedHook)() = nullptr;

UInt64 GetTickCount64() {
  std::lock_guard<std::mutex> G(ClockLock());
  UInt64 Base = ClockFrozen ? FrozenAt : RealElapsed();
  return UInt64(Int64(Base) + ClockOffset);
}

// Keeps the low 32 bits, so the value wraps after about 49.7 days. Unsigned subtraction of two
// readings still gives the right interval across one wrap.
Cardinal GetTickCount() { return Cardinal(GetTickCount64()); }

bool TickCountFrozen() {
  std::lock_guard<std::mutex> G(ClockLock());
  return ClockFrozen;
}

void FreezeTickCount(bool Frozen) {
  std::lock_guard<std::mutex> G(ClockLock());
  // Freezing twice must not take a new FrozenAt, or the stopped clock would jump forward.
  if (Frozen == ClockFrozen) return;
  if (Frozen)
    FrozenAt = RealElapsed();
  else
    ClockOffset += Int64(FrozenAt) - Int64(RealElapsed());  // continue from the frozen value
  ClockFrozen = Frozen;
}

// Works whether or not the clock is frozen, since only the offset changes.
void AdvanceTickCount(Cardinal Milliseconds) {
  {
    std::lock_guard<std::mutex> G(ClockLock());
    ClockOffset += Milliseconds;
  }
  // Called after the lock is released: the mutex is not recursive, so a hook that reads the tick
  // count would otherwise deadlock.
  if (TickCountAdvancedHook) TickCountAdvancedHook();
}

// The whole state of the generator: storing the same value again repeats the same sequence.
Integer RandSeed = 0;

void Randomize() {
  timespec T;
  clock_gettime(CLOCK_REALTIME, &T);
  RandSeed = Integer(uint32_t(T.tv_sec * 1000003 + T.tv_nsec));
}

// A linear congruential step modulo 2^32; the new state is also the output. From seed 0 the first
// values are 1 and 0x08088406.
static uint32_t NextRand() {
  uint32_t S = uint32_t(RandSeed) * 0x08088405u + 1u;
  RandSeed = Integer(S);
  return S;
}

Integer Random(Integer Range) {
  // Drawn before the range check, so even a call with Range <= 0 moves the sequence on.
  uint32_t S = NextRand();
  if (Range <= 0) return 0;
  // Treats S as a fraction of 2^32 and scales it, giving 0..Range-1 from the high bits. Example:
  // Range 6 with S = 0x80000000 gives 3.
  return Integer((UInt64(uint32_t(Range)) * S) >> 32);
}

Int64 RandomRange64(Int64 Range) {
  if (Range <= 0) {
    NextRand();
    return 0;
  }
  // Two draws form one 64-bit value, the first as the high half; swapping them would change the
  // sequence a given seed produces.
  UInt64 Hi = NextRand(), Lo = NextRand();
  UInt64 V = (Hi << 32) | Lo;
  // The same scaling as in Random, with a 128-bit product so large ranges do not overflow.
  return Int64((unsigned __int128)V * UInt64(Range) >> 64);
}

// The divisor is 2^32, so the result is at least 0 and always below 1.
Extended Random() { return Extended(NextRand()) / 4294967296.0L; }

void Beep() {}

TAssertErrorProc AssertErrorProc = nullptr;

// On failure the hook runs first and gets the plain message, file, line and caller's address. If
// it returns, the exception is thrown anyway, so a hook that wants to prevent this has to leave by
// other means.
void Assert(bool Condition, const String& Message, const char* File, Integer Line) {
  if (Condition) return;
  String Msg = Message.empty() ? SAssertionFailed : Message;
  if (TAssertErrorProc Hook = AssertErrorProc)
    Hook(Msg, File ? String(File) : String(), Line, __builtin_return_address(0));
  if (File) Msg = Format(SAssertError, {Msg, File, Line});
  throw EAssertionFailed(Msg);
}

// Never returns; the StrTo functions depend on that for their unset locals.
void ConvertError(const String& Msg) { throw EConvertError(Msg); }

void ConvertErrorFmt(const String& Fmt, TConstArray Args) { throw EConvertError(Format(Fmt, Args)); }

String GUIDToString(const TGUID& GUID) { return GUID.ToString(); }
TGUID StringToGUID(const String& S) { return TGUID::FromString(S); }

bool CreateGUID(TGUID& GUID) {
  uint8_t B[16];
  size_t Got = 0;
  while (Got < sizeof B) {
    // getrandom may deliver fewer bytes than asked, so the loop collects the rest. On an error the
    // function returns false before GUID is touched.
    ssize_t R = getrandom(B + Got, sizeof B - Got, 0);
    if (R <= 0) return false;
    Got += size_t(R);
  }
  B[6] = uint8_t((B[6] & 0x0F) | 0x40);  // version 4
  B[8] = uint8_t((B[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // Assembles the fields with the high byte first by shifting, so the result does not depend on
  // the host's byte order.
  GUID.D1 = uint32_t(B[0]) << 24 | uint32_t(B[1]) << 16 | uint32_t(B[2]) << 8 | B[3];
  GUID.D2 = uint16_t(B[4] << 8 | B[5]);
  GUID.D3 = uint16_t(B[6] << 8 | B[7]);
  std::memcpy(GUID.D4, B + 8, 8);
  return true;
}

// ---------------------------------------------------------------------------
// String resources
// ---------------------------------------------------------------------------
namespace {
// Texts may be accessed only while Lock is held; the three functions below each take it.
struct TResourceStrings {
  std::mutex Lock;
  std::unordered_map<Integer, String> Texts;
};
TResourceStrings& ResourceStrings() {
  static auto* R = new TResourceStrings;  // outlives every unit's finalisation
  return *R;
}
}  // namespace

void RegisterResourceString(Integer Ident, const String& Text) {
  TResourceStrings& R = ResourceStrings();
  std::lock_guard<std::mutex> G(R.Lock);
  // Registering an Ident again replaces its text.
  R.Texts[Ident] = Text;
}

void UnregisterResourceString(Integer Ident) {
  TResourceStrings& R = ResourceStrings();
  std::lock_guard<std::mutex> G(R.Lock);
  R.Texts.erase(Ident);
}

String LoadStr(Integer Ident) {
  TResourceStrings& R = ResourceStrings();
  std::lock_guard<std::mutex> G(R.Lock);
  auto It = R.Texts.find(Ident);
  // Returns a copy made while the lock is held, so a later change to the table cannot affect the
  // caller. An unknown Ident gives an empty string.
  return It == R.Texts.end() ? String() : It->second;
}

}  // namespace vcl

namespace vcl {

void AppendUtf8Char(String& Out, char32_t Cp) { detail::AppendUtf8(Out, Cp); }

}  // namespace vcl
