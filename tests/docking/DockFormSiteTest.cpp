// A floating form dropped onto another form that is a dock site: the target
// form's dock client takes the drop, unless its application turns it off.
#include "DockTestSupport.h"

using namespace docktest;

namespace {

// The dock client of a form that takes other forms, and may veto them.
class TTakingClient : public TTestDockClient {
 public:
  using TTestDockClient::TTestDockClient;
  void FormGetSiteInfo(TKxDockDragDockObject*, TControl*, TRect& Influence, TPoint, bool& CanDock) override {
    GetWindowRect(static_cast<TWinControl*>(Form)->Handle(), Influence);
    CanDock = true;
  }
  void FormDockDrop(TKxDockDragDockObject* Source, Integer, Integer) override { Dropped.push_back(Source->Control()); }
  void CheckIsDockable(TCustomForm* DockForm, bool& CanDock) override {
    Asked.push_back(DockForm);
    CanDock = Allow;
  }
  bool Allow = true;
  std::vector<TControl*> Dropped;
  std::vector<TCustomForm*> Asked;
};

class DockFormSite : public DockFixture {};

TEST_F(DockFormSite, TheTargetFormsClientIsAskedBeforeTheDrop) {
  auto* A = Tool("A", 700, 100);
  auto* T = Tool("T", 100, 550);
  delete Clients()[T];
  auto* Taking = new TTakingClient(T);
  Clients()[T] = Taking;
  KxDockSetDockSite(T, true);
  Pump();
  const TPoint To = At(T, 60, 60);
  for (bool Allow : {false, true}) {
    SCOPED_TRACE(Allow);
    Taking->Allow = Allow;
    Taking->Asked.clear();
    ResetInputState();  // the second press is no double click
    SimulateMouseDown(Caption(A));
    Pump();
    ASSERT_EQ(KxGlobalDockManager->DragControl(), A);
    SimulateMouseMove(To);
    Pump();
    ASSERT_NE(KxGlobalDockManager->DragObject(), nullptr);
    EXPECT_EQ(KxGlobalDockManager->DragObject()->TargetControl(), T);
    SimulateMouseUp(To);
    Pump();
    ASSERT_EQ(Taking->Asked.size(), 1u);
    EXPECT_EQ(Taking->Asked[0], A);
    EXPECT_EQ(Taking->Dropped.size(), Allow ? 1u : 0u);
  }
}

}  // namespace
