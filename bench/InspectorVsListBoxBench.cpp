// The inspector's rows beside the platform list box holding the same texts,
// in one run: for 1, 100 and 1,000 selected controls (buttons, edits,
// labels and check boxes, whose captions bring the multi-line caption rows)
// the rows are built, a screen of them painted and the rows cleared; the
// list box adds one "name=value" line per inspector row, paints the same
// screen and clears its items. Prints processor microseconds per row of
// each and their ratios; building and clearing should stay within 10x the
// list box per row at every size (so both grow linearly), painting within
// 1.5x.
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
  double Build = 1e9, Paint = 1e9, Clear = 1e9;  // processor seconds, the best of the runs
  Integer Rows = 0;
  void Keep(const TFigures& F) {
    Build = std::min(Build, F.Build);
    Paint = std::min(Paint, F.Paint);
    Clear = std::min(Clear, F.Clear);
    Rows = F.Rows;
  }
};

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

}  // namespace

// With a number, only the inspector's rows of that many controls are built,
// painted and cleared (for profiling), as many times as a second number says.
int main(int argc, char** argv) {
  if (argc > 1) {
    const int Times = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    for (int K = 0; K < Times; ++K) {
      std::vector<String> Texts;
      const TFigures F = InspectorRun(Integer(std::atoi(argv[1])), Texts);
      std::printf("%d rows: build %.3f s, paint %.3f ms, clear %.3f s\n", F.Rows, F.Build, F.Paint * 1e3, F.Clear);
    }
    return 0;
  }
  std::printf("%-8s %6s | %-28s | %-28s | %-28s\n", "controls", "rows", "build us/row insp list ratio",
              "paint ms insp list ratio", "clear us/row insp list ratio");
  for (Integer Count : {1, 100, 1000}) {
    const int Runs = Count >= 1000 ? 2 : 5;
    TFigures Insp, List, Batched;
    std::vector<String> Texts;
    for (int R = 0; R < Runs; ++R) {
      Insp.Keep(InspectorRun(Count, Texts));
      List.Keep(ListBoxRun(Texts, false));
      Batched.Keep(ListBoxRun(Texts, true));
    }
    const double Rows = std::max<Integer>(Insp.Rows, 1);
    const double Build = Insp.Build / List.Build, Paint = Insp.Paint / List.Paint, Clear = Insp.Clear / List.Clear;
    std::printf("%-8d %6d | %7.2f %7.2f %5.1f %-6s | %7.3f %7.3f %5.2f %-6s | %7.3f %7.3f %5.1f %-6s\n", Count,
                Insp.Rows, Insp.Build / Rows * 1e6, List.Build / Rows * 1e6, Build, Verdict(Build, 10),
                Insp.Paint * 1e3, List.Paint * 1e3, Paint, Verdict(Paint, 1.5), Insp.Clear / Rows * 1e6,
                List.Clear / Rows * 1e6, Clear, Verdict(Clear, 10));
    std::printf("%-8s %6s | %7s %7.2f %5.1f %-6s | %7s %7.3f %5.2f %-6s | %7s %7.3f %5.1f\n", "", "batched", "",
                Batched.Build / Rows * 1e6, Insp.Build / Batched.Build, "", "", Batched.Paint * 1e3,
                Insp.Paint / Batched.Paint, "", "", Batched.Clear / Rows * 1e6, Insp.Clear / Batched.Clear);
  }
  std::printf("goals: build and clear within 10x the list box per row, paint within 1.5x (the list box filled a\n"
              "line at a time; the batched line fills it inside BeginUpdate/EndUpdate, for comparison)\n");
  return 0;
}
