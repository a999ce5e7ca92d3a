// Scaling and filter speed of the Brenn effects on a 4000x3000 picture,
// each beside its peer in the same run: Cairo/pixman's bilinear scaling for
// SmoothResize, ImageMagick's resize with the matching filter for each
// filter of the resampler. Columns: ours_mpx_s and peer_mpx_s (megapixels
// of output per second) and ratio (our time / the peer's; goals: at most
// 1.5 for SmoothResize, 2 for the filters).
//
// KX_BRENN_BENCH_DIV divides the picture sizes (for a quick look in a
// debug build). ImageMagick runs as a separate program, single-threaded;
// its time is that of the resize run minus a plain read of the same file
// (both write to ImageMagick's null output).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "CpuClock.h"
#include "Graphics.h"
#include "KxPaintFX.h"

using namespace vcl;
using namespace kx;

namespace {

int Div() {
  const char* D = std::getenv("KX_BRENN_BENCH_DIV");
  int V = D ? std::atoi(D) : 1;
  return V < 1 ? 1 : V;
}

const int SrcW = 4000 / Div(), SrcH = 3000 / Div();

// A picture with detail in every channel.
std::unique_ptr<TBitmap> MakePicture(int W, int H) {
  auto B = std::make_unique<TBitmap>();
  B->SetPixelFormat(pf24bit);
  B->SetSize(W, H);
  for (int Y = 0; Y < H; ++Y) {
    auto* R = static_cast<uint8_t*>(B->ScanLine(Y));
    for (int X = 0; X < W; ++X) {
      R[3 * X] = uint8_t(X * 7 + Y);
      R[3 * X + 1] = uint8_t((X ^ Y) * 3);
      R[3 * X + 2] = uint8_t(Y * 5 - X);
    }
  }
  return B;
}

TBitmap* Picture() {
  static auto P = MakePicture(SrcW, SrcH);
  return P.get();
}

std::unique_ptr<TBitmap> Target(int W, int H) {
  auto B = std::make_unique<TBitmap>();
  B->SetPixelFormat(pf24bit);
  B->SetSize(W, H);
  B->ScanLine(0);
  return B;
}

double CairoBilinear(int DW, int DH) {
  static cairo_surface_t* Src = [] {
    cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_RGB24, SrcW, SrcH);
    cairo_surface_flush(S);
    auto* P = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(S));
    const int Stride = cairo_image_surface_get_stride(S) / 4;
    for (int Y = 0; Y < SrcH; ++Y)
      for (int X = 0; X < SrcW; ++X) P[Y * Stride + X] = uint32_t(X * 7 + Y) * 0x010203u;
    cairo_surface_mark_dirty(S);
    return S;
  }();
  cairo_surface_t* D = cairo_image_surface_create(CAIRO_FORMAT_RGB24, DW, DH);
  cairo_t* Cr = cairo_create(D);
  const double T = Seconds(
      [&] {
        cairo_save(Cr);
        cairo_scale(Cr, double(DW) / SrcW, double(DH) / SrcH);
        cairo_set_source_surface(Cr, Src, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(Cr), CAIRO_FILTER_BILINEAR);
        cairo_set_operator(Cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(Cr);
        cairo_restore(Cr);
        cairo_surface_flush(D);
      },
      2);
  cairo_destroy(Cr);
  cairo_surface_destroy(D);
  return T;
}

void Report(benchmark::State& State, double Ours, double Peer, int DW, int DH) {
  const double MPx = double(DW) * DH / 1e6;
  State.counters["ours_mpx_s"] = MPx / Ours;
  State.counters["peer_mpx_s"] = Peer > 0 ? MPx / Peer : 0;
  State.counters["ratio"] = Peer > 0 ? Ours / Peer : 0;
}

void SmoothResizeVsPixman(benchmark::State& State) {
  const int DW = int(State.range(0)) / Div(), DH = int(State.range(1)) / Div();
  auto D = Target(DW, DH);
  TBitmap* S = Picture();
  TBitmap* Dp = D.get();
  double Ours = 0;
  for (auto _ : State) Ours = Seconds([&] { TKxPaintFX::SmoothResize(S, Dp); }, 2);
  Report(State, Ours, CairoBilinear(DW, DH), DW, DH);
}
BENCHMARK(SmoothResizeVsPixman)->Args({800, 600})->Args({8000, 6000})->Iterations(1)->Unit(benchmark::kMillisecond);

