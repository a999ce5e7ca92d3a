// Printing a month of a busy day view (30 day columns of 48 half-hour rows,
// 600 appointments; two columns and 24 rows a page, 30 pages on A4 at 150
// pixels per inch) to the PDF file printer and to EMF files, against a plain
// Cairo program that draws the same boxes and texts on a Cairo PDF surface
// in the same run: the floor. Prints pages per second, in processor time,
// and the ratio of the PDF print to the floor.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CpuClock.h"
#include "TimeframeAppts.h"
#include "KxTFDays.h"
#include "vcl/Forms.h"
#include "vcl/Printers.h"

using namespace kx;

namespace {

constexpr Integer Days = 30, Appts = 600;
constexpr TDateTime Day0 = 45012;  // a Monday

std::string TempDir() {
  static std::string Dir = [] {
    char Name[] = "/tmp/kx-printbench-XXXXXX";
    return std::string(mkdtemp(Name));
  }();
  return Dir;
}

struct Month {
  Month() : Manager(nullptr) {
    auto* P = new vcl::TPrinter();
    TDeviceMode Mode;
    Mode.PaperName = "A4";
    Mode.Resolution = 150;
    P->SetPrinter("PDF file", "", TempDir() + "/month.pdf", Mode);
    delete vcl::SetPrinter(P);
    bench::FeedAppts(Manager, Day0, Days, Appts);
    Printer.SetScheduleManager(&Manager);
    Printer.SetMeasure(pmPixels);
    Printer.SetGranularity(30);
    Printer.SetRowHdrWidth(120);
    Printer.SetColHdrHeight(60);
    Printer.SetShowText(true);
    Printer.GetPageLayout()->SetColsPerPage(2);
    Printer.GetPageLayout()->SetRowsPerPage(24);
    Printer.GetPageLayout()->SetAlwaysShowColHdr(true);
    Printer.GetPageLayout()->SetAlwaysShowRowHdr(true);
    for (Integer D = 0; D < Days; ++D) Printer.GetCols()->Add()->SetSchedule("Room", Day0 + D);
    Printer.Prepare();
    if (Printer.GetPageCount() != 30) {
      std::fprintf(stderr, "month not paginated as meant: %d pages\n", Printer.GetPageCount());
      std::abort();
    }
  }
  void ToPdf() {
    Printer.Prepare();
    Printer.Print();
  }
  void ToEmf() {
    Printer.Prepare();
    Printer.SaveDocToFiles(TempDir() + "/month");
  }

