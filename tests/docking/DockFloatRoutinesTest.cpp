// Floating docked forms through the public routines: one form, a server's
// panels, every form, and the last client of a closing host.
#include "DockServerFixture.h"

using namespace dockserver;

namespace {

using DockFloatRoutines = DockServerClient;

// The main form holds the dock server, so floating it means floating what sits in the server's
// side panels. A goes to the left panel and B to the bottom one, so the check covers more than one
// side, and the main form's bounds are taken beforehand to show it did not move.
TEST_F(DockFloatRoutines, FloatingAServerFormEmptiesItsSidePanelsOnly) {
  TForm* A = Tool("A");
  TForm* B = Tool("B");
  TForm* C = Tool("C");
  DragTo(A, 3, 150);
  DragTo(B, 300, Main->ClientHeight() - 3);
  ASSERT_EQ(A->HostDockSite(), Server->DockPanel(dpLeft));
  ASSERT_EQ(B->HostDockSite(), Server->DockPanel(dpBottom));
  const TRect MainBounds = Main->BoundsRect();
  DoFloatForm(Main);
  Pump();
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(B->HostDockSite(), nullptr);
  EXPECT_TRUE(A->Floating());
  EXPECT_EQ(Main->BoundsRect(), MainBounds) << "the server's form stays where it is";

  // C stayed afloat until now, so DoFloatAllForm gets a docked form of its own to release.
  DragTo(C, 3, 150);
  ASSERT_EQ(C->HostDockSite(), Server->DockPanel(dpLeft));
  DoFloatAllForm();
  Pump();
  EXPECT_EQ(C->HostDockSite(), nullptr);
  DoFloatForm(C);  // a floating form stays as it is
  EXPECT_TRUE(C->Floating());
}

TEST_F(DockFloatRoutines, TheLastClientOfAClosingHostFloatsOverTheHostsFrame) {
  TForm* A = Tool("A");
  DragTo(A, 3, 150);
  ASSERT_FALSE(A->Floating());
  A->SetUndockWidth(150);
  A->SetUndockHeight(90);
  TWinControl* Site = A->HostDockSite();
  const Integer Bd = KxDockGetSysBorderWidth();
  const Integer D = Bd + KxDockGetSysCaptionHeight() + 1;
  // The expected corner is taken while A is still docked. With a border of 4 and a caption of 19,
  // D is 24 and the point is (-7, -24) in the site's client coordinates.
  const TPoint TL = Site->ClientToScreen(TPoint(-Bd - 3, -D));
  DoFloat(Site, A);
  Pump();
  EXPECT_TRUE(A->Floating());
  EXPECT_EQ(A->Left(), TL.X);
  EXPECT_EQ(A->Top(), TL.Y);
  EXPECT_EQ(A->Width(), 150);
}

// Two counters tell the events apart: if both calls raised OnFormShow, Shown would be 2 and Hidden
// 0.
TEST_F(DockFloatRoutines, ClientEventsFollowTheFlag) {
  TForm* A = Tool("A");
  TKxDockClient* C = ClientOf(A);
  int Shown = 0, Hidden = 0;
  C->OnFormShow = [&](TObject*) { ++Shown; };
  C->OnFormHide = [&](TObject*) { ++Hidden; };
  MakeDockClientEvent(A, true);
  MakeDockClientEvent(A, false);
  MakeDockClientEvent(Main, true);  // no client: nothing
  EXPECT_EQ(Shown, 1);
  EXPECT_EQ(Hidden, 1);
  EXPECT_FALSE(C->ParentVisible);
}

}  // namespace
