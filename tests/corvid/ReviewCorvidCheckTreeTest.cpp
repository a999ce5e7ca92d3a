// The check tree when change handlers delete nodes while a check spreads to
// the children of the toggled node; the bold selection when a change of the
// selection is refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../support/FormSupport.h"
#include "KxcTreeView.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

using namespace kx;
using testsupport::Pump;

namespace {

struct ReviewCorvidCheckTree : ::testing::Test {
  TForm* Form = nullptr;
  TKxcCheckTreeView* Tree = nullptr;
  TTreeNode* Root = nullptr;
  void SetUp() override {
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 320, 300);
    Tree = new TKxcCheckTreeView(Form);
    Tree->SetParent(Form);
    Tree->SetBounds(10, 10, 280, 240);
    Tree->SetChecksScheme(2);
    Tree->SetCheckStateInheritance(true);
    Root = Tree->Items()->Add(nullptr, "Root");
    TTreeNode* A = Tree->Items()->AddChild(Root, "A");
    Tree->Items()->AddChild(A, "A1");
    Tree->Items()->AddChild(A, "A2");
    Tree->Items()->AddChild(Root, "B");
    Root->Expand(true);
    Form->Show();
    Pump();
    Tree->SetFocus();
    Tree->SetSelected(Root);
    Pump();
  }
  void TearDown() override { delete Form; }
};

// Space on the root spreads its check to every node below it; each handler
// below deletes nodes the spreading has not reached yet.
TEST_F(ReviewCorvidCheckTree, HandlersDeletingNodesBelowTheToggledOne) {
  struct TCase {
    const char* Name;
    std::function<void(TTreeNode*)> Handler;
    std::vector<std::string> Left;
  };
  const std::vector<TCase> Cases = {
      {"the handed node with its children",
       [](TTreeNode* N) {
         if (N->GetText() == "A") N->Delete();
       },
       {"Root", "B"}},
      {"a later sibling",
       [this](TTreeNode* N) {
         if (N->GetText() == "A1")
           for (TTreeNode* M = Tree->Items()->GetFirstNode(); M; M = M->GetNext())
             if (M->GetText() == "B") {
               M->Delete();
               break;
             }
       },
       {"Root", "A", "A1", "A2"}},
      {"every node", [this](TTreeNode* N) { if (N->GetText() == "A") Tree->Items()->Clear(); }, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    Tree->OnChangeCheck = [&](TObject*, TTreeNode* N) { C.Handler(N); };
    SimulateKeyPress(VK_SPACE);
    Pump();
    std::vector<std::string> Left;
    for (TTreeNode* N = Tree->Items()->GetFirstNode(); N; N = N->GetNext()) {
      Left.push_back(N->GetText());
      EXPECT_EQ(N->GetStateIndex(), 2) << N->GetText();
    }
    EXPECT_EQ(Left, C.Left);
  }
}

// Bold goes with the selection: a change that OnChanging refuses leaves the
// bold node selected and the other plain.
TEST_F(ReviewCorvidCheckTree, BoldStaysWithTheSelectionWhenAChangeIsRefused) {
  Tree->SetBoldSelection(true);
  TTreeNode* A = Root->GetFirstChild();
  bool Allow = false;
  Tree->OnChanging = [&](TObject*, TTreeNode*, bool& AllowChange) { AllowChange = Allow; };
  auto Bold = [](TTreeNode* N) { return N->GetBold(); };
  ASSERT_EQ(Tree->GetSelected(), Root);
  EXPECT_TRUE(Bold(Root));
  SimulateKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(Tree->GetSelected(), Root);
  EXPECT_TRUE(Bold(Root));
  EXPECT_FALSE(Bold(A));
  Allow = true;
  SimulateKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(Tree->GetSelected(), A);
  EXPECT_FALSE(Bold(Root));
  EXPECT_TRUE(Bold(A));
}

}  // namespace
