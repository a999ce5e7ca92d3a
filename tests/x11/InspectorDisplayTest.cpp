// The inspector's in-place editor on a real X server: keys typed through the
// XTest extension from a second connection, as a user would.
#include <gtest/gtest.h>

#include "KxInspector.h"
#include "vcl/Forms.h"
#include "XTestPeer.h"

using namespace vcl;
using namespace kx;

namespace {

// Checks that Tab and Shift+Tab typed in the inspector's in-place editor move between rows. The
// fixture fills an inspector with three integer rows bound to its own Values array, then sends
// clicks and keys through the Peer connection. After each input it settles, so the selection can
// be read straight away.
class InspectorDisplay : public XTestPeerTest {
 protected:
  void SetUp() override {
    XTestPeerTest::SetUp();
    if (HasFatalFailure()) return;
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(60, 50, 360, 260);
    Insp = new TKxInspector(Form);
    Insp->SetParent(Form);
    Insp->SetBounds(10, 10, 300, 200);
    Insp->SetWantTabs(true);
    Insp->GetRoot()->SetSortKind(iskNone);
    // String(1, char) builds a one-character name, so the rows are A, B and C, each given the
    // address of its own element in Values.
    for (Integer I = 0; I < 3; ++I)
      TKxInspectorVarData::New(Insp->GetRoot(), String(1, char('A' + I)), TypeInfo<Integer>(), &Values[I]);
    Form->Show();
    Form->BringToFront();
    Settle();
  }
  void TearDown() override {
    // The form goes while the connection is still open, and settling handles what its destruction
    // leaves queued before the base closes down.
    delete Form;
    Settle();
    XTestPeerTest::TearDown();
  }
  void Settle() { XTestPeerTest::Settle(10); }
  // Client is in the inspector's coordinates. Motion, press and release are sent in one flush,
  // with no messages pumped between them.
  void Click(TPoint Client) {
    const TPoint P = Insp->ClientToScreen(Client);
    XTestFakeMotionEvent(Peer, DefaultScreen(Peer), P.X, P.Y, 0);
    XTestFakeButtonEvent(Peer, 1, True, 0);
    XTestFakeButtonEvent(Peer, 1, False, 0);
    XFlush(Peer);
    Settle();
  }
  // Every key down before any goes up, as fast hands type.
  void Chord(std::initializer_list<KeySym> Syms) { XTestPeerTest::Chord(Syms, 10); }
  TForm* Form = nullptr;
  TKxInspector* Insp = nullptr;
  Integer Values[3] = {1, 2, 3};
};

TEST_F(InspectorDisplay, ShiftTabInTheEditorGoesBackARow) {
  // Half an item height below the top of row 2 is its vertical middle; 30 pixels right of the
  // divider puts the click on the value side.
  const Integer Y = Insp->IdxToY(2) + Insp->GetItemHeight() / 2;
  Click(TPoint(Insp->GetDividerAbs() + 30, Y));
  ASSERT_EQ(Insp->GetSelectedIndex(), 2);
  TKxCustomInspectorItem* S = Insp->GetSelected();
  ASSERT_TRUE(S->GetEditCtrl() && S->GetEditCtrl()->Focused());
  // From row 2 the two backward steps reach 1 and then 0, and the plain Tab returns to 1, where
  // the editor must have focus again.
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
