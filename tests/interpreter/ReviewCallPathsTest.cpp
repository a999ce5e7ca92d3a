// Conditions that are one call of a script routine, run again and again:
// routines that raise, fail, exit, recurse past the deepest nesting, leave
// nothing or change var parameters; unit-level names such a routine reads
// that the host makes a constant, takes away or gives to a host routine
// between two calls; routines of a used unit reading their own unit's
// names; and adapters answering records' fields their own way, set in the
// middle of a run by host code outside a name read (a statement hook, a
// store of a host name, a host routine, an object's getter or setter).
// Everything as the token reader gives it: value, error and place,
// LastError, hook traces and the adapter's log.
#include <memory>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"
#include "UnitCallsTrace.h"

namespace kxtest {
namespace {

String ReviewCallPathsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                          std::vector<String>& Lines) {
  return ListenedOutcomeAndLastError(P, Source, Listen, Lines);
}

const char* const ReviewCallPathsDecls = R"(unit A;
var Calls: Integer;
function Below(j, n: Integer): Boolean;
begin
  Calls := Calls + 1;
  if j = 7 then raise Exception.Create('seven');
  if j = 9 then j := 10 div (j - 9);
  Result := j < n;
end;
function Small(j: Integer): Boolean;
begin
  Result := j < 3;
  if j = 2 then Exit;
  Result := not Result;
end;
function Down(n: Integer): Boolean;
begin
  if n = 0 then Result := True
  else if Down(n - 1) then Result := n mod 2 = 0
  else Result := False;
end;
function Step(var j: Integer): Boolean;
begin
  j := j + 1;
  Result := j < 5;
end;
function Less(const s, t: String): Boolean;
begin
  Result := s < t;
end;
function More: Boolean;
begin
  Calls := Calls + 1;
  Result := Calls < 4;
end;
function Deep(n: Integer): Boolean;
begin
  if n = 0 then Result := True
  else if Deep(n - 1) then Result := True
  else Result := False;
end;
procedure Nothing(n: Integer);
begin
  Calls := n;
end;
)";

// Reads of a record's ordinal field give 100 more than is stored, stores
// keep twice the value; every field asked is written into the log.
class TReviewCallPathsOwnWay : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  std::vector<String>* Log = nullptr;
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    if (!TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args)) return false;
    if (Args.Obj && Args.ObjTyp == varRecord()) {
      if (Log) Log->push_back("get " + Identifier + "=" + VarToStr(Value));
      if (VarIsOrdinal(Value)) Value = Value.AsInteger() + 100;
    }
    return true;
  }
  bool SetValue(TKxInterpreterExpression* E, const String& Identifier, const Variant& Value,
                TKxInterpreterArgs& Args) override {
    if (!(Args.Obj && Args.ObjTyp == varRecord())) return TKxInterpreterAdapter::SetValue(E, Identifier, Value, Args);
    if (Log) Log->push_back("set " + Identifier + "=" + VarToStr(Value));
    return TKxInterpreterAdapter::SetValue(E, Identifier, VarIsOrdinal(Value) ? Variant(Value.AsInteger() * 2) : Value,
                                           Args);
  }
};

// What sets the adapter answering fields its own way in the middle of a run.
enum TReviewCallPathsSwap { rsHook, rsStore, rsHostRoutine };

// The program whose adapter RCPSwap() replaces, and the log it writes to.
struct TReviewCallPathsState {
  TKxInterpreterProgram* P = nullptr;
  std::vector<String>* Log = nullptr;
  std::unique_ptr<TKxInterpreterAdapter> Before;
  void Swap() {
    if (Before) return;
    auto* A = new TReviewCallPathsOwnWay(P);
    A->Log = Log;
    Before.reset(P->GetAdapter());
    P->SetAdapter(A);
    Log->push_back("swap");
  }
};
TReviewCallPathsState ReviewCallPathsNow;

void ReviewCallPathsHostSwap(Variant& V, TKxInterpreterArgs&) {
  ReviewCallPathsNow.Swap();
  V = 0;
}
// An object whose getter Swapping and setter Swapped swap the adapter.
class TReviewCallPathsProbe : public TObject {
  VCL_DECLARE_CLASS(TReviewCallPathsProbe, TObject)
};
VCL_CLASS(TReviewCallPathsProbe, TObject)

