// The compiler: reads a routine body's tokens once into the tree of nodes,
// and the pure (numbers only) form of bodies that only compute.
#include "KxInterpreterCompiled.internal.h"
#include "KxInterpreterTokenRead.internal.h"

#include <pthread.h>

namespace kx {

namespace {

// A call whose result is used the way an argument's is (in a condition, an
// index): the statement interpreter then reads it as an operand, and what
// follows it tells whether its value is used.
template <class TTokens, class TCallT>
void MarkUsedAsOperand(const TTokens& T, const TCallT& C) {
  auto& M = const_cast<TCallT&>(C);
  const auto After = T[size_t(C.AfterTok)].Kind;
  M.InCondition = true;
  M.UsedAfter = (After >= ttNot && After <= ttEquLess) || After == ttRB || After == ttCol || After == ttPoint;
}

}  // namespace

String KxTokenReadKinds() {
  TTokenReadTally& T = TokenReadTally();
  std::lock_guard<std::mutex> Hold(T.Lock);
  String Out;
  for (const auto& [Kind, Count] : T.Counts) Out += Kind + " " + std::to_string(Count) + "\n";
  return Out;
}

// The body D's light call would run from here; null when there is none.
auto TKxInterpreterFunction::TCompiled::TPureMaker::BodyOf(TKxInterpreterFunctionDesc* D) -> const TBody* {
  if (D == EntryD) return &EntryB;
  for (const auto& O : P.Others)
    if (O->D == D) return O->B;
  auto O = std::make_unique<TPure::TOther>();
  O->D = D;
  const TBody* B = TCallAssign::Ready(F, O->K, D);
  if (!B || O->K.ReadyD != D || !O->K.Lean) {
    // A routine whose body the light call could run once compiled.
    Later = Later || (!B && O->K.BeginPos >= 0 && TCallAssign::TypesFit(D) &&
                      (!O->K.BodySlot || !*O->K.BodySlot));
    return nullptr;
  }
  O->B = B;
  O->Serial = B->Serial;
  P.Others.push_back(std::move(O));
  return B;
}

auto TKxInterpreterFunction::TCompiled::TPureMaker::Routine(TKxInterpreterFunctionDesc* D, const TBody& B) -> TKxPureRoutine* {
  for (const auto& M : Made)
    if (M.first == D) return M.second;
  const Integer Count = D->ParamCount;
  const Integer Vars = Count + (D->ResTyp ? 1 : 0);
  if (P.Routines.size() >= MaxRoutines || B.Failed || !B.HasDesc || !B.EndsAtSemicolon ||
      B.ParamCount != Count ||
      Count > TCallAssign::MaxFastParams || B.VarCount < Vars ||
      B.VarCount > KxPureMaxSlots || Integer(B.Decls.size()) != B.VarCount || B.BuiltinsUsed)
    return nullptr;
  TAt Here{&B, std::vector<char>(size_t(B.VarCount)), nullptr};
  auto R = std::make_unique<TKxPureRoutine>();
  R->ParamCount = Count;
  R->SlotCount = B.VarCount;
  // Parameters by value or by var (the var ones are given back after
  // the call, see RunPureGeneral).
  for (Integer I = 0; I < Count; ++I)
    if (!KindOf(D->ParamTypes[size_t(I)] & ~varByRef, Here.Bools[size_t(I)])) return nullptr;
  if (D->ResTyp) {
    // Result starts as the light call sets it, the locals as declared.
    R->ResultSlot = Count;
    if (!KindOf(D->ResTyp, Here.Bools[size_t(Count)])) return nullptr;
    Variant First;
    TCall::TCallee K;
    TCallAssign::InitResult(D, K, First);
    if (First.Data().VType != D->ResTyp) return nullptr;
    R->Init.push_back(NumberOf(First));
  }
  for (Integer I = Vars; I < B.VarCount; ++I) {
    const TBody::TDecl& L = B.Decls[size_t(I)];
    if (!KindOf(L.VTyp, Here.Bools[size_t(I)]) || L.Init.Data().VType != L.VTyp) return nullptr;
    R->Init.push_back(NumberOf(L.Init));
  }
  Here.R = R.get();
  P.Routines.push_back(std::move(R));
  Made.emplace_back(D, Here.R);
  TAt* const Outer = At;
  At = &Here;
  auto Body = std::make_unique<TKxPureStmt>();
  bool Ok = true;
  for (const TStmt* S : B.Root.Stmts) {
    auto X = Stmt(*S, 1);
    if (!X) {
      Ok = false;
      break;
    }
    Body->Items.push_back(std::move(X));
  }
  At = Outer;
  if (!Ok) return nullptr;
  Here.R->Body = Body->Items.size() == 1 ? std::move(Body->Items[0]) : std::move(Body);
  return Here.R;
}

// S at the nesting depth Nest above its routine's start, while it runs.
auto TKxInterpreterFunction::TCompiled::TPureMaker::Stmt(const TStmt& S, Integer Nest) -> std::unique_ptr<TKxPureStmt> {
  Room(Nest, S.SkipDepth);
  auto N = std::make_unique<TKxPureStmt>();
  if (dynamic_cast<const TEmpty*>(&S)) return N;
  if (const auto* Bl = dynamic_cast<const TBlock*>(&S)) {
    for (const TStmt* I : Bl->Items.Stmts) {
      auto X = Stmt(*I, Nest + 1);
      if (!X) return nullptr;
      N->Items.push_back(std::move(X));
    }
    return N;
  }
  if (const auto* I = dynamic_cast<const TIf*>(&S)) {
    const TX& X = I->Cond;
    if (!X.Live || !X.Quick || X.Calls) return nullptr;
    P.Live.push_back(&X.Live);
    Room(Nest, X.Cost + std::max(I->Then->SkipDepth, I->Else ? I->Else->SkipDepth : 0));
    bool Bool = false;
    N->Kind = TKxPureStmt::kIf;
    N->Value = Expr(*X.Quick, false, Nest, Bool);
    if (!N->Value || !Bool || !(N->Then = Stmt(*I->Then, Nest + 1))) return nullptr;
    if (I->Else && !(N->Else = Stmt(*I->Else, Nest + 1))) return nullptr;
    return N;
  }
  if (const auto* CA = dynamic_cast<const TCallAssign*>(&S)) {
    if (CA->Statement || CA->MemberTarget || CA->TargetBase || !CA->TargetIndex.empty() ||
        CA->Members || CA->InOrder || CA->UnitTarget || CA->OrderedCalls || CA->Index.Fast ||
        !CA->Root || CA->Bails >= MaxBails)
      return nullptr;
    P.Bails.push_back(&CA->Bails);
    Room(Nest, CA->Cost);
    return Assign(*N, CA->Slot, *CA->Root, true, Nest);
  }
  if (const auto* A = dynamic_cast<const TAssign*>(&S)) {
    const TX& X = A->Value;
    if (dynamic_cast<const TElemAssign*>(A) || A->Index.Fast || !X.Live || !X.Quick || X.Calls)
      return nullptr;
    P.Live.push_back(&X.Live);
    Room(Nest, X.Cost);
    return Assign(*N, A->Slot, *X.Quick, false, Nest);
  }
  return nullptr;
}

// E, of an Integer (Bool false) or a Boolean; calls only where Calls.
auto TKxInterpreterFunction::TCompiled::TPureMaker::Expr(const TExpr& E, bool Calls, Integer Nest, bool& Bool) -> std::unique_ptr<TKxPureExpr> {
  const TExpr& X = Looked(E);
  auto N = std::make_unique<TKxPureExpr>();
  if (const auto* L = dynamic_cast<const TLit*>(&X)) {
    char B = 0;
    if (!KindOf(L->Value.Data().VType, B)) return nullptr;
    Bool = B;
    N->Value = NumberOf(L->Value);
    return N;
  }
  if (const auto* L = dynamic_cast<const TLocal*>(&X)) {
    if (L->Slot >= At->B->VarCount) {
      // A unit-level variable (see TPure::Units).
      N->Slot = UnitIndex(L->Slot, Bool);
      if (N->Slot < 0) return nullptr;
      N->Kind = TKxPureExpr::kUnit;
      N->Cell = &P.UnitVals[N->Slot];
      return N;
    }
    if (L->Slot < 0) return nullptr;
    Bool = At->Bools[size_t(L->Slot)];
    N->Kind = TKxPureExpr::kSlot;
    N->Slot = L->Slot;
    return N;
  }
  if (const auto* U = dynamic_cast<const TUnary*>(&X)) {
    N->Left = Expr(*U->Operand, Calls, Nest, Bool);
    if (!N->Left) return nullptr;
    if (Bool ? U->Op != ttNot : U->Op != ttNot && U->Op != ttMinus && U->Op != ttPlus)
      return nullptr;
    N->Kind = TKxPureExpr::kUnary;
    N->Op = U->Op;
    N->Logical = Bool;
    return N;
  }
  if (const auto* Bin = dynamic_cast<const TBinary*>(&X)) {
    bool LB = false, RB = false;
    N->Left = Expr(*Bin->Left, Calls, Nest, LB);
    if (!N->Left) return nullptr;
    N->Right = Expr(*Bin->Right, Calls, Nest, RB);
    if (!N->Right || LB != RB) return nullptr;
    switch (Bin->Op) {
      case ttPlus: case ttMinus: case ttMul: case ttIntDiv: case ttMod: case ttShl:
      case ttShr:
        if (LB) return nullptr;
        Bool = false;
        break;
      case ttEqu: case ttNotEqu: case ttLess: case ttGreater: case ttEquLess: case ttEquGreater:
        if (LB) return nullptr;
        Bool = true;
        break;
      case ttAnd: case ttOr: case ttXor:
        Bool = LB;
        break;
      default:
        return nullptr;
    }
    N->Op = Bin->Op;
    N->Logical = LB;
    N->Kind = TKxPureExpr::kBinary;
    if (!LB && N->Left->Kind == TKxPureExpr::kSlot && N->Right->Kind == TKxPureExpr::kConst) {
      N->Kind = TKxPureExpr::kSlotConst;
      N->Slot = N->Left->Slot;
      N->Value = N->Right->Value;
      N->Left.reset();
      N->Right.reset();
    } else if (!LB && N->Right->Kind == TKxPureExpr::kConst) {
      N->Kind = TKxPureExpr::kExprConst;
      N->Value = N->Right->Value;
      N->Right.reset();
    }
    return N;
  }
  if (const auto* C = dynamic_cast<const TCall*>(&X)) {
    if (!Calls || C->IsMember || C->Member() ||
        C->Args.size() > size_t(TCallAssign::MaxFastParams))
      return nullptr;
    const TCallAssign::TTarget T = TCallAssign::Answer(F, Prep, *C);
    TKxInterpreterFunctionDesc* const D = T.D;
    // A function taking its arguments by value.
    if (!D || T.M || D->ParamCount != Integer(C->Args.size()) || !D->ResTyp ||
        TCallAssign::VarParams(D))
      return nullptr;
    const TBody* B = BodyOf(D);
    if (!B) return nullptr;
    N->Callee = Routine(D, *B);
    if (!N->Callee) return nullptr;
    for (size_t I = 0; I < C->Args.size(); ++I) {
      bool AB = false;
      auto A = Expr(*C->Args[I], true, Nest, AB);
      if (!A || AB != (D->ParamTypes[I] == varBoolean)) return nullptr;
      N->Args.push_back(std::move(A));
    }
    N->Kind = TKxPureExpr::kCall;
    // The compiled call steps the value stack and nesting depth by the
    // call's own entries from the statement's (see TAtCall); one level
    // of nesting more is room to spare.
    N->StackStep = C->StackDepth;
    N->NestStep = Nest + C->EvalDepth + 1;
    Bool = D->ResTyp == varBoolean;
    return N;
  }
  return nullptr;
}

// Whether everything P rests on stands (see TPure).
auto TKxInterpreterFunction::TCompiled::PureStands(TFn& F, TPure& P) -> bool {
  if (!P.Made || F.FAdapter != P.A || F.FSharedAdapter != P.S || F.FSerial != P.Serial ||
      F.FCurUnitSerial != P.Unit || KxInterpreterLookupEpoch() != P.Epoch ||
      F.CompiledBodyScope() != P.Scope || F.FAdapter->SrcVars()->Changes() != P.VarsA ||
      F.FSharedAdapter->SrcVars()->Changes() != P.VarsS)
    return false;
  // A body the light call finds in the current source is alive: its
  // serial tells it from another body made where a freed one stood.
  for (const auto& O : P.Others)
    if (TCallAssign::ReadyNow(F, O->K, O->D) != O->B || O->B->Serial != O->Serial) return false;
  return true;
}

// Makes P for D's body B now; false when it cannot be made (PureOff set
// when it never can).
auto TKxInterpreterFunction::TCompiled::MakePure(TFn& F, TKxInterpreterFunctionDesc* D, const TBody& B, TPure& P) -> bool {
  const Integer Tries = P.Tries, Stops = P.Stops;
  P = TPure();
  P.Tries = Tries;
  P.Stops = Stops;
  if (!F.FAdapter || !F.FSharedAdapter) return false;
  P.D = D;
  P.A = F.FAdapter;
  P.S = F.FSharedAdapter;
  P.Serial = F.FSerial;
  P.Unit = F.FCurUnitSerial;
  P.Epoch = KxInterpreterLookupEpoch();
  P.Scope = F.CompiledBodyScope();
  P.VarsA = F.FAdapter->SrcVars()->Changes();
  P.VarsS = F.FSharedAdapter->SrcVars()->Changes();
  TPureMaker M(F, P, D, B);
  if (M.Routine(D, B) && P.Scope) {
    for (const auto& R : P.Routines) KxPureSeal(*R);
    P.Made = true;
    return true;
  }
  // A routine called whose body is not compiled yet may have one by the
  // next call; a few such tries, then the body runs compiled for good.
  if (!M.Later || ++P.Tries >= MaxPureTries) B.PureOff = true;
  P.Routines.clear();
  return false;
}

// Where skipping an expression or designator starting at P stops.
auto TKxInterpreterFunction::TCompiled::TCompiler::VocabEnd(size_t P) const -> size_t {
  Integer Depth = 0;
  for (;;) {
    TTokenKind T = Kind(P);
    if (T == ttLB || T == ttLS) {
      ++Depth;
    } else if (T == ttRB || T == ttRS) {
      if (Depth == 0) return P;
      --Depth;
    } else if (Depth == 0 ? !KxInExpressionVocabulary(T) : !KxInBracketsVocabulary(T)) {
      if (Depth == 0) return P;
      Fail();
    }
    ++P;
  }
}

// Where the token-reading evaluation could stop before the end that
// skipping finds, the tree could not tell where the stream stands.
auto TKxInterpreterFunction::TCompiled::TCompiler::CheckStops(size_t First, size_t End) const -> void {
  Integer Depth = 0;
  for (size_t P = First; P < End; ++P) {
    TTokenKind T = B.T[P].Kind;
    if (T == ttLB || T == ttLS) {
      ++Depth;
    } else if (T == ttRB || T == ttRS) {
      --Depth;
    } else if (Depth == 0 && T == ttCol) {
      Fail();
    } else if (Depth == 0 && T == ttPoint) {
      if (P == First) Fail();
      size_t Q = P - 1;
      // Back to the opening bracket: it must follow a name, or (a[i][j].f)
      // close an index of the element before it.
      for (bool Group = B.T[Q].Kind == ttRB || B.T[Q].Kind == ttRS; Group;) {
        const bool Square = B.T[Q].Kind == ttRS;
        Integer D = 0;
        for (;;) {
          TTokenKind K = B.T[Q].Kind;
          if (K == ttRB || K == ttRS) ++D;
          else if ((K == ttLB || K == ttLS) && --D == 0) break;
          if (Q == First) Fail();
          --Q;
        }
        if (Q == First) Fail();
        --Q;
        Group = Square && B.T[Q].Kind == ttRS;
      }
      if (B.T[Q].Kind != ttIdentifier) Fail();
    }
  }
}

auto TKxInterpreterFunction::TCompiled::TCompiler::Expr(size_t P, bool WithCalls) -> TX {
  TX X;
  X.First = Integer(P);
  // A part of an expression (see StrayOf) ends at its limit, whatever
  // text stands after that.
  size_t End = CutAtEnd && ExprLimit ? ExprLimit : VocabEnd(P);
  if (ExprLimit && End > ExprLimit) End = ExprLimit;
  X.End = Integer(End);
  X.Cost = Integer(End - P) + 2;
  size_t Q = P;
  AllowCalls = WithCalls;
  BadTextMade = false;
  Calls = 0;
  InArgs = 0;
  SawOther = false;
  SawField = false;
  ArgFields = false;
  StackCount = 0;
  MaxDepth = MaxStack = 0;
  RoomStart();
  PExpr Fast = Eval(Q, -1, End, 0);
  AllowCalls = false;
  if (Fast && Q == End) {
    X.Fast = std::move(Fast);
    X.Room = RoomPlan();
    // The tree mirrors the evaluator's levels and value-stack entries, so
    // the room reading it token by token would take is known: a long
    // expression needs no more than its deepest nesting (the count of its
    // tokens would refuse it wherever a few values stand on the stack).
    X.Cost = std::max(MaxDepth + 1, MaxStack) + 2;
  } else {
    CheckStops(P, End);
  }
  X.Seal();
  return X;
}

// Mirrors the evaluator's precedence procedure; null for anything the
// tree does not cover.
auto TKxInterpreterFunction::TCompiled::TCompiler::Eval(size_t& P, TTokenKind OpTyp, size_t End, Integer Depth) -> PExpr {
  if (Depth > MaxTreeDepth) return nullptr;
  MaxDepth = std::max(MaxDepth, Depth);
  // The evaluator takes its level here, on the token it stands on.
  RoomPoints.push_back({Integer(P), Depth + 1, RoomEffects, false, Calls - RoomCalls});
  PExpr Result;
  bool Pushed = false;
  if (OpTyp != -1) ++P;
  if (P > End) return nullptr;
  const bool StartsWithIdentifier = B.T[P].Kind == ttIdentifier;
  for (;;) {
    if (P > End) return nullptr;
    // A part of an expression (see StrayOf) ends at End whatever stands there.
    if (P == End && CutAtEnd) return Result;
    const TTokenKind T = B.T[P].Kind;
    const TTokenKind Prev = P > 0 ? B.T[P - 1].Kind : ttEmpty;
    if (IsOperand(T)) {
      if (P >= End) return nullptr;
      Result = Operand(P, End, Depth);
      if (!Result || P > End) return nullptr;
      if (Result->Kind != TExpr::ekLit && Result->Kind != TExpr::ekLocal) ++RoomEffects;
      if (IsOperand(B.T[P].Kind) && !(CutAtEnd && P == End)) {
        // An operand right after a literal or a local, which reading has
        // no effect of: refused there.
        if (!BadTextNodes || P >= End) return nullptr;
        if (Result->Kind == TExpr::ekLit || Result->Kind == TExpr::ekLocal) return BadText(P, End, true);
        // After a call or a member's value, which are read first: the
        // refusal stands as the right operand of an operator never applied.
        return ReadThenBadText(std::move(Result), P, End);
      }
      if (Prior(B.T[P].Kind) < Prior(OpTyp)) return Result;
    } else if (T == ttNot || ((T == ttPlus || T == ttMinus) && !IsOperand(Prev) &&
                              Prev != ttRB && Prev != ttRS)) {
      if (P >= End) return nullptr;
      const Integer CallsBefore = Calls;
      const bool OtherBefore = SawOther;
      SawOther = false;
      auto U = std::make_unique<TUnary>();
      U->Op = T;
      U->Operand = Eval(P, ttNot, End, Depth + 1);
      if (!U->Operand) return nullptr;
      const bool OperandOther = SawOther;
      SawOther = OtherBefore || OperandOther;
      // With calls in the operand it stands beside calls as a binary
      // operator does (see TCallAssign::UnaryHere); so does one of an
      // operand read where it stands (a literal, a local, an element, a
      // field) beside calls, in the statement or in a call's argument, its
      // operator applied once the operand is read.
      if (Calls != CallsBefore || (AllowCalls && !OperandOther)) U->After = Integer(P);
      else SawOther = true;
      U->RoomBefore = Integer(RoomPoints.size());
      SpecializeUnary(*U);
      Result = std::move(U);
      ++RoomEffects;
    } else if (KxIsBinaryOperator(T)) {
      // An operator before any operand of its level: "expression expected".
      if (!Pushed && BadTextNodes && P < End) return BadText(P, End, false);
      if (Prior(OpTyp) >= Prior(T)) return Result;
      if (!Pushed || P >= End) return nullptr;
      auto Bin = NewBinary(T);
      Bin->Op = T;
      Bin->Left = std::move(Result);
      --StackCount;  // the left operand is taken off the value stack
      Bin->Right = Eval(P, T, End, Depth + 1);
      if (!Bin->Right) return nullptr;
      Bin->After = Integer(P);
      Bin->RoomBefore = Integer(RoomPoints.size());
      ByteOperands(*Bin);
      Result = Specialize(WithLocalConst(std::move(Bin)));
      ++RoomEffects;
    } else if (T == ttLB) {
      // The group's operators and calls are nodes like any others: the
      // depth it adds is in theirs.
      if (P >= End) return nullptr;
      Result = Eval(P, ttLB, End, Depth + 1);
      if (!Result) return nullptr;
      // Refused text inside: nothing after it is read.
      if (P >= End && BadTextMade) continue;
      if (P >= End || B.T[P].Kind != ttRB) return nullptr;
      ++P;
      if (IsOperand(B.T[P].Kind) && !(CutAtEnd && P == End)) {
        // An operand right after the group: refused there, once the
        // group's calls ran.
        if (!BadTextNodes || P >= End) return nullptr;
        return ReadThenBadText(std::move(Result), P, End);
      }
    } else if (T == ttLS) {
      Result = SetOf(P, End, Depth);
      if (!Result) return nullptr;
      if (IsOperand(B.T[P].Kind) && !(CutAtEnd && P == End)) {
        if (!BadTextNodes || P >= End) return nullptr;
        return ReadThenBadText(std::move(Result), P, End);
      }
    } else {
      // The end of the expression.
      if (!Result) {
        // Nothing before it at this level (1 + ;): "expression expected".
        if (!BadTextNodes || P > End) return nullptr;
        return BadText(P, End, false);
      }
      if (StartsWithIdentifier) return Result;
      // With calls in it, the check is made after them (see ValueHere).
      auto N = std::make_unique<TNotEmpty>();
      N->Operand = std::move(Result);
      N->At = Integer(P);
      N->RoomBefore = Integer(RoomPoints.size());
      return N;
    }
    Pushed = true;
    MaxStack = std::max(MaxStack, ++StackCount);
    // The value is pushed with the token after it current.
    RoomPoints.push_back({Integer(P), StackCount, RoomEffects, true, Calls - RoomCalls});
  }
}

// [a, b, ...] at P, each element an Integer literal, a lone name of a
// local or unit-level variable, or (with calls allowed) any other
// designator (F(1), a[i], r.f, a name no slot holds), which the evaluator
// reads where it stands, as it reads every element of a set, or a range
// low..high of two of them; P goes past the ']'. Any other token after an
// element (an operator, a second '..') is where the evaluator says "']'
// expected", and any token but those where a range's high bound should
// stand is where it says "expression expected". The node gives
// its value or raises wherever it stands, also beside calls: each element
// is read where the constructor stands.
auto TKxInterpreterFunction::TCompiled::TCompiler::SetOf(size_t& P, size_t End, Integer Depth) -> PExpr {
  auto S = std::make_unique<TSetCons>();
  S->Tok = Integer(P);
  size_t Q = P + 1;
  bool High = false;  // the element read next is a range's high bound
  while (Q < End && (Kind(Q) == ttInteger || Kind(Q) == ttIdentifier)) {
    TSetCons::TElem E;
    E.Tok = Integer(Q);
    if (Kind(Q) == ttInteger) {
      E.Literal = B.T[Q].Value;
      ++Q;
    } else {
      const TTokenKind After = Kind(Q + 1);
      if (B.T[Q].Slot >= 0 && After != ttLB && After != ttLS && After != ttPoint) {
        E.Slot = B.T[Q].Slot;
        ++Q;
      } else {
        // The designator's extent, as the evaluator reads it: brackets
        // after a name, and '.' with the next name.
        if (!AllowCalls) return nullptr;
        ++Q;
        for (;;) {
          if (Kind(Q) == ttLB || Kind(Q) == ttLS) {
            Q = Closing(Q);
            if (Q >= End) return nullptr;
            ++Q;
          } else if (Kind(Q) == ttPoint && Kind(Q + 1) == ttIdentifier) {
            Q += 2;
          } else {
            break;
          }
        }
        if (Q >= End) return nullptr;
        E.Read = true;
        // It may run anything, where it stands: the statement runs as one
        // with calls (never tried twice), whose calls read their arguments
        // in order (see InOrderOf).
        ++Calls;
        ReadCalls = true;
        B.ReadRooms[E.Tok] = {Depth + 1, StackCount};
      }
    }
    S->Elems.push_back(std::move(E));
    if (!High && Kind(Q) == ttDoublePoint) {
      // A range: a high bound that is no literal nor name is where the
      // evaluator says "expression expected", once the low bound is read.
      S->Elems.back().ToNext = true;
      ++Q;
      if (Q >= End) return nullptr;
      if (Kind(Q) != ttInteger && Kind(Q) != ttIdentifier) {
        S->BadTok = Integer(Q);
        S->BadHigh = true;
        Q = Closing(P);
        if (Q >= End) return nullptr;
        P = Q + 1;
        return S;
      }
      High = true;
      continue;
    }
    High = false;
    if (Kind(Q) != ttCol) break;
    ++Q;
  }
  if (Q >= End) return nullptr;
  if (Kind(Q) != ttRS) {
    // Nothing after the set runs: the tree goes on past its ']'.
    S->BadTok = Integer(Q);
    Q = Closing(P);
    if (Q >= End) return nullptr;
  }
  P = Q + 1;
  return S;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::RoomPlan() const -> std::shared_ptr<const TRoomPlan> {
  auto Plan = std::make_shared<TRoomPlan>();
  Plan->Points = RoomPoints;
  for (const TRoomPoint& P : RoomPoints)
    (P.Push ? Plan->StackNeed : Plan->NestNeed) = std::max(P.Push ? Plan->StackNeed : Plan->NestNeed, P.Need);
  Plan->Calls = Calls != RoomCalls;
  return Plan;
}

// The element or field that Make reads. In the statement itself and in
// the arguments of its calls alike, it stands beside calls as a local
// does: the statement's calls are made in order and it is read where it
// stands (see TCallAssign::ValueHere), its own node or, when that cannot
// give it, the evaluator reading the designator at its first token, which
// then gives the value or the error there as reading the statement would.
template <class TMake>
auto TKxInterpreterFunction::TCompiled::TCompiler::InOrder(TMake&& Make, Integer Depth) -> PExpr {
  const bool SavedOther = SawOther, SavedField = SawField, SavedArgFields = ArgFields;
  const Integer CallsBefore = Calls, StackBefore = StackCount;
  PExpr E = Make();
  // A field of an element (a[F(i)].x) marks itself a field: what counts is
  // whether its index holds one.
  bool FieldBefore = SawField;
  if (const auto* Fd = dynamic_cast<const TField*>(E.get()); Fd && Fd->Index && !SavedField) {
    const size_t Close = Closing(size_t(Fd->Tok) + 1);
    FieldBefore = false;
    for (size_t I = size_t(Fd->Tok) + 2; I < Close; ++I)
      if (B.T[I].Kind == ttPoint) FieldBefore = true;
  }
  if (E && Calls == CallsBefore) {
    SawOther = SavedOther;
    SawField = SavedField;
  } else if (E && AllowCalls && !FieldBefore &&
             (dynamic_cast<const TElem*>(E.get()) || dynamic_cast<const TElem2*>(E.get()) ||
              dynamic_cast<const TField*>(E.get()))) {
    // Its indexes call: the node cannot give it (a call gives no value
    // there), so the evaluator reads the whole designator where it stands,
    // making those calls in order as reading the statement does. The
    // fields in its indexes (la[(r.A or F(x)) mod 5] in an argument) are
    // read by that reading too, in their order; fields in arguments before
    // it are read in order with the calls (see InOrderOf).
    SawOther = SavedOther;
    SawField = SavedField;
    ArgFields = SavedArgFields;
    ReadCalls = true;
    B.ReadRooms[E->Tok] = {Depth + 1, StackBefore};
  }
  return E;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::Operand(size_t& P, size_t End, Integer Depth) -> PExpr {
  const TTok& Tk = B.T[P];
  if (Tk.Kind != ttIdentifier) {
    auto L = std::make_unique<TLit>();
    L->Value = Tk.Value;
    L->ConstKind = SmallOf(L->Value, L->ConstValue);
    if (L->ConstKind != skOther) L->Read = TExpr::rkConst;
    L->NumKind = NumOf(L->Value, L->NumValue);
    L->SmallFn = &ConstSmall;
    L->NumFn = &ConstNum;
    ++P;
    return L;
  }
  if (P + 1 > End) return nullptr;
  const TTokenKind Next = B.T[P + 1].Kind;
  if (Tk.Slot < 0) {
    if (Next == ttLB)
      if (PExpr E = Builtin(P, End, Depth)) return E;
    const bool IsNull = Cmp(Tk.Text, "Null");
    if (NilNodes && (IsNull || Cmp(Tk.Text, "nil")) && (LoneArgument(P) || NilOperand(P))) {
      // Where the node cannot say (the frame grown by an 'on' clause's
      // variable, a host answering the name), the name is read at its token.
      auto N = std::make_unique<TNil>();
      N->IsNull = IsNull;
      N->Tok = Integer(P);
      ++P;
      return N;
    }
    // Where no call may stand (the argument of Length), a clause
    // variable's message is a node of its own.
    if (Next == ttPoint && !AllowCalls)
      if (PExpr E = CaughtMessage(P, End)) return E;
    if (Next == ttPoint && ObjNamed(P) && AllowCalls) return NamedMember(P, End, Depth);
    if (ObjNamed(P) && Next != ttPoint && Next != ttLB && Next != ttLS &&
        !(Next == ttColon && !((InLabel || ColonEnds) && P + 1 == End)))
      return NamedObject(P);
    if (Next == ttPoint && AllowCalls) return ClassMember(P, End, Depth);
    if (AllowCalls && Next == ttLB) {
      // More arguments than a call takes: the evaluator reads them where
      // the call stands until it refuses one.
      if (MoreArgsThanTaken(P + 1)) return ReadHere(P, End, Depth);
      return Linked(Call(P, End, Depth), P, End, Depth);
    }
    // f without brackets beside other operands: called as f() is, with
    // what answers the name when the statement runs (a name that answers
    // no routine then sends the statement the token-reading way).
    // The lone right side of an assignment to a member (o.OnClick := Tick)
    // may bind an event instead: read the statement interpreter's way.
    const bool MemberSide = !LoneEventSide && P >= 4 && KxEndsStatement(Next) && B.T[P - 1].Kind == ttEqu &&
                            B.T[P - 2].Kind == ttColon && B.T[P - 3].Kind == ttIdentifier &&
                            B.T[P - 4].Kind == ttPoint;
    if (AllowCalls && !MemberSide && Next != ttLS && Next != ttPoint &&
        !(Next == ttColon && !((InLabel || ColonEnds) && P + 1 == End))) {
      if (PExpr E = BareCall(P, Depth)) return E;
      // A type's name (TObject <> nil) is the class or cast it means then,
      // read where it stands.
      if (Next != ttLB && TypeName2VarTyp(Tk.Text)) return ReadHere(P, End, Depth, 0, true);
      return nullptr;
    }
    // N[i] of a name no slot holds (a host's object and its default
    // property, a name of another scope): read where it stands.
    if (AllowCalls && Next == ttLS) return ReadHere(P, End, Depth);
    return nullptr;
  }
  if (Next == ttPoint && MemberCallAt(P, End)) return MemberCall(P, End, Depth);
  // o.f[i] of an object a local or unit-level name holds.
  if (Next == ttPoint && AllowCalls && (ObjectName(P) || UnitAheadName(P)) && P + 3 < End &&
      B.T[P + 2].Kind == ttIdentifier && B.T[P + 3].Kind == ttLS) {
    // o.f[i][j]: an element of what the member gives (a character of a
    // line), read where it stands.
    if (const size_t Close = Closing(P + 3); Close < End && B.T[Close + 1].Kind == ttLS)
      return ReadHere(P, End, Depth, P + 3);
    PExpr E = MemberCall(P, End, Depth);
    if (E) static_cast<TCall&>(*E).Indexed = true;
    return Linked(std::move(E), P, End, Depth);
  }
  if (Next == ttPoint && AllowCalls && MemberReadAt(P, End)) return MemberRead(P, Depth, End);
  // o[i] of an object a local or unit-level name holds; another form
  // (o[i].f, o[i][j]) is left to the element's node.
  if (Next == ttLS && AllowCalls && DefaultIndexed(P)) {
    size_t Q = P;
    if (PExpr E = Call(Q, End, Depth)) {
      auto& C = static_cast<TCall&>(*E);
      C.ObjSlot = Tk.Slot;
      C.Indexed = C.DefaultIndex = true;
      P = Q;
      return E;
    }
  }
  if ((Next == ttPoint || Next == ttLS) && AllowCalls)
    if (PExpr E = FieldElementRead(P, End, Depth)) return E;
  if (Next == ttPoint) return InOrder([&] { return Field(P, P + 1, End, nullptr); }, Depth);
  // x(...) of a variable, where calls may stand: the designator read
  // where it stands (see TReadHere).
  if (Next == ttLB && AllowCalls) return ReadHere(P, End, Depth);
  // (A case label's ':' ends it.)
  if (Next == ttLB || (Next == ttColon && !((InLabel || ColonEnds) && P + 1 == End))) return nullptr;
  if (Next != ttLS) {
    auto L = std::make_unique<TLocal>();
    L->Slot = Tk.Slot;
    L->DirectSlot = Tk.Slot;
    L->Read = TExpr::rkSlot;
    L->SmallFn = &SlotSmall;
    L->NumFn = &SlotNum;
    L->RecordType = RecordType;
    L->Tok = Integer(P);
    ++P;
    return L;
  }
  return InOrder([&] { return Element(P, End, Depth); }, Depth);
}

// The name at P with the brackets after it (or o.f[i][j]..., the
// indexes from Open on; or the name alone, Lone), read where it stands by the evaluator, which may
// run anything there (see TReadHere); null when more of a designator
// follows the brackets. P goes past them.
auto TKxInterpreterFunction::TCompiled::TCompiler::ReadHere(size_t& P, size_t End, Integer Depth, size_t Open, bool Lone) -> PExpr {
  size_t Close = Lone ? P : Closing(Open ? Open : P + 1);
  if (Close >= End) return nullptr;
  // o.f[i][j]: each bracket after it indexes what the one before gave.
  while (Open && B.T[Close + 1].Kind == ttLS) {
    Close = Closing(Close + 1);
    if (Close >= End) return nullptr;
  }
  const TTokenKind After = B.T[Close + 1].Kind;
  if (After == ttPoint || After == ttLS || After == ttLB ||
      (After == ttColon && !((InLabel || ColonEnds) && Close + 1 == End)))
    return nullptr;
  auto N = std::make_unique<TReadHere>();
  N->Tok = Integer(P);
  // The statement runs as one with calls, each read in its place.
  ++Calls;
  ReadCalls = true;
  B.ReadRooms[N->Tok] = {Depth + 1, StackCount};
  P = Close + 1;
  return N;
}

// a[i][j] alone, both indexes without calls, of a variable (see
// TElemOfElem), or the target of a[i][j] := e (AsTarget): found in place,
// as TElem finds its element. Where the node cannot find it, it gives up:
// beside calls the evaluator then reads it where it stands (see
// TCallAssign::ValueHere), else the statement's twin does. Null for
// another form.
auto TKxInterpreterFunction::TCompiled::TCompiler::ElementOfElement(size_t& P, size_t Close, size_t End, Integer Depth, bool AsTarget) -> PExpr {
  const size_t Close2 = Closing(Close + 1);
  if (Close2 >= End || B.T[P].Slot < 0) return nullptr;
  const TTokenKind After = Kind(Close2 + 1);
  // (A case label's ':' ends it.)
  if (After == ttLS || After == ttPoint || After == ttLB ||
      (After == ttColon && !AsTarget && !((InLabel || ColonEnds) && Close2 + 1 == End)))
    return nullptr;
  // A whole argument may be given for a var parameter: its place is the
  // evaluator's to mark, reading it where it stands (see PlaceFor).
  if (InArgs > 0 && P > 0 && (Kind(P - 1) == ttLB || Kind(P - 1) == ttCol) &&
      (After == ttRB || After == ttCol))
    return nullptr;
  const bool SavedCalls = AllowCalls;
  const Integer SavedStack = StackCount;
  AllowCalls = false;
  size_t Q1 = P + 2, Q2 = Close + 2;
  PExpr I1 = Q1 < Close ? Eval(Q1, -1, Close, Depth + 1) : nullptr;
  StackCount = SavedStack;
  PExpr I2 = I1 && Q1 == Close && Q2 < Close2 ? Eval(Q2, -1, Close2, Depth + 1) : nullptr;
  StackCount = SavedStack;
  AllowCalls = SavedCalls;
  if (!I2 || Q2 != Close2) return nullptr;
  auto E = std::make_unique<TElemOfElem>();
  E->Tok = Integer(P);
  E->Slot = B.T[P].Slot;
  E->ArrayType = ArrayType;
  E->Index1 = std::move(I1);
  E->Index2 = std::move(I2);
  E->Alone = true;
  P = Close2 + 1;
  return E;
}

// r.f[i]..., r.s[i], a[i].f[j]... of a local or unit-level name at P: an
// element of a field, read by the evaluator where it stands as an element
// of an element is (see TElemOfElem), the statement running as one with
// calls. Null for another form (a call at its end among them).
auto TKxInterpreterFunction::TCompiled::TCompiler::FieldElementRead(size_t& P, size_t End, Integer Depth) -> PExpr {
  size_t Q = P + 1;
  auto Brackets = [&] {
    while (Q < End && Kind(Q) == ttLS) Q = Closing(Q) + 1;
  };
  Brackets();
  bool Indexed = false;
  while (Q + 1 < End && Kind(Q) == ttPoint && Kind(Q + 1) == ttIdentifier) {
    Q += 2;
    Indexed = Indexed || (Q < End && Kind(Q) == ttLS);
    Brackets();
  }
  if (!Indexed || Q > End || Kind(Q) == ttPoint || Kind(Q) == ttLB ||
      (Kind(Q) == ttColon && !((InLabel || ColonEnds) && Q == End)))
    return nullptr;
  auto E = std::make_unique<TElemOfElem>();
  E->Tok = Integer(P);
  ++Calls;
  ReadCalls = true;
  B.ReadRooms[E->Tok] = {Depth + 1, StackCount};
  P = Q;
  return E;
}

// a[i], a[i, j] and a[i].f for a local or unit-level array a (see
// Operand).
auto TKxInterpreterFunction::TCompiled::TCompiler::Element(size_t& P, size_t End, Integer Depth) -> PExpr {
  const TTok& Tk = B.T[P];
  const bool SavedOther = SawOther;
  SawOther = true;
  size_t Close = Closing(P + 1);
  if (Close >= End) return nullptr;
  const TTokenKind After = B.T[Close + 1].Kind;
  if (After == ttLS)
    if (PExpr E = ElementOfElement(P, Close, End, Depth)) return E;
  if (After == ttLS && AllowCalls) {
    // a[i][j]... and a[i][j].f...: read by the evaluator where it stands,
    // as a designator beside calls is (see TElemOfElem); a call at its end
    // is left to the other forms.
    size_t Q = Close + 1;
    auto Brackets = [&] {
      while (Q < End && Kind(Q) == ttLS) Q = Closing(Q) + 1;
    };
    Brackets();
    while (Q + 1 < End && Kind(Q) == ttPoint && Kind(Q + 1) == ttIdentifier) {
      Q += 2;
      Brackets();
    }
    if (Q > End || Kind(Q) == ttPoint || Kind(Q) == ttLB ||
        (Kind(Q) == ttColon && !((InLabel || ColonEnds) && Q == End)))
      return nullptr;
    auto E = std::make_unique<TElemOfElem>();
    E->Tok = Integer(P);
    SawOther = SavedOther;
    ++Calls;
    ReadCalls = true;
    B.ReadRooms[E->Tok] = {Depth + 1, StackCount};
    P = Q;
    return E;
  }
  if (After == ttLS || After == ttLB || (After == ttColon && !((InLabel || ColonEnds) && Close + 1 == End)))
    return nullptr;
  size_t Q = P + 2;
  // Each index is an expression of its own: the value stack stands where
  // it stood once it is read (see RoomPoints).
  const Integer SavedStack = StackCount;
  PExpr Index = Eval(Q, -1, Close, Depth + 1);
  StackCount = SavedStack;
  if (Index && Q < Close && B.T[Q].Kind == ttCol) {
    // a[i, j] and a[i, j].f
    size_t Q2 = Q + 1;
    PExpr Second = Q2 < Close ? Eval(Q2, -1, Close, Depth + 1) : nullptr;
    StackCount = SavedStack;
    if (!Second || Q2 != Close) return nullptr;
    if (After == ttPoint) return Field(P, Close + 1, End, std::move(Index), std::move(Second));
    auto E = std::make_unique<TElem2>();
    E->Slot = Tk.Slot;
    E->ArrayType = ArrayType;
    E->Index1 = std::move(Index);
    E->Index2 = std::move(Second);
    E->Tok = Integer(P);
    P = Close + 1;
    return E;
  }
  if (!Index || Q != Close) return nullptr;
  if (After == ttPoint) return Field(P, Close + 1, End, std::move(Index));
  auto E = std::make_unique<TElem>();
  E->Slot = Tk.Slot;
  E->ArrayType = ArrayType;
  E->Index = std::move(Index);
  E->Tok = Integer(P);
  SpecializeElem(*E);
  P = Close + 1;
  return E;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::Field(size_t& P, size_t Dot, size_t End, PExpr Index, PExpr Index2) -> PExpr {
  std::vector<TFieldRef::TVia> Via;
  NestedFields(Dot, End, Via);
  if (!FieldName(Dot, End)) return nullptr;
  // o.f of a local that held no record is read as a member (see MemberRead).
  if (!Index && MemberReadShape(P, End)) return nullptr;
  SawOther = true;
  (InArgs > 0 ? ArgFields : SawField) = true;
  auto E = std::make_unique<TField>();
  FieldRef(E->Ref, P, Dot);
  E->Ref.Via = std::move(Via);
  E->Index = std::move(Index);
  E->Ref.Index = E->Index.get();
  E->Index2 = std::move(Index2);
  E->Ref.Index2 = E->Index2.get();
  E->Tok = Integer(P);
  P = Dot + 2;
  return E;
}

// Ord(x), Chr(x) or Length(x) with x without calls (see TBuiltin);
// null for any other name or form.
auto TKxInterpreterFunction::TCompiled::TCompiler::Builtin(size_t& P, size_t End, Integer Depth) -> PExpr {
  size_t I = 0;
  while (I < BuiltinCount && !Cmp(B.T[P].Text, BuiltinNames[I])) ++I;
  if (I == BuiltinCount || !(LiveBuiltins & (1u << I))) return nullptr;
  const size_t Close = Closing(P + 1);
  if (Close >= End || Close == P + 2) return nullptr;
  const TTokenKind After = B.T[Close + 1].Kind;
  if (After == ttLS || After == ttLB || After == ttPoint || After == ttColon) return nullptr;
  // An object's element in the argument (Length(L[i])) is a call: where
  // calls may stand, the routine is called as any other.
  if (AllowCalls)
    for (size_t I = P + 2; I < Close; ++I)
      if (B.T[I].Kind == ttIdentifier && DefaultIndexed(I)) return nullptr;
  // The argument is an expression of its own; an element in it is read
  // by the node, which the reading path reads as a whole when needed.
  const bool SavedCalls = AllowCalls, SavedOther = SawOther;
  const Integer SavedStack = StackCount;
  AllowCalls = false;
  size_t Q = P + 2;
  PExpr Arg = Eval(Q, -1, Close, Depth + 1);
  AllowCalls = SavedCalls;
  SawOther = SavedOther;
  StackCount = SavedStack;
  if (!Arg || Q != Close) return nullptr;
  // An empty value is refused by the node as it is by the routine.
  if (Arg->Kind == TExpr::ekNotEmpty) {
    PExpr Inner = std::move(static_cast<TNotEmpty&>(*Arg).Operand);
    Arg = std::move(Inner);
  }
  auto E = std::make_unique<TBuiltin>();
  E->Which = BuiltinRoutines[I];
  E->Bit = uint8_t(1u << I);
  E->ElemArg = dynamic_cast<const TElem*>(Arg.get());
  E->MessageArg = dynamic_cast<const TCaughtMessage*>(Arg.get());
  E->Arg = std::move(Arg);
  if (E->Which != TDirect::Chr && E->Arg->Read == TExpr::rkSlot && E->Arg->DirectSlot >= 0)
    E->SmallFn = &TBuiltin::LocalSmall;
  E->Tok = Integer(P);
  B.BuiltinsUsed |= E->Bit;
  P = Close + 1;
  return E;
}

// Operands of Op that are Ord nodes may give an Ord of a character as
// an Integer (see TBuiltin::ByteAsInteger).
auto TKxInterpreterFunction::TCompiled::TCompiler::ByteOperands(TBinary& Bin) -> void {
  switch (Bin.Op) {
    case ttPlus: case ttMinus: case ttMul: case ttEqu: case ttNotEqu: case ttLess:
    case ttGreater: case ttEquLess: case ttEquGreater:
      break;
    default:
      return;
  }
  for (TExpr* E : {Bin.Left.get(), Bin.Right.get()})
    if (E->Kind == TExpr::ekBuiltin && static_cast<TBuiltin*>(E)->Which == TDirect::Ord)
      static_cast<TBuiltin*>(E)->ByteAsInteger = true;
}

// f(a, b) by a name that is no local: a routine that, when the
// statement runs, turns out to be what answers the name.
auto TKxInterpreterFunction::TCompiled::TCompiler::Call(size_t& P, size_t End, Integer Depth) -> PExpr {
  const String& Name = B.T[P].Text;
  // A type's name with arguments (Integer(b), Char(65)) is a cast, asked
  // for by its name when the call runs (see TCallAssign::Answer); so are
  // the OLE object makers, which the adapter refuses there.
  if (Cmp(Name, "nil") || Cmp(Name, "Null")) return nullptr;
  size_t Close = Closing(P + 1);
  if (Close >= End) return nullptr;
  const TTokenKind After = B.T[Close + 1].Kind;
  // f(...).g: the call may be the first link of a chain (see Linked), as
  // may a member read with an index (o.f[i].g); o[i].g is not.
  // (A case label's ':' ends it.)
  if (After == ttLS || After == ttLB || (After == ttColon && !((InLabel || ColonEnds) && Close + 1 == End)) ||
      (After == ttPoint && B.T[P + 1].Kind != ttLB && !(P > 0 && B.T[P - 1].Kind == ttPoint)))
    return nullptr;
  auto C = std::make_unique<TCall>();
  C->Name = Name;
  C->Key = KxFoldName(Name);
  C->IdentTok = Integer(P);
  C->AfterTok = Integer(Close + 1);
  C->EvalDepth = Depth + 1;
  C->StackDepth = StackCount;
  C->InArgs = InArgs > 0;
  // Each argument is an expression of its own, read while this call's
  // evaluator level and value-stack entries stay.
  const bool SavedOther = SawOther;
  const Integer SavedStack = StackCount;
  ++InArgs;
  bool Ok = true;
  for (size_t A = P + 2; Ok && A < Close;) {
    const size_t E = ItemEnd(A, Close);
    if (E == A || C->Args.size() + 1 >= size_t(KxMaxArgs)) {
      Ok = false;
      break;
    }
    const Integer CallsBefore = Calls;
    SawOther = false;
    StackCount = SavedStack;
    size_t Q = A;
    PExpr Arg = B.T[A].Kind == ttLS ? ArrayArg(Q, E, Depth) : Eval(Q, -1, E, Depth + 1);
    const bool Pure = Calls == CallsBefore;
    // Calls in an argument: only among operators, literals, locals,
    // elements, fields and groups, as in the right-hand side itself; one
    // that does not start with a name ends on the check for a value.
    if (!Arg || Q != E ||
        (!Pure && (SawOther || (B.T[A].Kind != ttIdentifier && Arg->Kind != TExpr::ekNotEmpty && Arg->Kind != TExpr::ekArray)))) {
      Ok = false;
      break;
    }
    C->Names.push_back(E == A + 1 && B.T[A].Kind == ttIdentifier ? B.T[A].Text : String());
    C->ArgFirst.push_back(Integer(A));
    C->ArgPure.push_back(Pure ? 1 : 0);
    C->Args.push_back(std::move(Arg));
    A = E + 1;
    if (E + 1 == Close) Ok = false;  // a trailing ','
  }
  --InArgs;
  SawOther = SavedOther;
  StackCount = SavedStack;
  if (!Ok) return nullptr;
  ++Calls;
  P = Close + 1;
  return C;
}

// The call, without arguments, of the name at Tok (After: the token after
// it); null for the names that never stand for a routine's call (nil,
// Null, the OLE object makers, type names).
auto TKxInterpreterFunction::TCompiled::TCompiler::NameCall(size_t Tok, size_t After, Integer EvalDepth)
    -> std::unique_ptr<TCall> {
  const String& Name = B.T[Tok].Text;
  if (Cmp(Name, "nil") || Cmp(Name, "Null") || Cmp(Name, "CreateOleObject") ||
      Cmp(Name, "GetActiveOleObject") || Cmp(Name, "GetOleObject"))
    return nullptr;
  // A type's name is the call of the unit's own routine so named (what
  // answers it is asked as the call runs, see TCallAssign::Answer).
  if (TypeName2VarTyp(Name) &&
      std::none_of(OwnTypeNamed.begin(), OwnTypeNamed.end(), [&](const String& N) { return Cmp(N, Name); }))
    return nullptr;
  auto C = std::make_unique<TCall>();
  C->Name = Name;
  C->Key = KxFoldName(Name);
  C->IdentTok = Integer(Tok);
  C->AfterTok = Integer(After);
  C->EvalDepth = EvalDepth;
  return C;
}

// f standing alone for f() (see Operand).
auto TKxInterpreterFunction::TCompiled::TCompiler::BareCall(size_t& P, Integer Depth) -> PExpr {
  auto C = NameCall(P, P + 1, Depth + 1);
  if (!C) return nullptr;
  C->StackDepth = StackCount;
  C->InArgs = InArgs > 0;
  ++Calls;
  ++P;
  return C;
}

// [a, b, ...] from P to the end E of a call's argument, each item an
// argument of its own (calls in one only where the argument's rules
// allow them); null for anything else.
auto TKxInterpreterFunction::TCompiled::TCompiler::ArrayArg(size_t& P, size_t E, Integer Depth) -> PExpr {
  if (Closing(P) + 1 != E) return nullptr;
  const size_t Close = E - 1;
  auto Arr = std::make_unique<TArrayArg>();
  Arr->Tok = Integer(P);
  const Integer SavedStack = StackCount;
  for (size_t A = P + 1; A < Close;) {
    const size_t End = ItemEnd(A, Close);
    if (End == A || End + 1 == Close) return nullptr;
    const Integer CallsBefore = Calls;
    StackCount = SavedStack;
    SawOther = false;
    size_t Q = A;
    PExpr Item = B.T[A].Kind == ttLS ? nullptr : Eval(Q, -1, End, Depth + 1);
    if (!Item || Q != End ||
        (Calls != CallsBefore && (SawOther || (B.T[A].Kind != ttIdentifier &&
                                               Item->Kind != TExpr::ekNotEmpty))))
      return nullptr;
    Arr->Items.push_back(std::move(Item));
    A = End + 1;
  }
  StackCount = SavedStack;
  SawOther = false;
  P = E;
  return Arr;
}

// The links after the member E ending at P (o.f.g, o.f.g(...)): each a
// member of the value the one before gives. Null for a link the tree
// has no node for (an index, a call not at the end).
auto TKxInterpreterFunction::TCompiled::TCompiler::Chain(PExpr E, size_t& P, size_t End, Integer Depth) -> PExpr {
  while (P + 1 < End && B.T[P].Kind == ttPoint && B.T[P + 1].Kind == ttIdentifier) {
    // A link after a call's arguments (f(x).g, o.f(x).g) takes the value
    // the call gives, as does one after the indexed member of the object a
    // local holds (o.f[i].g) or of a link (TStringList(o).Objects[i].g);
    // one after another index is left to the evaluator.
    const auto& Prev = static_cast<const TCall&>(*E);
    if (Prev.Indexed ? !Prev.Base && Prev.ClassName.empty() && (Prev.ObjSlot < 0 || Prev.DefaultIndex)
                     : B.T[P - 1].Kind == ttRS)
      return nullptr;
    PExpr N;
    size_t Q = P + 1;
    if (Q + 1 < End && B.T[Q + 1].Kind == ttLB) {
      N = Call(Q, End, Depth);
      if (!N) return nullptr;
    } else if (Q + 1 < End && B.T[Q + 1].Kind == ttLS) {
      // An indexed member of the value the link before gives
      // (TStringList(o).Strings[i]), read as o.f[i] is (see
      // TCallAssign::ChainCall).
      N = Call(Q, End, Depth);
      if (!N) return nullptr;
      static_cast<TCall&>(*N).Indexed = true;
    } else {
      const TTokenKind After = Q + 1 < End ? B.T[Q + 1].Kind : ttEmpty;
      if (After == ttLS || After == ttColon) return nullptr;
      auto C = std::make_unique<TCall>();
      C->Name = B.T[Q].Text;
      C->Key = KxFoldName(C->Name);
      C->IdentTok = Integer(Q);
      C->AfterTok = Integer(Q + 1);
      C->EvalDepth = Depth + 1;
      C->StackDepth = StackCount;
      C->InArgs = InArgs > 0;
      ++Calls;
      ++Q;
      N = std::move(C);
    }
    static_cast<TCall&>(*N).Base = std::move(E);
    E = std::move(N);
    P = Q;
  }
  auto* Top = static_cast<TCall*>(E.get());
  if (Top->Base)
    for (TCall* L = Top; L; L = static_cast<TCall*>(L->Base.get())) L->ChainTop = Top;
  return E;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::MemberLink(size_t& P, Integer Depth) -> PExpr {
  auto C = std::make_unique<TCall>();
  C->Name = B.T[P + 2].Text;
  C->Key = KxFoldName(C->Name);
  C->IdentTok = Integer(P + 2);
  C->AfterTok = Integer(P + 3);
  C->EvalDepth = Depth + 1;
  C->StackDepth = StackCount;
  C->InArgs = InArgs > 0;
  C->ObjSlot = B.T[P].Slot;
  ++Calls;
  P += 3;
  return C;
}

// The calls in the order they run (arguments first) and the locals.
auto TKxInterpreterFunction::TCompiled::TCompiler::Collect(const TExpr& E, TCallAssign& CA, Integer& Values) -> void {
  if (E.Kind == TExpr::ekBinary) {
    const auto& Bin = static_cast<const TBinary&>(E);
    Collect(*Bin.Left, CA, Values);
    Collect(*Bin.Right, CA, Values);
  } else if (E.Kind == TExpr::ekCall) {
    auto& C = const_cast<TCall&>(static_cast<const TCall&>(E));
    // The earlier link of a chain runs first; its value is used, and
    // the block it is read in is the statement's, as for the whole chain.
    if (C.Base) {
      auto& L = static_cast<TCall&>(*C.Base);
      if (C.Statement || C.InCondition) L.InCondition = L.UsedAfter = true;
      // The links of a call statement's designator are read outside an
      // expression, as the statement itself.
      if (C.ErrorsThrough()) L.InDesignator = true;
      Collect(L, CA, Values);
    }
    for (size_t I = 0; I < C.Args.size(); ++I)
      if (!C.ArgPure[I]) Collect(*C.Args[I], CA, Values);
    C.Index = Integer(CA.Calls.size());
    C.IsMember = C.Member();
    if (C.IsMember) CA.Members = true;
    C.ValueBase = Values;
    C.AllPure = std::all_of(C.ArgPure.begin(), C.ArgPure.end(), [](char P) { return P != 0; });
    for (size_t I = 0; I < C.Args.size(); ++I)
      if (C.ArgPure[I]) {
        const TExpr* A = C.Args[I].get();
        CA.PureArgs.push_back(A);
        CA.Borrowable.push_back(C.Index == 0 && (A->Kind == TExpr::ekLit || A->Kind == TExpr::ekLocal));
        ++Values;
        ++C.PureCount;
      }
    CA.Calls.push_back(&C);
  } else if (E.Kind == TExpr::ekLocal) {
    CA.Locals.push_back(static_cast<const TLocal*>(&E));
  } else if (E.Kind == TExpr::ekNotEmpty) {
    Collect(*static_cast<const TNotEmpty&>(E).Operand, CA, Values);
  } else if (const auto* U = dynamic_cast<const TUnary*>(&E); U && U->After >= 0) {
    Collect(*U->Operand, CA, Values);
  } else if (E.Kind == TExpr::ekArray) {
    for (const PExpr& Item : static_cast<const TArrayArg&>(E).Items) Collect(*Item, CA, Values);
  }
}

size_t KxStackLeft() { return compiled_internal::StackLeft(); }

bool compiled_internal::SmallStack() {
  thread_local const bool Small = [] {
    size_t Size = 0;
    pthread_attr_t A;
    if (pthread_getattr_np(pthread_self(), &A) == 0) {
      void* Addr = nullptr;
      if (pthread_attr_getstack(&A, &Addr, &Size) != 0) Size = 0;
      pthread_attr_destroy(&A);
    }
    return Size != 0 && Size < SmallStackSize;
  }();
  return Small;
}

[[gnu::noinline]] size_t compiled_internal::StackLeft() {
  thread_local const char* const Low = [] {
    const char* L = nullptr;
    pthread_attr_t A;
    if (pthread_getattr_np(pthread_self(), &A) == 0) {
      void* Addr = nullptr;
      size_t Size = 0;
      if (pthread_attr_getstack(&A, &Addr, &Size) == 0) L = static_cast<const char*>(Addr);
      pthread_attr_destroy(&A);
    }
    return L;
  }();
  const char* const Here = static_cast<const char*>(__builtin_frame_address(0));
  if (!Low || Here < Low) return std::numeric_limits<size_t>::max();
  return size_t(Here - Low);
}

auto TKxInterpreterFunction::TCompiled::SkipRunsOutAt(const std::vector<TTok>& T, size_t P, Integer Room) -> Integer {
  auto Kind = [&](size_t I) { return I < T.size() ? T[I].Kind : ttEmpty; };
  // Past an expression or designator as SkipIdentifier passes over it;
  // false where that refuses a token.
  auto Vocab = [&] {
    Integer Brackets = 0;
    for (;; ++P) {
      const TTokenKind K = Kind(P);
      if (K == ttLB || K == ttLS) ++Brackets;
      else if (K == ttRB || K == ttRS) {
        if (Brackets == 0) return true;
        --Brackets;
      } else if (Brackets == 0 ? !KxInExpressionVocabulary(K) : !KxInBracketsVocabulary(K)) {
        return Brackets == 0;
      }
    }
  };
  // The statements still to be ended (an if's else may follow), by depth.
  struct TOpen {
    Integer Depth;
    bool ElseMayFollow;
  };
  std::vector<TOpen> Open;
  Integer Depth = 1;
  for (;;) {
    // Each statement passed over nests one deeper than the one holding it.
    if (Depth > Room) return Integer(P);
    bool Holds = false;
    switch (Kind(P)) {
      case ttBegin: case ttTry: case ttCase:
        for (Integer Blocks = 1; Blocks > 0;) {
          const TTokenKind K = Kind(++P);
          if (K == ttBegin || K == ttTry || K == ttCase) ++Blocks;
          else if (K == ttEnd) --Blocks;
          else if (K == ttEmpty) return -1;
        }
        ++P;
        break;
      case ttIf:
      case ttWhile: {
        const TTokenKind Keyword = Kind(P) == ttIf ? ttThen : ttDo;
        Open.push_back(TOpen{Depth, Keyword == ttThen});
        ++P;
        if (!Vocab() || Kind(P) != Keyword) return -1;
        ++P;
        Holds = true;
        break;
      }
      case ttFor:
        Open.push_back(TOpen{Depth, false});
        while (Kind(P) != ttDo)
          if (Kind(P++) == ttEmpty) return -1;
        ++P;
        Holds = true;
        break;
      case ttRepeat:
        for (Integer Loops = 1; Loops > 0;) {
          const TTokenKind K = Kind(++P);
          if (K == ttRepeat) ++Loops;
          else if (K == ttUntil) --Loops;
          else if (K == ttEmpty) return -1;
        }
        ++P;
        if (!Vocab()) return -1;
        break;
      case ttRaise:
        if (Kind(++P) == ttIdentifier && !Vocab()) return -1;
        break;
      case ttIdentifier:
        if (!Vocab()) return -1;
        if (Kind(P) == ttColon) {
          if (Kind(++P) != ttEqu) return -1;
          ++P;
          if (!Vocab()) return -1;
        }
        break;
      case ttBreak: case ttContinue: case ttExit:
        ++P;
        break;
      case ttSemicolon: case ttEnd: case ttElse: case ttUntil: case ttFinally: case ttExcept:
        break;
      default:
        return -1;
    }
    if (Holds) {
      ++Depth;
      continue;
    }
    while (!Open.empty() && !(Open.back().ElseMayFollow && Kind(P) == ttElse)) Open.pop_back();
    if (Open.empty()) return -1;
    Open.back().ElseMayFollow = false;
    Depth = Open.back().Depth + 1;
    ++P;
  }
}

auto TKxInterpreterFunction::TCompiled::TCompiler::Deeper(size_t& P, const char* Why) -> PStmt {
  ListTop = false;
  const size_t Tok = P;
  Integer Deepest = 1;
  P = SkipOver(P, Why, Deepest);
  PStmt S = Fallback(Tok, P, Why);
  S->SkipDepth = Deepest;
  return S;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::Alone(PStmt S, size_t& P, bool SkipMayRaise) -> PStmt {
  auto& N = static_cast<TNoKeyword&>(*S);
  N.Alone = true;
  try {
    P = SkipOver(size_t(N.Tok), "a statement passed over with its error", N.SkipDepth);
  } catch (TCompileFailed&) {
    if (!SkipMayRaise) throw;
    N.SkipRaises = true;
    P = size_t(N.KeyTok);
  }
  N.End = Integer(P);
  return S;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::SkipRaisesOf(size_t Tok, TX& Cond, PStmt& Then, PStmt* Else,
                                                                TTokenKind Keyword, const char* Expected,
                                                                size_t P) -> PStmt {
  const auto* N = dynamic_cast<const TNoKeyword*>(Else ? Else->get() : Then.get());
  if (!N || !N->SkipRaises) return nullptr;
  auto S = Make<TSkipRaises>(Tok);
  S->Cond = std::move(Cond);
  S->Keyword = Keyword;
  S->Expected = Expected;
  S->KeyTok = N->KeyTok;
  S->Then = std::move(Then);
  if (Else) S->Else = std::move(*Else);
  S->End = Integer(P);
  return S;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::SkipOver(size_t P, const char* Why, Integer& Deepest) -> size_t {
  // The statement's end as SkipStatement finds it, with how deep that
  // nests: if, while and for nest one deeper for the statement they hold,
  // a block is counted through. The statements still to be ended are kept
  // here, not on the thread's stack.
  struct TOpen {
    Integer Depth;
    bool ElseMayFollow;
  };
  std::vector<TOpen> Open;
  Integer Depth = 1;
  Deepest = 1;
  // Past an expression or designator, as SkipIdentifier passes over it.
  auto Vocab = [&] {
    Integer Brackets = 0;
    for (;; ++P) {
      const TTokenKind K = Kind(P);
      if (K == ttLB || K == ttLS) ++Brackets;
      else if (K == ttRB || K == ttRS) {
        if (Brackets == 0) return;
        --Brackets;
      } else if (Brackets == 0 ? !KxInExpressionVocabulary(K) : !KxInBracketsVocabulary(K)) {
        if (Brackets == 0) return;
        Fail(Why);
      }
    }
  };
  for (;;) {
    Deepest = std::max(Deepest, Depth);
    bool Holds = false;
    switch (Kind(P)) {
      case ttBegin: case ttTry: case ttCase: {
        for (Integer Blocks = 1; Blocks > 0;) {
          const TTokenKind K = Kind(++P);
          if (K == ttBegin || K == ttTry || K == ttCase) ++Blocks;
          else if (K == ttEnd) --Blocks;
          else if (K == ttEmpty && B.OpenEnd) break;
          else if (K == ttEmpty) Fail(Why);
        }
        // A block the text ends in ends there, as the lists around it do.
        if (Kind(P) == ttEnd) ++P;
        break;
      }
      case ttIf:
      case ttWhile: {
        const TTokenKind Keyword = Kind(P) == ttIf ? ttThen : ttDo;
        Open.push_back(TOpen{Depth, Keyword == ttThen});
        ++P;
        Vocab();
        if (Kind(P) != Keyword) Fail(Why);
        ++P;
        Holds = true;
        break;
      }
      case ttFor:
        Open.push_back(TOpen{Depth, false});
        while (Kind(P) != ttDo)
          if (Kind(P++) == ttEmpty) Fail(Why);
        ++P;
        Holds = true;
        break;
      case ttRepeat: {
        for (Integer Loops = 1; Loops > 0;) {
          const TTokenKind K = Kind(++P);
          if (K == ttRepeat) ++Loops;
          else if (K == ttUntil) --Loops;
          else if (K == ttEmpty) Fail(Why);
        }
        ++P;
        Vocab();
        break;
      }
      case ttRaise:
        if (Kind(++P) == ttIdentifier) Vocab();
        break;
      case ttIdentifier:
        Vocab();
        if (Kind(P) == ttColon) {
          if (Kind(++P) != ttEqu) Fail(Why);
          ++P;
          Vocab();
        }
        break;
      case ttBreak: case ttContinue: case ttExit:
        ++P;
        break;
      case ttSemicolon: case ttEnd: case ttElse: case ttUntil: case ttFinally: case ttExcept:
        break;
      default:
        Fail(Why);
    }
    if (Holds) {
      ++Depth;
      continue;
    }
    // Up through the statements this one ended; an if's else part is one
    // more statement nested as deep as its then part.
    while (!Open.empty() && !(Open.back().ElseMayFollow && Kind(P) == ttElse)) Open.pop_back();
    if (Open.empty()) break;
    Open.back().ElseMayFollow = false;
    Depth = Open.back().Depth + 1;
    ++P;
  }
  return P;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::Statement(size_t& P) -> PStmt {
  const bool SkipMayRaise = std::exchange(HeldByTop, false);
  // Deeply nested text stays token-read, which guards its own depth; so
  // does text nested deeper than the thread's stack has room to compile.
  // (A refusal a case statement catches leaves the count as it was.)
  if (Nesting + 1 > MaxStatementNesting) return Deeper(P, "statements nested too deep");
  if (Nesting + 1 > (SmallStack() ? NestingOnSmallStacks : NestingWithoutStackCheck) &&
      StackLeft() < StackRoomToNest)
    return Deeper(P, "statements nested too deep for the thread's stack");
  ++Nesting;
  // A statement inside another one leaves the outer one's mark as it was.
  struct TLeave {
    Integer& N;
    bool& Read;
    bool Was;
    ~TLeave() {
      --N;
      Read = Was;
    }
  } Leave{Nesting, ReadCalls, ReadCalls};
  ReadCalls = false;
  const bool Top = std::exchange(ListTop, false);
  const size_t Tok = P;
  switch (Kind(P)) {
    case ttSemicolon:
    case ttEnd:
    case ttElse: {
      auto S = Make<TEmpty>(Tok);
      S->End = Integer(P);
      return S;
    }
    case ttBegin: {
      auto S = Make<TBlock>(Tok);
      ++P;
      S->Items.All = Items(P, ttEnd, ttEmpty, true);
      S->Items.Index();
      S->End = Integer(++P);
      return S;
    }
    case ttEmpty:
      // The end of the text where a statement stands (if c then, a loop
      // with no body) is met as a word that ends no statement is.
      if (!B.OpenEnd) Fail("a token that starts no statement");
      [[fallthrough]];
    case ttUntil:
    case ttFinally:
    case ttExcept: {
      auto S = Make<TStrayWord>(Tok);
      S->End = Integer(P);
      return S;
    }
    case ttBreak:
    case ttContinue:
    case ttExit: {
      auto S = Make<TFlag>(Tok);
      S->Kind = B.T[P].Kind;
      S->End = Integer(++P);
      return S;
    }
    case ttIf: {
      auto S = Make<TIf>(Tok);
      bool Missing = false;
      S->Cond = Guard(P, ttThen, &Missing);
      if (Missing) {
        PStmt N = NoKeyword(Tok, std::move(S->Cond), P, ttThen, "'then'");
        if (Top) return N;
        return Alone(std::move(N), P, SkipMayRaise);
      }
      HeldByTop = Top;
      S->Then = Statement(P);
      if (Top)
        if (PStmt N = SkipRaisesOf(Tok, S->Cond, S->Then, nullptr, ttThen, "'then'", P)) return N;
      if (Kind(P) == ttElse) {
        ++P;
        HeldByTop = Top;
        S->Else = Statement(P);
        if (Top)
          if (PStmt N = SkipRaisesOf(Tok, S->Cond, S->Then, &S->Else, ttThen, "'then'", P)) return N;
      }
      S->SkipDepth = 1 + std::max(S->Then->SkipDepth, S->Else ? S->Else->SkipDepth : 0);
      S->Seal();
      S->End = Integer(P);
      return WithCompare(std::move(S));
    }
    case ttWhile: {
      auto S = Make<TWhile>(Tok);
      bool Missing = false;
      S->Cond = Guard(P, ttDo, &Missing);
      if (Missing) {
        PStmt N = NoKeyword(Tok, std::move(S->Cond), P, ttDo, "'do'");
        if (Top) return N;
        return Alone(std::move(N), P, SkipMayRaise);
      }
      HeldByTop = Top;
      S->Body = Statement(P);
      if (Top)
        if (PStmt N = SkipRaisesOf(Tok, S->Cond, S->Body, nullptr, ttDo, "'do'", P)) return N;
      S->BodyBlock = dynamic_cast<const TBlock*>(S->Body.get());
      S->SkipDepth = 1 + S->Body->SkipDepth;
      S->End = Integer(P);
      return S;
    }
    case ttRepeat: {
      auto S = Make<TRepeat>(Tok);
      S->BodyTok = Integer(++P);
      S->Items = Items(P, ttUntil, ttEmpty, false, false, true);
      if (Kind(P) != ttUntil) return BadRepeat(Tok, std::move(S->Items), P);
      S->Index();
      S->Cond = Condition(++P);
      ExprTwin(S->Cond);
      P = size_t(S->Cond.End);
      S->End = Integer(P);
      return S;
    }
    case ttFor: {
      // A for missing a word of its own raises where it is reached.
      const auto Bad = [&](std::unique_ptr<TFor> Loop, Integer Read, const String& Want) -> PStmt {
        PStmt N = BadFor(Tok, std::move(Loop), Read, P, Want);
        if (Top) return N;
        return Alone(std::move(N), P, SkipMayRaise);
      };
      ++P;
      if (Kind(P) != ttIdentifier) {
        return Bad(nullptr, 0, RsEInterpreter302);
      }
      std::unique_ptr<TFor> S;
      if (B.T[P].Slot < 0) S = Make<TForNamed>(Tok);
      else S = Make<TFor>(Tok);
      S->VarTok = Integer(P);
      S->Slot = B.T[P].Slot;
      if (Kind(++P) != ttColon) {
        return Bad(nullptr, 0, "':'");
      }
      if (Kind(++P) != ttEqu) {
        return Bad(nullptr, 0, "'='");
      }
      S->From = Condition(++P);
      ExprTwin(S->From);
      P = size_t(S->From.End);
      if (Kind(P) != ttTo && Kind(P) != ttDownTo) {
        return Bad(std::move(S), 1, "'to" + RsEXOrX + "downto'");
      }
      S->ToTok = Integer(P);
      S->To = Condition(++P);
      ExprTwin(S->To);
      P = size_t(S->To.End);
      if (Kind(P) != ttDo) {
        return Bad(std::move(S), 2, "'do'");
      }
      S->DoTok = Integer(P);
      S->BodyTok = Integer(++P);
      S->Body = Statement(P);
      S->BodyBlock = dynamic_cast<const TBlock*>(S->Body.get());
      S->SkipDepth = 1 + S->Body->SkipDepth;
      S->End = Integer(P);
      // A unit-level loop variable is bound again after host code like
      // every unit-level slot, and read from its slot on every pass; one
      // without a slot is set by its name.
      return S;
    }
    case ttCase:
    case ttTry: {
      if (PStmt S = Kind(P) == ttCase ? CaseOf(P) : TryOf(P)) return S;
      Integer Depth = 1;
      for (;;) {
        TTokenKind K = Kind(++P);
        if (K == ttBegin || K == ttTry || K == ttCase) ++Depth;
        else if (K == ttEnd && --Depth == 0) break;
        else if (K == ttEmpty) Fail();
      }
      return Fallback(Tok, ++P, "case or try: beyond the tree");
    }
    case ttRaise: {
      ++P;
      switch (Kind(P)) {
        case ttSemicolon: case ttBegin: case ttEnd: case ttElse: case ttFinally:
        case ttExcept: case ttEmpty: {
          auto S = Make<TReraise>(Tok);
          S->End = Integer(P);
          return S;
        }
        default:
          break;
      }
      if (Kind(P) != ttIdentifier) {
        // Passing over it stops at that token, as running it does.
        auto S = Make<TRaiseNoName>(Tok);
        S->ObjTok = Integer(P);
        S->End = Integer(P);
        return S;
      }
      const size_t ObjTok = P;
      P = VocabEnd(P);
      auto S = Make<TRaise>(Tok);
      S->Pending = InTryPart;
      S->ObjTok = Integer(ObjTok);
      S->End = Integer(P);
      RaiseObjectOf(*S, ObjTok, P);
      return S;
    }
    case ttIdentifier:
      // A name and an operand after it (with r do ...): the name is read,
      // then the operand ends the statement with its error.
      if (KxIsOperandToken(Kind(P + 1))) {
        auto S = Make<TNameBeforeOperand>(Tok);
        size_t Q = VocabEnd(P);
        if (Kind(Q) == ttColon) {
          if (Kind(++Q) != ttEqu) Fail();
          Q = VocabEnd(Q + 1);
        }
        S->End = Integer(Q);
        P = Q;
        return S;
      }
      if (B.OpenEnd)
        if (PStmt S = EndsAtText(P)) return S;
      return Identifier(P);
    default:
      Fail("a token that starts no statement");
  }
}

// An assignment the text ends right after: compiled as if a ';'
// stood at the end of the text, it runs, then the statement interpreter
// finds no ';' there (see TEndsAtText). Null for another statement.
[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCompiler::EndsAtText(size_t& P) -> PStmt {
  size_t Q = VocabEnd(P);
  if (Kind(Q) != ttColon || Kind(Q + 1) != ttEqu) return nullptr;
  Q = VocabEnd(Q + 2);
  if (Kind(Q) != ttEmpty) return nullptr;
  struct TPut {
    TTokenKind& K;
    ~TPut() { K = ttEmpty; }
  } Put{B.T[Q].Kind};
  Put.K = ttSemicolon;
  auto S = Make<TEndsAtText>(P);
  S->Inner = Identifier(P);
  S->SkipDepth = S->Inner->SkipDepth;
  S->End = Integer(P);
  return S;
}

// The if or while at Tok whose condition Cond the token at P follows in
// place of Keyword. Nothing after it in its list runs, so the list goes on
// at the list's end as for a token that starts no statement.
auto TKxInterpreterFunction::TCompiled::TCompiler::NoKeyword(size_t Tok, TX Cond, size_t P, TTokenKind Keyword,
                                                              const char* Expected) -> PStmt {
  auto S = Make<TNoKeyword>(Tok);
  S->Cond = std::move(Cond);
  S->KeyTok = Integer(P);
  S->Keyword = Keyword;
  S->Expected = Expected;
  S->End = Integer(P);
  return S;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::BadRepeat(size_t Tok, std::vector<TItem> Items, size_t& P) -> PStmt {
  auto S = Make<TBadRepeat>(Tok);
  S->Items = std::move(Items);
  S->BadTok = Integer(P);
  S->Stray = Kind(P) == ttElse || Kind(P) == ttDo;
  // Breaking out passes over the rest as passing over a repeat does: to
  // the until that closes it, counting repeats alone, then past its
  // condition. The blocks on the way must close there, as the list
  // around passes over them.
  Integer Depth = 1, Blocks = 0;
  for (;; ++P) {
    const TTokenKind K = Kind(P);
    if (K == ttRepeat) ++Depth;
    else if (K == ttUntil && --Depth == 0) break;
    else if (K == ttBegin || K == ttTry || K == ttCase) ++Blocks;
    else if (K == ttEnd && --Blocks < 0) Fail("repeat: a token that starts no statement");
    else if (K == ttEmpty && B.OpenEnd) {
      // The text ends inside the repeat: so does passing over it.
      S->End = Integer(P);
      return S;
    } else if (K == ttEmpty) Fail("repeat: a token that starts no statement");
  }
  if (Blocks != 0 || Depth != 0) Fail("repeat: a token that starts no statement");
  P = VocabEnd(P + 1);
  S->End = Integer(P);
  return S;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::BadFor(size_t Tok, std::unique_ptr<TFor> Loop, Integer Read, size_t P,
                                                          const String& Want) -> PStmt {
  auto S = Make<TBadFor>(Tok);
  S->Loop = std::move(Loop);
  S->Read = Read;
  S->Want = Want;
  S->KeyTok = Integer(P);
  S->End = Integer(P);
  return S;
}

// A condition: a tree without calls, or one with calls run as a
// right-hand side is.
auto TKxInterpreterFunction::TCompiled::TCompiler::Condition(size_t P) -> TX {
  ReadCalls = false;
  TX X;
  try {
    X = Expr(P);
  } catch (TCompileFailed&) {
    if (!OpenBracket(P, X)) throw;
    return X;
  }
  // The element of an object a variable declared of a class holds (L[i])
  // is no array's: its node never gives it, the call of the default index
  // does.
  bool ObjectElement = false;
  for (size_t I = P; X.Fast && I < size_t(X.End); ++I)
    if (B.T[I].Kind == ttIdentifier && DefaultIndexed(I)) ObjectElement = true;
  if (X.Fast && !ObjectElement) return X;
  if (ObjectElement) CheckStops(P, size_t(X.End));
  TX Y = Expr(P, true);
  if (!Y.Fast || Y.End != X.End || Calls == 0 || SawOther || SawField) {
    if (!X.Fast) StrayOf(X);
    return X;
  }
  Integer Values = 0;
  auto CA = ExprCall(Y, X.First, X.End, Values);
  CA->ValueCount = Values;
  InOrderOf(*CA, size_t(X.First), size_t(X.End));
  for (const TCall* C : CA->Calls) MarkUsedAsOperand(B.T, *C);
  X.Calls = std::move(CA);
  if (ObjectElement) {
    X.Fast = nullptr;
    X.Seal();
  }
  return X;
}

[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCompiler::StrayOf(TX& X, size_t Open) -> void {
  const size_t First = size_t(X.First), End = size_t(X.End);
  // Read as the evaluator reads it: the operators still waiting for their
  // right operands (by their tokens) when the second operand comes.
  const auto EndsOperand = [](TTokenKind K) { return IsOperand(K) || K == ttRB || K == ttRS; };
  size_t Second = 0;
  bool NoLeft = false;
  // The compiler's state as the expression left it; the parts leave it so.
  const size_t Limit = ExprLimit;
  const bool Cut = CutAtEnd;
  const bool Read = ReadCalls, Other = SawOther, Field = SawField, Fields = ArgFields;
  const Integer CallsWere = Calls, Args = InArgs, Stack = StackCount, Depth = MaxDepth, Most = MaxStack;
  const Integer Effects = RoomEffects, RoomCallsWere = RoomCalls;
  std::vector<TRoomPoint> Points = RoomPoints;
  struct TRestore {
    TCompiler& C;
    size_t Limit;
    bool Cut, Read, Other, Field, Fields;
    Integer Calls, Args, Stack, Depth, Most, Effects, RoomCalls;
    std::vector<TRoomPoint>& Points;
    ~TRestore() {
      C.ExprLimit = Limit;
      C.CutAtEnd = Cut;
      C.ReadCalls = Read, C.SawOther = Other, C.SawField = Field, C.ArgFields = Fields;
      C.Calls = Calls, C.InArgs = Args, C.StackCount = Stack, C.MaxDepth = Depth, C.MaxStack = Most;
      C.RoomEffects = Effects, C.RoomCalls = RoomCalls;
      C.RoomPoints = std::move(Points);
    }
  } Restore{*this, Limit, Cut, Read, Other, Field, Fields, CallsWere, Args, Stack, Depth, Most, Effects, RoomCallsWere, Points};
  if (First == End) {
    // No expression at all (until ;): "expression expected" at the token.
    auto S = std::make_shared<TStray>();
    S->Tok = Integer(First);
    S->NoLeft = true;
    X.Stray = std::move(S);
    return;
  }
  // The pieces of [From, To) run before the stop (Second), as the
  // evaluator reads them; false for a form read otherwise. A bracket where
  // an operand stands is read as an expression of its own: a stop inside
  // it comes after the pieces before the bracket.
  std::vector<std::pair<size_t, size_t>> Pieces;
  const auto Find = [&](auto& Self, size_t From, size_t To, TTokenKind Before) -> bool {
    std::vector<std::pair<size_t, TPriorLevel>> Waiting;
    TTokenKind Prev = Before;
    const auto WaitingPieces = [&] {
      size_t Start = From;
      for (const auto& W : Waiting) {
        if (W.first > Start) Pieces.emplace_back(Start, W.first);
        Start = W.first + 1;
      }
      return Start;
    };
    for (size_t I = From; I < To;) {
      const TTokenKind T = B.T[I].Kind;
      if (Open && I == Open) {
        // The bracket left open: what it holds is read whole, up to the
        // word that ends it.
        if (EndsOperand(Prev) || WaitingPieces() != I || I + 1 >= To) return false;
        Pieces.emplace_back(I + 1, To);
        Second = To;
        return true;
      }
      if (T == ttLB && !EndsOperand(Prev)) {
        const size_t Close = Closing(I);
        const size_t Outer = Pieces.size();
        if (!Self(Self, I + 1, Close, T)) return false;
        if (Second != 0) {
          // Each operator before the bracket still waits for its right
          // operand, the bracket.
          std::vector<std::pair<size_t, size_t>> Inner(Pieces.begin() + Outer, Pieces.end());
          Pieces.resize(Outer);
          if (WaitingPieces() != I) return false;
          Pieces.insert(Pieces.end(), Inner.begin(), Inner.end());
          return true;
        }
        I = Close + 1;
        Prev = ttRB;
        continue;
      }
      if (T == ttLB || T == ttLS) {
        I = Closing(I) + 1;
        Prev = B.T[I - 1].Kind;
        continue;
      }
      if (IsOperand(T)) {
        if (I > From && EndsOperand(Prev)) {
          Second = I;
          break;
        }
      } else if (T == ttNot || ((T == ttPlus || T == ttMinus) && !EndsOperand(Prev))) {
        Waiting.emplace_back(I, Prior(ttNot));
      } else if (KxIsBinaryOperator(T)) {
        // An operator with nothing on its left: "expression expected" there.
        if (!EndsOperand(Prev)) {
          Second = I;
          NoLeft = true;
          break;
        }
        while (!Waiting.empty() && Waiting.back().second >= Prior(T)) Waiting.pop_back();
        Waiting.emplace_back(I, Prior(T));
      } else if (T != ttPoint) {
        return false;
      }
      Prev = T;
      ++I;
    }
    // An operator the expression ends with: "expression expected" at the
    // token after it.
    if (Second == 0 && !Waiting.empty() && Waiting.back().first + 1 == To) {
      Second = To;
      NoLeft = true;
    }
    if (Second == 0) return true;
    const size_t Start = WaitingPieces();
    // The last piece is the operand read before the second one: one that a
    // bracket starts reads what follows it in other ways. Before an
    // operator with nothing on its left, nothing stands after the last
    // operator waiting.
    if (NoLeft) return Start == Second;
    if (Start >= Second || !IsOperand(B.T[Start].Kind)) return false;
    Pieces.emplace_back(Start, Second);
    return true;
  };
  try {
    if (!Find(Find, First, End, First > 0 ? B.T[First - 1].Kind : ttEmpty) || Second == 0) return;
    auto S = std::make_shared<TStray>();
    S->Tok = Integer(Second);
    S->NoLeft = NoLeft;
    S->Close = Open != 0;
    for (const auto& [From, To] : Pieces) {
      ExprLimit = To;
      CutAtEnd = true;
      TX Y = Condition(From);
      if (size_t(Y.End) != To || (!Y.Fast && !Y.Calls)) return;
      // A part without calls that raises ('a' * 2, 1 / 0) raises through
      // its twin, as reading it does.
      if (!Y.Calls) try {
          ExprTwinOf(Y.First, Y.End);
        } catch (TCompileFailed&) {
        }
      S->Parts.push_back(std::move(Y));
    }
    X.Stray = std::move(S);
  } catch (TCompileFailed&) {
  }
}

[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCompiler::OpenBracket(size_t P, TX& X) -> bool {
  // Passing over the text refuses it as well (a branch not taken, a loop
  // ended, a try part gone through again, an until a break skips): only
  // the condition of an if or a while in the body's own list, in a body
  // without try statements, is never passed over before it is reached.
  if (CutAtEnd || Nesting != 1 || P == 0 || (Kind(P - 1) != ttIf && Kind(P - 1) != ttWhile)) return false;
  for (const TTok& T : B.T)
    if (T.Kind == ttTry) return false;
  // The first word that ends the reading (one that brackets cannot hold
  // either), and the brackets still open there.
  std::vector<size_t> Opened;
  size_t Stop = P;
  for (;; ++Stop) {
    const TTokenKind T = Kind(Stop);
    if (T == ttLB || T == ttLS) {
      Opened.push_back(Stop);
    } else if (T == ttRB || T == ttRS) {
      if (Opened.empty()) return false;
      Opened.pop_back();
    } else if (Opened.empty() ? !KxInExpressionVocabulary(T) : !KxInBracketsVocabulary(T)) {
      break;
    }
  }
  if (Opened.size() != 1 || Kind(Opened[0]) != ttLB || Kind(Stop) == ttEmpty) return false;
  X = TX();
  X.First = Integer(P);
  X.End = Integer(Stop);
  X.Cost = Integer(Stop - P) + 2;
  StrayOf(X, Opened[0]);
  X.Seal();
  return X.Stray != nullptr;
}

// The expression tree Y (with calls read as calls) from First to End as
// a right side run the way calls run it; Values counts its values.
auto TKxInterpreterFunction::TCompiled::TCompiler::ExprCall(TX& Y, Integer First, Integer End, Integer& Values)
    -> std::shared_ptr<TCallAssign> {
  auto CA = std::make_shared<TCallAssign>();
  CA->Tok = First;
  CA->End = End;
  CA->Slot = -1;
  CA->ArrayType = ArrayType;
  CA->RecordType = RecordType;
  CA->Cost = Y.Cost;
  CA->Room = Y.Room;
  CA->Root = std::move(Y.Fast);
  if (CA->Root->Kind == TExpr::ekNotEmpty) {
    PExpr Inner = std::move(static_cast<TNotEmpty&>(*CA->Root).Operand);
    CA->Root = std::move(Inner);
    CA->NotEmpty = true;
  }
  Collect(*CA->Root, *CA, Values);
  return CA;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::ExprTwin(const TX& X) -> void {
  if (!X.Fast || X.Calls) return;
  const Integer First = X.First, End = X.End;
  Later(ExprTwinJobs, First, [this, First, End] { ExprTwinOf(First, End); });
}

auto TKxInterpreterFunction::TCompiled::TCompiler::ExprTwinOf(Integer First, Integer End) -> void {
  ReadCalls = false;
  // (An index ends before the ',' after it.)
  TKeepValue<size_t> Limit(ExprLimit);
  ExprLimit = size_t(End);
  // A ':' where the expression ended ends its twin too (a case label).
  TKeepValue<bool> Colon(ColonEnds);
  ColonEnds = true;
  TX Y = Expr(size_t(First), true);
  if (!Y.Fast || Y.End != End || Calls != 0 || SawOther || SawField || ReadCalls) return;
  Integer Values = 0;
  auto CA = ExprCall(Y, First, End, Values);
  InOrderOf(*CA, size_t(First), size_t(End));
  B.ExprTwins[First] = std::move(CA);
}

auto TKxInterpreterFunction::TCompiled::TCompiler::BuildTwins() -> void {
  for (auto* Jobs : {&TwinJobs, &ExprTwinJobs})
    for (auto& [Tok, Job] : *Jobs) {
      HandlerVars = std::move(Job.HandlerVars);
      // A twin that does not compile leaves its statement without one.
      try {
        Job.Make();
      } catch (TCompileFailed&) {
      }
    }
  HandlerVars.clear();
  TwinJobs.clear();
  ExprTwinJobs.clear();
}

// The try statement at P; null, with P where it was, when a part of it
// stays token-read.
auto TKxInterpreterFunction::TCompiled::TCompiler::TryOf(size_t& P) -> PStmt {
  const size_t Tok = P;
  try {
    auto S = Make<TTry>(Tok);
    ++P;
    TKeepValue<bool> Restore(InTryPart);
    InTryPart = true;
    S->Body.All = Items(P, ttExcept, ttFinally, true);
    S->Body.Index();
    InTryPart = false;
    if (!S->Body.All.empty() && dynamic_cast<const TNoKeyword*>(S->Body.All.back().S.get())) {
      // P stands at the try statement's end already.
      S->BodyStops = true;
      S->End = Integer(++P);
      return S;
    }
    if (!S->Body.All.empty() && dynamic_cast<const TBadToken*>(S->Body.All.back().S.get())) {
      auto T = Make<TTryBadBody>(Tok);
      T->BadTok = S->Body.All.back().S->Tok;
      T->Body = std::move(S->Body);
      T->End = Integer(++P);
      return T;
    }
    S->HasFinally = Kind(P) == ttFinally;
    ++P;
    if (S->HasFinally) {
      S->Final.All = Items(P, ttEnd, ttEmpty, true);
      S->Final.Index();
    } else if (Kind(P) == ttOn) {
      const size_t Start = P;
      try {
        OnClauses(P, *S);
        S->HasOn = true;
      } catch (TCompileFailed&) {
        P = Start;
        S->Ons.clear();
        S->OnElse = TItems();
        S->HasOnElse = false;
        S->AfterOns = TItems();
        S->HasAfterOns = false;
        S->AfterOnsBadTok = S->OnElseBadTok = S->StrayAfterOns = -1;
      }
    } else {
      const size_t Start = P;
      try {
        S->Handler.All = Items(P, ttEnd, ttEmpty, true);
        S->Handler.Index();
        S->HasHandler = true;
      } catch (TCompileFailed&) {
        P = Start;
      }
    }
    if (!S->HasFinally && !S->HasHandler && !S->HasOn) {
      // The handlers are the statement interpreter's.
      for (Integer Depth = 1;; ++P) {
        const TTokenKind K = Kind(P);
        if (K == ttBegin || K == ttTry || K == ttCase) ++Depth;
        else if (K == ttEnd && --Depth == 0) break;
      }
    }
    S->End = Integer(++P);
    return S;
  } catch (TCompileFailed&) {
    P = Tok;
    return nullptr;
  }
}

// on [Name:] Class do statement; ... [else statements] up to the try
// statement's 'end' at P, which is left there.
auto TKxInterpreterFunction::TCompiled::TCompiler::OnClauses(size_t& P, TTry& S) -> void {
  while (Kind(P) == ttOn) {
    TTry::TOn O;
    if (Kind(++P) != ttIdentifier) Fail("on clause: no class name");
    O.ClassName = B.T[P].Text;
    O.ClassTok = Integer(P);
    if (Kind(++P) == ttColon) {
      O.VarName = O.ClassName;
      if (Kind(++P) != ttIdentifier) Fail("on clause: no class name");
      O.ClassName = B.T[P].Text;
      O.ClassTok = Integer(P);
      ++P;
    }
    if (Kind(P) != ttDo) Fail("on clause: no do");
    O.StmtTok = Integer(++P);
    // The statement reads the variable by name where no slot has the
    // name; one a slot has (a local or unit-level name the variable
    // hides) stays token-read.
    const size_t At = P;
    if (!O.VarName.empty()) HandlerVars.push_back(O.VarName);
    struct TPop {
      std::vector<String>& L;
      bool Pushed;
      ~TPop() {
        if (Pushed) L.pop_back();
      }
    } Pop{HandlerVars, !O.VarName.empty()};
    for (const String& N : B.SlotNames) O.HidesSlot = O.HidesSlot || Cmp(N, O.VarName);
    bool Whole = false;
    // Whether the clause's statement holds a statement left to the token
    // reader.
    Integer FallbacksBefore = Fallbacks;
    try {
      O.Stmt = Statement(P);
      // A statement the tree took a part of (a name alone before 'do' in
      // with E do ...) is no statement of the clause's.
      Whole = KxEndsStatement(Kind(P));
    } catch (TCompileFailed&) {
    }
    if (!Whole) {
      // A form the tree has no node for (with E do ...) runs as the tree
      // that asks the interpreter's members reads it, when it can.
      size_t Q = At;
      PStmt Asked = AskingStatement(B, At, Q, false, true);
      if (!Asked) Fail("on clause: a statement beyond the tree");
      for (auto* Jobs : {&TwinJobs, &ExprTwinJobs})
        Jobs->erase(Jobs->lower_bound(Integer(At)), Jobs->lower_bound(Integer(Q)));
      P = Q;
      O.Stmt = std::move(Asked);
      if (Kind(P) == ttDo) {
        // The do it leaves ends the clauses (see TTry::BadAfterOns): what
        // follows them is only passed over whole, up to the try's end.
        S.BadAfterOns = Integer(P);
        S.Ons.push_back(std::move(O));
        for (Integer Depth = 1;; ++P) {
          const TTokenKind K = Kind(P);
          if (K == ttBegin || K == ttTry || K == ttCase) ++Depth;
          else if (K == ttEnd && --Depth == 0) return;
          else if (K == ttEmpty) Fail("on clause: no end");
        }
      }
      if (Kind(P) == ttSemicolon) ++P;
      S.Ons.push_back(std::move(O));
      continue;
    }
    // Plain names of the statement that a slot gives (a local or unit-level
    // variable of the variable's name, hidden while the clause runs).
    std::vector<std::pair<size_t, Integer>> Hidden;
    if (!O.VarName.empty())
      for (size_t I = At; I < P; ++I) {
        if (B.T[I].Kind != ttIdentifier || !Cmp(B.T[I].Text, O.VarName)) continue;
        // A member of that name is no variable.
        const bool Member = I > 0 && B.T[I - 1].Kind == ttPoint;
        if (Member) continue;
        // Called or indexed, the name still means the variable (which
        // hides a routine of its name): only the token reader reads it so.
        if (Kind(I + 1) == ttLB || Kind(I + 1) == ttLS) O.NamesVar = true;
        else if (B.T[I].Slot >= 0) Hidden.emplace_back(I, B.T[I].Slot);
      }
    if (!O.NamesVar && !Hidden.empty()) {
      // Compiled again with those names read as the clause's variable; a
      // statement that does not compile so is read by tokens.
      for (const auto& [I, Slot] : Hidden) B.T[I].Slot = -1;
      // The first compile's twins read the hidden slots: the second
      // compile makes its own where it can (see TBody::ExprTwins).
      ExprTwinJobs.erase(ExprTwinJobs.lower_bound(Integer(At)), ExprTwinJobs.lower_bound(Integer(P)));
      size_t Q = At;
      PStmt Again;
      const Integer BeforeAgain = Fallbacks;
      try {
        Again = Statement(Q);
      } catch (TCompileFailed&) {
      }
      if (Again && Q == P) {
        O.Stmt = std::move(Again);
        FallbacksBefore = BeforeAgain;
      } else {
        for (const auto& [I, Slot] : Hidden) B.T[I].Slot = Slot;
        O.NamesVar = true;
      }
    }
    // A statement the tree leaves to the token reader (one calling or
    // indexing the clause's variable, say), or one holding such a
    // statement, runs as the tree that asks the interpreter's members
    // reads it, as the token reader would.
    if (O.NamesVar || dynamic_cast<const TFallback*>(O.Stmt.get()) || Fallbacks != FallbacksBefore) {
      size_t Q = P;
      if (PStmt Asked = AskingStatement(B, At, Q, true)) {
        for (auto* Jobs : {&TwinJobs, &ExprTwinJobs})
          Jobs->erase(Jobs->lower_bound(Integer(At)), Jobs->lower_bound(Integer(P)));
        O.Stmt = std::move(Asked);
        O.NamesVar = false;
      }
    }
    if (Kind(P) == ttSemicolon) ++P;
    S.Ons.push_back(std::move(O));
  }
  // A token that starts no statement raises when the else part reaches
  // it, and where passing over the else part or what follows the clauses
  // stops at it.
  const auto BadIn = [](const TItems& L) {
    return !L.Stmts.empty() && dynamic_cast<const TBadToken*>(L.Stmts.back()) ? L.Stmts.back()->Tok : -1;
  };
  if (Kind(P) == ttElse) {
    ++P;
    S.OnElse.All = Items(P, ttEnd, ttEmpty, false, true);
    S.OnElse.Index();
    S.OnElseBadTok = BadIn(S.OnElse);
    S.HasOnElse = true;
  } else if (Kind(P) != ttEnd) {
    size_t Q = P;
    while (Kind(Q) == ttSemicolon) ++Q;
    if (StatementStarts(Kind(Q))) S.StrayAfterOns = Integer(Q);
    S.AfterOns.All = Items(P, ttEnd, ttEmpty, false, true);
    S.AfterOns.Index();
    S.AfterOnsBadTok = BadIn(S.AfterOns);
    S.HasAfterOns = true;
  }
  if (Kind(P) != ttEnd) Fail("on clause: statements after the clauses");
}

// The exception object of a raise: a local or the variable of an 'on'
// clause around it, read where it stands; a designator with calls, run as
// a right side with calls is (the evaluator reads the designator alone,
// forcing no result: whether each call's result is used follows from the
// token after it); anything else the evaluator reads.
auto TKxInterpreterFunction::TCompiled::TCompiler::RaiseObjectOf(TRaise& S, size_t P, size_t Q) -> void {
  if (!KxEndsStatement(Kind(Q))) return;
  S.Plain = Q == P + 1;
  const TTok& Tk = B.T[P];
  if (Q == P + 1 && Tk.Slot >= 0) {
    // A unit-level variable is read where it stands as a local is.
    S.Slot = Tk.Slot;
    return;
  }
  // A name the interpreter may answer ahead with an object (Self, a
  // component of the form whose method runs), which comes before the
  // variables of the running 'on' clauses (see NamedNow).
  if (Q == P + 1 && Tk.Slot < 0 && NamedObjects) {
    S.Named = Tk.Text;
    return;
  }
  if (Q == P + 1)
    for (const String& N : HandlerVars)
      if (Cmp(N, Tk.Text)) {
        S.CaughtName = Tk.Text;
        return;
      }
  TX X;
  try {
    X = Expr(P, true);
  } catch (TCompileFailed&) {
    return;
  }
  if (!X.Fast || size_t(X.End) != Q || Calls == 0 || SawOther || SawField) return;
  const TExpr* Root = X.Fast.get();
  if (Root->Kind == TExpr::ekNotEmpty) Root = static_cast<const TNotEmpty&>(*Root).Operand.get();
  if (Root->Kind != TExpr::ekCall) return;
  // Where names are answered ahead, C.Create(...) on a plain name is read
  // as the member of the object the name means; a raise's object is most
  // often a constructor: the class the name means is asked first (which
  // leaves any name answered ahead to the evaluator, see ClassIn).
  if (NamedObjects) {
    auto& C = const_cast<TCall&>(static_cast<const TCall&>(*Root));
    if (!C.Base && !C.ObjName.empty() && C.ClassName.empty() && C.ObjSlot < 0 &&
        Cmp(C.ObjName, B.T[P].Text) && !Cmp(C.ObjName, "Self")) {
      C.ClassName = std::move(C.ObjName);
      C.ObjName.clear();
    }
  }
  std::unique_ptr<TCallAssign> CA = CallAssignOf(P, Q, String(), X);
  if (!CA) return;
  CA->NotEmpty = false;
  for (const TCall* C : CA->Calls) MarkUsedAsOperand(B.T, *C);
  S.Object = std::move(CA);
}

// A label as the statement interpreter reads it: an expression starting
// with a name, a number or '-', up to '..', ',' or ':', here without
// calls; P goes to its end.
auto TKxInterpreterFunction::TCompiled::TCompiler::LabelExpr(size_t& P) -> TX {
  const TTokenKind First = Kind(P);
  if (First != ttIdentifier && First != ttInteger && First != ttMinus) Fail();
  size_t E = P;
  for (Integer D = 0;; ++E) {
    const TTokenKind K = Kind(E);
    if (D == 0 && (K == ttDoublePoint || K == ttCol || K == ttColon)) break;
    // The evaluator stops at a token no expression goes on with: a word
    // outside expressions, or an operand right after an operand.
    if (D == 0 && E > P &&
        (!KxInExpressionVocabulary(K) ||
         (IsOperand(K) && (IsOperand(Kind(E - 1)) || Kind(E - 1) == ttRB || Kind(E - 1) == ttRS))))
      break;
    if (K == ttLB || K == ttLS) ++D;
    else if (K == ttRB || K == ttRS) --D;
    else if (!KxInExpressionVocabulary(K)) Fail();
    if (D < 0) Fail();
  }
  TX X;
  if (IsOperand(Kind(E))) {
    // Reading the label stops at the operand after it, with error 110 once
    // what comes before it has run (see StrayOf).
    X.First = Integer(P);
    X.End = Integer(E + 1);
    StrayOf(X);
    X.End = Integer(E);
    X.Seal();
    P = E;
    return X;
  }
  size_t Q = P;
  AllowCalls = false;
  struct TInLabel {
    bool& Flag;
    ~TInLabel() { Flag = false; }
  } Leave{InLabel = true};
  X.Fast = Eval(Q, -1, E, 0);
  if (!X.Fast || Q != E) {
    // A label with calls (a routine called without brackets, say) runs
    // as a right side with calls does; one neither tree gives (an element
    // of an element) the evaluator reads when the arm is reached. The
    // expression ends where the label does, before a ',' of the list.
    struct TLimit {
      size_t& Limit;
      ~TLimit() { Limit = 0; }
    } Limit{ExprLimit = E};
    TX Y = Condition(P);
    if (size_t(Y.End) != E) Fail();
    P = E;
    return Y;
  }
  X.First = Integer(P);
  X.End = Integer(E);
  X.Cost = Integer(E - P) + 2;
  X.Seal();
  P = E;
  return X;
}

// The token after the end of the case statement at Tok, as passing over
// it finds that end.
auto TKxInterpreterFunction::TCompiled::TCompiler::CaseEnd(size_t Tok) const -> size_t {
  size_t P = Tok;
  for (Integer Depth = 1;;) {
    const TTokenKind K = Kind(++P);
    if (K == ttBegin || K == ttTry || K == ttCase) ++Depth;
    else if (K == ttEnd && --Depth == 0) return P + 1;
    // The text ends inside the case: the arms end there too.
    else if (K == ttEmpty && B.OpenEnd) return P;
    else if (K == ttEmpty) Fail("case: no end");
  }
}

// The case statement at P; null, with P where it was, when anything in
// it stays token-read.
auto TKxInterpreterFunction::TCompiled::TCompiler::CaseOf(size_t& P) -> PStmt {
  const size_t Tok = P;
  try {
    auto S = Make<TCase>(Tok);
    S->Selector = Condition(++P);
    ExprTwin(S->Selector);
    P = size_t(S->Selector.End);
    if (Kind(P) != ttOf) Fail();
    ++P;
    bool SawRanges = false;
    for (;;) {
      const TTokenKind K = Kind(P);
      if (K == ttEnd) {
        ++P;
        break;
      }
      if (K == ttElse) {
        S->HasElse = true;
        S->ElseTok = Integer(P);
        ++P;
        S->Else.All = Items(P, ttEnd, ttEmpty, false, true);
        S->Else.Index();
        if (!S->Else.Stmts.empty() && dynamic_cast<const TBadToken*>(S->Else.Stmts.back()))
          S->ElseBadTok = S->Else.Stmts.back()->Tok;
        ++P;
        break;
      }
      TCase::TArm A;
      const size_t ArmAt = P;
      if (K != ttIdentifier && K != ttInteger && K != ttMinus) {
        // No label starts so: the statement interpreter refuses the arm
        // wherever it reaches it.
        A.BadTok = Integer(P);
        S->HasLabels = true;
        S->Arms.push_back(std::move(A));
        P = CaseEnd(Tok);
        break;
      }
      try {
        for (;;) {
          const size_t LowAt = P;
          TKxOrdinalKind LowKind, HighKind;
          const Integer Low = Label(P, LowKind);
          if (A.LabelTok < 0) {
            A.LabelTok = Integer(LowAt);
            A.LabelEnd = Integer(P);
          }
          Integer High = Low;
          if (Kind(P) == ttDoublePoint) {
            High = Label(++P, HighKind);
            if (HighKind != LowKind) Fail();
          }
          // Every arm's Ranges are of one kind: an arm of the other kind
          // has its labels worked out as it is reached.
          if (!SawRanges) S->LabelKind = LowKind;
          else if (LowKind != S->LabelKind) Fail();
          A.Ranges.emplace_back(Low, High);
          if (Kind(P) == ttCol) {
            ++P;
            continue;
          }
          if (Kind(P) != ttColon) Fail();
          ++P;
          break;
        }
      } catch (TCompileFailed&) {
        // Other labels: expressions worked out as the statement runs.
        P = ArmAt;
        A.Ranges.clear();
        A.LabelTok = A.LabelEnd = -1;
        S->HasLabels = true;
        for (;;) {
          TCase::TLabel L;
          L.Low = LabelExpr(P);
          // A label that raises (a division by zero) raises through its
          // twin, as reading it does.
          ExprTwin(L.Low);
          if (Kind(P) == ttDoublePoint) {
            L.High = LabelExpr(++P);
            ExprTwin(L.High);
            L.Range = true;
          }
          A.Labels.push_back(std::move(L));
          if (Kind(P) == ttCol) {
            ++P;
            continue;
          }
          if (Kind(P) != ttColon) {
            // Labels the statement interpreter works out, then refuses
            // the token after them.
            A.BadTok = Integer(P);
            A.NoColon = true;
          }
          ++P;
          break;
        }
      }
      if (A.BadTok >= 0) {
        S->Arms.push_back(std::move(A));
        P = CaseEnd(Tok);
        break;
      }
      A.S = Statement(P);
      if (Kind(P) == ttSemicolon) ++P;
      SawRanges = SawRanges || !A.Ranges.empty();
      S->Arms.push_back(std::move(A));
    }
    S->End = Integer(P);
    S->Plain = !S->HasLabels && S->LabelKind == okWhole;
    return S;
  } catch (TCompileFailed&) {
    P = Tok;
    return nullptr;
  }
}

// Where unit-level names stand in the statement Tok..Q with calls, CA
// reads them in order (see TCallAssign::InOrder): a call run after
// another with such names in its arguments is InOrder, and those of
// its arguments that come after the first call's ')' are read when
// they are reached.
auto TKxInterpreterFunction::TCompiled::TCompiler::InOrderOf(TCallAssign& CA, size_t Tok, size_t Q) const -> void {
  for (size_t I = Tok; I < Q; ++I)
    if (B.T[I].Slot >= B.VarCount) CA.InOrder = true;
  if (NamedIn(Integer(Tok), Integer(Q))) CA.InOrder = true;
  // A field in an argument may be one an earlier call changed (a var
  // parameter of a record, a nested routine): read when reached too.
  if (ArgFields || ReadCalls) CA.InOrder = true;
  if (!CA.InOrder || CA.Calls.empty()) return;
  if (ReadCalls) {
    // Calls the evaluator makes may stand before any of these: each
    // argument is read when its call's arguments are.
    CA.Late.assign(CA.PureArgs.size(), 1);
    CA.OrderedCalls = true;
    for (const TCall* C : CA.Calls) {
      auto& M = const_cast<TCall&>(*C);
      M.InOrder = true;
      M.AllPure = false;
    }
    return;
  }
  const Integer FirstDone = CA.Calls[0]->AfterTok;
  CA.Late.assign(CA.PureArgs.size(), 0);
  for (const TCall* C : CA.Calls) {
    auto& M = const_cast<TCall&>(*C);
    Integer Pure = 0;
    for (size_t I = 0; I < M.Args.size(); ++I) {
      if (!M.ArgPure[I]) continue;
      const Integer At = M.ValueBase + Pure++;
      const Integer From = M.ArgFirst[I];
      const Integer To = I + 1 < M.Args.size() ? M.ArgFirst[I + 1] : M.AfterTok;
      bool Unit = NamedIn(From, To);
      for (Integer K = From; K < To; ++K)
        if (B.T[size_t(K)].Slot >= B.VarCount || (ArgFields && B.T[size_t(K)].Kind == ttPoint))
          Unit = true;
      if (!Unit || M.Index == 0) continue;
      M.InOrder = CA.OrderedCalls = true;
      // Its arguments are read in ReadArgs, not all before the call.
      M.AllPure = false;
      if (From >= FirstDone) CA.Late[size_t(At)] = 1;
    }
  }
}

// f(...) as a statement: the call as a right-hand side makes it, with
// nothing to assign.
auto TKxInterpreterFunction::TCompiled::TCompiler::CallStatement(size_t Tok, size_t Q) -> PStmt {
  TX X;
  {
    // An argument the evaluator stops in raises where reading it stops.
    TBadTextNodes Bad(*this, true);
    X = Expr(Tok, true);
  }
  if (X.Fast && size_t(X.End) == Q && X.Fast->Kind == TExpr::ekBuiltin && Calls == 0 && !SawOther) {
    auto S = Make<TValueStatement>(Tok);
    S->End = Integer(Q);
    S->Value = std::move(X);
    return S;
  }
  if (!X.Fast || size_t(X.End) != Q || X.Fast->Kind != TExpr::ekCall || SawOther)
    return Fallback(Tok, Q, "call statement: other form");
  // Fields read beside calls need an order of their own; those that
  // are arguments of a lone call are read before it, as its arguments.
  // Fields in the arguments of calls beside other calls are read where
  // they stand, in order (see InOrderOf), as a right-hand side reads them.
  const bool Lone = Calls == 1 && !static_cast<const TCall&>(*X.Fast).Member() &&
                    static_cast<const TCall&>(*X.Fast).AllPureArgs();
  if (SawField && !Lone) return Fallback(Tok, Q, "call statement: fields beside calls");
  auto CA = StatementOfCall(Tok, Q, X.Cost, std::move(X.Fast));
  if (const auto& C = static_cast<const TCall&>(*CA->Root); X.Room && !C.Member()) {
    // The room the statement of a plain call takes: that of the same text
    // read as an expression, but for the level an expression takes first
    // and the value it pushes after the call, which reading the designator
    // takes not. Those places stay in the plan, never short, so the nodes'
    // counts of the places before them (RoomBefore) keep standing.
    auto Room = std::make_shared<TRoomPlan>(*X.Room);
    Room->NestNeed = Room->StackNeed = 0;
    for (TRoomPoint& P : Room->Points) {
      const bool Inside = P.Tok > C.IdentTok && P.Tok < C.AfterTok;
      if (P.Push) {
        if (!Inside) P.Need = -KxStackSize;
        Room->StackNeed = std::max(Room->StackNeed, P.Need);
      } else {
        P.Need = Inside ? P.Need - 1 : 0;
        Room->NestNeed = std::max(Room->NestNeed, P.Need);
      }
    }
    CA->Room = std::move(Room);
    // The routine runs where reading the designator stands too, a level
    // above where an expression would call it.
    auto& Root = static_cast<TCall&>(*CA->Root);
    if (Root.EvalDepth > 0) --Root.EvalDepth;
  }
  if (Lone) {
    auto& C = static_cast<TCall&>(*CA->Root);
    for (size_t I = 0; I < C.Args.size() && I < 32; ++I)
      if (dynamic_cast<const TElem*>(C.Args[I].get()) || dynamic_cast<const TField*>(C.Args[I].get()))
        C.Places |= 1u << I;
  }
  return CA;
}

// The statement Tok..Q that makes the call Root, with nothing to assign.
auto TKxInterpreterFunction::TCompiled::TCompiler::StatementOfCall(size_t Tok, size_t Q, Integer Cost, PExpr Root) -> std::unique_ptr<TCallAssign> {
  auto CA = Make<TCallAssign>(Tok);
  CA->End = Integer(Q);
  CA->Statement = true;
  CA->Slot = -1;
  CA->ArrayType = ArrayType;
  CA->RecordType = RecordType;
  CA->Cost = Cost;
  CA->Root = std::move(Root);
  static_cast<TCall&>(*CA->Root).Statement = true;
  Integer Values = 0;
  Collect(*CA->Root, *CA, Values);
  CA->ValueCount = Values;
  EarlyPlacesOf(*CA);
  InOrderOf(*CA, Tok, Q);
  CA->FindDirect();
  return CA;
}

// p as a statement, p a plain name that is no local nor unit-level
// name: the call of what answers p when the statement runs, without
// arguments, as p() is made (a name that answers no routine then sends
// the statement the token-reading way).
auto TKxInterpreterFunction::TCompiled::TCompiler::BareCallStatement(size_t Tok, size_t Q) -> PStmt {
  auto C = NameCall(Tok, Q, 1);
  if (!C) return nullptr;
  return StatementOfCall(Tok, Q, Integer(Q - Tok) + 2, std::move(C));
}

// o.f as a statement, o a local (or a name the interpreter answers with
// an object): the member f of the object o holds when the statement
// runs, read (or called) as f() would be.
auto TKxInterpreterFunction::TCompiled::TCompiler::MemberStatement(size_t Tok, size_t Q) -> PStmt {
  auto C = std::make_unique<TCall>();
  C->Name = B.T[Tok + 2].Text;
  C->Key = KxFoldName(C->Name);
  C->IdentTok = Integer(Tok + 2);
  C->AfterTok = Integer(Q);
  C->EvalDepth = 1;
  C->ObjSlot = B.T[Tok].Slot;
  if (C->ObjSlot < 0) C->ObjName = B.T[Tok].Text;
  return StatementOfCall(Tok, Q, Integer(Q - Tok) + 2, std::move(C));
}

// a[i].f; and a[i].f(...); for a local array a, the index without calls:
// the member of what the element holds, called as o.f(...) is (an
// element's object is no name's, so nothing forgets it once freed); null
// for another form.
auto TKxInterpreterFunction::TCompiled::TCompiler::ElementMemberStatement(size_t Tok, size_t Q) -> PStmt {
  if (Kind(Tok + 1) != ttLS || B.T[Tok].Slot >= B.VarCount || DefaultIndexed(Tok) || !KxEndsStatement(Kind(Q)))
    return nullptr;
  const size_t Close = Closing(Tok + 1);
  if (Kind(Close + 1) != ttPoint || Kind(Close + 2) != ttIdentifier) return nullptr;
  const bool Args = Kind(Close + 3) == ttLB;
  if (Args ? Closing(Close + 3) + 1 != Q : Close + 3 != Q) return nullptr;
  AllowCalls = false;
  RoomStart();
  size_t I = Tok + 2;
  PExpr Index = Eval(I, -1, Close, 1);
  if (!Index || I != Close) return nullptr;
  auto Elem = std::make_unique<TElem>();
  Elem->Slot = B.T[Tok].Slot;
  Elem->ArrayType = ArrayType;
  Elem->Index = std::move(Index);
  Elem->Tok = Integer(Tok);
  SpecializeElem(*Elem);
  PExpr Root;
  if (Args) {
    Calls = 0;
    InArgs = 0;
    AllowCalls = true;
    size_t At = Close + 2;
    Root = Call(At, Q, 0);
    AllowCalls = false;
    if (!Root || At != Q || SawField) return nullptr;
  } else {
    auto C = std::make_unique<TCall>();
    C->Name = B.T[Close + 2].Text;
    C->Key = KxFoldName(C->Name);
    C->IdentTok = Integer(Close + 2);
    C->AfterTok = Integer(Q);
    C->EvalDepth = 1;
    Root = std::move(C);
  }
  static_cast<TCall&>(*Root).ElemBase = std::move(Elem);
  return StatementOfCall(Tok, Q, Integer(Q - Tok) + 2, std::move(Root));
}

// o.f := e for a local o that held no record when the body was compiled,
// or a name o the interpreter may answer with an object; null when the
// statement has another form. A right side with calls stays token-read.
auto TKxInterpreterFunction::TCompiled::TCompiler::MemberAssign(size_t Tok, size_t Q) -> PStmt {
  if (PStmt S = ChainAssign(Tok, Q)) return S;
  if (PStmt S = IndexedMemberAssign(Tok, Q)) return S;
  if (Kind(Tok + 1) != ttPoint || Kind(Tok + 2) != ttIdentifier || Kind(Tok + 3) != ttColon ||
      Kind(Tok + 4) != ttEqu || !KxEndsStatement(Kind(Q)))
    return nullptr;
  const Integer Slot = B.T[Tok].Slot;
  const bool Local = ObjectName(Tok);
  if (!Local && !(Slot < 0 && ObjNamed(Tok))) return nullptr;
  auto S = Make<TMemberAssign>(Tok);
  if (Q == Tok + 6 && Kind(Tok + 5) == ttIdentifier) S->LoneName = B.T[Tok + 5].Text;
  S->End = Integer(Q);
  S->ObjSlot = Local ? Slot : -1;
  if (!Local) S->ObjName = B.T[Tok].Text;
  S->Name = B.T[Tok + 2].Text;
  S->Value = Expr(Tok + 5);
  if (S->Value.Fast && size_t(S->Value.End) == Q) {
    Later(TwinJobs, Integer(Tok), [this, Tok, Q, Name = S->Name, ObjSlot = S->ObjSlot, ObjName = S->ObjName] {
      TX V = Expr(Tok + 5, true);
      if (!V.Fast || size_t(V.End) != Q || Calls != 0) return;
      if (auto CA = CallAssignOf(Tok, Q, Name, V)) {
        CA->Slot = -1;
        CA->MemberTarget = true;
        CA->ObjSlot = ObjSlot;
        CA->ObjName = ObjName;
        B.StmtTwins[Integer(Tok)] = std::move(CA);
      }
    });
    return S;
  }
  if (!S->LoneName.empty() && B.T[Tok + 5].Slot < 0) {
    S->LoneByName = true;
    // For an owner that is not there: read whole, as the statement
    // interpreter reads it, which meets it.
    WholeTwinLater(Tok, Q, Tok + 3, Tok + 1, 0);
    return S;
  }
  // A right side with calls (see CallAssignOf).
  TX V = Expr(Tok + 5, true);
  if (!V.Fast || size_t(V.End) != Q || Calls == 0) return Fallback(Tok, Q, "member assignment: right side");
  auto CA = CallAssignOf(Tok, Q, S->Name, V);
  if (!CA) return Fallback(Tok, Q, "member assignment: right side with calls");
  CA->Slot = -1;
  CA->MemberTarget = true;
  CA->ObjSlot = S->ObjSlot;
  CA->ObjName = S->ObjName;
  return CA;
}

// o.f := e, o.f[i, ...] := e, o.f(i, ...) := e and o.f; for a plain name o
// that is no local nor unit-level name and that the interpreter does not
// answer ahead (see THostMember); null when the statement has another form.
auto TKxInterpreterFunction::TCompiled::TCompiler::HostMember(size_t Tok, size_t Q) -> PStmt {
  if (Kind(Tok + 1) != ttPoint || Kind(Tok + 2) != ttIdentifier || !KxEndsStatement(Kind(Q)))
    return nullptr;
  // o.f followed by an operand (o.f 3;): the designator read, then the
  // error at that operand (see TNameBeforeOperand).
  if (Q > Tok + 3 && IsOperand(Kind(Tok + 3))) return DesignatorStatement(Tok, Q);
  const bool Assign = Q > Tok + 3;
  auto S = Make<THostMember>(Tok);
  // o.f[i, ...] := e and o.f(i, ...) := e: the indexes read after o.
  size_t At = Tok + 3;
  if (Assign && (Kind(At) == ttLS || Kind(At) == ttLB)) {
    if (!HostIndexes(At, *S)) return nullptr;
    At = Closing(At) + 1;
  }
  const size_t Rhs = At + 2;
  if (Assign && (Kind(At) != ttColon || Kind(At + 1) != ttEqu || Q == Rhs)) return nullptr;
  S->End = Integer(Q);
  S->ObjName = B.T[Tok].Text;
  S->Name = B.T[Tok + 2].Text;
  S->Assign = Assign;
  S->RhsTok = Integer(Rhs);
  if (!Assign) return S;
  if (Q == Rhs + 1 && Kind(Rhs) == ttIdentifier) {
    S->LoneName = B.T[Rhs].Text;
    S->LoneByName = B.T[Rhs].Slot < 0;
  }
  TX Plain = Expr(Rhs);
  if (Plain.Fast && size_t(Plain.End) == Q) S->Value = std::move(Plain);
  ExprTwin(S->Value);
  TX V = Expr(Rhs, true);
  if (V.Fast && size_t(V.End) == Q)
    if (auto CA = CallAssignOf(Tok, Q, S->Name, V)) {
      CA->Slot = -1;
      S->Rhs = std::move(CA);
    }
  // Without either, only a lone name (the evaluator reads it once no
  // event took it) or a right side stopping at an operand.
  if (!S->Rhs && !S->Value.Fast && S->LoneName.empty() && !HostStray(*S, Rhs, Q))
    return Fallback(Tok, Q, "member assignment: right side");
  return S;
}

// x := e, x[i, ...] := e and x(i, ...) := e for a plain name x that no slot
// holds (see THostAssign); null when the statement has another form.
auto TKxInterpreterFunction::TCompiled::TCompiler::HostAssign(size_t Tok, size_t Q) -> PStmt {
  if (!KxEndsStatement(Kind(Q))) return nullptr;
  auto S = Make<THostAssign>(Tok);
  // x[i, ...] := e and x(i, ...) := e: the indexes read before e.
  size_t At = Tok + 1;
  if (Kind(At) == ttLS || Kind(At) == ttLB) {
    if (!HostIndexes(At, *S)) return nullptr;
    At = Closing(At) + 1;
  }
  const size_t Rhs = At + 2;
  if (Kind(At) != ttColon || Kind(At + 1) != ttEqu || Q == Rhs) return nullptr;
  S->End = Integer(Q);
  S->Name = B.T[Tok].Text;
  S->Assign = true;
  S->RhsTok = Integer(Rhs);
  S->LoneByName = Q == Rhs + 1 && Kind(Rhs) == ttIdentifier && B.T[Rhs].Slot < 0;
  TX Plain = Expr(Rhs);
  if (Plain.Fast && size_t(Plain.End) == Q) S->Value = std::move(Plain);
  ExprTwin(S->Value);
  TX V = Expr(Rhs, true);
  if (V.Fast && size_t(V.End) == Q)
    if (auto CA = CallAssignOf(Tok, Q, S->Name, V)) {
      CA->Slot = -1;
      S->Rhs = std::move(CA);
    }
  if (!S->Rhs && !S->Value.Fast && !S->LoneByName && !HostStray(*S, Rhs, Q))
    return Fallback(Tok, Q, "assignment: right side");
  return S;
}

// A host target's right side Rhs..Q ending on an operand after an operand
// (x[i] := 1 'a', o.f := 1 'a'): the target and its indexes read, then what
// comes before that operand, then its error (see TStray); false for another
// form.
auto TKxInterpreterFunction::TCompiled::TCompiler::HostStray(THostMember& S, size_t Rhs, size_t Q) -> bool {
  S.Value.First = Integer(Rhs);
  S.Value.End = Integer(Q);
  StrayOf(S.Value);
  return S.Value.Stray != nullptr;
}

// x := e ... ending on an operand after an operand (see TStrayAssign); null
// for another form.
auto TKxInterpreterFunction::TCompiled::TCompiler::StrayAssign(size_t Tok, size_t Q) -> PStmt {
  TX X;
  X.First = Integer(Tok + 3);
  X.End = Integer(Q);
  if (Q <= Tok + 3) return nullptr;
  StrayOf(X);
  if (!X.Stray) return nullptr;
  auto S = Make<TStrayAssign>(Tok);
  S->End = Integer(Q);
  S->Stray = std::move(X.Stray);
  return S;
}

// The indexes in the brackets at Open of a target asked for by name (see
// THostMember::Indexes), each a tree without calls; false for another form
// (no index, more than a target takes, an index read as an open array).
// An element or field among them is read for its value alone: the places
// the designator reader marks for var parameters take no part in a store.
auto TKxInterpreterFunction::TCompiled::TCompiler::HostIndexes(size_t Open, THostMember& S) -> bool {
  const size_t Close = Closing(Open);
  if (Kind(Close + 1) != ttColon || Kind(Close + 2) != ttEqu) return false;
  std::vector<PExpr> Trees;
  std::vector<String> Names;
  S.Round = Kind(Open) == ttLB;
  for (size_t A = Open + 1; A < Close; A = ItemEnd(A, Close) + 1) S.IndexTok.push_back(Integer(A));
  if (!TargetIndexes(Open + 1, Close, Trees, Names)) return CallingHostIndexes(Close, S);
  for (size_t I = 0; I < Trees.size(); ++I) {
    TX X;
    X.Fast = std::move(Trees[I]);
    X.First = S.IndexTok[I];
    X.End = Integer(I + 1 < Trees.size() ? S.IndexTok[I + 1] - 1 : Integer(Close));
    X.Cost = Integer(Close - Open) + 2;
    X.Seal();
    ExprTwin(X);
    S.Indexes.push_back(std::move(X));
  }
  S.IndexNames = std::move(Names);
  return true;
}

// HostIndexes for indexes with calls among them (HX[HK] := e, HX[HL.Count]
// := e): each read as a condition is, by a tree without calls or else with
// its calls run as a right side runs them, in a block of its own as the
// designator reader reads it (see THostMember::ReadIndexes).
auto TKxInterpreterFunction::TCompiled::TCompiler::CallingHostIndexes(size_t Close, THostMember& S) -> bool {
  if (S.IndexTok.size() > TCallAssign::MaxTargetIndexes) return false;
  for (size_t I = 0; I < S.IndexTok.size(); ++I) {
    const size_t A = size_t(S.IndexTok[I]);
    const size_t E = I + 1 < S.IndexTok.size() ? size_t(S.IndexTok[I + 1]) - 1 : Close;
    // An index left out.
    if (E == A || E + 1 == Close) return false;
    // Brackets where an operand stands are an array the host is given
    // (HX[[1, 2]]), where an expression reads a set: left to the reader.
    for (size_t Q = A, Depth = 0; Q < E; ++Q) {
      const TTokenKind K = Kind(Q);
      if (K == ttLB) ++Depth;
      else if (K == ttRB && Depth > 0) --Depth;
      else if (K == ttLS && Depth == 0 &&
               (Q == A || (Kind(Q - 1) != ttIdentifier && Kind(Q - 1) != ttRS && Kind(Q - 1) != ttRB)))
        return false;
    }
    TX X;
    {
      // The expression ends where the index does, before a ','.
      TKeepValue<size_t> Limit(ExprLimit);
      ExprLimit = E;
      try {
        X = Condition(A);
      } catch (TCompileFailed&) {
        return false;
      }
    }
    if ((!X.Fast && !X.Calls) || X.Stray || size_t(X.End) != E) return false;
    if (!X.Calls) ExprTwin(X);
    S.IndexNames.push_back(E == A + 1 && Kind(A) == ttIdentifier ? B.T[A].Text : String());
    S.Indexes.push_back(std::move(X));
  }
  return true;
}

// The indexes of a target from First to the ']' at Close, each a tree
// without calls, and the lone names among them as the designator reader
// records them; false for anything else.
auto TKxInterpreterFunction::TCompiled::TCompiler::TargetIndexes(size_t First, size_t Close, std::vector<PExpr>& Indexes, std::vector<String>& Names) -> bool {
  const bool SavedCalls = AllowCalls;
  AllowCalls = false;
  bool Ok = Close > First;
  for (size_t A = First; Ok && A < Close;) {
    const size_t E = ItemEnd(A, Close);
    size_t I = A;
    PExpr X = E > A && B.T[A].Kind != ttLS ? Eval(I, -1, E, 0) : nullptr;
    if (!X || I != E || Indexes.size() >= TCallAssign::MaxTargetIndexes || E + 1 == Close) {
      Ok = false;
      break;
    }
    Names.push_back(E == A + 1 && B.T[A].Kind == ttIdentifier ? B.T[A].Text : String());
    Indexes.push_back(std::move(X));
    A = E + 1;
  }
  AllowCalls = SavedCalls;
  return Ok;
}

// o.f[i, ...] := e for a local or unit-level o holding an object (or a
// name the interpreter answers with one), indexes without calls: the
// indexes read after o and before e, and e stored in the member with
// them as the statement interpreter stores it; null for another form.
auto TKxInterpreterFunction::TCompiled::TCompiler::IndexedMemberAssign(size_t Tok, size_t Q) -> PStmt {
  const bool Parens = Kind(Tok + 3) == ttLB;
  if (Kind(Tok + 1) != ttPoint || Kind(Tok + 2) != ttIdentifier || (Kind(Tok + 3) != ttLS && !Parens) ||
      !KxEndsStatement(Kind(Q)))
    return nullptr;
  const Integer Slot = B.T[Tok].Slot;
  if (!ObjectName(Tok) && !(Slot < 0 && ObjNamed(Tok))) return nullptr;
  const size_t Close = Closing(Tok + 3);
  if (Kind(Close + 1) != ttColon || Kind(Close + 2) != ttEqu) return nullptr;
  // o.f(i) := p with a lone name (or nil) on the right may bind an event
  // the statement interpreter's way; indexes beyond the tree (none in round
  // brackets, calls, refused text): the designator read whole, as that
  // interpreter reads it (see TCallAssign::ExecWhole).
  // (On a name the interpreter answers ahead, indexes beyond the tree stay
  // token-read: what the host answers for them is not read whole yet.)
  if (Parens && Q == Close + 4 && Kind(Close + 3) == ttIdentifier && B.T[Close + 3].Slot < 0)
    return WholeOwnerAssign(Tok, Q, Close + 1, Tok + 1, Close);
  std::vector<PExpr> Indexes;
  std::vector<String> Names;
  if (!TargetIndexes(Tok + 4, Close, Indexes, Names))
    return ObjectName(Tok) ? WholeOwnerAssign(Tok, Q, Close + 1, Tok + 1, Close)
                           : Fallback(Tok, Q, "indexed member assignment: indexes");
  TX V = Expr(Close + 3, true);
  if (!V.Fast || size_t(V.End) != Q) return Fallback(Tok, Q, "indexed member assignment: right side");
  auto CA = CallAssignOf(Tok, Q, B.T[Tok + 2].Text, V);
  if (!CA) return Fallback(Tok, Q, "indexed member assignment: right side with calls");
  CA->Slot = -1;
  CA->MemberTarget = true;
  CA->ObjSlot = Slot >= 0 ? Slot : -1;
  if (Slot < 0) CA->ObjName = B.T[Tok].Text;
  CA->TargetIndex = std::move(Indexes);
  CA->TargetIndexNames = std::move(Names);
  CA->TargetParens = Parens;
  return CA;
}

// o[i, ...] := e for a local or unit-level o declared of a class,
// indexes without calls: the indexes read before e, and e stored as
// the element of what o means then, as the statement interpreter
// stores it; null for another form.
auto TKxInterpreterFunction::TCompiled::TCompiler::DefaultIndexAssign(size_t Tok, size_t Q) -> PStmt {
  if (!DefaultIndexed(Tok) || !KxEndsStatement(Kind(Q))) return nullptr;
  const size_t Close = Closing(Tok + 1);
  if (Kind(Close + 1) != ttColon || Kind(Close + 2) != ttEqu) return nullptr;
  std::vector<PExpr> Indexes;
  std::vector<String> Names;
  if (!TargetIndexes(Tok + 2, Close, Indexes, Names)) return Fallback(Tok, Q, "default index assignment: indexes");
  TX V = Expr(Close + 3, true);
  if (!V.Fast || size_t(V.End) != Q) return Fallback(Tok, Q, "default index assignment: right side");
  auto CA = CallAssignOf(Tok, Q, B.T[Tok].Text, V);
  if (!CA) return Fallback(Tok, Q, "default index assignment: right side with calls");
  CA->Slot = -1;
  CA->MemberTarget = CA->DefaultTarget = true;
  CA->ObjSlot = B.T[Tok].Slot;
  CA->TargetIndex = std::move(Indexes);
  CA->TargetIndexNames = std::move(Names);
  return CA;
}

namespace {
// Whether a statement with a chained target reads an indexed member of a
// name no class may answer (HostList.Objects[i]): the evaluator reads such
// a designator whole, so the statement interpreter keeps the statement
// (see TCallAssign::Prepare).
template <class TStatement>
bool ReadsHostIndexed(const TStatement& CA) {
  for (const auto* C : CA.Calls)
    if (C->Indexed && !C->ClassName.empty()) return true;
  return false;
}
}  // namespace

// o.f.g := e (plain names between the dots), also with indexes without
// calls on g (o.f.g[i] := e, o.f.g(i) := e): the member g of the value the
// chain o.f gives, read before e as the evaluator reads the designator;
// null when the statement has another form.
auto TKxInterpreterFunction::TCompiled::TCompiler::ChainAssign(size_t Tok, size_t Q) -> PStmt {
  if (Kind(Tok + 1) != ttPoint || !KxEndsStatement(Kind(Q))) return nullptr;
  const Integer Slot = B.T[Tok].Slot;
  if (Slot >= 0 && !ObjectName(Tok)) return nullptr;
  size_t P = Tok + 1;
  while (Kind(P) == ttPoint && Kind(P + 1) == ttIdentifier && Kind(P + 2) == ttPoint) P += 2;
  if (P == Tok + 1 || Kind(P + 1) != ttIdentifier) return nullptr;
  // The last member may take indexes without calls (o.f.g[i] := e, or in
  // round brackets o.f.g(i) := e), read as IndexedMemberAssign reads them.
  size_t Colon = P + 2;
  std::vector<PExpr> Indexes;
  std::vector<String> Names;
  const bool Parens = Kind(Colon) == ttLB;
  if (Parens || Kind(Colon) == ttLS) {
    const size_t Close = Closing(Colon);
    // o.f.g(i) := p with a lone name on the right may bind an event.
    if (Kind(Close + 1) != ttColon || (Parens && Q == Close + 4 && Kind(Close + 3) == ttIdentifier &&
                                       B.T[Close + 3].Slot < 0))
      return nullptr;
    if (!TargetIndexes(Colon + 1, Close, Indexes, Names)) return nullptr;
    Colon = Close + 1;
  }
  if (Kind(Colon) != ttColon || Kind(Colon + 1) != ttEqu) return nullptr;
  const size_t Last = P + 1;
  PExpr E;
  for (size_t L = Tok + 1; L < P; L += 2) {
    auto C = std::make_unique<TCall>();
    C->Name = B.T[L + 1].Text;
    C->Key = KxFoldName(C->Name);
    C->IdentTok = Integer(L + 1);
    C->AfterTok = Integer(L + 2);
    C->EvalDepth = 1;
    if (!E) {
      if (Slot >= 0) C->ObjSlot = Slot;
      else if (ObjNamed(Tok)) C->ObjName = B.T[Tok].Text;
      else C->ClassName = B.T[Tok].Text;
    } else {
      C->Base = std::move(E);
    }
    E = std::move(C);
  }
  auto* Top = static_cast<TCall*>(E.get());
  if (Top->Base)
    for (TCall* L = Top; L; L = static_cast<TCall*>(L->Base.get())) L->ChainTop = Top;
  // A lone name on the right (C.Brush.Color := clRed, o.f.OnClick :=
  // Clicked) is offered to the member as an event once the owner is read,
  // and read as what answers it when the statement runs else (a host's
  // constant or value, a routine's call), as in LinkedDesignator.
  const size_t Rhs = Colon + 2;
  const bool Lone = Indexes.empty() && Q == Rhs + 1 && Kind(Rhs) == ttIdentifier && B.T[Rhs].Slot < 0;
  LoneEventSide = Lone;
  TX V = Expr(Rhs, true);
  LoneEventSide = false;
  if (!V.Fast || size_t(V.End) != Q) return Fallback(Tok, Q, "chain assignment: right side");
  auto CA = CallAssignOf(Tok, Q, B.T[Last].Text, V, std::move(E));
  if (!CA) return Fallback(Tok, Q, "chain assignment: right side with calls");
  if (ReadsHostIndexed(*CA)) return Fallback(Tok, Q, "chain assignment: right side");
  CA->Slot = -1;
  CA->MemberTarget = true;
  CA->TargetTok = Integer(Last);
  if (Lone) CA->LoneEvent = B.T[Rhs].Text;
  CA->TargetIndex = std::move(Indexes);
  CA->TargetIndexNames = std::move(Names);
  CA->TargetParens = Parens;
  return CA;
}

// A statement on a designator with a link after a call's arguments or a
// member's index (TEdit(Sender).Text := e, TForm(F).Close;, o.f(x).g := e,
// o.f(x).g(y);, o.f[i].g := e, TStringList(o).Strings[i] := e)
// whose first name is no local or a local holding no record. Standing
// alone the chain runs as the call it ends on; as a target the chain up
// to the last '.' gives the owner, read before e as the evaluator reads
// the designator, and e is stored in the owner's member. Null when the
// statement has another form.
auto TKxInterpreterFunction::TCompiled::TCompiler::LinkedDesignator(size_t Tok, size_t Q) -> PStmt {
  if (!KxEndsStatement(Kind(Q)) || Kind(Tok) != ttIdentifier) return nullptr;
  if (B.T[Tok].Slot >= 0 && !ObjectName(Tok)) return nullptr;
  size_t P = Tok + 1, LastDot = 0;
  bool AfterCall = false;
  while (P < Q) {
    // Arguments, or the index of a member (o.f[i]).
    if (Kind(P) == ttLB || (Kind(P) == ttLS && P >= Tok + 3 && Kind(P - 2) == ttPoint)) {
      const size_t Close = Closing(P);
      if (Close >= Q || Kind(P - 1) != ttIdentifier) return nullptr;
      P = Close + 1;
      AfterCall = AfterCall || Kind(P) == ttPoint;
    } else if (Kind(P) == ttPoint && Kind(P + 1) == ttIdentifier) {
      LastDot = P;
      P += 2;
    } else {
      break;
    }
  }
  if (!AfterCall || !LastDot) return nullptr;
  if (P == Q) return CallStatement(Tok, Q);
  // The target's member may take an index (TStringList(o).Strings[i] := e).
  const size_t IndexClose = Kind(LastDot + 2) == ttLS ? Closing(LastDot + 2) : 0;
  if ((IndexClose ? IndexClose + 1 : LastDot + 2) != P || Kind(P) != ttColon || Kind(P + 1) != ttEqu ||
      P + 2 >= Q)
    return nullptr;
  // The owner, compiled as an operand of its own.
  AllowCalls = true;
  Calls = 0;
  InArgs = 0;
  SawOther = SawField = ArgFields = false;
  RoomStart();
  size_t I = Tok;
  PExpr Owner = Eval(I, -1, LastDot, 0);
  AllowCalls = false;
  if (!Owner || I != LastDot || Owner->Kind != TExpr::ekCall || SawOther || SawField)
    return Fallback(Tok, Q, "chain assignment: owner");
  const bool OwnerArgFields = ArgFields;
  // An owner that starts with a name only the host answers followed by an
  // index (Data.Objects[i].Text := e) is read whole (see OwnerWhole).
  bool Whole = false;
  for (auto* L = static_cast<const TCall*>(Owner.get()); L; L = static_cast<const TCall*>(L->Base.get()))
    if (L->Indexed && !L->ClassName.empty()) Whole = true;
  if (Whole) return WholeOwnerAssign(Tok, Q, P, LastDot, IndexClose);
  // The statement interpreter reads a target's designator in the
  // statement's block, which forces no result: each link's value is used
  // by the '.' after it; and outside an expression, so a conversion error
  // in a link passes through.
  for (auto* L = static_cast<TCall*>(Owner.get()); L; L = static_cast<TCall*>(L->Base.get())) {
    L->InCondition = L->UsedAfter = true;
    L->InDesignator = true;
  }
  // The member's indexes, read after the owner and before e, as the
  // designator reader reads them; calls in them as in a call's argument
  // (see IndexesAssignOf).
  std::vector<PExpr> Indexes;
  std::vector<String> Names;
  bool IndexArgFields = false;
  for (size_t A = LastDot + 3; IndexClose && A < IndexClose;) {
    const size_t E = ItemEnd(A, IndexClose);
    const TTokenKind First = B.T[A].Kind;
    if (E == A || E + 1 == IndexClose || First == ttLS || Indexes.size() >= TCallAssign::MaxTargetIndexes)
      return Fallback(Tok, Q, "chain assignment: indexes");
    PExpr X = CallingIndex(A, E);
    if (!X) return Fallback(Tok, Q, "chain assignment: indexes");
    IndexArgFields = IndexArgFields || ArgFields;
    Names.push_back(E == A + 1 && First == ttIdentifier ? B.T[A].Text : String());
    Indexes.push_back(std::move(X));
    A = E + 1;
  }
  // A lone name on the right is offered to the member as an event first,
  // as the statement interpreter offers it, and read as its call else.
  const bool Lone = !IndexClose && Q == P + 3 && Kind(P + 2) == ttIdentifier && B.T[P + 2].Slot < 0;
  LoneEventSide = Lone;
  TX V = Expr(P + 2, true);
  LoneEventSide = false;
  if (!V.Fast || size_t(V.End) != Q) return Fallback(Tok, Q, "chain assignment: right side");
  ArgFields = ArgFields || OwnerArgFields || IndexArgFields;
  V.Cost = std::max(V.Cost, Integer((IndexClose ? IndexClose : LastDot) - Tok) + 2);
  auto CA = CallAssignOf(Tok, Q, B.T[LastDot + 1].Text, V, std::move(Owner), IndexClose ? &Indexes : nullptr);
  if (!CA) return Fallback(Tok, Q, "chain assignment: right side with calls");
  // Such a name elsewhere in the statement (TButton(Data.Objects[2]).Caption := e,
  // o.f[i].g := Data.Objects[j].Text): the target read whole too.
  if (ReadsHostIndexed(*CA)) return WholeOwnerAssign(Tok, Q, P, LastDot, IndexClose);
  CA->Slot = -1;
  CA->MemberTarget = true;
  CA->TargetTok = Integer(LastDot + 1);
  if (Lone) CA->LoneEvent = B.T[P + 2].Text;
  if (IndexClose) {
    CA->IndexCalls = true;
    CA->IndexAfterTok = Integer(IndexClose + 1);
    CA->TargetIndexNames = std::move(Names);
    // The indexes' calls see their results used as an argument's are.
    for (const TCall* C : CA->Calls)
      if (size_t(C->IdentTok) > LastDot + 2 && size_t(C->IdentTok) < IndexClose) MarkUsedAsOperand(B.T, *C);
  }
  return CA;
}

// LinkedDesignator's target in a statement with a name only the host
// answers followed by an index (in the owner, a cast's argument or the
// right side): the designator up to the ':=' (P) is read whole as the
// statement runs (see TCallAssign::ExecWhole), its indexes among it; only
// the right side is compiled. Whatever that reading runs comes before the
// right side, so all of its values are read in order.
auto TKxInterpreterFunction::TCompiled::TCompiler::WholeOwnerAssign(size_t Tok, size_t Q, size_t P, size_t LastDot,
                                                                    size_t IndexClose) -> PStmt {
  // Arguments in round brackets leave the member offered an event as the
  // statement interpreter offers it (see TFn::TryBindEvent).
  const bool Lone = (!IndexClose || Kind(IndexClose) == ttRB) && Q == P + 3 && Kind(P + 2) == ttIdentifier &&
                    B.T[P + 2].Slot < 0;
  LoneEventSide = Lone;
  TX V = Expr(P + 2, true);
  LoneEventSide = false;
  if (!V.Fast || size_t(V.End) != Q) return Fallback(Tok, Q, "chain assignment: right side");
  V.Cost = std::max(V.Cost, Integer(P - Tok) + 2);
  ReadCalls = true;
  auto CA = CallAssignOf(Tok, Q, B.T[LastDot + 1].Text, V);
  if (!CA) return Fallback(Tok, Q, "chain assignment: right side with calls");
  CA->Slot = -1;
  CA->MemberTarget = CA->OwnerWhole = true;
  CA->TargetTok = Integer(LastDot + 1);
  if (Lone) CA->LoneEvent = B.T[P + 2].Text;
  return CA;
}

// The twin of the statement at Tok, made once the body is compiled: the
// target read whole as WholeOwnerAssign reads it, for what the statement's
// own node leaves.
auto TKxInterpreterFunction::TCompiled::TCompiler::WholeTwinLater(size_t Tok, size_t Q, size_t P, size_t LastDot,
                                                                  size_t IndexClose) -> void {
  Later(TwinJobs, Integer(Tok), [this, Tok, Q, P, LastDot, IndexClose] {
    PStmt W = WholeOwnerAssign(Tok, Q, P, LastDot, IndexClose);
    if (auto* CA = dynamic_cast<TCallAssign*>(W.get())) {
      W.release();
      B.StmtTwins[Integer(Tok)] = std::shared_ptr<const TCallAssign>(CA);
    }
  });
}

// a[i, j] := e, indexes and e without calls: null when the statement
// has another form, a fallback when it has this one beyond the tree.
auto TKxInterpreterFunction::TCompiled::TCompiler::Element2Assign(size_t Tok, size_t Q) -> PStmt {
  if (Kind(Tok + 1) != ttLS) return nullptr;
  const size_t Close = Closing(Tok + 1);
  if (Kind(Close + 1) != ttColon || Kind(Close + 2) != ttEqu) return nullptr;
  const size_t Comma = ItemEnd(Tok + 2, Close);
  if (Comma >= Close) return nullptr;
  auto S = Make<TElem2Assign>(Tok);
  S->End = Integer(Q);
  S->Slot = B.T[Tok].Slot;
  S->ArrayType = ArrayType;
  auto IndexAt = [&](size_t From, size_t To, TX& X) {
    const bool SavedCalls = AllowCalls;
    AllowCalls = false;
    size_t I = From;
    RoomStart();
    X.Fast = From < To ? Eval(I, -1, To, 0) : nullptr;
    AllowCalls = SavedCalls;
    if (!X.Fast || I != To) return false;
    X.First = Integer(From);
    X.End = Integer(To);
    X.Cost = Integer(Close - Tok) + 2;
    X.Room = RoomPlan();
    X.Seal();
    return true;
  };
  if (!IndexAt(Tok + 2, Comma, S->Index1) || !IndexAt(Comma + 1, Close, S->Index2))
    return Fallback(Tok, Q, "2-d element assignment: indexes");
  S->Value = Expr(Close + 3);
  if (!S->Value.Fast || size_t(S->Value.End) != Q) return Fallback(Tok, Q, "2-d element assignment: right side");
  // What the node's own store refuses (a value the element converts or
  // cannot take, an index outside the array) runs through its twin: the
  // same statement as an element target whose indexes call (here none),
  // stored by the name as the statement interpreter stores it. The node's
  // tree runs no call, so the twin reads everything once more as the
  // evaluator would have read it first: an 'on' clause's E.Message is a
  // call of its own there.
  Later(TwinJobs, Integer(Tok), [this, Tok, Q, Close] {
    std::vector<size_t> Ends;
    const char* Why = nullptr;
    Integer CallCount = 0;
    if (!IndexEnds(Tok + 2, Close, Ends)) return;
    auto CA = IndexesAssignOf(Tok, Q, Close, Ends, Why, CallCount);
    if (CA) B.StmtTwins[Integer(Tok)] = std::move(CA);
  });
  return S;
}

// a[i, ...] := e where some index calls: the indexes read first, each
// where it stands (its calls made in order, as the designator reader
// makes them in the arguments of the name), then e, then the element
// stored by the name as the statement interpreter stores it, its range
// checked there. Null when the statement has another form or no index
// calls; a fallback when the indexes or e go beyond the tree.
auto TKxInterpreterFunction::TCompiled::TCompiler::ElementCallsAssign(size_t Tok, size_t Q) -> PStmt {
  if (Kind(Tok + 1) != ttLS) return nullptr;
  const size_t Close = Closing(Tok + 1);
  if (Kind(Close + 1) != ttColon || Kind(Close + 2) != ttEqu || Close == Tok + 2) return nullptr;
  // Where each index ends.
  std::vector<size_t> Ends;
  if (!IndexEnds(Tok + 2, Close, Ends)) return nullptr;
  // Indexes without calls are left to the other element assignments.
  {
    const bool SavedCalls = AllowCalls;
    AllowCalls = false;
    bool Plain = true;
    for (size_t A = Tok + 2, K = 0; Plain && K < Ends.size(); A = Ends[K++] + 1) {
      size_t I = A;
      PExpr X = Eval(I, -1, Ends[K], 0);
      Plain = X && I == Ends[K];
    }
    AllowCalls = SavedCalls;
    // So are those of one index, and of more where the right side has no
    // calls either; a right side with calls after several indexes is
    // assigned here, the indexes read first.
    if (Plain && Ends.size() == 1) return nullptr;
    if (Plain) {
      const TX V = Expr(Close + 3);
      if (V.Fast && size_t(V.End) == Q) return nullptr;
    }
  }
  const char* Why = nullptr;
  Integer CallCount = 0;
  auto CA = IndexesAssignOf(Tok, Q, Close, Ends, Why, CallCount);
  if (!CA) return Fallback(Tok, Q, Why);
  return CA;
}

// The first ',' at bracket depth 0 from token A on, or Close: where the
// list item starting at A ends.
auto TKxInterpreterFunction::TCompiled::TCompiler::ItemEnd(size_t A, size_t Close) const -> size_t {
  size_t E = A;
  for (Integer D = 0; E < Close; ++E) {
    const TTokenKind K = B.T[E].Kind;
    if (K == ttLB || K == ttLS) ++D;
    else if (K == ttRB || K == ttRS) --D;
    else if (K == ttCol && D == 0) break;
  }
  return E;
}

// Where each index of the designator's brackets from First to Close ends
// (its ',' or the ']'); false for an empty index.
auto TKxInterpreterFunction::TCompiled::TCompiler::IndexEnds(size_t First, size_t Close, std::vector<size_t>& Ends) -> bool {
  for (size_t A = First; A < Close;) {
    const size_t E = ItemEnd(A, Close);
    if (E == A || E + 1 == Close) return false;
    Ends.push_back(E);
    A = E + 1;
  }
  return true;
}

// As in a call's argument: calls only among operators, literals, locals
// and groups, and one that does not start with a name ends on the check
// for a value.
auto TKxInterpreterFunction::TCompiled::TCompiler::CallingIndex(size_t A, size_t E) -> PExpr {
  const TTokenKind First = B.T[A].Kind;
  AllowCalls = true;
  Calls = 0;
  InArgs = 0;
  SawOther = SawField = ArgFields = false;
  StackCount = 0;
  size_t I = A;
  PExpr X = Eval(I, -1, E, 0);
  AllowCalls = false;
  if (!X || I != E || SawOther || SawField ||
      (Calls > 0 && First != ttIdentifier && X->Kind != TExpr::ekNotEmpty))
    return nullptr;
  return X;
}

// a[i, ...] := e with the indexes ending at Ends before Close: each index
// read where it stands (its calls made in order, as the designator reader
// makes them in the arguments of the name), then e, then the element
// stored by the name as the statement interpreter stores it, its range
// checked there. Null, with Why, when an index or e goes beyond the tree;
// CallCount tells how many calls the indexes and e make.
auto TKxInterpreterFunction::TCompiled::TCompiler::IndexesAssignOf(size_t Tok, size_t Q, size_t Close, const std::vector<size_t>& Ends, const char*& Why, Integer& CallCount) -> std::unique_ptr<TCallAssign> {
  Why = "element assignment: index";
  if (Ends.size() > TCallAssign::MaxTargetIndexes) return nullptr;
  std::vector<PExpr> Indexes;
  std::vector<String> Names;
  bool InArgFields = false;
  Integer Cost = 0, IndexCalls = 0;
  for (size_t A = Tok + 2, K = 0; K < Ends.size(); A = Ends[K++] + 1) {
    const size_t E = Ends[K];
    // An index that starts with an element or a field is read where it
    // stands as any other operand: the place the designator reader marks
    // for it takes no value back, as no routine with var parameters is
    // handed the index. An open array stays with the designator reader.
    const TTokenKind First = B.T[A].Kind;
    if (First == ttLS) return nullptr;
    PExpr X;
    {
      // An index the designator reader stops in raises where it stops.
      TBadTextNodes Bad(*this, true);
      X = CallingIndex(A, E);
    }
    if (!X) return nullptr;
    IndexCalls += Calls;
    InArgFields = InArgFields || ArgFields;
    Cost = std::max(Cost, Integer(E - A) + 2);
    Names.push_back(E == A + 1 && First == ttIdentifier ? B.T[A].Text : String());
    Indexes.push_back(std::move(X));
  }
  TX V = Expr(Close + 3, true);
  Why = "element assignment: right side";
  if (!V.Fast || size_t(V.End) != Q) return nullptr;
  const Integer RightCalls = Calls;
  ArgFields = ArgFields || InArgFields;
  V.Cost = std::max(V.Cost, Cost);
  auto CA = CallAssignOf(Tok, Q, B.T[Tok].Text, V, nullptr, &Indexes);
  Why = "element assignment: right side with calls";
  if (!CA) return nullptr;
  CA->Slot = -1;
  CA->MemberTarget = CA->DefaultTarget = CA->IndexCalls = true;
  CA->TargetIndexNames = std::move(Names);
  CallCount = IndexCalls + RightCalls;
  // The indexes' calls see their results used as an argument's are.
  for (const TCall* C : CA->Calls) {
    if (size_t(C->IdentTok) >= Close) continue;
    MarkUsedAsOperand(B.T, *C);
  }
  return CA;
}

// r.f := e and a[i].f := e: null when the statement has another form,
// a fallback when it has this one beyond what the tree covers.
auto TKxInterpreterFunction::TCompiled::TCompiler::FieldAssign(size_t Tok, size_t Q) -> PStmt {
  size_t Dot = Tok + 1;
  TX Index, Index2;
  if (Kind(Dot) == ttLS) {
    const size_t Close = Closing(Dot);
    if (Kind(Close + 1) != ttPoint) return nullptr;
    if (!FieldIndexes(Tok, Close, Index, Index2)) {
      if (PStmt S = FieldIndexCalls(Tok, Q, Close)) return S;
      // Any other index (a[F(i)].p.f := e): the designator read whole, as
      // the statement interpreter reads it (see TCallAssign::ExecWhole).
      size_t Last = Tok;
      if (const size_t P = AssignedDesignatorEnd(Close + 1, Q, Last); P && Last != Tok)
        return WholeOwnerAssign(Tok, Q, P, Last - 1, Last + 1 == P ? 0 : P - 1);
      if (Kind(VocabEnd(Tok)) != ttColon) return DesignatorStatement(Tok, Q);
      return Fallback(Tok, Q, "field assignment: index");
    }
    Dot = Close + 1;
  } else if (Kind(Dot) != ttPoint) {
    return nullptr;
  }
  std::vector<TFieldRef::TVia> Via;
  NestedFields(Dot, Q, Via);
  if (Kind(Dot + 1) == ttIdentifier && Kind(Dot + 2) == ttLS)
    if (PStmt S = FieldElementAssign(Tok, Q, Dot + 2)) return S;
  if (Kind(Dot + 1) != ttIdentifier || Kind(Dot + 2) != ttColon || Kind(Dot + 3) != ttEqu) {
    if (Kind(VocabEnd(Tok)) != ttColon) return DesignatorStatement(Tok, Q);
    // r.f(i) := e: the designator read whole, which refuses or stores it
    // as the statement interpreter does.
    if (Kind(Dot + 1) == ttIdentifier && Kind(Dot + 2) == ttLB)
      if (const size_t Close = Closing(Dot + 2); Kind(Close + 1) == ttColon && Kind(Close + 2) == ttEqu)
        return WholeOwnerAssign(Tok, Q, Close + 1, Dot, Close);
    return Fallback(Tok, Q, "field assignment: other form");
  }
  auto S = Make<TFieldAssign>(Tok);
  S->End = Integer(Q);
  FieldRef(S->Ref, Tok, Dot);
  S->Ref.Via = std::move(Via);
  S->Index = std::move(Index);
  S->Ref.Index = S->Index.Fast.get();
  S->Index2 = std::move(Index2);
  S->Ref.Index2 = S->Index2.Fast.get();
  // A record's field binds no event: nil alone on the right is the value
  // nil here, stored (or refused) as into a plain variable.
  LoneEventSide = LoneNilSide(Dot + 4, Q);
  S->Value = Expr(Dot + 4);
  LoneEventSide = false;
  if (S->Value.Fast && size_t(S->Value.End) == Q) {
    const size_t First = Kind(Tok + 1) == ttLS ? Closing(Tok + 1) + 1 : Tok + 1;
    const size_t Close = Kind(Tok + 1) == ttLS ? Closing(Tok + 1) : 0;
    Later(TwinJobs, Integer(Tok), [this, Tok, Q, First, Close] {
      if (auto CA = FieldTwinOf(Tok, Q, First, Close)) B.StmtTwins[Integer(Tok)] = std::move(CA);
    });
    return S;
  }
  // A right side with calls (see CallAssignOf): the record is read
  // first, as the designator is, and takes the value once e is worked out.
  // A lone name on the right of a record's field is no event to bind: it
  // is read as the call of what answers it (a host's value, a routine).
  LoneEventSide = Q == Dot + 5 && Kind(Dot + 4) == ttIdentifier && B.T[Dot + 4].Slot < 0;
  TX V = Expr(Dot + 4, true);
  LoneEventSide = false;
  if (!V.Fast || size_t(V.End) != Q || Calls == 0) return Fallback(Tok, Q, "field assignment: right side");
  auto CA = CallAssignOf(Tok, Q, B.T[Dot + 1].Text, V);
  if (!CA) return Fallback(Tok, Q, "field assignment: right side with calls");
  CA->Slot = -1;
  CA->MemberTarget = CA->FieldTarget = true;
  CA->FieldAt = std::move(S->Ref);
  CA->FieldIndex = std::move(S->Index);
  CA->FieldAt.Index = CA->FieldIndex.Fast.get();
  CA->FieldIndex2 = std::move(S->Index2);
  CA->FieldAt.Index2 = CA->FieldIndex2.Fast.get();
  return CA;
}

// The ':=' ending a designator's brackets and member names from P on
// ([i][j].f[k]...), Last moved to the last member name; 0 when no ':='
// follows them before Q.
auto TKxInterpreterFunction::TCompiled::TCompiler::AssignedDesignatorEnd(size_t P, size_t Q, size_t& Last) -> size_t {
  auto Brackets = [&] {
    while (P < Q && Kind(P) == ttLS) P = Closing(P) + 1;
  };
  Brackets();
  while (P + 1 < Q && Kind(P) == ttPoint && Kind(P + 1) == ttIdentifier) {
    Last = P + 1;
    P += 2;
    Brackets();
  }
  if (P + 2 >= Q || Kind(P) != ttColon || Kind(P + 1) != ttEqu) return 0;
  return P;
}

// a[i][j] := e, a[i][j].f := e and deeper designators after a[i][: the
// designator up to the ':=' read whole as the statement interpreter reads
// it, its indexes' calls among it (see TCallAssign::ExecWhole), which
// leaves the place it stores into; only the right side is compiled. Null
// when no ':=' follows the brackets and the names after them.
auto TKxInterpreterFunction::TCompiled::TCompiler::NestedElementAssign(size_t Tok, size_t Q, size_t Close) -> PStmt {
  size_t Last = Tok;
  const size_t P = AssignedDesignatorEnd(Close + 1, Q, Last);
  if (!P) return nullptr;
  // a[i][j] := e without calls: stored in place where it can be, else by
  // its twin, the designator read whole.
  if (Last == Tok && Closing(Close + 1) + 1 == P) {
    size_t I = Tok;
    PExpr Target = ElementOfElement(I, Close, Q, 0, true);
    if (Target && I == P) {
      auto S = Make<TElemOfElemAssign>(Tok);
      S->End = Integer(Q);
      auto& T = static_cast<TElemOfElem&>(*Target);
      S->Target.Tok = T.Tok;
      S->Target.Slot = T.Slot;
      S->Target.ArrayType = T.ArrayType;
      S->Target.Index1 = std::move(T.Index1);
      S->Target.Index2 = std::move(T.Index2);
      S->Target.Alone = true;
      S->Value = Expr(P + 2);
      if (S->Value.Fast && size_t(S->Value.End) == Q) {
        WholeTwinLater(Tok, Q, P, Tok - 1, P - 1);
        return S;
      }
    }
  }
  // A lone name on the right is offered as an event only to a member the
  // designator ends on.
  return WholeOwnerAssign(Tok, Q, P, Last - 1, Last + 1 == P ? 0 : P - 1);
}

// r.f[i] := e, r.s[i] := c, a[i].f[j] := e and the deeper designators
// after a field's '[': the designator up to the ':=' read whole as the
// statement interpreter reads it, which leaves the place it stores into
// (see TCallAssign::ExecWhole); only the right side is compiled. Open is
// the '[' after the field's name. Null when no ':=' follows the brackets
// and the names after them.
auto TKxInterpreterFunction::TCompiled::TCompiler::FieldElementAssign(size_t Tok, size_t Q, size_t Open) -> PStmt {
  size_t Last = Open - 1;
  const size_t P = AssignedDesignatorEnd(Open, Q, Last);
  if (!P) return nullptr;
  return WholeOwnerAssign(Tok, Q, P, Last - 1, Last + 1 == P ? 0 : P - 1);
}

// a[F(i)].f := e: one index that calls, read first (its calls made in
// order, as in a call's argument), then e; the element found with the
// index's value and its field stored as FieldAssign stores it (see
// TCallAssign::FieldElement). Null for another form (more indexes, an
// index beyond the tree).
auto TKxInterpreterFunction::TCompiled::TCompiler::FieldIndexCalls(size_t Tok, size_t Q, size_t Close) -> PStmt {
  // A nested field (a[F(i)].p.f) is reached from the element through the
  // fields on the way, as TFieldRef reaches it (see FieldElement).
  size_t Dot = Close + 1;
  std::vector<TFieldRef::TVia> Via;
  NestedFields(Dot, Q, Via);
  const TTokenKind First = Kind(Tok + 2);
  if (ItemEnd(Tok + 2, Close) != Close || First == ttLS || Kind(Dot + 1) != ttIdentifier ||
      Kind(Dot + 2) != ttColon || Kind(Dot + 3) != ttEqu || B.T[Tok].Slot < 0)
    return nullptr;
  AllowCalls = true;
  Calls = 0;
  InArgs = 0;
  SawOther = SawField = ArgFields = false;
  StackCount = 0;
  size_t I = Tok + 2;
  PExpr X = Eval(I, -1, Close, 0);
  AllowCalls = false;
  if (!X || I != Close || SawOther || SawField || Calls == 0 ||
      (First != ttIdentifier && X->Kind != TExpr::ekNotEmpty))
    return nullptr;
  const bool IndexArgFields = ArgFields;
  std::vector<PExpr> Indexes;
  Indexes.push_back(std::move(X));
  TX V = Expr(Dot + 4, true);
  if (!V.Fast || size_t(V.End) != Q) return nullptr;
  ArgFields = ArgFields || IndexArgFields;
  V.Cost = std::max(V.Cost, Integer(Close - Tok) + 2);
  auto CA = CallAssignOf(Tok, Q, B.T[Dot + 1].Text, V, nullptr, &Indexes);
  if (!CA) return nullptr;
  CA->Slot = -1;
  CA->MemberTarget = CA->FieldTarget = CA->IndexCalls = CA->FieldIndexCalls = true;
  CA->IndexAfterTok = Integer(Close + 1);
  FieldRef(CA->FieldAt, Tok, Dot);
  CA->FieldAt.Via = std::move(Via);
  CA->TargetIndexNames.push_back(String());
  for (const TCall* C : CA->Calls)
    if (size_t(C->IdentTok) < Close) MarkUsedAsOperand(B.T, *C);
  return CA;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::FieldIndexes(size_t Tok, size_t Close, TX& Index, TX& Index2) -> bool {
  // Each index is read as the element's own: the first ends on a ',' of
  // a two-dimensional array's element, the second on the ']'.
  auto IndexAt = [&](size_t From, size_t& I, TX& X) {
    const bool SavedCalls = AllowCalls;
    AllowCalls = false;
    I = From;
    X.Fast = From < Close ? Eval(I, -1, Close, 0) : nullptr;
    AllowCalls = SavedCalls;
    if (!X.Fast) return false;
    X.First = Integer(From);
    X.End = Integer(I);
    X.Cost = Integer(Close - Tok) + 2;
    X.Seal();
    return true;
  };
  size_t I = 0;
  if (!IndexAt(Tok + 2, I, Index)) return false;
  if (I == Close) return true;
  if (Kind(I) != ttCol || !IndexAt(I + 1, I, Index2) || I != Close) return false;
  return true;
}

// A statement that is a designator alone, up to Q: read whole by the
// evaluator as the statement interpreter reads it (see TNameBeforeOperand),
// its calls, indexes and members in the order that reading makes them.
auto TKxInterpreterFunction::TCompiled::TCompiler::DesignatorStatement(size_t Tok, size_t Q) -> PStmt {
  auto S = Make<TNameBeforeOperand>(Tok);
  S->End = Integer(Q);
  return S;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::Identifier(size_t& P) -> PStmt {
  const size_t Tok = P;
  size_t Q = VocabEnd(P);
  const bool Assigns = Kind(Q) == ttColon;
  if (Assigns) {
    if (Kind(++Q) != ttEqu) Fail();
    Q = VocabEnd(Q + 1);
  }
  P = Q;
  const TTok& Name = B.T[Tok];
  // A designator followed by a token that ends no statement (a name the
  // scanner cut short, a word in the wrong place): read as the statement
  // interpreter reads it, which ends on that token's error.
  if (!Assigns && !KxEndsStatement(Kind(Q))) return DesignatorStatement(Tok, Q);
  if (Name.Slot < 0 && Kind(Tok + 1) == ttLB && KxEndsStatement(Kind(Q)) &&
      Closing(Tok + 1) + 1 == Q)
    return CallStatement(Tok, Q);
  if (Name.Slot < 0 && Q == Tok + 1 && KxEndsStatement(Kind(Q)) && !CaughtNamed(Tok))
    if (PStmt S = BareCallStatement(Tok, Q)) return S;
  if (MemberCallShape(Tok, Q) && KxEndsStatement(Kind(Q)) && Closing(Tok + 3) + 1 == Q)
    return CallStatement(Tok, Q);
  // A unit-level name too, whatever it held when the body was compiled
  // (a form's field the interpreter answers ahead, a record): the member
  // call reads one that holds no object the evaluator's way.
  if (Name.Slot >= 0 && Tok + 3 == Q &&
      Kind(Tok + 1) == ttPoint && Kind(Tok + 2) == ttIdentifier && KxEndsStatement(Kind(Q)))
    return MemberStatement(Tok, Q);
  // The same on the object a plain name means (see NamedMember).
  if (Name.Slot < 0 && ObjNamed(Tok) && Kind(Tok + 1) == ttPoint &&
      Kind(Tok + 2) == ttIdentifier && KxEndsStatement(Kind(Q))) {
    if (Tok + 3 == Q) return MemberStatement(Tok, Q);
    if (Kind(Tok + 3) == ttLB && Closing(Tok + 3) + 1 == Q) return CallStatement(Tok, Q);
  }
  // N.f(...) on a plain name no slot holds: the member of the class N means
  // when the statement runs, else the designator read the evaluator's way,
  // which asks the host for N (see TCallAssign::ClassCall).
  if (Name.Slot < 0 && Tok + 3 < Q && Kind(Tok + 1) == ttPoint && Kind(Tok + 2) == ttIdentifier &&
      Kind(Tok + 3) == ttLB && KxEndsStatement(Kind(Q)) && Closing(Tok + 3) + 1 == Q)
    return CallStatement(Tok, Q);
  // o.f[i]; on the object a local or unit-level name holds: the indexed
  // member read as o.f[i] is in an expression, its value left unused.
  if ((ObjectName(Tok) || UnitAheadName(Tok)) && Kind(Tok + 1) == ttPoint && Kind(Tok + 2) == ttIdentifier &&
      Kind(Tok + 3) == ttLS && KxEndsStatement(Kind(Q)) && Closing(Tok + 3) + 1 == Q)
    return CallStatement(Tok, Q);
  if (PStmt S = MemberAssign(Tok, Q)) return S;
  if (PStmt S = LinkedDesignator(Tok, Q)) return S;
  // o.f.g; and o.f.g(...); run as the call they end on.
  if (Kind(Tok + 1) == ttPoint && KxEndsStatement(Kind(Q)) && ChainNext(Tok + 1, Q) &&
      (Name.Slot < 0 || ObjectName(Tok)))
    return CallStatement(Tok, Q);
  if (Name.Slot < 0 && !ObjNamed(Tok))
    if (PStmt S = HostMember(Tok, Q)) return S;
  if (Name.Slot < 0)
    if (PStmt S = HostAssign(Tok, Q)) return S;
  if (!KxEndsStatement(Kind(Q)) && Kind(Tok + 1) == ttColon)
    if (PStmt S = StrayAssign(Tok, Q)) return S;
  if (Name.Slot < 0 || !KxEndsStatement(Kind(Q))) return Fallback(Tok, Q, "statement: name that is no variable");
  if (PStmt S = DefaultIndexAssign(Tok, Q)) return S;
  if (PStmt S = ElementCallsAssign(Tok, Q)) return S;
  if (PStmt S = Element2Assign(Tok, Q)) return S;
  if (PStmt S = ElementMemberStatement(Tok, Q)) return S;
  if (PStmt S = FieldAssign(Tok, Q)) return S;
  std::unique_ptr<TAssign> S;
  if (const Word Base = TypedBase(Name.Slot); Base && Kind(Tok + 1) == ttColon) {
    auto T = Make<TTypedAssign>(Tok);
    T->Base = Base;
    S = std::move(T);
  } else if (Kind(Tok + 1) == ttLS) {
    S = Make<TElemAssign>(Tok);
  } else if (WideLocal(Name.Slot) && Kind(Tok + 1) == ttColon) {
    S = Make<TWideAssign>(Tok);
  } else {
    S = Make<TAssign>(Tok);
  }
  S->End = Integer(Q);
  S->Slot = Name.Slot;
  S->ArrayType = ArrayType;
  S->RecordType = RecordType;
  size_t Rhs;
  if (Kind(Tok + 1) == ttColon) {
    Rhs = Tok + 3;
  } else if (Kind(Tok + 1) == ttLS) {
    size_t Close = Closing(Tok + 1);
    if (Kind(Close + 1) == ttLS)
      if (PStmt S2 = NestedElementAssign(Tok, Q, Close)) return S2;
    if (Kind(Close + 1) != ttColon)
      return Assigns ? Fallback(Tok, Q, "element assignment: other form") : DesignatorStatement(Tok, Q);
    size_t I = Tok + 2;
    RoomStart();
    PExpr Index = Eval(I, -1, Close, 0);
    if (!Index || I != Close) return Fallback(Tok, Q, "element assignment: index");
    S->Index.Fast = std::move(Index);
    S->Index.First = Integer(Tok + 2);
    S->Index.End = Integer(Close);
    S->Index.Cost = Integer(Close - Tok) + 2;
    S->Index.Room = RoomPlan();
    S->Index.Seal();
    Rhs = Close + 3;
  } else if (Kind(Tok + 1) == ttLB && Closing(Tok + 1) + 1 == Q) {
    // x(...) as a statement, x a variable: read as the designator it is,
    // which refuses the arguments a variable takes none of (see
    // TNameBeforeOperand).
    return DesignatorStatement(Tok, Q);
  } else {
    return Assigns ? Fallback(Tok, Q, "assignment: other target") : DesignatorStatement(Tok, Q);
  }
  const bool Plain = !S->Index.Fast;
  {
    TBadTextNodes Bad(*this, Plain);
    S->Value = Expr(Rhs, Plain);
  }
  // An element whose right side calls: the calls run as a plain
  // target's do, after the index.
  if (!Plain && (!S->Value.Fast || size_t(S->Value.End) != Q)) S->Value = Expr(Rhs, true);
  if (!S->Value.Fast || size_t(S->Value.End) != Q) return Fallback(Tok, Q, "assignment: right side");
  if (Calls == 0) {
    MarkAheadReads(*S->Value.Fast);
    if (Plain) {
      S->FindAppend();
      S->CharFrom = dynamic_cast<const TElem*>(S->Value.Fast.get());
    } else if (const auto* Chr = dynamic_cast<const TBuiltin*>(S->Value.Fast.get());
               Chr && Chr->Which == TDirect::Chr) {
      S->ChrFrom = Chr;
    }
    if (Plain && Q == Rhs + 1 && Kind(Rhs) == ttIdentifier && B.T[Rhs].Slot < 0) {
      auto H = Make<THostAssign>(Tok);
      H->End = Integer(Q);
      H->Name = Name.Text;
      H->Assign = H->LoneByName = true;
      S->ByName = std::move(H);
    }
    const size_t First = Plain ? 0 : Tok + 2, Close = Plain ? 0 : size_t(S->Index.End);
    Later(TwinJobs, Integer(Tok), [this, Tok, Q, Rhs, First, Close] {
      if (auto CA = TwinOf(Tok, Q, Rhs, B.T[Tok], First, Close)) B.StmtTwins[Integer(Tok)] = std::move(CA);
    });
    return S;
  }
  auto CA = CallAssignOf(Tok, Q, Name.Text, S->Value);
  if (!CA) return Fallback(Tok, Q, "assignment: right side with calls");
  CA->Slot = Name.Slot;
  CA->UnitTarget = Name.Slot >= B.VarCount;
  if (Plain) {
    CA->FindAppend();
    CA->FindDirect();
    return CA;
  }
  if (Kind(Tok + 2) == ttIdentifier && size_t(S->Index.End) == Tok + 3)
    CA->IndexName = B.T[Tok + 2].Text;
  CA->Index = std::move(S->Index);
  return CA;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::TwinOf(size_t Tok, size_t Q, size_t Rhs, const TTok& Name, size_t IndexFirst, size_t IndexClose) -> std::shared_ptr<const TCallAssign> {
  TX V;
  {
    TBadTextNodes Bad(*this, !IndexClose);
    V = Expr(Rhs, true);
  }
  if (!V.Fast || size_t(V.End) != Q || Calls != 0) return nullptr;
  auto CA = CallAssignOf(Tok, Q, Name.Text, V);
  if (!CA) return nullptr;
  CA->Slot = Name.Slot;
  CA->UnitTarget = Name.Slot >= B.VarCount;
  if (!IndexClose) {
    CA->FindAppend();
    return CA;
  }
  size_t I = IndexFirst;
  RoomStart();
  PExpr Index = Eval(I, -1, IndexClose, 0);
  if (!Index || I != IndexClose) return nullptr;
  CA->Index.Fast = std::move(Index);
  CA->Index.First = Integer(IndexFirst);
  CA->Index.End = Integer(IndexClose);
  CA->Index.Cost = Integer(IndexClose - Tok) + 2;
  CA->Index.Room = RoomPlan();
  CA->Index.Seal();
  if (B.T[IndexFirst].Kind == ttIdentifier && IndexClose == IndexFirst + 1)
    CA->IndexName = B.T[IndexFirst].Text;
  return CA;
}

auto TKxInterpreterFunction::TCompiled::TCompiler::FieldTwinOf(size_t Tok, size_t Q, size_t Dot, size_t IndexClose) -> std::shared_ptr<const TCallAssign> {
  TX Index, Index2;
  if (IndexClose && !FieldIndexes(Tok, IndexClose, Index, Index2)) return nullptr;
  std::vector<TFieldRef::TVia> Via;
  NestedFields(Dot, Q, Via);
  LoneEventSide = LoneNilSide(Dot + 4, Q);
  TX V = Expr(Dot + 4, true);
  LoneEventSide = false;
  if (!V.Fast || size_t(V.End) != Q || Calls != 0) return nullptr;
  auto CA = CallAssignOf(Tok, Q, B.T[Dot + 1].Text, V);
  if (!CA) return nullptr;
  CA->Slot = -1;
  CA->MemberTarget = CA->FieldTarget = true;
  FieldRef(CA->FieldAt, Tok, Dot);
  CA->FieldAt.Via = std::move(Via);
  CA->FieldIndex = std::move(Index);
  CA->FieldAt.Index = CA->FieldIndex.Fast.get();
  CA->FieldIndex2 = std::move(Index2);
  CA->FieldAt.Index2 = CA->FieldIndex2.Fast.get();
  return CA;
}

// The statement Tok..Q assigning the right side V (with calls, or none
// for a twin) to Target; null when V has more than operators, literals,
// locals, elements and fields read in order, and calls in it (the
// evaluator's checks on the way then need another place), or more calls
// or values than a statement keeps.
auto TKxInterpreterFunction::TCompiled::TCompiler::CallAssignOf(size_t Tok, size_t Q, const String& Target, TX& V, PExpr TargetBase, std::vector<PExpr>* CallIndexes) -> std::unique_ptr<TCallAssign> {
  if (SawOther || SawField) return nullptr;
  auto CA = Make<TCallAssign>(Tok);
  CA->End = Integer(Q);
  CA->ArrayType = ArrayType;
  CA->RecordType = RecordType;
  CA->Target = Target;
  CA->Cost = V.Cost;
  CA->Room = V.Room;
  CA->Root = std::move(V.Fast);
  if (auto* N = dynamic_cast<TNotEmpty*>(CA->Root.get())) {
    PExpr Inner = std::move(N->Operand);
    CA->Root = std::move(Inner);
    CA->NotEmpty = true;
  }
  Integer Values = 0;
  // A chained target's owner is read first.
  if (TargetBase) {
    Collect(*TargetBase, *CA, Values);
    CA->TargetBase = std::move(TargetBase);
  }
  // So are a target's indexes with calls.
  if (CallIndexes) {
    for (const PExpr& X : *CallIndexes) Collect(*X, *CA, Values);
    CA->TargetIndex = std::move(*CallIndexes);
  }
  Collect(*CA->Root, *CA, Values);
  // Calls only in the indexes of elements (l := a[Pos('c', s) mod 5]):
  // each such element is read where it stands, its calls made there, and
  // every name after it is bound again, as after any call.
  CA->ValueCount = Values;
  EarlyPlacesOf(*CA);
  InOrderOf(*CA, Tok, Q);
  return CA;
}

// Calls given an element or a field before an argument that calls: each
// such place is taken in order (see TCall::EarlyPlaces), which the
// statement's arguments, all read in order, keep.
auto TKxInterpreterFunction::TCompiled::TCompiler::EarlyPlacesOf(TCallAssign& CA) -> void {
  for (const TCall* C : CA.Calls) {
    if (C->Member()) continue;
    bool Place = false;
    for (size_t I = 0; I < C->Args.size() && I < 32; ++I) {
      const TExpr* A = C->Args[I].get();
      if (C->ArgPure[I]) {
        if (dynamic_cast<const TElem*>(A) || dynamic_cast<const TElem2*>(A) || dynamic_cast<const TField*>(A))
          Place = true;
      } else if (Place) {
        const_cast<TCall&>(*C).EarlyPlaces = true;
        ReadCalls = true;
        break;
      }
    }
  }
}

// The type names (Word, Byte, ...) the body names bare that the unit
// declares routines of: those names are calls of them.
auto TKxInterpreterFunction::TCompiled::OwnTypeNamed(TFn& F, const TBody& B) -> std::vector<String> {
  std::vector<String> Names;
  TKxInterpreterAdapter* A = F.FAdapter;
  if (!A || !KxAdapterAnswersAsOwn(*A)) return Names;
  for (size_t I = 0; I < B.T.size(); ++I) {
    const TTok& Tk = B.T[I];
    if (Tk.Kind != ttIdentifier || Tk.Slot >= 0 || !TypeName2VarTyp(Tk.Text)) continue;
    if ((I > 0 && B.T[I - 1].Kind == ttPoint) || (I + 1 < B.T.size() && B.T[I + 1].Kind == ttLB)) continue;
    if (std::any_of(Names.begin(), Names.end(), [&](const String& N) { return Cmp(N, Tk.Text); })) continue;
    if (A->FindFunDesc(F.FCurUnitName, Tk.Text, String())) Names.push_back(Tk.Text);
  }
  return Names;
}

// Reads the body's tokens from the stream standing on its 'begin', and
// compiles them; the stream is left as it was.
// Plain names (not members, not called) that mean a unit-level variable
// now get slots after the locals; each run binds them afresh.
auto TKxInterpreterFunction::TCompiled::BindUnitNames(TFn& F, TBody& B) -> void {
  TKxInterpreterAdapter* A = F.FAdapter;
  if (!A || !KxAdapterAnswersAsOwn(*A)) return;
  for (size_t I = 0; I < B.T.size(); ++I) {
    TTok& Tk = B.T[I];
    if (Tk.Kind != ttIdentifier || Tk.Slot >= 0) continue;
    if ((I > 0 && B.T[I - 1].Kind == ttPoint) ||
        (I + 1 < B.T.size() && B.T[I + 1].Kind == ttLB))
      continue;
    if (!A->PlainUnitVar(Tk.Text, KxFoldName(Tk.Text), F.FCurUnitName) &&
        !(F.FAheadMode > 0 && F.AheadVar(Tk.Text)))
      continue;
    size_t K = 0;
    while (K < B.UnitNames.size() && !Cmp(B.UnitNames[K], Tk.Text)) ++K;
    if (K == B.UnitNames.size()) {
      B.UnitNames.push_back(Tk.Text);
      const TKxInterpreterVar* V = A->PlainUnitVar(Tk.Text, KxFoldName(Tk.Text), F.FCurUnitName);
      B.UnitRecords.push_back(!V || V->Value.Data().VType == varRecord() ||
                              (V->VTyp & varTypeMask) == varRecord());
      B.UnitObjects.push_back(V && ClassTyped(F, V->Typ, V->VTyp));
      B.UnitAhead.push_back(!V);
    }
    Tk.Slot = Integer(B.SlotNames.size() + K);
  }
}

auto TKxInterpreterFunction::TCompiled::Compile(TFn& F, Integer ParamCount, bool HasDesc) -> std::shared_ptr<TBody> {
  auto B = std::make_shared<TBody>();
  B->ParamCount = ParamCount;
  B->HasDesc = HasDesc;
  TKxInterpreterVarList& Vars = F.FFrame->Vars;
  B->VarCount = Vars.Count();
  for (Integer I = B->VarCount - 1; I >= 0; --I) {
    const TKxInterpreterVar* V = Vars[I];
    B->SlotNames.push_back(V->Identifier);
    const Word T = V->Value.Data().VType;
    // Declared with a type name (constants have none) of a simple type.
    const bool Simple = !V->Typ.empty() && V->VTyp && !(V->VTyp & varByRef) &&
                        KxInterpreterIsSimpleType(V->VTyp) &&
                        T == V->VTyp &&
                        (T <= varDate || T == varBoolean || T == varByte || T == varString);
    B->Decls.push_back(TBody::TDecl{V->Typ, V->VTyp, V->Value, Simple});
    B->SlotObjects.push_back(ClassTyped(F, V->Typ, V->VTyp));
  }
  TTokenMark Saved = F.Mark();
  try {
    auto Add = [&] {
      TTok Tk = TokenHere(F);
      if (Tk.Kind == ttIdentifier) {
        // The newest declaration of the name wins, as lookups find it.
        for (size_t I = B->SlotNames.size(); I-- > 0;)
          if (Cmp(B->SlotNames[I], Tk.Text)) {
            Tk.Slot = Integer(I);
            break;
          }
      }
      B->T.push_back(std::move(Tk));
    };
    Add();
    Integer Depth = 1;
    while (Depth > 0) {
      F.NextToken();
      Add();
      TTokenKind K = F.FTTyp;
      if (K == ttBegin || K == ttTry || K == ttCase) ++Depth;
      else if (K == ttEnd) --Depth;
      else if (K == ttEmpty) break;
      else if (B->T.size() > MaxBodyTokens) Fail();
    }
    if (Depth > 0) {
      // The text ends inside the body: what runs or passes over its last
      // block raises 'end' expected there. Each block left open closes on a
      // copy of the end, so the lists around it meet the end too.
      B->OpenEnd = true;
      const TTok End = B->T.back();
      for (Integer I = 0; I < 3 * Depth + 8; ++I) B->T.push_back(End);
    } else {
      F.NextToken();
      Add();
    }
    F.Restore(Saved);
    BindUnitNames(F, *B);
  } catch (...) {
    F.Restore(Saved);
    F.FBacked = false;
    B->Failed = true;
    B->FailWhy = "its text beyond reach";
    return B;
  }
  try {
    TCompiler C{*B};
    C.NamedObjects = F.AheadMode();
    C.NilNodes = !C.NamedObjects;
    C.LiveBuiltins = BuiltinMask(F, uint8_t((1u << BuiltinCount) - 1));
    C.OwnTypeNamed = OwnTypeNamed(F, *B);
    size_t P = 1;
    B->Root.All = C.Items(P, ttEnd, ttEmpty, true);
    C.BuildTwins();
    B->Root.Index();
    B->EndIdx = Integer(P + 1);
    if (size_t(B->EndIdx) >= B->T.size()) Fail();
    B->EndsAtSemicolon = B->T[size_t(B->EndIdx)].Kind == ttSemicolon;
    B->UnitWork = !B->UnitNames.empty() || B->BuiltinsUsed;
  } catch (TCompileFailed&) {
    B->Root = TItems();
    B->Failed = true;
    B->FailWhy = FailWhy;
  }
  return B;
}

}  // namespace kx
