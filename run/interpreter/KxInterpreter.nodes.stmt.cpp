// Statement nodes of compiled bodies and what runs them: binding of
// unit-level names, depth and hook checks, the hand-over to the token reader,
// assignments, if, while, repeat, case, for and member assignments.
#include <optional>

#include "KxInterpreterCompiled.internal.h"
#include "KxInterpreterTokenRead.internal.h"

namespace kx {

// -------------------------------------------------------------------------
// Running
// -------------------------------------------------------------------------
// Puts the token stream on token I as reading the source would have.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::Sync(TFn& F, const TRun& R, Integer I) -> void {
  ++F.FStreamUses;
  // A routine called the light way gets its block when first read (and
  // has it back whenever a step with a block of its own ended).
  if (!F.FCurrArgs) {
    if (!F.FLightArgs) F.FLightArgs = F.AcquireArgs();
    F.FCurrArgs = F.FLightArgs;
  }
  const TTok& Tk = R.B->T[size_t(I)];
  F.FParser.SetPos(Tk.Start);
  F.FBacked = false;
  F.ParseToken();
  F.FPrevTTyp = I > 0 ? R.B->T[size_t(I - 1)].Kind : ttEmpty;
}

// Empties the slots of the names the interpreter answers ahead now; true
// when those names are not the ones they were (values read before may
// then be the wrong ones).
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::ApplyAhead(TFn& F, TRun& R) -> bool {
  TAhead& H = *R.Ahead;
  const uint64_t Version = F.NamesAheadVersion(), Epoch = KxInterpreterLookupEpoch();
  bool Moved = false;
  if (!H.Known || H.Instance != F.FCurInstance || H.Version != Version || H.Epoch != Epoch) {
    std::vector<Integer> Found;
    std::vector<std::pair<Integer, TKxInterpreterVar*>> Vars;
    const size_t N = R.B->SlotNames.size();
    // A frame that grew may hide the interpreter's variable behind a local.
    const bool FrameKept = R.Frame->Vars.Count() == R.B->VarCount;
    for (size_t I = 0; I < N; ++I)
      if (F.NameAhead(R.B->SlotNames[I], true)) Found.push_back(Integer(I));
    for (size_t I = 0; I < R.B->UnitNames.size(); ++I) {
      const String& Name = R.B->UnitNames[I];
      if (!F.NameAhead(Name, false)) continue;
      if (TKxInterpreterVar* V = FrameKept ? F.AheadVar(Name) : nullptr)
        Vars.emplace_back(Integer(N + I), V);
      else
        Found.push_back(Integer(N + I));
    }
    uint8_t Builtins = 0xFF;
    for (size_t I = 0; I < BuiltinCount; ++I)
      if ((R.B->BuiltinsUsed & (1u << I)) && F.NameAhead(BuiltinNames[I], false))
        Builtins = uint8_t(Builtins & ~(1u << I));
    Moved = H.Known && (Found != H.Slots || Vars != H.Vars || Builtins != H.Builtins);
    const bool Restore = H.Known && (!H.Slots.empty() || !H.Vars.empty());
    H.Known = true;
    H.Instance = F.FCurInstance;
    H.Version = Version;
    H.Epoch = Epoch;
    H.Slots = std::move(Found);
    H.Vars = std::move(Vars);
    H.Builtins = Builtins;
    // Names no longer answered ahead get their variables back.
    if (Restore) {
      Refind(R);
      R.UnitBound = false;
      if (!R.B->UnitNames.empty()) BindUnits(F, R);
    }
    if (R.B->BuiltinsUsed) BindBuiltins(F, R);
  }
  for (Integer I : H.Slots) R.Slots[I] = nullptr;
  const bool FrameKept = R.Frame->Vars.Count() == R.B->VarCount;
  for (const auto& [I, V] : H.Vars) R.Slots[I] = FrameKept ? V : nullptr;
  return Moved;
}

// Which built-in names mean the run-time library's routine now: as the
// evaluator looks a called name up, the frame's variables first (none of
// them had the name when the body was compiled, and a frame that grew
// may have one now), then each adapter's own routines, before anything
// else it could answer the name with.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::BindBuiltins(TFn& F, TRun& R) -> void {
  TKxInterpreterAdapter *A = F.FAdapter, *S = F.FSharedAdapter;
  R.Builtins = 0;
  if (!A || !S || R.Frame->Vars.Count() != R.B->VarCount) return;
  const uint64_t Epoch = KxInterpreterLookupEpoch();
  const uint64_t VarsA = A->SrcVars()->Changes(), VarsS = S->SrcVars()->Changes();
  TBody::TBuiltinBinding& Last = R.B->LastBuiltins;
  if (Last.Valid && Last.A == A && Last.S == S && Last.Epoch == Epoch && Last.VarsA == VarsA &&
      Last.VarsS == VarsS) {
    R.Builtins = Last.Mask;
    if (R.Ahead) R.Builtins &= R.Ahead->Builtins;
    return;
  }
  const uint8_t Mask = BuiltinMask(F, R.B->BuiltinsUsed);
  Last = TBody::TBuiltinBinding{true, A, S, Epoch, VarsA, VarsS, Mask};
  R.Builtins = Mask;
  if (R.Ahead) R.Builtins &= R.Ahead->Builtins;
}

// Of the built-ins in Want, those whose names mean the library's routine
// in F's adapters.
auto TKxInterpreterFunction::TCompiled::BuiltinMask(TFn& F, uint8_t Want) -> uint8_t {
  TKxInterpreterAdapter *A = F.FAdapter, *S = F.FSharedAdapter;
  // Only the library's own adapters are known to answer names this way.
  if (!A || !S || !KxAdapterAnswersAsOwn(*A) || !KxAdapterAnswersAsOwn(*S))
    return 0;
  uint8_t Mask = 0;
  for (size_t I = 0; I < BuiltinCount; ++I)
    if ((Want & (1u << I)) && MeansBuiltin(A, S, I)) Mask |= uint8_t(1u << I);
  return Mask;
}