void ReviewCallPathsNewProbe(Variant& V, TKxInterpreterArgs&) { V = O2V(new TReviewCallPathsProbe); }
void ReviewCallPathsGetSwap(Variant& V, TKxInterpreterArgs&) {
  ReviewCallPathsNow.Swap();
  V = 0;
}
void ReviewCallPathsSetSwap(const Variant&, TKxInterpreterArgs&) { ReviewCallPathsNow.Swap(); }

// From now on the name G means a constant; or the unit variable G is gone.
void ReviewCallPathsShadowG(Variant& V, TKxInterpreterArgs&) {
  unitcalls::Running->GetAdapter()->AddConst("Test", "G", 1000);
  V = 0;
}
void ReviewCallPathsDropG(Variant& V, TKxInterpreterArgs&) {
  unitcalls::Running->GetAdapter()->SrcVars()->DeleteVar("", "G");
  V = 0;
}

// From now on the name Under also names a host routine of the program's
// adapter, which gives False.
void ReviewCallPathsHostUnder(Variant& V, TKxInterpreterArgs&) { V = false; }
void ReviewCallPathsAddUnder(Variant& V, TKxInterpreterArgs&) {
  unitcalls::Running->GetAdapter()->AddFunction("Test", "Under", ReviewCallPathsHostUnder, 1, {varInteger},
                                                varBoolean);
  V = 0;
}

void ReviewCallPathsHostNote(Variant& V, TKxInterpreterArgs& Args) {
  ReviewCallPathsNow.Log->push_back("note " + VarToStr(Args.Values[0]));
  V = Args.Values[0];
}

// Source run in P with the swap made by How: at the hook's HookAt-th
// statement (the hook traces every statement), at the first store into the
// host name SwapTo, or by the host routine RCPSwap. The library's adapter
// is set back afterwards. The outcome; the log and the trace in Log.
String ReviewCallPathsSwapped(TKxInterpreterProgram& P, const String& Source, TReviewCallPathsSwap How,
                              int HookAt, std::vector<String>& Log) {
  ReviewCallPathsNow.P = &P;
  ReviewCallPathsNow.Log = &Log;
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  int Statements = 0;
  if (How == rsHook)
    P.SetOnStatement(TNotifyEvent([&](TObject*) {
      Log.push_back("stmt@" + IntToStr(E.PosBeg()));
      if (++Statements == HookAt) ReviewCallPathsNow.Swap();
    }));
  if (How == rsStore)
    P.SetOnSetValue(TKxInterpreterSetValue(
        [&](TObject*, const String& Name, const Variant&, TKxInterpreterArgs&, bool& Done) {
          if (!Cmp(Name, "SwapTo")) return;
          ReviewCallPathsNow.Swap();
          Done = true;
        }));
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  P.SetOnStatement(TNotifyEvent());
  P.SetOnSetValue(TKxInterpreterSetValue());
  if (ReviewCallPathsNow.Before) {
    std::unique_ptr<TKxInterpreterAdapter> Set(P.GetAdapter());
    P.SetAdapter(ReviewCallPathsNow.Before.release());
  }
  ReviewCallPathsNow = TReviewCallPathsState{};
  return Out;
}

struct TReviewCallPathsSwapCase {
  const char* Name;
  TReviewCallPathsSwap How;
  int HookAt;
  const char* Body;  // main's statements: Q is a local TPair, W an array of them, i and k Integers, p an object
};

// Once the adapter is swapped the unit's own routines and variables are no
// longer found (they stand in the adapter swapped out): the cases call them
// only up to the swap, and note what they see through RCPNote.
const char* const ReviewCallPathsSwapDecls = R"(unit A;
type TPair = record A, B: Integer; end;
procedure SetIt(n: Integer);
begin
  if n = 2 then SwapTo := n;
end;
function Cond(n: Integer): Boolean;
begin
  if n = 2 then RCPSwap();
  Result := n < 4;
