// Calls from compiled bodies: call nodes, right-hand sides with calls,
// arguments, member calls, var places, direct and pure calls.
#include "KxInterpreterCompiled.internal.h"
#include "KxInterpreterTokenRead.internal.h"
#include "KxInterpreter_SysUtils.h"

namespace kx {

// The value goes to t[At] as the statement interpreter ends an
// assignment to the designator it read.
auto TKxInterpreterFunction::TCompiled::TCallAssign::StoreElement(TFn& F, TRun& R, Integer At, Variant& X) const -> void {
  StoreElement(F, R, Variant(At), X);
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::StoreElement(TFn& F, TRun& R, const Variant& At, Variant& X) const -> void {
  F.FValue = std::move(X);
  Sync(F, R, End);
  F.FTargetPos = R.B->T[size_t(Tok)].Start;
  {
    TArgsBlock Block(F);
    TKxInterpreterArgs& A = *Block.Args;
    A.Obj = nullptr;
    A.ObjTyp = 0;
    A.Indexed = true;
    A.Count = 1;
    A.Names[0] = IndexName;
    A.Values[0] = At;
    F.StoreAssigned(Target, &A);
  }
  R.Lazy = -1;
  Rebind(F, R);
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::StoreElementHere(TFn& F, TRun& R, Integer At, Variant& X) const -> bool {
  if (F.AheadMode()) return false;
  TKxInterpreterVar* V = R.Slots[Slot];
  TKxInterpreterArrayRec* A = V ? ArrayRec(V->Value, ArrayType) : nullptr;
  // The right side's calls may have resized the array.
  if (!A || A->DimCount != 1 || At < A->LowBounds[0] || At > A->HighBounds[0]) return false;
  const Word T = X.Data().VType;
  if (T == ArrayType || T == RecordType || !StoresAsIs(X, A->ElemType) ||
      (T == varString && KxIsCharType(A->ElemDataType.get())))
    return false;
  if (T == varInteger && A->ElemType == varInteger && A->ElemSize == Integer(sizeof(Integer)))
    std::memcpy(A->Raw.data() + size_t(At - A->LowBounds[0]) * sizeof(Integer), &X.Data().VInteger,
                sizeof(Integer));
  else
    KxInterpreterArraySet(A, &At, 1, X);
  F.FValue = std::move(X);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::StoreFieldHere(TFn& F, const Variant& Owner, Variant& X) const -> bool {
  if (F.AheadMode() || Owner.Data().VType != varRecord()) return false;
  auto* H = static_cast<TKxInterpreterRecHolder*>(Owner.Data().VPointer);
  if (!H || !H->RecordDesc) return false;
  const TKxInterpreterRecField* Fd = TFieldRef::FindIn(H->RecordDesc, Target, FieldAt.Desc, FieldAt.At);
  const Word T = X.Data().VType;
  if (!Fd || T == RecordType || T == ArrayType || !FieldTakesAsIs(*Fd, X)) return false;
  PutField(*Fd, H->Data, X);
  F.FValue = std::move(X);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::FindAppend() -> void {
  const TExpr* E = Root.get();
  while (E->Kind == TExpr::ekBinary) {
    const auto& Bin = static_cast<const TBinary&>(*E);
    if (Bin.Op != ttPlus) return;
    if (Bin.Left->Kind == TExpr::ekLocal && static_cast<const TLocal&>(*Bin.Left).Slot == Slot) {
      AppendAt = &Bin;
      return;
    }
    if (Bin.Right->Kind != TExpr::ekLit ||
        static_cast<const TLit&>(*Bin.Right).Value.Data().VType != varString)
      return;
    E = Bin.Left.get();
  }
}

// L was read from the target and still is its value, a string that the
// assignment will store as it stands: the target drops it, and so does
// the last value, which the assignment sets anew.
auto TKxInterpreterFunction::TCompiled::TCallAssign::ReleaseTarget(TFn& F, TRun& R, const Variant& L, const Variant& Rv) const -> void {
  if (UnitTarget) UnitsAgain(F, R);
  TKxInterpreterVar* V = R.Slots[Slot];
  if (!V || L.Data().VType != varString || V->Value.Data().VType != varString ||
      V->Value.Data().VString != L.Data().VString || !IsText(Rv))
    return;
  const Word Base = V->VTyp & varTypeMask;
  // A Char may refuse the text, keeping what it holds.
  if ((Base != 0 && Base != varVariant && Base != varString) || KxIsCharName(V->Typ)) return;
  VarClear(V->Value);
  if (F.FValue.Data().VType == varString && F.FValue.Data().VString == L.Data().VString)
    VarClear(F.FValue);
}

// What GetValue would call for the name, when that is a host routine
// or, nobody before answering, a script routine taking its arguments by
// value; nothing when anything else could happen.
auto TKxInterpreterFunction::TCompiled::TCallAssign::Resolve(TFn& F, const TPrepared& P, const TCall& C) -> TTarget {
  TTarget T;
  // A member is asked of its object when the call runs.
  if (C.IsMember || F.FAdapter != P.A || F.FSharedAdapter != P.S) return T;
  // So is a name the interpreter answers ahead (see AskedByName).
  if (F.AheadMode() && F.NameAhead(C.Name, false)) return T;
  TCall::TAnswer& W = C.Answer;
  const uint64_t Epoch = KxInterpreterLookupEpoch();
  const uint64_t VarsA = P.A->SrcVars()->Changes(), VarsS = P.S->SrcVars()->Changes();
  // A script routine is reached only when the name event says nothing:
  // that is asked as the call runs (see Answer).
  if ((W.D || W.M) && AnsweredUnder(W, F, P, Epoch, VarsA, VarsS) && !(W.D && F.FOnGetValue)) {
    T.D = W.D;
    T.M = W.M;
    T.MA = W.MA;
    return T;
  }
  T = Answer(F, P, C);
  if (T.D || T.M) {
    AnswerUnder(W, F, P, Epoch, VarsA, VarsS);
    W.D = T.D;
    W.M = T.M;
    W.MA = T.MA;
  }
  return T;
}

// Whether every argument of C the evaluator would record as a place (an
// element or a field, for whatever var parameter answers the name) has its
// place marked when the call is made (see PlaceFor).
[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::PlacesMarked(const TCall& C) -> bool {
  for (size_t I = 0; I < C.Args.size(); ++I) {
    const TExpr::TKind K = C.Args[I]->Kind;
    if (C.Names[I].empty() && K != TExpr::ekLit && K != TExpr::ekBinary && K != TExpr::ekCall &&
        K != TExpr::ekNotEmpty && K != TExpr::ekBuiltin && !PlaceFor(C, I))
      return false;
  }
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::Answer(TFn& F, const TPrepared& P, const TCall& C) -> TTarget {
  TTarget T;
  // A type's name given arguments in brackets (Integer(b)) is asked for
  // by its name with them, as the evaluator asks it: what answers first
  // (a host's routine or class of that name, the cast, a script routine)
  // is the evaluator's to decide.
  if (C.AfterTok > C.IdentTok + 1 && !C.Args.empty() && TypeName2VarTyp(C.Name)) [[unlikely]] {
    T.Asked = true;
    return T;
  }
  // Adapters of another class are asked for every name (see AskEveryName);
  // an answer kept from other adapters does not stand for them (see
  // AnsweredUnder), so their names come here.
  if (!KxAdapterAnswersAsOwn(*P.A) || !KxAdapterAnswersAsOwn(*P.S)) [[unlikely]]
    return T;
  const Integer Count = Integer(C.Args.size());
  for (TKxInterpreterAdapter* X : {P.A, P.S}) {
    if (X == P.S && P.S == P.A) break;
    if (TKxInterpreterMethod* M = X->PlainFunction(C.Key)) {
      // Var parameters given lone names (SetLength(a, n)) are written
      // back to those names after the call, the evaluator's way, and
      // elements and fields to their places (see PlaceFor); other
      // arguments to them are places only the evaluator records.
      // A value that is no variable given to one (Swap(a, 5)) is refused
      // where the evaluator refuses it: the name is asked for after the
      // arguments, as the evaluator asks it.
      for (Integer I = 0; I < Count && I < KxMaxArgs; ++I)
        if ((M->ParamTypes[size_t(I)] & varByRef) && C.Names[size_t(I)].empty() &&
            !PlaceFor(C, size_t(I))) {
          T.Asked = VarArgsPlaced(C, *M);
          return T;
        }
      T.M = M;
      T.MA = X;
      return T;
    }
    // A function a library gives (declared external) is asked for by its
    // name where the evaluator asks it, with the arguments it gives (see
    // CallAfterArgs), which calls it as the evaluator's reading does.
    if (const TKxInterpreterExtFunction* E = X->PlainExtFunction(C.Name, C.Key)) {
      T.Asked = VarArgsPlaced(C, *E->FunctionDesc);
      return T;
    }
    // Something else answers the name (a variable or constant of the
    // host's, a handler): it is asked for after the arguments, where the
    // evaluator asks it. (A class given other than one value is read by
    // tokens.)
    if (!X->PlainNameFree(C.Name, C.Key, Count)) {
      T.Asked = !X->PlainClass(C.Key) && NoPlacesGiven(C);
      return T;
    }
  }
  TKxInterpreterFunctionDesc* D = P.A->FindFunDesc(F.FCurUnitName, C.Name, String());
  if (F.FOnGetValue) {
    // The host's name event is asked before the routine is reached (or
    // alone, for a name no routine has), and may answer the name itself:
    // the call asks for the name where the evaluator asks it, with the
    // arguments it gives (see CallAfterArgs).
    T.Asked = !D || VarArgsPlaced(C, *D);
    return T;
  }
  // A name nothing declares, a routine given another number of arguments,
  // or a var parameter given a value that is no variable: the name is asked
  // for after the arguments, where the evaluator asks it, and the error
  // comes from there as it does for the evaluator.
  if (!D || D->ParamCount != Count) {
    T.Asked = D ? VarArgsPlaced(C, *D) : NoPlacesGiven(C) || PlacesMarked(C);
    return T;
  }
  // A var parameter given a lone local's name: the routine runs the
  // evaluator's way, which writes the value back to that name (see
  // CallAfterArgs). Other arguments to var parameters are places; a
  // constant's name is refused there.
  for (Integer I = 0; I < Count; ++I)
    if ((D->ParamTypes[size_t(I)] & varByRef) &&
        ((C.Names[size_t(I)].empty() && !PlaceFor(C, size_t(I))) || F.NamesConstant(C.Names[size_t(I)]))) {
      T.Asked = VarArgsPlaced(C, *D);
      return T;
    }
  T.D = D;
  return T;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::KeepResolved(const TFn& F, const TPrepared& P, uint64_t Epoch, uint64_t VarsA, uint64_t VarsS) const -> void {
  TResolved& M = Resolved;
  M.Valid = false;
  // The targets must have been found from the same state throughout.
  if (Epoch != KxInterpreterLookupEpoch() || VarsA != P.A->SrcVars()->Changes() ||
      VarsS != P.S->SrcVars()->Changes())
    return;
  AnswerUnder(M.Under, F, P, Epoch, VarsA, VarsS);
  M.Targets = P.Targets;
  M.Valid = true;
  M.QuietSerial = F.FSerial;
  M.QuietUses = F.FStreamUses;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::Apply(TFn& F, TRun& R, const TBinary& E, const Variant& L, const Variant& Rv, Variant& Out) -> void {
  try {
    if (L.Data().VType == varInteger && Rv.Data().VType == varInteger &&
        KxIntegerOperator(E.Op, L.Data().VInteger, Rv.Data().VInteger, Out))
      return;
    Out = KxApplyOperator(E.Op, L, Rv);
  } catch (EVariantError&) {
    Sync(F, R, E.After);
    KxExpressionConversionError(F.PosBeg());
  } catch (...) {
    Sync(F, R, E.After);
    throw;
  }
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::ApplyUnary(TFn& F, TRun& R, const TUnary& U, Variant& V, Variant& Out) -> void {
  try {
    if (U.Op == ttNot) Out = !V;
    else if (U.Op == ttMinus) Out = -V;
    else Out = std::move(V);
  } catch (EVariantError&) {
    Sync(F, R, U.After);
    KxExpressionConversionError(F.PosBeg());
  } catch (...) {
    Sync(F, R, U.After);
    throw;
  }
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::UnaryHere(TFn& F, TRun& R, const TUnary& U, TRunState& S, Variant& Out) -> void {
  Variant V;
  Value(F, R, *U.Operand, S, V);
  ApplyUnary(F, R, U, V, Out);
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::BadTextHere(TFn& F, TRun& R, const TBadText& B) -> void {
  Sync(F, R, B.Tok);
  if (B.Follows) KxInterpreterError(110, F.PosEnd());
  F.ErrorExpected(RsEInterpreter301);
}

// An argument read from the source, as the argument list reader does.
auto TKxInterpreterFunction::TCompiled::TCallAssign::TokenArg(TFn& F, TRun& R, const TCall& C, Integer First, Variant& Out) -> void {
  TAtCall At(F, C);
  TArgsBlock Temp(F);
  Sync(F, R, First);
  F.FCurrArgs = Temp.Args;
  if (F.FTTyp != ttLS) return F.Expression1(Out);
  // An array of values, as the evaluator reads an argument list.
  std::vector<Variant> Items;
  F.NextToken();
  if (F.FTTyp != ttRS) {
    for (;;) {
      Variant E;
      F.Expression1(E);
      Items.push_back(std::move(E));
      if (F.FTTyp == ttCol) {
        F.NextToken();
        continue;
      }
      if (F.FTTyp == ttRS) break;
      F.ErrorExpected("']'");
    }
  }
  F.NextToken();
  Out = VarArrayOf(std::span<const Variant>(Items.data(), Items.size()));
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::OwnBorrowed(const TCall& C, TPrepared& P) -> void {
  for (Integer I = C.ValueBase; I < C.ValueBase + C.PureCount; ++I) {
    if (I >= 64) break;
    if (!(P.Borrowed & (uint64_t(1) << I))) continue;
    P.Borrowed &= ~(uint64_t(1) << I);
    Variant& V = P.Values[size_t(I)];
    Variant Shared;
    Shared.Data() = V.Data();
    V.Data() = TVarData();
    V = Shared;
    Shared.Data() = TVarData();
  }
}

// The class the plain name of constructor call C means now, as the
// evaluator reads the name: no local of that name (none had it when the
// body was compiled, and the frame grew by nothing but the variables of
// the 'on' clauses running now, none of them so named), then the first
// adapter with a class of that name, nothing before it answering the
// name; null for anything else (read the evaluator's way).
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::ClassIn(TFn& F, const TRun& R, const TCall& C) -> TClass {
  TKxInterpreterAdapter *A = F.FAdapter, *S = F.FSharedAdapter;
  if (!A || !S) return nullptr;
  Integer Standing = 0;
  for (const TCaught* X = R.Caught; X; X = X->Outer, ++Standing)
    if (Cmp(X->Name, C.ClassName)) return nullptr;
  if (R.Frame->Vars.Count() != R.B->VarCount + Standing) return nullptr;
  if (F.AheadMode() && F.NameAhead(C.ClassName, false)) return nullptr;
  TCall::TClassAnswer& W = C.ClassFound;
  const uint64_t Epoch = KxInterpreterLookupEpoch();
  const uint64_t VarsA = A->SrcVars()->Changes(), VarsS = S->SrcVars()->Changes();
  if (W.Valid && W.A == A && W.S == S && W.Epoch == Epoch && W.VarsA == VarsA && W.VarsS == VarsS)
    return W.Class;
  TClass Found = nullptr;
  // Only the library's own adapters are known to answer names this way.
  if (KxAdapterAnswersAsOwn(*A) && KxAdapterAnswersAsOwn(*S)) {
    const String Key = KxFoldName(C.ClassName);
    for (TKxInterpreterAdapter* X : {A, S}) {
      if (X == S && S == A) break;
      if ((Found = X->PlainClass(Key))) break;
      if (!X->PlainNameFree(C.ClassName, Key, 0)) break;
    }
  }
  W = TCall::TClassAnswer{true, Found, A, S, Epoch, VarsA, VarsS};
  return Found;
}

// The object of member call C, read before its arguments as the
// evaluator reads the designator; null when the local now holds a
// class, a record or an interface, or is gone, whose member the
// evaluator reads its own way. Anything else there is the error the
// evaluator raises at the member's name.
auto TKxInterpreterFunction::TCompiled::TCallAssign::ObjectOf(TFn& F, TRun& R, const TCall& C) -> TObject* {
  // A name no longer answered with an object is read the evaluator's way.
  if (C.ObjSlot < 0) return NamedNow(F, R, C.ObjName);
  // A unit-level name: calls earlier in the statement may have changed
  // what it means.
  if (C.ObjSlot >= R.B->VarCount) [[unlikely]]
    CheckUnits(F, R);
  const TKxInterpreterVar* V = R.Slots[C.ObjSlot];
  if (TObject* O = ObjectIn(F, R, C)) {
    if (!KxObjectLive(V->Value.Data())) [[unlikely]] {
      Sync(F, R, C.IdentTok);
      KxObjectSlotFreed(V->Value.Data());
    }
    return O;
  }
  const Word T = V ? V->Value.Data().VType : varEmpty;
  if (!V || T == varClass() || T == varRecord() || T == varDispatch || T == varUnknown)
    return nullptr;
  // A call statement reads its designator into the last value: the name's
  // value (nil, nothing) is what it holds when the member is refused.
  const TCall& Top = C.ChainTop ? *C.ChainTop : C;
  if (Top.Statement) F.FValue = V->Value;
  Sync(F, R, C.IdentTok);
  KxInterpreterError(109, F.PosBeg());
}

// The call with its arguments in a block, as the evaluator makes it.
auto TKxInterpreterFunction::TCompiled::TCallAssign::CallWithBlock(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out) -> void {
  const Integer Count = Integer(C.Args.size());
  if (C.IsMember) [[unlikely]]
    return MemberCall(F, R, C, S, Out);
  if (Count > MaxFastParams) return CallInBlock(F, R, C, S, Out);
  // The arguments, in order, worked out before anything answers the
  // name: a routine the light or direct way needs no block.
  TValueRoom Room;
  Variant* const Vals = Room.Make(Count);
  ReadArgs(F, R, C, S, Vals);
  CallWithValues(F, R, C, S, Vals, Out);
}

// The call of C with its Count arguments' values at Vals (taken from
// there), as CallWithBlock makes it once they are read.
auto TKxInterpreterFunction::TCompiled::TCallAssign::CallWithValues(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant* Vals, Variant& Out) -> void {
  const Integer Count = Integer(C.Args.size());
  // Straight after the checks nothing can have changed; later, look again.
  TTarget T;
  if (!S.Reading) {
    T = Answered(F, C, S);
    // As in Call: without code reading the stream since the statement
    // began (the arguments' calls ran compiled), the hook stands as it was.
    if (T.D && FastCall(F, R, C, T.D, Vals, Count, Out,
                        F.FStreamUses == S.Uses ? R.Hooked : F.StatementsWatched())) {
      ++S.CallsDone;
      if (C.Callee.Refs) S.Reading = true;
      return;
    }
    if (T.M && !T.D && DirectHostCall(F, R, T, Vals, Count, Out)) {
      ++S.CallsDone;
      return;
    }
    if (T.M && !T.D && DirectVarEdit(F, R, C, S, T, Vals, Count, Out)) return;
  }
  TArgsBlock Block(F);
  TKxInterpreterArgs* const Args = Block.Args;
  for (Integer I = 0; I < Count; ++I) Args->Values[size_t(I)] = std::move(Vals[I]);
  CallAfterArgs(F, R, C, S, T, Args, Out);
}

// Delete(s, ...) or Insert(t, s, ...) of the library given a lone local s
// of the frame holding a string, typed for a string or a Variant or of no
// type, and values of the types the routine takes as they stand (see
// KxInterpreter_System::DirectTextEdit): the new text goes into s and is
// the call's value, as the call and the assignment of the var argument by
// its name leave them. Nothing outside sees such a call (see
// DirectHostCall). False, with nothing done, otherwise.
auto TKxInterpreterFunction::TCompiled::TCallAssign::DirectVarEdit(TFn& F, TRun& R, const TCall& C, TRunState& S, const TTarget& T, Variant* Vals, Integer Count, Variant& Out) -> bool {
  if (!T.M->Func || T.M->ParamCount != Count || F.FOnGetValue || F.FOnSetValue || R.Hooked ||
      F.AheadMode())
    return false;
  const Integer K = KxInterpreter_System::EditedArg(T.M->Func);
  if (K < 0 || K >= Count || C.Args.size() != size_t(Count) || (C.Places & (1u << K))) return false;
  const TExpr& A = *C.Args[size_t(K)];
  if (A.Kind != TExpr::ekLocal) return false;
  const Integer Slot = static_cast<const TLocal&>(A).Slot;
  if (size_t(Slot) >= R.B->SlotNames.size()) return false;
  TKxInterpreterVar* const V = R.Slots[Slot];
  const Word Base = V ? V->VTyp & varTypeMask : 0;
  if (!V || V->Value.Data().VType != varString ||
      !(Base == 0 || Base == varVariant || Base == varString) || KxIsCharName(V->Typ))
    return false;
  String Text;
  if (!KxInterpreter_System::DirectTextEdit(T.M->Func, Vals, Count, Text)) return false;
  V->Value = std::move(Text);
  Out = V->Value;
  ++S.CallsDone;
  // Values worked out before may be stale, as after any var argument.
  S.Reading = true;
  return true;
}

// ReadArgs for an InOrder call: an argument with unit-level names that
// the statement interpreter reads after an earlier call ran is read
// now, with the unit-level slots bound as a lookup finds the names now
// (a routine called may have changed the variables or taken them away);
// one the tree cannot give is read the evaluator's way. The slots are
// bound again before the call too, as var arguments go back through
// them.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::ReadArgsInOrder(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant* Vals) -> void {
  OwnValues(C, S);
  Integer Pure = 0;
  for (size_t I = 0; I < C.Args.size(); ++I) {
    Variant& V = Vals[I];
    const TExpr& A = *C.Args[I];
    if (!C.ArgPure[I]) {
      if (C.EarlyPlaces && C.Places) [[unlikely]]
        MarkEarly(R, C, S, I);
      if (I < 32 && (C.ReadPlaces & (1u << I))) [[unlikely]] {
        ReadPlace(F, R, C, S, I, V);
        continue;
      }
      if (A.Kind == TExpr::ekCall) Call(F, R, static_cast<const TCall&>(A), S, V);
      else Value(F, R, A, S, V);
      continue;
    }
    const Integer At = C.ValueBase + Pure++;
    if (S.Reading) {
      TokenArg(F, R, C, C.ArgFirst[I], V);
      continue;
    }
    if (!S.CA.Late[size_t(At)]) {
      V = std::move(S.P.Values[size_t(At)]);
      continue;
    }
    CheckUnits(F, R);
    bool Done = false;
    try {
      Done = PureValue(R, A, V);
    } catch (...) {
    }
    if (!Done) TokenArg(F, R, C, C.ArgFirst[I], V);
  }
  CheckUnits(F, R);
}

// o.f(...): the object, then the arguments in order, then the member
// asked of the object's adapters, as the evaluator reads it.
auto TKxInterpreterFunction::TCompiled::TCallAssign::MemberCall(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out) -> void {
  if (C.DefaultIndex) [[unlikely]]
    return DefaultElement(F, R, C, S, Out);
  if (!C.ClassName.empty()) [[unlikely]]
    return ClassCall(F, R, C, S, Out);
  if (C.Base || C.ElemBase) [[unlikely]]
    return ChainCall(F, R, C, S, Out);
  TObject* const Obj = ObjectOf(F, R, C);
  if (C.Indexed && Obj) [[unlikely]]
    return IndexedMember(F, R, C, S, Obj, Out);
  if (!Obj) {
    // The whole designator, o.f(...), the evaluator's way; what it ran
    // may have changed any local.
    return WholeDesignator(F, R, C, S, Out);
  }
  if (C.Args.empty()) {
    bool Getter = false;
    if (KnownMember(F, R, C, S, Obj, nullptr, Out, &Getter)) {
      if (Getter) ForgetFreed(F, R, C, Obj);
      return;
    }
  }
  TArgsBlock Block(F);
  TKxInterpreterArgs* const Args = Block.Args;
  // (A name a form answers ahead may be a method that frees the object.)
  if (C.AllPure && !R.Ahead) ReadArgs(F, R, C, S, Args->Values.data());
  else ReadMemberArgs(F, R, C, S, Args->Values.data(), Obj);
  if (!KnownMember(F, R, C, S, Obj, Args, Out)) CallAfterArgs(F, R, C, S, TTarget(), Args, Out, Obj);
  ForgetFreed(F, R, C, Obj);
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::ForgetFreed(TFn& F, TRun& R, const TCall& C, TObject* Obj) -> void {
  if (F.FFreedObject == Obj && C.ObjSlot >= 0) {
    TKxInterpreterVar* V = C.ObjSlot < R.B->VarCount
                               ? R.Slots[C.ObjSlot]
                               : F.FindScriptVar(R.B->UnitNames[size_t(C.ObjSlot - R.B->VarCount)]);
    if (V && V->Value.Data().VType == varObject() && V->Value.Data().VPointer == Obj)
      V->Value = Null();
  }
}

// The arguments of a member of the live object Obj, read after it: a
// call among them that freed the object ends the read with error 112,
// as the evaluator ends it.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::ReadMemberArgs(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant* Values, TObject* Obj) -> void {
  // The object's slot and generation, from the name that holds it (as
  // ObjectOf found it) or else the object itself.
  TVarData Held;
  if (C.ObjSlot >= 0 && R.Slots[C.ObjSlot]) Held = R.Slots[C.ObjSlot]->Value.Data();
  else Held = O2V(Obj).Data();
  ReadArgs(F, R, C, S, Values);
  if (!KxObjectLive(Held)) [[unlikely]] {
    Sync(F, R, C.AfterTok);
    KxObjectSlotFreed(Held);
  }
}

// o.f.g(...): the value of o.f, checked as the evaluator checks a value
// before a '.', then the arguments and the member asked of that value.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::ChainCall(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out) -> void {
  // The value the member belongs to stays while the member is read.
  Variant Owner;
  if (C.ElemBase) {
    // An element its node cannot find (an index outside the array, a
    // local holding no array): the whole designator the evaluator's way.
    if (!C.ElemBase->Eval(R, Owner)) {
      TAtCall At(F, C);
      ReadOperand(F, R, C.ElemBase->Tok, Out, false);
      ++S.CallsDone;
      S.Reading = true;
      return;
    }
  } else {
    Call(F, R, static_cast<const TCall&>(*C.Base), S, Owner);
  }
  if (S.ChainRead) [[unlikely]] {
    Out = std::move(Owner);
    if (C.ChainTop == &C) S.ChainRead = false;
    return;
  }
  const TVarData& D = Owner.Data();
  const Word T = D.VType;
  void* const P = D.VPointer;
  if (!(T == varObject() || T == varClass() || T == varRecord() || T == varDispatch ||
        T == varUnknown) ||
      (T == varObject() && KxIsClassAsObject(P))) {
    Sync(F, R, C.IdentTok);
    // A statement's designator is read into the last value, which keeps
    // the value that has no members.
    if (C.ErrorsThrough()) F.FValue = Owner;
    KxInterpreterError(109, F.PosBeg());
  }
  // Past that check the designator's reading takes the value out of the
  // last value again (a chain that begins with a call's value leaves it
  // there until now, see Exec).
  if (C.ErrorsThrough() && F.FValue.Data().VType != varEmpty) VarClear(F.FValue);
  if (T == varObject() && !KxObjectLive(D)) [[unlikely]] {
    Sync(F, R, C.IdentTok);
    KxObjectSlotFreed(D);
  }
  auto* const Obj = static_cast<TObject*>(P);
  bool Getter = false;
  if (T == varObject() && Obj && C.Args.empty() && !C.Indexed &&
      KnownMember(F, R, C, S, Obj, nullptr, Out, &Getter))
    return;
  TArgsBlock Block(F);
  TKxInterpreterArgs* const Args = Block.Args;
  ReadArgs(F, R, C, S, Args->Values.data());
  if (T == varObject() && (!C.AllPure || R.Ahead) && !KxObjectLive(D)) [[unlikely]] {
    Sync(F, R, C.AfterTok);
    KxObjectSlotFreed(D);
  }
  // An indexed link (TStringList(o).Strings[i]): the member asked with the
  // index, and, when the answer was not the element itself, its element,
  // as IndexedMember reads one of the object a local holds.
  if (C.Indexed) [[unlikely]] {
    // A statement's designator takes its indexes' values out of the last
    // value before the member is asked, as the designator reader does.
    if (C.ErrorsThrough() && F.FValue.Data().VType != varEmpty) VarClear(F.FValue);
    Args->Indexed = true;
    Args->IndexHandled = false;
    CallAfterArgs(F, R, C, S, TTarget(), Args, Out, Obj, T);
    if (Args->IndexHandled) return;
    Variant Element;
    if (!F.GetElement(Out, Element, *Args)) KxInterpreterError(176, R.B->T[size_t(C.IdentTok)].Start);
    Out = std::move(Element);
    return;
  }
  if (T == varObject() && Obj && KnownMember(F, R, C, S, Obj, Args, Out)) return;
  CallAfterArgs(F, R, C, S, TTarget(), Args, Out, Obj, T);
}

// o.f[i] on the object o holds: the index read, the member asked with
// it, and, when the answer was not the element itself, its element.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::IndexedMember(TFn& F, TRun& R, const TCall& C, TRunState& S, TObject* Obj, Variant& Out) -> void {
  TArgsBlock Block(F);
  TKxInterpreterArgs* const Args = Block.Args;
  // (A name a form answers ahead may be a method that frees the object.)
  if (C.AllPure && !R.Ahead) ReadArgs(F, R, C, S, Args->Values.data());
  else ReadMemberArgs(F, R, C, S, Args->Values.data(), Obj);
  Args->Indexed = true;
  Args->IndexHandled = false;
  CallAfterArgs(F, R, C, S, TTarget(), Args, Out, Obj);
  if (Args->IndexHandled) return;
  Variant Element;
  if (!F.GetElement(Out, Element, *Args)) KxInterpreterError(176, R.B->T[size_t(C.IdentTok)].Start);
  Out = std::move(Element);
}

// o[i] on what the local or unit-level name o holds: the indexes read,
// then the name's value as the evaluator reads it after them, and its
// element asked with them (an object's default indexed property; error
// 176 for a class without one). A name that holds no live object when
// the designator is reached (a call earlier in the statement changed it
// or freed its object) is read whole the evaluator's way.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::DefaultElement(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out) -> void {
  if (C.ObjSlot >= R.B->VarCount) CheckUnits(F, R);
  const TKxInterpreterVar* V = R.Slots[C.ObjSlot];
  if (!V || V->Value.Data().VType != varObject() || !KxObjectLive(V->Value.Data()) ||
      KxIsClassAsObject(V->Value.Data().VPointer))
    return WholeDesignator(F, R, C, S, Out);
  // Indexes worked out before the statement's calls run nothing on
  // their way; others (calls, or read from the tokens) may.
  const bool Quiet = C.AllPure && !S.Reading;
  const TVarData Before = V->Value.Data();
  TArgsBlock Block(F);
  TKxInterpreterArgs* const Args = Block.Args;
  ReadArgs(F, R, C, S, Args->Values.data());
  ++S.CallsDone;
  const Integer IdentPos = R.B->T[size_t(C.IdentTok)].Start;
  Sync(F, R, C.AfterTok);
  TAtCall At(F, C);
  Args->Count = Integer(C.Args.size());
  for (size_t I = 0; I < C.Args.size(); ++I) Args->Names[I] = C.Names[I];
  Args->Obj = nullptr;
  Args->ObjTyp = 0;
  Args->Indexed = true;
  Args->IndexHandled = false;
  Args->HasVarArgs = false;
  Args->ResultForced = !C.InArgs && !C.InCondition;
  Args->ResultUsed = C.InCondition ? C.UsedAfter : true;
  F.FCurrArgs = Args;
  Variant Held;
  V = R.Slots[C.ObjSlot];
  if (Out.Data().VType != varEmpty) VarClear(Out);
  try {
    if (Quiet && V && V->Value.Data().VType == Before.VType &&
        V->Value.Data().VPointer == Before.VPointer) {
      // Nothing ran since the name was read.
      Held = V->Value;
    } else if (!F.GetValue(C.Name, Held, *Args)) {
      // Otherwise the name is read as the evaluator reads it after the indexes.
      KxInterpreterErrorN(104, IdentPos, C.Name);
    }
    if (ReadNeedsCompletion(Held, *Args)) F.CompleteRead(IdentPos, Held, *Args);
    if (!F.GetElement(Held, Out, *Args)) KxInterpreterError(176, IdentPos);
  } catch (EVariantError&) {
    KxExpressionConversionError(F.PosBeg());
  }
}

// C.f(...) on the class a plain name means: the class, then the
// arguments in order, then the member asked of the class's adapter
// entries, as the evaluator reads it.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::ClassCall(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out) -> void {
  const TClass K = ClassIn(F, R, C);
  // An indexed member (C.f[i]) is read the evaluator's way too.
  if (!K || C.Indexed) {
    return WholeDesignator(F, R, C, S, Out);
  }
  TArgsBlock Block(F);
  TKxInterpreterArgs* const Args = Block.Args;
  ReadArgs(F, R, C, S, Args->Values.data());
  void* const Cls = const_cast<TClassRec*>(K);
  if (!KnownClassMember(F, R, C, S, K, Args, Out))
    CallAfterArgs(F, R, C, S, TTarget(), Args, Out, static_cast<TObject*>(Cls), varClass());
}

// The getter M called on Obj (an object or a class) with Args, as
// GetValue calls it; the stream already stands after the member.
auto TKxInterpreterFunction::TCompiled::TCallAssign::KnownStore(TFn& F, TKxSetterSite& W, TObject* Obj, const String& Name, TKxInterpreterArgs& A) -> bool {
  if (W.Owner != F.FSerial) {
    W.Owner = F.FSerial;
    W.OwnerPlain = OwnUnitLookups(F);
  }
  if (!W.OwnerPlain) return false;
  TKxInterpreterMethod* const M = W.Find(F.FAdapter, F.FSharedAdapter, Obj->ClassType(), Name);
  if (!M) return false;
  // As the adapter calls the entry: the block names the member, its
  // parameter types are the entry's, and no value goes back anywhere.
  A.Identifier = Name;
  A.Types = M->ParamTypes;
  A.HasVarArgs = false;
  try {
    M->SetFunc(F.FValue, A);
  } catch (EKxInterpreterError& E) {
    // Placed as the interpreter's SetValue places it.
    if (!E.FPosAdded) E.ErrPos = F.PosBeg();
    throw;
  }
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::CallGetter(TFn& F, const TCall& C, TKxInterpreterMethod* M, void* Obj, Word ObjTyp, TKxInterpreterArgs* Args, Variant& Out) -> void {
  Args->Count = Integer(C.Args.size());
  Args->Identifier = C.Name;
  Args->Obj = Obj;
  Args->ObjTyp = ObjTyp;
  Args->Types = M->ParamTypes;
  Args->HasVarArgs = false;
  Args->ResultForced = !C.InArgs && !C.Statement && !C.InCondition;
  Args->ResultUsed = C.InCondition ? C.UsedAfter : !C.Statement;
  F.FCurrArgs = Args;
  F.FFreedObject = nullptr;
  M->Func(Out, *Args);
}

// The getter entry that answered C.f(...) for that class before, called
// as GetValue calls it; false, with nothing run, when the site knows none.
[[gnu::noinline, gnu::cold]] auto TKxInterpreterFunction::TCompiled::TCallAssign::KnownClassMember(TFn& F, TRun& R, const TCall& C, TRunState& S, TClass K, TKxInterpreterArgs* Args, Variant& Out) -> bool {
  TKxMemberSite& W = C.Site;
  if (!PlainOwner(F, W)) return false;
  const Integer Count = Integer(C.Args.size());
  if (W.Find(F.FAdapter, F.FSharedAdapter, K, C.Name, Count, true) != TKxMemberSite::mkGetter)
    return false;
  ++S.CallsDone;
  // A constructor that reads nothing of the interpreter (Exception.Create)
  // runs without the stream put on the call (see KnownMember).
  const bool Blind = KxInterpreter_SysUtils::ReadsNoStream(W.Getter->Func);
  if (!Blind) Sync(F, R, C.AfterTok);
  TAtCall At(F, C);
  if (Out.Data().VType != varEmpty) VarClear(Out);
  try {
    CallGetter(F, C, W.Getter, const_cast<TClassRec*>(K), varClass(), Args, Out);
  } catch (Exception& E) {
    if (Blind) Sync(F, R, C.AfterTok);
    MemberFailed(F, C, E);
  }
  if (ReadNeedsCompletion(Out, *Args)) {
    if (Blind) Sync(F, R, C.AfterTok);
    F.CompleteRead(R.B->T[size_t(C.IdentTok)].Start, Out, *Args);
  }
  return true;
}

// o.f(...) of an object whose class met the call site before: the
// published property or the adapter entry that answered then, read or
// called as GetValue would call it, without looking the name up. Args
// holds the arguments (null: none, and a published property alone is
// read here). False, with nothing run, when the site knows no answer.
auto TKxInterpreterFunction::TCompiled::TCallAssign::KnownMember(TFn& F, TRun& R, const TCall& C, TRunState& S, TObject* Obj, TKxInterpreterArgs* Args, Variant& Out, bool* BlockTaken) -> bool {
  TKxMemberSite& W = C.Site;
  if (!PlainOwner(F, W)) return false;
  const Integer Count = Integer(C.Args.size());
  const TKxMemberSite::TKind K = W.Find(F.FAdapter, F.FSharedAdapter, Obj->ClassType(), C.Name, Count);
  if (K == TKxMemberSite::mkNone) return false;
  if (K == TKxMemberSite::mkFree) [[unlikely]] {
    if (Args || !BlockTaken || C.InOrder) return false;
    *BlockTaken = true;
    return FreeKnown(F, R, C, S, Obj, Out);
  }
  // A getter without arguments gets the block the caller would have taken
  // for them (E.Message): taken as late, given back when the call is done.
  std::optional<TArgsBlock> Block;
  if (K == TKxMemberSite::mkGetter && !Args) {
    if (!BlockTaken) return false;
    // The library's Message getter, found for this class, reads the text
    // of an Exception and nothing else: read here without the block.
    if (KxInterpreter_SysUtils::ReadsMessage(W.Getter->Func)) {
      *BlockTaken = true;
      ++S.CallsDone;
      F.FFreedObject = nullptr;
      Out = static_cast<Exception*>(Obj)->Message();
      return true;
    }
    Block.emplace(F);
    Args = Block->Args;
    *BlockTaken = true;
  }
  ++S.CallsDone;
  // The stream stands after the member while host code runs, as for any
  // call. A getter that reads nothing of the interpreter (E.Message) runs
  // without it, so nothing counts as having read the stream; an error out
  // of it, or a value to complete, finds the stream there all the same.
  const bool Blind =
      K == TKxMemberSite::mkGetter && KxInterpreter_SysUtils::ReadsNoStream(W.Getter->Func);
  if (!Blind) Sync(F, R, C.AfterTok);
  TAtCall At(F, C);
  if (Out.Data().VType != varEmpty) VarClear(Out);
  try {
    if (K == TKxMemberSite::mkPublished)
      TKxInterpreterAdapter::ReadPublished(Obj, W.Prop, Out);
    else
      CallGetter(F, C, W.Getter, Obj, varObject(), Args, Out);
  } catch (Exception& E) {
    if (Blind) Sync(F, R, C.AfterTok);
    MemberFailed(F, C, E);
  }
  if (Args && ReadNeedsCompletion(Out, *Args)) {
    if (Blind) Sync(F, R, C.AfterTok);
    F.CompleteRead(R.B->T[size_t(C.IdentTok)].Start, Out, *Args);
  }
  return true;
}

// o.Free where the site found the adapter's own freeing to answer (see
// TKxMemberSite::mkFree): made as CallAfterArgs and the adapter's
// MemberRead make it, without the name asked through the lookups: in the
// call's block, the stream after the call, the object let go (later, when
// it is inside an event of its own) and noted as freed, the value Null.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::FreeKnown(TFn& F, TRun& R, const TCall& C, TRunState& S, TObject* Obj, Variant& Out) -> bool {
  OwnValues(C, S);
  TArgsBlock Block(F);
  TKxInterpreterArgs* const Args = Block.Args;
  Args->Count = 0;
  const Integer IdentPos = StartCall(F, R, C, S, *Args);
  TAtCall At(F, C);
  try {
    F.FCurrArgs = Args;
    if (Out.Data().VType != varEmpty) VarClear(Out);
    Args->Obj = Obj;
    Args->ObjTyp = varObject();
    F.FFreedObject = nullptr;
    try {
      const bool Later = KxFreeAfterEvent(Obj);
      F.NoteFreed(Obj);
      if (!Later) delete Obj;
    } catch (Exception& E) {
      F.UpdateExceptionPos(E, String());
      throw;
    }
    Args->Obj = nullptr;
    Out = Null();
    if (R.Ahead && ApplyAhead(F, R)) S.Reading = true;
  } catch (EVariantError&) {
    if (C.ErrorsThrough()) throw;
    KxExpressionConversionError(F.PosBeg());
  }
  if (ReadNeedsCompletion(Out, *Args)) CompleteCall(F, C, IdentPos, Out, *Args);
  return true;
}

// The call with more arguments than the light ways take.
auto TKxInterpreterFunction::TCompiled::TCallAssign::CallInBlock(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out) -> void {
  TArgsBlock Block(F);
  TKxInterpreterArgs* const Args = Block.Args;
  ReadArgs(F, R, C, S, Args->Values.data());
  TTarget T;
  if (!S.Reading) T = Answered(F, C, S);
  if (T.D && FastCall(F, R, C, T.D, Args->Values.data(), Integer(C.Args.size()), Out,
                      F.StatementsWatched())) {
    ++S.CallsDone;
    if (C.Callee.Refs) S.Reading = true;
    return;
  }
  CallAfterArgs(F, R, C, S, T, Args, Out);
}

// The call of T (nothing: the name is asked for) with its arguments in
// Args, the evaluator's way.
auto TKxInterpreterFunction::TCompiled::TCallAssign::CallAfterArgs(TFn& F, TRun& R, const TCall& C, TRunState& S, const TTarget& T, TKxInterpreterArgs* Args, Variant& Out, TObject* Obj, Word ObjTyp) -> void {
  const Integer Count = Integer(C.Args.size());
  for (Integer I = 0; I < Count; ++I) Args->Names[size_t(I)] = C.Names[size_t(I)];
  // A constant's name names no variable: a var parameter given one is
  // refused (where no routine was found, the name is asked for with its
  // arguments and any of them may be one).
  if (!T.D)
    for (Integer I = 0; I < Count; ++I)
      if ((!T.M || (T.M->ParamTypes[size_t(I)] & varByRef)) && F.NamesConstant(Args->Names[size_t(I)])) {
        Args->Names[size_t(I)].clear();
        // The arguments are the script's: CheckArgs refuses the constant.
        Args->FromScript = true;
      }
  if (C.Places | C.ReadPlaces) [[unlikely]]
    MarkPlaces(R, C, *Args, &S);
  Args->Count = Count;
  const Integer IdentPos = StartCall(F, R, C, S, *Args);
  const uint64_t Uses = F.FStreamUses;
  TAtCall At(F, C);
  try {
    F.FCurrArgs = Args;
    if (Out.Data().VType != varEmpty) VarClear(Out);
    // A call statement of a routine is read into the last value: what it
    // held before goes, also when the routine refuses its arguments.
    if (C.Statement && (T.D || T.M) && F.FValue.Data().VType != varEmpty) VarClear(F.FValue);
    // (A routine found again with no unit interpreter to run it is asked
    // for by its name.)
    if (T.D && S.P.U) {
      // The routine's name, for the errors CheckArgs raises.
      Args->Identifier = C.Name;
      S.P.A->CheckArgs(*Args, T.D->ParamCount, T.D->ParamTypes);
      S.P.U->ExecFunction(T.D);
      Out = F.FValue;
    } else if (T.M) {
      try {
        Args->Identifier = C.Name;
        T.MA->CheckAction(&F, *Args, T.M->Data);
        T.MA->CheckArgs(*Args, T.M->ParamCount, T.M->ParamTypes);
        if (T.M->Func) T.M->Func(Out, *Args);
      } catch (Exception& E) {
        F.UpdateExceptionPos(E, String());
        throw;
      }
    } else {
      // Arguments in brackets are a script's, as the evaluator's reading
      // marks them: a var parameter given no variable is refused.
      if (C.AfterTok > C.IdentTok + 1) Args->FromScript = true;
      if (Obj || ObjTyp) {
        Args->Obj = Obj;
        Args->ObjTyp = ObjTyp ? ObjTyp : varObject();
        F.FFreedObject = nullptr;
      } else {
        // A call statement is read into the last value, which lets go of
        // what it held before the name is asked for.
        if (C.Statement && F.FValue.Data().VType != varEmpty) VarClear(F.FValue);
      }
      if (!F.GetValue(C.Name, Out, *Args)) KxInterpreterErrorN(104, IdentPos, C.Name);
    }
    if (Args->HasVarArgs) S.Reading = true;
    // A component named like a local since: values read before are stale.
    if (R.Ahead && ApplyAhead(F, R)) S.Reading = true;
  } catch (EVariantError&) {
    // A call statement lets it through, as the statement does (see
    // FastCallBody).
    if (C.ErrorsThrough()) throw;
    KxExpressionConversionError(F.PosBeg());
  }
  // Var arguments go back to their names with the conversion errors of
  // an assignment, which an expression's reading turns into its own.
  if (T.M && Args->HasVarArgs && F.FStreamUses == Uses && StoreLibraryVarArgs(F, R, C, T, *Args))
    return;
  if (ReadNeedsCompletion(Out, *Args)) CompleteCall(F, C, IdentPos, Out, *Args);
}

// The var arguments of the library's Delete and Insert, each a lone local
// of the frame holding or typed for a string, stored in their slots as
// the assignment by their names would store them (nothing else ran since
// the call started: the names still mean the slots' variables). False,
// with nothing stored, for anything else.
auto TKxInterpreterFunction::TCompiled::TCallAssign::StoreLibraryVarArgs(TFn& F, TRun& R, const TCall& C, const TTarget& T, TKxInterpreterArgs& Args) -> bool {
  if (!T.M->Func || KxInterpreter_System::EditedArg(T.M->Func) < 0 || F.AheadMode() ||
      Args.Count != Integer(C.Args.size()))
    return false;
  for (Integer I = 0; I < Args.Count; ++I) {
    if (!(Args.Types[size_t(I)] & varByRef)) continue;
    const TExpr& A = *C.Args[size_t(I)];
    if (A.Kind != TExpr::ekLocal || (C.Places & (1u << I)) || Args.Names[size_t(I)].empty())
      return false;
    const Integer Slot = static_cast<const TLocal&>(A).Slot;
    if (size_t(Slot) >= R.B->SlotNames.size()) return false;
    const TKxInterpreterVar* V = R.Slots[Slot];
    const Word Base = V ? V->VTyp & varTypeMask : 0;
    if (!V || Args.Values[size_t(I)].Data().VType != varString ||
        !(Base == 0 || Base == varVariant || Base == varString) || KxIsCharName(V->Typ))
      return false;
  }
  const Integer Count = Args.Count;
  // The block holds no call target after, as the evaluator's completion
  // leaves it.
  Args.Obj = nullptr;
  Args.ObjTyp = 0;
  VarClear(Args.TargetValue);
  Args.Count = 0;
  for (Integer I = 0; I < Count; ++I)
    if (Args.Types[size_t(I)] & varByRef)
      R.Slots[static_cast<const TLocal&>(*C.Args[size_t(I)]).Slot]->Value = Args.Values[size_t(I)];
  Args.HasVarArgs = false;
  return true;
}

namespace {

// Tells once which of C's arguments are elements and which fields.
template <class TCall, class TElem, class TField>
[[gnu::always_inline]] inline void VarPlacesKinds(const TCall& C) {
  if (C.PlaceKindsKnown) [[likely]]
    return;
  for (size_t I = 0; I < C.Args.size() && I < 32; ++I) {
    if (dynamic_cast<const TElem*>(C.Args[I].get())) C.PlaceElements |= 1u << I;
    else if (dynamic_cast<const TField*>(C.Args[I].get())) C.PlaceFields |= 1u << I;
  }
  C.PlaceKindsKnown = true;
}

}  // namespace

// The index of an element given for a var parameter as an Integer, the
// way the evaluator's store reads it (AsInteger); false when the tree
// cannot work it out.
auto TKxInterpreterFunction::TCompiled::TCallAssign::IndexNow(TRun& R, const TExpr& Index, Integer& At) -> bool {
  if (SmallOf(Index, R, At) == skInt) return true;
  Variant I;
  if (!Index.Eval(R, I)) return false;
  At = I.AsInteger();
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::MarkEarly(TRun& R, const TCall& C, TRunState& S, size_t I) -> void {
  TRunState::TEarly* E = nullptr;
  for (TRunState::TEarly& X : S.Early)
    if (X.C == &C) E = &X;
  if (!E) E = &S.Early.emplace_back(TRunState::TEarly{&C, 0, {}});
  uint32_t Left = C.Places & ~E->Which & (I >= 32 ? ~0u : (1u << I) - 1);
  E->Which |= Left;
  MarkPlacesInParts(R, C, Left, E->Places);
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::ReadPlace(TFn& F, TRun& R, const TCall& C, TRunState& S, size_t I, Variant& Out) -> void {
  // As Value reads an operand the tree cannot give, a call having run before.
  if (!OnlyComputed(F, S)) {
    if (R.B->BuiltinsUsed) BindBuiltins(F, R);
    FieldsNow(F, R);
    UnitsAgain(F, R);
  }
  TKxInterpreterArgs::TVarPlace P;
  F.SetArgPlace(&P);
  try {
    ReadInRoom(F, R, C.ArgFirst[I], Out);
  } catch (...) {
    F.SetArgPlace(nullptr);
    throw;
  }
  F.SetArgPlace(nullptr);
  ++S.CallsDone;
  Rebind(F, R);
  TRunState::TEarly* E = nullptr;
  for (TRunState::TEarly& X : S.Early)
    if (X.C == &C) E = &X;
  if (!E) E = &S.Early.emplace_back(TRunState::TEarly{&C, 0, {}});
  E->Which |= 1u << I;
  // Only a designator that is the whole argument is a place (an element
  // of something a host indexes is none), as the evaluator finds.
  if (P.Index < 0 || P.EndPos != F.PosBeg()) return;
  P.Index = Integer(I);
  E->Places.push_back(std::move(P));
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::MarkSome(TRun& R, const TCall& C, uint32_t Which, TPlaces& Out) -> Integer {
  Out.Clear();
  VarPlacesKinds<TCall, TElem, TField>(C);
  for (size_t I = 0; I < C.Args.size(); ++I) {
    if (!(Which & (1u << I))) continue;
    const TExpr& A = *C.Args[I];
    bool Marked = false;
    if (C.PlaceElements & (1u << I)) {
      const auto& E = static_cast<const TElem&>(A);
      size_t Offset;
      TKxInterpreterVar* V = R.Slots[E.Slot];
      Integer At;
      TKxInterpreterArrayRec* Arr = ElementOf(R, V, E.ArrayType, *E.Index, Offset);
      // An index of another type (C['1'], C[1.0]) stands for the Integer
      // it converts to, as the evaluator's store converts it.
      if (!Arr && V && SmallOf(*E.Index, R, At) != skInt)
        if (TKxInterpreterArrayRec* A = ArrayRec(V->Value, E.ArrayType); A && A->DimCount == 1)
          if (IndexNow(R, *E.Index, At) && At >= A->LowBounds[0] && At <= A->HighBounds[0]) {
            Arr = A;
            Offset = size_t(At - A->LowBounds[0]);
          }
      if (Arr) {
        TPlace& P = Out.Add();
        P.Kind = TPlace::pkElement;
        P.Typ = V->Value.Data().VType;
        P.Arr = Arr;
        ++Arr->RefCount;
        P.At = Integer(Offset) + Arr->LowBounds[0];
        P.Index = Integer(I);
        Marked = true;
      } else if (V && (V->Value.Data().VType == varString || VarIsArray(V->Value)) &&
                 IndexNow(R, *E.Index, At)) {
        // A character, or an element of a platform array: it goes back
        // into the value the name holds then, stored by the name.
        TPlace& P = Out.Add();
        P.Kind = TPlace::pkChar;
        P.Name = &SlotName(R, E.Slot);
        P.Text = V->Value;
        P.At = At;
        P.Index = Integer(I);
        Marked = true;
      }
    } else if (const auto* E2 = C.PlaceFields & (1u << I) ? nullptr : dynamic_cast<const TElem2*>(&A)) {
      std::array<Integer, 2> At;
      if (TKxInterpreterArrayRec* Arr = Element2Of(R, E2->Slot, E2->ArrayType, *E2->Index1, *E2->Index2, At)) {
        TPlace& P = Out.Add();
        P.Kind = TPlace::pkElement;
        P.Typ = R.Slots[E2->Slot]->Value.Data().VType;
        P.Arr = Arr;
        ++Arr->RefCount;
        P.At = At[0];
        P.Two = true;
        P.At2 = At[1];
        P.Index = Integer(I);
        Marked = true;
      }
    } else if (C.PlaceFields & (1u << I)) {
      const auto& Fd = static_cast<const TField&>(A);
      if (const Variant* Rec = Fd.Ref.Record(R)) {
        TPlace& P = Out.Add();
        P.Kind = TPlace::pkField;
        P.Typ = Rec->Data().VType;
        P.Rec = static_cast<TKxInterpreterRecHolder*>(Rec->Data().VPointer);
        if (P.Rec) P.Rec->AddRef();
        P.Ref = &Fd.Ref;
        P.Name = &Fd.Ref.Name;
        P.Index = Integer(I);
        Marked = true;
      }
    }
    if (!Marked) return Integer(I);
  }
  Out.Which = Which;
  return -1;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::PlaceInteger(const TPlace& P, Variant& Out) -> bool {
  TVarData& D = Out.Data();
  if (P.Two) return false;
  if (P.Kind == TPlace::pkElement) {
    const TKxInterpreterArrayRec* A = P.Arr;
    const size_t Offset = size_t(P.At - A->LowBounds[0]);
    if (A->ElemType == varInteger && A->ElemSize == Integer(sizeof(Integer))) {
      std::memcpy(&D.VInteger, A->Raw.data() + Offset * sizeof(Integer), sizeof(Integer));
      D.VType = varInteger;
      return true;
    }
    if (Offset < A->Vars.size() && A->Vars[Offset].Data().VType == varInteger) {
      D.VInteger = A->Vars[Offset].Data().VInteger;
      D.VType = varInteger;
      return true;
    }
    return false;
  }
  if (P.Kind != TPlace::pkField) return false;
  const TKxInterpreterRecField* Fd = PlaceField(P);
  if (!Fd) return false;
  if (const Variant* X = TFieldRef::VariantAt(*Fd, P.Rec->Data)) {
    if (X->Data().VType != varInteger) return false;
    D.VInteger = X->Data().VInteger;
    D.VType = varInteger;
    return true;
  }
  if (Fd->Typ != varInteger) return false;
  std::memcpy(&D.VInteger, static_cast<const char*>(P.Rec->Data) + Fd->Offset, sizeof(Integer));
  D.VType = varInteger;
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::PlacedValues(TRun& R, const TCall& C, Integer Count, uint32_t Which, Variant* Vals, TPlaces& Places) -> bool {
  try {
    if (MarkSome(R, C, Which, Places) >= 0) return false;
    for (Integer I = 0; I < Count; ++I) {
      if (Which & (1u << I))
        if (const TPlace* P = Places.Of(I); P && PlaceInteger(*P, Vals[I])) continue;
      if (!FreeArgValue(R, *C.Args[size_t(I)], Vals[I])) return false;
    }
  } catch (...) {
    return false;
  }
  return true;
}

// The assignment a routine's tree ends with at its top level, which every
// run makes last; null when it ends otherwise.
auto TKxInterpreterFunction::TCompiled::TCallAssign::PureLastAssign(const TKxPureRoutine& R) -> const TKxPureStmt* {
  return R.LastAssign;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::ProcedureLeft(TVarData& V, const TKxInterpreterFunctionDesc* D, const TBody& B, const TKxPureRoutine& R, const Integer* Frame) -> void {
  const TKxPureStmt* Last = PureLastAssign(R);
  if (!Last) return;
  const Integer S = Last->Slot;
  if (Last->Kind == TKxPureStmt::kAssignUnit) {
    // A unit-level variable's, of the type it holds (see TPure::Units).
    const TPure& P = *B.Pure;
    if (size_t(S) < P.Units.size()) PutNumber(V, P.UnitTypes[size_t(S)], P.UnitVals[S]);
    return;
  }
  if (S < D->ParamCount)
    PutNumber(V, Word(D->ParamTypes[size_t(S)] & ~varByRef), Frame[S]);
  else if (size_t(S) < B.Decls.size())
    PutNumber(V, Word(B.Decls[size_t(S)].VTyp & varTypeMask), Frame[S]);
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::PureLeave(TFn& F, TKxInterpreterFunctionDesc* D, const TBody& B, const TKxPureRoutine& R, const Integer* Frame, Variant& Out) -> void {
  // As the compiled call leaves the interpreter: no exit pending, the last
  // value a function's result, or the value a procedure's last assignment
  // stored (its variable's type: a parameter's or a local's), which no
  // call's leaving replaces.
  F.FExit = false;
  if (!B.Pure->Units.empty()) PureUnitsBack(B);
  // (The procedure's value is worked out apart: V, whose address goes
  // nowhere, stays in registers and is stored in one piece.)
  TVarData V;
  if (R.ResultSlot >= 0) {
    PutNumber(V, Word(D->ResTyp), Frame[R.ResultSlot]);
  } else {
    TVarData Left;
    ProcedureLeft(Left, D, B, R, Frame);
    V = Left;
  }
  // Plain numbers hold nothing to free: set bit for bit.
  if ((F.FValue.Data().VType | Out.Data().VType) <= varDate) {
    F.FValue.Data() = V;
    Out.Data() = V;
  } else {
    VarClear(F.FValue);
    F.FValue.Data() = V;
    Out = F.FValue;
  }
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::RunPurePlaced(TFn& F, TRun& R, const TCall& C, TKxInterpreterFunctionDesc* D, Integer Count, Variant& Out) -> bool {
  TCall::TCallee& K = C.Callee;
  // What the light call checks before it runs the tree (see FastCallBody);
  // a call the interpreter answers ahead stores its places the
  // evaluator's way (see StorePlaces).
  if (Count > KxPureMaxSlots || D->ParamCount != Count || F.FParsed || F.FBreak || F.FContinue ||
      F.FStateTop >= KxStackSize - 1 || (F.FAheadMode < 0 ? F.AheadMode() : F.FAheadMode > 0))
    return false;
  TBody* const B = ReadyNow(F, K, D);
  // (What the body was found for tells the var parameters.)
  const uint32_t Refs = K.Refs;
  if (!B || B->PureOff || (C.Places & Refs) != Refs) return false;
  VarPlacesKinds<TCall, TElem, TField>(C);
  Integer Frame[KxPureMaxSlots];
  // Where each var parameter's value stands: a Variant holding a number of
  // the parameter's type, or an Integer stored as such.
  void* Where[KxPureMaxSlots];
  uint32_t InVariant = 0;
  try {
    for (Integer I = 0; I < Count; ++I) {
      const uint32_t Bit = 1u << I;
      const Word T = Word(D->ParamTypes[size_t(I)] & ~varByRef);
      const TExpr& A = *C.Args[size_t(I)];
      if (!(Refs & Bit)) {
        // A value of the parameter's own type, as the light call binds it.
        Variant V;
        if (!FreeArgValue(R, A, V) || V.Data().VType != T || !PlainScalar(T)) return false;
        Frame[I] = TPureMaker::NumberOf(V);
        continue;
      }
      if ((T != varInteger && T != varBoolean) || !C.ArgPure[size_t(I)]) return false;
      Variant* X = nullptr;
      Integer* N = nullptr;
      if (C.PlaceElements & Bit) {
        const auto& E = static_cast<const TElem&>(A);
        TKxInterpreterVar* V = R.Slots[E.Slot];
        size_t Offset;
        TKxInterpreterArrayRec* Arr = V && V->Value.Data().VType == varArray()
                                          ? ElementOf(R, V, E.ArrayType, *E.Index, Offset)
                                          : nullptr;
        if (!Arr) return false;
        const Word ET = Arr->ElemType;
        if (ET == varInteger && Arr->ElemSize == Integer(sizeof(Integer))) {
          N = reinterpret_cast<Integer*>(Arr->Raw.data() + Offset * sizeof(Integer));
        } else if ((ET == 0 || ET == varVariant || ET == varBoolean) && Offset < Arr->Vars.size()) {
          // (An element of a Boolean array is held as a Variant too.)
          X = &Arr->Vars[Offset];
        } else {
          return false;
        }
      } else if (C.PlaceFields & Bit) {
        void* Data;
        const TKxInterpreterRecField* Fd = static_cast<const TField&>(A).Ref.Locate(R, Data);
        if (!Fd) return false;
        X = TFieldRef::VariantAt(*Fd, Data);
        if (!X && Fd->Typ == varInteger)
          N = reinterpret_cast<Integer*>(static_cast<char*>(Data) + Fd->Offset);
        // The routine gives back a value of the type it was given: the field
        // takes it as it stands when it takes the value it holds.
        if (X && !FieldTakesAsIs(*Fd, *X)) return false;
      }
      if (X) {
        if (X->Data().VType != T) return false;
        Frame[I] = TPureMaker::NumberOf(*X);
        Where[I] = X;
        InVariant |= Bit;
      } else if (N && T == varInteger) {
        std::memcpy(&Frame[I], N, sizeof(Integer));
        Where[I] = N;
      } else {
        return false;
      }
    }
  } catch (...) {
    // The marked way reads the arguments again and meets what failed here.
    return false;
  }
  // Two parameters given one element or one field run compiled: each
  // write is seen by the other.
  for (Integer I = 0; I < Count; ++I)
    for (Integer J = I + 1; J < Count; ++J)
      if ((Refs & (1u << I)) && (Refs & (1u << J)) && Where[I] == Where[J]) return false;
  TKxPureDepth At;
  const TKxPureRoutine* PR = PureFor(F, C, D, *B, At);
  // A run that stops is counted (see PureRan) when the marked way runs it
  // again.
  if (!PR || !KxPureRun(*PR, Frame, At)) return false;
  PureLeave(F, D, *B, *PR, Frame, Out);
  // In order: of two parameters given the same place, the later one's
  // value stays.
  for (Integer I = 0; I < Count; ++I) {
    const uint32_t Bit = 1u << I;
    if (!(Refs & Bit)) continue;
    if (InVariant & Bit)
      PutNumber(static_cast<Variant*>(Where[I])->Data(), Word(D->ParamTypes[size_t(I)] & ~varByRef),
                Frame[I]);
    else
      std::memcpy(Where[I], &Frame[I], sizeof(Integer));
  }
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::SamePlace(const TPlace& A, const TPlace& B) -> bool {
  if (A.Kind != B.Kind) return false;
  switch (A.Kind) {
    case TPlace::pkElement:
      return A.Arr == B.Arr && A.At == B.At && A.Two == B.Two && (!A.Two || A.At2 == B.At2);
    case TPlace::pkField:
      return A.Rec == B.Rec && A.Name && B.Name && Cmp(*A.Name, *B.Name);
    case TPlace::pkChar:
      return false;
  }
  return false;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::TPlaces::Clear() -> void {
  for (Integer I = 0; I < N; ++I) {
    TPlace& P = Items()[I];
    if (P.Arr && --P.Arr->RefCount == 0) delete P.Arr;
    if (P.Rec) P.Rec->Release();
    // Only a character's place holds a value.
    if (P.Kind == TPlace::pkChar) P.~TPlace();
  }
  N = 0;
  Which = 0;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::TPlaces::ToArgs(std::vector<TKxInterpreterArgs::TVarPlace>& Out) const -> void {
  for (Integer I = 0; I < N; ++I) {
    const TPlace& P = Items()[I];
    TKxInterpreterArgs::TVarPlace Q;
    Q.Index = P.Index;
    switch (P.Kind) {
      case TPlace::pkElement:
        Q.Container.Data().VType = P.Typ;
        Q.Container.Data().VPointer = P.Arr;
        ++P.Arr->RefCount;
        Q.Indexes.push_back(Variant(P.At));
        if (P.Two) Q.Indexes.push_back(Variant(P.At2));
        break;
      case TPlace::pkChar:
        Q.Identifier = *P.Name;
        Q.Container = P.Text;
        Q.Indexes.push_back(Variant(P.At));
        break;
      case TPlace::pkField:
        Q.Identifier = *P.Name;
        Q.Owner.Data().VType = P.Typ;
        Q.Owner.Data().VPointer = P.Rec;
        if (P.Rec) P.Rec->AddRef();
        Q.Obj = P.Rec;
        Q.ObjTyp = P.Typ;
        break;
    }
    Out.push_back(std::move(Q));
  }
}

// The field of a marked place now, as the record's type finds its name.
auto TKxInterpreterFunction::TCompiled::TCallAssign::PlaceField(const TPlace& P) -> const TKxInterpreterRecField* {
  const TKxInterpreterRecHolder* H = P.Rec;
  if (!H || !H->RecordDesc) return nullptr;
  if (P.Field && P.Desc == H->RecordDesc) return P.Field;
  P.Field = TFieldRef::FindIn(H->RecordDesc, *P.Name, P.Ref->Desc, P.Ref->At);
  P.Desc = H->RecordDesc;
  return P.Field;
}

// The var parameters' values stored in place, in order, where every
// one goes to a lone local or a place as it stands (see StoresAsIs):
// what the evaluator's writing would do there. False, with nothing
// stored, when one needs the evaluator's writing.
auto TKxInterpreterFunction::TCompiled::TCallAssign::StorePlaces(TFn& F, TRun& R, const TCall& C, uint32_t Refs, Integer Count, Variant* Back, TPlaces& Places) -> bool {
  if (F.AheadMode()) return false;
  std::array<const TKxInterpreterRecField*, MaxPlaces> Fields{};
  for (Integer I = 0; I < Count; ++I) {
    if (!(Refs & (1u << I))) continue;
    const TPlace* P = Places.Of(I);
    if (!P) {
      const auto& L = static_cast<const TLocal&>(*C.Args[size_t(I)]);
      const TKxInterpreterVar* V = R.Slots[L.Slot];
      if (!V || !StoresAsIs(Back[I], V->VTyp & varTypeMask)) return false;
    } else if (P->Kind == TPlace::pkField) {
      const TKxInterpreterRecField* Fd = PlaceField(*P);
      if (!Fd || !FieldTakesAsIs(*Fd, Back[I])) return false;
      Fields[size_t(P - &Places[0])] = Fd;
    } else if (P->Kind == TPlace::pkChar) {
      // A character goes back in its string, by the string's name.
      return false;
    } else {
      const TKxInterpreterArrayRec* A = P->Arr;
      // The routine may have resized the array since.
      if (P->Typ != varArray() || A->DimCount != 1 || P->At < A->LowBounds[0] ||
          P->At > A->HighBounds[0] || !StoresAsIs(Back[I], A->ElemType))
        return false;
    }
  }
  for (Integer I = 0; I < Count; ++I) {
    if (!(Refs & (1u << I))) continue;
    const TPlace* P = Places.Of(I);
    if (!P) {
      R.Slots[static_cast<const TLocal&>(*C.Args[size_t(I)]).Slot]->Value = std::move(Back[I]);
    } else if (P->Kind == TPlace::pkField) {
      PutField(*Fields[size_t(P - &Places[0])], P->Rec->Data, Back[I]);
    } else {
      KxInterpreterArraySet(P->Arr, &P->At, 1, Back[I]);
    }
  }
  return true;
}

// The parameters and Result as InFunction declares them.
// (A frame still bound to D takes BindClean.)
[[gnu::cold]] auto TKxInterpreterFunction::TCompiled::TCallAssign::Bind(TFn& F, const TKxInterpreterFunctionDesc* D, TCall::TCallee& K, TFrame* Fr, Variant* Vals, const TBody& B) -> void {
  static const String ResultName = "Result";
  const Integer Count = D->ParamCount;
  const bool HasResult = D->ResTyp != 0;
  TKxInterpreterVarList& Vars = Fr->Vars;
  if (Vars.Count() != B.VarCount) {
    Vars.Clear();
    for (Integer I = 0; I < Count; ++I) {
      const Word T = D->ParamTypes[size_t(I)];
      Vars.AddVar(F.FCurUnitName, D->ParamNames[size_t(I)], D->ParamTypeNames[size_t(I)], T,
                  KxParamValue(T, D->ParamTypeNames[size_t(I)], Vals[I]), nullptr);
    }
    if (HasResult) {
      Variant R;
      InitResult(D, K, R);
      Vars.AddVar(F.FCurUnitName, ResultName, D->ResTypName, D->ResTyp, R, D->ResDataType);
    }
    for (Integer I = Count + HasResult; I < B.VarCount; ++I) {
      const TBody::TDecl& L = B.Decls[size_t(I)];
      Vars.AddVar(F.FCurUnitName, B.SlotNames[size_t(I)], L.Typ, L.VTyp, L.Init, nullptr);
    }
    return;
  }
  TKxInterpreterVar* const* Items = Vars.Items();
  for (Integer I = 0; I < Count; ++I) {
    const Word T = D->ParamTypes[size_t(I)];
    TKxInterpreterVar* V = Items[I];
    SetVar(V, F.FCurUnitName, D->ParamNames[size_t(I)], D->ParamTypeNames[size_t(I)], T);
    Variant& A = Vals[I];
    if (A.Data().VType == T && !KxIsCharName(D->ParamTypeNames[size_t(I)])) V->Value = std::move(A);
    else V->Value = KxParamValue(T, D->ParamTypeNames[size_t(I)], A);
  }
  for (Integer I = Count + HasResult; I < B.VarCount; ++I) {
    const TBody::TDecl& L = B.Decls[size_t(I)];
    TKxInterpreterVar* V = Items[I];
    SetVar(V, F.FCurUnitName, B.SlotNames[size_t(I)], L.Typ, L.VTyp);
    V->Value = L.Init;
  }
  if (!HasResult) return;
  TKxInterpreterVar* V = Items[Count];
  SetVar(V, F.FCurUnitName, ResultName, D->ResTypName, D->ResTyp);
  InitResult(D, K, V->Value);
}

// The value of a condition, read as Expression2 reads it; false, with
// nothing run, when the checks send it the token-reading way.
auto TKxInterpreterFunction::TCompiled::TCallAssign::FindLone() const -> void {
  LoneArgs = -1;
  if (Members || Index.Fast || MemberTarget || OrderedCalls || Calls.size() != 1 ||
      Root->Kind != TExpr::ekCall)
    return;
  const auto& C = static_cast<const TCall&>(*Root);
  if (C.Member() || !C.AllPure || C.Args.size() > 3) return;
  LoneArgs = int8_t(C.Args.size());
}

template <size_t N>
auto TKxInterpreterFunction::TCompiled::TCallAssign::LoneValue(TFn& F, TRun& R, Variant& X) const -> bool {
  if (!DirectReady(F, R)) return false;
  const TCall& C = static_cast<const TCall&>(*Root);
  TKxInterpreterFunctionDesc* const D = Resolved.Targets[size_t(C.Index)].D;
  // Elements and fields given for var parameters have their places marked
  // the general way.
  if (!Standing(C, D, true) || (C.Places & C.Callee.Refs)) return false;
  // A routine that only computes runs on its tree straight from the
  // arguments' numbers: nothing else runs, nothing reads the stream.
  if (LeanPureFits(R, C, D) && LeanPureFree<N>(F, R, C, D, X)) {
    if (NotEmpty && X.Data().VType == varEmpty) {
      Sync(F, R, End);
      F.ErrorExpected(RsEInterpreter301);
    }
    R.Lazy = End;
    return true;
  }
  TArgValues<N> Vals;
  if (!PureValues<N>(R, C, Vals)) return false;
  const uint64_t Uses = F.FStreamUses;
  // Read as Expression2 reads it: no assignment inside.
  const bool Allow = F.FAllowAssignment;
  F.FAllowAssignment = false;
  bool Ran;
  try {
    Ran = FastCallN<N>(F, R, C, D, Vals, X, R.Hooked);
  } catch (...) {
    F.FAllowAssignment = Allow;
    throw;
  }
  F.FAllowAssignment = Allow;
  if (!Ran) return false;
  if (NotEmpty && X.Data().VType == varEmpty) {
    Sync(F, R, End);
    F.ErrorExpected(RsEInterpreter301);
  }
  // A routine may have left a flag set: the stream would stand here.
  R.Lazy = End;
  if (F.FStreamUses != Uses) Rebind(F, R);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::ValueOf(TFn& F, TRun& R, Variant& X) const -> bool {
  if (LoneArgs == -2) [[unlikely]]
    FindLone();
  switch (LoneArgs) {
    case 0: if (LoneValue<0>(F, R, X)) return true; break;
    case 1: if (LoneValue<1>(F, R, X)) return true; break;
    case 2: if (LoneValue<2>(F, R, X)) return true; break;
    case 3: if (LoneValue<3>(F, R, X)) return true; break;
    default: break;
  }
  TPreparedLease Lease(*this);
  TPrepared& P = *Lease.P;
  if (!Prepare(F, R, P)) {
    ++Bails;
    return false;
  }
  TRunState S{P, *this};
  S.Uses = F.FStreamUses;
  S.Epoch = KxInterpreterLookupEpoch();
  const bool Allow = F.FAllowAssignment;
  F.FAllowAssignment = false;
  try {
    ValueHere(F, R, *Root, S, X);
  } catch (...) {
    F.FAllowAssignment = Allow;
    throw;
  }
  F.FAllowAssignment = Allow;
  if (NotEmpty && X.Data().VType == varEmpty) {
    Sync(F, R, End);
    F.ErrorExpected(RsEInterpreter301);
  }
  // A routine may have left a flag set: the stream would stand here.
  R.Lazy = End;
  if (F.FStreamUses != S.Uses) Rebind(F, R);
  else if (!OnlyComputed(F, S)) CheckUnits(F, R);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::FindDirect() -> void {
  if (Members || Index.Fast || MemberTarget || OrderedCalls) return;
  if (Root->Kind == TExpr::ekBinary) return FindPair();
  if (Root->Kind != TExpr::ekCall) return;
  const auto& C = static_cast<const TCall&>(*Root);
  if (C.Member() || C.Args.size() > 3) return;
  const TCall* Inner = nullptr;
  Integer At = -1;
  for (size_t I = 0; I < C.Args.size(); ++I) {
    if (C.ArgPure[I]) continue;
    if (C.Args[I]->Kind != TExpr::ekCall || Inner) return;
    Inner = static_cast<const TCall*>(C.Args[I].get());
    At = Integer(I);
  }
  if (Calls.size() != (Inner ? 2u : 1u)) return;
  if (Inner && (Inner->Member() || !Inner->AllPure || Inner->Args.size() > 3)) return;
  DirectOuter = &C;
  DirectInner = Inner;
  DirectInnerAt = At;
  // One copy per count of arguments, its loops unrolled.
  static constexpr TRunDirect Runs[4][4] = {
      {&TCallAssign::RunDirect<0, 0>, &TCallAssign::RunDirect<0, 1>,
       &TCallAssign::RunDirect<0, 2>, &TCallAssign::RunDirect<0, 3>},
      {&TCallAssign::RunDirect<1, 0>, &TCallAssign::RunDirect<1, 1>,
       &TCallAssign::RunDirect<1, 2>, &TCallAssign::RunDirect<1, 3>},
      {&TCallAssign::RunDirect<2, 0>, &TCallAssign::RunDirect<2, 1>,
       &TCallAssign::RunDirect<2, 2>, &TCallAssign::RunDirect<2, 3>},
      {&TCallAssign::RunDirect<3, 0>, &TCallAssign::RunDirect<3, 1>,
       &TCallAssign::RunDirect<3, 2>, &TCallAssign::RunDirect<3, 3>}};
  DirectRun = Runs[C.Args.size()][Inner ? Inner->Args.size() : 0];
}

// x := f(...) op g(...), both taking at most two arguments without
// calls: f is DirectInner, g DirectOuter (see RunPair).
auto TKxInterpreterFunction::TCompiled::TCallAssign::FindPair() -> void {
  const auto& Bin = static_cast<const TBinary&>(*Root);
  if (Bin.Left->Kind != TExpr::ekCall || Bin.Right->Kind != TExpr::ekCall || Calls.size() != 2)
    return;
  const auto& L = static_cast<const TCall&>(*Bin.Left);
  const auto& G = static_cast<const TCall&>(*Bin.Right);
  for (const TCall* C : {&L, &G})
    if (C->Member() || !C->AllPure || C->Args.size() > 2) return;
  DirectInner = &L;
  DirectOuter = &G;
  static constexpr TRunDirect Runs[3][3] = {
      {&TCallAssign::RunPair<0, 0>, &TCallAssign::RunPair<0, 1>, &TCallAssign::RunPair<0, 2>},
      {&TCallAssign::RunPair<1, 0>, &TCallAssign::RunPair<1, 1>, &TCallAssign::RunPair<1, 2>},
      {&TCallAssign::RunPair<2, 0>, &TCallAssign::RunPair<2, 1>, &TCallAssign::RunPair<2, 2>}};
  DirectRun = Runs[L.Args.size()][G.Args.size()];
}

// Call C of a direct shape after the first one ran, the way
// CallWithBlock goes on from its arguments' values.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::DirectRest(TFn& F, TRun& R, const TCall& C, Variant* Vals, Variant& X, uint64_t Uses, uint64_t Epoch) const -> void {
  TPreparedLease Lease(*this);
  TPrepared& P = *Lease.P;
  P.A = F.FAdapter;
  P.S = F.FSharedAdapter;
  P.U = F.FAsUnit;
  P.Found = Resolved.Targets.data();
  TRunState S{P, *this};
  S.Uses = Uses;
  S.Epoch = Epoch;
  S.CallsDone = 1;
  CallWithValues(F, R, C, S, Vals, X);
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::ComputedTree(const TExpr& E, bool& HasCalls) -> bool {
  switch (E.Kind) {
    case TExpr::ekBinary: {
      const auto& Bin = static_cast<const TBinary&>(E);
      return ComputedTree(*Bin.Left, HasCalls) && ComputedTree(*Bin.Right, HasCalls);
    }
    case TExpr::ekCall: {
      const auto& C = static_cast<const TCall&>(E);
      if (C.Member() || C.IsMember || C.Args.size() > size_t(MaxFastParams)) return false;
      for (const PExpr& A : C.Args)
        if (!ComputedTree(*A, HasCalls)) return false;
      HasCalls = true;
      return true;
    }
    case TExpr::ekNotEmpty:
      // Its value is an Integer or a Boolean, never empty.
      return ComputedTree(*static_cast<const TNotEmpty&>(E).Operand, HasCalls);
    case TExpr::ekArray:
      return false;
    default:
      // An operand read where it stands (see ValueHere): an operator with
      // calls inside goes the general way.
      return !(E.Kind == TExpr::ekOther && &typeid(E) == &typeid(TUnary) &&
               static_cast<const TUnary&>(E).After >= 0);
  }
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::FindComputed() const -> void {
  ComputedShape = -1;
  // Shapes of their own, and statements whose targets are read as the
  // calls run. (Unit-level names read after a call are read here as the
  // general way reads them while nothing but the trees ran: as they stand.)
  if (DirectRun || Members || AppendAt || !Root) return;
  if (MemberTarget && (!FieldTarget || TargetBase || DefaultTarget || !TargetIndex.empty() || IndexCalls))
    return;
  if (Index.Fast && MemberTarget) return;
  bool HasCalls = false;
  if (Root->Kind == TExpr::ekCall) {
    const auto& C = static_cast<const TCall&>(*Root);
    if (C.Member() || C.IsMember || C.Args.size() > 3) return;
    for (const PExpr& A : C.Args)
      if (!ComputedTree(*A, HasCalls)) return;
    // Arguments without calls are the direct shapes' own.
    if (HasCalls) ComputedShape = int8_t(1 + C.Args.size());
    return;
  }
  if (Statement) return;
  if (ComputedTree(*Root, HasCalls) && HasCalls) ComputedShape = 0;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::ComputedSmall(TFn& F, TRun& R, const TExpr& E, const TTarget* Found, bool& Ran, Integer& V, TSmall& K) -> bool {
  if (E.Kind == TExpr::ekCall) return ComputedCallValue(F, R, static_cast<const TCall&>(E), Found, Ran, V, K);
  // (What it gives is never empty.)
  if (E.Kind == TExpr::ekNotEmpty) [[unlikely]]
    return ComputedSmall(F, R, *static_cast<const TNotEmpty&>(E).Operand, Found, Ran, V, K);
  if (E.Kind != TExpr::ekBinary) {
    K = SmallOf(E, R, V);
    return K != skOther;
  }
  const auto& Bin = static_cast<const TBinary&>(E);
  Integer A, B;
  TSmall KA, KB;
  // Operands without calls, the common ones, are read here without a call more.
  const TExpr& L = *Bin.Left;
  const TExpr& Rt = *Bin.Right;
  if (L.Kind == TExpr::ekBinary || L.Kind == TExpr::ekCall || L.Kind == TExpr::ekNotEmpty) {
    if (!ComputedSmall(F, R, L, Found, Ran, A, KA)) return false;
  } else {
    KA = SmallOf(L, R, A);
  }
  if (KA != skInt) return false;
  if (Rt.Kind == TExpr::ekBinary || Rt.Kind == TExpr::ekCall || Rt.Kind == TExpr::ekNotEmpty) {
    if (!ComputedSmall(F, R, Rt, Found, Ran, B, KB)) return false;
  } else {
    KB = SmallOf(Rt, R, B);
  }
  if (KB != skInt) return false;
  // Two Integers as KxIntegerOperator gives them, where ValueHere sends
  // them first; what it leaves to others (an Int64, a division by zero,
  // the bitwise operators) goes the general way.
  Int64 X;
  switch (Bin.Op) {
    case ttPlus: X = Int64(A) + B; break;
    case ttMinus: X = Int64(A) - B; break;
    case ttMul: X = Int64(A) * B; break;
    case ttIntDiv:
      if (B == 0) return false;
      X = Int64(A) / B;
      break;
    case ttMod:
      if (B == 0) return false;
      X = Int64(A) % B;
      break;
    case ttEqu: V = A == B; K = skBool; return true;
    case ttNotEqu: V = A != B; K = skBool; return true;
    case ttLess: V = A < B; K = skBool; return true;
    case ttGreater: V = A > B; K = skBool; return true;
    case ttEquLess: V = A <= B; K = skBool; return true;
    case ttEquGreater: V = A >= B; K = skBool; return true;
    default: return false;
  }
  if (X < INT32_MIN || X > INT32_MAX) return false;
  V = Integer(X);
  K = skInt;
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::ComputedCallValue(TFn& F, TRun& R, const TCall& C, const TTarget* Found, bool& Ran, Integer& V, TSmall& K) -> bool {
  TKxInterpreterFunctionDesc* const D = Found[size_t(C.Index)].D;
  TCall::TCallee& Ke = C.Callee;
  const size_t Count = C.Args.size();
  // What the lean call checks before it runs the tree (see FastCallBody).
  if (!D || Ke.ReadyD != D || !Ke.Lean || Ke.Refs || D->ParamCount != Integer(Count) ||
      (D->ResTyp != varInteger && D->ResTyp != varBoolean) || F.FParsed || F.FBreak ||
      F.FContinue || F.FStateTop >= KxStackSize - 1)
    return false;
  TBody* const B = ReadyNow(F, Ke, D);
  if (!B || B->PureOff) return false;
  Integer Frame[KxPureMaxSlots];
  for (size_t I = 0; I < Count; ++I) {
    TSmall AK;
    if (!ComputedSmall(F, R, *C.Args[I], Found, Ran, Frame[I], AK) ||
        Word(D->ParamTypes[I]) != (AK == skInt ? varInteger : varBoolean))
      return false;
  }
  TKxPureDepth At;
  const TKxPureRoutine* PR = PureFor(F, C, D, *B, At);
  // A run that stops is counted when the general way runs it again. A
  // tree that touches unit-level variables runs where calls run.
  if (!PR || PR->ResultSlot < 0 || !B->Pure->Units.empty() || !KxPureRun(*PR, Frame, At))
    return false;
  ++C.PureRuns;
  Ran = true;
  V = Frame[PR->ResultSlot];
  K = D->ResTyp == varInteger ? skInt : skBool;
  if (K == skBool) V = V != 0;
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::ComputedReady(TFn& F, const TRun& R) const -> bool {
  if (Bails >= MaxBails || F.FNesting + Cost > KxMaxNesting || F.FValueTop + Cost >= KxStackSize - 1 ||
      (Slot >= 0 && !R.Slots[Slot]))
    return false;
  if (ResolvedQuiet(F)) return true;
  // What Prepare looks at before it takes the kept targets (see
  // ResolvedStandsNow): the unit interpreter, both adapters and what the
  // answers rest on.
  TKxInterpreterAdapter* const A = F.FAdapter;
  TKxInterpreterAdapter* const S = F.FSharedAdapter;
  if (!F.FAsUnitKnown || !F.FAsUnit || !A || !S) return false;
  const TCall::TAnswer& W = Resolved.Under;
  if (!(Resolved.Valid && Resolved.QuietSerial == F.FSerial && !F.FOnGetValue && F.FAheadMode <= 0 &&
        W.A == A && W.S == S && W.Epoch == KxInterpreterLookupEpoch() &&
        W.VarsA == A->SrcVars()->Changes() && W.VarsS == S->SrcVars()->Changes() &&
        W.Unit == F.FCurUnitSerial))
    return false;
  Resolved.QuietUses = F.FStreamUses;
  return true;
}

// ComputedSmall for the statement's own values: reading an operand can
// fail only before anything ran that the general way would not run again,
// and that way meets the same failure where it stands.
auto TKxInterpreterFunction::TCompiled::TCallAssign::ComputedValue(TFn& F, TRun& R, const TExpr& E, bool& Ran, Integer& V, TSmall& K) const -> bool {
  try {
    return ComputedSmall(F, R, E, Resolved.Targets.data(), Ran, V, K);
  } catch (...) {
    return false;
  }
}

template <size_t N>
auto TKxInterpreterFunction::TCompiled::TCallAssign::ComputedCall(TFn& F, TRun& R, Variant& X) const -> bool {
  const TTarget* const Found = Resolved.Targets.data();
  const TCall& C = static_cast<const TCall&>(*Root);
  TKxInterpreterFunctionDesc* const D = Found[size_t(C.Index)].D;
  if (!Standing(C, D, false)) return false;
  TArgValues<N> Vals;
  Integer Frame[KxPureMaxSlots];
  TSmall Kinds[N ? N : 1];
  bool Ran = false;
  for (size_t I = 0; I < N; ++I) {
    if (!ComputedValue(F, R, *C.Args[I], Ran, Frame[I], Kinds[I])) return false;
    Put(Vals[I], Kinds[I], Frame[I]);
  }
  // As the calls' trees leave the interpreter (see PureLeave).
  if (Ran) F.FExit = false;
  // The unit-level slots checked as before a call reading its arguments in
  // order (see ReadArgsInOrder).
  if (C.InOrder) CheckUnits(F, R);
  // A routine that only computes runs on its tree straight from the numbers.
  if (LeanPureFits(R, C, D) && LeanPure(F, R, C, D, Frame, Kinds, Integer(N), X)) return true;
  return FastCallN<N>(F, R, C, D, Vals, X, R.Hooked);
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::RunComputed(TFn& F, TRun& R) const -> bool {
  // (The caller found the targets standing and the hook off, see Exec.)
  for (const TLocal* L : Locals) {
    const TKxInterpreterVar* V = R.Slots[L->Slot];
    if (!V || V->Value.Data().VType == L->RecordType) return false;
  }
  // The target's element or record, read before the right side as Exec
  // and ExecMember read it.
  Integer At = 0;
  if (Index.Fast && !ElementAt(F, R, At)) return false;
  Variant Owner;
  if (MemberTarget) {
    if (!FieldOwner(F, R, Owner)) return false;
    if (F.FValue.Data().VType != varEmpty) VarClear(F.FValue);
  }
  const uint64_t Uses = F.FStreamUses;
  Variant X;
  switch (ComputedShape) {
    case 0: {
      bool Ran = false;
      Integer V;
      TSmall K;
      if (!ComputedValue(F, R, *Root, Ran, V, K)) return false;
      F.FExit = false;
      Put(X, K, V);
      break;
    }
    case 2: if (!ComputedCall<1>(F, R, X)) return false; break;
    case 3: if (!ComputedCall<2>(F, R, X)) return false; break;
    case 4: if (!ComputedCall<3>(F, R, X)) return false; break;
    default: return false;
  }
  if (NotEmpty && X.Data().VType == varEmpty) {
    Sync(F, R, End);
    F.ErrorExpected(RsEInterpreter301);
  }
  const bool Computed = F.FStreamUses == Uses;
  if (Index.Fast) {
    if (UnitTarget && !Computed) UnitsAgain(F, R);
    if (Computed && (StoreCharHere(F, R, At, X) || StoreElementHere(F, R, At, X))) {
      R.Lazy = End;
      return true;
    }
    StoreElement(F, R, At, X);
    return true;
  }
  if (MemberTarget) {
    // Adapters answering fields their own way are asked for the store too
    // (FieldOwner finds local records under them, see AskedRecord).
    if (Computed && !R.FieldsAsked && StoreFieldHere(F, Owner, X)) {
      R.Lazy = End;
      return true;
    }
    StoreMember(F, R, Owner, X);
    return true;
  }
  Store(F, R, X, Uses, Computed);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  if (DirectRun && (this->*DirectRun)(F, R)) return;
  if (ComputedShape == -2) [[unlikely]]
    FindComputed();
  // With the hook on, calls run their compiled bodies. (Misses are counted
  // while the targets stand: one that finds them moved on is only early.)
  if (ComputedShape >= 0 && !R.Hooked && ComputedReady(F, R)) {
    if (RunComputed(F, R)) {
      ComputedMisses = 0;
      return;
    }
    if (++ComputedMisses >= MaxComputedMisses) ComputedShape = -1;
  }
  // A member called as a statement is read as the designator it is: the
  // last value stands empty while its arguments are read (see ExecMember).
  // A chain that begins with a call's value (Pick(i).Clear;) keeps it
  // while that call's arguments are read.
  if (Statement && Members && static_cast<const TCall&>(*Root).IsMember &&
      F.FValue.Data().VType != varEmpty && static_cast<const TCall&>(*Root).StartsOnMember()) [[unlikely]]
    VarClear(F.FValue);
  TPreparedLease Lease(*this);
  TPrepared& P = *Lease.P;
  if (!Prepare(F, R, P)) {
    ++Bails;
    RunOld(F, R, *this);
    return;
  }
  Integer At = 0;
  if (Index.Fast && !ElementAt(F, R, At) && !OutsideAt(F, R, At)) {
    if (ExecWide(F, R, P)) return;
    // An index that raises, a variable that holds no text or array: met
    // as the evaluator meets them, reading the designator whole.
    if (!R.FieldsAsked) return ExecWholeInstead(F, R, P);
    ++Bails;
    RunOld(F, R, *this);
    return;
  }
  if (MemberTarget) [[unlikely]]
    return ExecMember(F, R, P);
  TRunState S{P, *this};
  Variant X;
  RightSide(F, R, S, X);
  if (Index.Fast) {
    // Without code reading the stream nothing but the calls' own
    // compiled code ran: a string's character is stored in place.
    const bool Computed = OnlyComputed(F, S);
    if (UnitTarget && !Computed) UnitsAgain(F, R);
    if (F.FStreamUses == S.Uses && (StoreCharHere(F, R, At, X) || StoreElementHere(F, R, At, X))) {
      R.Lazy = End;
      if (!Computed) CheckUnits(F, R);
      return;
    }
    StoreElement(F, R, At, X);
    return;
  }
  Store(F, R, X, S.Uses, OnlyComputed(F, S));
}

// The rest of Exec for an index the tree gives as another value than an
// Integer (see WideAt); false, with nothing run, for any other index.
auto TKxInterpreterFunction::TCompiled::TCallAssign::ExecWide(TFn& F, TRun& R, TPrepared& P) const -> bool {
  Variant Wide;
  if (!WideAt(F, R, Wide)) return false;
  TRunState S{P, *this};
  Variant X;
  RightSide(F, R, S, X);
  if (UnitTarget) UnitsAgain(F, R);
  StoreElement(F, R, Wide, X);
  return true;
}

// The rest of Exec for a member target: the object (or the chain that
// gives it, and the indexes) read before the right side as the
// evaluator reads the designator, then the value stored in the member.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::ExecMember(TFn& F, TRun& R, TPrepared& P) const -> void {
  if (OwnerWhole || P.Whole) [[unlikely]]
    return ExecWhole(F, R, P);
  Variant Owner;
  if (FieldTarget ? (FieldIndexCalls ? R.FieldsAsked || !FieldArrayReady(R) : !FieldOwner(F, R, Owner))
                  : !TargetBase && !DefaultTarget && !TargetObject(F, R, Owner)) {
    if (FieldTarget && !FieldIndexCalls && !R.FieldsAsked) FieldOutside(F, R);
    // o.f := e (no chain, no index) on an object that is not there.
    if (!FieldTarget && !TargetBase && !DefaultTarget && TargetIndex.empty())
      NilObjectRefused(F, R, ObjSlot, Tok + 2);
    // o.f := e on anything else (a name nothing answers with an object
    // ahead, a class, a record whose type is known only as it is read), and
    // o.f[i] := e on a name that holds no live object (freed, nil): the
    // designator read whole, as the statement interpreter reads it.
    if (!FieldTarget && !TargetBase && !DefaultTarget && !R.FieldsAsked && (TargetIndex.empty() || ObjSlot >= 0))
      return ExecWholeInstead(F, R, P);
    // A record the tree cannot find ahead (an index that raises, an
    // element that is not there) is met as the evaluator meets it,
    // reading the designator whole.
    if (FieldTarget && !R.FieldsAsked) return ExecWholeInstead(F, R, P);
    ++Bails;
    RunOld(F, R, *this);
    return;
  }
  std::array<Variant, MaxTargetIndexes> Indexes;
  for (size_t I = 0; I < TargetIndex.size() && !IndexCalls; ++I)
    if (!IndexValue(R, *TargetIndex[I], Indexes[I])) {
      if (!R.FieldsAsked) return ExecWholeInstead(F, R, P);
      ++Bails;
      RunOld(F, R, *this);
      return;
    }
  // Reading a designator with a member takes the value it began with out
  // of the last value, which stands empty while the right side runs (host
  // code may look at it).
  // A chain that begins with a call's value (Pick(i).Text := e) keeps it
  // while that call's arguments are read.
  // (An index that calls is read first: see FieldElement.)
  if ((!DefaultTarget || TargetBase) && !FieldIndexCalls && F.FValue.Data().VType != varEmpty &&
      (!TargetBase || static_cast<const TCall&>(*TargetBase).StartsOnMember()))
    VarClear(F.FValue);
  TRunState S{P, *this};
  S.Uses = F.FStreamUses;
  S.Epoch = KxInterpreterLookupEpoch();
  if (TargetBase) {
    TargetOwner(F, R, S, Owner);
    if (!LoneEvent.empty() && ChainEvent(F, R, Owner)) [[unlikely]]
      return;
  }
  if (IndexCalls)
    for (size_t I = 0; I < TargetIndex.size(); ++I) Value(F, R, *TargetIndex[I], S, Indexes[I]);
  // The designator reader checks the owner of an indexed member once its
  // indexes are read: one they freed ends the statement there.
  if (IndexAfterTok && Owner.Data().VType == varObject() && !KxObjectLive(Owner.Data())) [[unlikely]] {
    Sync(F, R, IndexAfterTok);
    KxObjectSlotFreed(Owner.Data());
  }
  if (FieldIndexCalls) [[unlikely]]
    FieldElement(F, R, Indexes[0], Owner);
  Variant X;
  Value(F, R, *Root, S, X);
  if (NotEmpty && X.Data().VType == varEmpty) {
    Sync(F, R, End);
    F.ErrorExpected(RsEInterpreter301);
  }
  // Without code reading the stream nothing but the calls' own compiled
  // code ran: a field takes a value of its own type in place.
  if (FieldTarget && F.FStreamUses == S.Uses && !R.FieldsAsked && StoreFieldHere(F, Owner, X)) {
    R.Lazy = End;
    if (!OnlyComputed(F, S)) CheckUnits(F, R);
    return;
  }
  StoreMember(F, R, Owner, X, Indexes.data());
}

// ExecWhole for a target the tree could not read ahead: every value of the
// right side read where it stands, after the designator.
auto TKxInterpreterFunction::TCompiled::TCallAssign::ExecWholeInstead(TFn& F, TRun& R, TPrepared& P) const -> void {
  P.ReadAll = true;
  ExecWhole(F, R, P);
}

// ExecMember for a target read whole (see OwnerWhole): the evaluator reads
// the designator into the last value with the statement's block, which it
// leaves holding the owner (and the member's indexes) before the ':=', as
// the statement interpreter reads it; then a lone name is offered to the
// member as an event, or the right side is worked out (in a block of its
// own, as that interpreter reads it) and stored through the statement's
// block.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::ExecWhole(TFn& F, TRun& R, TPrepared& P) const -> void {
  const Integer TargetPos = R.B->T[size_t(Tok)].Start;
  Sync(F, R, Tok);
  R.Lazy = -1;
  TKxInterpreterArgs& A = *F.FCurrArgs;
  A.Clear();
  A.ResultForced = false;
  F.FTargetPos = TargetPos;
  const bool Allow = F.FAllowAssignment;
  F.FAllowAssignment = true;
  try {
    F.InternalGetValue(nullptr, 0, F.FValue);
  } catch (...) {
    F.FAllowAssignment = Allow;
    throw;
  }
  F.FAllowAssignment = Allow;
  F.FTargetPos = TargetPos;
  // The reading stops before the ':=' the tree found after the designator.
  if (!F.FBacked || F.FTTyp != ttColon) KxInterpreterError(2, F.PosBeg());
  F.FBacked = false;
  // What the reading ran may have changed any name: the right side's calls
  // look theirs up again.
  Rebind(F, R);
  TRunState S{P, *this};
  S.Uses = F.FStreamUses;
  S.Epoch = KxInterpreterLookupEpoch();
  S.CallsDone = 1;
  if (!LoneEvent.empty() && A.ObjTyp == varObject() && A.Obj && !A.Indexed &&
      (Cmp(LoneEvent, "nil") || F.GetAdapter()->FindFunDesc(F.FCurUnitName, LoneEvent, String()))) {
    // Offered as the statement interpreter offers it, the stream on the
    // name; bound to nothing, the name is read as the right side.
    void* const Obj = A.Obj;
    const Word ObjTyp = A.ObjTyp;
    const Variant Held = A.TargetValue;
    Sync(F, R, TargetTok + 3);
    if (BindEvent(F, R, A, Target)) return;
    A.Obj = Obj;
    A.ObjTyp = ObjTyp;
    A.TargetValue = Held;
  }
  Variant X;
  {
    TArgsBlock Right(F);
    Right.Args->ResultForced = true;
    F.FCurrArgs = Right.Args;
    Value(F, R, *Root, S, X);
  }
  if (NotEmpty && X.Data().VType == varEmpty) {
    Sync(F, R, End);
    F.ErrorExpected(RsEInterpreter301);
  }
  F.FValue = std::move(X);
  Sync(F, R, End);
  F.FTargetPos = TargetPos;
  F.StoreAssigned(Target, &A);
  R.Lazy = -1;
  Rebind(F, R);
}

// The object value of a member target now; false when the local holds
// no live object, or the name means none.
auto TKxInterpreterFunction::TCompiled::TCallAssign::TargetObject(TFn& F, const TRun& R, Variant& Owner) const -> bool {
  if (ObjSlot < 0) {
    TObject* O = NamedNow(F, R, ObjName);
    if (!O) return false;
    Owner = O2V(O);
    return true;
  }
  const TKxInterpreterVar* V = R.Slots[ObjSlot];
  if (!V || V->Value.Data().VType != varObject() || !KxObjectLive(V->Value.Data())) return false;
  void* O = V->Value.Data().VPointer;
  if (!O || KxIsClassAsObject(O)) return false;
  Owner = V->Value;
  return true;
}

// The record holding a field target now, shared with its place; false,
// with nothing run, when the tree cannot find it (the statement then
// reads the designator token by token, errors included).
auto TKxInterpreterFunction::TCompiled::TCallAssign::FieldOwner(TFn& F, TRun& R, Variant& Owner) const -> bool {
  if ((FieldIndex.Fast && !Usable(F, FieldIndex)) || (FieldIndex2.Fast && !Usable(F, FieldIndex2))) return false;
  const Variant* Rec;
  try {
    Rec = R.FieldsAsked ? AskedRecord(R) : FieldAt.Record(R);
  } catch (...) {
    return false;
  }
  if (!Rec) return false;
  const auto* H = static_cast<const TKxInterpreterRecHolder*>(Rec->Data().VPointer);
  if (!H || !H->RecordDesc || !TFieldRef::FindIn(H->RecordDesc, Target, FieldAt.Desc, FieldAt.At))
    return false;
  Owner = *Rec;
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::WideAt(TFn& F, TRun& R, Variant& At) const -> bool {
  const TKxInterpreterVar* V = R.Slots[Slot];
  if (!V) return false;
  const TKxInterpreterArrayRec* A = ArrayRec(V->Value, ArrayType);
  if (A ? A->DimCount != 1 : V->Value.Data().VType != varString) return false;
  TSmall K;
  Integer N;
  if (!FastAny(F, R, Index, K, N, At)) return false;
  if (K != skOther) At = FromSmall(K, N);
  return At.Data().VType != varEmpty;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::OutsideAt(TFn& F, TRun& R, Integer& At) const -> bool {
  const TKxInterpreterVar* V = R.Slots[Slot];
  if (!V) return false;
  const TKxInterpreterArrayRec* A = ArrayRec(V->Value, ArrayType);
  if (A ? A->DimCount != 1 : V->Value.Data().VType != varString) return false;
  return TAssign::QuickSmall(F, R, Index, At) == skInt;
}

// a[i].f := e or a[i, j].f := e with an index (read without calls) outside
// the array: the designator reader refuses it as it refuses an index that
// calls (see FieldElement), before the right side runs.
auto TKxInterpreterFunction::TCompiled::TCallAssign::FieldOutside(TFn& F, TRun& R) const -> void {
  const TFieldRef& Ref = FieldAt;
  if (!Ref.Index) return;
  TKxInterpreterVar* V = R.Slots[Ref.Slot];
  TKxInterpreterArrayRec* A = V ? ArrayRec(V->Value, Ref.ArrayType) : nullptr;
  if (!A || A->DimCount != (Ref.Index2 ? 2 : 1)) return;
  bool Outside = false;
  const TExpr* Index[2] = {Ref.Index, Ref.Index2};
  for (size_t K = 0; K < 2 && Index[K]; ++K) {
    Integer Pos;
    try {
      if (SmallOf(*Index[K], R, Pos) != skInt) return;
    } catch (...) {
      return;
    }
    Outside = Outside || Pos < A->LowBounds[K] || Pos > A->HighBounds[K];
  }
  if (!Outside) return;
  // The token after the index's closing bracket.
  Integer At = Tok + 1;
  for (Integer Depth = 0;; ++At) {
    if (At + 1 >= End) return;
    const TTokenKind K = R.B->T[size_t(At)].Kind;
    if (K == ttLS) ++Depth;
    else if (K == ttRS && --Depth == 0) break;
  }
  ++At;
  Sync(F, R, At);
  F.FValue = V->Value;
  KxInterpreterError(171, R.B->T[size_t(At)].Start);
}

// FieldOwner's record under adapters answering fields their own way
// (see TFieldRef::RecordHere), where the evaluator's reading of the
// designator asks them nothing: a local record, or the element of a local
// one-dimensional array of records, its index read by the tree (a field in
// it is asked, so the tree gives none). The record of a nested field is
// one the adapters answer: null.
[[gnu::cold, gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::AskedRecord(TRun& R) const -> const Variant* {
  const TFieldRef& Ref = FieldAt;
  if (!Ref.Via.empty() || Ref.Index2) return nullptr;
  TKxInterpreterVar* V = R.Slots[Ref.Slot];
  if (!V) return nullptr;
  const Variant* Rec = &V->Value;
  if (Ref.Index) {
    TKxInterpreterArrayRec* A = ArrayRec(V->Value, Ref.ArrayType);
    if (!A || A->DimCount != 1) return nullptr;
    Integer Pos;
    if (SmallOf(*Ref.Index, R, Pos) != skInt) {
      Variant X;
      if (!Ref.Index->Eval(R, X) || X.Data().VType != varInteger) return nullptr;
      Pos = X.Data().VInteger;
    }
    if (Pos < A->LowBounds[0] || Pos > A->HighBounds[0]) return nullptr;
    const size_t Offset = size_t(Pos - A->LowBounds[0]);
    if (Offset >= A->Vars.size()) return nullptr;
    Rec = &A->Vars[Offset];
  }
  return Rec->Data().VType == Ref.RecordType ? Rec : nullptr;
}

// The value of the chain owning a chained target, checked as the
// evaluator checks a value before a '.'. The chain's first link is the
// statement's first call, so it finds its object as Prepare did.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::TargetOwner(TFn& F, TRun& R, TRunState& S, Variant& Owner) const -> void {
  Call(F, R, static_cast<const TCall&>(*TargetBase), S, Owner);
  const TVarData& D = Owner.Data();
  const Word T = D.VType;
  if (!(T == varObject() || T == varClass() || T == varRecord() || T == varDispatch ||
        T == varUnknown) ||
      (T == varObject() && KxIsClassAsObject(D.VPointer))) {
    Sync(F, R, TargetTok);
    // The target's designator is read into the last value, which keeps
    // the value that has no members.
    F.FValue = Owner;
    KxInterpreterError(109, F.PosBeg());
  }
  // Past that check the designator's reading takes the value out of the
  // last value again (see ExecMember).
  if (F.FValue.Data().VType != varEmpty) VarClear(F.FValue);
  if (T == varObject() && !KxObjectLive(D)) [[unlikely]] {
    Sync(F, R, TargetTok);
    KxObjectSlotFreed(D);
  }
}

// a[F(i)].f := e before anything runs: a one-dimensional array of records
// whose type has the field; false for anything else (the statement is read
// token by token then).
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::FieldArrayReady(TRun& R) const -> bool {
  const TKxInterpreterVar* V = R.Slots[FieldAt.Slot];
  TKxInterpreterArrayRec* A = V ? ArrayRec(V->Value, FieldAt.ArrayType) : nullptr;
  if (!A || A->DimCount != 1) return false;
  // An empty array of records: whatever the index gives is outside it,
  // unless its calls grow the array, whose new elements are records of
  // its type (see FieldElement); a nested field is looked at in an element.
  if (A->Vars.empty())
    return A->ElemCount == 0 && A->ElemType == 0 && FieldAt.Via.empty() &&
           dynamic_cast<const TKxInterpreterRecordDataType*>(A->ElemDataType.get());
  const Variant* E = &A->Vars[0];
  if (E->Data().VType != FieldAt.RecordType) return false;
  for (const TFieldRef::TVia& W : FieldAt.Via) {
    // Only a field declared as a record holds one in every element; a
    // Variant field may hold a number or an object in another element,
    // which the designator reader takes its own way.
    const auto* H = static_cast<const TKxInterpreterRecHolder*>(E->Data().VPointer);
    const TKxInterpreterRecField* Fd = H && H->RecordDesc ? W.Kept.Find(H->RecordDesc, W.Name) : nullptr;
    if (!Fd || !dynamic_cast<const TKxInterpreterRecordDataType*>(Fd->DataType.get())) return false;
    if (!(E = ViaField(*E, W))) return false;
  }
  // A field the record lacks is refused by the store, once the right side
  // ran, as the statement interpreter's store refuses it.
  const auto* H = static_cast<const TKxInterpreterRecHolder*>(E->Data().VPointer);
  return H && H->RecordDesc;
}

// The record the field W of the record Rec holds (with Any, whatever the
// field holds); null when Rec has no such field or it holds no record.
auto TKxInterpreterFunction::TCompiled::TCallAssign::ViaField(const Variant& Rec, const TFieldRef::TVia& W, bool Any) const -> const Variant* {
  const auto* H = static_cast<const TKxInterpreterRecHolder*>(Rec.Data().VPointer);
  if (!H || !H->RecordDesc) return nullptr;
  Integer Off;
  Word T;
  if (!W.Kept.Place(H->RecordDesc, W.Name, Off, T) || (T != 0 && T != varVariant)) return nullptr;
  const auto* Inner = reinterpret_cast<const Variant*>(static_cast<const char*>(H->Data) + Off);
  return Any || Inner->Data().VType == FieldAt.RecordType ? Inner : nullptr;
}

// The element of a[F(i)].f := e once its index is read, as the designator
// reader finds it: an index outside the array is error 171 at the '.'
// after the ']', the array the last value, the stream after that '.'.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::FieldElement(TFn& F, TRun& R, const Variant& Index, Variant& Owner) const -> void {
  TKxInterpreterVar* V = R.Slots[FieldAt.Slot];
  TKxInterpreterArrayRec* A = V ? ArrayRec(V->Value, FieldAt.ArrayType) : nullptr;
  Sync(F, R, IndexAfterTok);
  const Integer Bracket = R.B->T[size_t(IndexAfterTok)].Start;
  // An index no Integer holds (past 32 bits) raises as it converts, the
  // array then the last value, as the designator reader leaves it.
  Integer Pos;
  try {
    Pos = Index.AsInteger();
  } catch (...) {
    if (V) F.FValue = V->Value;
    throw;
  }
  if (!A || A->DimCount != 1 || Pos < A->LowBounds[0] || Pos > A->HighBounds[0] ||
      size_t(Pos - A->LowBounds[0]) >= A->Vars.size()) {
    if (V) F.FValue = V->Value;
    KxInterpreterError(171, Bracket);
  }
  const Variant* Rec = &A->Vars[size_t(Pos - A->LowBounds[0])];
  // The element and the fields on the way to a nested one. Every element
  // has the first's record type (see FieldArrayReady), so each has the
  // fields; but a number may have been stored into the element or into a
  // field declared as a record: the designator reader refuses it at the
  // name after it (the stream after that name), that value the last value.
  for (size_t K = 0;; ++K) {
    if (Rec->Data().VType != FieldAt.RecordType) {
      // An object there owns the target's member: stored into as the
      // reader stores into it (see StoreMember).
      if (K == FieldAt.Via.size() && Rec->Data().VType == varObject()) {
        Owner = *Rec;
        if (F.FValue.Data().VType != varEmpty) VarClear(F.FValue);
        return;
      }
      const Integer NameTok = IndexAfterTok + 1 + 2 * Integer(K);
      F.FValue = *Rec;
      Sync(F, R, NameTok);
      KxInterpreterError(109, R.B->T[size_t(NameTok)].Start);
    }
    if (K == FieldAt.Via.size()) break;
    if (!(Rec = ViaField(*Rec, FieldAt.Via[K], true))) KxInterpreterError(171, Bracket);
  }
  const auto* H = Rec->Data().VType == FieldAt.RecordType
                      ? static_cast<const TKxInterpreterRecHolder*>(Rec->Data().VPointer)
                      : nullptr;
  if (!H || !H->RecordDesc) KxInterpreterError(171, Bracket);
  Owner = *Rec;
  // The designator read up to its member, the last value stands empty
  // while the right side runs (an error in the index's calls leaves it
  // as they left it).
  if (F.FValue.Data().VType != varEmpty) VarClear(F.FValue);
}

// The statement interpreter offers a lone name on the right to the member
// of the owner it read as an event before it reads the right side: a
// routine of the unit (or nil) bound to a method property, or a routine's
// name an adapter takes for its event; the stream stands on the name.
// False, with nothing bound, for any other name or an owner that is no
// object: the right side is read then.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::ChainEvent(TFn& F, TRun& R, const Variant& Owner) const -> bool {
  if (Owner.Data().VType != varObject() || !Owner.Data().VPointer) return false;
  if (!Cmp(LoneEvent, "nil") && !F.GetAdapter()->FindFunDesc(F.FCurUnitName, LoneEvent, String())) return false;
  Sync(F, R, TargetTok + 3);
  R.Lazy = -1;
  TKxInterpreterArgs& A = *F.FCurrArgs;
  A.Clear();
  A.Obj = Owner.Data().VPointer;
  A.ObjTyp = varObject();
  A.TargetValue = Owner;
  if (F.FValue.Data().VType != varEmpty) VarClear(F.FValue);
  F.FTargetPos = R.B->T[size_t(Tok)].Start;
  return BindEvent(F, R, A, Target);
}

// X stored in the member of Owner as the statement interpreter ends an
// assignment to the designator it read (an object the right side freed
// takes no value).
auto TKxInterpreterFunction::TCompiled::TCallAssign::StoreMember(TFn& F, TRun& R, const Variant& Owner, Variant& X, Variant* Indexes) const -> void {
  F.FValue = std::move(X);
  Sync(F, R, End);
  F.FTargetPos = R.B->T[size_t(Tok)].Start;
  {
    TArgsBlock Block(F);
    TKxInterpreterArgs& A = *Block.Args;
    A.Obj = Owner.Data().VPointer;
    A.ObjTyp = varObject();
    if (DefaultTarget) [[unlikely]] {
      A.Obj = nullptr;
      A.ObjTyp = 0;
    } else if (FieldTarget) {
      A.ObjTyp = Owner.Data().VType;
      A.TargetValue = Owner;
    } else if (TargetBase) [[unlikely]] {
      A.ObjTyp = Owner.Data().VType;
      if (A.ObjTyp == varDispatch || A.ObjTyp == varUnknown) {
        if (A.Obj) A.TargetValue = Variant(static_cast<IInterface*>(A.Obj));
      } else if (A.ObjTyp == varObject()) {
        A.TargetValue = Owner;
      }
    } else {
      A.TargetValue = Owner;
    }
    A.Indexed = false;
    A.Count = 0;
    if (!TargetIndex.empty() && !FieldIndexCalls) [[unlikely]] {
      A.Indexed = !TargetParens;
      A.Count = Integer(TargetIndex.size());
      for (size_t I = 0; I < TargetIndex.size(); ++I) {
        A.Values[I] = std::move(Indexes[I]);
        A.Names[I] = TargetIndexNames[I];
      }
    }
    // A live object of a plain o.f := e whose class met the site before
    // (a freed one is refused the statement interpreter's way).
    const TVarData& O = Owner.Data();
    const bool Plain = !DefaultTarget && !FieldTarget && !TargetBase && !A.Indexed && A.Count == 0 &&
                       O.VType == varObject() && O.VPointer && KxObjectLive(O) &&
                       !KxIsClassAsObject(O.VPointer);
    if (!Plain || !KnownStore(F, StoreSite, static_cast<TObject*>(O.VPointer), Target, A))
      F.StoreAssigned(Target, &A);
  }
  R.Lazy = -1;
  Rebind(F, R);
}

// The rest of Store: the assignment the statement interpreter's way.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TCallAssign::StoreRead(TFn& F, TRun& R, Variant& X) const -> void {
  F.FValue = std::move(X);
  Sync(F, R, End);
  {
    TArgsBlock Block(F);
    if (!F.SetValue(Target, F.FValue, *Block.Args))
      KxInterpreterErrorN(104, R.B->T[size_t(Tok)].Start, Target);
  }
  R.Lazy = -1;
  Rebind(F, R);
}

bool TKxInterpreterFunction::TCompiled::TCallAssign::PureAgain(TFn& F,
                                                               TKxInterpreterFunctionDesc* D,
                                                               const TBody& B) {
  if (!B.Pure) B.Pure = std::make_unique<TPure>();
  TPure& P = *B.Pure;
  if ((P.D != D || !PureStands(F, P)) && !MakePure(F, D, B, P)) return false;
  if (!PureLive(P) || (P.Routines[0]->ResultSlot < 0 && !PureLastAssign(*P.Routines[0]))) {
    B.PureOff = true;
    return false;
  }
  P.QuietUses = F.FStreamUses;
  return true;
}

inline const TKxPureRoutine* TKxInterpreterFunction::TCompiled::TCallAssign::PureFor(
    TFn& F, const TCall& C, TKxInterpreterFunctionDesc* D, const TBody& B, TKxPureDepth& At) {
  // Answers the calls' names may not rest on, and names looked up other
  // than locals first (the answer kept once known, read without a call).
  const signed char Locals = F.FLocalsFirst;
  if (F.FOnGetValue || (Locals < 0 ? !F.LocalsFirst() : !Locals)) return nullptr;
  const TPure* const Kept = B.Pure.get();
  if (!(Kept && Kept->Made && Kept->D == D && Kept->QuietUses == F.FStreamUses &&
        Kept->Serial == F.FSerial && Kept->Epoch == KxInterpreterLookupEpoch() &&
        (Kept->Units.empty() || Kept->Unit == F.FCurUnitSerial)) &&
      !PureAgain(F, D, B))
    return nullptr;
  TPure& P = *B.Pure;
  // Where the compiled call would run the body: inside the call's own
  // depths (see TAtCall), one saved state up (see TLightFrame).
  At = TKxPureDepth{F.FValueTop + C.StackDepth, F.FNesting + C.EvalDepth + 1, F.FStateTop + 1};
  const TKxPureRoutine* R = P.Routines[0].get();
  if (!KxPureRoomAt(*R, At)) return nullptr;
  if (!P.Units.empty()) {
    // The unit-level variables as the bindings the tree was made on find
    // them, each still holding a number of its type (see TPure::Units);
    // names answered ahead go the compiled way.
    TKxInterpreterAdapter* const A = F.FAdapter;
    // (The answer kept once known, read without a call.)
    const bool Ahead = F.FAheadMode < 0 ? F.AheadMode() : F.FAheadMode > 0;
    if (Ahead || !A || A != P.A || F.FCurUnitSerial != P.Unit ||
        A->SrcVars()->Changes() != P.VarsA || P.Units.size() > size_t(KxPureMaxUnits))
      return nullptr;
    for (size_t I = 0; I < P.Units.size(); ++I) {
      const TVarData& V = P.Units[I]->Value.Data();
      if (V.VType != P.UnitTypes[I]) return nullptr;
      P.UnitVals[I] = V.VType == varBoolean ? (V.VBoolean ? 1 : 0) : V.VInteger;
    }
  }
  return R;
}

void TKxInterpreterFunction::TCompiled::TCallAssign::PureUnitsBack(const TBody& B) {
  const TPure& P = *B.Pure;
  for (size_t I = 0; I < P.Units.size(); ++I)
    PutNumber(P.Units[I]->Value.Data(), P.UnitTypes[I], P.UnitVals[I]);
}

auto TKxInterpreterFunction::TCompiled::TPureMaker::UnitIndex(Integer Slot, bool& Bool) -> Integer {
  const TBody& B = *At->B;
  const size_t I = size_t(Slot - B.VarCount);
  TKxInterpreterAdapter* const A = F.FAdapter;
  const TBody::TUnitBinding& Last = B.LastUnits;
  // The body's last binding, as its light call takes it while everything
  // it rests on stands (see CheckUnitsFresh).
  if (Slot < B.VarCount || I >= B.UnitNames.size() || !A) return -1;
  if (!Last.Valid || Last.Adapter != A || Last.Serial != F.FCurUnitSerial ||
      Last.Epoch != KxInterpreterLookupEpoch() || Last.Vars != A->SrcVars()->Changes() ||
      I >= Last.Found.size()) {
    // Not bound so yet: the body's next compiled run binds it.
    Later = true;
    return -1;
  }
  if (!Last.Found[I]) return -1;
  TKxInterpreterVar* const V = Last.Found[I];
  // Declared Integer or Boolean, holding one: what it takes stays of its type.
  const Word T = V->Value.Data().VType;
  if ((T != varInteger && T != varBoolean) || Word(V->VTyp & varTypeMask) != T) return -1;
  Bool = T == varBoolean;
  for (size_t J = 0; J < P.Units.size(); ++J)
    if (P.Units[J] == V) return P.UnitTypes[J] == T ? Integer(J) : -1;
  if (Integer(P.Units.size()) >= KxPureMaxUnits) return -1;
  P.Units.push_back(V);
  P.UnitTypes.push_back(T);
  return Integer(P.Units.size() - 1);
}

bool TKxInterpreterFunction::TCompiled::TCallAssign::PureRan(TFn& F,
                                                             TKxInterpreterFunctionDesc* D,
                                                             const TBody& B,
                                                             const TKxPureRoutine& R,
                                                             Integer* Frame,
                                                             const TKxPureDepth& At,
                                                             Variant& Out) {
  if (!KxPureRun(R, Frame, At)) {
    if (++B.Pure->Stops >= MaxPureStops) B.PureOff = true;
    return false;
  }
  PureLeave(F, D, B, R, Frame, Out);
  return true;
}

bool TKxInterpreterFunction::TCompiled::TCallAssign::RunPure(TFn& F, const TCall& C,
                                                             TKxInterpreterFunctionDesc* D,
                                                             const TBody& B, const Variant* Vals,
                                                             Integer Count, Variant& Out) {
  TKxPureDepth At;
  const TKxPureRoutine* R = PureFor(F, C, D, B, At);
  if (!R) return false;
  Integer Frame[KxPureMaxSlots];
  for (Integer I = 0; I < Count; ++I) Frame[I] = TPureMaker::NumberOf(Vals[I]);
  return PureRan(F, D, B, *R, Frame, At, Out);
}

bool TKxInterpreterFunction::TCompiled::TCallAssign::RunPureGeneral(TFn& F, TRun& Caller,
                                                                 const TCall& C,
                                                                 TKxInterpreterFunctionDesc* D,
                                                                 const TBody& B,
                                                                 const Variant* Vals,
                                                                 Integer Count, Variant& Out,
                                                                 TPlaces* Places) {
  // Each value of its parameter's own type, as a frame would bind it bit
  // for bit.
  for (Integer I = 0; I < Count; ++I)
    if (Vals[I].Data().VType != Word(D->ParamTypes[size_t(I)] & ~varByRef)) return false;
  // Var parameters that share a variable with another name run compiled.
  if (C.Callee.Refs && SharesSeen(F, Caller, C, C.Callee.Refs, Count)) return false;
  // So do two given one element or one field: each write is seen by the other.
  if (Places)
    for (Integer I = 0; I < Places->size(); ++I)
      for (Integer J = I + 1; J < Places->size(); ++J)
        if (SamePlace((*Places)[I], (*Places)[J])) return false;
  TKxPureDepth At;
  const TKxPureRoutine* R = PureFor(F, C, D, B, At);
  if (!R) return false;
  Integer Frame[KxPureMaxSlots];
  for (Integer I = 0; I < Count; ++I) Frame[I] = TPureMaker::NumberOf(Vals[I]);
  if (!PureRan(F, D, B, *R, Frame, At, Out)) return false;
  // The var parameters' values go back to the arguments' names as the
  // compiled call writes them (see WriteBack): in order, in place where
  // each name's variable takes a number of that type as it is.
  const uint32_t Refs = C.Callee.Refs;
  // Elements and fields go back as the compiled call stores them.
  bool Direct = !Places;
  for (Integer I = 0; I < Count && Direct; ++I) {
    if (!(Refs & (1u << I))) continue;
    const TKxInterpreterVar* V = Caller.Slots[static_cast<const TLocal&>(*C.Args[size_t(I)]).Slot];
    const Word Base = V ? V->VTyp & varTypeMask : 0;
    Direct = V && PlainScalar(V->Value.Data().VType) &&
             (Base == 0 || Base == varVariant || Base == Word(D->ParamTypes[size_t(I)] & ~varByRef));
  }
  if (Direct) {
    for (Integer I = 0; I < Count; ++I)
      if (Refs & (1u << I))
        PutNumber(Caller.Slots[static_cast<const TLocal&>(*C.Args[size_t(I)]).Slot]->Value.Data(),
                  Word(D->ParamTypes[size_t(I)] & ~varByRef), Frame[I]);
    return true;
  }
  TValueRoom Back;
  Variant* const Values = Back.Make(Count);
  for (Integer I = 0; I < Count; ++I)
    if (Refs & (1u << I)) PutNumber(Values[I].Data(), Word(D->ParamTypes[size_t(I)] & ~varByRef), Frame[I]);
  // Inside the call's depths, as the compiled call writes them, with its
  // conversion errors as an expression's reading gives them.
  TAtCall Depth(F, C);
  try {
    WriteBack(F, Caller, C, D, Refs, Count, Values, true, Out, Places);
  } catch (EVariantError&) {
    if (C.ErrorsThrough()) throw;
    KxExpressionConversionError(F.PosBeg());
  }
  return true;
}

bool TKxInterpreterFunction::TCompiled::TCallAssign::RunPureLocals(TFn& F, TRun& R,
                                                                const TCall& C,
                                                                TKxInterpreterFunctionDesc* D,
                                                                Integer Count, Variant& Out) {
  TCall::TCallee& K = C.Callee;
  const uint32_t Refs = K.Refs;
  // What the general light call asks before it runs the tree (see
  // FastCallBody, VarArgsReady and RunPureGeneral), asked here in one go.
  if (!D || K.Lean || !Refs || R.Hooked || Count > MaxFastParams || F.FParsed || F.FBreak ||
      F.FContinue || F.FStateTop >= KxStackSize - 1 || D->ParamCount != Count ||
      Integer(C.Args.size()) != Count)
    return false;
  TBody* const B = ReadyNow(F, K, D);
  if (!B || B->PureOff || SharesSeen(F, R, C, Refs, Count)) return false;
  Integer Frame[KxPureMaxSlots];
  TKxInterpreterVar* Vars[MaxFastParams] = {};
  for (Integer I = 0; I < Count; ++I) {
    const Word T = Word(D->ParamTypes[size_t(I)] & ~varByRef);
    const TExpr& E = *C.Args[size_t(I)];
    if (Refs & (1u << I)) {
      if (!C.ArgPure[size_t(I)] || E.Kind != TExpr::ekLocal) return false;
      const auto& L = static_cast<const TLocal&>(E);
      TKxInterpreterVar* const V = R.Slots[L.Slot];
      if (!V) return false;
      // The variable takes the number back in place (see RunPureGeneral).
      const Word VT = V->Value.Data().VType, Base = V->VTyp & varTypeMask;
      if (VT != T || VT == L.RecordType || !PlainScalar(VT) ||
          !(Base == 0 || Base == varVariant || Base == T))
        return false;
      Vars[I] = V;
      // Its number read here, as SlotSmall reads it from the same variable.
      if (E.SmallFn == &SlotSmall && E.DirectSlot == L.Slot) {
        if (T != varInteger && T != varBoolean) return false;
        Frame[I] = T == varInteger ? V->Value.Data().VInteger : V->Value.Data().VBoolean ? 1 : 0;
        continue;
      }
    }
    // Read as the direct call reads it (see FreeArgValue), of the
    // parameter's own type.
    Integer N = 0;
    TSmall S = skOther;
    try {
      S = SmallOf(E, R, N);
    } catch (...) {
      return false;
    }
    if (!(T == varInteger ? S == skInt : T == varBoolean && S == skBool)) return false;
    Frame[I] = N;
  }
  TKxPureDepth At;
  const TKxPureRoutine* PR = PureFor(F, C, D, *B, At);
  // A run that has to stop is left to the general call, which runs it
  // again and counts the stop once (see PureRan).
  if (!PR || !KxPureRun(*PR, Frame, At)) return false;
  PureLeave(F, D, *B, *PR, Frame, Out);
  for (Integer I = 0; I < Count; ++I)
    if (Refs & (1u << I))
      PutNumber(Vars[I]->Value.Data(), Word(D->ParamTypes[size_t(I)] & ~varByRef), Frame[I]);
  return true;
}

bool TKxInterpreterFunction::TCompiled::TCallAssign::LeanPure(TFn& F, const TRun& R,
                                                            const TCall& C,
                                                            TKxInterpreterFunctionDesc* D,
                                                            Integer* Frame, const TSmall* Kinds,
                                                            Integer Count, Variant& Out) {
  TCall::TCallee& K = C.Callee;
  // What the lean call asks before it runs the tree (see FastCallBody).
  if (!LeanPureFits(R, C, D) || F.FParsed || F.FBreak || F.FContinue ||
      F.FStateTop >= KxStackSize - 1 || D->ParamCount != Count)
    return false;
  TBody* const B = ReadyNow(F, K, D);
  if (!B || B->PureOff) return false;
  // Each value of its parameter's own type, as the lean call binds it.
  for (Integer I = 0; I < Count; ++I) {
    const TSmall S = Kinds[I];
    const Word T = Word(D->ParamTypes[size_t(I)]);
    if (!(S == skInt ? T == varInteger : S == skBool && T == varBoolean)) return false;
  }
  TKxPureDepth At;
  const TKxPureRoutine* PR = PureFor(F, C, D, *B, At);
  // A run that has to stop is left to the lean call, which runs it again
  // and counts the stop once (see PureRan).
  if (!PR || !KxPureRun(*PR, Frame, At)) return false;
  PureLeave(F, D, *B, *PR, Frame, Out);
  ++C.PureRuns;
  return true;
}

}  // namespace kx
