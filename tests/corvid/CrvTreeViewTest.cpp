// Styled tree views: checking nodes by click and key, radio buttons,
// inherited check states, check states and nodes kept in form files, the
// wallpaper behind the tree and bold selection.
#include <gtest/gtest.h>

#include <memory>

#include "../support/FormSupport.h"
#include "CrvSupport.h"
#include "KxcTreeView.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

using namespace crvtest;
using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

// Drives a check tree with simulated clicks and keys, then reads the nodes' state indexes back: 1
// is unchecked, 2 checked, 3 semi-checked. The fixture tests start from one shown form whose tree
// has Root with children A and B, and a second top node, Other. A click helper finds the state
// icon by hit testing and pumps messages, so that handlers have run before a test looks at the
// result. Two tests pass the tree through component text, and the last one builds its own form for
// the plain styled tree.
struct TCheckTreeFixture : ::testing::Test {
  TForm* Form = nullptr;
  TKxcCheckTreeView* Tree = nullptr;
  TTreeNode *Root = nullptr, *A = nullptr, *B = nullptr, *Other = nullptr;
  void SetUp() override {
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 320, 300);
    Tree = new TKxcCheckTreeView(Form);
    Tree->SetParent(Form);
    Tree->SetBounds(10, 10, 280, 240);
    Tree->SetChecksScheme(2);
    Root = Tree->Items()->Add(nullptr, "Root");
    A = Tree->Items()->AddChild(Root, "A");
    B = Tree->Items()->AddChild(Root, "B");
    Other = Tree->Items()->Add(nullptr, "Other");
    // A and B need a visible row, or there is no icon to click.
    Root->Expand(false);
    Form->Show();
    Pump();
  }
  void TearDown() override { delete Form; }
  // The screen point of a node's state icon.
  TPoint StateIconOf(TTreeNode* N) {
    // The whole row, not just the label: the state icon stands left of the text.
    TRect R = N->DisplayRect(false);
    const Integer Y = (R.Top + R.Bottom) / 2;
    for (Integer X = 0; X < R.Right; ++X)
      if (Tree->GetHitTestInfoAt(X, Y).Contains(htOnStateIcon)) return At(Tree, X + 2, Y);
    // This does not end the test; the caller goes on with the point (0, 0).
    ADD_FAILURE() << "no state icon";
    return TPoint();
  }
  void ClickCheck(TTreeNode* N) {
    SimulateClick(StateIconOf(N));
    Pump();
  }
};

TEST_F(TCheckTreeFixture, ClickAndSpaceCheckNodes) {
  std::vector<TTreeNode*> Changed;
  Tree->OnChangeCheck = [&](TObject*, TTreeNode* N) { Changed.push_back(N); };
  EXPECT_EQ(A->GetStateIndex(), 1);
  ClickCheck(A);
  EXPECT_EQ(A->GetStateIndex(), 2);
  EXPECT_TRUE(Tree->Checked(A));
  EXPECT_EQ(Tree->CheckedItem(), A);
  ClickCheck(A);
  EXPECT_EQ(A->GetStateIndex(), 1);
  // Two clicks on A gave two events. The assert stops the test before an index into a list that is
  // too short.
  ASSERT_EQ(Changed.size(), 2u);
  EXPECT_EQ(Changed[0], A);
  // A click on the label selects without checking.
  TRect L = B->DisplayRect(true);
  SimulateClick(At(Tree, L.Left + 3, (L.Top + L.Bottom) / 2));
  Pump();
  EXPECT_EQ(Tree->Selected(), B);
  EXPECT_EQ(B->GetStateIndex(), 1);
  // The space key goes to the focused window, so the label click must have given the tree the
  // focus.
  ASSERT_TRUE(Tree->Focused());
  SimulateKeyPress(VK_SPACE);
  Pump();
  EXPECT_EQ(B->GetStateIndex(), 2);
  // Two events from A and one from the space key; selecting B by its label added none.
  EXPECT_EQ(Changed.size(), 3u);
}

TEST_F(TCheckTreeFixture, RadioButtonsKeepOneChecked) {
  Tree->SetCheckKind(fckRadioButtons);
  ClickCheck(A);
  ClickCheck(B);
  EXPECT_EQ(A->GetStateIndex(), 1);
  EXPECT_EQ(B->GetStateIndex(), 2);
  // Clicking the checked node keeps it checked.
  ClickCheck(B);
  EXPECT_EQ(B->GetStateIndex(), 2);
  // Setting the state from code is held to the same rule as a click: the checked button cannot be
  // cleared directly.
  Tree->SetStateIndex(B, 1);
  EXPECT_EQ(B->GetStateIndex(), 2);
}

TEST_F(TCheckTreeFixture, InheritanceFollowsParentsAndChildren) {
  Tree->SetCheckStateInheritance(true);
  ClickCheck(A);
  EXPECT_EQ(Root->GetStateIndex(), 3);  // one of two
  EXPECT_TRUE(Tree->Checked(Root));     // semi-checked counts as checked
  ClickCheck(B);
  EXPECT_EQ(Root->GetStateIndex(), 2);  // the last unchecked child
  ClickCheck(A);
  EXPECT_EQ(Root->GetStateIndex(), 3);
  // A parent passes its state to its children.
  ClickCheck(Root);
  // Root went from 3 to 2, so A, unchecked just before, is checked again, while B was checked
  // already.
  EXPECT_EQ(A->GetStateIndex(), 2);
  EXPECT_EQ(B->GetStateIndex(), 2);
  // Other is not below Root and takes no part.
  EXPECT_EQ(Other->GetStateIndex(), 1);
}

