// Bodies of descendants whose lookups answer names themselves (a class
// overriding GetValue, SetValue, GetElement, SetElement, FindScriptVar,
// EventInstance, GetScriptClass, or DoOnStatement without StatementHooked):
// compiled to a tree that reads and stores no name through a slot. Every
// name read, store, element and statement asks the interpreter's virtual
// members at the moments, in the order and with the arguments the token
// reader asks them, with the stream standing where the reader's would
// stand, and acts on the answers as the reader does. Forms the tree does not
// cover are run by the token reader, one statement at a time.

#include <limits>
#include <mutex>
#include <span>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "KxInterpreterCompiled.internal.h"
#include "KxInterpreterEval.internal.h"
#include "KxInterpreterFm.h"
#include "KxInterpreterTokenRead.internal.h"

namespace kx {

namespace {

// Instances switched to read tokens, by serial.
std::mutex& KxAskingLock() {
  static std::mutex M;
  return M;
}
std::unordered_set<uint64_t>& KxAskingSwitched() {
  static auto* S = new std::unordered_set<uint64_t>;
  return *S;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
// Whether F's class runs the library's FastLocal (see the probe in
// KxInterpreter.lookup.cpp for how the overrider is found).
template <class TBase>
struct TKxAskingProbe : TBase {
  static bool SameFastLocal(TBase& F) {
    return (void*)(F.*(&TKxAskingProbe::FastLocal)) == (void*)(&TKxAskingProbe::FastLocal);
  }
  static bool SameHook(TBase& F) {
    return (void*)(F.*(&TKxAskingProbe::DoOnStatement)) == (void*)(&TKxAskingProbe::DoOnStatement);
  }
};
#pragma GCC diagnostic pop
template <class TBase>
bool KxProbeAs(TBase& F, bool& OwnHook, bool& OwnFastLocal) {
  OwnHook = !TKxAskingProbe<TBase>::SameHook(F);
  OwnFastLocal = !TKxAskingProbe<TBase>::SameFastLocal(F);
  return true;
}
// Whether what F's class overrides can be told: OwnHook tells whether it
// tells the statement hook its own way, OwnFastLocal whether it answers
// FastLocal itself.
bool KxProbesClass(TKxInterpreterFunction& F, bool& OwnHook, bool& OwnFastLocal) {
  if (auto* P = dynamic_cast<TKxInterpreterProgram*>(&F)) return KxProbeAs(*P, OwnHook, OwnFastLocal);
  if (auto* U = dynamic_cast<TKxInterpreterUnit*>(&F)) return KxProbeAs(*U, OwnHook, OwnFastLocal);
  return KxProbeAs(F, OwnHook, OwnFastLocal);
}
#else
// Without a way to tell what a descendant overrides, none is taken to
// follow the asking tree: its bodies read tokens.
bool KxProbesClass(TKxInterpreterFunction&, bool& OwnHook, bool& OwnFastLocal) {
  OwnHook = OwnFastLocal = true;
  return false;
}
#endif

// The kept expressions of the token reader (its scan cache's ExprIndex and
// KeepExpression), which a tree asking a class's own FastLocal must follow
// to ask it where the reader asks it. They are private to the evaluator;
// an explicit instantiation names them without the access check.
template <class TTag, auto Member>
struct TKxKeptReach {
  friend constexpr auto KxReach(TTag) { return Member; }
};
struct TKxScanTag {
  friend constexpr auto KxReach(TKxScanTag);
};
struct TKxKeepTag {
  friend constexpr auto KxReach(TKxKeepTag);
};
struct TKxFastDepthTag {
  friend constexpr auto KxReach(TKxFastDepthTag);
};
template struct TKxKeptReach<TKxScanTag, &TKxInterpreterExpression::FScan>;
template struct TKxKeptReach<TKxKeepTag, &TKxInterpreterExpression::KeepExpression>;
template struct TKxKeptReach<TKxFastDepthTag, &TKxInterpreterExpression::FFastDepth>;

// The class answers of KxAsksItsLookups, the last class asked per thread.
// OwnFastLocal: the class answers FastLocal itself, which the token
// reader asks in the expressions it keeps (see Expr1).
// Follows: what the class overrides can be told, so a tree can ask its
// lookups as the evaluator asks them where no names are answered ahead
// (a script of one expression, the form interpreter's too).
struct TKxAskingClass {
  const std::type_info* Type = nullptr;
  bool Asks = false;
  bool OwnHook = true;
  bool OwnFastLocal = false;
  bool Follows = false;
};
const TKxAskingClass& KxAskingClassOf(TKxInterpreterFunction& F) {
  thread_local TKxAskingClass Last;
  const std::type_info& T = typeid(F);
  if (Last.Type && *Last.Type == T) return Last;
  bool OwnHook = true, OwnFastLocal = false;
  const bool Follows = KxProbesClass(F, OwnHook, OwnFastLocal);
  const bool Asks = Follows && !dynamic_cast<TKxInterpreterFm*>(&F);
  Last = TKxAskingClass{&T, Asks, OwnHook, OwnFastLocal, Follows};
  return Last;
}

}  // namespace

namespace {
// Deriving from the interpreter class reaches its compiled-code members.
struct TKxAskingAccess : TKxInterpreterFunction {
  static void NoteSwitch(TKxInterpreterFunction& F, bool On) { TCompiled::NoteSwitch(F, On); }
};
}  // namespace

void KxNoteTokenReadingSwitch(TKxInterpreterFunction& F, bool On) { TKxAskingAccess::NoteSwitch(F, On); }

bool KxAsksItsLookups(TKxInterpreterFunction& F) {
  // A class answering FastLocal itself is asked it where the reader's kept
  // expressions ask it (see Expr1Kept); the form interpreter says which
  // names it answers ahead instead.
  return KxAskingClassOf(F).Asks;
}

auto TKxInterpreterFunction::TCompiled::NoteSwitch(TFn& F, bool On) -> void {
  std::lock_guard<std::mutex> Hold(KxAskingLock());
  if (On) KxAskingSwitched().insert(F.FSerial);
  else KxAskingSwitched().erase(F.FSerial);
}

struct TKxInterpreterFunction::TCompiled::TAsk {
  // A form the tree does not cover: its statement is left to the token reader.
  struct TRefused {
    const char* Why;
  };
  // Text the token reader would refuse: the whole body is left to it.
  struct TMalformed {};

  struct TRunA {
    TFn& F;
    // The body's tokens.
    const std::vector<TTok>& T;
    // The token the stream stands on (-2: where the token reader left it),
    // and where reading the body would have it stand now.
    Integer Cur = 0;
    Integer Want = -2;
    // Whether the class tells the statement hook its own way: it is told
    // of every statement then, else only while StatementHooked says
    // somebody listens (the library's hook does nothing otherwise).
    bool OwnHook = true;
    // Set while an argument that may be an element or a field is read:
    // the designator it begins with marks its place here.
    TKxInterpreterArgs::TVarPlace* Place = nullptr;
    // The first statement's nesting and hook were done by whoever handed
    // it over (see AskInstead): its own guard and hook call are passed by.
    bool NestDone = false, HookDone = false;
    // The class answers FastLocal itself (AskFast), and the expression
    // being read is one the token reader keeps (Kept): its names at its own
    // level ask FastLocal first, as the kept form's walk asks it.
    bool AskFast = false, Kept = false;
    // In a kept expression: the token the token reader's stream stands on
    // as its walk goes (the expression's first, then where the walk last
    // brought the stream), where FastLocal is asked.
    Integer KeptAt = 0;
    // For a script of one expression: per token, how many values the
    // evaluator holds on its stack above Base when it reads the designator
    // starting there (whatever the name runs finds the stack that full).
    const std::vector<Integer>* Depths = nullptr;
    TStackPtr Base = -1;
  };

  // -------------------------------------------------------------------------
  // The stream
  // -------------------------------------------------------------------------
  static void Put(TRunA& R, Integer I);
  // A routine called the light way gets its argument block when first
  // read, as the compiled body's own stream step gives it.
  static void OwnArgs(TFn& F) {
    if (F.FCurrArgs) return;
    if (!F.FLightArgs) F.FLightArgs = F.AcquireArgs();
    F.FCurrArgs = F.FLightArgs;
  }
  // The stream on token I before anything outside may look at it.
  static void At(TRunA& R, Integer I) {
    if (I >= 0 && R.Cur != I) Put(R, I);
  }

  // The statement interpreter's nesting guard, its error at token I.
  struct TNest {
    TFn& F;
    bool Counted = true;
    TNest(TRunA& R, Integer I) : F(R.F) {
      if (R.NestDone) [[unlikely]] {
        R.NestDone = Counted = false;
        return;
      }
      if (++F.FNesting > KxMaxNesting) {
        --F.FNesting;
        At(R, I);
        F.NestingTooDeep();
      }
    }
    ~TNest() {
      if (Counted) --F.FNesting;
    }
    TNest(const TNest&) = delete;
  };
  // The statement hook, told of every statement as the token reader tells it.
  static void Hook(TRunA& R, Integer I) {
    if (R.HookDone) [[unlikely]] {
      R.HookDone = false;
      return;
    }
    if (!R.OwnHook && !R.F.StatementHooked()) return;
    At(R, I);
    R.F.DoOnStatement();
  }

  // -------------------------------------------------------------------------
  // Expressions
  // -------------------------------------------------------------------------
  struct TE {
    virtual ~TE() = default;
    virtual void Eval(TRunA& R, Variant& Out) const = 0;
  };
  using PE = std::unique_ptr<TE>;

  // An expression as Expression1 reads it.
  struct TTop {
    PE Root;
    Integer First = 0, End = 0;
  };
  static void Expr1(TRunA& R, const TTop& X, Variant& Out) {
    if (R.AskFast) [[unlikely]]
      return Expr1Kept(R, X, Out);
    Expr1Read(R, X, Out);
  }
  // Expr1 for a class answering FastLocal: the token reader reads an
  // expression from its tokens the first time and keeps it (asking
  // FastLocal nothing), walks the kept form later (asking FastLocal for
  // each name at the expression's own level), and reads from the tokens
  // one it cannot keep, or an argument whose place is marked.
  static void Expr1Kept(TRunA& R, const TTop& X, Variant& Out);
  static void Expr1Read(TRunA& R, const TTop& X, Variant& Out) {
    try {
      Variant V;
      {
        TNest N(R, X.First);
        X.Root->Eval(R, V);
      }
      Out = std::move(V);
    } catch (EVariantError&) {
      KxExpressionConversionError(R.F.PosBeg());
    }
  }
  // As Expression2 reads it: of the type asked, with its errors at its start.
  static void Expr2(TRunA& R, const TTop& X, Word ExpType, Variant& Out);

  struct TLitA : TE {
    Variant Value;
    void Eval(TRunA&, Variant& Out) const override { Out = Value; }
  };

  // One name of a designator with its arguments or its one index list.
  struct TLinkA {
    String Name;
    // The name's token and the one after the link.
    Integer Tok = 0, After = 0;
    bool HasArgs = false, Indexed = false;
    std::vector<TTop> Args;
    std::vector<String> ArgNames;
    // Per argument: 1 when it starts with a name followed by '[' or '.'
    // (an element or a field, whose place a var parameter writes back to),
    // 2 when it is an open array ([a, b]) whose items are in Items.
    std::vector<char> Form;
    std::vector<std::vector<TTop>> Items;
    // Index lists after an index list (a[i][j]), each indexing what the
    // one before gave; Tok is its '[', After the token after its ']'.
    std::vector<TLinkA> More;
    // The token after the link's last bracket.
    Integer End = 0;
  };
  // A designator (a name, its members after '.', each with arguments or
  // one index list) read as InternalGetValue reads it, its arguments as
  // ReadArgs reads them.
  struct TDesigA : TE {
    std::vector<TLinkA> Links;
    // Read as a statement: the result is not forced.
    bool Statement = false;
    // The target of an assignment: read up to the last name, which is stored to.
    bool Target = false;
    void Eval(TRunA& R, Variant& Out) const override;
    // Eval with the evaluator's stack as full as R.Depths tells.
    [[gnu::cold, gnu::noinline]] void EvalAtDepth(TRunA& R, Variant& Out) const;
    void EvalHere(TRunA& R, Variant& Out) const;
    // Eval in a kept expression, as the kept form reads a lone name or a
    // name with one index: false when it reads this designator as Eval does.
    bool EvalKept(TRunA& R, Variant& Out) const;
    // Link K of the value whose payload is Obj (of type ObjTyp; Owner its
    // data when it is an object) into Out.
    void Link(TRunA& R, size_t K, void* Obj, Word ObjTyp, const TVarData* Owner, Variant& Out) const;
    // The index lists after L's first one, indexing Out in turn; Place, a
    // place marked by L's read, takes their indexes along.
    [[gnu::cold, gnu::noinline]] static void MoreIndexes(TRunA& R, const TLinkA& L,
                                                         TKxInterpreterArgs::TVarPlace* Place, Variant& Out);
    // Link L's arguments into Caller, as ReadArgs reads them.
    static void ReadArgs(TRunA& R, const TLinkA& L, TKxInterpreterArgs& Caller);
  };

  struct TUnaryA : TE {
    TTokenKind Op = ttEmpty;
    Integer OpTok = 0, After = 0;
    PE Operand;
    void Eval(TRunA& R, Variant& Out) const override {
      Variant V;
      {
        TNest N(R, OpTok);
        Operand->Eval(R, V);
      }
      try {
        if (Op == ttNot) Out = !V;
        else if (Op == ttMinus) Out = -V;
        else Out = std::move(V);
      } catch (...) {
        At(R, After);
        throw;
      }
    }
  };

  struct TBinaryA : TE {
    TTokenKind Op = ttEmpty;
    Integer OpTok = 0, After = 0;
    PE Left, Right;
    void Eval(TRunA& R, Variant& Out) const override {
      Variant L, Rt;
      Left->Eval(R, L);
      {
        TNest N(R, OpTok);
        Right->Eval(R, Rt);
      }
      try {
        Out = KxApplyOperator(Op, L, Rt);
      } catch (...) {
        At(R, After);
        throw;
      }
    }
  };

  // [a, b, ...] as SetExpression1 reads it: each element an Integer
  // literal or a designator, a whole number of 0 to 31.
  // In a script of one expression also low..high, every ordinal from low
  // to high; and where the text goes wrong, the fault the evaluator raises
  // once it read what comes before.
  struct TSetA : TE {
    struct TElem {
      Variant Literal;
      std::unique_ptr<TDesigA> Name;  // null for a literal
      Integer Tok = 0, After = 0;
      // low..high: the high bound; or the token after '..' that is none.
      std::unique_ptr<TElem> High;
      Integer HighFault = -1;
    };
    std::vector<TElem> Elems;
    // The token where ']' was expected, if the text goes wrong there.
    Integer FaultTok = -1;
    void Eval(TRunA& R, Variant& Out) const override;
    static Integer Element(TRunA& R, const TElem& E);
  };

