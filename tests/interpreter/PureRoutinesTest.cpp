// Routines that only compute on Integers and Booleans run their whole call
// tree on frames of plain numbers once they are called from compiled code.
// Each program here runs token-read and, twice, compiled in one program
// object (the second run takes the trees the first kept): the outcome is
// the token reader's every time. The programs call the routines from loops
// and recursions, so that most calls start such a tree; they reach what
// makes a tree stop (results outside the Integer range, division by zero,
// the interpreter's limits near) and what must keep a kept tree from being
// used (a changed source, a host routine taking a routine's name, the
// statement hook, the name event, another current unit).
#include <vector>

#include "Helpers.h"
#include "HookTrace.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

struct TPureCase {
  const char* Name;
  const char* Source;
  const char* Want;  // the outcome; empty: whatever the token reader gives
};

class PureRoutines : public TCompiledAgreesTable<TPureCase> {};

TEST_P(PureRoutines, CompiledAgreesWithTheTokenReader) {
  Check(GetParam());
}

const TPureCase PureShapeCases[] = {
    {"Ackermann over a grid, the inner call among the outer call's arguments",
     "unit T;\n"
     "function Ack(m, n: Integer): Integer;\nbegin\n"
     "  if m = 0 then Result := n + 1\n  else if n = 0 then Result := Ack(m - 1, 1)\n"
     "  else Result := Ack(m - 1, Ack(m, n - 1));\nend;\n"
     "function main: string;\nvar m, n, r: Integer;\nbegin\n  Result := '';\n"
     "  for m := 0 to 3 do\n    for n := 0 to 4 do begin\n"
     "      r := Ack(m, n);\n      Result := Result + IntToStr(r) + ',';\n    end;\nend;\nend.",
     "1,2,3,4,5,2,3,4,5,6,3,5,7,9,11,5,13,29,61,125,"},
    {"Fibonacci, two calls in one sum",
     "unit T;\n"
     "function Fib(n: Integer): Integer;\nbegin\n"
     "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\nend;\n"
     "function main: string;\nvar i, r, s: Integer;\nbegin\n  s := 0;\n"
     "  for i := 0 to 20 do begin\n    r := Fib(i);\n    s := s + r;\n  end;\n"
     "  Result := IntToStr(s) + '/' + IntToStr(r);\nend;\nend.",
     "17710/6765"},
    {"Booleans from routines calling each other in turn, in assignments and conditions",
     "unit T;\n"
     "function IsEven(n: Integer): Boolean;\nbegin\n"
     "  if n = 0 then Result := True else Result := IsOdd(n - 1);\nend;\n"
     "function IsOdd(n: Integer): Boolean;\nbegin\n"
     "  if n = 0 then Result := False else Result := IsEven(n - 1);\nend;\n"
     "function main: string;\nvar i: Integer; b: Boolean;\nbegin\n  Result := '';\n"
     "  for i := 0 to 12 do begin\n    b := IsEven(i * 7);\n"
     "    if b then Result := Result + 'e' else Result := Result + 'o';\n  end;\n"
     "  if IsOdd(151) and not IsEven(151) then Result := Result + '!';\nend;\nend.",
     "eoeoeoeoeoeoe!"},
    {"Integer and Boolean locals, each starting as declared on every call of a recursion",
     "unit T;\n"
     "function Steps(n: Integer): Integer;\nvar next, seen: Integer; odd, done: Boolean;\nbegin\n"
     "  seen := seen + 1;\n  done := done or (n <= 1);\n  odd := n and 1 = 1;\n"
     "  if done then Result := seen - 1\n  else begin\n"
     "    if odd then next := 3 * n + 1 else next := n div 2;\n"
     "    Result := Steps(next) + seen;\n  end;\nend;\n"
     "function main: string;\nvar i, r, s: Integer;\nbegin\n  s := 0;\n"
     "  for i := 1 to 30 do begin\n    r := Steps(i);\n    s := s + r;\n  end;\n"
     "  r := Steps(27);\n  Result := IntToStr(s) + '/' + IntToStr(r);\n  r := Steps(97);\n"
     "  Result := Result + '/' + IntToStr(r);\nend;\nend.",
     "441/111/118"},
    {"a Result never assigned on some paths, read before it is assigned",
     "unit T;\n"
     "function Count(n: Integer): Integer;\nbegin\n"
     "  if n > 0 then Result := Result + Count(n - 1) + 1;\nend;\n"
     "function Flag(n: Integer): Boolean;\nbegin\n  if n > 5 then Result := True;\nend;\n"
     "function main: string;\nvar i, r: Integer; b: Boolean;\nbegin\n  Result := '';\n"
     "  for i := 0 to 8 do begin\n    r := Count(i);\n    b := Flag(i);\n"
     "    Result := Result + IntToStr(r);\n"
     "    if b then Result := Result + 'y,' else Result := Result + 'n,';\n"
     "  end;\nend;\nend.",
     "0n,1n,2n,3n,4n,5n,6y,7y,8y,"},
    {"parameters assigned in the callee, the caller's own unchanged",
     "unit T;\n"
     "function Shrink(n: Integer): Integer;\nbegin\n"
     "  n := n div 2;\n  if n = 0 then Result := 0 else Result := Shrink(n) + n;\nend;\n"
     "function Twice(n: Integer): Integer;\nbegin\n  n := n + n;\n  Result := n;\nend;\n"
     "function Both(n: Integer): Integer;\nbegin\n"
     "  Result := Twice(n) + n + Shrink(n) * 1000 + n;\nend;\n"
     "function main: string;\nvar i, r: Integer;\nbegin\n  Result := '';\n"
     "  for i := 1 to 6 do begin\n"
     "    case i of 1: r := 0; 2: r := 1; 3: r := 5; 4: r := 100; 5: r := -77; 6: r := 12345; end;\n"
     "    r := Both(r);\n    Result := Result + IntToStr(r) + ',';\n  end;\nend;\nend.",
     "0,4,3020,97400,-73308,12388380,"},
    {"every operator on Integers and Booleans, a Boolean parameter given a comparison",
     "unit T;\n"
     "function Pick(c: Boolean; x, y: Integer): Integer;\nbegin\n"
     "  if c then Result := x else Result := y;\nend;\n"
     "function Ops(a, b: Integer): Integer;\nvar t: Integer; p, q: Boolean;\nbegin\n"
     "  t := (a + b) * 3 - (a - b) + -a + +b;\n"
     "  t := t + a div b * 7 + a mod b;\n"
     "  t := (t xor (a and 255)) or (b and 3840);\n"
     "  t := t + (a shl 3) - (b shr 28) + not a;\n"
     "  p := (a < b) or (a = b) and not (a >= b);\n"
     "  q := ((a <> b) xor (a <= b)) xor (a > 0);\n"
     "  if (p and not q or (a > b)) xor (b > 0) then t := t * 2;\n"
     "  t := t + Pick(a < b, a, b) - Pick(not p, 1, 2);\n"
     "  Result := t;\nend;\n"
     "function main: string;\nvar i, j, a, b, r: Integer;\nbegin\n  Result := '';\n"
     "  for i := 1 to 6 do\n    for j := 1 to 6 do begin\n"
     "      case i of 1: a := -40; 2: a := -13; 3: a := -4; 4: a := 5; 5: a := 23; 6: a := 41; end;\n"
     "      case j of 1: b := -7; 2: b := -1; 3: b := 1; 4: b := 3; 5: b := 250; 6: b := -300000; end;\n"
     "      r := Ops(a, b);\n      Result := Result + IntToStr(r) + ',';\n    end;\nend;\nend.",
     "-1124,7148,-806,-496,775,-3300641,-673,7823,-253,-341,976,-3300301,-526,8064,-266,220,1027,"
     "-3300209,-30,-44,74,60,2585,-3299933,262,-20,330,240,2915,-3299597,406,116,642,476,3229,-3299341,"},
    {"else-if chains, nested blocks, empty statements and an empty branch",
     "unit T;\n"
     "function Grade(n: Integer): Integer;\nvar big: Boolean;\nbegin\n"
     "  big := n >= 50;\n  ;\n"
     "  if n < 0 then Result := -1\n  else if n = 0 then Result := 0\n"
     "  else if n < 10 then begin\n    begin\n      Result := 1;\n"
     "      if n mod 2 = 0 then begin Result := Result + 10; end else ;\n    end;\n  end\n"
     "  else if not big then Result := 2\n  else if n < 100 then begin end\n"
     "  else Result := Grade(n div 10) * 100 + Grade(n mod 10);\nend;\n"
     "function main: string;\nvar i, r: Integer;\nbegin\n  Result := '';\n"
     "  for i := 0 to 39 do begin\n    r := Grade(i * 7 - 2);\n"
     "    Result := Result + IntToStr(r) + ',';\n  end;\nend;\nend.",
     "-1,1,2,2,2,2,2,2,0,0,0,0,0,0,0,201,200,201,211,201,211,201,211,201,211,201,200,201,211,201,211,"
     "201,211,201,211,201,200,201,211,201,"},
    {"calls among the arguments of calls and inside operators",
     "unit T;\n"
     "function Add(a, b: Integer): Integer;\nbegin\n  Result := a + b;\nend;\n"
     "function Mul(a, b: Integer): Integer;\nbegin\n  Result := a * b;\nend;\n"
     "function Sq(a: Integer): Integer;\nbegin\n  Result := Mul(a, a);\nend;\n"
     "function Mix(a, b: Integer): Integer;\nbegin\n"
     "  Result := Mul(Add(Mul(a, b), Add(Sq(a), 1)), Sq(b)) - Sq(Sq(a - b))\n"
     "    + Mul(Add(a, b), -Add(b, a)) div Add(1, Sq(b));\nend;\n"
     "function main: string;\nvar a, b, r: Integer;\nbegin\n  Result := '';\n"
     "  for a := -3 to 3 do\n    for b := -2 to 2 do begin\n"
     "      r := Mix(a, b);\n      Result := Result + IntToStr(r) + ',';\n    end;\nend;\nend.",
     "58,-11,-90,-251,-609,33,2,-20,-78,-252,14,1,-2,-15,-81,-12,0,0,0,-12,-81,-15,-2,1,14,-252,-78,"
     "-20,2,33,-609,-251,-90,-11,58,"},
    {"a recursion calling a routine that calls a third",
     "unit T;\n"
     "function Base(n: Integer): Integer;\nbegin\n  Result := n * 3 + 1;\nend;\n"
     "function Mid(n: Integer): Integer;\nbegin\n  Result := Base(n) * Base(-n);\nend;\n"
     "function Top(n: Integer): Integer;\nbegin\n"
     "  if n = 0 then Result := 0 else Result := Top(n - 1) + Mid(n);\nend;\n"
     "function main: string;\nvar i, r: Integer;\nbegin\n  Result := '';\n"
     "  for i := 0 to 8 do begin\n    r := Top(i * 7);\n"
     "    Result := Result + IntToStr(r) + ',';\n  end;\nend;\nend.",
     "0,-1253,-9121,-29778,-69398,-134155,-230223,-363776,-540988,"},
};

