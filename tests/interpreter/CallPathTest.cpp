// Script routines called from compiled code take a pooled frame, bind their
// parameters and Result into it and hand the result back without the token
// reader. These programs go where that path could go wrong: an exception
// leaving a frame that holds strings and variants (the frame is then taken
// again), recursion that reaches the nesting limit and a run that goes on
// after it, var parameters naming a slot of a frame further up while the
// callee recurses, a name that stops meaning the routine while the program
// runs, and string results handed out of a frame that the next call reuses.
// Each runs compiled twice (the second run takes frames and bodies kept from
// the first) and token-read, with the same outcome.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

struct TCallPathCase {
  const char* Name;
  const char* Source;
  const char* Want;  // the outcome; empty: whatever the token reader gives
};

const TCallPathCase Cases[] = {
    {"an exception leaves frames holding strings and variants, which are then reused",
     "unit T;\n"
     "function Pick(n: Integer; s: string): string;\nvar v: Variant; t: string;\nbegin\n"
     "  t := s + IntToStr(n);\n  v := t + '!';\n"
     "  if n mod 3 = 0 then raise Exception.Create(v);\n"
     "  Result := t + v;\nend;\n"
     "function Deeper(n: Integer): string;\nvar u: string;\nbegin\n"
     "  u := 'd' + IntToStr(n);\n  Result := u + Pick(n, u);\nend;\n"
     "function main: string;\nvar i: Integer; acc: string;\nbegin\n  acc := '';\n"
     "  for i := 1 to 7 do\n    try\n      acc := acc + Deeper(i) + ',';\n"
     "    except\n      on E: Exception do acc := acc + '[' + E.Message + '],';\n    end;\n"
     "  Result := acc + Pick(1, 'z');\nend;\nend.",
     "d1d11d11!,d2d22d22!,[d33!],d4d44d44!,d5d55d55!,[d66!],d7d77d77!,z1z1!"},
    {"recursion reaches the nesting limit, the handler runs and calls go on",
     "unit T;\n"
     "function Down(n: Integer; s: string): Integer;\nbegin\n"
     "  Result := Down(n + 1, s) + 1;\nend;\n"
     "function Sum(n: Integer): Integer;\nbegin\n"
     "  if n = 0 then Result := 0 else Result := n + Sum(n - 1);\nend;\n"
     "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n"
     "  try\n    k := Down(0, 'text');\n  except\n    k := -1;\n  end;\n"
     "  Result := IntToStr(k) + '/' + IntToStr(Sum(100)) + '/' + IntToStr(Sum(10));\nend;\nend.",
     "-1/5050/55"},
    {"recursion past the nesting limit uncaught gives the same error",
     "unit T;\n"
     "function Down(n: Integer): Integer;\nbegin\n  Result := Down(n + 1) + 1;\nend;\n"
     "function main: Integer;\nbegin\n  Result := Down(0);\nend;\nend.",
     ""},
    {"var parameters naming slots of frames further up while the callee recurses",
     "unit T;\n"
     "procedure Walk(var total: Integer; n: Integer);\nvar mine: Integer;\nbegin\n"
     "  if n = 0 then Exit;\n  mine := n * 10;\n  total := total + n;\n"
     "  Walk(mine, n - 1);\n  total := total + mine;\nend;\n"
     "function Twice(var x: Integer; n: Integer): Integer;\nbegin\n"
     "  x := x + n;\n  if n > 0 then Result := Twice(x, n - 1) + x else Result := x;\nend;\n"
     "function main: string;\nvar a, b, c: Integer;\nbegin\n  a := 0;\n  Walk(a, 4);\n"
     "  b := 1;\n  c := Twice(b, 3);\n  Result := IntToStr(a) + '/' + IntToStr(b) + '/' + IntToStr(c);\nend;\nend.",
     ""},
    {"a routine's name hidden by a local declared later in the program",
     "unit T;\n"
     "function F(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
     "function G(n: Integer): Integer;\nbegin\n  Result := F(n) + 1;\nend;\n"
     "function H(n: Integer): Integer;\nvar F: Integer;\nbegin\n  F := 100;\n  Result := F + n;\nend;\n"
     "function main: string;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
     "  for i := 1 to 3 do s := s + G(i) + H(i);\n  Result := IntToStr(s);\nend;\nend.",
     "321"},
    {"string results handed out of a frame the next call reuses",
     "unit T;\n"
     "function Wrap(s: string; n: Integer): string;\nvar t: string;\nbegin\n"
     "  t := '<' + s + '>';\n  if n > 0 then Result := Wrap(t, n - 1) else Result := t;\nend;\n"
     "function main: string;\nvar a, b, c: string;\nbegin\n"
     "  a := Wrap('x', 2);\n  b := Wrap('y', 0);\n  c := Wrap(a, 1);\n"
     "  Result := a + '|' + b + '|' + c + '|' + Wrap(Wrap('z', 0), 0);\nend;\nend.",
     "<<<x>>>|<y>|<<<<<x>>>>>|<<z>>"},
};

class CallPath : public TCompiledAgreesTable<TCallPathCase> {};

TEST_P(CallPath, CompiledAgreesWithTheTokenReader) {
  Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shapes, CallPath, ::testing::ValuesIn(Cases), CaseIndexName<TCallPathCase>);

}  // namespace
