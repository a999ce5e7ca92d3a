// Right sides and call arguments worked out on plain Integers (Integer
// operators around calls of routines that only compute), met by what can
// make them give up or go wrong late: values exactly at the Integer
// bounds and one past them, Int64 and Boolean operands, callees that
// overflow, recurse past the nesting limit or loop long, the statement
// hook or a name event switched on by the host in the middle of the run,
// a unit-level variable the host turns into a constant or takes away,
// an element or field target whose array or record the called routine
// replaces, targets of narrower types, host calls inside operands, two
// units laid out alike, and a routine whose body changes between runs.
// Each outcome, error place, host log and hook trace is the token reader's.
#include <map>

#include "KxInterpreter_Classes.h"
#include "TestBindings.h"
#include "UnitCallsTrace.h"

using namespace kxtest;
using namespace kxtest::unitcalls;

namespace {

// From now on the name G means a constant.
void ReviewComputedCallsShadowG(Variant& V, TKxInterpreterArgs&) {
  // This runs in the middle of a script, through the adapter of the program that Running points
  // to. G is 3 in the first four turns and 1000 in the last four, so the sum is 204 for the
  // squares, plus 12, plus 4000: 4216. A value of G kept from before the call would give less.
  Running->GetAdapter()->AddConst("Test", "G", 1000);
  // The scripts write k := RCCShadowG to make the call, so the routine has to give a value; 0 is a
  // filler they do not use in their sums.
  V = 0;
}
// Takes the unit variable G away.
void ReviewComputedCallsDropG(Variant& V, TKxInterpreterArgs&) {
  // The variable disappears while the loop that uses it is still running. The next statement that
  // names G, as operand or as target, must then report error 104 instead of using a place found in
  // an earlier turn.
  Running->GetAdapter()->SrcVars()->DeleteVar("", "G");
  V = 0;
}
// Switches on a name event noting every name asked from now on.
void ReviewComputedCallsNamesOn(Variant& V, TKxInterpreterArgs&) {
  // The event is installed from inside a running script, so statements that ran before without
  // asking the host have to begin asking at once.
  Running->SetOnGetValue(
      TKxInterpreterGetValue([](TObject*, const String& Name, Variant&, TKxInterpreterArgs&, bool&) {
        // The handler only notes the name and leaves both the value and the done flag alone, so
        // names keep their meaning. That is why this case ends in 880, just like the one that
        // switches the hook on.
        Log += " ?" + Name;
      }));
  V = 0;
}

// From now on the names Sq and Twice also name host routines of the
// program's adapter, which give -1.
void ReviewComputedCallsHostMinus(Variant& V, TKxInterpreterArgs&) { V = -1; }
void ReviewComputedCallsAddSq(Variant& V, TKxInterpreterArgs&) {
  // Added to the running program's adapter under the names of script routines that the loop has
  // already called. From turn 5 on both names give -1: the first four turns add 80, the last four
  // take away 12, and t ends at 68. The last Put stores -1 + 1 = 0 in D[8], hence 68 * 1000 + 0 =
  // 68000.
  Running->GetAdapter()->AddFunction("Test", "Sq", ReviewComputedCallsHostMinus, 1, {varInteger}, varInteger);
  Running->GetAdapter()->AddFunction("Test", "Twice", ReviewComputedCallsHostMinus, 1, {varInteger},
                                     varInteger);
  V = 0;
}

// From now on the name Twice also names a unit-level variable of the
// program's adapter, holding 7.
void ReviewComputedCallsAddTwiceVar(Variant& V, TKxInterpreterArgs&) {
  // The new variable has the same name as a script function that the loop has been calling with an
  // argument. From then on Twice(i) means a variable followed by brackets, and the run must stop
  // with error 181 instead of calling the function it found earlier.
  Running->GetAdapter()->SrcVars()->AddVar("", "Twice", "Integer", varInteger, 7, nullptr);
  V = 0;
}

// Notes that it ran and gives how many times it did.
int ReviewComputedCallsTicks = 0;
void ReviewComputedCallsTick(Variant& V, TKxInterpreterArgs&) {
  // Each call leaves a mark in the log and also gives a new number. An operand evaluated twice, or
  // in another order, therefore changes the trace and usually the sum too.
  Log += " tick";
  V = ++ReviewComputedCallsTicks;
}

// Traced with no name event at the start of the run.
String ReviewComputedCallsTraced(TKxInterpreterProgram& P, const String& Source) {
  // The count goes back to zero before each run. Without this the second program would get higher
  // numbers than the first, and its result would differ for no fault of its own.
  ReviewComputedCallsTicks = 0;
  P.SetOnGetValue(TKxInterpreterGetValue());
  const String Out = Traced(P, Source);
  // A script may have called RCCNamesOn, and that event stays on the program after the run.
  // Clearing it here, as well as before the run, keeps it from noting names in the next one.
  P.SetOnGetValue(TKxInterpreterGetValue());
  return Out;
}

// ExpectAgree, each run starting without a name event.
void ReviewComputedCallsAgree(const TCase& C) {
  // Both programs live through the two runs, so the second run meets whatever the first one left
  // in them. A script that changes the adapter must find the old state again: the same wanted
  // start has to hold in both runs.
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  for (int Run = 1; Run <= 2; ++Run) {
    const String Want = ReviewComputedCallsTraced(Read, C.Source);
    const String Got = ReviewComputedCallsTraced(Compiled, C.Source);
    EXPECT_EQ(Got, Want) << C.Name << ", run " << Run;
    // C.Want is compared as a prefix, by its own length. A long log can thus be given by its first
    // entries only, with the rest covered by the full comparison above. An outcome shorter than
    // C.Want comes back whole from substr and fails.
    EXPECT_EQ(Got.substr(0, std::strlen(C.Want)), C.Want) << C.Name << ": " << Got;
  }
}

class ReviewComputedCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    // The adapter is global and SetUp runs before each test, so the static initialiser adds the
    // routines just once per process.
    static bool Done = [] {
      TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(A);
      // Routines with no parameters can be named in a script without brackets, as in k :=
      // RCCHookOn, so that a bare name inside an expression may turn out to be a host call.
      A->AddFunction("Test", "RCCHookOn", HostHookOn, 0, {}, varInteger);
      A->AddFunction("Test", "RCCNamesOn", ReviewComputedCallsNamesOn, 0, {}, varInteger);
      A->AddFunction("Test", "RCCShadowG", ReviewComputedCallsShadowG, 0, {}, varInteger);
      A->AddFunction("Test", "RCCDropG", ReviewComputedCallsDropG, 0, {}, varInteger);
      A->AddFunction("Test", "RCCAddSq", ReviewComputedCallsAddSq, 0, {}, varInteger);
      A->AddFunction("Test", "RCCAddTwiceVar", ReviewComputedCallsAddTwiceVar, 0, {}, varInteger);
      A->AddFunction("Test", "RCCNote", HostNote, 1, {varVariant}, varVariant);
      A->AddFunction("Test", "RCCTick", ReviewComputedCallsTick, 0, {}, varInteger);
      return true;
    }();
    (void)Done;
  }
};

}  // namespace

