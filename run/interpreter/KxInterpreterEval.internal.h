// Pieces of the expression evaluator shared by its token-reading and its
// kept (pre-read) forms.
#pragma once

#include <typeinfo>

#include "KxInterpreter.h"
#include "KxInterpreter_System.h"

namespace kx {

// Literals and names: the tokens an operand starts with.
bool KxIsOperandToken(TTokenKind T);
bool KxIsBinaryOperator(TTokenKind T);
// Tokens that end a statement.
// The index of the place an assignment's target read as an element of an
// element (a[i][j] := e) leaves among its places for the store; no
// argument has it.
inline constexpr Integer KxAssignedPlace = -2;
inline bool KxEndsStatement(TTokenKind T) {
  return T == ttSemicolon || T == ttEnd || T == ttElse || T == ttUntil || T == ttFinally ||
         T == ttExcept;
}
// Tokens that may stand inside an expression or designator: what skipping
// an unexecuted expression passes over.
inline bool KxInExpressionVocabulary(TTokenKind T) {
  return (T >= ttIdentifier && T <= ttString) || T == ttFalse || T == ttTrue ||
         (T >= ttNot && T <= ttXor) || T == ttLB || T == ttRB || T == ttCol || T == ttPoint ||
         T == ttLS || T == ttRS;
}
// Inside brackets a set constructor's range ([1..n]) adds '..'.
inline bool KxInBracketsVocabulary(TTokenKind T) { return KxInExpressionVocabulary(T) || T == ttDoublePoint; }
// The whole number V holds, of any width (Byte to Int64, signed or not),
// in N; false for any other value.
inline bool KxWholeNumberOf(const Variant& V, Int64& N) {
  const TVarData& D = V.Data();
  switch (D.VType) {
    case varInteger: N = D.VInteger; return true;
    case varByte: N = D.VByte; return true;
    case varShortInt: N = D.VShortInt; return true;
    case varSmallint: N = D.VSmallInt; return true;
    case varWord: N = D.VWord; return true;
    case varLongWord: N = D.VLongWord; return true;
    case varInt64: N = D.VInt64; return true;
    default: return false;
  }
}
// A set constructor's element or range bound read into V: its ordinal,
// 0 to 31, or -1 when V is no whole number of that range (see
// KxSetElementError).
inline Integer KxSetElementOf(const Variant& V) {
  Int64 N;
  return KxWholeNumberOf(V, N) && N >= 0 && N <= 31 ? Integer(N) : -1;
}
// Raises what a set element V that KxSetElementOf refuses raises at Pos:
// error 31 naming a whole number outside 0..31, error 108 for any other
// value.
[[noreturn]] void KxSetElementError(const Variant& V, Integer Pos);
// X as a variable declared of type Typ holds it once stored. A Char holds
// one character: an empty text stores #0, and a longer text raises the
// range error of a conversion its type refuses, before anything is stored.
// Any other type or value is X itself.
const Variant& KxCharFitSlow(const String& Typ, const Variant& X);
inline const Variant& KxCharFit(const String& Typ, const Variant& X) {
  if (Typ.size() != 4 || X.Data().VType != varString) return X;
  return KxCharFitSlow(Typ, X);
}
// A variable of type Typ is a Char (see KxCharFit).
inline bool KxIsCharName(const String& Typ) { return Typ.size() == 4 && Cmp(Typ, "Char"); }
// X, no String, as a Char holds it: an empty value is #0 and another text
// is fitted (see KxCharFit); a number or anything else raises error 183,
// since no character stands for it.
Variant KxCharOfOther(const Variant& X);
// X converted to Base, the base type of a variable of type Typ, X's type
// another (see KxCharOfOther for a Char).
inline Variant KxVarAsTypeFor(const String& Typ, const Variant& X, Word Base) {
  if (Base == varString && KxIsCharName(Typ)) return KxCharOfOther(X);
  return KxInterpreterVarAsType(X, Base);
}
// X goes as it is into a variable of type Typ whose base type is X's:
// false for a text a Char cannot hold as it is (see KxCharFit).
inline bool KxCharTakesAsIs(const String& Typ, const Variant& X) {
  if (Typ.size() != 4 || X.Data().VType != varString) return true;
  const String* Text = VarStrPtr(X);
  return (Text && Text->size() == 1) || !Cmp(Typ, "Char");
}
// The three kinds of ordinal a for loop runs through, each by its code: a
// whole number of any width, a Char (a text of one character) and a
// Boolean (False 0, True 1).
enum TKxOrdinalKind { okNone, okWhole, okChar, okBoolean };
inline TKxOrdinalKind KxOrdinalOf(const Variant& V, Int64& Code) {
  if (KxWholeNumberOf(V, Code)) return okWhole;
  const TVarData& D = V.Data();
  if (D.VType == varBoolean) {
    Code = D.VBoolean ? 1 : 0;
    return okBoolean;
  }
  if (D.VType == varString) {
    const String* Text = VarStrPtr(V);
    if (Text && Text->size() == 1) {
      Code = static_cast<unsigned char>((*Text)[0]);
      return okChar;
    }
  }
  return okNone;
}
// A case selector's code: a whole number; any other value (a Char too:
// labels are whole numbers) is refused (108) at Pos.
inline Int64 KxCaseSelector(const Variant& V, Integer Pos, TKxOrdinalKind& Kind) {
  Int64 Code;
  Kind = KxOrdinalOf(V, Code);
  if (Kind != okWhole) KxInterpreterError(108, Pos);
  return Code;
}
// A case label's code, the label of the selector's Kind: a label of the
// other kind (a Char against a whole number, a number or a text of more
// than one character against a Char) is refused as incompatible (183),
// anything else against a whole number as no whole number (108).
inline Int64 KxCaseLabel(const Variant& V, Integer Pos, TKxOrdinalKind Kind) {
  Int64 Code;
  const TKxOrdinalKind K = KxOrdinalOf(V, Code);
  if (K == Kind) [[likely]]
    return Code;
  KxInterpreterError(Kind == okWhole && K != okChar ? 108 : 183, Pos);
}
// The ordinal of Kind whose code is Code: a whole number is an Integer
// where it fits and an Int64 past it.
inline Variant KxOrdinalValue(TKxOrdinalKind Kind, Int64 Code) {
  if (Kind == okChar) return KxInterpreter_System::OneCharString(Char(Code));
  if (Kind == okBoolean) return Variant(Code != 0);
  if (Code >= INT32_MIN && Code <= INT32_MAX) return Variant(Integer(Code));
  return Variant(Code);
}
// Raises what storing X into the variable V raises when V's type cannot
// hold X (see KxStoreInVar); stores nothing.
inline void KxCheckFitsVar(const TKxInterpreterVar& V, const Variant& X) {
  const Word Base = Word(V.VTyp & varTypeMask);
  if (Base == 0 || Base == varVariant || Base == X.Data().VType) (void)KxCharFit(V.Typ, X);
  else (void)KxVarAsTypeFor(V.Typ, X, Base);
}
// Stores X into the variable V as storing it by V's name does: converted
// to V's declared type (a Char keeping one character).
inline void KxStoreInVar(TKxInterpreterVar& V, const Variant& X) {
  const Word Base = Word(V.VTyp & varTypeMask);
  if (Base == 0 || Base == varVariant || Base == X.Data().VType)
    KxInterpreterVarAssignment(V.Value, KxCharFit(V.Typ, X));
  else if (!KxNilIntoArray(V.Value, X))
    KxInterpreterVarAssignment(V.Value, KxVarAsTypeFor(V.Typ, X, Base));
}
// The type Char of variables, results, elements and fields: a text of one
// character (see KxCharFit), kept as a String is; #0 until one is stored.
class TKxInterpreterCharDataType : public TKxInterpreterSimpleDataType {
 public:
  TKxInterpreterCharDataType() : TKxInterpreterSimpleDataType(varString) {}
  void Init(Variant& V) override { V = KxInterpreter_System::OneCharString('\0'); }
};
inline bool KxIsCharType(IKxInterpreterDataType* T) {
  return T && typeid(*T) == typeid(TKxInterpreterCharDataType);
}
// X converted to Base, the base type of data type T, X's type another (see
// KxVarAsTypeFor).
inline Variant KxVarAsTypeFor(IKxInterpreterDataType* T, const Variant& X, Word Base) {
  if (Base == varString && KxIsCharType(T)) return KxCharOfOther(X);
  return KxInterpreterVarAsType(X, Base);
}
// X as an element or field of data type T holds it (see KxCharFit).
inline const Variant& KxCharFit(IKxInterpreterDataType* T, const Variant& X) {
  if (X.Data().VType != varString || !KxIsCharType(T)) return X;
  return KxCharFitSlow("Char", X);
}
// What a parameter of type T named TypeName holds given Argument (see
// KxInterpreterParamValue): a Char value or const parameter holds one
// character, as a Char variable does (see KxCharFit).
inline Variant KxParamValue(Word T, const String& TypeName, const Variant& Argument) {
  if (!(T & varByRef) && KxIsCharName(TypeName))
    return Argument.Data().VType == varString ? Variant(KxCharFit(TypeName, Argument)) : KxCharOfOther(Argument);
  return KxInterpreterParamValue(T, Argument);
}
// The six comparisons of two numbers of one type, giving a Boolean. False,
// with Out untouched, for any other operator.
template <class T>
inline bool KxCompareNumbers(TTokenKind Op, T A, T B, Variant& Out) {
  switch (Op) {
    case ttEqu: Out = Variant(A == B); return true;
    case ttNotEqu: Out = Variant(A != B); return true;
    case ttLess: Out = Variant(A < B); return true;
    case ttGreater: Out = Variant(A > B); return true;
    case ttEquLess: Out = Variant(A <= B); return true;
    case ttEquGreater: Out = Variant(A >= B); return true;
    default: return false;
  }
}
// A binary operator on two Integers with the platform's results (an Integer
// when it fits, else an Int64; comparisons give Booleans), without its
// general dispatch. False, with Out untouched, for what it does not cover.
// Always inlined: it is the inner step of every Integer operator.
[[gnu::always_inline]] inline bool KxIntegerOperator(TTokenKind Op, Int64 A, Int64 B, Variant& Out) {
  Int64 V;
  switch (Op) {
    case ttPlus: V = A + B; break;
    case ttMinus: V = A - B; break;
    case ttMul: V = A * B; break;
    case ttIntDiv: if (B == 0) return false; V = A / B; break;
    case ttMod: if (B == 0) return false; V = A % B; break;
    default: return KxCompareNumbers(Op, A, B, Out);
  }
  if (V < INT32_MIN || V > INT32_MAX) Out = Variant(V);
  // A number up to Date in Out holds nothing to free: set in place.
  else if (Out.Data().VType <= varDate) Out.Data().VType = varInteger, Out.Data().VInteger = Integer(V);
  else Out = Variant(Integer(V));
  return true;
}
// A binary operator applied to two values, as scripts define it.
Variant KxApplyOperator(TTokenKind Op, const Variant& L, const Variant& R);
// Whether values of VarType are plain numbers, dates, Booleans or strings.
bool KxInterpreterIsSimpleType(Integer VarType);
// A number greater than 0 that no call before gave, in any interpreter: it
// names an interpreter, a unit name or a scan cache for as long as it lives.
uint64_t KxInterpreterNewSerial();
// The bytes of the running thread's stack below the caller's frame; the
// most there can be where the thread's stack is not known.
size_t KxStackLeft();
// Counts a statement (or the part of one) compiled code had the token
// reader run outside DispatchStatement, in KxTokenReadStatements.
void KxNoteTokenReadStatement();

}  // namespace kx