  struct TParenA : TE {
    Integer OpTok = 0;
    PE Inner;
    void Eval(TRunA& R, Variant& Out) const override {
      TNest N(R, OpTok);
      Inner->Eval(R, Out);
    }
  };

  // An expression that does not start with a name and ends without a
  // value: "expression expected" where it ends.
  struct TNotEmptyA : TE {
    Integer EndTok = 0;
    PE Operand;
    void Eval(TRunA& R, Variant& Out) const override {
      Operand->Eval(R, Out);
      if (Out.Data().VType == varEmpty) {
        At(R, EndTok);
        R.F.ErrorExpected(RsEInterpreter301);
      }
    }
  };

  // Where a script of one expression goes wrong: what was read up to the
  // fault (Before, if anything), then the evaluator's error with the stream
  // on token Tok. Expected names what it looked for; else Code tells: 110,
  // two operands in a row, refused past the second; 8, the value stack
  // full as Before's value would go on it.
  struct TFaultA : TE {
    PE Before;
    Integer Tok = 0, Code = 110;
    const char* Expected = nullptr;
    void Eval(TRunA& R, Variant& Out) const override {
      if (Before) Before->Eval(R, Out);
      At(R, Tok);
      if (Expected) R.F.ErrorExpected(Expected);
      KxInterpreterError(Code, Code == 8 ? R.F.PosBeg() : R.F.PosEnd());
    }
  };

  // -------------------------------------------------------------------------
  // Statements
  // -------------------------------------------------------------------------
  struct TS {
    Integer Tok = 0, End = 0;
    // Where the statement interpreter, passing over the statement (not a
    // block: it counts those), raises "'=' expected" (x : e), else -1; and
    // the statements it passes over, one inside the other, on the way
    // there (each nests one deeper), this one first.
    Integer SkipRaise = -1;
    std::vector<Integer> SkipPath;
    // What the pass expects at SkipRaise (see SkipExpected).
    uint8_t SkipWhat = 0;
    // How deep SkipStatement nests passing over the statement: one, and
    // one more for each statement inside that it passes over in turn (a
    // branch of an if, a loop's body); blocks it counts through.
    Integer SkipDepth = 1;
    // This statement raising where its Inner passed over does.
    void SkipThrough(const TS* Inner) {
      if (!Inner || Inner->SkipRaise < 0) return;
      SkipRaise = Inner->SkipRaise;
      SkipWhat = Inner->SkipWhat;
      SkipPath.assign(1, Tok);
      SkipPath.insert(SkipPath.end(), Inner->SkipPath.begin(), Inner->SkipPath.end());
    }
    virtual ~TS() = default;
    virtual void Exec(TRunA& R) const = 0;
  };
  using PS = std::unique_ptr<TS>;
  struct TItemA {
    PS S;         // null for a ';'
    Integer Tok;  // the ';'
  };
  // What a pass over a statement list expects where it stops: "'='" for
  // x : e, else the token the pass of the list a token that starts no
  // statement stands in looks for.
  enum : uint8_t { skEquals, skUntil, skFinally, skSemicolon, skEnd, skStatement };
  static const char* SkipExpected(uint8_t What) {
    switch (What) {
      case skStatement: return RsEInterpreter309.c_str();
      case skUntil: return "'until'";
      case skFinally: return "'finally'";
      case skSemicolon: return "';'";
      case skEnd: return "'end'";
      default: return "'='";
    }
  }
  // S passed over as SkipStatement passes over it, with its nesting.
  static void Skip(TRunA& R, const TS* S) {
    if (!S) return;
    if (R.F.FNesting + S->SkipDepth > KxMaxNesting) [[unlikely]]
      return SkipTooDeep(R, S);
    if (S->SkipRaise < 0) [[likely]]
      return;
    for (size_t K = 0; K < S->SkipPath.size(); ++K)
      if (R.F.FNesting + Integer(K + 1) > KxMaxNesting) {
        At(R, S->SkipPath[K]);
        R.F.NestingTooDeep();
      }
    At(R, S->SkipRaise);
    R.F.ErrorExpected(SkipExpected(S->SkipWhat));
  }
  // S passed over with less room to nest than the pass needs: the
  // statement interpreter's pass raises where the room runs out (or
  // where it refuses a token before that).
  [[gnu::cold, gnu::noinline]] static void SkipTooDeep(TRunA& R, const TS* S) {
    const Integer Out = SkipRunsOutAt(R.T, size_t(S->Tok), KxMaxNesting - R.F.FNesting);
    if (Out >= 0) {
      At(R, Out);
      R.F.NestingTooDeep();
    }
    At(R, S->Tok);
    NoteTokenRead("asking: passed over too deep");
    R.Cur = -2;
    R.F.SkipStatement();
  }
  static void Skip(TRunA& R, const std::vector<TItemA>& Items) {
    for (const TItemA& It : Items) Skip(R, It.S.get());
  }

  // x : e, which the statement interpreter refuses where it runs and where
  // it passes over it, at the token after the ':'.
  // A designator before the ':' (o.f : e) is read first, up to its last
  // name, as it is before an assignment's store.
  struct TNoEqualsA : TS {
    bool Designator = false;
    TDesigA Target;
    void Exec(TRunA& R) const override {
      TNest N(R, Tok);
      Hook(R, Tok);
      if (Designator) {
        TFn& F = R.F;
        const Integer TargetPos = R.T[size_t(Tok)].Start;
        F.FTargetPos = TargetPos;
        F.FCurrArgs->Clear();
        F.FCurrArgs->ResultForced = false;
        Target.Link(R, 0, nullptr, 0, nullptr, F.FValue);
        F.FTargetPos = TargetPos;
      }
      At(R, SkipRaise);
      R.F.ErrorExpected("'='");
    }
  };
  // Statements up to the closing token, as InterpretBegin runs them.
  static void RunList(TRunA& R, const std::vector<TItemA>& Items) {
    TFn& F = R.F;
    for (const TItemA& It : Items) {
      if (F.AnyFlag()) return;
      if (It.S) {
        It.S->Exec(R);
      } else {
        Hook(R, It.Tok);
        R.Want = It.Tok + 1;
      }
    }
  }

  // A statement left to the token reader.
  struct TOldA : TS {
    const char* Why = "";
    void Exec(TRunA& R) const override {
      At(R, Tok);
      // With no room to nest, the statement interpreter refuses it before
      // reading a token of it: so does the tree.
      if (R.F.FNesting >= KxMaxNesting) [[unlikely]]
        R.F.NestingTooDeep();
      NoteTokenRead(Why);
      R.F.InterpretStatement();
      R.Cur = R.Want = -2;
    }
  };

  // A token that starts no statement where one statement stands (a case
  // arm's, a branch of an if, a loop's body, an on clause's): run, the
  // statement interpreter tells the hook of it and refuses it; passed
  // over, SkipStatement nests one deeper and refuses it too (SkipWhat).
  struct TNoStatementA : TS {
    void Exec(TRunA& R) const override {
      TNest N(R, Tok);
      Hook(R, Tok);
      At(R, Tok);
      R.F.ErrorExpected("';'");
    }
  };

  // An empty statement (the branch of an if or a loop's body).
  struct TEmptyA : TS {
    void Exec(TRunA& R) const override {
      TNest N(R, Tok);
      Hook(R, Tok);
      R.Want = Tok;
    }
  };

  struct TBlockA : TS {
    std::vector<TItemA> Items;
    void Exec(TRunA& R) const override {
      TNest N(R, Tok);
      Hook(R, Tok);
      R.Want = Tok + 1;
      RunList(R, Items);
      if (!R.F.AnyFlag()) R.Want = End;
    }
  };

  struct TFlagA : TS {
    TTokenKind Kind = ttBreak;
    void Exec(TRunA& R) const override {
      TNest N(R, Tok);
      Hook(R, Tok);
      TFn& F = R.F;
      if (Kind == ttBreak) F.FBreak = true;
      else if (Kind == ttContinue) F.FContinue = true;
      else F.FExit = true;
      R.Want = Tok;
    }
  };

  // d := e, stored as the statement interpreter stores it: a plain name
  // by SetValue, an element by SetElement, a member by SetValue of its
  // owner's value.
  struct TAssignA : TS {
    // The name stored to (the designator's last).
    String Name;
    TTop Value;
    // A designator more than a plain name: read up to its last name first.
    bool Designator = false;
    // A lone name on the right of a member: it may bind an event, as
    // TryBindEvent does before the right side is read.
    bool MaybeEvent = false;
    TDesigA Target;
    // The right side ends at a token that ends no statement (x := a do
    // ...): stored, then "';' expected" there, where passing over it stops.
    bool NoEnd = false;
    void Exec(TRunA& R) const override {
      Store(R);
      if (NoEnd) [[unlikely]] {
        At(R, End);
        R.F.ErrorExpected("';'");
      }
    }
    void Store(TRunA& R) const;
  };

  // A designator alone as a statement: a call.
  struct TCallA : TS {
    TDesigA Call;
    // The token after the designator when it ends no statement (with E do
    // ...): the statement interpreter reads the designator, then raises
    // there; passing over it stops at End, where skipping the designator's
    // vocabulary stops.
    Integer NoEnd = -1;
    void Exec(TRunA& R) const override {
      TNest N(R, Tok);
      Hook(R, Tok);
      TFn& F = R.F;
      F.FTargetPos = R.T[size_t(Tok)].Start;
      Call.Eval(R, F.FValue);
      if (NoEnd >= 0) [[unlikely]] {
        At(R, NoEnd);
        F.ErrorExpected("';'");
      }
      R.Want = End;
    }
  };

  // A token in a block's statement list that starts no statement (the do
  // a passed-over with leaves): the statement interpreter raises its list's
  // error there when the list reaches it, without telling the hook.
  // In a repeat's list the error names its 'until', in a try part its
  // 'finally' (whatever the token); passed over, a repeat's list (after a
  // continue), a try part (after a raise or a flag) and an else part of a
  // case or of on clauses (after the arm or clause that ran) raise there
  // too, each its own way (SkipWhat).
  struct TBadTokenA : TS {
    // What the list, run, expects instead: "'end'", "'until'" or "'finally'".
    uint8_t Want = skEnd;
    void Exec(TRunA& R) const override {
      At(R, Tok);
      const TTokenKind K = R.T[size_t(Tok)].Kind;
      if (Want == skFinally) R.F.ErrorExpected(SkipExpected(skFinally));
      if (K == ttElse || K == ttDo) R.F.ErrorExpected(RsEInterpreter309);
      R.F.ErrorExpected(SkipExpected(Want));
    }
  };

  // raise e, as RaiseObject reads it; raise alone is error 4 at the raise,
  // which a handler running it turns into the exception it handles.
  struct TRaiseA : TS {
    bool Alone = false;
    // The token after 'raise' when it starts no designator: error 106 there.
    Integer NoObject = -1;
    TDesigA Object;
    Integer ObjTok = 0, AfterObj = 0;
    void Exec(TRunA& R) const override {
      TNest N(R, Tok);
      Hook(R, Tok);
      TFn& F = R.F;
      if (Alone) {
        At(R, Tok + 1);
        KxInterpreterError(4, R.T[size_t(Tok)].Start);
      }
      if (NoObject >= 0) {
        At(R, NoObject);
        KxInterpreterError(106, F.PosBeg());
      }
      Variant V;
      KxNoteCreatedException(nullptr);
      Object.Eval(R, V);
      At(R, AfterObj);
      F.RaiseValue(V, R.T[size_t(ObjTok)].Start)->Raise();
    }
  };

  struct TIfA : TS {
    TTop Cond;
    PS Then, Else;
    void Exec(TRunA& R) const override {
      TNest N(R, Tok);
      Hook(R, Tok);
      Variant C;
      Expr2(R, Cond, varBoolean, C);
      TFn& F = R.F;
      if (C.Data().VBoolean) {
        Then->Exec(R);
        if (F.AnyFlag()) return;
        Skip(R, Else.get());
      } else {
        Skip(R, Then.get());
        if (Else) {
          Else->Exec(R);
          if (F.AnyFlag()) return;
        }
      }
      R.Want = End;
    }
  };

  // case s of labels: statement; ... [else statements] end, as
  // InterpretCase runs it: the labels of each arm worked out in order until
  // an arm is hit (all of that arm's labels), the rest skipped.
  struct TCaseA : TS {
    TTop Selector;
    struct TLabel {
      TTop Low;
      std::unique_ptr<TTop> High;
    };
    struct TArm {
      std::vector<TLabel> Labels;
      PS Stmt;
    };
    std::vector<TArm> Arms;
    bool HasElse = false;
    std::vector<TItemA> Else;
    // A label starting with a token that starts none (a string, a bracket)
    // after the arms: reached, run or passed over after an arm ran, it is
    // refused ('end' expected); -1 for none.
    Integer BadArm = -1;
    static Int64 CaseValue(TRunA& R, const TTop& X, Variant& V, bool Selector, TKxOrdinalKind& Kind);
    [[noreturn, gnu::cold, gnu::noinline]] void RefuseLabel(TRunA& R) const {
      At(R, BadArm);
      R.F.ErrorExpected("'end'");
      __builtin_unreachable();
    }
    void Exec(TRunA& R) const override;
  };

  // try ... finally ... end and try ... except [on clauses] ... end, as
  // InterpretTry runs them: the part that raised skipped to its end, the
  // finally part with the flags put aside, a clause's class asked of
  // GetValue only when an exception reaches the clause, its handler run as
  // the statement interpreter runs handlers.
  struct TTryA : TS {
    std::vector<TItemA> Body;
    // The 'finally' or 'except' token.
    Integer Split = 0;
    bool HasFinally = false;
    std::vector<TItemA> Final;
    std::vector<TItemA> Handler;
    struct TOnA {
      String VarName, ClassName;
      Integer ClassTok = 0, StmtTok = 0;
      PS Stmt;
    };
    bool HasOn = false;
    std::vector<TOnA> Ons;
    // The token after the last clause that starts none (see the compiler),
    // and whether it is one SkipStatement stands still on (until, finally,
    // except: "'end'" expected, without nesting).
    Integer BadAfterOns = -1;
    bool BadAfterOnsWord = false;
    bool HasElse = false;
    std::vector<TItemA> Else;
    void Exec(TRunA& R) const override;
    // Flags put aside while a finally part runs (TFlagsGuard's way): kept
    // with its own when it ends, cleared when it raises.
    struct TFlagsAside {
      TFn& F;
      const bool Break, Continue, Exit;
      const int Unwinding = std::uncaught_exceptions();
      explicit TFlagsAside(TFn& AF) : F(AF), Break(AF.FBreak), Continue(AF.FContinue), Exit(AF.FExit) {
        F.FBreak = F.FContinue = F.FExit = false;
      }
      ~TFlagsAside() {
        if (std::uncaught_exceptions() > Unwinding) {
          F.FBreak = F.FContinue = F.FExit = false;
          return;
        }
        F.FBreak = F.FBreak || Break;
        F.FContinue = F.FContinue || Continue;
        F.FExit = F.FExit || Exit;
      }
    };
    // A statement list up to 'end', as RunStatementList runs it.
    static void RunToEnd(TRunA& R, const std::vector<TItemA>& Items, Integer End) {
      RunList(R, Items);
      if (!R.F.AnyFlag()) R.Want = End;
    }
  };

