// Frames and exceptions of compiled bodies: the light call of a compiled
// routine in a kept frame, raise, try..except and try..finally, and the entry
// from the interpreter into a compiled body.
#include "KxInterpreterCompiled.internal.h"

namespace kx {

auto TKxInterpreterFunction::TCompiled::TRaise::ValueOf(TFn& F, TRun& R, Variant& V) const -> bool {
  const TKxInterpreterVar* X = nullptr;
  if (Slot >= 0) {
    // A unit-level slot names what a lookup finds now, or nothing (read by
    // the evaluator then).
    if (Slot >= R.B->VarCount) UnitsAgain(F, R);
    X = R.Slots[Slot];
  } else if (!CaughtName.empty()) {
    for (const TCaught* C = R.Caught; C && !X; C = C->Outer)
      if (Cmp(C->Name, CaughtName)) X = C->Var;
  } else if (!Named.empty()) {
    // Anything else the name means now is read by the evaluator.
    TObject* O = NamedNow(F, R, Named);
    if (!O) return false;
    V = O2V(O);
    return true;
  } else {
    return Object && Object->ValueOf(F, R, V);
  }
  // A var parameter's reference is read as the evaluator reads it.
  if (!X || (X->Value.Data().VType & varByRef)) return false;
  V = X->Value;
  return true;
}

auto TKxInterpreterFunction::TCompiled::TRaise::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  std::unique_ptr<Exception> E;
  // The object the designator creates is the one handed over.
  KxNoteCreatedException(nullptr);
  if (Exception* M = Made(F, R)) {
    E.reset(M);
    if (F.FTokenStart != R.B->T[size_t(End)].Start || F.FBacked) Sync(F, R, End);
    R.Lazy = -1;
    if (!Pending && !R.Across) E->Raise();
    F.FPendingRaise = std::move(E);
    F.FRaising = F.FExit = true;
    return;
  }
  Variant V;
  const bool Compiled = ValueOf(F, R, V);
  if (Compiled || Plain) {
    if (!Compiled) ByName(F, R, V);
    // The stream stands after the designator, as reading it leaves it (a
    // call there left it so already).
    if (F.FTokenStart != R.B->T[size_t(End)].Start || F.FBacked) Sync(F, R, End);
    R.Lazy = -1;
    E = F.RaiseValue(V, R.B->T[size_t(ObjTok)].Start);
  } else {
    NoteTokenRead(Slot >= 0 || !CaughtName.empty() || !Named.empty() || Object
                      ? "given up: raise's exception object"
                      : "raise: exception object read by tokens");
    KxNoteTokenReadStatement();
    Sync(F, R, Tok);
    R.Lazy = -1;
    E = F.RaiseObject();
  }
  if (!Pending && !R.Across) E->Raise();
  F.FPendingRaise = std::move(E);
  F.FRaising = F.FExit = true;
}

auto TKxInterpreterFunction::TCompiled::TRaise::MadeOf() const -> const TCall* {
  if (MadeKnown.load(std::memory_order_acquire)) return MadeCall.load(std::memory_order_relaxed);
  const TCall* Found = nullptr;
  if (Object && Object->Calls.size() == 1 && Object->Root && Object->Root->Kind == TExpr::ekCall) {
    const auto& C = static_cast<const TCall&>(*Object->Root);
    if (&C == Object->Calls[0] && !C.ClassName.empty() && !C.Base && !C.Indexed && C.Args.size() == 1 &&
        C.ArgFirst.size() == 1 && Cmp(C.Name, "Create"))
      Found = &C;
  }
  MadeCall.store(Found, std::memory_order_relaxed);
  MadeKnown.store(true, std::memory_order_release);
  return Found;
}

// C.Create('text'): the class as ClassCall finds it (what the evaluator
// finds for the name: no local, no name answered ahead, the first adapter
// with a class of that name), then the member as KnownClassMember finds it
// there; the exception is made only when that member is the library's
// Create of the exception classes, which reads nothing else of the
// interpreter and cannot fail on a text. The object goes out as the
// exception in flight; it is given to scripts where a handler names it.
auto TKxInterpreterFunction::TCompiled::TRaise::Made(TFn& F, TRun& R) const -> Exception* {
  const TCall* C = MadeOf();
  // Wherever the call's own way would give up before running (near the
  // limits of nesting and the value stack, after its bails, in an
  // interpreter that is no unit) it goes the way it went, with the errors
  // found there.
  if (!C || !Object->Roomy(F) || Object->Bails >= MaxBails) return nullptr;
  if (!F.FAsUnitKnown) {
    F.FAsUnit = dynamic_cast<TKxInterpreterUnit*>(&F);
    F.FAsUnitKnown = true;
  }
  if (!F.FAsUnit) return nullptr;
  const size_t A = size_t(C->ArgFirst[0]);
  const TTok* T = R.B->T.data();
  if (T[A].Kind != ttString || T[A + 1].Kind != ttRB || size_t(C->AfterTok) != A + 2) return nullptr;
  const TClass K = TCallAssign::ClassIn(F, R, *C);
  if (!K) return nullptr;
  TKxMemberSite& W = C->Site;
  if (!TCallAssign::PlainOwner(F, W)) return nullptr;
  if (W.Find(F.FAdapter, F.FSharedAdapter, K, C->Name, 1, true) != TKxMemberSite::mkGetter ||
      !KxInterpreter_SysUtils::MakesException(W.Getter->Func))
    return nullptr;
  const Variant& Text = T[A].Value;
  if (Text.Data().VType != varString && Text.Data().VType != varUString) return nullptr;
  return KxInterpreter_SysUtils::NewExceptionOf(K, Text.AsString());
}

