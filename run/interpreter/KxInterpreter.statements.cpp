// The statement interpreter: statements run straight from the source, call
// frames with their locals, declarations and exception handling.
#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>
#include <vector>

#include "KxInterpreter.h"
#include "KxInterpreterEval.internal.h"
#include "KxInterpreterTokenRead.internal.h"
#include "SysUtils.h"

namespace kx {

VCL_CLASS_EX(TKxInterpreterFunction, TKxInterpreterExpression, nullptr, (void)0)

namespace {

// Clears the jump flags while a finally or except block runs. When the block
// ends normally, each flag is its saved value combined with what the block
// set; an exception leaving the block replaces the pending jump.
struct TFlagsGuard {
  bool &Break, &Continue, &Exit;
  bool SavedBreak, SavedContinue, SavedExit;
  int Unwinding = std::uncaught_exceptions();
  TFlagsGuard(bool& B, bool& C, bool& E)
      : Break(B), Continue(C), Exit(E), SavedBreak(B), SavedContinue(C), SavedExit(E) {
    B = C = E = false;
  }
  ~TFlagsGuard() {
    if (std::uncaught_exceptions() > Unwinding) {
      Break = Continue = Exit = false;
      return;
    }
    Break = Break || SavedBreak;
    Continue = Continue || SavedContinue;
    Exit = Exit || SavedExit;
  }
};

}  // namespace

uint64_t KxInterpreterNewSerial() {
  static std::atomic<uint64_t> Serials{0};
  return Serials.fetch_add(1, std::memory_order_relaxed) + 1;
}

TKxInterpreterFunction::TKxInterpreterFunction(TComponent* AOwner)
    : TKxInterpreterExpression(AOwner), FSerial(KxInterpreterNewSerial()) {}

TKxInterpreterFunction::~TKxInterpreterFunction() {
  for (TFrame* F : FFunStack) delete F;
  while (FFramePool) delete std::exchange(FFramePool, FFramePool->NextPooled);
  // A host object that outlives the interpreter lets go of the handlers the
  // script bound to it: they would run an interpreter that is gone. Only an
  // object the object table still knows is touched; one freed before is not,
  // and an object made since at a freed one's address holds none of ours.
  for (TKxInterpreterEvent* E : FEventList) {
    if (!E || !E->FInstance || !KxObjectKnownAt(E->FInstance)) continue;
    PPropInfo P = GetPropInfo(E->FInstance, E->FPropName, TTypeKinds{tkMethod});
    if (P && GetMethodProp(E->FInstance, P).Data == E) SetMethodProp(E->FInstance, P, TMethod());
  }
  ClearList(FEventList);
}

void TKxInterpreterFunction::Init() {
  TKxInterpreterExpression::Init();
  FBreak = FContinue = FExit = false;
  for (TFrame* F : FFunStack) delete F;
  FFunStack.clear();
  FFrame = nullptr;
  for (TStackPtr I = 0; I <= FStateTop; ++I) VarClear(FStateStack[size_t(I)].Token);
  FStateTop = -1;
  FHandled.clear();
  PayLastError(FPendingRaise.get());
  FPendingRaise.reset();
  FRaising = false;
  SetCurUnitName(String());
  FCurInstance = nullptr;
}

void TKxInterpreterFunction::Run() {
  Init();
  NextToken();
  InFunction(nullptr);
}

// ===========================================================================
// Parser states
// ===========================================================================
namespace {
// The name of the internal error a full stack of saved states raises.
const char* const StatesFullText = "calls and statements nest more than 200 deep (a recursion without end?)";
}  // namespace

void TKxInterpreterFunction::PushState() {
  // Calls and nested statements fill this stack: the limit names itself
  // (a recursion without end ends here).
  if (FStateTop >= KxStackSize - 1) KxInterpreterErrorN(2, PosBeg(), StatesFullText);
  TParserState& S = FStateStack[size_t(++FStateTop)];
  S.CurPos = GetCurPos();
  S.Token = FToken;
  S.TTyp = FTTyp;
  S.PrevTTyp = FPrevTTyp;
  S.Backed = FBacked;
  S.AllowAssignment = FAllowAssignment;
  S.TokenStart = FTokenStart;
  S.TokenStr = FTokenStr;
}

void TKxInterpreterFunction::PopState() {
  if (FStateTop < 0) KxInterpreterError(2, PosBeg());
  TParserState& S = FStateStack[size_t(FStateTop--)];
  SetCurPos(S.CurPos);
  FToken = std::move(S.Token);
  FTTyp = S.TTyp;
  FPrevTTyp = S.PrevTTyp;
  FBacked = S.Backed;
  FAllowAssignment = S.AllowAssignment;
  FTokenStart = S.TokenStart;
  FTokenStr = std::move(S.TokenStr);
}

void TKxInterpreterFunction::RemoveState() {
  if (FStateTop < 0) KxInterpreterError(2, PosBeg());
  VarClear(FStateStack[size_t(FStateTop--)].Token);
}

TKxInterpreterFunction::TTokenMark TKxInterpreterFunction::Mark() const {
  return TTokenMark{GetCurPos(), FTTyp, FPrevTTyp, FTokenStart, FTokenStr, FToken};
}

void TKxInterpreterFunction::Restore(const TTokenMark& M) {
  SetCurPos(M.Pos);
  FTTyp = M.TTyp;
  FPrevTTyp = M.PrevTTyp;
  FTokenStart = M.TokenStart;
  FTokenStr = M.TokenStr;
  FToken = M.Token;
}

void TKxInterpreterFunction::JumpTo(Integer Pos, TTokenKind TTyp) {
  SetCurPos(Pos);
  FTTyp = TTyp;
}

// ===========================================================================
// Names: locals first
// ===========================================================================
TKxInterpreterVar* TKxInterpreterFunction::FindScriptVar(const String& Identifier) {
  if (FFrame)
    if (TKxInterpreterVar* V = FFrame->Vars.FindVar(String(), Identifier)) return V;
  return GetAdapter()->SrcVars()->FindVisibleVar(FCurUnitName, Identifier);
}

bool TKxInterpreterFunction::NamesConstant(const String& Identifier) {
  if (Identifier.empty()) return false;
  const TKxInterpreterVar* V = FFrame ? FFrame->Vars.FindVar(String(), Identifier) : nullptr;
  if (!V) V = GetAdapter()->SrcVars()->FindVisibleVar(FCurUnitName, Identifier);
  return V && V->Const;
}

void TKxInterpreterFunction::SetCurUnitName(const String& Name) {
  if (Name == FCurUnitName) return;
  FCurUnitName = Name;
  FCurUnitSerial = KxInterpreterNewSerial();
}

bool TKxInterpreterFunction::LocalsFirst() {
  // The library's own classes ask the frame first, and so does a
  // descendant that overrides none of the lookups; one that does may
  // answer names in GetValue before the locals.
  if (FLocalsFirst < 0) FLocalsFirst = KxLooksUpAsOwnClass(*this);
  return FLocalsFirst;
}

TKxInterpreterVar* TKxInterpreterFunction::FastLocal(const String& Identifier) {
  if (!FFrame) return nullptr;
  return LocalsFirst() ? FFrame->Vars.FindVar(String(), Identifier) : nullptr;
}

TKxInterpreterVarList* TKxInterpreterFunction::GetLocalVars() const {
  return FFrame && FFrame != FMainFrame ? &FFrame->Vars : nullptr;
}

bool TKxInterpreterFunction::GetValue(const String& Identifier, Variant& Value,
                                      TKxInterpreterArgs& Args) {
  if (FFrame && !Args.Obj && FFrame->Vars.GetValue(Identifier, Value, Args)) return true;
  return TKxInterpreterExpression::GetValue(Identifier, Value, Args);
}

bool TKxInterpreterFunction::SetValue(const String& Identifier, const Variant& Value,
                                      TKxInterpreterArgs& Args) {
  if (FFrame) {
    try {
      if (FFrame->Vars.SetValue(Identifier, Value, Args)) return true;
    } catch (Exception& E) {
      UpdateExceptionPos(E, FCurUnitName);
      throw;
    }
  }
  return TKxInterpreterExpression::SetValue(Identifier, Value, Args);
}

// ===========================================================================
// Statements
// ===========================================================================
bool TKxInterpreterFunction::StatementStarts(TTokenKind T) {
  switch (T) {
    case ttIdentifier: case ttBegin: case ttIf: case ttWhile: case ttRepeat: case ttFor:
    case ttBreak: case ttContinue: case ttTry: case ttRaise: case ttExit: case ttCase:
      return true;
    default:
      return false;
  }
}

void TKxInterpreterFunction::InterpretStatement() {
  TNesting Guard(*this);
  // Var parameters holding elements or fields are made one with them as
  // each statement starts, before a loop's condition and as a routine ends.
  if (!FHeld.empty()) [[unlikely]] SyncHeldPlaces();
  DoOnStatement();
  DispatchStatement();
}

namespace {
std::atomic<std::uint64_t> TokenReadStatements{0};
}  // namespace

std::uint64_t KxTokenReadStatements() { return TokenReadStatements.load(std::memory_order_relaxed); }
void KxNoteTokenReadStatement() { TokenReadStatements.fetch_add(1, std::memory_order_relaxed); }

void TKxInterpreterFunction::DispatchStatement() {
  TokenReadStatements.fetch_add(1, std::memory_order_relaxed);
  switch (FTTyp) {
    case ttIdentifier:
      InterpretIdentifier();
      if (!KxEndsStatement(FTTyp)) ErrorExpected("';'");
      break;
    case ttSemicolon:
    case ttEnd:
    case ttElse:
      break;
    case ttBegin: InterpretBegin(); break;
    case ttIf: InterpretIf(); break;
    case ttWhile: InterpretWhile(); break;
    case ttRepeat: InterpretRepeat(); break;
    case ttFor: InterpretFor(); break;
    case ttCase: InterpretCase(); break;
    case ttTry: InterpretTry(); break;
    case ttRaise: InterpretRaise(); break;
    case ttBreak: FBreak = true; break;
    case ttContinue: FContinue = true; break;
    case ttExit: FExit = true; break;
    default: ErrorExpected("';'");
  }
}

void TKxInterpreterFunction::InterpretBegin() {
  NextToken();
  for (;;) {
    if (AnyFlag()) return;
    if (StatementStarts(FTTyp)) {
      InterpretStatement();
    } else if (FTTyp == ttSemicolon) {
      DoOnStatement();
      NextToken();
    } else if (FTTyp == ttEnd) {
      NextToken();
      return;
    } else if (FTTyp == ttElse || FTTyp == ttDo) {
      ErrorExpected(RsEInterpreter309);
    } else {
      ErrorExpected("'end'");
    }
  }
}

void TKxInterpreterFunction::RunStatementList() {
  for (;;) {
    if (AnyFlag()) return;
    if (StatementStarts(FTTyp)) {
      InterpretStatement();
    } else if (FTTyp == ttSemicolon) {
      DoOnStatement();
      NextToken();
    } else if (FTTyp == ttEnd) {
      NextToken();
      return;
    } else if (FTTyp == ttElse || FTTyp == ttDo) {
      ErrorExpected(RsEInterpreter309);
    } else {
      ErrorExpected("'end'");
    }
  }
}

void TKxInterpreterFunction::InterpretIdentifier() {
  String Identifier = FTokenStr;
  FTargetPos = PosBeg();
  FCurrArgs->Clear();
  // Only a name directly followed by ':' needs the stream moved before the
  // designator is read; when the scan cache knows the next token, looking
  // at it moves nothing.
  TTokenKind Next;
  if (PeekKnownToken(Next)) {
    if (Next == ttColon) NextToken();
  } else {
    TTokenMark AtName = Mark();
    NextToken();
    if (FTTyp != ttColon) Restore(AtName);
  }
  if (FTTyp != ttColon) {
    FCurrArgs->ResultForced = false;
    // Routines called in the designator (Pick(i).Text) run assignments of
    // their own: the errors of this statement's store are placed at it.
    const Integer TargetPos = FTargetPos;
    InternalGetValue(nullptr, 0, FValue);
    FTargetPos = TargetPos;
    if (FBacked && FTTyp == ttColon) Identifier = FToken.AsString();
    NextToken();
  }
  if (FTTyp == ttColon) {
    NextToken();
    if (FTTyp != ttEqu) ErrorExpected("'='");
    NextToken();
    InternalSetValue(Identifier);
  }
}

bool TKxInterpreterFunction::TryBindEvent(const String& Identifier) {
  TKxInterpreterArgs& Target = *FCurrArgs;
  if (Target.ObjTyp != varObject() || !Target.Obj || Target.Indexed || FTTyp != ttIdentifier)
    return false;
  String Name = FTokenStr;
  TTokenKind After = PeekToken();
  if (!KxEndsStatement(After) && After != ttEmpty) return false;
  bool IsNil = Cmp(Name, "nil");
  if (!IsNil && !GetAdapter()->FindFunDesc(FCurUnitName, Name, String())) return false;
  auto* Instance = static_cast<TObject*>(Target.Obj);
  PPropInfo Prop = GetPropInfo(Instance, Identifier, TTypeKinds{tkMethod});
  if (Prop) {
    if (IsNil) {
      TMethod Old = GetMethodProp(Instance, Prop);
      auto It = std::find(FEventList.begin(), FEventList.end(),
                          static_cast<TKxInterpreterEvent*>(Old.Data));
      SetMethodProp(Instance, Prop, TMethod());
      if (Old.Data && It != FEventList.end()) {
        delete *It;
        FEventList.erase(It);
      }
    } else {
      TKxInterpreterEvent* Old = FindEvent(FCurUnitName, Instance, Prop->Name);
      TMethod M = NewEvent(FCurUnitName, Name, Prop->PropType ? Prop->PropType->Name : String(),
                           EventInstance(Instance), Prop->Name);
      try {
        SetMethodProp(Instance, Prop, M);
      } catch (...) {
        delete static_cast<TKxInterpreterEvent*>(M.Data);
        throw;
      }
      FEventList.push_back(static_cast<TKxInterpreterEvent*>(M.Data));
      if (Old) {
        FEventList.erase(std::find(FEventList.begin(), FEventList.end(), Old));
        delete Old;
      }
    }
    NextToken();
    return true;
  }
  if (IsNil) return false;
  if (GetAdapter()->IsEvent(Instance, Identifier) || FSharedAdapter->IsEvent(Instance, Identifier)) {
    if (!SetValue(Identifier, Variant(Name), Target)) KxInterpreterErrorN(104, FTargetPos, Identifier);
    NextToken();
    return true;
  }
  return false;
}

void TKxInterpreterFunction::InternalSetValue(const String& Identifier) {
  TKxInterpreterArgs* Target = FCurrArgs;
  if (TryBindEvent(Identifier)) return;

  // Routines called on the right side run statements of their own: the
  // target's place is put back for the errors of the assignment itself.
  const Integer TargetPos = FTargetPos;
  TKxInterpreterArgs* Rhs = AcquireArgs();
  Rhs->ResultForced = true;
  FCurrArgs = Rhs;
  try {
    Expression1(FValue);
  } catch (...) {
    FCurrArgs = Target;
    ReleaseArgs(Rhs);
    throw;
  }
  FCurrArgs = Target;
  ReleaseArgs(Rhs);
  FTargetPos = TargetPos;
  StoreAssigned(Identifier, Target);
}

void TKxInterpreterFunction::StoreAssigned(const String& Identifier, TKxInterpreterArgs* Target) {
  if (!Target->Places.empty() && Target->Places.back().Index == KxAssignedPlace) [[unlikely]] {
    const TKxInterpreterArgs::TVarPlace P = std::move(Target->Places.back());
    Target->Places.pop_back();
    WriteToPlace(P, FValue, FTargetPos);
    return;
  }
  // An object the right side freed takes no value.
  const TVarData& Owner = Target->TargetValue.Data();
  if (Owner.VType == varObject() && Target->ObjTyp == Owner.VType && Target->Obj == Owner.VPointer &&
      !KxObjectLive(Owner)) [[unlikely]]
    KxObjectSlotFreed(Owner);
  if (Target->Indexed) {
    TKxInterpreterArgs* Whole = AcquireArgs();
    Whole->Obj = Target->Obj;
    Whole->ObjTyp = Target->ObjTyp;
    try {
      Variant Current;
      if (GetValue(Identifier, Current, *Whole)) {
        if (!SetElement(Current, FValue, *Target)) KxInterpreterError(176, FTargetPos);
        Word T = Current.Data().VType;
        if (KxIsStrType(T) || VarIsArray(Current)) {
          Whole->Obj = Target->Obj;
          Whole->ObjTyp = Target->ObjTyp;
          Whole->Count = 0;
          if (!SetValue(Identifier, Current, *Whole)) KxInterpreterErrorN(104, FTargetPos, Identifier);
        }
      } else if (!SetValue(Identifier, FValue, *Target)) {
        KxInterpreterErrorN(104, FTargetPos, Identifier);
      }
    } catch (...) {
      ReleaseArgs(Whole);
      throw;
    }
    ReleaseArgs(Whole);
    return;
  }
  if (!SetValue(Identifier, FValue, *Target)) KxInterpreterErrorN(104, FTargetPos, Identifier);
}

void TKxInterpreterFunction::InterpretIf() {
  NextToken();
  Variant Cond;
  Expression2(varBoolean, Cond);
  if (FTTyp != ttThen) ErrorExpected("'then'");
  NextToken();
  if (Cond.Data().VBoolean) {
    InterpretStatement();
    if (AnyFlag()) return;
    if (FTTyp == ttElse) {
      NextToken();
      SkipStatement();
    }
  } else {
    SkipStatement();
    if (FTTyp == ttElse) {
      NextToken();
      InterpretStatement();
    }
  }
}

void TKxInterpreterFunction::InterpretWhile() {
  PushState();
  const Integer Top = FStateTop;
  try {
    for (;;) {
      const TParserState& S = FStateStack[size_t(Top)];
      JumpTo(S.CurPos, ttWhile);
      NextToken();
      if (!FHeld.empty()) [[unlikely]] SyncHeldPlaces();
      Variant Cond;
      Expression2(varBoolean, Cond);
      if (FTTyp != ttDo) ErrorExpected("'do'");
      if (!Cond.Data().VBoolean) break;
      FBreak = FContinue = false;
      NextToken();
      InterpretStatement();
      if (FBreak || FExit) break;
      // A continue is spent: routines the condition calls run their bodies.
      FContinue = false;
    }
  } catch (...) {
    if (FStateTop >= Top) {
      while (FStateTop > Top) RemoveState();
      RemoveState();
    }
    throw;
  }
  PopState();
  SkipStatement();
  FBreak = FContinue = false;
}

void TKxInterpreterFunction::InterpretRepeat() {
  const Integer BodyPos = GetCurPos();
  for (;;) {
    JumpTo(BodyPos, ttRepeat);
    NextToken();
    for (;;) {
      if (FTTyp == ttUntil) {
        NextToken();
        if (!FHeld.empty()) [[unlikely]] SyncHeldPlaces();
        Variant Cond;
        Expression2(varBoolean, Cond);
        if (Cond.Data().VBoolean) {
          FBreak = FContinue = false;
          return;
        }
        break;
      }
      if (StatementStarts(FTTyp)) {
        FBreak = FContinue = false;
        InterpretStatement();
        if (FBreak || FExit) {
          JumpTo(BodyPos, ttRepeat);
          SkipToUntil();
          SkipIdentifier();
          FBreak = FContinue = false;
          return;
        }
        if (FContinue) {
          // Continue goes straight to the loop's condition. It may have been
          // met deep inside nested blocks, so the scan restarts at the body
          // and passes over its statements to the loop's own until.
          FContinue = false;
          JumpTo(BodyPos, ttRepeat);
          NextToken();
          while (FTTyp != ttUntil) {
            if (FTTyp == ttEmpty) ErrorExpected("'until'");
            if (FTTyp == ttSemicolon) NextToken();
            else if (StatementStarts(FTTyp)) SkipStatement();
            else ErrorExpected("'until'");
          }
        }
      } else if (FTTyp == ttSemicolon) {
        DoOnStatement();
        NextToken();
      } else if (FTTyp == ttElse || FTTyp == ttDo) {
        ErrorExpected(RsEInterpreter309);
      } else {
        ErrorExpected("'until'");
      }
    }
  }
}

// Both bounds are checked before the first pass, as compiled Pascal
// checks them: a loop never runs up to a value its counter cannot hold.
void TKxInterpreterFunction::CheckForBounds(const String& VarName, const Variant& First, const Variant& Last) {
  TKxInterpreterVar* V = FFrame ? FFrame->Vars.FindVar(String(), VarName) : nullptr;
  if (!V) V = GetAdapter()->SrcVars()->FindVisibleVar(FCurUnitName, VarName);
  if (!V) return;
  try {
    KxCheckFitsVar(*V, First);
    KxCheckFitsVar(*V, Last);
  } catch (Exception& E) {
    UpdateExceptionPos(E, FCurUnitName);
    throw;
  }
}

void TKxInterpreterFunction::InterpretFor() {
  NextToken();
  if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
  String VarName = FTokenStr;
  Integer VarPos = PosBeg();
  NextToken();
  if (FTTyp != ttColon) ErrorExpected("':'");
  NextToken();
  if (FTTyp != ttEqu) ErrorExpected("'='");
  NextToken();
  // The bounds are ordinals of one kind (whole numbers of any width, Chars
  // or Booleans), each stored into the counter, converted to its type, as
  // the pass that starts with it begins.
  Variant Start, Stop;
  Expression2(varVariant, Start);
  bool Down;
  if (FTTyp == ttTo) Down = false;
  else if (FTTyp == ttDownTo) Down = true;
  else ErrorExpected("'to" + RsEXOrX + "downto'");
  NextToken();
  const Integer StopPos = PosBeg();
  Expression2(varVariant, Stop);
  Int64 From, To;
  const TKxOrdinalKind Kind = KxOrdinalOf(Start, From);
  if (KxOrdinalOf(Stop, To) != Kind) KxInterpreterError(108, StopPos);
  if (FTTyp != ttDo) ErrorExpected("'do'");
  CheckForBounds(VarName, KxOrdinalValue(Kind, From), KxOrdinalValue(Kind, To));
  const Integer BodyPos = GetCurPos();
  TKxInterpreterArgs* Args = AcquireArgs();
  try {
    // The last pass ends the loop before the counter steps past To, which
    // may be the top (or the bottom) of Int64.
    if (Down ? From >= To : From <= To) {
      for (Int64 I = From;; Down ? --I : ++I) {
        Args->Clear();
        if (!SetValue(VarName, KxOrdinalValue(Kind, I), *Args)) KxInterpreterErrorN(104, VarPos, VarName);
        FBreak = FContinue = false;
        JumpTo(BodyPos, ttDo);
        NextToken();
        InterpretStatement();
        if (FBreak || FExit || I == To) break;
      }
    }
  } catch (...) {
    ReleaseArgs(Args);
    throw;
  }
  ReleaseArgs(Args);
  JumpTo(BodyPos, ttDo);
  NextToken();
  SkipStatement();
  FBreak = FContinue = false;
}

void TKxInterpreterFunction::SkipLabels() {
  Integer Depth = 0;
  while (!(Depth == 0 && FTTyp == ttColon)) {
    if (FTTyp == ttEmpty) ErrorExpected("':'");
    if (FTTyp == ttLB) ++Depth;
    else if (FTTyp == ttRB) --Depth;
    NextToken();
  }
}

void TKxInterpreterFunction::InterpretCase() {
  NextToken();
  Variant Sel;
  // Selector and labels are compared by their codes, as Int64s: a
  // Cardinal past MaxInt selects the arm of its label, a Char the arm of
  // a Char label.
  const Integer SelPos = PosBeg();
  Expression2(varEmpty, Sel);
  TKxOrdinalKind Kind;
  const Int64 Selector = KxCaseSelector(Sel, SelPos, Kind);
  if (FTTyp != ttOf) ErrorExpected("'of'");
  NextToken();
  CaseArms(Selector, false, Kind == okChar);
}

void TKxInterpreterFunction::CaseArms(Int64 Selector, bool Matched, bool CharSel) {
  const TKxOrdinalKind Kind = CharSel ? okChar : okWhole;
  for (;;) {
    if (FTTyp == ttEnd) {
      NextToken();
      return;
    }
    if (FTTyp == ttElse) {
      NextToken();
      if (Matched) {
        // A word SkipStatement stands still on (else, until, finally,
        // except) is refused as running the part refuses it.
        while (FTTyp != ttEnd) {
          if (FTTyp == ttEmpty) ErrorExpected("'end'");
          if (FTTyp == ttSemicolon) NextToken();
          else if (FTTyp == ttElse) ErrorExpected(RsEInterpreter309);
          else if (FTTyp == ttUntil || FTTyp == ttFinally || FTTyp == ttExcept) ErrorExpected("'end'");
          else SkipStatement();
        }
        NextToken();
      } else {
        RunStatementList();
      }
      return;
    }
    if (FTTyp != ttIdentifier && FTTyp != ttInteger && FTTyp != ttMinus) ErrorExpected("'end'");
    bool Hit = false;
    if (Matched) {
      SkipLabels();
    } else {
      for (;;) {
        Variant V;
        Integer Pos = PosBeg();
        Expression2(varEmpty, V);
        const Int64 Low = KxCaseLabel(V, Pos, Kind);
        Int64 High = Low;
        if (FTTyp == ttDoublePoint) {
          NextToken();
          Pos = PosBeg();
          Expression2(varEmpty, V);
          High = KxCaseLabel(V, Pos, Kind);
        }
        if (Selector >= Low && Selector <= High) Hit = true;
        if (FTTyp == ttCol) {
          NextToken();
          continue;
        }
        if (FTTyp != ttColon) ErrorExpected("':'");
        break;
      }
    }
    NextToken();
    if (Hit) {
      Matched = true;
      InterpretStatement();
      if (AnyFlag()) return;
    } else {
      SkipStatement();
    }
    if (FTTyp == ttSemicolon) NextToken();
  }
}

// ===========================================================================
// Exceptions
// ===========================================================================
void TKxInterpreterFunction::SkipTryTo(Integer TryPos) {
  JumpTo(TryPos, ttTry);
  NextToken();
  while (FTTyp != ttFinally && FTTyp != ttExcept) {
    if (FTTyp == ttEmpty) ErrorExpected("'end'");
    if (FTTyp == ttSemicolon) NextToken();
    else if (StatementStarts(FTTyp)) SkipStatement();
    else ErrorExpected("'finally'");
  }
}

namespace {
// What raises and handlers keep per thread, in one block, kept in the
// thread's static block: it is reached without a call.
struct TRaiseThread {
  // The exception whose script handler runs innermost on this thread: the
  // handler may run outside the C++ handler that caught it (compiled code),
  // or for an exception that was never thrown (see TRaise).
  Exception* HandledNow = nullptr;
  Exception* CreatedLast = nullptr;
  // The exceptions of every script handler running on this thread, innermost last.
  std::vector<const Exception*> HandledAll;
};
[[gnu::tls_model("initial-exec")]] thread_local TRaiseThread RaiseThread;
}  // namespace

Exception* KxHandledException() { return RaiseThread.HandledNow; }
bool KxExceptionHandled(const TObject* O) {
  const std::vector<const Exception*>& All = RaiseThread.HandledAll;
  return O && std::find(All.begin(), All.end(), O) != All.end();
}
void KxNoteCreatedException(Exception* E) { RaiseThread.CreatedLast = E; }

void TKxInterpreterExpression::NoteFreed(TObject* O) {
  FFreedObject = O;
  // A raise knows its new exception by this address: freed, another object
  // may come to stand there, and that one is no exception the raise made.
  Exception*& CreatedLast = RaiseThread.CreatedLast;
  if (CreatedLast && static_cast<TObject*>(CreatedLast) == O) CreatedLast = nullptr;
  for (auto It = FRaisedKept.begin(); It != FRaisedKept.end(); ++It) {
    if (It->get() != O) continue;
    (void)It->release();  // the caller deletes it
    FRaisedKept.erase(It);
    return;
  }
}

void TKxInterpreterFunction::RunHandler(const Exception& E, const std::exception_ptr& Current,
                                        bool AsList) {
  RunHandler(E, Current, [this, AsList] {
    if (AsList) RunStatementList();
    else InterpretStatement();
  });
}

void TKxInterpreterFunction::RunHandler(const Exception& E, const std::exception_ptr& Current,
                                        const std::function<void()>& Body) {
  TRaiseThread& Thread = RaiseThread;
  FHandled.emplace_back(const_cast<Exception*>(&E), Current);
  Thread.HandledAll.push_back(&E);
  struct TPop {
    std::vector<std::pair<TObject*, std::exception_ptr>>& L;
    TRaiseThread& Thread;
    Exception* Outer;
    ~TPop() {
      L.pop_back();
      Thread.HandledAll.pop_back();
      Thread.HandledNow = Outer;
    }
  } Pop{FHandled, Thread, Thread.HandledNow};
  Thread.HandledNow = const_cast<Exception*>(&E);
  // A handled exception is no longer the run's failure: the last error is
  // emptied for whatever the handler lets out, and given back to a re-raise.
  TLastErrorCopy Taken;
  TakeLastError(E, Taken);
  // The flags put aside as TFlagsGuard puts them (cleared when the handler
  // raises, kept with its own otherwise), without asking the runtime for
  // exceptions under way.
  const bool Break = FBreak, Continue = FContinue, Exit = FExit;
  FBreak = FContinue = FExit = false;
  try {
    Body();
  } catch (EKxInterpreterError& Reraise) {
    FBreak = FContinue = FExit = false;
    if (Reraise.ErrCode != 4) throw;
    GiveBackLastError(Taken);
    if (Current) std::rethrow_exception(Current);
    E.Raise();
  } catch (...) {
    FBreak = FContinue = FExit = false;
    throw;
  }
  FBreak = FBreak || Break;
  FContinue = FContinue || Continue;
  FExit = FExit || Exit;
}

void TKxInterpreterFunction::InterpretTry() {
  const Integer TryPos = GetCurPos();
  NextToken();
  std::exception_ptr Failure;
  try {
    for (;;) {
      if (AnyFlag()) {
        SkipTryTo(TryPos);
        break;
      }
      if (FTTyp == ttFinally || FTTyp == ttExcept) break;
      if (StatementStarts(FTTyp)) {
        InterpretStatement();
      } else if (FTTyp == ttSemicolon) {
        DoOnStatement();
        NextToken();
      } else {
        ErrorExpected("'finally'");
      }
    }
  } catch (Exception&) {
    Failure = std::current_exception();
  }

  if (!Failure) return FinishTry();
  SkipTryTo(TryPos);
  HandleTryFailure(Failure);
}

void TKxInterpreterFunction::FinishTry() {
  if (FTTyp == ttFinally) {
    NextToken();
    TFlagsGuard Flags(FBreak, FContinue, FExit);
    RunStatementList();
  } else {
    SkipToEnd();
  }
}

void TKxInterpreterFunction::HandleTryFailure(const std::exception_ptr& Failure) {
  try {
    std::rethrow_exception(Failure);
  } catch (Exception& E) {
    if (FTTyp == ttFinally) {
      NextToken();
      {
        TFlagsGuard Flags(FBreak, FContinue, FExit);
        RunStatementList();
      }
      throw;
    }
    NextToken();
    if (FTTyp != ttOn) {
      RunHandler(E, Failure, true);
      return;
    }
    bool Handled = false;
    while (FTTyp == ttOn) {
      NextToken();
      if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
      String VarName, ClassName = FTokenStr;
      Integer ClassPos = PosBeg();
      NextToken();
      if (FTTyp == ttColon) {
        VarName = ClassName;
        NextToken();
        if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
        ClassName = FTokenStr;
        ClassPos = PosBeg();
        NextToken();
      }
      if (FTTyp != ttDo) ErrorExpected("'do'");
      NextToken();
      if (Handled) {
        SkipStatement();
      } else {
        Variant C;
        TKxInterpreterArgs* Args = AcquireArgs();
        bool Found;
        try {
          Found = GetValue(ClassName, C, *Args);
        } catch (...) {
          ReleaseArgs(Args);
          throw;
        }
        ReleaseArgs(Args);
        if (!Found) KxInterpreterErrorN(104, ClassPos, ClassName);
        if (C.Data().VType != varClass()) KxInterpreterError(106, ClassPos);
        auto Class = static_cast<TClass>(C.Data().VPointer);
        if (Class && E.InheritsFrom(Class)) {
          Handled = true;
          std::unique_ptr<TFrame> Temp;
          if (!FFrame && !VarName.empty()) {
            Temp = std::make_unique<TFrame>();
            FFrame = Temp.get();
          }
          TKxInterpreterVar* Var =
              VarName.empty() ? nullptr
                              : FFrame->Vars.PushVar(FCurUnitName, VarName, varObject(),
                                                     O2V(const_cast<Exception*>(&E)));
          TFrame* Frame = FFrame;
          try {
            RunHandler(E, Failure, false);
          } catch (...) {
            if (Var) Frame->Vars.RemoveVar(Var);
            if (Temp) FFrame = nullptr;
            throw;
          }
          if (Var) Frame->Vars.RemoveVar(Var);
          if (Temp) FFrame = nullptr;
          if (AnyFlag()) return;
        } else {
          SkipStatement();
        }
      }
      if (FTTyp == ttSemicolon) NextToken();
    }
    // Only an else part or the end follows the clauses: a statement there
    // is refused, whether a clause took the exception or none did.
    const bool AfterOns = FTTyp != ttElse;
    if (FTTyp == ttElse) {
      NextToken();
      if (!Handled) {
        Handled = true;
        RunHandler(E, Failure, true);
        return;
      }
    }
    // As a case's else part passed over (see InterpretCase).
    while (FTTyp != ttEnd) {
      if (FTTyp == ttEmpty) ErrorExpected("'end'");
      if (FTTyp == ttSemicolon) NextToken();
      else if (FTTyp == ttElse) ErrorExpected(RsEInterpreter309);
      else if (FTTyp == ttUntil || FTTyp == ttFinally || FTTyp == ttExcept) ErrorExpected("'end'");
      else if (AfterOns && StatementStarts(FTTyp)) ErrorExpected("'end'");
      else SkipStatement();
    }
    NextToken();
    if (!Handled) throw;
  }
}

void TKxInterpreterFunction::InterpretRaise() { RaiseObject()->Raise(); }

std::unique_ptr<Exception> TKxInterpreterFunction::RaiseObject() {
  Integer Pos = PosBeg();
  NextToken();
  switch (FTTyp) {
    case ttSemicolon: case ttBegin: case ttEnd: case ttElse: case ttFinally: case ttExcept:
    case ttEmpty:
      KxInterpreterError(4, Pos);
    default:
      break;
  }
  if (FTTyp != ttIdentifier) KxInterpreterError(106, PosBeg());
  Integer ObjPos = PosBeg();
  Variant V;
  FCurrArgs->Clear();
  RaiseThread.CreatedLast = nullptr;
  InternalGetValue(nullptr, 0, V);
  NextToken();
  return RaiseValue(V, ObjPos);
}

std::unique_ptr<Exception> TKxInterpreterFunction::RaiseValue(Variant& V, Integer ObjPos) {
  if (V.Data().VType != varObject() || !V.Data().VPointer) KxInterpreterError(106, ObjPos);
  KxCheckObject(V.Data());
  auto* O = static_cast<TObject*>(V.Data().VPointer);
  for (auto It = FHandled.rbegin(); It != FHandled.rend(); ++It) {
    if (It->first != O) continue;
    if (It->second) std::rethrow_exception(It->second);
    static_cast<Exception*>(O)->Raise();
  }
  // The exception the statement made itself needs no cast to be known.
  Exception*& CreatedLast = RaiseThread.CreatedLast;
  auto* E = CreatedLast && static_cast<TObject*>(CreatedLast) == O ? CreatedLast
                                                                    : dynamic_cast<Exception*>(O);
  if (!E) KxInterpreterError(106, ObjPos);
  // An object the statement made itself is handed over: it lives on as the
  // exception in flight. One made before may still be named by variables,
  // so a copy goes and the object is kept for them.
  if (E == std::exchange(CreatedLast, nullptr)) {
    std::unique_ptr<Exception> Owned(E);
    VarClear(V);
    return Owned;
  }
  if (std::none_of(FRaisedKept.begin(), FRaisedKept.end(),
                   [E](const std::unique_ptr<Exception>& K) { return K.get() == E; }))
    FRaisedKept.emplace_back(E);
  return std::unique_ptr<Exception>(E->Clone());
}

// ===========================================================================
// Skipping
// ===========================================================================
void TKxInterpreterFunction::SkipIdentifier() {
  Integer Depth = 0;
  for (;;) {
    TTokenKind T = FTTyp;
    if (T == ttLB || T == ttLS) {
      ++Depth;
    } else if (T == ttRB || T == ttRS) {
      if (Depth == 0) return;
      --Depth;
    } else if (Depth == 0 ? !KxInExpressionVocabulary(T) : !KxInBracketsVocabulary(T)) {
      if (Depth == 0) return;
      ErrorExpected(RsEInterpreter301);
    }
    NextToken();
  }
}

void TKxInterpreterFunction::SkipToEnd() {
  Integer Depth = 1;
  for (;;) {
    NextToken();
    switch (FTTyp) {
      case ttBegin: case ttTry: case ttCase: ++Depth; break;
      case ttEnd:
        if (--Depth == 0) {
          NextToken();
          return;
        }
        break;
      case ttEmpty: ErrorExpected("'end'");
      default: break;
    }
  }
}

void TKxInterpreterFunction::SkipToUntil() {
  Integer Depth = 1;
  for (;;) {
    NextToken();
    switch (FTTyp) {
      case ttRepeat: ++Depth; break;
      case ttUntil:
        if (--Depth == 0) {
          NextToken();
          return;
        }
        break;
      case ttEmpty: ErrorExpected("'end'");
      default: break;
    }
  }
}

void TKxInterpreterFunction::FindToken(TTokenKind TTyp) {
  while (FTTyp != TTyp) {
    if (FTTyp == ttEmpty) ErrorExpected("'end'");
    NextToken();
  }
}

void TKxInterpreterFunction::SkipStatement() {
  TNesting Guard(*this);
  switch (FTTyp) {
    case ttBegin:
    case ttTry:
    case ttCase:
      SkipToEnd();
      return;
    case ttIf:
      NextToken();
      SkipIdentifier();
      if (FTTyp != ttThen) ErrorExpected("'then'");
      NextToken();
      SkipStatement();
      if (FTTyp == ttElse) {
        NextToken();
        SkipStatement();
      }
      return;
    case ttWhile:
      NextToken();
      SkipIdentifier();
      if (FTTyp != ttDo) ErrorExpected("'do'");
      NextToken();
      SkipStatement();
      return;
    case ttFor:
      FindToken(ttDo);
      NextToken();
      SkipStatement();
      return;
    case ttRepeat:
      SkipToUntil();
      SkipIdentifier();
      return;
    case ttRaise:
      NextToken();
      if (FTTyp == ttIdentifier) SkipIdentifier();
      return;
    case ttIdentifier:
      SkipIdentifier();
      if (FTTyp == ttColon) {
        NextToken();
        if (FTTyp != ttEqu) ErrorExpected("'='");
        NextToken();
        SkipIdentifier();
      }
      return;
    case ttBreak:
    case ttContinue:
    case ttExit:
      NextToken();
      return;
    case ttSemicolon:
    case ttEnd:
    case ttElse:
    case ttUntil:
    case ttFinally:
    case ttExcept:
      return;
    case ttProcedure:
    case ttFunction:
    case ttEmpty:
      ErrorExpected("'end'");
    default:
      ErrorExpected("';'");
  }
}

// ===========================================================================
// Call frames
// ===========================================================================
// The script variable a var parameter of type T stands for: argument I
// of Args when it is a lone name of a variable of that very type, a
// local of the caller's frame Prev or else a unit-level one seen from
// the caller's unit, the variable the value would go back to. Null when
// the argument is anything else, or when this class may answer names
// its own way: the value then goes back after the call.
TKxInterpreterVar* TKxInterpreterFunction::VarArgument(const TKxInterpreterArgs& Args, Integer I,
                                                       Word T, TFrame* Prev, const String& Unit) {
  const String& Name = Args.Names[size_t(I)];
  if (Name.empty() || !KxLooksUpAsOwnClass(*this)) return nullptr;
  for (const TKxInterpreterArgs::TVarPlace& P : Args.Places)
    if (P.Index == I) return nullptr;
  TKxInterpreterVar* V = Prev ? Prev->Vars.FindVar(String(), Name) : nullptr;
  if (!V) V = GetAdapter()->SrcVars()->FindVisibleVar(Unit, Name);
  const Word Base = Word(T & ~varByRef);
  if (!V || (V->VTyp & varTypeMask) != Base || Base == varArray() || Base == varRecord()) return nullptr;
  return V;
}

void TKxInterpreterFunction::HoldPlace(TKxInterpreterVar* Param, Word T,
                                       const TKxInterpreterArgs::TVarPlace& P) {
  // Numbers, Booleans and texts: values both sides can tell apart.
  const Word Base = Word(T & varTypeMask);
  const bool Scalar = (Base >= varSmallint && Base <= varDate) || Base == varBoolean ||
                      (Base >= varShortInt && Base <= varInt64) || KxIsStrType(Base);
  // Only where the storage is all there is: a class or an adapter
  // answering names its own way would see the place read and written at
  // every statement.
  if (!Scalar || !KxStoresAsOwnClass(*this) || KxFieldsAsked(FAdapter, FSharedAdapter)) return;
  // An element of an interpreter array (the array itself is held by the
  // place), or a field of a record (held as its owner).
  const bool Element = !P.Indexes.empty() && P.Container.Data().VType == varArray() &&
                       std::none_of(P.Indexes.begin(), P.Indexes.end(),
                                    [](const Variant& X) { return X.Data().VType == varNull; });
  const bool Field = P.Indexes.empty() && P.Obj && P.ObjTyp == varRecord();
  if (!Element && !Field) return;
  THeldPlace& H = FHeld.emplace_back();
  H.Param = Param;
  H.Place = P;
  H.Seen = Param->Value;
}

// The value at the held place P now, read as the designator reads it;
// false when it cannot be read.
bool TKxInterpreterFunction::ReadHeldPlace(const TKxInterpreterArgs::TVarPlace& P, Variant& Out) {
  TKxInterpreterArgs* Block = AcquireArgs();
  bool Read = false;
  try {
    Block->Obj = P.Obj;
    Block->ObjTyp = P.ObjTyp;
    if (P.Indexes.empty()) {
      Read = GetValue(P.Identifier, Out, *Block);
    } else {
      Block->Indexed = true;
      Block->Count = Integer(P.Indexes.size());
      std::copy(P.Indexes.begin(), P.Indexes.end(), Block->Values.begin());
      Read = GetElement(P.Container, Out, *Block);
    }
  } catch (...) {
    Read = false;
  }
  ReleaseArgs(Block);
  return Read;
}

void TKxInterpreterFunction::SyncHeldPlaces() noexcept {
  // (Storing and reading the interpreter's own storage runs no statement;
  // should one run all the same, it finds the places being made one.)
  if (FHeldSyncing) return;
  FHeldSyncing = true;
  auto Same = [](const Variant& A, const Variant& B) {
    return A.Data().VType == B.Data().VType && VarSameValue(A, B);
  };
  // Writes through the parameters first, in the order they were given
  // (of two written since, the later one's value stays)...
  for (size_t I = 0; I < FHeld.size(); ++I) {
    if (FHeld[I].Lost || Same(FHeld[I].Param->Value, FHeld[I].Seen)) continue;
    try {
      const Variant V = FHeld[I].Param->Value;
      const TKxInterpreterArgs::TVarPlace P = FHeld[I].Place;
      WriteToPlace(P, V, PosBeg());
      if (I < FHeld.size()) FHeld[I].Seen = V;
    } catch (...) {
      // The place is gone (its array was emptied, say): the value goes
      // back after the call, which raises there as it would have.
      if (I < FHeld.size()) FHeld[I].Lost = true;
    }
  }
  // ...then what the places hold now goes to every parameter holding one.
  for (size_t I = 0; I < FHeld.size(); ++I) {
    if (FHeld[I].Lost) continue;
    Variant Now;
    const TKxInterpreterArgs::TVarPlace P = FHeld[I].Place;
    const bool Read = ReadHeldPlace(P, Now);
    if (I >= FHeld.size()) break;
    THeldPlace& H = FHeld[I];
    if (!Read || Now.Data().VType != H.Param->Value.Data().VType) {
      H.Lost = true;
      continue;
    }
    if (Same(Now, H.Seen)) continue;
    H.Param->Value = Now;
    H.Seen = std::move(Now);
  }
  FHeldSyncing = false;
}

void TKxInterpreterFunction::InFunction(TKxInterpreterFunctionDesc* FunDesc) {
  TKxInterpreterArgs* Caller = FCurrArgs;
  // The unit the call was read in (ExecFunction may have switched to the
  // routine's own one already).
  const String& CallerUnit = FCallerUnit ? *FCallerUnit : FCurUnitName;
  FCallerUnit = nullptr;
  for (Integer I = 0; I < Caller->Count; ++I) {
    Word T = Caller->Values[size_t(I)].Data().VType;
    // A record given for a var parameter is shared with the callee, which
    // changes the caller's record in place.
    const bool VarRecord = T == varRecord() && FunDesc && I < FunDesc->ParamCount &&
                           (FunDesc->ParamTypes[size_t(I)] & varByRef);
    if (T == varArray() || (T == varRecord() && !VarRecord)) NotImplemented(RsEInterpreter402);
  }
  auto* Frame = new TFrame;
  Frame->Prev = FFrame;
  FFunStack.push_back(Frame);
  FFrame = Frame;
  KxInterpreterVarFree(FValue);
  bool HasVarArgs = false;
  TKxInterpreterArgs* Own = nullptr;
  const size_t HeldBefore = FHeld.size();
  auto Leave = [&] {
    FHeld.resize(HeldBefore);
    if (Own) ReleaseArgs(Own);
    FCurrArgs = Caller;
    FFunStack.pop_back();
    FFrame = Frame->Prev;
    delete Frame;
    FExit = false;
  };
  try {
    if (FunDesc) {
      Caller->Types = FunDesc->ParamTypes;
      Integer N = std::min(Caller->Count, FunDesc->ParamCount);
      for (Integer I = 0; I < N; ++I) {
        Word T = FunDesc->ParamTypes[size_t(I)];
        if (T & varByRef) HasVarArgs = true;
        Frame->Vars.AddVar(FCurUnitName, FunDesc->ParamNames[size_t(I)],
                           FunDesc->ParamTypeNames[size_t(I)], T,
                           KxParamValue(T, FunDesc->ParamTypeNames[size_t(I)], Caller->Values[size_t(I)]),
                           nullptr);
        if (T & varByRef) {
          TKxInterpreterVar* const Param = Frame->Vars[0];
          Param->StandFor(VarArgument(*Caller, I, T, Frame->Prev, CallerUnit));
          // An element or a field is held by the parameter while it runs.
          if (!Param->Ref && !Caller->Places.empty())
            if (const TKxInterpreterArgs::TVarPlace* P = Caller->PlaceOf(I)) HoldPlace(Param, T, *P);
        }
      }
      if (FunDesc->ResTyp) {
        Variant R;
        if (FunDesc->ResDataType) FunDesc->ResDataType->Init(R);
        else R = Null();
        Frame->Vars.AddVar(FCurUnitName, "Result", FunDesc->ResTypName, FunDesc->ResTyp, R,
                           FunDesc->ResDataType);
      }
    } else {
      Frame->Vars.AddVar(FCurUnitName, "Result", "Variant", varVariant, Null(), nullptr);
    }
    if (HasVarArgs) Caller->HasVarArgs = true;
    Own = AcquireArgs();
    FCurrArgs = Own;

    FExit = false;
    TKxInterpreterAddVarFunc AddLocal = [Frame](const String& UnitName, const String& Identifier,
                                                const String& Typ, Word VTyp, const Variant& Value,
                                                const IKxInterpreterDataTypePtr& DataType) {
      Frame->Vars.AddVar(UnitName, Identifier, Typ, VTyp, Value, DataType);
    };
    while (FTTyp == ttVar || FTTyp == ttConst) {
      if (FTTyp == ttVar) InterpretVar(AddLocal);
      else
        InterpretConst([Frame](const String& UnitName, const String& Identifier, const String& Typ,
                               Word VTyp, const Variant& Value, const IKxInterpreterDataTypePtr& DataType) {
          Frame->Vars.AddVar(UnitName, Identifier, Typ, VTyp, Value, DataType);
          Frame->Vars[0]->Const = true;
        });
    }
    if (FTTyp != ttBegin) ErrorExpected("'begin'");
    if (!RunCompiledBody(FunDesc, Frame, FunDesc ? std::min(Caller->Count, FunDesc->ParamCount) : 0))
      InterpretBegin();
    if (FunDesc && !FExit && FTTyp != ttSemicolon) ErrorExpected("';'");

    // What the last statement wrote to a held place by another name.
    if (FHeld.size() > HeldBefore) SyncHeldPlaces();
    if (FunDesc && HasVarArgs) {
      Integer N = std::min(Caller->Count, FunDesc->ParamCount);
      for (Integer I = 0; I < N; ++I)
        if (FunDesc->ParamTypes[size_t(I)] & varByRef)
          if (TKxInterpreterVar* V = Frame->Vars.FindVar(String(), FunDesc->ParamNames[size_t(I)]))
            Caller->Values[size_t(I)] = V->Value;
    }
    if (!FunDesc || FunDesc->ResTyp) {
      if (TKxInterpreterVar* V = Frame->Vars.FindVar(String(), "Result")) FValue = V->Value;
    }
  } catch (Exception& E) {
    UpdateExceptionPos(E, FunDesc ? FunDesc->UnitName : FCurUnitName);
    Leave();
    throw;
  } catch (...) {
    Leave();
    throw;
  }
  Leave();
}

// ===========================================================================
// Declarations
// ===========================================================================
void TKxInterpreterFunction::InterpretVar(const TKxInterpreterAddVarFunc& AddVarFunc) {
  NextToken();
  while (FTTyp == ttIdentifier) {
    std::vector<String> Names{FTokenStr};
    NextToken();
    while (FTTyp == ttCol) {
      NextToken();
      if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
      Names.push_back(FTokenStr);
      NextToken();
    }
    if (FTTyp != ttColon) ErrorExpected("':'");
    NextToken();
    Integer TypeStart = PosBeg();
    IKxInterpreterDataTypePtr DataType = ParseDataType();
    String TypeText = Trim(GetSource().substr(size_t(TypeStart), size_t(std::max(0, PosBeg() - TypeStart))));
    if (FTTyp != ttSemicolon) ErrorExpected("';'");
    NextToken();
    for (const String& Name : Names) {
      Variant V;
      DataType->Init(V);
      AddVarFunc(FCurUnitName, Name, TypeText, DataType->GetTyp(), V, DataType);
    }
  }
}

void TKxInterpreterFunction::InterpretConst(const TKxInterpreterAddVarFunc& AddVarFunc) {
  NextToken();
  while (FTTyp == ttIdentifier) {
    String Name = FTokenStr;
    NextToken();
    if (FTTyp != ttEqu) ErrorExpected("=");
    NextToken();
    Variant V;
    Expression1(V);
    if (FTTyp != ttSemicolon) ErrorExpected("';'");
    NextToken();
    AddVarFunc(FCurUnitName, Name, String(), 0, V, nullptr);
  }
}

IKxInterpreterDataTypePtr TKxInterpreterFunction::ParseDataType() {
  if (FTTyp == ttIdentifier) {
    String Name = FTokenStr;
    NextToken();
    TKxInterpreterRecord* R = GetAdapter()->GetRec(Name);
    if (!R) R = FSharedAdapter->GetRec(Name);
    if (R) return std::make_shared<TKxInterpreterRecordDataType>(R);
    for (auto It = FArrayTypes.rbegin(); It != FArrayTypes.rend(); ++It)
      if (Cmp(It->first, Name)) return It->second;
    if (Cmp(Name, "Char")) return std::make_shared<TKxInterpreterCharDataType>();
    return std::make_shared<TKxInterpreterSimpleDataType>(TypeName2VarTyp(Name));
  }
  if (FTTyp != ttArray) ErrorExpected(RsEInterpreter302);
  auto A = std::make_shared<TKxInterpreterArrayDataType>();
  NextToken();
  if (FTTyp == ttOf) {
    A->FDimCount = 1;
    A->FLowBounds[0] = 0;
    A->FHighBounds[0] = -1;
  } else if (FTTyp == ttLS) {
    auto Bound = [this]() {
      bool Negative = false;
      if (FTTyp == ttMinus) {
        Negative = true;
        NextToken();
      }
      // The token's value: a cached token keeps no text.
      Integer N = FTTyp == ttInteger ? FToken.AsInteger() : StrToInt(FTokenStr);
      NextToken();
      return Negative ? -N : N;
    };
    for (;;) {
      NextToken();
      Integer Low = Bound();
      if (FTTyp != ttDoublePoint) ErrorExpected("'..'");
      NextToken();
      Integer High = Bound();
      if (High < Low) KxInterpreterError(175, PosBeg());
      if (A->FDimCount >= KxMaxArrayDims) KxInterpreterError(174, PosBeg());
      A->FLowBounds[size_t(A->FDimCount)] = Low;
      A->FHighBounds[size_t(A->FDimCount)] = High;
      ++A->FDimCount;
      if (FTTyp == ttCol) continue;
      if (FTTyp != ttRS) ErrorExpected("']'");
      break;
    }
    NextToken();
    if (FTTyp != ttOf) ErrorExpected("'of'");
  } else {
    ErrorExpected("'[" + RsEXOrX + "of'");
  }
  NextToken();
  A->FElemDataType = ParseDataType();
  Word T = A->FElemDataType->GetTyp();
  A->FElemType = T == varArray() ? 0 : T;
  return A;
}

// ===========================================================================
// Events
// ===========================================================================
TMethod TKxInterpreterFunction::NewEvent(const String& UnitName, const String& FunctionName,
                                         const String& EventType, TObject* Instance,
                                         const String& PropName) {
  TMethod M = GetAdapter()->NewEvent(UnitName, FunctionName, EventType, this, Instance, PropName);
  if (!M.Data) M = FSharedAdapter->NewEvent(UnitName, FunctionName, EventType, this, Instance, PropName);
  if (!M.Data) KxInterpreterErrorN(57, PosBeg(), EventType);
  return M;
}

TKxInterpreterEvent* TKxInterpreterFunction::FindEvent(const String& UnitName, TObject* Instance,
                                                       const String& PropName) {
  if (Instance) {
    if (PPropInfo P = GetPropInfo(Instance, PropName, TTypeKinds{tkMethod})) {
      void* Data = GetMethodProp(Instance, P).Data;
      for (TKxInterpreterEvent* E : FEventList)
        if (E == Data) return E;
    }
  }
  for (TKxInterpreterEvent* E : FEventList)
    if (E->FInstance == Instance && Cmp(E->FUnitName, UnitName) && Cmp(E->FPropName, PropName))
      return E;
  return nullptr;
}

}  // namespace kx
