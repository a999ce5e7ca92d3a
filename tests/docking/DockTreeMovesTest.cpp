// A layout repeated without a change moves no docked form, also where a
// zone is too small for its form.
#include "DockTestSupport.h"

using namespace docktest;

namespace {

// A tool form that counts the times it really moved.
class TCountedForm : public TToolForm {
 public:
  using TToolForm::TToolForm;
  void SetBounds(Integer L, Integer T, Integer W, Integer H) override {
    if (L != GetLeft() || T != GetTop() || W != GetWidth() || H != GetHeight()) ++Moves;
    TToolForm::SetBounds(L, T, W, H);
  }
  int Moves = 0;
};

class DockTreeMoves : public DockFixture {
 protected:
  TCountedForm* Counted(const char* Name) {
    auto* F = CreateNewForm<TCountedForm>(nullptr);
    F->SetName(Name);
    F->SetBounds(700, 100, 160, 120);
    F->SetDragKind(dkDock);
    Clients()[F] = new TTestDockClient(F);
    Tools.push_back(F);
    F->Show();
    return F;
  }
  std::vector<TCountedForm*> DockRow(int N, TAlign Side) {
    std::vector<TCountedForm*> Forms;
    for (int I = 0; I < N; ++I) {
      Forms.push_back(Counted(("F" + std::to_string(I)).c_str()));
      EXPECT_TRUE(Forms.back()->ManualDock(Panel, I ? Forms[size_t(I) / 2] : nullptr, Side));
    }
    return Forms;
  }
  static void Reset(const std::vector<TCountedForm*>& Forms) {
    for (auto* F : Forms) F->Moves = 0;
  }
};

TEST_F(DockTreeMoves, ZonesTooSmallForTheirFormsLeaveThemEmptyAndStill) {
  Panel->SetBounds(10, 10, 60, 12);
  auto Forms = DockRow(8, alRight);
  for (auto* F : Forms) {
    EXPECT_GE(F->GetWidth(), 0) << F->GetName();
    EXPECT_GE(F->GetHeight(), 0) << F->GetName();
  }
  Reset(Forms);
  Tree()->UpdateAll();
  Tree()->ResetBounds(true);
  for (auto* F : Forms) EXPECT_EQ(F->Moves, 0) << F->GetName();
}

}  // namespace