// The lone name of the exception object asked for as the evaluator reads
// a designator without brackets or members: with the stream after the
// name, the interpreter's lookup (locals, what it answers ahead, the
// adapters, the host's name event) gives the value or error 104 at the
// name. What answers may be a routine, run here.
auto TKxInterpreterFunction::TCompiled::TRaise::ByName(TFn& F, TRun& R, Variant& V) const -> void {
  const TTok& Name = R.B->T[size_t(ObjTok)];
  Sync(F, R, End);
  R.Lazy = -1;
  TKxInterpreterArgs* const Args = F.FCurrArgs;
  Args->Clear();
  Args->Indexed = false;
  Args->Count = 0;
  Args->Obj = nullptr;
  Args->ObjTyp = 0;
  // The token after the name ends the statement: nothing uses a result.
  Args->ResultUsed = Args->ResultForced;
  Args->IndexHandled = false;
  VarClear(V);
  // The block holds no call target once the name is read.
  struct TClear {
    TKxInterpreterArgs& A;
    ~TClear() {
      A.Obj = nullptr;
      A.ObjTyp = 0;
      VarClear(A.TargetValue);
      A.Count = 0;
    }
  };
  {
    TClear Clear{*Args};
    try {
      if (!F.GetValue(Name.Text, V, *Args)) KxInterpreterErrorN(104, Name.Start, Name.Text);
      if (ReadNeedsCompletion(V, *Args)) F.CompleteRead(Name.Start, V, *Args);
    } catch (...) {
      Rebind(F, R);
      throw;
    }
  }
  // Host code or a routine may have run: the slots follow what it did.
  Rebind(F, R);
}

auto TKxInterpreterFunction::TCompiled::TReraise::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  Sync(F, R, End);
  R.Lazy = -1;
  KxInterpreterError(4, R.B->T[size_t(Tok)].Start);
}

