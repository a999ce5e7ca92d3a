// An if or while comparing locals and literals gives what the token reader gives for
// every comparison and operand order, and for locals that hold another kind
// of value when the comparison runs (a Double, a Boolean, a string, nothing):
// the same branch, the same value, the same error at the same place.
#include <gtest/gtest.h>

#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace compareif {

String UnitOf(const String& Body) {
  return "unit T;\nfunction main: Variant;\nvar\n  i, j: Integer;\n  v, w: Variant;\n"
         "  s: string;\nbegin\n" + Body + "\nend;\nend.\n";
}

// Compiled and token-read runs agree, errors included; the outcome. A run
// that raises nothing reads no statement from the tokens unless MayRead.
String Agree(const String& Source, bool MayRead = true) {
  RegisterTestBindings();
  TTokenRead Read;
  const String Outcome = ExpectCompiledAgrees(Read, Source, "", MayRead ? -1 : 0);
  if (Outcome.substr(0, 6) == "error ")
    ExpectCompiledError(ErrorOf(Read), Source,
                        [](TKxInterpreterProgram& P) { return ErrorOf(P); }, Source.c_str());
  return Outcome;
}

TEST(CompareIf, EveryComparisonAndOperandOrder) {
  // Each comparison counted over i, j in -1..1 against each other and 0.
  const char* const Ops[] = {"=", "<>", "<", ">", "<=", ">="};
  for (const char* Op : Ops) {
    SCOPED_TRACE(Op);
    const String O = Op;
    const String Body =
        "Result := 0;\nfor i := -1 to 1 do for j := -1 to 1 do begin\n"
        "  if i " + O + " j then Result := Result + 1 else Result := Result + 1000;\n"
        "  if i " + O + " 0 then Result := Result + 10;\n"
        "  if 0 " + O + " j then Result := Result + 100 else if j " + O + " i then Result := Result - 1;\n"
        "  v := 0; while i " + O + " j do begin v := v + 1; if v > 2 then break end;\n"
        "  while 0 " + O + " v do begin v := v - 1; if v < -2 then break end;\n"
        "  Result := Result + v * 10000;\n"
        "end;";
    const String Counted = Agree(UnitOf(Body), false);
    EXPECT_NE(Counted.substr(0, 6), "error ");
  }
}

TEST(CompareIf, LocalsHoldingOtherKinds) {
  const char* const Cases[][2] = {
      {"v := 2.5; if v > 2 then Result := 'more' else Result := 'less'", "more"},
      {"v := 2.5; w := 2.5; if v = w then Result := 'same' else Result := 'other'", "same"},
      {"v := True; w := False; if v > w then Result := 'gt' else Result := 'le'", ""},
      {"v := 'abc'; if v = 1 then Result := 1 else Result := 2", ""},
      {"v := 'abc'; w := 'abd'; if v < w then Result := 1 else Result := 2", "1"},
      {"if v = 0 then Result := 'empty' else Result := 'not'", ""},
      {"v := 1; for i := 1 to 3 do begin if v = 3 then Result := i; if i = 1 then v := 'x' "
       "else v := 3; end", ""},
      {"i := 7; v := 7; if i = v then Result := 'eq' else Result := 'ne'", "eq"},
      // An operand worked out by its own node, which may raise.
      {"i := 3; j := 4; if (i + j) mod 5 = 2 then Result := 'yes' else Result := 'no'", "yes"},
      {"i := 3; if 7 <= i * 2 then Result := 'yes' else Result := 'no'", "no"},
      {"i := 0; if (10 div i) = 1 then Result := 1 else Result := 2", ""},
      {"s := 'ab'; i := 5; if Ord(s[i]) = 1 then Result := 1 else Result := 2", ""},
      {"i := 2147483647; if i + 1 > i then Result := 'wider' else Result := 'wrapped'", ""},
      // while conditions of the same forms.
      {"i := 0; j := 0; while i < 5 do begin i := i + 1; j := j + i end; Result := j", "15"},
      {"i := 10; while 3 <= i do i := i - 4; Result := i", "2"},
      {"i := 1; while (i * 3) mod 7 <> 0 do i := i + 1; Result := i", "7"},
      {"v := 1; i := 0; while v < 4 do begin i := i + 1; if i = 2 then v := 2.5 else v := v + 1 "
       "end; Result := v", ""},
      {"v := 1; while v < 3 do v := 'x'; Result := v", ""},
      {"s := 'abc'; i := 1; while Ord(s[i]) < 100 do i := i + 1; Result := i", "", },
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C[0]);
    const String Outcome = Agree(UnitOf(C[0]));
    if (*C[1]) {
      EXPECT_EQ(Outcome, C[1]);
    }
  }
}

}  // namespace compareif
