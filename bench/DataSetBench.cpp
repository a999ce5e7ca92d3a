// Navigating, editing and posting 100,000 records of the in-memory test
// dataset: the cost of the dataset machinery itself (buffer ring, state
// machine, field access) over a trivial store.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "../tests/platform/DBTestDataSet.h"

using namespace vcl;
using namespace vcl::testing;

namespace {

// Measures what the dataset layer costs per record when filling, walking, editing and searching a
// table of this many rows. Each case builds its table through the same helper, and all but the
// append case do so before timing starts. Two cases also attach data links through a data source,
// one to widen the buffer window and one to weigh notifications against a dataset with no source.
// Cases without a fixed iteration count let the library choose it.
constexpr int Records = 100000;

// Returns an open table of N rows, placed on the first, with ID equal to the row index;
// BM_LocateLast relies on that.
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
    // Building, filling and destroying the table are all timed here, unlike in the other cases.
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
    // Using the sum keeps the compiler from dropping the reads.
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
  // Declared after the source and the dataset, so it is destroyed before both.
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

// What the data source's notices cost a scroll: the same walk over the
// records with two controls' links attached and with no data source at all,
// in alternating turns; the ratio of the best turns is printed.
class TBenchControlLink : public TDataLink {
 public:
  TBenchControlLink() { SetVisualControl(true); }
  Integer Scrolls = 0;

 protected:
  // Counting is all the override does, so the measured difference is the cost of delivering the
  // notice and not of any drawing.
  void DataSetScrolled(Integer) override { ++Scrolls; }
};

// Wall-clock seconds for one full walk, including the move back to the first record.
double ScrollSeconds(TDataSet* DS) {
  const auto Start = std::chrono::steady_clock::now();
  for (DS->First(); !DS->Eof(); DS->Next()) {
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void BM_ScrollTwoLinkedControlsVsNoSource(benchmark::State& State) {
  auto Bare = MakeDataSet(Records);
  // A second, identical table, so that the bare one never has a source attached.
  auto Linked = MakeDataSet(Records);
  TDataSource Source(nullptr);
  Source.SetDataSet(Linked.get());
  TBenchControlLink Grid, Edit;
  Grid.SetDataSource(&Source);
  Edit.SetDataSource(&Source);
  // Starts above any real time, so the first turn replaces it. Keeping the lowest of five
  // alternating turns reduces the effect of outside load on the ratio: 12 ms linked against 10 ms
  // bare gives 1.2.
  double BestBare = 1e9, BestLinked = 1e9;
  for (auto _ : State) {
    for (int Turn = 0; Turn < 5; ++Turn) {
      BestBare = std::min(BestBare, ScrollSeconds(Bare.get()));
      BestLinked = std::min(BestLinked, ScrollSeconds(Linked.get()));
    }
  }
  State.counters["ratio"] = BestLinked / BestBare;
  std::printf("scroll over %d records: no data source %.2f ms, two linked controls %.2f ms, ratio %.2f\n", Records,
              BestBare * 1e3, BestLinked * 1e3, BestLinked / BestBare);
  benchmark::DoNotOptimize(Grid.Scrolls + Edit.Scrolls);
}
BENCHMARK(BM_ScrollTwoLinkedControlsVsNoSource)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EditPost(benchmark::State& State) {
  auto DS = MakeDataSet(Records);
  TField* Amount = DS->FieldByName("Amount");
  for (auto _ : State) {
    for (DS->First(); !DS->Eof(); DS->Next()) {
      // A field can be assigned only in an edit state, and Post ends that state before the walk
      // moves on. Amounts grow by 1 with each pass, which changes neither the row count nor the
      // order.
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
    // ID 99999 is in the last row, the farthest from First.
    benchmark::DoNotOptimize(DS->Locate("ID", Records - 1, {}));
  }
  // Counts the whole table for each search, so the rate reads as records per second, not searches.
  State.SetItemsProcessed(State.iterations() * Records);
}
BENCHMARK(BM_LocateLast)->Unit(benchmark::kMillisecond);

}  // namespace