  TKxTFScheduleManager Manager;
  TKxTFDaysPrinter Printer{nullptr};
};

// What the floor draws per page, taken from the printer once before timing:
// the same headers, cells, appointment boxes and texts as the printer's
// pages show.
struct Scene {
  struct Box {
    TRect R;
    std::string Text;
    bool Tinted = false;  // a prime time cell; an appointment cut by the data area
  };
  struct Page {
    std::vector<Box> Headers, Cells, ApptBoxes;
    TRect Data;  // where appointments may show
  };
  std::vector<Page> Pages;
  TPoint Origin;
  double Width, Height;
  explicit Scene(Month& M) {
    TKxTFDaysPrinter& P = M.Printer;
    Origin = TPoint(P.GetBodyLeft(), P.GetBodyTop());
    const Integer Res = vcl::Printer()->GetResolution();
    Width = vcl::Printer()->PageWidth() * 72.0 / Res;
    Height = vcl::Printer()->PageHeight() * 72.0 / Res;
    P.CalcPageInfo();
    const Integer PrimeFrom = P.TimeToRow(P.GetPrimeTime()->GetStartTime());
    const Integer PrimeTo = P.TimeToRow(P.AdjustEndTime(P.GetPrimeTime()->GetEndTime()));
    for (Integer N = 1; N <= P.PageInfoCount(); ++N) {
      const TKxTFDaysPageInfo& I = P.GetPageInfo(N);
      Page Pg;
      const TRect First = P.CellRect(I.StartCol, I.StartRow, I), Last = P.CellRect(I.EndCol, I.EndRow, I);
      Pg.Data = TRect(First.Left, First.Top, Last.Right, Last.Bottom);
      for (Integer C = I.StartCol; C <= I.EndCol; ++C)
        Pg.Headers.push_back({P.CellRect(C, -1, I), P.GetCols()->Items(C)->GetTitle()});
      for (Integer R = I.StartRow; R <= I.EndRow; ++R) {
        Pg.Headers.push_back({P.CellRect(-1, R, I), FormatDateTime("t", P.RowToTime(R))});
        for (Integer C = I.StartCol; C <= I.EndCol; ++C)
          Pg.Cells.push_back({P.CellRect(C, R, I), "", R >= PrimeFrom && R <= PrimeTo});
      }
      for (Integer C = I.StartCol; C <= I.EndCol; ++C) {
        TKxTFSched* S = P.GetCols()->Items(C)->Schedule();
        for (Integer A = 0; A < S->ApptCount(); ++A) {
          Integer SR, ER;
          P.CalcStartEndRows(S->GetAppt(A), S->SchedDate(), SR, ER);
          if (SR > I.EndRow || ER < I.StartRow) continue;
          const TRect R = P.GetApptRect(C, S->GetAppt(A), I);
          Pg.ApptBoxes.push_back({R, S->GetAppt(A)->GetDescription(), R.Top < Pg.Data.Top || R.Bottom > Pg.Data.Bottom});
        }
      }
      Pages.push_back(std::move(Pg));
    }
  }
};

// A plain Cairo program drawing those pages: filled and stroked rectangles,
// raised header frames, centred titles and appointment texts wrapped at
// word ends, measured with Cairo's text extents.
struct CairoFloor {
  static constexpr double FontPx = 17;            // 8.16 points at 150 pixels per inch
  static constexpr Integer Frame = 2, Bar = 8;     // the printer's appointment frame and bar
  explicit CairoFloor(const Scene& Sc) : S(Sc) {}
  void Fill(const TRect& R, double Red, double Green, double Blue) {
    cairo_set_source_rgb(Cr, Red, Green, Blue);
    cairo_rectangle(Cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    cairo_fill(Cr);
  }
  // Light top and left edges, dark bottom and right ones.
  void Raised(const TRect& R) {
    cairo_set_line_width(Cr, 1);
    cairo_set_source_rgb(Cr, 0.5, 0.5, 0.5);
    cairo_move_to(Cr, R.Right - 0.5, R.Top);
    cairo_line_to(Cr, R.Right - 0.5, R.Bottom - 0.5);
    cairo_line_to(Cr, R.Left, R.Bottom - 0.5);
    cairo_stroke(Cr);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_move_to(Cr, R.Left + 0.5, R.Bottom - 1);
    cairo_line_to(Cr, R.Left + 0.5, R.Top + 0.5);
    cairo_line_to(Cr, R.Right - 1, R.Top + 0.5);
    cairo_stroke(Cr);
  }
  void Centred(const TRect& R, const std::string& T) {
    cairo_text_extents_t E;
    cairo_text_extents(Cr, T.c_str(), &E);
    cairo_set_source_rgb(Cr, 0, 0, 0);
    cairo_move_to(Cr, (R.Left + R.Right - E.x_advance) / 2, (R.Top + R.Bottom + Font.ascent - Font.descent) / 2);
    cairo_show_text(Cr, T.c_str());
  }
  // The words of T in lines no wider than R, as many lines as R holds; each
  // word measured once.
  void Wrapped(const TRect& R, const std::string& T) {
    cairo_set_source_rgb(Cr, 0, 0, 0);
    cairo_text_extents_t E;
    cairo_text_extents(Cr, " ", &E);
    const double Space = E.x_advance;
    std::string Line;
    double Y = R.Top + Font.ascent, Used = 0;
    auto Show = [&] {
      cairo_move_to(Cr, R.Left, Y);
      cairo_show_text(Cr, Line.c_str());
      Y += Font.height;
      Line.clear();
      Used = 0;
    };
    for (size_t From = 0; From < T.size() && Y - Font.ascent + Font.height <= R.Bottom;) {
      size_t End = std::min(T.find(' ', From), T.size());
      const std::string Word = T.substr(From, End - From);
      cairo_text_extents(Cr, Word.c_str(), &E);
      if (!Line.empty() && Used + Space + E.x_advance > R.Right - R.Left) Show();
      if (Y - Font.ascent + Font.height > R.Bottom) return;
      Used += (Line.empty() ? 0 : Space) + E.x_advance;
      if (!Line.empty()) Line += ' ';
      Line += Word;
      From = End + 1;
    }
    if (!Line.empty()) Show();
  }
  void Appt(const Scene::Box& A, const TRect& Data) {
    if (A.Tinted) {
      cairo_save(Cr);
      cairo_rectangle(Cr, Data.Left, Data.Top, Data.Right - Data.Left, Data.Bottom - Data.Top);
      cairo_clip(Cr);
    }
    Fill(A.R, 0, 0, 0);
    TRect In = A.R;
    InflateRect(In, -Frame, -Frame);
    Fill(In, 1, 1, 1);
    Fill(TRect(In.Left, In.Top, In.Left + Bar - 1, In.Bottom), 0, 0, 1);
    Fill(TRect(In.Left + Bar - 1, In.Top, In.Left + Bar, In.Bottom), 0, 0, 0);
    TRect T(In.Left + Bar + 2, In.Top + 2, In.Right - 2, In.Bottom - 2);
    cairo_save(Cr);
    cairo_rectangle(Cr, T.Left, T.Top, T.Right - T.Left, T.Bottom - T.Top);
    cairo_clip(Cr);
    Wrapped(T, A.Text);
    cairo_restore(Cr);
    if (A.Tinted) cairo_restore(Cr);
  }
  void Document() {
    cairo_surface_t* Surface =
        cairo_pdf_surface_create((TempDir() + "/floor.pdf").c_str(), S.Width, S.Height);
    Cr = cairo_create(Surface);
    cairo_select_font_face(Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, FontPx);
    cairo_font_extents(Cr, &Font);
    for (const auto& Pg : S.Pages) {
      cairo_save(Cr);
      cairo_scale(Cr, S.Width / vcl::Printer()->PageWidth(), S.Height / vcl::Printer()->PageHeight());
      cairo_translate(Cr, S.Origin.X, S.Origin.Y);
      for (auto& H : Pg.Headers) {
        Fill(H.R, 0.831, 0.816, 0.784);
        Centred(H.R, H.Text);
        Raised(H.R);
      }
      for (auto& C : Pg.Cells) {
        if (C.Tinted) Fill(C.R, 1, 1, 0);
        Fill(TRect(C.R.Left, C.R.Bottom - 1, C.R.Right, C.R.Bottom), 0, 0, 0);
        Fill(TRect(C.R.Right - 1, C.R.Top, C.R.Right, C.R.Bottom), 0, 0, 0);
      }
      for (auto& A : Pg.ApptBoxes) Appt(A, Pg.Data);
      cairo_restore(Cr);
      cairo_show_page(Cr);
    }
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
  const Scene& S;
  cairo_t* Cr = nullptr;
  cairo_font_extents_t Font{};
};

Month& TheMonth() {
  static Month M;
  return M;
}

void BM_PrintMonthToPdf(benchmark::State& St) {
  for (auto _ : St) TheMonth().ToPdf();
  St.counters["pages/s"] = benchmark::Counter(30.0 * double(St.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintMonthToPdf)->Unit(benchmark::kMillisecond);

void BM_SaveMonthAsEmf(benchmark::State& St) {
  for (auto _ : St) TheMonth().ToEmf();
  St.counters["pages/s"] = benchmark::Counter(30.0 * double(St.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveMonthAsEmf)->Unit(benchmark::kMillisecond);

void BM_CairoPdfFloor(benchmark::State& St) {
  Scene Sc(TheMonth());
  CairoFloor F(Sc);
  for (auto _ : St) F.Document();
}
BENCHMARK(BM_CairoPdfFloor)->Unit(benchmark::kMillisecond);

// The three costs and the ratio, measured once in the same run.
struct RatioReport {
  RatioReport() {
    Month& M = TheMonth();
    Scene Sc(M);
    CairoFloor F(Sc);
    const int Reps = 3;
    const double Pdf = Seconds([&] { M.ToPdf(); }, Reps);
    const double Emf = Seconds([&] { M.ToEmf(); }, Reps);
    const double Floor = Seconds([&] { F.Document(); }, Reps);
    size_t Boxes = 0;
    for (auto& P : Sc.Pages) Boxes += P.ApptBoxes.size();
    std::printf("day view month, %d columns x 48 rows, 30 pages, %zu appointment boxes: "
                "PDF printer %.1f pages/s, EMF files %.1f pages/s, Cairo PDF floor %.1f pages/s; "
                "ratio PDF/floor %.2fx (goal: within 2x)\n",
                Days, Boxes, 30 / Pdf, 30 / Emf, 30 / Floor, Pdf / Floor);
  }
} Report;

}  // namespace
