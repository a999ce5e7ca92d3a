/*
 * Turns a script's text into tokens, each with a text, a kind and a start offset. FCurrent, a
 * pointer into FSource, is the scanning state: SetSource stores the text and rewinds it, SetPos
 * moves it, and Scan skips blanks and comments from there, picks a branch by the first character
 * and leaves it past the token. Words get their kind from a keyword hash table built at compile
 * time, symbols from TokenTyp, which can also classify a token text on its own. The forward scan
 * carries no end pointer and relies on the zero that ends FSource.
 */
#include "KxInterpreterParser.h"

#include <cstring>
#include <array>

#include "KxInterpreter.h"
#include "SysUtils.h"

namespace kx {

namespace {

inline bool IsAlpha(unsigned char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
inline bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }
inline bool IsIdentStart(unsigned char C) { return IsAlpha(C) || C == '_'; }
inline bool IsIdentChar(unsigned char C) { return IsAlpha(C) || IsDigit(C) || C == '_'; }
inline bool IsHexDigit(unsigned char C) {
  return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}
inline char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? char(C + 32) : C; }

// ---------------------------------------------------------------------------
// Keywords: a perfect hash over the first three and the last character and
// the length. The character weights were searched so that every keyword gets
// a slot of its own; a hit is confirmed by comparing the text.
// ---------------------------------------------------------------------------
struct TKeyword {
  const char* Text;
  TTokenKind Kind;
};

// The texts must be lower case, since KeywordKind lowers only the script's side before comparing.
// A new entry also changes the 52 here and in both loops below, and may need other weights in T1
// if the static_assert then finds a collision.
constexpr TKeyword Keywords[52] = {
    {"true", ttTrue},       {"false", ttFalse},         {"or", ttOr},
    {"and", ttAnd},         {"not", ttNot},             {"div", ttIntDiv},
    {"mod", ttMod},         {"begin", ttBegin},         {"end", ttEnd},
    {"if", ttIf},           {"then", ttThen},           {"else", ttElse},
    {"while", ttWhile},     {"do", ttDo},               {"repeat", ttRepeat},
    {"until", ttUntil},     {"procedure", ttProcedure}, {"function", ttFunction},
    {"for", ttFor},         {"to", ttTo},               {"break", ttBreak},
    {"continue", ttContinue}, {"var", ttVar},           {"try", ttTry},
    {"finally", ttFinally}, {"except", ttExcept},       {"on", ttOn},
    {"raise", ttRaise},     {"external", ttExternal},   {"unit", ttUnit},
    {"uses", ttUses},       {"const", ttConst},         {"public", ttPublic},
    {"private", ttPrivate}, {"protected", ttProtected}, {"published", ttPublished},
    {"property", ttProperty}, {"class", ttClass},       {"type", ttType},
    {"interface", ttInterface}, {"implementation", ttImplementation}, {"exit", ttExit},
    {"array", ttArray},     {"of", ttOf},               {"case", ttCase},
    {"program", ttProgram}, {"in", ttIn},               {"record", ttRecord},
    {"downto", ttDownTo},   {"shl", ttShl},             {"shr", ttShr},
    {"xor", ttXor},
};

constexpr std::array<Byte, 32> T1 = {118, 38, 24, 4, 113, 164, 251, 191, 142, 120, 80,
                                     3,   70, 152, 114, 231, 161, 64, 25, 248, 181, 219,
                                     122, 214, 228, 3, 221, 30, 144, 163, 5,  29};

// The mask keeps every byte inside the table and gives both cases of a letter the same weight,
// because 'A' lies exactly 32 below 'a'.
constexpr unsigned Weight(char C) { return T1[unsigned(Byte(C) - Byte('a')) & 31]; }

// Len must be at least 1, as the last character is read unchecked. In short words a character
// counts twice: "or" gives 2 + 114 + 64 + 64 = 244, and "end" gives 3 + 113 + 152 + 4 + 4 = 276,
// which the mask turns into 20.
constexpr unsigned KeywordHash(const char* S, size_t Len) {
  unsigned H = unsigned(Len);
  for (size_t I = 0; I < 3 && I < Len; ++I) H += Weight(S[I]);
  H += Weight(S[Len - 1]);
  return H & 255;
}

constexpr size_t ConstLen(const char* S) {
  size_t N = 0;
  while (S[N]) ++N;
  return N;
}

constexpr std::array<int8_t, 256> BuildT2() {
  std::array<int8_t, 256> T{};
  // -1 marks a free slot; zero would not do, being the index of "true".
  for (auto& E : T) E = -1;
  for (int I = 0; I < 52; ++I) T[KeywordHash(Keywords[I].Text, ConstLen(Keywords[I].Text))] = int8_t(I);
  return T;
}

constexpr std::array<int8_t, 256> T2 = BuildT2();

// When two keywords share a slot, BuildT2 lets the later one overwrite the earlier, which then no
// longer finds its own index here, and the build fails.
constexpr bool HashIsPerfect() {
  for (int I = 0; I < 52; ++I)
    if (T2[KeywordHash(Keywords[I].Text, ConstLen(Keywords[I].Text))] != I) return false;
  return true;
}
static_assert(HashIsPerfect(), "keyword hash collides");

}  // namespace