INSTANTIATE_TEST_SUITE_P(PureShapes, PureRoutines, ::testing::ValuesIn(PureShapeCases),
                         CaseIndexName<TPureCase>);

// What the trees cannot give stops them, and the call runs compiled from
// its start: results outside the Integer range (which the compiled
// operators make Int64s), division by zero, shifts by any count. A result
// outside the Integer range is the range error of its conversion.
#define PURE_RANGE "[Range check error while converting variant of type (Int64) into type (Integer)]"
const TPureCase PureRangeCases[] = {
    {"factorials past the Integer range, each caught in the caller",
     "unit T;\n"
     "function Fact(n: Integer): Integer;\nbegin\n"
     "  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);\nend;\n"
     "function main: string;\nvar i: Integer; v: Variant;\nbegin\n  Result := '';\n"
     "  for i := 10 to 15 do\n    try\n      v := Fact(i);\n"
     "      Result := Result + VarToStr(v) + ',';\n"
     "    except\n      on E: Exception do Result := Result + '[' + E.Message + ']';\n    end;\nend;\nend.",
     "3628800,39916800,479001600," PURE_RANGE PURE_RANGE PURE_RANGE},
    {"a sum leaving the range on the way and coming back",
     "unit T;\n"
     "function Wide(n: Integer): Integer;\nbegin\n"
     "  if n = 0 then Result := 2147483647 else Result := Wide(n - 1) + 1 - 1;\nend;\n"
     "function main: string;\nvar i: Integer; v: Variant;\nbegin\n  Result := '';\n"
     "  for i := 0 to 5 do begin\n    v := Wide(i * 3);\n"
     "    Result := Result + VarToStr(v) + ':' + IntToStr(VarType(v)) + ',';\n  end;\nend;\nend.",
     "2147483647:3,2147483647:3,2147483647:3,2147483647:3,2147483647:3,2147483647:3,"},
    {"unary minus of the lowest Integer at the bottom of a recursion",
     "unit T;\n"
     "function Neg(x, d: Integer): Integer;\nbegin\n"
     "  if d > 0 then Result := Neg(x, d - 1) else Result := -x;\nend;\n"
     "function main: string;\nvar i, m: Integer; v: Variant;\nbegin\n  Result := '';\n"
     "  m := -2147483647 - 1;\n"
     "  for i := 0 to 5 do\n    try\n      v := Neg(m + i mod 2, i * 5);\n"
     "      Result := Result + VarToStr(v) + ':' + IntToStr(VarType(v)) + ',';\n"
     "    except\n      on E: Exception do Result := Result + '[' + E.Message + ']';\n    end;\nend;\nend.",
     PURE_RANGE "2147483647:3," PURE_RANGE "2147483647:3," PURE_RANGE "2147483647:3,"},
    {"sums, differences, products and quotients at the edges of the range",
     "unit T;\n"
     "function Op(k, x, y: Integer): Integer;\nbegin\n"
     "  if k = 0 then Result := x + y\n  else if k = 1 then Result := x - y\n"
     "  else if k = 2 then Result := x * y\n  else if k = 3 then Result := x div y\n"
     "  else Result := x mod y;\nend;\n"
     "function Deep(k, x, y: Integer): Integer;\nbegin\n"
     "  if k >= 10 then Result := Deep(k - 10, x, y) else Result := Op(k, x, y);\nend;\n"
     "function main: string;\nvar i, k, x, y, m: Integer; v: Variant;\nbegin\n  Result := '';\n"
     "  m := -2147483647 - 1;\n"
     "  for i := 0 to 9 do begin\n    case i of\n"
     "      0: begin k := 0; x := 2147483647; y := 1; end;\n"
     "      1: begin k := 1; x := m; y := 1; end;\n"
     "      2: begin k := 2; x := 65536; y := 32768; end;\n"
     "      3: begin k := 3; x := m; y := -1; end;\n"
     "      4: begin k := 4; x := m; y := -1; end;\n"
     "      5: begin k := 0; x := 2147483646; y := 1; end;\n"
     "      6: begin k := 2; x := -65536; y := 32768; end;\n"
     "      7: begin k := 3; x := m; y := 1; end;\n"
     "      8: begin k := 1; x := 0; y := m; end;\n"
     "      9: begin k := 2; x := m; y := -1; end;\n    end;\n"
     "    try\n      v := Deep(k + 100 + i * 10, x, y);\n"
     "      Result := Result + VarToStr(v) + ':' + IntToStr(VarType(v)) + ',';\n"
     "    except\n      on E: Exception do Result := Result + '[' + E.Message + ']';\n    end;\n"
     "  end;\nend;\nend.",
     PURE_RANGE PURE_RANGE PURE_RANGE PURE_RANGE "0:3,2147483647:3,-2147483648:3,-2147483648:3," PURE_RANGE PURE_RANGE},
    {"division and mod by zero deep in a recursion, caught in the caller",
     "unit T;\n"
     "function Down(n, d, k: Integer): Integer;\nbegin\n"
     "  if n > 0 then Result := Down(n - 1, d, k) + 1\n"
     "  else if k = 0 then Result := 100 div d\n  else Result := 100 mod d;\nend;\n"
     "function main: string;\nvar i, r: Integer;\nbegin\n  Result := '';\n"
     "  for i := 0 to 11 do\n    try\n      r := Down(30 + i, i mod 3 - 1, i mod 2);\n"
     "      Result := Result + IntToStr(r) + ',';\n"
     "    except\n      on E: Exception do Result := Result + '[' + E.Message + ']';\n    end;\nend;\nend.",
     "-70,[Division by zero]132,33,[Division by zero]35,-64,[Division by zero]138,39,[Division by zero]41,"},
    {"division by zero deep in a recursion, uncaught",
     "unit T;\n"
     "function Down(n, d: Integer): Integer;\nbegin\n"
     "  if n > 0 then Result := Down(n - 1, d) + 1 else Result := 100 mod d;\nend;\n"
     "function main: Integer;\nvar i, r: Integer;\nbegin\n  r := 0;\n"
     "  for i := 3 downto 0 do r := r + Down(40, i);\n  Result := r;\nend;\nend.",
     "EDivByZero: Division by zero"},
    {"shl and shr by counts past 31 and below 0",
     "unit T;\n"
     "function ShlDeep(x, c, d: Integer): Integer;\nbegin\n"
     "  if d > 0 then Result := ShlDeep(x, c, d - 1) else Result := x shl c;\nend;\n"
     "function ShrDeep(x, c, d: Integer): Integer;\nbegin\n"
     "  if d > 0 then Result := ShrDeep(x, c, d - 1) else Result := x shr c;\nend;\n"
     "function main: string;\nvar i, j, x, c, r: Integer;\nbegin\n  Result := '';\n"
     "  for i := 0 to 3 do\n    for j := 0 to 7 do begin\n"
     "      if i mod 2 = 0 then x := 3 else x := -8;\n"
     "      case j of 0: c := -33; 1: c := -1; 2: c := 31; 3: c := 32; 4: c := 33; 5: c := 40; "
     "6: c := 64; 7: c := 100; end;\n"
     "      if i < 2 then r := ShlDeep(x, c, j) else r := ShrDeep(x, c, j);\n"
     "      Result := Result + IntToStr(r) + ',';\n"
     "    end;\nend;\nend.",
     "-2147483648,-2147483648,-2147483648,3,6,768,3,48,0,0,0,-8,-16,-2048,-8,-128,"
     "0,0,0,3,1,0,3,0,1,1,1,-8,2147483644,16777215,-8,268435455,"},
};

