// The compiled form of routine bodies: its statement and expression nodes,
// the compiler that makes them and the run state they share. Included only by
// the files that make up compiled code (KxInterpreter.compile.cpp,
// KxInterpreter.nodes.expr.cpp, KxInterpreter.nodes.stmt.cpp,
// KxInterpreter.calls.cpp, KxInterpreter.frames.cpp).
//
// Compiled routine bodies. The first time a body runs, its tokens are read
// once into a tree of statement and expression nodes: names of the frame's
// locals become slots, jumps become links between nodes. Later runs walk the
// tree instead of the source. The tree is kept with the source's scan cache,
// so a changed source (or unit text) is compiled afresh.
//
// The tree covers what loops spend their time on: assignments to locals and
// to elements of local arrays, if, while, repeat, for, begin..end, break,
// continue and exit, expressions of literals, locals and elements of local
// arrays, and assignments whose right-hand side calls script or host
// routines by plain names. Plain names of unit-level variables are slots
// too, bound on each run to the variable a lookup finds and bound again
// after anything that may have run host code (see BindUnits). Beside calls
// they are read in order, where the statement interpreter reads them: those
// after a call once it ran, bound again first (see
// TCallAssign::ReadArgsInOrder), where a name that means something else
// then (its slot left empty) is read the evaluator's way, that argument or
// operand alone; before any call has run, such a name still sends the
// statement the token-reading way. case statements (labels of names and
// expressions are worked out as their arms are reached), fields of typed
// records, the try and finally parts of try statements and except parts
// (plain ones and those of 'on' clauses, see TTry::HandleOn) are nodes too,
// and so are raise statements (their exception object is a designator the
// evaluator reads; raise alone is a node of its own, see TReraise), Ord, Chr and Length of arguments without calls while
// their names mean the library's routines (see TBuiltin), members of
// objects held by locals and unit-level names (read, called and assigned)
// and their default index (o[i], read and assigned, see TCall::DefaultIndex),
// constructors and other members of classes named by plain names, and
// chains of members (o.f.g(...)), elements and fields given to var
// parameters of script routines (see TCall::Places), fields of records
// nested in array elements (see TFieldRef::Via), open-array arguments
// [a, b, ...] (see TArrayArg), elements of two-dimensional arrays (see
// TElem2) and plain names of routines as statements. Everything else (labels with calls,
// anything a host may answer) stays a node that moves the token stream to
// the statement or expression and runs it the token-reading way, so that
// the host sees the same calls, in the same order, with the stream where it
// has always been.
//
// Expressions without calls are pure: they read locals and apply the same
// operators as the token-reading evaluator. When one cannot give its value
// (an unusual type, an operator that fails, the nesting or value-stack limit
// in reach), it is evaluated again the token-reading way, which then
// produces the value or the error with its position, exactly as before.
// Calls are made only after everything that could send the statement another
// way has been checked (see TCallAssign).
//
// A script routine of the same unit called that way, whose body is compiled
// too, runs without saving and re-reading the caller's place in the source,
// in a frame kept from an earlier call (see TCallAssign::FastCall): functions
// and procedures, with value parameters and var parameters given lone names
// (written back after the call as the evaluator writes them), and locals of
// simple types declared afresh from what the first run declared.
//
// Statement counting is kept: every node that stands for a statement bumps
// the nesting depth and calls the statement hook as the statement
// interpreter does, and the depth the skipping of unexecuted branches would
// reach is checked so that its error comes at the same point.
#pragma once

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "KxInterpreter.h"
#include "KxInterpreterEval.internal.h"
#include "KxInterpreterMembers.internal.h"
#include "KxInterpreterPure.internal.h"
#include "KxInterpreter_SysUtils.h"
#include "KxInterpreter_System.h"
#include "SysUtils.h"
#include "Variants.internal.h"
#include "KxInterpreterTokenRead.internal.h"

namespace kx {

namespace compiled_internal {
// Bodies beyond this many tokens stay token-read.
constexpr size_t MaxBodyTokens = 200000;
// Statements nest no deeper than this in the tree: as deep as the
// statement interpreter nests them (it raises error 8 past that, and so
// does the tree when it runs them, see TDepth), while the thread's stack
// has room to compile them (see TCompiler::Statement).
constexpr Integer MaxStatementNesting = KxMaxNesting;
// Statements nested deeper than this are compiled, or made into the asking
// tree, only while the thread's stack has StackRoomToNest bytes left: a
// level's frames take about twice the statement interpreter's, so a thread
// whose stack fits the interpreter's nesting limit (a smaller one than the
// main thread's) would overflow where the interpreter reads them.
// Shallower bodies are not checked.
constexpr Integer NestingWithoutStackCheck = 100;
// On a thread whose whole stack is smaller than SmallStackSize, the check
// starts past NestingOnSmallStacks levels: a hundred levels' frames do not
// fit a quarter of a megabyte.
constexpr Integer NestingOnSmallStacks = 16;
constexpr size_t SmallStackSize = 1024 * 1024;
// Whether the running thread's whole stack is smaller than SmallStackSize.
bool SmallStack();
// A level's frames, with an expression nested as deep as the tree takes,
// under sanitizers too, and the unwinding back to the body.
constexpr size_t StackRoomToNest = 256 * 1024;

// Gives a value back what it was when the scope ends, however it ends.
template <class T>
struct TKeepValue {
  T& Ref;
  T Was;
  explicit TKeepValue(T& R) : Ref(R), Was(R) {}
  // Set to To meanwhile.
  TKeepValue(T& R, T To) : Ref(R), Was(R) { Ref = To; }
  TKeepValue(const TKeepValue&) = delete;
  TKeepValue& operator=(const TKeepValue&) = delete;
  ~TKeepValue() { Ref = Was; }
};
// The bytes of the running thread's stack below the caller's frame; the
// most there can be where the thread's stack is not known.
size_t StackLeft();
// Expressions nest no deeper than this in the tree.
constexpr Integer MaxTreeDepth = 64;
// Calls and arguments without calls a right-hand side keeps in place;
// one with more keeps them in one heap array (see TCallAssign::TInline).
// An array argument (TArrayArg) of more items than MaxPureArgs keeps them
// on the heap.
constexpr size_t MaxCalls = 8;
constexpr size_t MaxPureArgs = 16;
// After this many evaluations that had to be redone the token-reading way, a
// node stops trying.
constexpr Integer MaxBails = 16;

struct TCompileFailed {};

// The array of an interpreter array value; null for anything else.
inline TKxInterpreterArrayRec* ArrayRec(const Variant& V, Word ArrayType) {
  if (V.Data().VType != ArrayType) return nullptr;
  return static_cast<TKxInterpreterArrayRec*>(V.Data().VPointer);
}

// The text of a varString without a copy.
inline const String EmptyText;
inline const String& TextOf(const Variant& V) {
  const auto* Block = static_cast<const vcl::detail::TVarStrBlock*>(V.Data().VString);
  return Block ? Block->Text : EmptyText;
}

// What a tree expression's Small gives: an Integer or a Boolean payload, or
// "ask Eval".
enum TSmall { skOther, skInt, skBool };
// Why the last compile of this thread failed, for the tally below.
inline thread_local const char* FailWhy = "";
[[noreturn]] inline void Fail(const char* Why = "unsupported form") {
  FailWhy = Why;
  throw TCompileFailed();
}

// What compiled code handed to the token reader, by what it could not run
// itself. Only the slow paths count, so a lock costs nothing that matters.
struct TTokenReadTally {
  std::mutex Lock;
  std::map<String, std::uint64_t> Counts;
};
inline TTokenReadTally& TokenReadTally() {
  // Never freed: statements may still run while static objects go.
  static auto* Tally = new TTokenReadTally;
  return *Tally;
}
// The node class's own name, without its enclosing classes.
inline String NodeName(const std::type_info& Type) {
  int Status = 0;
  char* Full = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status);
  String Name = Full && Status == 0 ? Full : Type.name();
  std::free(Full);
  const size_t Colons = Name.rfind("::");
  return Colons == String::npos ? Name : Name.substr(Colons + 2);
}
[[gnu::cold, gnu::noinline]] inline void NoteTokenRead(const char* Kind) {
  TTokenReadTally& T = TokenReadTally();
  std::lock_guard<std::mutex> Hold(T.Lock);
  ++T.Counts[Kind];
}
}  // namespace compiled_internal
using namespace compiled_internal;

struct __attribute__((visibility("hidden"))) TKxInterpreterFunction::TCompiled {
  using TFn = TKxInterpreterFunction;

  struct TTok {
    TTokenKind Kind;
    Integer Start;
    String Text;
    Variant Value;
    Integer Slot = -1;  // identifiers naming a local: its declaration index
  };
  // The token the stream stands on, with its value where it is a literal.
  static TTok TokenHere(const TFn& F) {
    TTok Tk{F.FTTyp, F.FTokenStart, F.FTokenStr, Variant(), -1};
    if (KxIsOperandToken(Tk.Kind) && Tk.Kind != ttIdentifier) Tk.Value = F.FToken;
    return Tk;
  }

  struct TBody;
  struct TAhead;
  struct TCaught;
  struct TRun {
    // Every member but the unit-level binding's key (read only while
    // UnitBound) starts here: a light call makes one per call, and a
    // block fill of the whole struct would cost more than the stores.
    TRun(const TBody* AB, TFrame* AFrame, TKxInterpreterVar** ASlots, Integer ALazy, bool AHooked)
        : B(AB), Frame(AFrame), Slots(ASlots), Lazy(ALazy), Hooked(AHooked) {}
    const TBody* B;
    TFrame* Frame;
    TKxInterpreterVar** Slots;
    // Where the token stream would stand after a flag ended execution
    // early; -1 when it already stands there.
    Integer Lazy;
    // Whether the statement hook is set; only host code can change that.
    bool Hooked;
    // What the unit-level slots (after the locals) were bound under: while
    // the adapter, its registrations, its variables, the current unit and
    // the frame stay, each name means the same variable.
    bool UnitBound = false;
    // The built-in routines (a bit each, see TBuiltin) whose names mean the
    // run-time library's own routine now; bound with the unit-level slots.
    uint8_t Builtins = 0;
    // Whether a raise here travels out without a throw, as an exit does,
    // to a compiled try statement that takes it over: set in a try part
    // and in the routines its call statements call light (see TRaise).
    bool Across = false;
    // Whether the adapters standing may answer records' fields their own
    // way, so that every field is asked of them (see TFieldRef::RecordHere);
    // worked out when the run starts and again where host code may have
    // run (see FieldsNow), FieldsUses being the stream uses then.
    bool FieldsAsked = false;
    uint64_t FieldsUses = 0;
    // Set while a descendant answers names ahead (see TAhead).
    TAhead* Ahead = nullptr;
    // The interpreter running the body, for nodes that look names up.
    TFn* Fn = nullptr;
    // The exception variables of the 'on' clauses running now, innermost
    // first (see TTry::RunOn).
    const TCaught* Caught = nullptr;
    // How many of those variables the frame holds beyond the slots'
    // variables while none of them is named like a slot, so that a frame
    // grown by exactly that many still has every slot naming what it named;
    // Hiding once one of them hides a slot.
    Integer Grown = 0;
    static constexpr Integer Hiding = 1 << 30;
    // The key of the unit-level binding (see UnitBound).
    TKxInterpreterAdapter* UnitAdapter;
    uint64_t UnitEpoch, UnitVars, UnitSerial;
  };
  // An 'on Name: Class do' clause's variable while its statement runs: a
  // local of the frame that no slot names, read by its name (its value now:
  // a statement the token-reading way may have assigned it).
  struct TCaught {
    const String& Name;
    const TKxInterpreterVar* Var;
    const TCaught* Outer;
  };
  static TObject* NamedNow(TFn& F, const TRun& R, const String& Name);
  // An interpreter answering some plain names ahead of the locals or the
  // unit-level names (see TFn::NameAhead) has those names read the
  // evaluator's way in one run: their slots stay empty, and so do their
  // built-ins. What the names are is found again whenever the interpreter's
  // version, the lookup epoch or the running instance moved on.
  struct TAhead {
    bool Known = false;
    const void* Instance = nullptr;
    uint64_t Version = 0, Epoch = 0;
    std::vector<Integer> Slots;
    // Unit-level slots of names the interpreter answers with a variable of
    // its own (see TFn::AheadVar).
    std::vector<std::pair<Integer, TKxInterpreterVar*>> Vars;
    uint8_t Builtins = 0xFF;
  };

  // -------------------------------------------------------------------------
  // Expressions
  // -------------------------------------------------------------------------
  // What reading an operand in place takes (its slot, or its literal's
  // values; see TOperandWay), copied from the operand into the node that
  // reads it when that node is specialised: one load less on every read.
  struct TOperandIn {
    Integer Slot = -1;
    Integer Const = 0;
    TSmall Kind = skOther;
    int NumKind = 0;
    Double Num = 0;
  };
  struct TExpr {
    virtual ~TExpr() = default;
    // False when the value cannot be given here; nothing has changed then.
    virtual bool Eval(TRun& R, Variant& Out) const = 0;
    // The value when it is an Integer or a Boolean, without a Variant;
    // skOther when Eval has to tell.
    virtual TSmall Small(TRun& R, Integer& V) const { return skOther; }
    virtual int Num(TRun& R, Double& D) const;
    // Locals and Integer or Boolean literals are read here without a call.
    Integer DirectSlot = -1;
    TSmall ConstKind = skOther;
    // A numeric literal's Num: its kind (1 or 2) and value; 0 for others.
    int NumKind = 0;
    Double NumValue = 0;
    Integer ConstValue = 0;
    // A local and an Integer literal under an Integer operator (see
    // TLocalConst) are worked out here without a call too.
    Integer OpSlot = -1;
    Integer OpConst = 0;
    TTokenKind OpKind = ttEmpty;
    // Which of those ways SmallOf takes, set with the fields it reads: one
    // test per read instead of one per way.
    enum TRead : uint8_t { rkCall, rkSlot, rkConst, rkLocalConst } Read = rkCall;
    // What a tree with calls in it is made of.
    enum TKind { ekOther, ekLit, ekLocal, ekBinary, ekCall, ekNotEmpty, ekBuiltin, ekArray } Kind = ekOther;
    Integer Tok = -1;  // the first token
    // What SmallOf and NumOfExpr call: the ways above by default, or a
    // function made for the node's operator and the kinds of its operands
    // once the tree is built (see Specialize), one indirect call per node.
    using TSmallFn = TSmall (*)(const TExpr&, TRun&, Integer&);
    using TNumFn = int (*)(const TExpr&, TRun&, Double&);
    // (GenericSmall and GenericNum are those ways.)
    TSmallFn SmallFn = &GenericSmall;
    TNumFn NumFn = &GenericNum;
    // What OrdinalOf calls: GenericOrd, or for an integer operator a
    // function made for it and its operands (see Specialize).
    using TOrdFn = int (*)(const TExpr&, TRun&, Int64&);
    TOrdFn OrdFn = &GenericOrd;
  };

  [[gnu::always_inline]] static inline TSmall SmallOf(const Variant& X, Integer& V) {
    if (X.Data().VType == varInteger) {
      V = X.Data().VInteger;
      return skInt;
    }
    if (X.Data().VType == varBoolean) {
      V = X.Data().VBoolean ? 1 : 0;
      return skBool;
    }
    return skOther;
  }
  [[gnu::always_inline]] static inline TSmall SmallOf(const TExpr& E, TRun& R, Integer& V) {
    return E.SmallFn(E, R, V);
  }
  static TSmall GenericSmall(const TExpr& E, TRun& R, Integer& V);
  static int NumOf(const Variant& X, Double& D);
  // E's Num, with locals and literals read here without a call.
  [[gnu::always_inline]] static inline int NumOfExpr(const TExpr& E, TRun& R, Double& D) {
    return E.NumFn(E, R, D);
  }
  static int GenericNum(const TExpr& E, TRun& R, Double& D);
  static Variant FromSmall(TSmall K, Integer V) {
    return K == skInt ? Variant(V) : Variant(V != 0);
  }
  using PExpr = std::unique_ptr<TExpr>;

  struct TLit : TExpr {
    TLit() { Kind = ekLit; }
    Variant Value;
    bool Eval(TRun&, Variant& Out) const override;
    TSmall Small(TRun&, Integer& V) const override { return SmallOf(Value, V); }
    int Num(TRun&, Double& D) const override { return NumOf(Value, D); }
  };
  // An operand the evaluator reads where it stands, as the designator it
  // is (a variable given arguments, x(5), which it refuses): the tree gives
  // no value of it, so beside calls it is read at its token.
  struct TReadHere : TExpr {
    bool Eval(TRun&, Variant&) const override { return false; }
  };
  // Text the evaluator refuses where it stands: an operator where an
  // operand belongs (error 103, "Expression expected"), or an operand right
  // after another (Follows: error 110 at its end). The tree gives no value
  // here; reached beside calls or in a statement's twin, it raises that
  // error at its token, once what the evaluator reads before it is read.
  struct TBadText : TExpr {
    bool Follows = false;
    bool Eval(TRun&, Variant&) const override { return false; }
  };
  // nil (or Null, IsNull) as a whole argument of a call or an operand of
  // its own: the nil pointer (the Null value), while no class of that name
  // is registered (classes come before it) and no local can have taken the
  // name (the frame has not grown); otherwise the evaluator's way.
  struct TNil : TExpr {
    bool IsNull = false;
    // The adapters and lookup epoch it was last found so under.
    mutable const void *A = nullptr, *S = nullptr;
    mutable uint64_t Epoch = 0;
    bool Eval(TRun& R, Variant& Out) const override;
    static bool MeansNil(const TFn& F, bool IsNull = false) {
      TKxInterpreterAdapter *A = F.FAdapter, *S = F.FSharedAdapter;
      const String Key = KxFoldName(IsNull ? "Null" : "nil");
      return A && S && KxAdapterAnswersAsOwn(*A) && KxAdapterAnswersAsOwn(*S) && !A->PlainClass(Key) &&
             !S->PlainClass(Key);
    }
  };
  struct TLocal : TExpr {
    TLocal() { Kind = ekLocal; }
    Integer Slot;
    Word RecordType;
    // Read where nothing runs before it in its statement (a right side
    // without calls): an empty slot may then be read as the object the
    // interpreter answers the name with (see AheadObject).
    bool AheadRead = false;
    bool Eval(TRun& R, Variant& Out) const override;
    TSmall Small(TRun& R, Integer& Out) const override;
    int Num(TRun& R, Double& D) const override;
  };
  // The name of a slot that is empty while the interpreter answers names
  // ahead: when it answers it with an object now (Self or a component,
  // which come before the locals and any other name), that object is what
  // reading the name gives; anything else is read the evaluator's way.
  [[gnu::cold, gnu::noinline]] static bool AheadObject(TRun& R, Integer Slot, Variant& Out) {
    const size_t N = R.B->SlotNames.size();
    const String& Name = size_t(Slot) < N ? R.B->SlotNames[size_t(Slot)] : R.B->UnitNames[size_t(Slot) - N];
    TObject* O = R.Fn->ObjectAhead(Name);
    if (!O) return false;
    Out = O2V(O);
    return true;
  }
  // The local of an empty slot while the interpreter answers names ahead:
  // a name read as Self or a component is still assigned as the local, as
  // the evaluator finds it. Null for a unit-level slot or a local gone.
  [[gnu::cold, gnu::noinline]] static TKxInterpreterVar* AheadLocal(TRun& R, Integer Slot) {
    if (!R.Ahead || Slot >= R.B->VarCount) return nullptr;
    return R.Frame->Vars.FindVar(String(), R.B->SlotNames[size_t(Slot)]);
  }
  // A plain name that is no local nor unit-level name, read where the
  // interpreter answers it ahead of the locals with an object (Self, a
  // form's component; see TFn::ObjectAhead): that object, looked up when
  // read. Anything else the name may mean is read the evaluator's way.
  struct TNamedObject : TExpr {
    String Name;
    bool Eval(TRun& R, Variant& Out) const override;
  };
  // E.Message for the variable E of an 'on' clause running around the
  // expression: the text of the exception E holds, read as a member call
  // reads it where the library's Message getter answers for the object's
  // class (see TCallAssign::KnownMember), with no stream, block or call
  // around it. A name answered ahead, a variable no longer holding a live
  // object, or a member answered otherwise is read the evaluator's way.
  struct TCaughtMessage : TExpr {
    String Name, Member;
    mutable TKxMemberSite Site;
    bool Eval(TRun& R, Variant& Out) const override;
    // The text itself, where it stands in the exception; null when Eval
    // could not give it.
    const String* Text(TRun& R) const;
  };
  // [a, 3, b, 1..n] of Integer literals and lone variable names, and
  // ranges of them, read as the evaluator's set constructor reads it: each
  // element or bound in turn, which must
  // be a whole number (Byte to Int64) of 0 to 31 (error 31 outside that
  // range, error 108 for another type, at the element with the stream on
  // it; see KxSetElementOf). A
  // variable its slot cannot give (a var parameter, a name answered ahead)
  // is read by the evaluator at its token. It always gives its value or
  // raises, so a statement's calls around it never read it again.
  struct TSetCons : TExpr {
    struct TElem {
      Integer Tok = 0;
      Integer Slot = -1;  // -1: the literal
      Variant Literal;
      // A designator the evaluator reads at Tok (a call, an element, a
      // field, a name no slot holds).
      bool Read = false;
      // The low bound of a range (low..high) whose high bound is the next
      // element.
      bool ToNext = false;
    };
    std::vector<TElem> Elems;
    // The token after the elements when it is no ']' (a range's '..'):
    // "']' expected" there once they are read; -1 for none.
    Integer BadTok = -1;
    // BadTok stands where a range's high bound should: "expression
    // expected" there once the low bound is read.
    bool BadHigh = false;
    bool Eval(TRun& R, Variant& Out) const override;
    int Num(TRun&, Double&) const override { return 0; }
  };
  // a[i][j] (an element of an element, a character of a text element)
  // and the fields and members after it (a[i][j].f), read by the evaluator at its first token where it stands, giving the
  // value or the error there as reading the statement does; the statement
  // runs as one with calls (see TSetCons's designators).
  struct TElemOfElem : TExpr {
    // a[i][j] of a local or unit-level array whose elements are arrays,
    // both indexes without calls (Index1 null for any other form): the
    // element is found in place while it stands there. Alone: what it
    // cannot find there it gives up, as TElem does (beside calls the
    // evaluator then reads it where it stands, else the statement's twin).
    Integer Slot = -1;
    Word ArrayType = 0;
    PExpr Index1, Index2;
    bool Alone = false;
    // The inner array holding the element and its index; null when it
    // cannot be found in place.
    TKxInterpreterArrayRec* Inner(TRun& R, Integer& At) const;
    bool Eval(TRun& R, Variant& Out) const override;
    TSmall Small(TRun& R, Integer& V) const override;
    int Num(TRun&, Double&) const override { return 0; }
  };
  static TKxInterpreterArrayRec* ElementOf(TRun& R, TKxInterpreterVar* V, Word ArrayType,
                                           const TExpr& Index, size_t& Offset);
  struct TElem : TExpr {
    Integer Slot;
    Word ArrayType;
    PExpr Index;
    const TExpr* IndexQ = nullptr;  // Index, or what its check for a value checks
    TOperandIn IndexIn;
    // The array and the element's offset; null when the tree cannot read it.
    TKxInterpreterArrayRec* Locate(TRun& R, size_t& Offset) const {
      return ElementOf(R, R.Slots[Slot], ArrayType, *Index, Offset);
    }
    bool Eval(TRun& R, Variant& Out) const override;
    // s[i] of a string: its i-th character as a string of its own. Outside
    // the text the reading path raises the range error.
    bool CharOf(TRun& R, const Variant& S, Variant& Out) const {
      Integer At;
      if (SmallOf(*Index, R, At) != skInt) return false;
      const String& Text = TextOf(S);
      if (At < 1 || At > Integer(Text.size())) return false;
      Out = KxInterpreter_System::OneCharString(Text[size_t(At - 1)]);
      return true;
    }
    // The code of s[i] for a string s; false when CharOf would not give it.
    bool CharCode(TRun& R, Integer& Code) const {
      const TKxInterpreterVar* V = R.Slots[Slot];
      Integer At;
      if (!V || V->Value.Data().VType != varString || SmallOf(*Index, R, At) != skInt) return false;
      const String& Text = TextOf(V->Value);
      if (At < 1 || At > Integer(Text.size())) return false;
      Code = Byte(Text[size_t(At - 1)]);
      return true;
    }
    TSmall Small(TRun& R, Integer& V) const override;
  };
  static TKxInterpreterArrayRec* Element2Of(TRun& R, Integer Slot, Word ArrayType, const TExpr& I1,
                                            const TExpr& I2, std::array<Integer, 2>& At);
  struct TElem2 : TExpr {
    Integer Slot;
    Word ArrayType;
    PExpr Index1, Index2;
    bool Eval(TRun& R, Variant& Out) const override;
    TSmall Small(TRun& R, Integer& V) const override;
  };

  // r.f and a[i].f for a record variable r or an array a of records (locals
  // or unit-level): a field its record type declares, read and written in
  // the record's own storage as the adapter does for a record member. A
  // record without its type, a name no field has, an element out of bounds
  // or anything but a record there leaves it to the reading path.
  struct TFieldRef {
    Integer Slot = -1;
    Word ArrayType = 0, RecordType = 0;
    const TExpr* Index = nullptr;  // null for r.f
    const TExpr* Index2 = nullptr;  // a[i, j].f: the second index
    String Name;
    // The field Name found in Desc last time, by its place in Fields.
    mutable const TKxInterpreterRecord* Desc = nullptr;
    mutable size_t At = 0;
    // A field of a record type as the path last found it: the type is
    // held, so while it is kept no other type can take its address, and a
    // record of that very type has the field at the same place, found
    // without comparing names.
    struct TKept {
      mutable TKxInterpreterRecord* Desc = nullptr;
      mutable size_t At = 0;
      // That field's offset and type, copied when it was found: a record
      // type's fields are only ever added to, so while the type is held
      // its field at At keeps them (see Place).
      mutable Integer Offset = 0;
      mutable Word Typ = 0;
      TKept() = default;
      TKept(const TKept& K) : Desc(K.Desc), At(K.At), Offset(K.Offset), Typ(K.Typ) {
        if (Desc) Desc->AddRef();
      }
      TKept& operator=(const TKept& K) {
        if (this != &K) {
          if (K.Desc) K.Desc->AddRef();
          if (Desc) Desc->Release();
          Desc = K.Desc;
          At = K.At;
          Offset = K.Offset;
          Typ = K.Typ;
        }
        return *this;
      }
      // Where the field Name of the type D stands in a record's data and
      // its type (0 for a Variant), without reading the type's fields when
      // D is the type found last time; false for no such field.
      [[gnu::always_inline]] bool Place(TKxInterpreterRecord* D, const String& Name, Integer& Off, Word& T) const {
        if (D == Desc && D) [[likely]] {
          Off = Offset;
          T = Typ;
          return true;
        }
        const TKxInterpreterRecField* Fd = FindAnew(D, Name);
        if (!Fd) return false;
        Off = Fd->Offset;
        T = Fd->Typ;
        return true;
      }
      ~TKept() {
        if (Desc) Desc->Release();
      }
      // The field Name of the type D (null for none).
      [[gnu::always_inline]] const TKxInterpreterRecField* Find(TKxInterpreterRecord* D, const String& Name) const {
        if (D == Desc && D && At < D->Fields.size()) [[likely]]
          return &D->Fields[At];
        return FindAnew(D, Name);
      }
      [[gnu::noinline]] const TKxInterpreterRecField* FindAnew(TKxInterpreterRecord* D, const String& Name) const;
    };
    // a[i].p.q.f: the fields of nested records on the way (p, q), outer
    // first, each as it was found last time.
    struct TVia {
      String Name;
      TKept Kept;
      TVia(const String& AName) : Name(AName) {}
    };
    std::vector<TVia> Via;
    // The field Name as the readers here last found it.
    TKept Last;
    // The record value the field belongs to, reading the element the
    // usual way; null when the path cannot be followed here.
    [[gnu::always_inline]] inline const Variant* RecordHere(TRun& R) const;
    // The field Name of the record type D, found where it was last time.
    static const TKxInterpreterRecField* FindIn(const TKxInterpreterRecord* D, const String& Name,
                                                const TKxInterpreterRecord*& Seen, size_t& Place) {
      if (D != Seen || Place >= D->Fields.size() || !SameName(D->Fields[Place].Identifier, Name)) {
        const TKxInterpreterRecField* Fd = D->FindField(Name);
        if (!Fd) return nullptr;
        Seen = D;
        Place = size_t(Fd - D->Fields.data());
      }
      return &D->Fields[Place];
    }
    const Variant* Record(TRun& R) const;
    // Whether O reads its field from the record this one reads from: the
    // same variable, no index or the same local or literal one, and the
    // same fields on the way, so that both find the same record as long
    // as nothing runs between them.
    bool SamePath(const TFieldRef& O) const;
    const TKxInterpreterRecField* Locate(TRun& R, void*& Data) const;
    // Locate, for the readers of fields beside it.
    [[gnu::always_inline]] inline const TKxInterpreterRecField* LocateHere(TRun& R, void*& Data) const;
    static bool SameName(const String& A, const String& B);
    // Where a field held as a Variant stands; null for a typed field.
    static Variant* VariantAt(const TKxInterpreterRecField& Fd, void* Data) {
      if (Fd.Typ != 0 && Fd.Typ != varVariant) return nullptr;
      return reinterpret_cast<Variant*>(static_cast<char*>(Data) + Fd.Offset);
    }
  };
  struct TField : TExpr {
    TFieldRef Ref;
    PExpr Index, Index2;
    TField() {
      SmallFn = &FieldSmall;
      OrdFn = &FieldOrd;
    }
    static TSmall FieldSmall(const TExpr& E, TRun& R, Integer& V);
    // What GenericOrd gives for a field, without the call through SmallFn.
    static int FieldOrd(const TExpr& E, TRun& R, Int64& V);
    bool Eval(TRun& R, Variant& Out) const override;
    TSmall Small(TRun& R, Integer& V) const override { return SmallHere(R, V); }
    TSmall SmallHere(TRun& R, Integer& V) const;
    // SmallHere of the field in Rec, the record RecordHere found.
    [[gnu::always_inline]] inline TSmall SmallIn(const Variant& Rec, Integer& V) const;
    int Num(TRun& R, Double& D) const override;
  };
  // Ord(x), Chr(x) and Length(x) with an argument without calls, while the
  // name means the run-time library's routine (R.Builtins, bound as the
  // unit-level slots are): worked out here, with the results the routine
  // gives for an Integer or a string (see DirectStringCall). Anything else,
  // or a name that means something else now, leaves it to the reading path.
  using TDirect = KxInterpreter_System::TDirectRoutine;
  static constexpr const char* BuiltinNames[] = {"Ord", "Chr", "Length"};
  static constexpr TDirect BuiltinRoutines[] = {TDirect::Ord, TDirect::Chr, TDirect::Length};
  static constexpr size_t BuiltinCount = 3;
  // Dest = Src where Dest holds nothing to free and Src is a string: its
  // text is shared without the Variant assignment's dispatch.
  [[gnu::always_inline]] static inline void ShareValue(Variant& Dest, const Variant& Src) {
    TVarData& D = Dest.Data();
    const TVarData& S = Src.Data();
    if (D.VType <= varDate && S.VType == varString) {
      if (S.VString)
        static_cast<vcl::detail::TVarStrBlock*>(S.VString)->RefCount.fetch_add(1, std::memory_order_relaxed);
      D = S;
      return;
    }
    Dest = Src;
  }

  struct TBuiltin : TExpr {
    TBuiltin() { Kind = ekBuiltin; }
    TDirect Which = TDirect::None;
    uint8_t Bit = 0;
    PExpr Arg;
    const TElem* ElemArg = nullptr;  // Arg when it is s[i]
    const TCaughtMessage* MessageArg = nullptr;  // Arg when it is E.Message
    // Ord of a character gives a Byte; under +, -, * and the comparisons
    // the Variant operators take it as the Integer of the same value.
    bool ByteAsInteger = false;
    // The argument's value: in place for a local, else in Tmp; null when
    // the tree cannot give it.
    const Variant* ArgValue(TRun& R, Variant& Tmp) const {
      if (Arg->DirectSlot >= 0) {
        const TKxInterpreterVar* V = R.Slots[Arg->DirectSlot];
        return V ? &V->Value : nullptr;
      }
      return Arg->Eval(R, Tmp) ? &Tmp : nullptr;
    }
    bool Code(TRun& R, Integer& V, bool& IsByte) const;
    bool CodeOf(const Variant& X, Integer& V, bool& IsByte) const;
    bool Eval(TRun& R, Variant& Out) const override;
    bool EvalHere(TRun& R, Variant& Out) const;
    TSmall Small(TRun& R, Integer& V) const override;
    static TSmall LocalSmall(const TExpr& E, TRun& R, Integer& V);
    // The code Chr(x) takes its character from; false when Eval has to tell
    // (also outside 0..255, where the routine raises the range error).
    bool ChrCode(TRun& R, Integer& V) const {
      return Which == TDirect::Chr && (R.Builtins & Bit) && SmallOf(*Arg, R, V) == skInt && uint32_t(V) <= 255;
    }
  };
  struct TUnary : TExpr {
    TTokenKind Op;
    PExpr Operand;
    const TExpr* OperandQ = nullptr;
    TOperandIn OperandIn;
    // With calls in the operand: the token after it, where an error of the
    // operator is raised (see TCallAssign::UnaryHere); -1 without calls.
    Integer After = -1;
    // The places where reading takes room (see TRoomPlan) that come before
    // the operator is applied; -1 where not counted.
    Integer RoomBefore = -1;
    bool Eval(TRun& R, Variant& Out) const override;
    TSmall Small(TRun& R, Integer& V) const override;
    // The operator Op on A, of the kind K.
    [[gnu::always_inline]] static inline TSmall Apply(TTokenKind Op, TSmall K, Integer A, Integer& V) {
      if (K == skInt) {
        if (Op == ttNot) V = ~A;
        else if (Op == ttMinus && A != std::numeric_limits<Integer>::min()) V = -A;
        else if (Op == ttPlus) V = A;
        else return skOther;
        return skInt;
      }
      if (K == skBool && Op == ttNot) {
        V = !A;
        return skBool;
      }
      return skOther;
    }
    int Num(TRun& R, Double& D) const override;
  };
  struct TBinary : TExpr {
    TBinary() { Kind = ekBinary; }
    TTokenKind Op;
    PExpr Left, Right;
    // Left and Right, or what their checks for a value check (see Specialize).
    const TExpr* LeftQ = nullptr;
    const TExpr* RightQ = nullptr;
    // The token the evaluator stands on when it applies the operator.
    Integer After = 0;
    // The places where reading takes room (see TRoomPlan) that come before
    // the operator is applied; -1 where not counted.
    Integer RoomBefore = -1;
    // The operands' slots or literal values (see TOperandIn).
    TOperandIn LeftIn, RightIn;
    int Num(TRun& R, Double& D) const override;
    // A Op B for +, -, * or /, in Doubles: 2, or 0 when it would not end finite.
    [[gnu::always_inline]] static inline int Arith(TTokenKind Op, Double A, Double B, Double& D) {
      Double X;
      switch (Op) {
        case ttPlus: X = A + B; break;
        case ttMinus: X = A - B; break;
        case ttMul: X = A * B; break;
        default:
          if (B == 0) return 0;
          X = A / B;
      }
      if (!std::isfinite(X)) return 0;
      D = X;
      return 2;
    }
    bool Eval(TRun& R, Variant& Out) const override;
    // The Integer and Boolean cases of KxApplyOperator, for the operator Op.
    template <TTokenKind K>
    TSmall SmallFor(TRun& R, Integer& V) const {
      Integer A, B;
      const TSmall KA = SmallOf(*Left, R, A);
      if (KA == skOther) return skOther;
      const TSmall KB = SmallOf(*Right, R, B);
      return Pair<K>(KA, A, KB, B, V);
    }
    // The operator K on A and B, of the kinds KA and KB (KA not skOther).
    template <TTokenKind K>
    [[gnu::always_inline]] static inline TSmall Pair(TSmall KA, Integer A, TSmall KB, Integer B,
                                                     Integer& V) {
      if (KA != KB) return skOther;
      if (KA == skBool) {
        switch (K) {
          case ttAnd: V = A && B; return skBool;
          case ttOr: V = A || B; return skBool;
          case ttXor: V = (A != 0) != (B != 0); return skBool;
          default: return skOther;
        }
      }
      return IntOp<K>(A, B, V);
    }
    // The Integer cases of KxApplyOperator, for the operator K.
    template <TTokenKind K>
    [[gnu::always_inline]] static inline TSmall IntOp(Int64 X, Int64 Y, Integer& V) {
      Int64 N;
      switch (K) {
        case ttPlus: N = X + Y; break;
        case ttMinus: N = X - Y; break;
        case ttMul: N = X * Y; break;
        case ttIntDiv: if (Y == 0) return skOther; N = X / Y; break;
        case ttMod: if (Y == 0) return skOther; N = X % Y; break;
        case ttEqu: V = X == Y; return skBool;
        case ttNotEqu: V = X != Y; return skBool;
        case ttLess: V = X < Y; return skBool;
        case ttGreater: V = X > Y; return skBool;
        case ttEquLess: V = X <= Y; return skBool;
        case ttEquGreater: V = X >= Y; return skBool;
        // Bitwise on 32 bits; shifts take the count modulo 32.
        case ttAnd: V = Integer(X & Y); return skInt;
        case ttOr: V = Integer(X | Y); return skInt;
        case ttXor: V = Integer(X ^ Y); return skInt;
        case ttShl: V = Integer(uint32_t(X) << (Y & 31)); return skInt;
        case ttShr: V = Integer(uint32_t(X) >> (Y & 31)); return skInt;
        default: return skOther;
      }
      if (N < INT32_MIN || N > INT32_MAX) return skOther;
      V = Integer(N);
      return skInt;
    }
  };
  // One of the three string types.
  static bool IsText(const Variant& V) {
    const Word T = V.Data().VType;
    return T == varString || T == varUString || T == varOleStr;
  }
  // String + string as the Variant operator makes it (the left string's
  // type, its text followed by the right's), appending to the left operand
  // in place when nothing else holds its text: a chain of concatenations
  // then builds one string instead of a new one per operator.
  static bool Concat(TTokenKind Op, Variant& L, const Variant& Rv, Variant& Out) {
    if (Op != ttPlus || L.Data().VType != varString) return false;
    if (!IsText(Rv)) return false;
    L += Rv;
    Out = std::move(L);
    return true;
  }

