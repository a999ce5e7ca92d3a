// A year planner whose OnSelectDate frees the planner (or its form) while
// the click or key that chose the day is still being handled: the planner
// stops there and the rest of the form takes the next input. (The address
// sanitizer reports any later use of the freed planner.)
#include <gtest/gtest.h>

#include "BrennControlsSupport.h"
#include "KxYearGrid.h"
#include "vcl/ComponentWatch.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using brennctl::Pump;

namespace {

struct YearGridFreedTest : brennctl::TBrennFormTest {};

TEST_F(YearGridFreedTest, OnSelectDateFreeingThePlannerEndsTheInput) {
  struct {
    const char* Name;
    bool ByKey;
    bool FreesForm;
  } Cases[] = {
      {"a click on a day frees the planner", false, false},
      {"a click on a day frees the form", false, true},
      {"the Right key frees the planner", true, false},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!F) {
      F = CreateNewForm<TForm>(nullptr);
      F->Show();
    }
    F->SetBounds(40, 40, 900, 420);
    auto* Other = Add<TEdit>(5, 380, 120, 24);
    auto* G = Add<TKxYearGrid>(5, 5);
    G->SetYear(2024);
    G->SetToday(2024, 3, 12);
    Pump();
    Integer Col = 0, Row = 0;
    ASSERT_TRUE(G->DateToCell(EncodeDate(2024, 3, 5), Col, Row));
    const TRect Day = G->CellRect(Col, Row);
    Click(G, Day.Left + 3, Day.Top + 3);
    vcl::TComponentWatch GridWatch(G), FormWatch(F);
    bool Fired = false;
    G->OnSelectDate = [&](TObject*, TDateTime, String, TColor) {
      if (Fired) return;
      Fired = true;
      if (C.FreesForm) delete F;
      else delete G;
    };
    if (C.ByKey) {
      SimulateKeyPress(VK_RIGHT);
      Pump();
    } else {
      Integer NextCol = 0, NextRow = 0;
      ASSERT_TRUE(G->DateToCell(EncodeDate(2024, 3, 20), NextCol, NextRow));
      const TRect Next = G->CellRect(NextCol, NextRow);
      Click(G, Next.Left + 3, Next.Top + 3);
    }
    EXPECT_TRUE(Fired);
    EXPECT_TRUE(GridWatch.Gone());
    ASSERT_EQ(FormWatch.Gone(), C.FreesForm);
    if (FormWatch.Gone()) {
      F = nullptr;
      SimulateKeyPress(VK_RIGHT);
      Pump();
      continue;
    }
    Other->SetFocus();
    Pump();
    SimulateText("z");
    Pump();
    EXPECT_EQ(Other->GetText(), "z");
    delete Other;
  }
}

}  // namespace
