// The public docking routines on a dock server's form: docking rules, drop
// regions, hiding and showing docked forms, the undock record and the
// loading bracket.
#include "DockServerFixture.h"

using namespace dockserver;

namespace {

// The docking routines are called directly and their results compared with the state of the forms,
// panels and dock clients; drags serve only to get a form docked first. This style class adds no
// behaviour and exists to differ in class from the style the fixture uses. The region test and the
// loading test need no server and run without the fixture.
class TOtherDockStyle : public TKxDockBasicStyle {
  VCL_DECLARE_CLASS(TOtherDockStyle, TKxDockBasicStyle)
 public:
  using TKxDockBasicStyle::TKxDockBasicStyle;
};
VCL_CLASS_EX(TOtherDockStyle, TKxDockBasicStyle, nullptr, (void)0)

using DockRoutines = DockServerClient;

TEST(DockRegions, ComputeDockingRectCutsTheClientAreaIntoFiveRegions) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(50, 60, 100, 100);
  // The client size is set after the bounds, whose 100 by 100 includes any border. With a client
  // area of exactly 100 by 100, the numbers in the table are plain client offsets.
  F->SetClientWidth(100);
  F->SetClientHeight(100);
  // The routine takes the point in client coordinates but returns the rectangle in screen
  // coordinates, so the expected rectangles are shifted by this origin.
  const TPoint O = F->ClientToScreen(TPoint(0, 0));
  const struct {
    TPoint At;
    TAlign Region;
    TRect R;
  } Cases[] = {
      {{10, 50}, alLeft, {0, 0, 50, 100}},   {{50, 10}, alTop, {0, 0, 100, 50}},
      {{95, 50}, alRight, {50, 0, 100, 100}}, {{50, 90}, alBottom, {0, 50, 100, 100}},
      {{50, 50}, alClient, {20, 20, 80, 80}}, {{20, 0}, alTop, {0, 0, 100, 50}},
      {{19, 0}, alLeft, {0, 0, 50, 100}},
  };
  // The last two cases fix the border between regions: (19, 0) lies on the top edge yet gives the
  // left half, while (20, 0) gives the top half. Left therefore wins inside its strip of 20. The
  // middle point gives the inset 20 to 80, not a half.
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.At.X) + "," + std::to_string(C.At.Y));
    TRect R;
    EXPECT_EQ(ComputeDockingRect(F.get(), R, C.At), C.Region);
    EXPECT_EQ(R, TRect(C.R.Left + O.X, C.R.Top + O.Y, C.R.Right + O.X, C.R.Bottom + O.Y));
  }
  // A point outside the client area, or no control at all, gives alNone and must leave the
  // caller's rectangle as it was.
  TRect Untouched(1, 2, 3, 4);
  EXPECT_EQ(ComputeDockingRect(F.get(), Untouched, TPoint(-1, 50)), alNone);
  EXPECT_EQ(Untouched, TRect(1, 2, 3, 4));
  EXPECT_EQ(ComputeDockingRect(nullptr, Untouched, TPoint(0, 0)), alNone);
  const std::pair<Integer, const char*> States[] = {{0, "Unknown"}, {1, "Docking"}, {2, "Floating"}, {3, "3"}, {-1, "-1"}};
  for (const auto& [State, Text] : States) EXPECT_EQ(DockStateStr(State), Text) << State;
}

TEST_F(DockRoutines, IsDockableFollowsSidesStylesAndEachOtherDock) {
  TForm* A = Tool("A");
  TForm* B = Tool("B", 800, 320);
  TKxDockPanel* Left = Server->DockPanel(dpLeft);
  EXPECT_TRUE(IsDockable(Left, A));
  ClientOf(A)->SetLeftDock(false);
  EXPECT_FALSE(IsDockable(Left, A));
  EXPECT_TRUE(IsDockable(Server->DockPanel(dpTop), A));
  // The server's switch overrules the client, which still allows the top side.
  Server->SetEnableDock(false);
  EXPECT_FALSE(IsDockable(Server->DockPanel(dpTop), A));
  Server->SetEnableDock(true);
  // A form without a dock client docks nowhere.
  std::unique_ptr<TForm> Plain(CreateNewForm<TForm>(nullptr));
  EXPECT_FALSE(IsDockable(Left, Plain.get()));
  // Onto a floating form (no parent): the dragged form's own EachOtherDock.
  EXPECT_TRUE(IsDockable(B, A));
  ClientOf(A)->SetEachOtherDock(false);
  EXPECT_FALSE(IsDockable(B, A));
  ClientOf(A)->SetEachOtherDock(true);
  // Forms dock only among components of the same style class.
  auto* Other = new TOtherDockStyle(Main);
  ClientOf(A)->SetDockStyle(Other);
  // The top panel is asked because LeftDock is still off, so the left one would refuse whatever
  // the style. Top was allowed earlier, which leaves the style as the only difference.
  EXPECT_FALSE(IsDockable(Server->DockPanel(dpTop), A));
}

