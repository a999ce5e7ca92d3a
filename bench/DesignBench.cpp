// A design of 5,000 buttons saved and loaded through the design surface's
// text form and through one binary clipboard record; and selecting, pasting
// and deleting 1,000 controls beside 100, whose ratio shows how the cost
// grows with the count (10 for a cost per control).
#include <benchmark/benchmark.h>

#include "CpuClock.h"
#include "KxDesignClip.h"
#include "KxDesignSurface.h"
#include "vcl/Clipbrd.h"

using namespace vcl;
using namespace kx;

namespace {

struct TDesign {
  TForm* Form;
  TKxDesignPanel* Panel;
  TDesign() {
    RegisterClasses({TButton::StaticClass(), TKxDesignPanel::StaticClass()});
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(0, 0, 800, 600);
    Panel = new TKxDesignPanel(Form);
    Panel->SetName("Design");
    Panel->SetParent(Form);
    Panel->SetBounds(0, 0, 780, 580);
    for (Integer I = 0; I < 5000; ++I) {
      auto* B = new TButton(Panel);
      B->SetName("Button" + std::to_string(I + 1));
      B->SetParent(Panel);
      B->SetBounds((I % 50) * 15, (I / 50) * 5, 60, 20);
    }
  }
  ~TDesign() { delete Form; }
};

void BM_DesignSaveText(benchmark::State& State) {
  TDesign D;
  for (auto _ : State) {
    TStringStream S("");
    D.Panel->SaveToStream(&S);
    benchmark::DoNotOptimize(S.Size());
  }
}
BENCHMARK(BM_DesignSaveText)->Unit(benchmark::kMillisecond);

void BM_DesignLoadText(benchmark::State& State) {
  TDesign D;
  TStringStream Saved("");
  D.Panel->SaveToStream(&Saved);
  for (auto _ : State) {
    Saved.SetPosition(0);
    D.Panel->LoadFromStream(&Saved);
  }
}
BENCHMARK(BM_DesignLoadText)->Unit(benchmark::kMillisecond);

void BM_DesignSaveBinary(benchmark::State& State) {
  TDesign D;
  for (auto _ : State) {
    TMemoryStream S;
    DesignSaveComponentToBinaryStream(&S, D.Panel);
    benchmark::DoNotOptimize(S.Size());
  }
}
BENCHMARK(BM_DesignSaveBinary)->Unit(benchmark::kMillisecond);

void BM_DesignLoadBinary(benchmark::State& State) {
  TDesign D;
  TMemoryStream Saved;
  DesignSaveComponentToBinaryStream(&Saved, D.Panel);
  for (auto _ : State) {
    Saved.SetPosition(0);
    TKxDesignSurface* S = D.Panel->Surface();
    S->BeginUpdate();  // the surface stays out of what is destroyed and read
    D.Panel->DestroyComponents();
    DesignLoadComponentFromBinaryStream(&Saved, D.Panel, nullptr, [S](TClass C) { return S->IsClassAllowed(C); });
    S->EndUpdate();
  }
}
BENCHMARK(BM_DesignLoadBinary)->Unit(benchmark::kMillisecond);

// Selects every one of N buttons on an active design, copies them, pastes
// them back (N more, all selected) and deletes the pasted ones.
double SelectPasteDeleteSeconds(Integer N) {
  RegisterClasses({TButton::StaticClass(), TKxDesignPanel::StaticClass()});
  TForm* Form = CreateNewForm<TForm>(nullptr);
  Form->SetBounds(0, 0, 800, 600);
  auto* Panel = new TKxDesignPanel(Form);
  Panel->SetName("Design");
  Panel->SetParent(Form);
  Panel->SetBounds(0, 0, 780, 580);
  std::vector<TObject*> All;
  for (Integer I = 0; I < N; ++I) {
    auto* B = new TButton(Panel);
    B->SetName("Button" + std::to_string(I + 1));
    B->SetParent(Panel);
    B->SetBounds((I % 40) * 19, (I / 40) * 22, 18, 20);
    All.push_back(B);
  }
  Form->Show();
  TKxDesignSurface* S = Panel->Surface();
  S->SetActive(true);
  const double T0 = CpuSeconds();
  S->SetSelected(All);
  S->CopyComponents();
  S->PasteComponents();
  S->DeleteComponents();
  const double T = CpuSeconds() - T0;
  delete Form;
  Clipboard()->Clear();
  return T;
}

// One size alone, for profiling.
void BM_DesignSelectPasteDeleteOne(benchmark::State& State) {
  for (auto _ : State) SelectPasteDeleteSeconds(Integer(State.range(0)));
}
BENCHMARK(BM_DesignSelectPasteDeleteOne)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DesignSelectPasteDelete(benchmark::State& State) {
  double Small = 0, Large = 0;
  for (auto _ : State) {
    Small = SelectPasteDeleteSeconds(100);
    Large = SelectPasteDeleteSeconds(1000);
  }
  State.counters["100_ms"] = Small * 1000;
  State.counters["1000_ms"] = Large * 1000;
  State.counters["ratio"] = Small > 0 ? Large / Small : 0;
}
BENCHMARK(BM_DesignSelectPasteDelete)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
