// Differential test: random, well-defined programs run through the
// interpreter (compiled bodies and bodies read token by token) and through
// Free Pascal (fpc, Delphi mode), which must print the same final state.
// Besides routines with strings, arrays, loops and exceptions, most programs
// have functions and procedures that only compute on Integers and Booleans,
// whose call trees the interpreter runs on frames of plain numbers.
//
// A fixed set of seeds runs with the suite. KX_DIFF_SECONDS=N goes on with
// fresh seeds for N seconds more (KX_DIFF_SEED picks the first of them);
// `make differential` does that. Programs that disagree are written to
// KX_DIFF_FINDINGS (default: differential-findings in the working directory).
//
// fpc comes from the Debian package fp-compiler (installed by `make deps`).
// Without it the test fails under CI and is skipped, loudly, elsewhere.
//
// The generator keeps out what the script language settles otherwise than
// Pascal, so that every disagreement is a fault of one side:
// - Operator priorities differ ('and' binds looser than '*', 'xor' sits with
//   '=', '>=' and '<=' below '='): every binary operation is parenthesized.
// - Both operands of 'and' and 'or' are always evaluated, and integer
//   results that leave 32 bits become 64-bit values instead of wrapping:
//   expressions are free of side effects and values stay bounded. Indexes
//   are wrapped into their range, and divisors are never zero but in some of
//   the functions that only compute, which are called only where a raise may
//   stand and never in an operand of 'and' or 'or'.
// - A var parameter is a copy written back when the routine returns
//   normally: no routine is given the same variable twice or a variable it
//   reaches otherwise, and routines with var parameters let no exception out.
// - Script functions take no arrays or records, Ord of True is -1, a
//   string's character is a one-character string, and comparisons of
//   strings are the platform's: none of these is generated.
// - Loop counters are read only inside their loops (Pascal leaves them
//   undefined afterwards) and every variable is set before it is read.
// - A script calls routines declared further down and has no forward
//   declarations, which Free Pascal needs: they are written as comments
//   starting with FpcOnly, which only Free Pascal is given uncommented.
// - Free Pascal 3.2.2 is kept clear of where it goes wrong or types values
//   otherwise (see TExprText, Expr and RunFpc): its optimizer is off, no
//   factor is a constant 0, there is no 'mod 1', and no 'not' of a value
//   it may take as unsigned.
#include "TestBindings.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <sstream>

using namespace kxtest;

namespace {

// ---------------------------------------------------------------------------
// Generator
// ---------------------------------------------------------------------------
// Integer values every variable keeps within (assignments reduce modulo the
// next prime); expressions may reach MaxBound before they are reduced.
constexpr int64_t VarBound = 10006;
constexpr int64_t MaxBound = 1000000000;
// Starts a line only Free Pascal is given (a comment for the script).
constexpr const char* FpcOnly = "//fpc ";

struct TExprText {
  std::string Text;
  int64_t Bound;  // |value| <= Bound
  // Of literals only (Free Pascal works it out while compiling), of Value.
  bool Const = false;
  // Free Pascal may give it an unsigned type: a shift by a variable count
  // of a constant from 128 to 255 (a Byte), and 'and' with such a value.
  // 'not' of one is no negative number.
  bool Unsigned = false;
  int64_t Value = 0;
  // fpc 3.2.2 with overflow checks raises for 0 * -(e) and 0 * (0 - e)
  // where e holds a call and is 0: no factor is a constant 0.
  bool Zero() const { return Const && Value == 0; }
};

class TGenerator {
 public:
  explicit TGenerator(uint32_t Seed) : R(Seed) {}

  // The declarations of one program: globals, routines, and main, which
  // returns the final state as a string.
  std::string Program() {
    Out.str("");
    Out << "type TPair = record A, B: Integer; end;\n"
           "var cs0, g1, g2, g3: Integer; ga: array [1..5] of Integer;\n"
           "  gm: array [1..2, 1..3] of Integer; gr: TPair; gs1, gs2, tr0: string; gb: Boolean;\n"
           "procedure Mix0(x: Integer);\nbegin\n  cs0 := (cs0 * 31 + x mod 1000) mod 1000003;\nend;\n";
    QFuncs.clear();
    if (Chance(70)) {
      const int NQ = 1 + Below(4);
      while (int(QFuncs.size()) < NQ) {
        // Now and then two that call each other.
        if (int(QFuncs.size()) + 2 <= NQ && Chance(30)) QGroup(2);
        else QGroup(1);
      }
    }
    SProcs.clear();
    for (int I = Chance(40) ? 1 + Below(2) : 0; I > 0; --I) SProc();
    const int NFuncs = 1 + Below(3), NProcs = 1 + Below(3);
    Funcs.clear();
    Procs.clear();
    for (int I = 0; I < NFuncs + NProcs; ++I) {
      if (int(Funcs.size()) < NFuncs && (Below(2) || int(Procs.size()) >= NProcs)) Function();
      else Procedure();
    }
    // The statements run in a procedure of their own: exit leaves it, and
    // main still adds everything up.
    Routine("procedure Run0;", TScope::Run);
    Out << "function main: string;\nvar k, q, u1, u2: Integer; qb: Boolean;\nbegin\n"
           "  cs0 := 0; g1 := 1; g2 := 2; g3 := 3; gr.A := 4; gr.B := 5; gs1 := 'ab'; gs2 := ''; tr0 := '';\n"
           "  gb := False;\n"
           "  for k := 1 to 5 do ga[k] := k * 3;\n"
           "  for k := 1 to 3 do begin gm[1, k] := k; gm[2, k] := -k; end;\n"
           "  try\n    Run0;\n  except\n    on E: Exception do tr0 := tr0 + '!' + E.Message;\n  end;\n";
    QCallsInMain();
    Out << "  Mix0(g1); Mix0(g2); Mix0(g3); Mix0(gr.A); Mix0(gr.B);\n"
           "  for k := 1 to 5 do Mix0(ga[k]);\n"
           "  for k := 1 to 3 do begin Mix0(gm[1, k]); Mix0(gm[2, k]); end;\n"
           "  if gb then Mix0(1) else Mix0(2);\n"
           "  Result := IntToStr(cs0) + ' ' + gs1 + ' ' + gs2 + ' ' + tr0;\n"
           "end;\n";
    return Out.str();
  }

 private:
  // What the statements of a routine may do.
  enum class TScope {
    Pure,     // a function: reads globals, writes only its locals, lets nothing out
    VarProc,  // a procedure with var parameters: writes them, Mix0 and tr0; lets nothing out
    Run,      // the top: anything
  };
  struct TCtx {
    explicit TCtx(TScope S) : Scope(S) {}
    TScope Scope;
    int LoopDepth = 0;
    bool InFinally = false;
    bool FinallyAfterRaise = false;  // in a finally block whose try part may raise
    bool InHandler = false;
    int Catching = 0;  // enclosing try..except blocks whose handlers take everything
    int Depth = 0;     // statement nesting
    bool Calls = false;  // a function's expressions may call others
    int ShortCircuit = 0;  // within operands of 'and' and 'or', which Free Pascal may skip
    std::vector<std::string> Counters;  // loop counters readable here
    std::vector<std::string> Params;    // the routine's integer parameters (writable)
    std::vector<std::string> StrParams;
    bool RaiseOk() const { return !FinallyAfterRaise && (Scope == TScope::Run || Catching > 0); }
    bool RiskOk() const { return RaiseOk() && ShortCircuit == 0; }
  };
  struct TFunc {
    std::string Name;
  };
  struct TProc {
    std::string Name;
    int Kind;  // 0: (var x: Integer; y: Integer), 1: (var x, y: Integer), 2: (var s: string; n: Integer)
  };

  std::mt19937 R;
  std::ostringstream Out;
  std::vector<TFunc> Funcs;
  std::vector<TProc> Procs;
  int LeafNest = 0;
  int Raises = 0;  // raise statements written so far

