// Scrolling containers: automatic ranges from the children, scroll bars
// that come and go, scrolling that moves the children, ScrollInView.
#include "ControlsTestSupport.h"

using namespace vcl;
using namespace ctltest;

namespace {

class ScrollBoxTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(100, 100, 508, 427);
    Box = new TScrollBox(Form);
    Box->SetBorderStyle(bsNone);
    Box->SetBounds(10, 10, 200, 100);
    Box->SetParent(Form);
    A = Add("A", 10, 10, 50, 20);
    B = Add("B", 300, 250, 40, 30);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    delete Form;
    ControlsFixture::TearDown();
  }
  TTestPanel* Add(const char* Name, Integer L, Integer T, Integer W, Integer H) {
    auto* P = new TTestPanel(Form);
    P->SetName(Name);
    P->SetBounds(L, T, W, H);
    P->SetParent(Box);
    return P;
  }
  TControlScrollBar* HBar() { return Box->HorzScrollBar(); }
  TControlScrollBar* VBar() { return Box->VertScrollBar(); }
  TForm* Form = nullptr;
  TScrollBox* Box = nullptr;
  TTestPanel *A = nullptr, *B = nullptr;
};

TEST_F(ScrollBoxTest, RangesFollowTheChildrenAndTheBarsComeAndGo) {
  EXPECT_EQ(HBar()->Range(), 340);
  EXPECT_EQ(VBar()->Range(), 280);
  EXPECT_TRUE(HBar()->IsScrollBarVisible());
  EXPECT_TRUE(VBar()->IsScrollBarVisible());
  const Integer SB = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(Box->ClientWidth(), 200 - SB);
  EXPECT_EQ(Box->ClientHeight(), 100 - SB);
  // A margin adds to the extent.
  HBar()->SetMargin(10);
  EXPECT_EQ(HBar()->Range(), 350);
  HBar()->SetMargin(0);
  // Children that follow the right edge do not widen the range.
  B->SetAnchors(TAnchors{akTop, akRight});
  Box->Realign();
  EXPECT_EQ(HBar()->Range(), 60);
  B->SetAnchors(TAnchors{akLeft, akTop});
  // Moving the far child in shrinks the ranges: the bars go and the client grows.
  B->SetBounds(100, 40, 40, 30);
  EXPECT_EQ(HBar()->Range(), 140);
  EXPECT_EQ(VBar()->Range(), 70);
  EXPECT_FALSE(HBar()->IsScrollBarVisible());
  EXPECT_FALSE(VBar()->IsScrollBarVisible());
  EXPECT_EQ(Box->ClientWidth(), 200);
  // Only as much height as fits: the vertical bar takes width away, which
  // then needs the horizontal bar too.
  B->SetBounds(150, 40, 30, 90);
  EXPECT_TRUE(VBar()->IsScrollBarVisible());
  EXPECT_FALSE(HBar()->IsScrollBarVisible());
  B->SetBounds(180, 40, 10, 90);
  EXPECT_TRUE(VBar()->IsScrollBarVisible());
  EXPECT_TRUE(HBar()->IsScrollBarVisible());
  // A range set by hand switches automatic ranges off.
  HBar()->SetRange(1000);
  EXPECT_FALSE(Box->AutoScroll());
  B->SetBounds(0, 0, 10, 10);
  EXPECT_EQ(HBar()->Range(), 1000);
}

TEST_F(ScrollBoxTest, ScrollingMovesTheChildrenWithinTheRange) {
  const Integer CW = Box->ClientWidth(), CH = Box->ClientHeight();
  HBar()->SetPosition(100);
  EXPECT_EQ(A->Left(), -90);
  EXPECT_EQ(B->Left(), 200);
  // Position stops where the far side is in view.
  HBar()->SetPosition(1000);
  EXPECT_EQ(HBar()->Position(), 340 - CW);
  EXPECT_EQ(B->Left() + B->Width(), CW);
  HBar()->SetPosition(-5);
  EXPECT_EQ(HBar()->Position(), 0);
  EXPECT_EQ(A->Left(), 10);
  // Scroll messages and a click on the bar's arrow scroll by the increment.
  SendMessage(Box->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(VBar()->Position(), 8);
  EXPECT_EQ(A->Top(), 2);
  SendMessage(Box->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(VBar()->Position(), 280 - CH);
  SendMessage(Box->Handle(), WM_VSCROLL, SB_THUMBTRACK | (20 << 16), 0);
  EXPECT_EQ(VBar()->Position(), 280 - CH) << "no tracking by default";
  VBar()->SetTracking(true);
  SendMessage(Box->Handle(), WM_VSCROLL, SB_THUMBTRACK | (20 << 16), 0);
  EXPECT_EQ(VBar()->Position(), 20);
  TPoint UpArrow = Box->ClientToScreen(TPoint(CW + 8, 3));
  SimulateClick(UpArrow);
  Pump();
  EXPECT_EQ(VBar()->Position(), 12);
  // The range counts scrolled children where they are unscrolled.
  EXPECT_EQ(VBar()->Range(), 280);
  // When the far child goes, a scrolled view comes back into range.
  HBar()->SetPosition(120);
  delete B;
  B = nullptr;
  EXPECT_EQ(HBar()->Position(), 0);
  EXPECT_EQ(VBar()->Position(), 0);
  EXPECT_EQ(A->BoundsRect(), Bounds(10, 10, 50, 20));
}

TEST_F(ScrollBoxTest, ScrollInViewAndFocusBringAChildIntoView) {
  Box->ScrollInView(B);
  EXPECT_GE(B->Left(), 0);
  EXPECT_LE(B->Left() + B->Width(), Box->ClientWidth());
  EXPECT_LE(B->Top() + B->Height(), Box->ClientHeight());
  Box->ScrollInView(A);
  EXPECT_EQ(A->Left(), 0);
  EXPECT_EQ(A->Top(), 0);
  // Focusing a child scrolls it into view.
  auto* E = new TTestEdit(Form);
  E->SetBounds(250, 200, 30, 20);
  E->SetParent(Box);
  E->SetFocus();
  Pump();
  EXPECT_LE(E->Left() + E->Width(), Box->ClientWidth());
  EXPECT_LE(E->Top() + E->Height(), Box->ClientHeight());
}

TEST_F(ScrollBoxTest, AlignedChildrenUseTheWholeScrolledArea) {
  auto* Top = Add("Top", 0, 0, 10, 15);
  Top->SetAlign(alTop);
  // Top-aligned controls span the scrolled width, not just the visible one.
  EXPECT_EQ(Top->Width(), HBar()->Range());
  HBar()->SetPosition(50);
  EXPECT_EQ(Top->Left(), -50);
  Box->Realign();
  EXPECT_EQ(Top->Left(), -50);
  // A form scrolls too.
  EXPECT_TRUE(Form->AutoScroll());
  auto* Far = new TTestPanel(Form);
  Far->SetBounds(700, 10, 20, 20);
  Far->SetParent(Form);
  EXPECT_TRUE(Form->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(Form->HorzScrollBar()->Range(), 720);
}

}  // namespace
