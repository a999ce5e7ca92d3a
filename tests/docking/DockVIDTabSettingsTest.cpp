// The common tab-control settings of the drawn-strip page controls of the
// gradient-caption and VS.NET styles: published with their defaults, read
// from and written to form files, and acting on the strip.
#include <gtest/gtest.h>

#include "DockHostFixture.h"
#include "KxDockVIDStyle.h"
#include "KxDockVIDVCStyle.h"
#include "KxDockVSNetStyle.h"
#include "TypInfo.h"

using namespace dockserver;

namespace {

// A page control of class T on a form, with three sheets.
class DockStripSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The form files in these tests name their classes as text, and the reader can create
    // registered classes only.
    RegisterClasses({TKxDockVIDTabPageControl::StaticClass(), TKxDockVSNETTabPageControl::StaticClass(),
                     TKxDockVIDTabSheet::StaticClass(), TKxDockVSNETTabSheet::StaticClass()});
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetName("F");
    Form->SetBounds(100, 100, 500, 300);
    Pages = new TKxDockVIDTabPageControl(Form);
    // AfterConstruction is called by hand, since plain new runs the constructor alone.
    Pages->AfterConstruction();
    Pages->SetName("Pages");
    Pages->SetParent(Form);
    Pages->SetBounds(0, 0, 400, 200);
    for (const char* Caption : {"One", "Two", "Three"}) {
      auto* S = new TKxDockVIDTabSheet(Form);
      S->SetName(String("Sheet") + Caption);
      // The sheet joins the page control before it gets its caption and its tab is made visible,
      // so the strip has a tab to update.
      S->SetPageControl(Pages);
      S->SetText(Caption);
      S->SetTabVisible(true);
    }
    Pages->SetActivePageIndex(0);
    Form->Show();
    Pump();
  }
  // The page control and the sheets are owned by the form and go away with it.
  void TearDown() override { delete Form; }
  // The strip painted into a bitmap.
  std::unique_ptr<TBitmap> Painted() {
    // Painting into a bitmap of the panel's size makes bitmap pixels equal to the panel's client
    // coordinates, so the positions from TabLeft can be used on it directly, whatever covers the
    // window on screen.
    TKxDockTabPanel* P = Pages->Panel;
    auto B = std::make_unique<TBitmap>(P->Width(), P->Height());
    P->PaintTo(B->Canvas(), 0, 0);
    return B;
  }
  // Left edge of the visible tab TabNo on the strip.
  Integer TabLeft(Integer TabNo) {
    // Each tab before TabNo adds its own width and one splitter: tab 2 starts at the left offset
    // plus the widths of tabs 0 and 1 plus two splitters. The widths are read anew on each call,
    // so a change of caption or tab width is followed.
    Integer X = Pages->GetTabLeftOffset();
    for (Integer I = 0; I < TabNo; ++I) X += Pages->GetPage(I)->ShowTabWidth + Pages->Panel->GetTabSplitterWidth();
    return X;
  }
  TForm* Form = nullptr;
  TKxDockVIDTabPageControl* Pages = nullptr;
};

