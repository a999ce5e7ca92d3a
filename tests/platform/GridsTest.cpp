// String and draw grids driven by simulated input: geometry, navigation,
// selection, sizing and moving by mouse, the in-place editors, painting.
#include "GridsTestSupport.h"
#include "vcl/Dialogs.h"
#include "vcl/Grids.h"

using namespace vcl;
using namespace ctltest;

namespace {

class GridsTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 420, 300);
    G = new TStringGrid(F);
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetScrollBars(ssNone);
    G->SetBounds(0, 0, 400, 200);
    G->SetColCount(6);
    G->SetRowCount(20);
    G->SetDefaultColWidth(60);
    G->SetDefaultRowHeight(20);
    for (Integer R = 0; R < 20; ++R)
      for (Integer C = 0; C < 6; ++C) G->SetCells(C, R, IntToStr(C) + ":" + IntToStr(R));
  }
  void TearDown() override {
    delete F;
    ClearDialogAnswers();
    ControlsFixture::TearDown();
  }
  void ShowFocused() {
    F->Show();
    G->SetFocus();
    Pump();
  }
  TPoint CellPoint(Integer C, Integer R) { return ctltest::CellPoint(G, C, R); }
  void Click(Integer C, Integer R, bool Shift = false, bool Ctrl = false) { ClickWith(CellPoint(C, R), Shift, Ctrl); }
  TForm* F = nullptr;
  TStringGrid* G = nullptr;
};

TEST_F(GridsTest, CellGeometryFollowsWidthsHeightsLinesAndHiddenRows) {
  G->SetColWidths(1, 100);
  G->SetRowHeights(2, 0);  // hidden
  G->SetGridLineWidth(2);
  F->Show();
  Pump();
  struct {
    Integer C, R;
    TRect Expected;
  } Cases[] = {
      {0, 0, TRect(0, 0, 60, 20)},
      {1, 0, TRect(62, 0, 162, 20)},
      {2, 1, TRect(164, 22, 224, 42)},
      {2, 2, TRect()},  // hidden row: no rectangle
      {2, 3, TRect(164, 44, 224, 64)},
  };
  for (auto& K : Cases) EXPECT_EQ(G->CellRect(K.C, K.R), K.Expected) << K.C << "," << K.R;
  // Points map back to cells, the line after a cell belonging to it.
  struct {
    Integer X, Y, C, R;
  } Points[] = {{0, 0, 0, 0}, {61, 22, 0, 1}, {62, 44, 1, 3}, {399, 199, 5, 10}, {163, 22, 1, 1}, {163, 21, 1, 0}};
  for (auto& P : Points) {
    TGridCoord Cell = G->MouseCoord(P.X, P.Y);
    EXPECT_EQ(Cell.X, P.C) << P.X << "," << P.Y;
    EXPECT_EQ(Cell.Y, P.R) << P.X << "," << P.Y;
  }
  EXPECT_EQ(G->VisibleColCount(), 4);  // 60+2 fixed, then 102 + 62*3 = 288 of 338
}

TEST_F(GridsTest, BadIndexesAndCountsRaiseAndKeepTheGrid) {
  EXPECT_THROW(G->SetColWidths(6, 10), EInvalidGridOperation);
  EXPECT_THROW(G->GetCells(0, 20), EInvalidGridOperation);
  EXPECT_THROW(G->SetFixedCols(6), EInvalidGridOperation);
  EXPECT_THROW(G->SetRowCount(-1), EInvalidGridOperation);
  EXPECT_THROW(G->SetCol(0), EInvalidGridOperation);  // a fixed column cannot be current
  EXPECT_THROW(G->Cols(2)->Delete(0), EInvalidGridOperation);
  EXPECT_EQ(G->ColCount(), 6);
  EXPECT_EQ(G->RowCount(), 20);
  EXPECT_EQ(G->Cells(5, 19), "5:19");
  // Shrinking drops the cells outside; growing back finds them empty.
  G->SetRowCount(10);
  G->SetRowCount(20);
  EXPECT_EQ(G->Cells(5, 19), "");
  EXPECT_EQ(G->Cells(5, 9), "5:9");
}

