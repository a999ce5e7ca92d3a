// The inspector's in-place editor on a real X server: keys typed through the
// XTest extension from a second connection, as a user would.
#include <gtest/gtest.h>

#include "KxInspector.h"
#include "vcl/Forms.h"

// Xlib after the platform headers: its macros clash with platform names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace vcl;
using namespace kx;

namespace {

class InspectorDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display";
    Peer = XOpenDisplay(nullptr);
    ASSERT_NE(Peer, nullptr);
    int Ev, Err, Maj, Min;
    ASSERT_TRUE(XTestQueryExtension(Peer, &Ev, &Err, &Maj, &Min)) << "the X server has no XTest";
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(60, 50, 360, 260);
    Insp = new TKxInspector(Form);
    Insp->SetParent(Form);
    Insp->SetBounds(10, 10, 300, 200);
    Insp->SetWantTabs(true);
    Insp->GetRoot()->SetSortKind(iskNone);
    for (Integer I = 0; I < 3; ++I)
      TKxInspectorVarData::New(Insp->GetRoot(), String(1, char('A' + I)), TypeInfo<Integer>(), &Values[I]);
    Form->Show();
    Form->BringToFront();
    Settle();
  }
  void TearDown() override {
    delete Form;
    Settle();
    if (Peer) XCloseDisplay(Peer);
    StopDisplay();
  }
  void Settle() {
    if (Peer) XSync(Peer, False);
    for (int I = 0; I < 10; ++I) {
      Application->ProcessMessages();
      WaitMessage(20);
    }
  }
  void Click(TPoint Client) {
    const TPoint P = Insp->ClientToScreen(Client);
    XTestFakeMotionEvent(Peer, DefaultScreen(Peer), P.X, P.Y, 0);
    XTestFakeButtonEvent(Peer, 1, True, 0);
    XTestFakeButtonEvent(Peer, 1, False, 0);
    XFlush(Peer);
    Settle();
  }
  // Every key down before any goes up, as fast hands type.
  void Chord(std::initializer_list<KeySym> Syms) {
    for (KeySym S : Syms) XTestFakeKeyEvent(Peer, XKeysymToKeycode(Peer, S), True, 0);
    for (auto It = std::rbegin(Syms); It != std::rend(Syms); ++It)
      XTestFakeKeyEvent(Peer, XKeysymToKeycode(Peer, *It), False, 0);
    XFlush(Peer);
    Settle();
  }
  Display* Peer = nullptr;
  TForm* Form = nullptr;
  TKxInspector* Insp = nullptr;
  Integer Values[3] = {1, 2, 3};
};

TEST_F(InspectorDisplay, ShiftTabInTheEditorGoesBackARow) {
  const Integer Y = Insp->IdxToY(2) + Insp->GetItemHeight() / 2;
  Click(TPoint(Insp->GetDividerAbs() + 30, Y));
  ASSERT_EQ(Insp->GetSelectedIndex(), 2);
  TKxCustomInspectorItem* S = Insp->GetSelected();
  ASSERT_TRUE(S->GetEditCtrl() && S->GetEditCtrl()->Focused());
  Chord({XK_Shift_L, XK_Tab});
  EXPECT_EQ(Insp->GetSelectedIndex(), 1);
  Chord({XK_Shift_L, XK_Tab});
  EXPECT_EQ(Insp->GetSelectedIndex(), 0);
  Chord({XK_Tab});
  EXPECT_EQ(Insp->GetSelectedIndex(), 1);
  ASSERT_TRUE(Insp->GetSelected()->GetEditCtrl());
  EXPECT_TRUE(Insp->GetSelected()->GetEditCtrl()->Focused());
}

}  // namespace
