// Else-if chains comparing locals with literals run as the token reader runs
// them: the branch taken for every comparison and boundary, locals holding
// another kind partway down the chain, break/continue/exit from a branch,
// the statement hook switched on inside a chain deep in recursion, and the
// nesting limit reached inside a chain (same error, same place).
#include <gtest/gtest.h>

#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace statementcost {

String UnitOf(const String& Routines, const String& Body) {
  return "unit T;\n" + Routines + "function main: Variant;\nvar\n  i, j: Integer;\n  v: Variant;\n"
         "begin\n" + Body + "\nend;\nend.\n";
}

// Compiled and token-read runs agree, errors included (code, place,
// message); the outcome.
String Agree(const String& Source, int MaxTokenRead = -1) {
  RegisterTestBindings();
  TTokenRead Read;
  const String Outcome = ExpectCompiledAgrees(Read, Source, "", MaxTokenRead);
  if (Outcome.substr(0, 6) == "error ")
    ExpectCompiledError(ErrorOf(Read), Source,
                        [](TKxInterpreterProgram& P) { return ErrorOf(P); }, Source.c_str());
  return Outcome;
}

TEST(ElseIfChain, EveryComparisonBoundaryAndOrder) {
  const char* const Ops[] = {"=", "<>", "<", ">", "<=", ">="};
  // Each value of i against literals at and around it, the Integer bounds
  // among them, the literal on either side; the links a chain took are
  // summed as digits.
  for (const char* Op : Ops) {
    SCOPED_TRACE(Op);
    const String O = Op;
    const String Body =
        "Result := 0;\n"
        "for j := 0 to 6 do begin\n"
        "  case j of 0: i := -2147483647 - 1; 1: i := -1; 2: i := 0; 3: i := 1; 4: i := 2;\n"
        "    5: i := 2147483647; else i := 7 end;\n"
        "  if i " + O + " 0 then Result := Result * 3 + 1\n"
        "  else if 1 " + O + " i then Result := Result * 3 + 2\n"
        "  else if i " + O + " -2147483648 then Result := Result * 3 + 3\n"
        "  else if i " + O + " 2147483647 then Result := Result * 3 + 4\n"
        "  else if -1 " + O + " i then Result := Result * 3 + 5\n"
        "  else Result := Result * 3 + 6;\n"
        "  Result := Result mod 1000003;\n"
        "end;";
    const String Outcome = Agree(UnitOf("", Body), 0);
    EXPECT_EQ(Outcome.substr(0, 6) == "error ", false) << Outcome;
  }
}

TEST(ElseIfChain, LocalsHoldingOtherKindsPartway) {
  // The second link's local holds something other than an Integer: that
  // link and the rest run the general way, errors at their places.
  const char* const Values[] = {"2.5", "True", "'abc'", "Null", "2", "v"};
  for (const char* Val : Values) {
    SCOPED_TRACE(Val);
    const String Body = String("i := 3; v := ") + Val +
                        ";\n"
                        "if i = 0 then Result := 'zero'\n"
                        "else if v > 2 then Result := 'v big'\n"
                        "else if i < 5 then Result := 'i small'\n"
                        "else Result := 'else';";
    Agree(UnitOf("", Body));
  }
}

TEST(ElseIfChain, FlagsFromBranchesAndFromCalls) {
  const String Routines =
      "procedure Stop(var k: Integer);\nbegin\n  k := k + 100;\n  exit;\n  k := -1;\nend;\n"
      "function Pick(n: Integer): Integer;\nbegin\n"
      "  if n = 0 then begin Result := 10; exit end\n"
      "  else if n = 1 then Result := 11\n"
      "  else if n > 3 then begin Result := 13; exit; Result := 0 end\n"
      "  else Result := 12;\n"
      "  Result := Result + 1000;\nend;\n";
  const String Body =
      "Result := 0;\n"
      "for i := 0 to 9 do begin\n"
      "  j := i;\n"
      "  if i = 2 then continue\n"
      "  else if i = 4 then Stop(j)\n"
      "  else if i = 8 then break\n"
      "  else if i >= 6 then Result := Result + Pick(i - 5);\n"
      "  Result := Result + j;\n"
      "end;\n"
      "i := 0;\n"
      "while True do begin\n"
      "  i := i + 1;\n"
      "  if i < 3 then continue else if i = 5 then break;\n"
      "  Result := Result + i * 100000;\n"
      "end;\n"
      "Result := Result + Pick(0) + Pick(1) + Pick(2) + Pick(7);";
  EXPECT_EQ(Agree(UnitOf(Routines, Body), 0), "704195");
}

// Ack with a longer else-if chain; StartCounting switches the hook on from
// the first call with m = 1, deep in the recursion, while outer calls stand
// inside their chains.
const char* const AckRoutines =
    "function Ack(m, n: Integer): Integer;\nbegin\n"
    "  if m = 0 then Result := n + 1\n"
    "  else if n = 0 then Result := Ack(m - 1, 1)\n"
    "  else if m = 1 then Result := StartCounting - 1000 + Ack(m - 1, Ack(m, n - 1))\n"
    "  else Result := Ack(m - 1, Ack(m, n - 1));\nend;\n";

TEST(ElseIfChain, HookSwitchedOnDeepInRecursion) {
  const String Source = UnitOf(AckRoutines, "Result := Ack(2, 3) + Ack(1, 2);");
  auto Count = [&](TKxInterpreterProgram& H) {
    Variant Value;
    const int N = CountStatementsOnceStarted(H, Source, 1000, Value);
    return IntToStr(N) + " statements, " + VarToStr(Value);
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const String Want = Count(Read);
  EXPECT_EQ(Count(Compiled), Want);
  EXPECT_EQ(Count(Compiled), Want);
  EXPECT_NE(Want.substr(0, 2), "0 ") << Want;
}

TEST(ElseIfChain, NestingLimitInsideChain) {
  // Recursion until the nesting limit: where it strikes depends on how
  // deep each call nests, so chains of several lengths and shapes, with
  // the recursion in the last branch, a middle one, or beside a branch
  // whose skipping nests deeply.
  const char* const Bodies[] = {
      "if n = -1 then Result := -1 else Result := Deep(n + 1) + 1",
      "if n = -1 then Result := -1 else if n = -2 then Result := -2 else Result := Deep(n + 1) + 1",
      "if n < -5 then Result := 0 else if n >= 0 then Result := Deep(n + 1) + 1 else Result := 5",
      "if n = -1 then Result := -1 else if n = -2 then Result := -2 else if n = -3 then "
      "Result := -3 else if n = -4 then Result := -4 else Result := Deep(n + 1) + 1",
      "if n >= 0 then Result := Deep(n + 1) + 1 else if n = -1 then begin begin begin begin "
      "Result := 1 end end end end",
      "if n < 0 then begin begin begin Result := 1 end end end else if n <> -3 then "
      "Result := Deep(n + 1) + 1",
      "if n = -1 then Result := -1 else if 0 <= n then begin Result := Deep(n + 1) + 1 end",
  };
  for (const char* B : Bodies) {
    SCOPED_TRACE(B);
    const String Routines =
        String("function Deep(n: Integer): Integer;\nbegin\n  ") + B + ";\nend;\n";
    const String Outcome = Agree(UnitOf(Routines, "Result := Deep(0);"));
    EXPECT_EQ(Outcome.substr(0, 6), "error ");
  }
}

}  // namespace statementcost
