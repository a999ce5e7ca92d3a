// The page control that docks forms as tabs.
#include "DockTestSupport.h"
#include "vcl/StdCtrls.h"

using namespace docktest;

namespace {

// A page control fills its own form, Tabs, and takes in A, B and sometimes C as pages through
// ManualDock; the tests then drive it with simulated clicks, keys and drags. Pages keep the order
// of docking and the form docked last becomes active, which the index checks rely on. Page indexes
// count hidden pages, tabs do not.
class DockPages : public DockFixture {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    Tabs = CreateNewForm<TForm>(nullptr);
    Tabs->SetName("TabHost");
    Tabs->SetBounds(200, 300, 300, 250);
    Pages = new TKxDockPageControl(Tabs);
    Pages->SetParent(Tabs);
    Pages->SetAlign(alClient);
    KxDockSetDockSite(Pages, true);
    Tabs->Show();
    A = Tool("A");
    B = Tool("B");
    Pump();
  }
  void TearDown() override {
    // The docked forms are deleted before the form that holds them, and the base fixture is torn
    // down last.
    for (auto* F : Tools) delete F;
    Tools.clear();
    delete Tabs;
    DockFixture::TearDown();
  }
  // Walks the tabs, not the pages, so the result is shorter than GetCount when a page is hidden.
  std::vector<String> TabTexts() {
    std::vector<String> V;
    for (Integer I = 0; I < Pages->TabCount(); ++I) V.push_back(Pages->TabText(I));
    return V;
  }
  TForm* Tabs = nullptr;
  TKxDockPageControl* Pages = nullptr;
  TForm *A = nullptr, *B = nullptr;
};

TEST_F(DockPages, DockedFormsBecomeTabsWithTheirCaptions) {
  A->SetText("Alpha\r\nsecond line");
  ASSERT_TRUE(A->ManualDock(Pages, nullptr, alClient));
  ASSERT_TRUE(B->ManualDock(Pages, nullptr, alClient));
  EXPECT_EQ(Pages->GetCount(), 2);
  EXPECT_EQ(TabTexts(), (std::vector<String>{"Alpha", "B"}));
  EXPECT_EQ(Pages->GetActivePageIndex(), 1);
  EXPECT_EQ(A->Parent(), Pages->Pages(0));
  EXPECT_EQ(A->GetAlign(), alClient);
  // A caption change reaches the tab, cut at the line break.
  B->SetText("Beta\nmore");
  EXPECT_EQ(TabTexts()[1], "Beta");
  // A hidden page keeps its index; the tab goes.
  A->Hide();
  EXPECT_EQ(TabTexts(), (std::vector<String>{"Beta"}));
  EXPECT_EQ(Pages->GetCount(), 2);
  // Beta is now the only tab but still page 1, so a page index cannot be used as a tab index here.
  EXPECT_EQ(Pages->GetActivePageIndex(), 1);
  // No active page for -1 or Count.
  for (Integer I : {-1, 2}) {
    Pages->SetActivePageIndex(I);
    EXPECT_EQ(Pages->GetActivePageIndex(), -1);
    EXPECT_EQ(Pages->GetTabIndex(), -1);
  }
}

TEST_F(DockPages, ClickingATabSelectsItsPage) {
  ASSERT_TRUE(A->ManualDock(Pages, nullptr, alClient));
  ASSERT_TRUE(B->ManualDock(Pages, nullptr, alClient));
  ASSERT_EQ(Pages->GetActivePageIndex(), 1);
  const TRect R = Pages->TabRect(0);
  // A right click selects too.
  SimulateClick(At(Pages, R.Left + 4, R.Top + 4), TSimButton::Right);
  Pump();
  EXPECT_EQ(Pages->GetActivePageIndex(), 0);
  EXPECT_TRUE(Pages->Pages(0)->Visible());
  EXPECT_FALSE(Pages->Pages(1)->Visible());
  bool Allow = false;
  // Allow is false, so the handler vetoes the change and page 0 has to stay active. Inside the
  // lambda the parameter A hides the form of the same name.
  Pages->OnChanging = TTabChangingEvent([&](TObject*, bool& A) { A = Allow; });
  const TRect R1 = Pages->TabRect(1);
  SimulateClick(At(Pages, R1.Left + 4, R1.Top + 4), TSimButton::Right);
  Pump();
  EXPECT_EQ(Pages->GetActivePageIndex(), 0);
}

TEST_F(DockPages, CtrlTabWalksThePagesThatShowATab) {
  auto* C = Tool("C");
  for (TForm* F : {A, B, static_cast<TForm*>(C)}) ASSERT_TRUE(F->ManualDock(Pages, nullptr, alClient));
  auto* Edit = new TEdit(B);
  Edit->SetParent(B);
  Tabs->Show();
  Pump();
  // Docking left C active. B's page has to be shown before its edit can take the focus, and the
  // walk has to start at index 1.
  Pages->SetActivePageIndex(1);
  Edit->SetFocus();
  Pump();
  ASSERT_TRUE(Edit->Focused());
  // Forwards from B to C, around to A; backwards to C again.
  for (auto [Shift, Expected] : {std::pair{false, 2}, {false, 0}, {true, 2}}) {
    SimulateKeyPress(VK_TAB, Shift, true);
    Pump();
    EXPECT_EQ(Pages->GetActivePageIndex(), Expected);
    // The focus went along into the new page.
    TWinControl* Focus = Tabs->ActiveControl();
    // The focus may rest on the page itself or on a control inside it; both count as having moved
    // along.
    EXPECT_TRUE(Focus == Pages->ActivePage() || Pages->ActivePage()->ContainsControl(Focus));
  }
  // A page without a tab is passed over.
  A->Hide();
  // The walk stands on page 2, so the next step wraps to page 0, finds no tab there and goes on to
  // page 1.
  SimulateKeyPress(VK_TAB, false, true);
  Pump();
  EXPECT_EQ(Pages->GetActivePageIndex(), 1);
}

TEST_F(DockPages, UndockingTheSecondLastFormClosesTheHost) {
  ASSERT_TRUE(A->ManualDock(Pages, nullptr, alClient));
  ASSERT_TRUE(B->ManualDock(Pages, nullptr, alClient));
  bool Closed = false;
  // The handler sets caHide so that the closed host is not freed, as TearDown still deletes Tabs.
  Tabs->OnClose = TCloseEvent([&](TObject*, TCloseAction& Action) {
    Closed = true;
    Action = caHide;
  });
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  EXPECT_EQ(Pages->GetCount(), 1);
  // The alClient that A had inside its page must not stay with it after it leaves.
  EXPECT_EQ(A->GetAlign(), alNone);
  // The close is checked only after the messages have been pumped, so one that arrives by a posted
  // message counts too.
  Pump();
  EXPECT_TRUE(Closed);
  EXPECT_EQ(A->HostDockSite(), Panel);
}

TEST_F(DockPages, ATabIsDraggedOntoAPanel) {
  ASSERT_TRUE(A->ManualDock(Pages, nullptr, alClient));
  ASSERT_TRUE(B->ManualDock(Pages, nullptr, alClient));
  const TRect R = Pages->TabRect(0);
  Drag(At(Pages, R.Left + 6, R.Top + 6), At(Panel, 150, 100));
  EXPECT_EQ(A->HostDockSite(), Panel);
  EXPECT_EQ(Shape(), "N[A]");
  EXPECT_EQ(Pages->GetCount(), 1);
}

}  // namespace