  int Below(int N) { return int(R() % uint32_t(N)); }
  bool Chance(int Percent) { return Below(100) < Percent; }
  static std::string Str(int64_t V) { return std::to_string(V); }

  // Locals every routine has: l1, l2, la[0..4], ls, lb; counters per loop depth.
  static constexpr const char* Locals =
      "var l1, l2, i1, i2, i3, w1, w2, w3, r1, r2, r3: Integer; la: array [0..4] of Integer;\n"
      "  ls: string; lb: Boolean;\n";
  static constexpr const char* InitLocals =
      "  l1 := 0; l2 := 1; ls := 'cd'; lb := True;\n"
      "  for i1 := 0 to 4 do la[i1] := i1;\n";

  void Function() {
    TFunc F{"F" + Str(Funcs.size() + 1)};
    TCtx C(TScope::Pure);
    C.Params = {"a", "b"};
    Out << "function " << F.Name << "(a, b: Integer): Integer;\n" << Locals << "begin\n  Result := 0;\n"
        << InitLocals;
    // Bounded recursion: a falls by one on every level and stops at 0.
    if (Chance(40))
      Out << "  a := (a mod 6 + 6) mod 6;\n  if a > 0 then Result := (" << F.Name << "(a - 1, b + 1) + "
          << Expr(C, 1).Text << ") mod 10007;\n";
    Body(C, 2 + Below(4));
    C.Calls = true;
    Out << "  Result := (Result + " << Expr(C, 1).Text << ") mod 10007;\nend;\n";
    Funcs.push_back(F);
  }

  void Procedure() {
    TProc P{"P" + Str(Procs.size() + 1), Below(3)};
    TCtx C(TScope::VarProc);
    std::string Header;
    switch (P.Kind) {
      case 0: Header = "(var x: Integer; y: Integer)"; C.Params = {"x", "y"}; break;
      case 1: Header = "(var x, y: Integer)"; C.Params = {"x", "y"}; break;
      default: Header = "(var s: string; n: Integer)"; C.Params = {"n"}; C.StrParams = {"s"};
    }
    Out << "procedure " << P.Name << Header << ";\n" << Locals << "begin\n" << InitLocals;
    Body(C, 2 + Below(4));
    Out << "end;\n";
    Procs.push_back(P);
  }

  void Routine(const std::string& Header, TScope Scope) {
    TCtx C(Scope);
    Out << Header << "\n" << Locals << "begin\n" << InitLocals;
    Body(C, 4 + Below(6));
    Out << "end;\n";
  }

  void Body(TCtx& C, int N) {
    for (int I = 0; I < N; ++I) Statement(C, 1);
  }

  std::string Pad(int Indent) { return std::string(size_t(Indent) * 2, ' '); }

  // -------------------------------------------------------------------------
  // Functions that only compute
  // -------------------------------------------------------------------------
  // Q functions take Integers and Booleans by value, keep them in Integer
  // and Boolean locals and give one back; their bodies hold only ifs,
  // blocks, empty statements and assignments to their own variables,
  // calling other Q functions and, through the first parameter n, their own
  // group: the interpreter runs such call trees on frames of plain numbers.
  // A few get an exit, an abs or a call in a condition, which the interpreter
  // runs the compiled way, and so do their callers.
  //
  // A group of recursive ones brings n within 0..Top first and calls itself
  // only with n - 1 where n > 0 (n is never assigned), so that no chain of
  // calls in the group is longer than Top + 1. The script finds routines
  // declared further down; Free Pascal is given forward declarations.
  //
  // Calls multiply: each function's Cost, the most calls one call of it
  // makes, stays within QBudget. A risky group may divide by zero (which
  // stops a run on plain numbers), so its functions are called only where a
  // raise may stand, and never in an operand of 'and' or 'or', which Free
  // Pascal may skip.
  //
  // S procedures are written the same way, with var parameters among
  // theirs; the other routines call them as statements, given distinct
  // variables (lone locals run on plain numbers too). They never raise.
  static constexpr int64_t QBudget = 24;
  struct TQFunc {
    std::string Name;
    std::vector<bool> ParamBool;  // the first, n, is an Integer
    std::vector<bool> ParamVar;   // in S procedures
    bool Proc = false;
    bool ResBool = false;
    bool Risky = false;
    int64_t Cost = 1;
  };
  struct TQCtx {
    size_t First = 0, End = 0;  // the group in QFuncs
    int Levels = 1;
    bool Recursive = false, Risky = false;
    bool Guarded = false;   // n > 0 here
    bool Calls = false;     // calls may stand here
    bool RiskOk = false;    // a division by zero may be raised here
    bool CondCall = false;  // the next condition calls (which the interpreter runs compiled)
    int Depth = 0;
    int CallNest = 0;     // calls whose arguments are being written
    int Sites = 0;        // calls of the group in this body
    int64_t Others = 0;   // calls made by the calls of others in this body
    int GroupSites = 0;   // the most of the group's members written before
    int64_t GroupOthers = 0;
    std::vector<std::string> Ints, Bools, IntTargets, BoolTargets;
  };
  std::vector<TQFunc> QFuncs, SProcs;

  static int64_t Nodes(int Sites, int Levels) {
    int64_t N = 0, P = 1;
    for (int I = 0; I < Levels && (I == 0 || Sites > 0); ++I, P *= Sites) N += P;
    return N;
  }
  static int64_t QCostOf(int Sites, int64_t Others, int Levels) {
    return Nodes(Sites, Levels) * (1 + Others);
  }

  std::string QParamName(const TQFunc& F, size_t I) {
    return I == 0 ? "n" : (F.ParamBool[I] ? "p" : "a") + Str(int64_t(I));
  }

  std::string QHeader(const TQFunc& F) {
    std::string H = (F.Proc ? "procedure " : "function ") + F.Name + "(";
    const size_t N = F.ParamBool.size();
    for (size_t I = 0; I < N; ++I) {
      // Parameters of one kind in a row share their type.
      const auto Same = [&](size_t J) {
        return F.ParamBool[I] == F.ParamBool[J] && F.ParamVar[I] == F.ParamVar[J];
      };
      const bool Starts = I == 0 || !Same(I - 1), Ends = I + 1 == N || !Same(I + 1);
      if (Starts && F.ParamVar[I]) H += "var ";
      H += QParamName(F, I);
      if (Ends) H += F.ParamBool[I] ? ": Boolean" : ": Integer";
      if (I + 1 < N) H += Ends ? "; " : ", ";
    }
    if (F.Proc) return H + ");";
    return H + (F.ResBool ? "): Boolean;" : "): Integer;");
  }

  void QGroup(int N) {
    const size_t First = QFuncs.size();
    const bool Recursive = N > 1 || Chance(50), Risky = Chance(15);
    const int Top = 2 + Below(3);
    for (int I = 0; I < N; ++I) {
      TQFunc F;
      F.Name = "Q" + Str(int64_t(QFuncs.size() + 1));
      F.ParamBool.push_back(false);
      for (int P = Below(3); P > 0; --P) F.ParamBool.push_back(Chance(35));
      F.ParamVar.assign(F.ParamBool.size(), false);
      F.ResBool = Chance(30);
      F.Risky = Risky;
      QFuncs.push_back(F);
    }
    for (size_t I = First + 1; I < QFuncs.size(); ++I)
      Out << FpcOnly << QHeader(QFuncs[I]) << " forward;\n";
    TQCtx Q;
    Q.First = First;
    Q.End = QFuncs.size();
    Q.Levels = Recursive ? Top + 1 : 1;
    Q.Recursive = Recursive;
    Q.Risky = Risky;
    for (size_t I = First; I < QFuncs.size(); ++I) {
      Q.Sites = 0;
      Q.Others = 0;
      QFunction(Q, QFuncs[I], Top);
      Q.GroupSites = std::max(Q.GroupSites, Q.Sites);
      Q.GroupOthers = std::max(Q.GroupOthers, Q.Others);
    }
    for (size_t I = First; I < QFuncs.size(); ++I)
      QFuncs[I].Cost = QCostOf(Q.GroupSites, Q.GroupOthers, Q.Levels);
  }

