// Focus and click handlers of the day view that free the view (closing its
// form). The view itself stops (its DoEnter, DoExit and focus setters look
// again after each handler), but the framework's focus change and mouse
// message handling still touch the freed form or control afterwards:
// TCustomForm::SetFocusedControl goes on with its fields after the
// CM_ENTER / CM_EXIT it sent freed the form, and TControl::WMLButtonUp /
// WMLButtonDblClk read the control's style after Click / DblClick freed it
// (the same focus change follows when a click beside an open edit commits
// its text and the store's post handler frees the view).
// Those are faults of the framework's focus and mouse code; the cases stay
// disabled until it is mended.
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

TEST_F(ReviewDaysFocusClickFreeTest, DISABLED_AFocusOrClickHandlerFreeingTheViewEndsTheInput) {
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
        Store.Add("e", "Room", DayA + Hm(9), DayA + Hm(10));
        V->GetCols()->Items(0)->RefreshMap();
        const TRect R = V->GetApptRect(0, Find("e"));
        SimulateClick(V->ClientToScreen(TPoint(R.Left + RectWidth(R) / 2, R.Top + 8)));
        Application->ProcessMessages();
        SimulateText("zz");
        Application->ProcessMessages();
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
