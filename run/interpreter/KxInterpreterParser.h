// The script tokenizer: cuts Pascal-like source into token texts, classifies
// token texts and gives operators their binding priority.
//
// The interpreter has no separate compilation pass: it reads tokens straight
// from the source, saves and restores scan positions to re-read loop bodies
// and to jump into function bodies.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

// Token kinds. The numbers are fixed: the priority table is indexed by them
// and the token cache stores them in 16 bits.
using TTokenKind = Integer;
using TPriorLevel = Integer;  // 0..8

constexpr TTokenKind ttUnknown = -1, ttEmpty = 0;
constexpr TTokenKind ttIdentifier = 10, ttInteger = 11, ttFloat = 12, ttString = 13;
constexpr TTokenKind ttNot = 21, ttMul = 22, ttDiv = 23, ttIntDiv = 24, ttMod = 25, ttAnd = 26,
                     ttPlus = 27, ttMinus = 28, ttOr = 29, ttEqu = 30, ttGreater = 31,
                     ttLess = 32, ttNotEqu = 33, ttEquGreater = 34, ttEquLess = 35, ttShl = 36,
                     ttShr = 37, ttXor = 38;
constexpr TTokenKind ttLB = 40, ttRB = 41, ttCol = 42, ttPoint = 43, ttColon = 44,
                     ttSemicolon = 45, ttLS = 46, ttRS = 47, ttDoublePoint = 48,
                     ttDoubleQuote = 49;
constexpr TTokenKind ttFalse = 63, ttTrue = 65;
constexpr TTokenKind ttBegin = 66, ttEnd = 67, ttIf = 68, ttThen = 69, ttElse = 70, ttWhile = 71,
                     ttDo = 72, ttRepeat = 73, ttUntil = 74, ttProcedure = 75, ttFunction = 76,
                     ttFor = 77, ttTo = 78, ttBreak = 79, ttContinue = 80, ttVar = 81,
                     ttTry = 82, ttFinally = 83, ttExcept = 84, ttOn = 85, ttRaise = 86,
                     ttExternal = 87, ttUnit = 88, ttUses = 89, ttConst = 90, ttPublic = 91,
                     ttPrivate = 92, ttProtected = 93, ttPublished = 94, ttProperty = 95,
                     ttClass = 96, ttType = 97, ttInterface = 98, ttImplementation = 99,
                     ttExit = 100, ttArray = 101, ttOf = 102, ttCase = 103, ttProgram = 104,
                     ttIn = 105, ttRecord = 106, ttDownTo = 107;

class TKxInterpreterParser {
 public:
  TKxInterpreterParser() { Init(); }
  TKxInterpreterParser(const TKxInterpreterParser&) = delete;
  TKxInterpreterParser& operator=(const TKxInterpreterParser&) = delete;

  const String& GetSource() const { return FSource; }
  void SetSource(const String& Value);
  // Rewinds to the first character of the source.
  void Init() { FCurrent = FSource.c_str(); }
  // The text of the next token; advances past it. Empty at the end of the source.
  String Token();
  // As Token, also giving the token's kind and the offset where it starts.
  // An unterminated string comes back as kind -1 whatever its text.
  TTokenKind Scan(String& Text, Integer& Start);
  // The scan position as a 0-based offset; SetPos clamps to the source.
  Integer GetPos() const { return Integer(FCurrent - FSource.c_str()); }
  void SetPos(Integer Value);

 private:
  void SkipBlanks();
  const char* UnaryMinusOfInt64Min(const char* P) const;

  String FSource;
  Integer FLength = 0;
  const char* FCurrent;
};

// The kind of a token text.
TTokenKind TokenTyp(const String& Token);
// The binding priority of an operator kind; 0 for everything else.
TPriorLevel Prior(TTokenKind TTyp);
// What the evaluator shows as a token's text while it reads from the token cache.
String TypToken(TTokenKind TTyp);
// The kind of a keyword text, or -1 when the text is no keyword.
TTokenKind KeywordKind(const char* Text, size_t Len);

}  // namespace kx