  static bool DoubleOp(TTokenKind Op, const Variant& L, const Variant& Rv, Variant& Out);
  static bool ByteOp(TTokenKind Op, const Variant& L, const Variant& Rv, Variant& Out);
  static bool OrdinalOp(TTokenKind Op, const Variant& L, const Variant& Rv, Variant& Out);
  // Integers and Int64s without Variants (see OrdinalOp): the kind of the
  // value, 1 for an Integer, 2 for an Int64, or 0 when the Variant
  // operators have to tell, having read nothing that a second read changes.
  static int OrdinalPair(TTokenKind Op, int KA, Int64 A, int KB, Int64 B, Int64& V);
  // OrdinalPair for the operator K.
  template <TTokenKind K>
  [[gnu::always_inline]] static inline int OrdPair(int KA, Int64 A, int KB, Int64 B, Int64& V) {
    // An Integer shifted stays 32 bits whatever the count's type.
    if (KA == 1 && (KB == 1 || K == ttShl || K == ttShr)) {
      Integer N;
      switch (K) {
        case ttAnd: case ttOr: case ttXor: case ttShl: case ttShr:
          TBinary::IntOp<K>(A, B, N);
          V = N;
          return 1;
        case ttPlus: V = A + B; break;
        case ttMinus: V = A - B; break;
        case ttMul: V = A * B; break;
        case ttIntDiv: if (B == 0) return 0; V = A / B; break;
        case ttMod: if (B == 0) return 0; V = A % B; break;
        default: return 0;
      }
      return V < INT32_MIN || V > INT32_MAX ? 2 : 1;
    }
    switch (K) {
      case ttPlus: if (__builtin_add_overflow(A, B, &V)) return 0; break;
      case ttMinus: if (__builtin_sub_overflow(A, B, &V)) return 0; break;
      case ttMul: if (__builtin_mul_overflow(A, B, &V)) return 0; break;
      case ttIntDiv: if (B == 0 || (B == -1 && A == INT64_MIN)) return 0; V = A / B; break;
      case ttMod: if (B == 0) return 0; V = B == -1 ? 0 : A % B; break;
      case ttAnd: V = A & B; break;
      case ttOr: V = A | B; break;
      case ttXor: V = A ^ B; break;
      case ttShl: V = Int64(uint64_t(A) << (B & 63)); break;
      case ttShr: V = Int64(uint64_t(A) >> (B & 63)); break;
      default: return 0;
    }
    return 2;
  }
  // E's value when it is an Integer or an Int64 read from locals, literals,
  // anything Small answers and the integer operators on them, none of which
  // changes anything; 0 when Eval has to tell.
  [[gnu::always_inline]] static inline int OrdinalOf(const TExpr& E, TRun& R, Int64& V) {
    return E.OrdFn(E, R, V);
  }
  static int GenericOrd(const TExpr& E, TRun& R, Int64& V);
  // An ordinal read from a local's value or a literal: its kind (see
  // OrdinalPair), 0 for anything else.
  [[gnu::always_inline]] static inline int OrdinalIn(const TVarData& D, Int64& V) {
    if (D.VType == varInteger) {
      V = D.VInteger;
      return 1;
    }
    if (D.VType == varInt64) {
      V = D.VInt64;
      return 2;
    }
    return 0;
  }
  static bool QuickOp(TTokenKind Op, Variant& L, const Variant& Rv, Variant& Out) {
    return Concat(Op, L, Rv, Out) || DoubleOp(Op, L, Rv, Out) || ByteOp(Op, L, Rv, Out) ||
           OrdinalOp(Op, L, Rv, Out);
  }

  // One class per operator keeps the operator's dispatch in the virtual call.
  template <TTokenKind K>
  struct TBinaryOp final : TBinary {
    TSmall Small(TRun& R, Integer& V) const override { return SmallFor<K>(R, V); }
  };
  static std::unique_ptr<TBinary> NewBinary(TTokenKind Op);

  // A local and an Integer literal under an Integer operator, i < n, i + 1:
  // SmallOf works it out from OpSlot, OpConst and OpKind without a call.
  struct TLocalConst final : TBinary {
    TSmall Small(TRun& R, Integer& V) const override { return LocalConstSmall(*this, R, V); }
  };
  static bool IntOperator(TTokenKind Op) {
    switch (Op) {
      case ttPlus: case ttMinus: case ttMul: case ttIntDiv: case ttMod: case ttEqu:
      case ttNotEqu: case ttLess: case ttGreater: case ttEquLess: case ttEquGreater:
      case ttAnd: case ttOr: case ttXor: case ttShl: case ttShr:
        return true;
      default:
        return false;
    }
  }
  static std::unique_ptr<TBinary> WithLocalConst(std::unique_ptr<TBinary> Bin);
  [[gnu::always_inline]] static inline TSmall LocalConstSmall(const TExpr& E, TRun& R,
                                                             Integer& V) {
    const TKxInterpreterVar* Var = R.Slots[E.OpSlot];
    if (!Var || Var->Value.Data().VType != varInteger) return skOther;
    const Int64 X = Var->Value.Data().VInteger, Y = E.OpConst;
    switch (E.OpKind) {
      case ttPlus: return TBinary::IntOp<ttPlus>(X, Y, V);
      case ttMinus: return TBinary::IntOp<ttMinus>(X, Y, V);
      case ttMul: return TBinary::IntOp<ttMul>(X, Y, V);
      case ttIntDiv: return TBinary::IntOp<ttIntDiv>(X, Y, V);
      case ttMod: return TBinary::IntOp<ttMod>(X, Y, V);
      case ttEqu: return TBinary::IntOp<ttEqu>(X, Y, V);
      case ttNotEqu: return TBinary::IntOp<ttNotEqu>(X, Y, V);
      case ttLess: return TBinary::IntOp<ttLess>(X, Y, V);
      case ttGreater: return TBinary::IntOp<ttGreater>(X, Y, V);
      case ttEquLess: return TBinary::IntOp<ttEquLess>(X, Y, V);
      case ttEquGreater: return TBinary::IntOp<ttEquGreater>(X, Y, V);
      case ttAnd: return TBinary::IntOp<ttAnd>(X, Y, V);
      case ttOr: return TBinary::IntOp<ttOr>(X, Y, V);
      case ttXor: return TBinary::IntOp<ttXor>(X, Y, V);
      case ttShl: return TBinary::IntOp<ttShl>(X, Y, V);
      case ttShr: return TBinary::IntOp<ttShr>(X, Y, V);
      default: return skOther;
    }
  }

  // Operator nodes made for their operator and the way each operand is
  // read: a local's value or a literal in place, anything else through its
  // own function. Integers, Booleans and numbers are never empty, so an
  // operand's check for a value (a group) is looked through.
  enum TOperandWay : uint8_t { owSlot, owConst, owAny };
  static TOperandWay WayOf(const TExpr& E) {
    if (E.Read == TExpr::rkSlot && E.DirectSlot >= 0) return owSlot;
    if (E.Kind == TExpr::ekLit) return owConst;
    return owAny;
  }
  static TSmall SlotSmall(const TExpr& E, TRun& R, Integer& V) {
    const TKxInterpreterVar* Var = R.Slots[E.DirectSlot];
    return Var ? SmallOf(Var->Value, V) : skOther;
  }
  static int SlotNum(const TExpr& E, TRun& R, Double& D) {
    const TKxInterpreterVar* Var = R.Slots[E.DirectSlot];
    return Var ? NumOf(Var->Value, D) : 0;
  }
  static TSmall ConstSmall(const TExpr& E, TRun&, Integer& V) {
    V = E.ConstValue;
    return E.ConstKind;
  }
  static int ConstNum(const TExpr& E, TRun&, Double& D) {
    D = E.NumValue;
    return E.NumKind;
  }
  // In for the operand E, as it stands once built.
  static void TakeOperand(TOperandIn& In, const TExpr& E) {
    In.Slot = E.DirectSlot;
    In.Const = E.ConstValue;
    In.Kind = E.ConstKind;
    In.NumKind = E.NumKind;
    In.Num = E.NumValue;
  }
  // An operand's Small and Num, read the way W, in place from In for a
  // local or a literal.
  template <TOperandWay W>
  [[gnu::always_inline]] static inline TSmall InSmall(const TOperandIn& In, const TExpr& E,
                                                      TRun& R, Integer& V) {
    if constexpr (W == owSlot) {
      const TKxInterpreterVar* Var = R.Slots[In.Slot];
      return Var ? SmallOf(Var->Value, V) : skOther;
    } else if constexpr (W == owConst) {
      V = In.Const;
      return In.Kind;
    } else {
      return E.SmallFn(E, R, V);
    }
  }
  template <TOperandWay W>
  [[gnu::always_inline]] static inline int InNum(const TOperandIn& In, const TExpr& E, TRun& R,
                                                 Double& D) {
    if constexpr (W == owSlot) {
      const TKxInterpreterVar* Var = R.Slots[In.Slot];
      return Var ? NumOf(Var->Value, D) : 0;
    } else if constexpr (W == owConst) {
      D = In.Num;
      return In.NumKind;
    } else {
      return E.NumFn(E, R, D);
    }
  }
  static constexpr bool Comparison(TTokenKind K) {
    return K == ttEqu || K == ttNotEqu || K == ttLess || K == ttGreater || K == ttEquLess ||
           K == ttEquGreater;
  }
  // Two Doubles compared as the Variant operators compare them (unordered
  // operands as the platform's do: only <> holds); skOther for anything else.
  // (s[i] = 'a' first, see CharCompare.)
  // A K B for the comparison operator K (a default of >=).
  template <TTokenKind K, class T>
  [[gnu::always_inline]] static inline Integer Compared(T A, T B) {
    switch (K) {
      case ttEqu: return A == B;
      case ttNotEqu: return A != B;
      case ttLess: return A < B;
      case ttGreater: return A > B;
      case ttEquLess: return A <= B;
      default: return A >= B;
    }
  }
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  [[gnu::noinline]] static TSmall DoubleCompare(const TBinary& Bin, TRun& R, Integer& V) {
    if constexpr (L == owAny && W == owConst)
      if (CharCompare<K>(Bin, R, V)) return skBool;
    Double A, B;
    if (InNum<L>(Bin.LeftIn, *Bin.LeftQ, R, A) != 2 || InNum<W>(Bin.RightIn, *Bin.RightQ, R, B) != 2)
      return skOther;
    V = Compared<K>(A, B);
    return skBool;
  }
  // s[i] compared with a literal of one character, for a string s and an
  // index within its text: the two characters' codes compared, as the
  // Variant operators order two strings (byte by byte), without making a
  // string of s[i]. False, with nothing read that a second read changes,
  // for anything else (another operand, an index outside the text: the
  // general way raises the range error there).
  template <TTokenKind K>
  static bool CharCompare(const TBinary& Bin, TRun& R, Integer& V) {
    const TExpr& Left = *Bin.LeftQ;
    if (Left.SmallFn != &ElemSmall<owSlot> && Left.SmallFn != &ElemSmall<owConst> &&
        Left.SmallFn != &ElemSmall<owAny>)
      return false;
    const Variant& Lit = static_cast<const TLit&>(*Bin.RightQ).Value;
    if (Lit.Data().VType != varString) return false;
    const String& Text = TextOf(Lit);
    Integer A;
    if (Text.size() != 1 || !static_cast<const TElem&>(Left).CharCode(R, A)) return false;
    const Integer B = Byte(Text[0]);
    V = Compared<K>(A, B);
    return true;
  }
  // TBinary::SmallFor for the operator K, its operands read the ways L and W.
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  static TSmall BinarySmall(const TExpr& E, TRun& R, Integer& V) {
    const auto& Bin = static_cast<const TBinary&>(E);
    Integer A, B;
    const TSmall KA = InSmall<L>(Bin.LeftIn, *Bin.LeftQ, R, A);
    if (KA == skOther) [[unlikely]] {
      if constexpr (Comparison(K)) return DoubleCompare<K, L, W>(Bin, R, V);
      return skOther;
    }
    const TSmall KB = InSmall<W>(Bin.RightIn, *Bin.RightQ, R, B);
    return TBinary::Pair<K>(KA, A, KB, B, V);
  }
  // TBinary::Num for the arithmetic operator K, its operands read the ways
  // L and W: two Integers give what Small gives, anything with a Double in
  // it Double arithmetic that has to end finite.
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  static int BinaryNum(const TExpr& E, TRun& R, Double& D) {
    const auto& Bin = static_cast<const TBinary&>(E);
    Double A, B;
    const int KA = InNum<L>(Bin.LeftIn, *Bin.LeftQ, R, A);
    if (!KA) return 0;
    const int KB = InNum<W>(Bin.RightIn, *Bin.RightQ, R, B);
    if (!KB) return 0;
    if (K != ttDiv && KA == 1 && KB == 1) {
      // Both are Integers, exactly.
      Integer N;
      if (TBinary::IntOp<K>(Int64(A), Int64(B), N) != skInt) return 0;
      D = N;
      return 1;
    }
    return TBinary::Arith(K, A, B, D);
  }
  // OrdinalOf of an operand read the way W.
  template <TOperandWay W>
  [[gnu::always_inline]] static inline int OperandOrd(const TOperandIn& In, const TExpr& E,
                                                      TRun& R, Int64& V) {
    if constexpr (W == owSlot) {
      const TKxInterpreterVar* Var = R.Slots[In.Slot];
      return Var ? OrdinalIn(Var->Value.Data(), V) : 0;
    } else if constexpr (W == owConst) {
      return OrdinalIn(static_cast<const TLit&>(E).Value.Data(), V);
    } else {
      return E.OrdFn(E, R, V);
    }
  }
  // OrdinalOf of the integer operator K (no comparison), its operands read
  // the ways L and W.
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  static int BinaryOrd(const TExpr& E, TRun& R, Int64& V) {
    const auto& Bin = static_cast<const TBinary&>(E);
    Int64 A, B;
    const int KA = OperandOrd<L>(Bin.LeftIn, *Bin.LeftQ, R, A);
    if (!KA) return 0;
    const int KB = OperandOrd<W>(Bin.RightIn, *Bin.RightQ, R, B);
    if (!KB) return 0;
    return OrdPair<K>(KA, A, KB, B, V);
  }
  template <TTokenKind K, TOperandWay L>
  static void SpecializeRight(TBinary& Bin, TOperandWay W) {
    constexpr bool Arith = K == ttPlus || K == ttMinus || K == ttMul || K == ttDiv;
    constexpr bool Ord = K != ttDiv && !Comparison(K);
    switch (W) {
      case owSlot:
        if constexpr (K != ttDiv) Bin.SmallFn = &BinarySmall<K, L, owSlot>;
        if constexpr (Arith) Bin.NumFn = &BinaryNum<K, L, owSlot>;
        if constexpr (Ord) Bin.OrdFn = &BinaryOrd<K, L, owSlot>;
        break;
      case owConst:
        if constexpr (K != ttDiv) Bin.SmallFn = &BinarySmall<K, L, owConst>;
        if constexpr (Arith) Bin.NumFn = &BinaryNum<K, L, owConst>;
        if constexpr (Ord) Bin.OrdFn = &BinaryOrd<K, L, owConst>;
        break;
      default:
        if constexpr (K != ttDiv) Bin.SmallFn = &BinarySmall<K, L, owAny>;
        if constexpr (Arith) Bin.NumFn = &BinaryNum<K, L, owAny>;
        if constexpr (Ord) Bin.OrdFn = &BinaryOrd<K, L, owAny>;
    }
  }
  template <TTokenKind K>
  static void SpecializeOp(TBinary& Bin) {
    const TOperandWay W = WayOf(*Bin.RightQ);
    switch (WayOf(*Bin.LeftQ)) {
      case owSlot: return SpecializeRight<K, owSlot>(Bin, W);
      case owConst: return SpecializeRight<K, owConst>(Bin, W);
      default: return SpecializeRight<K, owAny>(Bin, W);
    }
  }
  // BinarySmall of two fields of one record (B[i].P.X < B[i].P.Y, see
  // TFieldRef::SamePath): the record is found once, for both. Where the
  // left field gives no Integer or Boolean there, both are read the way
  // BinarySmall reads them.
  template <TTokenKind K>
  static TSmall FieldPairSmall(const TExpr& E, TRun& R, Integer& V);
  static void SpecializeFields(TBinary& Bin);
  static std::unique_ptr<TBinary> Specialize(std::unique_ptr<TBinary> Bin);

  // TElem::Small for an index read the way W: an element of a
  // one-dimensional array within its bounds; anything else the way Small
  // reads it.
  template <TOperandWay W>
  static TSmall ElemSmall(const TExpr& E, TRun& R, Integer& V) {
    const auto& El = static_cast<const TElem&>(E);
    const TKxInterpreterVar* Var = R.Slots[El.Slot];
    TKxInterpreterArrayRec* A = Var ? ArrayRec(Var->Value, El.ArrayType) : nullptr;
    Integer At;
    if (!A || A->DimCount != 1 || InSmall<W>(El.IndexIn, *El.IndexQ, R, At) != skInt) return El.Small(R, V);
    if (At < A->LowBounds[0] || At > A->HighBounds[0]) return skOther;
    const size_t Offset = size_t(At - A->LowBounds[0]);
    if (A->ElemType == varInteger && A->ElemSize == Integer(sizeof(Integer))) {
      std::memcpy(&V, A->Raw.data() + Offset * sizeof(Integer), sizeof(Integer));
      return skInt;
    }
    if (Offset < A->Vars.size()) return SmallOf(A->Vars[Offset], V);
    return skOther;
  }
  // TUnary::Small for the operator Op, its operand read the way W.
  template <TTokenKind Op, TOperandWay W>
  static TSmall UnarySmall(const TExpr& E, TRun& R, Integer& V) {
    Integer A;
    const auto& U = static_cast<const TUnary&>(E);
    const TSmall K = InSmall<W>(U.OperandIn, *U.OperandQ, R, A);
    return TUnary::Apply(Op, K, A, V);
  }
  template <TTokenKind Op>
  static void SpecializeUnaryOp(TUnary& U) {
    switch (WayOf(*U.OperandQ)) {
      case owSlot: U.SmallFn = &UnarySmall<Op, owSlot>; break;
      case owConst: U.SmallFn = &UnarySmall<Op, owConst>; break;
      default: U.SmallFn = &UnarySmall<Op, owAny>;
    }
  }
  static void SpecializeUnary(TUnary& U) {
    U.OperandQ = &Looked(*U.Operand);
    TakeOperand(U.OperandIn, *U.OperandQ);
    if (U.Op == ttNot) SpecializeUnaryOp<ttNot>(U);
    else if (U.Op == ttMinus) SpecializeUnaryOp<ttMinus>(U);
    else if (U.Op == ttPlus) SpecializeUnaryOp<ttPlus>(U);
  }
  static void SpecializeElem(TElem& E) {
    E.IndexQ = &Looked(*E.Index);
    TakeOperand(E.IndexIn, *E.IndexQ);
    switch (WayOf(*E.IndexQ)) {
      case owSlot: E.SmallFn = &ElemSmall<owSlot>, E.OrdFn = &ElemOrd<owSlot>; break;
      case owConst: E.SmallFn = &ElemSmall<owConst>, E.OrdFn = &ElemOrd<owConst>; break;
      default: E.SmallFn = &ElemSmall<owAny>, E.OrdFn = &ElemOrd<owAny>;
    }
  }
  // OrdinalOf of an element: what GenericOrd gives for it (the Integer its
  // Small gives, 0 for anything else), without the call through SmallFn.
  template <TOperandWay W>
  static int ElemOrd(const TExpr& E, TRun& R, Int64& V) {
    Integer N;
    if (ElemSmall<W>(E, R, N) != skInt) return 0;
    V = N;
    return 1;
  }

  // The evaluator ends an expression that does not start with a name only
  // on a value: an empty one there is an error.
  struct TNotEmpty : TExpr {
    TNotEmpty() {
      Kind = ekNotEmpty;
      SmallFn = [](const TExpr& E, TRun& R, Integer& V) {
        return SmallOf(*static_cast<const TNotEmpty&>(E).Operand, R, V);
      };
      NumFn = [](const TExpr& E, TRun& R, Double& D) {
        return NumOfExpr(*static_cast<const TNotEmpty&>(E).Operand, R, D);
      };
    }
    PExpr Operand;
    Integer At = 0;  // the token the evaluator checks the value on
    // The places where reading takes room that come before that check; -1
    // where not counted.
    Integer RoomBefore = -1;
    bool Eval(TRun& R, Variant& Out) const override {
      return Operand->Eval(R, Out) && Out.Data().VType != varEmpty;
    }
    TSmall Small(TRun& R, Integer& V) const override { return Operand->Small(R, V); }
  };
  static const TExpr& Looked(const TExpr& E) {
    return E.Kind == TExpr::ekNotEmpty ? Looked(*static_cast<const TNotEmpty&>(E).Operand) : E;
  }

  // A call by a plain name, f(a, b), of a script routine or a host routine:
  // only in the right-hand side of an assignment, run by TCallAssign.
  // [a, b, ...] as a whole argument of a call (an open array, Format's
  // values): the array of the items' values, each item an expression of its
  // own read in order, as the evaluator reads such an argument.
  struct TArrayArg : TExpr {
    TArrayArg() { Kind = ekArray; }
    std::vector<PExpr> Items;
    bool Eval(TRun& R, Variant& Out) const override;
    [[gnu::cold, gnu::noinline]] bool EvalMany(TRun& R, Variant& Out) const;
    // The items' values into Values, in order; false where the tree
    // cannot give one.
    bool Fill(TRun& R, Variant* Values) const;
  };

  struct TCall : TExpr {
    TCall() { Kind = ekCall; }
    String Name, Key;
    Integer IdentTok = 0, AfterTok = 0;
    // The evaluator's nesting depth and value-stack entries at the call,
    // counted from the statement.
    Integer EvalDepth = 0, StackDepth = 0;
    // Made while the arguments of another call are read.
    bool InArgs = false;
    // The call a procedure-call statement makes: its result is not used.
    bool Statement = false;
    // An earlier link of a statement's designator (Pick(i) in Pick(i).Clear;
    // or Pick(i).Text := e): read outside an expression, so conversion
    // errors pass through as for Statement; a raise is thrown still.
    bool InDesignator = false;
    // Whether a conversion error out of the call passes through unchanged
    // (else an expression's reading turns it into error 53).
    bool ErrorsThrough() const { return Statement || InDesignator; }
    // Whether the chain this call ends begins with a member of an object or
    // class (o.f.g), not with a call's value (Pick(i).g, TEdit(x).g).
    bool StartsOnMember() const {
      const TCall* L = this;
      while (L->Base) L = static_cast<const TCall*>(L->Base.get());
      return L->Member();
    }
    // Made in a condition, whose reading forces no result: whether the
    // result is used follows from the token after the call.
    bool InCondition = false, UsedAfter = false;
    // Runs after another call of its statement and has unit-level names in
    // its arguments: those read after that call are read in their place,
    // and the unit-level slots are bound again before it runs (see
    // TCallAssign::ReadArgsInOrder).
    bool InOrder = false;
    // An element or field given to it (a place for a var parameter of a
    // host routine) comes before an argument that calls: each such place
    // is taken where the evaluator takes it, once the arguments before it
    // are read and before the next one's calls (see TCallAssign::MarkEarly).
    bool EarlyPlaces = false;
    // o.f(...) on the object a local holds: the local's slot, or -1.
    Integer ObjSlot = -1;
    // Or on the object a plain name that is no local means, when the
    // interpreter answers that name ahead with an object (see
    // TFn::ObjectAhead): the name, else empty.
    String ObjName;
    // Or C.f(...) on the class a plain name C means when the call runs
    // (a constructor, TStringList.Create): the name, else empty.
    String ClassName;
    // Or o.f.g: the member read (or called) on the value of the member
    // Base gives, the earlier link of the chain.
    std::unique_ptr<TExpr> Base;
    // Or a[i].f(...) as a statement: the element of a local array whose
    // member this is, found by its node (else the whole designator is read
    // the evaluator's way, see TCallAssign::ChainCall).
    std::unique_ptr<TExpr> ElemBase;
    // o.f[i]: the member read with its index, as the evaluator reads it.
    bool Indexed = false;
    // o[i] (Indexed too): the element of the object o holds, asked of the
    // adapters as the evaluator asks it (a default indexed property); Name
    // is o's own (see TCallAssign::DefaultElement).
    bool DefaultIndex = false;
    // In a chain: its last link (which reads the chain's value), else null.
    const TCall* ChainTop = nullptr;
    bool Member() const { return ObjSlot >= 0 || !ObjName.empty() || !ClassName.empty() || Base || ElemBase; }
    bool AllPureArgs() const {
      return std::all_of(ArgPure.begin(), ArgPure.end(), [](char P) { return P != 0; });
    }
    // Member(), as the statement's calls were collected (see Collect): one
    // test where the calls run.
    bool IsMember = false;
    // What answered o.f for the class of the object met there last.
    mutable TKxMemberSite Site;
    // What ClassName meant last (null: no class), and what that rests on.
    struct TClassAnswer {
      bool Valid = false;
      TClass Class = nullptr;
      TKxInterpreterAdapter *A = nullptr, *S = nullptr;
      uint64_t Epoch = 0, VarsA = 0, VarsS = 0;
    };
    mutable TClassAnswer ClassFound;
    std::vector<PExpr> Args;
    std::vector<String> Names;  // lone names among the arguments
    std::vector<Integer> ArgFirst;
    std::vector<char> ArgPure;  // no calls in it
    // Arguments that are an element of an array or a field of a record (a
    // bit each), in a call whose arguments have no calls and that is its
    // statement's only one: a var parameter's value goes back to that
    // place, as the evaluator writes it (see TCallAssign::MarkPlaces).
    // Also marked when a call of a routine with var parameters there is
    // first answered (see TCallAssign::PlaceFor).
    mutable uint32_t Places = 0;
    // Arguments that are an element or a field whose index calls, read
    // whole by the evaluator where they stand, given to a var parameter:
    // that reading marks the place (see TCallAssign::ReadPlace).
    mutable uint32_t ReadPlaces = 0;
    // Counts the calls made here that ran as trees that only compute (see
    // TCallAssign::RunPure): the caller tells by it that nothing else ran.
    mutable uint32_t PureRuns = 0;
    // Which of them are elements and which fields, told once.
    mutable uint32_t PlaceElements = 0, PlaceFields = 0;
    mutable bool PlaceKindsKnown = false;
    bool AllPure = true;
    Integer PureCount = 0;  // arguments without calls
    // Where its target and its pure arguments' values are kept while the
    // statement runs.
    Integer Index = 0, ValueBase = 0;
    // What answered the name last time, and what that answer rests on.
    struct TAnswer {
      TKxInterpreterAdapter *A = nullptr, *S = nullptr;
      uint64_t Epoch = 0, VarsA = 0, VarsS = 0;
      uint64_t Unit = 0;  // FCurUnitSerial
      TKxInterpreterFunctionDesc* D = nullptr;
      TKxInterpreterMethod* M = nullptr;
      TKxInterpreterAdapter* MA = nullptr;
    };
    mutable TAnswer Answer;
    // Where the body of the script routine last called begins: -1 when it
    // does not start with 'begin' (see TCallAssign::FastCall).
    struct TCallee {
      TKxInterpreterFunctionDesc* D = nullptr;
      Integer BodyStart = -1, BeginPos = -1;
      // The first value of Result of a plain simple type, as its data type
      // gives it.
      IKxInterpreterDataType* InitType = nullptr;
      Word InitVarType = 0;
      Variant InitValue;
      // Where the compiled body at BeginPos was found, under the scan cache
      // numbered BodyScope: a changed source is another cache, another number.
      uint64_t BodyScope = 0;
      Integer BodyAt = -1;
      std::shared_ptr<void>* BodySlot = nullptr;
      // The compiled body the light call of ReadyD last ran, with what that
      // answer rests on: the lookup epoch, the current unit, the scan cache
      // and the routine's place in the source (see TCallAssign::Ready).
      const TKxInterpreterFunctionDesc* ReadyD = nullptr;
      uint64_t ReadyEpoch = 0, ReadyUnit = 0, ReadyScope = 0;
      Integer ReadyBodyStart = -1;
      TBody* ReadyBody = nullptr;
      // The var parameters of the routine the body was found for (a bit each).
      uint32_t Refs = 0;
      // Every variable of the frame (parameters, Result, locals) is declared
      // a plain number, Boolean or Byte: compiled code stores nothing else
      // in such a variable (anything else goes the token-reading way), so a
      // frame that got only such arguments holds nothing to free after the
      // call (see FastCall).
      bool PlainSlots = false;
      // PlainSlots and no var parameters: a frame still bound to D takes
      // arguments of its parameters' own types bit for bit (see FastCallBody).
      bool Lean = false;
      // The interpreter and its stream uses when that answer was last
      // checked: while only compiled code has run since, the unit, the
      // source and its bodies are as they were (see FStreamUses).
      uint64_t QuietSerial = 0, QuietUses = 0;
    };
    mutable TCallee Callee;
    bool Eval(TRun&, Variant&) const override { return false; }
  };

  // Room an expression's token-by-token reading takes (see RoomOut).
  // Each place where the evaluator takes a level (Push false: Need is the
  // level counted from the expression's start) or a value-stack entry (Push
  // true: Need entries above where the stack stood), at token Tok, in the
  // order reading reaches them; Effects counts the operations before it
  // that may raise or run code (a call, an operator, a read of anything
  // but a literal or a local), CallsBefore the calls made before it.
  struct TRoomPoint {
    Integer Tok = 0, Need = 0, Effects = 0;
    bool Push = false;
    Integer CallsBefore = 0;
  };
  struct TRoomPlan {
    std::vector<TRoomPoint> Points;
    // The most levels and entries any place takes, and whether calls stand
    // in the expression.
    Integer NestNeed = 0, StackNeed = 0;
    bool Calls = false;
    // The first place where the room runs out with nesting and the value
    // stack standing at Nest and Top; null when the whole reading fits.
    const TRoomPoint* FirstShort(Integer Nest, Integer Top) const {
      if (Nest + NestNeed <= KxMaxNesting && Top + StackNeed < KxStackSize) return nullptr;
      for (const TRoomPoint& P : Points)
        if (P.Push ? Top + P.Need >= KxStackSize : Nest + P.Need > KxMaxNesting) return &P;
      return nullptr;
    }
  };

  struct TCallAssign;
  struct TStray;
  // An expression as it stands in the source, with its tree when it has one.
  struct TX {
    PExpr Fast;
    // A condition with calls in it: the tree runs as a right-hand side does.
    std::shared_ptr<const TCallAssign> Calls;
    Integer First = 0, End = 0;
    // Bound of the nesting depth and value-stack entries the token-reading
    // evaluation could take.
    Integer Cost = 0;
    mutable Integer Bails = 0;
    // What Usable asks, worked out once: whether the tree is there and not
    // given up, and how deep nesting and the value stack may stand for it.
    mutable bool Live = false;
    Integer NestLimit = 0, StackLimit = 0;
    // What gives the value as an Integer, Boolean or number: the tree, or
    // the operand of its check for a value (such values are never empty),
    // a virtual call less.
    const TExpr* Quick = nullptr;
    // The places where reading the tree's expression takes room, when the
    // tree mirrors that reading; the limits are then exact.
    std::shared_ptr<const TRoomPlan> Room;
    // Without a tree: an expression the evaluator stops in before its end
    // (see TStray), read only on the slow way.
    std::shared_ptr<const TStray> Stray;
    // Once Fast and Cost are set.
    void Seal() {
      Quick = Fast && Fast->Kind == TExpr::ekNotEmpty
                  ? static_cast<const TNotEmpty&>(*Fast).Operand.get()
                  : Fast.get();
      Live = Fast && Bails < MaxBails;
      NestLimit = KxMaxNesting - Cost;
      StackLimit = KxStackSize - 1 - Cost;
      if (Fast && Room) {
        NestLimit = KxMaxNesting - Room->NestNeed;
        StackLimit = KxStackSize - Room->StackNeed;
      }
    }
  };

  // An expression the evaluator gives up at an operand right after an
  // operand (if a = 0 b := 1, its then missing), with error 110 there.
  // Reading it up to there runs each operand and each operator applied
  // before that place, while the operators still waiting for their right
  // operands never apply: the parts are the pieces between those waiting
  // operators, each run on its own in order, the last the operand before
  // the one at Tok.
  // An operator with nothing on its left (1 < * 2) stops the evaluator the
  // same way, with "expression expected" at that operator (NoLeft), and so
  // does a token that starts no expression where one should stand.
  // A round bracket left open ((a + b then) reads its expression whole,
  // then refuses the word where its ')' should stand (Close).
  struct TStray {
    std::vector<TX> Parts;
    Integer Tok = 0;
    bool NoLeft = false;
    bool Close = false;
  };

  // -------------------------------------------------------------------------
  // Statements
  // -------------------------------------------------------------------------
  struct TStmt {
    Integer Tok = 0;  // first token
    Integer End = 0;  // the token after the statement
    // How deeply skipping this statement nests.
    Integer SkipDepth = 1;
    virtual ~TStmt() = default;
    virtual void Exec(TFn& F, TRun& R) const = 0;
  };
  using PStmt = std::unique_ptr<TStmt>;

  struct TItem {
    PStmt S;       // null for a ';' between statements
    Integer Tok;   // the ';'
  };
  // The items of a begin..end, and its statements alone: without the
  // statement hook a ';' does nothing.
  struct TItems {
    std::vector<TItem> All;
    std::vector<const TStmt*> Stmts;
    std::vector<size_t> At;  // each statement's place in All
    const TStmt* Single = nullptr;  // the statement when there is one alone
    void Index() {
      for (size_t I = 0; I < All.size(); ++I)
        if (All[I].S) {
          Stmts.push_back(All[I].S.get());
          At.push_back(I);
        }
      Single = Stmts.size() == 1 ? Stmts[0] : nullptr;
    }
  };

  // A body that only computes, as a tree of routines on frames of plain
  // numbers (see KxInterpreterPure.internal.h), and what that tree rests on:
  // while the adapters, their registrations and variables, the lookup epoch,
  // the current unit, the source's bodies and the interpreter stand as they
  // did when it was made, every call in it answers as it did then, and each
  // routine it calls has the body it was made from. The statements it
  // stands for must not have been given up either: those run the
  // token-reading way, whose depths are others.
  struct TBody;
  struct TPure {
    std::vector<std::unique_ptr<TKxPureRoutine>> Routines;  // the body's own first
    const TKxInterpreterFunctionDesc* D = nullptr;
    bool Made = false;
    const void *A = nullptr, *S = nullptr;
    uint64_t Epoch = 0, VarsA = 0, VarsS = 0, Unit = 0, Scope = 0, Serial = 0;
    // The other routines called, with their bodies as the light call finds them.
    struct TOther {
      TKxInterpreterFunctionDesc* D = nullptr;
      TCall::TCallee K;
      const TBody* B = nullptr;
      uint64_t Serial = 0;
    };
    std::vector<std::unique_ptr<TOther>> Others;
    // The give-up counts and flags of the statements and expressions it
    // stands for, in every body it covers.
    std::vector<const Integer*> Bails;
    std::vector<const bool*> Live;
    // Attempts that found a called routine without its body yet, and runs
    // that had to stop.
    Integer Tries = 0, Stops = 0;
    // The unit-level variables the trees read and write, as their bodies'
    // last bindings found them, with the type each holds (an Integer or a
    // Boolean, which it keeps when it takes one); their numbers while a run
    // goes: read in by PureFor, written back by PureUnitsBack once it ran
    // to its end.
    std::vector<TKxInterpreterVar*> Units;
    std::vector<Word> UnitTypes;
    Integer UnitVals[KxPureMaxUnits] = {};
    // The stream uses when all of it was last found standing: while only
    // compiled code has run since, only the lookup epoch can have moved
    // (see FStreamUses), and a statement given up sends the stream back to
    // the reader.
    uint64_t QuietUses = 0;
  };

  struct TBody {
    // Never the same for two bodies, freed or not: what a kept frame was
    // last bound for (see TCallAssign::FastCallBody).
    const uint64_t Serial = KxInterpreterNewSerial();
    std::vector<TTok> T;
    bool Failed = false;
    const char* FailWhy = "";
    // The text ends before the body's 'end' (its last tokens are the end).
    bool OpenEnd = false;
    Integer VarCount = 0;
    Integer ParamCount = 0;
    bool HasDesc = false;
    std::vector<String> SlotNames;
    // Each variable as the declarations made it before the body first ran:
    // locals of a simple type start the same on every call, so a light
    // call declares them from here (see TCallAssign::Ready).
    struct TDecl {
      String Typ;
      Word VTyp = 0;
      Variant Init;
      bool Simple = false;
    };
    std::vector<TDecl> Decls;
    // Unit-level variables named in the body; their slots follow the
    // locals'. Null while a name does not mean its unit variable.
    std::vector<String> UnitNames;
    // Whether each held a record when the body was compiled: its o.f is a
    // field, else an object's member (see TCompiler::MemberReadShape).
    std::vector<char> UnitRecords;
    // Whether each was no script variable then (a form's field the
    // interpreter answers ahead): what it holds is known only as it runs.
    std::vector<char> UnitAhead;
    // Whether each was declared of a class (see TCompiler::DefaultIndexed),
    // as each local was.
    std::vector<char> UnitObjects, SlotObjects;
    // The variables they were last bound to, and what that rests on (as a
    // run's own binding, see BindUnits).
    struct TUnitBinding {
      bool Valid = false;
      TKxInterpreterAdapter* Adapter = nullptr;
      uint64_t Epoch = 0, Vars = 0, Serial = 0;
      std::vector<TKxInterpreterVar*> Found;
    };
    mutable TUnitBinding LastUnits;
    // The built-in routines the body has nodes for (a bit each), and what
    // their names meant when last looked up (see BindBuiltins).
    uint8_t BuiltinsUsed = 0;
    // Unit-level names or built-ins in the body: whether CheckUnits has
    // anything to bind (set once the body is compiled).
    bool UnitWork = false;
    struct TBuiltinBinding {
      bool Valid = false;
      const void *A = nullptr, *S = nullptr;
      uint64_t Epoch = 0, VarsA = 0, VarsS = 0;
      uint8_t Mask = 0;
    };
    mutable TBuiltinBinding LastBuiltins;
    TItems Root;
    Integer EndIdx = 0;
    // Whether the token after the body's 'end' is the ';' a routine's body
    // must end with (the light call's closing check, decided once).
    bool EndsAtSemicolon = false;
    // The body as a routine that only computes, once made; PureOff once it
    // turned out not to be one, or to stop too often.
    mutable std::unique_ptr<TPure> Pure;
    mutable bool PureOff = false;
    // Conditions, case selectors and for bounds without calls, by their
    // first token, as right sides with calls (here none) run them: what
    // their trees give up on at run time (an operator or operand that
    // raises, a value of another kind) is worked out there, with the
    // evaluator's errors at their places (see TwinValue).
    std::map<Integer, std::shared_ptr<const TCallAssign>> ExprTwins;
    // Assignments without calls, by their first token, likewise (see
    // TAssign::RunTwin); made once the body's tree is, apart from it.
    std::map<Integer, std::shared_ptr<const TCallAssign>> StmtTwins;
    // Elements and fields with calls in their indexes that the evaluator
    // reads where they stand beside calls, by their first token: the
    // evaluator level and value-stack entries reading the whole statement
    // takes there (as a call's EvalDepth and StackDepth).
    std::map<Integer, std::pair<Integer, Integer>> ReadRooms;
  };

  [[gnu::noinline]] static void Sync(TFn& F, const TRun& R, Integer I);

  // A token-reading step that should have ended on token I did not.
  static void CheckAt(TFn& F, const TRun& R, Integer I) {
    if (F.FTokenStart != R.B->T[size_t(I)].Start) KxInterpreterError(2, F.PosBeg());
  }

