// Calls of routines that only compute whose var parameters are given lone
// locals run straight from the caller's slots (the numbers read into the
// routine's frame, written back in order after it). The same local given
// twice, a local declared Variant, a unit-level name, a Boolean, a result
// that is no longer an Integer, a division by zero and a statement hook must
// give what the token reader gives: value, error, place, hook trace, stream
// and last error.
#include "Helpers.h"

namespace kxtest {
namespace {

String SpeedCallsVarLocalsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                              std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

const char* const SpeedCallsVarLocalsDecls =
    "unit V;\n"
    "var\n  g: Integer;\n"
    "procedure Trade(var a, b: Integer);\nvar t: Integer;\nbegin\n  t := a;\n  a := b;\n  b := t;\nend;\n"
    "procedure Walk(var x, acc: Integer; k: Integer);\nbegin\n"
    "  x := (x * 17 + k) mod 10007;\n  acc := acc + x;\nend;\n"
    "procedure Grow(var x: Integer; k: Integer);\nbegin\n  x := x * k;\nend;\n"
    "procedure Share(var x: Integer; d: Integer);\nbegin\n  x := 100 div d;\nend;\n"
    "procedure Flip(var b: Boolean; var n: Integer);\nbegin\n  b := not b;\n  if b then n := n + 1;\nend;\n"
    "function Twice(x: Integer): Integer;\nbegin\n  Result := x * 2;\nend;\n"
    "function Pull(var x: Integer; k: Integer): Integer;\nbegin\n  x := Twice(x) + k;\n  Result := x - 1;\nend;\n";

TEST(SpeedCallsVarLocals, LoneLocalsGivenToVarParameters) {
  ExpectUnitCasesAgree(
      SpeedCallsVarLocalsDecls,
      {
          {"two var locals and a value, in a loop",
           "function main: Integer;\nvar i, x, y, acc: Integer;\nbegin\n  x := 1; y := 2; acc := 0;\n"
           "  for i := 1 to 300 do begin\n    Walk(x, acc, i);\n    if x > y then Trade(x, y);\n"
           "    acc := acc mod 1000003;\n  end;\n  Result := acc + x + y;\nend;",
           "= ", true},
          {"the same local given twice",
           "function main: Integer;\nvar a, s: Integer;\nbegin\n  a := 5; s := 0;\n"
           "  Trade(a, a);\n  Walk(a, a, 3);\n  s := a;\n  Walk(s, s, 4);\n  Result := a * 100000 + s;\nend;",
           "= ", true},
          {"a local declared Variant holding an Integer",
           "function main: Integer;\nvar a: Variant; b: Integer;\nbegin\n  a := 7; b := 9;\n"
           "  Trade(a, b);\n  Grow(a, 3);\n  Result := a * 100 + b;\nend;",
           "= 2707", true},
          {"a unit-level name",
           "function main: Integer;\nvar b: Integer;\nbegin\n  g := 4; b := 11;\n"
           "  Trade(g, b);\n  Grow(g, 2);\n  Result := g * 100 + b;\nend;",
           "= 2204", true},
          {"a Boolean and an Integer",
           "function main: Integer;\nvar b: Boolean; n, i: Integer;\nbegin\n  b := False; n := 0;\n"
           "  for i := 1 to 7 do Flip(b, n);\n  if b then Result := n else Result := -n;\nend;",
           "= 4", true},
          {"a function's result and its var parameter",
           "function main: Integer;\nvar x, r: Integer;\nbegin\n  x := 3;\n"
           "  r := Pull(x, 4);\n  r := r + Pull(x, 1);\n  Result := r * 100 + x;\nend;",
           "= 2921", true},
          {"a product no longer an Integer",
           "function main: Integer;\nvar x, i: Integer;\nbegin\n  x := 3;\n"
           "  for i := 1 to 25 do Grow(x, 7);\n  Result := x;\nend;",
           "", false},
          {"a division by zero",
           "function main: Integer;\nvar x, i: Integer;\nbegin\n  x := 0;\n"
           "  for i := 3 downto 0 do Share(x, i);\n  Result := x;\nend;",
           "EDivByZero", false},
          {"a local holding a Double",
           "function main: Integer;\nvar a: Variant; b: Integer;\nbegin\n  a := 2.5; b := 1;\n"
           "  Trade(a, b);\n  Result := a * 10 + b;\nend;",
           "", false},
          {"a local holding a string",
           "function main: Integer;\nvar a: Variant; b: Integer;\nbegin\n  a := 'x'; b := 1;\n"
           "  Trade(b, a);\n  Result := b;\nend;",
           "", false},
      },
      SpeedCallsVarLocalsRun);
}

}  // namespace
}  // namespace kxtest
