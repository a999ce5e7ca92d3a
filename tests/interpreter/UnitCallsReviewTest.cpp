// Statements that mix calls with unit-level variables and with members of
// objects unit-level variables hold: the calls change, replace, free or take
// away what the statement reads and stores around them, and the compiled
// body follows the token reader (result, error and its place, host calls,
// statement-hook places), reading no statement from the tokens where it
// need not.
#include <cstring>
#include <map>

#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"
#include "UnitCallsTrace.h"

using namespace kxtest;
using namespace kxtest::unitcalls;

namespace {

// Takes the unit variable named by the argument away.
void HostDrop(Variant& V, TKxInterpreterArgs& Args) {
  // The routine works on the adapter of the program in Running, which Traced sets before a run and
  // puts back to null after it, so a script can call it only from inside Traced.
  Running->GetAdapter()->SrcVars()->DeleteVar("", VarToStr(Args.Values[0]));
  // The zero makes the call a neutral term, so it can stand inside an expression: the bound
  // RVDrop('G') + 3 is still 3, and a difference in outcome comes from the missing name alone.
  V = 0;
}
// From now on the name given means the constant 1000 (where no variable of
// a script has it: every case shadows only G, as other tests do).
void HostShadow(Variant& V, TKxInterpreterArgs& Args) {
  // The constant goes to the adapter of the running program. Its 1000 stands far from the small
  // values the scripts store, so a result tells which meaning was read: D() + G gives 1001 with
  // the constant and 4 with the variable, which holds 3.
  Running->GetAdapter()->AddConst("Test", VarToStr(Args.Values[0]), 1000);
  V = 0;
}

// Makes the script-side RV routines available. They act through Running and Log, so the tests of
// this fixture run their scripts through Traced, directly or by way of ExpectAgree.
class UnitCallsReview : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    // The initialiser of a local static runs once in the process, however many tests call SetUp.
    // The routines go into the global adapter, which outlives a single test, so they must not be
    // added again for the next one.
    static bool Done = [] {
      TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(A);
      // The Variant parameter takes a value of whatever type, and the routine hands the same value
      // back. RVNote(GL.Count) * 100 therefore still counts in the sum while it leaves its mark in
      // the log.
      A->AddFunction("Test", "RVNote", HostNote, 1, {varVariant}, varVariant);
      // It takes no arguments and gives 0, so it can be added in the middle of an expression to
      // switch the hook on while a statement is half evaluated.
      A->AddFunction("Test", "RVHookOn", HostHookOn, 0, {}, varInteger);
      // This routine and the next take the variable's name as a string. The script writes
      // RVDrop('G') rather than RVDrop(G), which would pass the value.
      A->AddFunction("Test", "RVDrop", HostDrop, 1, {varString}, varInteger);
      A->AddFunction("Test", "RVShadow", HostShadow, 1, {varString}, varInteger);
      // The value itself is of no use; the lambda returns something only so that the static has an
      // initialiser.
      return true;
    }();
    (void)Done;
  }
};

}  // namespace

