// The inspector's rows beside the platform list box holding the same texts,
// in one run: for 1, 100 and 1,000 selected controls (buttons, edits,
// labels and check boxes, whose captions bring the multi-line caption rows)
// the rows are built, a screen of them painted and the rows cleared; the
// list box adds one "name=value" line per inspector row, paints the same
// screen and clears its items. Each size runs several turns; prints the
// median processor microseconds per row of each side, the median of the
// turns' ratios and the worst turn's; building and clearing should stay
// within 10x the list box per row at every size (so both grow linearly),
// painting within 1.5x, in every turn.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "CpuClock.h"

#include "KxInspector.h"
#include "gfx/Graphics.bitmap.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

constexpr Integer ViewWidth = 400, ViewHeight = 600;

std::vector<TControl*> MakeControls(TForm* Form, Integer Count) {
  std::vector<TControl*> Controls;
  for (Integer I = 0; I < Count; ++I) {
    TControl* C = nullptr;
    switch (I % 4) {
      case 0: C = new TButton(Form); break;
      case 1: C = new TEdit(Form); break;
      case 2: C = new TLabel(Form); break;
      default: C = new TCheckBox(Form); break;
    }
    C->SetName("Control" + IntToStr(I));
    Controls.push_back(C);
  }
  return Controls;
}

void CollectTexts(TKxCustomInspectorItem* Parent, std::vector<String>& Texts) {
  for (Integer I = 0; I < Parent->GetCount(); ++I) {
    TKxCustomInspectorItem* It = Parent->GetItems(I);
    Texts.push_back(It->GetDisplayName() + "=" + It->GetValueText());
    CollectTexts(It, Texts);
  }
}

struct TFigures {
  double Build = 0, Paint = 0, Clear = 0;  // processor seconds
  Integer Rows = 0;
};

// The middle of the values (the mean of the two middle ones for an even
// count) and the largest.
double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  const size_t N = V.size();
  return N == 0 ? 0 : (N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2);
}
double Worst(const std::vector<double>& V) { return V.empty() ? 0 : *std::max_element(V.begin(), V.end()); }

// The paint of one screen, repeated until it has taken a measurable time.
double PaintSeconds(const std::function<void()>& Paint) {
  Paint();
  Integer Reps = 0;
  const double T0 = CpuSeconds();
  double T = 0;
  do {
    Paint();
    ++Reps;
    T = CpuSeconds() - T0;
  } while (T < 0.05);
  return T / Reps;
}

// One run over Count controls; Texts receives the texts of the rows.
TFigures InspectorRun(Integer Count, std::vector<String>& Texts) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(0, 0, ViewWidth + 20, ViewHeight + 40);
  std::vector<TControl*> Controls = MakeControls(Form.get(), Count);
  auto* Insp = new TKxInspector(Form.get());
  Insp->SetParent(Form.get());
  Insp->SetBounds(0, 0, ViewWidth, ViewHeight);
  Insp->HandleNeeded();
  TFigures F;
  const double T0 = CpuSeconds();
  Insp->BeginUpdate();
  for (TControl* C : Controls) TKxInspectorPropData::New(Insp->GetRoot(), C, tkProperties);
  Insp->EndUpdate();
  F.Build = CpuSeconds() - T0;
  Texts.clear();
  CollectTexts(Insp->GetRoot(), Texts);
  F.Rows = Integer(Texts.size());
  TBitmap Frame;
  Frame.SetSize(ViewWidth, ViewHeight);
  F.Paint = PaintSeconds([&] { Insp->PaintTo(Frame.Canvas(), 0, 0); });
  const double T1 = CpuSeconds();
  Insp->GetRoot()->Clear();
  F.Clear = CpuSeconds() - T1;
  return F;
}

TFigures ListBoxRun(const std::vector<String>& Texts, bool Batched) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(0, 0, ViewWidth + 20, ViewHeight + 40);
  auto* List = new TListBox(Form.get());
  List->SetParent(Form.get());
  List->SetBounds(0, 0, ViewWidth, ViewHeight);
  List->HandleNeeded();
  TFigures F;
  const double T0 = CpuSeconds();
  if (Batched) List->Items()->BeginUpdate();
  for (const String& S : Texts) List->Items()->Add(S);
  if (Batched) List->Items()->EndUpdate();
  F.Build = CpuSeconds() - T0;
  F.Rows = Integer(Texts.size());
  TBitmap Frame;
  Frame.SetSize(ViewWidth, ViewHeight);
  F.Paint = PaintSeconds([&] { List->PaintTo(Frame.Canvas(), 0, 0); });
  const double T1 = CpuSeconds();
  List->Items()->Clear();
  F.Clear = CpuSeconds() - T1;
  return F;
}

