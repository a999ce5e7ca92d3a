// A host's own dock client takes the settings of the client whose form the
// host was built around.
#include "DockHostFixture.h"
#include "vcl/Menus.h"

using namespace dockserver;

namespace {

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
    ASSERT_EQ(HostCount(), 0);
  }
  // The menu freed later is let go by every client that held it.
  delete Menu;
  EXPECT_EQ(C->GetNCPopupMenu(), nullptr);
}

}  // namespace
