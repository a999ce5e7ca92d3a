// Argument blocks a host interpreter takes from the pool and gives back.
#include <gtest/gtest.h>

#include <vector>

#include "KxInterpreter.h"

using namespace kx;

namespace {

// A host interpreter that takes argument blocks itself, as its own calls do.
struct TPoolingProgram : TKxInterpreterProgram {
  TPoolingProgram() : TKxInterpreterProgram(nullptr) {}
  using TKxInterpreterProgram::AcquireArgs;
  using TKxInterpreterProgram::ReleaseArgs;
};

struct TSlotValue {
  size_t Slot;
  Variant Value;
};

}  // namespace

// A block given back comes out of the pool again with every slot empty,
// whatever the slots held: numbers, strings and Booleans in the front
// slots, which calls fill, and in the ones past them, which few calls reach.
TEST(ArgsPool, GivenBackBlocksComeOutEmpty) {
  const size_t Last = size_t(KxMaxArgs) - 1;
  const std::vector<std::vector<TSlotValue>> Cases = {
      {{0, 7}, {1, String("text")}, {2, true}, {3, 2.5}},
      {{4, String("past the front")}},
      {{5, 9}, {Last, String("last")}},
      {{0, String("first")}, {Last, Int64(1) << 40}},
      {{3, Variant()}, {6, Null()}, {Last - 1, false}},
  };
  TPoolingProgram P;
  for (size_t C = 0; C < Cases.size(); ++C) {
    TKxInterpreterArgs* A = P.AcquireArgs();
    for (const TSlotValue& S : Cases[C]) A->Values[S.Slot] = S.Value;
    P.ReleaseArgs(A);
    TKxInterpreterArgs* Again = P.AcquireArgs();
    EXPECT_EQ(Again, A) << "case " << C;
    for (size_t I = 0; I < size_t(KxMaxArgs); ++I)
      EXPECT_EQ(Again->Values[I].Data().VType, varEmpty) << "case " << C << ", slot " << I;
    P.ReleaseArgs(Again);
  }
}