// Operators whose result lands exactly on an Integer bound, or one past
// it, only in the last turn of a loop that ran the same statement before.
TEST_F(ReviewComputedCalls, ResultsAtTheIntegerBoundsAndPastThem) {
  // The loops run to 20 so that the statement has settled before the turn that matters.
  // Id(2147483627) + 20 is 2147483647, the highest Integer, and starting one higher gives
  // 2147483648, which only the Int64 target can hold. In the products the factor reaches 32748 +
  // 20 = 32768, and -65536 * 32768 is exactly the lowest Integer. In the division i - 21 becomes
  // -1 only in the last turn. Mul fails inside the callee, at i = 3, where the product is
  // 3000000000.
  const TCase Cases[] = {
      {"sums, differences and products at and past the bounds", R"(
        unit A;
        function Id(n: Integer): Integer; begin Result := n; end;
        function main: string;
        var i: Integer; x: Int64; s: string;
        begin
          s := '';
          for i := 0 to 20 do x := Id(2147483627) + i;
          s := s + IntToStr(x) + ' ';
          for i := 0 to 20 do x := Id(2147483628) + i;
          s := s + IntToStr(x) + ' ';
          for i := 0 to 20 do x := Id(-2147483628) - i;
          s := s + IntToStr(x) + ' ';
          for i := 0 to 20 do x := Id(-2147483629) - i;
          s := s + IntToStr(x) + ' ';
          for i := 0 to 20 do x := Id(-65536) * (32748 + i);
          s := s + IntToStr(x) + ' ';
          for i := 0 to 20 do x := Id(65536) * (32748 + i);
          s := s + IntToStr(x);
          Result := s;
        end;
        end.)",
       "2147483647 2147483648 -2147483648 -2147483649 -2147483648 2147483648"},
      {"the lowest Integer divided by minus one, and its remainder", R"(
        unit A;
        function Id(n: Integer): Integer; begin Result := n; end;
        function main: string;
        var i: Integer; x, y: Int64;
        begin
          for i := 0 to 20 do begin
            x := Id(-2147483647 - 1) div (i - 21);
            y := Id(-2147483647 - 1) mod (i - 21);
          end;
          Result := IntToStr(x) + ' ' + IntToStr(y);
        end;
        end.)",
       "2147483648 0"},
      {"an Integer target given a sum past the highest Integer", R"(
        unit A;
        function Id(n: Integer): Integer; begin Result := n; end;
        function main: Integer;
        var i, t: Integer;
        begin
          for i := 0 to 20 do t := Id(2147483628) + i;
          Result := t;
        end;
        end.)",
       "EVariantRangeCheckError: Range check error"},
      {"a callee whose own product leaves the Integers", R"(
        unit A;
        function Mul(a, b: Integer): Integer; begin Result := a * b; end;
        function main: Integer;
        var i, t: Integer;
        begin
          t := 0;
          for i := 1 to 5 do t := t + Mul(i, 1000000000) mod 7;
          Result := t;
        end;
        end.)",
       "EVariantRangeCheckError: Range check error while converting variant of type (Int64) into type (Integer)"},
  };
  for (const TCase& C : Cases) ReviewComputedCallsAgree(C);
}

