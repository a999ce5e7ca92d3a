// A dock site whose handler fails during a drag: the drag ends (the mouse is
// let go, the dragged form hears the end) and the error reaches the
// application's handler, for the platform's drag as for the dock manager's.
#include <gtest/gtest.h>

#include <memory>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "../support/FormSupport.h"

using namespace vcl;

namespace {

using testsupport::At;
using testsupport::Pump;

TEST(DockDragFailure, AFailingTargetEndsThePlatformsDrag) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(100, 100, 400, 300);
  auto* Site = new TPanel(F.get());
  Site->SetParent(F.get());
  Site->SetBounds(200, 20, 150, 200);
  Site->SetDockSite(true);
  int Overs = 0;
  Site->OnDockOver = [&](TObject*, TDragDockObject*, Integer, Integer, TDragState, bool&) {
    ++Overs;
    throw EOutOfResources("Not enough storage is available for the drop image");
  };
  std::unique_ptr<TForm> Tool(CreateNewForm<TForm>(nullptr));
  Tool->SetBounds(600, 100, 160, 120);
  auto* Grip = new TPanel(Tool.get());
  Grip->SetParent(Tool.get());
  Grip->SetBounds(10, 10, 100, 60);
  Grip->SetDragKind(dkDock);
  Grip->SetDragMode(dmAutomatic);
  int Ends = 0;
  Grip->OnEndDock = [&](TObject*, TObject*, Integer, Integer) { ++Ends; };
  std::vector<String> Errors;
  auto SavedHandler = Application->OnException;
  Application->OnException = [&](TObject*, Exception* E) { Errors.push_back(E->Message()); };
  F->Show();
  Tool->Show();
  Pump();
  SimulateMouseDown(At(Grip, 20, 20));
  Pump();
  SimulateMouseMove(At(Grip, 40, 40));
  SimulateMouseMove(At(Site, 50, 50));
  SimulateMouseMove(At(Site, 60, 60));
  Pump();
  EXPECT_GE(Overs, 1);
  EXPECT_FALSE(Grip->Dragging()) << "the drag ended with the failure";
  EXPECT_EQ(Ends, 1);
  ASSERT_FALSE(Errors.empty());
  EXPECT_NE(Errors[0].find("Not enough storage"), std::string::npos);
  EXPECT_EQ(GetCapture(), HWND(0));
  // The release after it drops nothing, and a new drag works.
  SimulateMouseUp(At(Site, 60, 60));
  Pump();
  EXPECT_EQ(Grip->Parent(), Tool.get());
  Site->OnDockOver = nullptr;
  SimulateMouseDown(At(Grip, 20, 20));
  Pump();
  SimulateMouseMove(At(Grip, 40, 40));
  SimulateMouseMove(At(Site, 50, 50));
  SimulateMouseUp(At(Site, 50, 50));
  Pump();
  EXPECT_EQ(Grip->HostDockSite(), Site);
  Application->OnException = SavedHandler;
}

}  // namespace
