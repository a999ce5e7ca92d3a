// The spin edit, the combo box's completion, the popup list box and the
// edit/list-box completion object, driven by simulated input.
#include "KxCombobox.h"
#include "KxEdit.h"
#include "KxListBox.h"
#include "KxMaskEdit.h"
#include "KxProgressBar.h"
#include "KxSpin.h"
#include "StdCtrlsTestSupport.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace stdtest;

namespace {

// With the fixture's clock frozen, time moves on only through AdvanceTickCount, and simulated
// input is handled when Pump runs the message queue, so a check comes after a Pump.
class SpinAndListsTest : public StdFixture {};

// With an increment of 3 the value goes 0, 3, 6 by clicks, then 9 and a clamped 10 by keys, then
// 7, 4 and 0 on the way down.
TEST_F(SpinAndListsTest, SpinEditStepsByButtonsKeysAndWheelWithinItsRange) {
  auto* S = Add<TKxSpinEdit>(10, 10, 100, 22);
  auto* Other = Add<TEdit>(300, 10);
  S->SetMinValue(0);
  S->SetMaxValue(10);
  S->SetIncrement(3);
  std::vector<std::string> Events;
  S->OnTopClick = TNotifyEvent([&](TObject*) { Events.push_back("top"); });
  S->OnBottomClick = TNotifyEvent([&](TObject*) { Events.push_back("bottom"); });
  Focus(S);
  TRect U = S->UpButtonRect(), D = S->DownButtonRect();
  SimulateClick(At(S, U.Left + 3, U.Top + 2));
  SimulateClick(At(S, U.Left + 3, U.Top + 2));
  Pump();
  EXPECT_EQ(S->GetAsInteger(), 6);
  SimulateKeyPress(VK_UP);
  SimulateKeyPress(VK_UP);  // 12 is past the top: 10
  Pump();
  EXPECT_EQ(S->GetAsInteger(), 10);
  SimulateClick(At(S, D.Left + 3, D.Bottom - 2));
  Pump();
  EXPECT_EQ(S->GetAsInteger(), 7);
  SimulateMouseWheel(At(S, 5, 5), -1);
  Pump();
  EXPECT_EQ(S->GetAsInteger(), 4);
  SimulateKeyPress(VK_NEXT);  // a page is ten steps: down to the bottom
  Pump();
  EXPECT_EQ(S->GetAsInteger(), 0);
  // The clamped step from 9 to 10 still fires OnTopClick, giving four tops. Three downward actions
  // leave only two bottoms, so either the wheel or the page key moves the value without firing
  // OnBottomClick.
  EXPECT_EQ(Events, (std::vector<std::string>{"top", "top", "top", "top", "bottom", "bottom"}));
  // Typing takes digits only; leaving brings the value into the range.
  S->SelectAll();
  Integer Beeps = BeepCount();
  // The 4 replaces the selected text, the x is refused with one beep and the 2 is appended. 42 may
  // stand above the maximum of 10 while the edit has the focus; the clamp comes on leaving.
  SimulateText("4x2");
  Pump();
  EXPECT_EQ(S->GetText(), "42");
  EXPECT_EQ(BeepCount() - Beeps, 1);
  Other->SetFocus();
  Pump();
  EXPECT_EQ(S->GetText(), "10");
  // Read-only: the buttons beep and change nothing.
  S->SetReadOnly(true);
  S->UpClick(S);
  EXPECT_EQ(S->GetAsInteger(), 10);
  // Float values keep their decimals.
  S->SetReadOnly(false);
  S->SetValueType(vtFloat);
  S->SetIncrement(0.25);
  S->SetDecimal(2);
  S->SetValue(1.5);
  // The range 0 to 10 is still set, and 1.5 + 0.25 = 1.75 lies inside it.
  S->UpClick(S);
  EXPECT_EQ(S->GetText(), "1.75");
}

TEST_F(SpinAndListsTest, SpinButtonHeldDownRepeatsWhileThePointerStaysOnIt) {
  auto* S = Add<TKxSpinEdit>(10, 10, 100, 22);
  Focus(S);
  TRect U = S->UpButtonRect();
  TPoint On = At(S, U.Left + 3, U.Top + 2);
  // The press itself makes the first step, before any repeat is due.
  SimulateMouseDown(On);
  Pump();
  EXPECT_EQ(S->GetAsInteger(), 1);
  AdvanceTickCount(399);
  Pump();
  EXPECT_EQ(S->GetAsInteger(), 1);  // not yet
  // This completes the 400 ticks of initial delay and brings the value to 2. The two advances of
  // 100 that follow add one step each, giving 4.
  AdvanceTickCount(1);
  Pump();
  AdvanceTickCount(100);
  Pump();
  AdvanceTickCount(100);
  Pump();
  EXPECT_EQ(S->GetAsInteger(), 4);
  // Off the button it waits; back on it goes on; released it stops.
  SimulateMouseMove(At(S, 5, 5));
  AdvanceTickCount(100);
  Pump();
  EXPECT_EQ(S->GetAsInteger(), 4);
  SimulateMouseMove(On);
  AdvanceTickCount(100);
  Pump();
  EXPECT_EQ(S->GetAsInteger(), 5);
  SimulateMouseUp(On);
  // 500 ticks exceed both the initial delay and the repeat interval, so a repeat that survived the
  // release would show here.
  AdvanceTickCount(500);
  Pump();
  EXPECT_EQ(S->GetAsInteger(), 5);
}

TEST_F(SpinAndListsTest, ComboBoxCompletesTypedTextFromItsItems) {
  auto* C = Add<TKxComboBox>(10, 10, 150, 22);
  for (const char* S : {"Adams", "Baker", "Bell"}) C->Items()->Add(S);
  Integer Selects = 0;
  C->OnSelect = TNotifyEvent([&](TObject*) { ++Selects; });
  Focus(C);
  // The match ignores case and takes the first fitting item. The completed part "aker" stays
  // selected, from 1 with length 4, so the next character replaces it.
  SimulateText("b");
  Pump();
  EXPECT_EQ(C->GetText(), "Baker");
  EXPECT_EQ(C->GetSelStart(), 1);
  EXPECT_EQ(C->GetSelLength(), 4);
  SimulateText("e");
  Pump();
  EXPECT_EQ(C->GetText(), "Bell");
  EXPECT_EQ(C->GetItemIndex(), 2);
  // "Bex" begins no item, so nothing is completed and OnSelect stays at its two calls, for Baker
  // and Bell.
  SimulateText("x");
  Pump();
  EXPECT_EQ(C->GetText(), "Bex");
  EXPECT_EQ(Selects, 2);
  // Without completion the text is as typed; AutoDropDown opens the list.
  C->SetText("");
  C->SetAutoComplete(false);
  C->SetAutoDropDown(true);
  SimulateText("a");
  Pump();
  EXPECT_EQ(C->GetText(), "a");
  EXPECT_TRUE(C->GetDroppedDown());
}

TEST_F(SpinAndListsTest, PopupListBoxSelectsOnReleaseAndClosesOnAClickOutside) {
  // The list is made without Add, which would make the form its parent. The form is still its
  // owner and frees it when TearDown deletes the form.
  auto* L = new TKxPopupListBox(F);
  for (const char* S : {"red", "green", "blue"}) L->Items()->Add(S);
  L->SetBounds(0, 0, 120, 60);
  F->Show();
  Pump();
  Integer Chosen = -1, Deactivated = 0;
  L->OnValueSelect = TNotifyEvent([&](TObject*) { Chosen = L->GetItemIndex(); });
  L->OnDeactivate = TNotifyEvent([&](TObject*) { ++Deactivated; });
  L->Popup(TPoint(400, 300));
  Pump();
  ASSERT_TRUE(L->IsShowing());
  TRect R = L->ItemRect(1);
  SimulateClick(L->ClientToScreen(TPoint(R.Left + 5, R.Top + 3)));
  Pump();
  EXPECT_EQ(Chosen, 1);
  // The form kept the activation.
  EXPECT_EQ(Screen->ActiveCustomForm(), F);
  // This screen point lies inside the form, which starts at (100, 100), but outside the list,
  // which was opened at (400, 300).
  SimulateClick(TPoint(150, 150));
  Pump();
  EXPECT_EQ(Deactivated, 1);
  EXPECT_FALSE(L->IsShowing());
}

TEST_F(SpinAndListsTest, AutoCompleteFillsTheEditFromTheListAndAnnouncesItself) {
  auto* E = Add<TKxEdit>(10, 10, 150, 22);
  auto* L = Add<TListBox>(10, 40, 150, 80);
  TKxEditListBoxAutoComplete AC(E, nullptr);
  Integer Starts = 0;
  // The start notification is where the owner fills the list.
  AC.OnAutoCompleteStart = TNotifyEvent([&](TObject*) {
    ++Starts;
    // The start event comes once per typed character, six times in this test, so without this
    // check the entries would be added again on each key.
    if (L->Items()->Count() == 0)
      for (const char* S : {"alpha", "beta", "betamax"}) L->Items()->Add(S);
    AC.SetListBox(L);
  });
  E->OnKeyPress = TKeyPressEvent([&](TObject*, char32_t& Key) { AC.AutoComplete(Key); });
  Focus(E);
  SimulateText("Be");
  Pump();
  // The entry's own spelling replaces the typed "Be", and the added "ta" is selected from position
  // 2.
  EXPECT_EQ(E->GetText(), "beta");
  EXPECT_EQ(E->GetSelStart(), 2);
  EXPECT_EQ(L->GetItemIndex(), 1);
  SimulateText("tam");
  Pump();
  EXPECT_EQ(E->GetText(), "betamax");
  // Each typed letter replaces the selected rest: "bet" and "beta" still lead to beta, while
  // "betam" leads to betamax with "ax" selected.
  EXPECT_EQ(E->GetSelLength(), 2);
  SimulateText("q");
  Pump();
  EXPECT_EQ(E->GetText(), "betamq");  // no entry: typed as is
  EXPECT_EQ(Starts, 6);
}

// Follows typing the way search edits do: through CM_CHANGED.
class TFollowingEdit : public TKxEdit {
 public:
  using TKxEdit::TKxEdit;
  std::vector<String> Seen;
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_CHANGED, CMChanged, TMessage)
  VCL_END_MESSAGE_MAP(TKxEdit)
  void CMChanged(TMessage& M) {
    // LParam carries the address of the control that changed. The cast to TControl comes before
    // the integer conversion because a base class pointer can differ from this.
    if (M.LParam == LPARAM(static_cast<TControl*>(this))) Seen.push_back(GetText());
  }
};