// Targets of narrower or other types given what the calls worked out:
// in range for some turns of the loop, then past it.
TEST_F(ReviewComputedCalls, TargetsOfOtherTypesPastTheirRange) {
  // One kind of target for the same right side. Decl, Target and Init are pasted into the script
  // as they stand, so Decl and Init carry their own semicolons and Target must also be readable as
  // an expression.
  struct TTarget {
    const char* Decl;
    const char* Target;
    const char* Init;
    const char* Want;
  };
  // The right side gives 164, 199, 236, 275 and so on for i from 12: at 15 it is 225 + 150 - 100 =
  // 275, the first value above 255. The Byte variable and the Byte field therefore take three
  // values and then fail. A Boolean becomes True from any of these numbers, and a character of a
  // string takes only the first digit, which is why that row reads 1,1,2,2,3,3,4,4,5.
  const TTarget Targets[] = {
      {"y: Byte;", "y", "y := 0;", "164,199,236,15:Range check error"},
      {"w: Word;", "w", "w := 0;", "164,199,236,275,316,359,404,451,500, |"},
      {"c: Cardinal;", "c", "c := 0;", "164,199,236,275,316,359,404,451,500, |"},
      {"b: Boolean;", "b", "b := False;", "True,True,True,True,True,True,True,True,True, |"},
      {"s: string;", "s", "s := '';", "164,199,236,275,316,359,404,451,500, |"},
      {"d: Currency;", "d", "d := 0;", "164,199,236,275,316,359,404,451,500, |"},
      {"t: string;", "t[i mod 3 + 1]", "t := 'abc';", "1,1,2,2,3,3,4,4,5, |"},
      {"LA: array [0..3] of Int64;", "LA[i mod 4]", "LA[0] := 0;", "164,199,236,275,316,359,404,451,500, |"},
      {"DA: array [0..3] of Double;", "DA[i mod 4]", "DA[0] := 0;", "164,199,236,275,316,359,404,451,500, |"},
      {"VA: array [0..3] of Variant;", "VA[i mod 4]", "VA[i mod 4] := 'x';", "164,199,236,275,316,359,404,451,500, |"},
      {"R: TSmallRec;", "R.B", "R.B := 0;", "164,199,236,15:Range check error"},
  };
  for (const TTarget& T : Targets) {
    // The try is inside the loop, so a store that is refused is noted with its i and the next turn
    // tries again. Target is read back through VarToStr straight after the store, which shows what
    // was really kept and not what was computed.
    const String Source = String(R"(
        unit A;
        type TSmallRec = record B: Byte; N: Integer; end;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: string;
        var i: Integer; )") +
                          T.Decl + R"(
        begin
          )" + T.Init + R"(
          Result := '';
          for i := 12 to 20 do
            try
              )" + T.Target + R"( := Sq(i) + i * 10 - 100;
              Result := Result + VarToStr()" + T.Target + R"() + ',';
            except
              on E: Exception do Result := Result + IntToStr(i) + ':' + E.Message + ';';
            end;
        end;
        end.)";
    // TCase holds plain pointers, so the texts behind them must live until the check is done. Name
    // and Source are named variables for that reason; a temporary would be gone too early.
    const String Name = String("a target ") + T.Decl;
    ReviewComputedCallsAgree(TCase{Name.c_str(), Source.c_str(), T.Want});
  }
}