const char* Verdict(double Ratio, double Goal) { return Ratio <= Goal ? "ok" : "MISSED"; }

// The figures of one kind over the turns: each turn's inspector and list box
// figures and their ratio.
struct TSeries {
  std::vector<double> Insp, List, Ratio;
  void Add(double I, double L) {
    Insp.push_back(I);
    List.push_back(L);
    Ratio.push_back(I / L);
  }
};

}  // namespace

// With a number, only the inspector's rows of that many controls are built,
// painted and cleared (for profiling), as many times as a second number says.
int main(int argc, char** argv) {
  if (argc > 1) {
    const int Times = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    for (int K = 0; K < Times; ++K) {
      std::vector<String> Texts;
      const TFigures F = InspectorRun(Integer(std::atoi(argv[1])), Texts);
      std::printf("%d rows: build %.2f ms, paint %.3f ms, clear %.3f ms\n", F.Rows, F.Build * 1e3, F.Paint * 1e3,
                  F.Clear * 1e3);
    }
    return 0;
  }
  // Turns alternate which side runs first, so neither always meets the
  // other's leftovers; the ratio is taken within each turn (both sides under
  // the same load) and the median and the worst turn are printed. The goals
  // hold for the worst turn.
  std::printf("%-8s %6s | %-35s | %-35s | %-35s\n", "controls", "rows", "build us/row insp list ratio worst",
              "paint ms insp list ratio worst", "clear us/row insp list ratio worst");
  for (Integer Count : {1, 100, 1000}) {
    const int Turns = Count >= 1000 ? 5 : 9;
    TSeries Build, Paint, Clear, BBuild, BPaint, BClear;
    std::vector<String> Texts;
    Integer Rows = 0;
    // A turn first that is not counted: what either side makes once in a
    // program (fonts, type information, registers) is not charged to a turn.
    {
      std::vector<String> Warm;
      (void)InspectorRun(Count, Warm);
      (void)ListBoxRun(Warm, false);
    }
    for (int T = 0; T < Turns; ++T) {
      TFigures Insp, List, Batched;
      if (T % 2 == 0 || Texts.empty()) {
        Insp = InspectorRun(Count, Texts);
        List = ListBoxRun(Texts, false);
        Batched = ListBoxRun(Texts, true);
      } else {
        List = ListBoxRun(Texts, false);
        Batched = ListBoxRun(Texts, true);
        Insp = InspectorRun(Count, Texts);
      }
      Rows = std::max<Integer>(Insp.Rows, 1);
      Build.Add(Insp.Build, List.Build);
      Paint.Add(Insp.Paint, List.Paint);
      Clear.Add(Insp.Clear, List.Clear);
      BBuild.Add(Insp.Build, Batched.Build);
      BPaint.Add(Insp.Paint, Batched.Paint);
      BClear.Add(Insp.Clear, Batched.Clear);
    }
    const double PerRow = 1e6 / double(Rows);
    // Inspector and list box medians (the inspector's left out on the
    // batched line, where it repeats the line above), the median and the
    // worst ratio, the verdict of the worst against Goal (none without one).
    auto Line = [&](const TSeries& S, double Scale, double Goal, int Digits, bool ShowInsp, const char* End) {
      if (ShowInsp)
        std::printf("%7.*f ", Digits, Median(S.Insp) * Scale);
      else
        std::printf("%7s ", "");
      std::printf("%7.*f %5.*f %5.*f %-6s%s", Digits, Median(S.List) * Scale, Digits - 1, Median(S.Ratio),
                  Digits - 1, Worst(S.Ratio), Goal > 0 ? Verdict(Worst(S.Ratio), Goal) : "", End);
    };
    std::printf("%-8d %6d | ", Count, Rows);
    Line(Build, PerRow, 10, 2, true, " | ");
    Line(Paint, 1e3, 1.5, 3, true, " | ");
    Line(Clear, PerRow, 10, 3, true, "\n");
    std::printf("%-8s %6s | ", "", "batched");
    Line(BBuild, PerRow, 0, 2, false, " | ");
    Line(BPaint, 1e3, 0, 3, false, " | ");
    Line(BClear, PerRow, 0, 3, false, "\n");
  }
  std::printf("goals: build and clear within 10x the list box per row, paint within 1.5x, in the worst turn\n"
              "(medians of the turns; the list box filled a line at a time; the batched line fills it inside\n"
              "BeginUpdate/EndUpdate, for comparison)\n");
  return 0;
}
