// The task-pane bar: height, rolling by click on its thread, items and
// their actions, and a bar freed while it rolls.
#include <chrono>

#include "KxXPBar.h"
#include "XPTestSupport.h"

namespace {
using namespace kx;
using namespace xptest;

// Bars are driven through setters and simulated clicks on a live form, then checked by height,
// roll offset, event log and pixels. A roll runs on its own thread, but its steps take effect only
// while the test thread calls CheckSynchronize, and its end notice needs a Pump as well. A test
// that wants the final state therefore calls XPRollToEnd after each change. Those that want a roll
// still under way first raise the delay to 200, so that it cannot finish before the checks.
class XPBarTest : public XPFormFixture {
 protected:
  TKxXPBar* MakeBar(std::initializer_list<const char*> Captions) {
    auto* B = Add<TKxXPBar>(10, 10, 160);
    // Component names must be unique within their owner, so only the first of several bars is
    // called "Bar". The form file test looks its bar up by that name.
    if (!Form->FindComponent("Bar")) B->SetName("Bar");
    B->SetText("Tasks");
    B->SetRollDelay(1);
    for (const char* C : Captions) B->GetItems()->Add()->SetCaption(C);
    return B;
  }
  // With the default top space this is row 15, inside the header's rows 5 to 32, and column 40
  // keeps well left of the roll button.
  void ClickHeader(TKxXPBar* B) { ClickAt(B, 40, B->GetTopSpace() + 10); }
};

TEST_F(XPBarTest, PublishedDefaultsAndHeight) {
  TKxXPBar* B = MakeBar({});
  EXPECT_FALSE(B->GetCollapsed());
  EXPECT_EQ(B->GetHeaderHeight(), 28);
  EXPECT_EQ(B->GetItemHeight(), 20);
  EXPECT_EQ(B->GetRollStep(), 3);
  EXPECT_EQ(B->GetRollMode(), rmShrink);
  EXPECT_EQ(B->GetTopSpace(), 5);
  EXPECT_EQ(B->GetHotTrackColor(), TColor(0xFF7C35));
  EXPECT_EQ(B->GetHeaderFont()->GetColor(), TColor(0x840000));
  EXPECT_TRUE(B->GetHeaderFont()->GetStyle().Contains(fsBold));
  EXPECT_EQ(B->GetColors()->GetBodyColor(), TColor(0xF7DFD6));
  // No item: TopSpace + HeaderHeight + 2.
  EXPECT_EQ(B->Height(), 35);
  B->GetItems()->Add()->SetCaption("One");
  B->GetItems()->Add()->SetCaption("Two");
  // Visible items change the closing margin from 2 to 10: 5 + 28 + 40 + 10 = 83.
  EXPECT_EQ(B->Height(), 5 + 28 + 2 * 20 + 10);
  // A hidden item takes no row, so the height falls by 20 to 63.
  B->GetItems()->Items(0)->SetVisible(false);
  EXPECT_EQ(B->Height(), 5 + 28 + 20 + 10);
  // The setter must reject the value before storing it, hence the old step of 3 afterwards.
  EXPECT_THROW(B->SetRollStep(0), ERangeError);
  EXPECT_EQ(B->GetRollStep(), 3);
}

TEST_F(XPBarTest, HeaderClickCollapsesAndExpandsThroughTheRoll) {
  TKxXPBar* B = MakeBar({"Open", "Save"});
  // The long delay keeps the roll from ending before the two checks that follow the click.
  B->SetRollDelay(200);
  std::vector<String> Log;
  B->BeforeCollapsedChange = [&](TObject*, bool C) { Log.push_back(C ? "before+" : "before-"); };
  B->AfterCollapsedChange = [&](TObject*, bool C) { Log.push_back(C ? "after+" : "after-"); };
  ClickHeader(B);
  EXPECT_TRUE(B->RollRunning());
  EXPECT_FALSE(B->GetCollapsed());  // switches only at the end
  B->SetRollDelay(1);
  XPRollToEnd(B);
  EXPECT_TRUE(B->GetCollapsed());
  EXPECT_EQ(B->GetRollOffset(), 0);
  // A collapsed bar is as high as one without items, 35, although it still holds two.
  EXPECT_EQ(B->Height(), 5 + 28 + 2);
  ClickHeader(B);
  XPRollToEnd(B);
  EXPECT_FALSE(B->GetCollapsed());
  EXPECT_EQ(B->GetRollOffset(), 20);
  EXPECT_EQ(B->Height(), 5 + 28 + 40 + 10);
  // Both events pass the state being headed for: "before" fires as the roll starts, "after" once
  // it is complete.
  EXPECT_EQ(Log, (std::vector<String>{"before+", "after+", "before-", "after-"}));
}

TEST_F(XPBarTest, ExpandingTakesSevenStepsOfThree) {
  TKxXPBar* B = MakeBar({"A"});
  // The collapse is finished before OnResize is set, so that only offsets of the expansion are
  // recorded.
  B->SetCollapsed(true);
  XPRollToEnd(B);
  std::vector<Integer> Heights;
  // The values collected are roll offsets, not heights; the resize event merely marks the moment
  // to sample them.
  B->OnResize = [&](TObject*) { Heights.push_back(B->GetRollOffset()); };
  B->SetCollapsed(false);
  XPRollToEnd(B);
  std::vector<Integer> Offsets;
  // More than one resize may come at the same offset, so equal neighbours are merged.
  for (Integer H : Heights)
    if (Offsets.empty() || Offsets.back() != H) Offsets.push_back(H);
  // Six steps of 3 reach 18; the seventh would give 21 and is cut to the full offset of 20.
  EXPECT_EQ(Offsets, (std::vector<Integer>{3, 6, 9, 12, 15, 18, 20}));
}

TEST_F(XPBarTest, ARequestDuringARollTurnsItRoundInsteadOfStartingAnother) {
  TKxXPBar* B = MakeBar({"A", "B"});
  std::vector<String> Log;
  B->BeforeCollapsedChange = [&](TObject*, bool C) { Log.push_back(C ? "before+" : "before-"); };
  B->AfterCollapsedChange = [&](TObject*, bool C) { Log.push_back(C ? "after+" : "after-"); };
  // The roll must still be under way when the second request and the click arrive.
  B->SetRollDelay(200);
  B->SetCollapsed(true);
  EXPECT_TRUE(B->RollRunning());
  // Asking again for the same end changes nothing.
  B->SetCollapsed(true);
  // A click on the header during the collapse heads back open.
  ClickHeader(B);
  EXPECT_FALSE(B->CollapseTarget());
  B->SetRollDelay(1);
  XPRollToEnd(B);
  // Keeps delivering thread calls and messages after the end, so that a second roll or a repeated
  // end event would show up in the log.
  for (Integer I = 0; I < 20; ++I) {
    CheckSynchronize(5);
    Pump();
  }
  EXPECT_FALSE(B->GetCollapsed());
  EXPECT_EQ(B->GetRollOffset(), 20);
  // One roll, turned round once, ends once.
  EXPECT_EQ(Log, (std::vector<String>{"before+", "before-", "after-"}));
}

TEST_F(XPBarTest, FreeingABarMidRollStopsAndJoinsItsThread) {
  for (Integer Round = 0; Round < 3; ++Round) {
    TKxXPBar* B = MakeBar({"A", "B", "C"});
    // Long waits between steps: freeing must wake the thread, not wait them out.
    B->SetRollDelay(200);
    ClickHeader(B);
    ASSERT_TRUE(B->RollRunning());
    // Gives the roll a chance to deliver a step first, so the bar is freed with the thread truly
    // at work.
    CheckSynchronize(5);
    Pump();
    delete B;
    // Nothing of the roll may reach the freed bar afterwards.
    for (Integer I = 0; I < 5; ++I) {
      CheckSynchronize(5);
      Pump();
    }
  }
  // Freed after the roll's last step but before its end message arrives.
  TKxXPBar* B = MakeBar({"A"});
  Integer After = 0;
  B->AfterCollapsedChange = [&](TObject*, bool) { ++After; };
  B->SetCollapsed(true);
  // Pump is left out on purpose: CheckSynchronize runs the thread's steps, while the end message
  // stays in the queue. The count limits the wait to about 2000 times 5 ms, or 10 seconds.
  for (Integer I = 0; I < 2000 && B->RollRunning(); ++I) CheckSynchronize(5);
  ASSERT_FALSE(B->RollRunning());
  delete B;
  // Delivers what is still queued; the end message must not lead to the deleted bar or its
  // handler.
  Pump();
  EXPECT_EQ(After, 0);
  EXPECT_EQ(Form->ControlCount(), 0);
}

TEST_F(XPBarTest, ANarrowBarHasNoRollButtonButItsHeaderStillToggles) {
  TKxXPBar* Wide = MakeBar({"A"});
  TKxXPBar* Narrow = MakeBar({"A"});
  // Moved down as well as narrowed, because both bars were created at the same place and would
  // overlap.
  Narrow->SetBounds(10, 200, 100, Narrow->Height());
  // Row 19, half way down the 28 pixel header.
  const Integer T = Wide->GetTopSpace() + 14;
  // The roll button's white face shows only on the wide bar.
  auto White = [&](TKxXPBar* B) {
    Integer N = 0;
    // Covers the 18 columns where the button would be, 136 to 153 on the wide bar; each comparison
    // adds 0 or 1.
    for (Integer X = B->Width() - 24; X < B->Width() - 6; ++X) N += PixelOf(B, X, T) == TColor(0xFFFFFF);
    return N;
  };
  EXPECT_GT(White(Wide), 4);
  EXPECT_LE(White(Narrow), 1);
  ClickHeader(Narrow);
  XPRollToEnd(Narrow);
  EXPECT_TRUE(Narrow->GetCollapsed());
}

TEST_F(XPBarTest, GroupedBarsKeepOneOpen) {
  TKxXPBar* A = MakeBar({"1"});
  TKxXPBar* B = MakeBar({"2"});
  TKxXPBar* Loose = MakeBar({"3"});
  // The bars are spread out so that none covers another; each is 63 high when open.
  B->SetTop(150);
  Loose->SetTop(300);
  A->SetGrouped(true);
  XPRollToEnd(A);
  EXPECT_TRUE(A->GetCollapsed());  // switching Grouped on closes an open bar
  B->SetGrouped(true);
  XPRollToEnd(B);
  A->SetCollapsed(false);
  XPRollToEnd(A);
  EXPECT_FALSE(A->GetCollapsed());
  B->SetCollapsed(false);
  XPRollToEnd(B);
  // Opening B makes A close with a roll of its own, so both rolls have to be finished before the
  // checks.
  XPRollToEnd(A);
  EXPECT_FALSE(B->GetCollapsed());
  EXPECT_TRUE(A->GetCollapsed());
  // The bar outside the group stays open throughout.
  EXPECT_FALSE(Loose->GetCollapsed());
}

TEST_F(XPBarTest, ItemClicksFireTheirHandlersAndActions) {
  TKxXPBar* B = MakeBar({"First", "Second", "Off"});
  auto* List = new TActionList(Form.get());
  auto* Act = new TAction(Form.get());
  Act->SetActionList(List);
  Act->SetCaption("Run it");
  Integer Ran = 0, ItemClicks = 0, BarClicks = 0;
  Act->SetOnExecute([&](TObject*) { ++Ran; });
  TKxXPBarItem* Linked = B->GetItems()->Items(1);
  Linked->SetAction(Act);
  // Once linked, the item shows the action's caption in place of "Second".
  EXPECT_EQ(Linked->GetCaption(), "Run it");
  B->GetItems()->Items(2)->SetEnabled(false);
  TKxXPBarItem* Got = nullptr;
  B->OnItemClick = [&](TObject*, TKxXPBarItem* I) { Got = I; ++ItemClicks; };
  B->OnClick = [&](TObject*) { ++BarClicks; };
  TRect R;
  B->GetItemRect(1, R);
  // Ten pixels below the top is the middle of a 20 pixel item row.
  ClickAt(B, 20, R.Top + 10);
  EXPECT_EQ(Got, Linked);
  EXPECT_EQ(Ran, 1);
  // A disabled item cannot be clicked.
  B->GetItemRect(2, R);
  ClickAt(B, 20, R.Top + 10);
  EXPECT_EQ(ItemClicks, 1);
  // The earlier clicks may have raised the count, so it starts again from zero for the veto.
  BarClicks = 0;
  // OnCanChange answering False stops everything, the bar's click too.
  B->OnCanChange = [](TObject*, TKxXPBarItem*, bool& Allow) { Allow = false; };
  B->GetItemRect(0, R);
  ClickAt(B, 20, R.Top + 10);
  EXPECT_EQ(ItemClicks, 1);
  EXPECT_EQ(BarClicks, 0);
}

TEST_F(XPBarTest, HandlersMayFreeTheItemOrTheBar) {
  TKxXPBar* B = MakeBar({"Drop me", "Close"});
  Integer ItemClicks = 0;
  B->GetItems()->Items(0)->OnClick = [&](TObject*) { ++ItemClicks; };
  // The bar's OnItemClick comes before the item's own OnClick. Deleting the item here must
  // therefore keep the item's handler from running, which the zero count below confirms.
  B->OnItemClick = [&](TObject*, TKxXPBarItem* I) {
    if (I->Index() == 0) delete I;
  };
  TRect R;
  B->GetItemRect(0, R);
  ClickAt(B, 20, R.Top + 10);
  EXPECT_EQ(B->GetItems()->Count(), 1);
  EXPECT_EQ(ItemClicks, 0);
  // The bar goes away inside its own click handling, so nothing after the handler's return may
  // touch its members.
  B->OnItemClick = [&](TObject*, TKxXPBarItem*) { delete B; };
  // With the first item gone, "Close" has moved up to index 0.
  B->GetItemRect(0, R);
  ClickAt(B, 20, R.Top + 10);
  EXPECT_EQ(Form->ControlCount(), 0);
}

TEST_F(XPBarTest, AutoCheckedRadioItemsAndNames) {
  TKxXPBar* B = MakeBar({"A", "B"});
  for (Integer I = 0; I < 2; ++I) {
    B->GetItems()->Items(I)->SetAutoCheck(true);
    // Items sharing a group index of 1 behave as radio items: checking one by click clears the
    // other.
    B->GetItems()->Items(I)->SetGroupIndex(1);
  }
  TRect R;
  B->GetItemRect(0, R);
  ClickAt(B, 20, R.Top + 10);
  EXPECT_TRUE(B->GetItems()->Items(0)->GetChecked());
  B->GetItemRect(1, R);
  ClickAt(B, 20, R.Top + 10);
  EXPECT_FALSE(B->GetItems()->Items(0)->GetChecked());
  EXPECT_TRUE(B->GetItems()->Items(1)->GetChecked());
  B->GetItems()->Items(0)->SetName("open");
  B->GetItems()->Items(1)->SetName("open");
  // A name already taken is refused without an exception, and the item keeps its empty name, so
  // Find has one match.
  EXPECT_EQ(B->GetItems()->Items(1)->GetName(), "");
  EXPECT_EQ(B->GetItems()->Find("open"), B->GetItems()->Items(0));
}

TEST_F(XPBarTest, PaintsHeaderGradientAndRoundedCorners) {
  TKxXPBar* B = MakeBar({"A"});
  const Integer T = B->GetTopSpace();
  // The header's left end shows GradientFrom (white) inside the border.
  EXPECT_EQ(PixelOf(B, 3, T + 14), TColor(0xFFFFFF));
  // Its far right end is near GradientTo.
  const TColor Right = PixelOf(B, B->Width() - 30, T + 3);
  // Column W - 30 lies left of the roll button, so the pixel belongs to the gradient and not to
  // the button's white face.
  EXPECT_NE(Right, TColor(0xFFFFFF));
  // Rounded corner pixels take the parent's colour.
  EXPECT_EQ(PixelOf(B, 0, T), TColor(ColorToRGB(clBtnFace)));
  // The body below the header.
  EXPECT_EQ(PixelOf(B, 5, B->Height() - 3), TColor(0xF7DFD6));
}

TEST_F(XPBarTest, FormFileRoundTripKeepsItemsAndSettings) {
  // The reader creates components from the class names in the stream and can do so only for
  // registered classes.
  RegisterClass(TKxXPBar::StaticClass());
  TKxXPBar* B = MakeBar({"Open", "Save"});
  B->SetHeaderHeight(30);
  B->SetShowItemFrame(true);
  B->GetItems()->Items(1)->SetName("save");
  B->GetItems()->Items(1)->SetImageIndex(3);
  B->SetRollDelay(1);
  B->SetCollapsed(true);
  // The roll has to end first, since the collapsed state switches only then and would otherwise be
  // written as open.
  XPRollToEnd(B);
  TMemoryStream Bin, Text, Again;
  Bin.WriteComponent(Form.get());
  // Writing leaves the position at the end of the stream, so it is rewound before each reading.
  Bin.SetPosition(0);
  // Going through text and back tests both forms of the form file in one pass.
  ObjectBinaryToText(&Bin, &Text);
  Text.SetPosition(0);
  ObjectTextToBinary(&Text, &Again);
  Again.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  Again.ReadComponent(Copy.get());
  auto* B2 = dynamic_cast<TKxXPBar*>(Copy->FindComponent("Bar"));
  ASSERT_NE(B2, nullptr);
  ASSERT_EQ(B2->GetItems()->Count(), 2);
  EXPECT_EQ(B2->GetItems()->Items(0)->GetCaption(), "Open");
  EXPECT_EQ(B2->GetItems()->Items(1)->GetName(), "save");
  EXPECT_EQ(B2->GetItems()->Items(1)->GetImageIndex(), 3);
  EXPECT_EQ(B2->GetHeaderHeight(), 30);
  EXPECT_TRUE(B2->GetShowItemFrame());
  EXPECT_EQ(B2->GetText(), "Tasks");
  // Read collapsed: closed at once, no roll.
  EXPECT_TRUE(B2->GetCollapsed());
  EXPECT_FALSE(B2->RollRunning());
  // The height uses the header height that was read, 30, giving 37.
  EXPECT_EQ(B2->Height(), 5 + 30 + 2);
}

}  // namespace