// Members of objects unit-level variables hold, read after calls that fill,
// replace or free the object, or change a unit-level value the member is given.
TEST_F(UnitCallsReview, MembersOfUnitLevelObjectsBesideCalls) {
  // Operands are taken from left to right, each with the value it has at that moment. In GL.Count
  // + F(1) + GL.Count the first count is 0, F adds a line and gives 1, and the second count is 1:
  // together 2. The object of a member call or member assignment is fixed before the argument or
  // right side runs: GL.Add(F(1)) fills the old list although F replaced GL, hence 1/0, and GC.Tag
  // := Replace(5) + G stores 5 + 101 = 106 in the old component while the new one keeps 0.
  const TCase Cases[] = {
      {"a call fills the list between two reads of its count", R"(
        unit A;
        var GL: TStringList; X: Integer;
        function F(n: Integer): Integer; begin GL.Add('a'); Result := n; end;
        function main: Integer;
        begin
          GL := TStringList.Create;
          X := GL.Count + F(1) + GL.Count;
          Result := X; GL.Free;
        end;
        end.)",
       "2"},
      {"the count of the list a call put in place of the old one", R"(
        unit A;
        var GL: TStringList; X: Integer;
        function F(n: Integer): Integer; begin GL.Free; GL := TStringList.Create; GL.Add('q'); GL.Add('r'); Result := n; end;
        function main: Integer;
        begin
          GL := TStringList.Create;
          X := F(1) + GL.Count;
          Result := X; GL.Free;
        end;
        end.)",
       "3"},
      {"the count of a list a call freed", R"(
        unit A;
        var GL: TStringList; X: Integer;
        function F(n: Integer): Integer; begin GL.Free; Result := n; end;
        function main: Integer;
        begin
          GL := TStringList.Create;
          X := F(1) + GL.Count;
          Result := X;
        end;
        end.)",
       "error 109"},
      {"a member call given a unit value a call changed", R"(
        unit A;
        var GL: TStringList; G: Integer;
        function F(n: Integer): Integer; begin G := G + 10; Result := n; end;
        function main: string;
        begin
          GL := TStringList.Create; G := 1;
          GL.Add(IntToStr(F(1)) + IntToStr(G));
          GL.Add(IntToStr(G) + IntToStr(F(2)) + IntToStr(G));
          Result := GL.CommaText; GL.Free;
        end;
        end.)",
       "111,11221"},
      {"member calls with unit values after calls, host calls between", R"(
        unit A;
        var GL: TStringList; G, X: Integer;
        function F(n: Integer): Integer; begin G := G + 1; GL.Add(IntToStr(G)); Result := n; end;
        function main: Integer;
        begin
          GL := TStringList.Create; G := 0;
          X := F(1) + GL.IndexOf(IntToStr(G)) * 10 + RVNote(GL.Count) * 100 + F(G);
          Result := X; GL.Free;
        end;
        end.)",
       "102 | n1"},
      {"the list replaced by the member's own argument", R"(
        unit A;
        var GL, Old: TStringList;
        function F(n: Integer): string; begin GL := TStringList.Create; Result := IntToStr(n); end;
        function main: string;
        begin
          GL := TStringList.Create; Old := GL;
          GL.Add(F(1));
          Result := IntToStr(Old.Count) + '/' + IntToStr(GL.Count); GL.Free; Old.Free;
        end;
        end.)",
       "1/0"},
      {"a condition comparing a call with a count it changed", R"(
        unit A;
        var GL: TStringList; G: Integer;
        function F(n: Integer): Integer; begin GL.Add('a'); G := G + 1; Result := n; end;
        function main: Integer;
        begin
          GL := TStringList.Create; G := 0;
          if F(G) = GL.Count then Result := 1 else Result := 2;
          if F(G) = GL.Count - 1 then Result := Result + 10;
          if GL.Count = F(G) then Result := Result + 100;
          GL.Free;
        end;
        end.)",
       "112"},
      {"a unit-level object made by a routine given a unit value it changes", R"(
        unit A;
        var GL: TStringList; G: Integer;
        function MakeList(n: Integer): TStringList; begin G := G + 1; Result := TStringList.Create; Result.Add(IntToStr(n)); end;
        function main: string;
        begin
          G := 3;
          GL := MakeList(G);
          Result := GL.Text + IntToStr(G); GL.Free;
        end;
        end.)",
       "3"},
      {"the old object takes a member set from a call that replaced it", R"(
        unit A;
        var GC, Old: TComponent; G: Integer;
        function Replace(n: Integer): Integer; begin Old := GC; GC := TComponent.Create(nil); G := G + 100; Result := n; end;
        function main: string;
        begin
          GC := TComponent.Create(nil); G := 1;
          GC.Tag := Replace(5) + G;
          Result := IntToStr(Old.Tag) + '/' + IntToStr(GC.Tag);
          Old.Free; GC.Free;
        end;
        end.)",
       "106/0", -1},
      {"a member set on an object its right side freed", R"(
        unit A;
        var GC: TComponent; G: Integer;
        function Kill(n: Integer): Integer; begin GC.Free; G := 7; Result := n; end;
        function main: string;
        begin
          GC := TComponent.Create(nil); G := 1;
          GC.Tag := Kill(5) + G;
          Result := 'x';
        end;
        end.)",
       "error 112"},
      {"indexed members with unit-level indexes their right sides change", R"(
        unit A;
        var GL: TStringList; G: Integer;
        function F(n: Integer): Integer; begin G := G + 1; Result := n * 10; end;
        function main: string;
        begin
          GL := TStringList.Create; GL.Add('a'); GL.Add('b'); GL.Add('c'); G := 0;
          GL.Strings[G] := IntToStr(F(G)) + IntToStr(G);
          GL.Strings[G + 1] := IntToStr(F(G) + G);
          GL.Sorted := F(G) > G;
          Result := GL.CommaText; GL.Free;
        end;
        end.)",
       "01,12,b"},
      {"a member of a local's object set from unit values beside a call", R"(
        unit A;
        var G: Integer;
        function F(n: Integer): Integer; begin G := G * 10; Result := n; end;
        function main: string;
        var C: TComponent;
        begin
          C := TComponent.Create(nil); G := 2;
          C.Tag := G + F(1) + G;
          Result := IntToStr(C.Tag); C.Free;
        end;
        end.)",
       "23"},
  };
  // ExpectAgree builds a new pair of programs for each case, so a variable dropped or a name
  // shadowed in one case does not reach the next. Its checks are EXPECT ones that carry the case's
  // name, so a failing case does not stop those after it. The list case gives only 3 as its result
  // because a line break from GL.Text follows that digit.
  for (const TCase& C : Cases) ExpectAgree(C);
}

