// Scrolling an inspector a page down and painting it, over 10,000 and
// 100,000 rows. Layout and painting should cost the rows on screen, so both
// sizes should take the same time per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "KxInspector.h"
#include "gfx/Graphics.bitmap.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

void BM_ScrollAndPaint(benchmark::State& State) {
  const Integer Rows = Integer(State.range(0));
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(0, 0, 420, 640);
  auto* Insp = new TKxInspector(Form.get());
  Insp->SetParent(Form.get());
  Insp->SetBounds(0, 0, 400, 600);
  Insp->BeginUpdate();
  for (Integer I = 0; I < Rows; ++I) {
    auto* It = new TKxCustomInspectorItem(Insp->GetRoot(), nullptr);
    It->SetDisplayName("Row" + IntToStr(I));
    // Every tenth row is twice as high, so rows do not sit on a fixed grid.
    if (I % 10 == 0) {
      It->GetRowSizing()->SetSizingFactor(irsItemHeight);
      It->SetHeightFactor(2);
    }
  }
  Insp->EndUpdate();
  Insp->HandleNeeded();
  TBitmap Frame;
  Frame.SetSize(Insp->GetWidth(), Insp->GetHeight());
  Insp->PaintTo(Frame.Canvas(), 0, 0);
  // Start in the middle, where walking from the top would cost the most.
  Insp->SetTopIndex(Rows / 2);
  Integer Frames = 0;
  for (auto _ : State) {
    Insp->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
    Insp->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    Insp->PaintTo(Frame.Canvas(), 0, 0);
    if (Insp->GetTopIndex() >= Rows - 100) Insp->SetTopIndex(Rows / 2);
    ++Frames;
  }
  State.counters["frames"] = Frames;
  State.counters["per_frame"] = benchmark::Counter(double(Frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScrollAndPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
