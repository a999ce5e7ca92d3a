// The date picker edit (check box, no-date text, calendar) and the
// date-time picker with its null value.
#include "DateUtils.h"
#include "KxDatePickerEdit.h"
#include "KxDateTimePicker.h"
#include "StdCtrlsTestSupport.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace stdtest;

namespace {

class DateControlsTest : public StdFixture {};

TEST_F(DateControlsTest, DatePickerEditTypesValidatesAndShowsNoDate) {
  auto* D = Add<TKxDatePickerEdit>(10, 10, 160, 22);
  auto* Other = Add<TEdit>(300, 10);
  D->SetAllowNoDate(true);
  D->SetNoDateText("no date");
  EXPECT_EQ(D->GetText(), "no date");
  EXPECT_TRUE(D->IsEmpty());
  // Focused, the empty mask replaces the no-date text; digits fill it.
  Focus(D);
  EXPECT_EQ(D->GetEditMask().empty(), false);
  SimulateText("20240229");
  Pump();
  EXPECT_EQ(D->GetDate(), EncodeDate(2024, 2, 29));
  Other->SetFocus();
  Pump();
  EXPECT_EQ(D->GetText(), "2024-02-29");
  EXPECT_FALSE(D->IsEmpty());
  // A date that does not exist is refused on leaving, and the focus stays.
  D->SetFocus();
  D->SelectAll();
  SimulateText("20230229");
  Pump();
  EXPECT_THROW(D->CheckValidDate(), EConvertError);
  // Raised while the focus moves, it reaches the application's handler.
  String Reported;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Reported = E->Message(); });
  Other->SetFocus();
  Pump();
  Application->OnException = nullptr;
  EXPECT_EQ(Reported, "'2023-02-29' is not a valid date");
  EXPECT_TRUE(D->Focused());
  EXPECT_EQ(D->GetDate(), EncodeDate(2024, 2, 29));  // the last good date stays
  // The range check is ValidateDate's.
  D->SetMinDate(EncodeDate(2024, 1, 1));
  D->SetText("2023-12-31");
  EXPECT_THROW(D->CheckValidDate(), EConvertError);
  D->SetText("2024-01-02");
  EXPECT_NO_THROW(D->CheckValidDate());
  EXPECT_EQ(D->GetDate(), EncodeDate(2024, 1, 2));
  // Alt+Delete clears to no date.
  Integer Changes = 0;
  D->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  SimulateKeyPress(VK_DELETE, false, false, true);
  Pump();
  EXPECT_EQ(D->GetDate(), 0);
  EXPECT_GT(Changes, 0);
}

TEST_F(DateControlsTest, DatePickerEditCheckBoxSwitchesTheDateOff) {
  auto* D = Add<TKxDatePickerEdit>(10, 10, 160, 22);
  D->SetShowCheckbox(true);
  D->SetDate(EncodeDate(2022, 8, 1));
  Integer Clicks = 0;
  D->OnCheckClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  F->Show();
  Pump();
  TRect B = D->CheckBoxRect();
  ASSERT_FALSE(B.IsEmpty());
  SimulateClick(At(D, B.Left + 4, B.Top + 4));
  Pump();
  EXPECT_FALSE(D->GetChecked());
  EXPECT_EQ(D->GetDate(), 0);
  EXPECT_EQ(Clicks, 1);
  // Ctrl+Space toggles it back.
  SimulateKeyPress(VK_SPACE, false, true);
  Pump();
  EXPECT_TRUE(D->GetChecked());
  EXPECT_EQ(D->GetDate(), EncodeDate(2022, 8, 1));
  // The text starts after the box.
  EXPECT_GT(D->EditTextArea().Left, B.Right);
}

TEST_F(DateControlsTest, DatePickerEditCalendarChecksTheBoxAndTakesTheDay) {
  auto* D = Add<TKxDatePickerEdit>(10, 10, 160, 22);
  D->SetShowCheckbox(true);
  D->SetDate(EncodeDate(2022, 8, 1));
  D->SetChecked(false);
  Focus(D);
  SimulateKeyPress(VK_DOWN, false, false, true);
  Pump();
  ASSERT_TRUE(D->GetPopupVisible());
  SimulateKeyPress(VK_RIGHT);
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_FALSE(D->GetPopupVisible());
  EXPECT_TRUE(D->GetChecked());
  EXPECT_EQ(D->GetDate(), EncodeDate(2022, 8, 2));
}

TEST_F(DateControlsTest, DateTimePickerShowsItsNullTextForTheNullDate) {
  auto* P = Add<TKxDateTimePicker>(10, 10, 180, 22);
  P->SetNullDate(EncodeDate(2000, 1, 1));
  P->SetNullText("(none)");
  P->SetDateTime(EncodeDate(2000, 1, 1) + EncodeTime(10, 0, 0, 0));
  EXPECT_TRUE(P->IsNull());  // a date picker compares whole days
  P->SetDate(EncodeDate(2010, 6, 1));
  EXPECT_FALSE(P->IsNull());
  P->SetDate(EncodeDate(2000, 1, 1));
  F->Show();
  Pump();
  // Rendered, the null picker shows grey text where the fields were.
  auto Img = RenderControl(P);
  bool Grey = false, Black = false;
  for (Integer Y = 3; Y < P->Height() - 3; ++Y)
    for (Integer X = 3; X < 60; ++X) {
      Integer L = Luma(Img->Canvas()->GetPixel(X, Y));
      Grey = Grey || (L > 100 && L < 200);
      Black = Black || L < 60;
    }
  EXPECT_TRUE(Grey);
  EXPECT_FALSE(Black);
  // A user's change leaves the null value.
  Integer Changes = 0;
  P->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  P->SetFocus();
  Pump();
  SimulateKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(Changes, 1);
  EXPECT_FALSE(P->IsNull());
  // A time picker compares the time of day.
  P->SetKind(dtkTime);
  P->SetNullDate(EncodeTime(0, 0, 0, 0));
  P->SetTime(EncodeTime(0, 0, 0, 0));
  EXPECT_TRUE(P->IsNull());
  P->SetTime(EncodeTime(0, 0, 1, 0));
  EXPECT_FALSE(P->IsNull());
}

}  // namespace