// ImageMagick's name of each filter of the table: Bell is the quadratic
// B-spline, B-Spline the cubic one.
const char* const MagickNames[7] = {"Box", "Triangle", "Hermite", "Quadratic", "Spline", "Lanczos", "Mitchell"};

const std::string& PpmFile() {
  static std::string Name = [] {
    std::string N = "/tmp/kx-brenn-bench-" + std::to_string(getpid()) + ".ppm";
    FILE* F = std::fopen(N.c_str(), "wb");
    std::fprintf(F, "P6\n%d %d\n255\n", SrcW, SrcH);
    for (int Y = 0; Y < SrcH; ++Y) {
      const auto* R = static_cast<const uint8_t*>(Picture()->ScanLine(Y));
      for (int X = 0; X < SrcW; ++X) {
        const uint8_t Px[3] = {R[3 * X + 2], R[3 * X + 1], R[3 * X]};
        std::fwrite(Px, 1, 3, F);
      }
    }
    std::fclose(F);
    return N;
  }();
  return Name;
}

double WallRun(const std::string& Cmd) {
  auto T0 = std::chrono::steady_clock::now();
  if (std::system(Cmd.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

// -1 when ImageMagick is not there.
double MagickResize(const char* Filter, int DW, int DH) {
  const std::string In = PpmFile(), Out = "null:";
  // ImageMagick's own convert: another program of that name may come
  // first on the search path.
  static const std::string Tool = std::system("test -x /usr/bin/convert") == 0 ? "/usr/bin/convert" : "convert";
  const std::string Env = "MAGICK_THREAD_LIMIT=1 " + Tool + " ";
  const std::string Size = std::to_string(DW) + "x" + std::to_string(DH) + "!";
  const double Plain = WallRun(Env + In + " " + Out + " 2>/dev/null");
  const double Resize = WallRun(Env + In + " -filter " + Filter + " -resize " + Size + " " + Out + " 2>/dev/null");
  if (Plain < 0 || Resize < 0) return -1;
  return std::max(Resize - Plain, 1e-6);
}

void FilterVsMagick(benchmark::State& State) {
  const TKxResampleEntry& E = ResampleFilters[State.range(0)];
  const int DW = int(State.range(1)) / Div(), DH = int(State.range(2)) / Div();
  State.SetLabel(E.Name);
  auto D = Target(DW, DH);
  double Ours = 0;
  for (auto _ : State) Ours = Seconds([&] { TKxPaintFX::Stretch(Picture(), D.get(), E.Filter, E.Width); }, 1);
  const double Peer = MagickResize(MagickNames[State.range(0)], DW, DH);
  if (Peer < 0) State.SetLabel(std::string(E.Name) + " (no ImageMagick: no ratio)");
  Report(State, Ours, Peer, DW, DH);
}

void FilterArgs(benchmark::internal::Benchmark* B) {
  for (int F = 0; F < 7; ++F) {
    B->Args({F, 800, 600});
    B->Args({F, 8000, 6000});
  }
}
BENCHMARK(FilterVsMagick)->Apply(FilterArgs)->Iterations(1)->Unit(benchmark::kMillisecond);

// The blurs have no peer with the same arithmetic: their speed is printed
// as megapixels per second of the picture.
void GaussianBlurAndEmboss(benchmark::State& State) {
  auto P = MakePicture(SrcW, SrcH);
  TBitmap* B = P.get();
  const bool Blur = State.range(0) == 0;
  double T = 0;
  for (auto _ : State)
    T = Seconds(
        [&] {
          if (Blur)
            TKxPaintFX::GaussianBlur(B, 0);
          else
            TKxPaintFX::Emboss(B);
        },
        2);
  State.SetLabel(Blur ? "GaussianBlur(0)" : "Emboss");
  State.counters["ours_mpx_s"] = double(SrcW) * SrcH / 1e6 / T;
}
BENCHMARK(GaussianBlurAndEmboss)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
