// The rubber band of a splitter drag reaches a real X display while the
// button is still held: the zone splitter between two docked forms and the
// splitter beside a dock panel, pressed and moved with the real pointer.
#include <gtest/gtest.h>

#include "KxDockSupportControl.h"
#include "KxDockTree.h"
#include "vcl/Forms.h"
#include "vcl/ExtCtrls.h"
#include "DisplayPump.h"
#include "XTestPeer.h"

using namespace vcl;
using namespace kx;

namespace {

class DockSplitterDisplayTest : public XTestPeerTest {
 protected:
  void SetUp() override {
    XTestPeerTest::SetUp();
    if (HasFatalFailure()) return;
    Host = CreateNewForm<TForm>(nullptr);
    Host->SetCaption("Host");
    Host->SetBounds(40, 40, 520, 360);
    Host->SetColor(clWindow);
  }
  void TearDown() override {
    if (Peer) {
      XTestFakeButtonEvent(Peer, 1, False, 0);
      XFlush(Peer);
    }
    for (TForm* F : Forms) delete F;
    delete Host;
    XTestPeerTest::TearDown();
  }
  // What the display shows at a screen point inside the host form, as RGB.
  TColor OnScreen(const TPoint& P) {
    TRect HR;
    GetWindowRect(Host->Handle(), HR);
    return OnDisplay(Host, P.X - HR.Left, P.Y - HR.Top);
  }
  // Waits until the display shows Colour at P.
  bool Shows(const TPoint& P, TColor Colour) {
    for (int Attempt = 0; Attempt < 40; ++Attempt) {
      if (OnScreen(P) == Colour) return true;
      Settle();
    }
    return false;
  }
  TForm* DockedForm(const char* Name, TWinControl* Site, TAlign Side) {
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetName(Name);
    F->SetBounds(600, 80, 160, 120);
    F->SetColor(clWindow);
    F->SetDragKind(dkDock);
    Forms.push_back(F);
    F->Show();
    F->ManualDock(Site, nullptr, Side);
    return F;
  }

  TForm* Host = nullptr;
  std::vector<TForm*> Forms;
};

TEST_F(DockSplitterDisplayTest, RubberBandsShowWhileTheButtonIsHeld) {
  // A and B side by side in a panel on the right; a panel on the left with
  // its splitter; the rest of the form white.
  auto* Panel = new TKxDockCustomPanel(Host);
  Panel->SetParent(Host);
  Panel->SetBounds(200, 10, 300, 200);
  KxDockSetDockSite(Panel, true);
  auto* Side = new TPanel(Host);
  Side->SetParent(Host);
  Side->SetAlign(alLeft);
  Side->SetWidth(80);
  auto* Split = new TKxDockCustomPanelSplitter(Host);
  Split->SetParent(Host);
  Split->SetLeft(80);
  Split->SetAlign(alLeft);
  Host->Show();
  DockedForm("A", Panel, alLeft);
  DockedForm("B", Panel, alRight);
  ASSERT_TRUE(PumpUntil([&] { return Mapped(Host); })) << "the form was never mapped";
  Settle();

  const struct {
    const char* What;
    TPoint Press, Band;
  } Cases[] = {
      // The zone splitter at 146..150 of the panel, moved to 100: the band
      // inverts A's grabber strip (the form itself is a window of its own).
      {"zone splitter", Panel->ClientToScreen(TPoint(148, 100)), Panel->ClientToScreen(TPoint(100, 15))},
      // The panel splitter at 80..83, moved 50 to the right.
      {"panel splitter", Split->ClientToScreen(TPoint(1, 150)), Split->ClientToScreen(TPoint(51, 150))},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Host->Repaint();
    Settle();
    const TColor Before = OnScreen(Case.Band);
    MoveTo(Case.Press);
    Button(true);
    MoveTo(TPoint((Case.Press.X + Case.Band.X) / 2, Case.Press.Y));
    MoveTo(TPoint(Case.Band.X, Case.Press.Y));
    EXPECT_TRUE(Shows(Case.Band, TColor(Cardinal(Before) ^ 0xFFFFFF)))
        << "the band is on the display while the button is held";
    Button(false);
    Settle();
  }
}

}  // namespace
