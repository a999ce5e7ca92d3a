// The application hot key on an X server (Xvfb, started by
// run-display-test.sh): the combination is grabbed on the root window, so a
// key pressed through XTest reaches the component, and a combination another
// client holds is refused.
#include <gtest/gtest.h>

#include "KxAppHotKey.h"
#include "KxFormMagnet.h"
#include "win/Desktop.h"
#include "vcl/Forms.h"
#include "DisplayPump.h"
#include "XTestPeer.h"

#include <X11/extensions/Xrandr.h>

using namespace vcl;
using namespace kx;

namespace {

class AppFormDisplayTest : public XTestPeerTest {
 protected:
  void SetUp() override {
    XTestPeerTest::SetUp();
    if (HasFatalFailure()) return;
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetCaption("Hot key");
    Form->SetBounds(40, 40, 240, 160);
    Form->Show();
    PumpUntil([] { return false; }, 100);
  }
  void TearDown() override {
    delete Form;
    XTestPeerTest::TearDown();
  }
  void Key(KeySym Sym, bool Down) {
    XTestFakeKeyEvent(Peer, XKeysymToKeycode(Peer, Sym), Down ? True : False, 0);
    XFlush(Peer);
  }
  // Ctrl+Alt+letter pressed and released through the X server.
  void PressCtrlAlt(KeySym Letter) {
    Key(XK_Control_L, true);
    Key(XK_Alt_L, true);
    Key(Letter, true);
    Key(Letter, false);
    Key(XK_Alt_L, false);
    Key(XK_Control_L, false);
  }
  TKxApplicationHotKey* Make(TShortCut Key) {
    auto* H = new TKxApplicationHotKey(Form);
    H->SetHotKey(Key);
    H->OnHotKey = TNotifyEvent([this](TObject*) { ++Presses; });
    return H;
  }
  TForm* Form = nullptr;
  int Presses = 0;
};

TEST_F(AppFormDisplayTest, AKeyPressedAnywhereFiresTheHotKey) {
  TKxApplicationHotKey* H = Make(TShortCut(scCtrl | scAlt | 'H'));
  H->SetActive(true);
  ASSERT_TRUE(H->GetActive());
  PressCtrlAlt(XK_h);
  EXPECT_TRUE(PumpUntil([&] { return Presses == 1; }, 3000));
  // Released, the combination no longer reaches the component.
  H->SetActive(false);
  PressCtrlAlt(XK_h);
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(Presses, 1);
}

TEST_F(AppFormDisplayTest, ACombinationAnotherClientHoldsIsRefused) {
  const KeyCode J = XKeysymToKeycode(Peer, XK_j);
  XGrabKey(Peer, J, ControlMask | Mod1Mask, DefaultRootWindow(Peer), False, GrabModeAsync, GrabModeAsync);
  XSync(Peer, False);
  TKxApplicationHotKey* H = Make(TShortCut(scCtrl | scAlt | 'J'));
  H->SetActive(true);
  EXPECT_FALSE(H->GetActive());
  // Offered another combination, it takes that one.
  H->OnHotKeyRegisterFailed = TKxHotKeyRegisterFailed([](TObject*, TShortCut& K) { K = TShortCut(scCtrl | scAlt | 'K'); });
  H->SetActive(true);
  EXPECT_TRUE(H->GetActive());
  EXPECT_EQ(H->GetHotKey(), TShortCut(scCtrl | scAlt | 'K'));
  PressCtrlAlt(XK_k);
  EXPECT_TRUE(PumpUntil([&] { return Presses == 1; }, 3000));
  // Once the other client lets go, the first combination works.
  H->SetActive(false);
  H->OnHotKeyRegisterFailed = nullptr;
  XUngrabKey(Peer, J, ControlMask | Mod1Mask, DefaultRootWindow(Peer));
  XSync(Peer, False);
  H->SetHotKey(TShortCut(scCtrl | scAlt | 'J'));
  H->SetActive(true);
  EXPECT_TRUE(H->GetActive());
  PressCtrlAlt(XK_j);
  EXPECT_TRUE(PumpUntil([&] { return Presses == 2; }, 3000));
}

// Two RandR monitors side by side: the magnet snaps to the one the form is on.
TEST_F(AppFormDisplayTest, TheMagnetSnapsToTheRandRMonitorOfTheForm) {
  StopDisplay();
  const ::Window Root = DefaultRootWindow(Peer);
  const int W = DisplayWidth(Peer, DefaultScreen(Peer)), H = DisplayHeight(Peer, DefaultScreen(Peer));
  const char* Names[] = {"KXLEFT", "KXRIGHT"};
  // The left one takes the screen's output, so the server's own monitor for
  // it gives way.
  XRRScreenResources* Res = XRRGetScreenResources(Peer, Root);
  ASSERT_TRUE(Res && Res->noutput > 0);
  for (int I = 0; I < 2; ++I) {
    XRRMonitorInfo* M = XRRAllocateMonitor(Peer, I == 0 ? 1 : 0);
    if (I == 0) M->outputs[0] = Res->outputs[0];
    M->name = XInternAtom(Peer, Names[I], False);
    M->primary = I == 0;
    M->x = I * (W / 2);
    M->y = 0;
    M->width = W / 2;
    M->height = H;
    M->mwidth = 100;
    M->mheight = 100;
    XRRSetMonitor(Peer, Root, M);
    XRRFreeMonitors(M);
  }
  XRRFreeScreenResources(Res);
  XSync(Peer, False);
  ASSERT_TRUE(StartDisplay(TDisplayMode::X11));
  const std::vector<TMonitorArea> Areas = GetMonitorAreas();
  for (const char* N : Names) XRRDeleteMonitor(Peer, Root, XInternAtom(Peer, N, False));
  XSync(Peer, False);
  ASSERT_EQ(Areas.size(), 2u);
  EXPECT_EQ(Areas[1].Bounds, Bounds(W / 2, 0, W / 2, H));
  TKxFormMagnet Magnet(Form);
  // Moving left to 10 pixels off the right monitor's left edge.
  const TRect Old = Bounds(W / 2 + 60, 100, 200, 150);
  TRect New = Bounds(W / 2 + 10, 100, 200, 150);
  Magnet.MoveTo(Old, New);
  EXPECT_EQ(New.Left, W / 2);
}

}  // namespace
