// Right sides and call arguments made of Integer operators and calls of
// routines that only compute (`t := (t + Sq(A[k]) + Items[k].W * Sq(i)) mod
// 1000003`, `Add((Twice(i) + 1) mod 7)`), run again and again in loops so
// that later runs find the calls' targets standing: every target kind
// (local, unit-level, element, field, a call statement), results that leave
// the Integers (an Int64, a Double or Byte target), errors raised in a
// callee or by the caller's own operator, callees that do more than
// compute beside ones that only compute. The compiled body gives the token
// reader's value, error, place, line, last error, stream position, hook
// and name-event traces, and reads no statement from the tokens.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String CallSpeedComputedRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                            std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value());
}

// Sq, Mix, Twice, IsOdd, Pick, Dv and Deep only compute; Note and Add
// write unit-level variables; Scaled reads one.
const char* const CallSpeedComputedDecls =
    "unit M;\n"
    "type\n  TItem = record\n    W, V: Integer;\n  end;\n"
    "var\n  A: array [0..63] of Integer;\n  Items: array [0..63] of TItem;\n"
    "  G, Acc, Factor: Integer;\n  Trace: string;\n  Rec: TItem;\n"
    "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n mod 1009;\nend;\n"
    "function Mix(a, b: Integer): Integer;\nbegin\n  Result := (a * 31 + b) mod 65521;\nend;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
    "function IsOdd(n: Integer): Boolean;\nbegin\n  Result := n mod 2 = 1;\nend;\n"
    "function Pick(b: Boolean; n: Integer): Integer;\nbegin\n  if b then Result := n else Result := -n;\nend;\n"
    "function Dv(a, b: Integer): Integer;\nbegin\n  Result := a div b;\nend;\n"
    "function Deep(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0 else Result := Deep(n - 1) + 1;\nend;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "procedure Add(n: Integer);\nbegin\n  Acc := (Acc + n) mod 1000003;\nend;\n"
    "function Scaled(n: Integer): Integer;\nbegin\n  Result := n * Factor;\nend;\n";

void ExpectCallSpeedComputedCases(std::initializer_list<TBothWaysCase> Cases) {
  ExpectUnitCasesAgree(CallSpeedComputedDecls, Cases, CallSpeedComputedRun);
}

}  // namespace

class CallSpeedComputed : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Each kind of target, the calls' values reaching it through operators.
TEST_F(CallSpeedComputed, TargetsOfEveryKind) {
  ExpectCallSpeedComputedCases({
      {"locals, elements and fields in one loop",
       "function main: Integer;\nvar i, k, t: Integer;\nbegin\n"
       "  for i := 0 to 63 do begin\n    A[i] := i * 17 mod 64;\n    Items[i].W := i mod 9 + 1;\n"
       "    Items[i].V := i * 3 mod 50;\n  end;\n  t := 0;\n"
       "  for i := 1 to 300 do begin\n    k := i and 63;\n"
       "    t := (t + Sq(A[k]) + Items[k].W * Sq(i mod 50)) mod 1000003;\n"
       "    A[k] := (Mix(A[k], Items[k].V) + A[(k + 1) and 63]) mod 64;\n"
       "    Items[k].V := (Sq(Items[k].W + i) + t) mod 50;\n  end;\n"
       "  for i := 0 to 63 do t := Mix(t, A[i] + Items[i].V);\n  Result := t;\nend;",
       "= 9866", true},
      {"unit-level variable and unit-level record's field",
       "function main: string;\nvar i: Integer;\nbegin\n  G := 1;\n  Rec.W := 0;\n"
       "  for i := 1 to 40 do begin\n    G := (Sq(i) + G * 3) mod 10007;\n    Rec.W := Rec.W + Twice(Sq(i)) - 1;\n  end;\n"
       "  Result := IntToStr(G) + ' ' + IntToStr(Rec.W);\nend;",
       "= 641 26078", true},
      {"a call statement and a lone call whose arguments have calls",
       "function main: Integer;\nvar i, j: Integer;\nbegin\n  Acc := 0;\n  j := 0;\n"
       "  for i := 1 to 200 do begin\n    Add((Twice(i) + 1) mod 7);\n    Add(Sq(i) - Twice(j));\n"
       "    j := Mix(Sq(i), i + 1);\n  end;\n  Result := Acc + j;\nend;",
       "= -748346", true},
      {"Boolean results as values and as arguments",
       "function main: string;\nvar i, t: Integer;\n  b: Boolean;\nbegin\n  t := 0;\n"
       "  for i := 1 to 30 do begin\n    b := IsOdd(Sq(i) + 1);\n    t := t + Pick(IsOdd(Twice(i) + i), Sq(i));\n"
       "  end;\n  if b then Result := IntToStr(t) + ' odd' else Result := IntToStr(t) + ' even';\nend;",
       "= -465 odd", true},
      {"a Double, a Byte and a Variant target",
       "function main: string;\nvar i: Integer;\n  d: Double;\n  y: Byte;\n  v: Variant;\nbegin\n"
       "  for i := 1 to 20 do begin\n    d := Sq(i) + 1;\n    y := Sq(i) mod 200 + 1;\n    v := Twice(i) * 3;\n  end;\n"
       "  Result := FloatToStr(d / 2) + ' ' + IntToStr(y) + ' ' + VarToStr(v);\nend;",
       "= 200.5 1 120", true},
  });
}

