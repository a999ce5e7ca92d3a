// Number and set literals as scripts write them.
#include <cstdint>

#include "Helpers.h"

using namespace kxtest;

namespace {
String RunBody(const String& Body) {
  TKxInterpreterProgram P(nullptr);
  return OutcomeOf(P, "var r: Variant; begin " + Body + " end");
}

String Typed(const Variant& V) {
  return IntToStr(Integer(VarType(V))) + ":" + VarToStr(V);
}
}  // namespace

TEST(ScriptLiterals, NumbersScanToTheirTypes) {
  struct {
    const char* Source;
    Variant Expected;
  } Cases[] = {
      {"1.0E20", Double(1.0e20)},
      {"2e-3", Double(0.002)},
      {"1E5", Double(100000.0)},
      {"1.5e+2", Double(150.0)},
      {"3E0 * 2", Double(6.0)},
      {"-2.5E-1", Double(-0.25)},
      {"2147483647", Integer(2147483647)},
      {"2147483648", Int64(2147483648LL)},
      {"9223372036854775807", Int64(INT64_MAX)},
      {"-9223372036854775808", Int64(INT64_MIN)},
      {"1 + -9223372036854775808", Int64(INT64_MIN + 1)},
      // The sign applied to the literal, with blanks between.
      {"- 9223372036854775808", Int64(INT64_MIN)},
      {"1 + -\n  9223372036854775808", Int64(INT64_MIN + 1)},
      // Comments on either side of the sign are blanks.
      {"{c} -9223372036854775808", Int64(INT64_MIN)},
      {"1 + (* c *) - { d } 9223372036854775808", Int64(INT64_MIN + 1)},
      {"1 + // c } '\n-9223372036854775808", Int64(INT64_MIN + 1)},
      {"1 + -// c\n9223372036854775808", Int64(INT64_MIN + 1)},
      {"$1E5", Integer(0x1E5)},
  };
  for (const auto& C : Cases) {
    Variant V;
    try {
      V = Eval(C.Source);
    } catch (Exception& E) {
      ADD_FAILURE() << C.Source << " raised " << E.Message();
      continue;
    }
    EXPECT_EQ(Typed(V), Typed(C.Expected)) << C.Source;
  }
  // In a script body, through the compiled and the token-read paths alike.
  EXPECT_EQ(RunBody("r := -9223372036854775808; Result := r + 1"), "-9223372036854775807");
  EXPECT_EQ(RunBody("r := - 9223372036854775808; Result := r + 1"), "-9223372036854775807");
  EXPECT_EQ(RunBody("r := {c} -9223372036854775808; Result := r + 1"), "-9223372036854775807");
  EXPECT_EQ(RunBody("r := 2.5e3; Result := r * 2"), "5000");
  const char* Units[][2] = {
      {"s := 0; for i := 1 to 2 do s := s + 1e1; Result := s", "20"},
      {"s := 0; for i := 1 to 2 do s := -9223372036854775808 + i; Result := s", "-9223372036854775806"},
  };
  for (const auto& U : Units) {
    TKxInterpreterProgram P(nullptr);
    EXPECT_EQ(OutcomeOf(P, String("unit U; function main: Variant; var i: Integer; s: Variant; begin ") +
                               U[0] + "; end; end."),
              U[1])
        << U[0];
  }
}

TEST(ScriptLiterals, IntegersBeyondInt64AreRefused) {
  const char* Cases[] = {
      "9223372036854775808",
      "-9223372036854775809",
      "18446744073709551616",
      "1 - 9223372036854775808",
      "(9223372036854775808)",
      // An operand ends before the sign, a comment between.
      "1 {c} - 9223372036854775808",
      "1 // c\n - 9223372036854775808",
      "(1) (* c *) -9223372036854775808",
      // The literal in parentheses stands alone, before any sign applies.
      "-(9223372036854775808)",
      "2- 9223372036854775808",
  };
  for (const char* Source : Cases) {
    TErrorResult E = ErrorOf(Source);
    EXPECT_NE(E.Code, -1) << Source;
    EXPECT_NE(E.Message.find("Integer constant"), String::npos) << Source << ": " << E.Message;
  }
}

TEST(ScriptLiterals, SetElementsAreOrdinals) {
  struct {
    const char* Source;
    Integer Mask;
  } Cases[] = {
      {"[0]", 1},
      {"[3]", 8},
      {"[0, 31]", Integer(0x80000001u)},
      {"[2, 2]", 4},
  };
  for (const auto& C : Cases) {
    Variant V = Eval(C.Source);
    EXPECT_EQ(VarType(V), varSet()) << C.Source;
    EXPECT_EQ(V2S(V), C.Mask) << C.Source;
  }
  const char* Refused[] = {"[32]", "[1, 33]", "[4294967296]", "[-1]"};
  for (const char* Source : Refused) EXPECT_NE(ErrorOf(Source).Code, -1) << Source;
  // A named constant out of range is refused the same way.
  TErrorResult E = ErrorOf(R"(
    unit U;
    const big = 40;
    function main: Variant;
    begin
      Result := [1, big];
    end;
    end.)");
  EXPECT_NE(E.Message.find("out of range"), String::npos) << E.Message;
  // The lowest Int64 as a range bound is read whole, and refused as an element.
  for (const char* Range : {"[-9223372036854775808..0]", "[- 9223372036854775808 .. 0]"}) {
    TErrorResult R = ErrorOf(String("unit U; function main: Variant; begin Result := ") + Range + "; end; end.");
    EXPECT_NE(R.Message.find("out of range (0..31): -9223372036854775808"), String::npos) << Range << ": " << R.Message;
  }
}
