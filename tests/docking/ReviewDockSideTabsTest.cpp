// Tab hosts with their tabs on the left or the right, driven by the mouse:
// drawn beside the pages, a tab dragged out of the host, many tabs.
#include <gtest/gtest.h>

#include "DockHostFixture.h"

using namespace dockserver;

namespace {

class ReviewDockSideTabs : public DockHosts {
 protected:
  TKxDockTabPageControl* SideHost(TDockKind Kind, TTabPosition Pos, Integer Forms) {
    Restart(Kind, "SideStyle");
    Style->TabServerOption()->SetTabPosition(Pos);
    std::vector<TForm*> Fs;
    for (Integer I = 0; I < Forms; ++I) {
      TForm* F = Big(("Side" + IntToStr(I)).c_str(), 700, 100 + 30 * I);
      F->SetText("Tool " + IntToStr(I));
      Fs.push_back(F);
    }
    TKxDockTabHostForm* Host = ManualTabDock(nullptr, Fs[0], Fs[1]);
    for (Integer I = 2; I < Forms; ++I) ManualTabDockAddPage(Host, Fs[size_t(I)]);
    Host->SetBounds(150, 150, 320, 240);
    Host->Show();
    Pump();
    return dynamic_cast<TKxDockTabPageControl*>(Fs[0]->HostDockSite());
  }
};

TEST_F(ReviewDockSideTabs, SideTabsAreDrawnBesideThePagesAndADraggedTabLeavesTheHost) {
  for (TDockKind K : {TDockKind::Delphi, TDockKind::VC}) {
    for (TTabPosition Pos : {tpLeft, tpRight}) {
      SCOPED_TRACE(Integer(K) * 10 + Integer(Pos));
      TKxDockTabPageControl* Pages = SideHost(K, Pos, 3);
      ASSERT_TRUE(Pages);
      ASSERT_EQ(Pages->GetTabPosition(), Pos);
      TBitmap Img(Pages->Width(), Pages->Height());
      Pages->PaintTo(Img.Canvas()->GetHandle(), 0, 0);
      // Every tab's text area holds ink of the tab's caption.
      for (Integer I = 0; I < Pages->TabCount(); ++I) {
        const TRect T = Pages->TabRect(I);
        ASSERT_FALSE(T.IsEmpty());
        EXPECT_TRUE(T.Bottom <= Pages->ClientHeight() && T.Left >= 0 && T.Right <= Pages->ClientWidth());
        Integer Ink = 0;
        for (Integer Y = T.Top + 2; Y < T.Bottom - 2; ++Y)
          for (Integer X = T.Left + 2; X < T.Right - 2; ++X)
            if (testsupport::Luma(Img.Canvas()->GetPixel(X, Y)) < 100) ++Ink;
        EXPECT_GT(Ink, 10) << "tab " << I;
      }
      // The last tab dragged far away floats its form.
      TControl* Last = Pages->Pages(2)->Controls(0);
      const TRect T2 = Pages->TabRect(2);
      Drag(Pages->ClientToScreen(TPoint(T2.Left + 6, (T2.Top + T2.Bottom) / 2)), Empty());
      EXPECT_NE(Last->HostDockSite(), Pages);
      EXPECT_EQ(Pages->TabCount(), 2);
      // The tabs left still take clicks.
      const TRect T0 = Pages->TabRect(0);
      SimulateClick(Pages->ClientToScreen(TPoint(T0.Left + 6, (T0.Top + T0.Bottom) / 2)));
      Pump();
      EXPECT_EQ(Pages->GetActivePageIndex(), 0);
    }
  }
}

}  // namespace