  // An S procedure: up to three Integer var parameters, one Boolean.
  void SProc() {
    TQFunc F;
    F.Name = "S" + Str(int64_t(SProcs.size() + 1));
    F.Proc = true;
    int IntVars = 0, BoolVars = 0;
    for (int P = 1 + Below(4); P > 0; --P) {
      const bool Bool = !F.ParamBool.empty() && Chance(30);
      bool Var = Chance(60);
      if (Var && (Bool ? BoolVars++ >= 1 : IntVars++ >= 3)) Var = false;
      F.ParamBool.push_back(Bool);
      F.ParamVar.push_back(Var);
    }
    TQCtx Q;
    Q.First = Q.End = QFuncs.size();
    QFunction(Q, F, 0);
    F.Cost = QCostOf(0, Q.Others, 1);
    SProcs.push_back(F);
  }

  void QFunction(TQCtx& Q, const TQFunc& F, int Top) {
    Out << QHeader(F) << "\n";
    Q.Ints.clear();
    Q.Bools.clear();
    Q.IntTargets.clear();
    Q.BoolTargets.clear();
    for (size_t I = 0; I < F.ParamBool.size(); ++I) {
      const std::string P = QParamName(F, I);
      (F.ParamBool[I] ? Q.Bools : Q.Ints).push_back(P);
      if (I > 0 || !Q.Recursive) (F.ParamBool[I] ? Q.BoolTargets : Q.IntTargets).push_back(P);
    }
    // Locals, set first in any order (Free Pascal leaves them undefined),
    // each from what is set before it.
    std::vector<std::pair<std::string, bool>> Own;
    if (!F.Proc) Own.emplace_back("Result", F.ResBool);
    const int NInts = Below(4), NBools = Below(3);
    std::string Ints, Bools;
    for (int I = 1; I <= NInts; ++I) {
      Ints += (I > 1 ? ", x" : "x") + Str(I);
      Own.emplace_back("x" + Str(I), false);
    }
    for (int I = 1; I <= NBools; ++I) {
      Bools += (I > 1 ? ", c" : "c") + Str(I);
      Own.emplace_back("c" + Str(I), true);
    }
    if (NInts || NBools) {
      Out << "var ";
      if (NInts) Out << Ints << ": Integer;" << (NBools ? " " : "");
      if (NBools) Out << Bools << ": Boolean;";
      Out << "\n";
    }
    Out << "begin\n";
    if (Q.Recursive) {
      const int M = Top + 1;
      if (Chance(50)) Out << "  n := (n mod " << M << " + " << M << ") mod " << M << ";\n";
      else Out << "  if n > " << Top << " then n := " << Top << ";\n";
    }
    for (size_t I = Own.size(); I > 1; --I) std::swap(Own[I - 1], Own[size_t(Below(int(I)))]);
    for (const auto& [Name, Bool] : Own) {
      Out << "  " << Name << " := " << QValue(Q, Bool) << ";\n";
      (Bool ? Q.Bools : Q.Ints).push_back(Name);
      (Bool ? Q.BoolTargets : Q.IntTargets).push_back(Name);
    }
    // Now and then something the interpreter does not run on plain numbers.
    const int N = 2 + Below(4), Odd = Chance(10) ? Below(N + 1) : -1;
    for (int I = 0; I <= N; ++I) {
      if (I == Odd) {
        switch (Q.IntTargets.empty() ? 0 : Below(3)) {
          case 0: Out << "  if " << QCond(Q, 1) << " then exit;\n"; break;
          case 1: {
            const std::string& T = Q.IntTargets[size_t(Below(int(Q.IntTargets.size())))];
            Out << "  " << T << " := abs(" << Reduced(QExpr(Q, 2)) << ");\n";
            break;
          }
          default: Q.CondCall = true;
        }
      }
      if (I < N) Out << QStmt(Q, 1) << ";\n";
    }
    Q.CondCall = false;
    Out << "end;\n";
  }

  // The right side of an assignment to an Integer (Bool false) or a Boolean.
  std::string QValue(TQCtx& Q, bool Bool) {
    Q.Calls = true;
    Q.RiskOk = !Bool;
    const std::string V = Bool ? QCond(Q, 2) : Reduced(QExpr(Q, 3));
    Q.Calls = Q.RiskOk = false;
    return V;
  }

  // A statement without its ';'.
  std::string QStmt(TQCtx& Q, int Indent) {
    const std::string In = Pad(Indent);
    for (;;) {
      switch (Below(Q.Depth >= 3 ? 3 : 8)) {
        case 0:
        case 1:
        case 2: {
          const bool Bool = Q.IntTargets.empty() || (!Q.BoolTargets.empty() && Chance(35));
          const auto& Ts = Bool ? Q.BoolTargets : Q.IntTargets;
          const std::string& T = Ts[size_t(Below(int(Ts.size())))];
          if (Q.Risky && !Bool && Chance(20)) {
            // A divisor that may be zero stands only here: Free Pascal
            // drops a division whose value the operators around it make of
            // no account (0 * x, 0 shl x, x mod 1).
            const auto Var = [&] { return Q.Ints[size_t(Below(int(Q.Ints.size())))]; };
            const std::string Left = "(" + Var() + " + " + Str(1 + Below(50)) + ")";
            return In + T + " := (" + Left + (Chance(50) ? " div (" : " mod (") + Var() + " mod " +
                   Str(3 + Below(5)) + ")) mod 10007";
          }
          return In + T + " := " + QValue(Q, Bool);
        }
        case 3:
        case 4: {
          // A condition with calls: the interpreter runs the function compiled.
          Q.Calls = Q.CondCall;
          Q.CondCall = false;
          std::string S = In + "if " + QCond(Q, 2) + " then\n";
          Q.Calls = false;
          return S + QBranches(Q, Indent);
        }
        case 5: return QBlock(Q, Indent, 1 + Below(3));
        case 6: {
          // Calls of the group from here on.
          if (!Q.Recursive || Q.Guarded) continue;
          static const char* Guards[] = {"(n > 0)", "(n >= 1)", "(0 < n)"};
          std::string S = In + "if ";
          if (Chance(50)) S += Guards[Below(3)];
          else S += "(" + std::string(Guards[Below(3)]) + " and " + QCond(Q, 1) + ")";
          S += " then\n";
          Q.Guarded = true;
          S += Pad(Indent + 1) + "begin\n";
          ++Q.Depth;
          for (int I = 1 + Below(3); I > 0; --I) S += QStmt(Q, Indent + 2) + ";\n";
          --Q.Depth;
          S += Pad(Indent + 1) + "end";
          Q.Guarded = false;
          if (Chance(40)) S += "\n" + In + "else\n" + QBranch(Q, Indent + 1);
          return S;
        }
        default:
          if (!Chance(30)) continue;
          return In;  // an empty statement
      }
    }
  }

  // The branches of an if after its 'then'.
  std::string QBranches(TQCtx& Q, int Indent) {
    std::string S;
    // Rarely an empty branch before an else.
    if (Chance(8)) S = Pad(Indent + 1);
    else S = QBranch(Q, Indent + 1);
    if (Chance(50) || S.find_first_not_of(' ') == std::string::npos)
      S += "\n" + Pad(Indent) + "else\n" + QBranch(Q, Indent + 1);
    return S;
  }

  std::string QBranch(TQCtx& Q, int Indent) {
    ++Q.Depth;
    std::string S = Chance(50) ? QStmt(Q, Indent) : QBlock(Q, Indent, 1 + Below(2));
    --Q.Depth;
    return S;
  }

  std::string QBlock(TQCtx& Q, int Indent, int N) {
    std::string S = Pad(Indent) + "begin\n";
    ++Q.Depth;
    for (int I = 0; I < N; ++I) {
      S += QStmt(Q, Indent + 1);
      // The last statement's ';' may be left out.
      if (I + 1 < N || Chance(70)) S += ";";
      S += "\n";
    }
    --Q.Depth;
    return S + Pad(Indent) + "end";
  }