[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::BindUnits(TFn& F, TRun& R) -> void {
  TKxInterpreterAdapter* A = F.FAdapter;
  const uint64_t Epoch = KxInterpreterLookupEpoch();
  // The 'on' clauses running now each put their variable in the frame;
  // a name none of them has still means the unit-level variable a lookup
  // finds. Bound afresh while they stand: they come and go.
  Integer Standing = 0;
  for (const TCaught* C = R.Caught; C; C = C->Outer) ++Standing;
  if (Standing && R.Frame->Vars.Count() == R.B->VarCount + Standing) return BindUnitsBeside(F, R);
  const bool FrameKept = R.Frame->Vars.Count() == R.B->VarCount;
  if (R.UnitBound && FrameKept && R.UnitAdapter == A && R.UnitEpoch == Epoch &&
      R.UnitSerial == F.FCurUnitSerial && A && R.UnitVars == A->SrcVars()->Changes())
    return;
  R.UnitBound = true;
  R.UnitAdapter = A;
  R.UnitEpoch = Epoch;
  R.UnitVars = A ? A->SrcVars()->Changes() : 0;
  R.UnitSerial = F.FCurUnitSerial;
  TKxInterpreterVar** U = R.Slots + R.B->SlotNames.size();
  const size_t N = R.B->UnitNames.size();
  // Bound so before (a routine called again and again), nothing changed.
  TBody::TUnitBinding& Last = R.B->LastUnits;
  if (FrameKept && Last.Valid && Last.Adapter == A && Last.Epoch == Epoch &&
      Last.Vars == R.UnitVars && Last.Serial == R.UnitSerial) {
    std::copy(Last.Found.begin(), Last.Found.end(), U);
    return;
  }
  // Only the library's own adapter is known to answer plain names this
  // way; a frame that grew may hide a unit variable behind a local.
  const bool Plain = A && FrameKept && KxAdapterAnswersAsOwn(*A);
  for (size_t I = 0; I < N; ++I) {
    const String& Name = R.B->UnitNames[I];
    U[I] = Plain ? A->PlainUnitVar(Name, KxFoldName(Name), F.FCurUnitName) : nullptr;
  }
  Last.Valid = FrameKept;
  Last.Adapter = A;
  Last.Epoch = Epoch;
  Last.Vars = R.UnitVars;
  Last.Serial = R.UnitSerial;
  Last.Found.assign(U, U + N);
}

// BindUnits while 'on' clauses have variables in the frame (see there).
auto TKxInterpreterFunction::TCompiled::BindUnitsBeside(TFn& F, TRun& R) -> void {
  TKxInterpreterAdapter* A = F.FAdapter;
  // Bound under a frame that will shrink again: found afresh next time.
  R.UnitBound = false;
  TKxInterpreterVar** U = R.Slots + R.B->SlotNames.size();
  const bool Plain = A && KxAdapterAnswersAsOwn(*A);
  for (size_t I = 0; I < R.B->UnitNames.size(); ++I) {
    const String& Name = R.B->UnitNames[I];
    bool Hidden = false;
    for (const TCaught* C = R.Caught; C && !Hidden; C = C->Outer) Hidden = Cmp(C->Name, Name);
    U[I] = Plain && !Hidden ? A->PlainUnitVar(Name, KxFoldName(Name), F.FCurUnitName) : nullptr;
  }
}

[[noreturn, gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::StrayRaise(TFn& F, TRun& R, const TStray& S) -> void {
  Variant V;
  bool Read = false;
  for (const TX& Part : S.Parts) {
    TSmall K = skOther;
    Integer N = 0;
    VarClear(V);
    if (FastAny(F, R, Part, K, N, V)) {
      if (K != skOther) V = FromSmall(K, N);
      continue;
    }
    // A part whose value must not be empty checks that only where the
    // expression ends, which no part does.
    if (Part.Calls && !Part.Calls->NotEmpty && Part.Calls->ValueOf(F, R, V)) continue;
    if (!Part.Calls && TwinValue(F, R, Part, varEmpty, V)) continue;
    // The evaluator reads the rest from this part on: it stops at the
    // same operand, having run the same.
    NoteTokenRead("expression given up");
    Sync(F, R, Part.First);
    F.Expression2(varEmpty, V);
    Read = true;
    break;
  }
  Sync(F, R, S.Tok);
  if (S.Close) {
    // The bracket's expression ended there, checked as any other is: one
    // that starts with no name must give a value.
    if (!Read && V.Data().VType == varEmpty && R.B->T[size_t(S.Parts.back().First)].Kind != ttIdentifier)
      F.ErrorExpected(RsEInterpreter301);
    F.ErrorExpected("')'");
  }
  if (S.NoLeft) F.ErrorExpected(RsEInterpreter301);
  KxInterpreterError(110, F.PosEnd());
}

[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TwinValue(TFn& F, TRun& R, const TX& X, Word Type, Variant& Out) -> bool {
  const auto It = R.B->ExprTwins.find(X.First);
  if (It == R.B->ExprTwins.end() || It->second->End != X.End) return false;
  const TCallAssign& C = *It->second;
  // (Exact where the tree mirrors the reading: see TCallAssign::Roomy.)
  if (!C.Roomy(F) || !F.FAdapter || !F.FSharedAdapter) return false;
  TCallAssign::TPreparedLease Lease(C);
  TCallAssign::TPrepared& P = Lease.ForFrame(F);
  TCallAssign::TRunState S{P, C};
  S.Uses = F.FStreamUses;
  S.Epoch = KxInterpreterLookupEpoch();
  // Read as Expression2 reads it: no assignment inside, the value then
  // of the type asked for.
  const bool Allow = F.FAllowAssignment;
  F.FAllowAssignment = false;
  try {
    TCallAssign::ValueHere(F, R, *C.Root, S, Out);
  } catch (...) {
    F.FAllowAssignment = Allow;
    throw;
  }
  F.FAllowAssignment = Allow;
  Sync(F, R, X.End);
  if (C.NotEmpty && Out.Data().VType == varEmpty) F.ErrorExpected(RsEInterpreter301);
  const Word T = Out.Data().VType;
  if (T != Type && Type != varEmpty) {
    const Integer Pos = R.B->T[size_t(X.First)].Start;
    Int64 Code;
    if (Type == varVariant) {
      // Any ordinal as it is (a for loop's bound).
      if (KxOrdinalOf(Out, Code) == okNone) KxInterpreterError(108, Pos);
    } else if (Type == varInt64) {
      // Any whole number, as an Int64 (a case selector or label).
      switch (T) {
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord:
          Out = Int64(Out.AsInt64());
          break;
        default:
          KxInterpreterError(108, Pos);
      }
    } else if (Type == varInteger) {
      switch (T) {
        case varSmallint: case varShortInt: case varByte: case varWord: case varLongWord:
        case varInt64: {
          // Any integer that fits serves where an integer is required.
          const Int64 N = Out.AsInt64();
          if (N < INT32_MIN || N > INT32_MAX) KxInterpreterError(108, Pos);
          Out = Integer(N);
          break;
        }
        default:
          KxInterpreterError(108, Pos);
      }
    } else {
      KxInterpreterError(Type == varBoolean ? 105 : 1, Pos);
    }
  }
  R.Lazy = -1;
  Rebind(F, R);
  return true;
}

[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::SlowCondition(TFn& F, TRun& R, const TX& X, TTokenKind Term, const char* Expected) -> bool {
  TSmall K = skOther;
  Integer N = 0;
  Variant V;
  if (FastAny(F, R, X, K, N, V)) {
    if (K == skBool) return N != 0;
    if (K == skOther && V.Data().VType == varBoolean) return V.Data().VBoolean;
  }
  if (X.Calls && X.Calls->ValueOf(F, R, V)) {
    if (V.Data().VType == varBoolean) return V.Data().VBoolean;
    Sync(F, R, X.End);
    KxInterpreterError(105, R.B->T[size_t(X.First)].Start);
  }
  SlowValue(F, R, X, varBoolean, V);
  if (Term != ttEmpty && F.FTTyp != Term) F.ErrorExpected(Expected);
  CheckAt(F, R, X.End);
  return V.Data().VBoolean;
}

[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::RoomOut(TFn& F, TRun& R, const TX& X) -> bool {
  if (RoomOut(F, R, X.Room.get(), X.Fast.get())) return true;
  // Calls, or an operand or operator that may raise, before the place:
  // the tree read up to there the way right sides with calls are.
  if (X.Calls) {
    X.Calls->RoomOutRun(F, R);
  } else if (!R.B->ExprTwins.empty()) {
    const auto It = R.B->ExprTwins.find(X.First);
    if (It != R.B->ExprTwins.end() && It->second->End == X.End) It->second->RoomOutRun(F, R);
  }
  return false;
}

auto TKxInterpreterFunction::TCompiled::RunsCalls(const TRun& R, const TExpr& E) -> bool {
  switch (E.Kind) {
    case TExpr::ekCall:
      return true;
    case TExpr::ekLit:
    case TExpr::ekLocal:
      return false;
    case TExpr::ekBinary: {
      const auto& B = static_cast<const TBinary&>(E);
      return RunsCalls(R, *B.Left) || RunsCalls(R, *B.Right);
    }
    case TExpr::ekNotEmpty:
      return RunsCalls(R, *static_cast<const TNotEmpty&>(E).Operand);
    case TExpr::ekArray:
      for (const PExpr& Item : static_cast<const TArrayArg&>(E).Items)
        if (RunsCalls(R, *Item)) return true;
      return false;
    default:
      if (const auto* U = dynamic_cast<const TUnary*>(&E)) return RunsCalls(R, *U->Operand);
      return R.B->ReadRooms.count(E.Tok) > 0;
  }
}

auto TKxInterpreterFunction::TCompiled::CallFreeGive(TRun& R, const TExpr& E) -> bool {
  if (!RunsCalls(R, E)) {
    try {
      Integer N = 0;
      Variant V;
      return SmallOf(E, R, N) != skOther || E.Eval(R, V);
    } catch (...) {
      return false;
    }
  }
  switch (E.Kind) {
    case TExpr::ekBinary: {
      const auto& B = static_cast<const TBinary&>(E);
      return CallFreeGive(R, *B.Left) && CallFreeGive(R, *B.Right);
    }
    case TExpr::ekNotEmpty:
      return CallFreeGive(R, *static_cast<const TNotEmpty&>(E).Operand);
    case TExpr::ekCall: {
      const auto& C = static_cast<const TCall&>(E);
      if (C.Base && !CallFreeGive(R, *C.Base)) return false;
      for (const PExpr& A : C.Args)
        if (!CallFreeGive(R, *A)) return false;
      return true;
    }
    case TExpr::ekArray:
      for (const PExpr& Item : static_cast<const TArrayArg&>(E).Items)
        if (!CallFreeGive(R, *Item)) return false;
      return true;
    default:
      if (const auto* U = dynamic_cast<const TUnary*>(&E)) return CallFreeGive(R, *U->Operand);
      // An element or field whose index calls.
      return false;
  }
}

[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::RoomOut(TFn& F, TRun& R, const TRoomPlan* Plan, const TExpr* Tree) -> bool {
  if (!Plan || !Tree) return false;
  const TRoomPoint* At = Plan->FirstShort(F.FNesting, F.FValueTop);
  if (!At) return !Plan->Calls && CallFreeGive(R, *Tree);
  // Before the place only parts without calls ran: when each of them gives
  // its value, reading raises nothing before it either.
  if (At->CallsBefore > 0 || (At->Effects > 0 && !CallFreeGive(R, *Tree))) return false;
  Sync(F, R, At->Tok);
  KxInterpreterError(8, F.PosBeg());
}

[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::RoomOutOf(TFn& F, TRun& R, const TStmt& S) -> void {
  // What the target's indexes read comes before the right side.
  const TX* Reads[3] = {};
  const TX* Value = nullptr;
  if (const auto* A = dynamic_cast<const TAssign*>(&S)) {
    Reads[0] = &A->Index;
    Value = &A->Value;
  } else if (const auto* Fd = dynamic_cast<const TFieldAssign*>(&S)) {
    Reads[0] = &Fd->Index;
    Reads[1] = &Fd->Index2;
    Value = &Fd->Value;
  } else if (const auto* E2 = dynamic_cast<const TElem2Assign*>(&S)) {
    Reads[0] = &E2->Index1;
    Reads[1] = &E2->Index2;
    Value = &E2->Value;
  } else if (const auto* C = dynamic_cast<const TCallAssign*>(&S)) {
    if (C->MemberTarget || C->IndexCalls || !C->Room || C->Roomy(F)) return;
    // Running out of room is no fault of the tree: the statement stays
    // compiled for the runs with room.
    if (C->Bails > 0) --C->Bails;
    if (C->Index.Fast && !RoomOut(F, R, C->Index)) return;
    if (RoomOut(F, R, C->Room.get(), C->Root.get())) return;
    C->RoomOutRun(F, R);
    return;
  }
  if (!Value) return;
  for (const TX* X : Reads)
    if (X && X->Fast && !RoomOut(F, R, *X)) return;
  if (RoomOut(F, R, *Value)) return;
  // The statement's twin reads the right side as it runs what the tree
  // gives up on.
  if (const TCallAssign* T = StmtTwin(R, S.Tok)) T->RoomOutRun(F, R);
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::RoomWalks(const TExpr& E, Integer AtTok, bool ReadAll) -> bool {
  switch (E.Kind) {
    case TExpr::ekBinary: {
      const auto& B = static_cast<const TBinary&>(E);
      return RoomWalks(*B.Left, AtTok, ReadAll) && RoomWalks(*B.Right, AtTok, ReadAll);
    }
    case TExpr::ekNotEmpty:
      return RoomWalks(*static_cast<const TNotEmpty&>(E).Operand, AtTok, ReadAll);
    case TExpr::ekCall: {
      const auto& C = static_cast<const TCall&>(E);
      // The first token of its designator: its first link's name (or the
      // object's or class's name before it).
      const TCall* First = &C;
      while (First->Base) First = static_cast<const TCall*>(First->Base.get());
      const Integer Start = First->Tok >= 0 ? std::min(First->Tok, First->IdentTok) : First->IdentTok;
      if (AtTok >= C.AfterTok || AtTok < Start) return true;
      if (C.IsMember || C.Base) return false;
      // Among its arguments: nothing of them runs before the call when they
      // have no calls and were worked out ahead (not so for those read in
      // order after an earlier call).
      if (!ReadAll && !C.InOrder && C.AllPureArgs()) return true;
      // Else they are read in turn up to the place (see RoomWalk), but for
      // places taken for var parameters, which the call's own reading takes.
      if (C.EarlyPlaces || C.Places || C.ReadPlaces) return false;
      for (const PExpr& A : C.Args)
        if (!RoomWalks(*A, AtTok, ReadAll)) return false;
      return true;
    }
    case TExpr::ekArray:
      return false;
    default:
      if (&typeid(E) == &typeid(TUnary))
        if (const auto& U = static_cast<const TUnary&>(E); U.After >= 0) return RoomWalks(*U.Operand, AtTok, ReadAll);
      return true;
  }
}

[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::RoomWalk(TFn& F, TRun& R, const TExpr& E, const TRoomPoint& At, Integer AtIndex, TRunState& S, Variant& Out) -> void {
  const auto RoomOut = [&] {
    Sync(F, R, At.Tok);
    KxInterpreterError(8, F.PosBeg());
  };
  switch (E.Kind) {
    case TExpr::ekBinary: {
      const auto& B = static_cast<const TBinary&>(E);
      Variant L, Rv;
      RoomWalk(F, R, *B.Left, At, AtIndex, S, L);
      RoomWalk(F, R, *B.Right, At, AtIndex, S, Rv);
      if (B.RoomBefore >= 0 ? AtIndex < B.RoomBefore : B.After > At.Tok) RoomOut();
      Apply(F, R, B, L, Rv, Out);
      return;
    }
    case TExpr::ekNotEmpty: {
      // The last value is pushed before it is looked at.
      const auto& N = static_cast<const TNotEmpty&>(E);
      RoomWalk(F, R, *N.Operand, At, AtIndex, S, Out);
      if (N.RoomBefore >= 0 ? AtIndex < N.RoomBefore : At.Tok <= N.At) RoomOut();
      if (Out.Data().VType == varEmpty) {
        Sync(F, R, N.At);
        F.ErrorExpected(RsEInterpreter301);
      }
      return;
    }
    case TExpr::ekCall: {
      const auto& C = static_cast<const TCall&>(E);
      if (At.Tok < C.AfterTok) {
        // Inside its arguments, unless they were all worked out ahead: those
        // before the place read as the evaluator reads them, their calls
        // made, and the one the place stands in up to it.
        if (!C.Args.empty() && At.Tok >= C.ArgFirst[0] && (S.P.ReadAll || C.InOrder || !C.AllPureArgs()))
          for (const PExpr& A : C.Args) {
            Variant V;
            RoomWalk(F, R, *A, At, AtIndex, S, V);
          }
        RoomOut();
      }
      Call(F, R, C, S, Out);
      return;
    }
    default:
      if (&typeid(E) == &typeid(TUnary)) {
        if (const auto& U = static_cast<const TUnary&>(E); U.After >= 0) {
          Variant V;
          RoomWalk(F, R, *U.Operand, At, AtIndex, S, V);
          if (U.RoomBefore >= 0 ? AtIndex < U.RoomBefore : U.After > At.Tok) RoomOut();
          ApplyUnary(F, R, U, V, Out);
          return;
        }
      }
      // An operand wholly after the place is not read.
      if (E.Kind != TExpr::ekLit && E.Kind != TExpr::ekLocal && E.Tok >= 0 && At.Tok <= E.Tok) RoomOut();
      ValueHere(F, R, E, S, Out);
      return;
  }
}

[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::RoomOutRun(TFn& F, TRun& R) const -> void {
  if (!Room || !Root || !F.FAdapter || !F.FSharedAdapter) return;
  // Of the targets read before the right side, a field's record found as
  // the designator reader finds it, and the indexes without calls of an
  // element stored by the name (which checks nothing of the element
  // before the store, and whose reading RoomOutOf looked at).
  if (TargetBase || (IndexCalls ? !Calls.empty() : MemberTarget && !FieldTarget)) return;
  const TRoomPoint* At = Room->FirstShort(F.FNesting, F.FValueTop);
  if (!At || !RoomWalks(*Root, At->Tok, false)) return;
  // An operand the walk reads whole (an element, a field, a built-in's
  // call) that the place stands inside, when it is read with no room of
  // its own (see ReadInRoom): the reading runs out partway through it.
  const auto& T = R.B->T;
  const auto Inside = [&](const auto& Self, const TExpr& E) -> bool {
    switch (E.Kind) {
      case TExpr::ekLit: case TExpr::ekLocal:
        return false;
      case TExpr::ekBinary: {
        const auto& B = static_cast<const TBinary&>(E);
        return Self(Self, *B.Left) || Self(Self, *B.Right);
      }
      case TExpr::ekNotEmpty:
        return Self(Self, *static_cast<const TNotEmpty&>(E).Operand);
      case TExpr::ekCall:
        for (const PExpr& A : static_cast<const TCall&>(E).Args)
          if (Self(Self, *A)) return true;
        return false;
      case TExpr::ekArray:
        for (const PExpr& A : static_cast<const TArrayArg&>(E).Items)
          if (Self(Self, *A)) return true;
        return false;
      default: {
        if (&typeid(E) == &typeid(TUnary)) return Self(Self, *static_cast<const TUnary&>(E).Operand);
        if (E.Tok < 0 || At->Tok <= E.Tok || R.B->ReadRooms.count(E.Tok)) return false;
        // The designator's extent: its brackets and the fields after them.
        size_t P = size_t(E.Tok) + 1;
        while (P < T.size()) {
          const TTokenKind K = T[P].Kind;
          if (K == ttPoint) {
            P += 2;
          } else if (K == ttLS || K == ttLB) {
            Integer Depth = 0;
            do {
              if (T[P].Kind == ttLS || T[P].Kind == ttLB) ++Depth;
              else if (T[P].Kind == ttRS || T[P].Kind == ttRB) --Depth;
              ++P;
            } while (Depth > 0 && P < T.size());
          } else {
            break;
          }
        }
        return size_t(At->Tok) < P;
      }
    }
  };
  if (Inside(Inside, *Root)) return;
  TPreparedLease Lease(*this);
  TPrepared* P = Lease.P;
  if (Calls.empty()) {
    Lease.ForFrame(F);
  } else {
    // Prepare looks at the room first; what else it finds stands as it
    // would with room.
    struct TRoomLent {
      TFn& F;
      TStackPtr Top;
      Integer Nesting;
      ~TRoomLent() {
        F.FValueTop = Top;
        F.FNesting = Nesting;
      }
    } Lent{F, F.FValueTop, F.FNesting};
    F.FValueTop = -1;
    F.FNesting = 0;
    if (!Prepare(F, R, *P)) return;
  }
  if (P->ReadAll && !RoomWalks(*Root, At->Tok, true)) return;
  if (Slot >= 0 && !R.Slots[Slot]) return;
  if (FieldTarget) {
    Variant Owner;
    if (!FieldOwner(F, R, Owner)) return;
  }
  Integer Element = 0;
  if (Index.Fast && !ElementAt(F, R, Element) && !OutsideAt(F, R, Element)) return;
  TRunState S{*P, *this};
  S.Uses = F.FStreamUses;
  S.Epoch = KxInterpreterLookupEpoch();
  Variant X;
  RoomWalk(F, R, *Root, *At, Integer(At - Room->Points.data()), S, X);
  Sync(F, R, At->Tok);
  KxInterpreterError(8, F.PosBeg());
}

auto TKxInterpreterFunction::TCompiled::TEmpty::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
}

auto TKxInterpreterFunction::TCompiled::TFlag::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (Kind == ttBreak) F.FBreak = true;
  else if (Kind == ttContinue) F.FContinue = true;
  else F.FExit = true;
  R.Lazy = Tok;
}

// The list's own error, placed at the token as the statement interpreter
// places it.
[[gnu::cold]] auto TKxInterpreterFunction::TCompiled::TBadToken::Exec(TFn& F, TRun& R) const -> void {
  Sync(F, R, Tok);
  const TTokenKind K = R.B->T[size_t(Tok)].Kind;
  // The end of the text in a try part: passing over the part again after
  // that error stops there too, missing the 'end'.
  if (InTry && K != ttEmpty) F.ErrorExpected("'finally'");
  if (K == ttElse || K == ttDo) F.ErrorExpected(RsEInterpreter309);
  F.ErrorExpected("'end'");
}

[[gnu::cold]] auto TKxInterpreterFunction::TCompiled::TStrayWord::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  Sync(F, R, Tok);
  F.ErrorExpected("';'");
}

[[gnu::cold]] auto TKxInterpreterFunction::TCompiled::TEndsAtText::Exec(TFn& F, TRun& R) const -> void {
  Inner->Exec(F, R);
  if (F.AnyFlag() || F.FRaising) return;
  Sync(F, R, End);
  F.ErrorExpected("';'");
}

// Passing over a case statement's else part after an arm ran, the
// statement interpreter stops at the token that starts no statement: an
// else is refused as a statement, a word that ends a list as the missing
// 'end', any other token as passing over a statement refuses it.
auto TKxInterpreterFunction::TCompiled::TCase::BadSkippedAt(TFn& F, TRun& R, Integer Tok) -> void {
  Sync(F, R, Tok);
  switch (R.B->T[size_t(Tok)].Kind) {
    case ttElse:
      F.ErrorExpected(RsEInterpreter309);
    case ttUntil: case ttFinally: case ttExcept: case ttProcedure: case ttFunction: case ttEmpty:
      F.ErrorExpected("'end'");
    default:
      F.ErrorExpected("';'");
  }
}

// The arm the statement interpreter refuses: reached with no arm run yet,
// its labels are worked out before the missing ':' is refused; after an
// arm ran, its labels are passed over up to the next ':', as the
// statement interpreter passes over them, and the arms after it with them.
auto TKxInterpreterFunction::TCompiled::TCase::BadArm(TFn& F, TRun& R, const TArm& A, Int64 Sel, bool Matched,
                                                      TKxOrdinalKind SelKind) const -> void {
  if (!A.NoColon) {
    Sync(F, R, A.BadTok);
    F.ErrorExpected("'end'");
  }
  if (!Matched) {
    LabelsHit(F, R, A, Sel, SelKind);
    Sync(F, R, A.BadTok);
    F.ErrorExpected("':'");
  }
  // Passed over as the statement interpreter passes over the arms after
  // the one that ran: labels up to their ':', each arm's statement and the
  // else part's statements as skipping finds them; nothing runs.
  Sync(F, R, A.Labels.front().Low.First);
  for (;;) {
    if (F.FTTyp == ttEnd) {
      F.NextToken();
      break;
    }
    if (F.FTTyp == ttElse) {
      F.NextToken();
      while (F.FTTyp != ttEnd) {
        if (F.FTTyp == ttEmpty) F.ErrorExpected("'end'");
        if (F.FTTyp == ttSemicolon) F.NextToken();
        else if (F.FTTyp == ttElse) F.ErrorExpected(RsEInterpreter309);
        else if (F.FTTyp == ttUntil || F.FTTyp == ttFinally || F.FTTyp == ttExcept) F.ErrorExpected("'end'");
        else F.SkipStatement();
      }
      F.NextToken();
      break;
    }
    if (F.FTTyp != ttIdentifier && F.FTTyp != ttInteger && F.FTTyp != ttMinus) F.ErrorExpected("'end'");
    F.SkipLabels();
    F.NextToken();
    F.SkipStatement();
    if (F.FTTyp == ttSemicolon) F.NextToken();
  }
  R.Lazy = -1;
  Rebind(F, R);
  CheckAt(F, R, End);
}

auto TKxInterpreterFunction::TCompiled::TTryBadBody::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  try {
    RunItems(F, R, Body);
  } catch (Exception&) {
  }
  // A raise the try part kept for this statement is dropped as a thrown
  // one is: the error at the token goes instead.
  if (F.FRaising) {
    F.PayLastError(F.FPendingRaise.get());
    F.FPendingRaise.reset();
    F.FRaising = F.FExit = false;
  }
  Sync(F, R, BadTok);
  // The end of the text: the pass stops there missing the 'end'.
  F.ErrorExpected(R.B->T[size_t(BadTok)].Kind == ttEmpty ? "'end'" : "'finally'");
}

[[gnu::cold]] auto TKxInterpreterFunction::TCompiled::TNoKeyword::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  // Read the slow way, the condition raises that error itself.
  Condition(F, R, Cond, Keyword, Expected);
  Sync(F, R, KeyTok);
  F.ErrorExpected(Expected);
}

[[gnu::cold]] auto TKxInterpreterFunction::TCompiled::TSkipRaises::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  const TStmt* Skipped;
  if (Condition(F, R, Cond, Keyword, Expected)) {
    Then->Exec(F, R);
    // The then branch ended by a flag leaves the else unread.
    if (!Else || F.AnyFlag()) return;
    Skipped = Else.get();
  } else {
    if (Else) return Else->Exec(F, R);
    Skipped = Then.get();
  }
  Sync(F, R, Skipped->Tok);
  F.SkipStatement();
  // The skip refuses what the tree refused to skip: ending here is a fault.
  KxInterpreterError(2, F.PosBeg());
}

[[gnu::cold]] auto TKxInterpreterFunction::TCompiled::TBadRepeat::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  bool Passed = false;
  for (const TItem& I : Items) {
    if (!I.S) {
      Hook(F, R, I.Tok);
      continue;
    }
    F.FBreak = F.FContinue = false;
    I.S->Exec(F, R);
    if (F.FBreak || F.FExit) {
      F.FBreak = F.FContinue = false;
      R.Lazy = End;
      return;
    }
    if (F.FContinue) {
      F.FContinue = false;
      Passed = true;
      break;
    }
  }
  Sync(F, R, BadTok);
  if (Stray && !Passed) F.ErrorExpected(RsEInterpreter309);
  F.ErrorExpected("'until'");
}

[[gnu::cold]] auto TKxInterpreterFunction::TCompiled::TBadFor::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (Read >= 1) {
    const Variant First = Loop->AnyBound(F, R, Loop->From, false, okNone);
    Int64 Code;
    if (Read >= 2) Loop->AnyBound(F, R, Loop->To, true, KxOrdinalOf(First, Code));
  }
  Sync(F, R, KeyTok);
  F.ErrorExpected(Want);
}

[[gnu::cold]] auto TKxInterpreterFunction::TCompiled::TRaiseNoName::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  Sync(F, R, ObjTok);
  KxInterpreterError(106, F.PosBeg());
}

auto TKxInterpreterFunction::TCompiled::TFallback::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  RunOld(F, R, *this);
}

auto TKxInterpreterFunction::TCompiled::TValueStatement::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  TSmall K;
  Integer N;
  Variant X;
  if (!FastAny(F, R, Value, K, N, X)) return RunOld(F, R, *this);
  if (K != skOther) X = FromSmall(K, N);
  F.FValue = std::move(X);
}

