// if conditions comparing an operand worked out by a node of its own (an
// operator, an element, a field, a built-in) with a literal, (i + j) mod 5
// = 0: compared in place where the operand gives an Integer or a Boolean;
// a Double, an Int64, a string, an index outside the array, a division by
// zero or a local of another kind go the general way, with its result or
// its error in its place. The compiled body gives the token reader's
// value, error, place, line, last error, stream position, last value, hook
// and name-event traces.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String SpeedExprConditionsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                              std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value());
}

const char* const SpeedExprConditionsDecls =
    "unit C;\ntype\n  TPair = record\n    X, Y: Integer;\n  end;\nvar\n  G: array [0..9] of Integer;\n";

class SpeedExprConditions : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(SpeedExprConditions, OperandsOfTheirOwnComparedWithLiterals) {
  ExpectUnitCasesAgree(
      SpeedExprConditionsDecls,
      {
          {"every comparison of Integer operators with a literal, in loops",
           "function main: Integer;\nvar i, j, s: Integer;\nbegin\n  s := 0;\n"
           "  for i := 1 to 12 do\n    for j := 1 to 9 do begin\n"
           "      if (i + j) mod 5 = 0 then s := s + 1;\n      if i * j <> 12 then s := s + 2;\n"
           "      if (i - j) < -3 then s := s + 4 else s := s - 1;\n      if (i xor j) > 6 then continue;\n"
           "      if i div j <= 1 then s := s + 8;\n      if (i shl 2) >= 20 then s := s * 3 mod 10007;\n"
           "      if (i = j) = True then break;\n    end;\n  Result := s;\nend;",
           "= ", true},
          {"elements, fields and built-ins compared with literals",
           "function main: Integer;\nvar a: array [1..5] of Integer; p: TPair; i, s: Integer; t: string;\n"
           "begin\n  s := 0;\n  t := 'abcab';\n  for i := 1 to 5 do begin\n    a[i] := i * i;\n    G[i] := i mod 2;\n"
           "    p.X := i;\n    if a[i] > 8 then s := s + 1;\n    if G[i] = 1 then s := s + 10;\n"
           "    if p.X <> 3 then s := s + 100;\n    if Ord(t[i]) = 97 then s := s + 1000;\n"
           "    if Length(t) - i = 0 then s := s + 10000;\n  end;\n  Result := s;\nend;",
           "= ", true},
          {"an operand giving a Double, an Int64 or a string",
           "function main: string;\nvar x: Double; i: Integer; n: Int64; t: string;\nbegin\n  Result := '';\n"
           "  x := 0.5;\n  n := 3000000000;\n  t := 'q';\n  for i := 1 to 4 do begin\n"
           "    if (x * i) > 1 then Result := Result + 'd';\n    if (i * 1000000000) > 2000000000 then Result := Result + 'w';\n"
           "    if (n + i) > 3000000002 then Result := Result + 'n';\n    if (t + 'r') = 'qr' then Result := Result + 's';\n"
           "  end;\nend;",
           "= ", true},
          {"elements and operators compared with locals, as an insertion sort does",
           "function main: string;\nvar a: array [0..7] of Integer; i, j, x, n: Integer;\nbegin\n"
           "  n := 8;\n  for i := 0 to n - 1 do a[i] := (i * 5 + 3) mod 8;\n  for i := 1 to n - 1 do begin\n"
           "    x := a[i];\n    j := i - 1;\n    while j >= 0 do begin\n      if a[j] <= x then break;\n"
           "      a[j + 1] := a[j];\n      j := j - 1;\n    end;\n    a[j + 1] := x;\n  end;\n"
           "  Result := '';\n  for i := 0 to n - 1 do begin\n    if (a[i] * 2) > n then Result := Result + '+';\n"
           "    if i mod 3 <> x then Result := Result + IntToStr(a[i]);\n  end;\nend;",
           "= ", true},
          {"an element compared with a local of another kind",
           "function main: string;\nvar a: array [1..3] of Integer; i: Integer; x: Variant;\nbegin\n"
           "  Result := '';\n  for i := 1 to 3 do a[i] := i;\n  x := 2;\n  for i := 1 to 3 do begin\n"
           "    if a[i] < x then Result := Result + 'l';\n    if i = 2 then x := 2.5;\n  end;\n"
           "  x := 'b';\n  if a[1] = x then Result := Result + '=';\nend;",
           "", false},
          {"an index outside the array",
           "function main: Integer;\nvar a: array [1..3] of Integer; i: Integer;\nbegin\n  Result := 0;\n"
           "  for i := 1 to 4 do begin\n    a[i mod 3 + 1] := i;\n    if a[i] = 2 then Result := Result + 1;\n  end;\nend;",
           "", false},
          {"a division by zero",
           "function main: Integer;\nvar i, z: Integer;\nbegin\n  Result := 0;\n  z := 1;\n"
           "  for i := 1 to 3 do begin\n    if (i div z) = 2 then z := 0;\n    Result := Result + i;\n  end;\nend;",
           "", false},
          {"a local that comes to hold another kind",
           "function main: string;\nvar v: Variant; i: Integer;\nbegin\n  Result := '';\n  v := 1;\n"
           "  for i := 1 to 4 do begin\n    if (v + 1) = 3 then Result := Result + 'x';\n"
           "    if i = 2 then v := 'a' else v := i;\n  end;\nend;",
           "", false},
      },
      SpeedExprConditionsRun);
}

}  // namespace
}  // namespace kxtest
