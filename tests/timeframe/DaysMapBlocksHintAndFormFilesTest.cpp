// The day view's model: the appointment map's packing, time blocks beside
// the grid times, the hint's handler freeing its view, damaged form files.
#include <gtest/gtest.h>

#include <array>

#include "DaysTestSupport.h"
#include "KxTFAlarm.h"

using namespace kx;
using namespace tftest;

namespace {

class RdmDays : public DaysFixture {
 protected:
  void SetUp() override {
    V->SetBounds(0, 0, 500, 400);
    V->SetBorderStyle(bsNone);
    V->SetRowHeight(14);
    Form->Show();
    Application->ProcessMessages();
  }
};

// Pinned: the map places in the schedule's order (first fit), which is not
// interval partitioning: A 09:00-09:30, B 09:00-10:00, C 10:00-10:30 and
// D 09:30-10:30 never run three at once, yet D takes a third sub-column.
// Sorted by start, the same four need two.
TEST_F(RdmDays, TheMapPacksInScheduleOrderNotByStart) {
  struct {
    const char* Name;
    std::vector<std::array<Word, 4>> Spans;
    Integer Columns;
  } Cases[] = {
      {"Given", {{9, 0, 9, 30}, {9, 0, 10, 0}, {10, 0, 10, 30}, {9, 30, 10, 30}}, 3},
      {"Sorted", {{9, 0, 9, 30}, {9, 0, 10, 0}, {9, 30, 10, 30}, {10, 0, 10, 30}}, 2},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Integer I = 0;
    for (auto& S : C.Spans)
      Appt(String(C.Name) + IntToStr(I++), S[0], S[1], S[2], S[3], C.Name);
    TKxTFDaysCol* Col = Column(C.Name);
    EXPECT_EQ(Col->MapColCount(V->TimeToRow(Hm(10))), C.Columns);
  }
}

// Time blocks that start before the grid start (blocks from 08:00, the grid
// from 12:00): block rows are negative, and painting must still work.
TEST_F(RdmDays, TimeBlocksBeforeTheGridStartStillPaint) {
  Column();
  V->GetTimeBlockProps()->SetDayStart(Hm(8));
  for (Integer L : {2, 3}) V->GetTimeBlocks()->Add()->SetLength(L);
  V->SetGridStartTime(Hm(12));
  Integer S, E;
  V->GetTimeBlockStartEnd(1, S, E);
  EXPECT_EQ(S, -4);  // 10:00 on a grid from 12:00
  EXPECT_NO_THROW(Shot());
}

// A block's grid length with a length near the Integer maximum.
TEST_F(RdmDays, TheGridLengthOfAVeryLongBlockDoesNotWrap) {
  Column();
  TKxTFDaysTimeBlock* B = V->GetTimeBlocks()->Add();
  B->SetLength(MaxInt);  // 2 rows per block unit at granularity 30
  EXPECT_GT(B->GridLength(), 0);
}

// The hint's OnShowHint handler may free the view that owns the hint (the
// form closes): neither the hint nor the view goes on with freed fields,
// whether the hint shows after the pause (from its timer) or at once, inside
// the mouse move, because another hint is showing.
TEST_F(RdmDays, AShowHintHandlerThatFreesTheViewStopsTheHint) {
  for (const bool AtOnce : {false, true}) {
    SCOPED_TRACE(AtOnce ? "at once" : "after the pause");
    if (!Form) {
      Build();
      SetUp();
    }
    Appt(AtOnce ? "b" : "a", 9, 0, 10, 0);
    TKxTFDaysCol* Col = Column();
    Col->SetTitle("Room");
    V->TimeToTop(Hm(8));
    V->SetOptions(V->GetOptions() + TKxTFDaysOptions{agoShowApptHints, agoShowColHdrHints});
    TRect R;
    ASSERT_TRUE(V->TryGetApptRect(0, Find(AtOnce ? "b" : "a"), R));
    if (AtOnce) {  // the column title's hint shows first
      const TRect Hdr = V->CellRect(0, -1);
      SimulateMouseMove(V->ClientToScreen(TPoint((Hdr.Left + Hdr.Right) / 2, (Hdr.Top + Hdr.Bottom) / 2)));
      Application->ProcessMessages();
      Clock.Advance(1500);
      ASSERT_TRUE(V->HintWindow()->Showing());
    }
    V->SetOnShowHint([this](TObject*, TKxTFHintType, TObject*, TRect&, String&) { Form.reset(); });
    SimulateMouseMove(V->ClientToScreen(TPoint(R.Left + 12, R.Top + 6)));
    Application->ProcessMessages();
    for (int I = 0; I < 5 && Form; ++I) Clock.Advance(1000);
    EXPECT_EQ(Form, nullptr);
  }
}

// Pinned: a form file with one value of the day view past its range loads
// into a view that paints and takes keys, or is refused by name.
TEST_F(RdmDays, DamagedFormFilesLoadIntoAWorkingViewOrAreRefused) {
  RegisterClasses({TKxTFDays::StaticClass()});
  V->SetName("Days");
  Column()->SetWidth(120);
  V->GetTimeBlockProps()->SetDayStart(Hm(8));
  V->GetTimeBlockProps()->SetBlockHdrWidth(40);
  for (Integer L : {2, 3}) V->GetTimeBlocks()->Add()->SetLength(L);
  TMemoryStream Bin;
  Bin.WriteComponent(Form.get());
  Bin.SetPosition(0);
  TStringStream Text;
  ObjectBinaryToText(&Bin, &Text);
  const String Base = Text.DataString();
  struct {
    const char* Prop;
    const char* Value;
  } Cases[] = {{"Granularity", "0"},     {"Granularity", "-30"},     {"Granularity", "7"},
               {"RowHeight", "0"},       {"RowHeight", "2147483647"}, {"MinRowHeight", "-1"},
               {"TopRow", "100000"},     {"TopRow", "-7"},           {"LeftCol", "55"},
               {"ColHdrHeight", "-3"},   {"RowHdrWidth", "0"},       {"GroupHdrHeight", "-1"},
               {"ApptBuffer", "-100"},   {"GridEndTime", "1e300"},   {"GridStartTime", "0.999999"},
               {"MinColWidth", "-5"},    {"Width", "-40"},           {"SchedDate", "99999999"},
               {"SchedDate", "-700000"}, {"TimeBlockProps.BlockGran", "0"},
               {"TimeBlockProps.BlockGran", "2147483647"}, {"TimeBlockProps.DayStart", "0.9999"},
               {"Length", "0"},          {"Length", "2147483647"}};
  for (auto& C : Cases) {
    SCOPED_TRACE(String(C.Prop) + " = " + C.Value);
    String T = Base;
    const String Key = String(C.Prop) + " = ";
    size_t At = T.find(" " + Key);
    if (At == String::npos) {
      const size_t Obj = T.find(C.Prop[0] == 'W' || C.Prop[0] == 'S' ? "item" : "object Days");
      ASSERT_NE(Obj, String::npos);
      T.insert(T.find('\n', Obj) + 1, "      " + Key + C.Value + "\n");
    } else {
      ++At;
      T.replace(At, T.find('\n', At) - At, Key + C.Value);
    }
    TStringStream Edited(T), Again;
    ObjectTextToBinary(&Edited, &Again);
    Again.SetPosition(0);
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    try {
      Again.ReadComponent(F.get());
    } catch (EReadError&) {
      continue;  // refused, naming the property
    }
    auto* D = dynamic_cast<TKxTFDays*>(F->FindComponent("Days"));
    ASSERT_NE(D, nullptr);
    D->SetScheduleManager(M.get());
    F->SetBounds(0, 0, 500, 400);
    F->Show();
    Application->ProcessMessages();
    EXPECT_GE(D->RowCount(), 1);
    TBitmap B(D->ClientWidth(), D->ClientHeight());
    EXPECT_NO_THROW(D->PaintTo(B.Canvas(), 0, 0));
    D->SetFocus();
    for (Integer VK : {VK_DOWN, VK_NEXT, VK_END, VK_RIGHT, VK_HOME})
      EXPECT_NO_THROW(SimulateKeyPress(VK, false, false, false)) << VK;
    Application->ProcessMessages();
    EXPECT_NO_THROW(D->PaintTo(B.Canvas(), 0, 0));
    D->SetScheduleManager(nullptr);
  }
}

}  // namespace

