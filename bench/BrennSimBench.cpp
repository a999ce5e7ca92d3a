// The simulation's cost as it grows, each size beside its peer in the same
// run: a circuit of 10,000 NOT gates (and as many wires) ticked 1,000 times
// against one of 1,000 gates, and a scope of 8 channels of 100,000 points
// scrolled 1,000 times against one of 1,000 points. Printed: the time per
// tick and per frame, and the ratio of the large run to the small one per
// gate (goal: at most 1.5, the tick does not grow faster than the gate
// count) and per frame (goal: at most 1.5, a frame does not grow with the
// points kept).
//
// KX_BRENN_SIM_BENCH_DIV divides the tick and frame counts (for a quick
// look in a debug build).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CpuClock.h"
#include "KxSimLogic.h"
#include "KxSimScope.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

int SimBenchDiv() {
  const char* D = std::getenv("KX_BRENN_SIM_BENCH_DIV");
  int V = D ? std::atoi(D) : 1;
  return V < 1 ? 1 : V;
}

// A button and Gates NOT gates in rows of 100, each output wired to the next
// gate's input; the form is not shown.
struct SimBenchCircuit {
  std::unique_ptr<TForm> Form{CreateNewForm<TForm>(nullptr)};
  TKxSimLogicBox* Box;
  TKxSimButton* Button;
  TKxLogic* Last = nullptr;
  explicit SimBenchCircuit(int Gates) {
    Box = new TKxSimLogicBox(Form.get());
    Box->SetParent(Form.get());
    Button = new TKxSimButton(Form.get());
    Button->SetParent(Form.get());
    Button->SetBounds(0, 0, 65, 65);
    TPoint From(67, 34);
    for (int I = 0; I < Gates; ++I) {
      auto* G = new TKxLogic(Form.get());
      G->SetParent(Form.get());
      G->SetBounds(100 + (I % 100) * 100, (I / 100) * 80, 65, 65);
      G->SetLogicFunc(jlfNOT);
      auto* W = new TKxSIMConnector(Form.get());
      W->SetParent(Form.get());
      W->PlaceEnds(From, TPoint(G->Left() - 2, G->Top() + 34));
      From = TPoint(G->Left() + 67, G->Top() + 34);
      Last = G;
    }
  }
  void Tick() {
    Button->SetDown(!Button->GetDown());
    Box->CpuOnTimer(Box);
  }
};

double SimBenchTickSeconds(int Gates, int Ticks) {
  SimBenchCircuit C(Gates);
  return Seconds([&] { C.Tick(); }, Ticks);
}

// A logical-unit scope 800 x 200 with 8 channels of Points samples each,
// scrolling 2 pixels a frame.
double SimBenchFrameSeconds(int Points, int Frames) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  auto* S = new TKxSimScope(Form.get());
  S->SetParent(Form.get());
  S->SetBounds(0, 0, 800, 200);
  S->SetDisplayUnits(jduLogical);
  S->SetTotalTimeSteps(Points);
  S->SetUpdateTimeSteps(Points * 2 / 800 + (Points * 2 % 800 ? 1 : 0));
  for (int L = 0; L < 8; ++L) {
    auto* Line = S->GetLines()->Add();
    Line->SetColor(TColor(0x00FF00 + L * 0x20));
    for (int I = 0; I < Points; ++I) Line->Values().Add((I * (L + 3)) % 100);
  }
  S->Clear();
  int N = 0;
  return Seconds(
      [&] {
        for (int L = 0; L < 8; ++L) S->GetLines()->GetItem(L)->SetPosition((N * (L + 1)) % 100);
        ++N;
        S->UpdateScope();
      },
      Frames);
}

void BM_SimLogicTick(benchmark::State& St) {
  const int Div = SimBenchDiv(), Ticks = 1000 / Div;
  for (auto _ : St) {
    const double Big = SimBenchTickSeconds(10000, Ticks), Small = SimBenchTickSeconds(1000, Ticks);
    St.counters["tick_ms_10000"] = Big * 1e3;
    St.counters["tick_ms_1000"] = Small * 1e3;
    St.counters["ratio_per_gate"] = Big / Small / 10;
    std::printf("logic tick: 10000 gates %.3f ms, 1000 gates %.3f ms, ratio per gate %.2f (goal: at most 1.5)\n",
                Big * 1e3, Small * 1e3, Big / Small / 10);
  }
}
BENCHMARK(BM_SimLogicTick)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SimScopeFrame(benchmark::State& St) {
  const int Div = SimBenchDiv(), Frames = 1000 / Div;
  for (auto _ : St) {
    const double Big = SimBenchFrameSeconds(100000, Frames), Small = SimBenchFrameSeconds(1000, Frames);
    St.counters["frame_ms_100000"] = Big * 1e3;
    St.counters["frame_ms_1000"] = Small * 1e3;
    St.counters["ratio"] = Big / Small;
    std::printf("scope frame: 8 x 100000 points %.3f ms, 8 x 1000 points %.3f ms, ratio %.2f (goal: at most 1.5)\n",
                Big * 1e3, Small * 1e3, Big / Small);
  }
}
BENCHMARK(BM_SimScopeFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
