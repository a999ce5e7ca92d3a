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
#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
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

namespace kx {

namespace {
// Bodies beyond this many tokens stay token-read.
constexpr size_t MaxBodyTokens = 200000;
// Statements nest no deeper than this in the tree.
constexpr Integer MaxStatementNesting = 100;
// Expressions nest no deeper than this in the tree.
constexpr Integer MaxTreeDepth = 64;
// A right-hand side with more calls, or more arguments without calls in
// them, stays token-read.
constexpr size_t MaxCalls = 8;
constexpr size_t MaxPureArgs = 16;
// After this many evaluations that had to be redone the token-reading way, a
// node stops trying.
constexpr Integer MaxBails = 16;

struct TCompileFailed {};

// The array of an interpreter array value; null for anything else.
TKxInterpreterArrayRec* ArrayRec(const Variant& V, Word ArrayType) {
  if (V.Data().VType != ArrayType) return nullptr;
  return static_cast<TKxInterpreterArrayRec*>(V.Data().VPointer);
}

// The text of a varString without a copy.
const String EmptyText;
const String& TextOf(const Variant& V) {
  const auto* Block = static_cast<const vcl::detail::TVarStrBlock*>(V.Data().VString);
  return Block ? Block->Text : EmptyText;
}

// What a tree expression's Small gives: an Integer or a Boolean payload, or
// "ask Eval".
enum TSmall { skOther, skInt, skBool };
// Why the last compile of this thread failed, for the tally below.
thread_local const char* FailWhy = "";
[[noreturn]] void Fail(const char* Why = "unsupported form") {
  FailWhy = Why;
  throw TCompileFailed();
}

// What compiled code handed to the token reader, by what it could not run
// itself. Only the slow paths count, so a lock costs nothing that matters.
struct TTokenReadTally {
  std::mutex Lock;
  std::map<String, std::uint64_t> Counts;
};
TTokenReadTally& TokenReadTally() {
  // Never freed: statements may still run while static objects go.
  static auto* Tally = new TTokenReadTally;
  return *Tally;
}
// The node class's own name, without its enclosing classes.
String NodeName(const std::type_info& Type) {
  int Status = 0;
  char* Full = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status);
  String Name = Full && Status == 0 ? Full : Type.name();
  std::free(Full);
  const size_t Colons = Name.rfind("::");
  return Colons == String::npos ? Name : Name.substr(Colons + 2);
}
[[gnu::cold, gnu::noinline]] void NoteTokenRead(const char* Kind) {
  TTokenReadTally& T = TokenReadTally();
  std::lock_guard<std::mutex> Hold(T.Lock);
  ++T.Counts[Kind];
}
}  // namespace

String KxTokenReadKinds() {
  TTokenReadTally& T = TokenReadTally();
  std::lock_guard<std::mutex> Hold(T.Lock);
  String Out;
  for (const auto& [Kind, Count] : T.Counts) Out += Kind + " " + std::to_string(Count) + "\n";
  return Out;
}

// Internal to this file: its members bind here, not through the library's exports.
struct __attribute__((visibility("hidden"))) TKxInterpreterFunction::TCompiled {
  using TFn = TKxInterpreterFunction;

  struct TTok {
    TTokenKind Kind;
    Integer Start;
    String Text;
    Variant Value;
    Integer Slot = -1;  // identifiers naming a local: its declaration index
  };

  struct TBody;
  struct TAhead;
  struct TCaught;
  struct TRun {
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
    TKxInterpreterAdapter* UnitAdapter = nullptr;
    uint64_t UnitEpoch = 0, UnitVars = 0, UnitSerial = 0;
    // The built-in routines (a bit each, see TBuiltin) whose names mean the
    // run-time library's own routine now; bound with the unit-level slots.
    uint8_t Builtins = 0;
    // Set while a descendant answers names ahead (see TAhead).
    TAhead* Ahead = nullptr;
    // The interpreter running the body, for nodes that look names up.
    TFn* Fn = nullptr;
    // The exception variables of the 'on' clauses running now, innermost
    // first (see TTry::RunOn).
    const TCaught* Caught = nullptr;
  };
  // An 'on Name: Class do' clause's variable while its statement runs: a
  // local of the frame that no slot names, read by its name (its value now:
  // a statement the token-reading way may have assigned it).
  struct TCaught {
    const String& Name;
    const TKxInterpreterVar* Var;
    const TCaught* Outer;
  };
  // The object a plain name that no slot names means now: an exception
  // variable of a running 'on' clause (unless names are answered ahead,
  // which come before it), else what the interpreter answers ahead.
  static TObject* NamedNow(TFn& F, const TRun& R, const String& Name) {
    if (R.Caught && !R.Ahead) [[unlikely]]
      for (const TCaught* C = R.Caught; C; C = C->Outer)
        if (Cmp(C->Name, Name)) {
          // No longer a live object: the evaluator's way reads it.
          const TVarData& D = C->Var->Value.Data();
          if (D.VType != varObject() || !D.VPointer || !KxObjectLive(D)) return nullptr;
          return static_cast<TObject*>(D.VPointer);
        }
    return F.ObjectAhead(Name);
  }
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
  struct TExpr {
    virtual ~TExpr() = default;
    // False when the value cannot be given here; nothing has changed then.
    virtual bool Eval(TRun& R, Variant& Out) const = 0;
    // The value when it is an Integer or a Boolean, without a Variant;
    // skOther when Eval has to tell.
    virtual TSmall Small(TRun& R, Integer& V) const { return skOther; }
    // The value as a number without a Variant: 1 for an Integer, 2 for a
    // Double (in D either way), 0 when Eval has to tell.
    virtual int Num(TRun& R, Double& D) const {
      Integer V;
      if (SmallOf(*this, R, V) != skInt) return 0;
      D = V;
      return 1;
    }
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
  static TSmall GenericSmall(const TExpr& E, TRun& R, Integer& V) {
    switch (E.Read) {
      case TExpr::rkSlot: {
        TKxInterpreterVar* Var = R.Slots[E.DirectSlot];
        return Var ? SmallOf(Var->Value, V) : skOther;
      }
      case TExpr::rkConst:
        V = E.ConstValue;
        return E.ConstKind;
      case TExpr::rkLocalConst:
        return LocalConstSmall(E, R, V);
      default:
        return E.Small(R, V);
    }
  }
  static int NumOf(const Variant& X, Double& D) {
    if (X.Data().VType == varDouble) {
      D = X.Data().VDouble;
      return 2;
    }
    if (X.Data().VType == varInteger) {
      D = X.Data().VInteger;
      return 1;
    }
    return 0;
  }
  // E's Num, with locals and literals read here without a call.
  [[gnu::always_inline]] static inline int NumOfExpr(const TExpr& E, TRun& R, Double& D) {
    return E.NumFn(E, R, D);
  }
  static int GenericNum(const TExpr& E, TRun& R, Double& D) {
    if (E.DirectSlot >= 0) {
      const TKxInterpreterVar* V = R.Slots[E.DirectSlot];
      return V ? NumOf(V->Value, D) : 0;
    }
    if (E.NumKind) {
      D = E.NumValue;
      return E.NumKind;
    }
    return E.Num(R, D);
  }
  static Variant FromSmall(TSmall K, Integer V) {
    return K == skInt ? Variant(V) : Variant(V != 0);
  }
  using PExpr = std::unique_ptr<TExpr>;

  struct TLit : TExpr {
    TLit() { Kind = ekLit; }
    Variant Value;
    bool Eval(TRun&, Variant& Out) const override {
      Out = Value;
      return true;
    }
    TSmall Small(TRun&, Integer& V) const override { return SmallOf(Value, V); }
    int Num(TRun&, Double& D) const override { return NumOf(Value, D); }
  };
  // nil as a whole argument of a call: the nil pointer, while no class
  // named nil is registered (classes come before it) and no local can have
  // taken the name (the frame has not grown); otherwise the evaluator's way.
  struct TNil : TExpr {
    // The adapters and lookup epoch it was last found so under.
    mutable const void *A = nullptr, *S = nullptr;
    mutable uint64_t Epoch = 0;
    bool Eval(TRun& R, Variant& Out) const override {
      const TFn* F = R.Fn;
      if (!F || R.Frame->Vars.Count() != R.B->VarCount) return false;
      const uint64_t Now = KxInterpreterLookupEpoch();
      if (Now != Epoch || F->FAdapter != A || F->FSharedAdapter != S) {
        if (!MeansNil(*F)) return false;
        A = F->FAdapter;
        S = F->FSharedAdapter;
        Epoch = Now;
      }
      Out = P2V(nullptr);
      return true;
    }
    static bool MeansNil(const TFn& F) {
      TKxInterpreterAdapter *A = F.FAdapter, *S = F.FSharedAdapter;
      return A && S && typeid(*A) == typeid(TKxInterpreterAdapter) &&
             typeid(*S) == typeid(TKxInterpreterAdapter) && !A->PlainClass(KxFoldName("nil")) &&
             !S->PlainClass(KxFoldName("nil"));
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
    bool Eval(TRun& R, Variant& Out) const override {
      TKxInterpreterVar* V = R.Slots[Slot];
      if (!V) [[unlikely]]
        return AheadRead && R.Ahead && AheadObject(R, Slot, Out);
      // A record value may need its type completed, which the reading path does.
      if (V->Value.Data().VType == RecordType) return false;
      Out = V->Value;
      return true;
    }
    TSmall Small(TRun& R, Integer& Out) const override {
      TKxInterpreterVar* V = R.Slots[Slot];
      return V ? SmallOf(V->Value, Out) : skOther;
    }
    int Num(TRun& R, Double& D) const override {
      const TKxInterpreterVar* V = R.Slots[Slot];
      return V ? NumOf(V->Value, D) : 0;
    }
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
    bool Eval(TRun& R, Variant& Out) const override {
      TObject* O = NamedNow(*R.Fn, R, Name);
      if (!O) return false;
      Out = O2V(O);
      return true;
    }
  };
  // The one-dimensional array V holds and the offset of its element at
  // Index; null when the tree cannot reach it.
  static TKxInterpreterArrayRec* ElementOf(TRun& R, TKxInterpreterVar* V, Word ArrayType,
                                           const TExpr& Index, size_t& Offset) {
    if (!V) return nullptr;
    TKxInterpreterArrayRec* A = ArrayRec(V->Value, ArrayType);
    if (!A || A->DimCount != 1) return nullptr;
    Integer At;
    if (SmallOf(Index, R, At) != skInt) {
      Variant I;
      if (!Index.Eval(R, I) || I.Data().VType != varInteger) return nullptr;
      At = I.Data().VInteger;
    }
    if (At < A->LowBounds[0] || At > A->HighBounds[0]) return nullptr;
    Offset = size_t(At - A->LowBounds[0]);
    return A;
  }
  struct TElem : TExpr {
    Integer Slot;
    Word ArrayType;
    PExpr Index;
    const TExpr* IndexQ = nullptr;  // Index, or what its check for a value checks
    // The array and the element's offset; null when the tree cannot read it.
    TKxInterpreterArrayRec* Locate(TRun& R, size_t& Offset) const {
      return ElementOf(R, R.Slots[Slot], ArrayType, *Index, Offset);
    }
    bool Eval(TRun& R, Variant& Out) const override {
      const TKxInterpreterVar* V = R.Slots[Slot];
      if (V && V->Value.Data().VType == varString) return CharOf(R, V->Value, Out);
      size_t Offset;
      TKxInterpreterArrayRec* A = Locate(R, Offset);
      if (!A) return false;
      const Integer At = Integer(Offset) + A->LowBounds[0];
      Out = KxInterpreterArrayGet(A, &At, 1);
      return true;
    }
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
    TSmall Small(TRun& R, Integer& V) const override {
      size_t Offset;
      TKxInterpreterArrayRec* A = Locate(R, Offset);
      if (!A) return skOther;
      if (A->ElemType == varInteger && A->ElemSize == Integer(sizeof(Integer))) {
        std::memcpy(&V, A->Raw.data() + Offset * sizeof(Integer), sizeof(Integer));
        return skInt;
      }
      if (Offset < A->Vars.size()) return SmallOf(A->Vars[Offset], V);
      return skOther;
    }
  };
  // a[i, j] of a two-dimensional array a (a local or unit-level one): read
  // in the array's own storage; an index outside or anything but such an
  // array there leaves it to the reading path.
  static TKxInterpreterArrayRec* Element2Of(TRun& R, Integer Slot, Word ArrayType, const TExpr& I1,
                                            const TExpr& I2, std::array<Integer, 2>& At) {
    TKxInterpreterVar* V = R.Slots[Slot];
    TKxInterpreterArrayRec* A = V ? ArrayRec(V->Value, ArrayType) : nullptr;
    if (!A || A->DimCount != 2) return nullptr;
    const TExpr* Index[2] = {&I1, &I2};
    for (size_t K = 0; K < 2; ++K) {
      if (SmallOf(*Index[K], R, At[K]) != skInt) {
        Variant X;
        if (!Index[K]->Eval(R, X) || X.Data().VType != varInteger) return nullptr;
        At[K] = X.Data().VInteger;
      }
      if (At[K] < A->LowBounds[K] || At[K] > A->HighBounds[K]) return nullptr;
    }
    return A;
  }
  struct TElem2 : TExpr {
    Integer Slot;
    Word ArrayType;
    PExpr Index1, Index2;
    bool Eval(TRun& R, Variant& Out) const override {
      std::array<Integer, 2> At;
      TKxInterpreterArrayRec* A = Element2Of(R, Slot, ArrayType, *Index1, *Index2, At);
      if (!A) return false;
      Out = KxInterpreterArrayGet(A, At.data(), 2);
      return true;
    }
    TSmall Small(TRun& R, Integer& V) const override {
      Variant X;
      return Eval(R, X) ? SmallOf(X, V) : skOther;
    }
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
    String Name;
    // The field Name found in Desc last time, by its place in Fields.
    mutable const TKxInterpreterRecord* Desc = nullptr;
    mutable size_t At = 0;
    // a[i].p.q.f: the fields of nested records on the way (p, q), outer
    // first, each with the place it was found at last time.
    struct TVia {
      String Name;
      mutable const TKxInterpreterRecord* Desc = nullptr;
      mutable size_t At = 0;
    };
    std::vector<TVia> Via;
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
    // The record value the field belongs to; null when Locate would fail.
    const Variant* Record(TRun& R) const {
      TKxInterpreterVar* V = R.Slots[Slot];
      if (!V) return nullptr;
      const Variant* Rec = &V->Value;
      if (Index) {
        size_t Offset;
        TKxInterpreterArrayRec* A = ElementOf(R, V, ArrayType, *Index, Offset);
        if (!A || Offset >= A->Vars.size()) return nullptr;
        Rec = &A->Vars[Offset];
      }
      if (Rec->Data().VType != RecordType) return nullptr;
      for (const TVia& W : Via) {
        // A record held in a field is shared with it, as any copy of a
        // record value is: its fields are the nested record's own.
        auto* H = static_cast<TKxInterpreterRecHolder*>(Rec->Data().VPointer);
        if (!H || !H->RecordDesc) return nullptr;
        const TKxInterpreterRecField* Fd = FindIn(H->RecordDesc, W.Name, W.Desc, W.At);
        if (!Fd) return nullptr;
        const Variant* Inner = VariantAt(*Fd, H->Data);
        if (!Inner || Inner->Data().VType != RecordType) return nullptr;
        Rec = Inner;
      }
      return Rec;
    }
    const TKxInterpreterRecField* Locate(TRun& R, void*& Data) const {
      const Variant* Rec = Record(R);
      if (!Rec) return nullptr;
      auto* H = static_cast<TKxInterpreterRecHolder*>(Rec->Data().VPointer);
      if (!H || !H->RecordDesc) return nullptr;
      const TKxInterpreterRecord* D = H->RecordDesc;
      if (D != Desc || At >= D->Fields.size() || !SameName(D->Fields[At].Identifier, Name)) {
        const TKxInterpreterRecField* Fd = D->FindField(Name);
        if (!Fd) return nullptr;
        Desc = D;
        At = size_t(Fd - D->Fields.data());
      }
      Data = H->Data;
      return &D->Fields[At];
    }
    // Cmp, with the usual case of the very same text decided here.
    static bool SameName(const String& A, const String& B) {
      const size_t N = A.size();
      if (N == B.size()) {
        // Names are short: a loop here beats a call.
        const char *P = A.data(), *Q = B.data();
        size_t I = 0;
        while (I < N && P[I] == Q[I]) ++I;
        if (I == N) return true;
      }
      return Cmp(A, B);
    }
    // Where a field held as a Variant stands; null for a typed field.
    static Variant* VariantAt(const TKxInterpreterRecField& Fd, void* Data) {
      if (Fd.Typ != 0 && Fd.Typ != varVariant) return nullptr;
      return reinterpret_cast<Variant*>(static_cast<char*>(Data) + Fd.Offset);
    }
  };
  struct TField : TExpr {
    TFieldRef Ref;
    PExpr Index;
    TField() {
      SmallFn = [](const TExpr& E, TRun& R, Integer& V) {
        return static_cast<const TField&>(E).SmallHere(R, V);
      };
    }
    bool Eval(TRun& R, Variant& Out) const override {
      void* Data;
      const TKxInterpreterRecField* Fd = Ref.Locate(R, Data);
      if (!Fd) return false;
      Variant V = KxInterpreterReadField(*Fd, Data);
      // A record read from a field may need its type completed.
      if (V.Data().VType == Ref.RecordType) return false;
      Out = std::move(V);
      return true;
    }
    TSmall Small(TRun& R, Integer& V) const override { return SmallHere(R, V); }
    TSmall SmallHere(TRun& R, Integer& V) const {
      void* Data;
      const TKxInterpreterRecField* Fd = Ref.Locate(R, Data);
      if (!Fd) return skOther;
      if (const Variant* X = TFieldRef::VariantAt(*Fd, Data)) return SmallOf(*X, V);
      if (Fd->Typ != varInteger && Fd->Typ != varBoolean) return skOther;
      std::memcpy(&V, static_cast<const char*>(Data) + Fd->Offset, sizeof(Integer));
      if (Fd->Typ == varInteger) return skInt;
      V = V != 0;
      return skBool;
    }
    int Num(TRun& R, Double& D) const override {
      void* Data;
      const TKxInterpreterRecField* Fd = Ref.Locate(R, Data);
      if (!Fd) return 0;
      if (const Variant* X = TFieldRef::VariantAt(*Fd, Data)) return NumOf(*X, D);
      if (Fd->Typ == varDouble) {
        std::memcpy(&D, static_cast<const char*>(Data) + Fd->Offset, sizeof(Double));
        return 2;
      }
      return TExpr::Num(R, D);
    }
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
    // Ord or Length as an Integer; Byte: Ord of a character.
    bool Code(TRun& R, Integer& V, bool& IsByte) const {
      IsByte = false;
      if (Which == TDirect::Ord) {
        if (ElemArg && ElemArg->CharCode(R, V)) return IsByte = true;
        if (SmallOf(*Arg, R, V) == skInt) return true;
      }
      // A local is read in place; anything else through a value of its own.
      if (Arg->DirectSlot >= 0) {
        const TKxInterpreterVar* L = R.Slots[Arg->DirectSlot];
        return L && CodeOf(L->Value, V, IsByte);
      }
      Variant Tmp;
      return Arg->Eval(R, Tmp) && CodeOf(Tmp, V, IsByte);
    }
    bool CodeOf(const Variant& X, Integer& V, bool& IsByte) const {
      if (Which == TDirect::Ord && X.Data().VType == varInteger) {
        V = X.Data().VInteger;
        return true;
      }
      if (Which == TDirect::Length && X.Data().VType == varArray()) {
        // A many-dimensional array's error is the routine's to raise.
        const TKxInterpreterArrayRec* A = ArrayRec(X, varArray());
        if (!A || A->DimCount != 1) return false;
        V = A->ElemCount;
        return true;
      }
      // A varString's text is read in place, without the platform's call.
      const String* P = X.Data().VType == varString ? &TextOf(X) : VarStrPtr(X);
      if (!P) return false;
      if (Which == TDirect::Length) {
        V = Integer(P->size());
      } else {
        V = Byte(P->empty() ? '\0' : (*P)[0]);
        IsByte = true;
      }
      return true;
    }
    // The argument's errors are the reading path's to raise, with their
    // positions: here they only mean the node cannot tell.
    bool Eval(TRun& R, Variant& Out) const override {
      if (!(R.Builtins & Bit)) return false;
      try {
        return EvalHere(R, Out);
      } catch (...) {
        return false;
      }
    }
    bool EvalHere(TRun& R, Variant& Out) const {
      Integer V;
      if (Which == TDirect::Chr) {
        if (SmallOf(*Arg, R, V) != skInt) {
          Variant Tmp;
          const Variant* X = ArgValue(R, Tmp);
          if (!X || X->Data().VType != varInteger) return false;
          V = X->Data().VInteger;
        }
        ShareValue(Out, KxInterpreter_System::OneCharString(Char(Byte(V & 0xFF))));
        return true;
      }
      bool IsByte;
      if (!Code(R, V, IsByte)) return false;
      if (IsByte) Out = Byte(V);
      else Out = V;
      return true;
    }
    TSmall Small(TRun& R, Integer& V) const override {
      if (Which == TDirect::Chr || !(R.Builtins & Bit)) return skOther;
      bool IsByte;
      try {
        if (!Code(R, V, IsByte) || (IsByte && !ByteAsInteger)) return skOther;
      } catch (...) {
        return skOther;
      }
      return skInt;
    }
    // Small of Ord(x) and Length(x) for a local x holding an Integer or a
    // string, read in place; anything else the way Small reads it.
    static TSmall LocalSmall(const TExpr& E, TRun& R, Integer& V) {
      const auto& B = static_cast<const TBuiltin&>(E);
      const TKxInterpreterVar* L = R.Slots[B.Arg->DirectSlot];
      if (!L || !(R.Builtins & B.Bit)) return B.Small(R, V);
      const TVarData& D = L->Value.Data();
      if (D.VType == varString) {
        const String& Text = TextOf(L->Value);
        if (B.Which == TDirect::Length) {
          V = Integer(Text.size());
          return skInt;
        }
        if (!B.ByteAsInteger) return skOther;
        V = Byte(Text.empty() ? '\0' : Text[0]);
        return skInt;
      }
      if (D.VType == varInteger && B.Which == TDirect::Ord) {
        V = D.VInteger;
        return skInt;
      }
      return B.Small(R, V);
    }
    // The code Chr(x) takes its character from; false when Eval has to tell.
    bool ChrCode(TRun& R, Integer& V) const {
      return Which == TDirect::Chr && (R.Builtins & Bit) && SmallOf(*Arg, R, V) == skInt;
    }
  };
  struct TUnary : TExpr {
    TTokenKind Op;
    PExpr Operand;
    const TExpr* OperandQ = nullptr;  // Operand, or what its check for a value checks
    bool Eval(TRun& R, Variant& Out) const override {
      Variant V;
      if (!Operand->Eval(R, V)) return false;
      if (Op == ttNot) Out = !V;
      else if (Op == ttMinus) Out = -V;
      else Out = std::move(V);
      return true;
    }
    // not, - and + of an Integer, and not of a Boolean, as the Variant
    // operators give them; -2147483648 becomes an Int64 there.
    TSmall Small(TRun& R, Integer& V) const override {
      Integer A;
      const TSmall K = SmallOf(*Operand, R, A);
      return Apply(Op, K, A, V);
    }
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
    int Num(TRun& R, Double& D) const override {
      if (Op == ttNot) return TExpr::Num(R, D);
      Double A;
      const int K = Operand->Num(R, A);
      if (K != 2) return K == 1 ? TExpr::Num(R, D) : 0;
      D = Op == ttMinus ? -A : A;
      return 2;
    }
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
    // Arithmetic with a Double in it, as DoubleOp makes it, operand by
    // operand without Variants; anything else as Small gives it.
    int Num(TRun& R, Double& D) const override {
      if (Op != ttPlus && Op != ttMinus && Op != ttMul && Op != ttDiv) return TExpr::Num(R, D);
      Double A, B;
      const int KA = NumOfExpr(*Left, R, A);
      if (!KA) return 0;
      const int KB = NumOfExpr(*Right, R, B);
      if (!KB) return 0;
      if (KA == 1 && KB == 1 && Op != ttDiv) return TExpr::Num(R, D);
      return Arith(Op, A, B, D);
    }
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
    bool Eval(TRun& R, Variant& Out) const override {
      if (Op == ttPlus || Op == ttMinus || Op == ttMul || Op == ttDiv) {
        Double X;
        const int K = NumOfExpr(*this, R, X);
        if (K == 2) {
          Out = Variant(X);
          return true;
        }
        if (K == 1) {
          Out = Variant(Integer(X));
          return true;
        }
      }
      Variant L, Rv;
      if (!Left->Eval(R, L) || !Right->Eval(R, Rv)) return false;
      if (L.Data().VType == varInteger && Rv.Data().VType == varInteger &&
          KxIntegerOperator(Op, L.Data().VInteger, Rv.Data().VInteger, Out))
        return true;
      if (QuickOp(Op, L, Rv, Out)) return true;
      Out = KxApplyOperator(Op, L, Rv);
      return true;
    }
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

