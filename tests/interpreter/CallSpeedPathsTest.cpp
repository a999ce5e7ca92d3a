// Routines called the light way from compiled bodies, and what their runs
// take over from the caller's: whether records' fields are asked of an
// adapter answering them its own way (one host code sets in the middle of
// a statement, inside a routine called, or before a routine is called),
// and the unit-level names a routine called again and again binds (a host
// making the name mean a constant, or taking the variable away, between
// two calls). Outcomes, errors with their places, the adapter's log and the
// hook traces are the token reader's.
#include <memory>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"
#include "UnitCallsTrace.h"

namespace kxtest {
namespace {

// Reads of a record's ordinal field give 100 more than is stored, stores
// keep twice the value; every field asked is written into Log.
class TCallSpeedPathsOwnWay : public TKxInterpreterAdapter {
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

// Source run in P, where the host name SwapAdapter (given 0) sets an
// adapter answering fields its own way, logging into Log, the second time
// it is read (the first time a routine reading it runs, its body is
// compiled; the next call is a light one); the library's adapter is set
// back afterwards. The outcome, with the hook trace (Listen) in Lines.
String CallSpeedPathsSwapped(TKxInterpreterProgram& P, const String& Source, bool Listen,
                             std::vector<String>& Log, std::vector<String>& Lines) {
  std::unique_ptr<TKxInterpreterAdapter> Before;
  int Reads = 0;
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  P.SetOnGetValue(TKxInterpreterGetValue([&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (!Cmp(Name, "SwapAdapter")) return;
    if (++Reads == 2) {
      auto* A = new TCallSpeedPathsOwnWay(&P);
      A->Log = &Log;
      Before.reset(P.GetAdapter());
      P.SetAdapter(A);
      Log.push_back("swap");
    }
    V = 0;
    Done = true;
  }));
  if (Listen) P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnStatement(TNotifyEvent());
  if (Before) {
    std::unique_ptr<TKxInterpreterAdapter> Set(P.GetAdapter());
    P.SetAdapter(Before.release());
  }
  return Out;
}

// Whether the adapter's log holds a field asked.
bool CallSpeedPathsAsked(const std::vector<String>& Log) {
  for (const String& L : Log)
    if (L.substr(0, 4) == "get " || L.substr(0, 4) == "set ") return true;
  return false;
}

struct TCallSpeedPathsCase {
  const char* Name;
  const char* Body;  // main's statements: Q is a local TPair, i and k Integers
};

// G is a unit-level TPair; GetG reads its field and Put stores into one,
// CspSwap reads the host name. Once the adapter is swapped, the unit's
// routines and variables are no longer found (they were registered in the
// adapter swapped out): the cases name them only up to the swap.
const char* const CallSpeedPathsDecls =
    "unit A;\n"
    "type TPair = record A, B: Integer; end;\n"
    "var G: TPair;\n"
    "function GetG(n: Integer): Integer;\nbegin\n  Result := G.A + n;\nend;\n"
    "procedure Put(n: Integer);\nbegin\n  G.B := G.B + n;\nend;\n"
    "function CspSwap(n: Integer): Integer;\nbegin\n  Result := n + SwapAdapter;\nend;\n";

const TCallSpeedPathsCase CallSpeedPathsCases[] = {
    {"a field right of the host name in one expression",
     "Q.A := 1;\n  k := 0;\n  for i := 1 to 3 do k := k + SwapAdapter + Q.A;\n  Result := IntToStr(k);"},
    {"a field right of a call whose routine swapped, and after it",
     "Q.A := 1;\n  k := CspSwap(0);\n  k := k + CspSwap(1) + Q.A;\n  k := k + Q.A;\n  Result := IntToStr(k);"},
    {"a field in a condition right of a call whose routine swapped",
     "Q.A := 3;\n  k := CspSwap(0);\n  if CspSwap(k) + Q.A > 100 then k := 1 else k := 2;\n"
     "  Result := IntToStr(k) + ' ' + IntToStr(Q.A);"},
    {"a routine storing a field before the swap, the caller after it",
     "G.B := 1;\n  Q.B := 4;\n  Put(2);\n  k := CspSwap(0);\n  Put(3);\n  k := CspSwap(k) + Q.B;\n  Q.A := k;\n  Q.A := Q.A + 1;\n"
     "  Result := IntToStr(Q.A);"},
};

String CallSpeedPathsSource(const char* Body) {
  return String(CallSpeedPathsDecls) + "function main: String;\nvar Q: TPair; i, k: Integer;\nbegin\n  " + Body +
         "\nend;\nend.";
}

// From now on the name G means a constant.
void CallSpeedPathsShadowG(Variant& V, TKxInterpreterArgs&) {
  unitcalls::Running->GetAdapter()->AddConst("Test", "G", 1000);
  V = 0;
}
// Takes the unit variable G away.
void CallSpeedPathsDropG(Variant& V, TKxInterpreterArgs&) {
  unitcalls::Running->GetAdapter()->SrcVars()->DeleteVar("", "G");
  V = 0;
}

}  // namespace

class CallSpeedPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static bool Done = [] {
      TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
      A->AddFunction("Test", "CSPShadowG", CallSpeedPathsShadowG, 0, {}, varInteger);
      A->AddFunction("Test", "CSPDropG", CallSpeedPathsDropG, 0, {}, varInteger);
      A->AddFunction("Test", "CSPNote", unitcalls::HostNote, 1, {varVariant}, varVariant);
      return true;
    }();
    (void)Done;
  }
};

