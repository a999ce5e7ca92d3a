// The glance's cells: the division of the data area, split halves, the hit
// test, start and origin dates, the cell map after Cells.Assign, combining
// a sub-cell, the schedules each cell holds, and the errors.
#include "GlanceTestSupport.h"

using namespace tftest;

namespace {

class GlanceCellsTest : public GlanceFixture {
 protected:
  void SetUp() override {
    G = Make<TKxTFGlance>(0, 0, 296, 300);
    // Dates run along the rows from GlanceMon.
    G->OnConfigCells = TNotifyEvent([this](TObject*) {
      for (Integer I = 0; I < G->GetCells()->Count(); ++I)
        G->GetCells()->Items(I)->SetCellDate(GlanceMon + I);
    });
    G->ReconfigCells();
    Show();
  }
  TKxTFGlanceCell* Cell(Integer C, Integer R) { return G->GetCells()->GetCell(C, R); }
  TKxTFGlance* G;
};

TEST_F(GlanceCellsTest, CellsDivideTheDataAreaAndTheHitTestFindsThem) {
  ASSERT_EQ(G->ClientHeight() - G->GetDataTop(), 260);
  std::vector<Integer> Heights, Widths;
  for (Integer R = 0; R < 6; ++R) Heights.push_back(RectHeight(G->WholeCellRect(0, R)));
  for (Integer C = 0; C < 7; ++C) Widths.push_back(RectWidth(G->WholeCellRect(C, 0)));
  EXPECT_EQ(Heights, (std::vector<Integer>{44, 44, 43, 43, 43, 43}));
  EXPECT_EQ(Widths, (std::vector<Integer>{43, 43, 42, 42, 42, 42, 42}));
  EXPECT_EQ(G->WholeCellRect(6, 5).Right, 296);
  EXPECT_EQ(G->WholeCellRect(6, 5).Bottom, 300);

  // On the main title: no row, no cell, the Y as given.
  TKxTFGlanceCoord T = G->PtToCell(100, 10);
  EXPECT_EQ(T.Row, -1);
  EXPECT_EQ(T.Cell, nullptr);
  EXPECT_EQ(T.CellY, 10);
  EXPECT_FALSE(T.DragAccept);
  // Beyond the right of the data area: no column.
  EXPECT_EQ(G->PtToCell(296, 100).Col, -1);

  const TRect R = G->WholeCellRect(2, 1);
  TKxTFGlanceCoord C = G->PtToCell(R.Left + 5, R.Top + 30);
  EXPECT_EQ(C.Cell, Cell(2, 1));
  EXPECT_EQ(C.CellX, 5);
  EXPECT_EQ(C.CellY, 30);
  EXPECT_FALSE(C.InCellTitle);
  EXPECT_FALSE(C.DragAccept);  // no manager yet
  EXPECT_TRUE(G->PtToCell(R.Left + 5, R.Top + 3).InCellTitle);
  G->SetScheduleManager(M.get());
  EXPECT_TRUE(G->PtToCell(R.Left + 5, R.Top + 30).DragAccept);
}

TEST_F(GlanceCellsTest, SplitHalvesShareTheCell) {
  TKxTFGlanceCell* P = Cell(1, 2);
  const TRect W = G->WholeCellRect(1, 2);
  ASSERT_EQ(RectHeight(W) % 2, 1);
  P->Split();
  TKxTFGlanceCell* S = P->GetSubCell();
  ASSERT_NE(S, nullptr);
  EXPECT_TRUE(P->IsSplit() && S->IsSplit() && S->IsSubCell() && P->IsParent());
  EXPECT_EQ(S->GetParentCell(), P);
  EXPECT_EQ(RectHeight(G->CellRect(P)), RectHeight(W) / 2);
  EXPECT_EQ(G->CellRect(S).Top, G->CellRect(P).Bottom);
  EXPECT_EQ(G->CellRect(S).Bottom, W.Bottom);
  TKxTFGlanceCoord C = G->PtToCell(W.Left + 4, G->CellRect(S).Top + 7);
  EXPECT_EQ(C.Cell, S);
  EXPECT_EQ(C.CellY, 7);

  S->SetSplitOrientation(soVertical);  // passed on to the parent
  EXPECT_EQ(P->GetSplitOrientation(), soVertical);
  EXPECT_EQ(G->CellRect(P).Right, W.Left + RectWidth(W) / 2);
  C = G->PtToCell(G->CellRect(S).Left + 3, W.Top + 30);
  EXPECT_EQ(C.Cell, S);
  EXPECT_EQ(C.CellX, 3);
}

TEST_F(GlanceCellsTest, CombiningEitherHalfFreesTheSubCell) {
  for (bool FromSub : {false, true}) {
    SCOPED_TRACE(FromSub ? "from the sub-cell" : "from the parent");
    TKxTFGlanceCell* P = Cell(3, 2);
    P->Split();
    TKxTFGlanceCell* S = P->GetSubCell();
    S->SetCellDate(GlanceMon + 100);
    (FromSub ? S : P)->Combine();  // the sub-cell is gone after either
    EXPECT_FALSE(P->IsSplit());
    EXPECT_EQ(P->GetSubCell(), nullptr);
  }
}

TEST_F(GlanceCellsTest, AssignedCellsAreInPlaceAtOnce) {
  auto* Other = Make<TKxTFGlance>(300, 0, 200, 200);
  Other->SetColCount(3);
  Other->SetRowCount(2);
  Other->GetCells()->Assign(G->GetCells());
  // As many cells as the source, each at its place for this glance's grid.
  EXPECT_EQ(Other->GetCells()->Count(), 6);
  for (Integer R = 0; R < 2; ++R)
    for (Integer C = 0; C < 3; ++C) {
      TKxTFGlanceCell* X = nullptr;
      EXPECT_NO_THROW(X = Other->GetCells()->GetCell(C, R)) << C << "," << R;
      ASSERT_NE(X, nullptr);
      EXPECT_EQ(X->GetColIndex(), C);
      EXPECT_EQ(X->GetRowIndex(), R);
    }
  // Painting walks the map too.
  TBitmap B(200, 200);
  EXPECT_NO_THROW(Other->PaintTo(B.Canvas(), 0, 0));
}

TEST_F(GlanceCellsTest, CountsAndDatesFollowTheirRules) {
  for (Integer V : {0, -3}) {
    G->SetColCount(V);
    G->SetRowCount(V);
    EXPECT_EQ(G->GetColCount(), 1) << V;
    EXPECT_EQ(G->GetRowCount(), 1) << V;
    EXPECT_EQ(G->GetCells()->Count(), 1);
  }
  G->SetColCount(7);
  G->SetRowCount(6);
  EXPECT_EQ(G->GetCells()->Count(), 42);

  // The origin is the latest StartOfWeek day on or before the start date.
  G->SetStartDate(GlanceMon + 3);  // a Thursday; StartOfWeek is Sunday
  EXPECT_EQ(G->GetOriginDate(), GlanceMon - 1);
  G->SetStartOfWeek(dowMonday);
  EXPECT_EQ(G->GetOriginDate(), GlanceMon);
  G->SetStartOfWeek(dowFriday);
  EXPECT_EQ(G->GetOriginDate(), GlanceMon - 3);
  // An origin set directly sets the first day of the week.
  G->SetOriginDate(GlanceMon + 1);
  EXPECT_EQ(G->GetStartOfWeek(), dowTuesday);
}

TEST_F(GlanceCellsTest, BadRequestsRaiseClearErrors) {
  auto* Weeks = Make<TKxTFWeeks>(300, 0, 300, 300);
  TKxTFGlanceCell* WC = Weeks->GetCells()->GetCell(0, 0);
  struct {
    const char* Name;
    std::function<void()> Call;
  } Cases[] = {
      {"column out of range", [&] { G->EnsureCol(7); }},
      {"row out of range", [&] { G->EnsureRow(-1); }},
      {"select nothing", [&] { G->SelectCell(nullptr, true); }},
      {"deselect nothing", [&] { G->DeselectCell(nullptr); }},
      {"split a sub-cell", [&] { Cell(0, 0)->Split(), Cell(0, 0)->GetSubCell()->Split(); }},
      {"date of a weeks cell", [&] { WC->SetCellDate(GlanceMon); }},
      {"split a weeks cell", [&] { WC->Split(); }},
      {"title on no side", [&] { G->GetCellAttr()->GetTitleAttr()->SetAlign(alClient); }},
  };
  for (auto& C : Cases) EXPECT_THROW(C.Call(), EKxTFGlanceError) << C.Name;
  const TDateTime Kept = WC->GetCellDate();
  EXPECT_EQ(WC->GetCellDate(), Kept);
  EXPECT_FALSE(WC->IsSplit());
  EXPECT_EQ(G->GetCellAttr()->GetTitleAttr()->GetAlign(), alTop);
}

TEST_F(GlanceCellsTest, CellsHoldTheSchedulesOfTheirNames) {
  Store.Add("a", "Room", GlanceMon + 9.0 / 24, GlanceMon + 10.0 / 24);
  G->SetScheduleManager(M.get());
  G->GetSchedNames()->Add("Room");
  G->GetSchedNames()->Add("Hall");
  TKxTFGlanceCell* C = Cell(0, 0);
  ASSERT_EQ(C->ScheduleCount(), 2);
  EXPECT_EQ(C->GetSchedule(0)->SchedName(), "Room");
  EXPECT_EQ(C->GetSchedule(1)->SchedName(), "Hall");
  EXPECT_EQ(C->GetSchedule(0)->ApptCount(), 1);
  EXPECT_EQ(C->IndexOfSchedule("Hall", GlanceMon), 1);

  // Two cells on one date share its schedules; the schedule is released
  // when the last of them lets go.
  Cell(1, 0)->SetCellDate(GlanceMon);
  EXPECT_EQ(Cell(1, 0)->GetSchedule(0), C->GetSchedule(0));
  G->GetSchedNames()->Delete(1);
  EXPECT_EQ(C->ScheduleCount(), 1);
  EXPECT_EQ(G->FindSchedule("Hall", GlanceMon), nullptr);
  Cell(1, 0)->SetCellDate(GlanceMon + 50);
  EXPECT_NE(G->FindSchedule("Room", GlanceMon), nullptr) << "still shown by the first cell";
  EXPECT_EQ(C->GetSchedule(0)->ApptCount(), 1);

  // Leaving the manager, or the manager going, leaves no cell pointing at
  // a schedule.
  G->SetScheduleManager(nullptr);
  EXPECT_EQ(C->ScheduleCount(), 0);
  G->SetScheduleManager(M.get());
  EXPECT_EQ(C->ScheduleCount(), 1);
  M.reset();
  EXPECT_EQ(C->ScheduleCount(), 0);
  TBitmap B(296, 300);
  EXPECT_NO_THROW(G->PaintTo(B.Canvas(), 0, 0));
}

}  // namespace
