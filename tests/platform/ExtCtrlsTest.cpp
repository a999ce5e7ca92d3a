// Splitters dragged with the simulated mouse, notebooks, and headers.
#include "ControlsTestSupport.h"
#include "FormTextSupport.h"
#include "TypInfo.h"
#include "vcl/ExtCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

// Exercises splitters, a notebook and a header on live forms, mostly through simulated mouse and
// keyboard input, and checks the resulting sizes, focus and event counts. Each fixture makes its
// form after the base set-up and deletes it before the base tear-down; the controls are owned by
// that form, so the single delete frees them. The splitter tests start from one layout, a panel
// 100 wide, the splitter, then a memo filling the rest, and mostly share one drag helper. Input
// takes effect only once messages are pumped, so results are read after Pump. The border style
// test stands apart and needs no fixture.
class SplitterTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 300);
    Side = new TPanel(F);
    Side->SetParent(F);
    Side->SetBounds(0, 0, 100, 50);
    Side->SetAlign(alLeft);
    S = new TSplitter(F);
    S->SetParent(F);
    // The panel's right edge: this places the splitter just after the panel among the left-aligned
    // controls, which makes the panel the one it resizes.
    S->SetLeft(100);
    S->OnMoved = TNotifyEvent([this](TObject*) { ++Moves; });
    Body = new TMemo(F);
    Body->SetParent(F);
    Body->SetAlign(alClient);
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  // Drags the splitter by DX, DY; Before runs while the button is down.
  void Drag(Integer DX, Integer DY, const std::function<void()>& Before = nullptr) {
    // Both points are worked out before the press, so a splitter that moves during the drag does
    // not shift the release point. The offset of 1 lies inside the narrow bar.
    TPoint From = At(S, 1, 10), To = At(S, 1 + DX, 10 + DY);
    SimulateMouseDown(From);
    Pump();
    SimulateMouseMove(To);
    Pump();
    // The move has been pumped by now, so Before sees the drag in progress, ahead of the release.
    if (Before) Before();
    SimulateMouseUp(To);
    Pump();
  }
  TForm* F = nullptr;
  TPanel* Side = nullptr;
  TSplitter* S = nullptr;
  TMemo* Body = nullptr;
  Integer Moves = 0;
};

TEST_F(SplitterTest, DraggingResizesTheControlBesideIt) {
  F->Show();
  Pump();
  EXPECT_EQ(S->Left(), 100);
  EXPECT_EQ(S->FindControl(), Side);
  EXPECT_EQ(S->GetCursor(), crHSplit);
  bool LineShown = false;
  S->SetResizeStyle(rsLine);
  // The line is gone once the button is up, so its state has to be captured in mid-drag.
  Drag(50, 0, [&] {
    LineShown = S->LineVisible();
    // The size is applied on release only.
    EXPECT_EQ(Side->Width(), 100);
  });
  EXPECT_TRUE(LineShown);
  EXPECT_FALSE(S->LineVisible());
  EXPECT_EQ(Side->Width(), 150);
  EXPECT_EQ(S->Left(), 150);
  // 150 for the panel plus the splitter's own 3 pixels.
  EXPECT_EQ(Body->Left(), 153);
  EXPECT_EQ(Moves, 1);
  EXPECT_FALSE(S->Sizing());
}

TEST_F(SplitterTest, MinSizeAutoSnapAndTheRoomOfTheParent) {
  S->SetMinSize(40);
  S->SetAutoSnap(false);
  F->Show();
  Pump();
  // 100 - 90 would leave 10, below the minimum; with AutoSnap off the panel stops at 40 instead of
  // closing.
  Drag(-90, 0);
  EXPECT_EQ(Side->Width(), 40);
  // The far side keeps MinSize for the control that gives way.
  Drag(1000, 0);
  EXPECT_EQ(Side->Width(), F->ClientWidth() - 40 - S->Width());
  S->SetAutoSnap(true);
  // The same kind of drag with AutoSnap on closes the panel to 0 rather than holding it at 40.
  Drag(-1000, 0);
  EXPECT_EQ(Side->Width(), 0);
  // A closed control is still found beside the splitter.
  EXPECT_EQ(S->FindControl(), Side);
  Drag(60, 0);
  EXPECT_EQ(Side->Width(), 60);
  EXPECT_THROW(S->SetMinSize(0), ERangeError);
  EXPECT_EQ(S->GetMinSize(), 40);
}

TEST_F(SplitterTest, CanResizeVetoesAndUpdateStyleResizesWhileDragging) {
  S->SetResizeStyle(rsUpdate);
  // NewSize is passed by reference, so the handler can replace the size as well as refuse it: a
  // drag of 50 asks for 150 and is vetoed, a drag of 11 asks for 111 and gets 115.
  S->OnCanResize = TSplitterCanResizeEvent([](TObject*, Integer& NewSize, bool& Accept) {
    if (NewSize > 120) Accept = false;
    if (NewSize == 111) NewSize = 115;
  });
  F->Show();
  Pump();
  Drag(50, 0);
  EXPECT_EQ(Side->Width(), 100);
  Drag(11, 0, [&] { EXPECT_EQ(Side->Width(), 115); });
  EXPECT_EQ(Side->Width(), 115);
}