  // Arithmetic on Doubles (and Integers beside them) and comparisons of two
  // Doubles as the Variant operators make them, without their dispatch.
  // Anything that would not end finite is left to them, to give their
  // result or raise their error.
  static bool DoubleOp(TTokenKind Op, const Variant& L, const Variant& Rv, Variant& Out) {
    const Word LT = L.Data().VType, RT = Rv.Data().VType;
    if (LT == varDouble && RT == varDouble) {
      // Unordered operands (NaN) compare as the platform's do: only <> holds.
      if (KxCompareNumbers(Op, L.Data().VDouble, Rv.Data().VDouble, Out)) return true;
    } else if (!((LT == varDouble && RT == varInteger) || (LT == varInteger && RT == varDouble) ||
                 (Op == ttDiv && LT == varInteger && RT == varInteger))) {
      return false;
    }
    const Double A = LT == varDouble ? L.Data().VDouble : Double(L.Data().VInteger);
    const Double B = RT == varDouble ? Rv.Data().VDouble : Double(Rv.Data().VInteger);
    Double X;
    switch (Op) {
      case ttPlus: X = A + B; break;
      case ttMinus: X = A - B; break;
      case ttMul: X = A * B; break;
      case ttDiv:
        if (B == 0) return false;
        X = A / B;
        break;
      default: return false;
    }
    if (!std::isfinite(X)) return false;
    Out = Variant(X);
    return true;
  }
  // An Integer and a Byte (as Ord gives one), or two Bytes, under +, - or *
  // or compared: the Variant operators read both as integers and give what
  // they give for two Integers.
  static bool ByteOp(TTokenKind Op, const Variant& L, const Variant& Rv, Variant& Out) {
    const Word LT = L.Data().VType, RT = Rv.Data().VType;
    if ((LT != varByte && RT != varByte) || (LT != varInteger && LT != varByte) ||
        (RT != varInteger && RT != varByte))
      return false;
    switch (Op) {
      case ttPlus: case ttMinus: case ttMul: case ttEqu: case ttNotEqu: case ttLess:
      case ttGreater: case ttEquLess: case ttEquGreater:
        break;
      default:
        return false;
    }
    const Int64 A = LT == varByte ? Int64(L.Data().VByte) : Int64(L.Data().VInteger);
    const Int64 B = RT == varByte ? Int64(Rv.Data().VByte) : Int64(Rv.Data().VInteger);
    return KxIntegerOperator(Op, A, B, Out);
  }
  static bool QuickOp(TTokenKind Op, Variant& L, const Variant& Rv, Variant& Out) {
    return Concat(Op, L, Rv, Out) || DoubleOp(Op, L, Rv, Out) || ByteOp(Op, L, Rv, Out);
  }