TEST_F(GridsTest, ColsAndRowsAreViewsOfTheCells) {
  TObject Tag;
  G->Rows(3)->Put(2, "x");
  G->Cols(4)->PutObject(1, &Tag);
  EXPECT_EQ(G->Cells(2, 3), "x");
  EXPECT_EQ(G->Objects(4, 1), &Tag);
  EXPECT_EQ(G->Cols(2)->Get(3), "x");
  EXPECT_EQ(G->Rows(2)->Count(), 6);
  TStringList L;
  L.Add("a");
  L.Add("b");
  G->Rows(1)->Assign(&L);
  EXPECT_EQ(G->Cells(0, 1), "a");
  EXPECT_EQ(G->Cells(1, 1), "b");
  EXPECT_EQ(G->Cells(2, 1), "");
}

TEST_F(GridsTest, KeysMoveTheCurrentCellAndScrollIt) {
  G->SetRowHeights(3, 0);
  G->SetOptions(G->Options() + TGridOptions{goTabs});
  ShowFocused();
  EXPECT_EQ(G->Col(), 1);
  EXPECT_EQ(G->Row(), 1);
  Key(VK_DOWN);
  EXPECT_EQ(G->Row(), 2);
  Key(VK_DOWN);  // over the hidden row
  EXPECT_EQ(G->Row(), 4);
  Key(VK_RIGHT);
  Key(VK_END);
  EXPECT_EQ(G->Col(), 5);
  Key(VK_TAB);  // wraps to the next row's first scrolled column
  EXPECT_EQ(G->Col(), 1);
  EXPECT_EQ(G->Row(), 5);
  Key(VK_TAB, true);
  EXPECT_EQ(G->Col(), 5);
  EXPECT_EQ(G->Row(), 4);
  Key(VK_END, false, true);
  EXPECT_EQ(G->Row(), 19);
  // The current cell is scrolled into view.
  EXPECT_FALSE(G->CellRect(G->Col(), 19).IsEmpty());
  EXPECT_GT(G->TopRow(), 1);
  Key(VK_HOME, false, true);
  EXPECT_EQ(G->Row(), 1);
  EXPECT_EQ(G->TopRow(), 1);
  SimulateMouseWheel(CellPoint(2, 2), -WHEEL_DELTA);  // a notch down: the next row
  Pump();
  EXPECT_EQ(G->Row(), 2);
  SimulateMouseWheel(CellPoint(2, 2), WHEEL_DELTA);
  Pump();
  EXPECT_EQ(G->Row(), 1);
  Integer Page = G->VisibleRowCount();
  Key(VK_NEXT);
  EXPECT_EQ(G->Row(), 1 + Page);
  EXPECT_EQ(G->TopRow(), 1 + Page);
}

TEST_F(GridsTest, MouseAndShiftSelectRangesAndRowSelectTakesWholeRows) {
  std::vector<std::pair<Integer, Integer>> Asked;
  G->OnSelectCell = [&](TObject*, Integer C, Integer R, bool& Can) {
    Asked.push_back({C, R});
    Can = !(C == 4 && R == 4);
  };
  ShowFocused();
  Click(2, 2);
  EXPECT_EQ(G->Col(), 2);
  EXPECT_EQ(G->Row(), 2);
  Click(3, 5, true);
  EXPECT_EQ(G->Selection(), (TGridRect{2, 2, 3, 5}));
  Key(VK_RIGHT, true);
  EXPECT_EQ(G->Selection(), (TGridRect{2, 2, 4, 5}));
  Click(4, 4);  // refused by OnSelectCell
  EXPECT_EQ(G->Col(), 4);
  EXPECT_EQ(G->Row(), 5);
  EXPECT_EQ(Asked.back(), std::make_pair(4, 4));
  // Dragging selects from the press to where the mouse is.
  SimulateMouseDown(CellPoint(1, 1));
  SimulateMouseMove(CellPoint(2, 3));
  SimulateMouseUp(CellPoint(2, 3));
  Pump();
  EXPECT_EQ(G->Selection(), (TGridRect{1, 1, 2, 3}));
  G->SetOptions(G->Options() + TGridOptions{goRowSelect});
  Click(3, 6);
  EXPECT_EQ(G->Selection(), (TGridRect{1, 6, 5, 6}));
}

