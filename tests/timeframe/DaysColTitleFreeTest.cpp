// OnUpdateColTitles is handed the column whose titles it may change: a
// handler that deletes that column (or another one) while the view retitles
// its columns leaves a view that goes on with the columns that are left.
// The template's date events, the titles and OnKeyDown may also free the
// view itself (its form closes) while the template moves its days.
#include <gtest/gtest.h>

#include <functional>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysColTitleFreeTest : public DaysFixture {
 protected:
  void SetUp() override { ShowView(600, 400, 14); }
};

TEST_F(DaysColTitleFreeTest, AHandlerDeletingAColumnItIsHandedLeavesTheOthersWorking) {
  enum TWhen { AddColumn, NewDate, NewFormat, LinearTemplate };
  struct {
    const char* Name;
    TWhen When;
    bool Next;  // deletes the column after the one handed, not that one
    Integer Left;
  } Cases[] = {
      {"a new column's first titles", AddColumn, false, 2},
      {"a column's new date", NewDate, false, 2},
      {"a new date format, the column handed", NewFormat, false, 2},
      {"a new date format, the next column", NewFormat, true, 2},
      {"a linear template's columns", LinearTemplate, false, 2},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    V->OnUpdateColTitles = nullptr;
    V->GetTemplate()->SetActiveTemplate(agtNone);
    V->GetCols()->Clear();
    if (C.When != LinearTemplate)
      for (Integer D = 0; D < (C.When == AddColumn ? 2 : 3); ++D) Column("Room", DayA + D);
    bool Armed = true;
    Integer Handed = 0;
    V->OnUpdateColTitles = [this, &C, &Armed, &Handed](TObject*, TKxTFDaysCol* Col, String&, String& Title) {
      // The second column retitled is the one deleted (or the one after it).
      if (!Armed || ++Handed < 2) return;
      Armed = false;
      const Integer I = Col->GetIndex() + (C.Next ? 1 : 0);
      ASSERT_LT(I, V->GetCols()->Count());
      V->GetCols()->Delete(I);
      if (!C.Next) Title = "not for a deleted column";
    };
    switch (C.When) {
      case AddColumn: Handed = 1; V->GetCols()->Add()->SetSchedule("Room", DayA + 5); break;
      case NewDate: Handed = 1; V->GetCols()->Items(1)->SetSchedDate(DayA + 7); break;
      case NewFormat: V->SetDateFormat("yyyy-mm-dd"); break;
      case LinearTemplate:
        V->GetTemplate()->SetLinearName("Room");
        V->GetTemplate()->SetLinearStartDate(DayA);
        V->GetTemplate()->SetLinearDayCount(3);
        V->GetTemplate()->SetActiveTemplate(agtLinear);
        break;
    }
    EXPECT_FALSE(Armed) << "the handler ran";
    V->OnUpdateColTitles = nullptr;
    ASSERT_EQ(V->GetCols()->Count(), C.Left);
    for (Integer I = 0; I < V->GetCols()->Count(); ++I)
      EXPECT_NE(V->GetCols()->Items(I)->GetTitle(), "not for a deleted column");
    // The view goes on: it paints, retitles and takes a new date.
    Shot();
    V->SetDateFormat("dd.mm.yyyy");
    V->GetCols()->Items(0)->SetSchedDate(DayA + 20);
    Shot();
  }
}

TEST_F(DaysColTitleFreeTest, AHandlerFreeingTheViewWhileTheDaysMoveStopsTheMove) {
  enum TBy { Changing, Changed, Titles, KeyDownEvent };
  struct {
    const char* Name;
    TBy By;
    bool Comparative;
    bool Key;  // Ctrl+Right, else ScrollDays(1)
  } Cases[] = {
      {"OnDateChanging, Ctrl+Right, linear", Changing, false, true},
      {"OnDateChanged, Ctrl+Right, linear", Changed, false, true},
      {"OnDateChanging, ScrollDays, comparative", Changing, true, false},
      {"OnUpdateColTitles, ScrollDays, linear", Titles, false, false},
      {"OnUpdateColTitles, ScrollDays, comparative", Titles, true, false},
      {"OnKeyDown, Ctrl+Right, linear", KeyDownEvent, false, true},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!Form) {
      Build();
      SetUp();
    }
    TKxTFDaysTemplate* T = V->GetTemplate();
    if (C.Comparative) {
      T->GetCompNames()->Add("Room");
      T->GetCompNames()->Add("Hall");
      T->SetCompDate(DayA);
      T->SetActiveTemplate(agtComparative);
    } else {
      T->SetLinearName("Room");
      T->SetLinearStartDate(DayA);
      T->SetLinearDayCount(3);
      T->SetActiveTemplate(agtLinear);
    }
    ASSERT_GE(V->GetCols()->Count(), 2);
    auto Free = [this] { Form.reset(); };
    switch (C.By) {
      case Changing: V->OnDateChanging = [Free](TObject*, TDateTime&) { Free(); }; break;
      case Changed: V->OnDateChanged = TNotifyEvent([Free](TObject*) { Free(); }); break;
      case Titles:
        V->OnUpdateColTitles = [Free](TObject*, TKxTFDaysCol*, String&, String&) { Free(); };
        break;
      case KeyDownEvent:
        V->OnKeyDown = TKeyEvent([Free](TObject*, Word&, TShiftState) { Free(); });
        break;
    }
    if (C.Key) {
      V->SetFocus();
      Application->ProcessMessages();
      SimulateKeyPress(VK_RIGHT, false, true);
      Application->ProcessMessages();
    } else {
      V->ScrollDays(1);
    }
    EXPECT_EQ(Form, nullptr);
    Form.reset();
  }
}

}  // namespace
