// The family's gradients: a 1920x1080 fill in each direction and 1,000
// gradient text calls, each beside Cairo's linear gradient doing the same
// on an image surface in the same run (for the text, the gradient painted
// through the text as a mask). Prints both costs, in processor time, and
// their ratio. Then each direction's fill of a rectangle a thousand million
// pixels wide and high into a 16x16 bitmap, beside Cairo filling those
// 16x16 pixels: only the visible part is worked on, so each fill costs
// fractions of a millisecond, not time for the whole area.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <functional>

#include "CpuClock.h"
#include "Graphics.h"
#include "KxcCommClasses.h"

using namespace kx;

namespace {

constexpr Integer W = 1920, H = 1080;

struct TCairoPeer {
  cairo_surface_t* S;
  cairo_t* Cr;
  TCairoPeer(Integer AW, Integer AH) : S(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AW, AH)), Cr(cairo_create(S)) {
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
  }
  ~TCairoPeer() {
    cairo_destroy(Cr);
    cairo_surface_destroy(S);
  }
};

cairo_pattern_t* Linear(double X0, double Y0, double X1, double Y1) {
  cairo_pattern_t* P = cairo_pattern_create_linear(X0, Y0, X1, Y1);
  cairo_pattern_add_color_stop_rgb(P, 0, 0.5, 0.5, 0.5);
  cairo_pattern_add_color_stop_rgb(P, 1, 0, 0, 0.5);
  return P;
}

void Beside(benchmark::State& State, const std::function<void()>& Ours, const std::function<void()>& Cairo) {
  auto Reps = [](const std::function<void()>& F) {
    const double One = Seconds(F, 1);
    return std::clamp(int(0.1 / std::max(One, 1e-7)), 1, 10000);
  };
  const int RO = Reps(Ours), RC = Reps(Cairo);
  double O = 1e30, C = 1e30;
  for (auto _ : State)
    for (int Turn = 0; Turn < 3; ++Turn) {
      O = std::min(O, Seconds(Ours, RO));
      C = std::min(C, Seconds(Cairo, RC));
    }
  State.counters["corvid_ms"] = O * 1e3;
  State.counters["cairo_ms"] = C * 1e3;
  State.counters["ratio"] = O / C;
}

void Fill(benchmark::State& State) {
  const auto Dir = TcrvGradientDir(State.range(0));
  TBitmap B(W, H);
  HDC DC = B.Canvas()->GetHandle();
  TKxcGradient G;
  G.SetActive(true);
  G.SetFromColor(clGray);
  G.SetToColor(clNavy);
  G.SetOrientation(Dir);
  TCairoPeer P(W, H);
  // The peer runs along the same axis; the rectangle and bias fills have no
  // Cairo twin and are set against a linear fill of the same area.
  const bool Columns = Dir == fgdVertical || Dir == fgdVertConvergent;
  cairo_pattern_t* Pat = Columns ? Linear(0, 0, W, 0) : Linear(0, 0, 0, H);
  Beside(
      State, [&] { G.Draw(DC, TRect(0, 0, W, H), psSolid, 1); },
      [&] {
        cairo_set_source(P.Cr, Pat);
        cairo_rectangle(P.Cr, 0, 0, W, H);
        cairo_fill(P.Cr);
      });
  cairo_pattern_destroy(Pat);
  State.SetLabel(GetEnumName(TypeInfo<TcrvGradientDir>(), Dir));
}
BENCHMARK(Fill)->DenseRange(fgdHorizontal, fgdVertConvergent)->Iterations(1);

void HugeFill(benchmark::State& State) {
  const auto Dir = TcrvGradientDir(State.range(0));
  constexpr Integer Side = 16, Huge = 1000000000;
  TBitmap B(Side, Side);
  HDC DC = B.Canvas()->GetHandle();
  TKxcGradient G;
  G.SetActive(true);
  G.SetFromColor(clGray);
  G.SetToColor(clNavy);
  G.SetOrientation(Dir);
  TCairoPeer P(Side, Side);
  cairo_pattern_t* Pat = Linear(0, 0, 0, Side);
  Beside(
      State, [&] { G.Draw(DC, TRect(0, 0, Huge, Huge), psSolid, 1); },
      [&] {
        cairo_set_source(P.Cr, Pat);
        cairo_rectangle(P.Cr, 0, 0, Side, Side);
        cairo_fill(P.Cr);
      });
  cairo_pattern_destroy(Pat);
  State.SetLabel(GetEnumName(TypeInfo<TcrvGradientDir>(), Dir));
}
BENCHMARK(HugeFill)->DenseRange(fgdHorizontal, fgdVertConvergent)->Iterations(1);

void Text(benchmark::State& State) {
  const char* Line = "Gradient caption 0123";
  const TRect R(10, 10, 250, 30);
  TBitmap B(300, 60);
  TCanvas* C = B.Canvas();
  C->Font()->SetName("Liberation Sans");
  C->Font()->SetHeight(-16);
  C->Brush()->SetStyle(bsClear);
  HDC DC = C->GetHandle();
  // As the family's styled text calls it: transparent, the font selected.
  TDeviceContext::FromHandle(DC)->SetBkMode(TRANSPARENT);
  TKxcGradient G;
  G.SetActive(true);
  G.SetFromColor(clRed);
  G.SetToColor(clBlue);
  TCairoPeer P(300, 60);
  cairo_select_font_face(P.Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(P.Cr, 16);
  cairo_pattern_t* Pat = Linear(0, R.Top, 0, R.Bottom);
  Beside(
      State,
      [&] {
        for (int I = 0; I < 1000; ++I) G.TextOut(DC, Line, R, 12, 10);
      },
      [&] {
        for (int I = 0; I < 1000; ++I) {
          cairo_save(P.Cr);
          cairo_rectangle(P.Cr, R.Left, R.Top, R.Width(), R.Height());
          cairo_clip(P.Cr);
          cairo_set_source(P.Cr, Pat);
          cairo_move_to(P.Cr, 12, 10 + 15);
          cairo_show_text(P.Cr, Line);
          cairo_restore(P.Cr);
        }
      });
  cairo_pattern_destroy(Pat);
}
BENCHMARK(Text)->Iterations(1);

}  // namespace
