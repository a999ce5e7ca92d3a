// A call statement whose result goes straight into its target, and light
// calls that reuse the frame their routine left: programs where the call
// itself changes the target (through a var parameter, a unit variable, or
// by raising after writing), targets of every kind, frames left by a call
// that raised, exit in a body of one statement, loop flags standing when a
// call starts in a finally part, and argument values raising half way.
// Each runs compiled twice and token-read, with the same outcome.
#include "Helpers.h"
#include "HookTrace.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

struct TInPlaceCase {
  const char* Source;
  const char* Want;  // empty: whatever the token reader gives
};

const TInPlaceCase InPlaceCases[] = {
    // A var parameter aliasing the target: the result wins over the write-back.
    {"unit T;\n"
     "function Bump(var k: Integer; n: Integer): Integer;\nbegin\n  k := k + n;\n  Result := k * 2;\nend;\n"
     "function main: string;\nvar i, k: Integer;\nbegin\n  k := 1;\n"
     "  for i := 1 to 3 do k := Bump(k, i);\n  Result := IntToStr(k);\nend;\nend.",
     "30"},
    // The target is the caller's own var parameter, and the callee writes
    // the unit variable given for it.
    {"unit T;\nvar g: Integer;\n"
     "function Twice(n: Integer): Integer;\nbegin\n  g := g + 1000;\n  Result := n * 2;\nend;\n"
     "procedure P(var x: Integer);\nbegin\n  x := Twice(x);\nend;\n"
     "procedure Q(var x: Integer);\nbegin\n  x := Twice(x);\n  x := Twice(x);\nend;\n"
     "function main: string;\nvar a: Integer;\nbegin\n  g := 1;\n  a := 3;\n"
     "  P(g);\n  Q(a);\n  Q(g);\n  Result := IntToStr(g) + '/' + IntToStr(a);\nend;\nend.",
     "8008/12"},
    // The callee writes the unit variable that is the target.
    {"unit T;\nvar g: Integer;\n"
     "function SetG(n: Integer): Integer;\nbegin\n  g := 99;\n  Result := n;\nend;\n"
     "function main: string;\nvar i: Integer;\nbegin\n  g := 0;\n"
     "  for i := 1 to 3 do g := SetG(i);\n  Result := IntToStr(g);\nend;\nend.",
     "3"},
    // The callee writes, then raises: the target keeps what the callee wrote.
    {"unit T;\nvar g: Integer;\n"
     "function Boom(n: Integer): Integer;\nbegin\n  g := n * 10;\n  if n > 1 then raise Exception.Create('x');\n"
     "  Result := n;\nend;\n"
     "function main: string;\nvar i, x: Integer;\nbegin\n  g := 0;\n  x := 5;\n"
     "  for i := 1 to 3 do\n    try\n      g := Boom(i);\n      x := Boom(i);\n    except\n    end;\n"
     "  Result := IntToStr(g) + '/' + IntToStr(x);\nend;\nend.",
     "30/1"},
    // Targets of other types: string, variant, array element, record field.
    {"unit T;\ntype TR = record a: Integer; s: string; end;\n"
     "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
     "function Tag(n: Integer): string;\nbegin\n  Result := 't' + IntToStr(n);\nend;\n"
     "function main: string;\nvar s: string; v: Variant; a: array[1..3] of Integer; r: TR; d: Double; i: Integer;\n"
     "begin\n  s := 'x';\n  v := 'y';\n"
     "  for i := 1 to 3 do begin\n    s := Tag(i);\n    v := Twice(i);\n    a[i] := Twice(i);\n"
     "    r.a := Twice(i);\n    r.s := Tag(i);\n    d := Twice(i);\n    v := Tag(i);\n  end;\n"
     "  Result := s + '/' + VarToStr(v) + '/' + IntToStr(a[1] + a[2] + a[3]) + '/' + IntToStr(r.a) + r.s +\n"
     "    '/' + FloatToStr(d);\nend;\nend.",
     "t3/t3/12/6t3/6"},
    // A plain local typed otherwise than the result: converted as the reader converts.
    {"unit T;\n"
     "function Half(n: Integer): Double;\nbegin\n  Result := n / 2;\nend;\n"
     "function Str(n: Integer): string;\nbegin\n  Result := IntToStr(n);\nend;\n"
     "function main: string;\nvar k: Integer; b: Boolean; i: Integer;\nbegin\n"
     "  for i := 1 to 2 do begin\n    k := Str(i + 40);\n  end;\n  Result := IntToStr(k);\nend;\nend.",
     "42"},
    // Frames left by calls that raised at changing depths, then called again.
    {"unit T;\n"
     "function Down(n, stop: Integer): Integer;\nvar k: Integer;\nbegin\n"
     "  k := n;\n  if n = stop then raise Exception.Create('at ' + IntToStr(n));\n"
     "  if n = 0 then Result := 0 else Result := Down(n - 1, stop) + k;\nend;\n"
     "function main: string;\nvar i, r: Integer; s: string;\nbegin\n  s := '';\n"
     "  for i := -1 to 4 do begin\n    try\n      r := Down(5, i);\n    except\n      r := -1;\n    end;\n"
     "    s := s + IntToStr(r) + ',';\n    r := Down(3, -1);\n    s := s + IntToStr(r) + ';';\n  end;\n"
     "  Result := s;\nend;\nend.",
     "15,6;-1,6;-1,6;-1,6;-1,6;-1,6;"},
    // Exit in a body of one statement; the statement after the call still runs.
    {"unit T;\n"
     "function Clip(n: Integer): Integer;\nbegin\n"
     "  if n > 3 then begin Result := 3; exit; end else Result := n;\nend;\n"
     "procedure Nothing(n: Integer);\nbegin\n  exit;\nend;\n"
     "function main: string;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
     "  for i := 1 to 6 do begin\n    Nothing(i);\n    s := s + Clip(i);\n    s := Clip(i + s);\n  end;\n"
     "  Result := IntToStr(s);\nend;\nend.",
     "3"},
    // Exit inside a try part that is the body's lone statement: the finally
    // part runs, and the call after it starts without the flag.
    {"unit T;\nvar n: Integer;\n"
     "function F(k: Integer): Integer;\nbegin\n"
     "  try\n    Result := k;\n    if k > 1 then exit;\n    Result := -k;\n  finally\n    n := n + 1;\n  end;\nend;\n"
     "function main: string;\nvar i, s: Integer;\nbegin\n  n := 0;\n  s := 0;\n"
     "  for i := 1 to 4 do begin\n    s := F(i);\n    s := s + F(s + 1);\n  end;\n"
     "  Result := IntToStr(s) + '/' + IntToStr(n);\nend;\nend.",
     "9/8"},
    // A body without the closing ';': the same error either way.
    {"unit T;\n"
     "function main: string;\nvar s: Integer;\nbegin\n  s := F(1);\n  s := F(s);\n"
     "  Result := IntToStr(s);\nend;\n"
     "function F(k: Integer): Integer;\nbegin\n  Result := k\nend\nend.",
     "error 103: Error in unit 'T' on line 13 : ';' expected but 'end' found"},
    // Break and continue standing while a finally part calls.
    {"unit T;\n"
     "function Inc1(n: Integer): Integer;\nbegin\n  Result := n + 1;\nend;\n"
     "function main: string;\nvar i, k, c: Integer;\nbegin\n  k := 0;\n  c := 0;\n"
     "  for i := 1 to 5 do begin\n    try\n      if i = 2 then continue;\n      if i = 4 then break;\n"
     "    finally\n      k := Inc1(k);\n      c := Inc1(c);\n    end;\n    c := c + 100;\n  end;\n"
     "  Result := IntToStr(k) + '/' + IntToStr(c);\nend;\nend.",
     "4/204"},
    // An argument raises after others were worked out, strings among them.
    {"unit T;\n"
     "function Cat(a, b, c: string): string;\nbegin\n  Result := a + b + c;\nend;\n"
     "function Glue(a: string; n: Integer): string;\nbegin\n  Result := a + IntToStr(n);\nend;\n"
     "function main: string;\nvar i, z: Integer; s, t: string;\nbegin\n  s := 'a';\n  t := '';\n"
     "  for i := 1 to 4 do begin\n    z := i mod 2;\n"
     "    try\n      s := Cat(s + 'b', Copy(s, 1, 2), IntToStr(10 div z));\n"
     "    except\n      t := t + '!';\n    end;\n"
     "    try\n      s := Glue(Glue(s + 'q', 1), 10 div z);\n    except\n      t := t + '?';\n    end;\n"
     "  end;\n  Result := s + '/' + t;\nend;\nend.",
     "aba10q110bab10q110/!?!?"},
    // The nested call raises after the outer call's string arguments were made.
    {"unit T;\n"
     "function Cat(a, b, c: string): string;\nbegin\n  Result := a + b + c;\nend;\n"
     "function Fail(n: Integer): string;\nbegin\n"
     "  if n mod 2 = 0 then raise Exception.Create('odd ' + IntToStr(n));\n  Result := IntToStr(n);\nend;\n"
     "function main: string;\nvar i: Integer; s, t: string;\nbegin\n  s := 'a';\n  t := '';\n"
     "  for i := 1 to 4 do\n    try\n      s := Cat(s + 'b', Fail(i), Copy(s, 1, 3) + 'c');\n"
     "    except\n      on E: Exception do t := t + E.Message;\n    end;\n"
     "  Result := s + '/' + t;\nend;\nend.",
     "ab1acb3ab1c/odd 2odd 4"},
};