// The position of the 'begin' after the routine's header and its var
// sections, or -1; the stream is left as it was.
auto TKxInterpreterFunction::TCompiled::TCallAssign::FindBegin(TFn& F, const TKxInterpreterFunctionDesc* D) -> Integer {
  const TTokenMark M = F.Mark();
  const bool Backed = F.FBacked;
  Integer Pos = -1;
  try {
    F.JumpTo(D->BodyStart, ttSemicolon);
    F.NextToken();
    // var sections only: names, types and array bounds up to 'begin'.
    if (F.FTTyp == ttVar)
      for (Integer N = 0; N < 4096 && F.FTTyp != ttBegin; ++N) {
        const TTokenKind K = F.FTTyp;
        if (K == ttEmpty || K == ttConst || K == ttEnd || K == ttProcedure || K == ttFunction)
          break;
        F.NextToken();
      }
    if (F.FTTyp == ttBegin) Pos = F.FTokenStart;
  } catch (...) {
    Pos = -1;
  }
  F.Restore(M);
  F.FBacked = Backed;
  return Pos;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::InitResult(const TKxInterpreterFunctionDesc* D, TCall::TCallee& K, Variant& V) -> void {
  IKxInterpreterDataType* DT = D->ResDataType.get();
  if (!DT) {
    V = Null();
    return;
  }
  if (K.InitType == DT || typeid(*DT) == typeid(TKxInterpreterSimpleDataType)) {
    const Word VT = static_cast<TKxInterpreterSimpleDataType*>(DT)->FVarType;
    if (K.InitType != DT || K.InitVarType != VT) {
      K.InitType = nullptr;
      K.InitValue = Variant();
      DT->Init(K.InitValue);
      K.InitType = DT;
      K.InitVarType = VT;
    }
    V = K.InitValue;
    return;
  }
  DT->Init(V);
}

// Rare once a call site has run: kept out of the callers' way.
[[gnu::cold]] auto TKxInterpreterFunction::TCompiled::TCallAssign::Ready(TFn& F, TCall::TCallee& K, TKxInterpreterFunctionDesc* D) -> TBody* {
  const uint64_t Epoch = KxInterpreterLookupEpoch();
  const uint64_t Scope = F.CompiledBodyScope();
  K.ReadyD = nullptr;
  const Integer Count = D->ParamCount;
  if (!TypesFit(D) || !F.LocalsFirst()) return nullptr;
  if (!D->UnitName.empty() && D->UnitName != F.FCurUnitName && !Cmp(D->UnitName, F.FCurUnitName))
    return nullptr;
  if (K.D != D || K.BodyStart != D->BodyStart) {
    K.D = D;
    K.BodyStart = D->BodyStart;
    K.BeginPos = FindBegin(F, D);
  }
  if (K.BeginPos < 0) return nullptr;
  std::shared_ptr<void>* Slot = BodySlotOf(F, K);
  if (!Slot || !*Slot) return nullptr;
  auto* B = static_cast<TBody*>(Slot->get());
  const Integer NVars = Count + (D->ResTyp ? 1 : 0);
  if (B->Failed || B->ParamCount != Count || !B->HasDesc || B->VarCount < NVars ||
      B->VarCount > NVars + MaxLightLocals || Integer(B->SlotNames.size()) != B->VarCount ||
      Integer(B->Decls.size()) != B->VarCount || B->UnitNames.size() > MaxLightUnitNames)
    return nullptr;
  for (Integer I = NVars; I < B->VarCount; ++I)
    if (!B->Decls[size_t(I)].Simple) return nullptr;
  K.Refs = VarParams(D);
  K.PlainSlots = PlainSlots(D, *B);
  K.Lean = K.PlainSlots && !K.Refs;
  if (!Scope || K.BodySlot != Slot) return B;
  K.ReadyD = D;
  K.ReadyEpoch = Epoch;
  K.ReadyUnit = F.FCurUnitSerial;
  K.ReadyScope = Scope;
  K.ReadyBodyStart = D->BodyStart;
  K.ReadyBody = B;
  K.QuietSerial = F.FSerial;
  K.QuietUses = F.FStreamUses;
  return B;
}

// Whether each var parameter's argument is a lone name the caller holds
// as a slot, standing for a variable now.
auto TKxInterpreterFunction::TCompiled::TCallAssign::VarArgsReady(const TRun& R, const TCall& C, uint32_t Refs, Integer Count) -> bool {
  for (Integer I = 0; I < Count; ++I) {
    if (!(Refs & (1u << I))) continue;
    if (!C.ArgPure[size_t(I)]) return false;
    // An element or a field: its place is marked before the call.
    if (C.Places & (1u << I)) continue;
    if (C.Args[size_t(I)]->Kind != TExpr::ekLocal) return false;
    const auto& L = static_cast<const TLocal&>(*C.Args[size_t(I)]);
    const TKxInterpreterVar* V = R.Slots[L.Slot];
    if (!V || V->Value.Data().VType == L.RecordType) return false;
  }
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::ShareVarArgs(TFn& F, const TRun& R, const TCall& C, const TKxInterpreterFunctionDesc* D, uint32_t Refs, Integer Count, TKxInterpreterVar* const* Items, TKxInterpreterVar** Slots) -> void {
  // As InFunction shares them (see VarArgument): only where this class
  // looks names up its own way; an element or a field goes back after.
  const bool Own = F.LocalsFirst();
  for (Integer I = 0; I < Count; ++I) {
    const uint32_t Bit = 1u << I;
    if (!(Refs & Bit)) continue;
    TKxInterpreterVar* X = Items[I];
    TKxInterpreterVar* To = nullptr;
    if (Own && !(C.Places & Bit) && C.Args[size_t(I)]->Kind == TExpr::ekLocal) {
      TKxInterpreterVar* V = R.Slots[static_cast<const TLocal&>(*C.Args[size_t(I)]).Slot];
      const Word Base = Word(D->ParamTypes[size_t(I)] & ~varByRef);
      if (V && V != X && !V->Ref && (V->VTyp & varTypeMask) == Base && Base != varArray() &&
          Base != varRecord())
        To = V;
    }
    X->StandFor(To);
    Slots[I] = To ? To : X;
  }
}

auto TKxInterpreterFunction::TCompiled::TCallAssign::SharesSeen(TFn& F, const TRun& R, const TCall& C, uint32_t Refs, Integer Count) -> bool {
  // (The answer kept once known, read without a call.)
  const signed char Locals = F.FLocalsFirst;
  if (Locals < 0 ? !F.LocalsFirst() : !Locals) return false;
  const TKxInterpreterVar* Seen[KxMaxArgs];
  Integer N = 0;
  // Only the var parameters given names are looked at.
  uint32_t Which = Refs & ~C.Places;
  if (Count < 32) Which &= (1u << std::max<Integer>(Count, 0)) - 1;
  for (; Which; Which &= Which - 1) {
    const Integer I = Integer(__builtin_ctz(Which));
    if (I >= KxMaxArgs) break;
    if (C.Args[size_t(I)]->Kind != TExpr::ekLocal) continue;
    const Integer Slot = static_cast<const TLocal&>(*C.Args[size_t(I)]).Slot;
    if (Slot >= R.B->VarCount) return true;
    // A local slot holding another variable than the frame's own: the
    // caller's var parameter, which may stand for a unit-level one.
    const TKxInterpreterVar* V = R.Slots[Slot];
    if (!R.Frame || Slot >= R.Frame->Vars.Count() || R.Frame->Vars.Items()[Slot] != V) return true;
    for (Integer J = 0; J < N; ++J)
      if (Seen[J] == V) return true;
    Seen[N++] = V;
  }
  return false;
}

// The var parameters' values go to the names given for them, in order,
// as an assignment to each name would store them. A number or string
// for a variable of its type or an untyped one, with nothing else having
// read the stream, is stored in the caller's slot; anything else goes
// the evaluator's way, with its conversions and errors.
// Places: those of the arguments that are elements or fields (see
// MarkPlaces), marked before the call.
auto TKxInterpreterFunction::TCompiled::TCallAssign::WriteBack(TFn& F, TRun& R, const TCall& C, const TKxInterpreterFunctionDesc* D, uint32_t Refs, Integer Count, Variant* Back, bool Unseen, Variant& Out, TPlaces* Places) -> void {
  if (Unseen && Places && !Places->empty() && StorePlaces(F, R, C, Refs, Count, Back, *Places))
    return;
  if (Unseen && !(Places && !Places->empty())) {
    bool Direct = true;
    for (Integer I = 0; I < Count && Direct; ++I) {
      if (!(Refs & (1u << I))) continue;
      const auto& L = static_cast<const TLocal&>(*C.Args[size_t(I)]);
      const TKxInterpreterVar* V = R.Slots[L.Slot];
      const Word T = Back[I].Data().VType;
      const Word Base = V ? V->VTyp & varTypeMask : 0;
      Direct = V && (PlainScalar(T) || T == varString) &&
               (Base == 0 || Base == varVariant || Base == T);
    }
    if (Direct) {
      for (Integer I = 0; I < Count; ++I)
        if (Refs & (1u << I))
          R.Slots[static_cast<const TLocal&>(*C.Args[size_t(I)]).Slot]->Value = std::move(Back[I]);
      return;
    }
  }
  Sync(F, R, C.AfterTok);
  TAtCall At(F, C);
  TArgsBlock Block(F);
  TKxInterpreterArgs& A = *Block.Args;
  F.FCurrArgs = &A;
  A.Obj = nullptr;
  A.ObjTyp = 0;
  A.Count = Count;
  A.Identifier = C.Name;
  A.Types = D->ParamTypes;
  for (Integer I = 0; I < Count; ++I) {
    A.Names[size_t(I)] = C.Names[size_t(I)];
    if (Refs & (1u << I)) A.Values[size_t(I)] = std::move(Back[I]);
  }
  A.Places.clear();
  if (Places) Places->ToArgs(A.Places);
  A.HasVarArgs = true;
  F.CompleteRead(R.B->T[size_t(C.IdentTok)].Start, Out, A);
}

auto TKxInterpreterFunction::TCompiled::TTry::Exec(TFn& F, TRun& R) const -> void {
  TDepth D(F, R, Tok);
  Hook(F, R, Tok);
  std::exception_ptr Failure;
  // The exception in flight; Failure keeps it alive.
  Exception* Caught = nullptr;
  // A raise in the try part, here or in a routine a call statement of it
  // runs light, comes here without a throw; one in the other parts is
  // thrown (a handler's flags guard would stop it).
  struct TAcross {
    bool& Flag;
    const bool Was;
    ~TAcross() { Flag = Was; }
  } Across{R.Across, R.Across};
  R.Across = true;
  try {
    RunItems(F, R, Body);
  } catch (Exception& E) {
    Failure = std::current_exception();
    Caught = &E;
    DropPending(F);
  }
  R.Across = false;
  if (F.FRaising) [[unlikely]]
    return TakePending(F, R);
  if (Failure && HasHandler) [[unlikely]]
    return Handle(F, R, Failure, *Caught);
  if (Failure && HasOn) [[unlikely]]
    return HandleOn(F, R, Failure, *Caught);
  if (Failure || F.AnyFlag()) [[unlikely]]
    return Finish(F, R, Failure);
  if (!HasFinally) return;
  // As under the statement interpreter's flags guard: no flag is set
  // here, and one the finally part sets stays; an error clears them.
  try {
    RunItems(F, R, Final);
  } catch (...) {
    F.FBreak = F.FContinue = F.FExit = false;
    throw;
  }
}

// The try part raised without unwinding (see TRaise): a handler of its
// own runs with the object itself as the exception handled; otherwise
// the exception is thrown here and goes the way a thrown one goes.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TTry::TakePending(TFn& F, TRun& R) const -> void {
  std::unique_ptr<Exception> E = std::move(F.FPendingRaise);
  F.FRaising = F.FExit = false;
  // The last error owing E's message gets it before E goes, unless a
  // handler took it (see TKxInterpreterExpression::NoteHeldException).
  struct TPay {
    TFn& F;
    const Exception* E;
    ~TPay() { F.PayLastError(E); }
  } Pay{F, E.get()};
  if (HasHandler) return Handle(F, R, std::exception_ptr(), *E);
  // The object itself is the exception the clauses handle, as a
  // handler of its own takes it (see Handle); it is thrown only when
  // no clause takes it.
  if (HasOn) return HandleOn(F, R, std::exception_ptr(), *E);
  std::exception_ptr Failure;
  try {
    E->Raise();
  } catch (Exception&) {
    Failure = std::current_exception();
  }
  F.PayLastError(E.get());
  E.reset();
  Finish(F, R, Failure);
}

// Whether the name may mean something else than it meant under the same
// registrations: a variable of the frame (a local, or the variable of an
// 'on' clause running now), or anybody answering names before the
// adapters.
auto TKxInterpreterFunction::TCompiled::TTry::NameMayMove(TFn& F, const TRun& R, const String& Name) -> bool {
  if (F.GetOnGetValue() || F.AheadMode()) return true;
  if (!OwnUnitLookups(F)) return true;
  Integer Standing = 0;
  for (const auto* C = R.Caught; C; C = C->Outer, ++Standing)
    if (Cmp(C->Name, Name)) return true;
  // A frame that grew by nothing but those variables holds the slots'
  // variables (none of them so named, see KeepClass): no search.
  if (R.Frame->Vars.Count() == R.B->VarCount + Standing) return false;
  return R.Frame->Vars.FindVisibleVar(F.FCurUnitName, Name) != nullptr;
}

auto TKxInterpreterFunction::TCompiled::TTry::SeenClass(TFn& F, const TRun& R, const TOn& O) -> TClass {
  const TOn::TSeen& W = O.Seen;
  if (!W.Class || W.A != F.FAdapter || W.S != F.FSharedAdapter || W.Serial != F.FSerial ||
      W.Unit != F.FCurUnitSerial || W.Epoch != KxInterpreterLookupEpoch() ||
      W.VarsA != F.FAdapter->SrcVars()->Changes() ||
      W.VarsS != F.FSharedAdapter->SrcVars()->Changes() || NameMayMove(F, R, O.ClassName))
    return nullptr;
  return W.Class;
}

auto TKxInterpreterFunction::TCompiled::TTry::KeepClass(TFn& F, const TRun& R, const TOn& O, TClass Class) -> void {
  TOn::TSeen& W = O.Seen;
  W.Class = nullptr;
  if (!F.FAdapter || !F.FSharedAdapter || NameMayMove(F, R, O.ClassName)) return;
  // An adapter answering names its own way may answer this one otherwise
  // next time: the token reader asks it each time the clause is reached.
  if (!KxAdapterAnswersAsOwn(*F.FAdapter) || !KxAdapterAnswersAsOwn(*F.FSharedAdapter)) return;
  for (const String& N : R.B->SlotNames)
    if (Cmp(N, O.ClassName)) return;
  for (const String& N : R.B->UnitNames)
    if (Cmp(N, O.ClassName)) return;
  W.A = F.FAdapter;
  W.S = F.FSharedAdapter;
  W.Serial = F.FSerial;
  W.Unit = F.FCurUnitSerial;
  W.Epoch = KxInterpreterLookupEpoch();
  W.VarsA = F.FAdapter->SrcVars()->Changes();
  W.VarsS = F.FSharedAdapter->SrcVars()->Changes();
  W.Class = Class;
}

// The class an 'on' clause names, looked up as the statement
// interpreter looks it up, with its errors; a name that cannot mean
// anything else since it was last looked up is not looked up again.
auto TKxInterpreterFunction::TCompiled::TTry::OnClass(TFn& F, TRun& R, const TOn& O) -> TClass {
  if (const TClass Seen = SeenClass(F, R, O)) return Seen;
  // The statement interpreter asks with the stream on the clause's
  // statement.
  Sync(F, R, O.StmtTok);
  const Integer Pos = R.B->T[size_t(O.ClassTok)].Start;
  Variant C;
  TKxInterpreterArgs* Args = F.AcquireArgs();
  bool Found;
  try {
    Found = F.GetValue(O.ClassName, C, *Args);
  } catch (...) {
    F.ReleaseArgs(Args);
    R.Lazy = -1;
    Rebind(F, R);
    throw;
  }
  F.ReleaseArgs(Args);
  R.Lazy = -1;
  Rebind(F, R);
  if (!Found) KxInterpreterErrorN(104, Pos, O.ClassName);
  if (C.Data().VType != varClass()) KxInterpreterError(106, Pos);
  const auto Class = static_cast<TClass>(C.Data().VPointer);
  if (Class) KeepClass(F, R, O, Class);
  return Class;
}

// The clauses for E, in flight as Failure (or, raised in the try part
// without unwinding, not thrown yet: Failure empty).
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TTry::HandleOn(TFn& F, TRun& R, const std::exception_ptr& Failure, Exception& E) const -> void {
  {
    for (size_t I = 0; I < Ons.size(); ++I) {
      const TOn& O = Ons[I];
      const TClass Class = OnClass(F, R, O);
      if (!Class || !E.InheritsFrom(Class)) {
        if (O.Stmt) SkipCheck(F, R, O.StmtTok, O.Stmt->SkipDepth);
        continue;
      }
      RunOn(F, R, O, E, Failure);
      if (F.AnyFlag()) return;
      SkipOns(F, R, I + 1);
      if (BadAfterOns >= 0) OnsStopped(F, R);
      if (HasOnElse) PassOver(F, R, OnElse, OnElseBadTok);
      if (StrayAfterOns >= 0) StrayAfterOnsAt(F, R);
      if (HasAfterOns) PassOver(F, R, AfterOns, AfterOnsBadTok);
      R.Lazy = End;
      return;
    }
    if (BadAfterOns >= 0) OnsStopped(F, R);
    if (StrayAfterOns >= 0) StrayAfterOnsAt(F, R);
    if (HasAfterOns) PassOver(F, R, AfterOns, AfterOnsBadTok);
    if (HasOnElse) {
      bool Flagged = false;
      F.RunHandler(E, Failure, [&] {
        RunItems(F, R, OnElse);
        Flagged = F.AnyFlag();
      });
      if (!Flagged) R.Lazy = End;
      return;
    }
    Sync(F, R, End);
    R.Lazy = -1;
    if (Failure) std::rethrow_exception(Failure);
    E.Raise();
  }
}

// The clause O's statement for the exception E, its variable (when it
// names one) a local of the frame meanwhile, as the statement
// interpreter declares it.
namespace {

// A clause variable kept for the next clause on this thread: a handled
// raise links it to the frame and takes it back, with nothing allocated.
// The clause takes it once and hands it to both helpers. Kept in the
// thread's static block, it is reached without a call.
[[gnu::tls_model("initial-exec")]] thread_local std::unique_ptr<TKxInterpreterVar> KxSpareClauseVar;

TKxInterpreterVar* KxTakeClauseVar(std::unique_ptr<TKxInterpreterVar>& Spare, const String& UnitName,
                                   const String& Name, Variant&& Value) {
  TKxInterpreterVar* V = Spare ? Spare.release() : new TKxInterpreterVar;
  // A kept variable mostly comes back to the clause it served: its names
  // are copied only when they differ.
  if (V->UnitName != UnitName) V->UnitName = UnitName;
  if (V->Identifier != Name) V->Identifier = Name;
  V->VTyp = varObject();
  V->Value = std::move(Value);
  return V;
}

// Var out of the frame's list: kept for the next clause (one kept is
// enough for loops and a handler inside a handler makes its own). One the
// list no longer holds was deleted with it.
void KxDropClauseVar(std::unique_ptr<TKxInterpreterVar>& Spare, TKxInterpreterVarList& Vars,
                     TKxInterpreterVar* Var) {
  if (!Vars.UnlinkVar(Var)) return;
  std::unique_ptr<TKxInterpreterVar> Own(Var);
  if (Spare) return;
  // What the clause left in it goes now, as a removed variable's would (the
  // exception object itself is a plain word: nothing to release).
  if (Own->Value.Data().VType == varObject()) Own->Value.Data() = TVarData();
  else VarClear(Own->Value);
  Own->Typ.clear();
  Spare = std::move(Own);
}

}  // namespace

auto TKxInterpreterFunction::TCompiled::TTry::RunOn(TFn& F, TRun& R, const TOn& O, Exception& E, const std::exception_ptr& Failure) -> void {
  TKxInterpreterVar* Var = nullptr;
  std::unique_ptr<TKxInterpreterVar>* Spare = nullptr;
  if (!O.VarName.empty()) {
    Spare = &KxSpareClauseVar;
    Var = KxTakeClauseVar(*Spare, F.FCurUnitName, O.VarName, O2V(&E));
    R.Frame->Vars.LinkVar(Var);
  }
  TFrame* const Frame = R.Frame;
  struct TDrop {
    TRun& R;
    TFrame* Frame;
    std::unique_ptr<TKxInterpreterVar>* Spare;
    TKxInterpreterVar* Var;
    bool Hides;
    ~TDrop() {
      if (!Var) return;
      KxDropClauseVar(*Spare, Frame->Vars, Var);
      // A slot bound again while the variable stood may name it.
      if (Hides) Refind(R);
      R.UnitBound = false;
    }
  } Drop{R, Frame, Spare, Var, O.HidesSlot};
  const TCaught Caught{O.VarName, Var, R.Caught};
  struct TUnbind {
    TRun& R;
    const TCaught* Was;
    ~TUnbind() { R.Caught = Was; }
  } Unbind{R, R.Caught};
  struct TGrow {
    Integer& Grown;
    const Integer Was;
    ~TGrow() { Grown = Was; }
  } Grow{R.Grown, R.Grown};
  if (Var) {
    R.Caught = &Caught;
    R.Grown = O.HidesSlot || R.Grown >= TRun::Hiding ? TRun::Hiding : R.Grown + 1;
  }
  // One pointer for the clause's body keeps it inside the function object,
  // with nothing allocated.
  struct THere {
    TFn& F;
    TRun& R;
    const TOn& O;
  } Here{F, R, O};
  F.RunHandler(E, Failure, [H = &Here] {
    TFn& F = H->F;
    TRun& R = H->R;
    const TOn& O = H->O;
    if (O.Stmt && !O.NamesVar) {
      O.Stmt->Exec(F, R);
      // Read by tokens, the stream stands after the statement when it set
      // no flag itself (one set before the handler comes back after it).
      if (!F.AnyFlag()) R.Lazy = O.Stmt->End;
      return;
    }
    NoteTokenRead("try: on clause naming its exception variable");
    Sync(F, R, O.StmtTok);
    F.InterpretStatement();
    R.Lazy = -1;
    Rebind(F, R);
  });
  if (!Var) return;
  // What the grown frame hid is bound again.
  KxDropClauseVar(*Spare, Frame->Vars, Var);
  Drop.Var = nullptr;
  R.Grown = Grow.Was;
  if (O.HidesSlot) Refind(R);
  // Unit-level slots bound while the grown frame stood were left empty.
  R.UnitBound = false;
  Rebind(F, R);
}

// The try part raised (Failure) or a flag ended it: the statement
// interpreter skips it again from the start, then runs the finally part
// with the flags put aside, or skips the except part. A raise goes on
// after the finally part from where the stream then stands.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TTry::Finish(TFn& F, TRun& R, const std::exception_ptr& Failure) const -> void {
  if ((Failure && !HasFinally) || BodyStops) return FinishByTokens(F, R, Failure);
  for (const TStmt* S : Body.Stmts) SkipCheck(F, R, S->Tok, S->SkipDepth);
  if (!HasFinally) {
    R.Lazy = End;
    return;
  }
  const bool Break = F.FBreak, Continue = F.FContinue, Exit = F.FExit;
  F.FBreak = F.FContinue = F.FExit = false;
  try {
    RunItems(F, R, Final);
  } catch (...) {
    F.FBreak = F.FContinue = F.FExit = false;
    throw;
  }
  // A flag the finally part set leaves the stream where that flag left it.
  if (!F.AnyFlag()) R.Lazy = End;
  F.FBreak = F.FBreak || Break;
  F.FContinue = F.FContinue || Continue;
  F.FExit = F.FExit || Exit;
  if (!Failure) return;
  if (R.Lazy >= 0) Sync(F, R, R.Lazy);
  R.Lazy = -1;
  std::rethrow_exception(Failure);
}

