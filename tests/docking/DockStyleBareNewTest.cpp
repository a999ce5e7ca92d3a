// A dock style made with a bare new (no AfterConstruction, as code that
// builds its styles by hand does) is as sound as one a form file made: it
// has the option objects of its own classes, with their defaults, and a
// server linked to it builds and lays out its panels.
#include <gtest/gtest.h>

#include <functional>

#include "DockServerFixture.h"
#include "KxDockDelphiStyle.h"
#include "KxDockVCStyle.h"

using namespace dockserver;

namespace {

class DockStyleBareNew : public DockServerClient {};

TEST_F(DockStyleBareNew, StylesHaveTheirOptionsHoweverTheyAreMade) {
  const struct {
    const char* Name;
    std::function<TKxDockBasicStyle*(TComponent*)> Make;
    const char* Conjoin;
    const char* Tab;
  } Styles[] = {
      {"basic", [](TComponent* O) -> TKxDockBasicStyle* { return new TKxDockBasicStyle(O); },
       "TKxDockBasicConjoinServerOption", "TKxDockBasicTabServerOption"},
      {"Delphi", [](TComponent* O) -> TKxDockBasicStyle* { return new TKxDockDelphiStyle(O); },
       "TKxDockBasicConjoinServerOption", "TKxDockBasicTabServerOption"},
      {"VC", [](TComponent* O) -> TKxDockBasicStyle* { return new TKxDockVCStyle(O); },
       "TKxDockVCConjoinServerOption", "TKxDockVCTabServerOption"},
  };
  for (const auto& St : Styles) {
    SCOPED_TRACE(St.Name);
    TKxDockBasicStyle* S = St.Make(Main);
    ASSERT_TRUE(S->ConjoinServerOption());
    ASSERT_TRUE(S->TabServerOption());
    EXPECT_EQ(S->ConjoinServerOption()->ClassName(), St.Conjoin);
    EXPECT_EQ(S->TabServerOption()->ClassName(), St.Tab);
    EXPECT_EQ(S->ConjoinServerOption()->GetGrabbersSize(), 12);
    EXPECT_EQ(S->TabServerOption()->GetTabPosition(), tpTop);
    // AfterConstruction later keeps the options already made.
    TKxDockBasicConjoinServerOption* Made = S->ConjoinServerOption();
    S->AfterConstruction();
    EXPECT_EQ(S->ConjoinServerOption(), Made);
    // Setting the options through the published property works, and a
    // server linked to the style lays out a docked form with them.
    S->ConjoinServerOption()->SetGrabbersSize(15);
    Server->SetDockStyle(S);
    Pump();
    TForm* F = Tool("F", 800, 120);
    ClientOf(F)->SetDockStyle(S);
    DragTo(F, 3, 150);
    EXPECT_EQ(F->HostDockSite(), Server->DockPanel(dpLeft));
    Server->SetDockStyle(nullptr);
    Tools.erase(std::find(Tools.begin(), Tools.end(), F));
    delete F;
    delete S;
    Pump();
  }
}

}  // namespace
