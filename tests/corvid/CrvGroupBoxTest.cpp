// The collapsible group box: collapsing by a caption click and from code,
// accordion groups, children, the caption box and form files.
#include <gtest/gtest.h>

#include <memory>

#include "../support/FormSupport.h"
#include "CrvSupport.h"
#include "KxcGroupBox.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"

using namespace crvtest;
using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

// The form is created hidden, and tests that need mouse, focus or painting show it themselves. The
// boxes belong to the form, so deleting it in TearDown frees those a test has left.
struct TGroupFormFixture : ::testing::Test {
  TForm* Form = nullptr;
  void SetUp() override {
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 420, 400);
  }
  void TearDown() override { delete Form; }
  TKxcGroupBox* MakeBox(Integer Top, const char* Caption = "Group") {
    auto* B = new TKxcGroupBox(Form);
    B->SetParent(Form);
    // The height of 120 is the full height that the tests expect after expanding. Boxes at 10 and
    // 140 do not overlap.
    B->SetBounds(10, Top, 200, 120);
    B->SetText(Caption);
    return B;
  }
  void ClickCaption(TKxcGroupBox* B) {
    // The rectangle is copied before the click and the box is not used after it, so a handler may
    // free the box. Pump lets the click take effect before the caller checks anything.
    TRect R = B->CaptionRect();
    SimulateClick(At(B, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
    Pump();
  }
};

TEST_F(TGroupFormFixture, CaptionClickCollapsesAndExpands) {
  TKxcGroupBox* B = MakeBox(10);
  auto* Child = new TEdit(Form);
  Child->SetParent(B);
  Child->SetBounds(10, 30, 100, 20);
  Integer Collapsed = 0, Expanded = 0;
  B->OnCollapsed = [&](TObject*) { ++Collapsed; };
  B->OnExpanded = [&](TObject*) { ++Expanded; };
  Form->Show();
  Pump();
  // The edit has the focus before the box closes and hides it, so that the second click can show
  // the focus coming back.
  Child->SetFocus();
  const Integer CaptionBottom = B->CaptionRect().Bottom;
  ClickCaption(B);
  EXPECT_TRUE(B->GetCollapsed());
  // A closed box keeps its caption and one more pixel row.
  EXPECT_EQ(B->GetHeight(), CaptionBottom + 1);
  EXPECT_FALSE(Child->GetVisible());
  EXPECT_EQ(Collapsed, 1);
  ClickCaption(B);
  EXPECT_FALSE(B->GetCollapsed());
  EXPECT_EQ(B->GetHeight(), 120);
  EXPECT_TRUE(Child->GetVisible());
  EXPECT_TRUE(Child->Focused());
  EXPECT_EQ(Expanded, 1);
  // A click in the body does not collapse.
  SimulateClick(At(B, 100, 80));
  Pump();
  EXPECT_FALSE(B->GetCollapsed());
  // From code: at once, without events.
  B->SetCollapsed(true);
  EXPECT_EQ(B->GetHeight(), CaptionBottom + 1);
  B->SetCollapsed(false);
  // The two clicks gave one event each. The sum is still 2 after closing and opening from code, so
  // those calls raised none.
  EXPECT_EQ(Collapsed + Expanded, 2);
}

TEST_F(TGroupFormFixture, CollapseRules) {
  TKxcGroupBox* B = MakeBox(10);
  // Only with fgoCanCollapse; expanding always works.
  B->SetCollapsed(true);
  // The options are emptied while the box is closed: opening it then works, and closing it again
  // is refused.
  B->SetOptions(TcrvGroupBoxOptions{});
  B->SetCollapsed(false);
  EXPECT_FALSE(B->GetCollapsed());
  B->SetCollapsed(true);
  EXPECT_FALSE(B->GetCollapsed());
  // A client-aligned box never collapses.
  TKxcGroupBox* C = MakeBox(150);
  C->SetAlign(alClient);
  C->Collapse(true);
  // Both ways of closing from code are tried, as both have to respect the alignment.
  C->SetCollapsed(true);
  EXPECT_FALSE(C->GetCollapsed());
}

TEST_F(TGroupFormFixture, AccordionGroups) {
  TKxcGroupBox* A = MakeBox(10, "A");
  TKxcGroupBox* B = MakeBox(140, "B");
  for (TKxcGroupBox* X : {A, B}) {
    // The two options are added to the existing set, because replacing it would take away
    // fgoCanCollapse and no box could close.
    X->SetOptions(X->GetOptions() + TcrvGroupBoxOptions{fgoOneAlwaysExpanded, fgoCollapseOther});
  }
  A->SetGroupIndex(1);
  B->SetGroupIndex(1);  // joining while open collapses the other open one
  EXPECT_TRUE(A->GetCollapsed());
  EXPECT_FALSE(B->GetCollapsed());
  Form->Show();
  Pump();
  // The only open box of the group stays open.
  ClickCaption(B);
  EXPECT_FALSE(B->GetCollapsed());
  // Opening another closes the rest.
  ClickCaption(A);
  EXPECT_FALSE(A->GetCollapsed());
  EXPECT_TRUE(B->GetCollapsed());
}

TEST_F(TGroupFormFixture, HandlerThatFreesTheBoxEndsTheClick) {
  TKxcGroupBox* B = MakeBox(10);
  // The handler deletes the box that is still handling the click, and it touches nothing of its
  // own afterwards. The box also leaves the form's control list, so TearDown does not free it a
  // second time.
  B->OnCollapsed = [&](TObject*) { delete B; };
  Form->Show();
  Pump();
  ClickCaption(B);
  EXPECT_EQ(Form->ControlCount(), 0);
}

TEST_F(TGroupFormFixture, CaptionBoxByAlignment) {
  TKxcGroupBox* B = MakeBox(10, "A caption much wider than the box it names");
  // The box is made narrower than its caption, so centring pushes the left edge below zero while
  // the width stays that of the text.
  B->SetWidth(60);
  const TRect Own = B->CaptionRect();
  EXPECT_EQ(Own.Left, 8);
  B->SetCaptionAlignment(fcaCenter);
  EXPECT_LT(B->CaptionRect().Left, 0);
  EXPECT_EQ(B->CaptionRect().Width(), Own.Width());
  B->SetCaptionAlignment(fcaWidth);
  // The right edge is 59, one less than the box's width of 60.
  EXPECT_EQ(B->CaptionRect(), TRect(0, 0, 59, Own.Bottom));
  // Bevels widen and deepen the box: a bold inner cut adds 3 each way.
  B->GetCaptionBorder()->SetBold(true);
  B->SetCaptionAlignment(fcaNone);
  EXPECT_EQ(B->CaptionRect().Width(), Own.Width() + 1);
  EXPECT_EQ(B->CaptionRect().Bottom, Own.Bottom + 1);
}

TEST_F(TGroupFormFixture, PaintsTheCaptionBoxInItsColour) {
  TKxcGroupBox* B = MakeBox(10, "Caption");
  B->GetColors()->SetCaptionActive(clRed);
  B->GetColors()->SetClientActive(clLime);
  Form->Show();
  Pump();
  TBitmap Shot(B->GetWidth(), B->GetHeight());
  B->PaintTo(Shot.Canvas(), 0, 0);
  const TRect R = B->CaptionRect();
  // Two pixels in from the lower right corner the sample misses both the caption's text and its
  // edge.
  EXPECT_EQ(Px(Shot, R.Right - 2, R.Bottom - 2), Rgb(clRed));
  EXPECT_EQ(Px(Shot, 100, 100), Rgb(clLime));
  // Collapsed, the caption takes the passive colour.
  B->SetCollapsed(true);
  // The closed box is lower, so it is painted into a new bitmap of its present size.
  TBitmap Small(B->GetWidth(), B->GetHeight());
  B->PaintTo(Small.Canvas(), 0, 0);
  EXPECT_EQ(Px(Small, R.Right - 2, R.Bottom - 2), Rgb(clBtnShadow));
}

TEST_F(TGroupFormFixture, DraggingTheBodyScrollsTheParentScrollBox) {
  auto* Box = new TScrollBox(Form);
  Box->SetParent(Form);
  Box->SetBounds(10, 10, 250, 150);
  auto* G = new TKxcGroupBox(Form);
  G->SetParent(Box);
  // The content is 600 high in a scroll box of 150, so there is something to scroll.
  G->SetBounds(0, 0, 200, 600);
  G->SetText("Tall");
  Form->Show();
  Pump();
  ASSERT_TRUE(Box->VertScrollBar()->IsScrollBarVisible());
  SimulateMouseDown(At(G, 100, 100));
  Pump();
  SimulateMouseMove(At(G, 100, 60));
  Pump();
  // The mouse went up from 100 to 60, and the content follows it by the same 40 pixels.
  EXPECT_EQ(Box->VertScrollBar()->GetPosition(), 40);
  // Held still, the content stays where it went.
  SimulateMouseMove(At(G, 100, 100));
  Pump();
  EXPECT_EQ(Box->VertScrollBar()->GetPosition(), 40);
  // Released outside the form: the drag ends and moves nothing more.
  SimulateMouseUp(At(Form, 600, 600));
  Pump();
  const Integer After = Box->VertScrollBar()->GetPosition();
  SimulateMouseMove(At(G, 100, 20));
  Pump();
  EXPECT_EQ(Box->VertScrollBar()->GetPosition(), After);
  EXPECT_EQ(Screen->GetCursor(), crDefault);
}

TEST_F(TGroupFormFixture, CollapsedBoxRoundTripKeepsBothHeights) {
  TKxcGroupBox* B = MakeBox(10);
  B->SetName("CrvGroup");
  const String Plain = ComponentToString(B);
  // The full height is written for an open box too, not just for a closed one.
  EXPECT_NE(Plain.find("FullHeight = 120"), String::npos);
  EXPECT_EQ(Plain.find("Illumination"), String::npos);
  B->SetCollapsed(true);
  B->GetGradient()->SetActive(true);
  B->GetCaptionShift()->SetX(12);
  const Integer Small = B->GetHeight();
  // This box has no owner, so the smart pointer alone frees it.
  auto C = std::make_unique<TKxcGroupBox>(nullptr);
  StringToComponent(C.get(), ComponentToString(B));
  EXPECT_TRUE(C->GetCollapsed());
  EXPECT_EQ(C->GetHeight(), Small);
  EXPECT_EQ(C->FullHeight(), 120);
  EXPECT_TRUE(C->GetGradient()->GetActive());
  EXPECT_EQ(C->GetCaptionShift()->GetX(), 12);
  C->SetCollapsed(false);
  // The height on opening comes from the stored full height, since the box was loaded at its small
  // one.
  EXPECT_EQ(C->GetHeight(), 120);
}

}  // namespace