// Handlers left to the statement interpreter, after a raise.
[[gnu::noinline]] auto TKxInterpreterFunction::TCompiled::TTry::FinishByTokens(TFn& F, TRun& R, const std::exception_ptr& Failure) const -> void {
  Sync(F, R, Tok);
  R.Lazy = -1;
  // Passing over the try part again may refuse it (see BodyStops): the
  // handlers are read by tokens only past that.
  F.SkipTryTo(F.GetCurPos());
  NoteTokenRead("try: on handlers after a raise");
  if (Failure) F.HandleTryFailure(Failure);
  else F.FinishTry();
  Rebind(F, R);
  if (!F.AnyFlag()) CheckAt(F, R, End);
}

namespace {

// A record or array a body keeps as a variable's declared value, holding
// nothing of a run: the frame's variable holds the very record or array the
// declarations made (both are shared by reference), and what the run puts
// into it (an open search, a file, the elements' values) must go with the
// run, not live on with the body. A record gets a new one of its type, as
// declared (the body is compiled before its first statement runs); an
// array keeps its type alone (only that is read of a declared value that
// is not of a simple type, and a copy would double a big array's room).
void KxOwnDeclared(Variant& V) {
  const Word T = V.Data().VType;
  if (T != varRecord() && T != varArray()) return;
  const auto* H = static_cast<const TKxInterpreterRecHolder*>(V.Data().VPointer);
  Variant Own;
  if (T == varRecord() && H && H->RecordDesc) {
    H->RecordDesc->NewRecord(Own);
  } else {
    Own.Data().VType = T;
    Own.Data().VPointer = nullptr;
  }
  V = std::move(Own);
}

}  // namespace

