// Hosts built by drops in every dock style, through a layout saved and
// loaded back: a tab host docked in a side panel (the load frees it before
// the panel's own layout is read), floating conjoin and tab hosts (read back
// by the tree of their forms' style), and a host made again by a load, onto
// whose caption one of its own forms is dropped.
#include <gtest/gtest.h>

#include <sstream>

#include "DockHostFixture.h"
#include "KxAppIniStorage.h"
#include "KxDockDelphiStyle.h"
#include "KxDockInfo.h"
#include "KxDockVCStyle.h"
#include "KxDockVIDStyle.h"
#include "KxDockVIDVCStyle.h"
#include "KxDockVSNetStyle.h"

using namespace dockserver;

namespace {

using TKind = TDockKind;

const struct {
  TKind Kind;
  const char* Name;
} kStyles[] = {{TKind::Basic, "basic"}, {TKind::Delphi, "Delphi"}, {TKind::VC, "VC"},
               {TKind::VID, "VID"},     {TKind::VSNet, "VS.NET"},  {TKind::VIDVC, "VIDVC"}};

class DockStyleHostLayout : public DockHosts {
 protected:
  void Fresh(TKind K) {
    Restart(K, "HostStyle");
    A = Big("A", 700, 100);
    B = Big("B", 700, 420);
  }
  // Where each form is: in a host (and where the host is), in a site, or
  // floating; and whether it shows.
  std::string Places() {
    auto SiteOf = [](TControl* C) { return C->HostDockSite() ? C->HostDockSite()->GetName() : String("floating"); };
    std::ostringstream S;
    for (TForm* F : Tools) {
      S << F->GetName() << ":";
      if (TKxDockConjoinHostForm* H = ConjoinHostOf(F)) S << "conjoin in " << SiteOf(H);
      else if (TKxDockTabHostForm* H = TabHostOf(F)) S << "tabs in " << SiteOf(H);
      else S << SiteOf(F);
      S << (F->Visible() ? " " : " hidden ");
    }
    return S.str();
  }
  // A layout saved and loaded back puts every form where it was.
  void RoundTrip() {
    const std::string Before = Places();
    TKxAppIniFileStorage S(nullptr);
    ASSERT_NO_THROW(SaveDockTreeToAppStorage(&S, ""));
    ASSERT_NO_THROW(LoadDockTreeFromAppStorage(&S, ""));
    Pump();
    EXPECT_EQ(Places(), Before);
  }
  TForm *A = nullptr, *B = nullptr;
};

// VID and the styles built on it make a tab host of a drop on a side panel
// that holds a form; in the others the routine builds it there.
TEST_F(DockStyleHostLayout, ATabHostDockedInASidePanelComesBack) {
  for (const auto& S : kStyles) {
    SCOPED_TRACE(S.Name);
    Fresh(S.Kind);
    TKxDockPanel* Top = Server->DockPanel(dpTop);
    if (S.Kind == TKind::VID || S.Kind == TKind::VSNet || S.Kind == TKind::VIDVC) {
      DragTo(A, 300, 3);
      ASSERT_EQ(A->HostDockSite(), Top);
      DragTo(B, 300, 3);
    } else {
      ManualTabDock(Top, A, B);
      Pump();
    }
    TKxDockTabHostForm* Tabs = TabHostOf(A);
    ASSERT_NE(Tabs, nullptr);
    ASSERT_EQ(Tabs->HostDockSite(), Top);
    // The load floats every form and frees the emptied tab host before it
    // reads the panel's layout; the panel paints in between.
    RoundTrip();
    if (HasFailure()) return;
  }
}

// A drop on the left edge of a floating form joins the two side by side, on
// its middle as tabs, where the style builds such hosts of floating forms;
// the VC style builds none by drops, the routines build them there.
TEST_F(DockStyleHostLayout, AFloatingHostComesBackInEveryStyle) {
  for (const auto& S : kStyles)
    for (bool AsTabs : {false, true}) {
      SCOPED_TRACE(std::string(S.Name) + (AsTabs ? ", tabs" : ", side by side"));
      Fresh(S.Kind);
      if (S.Kind == TKind::VC) {
        if (AsTabs) ManualTabDock(nullptr, A, B);
        else ManualConjoinDock(nullptr, A, B);
        Pump();
      } else {
        DragOnto(B, A, AsTabs ? A->ClientWidth() / 2 : 3, A->ClientHeight() / 2);
      }
      const bool Built = AsTabs ? TabHostOf(A) != nullptr : ConjoinHostOf(A) != nullptr;
      // VID takes no drop on the middle of a floating form.
      const bool Builds = !(AsTabs && (S.Kind == TKind::VID || S.Kind == TKind::VSNet || S.Kind == TKind::VIDVC));
      ASSERT_EQ(Built, Builds);
      RoundTrip();
      if (HasFailure()) return;
    }
}

// A host made again by a load is, like one made by a drop, no dock site: a
// form dragged out of it by its grabber and let go on the host's caption
// builds no host around the host; the host left with one form goes.
TEST_F(DockStyleHostLayout, AFormLetGoOnItsOwnHostsCaptionAfterALoadLeavesNoHostInAHost) {
  for (const auto& S : kStyles) {
    if (S.Kind == TKind::VC) continue;
    SCOPED_TRACE(S.Name);
    Fresh(S.Kind);
    DragOnto(B, A, 3, A->ClientHeight() / 2);
    ASSERT_NE(ConjoinHostOf(A), nullptr);
    RoundTrip();
    TKxDockConjoinHostForm* H = ConjoinHostOf(A);
    ASSERT_NE(H, nullptr);
    TRect R;
    GetWindowRect(H->Handle(), R);
    DragOutByGrabber(B, TPoint(R.Left + 70, R.Top + 4));
    Pump();
    for (TForm* F : {A, B}) {
      EXPECT_EQ(TabHostOf(F), nullptr) << F->GetName();
      if (TKxDockConjoinHostForm* C = ConjoinHostOf(F)) {
        EXPECT_TRUE(C->Floating()) << F->GetName();
        EXPECT_EQ(C->Panel->DockClientCount(), 2) << F->GetName();
      }
    }
    RoundTrip();
    if (HasFailure()) return;
  }
}

}  // namespace