// Unit-level targets, indexes and arguments of every plain type around calls
// that change, grow, drop or shadow them.
TEST_F(UnitCallsReview, TargetsIndexesAndArgumentsBesideCalls) {
  // An element's index is read before the right side: with G = 2 * 3 = 6, ga[G + 1] := F(G) + G
  // stores into ga[7], although F raises G to 11, and the value is 600 + 11 = 611. A target that
  // is also the first operand is read before the call too. In GS := GS + FS2() the x that FS2
  // appends is lost, because the sum starts from the old text; in GS := FS2() + GS it is kept.
  // Three rounds of the first and two of the second turn a into yyayyyxx.
  const TCase Cases[] = {
      {"an element index read before the calls that change it", R"(
        unit A;
        var ga: array [0..20] of Integer; G: Integer;
        function F(n: Integer): Integer; begin G := G + 5; Result := n * 100; end;
        function main: string;
        var i: Integer;
        begin
          G := 1;
          ga[G] := F(G);
          ga[G + 1] := F(G) + G;
          for i := 0 to 20 do if ga[i] <> 0 then Result := Result + IntToStr(i) + '=' + IntToStr(ga[i]) + ' ';
        end;
        end.)",
       "1=100 7=611"},
      {"string, Double and Int64 targets a call replaces", R"(
        unit A;
        var GS: string; GD: Double; GI: Int64;
        function FS(s: string): string; begin GS := 'zz'; Result := s + '!'; end;
        function FD(d: Double): Double; begin GD := 0.25; Result := d * 2; end;
        function FI(i: Int64): Int64; begin GI := 7; Result := i * 3; end;
        function main: string;
        begin
          GS := 'ab'; GD := 1.5; GI := 5000000000;
          GS := GS + FS(GS) + GS;
          GD := GD + FD(GD) + GD;
          GI := GI + FI(GI) + GI;
          Result := GS + ' ' + FloatToStr(GD) + ' ' + IntToStr(GI);
        end;
        end.)",
       "abab!zz 4.75 20000000007"},
      {"a string target a call appends to", R"(
        unit A;
        var GS: string;
        function FS2: string; begin GS := GS + 'x'; Result := 'y'; end;
        function main: string;
        var i: Integer;
        begin
          GS := 'a';
          for i := 1 to 3 do GS := GS + FS2();
          for i := 1 to 2 do GS := FS2() + GS;
          Result := GS;
        end;
        end.)",
       "yyayyyxx"},
      {"an appended string target another variable shares", R"(
        unit A;
        var S, T: string;
        function F: string; begin T := S; Result := 'y'; end;
        function main: string;
        var i: Integer;
        begin
          S := 'a';
          for i := 1 to 3 do S := S + F();
          Result := S + '/' + T;
        end;
        end.)",
       "ayyy/ayy"},
      {"Int64 and Double arguments after calls that change them", R"(
        unit A;
        var GI: Int64; GD: Double;
        function F(n: Integer): Integer; begin GI := GI * 3; GD := GD / 4; Result := n; end;
        function main: string;
        begin
          GI := 3000000000; GD := 1.0;
          Result := IntToStr(F(1)) + ' ' + IntToStr(GI) + ' ' + FloatToStr(GD) + ' ' + IntToStr(GI + F(2)) + FloatToStr(GD * F(3));
        end;
        end.)",
       "1 9000000000 0.25 90000000020.1875"},
      {"conditions whose right operand may be skipped", R"(
        unit A;
        var G, K: Integer;
        function F(n: Integer): Integer; begin G := G + n; Result := G; end;
        function main: Integer;
        var i: Integer;
        begin
          G := 0; K := 0;
          for i := 1 to 5 do
            if (F(1) > 2) or (G > F(100)) then K := K + 1;
          for i := 1 to 3 do
            if (F(1) < 0) and (G > F(1000)) then K := K + 100;
          Result := K * 10000 + G;
        end;
        end.)",
       "43508"},
      {"the statement hook switched on between calls", R"(
        unit A;
        var G, K: Integer; GL: TStringList;
        function F(n: Integer): Integer; begin G := G + n; Result := n; end;
        function main: Integer;
        begin
          GL := TStringList.Create; G := 0;
          K := F(1) + RVHookOn() + G + GL.Count + F(2);
          GL.Add(IntToStr(F(3) + G));
          Result := K * 100 + G; GL.Free;
        end;
        end.)",
       "406 | @108"},
      {"a string target taken away by its right side", R"(
        unit A;
        var S: string;
        function main: string;
        begin
          S := 'a';
          S := S + IntToStr(RVDrop('S')) + S;
          Result := 'ok';
        end;
        end.)",
       "error 104"},
      {"a target whose name comes to mean a constant", R"(
        unit A;
        var G: Integer;
        function main: string;
        begin
          G := 1;
          G := G + RVShadow('G');
          Result := 'ok';
        end;
        end.)",
       "ok"},
      {"a script routine takes away the name read after it", R"(
        unit A;
        var G, K: Integer;
        function D: Integer; begin RVDrop('G'); Result := 1; end;
        function main: Integer;
        begin
          G := 3;
          K := D() + G;
          Result := K;
        end;
        end.)",
       "error 104"},
      {"a script routine shadows the name read after it", R"(
        unit A;
        var G, K: Integer;
        function D: Integer; begin RVShadow('G'); Result := 1; end;
        function main: Integer;
        var i: Integer;
        begin
          G := 3; K := 0;
          for i := 1 to 3 do K := K + D() + G;
          K := D() + G;
          Result := K;
        end;
        end.)",
       "1001", -1},
      {"a script routine takes away its statement's target", R"(
        unit A;
        var G: Integer;
        function D(n: Integer): Integer; begin RVDrop('G'); Result := n; end;
        function main: Integer;
        begin
          G := 3;
          G := D(G);
          Result := 0;
        end;
        end.)",
       "error 104"},
      {"a script routine shadows its statement's target", R"(
        unit A;
        var G: Integer;
        function D(n: Integer): Integer; begin RVShadow('G'); Result := n; end;
        function main: Integer;
        begin
          G := 3;
          G := D(G) + 1;
          Result := G;
        end;
        end.)",
       "1000", -1},
      {"a script routine takes away the string appended to", R"(
        unit A;
        var S: string;
        function D(n: Integer): string; begin RVDrop('S'); Result := 'x'; end;
        function main: string;
        begin
          S := 'ab';
          S := S + D(1);
          Result := 'ok';
        end;
        end.)",
       "error 104"},
      {"an argument whose name a host call before it shadowed", R"(
        unit A;
        var G: Integer;
        function Pair(a, b: Integer): Integer; begin Result := a * 10000 + b; end;
        function main: Integer;
        begin
          G := 1;
          Result := Pair(G, RVShadow('G')) + Pair(RVShadow('G'), G);
        end;
        end.)",
       "11000"},
  };
  // Two results here are easy to misjudge. 43508 needs both operands of or and and to run even
  // when the first one decides: the calls F(100) and F(1000) happen on every pass, so G ends at 5
  // * 101 + 3 * 1001 = 3508, with K = 4. In ayyy/ayy, T took the text S had before the third
  // append, so an append that extends S must leave the text T shares with it unchanged.
  for (const TCase& C : Cases) ExpectAgree(C);
}

