// The small utilities at a tenth of the size and at the full size in the
// same run (goal: ratio about 10, linear):
//   string holder: 20,000 lines of two macro references each expanded;
//   log file:      20,000 records added under a size limit far above them.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "CpuClock.h"
#include "KxLogFile.h"
#include "KxStringHolder.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;

namespace {

double MacroExpansionSeconds(Integer Lines) {
  TKxStrHolder H(nullptr);
  {
    TStringsUpdate U(H.GetStrings());
    for (Integer I = 0; I < Lines; ++I) H.GetStrings()->Add("where 'a' = %M and \"b\" = %M");
  }
  H.MacroByName("M")->SetAsVariant(Variant("'x'"));
  return Seconds([&] { benchmark::DoNotOptimize(H.ExpandMacros()); }, 1);
}

double LogRecordsSeconds(Integer Records) {
  return Seconds(
      [&] {
        TKxLogFile L(nullptr);
        L.SetSizeLimit(0xFFFFFFFFu);
        for (Integer I = 0; I < Records; ++I) L.Add("20.12.2026 10:00", "title>" + IntToStr(I), "description");
        benchmark::DoNotOptimize(L.Count());
      },
      1);
}

void Growth(benchmark::State& State) {
  struct {
    const char* Name;
    double (*Run)(Integer);
  } Cases[] = {{"string holder lines expanded", MacroExpansionSeconds}, {"log records added", LogRecordsSeconds}};
  for (auto _ : State)
    for (const auto& C : Cases) {
      const double Small = C.Run(2000), Large = C.Run(20000);
      std::printf("%s: 2,000 %.3f s, 20,000 %.3f s, ratio %.1f (goal: about 10, linear)\n", C.Name, Small, Large,
                  Large / Small);
    }
}
BENCHMARK(Growth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
