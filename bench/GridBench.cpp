// A full-screen data grid (1920x1080, 53 rows by 12 columns of text and
// numbers) over the memory dataset with 1,000 and with 1,000,000 records:
// painting a frame, paging down and going to the last record, for the
// platform grid and the library's grid. In the same run a plain Cairo
// program draws the same cells, lines and texts with the same font straight
// onto an image surface: the floor. Prints each cost per frame and the
// ratios (grid / floor, and 1,000,000 / 1,000 records); the paint and page
// down frames are also timed in turn with floor frames, and the median ratio
// of those pairs printed, which a shared machine blurs less. Then two text-heavy
// controls scrolled a page per frame: a list view of 1,000 items and a memo
// of 10,000 lines, each against a Cairo floor drawing the same lines.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "KxDBGrid.h"
#include "GridBenchData.h"
#include "KxMemoryDataset.h"
#include "db/DBGrids.h"
#include "vcl/ComCtrls.ListView.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

namespace {

constexpr Integer ScreenW = 1920, ScreenH = 1080, Cols = 12, RowH = 19;
constexpr int Frames = 40;

// The median time of N frames: other work on a shared machine stretches
// single frames, not the middle of the run.
double MsPerFrame(int N, const std::function<void()>& Frame) {
  Frame();  // warm the caches
  std::vector<double> Ms;
  for (int I = 0; I < N; ++I) {
    auto T0 = std::chrono::steady_clock::now();
    Frame();
    auto T1 = std::chrono::steady_clock::now();
    Ms.push_back(std::chrono::duration<double, std::milli>(T1 - T0).count());
  }
  std::nth_element(Ms.begin(), Ms.begin() + N / 2, Ms.end());
  return Ms[size_t(N / 2)];
}

double Median(std::vector<double> V) {
  std::nth_element(V.begin(), V.begin() + V.size() / 2, V.end());
  return V[V.size() / 2];
}

// A frame and a floor frame taken in turn, N times: the medians of each, and
// the median of the ratios of neighbouring pairs, which a machine that gets
// busier or quieter during the run moves far less than times taken apart.
struct TPaired {
  double Ms = 0, FloorMs = 0, Ratio = 0;
};
TPaired PairedMsPerFrame(int N, const std::function<void()>& Frame, const std::function<void()>& Floor) {
  Frame();
  Floor();
  std::vector<double> Ms, FloorMs, Ratios;
  auto Time = [](const std::function<void()>& F) {
    auto T0 = std::chrono::steady_clock::now();
    F();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
  };
  for (int I = 0; I < N; ++I) {
    // The order alternates, so that neither side always follows the other.
    double A, B;
    if (I % 2) {
      A = Time(Frame);
      B = Time(Floor);
    } else {
      B = Time(Floor);
      A = Time(Frame);
    }
    Ms.push_back(A);
    FloorMs.push_back(B);
    Ratios.push_back(A / B);
  }
  return {Median(Ms), Median(FloorMs), Median(Ratios)};
}


// A borderless form the size of the screen, and a control filling it.
TForm* ScreenForm() { return gridbench::BorderlessForm(ScreenW, ScreenH); }
template <class T>
T* FullScreen(T* Control, TForm* Form) {
  Control->SetParent(Form);
  Control->SetBounds(0, 0, ScreenW, ScreenH);
  return Control;
}

struct TGridRun {
  double Paint = 0, PageDown = 0, Last = 0;
  // Each beside the Cairo floor timed in turn with it.
  TPaired PaintPaired, PageDownPaired;
};

template <class TGrid>
TGridRun RunGrid(Integer Records, const std::function<void()>& FloorFrame) {
  auto Data = gridbench::GridData(Records);
  TDataSource Source(nullptr);
  Source.SetDataSet(Data.get());
  TForm* Form = ScreenForm();
  auto* G = FullScreen(new TGrid(Form), Form);
  G->SetBorderStyle(bsNone);
  G->SetScrollBars(ssNone);
  G->SetDefaultRowHeight(RowH);
  G->SetOptions(G->Options() - TDBGridOptions{dgIndicator});
  G->SetDataSource(&Source);
  for (Integer I = 0; I < G->Columns()->Count(); ++I) G->Columns()->Items(I)->SetWidth(ScreenW / Cols - 1);
  TBitmap Target(ScreenW, ScreenH);
  Form->HandleNeeded();
  G->HandleNeeded();
  auto Frame = [&] { G->PaintTo(Target.Canvas(), 0, 0); };
  TGridRun Run;
  Run.PaintPaired = PairedMsPerFrame(Frames, Frame, FloorFrame);
  Run.Paint = Run.PaintPaired.Ms;
  Integer Page = G->VisibleRowCount();
  Run.PageDownPaired = PairedMsPerFrame(
      Frames,
      [&] {
        if (Data->MoveBy(Page) < Page) Data->First();
        Frame();
      },
      FloorFrame);
  Run.PageDown = Run.PageDownPaired.Ms;
  Run.Last = MsPerFrame(Frames / 4, [&] {
    Data->First();
    Data->Last();
    Frame();
  });
  std::printf("  grid rows x cols shown: %d x %d\n", G->RowCount(), G->ColCount());
  // KX_GRIDBENCH_PNG=<file> keeps the last frame, to look at.
  if (const char* Png = std::getenv("KX_GRIDBENCH_PNG")) Target.SaveToFile(Png);
  delete Form;
  return Run;
}

// The floor: the same picture drawn with Cairo alone.
class TCairoFloor {
 public:
  TCairoFloor();
  ~TCairoFloor();
  void Frame();
  cairo_surface_t* S;
  cairo_t* Cr;
  std::vector<std::vector<std::string>> Text;
};

TCairoFloor::TCairoFloor() {
  S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ScreenW, ScreenH);
  Cr = cairo_create(S);
  cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
  cairo_select_font_face(Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(Cr, 11);
  const Integer Rows = ScreenH / (RowH + 1);
  Text.assign(static_cast<size_t>(Rows), std::vector<std::string>(static_cast<size_t>(Cols)));
  for (Integer R = 0; R < Rows; ++R)
    for (Integer C = 0; C < Cols; ++C)
      Text[size_t(R)][size_t(C)] = C == 0 ? std::to_string(R + 1)
                                   : C <= 5 ? "row " + std::to_string(R) + " text " + std::to_string(C)
                                            : std::to_string(R * 1.25 + C);
}

TCairoFloor::~TCairoFloor() {
  cairo_destroy(Cr);
  cairo_surface_destroy(S);
}

void TCairoFloor::Frame() {
  const Integer W = ScreenW / Cols;
  const Integer Rows = ScreenH / (RowH + 1);
  auto Fill = [this](double X, double Y, double Wd, double Ht, double Gray) {
    cairo_set_source_rgb(Cr, Gray, Gray, Gray);
    cairo_rectangle(Cr, X, Y, Wd, Ht);
    cairo_fill(Cr);
  };
  {
    Fill(0, 0, ScreenW, ScreenH, 1.0);
    for (Integer R = 0; R < Rows; ++R)
      for (Integer C = 0; C < Cols; ++C) {
        double X = C * W, Y = R * (RowH + 1);
        Fill(X, Y, W - 1, RowH, R == 0 ? 0.94 : 1.0);
        cairo_save(Cr);
        cairo_rectangle(Cr, X, Y, W - 1, RowH);
        cairo_clip(Cr);
        cairo_set_source_rgb(Cr, 0, 0, 0);
        cairo_move_to(Cr, X + 2, Y + 2 + 11);
        cairo_show_text(Cr, Text[size_t(R)][size_t(C)].c_str());
        cairo_restore(Cr);
      }
    for (Integer C = 1; C <= Cols; ++C) Fill(C * W - 1, 0, 1, ScreenH, 0.75);
    for (Integer R = 1; R <= Rows; ++R) Fill(0, R * (RowH + 1) - 1, ScreenW, 1, 0.75);
    cairo_surface_flush(S);
  }
}

double RunCairoFloor(TCairoFloor& Floor) {
  double Ms = MsPerFrame(Frames, [&] { Floor.Frame(); });
  if (const char* Png = std::getenv("KX_GRIDBENCH_FLOOR_PNG")) cairo_surface_write_to_png(Floor.S, Png);
  return Ms;
}

// A Cairo floor for a page of text lines: Lines rows of Parts texts each,
// Width apart, over a white page.
double RunTextFloor(Integer Lines, Integer Parts, Integer Width, Integer LineH,
                    const std::function<std::string(Integer, Integer)>& TextAt) {
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ScreenW, ScreenH);
  cairo_t* Cr = cairo_create(S);
  cairo_select_font_face(Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(Cr, 11);
  Integer First = 0;
  auto Frame = [&] {
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_paint(Cr);
    cairo_set_source_rgb(Cr, 0, 0, 0);
    for (Integer L = 0; L < Lines; ++L)
      for (Integer P = 0; P < Parts; ++P) {
        cairo_move_to(Cr, P * Width + 2, L * LineH + 11);
        cairo_show_text(Cr, TextAt(First + L, P).c_str());
      }
    First += Lines;
    cairo_surface_flush(S);
  };
  double Ms = MsPerFrame(Frames, Frame);
  cairo_destroy(Cr);
  cairo_surface_destroy(S);
  return Ms;
}

std::string ItemText(Integer I, Integer Part) {
  return Part == 0 ? "Item " + std::to_string(I) : "detail " + std::to_string(Part) + " of " + std::to_string(I);
}

// A report-style list view of 1,000 items in four columns, a page on per frame.
void RunListView() {
  constexpr Integer Items = 1000, Parts = 4, ColW = 240;
  TForm* Form = ScreenForm();
  auto* L = FullScreen(new TListView(Form), Form);
  L->SetViewStyle(vsReport);
  for (Integer P = 0; P < Parts; ++P) {
    TListColumn* C = L->Columns()->Add();
    C->SetCaption("Column " + IntToStr(P + 1));
    C->SetWidth(ColW);
  }
  L->Items()->BeginUpdate();
  for (Integer I = 0; I < Items; ++I) {
    TListItem* It = L->Items()->Add();
    It->SetCaption(ItemText(I, 0));
    for (Integer P = 1; P < Parts; ++P) It->SubItems()->Add(ItemText(I, P));
  }
  L->Items()->EndUpdate();
  TBitmap Target(ScreenW, ScreenH);
  Form->HandleNeeded();
  L->HandleNeeded();
  const Integer Page = std::max<Integer>(1, L->VisibleRowCount());
  const Integer RowPx = L->Items()->Count() > 1 ? L->Items()->Item(1)->DisplayRect(drBounds).Top -
                                                       L->Items()->Item(0)->DisplayRect(drBounds).Top
                                                 : 17;
  Integer Top = 0;
  double Ms = MsPerFrame(Frames, [&] {
    Top += Page;
    if (Top + Page >= Items) {
      L->Scroll(0, -Top * RowPx);
      Top = 0;
    } else {
      L->Scroll(0, Page * RowPx);
    }
    L->PaintTo(Target.Canvas(), 0, 0);
  });
  double Floor = RunTextFloor(Page, Parts, ColW, RowPx, ItemText);
  std::printf("list view, 1,000 items, %d rows a page: %.3f ms/frame  floor %.3f  ratio %.2f\n", Page, Ms, Floor,
              Ms / Floor);
  delete Form;
}

std::string MemoLine(Integer I, Integer) { return "Line " + std::to_string(I) + " of the memo, with some words in it"; }

// A memo of 10,000 lines, the caret moved a page on per frame.
void RunMemo() {
  constexpr Integer Lines = 10000;
  TForm* Form = ScreenForm();
  auto* M = FullScreen(new TMemo(Form), Form);
  String Text;
  std::vector<Integer> Starts;
  for (Integer I = 0; I < Lines; ++I) {
    Starts.push_back(Integer(Text.size()));
    Text += MemoLine(I, 0) + "\n";
  }
  M->SetText(Text);
  TBitmap Target(ScreenW, ScreenH);
  Form->HandleNeeded();
  M->HandleNeeded();
  TBitmap Probe(1, 1);
  Probe.Canvas()->SetFont(M->GetFont());
  const Integer LineH = Probe.Canvas()->TextHeight("Wg");
  const Integer Page = ScreenH / LineH;
  Integer Line = 0;
  double Ms = MsPerFrame(Frames, [&] {
    Line = Line + 2 * Page < Lines ? Line + Page : 0;
    M->SetSelStart(Starts[size_t(Line)]);
    M->PaintTo(Target.Canvas(), 0, 0);
  });
  double Floor = RunTextFloor(Page, 1, 0, LineH, MemoLine);
  std::printf("memo, 10,000 lines, %d lines a page: %.3f ms/frame  floor %.3f  ratio %.2f\n", Page, Ms, Floor,
              Ms / Floor);
  delete Form;
}

}  // namespace

