// The tree view driven by code and by simulated input.
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "gfx/ImgList.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

// Each test starts with a fresh, still hidden form that holds one empty tree. Tests that need
// painting, focus or simulated input call ShowAndFocus first, and tests that need the standard
// nodes call Build, since SetUp does neither.
class TreeViewTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 320);
    T = new TTreeView(F);
    T->SetParent(F);
    T->SetBounds(10, 10, 200, 250);
  }
  void TearDown() override {
    // The form owns the tree, so deleting it takes the tree and its nodes along. It goes before
    // the base fixture is torn down, in the reverse order of SetUp.
    delete F;
    ControlsFixture::TearDown();
  }
  // The form has to be visible before the tree can take the focus, and simulated keys reach the
  // tree only once it has it. Pump then handles the messages that showing and focusing left in the
  // queue.
  void ShowAndFocus() {
    F->Show();
    T->SetFocus();
    Pump();
  }
  // Screen point inside a node's label / button.
  TPoint OnLabel(TTreeNode* N) {
    TRect R = N->DisplayRect(true);
    return T->ClientToScreen(TPoint(R.Left + 3, R.Top + R.Height() / 2));
  }
  TPoint OnButton(TTreeNode* N) {
    TRect R = N->DisplayRect(true);
    // Walks left from the label: one pixel of gap, the icon and its own gap if there is an image
    // list, then half an indent. With an indent of 19 and no images a level 1 label starts at 39,
    // which gives 39 - 1 - 9 = 29, the middle of the second column. A state image is not allowed
    // for, so the node must not have one.
    Integer X = R.Left - 1 - (T->GetImages() ? T->GetImages()->GetWidth() + 1 : 0) - T->GetIndent() / 2;
    return T->ClientToScreen(TPoint(X, R.Top + R.Height() / 2));
  }
  // Writes the nodes in tree order, parents before their children, with one dot per level, as in
  // "a,.a1,..a11". One string comparison therefore checks order and depth together.
  static std::string Texts(TTreeNodes* Items) {
    std::string S;
    for (Integer I = 0; I < Items->Count(); ++I) {
      TTreeNode* N = Items->Item(I);
      if (!S.empty()) S += ",";
      S += std::string(size_t(N->Level()), '.') + N->Text();
    }
    return S;
  }
  // a(a1(a11), a2), b, c
  void Build() {
    // A null first argument adds a root. a11 is created last but stands third in tree order,
    // because order follows the branches and not the time of creation: a, a1, a11, a2, b, c.
    auto* I = T->Items();
    A = I->Add(nullptr, "a");
    B = I->Add(nullptr, "b");
    C = I->Add(nullptr, "c");
    A1 = I->AddChild(A, "a1");
    A2 = I->AddChild(A, "a2");
    A11 = I->AddChild(A1, "a11");
  }
  TForm* F = nullptr;
  TTreeView* T = nullptr;
  // Null until Build runs. Nothing resets these pointers when a node is deleted or the tree is
  // cleared, so a test must not use one after its node has gone.
  TTreeNode *A = nullptr, *B = nullptr, *C = nullptr, *A1 = nullptr, *A2 = nullptr, *A11 = nullptr;
};

TEST_F(TreeViewTest, AddingNodesAndNavigation) {
  auto* I = T->Items();
  TTreeNode* M = I->Add(nullptr, "m");
  // The node passed in gives the level and the reference point: AddFirst goes to the head of its
  // siblings, Add to their end and Insert right before it. The roots grow from "m" to "first,m",
  // "first,m,last" and "first,before-m,m,last".
  I->AddFirst(M, "first");
  I->Add(M, "last");
  I->Insert(M, "before-m");
  TTreeNode* K2 = I->AddChild(M, "k2");
  I->AddChildFirst(M, "k1");
  I->Insert(K2, "k1.5");
  int Tag = 7;
  TTreeNode* K3 = I->AddChildObject(M, "k3", &Tag);
  EXPECT_EQ(Texts(I), "first,before-m,m,.k1,.k1.5,.k2,.k3,last");
  EXPECT_EQ(I->Count(), 8);
  EXPECT_EQ(K3->Data(), &Tag);
  EXPECT_EQ(M->Count(), 4);
  EXPECT_EQ(M->Item(2), K2);
  EXPECT_EQ(K2->Index(), 2);
  // Index counts among siblings, AbsoluteIndex over the whole tree: first 0, before-m 1, m 2, k1
  // 3, k1.5 4, k2 5.
  EXPECT_EQ(K2->AbsoluteIndex(), 5);
  EXPECT_EQ(K2->Level(), 1);
  EXPECT_EQ(K2->Parent(), M);
  EXPECT_TRUE(M->HasChildren());
  EXPECT_TRUE(K2->HasAsParent(M));
  EXPECT_FALSE(M->HasAsParent(K2));
  EXPECT_EQ(M->IndexOf(K3), 3);
  EXPECT_EQ(M->getFirstChild()->Text(), "k1");
  EXPECT_EQ(M->GetLastChild(), K3);
  EXPECT_EQ(K2->getNextSibling(), K3);
  EXPECT_EQ(K2->getPrevSibling()->Text(), "k1.5");
  EXPECT_EQ(M->GetNextChild(K2), K3);
  // k3 is the last child and has none of its own, so the walk climbs back to m's next sibling.
  // GetPrev makes the same step in reverse.
  EXPECT_EQ(K3->GetNext()->Text(), "last");
  EXPECT_EQ(I->Item(7)->GetPrev(), K3);
  // Collapsed children are skipped by the visible walk.
  EXPECT_EQ(M->GetNextVisible()->Text(), "last");
  M->Expand(false);
  EXPECT_EQ(M->GetNextVisible()->Text(), "k1");
  EXPECT_EQ(I->Item(7)->GetPrevVisible(), K3);
  EXPECT_EQ(I->GetNode(K2->ItemId()), K2);
  // Both indexes are one past the end: the tree holds items 0 to 7 and m holds children 0 to 3.
  EXPECT_THROW(I->Item(8), ETreeViewError);
  EXPECT_THROW(M->Item(4), ETreeViewError);
  // The last child going takes the expand button with it.
  TTreeNode* L = I->Item(7);
  TTreeNode* Only = I->AddChild(L, "only");
  EXPECT_TRUE(L->HasChildren());
  Only->Delete();
  EXPECT_FALSE(L->HasChildren());
  EXPECT_EQ(I->Count(), 8);
}