TEST_F(SplitterTest, EscapeInTheFocusedControlDropsTheDrag) {
  F->Show();
  // Escape goes to the focused window, so the memo must have the focus for the drag to be
  // cancelled through another control.
  Body->SetFocus();
  Pump();
  Drag(30, 0, [] {
    SimulateKeyPress(VK_ESCAPE);
    Pump();
  });
  EXPECT_EQ(Side->Width(), 100);
  EXPECT_EQ(Moves, 0);
  // The focused control has its own window procedure back.
  SimulateText("ok");
  Pump();
  EXPECT_EQ(Body->GetText(), "ok");
}

TEST_F(SplitterTest, RightAndBottomSplittersGrowTheirControlTheOtherWay) {
  auto* Right = new TPanel(F);
  Right->SetParent(F);
  Right->SetBounds(300, 0, 80, 50);
  Right->SetAlign(alRight);
  auto* RS = new TSplitter(F);
  RS->SetParent(F);
  RS->SetAlign(alRight);
  // Just left of the right-aligned panel, so the splitter docks on its inner side; the bottom
  // splitter is placed above its panel in the same way.
  RS->SetLeft(Right->Left() - 5);
  auto* Bottom = new TPanel(F);
  Bottom->SetParent(F);
  Bottom->SetAlign(alBottom);
  Bottom->SetHeight(60);
  auto* BS = new TSplitter(F);
  BS->SetParent(F);
  BS->SetAlign(alBottom);
  BS->SetTop(Bottom->Top() - 5);
  EXPECT_EQ(BS->GetCursor(), crVSplit);
  F->Show();
  Pump();
  ASSERT_EQ(RS->FindControl(), Right);
  ASSERT_EQ(BS->FindControl(), Bottom);
  TPoint From = At(RS, 1, 10);
  SimulateMouseDown(From);
  SimulateMouseMove(TPoint(From.X - 20, From.Y));
  SimulateMouseUp(TPoint(From.X - 20, From.Y));
  Pump();
  // Moving left by 20 widens a right-aligned panel: 80 + 20.
  EXPECT_EQ(Right->Width(), 100);
  EXPECT_EQ(RS->Left() + RS->Width(), Right->Left());
  From = At(BS, 10, 1);
  SimulateMouseDown(From);
  SimulateMouseMove(TPoint(From.X, From.Y - 15));
  SimulateMouseUp(TPoint(From.X, From.Y - 15));
  Pump();
  EXPECT_EQ(Bottom->Height(), 75);
  // Beveled splitters paint their edges; OnPaint follows.
  Integer Paints = 0;
  S->SetBeveled(true);
  S->SetColor(clBtnFace);
  S->OnPaint = TNotifyEvent([&](TObject*) { ++Paints; });
  SaveControlToPNG(F, "splitters-form.png");
  auto Img = RenderControl(S);
  EXPECT_GT(Paints, 0);
  // Columns 0 and 2 are the outer edges of the 3-pixel bar; row 20 keeps the sample away from its
  // ends.
  EXPECT_EQ(ColorToRGB(Img->Canvas()->GetPixel(2, 20)), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(ColorToRGB(Img->Canvas()->GetPixel(0, 20)), ColorToRGB(clBtnShadow));
}

}  // namespace

namespace {

class NotebookTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 300);
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  TForm* F = nullptr;
};

TEST_F(NotebookTest, PagesByNameAndIndexShowOneAtATime) {
  auto* N = new TNotebook(F);
  N->SetParent(F);
  EXPECT_EQ(N->PageCount(), 1);
  EXPECT_EQ(N->ActivePage(), "Default");
  // Dropping the initial page first makes the three names below pages 0 to 2.
  N->Pages()->Clear();
  N->Pages()->AddStrings({"General", "Advanced", "About"});
  Integer Changes = 0;
  N->OnPageChanged = TNotifyEvent([&](TObject*) { ++Changes; });
  auto* E = new TEdit(F);
  E->SetParent(N->Page(1));
  N->SetActivePage("Advanced");
  EXPECT_EQ(N->PageIndex(), 1);
  EXPECT_TRUE(N->Page(1)->Visible());
  EXPECT_FALSE(N->Page(0)->Visible());
  EXPECT_FALSE(N->Page(2)->Visible());
  // Unknown names and indexes change nothing.
  N->SetActivePage("Missing");
  N->SetPageIndex(7);
  EXPECT_EQ(N->PageIndex(), 1);
  // Only the switch to "Advanced" counted; the two refused requests fired no event.
  EXPECT_EQ(Changes, 1);
  F->Show();
  E->SetFocus();
  Pump();
  // Hiding the page must also take the focus from the edit on it.
  N->SetPageIndex(0);
  EXPECT_FALSE(E->Focused());
  EXPECT_FALSE(N->Page(1)->Showing());
  // Renaming through Pages; deleting a page frees what is on it, focus
  // included.
  N->SetPageIndex(1);
  E->SetFocus();
  N->Pages()->Put(2, "Credits");
  EXPECT_EQ(N->Page(2)->GetText(), "Credits");
  // Page 1 is the active page and holds the focused edit, the hardest case for a delete.
  N->Pages()->Delete(1);
  EXPECT_EQ(N->PageCount(), 2);
  EXPECT_EQ(F->ActiveControl(), nullptr);
  // Only the notebook is left: the edit belonged to the form but went with its page.
  EXPECT_EQ(F->ComponentCount(), 1);
  EXPECT_EQ(N->Pages()->IndexOf("Credits"), 1);
  EXPECT_THROW(N->Page(5), EListError);
  SaveControlToPNG(F, "notebook-form.png");
}

