// A random walk of user steps over a server with side panels and client
// forms: drops onto sides and onto each other, drags out by grabber or tab,
// closes, frees and new forms. After each step every form docked in a side
// panel has its zone, and a layout round trip puts every form back where it
// was. The seeds are fixed, so a failure repeats; its trace names the steps.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "DockHostFixture.h"
#include "KxAppIniStorage.h"
#include "KxDockInfo.h"
#include "KxDockSupportProc.h"
#include "KxDockDelphiStyle.h"
#include "KxDockVCStyle.h"
#include "KxDockVIDStyle.h"
#include "KxDockVIDVCStyle.h"
#include "KxDockVSNetStyle.h"

using namespace dockserver;

namespace {

class DockRandomWalk : public DockHosts {
 protected:
  // A new main form and server with a style of kind K (0 basic, 1 Delphi,
  // 2 VC, 3 VID, 4 VS.NET, 5 VIDVC), no forms.
  void Fresh(int K) {
    Pump();
    for (auto* F : Tools) delete F;
    Tools.clear();
    Pump();
    FreeAllDockableForm();
    delete Main;
    Main = nullptr;
    Pump();
    ResetInputState();
    NewMain();
    TKxDockBasicStyle* S = nullptr;
    switch (K) {
      case 0: S = new TKxDockBasicStyle(Main); break;
      case 1: S = new TKxDockDelphiStyle(Main); break;
      case 2: S = new TKxDockVCStyle(Main); break;
      case 3: S = new TKxDockVIDStyle(Main); break;
      case 4: S = new TKxDockVSNetStyle(Main); break;
      default: S = new TKxDockVIDVCStyle(Main); break;
    }
    S->SetName("WalkStyle");
    S->AfterConstruction();
    Server->SetDockStyle(S);
    Style = S;
    Main->SetBounds(100, 100, 600, 500);
    Pump();
  }
  // Where each form is: its site's name (a host by its kind), or floating;
  // and whether it shows.
  std::string Places() {
    std::ostringstream S;
    for (TForm* F : Tools) {
      S << F->GetName() << ":";
      if (ConjoinHostOf(F)) S << "conjoin";
      else if (TabHostOf(F)) S << "tabs";
      else if (TWinControl* Site = F->HostDockSite()) S << Site->GetName();
      else S << "floating";
      S << (F->Visible() ? " " : "- ");
    }
    return S.str();
  }
  // A press on F's grabber, or on its tab, and a release on an empty spot.
  void DragOut(TForm* F) {
    TWinControl* Site = F->HostDockSite();
    if (auto* Pages = dynamic_cast<TKxDockTabPageControl*>(Site)) {
      auto* Sheet = dynamic_cast<TKxDockTabSheet*>(F->Parent());
      if (!Sheet || !Pages->Visible()) return;
      const TRect T = Pages->TabRect(Sheet->GetPageIndex());
      if (T.IsEmpty()) return;
      Drag(Pages->ClientToScreen(TPoint((T.Left + T.Right) / 2, (T.Top + T.Bottom) / 2)), Empty());
      return;
    }
    if (!Site || !Site->Visible() || !F->Visible()) return;
    const bool LeftGrabber = Site->GetAlign() == alTop || Site->GetAlign() == alBottom;
    const TPoint P = LeftGrabber ? TPoint(F->Left() - 9, F->Top() + 12) : TPoint(F->Left() + 12, F->Top() - 9);
    Drag(Site->ClientToScreen(P), Empty());
  }
  TForm* NewForm(std::mt19937& Rng) {
    for (int I = 0;; ++I) {
      const std::string Name = "W" + std::to_string(I);
      bool Used = false;
      for (TForm* F : Tools) Used = Used || F->GetName() == Name;
      if (Used) continue;
      std::uniform_int_distribution<int> X(650, 1000), Y(80, 500);
      return Big(Name.c_str(), X(Rng), Y(Rng));
    }
  }
  TForm* Floating(std::mt19937& Rng) {
    std::vector<TForm*> L;
    for (TForm* F : Tools)
      if (!F->HostDockSite() && F->Visible()) L.push_back(F);
    return L.empty() ? nullptr : L[std::uniform_int_distribution<size_t>(0, L.size() - 1)(Rng)];
  }
  // Ops 10 and 11 add a double click on a floating form's caption and a
  // hide by code to the steps.
  void Walk(unsigned Seed, int Steps, int Ops = 10) {
    std::mt19937 Rng(Seed);
    for (int I = 0; I < 4; ++I) NewForm(Rng);
    std::string Trace = "seed " + std::to_string(Seed) + ":";
    for (int Step = 0; Step < Steps; ++Step) {
      const int Op = std::uniform_int_distribution<int>(0, Ops - 1)(Rng);
      TForm* F = Tools.empty() ? nullptr : Tools[std::uniform_int_distribution<size_t>(0, Tools.size() - 1)(Rng)];
      Trace += " " + std::to_string(Op) + (F ? F->GetName() : String("-"));
      SCOPED_TRACE(Trace);
      switch (Op) {
        case 0:
        case 1: {  // onto a side of the main form
          if (TForm* G = Floating(Rng)) {
            const TPoint Sides[] = {{3, 150}, {Main->ClientWidth() - 3, 150}, {300, 3}, {300, Main->ClientHeight() - 3}};
            const TPoint P = Sides[std::uniform_int_distribution<int>(0, 3)(Rng)];
            DragTo(G, P.X, P.Y);
          }
          break;
        }
        case 2: {  // onto a form docked in a side panel, near one of its edges
          TForm* G = Floating(Rng);
          if (G && F && F != G && dynamic_cast<TKxDockPanel*>(F->HostDockSite()) && F->Visible()) {
            std::uniform_int_distribution<int> X(2, std::max(2, F->Width() - 3)), Y(2, std::max(2, F->Height() - 3));
            const TPoint P = Main->ScreenToClient(F->ClientToScreen(TPoint(X(Rng), Y(Rng))));
            DragTo(G, P.X, P.Y);
          }
          break;
        }
        case 3: {  // onto another floating form: an edge or the middle
          TForm* G = Floating(Rng);
          TForm* H = Floating(Rng);
          const bool Edge = std::uniform_int_distribution<int>(0, 1)(Rng) == 1;
          if (G && H && G != H) DragOnto(G, H, Edge ? 3 : H->ClientWidth() / 2, H->ClientHeight() / 2);
          break;
        }
        case 4:
        case 5:
          if (F) DragOut(F);
          break;
        case 6:  // closed: with the grabber's button where it has one on top
          if (F) {
            TWinControl* Site = F->HostDockSite();
            if (dynamic_cast<TKxDockPanel*>(Site) && Site->Visible() && F->Visible() &&
                Site->GetAlign() != alTop && Site->GetAlign() != alBottom)
              SimulateClick(Site->ClientToScreen(TPoint(F->Left() + F->Width() - 11, F->Top() - 10)));
            else
              F->Close();
            Pump();
          }
          break;
        case 7:
          if (F) {
            Tools.erase(std::find(Tools.begin(), Tools.end(), F));
            delete F;
            Pump();
          }
          break;
        case 8:
          if (Tools.size() < 6) NewForm(Rng);
          break;
        case 9:
          if (F) {
            ShowDockForm(F);
            Pump();
          }
          break;
        case 10:
          if (F && F->Floating() && F->Visible()) {
            SimulateDblClick(CaptionOf(F));
            Pump();
          }
          break;
        case 11:
          if (F) {
            HideDockForm(F);
            Pump();
          }
          break;
      }
      for (int P = 0; P < 4; ++P) {
        TKxDockPanel* D = Server->DockPanel(TKxDockPosition(P));
        auto* T = static_cast<TKxDockTree*>(D->GetKxDockManager());
        for (Integer I = 0; I < D->DockClientCount(); ++I)
          EXPECT_NE(T->FindControlZone(D->DockClients(I), true), nullptr)
              << D->DockClients(I)->GetName() << " docked in " << D->GetName() << " without a zone";
      }
      const std::string Before = Places();
      TKxAppIniFileStorage S(nullptr);
      ASSERT_NO_THROW(SaveDockTreeToAppStorage(&S, ""));
      ASSERT_NO_THROW(LoadDockTreeFromAppStorage(&S, ""));
      Pump();
      EXPECT_EQ(Places(), Before);
      if (HasFailure()) return;
    }
  }
};

TEST_F(DockRandomWalk, LayoutsComeBackAfterEveryStep) {
  // Seed 17 once left a docked form without its zone (dropped on another
  // form's caption); the others walk through hosts, hidden forms and frees.
  for (unsigned Seed : {17u, 1u, 42u, 101u, 2024u}) {
    Walk(Seed, 40);
    if (HasFailure()) return;
    for (TForm* F : Tools) delete F;
    Tools.clear();
    Pump();
    FreeAllDockableForm();
    Pump();
  }
}

// The same walk in every style, with restores and hides among the steps.
// Seeds that once went wrong: in VID a tab host docked in a side panel was
// freed by the load while the panel still painted it (47517); in VS.NET a
// floating conjoin host's layout was refused (23760); in VID a host made
// again by a load took a drop of its own form onto its caption and the
// layout then did not come back (15841).
TEST_F(DockRandomWalk, LayoutsComeBackAfterEveryStepInEveryStyle) {
  // The basic style walks in the test above.
  const struct {
    int Kind;
    unsigned Seed;
  } Walks[] = {{1, 15841u}, {2, 23760u}, {3, 47517u}, {3, 15841u}, {4, 23760u}, {5, 47517u}};
  for (const auto& W : Walks) {
    SCOPED_TRACE("style " + std::to_string(W.Kind));
    Fresh(W.Kind);
    Walk(W.Seed, 40, 12);
    if (HasFailure()) return;
  }
}

}  // namespace