TEST_F(TreeViewTest, MoveToEveryAttachMode) {
  // Each case moves x, which starts as the first child of a. The mode decides whether x becomes a
  // sibling or a child of the destination, so its level can change too: naInsert at c turns x into
  // a root right before c.
  struct Case {
    TNodeAttachMode Mode;
    const char* Dest;
    const char* Expected;
  };
  const Case Cases[] = {
      {naAdd, "a1", "a,.a2,.x,b,c"},       {naAddFirst, "a2", "a,.x,.a2,b,c"},
      {naAddChild, "b", "a,.a2,b,.x,c"},   {naAddChildFirst, "a", "a,.x,.a2,b,c"},
      {naInsert, "c", "a,.a2,b,x,c"},      {naAddChild, "", "a,.a2,b,c,x"},
  };
  for (const Case& K : Cases) {
    // The tree is rebuilt for each case, because a move changes the order that the next case would
    // start from.
    T->Items()->Clear();
    auto* I = T->Items();
    TTreeNode* NA = I->Add(nullptr, "a");
    I->Add(nullptr, "b");
    I->Add(nullptr, "c");
    TTreeNode* X = I->AddChild(NA, "a1");
    I->AddChild(NA, "a2");
    I->AddChild(X, "x-child");
    // The node gets its child and then its new name, so no node is called "a1" when the
    // destination is looked up by text. That is why the move onto itself sets Dest by hand.
    X->SetText("x");
    TTreeNode* Dest = nullptr;
    for (TTreeNode* N : I->ToList())
      if (N->Text() == K.Dest) Dest = N;
    if (std::string(K.Dest) == "a1") Dest = X;  // moving next to itself
    X->MoveTo(Dest, K.Mode);
    std::string Got;
    for (TTreeNode* N : I->ToList())
      if (N->Text() != "x-child") Got += (Got.empty() ? "" : ",") + std::string(size_t(N->Level()), '.') + N->Text();
    if (Dest == X) {
      EXPECT_EQ(Got, "a,.x,.a2,b,c") << "moving onto itself does nothing";
      continue;
    }
    EXPECT_EQ(Got, K.Expected) << K.Dest << " mode " << int(K.Mode);
    // x-child is left out of the string compared above, so this line is what shows that children
    // travel with their parent.
    EXPECT_EQ(X->GetFirstChild()->Text(), "x-child") << "the subtree moves along";
  }
  // Into its own subtree: nothing happens.
  T->Items()->Clear();
  Build();
  A->MoveTo(A11, naAddChild);
  EXPECT_EQ(Texts(T->Items()), "a,.a1,..a11,.a2,b,c");
  // The old parent loses its button with its last child.
  A11->MoveTo(C, naAddChild);
  EXPECT_FALSE(A1->HasChildren());
  EXPECT_TRUE(C->HasChildren());
  EXPECT_EQ(A11->Parent(), C);
}

TEST_F(TreeViewTest, ExpandCollapseEventsVetoesAndLazyChildren) {
  Build();
  std::vector<std::string> Ev;
  bool AllowExpand = true, AllowCollapse = true;
  // The handler logs before it sets Allow, so a refused attempt leaves an entry as well. b
  // receives its child inside the event, early enough for the tree to find something to open when
  // the handler returns.
  T->OnExpanding = TTVExpandingEvent([&](TObject*, TTreeNode* N, bool& Allow) {
    Ev.push_back("expanding:" + N->Text());
    Allow = AllowExpand;
    // Lazy loading: a node that only claims children gets them now.
    if (N->Text() == "b" && N->Count() == 0) T->Items()->AddChild(N, "b1");
  });
  T->OnExpanded = TTVExpandedEvent([&](TObject*, TTreeNode* N) { Ev.push_back("expanded:" + N->Text()); });
  T->OnCollapsing = TTVCollapsingEvent([&](TObject*, TTreeNode* N, bool& Allow) {
    Ev.push_back("collapsing:" + N->Text());
    Allow = AllowCollapse;
  });
  T->OnCollapsed = TTVExpandedEvent([&](TObject*, TTreeNode* N) { Ev.push_back("collapsed:" + N->Text()); });
  AllowExpand = false;
  A->Expand(false);
  EXPECT_FALSE(A->Expanded());
  AllowExpand = true;
  A->SetExpanded(true);
  EXPECT_TRUE(A->Expanded());
  // The first entry comes from the refused attempt and has no "expanded" after it. The other two
  // belong to the attempt that was allowed.
  EXPECT_EQ(Ev, (std::vector<std::string>{"expanding:a", "expanding:a", "expanded:a"}));
  Ev.clear();
  // A leaf does not expand and asks nobody.
  C->Expand(false);
  EXPECT_TRUE(Ev.empty());
  // Lazy: b claims children, gets them while expanding.
  B->SetHasChildren(true);
  B->Expand(false);
  EXPECT_TRUE(B->Expanded());
  EXPECT_EQ(B->Count(), 1);
  // A claim that brings nothing loses its button.
  C->SetHasChildren(true);
  C->Expand(false);
  EXPECT_FALSE(C->Expanded());
  EXPECT_FALSE(C->HasChildren());
  Ev.clear();
  // Collapsing the branch that holds the selection selects the branch.
  T->SetSelected(A2);
  AllowCollapse = false;
  A->Collapse(false);
  // A refused collapse leaves the selection alone too. It moves to a only when the branch really
  // closes and a2 would be hidden.
  EXPECT_TRUE(A->Expanded());
  EXPECT_EQ(T->Selected(), A2);
  AllowCollapse = true;
  A->Collapse(false);
  EXPECT_FALSE(A->Expanded());
  EXPECT_EQ(T->Selected(), A);
  // Recursive expansion and the full forms.
  A->Expand(true);
  EXPECT_TRUE(A1->Expanded());
  T->FullCollapse();
  EXPECT_FALSE(A->Expanded());
  EXPECT_FALSE(A1->Expanded());
  T->FullExpand();
  // b can be open here because the lazy load above gave it a real child. c is left out, having
  // lost its claim to children.
  EXPECT_TRUE(A->Expanded() && A1->Expanded() && B->Expanded());
  // The form is not shown in this test, so IsVisible speaks of expanded ancestors and not of what
  // is on the screen.
  EXPECT_TRUE(A11->IsVisible());
}