TEST_F(TCheckTreeFixture, HandlerThatDeletesTheNodeStopsInheritance) {
  Tree->SetCheckStateInheritance(true);
  Tree->OnChangeCheck = [&](TObject*, TTreeNode* N) {
    // The children go with Root, so after this event the tree may touch neither Root nor A and B.
    // Of four nodes only Other is left.
    if (N == Root) delete Root;
  };
  ClickCheck(Root);
  EXPECT_EQ(Tree->Items()->Count(), 1);
}

TEST_F(TCheckTreeFixture, CheckStatesSurviveTheFormFile) {
  Tree->SetName("CrvChecks");
  Tree->SetChecked(A, true);
  // Set on Root alone: B is still expected at 1 after loading.
  Tree->SetStateIndex(Root, 3);
  const String Text = ComponentToString(Tree);
  auto Loaded = std::make_unique<TKxcCheckTreeView>(nullptr);
  StringToComponent(Loaded.get(), Text);
  TTreeNodes* N = Loaded->Items();
  ASSERT_EQ(N->Count(), 4);
  const struct {
    const char* Text;
    Integer Level, State;
  } Want[] = {{"Root", 0, 3}, {"A", 1, 2}, {"B", 1, 1}, {"Other", 0, 1}};
  Integer I = 0;
  for (TTreeNode* X = N->GetFirstNode(); X; X = X->GetNext(), ++I) {
    EXPECT_EQ(X->GetText(), Want[I].Text);
    EXPECT_EQ(X->GetLevel(), Want[I].Level);
    EXPECT_EQ(X->GetStateIndex(), Want[I].State) << X->GetText();
  }
  EXPECT_EQ(Loaded->GetChecksScheme(), 2);
}

TEST_F(TCheckTreeFixture, DamagedNodeDataIsRefusedAndChangesNothing) {
  Tree->SetName("CrvChecks");
  const String Good = ComponentToString(Tree);
  auto Loaded = std::make_unique<TKxcCheckTreeView>(nullptr);
  Loaded->Items()->Add(nullptr, "Kept");
  // The first text jumps from 0 to 3 in the leading number of its second record, the second has 99
  // where the good form has 4 before "Root", and the third is no record at all.
  for (const char* Bad : {"'0 1 -1 -1 4:Root\\n3 1 -1 -1 1:X\\n'", "'0 1 -1 -1 99:Root\\n'", "'zz'"}) {
    SCOPED_TRACE(Bad);
    String Text = Good;
    const size_t At = Text.find("NodeData = ");
    ASSERT_NE(At, String::npos);
    const size_t End = Text.find('\n', At);
    // Only the value is replaced. End points at the line break, so the rest of the text stays well
    // formed and the bad data alone can cause the error.
    Text = Text.substr(0, At) + "NodeData = " + Bad + Text.substr(End);
    EXPECT_THROW(StringToComponent(Loaded.get(), Text), Exception);
    // Loaded is used for all three texts, so a node lost or added by one refusal would also show
    // in the next round.
    ASSERT_EQ(Loaded->Items()->Count(), 1);
    EXPECT_EQ(Loaded->Items()->GetFirstNode()->GetText(), "Kept");
  }
}

TEST_F(TCheckTreeFixture, OwnGlyphsReplaceTheScheme) {
  auto On = Filled(12, 12, clRed), Off = Filled(14, 12, clBlue);
  Tree->SetGlyphChecked(On.get());
  Tree->SetGlyphUnChecked(Off.get());
  EXPECT_EQ(Tree->GetChecksScheme(), -1);
  // The width comes from the checked glyph (12), not from the wider unchecked one (14).
  EXPECT_EQ(Tree->CheckImages()->GetWidth(), 12);
  // Unchecked twice, checked, and the semi-checked picture the scheme left.
  EXPECT_EQ(Tree->CheckImages()->Count(), 4);
  // Every built-in scheme loads; its pictures become the glyphs.
  for (Integer S = 0; S < 6; ++S) {
    Tree->SetChecksScheme(S);
    EXPECT_EQ(Tree->GetChecksScheme(), S);
    EXPECT_EQ(Tree->GetGlyphUnChecked()->Width(), 16);
    // Scheme 4 is the one expected to have no checked picture; the others must have one.
    EXPECT_EQ(Tree->GetGlyphChecked()->Empty(), S == 4);
  }
  // A number beyond the schemes 0 to 5 is not kept but ends as -1, the value for no scheme.
  Tree->SetChecksScheme(9);
  EXPECT_EQ(Tree->GetChecksScheme(), -1);
}

TEST(CrvStyledTree, WallpaperShowsWhereTheTreeHasBackground) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(40, 40, 300, 260);
  auto* T = new TKxcTreeView(F);
  T->SetParent(F);
  T->SetBounds(5, 5, 200, 200);
  // Without a border, the label's client coordinates can be used as they are in the painted
  // bitmap.
  T->SetBorderStyle(bsNone);
  TTreeNode* N = T->Items()->Add(nullptr, "Node");
  T->Items()->Add(nullptr, "Second");
  auto W = Filled(10, 10, clYellow);
  T->SetWallpaper(W.get());
  T->SetBoldSelection(true);
  T->SetSelected(N);
  F->Show();
  Pump();
  TBitmap Shot(200, 200);
  T->PaintTo(Shot.Canvas(), 0, 0);
  EXPECT_EQ(Px(Shot, 190, 190), Rgb(clYellow));
  TRect L = N->DisplayRect(true);
  EXPECT_GT(CountColor(Shot, clYellow, L), 0);
  // Some yellow but not all of it: the wallpaper shows around the text, and the text is drawn over
  // it.
  EXPECT_LT(CountColor(Shot, clYellow, L), L.Width() * L.Height());
  EXPECT_TRUE(N->GetBold());
  // Frees the tree while its wallpaper bitmap W is still alive.
  delete F;
}

}  // namespace
