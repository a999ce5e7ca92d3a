// Building inspector items: one object with 500 published properties, and
// 1,000 selected edits whose properties two inspectors show (the second
// inspector finds every data object already registered), each timed with
// clearing the rows again and reported per item. Then building and clearing
// the rows of 100 and 1,000 selected buttons timed apart: clearing must grow
// no faster than building.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "CpuClock.h"

#include "KxInspector.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

// A component publishing 500 integer properties.
class TWideObject : public TComponent {
  VCL_DECLARE_CLASS(TWideObject, TComponent)
 public:
  explicit TWideObject(TComponent* AOwner) : TComponent(AOwner) {}
  Integer Values[500] = {};
};

void PublishWide(TClassRec* Rec) {
  for (Integer I = 0; I < 500; ++I) {
    auto P = std::make_unique<TPropInfo>();
    P->Name = "Value" + std::to_string(I);
    P->PropType = TypeInfo<Integer>();
    P->Owner = Rec;
    P->NameIndex = Integer(Rec->Props.size());
    P->GetOrd = [I](const TObject* O) { return Int64(static_cast<const TWideObject*>(O)->Values[I]); };
    P->SetOrd = [I](TObject* O, Int64 V) { static_cast<TWideObject*>(O)->Values[I] = Integer(V); };
    AddPublishedProp(Rec, std::move(P));
  }
}

}  // namespace

VCL_CLASS_EX(TWideObject, TComponent, &DefaultFactory<TWideObject>, PublishWide(Rec))

namespace {

void BM_ItemsForWideObject(benchmark::State& State) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  auto* Insp = new TKxCustomInspector(Form.get());
  auto* Obj = new TWideObject(Form.get());
  size_t Items = 0;
  for (auto _ : State) {
    Insp->BeginUpdate();
    Items += TKxInspectorPropData::New(Insp->GetRoot(), Obj, tkProperties).size();
    Insp->EndUpdate();
    State.PauseTiming();
    Insp->GetRoot()->Clear();
    State.ResumeTiming();
  }
  State.counters["per_item"] = benchmark::Counter(double(Items), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ItemsForWideObject)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ItemsForThousandSelected(benchmark::State& State) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  auto* First = new TKxCustomInspector(Form.get());
  auto* Second = new TKxCustomInspector(Form.get());
  std::vector<TEdit*> Edits;
  for (Integer I = 0; I < 1000; ++I) Edits.push_back(new TEdit(Form.get()));
  size_t Items = 0;
  for (auto _ : State) {
    for (TKxCustomInspector* Insp : {First, Second}) {
      Insp->BeginUpdate();
      for (TEdit* E : Edits) Items += TKxInspectorPropData::New(Insp->GetRoot(), E, tkProperties).size();
      Insp->EndUpdate();
    }
    // The data objects stay registered until their last rows go.
    State.counters["data_objects"] = double(DataRegister()->GetCount());
    First->GetRoot()->Clear();
    Second->GetRoot()->Clear();
  }
  State.counters["per_item"] = benchmark::Counter(double(Items), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ItemsForThousandSelected)->Unit(benchmark::kMillisecond)->Iterations(2);

// Processor seconds to build, then to clear, the rows of Count buttons
// (their anchor and other set properties bring member rows along).
struct TBuildClear {
  double Build = 0, Clear = 0;
};
TBuildClear BuildAndClearButtons(Integer Count) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  auto* Insp = new TKxCustomInspector(Form.get());
  std::vector<TButton*> Buttons;
  for (Integer I = 0; I < Count; ++I) Buttons.push_back(new TButton(Form.get()));
  TBuildClear R;
  double T0 = CpuSeconds();
  Insp->BeginUpdate();
  for (TButton* B : Buttons) TKxInspectorPropData::New(Insp->GetRoot(), B, tkProperties);
  Insp->EndUpdate();
  double T1 = CpuSeconds();
  Insp->GetRoot()->Clear();
  R.Build = T1 - T0;
  R.Clear = CpuSeconds() - T1;
  return R;
}

// The fastest of Runs builds and of Runs clears: the small case is short
// enough for a busy machine to blur one run.
TBuildClear BestOf(Integer Count, int Runs) {
  TBuildClear Best = BuildAndClearButtons(Count);
  for (int I = 1; I < Runs; ++I) {
    TBuildClear R = BuildAndClearButtons(Count);
    Best.Build = std::min(Best.Build, R.Build);
    Best.Clear = std::min(Best.Clear, R.Clear);
  }
  return Best;
}

void BM_BuildAndClearSelectedButtons(benchmark::State& State) {
  TBuildClear Small, Large;
  for (auto _ : State) {
    Small = BestOf(100, 5);
    Large = BestOf(1000, 2);
  }
  const double BuildGrowth = Large.Build / Small.Build, ClearGrowth = Large.Clear / Small.Clear;
  State.counters["build_1000_ms"] = Large.Build * 1e3;
  State.counters["clear_1000_ms"] = Large.Clear * 1e3;
  State.counters["build_growth"] = BuildGrowth;
  State.counters["clear_growth"] = ClearGrowth;
  std::printf("rows of 1000 buttons: build %.1f ms, clear %.1f ms; from 100 to 1000 buttons building grows %.1fx, "
              "clearing %.1fx (clear/build growth ratio %.2f)\n",
              Large.Build * 1e3, Large.Clear * 1e3, BuildGrowth, ClearGrowth, ClearGrowth / BuildGrowth);
}
BENCHMARK(BM_BuildAndClearSelectedButtons)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
