/*
 * Evaluates an arithmetic formula held as text, using a shift-reduce parser coded by hand that
 * computes values as it goes and builds no tree. Parse acts on the state on top of FStack and one
 * look-ahead token: Shift pushes the token and has NextToken read another, while Reduce replaces
 * the right side of a rule by its value, in the state GotoState gives. NextToken resolves
 * variables through OnGetVar, whose handler may free the parser, so callers watch FAlive through
 * weak pointers. Arithmetic faults set FMathError and parsing continues; a nonzero FSyntaxError
 * stops it.
 */
#include "KxVekTreeView.h"

#include <cmath>
#include <cctype>
#include <cstring>

#include "KxBrennConst.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

VCL_ENUM(TokenTypes, ttPlus, ttMinus, ttTimes, ttDivide, ttExpo, ttOParen, ttCParen, ttNum, ttFunc, ttEol, ttBad,
         ttErr, ttModu)

VCL_CLASS_EX(TKxMathParser, TComponent, &DefaultFactory<TKxMathParser>, {
  using P = TKxMathParser;
  Published<P>(Rec)
      .Prop("ParseString", &P::GetParseString, &P::SetParseString)
      .Prop("OnGetVar", &P::OnGetVar)
      .Prop("OnParseError", &P::OnParseError);
})

namespace {

// ln of the largest Extended: a power whose logarithm lies beyond overflows.
constexpr Extended ExpLimit = 11356;

// The states that expect an operand. 41 follows a MOD after a term.
bool OperandState(Word S) {
  // State 5, after a unary minus, is left out because it takes no second minus: --2 is refused,
  // while 2--3 gives 5.
  switch (S) {
    case 0: case 9: case 12: case 13: case 14: case 15: case 16: case 20: case 40: case 41: return true;
    default: return false;
  }
}

bool FormulaLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
bool FormulaDigit(char C) { return C >= '0' && C <= '9'; }

// A name added here also needs a branch under rule 16 in Reduce; without one the function returns
// its argument unchanged.
const char* const FunctionNames[] = {"ABS", "ATAN", "COS", "EXP", "LN", "ROUND", "SIN", "SQRT", "SQR", "TRUNC"};

}  // namespace

TKxMathParser::TKxMathParser(TComponent* AOwner) : TComponent(AOwner), FAlive(std::make_shared<bool>(true)) {}

TKxMathParser::~TKxMathParser() = default;

// ---------------------------------------------------------------------------
// Tokens
// ---------------------------------------------------------------------------
bool TKxMathParser::IsFunc(const String& S) {
  for (const char* F : FunctionNames)
    if (S == F) {
      // strcpy checks no length, so a listed name and its terminator must fit in FunctionName.
      std::strcpy(FCurrToken.FunctionName, F);
      return true;
    }
  return false;
}

bool TKxMathParser::IsVar(Extended& Value) {
  bool Found = false;
  // A copy keeps the handler alive should it free the parser.
  TGetVarEvent Handler = OnGetVar;
  if (Handler) Handler(this, FIdent, Value, Found);
  return Found;
}

