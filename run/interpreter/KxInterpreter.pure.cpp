// Routines that only compute, run on frames of plain numbers (see
// KxInterpreterPure.internal.h).
#include <cstdint>

#include "KxInterpreterPure.internal.h"

namespace kx {

namespace {

// Thrown from anywhere in a run that has to stop; caught where it began.
struct TPureStop {};
[[noreturn, gnu::cold, gnu::noinline]] void Stop() { throw TPureStop(); }

// Op on two Integers as the compiled Integer operators give them; an
// operation whose result would be no Integer stops the run.
[[gnu::always_inline]] inline Integer IntegerOp(TTokenKind Op, Int64 X, Int64 Y) {
  Int64 N;
  switch (Op) {
    case ttPlus: N = X + Y; break;
    case ttMinus: N = X - Y; break;
    case ttMul: N = X * Y; break;
    case ttIntDiv:
      if (Y == 0) Stop();
      N = X / Y;
      break;
    case ttMod:
      if (Y == 0) Stop();
      N = X % Y;
      break;
    case ttEqu: return X == Y;
    case ttNotEqu: return X != Y;
    case ttLess: return X < Y;
    case ttGreater: return X > Y;
    case ttEquLess: return X <= Y;
    case ttEquGreater: return X >= Y;
    // Bitwise on 32 bits; shifts take the count modulo 32.
    case ttAnd: return Integer(X & Y);
    case ttOr: return Integer(X | Y);
    case ttXor: return Integer(X ^ Y);
    case ttShl: return Integer(uint32_t(X) << (Y & 31));
    case ttShr: return Integer(uint32_t(X) >> (Y & 31));
    default: Stop();
  }
  if (N < INT32_MIN || N > INT32_MAX) Stop();
  return Integer(N);
}

// and, or and xor of two Booleans (0 or 1).
inline Integer LogicalOp(TTokenKind Op, Integer A, Integer B) {
  switch (Op) {
    case ttAnd: return A & B;
    case ttOr: return A | B;
    default: return A ^ B;
  }
}

// not, - and + of an Integer, and not of a Boolean.
inline Integer UnaryOp(const TKxPureExpr& E, Integer A) {
  if (E.Logical) return A ^ 1;
  switch (E.Op) {
    case ttNot: return ~A;
    case ttMinus:
      // -2147483648 is an Int64.
      if (A == INT32_MIN) Stop();
      return -A;
    default: return A;
  }
}

Integer Eval(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth& D);

void Exec(const TKxPureStmt* S, Integer* Fr, const TKxPureDepth& D) {
  for (;;) {
    switch (S->Kind) {
      case TKxPureStmt::kAssign:
        Fr[S->Slot] = Eval(*S->Value, Fr, D);
        return;
      case TKxPureStmt::kIf:
        // An else-if chain is walked without a call per link.
        S = Eval(*S->Value, Fr, D) ? S->Then.get() : S->Else.get();
        if (!S) return;
        continue;
      case TKxPureStmt::kBlock:
        for (const auto& I : S->Items) Exec(I.get(), Fr, D);
        return;
    }
  }
}

// The routine R with its arguments in the first slots of Fr.
void Invoke(const TKxPureRoutine& R, Integer* Fr, const TKxPureDepth& At) {
  const Integer* Init = R.Init.data();
  for (Integer I = R.ParamCount; I < R.SlotCount; ++I) Fr[I] = Init[I - R.ParamCount];
  Exec(R.Body.get(), Fr, At);
}

[[gnu::noinline]] Integer Call(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth& D) {
  const TKxPureRoutine& R = *E.Callee;
  Integer Frame[KxPureMaxSlots];
  const size_t N = E.Args.size();
  for (size_t I = 0; I < N; ++I) Frame[I] = Eval(*E.Args[I], Fr, D);
  const TKxPureDepth At{D.Stack + E.StackStep, D.Nesting + E.NestStep, D.States + 1};
  if (!KxPureRoomAt(R, At)) Stop();
  Invoke(R, Frame, At);
  // (Routines called from a tree are functions.)
  return Frame[R.ResultSlot];
}

Integer Eval(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth& D) {
  switch (E.Kind) {
    case TKxPureExpr::kConst: return E.Value;
    case TKxPureExpr::kSlot: return Fr[E.Slot];
    case TKxPureExpr::kSlotConst: return IntegerOp(E.Op, Fr[E.Slot], E.Value);
    case TKxPureExpr::kBinary: {
      const Integer A = Eval(*E.Left, Fr, D);
      const Integer B = Eval(*E.Right, Fr, D);
      return E.Logical ? LogicalOp(E.Op, A, B) : IntegerOp(E.Op, A, B);
    }
    case TKxPureExpr::kUnary: return UnaryOp(E, Eval(*E.Left, Fr, D));
    case TKxPureExpr::kCall: return Call(E, Fr, D);
  }
  Stop();
}

}  // namespace

bool KxPureRun(const TKxPureRoutine& R, Integer* Frame, const TKxPureDepth& At) {
  try {
    Invoke(R, Frame, At);
  } catch (TPureStop&) {
    return false;
  }
  return true;
}

}  // namespace kx
