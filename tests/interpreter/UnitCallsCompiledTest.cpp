// Statements whose calls stand beside unit-level variables, run from
// compiled bodies: a routine called may change the variables, take them
// away or make their names mean something else, and every name is read
// where the token-reading interpreter reads it, after the calls left of it.
// Results, errors and their places, host calls and statement-hook places
// are those of the token-reading interpreter, and no statement reads tokens.
#include "TestBindings.h"
#include "UnitCallsTrace.h"

using namespace kxtest;
using namespace kxtest::unitcalls;

namespace {

TKxInterpreterVar& UnitG() {
  TKxInterpreterVar* V = Running->GetAdapter()->SrcVars()->FindVar("", "G");
  if (!V) throw Exception("no G");
  return *V;
}

// Adds its argument to the unit variable G behind the script's back.
void HostAddG(Variant& V, TKxInterpreterArgs& Args) {
  TKxInterpreterVar& G = UnitG();
  G.Value = G.Value.AsInteger() + Args.Values[0].AsInteger();
  V = G.Value;
}
// From now on the name G means a constant.
void HostShadowG(Variant& V, TKxInterpreterArgs&) {
  Running->GetAdapter()->AddConst("Test", "G", 1000);
  V = 0;
}
// Takes the unit variable G away.
void HostDropG(Variant& V, TKxInterpreterArgs&) {
  Running->GetAdapter()->SrcVars()->DeleteVar("", "G");
  V = 0;
}

class UnitCallsCompiled : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static bool Done = [] {
      TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
      A->AddFunction("Test", "UCNote", HostNote, 1, {varVariant}, varVariant);
      A->AddFunction("Test", "UCHookOn", HostHookOn, 0, {}, varInteger);
      A->AddFunction("Test", "UCAddG", HostAddG, 1, {varInteger}, varInteger);
      A->AddFunction("Test", "UCShadowG", HostShadowG, 0, {}, varInteger);
      A->AddFunction("Test", "UCDropG", HostDropG, 0, {}, varInteger);
      return true;
    }();
    (void)Done;
  }
};

}  // namespace

