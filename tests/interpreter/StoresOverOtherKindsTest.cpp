// Statements storing a number or a Boolean where a value of another plain
// kind stood before: the last value after a Boolean element store taken
// over by an Integer, a Double or an Int64 assignment, Variant variables
// and elements switching between Boolean and Integer. Each program runs
// compiled (twice) and token-read, with the same outcome. Then the
// statements of loop bodies when the statement hook comes on in the middle
// of one, beside break and continue.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

struct TKindsCase {
  const char* Source;
  const char* Want;  // empty: whatever the token reader gives
};

const TKindsCase KindsCases[] = {
    // A Boolean element store, then an Integer assignment, on every pass:
    // the run's last value is the Integer, the flags as stored.
    {"unit T;\nprocedure main;\nvar flags: array [0..9] of Boolean; i, j, k: Integer;\nbegin\n"
     "  j := 0;\n  for i := 0 to 9 do begin\n    flags[i] := i mod 3 = 0;\n    j := j + i;\n  end;\n"
     "  k := 0;\n  for i := 0 to 9 do if flags[i] then k := k + 1;\n  flags[2] := True;\n  j := j * 10 + k;\nend;\nend.",
     "454"},
    // A Boolean, then a Double worked out in place.
    {"unit T;\nprocedure main;\nvar x: Double; b: Boolean; i: Integer;\nbegin\n"
     "  x := 1.5;\n  for i := 1 to 3 do begin\n    b := x > 2.0;\n    x := x * 2.5;\n  end;\n"
     "  b := x < 0.0;\n  x := x + 0.25;\nend;\nend.",
     "23.6875"},
    // A Boolean, then an Int64 worked out in place; then an Integer where
    // the Int64 stood.
    {"unit T;\nfunction main: string;\nvar n: Int64; b: Boolean; i, m: Integer;\nbegin\n"
     "  n := 3000000000;\n  for i := 1 to 3 do begin\n    b := n > 10;\n    n := n * 3;\n  end;\n"
     "  m := 5;\n  Result := IntToStr(n) + ' ' + IntToStr(m);\nend;\nend.",
     "81000000000 5"},
    // Variants holding a Boolean given an Integer and back: their kinds
    // change with the values.
    {"unit T;\nfunction main: string;\nvar v: Variant; a: array [0..3] of Variant; i, s: Integer;\nbegin\n"
     "  s := 0;\n  for i := 0 to 3 do begin\n    v := i mod 2 = 0;\n    a[i] := v;\n"
     "    if v then s := s + 1;\n    v := i * 7;\n    a[i] := i + 100;\n    s := s + v;\n  end;\n"
     "  a[1] := False;\n  Result := IntToStr(s) + ' ' + VarToStr(a[0] + a[3]) + ' ' + VarToStr(a[1]) + ' ' + VarToStr(v + 1);\nend;\nend.",
     "44 203 False 22"},
    // The last value a Variant store left, when the program ends on it.
    {"unit T;\nprocedure main;\nvar v: Variant; b: Boolean;\nbegin\n  b := True;\n  v := b;\n  v := 12;\nend;\nend.",
     "12"},
};

class StoresOverOtherKinds : public TCompiledAgreesTable<TKindsCase> {};

TEST_P(StoresOverOtherKinds, CompiledAgreesWithTheTokenReader) {
  Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shapes, StoresOverOtherKinds, ::testing::ValuesIn(KindsCases), CaseIndexName<TKindsCase>);

TEST(LoopBodyStatements, HookSwitchedOnInsideABodyCountsTheRestAsTheTokenReaderDoes) {
  RegisterTestBindings();
  const char* Sources[] = {
      // for: the hook comes on in the body's second statement, a continue
      // and a break later in the same body.
      "var i, n, k: Integer; begin n := 0; k := 0;\n"
      "  for i := 1 to 6 do begin\n    n := n + i;\n    if i = 2 then k := StartCounting;\n"
      "    if i mod 2 = 1 then continue;\n    n := n * 2;\n    if n > 100 then break;\n    k := k + 1;\n  end;\n"
      "  Result := n * 100 + k; end",
      // while: the hook comes on in the last statement of a pass.
      "var i, n: Integer; begin n := 0; i := 0;\n"
      "  while i < 5 do begin\n    i := i + 1;\n    n := n + i;\n    if i = 3 then n := n + StartCounting;\n  end;\n"
      "  Result := n; end",
  };
  for (const char* Source : Sources) {
    auto Count = [&](TKxInterpreterProgram& H) {
      Variant Value;
      const int N = CountStatementsOnceStarted(H, Source, 7, Value);
      return IntToStr(N) + " statements, " + VarToStr(Value);
    };
    TTokenRead Read;
    TKxInterpreterProgram Compiled(nullptr);
    const String Want = Count(Read);
    EXPECT_EQ(Count(Compiled), Want) << Source;
    EXPECT_EQ(Count(Compiled), Want) << Source;
    EXPECT_NE(Want.substr(0, 2), "0 ") << Want;
  }
}

}  // namespace
