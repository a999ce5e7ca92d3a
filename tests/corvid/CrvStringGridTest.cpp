// The styled string grid as a user meets it: clicking a cell opens the memo
// editor, typed text (any script, several lines) lands in the cell, Tab walks
// the cells, rows grow to their text; the style hooks, the wallpaper and the
// hot caption show in the picture.
#include "CrvControlsSupport.h"
#include "KxcStringGrid.h"

using namespace crvctl;
using namespace kx;

namespace {

struct SGridTest : TCtlFormTest {
  TKxcStringGrid* G = nullptr;
  void SetUp() override {
    TCtlFormTest::SetUp();
    G = Add<TKxcStringGrid>(10, 10, 380, 200);
    G->SetColCount(3);
    G->SetRowCount(4);
    G->SetColWidths(0, 60);
    G->SetColWidths(1, 120);
    Pump();
  }
  // A point inside a cell.
  TPoint SGridIn(Integer ACol, Integer ARow) {
    const TRect R = G->CellRect(ACol, ARow);
    return TPoint(R.Left + 5, R.Top + 5);
  }
  void SGridClick(Integer ACol, Integer ARow) {
    const TPoint P = SGridIn(ACol, ARow);
    Click(G, P.X, P.Y);
  }
  // A client pixel of the grid, from the form's image.
  TColor SGridPx(Integer X, Integer Y) {
    const TPoint P = F->ScreenToClient(G->ClientToScreen(TPoint(X, Y)));
    return Shot()->Canvas()->GetPixel(P.X, P.Y);
  }
  void Type(const String& S) {
    SimulateText(S);
    Pump();
  }
};

}  // namespace

TEST_F(SGridTest, TypedTextInAnyScriptLandsInTheClickedCell) {
  G->SetCells(1, 1, "old");
  SGridClick(1, 1);
  ASSERT_NE(G->Editor(), nullptr);
  EXPECT_TRUE(G->Editor()->GetVisible());
  EXPECT_TRUE(G->Editor()->Focused());
  EXPECT_EQ(G->Editor()->BoundsRect(), G->CellRect(1, 1));
  EXPECT_EQ(G->Editor()->GetText(), "old");
  EXPECT_EQ(ColorToRGB(G->Editor()->GetColor()), ColorToRGB(TColor(0x00FEE392)));
  G->Editor()->SelectAll();
  Type("Grüße, Ωμέγα");
  EXPECT_EQ(G->Cells(1, 1), "Grüße, Ωμέγα");
  EXPECT_FALSE(G->InplaceEditor() && G->InplaceEditor()->Visible()) << "the framework's editor never shows";
  // A caption cell opens nothing.
  SGridClick(0, 2);
  EXPECT_EQ(G->EditCol(), 1);
  EXPECT_EQ(G->EditRow(), 1);
}

TEST_F(SGridTest, AMemoCellTakesSeveralLinesAndItsRowGrows) {
  const Integer Before = G->RowHeights(2);
  SGridClick(2, 2);
  Type("first line\rsecond line\rthird line");
  EXPECT_EQ(G->Cells(2, 2), "first line\nsecond line\nthird line");
  EXPECT_GT(G->RowHeights(2), Before) << "the row grows to its tallest text";
  EXPECT_EQ(G->Editor()->Height(), G->RowHeights(2));
  EXPECT_EQ(G->RowHeights(1), Before);
  // Without the option the row keeps its height.
  G->SetExtOptions(G->GetExtOptions() - TcrvStringGridExtOptions{fsgCellHeightAutoSize});
  SGridClick(1, 3);
  Type("a\rb\rc\rd");
  EXPECT_EQ(G->RowHeights(3), Before);
}

TEST_F(SGridTest, TabWalksTheDataCellsAndWrapsToTheFirst) {
  SGridClick(2, 3);
  Type("x");
  SimulateKeyPress(VK_TAB);
  Pump();
  EXPECT_EQ(G->Cells(2, 3), "x");
  EXPECT_EQ(G->EditCol(), 1) << "from the last cell to the first data cell";
  EXPECT_EQ(G->EditRow(), 1);
  EXPECT_TRUE(G->Editor()->Focused());
  Type("y");
  EXPECT_EQ(G->Cells(1, 1), "y");
  EXPECT_EQ(G->Cells(2, 3), "x") << "the cell left keeps its text";
  // Without the option Tab leaves the grid alone.
  G->SetExtOptions(G->GetExtOptions() - TcrvStringGridExtOptions{fsgTabThroughCells});
  SimulateKeyPress(VK_TAB);
  Pump();
  EXPECT_EQ(G->EditCol(), 1);
  EXPECT_EQ(G->EditRow(), 1);
}

TEST_F(SGridTest, ACharacterTypedOnTheGridOpensTheMemoOnTheSelectedCell) {
  G->SetFocus();
  G->SetCol(2);
  G->SetRow(2);
  Pump();
  Type("Zürich");
  EXPECT_TRUE(G->Editor()->GetVisible());
  EXPECT_EQ(G->Cells(2, 2), "Zürich");
  // Leaving the grid hides the memo.
  auto* E = AddEdit(10, 250);
  E->SetFocus();
  Pump();
  EXPECT_FALSE(G->Editor()->GetVisible());
}

