// Glance views on a shown form, wired to a manager whose appointments come
// from a memory store, and a small viewer that lists a cell's appointments
// as lines of a fixed height.
#pragma once

#include <chrono>

#include "KxTFGlance.h"
#include "KxTFMonths.h"
#include "KxTFWeeks.h"
#include "TimeframeTestSupport.h"

namespace tftest {

// The day the glance tests book on: 2023-03-27, a Monday.
constexpr TDateTime GlanceMon = 45012;
inline TDateTime GlanceTime(Word H, Word Mi = 0) { return EncodeTime(H, Mi, 0, 0); }

// A viewer that lists the appointments of a cell, one line of LineHeight
// pixels each, filled with the appointment's colour.
class LineViewer : public TKxTFGlanceViewer {
 public:
  using TKxTFGlanceViewer::TKxTFGlanceViewer;
  static constexpr Integer LineHeight = 12;
  void SetVisible(bool Value) override { Visible = Value; }
  void Refresh() override { ++Refreshes; }
  void Realign() override { ++Realigns; }
  void PaintTo(TCanvas* C, TKxTFGlanceCell* Cell) override {
    SetTo(Cell);
    const TRect B = CalcBoundsRect(Cell);
    for (Integer I = 0; I < ApptCount(); ++I) {
      TRect R(B.Left, B.Top + I * LineHeight, B.Right, B.Top + (I + 1) * LineHeight - 1);
      if (R.Bottom > B.Bottom) break;
      C->Brush()->SetColor(clTeal);
      C->FillRect(R);
    }
  }
  TKxTFAppt* GetApptAt(Integer X, Integer Y) override {
    const Integer I = Y < 0 ? -1 : Y / LineHeight;
    return I >= 0 && I < ApptCount() ? GetAppt(I) : nullptr;
  }
  bool Visible = false;
  Integer Refreshes = 0, Realigns = 0;
};

// The day number of a civil date, counted as the platform counts dates.
inline TDateTime ChronoDay(std::chrono::sys_days D) {
  using namespace std::chrono;
  return TDateTime((D - sys_days(year(1899) / December / 30)).count());
}

class GlanceFixture : public ::testing::Test {
 protected:
  GlanceFixture() : Clock(At(2023, 3, 27, 9)) {
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 900, 700);
  }
  ~GlanceFixture() override {
    Form.reset();
    M.reset();
  }

  // A view of class T on the form at the given bounds, without a border.
  template <class T>
  T* Make(Integer L, Integer Tp, Integer W, Integer H) {
    auto* V = new T(Form.get());
    V->SetParent(Form.get());
    V->SetBorderStyle(bsNone);
    V->SetBounds(L, Tp, W, H);
    return V;
  }
  void Show() {
    Form->Show();
    Pump();
  }
  static void Pump() { Application->ProcessMessages(); }

  static TPoint Mid(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
  // The middle of a cell's body (below its title).
  static TPoint BodyPt(TKxTFCustomGlance* G, TKxTFGlanceCell* C) { return Mid(G->CellBodyRect(C)); }

  static void Click(TControl* V, TPoint P, Integer Key = 0) {
    if (Key) SimulateKeyDown(Key);
    SimulateClick(V->ClientToScreen(P));
    Pump();
    if (Key) SimulateKeyUp(Key);
    Pump();
  }
  // Drags with the left button from one point to another, through a point
  // a few pixels off the first so the drag starts.
  static void Drag(TControl* From, TPoint A, TControl* To, TPoint B) {
    SimulateClick(From->ClientToScreen(TPoint(1, 1)), TSimButton::Right);
    Pump();
    SimulateMouseDown(From->ClientToScreen(A));
    Pump();
    SimulateMouseMove(From->ClientToScreen(TPoint(A.X + 3, A.Y + 3)));
    Pump();
    SimulateMouseMove(From->ClientToScreen(TPoint(A.X + 8, A.Y + 8)));
    Pump();
    SimulateMouseMove(To->ClientToScreen(B));
    Pump();
    SimulateMouseUp(To->ClientToScreen(B));
    Pump();
  }

 public:
  // Dates of the cells, row by row, as day offsets from Base; a split
  // cell shows "parent/sub".
  static std::vector<String> Grid(TKxTFCustomGlance* G, TDateTime Base) {
    std::vector<String> R;
    auto Off = [&](TKxTFGlanceCell* C) { return IntToStr(Int64(C->GetCellDate() - Base)); };
    for (Integer Row = 0; Row < G->GetRowCount(); ++Row)
      for (Integer Col = 0; Col < G->GetColCount(); ++Col) {
        TKxTFGlanceCell* C = G->GetCells()->GetCell(Col, Row);
        R.push_back(C->IsSplit() ? Off(C) + "/" + Off(C->GetSubCell()) : Off(C));
      }
    return R;
  }
 protected:
  static std::vector<Int64> Selected(TKxTFCustomGlance* G, TDateTime Base) {
    std::vector<Int64> R;
    for (Integer I = 0; I < G->Sel()->Count(); ++I) R.push_back(Int64(G->Sel()->GetDate(I) - Base));
    return R;
  }

  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  std::unique_ptr<TForm> Form;
};

}  // namespace tftest
