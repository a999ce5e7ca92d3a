// Pieces of the expression evaluator shared by its token-reading and its
// kept (pre-read) forms.
#pragma once

#include "KxInterpreter.h"

namespace kx {

// Literals and names: the tokens an operand starts with.
bool KxIsOperandToken(TTokenKind T);
bool KxIsBinaryOperator(TTokenKind T);
// Tokens that end a statement.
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
// Counts a statement (or the part of one) compiled code had the token
// reader run outside DispatchStatement, in KxTokenReadStatements.
void KxNoteTokenReadStatement();

}  // namespace kx
