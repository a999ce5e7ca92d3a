// The formula parser: one arithmetic formula evaluated in 80-bit floating
// point by a table-driven shift/reduce parser.
#pragma once

#include <memory>

#include "Classes.h"
#include "KxTypes.h"

namespace kx {

enum TokenTypes { ttPlus, ttMinus, ttTimes, ttDivide, ttExpo, ttOParen, ttCParen, ttNum, ttFunc, ttEol, ttBad, ttErr, ttModu };
VCL_DECLARE_ENUM(TokenTypes)

// One entry of the parser stack: a state and the value or function name of
// the symbol it stands for.
struct TokenRec {
  Byte State = 0;
  Extended Value = 0;
  char FunctionName[6] = {};  // upper case, at most 5 characters
};

// 0 none, 1 stack full, 2 unused, 3 operand expected, 4 operator or end
// expected, 5 "(" expected after a function, 6 operator or ")" expected,
// 7 a number that does not convert.
using ErrorRange = Byte;

using TGetVarEvent = TEvent<void(TObject* Sender, String VarName, Extended& Value, bool& Found)>;
using TParseErrorEvent = TEvent<void(TObject* Sender, Integer ParseError)>;

class TKxMathParser : public TComponent {
  VCL_DECLARE_CLASS(TKxMathParser, TComponent)
 public:
  explicit TKxMathParser(TComponent* AOwner);
  ~TKxMathParser() override;

  // Evaluates ParseString; ResultValue, Failed and, after a syntax error,
  // ScanPos (the start of the offending token) tell the outcome.
  void Parse();

  const String& GetParseString() const { return FParseString; }
  void SetParseString(const String& V) { FParseString = V; }
  Extended ResultValue() const { return FResultValue; }
  bool Failed() const { return FFailed; }
  Integer ScanPos() const { return FScanPos; }  // 1-based
  ErrorRange SyntaxError() const { return FSyntaxError; }
  bool MathError() const { return FMathError; }

  TGetVarEvent OnGetVar;
  TParseErrorEvent OnParseError;

  static constexpr Integer StackSize = 15;

 protected:
  TokenTypes NextToken();
  bool IsFunc(const String& S);
  bool IsVar(Extended& Value);
  void Push(const TokenRec& Token);
  // Takes Count entries off the stack; the lowest of them.
  const TokenRec* Pop(Integer Count);
  void Shift(Word State);
  void Reduce(Word Reduction);
  Word GotoState(Word Production) const;

 private:
  String FParseString;
  Integer FScanPos = 1;
  Integer FTokenStart = 1;
  Extended FResultValue = 0;
  bool FFailed = false;
  bool FMathError = false;
  TokenRec FCurrToken;  // the look-ahead token's value or function name
  TokenRec FStack[StackSize];
  Integer FStackTop = 0;
  ErrorRange FSyntaxError = 0;
  Integer FTokenLength = 0;
  TokenTypes FLookAhead = ttEol;
  String FIdent;
  // Ends with the parser: a handler that frees the parser ends Parse.
  std::shared_ptr<bool> FAlive;
};

}  // namespace kx
