// Operands read in place by compiled loops and assignments: while and
// repeat conditions comparing a local or a unit-level name with another or
// with a literal (j <= n, until j >= 20) are worked out in the loop's own
// code, element and typed assignments read a local or a literal index and
// value without a call, and Int64 arithmetic reads array elements and record
// fields straight. Operands of another kind (a Double, a string, a Boolean),
// indexes outside the array, an empty array, an Int64 overflow, break,
// continue and exit in the loops and a statement hook must give what the
// token reader gives: value, error, place, hook trace, stream and last error.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Runner for all the tests of this file: it turns one run into a text made of the outcome and,
// after a failure, the last error. Tables that expect just "error" or "error 171" leave the rest
// of that text open, while longer ones also fix the place and line.
String SpeedPathsLoopsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                          std::vector<String>& Lines) {
  // Runs the source and must stay ahead of the LastError call, which reads what this run left in
  // P.
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // The pointer is null when no error is held, and the text then stays the bare outcome.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // The last value is not part of this text, so a case has to bring what it wants compared into
  // Result or into an error.
  return Out;
}

const char* const SpeedPathsLoopsDecls =
    "unit L;\n"
    "type\n  TR = record X: Integer; F: Int64; end;\n"
    "var\n  g: Integer;\n  ga: array [0..9] of Integer;\n  r: TR;\n";

// Covers while and repeat with the operands in either order and with values whose kind does not
// suit a plain Integer comparison. The operands that change kind are declared Variant, so one
// condition can meet an Integer on one pass and a Double on a later one: x goes 0, 1, 2, 2.5, 3.5,
// 4.5 and the loop ends after 5 passes.
TEST(SpeedPathsLoops, ConditionsComparedInPlace) {
  // Results pack the sum and the final counter together, so one pass too many or too few shows: j
  // runs 1, 4, ... 49, which sums to 425, and stops at 52, giving 42552. In the repeat case,
  // continue must still reach the until test: with i = 2 and j = 6 the sum 8 is a multiple of 4,
  // and the loop has to end there. The skipped values total 24 of 105, leaving 81.
  ExpectUnitCasesAgree(
      SpeedPathsLoopsDecls,
      {
          {"while, two locals",
           "function main: Integer;\nvar j, n, s: Integer;\nbegin\n  n := 50; j := 1; s := 0;\n"
           "  while j <= n do begin s := s + j; j := j + 3; end;\n  Result := s * 100 + j;\nend;",
           "= 42552", true},
          {"while, literal first, break, continue and exit",
           "function main: Integer;\nvar k, s: Integer;\nbegin\n  k := 40; s := 0;\n"
           "  while 0 < k do begin\n    k := k - 1;\n    if k mod 3 = 0 then continue;\n"
           "    if k = 7 then break;\n    s := s + k;\n  end;\n"
           "  while k <> 100 do begin k := k + 1; if k = 20 then begin Result := s * 100 + k; exit; end; end;\n"
           "  Result := -1;\nend;",
           "= 48820", true},
          {"while, a unit-level name beside a local",
           "function main: Integer;\nvar s: Integer;\nbegin\n  g := 0; s := 0;\n"
           "  while g < 10 do begin ga[g] := g * g; s := s + ga[g]; g := g + 1; end;\n"
           "  Result := s * 100 + g;\nend;",
           "= 28510", true},
          {"while, a local holding a Double",
           "function main: Integer;\nvar x: Variant; n: Integer;\nbegin\n  x := 0.5; n := 0;\n"
           "  while x < 3 do begin x := x + 1; n := n + 1; end;\n  Result := n;\nend;",
           "= 3", false},
          {"while, a local holding a string",
           "function main: Integer;\nvar x: Variant; n: Integer;\nbegin\n  x := 'abc'; n := 0;\n"
           "  while x < 3 do n := n + 1;\n  Result := n;\nend;",
           "error 53 at 206 line 12", false},
          {"while, a local turning into a Double",
           "function main: Integer;\nvar x: Variant; n: Integer;\nbegin\n  x := 0; n := 0;\n"
           "  while x <= 4 do begin if n = 2 then x := x + 0.5 else x := x + 1; n := n + 1; end;\n"
           "  Result := n;\nend;",
           "= 5", false},
          {"while, Booleans compared",
           "function main: Integer;\nvar b, c: Boolean; n: Integer;\nbegin\n  b := False; c := False; n := 0;\n"
           "  while b = c do begin n := n + 1; if n = 4 then b := True; end;\n  Result := n;\nend;",
           "= 4", false},
          {"repeat, until with continue",
           "function main: Integer;\nvar i, j, s: Integer;\nbegin\n  s := 0;\n"
           "  for i := 5 downto 1 do begin\n    j := 0;\n"
           "    repeat\n      j := j + 1;\n      if (i + j) mod 4 = 0 then continue;\n      s := s + j;\n"
           "    until j >= 6;\n  end;\n  Result := s;\nend;",
           "= 81", true},
          {"repeat, literal first and break",
           "function main: Integer;\nvar j: Integer;\nbegin\n  j := 0;\n"
           "  repeat j := j + 2; if j = 14 then break; until 20 <= j;\n  Result := j;\nend;",
           "= 14", true},
          {"repeat, a local holding a string",
           "function main: Integer;\nvar x: Variant; n: Integer;\nbegin\n  x := 'zz'; n := 0;\n"
           "  repeat n := n + 1; until x > 5;\n  Result := n;\nend;",
           "error 53 at 223 line 12", false},
      },
      SpeedPathsLoopsRun);
}

