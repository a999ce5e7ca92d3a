// What the day view draws: headers with their texts, cells in their
// colours, appointments in the map's rectangles with bar, time stamp and
// text, and the selection.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysPaintTest : public DaysFixture {
 protected:
  void SetUp() override {
    V->SetBounds(0, 0, 500, 400);
    V->SetDitheredBackground(false);
    V->SetRowHdrType(rhGrid);
    V->SetColor(clWhite);
    V->SetBorderStyle(bsNone);
    Form->Show();
  }
  TBitmap& Shot() {
    B = std::make_unique<TBitmap>(V->ClientWidth(), V->ClientHeight());
    V->PaintTo(B->Canvas(), 0, 0);
    return *B;
  }
  TColor Px(Integer X, Integer Y) { return ColorToRGB(B->Canvas()->GetPixel(X, Y)); }
  // Pixels inside R that are none of the given colours (text ink).
  Integer Ink(const TRect& R, std::initializer_list<TColor> Background) {
    Integer N = 0;
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) {
        const TColor C = Px(X, Y);
        bool Bg = false;
        for (TColor G : Background) Bg = Bg || C == ColorToRGB(G);
        N += Bg ? 0 : 1;
      }
    return N;
  }
  TRect Inner(TRect R, Integer By) {
    InflateRect(R, -By, -By);
    return R;
  }
  std::unique_ptr<TBitmap> B;
};

TEST_F(DaysPaintTest, HeadersShowTheirTextsAndCellsTheirColours) {
  TKxTFDaysCol* Mon = Column("Room", DayA);
  TKxTFDaysCol* Sat = Column("Room", DayA + 5);
  Mon->SetTitle("Monday");
  Sat->SetTitle("");
  V->TimeToTop(Hm(7));
  Shot();
  const TColor Face = V->GetHdrAttr()->GetColor();
  // A titled header has ink, an untitled one shows only its face.
  EXPECT_GT(Ink(Inner(V->CellRect(0, -1), 2), {Face}), 10);
  EXPECT_EQ(Ink(Inner(V->CellRect(1, -1), 2), {Face}), 0);
  EXPECT_EQ(Px(V->CellRect(1, -1).Left + 3, V->CellRect(1, -1).Top + 3), ColorToRGB(Face));
  // Grid row headers carry the time of their row.
  EXPECT_GT(Ink(Inner(V->CellRect(-1, V->TimeToRow(Hm(9))), 2), {Face}), 5);

  struct {
    Integer Col;
    TDateTime Time;
    TColor Want;
  } Cases[] = {
      {0, Hm(7), clWhite},                          // before prime time: the view's colour
      {0, Hm(9), V->GetPrimeTime()->GetColor()},    // prime time
      {1, Hm(9), V->GetWeekendColor()},             // weekend beats prime time
  };
  for (auto& C : Cases) {
    const TRect R = V->CellRect(C.Col, V->TimeToRow(C.Time));
    // Right of the appointment-bar strip and inside the grid lines.
    const TPoint P(R.Left + V->GetApptBar()->GetWidth() + 10, R.Top + 3);
    EXPECT_EQ(Px(P.X, P.Y), ColorToRGB(C.Want)) << C.Col << " " << C.Time;
    // Grid lines along the bottom and right edge; the white strip and its
    // black line at the left.
    EXPECT_EQ(Px(P.X, R.Bottom - 1), ColorToRGB(V->GetGridLineColor()));
    EXPECT_EQ(Px(R.Right - 1, P.Y), ColorToRGB(V->GetGridLineColor()));
    EXPECT_EQ(Px(R.Left + 1, P.Y), ColorToRGB(clWhite));
    EXPECT_EQ(Px(R.Left + V->GetApptBar()->GetWidth(), P.Y), ColorToRGB(clBlack));
  }

  // A handler that shades a weekend cell away from the weekend colour gets
  // a solid fill of its own colour.
  V->OnShadeCell = [](TObject*, Integer Col, Integer, TColor& C) {
    if (Col == 1) C = clLime;
  };
  Shot();
  const TRect R = V->CellRect(1, V->TimeToRow(Hm(9)));
  EXPECT_EQ(Px(R.Left + 20, R.Top + 3), ColorToRGB(clLime));
}

TEST_F(DaysPaintTest, WithoutColumnsOnlyHeadersAreDrawn) {
  Shot();
  const Integer HdrBottom = V->CalcGroupColHdrsHeight();
  const Integer Left = V->CalcBlockRowHdrsWidth();
  EXPECT_EQ(Px(Left + 20, 5), ColorToRGB(V->GetHdrAttr()->GetColor()));
  EXPECT_EQ(Px(Left + 20, HdrBottom - 1), ColorToRGB(clGray));
  EXPECT_EQ(Px(Left + 20, HdrBottom + 20), ColorToRGB(clWhite));
}

