// Selecting dates on a glance with the mouse and the Shift and Ctrl keys:
// clicks, Ctrl-clicks, Shift-clicks and drags in the three orders, split
// halves, nested selection updates, drags that leave the cells; the viewer
// attached to a glance and the appointment hints.
#include "GlanceTestSupport.h"

using namespace tftest;

namespace {

class GlanceSelectionTest : public GlanceFixture {
 protected:
  void SetUp() override {
    G = Make<TKxTFGlance>(0, 0, 490, 400);
    // Seven columns, dates along the rows from GlanceMon (cell index = day).
    G->OnConfigCells = TNotifyEvent([this](TObject*) {
      for (Integer I = 0; I < G->GetCells()->Count(); ++I)
        G->GetCells()->Items(I)->SetCellDate(GlanceMon + I);
    });
    G->ReconfigCells();
    G->OnSelChanged = TNotifyEvent([this](TObject*) { ++Changes; });
    Show();
  }
  TKxTFGlanceCell* Cell(Integer C, Integer R) { return G->GetCells()->GetCell(C, R); }
  TPoint At(Integer C, Integer R) { return BodyPt(G, Cell(C, R)); }
  std::vector<Int64> Sel() { return Selected(G, GlanceMon); }
  static std::vector<Int64> Range(Int64 A, Int64 B) {
    std::vector<Int64> R;
    for (Int64 I = A; I <= B; ++I) R.push_back(I);
    return R;
  }
  TKxTFGlance* G;
  Integer Changes = 0;
};

TEST_F(GlanceSelectionTest, ClicksWithShiftAndCtrlSelectDates) {
  Click(G, At(2, 1));
  EXPECT_EQ(Sel(), (std::vector<Int64>{9}));
  Click(G, At(4, 1), VK_CONTROL);
  EXPECT_EQ(Sel(), (std::vector<Int64>{9, 11}));
  Click(G, At(2, 1), VK_CONTROL);  // a selected date goes
  EXPECT_EQ(Sel(), (std::vector<Int64>{11}));
  // Ctrl did not move the anchor: Shift extends from the last plain click.
  Click(G, At(1, 3), VK_SHIFT);
  EXPECT_EQ(Sel(), Range(9, 22));
  EXPECT_EQ(G->SelAnchor(), Cell(2, 1));
  Click(G, At(6, 0), VK_SHIFT);  // backwards
  EXPECT_EQ(Sel(), Range(6, 9));
  // A cell that cannot be selected takes no part.
  Cell(0, 2)->SetCanSelect(false);
  Click(G, At(0, 2));
  EXPECT_EQ(Sel(), Range(6, 9));
  Click(G, At(3, 0));
  Click(G, At(1, 2), VK_SHIFT);
  EXPECT_EQ(Sel(), (std::vector<Int64>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}));
}

TEST_F(GlanceSelectionTest, DraggingSelectsInTheOrderOfTheView) {
  struct {
    const char* Name;
    TKxTFGlanceSelOrder Order;
    std::vector<Int64> Want;
  } Cases[] = {
      // From (5, 1) to (2, 3): the rest of row 1, row 2, row 3 up to column 2.
      {"row major", soRowMajor, Range(12, 23)},
      // Column 5 up to row 1 (the dates run down the columns, so backwards
      // from the anchor), columns 4 and 3 whole, column 2 from row 3 down.
      {"column major", soColMajor, {5, 12, 4, 11, 18, 25, 32, 39, 3, 10, 17, 24, 31, 38, 23, 30, 37}},
      {"rectangle", soRect, {9, 10, 11, 12, 16, 17, 18, 19, 23, 24, 25, 26}},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    G->SetSelOrder(C.Order);
    Drag(G, At(5, 1), G, At(2, 3));
    std::vector<Int64> Want = C.Want;
    std::sort(Want.begin(), Want.end());
    EXPECT_EQ(Sel(), Want);
  }
}

TEST_F(GlanceSelectionTest, SplitHalvesAreSelectedByTheirOwnDates) {
  TKxTFGlanceCell* P = Cell(3, 1);
  P->Split();
  TKxTFGlanceCell* S = P->GetSubCell();
  S->SetCellDate(GlanceMon + 100);
  Click(G, BodyPt(G, S));
  EXPECT_EQ(Sel(), (std::vector<Int64>{100}));
  Click(G, TPoint(BodyPt(G, P).X, G->CellRect(P).Bottom - 3), VK_SHIFT);
  EXPECT_EQ(Sel(), (std::vector<Int64>{10, 100})) << "the parent half with the anchor's";
  Click(G, BodyPt(G, S), VK_SHIFT);
  EXPECT_EQ(Sel(), (std::vector<Int64>{100})) << "the same half alone";
  // Row major from the sub half on: the parent half before it stays out.
  Click(G, At(5, 1), VK_SHIFT);
  EXPECT_EQ(Sel(), (std::vector<Int64>{11, 12, 100}));
}

