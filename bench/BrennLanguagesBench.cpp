// The Brenn XML object model and formula parser beside their peers in the
// same run:
//   xml:      a 50 MB document built through the object model, written and
//             read back, against libxml2 reading and writing the same text
//             (goal: within 2x);
//   formulas: 1,000,000 formulas of 10 operators each through the parser,
//             against the same formulas compiled into a C++ loop;
//   growth:   the object model at a tenth of the size against the full
//             size (goal: about 10, linear): a node of 100,000 attributes
//             written, a step of 100,000 conditions parsed and a pattern of
//             100,000 steps selected in a tree as deep.
// Columns: ours_s and peer_s (processor seconds) and ratio (ours / peer).
// KX_BRENN_BENCH_DIV divides the sizes (for a quick look in a debug build).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "CpuClock.h"
#include "KxVekTreeView.h"
#include "KxXmlTree.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;

namespace {

int Div() {
  const char* D = std::getenv("KX_BRENN_BENCH_DIV");
  int V = D ? std::atoi(D) : 1;
  return V < 1 ? 1 : V;
}

// Records of about 200 bytes of text each: attributes, texts with markup
// characters to escape, a CDATA section now and then.
void BuildDocument(TKxXMLTree& T, size_t Bytes) {
  TKxXMLNode* Top = T.AddNode("catalogue", String());
  for (int I = 0; size_t(I) * 200 < Bytes; ++I) {
    TKxXMLNode* R = Top->AddNode("record", String());
    R->AddAttribute("id", I);
    R->AddAttribute("kind", I % 3 ? "plain" : "a&b");
    R->AddNode("name", "Item number " + IntToStr(I));
    R->AddNode("price", FloatToStr(I * 0.25));
    TKxXMLNode* N = R->AddNode("note", I % 7 ? "less < more & so on" : "raw <text> here");
    if (I % 7 == 0) N->ValueType = xvtCDATA;
  }
}

void XmlVsLibxml2(benchmark::State& S) {
  const size_t Bytes = size_t(50) * 1000 * 1000 / size_t(Div());
  double Ours = 0, Peer = 0;
  size_t Size = 0;
  for (auto _ : S) {
    String Text;
    double T0 = CpuSeconds();
    {
      TKxXMLTree T;
      BuildDocument(T, Bytes);
      Text = T.GetText();
      TKxXMLTree Back;
      Back.SetText(Text);
      benchmark::DoNotOptimize(Back.Nodes.Count());
    }
    Ours = CpuSeconds() - T0;
    Size = Text.size();
    T0 = CpuSeconds();
    {
      xmlDocPtr D = xmlReadMemory(Text.data(), int(Text.size()), "bench.xml", nullptr, XML_PARSE_HUGE);
      xmlChar* Out = nullptr;
      int Len = 0;
      xmlDocDumpMemory(D, &Out, &Len);
      benchmark::DoNotOptimize(Len);
      xmlFree(Out);
      xmlFreeDoc(D);
    }
    Peer = CpuSeconds() - T0;
  }
  S.counters["MB"] = double(Size) / 1e6;
  S.counters["ours_s"] = Ours;
  S.counters["peer_s"] = Peer;
  S.counters["ratio"] = Ours / Peer;
  std::printf("xml: %.1f MB, ours %.3f s (build, write, read), libxml2 %.3f s (read, write), ratio %.2f\n",
              double(Size) / 1e6, Ours, Peer, Ours / Peer);
}
BENCHMARK(XmlVsLibxml2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Four shapes of ten operators each, over a variable x.
const char* const Shapes[] = {
    "x*2+3-x/4+1.5*x-7+x*x/3-2",
    "(x+1)*(x-1)/(x+2)+x^2-3*x+5-1",
    "x MOD 7+x*3-(x/2+1)*4+x-2*x+1",
    "sqrt(x*x+1)+abs(x-3)*2-x/5+7-1",
};

Extended Compiled(int Shape, Extended x) {
  switch (Shape) {
    case 0: return x * 2 + 3 - x / 4 + 1.5L * x - 7 + x * x / 3 - 2;
    case 1: return (x + 1) * (x - 1) / (x + 2) + std::pow(x, Extended(2)) - 3 * x + 5 - 1;
    case 2: return std::fmod(std::nearbyint(x), Extended(7)) + x * 3 - (x / 2 + 1) * 4 + x - 2 * x + 1;
    default: return std::sqrt(x * x + 1) + std::fabs(x - 3) * 2 - x / 5 + 7 - 1;
  }
}

void FormulasVsCompiled(benchmark::State& S) {
  const int N = 1000000 / Div();
  double Ours = 0, Peer = 0;
  Extended SumOurs = 0, SumPeer = 0;
  for (auto _ : S) {
    TKxMathParser P(nullptr);
    Extended X = 0;
    P.OnGetVar = [&X](TObject*, String, Extended& Value, bool& Found) {
      Value = X;
      Found = true;
    };
    double T0 = CpuSeconds();
    for (int I = 0; I < N; ++I) {
      X = Extended(I % 1000) + 0.5L;
      P.SetParseString(Shapes[I % 4]);
      P.Parse();
      SumOurs += P.ResultValue();
    }
    Ours = CpuSeconds() - T0;
    T0 = CpuSeconds();
    for (int I = 0; I < N; ++I) {
      volatile int Shape = I % 4;  // keeps the loop from folding the shapes
      SumPeer += Compiled(Shape, Extended(I % 1000) + 0.5L);
    }
    Peer = CpuSeconds() - T0;
  }
  S.counters["ours_s"] = Ours;
  S.counters["peer_s"] = Peer;
  S.counters["ratio"] = Ours / Peer;
  std::printf("formulas: %d, ours %.3f s, compiled %.3f s, ratio %.1f (sums %.6Lg / %.6Lg)\n", N, Ours, Peer,
              Ours / Peer, SumOurs, SumPeer);
}
BENCHMARK(FormulasVsCompiled)->Iterations(1)->Unit(benchmark::kMillisecond);

// A node of N attributes written out.
double AttributesWrittenSeconds(Integer N) {
  TKxXMLTree T;
  TKxXMLNode* Node = T.AddNode("n", String());
  for (Integer I = 0; I < N; ++I) Node->AddAttribute("a" + IntToStr(I), I);
  return Seconds([&] { benchmark::DoNotOptimize(T.GetText()); }, 1);
}

// A step of N conditions parsed.
double ConditionsParsedSeconds(Integer N) {
  String Step = "a";
  for (Integer I = 0; I < N; ++I) Step += I % 2 ? "[@k] " : "[@j $ne$ x]";
  return Seconds([&] { TKxXMLFilter F(Step); benchmark::DoNotOptimize(F.Conditions.Count()); }, 1);
}

// A pattern of N steps selected in a tree N deep.
double DeepSelectionSeconds(Integer N) {
  TKxXMLTree T;
  TKxXMLNode* Node = &T;
  for (Integer I = 0; I < N; ++I) Node = Node->AddNode(I % 2 ? "b" : "a", String());
  String Pattern;
  for (Integer I = 0; I < N; ++I) Pattern += I % 2 ? "b/" : "a/";
  Pattern.pop_back();
  return Seconds([&] { benchmark::DoNotOptimize(T.SelectSingleNode(Pattern)); }, 1);
}

void XmlGrowth(benchmark::State& S) {
  const Integer N = 100000 / Div();
  struct {
    const char* Name;
    double (*Run)(Integer);
  } Cases[] = {{"attributes written", AttributesWrittenSeconds},
               {"step conditions parsed", ConditionsParsedSeconds},
               {"deep pattern selected", DeepSelectionSeconds}};
  for (auto _ : S)
    for (const auto& C : Cases) {
      const double Small = C.Run(N / 10), Large = C.Run(N);
      std::printf("xml growth, %s: %d %.3f s, %d %.3f s, ratio %.1f (goal: about 10, linear)\n", C.Name,
                  int(N / 10), Small, int(N), Large, Large / Small);
    }
}
BENCHMARK(XmlGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