end;
)";

const TReviewCallPathsSwapCase ReviewCallPathsSwapCases[] = {
    {"a statement hook swapping in a loop reading a field", rsHook, 5,
     "Q.A := 1; Q.B := 2; k := 0;\n  for i := 1 to 4 do k := k + Q.A;\n  Q.B := Q.B + k;\n"
     "  Result := IntToStr(k) + ' ' + IntToStr(Q.B);"},
    {"a statement hook swapping before a field store", rsHook, 3,
     "Q.A := 1; k := 5;\n  Q.A := k;\n  Q.B := Q.A + 1;\n  Result := IntToStr(Q.A) + ' ' + IntToStr(Q.B);"},
    {"a store of a host name, then fields", rsStore, 0,
     "Q.A := 1; k := Q.A;\n  SwapTo := 1;\n  k := k + Q.A;\n  Q.B := k;\n"
     "  Result := IntToStr(k) + ' ' + IntToStr(Q.B);"},
    {"a store of a host name in a routine called again and again", rsStore, 0,
     "Q.A := 1; k := 0;\n  for i := 1 to 3 do begin\n    SetIt(i);\n    k := k + Q.A;\n    RCPNote(k);\n  end;"
     "\n  Result := IntToStr(k);"},
    {"a host routine swapping in the routine of a loop's condition", rsHostRoutine, 0,
     "Q.A := 1; k := 0; i := 0;\n  while Cond(i) do begin\n    k := k + Q.A;\n    RCPNote(k);\n    i := i + 1;\n  end;"
     "\n  Result := IntToStr(k);"},
    {"a host routine swapping in the routine of an if condition", rsHostRoutine, 0,
     "Q.A := 1; k := 0;\n  for i := 0 to 3 do begin\n    if Cond(i) then k := k + Q.A;\n    RCPNote(k);\n  end;"
     "\n  Result := IntToStr(k);"},
    {"a field stored by the statement whose right side swapped", rsHostRoutine, 0,
     "Q.A := 1;\n  Q.B := RCPSwap() + Q.A;\n  Result := IntToStr(Q.B);"},
    {"fields given to the built-ins after a swap", rsHostRoutine, 0,
     "Q.A := 1;\n  k := RCPSwap();\n  Inc(Q.A);\n  Inc(Q.A, 2);\n  Result := IntToStr(Q.A);"},
    {"a for loop whose bounds swap and read a field", rsHostRoutine, 0,
     "Q.A := 1; k := 0;\n  for i := RCPSwap() to Q.A - 99 do k := k + Q.A;\n  Result := IntToStr(k);"},
    {"an if and a case whose condition swapped", rsHostRoutine, 0,
     "Q.A := 1;\n  if RCPSwap() = 0 then Q.A := Q.A + 1;\n  case Q.A of 1..200: Q.B := Q.A; end;\n"
     "  Result := IntToStr(Q.A) + ' ' + IntToStr(Q.B);"},
    {"fields of array elements after a swap", rsHostRoutine, 0,
     "W[1].A := 3; i := 1;\n  k := RCPSwap();\n  W[i].A := W[i].A + 1;\n  W[i].B := W[1].A;\n"
     "  Result := IntToStr(W[i].A) + ' ' + IntToStr(W[1].B);"},
    {"an object's getter swapping in the middle of an expression", rsHostRoutine, 0,
     "p := RCPProbe(); Q.A := 1;\n  k := Q.A + p.Swapping + Q.A;\n  Q.B := k;\n  p.Free;\n"
     "  Result := IntToStr(k) + ' ' + IntToStr(Q.B);"},
    {"an object's getter swapping in a condition", rsHostRoutine, 0,
     "p := RCPProbe(); Q.A := 1;\n  while p.Swapping + Q.A < 50 do Q.A := Q.A + 1;\n  p.Free;\n"
     "  Result := IntToStr(Q.A);"},
    {"an object's setter swapping", rsHostRoutine, 0,
     "p := RCPProbe(); Q.A := 1;\n  p.Swapped := 1;\n  k := Q.A;\n  Q.B := k;\n  p.Free;\n"
     "  Result := IntToStr(k) + ' ' + IntToStr(Q.B);"},
    {"a statement read by tokens swapping, then fields", rsHostRoutine, 0,
     "Q.A := 1;\n  k := Integer(RCPSwap()) + 1;\n  k := k + Q.A;\n  Q.B := k;\n  Result := IntToStr(k) + ' ' + IntToStr(Q.B);"},
    {"fields under unary operators beside the swapping routine", rsHostRoutine, 0,
     "Q.A := 1; Q.B := 0;\n  k := RCPSwap() + -Q.A + (Q.A * 2);\n  if not (Q.B = 0) then k := k + 1000;\n"
     "  Result := IntToStr(k);"},
    {"a field in the same expression as the swapping routine", rsHostRoutine, 0,
     "Q.A := 1;\n  k := Q.A + RCPSwap() + Q.A;\n  Result := IntToStr(k);"},
};

