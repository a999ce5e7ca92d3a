// The styled grids driven as a user drives them: handlers that free the
// grid under its own work, Tab past cells the memo may not edit, signs typed
// into inspector values, first rows that grow with their text, the memo
// following its cell, rebuilds and refused posts under an open edit, the
// in-place editor's Enter and Esc, captions and field rows of the vertical
// grid, hidden columns and user widths in the fitted data grid, a header
// line of a huge span, and a grid written by the designer read back by a
// running program.
#include <memory>

#include "../platform/FormTextSupport.h"
#include "CrvControlsSupport.h"
#include "KxMemoryDataset.h"
#include "KxcDBGrid.h"
#include "KxcGridHeaderControl.h"
#include "KxcInspectorGrid.h"
#include "KxcVertDBGrid.h"

using namespace crvctl;
using namespace kx;

namespace {

struct ReviewCorvidGridsForm : TCtlFormTest {
  std::vector<String> Errors;
  void SetUp() override {
    TCtlFormTest::SetUp();
    Application->OnException = TExceptionEvent([this](TObject*, Exception* X) { Errors.push_back(X->Message()); });
  }
  void TearDown() override {
    Application->OnException = nullptr;
    TCtlFormTest::TearDown();
  }
  void RvClickCell(TCustomGrid* G, Integer ACol, Integer ARow) {
    const TRect R = G->CellRect(ACol, ARow);
    Click(G, R.Left + 20, R.Top + 4);
  }
  void RvType(const String& S) {
    SimulateText(S);
    Pump();
  }
  void RvKey(Word Key) {
    SimulateKeyPress(Key);
    Pump();
  }
  TKxcInspectorGrid* RvInspector(std::initializer_list<std::initializer_list<const char*>> Items) {
    auto* G = Add<TKxcInspectorGrid>(10, 10, 300, 200);
    G->SetColWidths(0, 90);
    Integer N = 0;
    for (auto Values : Items) {
      TKxcGridItem* It = G->Items()->Add();
      It->SetCaption("Item" + IntToStr(N++));
      for (const char* V : Values) It->GetValues()->Add(V);
    }
    Pump();
    return G;
  }
  // A memory dataset of one record, its data source and a vertical grid.
  struct RvRecord {
    TKxMemoryData* Data;
    TDataSource* Source;
    TKxcVertDBSGrid* Grid;
  };
  RvRecord RvVertical() {
    auto* D = new TKxMemoryData(F);
    D->FieldDefs()->Add("Name", ftString, 20);
    D->FieldDefs()->Add("Qty", ftInteger);
    D->FieldDefs()->Add("Code", ftString, 10);
    D->FieldDefs()->Add("Note", ftString, 20);
    D->Open();
    D->Append();
    D->FieldByName("Name")->SetAsString("Ann");
    D->FieldByName("Qty")->SetAsInteger(3);
    D->Post();
    auto* S = new TDataSource(F);
    S->SetDataSet(D);
    auto* G = Add<TKxcVertDBSGrid>(10, 10, 360, 200);
    G->SetColWidths(0, 100);
    G->SetDataSource(S);
    Pump();
    return {D, S, G};
  }
};

}  // namespace