TEST_F(DockStripSettings, EveryCommonTabSettingIsPublishedWithTheValueANewControlHas) {
  const char* Names[] = {"ActivePage", "Align", "Anchors", "BiDiMode", "Constraints", "DockSite", "DragCursor",
                         "DragKind", "DragMode", "Enabled", "Font", "HotTrack", "Images", "MultiLine", "OwnerDraw",
                         "ParentBiDiMode", "ParentFont", "ParentShowHint", "PopupMenu", "RaggedRight",
                         "ScrollOpposite", "ShowHint", "Style", "TabHeight", "TabIndex", "TabOrder", "TabPosition",
                         "TabStop", "TabWidth", "Visible", "OnChange", "OnChanging", "OnDrawTab", "OnGetImageIndex",
                         "OnDockDrop", "OnDockOver", "OnGetSiteInfo", "OnUnDock", "OnStartDock", "OnEndDock",
                         "OnContextPopup", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnStartDrag", "OnEnter",
                         "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize"};
  // These controls have neither owner nor parent, so the unique_ptrs free them, and their values
  // are those of a control nothing has touched yet.
  std::unique_ptr<TKxDockVIDTabPageControl> VID(new TKxDockVIDTabPageControl(nullptr));
  VID->AfterConstruction();
  std::unique_ptr<TKxDockVSNETTabPageControl> VS(new TKxDockVSNETTabPageControl(nullptr));
  VS->AfterConstruction();
  std::unique_ptr<TKxDockVIDVCTabPageControl> VC(new TKxDockVIDVCTabPageControl(nullptr));
  VC->AfterConstruction();
  // The cast gives both list entries one pointer type; it works because the VS.NET control derives
  // from the other one.
  for (TKxDockVIDTabPageControl* P : {VID.get(), static_cast<TKxDockVIDTabPageControl*>(VS.get())}) {
    SCOPED_TRACE(P->ClassName());
    for (const char* N : Names) EXPECT_NE(GetPropInfo(P, N), nullptr) << N;
  }
  // What a new control has is what it declares, so a form file leaves it out.
  const struct {
    TKxDockVIDTabPageControl* P;
    const char* Name;
    Int64 Want;
  } Defaults[] = {
      {VID.get(), "MultiLine", 1},      {VID.get(), "TabWidth", 1},      {VID.get(), "TabPosition", tpTop},
      {VID.get(), "Style", tsTabs},     {VID.get(), "TabIndex", -1},     {VID.get(), "TabHeight", 22},
      {VID.get(), "OwnerDraw", 0},      {VID.get(), "RaggedRight", 0},   {VID.get(), "ScrollOpposite", 0},
      {VID.get(), "HotTrack", 0},       {VID.get(), "DockSite", 1},      {VS.get(), "TabHeight", 25},
      {VS.get(), "MultiLine", 1},       {VS.get(), "TabWidth", 1},       {VC.get(), "TabPosition", tpBottom},
  };
  for (const auto& D : Defaults) {
    SCOPED_TRACE(String(D.P->ClassName()) + "." + D.Name);
    PPropInfo Info = GetPropInfo(D.P, D.Name);
    ASSERT_NE(Info, nullptr);
    // Both checks are needed. The writer skips a property whose value equals the declared default,
    // so if a new control held something else, a skipped value would come back wrong. The declared
    // value may differ by class: the tab height is 22 in one and 25 in the other.
    EXPECT_EQ(Info->Default, D.Want);
    EXPECT_EQ(GetOrdProp(D.P, Info), D.Want);
  }
}

