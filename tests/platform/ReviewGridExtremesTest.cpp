// Grids at their limits: sizes near the largest integer, and the data grid's
// vertical scroll bar over an empty dataset.
#include <climits>
#include <functional>

#include "GridsTestSupport.h"
#include "DBTestDataSet.h"
#include "db/DBGrids.h"
#include "vcl/Grids.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

class GridExtremesTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 420, 300);
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  TStringGrid* NewGrid() {
    auto* G = new TStringGrid(F);
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetBounds(0, 0, 400, 200);
    G->SetColCount(4);
    G->SetRowCount(4);
    return G;
  }
  TForm* F = nullptr;
};

// Every path that adds sizes up: layout, scroll range, hit tests, painting,
// clicks, keyboard moves that scroll the view.
void Exercise(TCustomGrid* G) {
  Pump();
  RenderControl(G);
  for (Integer C = 0; C < G->ColCount(); ++C)
    for (Integer R = 0; R < G->RowCount(); ++R) G->CellRect(C, R);
  G->MouseCoord(5, 5);
  G->MouseCoord(399, 199);
  G->VisibleColCount();
  G->VisibleRowCount();
  G->SetFocus();
  ClickWith(At(G, 5, 5), false, false);  // hit test for sizing, then a click
  Key(VK_END, false, true);
  Key(VK_HOME, false, true);
  Key(VK_RIGHT);
  Key(VK_DOWN);
  RenderControl(G);
}

TEST_F(GridExtremesTest, HugeSizesNeitherOverflowNorBreakTheLayout) {
  TStringGrid* G = NewGrid();
  F->Show();
  Pump();
  // A fixed row and a fixed column as large as an integer goes, with lines.
  G->SetRowHeights(0, INT_MAX);
  G->SetColWidths(0, INT_MAX);
  G->SetGridLineWidth(3);
  Exercise(G);
  EXPECT_EQ(G->CellRect(0, 0).Left, 0);
  EXPECT_EQ(G->CellRect(0, 0).Top, 0);
  EXPECT_GE(G->CellRect(0, 0).Right, 400);
  EXPECT_EQ(G->CellRect(1, 1), TRect());  // pushed out of the view
  EXPECT_EQ(G->MouseCoord(5, 5).X, 0);
  EXPECT_EQ(G->MouseCoord(5, 5).Y, 0);
  // Two fixed columns and rows of that size, and every scrolled one too.
  G->SetFixedCols(2);
  G->SetFixedRows(2);
  G->SetDefaultColWidth(INT_MAX);
  G->SetDefaultRowHeight(INT_MAX - 1);
  Exercise(G);
  EXPECT_EQ(G->CellRect(1, 0), TRect());
  EXPECT_EQ(G->VisibleColCount(), 1);
  EXPECT_EQ(G->VisibleRowCount(), 1);
  // Scrolled cells alone at that size: the current cell is brought into
  // view alone, at the top-left.
  G->SetFixedCols(0);
  G->SetFixedRows(0);
  Exercise(G);
  EXPECT_EQ(G->LeftCol(), G->Col());
  EXPECT_EQ(G->TopRow(), G->Row());
  EXPECT_EQ(G->CellRect(G->Col(), G->Row()).TopLeft(), TPoint(0, 0));
  EXPECT_GE(G->CellRect(G->Col(), G->Row()).Right, 400);
  // Back to ordinary sizes, the grid lays out as before.
  G->SetDefaultColWidth(50);
  G->SetDefaultRowHeight(20);
  G->SetGridLineWidth(1);
  Exercise(G);
  EXPECT_EQ(G->CellRect(1, 1), TRect(51, 21, 101, 41));
}

TEST_F(GridExtremesTest, DataGridWithHugeTitleAndColumn) {
  TTestDataSet DS;
  DS.FieldDefs()->Add("ID", ftInteger);
  DS.FieldDefs()->Add("Name", ftString, 20);
  DS.Open();
  for (Integer I = 1; I <= 30; ++I) DS.AppendRecord({I, "N" + IntToStr(I)});
  DS.First();
  TDataSource Source(nullptr);
  Source.SetDataSet(&DS);
  auto* G = new TDBGrid(F);
  G->SetParent(F);
  G->SetBounds(0, 0, 400, 200);
  G->SetDataSource(&Source);
  F->Show();
  Pump();
  G->SetRowHeights(0, INT_MAX);  // the title row, as a caption height sets it
  Exercise(G);
  DS.Next();
  DS.Last();
  Pump();
  G->Columns()->Items(0)->SetWidth(INT_MAX);  // a column as wide as its header section
  Exercise(G);
  G->SetDefaultRowHeight(INT_MAX);  // the record rows too: one shows, cut
  Exercise(G);
  EXPECT_EQ(G->VisibleRowCount(), 1);
  DS.First();
  Pump();
  EXPECT_EQ(DS.RecNo(), 1);
}

class EmptyDataGridTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    DS.FieldDefs()->Add("ID", ftInteger);
    DS.FieldDefs()->Add("Name", ftString, 20);
    Source.SetDataSet(&DS);
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 420, 300);
    G = new TDBGrid(F);
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetBounds(0, 0, 356, 200);
    G->OnResize = [this](TObject*) { ++Resizes; };
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  TTestDataSet DS;
  TDataSource Source{nullptr};
  TForm* F = nullptr;
  TDBGrid* G = nullptr;
  Integer Resizes = 0;
};

TEST_F(EmptyDataGridTest, VerticalBarStaysHiddenAcrossUpdates) {
  DS.Open();
  G->SetDataSource(&Source);
  F->Show();
  Pump();
  // Nothing to scroll: the bar is hidden and the client keeps the full width.
  EXPECT_EQ(G->ClientWidth(), 356);
  Resizes = 0;
  auto Updates = std::initializer_list<std::function<void()>>{
      [&] { DS.First(); },
      [&] { DS.Last(); },
      [&] { G->Invalidate(); },
      [&] { G->Columns()->Items(1)->SetWidth(90); },  // a layout change
      [&] { DS.Close(); DS.Open(); },
  };
  for (const auto& Update : Updates) {
    Update();
    Pump();
    EXPECT_EQ(G->ClientWidth(), 356);
  }
  EXPECT_EQ(Resizes, 0);
  // Filled past the view the bar shows, and stays through further updates.
  DS.DisableControls();
  for (Integer I = 1; I <= 40; ++I) DS.AppendRecord({I, "N" + IntToStr(I)});
  DS.EnableControls();
  Pump();
  const Integer Narrow = G->ClientWidth();
  EXPECT_LT(Narrow, 356);
  Resizes = 0;
  DS.First();
  Pump();
  DS.Next();
  Pump();
  EXPECT_EQ(G->ClientWidth(), Narrow);
  EXPECT_EQ(Resizes, 0);
  // Emptied again, it hides.
  DS.DisableControls();
  while (DS.RecordCount() > 0) DS.Delete();
  DS.EnableControls();
  Pump();
  EXPECT_EQ(G->ClientWidth(), 356);
}

}  // namespace
