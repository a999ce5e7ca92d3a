// What passes between a form and the window manager on a real X server:
// minimising, maximising and restoring, and the form's opacity for the
// compositor. Xvfb has no manager, so a second connection plays its part:
// it writes _NET_WM_STATE on the form's window and reads what the form set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayPump.h"
#include "vcl/Forms.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace vcl;

namespace {

class FormAndWindowManager : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display"; }
  static void TearDownTestSuite() { StopDisplay(); }

  void SetUp() override {
    Manager = XOpenDisplay(nullptr);
    ASSERT_NE(Manager, nullptr);
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 300, 200);
    Form->OnResize = [this](TObject*) { ++Resizes; };
    Form->Show();
    XWin = DisplayWindowOf(Form->Handle());
    ASSERT_NE(XWin, 0u);
    ASSERT_TRUE(PumpUntil([this] {
      XWindowAttributes A;
      return XGetWindowAttributes(Manager, XWin, &A) && A.map_state == IsViewable;
    }));
  }
  void TearDown() override {
    delete Form;
    if (Manager) XCloseDisplay(Manager);
  }

  // What the manager writes when it changes the window's state.
  void ManagerSets(const std::vector<std::string>& States) {
    std::vector<Atom> Atoms;
    for (const auto& S : States) Atoms.push_back(XInternAtom(Manager, S.c_str(), False));
    XChangeProperty(Manager, XWin, XInternAtom(Manager, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Atoms.data()), int(Atoms.size()));
    XFlush(Manager);
  }

  Display* Manager = nullptr;
  TForm* Form = nullptr;
  ::Window XWin = 0;
  int Resizes = 0;
};