// The values in the text differ from the defaults of a new control, so a setting that was dropped
// on reading or writing would show up as its default.
TEST_F(DockStripSettings, AFormFileWithEachSettingLoadsAndWritesItBack) {
  for (const char* Class : {"TKxDockVIDTabPageControl", "TKxDockVSNETTabPageControl"}) {
    SCOPED_TRACE(Class);
    const String Text = String("object F: TForm\n"
                               "  Width = 500\n"
                               "  Height = 300\n"
                               "  object Pages: ") +
                        Class +
                        "\n"
                        "    Width = 400\n"
                        "    Height = 200\n"
                        "    HotTrack = True\n"
                        "    MultiLine = False\n"
                        "    OwnerDraw = True\n"
                        "    RaggedRight = True\n"
                        "    Style = tsFlatButtons\n"
                        "    TabHeight = 31\n"
                        "    TabIndex = 1\n"
                        "    TabPosition = tpBottom\n"
                        "    TabWidth = 70\n"
                        "    DockSite = False\n"
                        "    object SheetA: TKxDockVIDTabSheet\n"
                        "      Caption = 'A'\n"
                        "    end\n"
                        "    object SheetB: TKxDockVIDTabSheet\n"
                        "      Caption = 'B'\n"
                        "    end\n"
                        "  end\n"
                        "end\n";
    // First is declared outside the macro because the copies below are made from it.
    std::unique_ptr<TForm> First;
    ASSERT_NO_THROW(First = formtext::ReadForm(Text));
    // The form is written and read once as binary and once as text, since the two formats encode
    // sets, enumerations and numbers in different ways.
    for (bool ThroughText : {false, true}) {
      SCOPED_TRACE(ThroughText ? "text" : "binary");
      std::unique_ptr<TForm> Copy = ReadBack(First.get(), ThroughText);
      auto* P = dynamic_cast<TKxDockVIDTabPageControl*>(Copy->FindComponent("Pages"));
      ASSERT_NE(P, nullptr);
      EXPECT_TRUE(P->GetHotTrack());
      EXPECT_FALSE(P->GetMultiLine());
      EXPECT_TRUE(P->GetOwnerDraw());
      EXPECT_TRUE(P->GetRaggedRight());
      EXPECT_EQ(P->GetStyle(), tsFlatButtons);
      EXPECT_EQ(P->GetStripTabHeight(), 31);
      // The height must reach the strip panel itself and not just be stored as a property.
      EXPECT_EQ(P->Panel->Height(), 31);
      EXPECT_EQ(P->GetTabPosition(), tpBottom);
      EXPECT_EQ(P->GetTabWidth(), 70);
      EXPECT_FALSE(P->GetDockSite());
      // In the file TabIndex stands before the sheets, so no tab exists yet when it is read. The
      // control has to keep the index and apply it once the sheets are loaded.
      EXPECT_EQ(P->GetTabIndex(), 1);
      ASSERT_NE(P->ActivePage(), nullptr);
      EXPECT_EQ(P->ActivePage()->GetText(), "B") << "the tab index brings its page forward";
    }
    // Scroll-opposite tabs are several lines: that pair comes back too.
    String Opposite = Text;
    // The 17 characters are the length of "MultiLine = False", so the line is swapped whole and
    // its indentation and line end stay. MultiLine is then no longer in the text.
    Opposite.replace(Opposite.find("MultiLine = False"), 17, "ScrollOpposite = True");
    std::unique_ptr<TForm> Second;
    ASSERT_NO_THROW(Second = formtext::ReadForm(Opposite));
    auto Copy = ReadBack(Second.get(), true);
    auto* P = dynamic_cast<TKxDockVIDTabPageControl*>(Copy->FindComponent("Pages"));
    ASSERT_NE(P, nullptr);
    EXPECT_TRUE(P->GetScrollOpposite());
    EXPECT_TRUE(P->GetMultiLine());
  }
}

TEST_F(DockStripSettings, TabHeightAndWidthShapeTheStripAtOnce) {
  // The position is taken before the height changes, as the check below compares with it.
  const Integer PageTop = Pages->Pages(0)->Top();
  Pages->SetTabHeight(40);
  EXPECT_EQ(Pages->Panel->Height(), 40);
  // 22 is the height a new control has, so the pages must move down by 40 - 22 = 18 pixels.
  EXPECT_EQ(Pages->Pages(0)->Top(), PageTop + 40 - 22) << "the pages start below the thicker strip";
  Pages->SetStripTabWidth(90);
  for (Integer I = 0; I < 3; ++I) EXPECT_EQ(Pages->GetPage(I)->ShowTabWidth, 90);
  // A width of 1 stands for automatic widths here and is also the default, which is why no tab
  // ends up one pixel wide.
  Pages->SetStripTabWidth(1);
  EXPECT_LT(Pages->GetPage(0)->ShowTabWidth, 90) << "1 lets the tabs follow their captions again";
  EXPECT_THROW(Pages->SetStripTabWidth(-1), EInvalidOperation);
  EXPECT_THROW(Pages->SetTabHeight(-1), EInvalidOperation);
  // A refused value must leave the earlier one in force, so the height is still the 40 set above.
  EXPECT_EQ(Pages->GetStripTabHeight(), 40);
}