TEST_F(UnitCallsCompiled, NamesAreReadAfterTheCallsLeftOfThem) {
  const TCase Cases[] = {
      {"the callee changes the variable right of the call", R"(
        unit A;
        var G, K: Integer;
        function Bump(n: Integer): Integer; begin G := G + 10; Result := n * 2; end;
        function main: Integer;
        var i: Integer;
        begin
          G := 1; K := 0;
          for i := 1 to 3 do K := Bump(i) + G;
          Result := K * 1000 + G;
        end;
        end.)",
       "37031"},
      {"left of the call, and the target itself", R"(
        unit A;
        var G, K: Integer;
        function Bump(n: Integer): Integer; begin G := G + 10; K := K + 1; Result := n * 2; end;
        function main: Integer;
        var i: Integer;
        begin
          G := 1; K := 0;
          for i := 1 to 3 do K := K + G + Bump(i);
          G := Bump(G);
          Result := K * 1000 + G;
        end;
        end.)",
       "46062"},
      {"arguments after an earlier call, in calls and call statements", R"(
        unit A;
        var G: Integer; log: string;
        function Bump(n: Integer): Integer; begin G := G + 10; Result := n; end;
        function Pair(a, b: Integer): Integer; begin Result := a * 100 + b; end;
        procedure Show(a, b: Integer); begin log := log + IntToStr(a) + ':' + IntToStr(b) + ' '; end;
        function main: string;
        var i, k: Integer;
        begin
          G := 0; log := '';
          for i := 1 to 2 do begin
            k := Pair(Bump(i), G) + Pair(G, Bump(i)) + Pair(G + 1, G);
            Show(Bump(i), G);
            Show(k, Bump(G) * 2 + G);
            UCNote(Bump(i) + G);
          end;
          Result := log + IntToStr(G);
        end;
        end.)",
       "1:30 3231:100 2:80 13432:250 100 | n51 n102"},
      {"run-time library routines on unit strings changed between them", R"(
        unit A;
        var gs, S: string; G: Integer;
        function Grow(n: Integer): Integer; begin gs := gs + 'x'; G := G + n; Result := n; end;
        function main: string;
        var k: Integer;
        begin
          gs := 'ab'; G := 7;
          k := Pos('x', gs) + Grow(1) + Pos('x', gs) * 10 + Length(gs) * 100;
          S := IntToStr(G) + IntToStr(Grow(2)) + IntToStr(G);
          S := S + UpperCase(gs) + IntToStr(Grow(3)) + UpperCase(gs);
          Result := IntToStr(k) + ' ' + S;
        end;
        end.)",
       "331 8210ABXX3ABXXX"},
      {"elements of unit arrays and strings take call results", R"(
        unit A;
        var ga: array [1..3] of Integer; gs: string; G: Integer;
        function Bump(n: Integer): Integer; begin G := G + 1; ga[1] := 0; Result := n + G; end;
        function main: string;
        var i: Integer;
        begin
          G := 0; gs := 'abc';
          for i := 1 to 3 do ga[i] := Bump(i) + G;
          ga[G] := Bump(G);
          gs[G - 2] := Chr(Bump(96));
          Result := IntToStr(ga[1]) + IntToStr(ga[2]) + IntToStr(ga[3]) + gs;
        end;
        end.)",
       ""},
      {"conditions of if, while and repeat", R"(
        unit A;
        var G, K: Integer;
        function Next(n: Integer): Integer; begin G := G + n; Result := G; end;
        function main: Integer;
        begin
          G := 0; K := 0;
          while Next(1) < 5 do K := K + 1;
          if Next(2) = G then K := K + 100;
          repeat K := K + 1000 until (Next(3) > 20) or (G > 30);
          if G + Next(0) = 2 * G then K := K + 5;
          Result := K * 100 + G;
        end;
        end.)",
       "510922"},
      {"var parameters of script and host routines given unit names", R"(
        unit A;
        var G, K: Integer; gs: string;
        function Bump(n: Integer): Integer; begin G := G + 10; gs := gs + 'z'; Result := n; end;
        procedure Add(var x: Integer; n: Integer); begin x := x + n; end;
        procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;
        function main: string;
        begin
          G := 1; K := 2; gs := 'abc';
          Add(G, Bump(5));
          Add(K, Bump(G));
          Swap(G, K);
          Delete(gs, 1, Bump(1));
          Insert(gs, gs, Bump(2));
          Result := IntToStr(G * 100 + K) + gs;
        end;
        end.)",
       ""},
      {"a host routine between changes the variable", R"(
        unit A;
        var G: Integer;
        function Twice(n: Integer): Integer; begin Result := n * 2; end;
        function main: Integer;
        var k: Integer;
        begin
          G := 1;
          k := G + UCAddG(10) + G;
          k := k * 100 + Twice(UCAddG(1)) + G;
          UCNote(UCAddG(1) + G);
          Result := k;
        end;
        end.)",
       "2336 | n26"},
      {"the name comes to mean a constant", R"(
        unit A;
        var G, K: Integer;
        function Twice(n: Integer): Integer; begin Result := n * 2; end;
        function main: Integer;
        begin
          G := 5;
          K := G + UCShadowG() + G + Twice(G);
          Result := K;
        end;
        end.)",
       "3005"},
      {"the variable is taken away between", R"(
        unit A;
        var G, K: Integer;
        function main: Integer;
        begin
          G := 5;
          K := G + UCDropG() + G;
          Result := K;
        end;
        end.)",
       "error 104"},
      {"the target is taken away by its right side", R"(
        unit A;
        var G: Integer;
        function main: Integer;
        begin
          G := 5;
          G := UCDropG() + 1;
          Result := 0;
        end;
        end.)",
       "error 104"},
      {"a divisor the call made zero", R"(
        unit A;
        var G, K: Integer;
        function Zero: Integer; begin G := 0; Result := 1; end;
        function main: Integer;
        begin
          G := 4; K := 8;
          K := K div G + Zero() + K div G;
          Result := K;
        end;
        end.)",
       "EDivByZero"},
      {"a string the call put where a number is read", R"(
        unit A;
        var G: Variant; K: Integer;
        function Spoil(n: Integer): Integer; begin G := 'text'; Result := n; end;
        function Pair(a, b: Integer): Integer; begin Result := a + b; end;
        function main: Integer;
        begin
          G := 4;
          K := Pair(G, 1) + Pair(Spoil(1), G);
          Result := K;
        end;
        end.)",
       "error"},
      {"the hook switched on between calls", R"(
        unit A;
        var G, K: Integer;
        function Bump(n: Integer): Integer; begin G := G + n; Result := G; end;
        function main: Integer;
        var i: Integer;
        begin
          G := 0; K := 0;
          K := Bump(1) + UCHookOn() + Bump(G) + G;
          for i := 1 to 2 do
            if Bump(i) > G - 1 then K := K + Bump(G) + G;
          Result := K;
        end;
        end.)",
       ""},
  };
  for (const TCase& C : Cases) ExpectAgree(C);
}


