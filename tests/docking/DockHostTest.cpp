// Conjoin and tab hosts made by dragging one client form onto another,
// emptied by dragging forms back out, and driven by the public routines.
#include <gtest/gtest.h>

#include <regex>

#include "DockHostFixture.h"
#include "vcl/Menus.h"

using namespace dockserver;

namespace {

// Builds conjoin and tab hosts by simulated drags and by the public routines, then checks their
// life from creation to the moment they free themselves. The drop point decides the kind of host:
// near an edge of the target the forms are joined side by side or stacked, in the middle they
// become tabs. Later tests take forms out, hide and show them, and change settings on a host that
// exists. HostCount shows whether an emptied host is really gone, which needs the messages pumped
// first.
TEST_F(DockHosts, AnEdgeDropJoinsTheFormsSideBySideInAHostAtTheTargetsPlace) {
  const struct {
    const char* What;
    Integer X, Y;  // the drop point as a fraction of A's client area, in tenths
    bool BeforeA;  // B lands left of or above A
    bool Across;   // side by side (else stacked)
  } Cases[] = {
      {"left fifth", 0, 5, true, true},
      {"right fifth", 9, 5, false, true},
      {"top band", 5, 0, true, false},
      {"bottom band", 5, 9, false, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TForm* A = Big("A", 720, 100);
    TForm* B = Big("B", 720, 420);
    B->SetFormStyle(fsStayOnTop);
    // Taken before the drag, because A's own bounds change once it sits in the host that takes
    // over its place.
    const TRect Was = A->BoundsRect();
    // The tenths are scaled to the client size and moved in by two pixels. With a client width of
    // 270, 0 gives 2 and 9 gives 245, so both points lie inside the form.
    DragOnto(B, A, A->ClientWidth() * Case.X / 10 + 2, A->ClientHeight() * Case.Y / 10 + 2);
    TKxDockConjoinHostForm* Host = ConjoinHostOf(A);
    ASSERT_NE(Host, nullptr);
    EXPECT_EQ(ConjoinHostOf(B), Host);
    EXPECT_TRUE(Host->Visible());
    EXPECT_EQ(Host->Left(), Was.Left);
    EXPECT_EQ(Host->Top(), Was.Top);
    EXPECT_EQ(Host->Width(), Was.Width());
    EXPECT_EQ(Host->GetLRDockWidth(), B->GetLRDockWidth());
    EXPECT_EQ(Host->GetFormStyle(), fsStayOnTop) << "a stay-on-top form keeps its host on top";
    if (Case.Across) {
      // One comparison serves both sides: for the right fifth BeforeA is false, so B must not be
      // left of A.
      EXPECT_EQ(B->Left() < A->Left(), Case.BeforeA);
    } else {
      EXPECT_EQ(B->Top() < A->Top(), Case.BeforeA);
    }
    EXPECT_EQ(Host->GetText(), "A B ");
    EXPECT_FALSE(A->GetDockSite()) << "forms inside a host are no drop targets";
    // Each case needs its own A and B. The forms are deleted first, then any host still there is
    // freed, so the next case starts with none.
    for (TForm* F : Tools) delete F;
    Tools.clear();
    Pump();
    FreeAllDockableForm();
    EXPECT_EQ(HostCount(), 0);
  }
}

TEST_F(DockHosts, AMiddleDropMakesATabHostNamedAfterBothForms) {
  TForm* A = Big("A", 720, 100);
  TForm* B = Big("B", 720, 420);
  TKxDockTabHostForm* Created = nullptr;
  // The handler is on the client of A, the form that is dropped on, not on that of the dragged B.
  ClientOf(A)->OnTabHostFormCreated = [&](TKxDockClient*, TKxDockTabHostForm* H) { Created = H; };
  DragOnto(B, A, A->ClientWidth() / 2, A->ClientHeight() / 2);
  TKxDockTabHostForm* Host = TabHostOf(A);
  ASSERT_NE(Host, nullptr);
  EXPECT_EQ(Created, Host);
  EXPECT_EQ(TabHostOf(B), Host);
  // The host's name ends in eight upper-case hexadecimal digits that vary, so it is matched by a
  // pattern. The page control's name has no such ending and can be compared directly.
  EXPECT_TRUE(std::regex_match(Host->GetName(), std::regex("TKxDockTabHostForm_A_B_[0-9A-F]{8}"))) << Host->GetName();
  EXPECT_EQ(Host->PageControl->GetName(), "TKxDockTabPageControl_A_B");
  ASSERT_EQ(Host->PageControl->GetCount(), 2);
  EXPECT_EQ(Host->PageControl->GetDockForm(0), A);
  EXPECT_EQ(Host->PageControl->GetDockForm(1), B);
  // An index past the last page gives null instead of an exception.
  EXPECT_EQ(Host->PageControl->GetDockForm(2), nullptr);
  EXPECT_EQ(Host->GetActiveDockForm(), B);
  EXPECT_EQ(Host->GetText(), "B");
  EXPECT_TRUE(Host->Visible());
}

TEST_F(DockHosts, DraggingOneOfTwoFormsOutFreesTheHostAndFloatsTheOther) {
  for (bool Tabs : {false, true}) {
    SCOPED_TRACE(Tabs ? "tab host" : "conjoin host");
    TForm* A = Big("A", 720, 100);
    TForm* B = Big("B", 720, 420);
    DragOnto(B, A, Tabs ? A->ClientWidth() / 2 : 3, A->ClientHeight() / 2);
    // The cast gives both branches the type TForm*, since the two host classes differ.
    TForm* Host = Tabs ? static_cast<TForm*>(TabHostOf(A)) : ConjoinHostOf(A);
    ASSERT_NE(Host, nullptr);
    // Copied now, because the host frees itself when B leaves and must not be read afterwards.
    const TPoint HostAt(Host->Left(), Host->Top());
    if (Tabs) {
      TKxDockTabPageControl* P = TabHostOf(B)->PageControl;
      // B joined second, so its tab has index 1. The drag starts at the middle of that tab: a tab
      // from 40 to 80 is taken at 60.
      const TRect T = P->TabRect(1);
      Drag(P->ClientToScreen(TPoint((T.Left + T.Right) / 2, (T.Top + T.Bottom) / 2)), Empty());
    } else {
      DragOutByGrabber(B, Empty());
    }
    Pump();
    EXPECT_TRUE(B->Floating());
    EXPECT_TRUE(A->Floating()) << "the last form floats";
    EXPECT_EQ(A->HostDockSite(), nullptr);
    EXPECT_TRUE(A->GetDockSite()) << "a floating form is a drop target again";
    EXPECT_EQ(HostCount(), 0) << "the emptied host frees itself";
    EXPECT_NEAR(A->Left(), HostAt.X, 12);
    EXPECT_NEAR(A->Top(), HostAt.Y, 40);
    // Inside the conjoin host A had only part of the width. The 280 set by Big must come back.
    EXPECT_EQ(A->Width(), 280) << "floating at its undocked size";
    for (TForm* F : Tools) delete F;
    Tools.clear();
    Pump();
  }
}

TEST_F(DockHosts, AHostOfThreeStaysWhenOneLeavesAndDocksIntoASidePanel) {
  TForm* A = Big("A", 720, 100);
  TForm* B = Big("B", 720, 420);
  TForm* C = Big("C", 100, 560);
  DragOnto(B, A, 3, A->ClientHeight() / 2);
  TKxDockConjoinHostForm* Host = ConjoinHostOf(A);
  ASSERT_NE(Host, nullptr);
  // The host took over A's size, so it is widened before a third form is dropped at its right
  // edge.
  Host->SetBounds(Host->Left(), Host->Top(), 420, 260);
  Pump();
  // C onto the host's panel: it joins the two.
  DragOnto(C, Host->Panel, Host->Panel->ClientWidth() - 10, Host->Panel->ClientHeight() / 2);
  ASSERT_EQ(ConjoinHostOf(C), Host);
  EXPECT_EQ(Host->GetText(), "A B C ");
  DragOutByGrabber(B, Empty());
  Pump();
  EXPECT_TRUE(B->Floating());
  EXPECT_EQ(ConjoinHostOf(A), Host) << "two forms keep their host";
  EXPECT_EQ(Host->GetText(), "A C ");
  // The host itself docks into the main form's left panel by its caption.
  DragOnto(Host, Main, 3, 150);
  EXPECT_EQ(Host->HostDockSite(), Server->DockPanel(dpLeft));
  EXPECT_GT(Server->DockPanel(dpLeft)->Width(), 0);
  // A still sits in this host while B floats after being dragged out, so only B may be docked
  // there.
  EXPECT_FALSE(IsDockable(Host->Panel, A)) << "a host never takes a form it holds";
  EXPECT_TRUE(IsDockable(Host->Panel, B));
}

TEST_F(DockHosts, HidingAndShowingThroughTheRoutinesFollowsTheHostChain) {
  TForm* A = Big("A", 720, 100);
  TForm* B = Big("B", 720, 420);
  TForm* C = Big("C", 100, 560);
  TForm* D = Big("D", 420, 560);
  DragOnto(B, A, 3, A->ClientHeight() / 2);
  DragOnto(D, C, C->ClientWidth() / 2, C->ClientHeight() / 2);
  TKxDockConjoinHostForm* Conjoin = ConjoinHostOf(A);
  TKxDockTabHostForm* Tabs = TabHostOf(C);
  ASSERT_TRUE(Conjoin && Tabs);
  std::vector<std::string> Events;
  // F is captured by value because the loop variable is gone by the time the handlers run, while
  // Events is captured by reference and outlives the calls made here.
  for (TForm* F : {A, B}) {
    ClientOf(F)->OnFormShow = [&, F](TObject*) { Events.push_back(F->GetName() + " shown"); };
    ClientOf(F)->OnFormHide = [&, F](TObject*) { Events.push_back(F->GetName() + " hidden"); };
  }
  HideDockForm(A);
  EXPECT_FALSE(A->Visible());
  EXPECT_EQ(Conjoin->GetText(), "B ");
  EXPECT_TRUE(Conjoin->Visible());
  HideDockForm(B);
  // The host stayed visible while B was shown. With A and B both hidden it has nothing left to
  // display.
  EXPECT_FALSE(Conjoin->Visible()) << "a host with nothing to show hides";
  EXPECT_FALSE(GetFormVisible(A));
  ShowDockForm(A);
  EXPECT_TRUE(A->Visible());
  EXPECT_TRUE(Conjoin->Visible());
  EXPECT_TRUE(GetFormVisible(A));
  // Showing A also shows the host but leaves B hidden, so there is no entry for B being shown.
  EXPECT_EQ(Events, (std::vector<std::string>{"A hidden", "B hidden", "A shown"}));
  // Showing a tab brings its page to the front and its caption to the host.
  ASSERT_EQ(Tabs->GetActiveDockForm(), D);
  ShowDockForm(C);
  EXPECT_EQ(Tabs->GetActiveDockForm(), C);
  EXPECT_EQ(Tabs->GetText(), "C");
  C->SetText("Renamed");
  // The new caption reaches the host once messages have been pumped.
  Pump();
  EXPECT_EQ(Tabs->GetText(), "Renamed");
  EXPECT_THROW(Tabs->ShowDockedControl(nullptr), EKxDockError);
}

TEST_F(DockHosts, ManualRoutinesBuildHostsAndFloatingEverythingFreesThem) {
  TForm* A = Big("A", 720, 100);
  TForm* B = Big("B", 720, 420);
  TForm* C = Big("C", 100, 560);
  TForm* D = Big("D", 420, 560);
  TForm* E = Big("E", 420, 560);
  TKxDockConjoinHostForm* Conjoin = ManualConjoinDock(nullptr, A, B);
  ASSERT_NE(Conjoin, nullptr);
  EXPECT_TRUE(B->Top() < A->Top()) << "the second form goes on top";
  TKxDockTabHostForm* Tabs = ManualTabDock(Server->DockPanel(dpBottom), C, D);
  ASSERT_NE(Tabs, nullptr);
  EXPECT_EQ(Tabs->HostDockSite(), Server->DockPanel(dpBottom));
  // C and D have pages 0 and 1, so E becomes page 2 and also the active one.
  ManualTabDockAddPage(Tabs, E);
  EXPECT_EQ(Tabs->PageControl->GetDockForm(2), E);
  EXPECT_EQ(Tabs->GetActiveDockForm(), E);
  EXPECT_THROW(ManualTabDockAddPage(nullptr, E), EKxDockError);
  // The tab host in the bottom panel counts just like the floating conjoin host.
  EXPECT_EQ(HostCount(), 2);
  DoFloatAllForm();
  Pump();
  for (TForm* F : {A, B, C, D, E}) EXPECT_TRUE(F->Floating()) << F->GetName();
  EXPECT_EQ(HostCount(), 0);
}

TEST_F(DockHosts, AClientWithoutAPanelClassLeavesNoEmptyHost) {
  TForm* A = Big("A", 720, 100);
  TForm* B = Big("B", 720, 420);
  // Without these classes a host could not get its inner panel or page control. Both calls must
  // return null, leave no host behind and keep the forms floating.
  ClientOf(A)->ConjoinPanelClass = nullptr;
  ClientOf(A)->TabDockClass = nullptr;
  EXPECT_EQ(ClientOf(A)->CreateConjoinHostAndDockControl(A, B, alLeft), nullptr);
  EXPECT_EQ(ClientOf(A)->CreateTabHostAndDockControl(A, B), nullptr);
  Pump();
  EXPECT_EQ(HostCount(), 0);
  EXPECT_TRUE(A->Floating());
  EXPECT_TRUE(B->Floating());
}

TEST_F(DockHosts, HostSettingsReachHostsThatExist) {
  TForm* A = Big("A", 720, 100);
  TForm* B = Big("B", 720, 420);
  DragOnto(B, A, A->ClientWidth() / 2, A->ClientHeight() / 2);
  TKxDockTabHostForm* Host = TabHostOf(A);
  ASSERT_NE(Host, nullptr);
  EXPECT_EQ(Host->GetBorderStyle(), bsSizeToolWin);
  SetTabDockHostBorderStyle(bsSizeable);
  SetDockPageControlHotTrack(true);
  // The menu has no owner, so the test deletes it itself, while the page control still refers to
  // it. The page control must then drop its pointer.
  auto* Menu = new TPopupMenu(nullptr);
  SetDockPageControlPopupMenu(Menu);
  EXPECT_EQ(Host->GetBorderStyle(), bsSizeable);
  EXPECT_TRUE(Host->PageControl->GetHotTrack());
  EXPECT_EQ(Host->PageControl->GetPopupMenu(), Menu);
  delete Menu;
  EXPECT_EQ(Host->PageControl->GetPopupMenu(), nullptr);
  // These settings are not tied to one host, so they are put back for the tests that follow.
  SetTabDockHostBorderStyle(bsSizeToolWin);
  SetDockPageControlHotTrack(false);
  SetDockPageControlPopupMenu(nullptr);
}

}  // namespace