TEST_F(GlanceSelectionTest, UpdatesNestAndTellOnlyOfChanges) {
  G->BeginSelUpdate();
  G->BeginSelUpdate();
  G->SelectCell(Cell(1, 1), true);  // an update of its own inside
  G->SelectCell(Cell(2, 1), false);
  G->EndSelUpdate();
  EXPECT_EQ(Changes, 0) << "an inner end does not tell";
  G->EndSelUpdate();
  EXPECT_EQ(Changes, 1);
  G->BeginSelUpdate();
  G->SelectCell(Cell(2, 1), false);  // already selected
  G->EndSelUpdate();
  EXPECT_EQ(Changes, 1) << "nothing changed";
  G->EndSelUpdate();  // unbalanced: ignored
  EXPECT_EQ(Changes, 1);
  G->SelectCell(Cell(4, 1), false);
  EXPECT_EQ(Changes, 2);
}

TEST_F(GlanceSelectionTest, ADragThatLeavesTheCellsKeepsItsSelection) {
  SimulateMouseDown(G->ClientToScreen(At(1, 1)));
  Pump();
  SimulateMouseMove(G->ClientToScreen(At(3, 2)));
  Pump();
  EXPECT_EQ(Sel(), Range(8, 17));
  SimulateMouseMove(G->ClientToScreen(TPoint(200, 10)));  // over the main title
  Pump();
  SimulateMouseMove(G->ClientToScreen(TPoint(200, 430)));  // below the glance
  Pump();
  EXPECT_EQ(Sel(), Range(8, 17));
  SimulateMouseMove(G->ClientToScreen(At(2, 1)));
  Pump();
  SimulateMouseUp(G->ClientToScreen(At(2, 1)));
  Pump();
  EXPECT_EQ(Sel(), Range(8, 9));
}

TEST_F(GlanceSelectionTest, AViewerIsPlacedAndAskedAboutHints) {
  Store.Add("a", "Room", GlanceMon + 9.0 / 24, GlanceMon + 10.0 / 24, "Plan");
  G->SetScheduleManager(M.get());
  G->GetSchedNames()->Add("Room");
  Integer AppHints = 0, ViewerHints = 0;
  bool ViewerHandles = false;
  G->OnApptHint = TKxApptHintEvent([&](TObject* S, TKxTFAppt*, bool&) {
    EXPECT_EQ(S, G);
    ++AppHints;
  });
  auto* V = new LineViewer(Form.get());
  V->OnApptHint = TKxApptHintEvent([&](TObject* S, TKxTFAppt* A, bool& Handled) {
    EXPECT_EQ(S, G);
    if (A) ++ViewerHints;
    Handled = ViewerHandles;
  });
  G->SetViewer(V);
  EXPECT_EQ(V->GlanceControl(), G);
  EXPECT_EQ(V->PhysicalCell(), Cell(0, 0));
  EXPECT_FALSE(V->Visible);

  // The appointment's line in the first cell: both handlers hear of it,
  // the viewer's first; a viewer that handles it keeps it.
  const TRect B = V->CalcBoundsRect(Cell(0, 0));
  const TKxTFGlanceCoord C = G->PtToCell(B.Left + 5, B.Top + 3);
  ASSERT_NE(C.Appt, nullptr);
  EXPECT_EQ(C.Appt->ID(), "a");
  G->CheckApptHint(C);
  EXPECT_EQ(ViewerHints, 1);
  EXPECT_EQ(AppHints, 1);
  ViewerHandles = true;
  G->CheckApptHint(C);
  EXPECT_EQ(ViewerHints, 2);
  EXPECT_EQ(AppHints, 1);

  // A click on one date places the viewer there and shows it.
  Click(G, At(3, 2));
  EXPECT_EQ(V->PhysicalCell(), Cell(3, 2));
  EXPECT_TRUE(V->Visible);

  const Integer Realigns = V->Realigns;
  G->SetBounds(0, 0, 500, 420);
  EXPECT_GT(V->Realigns, Realigns) << "the viewer follows a new size";

  delete V;  // the glance lets go
  EXPECT_EQ(G->GetViewer(), nullptr);
  EXPECT_NO_THROW(G->CheckViewerApptHint(B.Left + 5, B.Top + 3));
}

TEST_F(GlanceSelectionTest, AViewerListsSharedAppointmentsOnceOrPerSchedule) {
  Store.Add("s", "Room|Hall|Desk", GlanceMon + 9.0 / 24, GlanceMon + 10.0 / 24);
  G->SetScheduleManager(M.get());
  G->GetSchedNames()->SetText("Room\nHall\nDesk");
  LineViewer V(nullptr);
  G->SetViewer(&V);
  V.SetTo(Cell(0, 0));
  EXPECT_EQ(V.ApptCount(), 3);
  V.SetRepeatGrouped(false);
  EXPECT_EQ(V.ApptCount(), 1);
  EXPECT_EQ(V.GetAppt(0)->ID(), "s");
  EXPECT_THROW(V.GetAppt(1), EGlanceViewerError);
  EXPECT_THROW(V.GetRepeatAppt(3), EGlanceViewerError);
  G->SetViewer(nullptr);
  EXPECT_EQ(V.GlanceControl(), nullptr);
}

}  // namespace
