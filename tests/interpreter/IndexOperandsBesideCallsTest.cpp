// Element assignments whose indexes start with an element or a field beside
// calls (a[b[k] + f(i)] := e, a[r.x * f(i)] := e), 2-d element assignments
// whose right side calls, and unary operators on elements, fields and
// locals beside calls (-a[i] * f(j), not (r.x > 2) and g(k)). Compiled, they
// read and call in the order reading the tokens does, with the same value,
// error, error position and host hooks, and read no statement token by
// token. So do elements and fields whose own indexes call, read beside
// other calls (x := a[f(i)] * 100 + g(j)): the evaluator reads them where
// they stand, and the other calls' arguments are read after them. A
// procedure's value used as an index is its last value, as anywhere else:
// empty, it is refused as an expression in both ways.
#include "TestBindings.h"

#include <cstring>

using namespace kxtest;

namespace {

const char* const IndexOperandDecls =
    "unit X;\ntype\n  TP = record X, Y: Integer; end;\n"
    "var\n  UA: array [0..4] of Integer;\n  UB: array [0..4] of Integer;\n  UD: array of Integer;\n"
    "  U2: array [0..2, 0..2] of Integer;\n  RR: TP;\n  Items: array [0..2] of TP;\n  Log, G: Integer;\n"
    "  US: string;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Log := Log * 10 + n;\n  Result := n;\nend;\n"
    "function Yes(n: Integer): Boolean;\nbegin\n  Log := Log * 10 + n;\n  Result := n > 2;\nend;\n"
    "function Cut(n: Integer): Integer;\nbegin\n  SetLength(UD, 1);\n  Result := n;\nend;\n"
    "function MoveX(n: Integer): Integer;\nbegin\n  RR.X := n;\n  Result := 0;\nend;\n"
    "function Boom(n: Integer): Integer;\nbegin\n  raise Exception.Create('boom');\nend;\n"
    "procedure Nop(n: Integer);\nbegin\n  Log := n;\nend;\n"
    "procedure Nothing(n: Integer);\nbegin\nend;\n"
    "function SetG(v: Integer): Integer;\nbegin\n  G := v;\n  Result := v - 2;\nend;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n";

}  // namespace

