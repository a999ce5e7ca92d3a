// Drawing speed on a 1000x1000 bitmap: fills, lines, text and stretching.
#include <benchmark/benchmark.h>

#include "Graphics.h"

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

}  // namespace