  // One class per operator keeps the operator's dispatch in the virtual call.
  template <TTokenKind K>
  struct TBinaryOp final : TBinary {
    TSmall Small(TRun& R, Integer& V) const override { return SmallFor<K>(R, V); }
  };
  static std::unique_ptr<TBinary> NewBinary(TTokenKind Op) {
    switch (Op) {
      case ttPlus: return std::make_unique<TBinaryOp<ttPlus>>();
      case ttMinus: return std::make_unique<TBinaryOp<ttMinus>>();
      case ttMul: return std::make_unique<TBinaryOp<ttMul>>();
      case ttIntDiv: return std::make_unique<TBinaryOp<ttIntDiv>>();
      case ttMod: return std::make_unique<TBinaryOp<ttMod>>();
      case ttEqu: return std::make_unique<TBinaryOp<ttEqu>>();
      case ttNotEqu: return std::make_unique<TBinaryOp<ttNotEqu>>();
      case ttLess: return std::make_unique<TBinaryOp<ttLess>>();
      case ttGreater: return std::make_unique<TBinaryOp<ttGreater>>();
      case ttEquLess: return std::make_unique<TBinaryOp<ttEquLess>>();
      case ttEquGreater: return std::make_unique<TBinaryOp<ttEquGreater>>();
      case ttAnd: return std::make_unique<TBinaryOp<ttAnd>>();
      case ttOr: return std::make_unique<TBinaryOp<ttOr>>();
      case ttXor: return std::make_unique<TBinaryOp<ttXor>>();
      case ttShl: return std::make_unique<TBinaryOp<ttShl>>();
      case ttShr: return std::make_unique<TBinaryOp<ttShr>>();
      default: return std::make_unique<TBinary>();
    }
  }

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
  // Bin, or the same operation as a TLocalConst when it has that form.
  static std::unique_ptr<TBinary> WithLocalConst(std::unique_ptr<TBinary> Bin) {
    if (Bin->Left->DirectSlot < 0 || Bin->Right->ConstKind != skInt || !IntOperator(Bin->Op))
      return Bin;
    auto N = std::make_unique<TLocalConst>();
    N->Op = Bin->Op;
    N->Tok = Bin->Tok;
    N->After = Bin->After;
    N->OpSlot = Bin->Left->DirectSlot;
    N->Read = TExpr::rkLocalConst;
    N->OpConst = Bin->Right->ConstValue;
    N->OpKind = Bin->Op;
    N->Left = std::move(Bin->Left);
    N->Right = std::move(Bin->Right);
    return N;
  }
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
  template <TOperandWay W>
  [[gnu::always_inline]] static inline TSmall OperandSmall(const TExpr& E, TRun& R, Integer& V) {
    if constexpr (W == owSlot) return SlotSmall(E, R, V);
    else if constexpr (W == owConst) return ConstSmall(E, R, V);
    else return E.SmallFn(E, R, V);
  }
  template <TOperandWay W>
  [[gnu::always_inline]] static inline int OperandNum(const TExpr& E, TRun& R, Double& D) {
    if constexpr (W == owSlot) return SlotNum(E, R, D);
    else if constexpr (W == owConst) return ConstNum(E, R, D);
    else return E.NumFn(E, R, D);
  }
  static constexpr bool Comparison(TTokenKind K) {
    return K == ttEqu || K == ttNotEqu || K == ttLess || K == ttGreater || K == ttEquLess ||
           K == ttEquGreater;
  }
  // Two Doubles compared as the Variant operators compare them (unordered
  // operands as the platform's do: only <> holds); skOther for anything else.
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  [[gnu::noinline]] static TSmall DoubleCompare(const TBinary& Bin, TRun& R, Integer& V) {
    Double A, B;
    if (OperandNum<L>(*Bin.LeftQ, R, A) != 2 || OperandNum<W>(*Bin.RightQ, R, B) != 2) return skOther;
    switch (K) {
      case ttEqu: V = A == B; break;
      case ttNotEqu: V = A != B; break;
      case ttLess: V = A < B; break;
      case ttGreater: V = A > B; break;
      case ttEquLess: V = A <= B; break;
      default: V = A >= B;
    }
    return skBool;
  }
  // TBinary::SmallFor for the operator K, its operands read the ways L and W.
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  static TSmall BinarySmall(const TExpr& E, TRun& R, Integer& V) {
    const auto& Bin = static_cast<const TBinary&>(E);
    Integer A, B;
    const TSmall KA = OperandSmall<L>(*Bin.LeftQ, R, A);
    if (KA == skOther) [[unlikely]] {
      if constexpr (Comparison(K)) return DoubleCompare<K, L, W>(Bin, R, V);
      return skOther;
    }
    const TSmall KB = OperandSmall<W>(*Bin.RightQ, R, B);
    return TBinary::Pair<K>(KA, A, KB, B, V);
  }
  // TBinary::Num for the arithmetic operator K, its operands read the ways
  // L and W: two Integers give what Small gives, anything with a Double in
  // it Double arithmetic that has to end finite.
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  static int BinaryNum(const TExpr& E, TRun& R, Double& D) {
    const auto& Bin = static_cast<const TBinary&>(E);
    Double A, B;
    const int KA = OperandNum<L>(*Bin.LeftQ, R, A);
    if (!KA) return 0;
    const int KB = OperandNum<W>(*Bin.RightQ, R, B);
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
  template <TTokenKind K, TOperandWay L>
  static void SpecializeRight(TBinary& Bin, TOperandWay W) {
    constexpr bool Arith = K == ttPlus || K == ttMinus || K == ttMul || K == ttDiv;
    switch (W) {
      case owSlot:
        if constexpr (K != ttDiv) Bin.SmallFn = &BinarySmall<K, L, owSlot>;
        if constexpr (Arith) Bin.NumFn = &BinaryNum<K, L, owSlot>;
        break;
      case owConst:
        if constexpr (K != ttDiv) Bin.SmallFn = &BinarySmall<K, L, owConst>;
        if constexpr (Arith) Bin.NumFn = &BinaryNum<K, L, owConst>;
        break;
      default:
        if constexpr (K != ttDiv) Bin.SmallFn = &BinarySmall<K, L, owAny>;
        if constexpr (Arith) Bin.NumFn = &BinaryNum<K, L, owAny>;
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
  // Bin's functions for its operator and operands; a plain TBinary of an
  // operator without one keeps the general ways.
  static std::unique_ptr<TBinary> Specialize(std::unique_ptr<TBinary> Bin) {
    Bin->LeftQ = &Looked(*Bin->Left);
    Bin->RightQ = &Looked(*Bin->Right);
    switch (Bin->Op) {
      case ttPlus: SpecializeOp<ttPlus>(*Bin); break;
      case ttMinus: SpecializeOp<ttMinus>(*Bin); break;
      case ttMul: SpecializeOp<ttMul>(*Bin); break;
      case ttDiv: SpecializeOp<ttDiv>(*Bin); break;
      case ttIntDiv: SpecializeOp<ttIntDiv>(*Bin); break;
      case ttMod: SpecializeOp<ttMod>(*Bin); break;
      case ttEqu: SpecializeOp<ttEqu>(*Bin); break;
      case ttNotEqu: SpecializeOp<ttNotEqu>(*Bin); break;
      case ttLess: SpecializeOp<ttLess>(*Bin); break;
      case ttGreater: SpecializeOp<ttGreater>(*Bin); break;
      case ttEquLess: SpecializeOp<ttEquLess>(*Bin); break;
      case ttEquGreater: SpecializeOp<ttEquGreater>(*Bin); break;
      case ttAnd: SpecializeOp<ttAnd>(*Bin); break;
      case ttOr: SpecializeOp<ttOr>(*Bin); break;
      case ttXor: SpecializeOp<ttXor>(*Bin); break;
      case ttShl: SpecializeOp<ttShl>(*Bin); break;
      case ttShr: SpecializeOp<ttShr>(*Bin); break;
      default: break;
    }
    return Bin;
  }

  // TElem::Small for an index read the way W: an element of a
  // one-dimensional array within its bounds; anything else the way Small
  // reads it.
  template <TOperandWay W>
  static TSmall ElemSmall(const TExpr& E, TRun& R, Integer& V) {
    const auto& El = static_cast<const TElem&>(E);
    const TKxInterpreterVar* Var = R.Slots[El.Slot];
    TKxInterpreterArrayRec* A = Var ? ArrayRec(Var->Value, El.ArrayType) : nullptr;
    Integer At;
    if (!A || A->DimCount != 1 || OperandSmall<W>(*El.IndexQ, R, At) != skInt) return El.Small(R, V);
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
    const TSmall K = OperandSmall<W>(*static_cast<const TUnary&>(E).OperandQ, R, A);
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
    if (U.Op == ttNot) SpecializeUnaryOp<ttNot>(U);
    else if (U.Op == ttMinus) SpecializeUnaryOp<ttMinus>(U);
    else if (U.Op == ttPlus) SpecializeUnaryOp<ttPlus>(U);
  }
  static void SpecializeElem(TElem& E) {
    E.IndexQ = &Looked(*E.Index);
    switch (WayOf(*E.IndexQ)) {
      case owSlot: E.SmallFn = &ElemSmall<owSlot>; break;
      case owConst: E.SmallFn = &ElemSmall<owConst>; break;
      default: E.SmallFn = &ElemSmall<owAny>;
    }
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
    bool Eval(TRun& R, Variant& Out) const override {
      std::array<Variant, MaxPureArgs> Values;
      for (size_t I = 0; I < Items.size(); ++I) {
        Integer V;
        const TSmall K = SmallOf(*Items[I], R, V);
        if (K != skOther) Values[I] = FromSmall(K, V);
        else if (!Items[I]->Eval(R, Values[I])) return false;
      }
      Out = VarArrayOf(std::span<const Variant>(Values.data(), Items.size()));
      return true;
    }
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
    // Made in a condition, whose reading forces no result: whether the
    // result is used follows from the token after the call.
    bool InCondition = false, UsedAfter = false;
    // Runs after another call of its statement and has unit-level names in
    // its arguments: those read after that call are read in their place,
    // and the unit-level slots are bound again before it runs (see
    // TCallAssign::ReadArgsInOrder).
    bool InOrder = false;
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
    // o.f[i]: the member read with its index, as the evaluator reads it.
    bool Indexed = false;
    // o[i] (Indexed too): the element of the object o holds, asked of the
    // adapters as the evaluator asks it (a default indexed property); Name
    // is o's own (see TCallAssign::DefaultElement).
    bool DefaultIndex = false;
    // In a chain: its last link (which reads the chain's value), else null.
    const TCall* ChainTop = nullptr;
    bool Member() const { return ObjSlot >= 0 || !ObjName.empty() || !ClassName.empty() || Base; }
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
    uint32_t Places = 0;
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

  struct TCallAssign;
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
    // Once Fast and Cost are set.
    void Seal() {
      Quick = Fast && Fast->Kind == TExpr::ekNotEmpty
                  ? static_cast<const TNotEmpty&>(*Fast).Operand.get()
                  : Fast.get();
      Live = Fast && Bails < MaxBails;
      NestLimit = KxMaxNesting - Cost;
      StackLimit = KxStackSize - 1 - Cost;
    }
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
  };

  // -------------------------------------------------------------------------
  // Running
  // -------------------------------------------------------------------------

  // Puts the token stream on token I as reading the source would have.
  [[gnu::noinline]] static void Sync(TFn& F, const TRun& R, Integer I) {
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

  // A token-reading step that should have ended on token I did not.
  static void CheckAt(TFn& F, const TRun& R, Integer I) {
    if (F.FTokenStart != R.B->T[size_t(I)].Start) KxInterpreterError(2, F.PosBeg());
  }

  // After the token-reading way ran: the host may have touched the locals.
  [[gnu::always_inline]] static inline void Rebind(TFn& F, TRun& R) {
    R.Hooked = F.StatementHooked();
    if (R.Frame->Vars.Count() != R.B->VarCount) Refind(R);
    CheckUnits(F, R);
  }
  // After anything that may have run host code: the unit-level slots still
  // name what a lookup would find, or are bound again.
  [[gnu::always_inline]] static inline void CheckUnits(TFn& F, TRun& R) {
    if (R.B->UnitWork) {
      if (!R.B->UnitNames.empty()) BindUnits(F, R);
      if (R.B->BuiltinsUsed) BindBuiltins(F, R);
    }
    if (R.Ahead) [[unlikely]]
      ApplyAhead(F, R);
  }
  // CheckUnits out of the way of hot code, for statements that read
  // unit-level names after a call (see TCallAssign::InOrder).
  [[gnu::cold, gnu::noinline]] static void UnitsAgain(TFn& F, TRun& R) { CheckUnits(F, R); }
  // Empties the slots of the names the interpreter answers ahead now; true
  // when those names are not the ones they were (values read before may
  // then be the wrong ones).
  [[gnu::noinline]] static bool ApplyAhead(TFn& F, TRun& R) {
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
  [[gnu::noinline]] static void BindBuiltins(TFn& F, TRun& R) {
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
  static uint8_t BuiltinMask(TFn& F, uint8_t Want) {
    TKxInterpreterAdapter *A = F.FAdapter, *S = F.FSharedAdapter;
    // Only the library's own adapters are known to answer names this way.
    if (!A || !S || typeid(*A) != typeid(TKxInterpreterAdapter) ||
        typeid(*S) != typeid(TKxInterpreterAdapter))
      return 0;
    uint8_t Mask = 0;
    for (size_t I = 0; I < BuiltinCount; ++I)
      if ((Want & (1u << I)) && MeansBuiltin(A, S, I)) Mask |= uint8_t(1u << I);
    return Mask;
  }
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
  [[gnu::noinline]] static void BindUnits(TFn& F, TRun& R) {
    TKxInterpreterAdapter* A = F.FAdapter;
    const uint64_t Epoch = KxInterpreterLookupEpoch();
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
    const bool Plain = A && FrameKept && typeid(*A) == typeid(TKxInterpreterAdapter);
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
    F.DoOnStatement();
    R.Hooked = F.StatementHooked();
    CheckUnits(F, R);
  }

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
    NoteTokenRead("skip too deep");
    Sync(F, R, Tok);
    F.SkipStatement();
  }

  // The whole statement the token-reading way (nesting and hook done).
  [[gnu::noinline]] static void RunOld(TFn& F, TRun& R, const TStmt& S) {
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

  // Stores an Integer or Boolean payload in place where the variant already
  // holds one.
  [[gnu::always_inline]] static inline void Put(Variant& Dest, TSmall K, Integer V) {
    TVarData& D = Dest.Data();
    if (K == skInt && D.VType == varInteger) {
      D.VInteger = V;
    } else if (K == skBool && D.VType == varBoolean) {
      D.VBoolean = V != 0;
    } else if (D.VType <= varDate || D.VType == varString) {
      // Holding nothing to free, the variant is written over; a string (the
      // last value after s := ..., c := s[i]) lets go of its text first.
      void* const Text = D.VType == varString ? D.VString : nullptr;
      D = TVarData();
      if (K == skInt) D.VType = varInteger, D.VInteger = V;
      else D.VType = varBoolean, D.VBoolean = V != 0;
      if (Text) vcl::detail::ReleaseStrBlock(Text);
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
    NoteTokenRead("expression given up");
    Sync(F, R, X.First);
    F.Expression2(Type, Out);
    R.Lazy = -1;
    Rebind(F, R);
  }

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
                                             const char* Expected) {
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

  struct TEmpty : TStmt {
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
    }
  };

  struct TFlag : TStmt {
    TTokenKind Kind;
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      if (Kind == ttBreak) F.FBreak = true;
      else if (Kind == ttContinue) F.FContinue = true;
      else F.FExit = true;
      R.Lazy = Tok;
    }
  };

  struct TFallback : TStmt {
    const char* Why = "";
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      RunOld(F, R, *this);
    }
  };

  // raise e: a node of its own; the exception object is a designator the
  // evaluator reads (a constructor or a variable), after which the statement
  // always leaves by an exception, so nothing here has to follow the stream.
  // In the try part of a compiled try statement of this body (Pending), a
  // new exception object travels out to that statement as an exit does:
  // every statement between ends the way it ends for exit, which is the way
  // it ends for an exception, and the try statement takes it over.
  struct TRaise : TStmt {
    bool Pending = false;
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      Sync(F, R, Tok);
      R.Lazy = -1;
      if (!Pending) return F.InterpretRaise();
      F.FPendingRaise = F.RaiseObject();
      F.FRaising = F.FExit = true;
    }
  };

  // raise alone: interpreter error 4 at the raise, which the handler running
  // it (see TFn::RunHandler) turns into the exception it handles, raised
  // again; outside a handler it reaches the host as that error.
  struct TReraise : TStmt {
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      Sync(F, R, End);
      R.Lazy = -1;
      KxInterpreterError(4, R.B->T[size_t(Tok)].Start);
    }
  };

  static void RunItems(TFn& F, TRun& R, const TItems& L, size_t From = 0) {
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
      RunItems(F, R, Items);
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
        return SmallOf(*X.Quick, R, N);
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
      if (V->Value.Data().VType == varDouble && StoreDouble(F, R, V, Base)) return true;
      if (CharFrom && CopyChar(F, R, V, Base)) return true;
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
      TVarData& Last = F.FValue.Data();
      if (Last.VType <= varDate) {
        // Holding nothing to free, the last value is written over.
        Last = TVarData();
        Last.VType = varDouble;
        Last.VDouble = X;
      } else {
        F.FValue = X;
      }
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
        if (SmallOf(*CharFrom->Index, R, At) != skInt) return false;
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
      ShareValue(F.FValue, V->Value);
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

    // s[i] := e on a string variable: the first character of e's text (#0
    // for none) replaces the i-th, in place when nothing else holds the
    // text. Outside the text the reading path raises the range error.
    [[gnu::noinline]] bool StoreChar(TFn& F, TRun& R, TKxInterpreterVar* V) const {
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
        ShareValue(F.FValue, KxInterpreter_System::OneCharString(C));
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
    const TBuiltin* ChrFrom = nullptr;  // the value when it is Chr(n)
    // The At-th character of the string V holds becomes C, in place when
    // nothing else holds the text; false outside the text.
    static bool PutChar(TKxInterpreterVar* V, Integer At, char C) {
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
    bool StoreElement(TFn& F, TRun& R, TKxInterpreterArrayRec* A) const {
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
    // s := s + x for a string local s and a literal or local x: appended
    // to s's own text when nothing else holds it (see TCallAssign).
    const TExpr* AppendRight = nullptr;
    bool AppendInPlace(TFn& F, TRun& R, TKxInterpreterVar* V, Word Base) const {
      if (V->Value.Data().VType != varString ||
          (Base != 0 && Base != varVariant && Base != varString) || !Usable(F, Value))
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
    void FindAppend() {
      const auto* Bin = dynamic_cast<const TBinary*>(Value.Fast.get());
      if (!Bin || Bin->Op != ttPlus || Bin->Left->Kind != TExpr::ekLocal ||
          static_cast<const TLocal&>(*Bin->Left).Slot != Slot)
        return;
      if (Bin->Right->Kind == TExpr::ekLit || Bin->Right->Kind == TExpr::ekLocal)
        AppendRight = Bin->Right.get();
    }

    [[gnu::noinline]] bool StoreLocal(TFn& F, TRun& R, TKxInterpreterVar* V, Word Base) const {
      if (AppendRight && AppendInPlace(F, R, V, Base)) return true;
      TSmall K;
      Integer N;
      Variant X;
      if (!FastAny(F, R, Value, K, N, X)) return false;
      if (K != skOther) X = FromSmall(K, N);
      Word T = X.Data().VType;
      if (T == RecordType || T == ArrayType) return false;
      try {
        if (Base == 0 || Base == varVariant || Base == T) V->Value = X;
        else V->Value = KxInterpreterVarAsType(X, Base);
      } catch (...) {
        return false;
      }
      F.FValue = std::move(X);
      return true;
    }
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      if (!TryFast(F, R)) RunOld(F, R, *this);
    }
  };

  // x := e for a local x declared Integer, Boolean or Double, e without
  // calls: a value of x's own type is stored in place by a node whose
  // running is no more than that; anything else goes TAssign's ways.
  struct TTypedAssign final : TAssign {
    Word Base = varInteger;  // x's declared type: varInteger, varBoolean or varDouble
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      if (!(Base == varDouble ? StoreNum(F, R) : StoreSmall(F, R))) General(F, R);
    }
    [[gnu::noinline]] void General(TFn& F, TRun& R) const {
      if (!TryFast(F, R)) RunOld(F, R, *this);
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
    bool StoreSmall(TFn& F, TRun& R) const {
      TKxInterpreterVar* V = Target(F, R, Base);
      if (!V) return false;
      Integer N;
      TSmall K;
      try {
        K = SmallOf(*Value.Quick, R, N);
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
    bool StoreNum(TFn& F, TRun& R) const {
      TKxInterpreterVar* V = Target(F, R, varDouble);
      return V && StoreDouble(F, R, V, Base);
    }
  };

  // a[i] := e for a local a, e without calls: an Integer or a Boolean
  // stored in an array of its type (or of Variants) by a node whose running
  // is no more than that; anything else goes TAssign's ways.
  struct TElemAssign final : TAssign {
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      if (!StoreSmall(F, R)) General(F, R);
    }
    [[gnu::noinline]] void General(TFn& F, TRun& R) const {
      if (!TryFast(F, R)) RunOld(F, R, *this);
    }
    bool StoreSmall(TFn& F, TRun& R) const {
      TKxInterpreterVar* V = R.Slots[Slot];
      TKxInterpreterArrayRec* A = V ? ArrayRec(V->Value, ArrayType) : nullptr;
      if (!A || A->DimCount != 1 || !Usable(F, Index) || !Usable(F, Value)) return false;
      Integer At, N;
      TSmall K;
      try {
        if (SmallOf(*Index.Quick, R, At) != skInt || At < A->LowBounds[0] || At > A->HighBounds[0])
          return false;
        K = SmallOf(*Value.Quick, R, N);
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
  };

  // a[i, j] := e of a two-dimensional array, indexes and e without calls:
  // stored in the array's own storage where e's value needs no conversion
  // that could fail; anything else the token-reading way.
  struct TElem2Assign : TStmt {
    Integer Slot = 0;
    Word ArrayType = 0;
    TX Index1, Index2, Value;
    bool TryFast(TFn& F, TRun& R) const {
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
      const Word T = X.Data().VType;
      const Word E = A->ElemType;
      const bool AsIs = (E == 0 || E == varVariant) ? (T <= varDate || T == varBoolean || T == varByte || T == varString)
                                                    : T == E && (T == varInteger || T == varDouble ||
                                                                 T == varBoolean || T == varString);
      if (!AsIs) return false;
      KxInterpreterArraySet(A, At.data(), 2, X);
      F.FValue = std::move(X);
      return true;
    }
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      if (!TryFast(F, R)) RunOld(F, R, *this);
    }
  };

  // r.f := e and a[i].f := e (see TFieldRef), e without calls.
  struct TFieldAssign : TStmt {
    TFieldRef Ref;
    TX Index;  // with Index.Fast for an element
    TX Value;
    bool TryFast(TFn& F, TRun& R) const {
      if (Index.Fast && !Usable(F, Index)) return false;
      TSmall K;
      Integer N;
      Variant X;
      void* Data;
      const TKxInterpreterRecField* Fd;
      try {
        Fd = Ref.Locate(R, Data);
      } catch (...) {
        return false;
      }
      if (!Fd || !FastAny(F, R, Value, K, N, X)) return false;
      char* P = static_cast<char*>(Data) + Fd->Offset;
      if (Variant* Field = TFieldRef::VariantAt(*Fd, Data)) {
        if (K != skOther) {
          Put(*Field, K, N);
          Put(F.FValue, K, N);
          return true;
        }
        // Records and arrays are copied the reading path's way.
        const Word T = X.Data().VType;
        if (T == Ref.RecordType || T == Ref.ArrayType) return false;
        *Field = X;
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
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      if (!TryFast(F, R)) RunOld(F, R, *this);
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
    // o.f.g := e: the chain o.f whose value owns the member Target, read
    // before e; TargetTok is the member's name.
    PExpr TargetBase;
    Integer TargetTok = 0;
    // o.f[i] := e: the indexes (without calls) and the lone names among
    // them, read after o and before e.
    static constexpr size_t MaxTargetIndexes = 4;
    std::vector<PExpr> TargetIndex;
    std::vector<String> TargetIndexNames;
    // o[i] := e (MemberTarget, with the indexes above): the element of what
    // the name Target means once e is worked out, stored by the name as the
    // statement interpreter stores it (see StoreMember).
    bool DefaultTarget = false;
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

    // The value goes to t[At] as the statement interpreter ends an
    // assignment to the designator it read.
    void StoreElement(TFn& F, TRun& R, Integer At, Variant& X) const {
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
    Integer Cost = 0;
    mutable Integer Bails = 0;

    struct TTarget {
      TKxInterpreterFunctionDesc* D = nullptr;
      TKxInterpreterMethod* M = nullptr;
      TKxInterpreterAdapter* MA = nullptr;
    };
    struct TPrepared {
      TKxInterpreterUnit* U = nullptr;
      TKxInterpreterAdapter* A = nullptr;
      TKxInterpreterAdapter* S = nullptr;
      std::array<TTarget, MaxCalls> Targets;
      // The targets the calls resolved to: Targets, or those found last
      // time while they stand (see Prepare).
      const TTarget* Found = nullptr;
      std::array<Variant, MaxPureArgs> Values;  // the pure arguments
      // Values that are the very data of a local or a literal, not a copy
      // of their own (see Prepare): one bit per value.
      uint32_t Borrowed = 0;
      TPrepared* NextSpare = nullptr;
    };

    // s := s + x ... : the concatenation whose left operand is the target
    // itself, when everything after it up to the assignment only appends
    // string literals, so nothing can fail, call out or look at the target
    // before the result is stored. There the target lets go of its text,
    // and the text, no longer shared, is appended to in place instead of
    // being copied into a new string on every pass of a loop.
    const TBinary* AppendAt = nullptr;
    void FindAppend() {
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
    void ReleaseTarget(TFn& F, TRun& R, const Variant& L, const Variant& Rv) const {
      if (UnitTarget) UnitsAgain(F, R);
      TKxInterpreterVar* V = R.Slots[Slot];
      if (!V || L.Data().VType != varString || V->Value.Data().VType != varString ||
          V->Value.Data().VString != L.Data().VString || !IsText(Rv))
        return;
      const Word Base = V->VTyp & varTypeMask;
      if (Base != 0 && Base != varVariant && Base != varString) return;
      VarClear(V->Value);
      if (F.FValue.Data().VType == varString && F.FValue.Data().VString == L.Data().VString)
        VarClear(F.FValue);
    }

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
          P = new TPrepared;
        }
      }
      // Numbers handed on to a call stay behind in their slot (moving a
      // plain value copies it); they hold nothing to free and the next
      // statement overwrites them, so only other values are cleared, and
      // borrowed ones are just forgotten.
      ~TPreparedLease() {
        const uint32_t Borrowed = P->Borrowed;
        Word Types = 0;
        // Values past ValueCount are never written: they stand empty.
        if (CA.ValueCount <= 4)
          for (size_t I = 0; I < 4; ++I) Types |= P->Values[I].Data().VType;
        else
          for (Integer I = 0; I < CA.ValueCount; ++I) Types |= P->Values[size_t(I)].Data().VType;
        if (Borrowed || Types > varDate)
          for (Integer I = 0; I < CA.ValueCount; ++I) {
            Variant& V = P->Values[size_t(I)];
            if (Borrowed & (1u << I)) V.Data() = TVarData();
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

    // What GetValue would call for the name, when that is a host routine
    // or, nobody before answering, a script routine taking its arguments by
    // value; nothing when anything else could happen.
    static TTarget Resolve(TFn& F, const TPrepared& P, const TCall& C) {
      TTarget T;
      // A member is asked of its object when the call runs.
      if (C.IsMember || F.FAdapter != P.A || F.FSharedAdapter != P.S) return T;
      // So is a name the interpreter answers ahead (see AskedByName).
      if (F.AheadMode() && F.NameAhead(C.Name, false)) return T;
      TCall::TAnswer& W = C.Answer;
      const uint64_t Epoch = KxInterpreterLookupEpoch();
      const uint64_t VarsA = P.A->SrcVars()->Changes(), VarsS = P.S->SrcVars()->Changes();
      if ((W.D || W.M) && AnsweredUnder(W, F, P, Epoch, VarsA, VarsS)) {
        // A script routine is reached only when the name event says nothing.
        if (W.D && F.FOnGetValue) return T;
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

    static TTarget Answer(TFn& F, const TPrepared& P, const TCall& C) {
      TTarget T;
      const Integer Count = Integer(C.Args.size());
      for (TKxInterpreterAdapter* X : {P.A, P.S}) {
        if (X == P.S && P.S == P.A) break;
        if (TKxInterpreterMethod* M = X->PlainFunction(C.Key)) {
          // Var parameters given lone names (SetLength(a, n)) are written
          // back to those names after the call, the evaluator's way; other
          // arguments to them are places only the evaluator records.
          for (Integer I = 0; I < Count && I < KxMaxArgs; ++I)
            if ((M->ParamTypes[size_t(I)] & varByRef) && C.Names[size_t(I)].empty()) return T;
          T.M = M;
          T.MA = X;
          return T;
        }
        if (!X->PlainNameFree(C.Name, C.Key, Count)) return T;
      }
      if (F.FOnGetValue) return T;
      TKxInterpreterFunctionDesc* D = P.A->FindFunDesc(F.FCurUnitName, C.Name, String());
      if (!D || D->ParamCount != Count) return T;
      // A var parameter given a lone local's name: the routine runs the
      // evaluator's way, which writes the value back to that name (see
      // CallAfterArgs). Other arguments to var parameters are places.
      for (Integer I = 0; I < Count; ++I)
        if ((D->ParamTypes[size_t(I)] & varByRef) && C.Names[size_t(I)].empty() &&
            !(C.Places & (1u << I)))
          return T;
      T.D = D;
      return T;
    }

    // Whether call C, without a target, is asked of the interpreter by name
    // (see CallAfterArgs), as the evaluator asks it: for a name the
    // interpreter answers ahead, and without an argument the evaluator
    // would record as a place for a var parameter (lone names go back
    // to their names).
    static bool AskedByName(TFn& F, const TCall& C) {
      if (!F.AheadMode() || !F.NameAhead(C.Name, false)) return false;
      for (size_t I = 0; I < C.Args.size(); ++I) {
        const TExpr::TKind K = C.Args[I]->Kind;
        if (C.Names[I].empty() && K != TExpr::ekLit && K != TExpr::ekBinary &&
            K != TExpr::ekCall && K != TExpr::ekNotEmpty && K != TExpr::ekBuiltin)
          return false;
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
    bool PlainAdapters(const TPrepared& P) const {
      const uint64_t Epoch = KxInterpreterLookupEpoch();
      if (Plain.A == P.A && Plain.S == P.S && Plain.Epoch == Epoch) return true;
      if (typeid(*P.A) != typeid(TKxInterpreterAdapter) ||
          typeid(*P.S) != typeid(TKxInterpreterAdapter))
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
      std::array<TTarget, MaxCalls> Targets;
      // The interpreter that found them (its FSerial), and its stream uses
      // when they were last found to stand: while only compiled code has
      // run since, nothing they rest on but the lookup epoch can have
      // changed (see FStreamUses).
      uint64_t QuietSerial = 0, QuietUses = 0;
    };
    mutable TResolved Resolved;
    [[gnu::always_inline]] inline bool ResolvedQuiet(const TFn& F) const {
      return Resolved.QuietUses == F.FStreamUses && Resolved.QuietSerial == F.FSerial &&
             Resolved.Valid && Resolved.Under.Epoch == KxInterpreterLookupEpoch();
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
                      uint64_t VarsS) const {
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

    // Value I of the arguments without calls, into P.Values; false when it
    // cannot be read so.
    [[gnu::always_inline]] inline bool PrepareValue(TRun& R, TPrepared& P, Integer I) const {
      const TExpr& E = *PureArgs[size_t(I)];
      Variant& Out = P.Values[size_t(I)];
      if (!Borrowable[size_t(I)]) return PureValue(R, E, Out);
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
        if (!V || V->Value.Data().VType == L.RecordType) return false;
        Src = &V->Value;
      }
      if (PlainScalar(Src->Data().VType)) {
        Out = *Src;
      } else {
        Out.Data() = Src->Data();
        P.Borrowed |= 1u << I;
      }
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

    [[gnu::always_inline]] inline bool Prepare(TFn& F, TRun& R, TPrepared& P) const {
      if (Bails >= MaxBails) return false;
      if (F.FNesting + Cost > KxMaxNesting || F.FValueTop + Cost >= KxStackSize - 1) return false;
      P.A = F.FAdapter;
      P.S = F.FSharedAdapter;
      // Found standing with the same adapters and unit interpreter, none of
      // them null, in this stretch of compiled code: they are still so.
      const bool Quiet = ResolvedQuiet(F);
      if (Quiet) {
        P.U = F.FAsUnit;
        if (Slot >= 0 && !R.Slots[Slot]) return false;
      } else {
        // The interpreter as a unit; an object's class does not change.
        if (!F.FAsUnitKnown) {
          F.FAsUnit = dynamic_cast<TKxInterpreterUnit*>(&F);
          F.FAsUnitKnown = true;
        }
        P.U = F.FAsUnit;
        if (!P.U || !P.A || !P.S || (Slot >= 0 && !R.Slots[Slot])) return false;
      }
      for (const TLocal* L : Locals) {
        TKxInterpreterVar* V = R.Slots[L->Slot];
        if (!V || V->Value.Data().VType == L->RecordType) return false;
      }
      if (Members && !ObjectsReady(F, R)) [[unlikely]]
        return false;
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
          // Adapters of other classes may answer names their own way.
          if (!PlainAdapters(P)) return false;
          const uint64_t Epoch = KxInterpreterLookupEpoch();
          const uint64_t VarsA = P.A->SrcVars()->Changes(), VarsS = P.S->SrcVars()->Changes();
          for (const TCall* C : Calls) {
            TTarget T = Resolve(F, P, *C);
            if (!T.D && !T.M && !C->IsMember && !AskedByName(F, *C)) return false;
            P.Targets[size_t(C->Index)] = T;
          }
          KeepResolved(F, P, Epoch, VarsA, VarsS);
        }
        if (OrderedCalls) [[unlikely]] {
          if (!OrderedValues(R, P)) return false;
        } else {
          for (Integer I = 0; I < ValueCount; ++I)
            if (!PrepareValue(R, P, I)) return false;
        }
      } catch (...) {
        return false;
      }
      return true;
    }

    struct TRunState {
      TRunState(const TPrepared& AP, const TCallAssign& ACA) : P(AP), CA(ACA) {}
      const TPrepared& P;
      const TCallAssign& CA;
      Integer CallsDone = 0;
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
    };

    // What answers C's name now: the target found by the checks while
    // nothing can have changed since, else looked up again (kept in S).
    [[gnu::always_inline]] static inline const TTarget& Answered(TFn& F, const TCall& C,
                                                                 TRunState& S) {
      if (S.CallsDone == 0 || (F.FStreamUses == S.Uses && KxInterpreterLookupEpoch() == S.Epoch))
        return S.P.Found[size_t(C.Index)];
      S.Fresh = Resolve(F, S.P, C);
      return S.Fresh;
    }

    static void Apply(TFn& F, TRun& R, const TBinary& E, const Variant& L, const Variant& Rv,
                      Variant& Out) {
      try {
        if (L.Data().VType == varInteger && Rv.Data().VType == varInteger &&
            KxIntegerOperator(E.Op, L.Data().VInteger, Rv.Data().VInteger, Out))
          return;
        Out = KxApplyOperator(E.Op, L, Rv);
      } catch (EVariantError&) {
        Sync(F, R, E.After);
        KxInterpreterError(53, F.PosBeg());
      } catch (...) {
        Sync(F, R, E.After);
        throw;
      }
    }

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

    // An argument read from the source, as the argument list reader does.
    static void TokenArg(TFn& F, TRun& R, const TCall& C, Integer First, Variant& Out) {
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
    static void OwnBorrowed(const TCall& C, TPrepared& P) {
      for (Integer I = C.ValueBase; I < C.ValueBase + C.PureCount; ++I) {
        if (!(P.Borrowed & (1u << I))) continue;
        P.Borrowed &= ~(1u << I);
        Variant& V = P.Values[size_t(I)];
        Variant Shared;
        Shared.Data() = V.Data();
        V.Data() = TVarData();
        V = Shared;
        Shared.Data() = TVarData();
      }
    }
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
        if (T.D && FastCall(F, R, C, T.D, Vals, Count, Out,
                            F.FStreamUses == S.Uses ? R.Hooked : F.StatementHooked())) {
          ++S.CallsDone;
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
    // The class the plain name of constructor call C means now, as the
    // evaluator reads the name: no local of that name (none had it when the
    // body was compiled, and the frame has not grown), then the first
    // adapter with a class of that name, nothing before it answering the
    // name; null for anything else (read the evaluator's way).
    [[gnu::noinline]] static TClass ClassIn(TFn& F, const TRun& R, const TCall& C) {
      TKxInterpreterAdapter *A = F.FAdapter, *S = F.FSharedAdapter;
      if (!A || !S || R.Frame->Vars.Count() != R.B->VarCount) return nullptr;
      if (F.AheadMode() && F.NameAhead(C.ClassName, false)) return nullptr;
      TCall::TClassAnswer& W = C.ClassFound;
      const uint64_t Epoch = KxInterpreterLookupEpoch();
      const uint64_t VarsA = A->SrcVars()->Changes(), VarsS = S->SrcVars()->Changes();
      if (W.Valid && W.A == A && W.S == S && W.Epoch == Epoch && W.VarsA == VarsA && W.VarsS == VarsS)
        return W.Class;
      TClass Found = nullptr;
      // Only the library's own adapters are known to answer names this way.
      if (typeid(*A) == typeid(TKxInterpreterAdapter) && typeid(*S) == typeid(TKxInterpreterAdapter)) {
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
    // The object of member call C, read before its arguments as the
    // evaluator reads the designator; null when the local now holds a
    // class, a record or an interface, or is gone, whose member the
    // evaluator reads its own way. Anything else there is the error the
    // evaluator raises at the member's name.
    static TObject* ObjectOf(TFn& F, TRun& R, const TCall& C) {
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
      Sync(F, R, C.IdentTok);
      KxInterpreterError(109, F.PosBeg());
    }

    // The call with its arguments in a block, as the evaluator makes it.
    static void CallWithBlock(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out) {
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
    static void CallWithValues(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant* Vals,
                               Variant& Out) {
      const Integer Count = Integer(C.Args.size());
      // Straight after the checks nothing can have changed; later, look again.
      TTarget T;
      if (!S.Reading) {
        T = Answered(F, C, S);
        // As in Call: without code reading the stream since the statement
        // began (the arguments' calls ran compiled), the hook stands as it was.
        if (T.D && FastCall(F, R, C, T.D, Vals, Count, Out,
                            F.FStreamUses == S.Uses ? R.Hooked : F.StatementHooked())) {
          ++S.CallsDone;
          if (C.Callee.Refs) S.Reading = true;
          return;
        }
        if (T.M && !T.D && DirectHostCall(F, R, T, Vals, Count, Out)) {
          ++S.CallsDone;
          return;
        }
      }
      TArgsBlock Block(F);
      TKxInterpreterArgs* const Args = Block.Args;
      for (Integer I = 0; I < Count; ++I) Args->Values[size_t(I)] = std::move(Vals[I]);
      CallAfterArgs(F, R, C, S, T, Args, Out);
    }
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
          if (A.Kind == TExpr::ekCall) Call(F, R, static_cast<const TCall&>(A), S, V);
          else Value(F, R, A, S, V);
        }
        else if (S.Reading) TokenArg(F, R, C, C.ArgFirst[I], V);
        else V = std::move(S.P.Values[size_t(C.ValueBase + Pure)]);  // each is read once
        if (C.ArgPure[I]) ++Pure;
      }
    }
    // ReadArgs for an InOrder call: an argument with unit-level names that
    // the statement interpreter reads after an earlier call ran is read
    // now, with the unit-level slots bound as a lookup finds the names now
    // (a routine called may have changed the variables or taken them away);
    // one the tree cannot give is read the evaluator's way. The slots are
    // bound again before the call too, as var arguments go back through
    // them.
    [[gnu::noinline]] static void ReadArgsInOrder(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                                  Variant* Vals) {
      OwnValues(C, S);
      Integer Pure = 0;
      for (size_t I = 0; I < C.Args.size(); ++I) {
        Variant& V = Vals[I];
        const TExpr& A = *C.Args[I];
        if (!C.ArgPure[I]) {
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
    static void MemberCall(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out) {
      if (C.DefaultIndex) [[unlikely]]
        return DefaultElement(F, R, C, S, Out);
      if (!C.ClassName.empty()) [[unlikely]]
        return ClassCall(F, R, C, S, Out);
      if (C.Base) [[unlikely]]
        return ChainCall(F, R, C, S, Out);
      TObject* const Obj = ObjectOf(F, R, C);
      if (C.Indexed && Obj) [[unlikely]]
        return IndexedMember(F, R, C, S, Obj, Out);
      if (!Obj) {
        // The whole designator, o.f(...), the evaluator's way; what it ran
        // may have changed any local.
        return WholeDesignator(F, R, C, S, Out);
      }
      if (C.Args.empty() && KnownMember(F, R, C, S, Obj, nullptr, Out)) return;
      TArgsBlock Block(F);
      TKxInterpreterArgs* const Args = Block.Args;
      if (C.AllPure) ReadArgs(F, R, C, S, Args->Values.data());
      else ReadMemberArgs(F, R, C, S, Args->Values.data(), Obj);
      if (!KnownMember(F, R, C, S, Obj, Args, Out)) CallAfterArgs(F, R, C, S, TTarget(), Args, Out, Obj);
      // A local whose object the member freed forgets it.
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
    [[gnu::noinline]] static void ReadMemberArgs(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                                 Variant* Values, TObject* Obj) {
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
    // o.f.g(...): the value of o.f, checked as the evaluator checks a value
    // before a '.', then the arguments and the member asked of that value.
    [[gnu::noinline]] static void ChainCall(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                            Variant& Out) {
      // The value the member belongs to stays while the member is read.
      Variant Owner;
      Call(F, R, static_cast<const TCall&>(*C.Base), S, Owner);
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
        KxInterpreterError(109, F.PosBeg());
      }
      if (T == varObject() && !KxObjectLive(D)) [[unlikely]] {
        Sync(F, R, C.IdentTok);
        KxObjectSlotFreed(D);
      }
      auto* const Obj = static_cast<TObject*>(P);
      if (T == varObject() && Obj && C.Args.empty() && KnownMember(F, R, C, S, Obj, nullptr, Out))
        return;
      TArgsBlock Block(F);
      TKxInterpreterArgs* const Args = Block.Args;
      ReadArgs(F, R, C, S, Args->Values.data());
      if (T == varObject() && !C.AllPure && !KxObjectLive(D)) [[unlikely]] {
        Sync(F, R, C.AfterTok);
        KxObjectSlotFreed(D);
      }
      if (T == varObject() && Obj && KnownMember(F, R, C, S, Obj, Args, Out)) return;
      CallAfterArgs(F, R, C, S, TTarget(), Args, Out, Obj, T);
    }
    // o.f[i] on the object o holds: the index read, the member asked with
    // it, and, when the answer was not the element itself, its element.
    [[gnu::noinline]] static void IndexedMember(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                                TObject* Obj, Variant& Out) {
      TArgsBlock Block(F);
      TKxInterpreterArgs* const Args = Block.Args;
      if (C.AllPure) ReadArgs(F, R, C, S, Args->Values.data());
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
    [[gnu::noinline]] static void DefaultElement(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                                 Variant& Out) {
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
        KxInterpreterError(53, F.PosBeg());
      }
    }
    // C.f(...) on the class a plain name means: the class, then the
    // arguments in order, then the member asked of the class's adapter
    // entries, as the evaluator reads it.
    [[gnu::noinline]] static void ClassCall(TFn& F, TRun& R, const TCall& C, TRunState& S,
                                            Variant& Out) {
      const TClass K = ClassIn(F, R, C);
      if (!K) {
        return WholeDesignator(F, R, C, S, Out);
      }
      TArgsBlock Block(F);
      TKxInterpreterArgs* const Args = Block.Args;
      ReadArgs(F, R, C, S, Args->Values.data());
      void* const Cls = const_cast<TClassRec*>(K);
      if (!KnownClassMember(F, R, C, S, K, Args, Out))
        CallAfterArgs(F, R, C, S, TTarget(), Args, Out, static_cast<TObject*>(Cls), varClass());
    }
    // Whether members at the site W may be answered from what it kept:
    // interpreters of other classes may answer members before the adapters.
    static bool PlainOwner(TFn& F, TKxMemberSite& W) {
      if (W.Owner != F.FSerial) {
        W.Owner = F.FSerial;
        W.OwnerPlain = typeid(F) == typeid(TKxInterpreterProgram) || typeid(F) == typeid(TKxInterpreterUnit);
      }
      return W.OwnerPlain;
    }
    // The getter M called on Obj (an object or a class) with Args, as
    // GetValue calls it; the stream already stands after the member.
    static void CallGetter(TFn& F, const TCall& C, TKxInterpreterMethod* M, void* Obj, Word ObjTyp,
                           TKxInterpreterArgs* Args, Variant& Out) {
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
    // A host error out of a member: its place, and error 53 for a
    // conversion error inside an expression, as the evaluator gives them.
    [[noreturn]] static void MemberFailed(TFn& F, const TCall& C, Exception& E) {
      F.UpdateExceptionPos(E, String());
      if (!C.Statement && dynamic_cast<EVariantError*>(&E)) KxInterpreterError(53, F.PosBeg());
      throw;
    }
    // The getter entry that answered C.f(...) for that class before, called
    // as GetValue calls it; false, with nothing run, when the site knows none.
    [[gnu::noinline, gnu::cold]] static bool KnownClassMember(TFn& F, TRun& R, const TCall& C, TRunState& S, TClass K,
                                 TKxInterpreterArgs* Args, Variant& Out) {
      TKxMemberSite& W = C.Site;
      if (!PlainOwner(F, W)) return false;
      const Integer Count = Integer(C.Args.size());
      if (W.Find(F.FAdapter, F.FSharedAdapter, K, C.Name, Count, true) != TKxMemberSite::mkGetter)
        return false;
      ++S.CallsDone;
      Sync(F, R, C.AfterTok);
      TAtCall At(F, C);
      if (Out.Data().VType != varEmpty) VarClear(Out);
      try {
        CallGetter(F, C, W.Getter, const_cast<TClassRec*>(K), varClass(), Args, Out);
      } catch (Exception& E) {
        MemberFailed(F, C, E);
      }
      if (ReadNeedsCompletion(Out, *Args)) F.CompleteRead(R.B->T[size_t(C.IdentTok)].Start, Out, *Args);
      return true;
    }
    // o.f(...) of an object whose class met the call site before: the
    // published property or the adapter entry that answered then, read or
    // called as GetValue would call it, without looking the name up. Args
    // holds the arguments (null: none, and a published property alone is
    // read here). False, with nothing run, when the site knows no answer.
    static bool KnownMember(TFn& F, TRun& R, const TCall& C, TRunState& S, TObject* Obj,
                            TKxInterpreterArgs* Args, Variant& Out) {
      TKxMemberSite& W = C.Site;
      if (!PlainOwner(F, W)) return false;
      const Integer Count = Integer(C.Args.size());
      const TKxMemberSite::TKind K = W.Find(F.FAdapter, F.FSharedAdapter, Obj->ClassType(), C.Name, Count);
      if (K == TKxMemberSite::mkNone || (K == TKxMemberSite::mkGetter && !Args)) return false;
      ++S.CallsDone;
      // The stream stands after the member while host code runs, as for any call.
      Sync(F, R, C.AfterTok);
      TAtCall At(F, C);
      if (Out.Data().VType != varEmpty) VarClear(Out);
      try {
        if (K == TKxMemberSite::mkPublished)
          TKxInterpreterAdapter::ReadPublished(Obj, W.Prop, Out);
        else
          CallGetter(F, C, W.Getter, Obj, varObject(), Args, Out);
      } catch (Exception& E) {
        MemberFailed(F, C, E);
      }
      if (Args && ReadNeedsCompletion(Out, *Args))
        F.CompleteRead(R.B->T[size_t(C.IdentTok)].Start, Out, *Args);
      return true;
    }
    // The call with more arguments than the light ways take.
    static void CallInBlock(TFn& F, TRun& R, const TCall& C, TRunState& S, Variant& Out) {
      TArgsBlock Block(F);
      TKxInterpreterArgs* const Args = Block.Args;
      ReadArgs(F, R, C, S, Args->Values.data());
      TTarget T;
      if (!S.Reading) T = Answered(F, C, S);
      if (T.D && FastCall(F, R, C, T.D, Args->Values.data(), Integer(C.Args.size()), Out,
                          F.StatementHooked())) {
        ++S.CallsDone;
        if (C.Callee.Refs) S.Reading = true;
        return;
      }
      CallAfterArgs(F, R, C, S, T, Args, Out);
    }
    // The call of T (nothing: the name is asked for) with its arguments in
    // Args, the evaluator's way.
    static void CallAfterArgs(TFn& F, TRun& R, const TCall& C, TRunState& S, const TTarget& T,
                              TKxInterpreterArgs* Args, Variant& Out, TObject* Obj = nullptr,
                              Word ObjTyp = 0) {
      const Integer Count = Integer(C.Args.size());
      for (Integer I = 0; I < Count; ++I) Args->Names[size_t(I)] = C.Names[size_t(I)];
      if (C.Places) [[unlikely]]
        MarkPlaces(R, C, *Args);
      Args->Count = Count;
      // The block the evaluator reads this call in.
      Args->ResultForced = !C.InArgs && !C.Statement && !C.InCondition;
      Args->ResultUsed = C.InCondition ? C.UsedAfter : !C.Statement;
      ++S.CallsDone;
      const Integer IdentPos = R.B->T[size_t(C.IdentTok)].Start;
      // The stream stands after the call's ')' while the routine runs.
      Sync(F, R, C.AfterTok);
      TAtCall At(F, C);
      try {
        F.FCurrArgs = Args;
        if (Out.Data().VType != varEmpty) VarClear(Out);
        if (T.D) {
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
          if (Obj || ObjTyp) {
            Args->Obj = Obj;
            Args->ObjTyp = ObjTyp ? ObjTyp : varObject();
            F.FFreedObject = nullptr;
          }
          if (!F.GetValue(C.Name, Out, *Args)) KxInterpreterErrorN(104, IdentPos, C.Name);
        }
        if (Args->HasVarArgs) S.Reading = true;
        // A component named like a local since: values read before are stale.
        if (R.Ahead && ApplyAhead(F, R)) S.Reading = true;
      } catch (EVariantError&) {
        // A call statement lets it through, as the statement does (see
        // FastCallBody).
        if (C.Statement) throw;
        KxInterpreterError(53, F.PosBeg());
      }
      // Var arguments go back to their names with the conversion errors of
      // an assignment, which an expression's reading turns into its own.
      if (ReadNeedsCompletion(Out, *Args)) CompleteCall(F, C, IdentPos, Out, *Args);
    }
    // The places of C's arguments that are elements or fields, as the
    // evaluator marks them while it reads the arguments: an element of a
    // one-dimensional array by the array and its index, a field by the
    // record it belongs to. Nothing has run since the arguments' values
    // were read (the call is its statement's only one), so each stands
    // where its value was read.
    using TPlaces = std::vector<TKxInterpreterArgs::TVarPlace>;
    [[gnu::noinline]] static void MarkPlaces(TRun& R, const TCall& C, TKxInterpreterArgs& Args) {
      MarkPlaces(R, C, C.Places, Args.Places);
    }
    [[gnu::noinline]] static void MarkPlaces(TRun& R, const TCall& C, uint32_t Which, TPlaces& Out) {
      Out.clear();
      for (size_t I = 0; I < C.Args.size(); ++I) {
        if (!(Which & (1u << I))) continue;
        TKxInterpreterArgs::TVarPlace P;
        const TExpr& A = *C.Args[I];
        bool Marked = false;
        if (const auto* E = dynamic_cast<const TElem*>(&A)) {
          size_t Offset;
          TKxInterpreterVar* V = R.Slots[E->Slot];
          Integer At;
          if (TKxInterpreterArrayRec* Arr = ElementOf(R, V, E->ArrayType, *E->Index, Offset)) {
            P.Container = V->Value;
            P.Indexes.push_back(Variant(Integer(Offset) + Arr->LowBounds[0]));
            Marked = true;
          } else if (V && V->Value.Data().VType == varString && SmallOf(*E->Index, R, At) == skInt) {
            // A character: the string goes back whole, by its name.
            P.Identifier = SlotName(R, E->Slot);
            P.Container = V->Value;
            P.Indexes.push_back(Variant(At));
            Marked = true;
          }
        } else if (const auto* Fd = dynamic_cast<const TField*>(&A)) {
          if (const Variant* Rec = Fd->Ref.Record(R)) {
            P.Identifier = Fd->Ref.Name;
            P.Owner = *Rec;
            P.Obj = P.Owner.Data().VPointer;
            P.ObjTyp = P.Owner.Data().VType;
            Marked = true;
          }
        }
        // Its value was read from there a moment ago.
        if (!Marked) KxInterpreterError(176, R.B->T[size_t(C.ArgFirst[I])].Start);
        P.Index = Integer(I);
        Out.push_back(std::move(P));
      }
    }
    // Whether V can be stored in storage of type T as it stands, with no
    // conversion that could fail or change it.
    static bool StoresAsIs(const Variant& V, Word T) {
      const Word VT = V.Data().VType;
      if (T == 0 || T == varVariant) return PlainScalar(VT) || VT == varString;
      return VT == T && (T == varInteger || T == varDouble || T == varBoolean || T == varString);
    }
    // The var parameters' values stored in place, in order, where every
    // one goes to a lone local or a place as it stands (see StoresAsIs):
    // what the evaluator's writing would do there. False, with nothing
    // stored, when one needs the evaluator's writing.
    static bool StorePlaces(TFn& F, TRun& R, const TCall& C, uint32_t Refs, Integer Count,
                            Variant* Back, TPlaces& Places) {
      if (F.AheadMode()) return false;
      for (Integer I = 0; I < Count; ++I) {
        if (!(Refs & (1u << I))) continue;
        const TKxInterpreterArgs::TVarPlace* P = nullptr;
        for (const auto& Q : Places)
          if (Q.Index == I) P = &Q;
        if (!P) {
          const auto& L = static_cast<const TLocal&>(*C.Args[size_t(I)]);
          const TKxInterpreterVar* V = R.Slots[L.Slot];
          if (!V || !StoresAsIs(Back[I], V->VTyp & varTypeMask)) return false;
        } else if (P->Indexes.empty()) {
          auto* H = static_cast<TKxInterpreterRecHolder*>(P->Obj);
          const TKxInterpreterRecField* Fd = H && H->RecordDesc ? H->RecordDesc->FindField(P->Identifier) : nullptr;
          if (!Fd || !StoresAsIs(Back[I], Fd->Typ)) return false;
        } else {
          TKxInterpreterArrayRec* A = ArrayRec(P->Container, varArray());
          const Integer At = P->Indexes[0].Data().VInteger;
          // The routine may have resized the array since.
          if (!A || A->DimCount != 1 || At < A->LowBounds[0] || At > A->HighBounds[0] ||
              !StoresAsIs(Back[I], A->ElemType))
            return false;
        }
      }
      for (Integer I = 0; I < Count; ++I) {
        if (!(Refs & (1u << I))) continue;
        const TKxInterpreterArgs::TVarPlace* P = nullptr;
        for (const auto& Q : Places)
          if (Q.Index == I) P = &Q;
        if (!P) {
          R.Slots[static_cast<const TLocal&>(*C.Args[size_t(I)]).Slot]->Value = std::move(Back[I]);
        } else if (P->Indexes.empty()) {
          auto* H = static_cast<TKxInterpreterRecHolder*>(P->Obj);
          KxInterpreterWriteField(*H->RecordDesc->FindField(P->Identifier), H->Data, Back[I]);
        } else {
          const Integer At = P->Indexes[0].Data().VInteger;
          KxInterpreterArraySet(ArrayRec(P->Container, varArray()), &At, 1, Back[I]);
        }
      }
      return true;
    }
    static const String& SlotName(const TRun& R, Integer Slot) {
      const size_t N = R.B->SlotNames.size();
      return size_t(Slot) < N ? R.B->SlotNames[size_t(Slot)] : R.B->UnitNames[size_t(Slot) - N];
    }
    [[gnu::noinline]] static void CompleteCall(TFn& F, const TCall& C, Integer IdentPos,
                                               Variant& Out, TKxInterpreterArgs& Args) {
      try {
        F.CompleteRead(IdentPos, Out, Args);
      } catch (EVariantError&) {
        if (C.Statement) throw;
        KxInterpreterError(53, F.PosBeg());
      }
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
    // Unit-level names a routine called that way may use.
    static constexpr size_t MaxLightUnitNames = 8;
    // Locals (of simple types) it may declare.
    static constexpr Integer MaxLightLocals = 16;

    // varEmpty .. varDate, varBoolean and varByte; the common numbers are
    // told by one comparison.
    [[gnu::always_inline]] static constexpr bool PlainScalar(Word T) {
      return T <= varDate || __builtin_expect(T == varBoolean || T == varByte, 0);
    }

    // The position of the 'begin' after the routine's header and its var
    // sections, or -1; the stream is left as it was.
    static Integer FindBegin(TFn& F, const TKxInterpreterFunctionDesc* D) {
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

    // A frame leaves the stack: its values go as a deleted frame's would.
    // BoundTo: the routine whose parameters and Result it still holds,
    // seen by nobody, or null.
    static void GiveFrame(TFn& F, TFrame* Fr, const TKxInterpreterFunctionDesc* BoundTo) {
      TKxInterpreterVarList& Vars = Fr->Vars;
      for (Integer I = 0; I < Vars.Count(); ++I) {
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
    }

    static void InitResult(const TKxInterpreterFunctionDesc* D, TCall::TCallee& K, Variant& V) {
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

    // The parameters and Result as InFunction declares them.
    // (A frame still bound to D takes BindClean.)
    [[gnu::cold]] static void Bind(TFn& F, const TKxInterpreterFunctionDesc* D, TCall::TCallee& K, TFrame* Fr,
                     Variant* Vals, const TBody& B) {
      static const String ResultName = "Result";
      const Integer Count = D->ParamCount;
      const bool HasResult = D->ResTyp != 0;
      TKxInterpreterVarList& Vars = Fr->Vars;
      if (Vars.Count() != B.VarCount) {
        Vars.Clear();
        for (Integer I = 0; I < Count; ++I) {
          const Word T = D->ParamTypes[size_t(I)];
          Vars.AddVar(F.FCurUnitName, D->ParamNames[size_t(I)], D->ParamTypeNames[size_t(I)], T,
                      KxInterpreterParamValue(T, Vals[I]), nullptr);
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
        if (A.Data().VType == T) V->Value = std::move(A);
        else V->Value = KxInterpreterParamValue(T, A);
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
    // Rare once a call site has run: kept out of the callers' way.
    [[gnu::cold]] static TBody* Ready(TFn& F, TCall::TCallee& K, TKxInterpreterFunctionDesc* D) {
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
        if (AT != T && !(T & varByRef)) V = KxInterpreterParamValue(T, A);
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
    // Whether each var parameter's argument is a lone name the caller holds
    // as a slot, standing for a variable now.
    static bool VarArgsReady(const TRun& R, const TCall& C, uint32_t Refs, Integer Count) {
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
    // The var parameters' values go to the names given for them, in order,
    // as an assignment to each name would store them. A number or string
    // for a variable of its type or an untyped one, with nothing else having
    // read the stream, is stored in the caller's slot; anything else goes
    // the evaluator's way, with its conversions and errors.
    // Places: those of the arguments that are elements or fields (see
    // MarkPlaces), marked before the call.
    static void WriteBack(TFn& F, TRun& R, const TCall& C, const TKxInterpreterFunctionDesc* D,
                          uint32_t Refs, Integer Count, Variant* Back, bool Unseen, Variant& Out,
                          TPlaces* Places = nullptr) {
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
      if (Places) A.Places = std::move(*Places);
      else A.Places.clear();
      A.HasVarArgs = true;
      F.CompleteRead(R.B->T[size_t(C.IdentTok)].Start, Out, A);
    }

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
    // own types, and var parameters given lone names of the caller's (see
    // VarArgsReady), their values written back as after a compiled call.
    [[gnu::noinline]] static bool RunPureGeneral(TFn& F, TRun& Caller, const TCall& C,
                                              TKxInterpreterFunctionDesc* D, const TBody& B,
                                              const Variant* Vals, Integer Count, Variant& Out);
    // The tree of B for this call, and the depths it starts at; null when
    // the call goes the compiled way.
    static const TKxPureRoutine* PureFor(TFn& F, const TCall& C, TKxInterpreterFunctionDesc* D,
                                         const TBody& B, TKxPureDepth& At);
    // An Integer or Boolean (type T) of value N into D, which holds nothing to free.
    static void PutNumber(TVarData& D, Word T, Integer N) {
      D = TVarData();
      D.VType = T;
      if (T == varBoolean) D.VBoolean = N != 0;
      else D.VInteger = N;
    }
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
                                            Variant& Out, bool Hooked) {
      return FastCallBody<N>(F, R, C, D, Vals, N, Out, Hooked);
    }
    static bool FastCallAny(TFn& F, TRun& R, const TCall& C, TKxInterpreterFunctionDesc* D,
                            Variant* Vals, Integer NVals, Variant& Out, bool Hooked) {
      return FastCallBody<0>(F, R, C, D, Vals, NVals, Out, Hooked);
    }
    // The general light call of N values (0: NVals tells).
    template <Integer N>
    static bool GeneralCall(TFn& F, TRun& R, const TCall& C, TKxInterpreterFunctionDesc* D,
                            Variant* Vals, Integer NVals, Variant& Out, bool Hooked) {
      if constexpr (N >= 1 && N <= 3) return GeneralOf<N>(F, R, C, D, Vals, Out, Hooked);
      else return FastCallAny(F, R, C, D, Vals, NVals, Out, Hooked);
    }
    // N: the number of values, or 0 when NVals tells it.
    // Lean: made in place where the caller runs, for routines whose frame
    // holds plain values only (see TCallee::Lean); anything else is handed
    // to the general call before anything is done.
    template <Integer N, bool Lean = false>
    [[gnu::always_inline]] static inline bool FastCallBody(TFn& F, TRun& R, const TCall& C,
                                                           TKxInterpreterFunctionDesc* D,
                                                           Variant* Vals, Integer NVals,
                                                           Variant& Out, bool Hooked) {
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
        if (!B->PureOff && !Hooked && RunPure(F, C, D, *B, Vals, Count, Out)) return true;
      }
      // Var parameters are given lone locals (see Answer), written back
      // after the call as the evaluator writes them.
      const uint32_t Refs = Lean ? 0 : K.Refs;
      if (!Lean && Refs && !VarArgsReady(R, C, Refs, Count)) return false;
      // Var arguments that are elements or fields have their places marked
      // now, before the routine can change what their indexes read.
      TPlaces Places;
      if constexpr (!Lean)
        if (C.Places & Refs) [[unlikely]]
          MarkPlaces(R, C, C.Places & Refs, Places);
      if constexpr (!Lean)
        if (!B->PureOff && !Hooked && !(C.Places & Refs) &&
            RunPureGeneral(F, R, C, D, *B, Vals, Count, Out))
          return true;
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
      bool Started = false;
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
          Uses = F.FStreamUses;
          F.FLightArgs = nullptr;
          F.FCurrArgs = nullptr;
          F.FExit = false;
          CR.Hooked = Hooked;
          CheckUnits(F, CR);
          Started = true;
          // No flag is set as a call starts (see RunRoot).
          if (const TStmt* const One = B->Root.Single; One && !CR.Hooked) {
            One->Exec(F, CR);
            if (CR.Hooked) RunItems(F, CR, B->Root, B->Root.At[0] + 1);
          } else {
            RunItems(F, CR, B->Root);
          }
          // Where reading the body would have left the stream, and its check.
          if (F.AnyFlag()) {
            if (CR.Lazy >= 0) Sync(F, CR, CR.Lazy);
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
        if (!Lean && Refs)
          KeepVarParams(D, Frame, Unseen ? Slots : nullptr, Refs, Count, Vals, Back.Make(Count));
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
          WriteBack(F, R, C, D, Refs, Count, Back.At(), Unseen, Out, Places.empty() ? nullptr : &Places);
        if (!Lean && !PlainScalar(Out.Data().VType) && Out.Data().VType == varRecord()) {
          Sync(F, R, C.AfterTok);
          TArgsBlock Block(F);
          if (ReadNeedsCompletion(Out, *Block.Args))
            F.CompleteRead(R.B->T[size_t(C.IdentTok)].Start, Out, *Block.Args);
        }
      } catch (EVariantError&) {
        // Only an expression's reading turns a conversion error into its
        // own; a call statement lets it through as the statement does.
        if (C.Statement) throw;
        KxInterpreterError(53, F.PosBeg());
      }
      return true;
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
        KxInterpreterError(53, F.PosBeg());
      }
    }

    static void Value(TFn& F, TRun& R, const TExpr& E, TRunState& S, Variant& Out) {
      ValueHere(F, R, E, S, Out);
    }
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
          // Literals, and locals Prepare found readable; one a var argument
          // changed since is read the evaluator's way. Integers and
          // Booleans come without Variant arithmetic (a call inside gives
          // no such value, so Eval tells there). A call may have changed
          // what the built-ins' names mean.
          if (S.CallsDone && R.B->BuiltinsUsed) BindBuiltins(F, R);
          // A unit-level name read after a call: bound as a lookup finds it now.
          if (S.CallsDone && S.CA.InOrder) [[unlikely]]
            UnitsAgain(F, R);
          Integer N;
          const TSmall K = SmallOf(E, R, N);
          if (K != skOther) {
            Put(Out, K, N);
            return;
          }
          if (E.Eval(R, Out)) return;
          ReadOperand(F, R, E.Tok, Out);
          return;
        }
      }
    }

    // The value of a condition, read as Expression2 reads it; false, with
    // nothing run, when the checks send it the token-reading way.
    bool ValueOf(TFn& F, TRun& R, Variant& X) const {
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
      else CheckUnits(F, R);
      return true;
    }

    // x := f(...) or the statement f(...) where each argument of f is free
    // of calls but for at most one call g(...) whose arguments are: the
    // script routines that answered the names last time are called
    // straight, without a prepared state, while nothing those answers rest
    // on can have changed (see RunDirect).
    const TCall* DirectOuter = nullptr;
    const TCall* DirectInner = nullptr;
    Integer DirectInnerAt = -1;
    void FindDirect() {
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
    using TRunDirect = bool (TCallAssign::*)(TFn&, TRun&) const;
    TRunDirect DirectRun = nullptr;
    // x := f(...) op g(...), both taking at most two arguments without
    // calls: f is DirectInner, g DirectOuter (see RunPair).
    void FindPair() {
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
    // D answers C's name, and C's light call was last found ready for D.
    // Var parameters (written back after the call, see FastCallBody) only
    // where Last: no value worked out before the call is read after it.
    static bool Standing(const TCall& C, const TKxInterpreterFunctionDesc* D, bool Last) {
      return D && C.Callee.ReadyD == D && (Last || !C.Callee.Refs);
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
          const TExpr& E = *C.Args[I];
          Integer N;
          const TSmall K = SmallOf(E, R, N);
          TVarData& D = Vals[I].Data();
          if (K == skInt) D.VType = varInteger, D.VInteger = N;
          else if (K == skBool) D.VType = varBoolean, D.VBoolean = N != 0;
          else if (!E.Eval(R, Vals[I])) return false;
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
      return Bails < MaxBails && F.FNesting + Cost <= KxMaxNesting &&
             F.FValueTop + Cost < KxStackSize - 1 && ResolvedQuiet(F) &&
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
      TArgValues<NO> Vals;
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
      Store(F, R, X, Uses);
      return true;
    }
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
      Store(F, R, X, Uses);
      return true;
    }
    // Call C of a direct shape after the first one ran, the way
    // CallWithBlock goes on from its arguments' values.
    [[gnu::noinline]] void DirectRest(TFn& F, TRun& R, const TCall& C, Variant* Vals, Variant& X,
                                      uint64_t Uses, uint64_t Epoch) const {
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

    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      if (DirectRun && (this->*DirectRun)(F, R)) return;
      TPreparedLease Lease(*this);
      TPrepared& P = *Lease.P;
      if (!Prepare(F, R, P)) {
        ++Bails;
        RunOld(F, R, *this);
        return;
      }
      Integer At = 0;
      if (Index.Fast && !ElementAt(F, R, At)) {
        ++Bails;
        RunOld(F, R, *this);
        return;
      }
      if (MemberTarget) [[unlikely]]
        return ExecMember(F, R, P);
      TRunState S{P, *this};
      S.Uses = F.FStreamUses;
      S.Epoch = KxInterpreterLookupEpoch();
      Variant X;
      ValueHere(F, R, *Root, S, X);
      if (NotEmpty && X.Data().VType == varEmpty) {
        Sync(F, R, End);
        F.ErrorExpected(RsEInterpreter301);
      }
      if (Index.Fast) {
        // Without code reading the stream nothing but the calls' own
        // compiled code ran: a string's character is stored in place.
        if (UnitTarget) UnitsAgain(F, R);
        if (F.FStreamUses == S.Uses && StoreCharHere(F, R, At, X)) {
          R.Lazy = End;
          CheckUnits(F, R);
          return;
        }
        StoreElement(F, R, At, X);
        return;
      }
      Store(F, R, X, S.Uses);
    }
    // The rest of Exec for a member target: the object (or the chain that
    // gives it, and the indexes) read before the right side as the
    // evaluator reads the designator, then the value stored in the member.
    [[gnu::noinline]] void ExecMember(TFn& F, TRun& R, TPrepared& P) const {
      Variant Owner;
      if (!TargetBase && !DefaultTarget && !TargetObject(F, R, Owner)) {
        ++Bails;
        RunOld(F, R, *this);
        return;
      }
      std::array<Variant, MaxTargetIndexes> Indexes;
      for (size_t I = 0; I < TargetIndex.size(); ++I)
        if (!IndexValue(R, *TargetIndex[I], Indexes[I])) {
          ++Bails;
          RunOld(F, R, *this);
          return;
        }
      TRunState S{P, *this};
      S.Uses = F.FStreamUses;
      S.Epoch = KxInterpreterLookupEpoch();
      if (TargetBase) TargetOwner(F, R, S, Owner);
      Variant X;
      Value(F, R, *Root, S, X);
      if (NotEmpty && X.Data().VType == varEmpty) {
        Sync(F, R, End);
        F.ErrorExpected(RsEInterpreter301);
      }
      StoreMember(F, R, Owner, X, Indexes.data());
    }
    // An index of a member target, read as a pure argument is.
    [[gnu::noinline]] static bool IndexValue(TRun& R, const TExpr& E, Variant& Out) {
      try {
        return PureValue(R, E, Out);
      } catch (...) {
        return false;
      }
    }
    // The object value of a member target now; false when the local holds
    // no live object, or the name means none.
    bool TargetObject(TFn& F, const TRun& R, Variant& Owner) const {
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
    // The value of the chain owning a chained target, checked as the
    // evaluator checks a value before a '.'. The chain's first link is the
    // statement's first call, so it finds its object as Prepare did.
    [[gnu::noinline]] void TargetOwner(TFn& F, TRun& R, TRunState& S, Variant& Owner) const {
      Call(F, R, static_cast<const TCall&>(*TargetBase), S, Owner);
      const TVarData& D = Owner.Data();
      const Word T = D.VType;
      if (!(T == varObject() || T == varClass() || T == varRecord() || T == varDispatch ||
            T == varUnknown) ||
          (T == varObject() && KxIsClassAsObject(D.VPointer))) {
        Sync(F, R, TargetTok);
        KxInterpreterError(109, F.PosBeg());
      }
      if (T == varObject() && !KxObjectLive(D)) [[unlikely]] {
        Sync(F, R, TargetTok);
        KxObjectSlotFreed(D);
      }
    }
    // X stored in the member of Owner as the statement interpreter ends an
    // assignment to the designator it read (an object the right side freed
    // takes no value).
    void StoreMember(TFn& F, TRun& R, const Variant& Owner, Variant& X,
                     Variant* Indexes = nullptr) const {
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
        if (!TargetIndex.empty()) [[unlikely]] {
          A.Indexed = true;
          A.Count = Integer(TargetIndex.size());
          for (size_t I = 0; I < TargetIndex.size(); ++I) {
            A.Values[I] = std::move(Indexes[I]);
            A.Names[I] = TargetIndexNames[I];
          }
        }
        F.StoreAssigned(Target, &A);
      }
      R.Lazy = -1;
      Rebind(F, R);
    }
    // The value X of the right-hand side (or of the call statement) stored
    // as the statement interpreter ends the statement; Uses: the stream
    // uses when the statement's calls began.
    [[gnu::always_inline]] inline void Store(TFn& F, TRun& R, Variant& X, uint64_t Uses) const {
      if (Statement) {
        F.FValue = std::move(X);
        R.Lazy = End;
        if (F.FStreamUses != Uses) Rebind(F, R);
        else CheckUnits(F, R);
        return;
      }
      // The assignment itself as the statement interpreter makes it; where
      // it cannot fail, straight into the variable (a unit-level one as a
      // lookup finds its name after the calls).
      const bool Moved = F.FStreamUses != Uses;
      if (Slot >= R.B->VarCount) [[unlikely]]
        UnitsAgain(F, R);
      TKxInterpreterVar* V = R.Slots[Slot];
      const Word T = X.Data().VType;
      if (V && T != ArrayType && T != RecordType) {
        const Word Base = V->VTyp & varTypeMask;
        if (Base == 0 || Base == varVariant || Base == T) {
          V->Value = X;
          F.FValue = std::move(X);
          // A routine may have left a flag set: the stream would stand here.
          R.Lazy = End;
          // Without code reading the stream nobody could touch the hook or
          // the frame.
          if (Moved) Rebind(F, R);
          else CheckUnits(F, R);
          return;
        }
      }
      StoreRead(F, R, X);
    }
    // The rest of Store: the assignment the statement interpreter's way.
    [[gnu::noinline]] void StoreRead(TFn& F, TRun& R, Variant& X) const {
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
    void Exec(TFn& F, TRun& R) const override {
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
  };

  // An if comparing two operands that are each a local or a literal
  // (m = 0, i < n): the comparison's own function is called in place,
  // without the indirect call and the checks a general condition takes.
  // Anything but a Boolean from it (a local holding another kind) goes
  // TIf's way, which works the condition out afresh.
  // (Comparisons with an operand worked out by a node of its own are left
  // to the general way: more of these functions in this file made the
  // compiler stop inlining parts of the call path.)
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  [[gnu::flatten]] static bool CompareTest(const TExpr& E, TRun& R, Integer& V) {
    return BinarySmall<K, L, W>(E, R, V) == skBool;
  }
  template <TTokenKind K, TOperandWay L, TOperandWay W>
  struct TIfCompare final : TIf {
    // Roomy bounded by the nesting the condition's tree may run at.
    Integer Tight = 0;
    bool Test(TRun& R, Integer& V) const { return CompareTest<K, L, W>(*Cond.Quick, R, V); }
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
    void Exec(TFn& F, TRun& R) const override {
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
    [[gnu::noinline]] void One(TFn& F, TRun& R) const {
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
  // S, or the same if as a TIfLocalConst or a TIfCompare when its condition
  // has that form.
  static PStmt WithCompare(std::unique_ptr<TIf> S) {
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
    const TBlock* BodyBlock = nullptr;  // Body when it is a begin..end
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      {
        TStateEntry State(F, R, Tok);
        for (;;) {
          if (!Condition(F, R, Cond, ttDo, "'do'")) break;
          F.FBreak = F.FContinue = false;
          if (BodyBlock) BodyBlock->Run(F, R);
          else Body->Exec(F, R);
          if (F.FBreak || F.FExit) break;
          // A continue is spent: routines the condition calls run their bodies.
          F.FContinue = false;
        }
      }
      SkipCheck(F, R, Tok, SkipDepth);
      F.FBreak = F.FContinue = false;
      R.Lazy = End;
    }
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
    // One pass over the statements with nobody counting them: 1 when break
    // or exit ended the loop, 0 when the pass ended (by continue too), and
    // -1 - I when a statement set the hook, the items from I on still to run.
    long QuietPass(TFn& F, TRun& R) const {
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
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      for (;;) {
        bool Continued = false;
        size_t From = 0;
        if (!R.Hooked) {
          const long Pass = QuietPass(F, R);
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
            R.Lazy = End;
            return;
          }
          if (F.FContinue) {
            F.FContinue = false;
            SkipBody(F, R);
            Continued = true;
            break;
          }
        }
        (void)Continued;
        if (Condition(F, R, Cond, ttEmpty, nullptr)) {
          F.FBreak = F.FContinue = false;
          R.Lazy = End;
          return;
        }
      }
    }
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
      std::vector<std::pair<Integer, Integer>> Ranges;
      std::vector<TLabel> Labels;  // in place of Ranges
      PStmt S;
    };
    std::vector<TArm> Arms;
    bool HasElse = false;
    Integer ElseTok = 0;
    TItems Else;
    Integer Select(TFn& F, TRun& R) const {
      Integer N;
      if (FastInteger(F, R, Selector, N)) return N;
      Variant V;
      SlowValue(F, R, Selector, varInteger, V);
      if (F.FTTyp != ttOf) F.ErrorExpected("'of'");
      CheckAt(F, R, Selector.End);
      return V.Data().VInteger;
    }
    // Some arm has labels worked out as it is reached (an arm has either
    // those or Integer ranges alone).
    bool HasLabels = false;
    // The arms from the selector on: each arm's labels compared in turn until
    // one hits, the others skipped; the else part when none hit.
    template <bool WithLabels>
    void RunArms(TFn& F, TRun& R, Integer Sel) const {
      bool Matched = false;
      for (const TArm& A : Arms) {
        bool Hit = false;
        if (!Matched) {
          for (const auto& [Low, High] : A.Ranges)
            if (Sel >= Low && Sel <= High) Hit = true;
          if constexpr (WithLabels)
            if (!A.Labels.empty()) Hit = LabelsHit(F, R, A, Sel);
        }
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
        for (const TStmt* S : Else.Stmts) SkipCheck(F, R, S->Tok, S->SkipDepth);
        return;
      }
      // A flag set before the else part ends it with the stream past 'else'.
      R.Lazy = ElseTok + 1;
      RunItems(F, R, Else);
    }
    [[gnu::noinline]] void ExecLabels(TFn& F, TRun& R, Integer Sel) const { RunArms<true>(F, R, Sel); }
    // Every label of the arm, in order, as the statement interpreter
    // reads them before it knows whether one matched.
    static bool LabelsHit(TFn& F, TRun& R, const TArm& A, Integer Sel) {
      bool Hit = false;
      for (const TLabel& L : A.Labels) {
        const Integer Low = LabelValue(F, R, L.Low);
        const Integer High = L.Range ? LabelValue(F, R, L.High) : Low;
        if (Sel >= Low && Sel <= High) Hit = true;
      }
      return Hit;
    }
    static Integer LabelValue(TFn& F, TRun& R, const TX& X) {
      Integer N;
      if (FastInteger(F, R, X, N)) return N;
      Variant V;
      SlowValue(F, R, X, varInteger, V);
      CheckAt(F, R, X.End);
      return V.Data().VInteger;
    }
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      const Integer Sel = Select(F, R);
      if (HasLabels) return ExecLabels(F, R, Sel);
      RunArms<false>(F, R, Sel);
    }
  };

  struct TFor : TStmt {
    Integer Slot;
    Integer VarTok, ToTok, DoTok, BodyTok;
    TX From, To;
    PStmt Body;
    const TBlock* BodyBlock = nullptr;  // Body when it is a begin..end
    Integer Bound(TFn& F, TRun& R, const TX& X, bool Last) const {
      Integer N;
      if (FastInteger(F, R, X, N)) return N;
      Variant V;
      SlowValue(F, R, X, varInteger, V);
      if (Last) {
        if (F.FTTyp != ttDo) F.ErrorExpected("'do'");
      } else if (F.FTTyp != ttTo && F.FTTyp != ttDownTo) {
        F.ErrorExpected("'to" + RsEXOrX + "downto'");
      }
      CheckAt(F, R, X.End);
      return V.AsInteger();
    }
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      TKxInterpreterVar* V = R.Slots[Slot];
      Word Base = V ? Word(V->VTyp & varTypeMask) : Word(varEmpty);
      if (!V || !(Base == varInteger || Base == 0 || Base == varVariant)) {
        RunOld(F, R, *this);
        return;
      }
      const bool Down = R.B->T[size_t(ToTok)].Kind == ttDownTo;
      const Int64 First = Bound(F, R, From, false);
      const Int64 Last = Bound(F, R, To, true);
      for (Int64 I = First; Down ? I >= Last : I <= Last; Down ? --I : ++I) {
        V = R.Slots[Slot];
        if (V) Put(V->Value, skInt, Integer(I));
        else SetByName(F, R, Integer(I));
        F.FBreak = F.FContinue = false;
        if (BodyBlock) BodyBlock->Run(F, R);
        else Body->Exec(F, R);
        if (F.FBreak || F.FExit) break;
      }
      SkipCheck(F, R, BodyTok, Body->SkipDepth);
      F.FBreak = F.FContinue = false;
      R.Lazy = End;
    }
    // The counter's name no longer means the variable of its slot (a host
    // took a unit-level one away or gave its name to something else): the
    // value goes where the statement interpreter sends it, by the name.
    [[gnu::cold, gnu::noinline]] void SetByName(TFn& F, TRun& R, Integer I) const {
      const String& Name = R.B->T[size_t(VarTok)].Text;
      Sync(F, R, VarTok);
      const Integer At = F.PosBeg();
      TKxInterpreterArgs* Args = F.AcquireArgs();
      bool Done;
      try {
        Args->Clear();
        Done = F.SetValue(Name, Variant(I), *Args);
      } catch (...) {
        F.ReleaseArgs(Args);
        throw;
      }
      F.ReleaseArgs(Args);
      if (!Done) KxInterpreterErrorN(104, At, Name);
      R.Lazy = -1;
      Rebind(F, R);
    }
  };

  // try ... finally ... end and try ... except ... end: the try part and
  // the finally part are nodes. Once the try part raised or a flag ended
  // it, the statement interpreter takes over where it would stand then,
  // skipping the try part again and running the finally part or the
  // handlers, so that skipping, handlers, 'on' clauses and re-raising stay
  // its own.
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
    };
    std::vector<TOn> Ons;
    bool HasOn = false;
    bool HasOnElse = false;
    TItems OnElse;
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      std::exception_ptr Failure;
      // The exception in flight; Failure keeps it alive.
      Exception* Caught = nullptr;
      try {
        RunItems(F, R, Body);
      } catch (Exception& E) {
        Failure = std::current_exception();
        Caught = &E;
        DropPending(F);
      }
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
    [[gnu::noinline]] void Handle(TFn& F, TRun& R, const std::exception_ptr& Failure,
                                  Exception& E) const {
      F.RunHandler(E, Failure, [&] { RunItems(F, R, Handler); });
      if (!F.AnyFlag()) R.Lazy = End;
    }
    static void DropPending(TFn& F) {
      F.FPendingRaise.reset();
      F.FRaising = false;
    }
    // The try part raised without unwinding (see TRaise): a handler of its
    // own runs with the object itself as the exception handled; otherwise
    // the exception is thrown here and goes the way a thrown one goes.
    [[gnu::noinline]] void TakePending(TFn& F, TRun& R) const {
      std::unique_ptr<Exception> E = std::move(F.FPendingRaise);
      F.FRaising = F.FExit = false;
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
      E.reset();
      Finish(F, R, Failure);
    }
    // The class an 'on' clause names, looked up as the statement
    // interpreter looks it up, with its errors.
    static TClass OnClass(TFn& F, TRun& R, const TOn& O) {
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
      return static_cast<TClass>(C.Data().VPointer);
    }
    // The statements the statement interpreter skips after the clause
    // that ran (or all of them when none did): skipping them must fail
    // where skipping would.
    void SkipOns(TFn& F, const TRun& R, size_t From) const {
      for (size_t I = From; I < Ons.size(); ++I)
        if (Ons[I].Stmt) SkipCheck(F, R, Ons[I].StmtTok, Ons[I].Stmt->SkipDepth);
    }
    // The clauses for E, in flight as Failure (or, raised in the try part
    // without unwinding, not thrown yet: Failure empty).
    [[gnu::noinline]] void HandleOn(TFn& F, TRun& R, const std::exception_ptr& Failure,
                                    Exception& E) const {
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
          if (HasOnElse)
            for (const TStmt* S : OnElse.Stmts) SkipCheck(F, R, S->Tok, S->SkipDepth);
          R.Lazy = End;
          return;
        }
        if (HasOnElse) {
          F.RunHandler(E, Failure, [&] { RunItems(F, R, OnElse); });
          if (!F.AnyFlag()) R.Lazy = End;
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
    static void RunOn(TFn& F, TRun& R, const TOn& O, Exception& E, const std::exception_ptr& Failure) {
      TKxInterpreterVar* Var =
          O.VarName.empty() ? nullptr
                            : R.Frame->Vars.PushVar(F.FCurUnitName, O.VarName, varObject(), O2V(&E));
      TFrame* const Frame = R.Frame;
      struct TDrop {
        TRun& R;
        TFrame* Frame;
        TKxInterpreterVar* Var;
        ~TDrop() {
          if (!Var) return;
          Frame->Vars.RemoveVar(Var);
          // A slot bound again while the variable stood may name it.
          Refind(R);
        }
      } Drop{R, Frame, Var};
      const TCaught Caught{O.VarName, Var, R.Caught};
      struct TUnbind {
        TRun& R;
        const TCaught* Was;
        ~TUnbind() { R.Caught = Was; }
      } Unbind{R, R.Caught};
      if (Var) R.Caught = &Caught;
      F.RunHandler(E, Failure, [&] {
        if (O.Stmt && !O.NamesVar) return O.Stmt->Exec(F, R);
        NoteTokenRead("try: on clause naming its exception variable");
        Sync(F, R, O.StmtTok);
        F.InterpretStatement();
        R.Lazy = -1;
        Rebind(F, R);
      });
      if (!Var) return;
      // What the grown frame hid is bound again.
      Frame->Vars.RemoveVar(Var);
      Drop.Var = nullptr;
      Refind(R);
      Rebind(F, R);
    }
    [[gnu::noinline]] void Finish(TFn& F, TRun& R, const std::exception_ptr& Failure) const {
      NoteTokenRead(Failure ? (HasFinally ? "try: finally part after a raise"
                                          : "try: on handlers after a raise")
                            : "try: left by a flag");
      Sync(F, R, Tok);
      F.SkipTryTo(F.GetCurPos());
      R.Lazy = -1;
      if (Failure) F.HandleTryFailure(Failure);
      else F.FinishTry();
      Rebind(F, R);
      if (!F.AnyFlag()) CheckAt(F, R, End);
    }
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
    TX Value;
    TObject* Object(TFn& F, const TRun& R) const {
      if (ObjSlot < 0) return NamedNow(F, R, ObjName);
      const TKxInterpreterVar* V = R.Slots[ObjSlot];
      if (!V || V->Value.Data().VType != varObject() || !KxObjectLive(V->Value.Data())) return nullptr;
      void* O = V->Value.Data().VPointer;
      return !O || KxIsClassAsObject(O) ? nullptr : static_cast<TObject*>(O);
    }
    bool TryFast(TFn& F, TRun& R) const {
      TObject* const Obj = Object(F, R);
      TSmall K;
      Integer N;
      Variant X;
      if (!Obj || !FastAny(F, R, Value, K, N, X)) return false;
      if (!LoneName.empty() && F.GetAdapter()->FindFunDesc(F.FCurUnitName, LoneName, String()))
        return false;
      if (K != skOther) X = FromSmall(K, N);
      // Numbers, Booleans and strings; anything else (records and arrays
      // are copied) the reading path's way.
      const Word T = X.Data().VType;
      if (!(T <= varDate || T == varBoolean || T == varByte || T == varString)) return false;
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
        F.StoreAssigned(Name, &A);
      }
      R.Lazy = -1;
      Rebind(F, R);
      return true;
    }
    void Exec(TFn& F, TRun& R) const override {
      TDepth D(F, R, Tok);
      Hook(F, R, Tok);
      if (!TryFast(F, R)) RunOld(F, R, *this);
    }
  };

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

    // The body D's light call would run from here; null when there is none.
    const TBody* BodyOf(TKxInterpreterFunctionDesc* D) {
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

    TKxPureRoutine* Routine(TKxInterpreterFunctionDesc* D, const TBody& B) {
      for (const auto& M : Made)
        if (M.first == D) return M.second;
      const Integer Count = D->ParamCount;
      const Integer Vars = Count + (D->ResTyp ? 1 : 0);
      if (P.Routines.size() >= MaxRoutines || B.Failed || !B.HasDesc || !B.EndsAtSemicolon ||
          B.ParamCount != Count ||
          Count > TCallAssign::MaxFastParams || B.VarCount < Vars ||
          B.VarCount > KxPureMaxSlots || Integer(B.Decls.size()) != B.VarCount ||
          !B.UnitNames.empty() || B.BuiltinsUsed)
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
    std::unique_ptr<TKxPureStmt> Stmt(const TStmt& S, Integer Nest) {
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
    std::unique_ptr<TKxPureStmt> Assign(TKxPureStmt& N, Integer Slot, const TExpr& E, bool Calls,
                                        Integer Nest) {
      if (Slot < 0 || Slot >= At->B->VarCount) return nullptr;
      bool Bool = false;
      N.Kind = TKxPureStmt::kAssign;
      N.Slot = Slot;
      N.Value = Expr(E, Calls, Nest, Bool);
      if (!N.Value || Bool != bool(At->Bools[size_t(Slot)])) return nullptr;
      return std::make_unique<TKxPureStmt>(std::move(N));
    }

    // E, of an Integer (Bool false) or a Boolean; calls only where Calls.
    std::unique_ptr<TKxPureExpr> Expr(const TExpr& E, bool Calls, Integer Nest, bool& Bool) {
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
        if (L->Slot < 0 || L->Slot >= At->B->VarCount) return nullptr;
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
  };

  // Whether everything P rests on stands (see TPure).
  static bool PureStands(TFn& F, TPure& P) {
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
  // Whether every statement P stands for is still compiled code's.
  static bool PureLive(const TPure& P) {
    for (const Integer* B : P.Bails)
      if (*B >= MaxBails) return false;
    for (const bool* L : P.Live)
      if (!*L) return false;
    return true;
  }
  // Makes P for D's body B now; false when it cannot be made (PureOff set
  // when it never can).
  static bool MakePure(TFn& F, TKxInterpreterFunctionDesc* D, const TBody& B, TPure& P) {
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
    // Whether a record field or a name read as an object (see
    // TNamedObject) stands in it, also inside an argument: those stay out
    // of statements with calls.
    bool SawField = false;
    Integer StackCount = 0;
    // The built-ins whose names meant the library's routines when the body
    // was compiled: calls of others stay calls.
    uint8_t LiveBuiltins = 0;
    // Whether the interpreter may answer a plain name that is no local
    // with an object of its own (see TFn::ObjectAhead).
    bool NamedObjects = false;
    // The exception variables of the 'on' clauses whose statements are
    // being compiled: plain names read as the objects they hold.
    std::vector<String> HandlerVars{};
    bool ObjNamed(size_t P) const {
      if (NamedObjects) return true;
      for (const String& N : HandlerVars)
        if (Cmp(N, B.T[P].Text)) return true;
      return false;
    }
    // Whether nil as an argument is a node (see TNil).
    bool NilNodes = false;
    // While a case label is compiled.
    bool InLabel = false;

    TTokenKind Kind(size_t I) const {
      if (I >= B.T.size()) Fail();
      return B.T[I].Kind;
    }

    // Where skipping an expression or designator starting at P stops.
    size_t VocabEnd(size_t P) const {
      Integer Depth = 0;
      for (;;) {
        TTokenKind T = Kind(P);
        if (T == ttLB || T == ttLS) {
          ++Depth;
        } else if (T == ttRB || T == ttRS) {
          if (Depth == 0) return P;
          --Depth;
        } else if (!KxInExpressionVocabulary(T)) {
          if (Depth == 0) return P;
          Fail();
        }
        ++P;
      }
    }

    // The matching closing bracket of the one at P.
    size_t Closing(size_t P) const {
      Integer Depth = 0;
      for (;; ++P) {
        TTokenKind T = Kind(P);
        if (T == ttLB || T == ttLS) ++Depth;
        else if ((T == ttRB || T == ttRS) && --Depth == 0) return P;
        else if (!KxInExpressionVocabulary(T)) Fail();
      }
    }

    // Where the token-reading evaluation could stop before the end that
    // skipping finds, the tree could not tell where the stream stands.
    void CheckStops(size_t First, size_t End) const {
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
          if (B.T[Q].Kind == ttRB || B.T[Q].Kind == ttRS) {
            // Back to the opening bracket: it must follow a name.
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
          }
          if (B.T[Q].Kind != ttIdentifier) Fail();
        }
      }
    }

    TX Expr(size_t P, bool WithCalls = false) {
      TX X;
      X.First = Integer(P);
      size_t End = VocabEnd(P);
      X.End = Integer(End);
      X.Cost = Integer(End - P) + 2;
      size_t Q = P;
      AllowCalls = WithCalls;
      Calls = 0;
      InArgs = 0;
      SawOther = false;
      SawField = false;
      StackCount = 0;
      PExpr Fast = Eval(Q, -1, End, 0);
      AllowCalls = false;
      if (Fast && Q == End) X.Fast = std::move(Fast);
      else CheckStops(P, End);
      X.Seal();
      return X;
    }

    static bool IsOperand(TTokenKind T) { return KxIsOperandToken(T); }

    // Mirrors the evaluator's precedence procedure; null for anything the
    // tree does not cover.
    PExpr Eval(size_t& P, TTokenKind OpTyp, size_t End, Integer Depth) {
      if (Depth > MaxTreeDepth) return nullptr;
      PExpr Result;
      bool Pushed = false;
      if (OpTyp != -1) ++P;
      if (P > End) return nullptr;
      const bool StartsWithIdentifier = B.T[P].Kind == ttIdentifier;
      for (;;) {
        if (P > End) return nullptr;
        const TTokenKind T = B.T[P].Kind;
        const TTokenKind Prev = P > 0 ? B.T[P - 1].Kind : ttEmpty;
        if (IsOperand(T)) {
          if (P >= End) return nullptr;
          Result = Operand(P, End, Depth);
          if (!Result || P > End) return nullptr;
          if (IsOperand(B.T[P].Kind)) return nullptr;
          if (Prior(B.T[P].Kind) < Prior(OpTyp)) return Result;
        } else if (T == ttNot || ((T == ttPlus || T == ttMinus) && !IsOperand(Prev) &&
                                  Prev != ttRB && Prev != ttRS)) {
          if (P >= End) return nullptr;
          SawOther = true;
          auto U = std::make_unique<TUnary>();
          U->Op = T;
          U->Operand = Eval(P, ttNot, End, Depth + 1);
          if (!U->Operand) return nullptr;
          SpecializeUnary(*U);
          Result = std::move(U);
        } else if (KxIsBinaryOperator(T)) {
          if (Prior(OpTyp) >= Prior(T)) return Result;
          if (!Pushed || P >= End) return nullptr;
          auto Bin = NewBinary(T);
          Bin->Op = T;
          Bin->Left = std::move(Result);
          --StackCount;  // the left operand is taken off the value stack
          Bin->Right = Eval(P, T, End, Depth + 1);
          if (!Bin->Right) return nullptr;
          Bin->After = Integer(P);
          ByteOperands(*Bin);
          Result = Specialize(WithLocalConst(std::move(Bin)));
        } else if (T == ttLB) {
          // The group's operators and calls are nodes like any others: the
          // depth it adds is in theirs.
          if (P >= End) return nullptr;
          Result = Eval(P, ttLB, End, Depth + 1);
          if (!Result || P >= End || B.T[P].Kind != ttRB) return nullptr;
          ++P;
        } else {
          // A set constructor or the end of the expression.
          if (T == ttLS || !Result) return nullptr;
          if (StartsWithIdentifier) return Result;
          // With calls in it, the check is made after them (see ValueHere).
          auto N = std::make_unique<TNotEmpty>();
          N->Operand = std::move(Result);
          N->At = Integer(P);
          return N;
        }
        Pushed = true;
        ++StackCount;
      }
    }

    PExpr Operand(size_t& P, size_t End, Integer Depth) {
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
        if (NilNodes && InArgs > 0 && LoneArgument(P) && Cmp(Tk.Text, "nil")) {
          ++P;
          return std::make_unique<TNil>();
        }
        if (Next == ttPoint && ObjNamed(P) && AllowCalls) return NamedMember(P, End, Depth);
        if (ObjNamed(P) && Next != ttPoint && Next != ttLB && Next != ttLS &&
            !(Next == ttColon && !(InLabel && P + 1 == End)))
          return NamedObject(P);
        if (Next == ttPoint && AllowCalls) return ClassMember(P, End, Depth);
        return AllowCalls && Next == ttLB ? Call(P, End, Depth) : nullptr;
      }
      if (Next == ttPoint && MemberCallAt(P, End)) return MemberCall(P, End, Depth);
      // o.f[i] of an object a local or unit-level name holds.
      if (Next == ttPoint && AllowCalls && ObjectName(P) && P + 3 < End &&
          B.T[P + 2].Kind == ttIdentifier && B.T[P + 3].Kind == ttLS) {
        PExpr E = MemberCall(P, End, Depth);
        if (E) static_cast<TCall&>(*E).Indexed = true;
        return E;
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
      if (Next == ttPoint) return Field(P, P + 1, End, nullptr);
      // (A case label's ':' ends it.)
      if (Next == ttLB || (Next == ttColon && !(InLabel && P + 1 == End))) return nullptr;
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
      SawOther = true;
      size_t Close = Closing(P + 1);
      if (Close >= End) return nullptr;
      const TTokenKind After = B.T[Close + 1].Kind;
      if (After == ttLS || After == ttLB || After == ttColon) return nullptr;
      size_t Q = P + 2;
      PExpr Index = Eval(Q, -1, Close, Depth + 1);
      if (Index && Q < Close && B.T[Q].Kind == ttCol && After != ttPoint) {
        // a[i, j]
        size_t Q2 = Q + 1;
        PExpr Second = Q2 < Close ? Eval(Q2, -1, Close, Depth + 1) : nullptr;
        if (!Second || Q2 != Close) return nullptr;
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
      SpecializeElem(*E);
      P = Close + 1;
      return E;
    }

    // The member after the '.' at Dot of the variable at P (an element of
    // it when Index is given), when it is a plain name: a record field.
    bool FieldName(size_t Dot, size_t End) const {
      if (Dot + 1 >= End || B.T[Dot + 1].Kind != ttIdentifier) return false;
      const TTokenKind After = B.T[Dot + 2].Kind;
      return After != ttLS && After != ttLB && After != ttPoint && After != ttColon;
    }
    void FieldRef(TFieldRef& Ref, size_t P, size_t Dot) const {
      Ref.Slot = B.T[P].Slot;
      Ref.ArrayType = ArrayType;
      Ref.RecordType = RecordType;
      Ref.Name = B.T[Dot + 1].Text;
    }
    // a[i].p.q.f: the names p, q of nested records after the '.' at Dot,
    // and Dot moved to the '.' before f; only after an element, whose
    // array the reading path reads as records too.
    void NestedFields(size_t& Dot, size_t End, bool Element, std::vector<TFieldRef::TVia>& Via) const {
      if (!Element) return;
      while (Dot + 3 < End && B.T[Dot + 1].Kind == ttIdentifier && B.T[Dot + 2].Kind == ttPoint &&
             B.T[Dot + 3].Kind == ttIdentifier) {
        Via.push_back(TFieldRef::TVia{B.T[Dot + 1].Text});
        Dot += 2;
      }
    }
    PExpr Field(size_t& P, size_t Dot, size_t End, PExpr Index) {
      std::vector<TFieldRef::TVia> Via;
      NestedFields(Dot, End, Index != nullptr, Via);
      if (!FieldName(Dot, End)) return nullptr;
      // o.f of a local that held no record is read as a member (see MemberRead).
      if (!Index && MemberReadShape(P, End)) return nullptr;
      SawOther = SawField = true;
      auto E = std::make_unique<TField>();
      FieldRef(E->Ref, P, Dot);
      E->Ref.Via = std::move(Via);
      E->Index = std::move(Index);
      E->Ref.Index = E->Index.get();
      E->Tok = Integer(P);
      P = Dot + 2;
      return E;
    }

    // Ord(x), Chr(x) or Length(x) with x without calls (see TBuiltin);
    // null for any other name or form.
    PExpr Builtin(size_t& P, size_t End, Integer Depth) {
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
    static void ByteOperands(TBinary& Bin) {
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
    PExpr Call(size_t& P, size_t End, Integer Depth) {
      const String& Name = B.T[P].Text;
      if (Cmp(Name, "nil") || Cmp(Name, "Null") || Cmp(Name, "CreateOleObject") ||
          Cmp(Name, "GetActiveOleObject") || Cmp(Name, "GetOleObject") || TypeName2VarTyp(Name))
        return nullptr;
      size_t Close = Closing(P + 1);
      if (Close >= End) return nullptr;
      const TTokenKind After = B.T[Close + 1].Kind;
      if (After == ttLS || After == ttLB || After == ttPoint || After == ttColon) return nullptr;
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
        size_t E = A;
        for (Integer D = 0; E < Close; ++E) {
          TTokenKind K = B.T[E].Kind;
          if (K == ttLB || K == ttLS) ++D;
          else if (K == ttRB || K == ttRS) --D;
          else if (K == ttCol && D == 0) break;
        }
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
        // Calls in an argument: only among operators, literals, locals and
        // groups, as in the right-hand side itself; one that does not start
        // with a name ends on the check for a value.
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

    // [a, b, ...] from P to the end E of a call's argument, each item an
    // argument of its own (calls in one only where the argument's rules
    // allow them); null for anything else.
    PExpr ArrayArg(size_t& P, size_t E, Integer Depth) {
      if (Closing(P) + 1 != E) return nullptr;
      const size_t Close = E - 1;
      auto Arr = std::make_unique<TArrayArg>();
      Arr->Tok = Integer(P);
      const Integer SavedStack = StackCount;
      for (size_t A = P + 1; A < Close;) {
        size_t End = A;
        for (Integer D = 0; End < Close; ++End) {
          const TTokenKind K = B.T[End].Kind;
          if (K == ttLB || K == ttLS) ++D;
          else if (K == ttRB || K == ttRS) --D;
          else if (K == ttCol && D == 0) break;
        }
        if (End == A || End + 1 == Close || Arr->Items.size() >= MaxPureArgs) return nullptr;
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

    // Whether the name at I is a whole argument of a call: f(.., x, ..).
    bool LoneArgument(size_t I) const {
      if (I == 0 || I + 1 >= B.T.size()) return false;
      const TTokenKind Before = B.T[I - 1].Kind, After = B.T[I + 1].Kind;
      return (Before == ttLB || Before == ttCol) && (After == ttRB || After == ttCol);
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
      return B.T[P].Slot >= 0 && (B.T[P].Slot < B.VarCount || ObjectName(P)) && P + 3 < End &&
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
    // The links after the member E ending at P (o.f.g, o.f.g(...)): each a
    // member of the value the one before gives. Null for a link the tree
    // has no node for (an index, a call not at the end).
    PExpr Chain(PExpr E, size_t& P, size_t End, Integer Depth) {
      while (P + 1 < End && B.T[P].Kind == ttPoint && B.T[P + 1].Kind == ttIdentifier) {
        const auto& Prev = static_cast<const TCall&>(*E);
        if (!Prev.Args.empty() || B.T[P - 1].Kind == ttRB) return nullptr;
        PExpr N;
        size_t Q = P + 1;
        if (Q + 1 < End && B.T[Q + 1].Kind == ttLB) {
          N = Call(Q, End, Depth);
          if (!N) return nullptr;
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
    bool MemberReadAt(size_t P, size_t End) const { return AllowCalls && MemberReadShape(P, End); }
    // The member f of the object o holds when the statement runs, read as
    // f() would be (see TCallAssign::MemberCall); a record there is read
    // the evaluator's way.
    PExpr MemberRead(size_t& P, Integer Depth, size_t End) {
      PExpr E = MemberLink(P, Depth);
      return Chain(std::move(E), P, End, Depth);
    }
    PExpr MemberLink(size_t& P, Integer Depth) {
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
    // A call of the member f of the object o holds when the statement runs
    // (see TCallAssign::MemberCall).
    PExpr MemberCall(size_t& P, size_t End, Integer Depth) {
      size_t Q = P + 2;
      PExpr E = Call(Q, End, Depth);
      if (!E) return nullptr;
      static_cast<TCall&>(*E).ObjSlot = B.T[P].Slot;
      P = Q;
      return E;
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

    // A plain name the interpreter may answer with an object (see
    // TNamedObject); kept out of statements with calls, whose order of
    // reads it does not follow.
    PExpr NamedObject(size_t& P) {
      SawOther = SawField = true;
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
      PExpr E = B.T[P + 3].Kind == ttLB ? MemberCall(P, End, Depth)
                : FieldName(P + 1, End) || ChainNext(P + 1, End) ? MemberRead(P, Depth, End)
                                                                 : nullptr;
      if (E) FirstLink(*E).ClassName = Name;
      return E;
    }

    // The calls in the order they run (arguments first) and the locals.
    static void Collect(const TExpr& E, TCallAssign& CA, Integer& Values) {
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
      } else if (E.Kind == TExpr::ekArray) {
        for (const PExpr& Item : static_cast<const TArrayArg&>(E).Items) Collect(*Item, CA, Values);
      }
    }

    template <class T>
    std::unique_ptr<T> Make(size_t Tok) {
      auto S = std::make_unique<T>();
      S->Tok = Integer(Tok);
      return S;
    }

    PStmt Fallback(size_t Tok, size_t End, const char* Why) {
      auto S = Make<TFallback>(Tok);
      S->Why = Why;
      S->End = Integer(End);
      return S;
    }

    // Items up to the closing token (end or until) at P, which is left there.
    std::vector<TItem> Items(size_t& P, TTokenKind Close, TTokenKind OrClose = ttEmpty) {
      if (OrClose == ttEmpty) OrClose = Close;
      std::vector<TItem> Out;
      for (;;) {
        TTokenKind K = Kind(P);
        if (StatementStarts(K)) {
          PStmt S = Statement(P);
          Out.push_back(TItem{std::move(S), 0});
        } else if (K == ttSemicolon) {
          Out.push_back(TItem{nullptr, Integer(P)});
          ++P;
        } else if (K == Close || K == OrClose) {
          return Out;
        } else {
          Fail("a token that starts no statement");
        }
      }
    }

    // The condition after the keyword at P and the keyword that ends it
    // (then, do); P goes past that.
    TX Guard(size_t& P, TTokenKind Keyword) {
      TX X = Condition(++P);
      P = size_t(X.End);
      if (Kind(P) != Keyword) Fail();
      ++P;
      return X;
    }

    PStmt Statement(size_t& P) {
      // Deeply nested text stays token-read, which guards its own depth.
      if (++Nesting > MaxStatementNesting) Fail("statements nested too deep");
      struct TLeave {
        Integer& N;
        ~TLeave() { --N; }
      } Leave{Nesting};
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
          S->Items.All = Items(P, ttEnd);
          S->Items.Index();
          S->End = Integer(++P);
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
          S->Cond = Guard(P, ttThen);
          S->Then = Statement(P);
          if (Kind(P) == ttElse) {
            ++P;
            S->Else = Statement(P);
          }
          S->SkipDepth = 1 + std::max(S->Then->SkipDepth, S->Else ? S->Else->SkipDepth : 0);
          S->Seal();
          S->End = Integer(P);
          return WithCompare(std::move(S));
        }
        case ttWhile: {
          auto S = Make<TWhile>(Tok);
          S->Cond = Guard(P, ttDo);
          S->Body = Statement(P);
          S->BodyBlock = dynamic_cast<const TBlock*>(S->Body.get());
          S->SkipDepth = 1 + S->Body->SkipDepth;
          S->End = Integer(P);
          return S;
        }
        case ttRepeat: {
          auto S = Make<TRepeat>(Tok);
          S->BodyTok = Integer(++P);
          S->Items = Items(P, ttUntil);
          S->Index();
          S->Cond = Condition(++P);
          P = size_t(S->Cond.End);
          S->End = Integer(P);
          return S;
        }
        case ttFor: {
          auto S = Make<TFor>(Tok);
          ++P;
          if (Kind(P) != ttIdentifier) Fail();
          S->VarTok = Integer(P);
          S->Slot = B.T[P].Slot;
          if (Kind(++P) != ttColon || Kind(++P) != ttEqu) Fail();
          S->From = Expr(++P);
          P = size_t(S->From.End);
          if (Kind(P) != ttTo && Kind(P) != ttDownTo) Fail();
          S->ToTok = Integer(P);
          S->To = Expr(++P);
          P = size_t(S->To.End);
          if (Kind(P) != ttDo) Fail();
          S->DoTok = Integer(P);
          S->BodyTok = Integer(++P);
          S->Body = Statement(P);
          S->BodyBlock = dynamic_cast<const TBlock*>(S->Body.get());
          S->SkipDepth = 1 + S->Body->SkipDepth;
          S->End = Integer(P);
          // A unit-level loop variable is bound again after host code like
          // every unit-level slot, and read from its slot on every pass.
          if (S->Slot < 0) return Fallback(Tok, P, "for: unit-level counter");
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
          if (Kind(P) != ttIdentifier) return Fallback(Tok, P, "raise: no exception object");
          P = VocabEnd(P);
          auto S = Make<TRaise>(Tok);
          S->Pending = InTryPart;
          S->End = Integer(P);
          return S;
        }
        case ttIdentifier:
          return Identifier(P);
        default:
          Fail("a token that starts no statement");
      }
    }

    // A condition: a tree without calls, or one with calls run as a
    // right-hand side is.
    TX Condition(size_t P) {
      TX X = Expr(P);
      if (X.Fast) return X;
      TX Y = Expr(P, true);
      if (!Y.Fast || Y.End != X.End || Calls == 0 || SawOther || SawField) return X;
      auto CA = std::make_shared<TCallAssign>();
      CA->Tok = X.First;
      CA->End = X.End;
      CA->Slot = -1;
      CA->ArrayType = ArrayType;
      CA->RecordType = RecordType;
      CA->Cost = Y.Cost;
      CA->Root = std::move(Y.Fast);
      if (CA->Root->Kind == TExpr::ekNotEmpty) {
        PExpr Inner = std::move(static_cast<TNotEmpty&>(*CA->Root).Operand);
        CA->Root = std::move(Inner);
        CA->NotEmpty = true;
      }
      Integer Values = 0;
      Collect(*CA->Root, *CA, Values);
      if (CA->Calls.size() > MaxCalls || size_t(Values) > MaxPureArgs) return X;
      CA->ValueCount = Values;
      InOrderOf(*CA, size_t(X.First), size_t(X.End));
      for (const TCall* C : CA->Calls) {
        auto& M = const_cast<TCall&>(*C);
        const TTokenKind After = B.T[size_t(C->AfterTok)].Kind;
        M.InCondition = true;
        M.UsedAfter = (After >= ttNot && After <= ttEquLess) || After == ttRB || After == ttCol ||
                      After == ttPoint;
      }
      X.Calls = std::move(CA);
      return X;
    }

    // The try statement at P; null, with P where it was, when a part of it
    // stays token-read.
    PStmt TryOf(size_t& P) {
      const size_t Tok = P;
      try {
        auto S = Make<TTry>(Tok);
        ++P;
        const bool Outer = InTryPart;
        struct TRestore {
          bool& Flag;
          bool Was;
          ~TRestore() { Flag = Was; }
        } Restore{InTryPart, Outer};
        InTryPart = true;
        S->Body.All = Items(P, ttExcept, ttFinally);
        S->Body.Index();
        InTryPart = false;
        S->HasFinally = Kind(P) == ttFinally;
        ++P;
        if (S->HasFinally) {
          S->Final.All = Items(P, ttEnd);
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
          }
        } else {
          const size_t Start = P;
          try {
            S->Handler.All = Items(P, ttEnd);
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
    void OnClauses(size_t& P, TTry& S) {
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
        O.Stmt = Statement(P);
        if (!O.VarName.empty())
          for (size_t I = At; I < P; ++I) {
            if (B.T[I].Kind != ttIdentifier || !Cmp(B.T[I].Text, O.VarName)) continue;
            if (B.T[I].Slot >= 0) O.NamesVar = true;
            // Called or indexed, the name still means the variable (which
            // hides a routine of its name): only the token reader reads it so.
            const bool Member = I > 0 && B.T[I - 1].Kind == ttPoint;
            if (!Member && (Kind(I + 1) == ttLB || Kind(I + 1) == ttLS)) O.NamesVar = true;
          }
        if (Kind(P) == ttSemicolon) ++P;
        S.Ons.push_back(std::move(O));
      }
      if (Kind(P) == ttElse) {
        ++P;
        S.OnElse.All = Items(P, ttEnd);
        S.OnElse.Index();
        S.HasOnElse = true;
      }
      if (Kind(P) != ttEnd) Fail("on clause: statements after the clauses");
    }

    // A label: an Integer literal, negated or not.
    Integer Label(size_t& P) const {
      const bool Negated = Kind(P) == ttMinus;
      if (Negated) ++P;
      const TTok& Tk = B.T[P];
      if (Kind(P) != ttInteger || Tk.Value.Data().VType != varInteger) Fail();
      ++P;
      const Integer V = Tk.Value.Data().VInteger;
      if (Negated && V == std::numeric_limits<Integer>::min()) Fail();
      return Negated ? -V : V;
    }

    // A label as the statement interpreter reads it: an expression starting
    // with a name, a number or '-', up to '..', ',' or ':', here without
    // calls; P goes to its end.
    TX LabelExpr(size_t& P) {
      const TTokenKind First = Kind(P);
      if (First != ttIdentifier && First != ttInteger && First != ttMinus) Fail();
      size_t E = P;
      for (Integer D = 0;; ++E) {
        const TTokenKind K = Kind(E);
        if (D == 0 && (K == ttDoublePoint || K == ttCol || K == ttColon)) break;
        if (K == ttLB || K == ttLS) ++D;
        else if (K == ttRB || K == ttRS) --D;
        else if (!KxInExpressionVocabulary(K)) Fail();
        if (D < 0) Fail();
      }
      TX X;
      size_t Q = P;
      AllowCalls = false;
      struct TInLabel {
        bool& Flag;
        ~TInLabel() { Flag = false; }
      } Leave{InLabel = true};
      X.Fast = Eval(Q, -1, E, 0);
      if (!X.Fast || Q != E) Fail();
      X.First = Integer(P);
      X.End = Integer(E);
      X.Cost = Integer(E - P) + 2;
      X.Seal();
      P = E;
      return X;
    }

    // The case statement at P; null, with P where it was, when anything in
    // it stays token-read.
    PStmt CaseOf(size_t& P) {
      const size_t Tok = P;
      try {
        auto S = Make<TCase>(Tok);
        S->Selector = Expr(++P);
        P = size_t(S->Selector.End);
        if (Kind(P) != ttOf) Fail();
        ++P;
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
            S->Else.All = Items(P, ttEnd);
            S->Else.Index();
            ++P;
            break;
          }
          TCase::TArm A;
          const size_t ArmAt = P;
          try {
            for (;;) {
              const Integer Low = Label(P);
              Integer High = Low;
              if (Kind(P) == ttDoublePoint) High = Label(++P);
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
            S->HasLabels = true;
            for (;;) {
              TCase::TLabel L;
              L.Low = LabelExpr(P);
              if (Kind(P) == ttDoublePoint) {
                L.High = LabelExpr(++P);
                L.Range = true;
              }
              A.Labels.push_back(std::move(L));
              if (Kind(P) == ttCol) {
                ++P;
                continue;
              }
              if (Kind(P) != ttColon) Fail();
              ++P;
              break;
            }
          }
          A.S = Statement(P);
          if (Kind(P) == ttSemicolon) ++P;
          S->Arms.push_back(std::move(A));
        }
        S->End = Integer(P);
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
    void InOrderOf(TCallAssign& CA, size_t Tok, size_t Q) const {
      for (size_t I = Tok; I < Q; ++I)
        if (B.T[I].Slot >= B.VarCount) CA.InOrder = true;
      if (!CA.InOrder || CA.Calls.empty()) return;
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
          bool Unit = false;
          for (Integer K = From; K < To; ++K)
            if (B.T[size_t(K)].Slot >= B.VarCount) Unit = true;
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
    PStmt CallStatement(size_t Tok, size_t Q) {
      TX X = Expr(Tok, true);
      if (!X.Fast || size_t(X.End) != Q || X.Fast->Kind != TExpr::ekCall || SawOther)
        return Fallback(Tok, Q, "call statement: other form");
      // Fields read beside calls need an order of their own; those that
      // are arguments of a lone call are read before it, as its arguments.
      const bool Lone = Calls == 1 && !static_cast<const TCall&>(*X.Fast).Member() &&
                        static_cast<const TCall&>(*X.Fast).AllPureArgs();
      if (SawField && !Lone) return Fallback(Tok, Q, "call statement: fields beside calls");
      auto CA = StatementOfCall(Tok, Q, X.Cost, std::move(X.Fast));
      if (CA->Calls.size() > MaxCalls || size_t(CA->ValueCount) > MaxPureArgs)
        return Fallback(Tok, Q, "call statement: too many calls");
      if (Lone) {
        auto& C = static_cast<TCall&>(*CA->Root);
        for (size_t I = 0; I < C.Args.size() && I < 32; ++I)
          if (dynamic_cast<const TElem*>(C.Args[I].get()) || dynamic_cast<const TField*>(C.Args[I].get()))
            C.Places |= 1u << I;
      }
      return CA;
    }
    // The statement Tok..Q that makes the call Root, with nothing to assign.
    std::unique_ptr<TCallAssign> StatementOfCall(size_t Tok, size_t Q, Integer Cost, PExpr Root) {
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
      InOrderOf(*CA, Tok, Q);
      CA->FindDirect();
      return CA;
    }

    // p as a statement, p a plain name that is no local nor unit-level
    // name: the call of what answers p when the statement runs, without
    // arguments, as p() is made (a name that answers no routine then sends
    // the statement the token-reading way).
    PStmt BareCallStatement(size_t Tok, size_t Q) {
      const String& Name = B.T[Tok].Text;
      if (Cmp(Name, "nil") || Cmp(Name, "Null") || Cmp(Name, "CreateOleObject") ||
          Cmp(Name, "GetActiveOleObject") || Cmp(Name, "GetOleObject") || TypeName2VarTyp(Name))
        return nullptr;
      auto C = std::make_unique<TCall>();
      C->Name = Name;
      C->Key = KxFoldName(Name);
      C->IdentTok = Integer(Tok);
      C->AfterTok = Integer(Q);
      C->EvalDepth = 1;
      return StatementOfCall(Tok, Q, Integer(Q - Tok) + 2, std::move(C));
    }

    // o.f as a statement, o a local (or a name the interpreter answers with
    // an object): the member f of the object o holds when the statement
    // runs, read (or called) as f() would be.
    PStmt MemberStatement(size_t Tok, size_t Q) {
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

    // o.f := e for a local o that held no record when the body was compiled,
    // or a name o the interpreter may answer with an object; null when the
    // statement has another form. A right side with calls stays token-read.
    PStmt MemberAssign(size_t Tok, size_t Q) {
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
      if (S->Value.Fast && size_t(S->Value.End) == Q) return S;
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

    // The indexes of a target from First to the ']' at Close, each a tree
    // without calls, and the lone names among them as the designator reader
    // records them; false for anything else.
    bool TargetIndexes(size_t First, size_t Close, std::vector<PExpr>& Indexes,
                       std::vector<String>& Names) {
      const bool SavedCalls = AllowCalls;
      AllowCalls = false;
      bool Ok = Close > First;
      for (size_t A = First; Ok && A < Close;) {
        size_t E = A;
        for (Integer D = 0; E < Close; ++E) {
          const TTokenKind K = B.T[E].Kind;
          if (K == ttLB || K == ttLS) ++D;
          else if (K == ttRB || K == ttRS) --D;
          else if (K == ttCol && D == 0) break;
        }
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
    PStmt IndexedMemberAssign(size_t Tok, size_t Q) {
      if (Kind(Tok + 1) != ttPoint || Kind(Tok + 2) != ttIdentifier || Kind(Tok + 3) != ttLS ||
          !KxEndsStatement(Kind(Q)))
        return nullptr;
      const Integer Slot = B.T[Tok].Slot;
      if (!ObjectName(Tok) && !(Slot < 0 && ObjNamed(Tok))) return nullptr;
      const size_t Close = Closing(Tok + 3);
      if (Kind(Close + 1) != ttColon || Kind(Close + 2) != ttEqu) return nullptr;
      std::vector<PExpr> Indexes;
      std::vector<String> Names;
      if (!TargetIndexes(Tok + 4, Close, Indexes, Names)) return Fallback(Tok, Q, "indexed member assignment: indexes");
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
      return CA;
    }

    // o[i, ...] := e for a local or unit-level o declared of a class,
    // indexes without calls: the indexes read before e, and e stored as
    // the element of what o means then, as the statement interpreter
    // stores it; null for another form.
    PStmt DefaultIndexAssign(size_t Tok, size_t Q) {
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

    // o.f.g := e (plain names between the dots): the member g of the value
    // the chain o.f gives, read before e as the evaluator reads the
    // designator; null when the statement has another form.
    PStmt ChainAssign(size_t Tok, size_t Q) {
      if (Kind(Tok + 1) != ttPoint || !KxEndsStatement(Kind(Q))) return nullptr;
      const Integer Slot = B.T[Tok].Slot;
      if (Slot >= 0 && !ObjectName(Tok)) return nullptr;
      size_t P = Tok + 1;
      while (Kind(P) == ttPoint && Kind(P + 1) == ttIdentifier && Kind(P + 2) == ttPoint) P += 2;
      if (P == Tok + 1 || Kind(P + 1) != ttIdentifier || Kind(P + 2) != ttColon ||
          Kind(P + 3) != ttEqu)
        return nullptr;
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
      TX V = Expr(Last + 3, true);
      if (!V.Fast || size_t(V.End) != Q) return Fallback(Tok, Q, "chain assignment: right side");
      auto CA = CallAssignOf(Tok, Q, B.T[Last].Text, V, std::move(E));
      if (!CA) return Fallback(Tok, Q, "chain assignment: right side with calls");
      CA->Slot = -1;
      CA->MemberTarget = true;
      CA->TargetTok = Integer(Last);
      return CA;
    }

    // a[i, j] := e, indexes and e without calls: null when the statement
    // has another form, a fallback when it has this one beyond the tree.
    PStmt Element2Assign(size_t Tok, size_t Q) {
      if (Kind(Tok + 1) != ttLS) return nullptr;
      const size_t Close = Closing(Tok + 1);
      if (Kind(Close + 1) != ttColon || Kind(Close + 2) != ttEqu) return nullptr;
      size_t Comma = Tok + 2;
      for (Integer D = 0; Comma < Close; ++Comma) {
        const TTokenKind K = B.T[Comma].Kind;
        if (K == ttLB || K == ttLS) ++D;
        else if (K == ttRB || K == ttRS) --D;
        else if (K == ttCol && D == 0) break;
      }
      if (Comma >= Close) return nullptr;
      auto S = Make<TElem2Assign>(Tok);
      S->End = Integer(Q);
      S->Slot = B.T[Tok].Slot;
      S->ArrayType = ArrayType;
      auto IndexAt = [&](size_t From, size_t To, TX& X) {
        const bool SavedCalls = AllowCalls;
        AllowCalls = false;
        size_t I = From;
        X.Fast = From < To ? Eval(I, -1, To, 0) : nullptr;
        AllowCalls = SavedCalls;
        if (!X.Fast || I != To) return false;
        X.First = Integer(From);
        X.End = Integer(To);
        X.Cost = Integer(Close - Tok) + 2;
        X.Seal();
        return true;
      };
      if (!IndexAt(Tok + 2, Comma, S->Index1) || !IndexAt(Comma + 1, Close, S->Index2))
        return Fallback(Tok, Q, "2-d element assignment: indexes");
      S->Value = Expr(Close + 3);
      if (!S->Value.Fast || size_t(S->Value.End) != Q) return Fallback(Tok, Q, "2-d element assignment: right side");
      return S;
    }

    // r.f := e and a[i].f := e: null when the statement has another form,
    // a fallback when it has this one beyond what the tree covers.
    PStmt FieldAssign(size_t Tok, size_t Q) {
      size_t Dot = Tok + 1;
      TX Index;
      if (Kind(Dot) == ttLS) {
        const size_t Close = Closing(Dot);
        if (Kind(Close + 1) != ttPoint) return nullptr;
        size_t I = Tok + 2;
        Index.Fast = Eval(I, -1, Close, 0);
        if (!Index.Fast || I != Close) return Fallback(Tok, Q, "field assignment: index");
        Index.First = Integer(Tok + 2);
        Index.End = Integer(Close);
        Index.Cost = Integer(Close - Tok) + 2;
        Index.Seal();
        Dot = Close + 1;
      } else if (Kind(Dot) != ttPoint) {
        return nullptr;
      }
      std::vector<TFieldRef::TVia> Via;
      NestedFields(Dot, Q, Index.Fast != nullptr, Via);
      if (Kind(Dot + 1) != ttIdentifier || Kind(Dot + 2) != ttColon || Kind(Dot + 3) != ttEqu)
        return Fallback(Tok, Q, "field assignment: other form");
      auto S = Make<TFieldAssign>(Tok);
      S->End = Integer(Q);
      FieldRef(S->Ref, Tok, Dot);
      S->Ref.Via = std::move(Via);
      S->Index = std::move(Index);
      S->Ref.Index = S->Index.Fast.get();
      S->Value = Expr(Dot + 4);
      if (!S->Value.Fast || size_t(S->Value.End) != Q) return Fallback(Tok, Q, "field assignment: right side");
      return S;
    }

    // The declared type of the local in Slot when it is Integer, Boolean or
    // Double (see TTypedAssign); 0 for anything else.
    Word TypedBase(Integer Slot) const {
      if (Slot < 0 || Slot >= B.VarCount || size_t(Slot) >= B.Decls.size()) return 0;
      const Word T = B.Decls[size_t(Slot)].VTyp;
      if (T & varByRef) return 0;
      const Word Base = T & varTypeMask;
      return Base == varInteger || Base == varBoolean || Base == varDouble ? Base : 0;
    }

    PStmt Identifier(size_t& P) {
      const size_t Tok = P;
      size_t Q = VocabEnd(P);
      if (Kind(Q) == ttColon) {
        if (Kind(++Q) != ttEqu) Fail();
        Q = VocabEnd(Q + 1);
      }
      P = Q;
      const TTok& Name = B.T[Tok];
      if (Name.Slot < 0 && Kind(Tok + 1) == ttLB && KxEndsStatement(Kind(Q)) &&
          Closing(Tok + 1) + 1 == Q)
        return CallStatement(Tok, Q);
      if (Name.Slot < 0 && Q == Tok + 1 && KxEndsStatement(Kind(Q)) && !ObjNamed(Tok))
        if (PStmt S = BareCallStatement(Tok, Q)) return S;
      if (MemberCallShape(Tok, Q) && KxEndsStatement(Kind(Q)) && Closing(Tok + 3) + 1 == Q)
        return CallStatement(Tok, Q);
      if (Name.Slot >= 0 && (Name.Slot < B.VarCount || ObjectName(Tok)) && Tok + 3 == Q &&
          Kind(Tok + 1) == ttPoint && Kind(Tok + 2) == ttIdentifier && KxEndsStatement(Kind(Q)))
        return MemberStatement(Tok, Q);
      // The same on the object a plain name means (see NamedMember).
      if (Name.Slot < 0 && ObjNamed(Tok) && Kind(Tok + 1) == ttPoint &&
          Kind(Tok + 2) == ttIdentifier && KxEndsStatement(Kind(Q))) {
        if (Tok + 3 == Q) return MemberStatement(Tok, Q);
        if (Kind(Tok + 3) == ttLB && Closing(Tok + 3) + 1 == Q) return CallStatement(Tok, Q);
      }
      if (PStmt S = MemberAssign(Tok, Q)) return S;
      // o.f.g; and o.f.g(...); run as the call they end on.
      if (Kind(Tok + 1) == ttPoint && KxEndsStatement(Kind(Q)) && ChainNext(Tok + 1, Q) &&
          (Name.Slot < 0 || ObjectName(Tok)))
        return CallStatement(Tok, Q);
      if (Name.Slot < 0 || !KxEndsStatement(Kind(Q))) return Fallback(Tok, Q, "statement: name that is no variable");
      if (PStmt S = DefaultIndexAssign(Tok, Q)) return S;
      if (PStmt S = Element2Assign(Tok, Q)) return S;
      if (PStmt S = FieldAssign(Tok, Q)) return S;
      std::unique_ptr<TAssign> S;
      if (const Word Base = TypedBase(Name.Slot); Base && Kind(Tok + 1) == ttColon) {
        auto T = Make<TTypedAssign>(Tok);
        T->Base = Base;
        S = std::move(T);
      } else if (Kind(Tok + 1) == ttLS) {
        S = Make<TElemAssign>(Tok);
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
        if (Kind(Close + 1) != ttColon) return Fallback(Tok, Q, "element assignment: other form");
        size_t I = Tok + 2;
        PExpr Index = Eval(I, -1, Close, 0);
        if (!Index || I != Close) return Fallback(Tok, Q, "element assignment: index");
        S->Index.Fast = std::move(Index);
        S->Index.First = Integer(Tok + 2);
        S->Index.End = Integer(Close);
        S->Index.Cost = Integer(Close - Tok) + 2;
        S->Index.Seal();
        Rhs = Close + 3;
      } else {
        return Fallback(Tok, Q, "assignment: other target");
      }
      const bool Plain = !S->Index.Fast;
      S->Value = Expr(Rhs, Plain);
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
    // The statement Tok..Q assigning the right side V, which calls, to
    // Target; null when V has more than operators, literals, locals and
    // calls in it (the evaluator's checks on the way then need another
    // place), or more calls or values than a statement keeps.
    std::unique_ptr<TCallAssign> CallAssignOf(size_t Tok, size_t Q, const String& Target, TX& V,
                                              PExpr TargetBase = nullptr) {
      if (SawOther || SawField) return nullptr;
      auto CA = Make<TCallAssign>(Tok);
      CA->End = Integer(Q);
      CA->ArrayType = ArrayType;
      CA->RecordType = RecordType;
      CA->Target = Target;
      CA->Cost = V.Cost;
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
      Collect(*CA->Root, *CA, Values);
      if (CA->Calls.size() > MaxCalls || size_t(Values) > MaxPureArgs) return nullptr;
      CA->ValueCount = Values;
      InOrderOf(*CA, Tok, Q);
      return CA;
    }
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

  // Reads the body's tokens from the stream standing on its 'begin', and
  // compiles them; the stream is left as it was.
  // Plain names (not members, not called) that mean a unit-level variable
  // now get slots after the locals; each run binds them afresh.
  static void BindUnitNames(TFn& F, TBody& B) {
    TKxInterpreterAdapter* A = F.FAdapter;
    if (!A || typeid(*A) != typeid(TKxInterpreterAdapter)) return;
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
      }
      Tk.Slot = Integer(B.SlotNames.size() + K);
    }
  }

  static std::shared_ptr<TBody> Compile(TFn& F, Integer ParamCount, bool HasDesc) {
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
        TTok Tk{F.FTTyp, F.FTokenStart, F.FTokenStr, Variant(), -1};
        if (KxIsOperandToken(Tk.Kind) && Tk.Kind != ttIdentifier) Tk.Value = F.FToken;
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
        else if (K == ttEmpty || B->T.size() > MaxBodyTokens) Fail();
      }
      F.NextToken();
      Add();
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
      size_t P = 1;
      B->Root.All = C.Items(P, ttEnd);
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
};

const TKxPureRoutine* TKxInterpreterFunction::TCompiled::TCallAssign::PureFor(
    TFn& F, const TCall& C, TKxInterpreterFunctionDesc* D, const TBody& B, TKxPureDepth& At) {
  // Answers the calls' names may not rest on, and names looked up other
  // than locals first.
  if (F.FOnGetValue || !F.LocalsFirst()) return nullptr;
  if (!B.Pure) B.Pure = std::make_unique<TPure>();
  TPure& P = *B.Pure;
  if (!(P.Made && P.D == D && P.QuietUses == F.FStreamUses && P.Serial == F.FSerial &&
        P.Epoch == KxInterpreterLookupEpoch())) {
    if ((P.D != D || !PureStands(F, P)) && !MakePure(F, D, B, P)) return nullptr;
    if (!PureLive(P)) {
      B.PureOff = true;
      return nullptr;
    }
    P.QuietUses = F.FStreamUses;
  }
  // Where the compiled call would run the body: inside the call's own
  // depths (see TAtCall), one saved state up (see TLightFrame).
  At = TKxPureDepth{F.FValueTop + C.StackDepth, F.FNesting + C.EvalDepth + 1, F.FStateTop + 1};
  const TKxPureRoutine* R = P.Routines[0].get();
  return KxPureRoomAt(*R, At) ? R : nullptr;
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
  // As the compiled call leaves the interpreter: no exit pending, the
  // routine's result (nothing for a procedure) the last value.
  F.FExit = false;
  TVarData V;
  if (R.ResultSlot >= 0) PutNumber(V, Word(D->ResTyp), Frame[R.ResultSlot]);
  // Plain numbers hold nothing to free: set bit for bit.
  if ((F.FValue.Data().VType | Out.Data().VType) <= varDate) {
    F.FValue.Data() = V;
    Out.Data() = V;
  } else {
    VarClear(F.FValue);
    F.FValue.Data() = V;
    Out = F.FValue;
  }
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
                                                                 Integer Count, Variant& Out) {
  // Each value of its parameter's own type, as a frame would bind it bit
  // for bit.
  for (Integer I = 0; I < Count; ++I)
    if (Vals[I].Data().VType != Word(D->ParamTypes[size_t(I)] & ~varByRef)) return false;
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
  bool Direct = true;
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
    WriteBack(F, Caller, C, D, Refs, Count, Values, true, Out);
  } catch (EVariantError&) {
    if (C.Statement) throw;
    KxInterpreterError(53, F.PosBeg());
  }
  return true;
}

bool TKxInterpreterFunction::RunCompiledBody(TKxInterpreterFunctionDesc* FunDesc, TFrame* Frame,
                                             Integer ParamCount) {
  // What the reader did since compiled code last ran is unknown to it.
  ++FStreamUses;
  if (FParsed || FBacked || FTTyp != ttBegin || !Frame || Frame != FFrame ||
      !(LocalsFirst() || AheadMode())) {
    NoteTokenRead(FParsed                          ? "body: parsed source"
                  : FBacked                        ? "body: token stream backed"
                  : FTTyp != ttBegin               ? "body: no begin"
                  : !Frame || Frame != FFrame      ? "body: other frame"
                                                   : "body: names looked up before locals");
    return false;
  }
  std::shared_ptr<void>* Slot = CompiledBodySlot(FTokenStart);
  if (!Slot) return false;
  if (!*Slot) *Slot = TCompiled::Compile(*this, ParamCount, FunDesc != nullptr);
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
  for (size_t I = 0; I < N; ++I) Slots[I] = Frame->Vars[Integer(N - 1 - I)];
  // Flags set by the caller (a routine called from a loop's condition) end
  // the body at once, the stream past 'begin'.
  TCompiled::TRun R{B.get(), Frame, Slots, 1, StatementHooked()};
  R.Fn = this;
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

}  // namespace kx