TEST_F(GridsTest, ColumnsSizeAndMoveByDraggingTheirTitles) {
  G->SetOptions(G->Options() + TGridOptions{goColSizing, goColMoving});
  std::vector<std::pair<Integer, Integer>> Moved;
  G->OnColumnMoved = [&](TObject*, Integer From, Integer To) { Moved.push_back({From, To}); };
  ShowFocused();
  TRect T1 = G->CellRect(1, 0);
  // The boundary after column 1 (its right edge plus the line).
  SimulateMouseDown(At(G, T1.Right + 1, 5));
  SimulateMouseMove(At(G, T1.Right + 31, 5));
  SimulateMouseUp(At(G, T1.Right + 31, 5));
  Pump();
  EXPECT_EQ(G->ColWidths(1), 90);
  EXPECT_EQ(G->ColWidths(2), 60);
  // Dragging column 1's title onto column 3 moves it there, cells and width too.
  SimulateMouseDown(At(G, T1.Left + 10, 5));
  SimulateMouseMove(CellPoint(3, 0));
  SimulateMouseUp(CellPoint(3, 0));
  Pump();
  ASSERT_EQ(Moved.size(), 1u);
  EXPECT_EQ(Moved[0], std::make_pair(1, 3));
  EXPECT_EQ(G->Cells(3, 5), "1:5");
  EXPECT_EQ(G->Cells(1, 5), "2:5");
  EXPECT_EQ(G->ColWidths(3), 90);
  // Rows size by the boundary in the fixed column.
  G->SetOptions(G->Options() + TGridOptions{goRowSizing});
  TRect R2 = G->CellRect(0, 2);
  SimulateMouseDown(At(G, 5, R2.Bottom + 1));
  SimulateMouseUp(At(G, 5, R2.Bottom + 11));
  Pump();
  EXPECT_EQ(G->RowHeights(2), 30);
  // Without the options the titles neither size nor move.
  G->SetOptions(G->Options() - TGridOptions{goColSizing, goColMoving});
  TRect T3 = G->CellRect(3, 0);
  SimulateMouseDown(At(G, T3.Right + 1, 5));
  SimulateMouseUp(At(G, T3.Right + 40, 5));
  Pump();
  EXPECT_EQ(G->ColWidths(3), 90);
}

TEST_F(GridsTest, EditorTypesEntersAndEscapesThroughTheCells) {
  G->SetOptions(G->Options() + TGridOptions{goEditing});
  std::vector<String> Sets;
  G->OnSetEditText = [&](TObject*, Integer C, Integer R, const String& V) { Sets.push_back(V); };
  ShowFocused();
  Click(2, 2);
  // Typing on a cell opens the editor over it and replaces the text.
  SimulateText("ab");
  Pump();
  ASSERT_TRUE(G->EditorMode());
  TInplaceEdit* E = G->InplaceEditor();
  ASSERT_TRUE(E && E->Visible());
  EXPECT_EQ(E->BoundsRect(), G->CellRect(2, 2));
  EXPECT_EQ(G->Cells(2, 2), "ab");
  EXPECT_EQ(Sets.back(), "ab");
  Key(VK_RETURN);
  EXPECT_FALSE(G->EditorMode());
  EXPECT_FALSE(E->Visible());
  EXPECT_TRUE(G->Focused());
  EXPECT_EQ(G->Cells(2, 2), "ab");
  // F2 opens the editor on the text; Escape brings the text back.
  Key(VK_F2);
  ASSERT_TRUE(E->Visible());
  EXPECT_EQ(E->GetEditText(), "ab");
  Key(VK_END);
  SimulateText("cd");
  Pump();
  EXPECT_EQ(G->Cells(2, 2), "abcd");
  Key(VK_ESCAPE);
  EXPECT_EQ(G->Cells(2, 2), "ab");
  EXPECT_FALSE(E->Visible());
  // Up and Down leave the editor for the next cell.
  Key(VK_F2);
  Key(VK_DOWN);
  EXPECT_EQ(G->Row(), 3);
  EXPECT_FALSE(G->EditorMode());
  // Without goEditing nothing opens.
  G->SetOptions(G->Options() - TGridOptions{goEditing});
  SimulateText("z");
  Key(VK_F2);
  EXPECT_FALSE(E->Visible());
  EXPECT_EQ(G->Cells(2, 3), "2:3");
}

TEST_F(GridsTest, AlwaysShownEditorFollowsTheCurrentCell) {
  G->SetOptions(G->Options() + TGridOptions{goEditing, goAlwaysShowEditor});
  ShowFocused();
  TInplaceEdit* E = G->InplaceEditor();
  ASSERT_TRUE(E && E->Visible());
  EXPECT_TRUE(E->Focused());
  EXPECT_EQ(E->GetEditText(), "1:1");
  Key(VK_DOWN);
  EXPECT_TRUE(E->Visible());
  EXPECT_EQ(E->GetEditText(), "1:2");
  EXPECT_EQ(E->BoundsRect(), G->CellRect(1, 2));
  // At the end of the text Right goes on to the next cell.
  Key(VK_END);
  EXPECT_EQ(G->Col(), 1);
  Key(VK_RIGHT);
  EXPECT_EQ(G->Col(), 2);
  EXPECT_EQ(E->GetEditText(), "2:2");
}

