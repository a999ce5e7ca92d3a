// Grids of every kind painted onto a canvas that already shows something:
// over red and over white the pictures match (nothing of what lay under
// the grid shows), whatever the cells' own drawing leaves out.
#include <algorithm>

#include "DBGridTestSupport.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

// Paints a grid onto two bitmaps of the grid's own size, one filled red beforehand and one white,
// and counts the pixels that come out different. A pixel the grid leaves unpainted keeps the
// colour under it and so differs, which makes a count of zero the proof of full cover. Place gives
// each grid the bitmap's size and no border, the test then sets up what is special about it, and
// ShowThrough does the two paintings and the comparison.
constexpr Integer OverW = 300, OverH = 200;

std::vector<uint32_t> OverPixels(TWinControl* G, TColor Under, const char* Png = nullptr) {
  TBitmap B(OverW, OverH);
  B.Canvas()->Brush()->SetColor(Under);
  B.Canvas()->FillRect(TRect(0, 0, OverW, OverH));
  G->PaintTo(B.Canvas(), 0, 0);
  if (Png) B.SaveToFile(Png);
  TPixmap P = B.Pixels();
  // The pixels are copied into the vector because the bitmap they come from is local and goes at
  // the return.
  return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
}

// Pixels that differ over red and over white.
Integer ShowThrough(TWinControl* G) {
  const std::vector<uint32_t> Red = OverPixels(G, clRed), White = OverPixels(G, clWhite);
  Integer N = 0;
  // Each unequal pair adds one. Both vectors come from bitmaps of the same size, so one index
  // serves both.
  for (size_t I = 0; I < Red.size(); ++I) N += Red[I] != White[I];
  return N;
}

class ReviewGridPaintOverTest : public DBGridFormFixture {
 protected:
  void SetUp() override {
    // The call goes past DBGridFormFixture to ControlsFixture, and the form is made here instead.
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 340, 260);
    // Yellow is neither the grids' own white nor a colour laid under them, so the case that takes
    // the form's colour paints a background of its own.
    F->SetColor(clYellow);
  }
  template <class Grid>
  Grid* Place(Grid* G) {
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetBounds(0, 0, OverW, OverH);
    G->SetColor(clWhite);
    return G;
  }
};

TEST_F(ReviewGridPaintOverTest, DrawAndStringGridsCoverAllTheyStandOn) {
  struct TCase {
    const char* Name;
    std::function<void(TDrawGrid*)> Set;
  };
  const TCase Cases[] = {
      {"handler paints a corner of each cell",
       [](TDrawGrid* G) {
         // The handler outlives the call that sets it, so it captures the grid pointer by value.
         G->OnDrawCell = [G](TObject*, Integer, Integer, TRect R, TGridDrawState) {
           G->Canvas()->Brush()->SetColor(clBlue);
           G->Canvas()->FillRect(TRect(R.Left, R.Top, R.Left + 4, R.Top + 4));
         };
       }},
      {"thick lines", [](TDrawGrid* G) { G->SetGridLineWidth(3); }},
      {"no line width", [](TDrawGrid* G) { G->SetGridLineWidth(0); }},
      {"fixed lines and data rows only",
       [](TDrawGrid* G) { G->SetOptions(G->Options() - TGridOptions{goVertLine}); }},
      {"scrolled to the end, last column and row cut",
       [](TDrawGrid* G) {
         G->SetColCount(12);
         G->SetRowCount(30);
         G->SetDefaultColWidth(57);
         G->SetDefaultRowHeight(23);
         // With 12 columns and 30 rows this makes column 9 the first scrolled one and row 25 the
         // top one.
         G->SetLeftCol(G->ColCount() - 3);
         G->SetTopRow(G->RowCount() - 5);
       }},
      {"fixed part wider and taller than the grid",
       [](TDrawGrid* G) {
         G->SetColCount(8);
         G->SetRowCount(12);
         G->SetFixedCols(6);
         G->SetFixedRows(10);
       }},
      {"a hidden column and row, sizes unlike",
       [](TDrawGrid* G) {
         G->SetColWidths(1, -1);
         G->SetColWidths(2, 0);
         G->SetRowHeights(1, 0);
         G->SetRowHeights(2, 41);
       }},
      {"colour taken from the form", [](TDrawGrid* G) { G->SetParentColor(true); }},
      {"row select", [](TDrawGrid* G) { G->SetOptions(G->Options() + TGridOptions{goRowSelect}); }},
      {"no cells", [](TDrawGrid* G) {
         // The fixed counts go to zero first, so no fixed column or row is left when the cell
         // counts follow.
         G->SetFixedCols(0);
         G->SetFixedRows(0);
         G->SetColCount(0);
         G->SetRowCount(0);
       }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto* G = Place(new TDrawGrid(F));
    // The plain 3 by 4 size is set before the case runs, so a case can replace it.
    G->SetColCount(3);
    G->SetRowCount(4);
    Case.Set(G);
    // The form is never shown in this test, so the grid's window has to be asked for before
    // painting.
    G->HandleNeeded();
    EXPECT_EQ(ShowThrough(G), 0);
    delete G;
  }
}

TEST_F(ReviewGridPaintOverTest, EditedStringGridCoversAllItStandsOn) {
  auto* G = Place(new TStringGrid(F));
  G->SetColCount(3);
  G->SetRowCount(4);
  G->SetOptions(G->Options() + TGridOptions{goEditing, goAlwaysShowEditor});
  for (Integer R = 0; R < 4; ++R)
    for (Integer C = 0; C < 3; ++C) G->SetCells(C, R, IntToStr(C) + ":" + IntToStr(R));
  F->Show();
  G->SetFocus();
  G->SetEditorMode(true);
  Pump();
  // Without a visible editor the comparison would say nothing about the area the editor takes up.
  ASSERT_TRUE(G->InplaceEditor() && G->InplaceEditor()->Visible());
  EXPECT_EQ(ShowThrough(G), 0);
}

TEST_F(ReviewGridPaintOverTest, DataGridCoversAllItStandsOn) {
  OpenKeyedTextData(DS, Source, "Name", 3, "N");
  for (bool RowSelect : {false, true}) {
    SCOPED_TRACE(RowSelect ? "row select" : "cell select");
    auto* G = Place(new TDBGrid(F));
    G->SetDataSource(Source.get());
    // dgAlwaysShowSelection has the selected row drawn as selected though this grid never gets the
    // focus.
    if (RowSelect) G->SetOptions(G->Options() + TDBGridOptions{dgRowSelect, dgAlwaysShowSelection});
    G->HandleNeeded();
    // Rows below the three records and room right of the two columns.
    EXPECT_EQ(ShowThrough(G), 0);
    delete G;
  }
}

}  // namespace