// An adapter answering fields its own way set by host code is asked for
// every field read or stored after it, wherever that happens: in the same
// expression, in the caller after a routine (called light) that set it,
// in that routine itself. Run after run, with and without a hook.
TEST_F(CallSpeedPaths, FieldsAreAskedOfAnAdapterSetDuringTheRunWhereverItIsSet) {
  for (const TCallSpeedPathsCase& C : CallSpeedPathsCases) {
    const String Source = CallSpeedPathsSource(C.Body);
    for (bool Listen : {false, true}) {
      TTokenRead Read;
      TKxInterpreterProgram Run(nullptr);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> LogA, LogB, LinesA, LinesB;
        const String Want = CallSpeedPathsSwapped(Read, Source, Listen, LogB, LinesB);
        EXPECT_EQ(CallSpeedPathsSwapped(Run, Source, Listen, LogA, LinesA), Want)
            << C.Name << ", hook " << Listen << ", run " << Pass;
        EXPECT_EQ(LogA, LogB) << C.Name << ", hook " << Listen << ", run " << Pass;
        EXPECT_EQ(LinesA, LinesB) << C.Name << ", hook " << Listen << ", run " << Pass;
        EXPECT_EQ(Want.substr(0, 2), "= ") << C.Name << ": " << Want;
        EXPECT_TRUE(CallSpeedPathsAsked(LogB)) << C.Name << ": no field asked";
      }
    }
  }
}

// Under the library's adapter the same routines read and store the fields
// in place: nothing is read token by token once the body ran.
TEST_F(CallSpeedPaths, FieldsOfLightCallsStayCompiledUnderTheLibrarysAdapter) {
  const String Source = CallSpeedPathsSource(
      "G.A := 5;\n  G.B := 0;\n  k := 0;\n  for i := 1 to 4 do begin\n    k := k + GetG(i);\n    Put(i);\n  end;\n"
      "  Result := IntToStr(k) + ' ' + IntToStr(G.B);");
  TTokenRead Read;
  const String Want = OutcomeOf(Read, Source);
  EXPECT_EQ(Want, "30 10");
  TKxInterpreterProgram P(nullptr);
  EXPECT_EQ(OutcomeOf(P, Source), Want);
  const std::uint64_t Before = KxTokenReadStatements();
  EXPECT_EQ(OutcomeOf(P, Source), Want);
  EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << KxTokenReadKinds();
}

// A routine called again and again binds the unit-level names it reads
// as its last call bound them while nothing they rest on moved: a host
// making the name mean a constant, or taking the variable away, between
// two calls is followed from the next call on, reading and storing.
TEST_F(CallSpeedPaths, UnitNamesOfARoutineCalledAgainFollowTheHost) {
  const unitcalls::TCase Cases[] = {
      {"read after the name came to mean a constant", R"(
        unit A;
        var G, K: Integer;
        function AddG(n: Integer): Integer; begin Result := G + n; end;
        function main: Integer;
        var i: Integer;
        begin
          G := 5; K := 0;
          for i := 1 to 4 do begin
            if i = 3 then K := K + CSPShadowG();
            K := K + AddG(i);
          end;
          Result := K;
        end;
        end.)",
       "2020", -1},
      {"read after the variable was taken away", R"(
        unit A;
        var G, K: Integer;
        function AddG(n: Integer): Integer; begin Result := G + n; end;
        function main: Integer;
        var i: Integer;
        begin
          G := 5; K := 0;
          for i := 1 to 4 do begin
            if i = 3 then K := K + CSPDropG();
            K := K + AddG(i);
          end;
          Result := K;
        end;
        end.)",
       "error 104", -1},
      {"stored by a call statement after the variable was taken away", R"(
        unit A;
        var G, K: Integer;
        procedure Bump(n: Integer); begin G := G + n; CSPNote(G); end;
        function main: Integer;
        var i: Integer;
        begin
          G := 5; K := 0;
          for i := 1 to 4 do begin
            if i = 3 then K := CSPDropG();
            Bump(i);
          end;
          Result := K;
        end;
        end.)",
       "error 104", -1},
      {"nothing moved between the calls", R"(
        unit A;
        var G: Integer;
        function AddG(n: Integer): Integer; begin Result := G + n; end;
        function main: Integer;
        var i, k: Integer;
        begin
          G := 7; k := 0;
          for i := 1 to 3 do k := k + AddG(i) * 10;
          Result := k + G;
        end;
        end.)",
       "277", 0},
  };
  for (const unitcalls::TCase& C : Cases) unitcalls::ExpectAgree(C);
}

}  // namespace kxtest