String ReviewCallPathsSwapSource(const char* Body) {
  return String(ReviewCallPathsSwapDecls) + "function main: String;\nvar Q: TPair; W: array[0..2] of TPair; i, k: Integer; p: TObject;\nbegin\n  " + Body +
         "\nend;\nend.";
}

}  // namespace

class ReviewCallPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static bool Done = [] {
      TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
      A->AddFunction("Test", "RCPSwap", ReviewCallPathsHostSwap, 0, {}, varInteger);
      A->AddFunction("Test", "RCPNote", ReviewCallPathsHostNote, 1, {varVariant}, varVariant);
      A->AddFunction("Test", "RCPShadowG", ReviewCallPathsShadowG, 0, {}, varInteger);
      A->AddFunction("Test", "RCPDropG", ReviewCallPathsDropG, 0, {}, varInteger);
      A->AddFunction("Test", "RCPAddUnder", ReviewCallPathsAddUnder, 0, {}, varInteger);
      A->AddFunction("Test", "RCPTrace", unitcalls::HostNote, 1, {varVariant}, varVariant);
      A->AddClass("Test", TReviewCallPathsProbe::StaticClass(), "TReviewCallPathsProbe");
      A->AddFunction("Test", "RCPProbe", ReviewCallPathsNewProbe, 0, {}, 0);
      A->AddGet(TReviewCallPathsProbe::StaticClass(), "Swapping", ReviewCallPathsGetSwap, 0, {}, varInteger);
      A->AddSet(TReviewCallPathsProbe::StaticClass(), "Swapped", ReviewCallPathsSetSwap, 0, {});
      return true;
    }();
    (void)Done;
  }
};

// A condition that is one call of a routine of the unit, with at most
// three arguments free of calls, made again and again in loops and ifs.
TEST_F(ReviewCallPaths, LoneCallsInConditionsAgreeWithTheTokenReader) {
  ExpectUnitCasesAgree(
      ReviewCallPathsDecls,
      {
          {"a routine raising in a while condition", R"(
function main: Integer;
var j: Integer;
begin
  j := 0; Calls := 0;
  while Below(j, 20) do j := j + 1;
  Result := j;
end;)", "Exception: seven", false},
          {"the raise caught around the loop", R"(
function main: Integer;
var j: Integer;
begin
  j := 0; Calls := 0;
  try
    while Below(j, 20) do j := j + 1;
  except
    on E: Exception do Result := j * 100 + Calls;
  end;
end;)", "= 708", false},
          {"an interpreter error in the routine of a repeat condition", R"(
function main: Integer;
var j: Integer;
begin
  j := 8; Calls := 0;
  repeat j := j + 1 until not Below(j, 20);
  Result := j;
end;)", "EDivByZero", false},
          {"an if condition calling a routine that exits", R"(
function main: String;
var j: Integer;
begin
  Result := '';
  for j := 0 to 4 do
    if Small(j) then Result := Result + 'y' else Result := Result + 'n';
end;)", "= nnyyy", true},
          {"a routine recursing through its own condition", R"(
function main: Integer;
var j: Integer;
begin
  Result := 0;
  for j := 0 to 9 do
    if Down(j) then Result := Result + 1;
end;)", "= 1", true},
          {"a var parameter stepped by the condition", R"(
function main: Integer;
var j: Integer;
begin
  j := 0; Result := 0;
  while Step(j) do Result := Result + j;
  Result := Result * 10 + j;
end;)", "= 105", true},
          {"recursion through conditions past the deepest nesting", R"(
function main: Integer;
begin
  Result := 0;
  if Deep(100000) then Result := 1;
end;)", "error", false},
          {"strings as arguments", R"(
function main: String;
var s: String;
begin
  s := 'a';
  while Less(s, 'aaaa') do s := s + 'a';
  Result := s;
end;)", "= aaaa", true},
          {"no arguments", R"(
function main: Integer;
begin
  Calls := 0; Result := 0;
  while More do Result := Result + 1;
end;)", "= 3", true},
          {"a procedure where a value is wanted", R"(
function main: Integer;
var j: Integer;
begin
  Result := 0;
  for j := 1 to 3 do
    if Nothing(j) then Result := Result + 1;
end;)", "error", false},
          {"a condition's routine failing on its second run only", R"(
function main: Integer;
var j: Integer;
begin
  Calls := 0; Result := 0;
  for j := 5 to 10 do
    if Below(j, 8) then Result := Result + j;
end;)", "Exception: seven", false},
      },
      ReviewCallPathsRun);
}

