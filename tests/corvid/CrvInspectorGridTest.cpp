// The inspector grid: items with one or several values, expanding by click
// and by key, editing a value row in the memo, bold changed values and undo.
#include "CrvControlsSupport.h"
#include "KxcInspectorGrid.h"

using namespace crvctl;
using namespace kx;

namespace {

struct IGridTest : TCtlFormTest {
  TKxcInspectorGrid* G = nullptr;
  TKxcGridItem *Name = nullptr, *Sizes = nullptr, *Empty = nullptr;
  void SetUp() override {
    TCtlFormTest::SetUp();
    G = Add<TKxcInspectorGrid>(10, 10, 300, 200);
    G->SetColWidths(0, 90);
    Name = IGridItem("Name", {"Ann"});
    Sizes = IGridItem("Sizes", {"S", "M", "L"});
    Empty = IGridItem("Note", {});
    Pump();
  }
  TKxcGridItem* IGridItem(const String& Caption, std::initializer_list<const char*> Values) {
    TKxcGridItem* It = G->Items()->Add();
    It->SetCaption(Caption);
    for (const char* V : Values) It->GetValues()->Add(V);
    return It;
  }
  void IGridClick(Integer ACol, Integer ARow) {
    const TRect R = G->CellRect(ACol, ARow);
    Click(G, R.Left + 20, R.Top + 4);
  }
  std::vector<String> Column(Integer C) {
    std::vector<String> V;
    for (Integer R = 0; R < G->RowCount(); ++R) V.push_back(G->Cells(C, R));
    return V;
  }
  // The bold flag the grid paints a cell with.
  bool Bold(Integer ACol, Integer ARow) {
    bool B = false;
    G->OnGetCellStyle = [&](TObject*, Integer C, Integer R, TcrvGridCellStyle& S) {
      if (C == ACol && R == ARow) B = S.FontStyle.Contains(fsBold);
    };
    Shot();
    G->OnGetCellStyle = nullptr;
    return B;
  }
};

}  // namespace

TEST_F(IGridTest, ItemsShowAsRowsAndExpandByClickAndKeys) {
  EXPECT_EQ(Column(0), (std::vector<String>{"Name", "Sizes", "Note"}));
  EXPECT_EQ(Column(1), (std::vector<String>{"Ann", "[S,M,L]", ""}));
  // A click on the caption of a multi-valued item opens its value rows.
  IGridClick(0, 1);
  EXPECT_TRUE(Sizes->GetExpanded());
  EXPECT_EQ(Column(1), (std::vector<String>{"Ann", "[S,M,L]", "S", "M", "L", ""}));
  EXPECT_EQ(G->Row(), 1);
  EXPECT_EQ(G->ItemToRow(Empty), 5);
  EXPECT_EQ(G->RowToItem(3), Sizes);
  EXPECT_EQ(Sizes->SubRow(), 2);
  EXPECT_EQ(G->RowToItem(9), nullptr);
  // "-" on the own row closes it; "+" opens it again; "*" opens everything.
  G->SetFocus();
  Pump();
  SimulateText("-");
  Pump();
  EXPECT_FALSE(Sizes->GetExpanded());
  SimulateText("+");
  Pump();
  EXPECT_TRUE(Sizes->GetExpanded());
  EXPECT_FALSE(G->Editor()->GetVisible()) << "the keys do not open the editor";
  // An item with one value never expands.
  Name->SetExpanded(true);
  EXPECT_FALSE(Name->GetExpanded());
  IGridClick(0, 0);
  EXPECT_FALSE(Name->GetExpanded());
}