TTokenKind KeywordKind(const char* Text, size_t Len) {
  // The shortest keywords have 2 letters and the longest, "implementation", has 14. The lower
  // bound also keeps KeywordHash from reading before the text.
  if (Len < 2 || Len > 14) return ttUnknown;
  int Index = T2[KeywordHash(Text, Len)];
  if (Index < 0) return ttUnknown;
  const char* K = Keywords[Index].Text;
  for (size_t I = 0; I < Len; ++I)
    if (!K[I] || LowerAscii(Text[I]) != K[I]) return ttUnknown;
  // The loop proved only that Text is a prefix of K, so K must end here too.
  return K[Len] ? ttUnknown : Keywords[Index].Kind;
}

// ---------------------------------------------------------------------------
// TKxInterpreterParser
// ---------------------------------------------------------------------------
void TKxInterpreterParser::SetSource(const String& Value) {
  FSource = Value;
  // An embedded zero ends the source like the terminating one.
  FLength = Integer(std::strlen(FSource.c_str()));
  // Assigning FSource may move its characters, so FCurrent must be set anew before it is read.
  Init();
}

void TKxInterpreterParser::SetPos(Integer Value) {
  if (Value < 0) Value = 0;
  // FLength itself is allowed: it is the offset of the closing zero, where Scan answers ttEmpty.
  if (Value > FLength) Value = FLength;
  FCurrent = FSource.c_str() + Value;
}

