// An untyped local holding an Int64 given integer arithmetic in a loop:
// the library's program gives the value, the type and the error (with its
// place) that reading the tokens gives.
#include "Helpers.h"

#include <cstring>

using namespace kxtest;

namespace {

String Int64LocalsOutcome(TKxInterpreterProgram& P, const String& Source) {
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P, /*WithLine=*/false);
  // A value also tells its type.
  if (Out.rfind("= ", 0) == 0) return Out + " type " + IntToStr(VarType(P.Value()));
  return Out;
}

}  // namespace

TEST(ReviewInt64Locals, ArithmeticOnAnInt64LocalAgrees) {
  struct TCase {
    const char* Name;
    const char* Body;  // h starts as the Int64 5000000000, i counts 1 to 20
    const char* Want;  // the start of the outcome
  };
  const TCase Cases[] = {
      {"a hash kept to 40 bits", "h := (h * 31 + (h shr 7)) and 1099511627775;", "= 923989432195 type 20"},
      {"xor and shl on the Int64", "h := (h xor (h shl 3)) and 1099511627775;", "= "},
      {"and with an Integer keeps the Int64", "h := h and 255;", "= 0 type 20"},
      {"an Integer result turns the local into an Integer", "h := i * 2;", "= 40 type 3"},
      {"past the Int64 range", "h := h * h * h;", "error 53 at 120"},
      {"a division by zero, where reading raises it", "h := h div (i - 3);", "EDivByZero"},
      {"a string beside the Int64", "h := h + 'x';", "error 53 at 121"},
  };
  for (const TCase& C : Cases) {
    const String Source = String("unit I;\nfunction main: Variant;\nvar h: Int64; i: Integer;\nbegin\n"
                                 "  h := 5000000000;\n  for i := 1 to 20 do\n    ") +
                          C.Body + "\n  Result := h;\nend;\nend.";
    TTokenRead Read;
    const String Want = Int64LocalsOutcome(Read, Source);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Name << ": " << Want;
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(Int64LocalsOutcome(Compiled, Source), Want) << C.Name << ", run " << Run;
  }
}
