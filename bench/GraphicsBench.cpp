// Drawing speed on a 1000x1000 bitmap: fills, lines, text and stretching,
// each case beside plain Cairo drawing the same on an image surface in the
// same run (the canvas_us, cairo_us and ratio columns).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>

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

// The peer: plain Cairo on an image surface of the same size, without
// antialiasing, as the canvas draws.
struct TCairo {
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 1000);
  cairo_t* Cr = cairo_create(S);
  TCairo() {
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_paint(Cr);
  }
  ~TCairo() {
    cairo_destroy(Cr);
    cairo_surface_destroy(S);
  }
  void Color(TColor C) {
    const uint32_t V = uint32_t(ColorToRGB(C));
    cairo_set_source_rgb(Cr, (V & 0xFF) / 255.0, ((V >> 8) & 0xFF) / 255.0, ((V >> 16) & 0xFF) / 255.0);
  }
};

// A case drawn with the canvas and with plain Cairo in turns, in processor
// time, each for about a twentieth of a second a turn; the best turn of
// each counts. Prints both costs per call and their ratio.
void Beside(benchmark::State& State, const std::function<void()>& Canvas, const std::function<void()>& Cairo) {
  auto Reps = [](const std::function<void()>& F) {
    const double One = Seconds(F, 1);
    return std::clamp(int(0.05 / std::max(One, 1e-7)), 1, 100000);
  };
  const int RK = Reps(Canvas), RC = Reps(Cairo);
  double K = 1e30, C = 1e30;
  for (auto _ : State)
    for (int Turn = 0; Turn < 3; ++Turn) {
      K = std::min(K, Seconds(Canvas, RK));
      C = std::min(C, Seconds(Cairo, RC));
    }
  State.counters["canvas_us"] = K * 1e6;
  State.counters["cairo_us"] = C * 1e6;
  State.counters["ratio"] = K / C;
}

void FillRect(benchmark::State& State) {
  TSurface S;
  TCairo P;
  S.C->Brush()->SetColor(clTeal);
  Beside(
      State, [&] { S.C->FillRect(TRect(0, 0, 1000, 1000)); },
      [&] {
        P.Color(clTeal);
        cairo_rectangle(P.Cr, 0, 0, 1000, 1000);
        cairo_fill(P.Cr);
      });
}
BENCHMARK(FillRect)->Iterations(1);

// An 8 x 8 diagonal cross hatch as a repeating Cairo pattern.
cairo_pattern_t* DiagCross(TColor Line, TColor Back) {
  cairo_surface_t* T = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  cairo_surface_flush(T);
  auto* Px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(T));
  const int Stride = cairo_image_surface_get_stride(T) / 4;
  auto Pix = [](TColor C) {
    const uint32_t V = uint32_t(ColorToRGB(C));
    return 0xFF000000u | ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF);
  };
  for (int Y = 0; Y < 8; ++Y)
    for (int X = 0; X < 8; ++X) Px[Y * Stride + X] = X == Y || X + Y == 7 ? Pix(Line) : Pix(Back);
  cairo_surface_mark_dirty(T);
  cairo_pattern_t* Pat = cairo_pattern_create_for_surface(T);
  cairo_surface_destroy(T);
  cairo_pattern_set_extend(Pat, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(Pat, CAIRO_FILTER_NEAREST);
  return Pat;
}

void HatchedEllipse(benchmark::State& State) {
  TSurface S;
  TCairo P;
  S.C->Brush()->SetStyle(bsDiagCross);
  S.C->Brush()->SetColor(clNavy);
  cairo_pattern_t* Hatch = DiagCross(clNavy, clWhite);
  Beside(
      State, [&] { S.C->Ellipse(0, 0, 1000, 1000); },
      [&] {
        cairo_new_path(P.Cr);
        cairo_arc(P.Cr, 500, 500, 499.5, 0, 2 * M_PI);
        cairo_set_source(P.Cr, Hatch);
        cairo_fill_preserve(P.Cr);
        P.Color(clBlack);
        cairo_set_line_width(P.Cr, 1);
        cairo_stroke(P.Cr);
      });
  cairo_pattern_destroy(Hatch);
}
BENCHMARK(HatchedEllipse)->Iterations(1);