TEST(SGridCells, NextAndPriorCellStayInTheDataCells) {
  TKxcStringGrid G(nullptr);
  G.SetColCount(4);
  G.SetRowCount(3);
  struct {
    Integer Col, Row, NextCol, NextRow, PriorCol, PriorRow;
  } Cases[] = {
      {1, 1, 2, 1, 3, 2},  // the first data cell: prior wraps to the last cell
      {3, 1, 1, 2, 2, 1},
      {3, 2, 1, 1, 2, 2},  // the last cell: next wraps to the first data cell
      {2, 2, 3, 2, 1, 2},
      {1, 2, 2, 2, 3, 1},
  };
  for (const auto& C : Cases) {
    Integer Col = C.Col, Row = C.Row;
    G.GetNextCell(Col, Row);
    EXPECT_EQ(TPoint(Col, Row), TPoint(C.NextCol, C.NextRow)) << "next of " << C.Col << "," << C.Row;
    Col = C.Col, Row = C.Row;
    G.GetPriorCell(Col, Row);
    EXPECT_EQ(TPoint(Col, Row), TPoint(C.PriorCol, C.PriorRow)) << "prior of " << C.Col << "," << C.Row;
  }
}

TEST(SGridCells, CaptionsFillTheFirstRowOrColumnAndExtraLinesAreDropped) {
  TKxcStringGrid G(nullptr);
  G.SetColCount(3);
  G.SetRowCount(2);
  TStringList L;
  for (const char* S : {"A", "B", "C", "D", "E"}) L.Add(S);
  EXPECT_NO_THROW(G.SetCaptions(&L));
  EXPECT_EQ(G.Cells(0, 0), "A");
  EXPECT_EQ(G.Cells(2, 0), "C");
  G.SetRowCount(4);
  EXPECT_NO_THROW(G.SetVertCaptions(true));
  EXPECT_EQ(G.Cells(0, 1), "B");
  EXPECT_EQ(G.Cells(0, 3), "D");
  // Changing a caption line re-applies the captions.
  G.GetCaptions()->Put(2, "Changed");
  EXPECT_EQ(G.Cells(0, 2), "Changed");
}

TEST_F(SGridTest, TheLastColumnFillsTheControlAndNeverVanishes) {
  G->SetWidth(300);
  Pump();
  EXPECT_EQ(G->ColWidths(2), G->GetClientWidth() - 60 - 120 - 3 * G->GetGridLineWidth());
  G->SetColWidths(1, 400);
  G->SetWidth(301);
  Pump();
  EXPECT_GT(G->ColWidths(2), 0) << "other columns wider than the control leave the last one visible";
  EXPECT_EQ(G->ColWidths(2), G->GetDefaultColWidth());
}

TEST_F(SGridTest, HotTrackingMarksTheCaptionUnderTheMouse) {
  G->SetCells(1, 0, "Caption");
  Hover(G, SGridIn(1, 0).X, SGridIn(1, 0).Y);
  EXPECT_EQ(G->HotCol(), 1);
  EXPECT_EQ(G->HotRow(), 0);
  Hover(G, SGridIn(1, 2).X, SGridIn(1, 2).Y);
  EXPECT_EQ(G->GetCursor(), crCross);
  EXPECT_EQ(G->HotCol(), 1) << "the last hot caption stays while over data cells";
  Away();
  EXPECT_EQ(G->HotCol(), -1);
  G->SetHottrack(false);
  Hover(G, SGridIn(1, 0).X, SGridIn(1, 0).Y);
  EXPECT_EQ(G->HotCol(), -1);
}

TEST_F(SGridTest, StyleHooksDecideWhatACellShows) {
  // A hook that stops the drawing leaves the cell as OnDrawCell painted it.
  G->OnDrawCell = [&](TObject*, Integer C, Integer R, TRect Rect, TGridDrawState) {
    if (C == 1 && R == 1) {
      G->Canvas()->Brush()->SetColor(clLime);
      G->Canvas()->FillRect(Rect);
    }
  };
  G->OnGetCellStyle = [](TObject*, Integer C, Integer R, TcrvGridCellStyle& S) {
    if (C == 1 && R == 1) S.DoDraw = false;
    if (C == 2 && R == 1) S.BackColor = clRed;
    if (C == 2 && R == 2) {
      S.GradientFill = true;
    }
  };
  G->OnGetCellGradientParams = [](TObject*, Integer, Integer, TRect&, TKxcGradient*& Gr) {
    Gr->SetFromColor(clBlue);
    Gr->SetToColor(clBlue);
  };
  Paint();
  const TRect A = G->CellRect(1, 1), B = G->CellRect(2, 1), Gc = G->CellRect(2, 2);
  EXPECT_EQ(PixelOf(G, A.Left + 10, A.Top + 8), Rgb(clLime));
  EXPECT_EQ(PixelOf(G, B.Left + 10, B.Top + 8), Rgb(clRed));
  EXPECT_EQ(PixelOf(G, Gc.Left + 10, Gc.Top + 8), Rgb(clBlue));
  // A caption cell is a raised box: its last pixels carry the shadow.
  const TRect Cap = G->CellRect(1, 0);
  EXPECT_EQ(SGridPx(Cap.Left + 10, Cap.Top), Rgb(clBtnHighlight));
  EXPECT_EQ(SGridPx(Cap.Left + 10, Cap.Bottom - 1), Rgb(clBtnShadow));
  EXPECT_EQ(SGridPx(Cap.Right - 1, Cap.Top + 8), Rgb(clBtnShadow));
  EXPECT_EQ(SGridPx(Cap.Left + 10, Cap.Top + 8), Rgb(clBtnFace));
}

