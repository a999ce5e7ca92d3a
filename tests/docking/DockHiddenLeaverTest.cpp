// A hidden form leaving a side panel or a host never takes the forms still
// shown there with it: the panel stays open, the host stays shown.
#include <gtest/gtest.h>

#include <functional>

#include "DockHostFixture.h"
#include "KxDockTree.h"

using namespace dockserver;

namespace {

// Checks what stays behind when a form leaves a dock site, or fails to leave it. One test sends a
// hidden form out of a side panel in three ways, one drags a shown form out of a host that also
// holds a hidden one, and one drops a docked form on a floating form's caption. The messages are
// pumped after each move, so sites, visibility and widths are read once the docking has settled.
class DockHiddenLeaver : public DockHosts {};

TEST_F(DockHiddenLeaver, AHiddenFormLeavingASidePanelKeepsItOpen) {
  const struct {
    const char* How;
    std::function<void(TForm*)> Send;
  } Ways[] = {
      {"floated by code", [](TForm* F) { F->ManualFloat(TRect(820, 400, 980, 520)); }},
      {"floated by the routine", [](TForm* F) { DoFloatForm(F); }},
      {"its side switched off", [](TForm* F) { ClientOf(F)->SetLeftDock(false); }},
  };
  for (const auto& Way : Ways) {
    SCOPED_TRACE(Way.How);
    TForm* A = Tool("A");
    TForm* B = Tool("B", 800, 320);
    DragTo(A, 3, 150);
    ASSERT_TRUE(B->ManualDock(Server->DockPanel(dpLeft), A, alBottom));
    Pump();
    TKxDockPanel* Left = Server->DockPanel(dpLeft);
    ASSERT_EQ(B->HostDockSite(), Left);
    // Read while both forms are shown, so the later comparison fails if either hiding B or sending
    // it away narrows the panel.
    const Integer Width = Left->Width();
    ASSERT_GT(Width, 0);
    HideDockForm(B);
    Pump();
    ASSERT_FALSE(B->Visible());
    Way.Send(B);
    Pump();
    EXPECT_NE(B->HostDockSite(), Left);
    EXPECT_EQ(A->HostDockSite(), Left);
    EXPECT_TRUE(A->Visible());
    EXPECT_EQ(Left->Width(), Width) << "the panel stays open for A";
    EXPECT_TRUE(Server->Splitter(dpLeft)->Visible());
    // Tools is cleared with the deletes because TearDown deletes whatever it still lists. The next
    // way then builds its own A and B.
    for (TForm* F : Tools) delete F;
    Tools.clear();
    Pump();
  }
}

TEST_F(DockHiddenLeaver, AHostLeftWithAShownAndAHiddenFormStaysShown) {
  TForm* A = Big("A", 720, 100);
  TForm* B = Big("B", 720, 420);
  TForm* C = Big("C", 100, 560);
  DragOnto(B, A, 3, A->ClientHeight() / 2);
  TKxDockConjoinHostForm* Host = ConjoinHostOf(A);
  ASSERT_NE(Host, nullptr);
  // The wider host gives C room to land at the panel's right edge, ten pixels inside it.
  Host->SetBounds(Host->Left(), Host->Top(), 420, 260);
  Pump();
  DragOnto(C, Host->Panel, Host->Panel->ClientWidth() - 10, Host->Panel->ClientHeight() / 2);
  ASSERT_EQ(ConjoinHostOf(C), Host);
  HideDockForm(C);
  Pump();
  ASSERT_TRUE(Host->Visible());
  DragOutByGrabber(A, Empty());
  Pump();
  EXPECT_TRUE(A->Floating());
  EXPECT_TRUE(B->Visible()) << "the shown form stays shown";
  EXPECT_TRUE(Host->Visible());
  EXPECT_EQ(ConjoinHostOf(B), Host);
  EXPECT_EQ(ConjoinHostOf(C), Host);
  // The hidden one comes back into its host.
  ShowDockForm(C);
  Pump();
  EXPECT_TRUE(C->Visible());
  EXPECT_EQ(ConjoinHostOf(C), Host);
}

TEST_F(DockHiddenLeaver, ADockedFormDroppedOnAFloatingFormsCaptionStaysInItsPanel) {
  TForm* A = Tool("A");
  TForm* W = Big("W", 700, 500);
  ASSERT_TRUE(A->ManualDock(Server->DockPanel(dpRight), nullptr, alClient));
  Pump();
  TKxDockPanel* Right = Server->DockPanel(dpRight);
  ASSERT_EQ(A->HostDockSite(), Right);
  const Integer Width = Right->Width();
  TRect WR;
  GetWindowRect(W->Handle(), WR);
  // Window coordinates include the frame, so seven pixels below the window's top is on the
  // caption, not in the client area where a drop could dock.
  DragOutByGrabber(A, TPoint(WR.Left + 70, WR.Top + 7));
  Pump();
  EXPECT_EQ(A->HostDockSite(), Right);
  // The dock site alone would not show a lost zone, so the panel's tree is asked as well.
  auto* Tree = static_cast<TKxDockTree*>(Right->GetKxDockManager());
  EXPECT_NE(Tree->FindControlZone(A, true), nullptr) << "the form keeps its zone";
  EXPECT_EQ(Right->Width(), Width);
  EXPECT_EQ(HostCount(), 0);
}

}  // namespace
