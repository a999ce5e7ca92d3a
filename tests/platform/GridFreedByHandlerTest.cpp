// Grid handlers that free the grid (or the form that holds it) in the middle
// of the click, key or paint that called them: the grid stops there, and
// what is left of the form takes the next input. (The address sanitizer
// reports any later use of the freed grid or its editor.)
#include "GridsTestSupport.h"

#include "vcl/ComponentWatch.h"
#include "vcl/Grids.h"

using namespace vcl;
using namespace ctltest;

namespace {

// The input that reaches the handler.
enum TGfhWay {
  gfhClickCell,        // a click on another cell
  gfhClickCurrent,     // a click on the current cell (opens the editor)
  gfhDblClick,         // a double click on a cell
  gfhDragSelect,       // the mouse pressed on a cell and dragged onto another
  gfhKeyDown,          // the Down arrow, the grid focused
  gfhKeyDownAtBottom,  // the Down arrow on the last row shown (scrolls)
  gfhPageDown,         // Page Down
  gfhWheel,            // a wheel notch down
  gfhF2,               // F2 (opens the editor)
  gfhEnter,            // Enter (opens the editor)
  gfhTypeChar,         // a character typed on the grid (opens the editor)
  gfhEditorDown,       // the Down arrow in the open editor
  gfhEditorEnter,      // Enter in the open editor
  gfhEditorEscape,     // Escape in the open editor
  gfhMoveColumn,       // a column's title dragged onto another
  gfhMoveRow,          // a row's title dragged onto another
  gfhNarrowColumn,     // a column narrowed by its title, the grid scrolled fully right
  gfhShortenRow,       // a row shortened by its title, the grid scrolled fully down
  gfhGrowGrid,         // the grid made taller (as its form is), scrolled fully down
  gfhPaint,            // the grid repainted
  gfhClickAlwaysShown, // a click on another cell from another control, the editor always shown
  gfhEditorTab,        // Tab in the open editor (goTabs)
  gfhEditorPageDown,   // Page Down in the open editor
  gfhEditorClickCell,  // a click on another cell while the editor is open
  gfhEditorSetRow,     // the code moves to another row while the editor is open
  gfhEditorSetCols,    // the code changes the column count while the editor is open
  gfhEditorSetFixed,   // the code changes the fixed column count while the editor is open
  gfhEditorNoEditing,  // the code turns goEditing off while the editor is open
};

// The handler that frees.
enum TGfhEvent {
  gfhOnSelectCell, gfhOnClick, gfhOnDblClick, gfhOnTopLeftChanged, gfhOnColumnMoved, gfhOnRowMoved,
  gfhOnSetEditText, gfhOnGetEditText, gfhOnGetEditMask, gfhOnDrawCell, gfhOnKeyDown, gfhOnKeyPress, gfhOnEnter,
  gfhOnMouseWheelDown,
  gfhOnEditorExit,     // the editor's OnExit: hiding the editor moves the focus to the grid
};

struct TGfhCase {
  const char* Name;
  TGfhEvent Event;
  TGfhWay Way;
  bool FreesForm;
};

class GridFreedByHandlerTest : public ControlsFixture, public ::testing::WithParamInterface<TGfhCase> {};

TEST_P(GridFreedByHandlerTest, TheGridStopsAndTheFormGoesOn) {
  const TGfhCase& C = GetParam();
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(50, 50, 420, 300);
  auto* Other = new TEdit(F);
  Other->SetParent(F);
  Other->SetBounds(10, 240, 120, 24);
  auto* G = new TStringGrid(F);
  G->SetParent(F);
  G->SetBorderStyle(bsNone);
  G->SetScrollBars(ssNone);
  G->SetBounds(0, 0, 400, 200);
  G->SetColCount(C.Way == gfhNarrowColumn ? 12 : 6);
  G->SetRowCount(20);
  G->SetDefaultColWidth(60);
  G->SetDefaultRowHeight(20);
  G->SetOptions(G->Options() + TGridOptions{goEditing, goColMoving, goRowMoving, goColSizing, goRowSizing});
  for (Integer R = 0; R < 20; ++R) G->SetCells(1, R, "c" + IntToStr(R));
  TComponentWatch FormWatch(F), GridWatch(G);
  bool Fired = false;
  auto Free = [&] {
    if (Fired) return;
    Fired = true;
    if (C.FreesForm) delete F;
    else delete G;
  };
  F->Show();
  // Clamped to the last that fills the view.
  if (C.Way == gfhNarrowColumn) G->SetLeftCol(11);
  if (C.Way == gfhShortenRow || C.Way == gfhGrowGrid) G->SetTopRow(19);
  if (C.Event != gfhOnEnter) G->SetFocus();
  Pump();
  const bool Editor = C.Way == gfhEditorDown || C.Way == gfhEditorEnter || C.Way == gfhEditorEscape ||
                      C.Way == gfhEditorTab || C.Way == gfhEditorPageDown || C.Way == gfhEditorClickCell ||
                      C.Way == gfhEditorSetRow || C.Way == gfhEditorSetCols || C.Way == gfhEditorSetFixed ||
                      C.Way == gfhEditorNoEditing;
  if (C.Way == gfhEditorTab) G->SetOptions(G->Options() + TGridOptions{goTabs});
  if (C.Way == gfhClickAlwaysShown) {
    G->SetOptions(G->Options() + TGridOptions{goAlwaysShowEditor});
    Other->SetFocus();
    Pump();
  }
  if (Editor) {
    Key(VK_F2);
    ASSERT_TRUE(G->InplaceEditor() && G->InplaceEditor()->Visible());
  }
  switch (C.Event) {
    case gfhOnSelectCell: G->OnSelectCell = [&](TObject*, Integer, Integer, bool&) { Free(); }; break;
    case gfhOnClick: G->OnClick = [&](TObject*) { Free(); }; break;
    case gfhOnDblClick: G->OnDblClick = [&](TObject*) { Free(); }; break;
    case gfhOnTopLeftChanged: G->OnTopLeftChanged = [&](TObject*) { Free(); }; break;
    case gfhOnColumnMoved: G->OnColumnMoved = [&](TObject*, Integer, Integer) { Free(); }; break;
    case gfhOnRowMoved: G->OnRowMoved = [&](TObject*, Integer, Integer) { Free(); }; break;
    case gfhOnSetEditText: G->OnSetEditText = [&](TObject*, Integer, Integer, const String&) { Free(); }; break;
    case gfhOnGetEditText: G->OnGetEditText = [&](TObject*, Integer, Integer, String&) { Free(); }; break;
    case gfhOnGetEditMask: G->OnGetEditMask = [&](TObject*, Integer, Integer, String&) { Free(); }; break;
    case gfhOnDrawCell: G->OnDrawCell = [&](TObject*, Integer, Integer, TRect, TGridDrawState) { Free(); }; break;
    case gfhOnKeyDown: G->OnKeyDown = [&](TObject*, Word&, TShiftState) { Free(); }; break;
    case gfhOnKeyPress: G->OnKeyPress = [&](TObject*, char32_t&) { Free(); }; break;
    case gfhOnEnter: G->OnEnter = [&](TObject*) { Free(); }; break;
    case gfhOnMouseWheelDown: G->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool&) { Free(); }; break;
    case gfhOnEditorExit:
      ASSERT_TRUE(G->InplaceEditor() && G->InplaceEditor()->Focused());
      G->InplaceEditor()->OnExit = [&](TObject*) { Free(); };
      break;
  }
  const Integer Bottom = G->TopRow() + G->VisibleRowCount() - 1;
  switch (C.Way) {
    case gfhClickCell: SimulateClick(CellPoint(G, 2, 3)); break;
    case gfhClickCurrent: SimulateClick(CellPoint(G, G->Col(), G->Row())); break;
    case gfhDblClick: SimulateDblClick(CellPoint(G, 2, 3)); break;
    case gfhDragSelect: {
      const TPoint From = CellPoint(G, 2, 2), To = CellPoint(G, 3, 4);
      auto Saved = G->OnSelectCell;
      G->OnSelectCell = nullptr;
      SimulateMouseDown(From);
      Pump();
      G->OnSelectCell = Saved;
      SimulateMouseMove(To);
      Pump();
      SimulateMouseUp(To);
      break;
    }
    case gfhKeyDown: SimulateKeyPress(VK_DOWN); break;
    case gfhKeyDownAtBottom:
      G->OnTopLeftChanged = nullptr;
      G->SetRow(Bottom);
      Pump();
      G->OnTopLeftChanged = [&](TObject*) { Free(); };
      SimulateKeyPress(VK_DOWN);
      break;
    case gfhPageDown: SimulateKeyPress(VK_NEXT); break;
    case gfhWheel: SimulateMouseWheel(CellPoint(G, 2, 2), -WHEEL_DELTA); break;
    case gfhF2: SimulateKeyPress(VK_F2); break;
    case gfhEnter: SimulateKeyPress(VK_RETURN); break;
    case gfhTypeChar: SimulateText("q"); break;
    case gfhEditorDown: SimulateKeyPress(VK_DOWN); break;
    case gfhEditorEnter: SimulateKeyPress(VK_RETURN); break;
    case gfhEditorEscape: SimulateKeyPress(VK_ESCAPE); break;
    case gfhMoveColumn:
    case gfhMoveRow: {
      const TPoint From = C.Way == gfhMoveColumn ? CellPoint(G, 1, 0) : CellPoint(G, 0, 1);
      const TPoint To = C.Way == gfhMoveColumn ? CellPoint(G, 3, 0) : CellPoint(G, 0, 3);
      SimulateMouseDown(From);
      SimulateMouseMove(To);
      SimulateMouseUp(To);
      break;
    }
    case gfhNarrowColumn: {
      const TRect T = G->CellRect(G->LeftCol(), 0);
      SimulateMouseDown(At(G, T.Right + 1, 5));
      SimulateMouseMove(At(G, T.Right - 40, 5));
      SimulateMouseUp(At(G, T.Right - 40, 5));
      break;
    }
    case gfhShortenRow: {
      const TRect T = G->CellRect(0, G->TopRow());
      SimulateMouseDown(At(G, 5, T.Bottom + 1));
      SimulateMouseMove(At(G, 5, T.Bottom - 10));
      SimulateMouseUp(At(G, 5, T.Bottom - 10));
      break;
    }
    case gfhPaint: G->Invalidate(); break;
    case gfhClickAlwaysShown: SimulateClick(CellPoint(G, 2, 3)); break;
    case gfhGrowGrid: G->SetBounds(0, 0, 400, 230); break;
    case gfhEditorTab: SimulateKeyPress(VK_TAB); break;
    case gfhEditorPageDown: SimulateKeyPress(VK_NEXT); break;
    case gfhEditorClickCell: SimulateClick(CellPoint(G, 2, 3)); break;
    case gfhEditorSetRow: G->SetRow(5); break;
    case gfhEditorSetCols: G->SetColCount(4); break;
    case gfhEditorSetFixed: G->SetFixedCols(0); break;
    case gfhEditorNoEditing: G->SetOptions(G->Options() - TGridOptions{goEditing}); break;
  }
  Pump();
  ASSERT_TRUE(Fired);
  EXPECT_TRUE(GridWatch.Gone());
  EXPECT_EQ(FormWatch.Gone(), C.FreesForm);
  ExpectTheFormGoesOn(FormWatch.Gone(), F, Other);
}