// Scans from FScanPos, which counts from 1, and leaves a number or function name in FCurrToken. An
// unknown character or variable yields ttBad, and Parse picks the error code from the state it is
// in.
TokenTypes TKxMathParser::NextToken() {
  const String& S = FParseString;
  const Integer Len = Integer(S.size());
  while (FScanPos <= Len && S[size_t(FScanPos - 1)] == ' ') ++FScanPos;
  FTokenStart = FScanPos;
  FTokenLength = 0;
  if (FScanPos > Len) return ttEol;
  const Integer Start = FScanPos;
  // Reading past the end gives '\0', which matches no character class, so the scans below stop
  // there without bounds checks of their own.
  auto At = [&](Integer P) { return P <= Len ? S[size_t(P - 1)] : '\0'; };
  char C = At(FScanPos);
  char U = char(std::toupper(static_cast<unsigned char>(C)));
  TokenTypes T;
  switch (U) {
    case '!': return ttErr;
    case '+': T = ttPlus; ++FScanPos; break;
    case '-': T = ttMinus; ++FScanPos; break;
    case '*': T = ttTimes; ++FScanPos; break;
    case '/': T = ttDivide; ++FScanPos; break;
    case '^': T = ttExpo; ++FScanPos; break;
    case '(': T = ttOParen; ++FScanPos; break;
    case ')': T = ttCParen; ++FScanPos; break;
    default:
      if (FormulaDigit(C) || C == '.') {
        Integer P = FScanPos;
        bool Dot = false, Digits = false;
        while (FormulaDigit(At(P)) || (At(P) == '.' && !Dot)) {
          if (At(P) == '.')
            Dot = true;
          else
            Digits = true;
          ++P;
        }
        // A lone dot is no number.
        if (!Digits) return ttBad;
        if (At(P) == 'E' || At(P) == 'e') {
          ++P;
          if (At(P) == '+' || At(P) == '-') ++P;
          // At most four exponent digits are taken: 1E12345 reads as 1E1234 followed by a separate
          // 5, which Parse then rejects for want of an operator.
          for (int K = 0; K < 4 && FormulaDigit(At(P)); ++K) ++P;
        }
        String Num = S.substr(size_t(Start - 1), size_t(P - Start));
        if (Num[0] == '.') Num.insert(0, "0");
        // The decimal separator is fixed, so a formula reads the same under any locale.
        static const TFormatSettings Settings = [] {
          TFormatSettings F = TFormatSettings::Invariant();
          F.DecimalSeparator = '.';
          return F;
        }();
        Extended V;
        if (!TryStrToFloat(Num, V, Settings) || !std::isfinite(V)) {
          FMathError = true;
          // Setting the code here ends the loop in Parse before it can meet ttBad and replace 7
          // with a code of its own.
          FSyntaxError = 7;
          return ttBad;
        }
        FCurrToken.Value = V;
        FScanPos = P;
        T = ttNum;
      } else if (FormulaLetter(C)) {
        Integer P = FScanPos;
        while (FormulaLetter(At(P)) || FormulaDigit(At(P)) || At(P) == '_') ++P;
        FIdent = S.substr(size_t(Start - 1), size_t(P - Start));
        FScanPos = P;
        String Up = UpperCase(FIdent);
        // Functions and MOD are matched before variables and in any letter case, so the handler is
        // never asked for a variable named Sin or mod. It finds other names in FIdent as they were
        // typed.
        if (IsFunc(Up)) {
          T = ttFunc;
        } else if (Up == "MOD") {
          T = ttModu;
        } else {
          // Taken before the handler runs, since FAlive itself is gone once the parser is freed.
          // After that no member may be touched, and the token returned is ignored.
          std::weak_ptr<bool> Alive = FAlive;
          Extended V = 0;
          bool Found = IsVar(V);
          if (Alive.expired()) return ttEol;  // the handler freed the parser
          if (!Found) return ttBad;
          FCurrToken.Value = V;
          T = ttNum;
        }
      } else {
        return ttBad;
      }
  }
  FTokenLength = FScanPos - Start;
  return T;
}

// ---------------------------------------------------------------------------
// The stack
// ---------------------------------------------------------------------------
void TKxMathParser::Push(const TokenRec& Token) {
  if (FStackTop >= StackSize) {
    FSyntaxError = 1;
    return;
  }
  FStack[FStackTop++] = Token;
}

// Returns the first of the popped entries, which stay readable until the next Push overwrites
// them. One entry must remain, as GotoState reads the state beneath.
const TokenRec* TKxMathParser::Pop(Integer Count) {
  if (FStackTop - Count < 1) throw EQuillException(RsEInvalidReduction);
  FStackTop -= Count;
  return &FStack[FStackTop];
}

void TKxMathParser::Shift(Word State) {
  // FCurrToken still describes the look-ahead token, so it must be pushed before NextToken
  // overwrites it.
  FCurrToken.State = Byte(State);
  Push(FCurrToken);
  if (FSyntaxError) return;
  std::weak_ptr<bool> Alive = FAlive;
  TokenTypes T = NextToken();
  if (!Alive.expired()) FLookAhead = T;
}