// A handler the grid calls in the middle of its own work frees the grid;
// the grid touched itself afterwards.
TEST_F(ReviewCorvidGridsForm, HandlersMayFreeTheGrid) {
  {
    auto* G = Add<TKxcStringGrid>(10, 10, 300, 200);
    bool Freed = false;
    G->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) {
      Freed = true;
      delete G;
    };
    Pump();
    RvClickCell(G, 1, 1);
    EXPECT_TRUE(Freed) << "OnMouseDown";
  }
  {
    TKxcInspectorGrid* G = RvInspector({{"a"}});
    RvClickCell(G, 1, 0);
    ASSERT_TRUE(G->Editor()->GetVisible());
    bool Freed = false;
    G->OnSetEditText = [&](TObject*, Integer, Integer, const String&) {
      Freed = true;
      delete G;
    };
    RvType("z");
    EXPECT_TRUE(Freed) << "OnSetEditText";
  }
  for (const char* Event : {"AfterPost", "BeforePost", "AfterEdit"}) {
    RvRecord R = RvVertical();
    bool Freed = false;
    auto Free = [&, G = R.Grid](TDataSet*) {
      if (Freed) return;
      Freed = true;
      delete G;
    };
    const String E = Event;
    if (E == "AfterPost") R.Data->AfterPost = Free;
    else if (E == "BeforePost") R.Data->BeforePost = Free;
    else R.Data->AfterEdit = Free;
    RvClickCell(R.Grid, 1, 1);
    ASSERT_TRUE(R.Grid->Editor()->GetVisible());
    R.Grid->Editor()->SelectAll();
    RvType("42");
    if (!Freed) RvKey(VK_RETURN);
    EXPECT_TRUE(Freed) << Event;
    R.Data->AfterPost = nullptr;
    R.Data->BeforePost = nullptr;
    R.Data->AfterEdit = nullptr;
    if (R.Data->State() == dsEdit) R.Data->Cancel();
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// Tab in the memo went to the next cell whatever it was; on a cell the memo
// may not edit it stayed where it was, and Tab never got past.
TEST_F(ReviewCorvidGridsForm, TabPassesOverCellsTheMemoMayNotEdit) {
  {
    // Item 1 has two values: its own row shows them all and edits none.
    TKxcInspectorGrid* G = RvInspector({{"a"}, {"x", "y"}, {"c"}});
    RvClickCell(G, 1, 0);
    ASSERT_TRUE(G->Editor()->GetVisible());
    RvKey(VK_TAB);
    EXPECT_EQ(G->EditRow(), 2);
    EXPECT_TRUE(G->Editor()->GetVisible());
    G->Editor()->SelectAll();
    RvType("c!");
    EXPECT_EQ(G->Items()->Items(2)->GetValues()->Get(0), "c!");
    RvKey(VK_TAB);
    EXPECT_EQ(G->EditRow(), 0) << "round to the first editable row";
    delete G;
  }
  {
    // Shift+Tab walks back, past the same cells.
    TKxcInspectorGrid* G = RvInspector({{"a"}, {"b"}, {"x", "y"}, {"d"}});
    RvClickCell(G, 1, 3);
    ASSERT_TRUE(G->Editor()->GetVisible());
    SimulateKeyDown(VK_SHIFT);
    std::vector<Integer> Rows;
    for (Integer I = 0; I < 3; ++I) {
      RvKey(VK_TAB);
      Rows.push_back(G->EditRow());
    }
    SimulateKeyUp(VK_SHIFT);
    Pump();
    EXPECT_EQ(Rows, (std::vector<Integer>{1, 0, 3}));
    delete G;
  }
  {
    RvRecord R = RvVertical();
    R.Data->FieldByName("Code")->SetReadOnly(true);
    RvClickCell(R.Grid, 1, 1);
    R.Grid->Editor()->SelectAll();
    RvType("8");
    RvKey(VK_TAB);
    EXPECT_EQ(R.Grid->EditRow(), 3) << "the read-only field is passed over";
    EXPECT_EQ(R.Data->FieldByName("Qty")->AsInteger(), 8) << "leaving the row wrote its edit";
    RvType("hi");
    RvKey(VK_RETURN);
    EXPECT_EQ(R.Data->FieldByName("Note")->AsString(), "hi");
    EXPECT_EQ(R.Data->FieldByName("Code")->AsString(), "");
  }
  {
    // Nothing editable but the cell itself: Tab stays.
    TKxcInspectorGrid* G = RvInspector({{"only"}, {"x", "y"}});
    RvClickCell(G, 1, 0);
    RvKey(VK_TAB);
    EXPECT_EQ(G->EditRow(), 0);
    EXPECT_TRUE(G->Editor()->GetVisible());
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// "+", "-" and "*" expand and collapse; where they have nothing to do they
// were swallowed all the same, so "-5" typed on a value became "5".
TEST_F(ReviewCorvidGridsForm, SignsWithNothingToExpandAreTypedIntoTheValue) {
  TKxcInspectorGrid* G = RvInspector({{"1"}, {"x", "y"}});
  struct {
    Integer Row;
    const char* Typed;
    const char* Cell;
  } Cases[] = {{0, "-5", "-5"}, {0, "+7", "+7"}, {0, "*2", "*2"}};
  for (const auto& C : Cases) {
    G->Items()->Items(1)->SetExpanded(true);  // "*" has nothing to expand
    G->SetFocus();
    G->SetCol(1);
    G->SetRow(C.Row);
    Pump();
    RvType(C.Typed);
    EXPECT_EQ(G->Cells(1, C.Row), C.Cell) << C.Typed;
    G->SetFocus();
    Pump();
  }
  // A value row of an expanded item: "-" there is a sign too.
  G->SetFocus();
  G->SetRow(3);
  Pump();
  RvType("-y");
  EXPECT_EQ(G->Items()->Items(1)->GetValues()->Get(1), "-y");
  EXPECT_TRUE(G->Items()->Items(1)->GetExpanded());
  // On the item's own row the keys still fold and unfold it.
  G->SetFocus();
  G->SetRow(1);
  Pump();
  RvType("-");
  EXPECT_FALSE(G->Items()->Items(1)->GetExpanded());
  RvType("*");
  EXPECT_TRUE(G->Items()->Items(1)->GetExpanded());
  EXPECT_FALSE(G->Editor()->GetVisible());
}

// The span was added to the column with no bound: past the largest integer
// the count wrapped (undefined behaviour).
TEST(ReviewCorvidGridHeader, AHugeSpanEndsAtTheLastColumn) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* H = new TKxcGridHeaderControl(F.get());
  H->SetParent(F.get());
  for (Integer W : {100, 60, 40}) H->GetSections()->Add()->SetWidth(W);
  auto* G = new TStringGrid(F.get());
  G->SetParent(F.get());
  G->SetFixedCols(0);
  G->SetColCount(3);
  TStringList J;
  J.Add("1");
  J.Add("2147483647");
  J.Add("1");
  H->SetJoinColumns(&J);
  H->SetGrid(G);
  H->ResizeColumns();
  EXPECT_EQ(G->ColWidths(0), 100 - 1 - 3);
  EXPECT_EQ(G->ColWidths(1), 60 / 2 - 1);
  EXPECT_EQ(G->ColWidths(2), 60 / 2 - 1);
}

// Default drawing is on in the designer; the form file kept that, and the
// running program drew the framework's focus frames over the styled cells.
TEST(ReviewCorvidGridDesign, ADesignedGridRunsWithoutDefaultDrawing) {
  RegisterClasses({TKxcStringGrid::StaticClass(), TKxcInspectorGrid::StaticClass(), TKxcVertDBSGrid::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("DesignedForm");
  F->SetDesigning(true);
  for (auto [Name, Made] : {std::pair<const char*, TKxcStringGrid*>{"SGrid", new TKxcStringGrid(F.get())},
                            {"IGrid", new TKxcInspectorGrid(F.get())},
                            {"VGrid", new TKxcVertDBSGrid(F.get())}}) {
    Made->SetName(Name);
    Made->SetParent(F.get());
  }
  auto Run = formtext::ReadForm(formtext::TextOf(F.get()));
  for (const char* Name : {"SGrid", "IGrid", "VGrid"}) {
    auto* G = dynamic_cast<TKxcStringGrid*>(Run->FindComponent(Name));
    ASSERT_NE(G, nullptr) << Name;
    EXPECT_FALSE(G->GetDefaultDrawing()) << Name;
  }
  // Set at run time, it comes back.
  auto* S = dynamic_cast<TKxcStringGrid*>(Run->FindComponent("SGrid"));
  S->SetDefaultDrawing(true);
  auto Again = formtext::ReadForm(formtext::TextOf(Run.get()));
  EXPECT_TRUE(dynamic_cast<TKxcStringGrid*>(Again->FindComponent("SGrid"))->GetDefaultDrawing());
}

// In the inspector and the vertical grid the first row is a data row; only
// it did not grow with its text, and a text taller than its row is not
// painted at all: the value vanished.
TEST_F(ReviewCorvidGridsForm, TheFirstDataRowGrowsWithItsText) {
  const String Long = "a rather long text that wraps over several lines in the value column";
  TKxcInspectorGrid* I = RvInspector({{"a"}, {"b"}});
  RvRecord V = RvVertical();
  V.Grid->SetTop(220);
  Pump();
  for (TKxcStringGrid* G : std::initializer_list<TKxcStringGrid*>{I, V.Grid}) {
    const Integer Before = G->RowHeights(0);
    RvClickCell(G, 1, 0);
    ASSERT_TRUE(G->Editor()->GetVisible());
    G->Editor()->SelectAll();
    RvType(Long);
    EXPECT_GT(G->RowHeights(0), Before) << G->ClassName();
    RvClickCell(G, 1, 1);  // the memo closes; the cell paints its text
    auto B = Shot();
    const TRect R = G->CellRect(1, 0);
    Integer Dark = 0;
    for (Integer X = R.Left + 3; X < R.Right - 3; ++X)
      for (Integer Y = R.Top + 2; Y < R.Bottom - 2; ++Y) {
        const TPoint P = F->ScreenToClient(G->ClientToScreen(TPoint(X, Y)));
        const TColor C = ColorToRGB(B->Canvas()->GetPixel(P.X, P.Y));
        Dark += GetRValue(C) + GetGValue(C) + GetBValue(C) < 200;
      }
    EXPECT_GT(Dark, 20) << G->ClassName() << ": the text is drawn";
  }
  EXPECT_EQ(V.Data->FieldByName("Name")->AsString(), Long.substr(0, 20)) << "posted as the field takes it";
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// A data source that does not edit by itself: the memo opened all the same,
// took the typing, and Enter ended in "not in edit mode" with the cell
// showing text the record never got.
TEST_F(ReviewCorvidGridsForm, WithoutAutoEditABrowsedRecordIsNotEdited) {
  RvRecord R = RvVertical();
  R.Source->SetAutoEdit(false);
  RvClickCell(R.Grid, 1, 0);
  EXPECT_FALSE(R.Grid->Editor()->GetVisible());
  R.Grid->SetFocus();
  RvType("Zed");
  RvKey(VK_RETURN);
  EXPECT_EQ(R.Grid->Cells(1, 0), "Ann");
  EXPECT_EQ(R.Data->State(), dsBrowse);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
  // Put into edit by the program, the record takes the edit.
  R.Data->Edit();
  RvClickCell(R.Grid, 1, 0);
  ASSERT_TRUE(R.Grid->Editor()->GetVisible());
  R.Grid->Editor()->SelectAll();
  RvType("Zed");
  RvKey(VK_RETURN);
  EXPECT_EQ(R.Data->FieldByName("Name")->AsString(), "Zed");
  EXPECT_EQ(R.Data->State(), dsBrowse);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// Hidden columns were counted and sized in the fit: the shown ones left
// the room of the hidden ones empty.
TEST_F(ReviewCorvidGridsForm, HiddenColumnsLeaveNoRoomInTheFit) {
  auto* D = new TKxMemoryData(F);
  D->FieldDefs()->Add("Name", ftString, 20);
  D->FieldDefs()->Add("Qty", ftInteger);
  D->FieldDefs()->Add("Note", ftString, 40);
  D->Open();
  auto* S = new TDataSource(F);
  S->SetDataSet(D);
  auto* G = Add<TKxcDBGrid>(10, 10, 360, 150);
  G->SetDataSource(S);
  Pump();
  // The room the fit shares out: the client width less the indicator, a
  // grid line a shown column and the scroll bar.
  auto Check = [&](const char* When) {
    Integer Used = 0, Shown = 0;
    for (Integer I = 0; I < G->Columns()->Count(); ++I)
      if (TColumn* C = G->Columns()->Items(I); C->Visible()) {
        Used += C->Width() + 1;
        ++Shown;
      }
    EXPECT_EQ(Used, G->GetClientWidth() - 12 - Shown - (GetSystemMetrics(SM_CXHSCROLL) + 2)) << When;
  };
  Check("all shown");
  const Integer QtyWidth = G->Columns()->Items(1)->Width();
  G->Columns()->Items(1)->SetVisible(false);
  Pump();
  Check("one hidden");
  EXPECT_EQ(G->Columns()->Items(1)->Width(), QtyWidth) << "a hidden column keeps its width";
  G->Columns()->Items(1)->SetVisible(true);
  Pump();
  Check("shown again");
}

// The styled data grid fitted its columns again on every layout change, a
// width change included: a grid header (or a dragged title edge) could not
// size the columns of a grid that fits them, which is the default.
TEST_F(ReviewCorvidGridsForm, WidthsSetByTheUserStayInAFittedDataGrid) {
  auto* D = new TKxMemoryData(F);
  D->FieldDefs()->Add("Name", ftString, 20);
  D->FieldDefs()->Add("Qty", ftInteger);
  D->FieldDefs()->Add("Note", ftString, 40);
  D->Open();
  for (const char* N : {"Ann", "Bob"}) {
    D->Append();
    D->FieldByName("Name")->SetAsString(N);
    D->Post();
  }
  auto* S = new TDataSource(F);
  S->SetDataSet(D);
  auto* G = Add<TKxcDBGrid>(10, 40, 360, 150);
  G->SetDataSource(S);
  auto* H = Add<TKxcGridHeaderControl>(10, 10, 360, 24);
  for (Integer W : {120, 100, 80}) H->GetSections()->Add()->SetWidth(W);
  Pump();
  ASSERT_TRUE(G->GetAutoColumnSize());
  H->SetGrid(G);
  H->ResizeColumns();
  Pump();
  auto Widths = [&] {
    std::vector<Integer> W;
    for (Integer I = 0; I < G->Columns()->Count(); ++I) W.push_back(G->Columns()->Items(I)->Width());
    return W;
  };
  EXPECT_EQ(Widths(), (std::vector<Integer>{120 - 1 - 3 - 12, 99, 79})) << "the columns follow the sections";
  // A title edge dragged 30 pixels to the right.
  H->SetGrid(nullptr);
  const std::vector<Integer> Before = Widths();
  const TRect R = G->CellRect(1, 0);
  Down(G, R.Right - 1, 5);
  AdvanceTickCount(20);
  SimulateMouseMove(At(G, R.Right + 14, 5));
  Pump();
  SimulateMouseMove(At(G, R.Right + 29, 5));
  Pump();
  Up(G, R.Right + 29, 5);
  EXPECT_EQ(Widths()[0], Before[0] + 30);
  EXPECT_EQ(Widths()[1], Before[1]);
  // The next size change fits them again.
  G->SetWidth(300);
  Pump();
  Integer Used = 0;
  for (Integer W : Widths()) Used += W + 1;
  EXPECT_EQ(Used, G->GetClientWidth() - 12 - 3 - (GetSystemMetrics(SM_CXHSCROLL) + 2));
}

// Without the memo the framework's in-place editor edits the cells; it hands
// Enter and Esc to the grid as characters, which the vertical grid did not
// take: Enter posted nothing and Esc left the record in edit state.
TEST_F(ReviewCorvidGridsForm, TheInPlaceEditorSavesOnEnterAndUndoesOnEsc) {
  RvRecord R = RvVertical();
  R.Grid->SetMemoEditor(false);
  auto Open = [&](Integer Row) {
    RvClickCell(R.Grid, 1, Row);
    RvClickCell(R.Grid, 1, Row);
    return R.Grid->InplaceEditor() && R.Grid->InplaceEditor()->Visible();
  };
  ASSERT_TRUE(Open(0));
  RvKey(VK_END);
  RvType("ie");
  EXPECT_EQ(R.Data->State(), dsEdit);
  RvKey(VK_RETURN);
  EXPECT_EQ(R.Data->FieldByName("Name")->AsString(), "Annie");
  EXPECT_EQ(R.Data->State(), dsBrowse);
  ASSERT_TRUE(Open(1));
  R.Grid->InplaceEditor()->SelectAll();
  RvType("9");
  EXPECT_EQ(R.Grid->Cells(1, 1), "9");
  RvKey(VK_ESCAPE);
  EXPECT_EQ(R.Grid->Cells(1, 1), "3");
  EXPECT_EQ(R.Data->State(), dsBrowse) << "an edit that changed nothing is cancelled";
  EXPECT_EQ(R.Grid->PendingRow(), -1);
  // Left and Right move the caret, never to another cell.
  ASSERT_TRUE(Open(1));
  for (Word K : {VK_HOME, VK_LEFT, VK_END, VK_RIGHT}) RvKey(K);
  EXPECT_EQ(R.Grid->Row(), 1);
  EXPECT_EQ(R.Grid->Col(), 1);
  // A read-only field takes no typing there either.
  R.Data->FieldByName("Code")->SetReadOnly(true);
  Open(2);
  RvType("zz");
  RvKey(VK_RETURN);
  EXPECT_EQ(R.Grid->Cells(1, 2), "");
  EXPECT_EQ(R.Data->FieldByName("Code")->AsString(), "");
  EXPECT_EQ(R.Data->State(), dsBrowse);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// The memo stayed where it was opened when the grid scrolled under it or its
// column was sized: it showed one cell's text over another cell.
TEST_F(ReviewCorvidGridsForm, TheMemoFollowsItsCellOrCloses) {
  auto* G = Add<TKxcStringGrid>(10, 10, 300, 120);
  G->SetRowCount(30);
  for (Integer R = 1; R < 30; ++R) G->SetCells(1, R, "r" + IntToStr(R));
  Pump();
  RvClickCell(G, 1, 2);
  ASSERT_TRUE(G->Editor()->GetVisible());
  G->SetColWidths(1, 90);
  EXPECT_EQ(G->Editor()->BoundsRect(), G->CellRect(1, 2)) << "a sized column";
  G->SetTopRow(2);
  Pump();
  EXPECT_EQ(G->Editor()->BoundsRect(), G->CellRect(1, 2)) << "scrolled, still in view";
  // The wheel moves the current row down until the grid scrolls the edited
  // row out of view.
  for (Integer I = 0; I < 8; ++I) {
    SimulateMouseWheel(At(G, 100, 60), -120);
    Pump();
  }
  ASSERT_GT(G->TopRow(), 2);
  EXPECT_FALSE(G->Editor()->GetVisible()) << "its cell is out of view";
  EXPECT_TRUE(G->Focused());
  EXPECT_EQ(G->Cells(1, 2), "r2");
  // Its row removed under it.
  G->SetTopRow(1);
  Pump();
  RvClickCell(G, 1, 3);
  ASSERT_TRUE(G->Editor()->GetVisible());
  G->SetRowCount(3);
  Pump();
  EXPECT_FALSE(G->Editor()->GetVisible()) << "its row is gone";
}

// The vertical grid's captions ran along the first row, as in the string
// grid: a second line wrote over the first field's value.
TEST_F(ReviewCorvidGridsForm, VerticalCaptionsNameTheFieldRows) {
  RvRecord R = RvVertical();
  TStringList L;
  L.Add("Who");
  L.Add("How many");
  R.Grid->SetCaptions(&L);
  Pump();
  const std::vector<std::pair<String, String>> Expected{{"Who", "Ann"}, {"How many", "3"}, {"Code", ""}};
  for (Integer Row = 0; Row < 3; ++Row) {
    EXPECT_EQ(R.Grid->Cells(0, Row), Expected[size_t(Row)].first) << Row;
    EXPECT_EQ(R.Grid->Cells(1, Row), Expected[size_t(Row)].second) << Row;
  }
  // Another record keeps them.
  R.Data->Append();
  R.Data->FieldByName("Name")->SetAsString("Bob");
  R.Data->Post();
  Pump();
  EXPECT_EQ(R.Grid->Cells(0, 1), "How many");
  EXPECT_EQ(R.Grid->Cells(1, 0), "Bob");
}

// Without multi-values the own row of an expanded item edits its first
// value; the first value row below went on showing the old text.
TEST_F(ReviewCorvidGridsForm, TheOwnRowAndTheFirstValueRowShowOneValue) {
  TKxcInspectorGrid* G = RvInspector({{"x", "y"}});
  G->Items()->SetShowMultiValues(false);
  G->Items()->Items(0)->SetExpanded(true);
  Pump();
  ASSERT_EQ(G->RowCount(), 3);
  RvClickCell(G, 1, 0);
  ASSERT_TRUE(G->Editor()->GetVisible());
  G->Editor()->SelectAll();
  RvType("z");
  EXPECT_EQ(G->Items()->Items(0)->GetValues()->Get(0), "z");
  EXPECT_EQ(G->Cells(1, 1), "z") << "the first value row";
  EXPECT_EQ(G->Cells(1, 2), "y");
  // And the other way: the first value row edited, the own row follows.
  RvClickCell(G, 1, 1);
  G->Editor()->SelectAll();
  RvType("w");
  EXPECT_EQ(G->Cells(1, 0), "w");
}

// The rows changed fields under an open edit: the text typed for one field
// stayed in its row and went into the field the row stood for next.
TEST_F(ReviewCorvidGridsForm, AnEditStaysWithItsFieldWhenTheRowsChangeFields) {
  struct {
    Word From, Num;
  } Cases[] = {{1, 100}, {0, 2}};
  for (const auto& C : Cases) {
    RvRecord R = RvVertical();
    RvClickCell(R.Grid, 1, 2);
    R.Grid->Editor()->SelectAll();
    RvType("X1");
    // One of the two changes.
    if (C.From != 0) R.Grid->SetShowFromFieldNo(C.From);
    else R.Grid->SetNumFieldsToShow(C.Num);
    Pump();
    EXPECT_FALSE(R.Grid->Editor()->GetVisible()) << C.From << "/" << C.Num;
    EXPECT_EQ(R.Data->FieldByName("Code")->AsString(), "X1") << C.From << "/" << C.Num;
    EXPECT_EQ(R.Data->FieldByName("Note")->AsString(), "");
    EXPECT_EQ(R.Data->State(), dsBrowse);
    for (Integer Row = 0; Row < R.Grid->RowCount(); ++Row)
      EXPECT_EQ(R.Grid->Cells(1, Row), R.Grid->FieldOfRow(Row)->AsString()) << "row " << Row;
    R.Grid->SetParent(nullptr);
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// The rows were rebuilt under an open memo (an undo, an item removed by the
// program): the memo stayed on its row, showing the undone text or editing
// the item that row stood for next.
TEST_F(ReviewCorvidGridsForm, ARebuildClosesTheMemo) {
  TKxcInspectorGrid* G = RvInspector({{"a"}, {"b"}, {"c"}});
  RvClickCell(G, 1, 1);
  G->Editor()->SelectAll();
  RvType("B!");
  ASSERT_EQ(G->Items()->Items(1)->GetValues()->Get(0), "B!");
  G->UndoCurent();
  EXPECT_EQ(G->Cells(1, 1), "b");
  EXPECT_FALSE(G->Editor()->GetVisible()) << "undo";
  RvClickCell(G, 1, 1);
  ASSERT_TRUE(G->Editor()->GetVisible());
  delete G->Items()->Items(0);
  Pump();
  EXPECT_FALSE(G->Editor()->GetVisible()) << "an item removed";
  EXPECT_TRUE(G->Focused());
  EXPECT_EQ(G->Items()->Items(0)->GetValues()->Get(0), "b");
  EXPECT_EQ(G->Items()->Items(1)->GetValues()->Get(0), "c");
}

// A post refused by the dataset (BeforePost raising): Esc then left the
// refused value in the record, still in edit state, to be posted again at
// the next move.
TEST_F(ReviewCorvidGridsForm, EscAfterARefusedPostGivesTheRecordBack) {
  RvRecord R = RvVertical();
  R.Data->BeforePost = [](TDataSet* D) {
    if (D->FieldByName("Qty")->AsInteger() > 100) throw Exception("too many");
  };
  RvClickCell(R.Grid, 1, 1);
  R.Grid->Editor()->SelectAll();
  RvType("500");
  RvKey(VK_RETURN);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(R.Grid->Cells(1, 1), "500") << "the refused text stays to be mended";
  RvKey(VK_ESCAPE);
  EXPECT_EQ(R.Data->State(), dsBrowse);
  EXPECT_EQ(R.Data->FieldByName("Qty")->AsInteger(), 3);
  EXPECT_EQ(R.Grid->Cells(1, 1), "3");
  // Mended instead, it is posted.
  RvClickCell(R.Grid, 1, 1);
  R.Grid->Editor()->SelectAll();
  RvType("500");
  RvKey(VK_RETURN);
  R.Grid->Editor()->SelectAll();
  RvType("50");
  RvKey(VK_RETURN);
  EXPECT_EQ(R.Data->FieldByName("Qty")->AsInteger(), 50);
  EXPECT_EQ(R.Data->State(), dsBrowse);
  // A change another control made is not cancelled with the grid's.
  R.Data->Edit();
  R.Data->FieldByName("Note")->SetAsString("kept");
  RvClickCell(R.Grid, 1, 1);
  R.Grid->Editor()->SelectAll();
  RvType("900");
  RvKey(VK_RETURN);
  RvKey(VK_ESCAPE);
  EXPECT_EQ(R.Data->State(), dsEdit);
  EXPECT_EQ(R.Data->FieldByName("Note")->AsString(), "kept");
  EXPECT_EQ(Errors.size(), 3u);
}

// A title row that follows its captions collapsed to one pixel while the
// grid had no column to show (no data source, a closed dataset).
TEST_F(ReviewCorvidGridsForm, AnAutomaticTitleRowKeepsALineWithoutColumns) {
  auto* G = Add<TKxcDBGrid>(10, 10, 300, 150);
  G->SetCaptionHeight(-1);
  auto* D = new TKxMemoryData(F);
  D->FieldDefs()->Add("Name", ftString, 20);
  D->Open();
  auto* S = new TDataSource(F);
  S->SetDataSet(D);
  G->SetDataSource(S);
  Paint();
  ASSERT_GT(G->RowHeights(0), 10);
  // A line of the title font (the platform's is over 10 pixels high).
  D->Close();
  Paint();
  EXPECT_GT(G->RowHeights(0), 10) << "a closed dataset";
  G->SetDataSource(nullptr);
  Paint();
  EXPECT_GT(G->RowHeights(0), 10) << "no data source";
}

namespace {

// Columns near the integer limit wide are fitted to the client without
// overflowing the sums (UBSan would stop the run), and share it out.
TEST_F(ReviewCorvidGridsForm, HugeColumnsAreFittedWithoutOverflow) {
  auto* D = new TKxMemoryData(F);
  D->FieldDefs()->Add("Name", ftString, 20);
  D->FieldDefs()->Add("Qty", ftInteger);
  D->FieldDefs()->Add("Note", ftString, 40);
  D->Open();
  auto* S = new TDataSource(F);
  S->SetDataSet(D);
  auto* G = Add<TKxcDBGrid>(10, 10, 360, 150);
  G->SetDataSource(S);
  Pump();
  for (Integer I = 0; I < G->Columns()->Count(); ++I) G->Columns()->Items(I)->SetWidth(2147483000);
  G->SetWidth(400);
  Pump();
  Integer Used = 0;
  for (Integer I = 0; I < G->Columns()->Count(); ++I) {
    EXPECT_GE(G->Columns()->Items(I)->Width(), 1);
    EXPECT_LT(G->Columns()->Items(I)->Width(), 400);
    Used += G->Columns()->Items(I)->Width() + 1;
  }
  EXPECT_LE(Used, G->GetClientWidth());
}

}  // namespace
