// The day view's appointment map against a plain interval partitioning
// (sorted starts and a priority queue of running ends) on the same rows:
// 100, 1,000 and 10,000 appointments that overlap heavily in one column
// (goal: the map within 3x of the partitioning); then one
// column of 10,000 appointments that all overlap, wide enough that each is
// drawn, painted and hit-tested beside the partitioning of the same input
// that fills the same rectangles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <queue>
#include <vector>

#include "CpuClock.h"
#include "KxTFDays.h"
#include "KxTFUtils.h"
#include "gfx/Graphics.h"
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

// Every one overlaps all the others: starts between 08:00 and 08:59, ends
// between 12:00 and 15:59.
std::vector<Span> AllOverlapping(int N) {
  std::vector<Span> R;
  for (int I = 0; I < N; ++I) R.push_back({480 + (I * 7) % 60, 720 + (I * 11) % 240});
  return R;
}

// A view with one column whose schedule holds the spans, in the spans' order.
struct DayColumn {
  explicit DayColumn(int N) : DayColumn(Spans(N)) {}
  explicit DayColumn(std::vector<Span> Data) : Manager(nullptr) {
    const int N = int(Data.size());
    Manager.Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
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
  void Paint() { View->PaintTo(Target.Canvas(), 0, 0); }
  // A point in every pixel column of the busy rows, as a mouse moving over
  // them finds its appointment.
  Integer HitTests() {
    Integer Found = 0;
    const TRect R = View->CellRect(0, View->TimeToRow(EncodeTime(10, 0, 0, 0)));
    if (R.Bottom <= R.Top) std::abort();  // the row must show
    for (Integer X = R.Left; X < R.Right; ++X)
      if (View->PtToCell(X, R.Top + 2).Appt) ++Found;
    return Found;
  }
  TBitmap Target{1000, 200};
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
Integer Partition(const std::vector<Span>& Data, std::vector<Integer>* Out = nullptr) {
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
  if (Out) Out->swap(ColumnOf);
  return Columns;
}

void BM_Map(benchmark::State& St) {
  DayColumn D(int(St.range(0)));
  for (auto _ : St) D.Rebuild();
  St.counters["subcolumns"] = D.Columns();
}
BENCHMARK(BM_Map)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Partition(benchmark::State& St) {
  auto Data = Spans(int(St.range(0)));
  Integer C = 0;
  for (auto _ : St) C = Partition(Data);
  St.counters["subcolumns"] = C;
}
BENCHMARK(BM_Partition)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Ten thousand appointments that all overlap need ten thousand sub-columns:
// the column is 30,000 pixels wide (a bitmap side may not pass 32,767) and
// the gap kept free beside each appointment (ApptBuffer) is 0, so every one
// is a 3-pixel rectangle that the view really draws.
constexpr int Wide = 10000;
constexpr Integer SubWidth = 3;

// The floor a painter of the same input needs: the spans read from the
// schedule's appointments (as any layout of them must read them), the
// partitioning, each appointment's rectangle by the view's geometry (the
// cell's left and width, the rows' tops and height, the grid start, the
// split of the cell into equal sub-columns, the buffer), and each rectangle
// filled, clipped to the data area, on a bitmap of the view's size.
struct PartitionPainter {
  PartitionPainter(TKxTFDays* V) : View(V), Target(V->ClientWidth(), V->ClientHeight()) {
    Schedule = V->GetCols()->Items(0)->Schedule();
    const TRect Top = V->VirtualCellRect(0, V->GetTopRow());
    CellLeft = Top.Left;
    CellWidth = RectWidth(Top);
    RowHeight = RectHeight(Top);
    Row0Top = Top.Top - V->GetTopRow() * RowHeight;
    const TDateTime G = V->GetGridStartTime();
    GridStart = Integer(std::lround((G - std::floor(G)) * 1440));
    Gran = V->GetGranularity();
    Buffer = V->GetApptBuffer();
    Rows = V->RowCount();
    Data = V->GetDataAreaRect();
  }
  void Layout() {
    Spans.clear();
    for (Integer I = 0; I < Schedule->ApptCount(); ++I) {
      TKxTFAppt* A = Schedule->GetAppt(I);
      Spans.push_back({Integer(std::lround(A->StartTime() * 1440)),
                       Integer(std::lround(A->EndTime() * 1440))});
    }
    Columns = Partition(Spans, &ColumnOf);
    Rects.resize(Spans.size());
    const Integer Base = CellWidth / Columns, Rem = CellWidth % Columns;
    for (size_t I = 0; I < Spans.size(); ++I) {
      const Integer C = ColumnOf[I] - 1;
      const Integer L = CellLeft + std::min(C, Rem) * (Base + 1) + std::max(C - Rem, 0) * Base;
      Integer S = FloorDiv(Spans[I].StartMin - GridStart, Gran);
      Integer E = std::min(FloorDiv(Spans[I].EndMin - 1 - GridStart, Gran), Rows - 1);
      if (S < 0 && E >= 0) S = 0;
      Rects[I] = TRect{L, Row0Top + S * RowHeight, L + (C < Rem ? Base + 1 : Base) - Buffer,
                       Row0Top + (E + 1) * RowHeight};
    }
  }
  void Fill() {
    TCanvas* C = Target.Canvas();
    for (const TRect& R : Rects) {
      const TRect Shown{std::max(R.Left, Data.Left), std::max(R.Top, Data.Top),
                        std::min(R.Right, Data.Right), std::min(R.Bottom, Data.Bottom)};
      if (Shown.Right > Shown.Left && Shown.Bottom > Shown.Top) FillSolid(C, Shown, clAqua);
    }
  }
  void Paint() {
    Layout();
    Fill();
  }
  // How many rectangles show in the data area, and the pixels they would
  // cover in its rows (the sub-columns are of one width, so the total does
  // not depend on which appointment a layout puts in which sub-column).
  static Int64 Area(const std::vector<TRect>& Rs, const TRect& Data, Integer& Shown) {
    Int64 A = 0;
    Shown = 0;
    for (const TRect& R : Rs) {
      const Int64 W = std::min(R.Right, Data.Right) - std::max(R.Left, Data.Left);
      const Int64 H = std::min(R.Bottom, Data.Bottom) - std::max(R.Top, Data.Top);
      if (W > 0 && H > 0) A += Int64(R.Right - R.Left) * H, ++Shown;
    }
    return A;
  }
  Integer HitTests() {
    // By column: the appointment of the sub-column under each pixel.
    std::vector<size_t> ByColumn(size_t(Columns) + 1, 0);
    for (size_t I = 0; I < Spans.size(); ++I) ByColumn[size_t(ColumnOf[I])] = I;
    Integer Found = 0;
    const Integer Row = FloorDiv(10 * 60 - GridStart, Gran);
    const Integer Y = Row0Top + Row * RowHeight + 2;
    for (Integer X = CellLeft; X < CellLeft + CellWidth; ++X) {
      const Integer C = GetDivNum(CellWidth, Columns, X - CellLeft) + 1;
      const TRect& R = Rects[ByColumn[size_t(C)]];
      if (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom) ++Found;
    }
    return Found;
  }
  static Integer FloorDiv(Integer A, Integer B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }
  TKxTFDays* View;
  TKxTFSched* Schedule;
  TBitmap Target;
  Integer CellLeft = 0, CellWidth = 0, RowHeight = 0, Row0Top = 0, GridStart = 0, Gran = 30,
          Buffer = 0, Rows = 0;
  TRect Data;
  std::vector<Span> Spans;
  std::vector<Integer> ColumnOf;
  std::vector<TRect> Rects;
  Integer Columns = 0;
};

// The view of the wide column: 200 pixels high from 09:00 on, where every
// appointment shows.
void ShowWide(DayColumn& D) {
  const Integer W = Wide * SubWidth;
  D.Form->SetBounds(0, 0, W + 200, 200);
  D.View->SetBounds(0, 0, W + 200, 200);
  D.View->SetBorderStyle(bsNone);
  D.View->SetApptBuffer(0);
  D.View->GetCols()->Items(0)->SetWidth(W);
  D.View->TimeToTop(EncodeTime(9, 0, 0, 0));
  D.Form->HandleNeeded();
  D.View->HandleNeeded();
  D.Target.SetSize(D.View->ClientWidth(), D.View->ClientHeight());
}

void BM_Paint10000(benchmark::State& St) {
  DayColumn D(AllOverlapping(Wide));
  ShowWide(D);
  for (auto _ : St) D.Paint();
}
BENCHMARK(BM_Paint10000)->Unit(benchmark::kMillisecond);

// Prints both costs and their ratio once, measured in the same run.
struct RatioReport {
  RatioReport() {
    double Prev = 0;
    for (int N : {100, 1000, 10000}) {
      DayColumn D(N);
      auto Data = Spans(N);
      // The least of several rounds taken in turn, each long enough for the
      // processor clock.
      const int Reps = std::max(3, 200000 / N);
      double Map = 1e9, Part = 1e9;
      for (int Round = 0; Round < 5; ++Round) {
        Map = std::min(Map, Seconds([&] { D.Rebuild(); }, Reps));
        Part = std::min(Part, Seconds([&] { Partition(Data); }, Reps));
      }
      std::printf("%5d appointments: map %.3f ms (%d sub-columns), partitioning %.3f ms "
                  "(%d columns), ratio %.2fx (goal: within 3x)\n",
                  N, Map * 1e3, D.Columns(), Part * 1e3, Partition(Data), Map / Part);
      if (Prev > 0) std::printf("map cost x%.1f for 10x the appointments\n", Map / Prev);
      Prev = Map;
    }
    // Painting: the cost the appointments add to a frame (the frame of the
    // same view with an empty column taken off), against the partitioning
    // floor that lays out and fills the same rectangles.
    auto Data = AllOverlapping(Wide);
    DayColumn Busy(Data), Empty(std::vector<Span>{});
    ShowWide(Busy);
    ShowWide(Empty);
    PartitionPainter Floor(Busy.View);
    Floor.Paint();
    // Both draw: the same number of rectangles, the same pixels.
    std::vector<TRect> ViewRects;
    TKxTFSched* S = Busy.View->GetCols()->Items(0)->Schedule();
    for (Integer I = 0; I < S->ApptCount(); ++I) {
      TRect R;
      if (!Busy.View->TryGetApptRect(0, S->GetAppt(I), R)) {
        std::printf("appointment %d has no place in the map\n", int(I));
        std::fflush(stdout);
        std::abort();
      }
      ViewRects.push_back(R);
    }
    Integer ShownView = 0, ShownFloor = 0;
    const TRect DataArea = Busy.View->GetDataAreaRect();
    const Int64 AreaView = PartitionPainter::Area(ViewRects, DataArea, ShownView);
    const Int64 AreaFloor = PartitionPainter::Area(Floor.Rects, DataArea, ShownFloor);
    std::printf("10000 overlapping appointments in one %d-pixel column (%d sub-columns of %d "
                "pixels): the view shows %d rectangles (%lld pixels), the floor %d (%lld "
                "pixels)\n",
                Wide * SubWidth, Busy.Columns(), SubWidth, ShownView, (long long)AreaView,
                ShownFloor, (long long)AreaFloor);
    std::fflush(stdout);
    if (ShownView != Wide || ShownFloor != Wide) std::abort();
    const int Reps = 5;
    // The least of several rounds, taken in turn: the share is a difference
    // of two frames, which a busy machine blurs.
    double Frame = 1e9, Bare = 1e9, Lay = 1e9, Fill = 1e9;
    for (int Round = 0; Round < 5; ++Round) {
      Frame = std::min(Frame, Seconds([&] { Busy.Paint(); }, Reps));
      Bare = std::min(Bare, Seconds([&] { Empty.Paint(); }, Reps));
      Lay = std::min(Lay, Seconds([&] { Floor.Paint(); }, Reps));
      Fill = std::min(Fill, Seconds([&] { Floor.Fill(); }, Reps));
    }
    const double Map = Seconds([&] { Busy.Rebuild(); }, 3);
    std::printf("painting: frame %.2f ms, empty frame %.2f ms, appointments' share %.2f ms; "
                "floor (layout and fill) %.2f ms, of it the fill %.2f ms; ratio %.2fx "
                "(goal: within 2x); map build %.2f ms\n",
                Frame * 1e3, Bare * 1e3, (Frame - Bare) * 1e3, Lay * 1e3, Fill * 1e3,
                (Frame - Bare) / Lay, Map * 1e3);
    Integer HitsView = 0, HitsFloor = 0;
    const double Hit = Seconds([&] { HitsView = Busy.HitTests(); }, 3);
    const double HitFloor = Seconds([&] { HitsFloor = Floor.HitTests(); }, 30);
    std::printf("hit tests over %d pixel columns: view %.3f ms (%d on an appointment), "
                "partitioning %.3f ms (%d), ratio %.1fx\n",
                Wide * SubWidth, Hit * 1e3, HitsView, HitFloor * 1e3, HitsFloor, Hit / HitFloor);
  }
} Report;

}  // namespace