// var arguments naming unit-level variables after calls that change, drop or
// shadow them, and unit-level arrays a call resizes while the statement
// indexes them.
TEST_F(UnitCallsReview, VarArgumentsAndArraysBesideCalls) {
  // A var argument names the variable, not the value it had when the argument was reached.
  // P(Bump(5), G) adds 5 to the 11 Bump left, giving 16; Q(G, Bump(G)) then passes 16 as n, but
  // its x is already 26, so 26 * 2 + 16 = 68. In Two(G, Bump(G), G) both parameters are the same
  // G: 11 + 1 = 12, doubled to 24. Elements follow the array as it is when they are used:
  // Pair(Grow(10), ga[9]) gives 1007 a pass, 12084 in twelve.
  const TCase Cases[] = {
      {"var arguments after calls that change them", R"(
        unit A;
        var G: Integer;
        function Bump(n: Integer): Integer; begin G := G + 10; Result := n; end;
        procedure P(n: Integer; var x: Integer); begin x := x + n; end;
        procedure Q(var x: Integer; n: Integer); begin x := x * 2 + n; end;
        function main: Integer;
        begin
          G := 1;
          P(Bump(5), G);
          Q(G, Bump(G));
          Result := G;
        end;
        end.)",
       "68"},
      {"one unit variable given to two var parameters around a call", R"(
        unit A;
        var G: Integer;
        function Bump(n: Integer): Integer; begin G := G + 10; Result := n; end;
        procedure Two(var a: Integer; n: Integer; var b: Integer); begin a := a + n; b := b * 2; end;
        function main: Integer;
        begin
          G := 1;
          Two(G, Bump(G), G);
          Result := G;
        end;
        end.)",
       "24"},
      {"a var argument taken away by the argument before it", R"(
        unit A;
        var G: Integer;
        procedure P(n: Integer; var x: Integer); begin x := x + n; end;
        function main: Integer;
        begin
          G := 1;
          P(RVDrop('G'), G);
          Result := 0;
        end;
        end.)",
       "error 104"},
      {"a var argument shadowed by the argument before it", R"(
        unit A;
        var G: Integer;
        procedure P(n: Integer; var x: Integer); begin x := x + n; end;
        function main: Integer;
        begin
          G := 1;
          P(RVShadow('G'), G);
          Result := G;
        end;
        end.)",
       "1000", 1},
      {"elements read and stored around calls that resize the array", R"(
        unit A;
        var ga: array of Integer; K: Integer;
        function Grow(n: Integer): Integer; begin SetLength(ga, n); ga[n - 1] := n; Result := n; end;
        function main: Integer;
        begin
          SetLength(ga, 3); ga[2] := 7;
          K := ga[2] + Grow(10) + ga[9];
          ga[2] := Grow(2) + 1;
          Result := K;
        end;
        end.)",
       "error 171", 1},
      {"an element stored after the call shrank the array", R"(
        unit A;
        var ga: array of Integer; K: Integer;
        function Shrink(n: Integer): Integer; begin SetLength(ga, n); Result := n; end;
        function main: Integer;
        begin
          SetLength(ga, 10);
          ga[8] := Shrink(2);
          Result := Length(ga);
        end;
        end.)",
       "error 171"},
      {"an argument element out of bounds only after the call", R"(
        unit A;
        var ga: array of Integer; K: Integer;
        function Shrink(n: Integer): Integer; begin SetLength(ga, n); Result := n; end;
        function Pair(a, b: Integer): Integer; begin Result := a * 100 + b; end;
        function main: Integer;
        begin
          SetLength(ga, 10);
          K := Pair(Shrink(2), ga[8]);
          Result := K;
        end;
        end.)",
       "error 171"},
      {"an argument element in bounds only after the call", R"(
        unit A;
        var ga: array of Integer; K: Integer;
        function Grow(n: Integer): Integer; begin SetLength(ga, n); ga[n - 1] := 7; Result := n; end;
        function Pair(a, b: Integer): Integer; begin Result := a * 100 + b; end;
        function main: Integer;
        var i: Integer;
        begin
          for i := 1 to 12 do begin
            SetLength(ga, 2);
            K := K + Pair(Grow(10), ga[9]);
          end;
          Result := K;
        end;
        end.)",
       "12084", -1},
  };
  // The resize cases depend on when the bounds are checked. ga[8] := Shrink(2) has a good index
  // when the statement begins and a bad one when the value is stored, and it must end in error
  // 171. A check made only before the call would let the store go past the shortened array.
  for (const TCase& C : Cases) ExpectAgree(C);
}

