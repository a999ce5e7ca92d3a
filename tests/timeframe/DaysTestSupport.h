// A day view on a shown form, wired to a manager whose appointments come
// from a memory store.
#pragma once

#include "KxTFDays.h"
#include "TimeframeTestSupport.h"

namespace tftest {

constexpr TDateTime DayA = 45012;  // 2023-03-27, a Monday

inline TDateTime Hm(Word H, Word M = 0) { return EncodeTime(H, M, 0, 0); }

class DaysFixture : public ::testing::Test {
 protected:
  DaysFixture() : Clock(At(2023, 3, 27, 9)) { Build(); }
  // A new manager, form and view (the old ones freed), on the same store.
  void Build() {
    Form.reset();
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 800, 600);
    V = new TKxTFDays(Form.get());
    V->SetParent(Form.get());
    V->SetScheduleManager(M.get());
  }
  ~DaysFixture() override {
    Form.reset();
    M.reset();
  }

  // An appointment of schedule Names on DayA from H1:M1 to H2:M2 (a later
  // day when EndDay is given).
  void Appt(const String& ID, Word H1, Word M1, Word H2, Word M2, const String& Names = "Room",
            TDateTime StartDay = DayA, TDateTime EndDay = DayA) {
    Store.Add(ID, Names, StartDay + Hm(H1, M1), EndDay + Hm(H2, M2));
  }

  TKxTFDaysCol* Column(const String& Name = "Room", TDateTime Date = DayA) {
    TKxTFDaysCol* C = V->GetCols()->Add();
    C->SetSchedule(Name, Date);
    return C;
  }

  TKxTFAppt* Find(const String& ID) { return M->FindAppt(ID); }

  // Sizes the view, without a border, and shows the form.
  void ShowView(Integer W, Integer H, Integer RowHeight = 0) {
    V->SetBounds(0, 0, W, H);
    V->SetBorderStyle(bsNone);
    if (RowHeight > 0) V->SetRowHeight(RowHeight);
    Form->Show();
    Application->ProcessMessages();
  }

  // What the view paints, kept for reading pixels with Px.
  void Shot() {
    Painted = std::make_unique<TBitmap>(V->ClientWidth(), V->ClientHeight());
    V->PaintTo(Painted->Canvas(), 0, 0);
  }
  TColor Px(Integer X, Integer Y) { return ColorToRGB(Painted->Canvas()->GetPixel(X, Y)); }
  std::unique_ptr<TBitmap> Painted;

  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  std::unique_ptr<TForm> Form;
  TKxTFDays* V;
};

}  // namespace tftest