// Call this after the rule's right side is popped: the state then on top and the rule number
// select the next state. After 2+3, for example, rule 1 uncovers state 0 and leads to state 1.
Word TKxMathParser::GotoState(Word Production) const {
  const Word S = FStack[FStackTop - 1].State;
  switch (Production) {
    case 1: case 2: case 3:
      return S == 0 ? 1 : S == 9 ? 19 : S == 20 ? 28 : 0;
    case 4: case 5: case 6: case 101:
      return S == 0 || S == 9 || S == 20 ? 2 : S == 12 ? 21 : S == 13 ? 22 : 0;
    case 7: case 8: case 100:
      switch (S) {
        case 0: case 9: case 12: case 13: case 20: return 3;
        case 14: return 23;
        case 15: return 24;
        case 16: return 25;
        case 40: return 80;
        case 41: return 42;
        default: return 0;
      }
    case 9: case 10:
      return OperandState(S) ? 4 : 0;
    case 11: case 12:
      return S == 5 ? 17 : OperandState(S) ? 6 : 0;
    case 13: case 14: case 15: case 16:
      return S == 5 || OperandState(S) ? 8 : 0;
    default:
      return 0;
  }
}

namespace {

// Rounds to the nearest integer, halves to even.
Extended RoundEven(Extended X) { return std::nearbyint(X); }

bool IsWhole(Extended X) { return std::isfinite(X) && std::trunc(X) == X; }

}  // namespace