TEST_F(TreeViewTest, SelectionChangingVetoAndDeletingTheSelection) {
  Build();
  A->Expand(true);
  std::vector<std::string> Ev;
  TTreeNode* Refuse = nullptr;
  // N can be null when the selection is being cleared, hence the "-" entry. Setting Refuse to a
  // node makes the handler turn down that node alone.
  T->OnChanging = TTVChangingEvent([&](TObject*, TTreeNode* N, bool& Allow) {
    Ev.push_back("changing:" + (N ? N->Text() : std::string("-")));
    if (N == Refuse) Allow = false;
  });
  T->OnChange = TTVChangedEvent([&](TObject*, TTreeNode* N) {
    Ev.push_back("change:" + (N ? N->Text() : std::string("-")));
  });
  T->OnDeletion = TTVExpandedEvent([&](TObject*, TTreeNode* N) { Ev.push_back("deleted:" + N->Text()); });
  ShowAndFocus();
  SimulateClick(OnLabel(A1));
  Pump();
  EXPECT_EQ(T->Selected(), A1);
  EXPECT_TRUE(A1->Selected());
  Refuse = B;
  SimulateClick(OnLabel(B));
  SimulateKeyPress(VK_END);  // c is allowed
  Pump();
  EXPECT_EQ(T->Selected(), C);
  // The click on b leaves "changing:b" with no "change:b" after it. End still works from a1, which
  // stayed selected, and goes to the last row.
  EXPECT_EQ(Ev, (std::vector<std::string>{"changing:a1", "change:a1", "changing:b", "changing:c", "change:c"}));
  Ev.clear();
  // Deleting the selected node selects its next sibling, else its parent.
  T->SetSelected(A11);
  // Selecting a11 was logged as well, so the log is emptied again to hold only what the deletion
  // causes.
  Ev.clear();
  A1->Delete();  // the selection's branch goes
  EXPECT_EQ(T->Selected(), A2);
  // Children are reported deleted before their parent, and the selection moves only after both
  // have gone. It goes to the sibling of a1, the node that was deleted, although a11 was the one
  // selected.
  EXPECT_EQ(Ev, (std::vector<std::string>{"deleted:a11", "deleted:a1", "changing:a2", "change:a2"}));
  A2->Delete();
  EXPECT_EQ(T->Selected(), A);
  EXPECT_FALSE(A->HasChildren());
  T->SetSelected(C);
  C->Delete();
  // Refuse still points at b, yet b has to end up selected: the fallback after a deletion does not
  // give way to a refusal from OnChanging.
  EXPECT_EQ(T->Selected(), B) << "the last root falls back to its previous sibling";
  Ev.clear();
  T->Items()->Clear();
  EXPECT_EQ(T->Selected(), nullptr);
  // Only a and b are left by now. Clearing reports their deletion but no selection change,
  // although b was selected.
  EXPECT_EQ(Ev, (std::vector<std::string>{"deleted:a", "deleted:b"}));
  EXPECT_EQ(T->Items()->Count(), 0);
}

TEST_F(TreeViewTest, HitTestingAndDisplayRects) {
  auto* IL = new TImageList(F);
  TBitmap Bmp(32, 16);
  Bmp.Canvas()->Brush()->SetColor(clRed);
  Bmp.Canvas()->FillRect(TRect(0, 0, 32, 16));
  IL->Add(&Bmp, nullptr);
  T->SetImages(IL);
  Build();
  // Opens a alone. a1 must stay closed, because the last DisplayRect check needs a11 hidden.
  A->Expand(false);
  ShowAndFocus();
  TRect L = A1->DisplayRect(true);
  TRect Row = A1->DisplayRect(false);
  Integer Y = L.Top + L.Height() / 2;
  EXPECT_EQ(Row.Left, 0);
  EXPECT_EQ(Row.Right, T->ClientWidth());
  // A level 1 label comes after two indent columns, a pixel of gap, the icon and another pixel.
  // With an indent of 19 and icons 16 wide that is 38 + 1 + 16 + 1 = 56.
  EXPECT_EQ(L.Left, 2 * T->GetIndent() + 1 + IL->GetWidth() + 1);
  struct Case {
    Integer X, Y;
    THitTests Want;
  };
  // The points are in client coordinates and run over a1's row from label to indent, then outside
  // the rows and past each edge of the client area. Only the last column before a label can hold a
  // button, so x = 5 in a1's row is plain indent, while half an indent in a's row hits the button.
  const Case Cases[] = {
      {L.Left + 2, Y, THitTests{htOnItem, htOnLabel}},
      {L.Left - 5, Y, THitTests{htOnItem, htOnIcon}},
      {L.Right + 5, Y, THitTests{htOnRight}},
      {T->GetIndent() + T->GetIndent() / 2, Y, THitTests{htOnButton}},  // a1 has children
      {T->GetIndent() + T->GetIndent() / 2, A2->DisplayRect(true).Top + 3, THitTests{htOnIndent}},  // a2 has none
      {5, Y, THitTests{htOnIndent}},
      {T->GetIndent() / 2, A->DisplayRect(true).Top + 3, THitTests{htOnButton}},
      {10, T->ClientHeight() - 2, THitTests{htNowhere}},
      {10, -3, THitTests{htAbove}},
      {10, T->ClientHeight() + 3, THitTests{htBelow}},
      {-2, 10, THitTests{htToLeft}},
      {T->ClientWidth() + 2, 10, THitTests{htToRight}},
  };
  for (const Case& K : Cases) EXPECT_EQ(T->GetHitTestInfoAt(K.X, K.Y), K.Want) << K.X << "," << K.Y;
  EXPECT_EQ(T->GetNodeAt(L.Left + 2, Y), A1);
  EXPECT_EQ(T->GetNodeAt(3, Y), A1) << "any part of the row";
  EXPECT_EQ(T->GetNodeAt(10, T->ClientHeight() - 2), nullptr);
  EXPECT_EQ(A11->DisplayRect(true), TRect()) << "hidden in a collapsed branch";
  // Without root lines the root column goes.
  T->SetShowRoot(false);
  // A root label now starts right after its icon, one indent further left than before: 1 + 16 + 1
  // = 18 for icons 16 wide.
  EXPECT_EQ(A->DisplayRect(true).Left, 1 + IL->GetWidth() + 1);
}

