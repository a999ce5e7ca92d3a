// The navigation pane: layout of the large buttons and the icon panel,
// switching pages from the buttons by click and accelerator key, the
// splitter drag that changes how many pages show as large buttons,
// automatic headers, themes through a style manager (checked on pixels)
// and a form-file round trip of a pane with pages.
#include "PagesTestSupport.h"

#include "Classes.Streaming.h"
#include "KxNavigationPane.h"

using namespace pagestest;

namespace {

// Drives a navigation pane as a user would and reads the outcome from its pages, buttons and
// pixels. The fixture puts one pane of 200 x 360 with three pages on a visible form. The tests
// then click, drag, press keys or call setters, usually with a Pump before the checks. Pages are
// looked up by index at each use, so an index refers to the current page order. The form owns the
// pane, and a test that deletes the pane itself also clears the fixture's pointer.
class NavigationPaneTest : public PagesFormFixture {
 protected:
  void SetUp() override {
    PagesFormFixture::SetUp();
    Pane = new TKxNavigationPane(Form.get());
    Pane->SetName("Pane");
    Pane->SetParent(Form.get());
    Pane->SetBounds(0, 0, 200, 360);
    // The letter after each ampersand is the page's accelerator. Each caption is set through
    // SetNavCaption on the page just added, which is the last one.
    for (const char* C : {"&Mail", "&Calendar", "&Notes"}) {
      Pane->AddPage("");
      Page(Pane->GetPageCount() - 1)->SetNavCaption(C);
    }
    Form->Show();
    Pump();
  }
  TKxNavPanelPage* Page(Integer I) { return Pane->GetNavPage(I); }
  // The screen point at the middle of a control.
  static TPoint Mid(TControl* C) { return At(C, C->Width() / 2, C->Height() / 2); }
  // The colour of the pane's form at a point of a control, after a repaint.
  TColor PixelOf(TControl* C, Integer X, Integer Y) {
    // The pixel is read from an image of the form, so the control's point goes to screen
    // coordinates first and then to the form's client coordinates.
    std::unique_ptr<TBitmap> B = Form->GetFormImage();
    const TPoint P = Form->ScreenToClient(At(C, X, Y));
    return B->Canvas()->GetPixel(P.X, P.Y);
  }
  TKxNavigationPane* Pane = nullptr;
};

TEST_F(NavigationPaneTest, PublishedDefaults) {
  EXPECT_EQ(Pane->GetButtonHeight(), 28);
  EXPECT_EQ(Pane->GetButtonWidth(), 22);
  EXPECT_EQ(Pane->GetSplitterHeight(), 7);
  EXPECT_TRUE(Pane->GetResizable());
  EXPECT_FALSE(Pane->GetAutoHeaders());
  EXPECT_TRUE(Pane->GetParentStyleManager());
  EXPECT_EQ(Pane->GetBorderWidth(), 1);
  for (const char* P : {"Background", "Colors", "StyleManager", "MaximizedCount", "NavPanelFont",
                        "NavPanelHotTrackFontOptions", "OnSplitterCanResize", "DropDownMenu", "LargeImages"})
    EXPECT_TRUE(IsPublishedProp(Pane, P)) << P;
  for (const char* P : {"Iconic", "ImageIndex", "Background", "Caption"})
    EXPECT_TRUE(IsPublishedProp(Page(0), P)) << P;
}

TEST_F(NavigationPaneTest, LargeButtonsStackBelowTheSplitterInPageOrder) {
  EXPECT_EQ(Pane->GetActivePageIndex(), 0);
  EXPECT_TRUE(Page(0)->NavPanelButton()->GetDown());
  TKxIconPanel* Icons = Pane->IconPanel();
  // The border of 1 pixel is not available for layout, so the icon panel ends just above it.
  const Integer Bottom = Pane->ClientHeight() - Pane->GetBorderWidth();
  EXPECT_EQ(Icons->Top() + Icons->Height(), Bottom);
  // Walks upward from the icon panel. The bottom of each button must equal the top of what lies
  // below it, so a gap or an overlap fails at the button concerned. Y ends as the top of button 0,
  // where the splitter must end, and the page area ends at the splitter.
  Integer Y = Icons->Top();
  for (Integer I = 2; I >= 0; --I) {
    TKxNavPanelButton* B = Page(I)->NavPanelButton();
    EXPECT_EQ(B->Top() + B->Height(), Y) << "button " << I;
    EXPECT_EQ(B->Height(), 28);
    Y = B->Top();
  }
  EXPECT_EQ(Pane->Splitter()->Top() + Pane->Splitter()->Height(), Y);
  EXPECT_EQ(Page(0)->Top() + Page(0)->Height(), Pane->Splitter()->Top());
}

TEST_F(NavigationPaneTest, ClickingALargeButtonSwitchesThePage) {
  int Changes = 0;
  Pane->OnChange = [&](TObject*) { ++Changes; };
  SimulateClick(Mid(Page(2)->NavPanelButton()));
  Pump();
  EXPECT_EQ(Pane->GetActivePageIndex(), 2);
  EXPECT_TRUE(Page(2)->NavPanelButton()->GetDown());
  EXPECT_FALSE(Page(0)->NavPanelButton()->GetDown());
  EXPECT_TRUE(Page(2)->GetVisible());
  EXPECT_FALSE(Page(0)->GetVisible());
  // One click gives one change event, although one page is hidden and another shown.
  EXPECT_EQ(Changes, 1);
}

TEST_F(NavigationPaneTest, AnAcceleratorKeySwitchesThePage) {
  // N marks "&Notes", page 2, and C marks "&Calendar", page 1. Neither is the page active at that
  // moment, so each key has to cause a switch.
  SimulateKeyPress('N', false, false, true);
  Pump();
  EXPECT_EQ(Pane->GetActivePageIndex(), 2);
  SimulateKeyPress('C', false, false, true);
  Pump();
  EXPECT_EQ(Pane->GetActivePageIndex(), 1);
}

TEST_F(NavigationPaneTest, MaximizedCountMakesTheLastPagesIconicAndIconButtonsSwitch) {
  // Pages turn iconic from the end of the list: with a count of 1 only page 0 keeps a large
  // button.
  Pane->SetMaximizedCount(1);
  Pump();
  EXPECT_FALSE(Page(0)->GetIconic());
  EXPECT_TRUE(Page(1)->GetIconic());
  EXPECT_TRUE(Page(2)->GetIconic());
  TKxNavIconButton* I2 = Page(2)->IconButton();
  EXPECT_TRUE(I2->GetVisible());
  EXPECT_EQ(I2->Width(), 22);
  // Icon buttons keep the page order from left to right.
  EXPECT_GT(I2->Left(), Page(1)->IconButton()->Left());
  SimulateClick(Mid(I2));
  Pump();
  EXPECT_EQ(Pane->GetActivePageIndex(), 2);
  EXPECT_TRUE(I2->GetDown());
  // The large button's down state follows the active page even while the page is iconic, so it is
  // right if the button comes back.
  EXPECT_TRUE(Page(2)->NavPanelButton()->GetDown());
  // A count above the number of pages is cut to that number, here from 5 to 3.
  Pane->SetMaximizedCount(5);
  EXPECT_EQ(Pane->GetMaximizedCount(), 3);
}

TEST_F(NavigationPaneTest, DraggingTheSplitterChangesTheMaximizedCount) {
  TKxOutlookSplitter* S = Pane->Splitter();
  const TPoint Start = Mid(S);
  SimulateMouseDown(Start);
  // A large button is 28 high, so its half is 14. Dragging down by 20 passes that half and removes
  // one large button, 3 to 2; dragging up by 20 brings it back. A drag of 6 stays below 14 and has
  // no effect.
  SimulateMouseMove(TPoint(Start.X, Start.Y + 20));
  SimulateMouseUp(TPoint(Start.X, Start.Y + 20));
  Pump();
  EXPECT_EQ(Pane->GetMaximizedCount(), 2);
  // The splitter moved when the count changed, so its middle has to be taken again before each
  // drag.
  const TPoint Again = Mid(S);
  SimulateMouseDown(Again);
  SimulateMouseMove(TPoint(Again.X, Again.Y - 20));
  SimulateMouseUp(TPoint(Again.X, Again.Y - 20));
  Pump();
  EXPECT_EQ(Pane->GetMaximizedCount(), 3);
  const TPoint Small = Mid(S);
  SimulateMouseDown(Small);
  SimulateMouseMove(TPoint(Small.X, Small.Y + 6));
  SimulateMouseUp(TPoint(Small.X, Small.Y + 6));
  Pump();
  EXPECT_EQ(Pane->GetMaximizedCount(), 3) << "a drag within half a button changes nothing";
}

TEST_F(NavigationPaneTest, AReplacedCanResizeHandlerTakesOverTheDrag) {
  int Calls = 0;
  Pane->SetOnSplitterCanResize([&](TObject*, Integer&, bool& Accept) {
    ++Calls;
    // The same drag of 20 pixels lowers the count to 2 when no handler objects. Refusing it here
    // must leave all three large buttons.
    Accept = false;
  });
  const TPoint Start = Mid(Pane->Splitter());
  SimulateMouseDown(Start);
  SimulateMouseMove(TPoint(Start.X, Start.Y + 20));
  SimulateMouseUp(TPoint(Start.X, Start.Y + 20));
  Pump();
  // Only a minimum is checked, as the number of queries during one drag is not part of what this
  // test fixes.
  EXPECT_GT(Calls, 0);
  EXPECT_EQ(Pane->GetMaximizedCount(), 3);
}

TEST_F(NavigationPaneTest, AutomaticHeadersShowTheCaptionWithoutItsMarker) {
  Pane->SetAutoHeaders(true);
  // Stops the test if there is no header, because the next lines dereference it.
  ASSERT_NE(Page(1)->Header(), nullptr);
  EXPECT_EQ(Page(1)->Header()->GetText(), "Calendar");
  // A new caption reaches the existing header at once. The header drops the ampersand, while the
  // button keeps it for its accelerator.
  Page(1)->SetNavCaption("&Tasks");
  EXPECT_EQ(Page(1)->Header()->GetText(), "Tasks");
  EXPECT_EQ(Page(1)->NavPanelButton()->GetText(), "&Tasks");
  // Switching automatic headers off takes the header away again, so a pointer to it must not be
  // kept across this call.
  Pane->SetAutoHeaders(false);
  EXPECT_EQ(Page(1)->Header(), nullptr);
}

TEST_F(NavigationPaneTest, EachThemePaintsItsButtonGradient) {
  auto* M = new TKxNavPaneStyleManager(Form.get());
  Pane->SetStyleManager(M);
  struct {
    TKxNavPanelTheme Theme;
    TColor From;
  } Cases[] = {{nptStandard, TColor(0xFFFFFF)},
               {nptXPBlue, TColor(0xF7E2CD)},
               {nptXPSilver, TColor(0xF4E2E1)},
               {nptXPOlive, TColor(0xD6F3E3)}};
  for (const auto& C : Cases) {
    M->SetTheme(C.Theme);
    Pump();
    EXPECT_EQ(Page(1)->NavPanelButton()->GetColors()->GetButtonColorFrom(), C.From);
    // The top bands of a raised large button (below its separator line)
    // come close to the theme's start colour.
    const TColor Got = ColorToRGB(PixelOf(Page(1)->NavPanelButton(), 60, 1));
    // A TColor holds red in the lowest byte, then green, then blue. The tolerance of 12 allows for
    // the gradient having already moved a little from its start: for 0xF7E2CD the red value 205
    // accepts 193 to 217.
    for (int Shift : {0, 8, 16})
      EXPECT_NEAR((Got >> Shift) & 0xFF, (C.From >> Shift) & 0xFF, 12) << int(C.Theme) << " channel " << Shift;
    // Column 0 is the pane's 1-pixel border, which takes the theme's frame colour.
    EXPECT_EQ(ColorToRGB(PixelOf(Pane, 0, 100)), ColorToRGB(M->GetColors()->GetFrameColor())) << "border";
  }
}

TEST_F(NavigationPaneTest, ARoundTripKeepsPagesCaptionsAndIconicState) {
  RegisterClass(TKxNavigationPane::StaticClass());
  // The values differ from what a new pane has, such as a button height of 30 instead of 28, so a
  // property lost in the stream shows up as its default.
  Pane->SetMaximizedCount(2);
  Pane->SetButtonHeight(30);
  Pane->SetNavPanelHotTrackFontOptions(TKxTrackFontOptions{hoPreserveColor});
  Pane->GetNavPanelFont()->SetSize(14);
  Pane->SetActivePageIndex(1);
  TMemoryStream Bin, Text, Again;
  Bin.WriteComponent(Form.get());
  Bin.SetPosition(0);
  // Going through the text form and back tests both formats in one pass. Each stream is rewound
  // before reading, since writing leaves its position at the end.
  ObjectBinaryToText(&Bin, &Text);
  Text.SetPosition(0);
  ObjectTextToBinary(&Text, &Again);
  Again.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  Again.ReadComponent(Copy.get());
  auto* P2 = dynamic_cast<TKxNavigationPane*>(Copy->FindComponent("Pane"));
  ASSERT_NE(P2, nullptr);
  ASSERT_EQ(P2->GetPageCount(), 3);
  EXPECT_EQ(P2->GetNavPage(0)->GetCaption(), "&Mail");
  EXPECT_EQ(P2->GetNavPage(2)->GetCaption(), "&Notes");
  // With a maximized count of 2 the third page is the iconic one, so the count and the page state
  // must agree after loading.
  EXPECT_TRUE(P2->GetNavPage(2)->GetIconic());
  EXPECT_EQ(P2->GetMaximizedCount(), 2);
  EXPECT_EQ(P2->GetButtonHeight(), 30);
  EXPECT_EQ(P2->GetNavPanelHotTrackFontOptions(), TKxTrackFontOptions{hoPreserveColor});
  EXPECT_EQ(P2->GetNavPanelFont()->GetSize(), 14);
  EXPECT_EQ(P2->GetActivePageIndex(), 1);
}

TEST_F(NavigationPaneTest, FreeingAPageAndThePaneLeavesNothingBehind) {
  // The page is deleted directly, not through the pane, and still has to leave the pane's list.
  delete Page(1);
  EXPECT_EQ(Pane->GetPageCount(), 2);
  // Gives messages still waiting for the deleted page a chance to arrive. The same is done after
  // the pane is gone, where the only check is that nothing fails.
  Pump();
  delete Pane;
  Pane = nullptr;
  Pump();
}

}  // namespace