  struct TWhileA : TS {
    TTop Cond;
    PS Body;
    void Exec(TRunA& R) const override;
  };

  struct TRepeatA : TS {
    std::vector<TItemA> Items;
    TTop Cond;
    void Exec(TRunA& R) const override;
  };

  struct TForA : TS {
    String Name;
    Integer NameTok = 0, DoTok = 0;
    bool Down = false;
    TTop From, To;
    PS Body;
    void Exec(TRunA& R) const override;
  };

  struct TBodyA {
    std::vector<TTok> T;
    std::vector<TItemA> Root;
    Integer EndIdx = 0;
    bool Failed = false;
    const char* FailWhy = "";
  };

  // -------------------------------------------------------------------------
  // The compiler
  // -------------------------------------------------------------------------
  struct TMaker {
    const std::vector<TTok>& T;
    // While a case label is read: Expression2 reads a name before ':' as
    // a value (assignments are off there).
    bool InLabel = false;
    // Whether a statement that ends no statement or a token that starts
    // none was made (see TCallA::NoEnd, TBadTokenA).
    bool Bad = false;
    // The text ends inside the body: its last tokens are the end of the
    // text, where a block's list ends too.
    bool OpenEnd = false;
    // Making a script of one expression: a designator it starts with that
    // stands before ':' is read as the evaluator reads an assignment's
    // target, up to its last name, and the expression ends there. A fault
    // the evaluator raises as it reads (see TFaultA) ends the tree there:
    // Stopped tells each form being made to end with what it holds.
    bool Script = false, Stopped = false;
    size_t FaultAt = 0;
    // The entries on the evaluator's value stack as the script is read
    // from a stack left empty (see TStackWalk).
    Integer StackTop = 0;
    PE Fault(PE Before, size_t P, const char* Expected, Integer Code = 110) {
      auto X = std::make_unique<TFaultA>();
      X->Before = std::move(Before);
      X->Tok = Integer(P);
      X->Code = Code;
      X->Expected = Expected;
      Stopped = true;
      FaultAt = P;
      return X;
    }
    // The evaluator keeping a value read at this level: in a script, one
    // the stack has no room for is refused there.
    bool Keep(PE& Result, size_t P) {
      if (!Script || ++StackTop <= KxStackSize) return true;
      Result = Fault(std::move(Result), P, nullptr, 8);
      return false;
    }
    // The token ending a refused statement whose rest starts at P: the
    // first that ends a statement outside brackets (a block opening on the
    // way, or the source ending, is no form to refuse).
    size_t RefusedEnd(size_t P) const {
      Integer Depth = 0;
      for (;; ++P) {
        const TTokenKind T = Kind(P);
        if (T == ttLB || T == ttLS) ++Depth;
        else if ((T == ttRB || T == ttRS) && Depth > 0) --Depth;
        else if (Depth == 0 && KxEndsStatement(T)) return P;
        else if (T == ttEmpty || T == ttBegin || T == ttTry || T == ttCase) throw TMalformed{};
      }
    }
    TTokenKind Kind(size_t I) const {
      if (I >= T.size()) throw TMalformed{};
      return T[I].Kind;
    }
    Integer Start(size_t I) const { return T[I].Start; }

    // The matching closing bracket of the one at P.
    size_t Closing(size_t P) const {
      Integer Depth = 0;
      for (;; ++P) {
        const TTokenKind T = Kind(P);
        if (T == ttLB || T == ttLS) ++Depth;
        else if ((T == ttRB || T == ttRS) && --Depth == 0) return P;
        else if (!KxInExpressionVocabulary(T)) throw TRefused{"asking: brackets beyond an expression"};
      }
    }
    // Where an expression or designator starting at P ends, as skipping it does.
    size_t VocabEnd(size_t P) const {
      Integer Depth = 0;
      for (;; ++P) {
        const TTokenKind T = Kind(P);
        if (T == ttLB || T == ttLS) ++Depth;
        else if ((T == ttRB || T == ttRS) && Depth > 0) --Depth;
        else if (Depth == 0 && !KxInExpressionVocabulary(T)) return P;
        else if (T == ttEmpty) throw TMalformed{};
      }
    }
    // How deep SkipStatement nests passing over the statement at P (see
    // TS::SkipDepth).
    Integer SkipNest(size_t P) const {
      const TTokenKind K = Kind(P);
      if (K == ttIf) {
        P = VocabEnd(P + 1);
        if (Kind(P) != ttThen) return 1;
        const Integer Then = SkipNest(P + 1);
        P = SkipEnd(P + 1);
        return 1 + std::max(Then, Kind(P) == ttElse ? SkipNest(P + 1) : 0);
      }
      if (K == ttWhile || K == ttFor) {
        for (; Kind(P) != ttDo; ++P)
          if (Kind(P) == ttEmpty || KxEndsStatement(Kind(P))) return 1;
        return 1 + SkipNest(P + 1);
      }
      return 1;
    }
    // Where skipping the statement at P ends.
    size_t SkipEnd(size_t P) const {
      const TTokenKind K = Kind(P);
      if (K == ttBegin || K == ttTry || K == ttCase) {
        Integer Depth = 0;
        for (;; ++P) {
          const TTokenKind T = Kind(P);
          if (T == ttBegin || T == ttTry || T == ttCase) ++Depth;
          else if (T == ttEnd && --Depth == 0) return P + 1;
          else if (T == ttEmpty) throw TMalformed{};
        }
      }
      if (K == ttIf) {
        P = VocabEnd(P + 1);
        if (Kind(P) != ttThen) throw TMalformed{};
        P = SkipEnd(P + 1);
        if (Kind(P) == ttElse) P = SkipEnd(P + 1);
        return P;
      }
      if (K == ttWhile || K == ttFor) {
        for (; Kind(P) != ttDo; ++P)
          if (Kind(P) == ttEmpty || KxEndsStatement(Kind(P))) throw TMalformed{};
        return SkipEnd(P + 1);
      }
      if (K == ttRepeat) {
        Integer Depth = 0;
        for (;; ++P) {
          const TTokenKind T = Kind(P);
          if (T == ttRepeat) ++Depth;
          else if (T == ttUntil && --Depth == 0) break;
          else if (T == ttEmpty) throw TMalformed{};
        }
        return VocabEnd(P + 1);
      }
      if (K == ttSemicolon || K == ttEnd || K == ttElse || K == ttUntil) return P;
      Integer Depth = 0;
      for (;; ++P) {
        const TTokenKind T = Kind(P);
        if (T == ttLB || T == ttLS) ++Depth;
        else if ((T == ttRB || T == ttRS) && Depth > 0) --Depth;
        else if (Depth == 0 && KxEndsStatement(T)) return P;
        else if (T == ttBegin || T == ttTry || T == ttCase) P = SkipEnd(P) - 1;
        else if (T == ttEmpty) throw TMalformed{};
      }
    }

    static bool IsOperand(TTokenKind T) { return KxIsOperandToken(T); }

    // How deep the expression being made is (Here), and how deep the
    // argument list or index being made stands (TopLevels).
    Integer Here = 0, TopLevels = 0;
    // The deepest level made.
    Integer Deepest = 0;

    // Mirrors the evaluator's precedence procedure.
    PE Parse(size_t& P, TTokenKind OpTyp, Integer Depth) {
      // A script of one expression goes as deep as the evaluator, while
      // the thread's stack has room to make and run the tree.
      // Argument lists and indexes start their own count (Top): what they
      // are nested in counts too.
      const Integer At = Depth + TopLevels;
      TKeepValue<Integer> Deep(Here, At);
      // On a thread with a small stack the room is looked at from a few
      // levels: the evaluator then raises its nesting error in time.
      if (At > 256 ? !Script || StackLeft() < StackRoomToNest
                   : At > NestingOnSmallStacks && SmallStack() && StackLeft() < StackRoomToNest)
        throw TRefused{"asking: expression nested too deep"};
      // Past the limit the evaluator raises error 8 on the token it stands
      // on as the level starts (a script read from no nesting, see
      // LoneExpression).
      Deepest = std::max(Deepest, At);
      if (At > KxMaxNesting) return Fault(nullptr, P, nullptr, 8);
      PE Result;
      bool Pushed = false;
      if (OpTyp != -1) ++P;
      const bool StartsWithIdentifier = Kind(P) == ttIdentifier;
      for (;;) {
        const TTokenKind T = Kind(P);
        const TTokenKind Prev = P > 0 ? this->T[P - 1].Kind : ttEmpty;
        if (IsOperand(T)) {
          Result = Operand(P);
          if (Stopped) return Result;
          if (IsOperand(Kind(P))) {
            if (Script) return Fault(std::move(Result), P, nullptr);
            throw TRefused{"asking: two operands in a row"};
          }
          if (Prior(Kind(P)) < Prior(OpTyp)) return Result;
        } else if (T == ttNot || ((T == ttPlus || T == ttMinus) && !IsOperand(Prev) && Prev != ttRB &&
                                  Prev != ttRS)) {
          auto U = std::make_unique<TUnaryA>();
          U->Op = T;
          U->OpTok = Integer(P);
          U->Operand = Parse(P, ttNot, Depth + 1);
          U->After = Integer(P);
          Result = std::move(U);
          if (Stopped) return Result;
        } else if (KxIsBinaryOperator(T)) {
          // Before the precedence test, as the evaluator refuses it: an
          // operator at a level that read no operand (`2 * * 3`) has none
          // on its left, and would leave its outer operator without a right.
          if (Script && !Pushed) return Fault(nullptr, P, RsEInterpreter301.c_str());
          if (!Pushed || !Result) throw TRefused{"asking: an operator without its left operand"};
          if (Prior(OpTyp) >= Prior(T)) return Result;
          auto Bin = std::make_unique<TBinaryA>();
          Bin->Op = T;
          Bin->OpTok = Integer(P);
          Bin->Left = std::move(Result);
          --StackTop;
          Bin->Right = Parse(P, T, Depth + 1);
          Bin->After = Integer(P);
          Result = std::move(Bin);
          if (Stopped) return Result;
        } else if (T == ttLB) {
          auto G = std::make_unique<TParenA>();
          G->OpTok = Integer(P);
          G->Inner = Parse(P, ttLB, Depth + 1);
          if (Stopped) return G;
          if (Kind(P) != ttRB) {
            if (!Script) throw TRefused{"asking: a group without its ')'"};
            G->Inner = Fault(std::move(G->Inner), P, "')'");
            return G;
          }
          ++P;
          Result = std::move(G);
          if (IsOperand(Kind(P))) {
            if (Script) return Fault(std::move(Result), P, nullptr);
            throw TRefused{"asking: two operands in a row"};
          }
        } else {
          if (T == ttLS) {
            Result = Set(P);
            if (Stopped) return Result;
            if (IsOperand(Kind(P))) {
              if (Script) return Fault(std::move(Result), P, nullptr);
              throw TRefused{"asking: two operands in a row"};
            }
            Pushed = true;
            if (!Keep(Result, P)) return Result;
            continue;
          }
          if (Script && !Pushed) return Fault(nullptr, P, RsEInterpreter301.c_str());
          if (!Result) throw TRefused{"asking: an expression without a value"};
          if (StartsWithIdentifier) return Result;
          auto N = std::make_unique<TNotEmptyA>();
          N->Operand = std::move(Result);
          N->EndTok = Integer(P);
          return N;
        }
        Pushed = true;
        if (!Keep(Result, P)) return Result;
      }
    }

    // The set constructor at P; P goes past its ']'.
    PE Set(size_t& P) {
      auto S = std::make_unique<TSetA>();
      size_t Q = P + 1;
      auto Elem = [&](TSetA::TElem& E) {
        E.Tok = Integer(Q);
        if (Kind(Q) == ttInteger) {
          E.Literal = T[Q].Value;
          ++Q;
        } else {
          E.Name = Desig(Q, false);
        }
        E.After = Integer(Q);
      };
      auto IsElem = [&](size_t I) { return Kind(I) == ttInteger || Kind(I) == ttIdentifier; };
      while (IsElem(Q)) {
        TSetA::TElem E;
        Elem(E);
        if (Script && !Stopped && Kind(Q) == ttDoublePoint) {
          if (!IsElem(Q + 1)) {
            E.HighFault = Integer(Q + 1);
            Stopped = true;
            FaultAt = Q + 1;
          } else {
            ++Q;
            E.High = std::make_unique<TSetA::TElem>();
            Elem(*E.High);
          }
        }
        S->Elems.push_back(std::move(E));
        if (Stopped) return S;
        if (Kind(Q) == ttCol) {
          ++Q;
          continue;
        }
        if (Kind(Q) == ttRS) break;
        if (!Script) throw TRefused{"asking: a set constructor of another form"};
        S->FaultTok = Integer(Q);
        Stopped = true;
        FaultAt = Q;
        return S;
      }
      if (Kind(Q) != ttRS) {
        if (!Script) throw TRefused{"asking: a set constructor of another form"};
        S->FaultTok = Integer(Q);
        Stopped = true;
        FaultAt = Q;
        return S;
      }
      P = Q + 1;
      return S;
    }

    PE Operand(size_t& P) {
      if (Kind(P) == ttIdentifier) {
        PE D = Desig(P, false);
        if (NoMemberAt) [[unlikely]] {
          const size_t At = std::exchange(NoMemberAt, 0);
          return Fault(std::move(D), At, RsEInterpreter302.c_str());
        }
        return D;
      }
      auto L = std::make_unique<TLitA>();
      L->Value = T[P].Value;
      ++P;
      return L;
    }

    TTop Top(size_t P) {
      TTop X;
      X.First = Integer(P);
      // What an expression leaves on the stack is taken off after it.
      const Integer Was = StackTop;
      TKeepValue<Integer> Level(TopLevels, Here + 1);
      X.Root = Parse(P, -1, 0);
      StackTop = Was;
      X.End = Integer(P);
      return X;
    }