TEST_F(DaysPaintTest, AppointmentsFillTheirMapRectangleWithBarStampAndText) {
  Appt("a", 9, 10, 9, 50);
  Appt("b", 9, 0, 10, 0);
  Column();
  V->TimeToTop(Hm(8));
  V->GetApptAttr()->SetColor(clAqua);
  V->GetApptBar()->SetColor(clLime);
  V->GetApptBar()->SetTimeStampColor(clRed);
  V->GetApptBar()->SetWidth(6);
  V->GetApptBar()->SetTimeStampStyle(tssBlock);
  Find("a")->SetDescription("Visit");
  Shot();
  TRect R;
  ASSERT_TRUE(V->TryGetApptRect(0, Find("a"), R));
  // Frame, fill and text (the bar covers the frame's left edge).
  EXPECT_EQ(Px(R.Right - 1, R.Top + 5), ColorToRGB(clBlack));
  EXPECT_EQ(Px(R.Right - 5, R.Bottom - 1), ColorToRGB(clBlack));
  EXPECT_EQ(Px(R.Right - 3, R.Bottom - 3), ColorToRGB(clAqua));
  const TRect Text(R.Left + 8, R.Top + 2, R.Right - 2, R.Bottom - 2);
  EXPECT_GT(Ink(Text, {clAqua}), 5);
  // The bar spans the rows 09:00 and 09:30; the stamp (left half) covers
  // 09:10 to 09:50, a third of the way into the first row to two thirds
  // into the second.
  const Integer BarTop = R.Top + 1, BarH = RectHeight(R) - 2;
  const Integer X = R.Left + 1;
  const Integer StampTop = BarTop + Integer(std::nearbyint(BarH / 6.0));
  const Integer StampBottom = BarTop + Integer(std::nearbyint(BarH * 5 / 6.0));
  EXPECT_EQ(Px(X, StampTop - 2), ColorToRGB(clLime));
  EXPECT_EQ(Px(X, StampTop + 1), ColorToRGB(clRed));
  EXPECT_EQ(Px(X, StampBottom - 2), ColorToRGB(clRed));
  EXPECT_EQ(Px(X, StampBottom + 1), ColorToRGB(clLime));
  EXPECT_EQ(Px(R.Left + 3, StampTop + 1), ColorToRGB(clLime));  // right half of the bar

  // An appointment a handler hides leaves the cell showing, with no event.
  bool Drawn = false;
  V->OnDrawAppt = [&](TObject*, TCanvas*, const TRect&, TKxTFAppt* A, bool) {
    if (A == Find("a")) Drawn = true;
  };
  V->OnGetApptDrawInfo = [&](TObject*, TKxTFAppt* A, TKxTFDaysApptDrawInfo* I) {
    if (A == Find("a")) I->Visible = false;
  };
  Shot();
  EXPECT_FALSE(Drawn);
  EXPECT_EQ(Px(R.Right - 3, R.Bottom - 3), ColorToRGB(V->GetPrimeTime()->GetColor()));
}

TEST_F(DaysPaintTest, SelectedAppointmentLiesOnTopWithGrabHandles) {
  Appt("a", 9, 0, 10, 0);
  Column();
  V->TimeToTop(Hm(8));
  V->GetSelApptAttr()->SetColor(clFuchsia);
  V->SetSelAppt(Find("a"));
  Shot();
  TRect R;
  ASSERT_TRUE(V->TryGetApptRect(0, Find("a"), R));
  EXPECT_EQ(Px(R.Right - 3, R.Bottom - 3), ColorToRGB(clFuchsia));
  const TRect Top = V->GetTopGrabHandleRect(0, Find("a"));
  const TRect Bottom = V->GetBottomGrabHandleRect(0, Find("a"));
  EXPECT_EQ(Top.Bottom, R.Top);
  EXPECT_EQ(Bottom.Top, R.Bottom);
  EXPECT_EQ(Px(Top.Left + 5, Top.Top + 2), ColorToRGB(V->GetGrabHandles()->GetColor()));
  EXPECT_EQ(Px(Bottom.Left + 5, Bottom.Top + 2), ColorToRGB(V->GetGrabHandles()->GetColor()));
}

TEST_F(DaysPaintTest, SelectedCellsAndHeadersTakeTheSelectionLook) {
  Column("Room", DayA)->SetTitle("A");
  Column("Room", DayA + 1)->SetTitle("B");
  V->TimeToTop(Hm(6));
  const Integer Row = V->TimeToRow(Hm(7));
  V->SetSelStart(TPoint(0, Row));
  V->SetSelEnd(TPoint(0, Row + 1));
  V->GetSelHdrAttr()->SetColor(clTeal);
  Shot();
  const TColor Sel = ColorToRGB(V->GetSelCellAttr()->GetColor());
  for (Integer R : {Row, Row + 1}) EXPECT_EQ(Px(V->CellRect(0, R).Left + 20, V->CellRect(0, R).Top + 3), Sel);
  EXPECT_NE(Px(V->CellRect(0, Row + 2).Left + 20, V->CellRect(0, Row + 2).Top + 3), Sel);
  EXPECT_NE(Px(V->CellRect(1, Row).Left + 20, V->CellRect(1, Row).Top + 3), Sel);
  EXPECT_EQ(Px(V->CellRect(0, -1).Left + 3, V->CellRect(0, -1).Top + 3), ColorToRGB(clTeal));
  EXPECT_EQ(Px(V->CellRect(1, -1).Left + 3, V->CellRect(1, -1).Top + 3),
            ColorToRGB(V->GetHdrAttr()->GetColor()));
  EXPECT_EQ(Px(V->CellRect(-1, Row).Left + 3, V->CellRect(-1, Row).Top + 3), ColorToRGB(clTeal));
}

}  // namespace