auto TKxInterpreterFunction::TCompiled::TStrayAssign::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  F.FTargetPos = R.B->T[size_t(Tok)].Start;
  TKxInterpreterArgs* const Target = F.FCurrArgs;
  if (Target) Target->Clear();
  TKxInterpreterArgs* const Right = F.AcquireArgs();
  Right->ResultForced = true;
  F.FCurrArgs = Right;
  try {
    StrayRaise(F, R, *Stray);
  } catch (...) {
    F.FCurrArgs = Target;
    F.ReleaseArgs(Right);
    R.Lazy = -1;
    Rebind(F, R);
    throw;
  }
}

auto TKxInterpreterFunction::TCompiled::RunItems(TFn& F, TRun& R, const TItems& L, size_t From) -> void {
  if (!R.Hooked) {
    size_t K = From == 0 ? 0 : size_t(std::lower_bound(L.At.begin(), L.At.end(), From) - L.At.begin());
    // The tree stays as it is while it runs.
    const TStmt* const* Stmts = L.Stmts.data();
    const size_t N = L.Stmts.size();
    for (; K < N; ++K) {
      if (F.AnyFlag()) return;
      Stmts[K]->Exec(F, R);
      // A statement set the hook: every item after it counts again.
      if (R.Hooked) return RunItems(F, R, L, L.At[K] + 1);
    }
    return;
  }
  for (size_t I = From; I < L.All.size(); ++I) {
    if (F.AnyFlag()) return;
    const TItem& It = L.All[I];
    if (It.S) It.S->Exec(F, R);
    else Hook(F, R, It.Tok);
  }
}

