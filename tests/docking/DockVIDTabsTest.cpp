// The drawn tab strip of the gradient-caption style: fair tab widths, hit
// tests, painting, and tabs pressed, moved and dragged off with the mouse.
#include <gtest/gtest.h>

#include "DockHostFixture.h"
#include "KxDockVIDStyle.h"

using namespace dockserver;

namespace {

// A page control on a form, with sheets whose natural widths the tests set.
class DockVIDStrip : public ::testing::Test {
 protected:
  // Pages has Form as both owner and parent, so deleting Form in TearDown frees the page control
  // and its sheets as well. AfterConstruction is called by hand because a plain new runs only the
  // constructor.
  void SetUp() override {
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(100, 100, 500, 300);
    Pages = new TKxDockVIDTabPageControl(Form);
    Pages->AfterConstruction();
    Pages->SetParent(Form);
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override { delete Form; }
  // Sheets with the given natural widths, on a strip Width wide.
  void Strip(Integer Width, std::initializer_list<Integer> Widths) {
    while (Pages->GetCount() > 0) delete Pages->Pages(0);
    Pages->SetBounds(0, 0, Width, 200);
    // Each sheet enters the panel's sorted list with W as its natural width, in place of a width
    // measured from its text.
    for (Integer W : Widths) {
      auto* S = new TKxDockVIDTabSheet(Pages);
      S->SetPageControl(Pages);
      S->SetText("T" + IntToStr(Pages->GetCount()));
      Pages->Panel->SortSheet(S, W);
    }
    // The shares depend on the natural widths of all sheets together, so they are worked out once,
    // after the last sheet is in the list.
    Pages->Panel->SetShowTabWidth();
  }
  // Reads the widths in page order, not in the order of the panel's list, which is sorted by
  // width.
  std::vector<Integer> Shown() {
    std::vector<Integer> L;
    for (Integer I = 0; I < Pages->GetCount(); ++I) L.push_back(Pages->GetPage(I)->ShowTabWidth);
    return L;
  }
  TForm* Form = nullptr;
  TKxDockVIDTabPageControl* Pages = nullptr;
};

// The expected widths follow from the strip width less 13, less 3 for each gap between tabs,
// handed out from the narrowest tab up. For 210 and {40, 60, 200} that leaves 210 - 13 - 6 = 191:
// 40 is under a third of it and stays, 60 is under half of the remaining 151 and stays, and the
// last tab gets 91. For 130 the 111 left make three times 37.
TEST_F(DockVIDStrip, TabsKeepTheirWidthUntilTheRestShareWhatIsLeft) {
  struct Case {
    const char* What;
    Integer Width;
    std::initializer_list<Integer> Natural;
    std::vector<Integer> Shown;
  } Cases[] = {
      {"everything fits", 400, {40, 60, 80}, {40, 60, 80}},
      {"the widest shares what is left", 210, {40, 60, 200}, {40, 60, 91}},
      {"order of the pages, widths by size", 210, {200, 40, 60}, {91, 40, 60}},
      {"all too wide get equal shares", 130, {100, 90, 120}, {37, 37, 37}},
      {"one tab", 100, {300}, {87}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    Strip(C.Width, C.Natural);
    EXPECT_EQ(Shown(), C.Shown);
  }
}

// The natural widths 30, 10, 30, 20 sort to pages 1, 3, 0, 2: the two tabs of 30 keep page order,
// 0 before 2. The total is the sum of the widths, 90, plus a 3 pixel gap between neighbours, three
// gaps for four tabs.
TEST_F(DockVIDStrip, SortedListKeepsArrivalOrderForEqualWidths) {
  Strip(400, {30, 10, 30, 20});
  std::vector<Integer> Order;
  for (Integer I = 0; I < Pages->Panel->SortCount(); ++I) Order.push_back(Pages->Panel->GetSorts(I)->GetPageIndex());
  EXPECT_EQ(Order, (std::vector<Integer>{1, 3, 0, 2}));
  EXPECT_EQ(Pages->Panel->GetTotalTabWidth(), 90 + 3 * 3);
  delete Pages->Pages(1);
  EXPECT_EQ(Pages->Panel->SortCount(), 3) << "a freed sheet leaves the list";
}

// Tabs start at x = 5 and each owns the 3 pixel gap after it, its far boundary included. Tab 0 is
// 40 wide, so it reaches 5 + 43 and tab 1 begins at 5 + 44; tab 2 ends at 5 + 43 + 63 + 83 = 5 +
// 189. Vertically the bottom offset is cut off the side facing the pages: a top strip answers down
// to H - B, a bottom strip from B on.
TEST_F(DockVIDStrip, PointsFindTheTabThatOwnsThem) {
  Strip(400, {40, 60, 80});
  TKxDockTabPanel* P = Pages->Panel;
  // H and B are read once, before the loop switches the position, so the rows count on both being
  // the same for a top and a bottom strip.
  const Integer H = P->Height(), B = P->GetTabBottomOffset();
  struct Case {
    TTabPosition Pos;
    Integer X, Y, Index;
  } Cases[] = {
      {tpTop, 4, 5, -1},        {tpTop, 5, 5, 0},           {tpTop, 5 + 43, 5, 0},
      {tpTop, 5 + 44, 5, 1},    {tpTop, 5 + 43 + 63, 5, 1}, {tpTop, 5 + 107, 5, 2},
      {tpTop, 5 + 189, 5, 2},   {tpTop, 5 + 190, 5, -1},    {tpTop, 10, H - B, 0},
      {tpTop, 10, H - B + 1, -1}, {tpBottom, 10, B - 1, -1}, {tpBottom, 10, B, 0},
      {tpBottom, 10, H, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << (C.Pos == tpTop ? "top " : "bottom ") << C.X << "," << C.Y);
    Pages->SetTabPosition(C.Pos);
    EXPECT_EQ(P->GetPageIndexFromMousePos(C.X, C.Y), C.Index);
  }
}

// The strip is first moved to the bottom so that a refused call that had already changed something
// would show up, either in the stored position or in where the panel stands.
TEST_F(DockVIDStrip, LeftAndRightTabsAreRefusedAndTheStripStays) {
  Pages->SetTabPosition(tpBottom);
  for (TTabPosition T : {tpLeft, tpRight}) EXPECT_THROW(Pages->SetTabPosition(T), EKxDockError);
  EXPECT_EQ(Pages->GetTabPosition(), tpBottom);
  EXPECT_EQ(Pages->Panel->Top(), Pages->Height() - Pages->Panel->Height());
}

TEST_F(DockVIDStrip, PaintedTabsShowTheActiveOneAndSeparators) {
  Pages->SetTabPosition(tpTop);
  Pages->SetActiveSheetColor(clYellow);
  Pages->SetInactiveSheetColor(clGreen);
  TFont F;
  F.SetColor(clRed);
  Pages->SetInactiveFont(&F);
  Strip(400, {40, 60, 80});
  // With tab 1 active, one painting covers both kinds of neighbour: tab 0 is inactive just before
  // the active tab, tab 2 is inactive with nothing after it.
  Pages->SetActivePageIndex(1);
  TKxDockTabPanel* P = Pages->Panel;
  TBitmap B(P->Width(), P->Height());
  P->PaintTo(B.Canvas(), 0, 0);
  const Integer PH = P->Height(), Top = P->GetTabTopOffset();
  // With the left offset 5, the widths 40, 60, 80 and gaps of 3, tab 1 begins at 48 and tab 2 at
  // 111. The samples below count from there: X1 + 60 = 108 is the active tab's right outline and
  // X2 + 80 = 191 the separator after tab 2.
  const Integer X1 = 5 + 43, X2 = X1 + 63;  // where tabs 1 and 2 begin
  auto Px = [&](Integer X, Integer Y) { return B.Canvas()->GetPixel(X, Y); };
  EXPECT_EQ(Px(X1 + 30, PH - 2), clYellow) << "the joining strip";
  EXPECT_EQ(Px(X1 + 2, Top + 1), clYellow) << "inside the active tab";
  EXPECT_EQ(Px(X2 + 30, Top + 1), clGreen) << "an inactive tab";
  EXPECT_EQ(Px(X1, Top + 5), clWhite) << "the active tab's left outline";
  EXPECT_EQ(Px(X1 + 60, Top + 5), clBlack) << "its right outline";
  EXPECT_EQ(Px(X2 + 80, PH / 2), clRed) << "a separator after an inactive tab";
  // X1 - 3 = 45 is 5 + 40, the end of tab 0, where its separator would stand. Tab 0 is inactive,
  // yet it gets none because its right neighbour is the active tab.
  EXPECT_NE(Px(X1 - 3, PH / 2), clRed) << "none left of the active tab";
}

TEST_F(DockVIDStrip, StripValuesComeBackFromAFormFile) {
  // The form reader creates components by class name, so the class has to be registered before
  // ReadBack; the name set on Pages is what FindComponent looks for in the copy.
  RegisterClasses({TKxDockVIDTabPageControl::StaticClass()});
  Form->SetName("F");
  Pages->SetName("Pages");
  Pages->SetTabTopOffset(2);
  Pages->SetTabLeftOffset(9);
  Pages->SetActiveSheetColor(clYellow);
  Pages->SetHotTrackColor(clRed);
  for (bool Text : {false, true}) {
    SCOPED_TRACE(Text ? "text" : "binary");
    std::unique_ptr<TForm> Copy = ReadBack(Form, Text);
    auto* P = dynamic_cast<TKxDockVIDTabPageControl*>(Copy->FindComponent("Pages"));
    ASSERT_NE(P, nullptr);
    ASSERT_NE(P->Panel, nullptr);
    EXPECT_EQ(P->GetTabTopOffset(), 2) << "a value other than the starting one is kept";
    EXPECT_EQ(P->GetTabLeftOffset(), 9);
    EXPECT_EQ(P->GetActiveSheetColor(), clYellow);
    EXPECT_EQ(P->GetHotTrackColor(), clRed);
  }
}

// Tabs of a real tab host, pressed and dragged.
class DockVIDTabMouse : public DockHosts {
 protected:
  // The base SetUp comes first because it provides Main and Server. B dropped on A's caption makes
  // the tab host, and C dropped on that host's caption adds the third page. A failed ASSERT in
  // SetUp makes gtest skip the test body, so the tests can use Host and Pages unchecked.
  void SetUp() override {
    DockHosts::SetUp();
    VID = new TKxDockVIDStyle(Main);
    VID->AfterConstruction();
    VID->VIDTabOption()->SetTabPosition(tpTop);
    Server->SetDockStyle(VID);
    A = Big("A", 100, 100);
    B = Big("B", 700, 100);
    C = Big("C", 700, 420);
    for (TForm* F : {A, B, C}) ClientOf(F)->SetDockStyle(VID);
    B->SetFocus();
    Pump();
    Drag(CaptionOf(B), CaptionOf(A));
    Host = TabHostOf(A);
    ASSERT_NE(Host, nullptr);
    C->SetFocus();
    Pump();
    Drag(CaptionOf(C), CaptionOf(Host));
    Pages = dynamic_cast<TKxDockVIDTabPageControl*>(Host->PageControl);
    ASSERT_NE(Pages, nullptr);
    ASSERT_EQ(Pages->GetCount(), 3);
    Host->SetBounds(100, 100, 400, 300);
    Pump();
  }
  // The screen point of the middle of tab I (in page order).
  TPoint TabAt(Integer I) {
    // Sums the shown widths and gaps of the tabs before I, then adds half of tab I. With widths
    // 40, 60, 80, offset 5 and gaps of 3, tab 1 gives 5 + 43 + 30 = 78. It reads the current
    // layout on each call, so a point taken before a page moves or leaves may belong to another
    // tab afterwards.
    Integer X = Pages->Panel->GetTabLeftOffset();
    for (Integer K = 0; K < I; ++K) X += Pages->GetPage(K)->ShowTabWidth + Pages->Panel->GetTabSplitterWidth();
    return Pages->Panel->ClientToScreen(TPoint(X + Pages->GetPage(I)->ShowTabWidth / 2, Pages->Panel->Height() / 2));
  }
  TKxDockVIDStyle* VID = nullptr;
  TForm *A = nullptr, *B = nullptr, *C = nullptr;
  TKxDockTabHostForm* Host = nullptr;
  TKxDockVIDTabPageControl* Pages = nullptr;
};

// A change to the style's tab option must reach a page control that already exists, with no new
// docking in between. After the refused value, a valid one still has to get through.
TEST_F(DockVIDTabMouse, TheStripFollowsTheTabOptionButNotToTheSides) {
  VID->VIDTabOption()->SetTabPosition(tpBottom);
  EXPECT_EQ(Pages->GetTabPosition(), tpBottom);
  EXPECT_EQ(Pages->Panel->Top(), Pages->Height() - Pages->Panel->Height());
  // The strip has no side tabs: the page control refuses them with its
  // error and keeps its position.
  try {
    VID->VIDTabOption()->SetTabPosition(tpLeft);
    ADD_FAILURE() << "a left position is refused";
  } catch (EKxDockError& E) {
    EXPECT_EQ(E.Message(), RsEDockCannotSetTabPosition);
  }
  EXPECT_EQ(Pages->GetTabPosition(), tpBottom);
  VID->VIDTabOption()->SetTabPosition(tpTop);
  EXPECT_EQ(Pages->GetTabPosition(), tpTop);
  VID->VIDTabOption()->SetHotTrackColor(clRed);
  EXPECT_EQ(Pages->GetHotTrackColor(), clRed);
}

// SelectSheet holds the pressed sheet only between press and release; a leftover value would let
// later mouse moves count as a drag.
TEST_F(DockVIDTabMouse, APressSwitchesPagesAndTheHostTakesTheCaption) {
  SimulateClick(TabAt(0));
  Pump();
  EXPECT_EQ(Pages->GetActivePageIndex(), 0);
  EXPECT_EQ(Host->GetText(), Pages->Pages(0)->GetText());
  EXPECT_EQ(Pages->Panel->SelectSheet, nullptr) << "the release ends the press";
}

// The index must follow from tab to tab and fall back to -1 when the mouse goes to the middle of
// the page area, which lies outside the strip.
TEST_F(DockVIDTabMouse, HotTrackingFollowsTheMouseAndEndsWhenItLeaves) {
  Pages->SetHotTrack(true);
  SimulateMouseMove(TabAt(1));
  Pump();
  EXPECT_EQ(Pages->Panel->SelectHotIndex, 1);
  SimulateMouseMove(TabAt(2));
  Pump();
  EXPECT_EQ(Pages->Panel->SelectHotIndex, 2);
  SimulateMouseMove(Pages->ClientToScreen(TPoint(Pages->Width() / 2, Pages->Height() / 2)));
  Pump();
  EXPECT_EQ(Pages->Panel->SelectHotIndex, -1);
}

// The form is followed by pointer, because its index is what changes: page 0 dropped on tab 2 ends
// up at index 2. The count shows that a move within the strip reorders the pages without undocking
// one.
TEST_F(DockVIDTabMouse, DraggingATabAlongTheStripMovesIt) {
  TControl* First = Pages->GetDockForm(0);
  SimulateMouseDown(TabAt(0));
  Pump();
  SimulateMouseMove(TabAt(2));
  Pump();
  SimulateMouseUp(TabAt(2));
  Pump();
  EXPECT_EQ(Pages->GetDockForm(2), First);
  EXPECT_EQ(Pages->GetCount(), 3);
}

TEST_F(DockVIDTabMouse, DraggingATabOffTheStripUndocksItsForm) {
  TControl* First = Pages->GetDockForm(0);
  const TPoint From = TabAt(0);
  SimulateMouseDown(From);
  Pump();
  // One pixel below the tabs starts the drag.
  const Integer Y = Pages->Panel->Height() - Pages->Panel->GetTabBottomOffset() + 1;
  // H - B + 1 is the first row where the hit test for a top strip answers -1. X stays that of the
  // pressed tab, so leaving the strip downwards is the only thing that can start the drag.
  const TPoint Below(From.X, Pages->Panel->ClientToScreen(TPoint(0, Y)).Y);
  SimulateMouseMove(Below);
  Pump();
  EXPECT_EQ(KxGlobalDockManager->DragControl(), First);
  SimulateMouseMove(TPoint(900, 850));
  SimulateMouseMove(TPoint(920, 870));
  Pump();
  SimulateMouseUp(TPoint(920, 870));
  Pump();
  EXPECT_EQ(First->HostDockSite(), nullptr) << "dropped on no site, the form floats";
  EXPECT_EQ(Pages->GetCount(), 2);
  EXPECT_EQ(Pages->Panel->SelectSheet, nullptr);
}

// The first double click must leave the form docked, which also keeps tab 1 in place as the target
// of the second one. Only CanFloat differs between the two.
TEST_F(DockVIDTabMouse, ADoubleClickFloatsOnlyAFormThatMayFloat) {
  TForm* F = Pages->GetDockForm(1);
  ClientOf(F)->SetCanFloat(false);
  SimulateDblClick(TabAt(1));
  Pump();
  EXPECT_EQ(F->HostDockSite(), Pages);
  ClientOf(F)->SetCanFloat(true);
  SimulateDblClick(TabAt(1));
  Pump();
  EXPECT_EQ(F->HostDockSite(), nullptr);
}

}  // namespace