// for loops over unit-level counters whose bounds' calls change, drop or
// shadow the counter, and case labels of unit-level names the selector's
// call changes or takes away.
TEST_F(UnitCallsReview, UnitLevelCountersAndLabelsBesideCalls) {
  // A for loop counts by itself and writes the counter variable at the start of a pass. In the
  // first case the third loop still adds 1 + 2 + 3 + 4 + 5 = 15 although its body raises G; K goes
  // from 123412 to 123427 and G ends at 5 + 1 = 6, so the result is 12342706. The bound is also
  // taken once: setting L to 1 in the second loop does not shorten it. The counter must be found
  // again after the bounds ran, hence error 104 when one of them drops it.
  const TCase Cases[] = {
      {"bounds' calls and bodies that change the counter and the bound", R"(
        unit A;
        var G, K, L: Integer;
        function F: Integer; begin G := 100; L := 2; Result := 4; end;
        function main: Integer;
        begin
          K := 0; G := 0; L := 3;
          for G := 1 to F() do K := K * 10 + G;
          for G := 1 to L do begin K := K * 10 + G; L := 1; end;
          for G := 1 to 5 do begin K := K + G; G := G + 1; end;
          Result := K * 100 + G;
        end;
        end.)",
       "12342706"},
      {"the last bound takes the counter away", R"(
        unit A;
        var G, K: Integer;
        function main: Integer;
        begin
          K := 0;
          for G := 1 to RVDrop('G') + 3 do K := K + 1;
          Result := K;
        end;
        end.)",
       "error 104"},
      {"the first bound takes the counter away", R"(
        unit A;
        var G, K: Integer;
        function main: Integer;
        begin
          K := 0;
          for G := RVDrop('G') to 3 do K := K + 1;
          Result := K;
        end;
        end.)",
       "error 104"},
      {"the bound gives the counter's name to a constant", R"(
        unit A;
        var G, K: Integer;
        function main: Integer;
        begin
          K := 0;
          for G := 1 to RVShadow('G') + 3 do K := K + 1;
          Result := K;
        end;
        end.)",
       "3"},
      {"the body takes the counter away and leaves", R"(
        unit A;
        var G, K: Integer;
        function main: Integer;
        begin
          K := 0;
          for G := 1 to 5 do begin K := K + RVDrop('G'); break; end;
          Result := K;
        end;
        end.)",
       "0"},
      {"a Variant counter that held and is given a string", R"(
        unit A;
        var G: Variant; K: Integer;
        function main: string;
        begin
          G := 'abc'; K := 0;
          for G := 1 to 3 do begin K := K + G; G := 'x'; end;
          Result := IntToStr(K) + G;
        end;
        end.)",
       "6x"},
      {"the hook on before a loop and a case over unit-level names", R"(
        unit A;
        var G, K: Integer;
        function F(n: Integer): Integer; begin G := G + n; Result := n; end;
        function main: Integer;
        begin
          K := RVHookOn();
          for G := 1 to 3 do K := K + F(1) + G;
          case F(0) of
            G: K := K + 1000;
          end;
          Result := K * 100 + G;
        end;
        end.)",
       "1204 | @192"},
      {"labels of a unit variable the selector's call sets", R"(
        unit A;
        var G, K: Integer;
        function F(n: Integer): Integer; begin G := n; Result := n; end;
        function main: Integer;
        var i: Integer;
        begin
          G := 0; K := 0;
          for i := 1 to 3 do
            case F(i) of
              G: K := K + 1;
              G + 1: K := K + 100;
            else K := K + 10000;
            end;
          Result := K;
        end;
        end.)",
       "3"},
      {"a label naming a variable the selector's call took away", R"(
        unit A;
        var G, K: Integer;
        function main: Integer;
        begin
          G := 2; K := 0;
          case RVDrop('G') of
            G: K := 1;
          end;
          Result := K;
        end;
        end.)",
       "error 104"},
      {"labels of Int64, Double and string values", R"(
        unit A;
        const D = 2.0;
        var GV: Variant; GI: Int64; log: string;
        function main: string;
        var i: Integer;
        begin
          GV := '3'; GI := 4;
          for i := 1 to 5 do
            try
              case i of
                GI: log := log + 'i';
                D: log := log + 'd';
                GV: log := log + 'v';
              else log := log + '-';
              end;
            except log := log + 'E'; end;
          Result := log;
        end;
        end.)",
       "EEEiE"},
      {"a label constant beyond Integer", R"(
        unit A;
        const Big = 5000000000;
        function main: string;
        var i: Integer;
        begin
          for i := 1 to 2 do
            case i of
              1: Result := Result + 'a';
              Big: Result := Result + 'b';
            end;
        end;
        end.)",
       "a"},
      {"labels of locals and of routines called without parentheses", R"(
        unit A;
        var G: Integer;
        function Lim: Integer; begin G := G + 1; RVNote(G); Result := G; end;
        function main: Integer;
        var i, j: Integer;
        begin
          G := 0; j := 2; Result := 0;
          for i := 1 to 4 do
            case i of
              j: Result := Result + 1;
              Lim..Lim: Result := Result + 10;
              j + 2: Result := Result + 100;
            end;
        end;
        end.)",
       "121 | n1 n2 n3 n4 n5 n6", -1},
  };
  // Labels are evaluated in order and only until one matches. In the last case i = 1 calls Lim
  // twice for the range 1..2 and adds 10, i = 2 matches j and calls nothing, i = 3 falls into
  // 3..4, and i = 4 misses 5..6 but equals j + 2: 10 + 1 + 10 + 100 = 121, with six notes. In
  // EEEiE the value 4 meets GI before the Double label is reached; the other values run into that
  // label and raise.
  for (const TCase& C : Cases) ExpectAgree(C);
}

