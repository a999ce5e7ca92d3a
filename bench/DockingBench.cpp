// Zone-tree work on a 200-zone tree, and the dock-site search that runs on
// every mouse move of a drag, with 50 registered sites.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KxDockSupportControl.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

namespace {

// A host with one dock panel holding N small controls in a deep tree.
struct TTreeFixture {
  explicit TTreeFixture(int N) {
    Host = CreateNewForm<TForm>(nullptr);
    Host->SetBounds(0, 0, 1600, 1200);
    Panel = new TKxDockCustomPanel(Host);
    Panel->SetParent(Host);
    Panel->SetBounds(0, 0, 1500, 1100);
    KxDockSetDockSite(Panel, true);
    Host->Show();
    Tree = static_cast<TKxDockTree*>(Panel->GetKxDockManager());
    const TAlign Sides[] = {alRight, alBottom, alLeft, alTop};
    for (int I = 0; I < N; ++I) {
      auto* C = new TPanel(Host);
      C->SetName("P" + IntToStr(I));
      C->SetBounds(0, 0, 40, 30);
      Controls.push_back(C);
      C->ManualDock(Panel, I > 0 ? Controls[size_t(I) / 2] : nullptr, Sides[I % 4]);
    }
  }
  ~TTreeFixture() { delete Host; }
  TForm* Host;
  TKxDockCustomPanel* Panel;
  TKxDockTree* Tree;
  std::vector<TControl*> Controls;
};

void BM_InsertRemove200(benchmark::State& State) {
  TTreeFixture F(200);
  auto* Extra = new TPanel(F.Host);
  Extra->SetName("Extra");
  int I = 0;
  for (auto _ : State) {
    TControl* Drop = F.Controls[size_t(I++ % 200)];
    Extra->ManualDock(F.Panel, Drop, alBottom);
    Extra->ManualDock(nullptr);
  }
  State.SetLabel("one insert and one remove per iteration");
}
BENCHMARK(BM_InsertRemove200)->Unit(benchmark::kMicrosecond);

// The zone tree's own share of the above: the same insert and remove on the
// tree, without the platform's docking and floating around them.
void BM_TreeInsertRemove200(benchmark::State& State) {
  TTreeFixture F(200);
  auto* Extra = new TPanel(F.Host);
  Extra->SetName("Extra");
  Extra->SetParent(F.Panel);
  int I = 0;
  for (auto _ : State) {
    TControl* Drop = F.Controls[size_t(I++ % 200)];
    F.Tree->InsertControl(Extra, alBottom, Drop);
    F.Tree->RemoveControl(Extra);
  }
  State.SetLabel("one insert and one remove per iteration");
}
BENCHMARK(BM_TreeInsertRemove200)->Unit(benchmark::kMicrosecond);

void BM_Resize200(benchmark::State& State) {
  TTreeFixture F(200);
  int W = 1500;
  for (auto _ : State) {
    W = W == 1500 ? 1400 : 1500;
    F.Panel->SetWidth(W);
  }
}
BENCHMARK(BM_Resize200)->Unit(benchmark::kMicrosecond);

void BM_SiteSearch50(benchmark::State& State) {
  KxGlobalDockManager = new TKxDockManager;
  auto* Host = CreateNewForm<TForm>(nullptr);
  Host->SetBounds(0, 0, 1000, 800);
  for (int I = 0; I < 50; ++I) {
    auto* P = new TKxDockCustomPanel(Host);
    P->SetParent(Host);
    P->SetBounds((I % 10) * 100, (I / 10) * 150, 95, 140);
    KxDockSetDockSite(P, true);
  }
  Host->Show();
  auto* Tool = CreateNewForm<TForm>(nullptr);
  Tool->SetDragKind(dkDock);
  Tool->SetBounds(1100, 100, 100, 100);
  int X = 0;
  for (auto _ : State) {
    X = (X + 37) % 1000;
    benchmark::DoNotOptimize(KxGlobalDockManager->GetDockSiteAtPos(Host->ClientToScreen(TPoint(X, 300)), Tool));
  }
  State.SetLabel("one mouse move's site search");
  delete Tool;
  delete Host;
  delete KxGlobalDockManager;
}
BENCHMARK(BM_SiteSearch50)->Unit(benchmark::kMicrosecond);

}  // namespace