    // In a script, the token after a designator's '.' that is no name.
    size_t NoMemberAt = 0;
    std::unique_ptr<TDesigA> Desig(size_t& P, bool Statement) {
      auto D = std::make_unique<TDesigA>();
      DesigInto(*D, P, Statement, false);
      return D;
    }
    // The designator at P; P goes past it. As a Target it ends before ':='.
    void DesigInto(TDesigA& D, size_t& P, bool Statement, bool Target) {
      D.Statement = Statement;
      D.Target = Target;
      for (;;) {
        TLinkA L;
        L.Name = T[P].Text;
        L.Tok = Integer(P);
        ++P;
        const TTokenKind Open = Kind(P);
        if (Open == ttLB || Open == ttLS) {
          L.HasArgs = true;
          L.Indexed = Open == ttLS;
          ArgsOf(L, P);
        }
        L.After = Integer(P);
        if (Stopped) {
          L.End = Integer(P);
          D.Links.push_back(std::move(L));
          return;
        }
        while (L.Indexed && Kind(P) == ttLS) {
          TLinkA G;
          G.Tok = Integer(P);
          G.HasArgs = G.Indexed = true;
          ArgsOf(G, P);
          G.After = G.End = Integer(P);
          L.More.push_back(std::move(G));
          // A fault in the index ends the designator there (P stays on it).
          if (Stopped) break;
        }
        L.End = Integer(P);
        D.Links.push_back(std::move(L));
        if (Stopped) return;
        const TTokenKind Next = Kind(P);
        if (Next == ttPoint) {
          if (Kind(P + 1) != ttIdentifier) {
            if (!Script) throw TRefused{"asking: a member that is no name"};
            // The evaluator reads the designator up to the '.', then wants
            // a name: see Operand.
            NoMemberAt = ++P;
            return;
          }
          ++P;
          continue;
        }
        if (Next == ttLS || Next == ttLB) throw TRefused{"asking: brackets after brackets"};
        if (Next == ttColon && !Target && !InLabel) {
          if (!Script || D.Links.front().Tok != 0) throw TRefused{"asking: a designator before ':'"};
          D.Target = true;
        }
        return;
      }
    }
    // The arguments of L from the bracket at P; P goes past the closing one.
    void ArgsOf(TLinkA& L, size_t& P) {
      const TTokenKind Close = Kind(P) == ttLB ? ttRB : ttRS;
      // In a script the list may run to the text's end or hold what no
      // expression holds: the evaluator reads the arguments up to there,
      // then raises its error where the list neither goes on nor closes.
      size_t End = std::numeric_limits<size_t>::max();
      if (!Script) End = Closing(P);
      else try {
          End = Closing(P);
        } catch (TRefused&) {
        }
      size_t A = P + 1;
      if (A != End) {
        for (;;) {
          if (L.Args.size() >= size_t(KxMaxArgs) - 1) throw TRefused{"asking: too many arguments"};
          String Name;
          char Form = 0;
          if (Kind(A) == ttIdentifier) {
            const TTokenKind Next = Kind(A + 1);
            if (Next == ttCol || Next == Close) Name = T[A].Text;
            else if (Next == ttLS || Next == ttPoint) Form = 1;
          } else if (Kind(A) == ttLS) {
            Form = 2;
          }
          std::vector<TTop> Items;
          TTop X;
          if (Form == 2) {
            X.First = Integer(A);
            size_t Q = A + 1;
            if (Kind(Q) != ttRS) {
              for (;;) {
                TTop Item = Top(Q);
                Q = size_t(Item.End);
                Items.push_back(std::move(Item));
                if (Stopped) break;
                if (Kind(Q) == ttCol) {
                  ++Q;
                  continue;
                }
                if (Kind(Q) == ttRS) break;
                if (!Script) throw TRefused{"asking: an open array argument of another form"};
                Items.back().Root = Fault(std::move(Items.back().Root), Q, "']'");
                break;
              }
            }
            X.End = Integer(Q + 1);
          } else {
            X = Top(A);
          }
          A = size_t(X.End);
          L.Args.push_back(std::move(X));
          L.ArgNames.push_back(Name);
          L.Form.push_back(Form);
          L.Items.push_back(std::move(Items));
          if (Stopped) return;
          if (Kind(A) == ttCol) {
            ++A;
            continue;
          }
          if (A == End && Kind(A) == Close) break;
          // (An open array's last item raises it, after its value.)
          if (!Script || Kind(A) == Close || (Form == 2 && L.Items.back().empty()))
            throw TRefused{"asking: an argument beyond the tree"};
          PE& Last = Form == 2 ? L.Items.back().back().Root : L.Args.back().Root;
          Last = Fault(std::move(Last), A, Close == ttRB ? "')'" : "']'");
          return;
        }
      }
      P = End + 1;
    }

    // How deep the statement being made stands inside others.
    Integer Nesting = 0;
    PS Stmt(size_t& P) {
      const size_t Start = P;
      try {
        // Deeply nested text is left to the token reader, which guards its
        // own depth; so is text nested deeper than the thread's stack has
        // room to make the tree of.
        struct TDeeper {
          Integer& N;
          ~TDeeper() { --N; }
        } Deeper{++Nesting};
        if (Nesting > MaxStatementNesting) throw TRefused{"asking: statements nested too deep"};
        if (Nesting > (SmallStack() ? NestingOnSmallStacks : NestingWithoutStackCheck) &&
            StackLeft() < StackRoomToNest)
          throw TRefused{"asking: statements nested too deep for the thread's stack"};
        return StmtOf(P);
      } catch (TRefused& X) {
        InLabel = false;
        auto O = std::make_unique<TOldA>();
        O->Why = X.Why;
        O->Tok = Integer(Start);
        P = SkipEnd(Start);
        O->End = Integer(P);
        O->SkipDepth = SkipNest(Start);
        return O;
      }
    }

    // The lists of statements, by how the statement interpreter runs and
    // passes over a token in them that starts no statement: a body, a
    // begin block, a finally part or an except part without on clauses
    // (run: error there; passed over only whole, by counting blocks), a
    // repeat's list, a try part, and the else part of a case or of on
    // clauses (see TBadTokenA).
    enum TListOf : uint8_t { loBlock, loRepeat, loTryPart, loElse };
    std::vector<TItemA> Items(size_t& P, TTokenKind Close, TTokenKind OrClose, TListOf Of) {
      if (OrClose == ttEmpty) OrClose = Close;
      std::vector<TItemA> Out;
      for (;;) {
        const TTokenKind K = Kind(P);
        if (StatementStarts(K)) {
          Out.push_back(TItemA{Stmt(P), 0});
        } else if (K == ttSemicolon) {
          Out.push_back(TItemA{nullptr, Integer(P)});
          ++P;
        } else if (K == Close || K == OrClose) {
          return Out;
        } else if (K != ttEmpty || (OpenEnd && Of == loBlock)) {
          Out.push_back(TItemA{BadToken(P, Of), 0});
          return Out;
        } else {
          throw TMalformed{};
        }
      }
    }
    // The token at P that starts no statement in a list of the kind Of, and
    // P where the list's own pass goes on: nothing after it in the list runs.
    PS BadToken(size_t& P, TListOf Of) {
      const TTokenKind K = Kind(P);
      auto S = Make<TBadTokenA>(P);
      Bad = true;
      if (Of == loTryPart) {
        // The part's pass stops there: what follows is only ever passed
        // over whole, with the try statement (see the compiler's try).
        S->Want = S->SkipWhat = skFinally;
        S->SkipRaise = Integer(P);
        // Refused before SkipStatement would nest.
        S->SkipDepth = 0;
        S->End = Integer(P);
        return S;
      }
      if (Of == loRepeat) {
        // On to the repeat's own until, as SkipToUntil counts them; text
        // whose blocks close before it is left to the token reader.
        S->Want = S->SkipWhat = skUntil;
        S->SkipRaise = Integer(P);
        S->SkipDepth = 0;
        Integer Depth = 1, Blocks = 0;
        for (;; ++P) {
          const TTokenKind T = Kind(P);
          if (T == ttRepeat) ++Depth;
          else if (T == ttUntil && --Depth == 0) break;
          else if (T == ttBegin || T == ttTry || T == ttCase) ++Blocks;
          else if (T == ttEnd && --Blocks < 0) throw TMalformed{};
          else if (T == ttEmpty) throw TMalformed{};
        }
        S->End = Integer(P);
        return S;
      }
      if (Of == loElse) {
        // Passed over, each of the part's statements is passed over by
        // SkipStatement, which nests one deeper and refuses this token;
        // one it stands still on (else, until, finally, except) is refused
        // before that, as running the part refuses it.
        S->SkipRaise = Integer(P);
        if (K == ttElse || K == ttUntil || K == ttFinally || K == ttExcept) {
          S->SkipWhat = K == ttElse ? skStatement : skEnd;
          S->SkipDepth = 0;
        } else {
          S->SkipWhat = K == ttProcedure || K == ttFunction ? skEnd : skSemicolon;
          S->SkipPath.assign(1, Integer(P));
        }
      }
      // On to the list's end, as counting blocks finds it.
      for (Integer Depth = 1;; ++P) {
        const TTokenKind T = Kind(P);
        if (T == ttBegin || T == ttTry || T == ttCase) ++Depth;
        else if (T == ttEnd && --Depth == 0) break;
        else if (T == ttEmpty && OpenEnd && Of == loBlock) break;
        else if (T == ttEmpty) throw TMalformed{};
      }
      S->End = Integer(P);
      return S;
    }

    template <class T>
    std::unique_ptr<T> Make(size_t Tok) {
      auto S = std::make_unique<T>();
      S->Tok = Integer(Tok);
      return S;
    }

    // A condition up to the keyword Keyword, and P past it.
    TTop Guard(size_t& P, TTokenKind Keyword) {
      TTop X = Top(P);
      P = size_t(X.End);
      if (Kind(P) != Keyword) throw TRefused{"asking: a condition beyond the tree"};
      ++P;
      return X;
    }

    PS StmtOf(size_t& P) {
      const size_t Tok = P;
      const TTokenKind K = Kind(P);
      switch (K) {
        case ttSemicolon:
        case ttEnd:
        case ttElse: {
          auto S = Make<TEmptyA>(Tok);
          S->End = Integer(Tok);
          return S;
        }
        case ttBegin: {
          auto S = Make<TBlockA>(Tok);
          ++P;
          S->Items = Items(P, ttEnd, ttEmpty, loBlock);
          ++P;
          S->End = Integer(P);
          return S;
        }
        case ttIf: {
          auto S = Make<TIfA>(Tok);
          ++P;
          S->Cond = Guard(P, ttThen);
          S->Then = Stmt(P);
          if (Kind(P) == ttElse) {
            ++P;
            S->Else = Stmt(P);
          }
          S->End = Integer(P);
          S->SkipThrough(S->Then->SkipRaise >= 0 ? S->Then.get() : S->Else.get());
          S->SkipDepth = 1 + std::max(S->Then->SkipDepth, S->Else ? S->Else->SkipDepth : 0);
          return S;
        }
        case ttWhile: {
          auto S = Make<TWhileA>(Tok);
          ++P;
          S->Cond = Guard(P, ttDo);
          S->Body = Stmt(P);
          S->End = Integer(P);
          S->SkipThrough(S->Body.get());
          S->SkipDepth = 1 + S->Body->SkipDepth;
          return S;
        }
        case ttRepeat: {
          auto S = Make<TRepeatA>(Tok);
          ++P;
          S->Items = Items(P, ttUntil, ttEmpty, loRepeat);
          S->Cond = Top(P + 1);
          P = size_t(S->Cond.End);
          if (!KxEndsStatement(Kind(P))) throw TRefused{"asking: a condition beyond the tree"};
          S->End = Integer(P);
          return S;
        }
        case ttFor: {
          auto S = Make<TForA>(Tok);
          if (Kind(P + 1) != ttIdentifier || Kind(P + 2) != ttColon || Kind(P + 3) != ttEqu)
            throw TRefused{"asking: a for statement of another form"};
          S->Name = T[P + 1].Text;
          S->NameTok = Integer(P + 1);
          S->From = Top(P + 4);
          P = size_t(S->From.End);
          if (Kind(P) == ttDownTo) S->Down = true;
          else if (Kind(P) != ttTo) throw TRefused{"asking: a for statement of another form"};
          S->To = Top(P + 1);
          P = size_t(S->To.End);
          if (Kind(P) != ttDo) throw TRefused{"asking: a for statement of another form"};
          S->DoTok = Integer(P);
          ++P;
          S->Body = Stmt(P);
          S->End = Integer(P);
          S->SkipThrough(S->Body.get());
          S->SkipDepth = 1 + S->Body->SkipDepth;
          return S;
        }
        case ttBreak:
        case ttContinue:
        case ttExit: {
          auto S = Make<TFlagA>(Tok);
          S->Kind = K;
          ++P;
          S->End = Integer(P);
          return S;
        }
        case ttIdentifier:
          return Identifier(P);
        case ttCase: {
          auto S = Make<TCaseA>(Tok);
          S->Selector = Top(P + 1);
          P = size_t(S->Selector.End);
          if (Kind(P) != ttOf) throw TRefused{"asking: a case selector beyond the tree"};
          ++P;
          for (;;) {
            const TTokenKind K = Kind(P);
            if (K == ttEnd) break;
            if (K == ttElse) {
              ++P;
              S->HasElse = true;
              S->Else = Items(P, ttEnd, ttEmpty, loElse);
              break;
            }
            if (K != ttIdentifier && K != ttInteger && K != ttMinus) {
              // Nothing after it is read: the statement ends where counting
              // its blocks ends it.
              S->BadArm = Integer(P);
              Bad = true;
              P = SkipEnd(Tok);
              S->End = Integer(P);
              return S;
            }
            TCaseA::TArm A;
            InLabel = true;
            for (;;) {
              TCaseA::TLabel L;
              L.Low = Top(P);
              P = size_t(L.Low.End);
              if (Kind(P) == ttDoublePoint) {
                L.High = std::make_unique<TTop>(Top(P + 1));
                P = size_t(L.High->End);
              }
              A.Labels.push_back(std::move(L));
              if (Kind(P) == ttCol) {
                ++P;
                continue;
              }
              if (Kind(P) != ttColon) throw TRefused{"asking: a case label of another form"};
              break;
            }
            InLabel = false;
            ++P;
            A.Stmt = Stmt(P);
            S->Arms.push_back(std::move(A));
            if (Kind(P) == ttSemicolon) ++P;
          }
          ++P;
          S->End = Integer(P);
          return S;
        }
        case ttTry: {
          auto S = Make<TTryA>(Tok);
          ++P;
          S->Body = Items(P, ttExcept, ttFinally, loTryPart);
          if (Kind(P) != ttExcept && Kind(P) != ttFinally) {
            // A token that starts no statement ends the try part: run or
            // passed over after a raise or a flag, the part raises there,
            // so nothing after it runs; passed over whole, the statement
            // ends where its blocks do.
            P = SkipEnd(Tok);
            S->Split = S->End = Integer(P);
            return S;
          }
          S->Split = Integer(P);
          S->HasFinally = Kind(P) == ttFinally;
          ++P;
          if (S->HasFinally) {
            S->Final = Items(P, ttEnd, ttEmpty, loBlock);
          } else if (Kind(P) == ttOn) {
            S->HasOn = true;
            while (Kind(P) == ttOn) {
              TTryA::TOnA O;
              if (Kind(++P) != ttIdentifier) throw TRefused{"asking: an on clause of another form"};
              O.ClassName = T[P].Text;
              O.ClassTok = Integer(P);
              if (Kind(++P) == ttColon) {
                O.VarName = O.ClassName;
                if (Kind(++P) != ttIdentifier) throw TRefused{"asking: an on clause of another form"};
                O.ClassName = T[P].Text;
                O.ClassTok = Integer(P);
                ++P;
              }
              if (Kind(P) != ttDo) throw TRefused{"asking: an on clause of another form"};
              O.StmtTok = Integer(++P);
              O.Stmt = Stmt(P);
              S->Ons.push_back(std::move(O));
              if (Kind(P) == ttSemicolon) ++P;
              if (Kind(P) == ttDo) {
                // The do a passed-over with leaves after the clause: the
                // clauses end there, and passing over what follows them
                // raises at it; the statement ends where its blocks do.
                S->BadAfterOns = Integer(P);
                P = SkipEnd(Tok);
                S->End = Integer(P);
                Bad = true;
                return S;
              }
            }
            size_t Q = P;
            while (Kind(Q) == ttSemicolon) ++Q;
            if (Kind(P) == ttUntil || Kind(P) == ttFinally || Kind(P) == ttExcept ||
                (Kind(Q) != ttElse && StatementStarts(Kind(Q)))) {
              // A word SkipStatement stands still on, after the clauses,
              // or a statement, which only an else part may hold there:
              // passing over what follows them refuses it before nesting.
              if (Kind(P) != ttUntil && Kind(P) != ttFinally && Kind(P) != ttExcept) P = Q;
              S->BadAfterOns = Integer(P);
              S->BadAfterOnsWord = true;
              P = SkipEnd(Tok);
              S->End = Integer(P);
              Bad = true;
              return S;
            }
            if (Kind(P) == ttElse) {
              ++P;
              S->HasElse = true;
              S->Else = Items(P, ttEnd, ttEmpty, loElse);
            }
          } else {
            S->Handler = Items(P, ttEnd, ttEmpty, loBlock);
          }
          if (Kind(P) != ttEnd) throw TRefused{"asking: a try statement of another form"};
          ++P;
          S->End = Integer(P);
          return S;
        }
        case ttRaise: {
          auto S = Make<TRaiseA>(Tok);
          const TTokenKind Next = Kind(P + 1);
          if (Next == ttSemicolon || Next == ttBegin || Next == ttEnd || Next == ttElse || Next == ttFinally ||
              Next == ttExcept || Next == ttEmpty) {
            S->Alone = true;
          } else if (Next != ttIdentifier) {
            S->NoObject = Integer(P + 1);
          } else {
            size_t Q = P + 1;
            S->ObjTok = Integer(Q);
            DesigInto(S->Object, Q, false, false);
            S->AfterObj = Integer(Q);
          }
          P = SkipEnd(Tok);
          S->End = Integer(P);
          return S;
        }
        case ttUntil:
        case ttFinally:
        case ttExcept:
        case ttEmpty:
          // Passed over, SkipStatement stands still on these.
          throw TRefused{"asking: other statement"};
        default: {
          auto S = Make<TNoStatementA>(Tok);
          S->SkipRaise = Integer(Tok);
          S->SkipPath.assign(1, Integer(Tok));
          S->SkipWhat = K == ttProcedure || K == ttFunction ? skEnd : skSemicolon;
          Bad = true;
          P = SkipEnd(Tok);
          S->End = Integer(P);
          return S;
        }
      }
    }

