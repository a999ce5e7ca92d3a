// A form freed while it sits in a conjoin or tab host leaves it as an undock
// would: the host keeps the others (and no tab for the freed form), and
// with one form left floats it and goes.
#include "DockHostFixture.h"

using namespace dockserver;

namespace {

TEST_F(DockHosts, AFormFreedInAHostLeavesItLikeAnUndock) {
  for (bool Tabs : {false, true}) {
    SCOPED_TRACE(Tabs ? "tab host" : "conjoin host");
    TForm* A = Big("A", 720, 100);
    TForm* B = Big("B", 720, 420);
    TForm* C = Big("C", 100, 420);
    if (Tabs) {
      DragOnto(B, A, A->ClientWidth() / 2, A->ClientHeight() / 2);
      ASSERT_NE(TabHostOf(A), nullptr);
      ManualTabDockAddPage(TabHostOf(A), C);
    } else {
      DragOnto(B, A, 3, A->ClientHeight() / 2);
      ASSERT_NE(ConjoinHostOf(A), nullptr);
      DragOnto(C, ConjoinHostOf(A), ConjoinHostOf(A)->ClientWidth() - 3, 60);
    }
    Pump();
    TWinControl* Site = A->HostDockSite();
    ASSERT_NE(Site, nullptr);
    ASSERT_EQ(C->HostDockSite(), Site);
    auto Free = [&](TForm* F) {
      Tools.erase(std::find(Tools.begin(), Tools.end(), F));
      delete F;
      Pump();
    };
    Free(B);
    ASSERT_EQ(A->HostDockSite(), Site) << "two forms keep their host";
    EXPECT_EQ(Site->DockClientCount(), 2);
    if (Tabs) {
      EXPECT_EQ(TabHostOf(A)->PageControl->GetCount(), 2) << "no tab is left for the freed form";
      EXPECT_EQ(TabHostOf(A)->PageControl->GetDockForm(1), C);
    }
    Free(C);
    EXPECT_EQ(A->HostDockSite(), nullptr) << "the last form floats";
    EXPECT_EQ(A->Parent(), nullptr);
    EXPECT_EQ(HostCount(), 0) << "and its host goes";
    Free(A);
  }
}

}  // namespace
