// Routines that only compute, run on frames of plain numbers (see
// KxInterpreterPure.internal.h).
#include <cstdint>

#include "KxInterpreterPure.internal.h"

namespace kx {

namespace {

// Thrown from anywhere in a run that has to stop; caught where it began.
struct TPureStop {};
[[noreturn, gnu::cold, gnu::noinline]] void Stop() { throw TPureStop(); }

// The operator K on two Integers as the compiled Integer operators give it;
// an operation whose result would be no Integer stops the run. Comparisons
// give Booleans.
template <TTokenKind K>
[[gnu::always_inline]] inline Integer IntegerOp(Integer X, Integer Y) {
  Integer N;
  if constexpr (K == ttPlus) {
    if (__builtin_add_overflow(X, Y, &N)) Stop();
    return N;
  } else if constexpr (K == ttMinus) {
    if (__builtin_sub_overflow(X, Y, &N)) Stop();
    return N;
  } else if constexpr (K == ttMul) {
    if (__builtin_mul_overflow(X, Y, &N)) Stop();
    return N;
  } else if constexpr (K == ttIntDiv || K == ttMod) {
    // The lowest Integer div -1 is an Int64.
    if (Y == 0 || (K == ttIntDiv && Y == -1 && X == INT32_MIN)) Stop();
    return K == ttIntDiv ? Integer(Int64(X) / Y) : Integer(Int64(X) % Y);
  } else if constexpr (K == ttEqu) {
    return X == Y;
  } else if constexpr (K == ttNotEqu) {
    return X != Y;
  } else if constexpr (K == ttLess) {
    return X < Y;
  } else if constexpr (K == ttGreater) {
    return X > Y;
  } else if constexpr (K == ttEquLess) {
    return X <= Y;
  } else if constexpr (K == ttEquGreater) {
    return X >= Y;
  } else if constexpr (K == ttAnd) {
    // Bitwise on 32 bits (and on Booleans, 0 and 1, as logic); shifts take
    // the count modulo 32.
    return X & Y;
  } else if constexpr (K == ttOr) {
    return X | Y;
  } else if constexpr (K == ttXor) {
    return X ^ Y;
  } else if constexpr (K == ttShl) {
    return Integer(uint32_t(X) << (Y & 31));
  } else {
    static_assert(K == ttShr);
    return Integer(uint32_t(X) >> (Y & 31));
  }
}

[[gnu::always_inline]] inline Integer Value(const TKxPureExpr& E, const Integer* Fr,
                                            const TKxPureDepth& D) {
  return E.Fn(E, Fr, D);
}

Integer Const(const TKxPureExpr& E, const Integer*, const TKxPureDepth&) { return E.Value; }
Integer Slot(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth&) { return Fr[E.Slot]; }
Integer Unit(const TKxPureExpr& E, const Integer*, const TKxPureDepth&) { return *E.Cell; }
template <TTokenKind K>
Integer SlotConst(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth&) {
  return IntegerOp<K>(Fr[E.Slot], E.Value);
}
// How an operator node reads an operand: a slot of the frame and a
// unit-level variable's number are read in place, anything else through
// its function.
enum TWay : uint8_t { wExpr, wSlot, wUnit };
TWay WayOf(const TKxPureExpr& E) {
  return E.Kind == TKxPureExpr::kSlot ? wSlot : E.Kind == TKxPureExpr::kUnit ? wUnit : wExpr;
}
template <TWay W>
[[gnu::always_inline]] inline Integer Operand(const TKxPureExpr& E, const Integer* Fr,
                                              const TKxPureDepth& D) {
  if constexpr (W == wSlot) return Fr[E.Slot];
  else if constexpr (W == wUnit) return *E.Cell;
  else return Value(E, Fr, D);
}
template <TTokenKind K, TWay L>
Integer ExprConst(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth& D) {
  return IntegerOp<K>(Operand<L>(*E.Left, Fr, D), E.Value);
}
// The left operand is worked out first: a call in it may store into a
// unit-level variable the right one reads.
template <TTokenKind K, TWay L, TWay R>
Integer Binary(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth& D) {
  const Integer A = Operand<L>(*E.Left, Fr, D);
  return IntegerOp<K>(A, Operand<R>(*E.Right, Fr, D));
}
// not of a Boolean, and not, - and + of an Integer.
Integer NotBoolean(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth& D) {
  return Value(*E.Left, Fr, D) ^ 1;
}
Integer NotInteger(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth& D) {
  return ~Value(*E.Left, Fr, D);
}
Integer Negate(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth& D) {
  const Integer A = Value(*E.Left, Fr, D);
  // -2147483648 is an Int64.
  if (A == INT32_MIN) Stop();
  return -A;
}
Integer Same(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth& D) {
  return Value(*E.Left, Fr, D);
}

void Exec(const TKxPureStmt* S, Integer* Fr, const TKxPureDepth& D) {
  for (;;) {
    switch (S->Kind) {
      case TKxPureStmt::kAssign:
        Fr[S->Slot] = Value(*S->Value, Fr, D);
        return;
      case TKxPureStmt::kAssignUnit:
        *S->Cell = Value(*S->Value, Fr, D);
        return;
      case TKxPureStmt::kIf:
        // An else-if chain is walked without a call per link.
        S = Value(*S->Value, Fr, D) ? S->Then.get() : S->Else.get();
        if (!S) return;
        continue;
      case TKxPureStmt::kBlock:
        // Assignments, the common items, are made here.
        for (const auto& I : S->Items) {
          if (I->Kind == TKxPureStmt::kAssign) Fr[I->Slot] = Value(*I->Value, Fr, D);
          else if (I->Kind == TKxPureStmt::kAssignUnit) *I->Cell = Value(*I->Value, Fr, D);
          else Exec(I.get(), Fr, D);
        }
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

Integer Call(const TKxPureExpr& E, const Integer* Fr, const TKxPureDepth& D) {
  const TKxPureRoutine& R = *E.Callee;
  Integer Frame[KxPureMaxSlots];
  const size_t N = E.Args.size();
  for (size_t I = 0; I < N; ++I) Frame[I] = Value(*E.Args[I], Fr, D);
  const TKxPureDepth At{D.Stack + E.StackStep, D.Nesting + E.NestStep, D.States + 1};
  if (!KxPureRoomAt(R, At)) Stop();
  Invoke(R, Frame, At);
  // (Routines called from a tree are functions.)
  return Frame[R.ResultSlot];
}

// The function of an operator node of the operator Op, made by Make<K>.
template <template <TTokenKind> class TMake>
TKxPureFn ForOperator(TTokenKind Op) {
  switch (Op) {
    case ttPlus: return TMake<ttPlus>::Fn;
    case ttMinus: return TMake<ttMinus>::Fn;
    case ttMul: return TMake<ttMul>::Fn;
    case ttIntDiv: return TMake<ttIntDiv>::Fn;
    case ttMod: return TMake<ttMod>::Fn;
    case ttEqu: return TMake<ttEqu>::Fn;
    case ttNotEqu: return TMake<ttNotEqu>::Fn;
    case ttLess: return TMake<ttLess>::Fn;
    case ttGreater: return TMake<ttGreater>::Fn;
    case ttEquLess: return TMake<ttEquLess>::Fn;
    case ttEquGreater: return TMake<ttEquGreater>::Fn;
    case ttAnd: return TMake<ttAnd>::Fn;
    case ttOr: return TMake<ttOr>::Fn;
    case ttXor: return TMake<ttXor>::Fn;
    case ttShl: return TMake<ttShl>::Fn;
    case ttShr: return TMake<ttShr>::Fn;
    default: return nullptr;
  }
}
template <TTokenKind K>
struct TSlotConstFn {
  static constexpr TKxPureFn Fn = &SlotConst<K>;
};
template <TWay L>
struct TExprConstWays {
  template <TTokenKind K>
  struct TFn {
    static constexpr TKxPureFn Fn = &ExprConst<K, L>;
  };
};
template <TWay L, TWay R>
struct TBinaryWays {
  template <TTokenKind K>
  struct TFn {
    static constexpr TKxPureFn Fn = &Binary<K, L, R>;
  };
};
template <TWay L>
TKxPureFn BinaryFor(TTokenKind Op, TWay R) {
  switch (R) {
    case wSlot: return ForOperator<TBinaryWays<L, wSlot>::template TFn>(Op);
    case wUnit: return ForOperator<TBinaryWays<L, wUnit>::template TFn>(Op);
    default: return ForOperator<TBinaryWays<L, wExpr>::template TFn>(Op);
  }
}
TKxPureFn BinaryFor(const TKxPureExpr& E) {
  const TWay R = WayOf(*E.Right);
  switch (WayOf(*E.Left)) {
    case wSlot: return BinaryFor<wSlot>(E.Op, R);
    case wUnit: return BinaryFor<wUnit>(E.Op, R);
    default: return BinaryFor<wExpr>(E.Op, R);
  }
}

void Seal(TKxPureExpr& E) {
  if (E.Left) Seal(*E.Left);
  if (E.Right) Seal(*E.Right);
  for (auto& A : E.Args) Seal(*A);
  switch (E.Kind) {
    case TKxPureExpr::kConst: E.Fn = &Const; break;
    case TKxPureExpr::kSlot: E.Fn = &Slot; break;
    case TKxPureExpr::kSlotConst: E.Fn = ForOperator<TSlotConstFn>(E.Op); break;
    case TKxPureExpr::kExprConst:
      E.Fn = WayOf(*E.Left) == wUnit ? ForOperator<TExprConstWays<wUnit>::template TFn>(E.Op)
                                     : ForOperator<TExprConstWays<wExpr>::template TFn>(E.Op);
      break;
    case TKxPureExpr::kBinary: E.Fn = BinaryFor(E); break;
    case TKxPureExpr::kUnary:
      E.Fn = E.Logical ? &NotBoolean : E.Op == ttNot ? &NotInteger : E.Op == ttMinus ? &Negate : &Same;
      break;
    case TKxPureExpr::kCall: E.Fn = &Call; break;
    case TKxPureExpr::kUnit: E.Fn = &Unit; break;
  }
}
void Seal(TKxPureStmt& S) {
  if (S.Value) Seal(*S.Value);
  if (S.Then) Seal(*S.Then);
  if (S.Else) Seal(*S.Else);
  for (auto& I : S.Items) Seal(*I);
}

}  // namespace

void KxPureSeal(TKxPureRoutine& R) {
  if (R.Body) Seal(*R.Body);
  const TKxPureStmt* S = R.Body.get();
  while (S && S->Kind == TKxPureStmt::kBlock) S = S->Items.empty() ? nullptr : S->Items.back().get();
  R.LastAssign =
      S && (S->Kind == TKxPureStmt::kAssign || S->Kind == TKxPureStmt::kAssignUnit) ? S : nullptr;
}

bool KxPureRun(const TKxPureRoutine& R, Integer* Frame, const TKxPureDepth& At) {
  try {
    Invoke(R, Frame, At);
  } catch (TPureStop&) {
    return false;
  }
  return true;
}

}  // namespace kx
