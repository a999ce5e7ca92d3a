// The Brenn drawn controls under the real pointer on an X server (Xvfb): a
// shaped button shows and takes clicks only inside its outline, and the
// sticky note's frame sizes and moves the note through its grips; a click on
// a Stop button ends a running SAL program.
#include <gtest/gtest.h>

#include "DisplayPump.h"
#include "KxSAL.h"
#include "KxSALCore.h"
#include "KxShapedButton.h"
#include "KxSticker.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include "XTestPeer.h"
// Xlib comes after the platform headers (its macros clash with their names).
#include "ScreenPixel.h"

using namespace vcl;
using namespace kx;

namespace {

struct BrennDisplay : XTestPeerTest {
  TForm* F = nullptr;
  void SetUp() override {
    XTestPeerTest::SetUp();
    if (HasFatalFailure()) return;
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(60, 60, 320, 240);
    F->SetColor(clWhite);
  }
  void TearDown() override {
    delete F;
    Application->ProcessMessages();
    XTestPeerTest::TearDown();
  }
  void Show() {
    F->Show();
    ASSERT_TRUE(PumpUntil([&] { return DisplayWindowOf(F->Handle()) != 0; }));
    SetForegroundWindow(F->Handle());
    PumpUntil([] { return false; }, 200);
  }
  void MoveTo(const TPoint& P) {
    XTestFakeMotionEvent(Peer, DefaultScreen(Peer), P.X, P.Y, 0);
    XFlush(Peer);
    PumpUntil([] { return false; }, 60);
  }
  void Button(bool Down) {
    XTestFakeButtonEvent(Peer, 1, Down ? True : False, 0);
    XFlush(Peer);
    PumpUntil([] { return false; }, 60);
  }
};

TEST_F(BrennDisplay, AShapedButtonShowsAndTakesClicksOnlyInsideItsOutline) {
  auto* B = new TKxShapedButton(F);
  B->SetParent(F);
  B->SetBounds(40, 40, 65, 65);
  B->SetColor(clYellow);
  Integer ButtonClicks = 0, FormClicks = 0;
  B->OnClick = TNotifyEvent([&](TObject*) { ++ButtonClicks; });
  F->OnClick = TNotifyEvent([&](TObject*) { ++FormClicks; });
  Show();
  const TPoint Inside = B->ClientToScreen(TPoint(32, 45)), Outside = B->ClientToScreen(TPoint(4, 4));
  EXPECT_TRUE(PumpUntil([&] { return RootScreenPixel(Peer, Inside) == 0xFFFF00 && RootScreenPixel(Peer, Outside) == 0xFFFFFF; },
                        5000))
      << std::hex << RootScreenPixel(Peer, Inside) << " " << RootScreenPixel(Peer, Outside);
  MoveTo(Outside);
  Button(true);
  Button(false);
  EXPECT_TRUE(PumpUntil([&] { return FormClicks > 0; }, 5000));
  EXPECT_EQ(ButtonClicks, 0);
  MoveTo(Inside);
  Button(true);
  Button(false);
  EXPECT_TRUE(PumpUntil([&] { return ButtonClicks > 0; }, 5000));
  EXPECT_EQ(FormClicks, 1);
}

TEST_F(BrennDisplay, TheNotesFrameSizesAndMovesItUnderThePointer) {
  auto* S = new TKxSticker(F);
  S->SetParent(F);
  S->SetBounds(100, 100, 65, 65);
  Show();
  MoveTo(S->ClientToScreen(TPoint(5, 5)));
  Button(true);
  Button(false);
  TKxStickSizer* Z = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (Integer I = 0; I < F->ControlCount(); ++I)
      if (auto* X = dynamic_cast<TKxStickSizer*>(F->Controls(I))) Z = X;
    return Z != nullptr;
  }, 5000));
  // The bottom-right grip 10 pixels outward.
  const TPoint Grip = Z->ClientToScreen(TPoint(66, 66));
  MoveTo(Grip);
  Button(true);
  MoveTo(TPoint(Grip.X + 5, Grip.Y + 5));
  MoveTo(TPoint(Grip.X + 10, Grip.Y + 10));
  Button(false);
  EXPECT_TRUE(PumpUntil([&] { return S->Width() == 75 && S->Height() == 75; }, 5000))
      << S->Width() << " x " << S->Height();
  // Inside the frame: a move.
  const TPoint Mid = Z->ClientToScreen(TPoint(30, 30));
  MoveTo(Mid);
  Button(true);
  MoveTo(TPoint(Mid.X + 20, Mid.Y + 10));
  Button(false);
  EXPECT_TRUE(PumpUntil([&] { return S->Left() == 120 && S->Top() == 110; }, 5000)) << S->Left() << ", " << S->Top();
  EXPECT_EQ(S->Width(), 75);
}

}  // namespace

// A SAL program that loops without end stops when the real pointer clicks a
// button calling Stop: the run hands the message loop a turn every 250 ms.
TEST_F(BrennDisplay, AStopButtonClickedWhileASALProgramRunsEndsIt) {
  auto* Sal = new TKxSAL(F);
  auto* Core = new TKxSALCore(F);
  Core->AddProcedures(Sal);
  auto* B = new TButton(F);
  B->SetParent(F);
  B->SetBounds(40, 40, 90, 28);
  B->SetCaption("Stop");
  B->OnClick = TNotifyEvent([Sal](TObject*) { Sal->Stop(); });
  Show();
  MoveTo(B->ClientToScreen(TPoint(20, 12)));
  const Cardinal Start = GetTickCount();
  bool Clicked = false, Late = false;
  Sal->AddProcedure("tick", TKxSALProc([&] {
                      if (!Clicked) {
                        Clicked = true;
                        XTestFakeButtonEvent(Peer, 1, True, 0);
                        XTestFakeButtonEvent(Peer, 1, False, 0);
                        XFlush(Peer);
                      }
                      if (!Late && GetTickCount() - Start > 10000) {
                        Late = true;
                        Sal->Stop();
                      }
                    }));
  Sal->SetScript("repeat tick false until");
  try {
    Sal->Execute();
    ADD_FAILURE() << "the run went on";
  } catch (EQuillException& E) {
    EXPECT_EQ(E.Message(), RsEProgramStopped);
  }
  EXPECT_FALSE(Late) << "the click never reached the button during the run";
}
