// The styled grids against the platform's plain grids, in the same run: a
// 1920x1080 frame of the styled string grid (every cell a bevelled box with
// word-wrapped text, a wallpaper behind the captions) beside a plain string
// grid with the same cells, and a frame of the styled data grid (drawn
// titles with glyphs, the wallpaper behind titles and indicator) beside a
// plain data grid over the same memory dataset of 1,000,000 records. Prints
// both costs in processor time and their ratio (goal: at most 1.3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "CpuClock.h"
#include "GridBenchData.h"
#include "KxMemoryDataset.h"
#include "KxcDBGrid.h"
#include "KxcStringGrid.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

constexpr Integer ScreenW = 1920, ScreenH = 1080, Cols = 12, RowH = 22;

TForm* GridsScreenForm() { return gridbench::BorderlessForm(ScreenW, ScreenH); }

void Beside(benchmark::State& State, const std::function<void()>& Ours, const std::function<void()>& Plain) {
  auto Reps = [](const std::function<void()>& F) {
    const double One = Seconds(F, 1);
    return std::clamp(int(0.2 / std::max(One, 1e-7)), 1, 1000);
  };
  const int RO = Reps(Ours), RP = Reps(Plain);
  double O = 1e30, P = 1e30;
  for (auto _ : State)
    for (int Turn = 0; Turn < 3; ++Turn) {
      O = std::min(O, Seconds(Ours, RO));
      P = std::min(P, Seconds(Plain, RP));
    }
  State.counters["corvid_ms"] = O * 1e3;
  State.counters["plain_ms"] = P * 1e3;
  State.counters["ratio"] = O / P;
}

template <class TGrid>
TGrid* FilledStringGrid(TForm* Form) {
  auto* G = new TGrid(Form);
  G->SetParent(Form);
  G->SetBounds(0, 0, ScreenW, ScreenH);
  G->SetColCount(Cols);
  G->SetRowCount(ScreenH / RowH + 2);
  G->SetDefaultRowHeight(RowH);
  G->SetDefaultColWidth(ScreenW / Cols - 1);
  for (Integer R = 0; R < G->RowCount(); ++R)
    for (Integer C = 0; C < Cols; ++C)
      G->SetCells(C, R, R == 0 ? "Column " + IntToStr(C) : "row " + IntToStr(R) + " cell " + IntToStr(C));
  return G;
}

void StringGridFrame(benchmark::State& State) {
  TForm* Form = GridsScreenForm();
  auto* Ours = FilledStringGrid<TKxcStringGrid>(Form);
  TBitmap Wall(8, 8);
  Wall.Canvas()->Brush()->SetColor(TColor(0xE0D0C0));
  Wall.Canvas()->FillRect(TRect(0, 0, 8, 8));
  Ours->SetBitmap(&Wall);
  TForm* PlainForm = GridsScreenForm();
  auto* Plain = FilledStringGrid<TStringGrid>(PlainForm);
  Form->Show();
  PlainForm->Show();
  Application->ProcessMessages();
  TBitmap Target(ScreenW, ScreenH);
  Beside(State, [&] { Ours->PaintTo(Target.Canvas(), 0, 0); }, [&] { Plain->PaintTo(Target.Canvas(), 0, 0); });
  delete Form;
  delete PlainForm;
}


template <class TGrid>
TGrid* DataGridOn(TForm* Form, TDataSource* Source) {
  auto* G = new TGrid(Form);
  G->SetParent(Form);
  G->SetBounds(0, 0, ScreenW, ScreenH);
  G->SetDefaultRowHeight(RowH);
  G->SetDataSource(Source);
  for (Integer I = 0; I < G->Columns()->Count(); ++I) G->Columns()->Items(I)->SetWidth(ScreenW / Cols - 12);
  return G;
}

void DataGridFrame(benchmark::State& State) {
  auto Data = gridbench::GridData(Integer(State.range(0)));
  TDataSource Source(nullptr);
  Source.SetDataSet(Data.get());
  TForm* Form = GridsScreenForm();
  auto* Ours = DataGridOn<TKxcDBGrid>(Form, &Source);
  TImageList Glyphs(nullptr);
  Glyphs.SetWidth(12);
  Glyphs.SetHeight(12);
  for (TColor C : {clRed, clGreen, clBlue}) {
    TBitmap B(12, 12);
    B.Canvas()->Brush()->SetColor(C);
    B.Canvas()->FillRect(TRect(0, 0, 12, 12));
    Glyphs.Add(&B, nullptr);
  }
  Ours->SetGlyphs(&Glyphs);
  TBitmap Wall(8, 8);
  Wall.Canvas()->Brush()->SetColor(TColor(0xE0D0C0));
  Wall.Canvas()->FillRect(TRect(0, 0, 8, 8));
  Ours->SetBitmap(&Wall);
  TForm* PlainForm = GridsScreenForm();
  auto* Plain = DataGridOn<TDBGrid>(PlainForm, &Source);
  Form->Show();
  PlainForm->Show();
  Application->ProcessMessages();
  Data->MoveBy(Integer(State.range(0)) / 2);
  Application->ProcessMessages();
  TBitmap Target(ScreenW, ScreenH);
  Beside(State, [&] { Ours->PaintTo(Target.Canvas(), 0, 0); }, [&] { Plain->PaintTo(Target.Canvas(), 0, 0); });
  Ours->SetGlyphs(nullptr);
  delete Form;
  delete PlainForm;
}

}  // namespace

BENCHMARK(StringGridFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DataGridFrame)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