TEST_F(TreeViewTest, MouseSelectsTogglesAndDoubleClicks) {
  Build();
  Integer DblClicks = 0;
  T->OnDblClick = TNotifyEvent([&](TObject*) { ++DblClicks; });
  ShowAndFocus();
  // Clicks well apart in time are single clicks.
  auto Later = [] { AdvanceTickCount(2000); };
  SimulateClick(OnButton(A));
  Pump();
  EXPECT_TRUE(A->Expanded());
  EXPECT_EQ(T->Selected(), nullptr) << "the button does not select";
  Later();
  SimulateClick(OnButton(A));
  Pump();
  EXPECT_FALSE(A->Expanded());
  Later();
  SimulateDblClick(OnLabel(A));
  Pump();
  EXPECT_TRUE(A->Expanded());
  EXPECT_EQ(T->Selected(), A);
  // The count of one covers the whole test so far: the two clicks on the button were not taken for
  // a double click. The double click on the label selected a and also opened it.
  EXPECT_EQ(DblClicks, 1);
  Later();
  SimulateClick(OnLabel(A2));
  Pump();
  EXPECT_EQ(T->Selected(), A2);
  // Right click selects only with RightClickSelect.
  SimulateClick(OnLabel(B), TSimButton::Right);
  Pump();
  EXPECT_EQ(T->Selected(), A2);
  T->SetRightClickSelect(true);
  Later();
  SimulateClick(OnLabel(B), TSimButton::Right);
  Pump();
  EXPECT_EQ(T->Selected(), B);
}

TEST_F(TreeViewTest, KeyboardNavigation) {
  Build();
  ShowAndFocus();
  SimulateKeyPress(VK_DOWN);  // nothing selected: the first row
  Pump();
  EXPECT_EQ(T->Selected(), A);
  // The steps run in sequence, each from the selection and the expanded state that the one before
  // left. Down from a1 reaches a2 and not a11 because a1 is closed, and Down from the collapsed a
  // goes straight to b.
  struct Step {
    Integer Key;
    TTreeNode** Want;
    bool AExpanded;
  };
  const Step Steps[] = {
      {VK_RIGHT, &A, true},   // expands
      {VK_RIGHT, &A1, true},  // into the first child
      {VK_DOWN, &A2, true},   {VK_LEFT, &A, true},   // to the parent
      {VK_LEFT, &A, false},   // collapses
      {VK_DOWN, &B, false},   {VK_END, &C, false},   {VK_HOME, &A, false},
      {VK_ADD, &A, true},     {VK_SUBTRACT, &A, false},
  };
  for (const Step& S : Steps) {
    SimulateKeyPress(S.Key);
    Pump();
    EXPECT_EQ(T->Selected(), *S.Want) << "key " << S.Key;
    EXPECT_EQ(A->Expanded(), S.AExpanded) << "key " << S.Key;
  }
  // a is selected and closed at this point. The multiply key opens its whole branch, so a1 opens
  // too, which the plus key would not do.
  SimulateKeyPress(VK_MULTIPLY);
  Pump();
  EXPECT_TRUE(A1->Expanded());
  // Typing selects by the start of the text.
  SimulateText("c");
  Pump();
  EXPECT_EQ(T->Selected(), C);
  // OnKeyDown that swallows the key keeps the tree from seeing it.
  T->OnKeyDown = TKeyEvent([](TObject*, Word& Key, TShiftState) {
    // A key set to zero counts as handled. Otherwise Up would move the selection from c to the row
    // above it.
    if (Key == VK_UP) Key = 0;
  });
  SimulateKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(T->Selected(), C);
}

