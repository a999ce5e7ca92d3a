// Two fields under one operator (B[i].P.X < B[i].P.Y, R.P.X + R.P.Y): where
// both name the same record, compiled bodies find it once for both. Fields
// of other records (another index, another record on the way, another
// variable) must each be read from their own record, and a field that is
// no Integer, an index outside the array or a record replaced between
// passes must give what the token reader gives: value, error, place, hook
// trace and last error.
#include "Helpers.h"

namespace kxtest {
namespace {

String FieldPairsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                     std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

// B[i] holds P = (i, 10 - i) and Q = (2 * i, i); R and S are plain
// records with P = (3, 4) and (5, 1).
const char* const FieldPairsDecls =
    "unit F;\n"
    "type\n  TP = record X, Y: Integer; F: Double; end;\n"
    "type\n  TB = record P, Q: TP; end;\n"
    "var\n  B: array [0..7] of TB;\n  R, S: TB;\n"
    "procedure Fill;\nvar i: Integer;\nbegin\n"
    "  for i := 0 to 7 do begin\n"
    "    B[i].P.X := i; B[i].P.Y := 10 - i; B[i].P.F := i / 2;\n"
    "    B[i].Q.X := 2 * i; B[i].Q.Y := i;\n"
    "  end;\n"
    "  R.P.X := 3; R.P.Y := 4; S.P.X := 5; S.P.Y := 1;\n"
    "end;\n";

struct TFieldPairsCase {
  const char* Name;
  const char* Main;    // the function main, up to its end
  const char* Result;  // how the outcome starts
  bool Compiled;       // a second run reads no statement from the tokens
};

TEST(FastPathsFieldPairs, EachFieldFromItsOwnRecord) {
  const TFieldPairsCase Cases[] = {
      {"one element, compared",
       "function main: Integer;\nvar i, n: Integer;\nbegin\n  Fill; n := 0;\n"
       "  for i := 0 to 7 do if B[i].P.X < B[i].P.Y then n := n + 1;\n  Result := n;\nend;",
       "= 5", true},
      {"one element, every operator",
       "function main: Integer;\nvar i, n: Integer;\nbegin\n  Fill; n := 0; i := 3;\n"
       "  n := (B[i].P.X + B[i].P.Y) * 1000000 + (B[i].P.Y - B[i].P.X) * 10000 +"
       " (B[i].P.X * B[i].P.Y) * 100 + (B[i].P.Y div B[i].P.X) * 10 +"
       " B[i].P.Y mod B[i].P.X;\n"
       "  if B[i].P.X <> B[i].P.Y then n := n + 1;\n"
       "  if B[i].P.X >= B[i].P.Y then n := n + 100000000;\n"
       "  Result := n + (B[i].P.X xor B[i].P.Y) + (B[i].P.X shl B[i].P.X);\nend;",
       "= 10042150", true},
      {"two elements by two locals",
       "function main: Integer;\nvar i, j, n: Integer;\nbegin\n  Fill; n := 0; j := 6;\n"
       "  for i := 0 to 7 do if B[i].P.X < B[j].P.X then n := n + 1;\n  Result := n;\nend;",
       "= 6", true},
      {"two elements by two literals, one element by a literal",
       "function main: Integer;\nbegin\n  Fill;\n"
       "  Result := (B[1].P.X - B[6].P.X) * 100 + B[2].P.X * B[2].P.Y;\nend;",
       "= -484", true},
      {"another record on the way",
       "function main: Integer;\nvar i, n: Integer;\nbegin\n  Fill; n := 0;\n"
       "  for i := 1 to 7 do if B[i].P.X < B[i].Q.X then n := n + 1;\n"
       "  Result := n * 1000 + (B[5].Q.X - B[5].P.X);\nend;",
       "= 7005", true},
      {"plain records, the same and two",
       "function main: Integer;\nbegin\n  Fill;\n"
       "  Result := (R.P.X * R.P.Y) * 100 + (R.P.X - S.P.X) * 10 + (S.P.X xor S.P.Y);\nend;",
       "= 1184", true},
      {"a record replaced between passes",
       "function main: Integer;\nvar i, n: Integer;\nbegin\n  Fill; n := 0;\n"
       "  for i := 0 to 3 do begin\n    if R.P.X < R.P.Y then n := n * 10 + 1 else n := n * 10 + 2;\n"
       "    R := S; S.P.X := i; S.P.Y := 9;\n  end;\n  Result := n;\nend;",
       "= 1211", true},
      {"a Double field beside an Integer one",
       "function main: Integer;\nvar i, n: Integer;\nbegin\n  Fill; n := 0;\n"
       "  for i := 0 to 7 do if B[i].P.F < B[i].P.X then n := n + 1;\n  Result := n;\nend;",
       "= 7", true},
      {"an index outside the array",
       "function main: Integer;\nvar k: Integer;\nbegin\n  Fill; k := 9;\n"
       "  if B[k].P.X < B[k].P.Y then Result := 1 else Result := 2;\nend;",
       "error", false},
  };
  for (const TFieldPairsCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(
        C.Name, String(FieldPairsDecls) + C.Main + "\nend.\n", {ltNothing, ltStatements, ltAll},
        C.Result, C.Compiled, FieldPairsRun);
}

}  // namespace
}  // namespace kxtest
