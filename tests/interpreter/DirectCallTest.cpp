// A statement that only calls script routines, x := f(a, g(b)), f(a) or
// x := f(a) + g(b), runs its calls straight from the routines found on earlier runs while
// nothing those answers rest on has changed. These programs go where that
// could differ from the token reader: the inner call raising (the outer one
// must not run), recursion through the nested call up to the nesting limit,
// an inner routine that runs code the token way between the two calls, a
// routine name that another routine's local hides, var parameters and
// string values passed through the nested call, two calls joined by an
// operator, errors and their places, and the statement hook.
// Each runs compiled twice (the second run takes what the first kept) and
// token-read, with the same outcome.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

struct TDirectCase {
  const char* Name;
  const char* Source;
  const char* Want;  // the outcome; empty: whatever the token reader gives
};

const TDirectCase DirectCases[] = {
    {"Ackermann's function through the nested call",
     "unit T;\n"
     "function Ack(m, n: Integer): Integer;\nbegin\n"
     "  if m = 0 then Result := n + 1\n  else if n = 0 then Result := Ack(m - 1, 1)\n"
     "  else Result := Ack(m - 1, Ack(m, n - 1));\nend;\n"
     "function main: string;\nbegin\n"
     "  Result := IntToStr(Ack(2, 3)) + '/' + IntToStr(Ack(3, 3));\nend;\nend.",
     "9/61"},
    {"the inner call raises on every other pass: the outer call never runs then",
     "unit T;\nvar outs: Integer;\n"
     "function Inner(n: Integer): Integer;\nbegin\n"
     "  if n mod 2 = 0 then raise Exception.Create('even ' + IntToStr(n));\n"
     "  Result := n * 10;\nend;\n"
     "function Outer(a, b: Integer): Integer;\nbegin\n  outs := outs + 1;\n  Result := a + b;\nend;\n"
     "function main: string;\nvar i, r: Integer; acc: string;\nbegin\n  outs := 0;\n  acc := '';\n"
     "  for i := 1 to 5 do\n    try\n      r := Outer(i, Inner(i));\n      acc := acc + IntToStr(r) + ',';\n"
     "    except\n      on E: Exception do acc := acc + '[' + E.Message + '],';\n    end;\n"
     "  Result := acc + IntToStr(outs);\nend;\nend.",
     "11,[even 2],33,[even 4],55,3"},
    {"recursion through the nested call reaches the nesting limit and is caught",
     "unit T;\n"
     "function Down(n: Integer): Integer;\nbegin\n  Result := Down(Down(n + 1));\nend;\n"
     "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
     "function main: string;\nvar k: Integer;\nbegin\n"
     "  try\n    k := Down(0);\n  except\n    k := -1;\n  end;\n"
     "  Result := IntToStr(k) + '/' + IntToStr(Twice(Twice(5)));\nend;\nend.",
     "-1/20"},
    {"recursion through the nested call past the nesting limit, uncaught",
     "unit T;\n"
     "function Down(n: Integer): Integer;\nbegin\n  Result := Down(Down(n + 1));\nend;\n"
     "function main: Integer;\nbegin\n  Result := Down(0);\nend;\nend.",
     ""},
    {"the inner routine raises and handles an exception on one pass, between the two calls",
     "unit T;\n"
     "function Inner(n: Integer): Integer;\nbegin\n"
     "  try\n    if n = 3 then raise Exception.Create('x');\n    Result := n * 3;\n"
     "  except\n    Result := -n;\n  end;\nend;\n"
     "function Outer(a, b: Integer): Integer;\nbegin\n  Result := a * 100 + b;\nend;\n"
     "procedure Note(n: Integer);\nbegin\nend;\n"
     "function main: string;\nvar i, k, r: Integer;\nbegin\n  r := 0;\n"
     "  for i := 1 to 4 do begin\n    k := Outer(i, Inner(i));\n    r := r + k;\n"
     "    Note(Inner(i));\n  end;\n"
     "  k := Outer(1, Inner(4));\n  Result := IntToStr(r) + '/' + IntToStr(k);\nend;\nend.",
     "1018/112"},
    {"a routine name hidden by another routine's local, calls around it",
     "unit T;\n"
     "function F(n: Integer): Integer;\nbegin\n  Result := n + 1;\nend;\n"
     "function G(n: Integer): Integer;\nbegin\n  Result := F(F(n));\nend;\n"
     "function H(n: Integer): Integer;\nvar F: Integer;\nbegin\n  F := 100;\n  Result := F + n;\nend;\n"
     "function main: string;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
     "  for i := 1 to 3 do begin\n    s := s + G(i);\n    s := s + H(i);\n  end;\n"
     "  Result := IntToStr(s);\nend;\nend.",
     "318"},
    {"strings through the nested call, a var parameter and a procedure statement",
     "unit T;\n"
     "function Wrap(s: string; n: Integer): string;\nbegin\n"
     "  Result := '<' + s + IntToStr(n) + '>';\nend;\n"
     "procedure Bump(var k: Integer; by: Integer);\nbegin\n  k := k + by;\nend;\n"
     "function Id(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n"
     "function main: string;\nvar a: string; k, i: Integer;\nbegin\n  a := 'x';\n  k := 0;\n"
     "  for i := 1 to 3 do begin\n    a := Wrap(Wrap(a, i), Id(i));\n    Bump(k, Id(i));\n  end;\n"
     "  Result := a + '/' + IntToStr(k);\nend;\nend.",
     "<<<<<<x1>1>2>2>3>3>/6"},
    {"two calls joined by an operator: Fibonacci, strings, Doubles and Integers mixed",
     "unit T;\n"
     "function Fib(n: Integer): Integer;\nbegin\n"
     "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\nend;\n"
     "function S(n: Integer): string;\nbegin\n  Result := IntToStr(n);\nend;\n"
     "function Half(n: Integer): Double;\nbegin\n  Result := n / 2;\nend;\n"
     "function Id(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n"
     "function main: string;\nvar a: string; d: Double; k, i: Integer;\nbegin\n  a := '';\n"
     "  for i := 1 to 3 do begin\n    a := S(i) + S(Fib(i + 5));\n    d := Half(i) * Id(i);\n"
     "    k := Id(i) mod Id(2);\n  end;\n"
     "  Result := a + '/' + FloatToStr(d) + '/' + IntToStr(k) + '/' + IntToStr(Fib(15));\nend;\nend.",
     "321/4.5/1/610"},
    {"the right call of a pair raises after the left one ran",
     "unit T;\nvar n: Integer;\n"
     "function Count(k: Integer): Integer;\nbegin\n  n := n + k;\n  Result := n;\nend;\n"
     "function Check(k: Integer): Integer;\nbegin\n"
     "  if k > 2 then raise Exception.Create('over ' + IntToStr(k));\n  Result := k;\nend;\n"
     "function main: string;\nvar i, r: Integer; acc: string;\nbegin\n  n := 0;\n  acc := '';\n"
     "  for i := 1 to 4 do\n    try\n      r := Count(1) + Check(i);\n      acc := acc + IntToStr(r) + ',';\n"
     "    except\n      on E: Exception do acc := acc + E.Message + ',';\n    end;\n"
     "  Result := acc + IntToStr(n);\nend;\nend.",
     "2,4,over 3,over 4,4"},
};