  // After the token-reading way ran: the host may have touched the locals.
  [[gnu::always_inline]] static inline void Rebind(TFn& F, TRun& R) {
    R.Hooked = F.StatementsWatched();
    // Clause variables standing that hide no slot (R.Grown of them) leave
    // every slot naming what it named: a frame grown by just them needs no
    // lookup again.
    if (R.Frame->Vars.Count() != R.B->VarCount + R.Grown) Refind(R);
    CheckUnits(F, R);
  }
  // Offers Name to the target the call arguments A describe as an event to
  // bind, as the statement interpreter does before it reads a right side;
  // A is cleared whatever happens and the locals found again where the
  // binding ran host code.
  [[gnu::noinline]] static bool BindEvent(TFn& F, TRun& R, TKxInterpreterArgs& A, const String& Name);
  // After anything that may have run host code: the unit-level slots still
  // name what a lookup would find, or are bound again.
  [[gnu::always_inline]] static inline void CheckUnits(TFn& F, TRun& R) {
    if (R.B->UnitWork) {
      if (!R.B->UnitNames.empty()) BindUnits(F, R);
      if (R.B->BuiltinsUsed) BindBuiltins(F, R);
    }
    if (R.Ahead) [[unlikely]]
      ApplyAhead(F, R);
    FieldsNow(F, R);
  }
  // Whether records' fields are asked of the adapters (R.FieldsAsked),
  // worked out again once the stream was used since it last was: only
  // code reached through the stream (host routines, hooks, events) can set
  // an adapter or free one.
  [[gnu::always_inline]] static inline void FieldsNow(TFn& F, TRun& R) {
    if (R.FieldsUses != F.FStreamUses) [[unlikely]]
      FieldsAgain(F, R);
  }
  [[gnu::noinline]] static void FieldsAgain(TFn& F, TRun& R) {
    R.FieldsUses = F.FStreamUses;
    R.FieldsAsked = KxFieldsAsked(F.FAdapter, F.FSharedAdapter);
  }
  // CheckUnits for a light call's run, just made: no clause variable
  // stands and nothing is bound yet, so the unit-level slots are the
  // body's last binding when everything that rests on still stands (as
  // BindUnits finds it, without a call).
  [[gnu::always_inline]] static inline void CheckUnitsFresh(TFn& F, TRun& R) {
    const TBody& B = *R.B;
    if (B.UnitWork && !B.UnitNames.empty()) {
      TKxInterpreterAdapter* const A = F.FAdapter;
      const TBody::TUnitBinding& Last = B.LastUnits;
      if (A && Last.Valid && Last.Adapter == A && Last.Serial == F.FCurUnitSerial &&
          Last.Epoch == KxInterpreterLookupEpoch() && Last.Vars == A->SrcVars()->Changes() &&
          R.Frame->Vars.Count() == B.VarCount && !R.Caught) [[likely]] {
        R.UnitBound = true;
        R.UnitAdapter = A;
        R.UnitEpoch = Last.Epoch;
        R.UnitVars = Last.Vars;
        R.UnitSerial = Last.Serial;
        std::copy(Last.Found.begin(), Last.Found.end(), R.Slots + B.SlotNames.size());
      } else {
        BindUnits(F, R);
      }
    }
    if (B.UnitWork && B.BuiltinsUsed) BindBuiltins(F, R);
    if (R.Ahead) [[unlikely]]
      ApplyAhead(F, R);
    FieldsNow(F, R);
  }
  // CheckUnits out of the way of hot code, for statements that read
  // unit-level names after a call (see TCallAssign::InOrder).
  [[gnu::cold, gnu::noinline]] static void UnitsAgain(TFn& F, TRun& R) { CheckUnits(F, R); }
  [[gnu::noinline]] static bool ApplyAhead(TFn& F, TRun& R);
  [[gnu::noinline]] static void BindBuiltins(TFn& F, TRun& R);
  static uint8_t BuiltinMask(TFn& F, uint8_t Want);
  static bool MeansBuiltin(TKxInterpreterAdapter* A, TKxInterpreterAdapter* S, size_t I) {
    const String Name = BuiltinNames[I], Key = KxFoldName(Name);
    for (TKxInterpreterAdapter* X : {A, S}) {
      if (X == S && S == A) break;
      if (TKxInterpreterMethod* M = X->PlainFunction(Key))
        return M->ParamCount == 1 && KxInterpreter_System::DirectRoutineOf(M->Func) == BuiltinRoutines[I];
      if (!X->PlainNameFree(Name, Key, 1)) return false;
    }
    return false;
  }
  [[gnu::noinline]] static void BindUnits(TFn& F, TRun& R);
  static void BindUnitsBeside(TFn& F, TRun& R);
  // The twin of the assignment at Tok (see TBody::StmtTwins); null for none.
  static const TCallAssign* StmtTwin(const TRun& R, Integer Tok) {
    const auto It = R.B->StmtTwins.find(Tok);
    return It == R.B->StmtTwins.end() ? nullptr : It->second.get();
  }
  static void Refind(TRun& R) {
    for (size_t I = 0; I < R.B->SlotNames.size(); ++I)
      R.Slots[I] = R.Frame->Vars.FindVar(String(), R.B->SlotNames[I]);
  }

  // The statement interpreter's nesting guard.
  struct TDepth {
    TFn& F;
    TDepth(TFn& AF, const TRun& R, Integer Tok) : F(AF) {
      if (F.FNesting >= KxMaxNesting) [[unlikely]]
        TooDeep(F, R, Tok);
      ++F.FNesting;
    }
    ~TDepth() { --F.FNesting; }
  };
  [[gnu::cold, gnu::noinline]] static void TooDeep(TFn& F, const TRun& R, Integer Tok) {
    Sync(F, R, Tok);
    F.NestingTooDeep();
  }
  [[gnu::always_inline]] static inline void Hook(TFn& F, TRun& R, Integer Tok) {
    if (R.Hooked) [[unlikely]]
      HookNow(F, R, Tok);
  }
  [[gnu::noinline]] static void HookNow(TFn& F, TRun& R, Integer Tok) {
    Sync(F, R, Tok);
    // A var parameter holding an element or a field is made one with it
    // where the statement interpreter makes them one (see InterpretStatement).
    if (!F.FHeld.empty()) F.SyncHeldPlaces();
    F.DoOnStatement();
    R.Hooked = F.StatementsWatched();
    CheckUnits(F, R);
  }

  // The statement SkipStatement, passing over the statement at Tok of T
  // with Room levels left to nest, refuses for want of room (the token it
  // starts at); -1 when the pass fits or meets anything else first (an
  // error of its own, the end of the text), which only the pass can tell.
  [[gnu::cold]] static Integer SkipRunsOutAt(const std::vector<TTok>& T, size_t Tok, Integer Room);
  // Skipping the statement at Tok nests SkipDepth deep: where that would
  // fail, skip it the token-reading way so the error comes as it did.
  [[gnu::always_inline]] static inline void SkipCheck(TFn& F, const TRun& R, Integer Tok,
                                                      Integer SkipDepth) {
    if (F.FNesting + SkipDepth > KxMaxNesting) [[unlikely]]
      SkipTooDeep(F, R, Tok);
  }
  [[gnu::cold, gnu::noinline]] static void SkipTooDeep(TFn& F, const TRun& R, Integer Tok) {
    // An exception on its way out skips nothing.
    if (F.FRaising) return;
    const Integer Out = SkipRunsOutAt(R.B->T, size_t(Tok), KxMaxNesting - F.FNesting);
    if (Out >= 0) {
      Sync(F, R, Out);
      F.NestingTooDeep();
    }
    NoteTokenRead("skip too deep");
    Sync(F, R, Tok);
    F.SkipStatement();
  }

  // Where reading X token by token, with nesting and the value stack as
  // they stand, would run out of room, that reading's error (code 8 at the
  // token it stands on there) when nothing before that place could have
  // raised or run code: no call, and no operator or read but those the
  // tree gives a value for. Returns otherwise: true when the reading fits
  // and, without calls, gives a value (what comes after X may then be
  // looked at the same way), false when only the reading can tell. Where
  // the room runs out after such a call or operation, X's calls (or its
  // twin, see TBody::ExprTwins) are run up to that place first, then the
  // error raised (see TCallAssign::RoomOutRun).
  [[gnu::cold, gnu::noinline]] static bool RoomOut(TFn& F, TRun& R, const TX& X);
  // The same for the places of Plan; Tree (may be null) gives the value
  // without calls.
  [[gnu::cold, gnu::noinline]] static bool RoomOut(TFn& F, TRun& R, const TRoomPlan* Plan, const TExpr* Tree);
  // Whether E runs a call (a call's node, or an element or field whose
  // index calls); and whether every part of E without calls gives its
  // value here (then no operator or read outside E's calls raises).
  static bool RunsCalls(const TRun& R, const TExpr& E);
  static bool CallFreeGive(TRun& R, const TExpr& E);
  // RoomOut over what the statement S reads, in order, before it hands S
  // over to the token-reading way; then its right side run up to the place
  // where the room runs out, by the statement itself or its twin (see
  // TCallAssign::RoomOutRun). Returns where neither can tell.
  [[gnu::cold, gnu::noinline]] static void RoomOutOf(TFn& F, TRun& R, const TStmt& S);

  // The whole statement the token-reading way (nesting and hook done).
  [[gnu::noinline]] static void RunOld(TFn& F, TRun& R, const TStmt& S) {
    RoomOutOf(F, R, S);
    // Under adapters that answer fields their own way: asked as the token
    // reader asks, without reading tokens (see AskInstead).
    if (R.FieldsAsked && AskInstead(F, R, S)) return;
    const auto* Fb = dynamic_cast<const TFallback*>(&S);
    if (Fb) NoteTokenRead(Fb->Why);
    else NoteTokenRead(("given up: " + NodeName(typeid(S))).c_str());
    Sync(F, R, S.Tok);
    F.DispatchStatement();
    R.Lazy = -1;
    Rebind(F, R);
    if (!F.AnyFlag()) CheckAt(F, R, S.End);
  }

  [[gnu::always_inline]] static inline bool Usable(const TFn& F, const TX& X) {
    // Whether the tree is there and not given up, and nesting and the value
    // stack leave room for X's cost (the bounds TX::Seal worked out).
    return X.Live && F.FNesting <= X.NestLimit && F.FValueTop < X.StackLimit;
  }

  // The value of X as an Integer or Boolean payload, else in Out; false
  // when the tree cannot give it.
  [[gnu::always_inline]] static inline bool FastAny(TFn& F, TRun& R, const TX& X, TSmall& K, Integer& V, Variant& Out) {
    if (!Usable(F, X)) return false;
    try {
      K = SmallOf(*X.Quick, R, V);
      if (K != skOther) return true;
      if (X.Fast->Eval(R, Out)) return true;
    } catch (...) {
    }
    if (++X.Bails >= MaxBails) X.Live = false;
    return false;
  }

  // Whether a variant of type T holds a number or a Boolean alone, nothing
  // to free: it may be written over field by field.
  [[gnu::always_inline]] static inline bool OwnsNothing(Word T) {
    return T <= varDate || T == varBoolean || T == varInt64;
  }

  // Dest becomes X (a Double or an Int64), written over in place when it
  // holds nothing to free.
  template <class T>
  [[gnu::always_inline]] static inline void PutNumber(Variant& Dest, T X) {
    TVarData& D = Dest.Data();
    if (!OwnsNothing(D.VType)) {
      Dest = X;
      return;
    }
    D = TVarData();
    if constexpr (std::is_same_v<T, double>) {
      D.VType = varDouble;
      D.VDouble = X;
    } else {
      D.VType = varInt64;
      D.VInt64 = X;
    }
  }

  // One spare block of a one-character string per thread. c := s[i] gives
  // the last value a text of its own in it (CopyChar) and the next store of
  // a number there puts it back (Put), so a loop doing both shares no text
  // with c: no reference count goes up and down, nothing is allocated.
  // The pointer itself is a plain thread-local (no guard on the hot path);
  // the first block a thread keeps sets up its freeing at the thread's end.
  struct TCharSpare {
    vcl::detail::TVarStrBlock* Block;
    bool Armed;
  };
  static TCharSpare& CharSpare() {
    [[gnu::tls_model("initial-exec")]] static thread_local TCharSpare Spare{nullptr, false};
    return Spare;
  }
  [[gnu::noinline, gnu::cold]] static void ArmCharSpare() {
    struct TFree {
      ~TFree() {
        delete CharSpare().Block;
        CharSpare() = TCharSpare{nullptr, true};
      }
    };
    static thread_local TFree Free;
    (void)Free;
    CharSpare().Armed = true;
  }

  // Lets go of a string's text: a one-character text held by nobody else
  // becomes the spare when there is none.
  [[gnu::always_inline]] static inline void LetGoText(void* Text) {
    auto* B = static_cast<vcl::detail::TVarStrBlock*>(Text);
    TCharSpare& Spare = CharSpare();
    if (!Spare.Block && B->Text.size() == 1 && B->RefCount.load(std::memory_order_acquire) == 1) {
      if (!Spare.Armed) ArmCharSpare();
      Spare.Block = B;
      return;
    }
    vcl::detail::ReleaseStrBlock(Text);
  }

  // The last value (Dest) becomes the one-character string C: written in
  // place where Dest holds such a text alone; where it holds nothing to
  // free, a text of its own (the spare block, or a new one that Put then
  // keeps as the spare); else shared from Src, which holds C.
  [[gnu::always_inline]] static inline void LastValueChar(Variant& Dest, Char C, const Variant& Src) {
    TVarData& D = Dest.Data();
    if (D.VType == varString) {
      auto* B = static_cast<vcl::detail::TVarStrBlock*>(D.VString);
      if (B && B->Text.size() == 1 && B->RefCount.load(std::memory_order_acquire) == 1) {
        B->Text[0] = C;
        return;
      }
    } else if (OwnsNothing(D.VType)) {
      TCharSpare& Spare = CharSpare();
      vcl::detail::TVarStrBlock* B = Spare.Block;
      Spare.Block = nullptr;
      if (B) B->Text[0] = C;
      else B = static_cast<vcl::detail::TVarStrBlock*>(vcl::detail::NewStrBlock(String(1, C)));
      D = TVarData();
      D.VType = varString;
      D.VString = B;
      return;
    }
    ShareValue(Dest, Src);
  }

  // Stores an Integer or Boolean payload in place where the variant already
  // holds one.
  [[gnu::always_inline]] static inline void Put(Variant& Dest, TSmall K, Integer V) {
    TVarData& D = Dest.Data();
    if (K == skInt && D.VType == varInteger) {
      D.VInteger = V;
    } else if (K == skBool && D.VType == varBoolean) {
      D.VBoolean = V != 0;
    } else if (OwnsNothing(D.VType) || D.VType == varString) {
      // Holding nothing to free, the variant is written over; a string (the
      // last value after s := ..., c := s[i]) lets go of its text first.
      void* const Text = D.VType == varString ? D.VString : nullptr;
      D = TVarData();
      if (K == skInt) D.VType = varInteger, D.VInteger = V;
      else D.VType = varBoolean, D.VBoolean = V != 0;
      if (Text) LetGoText(Text);
    } else {
      Dest = FromSmall(K, V);
    }
  }

  // X's value when the tree gives an Integer; false, with nothing done,
  // otherwise.
  static bool FastInteger(TFn& F, TRun& R, const TX& X, Integer& N) {
    TSmall K = skOther;
    Variant V;
    if (!FastAny(F, R, X, K, N, V)) return false;
    if (K == skInt) return true;
    if (K != skOther || V.Data().VType != varInteger) return false;
    N = V.Data().VInteger;
    return true;
  }

  // Expression2 of X, the token-reading way; the stream ends on X.End.
  static void SlowValue(TFn& F, TRun& R, const TX& X, Word Type, Variant& Out) {
    RoomOut(F, R, X);
    if (X.Stray) StrayRaise(F, R, *X.Stray);
    if (!R.B->ExprTwins.empty() && TwinValue(F, R, X, Type, Out)) return;
    NoteTokenRead("expression given up");
    Sync(F, R, X.First);
    F.Expression2(Type, Out);
    R.Lazy = -1;
    Rebind(F, R);
  }

  // Runs the parts of S, then raises its error at its token.
  [[noreturn, gnu::cold, gnu::noinline]] static void StrayRaise(TFn& F, TRun& R, const TStray& S);

  // SlowValue's work through X's twin (see TBody::ExprTwins), the stream
  // left where reading X leaves it; false, with nothing run, without one.
  [[gnu::noinline]] static bool TwinValue(TFn& F, TRun& R, const TX& X, Word Type, Variant& Out);

  [[gnu::always_inline]] static inline bool Condition(TFn& F, TRun& R, const TX& X,
                                                      TTokenKind Term, const char* Expected) {
    if (Usable(F, X)) {
      Integer N;
      TSmall K;
      try {
        K = SmallOf(*X.Quick, R, N);
      } catch (...) {
        K = skOther;
      }
      if (K == skBool) return N != 0;
    }
    return SlowCondition(F, R, X, Term, Expected);
  }
  [[gnu::noinline]] static bool SlowCondition(TFn& F, TRun& R, const TX& X, TTokenKind Term,
                                             const char* Expected);

  struct TEmpty : TStmt {
    void Exec(TFn& F, TRun& R) const override;
  };

  struct TFlag : TStmt {
    TTokenKind Kind;
    void Exec(TFn& F, TRun& R) const override;
  };

  struct TFallback : TStmt {
    const char* Why = "";
    void Exec(TFn& F, TRun& R) const override;
  };

  // f(...) as a statement, f one of the library's routines the tree works
  // out (Length(s);): its value becomes the last value, as reading the
  // statement leaves it; read by tokens where the tree cannot give it.
  struct TValueStatement : TStmt {
    TX Value;
    void Exec(TFn& F, TRun& R) const override;
  };

  // x := e where reading e stops at an operand after an operand (s := 1 s,
  // a ';' left out before the next statement): what comes before it runs,
  // in the right side's own block, then error 110 comes there (see
  // TStray); nothing is stored.
  struct TStrayAssign : TStmt {
    std::shared_ptr<const TStray> Stray;
    [[gnu::cold]] void Exec(TFn& F, TRun& R) const override;
  };

  // A token in a statement list that starts no statement: the statement
  // interpreter raises its error there when the list reaches it (after
  // running the statements before it), without a hook call of its own.
  struct TBadToken : TStmt {
    // In a try part: the error names 'finally'.
    bool InTry = false;
    void Exec(TFn& F, TRun& R) const override;
  };
  // until, finally or except where the statement of an if, a loop or a
  // case arm stands: passing over it stands still on it, as the statement
  // interpreter's does; running it calls the hook there and raises "';'
  // expected" at it.
  struct TStrayWord : TStmt {
    void Exec(TFn& F, TRun& R) const override;
  };
  // An assignment the text ends right after, with no ';': it
  // runs, then "';' expected" comes at the end of the text.
  struct TEndsAtText : TStmt {
    PStmt Inner;
    [[gnu::cold]] void Exec(TFn& F, TRun& R) const override;
  };

  // A try statement whose try part holds such a token: the statement
  // interpreter, passing over the try part again after it raised or ended
  // by a flag, stops at that token with its error, so every way out of the
  // try part ends there, before any handler or finally part runs.
  struct TTryBadBody : TStmt {
    TItems Body;
    Integer BadTok = 0;
    void Exec(TFn& F, TRun& R) const override;
  };

  // if or while whose condition no then or do follows, in a list (see
  // TCompiler::ListTop): the condition is read, then the error raised at
  // the token in the keyword's place.
  struct TNoKeyword : TStmt {
    TX Cond;
    Integer KeyTok = 0;
    TTokenKind Keyword = ttThen;
    const char* Expected = "";
    // Standing alone (the branch of an if, a loop's body, a case arm, a
    // statement of a list read one by one): passing over it goes as far
    // as the statement interpreter skips it, and the list around goes on
    // from there.
    bool Alone = false;
    // Standing alone where the statement interpreter's skip over it
    // refuses it too: End stays at KeyTok (see TSkipRaises).
    bool SkipRaises = false;
    void Exec(TFn& F, TRun& R) const override;
  };

  // An if or while in a list (see TCompiler::ListTop) whose branch or body
  // raises when reached and when passed over (if c then if d e ...): after
  // the hook and the condition, the branch taken runs, and the statement
  // interpreter's skip over the bad one not taken raises its error. With
  // Else, the else branch is the bad one; without, Then (a loop's body).
  // Nothing after it in its list runs.
  struct TSkipRaises : TNoKeyword {
    PStmt Then, Else;
    [[gnu::cold]] void Exec(TFn& F, TRun& R) const override;
  };

  // raise followed by no name: error 106 at the token after raise.
  struct TRaiseNoName : TStmt {
    Integer ObjTok = 0;
    void Exec(TFn& F, TRun& R) const override;
  };

  // raise e: a node of its own; the statement always leaves by an
  // exception, so nothing here has to follow the stream. The exception
  // object is a designator: a local's or unit-level value (Slot), the variable of an 'on'
  // clause running around it (CaughtName), a plain name the interpreter
  // answers ahead with an object of its own (Named: Self, a form's
  // component), a designator with calls (a constructor, a function) run as
  // a right side with calls runs (Object), or anything else read by the
  // evaluator from ObjTok. A lone name that none of these gives when the
  // raise runs (a routine without brackets, a class, a name nothing
  // answers, a var parameter) is asked for by its name (see ByName). In the
  // try part of a compiled try statement of this body (Pending), a new
  // exception object travels out to that statement as an exit does: every
  // statement between ends the way it ends for exit, which is the way it
  // ends for an exception, and the try statement takes it over.
  struct TRaise : TStmt {
    bool Pending = false;
    Integer ObjTok = 0;
    Integer Slot = -1;
    String CaughtName;
    String Named;
    std::shared_ptr<const TCallAssign> Object;
    // The object is one name, the statement ending after it.
    bool Plain = false;
    void Exec(TFn& F, TRun& R) const override;
    // The object's value the compiled way; false, with nothing run, when
    // the evaluator has to read it.
    bool ValueOf(TFn& F, TRun& R, Variant& V) const;
    [[gnu::noinline]] void ByName(TFn& F, TRun& R, Variant& V) const;
    // Object is C.Create('text') (see Made): the call, told on the first run.
    mutable std::atomic<const TCall*> MadeCall{nullptr};
    mutable std::atomic<bool> MadeKnown{false};
    const TCall* MadeOf() const;
    // The new exception of C.Create('text') when C is a class of the
    // library's exceptions whose Create answers there: made here, as that
    // constructor makes it, without the call's general way; null, with
    // nothing run, otherwise.
    Exception* Made(TFn& F, TRun& R) const;
  };

  // raise alone: interpreter error 4 at the raise, which the handler running
  // it (see TFn::RunHandler) turns into the exception it handles, raised
  // again; outside a handler it reaches the host as that error.
  struct TReraise : TStmt {
    void Exec(TFn& F, TRun& R) const override;
  };

  static void RunItems(TFn& F, TRun& R, const TItems& L, size_t From = 0);

  // A body's statements; one alone, with nobody counting statements and no
  // flag set (a call starts with none), needs no loop.
  [[gnu::always_inline]] static inline void RunRoot(TFn& F, TRun& R, const TItems& L) {
    if (R.Hooked || !L.Single || F.AnyFlag()) return RunItems(F, R, L);
    L.Single->Exec(F, R);
    // The statement set the hook: every item after it counts.
    if (R.Hooked) RunItems(F, R, L, L.At[0] + 1);
  }

  struct TBlock : TStmt {
    TItems Items;
    void Exec(TFn& F, TRun& R) const override { Run(F, R); }
    // Exec without the virtual call, for loops whose body is a block.
    [[gnu::always_inline]] inline void Run(TFn& F, TRun& R) const {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      // A flag a called routine left set ends the block before its first
      // statement, with the stream past 'begin'.
      R.Lazy = Tok + 1;
      if (R.Hooked) return RunItems(F, R, Items);
      // With nobody counting statements, the statements alone (as
      // RunItems runs them, here without the call).
      const TStmt* const* Stmts = Items.Stmts.data();
      const size_t N = Items.Stmts.size();
      for (size_t K = 0; K < N; ++K) {
        if (F.AnyFlag()) return;
        Stmts[K]->Exec(F, R);
        // A statement set the hook: every item after it counts again.
        if (R.Hooked) [[unlikely]]
          return RunItems(F, R, Items, Items.At[K] + 1);
      }
    }
  };

  // x := e and a[i] := e for locals x and a.
  struct TAssign : TStmt {
    Integer Slot;
    TX Index;  // with Index.Fast for an element
    TX Value;
    Word ArrayType, RecordType;
    // The value of X when it is an Integer or a Boolean; skOther, with
    // nothing done, when the Variant way has to tell.
    [[gnu::always_inline]] static inline TSmall QuickSmall(const TFn& F, TRun& R, const TX& X,
                                                           Integer& N) {
      if (!Usable(F, X)) return skOther;
      try {
        return SmallHere(*X.Quick, R, N);
      } catch (...) {
        return skOther;
      }
    }

    [[gnu::always_inline]] inline bool TryFast(TFn& F, TRun& R) const {
      TKxInterpreterVar* V = R.Slots[Slot];
      if (!V) [[unlikely]] {
        if (Index.Fast || !(V = AheadLocal(R, Slot))) return false;
      }
      if (Index.Fast) return TryElement(F, R, V);
      Integer N = 0;
      // What the frame's SetValue does with a value of another type.
      const Word Base = V->VTyp & varTypeMask;
      // c := s[i] first: neither way below gives a value for s[i].
      if (CharFrom && CopyChar(F, R, V, Base)) return true;
      if (V->Value.Data().VType == varDouble && StoreDouble(F, R, V, Base)) return true;
      if (V->Value.Data().VType == varInt64 && StoreInt64(F, R, V, Base)) return true;
      const TSmall K = QuickSmall(F, R, Value, N);
      if (K != skOther && (Base == 0 || Base == varVariant || Base == (K == skInt ? varInteger : varBoolean))) {
        Put(V->Value, K, N);
        Put(F.FValue, K, N);
        return true;
      }
      return StoreLocal(F, R, V, Base);
    }
    // x := e for x holding a Double and e giving one: Double arithmetic
    // without Variants (Eval gives the same value, through a Variant), the
    // value stored in place. False, with nothing done, for anything else.
    [[gnu::always_inline]] inline bool StoreDouble(TFn& F, TRun& R, TKxInterpreterVar* V, Word Base) const {
      if ((Base != 0 && Base != varVariant && Base != varDouble) || !Usable(F, Value)) return false;
      Double X;
      try {
        if (NumOfExpr(*Value.Quick, R, X) != 2) return false;
      } catch (...) {
        return false;
      }
      V->Value.Data().VDouble = X;
      PutNumber(F.FValue, X);
      return true;
    }

    // x := e for an untyped or Int64 x holding an Int64 and e of integer
    // operators on Integers and Int64s: worked out without Variants
    // (OrdinalOf gives what Eval gives), an Int64 stored in place. An
    // Integer result is stored as StoreLocal stores it: as it stands in an
    // untyped x, as an Int64 in an Int64 one, the last value the Integer.
    // False, with nothing done, for anything else.
    [[gnu::always_inline]] inline bool StoreInt64(TFn& F, TRun& R, TKxInterpreterVar* V, Word Base) const {
      if ((Base != 0 && Base != varVariant && Base != varInt64) || !Usable(F, Value)) return false;
      Int64 X;
      int K;
      try {
        K = OrdinalOf(*Value.Quick, R, X);
      } catch (...) {
        return false;
      }
      if (K == 2) {
        V->Value.Data().VInt64 = X;
        PutNumber(F.FValue, X);
        return true;
      }
      if (K != 1) return false;
      if (Base == varInt64) V->Value.Data().VInt64 = X;
      else V->Value = Integer(X);
      F.FValue = Integer(X);
      return true;
    }

    // c := s[i] for a string s: the character goes into c's own text of
    // one character when nothing else holds it, in place of c sharing the
    // kept one-character string, which costs two reference counts more on
    // every pass. False, with nothing done, where StoreLocal has to tell.
    const TElem* CharFrom = nullptr;
    [[gnu::always_inline]] inline bool CopyChar(TFn& F, TRun& R, TKxInterpreterVar* V, Word Base) const {
      if ((Base != 0 && Base != varVariant && Base != varString) || !Usable(F, Value)) return false;
      const TKxInterpreterVar* Src = R.Slots[CharFrom->Slot];
      if (!Src || Src->Value.Data().VType != varString) return false;
      Integer At;
      try {
        if (SmallHere(*CharFrom->Index, R, At) != skInt) return false;
      } catch (...) {
        return false;
      }
      const String& Text = TextOf(Src->Value);
      if (At < 1 || At > Integer(Text.size())) return false;
      const Char C = Text[size_t(At - 1)];
      TVarData& D = V->Value.Data();
      auto* Block = D.VType == varString ? static_cast<vcl::detail::TVarStrBlock*>(D.VString) : nullptr;
      if (Block && Block->Text.size() == 1 && Block->RefCount.load(std::memory_order_acquire) == 1)
        Block->Text[0] = C;
      else
        V->Value = String(1, C);
      LastValueChar(F.FValue, C, V->Value);
      return true;
    }

    // a[i] := e.
    [[gnu::always_inline]] inline bool TryElement(TFn& F, TRun& R, TKxInterpreterVar* V) const {
      Integer N = 0;
      TKxInterpreterArrayRec* A = ArrayRec(V->Value, ArrayType);
      if (!A) return V->Value.Data().VType == varString && StoreChar(F, R, V);
      if (A->DimCount != 1) return false;
      Integer At;
      if (QuickSmall(F, R, Index, At) == skInt && At >= A->LowBounds[0] &&
          At <= A->HighBounds[0]) {
        const TSmall K = QuickSmall(F, R, Value, N);
        const size_t Offset = size_t(At - A->LowBounds[0]);
        if (K == skInt && A->ElemType == varInteger && A->ElemSize == Integer(sizeof(Integer))) {
          std::memcpy(A->Raw.data() + Offset * sizeof(Integer), &N, sizeof(Integer));
          Put(F.FValue, K, N);
          return true;
        }
        if (K != skOther && Offset < A->Vars.size() &&
            (A->ElemType == 0 || A->ElemType == varVariant ||
             A->ElemType == (K == skInt ? varInteger : varBoolean))) {
          Put(A->Vars[Offset], K, N);
          Put(F.FValue, K, N);
          return true;
        }
      }
      return StoreElement(F, R, A);
    }

    [[gnu::noinline]] bool StoreChar(TFn& F, TRun& R, TKxInterpreterVar* V) const;
    const TBuiltin* ChrFrom = nullptr;
    // s[i] := Chr(n) for a string s whose text nothing else holds: the
    // character written in place, and the last value that character's
    // string in a text of its own (see LastValueChar) rather than the kept
    // one shared, whose reference count would go up here and down at the
    // next store. False, with nothing done, where StoreChar has to tell
    // (an index outside the text among them: its range error is raised
    // there).
    // The same for s[i] := 'c', a string literal of one character (Lit):
    // the last value that character's string too, as the literal is.
    [[gnu::always_inline]] inline bool ChrHere(TFn& F, TRun& R, TKxInterpreterVar* V,
                                               const Variant* Lit = nullptr) const {
      const Word Base = V->VTyp & varTypeMask;
      if ((Base != 0 && Base != varVariant && Base != varString) || !Usable(F, Index) ||
          !Usable(F, Value))
        return false;
      Integer At, N;
      try {
        if (SmallStep(*Index.Quick, R, At) != skInt) return false;
        if (Lit) N = Byte(TextOf(*Lit)[0]);
        else if (!ChrFrom->ChrCode(R, N)) return false;
      } catch (...) {
        return false;
      }
      auto* Block = static_cast<vcl::detail::TVarStrBlock*>(V->Value.Data().VString);
      if (!Block || At < 1 || size_t(At) > Block->Text.size() ||
          Block->RefCount.load(std::memory_order_acquire) != 1)
        return false;
      const Char C = Char(Byte(N & 0xFF));
      Block->Text[size_t(At - 1)] = C;
      LastValueChar(F.FValue, C, Lit ? *Lit : KxInterpreter_System::OneCharString(C));
      return true;
    }
    // The right side's literal when it is a string of one character; null
    // for anything else.
    const Variant* OneCharLiteral() const {
      const TExpr* Q = Value.Quick;
      if (!Q || Q->Kind != TExpr::ekLit) return nullptr;
      const Variant& Lit = static_cast<const TLit&>(*Q).Value;
      return Lit.Data().VType == varString && TextOf(Lit).size() == 1 ? &Lit : nullptr;
    }
    static bool PutChar(TKxInterpreterVar* V, Integer At, char C);

    bool StoreElement(TFn& F, TRun& R, TKxInterpreterArrayRec* A) const;
    // s := s + x for a string local s and a literal or local x: appended
    // to s's own text when nothing else holds it (see TCallAssign).
    const TExpr* AppendRight = nullptr;
    bool AppendInPlace(TFn& F, TRun& R, TKxInterpreterVar* V, Word Base) const;
    void FindAppend() {
      const auto* Bin = dynamic_cast<const TBinary*>(Value.Fast.get());
      if (!Bin || Bin->Op != ttPlus || Bin->Left->Kind != TExpr::ekLocal ||
          static_cast<const TLocal&>(*Bin->Left).Slot != Slot)
        return;
      if (Bin->Right->Kind == TExpr::ekLit || Bin->Right->Kind == TExpr::ekLocal)
        AppendRight = Bin->Right.get();
    }

    [[gnu::noinline]] bool StoreLocal(TFn& F, TRun& R, TKxInterpreterVar* V, Word Base) const;
    void Exec(TFn& F, TRun& R) const override;

    // The statement once TryFast gave up: through its twin, the same
    // statement as a right side with calls (here none) runs it (see
    // TBody::StmtTwins): for what the ways above leave, a value they refuse
    // or an operator or operand that raises, each operand and operator is
    // worked out the evaluator's way, with its errors at its places, and
    // the value stored the statement interpreter's way. The token-reading
    // way where there is no twin (its shape does not cover the right side)
    // or it cannot run.
    [[gnu::noinline]] void GiveUp(TFn& F, TRun& R) const;
    bool RunTwin(TFn& F, TRun& R) const;
    // x := n, n a lone name without a slot that the tree read as an object
    // the interpreter answers (nil, Self in a form's method): what the
    // ways above leave is read by the name and stored by x's name, as the
    // statement interpreter does it (a THostAssign), before tokens are read.
    PStmt ByName;
  };

  // x := e for a local x declared Integer, Boolean or Double, e without
  // calls: a value of x's own type is stored in place by a node whose
  // running is no more than that; anything else goes TAssign's ways.
  struct TTypedAssign final : TAssign {
    Word Base = varInteger;
    void Exec(TFn& F, TRun& R) const override;
    [[gnu::noinline]] void General(TFn& F, TRun& R) const {
      if (!TryFast(F, R)) GiveUp(F, R);
    }
    // The variable when it holds a value of its declared type and the
    // value may be worked out here.
    [[gnu::always_inline]] inline TKxInterpreterVar* Target(const TFn& F, TRun& R, Word VType) const {
      TKxInterpreterVar* V = R.Slots[Slot];
      if (!V || V->Value.Data().VType != VType || (V->VTyp & varTypeMask) != Base ||
          !Usable(F, Value))
        return nullptr;
      return V;
    }
    [[gnu::always_inline]] inline bool StoreSmall(TFn& F, TRun& R) const;
    bool StoreNum(TFn& F, TRun& R) const {
      TKxInterpreterVar* V = Target(F, R, varDouble);
      return V && StoreDouble(F, R, V, Base);
    }
  };

  // x := e for a local x declared Int64 (untyped to the frame, see
  // StoreInt64), e without calls: while x holds an Int64, e is worked out
  // as StoreInt64 works it out, none of TAssign's other ways tried first;
  // anything else goes TAssign's ways.
  struct TWideAssign final : TAssign {
    void Exec(TFn& F, TRun& R) const override;
    [[gnu::noinline]] void General(TFn& F, TRun& R) const {
      if (!TryFast(F, R)) GiveUp(F, R);
    }
  };

  // a[i] := e for a local a, e without calls: an Integer or a Boolean
  // stored in an array of its type (or of Variants) by a node whose running
  // is no more than that; anything else goes TAssign's ways.
  struct TElemAssign final : TAssign {
    void Exec(TFn& F, TRun& R) const override;
    [[gnu::noinline]] void General(TFn& F, TRun& R) const {
      if (!TryFast(F, R)) GiveUp(F, R);
    }
    [[gnu::always_inline]] inline bool StoreSmall(TFn& F, TRun& R) const;
  };

  // a[i, j] := e of a two-dimensional array, indexes and e without calls:
  // stored in the array's own storage where e's value needs no conversion
  // that could fail; anything else (a conversion, an index outside the
  // array) through the statement's twin, stored by the array's name.
  struct TElem2Assign : TStmt {
    Integer Slot = 0;
    Word ArrayType = 0;
    TX Index1, Index2, Value;
    bool TryFast(TFn& F, TRun& R) const;
    void Exec(TFn& F, TRun& R) const override;
  };

  // a[i][j] := e, indexes and e without calls, into an array whose
  // elements are arrays (see TElemOfElem): stored in place; what that
  // refuses runs through its twin, the designator read whole (see
  // TCallAssign::ExecWhole).
  struct TElemOfElemAssign : TStmt {
    TElemOfElem Target;
    TX Value;
    bool TryFast(TFn& F, TRun& R) const;
    void Exec(TFn& F, TRun& R) const override;
  };

  // r.f := e, a[i].f := e and a[i, j].f := e (see TFieldRef), e without calls.
  struct TFieldAssign : TStmt {
    TFieldRef Ref;
    TX Index;  // with Index.Fast for an element
    TX Index2;  // with Index2.Fast for an element of a two-dimensional array
    TX Value;
    bool TryFast(TFn& F, TRun& R) const;
    void Exec(TFn& F, TRun& R) const override;
    // The field and its value stored (a value of the field's type in
    // place, another one converted); false, with nothing stored, where the
    // general ways have to tell.
    bool StoreIn(TFn& F, const TKxInterpreterRecField& Fd, void* Data, TSmall K, Integer N, Variant& X) const;
    // r.f := r.f op e and a[i].f := a[i].g op a[i].h, the left operand (and
    // the right one when it is a field too) a field of the record the
    // target is in, on the same path (see TFieldRef::SamePath): that record
    // is found once, for the target and those operands. The field, its
    // record's data and the value's Integer or Boolean; null, with nothing
    // changed, where Locate and the value's own way have to tell.
    const TKxInterpreterRecField* Fused(TRun& R, void*& Data, TSmall& K, Integer& N) const;
    // Whether the value has that shape, worked out on the first run: 0 not
    // yet, 1 it has, -1 it has not.
    mutable int8_t FuseState = 0;
    mutable const TField* FuseLeft = nullptr;
    mutable const TField* FuseRight = nullptr;  // null: the right operand read its own way
    using TPairFn = TSmall (*)(TSmall, Integer, TSmall, Integer, Integer&);
    mutable TPairFn FusePair = nullptr;
    void Fuse() const;
    template <TTokenKind K>
    static TSmall PairFor(TSmall KA, Integer A, TSmall KB, Integer B, Integer& V) {
      return TBinary::Pair<K>(KA, A, KB, B, V);
    }
  };