  TExprText QExpr(TQCtx& Q, int Depth) {
    if (Depth <= 0 || Chance(30)) {
      for (;;) {
        switch (Below(5)) {
          case 0:
          case 1: {
            const int V = Below(100);
            return {Str(V), 100, true, false, V};
          }
          case 2:
            if (!Q.Calls) continue;
            if (std::optional<std::string> C = QCall(Q, false)) return {*C, VarBound};
            continue;
          default: return {Q.Ints[size_t(Below(int(Q.Ints.size())))], VarBound};
        }
      }
    }
    TExprText L = QExpr(Q, Depth - 1);
    for (int Try = 0; Try < 8; ++Try) {
      TExprText Rt = QExpr(Q, Depth - 1);
      int64_t B = 0, V = 0;
      std::string T;
      // Mostly of both operands (see Expr).
      bool Const = L.Const && Rt.Const, Unsigned = L.Unsigned || Rt.Unsigned;
      switch (Below(12)) {
        case 0: T = L.Text + " + " + Rt.Text; B = L.Bound + Rt.Bound; V = L.Value + Rt.Value; break;
        case 1: T = L.Text + " - " + Rt.Text; B = L.Bound + Rt.Bound; V = L.Value - Rt.Value; break;
        case 2:
          if (L.Zero() || Rt.Zero()) continue;
          T = L.Text + " * " + Rt.Text;
          B = L.Bound * Rt.Bound;
          V = L.Value * Rt.Value;
          break;
        case 3: {
          const bool Mod = Chance(50), Literal = Chance(50);
          const int64_t D = Literal ? (Mod ? 2 + Below(8) : 1 + Below(9)) : Rt.Value % 7 + 8;
          T = L.Text + (Mod ? " mod " : " div ") + (Literal ? Str(D) : "((" + Rt.Text + ") mod 7 + 8)");
          B = L.Bound;
          if (Literal) Const = L.Const, Unsigned = L.Unsigned;
          V = Const ? (Mod ? L.Value % D : L.Value / D) : 0;
          break;
        }
        case 4:
        case 5:
        case 6: {
          static const char* Ops[] = {" and ", " or ", " xor "};
          const int Op = Below(3);
          T = L.Text + Ops[Op] + Rt.Text;
          int64_t P = 1;
          while (P <= std::max(L.Bound, Rt.Bound)) P *= 2;
          B = P;
          V = Op == 0 ? L.Value & Rt.Value : Op == 1 ? L.Value | Rt.Value : L.Value ^ Rt.Value;
          break;
        }
        case 7:
        case 8: {
          const bool Shl = Chance(50), Literal = Chance(50);
          const int K = Literal ? Below(Shl ? 7 : 5) : int(Rt.Value & 7);
          T = "(" + L.Text + (Shl ? " and 255) shl " : " and 1023) shr ") +
              (Literal ? Str(K) : "(" + Rt.Text + " and 7)");
          B = Shl ? 255 << 7 : 1023;
          const bool Count = Literal || Rt.Const;
          Const = L.Const && Count;
          Unsigned = L.Unsigned || (L.Const && !Count);
          V = Shl ? (L.Value & 255) << K : (L.Value & 1023) >> K;
          break;
        }
        case 9:
        case 10: {
          // The interpreter keeps a function with a unary operator in a
          // statement with calls off plain numbers: rarer there.
          if (Q.Calls && !Chance(8)) continue;
          const bool Not = !L.Unsigned && Chance(50);
          T = (Not ? "not " : "-") + L.Text;
          B = L.Bound + 1;
          Const = L.Const;
          Unsigned = L.Unsigned;
          V = Not ? ~L.Value : -L.Value;
          break;
        }
        default:
          T = L.Text;
          B = L.Bound;
          Const = L.Const;
          Unsigned = L.Unsigned;
          V = L.Value;
          break;
      }
      // Free Pascal folds constants to typed values.
      if (B <= MaxBound) return {"(" + T + ")", B, Const, Unsigned && !Const, Const ? V : 0};
    }
    return L;
  }

  std::string QCond(TQCtx& Q, int Depth) {
    const bool SavedRisk = Q.RiskOk;
    Q.RiskOk = false;
    std::string S;
    if (Depth <= 0 || Chance(40)) {
      for (bool Done = false; !Done;) {
        Done = true;
        switch (Below(6)) {
          case 0:
          case 1:
            if (Q.Bools.empty()) Done = false;
            else S = Q.Bools[size_t(Below(int(Q.Bools.size())))];
            break;
          case 2:
            if (Chance(70)) Done = false;
            else S = Chance(50) ? "True" : "False";
            break;
          case 3:
            if (std::optional<std::string> C = Q.Calls ? QCall(Q, true) : std::nullopt) S = *C;
            else Done = false;
            break;
          default: {
            static const char* Ops[] = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
            const std::string L = QExpr(Q, 2).Text;
            S = "(" + L + Ops[Below(6)] + QExpr(Q, 2).Text + ")";
          }
        }
      }
    } else {
      switch (Below(4)) {
        case 0:
          if (Q.Calls && !Chance(8)) S = QCond(Q, Depth - 1);
          else S = "(not " + QCond(Q, Depth - 1) + ")";
          break;
        case 1: S = "(" + QCond(Q, Depth - 1) + " and " + QCond(Q, Depth - 1) + ")"; break;
        case 2: S = "(" + QCond(Q, Depth - 1) + " or " + QCond(Q, Depth - 1) + ")"; break;
        default: S = "(" + QCond(Q, Depth - 1) + " xor " + QCond(Q, Depth - 1) + ")";
      }
    }
    Q.RiskOk = SavedRisk;
    return S;
  }

  // A call from a Q function of one giving a Boolean (or an Integer), if
  // one fits here.
  std::optional<std::string> QCall(TQCtx& Q, bool Bool) {
    std::vector<size_t> Fit;
    for (size_t I = 0; I < Q.End; ++I) {
      const TQFunc& F = QFuncs[I];
      if (F.ResBool != Bool || (F.Risky && !(Q.Risky && Q.RiskOk))) continue;
      const bool Own = I >= Q.First;
      if (Own && !Q.Guarded) continue;
      const int S = std::max(Q.Sites + (Own ? 1 : 0), Q.GroupSites);
      const int64_t O = std::max(Q.Others + (Own ? 0 : F.Cost), Q.GroupOthers);
      if (QCostOf(S, O, Q.Levels) <= QBudget) Fit.push_back(I);
    }
    if (Fit.empty()) return std::nullopt;
    const size_t I = Fit[size_t(Below(int(Fit.size())))];
    const TQFunc& F = QFuncs[I];
    if (I >= Q.First) ++Q.Sites;
    else Q.Others += F.Cost;
    // Calls in arguments, but not in theirs.
    const bool Calls = Q.Calls;
    Q.Calls = Calls && Q.CallNest++ == 0 && Chance(50);
    std::string S = F.Name + "(";
    for (size_t A = 0; A < F.ParamBool.size(); ++A) {
      if (A) S += ", ";
      if (A == 0 && I >= Q.First) S += "n - 1";
      else if (F.ParamBool[A]) S += QCond(Q, 1);
      else S += Reduced(QExpr(Q, 1));
    }
    --Q.CallNest;
    Q.Calls = Calls;
    return S + ")";
  }

  // A call of a Q function from the other routines, if one fits here.
  std::optional<std::string> QCallFrom(TCtx& C, bool Bool) {
    std::vector<size_t> Fit;
    for (size_t I = 0; I < QFuncs.size(); ++I)
      if (QFuncs[I].ResBool == Bool && (!QFuncs[I].Risky || C.RiskOk())) Fit.push_back(I);
    if (Fit.empty()) return std::nullopt;
    const TQFunc& F = QFuncs[Fit[size_t(Below(int(Fit.size())))]];
    if (F.Risky) ++Raises;
    std::string S = F.Name + "(";
    for (size_t A = 0; A < F.ParamBool.size(); ++A)
      S += (A ? ", " : "") + (F.ParamBool[A] ? Cond(C, 1) : Reduced(Expr(C, 1)));
    return S + ")";
  }