// Operands and results of types the plain Integers do not hold, beside
// calls that only compute, and callees that recurse too deep or run long.
TEST_F(ReviewComputedCalls, OperandsOfOtherTypesAndCalleesThatRunFar) {
  const TCase Cases[] = {
      {"Int64 and Boolean operands beside calls", R"(
        unit A;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function IsBig(n: Integer): Boolean; begin Result := n > 50; end;
        function main: string;
        var i, t: Integer; x: Int64; b, c: Boolean;
        begin
          t := 0; x := 5000000000; b := True; c := False;
          for i := 1 to 20 do begin
            x := x + Sq(i);
            t := t + Sq(i) mod 7;
            c := IsBig(Sq(i)) = b;
            if c then t := t + Sq(i) div (i - 10 - Ord(i = 10));
          end;
          Result := IntToStr(x) + ' ' + IntToStr(t);
          if c then Result := Result + ' T';
        end;
        end.)",
       "5000002870 375 T |"},
      {"a callee recursing past the nesting limit", R"(
        unit A;
        function Deep(n: Integer): Integer;
        begin if n = 0 then Result := 0 else Result := Deep(n - 1) + 1; end;
        function main: Integer;
        var i, t: Integer;
        begin
          t := 0;
          for i := 1 to 6 do t := t + Deep(i * i * i * 50) + 1;
          Result := t;
        end;
        end.)",
       "error 2: Error in unit 'A' on line 4 : Internal interpreter error: calls and statements nest more than 200 deep"},
      {"a callee looping long", R"(
        unit A;
        function Spin(n: Integer): Integer;
        var k: Integer;
        begin
          Result := 0;
          for k := 1 to n do Result := (Result + k * 7) mod 1009;
        end;
        function main: Integer;
        var i, t: Integer;
        begin
          t := 0;
          for i := 1 to 30 do t := (t + Spin(i * 200) * 3) mod 100003;
          Result := t;
        end;
        end.)",
       "53154 |"},
      {"a call statement whose argument divides by zero, caught", R"(
        unit A;
        var Acc: Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        procedure Add(n: Integer); begin Acc := Acc + n; end;
        function main: string;
        var i: Integer; s: string;
        begin
          Acc := 0; s := '';
          for i := 1 to 12 do
            try
              Add(Sq(i) div (i mod 4));
            except
              on E: Exception do s := s + IntToStr(i) + ':' + E.Message + ';';
            end;
          Result := IntToStr(Acc) + ' ' + s;
        end;
        end.)",
       "236 4:Division by zero;8:Division by zero;12:Division by zero; |"},
      {"a routine that does more, recursing to the nesting limit around them", R"(
        unit A;
        var G: Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function Walk(n: Integer): Integer;
        var t: Integer;
        begin
          G := G + 1;
          t := Sq(n) + 1;
          if n > 0 then t := t + Walk(n - 1);
          Result := t mod 1000;
        end;
        function main: Integer;
        var i, t: Integer;
        begin
          G := 0; t := 0;
          for i := 1 to 12 do t := t + Walk(i * 20) + Sq(i);
          Result := t;
        end;
        end.)",
       "error 2: Error in unit 'A' on line 9 : Internal interpreter error: calls and statements nest more than 200 deep"},
      {"a lone call's routine raising, switching the hook on, changing the operands", R"(
        unit A;
        var G: Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function Outer(n: Integer): Integer;
        var k: Integer;
        begin
          if n = 17 then raise Exception.Create('seventeen');
          if n = 26 then k := RCCHookOn;
          G := G + n;
          Result := n - 1;
        end;
        function main: string;
        var i, t: Integer; s: string;
        begin
          G := 0; t := 0; s := '';
          for i := 1 to 7 do
            try
              t := Outer(Sq(i) + 1);
              t := t + Outer(Sq(i + 1) + G mod 2) * 0 + G;
            except
              on E: Exception do s := s + IntToStr(i) + ':' + E.Message + ';';
            end;
          Result := IntToStr(t) + ' ' + IntToStr(G) + ' ' + s;
        end;
        end.)",
       "345 296 3:seventeen;4:seventeen; | @"},
  };
  // The last case depends on reading operands at the right moment. In turn 7, Outer(50) makes G
  // 231 and t 49, then Outer(64 + 231 mod 2) adds 65, and only after that is G read as 296: 49 + 0
  // + 296 = 345. An early reading of G would give 280. In turn 3 the inner argument is 17 and
  // raises, and in turn 4 the first one does.
  for (const TCase& C : Cases) ReviewComputedCallsAgree(C);
}

