// The lookup combo: opening and closing its list with keys and the mouse,
// where the list opens, the wheel, and Escape clearing the key.
#include "KxDBLookup.h"
#include "LookupTestSupport.h"
#include "vcl/StdCtrls.h"

using namespace lookuptest;

namespace {

// Both handlers append to the one Events string, so comparing it checks how often each event fired
// and in what order. They capture this, so the combo must not fire after the fixture is gone.
class LookupComboTest : public LookupFixture {
 protected:
  TKxDBLookupCombo* Combo(Integer Y = 10) {
    auto* C = AddLookup<TKxDBLookupCombo>(10, Y, 160, 21);
    C->OnClick = TNotifyEvent([this](TObject*) { Events += "click;"; });
    C->OnChange = TNotifyEvent([this](TObject*) { Events += "change;"; });
    return C;
  }
  String Events;
};

TEST_F(LookupComboTest, AltArrowsOpenAndAcceptEscapeDoesNot) {
  TKxDBLookupCombo* C = Combo();
  EXPECT_EQ(C->GetShownText(), "Apples");
  Focus(C);
  // The fourth argument of Press is Alt; the two before it stay false here.
  Press(VK_DOWN, false, false, true);
  ASSERT_TRUE(C->ListVisible());
  TKxPopupDataList* L = C->PopupList();
  // Below the combo, at its left edge, and the combo keeps the focus.
  TPoint Below = C->ClientToScreen(TPoint(0, 0));
  EXPECT_EQ(L->Left(), Below.X);
  EXPECT_EQ(L->Top(), Below.Y + C->Height());
  EXPECT_TRUE(C->Focused());
  // The list opens on the stored key 2. Down moves only the list, to 3, and the field keeps 2
  // until Alt+Up accepts.
  EXPECT_EQ(L->GetValue(), "2");
  Press(VK_DOWN);
  EXPECT_EQ(L->GetValue(), "3");
  EXPECT_EQ(Cat(), "2");  // nothing written while open
  Press(VK_UP, false, false, true);
  EXPECT_FALSE(C->ListVisible());
  EXPECT_EQ(Cat(), "3");
  EXPECT_EQ(C->GetShownText(), "Smoked fish");
  // Escape closes without writing.
  Press(VK_DOWN, false, false, true);
  Press(VK_DOWN);
  Press(VK_ESCAPE);
  EXPECT_FALSE(C->ListVisible());
  // Down had moved the list on from 3, so a field still at 3 shows that Escape dropped the step.
  EXPECT_EQ(Cat(), "3");
  // A closed list follows no dataset.
  EXPECT_EQ(L->GetLookupSource(), nullptr);
}

TEST_F(LookupComboTest, TypingOpensAndSearchesEnterWrites) {
  TKxDBLookupCombo* C = Combo();
  Focus(C);
  Type("sme");
  ASSERT_TRUE(C->ListVisible());
  // "sme" fits Smelt (5) but not Smoked fish (3), which shares only "sm" with it.
  EXPECT_EQ(C->PopupList()->GetValue(), "5");
  EXPECT_EQ(Cat(), "2");
  Press(VK_RETURN);
  EXPECT_FALSE(C->ListVisible());
  EXPECT_EQ(Cat(), "5");
  // One pair for the whole test: opening and searching fire nothing, and accepting fires OnClick
  // before OnChange.
  EXPECT_EQ(Events, "click;change;");
}

TEST_F(LookupComboTest, MouseOpensAndAClickInTheListChooses) {
  TKxDBLookupCombo* C = Combo();
  Focus(C);
  Click(C, C->ClientWidth() - 5, 5);
  ASSERT_TRUE(C->ListVisible());
  TKxPopupDataList* L = C->PopupList();
  Integer H = L->GetItemHeight();
  // Half a row is added to hit the middle of the fourth visible row: with H = 16, y is 56, inside
  // 48 to 63.
  Click(L, 20, 3 * H + H / 2);
  EXPECT_FALSE(C->ListVisible());
  EXPECT_NE(Cat(), "2");
  // The expected name is looked up from the key just written, so the check does not depend on
  // which record stood in that row.
  EXPECT_EQ(C->GetShownText(), Cats->Lookup("ID", Orders->FieldByName("Cat")->Value(), "Name"));
  // A press on the button and a drag into the list chooses where it is released.
  SimulateMouseDown(At(C, C->ClientWidth() - 5, 5));
  Pump();
  ASSERT_TRUE(C->ListVisible());
  SimulateMouseMove(At(L, 20, H / 2));
  Pump();
  SimulateMouseUp(At(L, 20, H / 2));
  Pump();
  EXPECT_FALSE(C->ListVisible());
  EXPECT_EQ(Cat(), "1");
  // A click elsewhere on the form closes it without choosing.
  Click(C, C->ClientWidth() - 5, 5);
  ASSERT_TRUE(C->ListVisible());
  Click(F, 300, 200);
  EXPECT_FALSE(C->ListVisible());
  EXPECT_EQ(Cat(), "1");
}

TEST_F(LookupComboTest, OpensAboveWhenBelowWouldLeaveTheWorkArea) {
  TRect Work = GetWorkArea();
  // The form starts 120 pixels above the bottom of the work area and the combo sits 40 down in it
  // with a height of 21, so at most 120 - 40 - 21 = 59 pixels are left below the combo.
  F->SetBounds(100, Work.Bottom - 120, 300, 100);
  TKxDBLookupCombo* C = Combo(40);
  C->SetDropDownAlign(daRight);
  C->SetDropDownWidth(220);
  Focus(C);
  C->DropDown();
  ASSERT_TRUE(C->ListVisible());
  TKxPopupDataList* L = C->PopupList();
  TPoint TopLeft = C->ClientToScreen(TPoint(0, 0));
  EXPECT_EQ(L->Top() + L->Height(), TopLeft.Y);
  EXPECT_EQ(L->Width(), 220);
  // With daRight the right edges meet, so a list of 220 under a combo of 160 sticks out 60 pixels
  // to the left.
  EXPECT_EQ(L->Left() + L->Width(), TopLeft.X + C->Width());
  C->CloseUp(false);
}

TEST_F(LookupComboTest, WheelStepsThroughTheRecordsWhileClosed) {
  TKxDBLookupCombo* C = Combo();
  Integer WheelDowns = 0;
  // The handler counts and leaves its bool& argument alone; the step to the next record must still
  // follow.
  C->OnMouseWheelDown = TMouseWheelUpDownEvent([&](TObject*, TShiftState, TPoint, bool&) { ++WheelDowns; });
  Focus(C);
  SimulateMouseWheel(At(C, 5, 5), -1);
  Pump();
  EXPECT_EQ(WheelDowns, 1);
  EXPECT_EQ(Cat(), "3");
  SimulateMouseWheel(At(C, 5, 5), 1);
  Pump();
  EXPECT_EQ(Cat(), "2");
  // Each wheel step writes at once and fires its own pair: one for 2 to 3, one for 3 back to 2.
  EXPECT_EQ(Events, "click;change;click;change;");
  // Closed arrows do the same.
  Press(VK_DOWN);
  EXPECT_EQ(Cat(), "3");
}

TEST_F(LookupComboTest, EscapeClearsAKeyAndOtherwiseReachesTheForm) {
  TKxDBLookupCombo* C = Combo();
  auto* Cancel = Add<TButton>(300, 10, 80, 25);
  // A cancel button gets the Escape that the focused control does not use. The first press is used
  // up by clearing the key; the second finds the key null and goes on to the button.
  Cancel->SetCancel(true);
  Integer Cancelled = 0;
  Cancel->OnClick = TNotifyEvent([&](TObject*) { ++Cancelled; });
  Focus(C);
  Press(VK_ESCAPE);
  EXPECT_TRUE(Orders->FieldByName("Cat")->IsNull());
  EXPECT_EQ(Cancelled, 0);
  Press(VK_ESCAPE);
  EXPECT_EQ(Cancelled, 1);
}

TEST_F(LookupComboTest, NothingOpensWhenTheFieldCannotBeChanged) {
  TKxDBLookupCombo* C = Combo();
  C->SetReadOnly(true);
  Focus(C);
  Press(VK_DOWN, false, false, true);
  EXPECT_FALSE(C->ListVisible());
  Type("b");
  EXPECT_FALSE(C->ListVisible());
  EXPECT_EQ(Cat(), "2");
}

}  // namespace