class CallResultInPlace : public TCompiledAgreesTable<TInPlaceCase> {};

TEST_P(CallResultInPlace, CompiledAgreesWithTheTokenReader) {
  Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Targets, CallResultInPlace, ::testing::ValuesIn(InPlaceCases), CaseIndexName<TInPlaceCase>);

// One program object runs, in turn, sources whose routine differs only in
// the ';' after its body (given by SetSource and through Pas): each run
// gives what the token reader gives for that source.
TEST(CallResultInPlaceSources, ClosingSemicolonChangedBetweenRuns) {
  RegisterTestBindings();
  const String Head =
      "unit T;\nfunction main: string;\nvar s: Integer;\nbegin\n  s := F(1);\n  s := F(s + 1);\n"
      "  Result := IntToStr(s);\nend;\nfunction F(k: Integer): Integer;\nbegin\n  Result := k * 3\nend";
  const String With = Head + ";\nend.", Without = Head + "\nend.";
  const String Sources[] = {With, Without, With, With, Without, Without, With};
  TKxInterpreterProgram Compiled(nullptr);
  bool ViaPas = false;
  for (const String& Source : Sources) {
    TTokenRead Read;
    const String Want = OutcomeOf(Read, Source);
    if (ViaPas) {
      Compiled.GetPas()->SetTextStr(Source);
      String Got;
      try {
        Compiled.Run();
        Got = VarToStr(Compiled.Value());
      } catch (EKxInterpreterError& E) {
        Got = "error " + IntToStr(E.ErrCode) + ": " + E.Message();
      }
      EXPECT_EQ(Got, Want) << Source;
    }
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << Source;
    ViaPas = !ViaPas;
  }
  EXPECT_EQ(OutcomeOf(Compiled, With), "12");
}

