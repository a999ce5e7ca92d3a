// How the data grid paints a data cell: once, by PaintColumnCell, which a
// descendant can take over whole; DefaultDrawing decides whether the grid's
// fill and text come before the cell events.
#include "DBGridTestSupport.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

// Draws its data cells itself: nothing but a count.
class TOwnCellsGrid : public TDBGrid {
 public:
  using TDBGrid::TDBGrid;
  Integer Painted = 0;

 protected:
  void PaintColumnCell(const TRect&, Integer, TColumn*, TGridDrawState) override { ++Painted; }
};

class DBGridsCellPaintTest : public DBGridFormFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    OpenKeyedTextData(DS, Source, "Name", 3, "N");
    F = NewDBGridForm();
  }
  template <class Grid>
  Grid* NewGrid() {
    auto* G = new Grid(F);
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetBounds(0, 0, 400, 200);
    G->SetColor(clWhite);
    G->SetDataSource(Source.get());
    // The current row is selected, so the grid's own fill would show as the highlight.
    G->SetOptions(G->Options() + TDBGridOptions{dgRowSelect, dgAlwaysShowSelection});
    G->HandleNeeded();
    return G;
  }
  std::unique_ptr<TBitmap> Paint(TDBGrid* G) {
    auto B = std::make_unique<TBitmap>(400, 200);
    G->PaintTo(B->Canvas(), 0, 0);
    return B;
  }
  static TPoint Inside(const TRect& R) { return TPoint(R.Right - 3, R.Bottom - 3); }
};

TEST_F(DBGridsCellPaintTest, ADescendantTakesOverTheDataCellsWhole) {
  auto* G = NewGrid<TOwnCellsGrid>();
  for (bool Default : {true, false}) {
    SCOPED_TRACE(Default ? "DefaultDrawing on" : "DefaultDrawing off");
    G->SetDefaultDrawing(Default);
    G->Painted = 0;
    auto B = Paint(G);
    EXPECT_EQ(G->Painted, 3 * 2);  // every data cell, once
    // The current row's cells are neither filled with the highlight nor
    // written on; the title and the indicator still are the grid's.
    const TPoint P = Inside(G->CellRect(2, 1));
    EXPECT_EQ(B->Canvas()->GetPixel(P.X, P.Y), clWhite);
    const TPoint T = Inside(G->CellRect(2, 0));
    if (Default) {
      EXPECT_EQ(B->Canvas()->GetPixel(T.X, T.Y), ColorToRGB(G->GetFixedColor()));
    }
  }
}

TEST_F(DBGridsCellPaintTest, DefaultDrawingDecidesWhatComesBeforeTheCellEvent) {
  auto* G = NewGrid<TDBGrid>();
  G->Columns()->Add()->SetFieldName("ID");
  G->Columns()->Add()->SetFieldName("Name");
  G->Columns()->Items(1)->SetColor(clAqua);
  for (bool Default : {true, false}) {
    SCOPED_TRACE(Default ? "DefaultDrawing on" : "DefaultDrawing off");
    G->SetDefaultDrawing(Default);
    // What the cell looks like when the event runs, for the second record's name.
    TColor Seen = clNone;
    Integer Calls = 0;
    G->OnDrawColumnCell = [&](TObject*, const TRect& R, Integer DataCol, TColumn*, TGridDrawState) {
      ++Calls;
      const TPoint P = Inside(R);
      if (DataCol == 1 && R.Top == G->CellRect(2, 2).Top) Seen = G->Canvas()->GetPixel(P.X, P.Y);
    };
    auto B = Paint(G);
    EXPECT_EQ(Calls, 3 * 2);
    // With default drawing the cell has its column's colour when the event
    // runs; without it the grid has not filled it at all.
    EXPECT_EQ(Seen, Default ? clAqua : clWhite);
    // The selected row: the highlight over the column's colour, or nothing.
    const TPoint P = Inside(G->CellRect(2, 1));
    EXPECT_EQ(B->Canvas()->GetPixel(P.X, P.Y), Default ? ColorToRGB(clHighlight) : clWhite);
  }
  G->OnDrawColumnCell = nullptr;
}

}  // namespace