// Leaves FCurrent on the first character that is neither blank nor comment. Inside the switch,
// continue starts another round of the outer loop, so blanks and comments may follow each other in
// any mix.
void TKxInterpreterParser::SkipBlanks() {
  const char* Base = FSource.c_str();
  for (;;) {
    switch (*FCurrent) {
      case ' ':
      case '\t':
      case '\r':
      case '\n':
        ++FCurrent;
        continue;
      case '/':
        // A single slash is the division operator and is left for Scan.
        if (FCurrent[1] != '/') return;
        while (*FCurrent && *FCurrent != '\r' && *FCurrent != '\n') ++FCurrent;
        continue;
      case '{': {
        const char* Open = FCurrent;
        ++FCurrent;
        while (*FCurrent && *FCurrent != '}') ++FCurrent;
        if (!*FCurrent) {
          // The loop has run to the end of the source; going back makes both the position and the
          // reported offset point at the brace that was never closed.
          FCurrent = Open;
          KxInterpreterError(101, Integer(Open - Base));
        }
        ++FCurrent;
        continue;
      }
      case '(': {
        if (FCurrent[1] != '*') return;
        const char* Open = FCurrent;
        // Stepping over both characters keeps the opening star from serving as the closing one, so
        // "(*)" does not count as a complete comment.
        FCurrent += 2;
        while (*FCurrent && !(FCurrent[0] == '*' && FCurrent[1] == ')')) ++FCurrent;
        if (!*FCurrent) {
          FCurrent = Open;
          KxInterpreterError(101, Integer(Open - Base));
        }
        FCurrent += 2;
        continue;
      }
      case '}':
        KxInterpreterError(101, Integer(FCurrent - Base));
      case '*':
        // A closing mark with no comment open is an error, while a star alone is the
        // multiplication sign.
        if (FCurrent[1] == ')') KxInterpreterError(101, Integer(FCurrent - Base));
        return;
      default:
        return;
    }
  }
}

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Past the blanks and comments at P (an unclosed comment stays where it
// opens: the scanner reports it when it gets there).
const char* BlanksAhead(const char* P) {
  for (;;) {
    if (IsBlank(*P)) {
      ++P;
    } else if (P[0] == '/' && P[1] == '/') {
      while (*P && *P != '\r' && *P != '\n') ++P;
    } else if (*P == '{') {
      const char* Close = std::strchr(P, '}');
      if (!Close) return P;
      P = Close + 1;
    } else if (P[0] == '(' && P[1] == '*') {
      const char* Close = std::strstr(P + 2, "*)");
      if (!Close) return P;
      P = Close + 2;
    } else {
      return P;
    }
  }
}

// Where a // comment starts on the line [L, End), or null.
const char* LineCommentIn(const char* L, const char* End) {
  // Walks from the line's start instead of searching for the slashes, so that those inside a
  // string or a comment are passed over: in "s := 'a//b'; // c" the second pair is found. A
  // doubled quote needs no case of its own, as it reads as one string ending and the next
  // beginning.
  while (L < End) {
    if (*L == '\'') {
      const void* Q = std::memchr(L + 1, '\'', size_t(End - L - 1));
      if (!Q) return nullptr;
      L = static_cast<const char*>(Q) + 1;
    } else if (*L == '{') {
      const void* Q = std::memchr(L + 1, '}', size_t(End - L - 1));
      if (!Q) return nullptr;
      L = static_cast<const char*>(Q) + 1;
    } else if (L[0] == '(' && L + 1 < End && L[1] == '*') {
      const char* Q = L + 2;
      while (Q + 1 < End && !(Q[0] == '*' && Q[1] == ')')) ++Q;
      if (Q + 1 >= End) return nullptr;
      L = Q + 2;
    } else if (L[0] == '/' && L + 1 < End && L[1] == '/') {
      return L;
    } else {
      ++L;
    }
  }
  return nullptr;
}

// Back over the blanks and comments that end at Q (no further than Base).
const char* BlanksBehind(const char* Base, const char* Q) {
  for (;;) {
    if (Q > Base && IsBlank(Q[-1])) {
      --Q;
      if (*Q == '\n' || *Q == '\r') {
        // The line before may end in a // comment.
        const char* L = Q;
        while (L > Base && L[-1] != '\n' && L[-1] != '\r') --L;
        // The text of such a comment would otherwise look like code before the sign. With "a // b"
        // on the line above, Q moves to the slashes, and the next rounds take it back to just
        // after "a".
        if (const char* C = LineCommentIn(L, Q)) Q = C;
      }
    } else if (Q > Base && Q[-1] == '}') {
      const char* O = Q - 1;
      while (O > Base && *O != '{') --O;
      if (*O != '{') return Q;
      Q = O;
    } else if (Q - Base >= 4 && Q[-1] == ')' && Q[-2] == '*') {
      const char* O = Q - 3;
      while (O > Base && !(O[0] == '(' && O[1] == '*')) --O;
      if (!(O[0] == '(' && O[1] == '*')) return Q;
      Q = O;
    } else {
      return Q;
    }
  }
}

}  // namespace

// P is at a minus sign: where the digits start when "-9223372036854775808"
// (blanks and comments allowed after the sign) starts there, in a place
// where the minus can only be a sign (no operand ends before it, comments
// looked through); null otherwise.
const char* TKxInterpreterParser::UnaryMinusOfInt64Min(const char* P) const {
  static const char Digits[] = "9223372036854775808";
  const size_t N = sizeof(Digits) - 1;
  const char* D = BlanksAhead(P + 1);
  if (std::strncmp(D, Digits, N) != 0) return nullptr;
  // A point after the digits makes a real number, two of them a range.
  const char After = D[N];
  // A letter, digit or underscore here means a longer number, an exponent or a word, so the digits
  // are not exactly this value.
  if (IsIdentChar(Byte(After)) || (After == '.' && D[N + 1] != '.')) return nullptr;
  const char* Base = FSource.c_str();
  const char* Q = BlanksBehind(Base, P);
  if (Q == Base) return D;
  const unsigned char Last = Byte(Q[-1]);
  // These characters can end an operand, which makes the minus a subtraction, as in "f(x) -
  // 9223372036854775808".
  if (Last == ')' || Last == ']' || Last == '\'' || Last == '}') return nullptr;
  // Other characters, such as an opening bracket, a comma or an operator sign, cannot end an
  // operand, so the minus is a sign.
  if (!IsIdentChar(Last)) return D;
  // A word before the sign: only a keyword (not, and, :=-less forms) leaves
  // the sign unary.
  const char* W = Q;
  while (W > Base && IsIdentChar(Byte(W[-1]))) --W;
  // The word is a number or the tail of one, as in "1 - 9223372036854775808", so the minus
  // subtracts.
  if (IsDigit(Byte(*W))) return nullptr;
  return KeywordKind(W, size_t(Q - W)) != ttUnknown ? D : nullptr;
}