  // Each Q function called from main too, for n from -1 up, with locals
  // only in the statement (unit-level names there take calls another way).
  // A call that raises leaves the others to run.
  void QCallsInMain() {
    if (QFuncs.empty() && SProcs.empty()) return;
    Out << "  q := g3; u1 := 0; u2 := 1; qb := gb;\n";
    for (const TQFunc& F : QFuncs) {
      std::string Call = F.Name + "(k";
      for (size_t A = 1; A < F.ParamBool.size(); ++A)
        Call += F.ParamBool[A] ? (Chance(50) ? ", (k > " + Str(Below(3)) + ")" : ", qb")
                               : ", (k * " + Str(1 + Below(20)) + " + q) mod 100";
      Call += ")";
      Out << "  for k := -1 to 3 do\n    ";
      if (F.Risky) Out << "try\n      ";
      if (F.ResBool) Out << "if " << Call << " then q := (q + k) mod 10007;\n";
      else Out << "q := (q + " << Call << ") mod 10007;\n";
      if (F.Risky)
        Out << "    except\n      on E: Exception do tr0 := Copy(tr0 + '?' + E.Message, 1, 60);\n"
               "    end;\n";
    }
    for (const TQFunc& S : SProcs) {
      // Var parameters given q, u1, u2 and qb in turn.
      std::string Args;
      int Ints = 0;
      for (size_t A = 0; A < S.ParamBool.size(); ++A) {
        Args += A ? ", " : "";
        if (S.ParamVar[A]) Args += S.ParamBool[A] ? "qb" : Ints++ ? "u" + Str(Ints - 1) : "q";
        else if (S.ParamBool[A]) Args += "(k > " + Str(Below(3)) + ")";
        else Args += "(k * " + Str(1 + Below(20)) + " + q) mod 100";
      }
      Out << "  for k := -1 to 3 do " << S.Name << "(" << Args << ");\n";
    }
    Out << "  g1 := (g1 + q) mod 10007; g2 := (g2 + u1 - u2) mod 10007; gb := gb xor qb;\n";
  }

  // -------------------------------------------------------------------------
  // Statements
  // -------------------------------------------------------------------------
  void Statement(TCtx& C, int Indent) {
    const std::string In = Pad(Indent);
    const bool Deep = C.Depth >= 3;
    for (;;) {
      switch (Below(Deep ? 4 : 13)) {
        case 0:
        case 1: Assign(C, In); return;
        case 2:
          if (C.Scope == TScope::Pure) continue;
          Out << In << "Mix0(" << Expr(C, 2).Text << ");\n";
          return;
        case 3:
          if (!Jump(C, In)) continue;
          return;
        case 4: If(C, Indent); return;
        case 5:
          if (C.LoopDepth >= 3) continue;
          For(C, Indent);
          return;
        case 6:
          if (C.LoopDepth >= 3) continue;
          While(C, Indent);
          return;
        case 7:
          if (C.LoopDepth >= 3) continue;
          Repeat(C, Indent);
          return;
        case 8: Case(C, Indent); return;
        case 9: TryExcept(C, Indent); return;
        case 10: TryFinally(C, Indent); return;
        case 11:
          if (!C.RaiseOk()) continue;
          Raise(C, In);
          return;
        case 12:
          if (!Call(C, In)) continue;
          return;
      }
    }
  }

  void Block(TCtx& C, int Indent, int N) {
    Out << Pad(Indent) << "begin\n";
    ++C.Depth;
    for (int I = 0; I < N; ++I) Statement(C, Indent + 1);
    --C.Depth;
    Out << Pad(Indent) << "end";
  }

  bool Jump(TCtx& C, const std::string& In) {
    // Pascal allows no jump out of a finally block.
    if (C.InFinally) return false;
    int K = Below(3);
    if (K < 2 && C.LoopDepth == 0) K = 2;
    Out << In << "if " << Cond(C, 1) << " then " << (K == 0 ? "break" : K == 1 ? "continue" : "exit")
        << ";\n";
    return true;
  }

  void If(TCtx& C, int Indent) {
    Out << Pad(Indent) << "if " << Cond(C, 2) << " then\n";
    Block(C, Indent + 1, 1 + Below(2));
    if (Chance(50)) {
      Out << "\n" << Pad(Indent) << "else\n";
      Block(C, Indent + 1, 1 + Below(2));
    }
    Out << ";\n";
  }

  void For(TCtx& C, int Indent) {
    const std::string V = "i" + Str(C.LoopDepth + 1);
    const int From = Below(5) - 1, Count = Below(5);
    Out << Pad(Indent) << "for " << V << " := ";
    if (Chance(50)) Out << From << " to " << From + Count - 1;
    else Out << From + Count - 1 << " downto " << From;
    Out << " do\n";
    ++C.LoopDepth;
    C.Counters.push_back(V);
    Block(C, Indent + 1, 1 + Below(3));
    C.Counters.pop_back();
    --C.LoopDepth;
    Out << ";\n";
  }

  void While(TCtx& C, int Indent) {
    const std::string V = "w" + Str(C.LoopDepth + 1);
    Out << Pad(Indent) << V << " := 0;\n";
    Out << Pad(Indent) << "while (" << V << " < " << 1 + Below(4) << ")";
    // Often a routine called by the condition, and a continue before it.
    const bool CallIn = !Funcs.empty() && C.Scope == TScope::Run && Chance(50);
    ++C.ShortCircuit;
    if (CallIn)
      Out << " and (" << Funcs[size_t(Below(int(Funcs.size())))].Name << "(" << V << ", "
          << Reduced(Expr(C, 1)) << ") <> " << Below(20) << ")";
    else if (Chance(70))
      Out << " and " << Cond(C, 2);
    --C.ShortCircuit;
    Out << " do\n" << Pad(Indent + 1) << "begin\n" << Pad(Indent + 2) << V << " := " << V << " + 1;\n";
    ++C.LoopDepth;
    ++C.Depth;
    if (CallIn && Chance(60)) Out << Pad(Indent + 2) << "if " << Cond(C, 1) << " then continue;\n";
    const int N = 1 + Below(3);
    for (int I = 0; I < N; ++I) Statement(C, Indent + 2);
    --C.Depth;
    --C.LoopDepth;
    Out << Pad(Indent + 1) << "end;\n";
  }

  void Repeat(TCtx& C, int Indent) {
    const std::string V = "r" + Str(C.LoopDepth + 1);
    Out << Pad(Indent) << V << " := 0;\n" << Pad(Indent) << "repeat\n"
        << Pad(Indent + 1) << V << " := " << V << " + 1;\n";
    ++C.LoopDepth;
    ++C.Depth;
    const int N = 1 + Below(3);
    for (int I = 0; I < N; ++I) Statement(C, Indent + 1);
    --C.Depth;
    --C.LoopDepth;
    Out << Pad(Indent) << "until (" << V << " >= " << 1 + Below(3) << ")";
    ++C.ShortCircuit;
    if (Chance(50)) Out << " or " << Cond(C, 2);
    --C.ShortCircuit;
    Out << ";\n";
  }

