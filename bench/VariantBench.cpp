// Variant arithmetic, comparison, concatenation and conversion: the script
// interpreter's inner loop.
#include <benchmark/benchmark.h>

#include "Variants.h"

using namespace vcl;

// Sum carries over from one iteration to the next, so each addition works on a new value.
static void BM_VariantAddInteger(benchmark::State& State) {
  Variant Sum = 0, One = 1;
  for (auto _ : State) {
    Sum = Sum + One;
    benchmark::DoNotOptimize(Sum);
  }
}
BENCHMARK(BM_VariantAddInteger);

static void BM_VariantAddMixed(benchmark::State& State) {
  // A floating-point and an integer operand, so every addition has to reconcile two types.
  Variant Sum = 0.5, One = 1;
  for (auto _ : State) {
    Sum = Sum + One;
    benchmark::DoNotOptimize(Sum);
  }
}
BENCHMARK(BM_VariantAddMixed);

static void BM_VariantCompare(benchmark::State& State) {
  // A and B differ in type as well as value; S and T differ only in their last character.
  Variant A = 41, B = 42.0, S = "abc", T = "abd";
  for (auto _ : State) {
    benchmark::DoNotOptimize(A < B);
    benchmark::DoNotOptimize(S == T);
  }
}
BENCHMARK(BM_VariantCompare);

static void BM_VariantConcat(benchmark::State& State) {
  for (auto _ : State) {
    // A new string for each iteration keeps the length bounded; the reported time covers 100
    // appends, not one.
    Variant S = "";
    for (int I = 0; I < 100; ++I) S += "x";
    benchmark::DoNotOptimize(S);
  }
}
BENCHMARK(BM_VariantConcat);

static void BM_VariantConvert(benchmark::State& State) {
  // One iteration times four conversions together, among them parsing a string and formatting a
  // number.
  Variant I = 12345, D = 2.5, S = "678";
  for (auto _ : State) {
    benchmark::DoNotOptimize(I.AsDouble());
    benchmark::DoNotOptimize(D.AsInteger());
    benchmark::DoNotOptimize(S.AsInteger());
    benchmark::DoNotOptimize(VarToStr(I));
  }
}
BENCHMARK(BM_VariantConvert);

static void BM_VariantCopy(benchmark::State& State) {
  Variant Str = "shared text", Arr = VarArrayOf({1, 2, 3});
  for (auto _ : State) {
    // Both copies die at the end of the iteration, so the time includes destroying them.
    Variant A = Str, B = Arr;
    benchmark::DoNotOptimize(A);
    benchmark::DoNotOptimize(B);
  }
}
BENCHMARK(BM_VariantCopy);
