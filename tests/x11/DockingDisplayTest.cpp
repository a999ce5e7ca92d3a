// A tool form dragged by its caption onto a dock panel of another form on a
// real X server (Xvfb, started by run-display-test.sh), with the real
// pointer moved through the XTest extension.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "KxDockSupportControl.h"
#include "vcl/Forms.h"

// Xlib after the platform headers: its macros clash with platform names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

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

bool PumpUntil(const std::function<bool()>& Done, Integer Ms = 10000) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End) return false;
    Application->ProcessMessages();
    WaitMessage(20);
  }
  Application->ProcessMessages();
  return true;
}

class DockingDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display";
    Peer = XOpenDisplay(nullptr);
    ASSERT_NE(Peer, nullptr);
    int Ev, Err, Maj, Min;
    ASSERT_TRUE(XTestQueryExtension(Peer, &Ev, &Err, &Maj, &Min)) << "the X server has no XTest";
    SavedManager = KxGlobalDockManager;
    KxGlobalDockManager = new TKxDockManager;
  }
  void TearDown() override {
    delete Tool;
    delete Host;
    delete KxGlobalDockManager;
    KxGlobalDockManager = SavedManager;
    if (Peer) XCloseDisplay(Peer);
    StopDisplay();
  }
  void Settle() {
    XSync(Peer, False);
    for (int I = 0; I < 5; ++I) {
      Application->ProcessMessages();
      WaitMessage(20);
    }
  }
  void MoveTo(const TPoint& P) {
    XTestFakeMotionEvent(Peer, DefaultScreen(Peer), P.X, P.Y, 0);
    XFlush(Peer);
    Settle();
  }
  bool Mapped(TForm* F) {
    XWindowAttributes A;
    return XGetWindowAttributes(Peer, DisplayWindowOf(F->Handle()), &A) && A.map_state == IsViewable;
  }

  Display* Peer = nullptr;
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

}  // namespace