  // x := e where e calls script routines by plain names. Everything that
  // could make the statement go another way is checked before the first
  // call: nobody else answers the names, the routines take the arguments
  // given by value, and every argument has its value. Otherwise the
  // statement runs the token-reading way from its start. After a call has
  // run, what follows is done as the evaluator does it, errors included.
  // x := e where e calls routines by plain names. Everything that could
  // make the statement go another way is checked before the first call:
  // what answers each name, and the value of every argument without calls
  // in it. Otherwise the statement runs the token-reading way from its
  // start. Once a call has run, each later one is looked up again, and what
  // follows is done as the evaluator does it, errors included.
  struct TCallAssign : TStmt {
    // Where reading the right side takes room (see TRoomPlan), for a
    // target read without taking any (a variable or an element whose
    // index has no calls): the room check is then exact.
    std::shared_ptr<const TRoomPlan> Room;
    // How deep nesting and the value stack may stand for the statement to
    // run here, worked out on its first run (the compiler sets the target's
    // form after the right side).
    mutable Integer NestCap = 0, StackCap = 0;
    mutable bool RoomSealed = false;
    [[gnu::always_inline]] inline bool Roomy(const TFn& F) const {
      if (!RoomSealed) [[unlikely]]
        SealRoom();
      return F.FNesting <= NestCap && F.FValueTop < StackCap;
    }
    [[gnu::noinline]] void SealRoom() const {
      const bool Exact = Room && !MemberTarget && !IndexCalls;
      NestCap = KxMaxNesting - (Exact ? Room->NestNeed : Cost);
      StackCap = Exact ? KxStackSize - Room->StackNeed : KxStackSize - 1 - Cost;
      RoomSealed = true;
    }
    Integer Slot = 0;
    Word ArrayType = 0, RecordType = 0;
    String Target;
    // A procedure-call statement f(...): no target, the call's value is
    // the last value.
    bool Statement = false;
    // o.f := e: the member Target of the object the local at ObjSlot holds
    // (or the name ObjName means, see TFn::ObjectAhead), read before e.
    bool MemberTarget = false;
    Integer ObjSlot = -1;
    String ObjName;
    // What stored Target for the class of the object met last (see
    // KnownStore), for o.f := e.
    mutable TKxSetterSite StoreSite;
    // o.f.g := e: the chain o.f whose value owns the member Target, read
    // before e; TargetTok is the member's name.
    PExpr TargetBase;
    Integer TargetTok = 0;
    // o.f[i] := e: the indexes (without calls) and the lone names among
    // them, read after o and before e.
    static constexpr size_t MaxTargetIndexes = 4;
    std::vector<PExpr> TargetIndex;
    std::vector<String> TargetIndexNames;
    // o.f(i) := e: the same indexes in brackets of a call, handed to the
    // store as arguments, not as an index.
    bool TargetParens = false;
    // a[f(i)] := e (DefaultTarget): indexes with calls, made in order
    // with the statement's other calls before e, as the designator reader
    // reads them; nothing is checked of the element before the store.
    bool IndexCalls = false;
    // o[i] := e (MemberTarget, with the indexes above): the element of what
    // the name Target means once e is worked out, stored by the name as the
    // statement interpreter stores it (see StoreMember).
    bool DefaultTarget = false;
    // r.f := e and a[i].p.f := e (MemberTarget): the record holding the
    // field Target, found as TFieldAssign finds it (FieldIndex for an
    // element, without calls) and read before e as the evaluator reads the
    // designator; the value keeps it alive until the store.
    bool FieldTarget = false;
    TFieldRef FieldAt;
    TX FieldIndex, FieldIndex2;  // FieldIndex2: a[i, j].f's second index
    bool FieldOwner(TFn& F, TRun& R, Variant& Owner) const;
    // Where FieldOwner found no record because an index lies outside its
    // array, the designator reader's error; returns for anything else.
    [[gnu::cold, gnu::noinline]] void FieldOutside(TFn& F, TRun& R) const;
    const Variant* AskedRecord(TRun& R) const;
    PExpr Root;
    // The evaluator ends this right-hand side only on a value.
    bool NotEmpty = false;
    std::vector<const TCall*> Calls;  // in the order they run
    std::vector<const TLocal*> Locals;
    // Some call is a member's, o.f(...).
    bool Members = false;
    // Unit-level names stand in the statement: a routine called may change
    // or take away the variables they mean, so after a call they are bound
    // again before they are read, and are read where the statement
    // interpreter reads them. UnitTarget: the target itself is one.
    // OrderedCalls: some call is InOrder.
    bool InOrder = false, UnitTarget = false, OrderedCalls = false;
    // t[i] := e: the index, a tree without calls, read before them.
    TX Index;
    // The index's name when it is a lone name, as the designator reader
    // records it.
    String IndexName;
    // The index of t[i] when reading the designator t[i] would succeed:
    // t a local string holding character i or a local one-dimensional array
    // holding element i. Otherwise the statement is read token by token,
    // nothing having run yet.
    bool ElementAt(TFn& F, TRun& R, Integer& At) const {
      TKxInterpreterVar* V = R.Slots[Slot];
      if (!V || TAssign::QuickSmall(F, R, Index, At) != skInt) return false;
      if (TKxInterpreterArrayRec* A = ArrayRec(V->Value, ArrayType))
        return A->DimCount == 1 && At >= A->LowBounds[0] && At <= A->HighBounds[0];
      const TVarData& D = V->Value.Data();
      if (D.VType != varString) return false;
      auto* Block = static_cast<vcl::detail::TVarStrBlock*>(D.VString);
      return Block && At >= 1 && size_t(At) <= Block->Text.size();
    }

    // s[At] := X for a string local s and a string X, as TAssign::StoreChar
    // stores it; false, with nothing done, for anything else.
    bool StoreCharHere(TFn& F, TRun& R, Integer At, Variant& X) const {
      TKxInterpreterVar* V = R.Slots[Slot];
      if (!V || V->Value.Data().VType != varString || X.Data().VType != varString) return false;
      const Word Base = V->VTyp & varTypeMask;
      if (Base != 0 && Base != varVariant && Base != varString) return false;
      const String& Text = TextOf(X);
      if (!TAssign::PutChar(V, At, Text.empty() ? '\0' : Text[0])) return false;
      F.FValue = std::move(X);
      return true;
    }

    // Where ElementAt refuses an index outside a one-dimensional array or
    // a string that the tree reads as an Integer: that index, the
    // designator being read without a check (the store refuses it once the
    // right side ran, see StoreElement); false for anything else.
    [[gnu::cold, gnu::noinline]] bool OutsideAt(TFn& F, TRun& R, Integer& At) const;
    void StoreElement(TFn& F, TRun& R, Integer At, Variant& X) const;
    // Where both refuse an index the tree gives as another value (an Int64
    // past the Integer range, a Double): that value, stored by the name
    // (see StoreElement), which converts it as the statement interpreter
    // converts it; false for anything else.
    [[gnu::cold, gnu::noinline]] bool WideAt(TFn& F, TRun& R, Variant& At) const;
    [[gnu::cold, gnu::noinline]] void StoreElement(TFn& F, TRun& R, const Variant& At, Variant& X) const;
    // t[At] := X for an array t (a local or unit-level one, still holding
    // element At) that takes X as it stands, and r.f := X for the record
    // Owner read for a field target whose field takes X so: stored in
    // place, as the statement interpreter would store them; false, with
    // nothing done, for anything else.
    bool StoreElementHere(TFn& F, TRun& R, Integer At, Variant& X) const;
    bool StoreFieldHere(TFn& F, const Variant& Owner, Variant& X) const;
    Integer Cost = 0;
    mutable Integer Bails = 0;

    struct TTarget {
      TKxInterpreterFunctionDesc* D = nullptr;
      TKxInterpreterMethod* M = nullptr;
      TKxInterpreterAdapter* MA = nullptr;
      // Neither: a script routine the host's name event is asked about
      // first, so the call asks for its name as the evaluator does (see
      // Answer and CallAfterArgs).
      bool Asked = false;
    };
    // N items kept in place, as most statements need no more; a statement
    // with more calls or values has them all on the heap (Fit, once, when
    // its state is made), so the common case indexes its own array.
    template <class T, size_t N>
    struct TInline {
      std::array<T, N> Own;
      std::vector<T> Wide;
      void Fit(size_t Count) {
        if (Count > N) Wide.resize(Count);
      }
      T* data() { return Wide.empty() ? Own.data() : Wide.data(); }
      const T* data() const { return Wide.empty() ? Own.data() : Wide.data(); }
      T& operator[](size_t I) { return data()[I]; }
      const T& operator[](size_t I) const { return data()[I]; }
    };
    struct TPrepared {
      TKxInterpreterUnit* U = nullptr;
      TKxInterpreterAdapter* A = nullptr;
      TKxInterpreterAdapter* S = nullptr;
      TInline<TTarget, MaxCalls> Targets;
      // The targets the calls resolved to: Targets, or those found last
      // time while they stand (see Prepare).
      const TTarget* Found = nullptr;
      TInline<Variant, MaxPureArgs> Values;  // the pure arguments
      // Values that are the very data of a local or a literal, not a copy
      // of their own (see Prepare): one bit per value. Only the first
      // call's arguments are borrowed, fewer than KxMaxArgs.
      uint64_t Borrowed = 0;
      // Some argument without calls could not be worked out ahead (the tree
      // refused it: an error on its way, a value it does not compute), or a
      // member call's name means no object now: the statement runs with
      // every argument and such designator read where it stands, the
      // evaluator's way, in order (see TRunState::Reading).
      bool ReadAll = false;
      // The member target's chain is read whole too (see ExecWhole).
      bool Whole = false;
      TPrepared* NextSpare = nullptr;
      TPrepared() = default;
      TPrepared(size_t Calls, Integer ValueCount) {
        Targets.Fit(Calls);
        Values.Fit(size_t(ValueCount));
      }
    };
    static_assert(KxMaxArgs <= 64, "a borrowed value's bit");

    // s := s + x ... : the concatenation whose left operand is the target
    // itself, when everything after it up to the assignment only appends
    // string literals, so nothing can fail, call out or look at the target
    // before the result is stored. There the target lets go of its text,
    // and the text, no longer shared, is appended to in place instead of
    // being copied into a new string on every pass of a loop.
    const TBinary* AppendAt = nullptr;
    void FindAppend();
    void ReleaseTarget(TFn& F, TRun& R, const Variant& L, const Variant& Rv) const;

    // Prepared states are kept for reuse: clearing a fresh one on every run
    // costs more than the statement's own work. One is taken per running
    // statement (a call may run the same statement again), and its
    // argument values are dropped when it is given back, as they were when
    // it went out of scope.
    Integer ValueCount = 0;
    // The arguments without calls, in the order of their values, and
    // whether each is a local or literal argument of the first call.
    std::vector<const TExpr*> PureArgs;
    std::vector<char> Borrowable;
    // Whether each has unit-level names and is read after a call has run:
    // its value is worked out then again (see ReadArgsInOrder).
    std::vector<char> Late;
    mutable TPrepared* Spare = nullptr;
    mutable Integer SpareCount = 0;
    ~TCallAssign() override {
      while (Spare) delete std::exchange(Spare, Spare->NextSpare);
    }
    struct TPreparedLease {
      const TCallAssign& CA;
      TPrepared* P;
      explicit TPreparedLease(const TCallAssign& ACA) : CA(ACA) {
        if (CA.Spare) {
          P = CA.Spare;
          CA.Spare = P->NextSpare;
          --CA.SpareCount;
        } else {
          P = new TPrepared(CA.Calls.size(), CA.ValueCount);
        }
        P->ReadAll = P->Whole = false;
      }
      // The prepared state for a run with F's adapters and no unit or
      // targets resolved before (a twin or a statement's own run).
      TPrepared& ForFrame(const TFn& F) {
        P->A = F.FAdapter;
        P->S = F.FSharedAdapter;
        P->U = nullptr;
        P->Found = P->Targets.data();
        return *P;
      }
      // Numbers handed on to a call stay behind in their slot (moving a
      // plain value copies it); they hold nothing to free and the next
      // statement overwrites them, so only other values are cleared, and
      // borrowed ones are just forgotten.
      ~TPreparedLease() {
        const uint64_t Borrowed = P->Borrowed;
        Word Types = 0;
        // Values past ValueCount are never written: they stand empty.
        if (CA.ValueCount <= 4)
          for (size_t I = 0; I < 4; ++I) Types |= P->Values[I].Data().VType;
        else
          for (Integer I = 0; I < CA.ValueCount; ++I) Types |= P->Values[size_t(I)].Data().VType;
        if (Borrowed || Types > varDate)
          for (Integer I = 0; I < CA.ValueCount; ++I) {
            Variant& V = P->Values[size_t(I)];
            if (I < 64 && (Borrowed & (uint64_t(1) << I))) V.Data() = TVarData();
            else if (!PlainScalar(V.Data().VType)) VarClear(V);
          }
        P->Borrowed = 0;
        // As many as the statement's deepest recursion in a while.
        if (CA.SpareCount >= 64) {
          delete P;
          return;
        }
        P->NextSpare = CA.Spare;
        CA.Spare = P;
        ++CA.SpareCount;
      }
    };

    // Whether an answer was found with the adapters, registrations and
    // unit that stand now; and recording those with it.
    static bool AnsweredUnder(const TCall::TAnswer& W, const TFn& F, const TPrepared& P,
                              uint64_t Epoch, uint64_t VarsA, uint64_t VarsS) {
      return W.A == P.A && W.S == P.S && W.Epoch == Epoch && W.VarsA == VarsA &&
             W.VarsS == VarsS && W.Unit == F.FCurUnitSerial;
    }
    static void AnswerUnder(TCall::TAnswer& W, const TFn& F, const TPrepared& P, uint64_t Epoch,
                            uint64_t VarsA, uint64_t VarsS) {
      W.A = P.A;
      W.S = P.S;
      W.Epoch = Epoch;
      W.VarsA = VarsA;
      W.VarsS = VarsS;
      W.Unit = F.FCurUnitSerial;
    }

    static TTarget Resolve(TFn& F, const TPrepared& P, const TCall& C);

    static TTarget Answer(TFn& F, const TPrepared& P, const TCall& C);

    // Whether call C, without a target, is asked of the interpreter by name
    // (see CallAfterArgs), as the evaluator asks it: for a name the
    // interpreter answers ahead, and without an argument the evaluator
    // would record as a place for a var parameter (lone names go back
    // to their names).
    static bool AskedByName(TFn& F, const TCall& C) {
      // A class's name given one argument in brackets is a cast
      // (TEdit(Sender)): the name is asked for with it, as the evaluator
      // asks it, which gives the object.
      if (C.Args.size() == 1 && C.AfterTok > C.IdentTok + 1 && !C.IsMember && F.FAdapter &&
          F.FSharedAdapter &&
          (F.FAdapter->PlainClass(C.Key) || F.FSharedAdapter->PlainClass(C.Key)))
        return true;
      // So is a name without brackets beside other operands that no
      // routine answers now (a host's value, a constant of another unit).
      const bool Bare = !C.Statement && C.AfterTok == C.IdentTok + 1 && C.Args.empty();
      if (!Bare && (!F.AheadMode() || !F.NameAhead(C.Name, false))) return false;
      return NoPlacesGiven(C);
    }
    // Whether no argument of C is one the evaluator would record as a place
    // for a var parameter (lone names go back to their names).
    static bool NoPlacesGiven(const TCall& C) {
      for (size_t I = 0; I < C.Args.size(); ++I) {
        const TExpr::TKind K = C.Args[I]->Kind;
        if (C.Names[I].empty() && K != TExpr::ekLit && K != TExpr::ekBinary &&
            K != TExpr::ekCall && K != TExpr::ekNotEmpty && K != TExpr::ekBuiltin)
          return false;
      }
      return true;
    }
    // Whether each argument of C that the evaluator records as a place has
    // its place marked when the call is made (see PlaceFor).
    [[gnu::cold, gnu::noinline]] static bool PlacesMarked(const TCall& C);

    // Whether argument I of C, given for a var parameter, is an element or
    // a field whose place is marked when the call is made (see MarkPlaces),
    // as the evaluator marks it while reading the argument: so in a plain
    // call without calls in that argument or the ones after it, nothing
    // running between (calls in the arguments before it have run by then
    // either way). The bit, once set, stays (marking a place for a value
    // parameter does nothing).
    static bool PlaceFor(const TCall& C, size_t I) {
      if (I >= 32) return false;
      // (A member read so is no place the call finds: see VarArgsPlaced.)
      if ((C.Places | C.ReadPlaces) & (1u << I)) return !MemberArg(C, I);
      if (C.IsMember) return false;
      const TExpr* E = C.Args[I].get();
      const bool Designator =
          dynamic_cast<const TElem*>(E) || dynamic_cast<const TElem2*>(E) || dynamic_cast<const TField*>(E);
      // An element or field whose index calls, and an element of an
      // element, is read whole by the evaluator, in order with the other
      // arguments: its place is marked by that reading (see ReadPlace).
      if (!C.ArgPure[I]) {
        if (!C.InOrder || !(Designator || dynamic_cast<const TElemOfElem*>(E))) return false;
        C.ReadPlaces |= 1u << I;
        return true;
      }
      // Places may come before arguments that call, a host's routine's or
      // a script routine's: they are taken in order then (see MarkEarly).
      for (size_t J = I; J < C.ArgPure.size(); ++J)
        if (!C.ArgPure[J] && !C.EarlyPlaces) return false;
      if (!Designator) return false;
      C.Places |= 1u << I;
      return true;
    }

    // Whether argument I of C is a member (o.f, v.f, a host's property).
    static bool MemberArg(const TCall& C, size_t I) {
      const TExpr& E = Looked(*C.Args[I]);
      return E.Kind == TExpr::ekCall && static_cast<const TCall&>(E).Member();
    }
    // Whether each var parameter of D gets back what the evaluator gives
    // it, whatever answers C's name when the call runs: a lone name goes
    // back to its name, an element or field to its place (see PlaceFor),
    // and anything else, being no variable, is refused with the evaluator's
    // error. False for a designator whose place only the evaluator finds.
    // (D: a script routine's description, or a routine an adapter gives.)
    template <class TDesc>
    static bool VarArgsPlaced(const TCall& C, const TDesc& D) {
      for (size_t I = 0; I < C.Args.size() && I < size_t(D.ParamCount) && I < size_t(KxMaxArgs); ++I) {
        if (!(D.ParamTypes[I] & varByRef) || !C.Names[I].empty() || PlaceFor(C, I)) continue;
        const TExpr& E = Looked(*C.Args[I]);
        switch (E.Kind) {
          case TExpr::ekLit:
          case TExpr::ekLocal:
          case TExpr::ekBinary:
          case TExpr::ekBuiltin:
          case TExpr::ekArray:
            continue;
          case TExpr::ekCall:
            // A member (a field of a record a Variant holds, a host's
            // property) is read whole by the evaluator, which finds
            // whether it is a place, and the name is asked for with the
            // arguments: a var parameter given no variable is refused
            // there (see ReadPlace, CallAfterArgs).
            if (!MemberArg(C, I)) continue;
            if (I >= 32) return false;
            C.ReadPlaces |= 1u << I;
            continue;
          default:
            if (dynamic_cast<const TUnary*>(&E)) continue;
            return false;
        }
      }
      return true;
    }

    // An argument without calls; Integers and Booleans without Variant arithmetic.
    [[gnu::always_inline]] static inline bool PureValue(TRun& R, const TExpr& E, Variant& Out) {
      Integer V;
      const TSmall K = SmallOf(E, R, V);
      if (K == skOther) return E.Eval(R, Out);
      Put(Out, K, V);
      return true;
    }

    // Whether both adapters are of the library's own class. Comparing types
    // across libraries compares their names, so the answer is kept while
    // the same adapters stand and no registry list has changed (freeing an
    // adapter frees its lists).
    struct TPlainCheck {
      const void *A = nullptr, *S = nullptr;
      uint64_t Epoch = 0;
    };
    mutable TPlainCheck Plain;
    // Under adapters of another class: every call without a target, so
    // that its name is asked for where the evaluator asks it (see
    // CallAfterArgs), when each argument is given back as the evaluator's
    // call gives it (a lone name to its name; a value that is no variable
    // refused as the evaluator refuses it). An element or a field, whose
    // place only the evaluator's reading marks, and a member, asked of its
    // object, leave the statement to the token reader.
    [[gnu::cold, gnu::noinline]] bool AskEveryName(TPrepared& P) const {
      Resolved.Valid = false;
      if (Members || TargetBase) return false;
      for (const TCall* C : Calls) {
        if (C->IsMember) return false;
        for (size_t I = 0; I < C->Args.size(); ++I) {
          const TExpr::TKind K = C->Args[I]->Kind;
          if (C->Names[I].empty() && K != TExpr::ekLit && K != TExpr::ekBinary &&
              K != TExpr::ekCall && K != TExpr::ekNotEmpty && K != TExpr::ekBuiltin)
            return false;
        }
        P.Targets[size_t(C->Index)] = TTarget{};
      }
      return true;
    }
    bool PlainAdapters(const TPrepared& P) const {
      const uint64_t Epoch = KxInterpreterLookupEpoch();
      if (Plain.A == P.A && Plain.S == P.S && Plain.Epoch == Epoch) return true;
      if (!KxAdapterAnswersAsOwn(*P.A) || !KxAdapterAnswersAsOwn(*P.S))
        return false;
      Plain = TPlainCheck{P.A, P.S, Epoch};
      return true;
    }

    // The targets every call of the statement resolved to last time, and
    // what each answer rested on then (as Resolve and PlainAdapters key
    // theirs): while all of it stands, each would give the same answer.
    struct TResolved {
      bool Valid = false;
      TCall::TAnswer Under;
      TInline<TTarget, MaxCalls> Targets;
      // The interpreter that found them (its FSerial), and its stream uses
      // when they were last found to stand: while only compiled code has
      // run since, nothing they rest on but the lookup epoch can have
      // changed (see FStreamUses).
      uint64_t QuietSerial = 0, QuietUses = 0;
    };
    mutable TResolved Resolved;
    // A name event set since (by host code the script called) asks for
    // the names of script routines first: they are looked up again.
    [[gnu::always_inline]] inline bool ResolvedQuiet(const TFn& F) const {
      return Resolved.QuietUses == F.FStreamUses && Resolved.QuietSerial == F.FSerial &&
             Resolved.Valid && Resolved.Under.Epoch == KxInterpreterLookupEpoch() && !F.FOnGetValue;
    }
    bool ResolvedStandsNow(const TFn& F, const TPrepared& P) const {
      // Names answered ahead depend on more than the answers rest on.
      if (!(Resolved.Valid && Resolved.QuietSerial == F.FSerial && !F.FOnGetValue && F.FAheadMode <= 0 &&
            AnsweredUnder(Resolved.Under, F, P, KxInterpreterLookupEpoch(),
                          P.A->SrcVars()->Changes(), P.S->SrcVars()->Changes())))
        return false;
      Resolved.QuietUses = F.FStreamUses;
      return true;
    }
    void KeepResolved(const TFn& F, const TPrepared& P, uint64_t Epoch, uint64_t VarsA,
                      uint64_t VarsS) const;

    // Value I of the arguments without calls, into P.Values; false when it
    // cannot be read so.
    [[gnu::always_inline]] inline bool PrepareValue(TRun& R, TPrepared& P, Integer I) const {
      const TExpr& E = *PureArgs[size_t(I)];
      Variant& Out = P.Values[size_t(I)];
      if (!Borrowable[size_t(I)]) return PureValue(R, E, Out) || RecordArg(R, E, Out);
      // An argument of the first call that is a local or a literal is
      // read in place: nothing runs between here and that call, so it
      // still holds the same value then. The call takes a copy of its
      // own where it keeps the value (see OwnValues).
      const Variant* Src;
      if (E.Kind == TExpr::ekLit) {
        Src = &static_cast<const TLit&>(E).Value;
      } else {
        const auto& L = static_cast<const TLocal&>(E);
        TKxInterpreterVar* V = R.Slots[L.Slot];
        if (!V) return false;
        if (V->Value.Data().VType == L.RecordType) [[unlikely]]
          return RecordArg(R, E, Out);
        Src = &V->Value;
      }
      // Only the first 64 values can be marked borrowed; later ones are copied.
      if (PlainScalar(Src->Data().VType) || I >= 64) {
        Out = *Src;
      } else {
        Out.Data() = Src->Data();
        P.Borrowed |= uint64_t(1) << I;
      }
      return true;
    }
    // A local holding a record, as an argument: the value reading its name
    // gives (a copy, as any argument's value is), when the record has its
    // type already; one that needs it found is read the evaluator's way.
    [[gnu::cold, gnu::noinline]] static bool RecordArg(TRun& R, const TExpr& E, Variant& Out) {
      if (E.Kind != TExpr::ekLocal) return false;
      const auto& L = static_cast<const TLocal&>(E);
      const TKxInterpreterVar* V = R.Slots[L.Slot];
      if (!V || V->Value.Data().VType != L.RecordType) return false;
      const auto* H = static_cast<const TKxInterpreterRecHolder*>(V->Value.Data().VPointer);
      if (H && !H->RecordDesc) return false;
      KxInterpreterVarCopy(Out, V->Value);
      return true;
    }
    // The values of a statement with InOrder calls: those read after an
    // earlier call are worked out only then (see ReadArgsInOrder); read now
    // they could fail where the call would have made them good.
    [[gnu::noinline]] bool OrderedValues(TRun& R, TPrepared& P) const {
      for (Integer I = 0; I < ValueCount; ++I)
        if (!Late[size_t(I)] && !PrepareValue(R, P, I)) return false;
      return true;
    }

    // A unit-level target whose variable the host took away: a plain one
    // takes the value by the name once the right side ran (see StoreRead),
    // an element or character one is read whole (see Exec), as the
    // statement interpreter reads and stores them.
    bool GoneUnitTarget() const { return UnitTarget && !MemberTarget && !Statement; }
    // A plain local target whose name the interpreter answers ahead (a
    // form's component of that name): its slot stands empty (see
    // ApplyAhead), and the value is stored by the name as well.
    bool AheadTarget(const TRun& R) const {
      return R.Ahead && Slot < R.B->VarCount && !Index.Fast && !MemberTarget && !Statement;
    }
    [[gnu::always_inline]] inline bool Prepare(TFn& F, TRun& R, TPrepared& P) const {
      if (Bails >= MaxBails) return false;
      if (!Roomy(F)) return false;
      P.A = F.FAdapter;
      P.S = F.FSharedAdapter;
      // Found standing with the same adapters and unit interpreter, none of
      // them null, in this stretch of compiled code: they are still so.
      const bool Quiet = ResolvedQuiet(F);
      if (Quiet) {
        P.U = F.FAsUnit;
        if (Slot >= 0 && !R.Slots[Slot] && !GoneUnitTarget() && !AheadTarget(R)) return false;
      } else {
        // The interpreter as a unit; an object's class does not change.
        if (!F.FAsUnitKnown) {
          F.FAsUnit = dynamic_cast<TKxInterpreterUnit*>(&F);
          F.FAsUnitKnown = true;
        }
        // (Without one, as in a function run alone, only host routines
        // and names asked for are called here.)
        P.U = F.FAsUnit;
        if (!P.A || !P.S || (Slot >= 0 && !R.Slots[Slot] && !GoneUnitTarget() && !AheadTarget(R))) return false;
      }
      for (const TLocal* L : Locals) {
        TKxInterpreterVar* V = R.Slots[L->Slot];
        // A unit-level name that means no variable now (the host took it
        // away, or made it a constant) is read where it stands, as the
        // evaluator reads it (see ValueHere).
        if (V ? V->Value.Data().VType == L->RecordType : L->Slot < R.B->VarCount) return false;
      }
      P.ReadAll = P.Whole = false;
      if (Members && !ObjectsReady(F, R)) [[unlikely]] {
        // A chained target reads its chain as a designator to store into:
        // the evaluator reads it whole, as the statement interpreter does
        // (see ExecWhole), and raises where that reading raises.
        P.Whole = TargetBase != nullptr;
        P.ReadAll = true;
      }
      try {
        if (Quiet || ResolvedStandsNow(F, P)) {
          // The adapters were found plain with the targets, and still stand
          // (or nothing but compiled code ran since they were found so).
          // The kept targets are replaced only when something they rest on
          // changed, which the calls see (stream uses or the lookup epoch
          // moved on, see Answered) before they would look at them again.
          P.Found = Resolved.Targets.data();
        } else {
          P.Found = P.Targets.data();
          // Adapters of other classes may answer names their own way: each
          // name is asked of them where the evaluator asks it.
          if (!PlainAdapters(P)) [[unlikely]] {
            if (!P.U || !AskEveryName(P)) return false;
          } else {
            const uint64_t Epoch = KxInterpreterLookupEpoch();
            const uint64_t VarsA = P.A->SrcVars()->Changes(), VarsS = P.S->SrcVars()->Changes();
            for (const TCall* C : Calls) {
              TTarget T = Resolve(F, P, *C);
              if (!T.D && !T.M && !T.Asked && !C->IsMember && !AskedByName(F, *C)) return false;
              if (T.D && !P.U) return false;
              P.Targets[size_t(C->Index)] = T;
            }
            KeepResolved(F, P, Epoch, VarsA, VarsS);
          }
        }
      } catch (...) {
        return false;
      }
      if (P.ReadAll) [[unlikely]]
        return true;  // nothing is worked out ahead
      // A value the tree refuses or fails on (a division by zero) is read
      // where it stands instead, and fails there as the evaluator fails.
      try {
        if (OrderedCalls) [[unlikely]] {
          if (!OrderedValues(R, P)) P.ReadAll = true;
        } else {
          for (Integer I = 0; I < ValueCount; ++I)
            if (!PrepareValue(R, P, I)) [[unlikely]] {
              P.ReadAll = true;
              break;
            }
        }
      } catch (...) {
        P.ReadAll = true;
      }
      return true;
    }

    struct TRunState {
      TRunState(const TPrepared& AP, const TCallAssign& ACA) : P(AP), CA(ACA), Reading(AP.ReadAll) {}
      const TPrepared& P;
      const TCallAssign& CA;
      Integer CallsDone = 0;
      // Of those, the calls that ran as trees that only compute: no host
      // code, no hook, no event, nothing reading the stream.
      Integer PureDone = 0;
      // A var argument was written back: values worked out before may be
      // stale, so arguments and names are read the evaluator's way.
      bool Reading = false;
      // The first link of a chain read the whole chain the evaluator's way:
      // the links after it pass its value on (see ChainCall).
      bool ChainRead = false;
      // The stream uses when the checks were made: while no code reading
      // the stream has run since (no host code either), nothing can answer
      // the names differently, unless another interpreter registered names.
      uint64_t Uses = 0, Epoch = 0;
      // A target looked up again (see Answered).
      TTarget Fresh;
      // Places taken early for calls whose arguments are still being read
      // (see MarkEarly): the call, the arguments taken (a bit each), and
      // the places as the evaluator records them.
      struct TEarly {
        const TCall* C;
        uint32_t Which;
        std::vector<TKxInterpreterArgs::TVarPlace> Places;
      };
      std::vector<TEarly> Early;
    };
    // The right side's value into X, with the reader's error where it
    // gives no value and one is needed.
    [[gnu::always_inline]] void RightSide(TFn& F, TRun& R, TRunState& S, Variant& X) const {
      S.Uses = F.FStreamUses;
      S.Epoch = KxInterpreterLookupEpoch();
      ValueHere(F, R, *Root, S, X);
      if (NotEmpty && X.Data().VType == varEmpty) {
        Sync(F, R, End);
        F.ErrorExpected(RsEInterpreter301);
      }
    }

    // Whether nothing read the stream since the statement began: the calls
    // made so far ran as compiled code only (trees that only compute, or
    // bodies run the light way, which use the stream for whatever reaches
    // outside them: host code, hooks, events), so no host code can have
    // run, and the unit-level slots and the built-ins' names stand as the
    // statement found them.
    [[gnu::always_inline]] static inline bool OnlyComputed(const TFn& F, const TRunState& S) {
      return F.FStreamUses == S.Uses;
    }

    // What answers C's name now: the target found by the checks while
    // nothing can have changed since, else looked up again (kept in S).
    [[gnu::always_inline]] static inline const TTarget& Answered(TFn& F, const TCall& C,
                                                                 TRunState& S) {
      // (A name event a host routine set since asks first.)
      if (S.CallsDone == 0 ||
          (F.FStreamUses == S.Uses && KxInterpreterLookupEpoch() == S.Epoch && !F.FOnGetValue))
        return S.P.Found[size_t(C.Index)];
      S.Fresh = Resolve(F, S.P, C);
      return S.Fresh;
    }

    static void Apply(TFn& F, TRun& R, const TBinary& E, const Variant& L, const Variant& Rv,
                      Variant& Out);

    // The evaluator's depth and value-stack entries around a step of call C.
    struct TAtCall {
      TFn& F;
      TStackPtr Top;
      Integer Depth;
      TAtCall(TFn& AF, const TCall& C) : F(AF), Top(AF.FValueTop), Depth(C.EvalDepth) {
        F.FValueTop += C.StackDepth;
        F.FNesting += C.EvalDepth;
      }
      ~TAtCall() {
        F.FValueTop = Top;
        F.FNesting -= Depth;
      }
    };

    // An argument block for a step, taken from the pool and given back,
    // with the interpreter's current block put back, however the step ends.
    struct TArgsBlock {
      TFn& F;
      TKxInterpreterArgs* Saved;
      TKxInterpreterArgs* Args;
      explicit TArgsBlock(TFn& AF) : F(AF), Saved(AF.FCurrArgs), Args(AF.AcquireArgs()) {}
      ~TArgsBlock() {
        F.FCurrArgs = Saved;
        F.ReleaseArgs(Args);
      }
    };

    static void TokenArg(TFn& F, TRun& R, const TCall& C, Integer First, Variant& Out);

    // The run-time library's own string routines (see the units'
    // DirectStringCall), called by the plain adapters with values needing
    // no conversion: the result is worked out in place. Nothing outside
    // sees such a call (no host code runs, the adapters' action check does
    // nothing), so the stream is left where it is; whatever reads it next
    // places it first.
    static bool DirectHostCall(TFn& F, const TRun& R, const TTarget& T, const Variant* Vals,
                               Integer Count, Variant& Out) {
      if (!T.M->Func || T.M->ParamCount != Count || F.FOnGetValue || R.Hooked) return false;
      return KxInterpreter_System::DirectStringCall(T.M->Func, Vals, Count, Out) ||
             KxInterpreter_SysUtils::DirectStringCall(T.M->Func, Vals, Count, Out);
    }

    // The values of C's pure arguments that are borrowed get copies of
    // their own, for a call that keeps them.
    [[gnu::always_inline]] static inline void OwnValues(const TCall& C, const TRunState& S) {
      if (!S.P.Borrowed) return;
      OwnBorrowed(C, const_cast<TPrepared&>(S.P));
    }
    static void OwnBorrowed(const TCall& C, TPrepared& P);
    [[gnu::always_inline]] static inline void Call(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                                   Variant& Out) {
      const Integer Count = Integer(C.Args.size());
      // Arguments worked out before the first call need no block: with
      // nothing to run before the call, what answers the name is known now.
      if (!S.Reading && Count <= MaxFastParams && C.AllPure) {
        const TTarget& T = Answered(F, C, S);
        // Each pure value serves this call alone.
        Variant* Vals = const_cast<Variant*>(S.P.Values.data()) + C.ValueBase;
        if (T.M && !T.D && DirectHostCall(F, R, T, Vals, Count, Out)) {
          ++S.CallsDone;
          return;
        }
        OwnValues(C, S);
        // Without code reading the stream since the statement began, the
        // hook is as the statement found it.
        const uint32_t PureBefore = C.PureRuns;
        if (T.D && FastCall(F, R, C, T.D, Vals, Count, Out,
                            F.FStreamUses == S.Uses ? R.Hooked : F.StatementsWatched())) {
          ++S.CallsDone;
          if (C.PureRuns != PureBefore) ++S.PureDone;
          // Values worked out before may be stale, as after any var argument.
          if (C.Callee.Refs) S.Reading = true;
          return;
        }
      }
      CallWithBlock(F, R, C, S, Out);
    }
    // Whether the locals (or names) of the member calls mean objects now.
    [[gnu::noinline]] bool ObjectsReady(TFn& F, const TRun& R) const {
      for (const TCall* C : Calls)
        if (C->IsMember && !C->Base && !(C->ClassName.empty() ? ObjectIn(F, R, *C) != nullptr
                                                              : ClassIn(F, R, *C) != nullptr))
          return false;
      return true;
    }
    [[gnu::noinline]] static TClass ClassIn(TFn& F, const TRun& R, const TCall& C);
    // The object the local of member call C holds, when it holds one the
    // evaluator would call a member of, or the object its name means now;
    // null otherwise.
    static TObject* ObjectIn(TFn& F, const TRun& R, const TCall& C) {
      if (C.ObjSlot < 0) return NamedNow(F, R, C.ObjName);
      const TKxInterpreterVar* V = R.Slots[C.ObjSlot];
      if (!V || V->Value.Data().VType != varObject()) return nullptr;
      void* O = V->Value.Data().VPointer;
      return KxIsClassAsObject(O) ? nullptr : static_cast<TObject*>(O);
    }
    static TObject* ObjectOf(TFn& F, TRun& R, const TCall& C);

