// A press on an appointment in a glance: a click that never becomes a drag
// still places the viewer, the selected appointment lets go of a destroyed
// one, and a drag started from the text viewer's control carries the
// schedule of the cell that control sits on.
#include "GlanceTestSupport.h"
#include "KxTFGlanceTextViewer.h"

using namespace tftest;

namespace {

class GlanceApptPressTest : public GlanceFixture {
 protected:
  void SetUp() override {
    G = Make<TKxTFMonths>(0, 0, 700, 560);
    G->SetDisplayDate(GlanceMon);
    G->SetScheduleManager(M.get());
  }
  void Attach(TKxTFGlanceViewer* V) {
    G->SetViewer(V);
    G->GetSchedNames()->Add("Room");
    Show();
  }
  // The middle of the first appointment line of Day's cell.
  TPoint FirstLine(TDateTime Day) {
    const TRect B = G->GetViewer()->CalcBoundsRect(G->CellOfDate(Day));
    return TPoint(B.Left + 10, B.Top + 4);
  }
  TKxTFMonths* G;
};

TEST_F(GlanceApptPressTest, AClickOnAnAppointmentLinePlacesTheViewer) {
  Store.Add("a", "Room", GlanceMon + 1 + GlanceTime(9), GlanceMon + 1 + GlanceTime(10), "Call");
  auto* V = new LineViewer(Form.get());
  Attach(V);
  TKxTFGlanceCell* Tue = G->CellOfDate(GlanceMon + 1);
  Click(G, FirstLine(GlanceMon + 1));
  ASSERT_NE(G->SelAppt(), nullptr);
  EXPECT_EQ(G->SelAppt()->ID(), "a");
  EXPECT_TRUE(V->Visible);
  EXPECT_EQ(V->PhysicalCell(), Tue);
  // A drag from the line is no click: the viewer stays where it was.
  V->Visible = false;
  Drag(G, FirstLine(GlanceMon + 1), G, BodyPt(G, G->CellOfDate(GlanceMon + 15)));
  EXPECT_FALSE(V->Visible);
}

TEST_F(GlanceApptPressTest, TheSelectedAppointmentLetsGoOfADestroyedOne) {
  Store.Add("a", "Room", GlanceMon + 1 + GlanceTime(9), GlanceMon + 1 + GlanceTime(10), "Call");
  Attach(new LineViewer(Form.get()));
  Click(G, FirstLine(GlanceMon + 1));
  ASSERT_NE(G->SelAppt(), nullptr);
  delete M->FindAppt("a");
  EXPECT_EQ(G->SelAppt(), nullptr);
  // A press elsewhere and a repaint touch nothing freed.
  Click(G, BodyPt(G, G->CellOfDate(GlanceMon + 3)));
  G->Repaint();
}

TEST_F(GlanceApptPressTest, ADragFromTheTextViewerCarriesTheScheduleOfItsCell) {
  // One appointment over two days: it is in the Room schedule of each.
  Store.Add("a", "Room", GlanceMon + 1 + GlanceTime(9), GlanceMon + 2 + GlanceTime(10), "Trip");
  auto* V = new TKxTFGlanceTextViewer(Form.get());
  Attach(V);
  // Pressed on Tuesday's line first: the glance's own press.
  Click(G, FirstLine(GlanceMon + 1));
  // Then the control opens on Wednesday and the line is dragged from there.
  const TRect T = G->CellTitleRect(G->CellOfDate(GlanceMon + 2));
  Click(G, TPoint(T.Left + 5, T.Top + 3));
  TKxTFGVTextControl* C = V->TextControl();
  ASSERT_TRUE(C->GetVisible());
  ASSERT_EQ(V->PhysicalCell(), G->CellOfDate(GlanceMon + 2));
  TKxTFSched* Source = nullptr;
  Form->SetDragMode(dmManual);
  Form->OnDragOver = TDragOverEvent([&](TObject*, TObject* S, Integer, Integer, TDragState, bool& A) {
    if (auto* View = dynamic_cast<TKxTFControl*>(S))
      if (View->DragInfo()) Source = View->DragInfo()->Schedule;
    A = false;
  });
  const TRect R = C->GetClientRect();
  Drag(C, TPoint(R.Left + 20, R.Top + C->CalcLineHeight() / 2), Form.get(), TPoint(880, 650));
  ASSERT_NE(Source, nullptr);
  EXPECT_EQ(Source->SchedDate(), GlanceMon + 2);
}

}  // namespace
