/*
 * Turns raw text into pieces: plain functions cut lines into fields, trim blanks and test or
 * convert literals, while a consuming tokenizer eats expressions from the front of a caller's
 * buffer. ScanToken decides where a token ends, GetToken shifts the remaining text to the start of
 * the buffer, and GetParenthesis, GetVarReference and ValidVarReference loop over GetToken while
 * tracking bracket depth. An empty token tells those loops that the text has run out. The one
 * piece of state kept between calls is the atomic TokenCount; the reading position lives in the
 * caller's buffer itself.
 */
#include "KxCsvParse.h"

#include <atomic>
#include <cstring>

#include "SysUtils.h"

namespace kx {

namespace {

// Shared by all callers in the process; being atomic, it loses no increments when several threads
// tokenize at once.
std::atomic<Integer> TokenCount{0};

bool IsBlank(Char C) { return C == ' ' || C == '\t'; }
bool IsDigit(Char C) { return C >= '0' && C <= '9'; }
bool IsLetter(Char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

Integer HexDigitValue(Char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// SameText ignores case, so the keyword checks built on this accept "and" as well as "AND".
bool InList(const char* Text, std::initializer_list<const char*> Words) {
  for (const char* W : Words)
    if (SameText(Text, W)) return true;
  return false;
}

[[noreturn]] void TokenTooLong(const char* Start) {
  // Quotes at most the first 40 characters of the offending text in the message.
  throw EQuillException(Format(RsETokenTooLong, {KxMaxTokenLength, Copy(Start, 1, 40)}));
}

// Appends Text to a token buffer holding Len characters.
void AppendToken(char* Buffer, size_t& Len, const char* Text, size_t Count) {
  // Tested before the copy, so the buffer never receives more than KxMaxTokenLength characters
  // plus the terminator.
  if (Len + Count > size_t(KxMaxTokenLength)) TokenTooLong(Buffer);
  std::memcpy(Buffer + Len, Text, Count);
  Len += Count;
  Buffer[Len] = 0;
}

// The token at the start of Source; End receives where the rest begins.
void ScanToken(const char* Source, char* Token, const char*& End) {
  const char* P = Source;
  while (IsBlank(*P)) ++P;
  const char* Start = P;
  size_t Len = 0;
  bool InQuote = false;
  Token[0] = 0;
  while (*P) {
    Char C = *P;
    // Inside quotes, blanks and end characters are ordinary text; an unclosed quote therefore runs
    // to the end of Source.
    if (!InQuote && IsBlank(C)) break;
    if (!InQuote && EndChar(C)) {
      // An end character is a token of its own only when nothing precedes it. Otherwise it stays
      // unread for the next call: "a<=5" gives "a", then "<=", then "5".
      if (Len == 0) {
        AppendToken(Token, Len, P, 1);
        ++P;
        // Joins "<>", "<=" and ">=" into one token. P has already moved on, so *P is the following
        // character, or the terminator, which matches none of them.
        if ((C == '<' && (*P == '>' || *P == '=')) || (C == '>' && *P == '=')) {
          AppendToken(Token, Len, P, 1);
          ++P;
        }
      }
      break;
    }
    // The quote characters stay in the token, which lets ValidStringLiteral recognise it later.
    if (C == '"') InQuote = !InQuote;
    if (Len >= size_t(KxMaxTokenLength)) TokenTooLong(Start);
    Token[Len++] = C;
    Token[Len] = 0;
    ++P;
  }
  End = P;
}

}  // namespace

// ---------------------------------------------------------------------------
// Splitting and trimming
// ---------------------------------------------------------------------------
Integer StrSplit(const String& Text, Char SplitChar, Char QuoteChar, std::vector<String>& OutStrings,
                 Integer MaxSplit) {
  for (String& S : OutStrings) S.clear();
  if (OutStrings.empty()) return -1;
  // Keeps Index within the vector; with three elements the highest usable MaxSplit is 2.
  if (MaxSplit > Integer(OutStrings.size()) - 1) MaxSplit = Integer(OutStrings.size()) - 1;
  Integer Index = 0;
  bool InQuote = false;
  for (Char C : Text) {
    if (C == SplitChar && !InQuote) {
      // With MaxSplit 1, "a,b,c" fills "a" and "b", then returns -1 at the second comma.
      if (Index + 1 > MaxSplit) return -1;
      ++Index;
      continue;
    }
    OutStrings[Index] += C;
    // Toggled after the append, so quotes are kept: a,"b,c" split at the comma gives a and "b,c".
    if (C == QuoteChar) InQuote = !InQuote;
  }
  return Index + 1;
}

Integer StrSplitStrings(const String& Text, Char SplitChar, Char QuoteChar, TStrings* OutStrings) {
  TStringsUpdate Update(OutStrings);
  OutStrings->Clear();
  String Item;
  bool InQuote = false;
  for (Char C : Text) {
    if (C == SplitChar && !InQuote) {
      OutStrings->Add(Item);
      Item.clear();
      continue;
    }
    Item += C;
    if (C == QuoteChar) InQuote = !InQuote;
  }
  // The last item has no separator behind it, so it is added here. "a," yields two items, the
  // second empty, and an empty text yields one.
  OutStrings->Add(Item);
  return OutStrings->Count();
}

String StrStrip(const String& Text) {
  size_t B = 0, E = Text.size();
  while (B < E && IsBlank(Text[B])) ++B;
  while (E > B && IsBlank(Text[E - 1])) --E;
  return Text.substr(B, E - B);
}

String StrEatWhiteSpace(const String& Text) {
  if (Text.size() > 1024) return Text;
  return StrStrip(Text);
}

void PCharEatWhiteChars(char* Buffer) {
  if (!Buffer) return;
  size_t Len = std::strlen(Buffer);
  size_t B = 0;
  while (B < Len && IsBlank(Buffer[B])) ++B;
  while (Len > B && IsBlank(Buffer[Len - 1])) --Len;
  // Source and target overlap, hence memmove. For an all-blank buffer B equals Len, nothing is
  // moved and the result is empty.
  std::memmove(Buffer, Buffer + B, Len - B);
  Buffer[Len - B] = 0;
}

String GetString(String& Text, const TSysCharSet& Separators) {
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Separators.Contains(static_cast<unsigned char>(Text[I]))) {
      String Result = StrStrip(Text.substr(0, I));
      // Erases the separator together with the part before it, so repeated calls walk through the
      // fields.
      Text.erase(0, I + 1);
      return Result;
    }
  }
  String Result = StrStrip(Text);
  Text.clear();
  return Result;
}

String PadString(const String& Text, Integer Len, Char PadChar) {
  String Result = Text;
  // Text already at or beyond Len is returned whole, never cut.
  if (Integer(Result.size()) < Len) Result.append(size_t(Len) - Result.size(), PadChar);
  return Result;
}

String BuildPathName(const String& Folder, const String& FileName) {
  if (Folder.empty()) return FileName;
  if (Folder.back() == PathDelim) return Folder + FileName;
  return Folder + PathDelim + FileName;
}

// ---------------------------------------------------------------------------
// Literal checks
// ---------------------------------------------------------------------------
bool ValidNumericLiteral(const char* Text) {
  if (!Text || !*Text) return false;
  const char* P = Text;
  if (*P == '-') ++P;
  Integer Dots = 0;
  for (; *P; ++P) {
    if (*P == '.') {
      // A second dot rejects the text: "1.5" passes, "1.2.3" does not.
      if (++Dots > 1) return false;
    } else if (!IsDigit(*P)) {
      return false;
    }
  }
  return true;
}

bool ValidIntLiteral(const char* Text) {
  if (!Text || !*Text) return false;
  const char* P = Text;
  if (*P == '-') ++P;
  for (; *P; ++P)
    if (!IsDigit(*P)) return false;
  return true;
}

bool ValidHexLiteral(const char* Text) {
  if (!Text || Text[0] != '$' || !Text[1]) return false;
  for (const char* P = Text + 1; *P; ++P)
    if (HexDigitValue(*P) < 0) return false;
  return true;
}

bool ValidStringLiteral(const char* Text) {
  if (!Text || !*Text) return false;
  size_t Len = std::strlen(Text);
  return Text[0] == '"' && Text[Len - 1] == '"';
}

bool IsExpressionKeyword(const char* Text) {
  return Text && InList(Text, {"AND", "OR", "XOR", "NOT", "DIV", "SHR", "SHL"});
}

bool IsKeyword(const char* Text) {
  return Text && InList(Text, {"SET", "LET", "DIM", "ARRAYCOPY", "STRCOPY", "STRPAD", "STRSTRIP", "END",
                               "INC", "DEC", "PARAM", "JUMP", "SLEEP", "GOTO", "IF", "CALL", "STOP",
                               "CONST"});
}

bool ValidIdentifier(const char* Text) {
  // Only the expression keywords are excluded here; a command word such as "SET" still passes.
  if (!Text || IsExpressionKeyword(Text)) return false;
  size_t Len = std::strlen(Text);
  if (Len < 1 || Len > 32) return false;
  if (!IsLetter(Text[0]) && Text[0] != '_') return false;
  for (size_t I = 1; I < Len; ++I)
    if (!IsLetter(Text[I]) && !IsDigit(Text[I]) && Text[I] != '_') return false;
  return true;
}

bool EndChar(Char C) {
  // The minus sign is not in this list, so "-5" is scanned as a single token.
  switch (C) {
    case ',': case ';': case ':': case '[': case ']': case '(': case ')': case '#':
    case '<': case '>': case '=': case '*': case '/': case '+': case '\0':
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------
Integer HexPCharToInt(const char* Text) {
  size_t Len = Text ? std::strlen(Text) : 0;
  // The length includes the "$", so 2 to 9 means one to eight digits. Null counts as length 0 and
  // raises as well.
  if (Len < 2 || Len > 9 || !ValidHexLiteral(Text)) throw EQuillException(RsEInvalidHexLiteral);
  uint32_t Value = 0;
  // Each digit shifts the earlier ones up four bits: "$1F" gives 1, then 16 + 15 = 31. The
  // unsigned type lets eight digits fill all 32 bits; "$FFFFFFFF" comes back as -1.
  for (const char* P = Text + 1; *P; ++P) Value = (Value << 4) | uint32_t(HexDigitValue(*P));
  return Integer(Value);
}

String StripQuotes(const String& Text) {
  if (!ValidStringLiteral(Text.c_str())) return Text;
  if (Text.size() < 2) return String();
  return Text.substr(1, Text.size() - 2);
}

String StripPCharQuotes(const char* Text) {
  if (!Text) return String();
  if (!ValidStringLiteral(Text)) return Text;
  size_t Len = std::min<size_t>(std::strlen(Text), 255);
  // A lone quote passes ValidStringLiteral, being both first and last character. Without this
  // return, Len - 2 would wrap around and the copy would read past the text.
  if (Len < 2) return String();
  return String(Text + 1, std::min<size_t>(Len - 2, 253));
}

String HexToAscii(const String& Text) {
  String Result;
  // Takes two digits at a time, so an odd last digit is ignored: "4142" gives "AB", and so does
  // "41425".
  for (size_t I = 0; I + 1 < Text.size() && Result.size() < 257; I += 2) {
    // A character that is not a hexadecimal digit counts as 0 instead of raising.
    Integer Hi = std::max(HexDigitValue(Text[I]), 0);
    Integer Lo = std::max(HexDigitValue(Text[I + 1]), 0);
    Char C = Char((Hi << 4) | Lo);
    if (C == 0) break;
    Result += C;
  }
  return Result;
}

String AsciiToHex(const String& Text) {
  static const char Digits[] = "0123456789ABCDEF";
  String Result;
  Result.reserve(Text.size() * 2);
  // Unsigned, because a negative char would give an index outside Digits.
  for (unsigned char C : Text) {
    Result += Digits[C >> 4];
    Result += Digits[C & 15];
  }
  return Result;
}

// ---------------------------------------------------------------------------
// Name/value lookups
// ---------------------------------------------------------------------------
String GetValueFromResultString(const String& Key, TStrings* List) {
  if (!List) return "NIL";
  for (Integer I = 0; I < List->Count(); ++I) {
    String Line = List->Get(I);
    size_t At = Line.find(':');
    // "=" is tried only when the line has no ":" anywhere, so "a=b:c" is named "a=b" and has the
    // value "c".
    if (At == String::npos) At = Line.find('=');
    if (At == String::npos) continue;
    if (Line.compare(0, At, Key) == 0 && At == Key.size()) return Line.substr(At + 1);
  }
  return String();
}

Integer GetIntValueFromResultString(const String& Key, TStrings* List, Integer Default) {
  // A missing key or a null list gives a text that is no integer, so both end in Default.
  return StrToIntDef(GetValueFromResultString(Key, List), Default);
}

// ---------------------------------------------------------------------------
// Tokenizer
// ---------------------------------------------------------------------------
void GetToken(char* Source, char* Token) {
  ++TokenCount;
  const char* End = Source;
  ScanToken(Source, Token, End);
  // Runs only after ScanToken has succeeded, so an exception leaves Source untouched. The + 1
  // moves the terminator too.
  std::memmove(Source, End, std::strlen(End) + 1);
}

Integer GetTokenCount() { return TokenCount; }

void ResetTokenCount() { TokenCount = 0; }

bool GetParenthesis(char* Source, char* Result) {
  constexpr size_t CopyMax = 130;
  Result[0] = 0;
  // Tokens are taken from a copy, so each return of false leaves Source as it was.
  String Work(Source, std::min(std::strlen(Source), CopyMax));
  const size_t CopyLen = Work.size();
  char Token[KxTokenBufferSize];
  GetToken(Work.data(), Token);
  // GetToken shortens the characters but not the String's own size; the size must match again
  // because the loop test and the Rest offset rely on it.
  Work.resize(std::strlen(Work.c_str()));
  if (std::strcmp(Token, "(") != 0) return false;
  String Inner;
  Integer Depth = 1;
  while (!Work.empty()) {
    GetToken(Work.data(), Token);
    Work.resize(std::strlen(Work.c_str()));
    // Nested parentheses stay in the result: "((a))" gives "( a ) ". A parenthesis inside quotes
    // is part of a longer token and does not count.
    if (std::strcmp(Token, "(") == 0) ++Depth;
    else if (std::strcmp(Token, ")") == 0) --Depth;
    if (Depth == 0) {
      // The added blanks can make Inner longer than its source: "(a+b)" becomes "a + b ". Checked
      // before Result or Source is written.
      if (Inner.size() > size_t(KxMaxTokenLength)) TokenTooLong(Inner.c_str());
      std::memcpy(Result, Inner.c_str(), Inner.size() + 1);
      // The rest comes from the caller's text, not from the shortened copy.
      const char* Rest = Source + (CopyLen - Work.size());
      std::memmove(Source, Rest, std::strlen(Rest) + 1);
      return true;
    }
    if (!*Token) break;
    Inner += Token;
    Inner += ' ';
  }
  return false;
}

// For "x[i+1]=3" Name becomes "x", Index "i+1" and Source "=3". Index tokens are joined without
// the blanks between them, and inner brackets are kept.
void GetVarReference(char* Source, char* Name, char* Index) {
  GetToken(Source, Name);
  Index[0] = 0;
  PCharEatWhiteChars(Source);
  if (Source[0] != '[') return;
  String Text;
  Integer Depth = 0;
  char Token[KxTokenBufferSize];
  while (*Source) {
    GetToken(Source, Token);
    if (!*Token) break;
    if (std::strcmp(Token, "[") == 0) ++Depth;
    else if (std::strcmp(Token, "]") == 0) --Depth;
    Text += Token;
    // Depth returns to 0 at the bracket matching the first one, which leaves later text in Source.
    if (Depth == 0) break;
  }
  if (!Text.empty() && Text.front() == '[') Text.erase(0, 1);
  if (!Text.empty() && Text.back() == ']') Text.pop_back();
  if (Text.size() > size_t(KxMaxTokenLength)) TokenTooLong(Text.c_str());
  std::memcpy(Index, Text.c_str(), Text.size() + 1);
}

bool ValidVarReference(const char* Text) {
  if (!Text) return false;
  // Works on its own copy, as GetToken consumes what it reads; these reads also raise the token
  // count.
  String Work(Text);
  char Token[KxTokenBufferSize];
  try {
    GetToken(Work.data(), Token);
    if (!ValidIdentifier(Token)) return false;
    PCharEatWhiteChars(Work.data());
    if (!Work[0]) return true;
    if (Work[0] != '[') return false;
    Integer Depth = 0;
    while (Work[0]) {
      GetToken(Work.data(), Token);
      if (!*Token) return false;
      if (std::strcmp(Token, "[") == 0) ++Depth;
      else if (std::strcmp(Token, "]") == 0 && --Depth == 0) break;
    }
    PCharEatWhiteChars(Work.data());
    // Requires a closed index with nothing behind it: "x[1]" passes, "x[1] y" and "x[1" do not.
    return Depth == 0 && !Work[0];
  } catch (const EQuillException&) {
    return false;
  }
}

}  // namespace kx
