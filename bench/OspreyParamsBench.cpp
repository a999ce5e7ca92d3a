// Named statement parameters at two sizes in one run: parsing a text with N
// distinct names (each used twice), typing and setting every name, and
// freeing the area, for N = 1,200 and N = 12,000. Prints the time of each
// and their ratio: about 10 when the cost grows with the number of names,
// about 100 when it grows with its square.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include "CpuClock.h"
#include "KxOspreyLib.h"
#include "SysUtils.h"

using namespace kx;

namespace {

String ParamsText(int Names) {
  String Sql = "SELECT 1 FROM T WHERE ";
  for (int i = 0; i < Names; ++i) Sql += "A = :p" + IntToStr(i) + " OR B = :P" + IntToStr(i) + " OR ";
  return Sql + "1 = 0";
}

// The best of seven rounds: a round of the small text lasts about a
// millisecond, which one spell of load on the machine can double.
double ParamsRound(const String& Sql, int Names) {
  double Best = 1e9;
  for (int Round = 0; Round < 7; ++Round)
    Best = std::min(Best, Seconds(
                              [&] {
                                TSQLParams P;
                                benchmark::DoNotOptimize(P.Parse(Sql));
                                for (int i = 0; i < Names; ++i)
                                  P.SetByNameAsString("p" + IntToStr(i), "value " + IntToStr(i));
                                for (int i = 0; i < Names; ++i)
                                  P.SetByNameAsString("P" + IntToStr(i), "other");  // a new size
                              },
                              1));
  return Best;
}

void BM_OspreyNamedParams(benchmark::State& State) {
  const int Small = 1200, Large = 12000;  // 2,400 and 24,000 parameters
  String SmallSql = ParamsText(Small), LargeSql = ParamsText(Large);
  for (auto _ : State) {
    double TSmall = ParamsRound(SmallSql, Small), TLarge = ParamsRound(LargeSql, Large);
    State.counters["small_s"] = TSmall;
    State.counters["large_s"] = TLarge;
    State.counters["large_vs_small"] = TLarge / TSmall;
    std::printf("%d names: %.4f s; %d names: %.4f s; ratio %.1f (10 is linear)\n", Small, TSmall, Large, TLarge,
                TLarge / TSmall);
  }
}
BENCHMARK(BM_OspreyNamedParams)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
