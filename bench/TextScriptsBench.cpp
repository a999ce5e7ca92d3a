// Text frames through the canvas against plain Cairo, in the same run: a
// full-screen grid of cells (1920x1080, 53 rows by 12 columns) of Latin
// text, and the same grid of mixed Chinese, Japanese, Korean, Arabic,
// Hebrew, Devanagari and Latin cells, which the canvas draws with fallback
// fonts, shaping and right-to-left order (Cairo's own text calls draw them
// in one font, as boxes: a floor, not a peer in kind). Then one unbroken
// Devanagari word of 2,000 and of 20,000 characters measured and broken
// into lines, and a run of as many ideographs broken into lines ten wide:
// the cost must grow with the length, no faster.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CpuClock.h"
#include "Graphics.h"

using namespace vcl;

namespace {

constexpr Integer ScreenW = 1920, ScreenH = 1080, Cols = 12, RowH = 19, Rows = ScreenH / RowH;
constexpr Integer CellW = ScreenW / Cols;

std::vector<String> CellTexts(bool Mixed) {
  const char* Samples[] = {"日本語の予定", "العربية والنص", "Latin text", "한국어 일정", "עברית וטקסט", "हिन्दी पाठ",
                           "中文会议", "Meeting 😀"};
  std::vector<String> T;
  for (Integer R = 0; R < Rows; ++R)
    for (Integer C = 0; C < Cols; ++C) {
      const Integer N = R * Cols + C;
      T.push_back(Mixed ? String(Samples[N % 8]) + " " + std::to_string(N)
                        : "Row " + std::to_string(R) + " value " + std::to_string(N * 37 % 1000));
    }
  return T;
}

// A frame through the canvas: cell backgrounds, lines and clipped texts.
struct TCanvasGrid {
  explicit TCanvasGrid(bool Mixed) : Texts(CellTexts(Mixed)) {}
  void Frame() {
    TCanvas* C = Target.Canvas();
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, ScreenW, ScreenH));
    C->Font()->SetName("Tahoma");
    C->Font()->SetSize(8);
    C->Pen()->SetColor(clSilver);
    for (Integer R = 0; R < Rows; ++R)
      for (Integer Col = 0; Col < Cols; ++Col) {
        const Integer X = Col * CellW, Y = R * RowH;
        C->Brush()->SetColor(R % 2 ? clWhite : TColor(0xF4F4F4));
        C->TextRect(TRect(X, Y, X + CellW - 1, Y + RowH - 1), X + 2, Y + 2, Texts[size_t(R * Cols + Col)]);
        C->MoveTo(X + CellW - 1, Y);
        C->LineTo(X + CellW - 1, Y + RowH);
      }
  }
  std::vector<String> Texts;
  TBitmap Target{ScreenW, ScreenH};
};

// The same frame with Cairo alone.
struct TCairoGrid {
  explicit TCairoGrid(bool Mixed) : Texts(CellTexts(Mixed)) {
    S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ScreenW, ScreenH);
    Cr = cairo_create(S);
    cairo_select_font_face(Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, 11);
  }
  ~TCairoGrid() {
    cairo_destroy(Cr);
    cairo_surface_destroy(S);
  }
  void Frame() {
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_paint(Cr);
    for (Integer R = 0; R < Rows; ++R)
      for (Integer C = 0; C < Cols; ++C) {
        const double X = C * CellW, Y = R * RowH, G = R % 2 ? 1.0 : 0.957;
        cairo_save(Cr);
        cairo_rectangle(Cr, X, Y, CellW - 1, RowH - 1);
        cairo_clip(Cr);
        cairo_set_source_rgb(Cr, G, G, G);
        cairo_paint(Cr);
        cairo_set_source_rgb(Cr, 0, 0, 0);
        cairo_move_to(Cr, X + 2, Y + 2 + 11);
        cairo_show_text(Cr, Texts[size_t(R * Cols + C)].c_str());
        cairo_restore(Cr);
        cairo_set_source_rgb(Cr, 0.75, 0.75, 0.75);
        cairo_rectangle(Cr, X + CellW - 1, Y, 1, RowH);
        cairo_fill(Cr);
      }
    cairo_surface_flush(S);
  }
  std::vector<String> Texts;
  cairo_surface_t* S;
  cairo_t* Cr;
};