TEST_F(SGridTest, WallpaperFromTheBitmapOrTheImage) {
  auto Pic = crvtest::Filled(8, 8, clFuchsia);
  auto* Img = new TImage(F);
  Img->Picture()->Bitmap()->Assign(Pic.get());
  const TRect C = G->CellRect(1, 0);
  Paint();
  const TColor Plain = PixelOf(G, C.Left + 6, C.Top + 6);
  EXPECT_NE(Plain, Rgb(clFuchsia));
  // An empty Bitmap without an Image draws no wallpaper.
  EXPECT_EQ(G->EffectiveWallpaper(), nullptr);
  G->SetImage(Img);
  // The caption box is filled over the wallpaper; a gradient cell with an
  // inactive gradient leaves it visible.
  G->OnGetCellStyle = [](TObject*, Integer Col, Integer Row, TcrvGridCellStyle& S) {
    if (Row == 0) S.GradientFill = true;
  };
  G->OnGetCellGradientParams = [](TObject*, Integer, Integer, TRect&, TKxcGradient*& Gr) { Gr = nullptr; };
  Paint();
  EXPECT_EQ(PixelOf(G, C.Left + 6, C.Top + 6), Rgb(clFuchsia));
  auto Green = crvtest::Filled(8, 8, clGreen);
  G->SetBitmap(Green.get());
  Paint();
  EXPECT_EQ(PixelOf(G, C.Left + 6, C.Top + 6), Rgb(clGreen)) << "the Bitmap comes before the Image";
  G->SetBitmap(nullptr);
  Paint();
  EXPECT_EQ(PixelOf(G, C.Left + 6, C.Top + 6), Rgb(clFuchsia)) << "nil falls back to the image's bitmap";
  delete Img;
  EXPECT_EQ(G->GetImage(), nullptr);
  Paint();
  EXPECT_EQ(G->EffectiveWallpaper(), nullptr);
}

TEST_F(SGridTest, TheCaptionWallpaperRunsOnWithoutGapsDownTheRows) {
  // Five rows of colour: every pixel row of a caption cell shows the row of
  // the picture its place in the grid gives.
  const TColor Rows[] = {clRed, clLime, clBlue, clYellow, clAqua};
  auto Pic = std::make_unique<TBitmap>(3, 5);
  for (Integer Y = 0; Y < 5; ++Y)
    for (Integer X = 0; X < 3; ++X) crvtest::Put(*Pic, X, Y, Rows[Y]);
  G->SetBitmap(Pic.get());
  G->OnGetCellStyle = [](TObject*, Integer, Integer, TcrvGridCellStyle& S) { S.GradientFill = true; };
  G->OnGetCellGradientParams = [](TObject*, Integer, Integer, TRect&, TKxcGradient*& Gr) { Gr = nullptr; };
  auto B = Shot();
  for (Integer Row : {1, 2}) {
    const TRect C = G->CellRect(0, Row);
    const Integer Phase = G->GetDefaultRowHeight() * Row % 5;
    for (Integer Y = C.Top + 2; Y < C.Bottom - 2; ++Y) {
      const TPoint P = F->ScreenToClient(G->ClientToScreen(TPoint(C.Left + 7, Y)));
      ASSERT_EQ(B->Canvas()->GetPixel(P.X, P.Y), Rgb(Rows[(Y - C.Top + Phase) % 5])) << "row " << Row << " y " << Y;
    }
  }
}

TEST(SGridDesign, InDesignModeThereIsNoMemoAndDefaultDrawingStaysOn) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetDesigning(true);
  auto* G = new TKxcStringGrid(F);
  EXPECT_EQ(G->Editor(), nullptr);
  EXPECT_TRUE(G->GetDefaultDrawing());
  EXPECT_TRUE(G->GetOptions().Contains(goEditing));
  delete F;
  TKxcStringGrid Run(nullptr);
  EXPECT_NE(Run.Editor(), nullptr);
  EXPECT_FALSE(Run.GetDefaultDrawing());
  EXPECT_EQ(Run.GetExtOptions(), crvDefaultStringGridExtOptions);
}