INSTANTIATE_TEST_SUITE_P(PureRanges, PureRoutines, ::testing::ValuesIn(PureRangeCases),
                         CaseIndexName<TPureCase>);

// Procedures and routines with var parameters, called from loops: the
// values go back to the names given for them as after any compiled call,
// into variables of other declared types too, and a write-back that fails
// fails where the token reader fails.
const TPureCase PureVarCases[] = {
    {"var parameters of a procedure, the same variable for both, one also passed by value",
     "unit T;\n"
     "procedure Swap(var a, b: Integer);\nvar t: Integer;\nbegin\n  t := a;\n  a := b;\n  b := t;\nend;\n"
     "procedure Step(var x, acc: Integer; k: Integer);\nbegin\n"
     "  x := (x * 17 + k) mod 10007;\n  acc := acc + x;\nend;\n"
     "procedure Flip(var b: Boolean; var n: Integer);\nbegin\n"
     "  b := not b;\n  if b then n := n + 2 else n := n - 1;\nend;\n"
     "function main: string;\nvar i, x, y, acc: Integer; b: Boolean;\nbegin\n"
     "  x := 1;\n  y := 2;\n  acc := 0;\n  b := False;\n"
     "  for i := 1 to 300 do begin\n    Step(x, acc, i);\n    if x > y then Swap(x, y);\n"
     "    Swap(x, x);\n    Step(y, y, y);\n    Flip(b, acc);\n    acc := acc mod 1000003;\n  end;\n"
     "  Result := IntToStr(acc) + ',' + IntToStr(x) + ',' + IntToStr(y);\n"
     "  if b then Result := Result + ',T';\nend;\nend.",
     ""},
    {"var arguments held in a Variant, a Double, a Byte and an Int64",
     "unit T;\n"
     "procedure Step(var x, acc: Integer; k: Integer);\nbegin\n"
     "  x := (x * 17 + k) mod 10007;\n  acc := acc + x;\nend;\n"
     "function Twice(var n: Integer): Integer;\nbegin\n  n := n * 2;\n  Result := n + 1;\nend;\n"
     "function main: string;\nvar i, x: Integer; d: Double; v: Variant; b: Byte; w: Int64;\n"
     "begin\n  Result := '';\n"
     "  for i := 1 to 3 do begin\n    d := 1.5;\n    v := 3;\n    b := 7;\n    x := 5;\n    w := 9;\n"
     "    Step(v, x, i);\n    Step(x, v, 3);\n    Step(d, x, 1);\n    Step(b, x, 1);\n    Step(w, x, 2);\n"
     "    x := Twice(x) + Twice(x);\n"
     "    Result := Result + VarToStr(v) + ',' + VarToStr(d) + ',' + VarToStr(b) + ',' + "
     "VarToStr(w) + ',' + IntToStr(x) + ';';\n  end;\nend;\nend.",
     ""},
    {"an Integer given back through a Byte parameter inside an expression",
     "unit T;\n"
     "function SetF(var x: Integer; d: Integer): Integer;\nbegin\n  x := d;\n  Result := d;\nend;\n"
     "function Outer(var b: Byte; d: Integer): Integer;\nbegin\n  Result := SetF(b, d) + 1;\nend;\n"
     "function main: Integer;\nvar i, k: Integer;\nbegin\n  Result := 0;\n"
     "  for i := 1 to 3 do begin\n    k := 1;\n    Result := Result + Outer(k, 100 * i);\n  end;\nend;\nend.",
     ""},
    {"the first calls give Integers back into a Byte and a SmallInt",
     "unit T;\n"
     "function SetF(var x: Integer; d: Integer): Integer;\nbegin\n  x := d;\n  Result := d;\nend;\n"
     "function main: string;\nvar by: Byte; sm: SmallInt; r: Integer;\nbegin\n  Result := '';\n"
     "  try\n    r := SetF(by, 300) + 1;\n  except\n"
     "    on E: Exception do Result := Result + E.ClassName + ' ' + E.Message + ',';\n  end;\n"
     "  try\n    r := SetF(sm, 70000) + 1;\n  except\n"
     "    on E: Exception do Result := Result + E.ClassName + ' ' + E.Message + ',';\n  end;\nend;\nend.",
     "EVariantRangeCheckError Range check error while converting variant of type (Integer) into type (Byte),"
     "EVariantRangeCheckError Range check error while converting variant of type (Integer) into type (Smallint),"},
    {"the first call gives an Integer back into a Byte, uncaught",
     "unit T;\n"
     "function SetF(var x: Integer; d: Integer): Integer;\nbegin\n  x := d;\n  Result := d;\nend;\n"
     "function main: Integer;\nvar by: Byte;\nbegin\n  Result := SetF(by, 300) + 1;\nend;\nend.",
     ""},
    {"routines of none and of four to six parameters, a procedure as a function's last statement",
     "unit T;\n"
     "function Seven: Integer;\nbegin\n  Result := 7;\nend;\n"
     "function Sum4(a, b, c, d: Integer): Integer;\nbegin\n"
     "  if a <= 0 then Result := b + c + d else Result := Sum4(a - 1, b + 1, c, d) + 1;\nend;\n"
     "function Mix6(a, b, c, d, e: Integer; f: Boolean): Integer;\nbegin\n"
     "  if f then Result := a * b - c else Result := d div (e + 1);\nend;\n"
     "procedure Bump(var a: Integer; b, c, d: Integer);\nbegin\n  a := a + b * c - d;\nend;\n"
     "function Last(n: Integer): Integer;\nbegin\n  Result := n;\n  Bump(Result, 2, 3, 4);\nend;\n"
     "function main: string;\nvar i, acc: Integer;\nbegin\n  acc := 0;\n"
     "  for i := 1 to 40 do\n"
     "    acc := acc + Sum4(i mod 5, i, 2, 3) + Seven() + Mix6(i, 2, 3, i, 4, i > 20) + Last(i);\n"
     "  Result := IntToStr(acc);\nend;\nend.",
     ""},
};