TEST_F(GridsTest, ScrollBarCommandsMoveTheTopLeft) {
  G->SetScrollBars(ssBoth);
  G->SetColCount(30);
  Integer Changes = 0;
  G->OnTopLeftChanged = [&](TObject*) { ++Changes; };
  ShowFocused();
  const Integer Page = G->VisibleRowCount();
  struct {
    UINT Msg;
    Integer Code, Pos, Left, Top;
  } Cases[] = {
      {WM_VSCROLL, SB_LINEDOWN, 0, 1, 2},
      {WM_VSCROLL, SB_PAGEDOWN, 0, 1, 2 + Page},
      {WM_VSCROLL, SB_BOTTOM, 0, 1, 20 - Page},  // no further than the last page
      {WM_VSCROLL, SB_THUMBTRACK, 3, 1, 20 - Page},  // tracking is off
      {WM_VSCROLL, SB_THUMBPOSITION, 3, 1, 4},
      {WM_VSCROLL, SB_TOP, 0, 1, 1},
      {WM_HSCROLL, SB_LINEDOWN, 0, 2, 1},
      {WM_HSCROLL, SB_PAGEUP, 0, 1, 1},
  };
  for (auto& K : Cases) {
    SendMessage(G->Handle(), K.Msg, MakeWParam(Word(K.Code), Word(K.Pos)), 0);
    EXPECT_EQ(G->LeftCol(), K.Left) << K.Code;
    EXPECT_EQ(G->TopRow(), K.Top) << K.Code;
  }
  EXPECT_EQ(Changes, 7);
  G->SetOptions(G->Options() + TGridOptions{goThumbTracking});
  SendMessage(G->Handle(), WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 5), 0);
  EXPECT_EQ(G->TopRow(), 6);
  TScrollInfo SI;
  SI.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(G->Handle(), SB_VERT, SI));
  EXPECT_EQ(SI.nPos, 5);
  EXPECT_EQ(SI.nMax, 18);
}

// A draw grid whose column 1 picks from a list and column 2 has an ellipsis button.
class TPickGrid : public TDrawGrid {
 public:
  using TDrawGrid::TDrawGrid;
  std::map<std::pair<Integer, Integer>, String> Values;
  Integer ButtonClicks = 0;

 protected:
  TInplaceEdit* CreateEditor() override {
    auto* E = new TInplaceEditList(this);
    E->OnGetPickListItems = [](Integer, Integer, TStrings* Items) {
      Items->Clear();
      for (const char* S : {"red", "green", "blue"}) Items->Add(S);
    };
    E->OnEditButtonClick = [this](TObject*) { ++ButtonClicks; };
    return E;
  }
  TEditStyle GetEditStyle(Integer ACol, Integer ARow) override {
    return ACol == 1 ? esPickList : ACol == 2 ? esEllipsis : esSimple;
  }
  String GetEditText(Integer ACol, Integer ARow) override { return Values[{ACol, ARow}]; }
  void SetEditText(Integer ACol, Integer ARow, const String& V) override { Values[{ACol, ARow}] = V; }
};