TEST_F(TreeViewTest, ScrollingFollowsTheSelection) {
  for (int I = 0; I < 60; ++I) T->Items()->Add(nullptr, "n" + std::to_string(I));
  ShowAndFocus();
  Integer Page = T->VisibleCount();
  ASSERT_LT(Page, 60);
  TScrollInfo SI;
  // fMask tells GetScrollInfo which fields to fill in, so it has to be set before the call.
  SI.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(T->Handle(), SB_VERT, SI));
  // The scroll bar counts rows, not pixels: the range ends at the last index, 59, and the page is
  // the number of rows that fit.
  EXPECT_EQ(SI.nMax, 59);
  EXPECT_EQ(Integer(SI.nPage), Page);
  SimulateKeyPress(VK_END);
  Pump();
  EXPECT_EQ(T->Selected()->Text(), "n59");
  // The last page is full, with no blank rows after n59. If 15 rows fit, the top row is 60 - 15 =
  // 45 and rows 45 to 59 show.
  EXPECT_EQ(T->TopItem()->Text(), "n" + std::to_string(60 - Page));
  EXPECT_EQ(GetScrollPos(T->Handle(), SB_VERT), 60 - Page);
  SendMessage(T->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(T->TopItem()->Text(), "n0");
  SendMessage(T->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(T->TopItem()->Text(), "n1");
  SimulateKeyPress(VK_HOME);
  SimulateKeyPress(VK_NEXT);
  Pump();
  // Page Down from n0 goes to the last row of the page in view, so with 15 rows it selects n14.
  EXPECT_EQ(T->Selected()->AbsoluteIndex(), Page - 1);
  T->Items()->Item(30)->MakeVisible();
  // Together the two checks place item 30 inside the window of Page rows that starts at TopItem,
  // without fixing where in it.
  EXPECT_LE(T->TopItem()->AbsoluteIndex(), 30);
  EXPECT_GT(T->TopItem()->AbsoluteIndex() + Page, 30);
}

TEST_F(TreeViewTest, LabelEditingCommitCancelAndVeto) {
  Build();
  std::vector<std::string> Ev;
  bool AllowEdit = true;
  T->OnEditing = TTVEditingEvent([&](TObject*, TTreeNode* N, bool& Allow) {
    Ev.push_back("editing:" + N->Text());
    Allow = AllowEdit;
  });
  // S is passed by reference, so the handler can replace the text before it is stored. It logs
  // first, which is why the log says "upper" while the node ends up as "UPPER".
  T->OnEdited = TTVEditedEvent([&](TObject*, TTreeNode* N, String& S) {
    Ev.push_back("edited:" + S);
    if (S == "upper") S = "UPPER";
  });
  T->OnCancelEdit = TTVChangedEvent([&](TObject*, TTreeNode* N) { Ev.push_back("cancel:" + N->Text()); });
  ShowAndFocus();
  T->SetSelected(B);
  SimulateKeyPress(VK_F2);
  Pump();
  ASSERT_TRUE(T->IsEditing());
  ASSERT_NE(T->GetEditControl(), nullptr);
  EXPECT_EQ(T->GetEditControl()->GetText(), "b");
  SimulateText("upper");  // replaces the selected text
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_FALSE(T->IsEditing());
  EXPECT_EQ(B->Text(), "UPPER");
  EXPECT_TRUE(T->Focused()) << "the focus comes back to the tree";
  // Escape drops the typing.
  EXPECT_TRUE(C->EditText());
  Pump();
  SimulateText("zzz");
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(C->Text(), "c");
  EXPECT_EQ(T->Selected(), C);
  // Refused by OnEditing, and never for a read-only tree.
  AllowEdit = false;
  EXPECT_FALSE(A->EditText());
  AllowEdit = true;
  T->SetReadOnly(true);
  EXPECT_FALSE(A->EditText());
  T->SetReadOnly(false);
  // The refused edit of a leaves an "editing" entry, but the attempt on the read-only tree leaves
  // none, so ReadOnly is tested before the event is raised. A commit reports only "edited" and a
  // cancel only "cancel".
  EXPECT_EQ(Ev, (std::vector<std::string>{"editing:b", "edited:upper", "editing:c", "cancel:c", "editing:a"}));
  // Deleting the node under edit ends the edit without a crash.
  Ev.clear();
  ASSERT_TRUE(A2->EditText());
  A2->Delete();
  EXPECT_FALSE(T->IsEditing());
  // EndEdit from code commits.
  ASSERT_TRUE(C->EditText());
  T->GetEditControl()->SetText("see");
  // The argument says whether to cancel, so false keeps the text that was put into the edit
  // control.
  C->EndEdit(false);
  EXPECT_EQ(C->Text(), "see");
}

// Compares by length, then by text for equal lengths, and multiplies by Dir so that -1 reverses
// the order. For "zucchini" and "fig" that is (8 - 3) * -1 = -5, which puts the longer one first.
// The tree passes the nodes as LPARAM values, so both are cast back.
Integer ByLengthThenText(LPARAM A, LPARAM B, LPARAM Dir) {
  auto* NA = reinterpret_cast<TTreeNode*>(A);
  auto* NB = reinterpret_cast<TTreeNode*>(B);
  Integer R = Integer(NA->Text().size()) - Integer(NB->Text().size());
  if (R == 0) R = NA->Text().compare(NB->Text());
  return R * Integer(Dir);
}

TEST_F(TreeViewTest, Sorting) {
  auto* I = T->Items();
  for (const char* S : {"pear", "Apple", "fig", "banana"}) I->Add(nullptr, S);
  // Kept as a pointer because the index of pear changes with each sort below.
  TTreeNode* P = I->Item(0);
  for (const char* S : {"z", "y"}) I->AddChild(P, S);
  EXPECT_EQ(Texts(I), "pear,.z,.y,Apple,fig,banana");
  P->AlphaSort(false);
  EXPECT_EQ(Texts(I), "pear,.y,.z,Apple,fig,banana") << "a node sorts its children only";
  T->SetSortType(stText);
  EXPECT_EQ(Texts(I), "Apple,banana,fig,pear,.y,.z");
  I->Add(nullptr, "cherry");
  I->AddChild(P, "x");
  EXPECT_EQ(Texts(I), "Apple,banana,cherry,fig,pear,.x,.y,.z") << "new nodes take their place";
  I->Item(0)->SetText("zucchini");
  EXPECT_EQ(I->GetFirstNode()->Text(), "banana") << "a renamed node moves";
  // Without recursion only the roots are sorted, so pear's children stay in rising order. cherry
  // and banana both have six letters and are ordered by text, reversed by the -1.
  T->CustomSort(&ByLengthThenText, -1, false);
  EXPECT_EQ(Texts(I), "zucchini,cherry,banana,pear,.x,.y,.z,fig");
  T->SetSortType(stNone);
  // OnCompare takes the place of the text comparison. Its negated result gives falling order, and
  // the recursive sort below applies it to pear's children too.
  T->OnCompare = TTVCompareEvent([](TObject*, TTreeNode* A, TTreeNode* B, Integer, Integer& R) {
    R = -AnsiCompareText(A->Text(), B->Text());
  });
  T->AlphaSort(true);
  EXPECT_EQ(Texts(I), "zucchini,pear,.z,.y,.x,fig,cherry,banana");
}

TEST_F(TreeViewTest, TextFilesRoundTripAndBadLevels) {
  Build();
  TMemoryStream S;
  T->SaveToStream(&S);
  // The stream's memory has no terminating zero, so the length is passed along.
  std::string Text(static_cast<const char*>(S.Memory()), size_t(S.Size()));
  EXPECT_EQ(Text, "a\n\ta1\n\t\ta11\n\ta2\nb\nc\n");
  auto* Other = new TTreeView(F);
  Other->SetParent(F);
  // Saving leaves the position at the end of the stream. Without the rewind the load would find
  // nothing to read.
  S.SetPosition(0);
  Other->LoadFromStream(&S);
  EXPECT_EQ(Texts(Other->Items()), Texts(T->Items()));
  // A line two levels deeper than the one before is refused; nothing changes.
  TMemoryStream Bad;
  std::string B = "x\r\n\ty\r\n\t\t\tz\r\n";
  Bad.WriteBuffer(B.data(), Integer(B.size()));
  Bad.SetPosition(0);
  // z has three tabs after a line with one, so it would have no parent at level 2. The two good
  // lines before it must not reach the tree either.
  EXPECT_THROW(Other->LoadFromStream(&Bad), ETreeViewError);
  EXPECT_EQ(Texts(Other->Items()), "a,.a1,..a11,.a2,b,c");
  // Items of one tree copied to another.
  auto* Third = new TTreeView(F);
  Third->SetParent(F);
  A1->SetImageIndex(3);
  Third->Items()->Assign(T->Items());
  EXPECT_EQ(Texts(Third->Items()), Texts(T->Items()));
  // Item 1 is a1 in tree order. Assign copies the image index along with texts and levels.
  EXPECT_EQ(Third->Items()->Item(1)->ImageIndex(), 3);
}

// A tree that loads children when a node expands and makes its own nodes,
// the way data-bound trees build on the framework's notifications.
class TLazyNode : public TTreeNode {
 public:
  using TTreeNode::TTreeNode;
  // The child's number under its parent, counted from 1, as CanExpand hands it out. It stays 0 for
  // a node added in any other way.
  int Key = 0;
};

// CanExpand fills a node just before it opens and Collapse empties it again, so children exist
// only while their parent is open. Pointers to them must not be kept across a collapse.
class TLazyTree : public TTreeView {
 public:
  using TTreeView::TTreeView;
  std::vector<std::string> Log;

 protected:
  // All nodes of this tree come from here, including those that Items()->AddChild makes. The
  // static_cast in CanExpand relies on that.
  TTreeNode* CreateNode() override { return new TLazyNode(Items()); }
  bool CanExpand(TTreeNode* Node) override {
    // The inherited answer comes first, so a refused expansion creates no nodes. The test for
    // Count keeps a node that already has children from getting a second set.
    bool R = TTreeView::CanExpand(Node);
    if (R && Node->Count() == 0) {
      for (int I = 1; I <= 2; ++I) {
        auto* N = static_cast<TLazyNode*>(Items()->AddChild(Node, Node->Text() + "." + std::to_string(I)));
        N->Key = I;
        // Without this claim the new child would have no button and could not be opened in its
        // turn.
        N->SetHasChildren(true);
      }
    }
    return R;
  }
  void Collapse(TTreeNode* Node) override {
    // The claim to children must be restored last, because a node loses its button when its last
    // child is deleted. Without it the node could not be opened again.
    TTreeView::Collapse(Node);
    Node->DeleteChildren();
    Node->SetHasChildren(true);
  }
  void Change(TTreeNode* Node) override {
    Log.push_back("change:" + (Node ? Node->Text() : std::string("-")));
    TTreeView::Change(Node);
  }
};

TEST_F(TreeViewTest, DescendantsOverrideTheNotifications) {
  auto* L = new TLazyTree(F);
  L->SetParent(F);
  L->SetBounds(220, 10, 150, 200);
  TTreeNode* R = L->Items()->Add(nullptr, "r");
  ASSERT_NE(dynamic_cast<TLazyNode*>(R), nullptr);
  R->SetHasChildren(true);
  F->Show();
  L->SetFocus();
  Pump();
  // r is a root, so the middle of its button lies half an indent from the left edge. The click has
  // to go through CanExpand to produce the two children checked next.
  SimulateClick(L->ClientToScreen(TPoint(L->GetIndent() / 2, R->DisplayRect(true).Top + 4)));
  Pump();
  ASSERT_EQ(R->Count(), 2);
  EXPECT_EQ(static_cast<TLazyNode*>(R->Item(1))->Key, 2);
  L->SetSelected(R->Item(1));
  R->Collapse(false);
  EXPECT_EQ(R->Count(), 0);
  EXPECT_TRUE(R->HasChildren());
  EXPECT_EQ(L->Selected(), R);
  R->Expand(false);
  EXPECT_EQ(R->Count(), 2);
  // Only the selection of r.2 and the fallback to r are logged. Loading the children again does
  // not touch the selection.
  EXPECT_EQ(L->Log, (std::vector<std::string>{"change:r.2", "change:r"}));
}

// A descendant that stamps every inserted node through the insert message,
// and one that sees the notifications the parent reflects.
class TStampTree : public TTreeView {
  // Messages listed here go to the two handlers below, and all others to TTreeView. Each handler
  // has to pass its message on itself through inherited::Dispatch, or the tree would not act on
  // it.
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(TVM_INSERTITEM, TVMInsertItem, TMessage)
    VCL_MESSAGE_HANDLER(CN_NOTIFY, CNNotify2, TMessage)
  VCL_END_MESSAGE_MAP(TTreeView)
 public:
  using TTreeView::TTreeView;
  std::vector<Integer> Codes;

 private:
  void TVMInsertItem(TMessage& M) {
    auto* IS = reinterpret_cast<TTVInsertStruct*>(M.LParam);
    // The mask marks the state field as valid and stateMask names the bits that count. The old
    // state image bits are cleared before index 1 goes in, so a state of 0x2020 becomes 0x1020 and
    // the other flags survive. This must happen before Dispatch, which does the insertion.
    IS->item.mask |= TVIF_STATE;
    IS->item.stateMask |= TVIS_STATEIMAGEMASK;
    IS->item.state = (IS->item.state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(1);
    inherited::Dispatch(M);
  }
  void CNNotify2(TMessage& M) {
    Codes.push_back(reinterpret_cast<TNMHdr*>(M.LParam)->code);
    inherited::Dispatch(M);
  }
};

TEST_F(TreeViewTest, InsertMessageAndReflectedNotifications) {
  auto* S = new TStampTree(F);
  S->SetParent(F);
  F->Show();
  Pump();
  TTreeNode* N = S->Items()->Add(nullptr, "n");
  TTreeNode* K = S->Items()->AddChild(N, "k");
  EXPECT_EQ(N->StateIndex(), 1);
  EXPECT_EQ(K->StateIndex(), 1);
  // Notifications from showing the form and adding the nodes are dropped, so the list holds only
  // those from the two calls that follow.
  S->Codes.clear();
  N->Expand(false);
  S->SetSelected(K);
  EXPECT_EQ(S->Codes, (std::vector<Integer>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED, TVN_SELCHANGING, TVN_SELCHANGED}));
  // The same item through the item messages.
  TTVItem I;
  I.mask = TVIF_STATE | TVIF_HANDLE;
  I.hItem = K->ItemId();
  // stateMask limits the change to the bold bit, so the state image stamped at insertion is left
  // as it is.
  I.stateMask = TVIS_BOLD;
  I.state = TVIS_BOLD;
  EXPECT_EQ(S->Perform(TVM_SETITEM, 0, LPARAM(&I)), 1);
  EXPECT_TRUE(K->GetBold());
  EXPECT_EQ(HTREEITEM(S->Perform(TVM_GETNEXTITEM, TVGN_CARET, 0)), K->ItemId());
  EXPECT_EQ(HTREEITEM(S->Perform(TVM_GETNEXTITEM, TVGN_PARENT, LPARAM(K->ItemId()))), N->ItemId());
}

TEST_F(TreeViewTest, ChangeDelayWaitsForTheTimer) {
  Build();
  Integer Changes = 0;
  T->OnChange = TTVChangedEvent([&](TObject*, TTreeNode*) { ++Changes; });
  T->SetChangeDelay(50);
  ShowAndFocus();
  T->SetSelected(A);
  T->SetSelected(B);
  Pump();
  // Both selections fall within the 50 ms delay, so nothing is reported yet. Advancing the clock
  // by 60 lets the timer run out, and the two changes arrive as a single event.
  EXPECT_EQ(Changes, 0);
  AdvanceTickCount(60);
  Pump();
  EXPECT_EQ(Changes, 1);
}

TEST_F(TreeViewTest, CustomDrawAndPaintedLook) {
  Build();
  A->Expand(false);
  std::vector<std::string> Drawn;
  T->OnCustomDrawItem = TTVCustomDrawItemEvent(
      [&](TCustomTreeView* Sender, TTreeNode* N, TCustomDrawState State, bool& DefaultDraw) {
        // Logs each row as it is drawn and marks the selected one with a star. a11 is missing from
        // the expected list because a1 stays closed.
        Drawn.push_back(N->Text() + (State.Contains(cdsSelected) ? "*" : ""));
        if (N == C) {
          // Draws the node itself, in its own colour.
          TRect R = N->DisplayRect(true);
          Sender->Canvas()->Brush()->SetColor(clLime);
          Sender->Canvas()->FillRect(R);
          // Keeps the tree from drawing its own label over the lime fill. For b only the font
          // colour changes, and the default drawing goes on with it.
          DefaultDraw = false;
        } else if (N == B) {
          Sender->Canvas()->Font()->SetColor(clRed);
        }
      });
  ShowAndFocus();
  T->SetSelected(A2);
  // Showing and selecting may already have painted the tree, so the log is emptied to count one
  // rendering only.
  Drawn.clear();
  auto Img = RenderControl(F);
  Img->SaveToPNGFile("treeview-form.png");
  EXPECT_EQ(Drawn, (std::vector<std::string>{"a", "a1", "a2*", "b", "c"}));
  TRect FR;
  GetWindowRect(F->Handle(), FR);
  TCanvas* IC = Img->Canvas();
  // The image covers the form's whole window, frame included, so a tree point goes to screen
  // coordinates first and then loses the window's origin. IC is captured by reference and must be
  // set again after each new rendering, or Px would read from the old bitmap.
  auto Px = [&](Integer X, Integer Y) {
    TPoint P = T->ClientToScreen(TPoint(X, Y));
    return ColorToRGB(IC->GetPixel(P.X - FR.Left, P.Y - FR.Top));
  };
  TRect Sel = A2->DisplayRect(true);
  EXPECT_EQ(Px(Sel.Right - 2, Sel.Top + 2), ColorToRGB(clHighlight)) << "selection on the label";
  EXPECT_EQ(Px(Sel.Right + 3, Sel.Top + 2), ColorToRGB(clWindow)) << "not past it";
  TRect CR = C->DisplayRect(true);
  EXPECT_EQ(Px(CR.Left + 1, CR.Top + 1), ColorToRGB(clLime));
  // b's text is red: some pixel of its label is.
  TRect BR = B->DisplayRect(true);
  bool Red = false;
  for (Integer X = BR.Left; X < BR.Right && !Red; ++X)
    for (Integer Y = BR.Top; Y < BR.Bottom && !Red; ++Y) {
      TColor P = Px(X, Y);
      // Accepts near-red pixels as well as pure red, since the edges of letters may be blended
      // with the background.
      Red = GetRValue(P) > 180 && GetGValue(P) < 90 && GetBValue(P) < 90;
    }
  EXPECT_TRUE(Red);
  // a's button: a frame in the button-shadow colour with a minus inside.
  TRect AR = A->DisplayRect(true);
  // The centre of the first column: with an indent of 19 this is 19 - 9 - 1 = 9. The frame's left
  // edge is then at 5, and a plus sign would have its upright bar through the pixel two above the
  // centre.
  Integer CX = T->GetIndent() - T->GetIndent() / 2 - 1, CY = AR.Top + AR.Height() / 2;
  EXPECT_EQ(Px(CX - 4, CY), ColorToRGB(clBtnShadow));
  EXPECT_EQ(Px(CX, CY), ColorToRGB(clWindowText));
  EXPECT_EQ(Px(CX, CY - 2), ColorToRGB(clWindow)) << "expanded: no vertical bar";
  // Without the focus the selection hides, unless HideSelection is off.
  auto* E = new TEdit(F);
  E->SetParent(F);
  E->SetBounds(220, 10, 80, 21);
  E->SetFocus();
  Pump();
  // The handler is removed so that the colours checked from here on come from the tree's own
  // drawing.
  T->OnCustomDrawItem = nullptr;
  Img = RenderControl(F);
  IC = Img->Canvas();
  EXPECT_EQ(Px(Sel.Right - 2, Sel.Top + 2), ColorToRGB(clWindow));
  T->SetHideSelection(false);
  Img = RenderControl(F);
  IC = Img->Canvas();
  EXPECT_EQ(Px(Sel.Right - 2, Sel.Top + 2), ColorToRGB(clBtnFace));
}

TEST_F(TreeViewTest, ImagesFollowTheSelectionAndTheImageEvents) {
  auto* IL = new TImageList(F);
  // The bitmap is twice as wide as it is high and is split into two images on adding: index 0 is
  // blue and index 1 yellow. The same list also serves as the state images.
  TBitmap Bmp(32, 16);
  Bmp.Canvas()->Brush()->SetColor(clBlue);
  Bmp.Canvas()->FillRect(TRect(0, 0, 16, 16));
  Bmp.Canvas()->Brush()->SetColor(clYellow);
  Bmp.Canvas()->FillRect(TRect(16, 0, 32, 16));
  IL->Add(&Bmp, nullptr);
  T->SetImages(IL);
  T->SetStateImages(IL);
  Build();
  A->SetImageIndex(0);
  A->SetSelectedIndex(1);
  B->SetImageIndex(-1);
  C->SetStateIndex(1);
  Integer Asked = 0;
  T->OnGetImageIndex = TTVExpandedEvent([&](TObject*, TTreeNode* N) {
    ++Asked;
    if (N == C) N->SetImageIndex(1);
  });
  ShowAndFocus();
  auto Img = RenderControl(F);
  TRect FR;
  GetWindowRect(F->Handle(), FR);
  // DX counts from the label's left edge, so -8 lands in the icon. Another 17 pixels, the icon's
  // width plus its gap, lead to the state image. Img is captured by reference, so a later
  // rendering is read without further steps.
  auto Px = [&](TTreeNode* N, Integer DX) {
    TRect L = N->DisplayRect(true);
    TPoint P = T->ClientToScreen(TPoint(L.Left + DX, L.Top + L.Height() / 2));
    return ColorToRGB(Img->Canvas()->GetPixel(P.X - FR.Left, P.Y - FR.Top));
  };
  // How often the event comes depends on how often the tree paints, so the test asks only that it
  // came at all.
  EXPECT_GT(Asked, 0);
  EXPECT_EQ(Px(A, -8), ColorToRGB(clBlue));
  EXPECT_EQ(Px(B, -8), ColorToRGB(clWindow)) << "index -1 draws nothing";
  EXPECT_EQ(Px(C, -8), ColorToRGB(clYellow)) << "from OnGetImageIndex";
  EXPECT_EQ(Px(C, -8 - 17), ColorToRGB(clYellow)) << "the state image before the icon";
  T->SetSelected(A);
  Img = RenderControl(F);
  EXPECT_EQ(Px(A, -8), ColorToRGB(clYellow)) << "the selected image";
  // Freeing the image list detaches it.
  delete IL;
  // One list was used in both places, so a single deletion has to clear both references.
  EXPECT_EQ(T->GetImages(), nullptr);
  EXPECT_EQ(T->GetStateImages(), nullptr);
}

TEST_F(TreeViewTest, MultiSelectWithControlAndShift) {
  Build();
  T->SetMultiSelect(true);
  T->SetMultiSelectStyle(TMultiSelectStyle{msControlSelect, msShiftSelect});
  ShowAndFocus();
  SimulateClick(OnLabel(A));
  SimulateMouseDown(OnLabel(C));
  Pump();
  SimulateMouseUp(OnLabel(C));
  Pump();
  // A plain click on c replaces the selection of a and does not add to it.
  EXPECT_EQ(T->SelectionCount(), 1);
  // Ctrl adds, Shift extends from the anchor.
  SimulateKeyDown(VK_CONTROL);
  SimulateClick(OnLabel(A));
  SimulateKeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(T->SelectionCount(), 2);
  EXPECT_TRUE(A->Selected() && C->Selected());
  EXPECT_FALSE(B->Selected());
  SimulateKeyDown(VK_SHIFT);
  SimulateClick(OnLabel(B));
  SimulateKeyUp(VK_SHIFT);
  Pump();
  // The Ctrl click made a the anchor, so the range runs from a to b and c drops out. a is closed,
  // so no hidden child is counted.
  EXPECT_EQ(T->SelectionCount(), 2) << "a..b";
  EXPECT_TRUE(A->Selected() && B->Selected());
  EXPECT_FALSE(C->Selected());
  EXPECT_EQ(T->Selected(), B);
  B->Delete();
  EXPECT_EQ(T->SelectionCount(), 2) << "the deleted node leaves the selection; c takes the caret";
}

}  // namespace