    static void CallWithBlock(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out);
    static void CallWithValues(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant* Vals,
                               Variant& Out);
    // The arguments of C into Vals, in order, as the evaluator reads them.
    [[gnu::always_inline]] static inline void ReadArgs(TFn& F, TRun& R, const TCall& C,
                                                       TRunState& S, Variant* Vals) {
      if (C.InOrder) [[unlikely]]
        return ReadArgsInOrder(F, R, C, S, Vals);
      OwnValues(C, S);
      Integer Pure = 0;
      for (size_t I = 0; I < C.Args.size(); ++I) {
        Variant& V = Vals[I];
        // A call as the argument, the common case, without a level more.
        if (!C.ArgPure[I]) {
          const TExpr& A = *C.Args[I];
          if (C.ReadPlaces && I < 32 && (C.ReadPlaces & (1u << I))) [[unlikely]]
            ReadPlace(F, R, C, S, I, V);
          else if (A.Kind == TExpr::ekCall) Call(F, R, static_cast<const TCall&>(A), S, V);
          else Value(F, R, A, S, V);
        }
        else if (S.Reading) TokenArg(F, R, C, C.ArgFirst[I], V);
        else V = std::move(S.P.Values[size_t(C.ValueBase + Pure)]);  // each is read once
        if (C.ArgPure[I]) ++Pure;
      }
    }
    [[gnu::noinline]] static void ReadArgsInOrder(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                                  Variant* Vals);
    static void MemberCall(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out);
    [[gnu::noinline]] static void ReadMemberArgs(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                                 Variant* Values, TObject* Obj);
    // The designator C begins, o.f(...) or a whole chain o.f.g(...), the
    // evaluator's way; what it ran may have changed any local.
    [[gnu::noinline]] static void WholeDesignator(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                                  Variant& Out) {
      const TCall& Top = C.ChainTop ? *C.ChainTop : C;
      TAtCall At(F, Top);
      ReadOperand(F, R, C.DefaultIndex ? C.IdentTok : C.IdentTok - 2, Out,
                  !Top.InArgs && !Top.Statement && !Top.InCondition);
      ++S.CallsDone;
      S.Reading = true;
      if (C.ChainTop) S.ChainRead = true;
    }
    [[gnu::noinline]] static void ChainCall(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                            Variant& Out);
    [[gnu::noinline]] static void IndexedMember(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                                TObject* Obj, Variant& Out);
    [[gnu::noinline]] static void DefaultElement(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                                 Variant& Out);
    [[gnu::noinline]] static void ClassCall(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                            Variant& Out);
    // Whether members at the site W may be answered from what it kept:
    // interpreters of other classes may answer members before the adapters.
    static bool PlainOwner(TFn& F, TKxMemberSite& W) {
      if (W.Owner != F.FSerial) {
        W.Owner = F.FSerial;
        W.OwnerPlain = OwnUnitLookups(F);
      }
      return W.OwnerPlain;
    }
    // The store of F.FValue into the member Name of Obj (no index) in the
    // argument block A, by the setter entry W found for Obj's class, as
    // SetValue makes it; false, with nothing done, when W knows no entry
    // (or the interpreter's class may answer members before the adapters).
    static bool KnownStore(TFn& F, TKxSetterSite& W, TObject* Obj, const String& Name,
                           TKxInterpreterArgs& A);
    static void CallGetter(TFn& F, const TCall& C, TKxInterpreterMethod* M, void* Obj, Word ObjTyp,
                           TKxInterpreterArgs* Args, Variant& Out);
    // A host error out of a member: its place, and error 53 for a
    // conversion error inside an expression, as the evaluator gives them.
    [[noreturn]] static void MemberFailed(TFn& F, const TCall& C, Exception& E) {
      F.UpdateExceptionPos(E, String());
      if (!C.ErrorsThrough() && dynamic_cast<EVariantError*>(&E) && !dynamic_cast<EVariantRangeCheckError*>(&E))
        KxInterpreterError(53, F.PosBeg());
      throw;
    }
    [[gnu::noinline, gnu::cold]] static bool KnownClassMember(TFn& F, TRun& R, const TCall& C, TRunState& S, TClass K,
                                 TKxInterpreterArgs* Args, Variant& Out);
    // Without Args, a getter answering the member is called too when
    // BlockTaken is given: with a block of its own, taken only then, and
    // *BlockTaken set (the member found once, not again after the
    // arguments are read).
    static bool KnownMember(TFn& F, TRun& R, const TCall& C, TRunState& S, TObject* Obj,
                            TKxInterpreterArgs* Args, Variant& Out, bool* BlockTaken = nullptr);
    // o.Free the site knows the adapter's own freeing answers (see KnownMember).
    [[gnu::noinline]] static bool FreeKnown(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                            TObject* Obj, Variant& Out);
    // A local whose object the member call C freed forgets it.
    static void ForgetFreed(TFn& F, TRun& R, const TCall& C, TObject* Obj);
    static void CallInBlock(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out);
    // The block the evaluator reads the call C in, the call counted and the
    // stream after its ')' while the routine runs; the name's position.
    [[gnu::always_inline]] static inline Integer StartCall(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                                           TKxInterpreterArgs& Args) {
      Args.ResultForced = !C.InArgs && !C.Statement && !C.InCondition;
      Args.ResultUsed = C.InCondition ? C.UsedAfter : !C.Statement;
      ++S.CallsDone;
      const Integer IdentPos = R.B->T[size_t(C.IdentTok)].Start;
      Sync(F, R, C.AfterTok);
      return IdentPos;
    }
    static void CallAfterArgs(TFn& F, TRun& R, const TCall& C, TRunState& S, const TTarget& T,
                              TKxInterpreterArgs* Args, Variant& Out, TObject* Obj = nullptr,
                              Word ObjTyp = 0);
    static bool StoreLibraryVarArgs(TFn& F, TRun& R, const TCall& C, const TTarget& T,
                                    TKxInterpreterArgs& Args);
    static bool DirectVarEdit(TFn& F, TRun& R, const TCall& C, TRunState& S, const TTarget& T,
                              Variant* Vals, Integer Count, Variant& Out);
    // The places of C's arguments that are elements or fields, as the
    // evaluator marks them while it reads the arguments: an element of a
    // one-dimensional array by the array and its index, a field by the
    // record it belongs to. Nothing has run since the arguments' values
    // were read (the call is its statement's only one), so each stands
    // where its value was read.
    // A marked place holds its array or record (a reference of its own)
    // while the routine runs, so the value goes back to that very storage
    // even when the routine gave the variable another one.
    struct TPlace {
      enum TKind : uint8_t { pkElement, pkChar, pkField };
      TKind Kind = pkElement;
      Integer Index = -1;  // the argument
      Word Typ = 0;        // the variant type of the array or record held
      // An element: the array and the element's index; a character: its
      // index in the string Text, whose variable's name is Name.
      TKxInterpreterArrayRec* Arr = nullptr;
      Integer At = 0;
      // An element of a two-dimensional array: its second index.
      bool Two = false;
      Integer At2 = 0;
      Variant Text;
      // A field: the record, and the designator's last link, which finds
      // the field Name in the record's type.
      TKxInterpreterRecHolder* Rec = nullptr;
      const TFieldRef* Ref = nullptr;
      // The field as last found, in the record type Desc.
      mutable const TKxInterpreterRecord* Desc = nullptr;
      mutable const TKxInterpreterRecField* Field = nullptr;
      // (The names belong to the caller's tree, which stays while it runs.)
      const String* Name = nullptr;
    };
    // The places of one call (at most MaxPlaces of them), kept where the
    // call runs: no allocation.
    static constexpr Integer MaxPlaces = 8;
    class TPlaces {
     public:
      TPlaces() = default;
      TPlaces(const TPlaces&) = delete;
      TPlaces& operator=(const TPlaces&) = delete;
      ~TPlaces() {
        if (N) Clear();
      }
      bool empty() const { return N == 0; }
      Integer size() const { return N; }
      TPlace& operator[](Integer I) { return Items()[I]; }
      const TPlace& operator[](Integer I) const { return Items()[I]; }
      TPlace& Add() {
        TPlace* P = new (Raw + sizeof(TPlace) * size_t(N)) TPlace();
        ++N;
        return *P;
      }
      // The place marked for argument Index, or null.
      const TPlace* Of(Integer Index) const {
        for (Integer I = 0; I < N; ++I)
          if (Items()[I].Index == Index) return &Items()[I];
        return nullptr;
      }
      void Clear();
      // The arguments marked (a bit each).
      uint32_t Which = 0;
      // The places as the evaluator records them in an argument block,
      // after those it holds.
      void ToArgs(std::vector<TKxInterpreterArgs::TVarPlace>& Out) const;

     private:
      TPlace* Items() { return std::launder(reinterpret_cast<TPlace*>(Raw)); }
      const TPlace* Items() const { return std::launder(reinterpret_cast<const TPlace*>(Raw)); }
      alignas(TPlace) unsigned char Raw[sizeof(TPlace) * MaxPlaces];
      Integer N = 0;
    };
    // Whether A and B are one element or one field.
    static bool SamePlace(const TPlace& A, const TPlace& B);
    [[gnu::noinline]] static void MarkPlaces(TRun& R, const TCall& C, TKxInterpreterArgs& Args,
                                             TRunState* S = nullptr) {
      Args.Places.clear();
      uint32_t Left = C.Places;
      // Those taken while the arguments were read (see MarkEarly, ReadPlace).
      if (S && (C.EarlyPlaces || C.ReadPlaces))
        for (size_t K = 0; K < S->Early.size(); ++K)
          if (S->Early[K].C == &C) {
            Args.Places = std::move(S->Early[K].Places);
            Left &= ~S->Early[K].Which;
            S->Early.erase(S->Early.begin() + std::ptrdiff_t(K));
            break;
          }
      MarkPlacesInParts(R, C, Left, Args.Places);
    }
    // The places of the arguments in Left, marked MaxPlaces at a time in
    // the order of the arguments, after those Out holds.
    static void MarkPlacesInParts(TRun& R, const TCall& C, uint32_t Left, std::vector<TKxInterpreterArgs::TVarPlace>& Out) {
      while (Left) {
        uint32_t Part = 0;
        for (Integer K = 0; K < MaxPlaces && Left; ++K) {
          const uint32_t Low = Left & (~Left + 1);
          Part |= Low;
          Left &= ~Low;
        }
        TPlaces Marked;
        MarkPlaces(R, C, Part, Marked);
        Marked.ToArgs(Out);
      }
    }
    [[gnu::noinline]] static void MarkPlaces(TRun& R, const TCall& C, uint32_t Which, TPlaces& Out) {
      const Integer Failed = MarkSome(R, C, Which, Out);
      // Its value was read from there a moment ago.
      if (Failed >= 0) KxInterpreterError(176, R.B->T[size_t(C.ArgFirst[size_t(Failed)])].Start);
    }
    // Before argument I of C, which calls, is read: the places among the
    // arguments before it not taken yet, taken now, as the evaluator takes
    // each once its argument is read.
    [[gnu::noinline]] static void MarkEarly(TRun& R, const TCall& C, TRunState& S, size_t I);
    // Argument I of C, an element or a field whose index calls (see
    // TCall::ReadPlaces), read whole by the evaluator as it reads the
    // arguments, which marks its place; kept with those taken early.
    [[gnu::noinline]] static void ReadPlace(TFn& F, TRun& R, const TCall& C, TRunState& S, size_t I, Variant& Out);
    // MarkPlaces' work: -1, or the argument whose place the tree cannot find.
    static Integer MarkSome(TRun& R, const TCall& C, uint32_t Which, TPlaces& Out);
    static bool IndexNow(TRun& R, const TExpr& Index, Integer& At);
    // The Integer at a place just marked, as reading the argument gives it;
    // false when it is read the argument's own way.
    static bool PlaceInteger(const TPlace& P, Variant& Out);
    // Whether field Fd takes V as it stands, with no conversion that could
    // fail or change it (a script record's field keeps its declared type).
    static bool FieldTakesAsIs(const TKxInterpreterRecField& Fd, const Variant& V) {
      if (Fd.Typ == 0 && Fd.DataType) {
        const Word Base = Fd.DataType->GetTyp();
        if (Base != 0 && Base != varVariant)
          return V.Data().VType == Base && StoresAsIs(V, Base) &&
                 !(Base == varString && KxIsCharType(Fd.DataType.get()));
      }
      return StoresAsIs(V, Fd.Typ);
    }
    // Whether V can be stored in storage of type T as it stands, with no
    // conversion that could fail or change it.
    static bool StoresAsIs(const Variant& V, Word T) {
      const Word VT = V.Data().VType;
      if (T == 0 || T == varVariant) return PlainScalar(VT) || VT == varString;
      return VT == T && (T == varInteger || T == varDouble || T == varBoolean || T == varString);
    }
    static bool StorePlaces(TFn& F, TRun& R, const TCall& C, uint32_t Refs, Integer Count,
                            Variant* Back, TPlaces& Places);
    // V into field Fd of the record data Data, which takes it as it stands
    // (see FieldTakesAsIs): a number into a Variant field holding a number
    // is set bit for bit, as the assignment would set it.
    static void PutField(const TKxInterpreterRecField& Fd, void* Data, const Variant& V) {
      if (Variant* At = TFieldRef::VariantAt(Fd, Data);
          At && PlainScalar(At->Data().VType) && PlainScalar(V.Data().VType)) {
        At->Data() = V.Data();
        return;
      }
      KxInterpreterWriteField(Fd, Data, V);
    }
    static const TKxInterpreterRecField* PlaceField(const TPlace& P);
    static const String& SlotName(const TRun& R, Integer Slot) {
      const size_t N = R.B->SlotNames.size();
      return size_t(Slot) < N ? R.B->SlotNames[size_t(Slot)] : R.B->UnitNames[size_t(Slot) - N];
    }
    [[gnu::noinline]] static void CompleteCall(TFn& F, const TCall& C, Integer IdentPos,
                                               Variant& Out, TKxInterpreterArgs& Args) {
      try {
        F.CompleteRead(IdentPos, Out, Args);
      } catch (EVariantError&) {
        KeepStatementValue(F, C, Out);
        if (C.ErrorsThrough()) throw;
        KxExpressionConversionError(F.PosBeg());
      } catch (...) {
        KeepStatementValue(F, C, Out);
        throw;
      }
    }
    // A call statement is read into the last value: what the routine gave
    // stays there when a var argument's value cannot go back (its place
    // is gone), as the statement interpreter leaves it.
    static void KeepStatementValue(TFn& F, const TCall& C, const Variant& Out) {
      if (C.Statement && &Out != &F.FValue) F.FValue = Out;
    }

    // -----------------------------------------------------------------------
    // Script routines called from compiled code
    // -----------------------------------------------------------------------
    // A routine of this unit taking simple values (by value, or by var from
    // lone names), giving a simple Result or none, declaring only locals of
    // simple types before its compiled body, runs without the token
    // stream: the caller's reading state is not saved (nothing between here
    // and the caller's next use of the stream reads it: compiled code places
    // the stream before every use), the frame comes from the pool with its
    // variables, and the arguments go straight into them. What the call
    // leaves visible is what ExecFunction and InFunction leave: the same
    // frames on the stack, the same variables, the same saved-state depth,
    // and on an error the same positions, with the caller's stream put back.
    static constexpr Integer MaxFastParams = 8;
    static_assert(MaxFastParams <= MaxPlaces, "a light call marks every place it has");
    // Unit-level names a routine called that way may use.
    static constexpr size_t MaxLightUnitNames = 8;
    // Locals (of simple types) it may declare.
    static constexpr Integer MaxLightLocals = 16;

    // varEmpty .. varDate, varBoolean and varByte; the common numbers are
    // told by one comparison.
    [[gnu::always_inline]] static constexpr bool PlainScalar(Word T) {
      return T <= varDate || __builtin_expect(T == varBoolean || T == varByte, 0);
    }

    static Integer FindBegin(TFn& F, const TKxInterpreterFunctionDesc* D);

    // A frame leaves the stack: its values go as a deleted frame's would.
    // BoundTo: the routine whose parameters and Result it still holds,
    // seen by nobody, or null.
    static void GiveFrame(TFn& F, TFrame* Fr, const TKxInterpreterFunctionDesc* BoundTo) {
      TKxInterpreterVarList& Vars = Fr->Vars;
      for (Integer I = 0; I < Vars.Count(); ++I) {
        // A var parameter lets go of the variable it stood for.
        Vars[I]->StandFor(nullptr);
        Variant& V = Vars[I]->Value;
        if (!PlainScalar(V.Data().VType)) VarClear(V);
      }
      PoolFrame(F, Fr, BoundTo);
    }
    [[gnu::always_inline]] static inline void PoolFrame(TFn& F, TFrame* Fr,
                                                        const TKxInterpreterFunctionDesc* BoundTo,
                                                        uint64_t BoundBody = 0) {
      Fr->Prev = nullptr;
      if (F.FFramePoolCount >= 256) {
        delete Fr;
        return;
      }
      Fr->BoundTo = BoundTo;
      Fr->BoundBody = BoundBody;
      Fr->BoundUnit = F.FCurUnitSerial;
      Fr->NextPooled = F.FFramePool;
      F.FFramePool = Fr;
      ++F.FFramePoolCount;
    }

    // A frame from the pool: one of the newest few still bound to D when
    // there is one (routines called in turn each find their own), else a
    // new one while the pool is small, else the oldest of those few: taking
    // the newest would take the frame of the routine called just before,
    // and two routines called in turn would take each other's for good.
    [[gnu::always_inline]] static inline TFrame* TakeFrame(TFn& F, const TKxInterpreterFunctionDesc* D) {
      constexpr int Near = 4;
      TFrame** At = &F.FFramePool;
      TFrame** Oldest = At;
      for (int I = 0; I < Near && *At && (*At)->BoundTo != D; ++I) {
        Oldest = At;
        At = &(*At)->NextPooled;
      }
      if (!*At || (*At)->BoundTo != D) {
        // A few frames are kept bound to the routines called last.
        if (F.FFramePoolCount < Near) return NewFrame();
        At = Oldest;
      }
      TFrame* Fr = *At;
      *At = Fr->NextPooled;
      --F.FFramePoolCount;
      return Fr;
    }

    // A frame for a light call, with room for every slot such a call has.
    static TFrame* NewFrame() {
      auto* Fr = new TFrame;
      Fr->Slots.resize(size_t(MaxFastParams + 1 + MaxLightLocals) + MaxLightUnitNames);
      return Fr;
    }

    static void SetVar(TKxInterpreterVar* V, const String& Unit, const String& Name,
                       const String& Typ, Word VTyp) {
      if (V->UnitName != Unit) V->UnitName = Unit;
      if (V->Identifier != Name) V->Identifier = Name;
      if (V->Typ != Typ) V->Typ = Typ;
      V->VTyp = VTyp;
      V->StandFor(nullptr);
    }

    static void InitResult(const TKxInterpreterFunctionDesc* D, TCall::TCallee& K, Variant& V);

    [[gnu::cold]] static void Bind(TFn& F, const TKxInterpreterFunctionDesc* D, TCall::TCallee& K, TFrame* Fr,
                     Variant* Vals, const TBody& B);

    // Simple parameters taken by value or by var, at most MaxFastParams of
    // them, and a simple Result or none (a procedure).
    static bool TypesFit(const TKxInterpreterFunctionDesc* D) {
      bool Fit = D->ParamCount <= MaxFastParams &&
                 (!D->ResTyp || KxInterpreterIsSimpleType(D->ResTyp));
      for (Integer I = 0; Fit && I < D->ParamCount; ++I)
        Fit = KxInterpreterIsSimpleType(Word(D->ParamTypes[size_t(I)] & ~varByRef));
      return Fit;
    }
    // Whether every variable of D's frame is declared a type PlainScalar
    // values are of (untyped ones may hold anything).
    static bool PlainSlots(const TKxInterpreterFunctionDesc* D, const TBody& B) {
      auto Plain = [](Word T) { T &= varTypeMask; return T > varNull && PlainScalar(T); };
      if (D->ResTyp && !Plain(Word(D->ResTyp))) return false;
      for (Integer I = 0; I < D->ParamCount; ++I)
        if (!Plain(Word(D->ParamTypes[size_t(I)]))) return false;
      for (Integer I = D->ParamCount + (D->ResTyp ? 1 : 0); I < B.VarCount; ++I)
        if (!Plain(B.Decls[size_t(I)].VTyp)) return false;
      return true;
    }
    // One bit per var parameter of D.
    static uint32_t VarParams(const TKxInterpreterFunctionDesc* D) {
      uint32_t Refs = 0;
      for (Integer I = 0; I < D->ParamCount; ++I)
        if (D->ParamTypes[size_t(I)] & varByRef) Refs |= 1u << I;
      return Refs;
    }

    // The slot of the body at K.BeginPos in the current source, as last
    // found while the same scan cache stands.
    static std::shared_ptr<void>* BodySlotOf(TFn& F, TCall::TCallee& K) {
      const uint64_t Scope = F.CompiledBodyScope();
      if (Scope && K.BodyScope == Scope && K.BodyAt == K.BeginPos) return K.BodySlot;
      std::shared_ptr<void>* Slot = F.CompiledBodySlot(K.BeginPos);
      K.BodyScope = Slot ? Scope : 0;
      K.BodyAt = K.BeginPos;
      K.BodySlot = Slot;
      return Slot;
    }

    // The compiled body of D when D can take the light call from here, or
    // null. Checking that takes a lookup in the source and the scan cache,
    // so the answer is kept while everything it rests on stands.
    [[gnu::always_inline]] static inline TBody* ReadyNow(TFn& F, TCall::TCallee& K,
                                                         TKxInterpreterFunctionDesc* D) {
      if (K.ReadyD == D && K.QuietUses == F.FStreamUses && K.QuietSerial == F.FSerial &&
          K.ReadyEpoch == KxInterpreterLookupEpoch())
        return K.ReadyBody;
      return ReadyAgain(F, K, D);
    }
    static TBody* ReadyAgain(TFn& F, TCall::TCallee& K, TKxInterpreterFunctionDesc* D) {
      if (K.ReadyD == D && K.ReadyEpoch == KxInterpreterLookupEpoch() &&
          K.ReadyUnit == F.FCurUnitSerial && K.ReadyScope == F.CompiledBodyScope() &&
          K.ReadyBodyStart == D->BodyStart && K.BodySlot->get() == K.ReadyBody) {
        K.QuietSerial = F.FSerial;
        K.QuietUses = F.FStreamUses;
        return K.ReadyBody;
      }
      return Ready(F, K, D);
    }
    [[gnu::cold]] static TBody* Ready(TFn& F, TCall::TCallee& K, TKxInterpreterFunctionDesc* D);


    // The parameters and Result of a frame still bound to D as the last call
    // of D left it (see FastCall): only the values change. Items are the
    // frame's variables in declaration order: the parameters, then Result
    // (a function's), then the locals. Count: D's parameters.
    // Lean: the values are of the parameters' own types, all of them plain,
    // and so is every variable of the frame (see TCallee::Lean).
    template <bool Lean = false>
    [[gnu::always_inline]] static inline void BindClean(const TKxInterpreterFunctionDesc* D,
                                                        TCall::TCallee& K,
                                                        TKxInterpreterVar* const* Items,
                                                        Variant* Vals, const Integer Count,
                                                        const TBody& B) {
      // Locals start as declared. (The frame's slots are its variables
      // still, as the last call bound them.)
      for (Integer I = Count + (D->ResTyp ? 1 : 0); I < B.VarCount; ++I)
        Items[I]->Value = B.Decls[size_t(I)].Init;
      for (Integer I = 0; I < Count; ++I) {
        if constexpr (Lean) {
          Items[I]->Value.Data() = Vals[I].Data();
          continue;
        }
        const Word T = D->ParamTypes[size_t(I)];
        Variant& A = Vals[I];
        Variant& V = Items[I]->Value;
        // A var parameter takes the argument as it is (see KxInterpreterParamValue).
        const Word AT = A.Data().VType;
        if (AT != T && !(T & varByRef)) V = KxParamValue(T, D->ParamTypeNames[size_t(I)], A);
        else if (AT == varString && !(T & varByRef) && KxIsCharName(D->ParamTypeNames[size_t(I)]))
          V = KxCharFit(D->ParamTypeNames[size_t(I)], A);
        else if ((AT | V.Data().VType) <= varDate || (PlainScalar(AT) && PlainScalar(V.Data().VType)))
          V.Data() = A.Data();
        else V = std::move(A);
      }
      if (!D->ResTyp) return;
      Variant& Res = Items[Count]->Value;
      IKxInterpreterDataType* DT = D->ResDataType.get();
      if (DT && K.InitType == DT &&
          K.InitVarType == static_cast<TKxInterpreterSimpleDataType*>(DT)->FVarType)
        Res = K.InitValue;
      else
        InitResult(D, K, Res);
    }

    // The frame of a light call leaves the stack (see FastCall).
    struct TLightFrame {
      TFn& F;
      TFrame* Frame;
      TKxInterpreterArgs* Caller;
      TKxInterpreterArgs* OuterLight;
      TStackPtr Top;
      bool SavedAllow;
      // The routine's own block, if code reading the stream took one, goes
      // back; only such code lets anybody else at the frame: unseen, it is
      // kept as it is for the next call.
      [[gnu::always_inline]] inline void Leave(const TKxInterpreterFunctionDesc* D, bool Unseen,
                                               TKxInterpreterVar* const* Slots, Integer NSlots,
                                               uint64_t Body = 0) {
        // (Still the caller's when the call failed before it began.)
        if (F.FLightArgs && F.FLightArgs != OuterLight) F.ReleaseArgs(F.FLightArgs);
        F.FLightArgs = OuterLight;
        F.FCurrArgs = Caller;
        F.FFunStack.pop_back();
        F.FFrame = Frame->Prev;
        if (Unseen) {
          // Its variables are the slots: what a deleted frame would free goes
          // (numbers up to varDate, the common case, hold nothing).
          Word Types = 0;
          for (Integer I = 0; I < NSlots; ++I) Types |= Slots[I]->Value.Data().VType;
          if (Types > varDate)
            for (Integer I = 0; I < NSlots; ++I) {
              Variant& V = Slots[I]->Value;
              if (!PlainScalar(V.Data().VType)) VarClear(V);
            }
          PoolFrame(F, Frame, D, Body);
        } else {
          GiveFrame(F, Frame, nullptr);
        }
        F.FExit = false;
      }
      // The caller's saved-state depth and assignment mode come back.
      [[gnu::always_inline]] inline void Restore() {
        while (F.FStateTop > Top) F.RemoveState();
        F.FStateTop = Top - 1;
        F.FAllowAssignment = SavedAllow;
      }
      // Restore after a call that only compiled code saw: its loops have
      // given back their saved-state entries, none stands above the call's.
      [[gnu::always_inline]] inline void RestoreQuiet() {
        F.FStateTop = Top - 1;
        F.FAllowAssignment = SavedAllow;
      }
    };

    // Room for up to MaxFastParams values, made only as far as they are
    // needed: clearing all of it on every call would cost.
    struct TValueRoom {
      alignas(Variant) unsigned char Raw[sizeof(Variant) * MaxFastParams];
      Integer N = 0;
      Variant* At() { return reinterpret_cast<Variant*>(Raw); }
      Variant* Make(Integer Count) {
        // Counted in a local: the stores into Raw may alias N.
        Integer I = N;
        for (; I < Count; ++I) new (Raw + sizeof(Variant) * size_t(I)) Variant();
        if (I > N) N = I;
        return At();
      }
      [[gnu::always_inline]] inline ~TValueRoom() {
        for (Integer I = 0; I < N; ++I) At()[I].~Variant();
      }
    };
    static bool VarArgsReady(const TRun& R, const TCall& C, uint32_t Refs, Integer Count);
    // Each var parameter given a lone name of a variable of its own type
    // stands for that variable (see TKxInterpreterVar::Ref): its slot is
    // the variable; Items: the frame's variables as bound.
    static void ShareVarArgs(TFn& F, const TRun& R, const TCall& C, const TKxInterpreterFunctionDesc* D,
                             uint32_t Refs, Integer Count, TKxInterpreterVar* const* Items,
                             TKxInterpreterVar** Slots);
    // The slots are the frame's own variables again, before the frame,
    // seen by nobody else, clears them.
    static void UnshareVarArgs(uint32_t Refs, Integer Count, TKxInterpreterVar* const* Items,
                               TKxInterpreterVar** Slots) {
      for (Integer I = 0; I < Count; ++I)
        if (Refs & (1u << I)) {
          Items[I]->StandFor(nullptr);
          Slots[I] = Items[I];
        }
    }
    // Whether a run on frames of plain numbers would not stand for the
    // variables the var parameters share: one given twice, or a
    // unit-level one (the routine may name it too).
    static bool SharesSeen(TFn& F, const TRun& R, const TCall& C, uint32_t Refs, Integer Count);
    // The values of the var parameters as the routine leaves them (the
    // argument itself where the frame no longer has the parameter), taken
    // before the frame goes. Slots: the frame's variables when nobody else
    // saw them.
    static void KeepVarParams(const TKxInterpreterFunctionDesc* D, TFrame* Frame,
                              TKxInterpreterVar* const* Slots, uint32_t Refs, Integer Count,
                              const Variant* Vals, Variant* Back) {
      for (Integer I = 0; I < Count; ++I) {
        if (!(Refs & (1u << I))) continue;
        const TKxInterpreterVar* V =
            Slots ? Slots[I] : Frame->Vars.FindVar(String(), D->ParamNames[size_t(I)]);
        Back[I] = V ? V->Value : Vals[I];
      }
    }
    static void WriteBack(TFn& F, TRun& R, const TCall& C, const TKxInterpreterFunctionDesc* D,
                          uint32_t Refs, Integer Count, Variant* Back, bool Unseen, Variant& Out,
                          TPlaces* Places = nullptr);

    // The call of D with the NVals values at Vals (taken from there); false,
    // with nothing done, when it has to go the ExecFunction way.
    // Hooked: whether the statement hook is set now.
    // Routines of one to three parameters, the common ones, get a copy of
    // their own in which the loops over the parameters are unrolled.
    [[gnu::always_inline]] static inline bool FastCall(TFn& F, TRun& R, const TCall& C,
                                                       TKxInterpreterFunctionDesc* D, Variant* Vals,
                                                       Integer NVals, Variant& Out, bool Hooked) {
      switch (NVals) {
        case 1: return FastCallOf<1>(F, R, C, D, Vals, Out, Hooked);
        case 2: return FastCallOf<2>(F, R, C, D, Vals, Out, Hooked);
        case 3: return FastCallOf<3>(F, R, C, D, Vals, Out, Hooked);
        default: return FastCallAny(F, R, C, D, Vals, NVals, Out, Hooked);
      }
    }
    // FastCall of a count the caller knows.
    template <size_t N>
    [[gnu::always_inline]] static inline bool FastCallN(TFn& F, TRun& R, const TCall& C,
                                                        TKxInterpreterFunctionDesc* D, Variant* Vals,
                                                        Variant& Out, bool Hooked) {
      if constexpr (N >= 1 && N <= 3) return FastCallOf<Integer(N)>(F, R, C, D, Vals, Out, Hooked);
      else return FastCallAny(F, R, C, D, Vals, Integer(N), Out, Hooked);
    }
    // The call of D, whose body B only computes, on frames of plain numbers
    // (see TPure); false, with nothing done, when it has to go the compiled
    // way.
    [[gnu::noinline]] static bool RunPure(TFn& F, const TCall& C, TKxInterpreterFunctionDesc* D,
                                          const TBody& B, const Variant* Vals, Integer Count,
                                          Variant& Out);
    // The same for the general light call: values of their parameters'
    // own types, and var parameters given lone names of the caller's or
    // elements and fields (their Places marked), their values written back
    // as after a compiled call.
    [[gnu::noinline]] static bool RunPureGeneral(TFn& F, TRun& Caller, const TCall& C,
                                              TKxInterpreterFunctionDesc* D, const TBody& B,
                                              const Variant* Vals, Integer Count, Variant& Out,
                                              TPlaces* Places);
    // The call C of D (Count arguments, every var parameter given an
    // element or a field, see RunPlaced) on the tree that only computes:
    // each place found once, where an Integer or Boolean stands as the
    // parameter's type, its value read from there and the routine's
    // written back there, in order, as StorePlaces would store it. Nothing
    // but the tree runs in between, so the places stand as they were found.
    // False, with nothing done, when the call has to go the marked way.
    [[gnu::noinline]] static bool RunPurePlaced(TFn& F, TRun& R, const TCall& C,
                                                TKxInterpreterFunctionDesc* D, Integer Count,
                                                Variant& Out);
    // The call C of D (Count arguments, free of calls, at least one var
    // parameter, every one given a lone local) on the tree that only
    // computes, straight from the caller's slots: each var argument's
    // variable holding an Integer or Boolean of its parameter's type, read
    // into the frame and the routine's numbers written back in order, as
    // RunPureGeneral writes them (the same local given twice takes the
    // last). False, with nothing done, when anything would go otherwise:
    // the general call then runs from its start.
    [[gnu::noinline]] static bool RunPureLocals(TFn& F, TRun& R, const TCall& C,
                                                TKxInterpreterFunctionDesc* D, Integer Count,
                                                Variant& Out);
    // The lean call C of D (no var parameters) on the tree that only
    // computes, straight from the numbers of its Count arguments (Frame,
    // their kinds Kinds): the checks FastCallBody's lean call and RunPure
    // make, without Variants in between. False, with nothing run, when the
    // call has to go that way (which then counts a stopped run once).
    [[gnu::noinline]] static bool LeanPure(TFn& F, const TRun& R, const TCall& C,
                                           TKxInterpreterFunctionDesc* D, Integer* Frame,
                                           const TSmall* Kinds, Integer Count, Variant& Out);
    // Whether LeanPure may take C's call of D at all.
    [[gnu::always_inline]] static inline bool LeanPureFits(const TRun& R, const TCall& C,
                                                           const TKxInterpreterFunctionDesc* D) {
      const TCall::TCallee& K = C.Callee;
      return K.Lean && !K.Refs && K.ReadyD == D && D && !R.Hooked;
    }
    // LeanPure for arguments that are all free of calls, read as the
    // direct call reads them (see FreeArgValue).
    template <size_t N>
    [[gnu::always_inline]] static inline bool LeanPureFree(TFn& F, TRun& R, const TCall& C,
                                                           TKxInterpreterFunctionDesc* D,
                                                           Variant& Out) {
      Integer Frame[KxPureMaxSlots];
      TSmall Kinds[N ? N : 1] = {};
      try {
        for (size_t I = 0; I < N; ++I) Kinds[I] = SmallOf(*C.Args[I], R, Frame[I]);
      } catch (...) {
        return false;
      }
      return LeanPure(F, R, C, D, Frame, Kinds, Integer(N), Out);
    }
    // The interpreter and Out as the compiled call of D leaves them, after
    // R ran on Frame (see PureRan). A procedure's tree is run only when it
    // ends with an assignment (PureLastAssign): what it stored is the last
    // value.
    // (Both defined where the pure calls are, in their one file.)
    [[gnu::always_inline]] static inline void PureLeave(TFn& F, TKxInterpreterFunctionDesc* D,
                                                        const TBody& B, const TKxPureRoutine& R,
                                                        const Integer* Frame, Variant& Out);
    [[gnu::always_inline]] static inline const TKxPureStmt* PureLastAssign(const TKxPureRoutine& R);
    // V as a procedure's run leaves the last value (see PureLeave).
    [[gnu::noinline]] static void ProcedureLeft(TVarData& V, const TKxInterpreterFunctionDesc* D,
                                                const TBody& B, const TKxPureRoutine& R,
                                                const Integer* Frame);
    // The tree of B for this call, and the depths it starts at; null when
    // the call goes the compiled way.
    // (Made in place where the calls are, in their one file.)
    [[gnu::always_inline]] static inline const TKxPureRoutine* PureFor(
        TFn& F, const TCall& C, TKxInterpreterFunctionDesc* D, const TBody& B, TKxPureDepth& At);
    // PureFor's part for a tree not made for the interpreter as it stands:
    // made (again); false when the call goes the compiled way.
    [[gnu::noinline]] static bool PureAgain(TFn& F, TKxInterpreterFunctionDesc* D, const TBody& B);
    // An Integer or Boolean (type T) of value N into D, which holds nothing to free.
    static void PutNumber(TVarData& D, Word T, Integer N) {
      D = TVarData();
      D.VType = T;
      if (T == varBoolean) D.VBoolean = N != 0;
      else D.VInteger = N;
    }
    // The unit-level variables a run of B's tree changed, as they stand
    // after it ran to its end (see TPure::Units).
    static void PureUnitsBack(const TBody& B);
    // Runs R on Frame; true with Out and the interpreter as the compiled
    // call leaves them.
    static bool PureRan(TFn& F, TKxInterpreterFunctionDesc* D, const TBody& B,
                        const TKxPureRoutine& R, Integer* Frame, const TKxPureDepth& At,
                        Variant& Out);
    // The lean call first (see FastCallBody), which hands anything else on
    // to GeneralOf.
    template <Integer N>
    [[gnu::hot]] static bool FastCallOf(TFn& F, TRun& R, const TCall& C,
                                        TKxInterpreterFunctionDesc* D, Variant* Vals, Variant& Out,
                                        bool Hooked) {
      return FastCallBody<N, true>(F, R, C, D, Vals, N, Out, Hooked);
    }
    template <Integer N>
    [[gnu::noinline]] static bool GeneralOf(TFn& F, TRun& R, const TCall& C,
                                            TKxInterpreterFunctionDesc* D, Variant* Vals,
                                            Variant& Out, bool Hooked, TPlaces* Marked = nullptr) {
      return FastCallBody<N>(F, R, C, D, Vals, N, Out, Hooked, Marked);
    }
    static bool FastCallAny(TFn& F, TRun& R, const TCall& C, TKxInterpreterFunctionDesc* D,
                            Variant* Vals, Integer NVals, Variant& Out, bool Hooked,
                            TPlaces* Marked = nullptr) {
      return FastCallBody<0>(F, R, C, D, Vals, NVals, Out, Hooked, Marked);
    }
    // The general light call of N values (0: NVals tells). Marked: the
    // places of the var arguments, when the caller marked them already.
    template <Integer N>
    static bool GeneralCall(TFn& F, TRun& R, const TCall& C, TKxInterpreterFunctionDesc* D,
                            Variant* Vals, Integer NVals, Variant& Out, bool Hooked,
                            TPlaces* Marked = nullptr) {
      if constexpr (N >= 1 && N <= 3) return GeneralOf<N>(F, R, C, D, Vals, Out, Hooked, Marked);
      else return FastCallAny(F, R, C, D, Vals, NVals, Out, Hooked, Marked);
    }
    // The routine D, run light for the call statement C, ended by a raise
    // still on its way out (see TRaise): its frame goes as a thrown
    // exception takes it, and the caller's statement ends as for an exit,
    // its value the one the routine left.
    [[gnu::cold, gnu::noinline]] static void LeaveRaising(TFn& F, TRun& R, const TCall& C,
                                                          const TKxInterpreterFunctionDesc* D,
                                                          TLightFrame& L, Variant& Out) {
      const Exception& E = *F.FPendingRaise;
      // The exception is held (see TTry::TakePending): its message is
      // copied into the last error only if it is read or goes unhandled.
      F.NoteHeldException(E, D->UnitName);
      L.Leave(D, false, nullptr, 0);
      // A plain exception's record is complete after the first note (its
      // place and unit stay what they are): only an interpreter error's
      // record is noted again.
      if (typeid(E) != typeid(Exception)) F.UpdateExceptionPos(E, D->UnitName);
      L.Restore();
      Sync(F, R, C.AfterTok);
      F.FExit = true;
      Out = F.FValue;
    }
    // N: the number of values, or 0 when NVals tells it.
    // Lean: made in place where the caller runs, for routines whose frame
    // holds plain values only (see TCallee::Lean); anything else is handed
    // to the general call before anything is done.
    template <Integer N, bool Lean = false>
    [[gnu::always_inline]] static inline bool FastCallBody(TFn& F, TRun& R, const TCall& C,
                                                           TKxInterpreterFunctionDesc* D,
                                                           Variant* Vals, Integer NVals,
                                                           Variant& Out, bool Hooked,
                                                           TPlaces* Marked = nullptr) {
      const Integer Count = N ? N : NVals;
      TCall::TCallee& K = C.Callee;
      // A routine last found not to fit goes the general way at once.
      if constexpr (Lean)
        if (!K.Lean || K.ReadyD != D) return GeneralCall<N>(F, R, C, D, Vals, NVals, Out, Hooked);
      if (F.FParsed || F.FBreak || F.FContinue || F.FStateTop >= KxStackSize - 1 ||
          D->ParamCount != Count)
        return false;
      Word Types = 0;
      if constexpr (!Lean) {
        for (Integer I = 0; I < Count; ++I) Types |= Vals[I].Data().VType;
        if (Types > varDate)
          for (Integer I = 0; I < Count; ++I) {
            const Word A = Vals[I].Data().VType;
            if (!PlainScalar(A) && (A == varArray() || A == varRecord())) return false;
          }
      }
      TBody* const B = ReadyNow(F, K, D);
      if (!B) return false;
      if constexpr (Lean) {
        // Each value of its parameter's own type (plain, as every variable
        // of the frame is): bound bit for bit, nothing to free afterwards.
        bool Fit = K.Lean;
        for (Integer I = 0; I < Count; ++I)
          Fit &= Vals[I].Data().VType == Word(D->ParamTypes[size_t(I)]);
        if (!Fit) return GeneralCall<N>(F, R, C, D, Vals, NVals, Out, Hooked);
        // A body that only computes runs on frames of plain numbers.
        if (!B->PureOff && !Hooked && RunPure(F, C, D, *B, Vals, Count, Out)) {
          ++C.PureRuns;
          return true;
        }
      }
      // Var parameters are given lone locals (see Answer), written back
      // after the call as the evaluator writes them.
      const uint32_t Refs = Lean ? 0 : K.Refs;
      if (!Lean && Refs && !VarArgsReady(R, C, Refs, Count)) return false;
      // Var arguments that are elements or fields have their places marked
      // now, before the routine can change what their indexes read (unless
      // the caller marked them as it read the arguments, nothing run since).
      // (A lean call has no var parameters: no room for places.)
      struct TNoPlaces {
        TPlaces* Get() { return nullptr; }
      };
      struct TOwnPlaces {
        TPlaces Own;
        TPlaces* Get() { return &Own; }
      };
      std::conditional_t<Lean, TNoPlaces, TOwnPlaces> Room;
      const bool Premarked = !Lean && Marked && Marked->Which == (C.Places & Refs);
      TPlaces* const Places = Premarked ? Marked : Room.Get();
      if constexpr (!Lean)
        if ((C.Places & Refs) && !Premarked) [[unlikely]]
          MarkPlaces(R, C, C.Places & Refs, *Places);
      TPlaces* const Marks = Places && !Places->empty() ? Places : nullptr;
      if constexpr (!Lean)
        if (!B->PureOff && !Hooked &&
            RunPureGeneral(F, R, C, D, *B, Vals, Count, Out, Marks)) {
          ++C.PureRuns;
          return true;
        }
      // A routine that is more than a computation, given an element or a
      // field, is called the full way: the parameter holds the place while
      // the routine runs (see TKxInterpreterFunction::FHeld).
      if constexpr (!Lean)
        if (Marks && (F.LocalsFirst() || KxStoresAsOwnClass(F)))
          for (Integer I = 0; I < Marks->size(); ++I)
            if ((*Marks)[I].Kind != TPlace::pkChar) return false;
      const bool HasResult = D->ResTyp != 0;
      // Kept while it runs, as RunCompiledBody keeps it; a routine calling
      // itself already holds it.
      std::shared_ptr<TBody> Keep;
      if (B != R.B) Keep = std::static_pointer_cast<TBody>(*K.BodySlot);

      TAtCall At(F, C);
      // ExecFunction's saved state of the caller, kept as a depth only.
      TLightFrame L{F, nullptr, F.FCurrArgs, F.FLightArgs, ++F.FStateTop, F.FAllowAssignment};
      F.FAllowAssignment = true;
      bool Clean = false;
      if (TFrame* const Head = F.FFramePool; Head && Head->BoundTo == D) {
        // The newest kept frame is D's (a routine calling itself leaves
        // its frame there): taken without a search.
        F.FFramePool = Head->NextPooled;
        --F.FFramePoolCount;
        L.Frame = Head;
        // Bound for this very body, its variables are the body's (a
        // routine of a new source may have the old one's place in memory).
        Clean = Head->BoundUnit == F.FCurUnitSerial && Head->BoundBody == B->Serial;
      } else if (!Head) {
        L.Frame = NewFrame();
      } else {
        // Clean when it still holds D's variables as the last call of D
        // left them, seen by nobody since.
        L.Frame = TakeFrame(F, D);
        Clean = L.Frame->BoundTo == D && L.Frame->BoundUnit == F.FCurUnitSerial &&
                L.Frame->BoundBody == B->Serial;
      }
      TFrame* const Frame = L.Frame;
      Frame->Prev = F.FFrame;
      F.FFunStack.push_back(Frame);
      F.FFrame = Frame;
      // A number or Boolean owns nothing: clearing it is resetting it.
      if (PlainScalar(F.FValue.Data().VType)) F.FValue.Data() = TVarData();
      else KxInterpreterVarFree(F.FValue);
      TKxInterpreterVar** const Slots = Frame->Slots.data();
      TRun CR{B, Frame, Slots, 1, false};
      // Nodes that look names up (nil as an argument, say) ask the
      // interpreter: without it they would send their statement the
      // token-reading way on every light call.
      CR.Fn = &F;
      // The caller's answer for fields holds while the stream stands as it
      // stood when that was worked out (CheckUnits below looks again else).
      CR.FieldsAsked = R.FieldsAsked;
      CR.FieldsUses = R.FieldsUses;
      // A call statement in a try part (or in a routine such a statement
      // called) passes a raise in the routine back without a throw.
      CR.Across = C.Statement && R.Across;
      bool Started = false;
      bool Raising = false;
      uint64_t Uses = 0;
      try {
        try {
          // Bound, the frame holds the body's variables: they become the slots.
          if (Clean) {
            BindClean<Lean>(D, K, Frame->Vars.Items(), Vals, Count, *B);
          } else {
            Bind(F, D, K, Frame, Vals, *B);
            TKxInterpreterVar* const* Items = Frame->Vars.Items();
            for (Integer I = 0; I < B->VarCount; ++I) Slots[I] = Items[I];
          }
          if (!Lean && Refs) ShareVarArgs(F, R, C, D, Refs, Count, Frame->Vars.Items(), Slots);
          Uses = F.FStreamUses;
          F.FLightArgs = nullptr;
          F.FCurrArgs = nullptr;
          F.FExit = false;
          CR.Hooked = Hooked;
          CheckUnitsFresh(F, CR);
          Started = true;
          // No flag is set as a call starts (see RunRoot).
          if (const TStmt* const One = B->Root.Single; One && !CR.Hooked) {
            One->Exec(F, CR);
            if (CR.Hooked) RunItems(F, CR, B->Root, B->Root.At[0] + 1);
          } else {
            RunItems(F, CR, B->Root);
          }
          // What its last statement wrote to a place a caller's parameter
          // holds, as InFunction finds it.
          if (!F.FHeld.empty()) [[unlikely]]
            F.SyncHeldPlaces();
          // Where reading the body would have left the stream, and its check.
          // A raise on its way out leaves the stream where it stands, as a
          // thrown one does.
          if (F.AnyFlag()) {
            if (F.FRaising) [[unlikely]]
              Raising = true;
            else if (CR.Lazy >= 0) Sync(F, CR, CR.Lazy);
            if (!F.FExit && F.FTTyp != ttSemicolon) F.ErrorExpected("';'");
          } else if (!B->EndsAtSemicolon) {
            Sync(F, CR, B->EndIdx);
            F.ErrorExpected("';'");
          }
        } catch (Exception& E) {
          // InFunction stands on the 'begin' while it declares.
          if (!Started) Sync(F, CR, 0);
          F.UpdateExceptionPos(E, D->UnitName);
          L.Leave(D, false, nullptr, 0);
          F.UpdateExceptionPos(E, D->UnitName);
          L.Restore();
          Sync(F, R, C.AfterTok);
          throw;
        } catch (...) {
          L.Leave(D, false, nullptr, 0);
          L.Restore();
          Sync(F, R, C.AfterTok);
          throw;
        }
        if (Raising) [[unlikely]] {
          LeaveRaising(F, R, C, D, L, Out);
          return true;
        }
        // The newest variable named exactly so is the one the lookup finds.
        // Bound just so and seen by nobody, the frame's newest is Result,
        // and the slots are still its variables.
        // What the var parameters hold goes back to the arguments' names.
        // (A lean call has no var parameters.)
        struct TNoRoom {
          Variant* Make(Integer) { return nullptr; }
          Variant* At() { return nullptr; }
        };
        std::conditional_t<Lean, TNoRoom, TValueRoom> Back;
        const bool Unseen = F.FStreamUses == Uses;
        if (!Lean && Refs) {
          KeepVarParams(D, Frame, Unseen ? Slots : nullptr, Refs, Count, Vals, Back.Make(Count));
          if (Unseen) UnshareVarArgs(Refs, Count, Frame->Vars.Items(), Slots);
        }
        if (Unseen) {
          // Nobody else holds the frame: Result leaves it without a copy.
          // (Numbers up to varDate are copied bit for bit, to the caller's
          // value too: such variants own nothing, and the frame's Result is
          // set afresh by the next call.) Out is nothing the frame's leaving
          // touches.
          if (Lean && HasResult &&
              (Slots[Count]->Value.Data().VType | F.FValue.Data().VType | Out.Data().VType) <= varDate) {
            F.FValue.Data() = Slots[Count]->Value.Data();
            Out.Data() = F.FValue.Data();
          } else {
            if (HasResult) F.FValue = std::move(Slots[Count]->Value);
            Out = F.FValue;
          }
          // Given only plain values, a frame of plain variables that nobody
          // else saw holds nothing to free.
          L.Leave(D, true, Slots, Lean || (K.PlainSlots && Types <= varDate) ? 0 : B->VarCount,
                  B->Serial);
          L.RestoreQuiet();
        } else {
          static const String ResultName = "Result";
          if (HasResult) {
            TKxInterpreterVar* V = Frame->Vars.Count() ? Frame->Vars[0] : nullptr;
            if (!V || V->Identifier != ResultName) V = Frame->Vars.FindVar(String(), ResultName);
            if (V) F.FValue = V->Value;
          }
          L.Leave(D, false, nullptr, 0);
          L.Restore();
          Out = F.FValue;
        }
        if (!Lean && Refs)
          WriteBack(F, R, C, D, Refs, Count, Back.At(), Unseen, Out, Marks);
        if (!Lean && !PlainScalar(Out.Data().VType) && Out.Data().VType == varRecord()) {
          Sync(F, R, C.AfterTok);
          TArgsBlock Block(F);
          if (ReadNeedsCompletion(Out, *Block.Args))
            F.CompleteRead(R.B->T[size_t(C.IdentTok)].Start, Out, *Block.Args);
        }
      } catch (EVariantError&) {
        // Only an expression's reading turns a conversion error into its
        // own; a call statement lets it through as the statement does.
        if (C.ErrorsThrough()) throw;
        KxExpressionConversionError(F.PosBeg());
      }
      return true;
    }

