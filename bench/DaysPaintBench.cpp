// Painting a full-screen day view (1920x1080, 7 day columns of 48 half-hour
// rows, 500 appointments with bar, time stamp and text) against a plain
// Cairo program that draws the same rectangles and texts with the same font
// onto an image surface in the same run: the floor. Prints both costs per
// frame, in processor time, and their ratio.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CpuClock.h"
#include "TimeframeAppts.h"
#include "KxTFDays.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// Week lays out Days columns and Scene walks the same number, so both sides of the comparison draw
// the same grid.
constexpr Integer ScreenW = 1920, ScreenH = 1080, Days = 7, Appts = 500;
constexpr TDateTime Day0 = 45012;  // a Monday

// A week of the shared appointments in a full-screen day view.
struct Week {
  // The appointments go into Manager before the view is attached to it, and everything here runs
  // before any timing starts.
  Week() : Manager(nullptr) {
    bench::FeedAppts(Manager, Day0, Days, Appts);
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, ScreenW, ScreenH);
    View = new TKxTFDays(Form);
    View->SetParent(Form);
    View->SetBorderStyle(bsNone);
    View->SetBounds(0, 0, ScreenW, ScreenH);
    View->SetDitheredBackground(false);
    View->SetRowHdrType(rhGrid);
    // Integer division keeps all 48 rows inside the window: a 30-pixel header would give 1050 / 48
    // = 21, so the rows take 1008 pixels and 42 stay spare.
    View->SetRowHeight((ScreenH - View->GetColHdrHeight()) / 48);
    View->SetScheduleManager(&Manager);
    View->GetTemplate()->SetLinearName("Room");
    View->GetTemplate()->SetLinearDayCount(Days);
    View->GetTemplate()->SetLinearStartDate(Day0);
    View->GetTemplate()->SetActiveTemplate(agtLinear);
    Form->HandleNeeded();
    View->HandleNeeded();
    Integer Shown = 0;
    for (Integer C = 0; C < View->GetCols()->Count(); ++C)
      Shown += View->GetCols()->Items(C)->Schedule()->ApptCount();
    // An appointment listed under two days would count twice and one outside the week not at all,
    // so Shown must match exactly. Aborting keeps a view that shows less from yielding a
    // flattering time.
    if (View->GetCols()->Count() != Days || View->VisibleRows() < 48 || Shown != Appts) {
      std::fprintf(stderr, "day view not laid out as meant: %d columns, %d rows, %d appointments\n",
                   View->GetCols()->Count(), View->VisibleRows(), Shown);
      std::abort();
    }
  }
  // Form owns View, so both go here, while the Manager the view points to is still alive as a
  // member.
  ~Week() { delete Form; }
  void Paint() { View->PaintTo(Target.Canvas(), 0, 0); }

  TKxTFScheduleManager Manager;
  TForm* Form;
  TKxTFDays* View;
  TBitmap Target{ScreenW, ScreenH};
};

// What the floor draws: the same geometry and texts, taken from the view
// once before timing.
struct Scene {
  struct Box {
    TRect R;
    std::string Text;
  };
  std::vector<Box> Headers, RowHeaders, Cells, ApptBoxes;
  // Index -1 asks CellRect for the header column or row. Rectangles and strings are copied, so the
  // floor pays nothing for layout or time formatting.
  explicit Scene(Week& W) {
    TKxTFDays* V = W.View;
    for (Integer C = 0; C < Days; ++C) Headers.push_back({V->CellRect(C, -1), V->GetCols()->Items(C)->GetTitle()});
    for (Integer R = 0; R < 48; ++R) {
      RowHeaders.push_back({V->CellRect(-1, R), FormatDateTime("hh:nn", V->RowToTime(R))});
      for (Integer C = 0; C < Days; ++C) Cells.push_back({V->CellRect(C, R), ""});
    }
    for (Integer C = 0; C < Days; ++C) {
      TKxTFSched* S = V->GetCols()->Items(C)->Schedule();
      for (Integer I = 0; I < S->ApptCount(); ++I) {
        TRect R;
        // Appointments without a rectangle are left out, so ApptBoxes can hold fewer than Appts;
        // the report prints its real size.
        if (V->TryGetApptRect(C, S->GetAppt(I), R)) ApptBoxes.push_back({R, S->GetAppt(I)->GetDescription()});
      }
    }
  }
};

