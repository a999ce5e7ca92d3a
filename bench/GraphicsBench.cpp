// Drawing speed on a 1000x1000 bitmap: fills, lines, text and stretching.
#include <benchmark/benchmark.h>

#include "CpuClock.h"
#include "Graphics.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"

using namespace vcl;

namespace {

struct TSurface {
  TBitmap B{1000, 1000};
  TCanvas* C = B.Canvas();
};

void FillRect(benchmark::State& State) {
  TSurface S;
  S.C->Brush()->SetColor(clTeal);
  for (auto _ : State) S.C->FillRect(TRect(0, 0, 1000, 1000));
  State.SetItemsProcessed(State.iterations() * 1000 * 1000);
}
BENCHMARK(FillRect);

void HatchedEllipse(benchmark::State& State) {
  TSurface S;
  S.C->Brush()->SetStyle(bsDiagCross);
  for (auto _ : State) S.C->Ellipse(0, 0, 1000, 1000);
}
BENCHMARK(HatchedEllipse);

void Lines(benchmark::State& State) {
  TSurface S;
  S.C->Pen()->SetWidth(State.range(0));
  for (auto _ : State)
    for (int I = 0; I < 100; ++I) {
      S.C->MoveTo(0, I * 10);
      S.C->LineTo(999, 999 - I * 10);
    }
  State.SetItemsProcessed(State.iterations() * 100);
}
BENCHMARK(Lines)->Arg(1)->Arg(3);

void XorLines(benchmark::State& State) {
  TSurface S;
  S.C->Pen()->SetMode(pmXor);
  S.C->Pen()->SetColor(clWhite);
  for (auto _ : State)
    for (int I = 0; I < 100; ++I) {
      S.C->MoveTo(I * 10, 0);
      S.C->LineTo(999 - I * 10, 999);
    }
  State.SetItemsProcessed(State.iterations() * 100);
}
BENCHMARK(XorLines);

void Text(benchmark::State& State) {
  TSurface S;
  S.C->Brush()->SetStyle(bsClear);
  for (auto _ : State)
    for (int I = 0; I < 50; ++I) S.C->TextOut(10, I * 20, "The quick brown fox jumps over the lazy dog 0123456789");
  State.SetItemsProcessed(State.iterations() * 50);
}
BENCHMARK(Text);

void DrawTextWrapped(benchmark::State& State) {
  TSurface S;
  String Para;
  for (int I = 0; I < 40; ++I) Para += "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
  for (auto _ : State) {
    TRect R(0, 0, 1000, 1000);
    String T = Para;
    S.C->TextRect(R, T, {tfWordBreak});
  }
}
BENCHMARK(DrawTextWrapped);

void StretchDraw(benchmark::State& State) {
  TSurface S;
  TBitmap Src(317, 211);
  Src.Canvas()->Brush()->SetColor(clYellow);
  Src.Canvas()->Ellipse(0, 0, 317, 211);
  for (auto _ : State) S.C->StretchDraw(TRect(0, 0, 1000, 1000), &Src);
  State.SetItemsProcessed(State.iterations() * 1000 * 1000);
}
BENCHMARK(StretchDraw);

void ClippedFill(benchmark::State& State) {
  TSurface S;
  for (int I = 0; I < 50; ++I) S.C->ExcludeClipRect(TRect(I * 20, I * 20, I * 20 + 10, I * 20 + 10));
  for (auto _ : State) S.C->FillRect(TRect(0, 0, 1000, 1000));
}
BENCHMARK(ClippedFill);

// Shapes drawn with a pen a million pixels wide on a 100 x 100 bitmap,
// beside the same shapes with a 3-pixel pen: the wide pen costs what the
// canvas holds, not what the pen spans.
void WidePen(benchmark::State& State) {
  TBitmap B(100, 100);
  TCanvas* C = B.Canvas();
  auto Shapes = [C](Integer Width) {
    C->Pen()->SetWidth(Width);
    return Seconds([C] {
      C->MoveTo(10, 10);
      C->LineTo(90, 80);
      C->Rectangle(20, 20, 80, 80);
      C->Ellipse(20, 20, 80, 80);
    }, 5);
  };
  double Thin = 0, Wide = 0;
  for (auto _ : State) {
    Thin = Shapes(3);
    Wide = Shapes(1000000);
  }
  State.counters["pen3_ms"] = Thin * 1000;
  State.counters["pen1e6_ms"] = Wide * 1000;
  State.counters["ratio"] = Thin > 0 ? Wide / Thin : 0;
}
BENCHMARK(WidePen)->Unit(benchmark::kMillisecond)->Iterations(1);

// A track bar over 10,000,000 positions with a tick for each, painted beside
// one over 100: the ticks drawn follow the channel's pixels.
void TrackBarTicks(benchmark::State& State) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(0, 0, 400, 100);
  auto* T = new TTrackBar(F);
  T->SetParent(F);
  T->SetBounds(0, 0, 300, 45);
  F->Show();
  auto Paint = [T](Integer Max) {
    T->SetMax(Max);
    return Seconds([T] { T->Repaint(); }, 5);
  };
  double Short = 0, Long = 0;
  for (auto _ : State) {
    Short = Paint(100);
    Long = Paint(10000000);
  }
  State.counters["max100_ms"] = Short * 1000;
  State.counters["max1e7_ms"] = Long * 1000;
  State.counters["ratio"] = Short > 0 ? Long / Short : 0;
  delete F;
}
BENCHMARK(TrackBarTicks)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