TEST_F(DockStripSettings, TabIndexBringsItsPageForwardAndRefusesTabsThatAreNotThere) {
  // With the middle page hidden the two ways of counting part: TabIndex counts visible tabs, so 1
  // is the third page, while the active page index counts the hidden page too and gives 2.
  Pages->Pages(1)->SetTabVisible(false);
  SetOrdProp(Pages, "TabIndex", 1);  // the second visible tab: the third page
  EXPECT_EQ(Pages->GetActivePageIndex(), 2);
  EXPECT_EQ(Pages->GetTabIndex(), 1);
  // Two tabs are visible, so their indexes are 0 and 1, and 2 is out of range although there are
  // three pages.
  EXPECT_THROW(SetOrdProp(Pages, "TabIndex", 2), EListError);
  EXPECT_EQ(Pages->GetActivePageIndex(), 2) << "a refused index keeps the page";
  // -1 means no tab and is accepted, unlike an index past the end; it leaves no page active.
  SetOrdProp(Pages, "TabIndex", -1);
  EXPECT_EQ(Pages->ActivePage(), nullptr);
}

TEST_F(DockStripSettings, AClickOnATabAsksOnChangingAndReportsOnChange) {
  bool Allow = false;
  int Changes = 0, Asks = 0;
  Pages->OnChanging = [&](TObject*, bool& AllowChange) {
    ++Asks;
    // The answer comes from Allow, which is captured by reference, so the test can switch from
    // refusing to allowing without setting a new handler.
    AllowChange = Allow;
  };
  Pages->OnChange = [&](TObject*) { ++Changes; };
  // The point is a few pixels into the third tab and halfway down the strip, mapped to the screen
  // because the simulated click takes screen coordinates.
  const TPoint Third = Pages->Panel->ClientToScreen(TPoint(TabLeft(2) + 4, Pages->Panel->Height() / 2));
  SimulateClick(Third);
  Pump();
  EXPECT_EQ(Asks, 1);
  EXPECT_EQ(Pages->GetActivePageIndex(), 0) << "a refused change keeps the page";
  // OnChange reports a change that has happened, so a refused click must not raise it.
  EXPECT_EQ(Changes, 0);
  Allow = true;
  SimulateClick(Third);
  Pump();
  EXPECT_EQ(Pages->GetActivePageIndex(), 2);
  EXPECT_EQ(Changes, 1);
}

TEST_F(DockStripSettings, OwnerDrawnTabsAreDrawnByTheHandlerOnTheStrip) {
  std::vector<std::pair<Integer, bool>> Calls;
  Pages->OnDrawTab = [&](TKxDockCustomTabControl* Control, Integer TabIndex, const TRect& R, bool Active) {
    Calls.push_back({TabIndex, Active});
    Control->Canvas()->Brush()->SetColor(clLime);
    Control->Canvas()->FillRect(R);
  };
  // The handler is already set here but OwnerDraw is still off, so a call would show that the
  // handler alone switches the drawing over.
  Painted();
  EXPECT_TRUE(Calls.empty()) << "without OwnerDraw the strip draws its own tabs";
  Pages->SetOwnerDraw(true);
  Pages->SetActivePageIndex(1);
  // No messages are handled between turning OwnerDraw on and this painting; a repaint of the
  // window would call the handler as well and add entries to Calls.
  auto B = Painted();
  // The handler is called once for each tab, from left to right, with Active true for the page
  // made active above.
  const std::vector<std::pair<Integer, bool>> Want{{0, false}, {1, true}, {2, false}};
  EXPECT_EQ(Calls, Want);
  const Integer Y = Pages->GetTabTopOffset() + 4;
  // Sampling inside each tab also checks that the rectangle passed to the handler lies where the
  // strip places the tab.
  for (Integer T = 0; T < 3; ++T) EXPECT_EQ(B->Canvas()->GetPixel(TabLeft(T) + 3, Y), clLime) << T;
  EXPECT_NE(B->Canvas()->GetPixel(1, Y), clLime) << "outside the tabs the strip draws";
}