  void Case(TCtx& C, int Indent) {
    // A variable in the selector: fpc 3.2.2 fails on some constant ones.
    Out << Pad(Indent) << "case (l2 + " << Expr(C, 2).Text << ") mod 5 of\n";
    // Labels -4..4 in order, in single values, lists and ranges.
    int V = -4, Branches = 0;
    while (V <= 4) {
      if (Chance(30) && (V < 4 || Branches)) {
        ++V;
        continue;
      }
      Out << Pad(Indent + 1);
      const int Kind = Below(3);
      if (Kind == 0 || V == 4) {
        Out << V;
        ++V;
      } else if (Kind == 1) {
        Out << V << ", " << V + 1;
        V += 2;
      } else {
        const int High = std::min(4, V + 1 + Below(3));
        Out << V << " .. " << High;
        V = High + 1;
      }
      Out << ":\n";
      ++Branches;
      Block(C, Indent + 2, 1 + Below(2));
      Out << ";\n";
    }
    if (Chance(50)) {
      Out << Pad(Indent + 1) << "else\n";
      Block(C, Indent + 2, 1 + Below(2));
      Out << ";\n";
    }
    Out << Pad(Indent) << "end;\n";
  }

  void TryExcept(TCtx& C, int Indent) {
    Out << Pad(Indent) << "try\n";
    // A bare raise must stand in the handler itself, not in a try within it.
    const bool SavedHandler = C.InHandler;
    C.InHandler = false;
    ++C.Catching;
    ++C.Depth;
    const int N = 1 + Below(3);
    for (int I = 0; I < N; ++I) Statement(C, Indent + 1);
    --C.Catching;
    Out << Pad(Indent) << "except\n";
    const bool On = Chance(60);
    if (On) Out << Pad(Indent + 1) << "on E: Exception do\n";
    C.InHandler = true;
    if (On) {
      Out << Pad(Indent + 1) << "begin\n";
      if (C.Scope == TScope::Pure) Out << Pad(Indent + 2) << "l1 := (l1 + Length(E.Message)) mod 10007;\n";
      else Out << Pad(Indent + 2) << "tr0 := Copy(tr0 + E.Message, 1, 40);\n";
      const int M = Below(3);
      for (int I = 0; I < M; ++I) Statement(C, Indent + 2);
      Out << Pad(Indent + 1) << "end;\n";
    } else {
      const int M = 1 + Below(2);
      for (int I = 0; I < M; ++I) Statement(C, Indent + 1);
    }
    C.InHandler = SavedHandler;
    --C.Depth;
    Out << Pad(Indent) << "end;\n";
  }

  void TryFinally(TCtx& C, int Indent) {
    Out << Pad(Indent) << "try\n";
    const bool SavedHandler = C.InHandler;
    C.InHandler = false;
    ++C.Depth;
    const int RaisesBefore = Raises;
    const int N = 1 + Below(3);
    for (int I = 0; I < N; ++I) Statement(C, Indent + 1);
    Out << Pad(Indent) << "finally\n";
    const bool Saved = C.InFinally, SavedAfterRaise = C.FinallyAfterRaise;
    C.InFinally = true;
    // fpc 3.2.2 keeps an exception that one raised in a finally block
    // replaced: a finally block that later runs while another exception
    // passes raises the replaced one again. So a finally block that may run
    // while an exception passes raises none (one that runs for an exit,
    // break or continue still may).
    if (Raises != RaisesBefore) C.FinallyAfterRaise = true;
    const int M = 1 + Below(2);
    for (int I = 0; I < M; ++I) Statement(C, Indent + 1);
    C.InFinally = Saved;
    C.FinallyAfterRaise = SavedAfterRaise;
    C.InHandler = SavedHandler;
    --C.Depth;
    Out << Pad(Indent) << "end;\n";
  }

  void Raise(TCtx& C, const std::string& In) {
    ++Raises;
    if (C.InHandler && Chance(30)) {
      Out << In << "if " << Cond(C, 1) << " then raise;\n";
      return;
    }
    Out << In << "if " << Cond(C, 1) << " then raise Exception.Create('e' + IntToStr(" << Expr(C, 1).Text
        << "));\n";
  }

  // A procedure call: var arguments are distinct variables the procedure
  // cannot reach otherwise.
  bool Call(TCtx& C, const std::string& In) {
    if (!SProcs.empty() && (C.Scope == TScope::Pure || Procs.empty() || Chance(40)))
      return SCall(C, In);
    if (C.Scope == TScope::Pure || Procs.empty()) return false;
    const TProc& P = Procs[size_t(Below(int(Procs.size())))];
    if (P.Kind == 2) {
      Out << In << P.Name << "(" << StrTarget(C) << ", " << Reduced(Expr(C, 2)) << ");\n";
      return true;
    }
    std::string Base1;
    const std::string X = IntTarget(C, Base1, "");
    if (P.Kind == 0) {
      Out << In << P.Name << "(" << X << ", " << Reduced(Expr(C, 2)) << ");\n";
    } else {
      std::string Base2;
      const std::string Y = IntTarget(C, Base2, Base1);
      Out << In << P.Name << "(" << X << ", " << Y << ");\n";
    }
    return true;
  }

  // An S procedure's call, its var arguments distinct variables.
  bool SCall(TCtx& C, const std::string& In) {
    const TQFunc& S = SProcs[size_t(Below(int(SProcs.size())))];
    std::vector<std::string> Bases;
    std::string Args;
    for (size_t A = 0; A < S.ParamBool.size(); ++A) {
      std::string Arg;
      if (!S.ParamVar[A]) Arg = S.ParamBool[A] ? Cond(C, 1) : Reduced(Expr(C, 1));
      else if (S.ParamBool[A]) Arg = C.Scope == TScope::Run && Chance(40) ? "gb" : "lb";
      else
        for (std::string Base;;) {
          Arg = IntTarget(C, Base, "");
          if (std::find(Bases.begin(), Bases.end(), Base) != Bases.end()) continue;
          Bases.push_back(Base);
          break;
        }
      Args += (A ? ", " : "") + Arg;
    }
    Out << In << S.Name << "(" << Args << ");\n";
    return true;
  }

  void Assign(TCtx& C, const std::string& In) {
    switch (Below(5)) {
      case 0:
      case 1: {
        std::string Base;
        const std::string T = IntTarget(C, Base, "");
        Out << In << T << " := " << Reduced(Expr(C, 3)) << ";\n";
        return;
      }
      case 2:
        Out << In << StrTarget(C) << " := Copy(" << StrExpr(C, 2) << ", 1, 12);\n";
        return;
      case 3: {
        const std::string S = StrRead(C);
        const int K = 1 + Below(4);
        Out << In << "if Length(" << S << ") >= " << K << " then " << StrTarget(C) << " := Copy("
            << StrRead(C) << " + " << S << "[" << K << "], 1, 12);\n";
        return;
      }
      default:
        Out << In << (C.Scope == TScope::Run && Chance(50) ? "gb" : "lb") << " := " << Cond(C, 2) << ";\n";
    }
  }

  std::string Reduced(const TExprText& E) {
    return E.Bound > VarBound ? "(" + E.Text + ") mod 10007" : E.Text;
  }

  // An integer variable the context may write; Not: a base to avoid.
  std::string IntTarget(TCtx& C, std::string& Base, const std::string& Not) {
    for (;;) {
      std::string T;
      switch (Below(6)) {
        case 0:
          Base = "l" + Str(1 + Below(2));
          T = Base;
          break;
        case 1:
          Base = "la";
          T = "la[" + Index(C, 0, 4) + "]";
          break;
        case 2:
          if (C.Params.empty()) continue;
          Base = C.Params[size_t(Below(int(C.Params.size())))];
          T = Base;
          break;
        case 3:
          if (C.Scope != TScope::Run) continue;
          Base = "g" + Str(1 + Below(3));
          T = Base;
          break;
        case 4:
          if (C.Scope != TScope::Run) continue;
          Base = Chance(50) ? "ga" : "gm";
          T = Base == "ga" ? "ga[" + Index(C, 1, 5) + "]" : "gm[" + Index(C, 1, 2) + ", " + Index(C, 1, 3) + "]";
          break;
        default:
          if (C.Scope != TScope::Run) continue;
          Base = Chance(50) ? "gr.A" : "gr.B";
          T = Base;
      }
      if (Base != Not) return T;
    }
  }