INSTANTIATE_TEST_SUITE_P(PureVars, PureRoutines, ::testing::ValuesIn(PureVarCases),
                         CaseIndexName<TPureCase>);
#undef PURE_RANGE

// Calls made as statements and as loop conditions, the arguments' numbers
// handed to the tree straight: a tree storing into a unit-level variable
// until the sum leaves the Integer range, one stopping on a division by
// zero inside a condition, and arguments of other types, which the call
// takes the compiled way.
const TPureCase PureStatementCases[] = {
    {"procedures storing into a unit-level variable, a call among the arguments, the sum leaving the range",
     "unit T;\nvar acc: Integer;\n"
     "procedure Add(n: Integer);\nbegin\n  acc := acc + n;\nend;\n"
     "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
     "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n"
     "  acc := 2147483647 - 400;\n"
     "  try\n    for i := 1 to 30 do begin\n      Add(i);\n      Add((Twice(i) + 1) mod 7);\n"
     "      Result := Result + IntToStr(acc mod 10);\n    end;\n"
     "  except\n    on E: Exception do Result := Result + '[' + E.Message + ']';\n  end;\n"
     "  Result := Result + '/' + VarToStr(acc);\nend;\nend.",
     "1817686711409423003916485"
     "[Range check error while converting variant of type (Int64) into type (Integer)]/2147483645"},
    {"an Integer and a Boolean given to a loop's condition, a division by zero in the last one",
     "unit T;\nvar lim: Integer;\n"
     "function Below(n: Integer; strict: Boolean): Boolean;\nbegin\n"
     "  if strict then Result := n < lim else Result := 100 div (lim - n) > 0;\nend;\n"
     "function main: string;\nvar j, k: Integer;\nbegin\n  lim := 12;\n  j := 0;\n"
     "  while Below(j, j mod 3 = 0) do j := j + 1;\n  Result := IntToStr(j);\n  k := 0;\n"
     "  try\n    while Below(k, False) do k := k + 1;\n"
     "  except\n    on E: Exception do Result := Result + '[' + E.Message + ']';\n  end;\n"
     "  Result := Result + ',' + IntToStr(k);\nend;\nend.",
     "12[Division by zero],12"},
    {"a Byte, a Double and an Int64 given to a condition's call and to a call statement",
     "unit T;\nvar acc: Integer;\n"
     "function Less(n, m: Integer): Boolean;\nbegin\n  Result := n < m;\nend;\n"
     "procedure Add(n: Integer);\nbegin\n  acc := acc + n;\nend;\n"
     "function main: string;\nvar i: Integer; b: Byte; x: Double; w: Int64;\nbegin\n"
     "  acc := 0;\n  b := 3;\n  x := 2.5;\n  w := 7;\n  i := 0;\n"
     "  while Less(i, b) do i := i + 1;\n  Result := IntToStr(i);\n"
     "  while Less(i, w) do begin\n    Add(b);\n    Add(w);\n    i := i + 1;\n  end;\n"
     "  Result := Result + ',' + IntToStr(i) + ',' + IntToStr(acc);\n"
     "  try\n    Add(x);\n    while Less(x, i) do x := x + 1;\n"
     "  except\n    on E: Exception do Result := Result + '[' + E.Message + ']';\n  end;\n"
     "  Result := Result + ',' + VarToStr(acc) + ',' + FloatToStr(x);\nend;\nend.",
     "3,7,40,42,7.5"},
};