// The opacity the form's X window asks the compositor for; -1 for none.
long long OpacityOf(Display* D, ::Window W) {
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  long long Result = -1;
  if (XGetWindowProperty(D, W, XInternAtom(D, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False, XA_CARDINAL, &Type,
                         &Format, &Count, &After, &Data) == Success &&
      Data && Count == 1)
    Result = (long long)(*reinterpret_cast<unsigned long*>(Data) & 0xFFFFFFFFul);
  if (Data) XFree(Data);
  return Result;
}

TEST_F(FormAndWindowManager, FormStateFollowsEachChange) {
  struct TStep {
    std::vector<std::string> States;
    TWindowState Expected;
  };
  const TStep Steps[] = {
      {{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, wsMaximized},
      {{}, wsNormal},
      {{"_NET_WM_STATE_HIDDEN"}, wsMinimized},
      {{"_NET_WM_STATE_ABOVE"}, wsNormal},  // another state only: restored
      // Minimised while maximised shows as minimised.
      {{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_HIDDEN"}, wsMinimized},
      {{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, wsMaximized},
  };
  for (const TStep& S : Steps) {
    ManagerSets(S.States);
    EXPECT_TRUE(PumpUntil([&] { return Form->GetWindowState() == S.Expected; }, 5000))
        << "after " << S.States.size() << " states, expected " << int(S.Expected) << ", got "
        << int(Form->GetWindowState());
    EXPECT_EQ(IsIconic(Form->Handle()), S.Expected == wsMinimized);
    EXPECT_EQ(IsZoomed(Form->Handle()), S.Expected == wsMaximized);
  }
}

TEST_F(FormAndWindowManager, HalfMaximisedStaysNormal) {
  // One direction only is a tiled window, not a maximised one.
  ManagerSets({"_NET_WM_STATE_MAXIMIZED_VERT"});
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(Form->GetWindowState(), wsNormal);
  EXPECT_FALSE(IsZoomed(Form->Handle()));
}

TEST_F(FormAndWindowManager, RestoredFormGetsItsSizeBackAndHearsTheChanges) {
  ManagerSets({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
  ASSERT_TRUE(PumpUntil([this] { return Form->GetWindowState() == wsMaximized; }, 5000));
  EXPECT_GT(Form->Width(), 300);
  const int AfterMax = Resizes;
  EXPECT_GT(AfterMax, 0);
  ManagerSets({});
  ASSERT_TRUE(PumpUntil([this] { return Form->GetWindowState() == wsNormal; }, 5000));
  EXPECT_EQ(Form->BoundsRect(), Bounds(40, 40, 300, 200));
  EXPECT_GT(Resizes, AfterMax);
}

TEST_F(FormAndWindowManager, FormFreedWhileTheStateChangesIsIgnored) {
  ManagerSets({"_NET_WM_STATE_HIDDEN"});
  delete Form;
  Form = nullptr;
  PumpUntil([] { return false; }, 300);  // the late notice finds no window: no crash
  SUCCEED();
}

TEST_F(FormAndWindowManager, OpacityFollowsAlphaBlend) {
  EXPECT_EQ(OpacityOf(Manager, XWin), -1) << "an opaque form carries no opacity";
  struct TCase {
    bool Blend;
    int Value;
    long long Expected;
  };
  const TCase Cases[] = {
      {true, 140, 140LL * 0x01010101},
      {true, 0, 0},
      {true, 255, -1},   // fully opaque: nothing to blend
      {true, 200, 200LL * 0x01010101},
      {false, 200, -1},  // the value is kept, but not used
  };
  for (const TCase& C : Cases) {
    Form->SetAlphaBlend(C.Blend);
    Form->SetAlphaBlendValue(Byte(C.Value));
    XSync(Manager, False);
    EXPECT_TRUE(PumpUntil([&] { return OpacityOf(Manager, XWin) == C.Expected; }, 3000))
        << C.Blend << "/" << C.Value << ": " << OpacityOf(Manager, XWin);
  }
  EXPECT_EQ(Form->GetAlphaBlendValue(), 200);
}

TEST_F(FormAndWindowManager, FormTranslucentBeforeItsWindowExistsShowsSo) {
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetAlphaBlend(true);
  F->SetAlphaBlendValue(90);
  F->SetBounds(80, 80, 120, 90);
  F->Show();
  const ::Window W = DisplayWindowOf(F->Handle());
  ASSERT_NE(W, 0u);
  EXPECT_TRUE(PumpUntil([&] { return OpacityOf(Manager, W) == 90LL * 0x01010101; }, 3000));
  delete F;
}

// What the form asks of the manager when the program changes its state:
// the manager's connection listens on the root window, as a manager does.
TEST_F(FormAndWindowManager, StateSetByTheProgramIsAskedOfTheManager) {
  XSelectInput(Manager, DefaultRootWindow(Manager), SubstructureNotifyMask);
  XSync(Manager, False);
  const Atom State = XInternAtom(Manager, "_NET_WM_STATE", False);
  const Atom MaxV = XInternAtom(Manager, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom MaxH = XInternAtom(Manager, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  const Atom Change = XInternAtom(Manager, "WM_CHANGE_STATE", False);
  // The next request of the form for its window: type and first values.
  auto NextAsk = [&](Atom& Type, long& First, long& Second, long& Third, Integer Ms = 3000) {
    return PumpUntil(
        [&] {
          while (XPending(Manager)) {
            XEvent E;
            XNextEvent(Manager, &E);
            if (E.type == ClientMessage && E.xclient.window == XWin) {
              Type = E.xclient.message_type;
              First = E.xclient.data.l[0];
              Second = E.xclient.data.l[1];
              Third = E.xclient.data.l[2];
              return true;
            }
          }
          return false;
        },
        Ms);
  };
  Atom Type = 0;
  long A = 0, B = 0, C = 0;
  Form->SetWindowState(wsMaximized);
  ASSERT_TRUE(NextAsk(Type, A, B, C));
  EXPECT_EQ(Type, State);
  EXPECT_EQ(A, 1) << "add";
  EXPECT_EQ(Atom(B), MaxV);
  EXPECT_EQ(Atom(C), MaxH);
  Form->SetWindowState(wsNormal);
  ASSERT_TRUE(NextAsk(Type, A, B, C));
  EXPECT_EQ(Type, State);
  EXPECT_EQ(A, 0) << "remove";

  Form->SetWindowState(wsMinimized);
  ASSERT_TRUE(NextAsk(Type, A, B, C));
  EXPECT_EQ(Type, Change);
  EXPECT_EQ(A, IconicState);
  // The manager does it: the window goes and is marked hidden. The form
  // stays minimised and asks nothing more.
  XUnmapWindow(Manager, XWin);
  ManagerSets({"_NET_WM_STATE_HIDDEN"});
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(Form->GetWindowState(), wsMinimized);
  EXPECT_FALSE(NextAsk(Type, A, B, C, 400)) << "no echo of the manager's own change";
  // Restoring maps the window again.
  Form->SetWindowState(wsNormal);
  EXPECT_TRUE(PumpUntil([this] {
    XWindowAttributes W;
    return XGetWindowAttributes(Manager, XWin, &W) && W.map_state == IsViewable;
  }, 3000));
  EXPECT_EQ(Form->GetWindowState(), wsNormal);
}

TEST_F(FormAndWindowManager, FormShownMinimisedOrMaximisedStartsSo) {
  for (TWindowState S : {wsMinimized, wsMaximized}) {
    auto* F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(60, 60, 150, 100);
    F->SetWindowState(S);
    F->Show();
    const ::Window W = DisplayWindowOf(F->Handle());
    ASSERT_NE(W, 0u);
    XSync(Manager, False);
    PumpUntil([] { return false; }, 200);
    XWMHints* H = XGetWMHints(Manager, W);
    ASSERT_NE(H, nullptr);
    EXPECT_TRUE(H->flags & StateHint);
    EXPECT_EQ(H->initial_state, S == wsMinimized ? IconicState : NormalState);
    XFree(H);
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    XGetWindowProperty(Manager, W, XInternAtom(Manager, "_NET_WM_STATE", False), 0, 8, False, XA_ATOM, &Type, &Format,
                       &Count, &After, &Data);
    EXPECT_EQ(Count, S == wsMaximized ? 2u : 0u);
    if (Data) XFree(Data);
    delete F;
  }
}

}  // namespace
