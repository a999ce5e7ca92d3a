// Routines that only compute run on frames of plain numbers also when they
// read and write unit-level Integer and Boolean variables: the numbers are
// read in before the run and written back once it ran to its end. What a
// routine the callee calls sees, a result that is no longer an Integer
// (nothing of the stopped run may stay), a division by zero, a variable
// given to a var parameter of a routine that writes it too, a variable
// declared Variant, a statement hook and the host's name events must give
// what the token reader gives: value, error, place, hook trace, stream and
// last error.
#include "Helpers.h"

namespace kxtest {
namespace {

String SpeedCallsUnitVarsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                             std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

const char* const SpeedCallsUnitVarsDecls =
    "unit U;\n"
    "var\n  acc, seen: Integer;\n  flag: Boolean;\n  loose: Variant;\n"
    "procedure Add(n: Integer);\nbegin\n  acc := (acc + n) mod 1000003;\nend;\n"
    "function Look(k: Integer): Integer;\nbegin\n  Result := acc * 10 + k;\nend;\n"
    "procedure Put(n: Integer);\nbegin\n  acc := acc + n;\n  seen := Look(n);\nend;\n"
    "function Next: Integer;\nbegin\n  acc := acc + 1;\n  Result := acc;\nend;\n"
    "procedure Scale(k: Integer);\nbegin\n  acc := acc * k;\nend;\n"
    "procedure Part(d: Integer);\nbegin\n  acc := acc + 1;\n  acc := acc div d;\nend;\n"
    "procedure Toggle(n: Integer);\nbegin\n  flag := not flag;\n  if flag then acc := acc + n;\nend;\n"
    "procedure Mix(var x: Integer);\nbegin\n  acc := acc + 100;\n  x := x + 1;\nend;\n"
    "procedure Loosen(n: Integer);\nbegin\n  loose := loose + n;\nend;\n";

TEST(SpeedCallsUnitVars, UnitLevelVariablesInRoutinesThatOnlyCompute) {
  ExpectUnitCasesAgree(
      SpeedCallsUnitVarsDecls,
      {
          {"a procedure adding to a unit-level variable",
           "function main: Integer;\nvar i: Integer;\nbegin\n  acc := 0;\n"
           "  for i := 1 to 200 do begin Add(i); Add(i mod 7); end;\n  Result := acc;\nend;",
           "= 20698", true},
          {"what a routine the callee calls sees",
           "function main: Integer;\nvar i: Integer;\nbegin\n  acc := 0; seen := 0;\n"
           "  for i := 1 to 5 do Put(i);\n  Result := acc * 1000 + seen;\nend;",
           "= 15155", true},
          {"a function changing it, read beside its calls",
           "function main: Integer;\nvar x, y: Integer;\nbegin\n  acc := 3;\n"
           "  x := Next;\n  y := Next + acc;\n  x := x * 100 + Next;\n  Result := x * 100 + y;\nend;",
           "= 40610", true},
          {"a Boolean beside an Integer",
           "function main: Integer;\nvar i: Integer;\nbegin\n  acc := 0; flag := False;\n"
           "  for i := 1 to 9 do Toggle(i);\n  if flag then Result := acc else Result := -acc;\nend;",
           "= 25", true},
          {"a product no longer an Integer",
           "function main: Integer;\nvar i: Integer;\nbegin\n  acc := 3;\n"
           "  for i := 1 to 30 do Scale(9);\n  Result := acc;\nend;",
           "", false},
          {"a product no longer an Integer, caught",
           "function main: Integer;\nvar i: Integer;\nbegin\n  acc := 3;\n"
           "  try\n    for i := 1 to 30 do Scale(9);\n  except\n    Result := acc;\n    exit;\n  end;\n"
           "  Result := -1;\nend;",
           "", false},
          {"a division by zero after an assignment",
           "function main: Integer;\nvar i: Integer;\nbegin\n  acc := 50;\n"
           "  try\n    for i := 3 downto 0 do Part(i);\n  except\n    Result := acc;\n    exit;\n  end;\n"
           "  Result := -1;\nend;",
           "", false},
          {"given to a var parameter of a routine writing it too",
           "function main: Integer;\nbegin\n  acc := 5;\n  Mix(acc);\n  Result := acc;\nend;",
           "", false},
          {"a variable declared Variant",
           "function main: Integer;\nvar i: Integer;\nbegin\n  loose := 1;\n"
           "  for i := 1 to 4 do Loosen(i);\n  Result := loose;\nend;",
           "= 11", false},
      },
      SpeedCallsUnitVarsRun);
}

// A used unit's routines adding to its own unit-level variable, beside
// routines of the caller's unit adding to a variable of the same name:
// each writes its own unit's, as the token reader has it.
TEST(SpeedCallsUnitVars, EachUnitsRoutinesWriteTheirOwnUnitsVariable) {
  const std::initializer_list<std::pair<const String, String>> Units = {
      {"SpeedCallsUnitVarsB",
       "unit SpeedCallsUnitVarsB;\nvar acc: Integer;\n"
       "procedure AddB(n: Integer);\nbegin\n  acc := acc + n * 2;\nend;\n"
       "function SeenB(k: Integer): Integer;\nbegin\n  Result := acc + k;\nend;\nend."}};
  const String Main =
      "unit A;\nuses SpeedCallsUnitVarsB;\nvar acc: Integer;\n"
      "procedure AddA(n: Integer);\nbegin\n  acc := acc + n;\nend;\n"
      "function main: Integer;\nvar i, k: Integer;\nbegin\n  acc := 1000; k := 0;\n"
      "  for i := 1 to 30 do begin\n    AddA(i);\n    AddB(i);\n    k := k + SeenB(i) mod 7;\n  end;\n"
      "  Result := (acc * 10000 + SpeedCallsUnitVarsB.acc) * 100 + k mod 100;\nend;\nend.";
  TUnitsProgram Read(Units);
  KxSetTokenReading(Read, true);
  TUnitsProgram Compiled(Units);
  for (int Pass = 1; Pass <= 2; ++Pass) {
    const String Want = OutcomeOf(Read, Main);
    EXPECT_EQ(Want.substr(0, 8), "14650930") << Want;
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(OutcomeOf(Compiled, Main), Want) << "run " << Pass;
    if (Pass == 2) {
      EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << KxTokenReadKinds();
    }
  }
}

}  // namespace
}  // namespace kxtest
