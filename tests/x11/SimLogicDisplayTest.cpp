// The logic playground under the real pointer on an X server (Xvfb): a
// clicked button lights its light at the palette's next tick, and a wire end
// dragged away puts it out again.
#include <gtest/gtest.h>

#include "DisplayPump.h"
#include "KxSimLogic.h"
#include "vcl/Forms.h"

#include "XTestPeer.h"
// Xlib comes after the platform headers (its macros clash with their names).
#include "ScreenPixel.h"

using namespace vcl;
using namespace kx;

namespace {

struct SimLogicDisplay : XTestPeerTest {
  TForm* F = nullptr;
  void SetUp() override {
    XTestPeerTest::SetUp();
    if (HasFatalFailure()) return;
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(60, 60, 360, 260);
    F->SetColor(clWhite);
  }
  void TearDown() override {
    delete F;
    Application->ProcessMessages();
    XTestPeerTest::TearDown();
  }
  template <class T>
  T* Put(Integer X, Integer Y) {
    auto* C = new T(F);
    C->SetParent(F);
    C->SetBounds(X, Y, C->Width(), C->Height());
    return C;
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

TEST_F(SimLogicDisplay, AClickLightsTheWiredLightAndADraggedEndPutsItOut) {
  auto* Box = Put<TKxSimLogicBox>(10, 170);
  auto* Btn = Put<TKxSimButton>(20, 60);
  auto* Light = Put<TKxSimLight>(220, 60);
  auto* W = Put<TKxSIMConnector>(0, 0);
  W->PlaceEnds(TPoint(88, 92), TPoint(218, 92));
  Box->Timer()->SetEnabled(true);
  F->Show();
  ASSERT_TRUE(PumpUntil([&] { return DisplayWindowOf(F->Handle()) != 0; }));
  SetForegroundWindow(F->Handle());
  PumpUntil([] { return false; }, 200);
  const TPoint LightCentre = Light->ClientToScreen(TPoint(32, 32));
  MoveTo(Btn->ClientToScreen(TPoint(32, 32)));
  Button(true);
  Button(false);
  EXPECT_TRUE(PumpUntil([&] { return Light->GetLit() && RootScreenPixel(Peer, LightCentre) == 0x00FF00; }, 5000))
      << std::hex << RootScreenPixel(Peer, LightCentre);
  // The destination end (the green square) 40 pixels down.
  const TPoint End = W->ClientToScreen(TPoint(W->Width() - 4, W->Height() - 4));
  MoveTo(End);
  Button(true);
  MoveTo(TPoint(End.X, End.Y + 20));
  MoveTo(TPoint(End.X, End.Y + 40));
  Button(false);
  EXPECT_TRUE(PumpUntil([&] { return !Light->GetLit() && RootScreenPixel(Peer, LightCentre) == 0x008000; }, 5000))
      << std::hex << RootScreenPixel(Peer, LightCentre);
  EXPECT_EQ(W->DestinationPoint().Y, 92 + 40);
}

}  // namespace
