// What a glance uses, freed under it: the manager with the schedules its
// cells hold, the viewer, the image list of its title pictures, an
// appointment while it is dragged; and the glance freed under its viewer.
// The glance goes on painting, hit-testing and taking clicks.
#include "GlanceTestSupport.h"
#include "KxTFGlanceTextViewer.h"

using namespace tftest;

namespace {

// Builds a months view showing one appointment on Tuesday, with a text viewer and a title picture
// attached, then deletes one of those objects mid-use. Each test first clicks or drags so that the
// glance or viewer holds a reference to what is about to go. It then expects the matching getters
// to return null or the stored data to stay unchanged. Where the glance survives, Use() drives
// painting, hit-testing and clicks over the remains.
class GlanceFreedUnderTest : public GlanceFixture {
 protected:
  void SetUp() override {
    G = Make<TKxTFMonths>(0, 0, 700, 560);
    G->SetDisplayDate(GlanceMon);
    G->SetScheduleManager(M.get());
    Store.Add("a", "Room", GlanceMon + 1 + GlanceTime(9), GlanceMon + 1 + GlanceTime(10), "Call");
    V = new TKxTFGlanceTextViewer(Form.get());
    G->SetViewer(V);
    G->GetSchedNames()->Add("Room");
    Pics = new TImageList(Form.get());
    Pics->SetWidth(8);
    Pics->SetHeight(8);
    TBitmap Pic(8, 8);
    Pics->Add(&Pic, nullptr);
    G->SetCellPics(Pics);
    G->CellOfDate(GlanceMon + 1)->GetCellPics()->AddPic("flag", 0);
    Show();
  }
  // Paints, hit-tests every cell and clicks two of them.
  void Use() {
    G->Repaint();
    Pump();
    // The hit-test results are dropped on purpose: the calls only have to survive, once in each
    // cell's body and once in its title.
    for (Integer I = 0; I < G->GetCells()->Count(); ++I) {
      const TPoint P = BodyPt(G, G->GetCells()->Items(I));
      G->PtToCell(P.X, P.Y);
      const TRect T = G->CellTitleRect(G->GetCells()->Items(I));
      G->PtToCell(T.Left + 3, T.Top + 3);
    }
    Click(G, BodyPt(G, G->CellOfDate(GlanceMon + 1)));
    Click(G, BodyPt(G, G->CellOfDate(GlanceMon + 4)));
  }
  // Lands on the first appointment line of that day, 4 pixels below the top of the viewer's area,
  // in client coordinates of the glance.
  TPoint Line(TDateTime Day) {
    const TRect B = V->CalcBoundsRect(G->CellOfDate(Day));
    return TPoint(B.Left + 10, B.Top + 4);
  }
  // The form owns all three, so a test may delete one early: a destroyed component leaves its
  // owner's list and is not freed twice.
  TKxTFMonths* G;
  TKxTFGlanceTextViewer* V;
  TImageList* Pics;
};

TEST_F(GlanceFreedUnderTest, TheManagerFreedEmptiesTheCells) {
  // Selects the appointment, so SelAppt() holds a pointer that the manager's end must clear.
  Click(G, Line(GlanceMon + 1));
  ASSERT_NE(G->SelAppt(), nullptr);
  ASSERT_EQ(G->CellOfDate(GlanceMon + 1)->ScheduleCount(), 1);
  M.reset();
  EXPECT_EQ(G->GetScheduleManager(), nullptr);
  EXPECT_EQ(G->SelAppt(), nullptr);
  for (Integer I = 0; I < G->GetCells()->Count(); ++I)
    EXPECT_EQ(G->GetCells()->Items(I)->ScheduleCount(), 0);
  Use();
  const TPoint P = BodyPt(G, G->CellOfDate(GlanceMon));
  EXPECT_FALSE(G->PtToCell(P.X, P.Y).DragAccept);
}

TEST_F(GlanceFreedUnderTest, TheViewerAndTheImageListFreedAreLetGo) {
  Click(G, BodyPt(G, G->CellOfDate(GlanceMon + 1)));
  delete V;
  EXPECT_EQ(G->GetViewer(), nullptr);
  delete Pics;
  EXPECT_EQ(G->GetCellPics(), nullptr);
  Use();
}

TEST_F(GlanceFreedUnderTest, TheGlanceFreedUnderItsViewer) {
  Click(G, Line(GlanceMon + 1));
  delete G;
  EXPECT_EQ(V->GlanceControl(), nullptr);
  EXPECT_EQ(V->Cell(), nullptr);
  EXPECT_EQ(V->PhysicalCell(), nullptr);
  Pump();
}

TEST_F(GlanceFreedUnderTest, AnAppointmentFreedWhileItIsDragged) {
  const TPoint P = Line(GlanceMon + 1);
  SimulateMouseDown(G->ClientToScreen(P));
  Pump();
  // Moves 8 pixels each way to get past the drag threshold; the assertion below proves the drag
  // began before the appointment goes.
  SimulateMouseMove(G->ClientToScreen(TPoint(P.X + 8, P.Y + 8)));
  Pump();
  ASSERT_TRUE(G->Dragging());
  delete M->FindAppt("a");
  // Dropping eight days later would change StartAt if the drag still carried the appointment; the
  // store must keep 45013.375, Tuesday 9:00.
  const TPoint Q = BodyPt(G, G->CellOfDate(GlanceMon + 9));
  SimulateMouseMove(G->ClientToScreen(Q));
  Pump();
  SimulateMouseUp(G->ClientToScreen(Q));
  Pump();
  EXPECT_FALSE(G->Dragging());
  EXPECT_NEAR(StrToFloat(Store.Field("a", "StartAt")), GlanceMon + 1 + GlanceTime(9), 1e-6);
  Use();
}

}  // namespace