// The host switches the statement hook or a name event on in the middle
// of a loop, or changes what a unit-level name means: the statements
// after it see that from the next statement on.
TEST_F(ReviewComputedCalls, TheHostChangingThingsMidRun) {
  const TCase Cases[] = {
      {"the statement hook switched on", R"(
        unit A;
        var D: array [0..15] of Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: Integer;
        var i, k, t: Integer;
        begin
          t := 0;
          for i := 1 to 8 do begin
            if i = 5 then k := RCCHookOn;
            t := t + Sq(i) * 2;
            D[i] := Sq(i) + t;
          end;
          Result := t + D[8];
        end;
        end.)",
       "880 | @"},
      {"a name event switched on", R"(
        unit A;
        var D: array [0..15] of Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: Integer;
        var i, k, t: Integer;
        begin
          t := 0;
          for i := 1 to 8 do begin
            if i = 5 then k := RCCNamesOn;
            t := t + Sq(i) * 2;
            D[i] := Sq(i) + t;
          end;
          Result := t + D[8];
        end;
        end.)",
       "880 | ?Sq ?Sq"},
      {"a unit-level variable made a constant", R"(
        unit A;
        var G: Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: Integer;
        var i, k, t: Integer;
        begin
          G := 3; t := 0;
          for i := 1 to 8 do begin
            if i = 5 then k := RCCShadowG;
            t := t + Sq(i) + G;
          end;
          Result := t;
        end;
        end.)",
       "4216 |"},
      {"a unit-level variable taken away", R"(
        unit A;
        var G: Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: Integer;
        var i, k, t: Integer;
        begin
          G := 3; t := 0;
          for i := 1 to 8 do begin
            if i = 5 then k := RCCDropG;
            t := t + Sq(i) + G;
          end;
          Result := t;
        end;
        end.)",
       "error 104: Error in unit 'A' on line 11 : Undeclared identifier 'G'"},
      {"host routines of the callees' names added", R"(
        unit A;
        var D: array [0..15] of Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function Twice(n: Integer): Integer; begin Result := n * 2; end;
        procedure Put(a, b: Integer); begin D[a] := b; end;
        function main: Integer;
        var i, k, t: Integer;
        begin
          t := 0;
          for i := 1 to 8 do begin
            if i = 5 then k := RCCAddSq;
            t := t + Sq(i) * 2 + Twice(i);
            Put(i, Twice(Sq(i)) + 1);
          end;
          Result := t * 1000 + D[8];
        end;
        end.)",
       "68000 |"},
      {"a unit-level variable of a callee's name added", R"(
        unit A;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function Twice(n: Integer): Integer; begin Result := n * 2; end;
        function main: Integer;
        var i, k, t: Integer;
        begin
          t := 0;
          for i := 1 to 8 do begin
            if i = 5 then k := RCCAddTwiceVar;
            t := t + Sq(i) * 2 + Twice(i);
          end;
          Result := t;
        end;
        end.)",
       // The variable hides the routine and takes no arguments.
       "error 181"},
      {"a unit-level target taken away", R"(
        unit A;
        var G: Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: Integer;
        var i, k: Integer;
        begin
          G := 3;
          for i := 1 to 8 do begin
            if i = 5 then k := RCCDropG;
            G := Sq(i) + 1;
          end;
          Result := k;
        end;
        end.)",
       "error 104: Error in unit 'A' on line 11 : Undeclared identifier 'G'"},
  };
  for (const TCase& C : Cases) {
    ReviewComputedCallsAgree(C);
  }
}