// 100 lines across the surface, each drawn on its own.
void LinesBeside(benchmark::State& State, Integer Width, bool Xor) {
  TSurface S;
  TCairo P;
  S.C->Pen()->SetWidth(Width);
  if (Xor) {
    S.C->Pen()->SetMode(pmXor);
    S.C->Pen()->SetColor(clWhite);
  }
  cairo_set_line_width(P.Cr, double(Width));
  cairo_set_line_cap(P.Cr, CAIRO_LINE_CAP_ROUND);
  // Xor with white turns every channel over: Cairo's difference with white.
  if (Xor) cairo_set_operator(P.Cr, CAIRO_OPERATOR_DIFFERENCE);
  P.Color(Xor ? clWhite : clBlack);
  auto From = [Xor](int I) { return Xor ? TPoint(I * 10, 0) : TPoint(0, I * 10); };
  auto To = [Xor](int I) { return Xor ? TPoint(999 - I * 10, 999) : TPoint(999, 999 - I * 10); };
  Beside(
      State,
      [&] {
        for (int I = 0; I < 100; ++I) {
          S.C->MoveTo(From(I).X, From(I).Y);
          S.C->LineTo(To(I).X, To(I).Y);
        }
      },
      [&] {
        for (int I = 0; I < 100; ++I) {
          cairo_move_to(P.Cr, From(I).X + 0.5, From(I).Y + 0.5);
          cairo_line_to(P.Cr, To(I).X + 0.5, To(I).Y + 0.5);
          cairo_stroke(P.Cr);
        }
      });
}

void Lines(benchmark::State& State) { LinesBeside(State, Integer(State.range(0)), false); }
BENCHMARK(Lines)->Arg(1)->Arg(3)->Arg(8)->Iterations(1);

void XorLines(benchmark::State& State) { LinesBeside(State, 1, true); }
BENCHMARK(XorLines)->Iterations(1);

