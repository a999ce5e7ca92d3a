// Message dispatch, the queue, and painting a form of 200 controls.
#include <benchmark/benchmark.h>

#include "vcl/Forms.h"

using namespace vcl;

namespace {

// Answers WM_USER with a value computed from its argument, so a caller can use the reply. Every
// other message, those of window creation included, goes to the default handling.
LRESULT CountingProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_USER) return LRESULT(W + 1);
  return DefWindowProc(Wnd, Msg, W, L);
}

HWND BenchWindow() {
  // The static initializer runs once, so the class is registered a single time and both benchmarks
  // that call this share one window.
  static HWND W = [] {
    TWndClass C;
    C.lpfnWndProc = &CountingProc;
    C.lpszClassName = "BenchWindow";
    RegisterClass(C);
    return CreateWindowEx(0, "BenchWindow", "", WS_POPUP, 0, 0, 10, 10, 0);
  }();
  return W;
}

class TBenchBox : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(GetColor());
    Canvas()->FillRect(GetClientRect());
  }
};

class TBenchPanel : public TCustomControl {
 public:
  explicit TBenchPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    // csOpaque fits because Paint fills the whole client rectangle.
    ControlStyle = TControlStyle{csAcceptsControls, csOpaque};
  }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(GetColor());
    Canvas()->FillRect(GetClientRect());
    Canvas()->TextOut(2, 2, GetName());
  }
};

void BM_SendMessage(benchmark::State& State) {
  HWND W = BenchWindow();
  WPARAM I = 0;
  for (auto _ : State) benchmark::DoNotOptimize(SendMessage(W, WM_USER, I++));
}
BENCHMARK(BM_SendMessage);

void BM_SendToControl(benchmark::State& State) {
  auto* F = CreateNewForm<TForm>(nullptr);
  auto* P = new TBenchPanel(F);
  // The parent must be set before Handle() is asked for, since a child window is created inside
  // its parent's window.
  P->SetParent(F);
  HWND H = P->Handle();
  for (auto _ : State) benchmark::DoNotOptimize(SendMessage(H, CM_HITTEST));
  delete F;
}
BENCHMARK(BM_SendToControl);

void BM_PostAndPump(benchmark::State& State) {
  HWND W = BenchWindow();
  const Integer Batch = Integer(State.range(0));
  TMsg M;
  for (auto _ : State) {
    // The whole batch is queued before any of it is taken out; the loop below ends when
    // PeekMessage finds the queue empty.
    for (Integer I = 0; I < Batch; ++I) PostMessage(W, WM_USER, WPARAM(I));
    while (PeekMessage(M, 0, 0, 0, PM_REMOVE)) DispatchMessage(M);
  }
  State.SetItemsProcessed(State.iterations() * Batch);
}
BENCHMARK(BM_PostAndPump)->Arg(1)->Arg(100);

// A form of 20 panels, each with 9 graphic boxes: 200 controls.
TForm* BuildForm() {
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(0, 0, 820, 640);
  for (Integer P = 0; P < 20; ++P) {
    auto* Panel = new TBenchPanel(F);
    Panel->SetName("Panel" + std::to_string(P));
    // Five panels to a row: P = 7 gives column 2, row 1, so left 324 and top 154. The last one
    // ends at 800 by 600, inside the form.
    Panel->SetBounds((P % 5) * 160 + 4, (P / 5) * 150 + 4, 156, 146);
    Panel->SetColor(TColor(0x404040 + P * 0x050505));
    Panel->SetParent(F);
    for (Integer B = 0; B < 9; ++B) {
      // The form owns the boxes although a panel is their parent, so deleting the form frees both
      // levels.
      auto* Box = new TBenchBox(F);
      Box->SetBounds(6 + (B % 3) * 50, 20 + (B / 3) * 40, 44, 34);
      Box->SetColor(TColor(0x0000C0 + B * 0x101000));
      Box->SetParent(Panel);
    }
  }
  return F;
}

void BM_PaintForm200Controls(benchmark::State& State) {
  FreezeTickCount(true);
  TForm* F = BuildForm();
  F->Show();
  // Handles what Show left queued before the timing starts.
  Application->ProcessMessages();
  HWND H = F->Handle();
  // RDW_UPDATENOW makes the painting happen before the call returns, so each iteration times a
  // full repaint, not just an invalidation.
  for (auto _ : State) RedrawWindow(H, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  delete F;
  FreezeTickCount(false);
}
BENCHMARK(BM_PaintForm200Controls)->Unit(benchmark::kMillisecond);

void BM_RenderForm200Controls(benchmark::State& State) {
  TForm* F = BuildForm();
  for (auto _ : State) benchmark::DoNotOptimize(RenderControl(F));
  delete F;
}
BENCHMARK(BM_RenderForm200Controls)->Unit(benchmark::kMillisecond);

}  // namespace
