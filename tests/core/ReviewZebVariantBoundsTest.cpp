// VarToInt and Var2Type at the ends of the Integer range: an integer, or
// ERangeError for a number past it however it is written, EConvertError for
// a text that is no number.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "KxZEBUtils.h"

namespace {
using namespace kx;

// The answer of F as text: the integer, or the class of what it raised.
String RzbOutcome(const std::function<Integer()>& F) {
  try {
    return IntToStr(F());
  } catch (const Exception& E) {
    return E.ClassName();
  }
}

TEST(ReviewZebVariantBounds, VarToIntAnswersOrRaisesTheRightClass) {
  const double Nan = std::numeric_limits<double>::quiet_NaN(), Inf = std::numeric_limits<double>::infinity();
  struct TCase {
    const char* Name;
    Variant Value;
    const char* Want;
  };
  const TCase Cases[] = {
      {"High(Integer)", Variant(Integer(2147483647)), "2147483647"},
      {"Low(Integer)", Variant(Integer(-2147483647 - 1)), "-2147483648"},
      // Halves round to the even neighbour.
      {"2147483647.4", Variant(2147483647.4), "2147483647"},
      {"2147483647.5", Variant(2147483647.5), "ERangeError"},
      {"-2147483648.5", Variant(-2147483648.5), "-2147483648"},
      {"-2147483649.5", Variant(-2147483649.5), "ERangeError"},
      {"2.5", Variant(2.5), "2"},
      {"3.5", Variant(3.5), "4"},
      {"-0.5", Variant(-0.5), "0"},
      {"NaN", Variant(Nan), "ERangeError"},
      {"+Inf", Variant(Inf), "ERangeError"},
      {"-Inf", Variant(-Inf), "ERangeError"},
      {"High(Int64)", Variant(Int64(INT64_MAX)), "ERangeError"},
      {"Low(Int64)", Variant(Int64(INT64_MIN)), "ERangeError"},
      {"True", Variant(true), "-1"},
      {"Null", Null(), "0"},
      {"Unassigned", Variant(), "0"},
      {"' 12 '", Variant(String(" 12 ")), "12"},
      {"'$10'", Variant(String("$10")), "16"},
      {"'2147483648'", Variant(String("2147483648")), "ERangeError"},
      {"'-2147483649'", Variant(String("-2147483649")), "ERangeError"},
      // Past even Int64: still a number past the range, not "no number".
      {"'99999999999999999999'", Variant(String("99999999999999999999")), "ERangeError"},
      {"'-99999999999999999999'", Variant(String("-99999999999999999999")), "ERangeError"},
      {"'1e3'", Variant(String("1e3")), "EConvertError"},
      {"'1.5'", Variant(String("1.5")), "EConvertError"},
      {"'12abc'", Variant(String("12abc")), "EConvertError"},
      {"''", Variant(String("")), "EConvertError"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(RzbOutcome([&] { return VarToInt(C.Value); }), C.Want) << C.Name;
}

// Var2Type into an integer type past its range: ERangeError too (a Variant
// error would reach a script as a plain type mismatch).
TEST(ReviewZebVariantBounds, Var2TypePastTheTargetRangeIsARangeError) {
  const double Nan = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    const char* Name;
    Variant Value;
    Integer Type;
    const char* Want;
  };
  const TCase Cases[] = {
      {"1e20 as Integer", Variant(1e20), varInteger, "ERangeError"},
      {"NaN as Integer", Variant(Nan), varInteger, "ERangeError"},
      {"300 as Byte", Variant(Integer(300)), varByte, "ERangeError"},
      {"255 as Byte", Variant(Integer(255)), varByte, "255"},
      {"2147483647.4 as Integer", Variant(2147483647.4), varInteger, "2147483647"},
      {"'abc' as Integer", Variant(String("abc")), varInteger, "EVariantTypeCastError"},
      {"12 as type 65539", Variant(Integer(12)), 65539, "ERangeError"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(RzbOutcome([&] { return Var2Type(C.Value, C.Type).AsInteger(); }), C.Want) << C.Name;
}

}  // namespace
