// A design of 5,000 buttons saved and loaded through the design surface's
// text form and through one binary clipboard record.
#include <benchmark/benchmark.h>

#include "KxDesignClip.h"
#include "KxDesignSurface.h"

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

}  // namespace