bool TKxInterpreterFunction::RunCompiledBody(TKxInterpreterFunctionDesc* FunDesc, TFrame* Frame,
                                             Integer ParamCount) {
  // What the reader did since compiled code last ran is unknown to it.
  ++FStreamUses;
  if (FParsed || FBacked || FTTyp != ttBegin || !Frame || Frame != FFrame ||
      !(LocalsFirst() || AheadMode())) {
    if (TCompiled::RunAsking(*this, FunDesc, Frame, ParamCount)) return true;
    NoteTokenRead(FParsed                          ? "body: parsed source"
                  : FBacked                        ? "body: token stream backed"
                  : FTTyp != ttBegin               ? "body: no begin"
                  : !Frame || Frame != FFrame      ? "body: other frame"
                                                   : "body: names looked up before locals");
    return false;
  }
  std::shared_ptr<void>* Slot = CompiledBodySlot(FTokenStart);
  if (!Slot) return false;
  if (!*Slot) {
    std::shared_ptr<TCompiled::TBody> Made = TCompiled::Compile(*this, ParamCount, FunDesc != nullptr);
    for (TCompiled::TBody::TDecl& D : Made->Decls) KxOwnDeclared(D.Init);
    *Slot = std::move(Made);
  }
  // Kept while it runs: a nested call may drop the source's caches.
  std::shared_ptr<TCompiled::TBody> B = std::static_pointer_cast<TCompiled::TBody>(*Slot);
  if (B->Failed) {
    NoteTokenRead((String("body not compiled: ") + B->FailWhy).c_str());
    return false;
  }
  if (B->VarCount != Frame->Vars.Count() || B->ParamCount != ParamCount ||
      B->HasDesc != (FunDesc != nullptr)) {
    NoteTokenRead("body: frame unlike the compiled one");
    return false;
  }

  const size_t N = B->SlotNames.size();
  const size_t All = N + B->UnitNames.size();
  TKxInterpreterVar* Inline[16];
  std::vector<TKxInterpreterVar*> Heap;
  TKxInterpreterVar** Slots = Inline;
  if (All > 16) {
    Heap.resize(All);
    Slots = Heap.data();
  }
  // A var parameter's slot is the variable it stands for.
  for (size_t I = 0; I < N; ++I) {
    TKxInterpreterVar* V = Frame->Vars[Integer(N - 1 - I)];
    Slots[I] = V->Ref ? V->Ref : V;
  }
  // Flags set by the caller (a routine called from a loop's condition) end
  // the body at once, the stream past 'begin'.
  TCompiled::TRun R{B.get(), Frame, Slots, 1, StatementsWatched()};
  R.Fn = this;
  TCompiled::FieldsAgain(*this, R);
  TCompiled::TAhead Ahead;
  if (FAheadMode > 0) R.Ahead = &Ahead;
  TCompiled::CheckUnits(*this, R);
  TCompiled::RunItems(*this, R, B->Root);
  // Leave the stream where reading the body would have left it.
  if (AnyFlag()) {
    if (R.Lazy >= 0) TCompiled::Sync(*this, R, R.Lazy);
  } else {
    TCompiled::Sync(*this, R, B->EndIdx);
  }
  return true;
}