// Three units each declare a G, and the routines of A and B call each other, so a unit-level name
// must be looked up in the unit of the routine that reads it, not in that of its caller. There is
// no fixed expected text; the token-read run is the measure.
TEST_F(UnitCallsReview, TwoUnitsWithVariablesOfOneName) {
  // The two units use each other. A call of BumpB changes B's own G and, through BumpA(100), also
  // the G of the routine that is waiting for it. With B.G at 0, RunA(3) first computes 6 + 101 +
  // 102 + 102 = 311: BumpB(3) gives 3 + 3 and leaves A.G at 101, then BumpA(1) returns 102 and the
  // last G reads 102.
  const std::map<String, String> Units = {
      {"A", R"(unit A;
uses B;
var G, K: Integer;
function BumpA(n: Integer): Integer; begin G := G + n; Result := G; end;
function RunA(n: Integer): Integer;
begin
  G := 1; K := 0;
  K := BumpB(n) + G + BumpA(1) + G;
  for G := 1 to BumpB(2) do K := K + G + BumpB(0);
  case BumpB(0) of
    G: K := K + 1000;
    G + 1: K := K + 2000;
  end;
  if BumpB(1) = G then K := K + 5;
  Result := K * 1000 + G;
end;
end.)"},
      {"B", R"(unit B;
uses A;
var G: Integer;
function BumpB(n: Integer): Integer; begin G := G + n; BumpA(100); Result := n + G; end;
end.)"}};
  // The G of the main unit is set to 5 and must still read 5 after RunA, while A.G and B.G show
  // what the calls did to the other two.
  const String Main = R"(unit M;
uses A, B;
var G: Integer;
function main: string;
begin
  G := 5;
  Result := IntToStr(RunA(3)) + ' ' + IntToStr(G) + ' ' + IntToStr(A.G) + ' ' + IntToStr(B.G);
end;
end.)";
  // Units is captured by reference, here and in the callback the program keeps. It is declared
  // before both programs and so is destroyed after them, which keeps the reference valid for as
  // long as either can ask for a unit.
  auto Serve = [&Units](TKxInterpreterProgram& P) {
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&Units](const String& Name, String& Source, bool& Done) {
      // Names are compared with Cmp instead of being looked up in the map, whose own ordering
      // would decide the match otherwise. Done stays as it came when no unit has the name.
      for (const auto& [UnitName, Text] : Units)
        if (Cmp(UnitName, Name)) Source = Text, Done = true;
    }));
  };
  // ExpectAgree creates its programs itself and leaves no place to attach the unit source, so this
  // test repeats its steps with programs of its own.
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  Serve(Read);
  Serve(Compiled);
  // The same two programs serve both runs, so the second also shows that nothing left over from
  // the first changes the outcome.
  for (int Run = 1; Run <= 2; ++Run) {
    // The token-read run has to finish before the counter is sampled. KxTokenReadStatements takes
    // no program, so statements read by this run would otherwise be charged to the compiled one.
    const String Want = Traced(Read, Main);
    const std::uint64_t Before = KxTokenReadStatements();
    const String Got = Traced(Compiled, Main);
    // (main's last statement reads A.G and B.G the evaluator's way)
    EXPECT_LE(KxTokenReadStatements() - Before, 1u) << "run " << Run;
    // The text compared holds the value or the error with its place, and after it the log.
    EXPECT_EQ(Got, Want);
  }
}
