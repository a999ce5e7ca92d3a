// The VC dock style: panels that grow with their forms, the expand button
// and the size styles of a column, the drop decided by overlap, painted
// buttons and the stream with its size-style byte.
#include <gtest/gtest.h>

#include "DockHostFixture.h"
#include "KxDockVCStyle.h"

using namespace dockserver;

namespace {

class DockVCStyle : public DockHosts {
 protected:
  void SetUp() override {
    DockHosts::SetUp();
    VCStyle = new TKxDockVCStyle(Main);
    VCStyle->AfterConstruction();
    VCStyle->SetName("VCStyle");
    Server->SetDockStyle(VCStyle);
    Pump();
  }
  TForm* VCTool(const char* Name, Integer X = 800, Integer Y = 120) {
    TForm* F = Tool(Name, X, Y);
    ClientOf(F)->SetDockStyle(VCStyle);
    Pump();
    return F;
  }
  TKxDockPanel* Left() { return Server->DockPanel(dpLeft); }
  TKxDockVCTree* LeftTree() { return dynamic_cast<TKxDockVCTree*>(Left()->DockManager()); }
  TKxDockVCZone* ZoneOf(TControl* C) { return static_cast<TKxDockVCZone*>(LeftTree()->FindControlZone(C, true)); }
  TKxDockVCStyle* VCStyle = nullptr;
};

TEST_F(DockVCStyle, ServersUseTheStylesClassesAndClientsDockOnlyIntoPanels) {
  EXPECT_TRUE(dynamic_cast<TKxDockVCPanel*>(Left()));
  EXPECT_TRUE(dynamic_cast<TKxDockVCSplitter*>(Server->Splitter(dpLeft)));
  ASSERT_TRUE(LeftTree());
  EXPECT_EQ(LeftTree()->Version(), 262160);
  EXPECT_EQ(LeftTree()->GetMinSize(), 20);
  EXPECT_EQ(LeftTree()->GetBorderWidth(), 4);
  auto* Conjoin = dynamic_cast<TKxDockVCConjoinServerOption*>(VCStyle->ConjoinServerOption());
  ASSERT_TRUE(Conjoin);
  EXPECT_EQ(Conjoin->GetBorderWidth(), 4);
  EXPECT_EQ(Conjoin->GetGrabbersSize(), 12);
  EXPECT_EQ(Conjoin->GetSplitterWidth(), 4);
  auto* Tabs = dynamic_cast<TKxDockVCTabServerOption*>(VCStyle->TabServerOption());
  ASSERT_TRUE(Tabs);
  EXPECT_EQ(Tabs->GetTabPosition(), tpTop);
  EXPECT_FALSE(Tabs->GetHotTrack());
  // A linked client drags directly and never docks onto another form; it
  // gets its own setting back when it leaves the style.
  TForm* A = VCTool("A");
  TKxDockClient* C = ClientOf(A);
  EXPECT_FALSE(C->GetEachOtherDock());
  EXPECT_TRUE(C->GetDirectDrag());
  C->SetEachOtherDock(true);
  EXPECT_FALSE(C->GetEachOtherDock()) << "the style refuses the switch";
  C->SetDockStyle(nullptr);
  EXPECT_TRUE(C->GetEachOtherDock());
  C->SetDockStyle(VCStyle);
  TForm* B = VCTool("B", 800, 400);
  DragOnto(B, A, A->ClientWidth() / 2, A->ClientHeight() / 2);
  EXPECT_EQ(B->HostDockSite(), nullptr) << "no host form is built around two clients";
  EXPECT_EQ(HostCount(), 0);
}

TEST_F(DockVCStyle, APanelGrowsWithAFormBesideItsFormsAndShrinksWhenItHides) {
  TForm* A = VCTool("A");
  DragTo(A, 3, 150);
  ASSERT_EQ(A->HostDockSite(), Left());
  const Integer One = Left()->Width();
  TForm* B = VCTool("B", 800, 400);
  B->SetLRDockWidth(130);
  DragTo(B, One + 4, 150);
  ASSERT_EQ(B->HostDockSite(), Left());
  EXPECT_EQ(Left()->Width(), One + 130 + LeftTree()->GetBorderWidth()) << "the panel grows, A keeps its width";
  EXPECT_GT(B->Left(), A->Left() + A->Width());
  EXPECT_EQ(A->Height(), B->Height());
  const Integer Two = Left()->Width();
  B->Hide();
  Pump();
  EXPECT_LT(Left()->Width(), Two);
  EXPECT_GE(Left()->Width(), One - LeftTree()->GetBorderWidth());
  B->Show();
  Pump();
  EXPECT_EQ(Left()->Width(), Two) << "showing it again grows the panel back";
}

}  // namespace