void TKxInterpreterFunction::RunMainBlock() {
  // A class looking names up its own way runs it as its routine bodies
  // run: compiled with the names it answers ahead (the form interpreter),
  // or on the asking tree; otherwise (an instance switched to read tokens,
  // a class saying nothing of its names) it reads the block as it always
  // did, with no frame. So does a stream the compiled code cannot start from.
  if (FParsed || FBacked || FTTyp != ttBegin ||
      (!LocalsFirst() && !AheadMode() && !TCompiled::RunsAsking(*this))) {
    InterpretBegin();
    return;
  }
  // No variable of its own, not even a Result: every name the block uses
  // is the unit's, as without a frame. Lookups find nothing in it.
  struct TMain {
    TKxInterpreterFunction& F;
    TFrame* const WasFrame;
    TFrame* const WasMain;
    TFrame Frame;
    explicit TMain(TKxInterpreterFunction& Fn) : F(Fn), WasFrame(Fn.FFrame), WasMain(Fn.FMainFrame) {
      Frame.Prev = WasFrame;
      F.FFrame = F.FMainFrame = &Frame;
    }
    ~TMain() {
      F.FFrame = WasFrame;
      F.FMainFrame = WasMain;
    }
  } Main(*this);
  if (!RunCompiledBody(nullptr, &Main.Frame, 0)) InterpretBegin();
}

}  // namespace kx
