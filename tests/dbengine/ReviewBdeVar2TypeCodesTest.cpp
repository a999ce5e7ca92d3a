// The engine utilities' Var2Type of Null to every type code: a value of
// that type (an empty text for the string codes), or the library's
// conversion error; never a crash or a foreign exception.
#include <gtest/gtest.h>

#include <vector>

#include "KxBdeUtils.h"

namespace {
using namespace kx;

// The plain type codes, the array and by-reference flags on the first
// ones, and codes at and past the edges of the 16 bits.
std::vector<Integer> RbvCodes() {
  std::vector<Integer> C;
  for (Integer I = 0; I <= 0x1FF; ++I) C.push_back(I);
  for (Integer Flag : {0x2000, 0x4000, 0x6000})
    for (Integer I = 0; I <= 0x15; ++I) C.push_back(Flag | I);
  for (Integer I : {0x0FFF, 0x7FFF, 0xFFFF, -1, 0x10000, 0x10003}) C.push_back(I);
  return C;
}

TEST(ReviewBdeVar2TypeCodes, EveryCodeGivesItsTypeOrAConversionError) {
  int Values = 0;
  for (Integer Code : RbvCodes()) {
    try {
      const Variant R = Var2Type(Null(), Code);
      ++Values;
      if (Code == varString || Code == varUString || Code == varOleStr) {
        EXPECT_EQ(VarToStr(R), "") << "code " << Code;
      } else {
        EXPECT_EQ(R.Data().VType, TVarType(Code)) << "code " << Code;
      }
    } catch (const Exception&) {
    } catch (...) {
      ADD_FAILURE() << "code " << Code << ": an exception of no library class";
    }
  }
  EXPECT_GE(Values, 12);
}

}  // namespace
