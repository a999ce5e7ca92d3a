// The rule-based HTML parser on pages of start tags that never close, at
// 4,000 and at 40,000 tags in the same run, for a plain and a closed start
// tag: every tag is a match, so the cost must grow with the page (goal:
// ratio about 10, linear), not with its square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "CpuClock.h"
#include "KxHtmlParser.h"

using namespace vcl;
using namespace kx;

namespace {

double UnclosedTagsSeconds(const String& StartTag, Integer N) {
  String Page;
  Page.reserve(size_t(N) * 4);
  for (Integer I = 0; I < N; ++I) Page += "<td ";
  TKxHTMLParser P(nullptr);
  P.AddCondition("cell", StartTag, "</td>", 0);
  P.AddCondition("line", "<td", "\n", 3);
  Integer Matches = 0;
  P.OnKeyFoundEx = TKxKeyFoundExEvent(
      [&](TObject*, const String&, const String&, const String&, const TTagInfo&, TStrings*) { ++Matches; });
  const double S = Seconds([&] { P.AnalyseString(Page); }, 1);
  if (Matches != 4 * N) std::printf("%d matches of %d\n", int(Matches), int(4 * N));
  return S;
}

void UnclosedTags(benchmark::State& State) {
  for (auto _ : State)
    for (const char* Tag : {"<td", "<td>"}) {
      const double Small = UnclosedTagsSeconds(Tag, 4000), Large = UnclosedTagsSeconds(Tag, 40000);
      State.counters[std::string("ratio ") + Tag] = Large / Small;
      std::printf("html parser, start tag \"%s\" never closed: 4,000 tags %.3f s, 40,000 %.3f s, ratio %.1f "
                  "(goal: about 10, linear)\n",
                  Tag, Small, Large, Large / Small);
    }
}
BENCHMARK(UnclosedTags)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
