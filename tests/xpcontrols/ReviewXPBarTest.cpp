// The task-pane bar driven the way users and handlers do: handlers that
// free what they are handed, actions freed under items, bars without a
// window, and a program ending while bars roll.
#include <chrono>
#include <climits>
#include <functional>

#include "KxXPBar.h"
#include "XPTestSupport.h"

namespace {
using namespace kx;
using namespace xptest;

class ReviewXPBarTest : public XPFormFixture {
 protected:
  TKxXPBar* NewBar(std::initializer_list<const char*> Captions, Integer Y = 10) {
    auto* B = Add<TKxXPBar>(10, Y, 160);
    B->SetText("Tasks");
    B->SetRollDelay(1);
    for (const char* C : Captions) B->GetItems()->Add()->SetCaption(C);
    return B;
  }
  void ClickItem(TKxXPBar* B, Integer Index) {
    TRect R;
    B->GetItemRect(Index, R);
    ClickAt(B, 20, R.Top + 10);
  }
};

// Handlers of the roll that free the bar which fired them.
TEST_F(ReviewXPBarTest, CollapseHandlersMayFreeTheBar) {
  struct Case {
    const char* Name;
    TKxXPBarOnCollapsedChangeEvent TKxXPBar::*Event;
  };
  for (const Case& C : {Case{"Before", &TKxXPBar::BeforeCollapsedChange},
                        Case{"On", &TKxXPBar::OnCollapsedChange}}) {
    SCOPED_TRACE(C.Name);
    TKxXPBar* B = NewBar({"A", "B"});
    (B->*C.Event) = [B](TObject*, bool) { delete B; };
    ClickAt(B, 40, B->GetTopSpace() + 10);
    for (Integer I = 0; I < 10; ++I) {
      CheckSynchronize(5);
      Pump();
    }
    EXPECT_EQ(Form->ControlCount(), 0);
  }
}

TEST_F(ReviewXPBarTest, CanChangeMayFreeTheItemItIsHanded) {
  TKxXPBar* B = NewBar({"Gone", "Stays"});
  B->GetItems()->Items(0)->SetAutoCheck(true);
  B->OnCanChange = [](TObject*, TKxXPBarItem* I, bool&) { delete I; };
  ClickItem(B, 0);
  ASSERT_EQ(B->GetItems()->Count(), 1);
  EXPECT_EQ(B->GetItems()->Items(0)->GetCaption(), "Stays");
}

// A bar made in code and never given a parent can still be rolled.
TEST_F(ReviewXPBarTest, ABarWithoutAWindowRollsToItsEnd) {
  std::unique_ptr<TKxXPBar> B(new TKxXPBar(nullptr));
  B->SetRollDelay(1);
  B->GetItems()->Add()->SetCaption("A");
  B->SetCollapsed(true);
  XPRollToEnd(B.get());
  EXPECT_TRUE(B->GetCollapsed());
  EXPECT_EQ(B->Height(), 5 + 28 + 2);
}

TEST_F(ReviewXPBarTest, AHeaderClickAlsoFiresTheBarsClick) {
  TKxXPBar* B = NewBar({"A"});
  Integer Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  ClickAt(B, 40, B->GetTopSpace() + 10);
  XPRollToEnd(B);
  EXPECT_TRUE(B->GetCollapsed());
  EXPECT_EQ(Clicks, 1);
}

// The item's own handler runs when it differs from its action's.
TEST_F(ReviewXPBarTest, ItemsAndTheirActions) {
  TKxXPBar* B = NewBar({"One", "Two"});
  auto* List = new TActionList(Form.get());
  auto* Act = new TAction(Form.get());
  Act->SetActionList(List);
  Act->SetCaption("Act");
  Integer Ran = 0, Own = 0;
  Act->SetOnExecute([&](TObject*) { ++Ran; });
  TKxXPBarItem* I = B->GetItems()->Items(0);
  I->SetAction(Act);
  I->OnClick = [&](TObject*) { ++Own; };
  ClickItem(B, 0);
  EXPECT_EQ(Own, 1);
  EXPECT_EQ(Ran, 0);
  // The action freed under the item: the item lets go, paints and clicks.
  I->OnClick = nullptr;
  I->SetAction(Act);
  delete Act;
  EXPECT_EQ(I->GetAction(), nullptr);
  ClickItem(B, 0);
  EXPECT_EQ(Ran, 0);
  (void)PixelOf(B, 20, 50);
}

TEST_F(ReviewXPBarTest, TheProgramEndingWhileBarsRollLeavesNothingRunning) {
  for (Integer Round = 0; Round < 3; ++Round) {
    TKxXPBar* A = NewBar({"1", "2"});
    TKxXPBar* G = NewBar({"3"}, 150);
    A->SetGrouped(true);
    G->SetGrouped(true);
    A->SetRollDelay(50);
    ClickAt(G, 40, G->GetTopSpace() + 10);
    CheckSynchronize(5);
    Form.reset();
    for (Integer I = 0; I < 5; ++I) {
      CheckSynchronize(5);
      Pump();
    }
    SetUp();
  }
}

// Alt with an item's accelerator clicks the item; a disabled one is not reached.
TEST_F(ReviewXPBarTest, ItemAcceleratorsClickEnabledItemsOnly) {
  TKxXPBar* B = NewBar({"&Open", "&Print"});
  B->GetItems()->Items(1)->SetEnabled(false);
  std::vector<String> Got;
  B->OnItemClick = [&](TObject*, TKxXPBarItem* I) { Got.push_back(I->GetCaption()); };
  auto* Edit = Add<TKxXPBar>(200, 10);
  Edit->SetTabStop(true);
  Edit->SetFocus();
  Pump();
  SimulateKeyPress('O', false, false, true);
  Pump();
  SimulateKeyPress('P', false, false, true);
  Pump();
  EXPECT_EQ(Got, (std::vector<String>{"&Open"}));
}

// The action builds the hint of its item: its OnHint may change or refuse it.
TEST_F(ReviewXPBarTest, ItemHintsGoThroughTheirActions) {
  TKxXPBar* B = NewBar({"A"});
  auto* Act = new TAction(Form.get());
  Act->SetHint("Run");
  TKxXPBarItem* I = B->GetItems()->Items(0);
  I->SetAction(Act);
  TRect R;
  B->GetItemRect(0, R);
  SimulateMouseMove(At(B, 20, R.Top + 10));
  Pump();
  ASSERT_EQ(B->HoverIndex(), 0);
  auto Query = [&](THintInfo& Info) { return B->Perform(CM_HINTSHOW, 0, LPARAM(&Info)); };
  Act->OnHint = [](String& S, bool&) { S = "Run now"; };
  THintInfo Info;
  Info.HintControl = B;
  EXPECT_EQ(Query(Info), 0);
  EXPECT_EQ(Info.HintStr, "Run now");
  Act->OnHint = [](String&, bool& CanShow) { CanShow = false; };
  THintInfo Refused;
  Refused.HintControl = B;
  EXPECT_NE(Query(Refused), 0);
}

// A form file keeps an item's link to its action; what the action supplies
// comes back from the action.
TEST_F(ReviewXPBarTest, FormFileKeepsItemActions) {
  RegisterClass(TKxXPBar::StaticClass());
  RegisterClass(TAction::StaticClass());
  RegisterClass(TActionList::StaticClass());
  TKxXPBar* B = NewBar({"Own"});
  B->SetName("Pane");
  auto* List = new TActionList(Form.get());
  List->SetName("Acts");
  auto* Act = new TAction(Form.get());
  Act->SetName("Print");
  Act->SetActionList(List);
  Act->SetCaption("Print it");
  Act->SetHint("Prints");
  B->GetItems()->Add(Act);
  TMemoryStream S;
  S.WriteComponent(Form.get());
  S.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  S.ReadComponent(Copy.get());
  auto* B2 = dynamic_cast<TKxXPBar*>(Copy->FindComponent("Pane"));
  ASSERT_NE(B2, nullptr);
  ASSERT_EQ(B2->GetItems()->Count(), 2);
  TKxXPBarItem* I = B2->GetItems()->Items(1);
  EXPECT_EQ(I->GetAction(), Copy->FindComponent("Print"));
  EXPECT_EQ(I->GetCaption(), "Print it");
  EXPECT_EQ(I->GetHint(), "Prints");
  EXPECT_EQ(B2->GetItems()->Items(0)->GetCaption(), "Own");
}

// A handler run by a roll step (the bar resizes on every step) frees the bar.
TEST_F(ReviewXPBarTest, AResizeHandlerMayFreeTheBarMidRoll) {
  TKxXPBar* B = NewBar({"A", "B"});
  Integer Steps = 0;
  B->OnResize = [&](TObject*) {
    if (++Steps == 2) delete B;
  };
  B->SetCollapsed(true);
  for (Integer I = 0; I < 50 && Form->ControlCount() > 0; ++I) {
    CheckSynchronize(5);
    Pump();
  }
  EXPECT_EQ(Form->ControlCount(), 0);
}

// A step whose handler raises ends the roll where it is; the bar rolls again.
TEST_F(ReviewXPBarTest, ARaisingStepHandlerDoesNotLeaveTheRollStuck) {
  TKxXPBar* B = NewBar({"A", "B"});
  bool Raise = true;
  B->OnResize = [&](TObject*) {
    if (Raise) {
      Raise = false;
      throw Exception("step failed");
    }
  };
  B->SetCollapsed(true);
  XPRollToEnd(B);
  EXPECT_FALSE(B->Rolling());
  B->SetCollapsed(true);
  XPRollToEnd(B);
  EXPECT_TRUE(B->GetCollapsed());
  EXPECT_EQ(B->Height(), 5 + 28 + 2);
}

// Pressed on one part of the bar and released on another: nothing happens.
TEST_F(ReviewXPBarTest, ReleasingElsewhereOnTheBarDoesNotClick) {
  TKxXPBar* B = NewBar({"Keep", "Delete"});
  Integer Clicks = 0;
  B->OnItemClick = [&](TObject*, TKxXPBarItem*) { ++Clicks; };
  B->OnClick = [&](TObject*) { ++Clicks; };
  TRect R0, R1;
  B->GetItemRect(0, R0);
  B->GetItemRect(1, R1);
  const TPoint Header(40, B->GetTopSpace() + 10), Item0(20, R0.Top + 10), Item1(20, R1.Top + 10);
  for (auto [From, To] : {std::pair{Item0, Item1}, std::pair{Header, Item1}, std::pair{Item1, Header}}) {
    ResetInputState();
    SimulateMouseMove(At(B, From.X, From.Y));
    Pump();
    SimulateMouseDown(At(B, From.X, From.Y));
    Pump();
    SimulateMouseMove(At(B, To.X, To.Y));
    Pump();
    SimulateMouseUp(At(B, To.X, To.Y));
    Pump();
  }
  EXPECT_EQ(Clicks, 0);
  EXPECT_FALSE(B->RollRunning());
  EXPECT_FALSE(B->GetCollapsed());
  ClickAt(B, Item1.X, Item1.Y);
  EXPECT_EQ(Clicks, 1);
}

// A bar set to follow its parent's font keeps doing so, in its own colours.
TEST_F(ReviewXPBarTest, ABarFollowsItsParentsFont) {
  TKxXPBar* B = NewBar({"A"});
  Form->GetFont()->SetName("DejaVu Serif");
  B->SetParentFont(true);
  EXPECT_TRUE(B->GetParentFont());
  EXPECT_EQ(B->GetFont()->GetName(), "DejaVu Serif");
  EXPECT_EQ(B->GetHeaderFont()->GetName(), "DejaVu Serif");
  EXPECT_EQ(B->GetFont()->GetColor(), TColor(0xE75100));
  EXPECT_TRUE(B->GetHeaderFont()->GetStyle().Contains(fsBold));
  Form->GetFont()->SetName("DejaVu Sans");
  EXPECT_TRUE(B->GetParentFont());
  EXPECT_EQ(B->GetHeaderFont()->GetName(), "DejaVu Sans");
  // Setting a font of the bar's own ends it.
  B->GetFont()->SetSize(11);
  EXPECT_FALSE(B->GetParentFont());
}

// Turned round by a handler of the roll's last step: the bar rolls back
// instead of ending open with no room for its items.
TEST_F(ReviewXPBarTest, ARequestInTheLastStepTurnsTheRollRound) {
  TKxXPBar* B = NewBar({"A", "B"});
  bool Asked = false;
  B->OnResize = [&](TObject*) {
    if (B->GetRollOffset() == 0 && !Asked) {
      Asked = true;
      B->SetCollapsed(false);
    }
  };
  B->SetCollapsed(true);
  XPRollToEnd(B);
  EXPECT_TRUE(Asked);
  EXPECT_FALSE(B->GetCollapsed());
  EXPECT_EQ(B->GetRollOffset(), 20);
  EXPECT_EQ(B->Height(), 5 + 28 + 40 + 10);
}

// Sizes past what a bar can take are refused and leave the bar as it was.
TEST_F(ReviewXPBarTest, SizesPastTheirRangeAreRefused) {
  TKxXPBar* B = NewBar({"A", "B"});
  struct Case {
    const char* Name;
    std::function<void()> Set;
  };
  for (const Case& C : {Case{"ItemHeight", [&] { B->SetItemHeight(INT_MAX); }},
                        Case{"HeaderHeight high", [&] { B->SetHeaderHeight(INT_MAX); }},
                        Case{"HeaderHeight negative", [&] { B->SetHeaderHeight(-50); }},
                        Case{"TopSpace", [&] { B->SetTopSpace(INT_MAX); }}}) {
    SCOPED_TRACE(C.Name);
    EXPECT_THROW(C.Set(), ERangeError);
    EXPECT_EQ(B->GetItemHeight(), 20);
    EXPECT_EQ(B->GetHeaderHeight(), 28);
    EXPECT_EQ(B->GetTopSpace(), 5);
    EXPECT_EQ(B->Height(), 5 + 28 + 40 + 10);
  }
  // The largest sizes it takes still give a sound height.
  B->SetItemHeight(32767);
  B->SetHeaderHeight(32767);
  EXPECT_EQ(B->Height(), 5 + 32767 + 2 * 32767 + 10);
  (void)PixelOf(B, 5, 5);
}

}  // namespace