    // ReadOperand at the evaluator level and value-stack entries reading the
    // whole statement would take at Tok (see TBody::ReadRooms).
    [[gnu::noinline]] static void ReadInRoom(TFn& F, TRun& R, Integer Tok, Variant& Out) {
      const auto It = R.B->ReadRooms.find(Tok);
      if (It == R.B->ReadRooms.end()) return ReadOperand(F, R, Tok, Out);
      struct TAt {
        TFn& F;
        TStackPtr Top;
        Integer Depth;
        ~TAt() {
          F.FValueTop = Top;
          F.FNesting -= Depth;
        }
      } At{F, F.FValueTop, It->second.first};
      F.FNesting += It->second.first;
      F.FValueTop += It->second.second;
      ReadOperand(F, R, Tok, Out);
    }
    // The operand at Tok read by the evaluator, in a block like the one it
    // reads a right-hand side in.
    static void ReadOperand(TFn& F, TRun& R, Integer Tok, Variant& Out, bool Forced = true) {
      TArgsBlock Block(F);
      Block.Args->ResultForced = Forced;
      try {
        Sync(F, R, Tok);
        F.FCurrArgs = Block.Args;
        F.InternalGetValue(nullptr, 0, Out);
        F.FBacked = false;
      } catch (EVariantError&) {
        KxExpressionConversionError(F.PosBeg());
      }
    }

    // An array argument of more items than one holds in place.
    [[gnu::cold, gnu::noinline]] static void ManyItems(TFn& F, TRun& R, const TArrayArg& A, TRunState& S,
                                                       Variant& Out) {
      std::vector<Variant> Items(A.Items.size());
      for (size_t I = 0; I < A.Items.size(); ++I) Value(F, R, *A.Items[I], S, Items[I]);
      Out = VarArrayOf(std::span<const Variant>(Items.data(), Items.size()));
    }
    static void Value(TFn& F, TRun& R, const TExpr& E, TRunState& S, Variant& Out) {
      ValueHere(F, R, E, S, Out);
    }
    // not, - or + of an operand with calls: the operand's calls made in
    // order, then the operator as the evaluator applies it.
    static void UnaryHere(TFn& F, TRun& R, const TUnary& U, TRunState& S, Variant& Out);
    // The operator of U applied to its operand's value V, with the
    // evaluator's errors at the operator.
    static void ApplyUnary(TFn& F, TRun& R, const TUnary& U, Variant& V, Variant& Out);
    // The error of the text B stands for, raised at its token.
    [[noreturn, gnu::cold, gnu::noinline]] static void BadTextHere(TFn& F, TRun& R, const TBadText& B);
    // Value's work, made in place for the top of a right-hand side.
    [[gnu::always_inline]] static inline void ValueHere(TFn& F, TRun& R, const TExpr& E,
                                                        TRunState& S, Variant& Out) {
      switch (E.Kind) {
        case TExpr::ekBinary: {
          const auto& Bin = static_cast<const TBinary&>(E);
          Variant L, Rv;
          // Calls are the common operands here: made without a level more.
          if (Bin.Left->Kind == TExpr::ekCall) Call(F, R, static_cast<const TCall&>(*Bin.Left), S, L);
          else Value(F, R, *Bin.Left, S, L);
          // A literal on the right is read where it stands: nothing changes it.
          const Variant* RvAt = &Rv;
          if (Bin.Right->Kind == TExpr::ekCall) Call(F, R, static_cast<const TCall&>(*Bin.Right), S, Rv);
          else if (Bin.Right->Kind == TExpr::ekLit) RvAt = &static_cast<const TLit&>(*Bin.Right).Value;
          else Value(F, R, *Bin.Right, S, Rv);
          const Variant& RV = *RvAt;
          // Two Integers, as Integer routines give them, go where Apply
          // sends them first; the string and Double cases never take them
          // (an Integer '/' is left to those).
          if (L.Data().VType == varInteger && RV.Data().VType == varInteger &&
              KxIntegerOperator(Bin.Op, L.Data().VInteger, RV.Data().VInteger, Out))
            return;
          if (&Bin == S.CA.AppendAt && !S.Reading) S.CA.ReleaseTarget(F, R, L, RV);
          if (QuickOp(Bin.Op, L, RV, Out)) return;
          Apply(F, R, Bin, L, RV, Out);
          return;
        }
        case TExpr::ekCall:
          Call(F, R, static_cast<const TCall&>(E), S, Out);
          return;
        case TExpr::ekArray: {
          // Items with calls: each read in turn, its calls made as it is.
          const auto& A = static_cast<const TArrayArg&>(E);
          if (A.Items.size() > MaxPureArgs) [[unlikely]]
            return ManyItems(F, R, A, S, Out);
          std::array<Variant, MaxPureArgs> Items;
          for (size_t I = 0; I < A.Items.size(); ++I) Value(F, R, *A.Items[I], S, Items[I]);
          Out = VarArrayOf(std::span<const Variant>(Items.data(), A.Items.size()));
          return;
        }
        case TExpr::ekNotEmpty: {
          const auto& N = static_cast<const TNotEmpty&>(E);
          Value(F, R, *N.Operand, S, Out);
          if (Out.Data().VType == varEmpty) {
            Sync(F, R, N.At);
            F.ErrorExpected(RsEInterpreter301);
          }
          return;
        }
        default: {
          // (Every node is made in this library, so its type's identity is
          // one object: telling it is a comparison, not a cast.)
          if (E.Kind == TExpr::ekOther && &typeid(E) == &typeid(TUnary)) [[unlikely]]
            if (const auto& U = static_cast<const TUnary&>(E); U.After >= 0)
              return UnaryHere(F, R, U, S, Out);
          // Literals, and locals Prepare found readable; one a var argument
          // changed since is read the evaluator's way. Integers and
          // Booleans come without Variant arithmetic (a call inside gives
          // no such value, so Eval tells there). A call may have changed
          // what the built-ins' names mean.
          if (!OnlyComputed(F, S)) {
            if (R.B->BuiltinsUsed) BindBuiltins(F, R);
            // So may an adapter answering fields its own way have been set.
            FieldsNow(F, R);
            // A unit-level name read after a call: bound as a lookup finds it now.
            if (S.CA.InOrder) [[unlikely]]
              UnitsAgain(F, R);
          }
          Integer N;
          const TSmall K = SmallOf(E, R, N);
          if (K != skOther) {
            Put(Out, K, N);
            return;
          }
          if (E.Eval(R, Out)) return;
          // Text the evaluator refuses raises its error here.
          if (&typeid(E) == &typeid(TBadText)) [[unlikely]]
            BadTextHere(F, R, static_cast<const TBadText&>(E));
          ReadInRoom(F, R, E.Tok, Out);
          // An element or field read that way may have run host code (calls
          // in its index among it): the calls after it look their names up
          // again, as they do after a call of their own.
          ++S.CallsDone;
          Rebind(F, R);
          return;
        }
      }
    }

    // Where the room runs out at At (place AtIndex of the right side's
    // plan) while the right side is read: E read as ValueHere reads it, in
    // the evaluator's order, every operator, read and call that comes
    // before At made (and raising as it does there), then At's error (code
    // 8 at its token) before the first one after it. An operator comes
    // after the places its node counts before it (RoomBefore), a call
    // once the reading stands on the token after it.
    [[gnu::cold, gnu::noinline]] static void RoomWalk(TFn& F, TRun& R, const TExpr& E, const TRoomPoint& At,
                                                      Integer AtIndex, TRunState& S, Variant& Out);
    // Whether RoomWalk can tell At for E: At stands nowhere inside the
    // arguments of a member call, nor of a call taking places for var
    // parameters but ones worked out ahead (ReadAll: none were), nor inside
    // an array of values; the arguments of other calls are walked in turn.
    static bool RoomWalks(const TExpr& E, Integer AtTok, bool ReadAll);
    // The statement's right side read up to where the room runs out with
    // nesting and the value stack as they stand, then that error (see
    // RoomWalk); returns, with nothing run, where the room does not run
    // out in it, RoomWalk cannot tell or the checks of its calls (see
    // Prepare, made as they are with room) refuse it. A twin without
    // calls needs no checks.
    [[gnu::cold, gnu::noinline]] void RoomOutRun(TFn& F, TRun& R) const;
    bool ValueOf(TFn& F, TRun& R, Variant& X) const;
    // ValueOf's work for a lone call of a script routine whose (at most
    // three) arguments have no calls, while everything stands as the
    // checks last found it (see DirectReady): the light call is made
    // straight, without a prepared state; false, with nothing run, when it
    // has to go the general way. LoneArgs: the call's arguments once
    // looked at (-1: another shape; -2: not looked at yet).
    mutable int8_t LoneArgs = -2;
    void FindLone() const;
    template <size_t N>
    bool LoneValue(TFn& F, TRun& R, Variant& X) const;

    // x := f(...) or the statement f(...) where each argument of f is free
    // of calls but for at most one call g(...) whose arguments are: the
    // script routines that answered the names last time are called
    // straight, without a prepared state, while nothing those answers rest
    // on can have changed (see RunDirect).
    const TCall* DirectOuter = nullptr;
    const TCall* DirectInner = nullptr;
    Integer DirectInnerAt = -1;
    void FindDirect();
    using TRunDirect = bool (TCallAssign::*)(TFn&, TRun&) const;
    TRunDirect DirectRun = nullptr;
    void FindPair();
    // D answers C's name, and C's light call was last found ready for D.
    // Var parameters (written back after the call, see FastCallBody) only
    // where Last: no value worked out before the call is read after it.
    static bool Standing(const TCall& C, const TKxInterpreterFunctionDesc* D, bool Last) {
      return D && C.Callee.ReadyD == D && (Last || !C.Callee.Refs);
    }
    // The value of an argument E free of calls into V, which stands empty:
    // an Integer or Boolean is written in place; false when the tree cannot
    // give it.
    [[gnu::always_inline]] static inline bool FreeArgValue(TRun& R, const TExpr& E, Variant& V) {
      Integer N;
      const TSmall K = SmallOf(E, R, N);
      TVarData& D = V.Data();
      if (K == skInt) D.VType = varInteger, D.VInteger = N;
      else if (K == skBool) D.VType = varBoolean, D.VBoolean = N != 0;
      else return E.Eval(R, V);
      return true;
    }

    // The values of C's arguments without calls, as Prepare works them out.
    // Vals stand empty: an Integer or Boolean is written in place. Every
    // argument but the one at Skip (-1: none) is free of calls.
    template <size_t NArgs>
    [[gnu::always_inline]] static inline bool PureValues(TRun& R, const TCall& C, Variant* Vals,
                                                         Integer Skip = -1) {
      try {
        for (size_t I = 0; I < NArgs; ++I) {
          if (Integer(I) == Skip) continue;
          if (!FreeArgValue(R, *C.Args[I], Vals[I])) return false;
        }
      } catch (...) {
        return false;
      }
      return true;
    }
    // The statement of a direct shape (see FindDirect) while the targets
    // found last time stand as Prepare would find them; false, with nothing
    // run, when it has to go the general way. Between the calls only what
    // Answered looks at is looked at again.
    // NO, NI: the outer call's arguments and the inner call's (0 without
    // an inner call too: DirectInner tells).
    // Whether Prepare would find everything as it found it last time.
    [[gnu::always_inline]] inline bool DirectReady(TFn& F, TRun& R) const {
      return Bails < MaxBails && Roomy(F) && ResolvedQuiet(F) &&
             (Slot < 0 || R.Slots[Slot]);
    }
    // The argument values of a direct statement's call, made empty one by
    // one: an array of Variants is cleared by a block fill, which costs
    // more than the few stores it takes.
    template <size_t N>
    struct TArgValues {
      static constexpr size_t Count = N ? N : 1;
      alignas(Variant) unsigned char Raw[sizeof(Variant) * Count];
      TArgValues() { Make(std::make_index_sequence<Count>()); }
      template <size_t... I>
      [[gnu::always_inline]] inline void Make(std::index_sequence<I...>) {
        (new (Raw + sizeof(Variant) * I) Variant(), ...);
      }
      // Numbers up to varDate, the common arguments, hold nothing to free:
      // one test for all of them, in place.
      [[gnu::always_inline]] inline ~TArgValues() {
        Word Types = 0;
        for (size_t I = 0; I < Count; ++I) Types |= At()[I].Data().VType;
        if (Types > varDate) Free();
      }
      [[gnu::noinline]] void Free() {
        for (size_t I = 0; I < Count; ++I) At()[I].~Variant();
      }
      TArgValues(const TArgValues&) = delete;
      TArgValues& operator=(const TArgValues&) = delete;
      Variant* At() { return std::launder(reinterpret_cast<Variant*>(Raw)); }
      Variant& operator[](size_t I) { return At()[I]; }
      operator Variant*() { return At(); }
    };
    template <size_t NO, size_t NI>
    bool RunDirect(TFn& F, TRun& R) const {
      if (!DirectReady(F, R)) return false;
      const TTarget* const Found = Resolved.Targets.data();
      const TCall& C = *DirectOuter;
      const TCall* const In = DirectInner;
      if (!Standing(C, Found[size_t(C.Index)].D, true)) return false;
      TKxInterpreterFunctionDesc* const DIn = In ? Found[size_t(In->Index)].D : nullptr;
      if (In && !Standing(*In, DIn, false)) return false;
      // Var arguments that are elements or fields (such a call is its
      // statement's only one): their places marked as they are read.
      if constexpr (NI == 0)
        if (!In && (C.Places & C.Callee.Refs)) [[unlikely]]
          return RunPlaced<NO>(F, R);
      // Var arguments that are lone locals of a routine that only
      // computes: nothing but the tree runs, nothing to bind again.
      if constexpr (NI == 0)
        if (!In && C.Callee.Refs && !R.Hooked) {
          Variant X;
          if (RunPureLocals(F, R, C, Found[size_t(C.Index)].D, Integer(NO), X)) {
            ++C.PureRuns;
            if (NotEmpty && X.Data().VType == varEmpty) {
              Sync(F, R, End);
              F.ErrorExpected(RsEInterpreter301);
            }
            Store(F, R, X, F.FStreamUses, true);
            return true;
          }
        }
      TArgValues<NO> Vals;
      if constexpr (NI == 0)
        if (!In) {
          // A lone call: no inner values, and nothing to ask again between calls.
          TKxInterpreterFunctionDesc* const D = Found[size_t(C.Index)].D;
          const uint64_t Uses = F.FStreamUses;
          Variant X;
          // A routine that only computes runs on its tree straight from
          // the arguments' numbers.
          if (LeanPureFits(R, C, D) && LeanPureFree<NO>(F, R, C, D, X)) {
            if (NotEmpty && X.Data().VType == varEmpty) {
              Sync(F, R, End);
              F.ErrorExpected(RsEInterpreter301);
            }
            Store(F, R, X, Uses, true);
            return true;
          }
          if (!PureValues<NO>(R, C, Vals, DirectInnerAt)) return false;
          if (!FastCallN<NO>(F, R, C, D, Vals, X, R.Hooked)) return false;
          if (NotEmpty && X.Data().VType == varEmpty) {
            Sync(F, R, End);
            F.ErrorExpected(RsEInterpreter301);
          }
          Store(F, R, X, Uses, F.FStreamUses == Uses);
          return true;
        }
      TArgValues<NI> InVals;
      // In the order Prepare reads them: the inner call's first.
      if ((In && !PureValues<NI>(R, *In, InVals)) || !PureValues<NO>(R, C, Vals, DirectInnerAt))
        return false;
      const uint64_t Uses = F.FStreamUses, Epoch = KxInterpreterLookupEpoch();
      Variant X;
      if (In) {
        if (!FastCallN<NI>(F, R, *In, DIn, InVals, Vals[DirectInnerAt], R.Hooked))
          return false;
        // A call has run: what answers the outer name is asked as Answered asks.
        const bool Quiet = F.FStreamUses == Uses && KxInterpreterLookupEpoch() == Epoch;
        TKxInterpreterFunctionDesc* const D = Quiet ? Found[size_t(C.Index)].D : nullptr;
        if (!D || !FastCallN<NO>(F, R, C, D, Vals, X, R.Hooked))
          DirectRest(F, R, C, Vals, X, Uses, Epoch);
      } else if (!FastCallN<NO>(F, R, C, Found[size_t(C.Index)].D, Vals, X, R.Hooked)) {
        return false;
      }
      if (NotEmpty && X.Data().VType == varEmpty) {
        Sync(F, R, End);
        F.ErrorExpected(RsEInterpreter301);
      }
      // Calls that ran as compiled code only leave the bindings be (see
      // OnlyComputed).
      Store(F, R, X, Uses, F.FStreamUses == Uses);
      return true;
    }
    template <size_t NO>
    [[gnu::noinline]] bool RunPlaced(TFn& F, TRun& R) const {
      const TCall& C = *DirectOuter;
      TKxInterpreterFunctionDesc* const D = Resolved.Targets[size_t(C.Index)].D;
      const uint64_t Uses = F.FStreamUses;
      Variant X;
      // A routine that only computes: nothing but the tree runs, nothing
      // to bind again (as in RunDirect).
      if (!R.Hooked && RunPurePlaced(F, R, C, D, Integer(NO), X)) {
        ++C.PureRuns;
        if (NotEmpty && X.Data().VType == varEmpty) {
          Sync(F, R, End);
          F.ErrorExpected(RsEInterpreter301);
        }
        Store(F, R, X, Uses, true);
        return true;
      }
      TArgValues<NO> Vals;
      TPlaces Places;
      if (!PlacedValues(R, C, Integer(NO), C.Places & C.Callee.Refs, Vals, Places)) return false;
      if (!GeneralCall<Integer(NO)>(F, R, C, D, Vals, Integer(NO), X, R.Hooked, &Places))
        return false;
      if (NotEmpty && X.Data().VType == varEmpty) {
        Sync(F, R, End);
        F.ErrorExpected(RsEInterpreter301);
      }
      Store(F, R, X, Uses);
      return true;
    }
    // PureValues for a call whose arguments Which are elements or fields:
    // their places marked (Places) and their values read from there.
    static bool PlacedValues(TRun& R, const TCall& C, Integer Count, uint32_t Which, Variant* Vals,
                             TPlaces& Places);
    // The pair's calls, then their operator, as ValueHere makes them.
    template <size_t NL, size_t NG>
    bool RunPair(TFn& F, TRun& R) const {
      if (!DirectReady(F, R)) return false;
      const TTarget* const Found = Resolved.Targets.data();
      const TCall& L = *DirectInner;
      const TCall& G = *DirectOuter;
      TKxInterpreterFunctionDesc* const DL = Found[size_t(L.Index)].D;
      if (!Standing(L, DL, false) || !Standing(G, Found[size_t(G.Index)].D, true)) return false;
      TArgValues<NL> LVals;
      TArgValues<NG> GVals;
      if (!PureValues<NL>(R, L, LVals) || !PureValues<NG>(R, G, GVals)) return false;
      const uint64_t Uses = F.FStreamUses, Epoch = KxInterpreterLookupEpoch();
      const uint32_t PureL = L.PureRuns, PureG = G.PureRuns;
      Variant A, B, X;
      if (!FastCallN<NL>(F, R, L, DL, LVals, A, R.Hooked)) return false;
      const bool Quiet = F.FStreamUses == Uses && KxInterpreterLookupEpoch() == Epoch;
      TKxInterpreterFunctionDesc* const DG = Quiet ? Found[size_t(G.Index)].D : nullptr;
      if (!DG || !FastCallN<NG>(F, R, G, DG, GVals, B, R.Hooked))
        DirectRest(F, R, G, GVals, B, Uses, Epoch);
      const auto& Bin = static_cast<const TBinary&>(*Root);
      if (!(A.Data().VType == varInteger && B.Data().VType == varInteger &&
            KxIntegerOperator(Bin.Op, A.Data().VInteger, B.Data().VInteger, X)) &&
          !QuickOp(Bin.Op, A, B, X))
        Apply(F, R, Bin, A, B, X);
      if (NotEmpty && X.Data().VType == varEmpty) {
        Sync(F, R, End);
        F.ErrorExpected(RsEInterpreter301);
      }
      // (As in RunDirect.)
      Store(F, R, X, Uses, L.PureRuns != PureL && G.PureRuns != PureG && F.FStreamUses == Uses);
      return true;
    }
    [[gnu::noinline]] void DirectRest(TFn& F, TRun& R, const TCall& C, Variant* Vals, Variant& X,
                                      uint64_t Uses, uint64_t Epoch) const;

    // A right side (or the arguments of a call statement, or of a lone
    // call on the right) made of Integer operators over operands without
    // calls and calls of routines that only compute, while the targets
    // found last time stand: worked out on plain numbers, each call run on
    // its tree, without a prepared state or Variants in between. Those
    // calls touch nothing but their own frames, so when anything does not
    // fit (a value of another type, an operator whose result is no
    // Integer, a tree that stops) the statement goes the general way from
    // its start and meets the very same values there.
    // ComputedShape: -2 not looked at yet, -1 another shape, 0 the right
    // side worked out whole, 1 + N its lone call of N arguments (at most
    // three) made the light way after its arguments were worked out so.
    mutable int8_t ComputedShape = -2;
    // Runs in a row that did not fit: a statement that keeps missing (a
    // callee that does more than compute) goes the general way at once.
    mutable uint8_t ComputedMisses = 0;
    static constexpr uint8_t MaxComputedMisses = 16;
    void FindComputed() const;
    // Whether E is of that make; Calls is set when a call stands in it.
    static bool ComputedTree(const TExpr& E, bool& Calls);
    // E worked out so into V (K: Integer or Boolean); false when it does
    // not fit. Ran: a call ran on its tree.
    [[gnu::hot]] static bool ComputedSmall(TFn& F, TRun& R, const TExpr& E, const TTarget* Found,
                                           bool& Ran, Integer& V, TSmall& K);
    // ComputedSmall's call: the callee's tree run on its frame.
    [[gnu::noinline]] static bool ComputedCallValue(TFn& F, TRun& R, const TCall& C,
                                                    const TTarget* Found, bool& Ran, Integer& V,
                                                    TSmall& K);
    bool ComputedValue(TFn& F, TRun& R, const TExpr& E, bool& Ran, Integer& V, TSmall& K) const;
    // DirectReady, or the targets found standing as Prepare finds them
    // after code that read the stream ran (a light call's own stores).
    bool ComputedReady(TFn& F, const TRun& R) const;
    bool RunComputed(TFn& F, TRun& R) const;
    template <size_t N>
    bool ComputedCall(TFn& F, TRun& R, Variant& X) const;

    void Exec(TFn& F, TRun& R) const override;
    [[gnu::noinline]] void ExecMember(TFn& F, TRun& R, TPrepared& P) const;
    // An index of a member target, read as a pure argument is.
    [[gnu::noinline]] static bool IndexValue(TRun& R, const TExpr& E, Variant& Out) {
      try {
        return PureValue(R, E, Out);
      } catch (...) {
        return false;
      }
    }
    bool TargetObject(TFn& F, const TRun& R, Variant& Owner) const;
    [[gnu::noinline]] void TargetOwner(TFn& F, TRun& R, TRunState& S, Variant& Owner) const;
    // A chained target's lone right side (TButton(b).OnClick := Clicked)
    // offered to the member as an event once the owner is read (see
    // TMemberAssign::BoundEvent); empty for any other right side.
    String LoneEvent;
    [[gnu::noinline]] bool ChainEvent(TFn& F, TRun& R, const Variant& Owner) const;
    // The token after the ']' of a chained target's indexed member
    // (TStringList(o).Strings[i] := e) or of a field target's element
    // whose index calls; 0 for none.
    Integer IndexAfterTok = 0;
    // a[F(i)].f := e: the element found once the index is read (see
    // FieldElement); TargetIndex holds the index.
    bool FieldIndexCalls = false;
    [[gnu::noinline]] bool FieldArrayReady(TRun& R) const;
    const Variant* ViaField(const Variant& Rec, const TFieldRef::TVia& W, bool Any = false) const;
    [[gnu::noinline]] void FieldElement(TFn& F, TRun& R, const Variant& Index, Variant& Owner) const;
    // A target whose owner starts with a name only the host answers
    // followed by an index (Data.Objects[i].Text := e): the designator is
    // read whole by the evaluator up to the ':=', as the statement
    // interpreter reads it, then the right side runs and the value is
    // stored through what that reading left (see ExecWhole).
    bool OwnerWhole = false;
    [[gnu::noinline]] void ExecWhole(TFn& F, TRun& R, TPrepared& P) const;
    [[gnu::cold, gnu::noinline]] void ExecWholeInstead(TFn& F, TRun& R, TPrepared& P) const;
    [[gnu::cold, gnu::noinline]] bool ExecWide(TFn& F, TRun& R, TPrepared& P) const;
    void StoreMember(TFn& F, TRun& R, const Variant& Owner, Variant& X,
                     Variant* Indexes = nullptr) const;
    // The value X of the right-hand side (or of the call statement) stored
    // as the statement interpreter ends the statement; Uses: the stream
    // uses when the statement's calls began; Computed: they all ran as
    // trees that only compute (see OnlyComputed), nothing to bind again.
    [[gnu::always_inline]] inline void Store(TFn& F, TRun& R, Variant& X, uint64_t Uses,
                                             bool Computed = false) const {
      if (Statement) {
        F.FValue = std::move(X);
        R.Lazy = End;
        if (F.FStreamUses != Uses) Rebind(F, R);
        else if (!Computed) CheckUnits(F, R);
        return;
      }
      // The assignment itself as the statement interpreter makes it; where
      // it cannot fail, straight into the variable (a unit-level one as a
      // lookup finds its name after the calls).
      const bool Moved = F.FStreamUses != Uses;
      if (Slot >= R.B->VarCount && !Computed) [[unlikely]]
        UnitsAgain(F, R);
      TKxInterpreterVar* V = R.Slots[Slot];
      const Word T = X.Data().VType;
      if (V && T != ArrayType && T != RecordType) {
        const Word Base = V->VTyp & varTypeMask;
        if ((Base == 0 || Base == varVariant || Base == T) && KxCharTakesAsIs(V->Typ, X)) {
          V->Value = X;
          F.FValue = std::move(X);
          // A routine may have left a flag set: the stream would stand here.
          R.Lazy = End;
          // Without code reading the stream nobody could touch the hook or
          // the frame.
          if (Moved) Rebind(F, R);
          else if (!Computed) CheckUnits(F, R);
          return;
        }
      }
      StoreRead(F, R, X);
    }
    [[gnu::noinline]] void StoreRead(TFn& F, TRun& R, Variant& X) const;
  };

  struct TIf : TStmt {
    TX Cond;
    PStmt Then, Else;
    // Below this nesting depth neither the guard nor skipping either branch
    // can reach the limit: with the hook off, one comparison stands for
    // all of them.
    Integer Roomy = 0;
    void Seal() {
      Roomy = std::min({KxMaxNesting, KxMaxNesting - Then->SkipDepth,
                        Else ? KxMaxNesting - Else->SkipDepth : KxMaxNesting});
    }
    void Exec(TFn& F, TRun& R) const override;
  };

