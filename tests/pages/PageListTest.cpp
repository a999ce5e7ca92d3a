// The page list without tabs: activation, stepping, removal, hiding and
// showing pages, the changing query, naming of new pages, enabling the
// controls inside, and a form-file round trip.
#include "PagesTestSupport.h"

#include "Classes.Streaming.h"
#include "vcl/StdCtrls.h"

using namespace pagestest;

namespace {

// Builds a page list from a row of captions, changes it through indexes, page pointers or the
// IPageList interface, and then compares the active page, the visible pages and the count. The
// tests hold the list to one rule throughout: a list with pages shows its active page, and an
// empty list has the active index -1. Tests that run through a table call SetUp again for each
// row, so no row sees the pages or the active index of the one before.
class PageListTest : public PagesFormFixture {};

TEST_F(PageListTest, ANewListHasNoPagesAndDefaults) {
  TKxPageList* L = MakeList({});
  EXPECT_EQ(L->GetPageCount(), 0);
  EXPECT_EQ(L->GetActivePage(), nullptr);
  EXPECT_EQ(L->GetActivePageIndex(), -1);
  EXPECT_EQ(L->GetShowDesignCaption(), sdcCenter);
  EXPECT_EQ(L->Width(), 300);
  EXPECT_EQ(L->Height(), 200);
  EXPECT_FALSE(L->GetPropagateEnable());
}

TEST_F(PageListTest, AddPageNamesAfterTheClassAndShowsOnlyTheActivePage) {
  TKxPageList* L = MakeList({"A", "B"});
  ASSERT_EQ(L->GetPageCount(), 2);
  // The component name is the class name without its leading T plus a number from 1. It is
  // independent of the caption.
  EXPECT_EQ(L->GetPage(0)->Name(), "KxStandardPage1");
  EXPECT_EQ(L->GetPage(1)->Name(), "KxStandardPage2");
  EXPECT_EQ(L->GetPageCaption(1), "B");
  // An index outside the list gives an empty caption and no exception.
  EXPECT_EQ(L->GetPageCaption(5), "");
  L->SetActivePageIndex(1);
  EXPECT_EQ(L->GetActivePageIndex(), 1);
  EXPECT_TRUE(L->GetPage(1)->GetVisible());
  EXPECT_FALSE(L->GetPage(0)->GetVisible());
  EXPECT_EQ(L->GetVisiblePageCount(), 1);
}

TEST_F(PageListTest, NextAndPrevWrapAround) {
  // With three pages, stepping forward from 2 leads to 0 and back from 0 leads to 2. A single page
  // steps onto itself, and an empty list stays at -1 in both directions.
  struct {
    Integer Pages, From;
    bool Forward;
    Integer Expected;
  } Cases[] = {{3, 2, true, 0}, {3, 0, false, 2}, {3, 1, true, 2}, {1, 0, true, 0}, {1, 0, false, 0},
               {0, -1, true, -1}, {0, -1, false, -1}};
  for (const auto& C : Cases) {
    SetUp();
    auto* L = new TKxPageList(Form.get());
    L->SetParent(Form.get());
    for (Integer I = 0; I < C.Pages; ++I) L->AddPage("P" + std::to_string(I));
    L->SetActivePageIndex(C.From);
    if (C.Forward) L->NextPage();
    else L->PrevPage();
    EXPECT_EQ(L->GetActivePageIndex(), C.Expected) << C.Pages << " pages from " << C.From;
  }
}

TEST_F(PageListTest, DeletingAPageActivatesTheOneThatFollowedIt) {
  // The page after the deleted one becomes active even if the deleted page was not the active one:
  // with A active, deleting B moves to C. Deleting the last page wraps round to the first, as in
  // the row that expects A.
  struct {
    Integer Active, Deleted;
    const char* Expected;
  } Cases[] = {{1, 0, "B"}, {1, 1, "C"}, {2, 2, "A"}, {0, 1, "C"}};
  for (const auto& C : Cases) {
    SetUp();
    TKxPageList* L = MakeList({"A", "B", "C"});
    L->SetActivePageIndex(C.Active);
    L->DeletePage(C.Deleted);
    ASSERT_NE(L->GetActivePage(), nullptr);
    EXPECT_EQ(L->GetActivePage()->GetText(), C.Expected) << C.Active << "/" << C.Deleted;
    EXPECT_TRUE(L->GetActivePage()->GetVisible());
  }
}

// When the list refuses the switch while its active page goes away, the
// page that takes over must still be shown: a list with pages never shows
// none of them.
TEST_F(PageListTest, ARefusedSwitchDuringRemovalStillShowsTheFirstPage) {
  TKxPageList* L = MakeList({"A", "B", "C"});
  L->SetActivePageIndex(1);
  L->OnChanging = [](TObject*, Integer, bool& Allow) { Allow = false; };
  L->DeletePage(1);
  // Without the refusal C would take over, as the page after B. With it the list falls back to its
  // first page.
  ASSERT_EQ(L->GetActivePage(), L->GetPage(0));
  EXPECT_TRUE(L->GetPage(0)->GetVisible());
  EXPECT_EQ(L->GetVisiblePageCount(), 1);
}

TEST_F(PageListTest, ARefusedSwitchKeepsTheOldPageAndFiresNoChange) {
  TKxPageList* L = MakeList({"A", "B"});
  L->SetActivePageIndex(0);
  int Changes = 0;
  L->OnChange = [&](TObject*) { ++Changes; };
  // The handler gets the index that is asked for, so only the switch to page 1 is refused.
  L->OnChanging = [](TObject*, Integer I, bool& Allow) { Allow = I != 1; };
  L->SetActivePageIndex(1);
  EXPECT_EQ(L->GetActivePageIndex(), 0);
  EXPECT_TRUE(L->GetPage(0)->GetVisible());
  EXPECT_EQ(Changes, 0);
  // The handler would allow 7, but there is no such page and the active one stays.
  L->SetActivePageIndex(7);
  EXPECT_EQ(L->GetActivePageIndex(), 0);
}

TEST_F(PageListTest, HidePageShowsTheNextAndShowPagePutsItBack) {
  TKxPageList* L = MakeList({"A", "B", "C"});
  TKxCustomPage* B = L->GetPage(1);
  L->SetActivePage(B);
  // HidePage returns the page it took out, or null if the page is already hidden, as the second
  // call shows.
  EXPECT_EQ(L->HidePage(B), B);
  EXPECT_EQ(L->GetActivePage()->GetText(), "C");
  EXPECT_EQ(L->GetPageCount(), 2);
  EXPECT_EQ(B->GetParent(), nullptr);
  // A hidden page has no parent but remembers its place. Showing it with -1 uses that place and
  // restores A, B, C.
  EXPECT_EQ(B->GetPageIndex(), 1);
  EXPECT_EQ(L->HidePage(B), nullptr);
  EXPECT_EQ(L->ShowPage(B, -1), B);
  EXPECT_EQ(L->GetPage(1), B);
  EXPECT_TRUE(L->HiddenPages().empty());
  // ShowPage returns null for a page that is not hidden.
  EXPECT_EQ(L->ShowPage(B, 0), nullptr);
}

TEST_F(PageListTest, PageIndexOutsideTheListKeepsThePlaceAndMovePageChecks) {
  TKxPageList* L = MakeList({"A", "B", "C"});
  TKxCustomPage* A = L->GetPage(0);
  // An index past the end is ignored by the page's own setter, whereas MovePage raises EListError
  // for one.
  A->SetPageIndex(5);
  EXPECT_EQ(L->GetPage(0), A);
  // The order is now B, C, A, and the move from 2 to 0 below brings A back to the front.
  A->SetPageIndex(2);
  EXPECT_EQ(L->GetPage(2), A);
  EXPECT_THROW(L->MovePage(0, 3), EListError);
  L->MovePage(2, 0);
  EXPECT_EQ(L->GetPage(0), A);
}

TEST_F(PageListTest, PropagateEnableReachesNestedControls) {
  TKxPageList* L = MakeList({"A"});
  auto* Panel = new TPanel(Form.get());
  Panel->SetParent(L->GetPage(0));
  auto* Edit = new TEdit(Form.get());
  Edit->SetParent(Panel);
  // Propagation is off by default and is switched on before the list is disabled. The edit sits
  // inside a panel on the page, so the state has to pass through more than the direct children.
  L->SetPropagateEnable(true);
  L->SetEnabled(false);
  EXPECT_FALSE(Panel->GetEnabled());
  EXPECT_FALSE(Edit->GetEnabled());
  L->SetEnabled(true);
  EXPECT_TRUE(Edit->GetEnabled());
}

TEST_F(PageListTest, ShowAndHideEventsAndAThrowingHandlerDoesNotEscape) {
  TKxPageList* L = MakeList({"A", "B"});
  Form->Show();
  Pump();
  L->SetActivePageIndex(0);
  int Shown = 0;
  L->GetPage(1)->OnShow = [&](TObject*) {
    ++Shown;
    // The exception must end inside the list: the caller sees none and the switch to page 1 is
    // still completed.
    throw Exception("handler failed");
  };
  EXPECT_NO_THROW(L->SetActivePageIndex(1));
  EXPECT_EQ(Shown, 1);
  EXPECT_EQ(L->GetActivePageIndex(), 1);
}

TEST_F(PageListTest, IPageListDrivesTheList) {
  TKxPageList* L = MakeList({"A"});
  IPageList* I = nullptr;
  ASSERT_TRUE(Supports(L, IPageList::IID, reinterpret_cast<void**>(&I)));
  I->AddPage("B");
  EXPECT_EQ(I->GetPageCount(), 2);
  I->PageCaptionChanged(1, "Bee");
  EXPECT_EQ(I->GetPageCaption(1), "Bee");
  I->SetActivePageIndex(1);
  EXPECT_EQ(L->GetActivePageIndex(), 1);
  I->DeletePage(0);
  // There is no page 9, so this call does nothing and only the deletion of page 0 lowers the count
  // from 2 to 1.
  I->DeletePage(9);
  EXPECT_EQ(I->GetPageCount(), 1);
}

TEST_F(PageListTest, AFormFileRoundTripKeepsPagesOrderAndActivePage) {
  // Both the list and its pages are created by class name on reading, so both classes are
  // registered.
  RegisterClass(TKxPageList::StaticClass());
  RegisterClass(TKxStandardPage::StaticClass());
  TKxPageList* L = MakeList({"A", "B", "C"});
  L->SetName("List");
  // Differs from the default sdcCenter, so the last check cannot pass by accident if the property
  // is not written.
  L->SetShowDesignCaption(sdcTopLeft);
  L->SetActivePageIndex(2);
  TMemoryStream S;
  S.WriteComponent(Form.get());
  S.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  S.ReadComponent(Copy.get());
  auto* L2 = dynamic_cast<TKxPageList*>(Copy->FindComponent("List"));
  ASSERT_NE(L2, nullptr);
  ASSERT_EQ(L2->GetPageCount(), 3);
  EXPECT_EQ(L2->GetPageCaption(0), "A");
  EXPECT_EQ(L2->GetPageCaption(2), "C");
  EXPECT_EQ(L2->GetActivePageIndex(), 2);
  EXPECT_EQ(L2->GetShowDesignCaption(), sdcTopLeft);
}

}  // namespace