namespace {
// Pinned: a form that owns the manager, a day view and an alarm, the manager
// freed first and made again, then the form freed, in either creation order.
TEST(RdmOwned, AFormFreesManagerViewAndAlarmInEitherOrder) {
  ManualClock Clock(At(2023, 3, 27, 9, 40, 30));
  for (int Order = 0; Order < 2; ++Order) {
    SCOPED_TRACE(Order);
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    ApptStore Store;
    Store.Add("a", "Room", DayA + Hm(9, 50), DayA + Hm(11));
    TKxTFScheduleManager* M = nullptr;
    TKxTFDays* V = nullptr;
    TKxTFAlarm* Al = nullptr;
    auto MakeM = [&] { M = new TKxTFScheduleManager(F.get()); Store.Bind(*M); };
    auto MakeV = [&] {
      V = new TKxTFDays(F.get());
      V->SetParent(F.get());
    };
    auto MakeA = [&] { Al = new TKxTFAlarm(F.get()); Al->SetTimerInterval(60000); };
    if (Order == 0) { MakeM(); MakeV(); MakeA(); } else { MakeA(); MakeV(); MakeM(); }
    V->SetScheduleManager(M);
    Al->SetScheduleManager(M);
    TStringList L;
    L.Add("Room");
    Al->SetResources(&L);
    V->GetCols()->Add()->SetSchedule("Room", DayA);
    M->FindAppt("a")->SetAlarmEnabled(true);
    M->FindAppt("a")->SetAlarmAdvance(15);
    Integer Fired = 0;
    Al->OnAlarm = TKxTFAlarmEvent([&](TObject*, TKxTFAppt*, Integer&, bool&) { ++Fired; });
    F->SetBounds(0, 0, 500, 400);
    F->Show();
    Application->ProcessMessages();
    Clock.Advance(60000);
    EXPECT_EQ(Fired, 1);
    delete M;
    Clock.Advance(6 * 60000);
    TBitmap B(V->ClientWidth(), V->ClientHeight());
    V->PaintTo(B.Canvas(), 0, 0);
    SimulateMouseMove(V->ClientToScreen(TPoint(100, 100)));
    Application->ProcessMessages();
    EXPECT_EQ(Fired, 1);
    MakeM();
    V->SetScheduleManager(M);
    Al->SetScheduleManager(M);
    Al->ConnectSchedules();
    F.reset();
  }
}
}  // namespace
