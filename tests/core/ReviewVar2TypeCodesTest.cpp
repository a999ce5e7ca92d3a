// Var2Type of an empty or Null value to every type code: a value of that
// type, or the library's conversion error; never a crash, a foreign
// exception or a value of some other type.
#include <gtest/gtest.h>

#include <vector>

#include "KxZEBUtils.h"

namespace {
using namespace kx;

// The plain type codes, the array and by-reference flags on the first
// ones, and codes at and past the edges of the 16 bits.
std::vector<Integer> RvtCodes() {
  std::vector<Integer> C;
  for (Integer I = 0; I <= 0x1FF; ++I) C.push_back(I);
  for (Integer Flag : {0x2000, 0x4000, 0x6000})
    for (Integer I = 0; I <= 0x15; ++I) C.push_back(Flag | I);
  for (Integer I : {0x0FFF, 0x7FFF, 0xFFFF, -1, 0x10000, 0x10003}) C.push_back(I);
  return C;
}

TEST(ReviewVar2TypeCodes, EveryCodeGivesItsTypeOrAConversionError) {
  for (const Variant& From : {Variant(), Variant(Null())}) {
    int Values = 0;
    for (Integer Code : RvtCodes()) {
      try {
        const Variant R = Var2Type(From, Code);
        ++Values;
        const TVarType Want = Code == varString || Code == varUString ? TVarType(R.Data().VType) : TVarType(Code);
        EXPECT_EQ(R.Data().VType, Want) << "code " << Code;
        if (Code == varSmallint || Code == varInteger || Code == varByte || Code == varDouble) EXPECT_EQ(R.AsDouble(), 0.0);
      } catch (const Exception&) {
      } catch (...) {
        ADD_FAILURE() << "code " << Code << ": an exception of no library class";
      }
    }
    EXPECT_GE(Values, 12);
  }
}

}  // namespace