INSTANTIATE_TEST_SUITE_P(PureStatements, PureRoutines, ::testing::ValuesIn(PureStatementCases),
                         CaseIndexName<TPureCase>);

// Recursions around the depth where the interpreter's limits give error 2
// (saved states, nesting) or error 8 (the value stack): a tree stops short
// of them and the call runs compiled from its start, which reaches the
// limit where it always did. Each depth is run twice in one program, the
// second run with the trees the first kept, and the call runs three times
// from one loop, the last of them as a tree from its first frame.
struct TPureDepthShape {
  const char* Name;
  String Routines;       // Down(d) gives the outcome
  const char* Warm;      // statements of main run before the calls
  int Wrap;              // compiled frames above the first call of Down
  int From, To;          // the depths tried
};

String PureDepthSource(const TPureDepthShape& S, int Depth) {
  String Src = String("unit T;\n") + S.Routines +
               "function Wrap(k, d: Integer): Integer;\nvar s: string;\nbegin\n  s := 'w';\n"
               "  if k = 0 then Result := Down(d) else Result := Wrap(k - 1, d);\nend;\n"
               "function main: string;\nvar i, r: Integer;\nbegin\n";
  Src += S.Warm;
  Src += "  for i := 1 to 3 do r := ";
  Src += S.Wrap ? "Wrap(" + IntToStr(S.Wrap) + ", " + IntToStr(Depth) + ")"
                : "Down(" + IntToStr(Depth) + ")";
  Src += ";\n  Result := IntToStr(r);\nend;\nend.";
  return Src;
}

// Leaf(n), its assignment thirty blocks deep.
String PureNestedLeaf() {
  String Blocks = "    Result := n + 7;\n";
  for (int I = 0; I < 30; ++I) Blocks = "    begin\n" + Blocks + "    end;\n";
  return "function Leaf(n: Integer): Integer;\nbegin\n" + Blocks + "end;\n";
}

