// A tool form dragged by its caption onto a dock panel of another form on a
// real X server (Xvfb, started by run-display-test.sh), with the real
// pointer moved through the XTest extension.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "KxDockSupportControl.h"
#include "KxDockVSNetStyle.h"
#include "vcl/Forms.h"
#include "DisplayPump.h"
#include "XTestPeer.h"

using namespace vcl;
using namespace kx;

namespace {

// A tool form whose caption starts a dock drag, as a dock client's does.
class TToolForm : public TForm {
 public:
  using TForm::TForm;
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_NCLBUTTONDOWN && M.WParam == WPARAM(HTCAPTION)) {
      KxGlobalDockManager->BeginDrag(this, false, -1);
      return;
    }
    TForm::WndProc(M);
  }
};

class DockingDisplayTest : public XTestPeerTest {
 protected:
  void SetUp() override {
    XTestPeerTest::SetUp();
    if (HasFatalFailure()) return;
    SavedManager = KxGlobalDockManager;
    KxGlobalDockManager = new TKxDockManager;
  }
  void TearDown() override {
    delete Tool;
    delete Host;
    delete KxGlobalDockManager;
    KxGlobalDockManager = SavedManager;
    XTestPeerTest::TearDown();
  }
  TForm* Host = nullptr;
  kx::TKxDockManager* SavedManager = nullptr;
  TForm* Tool = nullptr;
};