// Operands whose reading runs host code (noted in the log) beside calls
// that only compute: each host call runs once, in the token reader's order.
TEST_F(ReviewComputedCalls, HostCallsInsideOperandsRunOnce) {
  // RCCNote leaves its argument in the log, and the offsets 10, 20, 30 tell which statement of a
  // turn made the call: n21 is the third statement of turn 1. In the second case n1 is noted
  // although Sq(1) > 3 is False, so both sides of the and are read. That case stops in turn 3,
  // where Sq(3) is divided by Sq(0) = 0 before RCCNote(33) is reached, so the log ends with n23.
  const TCase Cases[] = {
      {"an element index, a field's index and a built-in's argument", R"(
        unit A;
        type TItem = record W, V: Integer; end;
        var D: array [0..7] of Integer; Items: array [0..7] of TItem;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: Integer;
        var i, t: Integer;
        begin
          t := 0;
          for i := 0 to 7 do begin D[i] := i * 3; Items[i].W := i + 100; end;
          for i := 1 to 5 do begin
            t := t + Sq(i) + D[RCCNote(i) mod 8];
            t := t + Sq(i) + Items[RCCNote(i + 10) mod 8].W;
            t := t + Sq(i) + Abs(RCCNote(i + 20));
            t := t + Sq(i) + Length(IntToStr(RCCNote(i + 30)));
            t := t - Sq(i) - -RCCNote(i + 40);
            t := t - Ord(RCCNote(i + 50) > 53) + Sq(i);
          end;
          Result := t;
        end;
        end.)",
       "1128 | n1 n11 n21 n31 n41 n51 n2 "},
      {"operators giving up after a host call ran", R"(
        unit A;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: string;
        var i, t: Integer; b: Boolean;
        begin
          t := 0;
          for i := 1 to 5 do begin
            b := (Sq(i) > 3) and (RCCNote(i) > 2);
            t := t + (Sq(i) shl 1) + RCCNote(i + 10) * Sq(i);
            t := t + Sq(RCCNote(i + 20)) div (i - 3 - Ord(i = 3));
            t := t + Sq(i) div Sq(i - 3 - Ord(i <> 3)) + RCCNote(i + 30);
          end;
          Result := IntToStr(t);
          if b then Result := Result + ' T';
        end;
        end.)",
       "EDivByZero: Division by zero | n1 n11 n21 n31 n2 n12 n22 n32 n3 n13 n23"},
      {"host calls inside a built-in or an index left of an operator that gives up", R"(
        unit A;
        var D: array [0..7] of Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: Integer;
        var i, t: Integer;
        begin
          t := 0;
          for i := 1 to 4 do begin
            t := t + D[RCCNote(i) mod 8] + (Sq(i) shl 1);
            t := t + Abs(RCCNote(i + 10)) + (Sq(i) shl 1);
            t := t + Length(IntToStr(RCCNote(i + 20))) + Sq(i) xor 3;
          end;
          Result := t;
        end;
        end.)",
       "204 | n1 n11 n21 n2 n12 n22 n3 n13 n23 n4 n14 n24"},
      {"a host routine named without brackets", R"(
        unit A;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: Integer;
        var i, t: Integer; L: TStringList;
        begin
          t := 0;
          L := TStringList.Create;
          for i := 1 to 5 do begin
            L.Add('x');
            t := t + Sq(i) + RCCTick;
            t := t + RCCTick * 0 + (Sq(i) shl 1);
            t := t + L.Count * Sq(i) + L.Count div Sq(i - 2 - Ord(i = 2));
            t := RCCTick + t + Sq(i) div (i - 4 - Ord(i = 4)) + RCCTick;
          end;
          L.Free;
          Result := t;
        end;
        end.)",
       "555 | tick"},
      {"a call statement and a lone call beside host calls", R"(
        unit A;
        var Acc: Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        procedure Add2(a, b: Integer); begin Acc := Acc + a * 10 + b; end;
        function Two(a, b: Integer): Integer; begin Result := a - b; end;
        function main: Integer;
        var i, t: Integer;
        begin
          Acc := 0; t := 0;
          for i := 1 to 5 do begin
            Add2(Sq(i), Abs(RCCNote(i)));
            t := t + Two(Sq(i) + 1, RCCNote(i + 10) mod 3);
            t := Two(Sq(i), Sq(RCCNote(i + 20)) div (i - 2 - Ord(i = 2)));
          end;
          Result := Acc * 1000 + t;
        end;
        end.)",
       "564817 | n1 n11 n21 n2 "},
  };
  // A wrong result can come from a repeated or skipped call, and the log tells them apart. For the
  // last case Acc is 10 * 55 + 15 = 565 and t ends as 25 - 625 div 3 = -183, so the result is
  // 565000 - 183 = 564817.
  for (const TCase& C : Cases) ReviewComputedCallsAgree(C);
}