// s[i] := e on a string variable: the first character of e's text (#0
// for none) replaces the i-th, in place when nothing else holds the
// text. Outside the text the reading path raises the range error.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TAssign::StoreChar(TFn& F, TRun& R, TKxInterpreterVar* V) const -> bool {
  const Word Base = V->VTyp & varTypeMask;
  if (Base != 0 && Base != varVariant && Base != varString) return false;
  Integer At, N;
  TSmall K;
  Variant X;
  if (QuickSmall(F, R, Index, At) != skInt) return false;
  // s[i] := Chr(n): the character straight from n; the last value is
  // the string Chr gives.
  if (ChrFrom && Usable(F, Value) && ChrFrom->ChrCode(R, N)) {
    const Char C = Char(Byte(N & 0xFF));
    if (!PutChar(V, At, C)) return false;
    LastValueChar(F.FValue, C, KxInterpreter_System::OneCharString(C));
    return true;
  }
  if (!FastAny(F, R, Value, K, N, X)) return false;
  if (K != skOther) X = FromSmall(K, N);
  const Word T = X.Data().VType;
  if (T == RecordType || T == ArrayType) return false;
  auto* Block = static_cast<vcl::detail::TVarStrBlock*>(V->Value.Data().VString);
  if (!Block || At < 1 || size_t(At) > Block->Text.size()) return false;
  char C;
  if (T == varString) {
    // A string's first character, without a copy of its text.
    const String& Text = TextOf(X);
    C = Text.empty() ? '\0' : Text[0];
  } else {
    String Text;
    try {
      Text = VarToStr(X);
    } catch (...) {
      return false;
    }
    C = Text.empty() ? '\0' : Text[0];
  }
  PutChar(V, At, C);
  F.FValue = std::move(X);
  return true;
}

  // the value when it is Chr(n)
// The At-th character of the string V holds becomes C, in place when
// nothing else holds the text; false outside the text.
auto TKxInterpreterFunction::TCompiled::TAssign::PutChar(TKxInterpreterVar* V, Integer At, char C) -> bool {
  auto* Block = static_cast<vcl::detail::TVarStrBlock*>(V->Value.Data().VString);
  if (!Block || At < 1 || size_t(At) > Block->Text.size()) return false;
  if (Block->RefCount.load(std::memory_order_acquire) == 1) {
    Block->Text[size_t(At - 1)] = C;
  } else {
    String S = Block->Text;
    S[size_t(At - 1)] = C;
    V->Value = S;
  }
  return true;
}