const TPureDepthShape PureDepthShapes[] = {
    {"one call a level",
     "function Down(n: Integer): Integer;\nbegin\n"
     "  if n = 0 then Result := 0 else Result := Down(n - 1) + 1;\nend;\n",
     "", 0, 190, 200},
    {"two routines calling each other",
     "function IsEven(n: Integer): Boolean;\nbegin\n"
     "  if n = 0 then Result := True else Result := IsOdd(n - 1);\nend;\n"
     "function IsOdd(n: Integer): Boolean;\nbegin\n"
     "  if n = 0 then Result := False else Result := IsEven(n - 1);\nend;\n"
     "function Down(n: Integer): Integer;\nvar b: Boolean;\nbegin\n"
     "  b := IsEven(n);\n  if b then Result := n * 2 else Result := n * 2 + 1;\nend;\n",
     "", 0, 189, 200},
    {"the recursive call among another call's arguments",
     "function Plus(a, b: Integer): Integer;\nbegin\n  Result := a + b;\nend;\n"
     "function Down(n: Integer): Integer;\nbegin\n"
     "  if n = 0 then Result := 0 else Result := Plus(n, Plus(1, Down(n - 1)));\nend;\n",
     "  for i := 0 to 3 do r := Down(i);\n", 0, 190, 200},
    {"the value stack filling first",
     "function Down(n: Integer): Integer;\nbegin\n"
     "  if n = 0 then Result := 0\n"
     "  else Result := n * 2 - (n + (n * (1 + (Down(n - 1) - n))));\nend;\n",
     "", 0, 176, 184},
    {"blocks around the recursive call, the nesting limit first",
     "function Down(n: Integer): Integer;\nbegin\n"
     "  begin begin begin begin begin begin begin begin begin begin begin begin\n"
     "    if n = 0 then Result := 0 else Result := Down(n - 1) + 1;\n"
     "  end end end end end end end end end end end end\nend;\n",
     "", 0, 120, 135},
    {"the nesting limit reached in the blocks of the last routine called",
     PureNestedLeaf() +
         "function Down(n: Integer): Integer;\nbegin\n"
         "  begin begin begin begin begin begin begin begin\n"
         "    if n = 0 then Result := Leaf(n) else Result := Down(n - 1) + 1;\n"
         "  end end end end end end end end\nend;\n",
     "  for i := 0 to 2 do r := Down(i);\n", 0, 174, 182},
    {"under sixty compiled frames",
     "function Down(n: Integer): Integer;\nbegin\n"
     "  if n = 0 then Result := 0 else Result := Down(n - 1) + 1;\nend;\n",
     "", 60, 133, 142},
};

TEST(PureRoutinesDepth, AroundTheInterpreterLimits) {
  RegisterTestBindings();
  for (const TPureDepthShape& S : PureDepthShapes) {
    SCOPED_TRACE(S.Name);
    bool Ran = false, Failed = false;
    for (int Depth = S.From; Depth <= S.To; ++Depth) {
      SCOPED_TRACE("depth " + std::to_string(Depth));
      TTokenRead Read;
      const String Outcome = ExpectCompiledAgrees(Read, PureDepthSource(S, Depth), "", -1);
      const bool Limit = Outcome.rfind("error 2:", 0) == 0 || Outcome.rfind("error 8:", 0) == 0;
      // Past the limit every depth fails.
      EXPECT_TRUE(Limit || !Failed) << Outcome;
      (Limit ? Failed : Ran) = true;
    }
    // The depths tried reach the limit from below.
    EXPECT_TRUE(Ran && Failed);
  }
}

// -------------------------------------------------------------------------
// What a kept tree rests on, changed between runs of one program object
// -------------------------------------------------------------------------

// Outer's text is the same in every source; the routine it calls differs.
String PureOuterSource(const String& Inner) {
  return "unit T;\n" + Inner +
         "function Outer(n: Integer): Integer;\nbegin\n"
         "  if n = 0 then Result := Inner(0) else Result := Outer(n - 1) + Inner(n);\nend;\n"
         "function main: Integer;\nvar i, r: Integer;\nbegin\n  r := 0;\n"
         "  for i := 1 to 5 do r := r + Outer(i * 4);\n  Result := r;\nend;\nend.";
}

TEST(PureRoutinesKept, CalledRoutineChangesWithTheSource) {
  RegisterTestBindings();
  const String Plain = PureOuterSource(
      "function Inner(n: Integer): Integer;\nbegin\n  Result := n * 2 + 1;\nend;\n");
  const String WithString = PureOuterSource(
      "function Inner(n: Integer): Integer;\nvar s: string;\nbegin\n"
      "  s := IntToStr(n);\n  Result := n * 2 + Length(s);\nend;\n");
  const String WithHostCall = PureOuterSource(
      "function Inner(n: Integer): Integer;\nbegin\n  Result := n * 2 + StrToInt('5');\nend;\n");
  const String OtherArithmetic = PureOuterSource(
      "function Inner(n: Integer): Integer;\nbegin\n  Result := n * 3 - 1;\nend;\n");
  const String Sources[] = {Plain,           WithString, Plain,          WithHostCall,
                            OtherArithmetic, Plain,      OtherArithmetic};
  TKxInterpreterProgram Compiled(nullptr);
  ExpectSourcesInTurnAgree(Compiled, Sources);
  EXPECT_EQ(OutcomeOf(Compiled, Plain), "1005");
  EXPECT_EQ(OutcomeOf(Compiled, OtherArithmetic), "1345");
}

void PureHostTwin(Variant& V, TKxInterpreterArgs& Args) { V = Args.Values[0].AsInteger() * 1000; }

// Gives P the source of unit TW, Text, when it asks for it.
void PureGiveUnit(TKxInterpreterProgram& P, const String& Text) {
  P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([Text](const String& Name, String& Source, bool& Done) {
    Source = Text;
    Done = Cmp(Name, "TW");
  }));
}

// The routine of a used unit Outer's tree calls, and a host routine of the
// same name registered on the global adapter once the tree is kept: the
// next run calls the host routine, as the token reader does. (A name of
// its own on every run of the test, the adapter keeping what it registers;
// a unit's own routine would shadow the host's.)
TEST(PureRoutinesKept, HostRoutineTakesTheNameBetweenRuns) {
  RegisterTestBindings();
  static int Round = 0;
  const String Twin = "PureTwin" + IntToStr(++Round);
  const String Used = "unit TW;\nfunction " + Twin + "(n: Integer): Integer;\nbegin\n  Result := n + 1;\nend;\nend.";
  const String Source = "unit T;\nuses TW;\n"
                        "function Outer(n: Integer): Integer;\nbegin\n"
                        "  if n = 0 then Result := 0 else Result := Outer(n - 1) + " +
                        Twin + "(n);\nend;\n"
                        "function main: Integer;\nvar i, r: Integer;\nbegin\n  r := 0;\n"
                        "  for i := 1 to 4 do r := r + Outer(i * 3);\n  Result := r;\nend;\nend.";
  TKxInterpreterProgram Compiled(nullptr);
  PureGiveUnit(Compiled, Used);
  auto Agree = [&] {
    TTokenRead Read;
    PureGiveUnit(Read, Used);
    const String Want = OutcomeOf(Read, Source);
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want);
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want);
    return Want;
  };
  EXPECT_EQ(Agree(), "180");
  GlobalKxInterpreterAdapter()->AddFunction("Test", Twin, PureHostTwin, 1, {varInteger}, varInteger);
  EXPECT_EQ(Agree(), "150000");
}