TEST_F(SpinAndListsTest, EditAnnouncesEveryTextChangeBeforeOnChange) {
  auto* E = Add<TFollowingEdit>(10, 10, 150, 22);
  std::vector<std::string> Order;
  // Recording the size of Seen proves the order: if OnChange ran before CM_CHANGED, the first
  // entry would be "change:0".
  E->OnChange = TNotifyEvent([&](TObject*) { Order.push_back("change:" + std::to_string(E->Seen.size())); });
  Focus(E);
  SimulateText("ab");
  SimulateKeyPress(VK_BACK);
  Pump();
  EXPECT_EQ(E->Seen, (std::vector<String>{"a", "ab", "a"}));
  EXPECT_EQ(Order, (std::vector<std::string>{"change:1", "change:2", "change:3"}));
}

TEST_F(SpinAndListsTest, AlignedEditAndProgressBarDrawWhereExpected) {
  auto* E = Add<TKxEdit>(10, 10, 150, 22);
  E->SetAlignment(taRightJustify);
  E->SetText("WWW");
  auto* M = Add<TKxMaskEdit>(10, 40, 150, 22);
  EXPECT_FALSE(M->GetShowButton());
  EXPECT_EQ(M->GetButtonWidth(), 0);
  auto* P = Add<TKxProgressBar>(10, 70, 150, 16);
  P->SetPosition(50);
  P->SetSmooth(true);
  // Focusing the mask edit shows the form and leaves E unfocused, the state in which its alignment
  // is checked.
  Focus(M);
  auto Img = RenderControl(F);
  // Tells whether a pixel darker than brightness 90 lies in the given area of the picture; X1 and
  // Y1 are exclusive.
  auto Dark = [&](Integer X0, Integer X1, Integer Y0, Integer Y1) {
    for (Integer Y = Y0; Y < Y1; ++Y)
      for (Integer X = X0; X < X1; ++X)
        if (Luma(Img->Canvas()->GetPixel(X, Y)) < 90) return true;
    return false;
  };
  TPoint O = InImage(E);
  // Right-aligned text sits at the right end of the unfocused edit.
  EXPECT_TRUE(Dark(O.X + 100, O.X + 145, O.Y + 5, O.Y + 17));
  EXPECT_FALSE(Dark(O.X + 5, O.X + 60, O.Y + 5, O.Y + 17));
  // The bar fills half the progress bar.
  TPoint PO = InImage(P);
  // The bar is 150 wide, so half of it ends near 75: 30 falls in the filled part and 120 in the
  // empty part.
  EXPECT_EQ(Img->Canvas()->GetPixel(PO.X + 30, PO.Y + 8), ColorToRGB(clHighlight));
  EXPECT_NE(Img->Canvas()->GetPixel(PO.X + 120, PO.Y + 8), ColorToRGB(clHighlight));
}

}  // namespace
