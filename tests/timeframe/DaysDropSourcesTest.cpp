// An appointment dropped on the day view: from a glance view it leaves the
// schedule it was dragged from, and only that one; a drop the appointment
// refuses changes nothing. The Insert and Delete keys that ask the
// application for new or gone appointments and schedules.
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

class DaysDropSourcesTest : public DaysFixture {
 protected:
  void SetUp() override { ShowView(600, 500, 14); }
};

TEST_F(DaysDropSourcesTest, ADropFromAGlanceTakesOnlyTheSourceScheduleAway) {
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

TEST_F(DaysDropSourcesTest, ADropTheAppointmentRefusesKeepsItsSchedules) {
  Column("Room", DayA);
  Column("Hall", DayA);
  Appt("a", 9, 0, 10, 0);
  M->RefreshConnections(nullptr);
  V->GetCols()->Items(0)->RefreshMap();
  bool New;
  TKxTFAppt* A = M->RequestAppt("a", New);
  A->SetStartEnd(DayA, Hm(9), DayA, Hm(10));
  A->AddSchedule("Room");
  TKxTFDragInfo Info;
  Info.SourceControl = V;
  Info.Schedule = V->GetCols()->Items(0)->Schedule();
  Info.Appt = A;
  Info.Shift = TShiftState{ssShift};  // keep the dates: 23:30 to 00:30 becomes an end before the start
  V->TimeToTop(Hm(20));
  const TRect R = V->CellRect(1, V->TimeToRow(Hm(23, 30)));
  EXPECT_ANY_THROW(V->DropAppt(&Info, R.Left + RectWidth(R) / 2, R.Top + 4));
  EXPECT_EQ(A->ScheduleCount(), 1);
  EXPECT_EQ(A->GetSchedule(0), "Room");
  EXPECT_EQ(Store.Field("a", "Names"), "Room");
  EXPECT_NEAR(A->StartDateTime(), DayA + Hm(9), 1e-6);
}

TEST_F(DaysDropSourcesTest, InsertAndDeleteAskTheApplication) {
  Column();
  String Got;
  V->OnInsertAppt = [&](TObject*) { Got += "insert appt;"; };
  V->OnInsertSchedule = [&](TObject*) { Got += "insert schedule;"; };
  V->OnDeleteAppt = [&](TObject*) { Got += "delete appt;"; };
  V->OnDeleteSchedule = [&](TObject*) { Got += "delete schedule;"; };
  V->SetFocus();
  Application->ProcessMessages();
  struct {
    Integer VK;
    bool Shift, Alt;
    const char* Want;
  } Cases[] = {
      {VK_INSERT, false, false, "insert appt;"},  {VK_INSERT, true, false, "insert schedule;"},
      {VK_DELETE, false, false, "delete appt;"},  {VK_DELETE, true, false, "delete schedule;"},
      {VK_INSERT, false, true, ""},               {VK_DELETE, false, true, ""},
  };
  for (auto& C : Cases) {
    Got.clear();
    SimulateKeyPress(C.VK, C.Shift, false, C.Alt);
    Application->ProcessMessages();
    EXPECT_EQ(Got, C.Want) << C.VK << C.Shift << C.Alt;
  }
}

}  // namespace
