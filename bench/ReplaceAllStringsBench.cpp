// Replacing words all through a 10 MB text with a hit every few words
// (ReplaceAllStrings, caseless, two words) against the plain case-sensitive
// replacement of one pattern (ReplaceString) over the same text, in the
// same run, and the word replacement over 1 MB and 10 MB: its cost per
// megabyte must not grow with the text (goal: a ratio near 1x), and it
// should stay within a small factor of the plain replacement. A Russian
// text (two-byte characters, case folded beyond ASCII) is measured too.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "CpuClock.h"
#include "KxStrUtil.h"
#include "KxZEBUtils.h"

using namespace kx;

namespace {

String RasBenchText(size_t Bytes, bool Russian) {
  const String Piece = Russian ? "съешь же ещё этих МЯГКИХ булок, да выпей чаю " : "lorem ipsum FOO dolor sit amet foo ";
  String S;
  S.reserve(Bytes + Piece.size());
  while (S.size() < Bytes) S += Piece;
  return S;
}

struct RasBenchWords {
  explicit RasBenchWords(bool Russian) {
    W.Add(Russian ? "мягких" : "foo");
    P.Add("[hit]");
    W.Add(Russian ? "чаю" : "sit");
    P.Add("[x]");
  }
  TStringList W, P;
};

void BM_ReplaceAllStrings10MB(benchmark::State& St) {
  const String S = RasBenchText(10u << 20, St.range(0) != 0);
  RasBenchWords Words(St.range(0) != 0);
  for (auto _ : St) benchmark::DoNotOptimize(ReplaceAllStrings(S, &Words.W, &Words.P));
}
BENCHMARK(BM_ReplaceAllStrings10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReplaceString10MB(benchmark::State& St) {
  const String S = RasBenchText(10u << 20, false);
  for (auto _ : St) benchmark::DoNotOptimize(ReplaceString(S, "foo", "[hit]", 1));
}
BENCHMARK(BM_ReplaceString10MB)->Unit(benchmark::kMillisecond);

struct RasBenchReport {
  RasBenchReport() {
    for (bool Russian : {false, true}) {
      RasBenchWords Words(Russian);
      const String Small = RasBenchText(1u << 20, Russian), Large = RasBenchText(10u << 20, Russian);
      const double S1 = Seconds([&] { benchmark::DoNotOptimize(ReplaceAllStrings(Small, &Words.W, &Words.P)); }, 3);
      const double S10 = Seconds([&] { benchmark::DoNotOptimize(ReplaceAllStrings(Large, &Words.W, &Words.P)); }, 3);
      const String Pattern = Russian ? "МЯГКИХ" : "foo";  // as the text writes it
      const double Plain = Seconds([&] { benchmark::DoNotOptimize(ReplaceString(Large, Pattern, "[hit]", 1)); }, 3);
      std::printf("ReplaceAllStrings (%s): 1 MB %.1f ms, 10 MB %.1f ms; cost per MB at 10 MB / at 1 MB %.2fx "
                  "(goal: about 1x); 10 MB against ReplaceString of one pattern (%.1f ms) %.1fx\n",
                  Russian ? "Russian text" : "ASCII text", S1 * 1e3, S10 * 1e3, S10 / (10 * S1), Plain * 1e3,
                  S10 / Plain);
    }
  }
} RasReport;

}  // namespace