// Keeps only a reference to the Scene, which must therefore outlive it; the callers declare the
// Scene first.
struct CairoFloor {
  explicit CairoFloor(const Scene& Sc) : S(Sc) {
    Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ScreenW, ScreenH);
    Cr = cairo_create(Surface);
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
    cairo_select_font_face(Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, 11);
  }
  ~CairoFloor() {
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
  void Fill(const TRect& R, double Red, double Green, double Blue) {
    cairo_set_source_rgb(Cr, Red, Green, Blue);
    // Right and Bottom are exclusive, so the plain differences are the width and height.
    cairo_rectangle(Cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    cairo_fill(Cr);
  }
  void Text(const TRect& R, const std::string& T) {
    // A Cairo clip can only shrink, so without this save and the restore below each text would be
    // cut by all the earlier ones.
    cairo_save(Cr);
    cairo_rectangle(Cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    cairo_clip(Cr);
    cairo_set_source_rgb(Cr, 0, 0, 0);
    // Cairo places text by its baseline, hence an offset down from the top edge.
    cairo_move_to(Cr, R.Left + 2, R.Top + 12);
    cairo_show_text(Cr, T.c_str());
    cairo_restore(Cr);
  }
  // Draws back to front: later fills cover earlier ones, so appointments must come after the
  // cells.
  void Frame() {
    Fill(TRect(0, 0, ScreenW, ScreenH), 1, 1, 1);
    for (auto& H : S.Headers) {
      Fill(H.R, 0.94, 0.94, 0.94);
      Text(H.R, H.Text);
    }
    for (auto& H : S.RowHeaders) {
      Fill(H.R, 0.94, 0.94, 0.94);
      Text(H.R, H.Text);
    }
    for (auto& C : S.Cells) {
      Fill(C.R, 1, 1, 0.8);
      // Grid lines are one-pixel fills along the bottom and right edges, inside the cell.
      Fill(TRect(C.R.Left, C.R.Bottom - 1, C.R.Right, C.R.Bottom), 0.5, 0.5, 0.5);
      Fill(TRect(C.R.Right - 1, C.R.Top, C.R.Right, C.R.Bottom), 0.5, 0.5, 0.5);
    }
    for (auto& A : S.ApptBoxes) {
      // A white box one pixel smaller on each side leaves the black as a frame. For a box starting
      // at x = 100, the bar covers 101 to 106, the text area starts at 108 and the text itself at
      // 110.
      Fill(A.R, 0, 0, 0);
      TRect In = A.R;
      InflateRect(In, -1, -1);
      Fill(In, 1, 1, 1);
      Fill(TRect(In.Left, In.Top, In.Left + 6, In.Bottom), 0, 0, 1);
      In.Left += 7;
      Text(In, A.Text);
    }
    // Finishes any pending drawing, so its cost falls inside the timed frame.
    cairo_surface_flush(Surface);
  }
  const Scene& S;
  cairo_surface_t* Surface;
  cairo_t* Cr;
};

void BM_DayViewPaint(benchmark::State& St) {
  // Built outside the loop, so layout and feeding stay out of the measured time.
  Week W;
  for (auto _ : St) W.Paint();
}
BENCHMARK(BM_DayViewPaint)->Unit(benchmark::kMillisecond);

void BM_CairoFloor(benchmark::State& St) {
  Week W;
  Scene Sc(W);
  CairoFloor F(Sc);
  for (auto _ : St) F.Frame();
}
BENCHMARK(BM_CairoFloor)->Unit(benchmark::kMillisecond);

// Both costs and their ratio, measured once in the same run.
struct RatioReport {
  // Report is a namespace-scope object, so this runs during static initialization, before the
  // registered benchmarks and whatever filter they are given.
  RatioReport() {
    Week W;
    Scene Sc(W);
    CairoFloor F(Sc);
    const int Reps = 10;
    const double View = Seconds([&] { W.Paint(); }, Reps);
    const double Floor = Seconds([&] { F.Frame(); }, Reps);
    std::printf("day view 1920x1080, %d columns x 48 rows, %zu appointments drawn: "
                "%.2f ms per frame; Cairo floor %.2f ms; ratio %.2fx (goal: within 2x)\n",
                Days, Sc.ApptBoxes.size(), View * 1e3, Floor * 1e3, View / Floor);
    // KX_DAYSBENCH_PNG=<file> keeps the view's frame, to look at.
    if (const char* Png = std::getenv("KX_DAYSBENCH_PNG")) W.Target.SaveToFile(Png);
  }
} Report;

}  // namespace