// Start is the offset after any skipped blanks. P runs ahead while FCurrent stays on the token's
// first character, so the token text can be cut out between the two; FCurrent moves on only at the
// end.
TTokenKind TKxInterpreterParser::Scan(String& Text, Integer& Start) {
  SkipBlanks();
  const char* Base = FSource.c_str();
  const char* P = FCurrent;
  Start = Integer(P - Base);
  unsigned char C = Byte(*P);
  TTokenKind Kind;
  if (IsIdentStart(C)) {
    while (IsIdentChar(Byte(*P))) ++P;
    Text.assign(FCurrent, P);
    Kind = KeywordKind(FCurrent, size_t(P - FCurrent));
    // KeywordKind answers ttUnknown for a word that is no keyword, and that makes it an
    // identifier.
    if (Kind == ttUnknown) Kind = ttIdentifier;
  } else if (const char* MinDigits = C == '-' ? UnaryMinusOfInt64Min(P) : nullptr; MinDigits || IsDigit(C)) {
    // The lowest Int64 has no positive twin: a minus sign in front of it
    // where no operand ends is read with the digits as one literal.
    if (MinDigits) P = MinDigits;
    int Dots = 0;
    // A point belongs to the number unless another follows, so "1..5" is read as "1", ".." and
    // "5". A text like "1.5.2" is taken whole and then becomes ttUnknown through its two points.
    while (IsDigit(Byte(*P)) || (*P == '.' && P[1] != '.')) {
      if (*P == '.') ++Dots;
      ++P;
    }
    // An exponent: E or e, an optional sign, digits.
    bool Exponent = false;
    if (*P == 'e' || *P == 'E') {
      const char* E = P + 1;
      if (*E == '+' || *E == '-') ++E;
      // Without a digit the exponent is not taken: "2e" gives the integer "2", and "e" starts the
      // next token.
      if (IsDigit(Byte(*E))) {
        while (IsDigit(Byte(*E))) ++E;
        P = E;
        Exponent = true;
      }
    }
    // Blanks or comments between sign and digits are dropped from Text, though Start still points
    // at the sign. The kind has to come from here, since TokenTyp does not take a text with a
    // leading minus for a number.
    if (MinDigits)
      Text = "-" + String(MinDigits, P);
    else
      Text.assign(FCurrent, P);
    Kind = Dots > 1 ? ttUnknown : Dots == 1 || Exponent ? ttFloat : ttInteger;
  } else if (C == '$' && IsHexDigit(Byte(P[1]))) {
    ++P;
    while (IsHexDigit(Byte(*P))) ++P;
    Text.assign(FCurrent, P);
    Kind = ttInteger;
  } else if (C == '\'') {
    // Text keeps the outer quotes but holds a doubled inner quote once: 'it''s' in the source
    // becomes 'it's'.
    Text.assign(1, '\'');
    ++P;
    // Stays so until the closing quote is seen, which is how an unterminated string is told apart.
    Kind = ttUnknown;
    for (;;) {
      char Ch = *P;
      if (!Ch) break;  // unterminated: the scan stays at the end
      // A string cannot run over a line break; the break is consumed and kept in Text, and the
      // kind remains ttUnknown.
      if (Ch == '\r' || Ch == '\n') {
        Text.push_back(Ch);
        ++P;
        break;
      }
      ++P;
      if (Ch == '\'') {
        if (*P == '\'') {
          Text.push_back('\'');
          ++P;
          continue;
        }
        Text.push_back('\'');
        Kind = ttString;
        break;
      }
      Text.push_back(Ch);
    }
  } else if (C == '#' && IsDigit(Byte(P[1]))) {
    ++P;
    const char* Digits = P;
    while (IsDigit(Byte(*P))) ++P;
    Integer Code = StrToInt(String(Digits, P));
    // The character is wrapped in quotes so that it looks like any other string token: #65 gives
    // 'A'. Only the low 8 bits of the code count, so #321 gives 'A' as well, since 321 - 256 = 65.
    Text.assign(1, '\'');
    Text.push_back(char(Byte(unsigned(Code) & 255)));
    Text.push_back('\'');
    Kind = ttString;
  } else if (C == 0) {
    // P stays on the zero, so further calls keep returning ttEmpty.
    Text.clear();
    Kind = ttEmpty;
  } else if ((C == '.' && P[1] == '.') || (C == '>' && P[1] == '=') || (C == '<' && P[1] == '=') ||
             (C == '<' && P[1] == '>')) {
    // These pairs are tested before single characters, or "<=" would fall apart into two tokens.
    // ":=" is not among them and arrives as ttColon followed by ttEqu.
    P += 2;
    Text.assign(FCurrent, P);
    Kind = TokenTyp(Text);
  } else {
    ++P;
    Text.assign(1, char(C));
    Kind = TokenTyp(Text);
  }
  FCurrent = P;
  return Kind;
}