// A condition's routine reading a unit-level name the host makes a
// constant, or takes away, between two of its calls.
TEST_F(ReviewCallPaths, UnitNamesOfAConditionsRoutineFollowTheHost) {
  const unitcalls::TCase Cases[] = {
      {"a while condition after the name came to mean a constant", R"(
        unit A;
        var G: Integer;
        function Under(n: Integer): Boolean; begin Result := G + n < 1010; RCPTrace(G); end;
        function main: Integer;
        var i: Integer;
        begin
          G := 5; i := 0;
          while Under(i) do begin
            if i = 2 then RCPShadowG();
            i := i + 1;
          end;
          Result := i;
        end;
        end.)",
       "10 ", -1},
      {"an if condition after the variable was taken away", R"(
        unit A;
        var G: Integer;
        function Under(n: Integer): Boolean; begin Result := G + n < 10; end;
        function main: Integer;
        var i: Integer;
        begin
          G := 5; Result := 0;
          for i := 1 to 4 do begin
            if i = 3 then RCPDropG();
            if Under(i) then Result := Result + i;
          end;
        end;
        end.)",
       "error 104", -1},
      {"a while condition's name given to a host routine between two calls", R"(
        unit A;
        var G: Integer;
        function Under(n: Integer): Boolean; begin Result := G + n < 10; RCPTrace(n); end;
        function main: Integer;
        var i: Integer;
        begin
          G := 0; i := 0;
          while Under(i) do begin
            if i = 2 then RCPAddUnder();
            i := i + 1;
          end;
          Result := i;
        end;
        end.)",
       "3 | n0 n1 n2", -1},
      {"a repeat condition storing the variable taken away", R"(
        unit A;
        var G: Integer;
        function Bump(n: Integer): Boolean; begin G := G + n; Result := G > 20; end;
        function main: Integer;
        var i: Integer;
        begin
          G := 0; i := 0;
          repeat
            i := i + 1;
            if i = 3 then RCPDropG();
          until Bump(i);
          Result := i;
        end;
        end.)",
       "error 104", -1},
  };
  for (const unitcalls::TCase& C : Cases) unitcalls::ExpectAgree(C);
}

