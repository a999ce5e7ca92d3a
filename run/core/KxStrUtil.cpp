/*
 * Provides string helpers over UTF-8 text: finding words and separated pieces, replacing, joining,
 * shortening and padding, converting to and from two Cyrillic byte code pages, and wording a
 * date's distance in Russian. Positions passed in are 1-based byte offsets, whereas lengths,
 * widths and columns count characters. Character work rests on StrUtilDecode, which reports a
 * malformed sequence as size 0; the counting and searching loops then take one byte, so they
 * advance on any input, while the code page conversions use the same signal to tell UTF-8 from raw
 * bytes.
 */
#include "KxStrUtil.h"

#include <cmath>

#include "SysUtils.h"
#include "Utf8.h"

namespace kx {

namespace {

// One well-formed UTF-8 character at byte I of S: its code point and byte
// count; 0 bytes for a malformed sequence (overlong forms, surrogates and
// values past U+10FFFF included).
size_t StrUtilDecode(const String& S, size_t I, char32_t& Cp) {
  // Read as unsigned, since a signed char from 0x80 up would be negative and pass the ASCII test
  // below.
  const auto B = [&](size_t K) { return static_cast<unsigned char>(S[K]); };
  const unsigned char C0 = B(I);
  if (C0 < 0x80) {
    Cp = C0;
    return 1;
  }
  size_t N;
  char32_t Min;
  // The lead byte gives the length and the top bits, and Min is the smallest code point that needs
  // that length. For 0xD0 0x94 the lead leaves 0x10, which shifted by 6 is 0x400, and the second
  // byte adds 0x14, giving U+0414.
  if ((C0 & 0xE0) == 0xC0) {
    N = 2, Cp = C0 & 0x1F, Min = 0x80;
  } else if ((C0 & 0xF0) == 0xE0) {
    N = 3, Cp = C0 & 0x0F, Min = 0x800;
  } else if ((C0 & 0xF8) == 0xF0) {
    N = 4, Cp = C0 & 0x07, Min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads up to N - 1 bytes past the lead; a character cut off at
  // the end of S counts as malformed.
  if (I + N > S.size()) return 0;
  for (size_t K = 1; K < N; ++K) {
    if ((B(I + K) & 0xC0) != 0x80) return 0;
    Cp = (Cp << 6) | (B(I + K) & 0x3F);
  }
  // Min rejects overlong forms: 0xC0 0x80 decodes to 0, below the 0x80 that two bytes require.
  if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return 0;
  return N;
}

// The code points of S; false when S is no well-formed UTF-8.
bool StrUtilCodePoints(const String& S, std::u32string& Out) {
  Out.clear();
  for (size_t I = 0; I < S.size();) {
    char32_t Cp;
    size_t N = StrUtilDecode(S, I, Cp);
    if (!N) return false;
    Out.push_back(Cp);
    I += N;
  }
  return true;
}

// Byte length of the character starting at byte I (1 for a stray byte).
size_t StrUtilCharLen(const String& S, size_t I) {
  char32_t Cp;
  size_t N = StrUtilDecode(S, I, Cp);
  return N ? N : 1;
}

// Characters of S; a stray byte counts as one.
Integer StrUtilLength(const String& S) {
  Integer N = 0;
  for (size_t I = 0; I < S.size(); I += StrUtilCharLen(S, I)) ++N;
  return N;
}

// The first Count characters of S.
String StrUtilLeft(const String& S, Integer Count) {
  size_t I = 0;
  // Steps by whole characters, so the cut never splits a multi-byte one.
  for (Integer K = 0; K < Count && I < S.size(); ++K) I += StrUtilCharLen(S, I);
  return S.substr(0, I);
}

// Every byte of a multi-byte character is 0x80 or higher, so non-ASCII letters stay whole although
// the word scan moves byte by byte. isalnum only sees ASCII values.
bool SuIsWordByte(unsigned char B) { return B >= 0x80 || B == '_' || std::isalnum(B); }

// Code page 866, bytes 128..255.
const char16_t SuCp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
// KOI8-R, bytes 128..255.
const char16_t SuKoi8rHigh[128] = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C, 0x2580, 0x2584,
    0x2588, 0x258C, 0x2590, 0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248, 0x2264, 0x2265,
    0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7, 0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555,
    0x2556, 0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E, 0x255F, 0x2560, 0x2561, 0x0401,
    0x2562, 0x2563, 0x2564, 0x2565, 0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9, 0x044E,
    0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433, 0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C,
    0x043D, 0x043E, 0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432, 0x044C, 0x044B, 0x0437,
    0x0448, 0x044D, 0x0449, 0x0447, 0x044A, 0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x042F, 0x0420, 0x0421, 0x0422,
    0x0423, 0x0416, 0x0412, 0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
};

// Maps each high byte through the table at its value minus 0x80: with code page 866, byte 0x84
// takes entry 4, U+0414. Text that already decodes as UTF-8, plain ASCII included, comes back
// unchanged, so converting twice does no harm.
String SuBytesToUtf8(const String& Text, const char16_t (&High)[128]) {
  std::u32string Cps;
  if (StrUtilCodePoints(Text, Cps)) return Text;  // already this library's text
  String Out;
  Out.reserve(Text.size() * 2);
  for (unsigned char B : Text) {
    if (B < 0x80)
      Out.push_back(char(B));
    else
      AppendUtf8Char(Out, High[B - 0x80]);
  }
  return Out;
}

// The reverse of SuBytesToUtf8, searching the table for each code point: U+0414 is entry 4 of code
// page 866 and becomes byte 0x84. The result has one byte per character.
String SuUtf8ToBytes(const String& Text, const char16_t (&High)[128]) {
  std::u32string Cps;
  if (!StrUtilCodePoints(Text, Cps)) return Text;  // no UTF-8: bytes already
  String Out;
  Out.reserve(Cps.size());
  for (char32_t Cp : Cps) {
    if (Cp < 0x80) {
      Out.push_back(char(Cp));
      continue;
    }
    // Stays '?' when the table lacks the character.
    char Byte = '?';
    for (int K = 0; K < 128; ++K)
      if (High[K] == Cp) {
        Byte = char(0x80 + K);
        break;
      }
    Out.push_back(Byte);
  }
  return Out;
}

// The word form of N: "1 день", "2 дня", "5 дней".
const char* SuRusPlural(Int64 N, const char* One, const char* Few, const char* Many) {
  // The last digit picks the form, except that 11 to 14 take Many: 21 gives One and 22 Few, but 11
  // and 12 give Many. N is expected to be non-negative, as remainders of a negative N would fall
  // through to Many.
  const Int64 M10 = N % 10, M100 = N % 100;
  if (M10 == 1 && M100 != 11) return One;
  if (M10 >= 2 && M10 <= 4 && (M100 < 12 || M100 > 14)) return Few;
  return Many;
}

}  // namespace

// Returns the word that covers Pos or ends just before it. WordStart is its first byte and WordEnd
// the byte after its last; without a word both equal Pos. In "ab cd" position 3 is the blank, so
// the scan starts from 2 and yields "ab" with bounds 1 and 3.
String GetWordOnPosEx(const String& Text, Integer Pos, Integer& WordStart, Integer& WordEnd) {
  WordStart = WordEnd = Pos;
  const Integer Len = Integer(Text.size());
  if (Pos < 1 || Pos > Len + 1) return String();  // no word there, and no step past the Integer ends
  // The range test makes positions 0 and Len + 1 count as no word, which is what stops both scans
  // at the ends of the text.
  const auto Word = [&](Integer P) { return P >= 1 && P <= Len && SuIsWordByte(Text[size_t(P - 1)]); };
  Integer P = Pos;
  if (!Word(P)) {
    if (!Word(P - 1)) return String();
    --P;
  }
  Integer B = P, E = P;
  while (Word(B - 1)) --B;
  while (Word(E + 1)) ++E;
  WordStart = B;
  WordEnd = E + 1;
  return Text.substr(size_t(B - 1), size_t(E - B + 1));
}

String GetWordOnPos(const String& Text, Integer Pos) {
  Integer B, E;
  return GetWordOnPosEx(Text, Pos, B, E);
}

// Index counts pieces from 0, while StartIndex is a 1-based byte position. For "a;b;c" and Index
// 1, the first pass moves Begin to offset 2 and the second returns "b". A missing piece and an
// empty one both give an empty string.
String SubStrBySeparator(const String& Text, Integer Index, const String& Separator, Integer StartIndex) {
  if (Index < 0) return String();
  const size_t From = size_t(std::max(StartIndex, 1) - 1);
  if (From > Text.size()) return String();
  // An empty separator would match at Begin without ever advancing, so the whole rest counts as
  // piece 0.
  if (Separator.empty()) return Index == 0 ? Text.substr(From) : String();
  size_t Begin = From;
  for (Integer K = 0;; ++K) {
    size_t End = Text.find(Separator, Begin);
    // Tested before the end-of-text check, so that the last piece, which has no separator after
    // it, is still returned.
    if (K == Index) return Text.substr(Begin, End == String::npos ? String::npos : End - Begin);
    if (End == String::npos) return String();
    Begin = End + Separator.size();
  }
}

// Y is the number of line breaks before Pos and X the number of characters between the line start
// and Pos, both from 0. In "ab\r\ncd" position 6 gives X 1 and Y 1. Positions outside the text are
// clamped to its start or just past its end.
void GetXYByPos(const String& Text, Integer Pos, Integer& X, Integer& Y) {
  const size_t Stop = size_t(std::clamp<Integer>(Pos, 1, Integer(Text.size()) + 1) - 1);
  X = Y = 0;
  size_t LineStart = 0;
  for (size_t I = 0; I < Stop; ++I) {
    // A CR LF pair counts once, at the LF; a lone CR or LF is a break by itself.
    if (Text[I] == '\n' || (Text[I] == '\r' && (I + 1 >= Text.size() || Text[I + 1] != '\n'))) {
      ++Y;
      LineStart = I + 1;
    }
  }
  // A position on the LF of a CR LF still stands on the line the CR ends.
  size_t End = Stop;
  // In "ab\r\ncd" position 4 thus gives X 2, not 3. A lone CR has already moved LineStart past
  // itself, so only the CR of a pair is dropped here.
  if (End > LineStart && Text[End - 1] == '\r') --End;
  X = StrUtilLength(Text.substr(LineStart, End - LineStart));
}

Integer GetLineByPos(const String& Text, Integer Pos) {
  Integer X, Y;
  GetXYByPos(Text, Pos, X, Y);
  return Y;
}

// Works left to right and never rescans inserted text, so NewPattern may contain OldPattern:
// replacing "aa" by "b" in "aaa" gives "ba". Bytes before StartIndex are copied unchanged.
String ReplaceString(const String& Text, const String& OldPattern, const String& NewPattern, Integer StartIndex) {
  const size_t From = size_t(std::max(StartIndex, 1) - 1);
  if (OldPattern.empty() || From >= Text.size()) return Text;
  String Out = Text.substr(0, From);
  size_t I = From;
  for (;;) {
    size_t J = Text.find(OldPattern, I);
    if (J == String::npos) break;
    Out.append(Text, I, J - I);
    Out += NewPattern;
    I = J + OldPattern.size();
  }
  Out.append(Text, I, String::npos);
  return Out;
}

String ReplaceSokr1(const String& Text, const String& OldPattern, const String& NewPattern, Integer StartIndex) {
  return ReplaceString(Text, OldPattern, NewPattern, StartIndex);
}

// The separator appears only between two non-empty parts, so a list can be built up from an empty
// string.
String ConcatSep(const String& Text, const String& Addition, const String& Separator) {
  if (Text.empty()) return Addition;
  if (Addition.empty()) return Text;
  return Text + Separator + Addition;
}

String ConcatLeftSep(const String& Text, const String& Addition, const String& Separator) {
  if (Text.empty()) return Addition;
  if (Addition.empty()) return Text;
  return Addition + Separator + Text;
}

// MaxLen counts characters and includes the dots: "abcdefgh" with 6 becomes "abc...". Up to 3
// there is no room for text beside the dots, so the text is simply cut.
String MinimizeString(const String& Text, Integer MaxLen) {
  if (MaxLen <= 0) return String();
  if (StrUtilLength(Text) <= MaxLen) return Text;
  if (MaxLen <= 3) return StrUtilLeft(Text, MaxLen);
  return StrUtilLeft(Text, MaxLen - 3) + "...";
}

String Dos2WinRes(const String& Text) { return SuBytesToUtf8(Text, SuCp866High); }
String Win2DosRes(const String& Text) { return SuUtf8ToBytes(Text, SuCp866High); }
void Dos2Win(String& Text) { Text = Dos2WinRes(Text); }
void Win2Dos(String& Text) { Text = Win2DosRes(Text); }
String Win2Koi(const String& Text) { return SuUtf8ToBytes(Text, SuKoi8rHigh); }

String Spaces(Integer Count) { return Count <= 0 ? String() : String(size_t(Count), ' '); }

// Pads by characters, not bytes: "день" takes 8 bytes but 4 characters, so Length 6 adds two
// blanks. Longer text is returned uncut.
String AddSpaces(const String& Text, Integer Length) {
  const Int64 Missing = Int64(Length) - StrUtilLength(Text);  // no wrap at the Integer ends
  return Missing <= 0 ? Text : Text + Spaces(Integer(Missing));
}

String LastDateRUS(TDateTime Date, TDateTime Today) {
  // Days 0001-01-01 .. 9999-12-31 of the calendar; beyond them (or NaN) no
  // day count exists, and the one computed would wrap.
  for (const double D : {double(Date), double(Today)})
    if (!(D >= -693594.0 && D < 2958466.0)) throw EConvertError("LastDateRUS: the date lies outside the calendar");
  // Time of day is dropped before subtracting, so 23:00 yesterday is one day ago even at 01:00. A
  // negative result means a future date.
  const Int64 Days = Int64(std::floor(double(Today))) - Int64(std::floor(double(Date)));
  if (Days == 0) return "сегодня";
  if (Days == 1) return "вчера";
  if (Days == -1) return "завтра";
  const Int64 N = Days < 0 ? -Days : Days;
  String Amount;
  // Each band divides by its unit and rounds down: 20 days become 2 weeks, 45 become 1 month, 364
  // become 12 months. The bands start at 7, 31 and 365, no lower than their divisors, so the
  // amount is never 0.
  if (N <= 6) {
    Amount = IntToStr(N) + " " + SuRusPlural(N, "день", "дня", "дней");
  } else if (N <= 30) {
    const Int64 W = N / 7;
    Amount = IntToStr(W) + " " + SuRusPlural(W, "неделю", "недели", "недель");
  } else if (N <= 364) {
    const Int64 M = N / 30;
    Amount = IntToStr(M) + " " + SuRusPlural(M, "месяц", "месяца", "месяцев");
  } else {
    const Int64 Y = N / 365;
    Amount = IntToStr(Y) + " " + SuRusPlural(Y, "год", "года", "лет");
  }
  return Days < 0 ? "через " + Amount : Amount + " назад";
}

// The qualifier is needed because the parameter Date hides the function of that name.
String LastDateRUS(TDateTime Date) { return LastDateRUS(Date, vcl::Date()); }

String CurrencyToStr(Currency Amount) {
  // The number of decimals is read from the shared FormatSettings at each call, so changing it
  // there changes this output.
  return CurrToStrF(Amount, ffCurrency, FormatSettings.CurrencyDecimals);
}

char32_t FirstCodePoint(const String& Text) {
  if (Text.empty()) return 0;
  char32_t Cp;
  // A malformed first byte is returned as its own value; empty text gives 0.
  return StrUtilDecode(Text, 0, Cp) ? Cp : char32_t(static_cast<unsigned char>(Text[0]));
}

Integer CountOfChar(char32_t Ch, const String& Text) {
  Integer N = 0;
  for (size_t I = 0; I < Text.size();) {
    char32_t Cp;
    size_t L = StrUtilDecode(Text, I, Cp);
    // A stray byte is compared by its value, so a lone 0xE9 counts as a match for U+00E9.
    if (!L) Cp = static_cast<unsigned char>(Text[I]), L = 1;
    if (Cp == Ch) ++N;
    I += L;
  }
  return N;
}

bool HasChar(char32_t Ch, const String& Text) { return CountOfChar(Ch, Text) > 0; }

// Runs one full scan of Text per character of Chars until one is found; empty Chars gives false.
bool HasAnyChar(const String& Chars, const String& Text) {
  for (size_t I = 0; I < Chars.size();) {
    char32_t Cp;
    size_t L = StrUtilDecode(Chars, I, Cp);
    if (!L) Cp = static_cast<unsigned char>(Chars[I]), L = 1;
    if (HasChar(Cp, Text)) return true;
    I += L;
  }
  return false;
}

String DefStr(const String& Text, const String& Default) { return Text.empty() ? Default : Text; }

}  // namespace kx