const TGfhCase GfhCases[] = {
    {"SelectCellByClick", gfhOnSelectCell, gfhClickCell, false},
    {"SelectCellByClickFreesForm", gfhOnSelectCell, gfhClickCell, true},
    {"SelectCellByKey", gfhOnSelectCell, gfhKeyDown, false},
    {"SelectCellByKeyFreesForm", gfhOnSelectCell, gfhKeyDown, true},
    {"SelectCellByDrag", gfhOnSelectCell, gfhDragSelect, false},
    {"SelectCellByEditorKey", gfhOnSelectCell, gfhEditorDown, false},
    {"ClickByMouse", gfhOnClick, gfhClickCell, false},
    {"ClickByMouseFreesForm", gfhOnClick, gfhClickCell, true},
    {"DblClick", gfhOnDblClick, gfhDblClick, false},
    {"TopLeftChangedByKeyAtBottom", gfhOnTopLeftChanged, gfhKeyDownAtBottom, false},
    {"TopLeftChangedByPageDown", gfhOnTopLeftChanged, gfhPageDown, false},
    {"TopLeftChangedByNarrowedColumn", gfhOnTopLeftChanged, gfhNarrowColumn, false},
    {"TopLeftChangedByShortenedRow", gfhOnTopLeftChanged, gfhShortenRow, false},
    {"TopLeftChangedByGrowingGrid", gfhOnTopLeftChanged, gfhGrowGrid, false},
    {"ColumnMoved", gfhOnColumnMoved, gfhMoveColumn, false},
    {"RowMoved", gfhOnRowMoved, gfhMoveRow, false},
    {"SetEditTextByEscape", gfhOnSetEditText, gfhEditorEscape, false},
    {"GetEditTextByF2", gfhOnGetEditText, gfhF2, false},
    {"GetEditMaskByF2", gfhOnGetEditMask, gfhF2, false},
    {"GetEditTextByEnter", gfhOnGetEditText, gfhEnter, false},
    {"GetEditTextByTyping", gfhOnGetEditText, gfhTypeChar, false},
    {"GetEditTextByClickOnCurrent", gfhOnGetEditText, gfhClickCurrent, false},
    {"GetEditTextByClickOnCurrentFreesForm", gfhOnGetEditText, gfhClickCurrent, true},
    {"GetEditTextByClickIntoAlwaysShownEditor", gfhOnGetEditText, gfhClickAlwaysShown, false},
    {"DrawCell", gfhOnDrawCell, gfhPaint, false},
    {"DrawCellFreesForm", gfhOnDrawCell, gfhPaint, true},
    {"KeyDown", gfhOnKeyDown, gfhKeyDown, false},
    {"KeyDownThroughEditor", gfhOnKeyDown, gfhEditorDown, false},
    {"KeyPressThroughEditor", gfhOnKeyPress, gfhEditorEnter, false},
    {"EnterByClick", gfhOnEnter, gfhClickCell, false},
    {"MouseWheelDown", gfhOnMouseWheelDown, gfhWheel, false},
    {"EditorExitByEscape", gfhOnEditorExit, gfhEditorEscape, false},
    {"EditorExitByEscapeFreesForm", gfhOnEditorExit, gfhEditorEscape, true},
    {"EditorExitByEnter", gfhOnEditorExit, gfhEditorEnter, false},
    {"EditorExitByEnterFreesForm", gfhOnEditorExit, gfhEditorEnter, true},
    {"EditorExitByKeyDown", gfhOnEditorExit, gfhEditorDown, false},
    {"EditorExitByKeyDownFreesForm", gfhOnEditorExit, gfhEditorDown, true},
    {"EditorExitByPageDown", gfhOnEditorExit, gfhEditorPageDown, false},
    {"EditorExitByTab", gfhOnEditorExit, gfhEditorTab, false},
    {"EditorExitByTabFreesForm", gfhOnEditorExit, gfhEditorTab, true},
    {"EditorExitByClickOnCell", gfhOnEditorExit, gfhEditorClickCell, false},
    {"EditorExitByClickOnCellFreesForm", gfhOnEditorExit, gfhEditorClickCell, true},
    {"EditorExitBySettingRow", gfhOnEditorExit, gfhEditorSetRow, false},
    {"EditorExitBySettingRowFreesForm", gfhOnEditorExit, gfhEditorSetRow, true},
    {"EditorExitBySettingColCount", gfhOnEditorExit, gfhEditorSetCols, false},
    {"EditorExitBySettingFixedCols", gfhOnEditorExit, gfhEditorSetFixed, false},
    {"EditorExitByTurningEditingOff", gfhOnEditorExit, gfhEditorNoEditing, false},
    {"EditorExitByTurningEditingOffFreesForm", gfhOnEditorExit, gfhEditorNoEditing, true},
};

