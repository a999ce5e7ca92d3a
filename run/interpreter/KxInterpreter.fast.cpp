// Kept expressions. The first time an expression is evaluated it is read
// token by token as usual; its tokens are then kept in an array, keyed by the
// position of its first token in the source's scan cache. Later evaluations
// walk the array with the same precedence procedure, so results, errors and
// the calls a host sees stay the same, but nothing is read from the source
// again and names that are locals of the running frame are read directly.
//
// The token stream itself is only brought to where it would be when
// something can look at it: before a host lookup, before an error, and at the
// end of the expression. Anything the array form does not cover (set
// constructors, assignment targets, token-cache mode, an expression that is
// not yet kept) goes the token-reading way.
#include "KxInterpreter.h"
#include "KxInterpreterEval.internal.h"

namespace kx {

namespace {
// Longer expressions are rare and gain little; they stay token-read.
constexpr size_t MaxKeptTokens = 512;
constexpr size_t MinKeptTokens = 5;
}  // namespace

struct TKxInterpreterExpression::TFastRun {
  const TFastExpr* X;
  size_t Cur;
  TTokenKind EntryPrev;
  // The token stream already stands where the evaluation is (a host call
  // or the token-reading path moved it there).
  bool Live;

  const TFastToken& Tok() const { return X->Toks[Cur]; }
  TTokenKind Kind() const { return X->Toks[Cur].Kind; }
  TTokenKind PrevKind() const { return Cur ? X->Toks[Cur - 1].Kind : EntryPrev; }
};

inline void TKxInterpreterExpression::FastNext(TFastRun& R) {
  if (R.Cur + 1 >= R.X->Toks.size()) [[unlikely]] {
    // The kept tokens end at the token that ended the first evaluation; a
    // later one can never read past it.
    FastSync(R);
    KxInterpreterError(2, PosBeg());
  }
  ++R.Cur;
}

void TKxInterpreterExpression::FastSync(TFastRun& R) {
  FParser.SetPos(R.X->Toks[R.Cur].Start);
  FBacked = false;
  ParseToken();
  FPrevTTyp = R.PrevKind();
  R.Live = true;
}

bool TKxInterpreterExpression::FastExpression(Variant& Result) {
  // An argument whose place is being marked is read token by token.
  if (!FScan || FParsed || FBacked || FArgPlace) return false;
  TScanCache* Cache = FScan;
  if (Cache->ExprIndex.empty()) Cache->ExprIndex.assign(Cache->Index.size(), 0);
  if (FTokenStart < 0 || size_t(FTokenStart) >= Cache->ExprIndex.size()) return false;
  const int32_t Slot = Cache->ExprIndex[size_t(FTokenStart)];
  if (Slot == 0) {
    // First evaluation: read it from the source and keep its tokens.
    Integer Start = FTokenStart, Next = FParser.GetPos();
    TTokenKind Kind = FTTyp;
    String Text = FTokenStr;
    Variant Value = FToken;
    ++FFastDepth;
    try {
      Evaluate(-1, Result);
    } catch (...) {
      --FFastDepth;
      throw;
    }
    --FFastDepth;
    KeepExpression(Cache, Start, Next, Kind, Text, Value);
    return true;
  }
  if (Slot < 0) return false;

  TFastRun R{Cache->Exprs[size_t(Slot - 1)].get(), 0, FPrevTTyp, false};
  ++FFastDepth;
  try {
    FastEvaluate(R, -1, Result);
  } catch (...) {
    --FFastDepth;
    if (!R.Live) FastSync(R);
    throw;
  }
  --FFastDepth;
  // Leave the stream as reading the tokens would have: at the token that
  // ended the expression, with the last literal read as the token value.
  if (R.X->LastLiteral >= 0) FToken = R.X->Toks[size_t(R.X->LastLiteral)].Value;
  FastSync(R);
  return true;
}

void TKxInterpreterExpression::KeepExpression(TScanCache* Cache,
                                              Integer Start, Integer Next, TTokenKind Kind,
                                              const String& Text, const Variant& Value) {
  // A nested call may have read another unit's source meanwhile.
  if (FScan != Cache || FParsed) return;
  auto X = std::make_unique<TFastExpr>();
  auto Add = [&](TTokenKind K, Integer S, const String& T, bool HasValue, const Variant& V) {
    TFastToken Tk;
    Tk.Kind = K;
    Tk.Start = S;
    if (K == ttIdentifier) Tk.Name = T;
    if (HasValue) Tk.Value = V;
    Tk.Operand = KxIsOperandToken(K);
    Tk.Priority = Prior(K);
    X->Toks.push_back(std::move(Tk));
  };
  bool HasValue = Kind == ttInteger || Kind == ttFloat || Kind == ttString || Kind == ttFalse ||
                  Kind == ttTrue;
  Add(Kind, Start, Text, HasValue, Value);
  const Integer End = FTokenStart;
  Integer Pos = Next;
  bool Ok = Start != End;
  while (Ok && X->Toks.back().Start != End) {
    if (X->Toks.size() > MaxKeptTokens || Pos < 0 || size_t(Pos) >= Cache->Index.size()) {
      Ok = false;
      break;
    }
    int32_t Slot = Cache->Index[size_t(Pos)];
    if (!Slot) {
      Ok = false;
      break;
    }
    const TScanEntry& E = Cache->Entries[size_t(Slot - 1)];
    Add(E.Kind, E.Start, E.Text, E.HasValue, E.Value);
    Pos = E.Next;
  }
  // What the array form covers: operands, operators and parentheses at the
  // expression's own level, and designators whose arguments, indexes and
  // members are handed to the token-reading path whole.
  // Below a few tokens reading the source again costs less than walking
  // the kept form and bringing the stream back.
  if (X->Toks.size() < MinKeptTokens) Ok = false;
  const size_t Last = X->Toks.size() - 1;
  for (size_t I = 0; Ok && I < Last; ++I) {
    TFastToken& Tk = X->Toks[I];
    if (Tk.Kind == ttColon) Ok = false;
    if (Tk.Kind == ttInteger || Tk.Kind == ttFloat || Tk.Kind == ttString ||
        Tk.Kind == ttFalse || Tk.Kind == ttTrue)
      X->LastLiteral = Integer(I);
    if (Tk.Kind == ttLS) Ok = false;  // a set constructor
    if (Tk.Kind != ttIdentifier) continue;
    size_t J = I + 1;
    Tk.Plain = X->Toks[J].Kind != ttLB && X->Toks[J].Kind != ttLS && X->Toks[J].Kind != ttPoint &&
               X->Toks[J].Kind != ttColon;
    for (;;) {
      if (J < Last && (X->Toks[J].Kind == ttLB || X->Toks[J].Kind == ttLS)) {
        Integer Depth = 0;
        for (; J < Last; ++J) {
          TTokenKind K = X->Toks[J].Kind;
          if (K == ttColon) Ok = false;
          if (K == ttInteger || K == ttFloat || K == ttString || K == ttFalse || K == ttTrue)
            X->LastLiteral = Integer(J);
          if (K == ttLB || K == ttLS) ++Depth;
          else if ((K == ttRB || K == ttRS) && --Depth == 0) break;
        }
        if (J >= Last) {
          Ok = false;
          break;
        }
        ++J;
      }
      if (J < Last && X->Toks[J].Kind == ttPoint && J + 1 < Last &&
          X->Toks[J + 1].Kind == ttIdentifier) {
        J += 2;
        continue;
      }
      break;
    }
    Tk.After = Integer(J);
    if (X->Toks[I + 1].Kind == ttLS && J >= I + 4 && X->Toks[J - 1].Kind == ttRS &&
        X->Toks[I + 2].Kind != ttLS) {
      // One index only: no ',' at the bracket's own depth.
      Integer Depth = 0;
      bool One = true;
      for (size_t K = I + 1; K < J - 1; ++K) {
        TTokenKind KK = X->Toks[K].Kind;
        if (KK == ttLB || KK == ttLS) ++Depth;
        else if (KK == ttRB || KK == ttRS) --Depth;
        else if (KK == ttCol && Depth == 1) One = false;
        if (K > I + 1 && Depth == 0) One = false;  // closed before the end: a[i][j] or a[i].x
      }
      Tk.Indexed = One;
    }
    // The index of a[i] is walked in the array form too, so its tokens get
    // their marks; other designators are handed over whole.
    I = Tk.Indexed ? I + 1 : J - 1;
  }
  int32_t& Slot = Cache->ExprIndex[size_t(Start)];
  if (!Ok) {
    Slot = -1;
    return;
  }
  Cache->Exprs.push_back(std::move(X));
  Slot = int32_t(Cache->Exprs.size());
}

// The precedence procedure of Evaluate, over the kept tokens.
void TKxInterpreterExpression::FastEvaluate(TFastRun& R, TTokenKind OpTyp, Variant& Result) {
  if (++FNesting > KxMaxNesting) {
    --FNesting;
    FastSync(R);
    NestingTooDeep();
  }
  struct TLeave {
    Integer& N;
    ~TLeave() { --N; }
  } Leave{FNesting};
  VarClear(Result);
  if (OpTyp != -1) FastNext(R);
  const TPriorLevel OpPrior = Prior(OpTyp);
  const bool StartsWithIdentifier = R.Kind() == ttIdentifier;
  for (;;) {
    const TFastToken& Tk = R.Tok();
    const TTokenKind T = Tk.Kind;
    if (Tk.Operand) {
      if (T == ttIdentifier) {
        FCurrArgs->Clear();
        FastName(R, Result);
      } else {
        Result = Tk.Value;
        FastNext(R);
      }
      if (R.Tok().Operand) {
        FastSync(R);
        KxInterpreterError(110, PosEnd());
      }
      if (R.Tok().Priority < OpPrior) return;
    } else if (T == ttNot) {
      Variant V;
      FastEvaluate(R, ttNot, V);
      Result = !V;
    } else if ((T == ttPlus || T == ttMinus) && !KxIsOperandToken(R.PrevKind()) &&
               R.PrevKind() != ttRB && R.PrevKind() != ttRS) {
      Variant V;
      FastEvaluate(R, ttNot, V);
      if (T == ttMinus) Result = -V;
      else Result = std::move(V);
    } else if (T >= ttMul && T <= ttXor) {
      if (OpPrior >= Tk.Priority) return;
      Variant Left, Right;
      if (FValueTop < 0) {
        FastSync(R);
        KxInterpreterError(2, PosBeg());
      }
      Left = std::move(FValueStack[size_t(FValueTop--)]);
      FastEvaluate(R, T, Right);
      Result = KxApplyOperator(T, Left, Right);
    } else if (T == ttLB) {
      FastEvaluate(R, ttLB, Result);
      if (R.Kind() != ttRB) {
        FastSync(R);
        ErrorExpected("')'");
      }
      FastNext(R);
    } else {
      if (Result.Data().VType != varEmpty || StartsWithIdentifier) return;
      FastSync(R);
      ErrorExpected(RsEInterpreter301);
    }
    if (FValueTop >= KxStackSize - 1) {
      FastSync(R);
      KxInterpreterError(8, PosBeg());
    }
    KxInterpreterVarCopy(FValueStack[size_t(++FValueTop)], Result);
  }
}

// A designator whose first identifier is the current token: what
// InternalGetValue does, with a lone name read without the token stream.
void TKxInterpreterExpression::FastName(TFastRun& R, Variant& Result) {
  const TFastToken& Tk = R.X->Toks[R.Cur];
  if (Tk.Indexed && FastElement(R, Result)) return;
  if (!Tk.Plain) {
    FastSync(R);
    InternalGetValue(nullptr, 0, Result);
    NextToken();
    R.Cur = size_t(Tk.After);
    if (FTokenStart != R.X->Toks[R.Cur].Start) KxInterpreterError(2, PosBeg());
    R.Live = false;
    return;
  }
  FastNext(R);
  TKxInterpreterArgs* Args = FCurrArgs;
  Args->Indexed = false;
  Args->Count = 0;
  FastRead(R, Tk, Result);
  ClearCallTarget(*Args);
  R.Live = false;
}

// The value of the name Tk once its arguments are in FCurrArgs and R stands
// after the designator: InternalGetValue from setting the call target on.
void TKxInterpreterExpression::FastRead(TFastRun& R, const TFastToken& Tk, Variant& Result) {
  TKxInterpreterArgs* Args = FCurrArgs;
  const Integer IdentPos = Tk.Start;
  Args->Obj = nullptr;
  Args->ObjTyp = 0;
  const TTokenKind N = R.Kind();
  Args->ResultUsed = (N >= ttNot && N <= ttEquLess) || N == ttRB || N == ttCol || N == ttPoint ||
                     Args->ResultForced;
  Args->IndexHandled = false;
  KxInterpreterVarFree(Result);
  if (TKxInterpreterVar* V = FastLocal(Tk.Name)) {
    KxInterpreterVarCopy(Result, V->Value);
  } else {
    // The host may look at the interpreter while it answers.
    FastSync(R);
    if (!GetValue(Tk.Name, Result, *Args)) KxInterpreterErrorN(104, IdentPos, Tk.Name);
  }
  if (ReadNeedsCompletion(Result, *Args)) {
    if (!R.Live) FastSync(R);
    CompleteRead(IdentPos, Result, *Args);
  }
}

// An element of a local interpreter array, a[i]: InternalGetValue and
// ReadArgs for one index, with the index evaluated from the kept tokens.
// False, with nothing done, when the name is not such a local.
bool TKxInterpreterExpression::FastElement(TFastRun& R, Variant& Result) {
  const TFastToken& Tk = R.X->Toks[R.Cur];
  {
    TKxInterpreterVar* V = FastLocal(Tk.Name);
    if (!V || V->Value.Data().VType != varArray()) return false;
  }
  const Integer IdentPos = Tk.Start;
  const size_t Close = size_t(Tk.After - 1);
  TKxInterpreterArgs* Args = FCurrArgs;
  Args->Indexed = true;
  R.Cur += 2;  // past '[' to the index's first token
  const TFastToken& First = R.Tok();
  String Name;
  if (First.Kind == ttIdentifier && R.Cur + 1 == Close) Name = First.Name;
  TKxInterpreterArgs* Temp = AcquireArgs();
  Temp->Indexed = true;
  FCurrArgs = Temp;
  Variant Index;
  const TStackPtr SavedTop = FValueTop;
  try {
    Temp->Clear();
    try {
      FastEvaluate(R, -1, Index);
    } catch (EVariantError&) {
      while (FValueTop > SavedTop) VarClear(FValueStack[size_t(FValueTop--)]);
      if (!R.Live) FastSync(R);
      KxExpressionConversionError(PosBeg());
    }
    while (FValueTop > SavedTop) VarClear(FValueStack[size_t(FValueTop--)]);
    if (R.Cur != Close) {
      if (!R.Live) FastSync(R);
      ErrorExpected("']'");
    }
  } catch (...) {
    while (FValueTop > SavedTop) VarClear(FValueStack[size_t(FValueTop--)]);
    FCurrArgs = Args;
    ReleaseArgs(Temp);
    throw;
  }
  Args->Names[0] = Name;
  KxInterpreterVarCopy(Args->Values[0], Index);
  FastNext(R);
  FCurrArgs = Args;
  ReleaseArgs(Temp);
  Args->Count = 1;
  FastRead(R, Tk, Result);
  if (Args->Indexed && !Args->IndexHandled) {
    Variant Element;
    const Variant& I0 = Args->Values[0];
    TKxInterpreterArrayRec* A =
        Result.Data().VType == varArray() && Args->Count == 1 ? KxInterpreterArrayOf(Result) : nullptr;
    if (A && A->DimCount == 1 && I0.Data().VType == varInteger &&
        I0.Data().VInteger >= A->LowBounds[0] && I0.Data().VInteger <= A->HighBounds[0]) {
      Integer At = I0.Data().VInteger;
      Element = KxInterpreterArrayGet(A, &At, 1);
    } else {
      // Anything unusual, errors included, the way the token-reading path does it.
      if (!R.Live) FastSync(R);
      if (!GetElement(Result, Element, *Args)) KxInterpreterError(176, IdentPos);
    }
    Result = std::move(Element);
  }
  ClearCallTarget(*Args);
  R.Live = false;
  return true;
}

}  // namespace kx