// Covers stores into elements and typed locals, where the index or the value may need a conversion
// or a range check before anything is written. This is the one test here whose sources call a
// built-in, so it registers the bindings itself; a case added to another test that calls one needs
// the same.
TEST(SpeedPathsLoops, OperandsOfAssignmentsReadInPlace) {
  // SetLength comes from the shipped bindings.
  RegisterTestBindings();
  // Some stores convert instead of failing: True goes into an Integer element as -1, the string
  // '1' serves as index 1, and 2.5 reaches the Integer n as 2, so 2 * 10 + 5 gives 25. The empty
  // array fails even at index 0, as it has no valid index.
  ExpectUnitCasesAgree(
      SpeedPathsLoopsDecls,
      {
          {"elements by a local index, literal and local values",
           "function main: Integer;\nvar a: array [0..4] of Integer; f: array [0..4] of Boolean;"
           " i, k, s: Integer;\nbegin\n  k := 7; s := 0;\n"
           "  for i := 0 to 4 do begin a[i] := k; f[i] := True; end;\n"
           "  f[2] := False; a[3] := 1;\n"
           "  for i := 0 to 4 do if f[i] then s := s + a[i];\n  Result := s;\nend;",
           "= 22", true},
          {"an element index outside the array",
           "function main: Integer;\nvar a: array [0..4] of Integer; k: Integer;\nbegin\n"
           "  k := 5;\n  a[k] := 1;\n  Result := 0;\nend;",
           "error", true},
          {"an element of an empty array",
           "function main: Integer;\nvar d: array of Integer; k: Integer;\nbegin\n"
           "  SetLength(d, 0); k := 0;\n  d[k] := 3;\n  Result := 0;\nend;",
           "error 171", true},
          {"a Boolean into an Integer array",
           "function main: Integer;\nvar a: array [0..2] of Integer; b: Boolean;\nbegin\n"
           "  b := True;\n  a[1] := b;\n  Result := a[1];\nend;",
           "= -1", true},
          {"an index holding a string",
           "function main: Integer;\nvar a: array [0..2] of Integer; k: Variant;\nbegin\n"
           "  k := '1';\n  a[k] := 4;\n  Result := a[1];\nend;",
           "= 4", true},
          {"typed locals given a literal, a local and a Double",
           "function main: Integer;\nvar n, m: Integer; b: Boolean; x: Variant;\nbegin\n"
           "  n := 5; m := n; b := True; x := 2.5;\n  n := x;\n  Result := n * 10 + m;\nend;",
           "= 25", true},
      },
      SpeedPathsLoopsRun);
}