INSTANTIATE_TEST_SUITE_P(Handlers, GridFreedByHandlerTest, ::testing::ValuesIn(GfhCases),
                         [](const ::testing::TestParamInfo<TGfhCase>& I) { return std::string(I.param.Name); });

// A draw grid whose cells pick from a drop-down list.
class TGfhPickGrid : public TDrawGrid {
 public:
  using TDrawGrid::TDrawGrid;

 protected:
  TInplaceEdit* CreateEditor() override {
    auto* E = new TInplaceEditList(this);
    E->OnGetPickListItems = [](Integer, Integer, TStrings* Items) {
      Items->Clear();
      for (const char* S : {"red", "green", "blue"}) Items->Add(S);
    };
    return E;
  }
  TEditStyle GetEditStyle(Integer, Integer) override { return Style; }

 public:
  TEditStyle Style = esPickList;
};

// A form with a pick grid, its editor open and focused, and an edit that
// takes the input once the grid is gone; a handler the test sets frees the
// grid or the form.
class GridPickFreedByHandlerTest : public ControlsFixture {
 protected:
  TGfhPickGrid* Open(TEditStyle Style) {
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 420, 300);
    Other = new TEdit(F);
    Other->SetParent(F);
    Other->SetBounds(10, 240, 120, 24);
    auto* G = new TGfhPickGrid(F);
    G->Style = Style;
    G->SetParent(F);
    G->SetBounds(0, 0, 300, 150);
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    F->Show();
    G->SetFocus();
    Pump();
    Key(VK_F2);
    return G;
  }
  void Free(TGfhPickGrid* G, bool FreesForm) {
    if (Fired) return;
    Fired = true;
    if (FreesForm) delete F;
    else delete G;
  }
  // After the input: the grid (or the form) is gone, and what is left of
  // the form takes the next input.
  void ExpectTheFormGoesOn(const TComponentWatch& FormWatch, const TComponentWatch& GridWatch, bool FreesForm) {
    ASSERT_TRUE(Fired);
    Fired = false;
    EXPECT_TRUE(GridWatch.Gone());
    ASSERT_EQ(FormWatch.Gone(), FreesForm);
    ctltest::ExpectTheFormGoesOn(FormWatch.Gone(), F, Other);
  }
  TForm* F = nullptr;
  TEdit* Other = nullptr;
  bool Fired = false;
};

