/*
 * Converts component streams between the binary filer format and its text form, in both
 * directions, and tells the formats apart. For text input, TParser loads the whole stream and
 * hands out one token at a time, while TTextToBinary follows the grammar by recursive descent and
 * passes what it finds to a TWriter. For binary input, TBinaryToText walks a TReader in the same
 * recursive way and collects the text in one string. The two sides depend on each other's limits:
 * names, nesting depth, float suffixes and string pieces are written so that the parser accepts
 * them. The resource variants add or strip a resource header around the same conversions.
 */
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Classes.Streaming.h"
#include "Classes.Streaming.internal.h"

namespace vcl {

using namespace streaming;

VCL_CLASS_EX(TParser, TObject, nullptr, (void)0)

namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 name passes through whole without being decoded.
bool IsIdentStart(unsigned char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_' || C >= 0x80;
}
bool IsIdentChar(unsigned char C) { return IsIdentStart(C) || (C >= '0' && C <= '9'); }
bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }
// Gives -1 for a byte that is no hex digit. The zero that NextToken's lookahead yields past the
// end of the text is one of these, so digit loops stop there by themselves.
int HexValue(unsigned char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Nested lists, collections and objects in text are bounded like in binary.
constexpr int MaxTextNesting = 200;

}  // namespace

