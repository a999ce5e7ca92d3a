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

}  // namespace
