// Focus and click handlers of the day view that free the view (closing its
// form). The view stops (its DoEnter, DoExit and focus setters look again
// after each handler), and so do the framework's focus change
// (TCustomForm::SetFocusedControl after the CM_ENTER / CM_EXIT it sent) and
// mouse message handling (TControl::WMLButtonUp / WMLButtonDblClk after
// Click / DblClick); the same focus change follows when a click beside an
// open edit commits its text and the store's post handler frees the view.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class ReviewDaysFocusClickFreeTest : public DaysFixture {
 protected:
  void Lay() {
    ShowView(500, 300, 14);
    Column();
    Column("Room", DayA + 1);
    V->TimeToTop(Hm(8));
  }
  TPoint ReviewCellAt(Integer Col, TDateTime T) {
    const TRect R = V->CellRect(Col, V->TimeToRow(T));
    return V->ClientToScreen(TPoint(R.Left + 5, R.Top + 4));
  }
};

enum TReviewFocusFree { rffEnter, rffExit, rffClick, rffDblClick, rffEditLeft };

TEST_F(ReviewDaysFocusClickFreeTest, AFocusOrClickHandlerFreeingTheViewEndsTheInput) {
  struct {
    const char* Name;
    TReviewFocusFree By;
  } Cases[] = {
      {"focus taken, OnFocusedColChanged of the entry frees the view", rffEnter},
      {"focus lost, OnFocusedRowChanged of the exit frees the view", rffExit},
      {"a click, OnClick frees the view", rffClick},
      {"a double click, OnDblClick frees the view", rffDblClick},
      {"a click beside an open edit, the store's post of its text frees the view", rffEditLeft},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Build();
    Lay();
    auto Free = TNotifyEvent([this](TObject*) { Form.reset(); });
    switch (C.By) {
      case rffEnter:
        V->OnFocusedColChanged = Free;
        SimulateClick(ReviewCellAt(1, Hm(14)));
        break;
      case rffExit: {
        V->SetFocus();
        Application->ProcessMessages();
        auto* Other = new TKxTFDays(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(520, 0, 100, 100);
        Application->ProcessMessages();
        V->OnFocusedRowChanged = Free;
        Other->SetFocus();
        break;
      }
      case rffClick:
        V->OnClick = Free;
        SimulateClick(ReviewCellAt(1, Hm(14)));
        break;
      case rffDblClick:
        V->OnDblClick = Free;
        SimulateDblClick(ReviewCellAt(1, Hm(14)));
        break;
      case rffEditLeft: {
        // Typing on an empty cell opens the edit of a new entry.
        SimulateClick(ReviewCellAt(0, Hm(9)));
        Application->ProcessMessages();
        SimulateText("zz");
        Application->ProcessMessages();
        ASSERT_TRUE(V->Editor()->GetVisible());
        auto Saved = M->OnPostAppt;
        M->OnPostAppt = TKxTFApptEvent([this, Saved](TObject* S, TKxTFAppt* A) {
          Saved(S, A);
          Form.reset();
        });
        SimulateClick(ReviewCellAt(1, Hm(14)));
        break;
      }
    }
    Application->ProcessMessages();
    EXPECT_EQ(Form, nullptr);
  }
}

}  // namespace
