// Calls between script routines whose frames hold plain values keep those
// frames (with the slots compiled code reads them through) in a pool the
// routine's next calls take from, newest first, and hand Integer results over
// bit for bit. These programs go where a kept frame or a result handed over
// that way could show what it should not: the statement hook switched on
// deep in such a recursion (every later statement sees the frames the token
// reader shows), exceptions leaving from deep down and the routine called
// again, and one program object running sources whose routines keep the
// name and the shape but not their parameters' names.
#include "Helpers.h"
#include "HookTrace.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

void RegisterHookOn() {
  RegisterTestBindings();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "FramesHookOn", THookTrace::On, 1, {varInteger}, 0);
    return true;
  }();
  (void)Registered;
}

// The hook comes on 40 calls deep: the statements after each call on the
// way back up, and the calls made after that with the hook on, see the same
// frames (depth, names, values) as the token reader shows.
TEST(CallFramesHook, SwitchedOnDeepInARecursionOfPlainFrames) {
  RegisterHookOn();
  const String Sources[] = {
      // The call the last statement of its body: nothing runs after it.
      "unit T;\n"
      "function Down(n, k: Integer): Integer;\nbegin\n"
      "  if n = 0 then begin\n    FramesHookOn(0);\n    Result := k;\n  end\n"
      "  else Result := Down(n - 1, k + 2);\nend;\n"
      "function Ack(m, n: Integer): Integer;\nbegin\n"
      "  if m = 0 then Result := n + 1\n  else if n = 0 then Result := Ack(m - 1, 1)\n"
      "  else Result := Ack(m - 1, Ack(m, n - 1));\nend;\n"
      "function main: Integer;\nbegin\n  Result := Ack(2, 3) * 1000 + Down(40, 1) + Ack(1, 2);\nend;\nend.",
      // A statement after the call on every level, and a local of its own.
      "unit T;\n"
      "function Down(n, k: Integer): Integer;\nvar j: Integer;\nbegin\n"
      "  j := n * 2;\n"
      "  if n = 0 then begin\n    FramesHookOn(0);\n    Result := k;\n  end\n"
      "  else begin\n    Result := Down(n - 1, k + 1);\n    Result := Result + j;\n  end;\nend;\n"
      "function main: Integer;\nbegin\n  Result := Down(40, 3) * 10 + Down(3, 0);\nend;\nend.",
  };
  const char* const Results[] = {"9085", "16845"};
  for (size_t I = 0; I < std::size(Sources); ++I) {
    TTokenRead Read;
    const std::vector<String> Want = THookTrace::Run(Read, Sources[I]);
    ASSERT_GT(Want.size(), 40u) << Sources[I];
    EXPECT_EQ(Want.back(), Results[I]);
    TKxInterpreterProgram Compiled(nullptr);
    EXPECT_EQ(THookTrace::Run(Compiled, Sources[I]), Want) << Sources[I];
    // Kept frames from the runs before, the hook on from the start.
    Compiled.SetOnStatement(TNotifyEvent(&THookTrace::Statement));
    std::vector<String> Again, Fresh;
    THookTrace::Program = &Compiled;
    THookTrace::Lines = &Again;
    Compiled.Run();
    TTokenRead ReadOn;
    ReadOn.SetSource(Sources[I]);
    ReadOn.SetOnStatement(TNotifyEvent(&THookTrace::Statement));
    THookTrace::Program = &ReadOn;
    THookTrace::Lines = &Fresh;
    ReadOn.Run();
    THookTrace::Program = nullptr;
    THookTrace::Lines = nullptr;
    EXPECT_EQ(Again, Fresh) << Sources[I];
    EXPECT_EQ(VarToStr(Compiled.Value()), Results[I]);
  }
}

// An exception raised 50 calls deep leaves every frame: caught in the
// script, the routine is called again at once (deeper and shallower); left
// uncaught, it comes out as the token reader lets it out, with the frame
// stack left as the token reader leaves it, and the next run goes on.
TEST(CallFramesErrors, RaisedDeepThenCalledAgain) {
  RegisterTestBindings();  // Exception and its kin, also when this test runs alone
  const String Caught =
      "unit T;\n"
      "function Down(n, k: Integer): Integer;\nbegin\n"
      "  if n = 0 then Result := 100 div k\n  else Result := Down(n - 1, k);\nend;\n"
      "function main: string;\nvar i: Integer; acc: string;\nbegin\n  acc := '';\n"
      "  for i := 0 to 5 do\n"
      "    try\n      acc := acc + IntToStr(Down(50 + i * 7, i mod 3)) + ',';\n"
      "    except\n      on E: Exception do acc := acc + E.ClassName + ',';\n    end;\n"
      "  Result := acc + IntToStr(Down(60, 4));\nend;\nend.";
  ExpectCompiledAgrees(Caught, "EDivByZero,100,50,EDivByZero,100,50,25");

  const String Uncaught =
      "unit T;\n"
      "function Down(n, k: Integer): Integer;\nbegin\n"
      "  if n = 0 then Result := 100 div k\n  else Result := Down(n - 1, k - 1);\nend;\n"
      "function main: Integer;\nbegin\n  Result := Down(20, 30) + Down(50, 50);\nend;\nend.";
  TTokenRead Read;
  const String Want = OutcomeOf(Read, Uncaught);
  EXPECT_EQ(Want, "EDivByZero: Division by zero");
  TKxInterpreterProgram Compiled(nullptr);
  for (int Run = 1; Run <= 2; ++Run) {
    EXPECT_EQ(OutcomeOf(Compiled, Uncaught), Want) << "run " << Run;
    EXPECT_EQ(Compiled.GetFunStackCount(), Read.GetFunStackCount()) << "run " << Run;
  }
  // The same routine, fit to run, in the same program object afterwards.
  const String Fine =
      "unit T;\n"
      "function Down(n, k: Integer): Integer;\nbegin\n"
      "  if n = 0 then Result := 100 div k\n  else Result := Down(n - 1, k - 1);\nend;\n"
      "function main: Integer;\nbegin\n  Result := Down(20, 30) + Down(50, 60);\nend;\nend.";
  EXPECT_EQ(OutcomeOf(Compiled, Fine), "20");
}

// Sources run in turn by one program object whose routine keeps its name,
// its parameters' types and its number of variables, but names them
// otherwise: with the hook on, each run's frames show the names of the
// routine that runs, never those a kept frame had.
TEST(CallFramesRedefined, ParametersRenamedBetweenRuns) {
  RegisterHookOn();
  auto Source = [](const char* A, const char* B, const char* Op) {
    return String("unit T;\n") + "function Sum(" + A + ", " + B + ": Integer): Integer;\nbegin\n" +
           "  if " + A + " = 0 then Result := " + B + "\n  else Result := Sum(" + A + " - 1, " + B +
           " " + Op + " 1);\nend;\n" +
           "function main: Integer;\nbegin\n  Result := Sum(6, 1);\n  FramesHookOn(0);\n" +
           "  Result := Result * 100 + Sum(3, 2);\nend;\nend.";
  };
  const String Sources[] = {Source("m", "n", "+"), Source("x", "y", "+"), Source("m", "n", "-"),
                            Source("count", "acc", "+"), Source("m", "n", "+")};
  TKxInterpreterProgram Compiled(nullptr);
  for (const String& S : Sources) {
    TTokenRead Read;
    const std::vector<String> Want = THookTrace::Run(Read, S);
    EXPECT_EQ(THookTrace::Run(Compiled, S), Want) << S;
  }
}

}  // namespace
