// A host's own dock client takes the settings of the client whose form the
// host was built around.
#include "DockHostFixture.h"
#include "vcl/Menus.h"

using namespace dockserver;

namespace {

// Covers hosts that are built by ManualTabDock and ManualConjoinDock instead of by dragging. The
// tests check that a new host's client gets the settings of the first form's client, that both
// routines refuse unsuitable forms or sites without leaving anything behind, and that a client can
// find, hide and show its tab host. DoFloatAllForm frees the hosts, so the same forms can be
// joined again.
TEST_F(DockHosts, AHostsClientTakesTheSettingsOfTheClientThatBuiltIt) {
  TForm* A = Big("A", 720, 100);
  TForm* B = Big("B", 720, 420);
  auto* Menu = new TPopupMenu(Main);
  TKxDockClient* C = ClientOf(A);
  C->SetCanFloat(false);
  C->SetDirectDrag(true);
  C->SetShowHint(false);
  C->SetNCPopupMenu(Menu);
  C->SetEachOtherDock(true);
  C->SetTopDock(false);
  for (bool Tabs : {false, true}) {
    SCOPED_TRACE(Tabs ? "tab host" : "conjoin host");
    // A is passed first, so its client is the one whose settings are expected. The casts give both
    // branches one common type.
    TKxDockableForm* Host = Tabs ? static_cast<TKxDockableForm*>(ManualTabDock(nullptr, A, B))
                                 : static_cast<TKxDockableForm*>(ManualConjoinDock(nullptr, A, B));
    ASSERT_NE(Host, nullptr);
    TKxDockClient* H = Host->DockClient();
    EXPECT_FALSE(H->GetCanFloat());
    EXPECT_TRUE(H->GetDirectDrag());
    EXPECT_FALSE(H->GetShowHint());
    EXPECT_EQ(H->GetNCPopupMenu(), Menu);
    EXPECT_FALSE(H->GetTopDock());
    EXPECT_EQ(H->GetDockStyle(), Style);
    DoFloatAllForm();
    Pump();
    // The second pass joins the same A and B, so the first host must be gone by then.
    ASSERT_EQ(HostCount(), 0);
  }
  // The menu freed later is let go by every client that held it.
  delete Menu;
  EXPECT_EQ(C->GetNCPopupMenu(), nullptr);
}

}  // namespace

namespace {

// The routines that build hosts by code check their forms and site before
// anything is made.
TEST_F(DockHosts, HostsByCodeRefuseFormsTheyCannotJoin) {
  TForm* A = Big("A", 720, 100);
  TForm* B = Big("B", 720, 420);
  const struct {
    const char* What;
    TWinControl* Site;
    TForm *First, *Second;
  } Cases[] = {
      {"no second form", nullptr, A, nullptr},
      {"no first form", nullptr, nullptr, B},
      {"one form twice", nullptr, A, A},
      {"a form without a dock client", nullptr, Main, A},
      {"a site inside one of the forms", B, A, B},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // Both routines get the same arguments and must throw before a host exists. The checks below
    // would show one left over or a form already moved.
    EXPECT_THROW(ManualTabDock(Case.Site, Case.First, Case.Second), EKxDockError);
    EXPECT_THROW(ManualConjoinDock(Case.Site, Case.First, Case.Second), EKxDockError);
    Pump();
    EXPECT_EQ(HostCount(), 0);
    EXPECT_EQ(A->HostDockSite(), nullptr);
    EXPECT_EQ(B->HostDockSite(), nullptr);
  }
}

}  // namespace

namespace {

TEST_F(DockHosts, AClientFindsItsTabHostAndShowsAndHidesItsFormThroughIt) {
  TForm* A = Big("A", 720, 100);
  TForm* B = Big("B", 720, 420);
  EXPECT_EQ(ClientOf(A)->FindTabHostForm(), nullptr) << "a floating form has none";
  TKxDockTabHostForm* Host = ManualTabDock(nullptr, A, B);
  ASSERT_NE(Host, nullptr);
  EXPECT_EQ(ClientOf(A)->FindTabHostForm(), Host);
  EXPECT_EQ(ClientOf(B)->FindTabHostForm(), Host);
  // One visible page would keep the host shown, so both forms are hidden before it is checked.
  ClientOf(A)->HideParentForm();
  ClientOf(B)->HideParentForm();
  Pump();
  EXPECT_FALSE(Host->Visible()) << "hiding the last visible form hides its host";
  ClientOf(A)->ShowParentForm();
  Pump();
  EXPECT_TRUE(Host->Visible());
  // Showing A's parent brings back the host and also puts A's page in front, although B was the
  // last one hidden.
  EXPECT_EQ(Host->GetActiveDockForm(), A);
  DoFloatAllForm();
  Pump();
}

}  // namespace