  // An if comparing two operands that are each a local or a literal
  // (m = 0, i < n), or an operand worked out by a node of its own with a
  // literal ((i + j) mod 5 = 0, s[i] = 'a'): the comparison's own function
  // is called in place, without the indirect call and the checks a general
  // condition takes. Anything but a Boolean from it (a local holding
  // another kind) goes TIf's way, which works the condition out afresh.
  // (Other comparisons with an operand of its own are left to the general
  // way: more of these functions in this file made the compiler stop
  // inlining parts of the call path; a[j] <= x that way measured slower
  // string and call shapes.)
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  [[gnu::flatten]] static bool CompareTest(const TExpr& E, TRun& R, Integer& V) {
    return BinarySmall<K, L, W>(E, R, V) == skBool;
  }
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  struct TIfCompare final : TIf {
    // Roomy bounded by the nesting the condition's tree may run at.
    Integer Tight = 0;
    bool Test(TRun& R, Integer& V) const {
      // An operand of its own may raise where it cannot tell: the general
      // way then works the condition out, with its error in its place.
      if constexpr (L == owAny) {
        try {
          return CompareTest<K, L, W>(*Cond.Quick, R, V);
        } catch (...) {
          return false;
        }
      } else {
        return CompareTest<K, L, W>(*Cond.Quick, R, V);
      }
    }
    void Exec(TFn& F, TRun& R) const override {
      Integer V;
      if (F.FNesting < Tight && !R.Hooked && F.FValueTop < Cond.StackLimit && Test(R, V))
          [[likely]] {
        struct TLevel {
          Integer& N;
          ~TLevel() { --N; }
        } Level{++F.FNesting};
        if (V) Then->Exec(F, R);
        else if (Else) Else->Exec(F, R);
        return;
      }
      TIf::Exec(F, R);
    }
  };
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  static PStmt IfCompareAs(std::unique_ptr<TIf>& S) {
    if (S->Cond.Quick->SmallFn != &BinarySmall<K, L, W>) return nullptr;
    auto N = std::make_unique<TIfCompare<K, L, W>>();
    N->Tok = S->Tok;
    N->End = S->End;
    N->SkipDepth = S->SkipDepth;
    N->Cond = std::move(S->Cond);
    N->Then = std::move(S->Then);
    N->Else = std::move(S->Else);
    N->Roomy = S->Roomy;
    // The condition runs one level deeper than the if.
    N->Tight = std::min(N->Roomy, N->Cond.NestLimit);
    return N;
  }
  template <TTokenKind K>
  static PStmt IfCompareOp(std::unique_ptr<TIf>& S) {
    if (PStmt N = IfCompareAs<K, owSlot, owSlot>(S)) return N;
    if (PStmt N = IfCompareAs<K, owSlot, owConst>(S)) return N;
    if (PStmt N = IfCompareAs<K, owConst, owSlot>(S)) return N;
    if (PStmt N = IfCompareAs<K, owAny, owConst>(S)) return N;
    return nullptr;
  }
  // An if comparing a local with an Integer literal (m = 0, 0 < n), read
  // in place. An else-if chain of such ifs (if m = 0 then .. else if n = 0
  // then ..) is walked in one call: with the hook off and nesting and the
  // value stack low enough for every link, each link only reads its local,
  // compares and steps the nesting depth as its own call would have.
  // Anything else (the hook on, a local holding another kind, the limits
  // near) goes the way each if takes alone.
  struct TIfLocalConst final : TIf {
    Integer Slot = 0;
    // The condition holds when the local's value lies in [Lo, Lo + Span],
    // or outside it when Outside: every comparison with a literal is one
    // such range.
    Int64 Lo = 0;
    uint64_t Span = 0;
    bool Outside = false;
    // As TIfCompare's.
    Integer Tight = 0;
    // The next link: Else when it is an if of this kind.
    const TIfLocalConst* Next = nullptr;
    // Bounds of the nesting depth and value stack at this link under which
    // the whole chain from here can be walked the quick way.
    Integer ChainTight = 0, ChainStack = 0;
    [[gnu::always_inline]] bool Holds(Integer X) const {
      return (uint64_t(Int64(X) - Lo) <= Span) != Outside;
    }
    // Which outcomes of comparing the local with C make the condition
    // hold (bit 0 less, bit 1 equal, bit 2 greater) as a range.
    void SetRange(unsigned Mask, Integer C) {
      const Int64 Min = INT32_MIN, Max = INT32_MAX;
      Outside = Mask == 5 || Mask == 1 || Mask == 4;  // <>, <, >
      if (Mask == 2 || Mask == 5) Lo = C, Span = 0;                          // =, <>
      else if (Mask == 6 || Mask == 1) Lo = C, Span = uint64_t(Max - C);   // >=, <
      else Lo = Min, Span = uint64_t(C - Min);                              // <=, >
    }
    void Exec(TFn& F, TRun& R) const override;
    [[gnu::noinline]] void One(TFn& F, TRun& R) const;
  };
  static unsigned CompareMask(TTokenKind K) {
    switch (K) {
      case ttEqu: return 2;
      case ttNotEqu: return 5;
      case ttLess: return 1;
      case ttGreater: return 4;
      case ttEquLess: return 3;
      default: return 6;  // ttEquGreater
    }
  }
  template <TTokenKind K>
  static PStmt IfLocalConstAs(std::unique_ptr<TIf>& S) {
    const TExpr* Q = S->Cond.Quick;
    const auto& Bin = static_cast<const TBinary&>(*Q);
    const bool LocalLeft = Q->SmallFn == &BinarySmall<K, owSlot, owConst>;
    if (!LocalLeft && Q->SmallFn != &BinarySmall<K, owConst, owSlot>) return nullptr;
    const TExpr& Local = LocalLeft ? *Bin.LeftQ : *Bin.RightQ;
    const TExpr& Lit = LocalLeft ? *Bin.RightQ : *Bin.LeftQ;
    if (Lit.ConstKind != skInt) return nullptr;
    auto N = std::make_unique<TIfLocalConst>();
    N->Tok = S->Tok;
    N->End = S->End;
    N->SkipDepth = S->SkipDepth;
    N->Slot = Local.DirectSlot;
    const unsigned M = CompareMask(K);
    // Literal first: the same outcome seen from the local's side.
    N->SetRange(LocalLeft ? M : ((M & 1) << 2) | (M & 2) | ((M >> 2) & 1), Lit.ConstValue);
    N->Cond = std::move(S->Cond);
    N->Then = std::move(S->Then);
    N->Else = std::move(S->Else);
    N->Roomy = S->Roomy;
    N->Tight = std::min(N->Roomy, N->Cond.NestLimit);
    N->ChainTight = N->Tight;
    N->ChainStack = N->Cond.StackLimit;
    if (const auto* E = dynamic_cast<const TIfLocalConst*>(N->Else.get())) {
      // The next link runs one level deeper.
      N->Next = E;
      N->ChainTight = std::min(N->ChainTight, E->ChainTight - 1);
      N->ChainStack = std::min(N->ChainStack, E->ChainStack);
    }
    return N;
  }
  static PStmt WithCompare(std::unique_ptr<TIf> S);

  // The loop's entry on the saved-state stack, as the statement interpreter
  // keeps one while a while loop runs.
  struct TStateEntry {
    TFn& F;
    TStackPtr Top;
    TStateEntry(TFn& AF, const TRun& R, Integer Tok) : F(AF) {
      if (F.FStateTop >= KxStackSize - 1) {
        Sync(F, R, Tok);
        F.PushState();
      }
      Top = ++F.FStateTop;
    }
    ~TStateEntry() {
      while (F.FStateTop >= Top) F.RemoveState();
    }
  };

  struct TWhile : TStmt {
    TX Cond;
    PStmt Body;
    const TBlock* BodyBlock = nullptr;
    void Exec(TFn& F, TRun& R) const override;
    // The loop's passes, made for the form of its condition on the first
    // run (see LoopFor).
    mutable void (*Loop)(const TStmt&, TFn&, TRun&) = nullptr;
    template <TTokenKind K, TOperandWay L, TOperandWay W>
    struct TPasses {
      static void Run(const TStmt& S, TFn& F, TRun& R) {
        const auto& Wh = static_cast<const TWhile&>(S);
        for (;;) {
          if (!LoopCondition<K, L, W>(F, R, Wh.Cond, ttDo, "'do'")) break;
          F.FBreak = F.FContinue = false;
          if (Wh.BodyBlock) Wh.BodyBlock->Run(F, R);
          else Wh.Body->Exec(F, R);
          if (F.FBreak || F.FExit) break;
          // A continue is spent: routines the condition calls run their bodies.
          F.FContinue = false;
        }
      }
    };
  };

  // repeat whose list holds a token that starts no statement before its
  // until: the statements before it run once, then the error comes there
  // ("Statement expected" for an else or a do, "'until' expected" for any
  // other); a continue passes over the list to that token and raises
  // "'until' expected" there, while a break or an exit ends the loop after
  // its condition, never read, as passing over a repeat does.
  struct TBadRepeat : TStmt {
    std::vector<TItem> Items;
    Integer BadTok = 0;
    bool Stray = false;  // an else or a do
    void Exec(TFn& F, TRun& R) const override;
  };

  struct TRepeat : TStmt {
    std::vector<TItem> Items;
    // The statements alone, with their places in Items: without the
    // statement hook a ';' does nothing.
    std::vector<const TStmt*> Stmts;
    std::vector<size_t> At;
    Integer BodyTok = 0;
    Integer MaxItemSkip = 0;
    TX Cond;
    void Index() {
      for (size_t I = 0; I < Items.size(); ++I)
        if (Items[I].S) {
          Stmts.push_back(Items[I].S.get());
          At.push_back(I);
          MaxItemSkip = std::max(MaxItemSkip, Items[I].S->SkipDepth);
        }
    }
    long QuietPass(TFn& F, TRun& R) const;
    void Exec(TFn& F, TRun& R) const override;
    // The loop's passes, made for the form of its condition on the first
    // run (see LoopFor).
    mutable void (*Loop)(const TStmt&, TFn&, TRun&) = nullptr;
    template <TTokenKind K, TOperandWay L, TOperandWay W>
    struct TPasses {
      static void Run(const TStmt& S, TFn& F, TRun& R);
    };
    // Continue passes over the body's statements to the loop's own until.
    void SkipBody(TFn& F, TRun& R) const {
      if (F.FNesting + MaxItemSkip <= KxMaxNesting) return;
      Sync(F, R, BodyTok);
      while (F.FTTyp != ttUntil) {
        if (F.FTTyp == ttEmpty) F.ErrorExpected("'until'");
        if (F.FTTyp == ttSemicolon) F.NextToken();
        else if (StatementStarts(F.FTTyp)) F.SkipStatement();
        else F.ErrorExpected("'until'");
      }
    }
  };

  // case e of labels: statement; ... else statements end, with labels of
  // Integer literals and ranges of them, as the statement interpreter runs
  // it: the arms' labels are compared in turn until one hits; the arms
  // after it and the else part are skipped.
  struct TCase : TStmt {
    TX Selector;
    // A label that is more than an Integer literal (a named constant, an
    // expression of them): worked out each time its arm is reached, as the
    // statement interpreter reads it, Low and High in turn.
    struct TLabel {
      TX Low, High;
      bool Range = false;
    };
    struct TArm {
      std::vector<std::pair<Int64, Int64>> Ranges;
      std::vector<TLabel> Labels;  // in place of Ranges
      PStmt S;
      // The last arm may be one the statement interpreter refuses: one
      // starting with a token no label starts with (a string, a bracket),
      // refused whenever it is reached, or labels followed by no ':' at
      // BadTok, refused once they are worked out (see BadArm). -1 for none.
      Integer BadTok = -1;
      bool NoColon = false;
      // Ranges' first label, from its first token to the token after it:
      // where a selector of the other kind is refused.
      Integer LabelTok = -1, LabelEnd = -1;
    };
    std::vector<TArm> Arms;
    // The kind of every arm's Ranges: whole numbers, or Chars by their
    // codes.
    TKxOrdinalKind LabelKind = okWhole;
    bool HasElse = false;
    Integer ElseTok = 0;
    TItems Else;
    // A token in the else part that starts no statement (see TBadToken);
    // -1 for none. Passing over the else part after an arm ran stops there
    // with the statement interpreter's error of passing over it.
    Integer ElseBadTok = -1;
    [[gnu::cold, gnu::noinline]] void ElseBadSkipped(TFn& F, TRun& R) const { BadSkippedAt(F, R, ElseBadTok); }
    // Passing over a list that reads its statements one by one stops at
    // the token Tok that starts no statement, with its error.
    [[gnu::cold, gnu::noinline]] static void BadSkippedAt(TFn& F, TRun& R, Integer Tok);
    // Selector and labels are compared as Int64s (a Cardinal past MaxInt
    // selects the arm of its label).
    // The selector's code and kind (a whole number or a Char).
    Int64 Select(TFn& F, TRun& R, TKxOrdinalKind& Kind) const {
      TSmall K = skOther;
      Integer I;
      Variant V;
      if (FastAny(F, R, Selector, K, I, V)) {
        if (K == skInt) {
          Kind = okWhole;
          return I;
        }
        Int64 N;
        Kind = KxOrdinalOf(V, N);
        if (K == skOther && Kind == okWhole) return N;
      }
      return SelectOther(F, R, Kind);
    }
    [[gnu::noinline]] Int64 SelectOther(TFn& F, TRun& R, TKxOrdinalKind& Kind) const {
      Variant V;
      if (!Selector.Calls || !Selector.Calls->ValueOf(F, R, V)) {
        SlowValue(F, R, Selector, varEmpty, V);
        const Int64 N = KxCaseSelector(V, R.B->T[size_t(Selector.First)].Start, Kind);
        if (F.FTTyp != ttOf) F.ErrorExpected("'of'");
        CheckAt(F, R, Selector.End);
        return N;
      }
      Int64 N;
      if (KxOrdinalOf(V, N) != okWhole) Sync(F, R, Selector.End);
      return KxCaseSelector(V, R.B->T[size_t(Selector.First)].Start, Kind);
    }
    // X's value when the tree gives a whole number of any width.
    static bool FastWhole(TFn& F, TRun& R, const TX& X, Int64& N) {
      TSmall K = skOther;
      Integer I;
      Variant V;
      if (!FastAny(F, R, X, K, I, V)) return false;
      if (K == skInt) {
        N = I;
        return true;
      }
      switch (K == skOther ? V.Data().VType : varEmpty) {
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64:
          N = V.AsInt64();
          return true;
        default:
          return false;
      }
    }
    // Some arm has labels worked out as it is reached (an arm has either
    // those or Integer ranges alone).
    bool HasLabels = false;
    // The arms from the selector on: each arm's labels compared in turn until
    // one hits, the others skipped; the else part when none hit.
    template <bool WithLabels>
    void RunArms(TFn& F, TRun& R, Int64 Sel, TKxOrdinalKind SelKind = okWhole) const {
      bool Matched = false;
      for (const TArm& A : Arms) {
        bool Hit = false;
        if (!Matched) {
          for (const auto& [Low, High] : A.Ranges)
            if (Sel >= Low && Sel <= High) Hit = true;
          if constexpr (WithLabels) {
            if (!A.Ranges.empty() && SelKind != LabelKind) [[unlikely]]
              OtherKind(F, R, A);
            if (!A.Labels.empty() && A.BadTok < 0) Hit = LabelsHit(F, R, A, Sel, SelKind);
          }
        }
        if constexpr (WithLabels)
          if (A.BadTok >= 0) [[unlikely]]
            return BadArm(F, R, A, Sel, Matched, SelKind);
        if (!Hit) {
          SkipCheck(F, R, A.S->Tok, A.S->SkipDepth);
          continue;
        }
        Matched = true;
        A.S->Exec(F, R);
        if (F.AnyFlag()) return;
      }
      if (!HasElse) return;
      if (Matched) {
        for (const TStmt* S : Else.Stmts) {
          if (S->Tok == ElseBadTok) [[unlikely]]
            return ElseBadSkipped(F, R);
          SkipCheck(F, R, S->Tok, S->SkipDepth);
        }
        return;
      }
      // A flag set before the else part ends it with the stream past 'else'.
      R.Lazy = ElseTok + 1;
      RunItems(F, R, Else);
    }
    [[gnu::noinline]] void ExecLabels(TFn& F, TRun& R, Int64 Sel, TKxOrdinalKind SelKind) const {
      RunArms<true>(F, R, Sel, SelKind);
    }
    [[gnu::cold, gnu::noinline]] void BadArm(TFn& F, TRun& R, const TArm& A, Int64 Sel, bool Matched,
                                             TKxOrdinalKind SelKind) const;
    // The Ranges of A reached with a selector of the other kind: refused
    // at the first label, as reading it refuses it.
    [[gnu::cold, gnu::noinline]] void OtherKind(TFn& F, TRun& R, const TArm& A) const {
      Sync(F, R, A.LabelEnd);
      KxInterpreterError(183, R.B->T[size_t(A.LabelTok)].Start);
    }
    // X's value as the reading of an Integer expression gives it, for X
    // with calls run as a right side with calls is (X.Calls); false, with
    // nothing run, when the token-reading way has to read it.
    [[gnu::noinline]] static bool CallsInteger(TFn& F, TRun& R, const TX& X, Integer& N);
    // The same for any whole number, past Integer too when Wide.
    [[gnu::noinline]] static bool CallsWhole(TFn& F, TRun& R, const TX& X, Int64& N, bool Wide);
    // Every label of the arm, in order, as the statement interpreter
    // reads them before it knows whether one matched.
    static bool LabelsHit(TFn& F, TRun& R, const TArm& A, Int64 Sel, TKxOrdinalKind SelKind) {
      bool Hit = false;
      for (const TLabel& L : A.Labels) {
        const Int64 Low = LabelValue(F, R, L.Low, SelKind);
        const Int64 High = L.Range ? LabelValue(F, R, L.High, SelKind) : Low;
        if (Sel >= Low && Sel <= High) Hit = true;
      }
      return Hit;
    }
    static Int64 LabelValue(TFn& F, TRun& R, const TX& X, TKxOrdinalKind SelKind) {
      TSmall K = skOther;
      Integer I;
      Variant V;
      if (FastAny(F, R, X, K, I, V)) {
        if (K == skInt && SelKind == okWhole) [[likely]]
          return I;
        if (K != skOther) V = FromSmall(K, I);
        return LabelOf(F, R, X, V, SelKind);
      }
      if (X.Calls && X.Calls->ValueOf(F, R, V)) return LabelOf(F, R, X, V, SelKind);
      Int64 N;
      const Integer Pos = R.B->T[size_t(X.First)].Start;
      SlowValue(F, R, X, varEmpty, V);
      N = KxCaseLabel(V, Pos, SelKind);
      CheckAt(F, R, X.End);
      return N;
    }
    // The code of the label X whose value the tree gave (V): one of
    // another kind is refused with the stream past the label, where
    // reading it stops.
    [[gnu::noinline]] static Int64 LabelOf(TFn& F, TRun& R, const TX& X, const Variant& V,
                                           TKxOrdinalKind SelKind) {
      Int64 N;
      if (KxOrdinalOf(V, N) == SelKind) return N;
      Sync(F, R, X.End);
      return KxCaseLabel(V, R.B->T[size_t(X.First)].Start, SelKind);
    }
    // Integer ranges alone: a whole selector runs the arms straight away.
    bool Plain = false;
    void ExecOther(TFn& F, TRun& R) const;
    void Exec(TFn& F, TRun& R) const override;
  };

  struct TFor : TStmt {
    Integer Slot;
    Integer VarTok, ToTok, DoTok, BodyTok;
    TX From, To;
    PStmt Body;
    const TBlock* BodyBlock = nullptr;
    // The bound X as an Integer in N; false, with the bound in W, when it
    // is another ordinal (a whole number past Integer, a Char, a Boolean).
    // Kind is the first bound's kind for the last one (okNone for the
    // first): a bound of another kind, or no ordinal, raises error 108.
    [[gnu::always_inline]] bool Bound(TFn& F, TRun& R, const TX& X, bool Last, TKxOrdinalKind Kind,
                                      Integer& N, Variant& W) const {
      if (Kind <= okWhole && TAssign::QuickSmall(F, R, X, N) == skInt) [[likely]]
        return true;
      return SlowBound(F, R, X, Last, Kind, N, W);
    }
    [[gnu::noinline]] bool SlowBound(TFn& F, TRun& R, const TX& X, bool Last, TKxOrdinalKind Kind,
                                     Integer& N, Variant& W) const;
    // The bound X of any ordinal kind (see Bound).
    Variant AnyBound(TFn& F, TRun& R, const TX& X, bool Last, TKxOrdinalKind Kind) const;
    void Exec(TFn& F, TRun& R) const override;
    template <bool Down>
    [[gnu::noinline]] void Passes(TFn& F, TRun& R, Int64 First, Int64 Last) const;
    [[gnu::cold, gnu::noinline]] void SetByName(TFn& F, TRun& R, const Variant& X) const;
    // Counters of the whole types narrower or wider than Integer, Chars
    // (and Strings) and Booleans.
    static bool OrdinalCounter(Word Base) {
      return Base == varByte || Base == varShortInt || Base == varSmallint || Base == varWord ||
             Base == varLongWord || Base == varInt64 || Base == varString || Base == varBoolean;
    }
    // The loop from First, past the Integer way: a counter of another type
    // or a bound of another kind. Last is the last bound when it is read
    // already.
    [[gnu::noinline]] void ExecOrdinal(TFn& F, TRun& R, const Variant& First, const Variant* Last) const;
  };
  // A name followed by an operand (with r do ..., a word the language has
  // no statement for): the statement interpreter reads the name as a
  // designator, with the name's value or error, then finds no ';' at the
  // operand. Nothing of the statement runs after that. Also a designator
  // statement the tree does not take apart (a[F(i)].f(...), u.a[i].f):
  // read the same way, it ends on its ';'.
  struct TNameBeforeOperand : TStmt {
    void Exec(TFn& F, TRun& R) const override;
  };
  // A for loop whose counter has no slot (a name the host, the form or
  // another unit answers): the counter is set by its name on every pass,
  // with the stream where the statement interpreter's stands then.
  struct TForNamed : TFor {
    void Exec(TFn& F, TRun& R) const override;
  };

  // A for statement in a list (see TCompiler::ListTop) missing a word of
  // its own (for i = 1, for i := 1 of 2, no do): the bounds before that
  // place (Read of them) are read as the loop reads them, then the error
  // comes at the token in the word's place. Nothing after it in its list
  // runs, as after an if without its then.
  struct TBadFor : TNoKeyword {
    std::unique_ptr<TFor> Loop;
    Integer Read = 0;
    String Want;
    void Exec(TFn& F, TRun& R) const override;
  };

  // try ... finally ... end and try ... except ... end: the try part and
  // the finally part are nodes, and so are the handlers below when they
  // compile. After a raise or a flag in the try part, the statement ends as
  // the statement interpreter ends it (see Finish); handlers that did not
  // compile are its own, run from where it would stand then.
  struct TTry : TStmt {
    TItems Body;
    bool HasFinally = false;
    TItems Final;
    // An except part without 'on' clauses, compiled.
    bool HasHandler = false;
    TItems Handler;
    // An except part of 'on [Name:] Class do statement' clauses and an
    // optional else part, compiled: the classes are looked up when an
    // exception reaches them, in order, as the statement interpreter looks
    // them up. A clause whose statement names its exception variable runs
    // that statement the token-reading way (the variable is no slot).
    struct TOn {
      String VarName, ClassName;
      Integer ClassTok = 0;
      Integer StmtTok = 0;
      PStmt Stmt;
      bool NamesVar = false;
      // A local's slot has the variable's name: it names the variable while
      // that stands, and is bound again around it.
      bool HidesSlot = false;
      // The class the name meant when last looked up, and under what: the
      // same adapters, registrations, unit-level variables, unit and
      // interpreter (see TTry::SeenClass).
      struct TSeen {
        TClass Class = nullptr;
        TKxInterpreterAdapter *A = nullptr, *S = nullptr;
        uint64_t Epoch = 0, VarsA = 0, VarsS = 0, Unit = 0, Serial = 0;
      };
      mutable TSeen Seen;
    };
    std::vector<TOn> Ons;
    bool HasOn = false;
    bool HasOnElse = false;
    TItems OnElse;
    // Statements after the clauses that are neither a clause nor the else
    // part: the statement interpreter never runs them, it passes over them
    // one by one whether a clause took the exception or none did. A token
    // in them (or in the else part) that starts no statement: -1 for none.
    bool HasAfterOns = false;
    TItems AfterOns;
    Integer AfterOnsBadTok = -1, OnElseBadTok = -1;
    // The first statement after the clauses (past empty ones): refused
    // where passing over them reaches it; -1 for none.
    Integer StrayAfterOns = -1;
    [[gnu::cold, gnu::noinline]] void StrayAfterOnsAt(TFn& F, const TRun& R) const {
      Sync(F, R, StrayAfterOns);
      F.ErrorExpected("'end'");
    }
    static void PassOver(TFn& F, TRun& R, const TItems& L, Integer BadTok) {
      for (const TStmt* S : L.Stmts) {
        if (S->Tok == BadTok) [[unlikely]]
          TCase::BadSkippedAt(F, R, BadTok);
        SkipCheck(F, R, S->Tok, S->SkipDepth);
      }
    }
    // A try part whose last statement leaves the rest of it unread (an if
    // without its then): passing over the try part again after it raised
    // or ended by a flag refuses it where that statement stands.
    bool BodyStops = false;
    // The do the last clause's statement leaves (with E do ..., x := e do
    // ...): the statement interpreter's clauses end there, and passing
    // over what follows them refuses it, whether a clause handled the
    // exception or none did; -1 when the clauses end as they should.
    Integer BadAfterOns = -1;
    [[gnu::cold, gnu::noinline]] void OnsStopped(TFn& F, const TRun& R) const {
      if (F.FNesting + 1 > KxMaxNesting) {
        Sync(F, R, BadAfterOns);
        F.NestingTooDeep();
      }
      Sync(F, R, BadAfterOns);
      F.ErrorExpected("';'");
    }
    void Exec(TFn& F, TRun& R) const override;
    [[gnu::noinline]] void Handle(TFn& F, TRun& R, const std::exception_ptr& Failure,
                                  Exception& E) const {
      // Read by tokens, the handler is read to its 'end' unless it sets a
      // flag itself; one set before it (a finally part's break while the
      // exception was on its way) comes back after it.
      // One pointer for the handler's body keeps it inside the function
      // object, with nothing allocated.
      struct THere {
        TFn& F;
        TRun& R;
        const TItems& Items;
        bool Flagged;
      } Here{F, R, Handler, false};
      F.RunHandler(E, Failure, [H = &Here] {
        RunItems(H->F, H->R, H->Items);
        H->Flagged = H->F.AnyFlag();
      });
      if (!Here.Flagged) R.Lazy = End;
    }
    static void DropPending(TFn& F) {
      F.PayLastError(F.FPendingRaise.get());
      F.FPendingRaise.reset();
      F.FRaising = false;
    }
    [[gnu::noinline]] void TakePending(TFn& F, TRun& R) const;
    static TClass OnClass(TFn& F, TRun& R, const TOn& O);
    // The class O's name meant last time, when nothing it could mean
    // otherwise has changed since; null when it has to be looked up.
    static TClass SeenClass(TFn& F, const TRun& R, const TOn& O);
    static void KeepClass(TFn& F, const TRun& R, const TOn& O, TClass Class);
    static bool NameMayMove(TFn& F, const TRun& R, const String& Name);
    // The statements the statement interpreter skips after the clause
    // that ran (or all of them when none did): skipping them must fail
    // where skipping would.
    void SkipOns(TFn& F, const TRun& R, size_t From) const {
      for (size_t I = From; I < Ons.size(); ++I)
        if (Ons[I].Stmt) SkipCheck(F, R, Ons[I].StmtTok, Ons[I].Stmt->SkipDepth);
    }
    [[gnu::noinline]] void HandleOn(TFn& F, TRun& R, const std::exception_ptr& Failure,
                                    Exception& E) const;
    static void RunOn(TFn& F, TRun& R, const TOn& O, Exception& E, const std::exception_ptr& Failure);
    [[gnu::noinline]] void Finish(TFn& F, TRun& R, const std::exception_ptr& Failure) const;
    [[gnu::noinline]] void FinishByTokens(TFn& F, TRun& R, const std::exception_ptr& Failure) const;
  };

  // o.f := e for a local o holding an object, or a plain name o the
  // interpreter answers with an object (see TFn::ObjectAhead), and e
  // without calls: the value of e is stored as the statement interpreter
  // stores it in the member f of the object o means, the member asked of
  // the object by name. Anything else in o, or an e the tree cannot give,
  // runs the token-reading way from the statement's start (neither reading
  // o nor working out e runs anything).
  struct TMemberAssign : TStmt {
    Integer ObjSlot = -1;
    String ObjName, Name;
    // The right side when it is a lone name: one that names a routine of
    // the unit binds an event the token-reading way.
    String LoneName;
    // That lone name has no slot (a name only the adapters, the host or the
    // interpreter's own lookup answer): read by name, as the evaluator
    // reads it, once no event took it (see StoreByName).
    bool LoneByName = false;
    TX Value;
    // What stored f for the class of the object met last (see KnownStore).
    mutable TKxSetterSite Site;
    TObject* Object(TFn& F, const TRun& R) const {
      if (ObjSlot < 0) return NamedNow(F, R, ObjName);
      const TKxInterpreterVar* V = R.Slots[ObjSlot];
      if (!V || V->Value.Data().VType != varObject() || !KxObjectLive(V->Value.Data())) return nullptr;
      void* O = V->Value.Data().VPointer;
      return !O || KxIsClassAsObject(O) ? nullptr : static_cast<TObject*>(O);
    }
    bool TryFast(TFn& F, TRun& R) const;
    bool NilOwner(TFn& F, TRun& R) const;
    // Whether the lone name on the right bound an event to f of Obj, as the
    // statement interpreter binds it before it reads the right side.
    bool BoundEvent(TFn& F, TRun& R, TObject* Obj) const;
    void StoreByName(TFn& F, TRun& R, TObject* Obj) const;
    // The current argument block naming Obj as the designator's target, the
    // last value left empty, as reading the designator leaves them.
    static TKxInterpreterArgs& ObjectTarget(TFn& F, TRun& R, TObject* Obj);
    // The lone name at LoneTok (the statement ending at End) read into X as
    // the evaluator reads a designator without brackets, in the block
    // F.FCurrArgs, the stream after it.
    static void ReadLone(TFn& F, TRun& R, Integer LoneTok, Integer End, Variant& X);
    void Exec(TFn& F, TRun& R) const override;
  };

  // o.f := e and o.f as a statement, o a plain name that no slot holds and
  // that the interpreter does not answer ahead (a name only the adapters or
  // the host's name event answer): o is asked for by its name as the
  // designator reader asks it (the stream on the '.'), checked as a value
  // before a '.' is, and then f is read, or stored into the statement
  // interpreter's way, in the statement's own argument block. A lone name
  // on the right may bind an event first; e is then worked out by the tree
  // (Value, without calls) or by Rhs (its calls made in order, the
  // evaluator's errors on its way). A right side neither covers (a lone
  // routine's name that binds nothing, nil) is read by the evaluator.
  struct THostMember : TStmt {
    String ObjName, Name, LoneName;
    bool Assign = false;
    // The right side is a lone name without a slot (see TMemberAssign).
    bool LoneByName = false;
    TX Value;
    std::unique_ptr<TCallAssign> Rhs;
    // The target given indexes (o.f[i, ...] := e, o.f(i, ...) := e, x[i] :=
    // e, x(i) := e): each read as the designator reader reads an argument
    // without calls, by the tree or else by the evaluator from its first
    // token (IndexTok[I]); the lone names among them as it records them.
    // Round marks the indexes given in round brackets, which the reader
    // leaves unmarked as indexes (and for which a constant names nothing).
    std::vector<TX> Indexes;
    std::vector<String> IndexNames;
    std::vector<Integer> IndexTok;
    bool Round = false;
    // The first token of e.
    Integer RhsTok = 0;
    // The indexes read into A, as the designator reader leaves them once
    // it stops before ':='; O (if an object) checked as still there.
    [[gnu::cold, gnu::noinline]] void ReadIndexes(TFn& F, TRun& R, TKxInterpreterArgs& A, const Variant* O) const;
    // The value of o, as the designator reader leaves it before f.
    void Owner(TFn& F, TRun& R, Variant& O) const;
    void Read(TFn& F, TRun& R, TKxInterpreterArgs& A, const Variant& O) const;
    void RightSide(TFn& F, TRun& R, TCallAssign::TPrepared* P, Variant& X) const;
    void Exec(TFn& F, TRun& R) const override;
  };
  // x := e for a plain name x that no slot holds (a name only the adapters,
  // the host's name event or the interpreter's own lookup answer): e worked
  // out as THostMember works it out, then stored by the name as the
  // statement interpreter stores it (error 104 at x when nothing takes it).
  struct THostAssign : THostMember {
    void Exec(TFn& F, TRun& R) const override;
    // Exec once the statement's depth and hook are taken.
    void Run(TFn& F, TRun& R) const;
  };
  // S, a field or member assignment TryFast gave up on, through its twin
  // T (see TBody::StmtTwins: the record or object found and the right side
  // worked out as a member target's right side with calls is, the value
  // stored the statement interpreter's way, see TCallAssign::ExecMember),
  // or the token-reading way without one.
  [[gnu::noinline]] static void MemberTwin(TFn& F, TRun& R, const TStmt& S, const TCallAssign* T);
  // o.f := e where the slot ObjSlot holds nil, or nothing while declared of
  // a class: the designator reader's error at f (the token NameTok); returns
  // for anything else.
  [[gnu::cold, gnu::noinline]] static void NilObjectRefused(TFn& F, TRun& R, Integer ObjSlot, Integer NameTok);

  // Operands of loops and element and typed assignments read in place.
  // SmallOf of E with a local's value or an Integer or Boolean literal read
  // here, as SlotSmall and ConstSmall read them, without their call.
  [[gnu::always_inline]] static inline TSmall SmallHere(const TExpr& E, TRun& R, Integer& V) {
    if (E.Read == TExpr::rkSlot && E.DirectSlot >= 0) {
      const TKxInterpreterVar* Var = R.Slots[E.DirectSlot];
      return Var ? SmallOf(Var->Value, V) : skOther;
    }
    if (E.Read == TExpr::rkConst) {
      V = E.ConstValue;
      return E.ConstKind;
    }
    return E.SmallFn(E, R, V);
  }
  // SmallHere, with a sum or difference of a local and a local or a
  // literal (i + 1, s + j, k - 5) worked out here too: its function
  // inlined in place of the call through SmallFn.
  [[gnu::always_inline]] static inline TSmall SmallStep(const TExpr& E, TRun& R, Integer& V) {
    const TExpr::TSmallFn Fn = E.SmallFn;
    if (Fn == &BinarySmall<ttPlus, owSlot, owConst>) return BinarySmall<ttPlus, owSlot, owConst>(E, R, V);
    if (Fn == &BinarySmall<ttPlus, owSlot, owSlot>) return BinarySmall<ttPlus, owSlot, owSlot>(E, R, V);
    if (Fn == &BinarySmall<ttMinus, owSlot, owConst>) return BinarySmall<ttMinus, owSlot, owConst>(E, R, V);
    return SmallHere(E, R, V);
  }
  // A loop's condition that compares two operands, each a local or an
  // Integer literal (j <= n, k > 0), under the operator K read the ways L
  // and W: worked out in the loop's own code, the comparison's function
  // inlined; 1 when it holds, 0 when not, -1 where it gives no Boolean
  // (an operand of another kind: the general way works it out afresh).
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  [[gnu::always_inline]] static inline int LoopTest(TFn& F, TRun& R, const TX& X) {
    if (!Usable(F, X)) return -1;
    Integer V;
    if (BinarySmall<K, L, W>(*X.Quick, R, V) != skBool) return -1;
    return V != 0;
  }
  using TLoopFn = void (*)(const TStmt&, TFn&, TRun&);
  // The loop runner made for the condition X when it has such a form (see
  // LoopTest), Generic otherwise; Make<K, L, W> gives a runner for that
  // form.
  // Condition of a loop whose condition has the form K, L, W (ttEmpty for
  // any other form).
  [[gnu::cold, gnu::noinline]] static void HeldBeforeCondition(TFn& F) {
    if (!F.FHeld.empty()) F.SyncHeldPlaces();
  }
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  [[gnu::always_inline]] static inline bool LoopCondition(TFn& F, TRun& R, const TX& X,
                                                          TTokenKind Term, const char* Expected) {
    // Held places are made one before the condition reads them, as the
    // statement interpreter makes them (see InterpretWhile).
    if (R.Hooked) [[unlikely]]
      HeldBeforeCondition(F);
    if constexpr (K != ttEmpty) {
      const int T = LoopTest<K, L, W>(F, R, X);
      if (T >= 0) return T != 0;
    }
    return Condition(F, R, X, Term, Expected);
  }
  template <template <TTokenKind, TOperandWay, TOperandWay> class Make>
  static TLoopFn LoopFor(const TX& X, TLoopFn Generic) {
    const TExpr* Q = X.Quick;
    if (!X.Live || !Q || Q->Kind != TExpr::ekBinary) return Generic;
    TLoopFn Fn = nullptr;
    switch (static_cast<const TBinary*>(Q)->Op) {
      case ttEqu: Fn = LoopForOp<ttEqu, Make>(*Q); break;
      case ttNotEqu: Fn = LoopForOp<ttNotEqu, Make>(*Q); break;
      case ttLess: Fn = LoopForOp<ttLess, Make>(*Q); break;
      case ttGreater: Fn = LoopForOp<ttGreater, Make>(*Q); break;
      case ttEquLess: Fn = LoopForOp<ttEquLess, Make>(*Q); break;
      case ttEquGreater: Fn = LoopForOp<ttEquGreater, Make>(*Q); break;
      default: break;
    }
    return Fn ? Fn : Generic;
  }
  template <TTokenKind K, template <TTokenKind, TOperandWay, TOperandWay> class Make>
  static TLoopFn LoopForOp(const TExpr& Q) {
    if (Q.SmallFn == &BinarySmall<K, owSlot, owSlot>) return &Make<K, owSlot, owSlot>::Run;
    if (Q.SmallFn == &BinarySmall<K, owSlot, owConst>) return &Make<K, owSlot, owConst>::Run;
    if (Q.SmallFn == &BinarySmall<K, owConst, owSlot>) return &Make<K, owConst, owSlot>::Run;
    return nullptr;
  }

  // -------------------------------------------------------------------------
  // Bodies that only compute
  // -------------------------------------------------------------------------
  // Makes the routines of a TPure from compiled bodies: each call answered
  // as TCallAssign::Answer answers it now, each routine called with the body
  // its light call would run. Anything outside Integers and Booleans, any
  // statement but an if, a block, an empty statement or an assignment to a
  // local, any call of something else, and the routine is not made.
  struct TPureMaker {
    static constexpr size_t MaxRoutines = 16;
    TFn& F;
    TPure& P;
    const TKxInterpreterFunctionDesc* EntryD;
    const TBody& EntryB;
    TCallAssign::TPrepared Prep;
    std::vector<std::pair<const TKxInterpreterFunctionDesc*, TKxPureRoutine*>> Made;
    // A routine called has no compiled body yet: it may have one later.
    bool Later = false;
    // The routine being made: its body and which of its slots are Booleans.
    struct TAt {
      const TBody* B;
      std::vector<char> Bools;
      TKxPureRoutine* R;
    };
    TAt* At = nullptr;

    TPureMaker(TFn& AF, TPure& AP, const TKxInterpreterFunctionDesc* D, const TBody& B)
        : F(AF), P(AP), EntryD(D), EntryB(B) {
      Prep.A = F.FAdapter;
      Prep.S = F.FSharedAdapter;
    }
    // Whether T is Integer or Boolean, and which.
    static bool KindOf(Integer T, char& Bool) {
      if (T != varInteger && T != varBoolean) return false;
      Bool = T == varBoolean;
      return true;
    }
    static Integer NumberOf(const Variant& V) {
      return V.Data().VType == varBoolean ? (V.Data().VBoolean ? 1 : 0) : V.Data().VInteger;
    }
    // Room the compiled body needs above where its frame starts (see
    // TKxPureRoutine): a statement's nesting and its cost.
    void Room(Integer Nest, Integer Cost) {
      At->R->StackRoom = std::max(At->R->StackRoom, Cost + 1);
      At->R->NestRoom = std::max(At->R->NestRoom, Nest + Cost + 2);
    }

    const TBody* BodyOf(TKxInterpreterFunctionDesc* D);

    TKxPureRoutine* Routine(TKxInterpreterFunctionDesc* D, const TBody& B);

