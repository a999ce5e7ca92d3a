// Forms hidden while minimised, and minimised while hidden, on a real X
// server. A second connection plays the window manager: it listens on the
// root window and does to the form's window what a manager does.
#include <gtest/gtest.h>

#include "DisplayPump.h"
#include "vcl/Forms.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace vcl;

namespace {

class ReviewHiddenMinimised : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display"; }
  static void TearDownTestSuite() { StopDisplay(); }
  void SetUp() override {
    Manager = XOpenDisplay(nullptr);
    ASSERT_NE(Manager, nullptr);
    XSelectInput(Manager, DefaultRootWindow(Manager), SubstructureNotifyMask);
    XSync(Manager, False);
  }
  void TearDown() override {
    delete Form;
    if (Manager) XCloseDisplay(Manager);
  }
  void ShowForm() {
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 200, 150);
    Form->Show();
    XWin = DisplayWindowOf(Form->Handle());
    ASSERT_NE(XWin, 0u);
    ASSERT_TRUE(PumpUntil([this] { return MapState() == IsViewable; }));
  }
  int MapState() {
    XWindowAttributes A;
    return XGetWindowAttributes(Manager, XWin, &A) ? A.map_state : -1;
  }
  // Whether the form told the manager it withdraws its window: the
  // synthetic UnmapNotify on the root window that withdrawing sends.
  bool WithdrawnSeen(Integer Ms) {
    return PumpUntil(
        [&] {
          while (XPending(Manager)) {
            XEvent E;
            XNextEvent(Manager, &E);
            if (E.type == UnmapNotify && E.xunmap.send_event && E.xunmap.window == XWin) return true;
          }
          return false;
        },
        Ms);
  }
  // The manager iconifies the window as asked: it unmaps it and marks it
  // hidden.
  void ManagerIconifies() {
    XUnmapWindow(Manager, XWin);
    const Atom Hidden = XInternAtom(Manager, "_NET_WM_STATE_HIDDEN", False);
    XChangeProperty(Manager, XWin, XInternAtom(Manager, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Hidden), 1);
    XSync(Manager, False);
    PumpUntil([] { return false; }, 200);
  }
  Display* Manager = nullptr;
  TForm* Form = nullptr;
  ::Window XWin = 0;
};

// Hiding a minimised form takes its window off the screen and off the
// manager's task list: an unmapped (iconic) window is withdrawn as the
// manager conventions ask, not just unmapped again.
TEST_F(ReviewHiddenMinimised, AFormHiddenWhileMinimisedIsWithdrawn) {
  ShowForm();
  Form->SetWindowState(wsMinimized);
  PumpUntil([] { return false; }, 200);
  ManagerIconifies();
  ASSERT_NE(MapState(), IsViewable);
  while (XPending(Manager)) {
    XEvent E;
    XNextEvent(Manager, &E);
  }
  Form->Hide();
  EXPECT_TRUE(WithdrawnSeen(2000));
  EXPECT_FALSE(Form->Visible());
  // Shown again as normal it comes back mapped and restored.
  Form->SetWindowState(wsNormal);
  Form->Show();
  EXPECT_TRUE(PumpUntil([this] { return MapState() == IsViewable; }, 3000));
  EXPECT_EQ(Form->GetWindowState(), wsNormal);
}

// Minimised while hidden: nothing shows; shown later, it starts iconic.
TEST_F(ReviewHiddenMinimised, AFormMinimisedWhileHiddenStaysHiddenAndStartsIconic) {
  ShowForm();
  Form->Hide();
  PumpUntil([] { return false; }, 200);
  Form->SetWindowState(wsMinimized);
  PumpUntil([] { return false; }, 200);
  EXPECT_NE(MapState(), IsViewable);
  EXPECT_FALSE(Form->Visible());
  Form->Show();
  PumpUntil([] { return false; }, 300);
  XWMHints* H = XGetWMHints(Manager, XWin);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->initial_state, IconicState);
  XFree(H);
  EXPECT_EQ(Form->GetWindowState(), wsMinimized);
}

}  // namespace
