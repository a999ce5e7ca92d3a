// What the weeks and months views paint, read at telling pixels: the main
// title, the weekday strip, the kinds of days, the selection, frames, split
// halves, the viewer's lines and the greyed picture of a disabled view.
#include "GlanceTestSupport.h"

using namespace tftest;
using namespace std::chrono;

namespace {

class GlancePaintTest : public GlanceFixture {
 protected:
  void Shoot(TWinControl* V) {
    Shot = std::make_unique<TBitmap>(V->ClientWidth(), V->ClientHeight());
    V->PaintTo(Shot->Canvas(), 0, 0);
  }
  TColor Px(TPoint P) { return ColorToRGB(Shot->Canvas()->GetPixel(P.X, P.Y)); }
  TColor Px(Integer X, Integer Y) { return Px(TPoint(X, Y)); }
  static TColor Rgb(TColor C) { return ColorToRGB(C); }
  // A point of a cell's title strip right of its text.
  static TPoint TitlePt(TKxTFCustomGlance* G, TKxTFGlanceCell* C) {
    const TRect T = G->CellTitleRect(C);
    return TPoint(T.Right - 5, T.Top + 3);
  }
  std::unique_ptr<TBitmap> Shot;
};

TEST_F(GlancePaintTest, AMonthsViewShowsItsKindsOfDays) {
  Store.Add("a", "Room", ChronoDay(2009y / July / 15) + GlanceTime(9),
            ChronoDay(2009y / July / 15) + GlanceTime(10));
  auto* V = Make<TKxTFMonths>(0, 0, 560, 400);
  V->SetStartOfWeek(dowSunday);
  V->SetDisplayDate(ChronoDay(2009y / July / 15));
  V->GetCellAttr()->SetColor(clYellow);
  V->GetExtraDayCellAttr()->SetColor(clSilver);
  V->GetOffDayCellAttr()->SetColor(clAqua);
  V->GetSelCellAttr()->SetColor(clLime);
  V->SetScheduleManager(M.get());
  V->GetSchedNames()->Add("Room");
  V->SetViewer(new LineViewer(Form.get()));
  Show();
  auto Cell = [&](year_month_day D) { return V->CellOfDate(ChronoDay(D)); };
  V->SelectCell(Cell(2009y / July / 22), true);
  Shoot(V);

  // Main title with its flat bottom line, then the raised weekday strip.
  EXPECT_EQ(Px(3, 20), Rgb(clBtnFace));
  EXPECT_EQ(Px(100, 39), Rgb(clBlack));
  EXPECT_EQ(Px(0, 40), Rgb(clBtnHighlight));
  EXPECT_EQ(Px(79, 50), Rgb(clBtnShadow));
  EXPECT_EQ(Px(40, 58), Rgb(clBtnFace));
  EXPECT_EQ(V->GetDataTop(), 60);

  struct {
    const char* Name;
    year_month_day Date;
    TColor Body, Title;
  } Cases[] = {
      {"extra day", 2009y / June / 28, clSilver, clWhite},
      {"weekday", 2009y / July / 14, clYellow, clWhite},
      {"off day", 2009y / July / 11, clAqua, clWhite},
      {"selected", 2009y / July / 22, clLime, clNavy},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKxTFGlanceCell* X = Cell(C.Date);
    const TRect B = V->CellBodyRect(X);
    EXPECT_EQ(Px(B.Left + 20, B.Bottom - 8), Rgb(C.Body));
    EXPECT_EQ(Px(TitlePt(V, X)), Rgb(C.Title));
    // The flat cell frame: right and bottom lines.
    const TRect R = V->CellRect(X);
    EXPECT_EQ(Px(R.Right - 1, (R.Top + R.Bottom) / 2), Rgb(clBlack));
    EXPECT_EQ(Px(R.Left + 20, R.Bottom - 1), Rgb(clBlack));
  }
  // A left line only in the first column.
  EXPECT_EQ(Px(0, V->CellRect(Cell(2009y / July / 12)).Top + 30), Rgb(clBlack));
  EXPECT_EQ(Px(V->CellRect(Cell(2009y / July / 13)).Left, V->CellRect(Cell(2009y / July / 13)).Top + 30),
            Rgb(clYellow));
  // The viewer's line of the appointment at the top of its day's body.
  const TRect B = V->CellBodyRect(Cell(2009y / July / 15));
  EXPECT_EQ(Px(B.Left + 10, B.Top + 4), Rgb(clTeal));
  EXPECT_EQ(Px(B.Left + 10, B.Top + 20), Rgb(clYellow));

  // Disabled: all in grey.
  V->SetEnabled(false);
  Shoot(V);
  for (TPoint P : {TPoint(3, 20), TPoint(B.Left + 10, B.Top + 4), TPoint(B.Left + 10, B.Top + 20)}) {
    const TColor C = Px(P);
    EXPECT_TRUE(GetRValue(C) == GetGValue(C) && GetGValue(C) == GetBValue(C)) << P.X << "," << P.Y;
  }
}

TEST_F(GlancePaintTest, AWeeksViewShowsTheSplitDayInItsLowerHalf) {
  auto* V = Make<TKxTFWeeks>(0, 0, 600, 400);
  V->SetDisplayDate(GlanceMon);
  V->GetCellAttr()->SetColor(clYellow);
  Show();
  Shoot(V);
  EXPECT_EQ(V->GetDataTop(), 40) << "one week: the day names are in the cell titles";
  TKxTFGlanceCell* Sat = V->GetCells()->GetCell(1, 2);
  ASSERT_TRUE(Sat->IsSplit());
  TKxTFGlanceCell* Sun = Sat->GetSubCell();
  const TRect P = V->CellRect(Sat), S = V->CellRect(Sun);
  EXPECT_EQ(P.Bottom, S.Top);
  const Integer X = (P.Left + P.Right) / 2;
  EXPECT_EQ(Px(X, P.Bottom - 1), Rgb(clBlack)) << "the upper half's frame closes it";
  EXPECT_EQ(Px(TitlePt(V, Sun)), Rgb(clWhite)) << "the lower half's own title";
  EXPECT_EQ(Px(X, S.Bottom - 8), Rgb(clYellow));
  EXPECT_EQ(Px(X, P.Bottom - 8), Rgb(clYellow));

  // Two weeks: a strip of names (flat, boxed) under the title.
  V->SetWeekCount(2);
  V->GetDWTitleAttr()->SetColor(clFuchsia);
  Shoot(V);
  EXPECT_EQ(V->GetDataTop(), 60);
  const TRect W = V->WholeCellRect(2, 0);
  EXPECT_EQ(Px(W.Left + 3, 42), Rgb(clFuchsia));
  EXPECT_EQ(Px(W.Right - 1, 50), Rgb(clBlack));
  EXPECT_EQ(Px(W.Left + 3, 59), Rgb(clBlack));
  EXPECT_EQ(Px(W.Left + 3, 61), Rgb(clWhite)) << "the first cell title below the strip";
}

}  // namespace