// The same through Variants.
auto TKxInterpreterFunction::TCompiled::TAssign::StoreElement(TFn& F, TRun& R, TKxInterpreterArrayRec* A) const -> bool {
  TSmall KI, K;
  Integer At, N;
  Variant I, X;
  if (!FastAny(F, R, Index, KI, At, I)) return false;
  if (KI != skInt) {
    if (KI != skOther || I.Data().VType != varInteger) return false;
    At = I.Data().VInteger;
  }
  if (At < A->LowBounds[0] || At > A->HighBounds[0]) return false;
  if (!FastAny(F, R, Value, K, N, X)) return false;
  if (K != skOther) X = FromSmall(K, N);
  Word T = X.Data().VType;
  if (T == RecordType || T == ArrayType) return false;
  try {
    KxInterpreterArraySet(A, &At, 1, X);
  } catch (...) {
    return false;
  }
  F.FValue = std::move(X);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TAssign::AppendInPlace(TFn& F, TRun& R, TKxInterpreterVar* V, Word Base) const -> bool {
  if (V->Value.Data().VType != varString ||
      (Base != 0 && Base != varVariant && Base != varString) || KxIsCharName(V->Typ) || !Usable(F, Value))
    return false;
  Variant Rv;
  if (!AppendRight->Eval(R, Rv)) return false;
  if (!IsText(Rv)) return false;
  Variant X = std::move(V->Value);
  if (F.FValue.Data().VType == varString && F.FValue.Data().VString == X.Data().VString)
    VarClear(F.FValue);
  X += Rv;
  V->Value = X;
  F.FValue = std::move(X);
  return true;
}

[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TAssign::StoreLocal(TFn& F, TRun& R, TKxInterpreterVar* V, Word Base) const -> bool {
  if (AppendRight && AppendInPlace(F, R, V, Base)) return true;
  TSmall K;
  Integer N;
  Variant X;
  if (!FastAny(F, R, Value, K, N, X)) return false;
  if (K != skOther) X = FromSmall(K, N);
  Word T = X.Data().VType;
  // (An array variable takes nil, or nothing, the way the frame stores.)
  if (T == RecordType || T == ArrayType || Base == ArrayType) return false;
  try {
    if (Base == 0 || Base == varVariant || Base == T) V->Value = KxCharFit(V->Typ, X);
    else V->Value = KxVarAsTypeFor(V->Typ, X, Base);
  } catch (...) {
    return false;
  }
  F.FValue = std::move(X);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TAssign::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (!TryFast(F, R)) GiveUp(F, R);
}

[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TAssign::GiveUp(TFn& F, TRun& R) const -> void {
  if (RunTwin(F, R)) return;
  if (ByName) return static_cast<const THostAssign&>(*ByName).Run(F, R);
  RunOld(F, R, *this);
}

// TCallAssign::Exec without its depth and hook (this statement's own were
// taken) and without the checks of calls there are none of: the right
// side needs nothing worked out before it runs.
auto TKxInterpreterFunction::TCompiled::TAssign::RunTwin(TFn& F, TRun& R) const -> bool {
  const TCallAssign* T = StmtTwin(R, Tok);
  if (!T) return false;
  const TCallAssign& C = *T;
  if (!C.Roomy(F)) return false;
  // A unit-level target the host took away is stored by its name once the
  // right side is worked out, as the statement interpreter stores it; an
  // element of one is read whole (see TCallAssign::GoneUnitTarget).
  if (!F.FAdapter || !F.FSharedAdapter || (!R.Slots[C.Slot] && !C.GoneUnitTarget())) return false;
  Integer At = 0;
  Variant Wide;
  const bool Whole = C.Index.Fast && !C.ElementAt(F, R, At) && !C.OutsideAt(F, R, At) && !C.WideAt(F, R, Wide);
  if (Whole && R.FieldsAsked) return false;
  TCallAssign::TPreparedLease Lease(C);
  TCallAssign::TPrepared& P = Lease.ForFrame(F);
  // An index that raises, a variable that holds no text or array: met as
  // the evaluator meets them, reading the designator whole.
  if (Whole) [[unlikely]] {
    C.ExecWholeInstead(F, R, P);
    return true;
  }
  TCallAssign::TRunState S{P, C};
  S.Uses = F.FStreamUses;
  S.Epoch = KxInterpreterLookupEpoch();
  Variant X;
  TCallAssign::ValueHere(F, R, *C.Root, S, X);
  if (C.NotEmpty && X.Data().VType == varEmpty) {
    Sync(F, R, End);
    F.ErrorExpected(RsEInterpreter301);
  }
  if (!C.Index.Fast) {
    C.Store(F, R, X, S.Uses);
    return true;
  }
  // An element or a character the operands did not move is stored in
  // place, as the statement interpreter would store it; anything else by
  // the variable's name.
  if (C.UnitTarget) UnitsAgain(F, R);
  if (Wide.Data().VType != varEmpty) [[unlikely]] {
    C.StoreElement(F, R, Wide, X);
    return true;
  }
  if (F.FStreamUses == S.Uses && (C.StoreCharHere(F, R, At, X) || C.StoreElementHere(F, R, At, X))) {
    R.Lazy = End;
    CheckUnits(F, R);
    return true;
  }
  C.StoreElement(F, R, At, X);
  return true;
}

  // x's declared type: varInteger, varBoolean or varDouble
auto TKxInterpreterFunction::TCompiled::TTypedAssign::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (!(Base == varDouble ? StoreNum(F, R) : StoreSmall(F, R))) General(F, R);
}

auto TKxInterpreterFunction::TCompiled::TWideAssign::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  TKxInterpreterVar* V = R.Slots[Slot];
  // (c := s[i] tries the character first, see TryFast.)
  if (V && V->Value.Data().VType == varInt64 && !CharFrom &&
      StoreInt64(F, R, V, Word(V->VTyp & varTypeMask)))
    return;
  General(F, R);
}

auto TKxInterpreterFunction::TCompiled::TTypedAssign::StoreSmall(TFn& F, TRun& R) const -> bool {
  TKxInterpreterVar* V = Target(F, R, Base);
  if (!V) return false;
  Integer N;
  TSmall K;
  try {
    K = SmallStep(*Value.Quick, R, N);
  } catch (...) {
    return false;
  }
  TVarData& D = V->Value.Data();
  if (K == skInt && Base == varInteger) D.VInteger = N;
  else if (K == skBool && Base == varBoolean) D.VBoolean = N != 0;
  else return false;
  Put(F.FValue, K, N);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TElemAssign::StoreSmall(TFn& F, TRun& R) const -> bool {
  TKxInterpreterVar* V = R.Slots[Slot];
  TKxInterpreterArrayRec* A = V ? ArrayRec(V->Value, ArrayType) : nullptr;
  if (!A) {
    if (!V || V->Value.Data().VType != varString) return false;
    if (ChrFrom) return ChrHere(F, R, V);
    const Variant* Lit = OneCharLiteral();
    return Lit && ChrHere(F, R, V, Lit);
  }
  if (A->DimCount != 1 || !Usable(F, Index) || !Usable(F, Value)) return false;
  Integer At, N;
  TSmall K;
  try {
    if (SmallStep(*Index.Quick, R, At) != skInt || At < A->LowBounds[0] || At > A->HighBounds[0])
      return false;
    K = SmallHere(*Value.Quick, R, N);
  } catch (...) {
    return false;
  }
  const size_t Offset = size_t(At - A->LowBounds[0]);
  if (K == skInt && A->ElemType == varInteger && A->ElemSize == Integer(sizeof(Integer)))
    std::memcpy(A->Raw.data() + Offset * sizeof(Integer), &N, sizeof(Integer));
  else if (K != skOther && Offset < A->Vars.size() &&
           (A->ElemType == 0 || A->ElemType == varVariant ||
            A->ElemType == (K == skInt ? varInteger : varBoolean)))
    Put(A->Vars[Offset], K, N);
  else
    return false;
  Put(F.FValue, K, N);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TElemAssign::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (!StoreSmall(F, R)) General(F, R);
}

namespace {
// Whether a value of type T goes into an element of type E as it stands:
// an untyped or Variant element takes the simple values, a typed one a
// number, Boolean or text of its own type; anything else is converted (or
// refused) by the statement's twin.
inline bool ElementTakesAsIs(Word T, Word E) {
  if (E == 0 || E == varVariant) return T <= varDate || T == varBoolean || T == varByte || T == varString;
  return T == E && (T == varInteger || T == varDouble || T == varBoolean || T == varString);
}
// Whether an element of A holds X as it stands: a text that is no one
// character for a Char element is refused by the statement's twin, which
// raises after the right side as the reading path does.
inline bool ElementHolds(const TKxInterpreterArrayRec* A, const Variant& X) {
  try {
    (void)KxCharFit(A->ElemDataType.get(), X);
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

auto TKxInterpreterFunction::TCompiled::TElem2Assign::TryFast(TFn& F, TRun& R) const -> bool {
  if (!Usable(F, Index1) || !Usable(F, Index2)) return false;
  std::array<Integer, 2> At;
  TKxInterpreterArrayRec* A;
  TSmall K = skOther;
  Integer N = 0;
  Variant X;
  try {
    A = Element2Of(R, Slot, ArrayType, *Index1.Fast, *Index2.Fast, At);
  } catch (...) {
    return false;
  }
  if (!A || !FastAny(F, R, Value, K, N, X)) return false;
  if (K != skOther) X = FromSmall(K, N);
  if (!ElementTakesAsIs(X.Data().VType, A->ElemType) || !ElementHolds(A, X)) return false;
  KxInterpreterArraySet(A, At.data(), 2, X);
  F.FValue = std::move(X);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TElemOfElemAssign::TryFast(TFn& F, TRun& R) const -> bool {
  Integer At;
  TKxInterpreterArrayRec* A = Target.Inner(R, At);
  TSmall K = skOther;
  Integer N = 0;
  Variant X;
  if (!A || !FastAny(F, R, Value, K, N, X)) return false;
  if (K == skInt && A->ElemType == varInteger && A->ElemSize == Integer(sizeof(Integer))) {
    std::memcpy(A->Raw.data() + size_t(At - A->LowBounds[0]) * sizeof(Integer), &N, sizeof(Integer));
    Put(F.FValue, K, N);
    return true;
  }
  if (K != skOther) X = FromSmall(K, N);
  if (!ElementTakesAsIs(X.Data().VType, A->ElemType) || !ElementHolds(A, X)) return false;
  KxInterpreterArraySet(A, &At, 1, X);
  F.FValue = std::move(X);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TElemOfElemAssign::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (!TryFast(F, R)) MemberTwin(F, R, *this, StmtTwin(R, Tok));
}

auto TKxInterpreterFunction::TCompiled::TElem2Assign::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (!TryFast(F, R)) MemberTwin(F, R, *this, StmtTwin(R, Tok));
}

auto TKxInterpreterFunction::TCompiled::TFieldAssign::TryFast(TFn& F, TRun& R) const -> bool {
  if ((Index.Fast && !Usable(F, Index)) || (Index2.Fast && !Usable(F, Index2))) return false;
  TSmall K;
  Integer N;
  Variant X;
  void* Data;
  const TKxInterpreterRecField* Fd;
  if (FuseState >= 0 && Usable(F, Value)) {
    if (FuseState == 0) [[unlikely]]
      Fuse();
    if (FuseState > 0 && (Fd = Fused(R, Data, K, N))) return StoreIn(F, *Fd, Data, K, N, X);
  }
  try {
    Fd = Ref.Locate(R, Data);
  } catch (...) {
    return false;
  }
  if (!Fd || !FastAny(F, R, Value, K, N, X)) return false;
  return StoreIn(F, *Fd, Data, K, N, X);
}

auto TKxInterpreterFunction::TCompiled::TFieldAssign::StoreIn(TFn& F, const TKxInterpreterRecField& Found, void* Data, TSmall K, Integer N, Variant& X) const -> bool {
  const TKxInterpreterRecField* Fd = &Found;
  char* P = static_cast<char*>(Data) + Fd->Offset;
  if (Variant* Field = TFieldRef::VariantAt(*Fd, Data)) {
    // A script record's field keeps its declared type (see
    // KxInterpreterWriteField): a value of another type is converted.
    Word Base = Fd->Typ == 0 && Fd->DataType ? Fd->DataType->GetTyp() : Word(0);
    // An array field takes nil (emptied, or refused when fixed) and other
    // values the reading path's way.
    if (Base == Ref.ArrayType) return false;
    if (Base == varVariant) Base = 0;
    if (K != skOther) {
      if (Base == 0 || Base == (K == skInt ? varInteger : varBoolean)) {
        Put(*Field, K, N);
        Put(F.FValue, K, N);
        return true;
      }
      X = FromSmall(K, N);
      K = skOther;
    }
    // Records and arrays are copied the reading path's way.
    const Word T = X.Data().VType;
    if (T == Ref.RecordType || T == Ref.ArrayType) return false;
    if (Base == 0 || Base == T) {
      // A text for a Char field is fitted (or refused) the reading path's way.
      if (T == varString && KxIsCharType(Fd->DataType.get())) return false;
      *Field = X;
    } else {
      // One that cannot be converted raises where the reading path does.
      try {
        *Field = KxVarAsTypeFor(Fd->DataType.get(), X, Base);
      } catch (...) {
        return false;
      }
    }
  } else if (Fd->Typ == varInteger && K == skInt) {
    std::memcpy(P, &N, sizeof(Integer));
  } else if (Fd->Typ == varBoolean && K == skBool) {
    const Integer B = N != 0;
    std::memcpy(P, &B, sizeof(Integer));
  } else if (Fd->Typ == varDouble && K == skOther && X.Data().VType == varDouble) {
    std::memcpy(P, &X.Data().VDouble, sizeof(Double));
  } else {
    return false;
  }
  if (K != skOther) Put(F.FValue, K, N);
  else F.FValue = std::move(X);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TFieldAssign::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (!TryFast(F, R)) MemberTwin(F, R, *this, StmtTwin(R, Tok));
}

// The twin's run as TCallAssign::Exec makes it for a member or field
// target, which reads the designator token by token itself where the
// tree cannot find its object or record.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::MemberTwin(TFn& F, TRun& R, const TStmt& S, const TCallAssign* T) -> void {
  if (!T || F.FNesting + T->Cost > KxMaxNesting || F.FValueTop + T->Cost >= KxStackSize - 1 ||
      !F.FAdapter || !F.FSharedAdapter)
    return RunOld(F, R, S);
  TCallAssign::TPreparedLease Lease(*T);
  TCallAssign::TPrepared& P = Lease.ForFrame(F);
  T->ExecMember(F, R, P);
}

auto TKxInterpreterFunction::TCompiled::TIf::Exec(TFn& F, TRun& R) const -> void {
  if (F.FNesting < Roomy && !R.Hooked) [[likely]] {
    struct TLevel {
      Integer& N;
      ~TLevel() { --N; }
    } Level{++F.FNesting};
    // Skipping either branch stays within the limit here.
    if (Condition(F, R, Cond, ttThen, "'then'")) Then->Exec(F, R);
    else if (Else) Else->Exec(F, R);
    return;
  }
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (Condition(F, R, Cond, ttThen, "'then'")) {
    Then->Exec(F, R);
    if (F.AnyFlag()) return;
    if (Else) SkipCheck(F, R, Else->Tok, Else->SkipDepth);
  } else {
    SkipCheck(F, R, Then->Tok, Then->SkipDepth);
    if (Else) Else->Exec(F, R);
  }
}

auto TKxInterpreterFunction::TCompiled::TIfLocalConst::Exec(TFn& F, TRun& R) const -> void {
  if (F.FNesting < ChainTight && !R.Hooked && F.FValueTop < ChainStack) [[likely]] {
    // Each link's level, left as each link's own call leaves it.
    struct TLevels {
      Integer& N;
      Integer K = 0;
      ~TLevels() { N -= K; }
    } Level{F.FNesting};
    const TIfLocalConst* I = this;
    for (;;) {
      const TKxInterpreterVar* V = R.Slots[I->Slot];
      if (!V || V->Value.Data().VType != varInteger) [[unlikely]] {
        I->TIf::Exec(F, R);
        return;
      }
      ++F.FNesting;
      ++Level.K;
      if (I->Holds(V->Value.Data().VInteger)) {
        I->Then->Exec(F, R);
        return;
      }
      if (!I->Next) break;
      I = I->Next;
    }
    if (I->Else) I->Else->Exec(F, R);
    return;
  }
  One(F, R);
}

// This if alone, as TIfCompare runs it.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TIfLocalConst::One(TFn& F, TRun& R) const -> void {
  const TKxInterpreterVar* V = R.Slots[Slot];
  if (F.FNesting < Tight && !R.Hooked && F.FValueTop < Cond.StackLimit && V &&
      V->Value.Data().VType == varInteger) [[likely]] {
    struct TLevel {
      Integer& N;
      ~TLevel() { --N; }
    } Level{++F.FNesting};
    if (Holds(V->Value.Data().VInteger)) Then->Exec(F, R);
    else if (Else) Else->Exec(F, R);
    return;
  }
  TIf::Exec(F, R);
}

// S, or the same if as a TIfLocalConst or a TIfCompare when its condition
// has that form.
auto TKxInterpreterFunction::TCompiled::WithCompare(std::unique_ptr<TIf> S) -> PStmt {
  const TExpr* Q = S->Cond.Quick;
  if (!S->Cond.Live || !Q || Q->Kind != TExpr::ekBinary) return S;
  PStmt N;
  switch (static_cast<const TBinary*>(Q)->Op) {
    case ttEqu: N = IfLocalConstAs<ttEqu>(S); break;
    case ttNotEqu: N = IfLocalConstAs<ttNotEqu>(S); break;
    case ttLess: N = IfLocalConstAs<ttLess>(S); break;
    case ttGreater: N = IfLocalConstAs<ttGreater>(S); break;
    case ttEquLess: N = IfLocalConstAs<ttEquLess>(S); break;
    case ttEquGreater: N = IfLocalConstAs<ttEquGreater>(S); break;
    default: break;
  }
  if (N) return N;
  switch (static_cast<const TBinary*>(Q)->Op) {
    case ttEqu: N = IfCompareOp<ttEqu>(S); break;
    case ttNotEqu: N = IfCompareOp<ttNotEqu>(S); break;
    case ttLess: N = IfCompareOp<ttLess>(S); break;
    case ttGreater: N = IfCompareOp<ttGreater>(S); break;
    case ttEquLess: N = IfCompareOp<ttEquLess>(S); break;
    case ttEquGreater: N = IfCompareOp<ttEquGreater>(S); break;
    default: break;
  }
  if (N) return N;
  return S;
}

  // Body when it is a begin..end
auto TKxInterpreterFunction::TCompiled::TWhile::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  {
    TStateEntry State(F, R, Tok);
    if (!Loop) [[unlikely]]
      Loop = LoopFor<TPasses>(Cond, &TPasses<ttEmpty, owAny, owAny>::Run);
    Loop(*this, F, R);
  }
  SkipCheck(F, R, Tok, SkipDepth);
  F.FBreak = F.FContinue = false;
  R.Lazy = End;
}

// One pass over the statements with nobody counting them: 1 when break
// or exit ended the loop, 0 when the pass ended (by continue too), and
// -1 - I when a statement set the hook, the items from I on still to run.
auto TKxInterpreterFunction::TCompiled::TRepeat::QuietPass(TFn& F, TRun& R) const -> long {
  const TStmt* const* S = Stmts.data();
  const size_t N = Stmts.size();
  for (size_t K = 0; K < N; ++K) {
    F.FBreak = F.FContinue = false;
    S[K]->Exec(F, R);
    if (F.FBreak || F.FExit) {
      F.FBreak = F.FContinue = false;
      R.Lazy = End;
      return 1;
    }
    if (F.FContinue) {
      F.FContinue = false;
      SkipBody(F, R);
      return 0;
    }
    if (R.Hooked) return -1 - long(At[K] + 1);
  }
  return 0;
}

template <TTokenKind K, TKxInterpreterFunction::TCompiled::TOperandWay L, TKxInterpreterFunction::TCompiled::TOperandWay W>
auto TKxInterpreterFunction::TCompiled::TRepeat::TPasses<K, L, W>::Run(const TStmt& S, TFn& F, TRun& R) -> void {
  const auto& Rp = static_cast<const TRepeat&>(S);
  const std::vector<TItem>& Items = Rp.Items;
  for (;;) {
    size_t From = 0;
    if (!R.Hooked) {
      const long Pass = Rp.QuietPass(F, R);
      if (Pass == 1) return;
      if (Pass == 0) From = Items.size();
      else From = size_t(-1 - Pass);
    }
    for (size_t It = From; It < Items.size(); ++It) {
      const TItem& I = Items[It];
      if (!I.S) {
        Hook(F, R, I.Tok);
        continue;
      }
      F.FBreak = F.FContinue = false;
      I.S->Exec(F, R);
      if (F.FBreak || F.FExit) {
        F.FBreak = F.FContinue = false;
        R.Lazy = Rp.End;
        return;
      }
      if (F.FContinue) {
        F.FContinue = false;
        Rp.SkipBody(F, R);
        break;
      }
    }
    if (LoopCondition<K, L, W>(F, R, Rp.Cond, ttEmpty, nullptr)) {
      F.FBreak = F.FContinue = false;
      R.Lazy = Rp.End;
      return;
    }
  }
}

auto TKxInterpreterFunction::TCompiled::TRepeat::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (!Loop) [[unlikely]]
    Loop = LoopFor<TPasses>(Cond, &TPasses<ttEmpty, owAny, owAny>::Run);
  Loop(*this, F, R);
}

auto TKxInterpreterFunction::TCompiled::TCase::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  Int64 N;
  if (Plain && FastWhole(F, R, Selector, N)) [[likely]]
    return RunArms<false>(F, R, N);
  ExecOther(F, R);
}