TEST_F(DockRoutines, HidingTheLastFormOfAPanelCollapsesItAndShowingReopensIt) {
  TForm* A = Tool("A");
  TForm* B = Tool("B", 800, 320);
  DragTo(A, 3, 150);
  DragTo(B, 3, 150);
  TKxDockPanel* Left = Server->DockPanel(dpLeft);
  ASSERT_EQ(B->HostDockSite(), Left);
  int Shown = 0, Hidden = 0;
  ClientOf(A)->OnFormShow = [&](TObject*) { ++Shown; };
  ClientOf(A)->OnFormHide = [&](TObject*) { ++Hidden; };
  // B goes first, so the panel still has a visible form and keeps its width; only hiding A as well
  // brings it to 0. Both counters hang on A's client, so hiding B does not count.
  HideDockForm(B);
  EXPECT_EQ(Left->Width(), 100) << "one form still shows";
  HideDockForm(A);
  EXPECT_EQ(Hidden, 1);
  EXPECT_EQ(Left->Width(), 0);
  EXPECT_FALSE(Server->Splitter(dpLeft)->Visible());
  EXPECT_EQ(A->HostDockSite(), Left) << "a hidden form keeps its site";
  EXPECT_FALSE(GetFormVisible(A));
  ShowDockForm(A);
  EXPECT_EQ(Shown, 1);
  EXPECT_TRUE(A->Visible());
  EXPECT_EQ(Left->Width(), 100);
  EXPECT_TRUE(GetFormVisible(A));
  // A visible form in a collapsed panel is not on screen.
  Left->SetWidth(0);
  EXPECT_FALSE(GetFormVisible(A));
}

TEST_F(DockRoutines, TheUndockRecordKeepsThePanelAFormLeftFrom) {
  TForm* A = Tool("A");
  DragTo(A, 3, 150);
  TKxDockPanel* Left = Server->DockPanel(dpLeft);
  ASSERT_EQ(A->HostDockSite(), Left);
  // Moving between panels keeps the old record.
  ResetDockClient(ClientOf(A), Server->DockPanel(dpRight));
  EXPECT_EQ(ClientOf(A)->LastDockSite(), nullptr);
  // With no target the form counts as leaving for the desktop, and now the panel and the screen
  // position are recorded.
  ResetDockClient(ClientOf(A), nullptr);
  EXPECT_EQ(ClientOf(A)->LastDockSite(), Left);
  // Taken while A is still docked, when its Left and Top are relative to the panel; after
  // RestoreChild they are screen coordinates.
  const TPoint Corner = Left->ClientToScreen(TPoint(A->Left(), A->Top()));
  EXPECT_EQ(ClientOf(A)->UnDockLeft, Corner.X);
  EXPECT_EQ(ClientOf(A)->UnDockTop, Corner.Y);
  // Restoring floats the form there and remembers the panel.
  ClientOf(A)->RestoreChild();
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(A->Left(), Corner.X);
  EXPECT_EQ(ClientOf(A)->LastDockSite(), Left);
  EXPECT_EQ(Left->Width(), 0);
}

TEST_F(DockRoutines, APanelFreedFromOutsideFloatsTheFormsOfTheOthers) {
  TForm* A = Tool("A");
  DragTo(A, 3, 150);
  ASSERT_EQ(A->HostDockSite(), Server->DockPanel(dpLeft));
  // A is docked on the left, not in the deleted panel. Losing one panel takes the server's other
  // panels along, so A has to float and survive them.
  delete Server->DockPanel(dpTop);
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(Server->DockPanel(dpLeft), nullptr);
  EXPECT_FALSE(A->ComponentState().Contains(csDestroying));
  EXPECT_EQ(A->GetName(), "A");
}

TEST(DockLoading, UnbalancedEndsLeaveTheCounterAtZero) {
  EXPECT_FALSE(KxGlobalDockIsLoading());
  // A counter that went below zero would stand at -2 after these two calls, and the
  // BeginDockLoading below would bring it to -1, not to a loading state.
  EndDockLoading();
  EndDockLoading();
  // The lock count is compared with this starting value, so the test does not depend on it being
  // zero.
  const Integer Locks = KxDockLockCount();
  BeginDockLoading();
  EXPECT_TRUE(KxGlobalDockIsLoading());
  EXPECT_TRUE(KxDockIsLoading());
  BeginDockLoading();
  EXPECT_EQ(KxDockLockCount(), Locks + 1) << "nested brackets lock once";
  // The first end closes the inner bracket only; loading lasts until the outermost one is closed,
  // and the lock is released with it.
  EndDockLoading();
  EXPECT_TRUE(KxGlobalDockIsLoading());
  EndDockLoading();
  EXPECT_FALSE(KxGlobalDockIsLoading());
  EXPECT_FALSE(KxDockIsLoading());
  EXPECT_EQ(KxDockLockCount(), Locks);
}

}  // namespace
