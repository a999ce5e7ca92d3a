// Tab hosts whose tabs stand on the left or the right (the tab option set
// by a form file), and form icons on the auto-hide channel tabs.
#include <gtest/gtest.h>

#include "DockVSNetFixture.h"

using namespace dockserver;

namespace {
using testsupport::At;

class DockSideTabs : public DockHosts {
 protected:
  // The main form read from a form file whose style puts the tabs at Pos.
  void MainFromFile(const char* StyleClass, const char* Pos) {
    RegisterClasses({TKxDockDelphiStyle::StaticClass(), TKxDockVCStyle::StaticClass(), TKxDockVIDStyle::StaticClass(),
                     TKxDockServer::StaticClass()});
    delete Main;
    Main = nullptr;
    String Text = String("object Main: TForm\n"
                         "  Left = 100\n"
                         "  Top = 100\n"
                         "  Width = 600\n"
                         "  Height = 400\n"
                         "  object Style: ") +
                  StyleClass +
                  "\n"
                  "    TabServerOption.TabPosition = " +
                  Pos +
                  "\n"
                  "  end\n"
                  "  object Server: TKxDockServer\n"
                  "    DockStyle = Style\n"
                  "  end\n"
                  "end\n";
    Main = formtext::ReadForm(Text).release();
    Style = dynamic_cast<TKxDockBasicStyle*>(Main->FindComponent("Style"));
    Server = dynamic_cast<TKxDockServer*>(Main->FindComponent("Server"));
    ASSERT_TRUE(Style && Server);
    Main->Show();
    Pump();
  }
};

TEST_F(DockSideTabs, TabsOnEitherSideStandInAColumnBesideThePagesAndTakeClicks) {
  const struct {
    const char* StyleClass;
    const char* Pos;
    TTabPosition Want;
  } Cases[] = {
      {"TKxDockDelphiStyle", "tpLeft", tpLeft},
      {"TKxDockDelphiStyle", "tpRight", tpRight},
      {"TKxDockVCStyle", "tpLeft", tpLeft},
      {"TKxDockVCStyle", "tpRight", tpRight},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(String(C.StyleClass) + " " + C.Pos);
    MainFromFile(C.StyleClass, C.Pos);
    EXPECT_EQ(GetEnumProp(Style->TabServerOption(), "TabPosition"), C.Pos);
    TForm* A = Big("A", 700, 100);
    TForm* B = Big("B", 700, 350);
    A->SetText("Alpha");
    B->SetText("Beta");
    TKxDockTabHostForm* Host = ManualTabDock(nullptr, A, B);
    ASSERT_NE(Host, nullptr);
    Host->Show();
    Pump();
    auto* Pages = dynamic_cast<TKxDockTabPageControl*>(A->HostDockSite());
    ASSERT_NE(Pages, nullptr);
    EXPECT_EQ(Pages->GetTabPosition(), C.Want);
    if (C.Want == tpLeft || C.Want == tpRight) {
      const TRect T0 = Pages->TabRect(0), T1 = Pages->TabRect(1);
      EXPECT_EQ(T0.Left, T1.Left);
      EXPECT_GE(T1.Top, T0.Bottom);
      EXPECT_GE(T0.Width(), Pages->Canvas()->TextWidth("Alpha"));
      // The pages lie beside the column, never under it.
      const TRect Page = Pages->Pages(0)->BoundsRect();
      if (C.Want == tpLeft) {
        EXPECT_EQ(T0.Left, 0);
        EXPECT_GE(Page.Left, T0.Right);
      } else {
        EXPECT_EQ(T0.Right, Pages->ClientWidth());
        EXPECT_LE(Page.Right, T0.Left);
      }
      EXPECT_GT(Page.Height(), Pages->ClientHeight() - 10);
      // A click on the first tab brings its form forward.
      ASSERT_EQ(Pages->GetActivePageIndex(), 1);
      SimulateClick(At(Pages, T0.Left + 4, T0.Top + 4));
      Pump();
      EXPECT_EQ(Pages->GetActivePageIndex(), 0);
      EXPECT_TRUE(A->Visible());
      // The page control's own setting takes either side and back.
      Pages->SetTabPosition(tpTop);
      EXPECT_EQ(Pages->TabRect(0).Top, 0);
      Pages->SetTabPosition(C.Want);
      EXPECT_EQ(Pages->TabRect(0).Left, T0.Left);
    }
    for (auto* F : Tools) delete F;
    Tools.clear();
    Pump();
    FreeAllDockableForm();
    Pump();
  }
}

using DockVSNetIcons = DockVSNet;

TEST_F(DockVSNetIcons, ChannelTabsShowTheFormsIcons) {
  TForm* F = Hidden("F", dpLeft);
  TForm* G = Hidden("G", dpLeft);
  // F gets a red icon; G has none.
  std::vector<uint32_t> Red(16 * 16, 0xFFFF0000u);
  F->Icon()->SetPixels(16, 16, Red);
  ASSERT_FALSE(F->Icon()->GetEmpty());
  ASSERT_TRUE(G->Icon()->GetEmpty());
  TKxDockVSChannel* C = Channel(dpLeft);
  // Red pixels of the painted channel, by the pane whose tab holds them.
  auto RedIn = [&](TKxDockVSPane* Pane) {
    TBitmap Bmp(C->Width(), C->Height());
    C->PaintTo(Bmp.Canvas()->GetHandle(), 0, 0);
    Integer N = 0;
    for (Integer Y = 0; Y < Bmp.Height(); ++Y)
      for (Integer X = 0; X < Bmp.Width(); ++X) {
        const TColor Px = Bmp.Canvas()->GetPixel(X, Y);
        if (GetRValue(Px) > 200 && GetGValue(Px) < 60 && GetBValue(Px) < 60 && C->PaneAtPos(TPoint(X, Y)) == Pane) ++N;
      }
    return N;
  };
  Integer I = -1;
  TKxDockVSPane* PF = nullptr;
  TKxDockVSPane* PG = nullptr;
  for (Integer B = 0; B < C->GetBlockCount(); ++B) {
    if (!PF) PF = C->GetBlock(B)->FindDockControl(F, I);
    if (!PG) PG = C->GetBlock(B)->FindDockControl(G, I);
  }
  ASSERT_TRUE(PF && PG);
  EXPECT_GE(RedIn(PF), 100);  // most of the 16 x 16 icon
  EXPECT_EQ(RedIn(PG), 0);
}

}  // namespace
