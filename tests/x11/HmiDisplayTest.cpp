// The HMI knob turned by the real pointer on an X server (Xvfb, started by
// run-display-test.sh): a drag of the pointer and a held press beside it.
#include <gtest/gtest.h>

#include <cmath>

#include "KxDialButton.h"
#include "KxSegmentedLEDDisplay.h"
#include "vcl/Forms.h"
#include "DisplayPump.h"
#include "XTestPeer.h"

using namespace vcl;
using namespace kx;

namespace {

// Drives a dial knob with real pointer events and checks the position it ends on. The fixture puts
// the knob and a three-digit LED display on one form, and the knob's change handler copies its
// position into the display. Events go out over the Peer connection, so each step must pump
// messages before its effect can be checked. One test drags the pointer round, the other holds a
// press beside it.
class HmiDisplayTest : public XTestPeerTest {
 protected:
  void SetUp() override {
    XTestPeerTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the form would be built after a failed start.
    if (HasFatalFailure()) return;
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetCaption("Knob");
    Form->SetBounds(60, 60, 260, 200);
    Knob = new TKxDialButton(Form);
    Knob->SetParent(Form);
    Knob->SetBounds(20, 20, 100, 100);
    Knob->SetPosition(50);
    Led = new TKxSegmentedLEDDisplay(Form);
    Led->SetParent(Form);
    Led->SetBounds(140, 20, 0, 0);
    for (int I = 0; I < 3; ++I) Led->GetDigits()->Add();
    Knob->OnChange = [this](TObject*) { Led->SetText(IntToStr(Knob->GetPosition())); };
    Form->Show();
    ASSERT_TRUE(PumpUntil([&] { return Mapped(Form); })) << "the form was never mapped";
    Form->Repaint();
    // The condition never holds, so this pumps messages for the whole 200 ms.
    PumpUntil([] { return false; }, 200);
  }
  void TearDown() override {
    delete Form;
    XTestPeerTest::TearDown();
  }
  void MoveTo(const TPoint& P) {
    XTestFakeMotionEvent(Peer, DefaultScreen(Peer), P.X, P.Y, 0);
    XFlush(Peer);
    PumpUntil([] { return false; }, 60);
  }
  // Does not pump, so callers must wait for the effect themselves.
  void Button(bool Down) {
    XTestFakeButtonEvent(Peer, 1, Down ? True : False, 0);
    XFlush(Peer);
  }
  // A is in tenths of a degree, with 0 straight down and growing clockwise on screen: 2700 gives
  // sin -1 and cos 0, so the point lies R pixels right of the centre.
  TPoint AtAngle(TKxDialAngle A, Integer R) {
    double Rad = A * M_PI / 1800.0;
    TPoint C = Knob->GetCenter();
    return Knob->ClientToScreen(
        TPoint(C.X - Integer(std::lround(std::sin(Rad) * R)), C.Y + Integer(std::lround(std::cos(Rad) * R))));
  }
  TForm* Form = nullptr;
  TKxDialButton* Knob = nullptr;
  TKxSegmentedLEDDisplay* Led = nullptr;
};

TEST_F(HmiDisplayTest, ThePointerDraggedRoundTurnsTheKnob) {
  TRect P = Knob->PointerRect();
  ASSERT_FALSE(P.IsEmpty());
  MoveTo(Knob->ClientToScreen(TPoint((P.Left + P.Right) / 2, (P.Top + P.Bottom) / 2)));
  Button(true);
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == Knob->Handle(); })) << "the press never reached the knob";
  for (TKxDialAngle A : {2000, 2300, 2700}) MoveTo(AtAngle(A, 25));
  Button(false);
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == 0; }));
  EXPECT_EQ(Knob->GetPosition(), 80);
  EXPECT_EQ(Led->GetText(), "80 ");
}

TEST_F(HmiDisplayTest, APressHeldBesideThePointerRepeats) {
  MoveTo(AtAngle(2700, 25));
  Button(true);
  ASSERT_TRUE(PumpUntil([&] { return Knob->GetPosition() >= 51; })) << "no first step";
  EXPECT_TRUE(PumpUntil([&] { return Knob->GetPosition() >= 54; }, 3000)) << "no repeat";
  Button(false);
  // The position is sampled only once repeating has ended; a late step would otherwise break the
  // comparison after the 400 ms wait.
  ASSERT_TRUE(PumpUntil([&] { return !Knob->Repeating(); }));
  Integer Pos = Knob->GetPosition();
  PumpUntil([] { return false; }, 400);
  EXPECT_EQ(Knob->GetPosition(), Pos);
}

}  // namespace
