/*
 * Checks how a page manager drives a notebook through Prior and Next buttons, per-page proxies and
 * a page history, and what happens when these objects are freed early. Most tests share a fixture
 * that shows a form with a five-page notebook, two buttons and a manager wired to them, then act
 * by simulated clicks or direct calls and compare page index, button state and fired events. Two
 * tests stand apart: one uses a bare history object, the other builds its own form so that proxies
 * exist before the notebook is attached.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FormSupport.h"
#include "KxPageManager.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

// The form owns the notebook, the buttons and the manager, so the raw pointers are only borrowed
// and must not be used once the form is gone.
class PageManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 400, 300);
    Book = new TNotebook(Form.get());
    Book->SetParent(Form.get());
    Book->SetBounds(0, 0, 400, 200);
    // Filled before SetPageOwner below, so the manager finds five pages to make proxies for.
    Book->Pages()->SetTextStr("P0\nP1\nP2\nP3\nP4\n");
    Prior = AddButton(10);
    Next = AddButton(100);
    Manager = new TKxPageManager(Form.get());
    Manager->SetPageOwner(Book);  // makes one proxy per page
    Manager->SetPriorBtn(Prior);
    Manager->SetNextBtn(Next);
    Form->Show();
    Pump();
  }
  // Also runs after a test that has already freed the form; resetting the empty pointer then does
  // nothing.
  void TearDown() override { Form.reset(); }
  TButton* AddButton(Integer Left) {
    auto* B = new TButton(Form.get());
    B->SetParent(Form.get());
    // Top 220 lies below the notebook, which ends at 200, and callers choose Left so that the 75
    // wide buttons do not overlap; otherwise a click could hit another control.
    B->SetBounds(Left, 220, 75, 25);
    return B;
  }
  void ClickOn(TControl* C) {
    SimulateClick(At(C, 5, 5));
    Pump();
  }
  std::unique_ptr<TForm> Form;
  TNotebook* Book = nullptr;
  TButton* Prior = nullptr;
  TButton* Next = nullptr;
  TKxPageManager* Manager = nullptr;
};

}  // namespace

TEST_F(PageManagerTest, ButtonsWalkThePagesInOrderAndFollowTheEnds) {
  ASSERT_EQ(Manager->ProxyCount(), 5);
  EXPECT_EQ(Manager->Proxy(2)->GetPageName(), "P2");
  Manager->SetPageIndex(0);
  EXPECT_FALSE(Prior->GetEnabled());
  EXPECT_TRUE(Next->GetEnabled());
  std::vector<String> Seen;
  // The handlers are set after the move to page 0, so only the clicks are recorded. The first
  // click enters page 1 before page 0 is hidden and page 1 shown; the second, from 1 to 2, adds
  // only the leave of page 1.
  Manager->Proxy(1)->OnEnter = TPageNotifyEvent([&](bool N) { Seen.push_back(N ? "enter1 next" : "enter1 prior"); });
  Manager->Proxy(1)->OnShow = TPageNotifyEvent([&](bool) { Seen.push_back("show1"); });
  Manager->Proxy(1)->OnLeave = TPageNotifyEvent([&](bool) { Seen.push_back("leave1"); });
  Manager->Proxy(0)->OnHide = TPageNotifyEvent([&](bool) { Seen.push_back("hide0"); });
  Integer Changed = 0;
  Manager->OnPageChanged = TNotifyEvent([&](TObject*) { ++Changed; });
  ClickOn(Next);
  ClickOn(Next);
  EXPECT_EQ(Book->GetPageIndex(), 2);
  EXPECT_EQ(Changed, 2);
  EXPECT_EQ(Seen, (std::vector<String>{"enter1 next", "hide0", "show1", "leave1"}));
  ClickOn(Next);
  ClickOn(Next);
  EXPECT_EQ(Book->GetPageIndex(), 4);
  EXPECT_FALSE(Next->GetEnabled());
  ClickOn(Prior);
  EXPECT_EQ(Book->GetPageIndex(), 3);
}

TEST_F(PageManagerTest, ARequestHandlerJumpsAndPriorFollowsPageOrder) {
  Manager->SetPageIndex(1);
  // The handler names a target only when the step starts on page 1; from other pages it leaves
  // NewPage as it came.
  Manager->OnGetNextPage = TPageRequestEvent([](Integer Current, Integer& NewPage) {
    if (Current == 1) NewPage = 3;
  });
  Manager->NextPage();
  EXPECT_EQ(Manager->GetPageIndex(), 3);
  // With no history in use, prior means the page before in page order: 3 gives 2, not page 1 where
  // the jump began.
  Manager->PriorPage();
  EXPECT_EQ(Manager->GetPageIndex(), 2);
}

TEST_F(PageManagerTest, HistoryGoesBackAndForwardAndDropsWhatFollowsANewPage) {
  Manager->SetUseHistory(true);
  Manager->SetPageIndex(0);
  // Clears what was recorded so far and enters page 0 by hand, so the history starts with exactly
  // one known entry.
  Manager->History()->ResetHistory();
  Manager->History()->AddPageIndex(0);
  Manager->SetPageIndex(2);
  Manager->SetPageIndex(3);
  // The history is now 0, 2, 3 with the last entry current. Two steps back and one forward move
  // only the current index, ending on page 2 with page 3 still ahead.
  Manager->PriorPage();
  EXPECT_EQ(Manager->GetPageIndex(), 2);
  Manager->PriorPage();
  EXPECT_EQ(Manager->GetPageIndex(), 0);
  Manager->NextPage();
  EXPECT_EQ(Manager->GetPageIndex(), 2);
  // Setting a page directly while entries lie ahead cuts them off: 0, 2, 3 becomes 0, 2, 4, with
  // nothing left to go forward to.
  Manager->SetPageIndex(4);
  ASSERT_EQ(Manager->History()->Count(), 3);
  EXPECT_EQ(Manager->History()->GetPageIndex(2), 4) << "the entry of page 3 is gone";
  EXPECT_FALSE(Manager->GetNextEnabled());
  Manager->GotoHistoryPage(0);
  EXPECT_EQ(Manager->GetPageIndex(), 0);
  EXPECT_EQ(Manager->History()->Current(), 0);
  EXPECT_THROW(Manager->GotoHistoryPage(7), EListError);
}

TEST_F(PageManagerTest, AFailedStepDoesNotSpoilTheNextPageChange) {
  // Next at the end of the history has nowhere to go; the page set right
  // after must still be added to the history, not taken for a forward step.
  Manager->SetUseHistory(true);
  Manager->SetPageIndex(1);
  // A baseline, so the check below depends only on the history growing by one and not on what it
  // held before.
  Integer Before = Manager->History()->Count();
  Manager->NextPage();
  EXPECT_EQ(Manager->GetPageIndex(), 1);
  Manager->SetPageIndex(3);
  ASSERT_EQ(Manager->History()->Count(), Before + 1);
  EXPECT_EQ(Manager->History()->GetPageIndex(Manager->History()->Current()), 3);
}

TEST(PageHistory, CapacityKeepsTheLatestEntries) {
  TKxPageHistory H;
  // Eleven adds, pages 0 to 10, exceed the default capacity of ten by one: page 0 drops out and
  // the newest entry, index 9, is current.
  for (Integer I = 0; I < 11; ++I) H.AddPageIndex(I);
  ASSERT_EQ(H.Count(), 10);
  EXPECT_EQ(H.GetPageIndex(0), 1);
  EXPECT_EQ(H.Current(), 9);
  // Shrinking drops the oldest entries too: pages 7, 8, 9 and 10 remain.
  H.SetHistoryCapacity(4);
  EXPECT_EQ(H.Count(), 4);
  EXPECT_EQ(H.GetPageIndex(0), 7);
  // SetCurrent clamps instead of raising: the range runs from -1, no current entry, to the last
  // index, here 3.
  H.SetCurrent(-5);
  EXPECT_EQ(H.Current(), -1);
  H.SetCurrent(99);
  EXPECT_EQ(H.Current(), 3);
  // Deleting the current, last entry moves the current index back to 2; an index past the end is
  // ignored.
  H.DeleteHistoryItem(3);
  EXPECT_EQ(H.Current(), 2);
  H.DeleteHistoryItem(50);
  EXPECT_EQ(H.Count(), 3);
}

TEST_F(PageManagerTest, ButtonsKeepTheirOwnHandlersAndGetThemBack) {
  Integer Own = 0;
  auto* Extra = AddButton(200);
  Extra->OnClick = TNotifyEvent([&](TObject*) {
    ++Own;
    EXPECT_EQ(Manager->GetPageIndex(), 1) << "the page changes first";
  });
  Manager->SetPageIndex(0);
  Manager->SetNextBtn(Extra);
  ClickOn(Extra);
  EXPECT_EQ(Own, 1);
  // Giving up the button hands its click back: the second click runs only the button's own
  // handler, so the page stays 1.
  Manager->SetNextBtn(nullptr);
  ClickOn(Extra);
  EXPECT_EQ(Own, 2);
  EXPECT_EQ(Manager->GetPageIndex(), 1) << "the manager no longer has the button";
}

TEST_F(PageManagerTest, FreeingTheManagerOrAButtonLeavesNothingDangling) {
  Integer Own = 0;
  Next->OnClick = TNotifyEvent([&](TObject*) { ++Own; });  // set while the manager owns the click
  // Detaching must keep the handler just assigned, and attaching again takes it over as the
  // button's own, to be given back when the manager is deleted.
  Manager->SetNextBtn(nullptr);
  Manager->SetNextBtn(Next);
  delete Manager;
  Manager = nullptr;
  ClickOn(Next);  // the button still runs its own handler, not the freed manager's
  EXPECT_EQ(Own, 1);
  auto* M = new TKxPageManager(Form.get());
  M->SetPageOwner(Book);
  M->SetPriorBtn(Prior);
  delete Prior;
  Prior = nullptr;
  EXPECT_EQ(M->GetPriorBtn(), nullptr);
  M->SetPageIndex(2);
  delete Book;
  EXPECT_EQ(M->GetPageOwner(), nullptr);
  EXPECT_EQ(M->GetPageIndex(), -1);
  // Without a notebook there is no page to step to; the call only has to return.
  M->NextPage();
}

TEST(PageManagerResync, AddsMissingProxiesAndOrdersThemByPage) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  auto* Book = new TNotebook(Form.get());
  Book->SetParent(Form.get());
  Book->Pages()->SetTextStr("A\nB\nC\n");
  auto* M = new TKxPageManager(Form.get());
  auto* PC = new TKxPageProxy(Form.get());
  PC->SetPageName("C");
  M->AddProxy(PC);
  auto* PA = new TKxPageProxy(Form.get());
  PA->SetPageName("A");
  M->AddProxy(PA);
  Integer Named = 0;
  M->OnNameProxy = TNotifyEvent([&](TObject*) { ++Named; });
  // The proxies were added as C, then A. Attaching the notebook creates the missing one for B and
  // sorts all three into page order.
  M->SetPageOwner(Book);
  ASSERT_EQ(M->ProxyCount(), 3);
  EXPECT_EQ(M->Proxy(0), PA);
  EXPECT_EQ(M->Proxy(1)->GetPageName(), "B");
  EXPECT_EQ(M->Proxy(2), PC);
  EXPECT_EQ(Named, 4) << "the new proxy, then every proxy";
  PA->SetPageName("nowhere");
  EXPECT_EQ(PA->GetPageName(), "") << "a page the notebook lacks";
  // Page names are matched with case: "B" is found, "b" is not.
  EXPECT_EQ(M->GetProxyIndex("B"), 1);
  EXPECT_EQ(M->GetProxyIndex("b"), -1);
  delete PC;
  EXPECT_EQ(M->ProxyCount(), 2) << "a freed proxy leaves its manager";
}

TEST_F(PageManagerTest, HandlersThatFreeTheManagerOrItsForm) {
  Manager->SetPageIndex(0);
  // A proxy's handler frees the manager, and with it the proxy itself.
  bool Shown = false;
  Manager->Proxy(1)->OnShow = TPageNotifyEvent([&](bool) {
    delete Manager;
    Manager = nullptr;
    Shown = true;
  });
  ClickOn(Next);
  EXPECT_TRUE(Shown);
  EXPECT_EQ(Book->GetPageIndex(), 1);
  // The wizard closes itself when the last page is reached.
  Manager = new TKxPageManager(Form.get());
  Manager->SetPageOwner(Book);
  Manager->SetNextBtn(Next);
  // The click moves from page 1 to 2 and this handler then frees the form, and with it the manager
  // and the button still handling the click. Neither may touch its own members after the handler
  // returns.
  Manager->OnPageChanged = TNotifyEvent([&](TObject*) { Form.reset(); });
  ClickOn(Next);
  EXPECT_EQ(Form, nullptr);
}