// A routine called for the value of an element or field target replaces
// the array or record the target was found in.
TEST_F(ReviewComputedCalls, TargetsWhoseOwnerTheCallReplaces) {
  // The place of the target must not be kept across the call. In the second case turn 1 renews D
  // with 4 + 2 mod 5 = 6 elements, so index 4 exists; turn 2 leaves only 4 elements, and index 5
  // fails. In the record case the call first copies 100 * i into Rec.W, and the store that follows
  // puts n there. Other.W has to stay 600: a store that reached Other through the copy would show
  // 37 there.
  const TCase Cases[] = {
      {"an element of an array the call shrinks", R"(
        unit A;
        var D: array of Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function Shrink(n: Integer): Integer; begin SetLength(D, 2); Result := n; end;
        function main: string;
        var i: Integer; s: string;
        begin
          s := '';
          for i := 1 to 6 do begin
            SetLength(D, 10);
            try
              D[7] := Shrink(Sq(i) + 1);
            except
              on E: Exception do s := s + IntToStr(i) + ':' + E.Message + ';';
            end;
          end;
          Result := IntToStr(Length(D)) + ' ' + s;
        end;
        end.)",
       "2 1:Array index out of bounds;"},
      {"an element of an array the call makes anew", R"(
        unit A;
        var D: array of Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function Renew(n: Integer): Integer; begin SetLength(D, 0); SetLength(D, 4 + n mod 5); Result := n; end;
        function main: string;
        var i: Integer; s: string;
        begin
          s := '';
          SetLength(D, 10);
          for i := 1 to 8 do
            try
              D[3 + i mod 3] := Renew(Sq(i) + 1);
              s := s + IntToStr(Length(D)) + ':' + IntToStr(D[3 + i mod 3]) + ',';
            except
              on E: Exception do s := s + IntToStr(i) + ':' + E.Message + ';';
            end;
          Result := s;
        end;
        end.)",
       "6:2,2:Array index out of bounds;4:10,6:17,"},
      {"a field of a record the call assigns anew", R"(
        unit A;
        type TItem = record W, V: Integer; end;
        var Rec, Other: TItem;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function Replace(n: Integer): Integer; begin Rec := Other; Result := n; end;
        function main: string;
        var i: Integer; s: string;
        begin
          s := '';
          for i := 1 to 6 do begin
            Other.W := 100 * i;
            Rec.W := Replace(Sq(i) + 1);
            s := s + IntToStr(Rec.W) + ',';
          end;
          Result := s + ' ' + IntToStr(Other.W);
        end;
        end.)",
       "2,5,10,17,26,37, 600 |"},
  };
  for (const TCase& C : Cases) ReviewComputedCallsAgree(C);
}

// One program given sources in turn whose routines keep their names and
// places but change their bodies: a callee that only computed writes a
// unit-level variable next time, and the other way round.
TEST_F(ReviewComputedCalls, BodiesChangingBetweenRuns) {
  // Only the body of Sq differs between the texts. Everything before it is the same, so the
  // routine begins at the same place under the same name each time, and neither is enough to tell
  // that the body is new. G is added to the result so that a body that writes it can be seen: 20
  // turns with two calls each make it 40.
  auto Source = [](const char* SqBody) {
    return String(R"(
        unit A;
        var G: Integer;
        function Sq(n: Integer): Integer; begin )") +
           SqBody + R"( end;
        function main: Integer;
        var i, t: Integer;
        begin
          G := 0; t := 0;
          for i := 1 to 20 do t := (t + Sq(i) * 3 + Sq(i + 1)) mod 10007;
          Result := t * 100 + G;
        end;
        end.)";
  };
  TKxInterpreterProgram Compiled(nullptr);
  // The order goes from a body that only computes to one that writes G, and back again. The fourth
  // body raises part of the way through: at i = 4 the second call is Sq(5), which divides 5 by 5 -
  // 5 = 0. The program is then given the first body once more, so it must also recover from a run
  // that ended in an error.
  ExpectSourcesInTurnAgree(Compiled, std::vector<String>{
                                         Source("Result := n * n;     "),
                                         Source("G := G + 1; Result := n;"),
                                         Source("Result := n + n;     "),
                                         Source("Result := n div (n - 5);"),
                                         Source("Result := n * n;     "),
                                     });
}


