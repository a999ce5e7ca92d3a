// Forms freed while they sit auto-hidden in a side channel, alone or as the
// pages of a tab host, in any order with their host and the main form.
#include <gtest/gtest.h>

#include <algorithm>

#include "DockVSNetFixture.h"

using namespace dockserver;

namespace {

// Learns when the component it watches is freed.
class TGoneFlag : public TComponent {
 public:
  explicit TGoneFlag(TComponent* Watched) : TComponent(nullptr) { Watched->FreeNotification(this); }
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove) Gone = true;
  }
  bool Gone = false;
};

class DockVSNetFreed : public DockVSNet {
 protected:
  // Frees a tool form; without Settle its emptied host is not yet released.
  void Free(TForm* F, bool Settle = true) {
    Tools.erase(std::find(Tools.begin(), Tools.end(), F));
    delete F;
    if (Settle) Pump();
  }
  // The channel still works: its remaining tabs paint and slide out.
  void ChannelStillWorks(TKxDockVSChannel* C) {
    C->Invalidate();
    Pump();
    MoveTo(C, 10, 14);
    Run(500);
    MoveTo(Main, Main->ClientWidth() / 2, Main->ClientHeight() / 2);
    Run(2000);
  }
};

TEST_F(DockVSNetFreed, APageFreedTakesOnlyItsOwnTabAlong) {
  TForm *A = nullptr, *B = nullptr;
  TKxDockTabHostForm* Host = HiddenTabHost(A, B);
  ASSERT_NE(Host, nullptr);
  TKxDockVSChannel* C = Channel(dpLeft);
  ASSERT_EQ(C->GetBlockCount(), 1);
  Free(B);
  ASSERT_EQ(C->GetBlockCount(), 1) << "the host with A keeps its block";
  TKxDockVSBlock* Block = C->GetBlock(0);
  ASSERT_EQ(Block->PaneCount(), 1);
  EXPECT_EQ(Block->Pane(0)->DockForm, A);
  EXPECT_EQ(Block->Pane(0)->Index, 0);
  EXPECT_EQ(C->FindPane(Host), Block->Pane(0));
  C->PopupDockForm(A);
  Run(400);
  EXPECT_EQ(C->GetActiveDockForm(), A);
  EXPECT_TRUE(A->GetVisible());
  ChannelStillWorks(C);
}

TEST_F(DockVSNetFreed, PagesAndTheirHostFreedInEitherOrderLeaveNoTab) {
  for (bool HostFirst : {false, true}) {
    SCOPED_TRACE(HostFirst ? "host first" : "pages first");
    TForm *A = nullptr, *B = nullptr;
    TKxDockTabHostForm* Host = HiddenTabHost(A, B);
    ASSERT_NE(Host, nullptr);
    TKxDockVSChannel* C = Channel(dpLeft);
    ASSERT_EQ(C->GetBlockCount(), 1);
    if (HostFirst) {
      delete Host;
      Pump();
      EXPECT_EQ(C->GetBlockCount(), 0);
      Free(A);
      Free(B);
    } else {
      // The host is freed before the release its emptying asked for.
      Free(A, false);
      Free(B, false);
      EXPECT_EQ(C->GetBlockCount(), 0);
      delete Host;
      Pump();
    }
    EXPECT_EQ(C->GetBlockCount(), 0);
    EXPECT_FALSE(C->GetVisible());
    ChannelStillWorks(C);
    EXPECT_EQ(C->ActivePane, nullptr);
    // Z, still docked in the side panel, goes before the next round.
    while (!Tools.empty()) Free(Tools.back());
    FreeAllDockableForm();
    Pump();
  }
}

TEST_F(DockVSNetFreed, TheMainFormFreedWithFormsAutoHiddenLeavesThemFreeable) {
  TForm *A = nullptr, *B = nullptr;
  TKxDockTabHostForm* Host = HiddenTabHost(A, B);
  ASSERT_NE(Host, nullptr);
  TForm* D = Hidden("D");
  TForm* E = Hidden("E", dpRight);
  Channel(dpLeft)->PopupDockForm(D);
  Run(40);
  TGoneFlag HostGone(Host);  // the host may float away and be released
  delete Main;
  Main = nullptr;
  Pump();
  // The forms and the host outlive the main form and still free cleanly.
  Free(D);
  Free(A);  // the host keeps B, or lets go of it and is released
  E->SetVisible(true);
  Pump();
  Free(E);
  if (!HostGone.Gone) delete Host;
  Pump();
  Free(B);
  NewMain();
}

}  // namespace
