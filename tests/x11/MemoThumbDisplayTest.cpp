// A memo's scroll bar thumb dragged by the real pointer on an X server
// (Xvfb, started by run-display-test.sh).
#include <gtest/gtest.h>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "DisplayPump.h"
#include "XTestPeer.h"

using namespace vcl;

namespace {

// Drags the vertical scroll thumb of a memo and checks that the view follows until the button is
// released. The fixture fills the memo with sixty lines so that there is something to scroll. Go
// and Press send pointer events over the Peer connection and then pump for 80 ms, so the scroll
// position can be read right after either call.
class MemoThumbDisplayTest : public XTestPeerTest {
 protected:
  void SetUp() override {
    XTestPeerTest::SetUp();
    if (HasFatalFailure()) return;
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetCaption("Memo");
    Form->SetBounds(60, 60, 320, 260);
    Memo = new TMemo(Form);
    Memo->SetParent(Form);
    Memo->SetBounds(10, 10, 280, 200);
    Memo->SetScrollBars(ssVertical);
    String Text;
    // Sixty lines are far more than fit in a height of 200 pixels, which gives the thumb room to
    // travel.
    for (int I = 1; I <= 60; ++I) Text += "line " + IntToStr(I) + "\n";
    Memo->SetText(Text);
    Form->Show();
    ASSERT_TRUE(PumpUntil([&] { return Mapped(Form); })) << "the form was never mapped";
    Form->Repaint();
    PumpUntil([] { return false; }, 200);
  }
  void TearDown() override {
    delete Form;
    XTestPeerTest::TearDown();
  }
  void Go(const TPoint& P) {
    XTestFakeMotionEvent(Peer, DefaultScreen(Peer), P.X, P.Y, 0);
    XFlush(Peer);
    PumpUntil([] { return false; }, 80);
  }
  void Press(bool Down) {
    XTestFakeButtonEvent(Peer, 1, Down ? True : False, 0);
    XFlush(Peer);
    PumpUntil([] { return false; }, 80);
  }
  TForm* Form = nullptr;
  TMemo* Memo = nullptr;
};

TEST_F(MemoThumbDisplayTest, TheThumbFollowsThePointerAndStaysWhereItIsLetGo) {
  TRect W;
  GetWindowRect(Memo->Handle(), W);
  // The window rectangle includes the sunken border, so it is shrunk by the edge size on each side
  // to make the bar's position count from inside it.
  if (GetWindowLong(Memo->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
    InflateRect(W, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  const Integer X = W.Right - GetSystemMetrics(SM_CXVSCROLL) / 2;
  // With the view at the top, the thumb starts just below the arrow button, so three pixels past
  // that button's height lands on it.
  const Integer ThumbY = W.Top + GetSystemMetrics(SM_CYVSCROLL) + 3;
  Go(TPoint(X, ThumbY));
  Press(true);
  // The press alone must not scroll; a nonzero position here would mean it hit something other
  // than the thumb.
  EXPECT_EQ(GetScrollPos(Memo->Handle(), SB_VERT), 0);
  Go(TPoint(X, ThumbY + 40));
  const Integer Mid = GetScrollPos(Memo->Handle(), SB_VERT);
  EXPECT_GT(Mid, 0) << "the view did not follow the held thumb";
  Go(TPoint(X - 100, ThumbY + 80));  // off the bar the drag goes on
  EXPECT_GT(GetScrollPos(Memo->Handle(), SB_VERT), Mid);
  Press(false);
  // The position is taken after the release, then the pointer goes back up 80 pixels; a drag still
  // in progress would change it.
  const Integer Left = GetScrollPos(Memo->Handle(), SB_VERT);
  Go(TPoint(X - 100, ThumbY));  // after the release the pointer moves the view no more
  EXPECT_EQ(GetScrollPos(Memo->Handle(), SB_VERT), Left);
  // The pointer passed over the text with the button held, which must not have selected anything.
  EXPECT_EQ(Memo->GetSelLength(), 0);
}

}  // namespace
