// The day view's appointment map against a plain interval partitioning
// (sorted starts and a priority queue of running ends) on the same rows:
// 500 and 5,000 appointments that overlap heavily in one column.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <queue>
#include <vector>

#include "CpuClock.h"
#include "KxTFDays.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

constexpr TDateTime Day0 = 45012;

struct Span {
  Integer StartMin, EndMin;  // minutes of the day, end exclusive
};

// Starts spread over the day, 30 minutes to 4 hours long: at 5,000 about
// 900 run at once around midday.
std::vector<Span> Spans(int N) {
  std::vector<Span> R;
  for (int I = 0; I < N; ++I) {
    Integer S = (I * 37) % 1200;
    Integer L = 30 + (I * 53) % 211;
    R.push_back({S, std::min(S + L, 1439)});
  }
  return R;
}

// A view with one column whose schedule holds the spans, in the spans' order.
struct DayColumn {
  explicit DayColumn(int N) : Manager(nullptr) {
    Manager.Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
    auto Data = Spans(N);
    Manager.OnNeedAppts = TKxTFSchedEvent([this, Data](TObject*, TKxTFSched*) {
      for (size_t I = 0; I < Data.size(); ++I) {
        bool New;
        TKxTFAppt* A = Manager.RequestAppt("a" + IntToStr(Int64(I)), New);
        A->SetStartEnd(Day0, Data[I].StartMin / 1440.0, Day0, Data[I].EndMin / 1440.0);
        A->AddSchedule("Busy");
      }
    });
    Form.reset(CreateNewForm<TForm>(nullptr));
    View = new TKxTFDays(Form.get());
    View->SetParent(Form.get());
    View->SetScheduleManager(&Manager);
    View->GetCols()->Add()->SetSchedule("Busy", Day0);
    if (View->GetCols()->Items(0)->Schedule()->ApptCount() != N) std::abort();
  }
  ~DayColumn() { Form.reset(); }
  void Rebuild() { View->GetCols()->Items(0)->RefreshMap(); }
  Integer Columns() {
    Integer M = 0;
    for (Integer R = 0; R < View->RowCount(); ++R)
      M = std::max(M, View->GetCols()->Items(0)->MapColCount(R));
    return M;
  }
  TKxTFScheduleManager Manager;
  std::unique_ptr<TForm> Form;
  TKxTFDays* View;
};

// The same rows (granularity 30) handed to interval partitioning: sort by
// start row, reuse the lowest free column whose last occupant has ended.
Integer Partition(const std::vector<Span>& Data) {
  std::vector<std::pair<Integer, Integer>> Rows;  // start row, end row (inclusive)
  Rows.reserve(Data.size());
  for (const Span& S : Data) Rows.push_back({S.StartMin / 30, (S.EndMin - 1) / 30});
  std::vector<size_t> Order(Rows.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Rows[A] < Rows[B]; });
  using Running = std::pair<Integer, Integer>;  // end row, column
  std::priority_queue<Running, std::vector<Running>, std::greater<>> Busy;
  std::priority_queue<Integer, std::vector<Integer>, std::greater<>> Free;
  std::vector<Integer> ColumnOf(Rows.size());
  Integer Columns = 0;
  for (size_t I : Order) {
    while (!Busy.empty() && Busy.top().first < Rows[I].first) {
      Free.push(Busy.top().second);
      Busy.pop();
    }
    Integer C;
    if (Free.empty()) {
      C = ++Columns;
    } else {
      C = Free.top();
      Free.pop();
    }
    ColumnOf[I] = C;
    Busy.push({Rows[I].second, C});
  }
  benchmark::DoNotOptimize(ColumnOf.data());
  return Columns;
}

void BM_Map(benchmark::State& St) {
  DayColumn D(int(St.range(0)));
  for (auto _ : St) D.Rebuild();
  St.counters["subcolumns"] = D.Columns();
}
BENCHMARK(BM_Map)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_Partition(benchmark::State& St) {
  auto Data = Spans(int(St.range(0)));
  Integer C = 0;
  for (auto _ : St) C = Partition(Data);
  St.counters["subcolumns"] = C;
}
BENCHMARK(BM_Partition)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Prints both costs and their ratio once, measured in the same run.
struct RatioReport {
  RatioReport() {
    double Prev = 0;
    for (int N : {500, 5000}) {
      DayColumn D(N);
      auto Data = Spans(N);
      const int Reps = N < 1000 ? 20 : 3;
      double Map = Seconds([&] { D.Rebuild(); }, Reps);
      double Part = Seconds([&] { Partition(Data); }, Reps * 10);
      std::printf("%5d appointments: map %.2f ms (%d sub-columns), partitioning %.3f ms "
                  "(%d columns), ratio %.0fx\n",
                  N, Map * 1e3, D.Columns(), Part * 1e3, Partition(Data), Map / Part);
      if (Prev > 0) std::printf("map cost x%.1f for 10x the appointments\n", Map / Prev);
      Prev = Map;
    }
  }
} Report;

}  // namespace