String TKxInterpreterParser::Token() {
  String Text;
  Integer Start;
  Scan(Text, Start);
  return Text;
}

// ---------------------------------------------------------------------------
// Classification
// ---------------------------------------------------------------------------
TTokenKind TokenTyp(const String& Token) {
  size_t L = Token.size();
  if (L == 0) return ttEmpty;
  const char* S = Token.c_str();
  if (L == 1) {
    switch (S[0]) {
      case '(': return ttLB;
      case ')': return ttRB;
      case '*': return ttMul;
      case '+': return ttPlus;
      case ',': return ttCol;
      case '-': return ttMinus;
      case '.': return ttPoint;
      case '/': return ttDiv;
      case ':': return ttColon;
      case ';': return ttSemicolon;
      case '<': return ttLess;
      case '=': return ttEqu;
      case '>': return ttGreater;
      case '[': return ttLS;
      case ']': return ttRS;
      case '"': return ttDoubleQuote;
      default:
        if (IsDigit(Byte(S[0]))) return ttInteger;
        break;
    }
  } else {
    if (S[0] == '$') {
      size_t I = 1;
      while (I < L && IsHexDigit(Byte(S[I]))) ++I;
      // A lone "$" has length 1 and never gets here, so at least one hex digit has been seen.
      if (I == L) return ttInteger;
    }
    if (S[0] == '.' && S[1] == '.') return ttDoublePoint;
    if (L == 2) {
      if (S[0] == '<' && S[1] == '=') return ttEquLess;
      if (S[0] == '<' && S[1] == '>') return ttNotEqu;
      if (S[0] == '>' && S[1] == '=') return ttEquGreater;
    }
  }
  // Digits with at most one point, then perhaps an exponent.
  {
    int Dots = 0;
    size_t I = 0;
    for (; I < L; ++I) {
      if (S[I] == '.') {
        if (++Dots > 1) break;
      } else if (!IsDigit(Byte(S[I]))) {
        break;
      }
    }
    bool Exponent = false;
    if (I < L && Dots <= 1 && (S[I] == 'e' || S[I] == 'E')) {
      size_t J = I + 1;
      if (J < L && (S[J] == '+' || S[J] == '-')) ++J;
      size_t Digits = J;
      while (J < L && IsDigit(Byte(S[J]))) ++J;
      // The exponent counts only if its digits reach the end of the text: "1e5" is a float, "1e+"
      // is not.
      if (J == L && J > Digits) {
        I = L;
        Exponent = true;
      }
    }
    // The first character must be a digit, so ".5" is not taken as a number.
    if (I == L && IsDigit(Byte(S[0]))) return Dots || Exponent ? ttFloat : ttInteger;
  }
  if (L >= 2 && S[0] == '\'' && S[L - 1] == '\'') return ttString;
  // Keywords come before the identifier test, which their letters would also pass.
  TTokenKind K = KeywordKind(S, L);
  if (K != ttUnknown) return K;
  if (IsIdentStart(Byte(S[0]))) {
    size_t I = 1;
    while (I < L && IsIdentChar(Byte(S[I]))) ++I;
    if (I == L) return ttIdentifier;
  }
  return ttUnknown;
}

// A higher level binds tighter. The levels are not those of standard Pascal: "and" (5) stands
// between multiplication and addition, "xor" shares level 3 with the comparisons, and "<=" and
// ">=" (2) are looser than "<", ">" and "=" (3).
TPriorLevel Prior(TTokenKind TTyp) {
  switch (TTyp) {
    case ttNot:
      return 8;
    case ttMul:
    case ttDiv:
    case ttIntDiv:
    case ttMod:
    case ttShl:
    case ttShr:
      return 6;
    case ttAnd:
      return 5;
    case ttPlus:
    case ttMinus:
    case ttOr:
      return 4;
    case ttEqu:
    case ttGreater:
    case ttLess:
    case ttNotEqu:
    case ttXor:
      return 3;
    case ttEquGreater:
    case ttEquLess:
      return 2;
    default:
      return 0;
  }
}

String TypToken(TTokenKind) { return "?? not implemented !!"; }

}  // namespace kx