void TKxMathParser::Reduce(Word Reduction) {
  // The entries of the rule's right side are read where they lie; the
  // rule's value then takes the place of the first.
  Extended V = 0;
  // A failed operation still pushes a value, so the rest of the formula is parsed and a later
  // syntax error is still reported.
  auto Fail = [&] { FMathError = true; };
  switch (Reduction) {
    case 1: case 2: case 4: case 5: case 7: case 100: case 101: {
      const TokenRec* E = Pop(3);  // left, operator, right
      const Extended L = E[0].Value, R = E[2].Value;
      switch (Reduction) {
        case 1: V = L + R; break;
        case 2: V = L - R; break;
        case 4: V = L * R; break;
        case 5:
          if (R == 0) Fail(); else V = L / R;
          break;
        case 7:
          // A negative base has a real power for whole exponents only.
          if (L < 0 && !IsWhole(R)) {
            Fail();
          } else if (L == 0) {
            // 0^0 counts as 1, and a negative power of zero fails like a division by zero.
            if (R < 0) Fail(); else V = R == 0 ? 1 : 0;
          } else {
            // The size of the result is tested through its logarithm before pow is called; a
            // result too small fails as well as one too large.
            Extended T = std::log(std::fabs(L)) * R;
            if (T < -ExpLimit || T > ExpLimit) Fail(); else V = std::pow(L, R);
          }
          break;
        default: {  // MOD, after a factor (100) or a term (101)
          // Both operands are rounded first, so 7.5 MOD 2 is 8 MOD 2 = 0, and a divisor of 0.4
          // fails as zero. The result takes the sign of the left operand: -7 MOD 3 is -1.
          Extended A = RoundEven(L), B = RoundEven(R);
          if (B == 0 || !std::isfinite(A)) Fail(); else V = std::fmod(A, B);
        }
      }
      break;
    }
    case 3: case 6: case 8: case 10: case 12: case 15:
      V = Pop(1)->Value;
      break;
    case 9:  // - B
      V = -Pop(2)[1].Value;
      break;
    case 14:  // ( E )
      V = Pop(3)[1].Value;
      break;
    case 16: {  // F ( E )
      const TokenRec* E = Pop(4);
      const Extended X = E[2].Value;
      const char* F = E[0].FunctionName;
      auto Is = [F](const char* Name) { return std::strcmp(F, Name) == 0; };
      V = X;
      // A NaN fails both comparisons and so counts as out of range.
      auto InRange = [&](Extended Lo, Extended Hi) {
        if (X >= Lo && X <= Hi) return true;
        Fail();
        return false;
      };
      if (Is("ABS")) V = std::fabs(X);
      else if (Is("ATAN")) V = std::atan(X);
      else if (Is("COS")) { if (InRange(-9E18L, 9E18L)) V = std::cos(X); }
      else if (Is("SIN")) { if (InRange(-9E18L, 9E18L)) V = std::sin(X); }
      else if (Is("EXP")) { if (InRange(-ExpLimit, ExpLimit)) V = std::exp(X); }
      else if (Is("LN")) { if (X > 0) V = std::log(X); else Fail(); }
      else if (Is("ROUND")) { if (InRange(-1E9L, 1E9L)) V = RoundEven(X); }
      else if (Is("SQRT")) { if (X >= 0) V = std::sqrt(X); else Fail(); }
      else if (Is("SQR")) { if (InRange(-1E2466L, 1E2466L)) V = X * X; }
      else if (Is("TRUNC")) { if (InRange(-1E9L, 1E9L)) V = std::trunc(X); }
      break;
    }
    default:
      throw EQuillException(RsEInvalidReduction);
  }
  // Sums and products can leave the range too; an infinity or NaN (from a
  // variable) is no result.
  if (!std::isfinite(V)) Fail();
  TokenRec R;
  R.Value = V;
  R.State = Byte(GotoState(Reduction));
  // This cannot overflow the stack, since every rule has popped at least one entry.
  Push(R);
}

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------
void TKxMathParser::Parse() {
  std::weak_ptr<bool> Alive = FAlive;
  auto Gone = [&] { return Alive.expired(); };
  FScanPos = 1;
  FStackTop = 0;
  FSyntaxError = 0;
  FMathError = false;
  FFailed = false;
  // The bottom entry is never popped, so there is always a state to read.
  TokenRec First;
  Push(First);
  TokenTypes T = NextToken();
  if (Gone()) return;
  FLookAhead = T;
  bool Done = false;
  auto Error = [&](ErrorRange E) { FSyntaxError = E; };
  while (!Done && FSyntaxError == 0) {
    const Word S = FStack[FStackTop - 1].State;
    const TokenTypes L = FLookAhead;
    // An empty formula ends up here with ttEol and gives error 3. A '!' in place of an operand
    // ends the parse as a math error, without a call to OnParseError.
    if (OperandState(S) || S == 5) {
      if (L == ttNum) Shift(10);
      else if (L == ttFunc) Shift(11);
      else if (L == ttOParen) Shift(9);
      else if (L == ttMinus && S != 5) Shift(5);
      else if (L == ttErr && S != 5) { FMathError = true; Done = true; }
      else Error(3);
    } else {
      switch (S) {
        case 1:
          if (L == ttEol) Done = true;
          else if (L == ttPlus) Shift(12);
          else if (L == ttMinus) Shift(13);
          else Error(4);
          break;
        // Products group from the left, and MOD arriving here applies to the whole term: 2*7 MOD 4
        // is 14 MOD 4 = 2.
        case 2: case 21: case 22:
          if (L == ttTimes) Shift(14);
          else if (L == ttDivide) Shift(15);
          else if (L == ttModu) Shift(41);
          else Reduce(S == 2 ? 3 : S == 21 ? 1 : 2);
          break;
        case 3:
          // MOD directly after the first factor of a term is taken before that factor becomes a
          // term, so 7 MOD 4*2 is 3*2 = 6.
          if (L == ttModu) Shift(40); else Reduce(6);
          break;
        case 4:
          // Shifting on '^' makes powers group from the right: 2^3^2 is 2^9 = 512. A unary minus
          // is already applied in this state, so -2^2 is 4.
          if (L == ttExpo) Shift(16); else Reduce(8);
          break;
        case 6: Reduce(10); break;
        case 8: Reduce(12); break;
        case 10: Reduce(15); break;
        case 11:
          if (L == ttOParen) Shift(20); else Error(5);
          break;
        case 17: Reduce(9); break;
        case 19: case 28:
          if (L == ttPlus) Shift(12);
          else if (L == ttMinus) Shift(13);
          else if (L == ttCParen) Shift(S == 19 ? 27 : 29);
          else Error(6);
          break;
        case 23: Reduce(4); break;
        case 24: Reduce(5); break;
        case 25: Reduce(7); break;
        case 27: Reduce(14); break;
        case 29: Reduce(16); break;
        case 42: Reduce(101); break;
        case 80: Reduce(100); break;
        default: throw EQuillException(RsEBadTokenState);
      }
    }
    // Shift may have run a handler that freed the parser, so this test must precede the loop
    // condition, which reads a member.
    if (Gone()) return;
  }
  // The position of a syntax error is the start of the token it was found at.
  if (FSyntaxError) FScanPos = FTokenStart;
  FFailed = FMathError || FSyntaxError != 0;
  // On success the parser stopped in state 1, whose entry on top of the stack holds the value of
  // the whole formula.
  FResultValue = FFailed ? 0 : FStack[FStackTop - 1].Value;
  TParseErrorEvent Handler = OnParseError;
  // This call comes last because the results are already set for the handler to read, and no
  // member is used after it.
  if (FSyntaxError && Handler) Handler(this, FSyntaxError);
}

}  // namespace kx
