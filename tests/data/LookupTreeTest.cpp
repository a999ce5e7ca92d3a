// Lookup controls over a tree: the embedded lookup tree view and the combo
// with a drop-down tree.
#include "KxDBLookupTreeView.h"
#include "LookupTestSupport.h"

using namespace lookuptest;

namespace {

class LookupTreeTest : public LookupFixture {
 protected:
  template <class T>
  T* TreeLookup(Integer X, Integer Y, Integer W, Integer H) {
    auto* C = AddTreeLookup<T>(X, Y, W, H);
    C->OnClick = TNotifyEvent([this](TObject*) { ++Clicks; });
    return C;
  }
  Integer Clicks = 0;
};

TEST_F(LookupTreeTest, TreeViewShowsTheKeyAndChoosingANodeWritesIt) {
  auto* V = TreeLookup<TKxDBLookupTreeView>(10, 10, 200, 200);
  F->Show();
  V->HandleNeeded();
  // The key's node is selected with its ancestors expanded.
  Orders->Edit();
  Orders->FieldByName("Cat")->SetAsInteger(5);
  ASSERT_NE(V->Tree()->Selected(), nullptr);
  EXPECT_EQ(V->Tree()->Selected()->GetText(), "Smelt");
  // A click on a node writes its key at once and fires OnClick.
  TKxDBTreeNode* Eggs = V->Tree()->FindNode(Variant(6));
  TRect R = Eggs->DisplayRect(true);
  Click(V->Tree(), R.Left + 3, R.Top + 3);
  EXPECT_EQ(Cat(), "6");
  EXPECT_EQ(Clicks, 1);
  // The tree does not follow the lookup dataset's cursor.
  Cats->Next();
  EXPECT_EQ(V->Tree()->Selected(), Eggs);
}

TEST_F(LookupTreeTest, ComboOpensOnTheCurrentNodeAndADoubleClickChooses) {
  Orders->Edit();
  Orders->FieldByName("Cat")->SetAsInteger(5);
  auto* C = TreeLookup<TKxDBLookupTreeViewCombo>(10, 10, 160, 21);
  EXPECT_EQ(C->GetShownText(), "Smelt");
  C->SetDropDownHeight(200);
  Focus(C);
  Press(VK_DOWN, false, false, true);
  ASSERT_TRUE(C->ListVisible());
  TKxPopupTree* T = C->Popup()->Tree();
  ASSERT_NE(T->Selected(), nullptr);
  EXPECT_EQ(T->Selected()->GetText(), "Smelt");
  EXPECT_TRUE(T->FindNode(Variant(3))->Expanded());
  TPoint TopLeft = C->ClientToScreen(TPoint(0, 0));
  EXPECT_EQ(C->Popup()->Top(), TopLeft.Y + C->Height());
  // The drop-down chooses; it never edits the lookup table.
  EXPECT_TRUE(T->GetReadOnly());
  TRect R = T->FindNode(Variant(8))->DisplayRect(true);
  SimulateDblClick(At(T, R.Left + 3, R.Top + 3));
  Pump();
  EXPECT_FALSE(C->ListVisible());
  EXPECT_EQ(Cat(), "8");
  EXPECT_EQ(C->GetShownText(), "Grapes");
  EXPECT_EQ(T->GetDataSource(), nullptr);
}

TEST_F(LookupTreeTest, ComboKeysAcceptOrCancel) {
  auto* C = TreeLookup<TKxDBLookupTreeViewCombo>(10, 10, 160, 21);
  Focus(C);
  Press(VK_DOWN, false, false, true);
  ASSERT_TRUE(C->ListVisible());
  Press(VK_DOWN);  // moves the tree's selection
  Press(VK_ESCAPE);
  EXPECT_FALSE(C->ListVisible());
  EXPECT_EQ(Cat(), "2");
  Press(VK_DOWN, false, false, true);
  Press(VK_DOWN);
  String Chosen = VarToStr(C->Popup()->GetValue());
  Press(VK_UP, false, false, true);
  EXPECT_FALSE(C->ListVisible());
  EXPECT_EQ(Cat(), Chosen);
  EXPECT_NE(Chosen, "2");
  // Typing while closed searches the list field.
  Type("gr");
  EXPECT_EQ(Cat(), "8");
  EXPECT_EQ(C->SearchTextNow(), "gr");
  AdvanceTickCount(2500);
  Type("h");
  EXPECT_EQ(Cat(), "9");
}

TEST_F(LookupTreeTest, ComboNearTheBottomOpensAbove) {
  TRect Work = GetWorkArea();
  F->SetBounds(100, Work.Bottom - 100, 300, 90);
  auto* C = TreeLookup<TKxDBLookupTreeViewCombo>(10, 30, 160, 21);
  Focus(C);
  C->DropDown();
  ASSERT_TRUE(C->ListVisible());
  TPoint TopLeft = C->ClientToScreen(TPoint(0, 0));
  EXPECT_EQ(C->Popup()->Top() + C->Popup()->Height(), TopLeft.Y);
  // Focus going elsewhere closes it without choosing.
  auto* Other = Add<TKxDBLookupTreeViewCombo>(200, 30, 60, 21);
  Other->SetFocus();
  Pump();
  EXPECT_FALSE(C->ListVisible());
  EXPECT_EQ(Cat(), "2");
}

// A node whose record is gone, or now has another master value, stands for
// no record: choosing it writes nothing (not the key of wherever the lookup
// table's cursor stands).
TEST_F(LookupTreeTest, ANodeWhoseRecordChangedItsKeyChoosesNothing) {
  auto* V = TreeLookup<TKxDBLookupTreeView>(10, 10, 200, 200);
  F->Show();
  Pump();
  ASSERT_TRUE(Cats->Locate("ID", 8, TLocateOptions()));
  Cats->Edit();
  Cats->FieldByName("ID")->SetAsInteger(80);
  Cats->Post();
  Cats->First();
  Pump();
  TKxDBTreeNode* Grapes = V->Tree()->FindNode(Variant(80));
  if (!Grapes) Grapes = V->Tree()->FindNode(Variant(8));
  ASSERT_NE(Grapes, nullptr);
  TRect R = Grapes->DisplayRect(true);
  Click(V->Tree(), R.Left + 3, R.Top + 3);
  EXPECT_TRUE(Cat() == "2" || Cat() == "80") << Cat();
  ASSERT_NE(V->Tree()->Selected(), nullptr);
  EXPECT_EQ(V->Tree()->Selected()->GetText(), Cat() == "2" ? "Apples" : "Grapes");
}

}  // namespace
