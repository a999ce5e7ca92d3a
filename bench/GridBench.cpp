// A full-screen data grid (1920x1080, 30 rows by 12 columns of text and
// numbers) over the memory dataset with 1,000 and with 1,000,000 records:
// painting a frame, paging down and going to the last record. In the same
// run a plain Cairo program draws the same cells, lines and texts with the
// same font straight onto an image surface: the floor. Prints each cost per
// frame and the ratios (grid / floor, and 1,000,000 / 1,000 records).
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "KxMemoryDataset.h"
#include "db/DBGrids.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

constexpr Integer ScreenW = 1920, ScreenH = 1080, Cols = 12, RowH = 35;
constexpr int Frames = 40;

double MsPerFrame(int N, const std::function<void()>& Frame) {
  Frame();  // warm the caches
  auto T0 = std::chrono::steady_clock::now();
  for (int I = 0; I < N; ++I) Frame();
  auto T1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(T1 - T0).count() / N;
}

std::unique_ptr<TKxMemoryData> MakeData(Integer Records) {
  auto T = std::make_unique<TKxMemoryData>(nullptr);
  T->FieldDefs()->Add("ID", ftInteger);
  for (Integer I = 1; I <= 5; ++I) T->FieldDefs()->Add("Text" + IntToStr(I), ftString, 20);
  for (Integer I = 1; I <= 6; ++I) T->FieldDefs()->Add("Num" + IntToStr(I), ftFloat);
  T->Open();
  TDisableControls Off(T.get());
  std::vector<TField*> F;
  for (Integer I = 0; I < Cols; ++I) F.push_back(T->Fields()->GetField(I));
  for (Integer R = 0; R < Records; ++R) {
    T->Append();
    F[0]->SetAsInteger(R + 1);
    for (Integer I = 1; I <= 5; ++I) F[size_t(I)]->SetAsString("row " + IntToStr(R) + " text " + IntToStr(I));
    for (Integer I = 6; I < Cols; ++I) F[size_t(I)]->SetAsFloat(R * 1.25 + I);
    T->Post();
  }
  T->First();
  return T;
}

struct TGridRun {
  double Paint = 0, PageDown = 0, Last = 0;
};

TGridRun RunGrid(Integer Records) {
  auto Data = MakeData(Records);
  TDataSource Source(nullptr);
  Source.SetDataSet(Data.get());
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, ScreenW, ScreenH);
  auto* G = new TDBGrid(Form);
  G->SetParent(Form);
  G->SetBorderStyle(bsNone);
  G->SetScrollBars(ssNone);
  G->SetBounds(0, 0, ScreenW, ScreenH);
  G->SetDefaultRowHeight(RowH);
  G->SetOptions(G->Options() - TDBGridOptions{dgIndicator});
  G->SetDataSource(&Source);
  for (Integer I = 0; I < G->Columns()->Count(); ++I) G->Columns()->Items(I)->SetWidth(ScreenW / Cols - 1);
  TBitmap Target(ScreenW, ScreenH);
  Form->HandleNeeded();
  G->HandleNeeded();
  auto Frame = [&] { G->PaintTo(Target.Canvas(), 0, 0); };
  TGridRun Run;
  Run.Paint = MsPerFrame(Frames, Frame);
  Integer Page = G->VisibleRowCount();
  Run.PageDown = MsPerFrame(Frames, [&] {
    if (Data->MoveBy(Page) < Page) Data->First();
    Frame();
  });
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
double RunCairoFloor() {
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ScreenW, ScreenH);
  cairo_t* Cr = cairo_create(S);
  cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
  cairo_select_font_face(Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(Cr, 11);
  const Integer W = ScreenW / Cols;
  const Integer Rows = ScreenH / (RowH + 1);
  std::vector<std::vector<std::string>> Text(static_cast<size_t>(Rows), std::vector<std::string>(static_cast<size_t>(Cols)));
  for (Integer R = 0; R < Rows; ++R)
    for (Integer C = 0; C < Cols; ++C)
      Text[size_t(R)][size_t(C)] = C == 0 ? std::to_string(R + 1)
                                   : C <= 5 ? "row " + std::to_string(R) + " text " + std::to_string(C)
                                            : std::to_string(R * 1.25 + C);
  auto Fill = [Cr](double X, double Y, double Wd, double Ht, double Gray) {
    cairo_set_source_rgb(Cr, Gray, Gray, Gray);
    cairo_rectangle(Cr, X, Y, Wd, Ht);
    cairo_fill(Cr);
  };
  auto Frame = [&] {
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
  };
  double Ms = MsPerFrame(Frames, Frame);
  if (const char* Png = std::getenv("KX_GRIDBENCH_FLOOR_PNG")) cairo_surface_write_to_png(S, Png);
  cairo_destroy(Cr);
  cairo_surface_destroy(S);
  return Ms;
}

}  // namespace

int main() {
  std::printf("Data grid, %dx%d, %d columns, rows of %d px\n", ScreenW, ScreenH, Cols, RowH);
  double Floor = RunCairoFloor();
  std::printf("plain Cairo floor: %.3f ms/frame\n", Floor);
  TGridRun Small = RunGrid(1000);
  std::printf("1,000 records:     paint %.3f  page down %.3f  last %.3f ms/frame\n", Small.Paint, Small.PageDown,
              Small.Last);
  TGridRun Big = RunGrid(1000000);
  std::printf("1,000,000 records: paint %.3f  page down %.3f  last %.3f ms/frame\n", Big.Paint, Big.PageDown,
              Big.Last);
  std::printf("ratio grid paint / Cairo floor: %.2f (1,000) %.2f (1,000,000)\n", Small.Paint / Floor,
              Big.Paint / Floor);
  std::printf("ratio 1,000,000 / 1,000 records: paint %.2f  page down %.2f  last %.2f\n", Big.Paint / Small.Paint,
              Big.PageDown / Small.PageDown, Big.Last / Small.Last);
  return 0;
}