class DirectCalls : public TCompiledAgreesTable<TDirectCase> {};

TEST_P(DirectCalls, CompiledAgreesWithTheTokenReader) {
  Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shapes, DirectCalls, ::testing::ValuesIn(DirectCases), CaseIndexName<TDirectCase>);

// The error a run ends with, with its place when the interpreter gives one.
String FailureOf(TKxInterpreterProgram& P, const String& Source) {
  P.SetSource(Source);
  try {
    P.Run();
    return "no error";
  } catch (EKxInterpreterError& E) {
    return "error " + IntToStr(E.ErrCode) + " at " + IntToStr(E.ErrPos) + ":" +
           IntToStr(E.ErrLine) + ": " + E.Message();
  } catch (Exception& E) {
    return String(E.ClassName()) + ": " + E.Message();
  }
}

// An operator that fails between the results of two direct calls, and a
// call that fails inside the nested call, report the token reader's error
// and place.
TEST(DirectCallsErrors, SameErrorAndPlaceAsTheTokenReader) {
  const char* Sources[] = {
      "unit T;\nfunction Id(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n"
      "function main: Integer;\nvar i, k: Integer;\nbegin\n  k := 0;\n"
      "  for i := 2 downto 0 do begin\n"
      "    k := Id(10) div Id(i);\n  end;\n  Result := k;\nend;\nend.",
      "unit T;\nfunction Inv(n: Integer): Integer;\nbegin\n  Result := 10 div n;\nend;\n"
      "function Add(a, b: Integer): Integer;\nbegin\n  Result := a + b;\nend;\n"
      "function main: Integer;\nvar i, k: Integer;\nbegin\n  k := 0;\n"
      "  for i := 2 downto 0 do\n    k := Add(k, Inv(i));\n  Result := k;\nend;\nend.",
  };
  RegisterTestBindings();
  for (const char* Source : Sources) {
    TTokenRead Read;
    const String Want = FailureOf(Read, Source);
    EXPECT_NE(Want, "no error") << Source;
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(FailureOf(Compiled, Source), Want) << "run " << Run;
  }
}

// Where the stream stands at every statement the hook sees, and the result.
String HookedDirectRun(TKxInterpreterProgram& P, const String& Source) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  String Seen;
  P.SetOnStatement(TNotifyEvent([&](TObject*) { Seen += IntToStr(E.PosBeg()) + ","; }));
  const String Out = OutcomeOf(P, Source);
  P.SetOnStatement(TNotifyEvent());
  return Out + " | " + Seen;
}

// The hook fires at the same places, in the callees of both calls too, when
// it is set before the run and when it is set after a run without it.
TEST(DirectCallsHooked, SameStatementsAsTheTokenReader) {
  const char* Source =
      "unit T;\n"
      "function Ack(m, n: Integer): Integer;\nbegin\n"
      "  if m = 0 then Result := n + 1\n  else if n = 0 then Result := Ack(m - 1, 1)\n"
      "  else Result := Ack(m - 1, Ack(m, n - 1));\nend;\n"
      "function main: Integer;\nbegin\n  Result := Ack(1, 2);\nend;\nend.";
  RegisterTestBindings();
  TTokenRead Read;
  const String Want = HookedDirectRun(Read, Source);
  TKxInterpreterProgram Compiled(nullptr);
  EXPECT_EQ(HookedDirectRun(Compiled, Source), Want);
  TKxInterpreterProgram Later(nullptr);
  EXPECT_EQ(OutcomeOf(Later, Source), "4");
  EXPECT_EQ(HookedDirectRun(Later, Source), Want);
}

}  // namespace