    // Where SkipIdentifier, from P, stops; a text it refuses (a word that is
    // none inside brackets) leaves the body to the token reader.
    size_t SkipVocab(size_t P) const {
      Integer Depth = 0;
      for (;; ++P) {
        const TTokenKind T = Kind(P);
        if (T == ttLB || T == ttLS) {
          ++Depth;
        } else if (T == ttRB || T == ttRS) {
          if (Depth == 0) return P;
          --Depth;
        } else if (!KxInExpressionVocabulary(T)) {
          if (Depth == 0) return P;
          throw TMalformed{};
        }
      }
    }
    // A right side from First that ends at P, a token ending no statement:
    // the statement interpreter raises there after the store, and passing
    // over the statement stops there too; another end is beyond the tree.
    // (The text's end counts as such a token in a body the text ends in.)
    bool RightSideEndsHere(size_t First, size_t P) {
      if ((Kind(P) == ttEmpty && !OpenEnd) || SkipVocab(First) != P)
        throw TRefused{"asking: a right side beyond the tree"};
      Bad = true;
      return true;
    }

    // x : e or o.f : e (Target), refused at After, the token where ':='
    // wanted its '='. Nothing after it runs: the statement goes on as
    // skipping it would.
    PS NoEquals(size_t Tok, size_t& P, size_t After, TDesigA* Target = nullptr) {
      auto S = Make<TNoEqualsA>(Tok);
      if (Target) {
        S->Designator = true;
        S->Target = std::move(*Target);
      }
      S->SkipRaise = Integer(After);
      S->SkipPath.assign(1, Integer(Tok));
      P = RefusedEnd(After);
      S->End = Integer(P);
      Bad = true;
      return S;
    }

    PS Identifier(size_t& P) {
      const size_t Tok = P;
      const TTokenKind Next = Kind(P + 1);
      if (Next == ttColon) {
        // x := e: stored by name, no designator read before.
        // Refused where it runs and where it is passed over alike.
        if (Kind(P + 2) != ttEqu) return NoEquals(Tok, P, P + 2);
        auto S = Make<TAssignA>(Tok);
        S->Name = T[P].Text;
        S->Value = Top(P + 3);
        P = size_t(S->Value.End);
        if (!KxEndsStatement(Kind(P))) S->NoEnd = RightSideEndsHere(size_t(S->Value.First), P);
        S->End = Integer(P);
        return S;
      }
      // A designator: stored to when ':=' follows it, else read as a call.
      TDesigA D;
      size_t Q = P;
      DesigInto(D, Q, true, true);
      // a[i][j] : e reads the whole designator before it is refused.
      if (Kind(Q) == ttColon && Kind(Q + 1) != ttEqu && !D.Links.back().More.empty())
        throw TRefused{"asking: brackets after brackets"};
      if (Kind(Q) == ttColon && Kind(Q + 1) != ttEqu) {
        // o.f : e, refused as x : e is, after the designator is read.
        return NoEquals(Tok, P, Q + 1, &D);
      }
      if (Kind(Q) == ttColon) {
        auto S = Make<TAssignA>(Tok);
        // A lone name on the right of a member may bind an event.
        S->MaybeEvent = D.Links.size() > 1 && Kind(Q + 2) == ttIdentifier && KxEndsStatement(Kind(Q + 3));
        S->Name = D.Links.back().Name;
        S->Designator = true;
        S->Target = std::move(D);
        S->Value = Top(Q + 2);
        P = size_t(S->Value.End);
        if (!KxEndsStatement(Kind(P))) S->NoEnd = RightSideEndsHere(size_t(S->Value.First), P);
        S->End = Integer(P);
        return S;
      }
      // One followed by a token that ends no statement (with E do ...) is
      // refused by the statement interpreter where it runs, after reading
      // the designator; passed over (an if's other branch, an on clause
      // the exception does not take, a loop not entered), it leaves the
      // stream on the do, which the list or the clauses around it refuse.
      auto S = Make<TCallA>(Tok);
      D.Target = false;
      S->Call = std::move(D);
      if (!KxEndsStatement(Kind(Q))) {
        // Passed over, the designator's vocabulary is skipped as
        // SkipIdentifier skips it; a text it would refuse there (a word
        // that is none inside brackets) leaves the body to the token reader.
        S->NoEnd = Integer(Q);
        Q = SkipVocab(Tok);
        Bad = true;
      }
      P = Q;
      S->End = Integer(P);
      return S;
    }
  };

