// Recursive calls reuse the frames earlier calls of the same routine left:
// these programs go where a reused frame could hold what it should not.
// Exceptions leave from changing depths (through frames holding strings and
// through frames of plain values) and are caught higher up, after which
// deeper calls run again; routines calling each other in turn share the
// kept frames; the statement hook is switched on by host code in the middle
// of a recursion; and one program object runs sources whose routines of the
// same name differ between runs.
#include "Helpers.h"
#include "HookTrace.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

struct TRecursionCase {
  const char* Name;
  const char* Source;
  const char* Want;  // the outcome; empty: whatever the token reader gives
};

const char* const AckSource =
    "function Ack(m, n: Integer): Integer;\nbegin\n"
    "  if m = 0 then Result := n + 1\n  else if n = 0 then Result := Ack(m - 1, 1)\n"
    "  else Result := Ack(m - 1, Ack(m, n - 1));\nend;\n";

const TRecursionCase Cases[] = {
    {"exceptions through frames holding strings, caught at changing depths",
     "unit T;\n"
     "function Walk(d, limit: Integer): Integer;\nvar s: string;\nbegin\n"
     "  s := 'd' + IntToStr(d);\n"
     "  if d = limit then begin\n"
     "    if limit mod 3 = 0 then raise Exception.Create('at ' + s);\n"
     "    Result := Length(s);\n  end\n"
     "  else Result := Walk(d + 1, limit) + Length(s);\nend;\n"
     "function Ack(m, n: Integer): Integer;\nbegin\n"
     "  if m = 0 then Result := n + 1\n  else if n = 0 then Result := Ack(m - 1, 1)\n"
     "  else Result := Ack(m - 1, Ack(m, n - 1));\nend;\n"
     "function Guard(d, limit: Integer): string;\nbegin\n"
     "  try\n    Result := IntToStr(Walk(d, limit));\n"
     "  except\n    on E: Exception do Result := E.Message;\n  end;\nend;\n"
     "function main: string;\nvar i: Integer; acc: string;\nbegin\n  acc := '';\n"
     "  for i := 1 to 8 do\n"
     "    acc := acc + Guard(i mod 3, i * 4) + ':' + IntToStr(Ack(2, i * 2)) + ',';\n"
     "  Result := acc;\nend;\nend.",
     "8:7,14:11,at d12:15,39:19,49:23,at d24:27,75:31,85:35,"},
    {"an exception from deep in a recursion of plain frames, then deeper calls",
     "unit T;\n"
     "function Ack(m, n, stop: Integer): Integer;\nbegin\n"
     "  if m = 0 then begin\n"
     "    if n = stop then Result := n div (stop - n) else Result := n + 1;\n  end\n"
     "  else if n = 0 then Result := Ack(m - 1, 1, stop)\n"
     "  else Result := Ack(m - 1, Ack(m, n - 1, stop), stop);\nend;\n"
     "function main: string;\nvar i, r: Integer; acc: string;\nbegin\n  acc := '';\n"
     "  for i := 1 to 8 do begin\n"
     "    try\n      r := Ack(2, i, i + 4);\n      acc := acc + IntToStr(r);\n"
     "    except\n      on E: Exception do acc := acc + 'x';\n    end;\n"
     "    acc := acc + '/' + IntToStr(Ack(2, i + 2, -1)) + ',';\n  end;\n"
     "  Result := acc;\nend;\nend.",
     ""},
    {"routines calling each other in turn, one with a string local",
     "unit T;\n"
     "function IsEven(n: Integer): Boolean;\nvar t: string;\nbegin\n"
     "  t := IntToStr(n);\n"
     "  if n = 0 then Result := True else Result := IsOdd(n - 1);\nend;\n"
     "function IsOdd(n: Integer): Boolean;\nbegin\n"
     "  if n = 0 then Result := False else Result := IsEven(n - 1);\nend;\n"
     "function main: string;\nvar i: Integer; acc: string;\nbegin\n  acc := '';\n"
     "  for i := 0 to 9 do\n"
     "    if IsEven(i * 7 mod 11) then acc := acc + 'e,' else acc := acc + 'o,';\n"
     "  Result := acc;\nend;\nend.",
     "e,o,o,e,e,e,o,o,o,e,"},
};

