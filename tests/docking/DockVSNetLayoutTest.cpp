// The auto-hide style's forms in whole layouts: saved with their hidden
// tabs and loaded back into the channel, and forms that leave the popup
// panel by code taking their tabs and kept places along.
#include <gtest/gtest.h>

#include "DockVSNetFixture.h"
#include "KxAppIniStorage.h"
#include "KxDockInfo.h"

using namespace dockserver;

namespace {

class DockVSNetStored : public DockVSNet {
 protected:
  TKxDockTree* SideTree() { return dynamic_cast<TKxDockTree*>(Side(dpLeft)->DockManager()); }
  // The channel's tabs by form name, "+" shown and "-" hidden.
  std::string Tabs() {
    TKxDockVSChannel* C = Channel(dpLeft);
    std::string S;
    for (Integer I = 0; I < C->GetBlockCount(); ++I)
      for (auto& P : C->GetBlock(I)->Panes) S += P->DockForm->GetName() + (P->Visible ? "+" : "-");
    return S;
  }
};

TEST_F(DockVSNetStored, ALayoutKeepsAutoHiddenFormsAndTheirHiddenTabs) {
  TForm* A = Hidden("A");
  TForm* B = Hidden("B");
  TForm* E = Form("E");
  DragTo(E, 25, 150);
  ASSERT_EQ(E->HostDockSite(), Side(dpLeft));
  VS->HideDockForm(ClientOf(B));
  ClientOf(A)->VSPaneWidth = 150;
  Channel(dpLeft)->MouseDown(mbLeft, TShiftState(), 10, 14);  // A out while saving
  Run(400);
  ASSERT_TRUE(Channel(dpLeft)->VSPopupPanel->GetVisible());
  TKxAppIniFileStorage S(nullptr);
  SaveDockTreeToAppStorage(&S, "");
  EXPECT_FALSE(Channel(dpLeft)->VSPopupPanel->GetVisible()) << "saving closes the popup";
  EXPECT_NE(S.ReadString("Forms\\FormNames").find("A;B;Main@LeftDockPanel_PopupPanel;"), String::npos)
      << S.ReadString("Forms\\FormNames");

  DoFloatAllForm();
  Pump();
  EXPECT_EQ(Tabs(), "") << "floating every form empties the channel";
  EXPECT_FALSE(Channel(dpLeft)->GetVisible());
  ASSERT_TRUE(A->Floating());
  Integer Hides = 0;
  ClientOf(B)->OnFormHide = [&](TObject*) { ++Hides; };

  LoadDockTreeFromAppStorage(&S, "");
  Pump();
  TKxDockVSChannel* C = Channel(dpLeft);
  EXPECT_EQ(A->HostDockSite(), C->VSPopupPanel);
  EXPECT_EQ(B->HostDockSite(), C->VSPopupPanel);
  EXPECT_EQ(E->HostDockSite(), Side(dpLeft));
  EXPECT_EQ(Tabs(), "A+B-");
  EXPECT_GE(Hides, 1) << "the hidden tab's form hears it is hidden";
  EXPECT_EQ(C->FindPane(A)->Width, 150) << "the stored pane width";
  EXPECT_TRUE(C->GetVisible());
  EXPECT_FALSE(C->VSPopupPanel->GetVisible()) << "the popup comes back closed";
  // A's place in the side panel was kept: the pin takes it back there.
  UnAutoHideDockForm(A);
  Pump();
  EXPECT_EQ(A->HostDockSite(), Side(dpLeft));
  EXPECT_EQ(Tabs(), "B-");
}

TEST_F(DockVSNetStored, APopupPanelNameResolvesToThePopupOrToNothing) {
  TKxDockInfoTree T;
  EXPECT_EQ(T.FindControlOfName("Main@LeftDockPanel_PopupPanel"), Channel(dpLeft)->VSPopupPanel)
      << "a short form name is no reason to take the side panel";
  EXPECT_EQ(T.FindControlOfName("Main@LeftDockPanel"), Side(dpLeft));
  // A side panel without a channel: the popup's layout must not land in it.
  Side(dpRight)->DestroyVSChannel();
  EXPECT_EQ(T.FindControlOfName("Main@RightDockPanel_PopupPanel"), nullptr);
  EXPECT_EQ(T.FindControlOfName("Main@RightDockPanel"), Side(dpRight));
}

TEST_F(DockVSNetStored, AnAutoHiddenTabHostComesBackWithTheTabsItShowed) {
  TForm *A = nullptr, *B = nullptr;
  TKxDockTabHostForm* Host = HiddenTabHost(A, B);
  ASSERT_NE(Host, nullptr);
  // A (the page behind) keeps its tab, B's is hidden.
  VS->HideDockForm(ClientOf(B));
  ASSERT_EQ(Tabs(), "A+B-");
  TKxAppIniFileStorage S(nullptr);
  SaveDockTreeToAppStorage(&S, "");
  DoFloatAllForm();
  Pump();
  LoadDockTreeFromAppStorage(&S, "");
  Pump();
  EXPECT_EQ(Tabs(), "A+B-");
  EXPECT_TRUE(Channel(dpLeft)->GetVisible());
  // Docked back, the host shows A and keeps B hidden.
  UnAutoHideDockForm(A);
  Pump();
  ASSERT_NE(TabHostOf(A), nullptr);
  EXPECT_EQ(TabHostOf(A)->HostDockSite(), Side(dpLeft));
  EXPECT_TRUE(A->GetVisible());
  EXPECT_FALSE(B->GetVisible());
}

TEST_F(DockVSNetStored, AFormTakenOutOfThePopupByCodeTakesItsTabAndPlaceAlong) {
  TForm* A = Hidden("A");
  TForm* B = Hidden("B");
  A->ManualDock(nullptr, nullptr, alNone);
  Pump();
  EXPECT_TRUE(A->Floating());
  EXPECT_EQ(Tabs(), "B+");
  EXPECT_EQ(SideTree()->FindControlZone(A, true), nullptr) << "no place is kept for it";
  // Freed later, nothing points at it any more.
  Tools.erase(std::find(Tools.begin(), Tools.end(), A));
  delete A;
  Pump();
  Side(dpLeft)->Repaint();
  // Floating the server's forms takes the rest out of the channel.
  DoFloatForm(Main);
  Pump();
  EXPECT_TRUE(B->Floating());
  EXPECT_EQ(Tabs(), "");
  EXPECT_FALSE(Channel(dpLeft)->GetVisible());
  EXPECT_EQ(SideTree()->FindControlZone(B, true), nullptr);
  Tools.erase(std::find(Tools.begin(), Tools.end(), B));
  delete B;
  Pump();
  Side(dpLeft)->Repaint();
}

}  // namespace