TEST_F(NotebookTest, HeaderSectionsResizeByDraggingTheirEdges) {
  auto* H = new THeader(F);
  H->SetParent(F);
  H->SetBounds(10, 10, 300, 24);
  H->Sections()->AddStrings({"Name", "Size"});
  EXPECT_EQ(H->GetSectionWidth(0), 64);
  H->SetSectionWidth(0, 80);
  std::vector<std::pair<Integer, Integer>> Sized;
  Integer Sizing = 0;
  H->OnSizing = TSectionEvent([&](TObject*, Integer, Integer) { ++Sizing; });
  H->OnSized = TSectionEvent([&](TObject*, Integer S, Integer W) { Sized.push_back({S, W}); });
  F->Show();
  Pump();
  // Section 0 ends at 80, and a point one pixel past that still grabs its edge.
  ASSERT_EQ(H->EdgeAt(81), 0);
  SimulateMouseDown(At(H, 81, 10));
  SimulateMouseMove(At(H, 121, 10));
  SimulateMouseUp(At(H, 121, 10));
  Pump();
  // The mouse moved 40 pixels, from 81 to 121, so 80 becomes 120.
  EXPECT_EQ(H->GetSectionWidth(0), 120);
  EXPECT_GT(Sizing, 0);
  // OnSizing may fire repeatedly during a drag, but OnSized fires once, with the final width.
  EXPECT_EQ(Sized, (std::vector<std::pair<Integer, Integer>>{{0, 120}}));
  H->SetAllowResize(false);
  SimulateMouseDown(At(H, 121, 10));
  SimulateMouseMove(At(H, 150, 10));
  SimulateMouseUp(At(H, 150, 10));
  Pump();
  EXPECT_EQ(H->GetSectionWidth(0), 120);
  EXPECT_THROW(H->GetSectionWidth(2), EListError);
  // A negative width is stored as 0, not refused.
  H->SetSectionWidth(1, -5);
  EXPECT_EQ(H->GetSectionWidth(1), 0);
}

}  // namespace

// A header draws a single line or no border: the other form border styles
// are refused, from code, from a script's property write and from a form
// file alike, and the header keeps the style it had.
TEST(HeaderBorderStyle, OnlyNoneAndSingleAreTaken) {
  THeader H(nullptr);
  // Starting from a style outside the refused list lets each round show that the failed write left
  // it alone.
  H.SetBorderStyle(bsNone);
  for (TBorderStyle S : {bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin}) {
    SCOPED_TRACE(Integer(S));
    EXPECT_THROW(H.SetBorderStyle(S), EInvalidOperation);
    EXPECT_THROW(SetOrdProp(&H, "BorderStyle", S), EInvalidOperation);
    EXPECT_EQ(H.GetBorderStyle(), bsNone);
  }
  SetOrdProp(&H, "BorderStyle", bsSingle);
  EXPECT_EQ(H.GetBorderStyle(), bsSingle);

  // The reader creates components by class name, so THeader must be registered before the text is
  // read.
  RegisterClasses({THeader::StaticClass()});
  auto Read = formtext::ReadForm("object F: TForm\n  object Head: THeader\n    BorderStyle = bsNone\n  end\nend\n");
  auto* Head = dynamic_cast<THeader*>(Read->FindComponent("Head"));
  ASSERT_TRUE(Head);
  EXPECT_EQ(Head->GetBorderStyle(), bsNone);
  try {
    formtext::ReadForm("object F: TForm\n  object Head: THeader\n    BorderStyle = bsDialog\n  end\nend\n");
    ADD_FAILURE() << "a dialog border was read";
  } catch (Exception& E) {
    // The message is checked as well, since another read error would also land here.
    EXPECT_NE(E.Message().find("border style"), String::npos) << E.Message();
  }
}