class RecursionFrames : public TCompiledAgreesTable<TRecursionCase> {};

TEST_P(RecursionFrames, CompiledAgreesWithTheTokenReader) {
  Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shapes, RecursionFrames, ::testing::ValuesIn(Cases), CaseIndexName<TRecursionCase>);

// Host code switches the hook on while the recursion is a few calls deep:
// every statement after it is seen, with the same frames, as the token
// reader shows them, and the results agree. A later run without the hook
// gives the same result.
TEST(RecursionFramesHook, SwitchedOnInTheMiddleOfARecursion) {
  RegisterTestBindings();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "RecHookOn", THookTrace::On, 1, {varInteger}, 0);
    return true;
  }();
  (void)Registered;
  // The routine's body as two statements, and as one alone whose nested
  // call switches the hook on.
  const String Sources[] = {
      "unit T;\n"
      "function Ack(m, n: Integer): Integer;\nbegin\n"
      "  if (m = 1) and (n = 2) then RecHookOn(0);\n"
      "  if m = 0 then Result := n + 1\n  else if n = 0 then Result := Ack(m - 1, 1)\n"
      "  else Result := Ack(m - 1, Ack(m, n - 1));\nend;\n"
      "function main: Integer;\nbegin\n  Result := Ack(2, 2) * 100 + Ack(1, 1);\nend;\nend.",
      "unit T;\n"
      "function Ack(m, n: Integer): Integer;\nbegin\n"
      "  if m = 0 then begin\n    if n = 3 then RecHookOn(0);\n    Result := n + 1;\n  end\n"
      "  else if n = 0 then Result := Ack(m - 1, 1)\n"
      "  else Result := Ack(m - 1, Ack(m, n - 1));\nend;\n"
      "function main: Integer;\nbegin\n  Result := Ack(2, 2) * 100 + Ack(1, 1);\nend;\nend.",
  };
  for (const String& Source : Sources) {
    TTokenRead Read;
    const std::vector<String> Want = THookTrace::Run(Read, Source);
    ASSERT_GT(Want.size(), 10u) << Source;
    EXPECT_EQ(Want.back(), "703");
    TKxInterpreterProgram Compiled(nullptr);
    EXPECT_EQ(THookTrace::Run(Compiled, Source), Want) << Source;
  }
}

// One program object runs sources in turn whose routine Ack differs in its
// parameters' types, its locals and what it gives: frames kept from the
// last run are never taken for the new routine's own.
TEST(RecursionFramesRedefined, RoutinesOfTheSameNameBetweenRuns) {
  RegisterTestBindings();
  const String Plain = String("unit T;\n") + AckSource +
                       "function main: Integer;\nbegin\n  Result := Ack(2, 5);\nend;\nend.";
  const String Strings =
      "unit T;\n"
      "function Ack(m: string; n: Integer): string;\nvar k: Integer;\nbegin\n"
      "  k := Length(m);\n"
      "  if k = 0 then Result := IntToStr(n + 1)\n"
      "  else if n = 0 then Result := Ack(Copy(m, 2, 9), 1)\n"
      "  else Result := Ack(Copy(m, 2, 9), StrToInt(Ack(m, n - 1)));\nend;\n"
      "function main: string;\nbegin\n  Result := Ack('ab', 5) + '!';\nend;\nend.";
  const String Locals =
      "unit T;\n"
      "function Ack(m, n: Integer): Integer;\nvar a, b: Double; c: Integer;\nbegin\n"
      "  a := m;\n  b := n;\n  c := 7;\n"
      "  if m = 0 then Result := n + c - 6\n  else if n = 0 then Result := Ack(m - 1, 1)\n"
      "  else Result := Ack(m - 1, Ack(m, n - 1)) + Trunc(a + b) - m - n;\nend;\n"
      "function main: Integer;\nbegin\n  Result := Ack(2, 5);\nend;\nend.";
  const String Sources[] = {Plain, Strings, Locals, Plain, Locals, Strings, Plain};
  TKxInterpreterProgram Compiled(nullptr);
  ExpectSourcesInTurnAgree(Compiled, Sources);
  EXPECT_EQ(OutcomeOf(Compiled, Plain), "13");
  EXPECT_EQ(OutcomeOf(Compiled, Strings), "13!");
}

}  // namespace