TKxInterpreterProgram* PureShadowTarget = nullptr;
// PureShadowTwin(n): 0; from n = 3 on a host routine answers the name
// PureMidTwin in the running program (its adapter forgets it at the next
// run).
void PureShadowTwin(Variant& V, TKxInterpreterArgs& Args) {
  if (Args.Values[0].AsInteger() == 3)
    PureShadowTarget->GetAdapter()->AddFunction("Test", "PureMidTwin", PureHostTwin, 1, {varInteger},
                                                varInteger);
  V = 0;
}

// The same, registered by host code the script calls between two calls of
// the routine whose tree is kept, in every run: from a statement of its
// own and from the statement that called the routine.
TEST(PureRoutinesKept, HostRoutineTakesTheNameMidRun) {
  RegisterTestBindings();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "PureShadowTwin", PureShadowTwin, 1, {varInteger},
                                              varInteger);
    return true;
  }();
  (void)Registered;
  const String Used = "unit TW;\nfunction PureMidTwin(n: Integer): Integer;\nbegin\n  Result := n + 1;\nend;\nend.";
  const String Routines =
      "unit T;\nuses TW;\n"
      "function Outer(n: Integer): Integer;\nbegin\n"
      "  if n = 0 then Result := 0 else Result := Outer(n - 1) + PureMidTwin(n);\nend;\n"
      "function main: string;\nvar i, r: Integer;\nbegin\n  Result := '';\n"
      "  for i := 1 to 6 do begin\n";
  const struct {
    String Source;
    const char* Want;
  } Cases[] = {
      {Routines + "    PureShadowTwin(i);\n    r := Outer(i * 3);\n"
                  "    Result := Result + IntToStr(r) + ',';\n  end;\nend;\nend.",
       "9,27,45000,78000,120000,171000,"},
      {Routines + "    r := Outer(i * 3) + PureShadowTwin(i - 1);\n"
                  "    Result := Result + IntToStr(r) + ',';\n  end;\nend;\nend.",
       "9,27,54,90,120000,171000,"},
  };
  for (const auto& C : Cases) {
    TTokenRead Read;
    PureGiveUnit(Read, Used);
    PureShadowTarget = &Read;
    EXPECT_EQ(OutcomeOf(Read, C.Source), C.Want) << C.Source;
    TKxInterpreterProgram Compiled(nullptr);
    PureGiveUnit(Compiled, Used);
    PureShadowTarget = &Compiled;
    for (int Run = 1; Run <= 3; ++Run)
      EXPECT_EQ(OutcomeOf(Compiled, C.Source), C.Want) << "run " << Run << "\n" << C.Source;
  }
  PureShadowTarget = nullptr;
}

// PureHookOff(n): the statement hook goes off again.
void PureHookOff(Variant&, TKxInterpreterArgs&) { THookTrace::Program->SetOnStatement(TNotifyEvent()); }
// PureHookAt(n): 0, the statement hook switched on when n is 3.
void PureHookAt(Variant& V, TKxInterpreterArgs& Args) {
  if (Args.Values[0].AsInteger() == 3) THookTrace::On(V, Args);
  V = 0;
}

// Host code switches the statement hook on while trees are kept (and off
// again): from then on every statement of the routines is seen, with the
// frames the token reader shows, and the counts and results agree. Each
// program runs twice in the same object, the second time from kept trees.
TEST(PureRoutinesHook, SwitchedOnByHostCodeMidRun) {
  RegisterTestBindings();
  static const bool Registered = [] {
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    A->AddFunction("Test", "PureHookOn", THookTrace::On, 1, {varInteger}, 0);
    A->AddFunction("Test", "PureHookOff", PureHookOff, 1, {varInteger}, 0);
    A->AddFunction("Test", "PureHookAt", PureHookAt, 1, {varInteger}, varInteger);
    return true;
  }();
  (void)Registered;
  const char* const Fib =
      "unit T;\n"
      "function Fib(n: Integer): Integer;\nbegin\n"
      "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\nend;\n";
  const struct {
    String Source;
    const char* Want;
  } Cases[] = {
      {String(Fib) +
           "function main: Integer;\nvar i, r: Integer;\nbegin\n  r := 0;\n"
           "  for i := 1 to 6 do begin\n    if i = 4 then PureHookOn(0);\n"
           "    r := r + Fib(i + 2);\n  end;\n"
           "  Result := r;\nend;\nend.",
       "52"},
      {String(Fib) +
           "function main: Integer;\nvar i, r: Integer;\nbegin\n  r := 0;\n"
           "  for i := 1 to 8 do begin\n    if i = 3 then PureHookOn(0);\n"
           "    if i = 5 then PureHookOff(0);\n    r := r + Fib(i);\n  end;\n"
           "  Result := r;\nend;\nend.",
       "54"},
      // On between two calls of one statement.
      {String(Fib) +
           "function main: Integer;\nvar i, r: Integer;\nbegin\n  r := 0;\n"
           "  for i := 1 to 5 do r := r + Fib(i + 3) * 100 + PureHookAt(i) + Fib(i + 2);\n"
           "  Result := r;\nend;\nend.",
       "5031"},
      // Compiled frames holding strings between the trees; the hook goes on
      // four calls down.
      {String(Fib) +
           "function Walk(d: Integer): Integer;\nvar s: string;\nbegin\n"
           "  s := IntToStr(d);\n  if d = 3 then PureHookOn(0);\n"
           "  if d = 0 then Result := 0 else Result := Fib(d) + Walk(d - 1) * Length(s);\nend;\n"
           "function main: Integer;\nbegin\n  Result := Walk(6);\nend;\nend.",
       "20"},
  };
  for (const auto& C : Cases) {
    TTokenRead Read;
    const std::vector<String> Want = THookTrace::Run(Read, C.Source);
    ASSERT_GT(Want.size(), 10u) << C.Source;
    EXPECT_EQ(Want.back(), C.Want) << C.Source;
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(THookTrace::Run(Compiled, C.Source), Want) << C.Source;
  }
}

