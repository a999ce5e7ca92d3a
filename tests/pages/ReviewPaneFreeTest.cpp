// Handlers that free the pane or the page they are handed while a page is
// being switched, pages freed from the pane while it is shown, and keys and
// splitter drags on panes with few or no pages.
#include "PagesTestSupport.h"

#include "KxNavigationPane.h"
#include "KxPageListTreeView.h"

using namespace pagestest;

namespace {

class ReviewPaneFree : public PagesFormFixture {
 protected:
  void SetUp() override {
    PagesFormFixture::SetUp();
    Pane = new TKxNavigationPane(Form.get());
    Pane->SetParent(Form.get());
    Pane->SetBounds(0, 0, 200, 360);
    for (const char* C : {"&Mail", "&Calendar", "&Notes"}) {
      Pane->AddPage("");
      Pane->GetNavPage(Pane->GetPageCount() - 1)->SetNavCaption(C);
    }
    Form->Show();
    Pump();
  }
  static TPoint ReviewMid(TControl* C) { return At(C, C->Width() / 2, C->Height() / 2); }
  TKxNavigationPane* Pane = nullptr;
};

// Freeing the pane lets its pages go without a page switch: no handler runs
// on a pane that is half gone.
TEST_F(ReviewPaneFree, FreeingThePaneRunsNoChangeHandlers) {
  int Calls = 0;
  Pane->OnChanging = [&](TObject*, Integer, bool&) { ++Calls; };
  Pane->OnChange = [&](TObject*) { ++Calls; };
  delete Pane;
  Pane = nullptr;
  EXPECT_EQ(Calls, 0);
}

// The platform's mouse dispatch of the pane's window stops when a graphic
// child's click freed the pane.
TEST_F(ReviewPaneFree, ChangeHandlerFreeingThePaneOnAButtonClick) {
  Pane->OnChange = [this](TObject*) {
    TKxNavigationPane* Gone = Pane;
    Pane = nullptr;
    delete Gone;
  };
  SimulateClick(ReviewMid(Pane->GetNavPage(2)->NavPanelButton()));
  Pump();
  EXPECT_EQ(Pane, nullptr);
}

TEST_F(ReviewPaneFree, ChangeHandlerFreeingTheClickedPage) {
  TKxNavPanelPage* P = Pane->GetNavPage(2);
  bool Clicked = false;
  P->OnNavClick = [&](TObject*) { Clicked = true; };
  Pane->OnChange = [&](TObject*) {
    TKxNavPanelPage* Gone = P;
    P = nullptr;
    delete Gone;
  };
  SimulateClick(ReviewMid(P->NavPanelButton()));
  Pump();
  EXPECT_EQ(Pane->GetPageCount(), 2);
  EXPECT_FALSE(Clicked);
}

// A changing handler that frees the page it is asked about: the switch
// does not happen and the pane keeps a page shown.
TEST_F(ReviewPaneFree, ChangingHandlerFreeingTheAskedPage) {
  TKxNavPanelPage* P = Pane->GetNavPage(2);
  Pane->OnChanging = [&](TObject*, Integer, bool&) {
    if (!P) return;
    TKxNavPanelPage* Gone = P;
    P = nullptr;
    delete Gone;
  };
  SimulateClick(ReviewMid(P->NavPanelButton()));
  Pump();
  EXPECT_EQ(P, nullptr);
  EXPECT_EQ(Pane->GetPageCount(), 2);
  EXPECT_NE(Pane->GetActivePage(), nullptr);
}

TEST_F(ReviewPaneFree, ChangeHandlerFreeingThePaneOnSetActivePage) {
  Pane->OnChange = [this](TObject*) {
    TKxNavigationPane* Gone = Pane;
    Pane = nullptr;
    delete Gone;
  };
  Pane->SetActivePageIndex(1);
  EXPECT_EQ(Pane, nullptr);
}

// Freeing the active page asks to show the next one; a handler that frees
// the pane then must leave nothing behind that touches it.
TEST_F(ReviewPaneFree, ChangeHandlerFreeingThePaneWhenAPageGoes) {
  Pane->OnChange = [this](TObject*) {
    TKxNavigationPane* Gone = Pane;
    Pane = nullptr;
    Gone->OnChange = nullptr;
    delete Gone;
  };
  TKxNavPanelPage* P = Pane->GetNavPage(0);
  delete P;
  Pump();
  EXPECT_EQ(Pane, nullptr);
}

TEST_F(ReviewPaneFree, FreeingTheActiveAndOtherPagesWhileShown) {
  delete Pane->GetNavPage(0);
  Pump();
  ASSERT_EQ(Pane->GetPageCount(), 2);
  EXPECT_NE(Pane->GetActivePage(), nullptr);
  delete Pane->GetNavPage(1);
  delete Pane->GetNavPage(0);
  Pump();
  EXPECT_EQ(Pane->GetActivePage(), nullptr);
  Pane->SetFocus();
  SimulateKeyPress(VK_DOWN);
  SimulateKeyPress('M', false, false, true);
  SimulateClick(ReviewMid(Pane->Splitter()));
  Pump();
}

// One drag moved far past either end, in steps: each step shows or hides at
// most one page, and the count stays within [0, page count].
TEST_F(ReviewPaneFree, SplitterDraggedPastBothEnds) {
  TControl* S = Pane->Splitter();
  for (const Integer Dir : {1, -1}) {
    const TPoint From = ReviewMid(S);
    SimulateMouseDown(From);
    for (Integer I = 1; I <= 40; ++I) {
      SimulateMouseMove(TPoint(From.X, From.Y + Dir * I * 30));
      Pump();
    }
    SimulateMouseUp(TPoint(From.X, From.Y + Dir * 1200));
    Pump();
    EXPECT_EQ(Pane->GetMaximizedCount(), Dir > 0 ? 0 : 3);
  }
}

TEST_F(ReviewPaneFree, PaneFreedUnderItsTreeView) {
  auto* T = new TKxPageListTreeView(Form.get());
  T->SetParent(Form.get());
  T->SetPageList(Pane);
  T->GetItems()->Add(nullptr, "a");
  delete Pane;
  Pane = nullptr;
  EXPECT_EQ(T->GetPageList(), nullptr);
  T->GetItems()->GetFirstNode()->SetSelected(true);
  Pump();
}

TEST_F(ReviewPaneFree, StyleManagerFreedUnderItsMembers) {
  auto* M = new TKxNavPaneStyleManager(Form.get());
  Pane->SetStyleManager(M);
  Pane->GetNavPage(0)->SetStyleManager(M);
  delete M;
  Pump();
  EXPECT_EQ(Pane->GetStyleManager(), nullptr);
  Pane->Invalidate();
  Pump();
}

// The same for the tool panel freed by its close button's click.
TEST_F(ReviewPaneFree, CloseHandlerFreeingTheToolPanel) {
  auto* T = new TKxNavPaneToolPanel(Form.get());
  T->SetParent(Form.get());
  T->SetBounds(220, 0, 160, 60);
  T->SetCloseButton(true);
  Pump();
  T->OnClose = [&](TObject*) {
    TKxNavPaneToolPanel* Gone = T;
    T = nullptr;
    delete Gone;
  };
  SimulateClick(ReviewMid(T->CloseButtonControl()));
  Pump();
  EXPECT_EQ(T, nullptr);
}

// Sizes past their range leave a pane that still lays out and paints.
TEST_F(ReviewPaneFree, SizesPastTheirRange) {
  for (const Integer V : {-40, 0, 5000}) {
    Pane->SetButtonHeight(V);
    Pane->SetButtonWidth(V);
    Pane->SetSplitterHeight(V);
    Pane->Splitter()->SetDragZone(V);
    Pane->SetMaximizedCount(V);
    Pump();
    std::unique_ptr<TBitmap> B = Form->GetFormImage();
    EXPECT_GE(Pane->GetMaximizedCount(), 0);
  }
}

}  // namespace
