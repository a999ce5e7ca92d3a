// The edits with a button and their popups: the calendar of the date edit
// and the calculator of the calculator edit, opened and closed by keyboard
// and mouse.
#include "DateUtils.h"
#include "KxBaseEdits.h"
#include "KxSysUtils.h"
#include "KxToolEdit.h"
#include "StdCtrlsTestSupport.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace stdtest;

namespace {

class ToolEditTest : public StdFixture {};

// A combo edit whose hooks are recorded.
class TWatchedComboEdit : public TKxCustomComboEdit {
 public:
  explicit TWatchedComboEdit(TComponent* AOwner) : TKxCustomComboEdit(AOwner) {
    SetPopup(new TKxPopupWindow(this));
  }
  std::vector<std::string> Calls;
  Variant PopupValue = Variant(String("picked"));
  bool Accept = true;

 protected:
  void ShowPopup(const TPoint& Origin) override {
    Calls.push_back("show");
    TKxCustomComboEdit::ShowPopup(Origin);
  }
  void HidePopup() override {
    Calls.push_back("hide");
    TKxCustomComboEdit::HidePopup();
  }
  Variant GetPopupValue() override { return PopupValue; }
  void SetPopupValue(const Variant& V) override { Calls.push_back("set:" + VarToStr(V)); }
  bool AcceptPopup(Variant& V) override {
    Calls.push_back("accept?");
    return Accept;
  }
  void PopupChange() override { Calls.push_back("change:" + GetText()); }
};

TEST_F(ToolEditTest, ComboEditCallsItsHooksInOrderAndClosesEveryWay) {
  auto* E = Add<TWatchedComboEdit>(10, 10, 150, 22);
  auto* Other = Add<TEdit>(300, 10);
  E->SetText("typed");
  Focus(E);
  // Alt+Down (the click key) opens, Enter accepts.
  SimulateKeyPress(VK_DOWN, false, false, true);
  Pump();
  ASSERT_TRUE(E->GetPopupVisible());
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_FALSE(E->GetPopupVisible());
  EXPECT_EQ(E->Calls, (std::vector<std::string>{"set:typed", "show", "hide", "accept?"}));
  EXPECT_EQ(E->GetText(), "picked");
  // Escape closes without asking.
  E->Calls.clear();
  E->SetText("again");
  SimulateKeyPress(VK_DOWN, false, false, true);
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(E->Calls, (std::vector<std::string>{"set:again", "show", "hide"}));
  EXPECT_EQ(E->GetText(), "again");
  // The button opens, a second press closes without accepting.
  TRect B = E->ButtonRect();
  TPoint BP = At(E, B.Left + 3, B.Top + 3);
  SimulateClick(BP);
  Pump();
  EXPECT_TRUE(E->GetPopupVisible());
  SimulateClick(BP);
  Pump();
  EXPECT_FALSE(E->GetPopupVisible());
  // A click elsewhere on the form closes it, and so does losing the focus.
  SimulateClick(BP);
  Pump();
  ASSERT_TRUE(E->GetPopupVisible());
  SimulateClick(At(Other, 5, 5));
  Pump();
  EXPECT_FALSE(E->GetPopupVisible());
  E->SetFocus();
  E->PopupDropDown(true);
  ASSERT_TRUE(E->GetPopupVisible());
  Other->SetFocus();
  Pump();
  EXPECT_FALSE(E->GetPopupVisible());
  EXPECT_EQ(E->GetText(), "again");
  // Opened with editing left on, typing goes to the edit and the popup
  // hears of each change.
  E->SetFocus();
  E->Calls.clear();
  E->SetText("");
  E->PopupDropDown(false);
  SimulateText("ab");
  Pump();
  EXPECT_EQ(E->GetText(), "ab");
  EXPECT_EQ(E->Calls, (std::vector<std::string>{"set:", "show", "change:a", "change:ab"}));
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  E->SetText("again");
  // A refused value leaves the text.
  E->SetFocus();
  E->Accept = false;
  E->PopupDropDown(true);
  E->PopupCloseUp(E->Popup(), true);
  EXPECT_EQ(E->GetText(), "again");
}

TEST_F(ToolEditTest, ButtonWithoutPopupFiresOnButtonClickAndTextAvoidsTheButton) {
  auto* E = Add<TKxComboEdit>(10, 10, 150, 22);
  Integer Clicks = 0;
  E->OnButtonClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  Focus(E);
  SimulateClick(At(E, E->ButtonRect().Left + 4, 8));
  SimulateKeyPress(VK_DOWN, false, false, true);
  Pump();
  EXPECT_EQ(Clicks, 2);
  EXPECT_LE(E->EditTextArea().Right, E->ButtonRect().Left);
  E->SetShowButton(false);
  EXPECT_EQ(E->GetButtonWidth(), 0);
  EXPECT_TRUE(E->ButtonRect().IsEmpty());
}

TEST_F(ToolEditTest, ButtonHintGlyphAndDirectInput) {
  auto* E = Add<TKxComboEdit>(10, 10, 150, 22);
  E->SetHint("the edit");
  E->SetButtonHint("the button");
  TRect B = E->ButtonRect();
  for (auto [X, Want] : {std::pair<Integer, const char*>{B.Left + 3, "the button"}, {10, "the edit"}}) {
    THintInfo HI;
    HI.HintControl = E;
    HI.HintStr = E->GetHint();
    HI.CursorPos = TPoint(X, 8);
    E->Perform(CM_HINTSHOW, 0, LPARAM(&HI));
    EXPECT_EQ(HI.HintStr, Want);
  }
  // A custom glyph is drawn in the button.
  TBitmap G(6, 6);
  G.Canvas()->Brush()->SetColor(clRed);
  G.Canvas()->FillRect(TRect(0, 0, 6, 6));
  G.Canvas()->SetPixel(0, 5, clFuchsia);  // the bottom-left pixel: the transparent colour
  E->SetImageKind(ikCustom);
  E->SetGlyph(&G);
  Focus(E);
  auto Img = RenderControl(E);
  TPoint C((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  EXPECT_EQ(Img->Canvas()->GetPixel(C.X, C.Y), ColorToRGB(clRed));
  // Without direct input the text can only come from the button's action.
  E->SetText("kept");
  E->SetDirectInput(false);
  E->SelectAll();
  Integer Beeps = BeepCount();
  SimulateText("x");
  SimulateKeyPress(VK_BACK);
  Pump();
  EXPECT_EQ(E->GetText(), "kept");
  EXPECT_EQ(BeepCount() - Beeps, 2);
}

TEST_F(ToolEditTest, DateEditReadsAndWritesTheShortDateFormat) {
  auto* D = Add<TKxDateEdit>(10, 10, 150, 22);
  EXPECT_EQ(D->GetDate(), NullDate);
  D->SetDate(EncodeDate(2024, 3, 9));
  EXPECT_EQ(D->GetText(), "2024-03-09");
  EXPECT_EQ(D->GetDate(), EncodeDate(2024, 3, 9));
  // Typing digits fills the mask; the separators stay.
  D->SetDate(NullDate);
  Focus(D);
  SimulateText("20231224");
  Pump();
  EXPECT_EQ(D->GetDate(), EncodeDate(2023, 12, 24));
  // A date that does not exist is no date and fails the check.
  D->SetText("2023-02-30");
  EXPECT_EQ(D->GetDate(), NullDate);
  EXPECT_THROW(D->CheckValidDate(), EConvertError);
  D->SetText("");
  EXPECT_NO_THROW(D->CheckValidDate());
  // Another user format: day first with dots.
  TFormatSettings Saved = FormatSettings;
  ShortDateFormat() = "d.m.yy";
  DateSeparator() = '.';
  D->UpdateMask();
  D->SetDate(EncodeDate(2001, 2, 3));
  EXPECT_EQ(D->GetText(), "03.02.2001");
  FormatSettings = Saved;
}

TEST_F(ToolEditTest, DateEditKeepsItsRangeUnlessAskedNotTo) {
  auto* D = Add<TKxDateEdit>(10, 10, 150, 22);
  D->SetMinDate(EncodeDate(2020, 1, 1));
  D->SetMaxDate(EncodeDate(2020, 12, 31));
  D->SetDate(EncodeDate(2019, 5, 5));
  EXPECT_EQ(D->GetDate(), EncodeDate(2020, 1, 1));
  D->SetDate(EncodeDate(2021, 5, 5));
  EXPECT_EQ(D->GetDate(), EncodeDate(2020, 12, 31));
  D->SetDateAutoBetween(false);
  D->SetDate(EncodeDate(2021, 5, 5));
  EXPECT_EQ(D->GetDate(), EncodeDate(2021, 5, 5));
  // The calendar's weeks start on the day asked for.
  auto* Cal = dynamic_cast<TKxPopupCalendar*>(D->Popup());
  EXPECT_EQ(Cal->Calendar()->GetFirstDayOfWeek(), dowMonday);
  D->SetStartOfWeek(Sun);
  EXPECT_EQ(Cal->Calendar()->GetFirstDayOfWeek(), dowSunday);
}

TEST_F(ToolEditTest, CalendarPopupChoosesByMouseAndKeyboard) {
  auto* D = Add<TKxDateEdit>(10, 10, 150, 22);
  D->SetDate(EncodeDate(2024, 5, 15));
  Integer Changes = 0;
  D->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  Focus(D);
  SimulateKeyPress(VK_DOWN, false, false, true);
  Pump();
  auto* Cal = dynamic_cast<TKxPopupCalendar*>(D->Popup());
  ASSERT_TRUE(Cal && D->GetPopupVisible());
  // It opens on the edit's date, below the edit.
  EXPECT_EQ(VarToDateTime(Cal->GetValue()), EncodeDate(2024, 5, 15));
  EXPECT_EQ(Cal->Top(), D->ClientToScreen(TPoint(0, 0)).Y + D->Height());
  // A click on a day takes it and closes; the focus stays in the edit.
  TRect R = Cal->DayRect(EncodeDate(2024, 5, 21));
  SimulateClick(Cal->ClientToScreen(TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2)));
  Pump();
  EXPECT_FALSE(D->GetPopupVisible());
  EXPECT_EQ(D->GetDate(), EncodeDate(2024, 5, 21));
  EXPECT_TRUE(D->Focused());
  EXPECT_EQ(Changes, 1);
  // Keys move within the open calendar; Enter takes the day.
  SimulateKeyPress(VK_DOWN, false, false, true);
  SimulateKeyPress(VK_RIGHT);
  SimulateKeyPress(VK_DOWN);
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(D->GetDate(), EncodeDate(2024, 5, 29));
  // Escape drops the moves.
  SimulateKeyPress(VK_DOWN, false, false, true);
  SimulateKeyPress(VK_DOWN);
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(D->GetDate(), EncodeDate(2024, 5, 29));
  // The accept hook may change or refuse the date.
  D->OnAcceptDate = TKxAcceptDateEvent([](TObject*, TDateTime& Day, bool& Action) {
    if (Day == EncodeDate(2024, 5, 30)) Action = false;
    else Day = Day + 1;
  });
  SimulateKeyPress(VK_DOWN, false, false, true);
  SimulateKeyPress(VK_RIGHT);
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(D->GetDate(), EncodeDate(2024, 5, 29));
  SimulateKeyPress(VK_DOWN, false, false, true);
  SimulateKeyPress(VK_LEFT);
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(D->GetDate(), EncodeDate(2024, 5, 29));
}

TEST_F(ToolEditTest, NumEditShowsDisplayFormUnfocusedAndRefusesBadKeys) {
  auto* N = Add<TKxCalcEdit>(10, 10, 150, 22);
  auto* Other = Add<TEdit>(300, 10);
  EXPECT_EQ(N->GetText(), "");  // zero is empty
  N->SetDisplayFormat(",0.00");
  N->SetValue(1234.5);
  EXPECT_EQ(N->GetText(), "1,234.50");
  Focus(N);
  EXPECT_EQ(N->GetText(), "1234.5");
  Integer Beeps = BeepCount();
  SimulateText("12x.3.4");
  Pump();
  EXPECT_EQ(N->GetText(), "12.34");
  EXPECT_EQ(BeepCount() - Beeps, 2);
  Other->SetFocus();
  Pump();
  EXPECT_DOUBLE_EQ(double(N->GetValue()), 12.34);
  EXPECT_EQ(N->GetText(), "12.34");
  // The range clamps values from code and raises from CheckRange.
  N->SetMinValue(0);
  N->SetMaxValue(100);
  N->SetValue(250);
  EXPECT_DOUBLE_EQ(double(N->GetValue()), 100);
  N->SetText("300");
  EXPECT_THROW(N->CheckRange(), ERangeError);
  // No minus sign when the range has no negatives.
  N->SetFocus();
  N->SelectAll();
  SimulateText("-5");
  Pump();
  EXPECT_EQ(N->GetText(), "5");
}

TEST_F(ToolEditTest, TextToValTextKeepsOnlyTheNumber) {
  struct Case {
    const char* In;
    const char* Out;
  } Cases[] = {{"1,234.50", "1234.50"}, {"$ -12", "-12"}, {"", ""}, {"abc", ""}, {"-", ""}};
  for (auto& C : Cases) EXPECT_EQ(TextToValText(C.In), C.Out) << C.In;
}

TEST_F(ToolEditTest, CalculatorComputesFromClicksAndKeysAndHandsTheResultBack) {
  auto* N = Add<TKxCalcEdit>(10, 10, 150, 22);
  N->SetValue(12);
  Focus(N);
  SimulateKeyPress(VK_DOWN, false, false, true);
  Pump();
  auto* Calc = dynamic_cast<TKxPopupCalculator*>(N->Popup());
  ASSERT_TRUE(Calc && N->GetPopupVisible());
  EXPECT_EQ(Calc->DisplayText(), "12");
  // 12 * 3 typed, then "+ 4" clicked, then "=" typed: 40.
  SimulateText("*3");
  Pump();
  auto Click = [&](Integer Row, Integer Col) {
    TRect R = Calc->KeyRect(Row, Col);
    SimulateClick(Calc->ClientToScreen(TPoint(R.Left + 5, R.Top + 5)));
    Pump();
  };
  Click(3, 3);  // +
  Click(1, 0);  // 4
  SimulateText("=");
  Pump();
  EXPECT_EQ(Calc->DisplayText(), "40");
  // The open popup renders on its own: the display's digits sit at its right.
  auto Img = RenderControl(Calc);
  auto Dark = [&](Integer X0, Integer X1) {
    for (Integer Y = 6; Y < 24; ++Y)
      for (Integer X = X0; X < X1; ++X)
        if (Luma(Img->Canvas()->GetPixel(X, Y)) < 90) return true;
    return false;
  };
  EXPECT_TRUE(Dark(Calc->Width() - 30, Calc->Width() - 6));
  EXPECT_FALSE(Dark(8, 60));
  EXPECT_TRUE(N->Focused());
  // Division by zero signals and keeps the display.
  Integer Beeps = BeepCount();
  SimulateText("/0=");
  Pump();
  EXPECT_EQ(BeepCount() - Beeps, 1);
  EXPECT_EQ(Calc->DisplayText(), "0");
  SimulateText("C7-2");
  Pump();
  Click(3, 4);  // OK carries out the pending minus and accepts
  EXPECT_FALSE(N->GetPopupVisible());
  EXPECT_DOUBLE_EQ(double(N->GetValue()), 5);
  // Escape throws the calculation away.
  SimulateKeyPress(VK_DOWN, false, false, true);
  SimulateText("99");
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_DOUBLE_EQ(double(N->GetValue()), 5);
  SetupPopupCalculator(Calc, 4, false);
  EXPECT_EQ(Calc->GetPrecision(), 4);
  EXPECT_FALSE(Calc->GetBeepOnError());
}

}  // namespace