// Values that leave the Integers and errors: in the caller's operators, in
// a callee, an element target out of its bounds, and recursion.
TEST_F(CallSpeedComputed, ValuesAndErrorsBeyondIntegers) {
  ExpectCallSpeedComputedCases({
      {"an Int64 from the caller's operator, late in the loop",
       "function main: string;\nvar i: Integer;\n  x: Int64;\nbegin\n  x := 0;\n"
       "  for i := 1 to 30 do x := Twice(i * 1000) * (i * 3000);\n  Result := IntToStr(x);\nend;",
       "= 5400000000", true},
      {"an Integer local given an Int64 late in the loop",
       "function main: Integer;\nvar i, t: Integer;\nbegin\n  t := 0;\n"
       "  for i := 1 to 30 do t := Twice(i * 1000) * (i * 3000);\n  Result := t;\nend;",
       "EVariantRangeCheckError: Range check error", true},
      {"a callee dividing by zero, caught each time",
       "function main: string;\nvar i, t: Integer;\nbegin\n  t := 0;\n  Trace := '';\n"
       "  for i := 1 to 8 do\n    try\n      t := t + Dv(100, i mod 4) * 2;\n    except\n"
       "      on E: Exception do Trace := Trace + IntToStr(i) + ':' + E.Message + ';';\n    end;\n"
       "  Result := IntToStr(t) + ' ' + Trace;\nend;",
       "= 732 4:Division by zero;8:Division by zero;", true},
      {"the caller's own division by zero, uncaught",
       "function main: Integer;\nvar i, t: Integer;\nbegin\n  t := 0;\n"
       "  for i := 1 to 10 do t := t + Sq(i) div (5 - i);\n  Result := t;\nend;",
       "EDivByZero: Division by zero at", true},
      {"an element target out of its bounds",
       "function main: Integer;\nvar i: Integer;\nbegin\n"
       "  for i := 60 to 70 do A[i] := Sq(i) + 1;\n  Result := A[63];\nend;",
       "error", false},
      {"a recursive callee, deeper each time",
       "function main: Integer;\nvar i, t: Integer;\nbegin\n  t := 0;\n"
       "  for i := 1 to 40 do t := t + Deep(i) + Sq(i);\n  Result := t;\nend;",
       "= 13879", true},
  });
}

// Callees that do more than compute, beside ones that only compute: each
// runs once, in the token reader's order, and sees the unit-level values
// the earlier statements left.
TEST_F(CallSpeedComputed, CalleesThatDoMoreThanCompute) {
  ExpectCallSpeedComputedCases({
      {"a callee writing a unit-level variable between two that compute",
       "function main: string;\nvar i, t: Integer;\nbegin\n  t := 0;\n  Trace := '';\n"
       "  for i := 1 to 12 do t := Sq(i) + Note(Twice(i)) * Sq(i + 1);\n"
       "  Result := IntToStr(t) + ' ' + Trace;\nend;",
       "= 4200 2,4,6,8,10,12,14,16,18,20,22,24,", true},
      {"a callee reading a unit-level variable another statement changes",
       "function main: Integer;\nvar i, t: Integer;\nbegin\n  t := 0;\n"
       "  for i := 1 to 30 do begin\n    Factor := i mod 4;\n    t := t + Scaled(Sq(i)) + Sq(Factor);\n  end;\n"
       "  Result := t;\nend;",
       "= 14084", true},
  });
}

}  // namespace kxtest
