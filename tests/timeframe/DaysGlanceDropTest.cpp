// An appointment dropped on the day view from a glance view: it leaves the
// schedule it was dragged from, and only that one.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

// Stands in for a glance view: the day view knows one by its class name.
class GlanceLike : public TKxTFDays {
 public:
  using TKxTFDays::TKxTFDays;
  TClass ClassType() const override {
    static TClassRec* Rec = [] {
      auto* R = new TClassRec;
      R->Name = "TKxTFCustomGlance";
      R->Parent = TKxTFDays::StaticClass();
      return R;
    }();
    return Rec;
  }
};

class DaysGlanceDropTest : public DaysFixture {
 protected:
  void SetUp() override {
    V->SetBounds(0, 0, 600, 500);
    V->SetBorderStyle(bsNone);
    V->SetRowHeight(14);
    Form->Show();
    Application->ProcessMessages();
  }
};

TEST_F(DaysGlanceDropTest, ADropFromAGlanceTakesOnlyTheSourceScheduleAway) {
  GlanceLike Glance(nullptr);
  Column("Desk", DayA);
  Column("Desk", DayA + 1);
  Column("Room", DayA);  // holds the source schedule
  struct {
    const char* Name;
    Integer Col;
    TShiftState Shift;
    const char* Names;
  } Cases[] = {
      {"moved", 0, {}, "Hall|Desk"},
      {"shared on the same date", 0, {ssCtrl}, "Room|Hall|Desk"},
      {"shared on another date", 1, {ssCtrl}, "Hall|Desk"},
  };
  Integer N = 0;
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const String ID = "g" + IntToStr(N++);
    bool New;
    TKxTFAppt* A = M->RequestAppt(ID, New);
    A->SetStartEnd(DayA, Hm(9), DayA, Hm(10));
    A->AddSchedule("Room");
    A->AddSchedule("Hall");
    TKxTFDragInfo Info;
    Info.SourceControl = &Glance;
    Info.Schedule = V->GetCols()->Items(2)->Schedule();
    ASSERT_NE(Info.Schedule, nullptr);
    Info.Appt = A;
    Info.Shift = C.Shift;
    V->SetTopRow(V->TimeToRow(Hm(9)));
    const TRect R = V->CellRect(C.Col, V->TimeToRow(Hm(9)));
    V->DropAppt(&Info, R.Left + RectWidth(R) / 2, R.Top + 4);
    EXPECT_EQ(Store.Field(ID, "Names"), C.Names);
  }
}

}  // namespace
