// Var2Type of an empty or Null value: each type's zero, Empty for varEmpty
// and Null for varNull, where the framework's cast refuses them.
#include <gtest/gtest.h>

#include "KxZEBUtils.h"

namespace {
using namespace kx;

TEST(ZebVar2TypeEmpty, EmptyAndNullGiveTheTypesZero) {
  struct {
    Integer Type;
    TVarType WantType;
    const char* WantText;
  } const Cases[] = {
      {varEmpty, varEmpty, ""},     {varNull, varNull, ""},      {varInteger, varInteger, "0"},
      {varByte, varByte, "0"},      {varDouble, varDouble, "0"}, {varString, varString, ""},
      {varBoolean, varBoolean, "False"},
  };
  for (const Variant& From : {Variant(), Variant(Null())}) {
    for (const auto& C : Cases) {
      SCOPED_TRACE(String(VarIsNull(From) ? "Null" : "Empty") + " to type " + IntToStr(C.Type));
      Variant R;
      ASSERT_NO_THROW(R = Var2Type(From, C.Type));
      EXPECT_EQ(VarType(R), C.WantType);
      EXPECT_EQ(VarToStr(R), C.WantText);
    }
  }
}

}  // namespace