// An entry taken from the list (picked, or stepped to by a double click)
// goes to OnSetEditText, which may free the grid or its form.
TEST_F(GridPickFreedByHandlerTest, TakingAListEntryWhoseHandlerFreesTheGridEndsTheInput) {
  struct {
    const char* Name;
    bool DblClick;
    bool FreesForm;
  } Cases[] = {
      {"an entry picked by the keys frees the grid", false, false},
      {"an entry picked by the keys frees the form", false, true},
      {"a double click stepping to the next entry frees the grid", true, false},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TGfhPickGrid* G = Open(esPickList);
    TInplaceEdit* E = G->InplaceEditor();
    ASSERT_TRUE(E && E->Visible());
    TComponentWatch FormWatch(F), GridWatch(G);
    G->OnSetEditText = [&](TObject*, Integer, Integer, const String&) { Free(G, C.FreesForm); };
    if (C.DblClick) {
      SimulateDblClick(At(E, 5, E->Height() / 2));
    } else {
      Key(VK_DOWN, false, false, true);
      Key(VK_DOWN);
      SimulateKeyPress(VK_RETURN);
    }
    Pump();
    ExpectTheFormGoesOn(FormWatch, GridWatch, C.FreesForm);
  }
}

// Closing a pick-list or ellipsis editor that has the focus hands the focus
// back to the grid, which runs the editor's OnExit: a handler that frees
// the grid or its form ends the input there.
TEST_F(GridPickFreedByHandlerTest, ClosingAnEditorWhoseOnExitFreesTheGridEndsTheInput) {
  struct {
    const char* Name;
    TEditStyle Style;
    Integer VK;
    bool FreesForm;
  } Cases[] = {
      {"Escape on a pick list", esPickList, VK_ESCAPE, false},
      {"Enter on a pick list, freeing the form", esPickList, VK_RETURN, true},
      {"Down on a pick list", esPickList, VK_DOWN, false},
      {"Escape on an ellipsis editor, freeing the form", esEllipsis, VK_ESCAPE, true},
      {"Enter on an ellipsis editor", esEllipsis, VK_RETURN, false},
      {"Down on an ellipsis editor", esEllipsis, VK_DOWN, false},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TGfhPickGrid* G = Open(C.Style);
    TInplaceEdit* E = G->InplaceEditor();
    ASSERT_TRUE(E && E->Visible() && E->Focused());
    TComponentWatch FormWatch(F), GridWatch(G);
    E->OnExit = [&](TObject*) { Free(G, C.FreesForm); };
    SimulateKeyPress(C.VK);
    Pump();
    ExpectTheFormGoesOn(FormWatch, GridWatch, C.FreesForm);
  }
}

}  // namespace
