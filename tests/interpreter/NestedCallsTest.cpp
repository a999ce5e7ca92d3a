// Calls standing in the arguments of other calls, f(g(x)), in compiled
// bodies: the statement hook, turned on by host code that an inner call
// runs, is seen by the outer call's routine, and deep recursion through such
// calls counts and ends as reading the tokens does.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

TKxInterpreterProgram* HookTarget = nullptr;
int HookedStatements = 0;

// HookOn(n): turns the statement hook of HookTarget on and gives n back.
void HookOn(Variant& Result, TKxInterpreterArgs& Args) {
  HookTarget->SetOnStatement(TNotifyEvent([](TObject*) { ++HookedStatements; }));
  Result = Args.Values[0];
}

class NestedCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static bool Done = [] {
      GlobalKxInterpreterAdapter()->AddFunction("Test", "HookOn", HookOn, 1, {varInteger}, 0);
      return true;
    }();
    (void)Done;
  }
  // The outcome and the statements the hook saw, from the point HookOn ran.
  static String Run(TKxInterpreterProgram& P, const String& Source) {
    HookTarget = &P;
    HookedStatements = 0;
    P.SetOnStatement(TNotifyEvent());
    const String Outcome = OutcomeOf(P, Source);
    P.SetOnStatement(TNotifyEvent());
    HookTarget = nullptr;
    return Outcome + " hooked " + IntToStr(HookedStatements);
  }
};

TEST_F(NestedCalls, HookTurnedOnByAnInnerHostCallReachesTheOuterRoutine) {
  const String Source =
      "unit A;\n"
      "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\n  Result := Result + 0;\nend;\n"
      "function main: Integer;\nbegin\n"
      "  Result := Twice(Twice(1));\n"
      "  Result := Result * 100 + Twice(HookOn(3)) + Twice(Twice(5));\nend;\nend.";
  TTokenRead Read;
  const String Want = Run(Read, Source);
  EXPECT_EQ(Want, "426 hooked 13");
  TKxInterpreterProgram Compiled(nullptr);
  for (int Pass = 1; Pass <= 2; ++Pass) EXPECT_EQ(Run(Compiled, Source), Want) << "pass " << Pass;
}

// Ackermann's function calls itself in its own argument: results, statement
// counts and the nesting error of a recursion too deep agree.
TEST_F(NestedCalls, RecursionThroughArgumentsAgreesWithTheTokenReader) {
  const char* const Mains[] = {
      "Result := Ack(2, 3) * 1000 + Ack(1, HookOn(4))",
      "Result := Ack(3, HookOn(2000))",
  };
  for (const char* Main : Mains) {
    const String Source =
        "unit A;\n"
        "function Ack(m, n: Integer): Integer;\nbegin\n"
        "  if m = 0 then Result := n + 1\n"
        "  else if n = 0 then Result := Ack(m - 1, 1)\n"
        "  else Result := Ack(m - 1, Ack(m, n - 1));\nend;\n"
        "function main: Integer;\nbegin\n  " +
        String(Main) + ";\nend;\nend.";
    TTokenRead Read;
    const String Want = Run(Read, Source);
    TKxInterpreterProgram Compiled(nullptr);
    EXPECT_EQ(Run(Compiled, Source), Want) << Main;
  }
}

}  // namespace