  std::string StrTarget(TCtx& C) {
    if (!C.StrParams.empty() && Chance(50)) return C.StrParams[0];
    if (C.Scope == TScope::Run && Chance(60)) return Chance(50) ? "gs1" : "gs2";
    return "ls";
  }

  std::string StrRead(TCtx& C) {
    if (!C.StrParams.empty() && Chance(40)) return C.StrParams[0];
    if (C.Scope != TScope::VarProc && Chance(60)) return Chance(50) ? "gs1" : "gs2";
    return "ls";
  }

  // An index within Low..High, whatever the expression's value.
  std::string Index(TCtx& C, int Low, int High) {
    const int N = High - Low + 1;
    if (Chance(40)) return Str(Low + Below(N));
    return "((" + Expr(C, 1).Text + ") mod " + Str(N) + " + " + Str(N) + ") mod " + Str(N) +
           (Low ? " + " + Str(Low) : "");
  }

  // -------------------------------------------------------------------------
  // Expressions
  // -------------------------------------------------------------------------
  TExprText Leaf(TCtx& C) {
    // Indexes and arguments hold expressions of their own: two levels deep,
    // only plain names and literals.
    struct TNest {
      int& N;
      ~TNest() { --N; }
    } Nest{++LeafNest};
    for (;;) {
      switch (Below(LeafNest > 2 ? 4 : 10)) {
        case 0: {
          const int V = Below(100);
          return {Str(V), 100, true, false, V};
        }
        case 1: return {"l" + Str(1 + Below(2)), VarBound};
        case 2:
          if (C.Counters.empty()) continue;
          return {C.Counters[size_t(Below(int(C.Counters.size())))], 10};
        case 3:
          if (C.Params.empty()) continue;
          return {C.Params[size_t(Below(int(C.Params.size())))], VarBound};
        case 4:
          // Routines with var parameters read no globals (they could be among their arguments).
          if (C.Scope == TScope::VarProc) continue;
          switch (Below(4)) {
            case 0: return {"g" + Str(1 + Below(3)), VarBound};
            case 1: return {"ga[" + Index(C, 1, 5) + "]", VarBound};
            case 2: return {"gm[" + Index(C, 1, 2) + ", " + Index(C, 1, 3) + "]", VarBound};
            default: return {Chance(50) ? "gr.A" : "gr.B", VarBound};
          }
        case 5: return {"la[" + Index(C, 0, 4) + "]", VarBound};
        case 6: return {"Length(" + StrRead(C) + ")", 100};
        case 7: return {"Pos('" + std::string(1, char('a' + Below(4))) + "', " + StrRead(C) + ")", 100};
        case 8:
          // Fewer where calls multiply.
          if (!Chance(C.Scope == TScope::Run ? 40 : 15)) continue;
          if (std::optional<std::string> Q = QCallFrom(C, false)) return {*Q, VarBound};
          continue;
        default: {
          // A function may read globals that a var parameter stands for;
          // functions call others only in their last line, so that the
          // calls do not multiply.
          if (Funcs.empty() || C.Scope == TScope::VarProc || (C.Scope == TScope::Pure && !C.Calls))
            continue;
          const TFunc& F = Funcs[size_t(Below(int(Funcs.size())))];
          return {F.Name + "(" + Reduced(Expr(C, 1)) + ", " + Reduced(Expr(C, 1)) + ")", VarBound};
        }
      }
    }
  }

  TExprText Expr(TCtx& C, int Depth) {
    if (Depth <= 0 || Chance(30)) return Leaf(C);
    TExprText L = Expr(C, Depth - 1);
    for (int Try = 0; Try < 8; ++Try) {
      TExprText Rt = Expr(C, Depth - 1);
      int64_t B = 0, V = 0;
      std::string T;
      bool Const = L.Const && Rt.Const;
      switch (Below(11)) {
        case 0: T = L.Text + " + " + Rt.Text; B = L.Bound + Rt.Bound; V = L.Value + Rt.Value; break;
        case 1: T = L.Text + " - " + Rt.Text; B = L.Bound + Rt.Bound; V = L.Value - Rt.Value; break;
        case 2:
          if (L.Zero() || Rt.Zero()) continue;
          T = L.Text + " * " + Rt.Text;
          B = L.Bound * Rt.Bound;
          V = L.Value * Rt.Value;
          break;
        case 3: {
          // Never zero: 2 .. 14 or a positive literal. Free Pascal drops
          // the left side of 'mod 1', calls and all, so a call that may
          // raise would not: no 'mod 1'.
          const bool Mod = Chance(50), Literal = Chance(50);
          const int64_t D = Literal ? (Mod ? 2 + Below(8) : 1 + Below(9)) : Rt.Value % 7 + 8;
          T = L.Text + (Mod ? " mod " : " div ") + (Literal ? Str(D) : "((" + Rt.Text + ") mod 7 + 8)");
          B = L.Bound;
          if (Literal) Const = L.Const;
          V = Const ? (Mod ? L.Value % D : L.Value / D) : 0;
          break;
        }
        case 4:
        case 5:
        case 6: {
          static const char* Ops[] = {" and ", " or ", " xor "};
          const int Op = Below(3);
          T = L.Text + Ops[Op] + Rt.Text;
          int64_t P = 1;
          while (P <= std::max(L.Bound, Rt.Bound)) P *= 2;
          B = P;
          V = Op == 0 ? L.Value & Rt.Value : Op == 1 ? L.Value | Rt.Value : L.Value ^ Rt.Value;
          break;
        }
        case 7: {
          const int K = Below(7);
          T = "(" + L.Text + " and 255) shl " + Str(K);
          B = 255 << 6;
          Const = L.Const;
          V = (L.Value & 255) << K;
          break;
        }
        case 8: {
          const int K = Below(5);
          T = "(" + L.Text + " and 1023) shr " + Str(K);
          B = 1023;
          Const = L.Const;
          V = (L.Value & 1023) >> K;
          break;
        }
        case 9:
          T = "-(" + L.Text + ")";
          B = L.Bound;
          Const = L.Const;
          V = -L.Value;
          break;
        default:
          T = "abs(" + L.Text + ")";
          B = L.Bound;
          Const = L.Const;
          V = L.Value < 0 ? -L.Value : L.Value;
          break;
      }
      if (B <= MaxBound) return {"(" + T + ")", B, Const, false, Const ? V : 0};
    }
    return L;
  }

  std::string Cond(TCtx& C, int Depth) {
    if (Depth <= 0 || Chance(40)) {
      switch (Below(5)) {
        case 0: return "lb";
        case 1:
          if (C.Scope != TScope::VarProc) return "gb";
          [[fallthrough]];
        case 2:
          if (Chance(C.Scope == TScope::Run ? 40 : 15))
            if (std::optional<std::string> Q = QCallFrom(C, true)) return *Q;
          return "(" + StrRead(C) + " = " + StrRead(C) + ")";
        default: {
          static const char* Ops[] = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
          return "(" + Expr(C, 2).Text + Ops[Below(6)] + Expr(C, 2).Text + ")";
        }
      }
    }
    const int Op = Below(4);
    if (Op == 0) return "(not " + Cond(C, Depth - 1) + ")";
    if (Op == 3) return "(" + Cond(C, Depth - 1) + " xor " + Cond(C, Depth - 1) + ")";
    ++C.ShortCircuit;
    const std::string L = Cond(C, Depth - 1);
    const std::string S = "(" + L + (Op == 1 ? " and " : " or ") + Cond(C, Depth - 1) + ")";
    --C.ShortCircuit;
    return S;
  }