// A name event that notes every name it is asked, with its arguments,
// and answers Fib(3) itself.
String PureAsked;
void PureNoteName(TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
  PureAsked += Name;
  for (Integer I = 0; I < Args.Count; ++I) PureAsked += " " + VarToStr(Args.Values[size_t(I)]);
  PureAsked += ",";
  if (Cmp(Name, "Fib") && Args.Count == 1 && Args.Values[0].AsInteger() == 3) {
    V = 100;
    Done = true;
  }
}
TKxInterpreterProgram* PureEventTarget = nullptr;
// PureEventOn(n): 0, the running program's name event set to
// PureNoteName when n is 4.
void PureEventOn(Variant& V, TKxInterpreterArgs& Args) {
  if (Args.Values[0].AsInteger() == 4)
    PureEventTarget->SetOnGetValue(TKxInterpreterGetValue(&PureNoteName));
  V = 0;
}

// Runs Source in P, with the name event set from the start when Set: the
// outcome, then the names the event was asked.
String PureAskedNames(TKxInterpreterProgram& P, const String& Source, bool Set) {
  PureAsked.clear();
  PureEventTarget = &P;
  if (Set) P.SetOnGetValue(TKxInterpreterGetValue(&PureNoteName));
  const String Outcome = OutcomeOf(P, Source);
  P.SetOnGetValue(TKxInterpreterGetValue());
  PureEventTarget = nullptr;
  return Outcome + " asked " + PureAsked;
}

// The name event set on a program whose trees are kept, between runs and
// by host code in the middle of one: the host is asked every name the
// token reader asks, its answer taking the place of the script routine's,
// and the trees are used again once the event is unset.
TEST(PureRoutinesKept, NameEventSet) {
  RegisterTestBindings();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "PureEventOn", PureEventOn, 1, {varInteger},
                                              varInteger);
    return true;
  }();
  (void)Registered;
  const String Routines =
      "unit T;\n"
      "function Fib(n: Integer): Integer;\nbegin\n"
      "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\nend;\n"
      "function main: Integer;\nvar i, r: Integer;\nbegin\n  r := 0;\n";
  const String End = "  Result := r;\nend;\nend.";
  const struct {
    String Source;
    bool Set;  // the event set from the start (else PureEventOn sets it)
    const char* Outcome;
  } Cases[] = {
      {Routines + "  for i := 1 to 6 do r := r + Fib(i);\n" + End, true, "706"},
      {Routines + "  for i := 1 to 6 do begin\n    PureEventOn(i);\n    r := r + Fib(i);\n  end;\n" + End,
       false, "608"},
      // Set between two calls of one statement.
      {Routines + "  for i := 1 to 6 do r := r + Fib(i + 1) * 0 + PureEventOn(i) + Fib(i);\n" + End, false,
       "608"},
  };
  for (const auto& C : Cases) {
    TTokenRead Read;
    const String Want = PureAskedNames(Read, C.Source, C.Set);
    EXPECT_EQ(Want.rfind(String(C.Outcome) + " asked Fib", 0), 0u) << Want;
    // Each run after the first starts from the trees the one before kept.
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run) {
      if (C.Set) {
        EXPECT_EQ(PureAskedNames(Compiled, C.Source, false), "20 asked ") << "run " << Run;
      }
      EXPECT_EQ(PureAskedNames(Compiled, C.Source, C.Set), Want) << "run " << Run;
    }
  }
}

// A used unit's routine whose tree calls a name three units declare,
// called from each unit's code in turn: under every current unit it gives
// what the token reader gives.
TEST(PureRoutinesKept, CalledFromEachUnit) {
  RegisterTestBindings();
  const std::pair<String, String> Units[] = {
      {"A",
       "unit A;\n"
       "function Inner(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
       "function Outer(n: Integer): Integer;\nbegin\n"
       "  if n = 0 then Result := 0 else Result := Outer(n - 1) + Inner(n);\nend;\n"
       "function FromA(n: Integer): Integer;\nvar s: string;\nbegin\n"
       "  s := 'a';\n  Result := Outer(n) + Inner(n) * 1000;\nend;\nend."},
      {"B",
       "unit B;\nuses A;\n"
       "function Inner(n: Integer): Integer;\nbegin\n  Result := n * 7;\nend;\n"
       "function FromB(n: Integer): Integer;\nvar s: string;\nbegin\n"
       "  s := 'b';\n  Result := Inner(n) + Outer(n) * 1000;\nend;\nend."},
  };
  const String Main =
      "unit T;\nuses A, B;\n"
      "function Inner(n: Integer): Integer;\nbegin\n  Result := n * 3;\nend;\n"
      "function main: string;\nvar i, r: Integer;\nbegin\n  Result := '';\n"
      "  for i := 1 to 5 do begin\n    r := Outer(i * 3);\n"
      "    Result := Result + IntToStr(r) + '/';\n"
      "    r := FromA(i);\n    Result := Result + IntToStr(r) + '/';\n"
      "    r := FromB(i);\n    Result := Result + IntToStr(r) + '/';\n"
      "    r := Inner(i);\n    Result := Result + IntToStr(r) + ',';\n  end;\nend;\nend.";
  auto Serve = [&](TKxInterpreterProgram& P) {
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&](const String& Name, String& Source, bool& Done) {
      for (const auto& [UnitName, Text] : Units)
        if (Cmp(UnitName, Name)) Source = Text, Done = true;
    }));
  };
  TTokenRead Read;
  Serve(Read);
  const String Want = OutcomeOf(Read, Main);
  EXPECT_EQ(Want, "12/2002/2007/3,42/4006/6014/6,90/6012/12021/9,156/8020/20028/12,240/10030/30035/15,");
  TKxInterpreterProgram Compiled(nullptr);
  Serve(Compiled);
  for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(OutcomeOf(Compiled, Main), Want) << "run " << Run;
}

}  // namespace
