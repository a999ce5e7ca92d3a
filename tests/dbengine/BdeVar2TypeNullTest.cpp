// The engine utilities' Var2Type of Null: each listed type's empty value,
// Empty for varEmpty and Null for varNull, not the framework's cast error.
#include <gtest/gtest.h>

#include "KxBdeUtils.h"

namespace {
using namespace kx;

TEST(BdeVar2TypeNull, NullGivesTheTypesEmptyValue) {
  struct {
    Integer Type;
    TVarType WantType;
    const char* WantText;
  } const Cases[] = {
      {varEmpty, varEmpty, ""},        {varNull, varNull, ""},          {varSmallint, varSmallint, "0"},
      {varCurrency, varCurrency, "0"}, {varOleStr, varString, ""},      {varBoolean, varBoolean, "False"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Type);
    Variant R;
    ASSERT_NO_THROW(R = Var2Type(Null(), C.Type));
    EXPECT_EQ(VarType(R), C.WantType);
    EXPECT_EQ(VarToStr(R), C.WantText);
  }
}

}  // namespace
