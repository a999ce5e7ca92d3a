// Page-list tree views: selecting nodes by click and keyboard switches
// pages, the page default, the page list freed under the tree, the "Links"
// data in form files (including damaged data) and the settings tree's
// branch rule and images.
#include "PagesTestSupport.h"

#include "Classes.Streaming.h"
#include "KxPageListTreeView.h"

using namespace pagestest;

namespace {

// Drives page-list trees against a three-page list and checks which page ends up active, which
// page index each node holds and what survives streaming. The fixture gives three root nodes the
// indexes 0, 1 and 2 and then links the tree to the list, so tests start from a one-to-one
// mapping. Clicks, keys and selection calls travel from tree to list, while the link tests feed
// raw integers to the node collection and read the indexes back. Form owns the tree and the list,
// so the base set-up must run first.
class PageTreeViewTest : public PagesFormFixture {
 protected:
  void SetUp() override {
    PagesFormFixture::SetUp();
    List = MakeList({"A", "B", "C"});
    List->SetBounds(150, 0, 200, 200);
    Tree = new TKxPageListTreeView(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 140, 200);
    for (Integer I = 0; I < 3; ++I) Node(Tree->GetItems()->Add(nullptr, "n" + std::to_string(I)))->SetPageIndex(I);
    Tree->SetPageList(List);
  }
  static TKxPageIndexNode* Node(TTreeNode* N) { return static_cast<TKxPageIndexNode*>(N); }
  TKxPageIndexNode* NodeAt(Integer I) { return Node(Tree->GetItems()->Item(I)); }
  // Aims three pixels inside the left edge of the node's text, at mid height, then pumps so the
  // selection and page switch are done before the caller checks.
  void ClickNode(Integer I) {
    const TRect R = NodeAt(I)->DisplayRect(true);
    SimulateClick(At(Tree, R.Left + 3, (R.Top + R.Bottom) / 2));
    Pump();
  }
  static std::vector<Integer> PageIndexes(TKxCustomPageListTreeView* T) {
    std::vector<Integer> V;
    for (TTreeNode* N : T->GetItems()->ToList()) V.push_back(Node(N)->GetPageIndex());
    return V;
  }
  // Writes the values as raw four-byte integers; the caller supplies the leading count itself,
  // which lets a test make it wrong. Extra bytes go last, to cut a value short or leave a surplus.
  // The stream is rewound for reading and belongs to the caller.
  static TMemoryStream* Links(std::initializer_list<Integer> Values, Integer ExtraBytes = 0) {
    auto* S = new TMemoryStream;
    for (Integer V : Values) S->WriteBuffer(&V, 4);
    for (Integer I = 0; I < ExtraBytes; ++I) S->WriteBuffer("x", 1);
    S->SetPosition(0);
    return S;
  }
  TKxPageList* List = nullptr;
  TKxPageListTreeView* Tree = nullptr;
};

TEST_F(PageTreeViewTest, PublishedDefaults) {
  EXPECT_TRUE(Tree->GetReadOnly());
  EXPECT_TRUE(Tree->GetAutoExpand());
  EXPECT_FALSE(Tree->GetShowLines());
  EXPECT_FALSE(Tree->GetShowButtons());
  EXPECT_EQ(Tree->GetPageDefault(), 0);
  for (const char* P : {"PageDefault", "PageLinks", "PageList", "Items", "MultiSelect"})
    EXPECT_TRUE(IsPublishedProp(Tree, P)) << P;
}

TEST_F(PageTreeViewTest, ClickingAndArrowKeysSwitchPages) {
  Form->Show();
  Pump();
  ClickNode(2);
  EXPECT_EQ(List->GetActivePageIndex(), 2);
  ClickNode(1);
  EXPECT_EQ(List->GetActivePageIndex(), 1);
  // The keys rely on the focus left by the click on node 1: up goes to 0, then two downs reach 2.
  SimulateKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(List->GetActivePageIndex(), 0);
  SimulateKeyPress(VK_DOWN);
  SimulateKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(List->GetActivePageIndex(), 2);
}

TEST_F(PageTreeViewTest, OutOfRangeIndexFallsBackToThePageDefault) {
  Form->Show();
  Pump();
  NodeAt(0)->SetPageIndex(1);
  NodeAt(1)->SetPageIndex(-1);
  Tree->SetPageDefault(2);
  Tree->SetSelected(NodeAt(1));
  Pump();
  EXPECT_EQ(List->GetActivePageIndex(), 2);
  // Moves the list off page 2, so the last check can tell an ignored request from a repeated
  // fallback.
  Tree->SetSelected(NodeAt(0));
  Pump();
  EXPECT_EQ(List->GetActivePageIndex(), 1);
  Tree->SetPageDefault(5);
  Tree->SetSelected(NodeAt(1));
  Pump();
  EXPECT_EQ(List->GetActivePageIndex(), 1) << "no page is asked for, which the list ignores";
}

TEST_F(PageTreeViewTest, ARefusingListKeepsTheTreeSelection) {
  Form->Show();
  Pump();
  ClickNode(0);
  // Installed after the first click, so only the move to node 2 is vetoed.
  List->OnChanging = [](TObject*, Integer, bool& Allow) { Allow = false; };
  ClickNode(2);
  EXPECT_EQ(Tree->Selected(), NodeAt(0));
  EXPECT_EQ(List->GetActivePageIndex(), 0);
}

// Node 0 holds the old default, 0, and moves to 1; node 2 keeps its 2. A node added later starts
// at the new default.
TEST_F(PageTreeViewTest, ChangingThePageDefaultMovesNodesThatUsedIt) {
  Tree->SetPageDefault(1);
  EXPECT_EQ(PageIndexes(Tree), (std::vector<Integer>{1, 1, 2}));
  EXPECT_EQ(Node(Tree->GetItems()->Add(nullptr, "new"))->GetPageIndex(), 1);
}

TEST_F(PageTreeViewTest, FreeingThePageListClearsTheReference) {
  delete List;
  EXPECT_EQ(Tree->GetPageList(), nullptr);
  // Selecting a node with no list attached has to be harmless; the test passes by getting through
  // this call.
  Tree->SetSelected(NodeAt(1));
}

TEST_F(PageTreeViewTest, LinksReadTable) {
  struct {
    const char* Name;
    std::initializer_list<Integer> Data;
    std::vector<Integer> Expected;
  } Cases[] = {
      {"more values than nodes", {4, 7, 8, 9, 10}, {7, 8, 9}},
      {"fewer values than nodes", {1, 5}, {5, 1, 2}},
      {"count 0", {0}, {0, 1, 2}},
  };
  for (const auto& C : Cases) {
    // Restores 0, 1, 2 because the previous row overwrote them. With {1, 5} only node 0 changes,
    // giving 5, 1, 2.
    for (Integer I = 0; I < 3; ++I) NodeAt(I)->SetPageIndex(I);
    std::unique_ptr<TMemoryStream> S(Links(C.Data));
    Tree->GetItems()->ReadData(S.get());
    EXPECT_EQ(PageIndexes(Tree), C.Expected) << C.Name;
  }
}

TEST_F(PageTreeViewTest, DamagedLinksAreRefusedAndChangeNothing) {
  struct {
    const char* Name;
    std::initializer_list<Integer> Data;
    Integer ExtraBytes;
  } Cases[] = {
      {"count says 3, one value", {3, 9}, 0},
      {"count cut short", {}, 2},
      {"negative count", {-1}, 0},
      {"a value cut short", {2, 9}, 2},
      {"bytes after the values", {1, 9}, 4},
  };
  // Indexes are not reset between rows: each refusal must leave 0, 1, 2, so a 9 stored before the
  // error would show up.
  for (const auto& C : Cases) {
    std::unique_ptr<TMemoryStream> S(Links(C.Data, C.ExtraBytes));
    EXPECT_THROW(Tree->GetItems()->ReadData(S.get()), EReadError) << C.Name;
    EXPECT_EQ(PageIndexes(Tree), (std::vector<Integer>{0, 1, 2})) << C.Name;
  }
}

TEST_F(PageTreeViewTest, LinksRoundTripThroughAFormFile) {
  RegisterClass(TKxPageListTreeView::StaticClass());
  NodeAt(0)->SetPageIndex(2);
  NodeAt(2)->SetPageIndex(0);
  TMemoryStream Bin;
  Bin.WriteComponent(Tree);
  for (bool AsText : {false, true}) {
    auto* Copy = new TKxPageListTreeView(Form.get());
    // Fresh nodes start at the page default, so 2, 1, 0 can only come from the stream.
    for (Integer I = 0; I < 3; ++I) Copy->GetItems()->Add(nullptr, "c");
    TMemoryStream Text, Again;
    Bin.SetPosition(0);
    TStream* From = &Bin;
    if (AsText) {
      ObjectBinaryToText(&Bin, &Text);
      Text.SetPosition(0);
      ObjectTextToBinary(&Text, &Again);
      Again.SetPosition(0);
      From = &Again;
    }
    From->ReadComponent(Copy);
    EXPECT_EQ(PageIndexes(Copy), (std::vector<Integer>{2, 1, 0})) << (AsText ? "text" : "binary");
    delete Copy;
  }
}

TEST_F(PageTreeViewTest, RecreatingTheWindowKeepsPageIndexes) {
  Form->Show();
  Pump();
  NodeAt(1)->SetPageIndex(7);
  Tree->SetBorderStyle(bsNone);
  // Forces the window to exist again at once, so the indexes are read after the recreation. The 7,
  // beyond the last page, must come back unclamped.
  Tree->HandleNeeded();
  EXPECT_EQ(PageIndexes(Tree), (std::vector<Integer>{0, 7, 2}));
}

class SettingsTreeTest : public PagesFormFixture {};

TEST_F(SettingsTreeTest, ABranchTakesThePageOfItsFirstLeafAndShowsBranchImages) {
  TKxPageList* L = MakeList({"A", "B", "C"});
  auto* T = new TKxSettingsTreeView(Form.get());
  T->SetParent(Form.get());
  T->SetPageList(L);
  TTreeNode* Branch = T->GetItems()->Add(nullptr, "branch");
  auto* Leaf = static_cast<TKxPageIndexNode*>(T->GetItems()->AddChild(Branch, "leaf"));
  T->GetItems()->AddChild(Branch, "second");
  Leaf->SetPageIndex(2);
  // The branch was never given an index; it reports 2 from its first leaf, not the second leaf's
  // default.
  EXPECT_EQ(static_cast<TKxPageIndexNode*>(Branch)->GetPageIndex(), 2);
  TKxSettingsTreeImages* Img = T->GetPageNodeImages();
  EXPECT_EQ(Img->CollapsedIndex, 0);
  EXPECT_EQ(Img->ExpandedIndex, 1);
  EXPECT_EQ(Img->SelectedIndex, 2);
  EXPECT_EQ(Img->ImageIndex, -1);
  Branch->Expand(false);
  EXPECT_EQ(Branch->GetImageIndex(), 1);
  EXPECT_EQ(Leaf->GetImageIndex(), 2);
  Branch->Collapse(false);
  EXPECT_EQ(Branch->GetImageIndex(), 0);
  T->SetSelected(Branch);
  EXPECT_EQ(L->GetActivePageIndex(), 2);
}

}  // namespace