// Mixes an Int64 local with Integer elements, Variant elements and record fields, including
// operands that must stop the statement with an error.
TEST(SpeedPathsLoops, Int64ArithmeticOnElementsAndFields) {
  // The mask 1099511627775 is 2^40 - 1. It keeps h within 40 bits, so h * 31 and h shl 5 stay far
  // inside Int64 and the first case tests the operators, not overflow. Overflow has a case of its
  // own, the largest Int64 times 2147483647. In the string case a[0] adds normally and Result is
  // already set when adding a[1] fails, and the error must still win.
  ExpectUnitCasesAgree(
      SpeedPathsLoopsDecls,
      {
          {"xor, shl and shr over elements",
           "function main: Integer;\nvar h: Int64; i: Integer;\nbegin\n"
           "  for i := 0 to 9 do ga[i] := i * 7919 + 13;\n  h := 1469598103;\n"
           "  for i := 0 to 9 do begin\n    h := h xor ga[i];\n"
           "    h := (h * 31 + (h shr 7)) and 1099511627775;\n"
           "    h := h xor ((h shl 5) and 1099511627775);\n  end;\n"
           "  Result := h mod 1000003;\nend;",
           "= ", true},
          {"an element index outside the array",
           "function main: Integer;\nvar h: Int64; k: Integer;\nbegin\n"
           "  h := 10000000000; k := 10;\n  h := h + ga[k];\n  Result := 0;\nend;",
           "error", false},
          {"elements holding Int64s and strings",
           "function main: Integer;\nvar h: Int64; a: array [0..1] of Variant;\nbegin\n"
           "  h := 10000000000; a[0] := h; a[1] := 'x';\n  h := h + a[0];\n"
           "  Result := h mod 1000;\n  h := h + a[1];\nend;",
           "error 53 at 284 line 14", false},
          {"an Int64 overflow beside an element",
           "function main: Integer;\nvar h: Int64;\nbegin\n"
           "  ga[1] := 2147483647; h := 9223372036854775807;\n  h := h * ga[1];\n"
           "  Result := 0;\nend;",
           "error 53 at 221 line 12", false},
          {"record fields, Integer and Int64",
           "function main: Integer;\nvar h: Int64; i: Integer;\nbegin\n"
           "  r.X := 5; r.F := 10000000000; h := 20000000000;\n"
           "  for i := 1 to 3 do h := h * 3 + r.X;\n  h := h xor r.F;\n"
           "  Result := h mod 1000003;\nend;",
           "= ", true},
      },
      SpeedPathsLoopsRun);
}

// A field read keeps where it found its field in the record's type: a
// record of another type with the field elsewhere, nested or not, must
// be read at its own place.
TEST(SpeedPathsLoops, FieldsOfRecordsOfTwoTypes) {
  // The arrays hold Variants, so one expression such as a[i mod 2].X meets both record types in
  // turn. X is the first field of TA and the third of TB: the right reads alternate 1 and 5 and
  // give 151515, while keeping TA's place for TB would read Y and give 131313. In the nested case
  // P moves as well, from first in TO1 to second in TO2, so both steps of the path have to be
  // found afresh.
  ExpectUnitCasesAgree(
      "unit T;\n"
      "type\n  TA = record X, Y: Integer; end;\n"
      "type\n  TB = record Y, Z, X: Integer; end;\n"
      "type\n  TO1 = record P: TA; end;\n"
      "type\n  TO2 = record Q: Integer; P: TB; end;\n"
      "var\n  a: array [0..1] of Variant;\n  o: array [0..1] of Variant;\n"
      "  ra: TA; rb: TB; oa: TO1; ob: TO2;\n",
      {
          {"elements holding records of two types",
           "function main: Integer;\nvar i, s: Integer;\nbegin\n"
           "  ra.X := 1; ra.Y := 2; rb.Y := 3; rb.Z := 4; rb.X := 5;\n"
           "  a[0] := ra; a[1] := rb; s := 0;\n"
           "  for i := 0 to 5 do s := s * 10 + a[i mod 2].X;\n  Result := s;\nend;",
           "= 151515", true},
          {"nested records of two types",
           "function main: Integer;\nvar i, s: Integer;\nbegin\n"
           "  oa.P.X := 1; oa.P.Y := 2; ob.Q := 9; ob.P.Y := 3; ob.P.Z := 4; ob.P.X := 6;\n"
           "  o[0] := oa; o[1] := ob; s := 0;\n"
           "  for i := 0 to 3 do s := s * 10 + o[i mod 2].P.X;\n  Result := s;\nend;",
           "= 1616", true},
      },
      SpeedPathsLoopsRun);
}

}  // namespace
}  // namespace kxtest
