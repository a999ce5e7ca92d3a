// The settings tree's remembered leaf when its branch, or every node, goes,
// and hidden pages freed by the application.
#include "PagesTestSupport.h"

#include "KxPageListTreeView.h"

using namespace pagestest;

namespace {

class ReviewSettingsTree : public PagesFormFixture {};

TEST_F(ReviewSettingsTree, RememberedLeafFreedWithItsBranchOrTheWholeTree) {
  for (const bool Whole : {false, true}) {
    auto* T = new TKxSettingsTreeView(Form.get());
    T->SetParent(Form.get());
    T->SetBounds(0, 0, 200, 200);
    Form->Show();
    TTreeNode* A = T->GetItems()->Add(nullptr, "A");
    T->GetItems()->AddChild(A, "a1");
    TTreeNode* B = T->GetItems()->Add(nullptr, "B");
    TTreeNode* B1 = T->GetItems()->AddChild(B, "b1");
    Pump();
    A->Expand(false);
    Pump();
    if (Whole) T->GetItems()->Clear();
    else A->Delete();
    Pump();
    if (!Whole) {
      B->Expand(false);
      Pump();
      EXPECT_EQ(B1->GetImageIndex(), T->GetPageNodeImages()->SelectedIndex);
    } else {
      TTreeNode* C = T->GetItems()->Add(nullptr, "C");
      T->GetItems()->AddChild(C, "c1");
      C->Expand(false);
      Pump();
    }
    delete T;
  }
}

}  // namespace

namespace {

class ReviewHiddenPages : public PagesFormFixture {};

// A page taken out by HidePage and then freed leaves the hidden pages.
TEST_F(ReviewHiddenPages, FreedHiddenPageLeavesTheHiddenPages) {
  TKxPageList* L = MakeList({"a", "b", "c"});
  TKxCustomPage* B = L->HidePage(L->GetPage(1));
  ASSERT_EQ(L->HiddenPages().size(), 1u);
  delete B;
  EXPECT_TRUE(L->HiddenPages().empty());
  EXPECT_EQ(L->GetPageCount(), 2);
}

}  // namespace
