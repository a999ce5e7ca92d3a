// Building inspector items: one object with 500 published properties, and
// 1,000 selected edits whose properties two inspectors show (the second
// inspector finds every data object already registered). Reported per item.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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
    State.PauseTiming();
    First->GetRoot()->Clear();
    Second->GetRoot()->Clear();
    State.ResumeTiming();
  }
  State.counters["per_item"] = benchmark::Counter(double(Items), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  State.counters["data_objects"] = double(DataRegister()->GetCount());
}
BENCHMARK(BM_ItemsForThousandSelected)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