[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCase::ExecOther(TFn& F, TRun& R) const -> void {
  TKxOrdinalKind SelKind;
  const Int64 Sel = Select(F, R, SelKind);
  if (HasLabels || SelKind != LabelKind) return ExecLabels(F, R, Sel, SelKind);
  RunArms<false>(F, R, Sel);
}

[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCase::CallsInteger(TFn& F, TRun& R, const TX& X, Integer& N) -> bool {
  Int64 M;
  if (!CallsWhole(F, R, X, M, false)) return false;
  N = Integer(M);
  return true;
}

[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCase::CallsWhole(TFn& F, TRun& R, const TX& X, Int64& N, bool Wide) -> bool {
  Variant V;
  if (!X.Calls || !X.Calls->ValueOf(F, R, V)) return false;
  // Any integer that fits serves, as the expression reader lets it.
  switch (V.Data().VType) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: {
      const Int64 M = V.AsInt64();
      if (!Wide && (M < INT32_MIN || M > INT32_MAX)) break;
      N = M;
      return true;
    }
    default:
      break;
  }
  Sync(F, R, X.End);
  KxInterpreterError(108, R.B->T[size_t(X.First)].Start);
}

  // Body when it is a begin..end
auto TKxInterpreterFunction::TCompiled::TFor::SlowBound(TFn& F, TRun& R, const TX& X, bool Last, TKxOrdinalKind Kind, Integer& N, Variant& W) const -> bool {
  TSmall K = skOther;
  Variant V;
  Int64 Code;
  if (FastAny(F, R, X, K, N, V) || (X.Calls && X.Calls->ValueOf(F, R, V))) {
    if (K == skInt) V = Variant(N);
    else if (K != skOther) V = FromSmall(K, N);
    const TKxOrdinalKind Of = KxOrdinalOf(V, Code);
    if (Of == okNone || (Kind != okNone && Of != Kind)) {
      Sync(F, R, X.End);
      KxInterpreterError(108, R.B->T[size_t(X.First)].Start);
    }
  } else {
    SlowValue(F, R, X, varVariant, V);
    if (Kind != okNone && KxOrdinalOf(V, Code) != Kind) KxInterpreterError(108, R.B->T[size_t(X.First)].Start);
    if (Last) {
      if (F.FTTyp != ttDo) F.ErrorExpected("'do'");
    } else if (F.FTTyp != ttTo && F.FTTyp != ttDownTo) {
      F.ErrorExpected("'to" + RsEXOrX + "downto'");
    }
    CheckAt(F, R, X.End);
  }
  if (KxOrdinalOf(V, Code) == okWhole && Code >= INT32_MIN && Code <= INT32_MAX) {
    N = Integer(Code);
    return true;
  }
  W = std::move(V);
  return false;
}

auto TKxInterpreterFunction::TCompiled::TFor::AnyBound(TFn& F, TRun& R, const TX& X, bool Last, TKxOrdinalKind Kind) const -> Variant {
  Integer N;
  Variant W;
  if (Bound(F, R, X, Last, Kind, N, W)) return Variant(N);
  return W;
}

auto TKxInterpreterFunction::TCompiled::TFor::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  TKxInterpreterVar* V = R.Slots[Slot];
  Word Base = V ? Word(V->VTyp & varTypeMask) : Word(varEmpty);
  if (!V || !(Base == varInteger || Base == 0 || Base == varVariant)) {
    if (V && OrdinalCounter(Base)) return ExecOrdinal(F, R, AnyBound(F, R, From, false, okNone), nullptr);
    RunOld(F, R, *this);
    return;
  }
  const bool Down = R.B->T[size_t(ToTok)].Kind == ttDownTo;
  Integer A, B;
  Variant W;
  if (!Bound(F, R, From, false, okNone, A, W)) [[unlikely]]
    return ExecOrdinal(F, R, W, nullptr);
  if (!Bound(F, R, To, true, okWhole, B, W)) [[unlikely]]
    return ExecOrdinal(F, R, Variant(A), &W);
  if (Down) Passes<true>(F, R, A, B);
  else Passes<false>(F, R, A, B);
  SkipCheck(F, R, BodyTok, Body->SkipDepth);
  F.FBreak = F.FContinue = false;
  R.Lazy = End;
}

// The passes from First to Last, the counter an Integer. A body that is a
// block runs its statements here, as TBlock::Run runs them, with the
// statements and their number read once for all passes.
template <bool Down>
auto TKxInterpreterFunction::TCompiled::TFor::Passes(TFn& F, TRun& R, Int64 First, Int64 Last) const -> void {
  if (!BodyBlock) {
    for (Int64 I = First; Down ? I >= Last : I <= Last; Down ? --I : ++I) {
      TKxInterpreterVar* V = R.Slots[Slot];
      if (V) Put(V->Value, skInt, Integer(I));
      else SetByName(F, R, Variant(Integer(I)));
      F.FBreak = F.FContinue = false;
      Body->Exec(F, R);
      if (F.FBreak || F.FExit) break;
    }
    return;
  }
  const TBlock& Block = *BodyBlock;
  const Integer BlockTok = Block.Tok;
  const TStmt* const* const Stmts = Block.Items.Stmts.data();
  const size_t N = Block.Items.Stmts.size();
  for (Int64 I = First; Down ? I >= Last : I <= Last; Down ? --I : ++I) {
    TKxInterpreterVar* V = R.Slots[Slot];
    if (V) Put(V->Value, skInt, Integer(I));
    else SetByName(F, R, Variant(Integer(I)));
    F.FBreak = F.FContinue = false;
    {
      TDepth D(F, R, BlockTok);
      Hook(F, R, BlockTok);
      // A flag a called routine left set ends the block before its first
      // statement, with the stream past 'begin'.
      R.Lazy = BlockTok + 1;
      if (R.Hooked) [[unlikely]] {
        RunItems(F, R, Block.Items);
      } else {
        for (size_t K = 0; K < N; ++K) {
          if (F.AnyFlag()) break;
          Stmts[K]->Exec(F, R);
          // A statement set the hook: every item after it counts again.
          if (R.Hooked) [[unlikely]] {
            RunItems(F, R, Block.Items, Block.Items.At[K] + 1);
            break;
          }
        }
      }
    }
    if (F.FBreak || F.FExit) break;
  }
}

// A counter of another type than Integer (Byte, ShortInt, SmallInt, Word,
// Cardinal, Int64, Char, Boolean) or bounds of another kind: each pass
// stores its ordinal into the counter as the statement interpreter's store
// does, converted to the counter's type, so a value outside the type raises
// that conversion's range error on the pass that reaches it, with the
// stream where the statement interpreter's stands then: on 'do' before the
// first pass, after the body before a later one. The last pass ends the
// loop before the counter would step past the last bound (the top of
// Int64 too).
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TFor::ExecOrdinal(TFn& F, TRun& R, const Variant& First, const Variant* Last) const -> void {
  const bool Down = R.B->T[size_t(ToTok)].Kind == ttDownTo;
  Int64 A, B;
  const TKxOrdinalKind Kind = KxOrdinalOf(First, A);
  KxOrdinalOf(Last ? *Last : AnyBound(F, R, To, true, Kind), B);
  // Both bounds fit the counter's type, or the loop raises before its
  // first pass (see CheckForBounds).
  if (TKxInterpreterVar* V = R.Slots[Slot]) {
    try {
      KxCheckFitsVar(*V, KxOrdinalValue(Kind, A));
      KxCheckFitsVar(*V, KxOrdinalValue(Kind, B));
    } catch (...) {
      Sync(F, R, DoTok);
      R.Lazy = -1;
      throw;
    }
  }
  bool Passed = false;
  for (Int64 I = A; Down ? I >= B : I <= B; Down ? --I : ++I) {
    const Variant X = KxOrdinalValue(Kind, I);
    TKxInterpreterVar* V = R.Slots[Slot];
    if (!V) {
      if (!Passed) Sync(F, R, DoTok);
      else if (R.Lazy >= 0) Sync(F, R, R.Lazy);
      SetByName(F, R, X);
    } else {
      try {
        KxStoreInVar(*V, X);
      } catch (...) {
        // After a pass the stream stands past the body, or where the
        // continue that ended it left it (Lazy means nothing otherwise).
        Sync(F, R, !Passed ? DoTok : F.FContinue && R.Lazy >= 0 ? R.Lazy : Body->End);
        R.Lazy = -1;
        throw;
      }
    }
    Passed = true;
    F.FBreak = F.FContinue = false;
    if (BodyBlock) BodyBlock->Run(F, R);
    else Body->Exec(F, R);
    if (F.FBreak || F.FExit || I == B) break;
  }
  SkipCheck(F, R, BodyTok, Body->SkipDepth);
  F.FBreak = F.FContinue = false;
  R.Lazy = End;
}

// The counter's name no longer means the variable of its slot (a host
// took a unit-level one away or gave its name to something else): the
// value goes where the statement interpreter sends it, by the name.
[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TFor::SetByName(TFn& F, TRun& R, const Variant& X) const -> void {
  const String& Name = R.B->T[size_t(VarTok)].Text;
  Sync(F, R, VarTok);
  const Integer At = F.PosBeg();
  TKxInterpreterArgs* Args = F.AcquireArgs();
  bool Done;
  try {
    Args->Clear();
    Done = F.SetValue(Name, X, *Args);
  } catch (...) {
    F.ReleaseArgs(Args);
    throw;
  }
  F.ReleaseArgs(Args);
  if (!Done) KxInterpreterErrorN(104, At, Name);
  R.Lazy = -1;
  Rebind(F, R);
}

auto TKxInterpreterFunction::TCompiled::TNameBeforeOperand::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  Sync(F, R, Tok);
  R.Lazy = -1;
  F.FTargetPos = F.PosBeg();
  TKxInterpreterArgs& A = *F.FCurrArgs;
  A.Clear();
  A.ResultForced = false;
  F.InternalGetValue(nullptr, 0, F.FValue);
  F.NextToken();
  Rebind(F, R);
  if (!KxEndsStatement(F.FTTyp)) F.ErrorExpected("';'");
}

auto TKxInterpreterFunction::TCompiled::TElemOfElem::Inner(TRun& R, Integer& At) const -> TKxInterpreterArrayRec* {
  if (!Index1) return nullptr;
  try {
    size_t Offset;
    TKxInterpreterArrayRec* A = ElementOf(R, R.Slots[Slot], ArrayType, *Index1, Offset);
    if (!A || Offset >= A->Vars.size()) return nullptr;
    TKxInterpreterArrayRec* E = ArrayRec(A->Vars[Offset], ArrayType);
    if (!E || E->DimCount != 1) return nullptr;
    if (SmallOf(*Index2, R, At) != skInt) {
      Variant I;
      if (!Index2->Eval(R, I) || I.Data().VType != varInteger) return nullptr;
      At = I.Data().VInteger;
    }
    return At >= E->LowBounds[0] && At <= E->HighBounds[0] ? E : nullptr;
  } catch (...) {
    return nullptr;
  }
}

auto TKxInterpreterFunction::TCompiled::TElemOfElem::Small(TRun& R, Integer& V) const -> TSmall {
  Integer At;
  TKxInterpreterArrayRec* E = Inner(R, At);
  if (!E || E->ElemType != varInteger || E->ElemSize != Integer(sizeof(Integer))) return skOther;
  std::memcpy(&V, E->Raw.data() + size_t(At - E->LowBounds[0]) * sizeof(Integer), sizeof(Integer));
  return skInt;
}

auto TKxInterpreterFunction::TCompiled::TElemOfElem::Eval(TRun& R, Variant& Out) const -> bool {
  Integer At;
  if (TKxInterpreterArrayRec* E = Inner(R, At)) {
    Out = KxInterpreterArrayGet(E, &At, 1);
    return true;
  }
  // s[i][j] of an array of strings: the character, as TElem gives one of
  // a string's.
  if (Index1 && SmallOf(*Index2, R, At) == skInt) {
    size_t Offset;
    TKxInterpreterArrayRec* A = nullptr;
    try {
      A = ElementOf(R, R.Slots[Slot], ArrayType, *Index1, Offset);
    } catch (...) {
    }
    if (A && Offset < A->Strs.size()) {
      const String& Text = A->Strs[Offset];
      if (At >= 1 && At <= Integer(Text.size())) {
        Out = KxInterpreter_System::OneCharString(Text[size_t(At - 1)]);
        return true;
      }
    }
  }
  if (Alone || !R.Fn) return false;
  TFn& F = *R.Fn;
  TCallAssign::ReadInRoom(F, R, Tok, Out);
  // What the reading ran (calls in the indexes) may have touched the locals.
  Rebind(F, R);
  F.FBacked = false;
  return true;
}

// The set constructor's elements in order, each checked as the evaluator
// checks it once read (see TSetCons).
auto TKxInterpreterFunction::TCompiled::TSetCons::Eval(TRun& R, Variant& Out) const -> bool {
  Integer Mask = 0;
  Integer Low = -1;  // a range's low bound, read
  for (const TElem& E : Elems) {
    Variant Read;
    const Variant* V = &E.Literal;
    bool ByEvaluator = false;
    if (E.Read) {
      if (!R.Fn) return false;
      TFn& F = *R.Fn;
      TCallAssign::ReadInRoom(F, R, E.Tok, Read);
      // What the reading ran may have touched the locals.
      Rebind(F, R);
      V = &Read;
      ByEvaluator = true;
    } else if (E.Slot >= 0) {
      const TKxInterpreterVar* X = R.Slots[E.Slot];
      if (X && !(X->Value.Data().VType & varByRef)) {
        V = &X->Value;
      } else {
        if (!R.Fn) return false;
        TFn& F = *R.Fn;
        TCallAssign::TArgsBlock Block(F);
        Sync(F, R, E.Tok);
        F.FCurrArgs = Block.Args;
        F.InternalGetValue(nullptr, 0, Read);
        V = &Read;
        ByEvaluator = true;
      }
    }
    const Integer N = KxSetElementOf(*V);
    if (N < 0) {
      if (!R.Fn) return false;
      TFn& F = *R.Fn;
      // Reading a name leaves the stream on the token after it; the
      // evaluator's reading left it where it stands.
      if (!ByEvaluator) Sync(F, R, E.Slot >= 0 ? E.Tok + 1 : E.Tok);
      KxSetElementError(*V, R.B->T[size_t(E.Tok)].Start);
    }
    if (ByEvaluator) R.Fn->FBacked = false;
    if (E.ToNext) {
      Low = N;
      continue;
    }
    for (Integer K = Low >= 0 ? Low : N; K <= N; ++K) Mask |= Integer(1u << unsigned(K));
    Low = -1;
  }
  if (BadTok >= 0) {
    if (!R.Fn) return false;
    Sync(*R.Fn, R, BadTok);
    R.Fn->ErrorExpected(BadHigh ? RsEInterpreter301 : String("']'"));
  }
  Out = S2V(Mask);
  return true;
}

// The statement interpreter sets the counter by its name before each pass:
// the first time with the stream on 'do', then where the pass before left
// it (after the body, or where a flag ended it). An error of that store
// (error 104 for a name nothing takes) is raised there, 104 at the name.
auto TKxInterpreterFunction::TCompiled::TForNamed::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  const bool Down = R.B->T[size_t(ToTok)].Kind == ttDownTo;
  Int64 First, Last;
  const TKxOrdinalKind Kind = KxOrdinalOf(AnyBound(F, R, From, false, okNone), First);
  KxOrdinalOf(AnyBound(F, R, To, true, Kind), Last);
  const String& Name = R.B->T[size_t(VarTok)].Text;
  const Integer NamePos = R.B->T[size_t(VarTok)].Start;
  Sync(F, R, DoTok);
  R.Lazy = -1;
  F.CheckForBounds(Name, KxOrdinalValue(Kind, First), KxOrdinalValue(Kind, Last));
  Integer At = DoTok;
  for (Int64 I = First; Down ? I >= Last : I <= Last; Down ? --I : ++I) {
    if (At >= 0) Sync(F, R, At);
    R.Lazy = -1;
    TKxInterpreterArgs* Args = F.AcquireArgs();
    bool Done;
    try {
      Args->Clear();
      Done = F.SetValue(Name, KxOrdinalValue(Kind, I), *Args);
    } catch (...) {
      F.ReleaseArgs(Args);
      throw;
    }
    F.ReleaseArgs(Args);
    if (!Done) KxInterpreterErrorN(104, NamePos, Name);
    Rebind(F, R);
    F.FBreak = F.FContinue = false;
    if (BodyBlock) BodyBlock->Run(F, R);
    else Body->Exec(F, R);
    if (F.FBreak || F.FExit || I == Last) break;
    // A continue leaves the stream where it ended the pass.
    At = F.FContinue ? R.Lazy : Body->End;
  }
  SkipCheck(F, R, BodyTok, Body->SkipDepth);
  F.FBreak = F.FContinue = false;
  R.Lazy = End;
}

