// An inspector beside an active design surface on a real X server: a click
// on a row and typed keys reach the inspector's editor, and a click on the
// design gives the surface its keys back. Input goes through XTest from a
// second connection; nothing sets the focus by hand.
#include <gtest/gtest.h>

#include "KxDesignSurface.h"
#include "KxInspector.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "XTestPeer.h"

using namespace vcl;
using namespace kx;

namespace {

class InspectorBesideDesign : public XTestPeerTest {
 protected:
  void SetUp() override {
    XTestPeerTest::SetUp();
    if (HasFatalFailure()) return;
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 760, 440);
    Design = new TKxDesignPanel(Form);
    Design->SetName("Design");
    Design->SetParent(Form);
    Design->SetBounds(8, 8, 400, 390);
    Designed = new TButton(Design);
    Designed->SetName("Designed");
    Designed->SetParent(Design);
    Designed->SetBounds(24, 24, 100, 30);
    Designed->SetCaption("OK");
    Insp = new TKxInspector(Form);
    Insp->SetParent(Form);
    Insp->SetBounds(416, 8, 320, 390);
    Insp->SetDivider(120);
    Form->Show();
    Form->BringToFront();
    Design->SetActive(true);
    Design->Surface()->Select(Designed);
    Insp->SetInspectObject(Designed);
    Settle();
  }
  void TearDown() override {
    delete Form;
    Settle();
    XTestPeerTest::TearDown();
  }
  void Settle() { XTestPeerTest::Settle(10); }
  void ClickAt(TPoint Screen) {
    XTestFakeMotionEvent(Peer, DefaultScreen(Peer), Screen.X, Screen.Y, 0);
    XTestFakeButtonEvent(Peer, 1, True, 0);
    XTestFakeButtonEvent(Peer, 1, False, 0);
    XFlush(Peer);
    Settle();
  }
  void Chord(std::initializer_list<KeySym> Syms) { XTestPeerTest::Chord(Syms, 10); }
  TForm* Form = nullptr;
  TKxDesignPanel* Design = nullptr;
  TButton* Designed = nullptr;
  TKxInspector* Insp = nullptr;
};

TEST_F(InspectorBesideDesign, ARowClickedTakesTypedKeysAndTheDesignKeepsItsOwn) {
  Integer Row = -1;
  for (Integer I = 0; I < Insp->VisibleCount(); ++I)
    if (Insp->VisibleItems(I)->GetDisplayName() == "Caption") Row = I;
  ASSERT_GE(Row, 0);
  Insp->SetTopIndex(Row);
  Settle();
  const Integer Y = Insp->IdxToY(Row) - Insp->IdxToY(Insp->GetTopIndex()) + Insp->GetItemHeight() / 2;
  ClickAt(Insp->ClientToScreen(TPoint(Insp->GetDividerAbs() - 20, Y)));
  ASSERT_EQ(Insp->GetSelectedIndex(), Row);
  ASSERT_NE(Insp->GetSelected()->GetEditCtrl(), nullptr);
  EXPECT_TRUE(Insp->GetSelected()->GetEditCtrl()->Focused());
  Chord({XK_End});
  Chord({XK_Shift_L, XK_Home});
  Chord({XK_Shift_L, XK_g});
  Chord({XK_o});
  Chord({XK_Return});
  EXPECT_EQ(Designed->Caption(), "Go");
  EXPECT_EQ(Designed->GetLeft(), 24) << "the editor's keys did not move the designed button";
  // A click on the designed button gives the surface the keys: Ctrl+Right
  // moves it by a pixel.
  ClickAt(Designed->ClientToScreen(TPoint(50, 15)));
  ASSERT_EQ(Design->Surface()->Count(), 1);
  Chord({XK_Control_L, XK_Right});
  EXPECT_EQ(Designed->GetLeft(), 25);
  EXPECT_EQ(Designed->Caption(), "Go");
}

}  // namespace