// An argument picks a part: "grids" or "text" (default: both).
int main(int argc, char** argv) {
  const String Part = argc > 1 ? argv[1] : "";
  if (Part == "text") {
    RunListView();
    RunMemo();
    return 0;
  }
  std::printf("Data grid, %dx%d, %d columns, rows of %d px\n", ScreenW, ScreenH, Cols, RowH);
  TCairoFloor CairoFloor;
  double Floor = RunCairoFloor(CairoFloor);
  std::printf("plain Cairo floor: %.3f ms/frame\n", Floor);
  auto FloorFrame = [&CairoFloor] { CairoFloor.Frame(); };
  auto Report = [Floor](const char* Name, TGridRun Small, TGridRun Big) {
    std::printf("%s\n", Name);
    std::printf("  1,000 records:     paint %.3f  page down %.3f  last %.3f ms/frame\n", Small.Paint, Small.PageDown,
                Small.Last);
    std::printf("  1,000,000 records: paint %.3f  page down %.3f  last %.3f ms/frame\n", Big.Paint, Big.PageDown,
                Big.Last);
    std::printf("  ratio paint / Cairo floor: %.2f (1,000) %.2f (1,000,000)\n", Small.Paint / Floor,
                Big.Paint / Floor);
    std::printf("  ratio page down / Cairo floor: %.2f (1,000) %.2f (1,000,000)\n", Small.PageDown / Floor,
                Big.PageDown / Floor);
    // The floor timed in turn with the frames: what a load that changes
    // during the run leaves of the ratios above.
    std::printf("  paired with the floor (floor %.3f / %.3f ms): paint %.2f (1,000) %.2f (1,000,000)  "
                "page down %.2f (1,000) %.2f (1,000,000)\n",
                Big.PaintPaired.FloorMs, Big.PageDownPaired.FloorMs, Small.PaintPaired.Ratio, Big.PaintPaired.Ratio,
                Small.PageDownPaired.Ratio, Big.PageDownPaired.Ratio);
    std::printf("  ratio 1,000,000 / 1,000 records: paint %.2f  page down %.2f  last %.2f\n",
                Big.Paint / Small.Paint, Big.PageDown / Small.PageDown, Big.Last / Small.Last);
  };
  {
    TGridRun Small = RunGrid<TDBGrid>(1000, FloorFrame);
    Report("TDBGrid", Small, RunGrid<TDBGrid>(1000000, FloorFrame));
  }
  {
    TGridRun Small = RunGrid<TKxDBGrid>(1000, FloorFrame);
    Report("TKxDBGrid", Small, RunGrid<TKxDBGrid>(1000000, FloorFrame));
  }
  if (Part == "grids") return 0;
  RunListView();
  RunMemo();
  return 0;
}
