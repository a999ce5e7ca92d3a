// Int64 operands under every integer operator in compiled bodies: the value,
// the type and the errors the token reader's Variant operators give, with
// Int64s on both sides, an Integer beside an Int64 and two Integers under
// the bitwise operators.
#include <gtest/gtest.h>

#include "Helpers.h"

namespace {
using namespace kxtest;

// The script computing a op b for a and b declared of the types TA and TB,
// given as A and B, in a loop so that the operator runs more than once.
String OrdinalOpSource(const char* TA, const char* A, const char* Op, const char* TB, const char* B) {
  return String("unit T;\nfunction main: Variant;\nvar a: ") + TA + "; b: " + TB +
         "; i: Integer;\nbegin\n  a := " + A + "; b := " + B +
         ";\n  for i := 1 to 2 do Result := a " + Op + " b;\nend;\nend.";
}

// Runs Source in P: the value as text with its Variant type, or the error.
String OrdinalOpOutcome(TKxInterpreterProgram& P, const String& Source) {
  const String Text = OutcomeOf(P, Source);
  if (Text.rfind("error ", 0) == 0) return Text;
  return Text + " " + IntToStr(VarType(P.Value()));
}

TEST(OrdinalOperators, Int64OperandsAgreeWithTheTokenReader) {
  const char* const Big = "9000000000";        // past 32 bits
  const char* const Max = "9223372036854775807";
  const char* const Min = "-9223372036854775807 - 1";
  // Small values held as Int64s: a variable holds the type of what it is
  // given, and Int64 operands give an Int64.
  const char* const Five = "9000000005 - 9000000000";
  const char* const Less = "9000000000 - 9000000001";
  const struct {
    const char *TA, *A, *Op, *TB, *B;
  } Cases[] = {
      // Int64 with Int64: results stay Int64 even when they fit 32 bits.
      {"Int64", Big, "+", "Int64", "1"},
      {"Int64", Five, "-", "Int64", "7"},
      {"Int64", Five, "+", "Int64", Five},
      {"Int64", Big, "*", "Int64", "3"},
      {"Int64", Big, "div", "Int64", "-7"},
      {"Int64", Big, "mod", "Int64", "-7"},
      {"Int64", "-9000000001", "mod", "Int64", "7"},
      {"Int64", Big, "and", "Int64", "1099511627775"},
      {"Int64", Big, "or", "Int64", "5"},
      {"Int64", Big, "xor", "Int64", Big},
      {"Int64", Big, "shl", "Int64", "20"},
      {"Int64", Big, "shl", "Int64", "70"},   // the count modulo 64
      {"Int64", Less, "shr", "Int64", "4"},   // a logical shift
      {"Int64", Less, "shl", "Integer", "63"},
      {"Int64", Big, "shr", "Int64", "64"},
      {"Int64", Big, "<", "Int64", "9000000001"},
      {"Int64", Big, "=", "Int64", Big},
      {"Int64", Big, "<>", "Int64", Big},
      {"Int64", Big, ">=", "Int64", "-1"},
      // An Integer beside an Int64 is widened, on either side.
      {"Integer", "2000000000", "+", "Int64", "2000000000"},
      {"Int64", Five, "*", "Integer", "-4"},
      {"Integer", "1", "shl", "Int64", "40"},
      {"Int64", Five, "shl", "Integer", "40"},
      {"Integer", "-8", "shr", "Int64", "1"},
      {"Integer", "7", "xor", "Int64", Big},
      {"Integer", "7", "<=", "Int64", "7"},
      // Edges the Variant operators answer themselves: overflow raises,
      // the smallest Int64 over -1, division by zero.
      {"Int64", Max, "+", "Int64", "1"},
      {"Int64", Min, "-", "Int64", "1"},
      {"Int64", Max, "*", "Int64", "2"},
      {"Int64", Min, "div", "Int64", "-1"},
      {"Int64", Min, "mod", "Int64", "-1"},
      {"Int64", Big, "div", "Int64", "0"},
      {"Int64", Big, "mod", "Integer", "0"},
      // Two Integers under the bitwise operators stay 32 bits.
      {"Integer", "-1", "shr", "Integer", "4"},
      {"Integer", "1", "shl", "Integer", "33"},
      {"Integer", "-16", "xor", "Integer", "5"},
      {"Integer", "12", "and", "Integer", "10"},
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  for (const auto& C : Cases) {
    const String Source = OrdinalOpSource(C.TA, C.A, C.Op, C.TB, C.B);
    const String Want = OrdinalOpOutcome(Read, Source);
    // Run twice: the second run finds what the first kept.
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(OrdinalOpOutcome(Compiled, Source), Want)
          << C.TA << " " << C.A << " " << C.Op << " " << C.TB << " " << C.B << ", run " << Run;
  }
  // A few outcomes pinned, so that both ways going wrong alike shows too.
  EXPECT_EQ(OrdinalOpOutcome(Read, OrdinalOpSource("Int64", Big, "shl", "Int64", "70")),
            "576000000000 " + IntToStr(varInt64));
  EXPECT_EQ(OrdinalOpOutcome(Read, OrdinalOpSource("Int64", Five, "-", "Int64", "7")),
            "-2 " + IntToStr(varInt64));
  EXPECT_EQ(OrdinalOpOutcome(Read, OrdinalOpSource("Integer", "1", "shl", "Integer", "33")),
            "2 " + IntToStr(varInteger));
  EXPECT_EQ(OrdinalOpOutcome(Compiled, OrdinalOpSource("Int64", Max, "+", "Int64", "1")).rfind("error ", 0), 0u);
}

}  // namespace