TEST_F(DockingDisplayTest, AToolFormDraggedOntoThePanelDocksThereAndShowsItsGrabber) {
  Host = CreateNewForm<TForm>(nullptr);
  Host->SetCaption("Host");
  Host->SetBounds(40, 40, 420, 300);
  auto* Panel = new TKxDockCustomPanel(Host);
  Panel->SetParent(Host);
  Panel->SetBounds(10, 10, 300, 200);
  KxDockSetDockSite(Panel, true);
  Tool = CreateNewForm<TToolForm>(nullptr);
  Tool->SetName("Tool");
  Tool->SetCaption("Tool");
  Tool->SetBounds(560, 80, 180, 140);
  Tool->SetColor(clWindow);
  Tool->SetDragKind(dkDock);
  Tool->SetDragMode(dmAutomatic);
  Host->Show();
  Tool->Show();
  ASSERT_TRUE(PumpUntil([&] { return Mapped(Host) && Mapped(Tool); })) << "the forms were never mapped";

  TRect R;
  GetWindowRect(Tool->Handle(), R);
  MoveTo(TPoint(R.Left + 40, R.Top + 8));
  XTestFakeButtonEvent(Peer, 1, True, 0);
  XFlush(Peer);
  ASSERT_TRUE(PumpUntil([] { return KxGlobalDockManager->DragControl() != nullptr; })) << "no drag started";
  const TPoint Target = Panel->ClientToScreen(TPoint(150, 100));
  for (int Step = 1; Step <= 5; ++Step)
    MoveTo(TPoint(R.Left + 40 + (Target.X - R.Left - 40) * Step / 5, R.Top + 8 + (Target.Y - R.Top - 8) * Step / 5));
  ASSERT_TRUE(PumpUntil([&] {
    auto* D = KxGlobalDockManager->DragObject();
    return D && D->TargetControl() == Panel;
  })) << "the panel never became the target";
  XTestFakeButtonEvent(Peer, 1, False, 0);
  XFlush(Peer);
  ASSERT_TRUE(PumpUntil([&] { return Tool->HostDockSite() == Panel; })) << "the tool form never docked";
  EXPECT_EQ(Tool->Parent(), Panel);
  EXPECT_EQ(Tool->BoundsRect(), TRect(0, 18, 300, 200));
  EXPECT_EQ(KxGlobalDockManager->DragObject(), nullptr);

  // The screen shows the grabber above the docked form: its first raised
  // bar is highlight over face, and the form's own colour below.
  Host->Repaint();
  const TPoint Origin = Panel->ClientToScreen(TPoint(0, 0));
  TRect HR;
  GetWindowRect(Host->Handle(), HR);
  bool Shown = false;
  for (int Attempt = 0; Attempt < 50 && !Shown; ++Attempt) {
    Settle();
    XImage* Img = XGetImage(Peer, DisplayWindowOf(Host->Handle()), Origin.X - HR.Left, Origin.Y - HR.Top, 300, 200,
                            AllPlanes, ZPixmap);
    ASSERT_NE(Img, nullptr);
    auto Px = [&](int X, int Y) { return TColor(XGetPixel(Img, X, Y) & 0xFFFFFF); };
    auto Rgb = [](TColor C) {
      const Cardinal V = Cardinal(ColorToRGB(C));
      return TColor(((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF));
    };
    Shown = Px(50, 3) == Rgb(clBtnHighlight) && Px(50, 5) == Rgb(clBtnShadow) && Px(50, 12) == Rgb(clBtnFace) &&
            Px(100, 100) == Rgb(clWindow);
    XDestroyImage(Img);
  }
  EXPECT_TRUE(Shown) << "the docked layout is not on the screen";
}

// A form pinned into the left channel of the auto-hide style slides out
// over the main form while the real pointer rests on its tab, on the real
// timers, and slides back once the pointer has left it.
TEST_F(DockingDisplayTest, AnAutoHiddenFormSlidesOutUnderTheRestingPointerAndBackWhenItLeaves) {
  Host = CreateNewForm<TForm>(nullptr);
  Host->SetName("Host");
  Host->SetCaption("Host");
  Host->SetBounds(40, 40, 520, 360);
  Host->SetColor(clWindow);
  auto* Style = new TKxDockVSNetStyle(Host);
  Style->AfterConstruction();
  auto* Server = new TKxDockServer(Host);
  Server->SetDockStyle(Style);
  Tool = CreateNewForm<TForm>(nullptr);
  Tool->SetName("Tool");
  Tool->SetCaption("Tool");
  Tool->SetBounds(600, 80, 180, 140);
  Tool->SetColor(clLime);
  auto* Client = new TKxDockClient(Tool);
  Client->SetDockStyle(Style);
  Host->Show();
  Tool->Show();
  ASSERT_TRUE(PumpUntil([&] { return Mapped(Host) && Mapped(Tool); })) << "the forms were never mapped";
  auto* Side = dynamic_cast<TKxDockVSNETPanel*>(Server->DockPanel(dpLeft));
  ASSERT_TRUE(Side);
  ASSERT_TRUE(Tool->ManualDock(Side, nullptr, alClient));
  Settle();
  ASSERT_EQ(Tool->HostDockSite(), Side);
  Side->DoAutoHideControl(Tool);
  Settle();
  TKxDockVSChannel* Channel = Side->VSChannel;
  ASSERT_TRUE(Channel && Channel->GetVisible());
  TKxDockVSPopupPanel* Popup = Channel->VSPopupPanel;
  ASSERT_EQ(Tool->HostDockSite(), Popup);
  ASSERT_FALSE(Popup->GetVisible());
  const Integer PaneWidth = Channel->FindPane(Tool)->Width;

  // What the screen shows at a point of the main form's client area.
  auto Screen = [&](const TPoint& ClientPoint) {
    Host->Repaint();
    Settle();
    TRect HR;
    GetWindowRect(Host->Handle(), HR);
    const TPoint P = Host->ClientToScreen(ClientPoint);
    return OnDisplay(Host, P.X - HR.Left, P.Y - HR.Top);
  };
  const TPoint Inside(Channel->Width() + PaneWidth / 2, Host->ClientHeight() / 2);
  EXPECT_EQ(Screen(Inside), ColorToRGB(clWindow)) << "nothing covers the main form yet";

  // The pointer rests on the tab: the popup slides out.
  Integer TabY = 0;
  while (TabY < Channel->Height() && !Channel->PaneAtPos(TPoint(10, TabY))) ++TabY;
  ASSERT_LT(TabY, Channel->Height()) << "no tab on the channel";
  MoveTo(Channel->ClientToScreen(TPoint(10, TabY + 10)));
  ASSERT_TRUE(PumpUntil([&] { return Popup->GetVisible(); })) << "the popup never started to slide";
  ASSERT_TRUE(PumpUntil([&] { return Popup->Left() == Channel->Left() + Channel->Width(); }))
      << "the popup never reached the channel's edge";
  EXPECT_EQ(Popup->Width(), PaneWidth);
  bool Covered = false;
  for (int Attempt = 0; Attempt < 50 && !Covered; ++Attempt) Covered = Screen(Inside) == ColorToRGB(clLime);
  EXPECT_TRUE(Covered) << "the slid-out form is not on the screen";

  // The pointer leaves for the far side of the main form: the popup slides
  // back after the hold time and the main form shows again.
  MoveTo(Host->ClientToScreen(TPoint(Host->ClientWidth() - 20, Host->ClientHeight() - 20)));
  ASSERT_TRUE(PumpUntil([&] { return !Popup->GetVisible(); })) << "the popup never slid back";
  EXPECT_EQ(Screen(Inside), ColorToRGB(clWindow));
  EXPECT_EQ(Tool->HostDockSite(), Popup) << "the form stays auto-hidden";
}

}  // namespace
