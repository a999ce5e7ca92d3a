// r.f := r.f op e and a[i].f := a[i].g op a[i].h: compiled bodies find the
// target's record once for the target and the operands read from it. Every
// such statement must still give what the token reader gives (value, error,
// place, hook trace, name events, last error) when an operand is of another
// type, the operation overflows or divides by zero, the field is of a
// narrower or another type, the index is outside the array, an operand
// comes from another record, or the record is replaced between passes.
#include "Helpers.h"

namespace kxtest {
namespace {

String FieldAssignRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                      std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  Out = WithLastErrorLine(P, Out);
  return Out;
}

// A[i] holds X = i, Y = 10 - i, V = 2 and B = (i > 3); R and S are plain
// records; N nests a TR as P and as Q.
const char* const FieldAssignDecls =
    "unit F;\n"
    "type\n  TR = record X, Y, V: Integer; B: Boolean; D: Double; W: Byte; T: String; U: Variant; end;\n"
    "type\n  TN = record P, Q: TR; end;\n"
    "var\n  A: array [0..7] of TR;\n  R, S: TR;\n  N: TN;\n"
    "procedure Fill;\nvar i: Integer;\nbegin\n"
    "  for i := 0 to 7 do begin\n"
    "    A[i].X := i; A[i].Y := 10 - i; A[i].V := 2; A[i].B := i > 3;\n"
    "  end;\n"
    "  R.X := 3; R.Y := 4; R.V := 0; R.D := 1.5; R.W := 250; R.T := 'a'; R.U := 7;\n"
    "  S.X := 5; S.Y := 1;\n"
    "  N.P.X := 1; N.P.Y := 2; N.Q.X := 30; N.Q.Y := 40;\n"
    "end;\n";

TEST(SpeedFieldAssign, FusedStoresAgreeWithTheTokenReader) {
  ExpectUnitCasesAgree(
      FieldAssignDecls,
      {
          {"element fields summed in a loop",
           "function main: Integer;\nvar i, k: Integer;\nbegin\n  Fill;\n"
           "  for k := 1 to 3 do for i := 0 to 7 do A[i].X := A[i].X + A[i].V;\n"
           "  Result := A[0].X * 100 + A[7].X;\nend;",
           "= 613", true},
          {"every operator, the right side a local, a literal or a field",
           "function main: Integer;\nvar i, n: Integer;\nbegin\n  Fill; i := 6; n := 3;\n"
           "  A[i].X := A[i].X * n; A[i].Y := A[i].Y - A[i].X; A[i].V := A[i].X div A[i].V;\n"
           "  A[1].X := A[1].X mod 1;\n"
           "  Result := A[i].X * 10000 + (A[i].Y + 100) * 100 + A[i].V + A[1].X;\nend;",
           "= 188609", true},
          {"another target field, and an operand of another element",
           "function main: Integer;\nvar i, j: Integer;\nbegin\n  Fill; i := 2; j := 5;\n"
           "  A[i].Y := A[i].X + 1; A[i].X := A[j].X + A[i].X;\n"
           "  Result := A[i].Y * 100 + A[i].X;\nend;",
           "= 307", true},
          {"comparisons and Boolean operators into a Boolean field",
           "function main: Integer;\nvar i, n: Integer;\nbegin\n  Fill; n := 0;\n"
           "  for i := 0 to 7 do begin\n    A[i].B := A[i].X < A[i].Y;\n"
           "    A[i].B := A[i].B and (i <> 2);\n    if A[i].B then n := n + 1;\n  end;\n"
           "  R.B := R.X >= R.Y; R.B := R.B or False; R.B := R.B xor True;\n"
           "  if R.B then n := n + 100;\n  Result := n;\nend;",
           "= 104", true},
          {"plain record, nested records on the same and on other paths",
           "function main: Integer;\nbegin\n  Fill;\n"
           "  R.X := R.X + R.Y; S.X := S.X - R.X; N.P.X := N.P.X + N.Q.X; N.Q.Y := N.Q.Y - N.Q.X;\n"
           "  Result := R.X * 1000000 + (S.X + 10) * 10000 + N.P.X * 100 + N.Q.Y;\nend;",
           "= 7083110", true},
          {"a record replaced between passes",
           "function main: Integer;\nvar i, n: Integer;\nbegin\n  Fill; n := 0;\n"
           "  for i := 0 to 3 do begin\n    R.X := R.X + i;\n    n := n * 100 + R.X;\n"
           "    R := S; S.X := i * 7;\n  end;\n  Result := n;\nend;",
           "= 3060210", true},
          {"a sum past Integer",
           "function main: Integer;\nbegin\n  Fill; R.X := 2147483647;\n  R.X := R.X + 1;\n"
           "  Result := R.X;\nend;",
           "", false},
          {"a product past Integer",
           "function main: Integer;\nbegin\n  Fill; R.X := 65536;\n  R.X := R.X * R.X;\n"
           "  Result := R.X;\nend;",
           "", false},
          {"a zero divisor from the same record",
           "function main: Integer;\nbegin\n  Fill;\n  R.X := R.X div R.V;\n  Result := R.X;\nend;",
           "EDivByZero", false},
          {"a zero modulus",
           "function main: Integer;\nbegin\n  Fill;\n  R.X := R.X mod R.V;\n  Result := R.X;\nend;",
           "EDivByZero", false},
          {"a Byte field past its range",
           "function main: Integer;\nbegin\n  Fill;\n  R.W := R.W + 6;\n  Result := R.W;\nend;",
           "", false},
          {"a Byte field within it",
           "function main: Integer;\nbegin\n  Fill;\n  R.W := R.W + 5;\n  R.W := R.W - R.X;\n"
           "  Result := R.W;\nend;",
           "= 252", true},
          {"a Double field",
           "function main: Integer;\nbegin\n  Fill;\n  R.D := R.D + R.X;\n  R.D := R.D * 2;\n"
           "  if R.D = 9 then Result := 1 else Result := 0;\nend;",
           "= 1", true},
          {"a Double operand into an Integer field",
           "function main: Integer;\nbegin\n  Fill;\n  R.X := R.X + R.D;\n  Result := R.X;\nend;",
           "", false},
          {"a string field",
           "function main: Integer;\nbegin\n  Fill;\n  R.T := R.T + 'bc';\n  R.T := R.T + R.T;\n"
           "  if R.T = 'abcabc' then Result := 1 else Result := 0;\nend;",
           "= 1", true},
          {"a Variant field holding a string, then an Integer",
           "function main: Integer;\nbegin\n  Fill;\n  R.U := R.U + R.X;\n  R.U := 'x';\n"
           "  R.U := R.U + R.X;\n  Result := 0;\nend;",
           "", false},
          {"an index outside the array",
           "function main: Integer;\nvar k: Integer;\nbegin\n  Fill; k := 8;\n"
           "  A[k].X := A[k].X + 1;\n  Result := 1;\nend;",
           "error", false},
      },
      FieldAssignRun);
}

}  // namespace
}  // namespace kxtest