TEST_F(DockStripSettings, ButtonStylesDrawRaisedTabsAndTakeEitherEdge) {
  Pages->SetActiveSheetColor(clYellow);
  Pages->SetInactiveSheetColor(clGreen);
  Pages->SetActivePageIndex(1);
  Pages->SetStyle(tsButtons);
  // The plain page control refuses the bottom position with a button style, as the last test on
  // its rules shows; this one must accept it.
  Pages->SetTabPosition(tpBottom);  // the drawn strip has buttons at the bottom too
  EXPECT_EQ(Pages->GetTabPosition(), tpBottom);
  Pages->SetTabPosition(tpTop);
  auto B = Painted();
  // Bottom is the last row of the tabs, hence the - 1; R0 below is the last column of the first
  // tab in the same way.
  const Integer Top = Pages->GetTabTopOffset(), Bottom = Pages->Panel->Height() - Pages->GetTabBottomOffset() - 1;
  const Integer L0 = TabLeft(0), R0 = L0 + Pages->GetPage(0)->ShowTabWidth - 1, L1 = TabLeft(1);
  // B is captured by reference, so after B is painted again for the flat style this lambda reads
  // the new bitmap.
  auto Px = [&](Integer X, Integer Y) { return B->Canvas()->GetPixel(X, Y); };
  EXPECT_EQ(Px(L0, Top + 3), clWhite) << "a raised button: light left edge";
  EXPECT_EQ(Px(R0, Top + 3), clBlack) << "dark right edge";
  EXPECT_EQ(Px(L0 + 5, Bottom), clBlack) << "dark bottom edge";
  // A pressed button swaps the edges: its left edge is dark where a raised button has a light one.
  EXPECT_EQ(Px(L1, Top + 3), clBlack) << "the active button is pressed";
  EXPECT_EQ(Px(L1 + 5, Top + 5), clYellow);
  Pages->SetStyle(tsFlatButtons);
  B = Painted();
  // With no frame on an inactive flat tab, its leftmost column shows the plain colour of inactive
  // sheets.
  EXPECT_EQ(Px(L0, Top + 3), clGreen) << "flat buttons frame only the active tab";
  EXPECT_EQ(Px(L1, Top + 3), clBlack);
}

TEST_F(DockStripSettings, SideTabsAreRefusedByCodeAndByAFormFile) {
  for (TTabPosition T : {tpLeft, tpRight}) {
    try {
      // The position is set by name through the type information, the way a form reader sets it,
      // so the refusal must come from the property's setter.
      SetEnumProp(Pages, "TabPosition", T == tpLeft ? "tpLeft" : "tpRight");
      ADD_FAILURE() << "a side position is refused";
    } catch (EKxDockError& E) {
      // The text is compared as well as the type, so another docking error would not pass for this
      // one.
      EXPECT_EQ(E.Message(), RsEDockCannotSetTabPosition);
    }
  }
  EXPECT_EQ(Pages->GetTabPosition(), tpTop);
  // A form file holding a side position fails to load with that error.
  const String Text =
      "object F: TForm\n"
      "  object Pages: TKxDockVIDTabPageControl\n"
      "    TabPosition = tpRight\n"
      "  end\n"
      "end\n";
  try {
    formtext::ReadForm(Text);
    ADD_FAILURE() << "the file is refused";
  } catch (Exception& E) {
    // The message is searched for the text and not compared whole, so the reader may add the place
    // of the error around it.
    EXPECT_NE(E.Message().find(RsEDockCannotSetTabPosition), String::npos) << E.Message();
  }
}

// The rules the tab settings keep among themselves, on the plain page
// control of the other styles, whose tabs may stand on either side.
TEST(DockTabControlSettings, MultiLineScrollOppositeAndTabWidthKeepTheirRules) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* P = new TKxDockPageControl(F.get());
  P->SetParent(F.get());
  P->SetBounds(0, 0, 300, 200);
  auto* S = new TKxDockTabSheet(F.get());
  S->SetPageControl(P);
  S->SetText("Sheet");
  P->SetActivePageIndex(0);
  // A side position turns MultiLine on by itself and then keeps it from being turned off: the
  // attempt raises an error and changes nothing.
  P->SetTabPosition(tpLeft);
  EXPECT_TRUE(P->GetMultiLine()) << "a column of tabs is several lines";
  EXPECT_THROW(P->SetMultiLine(false), EListError);
  EXPECT_TRUE(P->GetMultiLine());
  // The tabs have to go back to the top first, since at the side MultiLine can't be turned off.
  P->SetTabPosition(tpTop);
  P->SetScrollOpposite(true);
  EXPECT_TRUE(P->GetMultiLine()) << "scroll-opposite tabs are several lines";
  // Here turning MultiLine off is not refused; it wins, and ScrollOpposite is turned off with it.
  P->SetMultiLine(false);
  EXPECT_FALSE(P->GetScrollOpposite()) << "one line has no opposite side to scroll to";
  EXPECT_THROW(P->SetTabWidth(-5), EInvalidOperation);
  P->SetTabWidth(80);
  EXPECT_EQ(P->TabRect(0).Width(), 80) << "a fixed width stands for the caption's";
  P->SetTabWidth(0);
  // Width 0 goes back to the caption's width in this control: the text measured in the control's
  // font plus 16 pixels.
  EXPECT_EQ(P->TabRect(0).Width(), P->Canvas()->TextWidth("Sheet") + 16);
  // Button styles need the tabs on top here.
  P->SetStyle(tsButtons);
  EXPECT_THROW(P->SetTabPosition(tpBottom), EInvalidOperation);
  EXPECT_EQ(P->GetTabPosition(), tpTop);
}