TEST_F(GridsTest, PickListAndEditButtonEditors) {
  auto* P = new TPickGrid(F);
  P->SetParent(F);
  P->SetBounds(0, 0, 300, 150);
  P->SetOptions(P->Options() + TGridOptions{goEditing});
  F->Show();
  P->SetFocus();
  Pump();
  Key(VK_F2);
  auto* E = dynamic_cast<TInplaceEditList*>(P->InplaceEditor());
  ASSERT_TRUE(E && E->Visible());
  EXPECT_EQ(E->GetEditStyle(), esPickList);
  // Alt+Down drops the list; Down and Enter pick its second entry.
  Key(VK_DOWN, false, false, true);
  ASSERT_TRUE(E->ListVisible());
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_FALSE(E->ListVisible());
  EXPECT_EQ((P->Values[{1, 1}]), "green");
  EXPECT_TRUE(E->Visible());
  // The button drops it too; a click on an entry picks it.
  TRect B = E->ButtonRect();
  SimulateClick(At(E, B.Left + 3, B.Top + 3));
  Pump();
  ASSERT_TRUE(E->ListVisible());
  TRect L = E->ListRect();
  SimulateClick(TPoint(L.Left + 5, L.Top + 1 + 2 * 16 + 4));
  Pump();
  EXPECT_FALSE(E->ListVisible());
  EXPECT_EQ((P->Values[{1, 1}]), "blue");
  // Escape while the list is open only closes it.
  Key(VK_F4);
  ASSERT_TRUE(E->ListVisible());
  Key(VK_ESCAPE);
  EXPECT_FALSE(E->ListVisible());
  EXPECT_EQ((P->Values[{1, 1}]), "blue");
  // The ellipsis column's button reports a click.
  Key(VK_ESCAPE);
  Key(VK_RIGHT);
  Key(VK_F2);
  ASSERT_TRUE(E->Visible());
  EXPECT_EQ(E->GetEditStyle(), esEllipsis);
  B = E->ButtonRect();
  SimulateClick(At(E, B.Left + 3, B.Top + 3));
  Pump();
  EXPECT_EQ(P->ButtonClicks, 1);
}

TEST_F(GridsTest, PaintsFixedCellsLinesSelectionAndText) {
  G->SetFixedColor(clYellow);
  G->SetColor(clWhite);
  G->Font()->SetColor(clBlack);
  ShowFocused();
  Click(2, 2);
  std::unique_ptr<TBitmap> Bmp = RenderControl(G);
  TCanvas* C = Bmp->Canvas();
  TRect Fixed = G->CellRect(0, 3), Plain = G->CellRect(3, 3), Sel = G->CellRect(2, 2);
  EXPECT_EQ(C->GetPixel(Fixed.Right - 5, Fixed.Bottom - 3), clYellow);
  EXPECT_EQ(C->GetPixel(Plain.Right - 3, Plain.Bottom - 3), clWhite);
  EXPECT_EQ(C->GetPixel(Plain.Right, Plain.Top + 5), clSilver);     // vertical line
  EXPECT_EQ(C->GetPixel(Plain.Left + 5, Plain.Bottom), clSilver);   // horizontal line
  EXPECT_EQ(C->GetPixel(Fixed.Right, Fixed.Top + 5), clBlack);      // fixed line
  // The focused cell without range shows the focus frame, not the highlight.
  EXPECT_EQ(C->GetPixel(Sel.Right - 3, Sel.Bottom - 3), clWhite);
  Click(3, 3, true);
  Bmp = RenderControl(G);
  TRect InRange = G->CellRect(2, 3);
  EXPECT_EQ(Bmp->Canvas()->GetPixel(InRange.Right - 3, InRange.Bottom - 3), ColorToRGB(clHighlight));
  EXPECT_EQ(Bmp->Canvas()->GetPixel(Plain.Right - 3, Plain.Bottom - 3), clWhite);  // current: framed
  // Text is drawn at the cell's top-left.
  Integer Dark = 0;
  for (Integer X = Fixed.Left + 2; X < Fixed.Left + 20; ++X)
    for (Integer Y = Fixed.Top + 2; Y < Fixed.Bottom - 2; ++Y)
      if (Bmp->Canvas()->GetPixel(X, Y) != clYellow) ++Dark;
  EXPECT_GT(Dark, 5);
  // OnDrawCell draws over the default drawing; without it the cell is the handler's alone.
  G->OnDrawCell = [this](TObject*, Integer C, Integer R, TRect Rect, TGridDrawState State) {
    if (C == 4 && R == 4 && !State.Contains(gdFixed)) {
      G->Canvas()->Brush()->SetColor(clRed);
      G->Canvas()->FillRect(TRect(Rect.Left, Rect.Top, Rect.Left + 4, Rect.Top + 4));
    }
  };
  G->SetDefaultDrawing(false);
  Bmp = RenderControl(G);
  TRect Own = G->CellRect(4, 4);
  EXPECT_EQ(Bmp->Canvas()->GetPixel(Own.Left + 1, Own.Top + 1), clRed);
  Dark = 0;
  for (Integer X = Own.Left + 5; X < Own.Right; ++X)
    for (Integer Y = Own.Top + 5; Y < Own.Bottom; ++Y)
      if (Bmp->Canvas()->GetPixel(X, Y) != clWhite) ++Dark;
  EXPECT_EQ(Dark, 0);  // no text: the grid drew nothing of its own
}

}  // namespace