namespace {

// Adds the last error to the listened outcome. Most errors here are caught by the script itself,
// so the code, place and line that LastError holds would not otherwise appear in the compared
// text.
String ReviewComputedCallsWithLastError(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                                        std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

}  // namespace

// Operands beside the calls that fail to be read, or stop being Integers,
// in a later turn of the loop: the error, its place and the last error are
// the token reader's, and the turns before went on as they did.
TEST_F(ReviewComputedCalls, OperandsThatFailLate) {
  // D is never written, so its elements are 0 and t is 16 + 25 + 36 + 49 = 126 for i from 4 to 7,
  // until index 8 leaves the array. In the second case V holds i for three turns, which gives 36,
  // then '7' adds 112 and 175, then 2.5 adds 90 and 122.5. The sum 535.5 is stored in an Integer
  // as 536, and the empty V of the last two turns adds nothing to it.
  ExpectUnitCasesAgree(
      "unit M;\nvar D: array [0..7] of Integer;\n  V: Variant;\n"
      "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n",
      {
          {"an element operand past its bounds",
           "function main: string;\nvar i, t: Integer;\nbegin\n  t := 0;\n  Result := '';\n"
           "  for i := 4 to 10 do\n    try\n      t := t + Sq(i) + D[i];\n    except\n"
           "      on E: Exception do Result := Result + IntToStr(i) + ':' + E.Message + ';';\n    end;\n"
           "  Result := IntToStr(t) + ' ' + Result;\nend;",
           "= 126 8:Array index out of bounds;9:Array index out of bounds;10:Array index out of bounds;", true},
          {"a Variant operand that turns into a string, a Double, then empty",
           "function main: string;\nvar i, t: Integer;\n  e: Variant;\nbegin\n  t := 0;\n  Result := '';\n"
           "  for i := 1 to 9 do begin\n    if i = 4 then V := '7';\n    if i = 6 then V := 2.5;\n"
           "    if i = 8 then V := e;\n    if i < 4 then V := i;\n"
           "    try\n      t := t + Sq(i) * V;\n    except\n"
           "      on E: Exception do Result := Result + IntToStr(i) + ':' + E.Message + ';';\n    end;\n  end;\n"
           "  Result := IntToStr(t) + ' ' + Result;\nend;",
           "= 536 ", true},
      },
      ReviewComputedCallsWithLastError);
}

// Two units laid out alike, each with its own Step and Half at the same
// places and a loop that works out Step and Half of its own unit: the
// program runs the loops in turn, each run after the other's.
TEST_F(ReviewComputedCalls, RoutinesOfTwoUnitsLaidOutAlike) {
  // The units use each other and have routines of the same names at the same places, differing
  // only in their bodies, so a routine must be told apart by its unit as well. If RunB took Step
  // from C, its first turn would add 3 * 3 = 9 instead of 2 * 3 = 6, and the totals would differ
  // from there on. Each G carries its unit's total from one call to the next within a run.
  const std::map<String, String> Units = {
      {"B", "unit B;\nuses C;\nvar G: Integer;\n"
            "function Step(n: Integer): Integer; begin Result := n + 1; end;\n"
            "function Half(n: Integer): Integer; begin Result := n div 2; end;\n"
            "function RunB(k: Integer): Integer;\nvar i, t: Integer;\nbegin\n  t := G;\n"
            "  for i := 1 to k do t := (t + Step(i) * 3 + Half(Step(t))) mod 10007;\n"
            "  G := t;\n  Result := t;\nend;\nend."},
      {"C", "unit C;\nuses B;\nvar G: Integer;\n"
            "function Step(n: Integer): Integer; begin Result := n * 3; end;\n"
            "function Half(n: Integer): Integer; begin Result := n mod 5; end;\n"
            "function RunC(k: Integer): Integer;\nvar i, t: Integer;\nbegin\n  t := G;\n"
            "  for i := 1 to k do t := (t + Step(i) * 3 + Half(Step(t))) mod 10007;\n"
            "  G := t;\n  Result := t;\nend;\nend."},
  };
  // The calls alternate, so each loop runs again straight after its twin has run. The growing
  // counts, r * 5 and r * 4, also make the two loops differ in length.
  const String Source =
      "unit A;\nuses B, C;\nfunction main: string;\nvar r: Integer;\nbegin\n  Result := '';\n"
      "  for r := 1 to 6 do Result := Result + IntToStr(RunB(r * 5)) + ':' + IntToStr(RunC(r * 4)) + ' ';\n"
      "end;\nend.";
  // The handler refers to Units and does not copy it. Units is declared before the two programs,
  // so it is destroyed after them and stays valid for as long as they can ask for a unit.
  auto Serve = [&Units](TKxInterpreterProgram& P) {
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&Units](const String& Name, String& Text, bool& Done) {
      // A name that is not in the map leaves Text and Done as they were, so a unit is only
      // answered for when its source has really been supplied.
      for (const auto& [UnitName, UnitText] : Units)
        if (Cmp(UnitName, Name)) Text = UnitText, Done = true;
    }));
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  Serve(Read);
  Serve(Compiled);
  // The same two programs run the source twice, and the same text is wanted both times. That can
  // only hold if both unit-level G variables start from 0 again in the second run.
  for (int Run = 1; Run <= 2; ++Run) {
    const String Want = ReviewComputedCallsTraced(Read, Source);
    EXPECT_EQ(ReviewComputedCallsTraced(Compiled, Source), Want) << "run " << Run;
    // The token reader's text is held against fixed numbers too, so that both ways being wrong
    // together would be noticed. RunB(5) passes through 6, 18, 39 and 74 to 129: in the last turn
    // 74 + 6 * 3 + 75 div 2 = 129. RunC(4) passes through 9, 29 and 58 to 98.
    EXPECT_EQ(Want, "129:98 8772:439 4255:1163 4473:2420 8298:4350 2214:7098  |");
  }
}