// A tab host of the gradient-caption style whose tab option holds a side
// position (as a form file may set it).
class DockVIDSideOption : public DockHosts {};

TEST_F(DockVIDSideOption, BuildingATabHostRaisesAndTheFormsStayUsable) {
  auto* VID = new TKxDockVIDStyle(Main);
  VID->AfterConstruction();
  Server->SetDockStyle(VID);
  TForm* A = Big("A", 100, 100);
  TForm* B = Big("B", 700, 100);
  for (TForm* F : {A, B}) ClientOf(F)->SetDockStyle(VID);
  // The option itself takes the side position without an error. It is refused only when a tab host
  // is built and the position reaches the page control.
  VID->VIDTabOption()->SetTabPosition(tpLeft);
  try {
    ManualTabDock(nullptr, A, B);
    ADD_FAILURE() << "a tab host with side tabs is refused";
  } catch (EKxDockError& E) {
    EXPECT_EQ(E.Message(), RsEDockCannotSetTabPosition);
  }
  // Messages are handled before the checks, so that anything the failed docking left queued has
  // taken effect.
  Pump();
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(B->HostDockSite(), nullptr);
  EXPECT_TRUE(A->Visible() && B->Visible()) << "the forms are not left hidden";
  // A user's drop of one form on the other's caption reports the error and
  // leaves both floating.
  std::vector<String> Errors;
  // Application outlives this test, so its handler is saved here and put back after the drag.
  auto Saved = Application->OnException;
  // During a drag the error is raised inside message handling and reaches this handler, not the
  // test's own code, so it is collected here instead of being caught.
  Application->OnException = [&](TObject*, Exception* E) { Errors.push_back(E->Message()); };
  Drag(CaptionOf(B), CaptionOf(A));
  Pump();
  // The handler is put back before the assertion below, because a failing ASSERT leaves the test
  // at once and the lambda would stay installed with a reference to the destroyed Errors.
  Application->OnException = Saved;
  ASSERT_FALSE(Errors.empty());
  EXPECT_EQ(Errors[0], RsEDockCannotSetTabPosition);
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(B->HostDockSite(), nullptr);
  EXPECT_TRUE(A->Visible() && B->Visible());
  // A drag holds the mouse capture; if the error left it held, later clicks would go to the wrong
  // window.
  EXPECT_EQ(GetCapture(), HWND(0));
  // With a position the strip has, the same forms join a tab host.
  VID->VIDTabOption()->SetTabPosition(tpBottom);
  // Docking the same two forms again shows that the failed attempts left nothing behind in them
  // that blocks a tab host.
  TKxDockTabHostForm* Host = ManualTabDock(nullptr, A, B);
  ASSERT_NE(Host, nullptr);
  Host->Show();
  Pump();
  auto* Pages = dynamic_cast<TKxDockVIDTabPageControl*>(A->HostDockSite());
  ASSERT_NE(Pages, nullptr);
  EXPECT_EQ(Pages->GetTabPosition(), tpBottom);
  EXPECT_EQ(B->HostDockSite(), Pages);
}

}  // namespace