  std::string StrExpr(TCtx& C, int Depth) {
    if (Depth <= 0 || Chance(30)) {
      switch (Below(3)) {
        case 0: {
          std::string S;
          for (int I = Below(4); I > 0; --I) S += char('a' + Below(5));
          return "'" + S + "'";
        }
        case 1: return "IntToStr(" + Expr(C, 1).Text + ")";
        default: return StrRead(C);
      }
    }
    if (Chance(60)) return "(" + StrExpr(C, Depth - 1) + " + " + StrExpr(C, Depth - 1) + ")";
    return "Copy(" + StrExpr(C, Depth - 1) + ", " + Str(1 + Below(4)) + ", " + Str(Below(6)) + ")";
  }
};

// ---------------------------------------------------------------------------
// Running both sides
// ---------------------------------------------------------------------------
std::string ScriptOf(const std::string& Decls) { return "unit D;\n" + Decls + "end.\n"; }

// The declarations as Free Pascal is given them: with the lines only it
// needs (forward declarations) taken out of their comments.
std::string FpcOf(const std::string& Decls) {
  std::string S;
  std::istringstream In(Decls);
  const std::string Mark = FpcOnly;
  for (std::string Line; std::getline(In, Line);)
    S += (Line.compare(0, Mark.size(), Mark) ? Line : Line.substr(Mark.size())) + "\n";
  return S;
}

// Runs a shell command, giving its output and exit status.
int Shell(const std::string& Command, std::string& Output) {
  Output.clear();
  FILE* F = popen((Command + " 2>&1").c_str(), "r");
  if (!F) return -1;
  char Buf[4096];
  size_t N;
  while ((N = fread(Buf, 1, sizeof Buf, F)) > 0) Output.append(Buf, N);
  const int Status = pclose(F);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

bool HaveFpc() {
  std::string Out;
  return Shell("command -v fpc", Out) == 0;
}

// Compiles the programs into one Free Pascal program (each a procedure of
// its own, its declarations nested inside) and gives each one's output line.
// Range and overflow checks are on: a program that was not well defined
// stops with a run-time error instead of printing a plausible value. The
// optimizer is off: fpc 3.2.2 -O1 makes 4 of (1 and (18 and n)) shl 1 for
// n = 2.
std::vector<std::string> RunFpc(const std::vector<std::string>& Decls, const std::string& Dir,
                                std::string& Failure) {
  std::ostringstream Src;
  Src << "{$mode delphi}\nprogram diff;\nuses SysUtils;\n";
  for (size_t I = 0; I < Decls.size(); ++I)
    Src << "procedure Prog" << I << ";\n"
        << FpcOf(Decls[I]) << "begin\n  writeln('" << I << " ', main);\nend;\n";
  Src << "begin\n";
  for (size_t I = 0; I < Decls.size(); ++I)
    Src << "  try Prog" << I << "; except on E: Exception do writeln('" << I << " fpc: ', E.Message); end;\n";
  Src << "end.\n";
  {
    std::ofstream(Dir + "/diff.pas") << Src.str();
  }
  std::string Out;
  if (Shell("cd '" + Dir + "' && fpc -v0 -Cr -Co -Ci -O- diff.pas", Out) != 0) {
    Failure = "fpc could not compile the batch:\n" + Out;
    return {};
  }
  if (Shell("cd '" + Dir + "' && timeout 120 ./diff", Out) != 0) {
    Failure = "the compiled batch failed:\n" + Out.substr(Out.size() > 2000 ? Out.size() - 2000 : 0);
  }
  std::vector<std::string> Lines(Decls.size());
  std::istringstream In(Out);
  std::string Line;
  while (std::getline(In, Line)) {
    const size_t Space = Line.find(' ');
    if (Space == std::string::npos) continue;
    const size_t K = size_t(std::strtoul(Line.c_str(), nullptr, 10));
    if (K < Lines.size() && Lines[K].empty()) Lines[K] = Line.substr(Space + 1);
  }
  return Lines;
}

struct TStats {
  int Programs = 0;
  int Mismatches = 0;
};

// Runs the programs of the given seeds on both sides; every disagreement is
// a test failure, with its program kept under Findings.
void RunSeeds(const std::vector<uint32_t>& Seeds, const std::string& Dir,
              const std::string& Findings, TStats& Stats) {
  std::vector<std::string> Decls;
  for (uint32_t S : Seeds) Decls.push_back(TGenerator(S).Program());
  // Free Pascal compiles and runs the batch while the interpreter runs it.
  std::string Failure;
  std::future<std::vector<std::string>> Fpc =
      std::async(std::launch::async, [&] { return RunFpc(Decls, Dir, Failure); });
  std::vector<std::string> Compiled(Seeds.size()), Read(Seeds.size());
  {
    TKxInterpreterProgram P(nullptr);
    TTokenRead T;
    for (size_t I = 0; I < Seeds.size(); ++I) {
      Compiled[I] = OutcomeOf(P, ScriptOf(Decls[I]));
      Read[I] = OutcomeOf(T, ScriptOf(Decls[I]));
    }
  }
  const std::vector<std::string> Want = Fpc.get();
  ASSERT_TRUE(Failure.empty()) << Failure;
  for (size_t I = 0; I < Seeds.size(); ++I) {
    const std::string Script = ScriptOf(Decls[I]);
    const std::string &A = Compiled[I], &B = Read[I];
    ++Stats.Programs;
    if (A == Want[I] && B == Want[I]) continue;
    ++Stats.Mismatches;
    std::filesystem::create_directories(Findings);
    const std::string File = Findings + "/seed-" + std::to_string(Seeds[I]) + ".pas";
    std::ofstream(File) << "// fpc: " << Want[I] << "\n// compiled bodies: " << A
                        << "\n// bodies read token by token: " << B << "\n"
                        << Script;
    ADD_FAILURE() << "seed " << Seeds[I] << " (kept in " << File << ")\n  fpc:       " << Want[I]
                  << "\n  compiled:  " << A << "\n  token-read: " << B;
  }
}

std::string TempDir() {
  std::string T = (std::filesystem::temp_directory_path() / "kx-differential-XXXXXX").string();
  return mkdtemp(T.data()) ? T : std::string();
}

}  // namespace

TEST(Differential, ProgramsAgreeWithFreePascal) {
  RegisterTestBindings();
  if (!HaveFpc()) {
    if (std::getenv("CI"))
      FAIL() << "fpc is not installed (Debian package fp-compiler; `make deps` installs it)";
    std::fprintf(stderr,
                 "\n*** Differential test SKIPPED: fpc is not installed.\n"
                 "*** Install the Debian package fp-compiler (`make deps`) to run it.\n\n");
    GTEST_SKIP() << "fpc is not installed";
  }
  const std::string Dir = TempDir();
  ASSERT_FALSE(Dir.empty());
  const char* FindingsEnv = std::getenv("KX_DIFF_FINDINGS");
  const std::string Findings = FindingsEnv ? FindingsEnv : "differential-findings";
  TStats Stats;

  std::vector<uint32_t> Fixed;
  for (uint32_t S = 1; S <= 80; ++S) Fixed.push_back(S);
  RunSeeds(Fixed, Dir, Findings, Stats);

  // Fresh seeds for as long as asked.
  if (const char* Seconds = std::getenv("KX_DIFF_SECONDS")) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atol(Seconds));
    const char* First = std::getenv("KX_DIFF_SEED");
    uint32_t Seed = First ? uint32_t(std::strtoul(First, nullptr, 10))
                          : uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
    std::fprintf(stderr, "differential: fresh seeds from %u for %s s\n", Seed, Seconds);
    while (std::chrono::steady_clock::now() < Until && !HasFatalFailure()) {
      std::vector<uint32_t> Batch;
      for (int I = 0; I < 100; ++I) Batch.push_back(Seed++);
      RunSeeds(Batch, Dir, Findings, Stats);
      std::fprintf(stderr, "differential: %d programs, %d mismatches\n", Stats.Programs,
                   Stats.Mismatches);
    }
  }
  if (HasFailure() || std::getenv("KX_DIFF_KEEP"))
    std::fprintf(stderr, "differential: the last batch is kept in %s\n", Dir.c_str());
  else std::filesystem::remove_all(Dir);
  std::fprintf(stderr, "differential: %d programs run, %d mismatches\n", Stats.Programs,
               Stats.Mismatches);
}
