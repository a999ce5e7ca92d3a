// A handler of the appointment drawing event that changes the view under
// the paint: it frees appointments (the selected one too) or the manager,
// widens the row headers or resizes the view. The paint ends without
// touching freed objects and puts no appointment outside the data area it
// began with.
#include <gtest/gtest.h>

#include <functional>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysPaintMidPaintTest : public DaysFixture {
 protected:
  // Four overlapping appointments in each of two columns, the second one
  // selected, so the held selected appointment is drawn last.
  void Crowd() {
    if (Store.Table->RecordCount() == 0)
      for (Integer D = 0; D < 2; ++D)
        for (Integer I = 0; I < 4; ++I)
          Store.Add("a" + IntToStr(D * 4 + I), "Room", DayA + D + Hm(9 + I % 2, 15 * I),
                    DayA + D + Hm(11 + I, 0), "Text");
    Column("Room", DayA);
    Column("Room", DayA + 1);
    V->SetDitheredBackground(false);
    ShowView(400, 300, 18);
    V->TimeToTop(Hm(8));
    V->SetSelAppt(Find("a1"));
  }
};

TEST_F(DaysPaintMidPaintTest, HandlerChangingTheViewUnderThePaint) {
  struct TCase {
    const char* Name;
    std::function<void()> Change;
  };
  const TCase Cases[] = {
      {"every appointment freed", [this] { M->dbDeleteAllAppt(); }},
      {"manager freed", [this] { M.reset(); }},
      {"view detached from its manager", [this] { V->SetScheduleManager(nullptr); }},
      {"columns cleared", [this] { V->GetCols()->Clear(); }},
      {"row headers widened", [this] { V->SetRowHdrWidth(V->GetRowHdrWidth() + 60); }},
      {"view shrunk", [this] { V->SetBounds(0, 0, 150, 120); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Build();
    Crowd();
    const Integer DataLeft = V->GetRowHdrWidth(), DataTop = V->GetColHdrHeight();
    V->GetApptAttr()->SetColor(clFuchsia);
    V->GetSelApptAttr()->SetColor(clFuchsia);
    Integer Calls = 0;
    V->OnDrawAppt = [&](TObject*, TCanvas*, const TRect&, TKxTFAppt*, bool) {
      if (Calls++ == 0) Case.Change();
    };
    Painted = std::make_unique<TBitmap>(400, 300);
    V->PaintTo(Painted->Canvas(), 0, 0);
    EXPECT_GT(Calls, 0);
    Integer Outside = 0;
    for (Integer Y = 0; Y < 300; ++Y)
      for (Integer X = 0; X < 400; ++X)
        if ((X < DataLeft || Y < DataTop) && Px(X, Y) == ColorToRGB(clFuchsia)) ++Outside;
    EXPECT_EQ(Outside, 0);
  }
}

}  // namespace