// Routines of a used unit reading its unit-level names, called again and
// again from the other unit's conditions and statements, beside routines of
// the same names reading the caller's own: each reads its own unit's.
TEST_F(ReviewCallPaths, RoutinesOfAnotherUnitReadTheirOwnUnitsNames) {
  struct TReviewCallPathsUnitsRead : TUnitsProgram {
    using TUnitsProgram::TUnitsProgram;
  };
  const std::initializer_list<std::pair<const String, String>> Units = {
      {"B", "unit B;\nvar G: Integer;\n"
            "function BelowB(j: Integer): Boolean;\nbegin\n  G := G + 1;\n  Result := j < 4;\nend;\n"
            "function Twice(n: Integer): Integer;\nbegin\n  Result := G * 2 + n;\nend;\n"
            "function Loop(n: Integer): Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
            "  for i := 1 to n do if Twice(i) > 3 then Result := Result + Twice(i);\nend;\nend."}};
  const String Main =
      "unit A;\nuses B;\nvar G: Integer;\n"
      "function Twice(n: Integer): Integer;\nbegin\n  Result := G * 3 + n;\nend;\n"
      "function main: String;\nvar j, k: Integer;\nbegin\n  G := 100; j := 0; k := 0;\n"
      "  while BelowB(j) do begin\n    j := j + 1;\n    k := k + Twice(j) + Loop(2) + B.Twice(1);\n"
      "    if Twice(j) > 300 then k := k + 1;\n  end;\n"
      "  Result := IntToStr(j) + ' ' + IntToStr(k) + ' ' + IntToStr(G) + ' ' + IntToStr(B.G);\nend;\nend.";
  TReviewCallPathsUnitsRead Read(Units);
  KxSetTokenReading(Read, true);
  TUnitsProgram Compiled(Units);
  for (int Pass = 1; Pass <= 2; ++Pass) {
    const String Want = OutcomeOf(Read, Main);
    EXPECT_EQ(Want.substr(0, 2), "4 ") << Want;
    EXPECT_EQ(OutcomeOf(Compiled, Main), Want) << "run " << Pass;
  }
}

// The same condition's routine redefined between runs in one program: each
// source's condition calls its own routine.
TEST_F(ReviewCallPaths, ALoneCallFollowsTheRoutineOfEachSource) {
  TKxInterpreterProgram P(nullptr);
  const String Tail = "function main: Integer;\nvar j: Integer;\nbegin\n  j := 0;\n"
                      "  while Go(j) do j := j + 1;\n  Result := j;\nend;\nend.";
  const std::vector<String> Sources = {
      "unit A;\nfunction Go(j: Integer): Boolean;\nbegin\n  Result := j < 3;\nend;\n" + Tail,
      "unit A;\nfunction Go(j: Integer): Boolean;\nbegin\n  Result := j * j < 50;\nend;\n" + Tail,
      "unit A;\nfunction Go(j: Integer; k: Integer = 0): Boolean;\nbegin\n  Result := j < 5;\nend;\n" + Tail,
      "unit A;\nprocedure Go(j: Integer);\nbegin\nend;\n" + Tail,
      "unit A;\nvar Go: Integer;\n" + Tail,
      "unit A;\nfunction Go(j: Integer): Boolean;\nbegin\n  Result := j < 3;\nend;\n" + Tail,
  };
  ExpectSourcesInTurnAgree(P, Sources);
}

// An adapter answering fields its own way, set by host code that runs
// outside a name read, is asked for every field read or stored after it.
TEST_F(ReviewCallPaths, FieldsAreAskedOfAnAdapterAHookStoreOrHostRoutineSets) {
  for (const TReviewCallPathsSwapCase& C : ReviewCallPathsSwapCases) {
    const String Source = ReviewCallPathsSwapSource(C.Body);
    TTokenRead Read;
    TKxInterpreterProgram Run(nullptr);
    for (int Pass = 1; Pass <= 2; ++Pass) {
      std::vector<String> Got, Want;
      const String WantOut = ReviewCallPathsSwapped(Read, Source, C.How, C.HookAt, Want);
      EXPECT_EQ(ReviewCallPathsSwapped(Run, Source, C.How, C.HookAt, Got), WantOut) << C.Name << ", run " << Pass;
      EXPECT_EQ(Got, Want) << C.Name << ", run " << Pass;
      bool Asked = false;
      for (const String& L : Want) Asked |= L.substr(0, 4) == "get " || L.substr(0, 4) == "set ";
      EXPECT_TRUE(Asked) << C.Name << ": no field asked; " << WantOut;
    }
  }
}

}  // namespace kxtest