// The hook is switched on inside a body of one statement that then exits;
// from there on the host rewrites the local that the caller's call
// statement stores its result in. Compiled, every statement is seen with
// the same frames and the results agree with the token reader; a later run
// without the hook agrees too.
TEST(CallResultInPlaceHook, SwitchedOnInALoneStatementThatExits) {
  RegisterTestBindings();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "HookOnHere", THookTrace::On, 1, {varInteger}, 0);
    return true;
  }();
  (void)Registered;
  const String Source =
      "unit T;\n"
      "function F(n: Integer): Integer;\nbegin\n"
      "  if n = 3 then begin HookOnHere(0); Result := 7; exit; end else Result := n;\nend;\n"
      "function G(n: Integer): Integer;\nvar k: Integer;\nbegin\n  k := F(n);\n  Result := k;\nend;\n"
      "function main: string;\nvar i, s, k: Integer;\nbegin\n  s := 0;\n"
      "  for i := 1 to 5 do begin\n    k := G(i);\n    s := s + k;\n    k := F(k);\n  end;\n"
      "  Result := IntToStr(s) + '/' + IntToStr(k);\nend;\nend.";
  // From the hook on, the host writes 40 into any variable named k.
  auto Touch = [](TKxInterpreterVar& V) {
    if (V.Identifier == "k") V.Value = 40;
  };
  TTokenRead Read;
  const std::vector<String> Want = THookTrace::Run(Read, Source, Touch);
  ASSERT_GT(Want.size(), 20u);
  EXPECT_EQ(Want.back(), "123/40");
  TKxInterpreterProgram Compiled(nullptr);
  EXPECT_EQ(THookTrace::Run(Compiled, Source, Touch), Want);
}

}  // namespace