TEST_F(IGridTest, EditingAValueRowUpdatesTheItemRowAndTurnsBold) {
  Sizes->SetExpanded(true);
  Pump();
  EXPECT_FALSE(Bold(1, 3));
  // The own row of a multi-valued item is not editable.
  IGridClick(1, 1);
  EXPECT_FALSE(G->Editor()->GetVisible());
  IGridClick(1, 3);
  ASSERT_TRUE(G->Editor()->GetVisible());
  G->Editor()->SelectAll();
  SimulateText("XL");
  Pump();
  EXPECT_EQ(Sizes->GetValues()->Get(1), "XL");
  EXPECT_EQ(G->Cells(1, 3), "XL");
  EXPECT_EQ(G->Cells(1, 1), "[S,XL,L]");
  EXPECT_TRUE(Sizes->GetHasChanged());
  EXPECT_TRUE(Sizes->IsChanged(2));
  EXPECT_FALSE(Sizes->IsChanged(1));
  EXPECT_TRUE(Bold(1, 3));
  EXPECT_TRUE(Bold(1, 1)) << "the item's own row shows the change";
  EXPECT_FALSE(Bold(1, 2));
  // Typing back the saved text clears the flag.
  G->Editor()->SelectAll();
  SimulateText("M");
  Pump();
  EXPECT_FALSE(Sizes->GetHasChanged());
}

TEST_F(IGridTest, UndoBringsBackTheSavedTextsInOneRebuild) {
  Name->SetValue(0, "Bob");
  Sizes->SetValue(1, "Small");
  Sizes->SetValue(3, "Large");
  Sizes->SetValue(0, "ignored");  // the own row of a multi-valued item
  EXPECT_EQ(Sizes->GetValue(), "[Small,M,Large]");
  EXPECT_TRUE(Name->GetHasChanged());
  const Integer Before = G->RebuildCount();
  G->UndoAll();
  EXPECT_EQ(G->RebuildCount(), Before + 1);
  EXPECT_EQ(Name->GetValues()->Get(0), "Ann");
  EXPECT_EQ(Sizes->GetValue(), "[S,M,L]");
  EXPECT_FALSE(Name->GetHasChanged());
  EXPECT_FALSE(Sizes->GetHasChanged());
  EXPECT_EQ(Column(1), (std::vector<String>{"Ann", "[S,M,L]", ""}));
  // Undo of the current row only.
  Name->SetValue(0, "Bob");
  Sizes->SetValue(2, "Medium");
  G->SetRow(1);
  G->UndoCurent();
  EXPECT_EQ(Sizes->GetValues()->Get(1), "M");
  EXPECT_EQ(Name->GetValues()->Get(0), "Bob");
  // One value undone on its own.
  Name->Undo(0);
  EXPECT_EQ(G->Cells(1, 0), "Ann");
}

TEST_F(IGridTest, RemovedValuesDropTheirSavedTexts) {
  Sizes->SetValue(3, "XXL");
  Sizes->GetValues()->Delete(2);
  EXPECT_EQ(Sizes->SavedValues()->Count(), 2);
  Sizes->GetValues()->Add("XS");
  EXPECT_EQ(Sizes->SavedValues()->Get(2), "XS") << "a new value's saved text is its first text";
  Sizes->GetValues()->Clear();
  Sizes->GetValues()->Add("One");
  EXPECT_FALSE(Sizes->GetExpanded());
  EXPECT_EQ(G->Cells(1, 1), "One");
}

TEST_F(IGridTest, WithoutItemsNothingButTheBaseGridActs) {
  G->Items()->Clear();
  Pump();
  EXPECT_EQ(G->RowToItem(0), nullptr);
  G->SetRow(0);
  EXPECT_NO_THROW(G->UndoCurent());
  EXPECT_NO_THROW(G->UndoAll());
  IGridClick(0, 0);
  IGridClick(1, 0);
  EXPECT_FALSE(G->Editor()->GetVisible());
  G->SetFocus();
  SimulateText("*+-a");
  Pump();
  EXPECT_EQ(G->Cells(1, 0), "");
}

TEST_F(IGridTest, MultiValuesCanShowTheFirstValueOnly) {
  G->Items()->SetShowMultiValues(false);
  EXPECT_EQ(G->Cells(1, 1), "S");
  IGridClick(1, 1);
  EXPECT_TRUE(G->Editor()->GetVisible()) << "the own row edits the first value then";
  G->Editor()->SelectAll();
  SimulateText("XS");
  Pump();
  EXPECT_EQ(Sizes->GetValues()->Get(0), "XS");
}
