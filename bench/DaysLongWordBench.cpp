// Painting a day view whose appointments each hold one 20,000-character word
// against the same view whose appointments hold the same characters in
// words of eight letters, in the same run: a long word must cost no more
// than the text in words (it is broken where it reaches the edge of its box,
// and an ellipsis is found by halving, not by measuring every shorter start).
// Prints both costs per frame, in processor time, and their ratio, with the
// appointment texts drawn on one line (an end ellipsis) and formatted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "CpuClock.h"
#include "KxTFDays.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

constexpr Integer ViewW = 1280, ViewH = 800, Days = 5, PerDay = 6, TextLength = 20000;
constexpr TDateTime Day0 = 45012;  // a Monday

// TextLength letters; with Words, every ninth is a space.
String LongText(bool Words) {
  String S;
  S.reserve(TextLength);
  for (Integer I = 0; I < TextLength; ++I) S += Words && I % 9 == 8 ? ' ' : char('a' + I % 26);
  return S;
}

// A week of appointments, PerDay a day side by side in pairs, all with the
// same text.
struct LongWordWeek {
  explicit LongWordWeek(bool Words, bool Formatted) : Manager(nullptr), Text(LongText(Words)) {
    Manager.Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
    Manager.OnNeedAppts = TKxTFSchedEvent([this](TObject*, TKxTFSched* S) {
      const Integer Day = Integer(S->SchedDate() - Day0);
      for (Integer I = 0; I < PerDay; ++I) {
        bool New;
        TKxTFAppt* A = Manager.RequestAppt("w" + IntToStr(Day * PerDay + I), New);
        const Integer Start = 8 * 60 + (I / 2) * 150 + (I % 2) * 30;
        A->SetStartEnd(S->SchedDate(), Start / 1440.0, S->SchedDate(), (Start + 120) / 1440.0);
        A->SetDescription(Text);
        A->AddSchedule("Room");
      }
    });
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, ViewW, ViewH);
    View = new TKxTFDays(Form);
    View->SetParent(Form);
    View->SetBorderStyle(bsNone);
    View->SetBounds(0, 0, ViewW, ViewH);
    View->SetDitheredBackground(false);
    View->SetRowHdrType(rhGrid);
    View->SetRowHeight(24);
    if (Formatted) View->SetOptions(View->GetOptions() + TKxTFDaysOptions{agoFormattedDesc});
    View->SetScheduleManager(&Manager);
    View->GetTemplate()->SetLinearName("Room");
    View->GetTemplate()->SetLinearDayCount(Days);
    View->GetTemplate()->SetLinearStartDate(Day0);
    View->GetTemplate()->SetActiveTemplate(agtLinear);
    Form->HandleNeeded();
    View->HandleNeeded();
    View->TimeToTop(EncodeTime(8, 0, 0, 0));
    Integer Shown = 0;
    for (Integer C = 0; C < View->GetCols()->Count(); ++C)
      Shown += View->GetCols()->Items(C)->Schedule()->ApptCount();
    if (View->GetCols()->Count() != Days || Shown != Days * PerDay) {
      std::fprintf(stderr, "day view not laid out as meant: %d columns, %d appointments\n",
                   View->GetCols()->Count(), Shown);
      std::abort();
    }
  }
  ~LongWordWeek() { delete Form; }
  void Paint() { View->PaintTo(Target.Canvas(), 0, 0); }

  TKxTFScheduleManager Manager;
  String Text;
  TForm* Form;
  TKxTFDays* View;
  TBitmap Target{ViewW, ViewH};
};

void BM_PaintLongWords(benchmark::State& St) {
  LongWordWeek W(false, St.range(0) != 0);
  for (auto _ : St) W.Paint();
}
BENCHMARK(BM_PaintLongWords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PaintSameTextInWords(benchmark::State& St) {
  LongWordWeek W(true, St.range(0) != 0);
  for (auto _ : St) W.Paint();
}
BENCHMARK(BM_PaintSameTextInWords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both costs and their ratio, measured once in the same run.
struct LongWordReport {
  LongWordReport() {
    for (bool Formatted : {false, true}) {
      LongWordWeek Long(false, Formatted), Words(true, Formatted);
      const int Reps = 5;
      const double L = Seconds([&] { Long.Paint(); }, Reps);
      const double W = Seconds([&] { Words.Paint(); }, Reps);
      std::printf("day view %dx%d, %d appointments of %d characters (%s): one word %.2f ms per frame; "
                  "the same text in words %.2f ms; ratio %.2fx (goal: at most 1x)\n",
                  ViewW, ViewH, Days * PerDay, TextLength, Formatted ? "formatted" : "one line, ellipsis",
                  L * 1e3, W * 1e3, L / W);
      // KX_LONGWORD_PNG=<file> keeps the long words' frame, to look at.
      if (const char* Png = std::getenv("KX_LONGWORD_PNG"); Png && !Formatted) Long.Target.SaveToFile(Png);
    }
  }
} Report;

}  // namespace
