// Navigating, editing and posting 100,000 records of the in-memory test
// dataset: the cost of the dataset machinery itself (buffer ring, state
// machine, field access) over a trivial store.
#include <benchmark/benchmark.h>

#include "../tests/platform/DBTestDataSet.h"

using namespace vcl;
using namespace vcl::testing;

namespace {

constexpr int Records = 100000;

std::unique_ptr<TTestDataSet> MakeDataSet(int N) {
  auto DS = std::make_unique<TTestDataSet>();
  DS->FieldDefs()->Add("ID", ftInteger);
  DS->FieldDefs()->Add("Name", ftString, 30);
  DS->FieldDefs()->Add("Amount", ftFloat);
  DS->Open();
  TField* ID = DS->FieldByName("ID");
  TField* Name = DS->FieldByName("Name");
  TField* Amount = DS->FieldByName("Amount");
  for (int I = 0; I < N; ++I) {
    DS->Append();
    ID->SetAsInteger(I);
    Name->SetAsString("Name " + IntToStr(I));
    Amount->SetAsFloat(I * 0.5);
    DS->Post();
  }
  DS->First();
  return DS;
}

void BM_AppendPost(benchmark::State& State) {
  for (auto _ : State) {
    auto DS = MakeDataSet(Records);
    benchmark::DoNotOptimize(DS->RecordCount());
  }
  State.SetItemsProcessed(State.iterations() * Records);
}
BENCHMARK(BM_AppendPost)->Unit(benchmark::kMillisecond);

void BM_NavigateAndRead(benchmark::State& State) {
  auto DS = MakeDataSet(Records);
  TField* Amount = DS->FieldByName("Amount");
  for (auto _ : State) {
    double Sum = 0;
    for (DS->First(); !DS->Eof(); DS->Next()) Sum += Amount->AsFloat();
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(State.iterations() * Records);
}
BENCHMARK(BM_NavigateAndRead)->Unit(benchmark::kMillisecond);

// A grid-sized window: every step moves the ring of 30 buffers.
void BM_NavigateWithGridWindow(benchmark::State& State) {
  auto DS = MakeDataSet(Records);
  TDataSource Source(nullptr);
  Source.SetDataSet(DS.get());
  TDataLink Link;
  Link.SetDataSource(&Source);
  Link.SetBufferCount(30);
  for (auto _ : State) {
    for (DS->First(); !DS->Eof(); DS->Next()) {
    }
  }
  State.SetItemsProcessed(State.iterations() * Records);
}
BENCHMARK(BM_NavigateWithGridWindow)->Unit(benchmark::kMillisecond);

void BM_EditPost(benchmark::State& State) {
  auto DS = MakeDataSet(Records);
  TField* Amount = DS->FieldByName("Amount");
  for (auto _ : State) {
    for (DS->First(); !DS->Eof(); DS->Next()) {
      DS->Edit();
      Amount->SetAsFloat(Amount->AsFloat() + 1);
      DS->Post();
    }
  }
  State.SetItemsProcessed(State.iterations() * Records);
}
BENCHMARK(BM_EditPost)->Unit(benchmark::kMillisecond);

void BM_LocateLast(benchmark::State& State) {
  auto DS = MakeDataSet(Records);
  for (auto _ : State) {
    DS->First();
    benchmark::DoNotOptimize(DS->Locate("ID", Records - 1, {}));
  }
  State.SetItemsProcessed(State.iterations() * Records);
}
BENCHMARK(BM_LocateLast)->Unit(benchmark::kMillisecond);

}  // namespace
