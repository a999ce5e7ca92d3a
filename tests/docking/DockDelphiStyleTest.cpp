// The Delphi dock style: its classes, its drops of forms onto forms and the
// merging of a tab host dropped onto another one.
#include <gtest/gtest.h>

#include "DockHostFixture.h"
#include "KxDockDelphiStyle.h"

using namespace dockserver;

namespace {

// Runs the dock hosts with the Delphi style set on the server. The tests drop forms and whole
// hosts with simulated drags, then look at the hosts that result.
class DockDelphiStyle : public DockHosts {
 protected:
  void SetUp() override {
    DockHosts::SetUp();
    Style = new TKxDockDelphiStyle(Main);
    Style->SetName("DelphiStyle");
    // The style is set before any form is dropped, because hosts are made during the drops and
    // have to come from its classes.
    Server->SetDockStyle(Style);
    Pump();
  }
  // Drops the second form on the middle of the first, which joins them as tabs. The result can be
  // null when no host was made, so the callers check it first.
  TKxDockTabHostForm* TabsOf(const char* A, const char* B, Integer X, Integer Y) {
    TForm* F1 = Big(A, X, Y);
    TForm* F2 = Big(B, X, Y + 300);
    DragOnto(F2, F1, F1->ClientWidth() / 2, F1->ClientHeight() / 2);
    return TabHostOf(F1);
  }
};

TEST_F(DockDelphiStyle, ServersAndHostsAreMadeOfTheStylesClasses) {
  EXPECT_TRUE(dynamic_cast<TKxDockDelphiPanel*>(Server->DockPanel(dpLeft)));
  EXPECT_TRUE(dynamic_cast<TKxDockDelphiSplitter*>(Server->Splitter(dpLeft)));
  EXPECT_TRUE(dynamic_cast<TKxDockDelphiTree*>(Server->DockPanel(dpLeft)->DockManager()));
  TForm* A = Big("A", 720, 100);
  TForm* B = Big("B", 720, 420);
  // A drop 3 pixels from the left edge makes a conjoin host, whereas a drop on the middle makes a
  // tab host.
  DragOnto(B, A, 3, A->ClientHeight() / 2);
  TKxDockConjoinHostForm* Host = ConjoinHostOf(A);
  ASSERT_NE(Host, nullptr);
  EXPECT_TRUE(dynamic_cast<TKxDockDelphiConjoinPanel*>(Host->Panel));
  EXPECT_TRUE(dynamic_cast<TKxDockDelphiTree*>(Host->Panel->DockManager()));
  EXPECT_FALSE(Host->DockClient()->GetEnableDock()) << "a conjoin host of this style does not dock itself";
  TKxDockTabHostForm* Tabs = TabsOf("C", "D", 100, 420);
  ASSERT_NE(Tabs, nullptr);
  EXPECT_TRUE(dynamic_cast<TKxDockDelphiTabPageControl*>(Tabs->PageControl));
  EXPECT_TRUE(Tabs->DockClient()->GetEnableDock());
}

TEST_F(DockDelphiStyle, ATabHostDroppedOnAFormsMiddleTakesItAsFirstPage) {
  TKxDockTabHostForm* Tabs = TabsOf("A", "B", 100, 420);
  ASSERT_NE(Tabs, nullptr);
  TForm* C = Big("C", 720, 100);
  // Taken before the drop, since C becomes a page of the host and loses its own place on the
  // screen.
  const TRect Was = C->BoundsRect();
  DragOnto(Tabs, C, C->ClientWidth() / 2, C->ClientHeight() / 2);
  ASSERT_EQ(TabHostOf(C), Tabs);
  EXPECT_EQ(Tabs->PageControl->GetCount(), 3);
  // Although the host was the one dragged, C goes in front of A and B and becomes the active page.
  EXPECT_EQ(Tabs->PageControl->GetDockForm(0), C);
  EXPECT_EQ(Tabs->GetActiveDockForm(), C);
  EXPECT_EQ(Tabs->BoundsRect(), Was) << "the host takes the form's place";
}

TEST_F(DockDelphiStyle, ATabHostDroppedOnTabsHandsOverItsPagesInOrder) {
  TKxDockTabHostForm* Target = TabsOf("A", "B", 100, 100);
  TKxDockTabHostForm* Moved = TabsOf("C", "D", 720, 100);
  ASSERT_TRUE(Target && Moved);
  Target->SetBounds(100, 560, 320, 240);
  Pump();
  TKxDockTabPageControl* P = Target->PageControl;
  // The drop goes onto the page control, not onto a docked form, so the pages of Moved join the
  // existing tabs.
  DragOnto(Moved, P, P->ClientWidth() / 2, P->ClientHeight() / 2);
  Pump();
  ASSERT_EQ(P->GetCount(), 4);
  const char* Order[] = {"A", "B", "C", "D"};
  // The pages of Moved follow those of Target and keep their own order, so C comes before D.
  for (Integer I = 0; I < 4; ++I) EXPECT_EQ(P->GetDockForm(I)->GetName(), Order[I]);
  EXPECT_EQ(HostCount(), 1) << "the emptied host goes";
}

}  // namespace
