// A main form with the auto-hide style, and tool forms pinned into its
// channels, shared by the auto-hide style's tests.
#pragma once

#include "DockHostFixture.h"
#include "KxDockVSNetStyle.h"

namespace dockserver {

class DockVSNet : public DockHosts {
 protected:
  void SetUp() override {
    DockHosts::SetUp();
    VS = new TKxDockVSNetStyle(Main);
    VS->SetName("VSStyle");
    VS->AfterConstruction();
    Server->SetDockStyle(VS);
    Main->SetBounds(100, 100, 600, 500);
    Pump();
  }
  void TearDown() override {
    Main->SetBounds(100, 100, 600, 500);
    DockHosts::TearDown();
  }
  TForm* Form(const char* Name, Integer X = 800, Integer Y = 120) {
    TForm* F = Tool(Name, X, Y);
    ClientOf(F)->SetDockStyle(VS);
    return F;
  }
  TKxDockVSNETPanel* Side(TKxDockPosition P) { return dynamic_cast<TKxDockVSNETPanel*>(Server->DockPanel(P)); }
  TKxDockVSChannel* Channel(TKxDockPosition P) { return Side(P)->VSChannel; }
  // A form docked into the left panel by a drag, then pinned away.
  TForm* Hidden(const char* Name, TKxDockPosition P = dpLeft) {
    TForm* F = Form(Name);
    // Beside the channel once it shows.
    const Integer In = Channel(P)->GetVisible() ? 25 : 3;
    const TPoint To = P == dpLeft ? TPoint(In, 150) : P == dpRight ? TPoint(Main->ClientWidth() - In, 150)
                      : P == dpTop ? TPoint(250, In) : TPoint(250, Main->ClientHeight() - In);
    DragTo(F, To.X, To.Y);
    EXPECT_EQ(F->HostDockSite(), Side(P)) << Name;
    DockedSize = P == dpLeft || P == dpRight ? F->Width() : F->Height();
    Side(P)->DoAutoHideControl(F);
    Pump();
    return F;
  }
  // Z and A in the left panel, then B dropped onto A's title bar: a tab
  // host of A and B (B in front) in A's place, then pinned away.
  TKxDockTabHostForm* HiddenTabHost(TForm*& A, TForm*& B) {
    TForm* Z = Form("Z");
    A = Form("A", 800, 400);
    B = Form("B", 800, 300);
    DragTo(Z, 3, 150);
    auto DropOn = [&](TForm* F, TControl* Target, Integer X, Integer Y) {
      F->SetFocus();
      Pump();
      Drag(CaptionOf(F), Target->ClientToScreen(TPoint(X, Y)));
      Pump();
    };
    DropOn(A, Z, Z->Width() / 2, Z->Height() - Z->Height() / 8);
    EXPECT_EQ(A->HostDockSite(), Side(dpLeft));
    DropOn(B, A, 40, -9);
    TKxDockTabHostForm* Host = TabHostOf(A);
    EXPECT_EQ(TabHostOf(B), Host);
    if (Host) Side(dpLeft)->DoAutoHideControl(Host);
    Pump();
    return Host;
  }
  // Lets the platform clock run by Ms in steps of 10 ms.
  static void Run(Cardinal Ms) {
    for (Cardinal T = 0; T < Ms; T += 10) {
      AdvanceTickCount(10);
      Pump();
    }
  }
  static void MoveTo(TControl* C, Integer X, Integer Y) {
    SimulateMouseMove(C->ClientToScreen(TPoint(X, Y)));
    Pump();
  }
  TKxDockVSNetStyle* VS = nullptr;
  Integer DockedSize = 0;
};

}  // namespace dockserver