// ---------------------------------------------------------------------------
// TParser
// ---------------------------------------------------------------------------
TParser::TParser(TStream* Stream) : FStream(Stream) {
  // Token offsets count from here, which lets the destructor turn one back into a stream position
  // even if the text did not start at 0.
  FOrigin = Stream->Position();
  char Buf[8192];
  for (;;) {
    Integer N = Stream->Read(Buf, sizeof Buf);
    if (N <= 0) break;
    FText.append(Buf, size_t(N));
  }
  // The byte order mark is stepped over rather than erased, so that an index into FText stays
  // equal to the byte distance from FOrigin.
  if (FText.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = 3;
  if (!IsValidUtf8(FText)) {
    // Text from a code-page editor: take its bytes as Latin-1.
    FText = BytesToUtf8(FText.substr(FPos));
    // The substr above has already dropped a byte order mark, so scanning starts at the very
    // beginning of the new text.
    FPos = 0;
    // Recoding lengthens the bytes from 0x80 up, so offsets in FText no longer match offsets in
    // the stream.
    FRecoded = true;
  }
  // Loads the first token, so callers can test the current token straight after construction.
  NextToken();
}

TParser::~TParser() {
  // Leave the stream at the token not yet used, as a reader would expect.
  try {
    // For recoded text the position stays where reading stopped, as the offset would be wrong. A
    // failing seek is swallowed because an exception must not leave a destructor.
    if (!FRecoded) FStream->SetPosition(FOrigin + Int64(FTokenStart));
  } catch (...) {
  }
}

// Always throws, so callers need no return or break after it. The line reported is the one where
// the current token began, not the one scanning has reached.
void TParser::Error(const String& Message) {
  throw EParserError(Message + " on line " + std::to_string(FTokenLine));
}

// Tests the current token without moving on; the caller still has to call NextToken. The cases
// need no break because Error does not return.
void TParser::CheckToken(Char T) {
  if (FToken == T) return;
  switch (T) {
    case toSymbol: Error("Identifier expected");
    case toString: case toWString: Error("String expected");
    case toInteger: case toFloat: Error("Number expected");
    default: Error(String("'") + T + "' expected");
  }
}

void TParser::CheckTokenSymbol(const String& S) {
  if (!TokenSymbolIs(S)) Error(S + " expected");
}

bool TParser::TokenSymbolIs(const String& S) const { return FToken == toSymbol && SameIdent(FTokenText, S); }

Int64 TParser::SourcePos() const { return FOrigin + Int64(FTokenStart); }
// A float token is cut toward zero, so 2.9 gives 2.
Int64 TParser::TokenInt() const { return FToken == toFloat ? Int64(FTokenFloat) : FTokenInt; }
Extended TParser::TokenFloat() const { return FToken == toInteger ? Extended(FTokenInt) : FTokenFloat; }
String TParser::TokenString() const { return FTokenText; }

// Line breaks are counted here and nowhere else. That is enough because a quoted string may not
// contain one and HexToBinary skips its blanks through here too. A zero byte is not a blank and
// ends the skip.
void TParser::SkipBlanks() {
  while (FPos < FText.size()) {
    auto C = static_cast<unsigned char>(FText[FPos]);
    if (C == '\n') ++FSourceLine;
    else if (C == 0 || C > ' ') break;
    ++FPos;
  }
}

String TParser::ReadIdentText() {
  size_t Start = FPos;
  while (FPos < FText.size() && IsIdentChar(static_cast<unsigned char>(FText[FPos]))) ++FPos;
  return FText.substr(Start, FPos - Start);
}

// Skips blanks, notes where the token starts, then picks the kind of token from its first byte. On
// return FPos stands just behind the token, which TokenComponentIdent and HexToBinary rely on to
// go on reading raw text.
Char TParser::NextToken() {
  SkipBlanks();
  FTokenStart = FPos;
  FTokenLine = FSourceLine;
  // Cleared for every token, so the suffix of an earlier float cannot stick to a later one.
  FFloatType = 0;
  FTokenInt = 0;
  FTokenFloat = 0;
  if (FPos >= FText.size()) {
    FTokenText.clear();
    return FToken = toEOF;
  }
  auto C = static_cast<unsigned char>(FText[FPos]);
  // Lookahead past the end yields 0, which fails every digit, letter and quote test below, so
  // those tests need no bounds check of their own.
  auto At = [&](size_t I) -> unsigned char { return I < FText.size() ? static_cast<unsigned char>(FText[I]) : 0; };

  if (IsIdentStart(C)) {
    FTokenText = ReadIdentText();
    return FToken = toSymbol;
  }

  // Quoted runs and # codes that touch form a single token: 'a'#13'b' is one string of three
  // characters. A blank between them ends the token.
  if (C == '\'' || C == '#') {
    String Out;
    uint32_t High = 0;  // a leading surrogate waiting for its partner
    // A high surrogate whose partner did not follow directly becomes U+FFFD. This must run before
    // anything else is appended, or the replacement would land in the wrong place.
    auto DropHigh = [&] {
      if (High) AppendUtf8(Out, 0xFFFD);
      High = 0;
    };
    for (;;) {
      unsigned char Ch = At(FPos);
      if (Ch == '\'') {
        DropHigh();
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r') Error("Unterminated string");
          if (FText[FPos] == '\'') {
            // A doubled quote stands for one quote character; a single one closes the run, and the
            // outer loop then looks for a further run or # code.
            if (At(FPos + 1) == '\'') {
              Out += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          Out += FText[FPos++];
        }
      } else if (Ch == '#') {
        ++FPos;
        uint32_t V = 0;
        size_t Digits = 0;
        if (At(FPos) == '$') {
          ++FPos;
          while (HexValue(At(FPos)) >= 0) {
            V = V * 16 + uint32_t(HexValue(At(FPos++)));
            // Testing after each digit keeps V small enough that the next multiplication cannot
            // overflow 32 bits, however many digits follow.
            if (V > 0x10FFFF) Error("Invalid string constant");
            ++Digits;
          }
        } else {
          while (IsDigit(At(FPos))) {
            V = V * 10 + uint32_t(At(FPos++) - '0');
            if (V > 0x10FFFF) Error("Invalid string constant");
            ++Digits;
          }
        }
        if (Digits == 0) Error("Invalid string constant");
        if (V >= 0xD800 && V <= 0xDBFF) {
          DropHigh();
          High = V;
        } else if (V >= 0xDC00 && V <= 0xDFFF && High) {
          // Joins two UTF-16 halves into one code point: #55357#56832 is D83D and DE00, giving
          // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          AppendUtf8(Out, 0x10000 + ((High - 0xD800) << 10) + (V - 0xDC00));
          High = 0;
        } else {
          DropHigh();
          AppendUtf8(Out, V);
        }
      } else {
        break;
      }
    }
    // The token may end right after a high surrogate, which would otherwise be lost.
    DropHigh();
    FTokenText = Out;
    return FToken = toString;
  }

  if (C == '$') {
    ++FPos;
    uint64_t V = 0;
    size_t Digits = 0;
    while (HexValue(At(FPos)) >= 0) {
      // Sixteen digits fill 64 bits exactly; a further one would push the top digits out. Leading
      // zeros count as well.
      if (++Digits > 16) Error("Invalid integer value");
      V = V * 16 + uint64_t(HexValue(At(FPos++)));
    }
    if (Digits == 0) Error("Number expected");
    // The digits are taken as a bit pattern, so $FFFFFFFFFFFFFFFF gives -1.
    FTokenInt = Int64(V);
    FTokenText = FText.substr(FTokenStart, FPos - FTokenStart);
    return FToken = toInteger;
  }

  // A minus belongs to the number only if a digit follows directly. Otherwise it becomes a token
  // of its own, which is how ConvertValue gets to see "-INF".
  if (IsDigit(C) || (C == '-' && IsDigit(At(FPos + 1)))) {
    size_t Start = FPos;
    if (C == '-') ++FPos;
    while (IsDigit(At(FPos))) ++FPos;
    bool IsFloat = false;
    // The point needs a digit behind it: "1." gives the integer 1 and leaves the point for the
    // next token.
    if (At(FPos) == '.' && IsDigit(At(FPos + 1))) {
      IsFloat = true;
      ++FPos;
      while (IsDigit(At(FPos))) ++FPos;
    }
    if ((At(FPos) == 'e' || At(FPos) == 'E') &&
        (IsDigit(At(FPos + 1)) || ((At(FPos + 1) == '+' || At(FPos + 1) == '-') && IsDigit(At(FPos + 2))))) {
      IsFloat = true;
      // Steps over the e and the sign or first digit behind it, both checked above; the loop takes
      // the remaining digits.
      FPos += 2;
      while (IsDigit(At(FPos))) ++FPos;
    }
    // Taken before the type suffix is read, so TokenString returns the bare literal that
    // ParseFloatAs and ScaledCurrency expect.
    FTokenText = FText.substr(Start, FPos - Start);
    const char* First = FText.data() + Start;
    const char* Last = FText.data() + FPos;
    if (IsFloat) {
      String Num(First, Last);
      // The magnitude is parsed without its sign, which is put back below after both ways of
      // reading it.
      if (Num[0] == '-') Num.erase(0, 1);
      auto R = std::from_chars(Num.data(), Num.data() + Num.size(), FTokenFloat);
      if (R.ec == std::errc::result_out_of_range) {
        // Below the normal range the value still exists (subnormal, as the
        // writer puts such values); only a value beyond the largest fails.
        static const locale_t CLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        FTokenFloat = strtold_l(Num.c_str(), nullptr, CLocale);
        if (std::isinf(FTokenFloat)) Error("Invalid floating point value " + FTokenText);
      }
      if (C == '-') FTokenFloat = -FTokenFloat;
      // Setting bit 0x20 lowers an ASCII letter, so S and s are the same suffix. A letter followed
      // by another identifier character is no suffix and starts the next token.
      unsigned char S = At(FPos) | 0x20;
      if ((S == 's' || S == 'c' || S == 'd' || S == 't' || S == 'f') && !IsIdentChar(At(FPos + 1))) {
        FFloatType = Char(S);
        ++FPos;
      }
      return FToken = toFloat;
    }
    // The minus is inside the range parsed, so -9223372036854775808 is accepted while its positive
    // counterpart is reported as invalid.
    auto R = std::from_chars(First, Last, FTokenInt);
    if (R.ec != std::errc()) Error("Invalid integer value " + FTokenText);
    return FToken = toInteger;
  }

  // Any other byte is a token whose kind is the character itself, which lets the converter test
  // for ':', '=' or '['.
  ++FPos;
  FTokenText = String(1, char(C));
  return FToken = Char(C);
}

// Extends the current symbol over directly following ".Name" parts, so "Form1.Panel" becomes one
// name; a blank before or after the dot ends it. FTokenText is updated to the full name, but the
// next token is not fetched.
String TParser::TokenComponentIdent() {
  CheckToken(toSymbol);
  String R = FTokenText;
  while (FPos + 1 < FText.size() && FText[FPos] == '.' && IsIdentStart(static_cast<unsigned char>(FText[FPos + 1]))) {
    ++FPos;
    R += "." + ReadIdentText();
  }
  FTokenText = R;
  return R;
}

// To be called while '{' is the current token. It reads the raw text from there, since the
// tokenizer would split hex digits into numbers and identifiers. It consumes the '}' but leaves
// FToken unchanged, so the caller has to call NextToken afterwards.
void TParser::HexToBinary(TStream* Stream) {
  String Bytes;
  for (;;) {
    SkipBlanks();
    if (FPos >= FText.size()) Error("Invalid binary value");
    unsigned char C = static_cast<unsigned char>(FText[FPos]);
    if (C == '}') {
      ++FPos;
      break;
    }
    int Hi = HexValue(C);
    // The two digits of a byte must touch; blanks and line breaks are allowed only between pairs.
    int Lo = FPos + 1 < FText.size() ? HexValue(static_cast<unsigned char>(FText[FPos + 1])) : -1;
    if (Hi < 0 || Lo < 0) {
      // The current token is still the '{', perhaps many lines up, so the line is moved to the bad
      // digit before reporting.
      FTokenLine = FSourceLine;
      Error("Invalid binary value");
    }
    Bytes += char(Hi * 16 + Lo);
    FPos += 2;
  }
  Stream->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
}

// ---------------------------------------------------------------------------
// Format detection
// ---------------------------------------------------------------------------
TStreamOriginalFormat TestStreamFormat(TStream* Stream) {
  // Only peeks: the position is put back before anything is judged, so the stream can go straight
  // to a converter.
  Int64 Pos = Stream->Position();
  char Buf[64] = {};
  Integer N = Stream->Read(Buf, sizeof Buf);
  Stream->SetPosition(Pos);
  if (N >= 4 && std::memcmp(Buf, "TPF0", 4) == 0) return sofBinary;
  if (N >= 3 && Byte(Buf[0]) == 0xFF && Buf[1] == 10 && Buf[2] == 0) return sofBinary;
  Integer I = 0;
  // Text counts as UTF-8 only if it carries the mark; the same text without one is reported as
  // plain sofText.
  bool Bom = N >= 3 && std::memcmp(Buf, "\xEF\xBB\xBF", 3) == 0;
  if (Bom) I = 3;
  while (I < N && Byte(Buf[I]) <= ' ' && Buf[I] != 0) ++I;
  String Word;
  while (I < N && IsIdentChar(Byte(Buf[I]))) Word += Buf[I++];
  if (SameIdent(Word, "object") || SameIdent(Word, "inherited") || SameIdent(Word, "inline"))
    return Bom ? sofUTF8Text : sofText;
  return sofUnknown;
}

// ---------------------------------------------------------------------------
// Binary to text
// ---------------------------------------------------------------------------
namespace {

// Characters per string piece before it continues on the next line with '+'.
constexpr size_t StringPieceLength = 64;
// Bytes per line of a binary value (two hex digits each).
constexpr size_t BinaryBytesPerLine = 32;

String Spaces(int N) { return String(size_t(N), ' '); }

// Splits UTF-8 text into pieces of at most StringPieceLength characters,
// each written as quoted runs of printable ASCII and #nnn codes (UTF-16 code
// units) for everything else.
std::vector<String> StringPieces(const String& S) {
  std::vector<String> Pieces;
  String Cur;
  bool InQuote = false;
  size_t Count = 0;
  size_t I = 0;
  // Closes an open quote, so each piece is a complete literal that can stand on its own line.
  auto EndPiece = [&] {
    if (InQuote) Cur += '\'';
    InQuote = false;
    Pieces.push_back(Cur);
    Cur.clear();
    Count = 0;
  };
  while (I < S.size()) {
    auto C = static_cast<unsigned char>(S[I]);
    int Len = C < 0x80 ? 1 : (C & 0xE0) == 0xC0 ? 2 : (C & 0xF0) == 0xE0 ? 3 : 4;
    // The shift leaves just the payload bits of the lead byte. For C3 A9, Len is 2 and the mask
    // 0x1F, so 3 is followed by 0x29: (3 << 6) | 0x29 = 233, written as #233.
    uint32_t Cp = Len == 1 ? C : C & (0x7F >> Len);
    for (int K = 1; K < Len && I + size_t(K) < S.size(); ++K) Cp = (Cp << 6) | (S[I + size_t(K)] & 0x3F);
    I += size_t(Len);
    // Tested before a character is added, so a string of exactly 64 characters stays one piece and
    // no empty piece follows it.
    if (Count == StringPieceLength) EndPiece();
    ++Count;
    if (Cp >= 0x20 && Cp < 0x7F) {
      if (!InQuote) Cur += '\'';
      InQuote = true;
      if (Cp == '\'') Cur += "''";
      else Cur += char(Cp);
      continue;
    }
    if (InQuote) Cur += '\'';
    InQuote = false;
    if (Cp >= 0x10000) {
      uint32_t V = Cp - 0x10000;
      // Both halves go into the same piece and count as one character. The parser joins surrogates
      // only within one token, so a '+' between them would lose the character.
      Cur += "#" + std::to_string(0xD800 + (V >> 10)) + "#" + std::to_string(0xDC00 + (V & 0x3FF));
    } else {
      Cur += "#" + std::to_string(Cp);
    }
  }
  // An empty string still needs a literal, or the property would have no value in the text.
  if (Pieces.empty() && Cur.empty() && !InQuote) Cur = "''";
  EndPiece();
  return Pieces;
}

// Shortest text that reads back to the same value, always with a decimal
// point so that it stays a float when converted back.
template <class F>
String FloatText(F V) {
  if (std::isnan(V)) return "NAN";
  if (std::isinf(V)) return V > 0 ? "INF" : "-INF";
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  String S(Buf, R.ptr);
  String Mant = S, Exp;
  size_t E = S.find('e');
  // Rewrites the exponent without plus sign or leading zeros: "1e+22" splits into "1" and "+22"
  // and ends as "1.0E22", and "1e-07" as "1.0E-7".
  if (E != String::npos) {
    Mant = S.substr(0, E);
    String X = S.substr(E + 1);
    bool Neg = !X.empty() && X[0] == '-';
    if (!X.empty() && (X[0] == '-' || X[0] == '+')) X.erase(0, 1);
    while (X.size() > 1 && X[0] == '0') X.erase(0, 1);
    Exp = String("E") + (Neg ? "-" : "") + X;
  }
  if (Mant.find('.') == String::npos) Mant += ".0";
  return Mant + Exp;
}

String ExtendedText(long double V) {
  auto D = static_cast<double>(V);
  if (static_cast<long double>(D) == V || std::isnan(V)) return FloatText(D);
  return FloatText(V);
}

// A float literal read straight into the type it is stored as: reading it as
// Extended first and rounding again can land on a neighbouring value. False
// when the value lies beyond the type's range.
template <class F>
bool ParseFloatAs(const String& Text, F& Out) {
  auto R = std::from_chars(Text.data(), Text.data() + Text.size(), Out);
  if (R.ec == std::errc::result_out_of_range) {
    // Below the normal range the value still exists (subnormal).
    static const locale_t CLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // Picks the function that rounds directly to F, so the value is rounded once. The fixed C
    // locale keeps the decimal point a '.' whatever locale the program has set.
    Out = std::is_same_v<F, float> ? F(strtof_l(Text.c_str(), nullptr, CLocale))
                                   : F(strtod_l(Text.c_str(), nullptr, CLocale));
  } else if (R.ec != std::errc()) {
    return false;
  }
  // A literal beyond the largest value has become infinity by now and is turned down here.
  return std::isfinite(Out);
}

// The scaled value of a plain decimal currency literal ("-12.3456"), worked
// out in integers: a long double cannot hold every 19-digit scaled value.
// False for other spellings (exponents) and for values out of range.
bool ScaledCurrency(const String& T, Int64& Out) {
  // "-12.3456" gives V = 123456 and four fraction digits, so the result is -123456. "1.5" gives V
  // = 15 with one digit, which the padding loop below raises to 15000.
  size_t I = 0;
  bool Neg = I < T.size() && T[I] == '-';
  if (Neg) ++I;
  unsigned __int128 V = 0;
  int FracDigits = -1;  // -1 before the point
  bool RoundUp = false;
  for (; I < T.size(); ++I) {
    char C = T[I];
    if (C == '.' && FracDigits < 0) {
      FracDigits = 0;
      continue;
    }
    if (C < '0' || C > '9') return false;
    if (FracDigits >= 4) {
      // The fifth fraction digit alone decides the rounding; later ones are checked to be digits
      // and dropped. "0.00005" gives 1. As V is a magnitude, halves round away from zero.
      if (FracDigits++ == 4) RoundUp = C >= '5';
      continue;
    }
    V = V * 10 + unsigned(C - '0');
    if (FracDigits >= 0) ++FracDigits;
    // A loose bound that stops long digit strings early and leaves room in 128 bits for the
    // padding by up to 10000. The exact limit is tested at the end.
    if (V > (unsigned __int128)(1) << 70) return false;
  }
  for (int K = std::max(FracDigits, 0); K < 4; ++K) V *= 10;
  if (RoundUp) ++V;
  // The negative side reaches one further, to -2^63. That magnitude does not fit in Int64, which
  // is why the negation below is done unsigned.
  const unsigned __int128 Limit = (unsigned __int128)(uint64_t(1) << 63) - (Neg ? 0 : 1);
  if (V > Limit) return false;
  Out = Neg ? Int64(uint64_t(0) - uint64_t(V)) : Int64(uint64_t(V));
  return true;
}

String CurrencyText(Int64 Scaled) {
  bool Neg = Scaled < 0;
  // Negating as unsigned also works for the smallest Int64, whose magnitude a signed value cannot
  // hold.
  uint64_t A = Neg ? uint64_t(0) - uint64_t(Scaled) : uint64_t(Scaled);
  String Frac = std::to_string(A % 10000);
  // Pads to four digits before trimming zeros: 50 gives "0050" and then 0.005, and 10000 gives
  // 1.0. One fraction digit always stays, because the parser takes a type suffix only after a
  // float.
  Frac = String(4 - Frac.size(), '0') + Frac;
  while (Frac.size() > 1 && Frac.back() == '0') Frac.pop_back();
  return String(Neg ? "-" : "") + std::to_string(A / 10000) + "." + Frac;
}

// Each Convert method consumes exactly one construct from FReader and appends its text to FOut, so
// the calls must keep the order of the stream.
class TBinaryToText {
 public:
  TBinaryToText(TStream* Input) : FReader(Input, 4096) {}

  String Convert() {
    FReader.ReadSignature();
    ConvertObject(0);
    // Moves the text out, so a converter serves for one conversion.
    return std::move(FOut);
  }

 private:
  struct TGuard {
    int& D;
    explicit TGuard(int& X) : D(X) {
      if (++D > MaxTextNesting) {
        // The destructor does not run when a constructor throws, so the count is taken back by
        // hand.
        --D;
        throw EReadError("Invalid stream format: values nest too deeply");
      }
    }
    ~TGuard() { --D; }
  };

  static bool IsInt(TValueType T) { return T == vaInt8 || T == vaInt16 || T == vaInt32 || T == vaInt64; }

  // Puts the length together from little-endian bytes, so the result does not depend on the
  // machine's own byte order.
  uint32_t ReadUInt32() {
    unsigned char B[4];
    FReader.Read(B, 4);
    return uint32_t(B[0]) | (uint32_t(B[1]) << 8) | (uint32_t(B[2]) << 16) | (uint32_t(B[3]) << 24);
  }

  // The text form carries names as (dotted) identifiers; a stream holding any
  // other name would give text that reads back as something else, or not at
  // all, so it is refused here instead.
  static bool IsTextName(const String& S) {
    if (S.empty() || !IsValidUtf8(S)) return false;
    // Start is true at the beginning of each dotted part. "A.B" passes; ".A", "A..B" and "A."
    // fail, the last because Start is still true at the end.
    bool Start = true;
    for (unsigned char C : S) {
      if (C == '.' && !Start) {
        Start = true;
        continue;
      }
      if (Start ? !IsIdentStart(C) : !IsIdentChar(C)) return false;
      Start = false;
    }
    return !Start;
  }
  // Returns its own argument so that the check fits inside an expression. When given a temporary,
  // the result must be used or copied within the same statement.
  static const String& TextName(const String& S, const char* What) {
    if (!IsTextName(S)) throw EReadError(String("Invalid stream format: ") + What + " is no identifier");
    // A name recoded to UTF-8 may outgrow the 255 bytes the text reader takes.
    if (S.size() > 255) throw EReadError(String("Invalid stream format: ") + What + " is too long");
    return S;
  }
  // Property names that the text reader would take for the end of the list.
  static const String& PropertyName(const String& S) {
    for (const char* Word : {"object", "inherited", "inline", "end"})
      if (SameIdent(S, Word)) throw EReadError("Invalid stream format: a property is named \"" + S + "\"");
    return TextName(S, "a property name");
  }

  // Reads prefix, class name and object name, then two lists in a row: the properties and the
  // child objects. Each has its own end marker, hence the two ReadListEnd calls.
  void ConvertObject(int Indent) {
    TGuard G(FDepth);
    TFilerFlags Flags;
    Integer Pos = 0;
    FReader.ReadPrefix(Flags, Pos);
    String ClassName = TextName(FReader.ReadStr(), "a class name");
    // The binary form written back could not tell so long a name from a prefix.
    if (ClassName.size() >= 0xF0) throw EReadError("Invalid stream format: the class name is too long");
    String Name = FReader.ReadStr();
    if (!Name.empty()) TextName(Name, "a component name");
    // The text reader takes positions from 0 up only, so a negative one could not be converted
    // back.
    if (Flags.Contains(ffChildPos) && Pos < 0) throw EReadError("Invalid stream format: negative child position");
    FOut += Spaces(Indent);
    FOut += Flags.Contains(ffInherited) ? "inherited " : Flags.Contains(ffInline) ? "inline " : "object ";
    if (!Name.empty()) FOut += Name + ": ";
    FOut += ClassName;
    if (Flags.Contains(ffChildPos)) FOut += " [" + std::to_string(Pos) + "]";
    FOut += "\n";
    while (!FReader.EndOfList()) ConvertProperty(Indent + 2);
    FReader.ReadListEnd();
    while (!FReader.EndOfList()) ConvertObject(Indent + 2);
    FReader.ReadListEnd();
    FOut += Spaces(Indent) + "end\n";
  }

  void ConvertProperty(int Indent) {
    FOut += Spaces(Indent) + PropertyName(FReader.ReadStr()) + " =";
    ConvertValue(Indent, true);
    FOut += "\n";
  }

  // A property's value follows its "Name =" on the same line; a list item
  // starts a line of its own, indented by Indent.
  void ConvertValue(int Indent, bool AfterEquals) {
    TGuard G(FDepth);
    const char* Sep = AfterEquals ? " " : "";
    // Looks at the tag without consuming it. Cases that call a typed Read method leave the tag to
    // that method; those that take the content apart themselves call ReadValue first.
    TValueType T = FReader.NextValue();
    switch (T) {
      case vaList:
        FReader.ReadValue();
        FOut += Sep;
        FOut += "(";
        while (!FReader.EndOfList()) {
          FOut += "\n" + Spaces(Indent + 2);
          ConvertValue(Indent + 2, false);
        }
        FReader.ReadListEnd();
        FOut += ")";
        break;
      case vaInt8: case vaInt16: case vaInt32: case vaInt64:
        FOut += Sep + std::to_string(FReader.ReadInt64());
        break;
      case vaExtended:
        FOut += Sep + ExtendedText(FReader.ReadFloat());
        break;
      case vaDouble: {
        // The suffix keeps the value a double when the text is read back
        // (INF and NAN take none: they read back as extended values).
        double D = double(FReader.ReadFloat());
        FOut += Sep + FloatText(D) + (std::isfinite(D) ? "f" : "");
        break;
      }
      case vaSingle: {
        Single V = FReader.ReadSingle();
        FOut += Sep + FloatText(V) + (std::isfinite(V) ? "s" : "");
        break;
      }
      case vaCurrency:
        FOut += Sep + CurrencyText(FReader.ReadCurrency().Value) + "c";
        break;
      case vaDate:
        FOut += Sep + FloatText(FReader.ReadDouble()) + "d";
        break;
      case vaString: case vaLString: case vaWString: case vaUTF8String:
        WriteString(FReader.ReadString(), Indent, AfterEquals);
        break;
      case vaIdent: case vaFalse: case vaTrue: case vaNil: case vaNull: {
        String Ident = FReader.ReadIdent();
        // INF and NAN read back as numbers.
        if (SameIdent(Ident, "INF") || SameIdent(Ident, "NAN") || !IsTextName(Ident) || Ident.size() > 255)
          throw EReadError("Invalid stream format: the identifier value \"" + Ident + "\" cannot be written as text");
        FOut += Sep + Ident;
        break;
      }
      case vaBinary: {
        FReader.ReadValue();
        uint32_t Len = ReadUInt32();
        FOut += Sep;
        FOut += "{";
        char Buf[BinaryBytesPerLine];
        // Writes full lines and then the rest: 70 bytes become lines of 32, 32 and 6 bytes.
        while (Len > 0) {
          uint32_t N = std::min<uint32_t>(Len, BinaryBytesPerLine);
          FReader.Read(Buf, N);
          FOut += "\n" + Spaces(Indent + 2) + BinToHex(String(Buf, N));
          Len -= N;
        }
        FOut += "}";
        break;
      }
      case vaSet: {
        FReader.ReadValue();
        FOut += Sep;
        FOut += "[";
        bool First = true;
        for (;;) {
          String Name = FReader.ReadStr();
          // An empty name ends the set; TTextToBinary writes the same marker.
          if (Name.empty()) break;
          if (!First) FOut += ", ";
          // The reader takes a set element for a plain identifier or a number.
          bool Number = Name.find_first_not_of("0123456789") == String::npos;
          // Elements are read back as single tokens, not through TokenComponentIdent, so a dotted
          // name that would do elsewhere is refused here.
          if (!Number && Name.find('.') != String::npos)
            throw EReadError("Invalid stream format: a set element is no identifier");
          FOut += Number ? Name : TextName(Name, "a set element");
          First = false;
        }
        FOut += "]";
        break;
      }
      case vaCollection:
        FReader.ReadValue();
        FOut += Sep;
        FOut += "<";
        while (!FReader.EndOfList()) {
          FOut += "\n" + Spaces(Indent + 2) + "item";
          // An integer ahead of the item's property list is its optional index, written in
          // brackets behind "item".
          if (IsInt(FReader.NextValue())) FOut += " [" + std::to_string(FReader.ReadInt64()) + "]";
          FOut += "\n";
          FReader.ReadListBegin();
          while (!FReader.EndOfList()) ConvertProperty(Indent + 4);
          FReader.ReadListEnd();
          FOut += Spaces(Indent + 2) + "end";
        }
        FReader.ReadListEnd();
        FOut += ">";
        break;
      default:
        FReader.ReadValue();  // raises for a tag it does not know
        InvalidPropertyValue();
    }
  }

  void WriteString(const String& S, int Indent, bool AfterEquals) {
    std::vector<String> Pieces = StringPieces(S);
    if (Pieces.size() == 1) {
      FOut += (AfterEquals ? " " : "") + Pieces[0];
      return;
    }
    int PieceIndent = AfterEquals ? Indent + 2 : Indent;
    for (size_t I = 0; I < Pieces.size(); ++I) {
      // After "Name =" every piece gets a line of its own. In a list the first piece stays on the
      // line ConvertValue has already begun and indented.
      if (I > 0 || AfterEquals) FOut += "\n" + Spaces(PieceIndent);
      FOut += Pieces[I];
      if (I + 1 < Pieces.size()) FOut += " +";
    }
  }

  TReader FReader;
  String FOut;
  int FDepth = 0;
};

// ---------------------------------------------------------------------------
// Text to binary
// ---------------------------------------------------------------------------
class TTextToBinary {
 public:
  TTextToBinary(TStream* Input, TStream* Output) : FParser(Input), FWriter(Output, 4096) {}

  void Convert() {
    FWriter.WriteSignature();
    ConvertObject();
    FWriter.FlushBuffer();
  }

 private:
  struct TGuard {
    TTextToBinary& T;
    explicit TGuard(TTextToBinary& X) : T(X) {
      // Reports through the parser, so the message carries the line number.
      if (++T.FDepth > MaxTextNesting) T.FParser.Error("Values nest too deeply");
    }
    ~TGuard() { --T.FDepth; }
  };

  void ConvertObject() {
    TGuard G(*this);
    bool Inherited = FParser.TokenSymbolIs("INHERITED");
    bool Inline = FParser.TokenSymbolIs("INLINE");
    if (!Inherited && !Inline) FParser.CheckTokenSymbol("OBJECT");
    FParser.NextToken();
    ConvertHeader(Inherited, Inline);
    // A property list has no closing word in the text: it ends at END or at the keyword that opens
    // a child. These four words therefore cannot be property names, and TBinaryToText refuses
    // them.
    while (!FParser.TokenSymbolIs("END") && !FParser.TokenSymbolIs("OBJECT") &&
           !FParser.TokenSymbolIs("INHERITED") && !FParser.TokenSymbolIs("INLINE"))
      ConvertProperty();
    FWriter.WriteListEnd();
    while (!FParser.TokenSymbolIs("END")) ConvertObject();
    FWriter.WriteListEnd();
    // Steps past END. For the outermost object this makes whatever follows the current token, and
    // the parser's destructor moves the input back to its start unless the text was recoded.
    FParser.NextToken();
  }

  void ConvertHeader(bool Inherited, bool Inline) {
    String ClassName = FParser.TokenComponentIdent();
    String ObjectName;
    FParser.NextToken();
    if (FParser.Token() == ':') {
      FParser.NextToken();
      // In "Button1: TButton" the first name looks like a class until the colon shows up, so it is
      // moved over to the object name. Without a colon the object stays unnamed.
      ObjectName = ClassName;
      ClassName = FParser.TokenComponentIdent();
      FParser.NextToken();
    }
    TFilerFlags Flags;
    Integer Position = 0;
    if (Inherited) Flags.Include(ffInherited);
    if (Inline) Flags.Include(ffInline);
    if (FParser.Token() == '[') {
      FParser.NextToken();
      FParser.CheckToken(toInteger);
      if (FParser.TokenInt() < 0 || FParser.TokenInt() > MaxInt) FParser.Error("Invalid child position");
      Position = Integer(FParser.TokenInt());
      FParser.NextToken();
      FParser.CheckToken(']');
      FParser.NextToken();
      Flags.Include(ffChildPos);
    }
    // A class name's length byte comes first after the optional prefix, whose
    // marker is any byte from $F0 up: a longer class name would read as one.
    if (ClassName.size() >= 0xF0 || ObjectName.size() > 255) FParser.Error("Name too long");
    FWriter.WritePrefix(Flags, Position);
    FWriter.WriteStr(ClassName);
    FWriter.WriteStr(ObjectName);
  }

  void ConvertProperty() {
    String Name = FParser.TokenComponentIdent();
    if (Name.size() > 255) FParser.Error("Name too long");
    FParser.NextToken();
    FParser.CheckToken('=');
    FParser.NextToken();
    FWriter.WriteStr(Name);
    ConvertValue();
  }

  void ConvertValue() {
    TGuard G(*this);
    switch (FParser.Token()) {
      case toString: case toWString: {
        String S = FParser.TokenString();
        // Joins pieces linked by '+' into one value. The loop ends with the following token
        // already loaded, so this case returns instead of reaching the NextToken at the bottom.
        while (FParser.NextToken() == '+') {
          FParser.NextToken();
          if (FParser.Token() != toWString) FParser.CheckToken(toString);
          S += FParser.TokenString();
        }
        FWriter.WriteString(S);
        return;
      }
      case toInteger:
        FWriter.WriteInteger(FParser.TokenInt());
        break;
      case toFloat: {
        const long double V = FParser.TokenFloat();
        const char T = FParser.FloatType();
        // A literal beyond the range of its type would turn into infinity.
        float AsSingle = 0;
        double AsDouble = 0;
        if ((T == 's' && !ParseFloatAs(FParser.TokenString(), AsSingle)) ||
            ((T == 'd' || T == 't' || T == 'f') && !ParseFloatAs(FParser.TokenString(), AsDouble)))
          FParser.Error("Invalid floating point value " + FParser.TokenString());
        switch (T) {
          case 's': FWriter.WriteSingle(AsSingle); break;
          case 'c': {
            Int64 Scaled;
            // Spellings with an exponent come through the long double instead: 1.5E3c gives
            // 15000000.
            if (!ScaledCurrency(FParser.TokenString(), Scaled)) {
              long double R = roundl(V * 10000);
              // The upper bound is exclusive because 2^63 itself does not fit in Int64. Converting
              // a value outside the range would be undefined, so the test comes before the cast.
              if (!(R >= -9223372036854775808.0L && R < 9223372036854775808.0L))
                FParser.Error("Invalid currency value " + FParser.TokenString());
              Scaled = Int64(R);
            }
            FWriter.WriteCurrency(Currency::FromScaled(Scaled));
            break;
          }
          case 'd': FWriter.WriteDate(TDateTime(AsDouble)); break;
          case 't': case 'f': FWriter.WriteDouble(AsDouble); break;
          default: FWriter.WriteFloat(V); break;
        }
        break;
      }
      case '[':
        FParser.NextToken();
        FWriter.WriteValue(vaSet);
        if (FParser.Token() != ']') {
          for (;;) {
            // Numbers are allowed as elements and stored by their literal text, matching what the
            // other direction writes.
            if (FParser.Token() != toInteger) FParser.CheckToken(toSymbol);
            if (FParser.TokenString().size() > 255) FParser.Error("Name too long");
            FWriter.WriteStr(FParser.TokenString());
            if (FParser.NextToken() == ']') break;
            FParser.CheckToken(',');
            FParser.NextToken();
          }
        }
        FWriter.WriteStr(String());
        break;
      case '(':
        FParser.NextToken();
        // The list and its end marker frame the values, which follow each other without
        // separators, each stored with its own tag.
        FWriter.WriteListBegin();
        ++FListDepth;
        while (FParser.Token() != ')') ConvertValue();
        --FListDepth;
        FWriter.WriteListEnd();
        break;
      case '{': {
        TMemoryStream Data;
        FParser.HexToBinary(&Data);
        FWriter.WriteBinary([&](TStream* S) { S->CopyFrom(&Data, 0); });
        break;
      }
      case '<': {
        // Item properties are values of their own, not list elements.
        const int OuterListDepth = FListDepth;
        // Null is barred directly inside a list, but a property of a collection item may hold it
        // even if the collection itself stands in a list. The outer depth is put back afterwards.
        FListDepth = 0;
        FParser.NextToken();
        FWriter.WriteValue(vaCollection);
        while (FParser.Token() != '>') {
          FParser.CheckTokenSymbol("item");
          FParser.NextToken();
          if (FParser.Token() == '[') {
            FParser.NextToken();
            FParser.CheckToken(toInteger);
            FWriter.WriteInteger(FParser.TokenInt());
            FParser.NextToken();
            FParser.CheckToken(']');
            FParser.NextToken();
          }
          FWriter.WriteListBegin();
          while (!FParser.TokenSymbolIs("end")) ConvertProperty();
          FWriter.WriteListEnd();
          FParser.NextToken();
        }
        FWriter.WriteListEnd();
        FListDepth = OuterListDepth;
        break;
      }
      case toSymbol: {
        String Ident = FParser.TokenComponentIdent();
        if (SameIdent(Ident, "INF") || SameIdent(Ident, "NAN")) {
          FWriter.WriteFloat(SameIdent(Ident, "INF") ? HUGE_VALL : std::nanl(""));
        } else {
          if (Ident.size() > 255) FParser.Error("Name too long");
          // Null is written as the byte that ends a list, so a list cannot
          // hold it: the rest of the stream would be misread.
          if (FListDepth > 0 && SameIdent(Ident, "Null")) FParser.Error("Null cannot stand in a list");
          FWriter.WriteIdent(Ident);
        }
        break;
      }
      case '-': {
        // "-INF"
        FParser.NextToken();
        // The tokenizer has already joined a minus to a following digit, so a lone one can only
        // introduce INF here.
        if (!FParser.TokenSymbolIs("INF")) FParser.Error("Invalid property value");
        FWriter.WriteFloat(-HUGE_VALL);
        break;
      }
      default:
        FParser.Error("Invalid property value");
    }
    // Steps past the last token of the value: a number, a closing bracket, or the '{' whose
    // content HexToBinary has already used up.
    FParser.NextToken();
  }

  TParser FParser;
  TWriter FWriter;
  int FDepth = 0;
  // Counts the parenthesised lists open around the current value, starting anew inside each
  // collection.
  int FListDepth = 0;
};

}  // namespace

void ObjectBinaryToText(TStream* Input, TStream* Output) {
  String Text;
  {
    TBinaryToText Converter(Input);
    // The whole text is built before Output is touched, so input that fails to convert leaves
    // Output unwritten. The reader is gone by then as well.
    Text = Converter.Convert();
  }
  Output->WriteBuffer(Text.data(), Int64(Text.size()));
}

void ObjectTextToBinary(TStream* Input, TStream* Output) {
  TTextToBinary Converter(Input, Output);
  Converter.Convert();
}

void ObjectResourceToText(TStream* Input, TStream* Output) {
  // Moves past the resource header, so the conversion starts at the signature.
  Input->ReadResHeader();
  ObjectBinaryToText(Input, Output);
}

void ObjectTextToResource(TStream* Input, TStream* Output) {
  // The header goes in front of the data but needs the class name from inside it, so the binary
  // form is built in memory first and its beginning read back.
  TMemoryStream Binary;
  ObjectTextToBinary(Input, &Binary);
  String ClassName;
  {
    Binary.SetPosition(0);
    TReader Reader(&Binary, 256);
    Reader.ReadSignature();
    TFilerFlags Flags;
    Integer Pos = 0;
    Reader.ReadPrefix(Flags, Pos);
    ClassName = Reader.ReadStr();
  }
  Int64 Fixup = 0;
  // The size of the data is not passed here; Fixup carries what FixupResourceHeader needs to
  // complete the header once the data has been written.
  Output->WriteResourceHeader(ClassName, Fixup);
  // A count of 0 copies the whole source from its start, so it does not matter where the reader
  // left Binary.
  Output->CopyFrom(&Binary, 0);
  Output->FixupResourceHeader(Fixup);
}

}  // namespace vcl
