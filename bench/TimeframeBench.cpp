// The schedule manager against a plain index of day lists: loading 10,000
// appointments over 50 schedule names x 30 days in batches and flushing them,
// then free and used time and conflicts over a busy day.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unordered_map>

#include "CpuClock.h"
#include "KxTFManager.h"

using namespace kx;

namespace {

// Appts is no multiple of Names * Days (1500), so the last round of rows is partial: days 0 to 19
// get 7 appointments per name, the other days 6.
constexpr int Names = 50, Days = 30, Appts = 10000;
constexpr TDateTime Day0 = 45000;

struct Row {
  String ID, Name;
  int Day;
  // Fractions of a day, as a TDateTime counts them: 0.5 is noon.
  double Start, End;
};

// Built on the first call and never changed afterwards, so callers may keep pointers to its
// elements.
const std::vector<Row>& Rows() {
  static std::vector<Row> R = [] {
    std::vector<Row> V;
    for (int I = 0; I < Appts; ++I) {
      int Slot = I / (Names * Days);  // up to 7 a day per name
      // Row 1607 has Slot 1, name Res7 and day 32 % 30 = 2, and runs from 9:15 to 10:15. Slots
      // start 75 minutes apart and last 60, so rows of one name and day never overlap.
      V.push_back({"appt" + IntToStr(I), "Res" + IntToStr(I % Names), (I / Names) % Days,
                   (8 + Slot * 1.25) / 24.0, (9 + Slot * 1.25) / 24.0});
    }
    return V;
  }();
  return R;
}

class BenchClient : public TKxTFComponent {
 public:
  using TKxTFComponent::TKxTFComponent;
};

void LoadAndFlushThroughTheManager() {
  TKxTFScheduleManager M(nullptr);
  M.Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
  M.SetSchedLoadMode(slmBatch);
  // Rows grouped by name for the batch handler.
  std::unordered_map<String, std::vector<const Row*>> ByName;
  for (const Row& R : Rows()) ByName[R.Name].push_back(&R);
  // F and T are both inclusive day bounds. A name without rows gets an empty list from operator[]
  // and adds nothing.
  M.OnLoadBatch = TKxTFLoadBatchEvent([&](TObject*, const String& N, TDateTime F, TDateTime T) {
    for (const Row* R : ByName[N]) {
      if (Day0 + R->Day < F || Day0 + R->Day > T) continue;
      bool New;
      TKxTFAppt* A = M.RequestAppt(R->ID, New);
      A->SetStartEnd(Day0 + R->Day, R->Start, Day0 + R->Day, R->End);
      A->AddSchedule(R->Name);
    }
  });
  // Declared after M, so it is destroyed first, while the manager it points to still exists.
  BenchClient C(nullptr);
  C.SetScheduleManager(&M);
  for (int N = 0; N < Names; ++N)
    for (int D = 0; D < Days; ++D) C.RetrieveSchedule("Res" + IntToStr(N), Day0 + D);
  C.ProcessBatches();
  // Every ID is unique, so a complete load gives exactly one appointment per row; a partial one
  // would make the timing meaningless.
  if (M.ApptCount() != Appts) std::abort();
  // The client gives up its schedules before the flush, and the check below demands that nothing
  // remains.
  C.ReleaseSchedules();
  M.Flush(true);
  if (M.ApptCount() != 0 || M.ScheduleCount() != 0) std::abort();
}

void LoadAndFlushBaseline() {
  // key: name and day; value: that day's appointments
  std::unordered_map<String, std::vector<Row>> Index;
  // Copies each row under a key such as "Res7|2".
  for (const Row& R : Rows()) Index[R.Name + "|" + IntToStr(R.Day)].push_back(R);
  benchmark::DoNotOptimize(Index.size());
  // Freeing the lists belongs to the measured work, as the counterpart of the manager's flush.
  Index.clear();
}

// A busy day: 200 appointments, many overlapping.
void BusyDay(TKxTFScheduleManager& M, TKxTFSched*& S) {
  S = M.RequestSchedule(static_cast<TKxTFComponent*>(nullptr), "Busy", Day0);
  for (int I = 0; I < 200; ++I) {
    TKxTFAppt* A = M.dbNewAppt("b" + IntToStr(I));
    // Starts are 7 minutes apart and wrap at 1380: number 197 starts at minute 1379 and ends at
    // 1424, still inside the day, and number 198 wraps to minute 6.
    double St = (I * 7 % 1380) / 1440.0;
    A->SetStartEnd(Day0, St, Day0, St + 45 / 1440.0);
    A->AddSchedule("Busy");
  }
}

size_t QueriesThroughTheManager(TKxTFSched* S) {
  size_t N = S->GetFreeTime().size() + S->GetUsedTime().size();
  for (int I = 0; I < S->ApptCount(); ++I) N += S->EnumConflicts(S->GetAppt(I)).size();
  return N;
}

// Marks used minutes, counts the changes between used and free, then tests all ordered pairs for
// conflicts. Times must lie within one day, or the index leaves the 1440 entries.
size_t QueriesBaseline(const std::vector<std::pair<double, double>>& Day) {
  std::vector<bool> Used(1440);
  for (auto& [S, E] : Day)
    for (int M = int(S * 1440); M <= int((E - 1 / 86400.0) * 1440); ++M) Used[size_t(M)] = true;
  size_t N = 0;
  for (int M = 1; M < 1440; ++M) N += Used[size_t(M)] != Used[size_t(M - 1)];
  for (size_t I = 0; I < Day.size(); ++I)
    for (size_t J = 0; J < Day.size(); ++J)
      N += I != J && Day[I].first <= Day[J].second && Day[J].first <= Day[I].second;
  return N;
}

void BM_LoadAndFlush_Manager(benchmark::State& St) {
  for (auto _ : St) LoadAndFlushThroughTheManager();
}
BENCHMARK(BM_LoadAndFlush_Manager)->Unit(benchmark::kMillisecond);

void BM_LoadAndFlush_Baseline(benchmark::State& St) {
  for (auto _ : St) LoadAndFlushBaseline();
}
BENCHMARK(BM_LoadAndFlush_Baseline)->Unit(benchmark::kMillisecond);

void BM_BusyDay_Manager(benchmark::State& St) {
  TKxTFScheduleManager M(nullptr);
  TKxTFSched* S;
  BusyDay(M, S);
  for (auto _ : St) benchmark::DoNotOptimize(QueriesThroughTheManager(S));
}
BENCHMARK(BM_BusyDay_Manager)->Unit(benchmark::kMicrosecond);

void BM_BusyDay_Baseline(benchmark::State& St) {
  std::vector<std::pair<double, double>> Day;
  for (int I = 0; I < 200; ++I) {
    // Must stay the same formula as in BusyDay, or the two benchmarks measure different days.
    double S = (I * 7 % 1380) / 1440.0;
    Day.push_back({S, S + 45 / 1440.0});
  }
  for (auto _ : St) benchmark::DoNotOptimize(QueriesBaseline(Day));
}
BENCHMARK(BM_BusyDay_Baseline)->Unit(benchmark::kMicrosecond);

// Prints the ratios once, measured in the same run (processor time, after a
// warm-up run: CpuClock.h).

struct RatioReport {
  // Runs while the global Report is constructed, before main, whatever benchmarks are selected.
  RatioReport() {
    double Mgr = Seconds(LoadAndFlushThroughTheManager, 10);
    double Base = Seconds(LoadAndFlushBaseline, 10);
    TKxTFScheduleManager M(nullptr);
    TKxTFSched* S;
    BusyDay(M, S);
    std::vector<std::pair<double, double>> Day;
    for (int I = 0; I < S->ApptCount(); ++I)
      Day.push_back({S->GetAppt(I)->StartTime(), S->GetAppt(I)->EndTime()});
    // Summing and printing the results keeps the compiler from dropping the queries.
    size_t Sink = 0;
    double QM = Seconds([&] { Sink += QueriesThroughTheManager(S); }, 20);
    double QB = Seconds([&] { Sink += QueriesBaseline(Day); }, 20);
    std::printf("load+flush: manager %.2f ms, baseline %.2f ms, ratio %.1fx (goal 3x)\n",
                Mgr * 1e3, Base * 1e3, Mgr / Base);
    std::printf("busy day:   manager %.1f us, baseline %.1f us, ratio %.1fx (goal 3x) [%zu]\n",
                QM * 1e6, QB * 1e6, QM / QB, Sink);
  }
} Report;

}  // namespace