void CairoFont(TCairo& P) {
  cairo_select_font_face(P.Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(P.Cr, 11);
  P.Color(clBlack);
}

void Text(benchmark::State& State) {
  TSurface S;
  TCairo P;
  CairoFont(P);
  const char* Line = "The quick brown fox jumps over the lazy dog 0123456789";
  S.C->Brush()->SetStyle(bsClear);
  Beside(
      State, [&] {
        for (int I = 0; I < 50; ++I) S.C->TextOut(10, I * 20, Line);
      },
      [&] {
        for (int I = 0; I < 50; ++I) {
          cairo_move_to(P.Cr, 10, I * 20 + 11);
          cairo_show_text(P.Cr, Line);
        }
      });
}
BENCHMARK(Text)->Iterations(1);

void DrawTextWrapped(benchmark::State& State) {
  TSurface S;
  TCairo P;
  CairoFont(P);
  String Para;
  for (int I = 0; I < 40; ++I) Para += "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
  Beside(
      State,
      [&] {
        TRect R(0, 0, 1000, 1000);
        String T = Para;
        S.C->TextRect(R, T, {tfWordBreak});
      },
      [&] {
        // Words measured one by one and put on lines 1000 pixels wide.
        const double Space = [&] {
          cairo_text_extents_t E;
          cairo_text_extents(P.Cr, " ", &E);
          return E.x_advance;
        }();
        std::string Line;
        double Width = 0, Y = 11;
        size_t At = 0;
        while (At < Para.size()) {
          size_t End = Para.find(' ', At);
          if (End == String::npos) End = Para.size();
          const std::string Word = Para.substr(At, End - At);
          At = End + 1;
          if (Word.empty()) continue;
          cairo_text_extents_t E;
          cairo_text_extents(P.Cr, Word.c_str(), &E);
          if (!Line.empty() && Width + Space + E.x_advance > 1000) {
            cairo_move_to(P.Cr, 0, Y);
            cairo_show_text(P.Cr, Line.c_str());
            Y += 13;
            Line.clear();
            Width = 0;
          }
          if (!Line.empty()) {
            Line += ' ';
            Width += Space;
          }
          Line += Word;
          Width += E.x_advance;
        }
        cairo_move_to(P.Cr, 0, Y);
        cairo_show_text(P.Cr, Line.c_str());
      });
}
BENCHMARK(DrawTextWrapped)->Iterations(1);

void StretchDraw(benchmark::State& State) {
  TSurface S;
  TCairo P;
  TBitmap Src(317, 211);
  Src.Canvas()->Brush()->SetColor(clYellow);
  Src.Canvas()->Ellipse(0, 0, 317, 211);
  cairo_surface_t* SrcSurface = Src.CairoSurface();
  Beside(
      State, [&] { S.C->StretchDraw(TRect(0, 0, 1000, 1000), &Src); },
      [&] {
        cairo_save(P.Cr);
        cairo_scale(P.Cr, 1000.0 / 317, 1000.0 / 211);
        cairo_set_source_surface(P.Cr, SrcSurface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(P.Cr), CAIRO_FILTER_NEAREST);
        cairo_paint(P.Cr);
        cairo_restore(P.Cr);
      });
}
BENCHMARK(StretchDraw)->Iterations(1);

void ClippedFill(benchmark::State& State) {
  TSurface S;
  TCairo P;
  cairo_rectangle(P.Cr, 0, 0, 1000, 1000);
  for (int I = 0; I < 50; ++I) {
    S.C->ExcludeClipRect(TRect(I * 20, I * 20, I * 20 + 10, I * 20 + 10));
    cairo_rectangle(P.Cr, I * 20, I * 20, 10, 10);
  }
  cairo_set_fill_rule(P.Cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(P.Cr);
  Beside(
      State, [&] { S.C->FillRect(TRect(0, 0, 1000, 1000)); },
      [&] {
        P.Color(clWhite);
        cairo_rectangle(P.Cr, 0, 0, 1000, 1000);
        cairo_fill(P.Cr);
      });
}
BENCHMARK(ClippedFill)->Iterations(1);

// Shapes drawn with a pen a million pixels wide on a 100 x 100 bitmap,
// beside the same shapes with a 3-pixel pen: the wide pen costs what the
// canvas holds, not what the pen spans (ratio); and beside Cairo stroking
// them as wide (ratio_cairo).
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
  // Cairo stroking the same shapes with the wide pen on a surface as small.
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  cairo_t* Cr = cairo_create(Surface);
  cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(Cr, 1000000);
  cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
  auto CairoShapes = [Cr] {
    return Seconds([Cr] {
      cairo_move_to(Cr, 10.5, 10.5);
      cairo_line_to(Cr, 90.5, 80.5);
      cairo_stroke(Cr);
      cairo_rectangle(Cr, 20.5, 20.5, 59, 59);
      cairo_stroke(Cr);
      cairo_save(Cr);
      cairo_translate(Cr, 50, 50);
      cairo_arc(Cr, 0, 0, 29.5, 0, 2 * M_PI);
      cairo_restore(Cr);
      cairo_stroke(Cr);
    }, 5);
  };
  double Thin = 0, Wide = 0, Peer = 0;
  for (auto _ : State) {
    Thin = Shapes(3);
    Wide = Shapes(1000000);
    Peer = CairoShapes();
  }
  cairo_destroy(Cr);
  cairo_surface_destroy(Surface);
  State.counters["pen3_ms"] = Thin * 1000;
  State.counters["pen1e6_ms"] = Wide * 1000;
  State.counters["ratio"] = Thin > 0 ? Wide / Thin : 0;
  State.counters["cairo1e6_ms"] = Peer * 1000;
  State.counters["ratio_cairo"] = Peer > 0 ? Wide / Peer : 0;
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