auto TKxInterpreterFunction::TCompiled::TMemberAssign::TryFast(TFn& F, TRun& R) const -> bool {
  TObject* const Obj = Object(F, R);
  TSmall K;
  Integer N;
  Variant X;
  if (!Obj || !FastAny(F, R, Value, K, N, X)) return false;
  if (!LoneName.empty() && F.GetAdapter()->FindFunDesc(F.FCurUnitName, LoneName, String()))
    return false;
  if (K != skOther) X = FromSmall(K, N);
  // Numbers, Booleans, strings and objects; anything else (records and
  // arrays are copied) the reading path's way.
  const Word T = X.Data().VType;
  if (!(T <= varDate || T == varBoolean || T == varByte || T == varString || T == varObject()))
    return false;
  F.FValue = std::move(X);
  Sync(F, R, End);
  F.FTargetPos = R.B->T[size_t(Tok)].Start;
  {
    TCallAssign::TArgsBlock Block(F);
    TKxInterpreterArgs& A = *Block.Args;
    A.Obj = Obj;
    A.ObjTyp = varObject();
    A.Indexed = false;
    A.Count = 0;
    if (!TCallAssign::KnownStore(F, Site, Obj, Name, A)) F.StoreAssigned(Name, &A);
  }
  R.Lazy = -1;
  Rebind(F, R);
  return true;
}

// o.f := e where the local o holds nil, or nothing while declared of a
// class: reading the designator stops at f, as the statement interpreter's
// does, the last value o's own and the stream on f; false, with nothing
// done, for anything else.
[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TMemberAssign::NilOwner(TFn& F, TRun& R) const -> bool {
  NilObjectRefused(F, R, ObjSlot, Tok + 2);
  return false;
}

auto TKxInterpreterFunction::TCompiled::NilObjectRefused(TFn& F, TRun& R, Integer ObjSlot, Integer NameTok) -> void {
  if (ObjSlot < 0) return;
  // Where names are answered ahead, a local's name may mean an object the
  // interpreter answers it with before the locals (see AheadObject), and
  // a unit-level name a variable of its own (see TFn::AheadVar).
  if (R.Ahead && (ObjSlot >= R.B->VarCount || R.Fn->ObjectAhead(R.B->SlotNames[size_t(ObjSlot)]))) return;
  const TKxInterpreterVar* V = R.Slots[ObjSlot];
  if (!V) return;
  const TVarData& D = V->Value.Data();
  const Word T = D.VType;
  if (T == varEmpty || T == varNull) {
    // Empty (or the null a freed object leaves) only counts for a local
    // declared of a class or as a Variant: one of a record type the host
    // registers later is completed by the reading path.
    const size_t At = size_t(ObjSlot);
    if (ObjSlot >= R.B->VarCount || At >= R.B->SlotObjects.size() || At >= R.B->Decls.size()) return;
    const TBody::TDecl& Decl = R.B->Decls[At];
    const bool ObjectResult = Decl.VTyp == varVariant && Cmp(R.B->SlotNames[At], "Result");
    if (!R.B->SlotObjects[At] && !Cmp(Decl.Typ, "Variant") && !ObjectResult) return;
  } else if (T == varObject()) {
    // A live object has members; the designator reader refuses a class
    // held as an object as it refuses a number, and one freed since as it
    // refuses any freed object, at the member's name.
    if (D.VPointer && !KxIsClassAsObject(D.VPointer)) {
      if (KxObjectLive(D)) return;
      F.FValue = V->Value;
      Sync(F, R, NameTok);
      KxObjectSlotFreed(D);
    }
  } else if (T == varPointer()) {
    if (D.VPointer) return;
  } else if (T == varClass() || T == varRecord() || T == varDispatch || T == varUnknown) {
    return;
  }
  // Numbers, texts, Booleans, arrays and the rest have no members.
  F.FValue = V->Value;
  Sync(F, R, NameTok);
  KxInterpreterError(109, R.B->T[size_t(NameTok)].Start);
}

namespace {
// The argument block once a name of a designator is read: it names no call
// target any more, as the designator reader leaves it.
void LeaveNoTarget(TKxInterpreterArgs& A) {
  A.Obj = nullptr;
  A.ObjTyp = 0;
  VarClear(A.TargetValue);
  A.Count = 0;
}
}  // namespace

auto TKxInterpreterFunction::TCompiled::TMemberAssign::ObjectTarget(TFn& F, TRun& R, TObject* Obj) -> TKxInterpreterArgs& {
  R.Lazy = -1;
  TKxInterpreterArgs& A = *F.FCurrArgs;
  A.Clear();
  A.Obj = Obj;
  A.ObjTyp = varObject();
  A.TargetValue = O2V(Obj);
  // Reading the designator leaves the last value empty.
  if (F.FValue.Data().VType != varEmpty) VarClear(F.FValue);
  return A;
}

// The statement interpreter offers a lone name on the right to the member
// as an event before it reads the right side: a routine of the unit (or
// nil) bound to a method property, or a routine's name an adapter takes
// for its event. The designator read, its object is the target; the
// stream stands on the name. Nothing is bound for any other name.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TMemberAssign::BoundEvent(TFn& F, TRun& R, TObject* Obj) const -> bool {
  Sync(F, R, Tok + 5);
  TKxInterpreterArgs& A = ObjectTarget(F, R, Obj);
  F.FTargetPos = R.B->T[size_t(Tok)].Start;
  return BindEvent(F, R, A, Name);
}

auto TKxInterpreterFunction::TCompiled::BindEvent(TFn& F, TRun& R, TKxInterpreterArgs& A, const String& Name) -> bool {
  bool Bound;
  try {
    Bound = F.TryBindEvent(Name);
  } catch (...) {
    A.Clear();
    Rebind(F, R);
    throw;
  }
  A.Clear();
  if (Bound) Rebind(F, R);
  return Bound;
}

auto TKxInterpreterFunction::TCompiled::TMemberAssign::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (TryFast(F, R)) return;
  if (NilOwner(F, R)) return;
  // A lone name may bind an event (by a routine's name, or by the name
  // itself for an adapter's event), which the statement interpreter does
  // first; one that names no routine binds nothing.
  if (!LoneName.empty()) {
    TObject* const Obj = Object(F, R);
    if (!Obj) return MemberTwin(F, R, *this, LoneByName ? StmtTwin(R, Tok) : nullptr);
    if (Cmp(LoneName, "nil") || F.GetAdapter()->FindFunDesc(F.FCurUnitName, LoneName, String())) {
      if (BoundEvent(F, R, Obj)) return;
      // The routine is called as the right side: the object is read anew.
      if (Object(F, R) != Obj) return MemberTwin(F, R, *this, nullptr);
    }
    if (LoneByName) return StoreByName(F, R, Obj);
  }
  MemberTwin(F, R, *this, StmtTwin(R, Tok));
}

// o.f := x for a lone name x that no slot holds, bound to no event: x read
// as the evaluator reads a designator without brackets (in a block of its
// own for the right side, the stream after it), then stored in f of Obj.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TMemberAssign::StoreByName(TFn& F, TRun& R, TObject* Obj) const -> void {
  Sync(F, R, End);
  TKxInterpreterArgs& A = ObjectTarget(F, R, Obj);
  const Integer TargetPos = R.B->T[size_t(Tok)].Start;
  F.FTargetPos = TargetPos;
  Variant X;
  TKxInterpreterArgs* const Right = F.AcquireArgs();
  Right->ResultForced = true;
  F.FCurrArgs = Right;
  try {
    ReadLone(F, R, Tok + 5, End, X);
  } catch (...) {
    F.FCurrArgs = &A;
    F.ReleaseArgs(Right);
    A.Clear();
    Rebind(F, R);
    throw;
  }
  F.FCurrArgs = &A;
  F.ReleaseArgs(Right);
  F.FTargetPos = TargetPos;
  F.FValue = std::move(X);
  try {
    F.StoreAssigned(Name, &A);
  } catch (...) {
    Rebind(F, R);
    throw;
  }
  Rebind(F, R);
}


auto TKxInterpreterFunction::TCompiled::TMemberAssign::ReadLone(TFn& F, TRun& R, Integer LoneTok, Integer End, Variant& X) -> void {
  const TTok& Lone = R.B->T[size_t(LoneTok)];
  Sync(F, R, End);
  R.Lazy = -1;
  TKxInterpreterArgs& A = *F.FCurrArgs;
  A.Indexed = false;
  A.Count = 0;
  A.Obj = nullptr;
  A.ObjTyp = 0;
  const TTokenKind After = R.B->T[size_t(End)].Kind;
  A.ResultUsed = (After >= ttNot && After <= ttEquLess) || After == ttRB || After == ttCol ||
                 After == ttPoint || A.ResultForced;
  A.IndexHandled = false;
  KxInterpreterVarFree(X);
  try {
    if (!F.GetValue(Lone.Text, X, A)) KxInterpreterErrorN(104, Lone.Start, Lone.Text);
    if (ReadNeedsCompletion(X, A)) F.CompleteRead(Lone.Start, X, A);
  } catch (EVariantError&) {
    KxExpressionConversionError(F.PosBeg());
  }
  LeaveNoTarget(A);
}