TEST(IndexOperandsBesideCalls, CompiledAgreesWithReadingTheTokens) {
  RegisterTestBindings();
  struct TCase {
    const char* Name;
    const char* Main;
    const char* Result;  // the start of the outcome
    bool Compiled;       // no statement read token by token once compiled
  };
  const TCase Cases[] = {
      {"an index starting with an element, a call beside it",
       "function main: Integer;\nbegin\n  Log := 0;\n  UA[1] := 3;\n  UB[UA[1] + Note(1)] := Note(2);\n"
       "  Result := UB[4] * 100 + Log;\nend;",
       "= 212", true},
      {"an index starting with a local record's field and one with a unit-level record's",
       "function main: Integer;\nvar p: TP;\nbegin\n  Log := 0;\n  p.X := 1;\n  RR.Y := 2;\n"
       "  UB[p.X * Note(2)] := 5;\n  UB[RR.Y + Note(1) - 2] := Note(7);\n  Result := UB[2] * 1000 + UB[1] * 100 + Log;\nend;",
       "= 5917", true},
      {"an index's field read after a call that changes it",
       "function main: Integer;\nbegin\n  RR.X := 0;\n  UB[4] := 0;\n  UB[MoveX(3) + RR.X] := 9;\n"
       "  Result := UB[3] * 10 + UB[0];\nend;",
       "= 90", true},
      {"an element of a record array in the index",
       "function main: Integer;\nbegin\n  Log := 0;\n  Items[2].X := 3;\n  UA[0] := 2;\n"
       "  UB[Items[UA[0]].X - Note(1)] := 6;\n  Result := UB[2];\nend;",
       "= 6", true},
      {"the element in the index out of range: its error, the right side not run",
       "function main: Integer;\nvar k: Integer;\nbegin\n  Log := 0;\n  k := 5;\n  UB[Note(1) + UA[k]] := Note(2);\n  Result := Log;\nend;",
       "error 171", true},
      {"an element freed by the call in the index before it is read",
       "function main: Integer;\nbegin\n  SetLength(UD, 5);\n  UD[3] := 2;\n  UB[Cut(0) + UD[3]] := 1;\n  Result := 0;\nend;",
       "error 171", true},
      {"the store into an element the index's call freed",
       "function main: Integer;\nbegin\n  SetLength(UD, 5);\n  UD[0] := 3;\n  UD[UD[0] + Cut(0)] := 1;\n  Result := 0;\nend;",
       "error 171", true},
      {"the index's call raises: the element keeps its value",
       "function main: Integer;\nbegin\n  UB[1] := 4;\n  UA[0] := 1;\n  try\n    UB[UA[0] + Boom(0)] := 8;\n"
       "  except\n    Result := UB[1];\n  end;\nend;",
       "= 4", true},
      {"a 2-d element given an element and a field, the right side calling",
       "function main: Integer;\nbegin\n  Log := 0;\n  UA[1] := 2;\n  RR.Y := 1;\n  U2[UA[1], RR.Y] := Note(3) + Note(4);\n"
       "  Result := U2[2, 1] * 100 + Log;\nend;",
       "= 734", true},
      {"a 2-d element whose index calls beside an element",
       "function main: Integer;\nbegin\n  Log := 0;\n  UA[0] := 1;\n  U2[UA[0] + Note(1), RR.X - RR.X] := 5;\n"
       "  Result := U2[2, 0];\nend;",
       "= 5", true},
      {"a 2-d element out of range after the right side's call",
       "function main: Integer;\nbegin\n  Log := 0;\n  UA[0] := 3;\n  U2[1, UA[0]] := Note(1);\n  Result := Log;\nend;",
       "error 171", true},
      {"minus of an element beside calls",
       "function main: Integer;\nvar a: array [0..3] of Integer;\nbegin\n  Log := 0;\n  a[1] := 3;\n"
       "  Result := -a[1] * Note(2) + -UA[0] - Note(1);\nend;",
       "= -7", true},
      {"not of a comparison of a field beside a call, in a condition and an assignment",
       "function main: Integer;\nvar p: TP; b: Boolean;\nbegin\n  Log := 0;\n  p.X := 3;\n"
       "  b := not (p.X > 2) or Yes(3);\n  if not (RR.X = 0) and Yes(1) then Result := 0 else Result := Log;\n"
       "  if b then Result := Result * 10 + 1;\nend;",
       "= 311", true},
      {"minus of a local and of a field beside calls",
       "function main: Integer;\nvar n: Integer;\nbegin\n  n := 4;\n  RR.X := 2;\n"
       "  Result := -n + Note(1) * -RR.X;\nend;",
       "= -6", true},
      {"minus of a character beside a call: the operator's error where reading raises it",
       "function main: Integer;\nbegin\n  US := 'abc';\n  Result := Note(1) + -US[2];\nend;",
       "error 53", true},
      {"not of a string field beside a call",
       "function main: Integer;\nvar s: string;\nbegin\n  s := 'x';\n  Result := Note(1) * 0 + not s;\nend;",
       "error 53", true},
      {"an element whose index calls, beside a call: each call where it stands",
       "function main: Integer;\nbegin\n  Log := 0;\n  UB[2] := 7;\n  Result := UB[Note(1) + 1] * 100 + Note(2) + Log * 1000;\nend;",
       "= 12702", true},
      {"the element's index call changes what a later call's argument reads",
       "function main: Integer;\nbegin\n  G := 0;\n  UB[1] := 5;\n  Result := UB[SetG(3)] * 100 + Twice(G);\nend;",
       "= 506", true},
      {"the element's index call raises: the calls after it are not made",
       "function main: Integer;\nbegin\n  Log := 0;\n  try\n    Result := UB[Boom(0)] + Note(1);\n"
       "  except\n    Result := Log - 1;\n  end;\nend;",
       "= -1", true},
      {"the element out of range after its index call",
       "function main: Integer;\nbegin\n  Log := 0;\n  Result := Note(1) + UA[Note(9)] + Note(2);\nend;",
       "error 171", true},
      {"a record element's field and a 2-d element whose indexes call, in a condition",
       "function main: Integer;\nbegin\n  Log := 0;\n  Items[1].X := 4;\n  U2[1, 2] := 3;\n"
       "  if Items[Note(1)].X * U2[Note(1), 2] > Note(5) then Result := Log else Result := -Log;\nend;",
       "= 115", true},
      {"an element whose index calls inside a target's index",
       "function main: Integer;\nbegin\n  Log := 0;\n  UA[1] := 2;\n  UB[3] := 0;\n  UB[UA[Note(1)] + 1] := Note(2);\n"
       "  Result := UB[3] * 100 + Log;\nend;",
       "= 212", true},
      {"a procedure's last value as an index",
       "function main: Integer;\nbegin\n  Log := 0;\n  UA[1] := 0;\n  UA[(Nop(1))] := Note(2);\n"
       "  Result := UA[1] * 100 + Log;\nend;",
       "= 212", true},
      {"a procedure with no value as an index: no expression",
       "function main: Integer;\nbegin\n  UA[0] := 4;\n  UA[(Nothing(1))] := Note(5);\n  Result := UA[0];\nend;",
       "error 103", true},
  };
  for (const TCase& C : Cases) {
    const String Source = String(IndexOperandDecls) + C.Main + "\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll},
                                                         C.Result, false, ListenedOutcomeOf);
    if (!C.Compiled) continue;
    // Once compiled, also a run that ends in an error reads no statement
    // token by token.
    TKxInterpreterProgram P(nullptr);
    std::vector<String> Lines;
    ListenedOutcomeOf(P, Source, ltNothing, Lines);
    const std::uint64_t Before = KxTokenReadStatements();
    ListenedOutcomeOf(P, Source, ltNothing, Lines);
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}