  static std::shared_ptr<TBodyA> Compile(TFn& F);
};

auto TKxInterpreterFunction::TCompiled::TAsk::Put(TRunA& R, Integer I) -> void {
  TFn& F = R.F;
  ++F.FStreamUses;
  OwnArgs(F);
  const TTok& Tk = R.T[size_t(I)];
  F.FParser.SetPos(Tk.Start);
  F.FBacked = false;
  F.ParseToken();
  F.FPrevTTyp = I > 0 ? R.T[size_t(I - 1)].Kind : ttEmpty;
  R.Cur = I;
}

auto TKxInterpreterFunction::TCompiled::TAsk::Expr2(TRunA& R, const TTop& X, Word ExpType, Variant& Out) -> void {
  TFn& F = R.F;
  const Integer Pos = R.T[size_t(X.First)].Start;
  const bool SavedAllow = F.FAllowAssignment;
  F.FAllowAssignment = false;
  try {
    Expr1(R, X, Out);
  } catch (...) {
    F.FAllowAssignment = SavedAllow;
    throw;
  }
  F.FAllowAssignment = SavedAllow;
  const Word T = Out.Data().VType;
  if (T == ExpType || ExpType == varEmpty) return;
  // A value of another type is refused with the stream past the expression.
  At(R, X.End);
  // Any ordinal as it is (a for loop's bound): a whole number of any
  // width, a Char or a Boolean.
  if (ExpType == varVariant) {
    Int64 Code;
    if (KxOrdinalOf(Out, Code) == okNone) KxInterpreterError(108, Pos);
    return;
  }
  // Any whole number, as an Int64 (a case selector or label).
  if (ExpType == varInt64) {
    if (!(T == varByte || T == varSmallint || T == varShortInt || T == varWord || T == varLongWord ||
          T == varInteger))
      KxInterpreterError(108, Pos);
    Out = Int64(Out.AsInt64());
    return;
  }
  if (ExpType == varInteger) {
    // Any integer that fits serves where an integer is required.
    if (T == varByte || T == varSmallint || T == varShortInt || T == varWord || T == varLongWord ||
        T == varInt64) {
      const Int64 N = Out.AsInt64();
      if (N >= INT32_MIN && N <= INT32_MAX) {
        Out = Integer(N);
        return;
      }
    }
    KxInterpreterError(108, Pos);
  }
  if (ExpType == varBoolean) KxInterpreterError(105, Pos);
  KxInterpreterError(1, Pos);
}

auto TKxInterpreterFunction::TCompiled::TAsk::TDesigA::ReadArgs(TRunA& R, const TLinkA& L, TKxInterpreterArgs& Caller) -> void {
  TFn& F = R.F;
  TKxInterpreterArgs* Temp = F.AcquireArgs();
  Temp->Indexed = Caller.Indexed;
  F.FCurrArgs = Temp;
  Integer Count = 0;
  if (!Caller.Places.empty()) Caller.Places.clear();
  try {
    for (size_t I = 0; I < L.Args.size(); ++I) {
      Temp->Clear();
      Variant V;
      if (L.Form[I] == 2) {
        std::vector<Variant> Items;
        for (const TTop& X : L.Items[I]) {
          Variant E;
          Expr1(R, X, E);
          Items.push_back(std::move(E));
        }
        V = VarArrayOf(std::span<const Variant>(Items.data(), Items.size()));
      } else if (L.Form[I] == 1) {
        // Marked by the designator's last name while it is read; the whole
        // argument only when nothing followed the designator.
        TKxInterpreterArgs::TVarPlace P;
        R.Place = &P;
        try {
          Expr1(R, L.Args[I], V);
        } catch (...) {
          R.Place = nullptr;
          throw;
        }
        R.Place = nullptr;
        if (P.Index >= 0 && P.EndPos == R.T[size_t(L.Args[I].End)].Start) {
          P.Index = Count;
          Caller.Places.push_back(std::move(P));
        }
      } else {
        Expr1(R, L.Args[I], V);
      }
      // A constant's name is no variable: a var parameter refuses it.
      if (F.NamesConstant(L.ArgNames[I])) Caller.Names[size_t(Count)].clear();
      else Caller.Names[size_t(Count)] = L.ArgNames[I];
      KxInterpreterVarCopy(Caller.Values[size_t(Count)], V);
      ++Count;
    }
  } catch (...) {
    F.FCurrArgs = &Caller;
    F.ReleaseArgs(Temp);
    throw;
  }
  F.FCurrArgs = &Caller;
  F.ReleaseArgs(Temp);
  Caller.Count = Count;
  Caller.FromScript = true;
}

auto TKxInterpreterFunction::TCompiled::TAsk::TDesigA::Eval(TRunA& R, Variant& Out) const -> void {
  if (R.Depths) [[unlikely]]
    return EvalAtDepth(R, Out);
  EvalHere(R, Out);
}

auto TKxInterpreterFunction::TCompiled::TAsk::TDesigA::EvalAtDepth(TRunA& R, Variant& Out) const -> void {
  // The entries between stand for values the tree keeps itself; nothing
  // reads them, and they are empty.
  struct TAt {
    TFn& F;
    TStackPtr Top;
    ~TAt() { F.FValueTop = Top; }
  } At{R.F, R.F.FValueTop};
  R.F.FValueTop = R.Base + (*R.Depths)[size_t(Links.front().Tok)];
  EvalHere(R, Out);
}

auto TKxInterpreterFunction::TCompiled::TAsk::TDesigA::EvalHere(TRunA& R, Variant& Out) const -> void {
  TKxInterpreterArgs* Args = R.F.FCurrArgs;
  Args->Clear();
  if (Statement) Args->ResultForced = false;
  if (R.Kept) [[unlikely]] {
    if (EvalKept(R, Out)) return;
    // Handed to the reading path whole, which leaves the stream after it.
    Link(R, 0, nullptr, 0, nullptr, Out);
    R.KeptAt = Links.back().End;
    return;
  }
  Link(R, 0, nullptr, 0, nullptr, Out);
}

auto TKxInterpreterFunction::TCompiled::TAsk::Expr1Kept(TRunA& R, const TTop& X, Variant& Out) -> void {
  TFn& F = R.F;
  struct TKeep {
    TRunA& R;
    bool Was;
    ~TKeep() { R.Kept = Was; }
  } Keep{R, R.Kept};
  R.Kept = false;
  auto* Cache = F.*KxReach(TKxScanTag{});
  const Integer Start = R.T[size_t(X.First)].Start;
  int32_t Slot = -1;
  if (Cache && !F.FParsed && !R.Place) {
    if (Cache->ExprIndex.empty()) Cache->ExprIndex.assign(Cache->Index.size(), 0);
    if (Start >= 0 && size_t(Start) < Cache->ExprIndex.size()) Slot = Cache->ExprIndex[size_t(Start)];
  }
  if (Slot > 0) {
    R.Kept = true;
    R.KeptAt = X.First;
    return Expr1Read(R, X, Out);
  }
  if (Slot < 0) return Expr1Read(R, X, Out);
  // Read for the first time: kept as the reader keeps it, from the stream
  // on its first token and, once read, on the token that ended it.
  At(R, X.First);
  const Integer Next = F.FParser.GetPos();
  const TTokenKind Kind = F.FTTyp;
  const String Text = F.FTokenStr;
  const Variant Value = F.FToken;
  Integer& Depth = F.*KxReach(TKxFastDepthTag{});
  ++Depth;
  try {
    Expr1Read(R, X, Out);
  } catch (...) {
    --Depth;
    throw;
  }
  --Depth;
  At(R, X.End);
  (F.*KxReach(TKxKeepTag{}))(Cache, Start, Next, Kind, Text, Value);
}

auto TKxInterpreterFunction::TCompiled::TAsk::TDesigA::EvalKept(TRunA& R, Variant& Out) const -> bool {
  if (Links.size() != 1 || Target || !Links[0].More.empty()) return false;
  TFn& F = R.F;
  const TLinkA& L = Links[0];
  TKxInterpreterArgs* Args = F.FCurrArgs;
  const Integer IdentPos = R.T[size_t(L.Tok)].Start;
  TKxInterpreterVar* V = nullptr;
  if (L.HasArgs) {
    // A name with one index and nothing after it: read the kept way only
    // when FastLocal gives an array, the index walked at this level.
    if (!L.Indexed || L.Args.size() != 1 || L.Form[0] == 2 || L.Args[0].End + 1 != L.After) return false;
    At(R, R.KeptAt);
    V = F.FastLocal(L.Name);
    if (!V || V->Value.Data().VType != varArray()) return false;
    Args->Indexed = true;
    TKxInterpreterArgs* Temp = F.AcquireArgs();
    Temp->Indexed = true;
    F.FCurrArgs = Temp;
    Variant Index;
    try {
      Temp->Clear();
      TNest N(R, L.Args[0].First);
      try {
        L.Args[0].Root->Eval(R, Index);
      } catch (EVariantError&) {
        KxExpressionConversionError(F.PosBeg());
      }
    } catch (...) {
      F.FCurrArgs = Args;
      F.ReleaseArgs(Temp);
      throw;
    }
    Args->Names[0] = L.ArgNames[0];
    KxInterpreterVarCopy(Args->Values[0], Index);
    F.FCurrArgs = Args;
    F.ReleaseArgs(Temp);
    Args->Count = 1;
  } else {
    Args->Indexed = false;
    Args->Count = 0;
  }
  // The name read: FastLocal first, asked again after an index.
  Args->Obj = nullptr;
  Args->ObjTyp = 0;
  const TTokenKind N = R.T[size_t(L.After)].Kind;
  Args->ResultUsed = (N >= ttNot && N <= ttEquLess) || N == ttRB || N == ttCol || N == ttPoint ||
                     Args->ResultForced;
  Args->IndexHandled = false;
  KxInterpreterVarFree(Out);
  At(R, R.KeptAt);
  if ((V = F.FastLocal(L.Name))) {
    KxInterpreterVarCopy(Out, V->Value);
  } else {
    At(R, R.KeptAt = L.After);
    if (!F.GetValue(L.Name, Out, *Args)) KxInterpreterErrorN(104, IdentPos, L.Name);
  }
  if (TFn::ReadNeedsCompletion(Out, *Args)) {
    At(R, R.KeptAt = L.After);
    F.CompleteRead(IdentPos, Out, *Args);
  }
  if (Args->Indexed && !Args->IndexHandled) {
    Variant Element;
    const Variant& I0 = Args->Values[0];
    TKxInterpreterArrayRec* A =
        Out.Data().VType == varArray() && Args->Count == 1 ? KxInterpreterArrayOf(Out) : nullptr;
    if (A && A->DimCount == 1 && I0.Data().VType == varInteger && I0.Data().VInteger >= A->LowBounds[0] &&
        I0.Data().VInteger <= A->HighBounds[0]) {
      Integer At1 = I0.Data().VInteger;
      Element = KxInterpreterArrayGet(A, &At1, 1);
    } else {
      At(R, R.KeptAt = L.After);
      if (!F.GetElement(Out, Element, *Args)) KxInterpreterError(176, IdentPos);
    }
    Out = std::move(Element);
  }
  // The call target cleared, as after any read.
  Args->Obj = nullptr;
  Args->ObjTyp = 0;
  VarClear(Args->TargetValue);
  Args->Count = 0;
  return true;
}

auto TKxInterpreterFunction::TCompiled::TAsk::TDesigA::Link(TRunA& R, size_t K, void* Obj, Word ObjTyp,
                                                            const TVarData* Owner, Variant& Out) const -> void {
  TFn& F = R.F;
  // Only the designator an argument begins with marks its place: names
  // read within it (indexes, arguments) do not.
  TKxInterpreterArgs::TVarPlace* const Place = R.Place;
  R.Place = nullptr;
  const TLinkA& L = Links[K];
  TKxInterpreterArgs* Args = F.FCurrArgs;
  const Integer IdentPos = R.T[size_t(L.Tok)].Start;
  Args->Indexed = L.Indexed;
  if (L.HasArgs) {
    ReadArgs(R, L, *Args);
    // A call among the arguments may have freed the object whose member this is.
    if (Owner && !KxObjectLive(*Owner)) [[unlikely]] {
      At(R, L.After);
      KxObjectSlotFreed(*Owner);
    }
  } else {
    Args->Count = 0;
  }
  Args->Obj = Obj;
  Args->ObjTyp = ObjTyp;
  if (Target && K + 1 == Links.size() && L.More.empty()) {
    // Stopped before ':=': the statement stores into this name.
    // (a[i][j] := e reads a[i] and stores into the place its reads mark.)
    if ((ObjTyp == varDispatch || ObjTyp == varUnknown) && Obj)
      Args->TargetValue = Variant(static_cast<IInterface*>(Obj));
    return;
  }
  const TTokenKind N = R.T[size_t(L.After)].Kind;
  Args->ResultUsed = (N >= ttNot && N <= ttEquLess) || N == ttRB || N == ttCol || N == ttPoint ||
                     Args->ResultForced || !L.More.empty();
  Args->IndexHandled = false;
  At(R, L.After);
  KxInterpreterVarFree(Out);
  if (!F.GetValue(L.Name, Out, *Args)) KxInterpreterErrorN(104, IdentPos, L.Name);
  if (Place && R.T[size_t(L.After)].Kind != ttPoint) [[unlikely]] F.MarkPlace(*Place, L.Name, Out, *Args);
  // An element of an element may be an assignment's target: its place is
  // marked for the store.
  std::unique_ptr<TKxInterpreterArgs::TVarPlace> Marks;
  if (!Place && !L.More.empty() && F.FAllowAssignment) [[unlikely]] {
    Marks = std::make_unique<TKxInterpreterArgs::TVarPlace>();
    F.MarkPlace(*Marks, L.Name, Out, *Args);
  }
  if (TFn::ReadNeedsCompletion(Out, *Args)) F.CompleteRead(IdentPos, Out, *Args);
  if (Args->Indexed && !Args->IndexHandled) {
    Variant Element;
    if (!F.GetElement(Out, Element, *Args)) KxInterpreterError(176, IdentPos);
    Out = std::move(Element);
  }
  if (!L.More.empty()) [[unlikely]] {
    TKxInterpreterArgs::TVarPlace* const Track = Place ? Place : Marks.get();
    const bool Marked = Track && Track->Index >= 0 && Track->EndPos == R.T[size_t(L.After)].Start;
    MoreIndexes(R, L, Marked ? Track : nullptr, Out);
    // The statement's store finds the target's place among the places; an
    // element of an element that is no place takes no store, its name
    // refused as a name that takes no value is.
    if (R.T[size_t(L.End)].Kind == ttColon && F.FAllowAssignment && R.T[size_t(L.End) + 1].Kind == ttEqu) {
      if (!Marks || !Marked) KxInterpreterErrorN(104, IdentPos, L.Name);
      Marks->Index = KxAssignedPlace;
      Args->Places.push_back(std::move(*Marks));
    }
  }
  const bool PlainName = !Obj && Args->Count == 0 && !Args->Indexed;
  Args->Obj = nullptr;
  Args->ObjTyp = 0;
  VarClear(Args->TargetValue);
  Args->Count = 0;
  if (K + 1 == Links.size()) return;
  // A member of the value read.
  const Integer MemberTok = Links[K + 1].Tok;
  const Word T = Out.Data().VType;
  if (!(T == varObject() || T == varClass() || T == varRecord() || T == varDispatch || T == varUnknown) ||
      (T == varObject() && KxIsClassAsObject(Out.Data().VPointer))) {
    At(R, MemberTok);
    KxInterpreterError(109, F.PosBeg());
  }
  if (T == varObject() && !KxObjectLive(Out.Data())) [[unlikely]] {
    At(R, MemberTok);
    KxObjectSlotFreed(Out.Data());
  }
  // The value the member belongs to stays alive while the member is read.
  Variant Whole = std::move(Out);
  auto* Held = T == varObject() ? static_cast<TObject*>(Whole.Data().VPointer) : nullptr;
  F.FFreedObject = nullptr;
  if (Place) [[unlikely]] {
    KxInterpreterVarCopy(Place->Owner, Whole);
    R.Place = Place;
  }
  Link(R, K + 1, Whole.Data().VPointer, T, T == varObject() ? &Whole.Data() : nullptr, Out);
  // Stopped before ':=' with this value as the target: the assignment
  // checks that the right side did not free it.
  if ((T == varObject() || T == varRecord()) && F.FCurrArgs->Obj == Whole.Data().VPointer &&
      F.FCurrArgs->ObjTyp == T)
    F.FCurrArgs->TargetValue = Whole;
  // A variable whose object the script just freed forgets it.
  if (Held && F.FFreedObject == Held && PlainName) {
    if (TKxInterpreterVar* V = F.FindScriptVar(L.Name))
      if (V->Value.Data().VType == varObject() && V->Value.Data().VPointer == Held) V->Value = Null();
  }
}

auto TKxInterpreterFunction::TCompiled::TAsk::TDesigA::MoreIndexes(TRunA& R, const TLinkA& L,
                                                                   TKxInterpreterArgs::TVarPlace* Place,
                                                                   Variant& Out) -> void {
  TFn& F = R.F;
  TKxInterpreterArgs* Args = F.FCurrArgs;
  const bool Marked = Place != nullptr;
  // The value read so far is kept here while the indexes are read: a
  // routine called in one may reuse Out (a statement's value).
  Variant Current = std::move(Out);
  try {
    for (const TLinkA& G : L.More) {
      const Integer Pos = R.T[size_t(G.Tok)].Start;
      Args->Indexed = true;
      ReadArgs(R, G, *Args);
      At(R, G.After);
      if (Args->Count == 0) KxInterpreterError(173, Pos);
      Variant Element;
      if (!F.GetElement(Current, Element, *Args)) KxInterpreterError(176, Pos);
      Current = std::move(Element);
      if (Marked) {
        Place->Indexes.emplace_back(Null());
        Place->Indexes.insert(Place->Indexes.end(), Args->Values.begin(), Args->Values.begin() + Args->Count);
        Place->EndPos = R.T[size_t(G.After)].Start;
      }
    }
  } catch (...) {
    Out = std::move(Current);
    throw;
  }
  Out = std::move(Current);
  // A member of the element is the place: the member's read marks it afresh.
  if (Marked && R.T[size_t(L.End)].Kind == ttPoint) *Place = TKxInterpreterArgs::TVarPlace();
}

auto TKxInterpreterFunction::TCompiled::TAsk::TSetA::Element(TRunA& R, const TElem& E) -> Integer {
  const Integer Pos = R.T[size_t(E.Tok)].Start;
  Variant V;
  if (E.Name) E.Name->Eval(R, V);
  else V = E.Literal;
  // A literal is refused with the stream on it, a name past it.
  const Integer Here = E.Name ? E.After : E.Tok;
  const Integer N = KxSetElementOf(V);
  if (N < 0) {
    At(R, Here);
    KxSetElementError(V, Pos);
  }
  return N;
}

auto TKxInterpreterFunction::TCompiled::TAsk::TSetA::Eval(TRunA& R, Variant& Out) const -> void {
  Integer Mask = 0;
  for (const TElem& E : Elems) {
    const Integer Low = Element(R, E);
    if (E.HighFault >= 0) [[unlikely]] {
      At(R, E.HighFault);
      R.F.ErrorExpected(RsEInterpreter301);
    }
    if (E.High) [[unlikely]] {
      const Integer High = Element(R, *E.High);
      for (Integer B = Low; B <= High; ++B) Mask |= Integer(1u << unsigned(B));
    } else {
      Mask |= Integer(1u << unsigned(Low));
    }
  }
  if (FaultTok >= 0) [[unlikely]] {
    At(R, FaultTok);
    R.F.ErrorExpected("']'");
  }
  Out = S2V(Mask);
}

auto TKxInterpreterFunction::TCompiled::TAsk::TAssignA::Store(TRunA& R) const -> void {
  TNest Guard(R, Tok);
  Hook(R, Tok);
  TFn& F = R.F;
  const Integer TargetPos = R.T[size_t(Tok)].Start;
  F.FTargetPos = TargetPos;
  TKxInterpreterArgs* Into = F.FCurrArgs;
  Into->Clear();
  if (Designator) {
    // The designator read up to the ':' (its last value into the last value).
    Into->ResultForced = false;
    Target.Link(R, 0, nullptr, 0, nullptr, F.FValue);
    // Routines called in the designator (Pick(i).OnClick) ran statements
    // of their own: an event's store is refused at this statement.
    F.FTargetPos = TargetPos;
    if (MaybeEvent) {
      // Asked with the stream on the name, as the statement interpreter asks.
      At(R, Value.First);
      if (F.TryBindEvent(Name)) {
        R.Cur = End;
        R.Want = End;
        return;
      }
    }
  }
  TKxInterpreterArgs* Rhs = F.AcquireArgs();
  Rhs->ResultForced = true;
  F.FCurrArgs = Rhs;
  try {
    Expr1(R, Value, F.FValue);
  } catch (...) {
    F.FCurrArgs = Into;
    F.ReleaseArgs(Rhs);
    throw;
  }
  F.FCurrArgs = Into;
  F.ReleaseArgs(Rhs);
  F.FTargetPos = TargetPos;
  At(R, End);
  if (!Into->Places.empty() && Into->Places.back().Index == KxAssignedPlace) [[unlikely]] {
    const TKxInterpreterArgs::TVarPlace P = std::move(Into->Places.back());
    Into->Places.pop_back();
    F.WriteToPlace(P, F.FValue, F.FTargetPos);
    R.Want = End;
    return;
  }
  // An object the right side freed takes no value.
  const TVarData& Owner = Into->TargetValue.Data();
  if (Owner.VType == varObject() && Into->ObjTyp == Owner.VType && Into->Obj == Owner.VPointer &&
      !KxObjectLive(Owner)) [[unlikely]]
    KxObjectSlotFreed(Owner);
  if (!Into->Indexed) {
    if (!F.SetValue(Name, F.FValue, *Into)) KxInterpreterErrorN(104, F.FTargetPos, Name);
    R.Want = End;
    return;
  }
  TKxInterpreterArgs* Whole = F.AcquireArgs();
  Whole->Obj = Into->Obj;
  Whole->ObjTyp = Into->ObjTyp;
  try {
    Variant Current;
    if (F.GetValue(Name, Current, *Whole)) {
      if (!F.SetElement(Current, F.FValue, *Into)) KxInterpreterError(176, F.FTargetPos);
      const Word T = Current.Data().VType;
      if (KxIsStrType(T) || VarIsArray(Current)) {
        Whole->Obj = Into->Obj;
        Whole->ObjTyp = Into->ObjTyp;
        Whole->Count = 0;
        if (!F.SetValue(Name, Current, *Whole)) KxInterpreterErrorN(104, F.FTargetPos, Name);
      }
    } else if (!F.SetValue(Name, F.FValue, *Into)) {
      KxInterpreterErrorN(104, F.FTargetPos, Name);
    }
  } catch (...) {
    F.ReleaseArgs(Whole);
    throw;
  }
  F.ReleaseArgs(Whole);
  R.Want = End;
}

// A case selector's code and kind (Selector), or a label's code, of the
// selector's Kind, refused as InterpretCase refuses them.
auto TKxInterpreterFunction::TCompiled::TAsk::TCaseA::CaseValue(TRunA& R, const TTop& X, Variant& V, bool Selector,
                                                                TKxOrdinalKind& Kind) -> Int64 {
  Expr2(R, X, varEmpty, V);
  Int64 Code;
  const TKxOrdinalKind K = KxOrdinalOf(V, Code);
  if (Selector ? K == okWhole : K == Kind) return Selector ? KxCaseSelector(V, 0, Kind) : Code;
  At(R, X.End);
  const Integer Pos = R.T[size_t(X.First)].Start;
  if (Selector) KxCaseSelector(V, Pos, Kind);
  return KxCaseLabel(V, Pos, Kind);
}

auto TKxInterpreterFunction::TCompiled::TAsk::TCaseA::Exec(TRunA& R) const -> void {
  TNest Guard(R, Tok);
  Hook(R, Tok);
  TFn& F = R.F;
  Variant Sel;
  // Compared by their codes, as InterpretCase does.
  TKxOrdinalKind Kind;
  const Int64 At = CaseValue(R, Selector, Sel, true, Kind);
  for (const TArm& A : Arms) {
    bool Hit = false;
    for (const TLabel& L : A.Labels) {
      Variant V;
      const Int64 Low = CaseValue(R, L.Low, V, false, Kind);
      const Int64 High = L.High ? CaseValue(R, *L.High, V, false, Kind) : Low;
      if (At >= Low && At <= High) Hit = true;
    }
    if (!Hit) {
      Skip(R, A.Stmt.get());
      continue;
    }
    A.Stmt->Exec(R);
    // The arms after it, and the else part, are skipped.
    if (F.AnyFlag()) return;
    for (const TArm* B = &A + 1; B != Arms.data() + Arms.size(); ++B) Skip(R, B->Stmt.get());
    if (BadArm >= 0) [[unlikely]]
      RefuseLabel(R);
    Skip(R, Else);
    R.Want = End;
    return;
  }
  if (BadArm >= 0) [[unlikely]]
    RefuseLabel(R);
  if (HasElse) {
    RunList(R, Else);
    if (F.AnyFlag()) return;
  }
  R.Want = End;
}

auto TKxInterpreterFunction::TCompiled::TAsk::TTryA::Exec(TRunA& R) const -> void {
  TNest Guard(R, Tok);
  Hook(R, Tok);
  TFn& F = R.F;
  std::exception_ptr Failure;
  try {
    R.Want = Tok + 1;
    RunList(R, Body);
  } catch (Exception&) {
    Failure = std::current_exception();
  }
  // Ended by a flag or by a raise, the try part is passed over from its
  // start to find the part after it.
  if (Failure || F.AnyFlag()) Skip(R, Body);
  // Ended, by a flag or by a raise, the stream goes to the part after it.
  R.Want = Split;
  if (!Failure) {
    if (HasFinally) {
      TFlagsAside Aside(F);
      R.Want = Split + 1;
      RunToEnd(R, Final, End);
    } else {
      R.Want = End;
    }
    return;
  }
  try {
    std::rethrow_exception(Failure);
  } catch (Exception& E) {
    if (HasFinally) {
      {
        TFlagsAside Aside(F);
        R.Want = Split + 1;
        RunToEnd(R, Final, End);
      }
      At(R, R.Want);
      throw;
    }
    if (!HasOn) {
      R.Want = Split + 1;
      F.RunHandler(E, Failure, [&R, this] { RunToEnd(R, Handler, End); });
      return;
    }
    bool Handled = false;
    for (const TOnA& O : Ons) {
      if (Handled) {
        Skip(R, O.Stmt.get());
        continue;
      }
      const Integer ClassPos = R.T[size_t(O.ClassTok)].Start;
      At(R, O.StmtTok);
      Variant C;
      TKxInterpreterArgs* Args = F.AcquireArgs();
      bool Found;
      try {
        Found = F.GetValue(O.ClassName, C, *Args);
      } catch (...) {
        F.ReleaseArgs(Args);
        throw;
      }
      F.ReleaseArgs(Args);
      if (!Found) KxInterpreterErrorN(104, ClassPos, O.ClassName);
      if (C.Data().VType != varClass()) KxInterpreterError(106, ClassPos);
      auto Class = static_cast<TClass>(C.Data().VPointer);
      if (!Class || !E.InheritsFrom(Class)) {
        Skip(R, O.Stmt.get());
        continue;
      }
      Handled = true;
      std::unique_ptr<TFrame> Temp;
      if (!F.FFrame && !O.VarName.empty()) {
        Temp = std::make_unique<TFrame>();
        F.FFrame = Temp.get();
      }
      TKxInterpreterVar* Var =
          O.VarName.empty() ? nullptr
                            : F.FFrame->Vars.PushVar(F.FCurUnitName, O.VarName, varObject(),
                                                     O2V(const_cast<Exception*>(&E)));
      TFrame* Frame = F.FFrame;
      try {
        F.RunHandler(E, Failure, [&R, &O] { O.Stmt->Exec(R); });
      } catch (...) {
        if (Var) Frame->Vars.RemoveVar(Var);
        if (Temp) F.FFrame = nullptr;
        throw;
      }
      if (Var) Frame->Vars.RemoveVar(Var);
      if (Temp) F.FFrame = nullptr;
      if (F.AnyFlag()) return;
    }
    if (BadAfterOns >= 0) {
      // Passed over by SkipStatement, one deeper.
      At(R, BadAfterOns);
      if (BadAfterOnsWord) F.ErrorExpected("'end'");
      if (F.FNesting + 1 > KxMaxNesting) F.NestingTooDeep();
      F.ErrorExpected("';'");
    }
    if (HasElse && !Handled) {
      F.RunHandler(E, Failure, [&R, this] { RunToEnd(R, Else, End); });
      return;
    }
    if (HasElse) Skip(R, Else);
    R.Want = End;
    if (!Handled) {
      At(R, End);
      throw;
    }
  }
}

auto TKxInterpreterFunction::TCompiled::TAsk::TWhileA::Exec(TRunA& R) const -> void {
  TNest Guard(R, Tok);
  Hook(R, Tok);
  TFn& F = R.F;
  F.PushState();
  const Integer Top = F.FStateTop;
  try {
    for (;;) {
      Variant C;
      Expr2(R, Cond, varBoolean, C);
      if (!C.Data().VBoolean) break;
      F.FBreak = F.FContinue = false;
      Body->Exec(R);
      if (F.FBreak || F.FExit) break;
      F.FContinue = false;
    }
  } catch (...) {
    if (F.FStateTop >= Top) {
      while (F.FStateTop > Top) F.RemoveState();
      F.RemoveState();
    }
    throw;
  }
  F.PopState();
  // Back at the while, passed over whole.
  Skip(R, this);
  R.Cur = Tok;
  R.Want = End;
  F.FBreak = F.FContinue = false;
}

auto TKxInterpreterFunction::TCompiled::TAsk::TRepeatA::Exec(TRunA& R) const -> void {
  TNest Guard(R, Tok);
  Hook(R, Tok);
  TFn& F = R.F;
  for (;;) {
    for (const TItemA& It : Items) {
      if (!It.S) {
        Hook(R, It.Tok);
        R.Want = It.Tok + 1;
        continue;
      }
      F.FBreak = F.FContinue = false;
      It.S->Exec(R);
      if (F.FBreak || F.FExit) {
        // The token reader skips past the loop's until and its condition.
        R.Want = End;
        F.FBreak = F.FContinue = false;
        return;
      }
      // A continue goes straight to the condition, passing over the
      // body's statements from its start.
      if (F.FContinue) {
        F.FContinue = false;
        Skip(R, Items);
        break;
      }
    }
    Variant C;
    Expr2(R, Cond, varBoolean, C);
    if (C.Data().VBoolean) {
      F.FBreak = F.FContinue = false;
      R.Want = End;
      return;
    }
  }
}

auto TKxInterpreterFunction::TCompiled::TAsk::TForA::Exec(TRunA& R) const -> void {
  TNest Guard(R, Tok);
  Hook(R, Tok);
  TFn& F = R.F;
  // Ordinals of one kind, as the statement interpreter reads them.
  Variant Start, Stop;
  Expr2(R, From, varVariant, Start);
  Expr2(R, To, varVariant, Stop);
  Int64 First, Last;
  const TKxOrdinalKind Kind = KxOrdinalOf(Start, First);
  if (KxOrdinalOf(Stop, Last) != Kind) KxInterpreterError(108, R.T[size_t(To.First)].Start);
  const Integer VarPos = R.T[size_t(NameTok)].Start;
  R.Want = DoTok;
  At(R, DoTok);
  F.CheckForBounds(Name, KxOrdinalValue(Kind, First), KxOrdinalValue(Kind, Last));
  TKxInterpreterArgs* Args = F.AcquireArgs();
  try {
    // The last pass ends the loop before the counter steps past Last.
    for (Int64 I = First; Down ? I >= Last : I <= Last; Down ? --I : ++I) {
      Args->Clear();
      At(R, R.Want);
      if (!F.SetValue(Name, KxOrdinalValue(Kind, I), *Args)) KxInterpreterErrorN(104, VarPos, Name);
      F.FBreak = F.FContinue = false;
      Body->Exec(R);
      if (F.FBreak || F.FExit || I == Last) break;
    }
  } catch (...) {
    F.ReleaseArgs(Args);
    throw;
  }
  F.ReleaseArgs(Args);
  Skip(R, Body.get());
  R.Want = End;
  F.FBreak = F.FContinue = false;
}

auto TKxInterpreterFunction::TCompiled::TAsk::Compile(TFn& F) -> std::shared_ptr<TBodyA> {
  auto B = std::make_shared<TBodyA>();
  TTokenMark Saved = F.Mark();
  bool OpenEnd = false;
  try {
    auto Add = [&] { B->T.push_back(TokenHere(F)); };
    Add();
    Integer Depth = 1;
    while (Depth > 0) {
      F.NextToken();
      Add();
      const TTokenKind K = F.FTTyp;
      if (K == ttBegin || K == ttTry || K == ttCase) ++Depth;
      else if (K == ttEnd) --Depth;
      else if (K == ttEmpty) break;
      else if (B->T.size() > MaxBodyTokens) throw TMalformed{};
    }
    if (Depth > 0) {
      // The text ends inside the body: each block left open closes on a
      // copy of the end, so the lists around it meet the end too.
      OpenEnd = true;
      const TTok End = B->T.back();
      for (Integer I = 0; I < 3 * Depth + 8; ++I) B->T.push_back(End);
    } else {
      F.NextToken();
      Add();
    }
    F.Restore(Saved);
  } catch (...) {
    F.Restore(Saved);
    F.FBacked = false;
    B->Failed = true;
    B->FailWhy = "asking body not compiled: its text beyond reach";
    return B;
  }
  try {
    TMaker M{B->T};
    M.OpenEnd = OpenEnd;
    size_t P = 1;
    B->Root = M.Items(P, ttEnd, ttEmpty, TAsk::TMaker::loBlock);
    B->EndIdx = Integer(P + 1);
    if (size_t(B->EndIdx) >= B->T.size()) throw TMalformed{};
  } catch (TMalformed&) {
    B->Root.clear();
    B->Failed = true;
    B->FailWhy = "asking body not compiled: a form the statement interpreter refuses";
  } catch (TRefused&) {
    B->Root.clear();
    B->Failed = true;
    B->FailWhy = "asking body not compiled: a statement whose end it cannot find";
  }
  return B;
}

// A statement of a compiled body run as the asking tree runs it: asked of
// the interpreter's members as the token reader asks them, its stream
// then left for the compiled body to follow.
struct TKxInterpreterFunction::TCompiled::TAsked : TStmt {
  std::unique_ptr<TAsk::TS> S;
  void Exec(TFn& F, TRun& R) const override {
    TAsk::TRunA A{F, R.B->T};
    // Where the compiled body left the stream is not known here.
    A.Cur = -3;
    // The hook is told as compiled code tells it: while somebody listens.
    A.OwnHook = false;
    TAsk::OwnArgs(F);
    S->Exec(A);
    if (F.AnyFlag()) R.Lazy = A.Want >= 0 ? A.Want : -1;
    Rebind(F, R);
  }
};

auto TKxInterpreterFunction::TCompiled::AskingStatement(const TBody& B, size_t Tok, size_t& End, bool Known,
                                                       bool EndsAtDo) -> PStmt {
  try {
    TAsk::TMaker M{B.T};
    size_t P = Tok;
    std::unique_ptr<TAsk::TS> S = M.Stmt(P);
    if (dynamic_cast<const TAsk::TOldA*>(S.get())) return nullptr;
    if (M.Bad && !(EndsAtDo && B.T[P].Kind == ttDo && S->SkipRaise < 0)) return nullptr;
    if (!Known) End = P;
    else if (P != End) return nullptr;
    auto Out = std::make_unique<TAsked>();
    Out->Tok = Integer(Tok);
    Out->End = Integer(End);
    Out->S = std::move(S);
    return Out;
  } catch (TAsk::TMalformed&) {
    return nullptr;
  } catch (TAsk::TRefused&) {
    return nullptr;
  }
}

auto TKxInterpreterFunction::TCompiled::AskInstead(TFn& F, TRun& R, const TStmt& S) -> bool {
  // A given-up statement comes here on every run: what was made for it is
  // kept with the source's compiled bodies, by where the statement starts,
  // under a key no body uses (a body's is the place of its begin, an asking
  // body's -1 less that); null where the tree leaves it to the token reader.
  struct TKept {
    // The body's begin and length, and the statement's place in it.
    Integer Begin = -1;
    size_t Count = 0;
    Integer Tok = -1, End = -1;
    std::shared_ptr<const TStmt> Made;
  };
  using TKeptAt = std::unordered_map<Integer, TKept>;
  TKept* K = nullptr;
  if (std::shared_ptr<void>* Slot = F.CompiledBodySlot(std::numeric_limits<Integer>::min())) {
    if (!*Slot) *Slot = std::make_shared<TKeptAt>();
    K = &(*std::static_pointer_cast<TKeptAt>(*Slot))[R.B->T[size_t(S.Tok)].Start];
  }
  // Held while it runs: a nested call may drop the source's caches.
  std::shared_ptr<const TStmt> Made;
  const Integer Begin = R.B->T.front().Start;
  if (K && K->Begin == Begin && K->Count == R.B->T.size() && K->Tok == S.Tok && K->End == S.End) {
    Made = K->Made;
  } else {
    size_t End = size_t(S.End);
    Made = AskingStatement(*R.B, size_t(S.Tok), End, true);
    if (K) *K = TKept{Begin, R.B->T.size(), S.Tok, S.End, Made};
  }
  if (!Made) return false;
  const TAsk::TS& Stmt = *static_cast<const TAsked&>(*Made).S;
  TAsk::TRunA A{F, R.B->T};
  // Where the compiled body left the stream is not known here.
  A.Cur = -3;
  A.OwnHook = false;
  A.NestDone = A.HookDone = true;
  TAsk::OwnArgs(F);
  // The stream is live from here on, as after the token reader.
  R.Lazy = -1;
  Stmt.Exec(A);
  if (A.Want >= 0) TAsk::At(A, A.Want);
  Rebind(F, R);
  if (!F.AnyFlag()) CheckAt(F, R, S.End);
  return true;
}

auto TKxInterpreterFunction::TCompiled::AskingExpression(TFn& F, TRun& R, Integer First, Integer End, Variant& X)
    -> bool {
  // What was made for the expression is kept as AskInstead keeps its
  // statements, under a key of its own; null where the tree cannot read it.
  struct TKept {
    Integer Begin = -1;
    size_t Count = 0;
    Integer End = -1;
    std::shared_ptr<const TAsk::TTop> Made;
  };
  using TKeptAt = std::unordered_map<Integer, TKept>;
  TKept* K = nullptr;
  if (std::shared_ptr<void>* Slot = F.CompiledBodySlot(std::numeric_limits<Integer>::min() + 1)) {
    if (!*Slot) *Slot = std::make_shared<TKeptAt>();
    K = &(*std::static_pointer_cast<TKeptAt>(*Slot))[R.B->T[size_t(First)].Start];
  }
  std::shared_ptr<const TAsk::TTop> Made;
  const Integer Begin = R.B->T.front().Start;
  if (K && K->Begin == Begin && K->Count == R.B->T.size() && K->End == End) {
    Made = K->Made;
  } else {
    try {
      TAsk::TMaker M{R.B->T};
      auto Top = std::make_shared<TAsk::TTop>(M.Top(size_t(First)));
      if (Top->End == End && !M.Bad) Made = std::move(Top);
    } catch (TAsk::TMalformed&) {
    } catch (TAsk::TRefused&) {
    }
    if (K) *K = TKept{Begin, R.B->T.size(), End, Made};
  }
  if (!Made) return false;
  TAsk::TRunA A{F, R.B->T};
  // Where the compiled body left the stream is not known here.
  A.Cur = -3;
  A.OwnHook = false;
  // The stream is live from here on, as after the evaluator.
  R.Lazy = -1;
  TAsk::Expr1(A, *Made, X);
  TAsk::At(A, End);
  return true;
}

auto TKxInterpreterFunction::TCompiled::RunAsking(TFn& F, TKxInterpreterFunctionDesc*, TFrame* Frame, Integer)
    -> bool {
  if (F.FParsed || F.FBacked || F.FTTyp != ttBegin || !Frame || Frame != F.FFrame) return false;
  if (!RunsAsking(F)) return false;
  const TKxAskingClass& Class = KxAskingClassOf(F);
  const bool OwnHook = Class.OwnHook;
  // Kept beside the source's compiled bodies, under a key of their own.
  std::shared_ptr<void>* Slot = F.CompiledBodySlot(-1 - F.FTokenStart);
  if (!Slot) return false;
  if (!*Slot) *Slot = TAsk::Compile(F);
  // Kept while it runs: a nested call may drop the source's caches.
  std::shared_ptr<TAsk::TBodyA> B = std::static_pointer_cast<TAsk::TBodyA>(*Slot);
  if (B->Failed) {
    NoteTokenRead(B->FailWhy);
    return false;
  }
  TAsk::OwnArgs(F);
  TAsk::TRunA R{F, B->T};
  R.Cur = 0;
  R.OwnHook = OwnHook;
  R.AskFast = Class.OwnFastLocal;
  TAsk::RunList(R, B->Root);
  // Leave the stream where reading the body would have left it.
  if (!F.AnyFlag()) TAsk::At(R, B->EndIdx);
  else TAsk::At(R, R.Want);
  return true;
}

auto TKxInterpreterFunction::TCompiled::LoneExpression(TFn& F, Variant& Out) -> bool {
  // The tokens of the script up to the source's end, and the tree reading
  // them (null where it does not read them all).
  struct TKxLoneExpression {
    std::vector<TTok> T;
    std::shared_ptr<const TAsk::TTop> Made;
    // The evaluator's stack depth at each designator (see TStackWalk), and
    // the most values it holds at once.
    std::vector<Integer> Depth;
    Integer Max = 0;
    // How deep the evaluator reads it, from no nesting (past the limit:
    // the tree raises error 8 where the evaluator does from there).
    Integer Deepest = 0;
  };
  // The evaluator's value stack as it reads the tokens (see Evaluate): it
  // keeps the value of each operand, group and operator it reads until an
  // operator takes it as its left side (one it did not take stays until
  // the expression ends), and Expression1 takes off what an argument left.
  // The tree keeps no values there: it gives each designator the depth the
  // evaluator reads it at (Depth, by its first token), and leaves to the
  // evaluator a text that would fill the stack or that the walk does not
  // follow.
  struct TStackWalk {
    const std::vector<TTok>& T;
    std::vector<Integer>& Depth;
    size_t P = 0;
    Integer Top = 0, Max = 0;
    // Fits: the walk goes on; Ended: it stopped where the evaluator raises
    // a fault of the text (see TFaultA).
    bool Fits = true, Ended = false;
    size_t FaultAt = 0;
    TTokenKind Kind(size_t I) const { return I < T.size() ? T[I].Kind : ttEmpty; }
    void Fault() {
      Ended = true, Fits = false;
      FaultAt = P;
    }
    void Expr1() {
      const Integer Was = Top;
      Eval(TTokenKind(-1));
      Top = Was;
    }
    // A designator: names after '.', each with its arguments or index
    // list; P ends on its last token.
    bool Name() {
      const size_t Start = P;
      Depth[P] = Top;
      for (;;) {
        TTokenKind Next = Kind(P + 1);
        if (Next == ttLB || Next == ttLS) {
          ++P;
          if (!Args(Next == ttLB ? ttRB : ttRS)) return false;
          // Further indexes of an indexed name (a[i][j]).
          while (Next == ttLS && Kind(P + 1) == ttLS) {
            ++P;
            if (!Args(ttRS)) return false;
          }
          Next = Kind(P + 1);
        }
        if (Next == ttPoint && Kind(P + 2) == ttIdentifier) {
          P += 2;
          continue;
        }
        if (Next == ttPoint) {
          P += 2;
          Fault();
          return false;
        }
        // Before ':' the evaluator stops at the last name (an assignment's
        // target); the tree reads that form only where the script starts.
        return Fits = Next != ttLS && Next != ttLB && Next != ttPoint && (Next != ttColon || Start == 0);
      }
    }
    // The arguments from the bracket at P; P ends on the closing one.
    bool Args(TTokenKind Close) {
      ++P;
      if (Kind(P) == Close) return true;
      for (;;) {
        if (Kind(P) == ttLS) {
          // An open array: its items, each read as an argument is.
          ++P;
          if (Kind(P) != ttRS) {
            for (;;) {
              Expr1();
              if (!Fits) return false;
              if (Kind(P) == ttCol) {
                ++P;
                continue;
              }
              if (Kind(P) != ttRS) {
                Fault();
                return false;
              }
              break;
            }
          }
          ++P;
        } else {
          Expr1();
          if (!Fits) return false;
        }
        if (Kind(P) == ttCol) {
          ++P;
          continue;
        }
        if (Kind(P) == Close) return true;
        Fault();
        return false;
      }
    }
    // A set constructor from its '['; P ends past its ']'.
    bool Set() {
      ++P;
      auto IsElem = [&](size_t I) { return Kind(I) == ttInteger || Kind(I) == ttIdentifier; };
      auto Elem = [&] {
        if (Kind(P) == ttIdentifier && !Name()) return false;
        ++P;
        return true;
      };
      while (IsElem(P)) {
        if (!Elem()) return false;
        if (Kind(P) == ttDoublePoint) {
          ++P;
          if (!IsElem(P)) {
            Fault();
            return false;
          }
          if (!Elem()) return false;
        }
        if (Kind(P) != ttCol) break;
        ++P;
      }
      if (Kind(P) != ttRS) {
        Fault();
        return false;
      }
      ++P;
      return true;
    }
    // How deep the evaluator reads at this level.
    Integer Level = 0;
    void Eval(TTokenKind Op) {
      struct TLevel {
        Integer& N;
        ~TLevel() { --N; }
      } Deeper{++Level};
      if (Level > KxMaxNesting) return Fault();
      if (Op != TTokenKind(-1)) ++P;
      // Whether this level read an operand yet.
      bool Any = false;
      while (Fits) {
        const TTokenKind K = Kind(P);
        const TTokenKind Prev = P > 0 ? Kind(P - 1) : ttEmpty;
        if (KxIsOperandToken(K)) {
          if (K == ttIdentifier && !Name()) return;
          ++P;
          if (KxIsOperandToken(Kind(P))) return Fault();
          if (Prior(Kind(P)) < Prior(Op)) return;
        } else if (K == ttNot ||
                   ((K == ttPlus || K == ttMinus) && !KxIsOperandToken(Prev) && Prev != ttRB && Prev != ttRS)) {
          Eval(ttNot);
        } else if (KxIsBinaryOperator(K)) {
          if (!Any) return Fault();
          if (Prior(Op) >= Prior(K)) return;
          if (Top == 0) {
            Fits = false;
            return;
          }
          --Top;
          Eval(K);
        } else if (K == ttLB) {
          Eval(ttLB);
          if (!Fits) return;
          if (Kind(P) != ttRB) return Fault();
          ++P;
          if (KxIsOperandToken(Kind(P))) return Fault();
        } else if (K == ttLS) {
          if (!Set()) return;
          if (KxIsOperandToken(Kind(P))) return Fault();
        } else {
          if (!Any) Fault();
          return;
        }
        Any = true;
        // A value the stack has no room for is refused there.
        if (Top + 1 > KxStackSize) return Fault();
        Max = std::max(Max, ++Top);
      }
    }
  };
  if (F.FParsed || F.FBacked) return false;
  const TKxAskingClass& Class = KxAskingClassOf(F);
  if (!Class.Follows) return false;
  {
    std::lock_guard<std::mutex> Hold(KxAskingLock());
    if (KxAskingSwitched().count(F.FSerial)) return false;
  }
  // Kept with the source's compiled bodies, under a key no body uses.
  std::shared_ptr<void>* Slot = F.CompiledBodySlot(std::numeric_limits<Integer>::min() + 2);
  if (!Slot) return false;
  if (!*Slot) {
    auto K = std::make_shared<TKxLoneExpression>();
    const TTokenMark Saved = F.Mark();
    try {
      for (;;) {
        K->T.push_back(TokenHere(F));
        if (F.FTTyp == ttEmpty) break;
        if (K->T.size() > MaxBodyTokens) throw TAsk::TMalformed{};
        const Integer From = F.FParser.GetPos();
        try {
          F.NextToken();
        } catch (EKxInterpreterError&) {
          // A token the scanner refuses (an integer beyond Int64, say) ends
          // the text for the tree; the stream stepping onto it scans it
          // again from here (see TAsk::Put), raising the scanner's error
          // just where the evaluator reading up to it raises it.
          K->T.push_back(TTok{ttEmpty, From, String(), Variant(), -1});
          break;
        }
      }
      F.Restore(Saved);
      TAsk::TMaker M{K->T};
      M.Script = true;
      auto Top = std::make_shared<TAsk::TTop>(M.Top(0));
      // Text after the expression is left unread, as the evaluator stops
      // before it (the scanner read it above without fault).
      if (!M.Bad) {
        K->Depth.assign(K->T.size(), 0);
        TStackWalk W{K->T, K->Depth};
        W.Expr1();
        // Made where the walk followed the evaluator to the same end.
        if (W.Ended ? M.Stopped && M.FaultAt == W.FaultAt : W.Fits && !M.Stopped && W.P == size_t(Top->End)) {
          K->Made = std::move(Top);
          K->Max = W.Max;
          K->Deepest = M.Deepest;
        }
      }
    } catch (...) {
      // A text the scanner refuses, or a form the tree does not read: the
      // evaluator reads it, with its errors.
      F.Restore(Saved);
      F.FBacked = false;
      K->Made.reset();
    }
    *Slot = K;
  }
  // Kept while it runs: a call may drop the source's caches.
  const std::shared_ptr<TKxLoneExpression> K = std::static_pointer_cast<TKxLoneExpression>(*Slot);
  // One the evaluator's stack would not hold is left to it, with its error
  // where the stack fills.
  if (!K->Made || F.FValueTop + K->Max >= KxStackSize ||
      (F.FNesting != 0 && F.FNesting + K->Deepest > KxMaxNesting)) {
    NoteTokenRead("expression script read by the evaluator");
    return false;
  }
  TAsk::OwnArgs(F);
  TAsk::TRunA A{F, K->T};
  A.Cur = 0;
  A.OwnHook = false;
  A.AskFast = Class.OwnFastLocal;
  A.Depths = &K->Depth;
  A.Base = F.FValueTop;
  // The value is given only once the text after it proved clean: a token
  // the scanner refuses there leaves none, as the evaluator leaves none.
  Variant V;
  TAsk::Expr1(A, *K->Made, V);
  TAsk::At(A, K->Made->End);
  Out = std::move(V);
  return true;
}

auto TKxInterpreterFunction::TCompiled::RunsAsking(TFn& F) -> bool {
  if (!KxAskingClassOf(F).Asks) return false;
  std::lock_guard<std::mutex> Hold(KxAskingLock());
  return !KxAskingSwitched().count(F.FSerial);
}

void TKxInterpreterFunction::RunExpressionScript() {
  if (!TCompiled::LoneExpression(*this, FValue)) Expression1(FValue);
}

}  // namespace kx
