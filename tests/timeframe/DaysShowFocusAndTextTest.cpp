// Two settings that switch parts of the day view off: ShowFocus hides every
// focus mark, also the focused column's header; without agoShowText the view
// neither draws nor edits appointment texts, so a click or typing opens no
// editor.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysShowFocusAndTextTest : public DaysFixture {
 protected:
  void SetUp() override {
    V->SetDitheredBackground(false);
    V->SetRowHdrType(rhGrid);
    V->SetColor(clWhite);
    ShowView(500, 400);
  }
  static void Pump() { Application->ProcessMessages(); }
};

TEST_F(DaysShowFocusAndTextTest, ShowFocusOffLeavesNoFocusMarkAnywhere) {
  Column()->SetTitle("");
  V->SetFocus();
  Pump();
  V->SetFocusedCol(0);
  V->SetFocusedRow(2);
  const TRect Hdr = V->CellRect(0, -1), RowHdr = V->CellRect(-1, 2), Cell = V->CellRect(0, 2);
  // The first dot of each focus mark: column header and row header less 2
  // pixels, the cell less 1.
  const TPoint Dots[] = {{Hdr.Left + 2, Hdr.Top + 2}, {RowHdr.Left + 2, RowHdr.Top + 2},
                         {Cell.Left + 1 + 8, Cell.Top + 1}};
  for (bool Show : {true, false}) {
    SCOPED_TRACE(Show ? "ShowFocus" : "no ShowFocus");
    V->SetShowFocus(Show);
    Shot();
    for (const TPoint& D : Dots) EXPECT_EQ(Px(D.X, D.Y) == ColorToRGB(clBlack), Show) << D.X << "," << D.Y;
  }
}

TEST_F(DaysShowFocusAndTextTest, WithoutTextsNothingIsEdited) {
  Appt("a", 9, 0, 10, 0);
  Column();
  V->TimeToTop(Hm(8));
  V->SetOptions(V->GetOptions() - TKxTFDaysOptions{agoShowText});
  TRect R;
  ASSERT_TRUE(V->TryGetApptRect(0, Find("a"), R));
  SimulateClick(V->ClientToScreen(TPoint(R.Left + 12, R.Top + 6)));
  Pump();
  EXPECT_EQ(V->GetSelAppt(), Find("a"));
  EXPECT_FALSE(V->Editing());
  // Typing over a selection enters nothing either.
  V->SetSelAppt(nullptr);
  V->SetSelStart(TPoint(0, V->TimeToRow(Hm(12))));
  SimulateText("x");
  Pump();
  EXPECT_FALSE(V->Editing());
  EXPECT_EQ(V->GetSelAppt(), nullptr);
  EXPECT_EQ(Store.Table->RecordCount(), 1);
}

}  // namespace
