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
    Manager.Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
    Manager.OnNeedAppts = TKxTFSchedEvent([this](TObject*, TKxTFSched* S) {
      const Integer Day = Integer(S->SchedDate() - Day0);
      for (Integer I = Day; I < Appts; I += Days) {
        bool New;
        TKxTFAppt* A = Manager.RequestAppt("a" + IntToStr(I), New);
        const Integer Start = (I * 67) % (23 * 60), Len = 30 + (I * 41) % 150;
        A->SetStartEnd(S->SchedDate(), Start / 1440.0, S->SchedDate(), std::min(Start + Len, 1439) / 1440.0);
        A->SetDescription("Meeting " + IntToStr(I) + " about the plan");
        A->AddSchedule("Room");
      }
    });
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

// What the floor draws per page, taken from the printer once before timing.
struct Scene {
  struct Box {
    TRect R;
    std::string Text;
  };
  struct Page {
    std::vector<Box> Headers, Cells, ApptBoxes;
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
    for (Integer N = 1; N <= P.PageInfoCount(); ++N) {
      const TKxTFDaysPageInfo& I = P.GetPageInfo(N);
      Page Pg;
      for (Integer C = I.StartCol; C <= I.EndCol; ++C)
        Pg.Headers.push_back({P.CellRect(C, -1, I), P.GetCols()->Items(C)->GetTitle()});
      for (Integer R = I.StartRow; R <= I.EndRow; ++R) {
        Pg.Headers.push_back({P.CellRect(-1, R, I), FormatDateTime("t", P.RowToTime(R))});
        for (Integer C = I.StartCol; C <= I.EndCol; ++C) Pg.Cells.push_back({P.CellRect(C, R, I), ""});
      }
      for (Integer C = I.StartCol; C <= I.EndCol; ++C) {
        TKxTFSched* S = P.GetCols()->Items(C)->Schedule();
        for (Integer A = 0; A < S->ApptCount(); ++A) {
          Integer SR, ER;
          P.CalcStartEndRows(S->GetAppt(A), S->SchedDate(), SR, ER);
          if (SR > I.EndRow || ER < I.StartRow) continue;
          Pg.ApptBoxes.push_back({P.GetApptRect(C, S->GetAppt(A), I), S->GetAppt(A)->GetDescription()});
        }
      }
      Pages.push_back(std::move(Pg));
    }
  }
};

struct CairoFloor {
  explicit CairoFloor(const Scene& Sc) : S(Sc) {}
  void Fill(const TRect& R, double Red, double Green, double Blue) {
    cairo_set_source_rgb(Cr, Red, Green, Blue);
    cairo_rectangle(Cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    cairo_fill(Cr);
  }
  void Text(const TRect& R, const std::string& T) {
    cairo_save(Cr);
    cairo_rectangle(Cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    cairo_clip(Cr);
    cairo_set_source_rgb(Cr, 0, 0, 0);
    cairo_move_to(Cr, R.Left + 2, R.Top + 24);
    cairo_show_text(Cr, T.c_str());
    cairo_restore(Cr);
  }
  void Document() {
    cairo_surface_t* Surface =
        cairo_pdf_surface_create((TempDir() + "/floor.pdf").c_str(), S.Width, S.Height);
    Cr = cairo_create(Surface);
    cairo_select_font_face(Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, 18);
    for (const auto& Pg : S.Pages) {
      cairo_save(Cr);
      cairo_scale(Cr, S.Width / vcl::Printer()->PageWidth(), S.Height / vcl::Printer()->PageHeight());
      cairo_translate(Cr, S.Origin.X, S.Origin.Y);
      for (auto& H : Pg.Headers) {
        Fill(H.R, 0.94, 0.94, 0.94);
        Text(H.R, H.Text);
      }
      for (auto& C : Pg.Cells) {
        Fill(C.R, 1, 1, 0.8);
        Fill(TRect(C.R.Left, C.R.Bottom - 1, C.R.Right, C.R.Bottom), 0, 0, 0);
        Fill(TRect(C.R.Right - 1, C.R.Top, C.R.Right, C.R.Bottom), 0, 0, 0);
      }
      for (auto& A : Pg.ApptBoxes) {
        Fill(A.R, 0, 0, 0);
        TRect In = A.R;
        InflateRect(In, -1, -1);
        Fill(In, 1, 1, 1);
        Fill(TRect(In.Left, In.Top, In.Left + 5, In.Bottom), 0, 0, 1);
        In.Left += 7;
        Text(In, A.Text);
      }
      cairo_restore(Cr);
      cairo_show_page(Cr);
    }
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
  const Scene& S;
  cairo_t* Cr = nullptr;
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
