// Items: the tree and its display order, flags, names, row heights,
// rectangles of the current paint and the value text; category items.
#include "InspectorTestSupport.h"

namespace kxtest {
namespace {

// Builds small trees of rows under the root of the fixture's inspector and checks what comes back:
// listed order, names, flags, heights, rectangles and value text. Most trees come from Named,
// whose items carry no data, so order and naming are tested apart from properties. Rows reads the
// listing through the inspector, so hidden, collapsed and sorted items are judged by what is
// shown, not by how the tree is stored. Tests that need a value behind the row make one with
// ItemFor or TKxInspectorPropData and TKxInspectorVarData.
class InspectorItems : public InspectorFixture {
 protected:
  // A plain item under Parent, named for the display.
  TKxCustomInspectorItem* Named(TKxCustomInspectorItem* Parent, const String& Name) {
    // Without data the display name set below is the only name the row has; the constructor
    // already puts it under Parent.
    auto* I = new TKxCustomInspectorItem(Parent, nullptr);
    // Renaming repaints without re-sorting: sort the parent again.
    I->SetDisplayName(Name);
    // The display parent is used, not Parent: children of a hidden item are sorted among the rows
    // of the level where they are shown.
    I->GetDisplayParent()->InvalidateSort();
    return I;
  }
  std::vector<String> Rows() {
    std::vector<String> R;
    for (Integer I = 0; I < Inspector->VisibleCount(); ++I) R.push_back(Inspector->VisibleItems(I)->GetDisplayName());
    return R;
  }
};

TEST_F(InspectorItems, NewItemDefaults) {
  TKxCustomInspectorItem* I = Named(Root(), "Only");
  EXPECT_EQ(I->GetFlags(), TInspectorItemFlags{iifVisible});
  EXPECT_EQ(I->GetSortKind(), iskName);
  // Levels count from the rows right under the root, which is not a row itself.
  EXPECT_EQ(I->GetLevel(), 0);
  EXPECT_EQ(I->GetDisplayIndex(), 0);
  EXPECT_EQ(I->GetHeight(), Inspector->GetItemHeight());
  EXPECT_EQ(I->GetDisplayParent(), Root());
  EXPECT_EQ(I->GetInspector(), Inspector);
  // A second parent is refused.
  auto* Other = Named(Root(), "Other");
  EXPECT_THROW(Other->Add(I), EKxInspectorItem);
  EXPECT_EQ(I->GetParent(), Root());
  EXPECT_THROW(Root()->Delete(7), EListError);
}

TEST_F(InspectorItems, FlagsAreNormalised) {
  struct Case {
    TInspectorItemFlags In, Out;
  };
  // Variable and maximum height each displace the fixed flag, and each list-related flag brings
  // iifValueList with it. Flags that have nothing to do with lists, as in the last case, pass
  // through unchanged.
  const Case Cases[] = {
      {{iifOwnerDrawListFixed, iifOwnerDrawListVariable}, {iifOwnerDrawListVariable, iifValueList}},
      {{iifOwnerDrawListFixed, iifOwnerDrawListMaxHeight}, {iifOwnerDrawListMaxHeight, iifValueList}},
      {{iifAllowNonListValues}, {iifAllowNonListValues, iifValueList}},
      {{iifOwnerDrawListFixed}, {iifOwnerDrawListFixed, iifValueList}},
      {{iifReadonly, iifEditButton}, {iifReadonly, iifEditButton}},
  };
  TKxCustomInspectorItem* I = Named(Root(), "Item");
  for (const Case& C : Cases) {
    // SetFlags replaces the whole set, so one item serves all cases and nothing carries over from
    // the case before.
    I->SetFlags(C.In);
    EXPECT_EQ(I->GetFlags(), C.Out) << SetToString(TypeInfo<TInspectorItemFlags>(), C.In.ToInt());
  }
  // A category keeps only the structural choices and is never editable.
  auto* Cat = new TKxInspectorCustomCategoryItem(Root(), nullptr);
  Cat->SetFlags({iifValueList, iifExpanded});
  // The value list is dropped, iifExpanded is kept, and iifReadonly and iifEditFixed are added
  // without being asked for.
  EXPECT_EQ(Cat->GetFlags(), (TInspectorItemFlags{iifReadonly, iifExpanded, iifEditFixed}));
  EXPECT_FALSE(Cat->CanEdit());
  EXPECT_TRUE(Cat->IsCategory());
}

TEST_F(InspectorItems, QualifiedNamesAndSortNames) {
  TKxCustomInspectorItem* Font = Named(Root(), "Font");
  TKxCustomInspectorItem* Size = Named(Font, "Size");
  EXPECT_EQ(Size->GetDisplayName(), "Size");
  Font->SetQualifiedNames(true);
  EXPECT_EQ(Size->GetDisplayName(), "Font.Size");
  // The name already starts with the parent's, so it is not prefixed again; with qualified names
  // off it reads as plain Style.
  Size->SetDisplayName("Font.Style");
  EXPECT_EQ(Size->GetDisplayName(), "Font.Style");
  Font->SetQualifiedNames(false);
  EXPECT_EQ(Size->GetDisplayName(), "Style");

  Font->SetSortKind(iskManual);
  Font->SetDisplayIndexValue(3);
  Size->SetDisplayIndexValue(12);
  // Each level gives its display index padded to seven digits, 3 as 0000003 and 12 as 0000012, so
  // comparing text agrees with comparing numbers. Character 31 joins the levels and sorts below
  // printable characters.
  EXPECT_EQ(Size->GetSortName(), String("0000003") + char(31) + "0000012");
  EXPECT_EQ(Font->GetSortName(), "0000003");
}

TEST_F(InspectorItems, CategoriesAndExpansion) {
  auto* Top = new TKxInspectorCustomCategoryItem(Root(), nullptr);
  Top->SetName("Layout");
  EXPECT_EQ(Top->GetName(), "Layout");
  auto* Inner = new TKxInspectorCustomCategoryItem(Top, nullptr);
  TKxCustomInspectorItem* Leaf = Named(Inner, "Leaf");
  TKxCustomInspectorItem* Loose = Named(Root(), "Loose");
  // GetCategory finds the nearest category above the row, GetBaseCategory the outermost. A
  // category is its own base, and a row outside them gets null from both.
  EXPECT_EQ(Leaf->GetCategory(), Inner);
  EXPECT_EQ(Leaf->GetBaseCategory(), Top);
  EXPECT_EQ(Top->GetBaseCategory(), Top);
  EXPECT_EQ(Loose->GetCategory(), nullptr);
  EXPECT_EQ(Loose->GetBaseCategory(), nullptr);
  // Expanding everything opens each level that has rows to show.
  Root()->ExpandItems(true);
  EXPECT_TRUE(Top->GetExpanded());
  EXPECT_TRUE(Inner->GetExpanded());
  EXPECT_FALSE(Leaf->GetExpanded());
  // Top, Inner, Leaf and Loose; once collapsed, only Top and Loose remain.
  EXPECT_EQ(Inspector->VisibleCount(), 4);
  Root()->ExpandItems(false);
  EXPECT_EQ(Inspector->VisibleCount(), 2);
}

TEST_F(InspectorItems, FullNamesFollowTheData) {
  TKxCustomInspectorItem* FontItem = ItemFor(Edit, "Font");
  TKxCustomInspectorItem* Size = TKxInspectorPropData::New(FontItem, Edit->GetFont(), "Size");
  EXPECT_EQ(Size->GetFullName(), "Font.Size");
  EXPECT_EQ(Size->GetLevel(), 1);
  EXPECT_EQ(FontItem->GetName(), "Font");
}

TEST_F(InspectorItems, RowsListInDisplayOrderThroughHiddenItems) {
  Named(Root(), "beta");
  TKxCustomInspectorItem* Group = Named(Root(), "Group");
  Group->SetHidden(true);
  Named(Group, "Alpha");
  Named(Group, "delta");
  TKxCustomInspectorItem* Gamma = Named(Root(), "Gamma");
  Named(Gamma, "Child");
  // The hidden item's children take its place, sorted with its siblings
  // without regard to case.
  EXPECT_EQ(Rows(), (std::vector<String>{"Alpha", "beta", "delta", "Gamma"}));
  // The hidden Group does not count as a level, though it is still the parent.
  EXPECT_EQ(Group->GetItems(0)->GetLevel(), 0);
  EXPECT_TRUE(Gamma->HasViewableItems());
  Gamma->SetExpanded(true);
  EXPECT_EQ(Rows(), (std::vector<String>{"Alpha", "beta", "delta", "Gamma", "Child"}));
  Gamma->SetVisible(false);  // an invisible parent keeps its row but lists no children
  EXPECT_EQ(Rows(), (std::vector<String>{"Alpha", "beta", "delta", "Gamma"}));

  // Insertion order and a custom order.
  Root()->SetSortKind(iskNone);
  // Group's children appear in Group's place, between beta and Gamma.
  EXPECT_EQ(Rows(), (std::vector<String>{"beta", "Alpha", "delta", "Gamma"}));
  Root()->SetSortKind(iskCustom);  // no handler: insertion order
  EXPECT_EQ(Root()->GetSortKind(), iskNone);
  Root()->SetOnCompare([](TKxCustomInspectorItem* A, TKxCustomInspectorItem* B) {
    // Longer names come first: for beta against Alpha the result is 5 - 4 = 1, so beta goes after.
    // The three names of five letters compare equal and are expected in insertion order.
    return Integer(B->GetDisplayName().size()) - Integer(A->GetDisplayName().size());
  });
  Root()->SetSortKind(iskCustom);
  EXPECT_EQ(Rows(), (std::vector<String>{"Alpha", "delta", "Gamma", "beta"}));
  // Taking the handler away also ends the custom order, which cannot stand without one.
  Root()->SetOnCompare(nullptr);
  EXPECT_EQ(Root()->GetSortKind(), iskNone);
}

TEST_F(InspectorItems, ManualDisplayIndexMovesTheRow) {
  TKxCustomInspectorItem* A = Named(Root(), "A");
  Named(Root(), "B");
  Named(Root(), "C");
  A->SetDisplayIndex(2);
  EXPECT_EQ(Rows(), (std::vector<String>{"B", "C", "A"}));
  // The move switches the row to manual sorting; by name, A would return to the top.
  EXPECT_EQ(A->GetSortKind(), iskManual);
}

TEST_F(InspectorItems, UpdatesDeferSortingUntilTheEnd) {
  Inspector->BeginUpdate();
  Named(Root(), "b");
  Named(Root(), "a");
  // Inside the update no order has been worked out yet, which reads as -1.
  EXPECT_EQ(Root()->GetItems(1)->GetDisplayIndex(), -1);
  Inspector->EndUpdate();
  EXPECT_EQ(Rows(), (std::vector<String>{"a", "b"}));
}

TEST_F(InspectorItems, DeletingTheSelectedRowSelectsItsParent) {
  TKxCustomInspectorItem* Parent = Named(Root(), "Parent");
  Parent->SetExpanded(true);
  TKxCustomInspectorItem* Child = Named(Parent, "Child");
  Inspector->SetSelected(Child);
  ASSERT_EQ(Inspector->GetSelected(), Child);
  Parent->Delete(Child);
  EXPECT_EQ(Inspector->GetSelected(), Parent);
  // The display parent of a top row is the unlisted root: nothing stays selected.
  Root()->Delete(Parent);
  EXPECT_EQ(Inspector->GetSelected(), nullptr);
  EXPECT_EQ(Inspector->GetSelectedIndex(), -1);
}

TEST_F(InspectorItems, RowHeights) {
  Inspector->SetItemHeight(16);
  TKxCustomInspectorItem* I = Named(Root(), "Item");
  TKxInspectorItemSizing* S = I->GetRowSizing();
  S->SetSizingFactor(4);
  S->SetMinHeight(irsItemHeight);
  I->SetHeightFactor(2);
  // The item height plus two steps of the sizing factor: 16 + 2 * 4 = 24.
  EXPECT_EQ(I->GetHeight(), 24);
  I->SetHeight(30);
  // Heights round down to whole steps: (30 - 16) / 4 gives 3, so the row becomes 16 + 3 * 4 = 28.
  // A height below the minimum, such as 10, gives factor 0.
  EXPECT_EQ(I->GetHeightFactor(), 3);
  EXPECT_EQ(I->GetHeight(), 28);
  I->SetHeight(10);
  EXPECT_EQ(I->GetHeightFactor(), 0);

  // A minimum alone pins the row.
  TKxCustomInspectorItem* Pinned = Named(Root(), "Pinned");
  Pinned->GetRowSizing()->SetMinHeight(40);
  EXPECT_EQ(Pinned->GetHeight(), 40);
  Pinned->SetHeight(400);
  EXPECT_EQ(Pinned->GetHeight(), 40);

  // Sizing rules copy from one row to another.
  TKxCustomInspectorItem* Copy = Named(Root(), "Copy");
  Copy->SetRowSizing(S);
  EXPECT_EQ(Copy->GetRowSizing()->GetSizingFactor(), 4);
  EXPECT_EQ(Copy->GetRowSizing()->GetMinHeight(), irsItemHeight);
}

TEST_F(InspectorItems, RectanglesHoldForOnePaint) {
  TKxCustomInspectorItem* I = Named(Root(), "Item");
  EXPECT_EQ(I->GetRects(iprName), TRect());
  I->SetRects(iprName, TRect(1, 2, 30, 18));
  EXPECT_EQ(I->GetRects(iprName), TRect(1, 2, 30, 18));
  // A new generation makes the recorded rectangles stale, so a row not drawn in the current paint
  // reports an empty one instead of its old place.
  Inspector->NextPaintGeneration();
  EXPECT_EQ(I->GetRects(iprName), TRect());
}

TEST_F(InspectorItems, ValueTextNeverRaises) {
  // A data object whose read fails shows the failure in the row.
  class TFailingItem : public TKxCustomInspectorItem {
   public:
    using TKxCustomInspectorItem::TKxCustomInspectorItem;
    String GetDisplayValue() const override { throw EConvertError("bad value"); }
  };
  Integer X = 0;
  TKxCustomInspectorItem* Row = TKxInspectorVarData::New(Root(), "X", TypeInfo<Integer>(), &X);
  EXPECT_EQ(Row->GetValueText(), "0");
  // Added after Row, so freed before Row's data goes.
  auto* Failing = new TFailingItem(Root(), Row->GetData());
  EXPECT_EQ(Failing->GetValueText(), "Exception EConvertError: bad value");
  auto* Bare = new TFailingItem(Root(), nullptr);
  // Without data the fixed text is shown rather than the failure, although this item's read raises
  // too.
  EXPECT_EQ(Bare->GetValueText(), "(uninitialized)");
}

TEST_F(InspectorItems, DrawingNameAndValueOnACanvas) {
  auto Bmp = std::make_unique<TBitmap>();
  Bmp->SetSize(200, 40);
  Bmp->Canvas()->Brush()->SetColor(clWhite);
  Bmp->Canvas()->FillRect(TRect(0, 0, 200, 40));
  TKxCustomInspectorItem* Hint = ItemFor(Edit, "Hint");
  Edit->SetHint("WWWW");
  // No paint has run, so the rectangles the drawing uses are set by hand: name on the left half,
  // value on the right.
  Hint->SetRects(iprName, TRect(0, 0, 100, 20));
  Hint->SetRects(iprValue, TRect(100, 0, 200, 20));
  Hint->DrawName(Bmp->Canvas());
  Hint->DrawValue(Bmp->Canvas());
  // The bitmap starts white, so one pixel of another colour in the top 20 lines counts as drawn
  // text.
  auto Inked = [&](Integer X0, Integer X1) {
    for (Integer X = X0; X < X1; ++X)
      for (Integer Y = 0; Y < 20; ++Y)
        if (Bmp->Canvas()->GetPixel(X, Y) != clWhite) return true;
    return false;
  };
  EXPECT_TRUE(Inked(0, 100));
  EXPECT_TRUE(Inked(100, 200));  // the string item draws the hint
  // Column 10 lies below the name, so ink here would mean the text left its rectangle, which ends
  // at 20.
  for (Integer Y = 20; Y < 40; ++Y) EXPECT_EQ(Bmp->Canvas()->GetPixel(10, Y), clWhite);
}

}  // namespace
}  // namespace kxtest