namespace {

TEST_F(TreeViewTest, AutomaticDragMovesANodeOntoAnother) {
  Build();
  A->Expand(false);
  T->SetDragMode(dmAutomatic);
  bool Hilited = false;
  T->OnDragOver = TDragOverEvent([&](TObject*, TObject* Source, Integer X, Integer Y, TDragState, bool& Accept) {
    TTreeNode* Target = T->GetNodeAt(X, Y);
    // Takes only nodes dragged from this same tree, dropped on a row and not on the dragged node
    // itself. The press selected that node, so Selected() stands for it here and in OnDragDrop.
    Accept = Source == T && Target && Target != T->Selected();
    // DropTarget has to be looked at during the drag, because it is null again once the drag has
    // ended.
    if (T->DropTarget()) Hilited = true;
  });
  T->OnDragDrop = TDragDropEvent([&](TObject*, TObject*, Integer X, Integer Y) {
    if (TTreeNode* Target = T->GetNodeAt(X, Y)) T->Selected()->MoveTo(Target, naAddChild);
  });
  ShowAndFocus();
  // The press selects; moving past the threshold starts the drag.
  SimulateMouseDown(OnLabel(A2));
  Pump();
  EXPECT_EQ(T->Selected(), A2);
  TPoint To = OnLabel(C);
  // The first move takes the pointer past the drag threshold, and the second gives the running
  // drag a position on c's label.
  SimulateMouseMove(TPoint(To.X, To.Y - 3));
  Pump();
  SimulateMouseMove(To);
  Pump();
  EXPECT_TRUE(T->Dragging());
  SimulateMouseUp(To);
  Pump();
  EXPECT_FALSE(T->Dragging());
  EXPECT_TRUE(Hilited);
  EXPECT_EQ(A2->Parent(), C);
  EXPECT_EQ(T->DropTarget(), nullptr);
}

}  // namespace