void BM_CanvasGrid(benchmark::State& St) {
  TCanvasGrid G(St.range(0) != 0);
  for (auto _ : St) G.Frame();
}
BENCHMARK(BM_CanvasGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CairoGrid(benchmark::State& St) {
  TCairoGrid G(St.range(0) != 0);
  for (auto _ : St) G.Frame();
}
BENCHMARK(BM_CairoGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A word of N clusters of ka with the vowel sign i, measured and broken into
// lines of 300 pixels.
double LongWordSeconds(Integer N) {
  String Word;
  for (Integer I = 0; I < N / 2; ++I) Word += "\xE0\xA4\x95\xE0\xA4\xBF";
  TBitmap B(10, 10);
  TCanvas* C = B.Canvas();
  return Seconds(
      [&] {
        // A fresh string each time: nothing is found in the caches.
        const String S = Word + std::to_string(CpuSeconds());
        benchmark::DoNotOptimize(C->TextWidth(S));
        String T = S;
        TRect R(0, 0, 300, 0);
        C->DC()->DrawText(T, R, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        benchmark::DoNotOptimize(R);
      },
      3);
}

// A run of N ideographs broken into lines ten ideographs wide, with and
// without edit-control breaking.
double IdeographRunSeconds(Integer N, Cardinal Extra) {
  String Run;
  for (Integer I = 0; I < N; ++I) Run += "\xE5\xAD\x97";
  TBitmap B(10, 10);
  TCanvas* C = B.Canvas();
  const Integer Width = 10 * C->TextWidth("\xE5\xAD\x97");
  return Seconds(
      [&] {
        String T = Run;
        TRect R(0, 0, Width, 0);
        C->DC()->DrawText(T, R, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | Extra);
        benchmark::DoNotOptimize(R);
      },
      3);
}

struct TScriptsReport {
  TScriptsReport() {
    const int Reps = 10;
    double Canvas[2], Floor[2];
    for (int Mixed = 0; Mixed < 2; ++Mixed) {
      TCanvasGrid G(Mixed);
      TCairoGrid F(Mixed);
      Canvas[Mixed] = Seconds([&] { G.Frame(); }, Reps);
      Floor[Mixed] = Seconds([&] { F.Frame(); }, Reps);
    }
    std::printf("grid frame %dx%d, %d cells: Latin canvas %.2f ms, Cairo %.2f ms, ratio %.2f\n", ScreenW, ScreenH,
                Rows * Cols, Canvas[0] * 1e3, Floor[0] * 1e3, Canvas[0] / Floor[0]);
    std::printf("mixed scripts: canvas %.2f ms (ratio to Latin canvas %.2f), Cairo in one font %.2f ms, "
                "ratio %.2f\n",
                Canvas[1] * 1e3, Canvas[1] / Canvas[0], Floor[1] * 1e3, Canvas[1] / Floor[1]);
    const double Short = LongWordSeconds(2000), Long = LongWordSeconds(20000);
    std::printf("one Devanagari word measured and broken: 2,000 characters %.2f ms, 20,000 %.2f ms; "
                "ratio %.2f (goal: about 10, linear)\n",
                Short * 1e3, Long * 1e3, Long / Short);
    for (Cardinal Extra : {Cardinal(0), Cardinal(DT_EDITCONTROL)}) {
      const double Few = IdeographRunSeconds(2000, Extra), Many = IdeographRunSeconds(20000, Extra);
      std::printf("a run of ideographs broken into lines%s: 2,000 %.2f ms, 20,000 %.2f ms; ratio %.2f "
                  "(goal: about 10, linear)\n",
                  Extra ? " (edit control)" : "", Few * 1e3, Many * 1e3, Many / Few);
    }
  }
} ScriptsReport;

}  // namespace