// Whether an index's value the tree gives is the one the evaluator's
// reading gives (a number, a text, an object, a class, nil); a record, an
// array or a set the evaluator reads its own way.
static bool IndexAsIs(const Variant& X) {
  const Word T = X.Data().VType;
  return T <= varDate || T == varBoolean || T == varByte || T == varString || T == varInt64 ||
         T == varObject() || T == varClass() || T == varPointer();
}

auto TKxInterpreterFunction::TCompiled::THostMember::ReadIndexes(TFn& F, TRun& R, TKxInterpreterArgs& A, const Variant* O) const -> void {
  std::array<Variant, TCallAssign::MaxTargetIndexes> Values;
  for (size_t I = 0; I < Indexes.size(); ++I) {
    TSmall K;
    Integer N;
    Variant& X = Values[I];
    if (FastAny(F, R, Indexes[I], K, N, X)) {
      if (K != skOther) X = FromSmall(K, N);
      if (IndexAsIs(X)) continue;
      VarClear(X);
    }
    // Else read where it stands, in a block of its own: its calls made as
    // a right side's are, or the tree's twin meeting what the tree gave up
    // on (an operand that raises) with the evaluator's errors, or else the
    // evaluator itself.
    TKxInterpreterArgs* const Caller = F.FCurrArgs;
    TKxInterpreterArgs* const Temp = F.AcquireArgs();
    Temp->Indexed = !Round;
    F.FCurrArgs = Temp;
    try {
      Temp->Clear();
      const TX& Index = Indexes[I];
      bool Got = Index.Calls && Index.Calls->ValueOf(F, R, X);
      // The twin makes no call and reads a set as the evaluator does: a
      // record or an array is read again by the evaluator.
      if (!Got && Index.Fast && !R.B->ExprTwins.empty() && TwinValue(F, R, Index, varEmpty, X)) {
        Got = IndexAsIs(X) || X.Data().VType == varSet();
        if (!Got) VarClear(X);
      }
      if (!Got) {
        NoteTokenRead("index given up");
        Sync(F, R, IndexTok[I]);
        R.Lazy = -1;
        F.Expression1(X);
      }
    } catch (...) {
      F.FCurrArgs = Caller;
      F.ReleaseArgs(Temp);
      Rebind(F, R);
      throw;
    }
    F.FCurrArgs = Caller;
    F.ReleaseArgs(Temp);
    Rebind(F, R);
  }
  // A call among them may have freed the object whose member this is.
  if (O && O->Data().VType == varObject() && !KxObjectLive(O->Data())) [[unlikely]] {
    Sync(F, R, Indexes.back().End + 1);
    KxObjectSlotFreed(O->Data());
  }
  A.Indexed = !Round;
  A.Count = Integer(Indexes.size());
  for (size_t I = 0; I < Indexes.size(); ++I) {
    String Name = IndexNames[I];
    // A constant's name is no variable a var parameter could take.
    if (Round && !Name.empty() && F.NamesConstant(Name)) Name.clear();
    A.Names[I] = std::move(Name);
    KxInterpreterVarCopy(A.Values[I], Values[I]);
  }
}

// o.f read or stored for a plain name o that only the adapters or the host
// answer (see THostMember): the designator reader's steps, in its order.
auto TKxInterpreterFunction::TCompiled::THostMember::Owner(TFn& F, TRun& R, Variant& O) const -> void {
  const Integer NamePos = R.B->T[size_t(Tok)].Start;
  // The name is asked for with the stream on the '.' after it.
  Sync(F, R, Tok + 1);
  R.Lazy = -1;
  TKxInterpreterArgs& A = *F.FCurrArgs;
  F.FTargetPos = NamePos;
  A.Clear();
  A.ResultForced = false;
  A.Indexed = false;
  A.Count = 0;
  A.Obj = nullptr;
  A.ObjTyp = 0;
  A.ResultUsed = true;
  A.IndexHandled = false;
  KxInterpreterVarFree(F.FValue);
  if (!F.GetValue(ObjName, F.FValue, A)) KxInterpreterErrorN(104, NamePos, ObjName);
  if (ReadNeedsCompletion(F.FValue, A)) F.CompleteRead(NamePos, F.FValue, A);
  LeaveNoTarget(A);
  // Checked as a value before a '.', the stream on the member.
  Sync(F, R, Tok + 2);
  const TVarData& D = F.FValue.Data();
  const Word T = D.VType;
  if (!(T == varObject() || T == varClass() || T == varRecord() || T == varDispatch ||
        T == varUnknown) ||
      (T == varObject() && KxIsClassAsObject(D.VPointer)))
    KxInterpreterError(109, F.PosBeg());
  if (T == varObject() && !KxObjectLive(D)) [[unlikely]]
    KxObjectSlotFreed(D);
  O = std::move(F.FValue);
  F.FFreedObject = nullptr;
}

// o.f as a statement once o is read into O: f is asked for with O as its
// owner, the stream after it; a member that freed the object a variable
// of o's name holds sets that variable to nil, as the evaluator sets it.
auto TKxInterpreterFunction::TCompiled::THostMember::Read(TFn& F, TRun& R, TKxInterpreterArgs& A, const Variant& O) const -> void {
  Sync(F, R, End);
  const Word T = O.Data().VType;
  auto* const Target = T == varObject() ? static_cast<TObject*>(O.Data().VPointer) : nullptr;
  A.Indexed = false;
  A.Count = 0;
  A.Obj = O.Data().VPointer;
  A.ObjTyp = T;
  const TTokenKind After = R.B->T[size_t(End)].Kind;
  A.ResultUsed = (After >= ttNot && After <= ttEquLess) || After == ttRB || After == ttCol ||
                 After == ttPoint || A.ResultForced;
  A.IndexHandled = false;
  KxInterpreterVarFree(F.FValue);
  const Integer MemberPos = R.B->T[size_t(Tok + 2)].Start;
  if (!F.GetValue(Name, F.FValue, A)) KxInterpreterErrorN(104, MemberPos, Name);
  if (ReadNeedsCompletion(F.FValue, A)) F.CompleteRead(MemberPos, F.FValue, A);
  LeaveNoTarget(A);
  if (Target && F.FFreedObject == Target)
    if (TKxInterpreterVar* V = F.FindScriptVar(ObjName))
      if (V->Value.Data().VType == varObject() && V->Value.Data().VPointer == Target) V->Value = Null();
}

// e worked out for o.f := e: by the tree, by the right side's calls as
// prepared in P, or else by the evaluator from the tokens.
auto TKxInterpreterFunction::TCompiled::THostMember::RightSide(TFn& F, TRun& R, TCallAssign::TPrepared* P, Variant& X) const -> void {
  TSmall K;
  Integer N;
  if (Value.Fast && FastAny(F, R, Value, K, N, X)) {
    if (K != skOther) X = FromSmall(K, N);
    // Records and arrays are copied the evaluator's way.
    const Word T = X.Data().VType;
    if (T <= varDate || T == varBoolean || T == varByte || T == varString || T == varObject())
      return;
    VarClear(X);
  }
  if (P) {
    TCallAssign::TRunState S{*P, *Rhs};
    S.Uses = F.FStreamUses;
    S.Epoch = KxInterpreterLookupEpoch();
    TCallAssign::Value(F, R, *Rhs->Root, S, X);
    if (Rhs->NotEmpty && X.Data().VType == varEmpty) {
      Sync(F, R, End);
      F.ErrorExpected(RsEInterpreter301);
    }
    return;
  }
  const Integer First = RhsTok ? RhsTok : ObjName.empty() ? Tok + 3 : Tok + 5;
  if (LoneByName) return TMemberAssign::ReadLone(F, R, First, End, X);
  if (Value.Stray) [[unlikely]]
    StrayRaise(F, R, *Value.Stray);
  // Under adapters answering names their own way, the asking tree works
  // it out as Expression1 reads it.
  if (R.FieldsAsked && AskingExpression(F, R, First, End, X)) return;
  // What the tree gave up on (an operand that raises) met by its twin,
  // which makes no call: a value the evaluator copies its own way is read
  // again by it.
  if (Value.Fast && !R.B->ExprTwins.empty() && TwinValue(F, R, Value, varEmpty, X)) {
    const Word T = X.Data().VType;
    if (T <= varDate || T == varBoolean || T == varByte || T == varString || T == varObject()) return;
    VarClear(X);
  }
  NoteTokenRead("expression given up");
  Sync(F, R, First);
  R.Lazy = -1;
  F.Expression1(X);
}

auto TKxInterpreterFunction::TCompiled::THostMember::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  std::optional<TCallAssign::TPreparedLease> Lease;
  TCallAssign::TPrepared* P = nullptr;
  try {
    Variant O;
    Owner(F, R, O);
    // Host code answered o: the slots follow what it did.
    Rebind(F, R);
    TKxInterpreterArgs& A = *F.FCurrArgs;
    if (!Assign) {
      Read(F, R, A, O);
      R.Lazy = -1;
      Rebind(F, R);
      return;
    }
    // The target: f of O, which the argument block keeps alive.
    const Word T = O.Data().VType;
    A.Indexed = false;
    A.Count = 0;
    if (!Indexes.empty()) [[unlikely]]
      ReadIndexes(F, R, A, &O);
    A.Obj = O.Data().VPointer;
    A.ObjTyp = T;
    if ((T == varDispatch || T == varUnknown) && A.Obj)
      A.TargetValue = Variant(static_cast<IInterface*>(A.Obj));
    if (T == varObject() || T == varRecord()) A.TargetValue = O;
    VarClear(O);
    if (!LoneName.empty()) {
      Sync(F, R, RhsTok ? RhsTok : Tok + 5);
      R.Lazy = -1;
      if (F.TryBindEvent(Name)) {
        Rebind(F, R);
        return;
      }
    }
    // The right side's calls are resolved once the host answered o (it may
    // have changed what they or the values beside them read); where they
    // cannot be, the right side is read by the evaluator.
    if (Rhs) {
      Lease.emplace(*Rhs);
      if (Rhs->Prepare(F, R, *Lease->P)) P = Lease->P;
      else ++Rhs->Bails;
    }
    // The right side in a block of its own, the target's place kept for
    // the errors of the store.
    const Integer TargetPos = F.FTargetPos;
    Variant X;
    TKxInterpreterArgs* const Right = F.AcquireArgs();
    Right->ResultForced = true;
    F.FCurrArgs = Right;
    try {
      RightSide(F, R, P, X);
    } catch (...) {
      F.FCurrArgs = &A;
      F.ReleaseArgs(Right);
      throw;
    }
    F.FCurrArgs = &A;
    F.ReleaseArgs(Right);
    F.FTargetPos = TargetPos;
    F.FValue = std::move(X);
    Sync(F, R, End);
    R.Lazy = -1;
    F.StoreAssigned(Name, &A);
  } catch (...) {
    R.Lazy = -1;
    Rebind(F, R);
    throw;
  }
  Rebind(F, R);
}

auto TKxInterpreterFunction::TCompiled::THostAssign::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  Run(F, R);
}

auto TKxInterpreterFunction::TCompiled::THostAssign::Run(TFn& F, TRun& R) const -> void {
  std::optional<TCallAssign::TPreparedLease> Lease;
  TCallAssign::TPrepared* P = nullptr;
  if (Rhs) {
    Lease.emplace(*Rhs);
    if (Rhs->Prepare(F, R, *Lease->P)) P = Lease->P;
    else ++Rhs->Bails;
  }
  try {
    F.FTargetPos = R.B->T[size_t(Tok)].Start;
    // The statement's block names no target: nothing is bound as an event.
    TKxInterpreterArgs* const Target = F.FCurrArgs;
    if (Target) Target->Clear();
    if (!Indexes.empty() && Target) [[unlikely]]
      ReadIndexes(F, R, *Target, nullptr);
    const Integer TargetPos = F.FTargetPos;
    Variant X;
    TKxInterpreterArgs* const Right = F.AcquireArgs();
    Right->ResultForced = true;
    F.FCurrArgs = Right;
    try {
      RightSide(F, R, P, X);
    } catch (...) {
      F.FCurrArgs = Target;
      F.ReleaseArgs(Right);
      throw;
    }
    F.FCurrArgs = Target;
    F.ReleaseArgs(Right);
    F.FTargetPos = TargetPos;
    F.FValue = std::move(X);
    Sync(F, R, End);
    R.Lazy = -1;
    TKxInterpreterArgs& A = *F.FCurrArgs;
    if (&A != Target) A.Clear();
    F.StoreAssigned(Name, &A);
  } catch (...) {
    R.Lazy = -1;
    Rebind(F, R);
    throw;
  }
  Rebind(F, R);
}

}  // namespace kx