    std::unique_ptr<TKxPureStmt> Stmt(const TStmt& S, Integer Nest);
    std::unique_ptr<TKxPureStmt> Assign(TKxPureStmt& N, Integer Slot, const TExpr& E, bool Calls,
                                        Integer Nest) {
      if (Slot < 0) return nullptr;
      bool Bool = false, Want = false;
      if (Slot >= At->B->VarCount) {
        // To a unit-level variable (see TPure::Units).
        N.Kind = TKxPureStmt::kAssignUnit;
        N.Slot = UnitIndex(Slot, Want);
        if (N.Slot < 0) return nullptr;
        N.Cell = &P.UnitVals[N.Slot];
      } else {
        N.Kind = TKxPureStmt::kAssign;
        N.Slot = Slot;
        Want = At->Bools[size_t(Slot)];
      }
      N.Value = Expr(E, Calls, Nest, Bool);
      if (!N.Value || Bool != Want) return nullptr;
      return std::make_unique<TKxPureStmt>(std::move(N));
    }

    std::unique_ptr<TKxPureExpr> Expr(const TExpr& E, bool Calls, Integer Nest, bool& Bool);
    // The unit-level variable the slot Slot (past the locals) of the
    // routine being made names, as its index in P.Units; -1 when the tree
    // cannot hold it (see TPure::Units). (Defined beside the pure calls.)
    Integer UnitIndex(Integer Slot, bool& Bool);
  };

  static bool PureStands(TFn& F, TPure& P);
  // Whether every statement P stands for is still compiled code's.
  static bool PureLive(const TPure& P) {
    for (const Integer* B : P.Bails)
      if (*B >= MaxBails) return false;
    for (const bool* L : P.Live)
      if (!*L) return false;
    return true;
  }
  static bool MakePure(TFn& F, TKxInterpreterFunctionDesc* D, const TBody& B, TPure& P);
  static constexpr Integer MaxPureTries = 16;
  // Runs that had to stop (the limits near, a result no Integer) before
  // the body runs compiled for good.
  static constexpr Integer MaxPureStops = 4;

  // -------------------------------------------------------------------------
  // Compiling
  // -------------------------------------------------------------------------
  struct TCompiler {
    TBody& B;
    Word ArrayType = varArray(), RecordType = varRecord();
    Integer Nesting = 0;
    // Whether the statement compiled is in the try part of a compiled try
    // statement, nearer than any finally or except part.
    bool InTryPart = false;
    // While an expression is compiled: whether script calls may stand in
    // it, how many do, whether anything but operators, literals, locals and
    // calls does, and the evaluator's value-stack entries so far.
    bool AllowCalls = false;
    Integer Calls = 0;
    Integer InArgs = 0;
    bool SawOther = false;
    // Whether a name read as an object (see TNamedObject), or a record
    // field outside arguments that is not read in order (see
    // TCompiler::InOrder), stands in it: those stay out of statements with
    // calls.
    bool SawField = false;
    // Whether a record field stands in an argument of a call: the statement
    // reads those arguments in order (see InOrderOf).
    bool ArgFields = false;
    // Whether the statement has an element or field whose indexes call,
    // read where it stands by the evaluator (see TCompiler::InOrder): its
    // calls' arguments are then all read in order, after it.
    bool ReadCalls = false;
    Integer StackCount = 0;
    // The deepest evaluator level and most value-stack entries Expr's tree reached.
    Integer MaxDepth = 0, MaxStack = 0;
    // Room: the places where reading the expression Eval builds takes an
    // evaluator level or a value-stack entry (see TRoomPlan), from
    // RoomStart on, and the operations before each that may raise or call.
    std::vector<TRoomPoint> RoomPoints{};
    Integer RoomEffects = 0, RoomCalls = 0;
    void RoomStart() {
      RoomPoints.clear();
      RoomEffects = 0;
      RoomCalls = Calls;
      StackCount = 0;
    }
    std::shared_ptr<const TRoomPlan> RoomPlan() const;
    // The built-ins whose names meant the library's routines when the body
    // was compiled: calls of others stay calls.
    uint8_t LiveBuiltins = 0;
    // Type names the unit declares routines of (see OwnTypeNamed).
    std::vector<String> OwnTypeNamed{};
    // Whether the interpreter may answer a plain name that is no local
    // with an object of its own (see TFn::ObjectAhead).
    bool NamedObjects = false;
    // The exception variables of the 'on' clauses whose statements are
    // being compiled: plain names read as the objects they hold.
    std::vector<String> HandlerVars{};
    bool ObjNamed(size_t P) const { return NamedObjects || CaughtNamed(P); }
    // Whether the name at P is the variable of a running 'on' clause.
    bool CaughtNamed(size_t P) const {
      for (const String& N : HandlerVars)
        if (Cmp(N, B.T[P].Text)) return true;
      return false;
    }
    // Whether nil as an argument is a node (see TNil).
    bool NilNodes = false;
    // While the lone right side of a chained member target is compiled:
    // it is offered as an event first (see TCallAssign::ChainEvent), so a
    // routine's name there is read as its call.
    bool LoneEventSide = false;
    // While a case label is compiled.
    bool InLabel = false;
    // While the condition of an if or while is compiled (see Guard).
    bool ColonEnds = false;

    TTokenKind Kind(size_t I) const {
      if (I >= B.T.size()) Fail();
      return B.T[I].Kind;
    }

    size_t VocabEnd(size_t P) const;

    // The matching closing bracket of the one at P.
    size_t Closing(size_t P) const {
      Integer Depth = 0;
      for (;; ++P) {
        TTokenKind T = Kind(P);
        if (T == ttLB || T == ttLS) ++Depth;
        else if ((T == ttRB || T == ttRS) && --Depth == 0) return P;
        else if (!KxInBracketsVocabulary(T)) Fail();
      }
    }

    void CheckStops(size_t First, size_t End) const;

    TX Expr(size_t P, bool WithCalls = false);

    static bool IsOperand(TTokenKind T) { return KxIsOperandToken(T); }

    PExpr Eval(size_t& P, TTokenKind OpTyp, size_t End, Integer Depth);

    PExpr Operand(size_t& P, size_t End, Integer Depth);
    PExpr Element(size_t& P, size_t End, Integer Depth);
    template <class TMake>
    PExpr InOrder(TMake&& Make, Integer Depth);

    // The member after the '.' at Dot of the variable at P (an element of
    // it when Index is given), when it is a plain name: a record field.
    bool FieldName(size_t Dot, size_t End) const {
      if (Dot + 1 >= End || B.T[Dot + 1].Kind != ttIdentifier) return false;
      const TTokenKind After = B.T[Dot + 2].Kind;
      // (A case label's ':' ends it.)
      return After != ttLS && After != ttLB && After != ttPoint &&
             (After != ttColon || ((InLabel || ColonEnds) && Dot + 2 == End));
    }
    void FieldRef(TFieldRef& Ref, size_t P, size_t Dot) const {
      Ref.Slot = B.T[P].Slot;
      Ref.ArrayType = ArrayType;
      Ref.RecordType = RecordType;
      Ref.Name = B.T[Dot + 1].Text;
    }
    // r.p.q.f and a[i].p.q.f: the names p, q of nested records after the
    // '.' at Dot, and Dot moved to the '.' before f.
    void NestedFields(size_t& Dot, size_t End, std::vector<TFieldRef::TVia>& Via) const {
      while (Dot + 3 < End && B.T[Dot + 1].Kind == ttIdentifier && B.T[Dot + 2].Kind == ttPoint &&
             B.T[Dot + 3].Kind == ttIdentifier) {
        Via.push_back(TFieldRef::TVia{B.T[Dot + 1].Text});
        Dot += 2;
      }
    }
    PExpr Field(size_t& P, size_t Dot, size_t End, PExpr Index, PExpr Index2 = nullptr);
    PExpr FieldElementRead(size_t& P, size_t End, Integer Depth);

    PExpr Builtin(size_t& P, size_t End, Integer Depth);
    PExpr ReadHere(size_t& P, size_t End, Integer Depth, size_t Open = 0, bool Lone = false);
    // Whether the brackets opening at Open hold more items than a call
    // takes arguments.
    bool MoreArgsThanTaken(size_t Open) const {
      const size_t Close = Closing(Open);
      Integer Items = 1, Nest = 0;
      for (size_t I = Open + 1; I < Close; ++I) {
        const TTokenKind K = B.T[I].Kind;
        if (K == ttLB || K == ttLS) ++Nest;
        else if (K == ttRB || K == ttRS) --Nest;
        else if (K == ttCol && Nest == 0) ++Items;
      }
      return Items >= KxMaxArgs;
    }
    static void ByteOperands(TBinary& Bin);

    PExpr Call(size_t& P, size_t End, Integer Depth);
    PExpr BareCall(size_t& P, Integer Depth);
    std::unique_ptr<TCall> NameCall(size_t Tok, size_t After, Integer EvalDepth);

    PExpr ArrayArg(size_t& P, size_t E, Integer Depth);

    // Whether the name at I is a whole argument of a call: f(.., x, ..).
    bool LoneArgument(size_t I) const {
      if (I == 0 || I + 1 >= B.T.size()) return false;
      const TTokenKind Before = B.T[I - 1].Kind, After = B.T[I + 1].Kind;
      return (Before == ttLB || Before == ttCol) && (After == ttRB || After == ttCol);
    }
    // Whether nil at I is an operand of its own outside arguments (x := nil,
    // o = nil): not a designator's start, not in a case label, and not the
    // lone right side of a member's assignment (which may unbind an event
    // the statement interpreter's way).
    bool NilOperand(size_t I) const {
      if (InLabel || I + 1 >= B.T.size()) return false;
      const TTokenKind After = B.T[I + 1].Kind;
      if (After == ttPoint || After == ttLB || After == ttLS || After == ttColon) return false;
      if (I > 0 && B.T[I - 1].Kind == ttPoint) return false;
      return LoneEventSide || !(I >= 4 && B.T[I - 1].Kind == ttEqu && B.T[I - 2].Kind == ttColon &&
                                B.T[I - 3].Kind == ttIdentifier && B.T[I - 4].Kind == ttPoint);
    }
    // Whether the right side from P to Q is nil alone (not Null).
    bool LoneNilSide(size_t P, size_t Q) const {
      return Q == P + 1 && Kind(P) == ttIdentifier && B.T[P].Slot < 0 && Cmp(B.T[P].Text, "nil");
    }
    // Whether the name at P is a local or a unit-level name that held no
    // record when the body was compiled: o.f there is an object's member.
    bool ObjectName(size_t P) const {
      const Integer Slot = B.T[P].Slot;
      if (Slot < 0) return false;
      if (Slot < B.VarCount)
        return size_t(Slot) < B.Decls.size() && B.Decls[size_t(Slot)].Init.Data().VType != RecordType;
      const size_t U = size_t(Slot - B.VarCount);
      return U < B.UnitRecords.size() && !B.UnitRecords[U];
    }
    // Whether the name at P is a unit-level name that was no script
    // variable when the body was compiled (see TBody::UnitAhead).
    bool UnitAheadName(size_t P) const {
      const Integer Slot = B.T[P].Slot;
      if (Slot < B.VarCount) return false;
      const size_t U = size_t(Slot - B.VarCount);
      return U < B.UnitAhead.size() && B.UnitAhead[U];
    }
    // o[...] at P for a local or unit-level name o declared of a class:
    // the element of the object it holds (see TCall::DefaultIndex). Others
    // (arrays, strings, Variants) are indexed by the tree itself.
    bool DefaultIndexed(size_t P) const {
      const Integer Slot = B.T[P].Slot;
      if (!ObjectName(P) || P + 1 >= B.T.size() || B.T[P + 1].Kind != ttLS) return false;
      if (Slot < B.VarCount) return size_t(Slot) < B.SlotObjects.size() && B.SlotObjects[size_t(Slot)];
      const size_t U = size_t(Slot - B.VarCount);
      return U < B.UnitObjects.size() && B.UnitObjects[U];
    }
    // o.f(...) at P for a local o, or a unit-level name o holding no record.
    bool MemberCallShape(size_t P, size_t End) const {
      return B.T[P].Slot >= 0 && (B.T[P].Slot < B.VarCount || ObjectName(P) || UnitAheadName(P)) && P + 3 < End &&
             B.T[P + 1].Kind == ttPoint && B.T[P + 2].Kind == ttIdentifier &&
             B.T[P + 3].Kind == ttLB;
    }
    // ... where calls may stand.
    bool MemberCallAt(size_t P, size_t End) const { return AllowCalls && MemberCallShape(P, End); }
    // o.f at P, no argument list, for a local or unit-level o that held no
    // record when the body was compiled: an object's member.
    bool MemberReadShape(size_t P, size_t End) const {
      return ObjectName(P) && (FieldName(P + 1, End) || ChainNext(P + 1, End));
    }
    // o.f.g...: the member after the '.' at Dot is a plain name with
    // another '.' after it.
    bool ChainNext(size_t Dot, size_t End) const {
      return Dot + 3 < End && B.T[Dot + 1].Kind == ttIdentifier && B.T[Dot + 2].Kind == ttPoint &&
             B.T[Dot + 3].Kind == ttIdentifier;
    }
    PExpr Chain(PExpr E, size_t& P, size_t End, Integer Depth);
    // The call E ending at P, or the chain it begins when a '.' and a
    // name follow its arguments (TEdit(Sender).Text, o.f(x).g(y)).
    PExpr Linked(PExpr E, size_t& P, size_t End, Integer Depth) {
      if (!E || P + 1 >= End || B.T[P].Kind != ttPoint) return E;
      return Chain(std::move(E), P, End, Depth);
    }
    bool MemberReadAt(size_t P, size_t End) const { return AllowCalls && MemberReadShape(P, End); }
    // The member f of the object o holds when the statement runs, read as
    // f() would be (see TCallAssign::MemberCall); a record there is read
    // the evaluator's way.
    PExpr MemberRead(size_t& P, Integer Depth, size_t End) {
      PExpr E = MemberLink(P, Depth);
      return Chain(std::move(E), P, End, Depth);
    }
    PExpr MemberLink(size_t& P, Integer Depth);
    // A call of the member f of the object o holds when the statement runs
    // (see TCallAssign::MemberCall).
    PExpr MemberCall(size_t& P, size_t End, Integer Depth) {
      size_t Q = P + 2;
      PExpr E = Call(Q, End, Depth);
      if (!E) return nullptr;
      auto& C = static_cast<TCall&>(*E);
      C.ObjSlot = B.T[P].Slot;
      // Which member answers, and whether it takes var parameters, is known
      // only when the call runs: an element or a field given with no call
      // after it has its place marked then, as the evaluator marks it, so
      // that a var parameter gets it back (a value parameter ignores it).
      for (size_t I = 0; I < C.Args.size() && I < 32 && I < C.ArgPure.size(); ++I) {
        const TExpr* A = C.Args[I].get();
        if (dynamic_cast<const TElem*>(A) || dynamic_cast<const TElem2*>(A) || dynamic_cast<const TField*>(A))
          if (std::all_of(C.ArgPure.begin() + std::ptrdiff_t(I), C.ArgPure.end(), [](char X) { return X != 0; }))
            C.Places |= 1u << I;
      }
      P = Q;
      if (B.T[P - 1].Kind != ttRB) return E;
      return Linked(std::move(E), P, End, Depth);
    }

    // o.f or o.f(...) at P for a plain name o that is no local: the member
    // of the object the interpreter answers o with when the statement runs
    // (a form's component), else the designator the evaluator's way.
    PExpr NamedMember(size_t& P, size_t End, Integer Depth) {
      if (P + 2 >= End || B.T[P + 2].Kind != ttIdentifier) return nullptr;
      const String Name = B.T[P].Text;
      PExpr E = B.T[P + 3].Kind == ttLB ? MemberCall(P, End, Depth)
                : FieldName(P + 1, End) || ChainNext(P + 1, End) ? MemberRead(P, Depth, End)
                                                                 : nullptr;
      if (E) FirstLink(*E).ObjName = Name;
      // o.f[i] (a component's default indexed member, Memo1.Lines[0]): read
      // where it stands, as the evaluator reads it.
      else if (P + 3 < End && B.T[P + 3].Kind == ttLS && AllowCalls)
        return ReadHere(P, End, Depth, P + 3);
      return E;
    }

    // The locals of a right side without calls, read where nothing ran
    // before them in the statement (see TLocal::AheadRead).
    static void MarkAheadReads(TExpr& E) {
      if (auto* L = dynamic_cast<TLocal*>(&E)) L->AheadRead = true;
      else if (auto* Bin = dynamic_cast<TBinary*>(&E)) MarkAheadReads(*Bin->Left), MarkAheadReads(*Bin->Right);
      else if (auto* U = dynamic_cast<TUnary*>(&E)) MarkAheadReads(*U->Operand);
      else if (auto* N = dynamic_cast<TNotEmpty*>(&E)) MarkAheadReads(*N->Operand);
    }

    // The set constructor at P (see TSetCons); null for another form.
    PExpr SetOf(size_t& P, size_t End, Integer Depth);
    // The names NamedObject read other than Self (components, the
    // variables of on clauses): an argument holding one is read when its
    // call is reached, not with the statement's other arguments before the
    // first call (see InOrderOf).
    std::vector<Integer> NamedToks{};
    bool NamedIn(Integer From, Integer To) const {
      for (const Integer T : NamedToks)
        if (T >= From && T < To) return true;
      return false;
    }
    // A plain name the interpreter may answer with an object (see
    // TNamedObject). Beside calls it is read where the statement names it,
    // after the calls before it (see TCallAssign::ValueHere; given to a
    // call, when that call is reached, see InOrderOf), so a component a
    // call before it freed or renamed is looked up as it stands then; Self
    // is the same object wherever the statement reads it.
    // E.Message at P, nothing after the member's name continuing the
    // designator, for a variable E of the 'on' clauses being compiled,
    // where no name is answered ahead of them (see TCaughtMessage), outside
    // the arguments of calls (whose places and values are read their own
    // ways); null for another form.
    PExpr CaughtMessage(size_t& P, size_t End) {
      if (NamedObjects || InArgs > 0 || P + 3 > End || B.T[P + 1].Kind != ttPoint ||
          B.T[P + 2].Kind != ttIdentifier || !Cmp(B.T[P + 2].Text, "Message"))
        return nullptr;
      const TTokenKind After = Kind(P + 3);
      if (After == ttPoint || After == ttLB || After == ttLS || After == ttColon) return nullptr;
      bool Caught = false;
      for (const String& N : HandlerVars) Caught = Caught || Cmp(N, B.T[P].Text);
      if (!Caught) return nullptr;
      // A call before it may free the object: read when its call is reached.
      NamedToks.push_back(Integer(P));
      auto E = std::make_unique<TCaughtMessage>();
      E->Name = B.T[P].Text;
      E->Member = B.T[P + 2].Text;
      E->Tok = Integer(P);
      P += 3;
      return E;
    }
    PExpr NamedObject(size_t& P) {
      if (!Cmp(B.T[P].Text, "Self")) NamedToks.push_back(Integer(P));
      auto E = std::make_unique<TNamedObject>();
      E->Name = B.T[P].Text;
      E->Tok = Integer(P);
      ++P;
      return E;
    }

    // The call of the member right after the object's name: E itself, or
    // the first link of the chain E ends.
    static TCall& FirstLink(TExpr& E) {
      auto* L = static_cast<TCall*>(&E);
      while (L->Base) L = static_cast<TCall*>(L->Base.get());
      return *L;
    }

    // C.f or C.f(...) at P for a plain name C that is no local nor
    // unit-level name: the member of the class C means when the statement
    // runs (a constructor), else the designator the evaluator's way.
    PExpr ClassMember(size_t& P, size_t End, Integer Depth) {
      if (P + 2 >= End || B.T[P + 2].Kind != ttIdentifier) return nullptr;
      const String Name = B.T[P].Text;
      // C.f[i] and the links after it (HostList.Objects[i].Text): a name
      // no class answers is read with them the evaluator's way (see
      // TCallAssign::ClassCall).
      if (P + 3 < End && B.T[P + 3].Kind == ttLS) {
        size_t Q = P + 2;
        PExpr E = Call(Q, End, Depth);
        if (!E) return nullptr;
        static_cast<TCall&>(*E).Indexed = true;
        static_cast<TCall&>(*E).ClassName = Name;
        P = Q;
        return Linked(std::move(E), P, End, Depth);
      }
      PExpr E = B.T[P + 3].Kind == ttLB ? MemberCall(P, End, Depth)
                : FieldName(P + 1, End) || ChainNext(P + 1, End) ? MemberRead(P, Depth, End)
                                                                 : nullptr;
      if (E) FirstLink(*E).ClassName = Name;
      return E;
    }

    static void Collect(const TExpr& E, TCallAssign& CA, Integer& Values);

    template <class T>
    std::unique_ptr<T> Make(size_t Tok) {
      auto S = std::make_unique<T>();
      S->Tok = Integer(Tok);
      return S;
    }

    // Statements handed to the token reader so far.
    Integer Fallbacks = 0;
    PStmt Fallback(size_t Tok, size_t End, const char* Why) {
      ++Fallbacks;
      auto S = Make<TFallback>(Tok);
      S->Why = Why;
      S->End = Integer(End);
      return S;
    }

    // Items up to the closing token (end or until) at P, which is left there.
    // Nothing after P in its list runs: P goes on to the list's end (the
    // end of the try statement for a try part), passed over as the
    // statement interpreter passes over a block.
    void ToListEnd(size_t& P) {
      Integer Depth = 1;
      for (;; ++P) {
        const TTokenKind K = Kind(P);
        if (K == ttBegin || K == ttTry || K == ttCase) ++Depth;
        else if (K == ttEnd && --Depth == 0) return;
        else if (K == ttEmpty) {
          // Where the text ends inside the body, so does the list.
          if (B.OpenEnd) return;
          Fail("a token that starts no statement");
        }
      }
    }

    // BadRaises: the list is one the statement interpreter runs to its end
    // and passes over by counting blocks (begin, a finally or except part,
    // the body), so a token in it that starts no statement raises only when
    // reached; other lists refuse such a token.
    // BadReached: such a token raises when reached, while passing over
    // the list reads its statements one by one (a case statement's else
    // part).
    // BadStops: the list ends at such a token, P left on it (a repeat's,
    // see TBadRepeat).
    std::vector<TItem> Items(size_t& P, TTokenKind Close, TTokenKind OrClose = ttEmpty,
                             bool BadRaises = false, bool BadReached = false, bool BadStops = false) {
      if (OrClose == ttEmpty) OrClose = Close;
      std::vector<TItem> Out;
      for (;;) {
        TTokenKind K = Kind(P);
        if (StatementStarts(K)) {
          // A try part too: passing over it again refuses such a statement
          // (see TTry::BodyStops).
          ListTop = BadRaises && ((Close == ttEnd && OrClose == ttEnd) || (Close == ttExcept && OrClose == ttFinally));
          PStmt S = Statement(P);
          const auto* Bad = dynamic_cast<const TNoKeyword*>(S.get());
          const bool Raises = Bad && !Bad->Alone;
          Out.push_back(TItem{std::move(S), 0});
          if (Raises) {
            ToListEnd(P);
            return Out;
          }
        } else if (K == ttSemicolon) {
          Out.push_back(TItem{nullptr, Integer(P)});
          ++P;
        } else if (K == Close || K == OrClose) {
          return Out;
        } else if ((BadRaises && ((Close == ttEnd && OrClose == ttEnd) ||
                                  (Close == ttExcept && OrClose == ttFinally))) ||
                   (BadReached && (K != ttEmpty || B.OpenEnd))) {
          // In a try part the list is left at the try statement's end.
          auto S = Make<TBadToken>(P);
          S->InTry = BadRaises && Close == ttExcept;
          ToListEnd(P);
          S->End = Integer(P);
          Out.push_back(TItem{std::move(S), 0});
          return Out;
        } else if (BadStops && (K != ttEmpty || B.OpenEnd)) {
          return Out;
        } else {
          Fail("a token that starts no statement");
        }
      }
    }

    // The condition after the keyword at P and the keyword that ends it
    // (then, do); P goes past that.
    // With Missing, a condition that Keyword does not follow is given back
    // with P on the token in its place, Missing set.
    TX Guard(size_t& P, TTokenKind Keyword, bool* Missing = nullptr) {
      // The evaluator reads the condition with no assignment in it: a ':'
      // after a name ends it (if a := b then ...).
      TKeepValue<bool> Colon(ColonEnds);
      ColonEnds = true;
      TX X = Condition(++P);
      ColonEnds = Colon.Was;
      ExprTwin(X);
      P = size_t(X.End);
      if (Kind(P) != Keyword && Missing) {
        *Missing = true;
        return X;
      }
      if (Kind(P) != Keyword) Fail();
      ++P;
      return X;
    }

    PStmt Statement(size_t& P);
    // A statement nested deeper than the tree is made: read by tokens if
    // ever run (where the statement interpreter raises its nesting error
    // first); passed over as that passes over it, by counting, not nesting.
    [[gnu::cold, gnu::noinline]] PStmt Deeper(size_t& P, const char* Why);
    // Where the statement interpreter's skip over the statement at P ends,
    // and how deep it nests on the way; Why is the failure when it refuses
    // the statement.
    size_t SkipOver(size_t P, const char* Why, Integer& Deepest);
    // S (a TNoKeyword) standing alone (see TNoKeyword::Alone): P goes to
    // where passing over it ends.
    // With SkipMayRaise, one whose skip refuses it is SkipRaises.
    [[gnu::cold, gnu::noinline]] PStmt Alone(PStmt S, size_t& P, bool SkipMayRaise);
    // Set for the statement an if or while in a list holds (see
    // TSkipRaises), read once as that statement is compiled.
    bool HeldByTop = false;
    // The if or while at Tok with condition Cond, in a list, whose
    // statement Then (or Else, when given) is SkipRaises (see
    // TSkipRaises); null for another.
    PStmt SkipRaisesOf(size_t Tok, TX& Cond, PStmt& Then, PStmt* Else, TTokenKind Keyword, const char* Expected,
                       size_t P);
    // Set for a statement that stands in a list whose token that starts no
    // statement raises only when reached (see Items): the statement
    // interpreter passes over such a list by counting blocks, never reading
    // its statements, so one of them may raise the error of a missing
    // keyword when it is reached.
    bool ListTop = false;
    PStmt NoKeyword(size_t Tok, TX Cond, size_t P, TTokenKind Keyword, const char* Expected);
    // The statement at P the text ends right after (see TEndsAtText), or null.
    [[gnu::cold, gnu::noinline]] PStmt EndsAtText(size_t& P);
    // The repeat at Tok whose list (Items so far) holds the token at P that
    // starts no statement (see TBadRepeat); P goes past its condition.
    PStmt BadRepeat(size_t Tok, std::vector<TItem> Items, size_t& P);
    // The for statement at Tok refused at P (see TBadFor); Loop holds the
    // bounds read before P, when there are any.
    PStmt BadFor(size_t Tok, std::unique_ptr<TFor> Loop, Integer Read, size_t P, const String& Want);

    TX Condition(size_t P);
    // X's parts when the evaluator stops in it at an operand right after
    // an operand (see TStray); X is left as it was otherwise.
    void StrayOf(TX& X, size_t Open = 0);
    // The condition at P stopped by a word inside a round bracket it
    // leaves open (if (a + b then): X up to that word, its parts as
    // StrayOf finds them (Open the bracket); false for another form.
    bool OpenBracket(size_t P, TX& X);
    // Makes the twin of X, a tree without calls (see TBody::ExprTwins),
    // once the body's tree is made.
    void ExprTwin(const TX& X);
    void ExprTwinOf(Integer First, Integer End);
    std::shared_ptr<TCallAssign> ExprCall(TX& Y, Integer First, Integer End, Integer& Values);
    // Twins are made after the body's tree (BuildTwins), so that the
    // tree's nodes lie together: each by its first token, with the 'on'
    // clause variables that stood where it was met.
    struct TTwinJob {
      std::vector<String> HandlerVars;
      std::function<void()> Make;
    };
    std::map<Integer, TTwinJob> TwinJobs, ExprTwinJobs;
    void Later(std::map<Integer, TTwinJob>& Jobs, Integer Tok, std::function<void()> Make) {
      Jobs[Tok] = TTwinJob{HandlerVars, std::move(Make)};
    }
    void BuildTwins();

    PStmt TryOf(size_t& P);

    void OnClauses(size_t& P, TTry& S);

    // How S reads its exception object at P, which ends at Q.
    void RaiseObjectOf(TRaise& S, size_t P, size_t Q);

    // A label: an Integer literal, negated or not.
    Integer Label(size_t& P, TKxOrdinalKind& LabelKind) const {
      if (Kind(P) == ttString) {
        // A Char, by its code.
        Int64 Code;
        if (KxOrdinalOf(B.T[P].Value, Code) != okChar) Fail();
        LabelKind = okChar;
        ++P;
        return Integer(Code);
      }
      LabelKind = okWhole;
      const bool Negated = Kind(P) == ttMinus;
      if (Negated) ++P;
      const TTok& Tk = B.T[P];
      if (Kind(P) != ttInteger || Tk.Value.Data().VType != varInteger) Fail();
      ++P;
      const Integer V = Tk.Value.Data().VInteger;
      if (Negated && V == std::numeric_limits<Integer>::min()) Fail();
      return Negated ? -V : V;
    }

    TX LabelExpr(size_t& P);

    PStmt CaseOf(size_t& P);
    size_t CaseEnd(size_t Tok) const;
    // Where an expression read from a label ends at the latest (0: where
    // its words end).
    size_t ExprLimit = 0;
    // While a part of an expression is compiled (see StrayOf): the tree
    // ends at ExprLimit, whatever token stands there.
    bool CutAtEnd = false;
    // While a plain assignment's right side is compiled: text the evaluator
    // refuses is a node that raises its error when reached (see TBadText),
    // and whether one was made in the expression compiled last.
    bool BadTextNodes = false, BadTextMade = false;
    struct TBadTextNodes {
      TCompiler& C;
      TBadTextNodes(TCompiler& To, bool On) : C(To) { C.BadTextNodes = On; }
      ~TBadTextNodes() { C.BadTextNodes = false; }
    };
    PExpr BadText(size_t& P, size_t End, bool Follows) {
      auto N = std::make_unique<TBadText>();
      N->Tok = Integer(P);
      N->Follows = Follows;
      // Nothing after it is read.
      P = End;
      BadTextMade = true;
      return N;
    }

    [[gnu::cold, gnu::noinline]] PExpr ReadThenBadText(PExpr Read, size_t& P, size_t End) {
      auto Bin = NewBinary(ttPlus);
      Bin->Op = ttPlus;
      Bin->Left = std::move(Read);
      Bin->Right = BadText(P, End, true);
      Bin->After = Integer(End);
      Bin->RoomBefore = Integer(RoomPoints.size());
      MaxStack = std::max(MaxStack, StackCount + 2);
      return Bin;
    }

    void InOrderOf(TCallAssign& CA, size_t Tok, size_t Q) const;

    PStmt CallStatement(size_t Tok, size_t Q);
    std::unique_ptr<TCallAssign> StatementOfCall(size_t Tok, size_t Q, Integer Cost, PExpr Root);

    PStmt BareCallStatement(size_t Tok, size_t Q);

    PStmt MemberStatement(size_t Tok, size_t Q);
    PStmt ElementMemberStatement(size_t Tok, size_t Q);

    PStmt MemberAssign(size_t Tok, size_t Q);
    PStmt HostMember(size_t Tok, size_t Q);
    PStmt HostAssign(size_t Tok, size_t Q);
    PStmt StrayAssign(size_t Tok, size_t Q);

    bool HostIndexes(size_t Open, THostMember& S);
    bool CallingHostIndexes(size_t Close, THostMember& S);
    bool HostStray(THostMember& S, size_t Rhs, size_t Q);
    bool TargetIndexes(size_t First, size_t Close, std::vector<PExpr>& Indexes,
                       std::vector<String>& Names);

    PStmt IndexedMemberAssign(size_t Tok, size_t Q);

    PStmt DefaultIndexAssign(size_t Tok, size_t Q);

    PStmt ChainAssign(size_t Tok, size_t Q);
    PStmt LinkedDesignator(size_t Tok, size_t Q);
    PStmt WholeOwnerAssign(size_t Tok, size_t Q, size_t P, size_t LastDot, size_t IndexClose);
    void WholeTwinLater(size_t Tok, size_t Q, size_t P, size_t LastDot, size_t IndexClose);
    void EarlyPlacesOf(TCallAssign& CA);

    PStmt Element2Assign(size_t Tok, size_t Q);

    PStmt ElementCallsAssign(size_t Tok, size_t Q);
    size_t ItemEnd(size_t A, size_t Close) const;
    bool IndexEnds(size_t First, size_t Close, std::vector<size_t>& Ends);
    // An index from A to E read as a call's argument; null where it may
    // not be compiled so. Calls and ArgFields tell what it holds.
    PExpr CallingIndex(size_t A, size_t E);
    std::unique_ptr<TCallAssign> IndexesAssignOf(size_t Tok, size_t Q, size_t Close,
                                                 const std::vector<size_t>& Ends, const char*& Why,
                                                 Integer& CallCount);

    PStmt FieldAssign(size_t Tok, size_t Q);
    PStmt DesignatorStatement(size_t Tok, size_t Q);
    // The index of a[i].f or the two of a[i, j].f from Tok + 2 to Close,
    // without calls, into Index and Index2 (left empty for one index).
    bool FieldIndexes(size_t Tok, size_t Close, TX& Index, TX& Index2);
    // a[F(i)].f := e (see the definition).
    PStmt FieldIndexCalls(size_t Tok, size_t Q, size_t Close);
    // The ':=' after a designator's brackets and member names (see the
    // definition).
    size_t AssignedDesignatorEnd(size_t P, size_t Q, size_t& Last);
    // a[i][j] := e and a[i][j].f := e (see the definition).
    PStmt NestedElementAssign(size_t Tok, size_t Q, size_t Close);
    // a[i][j] with indexes without calls (see the definition).
    PExpr ElementOfElement(size_t& P, size_t Close, size_t End, Integer Depth, bool AsTarget = false);
    // r.f[i] := e and a[i].f[j] := e (see the definition).
    PStmt FieldElementAssign(size_t Tok, size_t Q, size_t Open);

    // The declared type of the local in Slot when it is Integer, Boolean or
    // Double (see TTypedAssign); 0 for anything else.
    Word TypedBase(Integer Slot) const {
      if (Slot < 0 || Slot >= B.VarCount || size_t(Slot) >= B.Decls.size()) return 0;
      const Word T = B.Decls[size_t(Slot)].VTyp;
      if (T & varByRef) return 0;
      const Word Base = T & varTypeMask;
      return Base == varInteger || Base == varBoolean || Base == varDouble ? Base : 0;
    }

    // Whether the local in Slot is declared Int64 (see TWideAssign).
    bool WideLocal(Integer Slot) const {
      if (Slot < 0 || Slot >= B.VarCount || size_t(Slot) >= B.Decls.size()) return false;
      const TBody::TDecl& D = B.Decls[size_t(Slot)];
      return !(D.VTyp & varByRef) && Cmp(D.Typ, "Int64");
    }

    PStmt Identifier(size_t& P);
    // The twin of an assignment without calls (see TAssign::Twin): the
    // right side from Rhs to Q compiled afresh, and for an element target
    // its index from IndexFirst to IndexClose (0: a plain target).
    std::shared_ptr<const TCallAssign> TwinOf(size_t Tok, size_t Q, size_t Rhs, const TTok& Name,
                                              size_t IndexFirst, size_t IndexClose);
    // The twin of a field assignment without calls (see TFieldAssign::Twin):
    // Dot the first '.', IndexClose the ']' of an element's index (0: none).
    std::shared_ptr<const TCallAssign> FieldTwinOf(size_t Tok, size_t Q, size_t Dot, size_t IndexClose);
    std::unique_ptr<TCallAssign> CallAssignOf(size_t Tok, size_t Q, const String& Target, TX& V,
                                              PExpr TargetBase = nullptr,
                                              std::vector<PExpr>* CallIndexes = nullptr);
  };

  // Whether a variable declared of the type named Typ (VTyp as the
  // declaration parsed it) is of a class: TObject itself, or a type name
  // the declaration gave no type of its own that names a class the adapters
  // know. (Other names the declaration leaves untyped, WideString or Int64
  // say, hold strings and numbers.) A parameter passed by reference is not.
  static bool ClassTyped(TFn& F, const String& Typ, Word VTyp) {
    if (VTyp == varObject()) return true;
    if (VTyp != 0 || Typ.empty()) return false;
    const String Key = KxFoldName(Typ);
    for (TKxInterpreterAdapter* A : {F.FAdapter, F.FSharedAdapter})
      if (A && A->PlainClass(Key)) return true;
    return false;
  }

  static void BindUnitNames(TFn& F, TBody& B);
  static std::vector<String> OwnTypeNamed(TFn& F, const TBody& B);

  static std::shared_ptr<TBody> Compile(TFn& F, Integer ParamCount, bool HasDesc);

  // Descendant classes: whether F is a unit interpreter whose lookups go
  // the library's way (its own classes at no cost, see LocalsFirst).
  static bool OwnUnitLookups(TFn& F) {
    const std::type_info& T = typeid(F);
    if (T == typeid(TKxInterpreterProgram) || T == typeid(TKxInterpreterUnit)) return true;
    return T != typeid(TKxInterpreterFunction) && F.LocalsFirst() &&
           dynamic_cast<TKxInterpreterUnit*>(&F) != nullptr;
  }

  // Bodies of descendants whose lookups answer names themselves, run as a
  // tree that asks those members at the token reader's moments (see
  // KxInterpreter.asking.cpp).
  struct TAsk;
  // Runs the body at the current 'begin' that way; false, with nothing
  // done, when F is not of such a class, reads tokens by its switch, or the
  // body cannot be run so.
  static bool RunAsking(TFn& F, TKxInterpreterFunctionDesc* FunDesc, TFrame* Frame, Integer ParamCount);
  // A script that is one expression, the stream on its first token, worked
  // out into Out by that tree as the evaluator reads it, the stream left
  // where the evaluator leaves it; false, with nothing read, when F reads
  // tokens by its switch or the tree does not read the whole text as one
  // expression.
  static bool LoneExpression(TFn& F, Variant& Out);
  // Whether F's bodies run on that tree: F is of a class it follows and
  // does not read tokens by its switch.
  static bool RunsAsking(TFn& F);
  static void NoteSwitch(TFn& F, bool On);
  // The statement of B from Tok to End (found and set when not Known) as
  // that tree runs it, standing as a statement of this tree; null when the
  // tree would leave it whole to the token reader.
  struct TAsked;
  // EndsAtDo: a statement ending at a do it leaves (see TTry::BadAfterOns)
  // is given too, when passing over it raises nothing.
  static PStmt AskingStatement(const TBody& B, size_t Tok, size_t& End, bool Known, bool EndsAtDo = false);
  // A statement given up by its node (nesting and hook done) run that way
  // instead of by tokens, the stream left where the token reader leaves
  // it; false, with nothing done, when that tree does not cover it.
  static bool AskInstead(TFn& F, TRun& R, const TStmt& S);
  // The expression from First to End worked out into X that way, as
  // Expression1 reads it from the tokens, the stream left after it; false,
  // with nothing done, when that tree does not cover it.
  static bool AskingExpression(TFn& F, TRun& R, Integer First, Integer End, Variant& X);
};

}  // namespace kx
