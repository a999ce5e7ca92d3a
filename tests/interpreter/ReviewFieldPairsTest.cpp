// Two fields of one record under an operator, and operators on locals,
// literals and elements, where the operand or the record changes kind or
// goes away: a right field that is no Integer, Variant and Boolean fields,
// a dynamic array shortened between passes, a var parameter, indexes of
// other kinds, records of two types in one array of Variants, and calls
// beside the fields that replace the record, move the index, shorten the
// array or retype a field. Each must give what the token reader gives:
// value, error, place, hook trace and last error.
#include "Helpers.h"

namespace kxtest {
namespace {

String ReviewFieldPairsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                           std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

// R holds P = (3, 4), F = 1.5, A = True, C = False, V = 'a'; B[i] holds
// P = (i, 10 - i); Z is left as declared.
const char* const ReviewFieldPairsDecls =
    "unit F;\n"
    "type\n  TP = record X, Y: Integer; F: Double; A, C: Boolean; V: Variant; end;\n"
    "type\n  TB = record P, Q: TP; end;\n"
    "type\n  TW = record Y, X: Integer; end;\n"
    "var\n  B: array [0..7] of TB;\n  D: array of TB;\n  R, Z: TB;\n  G: Integer;\n"
    "  Mixed: array [0..1] of Variant;\n"
    "procedure Fill;\nvar i: Integer;\nbegin\n"
    "  for i := 0 to 7 do begin\n"
    "    B[i].P.X := i; B[i].P.Y := 10 - i; B[i].P.F := i / 2;\n"
    "  end;\n"
    "  R.P.X := 3; R.P.Y := 4; R.P.F := 1.5; R.P.A := True; R.P.C := False; R.P.V := 'a';\n"
    "end;\n"
    "function Less(var Q: TB): Boolean;\nbegin\n  Result := Q.P.X < Q.P.Y;\nend;\n"
    // Calls that change what the fields beside them read: the record
    // replaced, the index moved, the array shortened, a field retyped.
    "function RfpSwap(n: Integer): Integer;\nbegin\n  R := B[7]; Result := n;\nend;\n"
    "function Shove(n: Integer): Integer;\nbegin\n  G := G + 1; Result := n;\nend;\n"
    "function Cut(n: Integer): Integer;\nbegin\n  SetLength(D, 1); Result := n;\nend;\n"
    "function Retype(n: Integer): Integer;\nbegin\n  R.P.V := 'x'; Result := n;\nend;\n";

struct TReviewFieldPairsCase {
  const char* Name;
  const char* Main;    // the function main, up to its end
  const char* Result;  // how the outcome starts
  bool Compiled;       // a second run reads no statement from the tokens
};

TEST(ReviewFieldPairs, OperandsThatChangeOrGoAway) {
  RegisterTestBindings();  // SetLength
  const TReviewFieldPairsCase Cases[] = {
      {"an Integer field beside a Double one on the right",
       "function main: Double;\nvar i, n: Integer;\nbegin\n  Fill; n := 0;\n"
       "  for i := 0 to 7 do if B[i].P.X > B[i].P.F then n := n + 1;\n"
       "  Result := n * 100 + (B[3].P.X + B[3].P.F);\nend;",
       "= 704.5", true},
      {"Boolean fields",
       "function main: Integer;\nbegin\n  Fill; Result := 0;\n"
       "  if R.P.A and R.P.C then Result := Result + 1;\n"
       "  if R.P.A or R.P.C then Result := Result + 10;\n"
       "  if R.P.A xor R.P.C then Result := Result + 100;\n"
       "  if R.P.A = R.P.C then Result := Result + 1000;\n"
       "  if R.P.A > R.P.C then Result := Result + 10000;\nend;",
       "= 10110", true},
      {"a Boolean field and an Integer one",
       "function main: Integer;\nbegin\n  Fill; if R.P.A and R.P.X then Result := 1 else Result := 2;\nend;",
       "error 105", false},
      {"a Variant field holding text beside an Integer one",
       "function main: Integer;\nbegin\n  Fill; if R.P.V < R.P.X then Result := 1 else Result := 2;\nend;",
       "error 53", false},
      {"a Variant field holding a number, then text",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Fill; Result := 0;\n"
       "  for i := 0 to 1 do begin\n    R.P.V := i + 3; Result := Result * 10 + R.P.V * R.P.X;\n  end;\n"
       "  R.P.V := 'b'; Result := Result + R.P.V + R.P.X;\nend;",
       "error 53", false},
      {"a division by a zero field of the same record",
       "function main: Integer;\nbegin\n  Fill; B[0].P.Y := 5;\n  Result := B[0].P.Y div B[0].P.X;\nend;",
       "EDivByZero", false},
      {"a sum past the Integer range",
       "function main: Variant;\nbegin\n  Fill; R.P.X := 2000000000; R.P.Y := 2000000000;\n"
       "  Result := R.P.X + R.P.Y;\nend;",
       "= 4000000000", true},
      {"a dynamic array shortened between reads",
       "function main: Integer;\nvar i, n: Integer;\nbegin\n  Fill; n := 0; SetLength(D, 3);\n"
       "  for i := 0 to 2 do begin D[i].P.X := i; D[i].P.Y := 2; end;\n"
       "  for i := 0 to 2 do begin\n"
       "    if D[i].P.X < D[i].P.Y then n := n * 10 + 1 else n := n * 10 + 2;\n"
       "    if i = 1 then SetLength(D, 2);\n  end;\n  Result := n;\nend;",
       "error 171", false},
      {"a var parameter's fields",
       "function main: Integer;\nvar i, n: Integer;\nbegin\n  Fill; n := 0;\n"
       "  for i := 0 to 7 do if Less(B[i]) then n := n + 1;\n  Result := n;\nend;",
       "= 5", true},
      {"a unit-level index",
       "function main: Integer;\nvar n: Integer;\nbegin\n  Fill; n := 0;\n"
       "  for G := 0 to 7 do if B[G].P.X < B[G].P.Y then n := n + 1;\n  Result := n;\nend;",
       "= 5", true},
      {"an index of another kind",
       "function main: Integer;\nvar d: Double;\nbegin\n  Fill; d := 2;\n"
       "  if B[d].P.X < B[d].P.Y then Result := 1 else Result := 2;\nend;",
       "= 1", true},
      {"an Int64 index",
       "function main: Integer;\nvar k: Int64;\nbegin\n  Fill; k := 2;\n"
       "  if B[k].P.X < B[k].P.Y then Result := 1 else Result := 2;\nend;",
       "= 1", true},
      {"names written in other cases",
       "function main: Integer;\nvar i, n: Integer;\nbegin\n  Fill; n := 0;\n"
       "  for i := 0 to 7 do if b[i].p.x < B[I].P.Y then n := n + 1;\n  Result := n;\nend;",
       "= 5", true},
      {"a record never written",
       "function main: Integer;\nbegin\n  if Z.P.X = Z.P.Y then Result := 1 else Result := 2;\nend;",
       "= 1", true},
      {"records compared whole",
       "function main: Integer;\nbegin\n  Fill; if R.P = R.Q then Result := 1 else Result := 2;\nend;",
       "error 53", false},
      {"records of two types in one array of Variants",
       "function main: Integer;\nvar i, n: Integer; w: TW; p: TP;\nbegin\n"
       "  p.X := 1; p.Y := 5; w.X := 7; w.Y := 2; Mixed[0] := p; Mixed[1] := w; n := 0;\n"
       "  for i := 0 to 1 do n := n * 100 + (Mixed[i].X - Mixed[i].Y) + 50;\n  Result := n;\nend;",
       "= 4655", true},
      {"a call replacing the record, before and after the fields",
       "function main: Integer;\nbegin\n  Fill;\n"
       "  Result := RfpSwap(1) * (R.P.X * 10 + R.P.Y);\n  Fill;\n"
       "  Result := Result * 1000 + (R.P.X * 10 + R.P.Y) * RfpSwap(1);\n"
       "  Fill; Result := Result * 1000 + (R.P.X + R.P.Y) + RfpSwap(1) + (R.P.X - R.P.Y);\nend;",
       "= 73034012", true},
      {"a call moving the index between two fields",
       "function main: Integer;\nbegin\n  Fill; G := 1;\n"
       "  Result := B[G].P.X * 100 + Shove(0) + B[G].P.Y;\n"
       "  G := 1; Result := Result * 1000 + (B[G].P.X - B[G].P.Y) * Shove(1) - (B[G].P.X - B[G].P.Y);\nend;",
       "= 107998", true},
      {"a call shortening the array under the fields",
       "function main: Integer;\nvar k: Integer;\nbegin\n  Fill; SetLength(D, 3); k := 2;\n"
       "  D[2].P.X := 1; D[2].P.Y := 2;\n  Result := Cut(1) + (D[k].P.X + D[k].P.Y);\nend;",
       "error 171", false},
      {"a call retyping a field between reads",
       "function main: Integer;\nbegin\n  Fill; R.P.V := 2;\n"
       "  Result := (R.P.V * R.P.X) + Retype(1) + (R.P.V * R.P.X);\nend;",
       "error 53", false},
      {"unary operators on fields, locals and elements",
       "function main: Integer;\nvar k: Integer;\nbegin\n  Fill; k := 2;\n"
       "  Result := -R.P.X * 100 + -B[k].P.Y + -k * 1000;\n"
       "  if not R.P.C then Result := Result - 1;\nend;",
       "= -2309", true},
  };
  for (const TReviewFieldPairsCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(
        C.Name, String(ReviewFieldPairsDecls) + C.Main + "\nend.\n", {ltNothing, ltStatements, ltAll},
        C.Result, C.Compiled, ReviewFieldPairsRun);
}

}  // namespace
}  // namespace kxtest
