// The gradient title bar of the gradient-caption dock style: 256 exact bands
// laid out as one line of pixels and blitted across the rectangle, against a
// Cairo linear gradient of the same size drawn in the same run, and the
// ratio of the two. Measure it in a Release build.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>

#include "KxDockVIDStyle.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

struct TSize2 {
  int W, H;
  const char* What;
};
const TSize2 Sizes[] = {{300, 15, "title bar 300 x 15"}, {1024, 256, "area 1024 x 256"}};

// Milliseconds per fill of Work, over N fills.
template <class F>
double MsPer(int N, F Work) {
  const auto T0 = std::chrono::steady_clock::now();
  for (int I = 0; I < N; ++I) Work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count() / N;
}

double Bands(const TSize2& S, int N) {
  TBitmap B(S.W, S.H);
  const TRect R(0, 0, S.W, S.H);
  return MsPer(N, [&] { PaintGradientBackground(B.Canvas(), R, TColor(RGB(0, 84, 227)), TColor(RGB(61, 149, 255)), false); });
}

double Cairo(const TSize2& S, int N) {
  cairo_surface_t* Surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, S.W, S.H);
  cairo_t* Cr = cairo_create(Surf);
  const double Ms = MsPer(N, [&] {
    cairo_pattern_t* P = cairo_pattern_create_linear(0, 0, S.W, 0);
    cairo_pattern_add_color_stop_rgb(P, 0, 0, 84 / 255.0, 227 / 255.0);
    cairo_pattern_add_color_stop_rgb(P, 1, 61 / 255.0, 149 / 255.0, 1);
    cairo_set_source(Cr, P);
    cairo_rectangle(Cr, 0, 0, S.W, S.H);
    cairo_fill(Cr);
    cairo_surface_flush(Surf);
    cairo_pattern_destroy(P);
  });
  cairo_destroy(Cr);
  cairo_surface_destroy(Surf);
  return Ms;
}

void BM_GradientBands(benchmark::State& State) {
  const TSize2& S = Sizes[State.range(0)];
  TBitmap B(S.W, S.H);
  const TRect R(0, 0, S.W, S.H);
  for (auto _ : State) PaintGradientBackground(B.Canvas(), R, TColor(RGB(0, 84, 227)), TColor(RGB(61, 149, 255)), false);
  State.SetLabel(S.What);
}
BENCHMARK(BM_GradientBands)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CairoLinearGradient(benchmark::State& State) {
  const TSize2& S = Sizes[State.range(0)];
  for (auto _ : State) benchmark::DoNotOptimize(Cairo(S, 1));
  State.SetLabel(S.What);
}
BENCHMARK(BM_CairoLinearGradient)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The ratio, both measured here one after the other.
  for (const TSize2& S : Sizes) {
    const int N = S.W * S.H > 100000 ? 200 : 2000;
    Bands(S, N / 10);  // warm up
    Cairo(S, N / 10);
    const double B = Bands(S, N), C = Cairo(S, N);
    std::printf("%s: 256 bands %.4f ms, Cairo linear gradient %.4f ms, ratio %.2f\n", S.What, B, C, B / C);
  }
  benchmark::Shutdown();
  return 0;
}