// for loops whose counter is a unit-level variable: the routines of the
// body may read and change it, the host may take it away or shadow it.
TEST_F(UnitCallsCompiled, UnitLevelLoopCounters) {
  const TCase Cases[] = {
      {"the body's routines read and change the counter", R"(
        unit A;
        var G, K: Integer; log: string;
        procedure Look; begin log := log + IntToStr(G); end;
        function Skip(n: Integer): Integer; begin G := G + n; Result := G; end;
        function main: string;
        begin
          K := 0; log := '';
          for G := 1 to 10 do begin Look(); K := K + Skip(1); end;
          for G := 9 downto 2 do if G mod 3 = 0 then Look() else K := K + G;
          log := log + ' ' + IntToStr(G);
          Result := log + ' ' + IntToStr(K);
        end;
        end.)",
       "12345678910963 2 91"},
      {"break, continue and a bound read from a call", R"(
        unit A;
        var G, K: Integer;
        function Limit(n: Integer): Integer; begin Result := n + G; end;
        function main: Integer;
        begin
          G := 3; K := 0;
          for G := Limit(1) to Limit(10) do begin
            if G = 6 then continue;
            if G > 15 then break;
            K := K + G;
          end;
          Result := K * 100 + G;
        end;
        end.)",
       ""},
      {"the hook switched on inside the loop", R"(
        unit A;
        var G, K: Integer;
        function main: Integer;
        begin
          K := 0;
          for G := 1 to 4 do begin
            if G = 2 then K := K + UCHookOn();
            K := K + G;
          end;
          Result := K;
        end;
        end.)",
       "10 | @"},
      {"the counter taken away inside the loop", R"(
        unit A;
        var G, K: Integer;
        function main: Integer;
        begin
          K := 0;
          for G := 1 to 4 do
            if G = 2 then K := UCDropG() else K := K + G;
          Result := K;
        end;
        end.)",
       "error 104"},
      {"the counter's name shadowed by a constant inside the loop", R"(
        unit A;
        var G, K: Integer;
        function main: Integer;
        begin
          K := 0;
          for G := 1 to 4 do
            if G = 2 then K := UCShadowG() else K := K + G;
          Result := K;
        end;
        end.)",
       "2000", -1},
  };
  for (const TCase& C : Cases) ExpectAgree(C);
}

// case labels beyond Integer literals: named constants, unit-level names
// and expressions of them, each worked out when its arm is reached.
TEST_F(UnitCallsCompiled, CaseLabelsOfNamesAndExpressions) {
  const TCase Cases[] = {
      {"named constants, ranges of them and expressions", R"(
        unit A;
        const Lo = 1; Mid = 4; Hi = 7;
        var log: string;
        function main: string;
        var i: Integer;
        begin
          log := '';
          for i := 0 to 10 do
            case i of
              Lo..Mid - 1: log := log + 'a';
              Mid: log := log + 'b';
              Mid + 1..Hi, 9, -1: log := log + 'c';
              Ord('a') - 89: log := log + 'd';
            else
              log := log + '-';
            end;
          Result := log;
        end;
        end.)",
       "-aaabcccdc-"},
      {"labels read from a variable the arms change", R"(
        unit A;
        var G, K: Integer;
        procedure Step; begin G := G + 2; end;
        function main: Integer;
        var i: Integer;
        begin
          G := 1; K := 0;
          for i := 1 to 8 do
            case i of
              G: begin K := K + i; Step(); end;
              G + 1: K := K + 100;
            end;
          Result := K * 100 + G;
        end;
        end.)",
       ""},
      {"a label that is no number, reached or not", R"(
        unit A;
        const S = 'text';
        var K: Integer;
        function main: Integer;
        var i: Integer;
        begin
          K := 0;
          for i := 1 to 3 do
            case i of
              1: K := K + 1;
              S: K := K + 2;
            end;
          Result := K;
        end;
        end.)",
       "error"},
      {"the hook switched on in an arm", R"(
        unit A;
        const One = 1; Two = 2;
        var K: Integer;
        function main: Integer;
        var i: Integer;
        begin
          K := 0;
          for i := 1 to 3 do
            case i of
              One: K := K + UCHookOn();
              Two, Two + 1: K := K + i;
            end;
          Result := K;
        end;
        end.)",
       "5 | @"},
  };
  for (const TCase& C : Cases) ExpectAgree(C);
}
